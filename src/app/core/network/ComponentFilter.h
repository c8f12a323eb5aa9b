// The component filter dialog's model: candidates found by a query (see
// FilterQuery.h), the selection loaded from the set stored for the mode, the
// moves between them, and the writer OK runs. Everything happens inside one
// transaction level of the case connection opened by the constructor: OK
// commits it, Cancel (or destroying the model) rolls it back, so a dialog
// opened from an editor nests inside the editor's level.
//
// Each list keeps its rows in display order plus a set of its keys, so
// moving tens of thousands of rows costs a hash lookup per row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

struct FilterItem {
    long long key = 0;                // BusID or BranchID
    std::string text;                 // BusID or FromBus
    std::vector<std::string> subs;    // bus: Name, BaseKV; branch: FrBusName, ToBus, ToBusName, CKT, Scope
    bool selected = false;
};

class FilterList {
public:
    const std::vector<FilterItem>& Items() const { return m_items; }
    std::vector<FilterItem>& Items() { return m_items; }
    std::size_t Size() const { return m_items.size(); }
    bool Contains(long long key) const { return m_keys.count(key) != 0; }
    // Appends unless the key is already listed; true when added.
    bool Add(FilterItem item);
    void Clear();
    // Removes the rows for which remove[i] is set, keeping the order.
    void RemoveMarked(const std::vector<char>& remove);
    // Column 0 is the text, 1.. the sub-items. The first call sorts
    // ascending, every further call reverses, whichever column; the list
    // then stays sorted so (Sort) until the next call.
    void SortByColumn(int column);
    // Puts the rows in the list's order again (the first column, ascending,
    // until a header is clicked) after rows were added.
    void Sort();
    void Reserve(std::size_t n);

private:
    std::vector<FilterItem> m_items;
    std::unordered_set<long long> m_keys;
    int m_sortColumn = 0;
    bool m_descending = false;
    bool m_descendingNext = false;
};

// "Internal", "Crossing" or "External" from the two ends' external flags.
std::string BranchScope(bool fromExternal, bool toExternal);

class ComponentFilter {
public:
    // Mode 1 bus monitoring (busSelection: hand the chosen buses back
    // instead), 2 line monitoring, 3 monitored territory, 4 pricing zone
    // buses, 5 scheduled lines, 6 line recording, 7 owner buses, 8 owner
    // branches. arg: the territory, zone or owner.
    ComponentFilter(tq::db::Connection& db, int mode, long long arg = 0, bool busSelection = false);
    ~ComponentFilter();
    ComponentFilter(const ComponentFilter&) = delete;
    ComponentFilter& operator=(const ComponentFilter&) = delete;

    int Mode() const { return m_mode; }
    // The error that stopped reading the stored selection, empty when none.
    const std::string& LoadError() const { return m_loadError; }
    FilterList candidates;
    FilterList selection;

    // Replaces the candidates by the rows of the query (FilterQueryError for
    // a query that does not parse: nothing runs, the list is kept).
    void Search(std::string_view query);
    // Appends items (tests, benchmarks, the form's CSV import).
    void AddCandidates(std::vector<FilterItem> items);

    // Bus_List.csv (bus monitoring and bus selection). Export: header
    // "ID,Name,BaseKV,Type,Area,Region", then the selected buses in list
    // order that have a load area in a region; fields as they stand, never
    // quoted; CR LF. A write failure throws naming the file.
    void ExportBusList(const std::string& path) const;
    // Import: the first line is skipped and the selection emptied; every
    // further line, split at its commas, needs at least three fields, a whole
    // number ID and an ID not seen before, and adds one bus. A bad line throws
    // naming the file and the line; the buses read before it stay listed.
    void ImportBusList(const std::string& path);
    static std::string ImportQuestion() { return "Continue to import will change the selection list.\r\nContinue?"; }

    void MoveSelectedToSelection() { Move(candidates, selection, false); }
    void MoveAllToSelection() { Move(candidates, selection, true); }
    void MoveSelectedToCandidates() { Move(selection, candidates, false); }
    void MoveAllToCandidates() { Move(selection, candidates, true); }

    std::string CandidatesLabel() const { return "Candidates:  " + std::to_string(candidates.Size()); }
    std::string SelectedLabel() const { return "Selected:  " + std::to_string(selection.Size()); }
    static std::string CancelQuestion() { return "You will lose all the changes you have made!\r\nAre you sure to continue?"; }

    // Runs the mode's writer and commits the level. On a database error the
    // writer's own writes are undone, the level stays open and the error is
    // rethrown: the dialog stays open and Cancel still rolls back.
    void Ok();
    // Rolls the level back (nothing once committed).
    void Cancel();
    bool IsOpen() const { return m_open; }
    // Bus selection: the chosen BusIDs in list order, {0} when none.
    const std::vector<std::int32_t>& SelectedBusIDs() const { return m_selectedBusIds; }

private:
    void Move(FilterList& from, FilterList& to, bool all);
    void LoadSelection();
    void Write();
    bool IsBusMode() const;

    tq::db::Connection& m_db;
    int m_mode;
    long long m_arg;
    bool m_busSelection;
    int m_depth = 0;
    bool m_open = false;
    std::unordered_set<long long> m_stored;  // keys stored when the dialog opened
    std::vector<std::int32_t> m_selectedBusIds;
    std::string m_loadError;
};

}  // namespace tq::app
