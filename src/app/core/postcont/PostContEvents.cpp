/*
 * Keeps the post-contingency events of a case: listing, activating and deleting them directly in
 * the database, and editing one event through PostContEventEditor. Load reads the event and fills
 * pairs of lists, what the event contains against what could still be added. The add, remove and
 * set methods only move or change rows of text in those lists, and nothing reaches the database
 * until Apply writes the event and its child rows in one transaction. Rows are addressed by column
 * position, so the column order of the queries, the moves and Apply have to agree.
 */
#include "app/core/postcont/PostContEvents.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "app/core/network/ReserveCommands.h"
#include "app/core/postcont/PostContCommon.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/shell/Registry.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/schema/UpdateCaseDatabase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/NumberText.h"

namespace tq::app {

namespace {

// Orders by the first column as text, not as a number: bus "1001" comes before "101". Rows with
// equal first columns keep the order they had. A row must have at least one column, or at(0)
// throws.
void SortList(PostContList& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const PostContItem& a, const PostContItem& b) { return a.cols.at(0) < b.cols.at(0); });
}

// Moves the selected rows of `from` to the end of `to` (deselected), keeping
// `keep` columns (all when 0) and appending `extra`.
void MoveSelected(PostContList& from, PostContList& to, std::size_t keep, const std::vector<std::string>& extra) {
    PostContList rest;
    for (PostContItem& item : from) {
        if (!item.selected) {
            rest.push_back(std::move(item));
            continue;
        }
        PostContItem moved;
        moved.cols = item.cols;
        // Cuts off columns that only the source list has before the new ones are appended. An
        // event branch of six columns goes back to the five of the available list, while a branch
        // being added already has five and loses nothing.
        if (keep > 0 && moved.cols.size() > keep) moved.cols.resize(keep);
        moved.cols.insert(moved.cols.end(), extra.begin(), extra.end());
        to.push_back(std::move(moved));
    }
    // The rows left behind keep their order, so only the receiving list needs sorting.
    from = std::move(rest);
    SortList(to);
}

// The SQL must take the event ID as its one parameter, and its column order becomes the positions
// that the editor reads with at(). The column numbered boolColumn is shown as CLOSE for true and
// OPEN for false, and Apply turns it back the same way.
PostContList Query(db::Connection& db, const char* sql, long long id, int boolColumn = -1) {
    PostContList list;
    db::Statement st(db, sql);
    st.BindInt64(1, id);
    while (st.Step()) {
        PostContItem item;
        for (int c = 0; c < st.ColumnCount(); ++c) {
            if (c == boolColumn)
                item.cols.push_back(st.GetBool(c) ? "CLOSE" : "OPEN");
            else
                item.cols.push_back(CellText(st, c));
        }
        list.push_back(std::move(item));
    }
    // The order given in the SQL survives only among rows with the same first column.
    SortList(list);
    return list;
}

// A double column as text: every digit the value needs, so that an OK
// without an edit writes the same number back.
std::string DoubleCellText(const db::Statement& st, int column) {
    switch (st.ColumnType(column)) {
    case db::ValueType::Null: return {};
    case db::ValueType::Integer:
    case db::ValueType::Real: return NumberText(st.GetDouble(column));
    default: return st.GetText(column);
    }
}

// The result points into the list and is valid only until the list is changed. It is null when no
// row is selected.
PostContItem* FirstSelected(PostContList& list) {
    for (PostContItem& item : list)
        if (item.selected) return &item;
    return nullptr;
}

}  // namespace

bool PreparePostContTables(db::Connection& db, Prompt& prompt, const std::string& caseFolder) {
    schema::UpgradeHost host;
    host.prompt = &prompt;
    host.caseFolder = caseFolder;
    return schema::CreatePostContingencyTables(db, host);
}

std::vector<PostContEvent> ListPostContEvents(db::Connection& db) {
    std::vector<PostContEvent> out;
    db::Statement st(db, "SELECT ID, Name, Active FROM PostContingency ORDER BY ID");
    while (st.Step()) out.push_back({st.GetInt64(0), st.GetText(1), st.GetBool(2)});
    return out;
}

// Matched by name and not by ID, so every row with that name gets the flag. Apply refuses a name
// that another event already has.
void SetPostContEventActive(db::Connection& db, const std::string& name, bool active) {
    db.Execute("UPDATE PostContingency SET Active = ?1 WHERE Name = ?2", {active, name});
}

