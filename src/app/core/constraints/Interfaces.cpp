/*
 * Keeps the interface list and the dialogs for an interface's branches, monthly limits and hourly
 * limits, all on one database connection. The list writes its changes at once, while each dialog
 * holds a transaction open from its constructor until Ok commits it or Abandon rolls it back. The
 * two limit dialogs write each edit into that transaction and read their rows again; the branch
 * dialog keeps its edits in memory and writes them in Ok. m_open tells whether the transaction is
 * still to be ended, and the destructors call Abandon, so a dialog dropped without Ok leaves its
 * open edits unsaved.
 */
#include "app/core/constraints/Interfaces.h"

#include "app/core/constraints/ContingencyList.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/OleDateTime.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/NumberText.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace tq::app {


namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Gives ", V1, V2, ... , V12" with the leading comma, to be put straight after another column
// name. Reload counts on this order: after rowid, Year and Mode, V1 is result column 3 and V12 is
// column 14.
std::string MonthColumns() {
    std::string s;
    for (int m = 1; m <= 12; ++m) s += ", V" + std::to_string(m);
    return s;
}

// Built like MonthColumns: in the hourly Reload, Hour1 is result column 3 and Hour24 is column 26.
std::string HourColumns() {
    std::string s;
    for (int h = 1; h <= 24; ++h) s += ", Hour" + std::to_string(h);
    return s;
}

void InsertMonthly(tq::db::Connection& db, long long id, int year, const char* mode, double value) {
    tq::db::Params p{id, year, mode};
    std::string marks;
    for (int m = 1; m <= 12; ++m) {
        p.push_back(value);
        marks += ", ?4";
    }
    // The twelve month columns all refer to ?4, so one value is enough. After the loop p holds 3 +
    // 12 = 15 entries and is cut back to the four that the statement binds: ID, year, mode and
    // value.
    p.resize(4);
    db.Execute("INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode" + MonthColumns() + ") VALUES (?1, ?2, ?3" +
                   marks + ")",
               p);
}

// Rounds to single precision, so 0.1 becomes about 0.1000000015. Numbers typed in these dialogs
// pass through it before they are stored.
float Single(double v) { return static_cast<float>(v); }

}  // namespace

// Writes the MAX and the MIN row of year 0, the pair that MonthlyLimitDialog::Delete refuses to
// remove. It opens no transaction; the rows belong to whichever one the caller has open.
void WriteDefaultMonthlyLimits(tq::db::Connection& db, long long interfaceId) {
    InsertMonthly(db, interfaceId, 0, "MAX", 99999);
    InsertMonthly(db, interfaceId, 0, "MIN", -99999);
}

// ---------------------------------------------------------------- list

InterfaceList::InterfaceList(tq::db::Connection& db, std::string casePath, bool load)
    : m_db(db), m_casePath(std::move(casePath)) {
    // With load false the list starts without rows, and the calls that take an index find none
    // valid until Refresh is called.
    if (load) Refresh();
}

// The current name survives a Refresh even if its row is gone, and CurrentIndex then gives -1.
// Only an empty name falls back to the first row, which is what Delete makes use of.
void InterfaceList::Refresh() {
    m_rows = LoadInterfaceRows(m_db);
    if (m_currentName.empty() && !m_rows.empty()) m_currentName = m_rows.front().name;
}

void InterfaceList::SetCurrent(int index) {
    if (index >= 0 && index < static_cast<int>(m_rows.size())) m_currentName = m_rows[index].name;
}

int InterfaceList::CurrentIndex() const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].name == m_currentName) return static_cast<int>(i);
    return -1;
}

std::optional<long long> InterfaceList::Add(Prompt& prompt) {
    const std::optional<std::string> answer = prompt.InputBox("Enter Interface Name:", "", "");
    if (!answer || answer->empty()) return std::nullopt;
    try {
        // The name is compared byte by byte and is neither trimmed nor changed in case, so "North"
        // and "north" can stand side by side.
        if (!m_db.Scalar("SELECT 1 FROM Interface WHERE InterfaceName = ?1 COLLATE BINARY", {*answer}).IsNull()) {
            prompt.MessageBox("Interface name is not unique, please choose another one!", MsgButtons::OK,
                              MsgIcon::Exclamation);
            return std::nullopt;
        }
        const tq::db::Value last = m_db.Scalar("SELECT MAX(InterfaceID) FROM Interface");
        // The highest ID plus one, or 1 for an empty table. The ID of a deleted last interface can
        // thus come back, which is why Delete has to clear the dependent tables too.
        const long long id = last.IsNull() ? 1 : last.AsInt64() + 1;
        m_db.Execute("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored) VALUES (?1, ?2, ?3)",
                     {id, *answer, true});
        WriteDefaultMonthlyLimits(m_db, id);
        // Set before Refresh, so that the new interface is the current one when the rows are read
        // again.
        m_currentName = *answer;
        Refresh();
        return id;
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorNumberAndDescription(e));
        return std::nullopt;
    }
}

