/*
 * Lists the wheeling charges of a case and lets the user tick, add, delete, sort and export them.
 * FillChargeList builds the items from the database, and currentName links the list to the
 * branches that ShowCurrentBranches reads. Branches always come from ReadBranches, which opens a
 * WheelingChargeEdit on a network that all reads share. FillChargeList drops that network, so it
 * has to run after the charges or the network were edited elsewhere. Ticks, additions and
 * deletions are written at once, and the items then follow in memory without a refill.
 */
#include "app/core/market/MonitoredWheelCharge.h"

#include "app/core/market/MarketData.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/ListViewOrder.h"
#include "common/ReplaceFile.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <stdexcept>

namespace tq::app::market {

const std::vector<std::string>& MonitoredWheelCharge::Columns() {
    static const std::vector<std::string> list{"Name",           "Defined",         "Forward Tariff ($/MWh)",
                                               "Backward Tariff ($/MWh)", "From Area/Region", "To Area/Region",
                                               "Num of Branch",  "Wheeling Type"};
    return list;
}

MonitoredWheelCharge::MonitoredWheelCharge(tq::db::Connection& db, Prompt& prompt) : m_db(db), m_prompt(prompt) {
    FillChargeList();
    // FillChargeList has made the first charge current by now; only an empty list leaves no name.
    if (!currentName.empty()) ShowCurrentBranches();
}

// Builds the network at the first need and keeps it until the next FillChargeList.
// UpdateBranchNumbers and ExportTo read the branches of every charge and would otherwise build it
// once per charge.
const WheelingNetwork& MonitoredWheelCharge::Net() {
    if (!m_net) m_net = std::make_unique<WheelingNetwork>(m_db);
    return *m_net;
}

void MonitoredWheelCharge::FillChargeList() {
    // The network may have changed in the editor: read it again when needed.
    m_net.reset();
    // The items are built anew without branch numbers, so UpdateBranchNumbers has to run again
    // after a refill for the column to be filled.
    items.clear();
    std::vector<std::pair<std::string, std::string>> regionNames, areaNames;
    tq::db::Statement st = m_db.Prepare(
        "SELECT ID, Name, Monitored, ForwardTariff, BackwardTariff, Type, "
        "(SELECT COUNT(*) FROM WheelingChargeDefinition d WHERE d.ID = WheelingCharge.ID) FROM WheelingCharge "
        "ORDER BY rowid");
    // Names of each charge's sides from one join, in assignment-row order.
    tq::db::Statement sides = m_db.Prepare(
        "SELECT d.Type, COALESCE(r.RegionName, a.LoadAreaName) FROM WheelingChargeDefinition d "
        "LEFT JOIN Region r ON d.Type IN (11, 21) AND r.RegionID = d.AreaRegionID "
        "LEFT JOIN LoadArea a ON d.Type IN (12, 22) AND a.LoadAreaID = d.AreaRegionID WHERE d.ID = ?1 ORDER BY d.rowid");
    while (st.Step()) {
        ChargeItem item;
        item.id = st.GetInt64(0);
        item.name = st.GetText(1);
        item.monitored = st.GetBool(2);
        item.forwardTariff = GeneralSingle(static_cast<float>(st.GetDouble(3)));
        item.backwardTariff = GeneralSingle(static_cast<float>(st.GetDouble(4)));
        // A charge without a type is shown (and saved by the editor) as
        // "Wheeling"; looking at the list writes nothing.
        item.type = st.IsNull(5) ? kDefaultWheelingType : st.GetText(5);
        item.defined = st.GetInt64(6) > 0 ? "Yes" : "No";
        // The statement is prepared once and bound again for each charge.
        sides.Bind(1, item.id);
        while (sides.Step()) {
            // A row whose region or area no longer exists, or whose type matches neither join, has
            // no name and adds nothing to the cells.
            if (sides.IsNull(1)) continue;
            const long long type = sides.GetInt64(0);
            // Types 11 and 12 are the from side, 21 and 22 the to side; the last digit tells a
            // region (1) from a load area (2). A row of type 11 named North followed by one of
            // type 12 named Metro gives "North, Metro" in the from cell.
            std::string& cell = (type == 11 || type == 12) ? item.fromText : item.toText;
            if (type != 11 && type != 12 && type != 21 && type != 22) continue;
            cell += (cell.empty() ? "" : ", ") + sides.GetText(1);
        }
        // Ends this charge's rows, so that the next ID can be bound to the same statement.
        sides.Reset();
        items.push_back(std::move(item));
    }
    // Sorting comes before the choice of a current charge, which makes it the first row on screen
    // and not the first in the table. A name that is already current is kept.
    ApplySort();
    if (!items.empty() && currentName.empty()) currentName = items.front().name;
}

std::vector<WheelingBranch> MonitoredWheelCharge::ReadBranches(const std::string& name) {
    // The editor object serves only as a reader here. The branches are returned by value and so
    // outlive it.
    WheelingChargeEdit editor(m_db, m_prompt, name, false, &Net());
    return editor.Branches();
}

void MonitoredWheelCharge::ShowCurrentBranches() {
    m_branches.clear();
    // Notes which charge the branch list belongs to, as currentName can move on without the
    // branches being read again.
    m_branchesOf = currentName;
    if (!currentName.empty()) m_branches = ReadBranches(currentName);
}

void MonitoredWheelCharge::ClickItem(int row) {
    if (row < 0 || row >= static_cast<int>(items.size())) return;
    currentName = items[row].name;
    ShowCurrentBranches();
}

void MonitoredWheelCharge::SetMonitored(int row, bool on) {
    if (row < 0 || row >= static_cast<int>(items.size())) return;
    // The database comes first: if the update throws, the item keeps its old tick. The exception
    // passes through to the caller, and ChangeTick turns it into a message.
    m_db.Execute("UPDATE WheelingCharge SET Monitored = ?1 WHERE ID = ?2", {on, items[row].id});
    items[row].monitored = on;
}

bool MonitoredWheelCharge::ChangeTick(int row, bool on) {
    try {
        SetMonitored(row, on);
        return true;
    } catch (const std::exception& e) {
        m_prompt.MessageBox(NumberedErrorText(e));
        return false;
    }
}

void MonitoredWheelCharge::SetAllMonitored(bool on) {
    // One transaction around all the updates, instead of a separate one for each charge.
    tq::db::Transaction t(m_db);
    for (std::size_t i = 0; i < items.size(); ++i) SetMonitored(static_cast<int>(i), on);
    t.Commit();
}

std::optional<std::string> MonitoredWheelCharge::Add() {
    const auto answer = m_prompt.InputBox("Enter Wheeling Charge Name: W_");
    if (!answer || answer->empty()) return std::nullopt;
    // The prefix is put before whatever is typed: "East" becomes "W_East", and "W_East" becomes
    // "W_W_East".
    const std::string name = "W_" + *answer;
    try {
        if (!IsUniqueValue(m_db, tq::db::Value(name), "Name", "WheelingCharge")) {
            m_prompt.MessageBox("Wheeling charge name is not unique, please choose another one!", MsgButtons::OK,
                                MsgIcon::Exclamation);
            return std::nullopt;
        }
        CheckCaseTextWidth("WheelingCharge", "Name", name);
        m_db.Execute("INSERT INTO WheelingCharge (Name, Monitored, Commitment, Dispatch, ForwardTariff, BackwardTariff) "
                     "VALUES (?1, -1, -1, -1, 0, 0)",
                     {name});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(NumberedErrorText(e));
        return std::nullopt;
    }
    // A ticked item of the name alone joins the list; the next refill shows
    // the rest of its cells.
    ChargeItem item;
    // The insert names no ID, so the one given by the database is read back. The name is matched
    // with exact case, and the lowest ID wins.
    item.id = m_db.Scalar("SELECT ID FROM WheelingCharge WHERE Name = ?1 COLLATE BINARY ORDER BY ID", {name}).AsInt64();
    item.name = name;
    item.monitored = true;
    item.branchCount.clear();
    items.push_back(std::move(item));
    ApplySort();
    // The new charge becomes current, but the branch list still shows the previous one until
    // ShowCurrentBranches runs.
    currentName = name;
    return name;
}

// Deletes the current charge, not a row passed in. False means that the user declined, that no
// charge has the name, or that the database failed; only the last shows a message.
bool MonitoredWheelCharge::Delete() {
    bool deleted = false;
    if (m_prompt.Question("Are you sure you want to delete [" + currentName + "]?", MsgIcon::None,
                          "Confirm delete")) {
        try {
            const auto id = m_db.Scalar("SELECT ID FROM WheelingCharge WHERE Name = ?1 COLLATE BINARY ORDER BY ID",
                                        {currentName});
            if (!id.IsNull()) {
                tq::db::Transaction t(m_db);
                m_db.Execute("DELETE FROM WheelingCharge WHERE ID = ?1", {id});
                m_db.Execute("DELETE FROM WheelingChargeDefinition WHERE ID = ?1", {id});
                m_db.Execute("DELETE FROM WheelingExempt WHERE ID = ?1", {id});
                // Temporal_Data is matched by type as well as by ID, so rows of another type with
                // the same number stay.
                m_db.Execute("DELETE FROM Temporal_Data WHERE ID = ?1 AND Type = 'WHEELING'", {id});
                t.Commit();
                deleted = true;
                // Reached only after the commit, so a failed delete leaves the list as it was.
                items.erase(std::remove_if(items.begin(), items.end(),
                                           [&](const ChargeItem& i) { return i.id == id.AsInt64(); }),
                            items.end());
            }
        } catch (const std::exception& e) {
            m_prompt.MessageBox(e.what());
        }
    }
    // Whatever the answer, the first charge becomes the current one.
    if (!items.empty()) currentName = items.front().name;
    return deleted;
}

// Besides returning the name, this makes the selected row the current charge. Its branches are not
// read here.
std::optional<std::string> MonitoredWheelCharge::FindSelectedCharge(int selectedRow) {
    if (selectedRow < 0 || selectedRow >= static_cast<int>(items.size())) {
        m_prompt.MessageBox("No wheeling charge is selected! Please select one first");
        return std::nullopt;
    }
    currentName = Trim(items[static_cast<std::size_t>(selectedRow)].name);
    return currentName;
}

// Goes through FindSelectedCharge, so it also changes the current charge and shows the message
// when no row is selected.
std::optional<long long> MonitoredWheelCharge::ChargeIdForExemption(int selectedRow) {
    const auto name = FindSelectedCharge(selectedRow);
    if (!name) return std::nullopt;
    for (const ChargeItem& i : items)
        if (i.name == *name) return i.id;
    return std::nullopt;
}

void MonitoredWheelCharge::UpdateBranchNumbers() {
    // Counts the branches that ReadBranches finds, which can differ from the number of definition
    // rows. It opens an editor for each charge, so it costs far more than a count in SQL.
    for (ChargeItem& i : items) i.branchCount = std::to_string(ReadBranches(i.name).size());
}

void MonitoredWheelCharge::ExportTo(const std::string& path) {
    OutputFile output(path);
    std::ostream& out = output.Stream();
    const auto q = [](const std::string& s) { return "\"" + s + "\""; };
    // Each charge forms a block of its own: a line with its name and branch count, a spacer, the
    // column titles, one line per branch and another spacer. W_East with two branches starts with
    // "Wheeling Name","W_East","Branch Numbers",2.
    for (const ChargeItem& item : items) {
        const std::vector<WheelingBranch> rows = ReadBranches(item.name);
        out << q("Wheeling Name") << "," << q(item.name) << "," << q("Branch Numbers") << "," << rows.size() << "\r\n";
        out << q(" ") << "\r\n";
        out << q("From Bus ID") << "," << q("From Bus Name") << "," << q("To Bus ID") << "," << q("To Bus Name") << ","
            << q("CKT") << "," << q("Direction") << "\r\n";
        for (const WheelingBranch& b : rows)
            out << q(std::to_string(b.fromBus)) << "," << q(b.fromName) << "," << q(std::to_string(b.toBus)) << ","
                << q(b.toName) << "," << q(b.ckt) << "," << q(b.forward ? "Positive" : "Negative") << "\r\n";
        out << q(" ") << "\r\n";
    }
    // The flush brings out write errors that are still pending, and the throw then leaves before
    // Commit.
    if (!out.flush()) throw std::runtime_error("Cannot write '" + path + "'.");
    output.Commit();
}

bool MonitoredWheelCharge::ExportWheeling(const std::string& caseFolder) {
    const std::string path = caseFolder + "/Wheeling_Branches.csv";
    try {
        ExportTo(path);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what());
        return false;
    }
    // ExportTo has returned, so its output is committed and its file object gone before the file
    // is opened. The name is fixed, so each export replaces the one before in that folder.
    OpenInExcel(path, m_prompt);
    return true;
}

