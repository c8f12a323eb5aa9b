/*
 * Keeps a recordset open on the caller's connection and serves it to a grid by row and column
 * position. A row number is a place in the recordset's current order, so it may mean another
 * record after a sort or a requery. Records are added and deleted by SQL on the connection,
 * followed by a requery, while a cell edit is written through the recordset itself. Show must come
 * first, and the connection must outlive the binding, because only its address is kept until
 * Close.
 */
#include "app/core/shell/RevisionHistory.h"

#include <stdexcept>

#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"

namespace tq::app {

const std::vector<std::string>& RevisionHistory::Columns() {
    static const std::vector<std::string> columns = {"ID", "Date", "Author", "Organization", "Description",
                                                     "Note1", "Note2"};
    return columns;
}

void RevisionHistory::Show(db::Connection& caseDb, Prompt& prompt) {
    Close();
    m_db = &caseDb;
    try {
        m_rs.Open(caseDb, "SELECT * FROM _Info_RevisionHistory ORDER BY Date DESC");
        m_rs.SetUpdateTable("_Info_RevisionHistory", {"ID"});
    } catch (const db::DbError& e) {
        m_rs.Close();
        prompt.MessageBox(e.Description() + std::to_string(e.Number()));
    }
    m_sortColumn = "ID";
    m_sortAscending = true;
}

void RevisionHistory::Close() {
    m_rs.Close();
    m_db = nullptr;
}

// Walks from the first record on each call, so the cost grows with the row number. It changes the
// current record, which the reads and edits that follow rely on.
void RevisionHistory::MoveTo(std::size_t row) {
    if (row >= m_rs.RecordCount()) throw std::out_of_range("No such row in the revision history");
    m_rs.MoveFirst();
    for (std::size_t i = 0; i < row; ++i) m_rs.MoveNext();
}

std::string RevisionHistory::Cell(std::size_t row, int column) {
    MoveTo(row);
    const std::string& name = Columns().at(static_cast<std::size_t>(column));
    if (name == "Date") return FormatShortDate(m_rs.GetDate(name));
    return m_rs.GetText(name);
}

long RevisionHistory::RowID(std::size_t row) {
    MoveTo(row);
    return static_cast<long>(m_rs.GetLong("ID"));
}

void RevisionHistory::AddRecord(const std::string& currentUser) {
    if (!m_db) return;
    db::Transaction tx(*m_db);
    m_db->Execute("INSERT INTO _Info_RevisionHistory (Date, Author) VALUES (?1, ?2)", {Today(), currentUser});
    m_rs.Requery();
    tx.Commit();
}

void RevisionHistory::DeleteRecords(const std::vector<std::size_t>& rows) {
    if (!m_db || RowCount() == 0 || rows.empty()) return;
    std::vector<long> ids;
    // The IDs are collected before anything is deleted, because positions lose their meaning after
    // the requery. A position out of range throws here, with no record deleted yet.
    for (std::size_t r : rows) ids.push_back(RowID(r));
    db::Transaction tx(*m_db);
    for (long id : ids) m_db->Execute("DELETE FROM _Info_RevisionHistory WHERE ID = ?1", {id});
    m_rs.Requery();
    tx.Commit();
}

void RevisionHistory::EditCell(std::size_t row, int column, const std::string& caseName, Prompt& prompt) {
    if (RowCount() == 0 || column <= 0) return;
    const std::string title = "Edit info data for case " + caseName;
    if (column == 1 || column == 2) {
        prompt.MessageBox("The date info and author info cannot be modified.", MsgButtons::OK, MsgIcon::Exclamation,
                          title);
        return;
    }
    // Indexed by column number; the blank entries stand for the columns that were already turned
    // away above.
    static const char* questions[7] = {"", "", "", "Enter Organization:", "Enter case description info:",
                                       "Enter note 1:", "Enter note 2:"};
    if (column > 6) return;
    const std::string current = Cell(row, column);
    auto answer = prompt.InputBox(questions[column], title, current);
    // Cancelling and an empty answer are treated alike, so a cell cannot be emptied this way.
    if (!answer || answer->empty()) return;
    MoveTo(row);
    m_rs.SetValue(Columns()[static_cast<std::size_t>(column)], *answer);
    m_rs.Update();
}

// m_sortAscending holds the direction for the next click on the same column, not the one in
// effect. A first click on Author sorts ascending and sets it to false; the second sorts
// descending and sets it back to true.
void RevisionHistory::SortByColumn(int column) {
    if (!m_rs.IsOpen()) return;
    const std::string caption = Columns().at(static_cast<std::size_t>(column));
    if (caption != m_sortColumn) {
        m_rs.SetSort(caption + " ASC");
        m_sortAscending = false;
    } else {
        m_rs.SetSort(caption + (m_sortAscending ? " ASC" : " DESC"));
        m_sortAscending = !m_sortAscending;
    }
    m_sortColumn = caption;
}

bool RevisionHistory::AcceptKey(char key, Prompt& prompt) {
    if (key != '\'') return true;
    prompt.MessageBox("Single quote cannot be used for description.", MsgButtons::OK, MsgIcon::Information);
    return false;
}

}  // namespace tq::app
