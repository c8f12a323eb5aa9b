// Nomograms: the list ("Nomogram Monitoring Configuration") and the
// definition editor ("Nomogram Definition") with its items.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/shell/KeptValue.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

struct NomogramRow {
    long long id = 0;
    std::string name;
    std::string limitUC, limitED, penaltyUC, penaltyED;
    bool active = false;
    std::string scope;
};

class NomogramList {
public:
    NomogramList(tq::db::Connection& db, std::string casePath);

    const std::vector<NomogramRow>& Rows() const { return m_rows; }
    bool EditDeleteEnabled() const { return !m_rows.empty(); }
    void Refresh();
    // A click makes the row current.
    void Click(int index);
    long long CurrentId() const { return m_currentId; }
    const std::string& CurrentName() const { return m_currentName; }
    bool CurrentActive() const { return m_currentActive; }
    int CurrentIndex() const;

    // Add: the next ID with "Nomogram_<ID>", 9999, 9999, active, 1000, 1000;
    // returns the ID (the caller opens the editor on it).
    long long Add();
    // Edit: false after "You must select a nomogram from the list to edit!".
    bool CanEdit(Prompt& prompt);
    // True when the deletion was confirmed (the rows are then read again).
    bool Delete(Prompt& prompt);
    void SetMonitored(int index, bool on);
    // order: the rows' indexes in the list's order as shown (empty: in ID
    // order); the log names the nomograms in that order.
    bool Close(Prompt& prompt, const std::vector<int>& order = {});

    std::function<void(const std::string&)> openLog;

private:
    tq::db::Connection& m_db;
    std::string m_casePath;
    std::vector<NomogramRow> m_rows;
    long long m_currentId = 0;
    std::string m_currentName;
    bool m_currentActive = false;
};

// The item type texts by NomogramDef.Type 0..5.
const std::vector<std::string>& NomogramItemTypes();

struct NomogramItem {
    std::string name;
    std::string type;   // text of NomogramItemTypes
    std::string coeff;  // as typed
    long long key = 0;
    KeptValue<std::string> storedCoeff;  // as read (none for an item added)
};

struct PickRow {
    long long key = 0;
    std::vector<std::string> cols;
};

class NomogramEditor {
public:
    NomogramEditor(tq::db::Connection& db, long long nomogramId, std::string name, bool active);

    std::string name;
    bool active = false;
    std::string limitUC, limitED, penaltyUC, penaltyED;
    std::vector<NomogramItem> items;

    // Pick lists: generators ("UnitName", "BusID", "BusName", "UnitID",
    // "BuskV"), interfaces ("Name"), load buses ("BusName", "BusID", "KV"),
    // load areas ("Area", "Region").
    std::vector<PickRow> generators, interfaces, loadBuses, areas;
    // Why a pick list could not be filled ("Error in InitListGenerator!" and
    // the description, ...): the dialog shows these; the other lists load.
    std::vector<std::string> loadErrors;

    // The picks of the item face: a row index of the list, -1 for none.
    int pickedUnit = -1;
    int pickedInterface = -1;
    int pickedBus = -1;
    int selectedArea = -1;

    // "Add" of the item face for option 0..5.
    void AddItem(Prompt& prompt, int option);
    void EditCoefficient(Prompt& prompt, int row);
    void DeleteItem(Prompt& prompt, int row);
    // OK: checks, then the row, the renamed date-keyed values and the items
    // (in order: the item list's shown order, item indexes) in one
    // transaction. True when saved.
    bool Ok(Prompt& prompt, const std::vector<int>& order = {});

private:
    void LoadPickLists();

    tq::db::Connection& m_db;
    long long m_id;
    std::string m_rememberedName;
    // The flag, limits and penalties as read: saved back as stored while
    // unchanged.
    KeptValue<bool> m_keptActive;
    KeptValue<std::string> m_keptLimitUC, m_keptLimitED, m_keptPenaltyUC, m_keptPenaltyED;
};

}  // namespace tq::app
