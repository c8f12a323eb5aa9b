/*
 * Maps the units of a case to plants in an SQLite data set and keeps the result in its MapResult
 * table. Construction copies the units out of the case when MapResult is empty and lists the buses
 * of one capacity range. SelectBus then loads a bus's units, Search lists the plants under running
 * IDs, DoubleClickUnit enters a plant in a unit row in memory, and Apply stores the rows. The
 * lists are copies addressed by position, so SetupBuses empties the dependent ones when it
 * rebuilds the buses. Export reads the table, so a match not yet applied is missing from it.
 */
#include "app/core/units/PowerDatMapper.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/Registry.h"
#include "app/core/units/UnitFieldText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/NumberText.h"
#include "common/db/Recordset.h"
#include "common/ReplaceFile.h"

namespace tq::app {

namespace {

using tq::db::Recordset;
using unitfields::Number;
using unitfields::Shown;

// std::tolower is undefined for negative values, which a plain char above 127 can be; the cast to
// unsigned char keeps it in range.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerText(std::string s) {
    for (char& c : s) c = Lower(c);
    return s;
}

std::string TextOf(const Recordset& rs, int i) { return rs.IsNull(i) ? std::string() : Shown(rs.GetValue(i)); }

// Any nonzero number is true, so the -1 written for yes in MapResult and a 1 read alike; null is
// false.
bool IsTrue(const tq::db::Value& v) { return !v.IsNull() && v.AsDouble() != 0; }

}  // namespace

// The search is greedy and never goes back: a character that is found moves p forward, one that is
// not leaves p alone. "rce" against "Cedar" scores 1, because r matches at index 4 and neither c
// nor e follows there, while "car" scores 3.
int ScorePlantName(const std::string& name, const std::string& text) {
    int score = 0;
    std::size_t p = 0;
    for (char c : text) {
        if (c == ' ') continue;
        for (std::size_t q = p; q < name.size(); ++q)
            if (Lower(name[q]) == Lower(c)) {
                ++score;
                p = q;
                break;
            }
    }
    return score;
}

const std::vector<std::string>& BusCapacityRanges() {
    static const std::vector<std::string> r = {"MaxCap Undefined", "> 500MW",      "200MW - 500MW", "100MW - 200MW",
                                               "50MW - 100MW",     "10MW - 50 MW", "1MW - 10MW",    "0 - 1MW"};
    return r;
}

// The lower bound is excluded and the upper one included: a total of exactly 500 is in position 2
// (200 to 500), not in position 1 (500 to 2000). Position 0 takes what lies above 2000. A total of
// 0 or less is in no range.
bool InCapacityRange(int position, double total) {
    static const double bounds[] = {2000, 500, 200, 100, 50, 10, 1, 0};
    if (position < 0 || position > 7) return false;
    const float t = static_cast<float>(total);
    if (position == 0) return t > 2000.0f;
    return t > static_cast<float>(bounds[position]) && t <= static_cast<float>(bounds[position - 1]);
}

std::optional<std::string> FindPowerDat(const std::string& caseFolder) {
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an end iterator, so the
    // loop does not run and the result is nullopt. If several names differ only in case, the first
    // one the directory yields is taken.
    for (const auto& entry : std::filesystem::directory_iterator(caseFolder, ec))
        if (entry.is_regular_file(ec) && LowerText(entry.path().filename().string()) == "powerdat.mdb")
            return entry.path().string();
    return std::nullopt;
}

PowerDatMapper::PowerDatMapper(AppContext& context, Prompt& prompt, const std::string& path)
    : m_context(context), m_prompt(prompt), m_path(path) {
    m_data.Open(path, tq::db::OpenMode::ReadWrite);
    // Both tables are checked before InitMapResult queries them, so a wrong file is reported by
    // name and not as a failing SQL statement.
    for (const char* table : {"Plant", "MapResult"})
        if (m_data.Scalar("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1", {std::string(table)})
                .IsNull())
            throw std::runtime_error(path + ": the table " + table + " is missing.");
    InitMapResult();
    SetRange(1);
}

void PowerDatMapper::InitMapResult() {
    // Rows already present are an earlier mapping and are kept, which lets the work go on after
    // the data set is opened again.
    if (m_data.Scalar("SELECT COUNT(*) FROM MapResult").AsInt64() > 0) return;
    // The rows and the reset of Plant are committed together. A partial fill left in the table
    // would pass the count test above at the next opening and be taken for complete.
    tq::db::Transaction fill(m_data);
    Recordset g;
    g.Open(m_context.CaseConnection,
           "SELECT GeneratorName, BusID, GeneratorID, ServiceStatus, InitialDispatch, PSSEMaxCap FROM Generator ORDER "
           "BY rowid");
    for (; !g.IsEOF(); g.MoveNext())
        m_data.Execute("INSERT INTO MapResult (TQUnitName, BusID, UnitID, Status, Dispatch, Capacity, Matched) VALUES "
                       "(?1, ?2, ?3, ?4, ?5, ?6, 0)",
                       {g.GetValue(0), g.GetValue(1), g.GetValue(2), IsTrue(g.GetValue(3)) ? -1 : 0, g.GetValue(4),
                        g.GetValue(5)});
    m_data.Execute("UPDATE Plant SET Used = 0");
    fill.Commit();
}