void SetAllPostContEventsActive(db::Connection& db, bool active) {
    db.Execute("UPDATE PostContingency SET Active = ?1", {active});
}

bool DeletePostContEvent(db::Connection& db, Prompt& prompt, long long id, const std::string& name) {
    if (!prompt.Question("Are you sure you want to delete Contingency '" + Trimmed(name) + "'?", MsgIcon::None,
                         "Confirm delete"))
        return false;
    // The event and its circuits, units and loads belong together, so the commit is reached only
    // after all four deletes have passed.
    db::Transaction tr(db);
    db.Execute("DELETE FROM PostContingency WHERE ID = ?1", {id});
    for (const char* table : {"PostContingencyCircuits", "PostContingencyUnits", "PostContingencyLoads"})
        db.Execute(std::string("DELETE FROM ") + table + " WHERE ContingencyID = ?1", {id});
    tr.Commit();
    return true;
}

bool DeleteAllPostContEvents(db::Connection& db, Prompt& prompt) {
    if (!prompt.Question("Are you sure you want to delete ALL contingencies?", MsgIcon::None, "Confirm delete"))
        return false;
    db::Transaction tr(db);
    // The monitored territories are not among these tables and stay in the case.
    for (const char* table :
         {"PostContingency", "PostContingencyCircuits", "PostContingencyUnits", "PostContingencyLoads"})
        db.Execute(std::string("DELETE FROM ") + table);
    tr.Commit();
    return true;
}

// Editor ------------------------------------------------------------------------

bool PostContEventEditor::Load(db::Connection& db, Prompt& prompt, const std::string& activeName) {
    // A name that is empty or only blanks starts a new event, any other name opens an existing
    // one.
    const std::string wanted = Trimmed(activeName);
    if (wanted.empty()) {
        m_add = true;
        // Takes the number after the highest ID: with events 1, 2 and 5 the new one is 6, and in
        // an empty table it is 1. No row is inserted yet, so closing the editor without Apply
        // leaves the table as it was.
        m_id = db.Scalar("SELECT COALESCE(MAX(ID), 0) + 1 FROM PostContingency").AsInt64();
        name = "Contingency # " + std::to_string(m_id);
        description.clear();
        frequency = "1.0";
        duration = "0.0";
        active = true;
    } else {
        m_add = false;
        db::Statement st(db,
                         "SELECT ID, Active, Description, Frequency, Duration FROM PostContingency WHERE Name = ?1 "
                         "ORDER BY ID");
        st.BindText(1, wanted);
        if (!st.Step()) {
            prompt.MessageBox("Error in Contingency table!");
            return false;
        }
        name = activeName;
        m_id = st.GetInt64(0);
        active = st.GetBool(1);
        description = st.GetText(2);
        frequency = DoubleCellText(st, 3);
        duration = DoubleCellText(st, 4);
    }
    // Has to follow the choice of m_id above, since each list query binds it. For a new ID without
    // child rows the event's own lists come out empty.
    FillLists(db, prompt);
    territories.clear();
    territory.clear();
    // The territory list reports its own error; the editor still opens.
    try {
        db::Statement terr(db, "SELECT Name FROM PostContingencyMonTerr ORDER BY ID");
        while (terr.Step()) territories.push_back(terr.GetText(0));
        // A new event has no row yet, and an event may have a MonTerrID that matches no territory.
        // Both leave territory empty.
        db::Statement mine(db,
                           "SELECT t.Name FROM PostContingency p JOIN PostContingencyMonTerr t ON t.ID = p.MonTerrID "
                           "WHERE p.ID = ?1");
        mine.BindInt64(1, m_id);
        while (mine.Step()) territory = mine.GetText(0);
    } catch (const std::exception& e) {
        prompt.MessageBox("Error Occured. Err=" + ErrorDescription(e));
    }
    return true;
}

