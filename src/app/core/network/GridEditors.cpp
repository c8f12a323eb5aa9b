/*
 * Keeps a grid editor's writes inside one database transaction level that can be committed, undone
 * or dropped, and supplies the search, sorting, selection, cell checks and deletions that go with
 * it. The session opens its level on construction; callers report writes through MarkChanged, and
 * Update, Undo and Close act on that flag. Update and Undo open a new level straight away so
 * editing can go on, while Close ends the session. The deletions use a transaction of their own,
 * so inside a session they become final only when its level is committed.
 */
#include "app/core/network/GridEditors.h"

#include "app/core/shell/CaseDataHelpers.h"
#include "app/prompt/Prompt.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace tq::app {

// The depth from BeginTrans marks this session's level: anything deeper was opened later on the
// same connection, anything shallower belongs to the caller and must stay untouched.
GridEditorSession::GridEditorSession(tq::db::Connection& db) : m_db(db) {
    m_depth = m_db.BeginTrans();
    m_open = true;
}

// An exception leaving a destructor would end the program, so rollback errors stop here. After
// Close, m_open is false and nothing is rolled back a second time.
GridEditorSession::~GridEditorSession() {
    try {
        if (m_open) RollbackOwn();
    } catch (...) {
        // The connection rolls back what is left when it closes.
    }
}

// Unwinds from the innermost level down to and including m_depth. With m_depth 2 and a dialog's
// level 3 still open, it rolls back twice and leaves level 1 to the caller.
void GridEditorSession::RollbackOwn() {
    while (m_db.TransDepth() >= m_depth) m_db.RollbackTrans();
    m_open = false;
}

bool GridEditorSession::Update() {
    // Relies on MarkChanged: a write that was not reported is not committed here, and Close later
    // drops it without asking.
    if (!m_open || m_noChanges) return false;
    while (m_db.TransDepth() > m_depth) m_db.CommitTrans();  // levels a dialog left open
    m_db.CommitTrans();
    m_depth = m_db.BeginTrans();
    m_noChanges = true;
    return true;
}

bool GridEditorSession::Undo() {
    if (!m_open || m_noChanges) return false;
    // RollbackOwn clears m_open, which is set again only after BeginTrans has succeeded. If that
    // throws, the session stays closed and the destructor leaves the caller's levels alone.
    RollbackOwn();
    m_depth = m_db.BeginTrans();
    m_open = true;
    m_noChanges = true;
    return true;
}

void GridEditorSession::Close(Prompt& prompt, const std::string& question) {
    if (!m_open) return;
    // Without reported changes, or on an answer other than Yes, control falls through to the
    // rollback below.
    if (!m_noChanges && prompt.MessageBox(question, MsgButtons::YesNo) == MsgResult::Yes) {
        while (m_db.TransDepth() > m_depth) m_db.CommitTrans();
        m_db.CommitTrans();
        m_open = false;
        return;
    }
    RollbackOwn();
}

namespace {

// Takes the whole text or nothing: outer blanks are cut off, then strtod must stop exactly at the
// end. " 12.5 " gives 12.5, while "12a", an empty text, "nan" and "1e999" (infinite) are refused.
// value is written on success only.
bool IsNumber(const std::string& text, double* value = nullptr) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b == e) return false;
    const std::string t = text.substr(b, e - b);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
    if (value) *value = v;
    return true;
}

}  // namespace

GridFind::Result GridFind::Find(const std::vector<std::vector<std::string>>& rows, int column, bool textColumn,
                                const std::string& text, int currentRow, const std::string& numberMessage) {
    if (text.empty()) return {currentRow, {}};
    // Numeric columns compare by value and not by spelling, so "1.0" finds a cell showing "1". A
    // refused text returns before it is remembered as the last search.
    double wanted = 0.0;
    if (!textColumn && !IsNumber(text, &wanted)) return {currentRow, numberMessage};
    // Must be worked out before the two members are overwritten. With row 4 current, the same
    // search goes on at row 5; another column or text starts at row 0.
    const bool again = column == m_lastColumn && text == m_lastText;
    m_lastColumn = column;
    m_lastText = text;
    const int start = again ? currentRow + 1 : 0;
    for (int r = start; r < static_cast<int>(rows.size()); ++r) {
        // A row too short for the column gives an empty cell, which matches nothing, since an
        // empty search text has already been turned away.
        const std::string& cell = static_cast<std::size_t>(column) < rows[r].size() ? rows[r][column] : std::string();
        double v = 0.0;
        // Text compares as the database does: without regard to case.
        const bool match = textColumn ? (cell.size() == text.size() &&
                                         std::equal(cell.begin(), cell.end(), text.begin(), [](char a, char b) {
                                             return std::tolower(static_cast<unsigned char>(a)) ==
                                                    std::tolower(static_cast<unsigned char>(b));
                                         }))
                                      : (IsNumber(cell, &v) && v == wanted);
        if (match) return {r, {}};
    }
    return {0, "Search text is not found."};
}