bool PowerDatMapper::SetRange(int position) {
    if (position < 0 || position > 7) return false;
    m_range = position;
    return SetupBuses();
}

// Buses come from the case, but their totals and match counts come from MapResult. The inner joins
// leave out a bus whose area or zone row is missing.
bool PowerDatMapper::SetupBuses() {
    Recordset rs;
    rs.Open(m_context.CaseConnection,
            "SELECT Bus.BusID, Bus.Name, Bus.Type, Bus.BaseKV, PSSEArea.PSSEAreaName, PSSEZone.PSSEZoneName FROM (Bus "
            "INNER JOIN PSSEArea ON Bus.PSSEAreaID = PSSEArea.PSSEAreaID) INNER JOIN PSSEZone ON Bus.PSSEZoneID = "
            "PSSEZone.PSSEZoneID WHERE Bus.BusID IN (SELECT DISTINCT BusID FROM Generator) ORDER BY Bus.rowid");
    // This test stands before buses.clear() so that a refusal leaves all three lists and the
    // chosen bus untouched.
    if (rs.IsEOF()) {
        m_prompt.MessageBox("PSSE network data not imported or empty PSSE area/zone data sections!", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return false;
    }
    buses.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Recordset t;
        t.Open(m_data, "SELECT Capacity, Matched FROM MapResult WHERE BusID = ?1", {rs.GetValue(0)});
        float total = 0;
        long long matched = 0, count = 0;
        for (; !t.IsEOF(); t.MoveNext()) {
            // A null capacity adds 0 to the total, yet its unit still counts in "out of".
            // Capacities of 300, null and 250 give 550 over three units, which puts the bus in
            // position 1.
            total += static_cast<float>(t.IsNull(0) ? 0.0 : t.GetValue(0).AsDouble());
            if (IsTrue(t.GetValue(1))) ++matched;
            ++count;
        }
        // A bus whose units' capacities are all null or zero has a total of 0 and is therefore
        // listed under no range.
        if (!InCapacityRange(m_range, total)) continue;
        MapBusRow row;
        row.busId = rs.GetLong(0);
        row.name = TextOf(rs, 1);
        row.type = TextOf(rs, 2);
        row.baseKV = TextOf(rs, 3);
        row.capacity = total;
        row.area = TextOf(rs, 4);
        row.zone = TextOf(rs, 5);
        row.matched = std::to_string(matched) + " out of " + std::to_string(count);
        buses.push_back(std::move(row));
    }
    units.clear();
    candidates.clear();
    // The old position may now point at another bus or past the end; -1 makes Apply do nothing
    // until SelectBus sets it again.
    m_bus = -1;
    return true;
}

// Reloading from MapResult drops edits that were not applied. The candidates stay, with the scores
// of the last Search, until Search runs again.
void PowerDatMapper::SelectBus(int row) {
    if (row < 0 || row >= static_cast<int>(buses.size())) return;
    m_bus = row;
    units.clear();
    Recordset rs;
    rs.Open(m_data,
            "SELECT TQUnitName, Status, Dispatch, Capacity, PlantName, Matched, PM FROM MapResult WHERE BusID = ?1 "
            "ORDER BY rowid",
            {buses[static_cast<std::size_t>(row)].busId});
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const bool matched = IsTrue(rs.GetValue(5));
        // The lock is the reverse of the match: a matched row starts with allowUpdate "No", an
        // unmatched one with "Yes".
        units.push_back({TextOf(rs, 0), IsTrue(rs.GetValue(1)) ? "On" : "Off", TextOf(rs, 2), TextOf(rs, 3),
                         TextOf(rs, 4), matched ? "No" : "Yes", matched ? "Yes" : "No", TextOf(rs, 6)});
    }
    searchText = buses[static_cast<std::size_t>(row)].name;
}

void PowerDatMapper::Search() {
    candidates.clear();
    Recordset rs;
    rs.Open(m_data, "SELECT PlantName, Capacity, PM, State, SubNERC, Company FROM Plant ORDER BY rowid");
    long long id = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CandidateRow c;
        // The ID is the plant's place in rowid order, counted from 1, and not a stored key. The
        // list is not sorted by score, and DoubleClickUnit relies on the IDs running from 1 to
        // candidates.size().
        c.id = ++id;
        c.plantName = TextOf(rs, 0);
        c.capacity = TextOf(rs, 1);
        c.pm = TextOf(rs, 2);
        c.state = TextOf(rs, 3);
        c.subNerc = TextOf(rs, 4);
        c.company = TextOf(rs, 5);
        c.score = ScorePlantName(c.plantName, searchText);
        candidates.push_back(std::move(c));
    }
}

