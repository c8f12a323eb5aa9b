/*
 * Keeps the nomogram list and edits one nomogram's definition, both straight on the case database.
 * NomogramList reads the rows with their scope into memory, remembers the clicked one by ID, and
 * writes flags, additions and deletions at once. NomogramEditor works the other way round: its
 * constructor copies limits, penalties, items and pick lists into public fields, the dialog
 * changes those, and Ok checks them and writes them in one transaction. Texts read from the
 * database are kept beside their stored values, so that saving an untouched field does not alter
 * it. The item type list ties both directions together, since a type is stored as its position
 * there.
 */
#include "app/core/constraints/Nomograms.h"

#include "app/core/constraints/ConstraintScope.h"
#include "app/core/constraints/ContingencyList.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/NumberText.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace tq::app {

namespace {

// NULL is tested first and becomes "", so an empty cell can be told from a stored 0.
std::string Text(const tq::db::Statement& st, int c) { return st.IsNull(c) ? std::string() : st.GetValue(c).AsText(); }

// A single-precision column as its text ("" for Null).
std::string SingleCell(const tq::db::Statement& st, int c) {
    if (st.IsNull(c)) return {};
    const tq::db::Value v = st.GetValue(c);
    // A value stored as text is shown as it stands; others are formatted as a single, so the box
    // does not show digits beyond that precision.
    return v.Type() == tq::db::ValueType::Text ? v.AsText() : SingleText(v.AsDouble());
}

// strtod stops at the first character it can't use and gives 0 when nothing was read, so "abc"
// would silently become 0. Ok therefore runs IsNumericText on limits and penalties before it gets
// here.
float Single(const std::string& text) {
    return static_cast<float>(std::strtod(std::string(TrimBlanks(text)).c_str(), nullptr));
}

}  // namespace

const std::vector<std::string>& NomogramItemTypes() {
    // The order is part of the stored data: the editor reads NomogramDef.Type as an index into
    // this list and Ok writes the index back. Moving an entry would change the meaning of rows
    // already saved; "Area", for instance, must stay at 3.
    static const std::vector<std::string> types{"Generator", "Interface",         "Load",
                                                "Area",      "Generator Down AS", "Generator Up AS"};
    return types;
}

NomogramList::NomogramList(tq::db::Connection& db, std::string casePath) : m_db(db), m_casePath(std::move(casePath)) {
    Refresh();
}

// Rebuilds the rows but leaves the current nomogram alone. Row indexes held by a caller may point
// to other rows afterwards, while the remembered ID still finds its row through CurrentIndex.
void NomogramList::Refresh() {
    m_rows.clear();
    const std::map<long long, std::string> scopes = NomogramScopes(m_db);
    tq::db::Statement st =
        m_db.Prepare("SELECT ID, Name, C, C2, Penalty, Penalty2, Active FROM NomogramList ORDER BY ID");
    while (st.Step()) {
        NomogramRow r;
        r.id = st.GetInt64(0);
        r.name = st.GetText(1);
        r.limitUC = Text(st, 2);
        r.limitED = Text(st, 3);
        r.penaltyUC = Text(st, 4);
        r.penaltyED = Text(st, 5);
        r.active = st.GetInt64(6) != 0;
        const auto it = scopes.find(r.id);
        // A nomogram without an entry in the scope map is marked "NoDefine", so Close does not
        // count it among the external ones.
        r.scope = it == scopes.end() ? "NoDefine" : it->second;
        m_rows.push_back(std::move(r));
    }
}

// Copies ID, name and flag instead of keeping the index, because Refresh may shift the rows. An
// index outside the list leaves the earlier selection in place.
void NomogramList::Click(int index) {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) return;
    m_currentId = m_rows[index].id;
    m_currentName = m_rows[index].name;
    m_currentActive = m_rows[index].active;
}

// Searches by ID on each call; -1 means that nothing is selected or that the selected row is no
// longer listed.
int NomogramList::CurrentIndex() const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == m_currentId) return static_cast<int>(i);
    return -1;
}

long long NomogramList::Add() {
    const tq::db::Value last = m_db.Scalar("SELECT MAX(ID) FROM NomogramList");
    // MAX over an empty table is NULL, which starts the IDs at 1; with a highest ID of 7 the new
    // row is 8, named "Nomogram_8". The ID of a deleted last row is thus given out again, so rows
    // left under it in other tables would attach to the new nomogram.
    const long long id = last.IsNull() ? 1 : last.AsInt64() + 1;
    m_db.Execute("INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) "
                 "VALUES (?1, ?2, 9999, 9999, ?3, 1000, 1000)",
                 {id, "Nomogram_" + std::to_string(id), true});
    Refresh();
    return id;
}

