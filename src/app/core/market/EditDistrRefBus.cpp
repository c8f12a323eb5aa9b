/*
 * Keeps two lists of buses, the candidates found by a filter and the reference buses with their
 * weights, and moves rows between them. Load fills the reference list at construction, Search
 * rebuilds the candidates, and the add and remove methods work in memory only. The database
 * changes only in Save, which replaces the whole DistributedReference table, so an imported list
 * also needs Save before it is stored. Cells are text, parsed again when a row is saved or
 * exported. Rows of the two lists are matched by the BusID text in cell 0.
 */
#include "app/core/market/EditDistrRefBus.h"

#include "app/core/shell/CsvImport.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/ReplaceFile.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <set>
#include <unordered_set>

namespace tq::app::market {

// First field of the first exported line, which ImportFrom compares again. Changing it makes
// ImportFrom refuse files exported before.
const char* EditDistrRefBus::kKeyword = "DISTRIBUTED_REFERENCE_BUS";

const std::vector<std::string>& EditDistrRefBus::VoltageRelations() {
    static const std::vector<std::string> list{"=", "<>", "<", ">", "<=", ">="};
    return list;
}

// The same six operators as VoltageRelations in another order. An operator added here also needs a
// line in Holds, which would otherwise treat it as >=.
const std::vector<std::string>& EditDistrRefBus::ValueRelations() {
    static const std::vector<std::string> list{"=", "<>", "<", "<=", ">", ">="};
    return list;
}

namespace {

// Returns the list's own string, not the caller's text. Search puts the result into SQL, where an
// operator cannot be bound, so only a listed one gets there. Another, such as "=>", throws and is
// shown as a filter error.
const std::string& CheckedRelation(const std::string& op, const std::vector<std::string>& list) {
    for (const std::string& o : list)
        if (o == op) return o;
    throw std::invalid_argument("No relation '" + op + "'.");
}

// Expects an operator that passed CheckedRelation, because whatever is not matched falls through
// to >=. Equality is exact, with no tolerance.
bool Holds(double a, const std::string& op, double b) {
    if (op == "=") return a == b;
    if (op == "<>") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    return a >= b;
}

// Builds the numbered parameters of an IN list: first 3 and n 2 give "?3,?4".
std::string Placeholders(int first, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += (i ? ",?" : "?") + std::to_string(first + static_cast<int>(i));
    return s;
}

}  // namespace

EditDistrRefBus::EditDistrRefBus(tq::db::Connection& db, Prompt& prompt) : m_db(db), m_prompt(prompt) {
    // "All" goes in before Load, so both lists have that entry even when the database cannot be
    // read.
    m_areaNames = {"All"};
    m_regionNames = {"All"};
    try {
        Load();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("Form_Load: ") + e.what());
    }
}

// Reads areas, regions, voltages and reference rows in that order; an error in one step leaves the
// later lists unread. It appends without clearing, so a second call would double the lists.
void EditDistrRefBus::Load() {
    {
        tq::db::Statement st = m_db.Prepare("SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaName");
        while (st.Step()) {
            m_areaNames.push_back(st.GetText(1));
            // "All" has no entry here, so positions in the name and id lists differ by one;
            // SelectedIds therefore looks up by name.
            m_areaIds.emplace_back(st.GetText(1), st.GetInt64(0));
        }
    }
    {
        tq::db::Statement st = m_db.Prepare("SELECT RegionID, RegionName FROM Region ORDER BY RegionName");
        while (st.Step()) {
            m_regionNames.push_back(st.GetText(1));
            m_regionIds.emplace_back(st.GetText(1), st.GetInt64(0));
        }
    }
    for (const auto& v : ColumnValues(m_db, "SELECT DISTINCT BaseKV FROM Bus WHERE BaseKV IS NOT NULL ORDER BY BaseKV"))
        m_voltages.push_back(FormatNumber(v.AsDouble()));
    // The inner join leaves out a stored row whose bus is no longer in Bus. The next Save writes
    // just this list and so drops that row from the table too.
    tq::db::Statement st = m_db.Prepare(
        "SELECT Bus.BusID, Bus.Name, Bus.BaseKV, DistributedReference.Weight FROM DistributedReference "
        "INNER JOIN Bus ON DistributedReference.BusID = Bus.BusID ORDER BY DistributedReference.rowid");
    while (st.Step())
        reference.push_back({{st.GetText(0), st.GetText(1), FormatNumber(st.GetDouble(2)),
                              FormatNumber(st.GetDouble(3))}});
}

