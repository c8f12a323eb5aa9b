/*
 * Keeps the generator list of the open case: a recordset over the joined tables, a vector of
 * display rows built from it, and the current unit copied into AppContext::CurrentGenerator. Open
 * replaces the recordset, LoadListView rebuilds the rows and clicks the first one, and Click
 * copies the matching record into CurrentGenerator, from which the commands take key, name and
 * type. Adding, duplicating, deleting and changing a type go through the functions of UnitRows and
 * then patch the row vector in place. Rows and recordset can differ in order, so they are matched
 * by generator key, not position.
 */
#include "app/core/units/UnitList.h"

#include <algorithm>
#include <exception>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/core/units/UnitTypes.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"

#include "common/ListViewOrder.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

// RowOfRecord and SelectGenerator read these columns by position: 0 key, 1 name, 2 bus, 3 unit ID,
// 4 type, 5 subtype, 6 area, 7 region. A new column has to go at the end, or both must be
// renumbered.
const char* kColumns =
    "SELECT Generator.GeneratorKey, Generator.GeneratorName, Generator.BusID, Generator.GeneratorID, "
    "Generator.GeneratorType, Generator.SubType, LoadArea.LoadAreaName, Region.RegionName, Region.ExternalSys ";
const char* kInnerJoin =
    "FROM Region INNER JOIN (LoadArea INNER JOIN Generator ON LoadArea.LoadAreaID = Generator.LoadAreaID) ON "
    "Region.RegionID = LoadArea.RegionID";
// Every unit, also those without load area or region.
const char* kOuterJoin =
    "FROM Generator LEFT JOIN LoadArea ON LoadArea.LoadAreaID = Generator.LoadAreaID LEFT JOIN Region ON "
    "Region.RegionID = LoadArea.RegionID";
// The leading blank lets it follow either join. After the outer join it also drops units without a
// region, because a NULL ExternalSys does not equal 0.
const char* kStudy = " WHERE Region.ExternalSys = 0";

}  // namespace

const std::vector<std::string>& UnitListHeaders() {
    static const std::vector<std::string> headers = {"Generator Name", "BusID", "ID", "Type", "SubType", "Area",
                                                     "Region"};
    return headers;
}

UnitList::UnitList(AppContext& context, Prompt& prompt) : m_context(context), m_prompt(prompt) {
    m_context.GeneratorEditorOpen = true;
    Open(std::string(kColumns) + kInnerJoin + kStudy + " ORDER BY Generator.GeneratorName");
    LoadListView();
    UpdateCountLabel();
}

UnitList::~UnitList() { m_context.GeneratorEditorOpen = false; }

void UnitList::Open(const std::string& sql) {
    // A reopened recordset has no filter; the record filter sets one again.
    m_rs.Close();
    m_rs.Open(m_context.CaseConnection, sql);
}

// Builds the row from the record the recordset stands on. NULL fields become empty text, so a row
// has exactly seven cells, one for each header.
UnitListRow UnitList::RowOfRecord() const {
    UnitListRow row;
    row.key = m_rs.GetLong(0);
    const auto text = [&](int f) { return m_rs.IsNull(f) ? std::string() : m_rs.GetText(f); };
    row.cells = {text(1), text(2), text(3), m_rs.IsNull(4) ? std::string() : UnitTypeWord(m_rs.GetInt(4)),
                 text(5), text(6), text(7)};
    return row;
}

void UnitList::LoadListView() {
    m_rows.clear();
    m_current = -1;
    m_editEnabled = m_rs.RecordCount() != 0;
    if (!m_editEnabled) return;
    for (m_rs.MoveFirst(); !m_rs.IsEOF(); m_rs.MoveNext()) m_rows.push_back(RowOfRecord());
    Click(0);
    // Runs after Click(0), so a unit picked in the connectivity viewer wins over the first row; if
    // it is not listed, the first row stays current.
    ClickViewerUnit();
}

void UnitList::UpdateCountLabel() { m_count = "Total # of generators in the list : " + std::to_string(m_rows.size()); }