bool NomogramList::CanEdit(Prompt& prompt) {
    // 0 stands for no selection; Add gives out 1 to the first nomogram of an empty table.
    if (m_currentId == 0) {
        prompt.MessageBox("You must select a nomogram from the list to edit!");
        return false;
    }
    return true;
}

// Removes the current nomogram with its items, ownership and date-keyed values. The result reports
// the user's answer: it is also true when the deletion failed and the error was shown.
bool NomogramList::Delete(Prompt& prompt) {
    if (m_currentId == 0) {
        prompt.MessageBox("Please select a nomogram to delete!");
        return false;
    }
    const bool confirmed = prompt.Question(
        "This will delete the selected nomogram permenantly. Are you sure to continue?", MsgIcon::None,
        "Confirm to delete a nomogram");
    if (confirmed) {
        try {
            const tq::db::Params id{m_currentId};
            // The commit comes after the fourth delete, so an error in between does not leave a
            // nomogram half removed.
            tq::db::Transaction tx(m_db);
            m_db.Execute("DELETE FROM NomogramList WHERE ID = ?1", id);
            m_db.Execute("DELETE FROM NomogramDef WHERE ID = ?1", id);
            m_db.Execute("DELETE FROM Ownership_Nomogram WHERE NomogramID = ?1", id);
            // Temporal_Data also holds other kinds of objects, whose IDs may equal this one; the
            // Type condition spares them.
            m_db.Execute("DELETE FROM Temporal_Data WHERE ID = ?1 AND Type = 'NOMOGRAM'", id);
            tx.Commit();
        } catch (const std::exception& e) {
            prompt.MessageBox(e.what());
        }
        // Runs after a failed deletion too, so the rows show what the database really holds.
        Refresh();
    }
    // The selection is dropped even when the user answers no; a row must be clicked again before
    // the next Delete or CanEdit.
    m_currentId = 0;
    m_currentName.clear();
    m_currentActive = false;
    return confirmed;
}

void NomogramList::SetMonitored(int index, bool on) {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) return;
    // The database comes first: if the update throws, the row and the current flag keep their old
    // state and still match the table.
    m_db.Execute("UPDATE NomogramList SET Active = ?1 WHERE ID = ?2", {on, m_rows[index].id});
    m_rows[index].active = on;
    if (m_rows[index].id == m_currentId) m_currentActive = on;
}

bool NomogramList::Close(Prompt& prompt, const std::vector<int>& order) {
    std::vector<std::string> names;
    // Names are gathered in the order the user sees. Rows that are external but inactive, or
    // active with another scope, stay out of the log.
    for (const std::size_t i : ShownIndexes(m_rows.size(), order))
        if (m_rows[i].active && m_rows[i].scope == "External") names.push_back(m_rows[i].name);
    return CloseWithExternalLog(prompt, m_casePath, "MonitoredNomogram_Log.txt",
                                "The following EXTERNAL Nomograms were selected to be monitored:",
                                "There are EXTERNAL Nomograms were monitored. Please refer to the following file:",
                                names, false, openLog);
}

// ---------------------------------------------------------------- editor

NomogramEditor::NomogramEditor(tq::db::Connection& db, long long nomogramId, std::string nameShown, bool activeShown)
    : name(std::move(nameShown)), active(activeShown), m_db(db), m_id(nomogramId), m_rememberedName(name) {
    // These values remain when the ID has no row, since the block below then assigns nothing.
    limitUC = limitED = "9999";
    penaltyUC = penaltyED = "1000";
    // Limits and penalties that cannot be read are reported; the boxes keep
    // their first values.
    try {
        tq::db::Statement st =
            m_db.Prepare("SELECT C, C2, Penalty, Penalty2, Active FROM NomogramList WHERE ID = ?1");
        st.Bind(1, m_id);
        if (st.Step()) {
            limitUC = SingleCell(st, 0);
            limitED = SingleCell(st, 1);
            penaltyUC = SingleCell(st, 2);
            penaltyED = SingleCell(st, 3);
            // Pairs the shown text with the raw column value. While the box still holds that text,
            // Ok writes the raw value back, so a double with more digits than a single can hold is
            // not rounded by an OK that left it alone.
            m_keptLimitUC = {limitUC, st.GetValue(0)};
            m_keptLimitED = {limitED, st.GetValue(1)};
            m_keptPenaltyUC = {penaltyUC, st.GetValue(2)};
            m_keptPenaltyED = {penaltyED, st.GetValue(3)};
            // The text half here is the flag handed in by the caller, not one derived from the
            // column; the stored value is what goes back while the tick is unchanged.
            m_keptActive = {active, st.GetValue(4)};
        }
    } catch (const std::exception& e) {
        // The error may come after some boxes were filled, so the four are set back together.
        limitUC = limitED = "9999";
        penaltyUC = penaltyED = "1000";
        loadErrors.push_back("Error occured. Err=" + ErrorDescription(e));
    }
    // An item list that cannot be read is reported with what it holds so far.
    try {
        // Ok deletes and reinserts the items in shown order, and rowid order brings that order
        // back on the next load.
        tq::db::Statement st =
            m_db.Prepare("SELECT ItemName, Type, ItemC, ItemID FROM NomogramDef WHERE ID = ?1 ORDER BY rowid");
        st.Bind(1, m_id);
        while (st.Step()) {
            const int type = st.GetInt(1);
            // The range test guards the index into the type list; a code outside 0 to 5 gives an
            // empty type text. The coefficient is kept twice, as text to edit and with its raw
            // value for saving.
            items.push_back({st.GetText(0),
                             type >= 0 && type <= 5 ? NomogramItemTypes()[static_cast<std::size_t>(type)] : std::string(),
                             SingleCell(st, 2), st.GetInt64(3), {SingleCell(st, 2), st.GetValue(2)}});
        }
    } catch (const std::exception& e) {
        loadErrors.push_back("Error in ListItemRefresh!" + ErrorDescription(e));
    }
    LoadPickLists();
}

