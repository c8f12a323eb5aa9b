/*
 * Assigns overload penalties to branches and interfaces inside one transaction level that the
 * constructor opens and Ok, Cancel or the destructor ends. For branches, the caller picks a filter
 * method, Show lists the matches, and Apply or EditPenalty writes to the database at once and then
 * updates the shown rows. Method 6 works on interfaces instead: it needs no list, and
 * ChooseInterface selects the row that Apply changes. applyEnabled follows these steps, and m_open
 * keeps the level from being ended twice.
 */
#include "app/core/constraints/Penalties.h"

#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace tq::app {

namespace {

std::string Text(const tq::db::Statement& st, int c) { return st.IsNull(c) ? std::string() : st.GetValue(c).AsText(); }

// Yields 0 for text without a leading number, so Apply and EditPenalty test IsNumericText first.
float Single(const std::string& text) {
    return static_cast<float>(std::strtod(std::string(TrimBlanks(text)).c_str(), nullptr));
}

}  // namespace

OverloadPenalty::OverloadPenalty(tq::db::Connection& db, const std::function<void(int)>& progress) : m_db(db) {
    const auto step = [&progress](int n) {
        if (progress) progress(n);
    };
    // Opened before anything can be written, so that Abandon can undo the edits of the whole
    // dialog.
    m_db.BeginTrans();
    m_open = true;
    // The branch list itself is read by Show.
    step(1);
    step(7);
    // Areas and regions as their tables hold them.
    const auto names = [this](const char* sql) {
        std::vector<std::string> list;
        tq::db::Statement st = m_db.Prepare(sql);
        while (st.Step()) list.push_back(Text(st, 0));
        return list;
    };
    choices.areas = names("SELECT LoadAreaName FROM LoadArea ORDER BY LoadAreaID");
    step(8);
    choices.regions = names("SELECT RegionName FROM Region ORDER BY RegionID");
    step(9);
    {
        // Voltages of buses that lie in a load area, ascending.
        choices.kvs.clear();
        tq::db::Statement st = m_db.Prepare("SELECT DISTINCT Bus.BaseKV FROM Bus JOIN LoadArea ON "
                                            "Bus.LoadAreaID = LoadArea.LoadAreaID ORDER BY Bus.BaseKV");
        while (st.Step()) choices.kvs.push_back(st.GetValue(0).AsText());
    }
    // interfaceIndex counts in this name order; the ID kept with each name is what the updates
    // use.
    tq::db::Statement st = m_db.Prepare("SELECT InterfaceID, InterfaceName FROM Interface ORDER BY InterfaceName");
    while (st.Step()) interfaces.emplace_back(st.GetInt64(0), st.GetText(1));
    step(10);
    // The first entry of each list is preselected, for the single and the from/to fields alike; an
    // empty list leaves its fields as they were.
    if (!choices.areas.empty()) filter.area = filter.fromArea = filter.toArea = choices.areas.front();
    if (!choices.regions.empty()) filter.region = filter.fromRegion = filter.toRegion = choices.regions.front();
    if (!choices.kvs.empty()) filter.kv = choices.kvs.front();
    filter.method = 0;
}

OverloadPenalty::~OverloadPenalty() {
    // Rolls back if neither Ok nor Cancel ended the level. An exception must not leave a
    // destructor, as it would end the program, so it is swallowed.
    try {
        Abandon();
    } catch (...) {
    }
}

void OverloadPenalty::ChooseMethod(int method) {
    filter.method = method;
    // Must come before the test for 6, because it clears applyEnabled. Branch methods wait for
    // Show to enable Apply; interfaces have no list to wait for.
    ResetGrid();
    if (method == 6) applyEnabled = true;
}

void OverloadPenalty::ResetGrid() {
    rows.clear();
    applyEnabled = false;
}

void OverloadPenalty::Show(Prompt& prompt, const std::function<void()>& pointerOn,
                           const std::function<void()>& pointerOff) {
    if (filter.method == 6) return;
    // Old rows go before the filter is built, so a refused filter leaves an empty grid instead of
    // rows from another choice.
    rows.clear();
    try {
        const auto sql = BuildBranchFilter(filter, false, prompt, "Show Penalties", "Show Penalties");
        if (!sql) return;
        // Called once the filter has been accepted, so its prompts appear under the normal
        // pointer.
        if (pointerOn) pointerOn();
        // The column order has to match the fields of PenaltyRow, which is filled by position;
        // column 10 is the BranchID that the updates need.
        tq::db::Statement st = m_db.Prepare(
            "SELECT Branch.FromBus, Branch.ToBus, Branch.CKT, bf.BaseKV, bt.BaseKV, af.LoadAreaName, at.LoadAreaName, "
            "rf.RegionName, rt.RegionName, Branch.Penalty, Branch.BranchID" + sql->from + " ORDER BY Branch.BranchID");
        st.BindAll(sql->params);
        while (st.Step()) {
            PenaltyRow r{Text(st, 0), Text(st, 1), Text(st, 2), Text(st, 3), Text(st, 4), Text(st, 5),
                         Text(st, 6), Text(st, 7), Text(st, 8), Text(st, 9), st.GetInt64(10)};
            rows.push_back(std::move(r));
        }
        // Reached after the last row was read; an error during reading skips it.
        applyEnabled = true;
    } catch (const std::exception& e) {
        if (pointerOff) pointerOff();
        prompt.MessageBox(e.what());
    }
}

