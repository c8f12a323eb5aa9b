// The generator list: the units of the open case with their bus, unit ID,
// type, subtype, load area and region, the current unit in
// AppContext::CurrentGenerator, and the list's commands (edit, add,
// duplicate, delete, show all, filter, bid pattern, connectivity). The form
// draws Rows() and calls these; dialogs are passed in as functions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/units/UnitRows.h"
#include "common/db/Recordset.h"

namespace tq::app {

struct AppContext;
class Prompt;

struct UnitListRow {
    long long key = 0;
    // Cells: name, BusID, ID, type word, SubType, area, region.
    std::vector<std::string> cells;
    std::string RowKey() const { return std::to_string(key) + "KEY"; }
};

// The list's column headers.
const std::vector<std::string>& UnitListHeaders();

// The add dialog as the list shows it: duplicating and the source's type in;
// the dialog's answer out (nullopt on Cancel).
using AddDialogFn = std::function<std::optional<NewUnit>(bool duplicating, int sourceType)>;

class UnitList {
public:
    // Loads the study units (by name) and makes the first current.
    // GeneratorEditorOpen is true while the list lives.
    UnitList(AppContext& context, Prompt& prompt);
    ~UnitList();
    UnitList(const UnitList&) = delete;
    UnitList& operator=(const UnitList&) = delete;

    const std::vector<UnitListRow>& Rows() const { return m_rows; }
    // The highlighted row, -1 when none.
    int Current() const { return m_current; }
    bool GeneratorSelected() const { return m_selected; }
    // Label3: " <name>" of the current unit, "none" before any.
    const std::string& SelectedLabel() const { return m_label; }
    // lblTotalGen.
    const std::string& CountLabel() const { return m_count; }
    // The "Show All" button's caption ("Show All" or "Show Study").
    const std::string& ShowAllCaption() const { return m_showAllCaption; }
    // "Edit" and "Delete": set by each rebuild of the list (enabled when it
    // has rows); adding, duplicating and deleting leave them as they are.
    bool EditEnabled() const { return m_editEnabled; }

    // A click on a row.
    void Click(int row);
    // "Show All" / "Show Study".
    void ToggleShowAll();
    // The record filter's OK (a predicate) or "Remove Filter" (empty): the
    // units are read again under the filter.
    void SetFilter(const tq::db::Recordset::Predicate& predicate);
    // The values the record filter offers for a list column: the type
    // keywords for "Type", the case's subtypes, load area names and region
    // names for "SubType", "Area" and "Region"; none for the typed columns.
    std::vector<std::string> FilterValues(int column) const;
    // A header click: sorts by the column's text, ascending first, then
    // alternating.
    void SortByColumn(int column);
    // The unit picked in the connectivity viewer becomes current (bus number
    // and unit ID, blanks around the ID ignored). False when not listed. The
    // pick stays for the list's life: every rebuild of the list ("Show All",
    // the record filter) makes that unit current again.
    bool SelectViewerUnit(long long busId, const std::string& unitId);

    // "Edit": the editor form of the current unit, or "" after a refusal.
    std::string EditTarget();
    // After the editor closed: the highlighted row from CurrentGenerator.
    void RefreshCurrentRow();
    // "Bid Pattern": true when the highlighted row is a thermal unit; a
    // refusal is shown.
    bool BidPatternAllowed();
    // "Connectivity": the bus to show, or nullopt after a refusal.
    std::optional<long long> ConnectivityBus();

    enum class AddOutcome { Cancelled, Added, AddedEditNow, NoBuses };
    // "Add". NoBuses: the message was shown and the list is to close.
    // AddedEditNow: a pumped-storage unit whose editor is to open now.
    AddOutcome Add(const AddDialogFn& dialog);
    // "Duplicate": true when a copy was made.
    bool Duplicate(const AddDialogFn& dialog);
    // "Delete": true when the unit was deleted.
    bool Delete();
    // The type change dialog: the unit's type in, the chosen code out
    // (nullopt on Cancel or without a choice).
    using ChangeTypeDialogFn = std::function<std::optional<int>(int oldType)>;
    // "Change Type": true when the current unit's type was changed; its row
    // and CurrentGenerator then show the new type. A pumped-storage unit gets
    // the plant warning.
    bool ChangeType(const ChangeTypeDialogFn& dialog);

private:
    void Open(const std::string& sql);
    void LoadListView();
    void UpdateCountLabel();
    void SelectGenerator(long long key);
    void AppendCreated(const NewUnit& unit, const CreatedUnit& made);
    UnitListRow RowOfRecord() const;
    bool ClickViewerUnit();

    AppContext& m_context;
    Prompt& m_prompt;
    tq::db::Recordset m_rs;
    std::vector<UnitListRow> m_rows;
    int m_current = -1;
    bool m_selected = false;
    bool m_editEnabled = true;
    bool m_sortDescending = true;  // the first click sorts ascending
    std::string m_label = "none";
    std::string m_count = "Total # of Generators:";
    std::string m_showAllCaption = "Show All";
    std::optional<std::pair<long long, std::string>> m_viewerUnit;
};

}  // namespace tq::app