// Walks the recordset to the record with this key and copies it into CurrentGenerator. The
// recordset stays on that record, which Click relies on for the label; without a match it ends at
// EOF and CurrentGenerator is unchanged.
void UnitList::SelectGenerator(long long key) {
    if (m_rs.RecordCount() == 0) return;
    for (m_rs.MoveFirst(); !m_rs.IsEOF(); m_rs.MoveNext()) {
        if (m_rs.GetLong(0) != key) continue;
        auto& g = m_context.CurrentGenerator;
        ResetCurrentGenerator(g);
        g[0] = key;
        g[1] = m_rs.GetValue(1);
        g[2] = m_rs.GetValue(2);
        g[3] = m_rs.GetValue(3);
        // The type code is read again from the table, with a missing one taken as 1, so slot 4
        // holds a number the commands can use. Slot 5 takes the recordset's value as it is.
        const tq::db::Value type =
            m_context.CaseConnection.Scalar("SELECT GeneratorType FROM Generator WHERE GeneratorKey = ?1", {key});
        g[4] = type.IsNull() ? 1 : type.AsInt64();
        g[5] = m_rs.GetValue(4);
        g[6] = m_rs.GetValue(5);
        g[14] = m_rs.GetValue(6);
        g[15] = m_rs.GetValue(7);
        return;
    }
}

void UnitList::Click(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    m_current = row;
    SelectGenerator(m_rows[static_cast<std::size_t>(row)].key);
    m_selected = true;
    // At EOF the record was not found, and the row's own name cell is used instead.
    m_label = " " + (!m_rs.IsEOF() ? m_rs.GetText(1) : m_rows[static_cast<std::size_t>(row)].cells[0]);
}

// The caption names what the next press shows, so it also tells the present mode: "Show All" means
// that study units are listed. Delete reads it in this way.
void UnitList::ToggleShowAll() {
    m_selected = false;
    if (m_showAllCaption == "Show All") {
        Open(std::string(kColumns) + kInnerJoin);
        m_showAllCaption = "Show Study";
    } else {
        Open(std::string(kColumns) + kInnerJoin + kStudy);
        m_showAllCaption = "Show All";
    }
    LoadListView();
    UpdateCountLabel();
}

void UnitList::SetFilter(const tq::db::Recordset::Predicate& predicate) {
    if (predicate)
        m_rs.SetFilter(predicate);
    else
        m_rs.ClearFilter();
    // The filter has to be in place before Requery, and Requery before the rows are rebuilt from
    // the records.
    m_rs.Requery();
    LoadListView();
    UpdateCountLabel();
}

std::vector<std::string> UnitList::FilterValues(int column) const {
    // "Generator Name", "BusID" and "ID" are typed.
    static const char* const kQueries[] = {
        // DISTINCT gives its values in order, as the Access engine does.
        "SELECT DISTINCT SubType FROM Generator WHERE SubType IS NOT NULL ORDER BY SubType COLLATE NOCASE",
        "SELECT LoadAreaName FROM LoadArea ORDER BY LoadAreaName",
        "SELECT RegionName FROM Region ORDER BY RegionName",
    };
    if (column == 3)
        return {"THERMAL", "HYDRO", "PUMPED", "HOURLY", "STORAGE", "DL_PHEV", "DL_DR", "CAES", "VB"};
    std::vector<std::string> values;
    if (column < 4 || column > 6) return values;
    // Columns 4, 5 and 6 map to queries 0, 1 and 2, so column 5 gives the load area names. The
    // range check above keeps the index inside the array.
    tq::db::Statement st = m_context.CaseConnection.Prepare(kQueries[column - 4]);
    while (st.Step()) values.push_back(st.GetText(0));
    return values;
}

void UnitList::SortByColumn(int column) {
    if (column < 0 || column >= static_cast<int>(UnitListHeaders().size())) return;
    // One flag serves all columns: it starts true, so the first click turns it to false and sorts
    // ascending, and a second click sorts descending even on another column.
    m_sortDescending = !m_sortDescending;
    // Sorting moves the rows, so the current one is remembered by key and found again afterwards.
    const long long currentKey = m_current >= 0 ? m_rows[static_cast<std::size_t>(m_current)].key : -1;
    const std::size_t c = static_cast<std::size_t>(column);
    // Descending order swaps the arguments instead of negating the result, so equal cells still
    // compare as not less and keep their order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const UnitListRow& a, const UnitListRow& b) {
        return m_sortDescending ? ListTextLess(b.cells[c], a.cells[c]) : ListTextLess(a.cells[c], b.cells[c]);
    });
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == currentKey) m_current = static_cast<int>(i);
}

// The pick is stored before the click, so it takes effect in a later rebuild even when the unit is
// not listed now.
bool UnitList::SelectViewerUnit(long long busId, const std::string& unitId) {
    m_viewerUnit.emplace(busId, unitId);
    return ClickViewerUnit();
}