std::optional<long long> InterfaceList::PickSelected(Prompt& prompt, int index) {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        prompt.MessageBox("No Interface selected! Please select one first");
        return std::nullopt;
    }
    m_currentName = std::string(TrimBlanks(m_rows[index].name));
    return m_rows[index].id;
}

// The pointer is put back before the message opens, as in InterfaceBranchDialog::Ok. When there
// are branches pointerBack is not called, and the caller still has to restore the pointer itself.
bool InterfaceList::CanAssignBranches(Prompt& prompt, const std::function<void()>& pointerBack) {
    if (m_db.Scalar("SELECT 1 FROM Branch LIMIT 1").IsNull()) {
        if (pointerBack) pointerBack();
        prompt.MessageBox("There is no branch availabe for assignment!", MsgButtons::OK, MsgIcon::Information);
        return false;
    }
    return true;
}

void InterfaceList::Delete(Prompt& prompt, int index) {
    // The range check comes first in the condition, so the question is asked, and the row's name
    // read, only for a valid index.
    if (index >= 0 && index < static_cast<int>(m_rows.size()) &&
        prompt.Question("Are you sure you want to delete [" + m_rows[index].name + "]?", MsgIcon::None,
                        "Confirm delete")) {
        const tq::db::Params id{m_rows[index].id};
        try {
            // The six deletes stand or fall together: an exception before Commit undoes those
            // already made, and the Refresh below shows the interface again.
            tq::db::Transaction tx(m_db);
            m_db.Execute("DELETE FROM InterfaceBranches WHERE InterfaceID = ?1", id);
            m_db.Execute("DELETE FROM InterfaceLimitMonthly WHERE InterfaceID = ?1", id);
            m_db.Execute("DELETE FROM InterfaceLimitHourly WHERE InterfaceID = ?1", id);
            m_db.Execute("DELETE FROM Interface WHERE InterfaceID = ?1", id);
            m_db.Execute("DELETE FROM Ownership_Interface WHERE InterfaceID = ?1", id);
            // Contingencies keep rows in the same table under IDs of their own, so the ID alone
            // would not be enough.
            m_db.Execute("DELETE FROM Temporal_Data WHERE ID = ?1 AND Type = 'INTERFACE'", id);
            tx.Commit();
        } catch (const std::exception& e) {
            prompt.MessageBox(ErrorDescription(e));
        }
    }
    // Reached after a delete, after the answer No and for an index out of range alike. The empty
    // name makes Refresh choose the first row as the current one.
    m_currentName.clear();
    Refresh();
}

void InterfaceList::SetMonitored(int index, bool on) {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) return;
    m_db.Execute("UPDATE Interface SET Monitored = ?1 WHERE InterfaceID = ?2", {on, m_rows[index].id});
    m_rows[index].monitored = on;
}

void InterfaceList::SetAllMonitored(bool on) {
    for (std::size_t i = 0; i < m_rows.size(); ++i) SetMonitored(static_cast<int>(i), on);
}

// Uses the ordering and the log routine of the contingency list; this log ends without the closing
// empty line.
bool InterfaceList::Close(Prompt& prompt, const std::vector<int>& order) {
    std::vector<std::string> names;
    for (const std::size_t i : ShownIndexes(m_rows.size(), order))
        if (m_rows[i].monitored && m_rows[i].scope == "External") names.push_back(m_rows[i].name);
    return CloseWithExternalLog(prompt, m_casePath, "MonitoredInterface_Log.txt",
                                "The following EXTERNAL interfaces were selected to be monitored:",
                                "There are EXTERNAL interfaces were monitored. Please refer to the following file:",
                                names, false, openLog);
}

// ---------------------------------------------------------------- branches

