/*
 * Keeps two lists of element rows, available and selected, and moves entries between them. A move
 * takes a row out of one vector, sets or clears its plot mark and puts it in the other, which is
 * then sorted again by that list's remembered column and direction. m_plotCount counts the
 * selected rows marked "Yes"; code that changes a mark must change the count with it, since the
 * limit of ten and the limit-box rule read the count. Row numbers passed in are positions in the
 * present order and go stale after a move or a sort.
 */
#include "app/core/results/ElementListModel.h"

#include "app/core/shell/PublicText.h"
#include "common/ListViewOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "common/TextCase.h"

namespace tq::app {

// The tables are built on the first call and live to the end of the program, so the returned
// reference stays good. The refresh functions fill cells by position, so order matters: a line row
// has its congestion hours in cell 6, under "TCH(Hr)".
const std::vector<ListColumn>& ListColumns(ElementKind kind) {
    static const std::vector<ListColumn> bus = {{"ID", 800}, {"Name", 1700}, {"BasekV", 800}, {"avgLMP", 800}};
    static const std::vector<ListColumn> line = {{"BranchID", 0},  {"FrBusID", 800},   {"FrBusName", 1000},
                                                 {"ToBusID", 900}, {"ToBusName", 1100}, {"CKT", 500},
                                                 {"TCH(Hr)", 800}, {"TCC(k$)", 1000}};
    static const std::vector<ListColumn> contingency = {
        {"ConChkBranchID", 0}, {"Con. Name", 1500}, {"FrBusID", 800},  {"FrBusName", 1000}, {"ToBusID", 900},
        {"ToBusName", 1100},   {"CKT", 500},        {"TCH(Hr)", 800}, {"TCC(k$)", 1000}};
    static const std::vector<ListColumn> interface = {
        {"I.F. ID", 0}, {"Interface Name", 2000}, {"TCH(Hr)", 800}, {"TCC(k$)", 1000}};
    static const std::vector<ListColumn> nomogram = {{"ID", 800}, {"Name", 1700}, {"TCH(Hr)", 800}, {"TCC(k$)", 1000}};
    static const std::vector<ListColumn> shifter = {{"BranchID", 0}, {"FrBusID", 800},   {"FrBusName", 1000},
                                                    {"ToBusID", 900}, {"ToBusName", 1100}, {"CKT", 500}};
    static const std::vector<ListColumn> generator = {{"UnitName", 1100}, {"BusID", 700}, {"BusName", 1000},
                                                      {"UnitID", 650},    {"kV", 500},    {"Type", 500},
                                                      {"AvgLMP", 800},    {"Key", 0}};
    static const std::vector<ListColumn> aggregate = {{"ID", 1000}, {"Name", 1500}};
    switch (kind) {
        case ElementKind::Bus: return bus;
        case ElementKind::Line: return line;
        case ElementKind::Contingency: return contingency;
        case ElementKind::Interface: return interface;
        case ElementKind::Nomogram: return nomogram;
        case ElementKind::Shifter:
        case ElementKind::DCLine: return shifter;
        case ElementKind::Generator: return generator;
        case ElementKind::Aggregate: return aggregate;
    }
    return bus;
}

// Built anew per call, since the captions carry the kind's own name. The third column for code 1
// goes with the third cell that RefreshAggregates adds for that code; the two conditions must
// change together.
std::vector<ListColumn> AggregateListColumns(const AggregateKind& kind) {
    const std::string name = kind.name;
    std::vector<ListColumn> out = {{name + " ID", kind.code == 2 ? 1500 : 1000}, {name + " Name", 1500}};
    if (kind.code == 1) out.push_back({"Region Name", 1500});
    return out;
}

std::string GeneratorTypeLabel(long code) { return UnitTypeLetters(code); }

// Keeps the address of the aggregate kind, not a copy, so that object must outlive the model. The
// labels test this pointer to choose their wording.
ElementListModel::ElementListModel(const AggregateKind& aggregate)
    : m_kind(ElementKind::Aggregate), m_columns(AggregateListColumns(aggregate)), m_aggregate(&aggregate) {}

int ColumnOf(ElementKind kind, const std::string& caption) {
    const auto& cols = ListColumns(kind);
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (cols[i].caption == caption) return static_cast<int>(i);
    return -1;
}

std::string KindWord(ElementKind kind) {
    switch (kind) {
        case ElementKind::Bus: return "Buses";
        case ElementKind::Interface: return "Interfaces";
        case ElementKind::Nomogram: return "Nomograms";
        case ElementKind::Generator: return "Generators";
        default: return "Lines";
    }
}

std::string ViewCaption(ElementKind kind) {
    switch (kind) {
        case ElementKind::Bus: return " Bus Variable Plot and Report";
        case ElementKind::Line: return "Transmission Line Variable Plot and Report";
        case ElementKind::Contingency: return "Contingency Variable Plot and Report";
        case ElementKind::Interface: return "Transmission Interface Variable Plot and Report";
        case ElementKind::Nomogram: return "Nomogram Variable Plot and Report";
        case ElementKind::Shifter: return "Phase Shifter Variable Plot & Report";
        case ElementKind::DCLine: return "HVDC Variable Plot & Report";
        case ElementKind::Generator: return "Generator Variable Plot and Report";
        case ElementKind::Aggregate: return " : Variable Plot and Report";
    }
    return {};
}

// RemoveAll first sends the selected rows through Remove, which brings m_plotCount down to 0;
// clearing the available list then drops them too. The sort column and direction stay.
void ElementListModel::Clear() {
    RemoveAll();
    m_available.clear();
}

void ElementListModel::SetAvailable(std::vector<ElementRow> rows) {
    Clear();
    m_available = std::move(rows);
    for (auto& r : m_available) r.plot.clear();
    // Applies the sort the list already had, so a refresh keeps the user's order.
    Resort(false);
}

ElementRow ElementListModel::Take(std::vector<ElementRow>& from, int row) {
    ElementRow r = std::move(from[static_cast<std::size_t>(row)]);
    from.erase(from.begin() + row);
    return r;
}

void ElementListModel::Select(int availableRow, bool plot) {
    if (availableRow < 0 || availableRow >= static_cast<int>(m_available.size())) return;
    ElementRow r = Take(m_available, availableRow);
    // With nine marked the request is granted and the count becomes ten; the next entry is still
    // selected, but with "No".
    const bool yes = plot && m_plotCount < kMaxPlotted;
    r.plot = yes ? "Yes" : "No";
    if (yes) ++m_plotCount;
    m_selected.push_back(std::move(r));
    Resort(true);
}

// Rows {4, 1, 4} become {1, 4} and are taken as 1 and then 3, since the first removal has moved
// row 4 down. Ascending order also hands the free plot marks to the topmost entries first.
void ElementListModel::Add(const std::vector<int>& availableRows) {
    std::vector<int> rows = availableRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // In list order; each removal shifts the later indexes down by one.
    int removed = 0;
    for (int row : rows) {
        Select(row - removed, true);
        ++removed;
    }
}

// Works from the end, so the last entries get the marks: of 12 rows with nothing marked before,
// the last ten get "Yes" and the first two "No".
void ElementListModel::AddAll() {
    while (!m_available.empty()) Select(static_cast<int>(m_available.size()) - 1, true);
}

// Uses the same shift as Add: rows {0, 2} are taken at 0 and 1. The rows left in the selected list
// keep their order, so sorting the available list once at the end is enough.
void ElementListModel::Remove(const std::vector<int>& selectedRows) {
    std::vector<int> rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int removed = 0;
    for (int row : rows) {
        const int at = row - removed++;
        if (at < 0 || at >= static_cast<int>(m_selected.size())) continue;
        ElementRow r = Take(m_selected, at);
        if (r.plot == "Yes") --m_plotCount;
        r.plot.clear();
        m_available.push_back(std::move(r));
    }
    Resort(false);
}

void ElementListModel::RemoveAll() {
    std::vector<int> all(m_selected.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    Remove(all);
}

// Does not sort again, even when the list is ordered by "Plot", so the entry keeps its row.
void ElementListModel::TogglePlot(std::optional<int> selectedRow) {
    if (!selectedRow || *selectedRow < 0 || *selectedRow >= static_cast<int>(m_selected.size())) return;
    ElementRow& r = m_selected[static_cast<std::size_t>(*selectedRow)];
    if (r.plot == "Yes") {
        r.plot = "No";
        --m_plotCount;
    } else if (m_plotCount < kMaxPlotted) {
        r.plot = "Yes";
        ++m_plotCount;
    }
}

// First cells are compared as numbers when both start with one, so "07" matches "7"; stol throws
// on other text, and then the strings must be equal. Rows need at least one cell, as at(0) in the
// handler would throw again.
void ElementListModel::DropSelectedFromAvailable() {
    std::erase_if(m_available, [&](const ElementRow& a) {
        return std::any_of(m_selected.begin(), m_selected.end(), [&](const ElementRow& s) {
            try {
                return std::stol(a.cells.at(0)) == std::stol(s.cells.at(0));
            } catch (const std::exception&) {
                return a.cells.at(0) == s.cells.at(0);
            }
        });
    });
}

void ElementListModel::SortBy(bool selectedList, int column) {
    const int l = selectedList ? 1 : 0;
    m_sortColumn[l] = column;
    m_descending[l] = m_nextDescending[l];
    m_nextDescending[l] = !m_nextDescending[l];
    Resort(selectedList);
}

// Leaves m_nextDescending as it is, so the next header click goes on with the alternation from the
// earlier clicks.
void ElementListModel::SortSelectedByFirstColumn() {
    m_sortColumn[1] = 0;
    m_descending[1] = false;
    Resort(true);
}

void ElementListModel::Resort(bool selectedList) {
    const int l = selectedList ? 1 : 0;
    auto& rows = selectedList ? m_selected : m_available;
    const auto col = static_cast<std::size_t>(m_sortColumn[l]);
    const bool desc = m_descending[l];
    // The column just after the cells stands for the "Plot" mark: 4 for a bus row with four cells.
    // Anything further, a negative column included, gives an empty text.
    const auto cell = [col](const ElementRow& r) -> std::string_view {
        return col < r.cells.size() ? std::string_view(r.cells[col])
                                    : (col == r.cells.size() ? std::string_view(r.plot) : std::string_view());
    };
    // Sort positions by their cells' texts, then move each row once.
    std::vector<std::pair<std::string_view, std::size_t>> order(rows.size());
    // The views point into the rows, so the rows must not move before the sorting is done; after
    // it just the positions in second are read.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = {cell(rows[i]), i};
    // Descending swaps the operands instead of reversing the result, so entries with equal text
    // keep their present order in both directions.
    const auto before = [desc](const auto& a, const auto& b) {
        return desc ? ListTextLess(b.first, a.first) : ListTextLess(a.first, b.first);
    };
    if (std::is_sorted(order.begin(), order.end(), before)) return;
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<ElementRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& o : order) sorted.push_back(std::move(rows[o.second]));
    rows = std::move(sorted);
}

std::string ElementListModel::AvailableLabel() const {
    if (m_aggregate)
        return m_available.empty() ? "No Available  " + std::string(m_aggregate->name) + ":"
                                   : std::to_string(m_available.size()) + " Available " + m_aggregate->name + "(s):";
    return m_available.empty() ? "No Available " + KindWord(m_kind) + ":"
                               : std::to_string(m_available.size()) + " Available " + KindWord(m_kind) + ":";
}

std::string ElementListModel::SelectedLabel() const {
    if (m_aggregate)
        return m_selected.empty() ? "No Selected  " + std::string(m_aggregate->name) + ":"
                                  : std::to_string(m_selected.size()) + " Selected " + m_aggregate->name + "(s):";
    return m_selected.empty() ? "No Selected " + KindWord(m_kind) + ":"
                              : std::to_string(m_selected.size()) + " Selected " + KindWord(m_kind) + ":";
}

// Works on a copy of the current state and hands it back, so what a case does not set stays as it
// was. A box index past the end of the vector counts as unchecked.
LimitBoxState ElementListModel::LimitBox(const std::vector<bool>& boxes, bool toggled, LimitBoxState s) const {
    const auto box = [&](std::size_t i) { return i < boxes.size() && boxes[i]; };
    const bool one = m_plotCount == 1;
    switch (m_kind) {
        case ElementKind::Bus:
            if (toggled) s.visible = one && box(0);
            break;
        case ElementKind::Line: s.enabled = one && box(0); break;
        case ElementKind::Contingency:
        case ElementKind::Nomogram: s.visible = one && box(0); break;
        case ElementKind::Interface:
            // Hiding the interface box also drops its check, so it comes back unchecked;
            // contingencies and nomograms above keep theirs.
            s.visible = one && box(0);
            if (!s.visible) s.checked = false;
            break;
        case ElementKind::Shifter:
        case ElementKind::DCLine:
            // A change of the lists only shows the box; a "Plot" toggle
            // shows or hides it.
            if (toggled)
                s.visible = one && box(0);
            else if (one && (box(0) || box(2)))
                s.visible = true;
            break;
        case ElementKind::Generator:
            // "Decouple LMP": shown for one marked unit with its LMP; hidden
            // it keeps its check, which the chart uses only in that case.
            s.visible = one && box(0);
            break;
        case ElementKind::Aggregate:
            s.visible = false;
            s.checked = false;
            break;
    }
    return s;
}

}  // namespace tq::app