// Column numbers follow the field order of PenaltyRow up to the penalty at 9; others are ignored.
// The row carries its branch ID along, so edits after sorting still reach the right branch.
void OverloadPenalty::SortRows(int column) {
    if (column < 0 || column > 9) return;
    // Bus numbers, voltages and penalties compare as numbers, names as text
    // without regard to letter case.
    const bool number = column == 0 || column == 1 || column == 3 || column == 4 || column == 9;
    const auto cell = [column](const PenaltyRow& r) -> const std::string& {
        const std::string* cells[] = {&r.fromBus, &r.toBus,  &r.ckt,      &r.frKV,     &r.toKV,
                                      &r.frArea,  &r.toArea, &r.frRegion, &r.toRegion, &r.penalty};
        return *cells[column];
    };
    // Equal cells keep their order, so sorting by circuit and then by area leaves circuits sorted
    // within an area. As numbers, "9" comes before "10", and an empty cell counts as 0.
    std::stable_sort(rows.begin(), rows.end(), [&](const PenaltyRow& a, const PenaltyRow& b) {
        if (number) return std::strtod(cell(a).c_str(), nullptr) < std::strtod(cell(b).c_str(), nullptr);
        return ToLowerAscii(cell(a)) < ToLowerAscii(cell(b));
    });
}

void OverloadPenalty::Apply(Prompt& prompt) {
    if (!IsNumericText(penalty)) {
        prompt.MessageBox("Penalty is not a real number!", MsgButtons::OK, MsgIcon::None, "Apply Penalties");
        return;
    }
    const float value = Single(penalty);
    // Apply stays off after a run until Show lists rows again or ChooseMethod selects method 6.
    applyEnabled = false;
    try {
        if (filter.method == 6) {
            if (interfaceIndex < 0 || interfaceIndex >= static_cast<int>(interfaces.size())) return;
            interfacePenalty = penalty;
            m_db.Execute("UPDATE Interface SET Penalty = ?1 WHERE InterfaceID = ?2",
                         {value, interfaces[static_cast<std::size_t>(interfaceIndex)].first});
            return;
        }
        if (rows.empty()) return;
        // If 1200 rows are listed and Branch holds 1200, a plain update of the table does the job
        // without joins.
        if (filter.method == 0 &&
            static_cast<long long>(rows.size()) == m_db.Scalar("SELECT COUNT(*) FROM Branch").AsInt64()) {
            // Every branch is listed.
            m_db.Execute("UPDATE Branch SET Penalty = ?1", {value});
        } else if (filter.method == 0) {
            // The inner joins limit the update to branches whose two buses each have an area with
            // a region; a branch with an unassigned bus keeps its penalty.
            m_db.Execute("UPDATE Branch SET Penalty = ?1 WHERE BranchID IN (SELECT Branch.BranchID FROM Branch "
                         "JOIN Bus bf ON bf.BusID = Branch.FromBus JOIN LoadArea af ON af.LoadAreaID = bf.LoadAreaID "
                         "JOIN Region rf ON rf.RegionID = af.RegionID JOIN Bus bt ON bt.BusID = Branch.ToBus "
                         "JOIN LoadArea at ON at.LoadAreaID = bt.LoadAreaID JOIN Region rt ON rt.RegionID = at.RegionID)",
                         {value});
        } else {
            // One prepared statement serves the listed branches; it is reset before new values are
            // bound for the next row.
            tq::db::Statement st = m_db.Prepare("UPDATE Branch SET Penalty = ?1 WHERE BranchID = ?2");
            for (const PenaltyRow& r : rows) {
                st.Reset();
                st.BindDouble(1, value);
                st.BindInt64(2, r.branchId);
                st.Execute();
            }
        }
        // Built from the single-precision value that was written, so the grid shows the stored
        // number and not the typed text.
        const std::string shown = tq::db::Value(static_cast<double>(value)).AsText();
        for (PenaltyRow& r : rows) r.penalty = shown;
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what());
    }
}

// Reads the penalty afresh on each choice, so a value applied earlier in this dialog shows up
// before it is committed. A bad index keeps the previous interface.
void OverloadPenalty::ChooseInterface(Prompt& prompt, int index) {
    if (interfaces.empty()) {
        interfacePenalty.clear();
        prompt.MessageBox("Interface not defined!", MsgButtons::OK, MsgIcon::None, "Assign overloading penalty");
        return;
    }
    if (index < 0 || index >= static_cast<int>(interfaces.size())) return;
    interfaceIndex = index;
    const tq::db::Value p = m_db.Scalar("SELECT Penalty FROM Interface WHERE InterfaceID = ?1",
                                        {interfaces[static_cast<std::size_t>(index)].first});
    interfacePenalty = p.IsNull() ? std::string() : p.AsText();
}

// Writes one cell's penalty at once, still within the dialog's level. False means nothing was
// written, and the row keeps its old text.
bool OverloadPenalty::EditPenalty(Prompt& prompt, int row, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    if (!IsNumericText(text)) {
        prompt.MessageBox("Penalty is not a real number!", MsgButtons::OK, MsgIcon::None, "Apply Penalties");
        return false;
    }
    m_db.Execute("UPDATE Branch SET Penalty = ?1 WHERE BranchID = ?2", {Single(text), rows[row].branchId});
    rows[row].penalty = tq::db::Value(static_cast<double>(Single(text))).AsText();
    return true;
}

void OverloadPenalty::Ok() {
    // A second call, or one after Cancel, finds no open level and commits nothing.
    if (!m_open) return;
    m_open = false;
    m_db.CommitTrans();
}

bool OverloadPenalty::Cancel(Prompt& prompt) {
    // Answering no keeps the level open with its changes, and the dialog can go on.
    if (!prompt.Question("You will lose all the changes you have made. Are you sure to continue?",
                         MsgIcon::Exclamation))
        return false;
    Abandon();
    return true;
}

void OverloadPenalty::Abandon() {
    // Cancel and later the destructor both come through here; the flag lets the rollback happen
    // once.
    if (!m_open) return;
    m_open = false;
    m_db.RollbackTrans();
}

}  // namespace tq::app
