// The state of one EPC export shared by its section writers: the hour's
// results, the lookups of buses and areas, the per-load dispatch and the
// field array of the record being written.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/core/pslf/EpcRecordWriter.h"
#include "app/core/pslf/ExportPSLF.h"
#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/HourResults.h"

namespace tq::db {
class Connection;
class Statement;
}  // namespace tq::db

namespace tq::exchange {

struct ExportPSLF::State {
    explicit State(ExchangeContext& c);
    ExchangeContext& ctx;
    db::Connection& db;
    TextWriter out;
    std::string version;
    EpcFieldCounts counts;
    SnapshotDate date;
    int hour = 0;
    bool monteCarlo = false;
    HourFileSelection selection;
    bool lookupFailed = false;

    std::vector<UnitHourResult> units;  // bus numbers (keys resolved)
    std::map<std::pair<std::int32_t, std::string>, std::size_t> unitIndex;  // first entry of (bus, id)
    std::vector<DCLineHourResult> dcLines;

    std::map<std::int32_t, std::int32_t> busArea;  // BusID -> PSSEAreaID
    struct AreaTotals {
        float generation = 0;  // single-precision sums, as the area record takes them
        float load = 0;
    };
    std::map<std::int32_t, AreaTotals> areaTotals;  // PSSEAreaID -> totals of the hour

    struct LoadAreaEntry {
        std::string name;
        std::int32_t id = 0;
        bool internal = true;
        float areaLoad = 0, scalable = 0, adder = 0;
    };
    std::vector<LoadAreaEntry> loadAreas, distLoadAreas;  // ascending LoadAreaID
    std::map<std::int32_t, std::size_t> loadAreaIndex;    // first entry of an id

    struct LoadEntry {
        std::int32_t bus = 0;
        std::string id;  // trimmed
        std::int32_t loadArea = 0;
        float pl = 0, ql = 0, ip = 0, iq = 0, yp = 0, yq = 0, adder = 0;
        float pTotal = 0, hourMW = 0, basePTotal = 0;
        bool external = false, inService = false;
    };
    std::vector<LoadEntry> loads;
    std::map<std::pair<std::int32_t, std::string>, std::size_t> loadIndex;  // first entry

    ExportFields fields;

    std::string ResultPath(int file) const;
    void Status(const std::string& text);
    // Every `interval`-th count: "Exporting ... <count> <what> records exported."
    void Progress(long long count, const char* what);
    void Write(const std::string& line) { out.WriteLine(line); }
    // A section with its own error message: prefix + description (followed
    // directly by the error's number when numbered); the export goes on with
    // the next section.
    void Section(const std::string& prefix, const std::function<void()>& body, bool numbered = false);
    void AddGeneration(std::int32_t bus, float mw);
    void AddLoad(std::int32_t bus, float mw);
};

// Splits a stored record into `fields` (positions 1..count; a position the
// record leaves empty keeps what it held).
void SplitRecord(const std::string& record, ExportFields& fields, int count);
// The text of a field with blanks trimmed, and its value (0 when it holds
// no number).
std::string FieldTrim(const ExportFields& fields, int position);
double FieldValue(const ExportFields& fields, int position);
// A text column that may be null as text ("" for null).
std::string TextOrEmpty(const db::Statement& st, int column);
// A column's value into a position as a single, a double or a whole number;
// a null stays null (a typed field then refuses it when the record is written).
void SetSingleColumn(ExportFields& f, int position, const db::Statement& st, int column);
void SetDoubleColumn(ExportFields& f, int position, const db::Statement& st, int column);
void SetWholeColumn(ExportFields& f, int position, const db::Statement& st, int column);
// The same values as one field, kept for a record written later.
ExportField SingleField(const db::Statement& st, int column);
ExportField WholeField(const db::Statement& st, int column);
ExportField TextField(const db::Statement& st, int column);

// Section writers (ExportPSLFSections.cpp).
void WriteBranchSection(ExportPSLF::State& s);
void WriteTransformerSection(ExportPSLF::State& s);
void WriteGeneratorSection(ExportPSLF::State& s);
int PopulateLoadArray(ExportPSLF::State& s);
void WriteLoadSection(ExportPSLF::State& s);

}  // namespace tq::exchange
