// The EPC export driver, the hour's results and lookups, and the bus, area,
// DC converter and copied sections.
#include "app/core/pslf/ExportPSLF.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>

#include "app/core/pslf/ExportPSLFState.h"
#include "app/core/psse/ExportFormat.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/core/shell/ShellErrors.h"
#include "common/NumberText.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"

namespace tq::exchange {

// ---- shared helpers ----

ExportPSLF::State::State(ExchangeContext& c) : ctx(c), db(c.db) {}

// The name depends on the year and the Monte Carlo flag, so ExportPLSF must set date and
// monteCarlo before the first result file is opened.
std::string ExportPSLF::State::ResultPath(int file) const {
    return ctx.CaseFile(results::ResultFileName(static_cast<results::ResultFile>(file), date.year, monteCarlo));
}

void ExportPSLF::State::Status(const std::string& text) {
    ctx.host.ShowStatus(text);
    ctx.host.Yield();
}

// Other counts are ignored, so a caller may pass every count; 200 is shown and 201 is not.
void ExportPSLF::State::Progress(long long count, const char* what) {
    if (count % 100 == 0) Status("Exporting ... " + std::to_string(count) + " " + what + " records exported.");
}

// A failing section is reported and the export goes on with the next one; lines the body wrote
// before it threw are not taken back here. With numbered set, the error number follows the message
// text directly, without a blank.
void ExportPSLF::State::Section(const std::string& prefix, const std::function<void()>& body, bool numbered) {
    try {
        body();
    } catch (const std::exception& e) {
        ctx.host.ShowMessage(prefix + e.what() + (numbered ? std::to_string(app::ErrorNumber(e)) : std::string()));
    }
}

// The power is added to the area of the bus. A bus missing from busArea, or one whose area is
// missing from areaTotals, is passed over silently. WriteAreaSection reads the totals, so
// additions must be made before it runs.
void ExportPSLF::State::AddGeneration(std::int32_t bus, float mw) {
    const auto b = busArea.find(bus);
    if (b == busArea.end()) return;
    const auto a = areaTotals.find(b->second);
    if (a != areaTotals.end()) a->second.generation += mw;
}

// Counterpart of AddGeneration: NetExport subtracts this sum from the generation.
void ExportPSLF::State::AddLoad(std::int32_t bus, float mw) {
    const auto b = busArea.find(bus);
    if (b == busArea.end()) return;
    const auto a = areaTotals.find(b->second);
    if (a != areaTotals.end()) a->second.load += mw;
}

// Only fields that hold something are stored; an empty one leaves the old element in place. The
// caller must therefore pass a cleared array, or values of the previous record would show through.
void SplitRecord(const std::string& record, ExportFields& fields, int count) {
    FieldSet parsed(count);
    NetworkDataExIm::ParseRecordFields(record, parsed, count, 0);
    for (int k = 1; k <= count; ++k)
        if (!parsed[k].IsEmpty()) fields.SetText(k, parsed[k].Text());
}

std::string FieldTrim(const ExportFields& fields, int position) {
    return NetworkDataExIm::Trim(fields[position].text);
}

double FieldValue(const ExportFields& fields, int position) { return LeadingNumber(fields[position].text); }

// Drops the difference between null and empty, which suits stored records. A column whose null
// must stop the export goes through the field functions below instead.
std::string TextOrEmpty(const db::Statement& st, int column) { return st.IsNull(column) ? std::string() : st.GetText(column); }

// The value is narrowed to single precision before it becomes text, so the digits are those of a
// float. The null is kept as a flag and throws later if the field is typed.
ExportField SingleField(const db::Statement& st, int column) {
    if (st.IsNull(column)) return {std::string(), true};
    return {Plain(static_cast<float>(st.GetDouble(column))), false};
}
ExportField WholeField(const db::Statement& st, int column) {
    if (st.IsNull(column)) return {std::string(), true};
    return {std::to_string(st.GetInt64(column)), false};
}
ExportField TextField(const db::Statement& st, int column) {
    if (st.IsNull(column)) return {std::string(), true};
    return {st.GetText(column), false};
}

void SetSingleColumn(ExportFields& f, int position, const db::Statement& st, int column) {
    f[position] = SingleField(st, column);
}
// Unlike SetSingleColumn this keeps double precision, so up to 15 significant digits reach the
// text.
void SetDoubleColumn(ExportFields& f, int position, const db::Statement& st, int column) {
    if (st.IsNull(column)) f.SetNull(position);
    else f.SetDouble(position, st.GetDouble(column));
}
void SetWholeColumn(ExportFields& f, int position, const db::Statement& st, int column) {
    f[position] = WholeField(st, column);
}

namespace {

using State = ExportPSLF::State;

std::int32_t Int32(const db::Statement& st, int column) { return static_cast<std::int32_t>(st.GetInt64(column)); }


// ---- hour results ----

bool ReadGeneratorResults(State& s) {
    // Needs selection, hour, date and monteCarlo to be set; fills units, on which the loss
    // correction and the index rely.
    std::string error;
    if (!ReadUnitHourResults(s.ResultPath(static_cast<int>(results::ResultFile::HourlyGenerator)), s.selection, s.hour,
                             s.units, error)) {
        s.ctx.host.ShowMessage(HourReadErrorMessage(error));
        return false;
    }
    // Results saved by key are resolved before the index is built, since the index takes busOrKey
    // as it stands then. A single key without a row fails the export.
    if (s.selection.saveGeneratorKey) {
        const int missing = ResolveGeneratorKeys(s.db, s.units);
        if (missing > 0) {
            s.ctx.host.ShowMessage(HourReadErrorMessage(
                std::to_string(missing) + " generator key(s) of the hourly generator results have no Generator row."));
            return false;
        }
    }
    // Maps bus and unit id to a position in units, so units must not be reordered or shortened
    // afterwards. Of two units with the same pair the first one stays in the index.
    for (std::size_t i = 0; i < s.units.size(); ++i) s.unitIndex.emplace(std::make_pair(s.units[i].busOrKey, s.units[i].id), i);
    return true;
}

bool AddGenerationForLoss(State& s) {
    float total = 0;
    std::vector<float> perUnit;
    std::string error;
    if (!ReadGenForLossFile(s.ctx.CaseFile("GenForLoss.bin"), total, perUnit, error)) {
        s.ctx.host.ShowMessage(HourReadErrorMessage(error));
        return false;
    }
    // The loss shares belong to units by position, not by bus, so units must still be in the order
    // read. A total of 0.4 adds nothing; from 0.5 on each share is added until the shorter list
    // ends.
    if (total >= 0.5f)
        for (std::size_t i = 0; i < s.units.size() && i < perUnit.size(); ++i) s.units[i].generation += perUnit[i];
    return true;
}

// Only that the hour lies in the file: no section uses the shifters' values.
bool CheckShifterResults(State& s) {
    std::string error;
    if (!ShifterFileHoldsHour(s.ResultPath(static_cast<int>(results::ResultFile::HourlyShifter)), s.hour, error)) {
        s.ctx.host.ShowMessage(HourReadErrorMessage(error));
        return false;
    }
    return true;
}

bool ReadDCLines(State& s) {
    std::string error;
    if (!ReadDCLineHourResults(s.ResultPath(static_cast<int>(results::ResultFile::HourlyDCLine)), s.hour, s.dcLines,
                               error)) {
        s.ctx.host.ShowMessage(HourReadErrorMessage(error));
        return false;
    }
    return true;
}

// Each table has its own call and its own catch, so a failure in one does not keep the others from
// being read. The export continues with what was read, but lookupFailed makes its final result 1.
void BuildExportLookups(State& s, const std::string& table) {
    try {
        // A Null where the lookup holds a number or a name ends it there
        // (the rows before it stay).
        auto need = [](const db::Statement& st, std::initializer_list<int> columns) {
            for (const int c : columns)
                if (st.IsNull(c)) throw std::runtime_error("Invalid use of Null");
        };
        if (table == "Bus") {
            db::Statement st = s.db.Prepare("SELECT BusID, PSSEAreaID, PSSEZoneID FROM Bus ORDER BY BusID");
            while (st.Step()) {
                // The zone is not stored, yet a null zone ends the bus lookup just as a null area
                // does.
                need(st, {0, 1, 2});
                s.busArea.emplace(Int32(st, 0), Int32(st, 1));
            }
        } else if (table == "PSSEArea") {
            db::Statement st = s.db.Prepare("SELECT PSSEAreaID FROM PSSEArea ORDER BY PSSEAreaID");
            while (st.Step()) {
                need(st, {0});
                s.areaTotals.emplace(Int32(st, 0), State::AreaTotals{});
            }
        } else {
            // A load area without a region, or whose region has a null ExternalSys, counts as
            // internal. The order by LoadAreaID must stay, because ReadAreaLoadResults assigns its
            // values by that order.
            db::Statement st = s.db.Prepare(
                "SELECT LoadArea.LoadAreaName, LoadArea.LoadAreaID, COALESCE(Region.ExternalSys, 0) FROM LoadArea "
                "LEFT JOIN Region ON LoadArea.RegionID = Region.RegionID ORDER BY LoadArea.LoadAreaID");
            while (st.Step()) {
                need(st, {0, 1});
                State::LoadAreaEntry e;
                e.name = st.GetText(0);
                e.id = Int32(st, 1);
                e.internal = !st.GetBool(2);
                // The size before push_back is the position the entry is about to take.
                // distLoadAreas grows in step, so the same index serves both lists.
                s.loadAreaIndex.emplace(e.id, s.loadAreas.size());
                s.loadAreas.push_back(e);
                // The distributed loads' table has the same entries.
                s.distLoadAreas.push_back(e);
            }
        }
    } catch (const std::exception& e) {
        s.lookupFailed = true;
        s.ctx.host.ShowMessage(std::to_string(app::ErrorNumber(e)) + " " + e.what());
    }
}

// The engine records the internal load areas, in ascending LoadAreaID.
bool ReadAreaLoadResults(State& s) {
    std::vector<float> values;
    std::string error;
    if (!ReadAreaHourLoads(s.ResultPath(static_cast<int>(results::ResultFile::HourlyArea)), s.selection, s.hour, values,
                           error)) {
        s.ctx.host.ShowMessage(HourReadErrorMessage(error));
        return false;
    }
    // Counts internal areas only. With areas internal, external, internal and the values 10 and
    // 20, the first gets 10, the second is skipped and the third gets 20.
    std::size_t next = 0;
    for (State::LoadAreaEntry& a : s.loadAreas) {
        if (!a.internal) continue;
        if (next < values.size()) a.areaLoad = values[next];
        ++next;
    }
    // More values than internal areas means the file does not match the case, and the export
    // stops. With fewer values the remaining areas keep the load they had.
    if (values.size() > next) {
        s.ctx.host.ShowMessage(HourReadErrorMessage("The hourly area results hold " + std::to_string(values.size()) +
                                                    " areas, the case " + std::to_string(next) +
                                                    " internal load areas."));
        return false;
    }
    return true;
}

// ---- bus section ----

std::set<std::string> BusColumns(db::Connection& db) {
    std::set<std::string> names;
    db::Statement st = db.Prepare("PRAGMA table_info(Bus)");
    while (st.Step()) names.insert(st.GetText(1));
    return names;
}

// Adds the missing working columns (only those).
void PrepareExportColumns(State& s) {
    // SQLite rejects ADD COLUMN for a name that is already there, so the existing names are read
    // first; otherwise a second export of the same case would fail here.
    const std::set<std::string> have = BusColumns(s.db);
    struct Column {
        const char* name;
        const char* sql;
    };
    static const Column columns[] = {{"ExportFlag", "ALTER TABLE [Bus] ADD COLUMN ExportFlag YESNO"},
                                     {"CurAngle", "ALTER TABLE [Bus] ADD COLUMN CurAngle SINGLE"},
                                     {"CurType", "ALTER TABLE [Bus] ADD COLUMN CurType INTEGER"}};
    for (const Column& c : columns)
        if (!have.count(c.name)) s.db.Execute(c.sql);
}

// The hour's angles and types into the working columns, 0 for a bus
// BusAngle.bin does not list, ExportFlag false: one pass over Bus through a
// keyed temporary table (Bus has no index on BusID), in one transaction with
// the columns' creation. A bus listed twice takes its last record.
std::map<std::int32_t, BusAngleRow> ReadBusAngles(State& s) {
    std::map<std::int32_t, BusAngleRow> angles;
    // The commit comes after the last statement, so an exception on the way, such as an unreadable
    // angle file, leaves without reaching it.
    db::Transaction tx(s.db);
    // A failure to add the columns is shown and the section goes on with
    // the columns as they are.
    try {
        PrepareExportColumns(s);
    } catch (const std::exception& e) {
        s.ctx.host.ShowMessage(std::to_string(app::ErrorNumber(e)) + " " + e.what());
    }
    const std::int64_t busCount = s.db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64();
    std::vector<BusAngleRow> rows;
    std::string error;
    // As many records as the case has buses; a shorter file ends the reading.
    if (!ReadBusAngleFile(s.ctx.CaseFile("BusAngle.bin"), rows, error, static_cast<std::size_t>(busCount)))
        throw std::runtime_error(error);
    // A table left on this connection by an earlier run is reused and emptied, so no angle of
    // another hour gets into the update.
    s.db.Execute("CREATE TEMP TABLE IF NOT EXISTS ExportBusAngle (BusID INTEGER PRIMARY KEY, Angle REAL, Type INTEGER)");
    s.db.Execute("DELETE FROM temp.ExportBusAngle");
    db::Statement insert = s.db.Prepare("INSERT OR REPLACE INTO temp.ExportBusAngle (BusID, Angle, Type) VALUES (?, ?, ?)");
    for (const BusAngleRow& r : rows) {
        insert.Reset();
        insert.BindAll({static_cast<long long>(r.bus), static_cast<double>(r.angle), static_cast<long long>(r.type)});
        insert.Execute();
        // The assignment overwrites just as INSERT OR REPLACE does. Both must treat a repeated bus
        // the same way, or the Bus columns and the written section would disagree.
        angles[r.bus] = r;
    }
    s.db.Execute(
        "UPDATE Bus SET ExportFlag = 0, "
        "CurAngle = COALESCE((SELECT Angle FROM temp.ExportBusAngle AS a WHERE a.BusID = Bus.BusID), 0), "
        "CurType = COALESCE((SELECT Type FROM temp.ExportBusAngle AS a WHERE a.BusID = Bus.BusID), 0)");
    s.db.Execute("DROP TABLE temp.ExportBusAngle");
    tx.Commit();
    return angles;
}

// Writes one line for each row of Bus, in BusID order. A bus with a stored record starts from that
// record; one without starts from a template. The case's and the hour's values are then laid over
// either. This runs outside Section, so an exception here ends the whole export.
void WriteBusSection(State& s) {
    const std::map<std::int32_t, BusAngleRow> angles = ReadBusAngles(s);
    std::map<std::int32_t, std::string> stored;  // first record of a bus
    std::string first;
    {
        db::Statement st = s.db.Prepare("SELECT BusID, Record FROM EPC_Bus ORDER BY BusID, rowid");
        while (st.Step()) {
            // The record of the lowest BusID serves as the template until a bus with a stored
            // record has been written.
            if (stored.empty() && first.empty()) first = TextOrEmpty(st, 1);
            // emplace keeps the first record of a bus, which the order by rowid makes the earliest
            // one.
            stored.emplace(Int32(st, 0), TextOrEmpty(st, 1));
        }
    }
    // Without a record there would be no template for the fields the case does not supply.
    if (stored.empty()) throw std::runtime_error("The reference case holds no bus record (EPC_Bus is empty).");
    const std::int64_t busCount = s.db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64();
    s.Write("bus data  [" + std::to_string(busCount) + "]");
    ExportFields templ;
    SplitRecord(first, templ, s.counts.bus);
    const bool v16 = s.version == "16";
    db::Statement st = s.db.Prepare(
        "SELECT BusID, Name, BaseKV, Type, VM, VA, PSSEAreaID, PSSEZoneID, Owner, Latitude, Longitude FROM Bus "
        "ORDER BY BusID");
    long long i = 0;
    while (st.Step()) {
        if (++i % 100 == 0) s.Progress(i, "bus");
        const std::int32_t bus = Int32(st, 0);
        const auto a = angles.find(bus);
        // A bus missing from the angle file gets type 0, the same value ReadBusAngles puts into
        // its CurType.
        const int curType = a == angles.end() ? 0 : a->second.type;
        ExportFields& f = s.fields;
        const auto rec = stored.find(bus);
        f.Clear();
        // The fields not set in this branch or below come from the template, which may belong to
        // another bus, so whatever is particular to a bus must be overwritten here.
        if (rec == stored.end()) {
            f = templ;
            f.SetText(1, std::to_string(bus));
            f.SetText(4, ":");
            f.SetSingle(6, 1.0f);
            SetSingleColumn(f, 7, st, 4);
            SetSingleColumn(f, 8, st, 5);
            f.SetSingle(11, 0.0f);
            f.SetSingle(12, 0.0f);
            f.SetText(13, "400101");
            f.SetText(14, "391231");
            f.SetText(15, "0");
            f.SetText(16, "0");
            if (v16) f.SetText(21, "0");
        } else {
            SplitRecord(rec->second, f, s.counts.bus);
        }
        // A null name cannot be fitted; a null in a typed field stops the export.
        if (st.IsNull(1)) throw std::runtime_error("Invalid use of Null");
        f.SetText(2, FitName(st.GetText(1), 8));
        SetSingleColumn(f, 3, st, 2);
        // The hour's type: the reference bus of an island and a bus the power
        // flow did not list are written as 0; any other type keeps the stored
        // (or template) value.
        if (curType == 1 || curType == 2) f.SetText(5, std::to_string(curType));
        else if (curType == 3 || curType == 0) f.SetText(5, "0");
        SetWholeColumn(f, 9, st, 6);
        SetWholeColumn(f, 10, st, 7);
        SetWholeColumn(f, 17, st, 8);
        // A null coordinate lands in the Float positions 19 and 20 and stops an export of version
        // 16; for the other versions these columns are not looked at and the fields keep their
        // stored or template texts.
        if (v16) {
            f.SetText(18, "0");
            SetDoubleColumn(f, 19, st, 9);
            SetDoubleColumn(f, 20, st, 10);
        }
        // The template follows the last bus that had a stored record, with its updated fields. If
        // bus 10 has a record and 11 and 12 have none, both copy from 10, not 12 from 11. When
        // curType is none of 0 to 3, such a bus also takes over position 5 from the template.
        if (rec != stored.end()) templ = f;
        s.Write(FormatEpcRecord(f, "bus", s.counts));
    }
}

// ---- area, DC converter and copied sections ----

float NetExport(const State& s, std::int32_t area) {
    // Generation less load, for example 500 - 420 = 80 exported; an importing area comes out
    // negative, and an area without totals gives 0.
    const auto it = s.areaTotals.find(area);
    return it == s.areaTotals.end() ? 0.0f : it->second.generation - it->second.load;
}

// Writes one line for each PSSEArea row, from the area's stored record or from defaults, with name
// and net export always taken from the case. Generator and load sections come earlier in the
// export, so that areaTotals can be complete by now.
void WriteAreaSection(State& s) {
    std::vector<std::string> stored;
    {
        db::Statement st = s.db.Prepare("SELECT Record FROM EPC_Others WHERE RecordGroup = 'area' ORDER BY rowid");
        while (st.Step()) stored.push_back(TextOrEmpty(st, 0));
    }
    const std::int64_t areaCount = s.db.Scalar("SELECT COUNT(*) FROM PSSEArea").AsInt64();
    s.Write("area data  [" + std::to_string(areaCount) + "]");
    // Each stored record's area number (compared as numbers: a stored "1.5"
    // is no area's record); a record that holds no number fails the walk
    // that reaches it.
    std::vector<std::optional<double>> storedArea(stored.size());
    // The text is kept next to the number so that recordOf can parse it again and raise the error
    // at the moment the record is reached.
    std::vector<std::string> storedText(stored.size());
    for (std::size_t r = 0; r < stored.size(); ++r) {
        ExportFields f;
        SplitRecord(stored[r], f, s.counts.area);
        storedText[r] = f[1].text;
        double v = 0;
        try {
            if (TryParseNumber(f[1].text, v)) storedArea[r] = v;
        } catch (const std::exception&) {
            // too large: told as an overflow when a walk reaches it
        }
    }
    // The first stored record of an area, walking from the first record.
    const auto recordOf = [&](std::int32_t area) -> std::optional<std::size_t> {
        // The walk stops at the first match, so a bad record matters only to areas found after it.
        // With stored numbers 1, x, 2 area 1 is found, while area 2 reaches x and throws.
        for (std::size_t r = 0; r < stored.size(); ++r) {
            if (!storedArea[r]) ParseNumber(storedText[r]);  // throws its type mismatch
            // The dereference relies on the line above throwing for an entry that has no number.
            if (*storedArea[r] == static_cast<double>(area)) return r;
        }
        return std::nullopt;
    };
    db::Statement st = s.db.Prepare("SELECT PSSEAreaID, PSSEAreaName FROM PSSEArea ORDER BY PSSEAreaID");
    long long i = 0;
    while (st.Step()) {
        if (++i % 100 == 0) s.Progress(i, "area");
        const std::int32_t area = Int32(st, 0);
        const float net = NetExport(s, area);
        ExportFields& f = s.fields;
        f.Clear();
        if (const auto rec = recordOf(area)) {
            SplitRecord(stored[*rec], f, s.counts.area);
        } else {
            // Together with the name and the net export set below, these defaults fill all seven
            // area positions, which are all typed in the layout.
            f.SetText(1, std::to_string(area));
            f.SetText(3, "0");
            f.SetText(4, "0");
            f.SetText(5, "1");
            f.SetText(7, "0");
        }
        // Position 2 is a String field, so a null name throws in FormatEpcRecord and ends the
        // export.
        if (st.IsNull(1)) f.SetNull(2);
        else f.SetText(2, st.GetText(1));
        f.SetSingle(6, net);
        s.Write(FormatEpcRecord(f, "area", s.counts));
    }
}

// Element 0 of a row is unused, so the index equals the field position. The texts are written as
// they stand, without the widths of FormatEpcRecord; only the listed positions get quotes.
std::string ConverterLine(const std::vector<std::string>& row) {
    std::string line;
    for (std::size_t k = 1; k < row.size(); ++k) {
        const bool quoted = k == 2 || k == 5 || k == 7 || k == 8 || k == 16;
        line += quoted ? "\"" + row[k] + "\"" : row[k];
        line += "  ";
    }
    return line;
}

// Nearest integer, an exact half to the even one.
double RoundHalfEven(double x) { return std::nearbyint(x); }

// Handles a case that has all four converters 41311 to 41314. Powers come from four fixed DC
// lines, and a row whose bus is not in the table below is written as stored.
void WriteFixedConverterSection(State& s, std::vector<std::vector<std::string>>& rows) {
    s.Write("dc converter data  [" + std::to_string(rows.size()) + "]");
    // If several lines start at the bus the last one counts; if none does, the flow is 0.
    auto flowFrom = [&](std::int32_t bus) {
        float flow = 0;
        for (const DCLineHourResult& d : s.dcLines)
            if (d.fromBus == bus) flow = d.flowMW;
        return static_cast<double>(flow);
    };
    const double p1 = flowFrom(41311), p2 = flowFrom(41312), p3 = flowFrom(26114), p4 = flowFrom(26116);
    // The flow of a line is split 1100/3260 to 2160/3260 between two converters, while the far end
    // gets the whole; each value is rounded on its own. A flow p1 of 3000 gives 1012 for 41311,
    // 1988 for 41313 and 3000 for 26097.
    const std::map<std::int32_t, double> values = {
        {41311, RoundHalfEven(p1 * 0.3374233128834356)}, {41313, RoundHalfEven(p1 * 0.6625766871165644)},
        {26097, RoundHalfEven(p1)},                      {41312, RoundHalfEven(p2 * 1100 / 3260)},
        {41314, RoundHalfEven(p2 * 0.6625766871165644)}, {26099, RoundHalfEven(p2)},
        {26114, RoundHalfEven(p3)},                      {26011, RoundHalfEven(p3)},
        {26116, RoundHalfEven(p4)},                      {26012, RoundHalfEven(p4)}};
    for (std::vector<std::string>& row : rows) {
        const auto it = values.find(RoundToLong(ParseNumber(row[1])));
        if (it != values.end()) {
            const double v = it->second;
            const double kv = ParseNumber(row[23]);
            // Checked only for converters the table sets, since only they divide by position 23.
            if (kv == 0) throw std::runtime_error("Division by zero: converter " + row[1] + " has no voltage (position 23)");
            // The rule's values are double precision.
            row[26] = PlainDouble(std::fabs(v));
            // Position 24 keeps the sign, while 26 and the quotient in 22 and 27 use the absolute
            // value. With v = -1000 and kv = 500, position 24 is -1000, 26 is 1000, and 22 and 27
            // are 2000.
            row[24] = PlainDouble(v);
            row[22] = row[27] = PlainDouble(std::fabs(v) * 1000 / kv);
        }
        s.Write(ConverterLine(row));
    }
}

void WriteDCConverterSection(State& s) {
    std::vector<std::vector<std::string>> rows;
    {
        db::Statement st = s.db.Prepare("SELECT Record FROM EPC_Others WHERE RecordGroup = 'dc converter' ORDER BY rowid");
        while (st.Step()) {
            ExportFields f;
            SplitRecord(TextOrEmpty(st, 0), f, s.counts.converter);
            // One element more than there are fields, so that positions starting at 1 can index
            // the row directly.
            std::vector<std::string> row(static_cast<std::size_t>(s.counts.converter) + 1);
            for (int k = 1; k <= s.counts.converter; ++k) row[static_cast<std::size_t>(k)] = f[k].text;
            rows.push_back(std::move(row));
        }
    }
    // Without converters not even the heading is written, unlike the copied sections, which write
    // a count of 0.
    if (rows.empty()) return;
    std::set<std::string> acBuses;
    for (const auto& row : rows) acBuses.insert(NetworkDataExIm::Trim(row[1]));
    // The four buses are compared as trimmed texts, and all of them must be present; otherwise the
    // general rule below applies.
    if (acBuses.count("41311") && acBuses.count("41312") && acBuses.count("41313") && acBuses.count("41314")) {
        WriteFixedConverterSection(s, rows);
        return;
    }
    s.Write("dc converter data  [" + std::to_string(rows.size()) + "]");
    for (std::vector<std::string>& row : rows) {
        // 3 stands unless a line sends power from this bus. A flow of 0 or more leaves its
        // fromBus, a negative one its toBus: -200 from bus 10 to bus 20 sets the row of bus 20 to
        // 2 with 200 in position 26. The first matching line decides; without one, position 26
        // keeps its stored text.
        row[12] = "3";
        const double bus = LeadingNumber(row[1]);
        for (const DCLineHourResult& d : s.dcLines) {
            if ((d.flowMW >= 0 && d.fromBus == bus) || (d.flowMW < 0 && d.toBus == bus)) {
                row[12] = "2";
                row[26] = Plain(std::fabs(d.flowMW));
                break;
            }
        }
        s.Write(ConverterLine(row));
    }
}

// The keyword is both the RecordGroup searched for and the first words of the heading. Records are
// collected before anything is written because the heading carries their count.
void CopyEpcOthersSection(State& s, const std::string& keyword) {
    std::vector<std::string> records;
    db::Statement st = s.db.Prepare("SELECT Record FROM EPC_Others WHERE RecordGroup = ? ORDER BY rowid");
    st.BindAll({keyword});
    while (st.Step()) records.push_back(TextOrEmpty(st, 0));
    s.Write(keyword + " data  [" + std::to_string(records.size()) + "]");
    for (const std::string& r : records) s.Write(r);
}

void WriteEpcHeader(State& s, const std::string& caseName, const std::string& projectName) {
    s.Write("# Tarvolen Case '" + caseName + "' in Project '" + projectName + "'");
    s.Write("# output at hour of the year [" + std::to_string(s.hour) + "] on date [" +
            ShortDate(s.date.year, s.date.month, s.date.day) + "]");
    s.Write(" ");
    // The stored header lines follow the generated ones in RowNumber order; a null value becomes
    // an empty line.
    db::Statement st = s.db.Prepare("SELECT Value FROM EPC_GenInfo ORDER BY RowNumber, rowid");
    while (st.Step()) s.Write(TextOrEmpty(st, 0));
}

// The parameter's Value as a number; a text that is not one is a type mismatch.
double ParameterValue(db::Connection& db, int id, const char* name) {
    const db::Value v = db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = ?", {id});
    // A null is reported with the parameter's name here, before ParseNumber could see it as an
    // empty text.
    if (v.IsNull()) throw std::runtime_error(std::string("SimulationControl has no ") + name + " row (parameter " +
                                             std::to_string(id) + ").");
    return ParseNumber(v.AsText());
}

}  // namespace

ExportPSLF::ExportPSLF(ExchangeContext& context) : m_context(context) {
    // The last folder of the path names the case and the one above it the project: North/Case1
    // gives case Case1 in project North. The path must not end with a separator, since filename()
    // would then be empty.
    const std::filesystem::path folder(context.caseFolder);
    m_caseName = folder.filename().string();
    m_projectName = folder.parent_path().filename().string();
}

ExportPSLF::~ExportPSLF() = default;

// Reads the hour's results and the lookups first, then writes the sections in file order. Returns
// 0 on success and 1 on failure; after a failure that stops the export, m_error holds the message
// that was also shown.
int ExportPSLF::ExportPLSF(const std::string& target, const SnapshotDate& date, int hourOfYear,
                           const std::string& version) {
    State s(m_context);
    m_error.clear();
    auto stop = [&](const std::string& description) {
        s.out.Discard();  // a failed export keeps the earlier file
        m_error = "ExportPLSF: " + description;
        m_context.host.ShowMessage(m_error);
        return 1;
    };
    // The leading 0 stands where messages built from an exception carry their error number.
    const std::string noRecord = "0 There is no record or record is corrupted for this hour.";
    try {
        // Must come before the first ResultPath call, since the flag is part of the result file's
        // name.
        s.monteCarlo = ToSingle(ParameterValue(s.db, 21, "Monte Carlo Simulation")) != 0.0f;
        // "17" is written with the field counts of "16"; only "16" fills the
        // bus coordinates.
        s.version = version;
        if (s.version != "16" && s.version != "17" && s.version != "18")
            return stop("0 The EPC version '" + version + "' is not written (16, 17 or 18).");
        s.Status("Exporting EPC files...");
        s.date = date;
        s.hour = hourOfYear;
        s.out.CreateOutput(target);
        // A control file that cannot be read is reported; the positions stay
        // unset and the generator results then fail.
        try {
            s.selection = ReadHourFileSelection(m_context.caseFolder);
        } catch (const std::exception& e) {
            m_context.host.ShowMessage(std::string("Error Occured. Err=") + e.what());
        }
        if (!ReadGeneratorResults(s)) return stop(noRecord);
        // The loss shares are read only when the loss model parameter is 0, and after the
        // generator results, because they are added to units.
        if (ParameterValue(s.db, 401, "Use Loss Model") == 0 && !AddGenerationForLoss(s)) return stop(noRecord);
        if (!CheckShifterResults(s) || !ReadDCLines(s)) return stop(noRecord);
        // The load areas must be in place before ReadAreaLoadResults, which hands its values to
        // them.
        for (const char* table : {"Bus", "PSSEArea", "LoadArea"}) BuildExportLookups(s, table);
        if (!ReadAreaLoadResults(s)) return stop("0 There is no record for this hour.");
        PopulateLoadArray(s);
        // The sections split and format records by these counts, so they are set before the first
        // one is written.
        s.counts = EpcFieldCounts::ForVersion(s.version);
        s.Status("Reading original epc file...");
        WriteEpcHeader(s, m_caseName, m_projectName);
        WriteBusSection(s);
        // These four sections are wrapped one by one: a failure in one is shown, yet the file is
        // still finished and the result can be 0. An exception in any section called directly ends
        // in stop and discards the output.
        s.Section("Export Branch Error: \n", [&] { WriteBranchSection(s); });
        s.Section("Export Transformer Error: \n", [&] { WriteTransformerSection(s); });
        s.Section("Export Generator Error: \n", [&] { WriteGeneratorSection(s); }, true);
        s.Section("Export Load Error: \n", [&] { WriteLoadSection(s); });
        CopyEpcOthersSection(s, "shunt");
        CopyEpcOthersSection(s, "svd");
        WriteAreaSection(s);
        for (const char* k : {"zone", "interface", "interface branch", "dc bus", "dc line"}) CopyEpcOthersSection(s, k);
        WriteDCConverterSection(s);
        for (const char* k : {"z table", "transaction", "owner", "qtable"}) CopyEpcOthersSection(s, k);
        s.out.Close();
        // After a failed lookup the file is complete and closed, but the caller still gets 1;
        // m_error stays empty in that case.
        return s.lookupFailed ? 1 : 0;
    } catch (const std::exception& e) {
        return stop(std::to_string(app::ErrorNumber(e)) + " " + e.what());
    }
}

}  // namespace tq::exchange
