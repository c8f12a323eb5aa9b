/*
 * Holds the emission types and groups as two in-memory lists, edits those copies and writes them
 * back whole. Load has to run first, because Save empties both tables and inserts only what the
 * lists hold. Callers name rows by list position, and a load or an addition sorts the list again,
 * so a position kept across either may point to another row. Deletions reach past the copy:
 * dependent rows leave the database at once, while the type or group row stays there until Save.
 */
#include "app/core/fuels/EmissionCatalog.h"

#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

#include <algorithm>

namespace tq::app {

namespace {

constexpr const char* kDeleteQuestion = "All data related to the selected item will deleted.\r\nContinue?";

// Compares ids as decimal text, so 1, 2, 10 are listed as 1, 10, 2. The order matters beyond
// display: MonitorString writes one digit per row in it, and AddGroup takes the type of the first
// row.
template <class Row>
void SortByIdText(std::vector<Row>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return std::to_string(a.id) < std::to_string(b.id); });
}

// Scans the whole list, because in text order the last row need not hold the highest id. An empty
// list gives 1; ids 1, 10, 2 give 11.
template <class Row>
long long NextId(const std::vector<Row>& rows) {
    long long max = 0;
    for (const Row& r : rows) max = std::max(max, r.id);
    return max + 1;
}

// The first selected row in list order; -1 when none is valid.
int FirstSelected(const std::vector<int>& selected, std::size_t size) {
    // Positions outside the list are skipped and the smallest valid one wins, whatever order they
    // come in: {4, -1, 2} on five rows gives 2.
    int first = -1;
    for (int s : selected)
        if (s >= 0 && s < static_cast<int>(size) && (first < 0 || s < first)) first = s;
    return first;
}

}  // namespace

EmissionCatalog::EmissionCatalog(tq::db::Connection& db, Prompt& prompt) : m_db(db), m_prompt(prompt) {}

void EmissionCatalog::Load() {
    m_types.clear();
    m_groups.clear();
    tq::db::Recordset rs;
    rs.Open(m_db, "SELECT ID, Name, Type, Monitor FROM EmissionType ORDER BY rowid");
    // A null Type counts as fuel based, and a nonzero one as unit based.
    for (; !rs.IsEOF(); rs.MoveNext())
        m_types.push_back({rs.GetLong(0), rs.GetText(1), !rs.IsNull(2) && rs.GetLong(2) != 0, rs.GetBool(3)});
    rs.Open(m_db, "SELECT EmGroupID, EmGroupName, EmissionID FROM EmissionGroupDef ORDER BY rowid");
    // A null EmissionID becomes 0, the same value AddGroup gives a group when there are no types.
    for (; !rs.IsEOF(); rs.MoveNext())
        m_groups.push_back({rs.GetLong(0), rs.GetText(1), rs.IsNull(2) ? 0 : rs.GetLong(2)});
    SortTypes();
    SortGroups();
}

void EmissionCatalog::SortTypes() { SortByIdText(m_types); }
void EmissionCatalog::SortGroups() { SortByIdText(m_groups); }

// A row outside the list is ignored. The change stays in the copy until Save.
void EmissionCatalog::ToggleBasis(int row) {
    if (row >= 0 && row < static_cast<int>(m_types.size())) m_types[row].unitBased = !m_types[row].unitBased;
}

void EmissionCatalog::SetMonitor(int row, bool monitor) {
    if (row >= 0 && row < static_cast<int>(m_types.size())) m_types[row].monitor = monitor;
}

bool EmissionCatalog::AddType() {
    const auto answer = m_prompt.InputBox("Enter a name:");
    // A cancelled box has no value and is treated like a blank name, so both end without a
    // message.
    const std::string name(TrimBlanks(answer.value_or("")));
    if (name.empty()) return false;
    // Names are compared exactly after trimming, so names that differ only in case count as
    // different.
    for (const TypeRow& t : m_types)
        if (t.name == name) {
            m_prompt.MessageBox("The commission type already exists.", MsgButtons::OK, MsgIcon::Exclamation);
            return false;
        }
    m_types.push_back({NextId(m_types), name, false, false});
    SortTypes();
    return true;
}