// Gives one id per name in the same order, so the result's size fits the placeholders made from
// it. If two entries share a name, the first wins.
std::vector<long long> EditDistrRefBus::SelectedIds(const std::vector<std::string>& names, bool areas) const {
    const auto& ids = areas ? m_areaIds : m_regionIds;
    std::vector<long long> out;
    for (const std::string& n : names) {
        long long id = 0;  // a name not in the table gives 0
        for (const auto& [name, key] : ids)
            if (name == n) {
                id = key;
                break;
            }
        out.push_back(id);
    }
    return out;
}

// Works in two stages. Each kind of bus asked for adds its matching BusIDs to one set, then a last
// query reads the buses of the chosen areas and regions and keeps those in the set. A blank load
// or capacity returns before the old candidates are cleared; a later error leaves the list empty
// or partly filled.
bool EditDistrRefBus::Search(const RefBusFilter& f) {
    focus.clear();
    if (Trim(f.load).empty()) {
        m_prompt.MessageBox("Please fill out the base load value.", MsgButtons::OK, MsgIcon::Exclamation);
        focus = "txtLoad";
        return false;
    }
    if (Trim(f.genCap).empty()) {
        m_prompt.MessageBox("Please fill out the base unit capacity value.", MsgButtons::OK, MsgIcon::Exclamation);
        focus = "txtGenCap";
        return false;
    }
    candidates.clear();
    // With no kind of bus asked for, an empty list is the correct result, so the other fields are
    // not checked.
    if (!f.emptyBus && !f.genBus && !f.loadBus) return true;
    try {
        const HourglassOn busy(hourglass);  // off again before an error is shown
        const std::string& vop = CheckedRelation(f.voltageRelation, VoltageRelations());
        const std::string& lop = CheckedRelation(f.loadRelation, ValueRelations());
        const std::string& gop = CheckedRelation(f.genRelation, ValueRelations());
        // A value the key filter let through that is no number (such as
        // "1.2.3") fails the rebuild like any other error.
        for (const auto& [text, what] : {std::pair{&f.load, "base load"}, std::pair{&f.genCap, "base unit capacity"}})
            if (!ParseNumber(*text)) throw std::runtime_error("The " + std::string(what) + " value '" + *text + "' is not a number.");
        // Without a voltage to compare with the filter is no valid query.
        const auto kv = ParseNumber(f.kv);
        if (!kv) throw std::runtime_error("The voltage value '" + f.kv + "' is not a number.");
        const bool allAreas = std::find(f.areas.begin(), f.areas.end(), "All") != f.areas.end();
        const bool allRegions = std::find(f.regions.begin(), f.regions.end(), "All") != f.regions.end();
        // Refusing an empty selection means the IN lists below hold at least one parameter. When
        // "All" is among the names, the others are ignored.
        if (!allAreas && f.areas.empty()) throw std::runtime_error("Please select an area.");
        if (!allRegions && f.regions.empty()) throw std::runtime_error("Please select a region.");

        // A set, because a bus can qualify both by a load and by a generator.
        std::set<long long> found;
        if (f.loadBus) {
            // Both values were parsed successfully above, so neither this dereference nor the one
            // for genCap can meet an empty result.
            const double value = *ParseNumber(f.load);
            // The three parts are added in code and compared by Holds: 5 + 2 + 1 with ">=" and 8
            // lets the bus in.
            tq::db::Statement st = m_db.Prepare(
                "SELECT DISTINCT PSSELoad.BusID, PSSELoad.PL, PSSELoad.IP, PSSELoad.YP FROM Bus INNER JOIN PSSELoad "
                "ON Bus.BusID = PSSELoad.BusID WHERE Bus.BaseKV " + vop +
                " ?1 AND PSSELoad.Status <> 0 AND Bus.Type <> 4");
            st.Bind(1, *kv);
            // Each load record is tested on its own, not the bus total.
            while (st.Step())
                if (Holds(st.GetDouble(1) + st.GetDouble(2) + st.GetDouble(3), lop, value)) found.insert(st.GetInt64(0));
        }
        if (f.genBus) {
            // Here SQL compares generator by generator. A null PSSEMaxCap matches no operator, not
            // even <>.
            tq::db::Statement st = m_db.Prepare(
                "SELECT DISTINCT Generator.BusID FROM Bus INNER JOIN Generator ON Bus.BusID = Generator.BusID "
                "WHERE Bus.BaseKV " + vop + " ?1 AND Generator.PSSEMaxCap " + gop +
                " ?2 AND Generator.ServiceStatus <> 0 AND Bus.Type <> 4");
            st.BindAll({*kv, *ParseNumber(f.genCap)});
            while (st.Step()) found.insert(st.GetInt64(0));
        }
        if (f.emptyBus) {
            // Status plays no part here. A bus whose only load has status 0 is not empty, and the
            // load query skips it as well, so none of the three queries finds it.
            tq::db::Statement st = m_db.Prepare(
                "SELECT BusID FROM Bus WHERE BaseKV " + vop +
                " ?1 AND Type <> 4 AND NOT EXISTS (SELECT 1 FROM Generator WHERE Generator.BusID = Bus.BusID) "
                "AND NOT EXISTS (SELECT 1 FROM PSSELoad WHERE PSSELoad.BusID = Bus.BusID)");
            st.Bind(1, *kv);
            while (st.Step()) found.insert(st.GetInt64(0));
        }

        // Voltage is not tested again, since the set already reflects it. The inner joins drop a
        // bus without a matching area or region even when both selections are "All".
        std::string sql =
            "SELECT Bus.BusID, Bus.Name, Bus.BaseKV FROM Region INNER JOIN (LoadArea INNER JOIN Bus ON "
            "LoadArea.LoadAreaID = Bus.LoadAreaID) ON Region.RegionID = LoadArea.RegionID WHERE Bus.Type < 4";
        tq::db::Params params;
        if (!allAreas) {
            const auto ids = SelectedIds(f.areas, true);
            sql += " AND LoadArea.LoadAreaID IN (" + Placeholders(1, ids.size()) + ")";
            for (long long id : ids) params.emplace_back(id);
        }
        if (!allRegions) {
            const auto ids = SelectedIds(f.regions, false);
            // Numbering goes on after the area ids: with two areas at ?1 and ?2, the regions start
            // at ?3. The ids must be appended to params in that same order.
            sql += " AND Region.RegionID IN (" + Placeholders(static_cast<int>(params.size()) + 1, ids.size()) + ")";
            for (long long id : ids) params.emplace_back(id);
        }
        sql += " ORDER BY Bus.BusID";
        tq::db::Statement st = m_db.Prepare(sql);
        st.BindAll(params);
        while (st.Step())
            if (found.count(st.GetInt64(0)))
                candidates.push_back({{st.GetText(0), st.GetText(1), FormatNumber(st.GetDouble(2))}});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("Filter Error: ") + e.what());
        return false;
    }
    return true;
}

