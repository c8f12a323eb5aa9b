// The open case's revision history (_Info_RevisionHistory) as the main
// window's grid shows and edits it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/db/Recordset.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

class RevisionHistory {
public:
    static const std::vector<std::string>& Columns();  // ID, Date, Author, Organization, Description, Note1, Note2

    // Binds the history of the open case, newest first. An error (no such
    // table) shows its description and number and leaves the grid empty.
    void Show(db::Connection& caseDb, Prompt& prompt);
    void Close();
    bool IsOpen() const { return m_rs.IsOpen(); }

    std::size_t RowCount() const { return m_rs.IsOpen() ? m_rs.RecordCount() : 0; }
    // The text of a cell as the grid shows it (dates m/d/yyyy).
    std::string Cell(std::size_t row, int column);
    long RowID(std::size_t row);

    // Add Record: today and the current user, in a transaction.
    void AddRecord(const std::string& currentUser);
    // Delete Record: the rows of the given grid positions.
    void DeleteRecords(const std::vector<std::size_t>& rows);
    // Double click on a cell: the date and author columns only warn; the
    // others ask for the new text, and a non-empty answer is saved at once.
    void EditCell(std::size_t row, int column, const std::string& caseName, Prompt& prompt);
    // Header click: ascending first, then alternating for the same column.
    void SortByColumn(int column);
    // A typed character; false (with the message) for a single quote.
    static bool AcceptKey(char key, Prompt& prompt);

    const std::string& SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_sortAscending; }

private:
    void MoveTo(std::size_t row);

    db::Connection* m_db = nullptr;
    db::Recordset m_rs;
    std::string m_sortColumn = "ID";
    bool m_sortAscending = true;
};

}  // namespace tq::app
