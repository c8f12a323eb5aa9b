// Records of a PSS/E RAW file read into memory, section by section, for the
// tools that look at a RAW file without importing it (the update of a case
// from a newer file, the change report). The reader never writes the case.
//
// The caller owns the file: it skips the three header lines and then asks for
// one section after the other in file order; each call consumes exactly the
// lines of its section, the closing line included.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/psse/ImportPSSE.h"

namespace tq::db {
class Connection;
}

namespace tq::exchange {

class ExchangeHost;
class LineSource;

// One record: fields 1 to 50 (each empty, a number or a text) and the text of
// the line left after the last field the kind keeps. For a section's
// terminator record Rest is the closing line, trimmed.
struct RAWRecord {
    static constexpr int kFieldCount = 50;
    std::array<double, kFieldCount + 1> numbers{};
    std::array<std::string, kFieldCount + 1> texts{};
    std::array<bool, kFieldCount + 1> present{};
    std::string Rest;

    // A field as a number (0 when empty or a text).
    double Num(int k) const { return numbers[static_cast<std::size_t>(k)]; }
    // A text field as stored ("" when empty).
    const std::string& Text(int k) const { return texts[static_cast<std::size_t>(k)]; }
    bool IsEmpty(int k) const { return !present[static_cast<std::size_t>(k)]; }
    bool IsTerminator() const { return Num(1) == 0; }
};

// Kinds of record: "Bus", "PSSELoad", "Generator", "Branch", "FixedShunt".
enum class RawRecordKind { Bus, Load, Generator, Branch, FixedShunt };

// Reads the section standing next in source into records (replaced). The
// list ends with the terminator record; countHint sizes it (never trusted as
// a bound). A failure (a read past the end of the file) is shown on host as
// "Error Occured. Error = <description>" and ends the caller's run: throws
// ReportedError, and records keeps what was read.
void ReadRAWRecords(LineSource& source, std::vector<RAWRecord>& records, RawRecordKind kind, std::int32_t countHint,
                    ExchangeHost& host);

// Parses one line of a kind into record (defaults first) and returns the rest
// text after the kind's last field.
std::string ParseRAWRecord(RawRecordKind kind, const std::string& line, RAWRecord& record);

// Consumes lines up to and including the next one whose trimmed text begins
// with "0".
void SkipRawSection(LineSource& source);

// Converters of transformer and two-terminal DC line records into the record
// layout of a branch: fields 1 to 17 as on a version 26 branch line, then
// 26, 27 the phase-shift angle limits, 28, 29 the phase-shift MW limits, 30
// the cost and 31 the DC line number. Each reads its section from source up
// to and including the section's closing line and appends to records; a
// failure (a short file, a field that is not a number) is shown on host and
// the records appended before it stay.
//
// The transformer section of a version 29/30 or 32 file: one record for a
// two-winding transformer, three (winding pairs 3-1, 2-3, 1-2) for a
// three-winding one. path names the same file, whose first line gives the
// system MVA base.
void ReadTransformersAsBranches(LineSource& source, std::vector<RAWRecord>& records, const std::string& path,
                                ExchangeHost& host);
// The two-terminal DC line section of a version 26 or 29/30 file; a DC
// line's number is its own.
void ReadDCLinesAsBranches(LineSource& source, std::vector<RAWRecord>& records, ExchangeHost& host);
// The same for a version 32 file, whose DC lines are named: they are numbered
// on from the largest DC line number of the case's branches.
void ReadDCLinesAsBranchesV32(LineSource& source, std::vector<RAWRecord>& records, db::Connection& db,
                              ExchangeHost& host);

// The revision on the case identification line of a RAW file (its third
// field; "@!" comment lines before it are passed over) as the version its
// sections follow: "26", "30" (29 and 30) or "32" (31 to 33); "" when the line
// gives none. A revision the import does not read (or a number that does not
// fit) is refused: throws ImportError naming the file, line and field, the
// revision and the ones read. Throws ImportError naming the file when it
// cannot be read.
std::string RawFileVersion(const std::string& path);

// The version the sections of a file of this revision follow ("26", "30",
// "32"); "" for a revision the import does not read.
std::string RawLayoutOfRevision(long long revision);
// The refusal of a revision the import does not read.
std::string UnreadRevisionMessage(const std::string& revision);
// The revision field of a split identification line: false when it gives no
// revision (empty, or a text as older files write there); throws FieldError
// (field 3) when it is a number that does not fit or is not whole.
bool HeaderRevision(const FieldSet& fields, long long& revision);

}  // namespace tq::exchange