bool EmissionCatalog::AddGroup() {
    const auto answer = m_prompt.InputBox("Enter a name:");
    const std::string name(TrimBlanks(answer.value_or("")));
    if (name.empty()) return false;
    for (const GroupRow& g : m_groups)
        if (g.name == name) {
            m_prompt.MessageBox("The commission group already exists.", MsgButtons::OK, MsgIcon::Exclamation);
            return false;
        }
    m_groups.push_back({NextId(m_groups), name, m_types.empty() ? 0 : m_types.front().id});
    SortGroups();
    return true;
}

bool EmissionCatalog::DeleteType(const std::vector<int>& selected) {
    const int row = FirstSelected(selected, m_types.size());
    if (row < 0) return false;
    // This refers into the list row, so it must not be used after the erase below.
    const std::string& name = m_types[row].name;
    if (name == "CO2" || name == "SO2" || name == "NOx") {
        m_prompt.MessageBox("The basic emission types, CO2, SO2 and NOx cannot be deleted.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return false;
    }
    if (!m_prompt.Question(kDeleteQuestion, MsgIcon::Exclamation)) return false;
    // The type's older rates and allowances go at once; the type row itself
    // goes when the list is saved.
    const long long id = m_types[row].id;
    m_db.Execute("DELETE FROM EmissionRate WHERE EmissionType = ?1", {id});
    m_db.Execute("DELETE FROM EmissionAllowance WHERE EmType = ?1", {id});
    m_types.erase(m_types.begin() + row);
    return true;
}

bool EmissionCatalog::DeleteGroup(const std::vector<int>& selected) {
    if (m_groups.size() == 1) {
        m_prompt.MessageBox("The last item cannot be deleted.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    if (!m_prompt.Question(kDeleteQuestion, MsgIcon::Exclamation)) return false;
    const int row = FirstSelected(selected, m_groups.size());
    // This also covers an empty list, which passes the size test above.
    if (row < 0) return false;
    // Its unit memberships go at once; the group row goes when the list is saved.
    m_db.Execute("DELETE FROM EmissionGroup WHERE EmGroupID = ?1", {m_groups[row].id});
    m_groups.erase(m_groups.begin() + row);
    return true;
}

// Each digit belongs to a type by position alone: types listed as 1, 10, 2 with only 10 monitored
// give "010". The string is therefore built from the sorted list.
std::string EmissionCatalog::MonitorString() const {
    std::string s;
    for (const TypeRow& t : m_types) s += t.monitor ? '1' : '0';
    return s;
}

void EmissionCatalog::Save() {
    // Both tables are emptied before they are filled again, so the deletes, the inserts and the
    // monitor string belong in one transaction, with Commit as the last step.
    tq::db::Transaction t(m_db);
    m_db.Execute("DELETE FROM EmissionType");
    // The two flags are stored differently: 1 for unit based, but -1 for monitored.
    for (const TypeRow& r : m_types)
        m_db.Execute("INSERT INTO EmissionType (ID, Name, Type, Monitor) VALUES (?1, ?2, ?3, ?4)",
                     {r.id, r.name, r.unitBased ? 1 : 0, r.monitor ? -1 : 0});
    m_db.Execute("DELETE FROM EmissionGroupDef");
    for (const GroupRow& g : m_groups)
        m_db.Execute("INSERT INTO EmissionGroupDef (EmGroupID, EmGroupName, EmissionID) VALUES (?1, ?2, ?3)",
                     {g.id, g.name, g.emissionId});
    const std::string monitor = MonitorString();
    // A count of 0 means the setting has no row yet, so it is inserted instead.
    if (m_db.Execute("UPDATE SimulationControl SET Value = ?1 WHERE Name = 'Emission Group Type Indices'",
                     {monitor}) == 0)
        m_db.Execute(
            "INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (705, 'Emission Group Type Indices', ?1)",
            {monitor});
    t.Commit();
}

}  // namespace tq::app
