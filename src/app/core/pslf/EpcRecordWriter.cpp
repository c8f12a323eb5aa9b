/*
 * Turns a numbered field array into one line of an EPC record. FormatEpcRecord picks the field
 * count and the layout of the kind, walks positions 1 to the count, and hands each field to
 * Format, which fits it by type, width and decimals or, where the layout names nothing, copies its
 * text. FormatEpcField takes the same path for a single field whose type the caller gives. Values
 * set as numbers become text when they are stored, so formatting works on texts alone, and a null
 * is noticed only when its field is written.
 */
#include "app/core/pslf/EpcRecordWriter.h"

#include <stdexcept>

#include "app/core/psse/ExportFormat.h"

namespace tq::exchange {

namespace {

enum class Type { Raw, Int, String, Float };

// One entry covers the positions first to last, both included, so {4, 5, Type::Int, 2, 0} formats
// positions 4 and 5 alike. Decimals count only for Float.
struct Slot {
    int first, last;
    Type type;
    int width, decimals;
};

// Positions a kind's layout names; every other position is raw.
const std::vector<Slot>& LayoutOf(const std::string& kind) {
    // The entries of a layout must ascend and not overlap, because FormatEpcRecord goes through
    // them once and does not step back. This one leaves no gap from 1 to 20.
    static const std::vector<Slot> bus = {{1, 1, Type::Int, 8, 0},    {2, 2, Type::String, 12, 0},
                                          {3, 3, Type::Float, 6, 2},  {4, 5, Type::Int, 2, 0},
                                          {6, 8, Type::Float, 10, 5}, {9, 10, Type::Int, 2, 0},
                                          {11, 12, Type::Float, 10, 5}, {13, 14, Type::Int, 6, 0},
                                          {15, 16, Type::Int, 2, 0},  {17, 18, Type::Int, 3, 0},
                                          {19, 20, Type::Float, 10, 5}};
    // Positions between entries, here 10, 19 and 21 to 25, and those after the last entry are
    // copied as raw text.
    static const std::vector<Slot> branch = {{1, 1, Type::Int, 8, 0},     {2, 2, Type::String, 12, 0},
                                             {3, 3, Type::Float, 6, 2},   {4, 4, Type::Int, 8, 0},
                                             {5, 5, Type::String, 12, 0}, {6, 6, Type::Float, 6, 2},
                                             {7, 7, Type::String, 2, 0},  {8, 8, Type::Int, 2, 0},
                                             {9, 9, Type::String, 8, 0},  {11, 11, Type::Int, 2, 0},
                                             {12, 14, Type::Float, 10, 5}, {15, 18, Type::Float, 10, 2},
                                             {20, 20, Type::Float, 10, 2}, {26, 27, Type::Int, 6, 0}};
    static const std::vector<Slot> transformer = {{1, 1, Type::Int, 8, 0},     {2, 2, Type::String, 12, 0},
                                                  {3, 3, Type::Float, 6, 2},   {4, 4, Type::Int, 8, 0},
                                                  {5, 5, Type::String, 12, 0}, {6, 6, Type::Float, 6, 2},
                                                  {7, 7, Type::String, 2, 0},  {8, 8, Type::String, 12, 0},
                                                  {10, 10, Type::Int, 2, 0},   {13, 13, Type::String, 12, 0},
                                                  {17, 17, Type::String, 12, 0}, {20, 20, Type::String, 12, 0}};
    static const std::vector<Slot> generator = {{1, 1, Type::Int, 8, 0},     {2, 2, Type::String, 12, 0},
                                                {3, 3, Type::Float, 6, 2},   {4, 4, Type::String, 2, 0},
                                                {5, 5, Type::String, 32, 0}, {7, 7, Type::Int, 2, 0},
                                                {8, 8, Type::Int, 8, 0},     {9, 9, Type::String, 12, 0},
                                                {10, 10, Type::Float, 6, 2}, {27, 27, Type::String, 12, 0},
                                                {30, 30, Type::String, 12, 0}, {32, 33, Type::Int, 6, 0}};
    // Entries 21 to 26 are reached only when the load count is 26; with the default count of 20
    // the walk ends before them.
    static const std::vector<Slot> load = {{1, 1, Type::Int, 8, 0},     {2, 2, Type::String, 12, 0},
                                           {3, 3, Type::Float, 6, 2},   {4, 4, Type::String, 2, 0},
                                           {5, 5, Type::String, 12, 0}, {6, 7, Type::Int, 2, 0},
                                           {8, 13, Type::Float, 10, 3}, {14, 15, Type::Int, 4, 0},
                                           {16, 17, Type::Int, 6, 0},   {18, 20, Type::Int, 4, 0},
                                           {21, 23, Type::Int, 2, 0},   {24, 24, Type::String, 12, 0},
                                           {25, 25, Type::Float, 6, 4}, {26, 26, Type::Int, 2, 0}};
    static const std::vector<Slot> area = {{1, 1, Type::Int, 6, 0},    {2, 2, Type::String, 32, 0},
                                           {3, 3, Type::Int, 8, 0},    {4, 4, Type::Float, 10, 2},
                                           {5, 5, Type::Float, 8, 2},  {6, 6, Type::Float, 10, 2},
                                           {7, 7, Type::Float, 8, 2}};
    static const std::vector<Slot> none;
    if (kind == "bus") return bus;
    if (kind == "branch") return branch;
    if (kind == "transformer") return transformer;
    if (kind == "generator") return generator;
    if (kind == "load") return load;
    if (kind == "area") return area;
    return none;
}

// Raw is tested before null, so a null in an unnamed position writes its text, which SetNull
// leaves empty, while a null in a typed position throws. An empty text that is not null goes on to
// the Epc function of its type.
std::string Format(const ExportField& value, Type type, int width, int decimals) {
    if (type == Type::Raw) return value.text;
    if (value.null) throw std::runtime_error("Invalid use of Null");
    switch (type) {
        case Type::Int: return EpcInt(value.text, width);
        case Type::String: return EpcString(value.text, width);
        case Type::Float: return EpcFloat(value.text, width, decimals);
        default: return value.text;
    }
}

}  // namespace

void ExportFields::Clear() {
    // A fresh element also has its null flag off, so a null set for one record cannot stop the
    // next one.
    for (ExportField& f : m_fields) f = {};
}

void ExportFields::SetSingle(int position, float value) { SetText(position, Plain(value)); }
void ExportFields::SetDouble(int position, double value) { SetText(position, PlainDouble(value)); }

// Only "18" differs from the defaults, with 26 load fields instead of 20. Any other text, known or
// not, gets the defaults, so the caller has to check the version itself.
EpcFieldCounts EpcFieldCounts::ForVersion(const std::string& version) {
    EpcFieldCounts counts;
    if (version == "18") counts.load = 26;
    return counts;
}

std::string FormatEpcRecord(const ExportFields& fields, const std::string& kind, const EpcFieldCounts& counts) {
    int count = 0;
    if (kind == "bus") count = counts.bus;
    else if (kind == "branch") count = counts.branch;
    else if (kind == "transformer") count = counts.transformer;
    else if (kind == "generator") count = counts.generator;
    else if (kind == "load") count = counts.load;
    else if (kind == "area") count = counts.area;
    else return {};
    const std::vector<Slot>& layout = LayoutOf(kind);
    std::string line;
    // Index of the first layout entry that does not end before position i. For a branch at i = 10
    // the entry {9, 9} is passed and {11, 11} becomes current; it starts after 10, so the field is
    // raw. At i = 11 the same entry applies.
    std::size_t slot = 0;
    for (int i = 1; i <= count; ++i) {
        while (slot < layout.size() && layout[slot].last < i) ++slot;
        const bool typed = slot < layout.size() && layout[slot].first <= i;
        line += typed ? Format(fields[i], layout[slot].type, layout[slot].width, layout[slot].decimals)
                      : Format(fields[i], Type::Raw, 0, 0);
        // The last field is followed by the blanks too, so a written line ends with them.
        line += "  ";
    }
    return line;
}

// An unknown type gives the empty text even for a null; with a known type a null throws as it does
// in a whole record.
std::string FormatEpcField(const ExportField& value, const std::string& type, int width, int decimals) {
    if (type == "int") return Format(value, Type::Int, width, 0);
    if (type == "string") return Format(value, Type::String, width, 0);
    if (type == "float") return Format(value, Type::Float, width, decimals);
    return {};
}

}  // namespace tq::exchange