void PowerDatMapper::DoubleClickUnit(int row) {
    if (row < 0 || row >= static_cast<int>(units.size())) return;
    MapUnitRow& u = units[static_cast<std::size_t>(row)];
    // The first double-click on a locked row only unlocks it. Its plant and matched flag stay, so
    // an Apply at this point stores the old match again.
    if (u.allowUpdate != "Yes") {
        u.allowUpdate = "Yes";
        return;
    }
    const auto answer = m_prompt.InputBox("Enter the ID for the candidate you wish to match:");
    // The answer's leading number (0 for an empty answer or text); a number
    // that is no candidate's ID (such as 1.5) matches nothing.
    double id = 0;
    try {
        id = answer ? LeadingNumber(*answer) : 0;
    } catch (const NumberOverflow&) {
        return;
    }
    // A cancelled prompt gave 0 and ends here. Before any Search the list is empty, so no number
    // gets past this test.
    if (id < 1 || id > static_cast<double>(candidates.size())) return;
    for (const CandidateRow& c : candidates)
        if (static_cast<double>(c.id) == id) {
            u.plantName = c.plantName;
            u.allowUpdate = "No";
            u.matched = "Yes";
            u.pm = c.pm;
        }
}

void PowerDatMapper::Apply() {
    if (m_bus < 0 || m_bus >= static_cast<int>(buses.size())) return;
    MapBusRow& bus = buses[static_cast<std::size_t>(m_bus)];
    tq::db::Transaction save(m_data);
    long long matched = 0;
    for (const MapUnitRow& u : units) {
        if (u.matched == "Yes") ++matched;
        // Bus and unit name together find the row, so unit names have to differ within a bus. An
        // empty plant name or PM is stored as a single blank.
        m_data.Execute("UPDATE MapResult SET PlantName = ?1, Matched = ?2, PM = ?3 WHERE BusID = ?4 AND TQUnitName = ?5",
                       {u.plantName.empty() ? " " : u.plantName, u.matched == "Yes" ? -1 : 0,
                        u.pm.empty() ? " " : u.pm, bus.busId, u.name});
    }
    const long long count = m_data.Scalar("SELECT COUNT(*) FROM MapResult WHERE BusID = ?1", {bus.busId}).AsInt64();
    save.Commit();
    // The bus row changes after the commit, so an exception before it leaves the former count on
    // display.
    bus.matched = std::to_string(matched) + " out of " + std::to_string(count);
    units.clear();
}

bool PowerDatMapper::Restart() {
    if (m_prompt.MessageBox("This will clear up the mapping results you already made.\nAre you sure to continue?",
                            MsgButtons::YesNo, MsgIcon::Critical, "TQ Mapping PowerDat") != MsgResult::Yes)
        return false;
    const HourglassOn busy(hourglass);
    // The rows must go first, since InitMapResult does nothing while the table holds any.
    m_data.Execute("DELETE FROM MapResult");
    InitMapResult();
    SetupBuses();
    return true;
}

bool PowerDatMapper::Export() {
    try {
        const auto path = m_prompt.SaveFileDialog("Save As", "(*.csv)|*.csv", m_context.CasePath, "MapPowerDat.csv");
        // A cancelled dialog is thrown so that it takes the same way out as a failed write: a
        // message, then false.
        if (!path) throw std::runtime_error("No file was chosen for the export.");
        // An empty mapping writes no file; success is told all the same.
        Recordset rs;
        rs.Open(m_data, "SELECT * FROM MapResult ORDER BY Capacity DESC, rowid");
        if (!rs.IsEOF()) {
            const HourglassOn busy(hourglass);
            std::vector<std::pair<std::string, bool>> columns;  // name, yes/no
            Recordset info;
            // Ordering by cid gives the columns in the order SELECT * returns them, so columns[c]
            // describes value c of each row.
            info.Open(m_data, "SELECT name, type FROM pragma_table_info('MapResult') ORDER BY cid");
            for (; !info.IsEOF(); info.MoveNext()) {
                const std::string type = LowerText(info.IsNull(1) ? std::string() : info.GetText(1));
                const std::string name = info.GetText(0);
                // Status and Matched are yes/no by name, whatever type they were declared with: -1
                // is exported as "True" and 0 as "False", while null gives an empty field.
                const bool yesNo = type.find("bool") != std::string::npos || type.find("bit") != std::string::npos ||
                                   type.find("yesno") != std::string::npos || name == "Status" || name == "Matched";
                columns.emplace_back(name, yesNo);
            }
            OutputFile output(*path);
            std::ostream& out = output.Stream();
            std::string line;
            for (const auto& [name, yesNo] : columns) line += (line.empty() ? "" : ",") + CsvField(name);
            out << line << "\r\n";
            for (; !rs.IsEOF(); rs.MoveNext()) {
                line.clear();
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    const tq::db::Value v = rs.GetValue(static_cast<int>(c));
                    std::string text = v.IsNull()            ? std::string()
                                       : columns[c].second ? (IsTrue(v) ? "True" : "False")
                                                           : Shown(v);
                    line += (c ? "," : "") + CsvField(text);
                }
                out << line << "\r\n";
            }
            // A failed write leaves the stream in its failed state, so one test after the last row
            // covers them all. It has to precede Commit, or an incomplete file would be committed.
            if (!out) throw std::runtime_error("Cannot write " + *path + ".");
            output.Commit();
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    m_prompt.MessageBox("Data exported successfully!");
    return true;
}

}  // namespace tq::app