bool UnitList::ClickViewerUnit() {
    if (!m_viewerUnit) return false;
    const auto& [busId, unitId] = *m_viewerUnit;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const UnitListRow& r = m_rows[i];
        long long bus = 0;
        try {
            // An empty or non-numeric bus cell makes stoll throw; such a row cannot match and is
            // skipped.
            bus = std::stoll(r.cells[1]);
        } catch (const std::exception&) {
            continue;
        }
        if (bus == busId && TrimCopy(r.cells[2], " ") == TrimCopy(unitId, " ")) {
            Click(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

// Checks the selection first, then that the case has load areas. An unknown type code gives the
// same empty answer as a refusal, but without a message.
std::string UnitList::EditTarget() {
    if (!m_selected) {
        m_prompt.MessageBox("Please select one generator to edit!");
        return {};
    }
    if (m_context.CaseConnection.Scalar("SELECT COUNT(*) FROM LoadArea").AsInt64() == 0) {
        m_prompt.MessageBox("Please define load areas first!", MsgButtons::OK, MsgIcon::Information,
                            "Edit a Generator");
        return {};
    }
    const UnitType* type = FindUnitType(static_cast<int>(m_context.CurrentGenerator[4].AsInt64()));
    return type ? type->editorForm : "";
}

// The type cell (3) is left alone here; ChangeType writes it. The subtype comes from slot 6, as
// slot 5 holds the type code.
void UnitList::RefreshCurrentRow() {
    if (m_current < 0) return;
    auto& g = m_context.CurrentGenerator;
    auto& cells = m_rows[static_cast<std::size_t>(m_current)].cells;
    cells[0] = g[1].AsText();
    cells[1] = g[2].AsText();
    cells[2] = g[3].AsText();
    cells[4] = g[6].AsText();
    cells[5] = g[14].AsText();
    cells[6] = g[15].AsText();
}

bool UnitList::BidPatternAllowed() {
    if (m_current < 0 || m_rows[static_cast<std::size_t>(m_current)].cells[3] != "Thermal") {
        m_prompt.MessageBox("Hydro, pumped storage or hourly resource units do not participate bid.", MsgButtons::OK,
                            MsgIcon::Exclamation, "Selection Check");
        return false;
    }
    return true;
}

std::optional<long long> UnitList::ConnectivityBus() {
    if (m_context.ConnViewerOpen) {
        m_prompt.MessageBox("Connectivity Viewer window is already open.", MsgButtons::OK, MsgIcon::Exclamation);
        return std::nullopt;
    }
    if (!m_selected) {
        m_prompt.MessageBox("Please select one generator to edit first!");
        return std::nullopt;
    }
    return m_context.CurrentGenerator[2].AsInt64();
}

// Adds the new unit as the last row and makes it current without a rebuild, whatever the sort
// order or the study mode. WriteDialogResult must have run before, since only the remaining slots
// are filled here.
void UnitList::AppendCreated(const NewUnit& unit, const CreatedUnit& made) {
    // The outer join also finds a unit whose bus has no load area or region, so a later click on
    // its row can still reach its record.
    Open(std::string(kColumns) + kOuterJoin + " ORDER BY Generator.GeneratorKey");
    auto& g = m_context.CurrentGenerator;
    g[0] = made.key;
    g[9] = made.fuelId;
    g[5] = made.type;
    g[6] = made.subType;
    g[14] = made.area;
    g[15] = made.region;
    UnitListRow row;
    row.key = made.key;
    row.cells = {unit.name,      std::to_string(unit.busId), unit.unitId, UnitTypeWord(unit.type),
                 made.subType,   made.area,                  made.region};
    m_rows.push_back(row);
    m_current = static_cast<int>(m_rows.size()) - 1;
    m_label = " " + unit.name;
    m_selected = true;
    UpdateCountLabel();
}

namespace {

// The dialog's answer in CurrentGenerator: the new-unit defaults with the
// name, bus, unit ID and type.
void WriteDialogResult(std::array<tq::db::Value, 16>& g, const NewUnit& unit) {
    ResetCurrentGenerator(g);
    g[1] = unit.name;
    g[2] = unit.busId;
    g[3] = unit.unitId;
    g[4] = unit.type;
}

}  // namespace

// Control runs from the bus check through the dialog to AddUnit, and the list changes only after
// AddUnit has returned a unit. A refusal there and an exception both end as Cancelled.
UnitList::AddOutcome UnitList::Add(const AddDialogFn& dialog) {
    try {
        if (m_context.CaseConnection.Scalar("SELECT COUNT(*) FROM Bus").AsInt64() == 0) {
            m_prompt.MessageBox("Bus table is empty! Please choose network->Bus menu to add some Bus record first!");
            return AddOutcome::NoBuses;
        }
        const std::optional<NewUnit> unit = dialog(false, 0);
        if (!unit) return AddOutcome::Cancelled;
        WriteDialogResult(m_context.CurrentGenerator, *unit);
        const std::optional<CreatedUnit> made = AddUnit(m_context.CaseConnection, m_prompt, *unit);
        if (!made) return AddOutcome::Cancelled;
        AppendCreated(*unit, *made);
        if (unit->type == 3 &&
            m_prompt.MessageBox("Please assign the new pumpued storage generator to a pumped storage plant.\r\n"
                                "Otherwise, current pumped storage generator will not be considered in optimization "
                                "process.\r\nDo you want to edit the pumped storage generator now?",
                                MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes)
            return AddOutcome::AddedEditNow;
        return AddOutcome::Added;
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return AddOutcome::Cancelled;
    }
}

bool UnitList::Duplicate(const AddDialogFn& dialog) {
    if (!m_selected) {
        m_prompt.MessageBox("Please select one generator to duplicate.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    try {
        // Key and type are taken now because WriteDialogResult resets CurrentGenerator, after
        // which the source could not be read from it.
        const long long source = m_context.CurrentGenerator[0].AsInt64();
        const int type = static_cast<int>(m_context.CurrentGenerator[4].AsInt64());
        std::optional<NewUnit> unit = dialog(true, type);
        if (!unit) return false;
        // A copy keeps the source's type whatever the dialog answered; the row's type word is made
        // from this field.
        unit->type = type;
        WriteDialogResult(m_context.CurrentGenerator, *unit);
        const CreatedUnit made = DuplicateUnit(m_context.CaseConnection, source, *unit);
        AppendCreated(*unit, made);
        return true;
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
}

bool UnitList::Delete() {
    if (!m_selected || m_current < 0) {
        m_prompt.MessageBox("Please select one generator to delete first!");
        return false;
    }
    auto& g = m_context.CurrentGenerator;
    const std::string name = g[1].AsText();
    if (!m_prompt.Question(DeleteQuestion(name), MsgIcon::Exclamation, "Confirm Generator Delete")) return false;
    try {
        DeleteUnit(m_context.CaseConnection, g[0].AsInt64(), name, static_cast<int>(g[4].AsInt64()));
        Open(std::string(kColumns) + kOuterJoin + (m_showAllCaption == "Show All" ? kStudy : ""));
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    const int removed = m_current;
    m_rows.erase(m_rows.begin() + removed);
    if (m_rows.empty()) {
        m_current = -1;
        m_selected = false;
        UpdateCountLabel();
        return true;
    }
    // The next row moves into the gap and becomes current; after the last row, the one before it
    // does. Removing index 4 of 5 rows leaves 4, so min(4, 3) clicks row 3.
    Click(std::min(removed, static_cast<int>(m_rows.size()) - 1));
    UpdateCountLabel();
    return true;
}

// CurrentGenerator and the row are changed only after ChangeUnitType has succeeded, so a failure
// there leaves both with the old type.
bool UnitList::ChangeType(const ChangeTypeDialogFn& dialog) {
    if (!m_selected || m_current < 0) {
        m_prompt.MessageBox("Please select one generator to edit first!");
        return false;
    }
    auto& g = m_context.CurrentGenerator;
    const int oldType = static_cast<int>(g[4].AsInt64());
    try {
        const std::optional<int> chosen = dialog(oldType);
        if (!chosen || *chosen == oldType) return false;
        if (!ChangeUnitType(m_context.CaseConnection, g[0].AsInt64(), *chosen)) return false;
        // Cannot be null here, as ChangeUnitType throws for a code that FindUnitType does not
        // know.
        const UnitType* type = FindUnitType(*chosen);
        g[4] = *chosen;
        g[5] = *chosen;
        g[6] = std::string(type->subType);
        auto& cells = m_rows[static_cast<std::size_t>(m_current)].cells;
        cells[3] = type->word;
        cells[4] = type->subType;
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    if (g[4].AsInt64() == 3)
        m_prompt.MessageBox(
            "Please assign the pumpued storage generator to a pumped storage plant later.\nOtherwise, current pumped "
            "storage generator will not be considered \nin pumped storage energy optimization for Option 3.",
            MsgButtons::OK, MsgIcon::Exclamation);
    return true;
}

}  // namespace tq::app