// AddItem relies on the layout built here: key becomes the item's ItemID and cols[0] its name, so
// the name must stay the first column in the four lists.
void NomogramEditor::LoadPickLists() {
    // A list that cannot be filled is reported and left empty.
    const auto fill = [this](std::vector<PickRow>& rows, const char* failure, const char* sql, auto&& row) {
        try {
            tq::db::Statement st = m_db.Prepare(sql);
            while (st.Step()) rows.push_back(row(st));
        } catch (const std::exception& e) {
            rows.clear();
            loadErrors.push_back(failure + ErrorDescription(e));
        }
    };
    // The inner join leaves out generators whose bus is not in the Bus table.
    fill(generators, "Error in InitListGenerator!",
         "SELECT Generator.GeneratorKey, Generator.GeneratorName, Generator.BusID, Bus.Name, Generator.GeneratorID, "
         "Bus.BaseKV FROM Generator JOIN Bus ON Bus.BusID = Generator.BusID ORDER BY Generator.GeneratorName",
         [](const tq::db::Statement& st) {
             return PickRow{st.GetInt64(0), {Text(st, 1), Text(st, 2), Text(st, 3), Text(st, 4), Text(st, 5)}};
         });
    // Using IN instead of a join lists a bus once even if it has several loads in PSSELoad.
    fill(loadBuses, "Error in InitListLoadBus!",
         "SELECT BusID, Name, BaseKV FROM Bus WHERE BusID IN (SELECT BusID FROM PSSELoad) ORDER BY Name",
         [](const tq::db::Statement& st) { return PickRow{st.GetInt64(0), {Text(st, 1), Text(st, 0), Text(st, 2)}}; });
    fill(interfaces, "Error in InitListInterface!", "SELECT InterfaceID, InterfaceName FROM Interface ORDER BY InterfaceName",
         [](const tq::db::Statement& st) { return PickRow{st.GetInt64(0), {Text(st, 1)}}; });
    // The prefix is empty, so a failure of this list is reported by its description alone.
    fill(areas, "",
         "SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName, Region.RegionName FROM Region JOIN LoadArea ON "
         "Region.RegionID = LoadArea.RegionID ORDER BY LoadArea.LoadAreaName, Region.RegionName",
         [](const tq::db::Statement& st) { return PickRow{st.GetInt64(0), {Text(st, 1), Text(st, 2)}}; });
}

