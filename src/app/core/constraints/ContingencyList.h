// The contingency list ("Contingency Monitoring Configuration"): every
// contingency with its monitoring flag and scope; add, duplicate, delete,
// monitoring switches, and the closing log of monitored external
// contingencies. While the list exists it holds the bus/branch graph that the
// definition editor's island check works on.
#pragma once

#include "app/core/constraints/ConstraintScope.h"
#include "app/core/network/CheckIslanding.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
class Value;
}

namespace tq::app {

class Prompt;

struct ContingencyItem {
    long long id = 0;
    std::string name;
    bool active = false;
    std::string scope;
};

// The indexes 0..count-1 in the order given (out-of-range ones left out);
// with no order, in their own order.
std::vector<std::size_t> ShownIndexes(std::size_t count, const std::vector<int>& order);

// Writes a log of monitored external elements ("The following EXTERNAL ...
// were selected to be monitored:", then "    '<name>'" per element, CRLF
// lines, with a closing empty line when trailingEmptyLine) and asks whether
// to open it. True when the form may close: no element, or the answer No.
// Yes opens the log through openLog and keeps the form open.
bool CloseWithExternalLog(Prompt& prompt, const std::string& casePath, const std::string& fileName,
                          const std::string& heading, const std::string& question,
                          const std::vector<std::string>& names, bool trailingEmptyLine,
                          const std::function<void(const std::string&)>& openLog);

// Deletes a contingency with what belongs to it: its outages, monitored
// lines and interfaces, substitute buses, ownership rows and date-keyed
// values. The editors and the imports that drop contingencies use it.
void DeleteContingencyRows(tq::db::Connection& db, const tq::db::Value& id);

class ContingencyList {
public:
    // Loads the scope lists, the element lists and the list, then builds the
    // island graph of the case (an empty Bus table leaves it unbuilt).
    ContingencyList(tq::db::Connection& db, std::string casePath);
    ~ContingencyList();
    ContingencyList(const ContingencyList&) = delete;
    ContingencyList& operator=(const ContingencyList&) = delete;

    // In ID order.
    const std::vector<ContingencyItem>& Items() const { return m_items; }
    bool EditDeleteEnabled() const { return !m_items.empty(); }
    // The item of the current name, -1 when none.
    int CurrentIndex() const;
    const std::string& CurrentName() const { return m_currentName; }
    long long CurrentId() const { return m_currentId; }

    // Reads the element lists and rebuilds the list.
    void Refresh();
    // The same; an error is shown as "Error in ContingencyListRefresh!" and its
    // description, the list keeping what was read.
    void Refresh(Prompt& prompt);
    // Makes the item the current contingency; false (with the message) when
    // index is -1. "error occers in database!" when its row is gone: false.
    bool Pick(Prompt& prompt, int index);
    // Set by Pick when the picked name is in no row: the form then closes.
    bool LostRow() const { return m_lostRow; }
    // Add: the name dialog (formIndex 15), checks, the new row. True when
    // the row was added and the list read again; a cancelled or refused
    // name leaves the list as it is.
    bool Add(Prompt& prompt);
    // Duplicate of the item at index (nothing for -1). True when the copy
    // was made and the list read again.
    bool Duplicate(Prompt& prompt, int index);
    // Delete of the item at index, after the question; with its substitute
    // buses, ownership rows and date-keyed values, in one transaction. True
    // when the rows were deleted and the list read again.
    bool Delete(Prompt& prompt, int index);
    void SetMonitored(int index, bool on);
    void SetAllMonitored(bool on);
    // True when the form may unload. order: the items' indexes in the list's
    // order as shown (empty: in ID order); the log names them in that order.
    bool Close(Prompt& prompt, const std::vector<int>& order = {});

    CheckIslanding& Graph() { return m_graph; }
    const BranchScopeLists& ScopeLists() const { return m_scopes; }
    // Opens logs (default: the desktop's text viewer); tests replace it.
    std::function<void(const std::string&)> openLog;

private:
    long long NextId();
    bool NameUsed(const std::string& name);

    tq::db::Connection& m_db;
    std::string m_casePath;
    CheckIslanding m_graph;
    BranchScopeLists m_scopes;
    std::map<long long, std::pair<std::vector<long long>, std::vector<long long>>> m_elements;
    std::vector<ContingencyItem> m_items;
    std::string m_currentName;
    long long m_currentId = 0;
    bool m_lostRow = false;
};

}  // namespace tq::app
