// What the bus, branch and load grid editors share and what only they do:
// the editor's transaction level (Update, Undo, Close), Find, header sort,
// Shift range selection, the cell checks, and the deletions of a bus with
// everything connected to it and of a branch with what refers to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

// The editor's transaction level: opened with the editor, holding every
// write of its dialogs (filters, the viewer, nested editors).
class GridEditorSession {
public:
    explicit GridEditorSession(tq::db::Connection& db);
    ~GridEditorSession();  // an editor closed through its frame: Cancel
    GridEditorSession(const GridEditorSession&) = delete;
    GridEditorSession& operator=(const GridEditorSession&) = delete;

    void MarkChanged() { m_noChanges = false; }
    bool HasChanges() const { return !m_noChanges; }
    // Commits and opens the next level; nothing without a change. True when
    // something was committed (the grid is then requeried).
    bool Update();
    // Rolls back to the last Update; true when something was undone.
    bool Undo();
    // Asks question (e.g. "Save updates?") when there are changes: Yes
    // commits, No (or no question) rolls back. The session is then closed.
    void Close(Prompt& prompt, const std::string& question);
    bool IsOpen() const { return m_open; }

private:
    void RollbackOwn();
    tq::db::Connection& m_db;
    int m_depth = 0;
    bool m_open = false;
    bool m_noChanges = true;
};

// Find in a grid: a repeated search with the same column and text starts one
// row after the last match; nothing found goes back to the first row.
class GridFind {
public:
    struct Result {
        int row = 0;           // the row to show
        std::string message;   // "" when found
    };
    // rows[r][c] are the grid's texts; textColumn tells whether column c
    // compares as text (else as a number).
    Result Find(const std::vector<std::vector<std::string>>& rows, int column, bool textColumn,
                const std::string& text, int currentRow, const std::string& numberMessage);

private:
    int m_lastColumn = -1;
    std::string m_lastText;
};

// Header clicks: a new column sorts ascending, the same column alternates.
class HeaderSort {
public:
    // True for ascending.
    bool Click(const std::string& column);

private:
    std::string m_last = "BusID";
    bool m_flag = true;
};

// Rows from the anchor to the current row, both included, in rising order.
std::vector<int> RangeSelection(int anchor, int current);

// Bus editor cell dialog: the message for a refused answer ("" accepted).
// Columns: 0 BusID (never edited), 2 BaseKV, 3 Type (positive numbers),
// 4 VM, 5 VA, 10 Monitored (numbers).
std::string ValidateBusCell(int column, const std::string& answer);
// Load editor: 7 Status (-1 or 0), 8-10 PL/IP/YP (numbers), 11-12 NILA
// (numbers not below 0).
std::string ValidateLoadCell(int column, const std::string& answer);

bool BusExists(tq::db::Connection& db, long long busId);

// What is connected to a bus, as the delete question lists it; empty when
// nothing is connected.
std::string ConnectedComponentsText(tq::db::Connection& db, long long busId);
// Deletes a bus with its loads, ownership, units (and what refers to them),
// branches (and what refers to them), distributed-reference and FTR rows.
void DeleteBus(tq::db::Connection& db, long long busId);
// The branch editor's delete: the nine reference statements, then the row.
void DeleteBranch(tq::db::Connection& db, long long branchId);

}  // namespace tq::app
