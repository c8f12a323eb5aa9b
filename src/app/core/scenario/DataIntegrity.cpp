/*
 * Checks a case database category by category and writes the findings to a text log. Run validates
 * the base year, opens the log, loads the sorted key lists and then calls the check of each
 * selected box in index order. Findings pass through Line, which drops the kinds the user did not
 * select. The helpers of the integrity namespace read query results into memory as rows addressed
 * by column name and turn loosely typed values into keys, numbers and text. An exception during
 * the checks closes the log and is shown in a box, with the table held in m_where when one is set.
 */
#include "app/core/scenario/DataIntegrity.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <limits>
#include <stdexcept>

#include "app/core/scenario/DataIntegrityDetail.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicStatistics.h"
#include "app/prompt/Prompt.h"
#include "common/OpenForReading.h"
#include "common/CaseFiles.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace integrity {

// NULL becomes an empty text, so a caller that must tell the two apart has to test the value
// itself.
std::string Text(const db::Value& value) {
    if (value.IsNull()) return {};
    if (value.Type() == db::ValueType::Text) return value.Text();
    return value.AsText();
}

std::string Date(const db::Value& value) {
    if (value.IsNull()) return {};
    const OleDateTime date = value.AsDate();
    // What is stored but is no valid date is given back as its plain text, so a message can still
    // show it.
    if (!date.IsValid()) return Text(value);
    return FormatDateMDY(date);
}

// Sets key only when it returns true. NULL, text that is no number and values beyond 32 bits are
// refused; without the range test 3000000000 would wrap to the negative key -1294967296.
bool AsKey(const db::Value& value, std::int32_t& key) {
    if (value.IsNull()) return false;
    std::int64_t v = 0;
    try {
        v = value.AsInt64();
    } catch (const std::invalid_argument&) {
        return false;
    }
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
    key = static_cast<std::int32_t>(v);
    return true;
}

