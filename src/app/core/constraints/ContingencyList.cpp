/*
 * Keeps the contingencies in memory beside their database rows and carries out the list's actions
 * on both. Refresh collects the branch IDs of the two element tables and then derives each item's
 * scope from them, so a change to the rows shows only after the next Refresh. The actions take an
 * index into m_items; Pick turns it into the current name and ID, and Delete works on that ID.
 * Close hands the monitored external names to the log routine, which the interface list uses as
 * well.
 */
#include "app/core/constraints/ContingencyList.h"

#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

#include <fstream>
#include <stdexcept>

namespace tq::app {

// The result tells whether the form may close. A log that cannot be written is reported and still
// gives true, so an unwritable case folder does not keep the form open.
bool CloseWithExternalLog(Prompt& prompt, const std::string& casePath, const std::string& fileName,
                          const std::string& heading, const std::string& question,
                          const std::vector<std::string>& names, bool trailingEmptyLine,
                          const std::function<void(const std::string&)>& openLog) {
    if (names.empty()) return true;
    const std::string path = casePath + "/" + fileName;
    {
        // The block destroys the writer before the question is asked, so the viewer is not started
        // while this object still holds the file.
        FileWriter out;
        std::string error;
        if (!out.TryOpen(path, WriteMode::Truncate, error)) {
            prompt.MessageBox("The log file " + path + " cannot be written.\r\n" + error, MsgButtons::OK,
                              MsgIcon::Critical);
            return true;
        }
        out << heading << "\r\n";
        for (const std::string& n : names) out << "    '" << n << "'\r\n";
        if (trailingEmptyLine) out << "\r\n";
    }
    const MsgResult answer = prompt.MessageBox(question + "\r\n" + path + "\r\nDo you want to open the log file?",
                                               MsgButtons::YesNo, MsgIcon::Exclamation);
    // A box closed without an answer counts like No: the log stays on disk and the form may close.
    if (answer != MsgResult::Yes) return true;
    if (openLog) openLog(path);
    else OpenInNotepad(path);
    return false;
}

// With count 3 the order {2, 5, 0} gives {2, 0}: 5 is out of range, and 1 is missing because the
// order does not name it. A caller that wants all elements must therefore pass a complete order or
// an empty one.
std::vector<std::size_t> ShownIndexes(std::size_t count, const std::vector<int>& order) {
    std::vector<std::size_t> out;
    if (order.empty()) {
        for (std::size_t i = 0; i < count; ++i) out.push_back(i);
        return out;
    }
    for (const int i : order)
        if (i >= 0 && static_cast<std::size_t>(i) < count) out.push_back(static_cast<std::size_t>(i));
    return out;
}

ContingencyList::ContingencyList(tq::db::Connection& db, std::string casePath)
    : m_db(db), m_casePath(std::move(casePath)) {
    // The scope lists have to be loaded before Refresh, which passes them to ContingencyScope for
    // each item.
    m_scopes.Load(m_db);
    Refresh();
    if (m_db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64() > 0) m_graph.BuildNetwork(m_db);
}

// Runs also when the constructor skipped BuildNetwork because the Bus table was empty.
ContingencyList::~ContingencyList() { m_graph.ReleaseNetwork(); }

// Fills m_elements first: per contingency ID, the pair's first list holds the branch IDs of
// ContingencyDefinition and its second those of ContingencyCheckLines. The items come last because
// their scope needs both lists. Both containers are cleared at the start, so an error on the way
// leaves a shorter list and not the former one.
void ContingencyList::Refresh() {
    m_elements.clear();
    m_items.clear();
    {
        tq::db::Statement st = m_db.Prepare("SELECT ContingencyID, BranchID FROM ContingencyDefinition");
        while (st.Step()) m_elements[st.GetInt64(0)].first.push_back(st.GetInt64(1));
    }
    {
        tq::db::Statement st = m_db.Prepare("SELECT ContingencyID, BranchID FROM ContingencyCheckLines");
        while (st.Step()) m_elements[st.GetInt64(0)].second.push_back(st.GetInt64(1));
    }
    tq::db::Statement st = m_db.Prepare("SELECT ID, Name, Active FROM Contingency ORDER BY ID");
    // One shared empty pair lets el be a plain reference for a contingency without elements too,
    // and m_elements gets no empty entry as it would through operator[].
    static const std::pair<std::vector<long long>, std::vector<long long>> kNone;
    while (st.Step()) {
        ContingencyItem item;
        item.id = st.GetInt64(0);
        item.name = st.GetText(1);
        item.active = st.GetInt64(2) != 0;
        const auto it = m_elements.find(item.id);
        const auto& el = it == m_elements.end() ? kNone : it->second;
        item.scope = ContingencyScope(m_scopes, el.first, el.second);
        m_items.push_back(std::move(item));
    }
}

void ContingencyList::Refresh(Prompt& prompt) {
    try {
        Refresh();
    } catch (const std::exception& e) {
        prompt.MessageBox(std::string("Error in ContingencyListRefresh!") + e.what());
    }
}

// The current item is remembered by name, since its index can shift with each Refresh. Pick stores
// the name trimmed, so the item's name is trimmed here as well: " A " matches the current name
// "A". An empty current name matches nothing, not even an item with a blank name.
int ContingencyList::CurrentIndex() const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (std::string(TrimBlanks(m_items[i].name)) == m_currentName && !m_currentName.empty())
            return static_cast<int>(i);
    return -1;
}

