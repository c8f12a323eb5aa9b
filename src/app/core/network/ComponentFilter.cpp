/*
 * Moves buses or branches between a candidate list and a selection, for eight modes that each
 * store the selection in a different place. The constructor opens a transaction and loads the
 * stored selection; Search fills the candidates, Move shifts items between the lists, and Ok
 * writes the selection and commits. Cancel, also run by the destructor, rolls back whatever is
 * still open. Both lists are FilterLists, which hold a key at most once and keep the sort order
 * chosen last.
 */
#include "app/core/network/ComponentFilter.h"

#include "app/core/network/FilterQuery.h"
#include "app/core/network/ReserveCommands.h"
#include "app/core/shell/CsvImport.h"
#include "app/core/shell/Registry.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/ListViewOrder.h"
#include "common/ReplaceFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>
#include <stdexcept>

namespace tq::app {

// The key set decides: a key already listed returns false and leaves the items as they were. Items
// and keys must change together, or an element could be listed twice or refused although it is not
// shown.
bool FilterList::Add(FilterItem item) {
    if (!m_keys.insert(item.key).second) return false;
    m_items.push_back(std::move(item));
    return true;
}

void FilterList::Clear() {
    m_items.clear();
    m_keys.clear();
}

void FilterList::Reserve(std::size_t n) {
    m_items.reserve(n);
    m_keys.reserve(n);
}

// Closes the gaps in one pass and keeps the order of the rest: with four items and marks 0, 1, 0,
// 1 the third moves to slot 1 and the list is cut to two. remove needs an entry for each item. The
// key is erased too, so the element can be added again later.
void FilterList::RemoveMarked(const std::vector<char>& remove) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (remove[i]) {
            m_keys.erase(m_items[i].key);
            continue;
        }
        // The test avoids moving an item onto itself, which could leave its strings empty.
        if (out != i) m_items[out] = std::move(m_items[i]);
        ++out;
    }
    m_items.resize(out);
}

namespace {

// Column 0 is the text and column n is subs[n - 1]. A row with fewer sub-items gives an empty
// text; rows added by key alone have none. The static string keeps the returned reference valid.
const std::string& Cell(const FilterItem& item, int column) {
    static const std::string kEmpty;
    if (column == 0) return item.text;
    return static_cast<std::size_t>(column) <= item.subs.size() ? item.subs[column - 1] : kEmpty;
}

}  // namespace

// The direction flips with each call, whichever column is given. Column and direction are kept, so
// that later calls of Sort, after a search or a move, repeat the same order.
void FilterList::SortByColumn(int column) {
    m_descending = m_descendingNext;
    m_descendingNext = !m_descendingNext;
    m_sortColumn = column;
    Sort();
}

void FilterList::Sort() {
    const int column = m_sortColumn;
    const bool descending = m_descending;
    // Cells compare as the sorted list views compare them: as texts.
    std::stable_sort(m_items.begin(), m_items.end(), [&](const FilterItem& a, const FilterItem& b) {
        // Descending order swaps the arguments instead of negating the result. A negated test
        // would call two equal cells less than each other both ways, which stable_sort does not
        // allow; with the swap, equal rows keep their order.
        return ListTextLess(Cell(descending ? b : a, column), Cell(descending ? a : b, column));
    });
}

std::string BranchScope(bool fromExternal, bool toExternal) {
    if (fromExternal && toExternal) return "External";
    if (fromExternal || toExternal) return "Crossing";
    return "Internal";
}

// busSelection has an effect in mode 1 only. The mode is checked before the transaction begins,
// because the destructor does not run when a constructor throws and nothing would then roll it
// back.
ComponentFilter::ComponentFilter(tq::db::Connection& db, int mode, long long arg, bool busSelection)
    : m_db(db), m_mode(mode), m_arg(arg), m_busSelection(busSelection && mode == 1) {
    if (mode < 1 || mode > 8) throw std::invalid_argument("No component filter mode " + std::to_string(mode) + ".");
    m_depth = m_db.BeginTrans();
    m_open = true;
    // A selection that cannot be read is told by the dialog, which opens
    // with what was listed until then.
    try {
        LoadSelection();
    } catch (const std::exception& e) {
        m_loadError = e.what();
    }
}