// The list must be sorted ascending, as KeyList returns it, because the search is binary. The
// range is tested before the cast, since 4294967301 would otherwise turn into 5 and could be found
// by mistake.
bool Has(const std::vector<std::int32_t>& sorted, std::int64_t value) {
    if (sorted.empty() || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return false;
    return BinarySearch(static_cast<std::int32_t>(value), sorted.data(), 0, static_cast<int>(sorted.size()) - 1) !=
           -1;
}

bool Has(const std::vector<std::int32_t>& sorted, const db::Value& value) {
    std::int32_t key = 0;
    // A value that cannot be a key counts as absent. The cast picks the integer overload exactly.
    return AsKey(value, key) && Has(sorted, static_cast<std::int64_t>(key));
}

// Returns false for NULL and leaves out untouched. Unlike AsKey it lets an exception of the
// conversion pass to the caller.
bool Number(const db::Value& value, double& out) {
    if (value.IsNull()) return false;
    out = value.AsDouble();
    return true;
}

bool Single(const db::Value& value, float& out) {
    double d = 0;
    if (!Number(value, d)) return false;
    out = static_cast<float>(d);
    return true;
}

// Looks first in a small cache keyed by the address of the name passed in, which spares the
// comparison with each column when the same literal is used row after row. The text is compared as
// well, because an address may later hold another name.
int Columns::Index(const char* column) const {
    for (const auto& [pointer, index] : found)
        if (pointer == column && names[static_cast<std::size_t>(index)] == column) return index;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (EqualsNoCase(names[i], column)) {
            // Names that differ in case are found but not cached, as the exact comparison above
            // would refuse them each time. At 64 entries the cache stops growing, and further
            // columns are still found by the scan.
            if (names[i] == column && found.size() < 64) found.emplace_back(column, static_cast<int>(i));
            return static_cast<int>(i);
        }
    return -1;
}

const db::Value& Row::operator[](const char* column) const {
    const int index = columns->Index(column);
    // A missing column is a mistake in the query and not in the data, so it throws a logic error,
    // which Run reports, instead of passing for NULL.
    if (index < 0) throw std::logic_error(std::string("no column ") + column + " in the row read");
    return values[static_cast<std::size_t>(index)];
}

// Reads the whole result before it returns, so the statement is gone by then and a caller can
// change the table while it goes through the rows. The rows share one set of column names, which
// lives as long as one of them does.
std::vector<Row> ReadRows(db::Connection& db, const std::string& sql, const db::Params& params) {
    db::Statement st = db.Prepare(sql);
    if (!params.empty()) st.BindAll(params);
    auto columns = std::make_shared<Columns>();
    const int count = st.ColumnCount();
    for (int c = 0; c < count; ++c) columns->names.push_back(st.ColumnName(c));
    std::vector<Row> rows;
    while (st.Step()) {
        Row row;
        row.columns = columns;
        row.values.reserve(static_cast<std::size_t>(count));
        for (int c = 0; c < count; ++c) row.values.push_back(st.GetValue(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Reads a table once and sorts its rows by key, so that RowsOf can find them without a query for
// each key. Rows with a NULL, non-numeric or fractional key are left out; within a group the order
// of the query is kept.
std::map<std::int64_t, std::vector<Row>> GroupRows(db::Connection& db, const std::string& sql, const char* keyColumn) {
    std::map<std::int64_t, std::vector<Row>> groups;
    for (Row& row : ReadRows(db, sql)) {
        // Refers into the row, so the number must be taken out before the row is moved into its
        // group below; key must not be used after that.
        const db::Value& key = row[keyColumn];
        if (key.IsNull()) continue;
        double k = 0;
        try {
            k = key.AsDouble();
        } catch (const std::invalid_argument&) {
            continue;
        }
        if (k != std::floor(k)) continue;  // no whole number matches it
        groups[static_cast<std::int64_t>(k)].push_back(std::move(row));
    }
    return groups;
}

// Converts the key by the same rules as GroupRows, and the two must stay alike: 7.0 finds group 7,
// 7.5 finds nothing. A miss gives a shared empty list, so callers can loop without a test. A hit
// refers into groups and is valid only as long as the map is.
const std::vector<Row>& RowsOf(const std::map<std::int64_t, std::vector<Row>>& groups, const db::Value& key) {
    static const std::vector<Row> kNone;
    if (key.IsNull()) return kNone;
    double k = 0;
    try {
        k = key.AsDouble();
    } catch (const std::invalid_argument&) {
        return kNone;
    }
    if (k != std::floor(k)) return kNone;
    const auto it = groups.find(static_cast<std::int64_t>(k));
    return it == groups.end() ? kNone : it->second;
}

}  // namespace integrity

using namespace integrity;

namespace {

struct BoxText {
    const char* caption;
    const char* heading;
};

// The position in the table is the box number, so the order must agree with the kChk constants
// that Run switches on. The last entry has no heading, and the loop in Run stops before
// kChkPricingZone.
constexpr BoxText kBoxes[kDataIntegrityBoxCount] = {
    {"Common Properties of Units", "Common Properties of Units Checking..."},
    {"In-service Unit Availability", "Base Year Unit Availability Checking..."},
    {"Thermal Units", "Thermal Unit Data Checking..."},
    {"Hydro Units", "Hydro Unit Data Checking..."},
    {"Pumped Storage Units", "Pumped Storage Unit Data Checking..."},
    {"Hourly Resource Units", "Hourly Resource Unit Data Checking..."},
    {"Fuel", "Fuel Data Checking..."},
    {"Bus", "Bus Data Checking..."},
    {"Branch", "Branch Data Checking..."},
    {"Load", "Load Data Checking..."},
    {"Interface", "Interface Data Checking..."},
    {"Contingency", "Contingency Data Checking..."},
    {"Nomogram", "Nomogram Data Checking..."},
    {"Transmission Scheduling", "Transmission Scheduling Data Checking..."},
    {"Post-Contingency", "Post-Contingency Data Checking..."},
    {"Area", "Load Area Data Checking..."},
    {"Region", "Region Data Checking..."},
    {"Owner", "Owner Data Checking..."},
    {"Pricing Zone", ""},
};

// The base-year text as a whole number (rounded half to even, as a numeric
// box is read); false when it is empty or no number.
bool ParseBaseYear(const std::string& text, long& year) {
    const std::string t(TrimBlanks(text));
    if (t.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The whole text must be a number, so "2020x" fails. The limit of 1e9 keeps the value within a
    // 32-bit long before the cast; after rounding, 2020.5 gives 2020 and 2021.5 gives 2022.
    if (end != t.c_str() + t.size() || !std::isfinite(v) || std::fabs(v) > 1e9) return false;
    year = static_cast<long>(std::nearbyint(v));
    return true;
}

}  // namespace

const char* DataIntegrityBoxCaption(int box) {
    return box >= 0 && box < kDataIntegrityBoxCount ? kBoxes[box].caption : "";
}

const char* DataIntegrityHeading(int box) {
    return box >= 0 && box < kDataIntegrityBoxCount ? kBoxes[box].heading : "";
}

// Judges one key at a time, so "1.2.3" can still be typed; ParseBaseYear refuses it later.
bool BaseYearKeyAllowed(int keyCode) {
    return (keyCode >= '0' && keyCode <= '9') || keyCode == '.' || keyCode == 8 || keyCode == 127;
}

DataIntegrity::DataIntegrity(db::Connection& db, Prompt& prompt, DataIntegrityCase where)
    : m_db(db), m_prompt(prompt), m_case(std::move(where)) {}

DataIntegrity::~DataIntegrity() { CloseLog(); }

// Without any control rows the state is returned with its defaults and no box is selected here.
// Otherwise all are selected, even when the start date is missing or cannot be read and the base
// year keeps its default.
DataIntegrityState DataIntegrity::InitialState(db::Connection& db) {
    DataIntegrityState state;
    const std::vector<Row> rows = ReadRows(db, "SELECT ParameterID, Name, Value FROM SimulationControl ORDER BY ParameterID");
    if (rows.empty()) return state;
    for (const Row& row : rows) {
        if (!EqualsNoCase(Text(row["Name"]), "Simulation Start Date")) continue;
        const OleDateTime start = ParseDateText(Text(row["Value"]));
        if (start.IsValid()) state.baseYear = std::to_string(start.GetYear());
        // The first row of that name decides, even if its date is invalid.
        break;
    }
    state.SelectAll(true);
    return state;
}

std::string DataIntegrity::LogPath() const { return m_case.casePath + "/DataChecking_Log.txt"; }

bool DataIntegrity::ValidateBaseYear(const DataIntegrityState& state) {
    // Only the availability check asks for a valid year up front; the common
    // check reads it when a thermal unit has maintenance records.
    if (!state.boxes[kChkUnitAvailability]) return true;
    long year = 0;
    // Both limits are allowed. Anything else, such as 999 or an empty box, brings up the message,
    // and Run returns before it opens the log.
    if (ParseBaseYear(state.baseYear, year) && year >= 1000 && year <= 3000) return true;
    m_prompt.MessageBox("Invalid Base Year input.", MsgButtons::OK, MsgIcon::Critical);
    return false;
}

// The result of the open is not tested here: the first Line call finds the failed stream and
// throws.
void DataIntegrity::OpenLog() {
    CloseLog();
    m_log.open(LogPath());
    Line("Data Sanity Checking on " + FormatGeneralDate(Now()));
    Line("Case '" + m_case.caseName + "' in Project '" + m_case.projectName + "'");
    Line("");
}

void DataIntegrity::CloseLog() {
    if (m_log.is_open()) m_log.close();
}

// Filters by the exact prefix, four blanks included, so a new finding must start that way to obey
// the selection. The messages of LoadReferenceLists have no blanks in front and are written
// whatever is selected.
void DataIntegrity::Line(const std::string& text) {
    // A category's findings stand four blanks in; the message selection
    // decides which kinds are written.
    if (text.rfind("    Error: ", 0) == 0 && !m_writeErrors) return;
    if (text.rfind("    Warning: ", 0) == 0 && !m_writeWarnings) return;
    m_log << text << "\r\n";
    // Brings a write error to light at the line that caused it and leaves the log complete up to
    // this point if the check breaks off.
    m_log.flush();
    if (!m_log) throw std::runtime_error("the log " + LogPath() + " cannot be written");
}

bool DataIntegrity::Ask(const std::string& question) {
    return m_prompt.MessageBox(question, MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes;
}

// Takes the first column of the query and leaves out values that AsKey refuses, so the list can be
// shorter than the table.
std::vector<std::int32_t> DataIntegrity::KeyList(const char* sql, bool zeroWhenEmpty) {
    std::vector<std::int32_t> keys;
    db::Statement st = m_db.Prepare(sql);
    while (st.Step()) {
        std::int32_t key = 0;
        if (AsKey(st.GetValue(0), key)) keys.push_back(key);
    }
    // The database sorts; a stable sort keeps the list searchable should a
    // key column hold text.
    std::sort(keys.begin(), keys.end());
    // With the flag set, an empty table gives a list holding just 0, so a search for key 0
    // succeeds.
    if (keys.empty() && zeroWhenEmpty) keys.push_back(0);
    return keys;
}

// A name that cannot be resolved against the case folder is logged as a warning and then counts as
// a missing file.
bool DataIntegrity::CaseFileExists(const std::string& nameFromDatabase) {
    std::string path, error;
    if (!ResolveCaseFile(m_case.casePath + "/", nameFromDatabase, path, error)) {
        Line("    Warning: " + error);
        return false;
    }
    return IsRegularFile(path);
}

// Returns true only when a file was removed; a refused name or a file that is not there gives
// false. A file that exists but cannot be removed throws.
bool DataIntegrity::DeleteCaseFile(const std::string& nameFromDatabase) {
    std::string path, error;
    if (!ResolveCaseFile(m_case.casePath + "/", nameFromDatabase, path, error)) {
        Line("    Warning: " + error + "; the file is left alone");
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    if (!std::filesystem::remove(path, ec) || ec)
        throw std::runtime_error("the file " + path + " cannot be deleted: " + ec.message());
    return true;
}

// Table and column names are joined into the SQL text and must be constants of the code; the file
// name and the rowid are bound as parameters.
void DataIntegrity::RemoveRowAndFile(const char* table, const char* fileColumn, std::int64_t rowid,
                                     const std::string& file) {
    // The file first, then the row. A file that other rows share stays for them.
    const db::Value others = m_db.Scalar(
        std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + fileColumn + " = ? AND rowid <> ?", {file, rowid});
    // With two rows naming the same file, removing the first counts one other row and keeps the
    // file; removing the second counts none and deletes it. If the deletion throws, the row stays,
    // because the statement below is not reached.
    if (others.AsInt64() == 0 && !file.empty()) DeleteCaseFile(file);
    m_db.Execute(std::string("DELETE FROM ") + table + " WHERE rowid = ?", {rowid});
}

// Goes on after an empty table, so the log names each of the required ones that lacks data and not
// just the first. Load areas are loaded too but may be empty.
bool DataIntegrity::LoadReferenceLists() {
    bool ok = true;
    m_busIds = KeyList("SELECT BusID FROM Bus ORDER BY BusID");
    if (m_busIds.empty()) {
        Line("Error: No Bus data in present database.");
        ok = false;
    }
    m_branchIds = KeyList("SELECT BranchID FROM Branch ORDER BY BranchID");
    if (m_branchIds.empty()) {
        Line("Error: No Branch data in present database.");
        ok = false;
    }
    m_generatorKeys = KeyList("SELECT GeneratorKey FROM Generator ORDER BY GeneratorKey");
    if (m_generatorKeys.empty()) {
        Line("Error: No Generator data in present database.");
        ok = false;
    }
    m_loadAreaIds = KeyList("SELECT LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
    return ok;
}

// Returns false for a refused base year or an exception. Missing reference data still gives true,
// since the log was written and says so.
bool DataIntegrity::Run(const DataIntegrityState& state, const StatusSink& status,
                        const std::function<void()>& normalPointer) {
    if (!ValidateBaseYear(state)) return false;
    int box = -1;
    // Cleared so that an error of this run does not name a table left over from an earlier one.
    m_where.clear();
    // Both flags must be set before the log is opened, because Line reads them.
    m_writeErrors = state.errors;
    m_writeWarnings = state.warnings;
    try {
        OpenLog();
        if (LoadReferenceLists()) {
            for (box = 0; box < kChkPricingZone; ++box) {
                if (!state.boxes[static_cast<std::size_t>(box)]) continue;
                const std::string heading = kBoxes[box].heading;
                if (status) status(heading);
                if (box != kChkBus) Line("");
                Line(heading);
                switch (box) {
                    case kChkUnitCommon: CheckUnitCommon(state.baseYear); break;
                    case kChkUnitAvailability: CheckUnitAvailability(state.baseYear); break;
                    case kChkThermal: CheckThermalUnits(); break;
                    case kChkHydro: CheckHydroUnits(); break;
                    case kChkPumpedStorage: CheckPumpedStorageUnits(); break;
                    case kChkHourlyResource: CheckHourlyResourceUnits(); break;
                    case kChkFuel: CheckFuels(); break;
                    case kChkBus: CheckBuses(); break;
                    case kChkBranch: CheckBranches(); break;
                    case kChkLoad: CheckLoads(); break;
                    case kChkInterface: CheckInterfaces(); break;
                    case kChkContingency: CheckContingencies(); break;
                    case kChkNomogram: CheckNomograms(); break;
                    case kChkTranScheduling: CheckTransmissionScheduling(); break;
                    case kChkPostContingency: CheckPostContingencies(); break;
                    case kChkArea: CheckLoadAreas(); break;
                    case kChkRegion: CheckRegions(); break;
                    case kChkOwner: CheckOwners(); break;
                    default: break;
                }
            }
        } else {
            Line("Data requirement cannot be meet for present database. Please supply necessary data in the system.");
        }
        CloseLog();
        if (status) status("Checking is done.");
        return true;
    } catch (const std::exception& e) {
        // The pointer is put back and the log closed before the box waits for the user.
        if (normalPointer) normalPointer();
        CloseLog();
        std::string where;
        if (!m_where.empty()) where = " (table " + m_where + ")";
        m_prompt.MessageBox("Data Sanity Checking Error: " + std::string(e.what()) + where);
        return false;
    }
}

}  // namespace tq::app