void PostContEventEditor::FillLists(db::Connection& db, Prompt& prompt) {
    // A list that fails to load says so and stays empty; the others load.
    const auto fill = [&](PostContList& list, const char* failure, const char* sql, int boolColumn = -1) {
        try {
            list = Query(db, sql, m_id, boolColumn);
        } catch (const std::exception& e) {
            list.clear();
            prompt.MessageBox(std::string(failure) + ErrorDescription(e));
        }
    };
    // Branches not yet in the event. The IS NOT NULL matters: in SQL, NOT IN against a set that
    // contains a NULL is not true for any value, so one such row would empty the list. Apply can
    // store a NULL TQBranchID when it finds no matching branch. The lists of units and buses below
    // guard against NULL in the same way.
    fill(branches, "Error in generating list of unaffected branches -- ",
         "SELECT br.FromBus, fb.BaseKV, br.ToBus, tb.BaseKV, br.CKT FROM Branch br "
         "JOIN Bus fb ON fb.BusID = br.FromBus JOIN Bus tb ON tb.BusID = br.ToBus "
         "WHERE br.BranchID NOT IN (SELECT TQBranchID FROM PostContingencyCircuits "
         "WHERE ContingencyID = ?1 AND TQBranchID IS NOT NULL) ORDER BY br.BranchID");
    // Columns 0 to 4 are laid out as in the available branches, so rows can move between the two
    // lists. Column 5 is the operation, which the last argument has translated to OPEN or CLOSE.
    fill(eventBranches, "Error in generating contingency branches -- ",
         "SELECT br.FromBus, fb.BaseKV, br.ToBus, tb.BaseKV, br.CKT, c.Operation "
         "FROM PostContingencyCircuits c JOIN Branch br ON br.BranchID = c.TQBranchID "
         "JOIN Bus fb ON fb.BusID = br.FromBus JOIN Bus tb ON tb.BusID = br.ToBus "
         "WHERE c.ContingencyID = ?1 ORDER BY c.rowid",
         5);
    // Only generators with ServiceStatus -1 are offered. The event's own units below are not
    // filtered by status, so a unit already in the event is listed whatever its status is.
    fill(units, "Error in generating list of unaffected generators -- ",
         "SELECT g.BusID, b.BaseKV, g.GeneratorID FROM Generator g JOIN Bus b ON b.BusID = g.BusID "
         "WHERE g.ServiceStatus = -1 AND g.GeneratorKey NOT IN (SELECT TQGenID FROM PostContingencyUnits "
         "WHERE ContingencyID = ?1 AND TQGenID IS NOT NULL) ORDER BY g.GeneratorKey");
    // Column 3 is the change in percent and column 4 the change in MW, the two cells that
    // SetCapacityChange edits and Apply reads.
    fill(eventUnits, "Error in generating contingency generators -- ",
         "SELECT u.Bus, b.BaseKV, u.UnitID, u.CapChangeInPer, u.CapChangeInMW "
         "FROM PostContingencyUnits u JOIN Bus b ON b.BusID = u.Bus WHERE u.ContingencyID = ?1 "
         "ORDER BY u.rowid");
    // From and To buses are left out independently: a bus that gives load in this event is still
    // offered as a receiving bus, and the other way round.
    fill(fromBuses, "Error in generating list of From Buses -- ",
         "SELECT BusID, BaseKV FROM Bus WHERE BusID NOT IN (SELECT BusID FROM PostContingencyLoads "
         "WHERE ContingencyID = ?1 AND BusID IS NOT NULL) ORDER BY BusID");
    fill(toBuses, "Error in generating list of To Buses -- ",
         "SELECT BusID, BaseKV FROM Bus WHERE BusID NOT IN (SELECT ToBusID FROM PostContingencyLoads "
         "WHERE ContingencyID = ?1 AND ToBusID IS NOT NULL) ORDER BY BusID");
    // Each row holds the giving bus with its voltage, the receiving bus with its voltage, and the
    // percentage in column 4. AddTransfers builds its rows in the same shape.
    fill(transfers, "Error in generating contingency load transfer -- ",
         "SELECT l.BusID, fb.BaseKV, l.ToBusID, tb.BaseKV, l.LoadChangeInPer FROM PostContingencyLoads l "
         "JOIN Bus fb ON fb.BusID = l.BusID JOIN Bus tb ON tb.BusID = l.ToBusID "
         "WHERE l.ContingencyID = ?1 ORDER BY l.rowid");
}

// The appended text becomes column 5, so a branch enters the event as a trip until SetOperation
// changes it.
void PostContEventEditor::AddBranches() { MoveSelected(branches, eventBranches, 5, {"OPEN"}); }
// Keeping five columns drops the operation. A branch removed and added again starts as OPEN once
// more.
void PostContEventEditor::RemoveBranches() { MoveSelected(eventBranches, branches, 5, {}); }
// A unit enters the event with its full capacity out: -100 in the percent column and 0 in the MW
// column.
void PostContEventEditor::AddUnits() { MoveSelected(units, eventUnits, 3, {"-100", "0"}); }
void PostContEventEditor::RemoveUnits() { MoveSelected(eventUnits, units, 3, {}); }