bool ContingencyList::Pick(Prompt& prompt, int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) {
        prompt.MessageBox("No Contingency selected! Please select one first");
        return false;
    }
    m_currentName = std::string(TrimBlanks(m_items[index].name));
    // The ID is read again from the table by name, so a row deleted or renamed since the last
    // Refresh is noticed. In that case m_currentName has already changed while m_currentId still
    // holds the earlier pick; the ID may be used only after Pick returned true.
    const tq::db::Value id = m_db.Scalar("SELECT ID FROM Contingency WHERE Name = ?1", {m_currentName});
    if (id.IsNull()) {
        m_lostRow = true;
        prompt.MessageBox("error occers in database!");
        return false;
    }
    m_currentId = id.AsInt64();
    return true;
}

// MAX over an empty table gives one null value, hence the start at 1. IDs 1, 2 and 7 lead to 8:
// gaps are not filled, but the number of a deleted last contingency is given out again.
long long ContingencyList::NextId() {
    const tq::db::Value last = m_db.Scalar("SELECT MAX(ID) FROM Contingency");
    return last.IsNull() ? 1 : last.AsInt64() + 1;
}

bool ContingencyList::NameUsed(const std::string& name) {
    return !m_db.Scalar("SELECT 1 FROM Contingency WHERE Name = ?1", {name}).IsNull();
}