// An exception must not leave a destructor, hence the catch. After Ok or Cancel, m_open is false
// and nothing is rolled back.
ComponentFilter::~ComponentFilter() {
    try {
        Cancel();
    } catch (...) {
        // Closing the connection rolls back what is left open.
    }
}

bool ComponentFilter::IsBusMode() const { return FamilyOfMode(m_mode) == FilterFamily::Bus; }

namespace {

// Reads columns by position, so the queries have to keep their column order: a bus uses 0 to 2, a
// branch 0 to 13. When only is given, rows whose key is not in it are skipped.
std::vector<FilterItem> ReadItems(tq::db::Connection& db, const FilterSql& q, bool bus,
                                  const std::unordered_set<long long>* only) {
    std::vector<FilterItem> items;
    tq::db::Statement st = db.Prepare(q.sql);
    st.BindAll(q.params);
    while (st.Step()) {
        FilterItem item;
        item.key = st.GetInt64(0);
        if (only && !only->count(item.key)) continue;
        if (bus) {
            item.text = st.GetText(0);
            item.subs = {st.GetText(1), st.GetText(2)};
        } else {
            item.text = st.GetText(1);
            // The order of the sub-items is relied on elsewhere: in mode 3 Write takes subs[1] as
            // the bus number of the to end and subs[3] as the circuit. The rows that LoadSelection
            // builds for that mode use the same order.
            item.subs = {st.GetText(2), st.GetText(4), st.GetText(5), st.GetText(6),
                         BranchScope(st.GetBool(11), st.GetBool(13))};
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

void ComponentFilter::LoadSelection() {
    // Picking buses starts from an empty selection, since it has no stored one to show.
    if (m_busSelection) return;
    const char* sql = nullptr;
    switch (m_mode) {
    case 1: sql = "SELECT BusID FROM Bus WHERE ClearingPriceMonitored <> 0"; break;
    case 2: sql = "SELECT BranchID FROM Branch WHERE LineFlowMonitored <> 0"; break;
    case 3: sql = "SELECT TQBranchID FROM PostContingencyMonTerrDetails WHERE MonTerrID = ?1"; break;
    case 4: sql = "SELECT BusID FROM Bus WHERE PricingZoneID = ?1"; break;
    case 5: sql = "SELECT DISTINCT BranchID FROM BranchMER"; break;
    case 6: sql = "SELECT BranchID FROM Branch WHERE LineFlowRecorded <> 0"; break;
    case 7: sql = "SELECT BusID FROM Ownership_Bus WHERE OwnerID = ?1"; break;
    case 8: sql = "SELECT BranchID FROM Ownership_Branch WHERE OwnerID = ?1"; break;
    }
    {
        tq::db::Statement st = m_db.Prepare(sql);
        // Modes 3, 4, 7 and 8 read the elements of one owner, zone or territory, whose ID is
        // m_arg; the other statements have no parameter to bind.
        if (st.ParameterCount() > 0) st.Bind(1, m_arg);
        while (st.Step()) m_stored.insert(st.GetInt64(0));
    }
    if (m_stored.empty()) return;
    if (m_mode == 3) {
        // The territory's rows as stored: their bus numbers and circuit, not
        // those of the branch today. A row whose bus, area or region is gone
        // is listed with what it holds, so OK does not drop it unseen.
        tq::db::Statement st = m_db.Prepare(
            "SELECT d.TQBranchID, d.FromBusID, COALESCE(fb.Name, ''), d.ToBusID, COALESCE(tb.Name, ''), "
            "COALESCE(d.CKT, ''), COALESCE(fr.ExternalSys, 0) <> 0, COALESCE(tr.ExternalSys, 0) <> 0 "
            "FROM PostContingencyMonTerrDetails AS d "
            "LEFT JOIN Bus AS fb ON fb.BusID = d.FromBusID LEFT JOIN LoadArea AS fa ON fa.LoadAreaID = fb.LoadAreaID "
            "LEFT JOIN Region AS fr ON fr.RegionID = fa.RegionID "
            "LEFT JOIN Bus AS tb ON tb.BusID = d.ToBusID LEFT JOIN LoadArea AS ta ON ta.LoadAreaID = tb.LoadAreaID "
            "LEFT JOIN Region AS tr ON tr.RegionID = ta.RegionID WHERE d.MonTerrID = ?1 ORDER BY d.rowid");
        st.Bind(1, m_arg);
        while (st.Step())
            selection.Add(FilterItem{st.GetInt64(0),
                                     st.GetText(1),
                                     {st.GetText(2), st.GetText(3), st.GetText(4), st.GetText(5),
                                      BranchScope(st.GetInt64(6) != 0, st.GetInt64(7) != 0)},
                                     false});
        selection.Sort();
        return;
    }
    const FilterSql all = BuildCandidateQuery(m_mode, "");
    // The listing query runs over all elements and m_stored picks out the stored ones, so the
    // selection shows the same columns as the candidates.
    for (FilterItem& item : ReadItems(m_db, all, IsBusMode(), &m_stored)) selection.Add(std::move(item));
    // Stored elements the listing query cannot show (no area or region) are
    // kept by key, so OK does not drop them unseen.
    std::vector<long long> missing;
    for (long long key : m_stored)
        if (!selection.Contains(key)) missing.push_back(key);
    // m_stored is a hash set without a defined order; sorting the keys makes the result
    // repeatable. These rows show only their key as text.
    std::sort(missing.begin(), missing.end());
    for (long long key : missing) selection.Add(FilterItem{key, std::to_string(key), {}, false});
    selection.Sort();
}

void ComponentFilter::Search(std::string_view query) {
    // The candidates are cleared first: a query the database (or the
    // parser) refuses leaves the list empty.
    candidates.Clear();
    // Building the query is part of what can fail, so it too comes after the clearing.
    const FilterSql q = BuildCandidateQuery(m_mode, query);
    AddCandidates(ReadItems(m_db, q, IsBusMode(), nullptr));
}

// Add drops a key that is already listed, so a query that returns an element twice shows it once.
// Sorting follows at the end, once for the whole batch.
void ComponentFilter::AddCandidates(std::vector<FilterItem> items) {
    candidates.Reserve(candidates.Size() + items.size());
    for (FilterItem& item : items) candidates.Add(std::move(item));
    candidates.Sort();
}

// The two lists must be different ones. Source items are only marked during the loop and removed
// after it, so the positions in moved stay valid.
void ComponentFilter::Move(FilterList& from, FilterList& to, bool all) {
    std::vector<char> moved(from.Size(), 0);
    if (all) to.Reserve(to.Size() + from.Size());
    auto& items = from.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!all && !items[i].selected) continue;
        // A copy is handed over because the item may have to stay in the source. Add stands first
        // in the "||" below so that it runs for every item; with all in front, it would be skipped
        // and the items lost.
        FilterItem copy = items[i];
        copy.selected = false;
        // An element already in the target is not listed twice: a single
        // move leaves it where it is, a move of all drops it from the source.
        moved[i] = to.Add(std::move(copy)) || all;
    }
    // Items that stay behind lose their mark as well, so a later single move does not pick them up
    // again.
    for (FilterItem& item : items) item.selected = false;
    from.RemoveMarked(moved);
    to.Sort();
}

// Replaces what is stored for the mode with the selection, in most modes by clearing first and
// then writing each item. The clearing has to come first, or it would undo the new rows and flags.
// It runs inside the transaction of Ok, so a failure halfway does not leave the cleared state
// behind.
void ComponentFilter::Write() {
    const auto& items = selection.Items();
    switch (m_mode) {
    case 1:
        // The bus picker writes nothing to the database; it leaves the IDs in m_selectedBusIds. An
        // empty selection gives the single entry 0, so that list is never empty afterwards.
        if (m_busSelection) {
            m_selectedBusIds.clear();
            for (const FilterItem& i : items) m_selectedBusIds.push_back(static_cast<std::int32_t>(i.key));
            if (m_selectedBusIds.empty()) m_selectedBusIds.push_back(0);
            return;
        }
        // Flags are cleared for the whole table, so a bus that left the selection loses its flag.
        // -1 is stored for true; LoadSelection accepts any value other than 0.
        m_db.Execute("UPDATE Bus SET ClearingPriceMonitored = 0");
        for (const FilterItem& i : items) m_db.Execute("UPDATE Bus SET ClearingPriceMonitored = -1 WHERE BusID = ?1", {i.key});
        return;
    case 2:
    case 6: {
        // A column name cannot be bound as a parameter, so it is put into the statement; it is one
        // of these two fixed names.
        const std::string column = m_mode == 2 ? "LineFlowMonitored" : "LineFlowRecorded";
        m_db.Execute("UPDATE Branch SET " + column + " = 0");
        for (const FilterItem& i : items)
            m_db.Execute("UPDATE Branch SET " + column + " = -1 WHERE BranchID = ?1", {i.key});
        return;
    }
    case 3:
        m_db.Execute("DELETE FROM PostContingencyMonTerrDetails WHERE MonTerrID = ?1", {m_arg});
        for (const FilterItem& i : items) {
            // Rows listed by key alone have no sub-items. The size tests then give empty texts,
            // and atoll turns the missing bus number into 0.
            const std::string toBus = i.subs.size() > 1 ? i.subs[1] : "";
            const std::string ckt = i.subs.size() > 3 ? i.subs[3] : "";
            m_db.Execute(
                "INSERT INTO PostContingencyMonTerrDetails (MonTerrID, TQBranchID, FromBusID, ToBusID, CKT) "
                "VALUES (?1, ?2, ?3, ?4, ?5)",
                {m_arg, i.key, std::atoll(i.text.c_str()), std::atoll(toBus.c_str()), ckt});
        }
        return;
    case 4:
        // Buses that leave the zone get 0. A bus holds a single zone, so one that was in another
        // zone moves over with the update below.
        m_db.Execute("UPDATE Bus SET PricingZoneID = 0 WHERE PricingZoneID = ?1", {m_arg});
        for (const FilterItem& i : items) m_db.Execute("UPDATE Bus SET PricingZoneID = ?1 WHERE BusID = ?2", {m_arg, i.key});
        return;
    case 5: {
        // New IDs follow the highest one: with a maximum of 7, two branches get 8 and 9; an empty
        // table starts at 1.
        long long last = m_db.Scalar("SELECT COALESCE(MAX(ID), 0) FROM BranchMER").AsInt64();
        // Every listed branch gets one more row, also one scheduled before.
        for (const FilterItem& i : items) {
            m_db.Execute(
                "INSERT INTO BranchMER (ID, BranchID, Mode, Date1, Date2) VALUES (?1, ?2, 1, "
                "'2099-12-31 00:00:00', '2099-12-31 00:00:00')",
                {++last, i.key});
        }
        return;
    }
    case 7:
    case 8: {
        const bool bus = m_mode == 7;
        m_db.Execute(bus ? "DELETE FROM Ownership_Bus WHERE OwnerID = ?1" : "DELETE FROM Ownership_Branch WHERE OwnerID = ?1",
                     {m_arg});
        // Each listed element is written with a Percentage of 100.0, whatever the deleted row
        // held.
        for (const FilterItem& i : items)
            m_db.Execute(bus ? "INSERT INTO Ownership_Bus (OwnerID, BusID, Percentage) VALUES (?1, ?2, 100.0)"
                             : "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (?1, ?2, 100.0)",
                         {m_arg, i.key});
        return;
    }
    }
}

// If Write throws, the outer transaction stays open and m_open stays true, so the caller can try
// again or call Cancel. The inner transaction must be finished before CommitTrans closes the level
// opened in the constructor, hence the block. A second call does nothing.
void ComponentFilter::Ok() {
    if (!m_open) return;
    {
        tq::db::Transaction writer(m_db);
        Write();
        writer.Commit();
    }
    m_db.CommitTrans();
    m_open = false;
}

// Rolls back every level from the current one down to the one the constructor opened: with m_depth
// 2 and a current depth of 3, both 3 and 2 go and level 1 stays with its owner. m_open is cleared
// first, so a rollback that throws is not repeated by the destructor.
void ComponentFilter::Cancel() {
    if (!m_open) return;
    m_open = false;
    while (m_db.TransDepth() >= m_depth) m_db.RollbackTrans();
}

// Writes the buses as the database holds them now, not the texts shown in the list. The lines are
// collected in memory and the file is written last, so a failed query leaves it untouched.
void ComponentFilter::ExportBusList(const std::string& path) const {
    std::string out = "ID,Name,BaseKV,Type,Area,Region\r\n";
    tq::db::Statement st = m_db.Prepare(
        "SELECT Bus.BusID, Bus.Name, Bus.BaseKV, Bus.Type, LoadArea.LoadAreaName, Region.RegionName FROM (Region "
        "INNER JOIN LoadArea ON Region.RegionID = LoadArea.RegionID) INNER JOIN Bus ON LoadArea.LoadAreaID = "
        "Bus.LoadAreaID WHERE Bus.BusID = ?1 ORDER BY Bus.BusID LIMIT 1");
    for (const FilterItem& item : selection.Items()) {
        st.Reset();
        st.Bind(1, static_cast<long long>(std::strtoll(item.text.c_str(), nullptr, 10)));
        // The joins are inner ones: a bus that is gone, or that has no area or region, gets no
        // line.
        if (!st.Step()) continue;
        for (int c = 0; c < 6; ++c) {
            const tq::db::Value v = st.GetValue(c);
            const std::string text = v.Type() == tq::db::ValueType::Real ? FormatSingle(v.Real()) : v.AsText();
            // Fields as they stand: a name holding a comma is not quoted.
            out += (c ? "," : "") + text;
        }
        out += "\r\n";
    }
    WriteOutputFile(path, out);
}

// Reads the first three columns of the layout ExportBusList writes and ignores the rest. The IDs
// are not looked up in the Bus table. A file that cannot be opened throws before the selection is
// cleared.
void ComponentFilter::ImportBusList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read the file " + path);
    const std::string where = std::filesystem::path(path).filename().string();
    std::string line;
    std::getline(in, line);  // the header, whatever it says
    // The selection is replaced line by line: a bad line stops the import
    // with the buses read before it listed.
    selection.Clear();
    std::unordered_set<long long> seen;
    try {
        for (long n = 2; std::getline(in, line); ++n) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> f;
            // Splits at every comma and keeps empty fields: "5,,138" gives three. A blank line
            // gives one empty field and so fails the test for three.
            for (std::size_t at = 0;;) {
                const std::size_t comma = line.find(',', at);
                f.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            const auto fail = [&](const std::string& why) {
                throw std::runtime_error(where + " line " + std::to_string(n) + ": " + why);
            };
            if (f.size() < 3) fail("an ID, a name and a base kV are needed");
            const std::string id = f[0];
            char* end = nullptr;
            const long long key = std::strtoll(id.c_str(), &end, 10);
            // end points into id, which must stay alive until this test. An empty ID needs its own
            // test, because strtoll then stops at the terminating zero just as it does after a
            // full number.
            if (id.empty() || *end != '\0') fail("the ID \"" + id + "\" is no whole number");
            // Add would drop a repeated ID silently; seen turns it into an error. The number is
            // compared, so "7" and "007" are the same ID.
            if (!seen.insert(key).second) fail("the ID " + id + " is listed twice");
            selection.Add(FilterItem{key, id, {f[1], f[2]}, false});
        }
    } catch (...) {
        // The lines read before the error stay listed, so they are sorted here too before the
        // exception goes on.
        selection.Sort();
        throw;
    }
    selection.Sort();
}

}  // namespace tq::app