// Pairs the selected From buses with one To bus. With From buses 101 and 102 and To bus 205
// selected, transfers gains the rows 101 to 205 and 102 to 205, each at 100 percent. The return
// value is the message to show, empty on success.
std::string PostContEventEditor::AddTransfers() {
    const PostContItem* target = nullptr;
    for (const PostContItem& item : toBuses)
        if (item.selected) target = &item;
    if (!target) return "Please select a To Bus first.";
    // Copied because target points into toBuses, whose rows are moved out and replaced just below.
    const std::vector<std::string> to = target->cols;
    PostContList rest;
    for (PostContItem& item : toBuses)
        if (!item.selected) rest.push_back(std::move(item));
    toBuses = std::move(rest);
    // The two From columns, the two To columns and the percentage make the five columns that the
    // transfer query delivers.
    MoveSelected(fromBuses, transfers, 2, {to.at(0), to.at(1), "100"});
    return {};
}

// Splits each selected transfer into its two halves: columns 0 and 1 return to the From buses,
// columns 2 and 3 to the To buses. The percentage is dropped, and both lists are sorted again
// because the rows were added at their ends.
void PostContEventEditor::RemoveTransfers() {
    PostContList rest;
    for (PostContItem& item : transfers) {
        if (!item.selected) {
            rest.push_back(std::move(item));
            continue;
        }
        fromBuses.push_back({{item.cols.at(0), item.cols.at(1)}, false});
        toBuses.push_back({{item.cols.at(2), item.cols.at(3)}, false});
    }
    transfers = std::move(rest);
    SortList(fromBuses);
    SortList(toBuses);
}

// Changes only the first selected branch, and only in the list. Returns the message to show, or an
// empty text when the change was made.
std::string PostContEventEditor::SetOperation(bool open) {
    PostContItem* item = FirstSelected(eventBranches);
    if (!item) return "Please select a branch first.";
    item->cols.at(5) = open ? "OPEN" : "CLOSE";
    return {};
}

// Percent and MW exclude each other, so entering one sets the other to 0. A unit added at -100
// percent and then given -50 MW holds 0 and -50, which Apply stores as an MW change. Only the
// first selected unit is changed.
void PostContEventEditor::SetCapacityChange(Prompt& prompt, bool percent) {
    PostContItem* item = FirstSelected(eventUnits);
    if (!item) {
        prompt.MessageBox("Please select a generator first.");
        return;
    }
    const std::size_t col = percent ? 3 : 4;
    InputRequest request;
    request.caption = percent ? "Outaged Capacity In Percentage" : "Outaged Capacity In MW";
    request.prompt = "Input a singed number(minus for outage):";
    request.preselected = FormatSingle(static_cast<float>(LeadingNumber(item->cols.at(col))));
    const std::optional<std::string> answer = prompt.Input1(request);
    const std::string text = answer ? Trimmed(*answer) : std::string();
    // A cancelled dialog and a blank answer both end up as empty text and leave the unit as it is.
    if (text.empty()) return;
    double value = 0;
    if (!TryParseNumber(text, value)) {
        prompt.MessageBox("Eccor occured. Err=Type mismatch: '" + text + "' is not a number");
        return;
    }
    // Goes through single precision, the same width Apply uses when it reads the cell.
    item->cols.at(col) = FormatSingle(static_cast<float>(value));
    item->cols.at(percent ? 4 : 3) = "0";
}

// Works as SetCapacityChange does, but on the percentage in column 4 of the first selected
// transfer, with no second cell to reset. A cancelled, blank or unreadable answer leaves the row
// unchanged.
void PostContEventEditor::SetLoadTransfer(Prompt& prompt) {
    PostContItem* item = FirstSelected(transfers);
    if (!item) {
        prompt.MessageBox("Please select a Load Transfer first.");
        return;
    }
    InputRequest request;
    request.caption = "Load Trasnsfer In Percentage";
    request.prompt = "Input a percentage for load transfer:";
    request.preselected = FormatSingle(static_cast<float>(LeadingNumber(item->cols.at(4))));
    const std::optional<std::string> answer = prompt.Input1(request);
    const std::string text = answer ? Trimmed(*answer) : std::string();
    if (text.empty()) return;
    double value = 0;
    if (!TryParseNumber(text, value)) {
        prompt.MessageBox("Eccor occured. Err=Type mismatch: '" + text + "' is not a number");
        return;
    }
    item->cols.at(4) = FormatSingle(static_cast<float>(value));
}