// m_flag holds the direction for the next click on the same column. A new column sorts ascending
// and leaves false behind, so further clicks give descending, ascending and so on. The initial
// member values make a first click on BusID ascending too.
bool HeaderSort::Click(const std::string& column) {
    bool ascending;
    if (column != m_last) {
        ascending = true;
        m_flag = false;
    } else {
        ascending = m_flag;
        m_flag = !m_flag;
    }
    m_last = column;
    return ascending;
}

// The arguments may come in either order: 5 and 2 give 2, 3, 4, 5, and equal arguments give one
// row.
std::vector<int> RangeSelection(int anchor, int current) {
    std::vector<int> rows;
    const int lo = std::min(anchor, current), hi = std::max(anchor, current);
    for (int r = lo; r <= hi; ++r) rows.push_back(r);
    return rows;
}

std::string ValidateBusCell(int column, const std::string& answer) {
    double v = 0.0;
    switch (column) {
    // Refused whatever the answer is, because loads, generators and branches refer to a bus by
    // this number.
    case 0:
        return "Existing BusID cannot be changed.";
    case 2:
    case 3:
        if (!IsNumber(answer, &v)) return "Please input a numeric value.";
        if (v <= 0) return "Please input a positive value.";
        return {};
    case 4:
    case 5:
    case 10:
        return IsNumber(answer) ? "" : "Please input a numeric value.";
    default:
        return {};
    }
}

std::string ValidateLoadCell(int column, const std::string& answer) {
    double v = 0.0;
    switch (column) {
    case 7:
        // The prompt reads "Status (-1 for Yes,0 for No):"; those are the values.
        if (!IsNumber(answer, &v) || (v != -1.0 && v != 0.0)) return "Please input -1 (Yes) or 0 (No).";
        return {};
    case 8:
    case 9:
    case 10:
        return IsNumber(answer) ? "" : "Please input numeric value.";
    case 11:
    case 12:
        if (!IsNumber(answer, &v)) return "Please input positive numeric value,";
        // Zero passes here, unlike in the bus editor's positive columns.
        if (v < 0) return "Please input positive value.";
        return {};
    default:
        return {};
    }
}

bool BusExists(tq::db::Connection& db, long long busId) {
    return db.Scalar("SELECT COUNT(*) FROM Bus WHERE BusID = ?1", {busId}).AsInt64() > 0;
}

// An empty result tells the caller that nothing is connected, so the heading is added only once
// the three lists are known.
std::string ConnectedComponentsText(tq::db::Connection& db, long long busId) {
    // One bound value serves both uses of ?1 in the branch query, so a branch is listed from
    // either end, in the form "12_15_1".
    const auto list = [&](const char* sql) {
        std::string out;
        tq::db::Statement st = db.Prepare(sql);
        st.Bind(1, busId);
        while (st.Step()) out += (out.empty() ? "" : ", ") + st.GetText(0);
        return out;
    };
    const std::string gens = list("SELECT GeneratorName FROM Generator WHERE BusID = ?1 ORDER BY GeneratorKey");
    const std::string loads = list("SELECT LoadID FROM PSSELoad WHERE BusID = ?1 ORDER BY LoadID");
    const std::string branches = list(
        "SELECT FromBus || '_' || ToBus || '_' || CKT FROM Branch WHERE FromBus = ?1 OR ToBus = ?1 ORDER BY BranchID");
    if (gens.empty() && loads.empty() && branches.empty()) return {};
    std::string text = "The following components are connecting to present bus:\r\n\r\n";
    if (!gens.empty()) text += "GENERATOR: " + gens + "\r\n\r\n";
    if (!loads.empty()) text += "LOAD: " + loads + "\r\n\r\n";
    if (!branches.empty()) text += "Branch: " + branches + "\r\n\r\n";
    return text;
}

