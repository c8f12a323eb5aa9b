// Post-contingency events: the event list and the event editor's model. An
// event is a PostContingency row with its circuit, unit and load-transfer
// rows (keyed by ContingencyID). Every value is bound; messages are the
// forms' own texts and go through the prompt.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

// Creates the post-contingency tables a case lacks (the forms' first step);
// a table that fails is reported through the prompt. False when one failed.
bool PreparePostContTables(tq::db::Connection& db, Prompt& prompt, const std::string& caseFolder);

// Event list ------------------------------------------------------------------

struct PostContEvent {
    long long id = 0;
    std::string name;
    bool active = false;
};

// Every event in table order (ID).
std::vector<PostContEvent> ListPostContEvents(tq::db::Connection& db);
// The check box of an item: every event of that exact name.
void SetPostContEventActive(tq::db::Connection& db, const std::string& name, bool active);
void SetAllPostContEventsActive(tq::db::Connection& db, bool active);
// "Are you sure you want to delete Contingency '<name>'?" (title "Confirm
// delete"), then the event of that ID and its detail rows in one
// transaction. False when the user said No.
bool DeletePostContEvent(tq::db::Connection& db, Prompt& prompt, long long id, const std::string& name);
// "Are you sure you want to delete ALL contingencies?", then every event and
// detail row in one transaction; territories stay.
bool DeleteAllPostContEvents(tq::db::Connection& db, Prompt& prompt);

// Event editor -----------------------------------------------------------------

// One row of an editor list: its columns as shown and whether it is selected.
struct PostContItem {
    std::vector<std::string> cols;
    bool selected = false;
};
using PostContList = std::vector<PostContItem>;

class PostContEventEditor {
public:
    // Loads a new event (name empty after trimming) or the event of that
    // name. False after "Error in Contingency table!" (the editor closes).
    bool Load(tq::db::Connection& db, Prompt& prompt, const std::string& activeName);

    // The fields of the form.
    std::string name;
    std::string description;
    std::string frequency;
    std::string duration;
    bool active = true;
    std::vector<std::string> territories;  // the combo's entries
    std::string territory;                 // the combo's text ("" none)

    // Branches: FromBusID, FromKV, ToBusID, ToKV, CKT (+ Operation in the event).
    PostContList branches, eventBranches;
    // Units: BusID, BusKV, GenID (+ Outage(%), Outage(MW) in the event).
    PostContList units, eventUnits;
    // From buses and to buses (BusID, KV); transfers: FromBID, FromKV, ToBID,
    // ToKV, Transfer(%).
    PostContList fromBuses, toBuses, transfers;

    long long Id() const { return m_id; }
    bool IsNew() const { return m_add; }

    // Selected rows move between the lists, in list order; each list stays
    // sorted by its first column.
    void AddBranches();
    void RemoveBranches();
    void AddUnits();
    void RemoveUnits();
    // The selected from buses move to the last selected to bus (every
    // selected to bus leaves its list). With no to bus selected it answers
    // "Please select a To Bus first." and moves nothing.
    std::string AddTransfers();
    void RemoveTransfers();
    // "OPEN"/"CLOSE" on the first selected event circuit; "Please select a
    // branch first." when none.
    std::string SetOperation(bool open);
    // Asks the signed change of the first selected event unit (percent or
    // MW); the other column becomes "0". Messages through the prompt.
    void SetCapacityChange(Prompt& prompt, bool percent);
    void SetLoadTransfer(Prompt& prompt);

    // OK: validates and writes the event row and its three kinds of rows in
    // one transaction. True when written (the form closes); false after a
    // message, with nothing written.
    bool Apply(tq::db::Connection& db, Prompt& prompt);

private:
    void FillLists(tq::db::Connection& db, Prompt& prompt);
    long long m_id = 0;
    bool m_add = true;
};

}  // namespace tq::app