// The option picks the list to take from and is also the type's index. Options 0, 4 and 5 share
// the generator list and its messages, which are the defaults set before the switch.
void NomogramEditor::AddItem(Prompt& prompt, int option) {
    if (option < 0 || option > 5) return;
    const std::string& type = NomogramItemTypes()[static_cast<std::size_t>(option)];
    const PickRow* pick = nullptr;
    const char* none = "You must select a generator to proceed!";
    const char* twice = "This generator is already in the item list!";
    // Gives null for -1 and for an index past the end, so both count as nothing picked.
    const auto at = [](const std::vector<PickRow>& rows, int i) {
        return i >= 0 && i < static_cast<int>(rows.size()) ? &rows[static_cast<std::size_t>(i)] : nullptr;
    };
    switch (option) {
    case 1:
        pick = at(interfaces, pickedInterface);
        none = "You must select an interface to proceed!";
        twice = "This interface is already in the item list!";
        break;
    case 2:
        pick = at(loadBuses, pickedBus);
        none = "You must select a load bus to proceed!";
        twice = "This load is already in the item list!";
        break;
    case 3:
        pick = at(areas, selectedArea);
        none = "A load area must be selected.";
        twice = "This Area is already in the item list!";
        break;
    default: pick = at(generators, pickedUnit); break;
    }
    if (!pick) {
        prompt.MessageBox(none, MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // Key and type must both match: generator 12 may be listed once as "Generator" and once as
    // "Generator Up AS", and an area with key 12 clashes with neither.
    if (std::any_of(items.begin(), items.end(),
                    [&](const NomogramItem& i) { return i.key == pick->key && i.type == type; })) {
        prompt.MessageBox(twice);
        return;
    }
    // The stored coefficient stays unset, so Ok converts the text "1" for a new item.
    items.push_back({pick->cols[0], type, "1", pick->key});
}

void NomogramEditor::EditCoefficient(Prompt& prompt, int row) {
    if (row < 0 || row >= static_cast<int>(items.size())) return;
    const std::optional<std::string> answer =
        prompt.InputBox("Enter the new coefficient for the selected nomogram item '" + items[row].name + "'",
                        "Edit the coefficient of a nomogram item", "");
    // A cancelled or empty answer keeps the old coefficient. The text is not checked here; Ok
    // turns it into a number.
    if (answer && !answer->empty()) items[row].coeff = *answer;
}

void NomogramEditor::DeleteItem(Prompt& prompt, int row) {
    if (row < 0 || row >= static_cast<int>(items.size())) {
        prompt.MessageBox("Please select a nomogram item to delete!");
        return;
    }
    if (prompt.Question("Do you really want to delete the selected nomogram item?", MsgIcon::None,
                        "Confirm to delete a nomogram item"))
        items.erase(items.begin() + row);
}

// Checks run before the transaction starts, so a refused entry leaves the database untouched and
// the dialog can go on with its fields as they are.
bool NomogramEditor::Ok(Prompt& prompt, const std::vector<int>& order) {
    const std::string trimmed(TrimBlanks(name));
    if (trimmed.empty()) {
        prompt.MessageBox("You must enter a name for the nomogram!");
        return false;
    }
    if (CharacterCount(trimmed) > 50) {
        prompt.MessageBox("You must enter a name not longer than 50 characters!");
        return false;
    }
    // The nomogram's own ID is excluded, otherwise saving without a rename would count as a
    // duplicate.
    if (!m_db.Scalar("SELECT 1 FROM NomogramList WHERE Name = ?1 AND ID <> ?2", {trimmed, m_id}).IsNull()) {
        prompt.MessageBox("Duplicated nomogram name found. Please enter a different one!");
        return false;
    }
    if (!IsNumericText(limitUC) || !IsNumericText(limitED)) {
        prompt.MessageBox("You must enter a numeric number for limits.");
        return false;
    }
    if (!IsNumericText(penaltyUC) || !IsNumericText(penaltyED)) {
        prompt.MessageBox("You must enter a numeric number for penalty.");
        return false;
    }
    try {
        // A flag, number or coefficient left as read keeps its stored value.
        tq::db::Transaction tx(m_db);
        m_db.Execute("UPDATE NomogramList SET Name = ?1, Active = ?2, C = ?3, C2 = ?4, Penalty = ?5, Penalty2 = ?6 "
                     "WHERE ID = ?7",
                     {trimmed, m_keptActive.Or(active, active), m_keptLimitUC.Or(limitUC, Single(limitUC)),
                      m_keptLimitED.Or(limitED, Single(limitED)), m_keptPenaltyUC.Or(penaltyUC, Single(penaltyUC)),
                      m_keptPenaltyED.Or(penaltyED, Single(penaltyED)), m_id});
        // These rows are found by the name last saved, so the update needs the old name;
        // m_rememberedName may change only after the commit.
        m_db.Execute("UPDATE Temporal_Data SET Name = ?1 WHERE Name = ?2 AND Type = 'NOMOGRAM'",
                     {trimmed, m_rememberedName});
        // Items are replaced as a whole, which covers additions, removals and reordering alike.
        m_db.Execute("DELETE FROM NomogramDef WHERE ID = ?1", {m_id});
        const auto& types = NomogramItemTypes();
        // The shown order when it lists every item, else the items' own.
        const bool shownAll = order.size() == items.size();
        // An order of 3 indexes for 4 items would drop one from the definition just deleted, so a
        // length mismatch falls back to the items' own order.
        for (const std::size_t shown : ShownIndexes(items.size(), shownAll ? order : std::vector<int>{})) {
            const NomogramItem& i = items[shown];
            const auto t = std::find(types.begin(), types.end(), i.type) - types.begin();
            m_db.Execute("INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (?1, ?2, ?3, ?4, ?5)",
                         {m_id, i.key, static_cast<long long>(t), i.name,
                          i.storedCoeff.Or(i.coeff, static_cast<float>(LeadingNumber(i.coeff)))});
        }
        tx.Commit();
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    // Lets a second Ok on the same editor work: after "A" was saved as "B", a rename to "C" looks
    // for "B".
    m_rememberedName = trimmed;
    return true;
}

}  // namespace tq::app