// Removes the rows that refer to the bus before the Bus row itself, with a single commit at the
// end, so a failure on the way does not commit a half-deleted bus.
void DeleteBus(tq::db::Connection& db, long long busId) {
    tq::db::Transaction tx(db);
    db.Execute("DELETE FROM PSSELoad WHERE BusID = ?1", {busId});
    db.Execute("DELETE FROM Ownership_Bus WHERE BusID = ?1", {busId});
    // Keys are collected and the statement is closed before anything is deleted, so no query is
    // still reading Generator while its rows go. The branches below follow the same pattern.
    std::vector<std::pair<long long, int>> units;
    {
        // Naming a column the table lacks would make the query fail; without GeneratorType, type 0
        // is passed on to DeleteGeneratorReferences.
        const bool typed = tq::db::ColumnExists(db, "GeneratorType", "Generator");
        tq::db::Statement st = db.Prepare(typed ? "SELECT GeneratorKey, GeneratorType FROM Generator WHERE BusID = ?1"
                                                : "SELECT GeneratorKey, 0 FROM Generator WHERE BusID = ?1");
        st.Bind(1, busId);
        while (st.Step()) units.emplace_back(st.GetInt64(0), st.GetInt(1));
    }
    for (const auto& [key, type] : units) {
        DeleteGeneratorReferences(db, key, type);
        db.Execute("DELETE FROM Generator WHERE GeneratorKey = ?1", {key});
    }
    std::vector<long long> branches;
    {
        tq::db::Statement st = db.Prepare("SELECT BranchID FROM Branch WHERE FromBus = ?1 OR ToBus = ?1");
        st.Bind(1, busId);
        while (st.Step()) branches.push_back(st.GetInt64(0));
    }
    for (long long b : branches) {
        DeleteBranchReferences(db, b);
        db.Execute("DELETE FROM Branch WHERE BranchID = ?1", {b});
    }
    // This table and the two FTR tables are looked up first, so a bus can also be deleted in a
    // case that lacks them.
    if (tq::db::TableExists(db, "DistributedReference"))
        db.Execute("DELETE FROM DistributedReference WHERE BusID = ?1", {busId});
    for (const char* t : {"FTR_Sink_Element", "FTR_Source_Element"})
        if (tq::db::TableExists(db, t))
            db.Execute("DELETE FROM " + tq::db::QuoteIdentifier(t) + " WHERE ElementType = 1 AND ElementID = ?1", {busId});
    db.Execute("DELETE FROM Bus WHERE BusID = ?1", {busId});
    tx.Commit();
}

// In ContingencyDefinition and Temporal_Data the branch number alone is not enough: the conditions
// on OutageType and Type spare rows of another kind that hold the same number.
void DeleteBranch(tq::db::Connection& db, long long branchId) {
    static const char* const kStatements[] = {
        "DELETE FROM BranchMER WHERE BranchID = ?1",
        "DELETE FROM BranchSubsection WHERE BranchID = ?1",
        "DELETE FROM ContingencyCheckLines WHERE BranchID = ?1",
        "DELETE FROM ContingencyDefinition WHERE BranchID = ?1 AND OutageType = 2",
        "DELETE FROM ForcedOutage_Trans_Branches WHERE BranchID = ?1",
        "DELETE FROM InterfaceBranches WHERE BranchID = ?1",
        "DELETE FROM Ownership_Branch WHERE BranchID = ?1",
        "DELETE FROM PostContingencyCircuits WHERE TQBranchID = ?1",
        "DELETE FROM Temporal_Data WHERE ID = ?1 AND Type = 'BRANCH'",
    };
    tq::db::Transaction tx(db);
    for (const char* sql : kStatements) db.Execute(sql, {branchId});
    db.Execute("DELETE FROM Branch WHERE BranchID = ?1", {branchId});
    tx.Commit();
}

}  // namespace tq::app