InterfaceBranchDialog::InterfaceBranchDialog(tq::db::Connection& db, long long interfaceId, std::string interfaceName)
    : m_db(db), m_id(interfaceId), m_name(std::move(interfaceName)) {
    // The transaction starts before the reads and outside the try. If a read fails, the dialog
    // still exists with m_open set, so its destructor ends the transaction.
    m_db.BeginTrans();
    m_open = true;
    // A read that fails ends the loading: the dialog opens with what was
    // read before it and shows the error's description.
    try {
        // The rowid order is the order in which Ok inserted the rows, so the order shown at the
        // last save comes back here.
        tq::db::Statement st = m_db.Prepare(
            "SELECT Branch.BranchID, Branch.FromBus, bf.Name, Branch.ToBus, bt.Name, Branch.CKT, "
            "InterfaceBranches.UseDefaultDirection, InterfaceBranches.Coefficient FROM InterfaceBranches "
            "JOIN Branch ON Branch.BranchID = InterfaceBranches.BranchID JOIN Bus bf ON bf.BusID = Branch.FromBus "
            "JOIN Bus bt ON bt.BusID = Branch.ToBus WHERE InterfaceBranches.InterfaceID = ?1 "
            "ORDER BY InterfaceBranches.rowid");
        st.Bind(1, m_id);
        while (st.Step()) {
            BranchListRow r = ReadBranchListRow(st);
            r.direction = st.GetInt64(6) != 0;
            r.coeff = st.IsNull(7) ? std::string() : SingleText(st.GetDouble(7));
            // Keeps each shown value together with the stored one. Ok writes the stored value back
            // while the shown one is unchanged, so a coefficient whose text has fewer digits than
            // its number loses nothing, and a null coefficient, shown as an empty text, stays
            // null.
            m_keptBranches[r.id] = {{r.direction, st.GetValue(6)}, {r.coeff, st.GetValue(7)}};
            selected.push_back(std::move(r));
        }
        // Set as soon as the branch loop is complete and before the other reads. A later error, in
        // the choices or the flags, therefore does not stop Ok from replacing the branches; an
        // error inside the loop does.
        m_branchesRead = true;
        choices.Load(m_db);
        // The filter starts with the first entry of each list. An empty list leaves the filter's
        // field as it was.
        if (!choices.areas.empty()) filter.area = filter.fromArea = filter.toArea = choices.areas.front();
        if (!choices.regions.empty()) filter.region = filter.fromRegion = filter.toRegion = choices.regions.front();
        if (!choices.kvs.empty()) filter.kv = choices.kvs.front();
        tq::db::Statement is = m_db.Prepare("SELECT Penalty, Commitment, Dispatch FROM Interface WHERE InterfaceID = ?1");
        is.Bind(1, m_id);
        // An interface without a penalty shows 1000, and OK stores it.
        m_keptPenalty = {penalty, tq::db::Value(1000.0)};
        if (is.Step()) {
            penalty = is.IsNull(0) ? std::string("1000") : SingleText(is.GetDouble(0));
            commitment = is.GetInt64(1) != 0;
            dispatch = is.GetInt64(2) != 0;
            // Only a stored penalty replaces the pair set above. For a null one the pair stays, so
            // the shown "1000" is written as 1000 and not as null.
            if (!is.IsNull(0)) m_keptPenalty = {penalty, is.GetValue(0)};
            m_keptCommitment = {commitment, is.GetValue(1)};
            m_keptDispatch = {dispatch, is.GetValue(2)};
        }
    } catch (const std::exception& e) {
        loadError = ErrorDescription(e);
    }
}

// An exception leaving a destructor would end the program, so a failing rollback is swallowed.
// After a successful Ok, Abandon finds m_open false and does nothing.
InterfaceBranchDialog::~InterfaceBranchDialog() {
    try {
        Abandon();
    } catch (...) {
    }
}

std::string InterfaceBranchDialog::Caption() const {
    return "Interface Monitoring Configuration -- Assigning Branches to Interface: '" + m_name + "'";
}

std::string InterfaceBranchDialog::LeftLabel() const {
    return std::to_string(candidates.size()) + " Candidate Branches: ";
}

std::string InterfaceBranchDialog::RightLabel() const {
    return std::to_string(selected.size()) + " Selected Branches: (Checked = Default Flow Direction)";
}

std::string InterfaceBranchDialog::DirectionCaption(bool on) {
    return on ? "Use default flow direction when moving branches."
              : "Do not use default flow direction when moving branches.";
}

void InterfaceBranchDialog::ShowBranch(Prompt& prompt) {
    // Cleared before the query, so an error or a query without a result leaves an empty list and
    // not the branches of an earlier filter. The new rows are not compared with the selected ones
    // here; the moves do that by branch ID.
    candidates.clear();
    try {
        auto rows = ListBranches(m_db, filter, true, prompt, "Show Tariffs", "Show tariffs");
        if (rows) candidates = std::move(*rows);
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorDescription(e));
    }
}