// Marks the chosen rows, then rebuilds the list in one pass, because erasing row by row would
// shift later indexes. A row given twice counts once and one out of range is ignored. With
// candidates A, B, C and rows 2 and 0, A and C move in that order and B stays.
void EditDistrRefBus::AddCandidates(const std::vector<int>& rows) {
    std::vector<char> take(candidates.size(), 0);
    for (int r : rows)
        if (r >= 0 && r < static_cast<int>(candidates.size())) take[r] = 1;
    std::unordered_set<std::string> have;
    for (const ListRow& r : reference) have.insert(r.cells[0]);
    std::vector<ListRow> keep;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!take[i]) {
            keep.push_back(std::move(candidates[i]));
            continue;
        }
        const ListRow& c = candidates[i];
        // For a bus already in the reference list insert reports false: the candidate row goes
        // away and the existing weight stays. New rows start at weight 1.
        if (have.insert(c.cells[0]).second) reference.push_back({{c.cells[0], c.cells[1], c.cells[2], "1"}});
    }
    candidates = std::move(keep);
}

void EditDistrRefBus::AddAll() {
    // Every candidate, last first, unless its bus is a reference bus already.
    std::unordered_set<std::string> have;
    for (const ListRow& r : reference) have.insert(r.cells[0]);
    while (!candidates.empty()) {
        const ListRow& c = candidates.back();
        if (have.insert(c.cells[0]).second) reference.push_back({{c.cells[0], c.cells[1], c.cells[2], "1"}});
        candidates.pop_back();
    }
}