// The ID is taken before the dialog and serves both the proposed name and the new row: with 7 as
// the highest ID the dialog offers "Contingency # 8" and the row gets ID 8.
bool ContingencyList::Add(Prompt& prompt) {
    const long long id = NextId();
    InputRequest request;
    request.formIndex = 15;
    request.caption = "Add a New Contigency";
    request.prompt = "Name: (<=20 Charactors)";
    request.preselected = "Contingency # " + std::to_string(id);
    const std::optional<std::string> answer = prompt.Input1(request);
    if (!answer) return false;
    const std::string name(TrimBlanks(*answer));
    if (name.empty()) return false;
    if (CharacterCount(name) >= 256) {
        prompt.MessageBox("Invalid input! The name should be less than 255 charactors. ", MsgButtons::OK,
                          MsgIcon::Exclamation);
        return false;
    }
    if (NameUsed(name)) {
        prompt.MessageBox("Invalid input. The name has been used. ", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    m_db.Execute("INSERT INTO Contingency (ID, Name, Active) VALUES (?1, ?2, ?3)", {id, name, true});
    Refresh(prompt);
    return true;
}

// Copies the contingency row, its check lines, its definition rows and its substitute buses to the
// new ID. Ownership_Contingency and Temporal_Data rows are not copied.
bool ContingencyList::Duplicate(Prompt& prompt, int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return false;
    const long long sourceId = m_items[index].id;
    const long long id = NextId();
    const std::optional<std::string> answer =
        prompt.InputBox("Contingency Name", "", "Contingency # " + std::to_string(id));
    if (!answer) return false;
    const std::string name(TrimBlanks(*answer));
    if (name.empty()) return false;
    try {
        if (NameUsed(name)) {
            prompt.MessageBox(
                "The selected contingency name exists in the contingency list. No duplicate name is allowed.",
                MsgButtons::OK, MsgIcon::Exclamation);
            return false;
        }
        // The four inserts belong together: an exception before Commit leaves none of them behind.
        tq::db::Transaction tx(m_db);
        m_db.Execute("INSERT INTO Contingency (ID, Name, Active, Commitment, Dispatch, MaxLimit) "
                     "SELECT ?1, ?2, Active, Commitment, Dispatch, MaxLimit FROM Contingency WHERE ID = ?3",
                     {id, name, sourceId});
        m_db.Execute("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) "
                     "SELECT ?1, BranchID, Rating, CheckLineType FROM ContingencyCheckLines WHERE ContingencyID = ?2",
                     {id, sourceId});
        m_db.Execute("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, Status, OutageType, LoadID) "
                     "SELECT ?1, BranchID, Status, OutageType, LoadID FROM ContingencyDefinition "
                     "WHERE ContingencyID = ?2", {id, sourceId});
        m_db.Execute("INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) "
                     "SELECT ?1, BusID, Weight FROM ContingencyBusList WHERE ContingencyID = ?2", {id, sourceId});
        tx.Commit();
    } catch (const std::exception& e) {
        // The copy is undone; the list stays as it was.
        prompt.MessageBox(e.what(), MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    Refresh(prompt);
    return true;
}

// Opens no transaction of its own, so the caller has to hold one if the deletes are to succeed or
// fail together. Every dependent table must be covered here: NextId can give the same ID to a
// later contingency, which would then take over the rows left behind.
void DeleteContingencyRows(tq::db::Connection& db, const tq::db::Value& id) {
    const tq::db::Params p{id};
    db.Execute("DELETE FROM Contingency WHERE ID = ?1", p);
    db.Execute("DELETE FROM ContingencyCheckLines WHERE ContingencyID = ?1", p);
    db.Execute("DELETE FROM ContingencyDefinition WHERE ContingencyID = ?1", p);
    db.Execute("DELETE FROM ContingencyBusList WHERE ContingencyID = ?1", p);
    db.Execute("DELETE FROM Ownership_Contingency WHERE ContingencyID = ?1", p);
    // Temporal_Data also holds rows of interfaces, which may have the same ID; the Type keeps them
    // out of this delete.
    db.Execute("DELETE FROM Temporal_Data WHERE ID = ?1 AND Type = 'CONTINGENCY'", p);
}

bool ContingencyList::Delete(Prompt& prompt, int index) {
    // Pick makes the item current before the question, so it stays current when the answer is No.
    if (!Pick(prompt, index)) return false;
    if (!prompt.Question("Are you sure you want to delete Contingency '" + m_currentName + "'?", MsgIcon::None,
                         "Confirm delete"))
        return false;
    try {
        tq::db::Transaction tx(m_db);
        DeleteContingencyRows(m_db, tq::db::Value(m_currentId));
        tx.Commit();
    } catch (const std::exception& e) {
        // The delete is undone; the list stays as it was.
        prompt.MessageBox(std::string("In cmdDelete!  ") + e.what());
        return false;
    }
    Refresh(prompt);
    return true;
}

// The table is written first: if the update throws, the flag in memory still agrees with the row.
// No Refresh is needed, as the scope does not depend on the flag.
void ContingencyList::SetMonitored(int index, bool on) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    m_db.Execute("UPDATE Contingency SET Active = ?1 WHERE ID = ?2", {on, m_items[index].id});
    m_items[index].active = on;
}

void ContingencyList::SetAllMonitored(bool on) {
    for (std::size_t i = 0; i < m_items.size(); ++i) SetMonitored(static_cast<int>(i), on);
}

bool ContingencyList::Close(Prompt& prompt, const std::vector<int>& order) {
    std::vector<std::string> names;
    // The names come out in the order shown, with the flags and scopes held in memory; the tables
    // are not read again here.
    for (const std::size_t i : ShownIndexes(m_items.size(), order))
        if (m_items[i].active && m_items[i].scope == "External") names.push_back(m_items[i].name);
    return CloseWithExternalLog(prompt, m_casePath, "MonitoredContingency_Log.txt",
                                "The following EXTERNAL Contingencies were selected to be monitored:",
                                "There are EXTERNAL Contingencies were monitored. Please refer to the following file:",
                                names, true, openLog);
}

}  // namespace tq::app