// Checks the event first and then writes it in a single transaction, replacing its child rows with
// what the lists hold now. Returns false after showing a message when a check or a write fails.
// The lists are not changed in either case, so the user can correct the event and apply again.
bool PostContEventEditor::Apply(db::Connection& db, Prompt& prompt) {
    if (name.empty()) {
        prompt.MessageBox("Please give a name to the current contingency!");
        return false;
    }
    const char* const failedEvent = "Error in uptating post-contingencies -- ";
    try {
        // Leaving out the event's own ID lets an existing event be saved under its present name.
        // BINARY compares letter case too, so "Line A" and "LINE A" count as two names.
        if (db.Scalar("SELECT COUNT(*) FROM PostContingency WHERE Name = ?1 COLLATE BINARY AND ID <> ?2", {name, m_id})
                .AsInt64() > 0) {
            prompt.MessageBox("Contingency Name already exists, please choose another one.");
            return false;
        }
    } catch (const std::exception& e) {
        prompt.MessageBox(failedEvent + ErrorNumberAndDescription(e));
        return false;
    }
    // Load transfers do not count here: an event needs at least one branch or unit, even if it
    // moves load.
    if (eventBranches.empty() && eventUnits.empty()) {
        prompt.MessageBox("No Outage events in Contingency.", MsgButtons::OK, MsgIcon::Information,
                          "Post Contingency Definition");
        return false;
    }
    // Collected during the write and shown after the transaction has ended, so no dialog waits for
    // the user while it is open.
    std::vector<std::string> notices;
    // A caller may already have a transaction open. The handler rolls back to this depth and
    // leaves the outer ones alone.
    const int level = db.TransDepth();
    // Each kind of rows words its own failure; all of them roll back.
    std::string failed = failedEvent;
    // Together with failed it is set ahead of a stage whose wording differs, which is how the
    // single handler below knows what to say. True adds the error number to the description.
    bool numbered = true;
    try {
        db::Transaction tr(db);
        // The name and description are held to their columns' widths.
        CheckTextWidth("case", "PostContingency", "Name", name);
        CheckTextWidth("case", "PostContingency", "Description", description);
        const double freq = LeadingNumber(frequency);
        const double dur = LeadingNumber(duration);
        if (m_add)
            db.Execute("INSERT INTO PostContingency (ID, Name, Description, Frequency, Duration, Active) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                       {m_id, name, description, freq, dur, active});
        else
            db.Execute("UPDATE PostContingency SET Name = ?1, Description = ?2, Frequency = ?3, Duration = ?4, "
                       "Active = ?5 WHERE ID = ?6",
                       {name, description, freq, dur, active, m_id});
        failed = "Error Occured. Error=";
        numbered = false;
        // An empty territory, or a name that no longer has a row, is stored as 0.
        long long terrId = 0;
        if (!territories.empty() && !territory.empty()) {
            const db::Value v =
                db.Scalar("SELECT ID FROM PostContingencyMonTerr WHERE Name = ?1 ORDER BY ID LIMIT 1", {territory});
            terrId = v.IsNull() ? 0 : v.AsInt64();
        }
        db.Execute("UPDATE PostContingency SET MonTerrID = ?1 WHERE ID = ?2", {terrId, m_id});

        failed = "Error in updating post-contingency circuit table -- ";
        numbered = true;
        // The lists hold the full content of the event, so old rows are removed and the present
        // ones inserted instead of being compared. The units and loads below are handled the same
        // way.
        db.Execute("DELETE FROM PostContingencyCircuits WHERE ContingencyID = ?1", {m_id});
        {
            db::Statement find(db, "SELECT BranchID FROM Branch WHERE FromBus = ?1 AND ToBus = ?2 AND CKT = ?3 "
                                   "ORDER BY BranchID LIMIT 1");
            db::Statement ins(db, "INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, "
                                  "CktID, Operation) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            // Counted from 1, so the first row of the list is named as # 1 in a notice.
            int n = 0;
            for (const PostContItem& item : eventBranches) {
                ++n;
                // Columns 1 and 3 are the bus voltages. They serve the display only and are not
                // written.
                const long long from = exchange::LeadingWhole(item.cols.at(0));
                const long long to = exchange::LeadingWhole(item.cols.at(2));
                find.Reset();
                find.BindAll({from, to, item.cols.at(4)});
                // Stays NULL when no branch matches. The row is still inserted with its buses and
                // circuit, and the user gets a notice instead of a failed save.
                db::Value branchId;
                if (find.Step())
                    branchId = find.GetValue(0);
                else
                    notices.push_back("BranchID not found for contingency branch # " + std::to_string(n) + "!");
                ins.Reset();
                // The operation is stored as true for CLOSE and false for OPEN, the reverse of the
                // translation in Query.
                ins.BindAll({m_id, branchId, from, to, item.cols.at(4), item.cols.at(5) != "OPEN"});
                ins.Execute();
            }
        }
        failed = "Error in updating post-contingency unit table -- ";
        db.Execute("DELETE FROM PostContingencyUnits WHERE ContingencyID = ?1", {m_id});
        {
            db::Statement find(db, "SELECT GeneratorKey FROM Generator WHERE BusID = ?1 AND GeneratorID = ?2 "
                                   "ORDER BY GeneratorKey LIMIT 1");
            db::Statement ins(db, "INSERT INTO PostContingencyUnits (ContingencyID, TQGenID, Bus, UnitID, "
                                  "CapChangeUnit, CapChangeInPer, CapChangeInMW) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            int n = 0;
            for (const PostContItem& item : eventUnits) {
                ++n;
                const long long bus = exchange::LeadingWhole(item.cols.at(0));
                const float p = static_cast<float>(LeadingNumber(item.cols.at(3)));
                const float m = static_cast<float>(LeadingNumber(item.cols.at(4)));
                find.Reset();
                find.BindAll({bus, item.cols.at(2)});
                db::Value genKey;
                if (find.Step())
                    genKey = find.GetValue(0);
                else
                    notices.push_back("GeneratorKey not found for contingency unit # " + std::to_string(n) + "!");
                ins.Reset();
                // The percentage decides which kind of change is stored. Cells of -100 and 0 give
                // CapChangeUnit 1 with -100 percent, cells of 0 and -50 give CapChangeUnit 2 with
                // -50 MW. A unit with 0 in both is stored as an MW change of 0. The column not in
                // use is written as 0.
                if (p == 0.0f)
                    ins.BindAll({m_id, genKey, bus, item.cols.at(2), 2, 0.0, static_cast<double>(m)});
                else
                    ins.BindAll({m_id, genKey, bus, item.cols.at(2), 1, static_cast<double>(p), 0.0});
                ins.Execute();
            }
        }
        failed = "Error in updating post-contingency bus table -- ";
        db.Execute("DELETE FROM PostContingencyLoads WHERE ContingencyID = ?1", {m_id});
        {
            db::Statement ins(db, "INSERT INTO PostContingencyLoads (ContingencyID, BusID, ToBusID, LoadChangeInPer, "
                                  "LoadChangeInMW, LoadChangeUnit) VALUES (?1, ?2, ?3, ?4, 0, 0)");
            for (const PostContItem& item : transfers) {
                ins.Reset();
                // The percentage is narrowed to single precision and then widened for storage:
                // 33.3 is stored as about 33.2999992. CellText narrows it again when the event is
                // loaded, so the list shows 33.3.
                ins.BindAll({m_id, static_cast<long long>(exchange::LeadingWhole(item.cols.at(0))),
                             static_cast<long long>(exchange::LeadingWhole(item.cols.at(2))),
                             static_cast<double>(static_cast<float>(LeadingNumber(item.cols.at(4))))});
                ins.Execute();
            }
        }
        tr.Commit();
    } catch (const std::exception& e) {
        while (db.TransDepth() > level) db.RollbackTrans();
        // By now the rollback is done, so these dialogs too appear outside the transaction.
        // Notices gathered before the failure come first, then the failure itself.
        for (const std::string& notice : notices) prompt.MessageBox(notice);
        prompt.MessageBox(failed + (numbered ? ErrorNumberAndDescription(e) : ErrorDescription(e)));
        return false;
    }
    for (const std::string& notice : notices) prompt.MessageBox(notice);
    // The row now exists, so a further Apply from the same editor must update it and not insert
    // the same ID again. Set only after the commit: a failed first save remains an insert.
    m_add = false;
    return true;
}

}  // namespace tq::app