// The bus goes to the end of the candidates, not to its place by BusID. Its weight is lost, so
// adding it again starts at 1.
void EditDistrRefBus::RemoveReference(int row) {
    if (row < 0 || row >= static_cast<int>(reference.size())) return;
    // A copy, since erase moves the next row into this slot.
    const ListRow r = reference[row];
    reference.erase(reference.begin() + row);
    for (const ListRow& c : candidates)
        if (c.cells[0] == r.cells[0]) return;
    candidates.push_back({{r.cells[0], r.cells[1], r.cells[2]}});
}

// A bus can stand twice among the candidates afterwards; the sets in AddCandidates and AddAll let
// it back into the reference list only once.
void EditDistrRefBus::RemoveAll() {
    // Every row goes back, last first, whether or not the bus is a candidate
    // already.
    while (!reference.empty()) {
        const ListRow& r = reference.back();
        candidates.push_back({{r.cells[0], r.cells[1], r.cells[2]}});
        reference.pop_back();
    }
}

bool EditDistrRefBus::EditWeight(int row) {
    if (row < 0 || row >= static_cast<int>(reference.size())) return false;
    const auto answer = m_prompt.InputBox("Enter weight value:");
    if (!answer || answer->empty()) return false;
    const auto v = ParseNumber(*answer);
    if (!v) {
        m_prompt.MessageBox("Please input numeric value!", MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    // Zero is accepted as a weight.
    if (*v < 0) {
        m_prompt.MessageBox("Please input positive value!", MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    // Kept as typed, not reformatted; Save parses the text again.
    reference[row].cells[3] = *answer;
    return true;
}

std::string EditDistrRefBus::AvailableLabel() const {
    return candidates.empty() ? "No Available Bus:" : " Available Buses:" + std::to_string(candidates.size());
}

std::string EditDistrRefBus::SelectedLabel() const {
    return reference.empty() ? "No Distributed Reference Bus:"
                             : "Distributed Reference Buses: " + std::to_string(reference.size());
}

// Checks each row as it is written, and the first bad one ends the save and undoes the delete as
// well. An empty list is valid and empties the table.
bool EditDistrRefBus::Save() {
    try {
        tq::db::Transaction t(m_db);
        m_db.Execute("DELETE FROM DistributedReference");
        tq::db::Statement st = m_db.Prepare("INSERT INTO DistributedReference (BusID, Weight) VALUES (?1, ?2)");
        for (std::size_t i = 0; i < reference.size(); ++i) {
            const ListRow& r = reference[i];
            const auto id = ParseNumber(r.cells[0]);
            const auto w = ParseNumber(r.cells[3]);
            // The cast to long long and back finds fractions: 12.5 becomes 12 and differs, while
            // "101.0" passes and is stored as 101.
            if (!id || *id != static_cast<double>(static_cast<long long>(*id)))
                throw std::runtime_error("The BusID '" + r.cells[0] + "' of row " + std::to_string(i + 1) +
                                         " is not a whole number.");
            if (!w)
                throw std::runtime_error("The weight '" + r.cells[3] + "' of bus " + r.cells[0] +
                                         " is not a number.");
            // Sees the rows inserted by earlier turns of this loop: for 101, 102, 101 the third
            // row finds one and throws.
            if (m_db.Scalar("SELECT COUNT(*) FROM DistributedReference WHERE BusID = ?1", {*id}).AsInt64() > 0)
                throw std::runtime_error("Bus " + r.cells[0] + " is listed twice.");
            st.BindAll({static_cast<long long>(*id), *w});
            st.Execute();
            st.Reset();
        }
        t.Commit();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("Search: ") + e.what());
        return false;
    }
    return true;
}

// Load and capacity totals are read from the database at export time; the other columns come from
// the list in memory, saved or not. Errors are thrown, and Export turns them into a message.
void EditDistrRefBus::ExportTo(const std::string& path) {
    OutputFile output(path);
    std::ostream& out = output.Stream();
    out << kKeyword << ",Please don't change this row, otherwise this file may not be valid anymore!\r\n";
    out << "BusID,Name,Voltage,Total_PSSELoad,Total_Gen_Cap,Weighting Factor\r\n";
    // Each column is summed on its own, so nulls in one do not lose the others. An aggregate
    // without GROUP BY gives a row even for a bus with no loads, so the result of Step needs no
    // test.
    tq::db::Statement load =
        m_db.Prepare("SELECT COALESCE(SUM(PL), 0) + COALESCE(SUM(IP), 0) + COALESCE(SUM(YP), 0) FROM PSSELoad "
                     "WHERE BusID = ?1");
    tq::db::Statement gen = m_db.Prepare(
        "SELECT COUNT(*), COALESCE(SUM(PSSEMaxCap), 0), COALESCE(SUM(InitialDispatch), 0) FROM Generator "
        "WHERE BusID = ?1");
    for (const ListRow& r : reference) {
        const auto id = ParseNumber(r.cells[0]);
        const long long bus = id ? static_cast<long long>(*id) : 0;
        load.Bind(1, bus);
        load.Step();
        const double total = load.GetDouble(0);
        load.Reset();
        gen.Bind(1, bus);
        gen.Step();
        double cap = 0;
        // The limit applies to the bus's sum: capacity 12000 with dispatch 350 writes 350, while
        // capacity 400 writes 400.
        if (gen.GetInt64(0) > 0) cap = gen.GetDouble(1) >= 9999 ? gen.GetDouble(2) : gen.GetDouble(1);
        gen.Reset();
        out << r.cells[0] << "," << Trim(r.cells[1]) << "," << Trim(r.cells[2]) << "," << FormatNumber(total) << ","
            << FormatNumber(cap) << "," << Trim(r.cells[3]) << "\r\n";
    }
    // Tested before Commit, so a failed write throws without reaching it.
    if (!out.flush()) throw std::runtime_error("Cannot write '" + path + "'.");
    output.Commit();
}

bool EditDistrRefBus::Export() {
    // The case folder is the connection's folder.
    const std::string folder = GetFilePath(m_db.Path());
    const auto path = m_prompt.SaveFileDialog("Save As", "(*.csv)|*.csv", folder, "DistrRefBuses.csv");
    if (!path) return false;
    try {
        ExportTo(*path);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("Search: ") + e.what());
        return false;
    }
    OpenInExcel(*path, m_prompt);
    return true;
}

// Collects the rows in a local list and moves it in at the end, so a bad line costs nothing
// already listed. Ids and weights are not checked until Save.
bool EditDistrRefBus::ImportFrom(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    try {
        std::string line;
        std::getline(in, line);
        // Binary mode leaves the CR of a CR LF ending on the line; with it, a keyword standing
        // alone would not match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (SplitText(line, ',').front() != kKeyword) {
            m_prompt.MessageBox("Selected file is not in the proper format!", MsgButtons::OK, MsgIcon::Exclamation);
            return false;
        }
        std::getline(in, line);  // the header
        std::vector<ListRow> rows;
        long lineNo = 2;
        while (std::getline(in, line)) {
            ++lineNo;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (Trim(line).empty()) continue;
            const std::vector<std::string> f = ParseCsvFields(line);
            if (f.size() < 6)
                throw std::runtime_error(path + " line " + std::to_string(lineNo) + " has fewer than six fields.");
            // The load and capacity totals in fields 3 and 4 are dropped, since ExportTo works
            // them out again.
            rows.push_back({{Trim(f[0]), f[1], f[2], Trim(f[5])}});
        }
        reference = std::move(rows);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(std::string("Error Occured. Err=") + e.what());
        return false;
    }
    return true;
}

bool EditDistrRefBus::Import() {
    const std::string folder = GetFilePath(m_db.Path());
    const auto path = m_prompt.OpenFileDialog("Open", "(*.csv)|*.csv", folder, "DistrRefBuses.csv");
    if (!path) return false;
    return ImportFrom(*path);
}

}  // namespace tq::app::market
