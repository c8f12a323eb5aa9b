// The record writer of the EPC export: the field array of the record being
// written (texts parsed from a stored record, or numbers set from the case and
// the hour's results) and the one formatter that turns it into a line by the
// layout of its kind.
#pragma once

#include <string>
#include <vector>

namespace tq::exchange {

// One element of the field array: a text, or a database null.
struct ExportField {
    std::string text;
    bool null = false;
};

class ExportFields {
public:
    ExportFields() : m_fields(101) {}
    // Positions 1..100; every element the empty text again.
    void Clear();
    ExportField& operator[](int position) { return m_fields.at(static_cast<std::size_t>(position)); }
    const ExportField& operator[](int position) const { return m_fields.at(static_cast<std::size_t>(position)); }
    void SetText(int position, const std::string& text) { (*this)[position] = {text, false}; }
    // A single-precision value (up to 7 significant digits) or a double (15).
    void SetSingle(int position, float value);
    void SetDouble(int position, double value);
    void SetNull(int position) { (*this)[position] = {std::string(), true}; }

private:
    std::vector<ExportField> m_fields;
};

// The field counts of a version ("16", "17" or "18").
struct EpcFieldCounts {
    int bus = 20, branch = 51, transformer = 93, generator = 62, load = 20, area = 7, converter = 75;
    static EpcFieldCounts ForVersion(const std::string& version);
};

// The line of one record of `kind` ("bus", "branch", "transformer",
// "generator", "load", "area"; "" for any other kind): each field written by
// its type followed by two blanks. A null in a typed field throws
// std::runtime_error "Invalid use of Null" (a null raw field writes nothing).
std::string FormatEpcRecord(const ExportFields& fields, const std::string& kind, const EpcFieldCounts& counts);

// One field: type "int", "string" or "float" (anything else gives "").
std::string FormatEpcField(const ExportField& value, const std::string& type, int width, int decimals);

}  // namespace tq::exchange