namespace {
bool HasKey(const std::vector<BranchListRow>& rows, long long id) {
    return std::any_of(rows.begin(), rows.end(), [&](const BranchListRow& r) { return r.id == id; });
}
void Deselect(std::vector<BranchListRow>& rows) {
    for (BranchListRow& r : rows) r.selected = false;
}
}  // namespace

// A marked candidate goes to the right unless its ID is there already, in which case it stays on
// the left. With A and B marked and B selected earlier, A moves and B remains a candidate. A moved
// branch starts with coefficient "1" and the direction set at that moment.
void InterfaceBranchDialog::MoveRight() {
    std::vector<BranchListRow> keep;
    for (BranchListRow& r : candidates) {
        if (r.selected && !HasKey(selected, r.id)) {
            r.coeff = "1";
            r.direction = defaultDirection;
            selected.push_back(r);
        } else {
            keep.push_back(r);
        }
    }
    candidates = std::move(keep);
    Deselect(candidates);
    Deselect(selected);
}

// Differs from MoveRight for branches that are already on the right: they are not added again, yet
// they leave the candidates, because the left list is emptied in any case.
void InterfaceBranchDialog::MoveAllRight() {
    for (BranchListRow& r : candidates)
        if (!HasKey(selected, r.id)) {
            r.coeff = "1";
            r.direction = defaultDirection;
            selected.push_back(r);
        }
    candidates.clear();
    Deselect(selected);
}

// A marked branch always leaves the right list, and it is added to the candidates only if its ID
// is not there yet. It appears there even if it does not match the present filter, until
// ShowBranch lists the candidates anew.
void InterfaceBranchDialog::MoveLeft() {
    std::vector<BranchListRow> keep;
    for (BranchListRow& r : selected) {
        if (!r.selected) {
            keep.push_back(r);
            continue;
        }
        if (!HasKey(candidates, r.id)) {
            // The coefficient belongs to the selection, not to the branch; moving it to the right
            // again sets "1".
            r.coeff.clear();
            candidates.push_back(r);
        }
    }
    selected = std::move(keep);
    Deselect(candidates);
    Deselect(selected);
}

void InterfaceBranchDialog::MoveAllLeft() {
    for (BranchListRow& r : selected) r.selected = true;
    MoveLeft();
}

