// One section of a PSLF EPC file read into memory, for the tools that look at
// an EPC file without importing it (the update of a case from an EPC file and
// the change report). Nothing is written to the case.
//
// Line sections of one line are merged into one record; transformers are
// converted into branch records on the system MVA base of the file (from
// "sbase" in its solution parameters; 100 when the file gives none, noted).
// Announced record counts only locate records, never size memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tq::exchange {

class LineSource;

// Records of one section, fields indexed from 1, in file order.
class EPCSectionTable {
public:
    explicit EPCSectionTable(int fieldCount = 0) : m_fieldCount(fieldCount) {}
    int FieldCount() const { return m_fieldCount; }
    std::size_t Count() const { return m_records.size(); }
    // The field's text ("" beyond the record).
    const std::string& Text(int field, std::size_t record) const;
    // Its leading number (0 when it has none).
    double Num(int field, std::size_t record) const;
    // Its nearest whole number; throws ImportError "Overflow" out of range.
    std::int32_t Whole(int field, std::size_t record) const;
    // The field converted to a whole number as a key: the whole text must be
    // a number (half to even); otherwise ImportError "Type mismatch" naming
    // the field and the record, or "Overflow".
    std::int32_t WholeKey(int field, std::size_t record) const;
    // The field as a number when the whole text is one (a field stored as it
    // stands in a numeric column); otherwise the same "Type mismatch".
    double StrictNum(int field, std::size_t record) const;
    // A record's fields 1..FieldCount (index 0 unused).
    const std::vector<std::string>& Record(std::size_t record) const { return m_records[record]; }

    std::vector<std::string>& Append();
    std::vector<std::string>& Last() { return m_records.back(); }

private:
    int m_fieldCount;
    std::vector<std::vector<std::string>> m_records;
};

struct EPCSection {
    EPCSectionTable table;
    double mvaBase = 100.0;    // the file's system MVA base
    bool sbaseGiven = false;   // false: the file has no "sbase"; 100 was used
};

// Field count of a keyword: "bus" 17, "branch" 51, "transformer" 21 (the
// converted records), "generator" 62, "load" 26, "area" 7, "zone" 4,
// "owner" 9, "dcline" 45, "dcconverter" 75; 0 for anything else.
int EPCFieldCount(const std::string& keyword);

// Reads the section of keyword (lower case) from the file at path. Throws
// ImportError naming file and line: a file that cannot be opened or ends
// early (no solution parameters, fewer records than announced), a bad count,
// an unknown keyword, a transformer with a zero base ("Division by zero").
// rawTransformers keeps the "transformer" records as their 92 source fields.
EPCSection ReadEPCSection(const std::string& keyword, const std::string& path, bool rawTransformers = false);

// The record starting at the next line: continuation lines (a trailing "/")
// joined, the "/" removed and nothing inserted at the join.
std::string ReadEPCRecord(LineSource& source);

// Skips the header up to and including the solution-parameters block;
// returns the MVA base ("sbase"), or a negative value when there is none.
double SkipEPCHeader(LineSource& source);

// Transformer branch records (21 fields) of one transformer record (92
// fields) on the system base s; appended to table.
void ConvertTransformer(const std::vector<std::string>& fields, double s, EPCSectionTable& table);

}  // namespace tq::exchange