// Counts the definition rows of the charge, the same number that decides "Defined" in the list,
// and not the branches that result from them. An unknown name gives 0, and so does a database
// error after its message.
long MonitoredWheelCharge::GetNumAssignedBranches(const std::string& name) {
    try {
        const auto id = m_db.Scalar("SELECT ID FROM WheelingCharge WHERE Name = ?1 COLLATE BINARY ORDER BY ID", {name});
        if (id.IsNull()) return 0;
        return static_cast<long>(
            m_db.Scalar("SELECT COUNT(*) FROM WheelingChargeDefinition WHERE ID = ?1", {id}).AsInt64());
    } catch (const std::exception& e) {
        m_prompt.MessageBox(e.what());
        return 0;
    }
}

void MonitoredWheelCharge::SortBy(int column) {
    m_sortColumn = column;
    // The direction alternates from click to click, also when the column changes: after a click
    // that sorts column 2 ascending, a click on column 5 sorts descending.
    m_sortDescending = m_descendingNext;
    m_descendingNext = !m_descendingNext;
    ApplySort();
}

void MonitoredWheelCharge::ApplySort() {
    const int column = m_sortColumn;
    const bool descending = m_sortDescending;
    const auto cell = [column](const ChargeItem& i) -> const std::string& {
        // The numbers are positions in Columns(), so the two must change together. Column 0 and
        // any unknown number sort by name.
        switch (column) {
        case 1: return i.defined;
        case 2: return i.forwardTariff;
        case 3: return i.backwardTariff;
        case 4: return i.fromText;
        case 5: return i.toText;
        case 6: return i.branchCount;
        case 7: return i.type;
        default: return i.name;
        }
    };
    // The stable sort keeps equal charges in their previous order in both directions, because
    // descending swaps the arguments instead of negating the result.
    std::stable_sort(items.begin(), items.end(), [&](const ChargeItem& a, const ChargeItem& b) {
        return descending ? ListTextLess(cell(b), cell(a)) : ListTextLess(cell(a), cell(b));
    });
}

}  // namespace tq::app::market