// row is an index into selected, not a position in a sorted view. An empty or cancelled answer
// changes nothing.
void InterfaceBranchDialog::EditCoefficient(Prompt& prompt, int row) {
    if (row < 0 || row >= static_cast<int>(selected.size())) return;
    const std::optional<std::string> answer = prompt.InputBox("Enter Coefficient value:", "", "");
    if (!answer || answer->empty()) return;
    if (!IsNumericText(*answer)) {
        prompt.MessageBox("Please input numeric value.", MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    // Zero is accepted; only numbers below it are refused. The numeric check has to come first,
    // since strtod gives 0 for a text without a number and that would pass.
    if (std::strtod(std::string(TrimBlanks(*answer)).c_str(), nullptr) < 0) {
        prompt.MessageBox("Please input positive value.", MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    // The text is kept as typed. Ok turns it into a number when it differs from the text that was
    // loaded.
    selected[row].coeff = *answer;
}

// Saves in two stages. The branch rows are replaced and committed with the dialog's transaction;
// then the penalty and the flags are written one by one. False keeps the dialog open, but once the
// branches are committed Cancel no longer takes them back.
bool InterfaceBranchDialog::Ok(Prompt& prompt, const std::vector<int>& shownOrder,
                               const std::function<void()>& pointerBack) {
    const auto normalPointer = [&] {
        if (pointerBack) pointerBack();
    };
    // Stored branches that could not be read are not replaced by a list
    // that may lack some of them.
    if (!m_branchesRead) {
        normalPointer();
        prompt.MessageBox(loadError);
        return false;
    }
    try {
        // A branch's coefficient and direction, the penalty and the flags left
        // as loaded keep their stored values.
        m_db.Execute("DELETE FROM InterfaceBranches WHERE InterfaceID = ?1", {m_id});
        // The rows are inserted in the order shown, which the constructor reads back by rowid. All
        // rows of the interface were deleted just before, so a non-empty shownOrder has to name
        // each selected index: a branch left out of it is not stored again.
        for (const std::size_t i : ShownIndexes(selected.size(), shownOrder)) {
            const BranchListRow& r = selected[i];
            tq::db::Value direction = r.direction, coeff = Single(LeadingNumber(r.coeff));
            // The lookup is by branch ID, so a branch moved out and back in is still found and
            // gets its stored values where the shown ones match again. A branch that was not
            // loaded with the dialog takes the values computed above.
            if (const auto it = m_keptBranches.find(r.id); it != m_keptBranches.end()) {
                direction = it->second.direction.Or(r.direction, direction);
                coeff = it->second.coeff.Or(r.coeff, coeff);
            }
            m_db.Execute("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) "
                         "VALUES (?1, ?2, ?3, ?4)",
                         {m_id, r.id, direction, coeff});
        }
        // The flag lets the commit happen once and keeps Abandon from rolling back a transaction
        // that has already ended.
        if (m_open) {
            m_db.CommitTrans();
            m_open = false;
        }
    } catch (const std::exception& e) {
        normalPointer();
        prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    // The normal pointer is back once the branches are committed.
    normalPointer();
    // Follows the branches just committed, and is set before the penalty check so that it is right
    // even when that check keeps the dialog open.
    m_defined = !selected.empty();
    // The penalty and the two flags, each on its own after the commit: a
    // penalty that is no number leaves them as stored and the dialog open.
    if (!IsNumericText(penalty)) {
        prompt.MessageBox("Type mismatch: the penalty '" + penalty + "' is not a number.");
        return false;
    }
    try {
        m_db.Execute("UPDATE Interface SET Penalty = ?1 WHERE InterfaceID = ?2",
                     {m_keptPenalty.Or(penalty, Single(std::strtod(std::string(TrimBlanks(penalty)).c_str(), nullptr))),
                      m_id});
        m_db.Execute("UPDATE Interface SET Commitment = ?1 WHERE InterfaceID = ?2",
                     {m_keptCommitment.Or(commitment, commitment), m_id});
        m_db.Execute("UPDATE Interface SET Dispatch = ?1 WHERE InterfaceID = ?2",
                     {m_keptDispatch.Or(dispatch, dispatch), m_id});
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    return true;
}

bool InterfaceBranchDialog::Cancel(Prompt& prompt) {
    if (!prompt.Question("You will lose all the changes you have made!\r\nAre you sure to continue?",
                         MsgIcon::Exclamation, "Assign Branch to Interfcae"))
        return false;
    Abandon();
    return true;
}

// The flag is cleared before the rollback, so if RollbackTrans throws here, the destructor does
// not try it a second time.
void InterfaceBranchDialog::Abandon() {
    if (!m_open) return;
    m_open = false;
    m_db.RollbackTrans();
}

// ---------------------------------------------------------------- monthly

MonthlyLimitDialog::MonthlyLimitDialog(tq::db::Connection& db, std::string interfaceName,
                                       std::optional<long long> creationId, Prompt& prompt)
    : m_db(db), m_name(std::move(interfaceName)) {
    try {
        // With creationId the interface is identified by that ID and not by name. The year 0 pair
        // is written only if it is missing, and before BeginTrans below, so cancelling the dialog
        // does not remove it.
        if (creationId) {
            m_id = *creationId;
            if (m_db.Scalar("SELECT 1 FROM InterfaceLimitMonthly WHERE InterfaceID = ?1 AND Year = 0", {m_id})
                    .IsNull())
                WriteDefaultMonthlyLimits(m_db, m_id);
        } else {
            const tq::db::Value id = m_db.Scalar("SELECT InterfaceID FROM Interface WHERE InterfaceName = ?1", {m_name});
            // A name that is not found gives ID 0, which lies below the 1 that InterfaceList::Add
            // starts from.
            m_id = id.IsNull() ? 0 : id.AsInt64();
        }
        Reload();
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorNumberAndDescription(e));
    }
    // Stands after the try block, so the transaction is open even if loading failed, and Ok and
    // Cancel have something to end.
    m_db.BeginTrans();
    m_open = true;
}

MonthlyLimitDialog::~MonthlyLimitDialog() {
    try {
        Abandon();
    } catch (...) {
    }
}

// The rows come by year and then mode, with "MAX" sorting before "MIN", so the year 0 pair stands
// at the top. EditCell and Delete take indexes into this order and address the table through
// rowid, so an index from before a Reload must not be used after it.
void MonthlyLimitDialog::Reload() {
    m_rows.clear();
    tq::db::Statement st = m_db.Prepare("SELECT rowid, Year, Mode" + MonthColumns() +
                                        " FROM InterfaceLimitMonthly WHERE InterfaceID = ?1 ORDER BY Year, Mode");
    st.Bind(1, m_id);
    while (st.Step()) {
        MonthlyLimitRow r;
        r.rowid = st.GetInt64(0);
        r.year = st.GetInt(1);
        r.mode = st.GetText(2);
        for (int m = 0; m < 12; ++m) r.v[m] = st.GetDouble(3 + m);
        m_rows.push_back(r);
    }
}

// Column 0 is the year, 1 the mode and 2 to 13 the months; a negative column means the whole row.
// Column 2 is thus "Jan" (kMonths[0]) and V1, column 13 is "Dec" (kMonths[11]) and V12. Larger
// columns are not checked for, so the caller must not pass them.
void MonthlyLimitDialog::EditCell(Prompt& prompt, int row, int column) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    const std::string title = "Interface: '" + m_name + "'";
    if (column == 0) {
        prompt.MessageBox("You cannot change the Year!", MsgButtons::OK, MsgIcon::None, title);
        return;
    }
    if (column == 1) {
        prompt.MessageBox("You cannot change the Mode (MAX/MIN)!", MsgButtons::OK, MsgIcon::None, title);
        return;
    }
    // A reference into m_rows: it is good only up to the Reload at the end, which clears the rows.
    const MonthlyLimitRow& r = m_rows[row];
    InputRequest request;
    request.formIndex = 2;
    request.caption = m_name + "--" + std::to_string(r.year) + "--" + r.mode;
    request.prompt = column < 0 ? std::string("Apply this number to the selected year:")
                                : "Apply this number to " + std::string(kMonths[column - 2]) + " :";
    const std::optional<std::string> answer = prompt.Input1(request);
    if (!answer || TrimBlanks(*answer).empty()) return;
    if (!IsNumericText(*answer)) {
        prompt.MessageBox("Please input proper data type!", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    const float value = Single(std::strtod(std::string(TrimBlanks(*answer)).c_str(), nullptr));
    try {
        if (column < 0) {
            std::string set;
            // Builds "V1 = ?1, V2 = ?1, ..." so that the single bound value reaches all twelve
            // months.
            for (int m = 1; m <= 12; ++m) set += std::string(m > 1 ? ", " : "") + "V" + std::to_string(m) + " = ?1";
            m_db.Execute("UPDATE InterfaceLimitMonthly SET " + set + " WHERE rowid = ?2", {value, r.rowid});
        } else {
            m_db.Execute("UPDATE InterfaceLimitMonthly SET V" + std::to_string(column - 1) + " = ?1 WHERE rowid = ?2",
                         {value, r.rowid});
        }
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorNumberAndDescription(e));
    }
    // Runs after a failed update too, so the rows shown are those in the table.
    Reload();
}

void MonthlyLimitDialog::Add(Prompt& prompt) {
    InputRequest request;
    request.formIndex = 8;
    request.caption = "Add New Interface";
    request.prompt = "Year :";
    request.kind = 1;
    // Offers the 51 years from 1990 to 2040, with 1990 preselected.
    for (int y = 1990; y <= 2040; ++y) request.items.push_back(std::to_string(y));
    request.preselected = request.items.front();
    const std::optional<std::string> answer = prompt.Input1(request);
    if (!answer || TrimBlanks(*answer).empty()) return;
    const std::string text(TrimBlanks(*answer));
    char* end = nullptr;
    const long year = std::strtol(text.c_str(), &end, 10);
    // The whole text has to be a number: for "2025x" strtol stops at the x, end does not point to
    // the closing zero, and the answer is refused. The range also keeps the cast to int below from
    // losing anything.
    if (*end != '\0' || year < 0 || year > 9999) {
        prompt.MessageBox("Please input proper data type!", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    // One row of the year is enough to refuse it, whatever its mode. After a Delete that left the
    // other mode in place, the year still counts as present.
    if (std::any_of(m_rows.begin(), m_rows.end(), [&](const MonthlyLimitRow& r) { return r.year == year; })) {
        prompt.MessageBox("The year is duplicate, please choose another one!", MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    try {
        InsertMonthly(m_db, m_id, static_cast<int>(year), "MAX", 99999);
        InsertMonthly(m_db, m_id, static_cast<int>(year), "MIN", -99999);
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorNumberAndDescription(e));
    }
    Reload();
}

// Removes the one row at the index, so the other mode of that year stays. Both rows of year 0 are
// protected.
void MonthlyLimitDialog::Delete(Prompt& prompt, int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    if (m_rows[row].year == 0) {
        prompt.MessageBox("cannot delete the  year 0 data!", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    m_db.Execute("DELETE FROM InterfaceLimitMonthly WHERE rowid = ?1", {m_rows[row].rowid});
    Reload();
}

// A second call does nothing, and the destructor's Abandon after it does nothing either.
void MonthlyLimitDialog::Ok() {
    if (!m_open) return;
    m_open = false;
    m_db.CommitTrans();
}

bool MonthlyLimitDialog::Cancel(Prompt& prompt) {
    if (!prompt.Question("Discard all the changes?", MsgIcon::Exclamation, "Interface Limit Editor")) return false;
    Abandon();
    return true;
}

void MonthlyLimitDialog::Abandon() {
    if (!m_open) return;
    m_open = false;
    m_db.RollbackTrans();
}

// ---------------------------------------------------------------- hourly

HourlyLimitDialog::HourlyLimitDialog(tq::db::Connection& db, std::string interfaceName, Prompt& prompt)
    : m_db(db), m_name(std::move(interfaceName)) {
    // Unlike in the monthly dialog, the transaction can start before loading, because the
    // constructor only reads and has no default rows to keep outside it.
    m_db.BeginTrans();
    m_open = true;
    try {
        const tq::db::Value id = m_db.Scalar("SELECT InterfaceID FROM Interface WHERE InterfaceName = ?1", {m_name});
        m_id = id.IsNull() ? 0 : id.AsInt64();
        Reload();
    } catch (const std::exception& e) {
        prompt.MessageBox(ErrorDescription(e));
    }
}

HourlyLimitDialog::~HourlyLimitDialog() {
    try {
        Abandon();
    } catch (...) {
    }
}

// The date is split into year, month and day for the comparisons in IsDateModeFree, and joined
// into a text without leading zeros, such as 3/5/2024. The order comes from the stored date, not
// from that text.
void HourlyLimitDialog::Reload() {
    m_rows.clear();
    tq::db::Statement st = m_db.Prepare("SELECT rowid, Date, Mode" + HourColumns() +
                                        " FROM InterfaceLimitHourly WHERE InterfaceID = ?1 ORDER BY Date, Mode");
    st.Bind(1, m_id);
    while (st.Step()) {
        HourlyLimitRow r;
        r.rowid = st.GetInt64(0);
        const OleDateTime d = st.GetDate(1);
        r.year = d.GetYear();
        r.month = d.GetMonth();
        r.day = d.GetDay();
        r.date = std::to_string(r.month) + "/" + std::to_string(r.day) + "/" + std::to_string(r.year);
        r.mode = st.GetText(2);
        for (int h = 0; h < 24; ++h) r.h[h] = st.GetDouble(3 + h);
        m_rows.push_back(r);
    }
}

// Looks only at the loaded rows, which are those of this interface. That holds because Add,
// EditCell and Delete read the rows again after a change.
bool HourlyLimitDialog::IsDateModeFree(int year, int month, int day, const std::string& mode) const {
    return std::none_of(m_rows.begin(), m_rows.end(), [&](const HourlyLimitRow& r) {
        return r.year == year && r.month == month && r.day == day && r.mode == mode;
    });
}

// Both modes are checked because both rows are inserted: a date with only one of them left is
// refused as well. The date picker starts at 1 January of the year from GetStartYear.
void HourlyLimitDialog::Add(Prompt& prompt) {
    const std::optional<PickedDate> date =
        prompt.PickDate("Select a datestarting:", PickedDate{GetStartYear(m_db, &prompt), 1, 1});
    if (!date) return;
    if (!IsDateModeFree(date->year, date->month, date->day, "MAX")) {
        prompt.MessageBox("Invalid Input! The date for Upper Limit is already defined.");
        return;
    }
    if (!IsDateModeFree(date->year, date->month, date->day, "MIN")) {
        prompt.MessageBox("Invalid Input! The date for Lower limit is already defined.");
        return;
    }
    const std::optional<std::string> answer =
        prompt.InputBox("Input a non-negative initial value for all hours:", "Tarvolen", "1000");
    if (!answer || !IsNumericText(*answer)) {
        prompt.MessageBox("Incorrect Format.");
        return;
    }
    const float value = Single(std::strtod(std::string(TrimBlanks(*answer)).c_str(), nullptr));
    try {
        const OleDateTime when(date->year, date->month, date->day);
        std::string marks;
        // All 24 hour columns refer to ?4, so both inserts can share one statement text and bind
        // four values each.
        for (int h = 0; h < 24; ++h) marks += ", ?4";
        const std::string sql = "INSERT INTO InterfaceLimitHourly (InterfaceID, Date, Mode" + HourColumns() +
                                ") VALUES (?1, ?2, ?3" + marks + ")";
        m_db.Execute(sql, {m_id, when, "MAX", value});
        // The lower limit mirrors the upper one: the proposed 1000 gives a MAX row with 1000 and a
        // MIN row with -1000 in each hour.
        m_db.Execute(sql, {m_id, when, "MIN", -value});
    } catch (const std::exception& e) {
        prompt.MessageBox("Error occured. Err=" + ErrorDescription(e));
    }
    Reload();
}

// Column 0 is the date, 1 the mode and 2 to 25 the hours; a negative column means all hours.
// Column 2 reads h[0] and writes Hour1, column 25 reads h[23] and writes Hour24. As in the monthly
// dialog, the caller has to keep the column within that range.
void HourlyLimitDialog::EditCell(Prompt& prompt, int row, int column) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    // A copy, so the values stay usable whatever happens to m_rows.
    const HourlyLimitRow r = m_rows[row];
    try {
        if (column == 1) {
            prompt.MessageBox("You cannot change the Mode (MAX/MIN)!", MsgButtons::OK, MsgIcon::None,
                              "Interface: '" + m_name + "'");
            return;
        }
        if (column == 0) {
            const std::optional<PickedDate> date =
                prompt.PickDate("Select a datestarting:", PickedDate{r.year, r.month, r.day});
            if (!date) return;
            // Only this row's mode is checked, since only this row moves: the MAX and the MIN row
            // of one day can be given different dates.
            if (!IsDateModeFree(date->year, date->month, date->day, r.mode)) {
                prompt.MessageBox(r.mode == "MAX" ? "Invalid Input! The date for Upper Limit is already defined."
                                                  : "Invalid Input! The date for Lower limit is already defined.");
                return;
            }
            m_db.Execute("UPDATE InterfaceLimitHourly SET Date = ?1 WHERE rowid = ?2",
                         {OleDateTime(date->year, date->month, date->day), r.rowid});
            // A new date can change the row's place in the order, so the rows are read again
            // rather than altered in memory.
            Reload();
            return;
        }
        const bool all = column < 0;
        // A single hour is offered with its present value, the whole row with 0, because its hours
        // may differ.
        const std::optional<std::string> answer =
            all ? prompt.InputBox("Apply this limit to each hour of : " + r.date, "Tarvolen", "0")
                : prompt.InputBox("Input the limit for Hour" + std::to_string(column - 1), "Tarvolen",
                                  SingleText(r.h[column - 2]));
        if (!answer || !IsNumericText(*answer)) {
            prompt.MessageBox("Incorrect Format.");
            return;
        }
        const float value = Single(std::strtod(std::string(TrimBlanks(*answer)).c_str(), nullptr));
        if (all) {
            std::string set;
            // Gives "Hour1 = ?1, Hour2 = ?1, ..." so one bound value sets all 24 hours.
            for (int h = 1; h <= 24; ++h) set += std::string(h > 1 ? ", " : "") + "Hour" + std::to_string(h) + " = ?1";
            m_db.Execute("UPDATE InterfaceLimitHourly SET " + set + " WHERE rowid = ?2", {value, r.rowid});
        } else {
            m_db.Execute("UPDATE InterfaceLimitHourly SET Hour" + std::to_string(column - 1) + " = ?1 WHERE rowid = ?2",
                         {value, r.rowid});
        }
    } catch (const std::exception& e) {
        prompt.MessageBox("Error occured. Err=" + ErrorDescription(e));
    }
    Reload();
}

// Removes one row by its rowid; the other mode of that date stays. An error is not caught here and
// goes to the caller.
void HourlyLimitDialog::Delete(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    m_db.Execute("DELETE FROM InterfaceLimitHourly WHERE rowid = ?1", {m_rows[row].rowid});
    Reload();
}

void HourlyLimitDialog::Ok() {
    if (!m_open) return;
    m_open = false;
    m_db.CommitTrans();
}

// The answer No means keeping the changes: it commits them and closes the form, whereas No in the
// monthly dialog goes back to editing. True means that the form may close and the transaction has
// been ended either way.
bool HourlyLimitDialog::Cancel(Prompt& prompt) {
    const MsgResult answer = prompt.MessageBox("Discard all the changes?", MsgButtons::YesNo, MsgIcon::None,
                                               "Daily Interface Limit");
    if (answer == MsgResult::Yes)
        Abandon();
    else if (answer == MsgResult::No)
        Ok();
    else
        return false;  // closed unanswered: the form stays as it was
    return true;
}

// Has an effect only while the transaction is open, so it can follow Ok or an earlier Abandon, as
// it does when the destructor runs.
void HourlyLimitDialog::Abandon() {
    if (!m_open) return;
    m_open = false;
    m_db.RollbackTrans();
}

}  // namespace tq::app
