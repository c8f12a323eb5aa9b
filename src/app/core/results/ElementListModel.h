// The available and selected element lists of the network-element result
// views: their columns per kind, adding and removing entries, the "Plot"
// mark of at most ten selected entries, the count labels, the per-list
// sort toggle and the rule of the limit box.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/results/ExpandedVariables.h"
#include "app/core/results/ResultFileAccess.h"

namespace tq::app {

inline constexpr int kMaxPlotted = 10;

struct ListColumn {
    std::string caption;
    int width;  // twips; 0 is a hidden column
};
// Columns of both lists of a kind ("Plot" is not among them).
const std::vector<ListColumn>& ListColumns(ElementKind kind);
// The aggregate lists: "<KindName> ID", "<KindName> Name" and, for areas,
// "Region Name".
std::vector<ListColumn> AggregateListColumns(const AggregateKind& kind);
// The "Type" label of a GeneratorType code ("TM", "HY", ...; "" for others).
std::string GeneratorTypeLabel(long code);
// 0-based column of a caption; -1 when the kind has none.
int ColumnOf(ElementKind kind, const std::string& caption);
// "Buses", "Lines", "Interfaces", "Nomograms".
std::string KindWord(ElementKind kind);
// The form caption of a kind.
std::string ViewCaption(ElementKind kind);

struct ElementRow {
    std::vector<std::string> cells;  // the list's columns; cells[0] is the entry text
    std::string plot;                // "Yes" / "No" in the selected list
};

// The state of the limit box (ChkShowLimit; chkLMP on the bus view).
struct LimitBoxState {
    bool visible = true;
    bool enabled = true;
    bool checked = false;
};

class ElementListModel {
public:
    explicit ElementListModel(ElementKind kind) : m_kind(kind), m_columns(ListColumns(kind)) {}
    // The lists of an aggregate kind.
    explicit ElementListModel(const AggregateKind& aggregate);

    ElementKind Kind() const { return m_kind; }
    const std::vector<ListColumn>& Columns() const { return m_columns; }
    // The aggregate kind of an aggregate list, else nullptr.
    const AggregateKind* Aggregate() const { return m_aggregate; }
    const std::vector<ElementRow>& Available() const { return m_available; }
    const std::vector<ElementRow>& Selected() const { return m_selected; }
    int PlotCount() const { return m_plotCount; }

    // A refresh: empties the selected list as "<<" does, then the available
    // list, and fills it with rows.
    void SetAvailable(std::vector<ElementRow> rows);
    void Clear();

    // ">": the given available entries (indexes, any order), in list order.
    void Add(const std::vector<int>& availableRows);
    // ">>": every available entry, from the last to the first.
    void AddAll();
    // "<" and "<<".
    void Remove(const std::vector<int>& selectedRows);
    void RemoveAll();
    // Moves an available entry to the selected list with a plot request
    // ("Yes" is granted only below ten); used by the selection files.
    void Select(int availableRow, bool plot);
    // Double click on the selected list: toggles "Plot" of that entry
    // (nullopt: nothing selected, nothing changes). At ten a "No" stays.
    void TogglePlot(std::optional<int> selectedRow);
    // Removes the available entries whose text is that of a selected entry.
    void DropSelectedFromAvailable();

    // A click on a column header: the first click on a list sorts
    // ascending, then alternately descending and ascending, whatever column.
    void SortBy(bool selectedList, int column);
    // Sorts the selected list ascending by its first column.
    void SortSelectedByFirstColumn();

    // "No Available Buses:" / "12 Available Buses:" and the same for the
    // selected list.
    std::string AvailableLabel() const;
    std::string SelectedLabel() const;

    // The limit-box rule after the lists changed (toggled: after a "Plot"
    // toggle) with the variable boxes as they are.
    LimitBoxState LimitBox(const std::vector<bool>& checkedBoxes, bool toggled, LimitBoxState current) const;
    // The column and direction of a list's last sort.
    int SortColumn(bool selectedList) const { return m_sortColumn[selectedList ? 1 : 0]; }
    bool SortDescending(bool selectedList) const { return m_descending[selectedList ? 1 : 0]; }

private:
    void Resort(bool selectedList);
    ElementRow Take(std::vector<ElementRow>& from, int row);

    ElementKind m_kind;
    std::vector<ListColumn> m_columns;
    const AggregateKind* m_aggregate = nullptr;
    std::vector<ElementRow> m_available, m_selected;
    int m_plotCount = 0;
    int m_sortColumn[2] = {0, 0};
    bool m_descending[2] = {false, false};
    bool m_nextDescending[2] = {false, false};
};

}  // namespace tq::app
