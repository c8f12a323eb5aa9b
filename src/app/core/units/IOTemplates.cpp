/*
 * Keeps the IOTemplate table as an editable grid whose changes go to the database at once but stay
 * inside one transaction level. The constructor opens that level, makes sure there is a row to
 * show and fills the in-memory copy through Reload. SetCell checks a typed text, writes the one
 * column and reads the whole table back, so CellText shows what is stored. Ok, Cancel and the
 * destructor all finish through End, which acts on the level only once.
 */
#include "app/core/units/IOTemplates.h"

#include <cmath>
#include <stdexcept>

#include "app/core/shell/PublicText.h"
#include "app/core/units/UnitFieldText.h"
#include "common/db/Recordset.h"

namespace tq::app {

namespace {

// The order must match IOTemplateHeaders entry for entry, because one column index picks the
// database name here and the caption there.
const std::vector<std::string>& Columns() {
    static const std::vector<std::string> cols = {"IOCurveTemplateID", "NumBlock", "MinCap", "MinInput",
                                                  "IncCap2", "IncHR2", "IncCap3", "IncHR3", "IncCap4", "IncHR4",
                                                  "IncCap5", "IncHR5", "IncCap6", "IncHR6", "IncCap7", "IncHR7"};
    return cols;
}

}  // namespace

const std::vector<std::string>& IOTemplateHeaders() {
    static const std::vector<std::string> heads = {"TemplateID", "NumBlock", "Min Cap", "Min Input", "Cap #2", "HR #2",
                                                   "Cap #3", "HR #3", "Cap #4", "HR #4", "Cap #5", "HR #5",
                                                   "Cap #6", "HR #6", "Cap #7", "HR #7"};
    return heads;
}

IOTemplateEditor::IOTemplateEditor(tq::db::Connection& db) : m_db(db) {
    m_level = m_db.BeginTrans();
    // The default row is inserted after the level has begun, so a Cancel on an empty table takes
    // it away again.
    if (m_db.Scalar("SELECT COUNT(*) FROM IOTemplate").AsInt64() == 0)
        m_db.Execute("INSERT INTO IOTemplate (IOCurveTemplateID, NumBlock, MinCap, MinInput, IncCap2, IncHR2, IncCap3, "
                     "IncHR3, IncCap4, IncHR4, IncCap5, IncHR5, IncCap6, IncHR6, IncCap7, IncHR7) VALUES (1, 5, 0.5, 20, "
                     "0.2, 40, 0.1, 48, 0.1, 50, 0.1, 52, 0, 0, 0, 0)");
    Reload();
}

IOTemplateEditor::~IOTemplateEditor() {
    try {
        End(false);
    } catch (...) {
        // The connection is gone; nothing to undo.
    }
}

// Levels opened above this editor's own are rolled back first, even for a commit. Clearing m_level
// makes a second call do nothing, which is why the destructor's rollback cannot follow an Ok.
void IOTemplateEditor::End(bool commit) {
    while (m_level > 0 && m_db.TransDepth() > m_level) m_db.RollbackTrans();
    if (m_level > 0 && m_db.TransDepth() == m_level) commit ? m_db.CommitTrans() : m_db.RollbackTrans();
    m_level = 0;
}

void IOTemplateEditor::Reload() {
    std::string sql = "SELECT rowid";
    for (const std::string& c : Columns()) sql += ", " + c;
    tq::db::Recordset rs;
    rs.Open(m_db, sql + " FROM IOTemplate ORDER BY rowid");
    m_rows.clear();
    m_rowids.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        m_rowids.push_back(rs.GetLong(0));
        std::vector<tq::db::Value> row;
        // Starts at 1 because field 0 of the query is the rowid; m_rows and m_rowids stay
        // parallel, so a grid row index finds its rowid.
        for (int c = 1; c <= static_cast<int>(Columns().size()); ++c) row.push_back(rs.GetValue(c));
        m_rows.push_back(std::move(row));
    }
}

std::string IOTemplateEditor::CellText(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 ||
        column >= static_cast<int>(Columns().size()))
        return {};
    const auto c = static_cast<std::size_t>(column);
    return unitfields::ShownColumn(m_rows[static_cast<std::size_t>(row)][c], "IOTemplate", Columns()[c]);
}

void IOTemplateEditor::SetCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 ||
        column >= static_cast<int>(Columns().size()))
        return;
    const std::string& header = IOTemplateHeaders()[static_cast<std::size_t>(column)];
    tq::db::Value v;
    if (!text.empty()) {
        if (!IsNumericText(text)) throw std::invalid_argument("'" + text + "' is not a number for " + header + ".");
        const double number = std::stod(text);
        if (column <= 1) {
            // TemplateID (a long) and NumBlock (an integer) hold whole
            // numbers: a half goes to the even neighbour (2.5 is 2, 3.5 is
            // 4); a number beyond the column's range is refused.
            const double whole = std::nearbyint(number);
            // The lower bound is one further from zero than the upper, so NumBlock takes -32768 to
            // 32767. The check uses the rounded value: 32767.5 becomes 32768 and is refused.
            const double limit = column == 0 ? 2147483647.0 : 32767.0;
            if (whole > limit || whole < -limit - 1)
                throw std::invalid_argument("Overflow: '" + text + "' does not fit " + header + ".");
            v = static_cast<long long>(whole);
        } else {
            v = number;
        }
    }
    // The column name comes from the fixed list, never from the typed text, which is bound as a
    // value; an empty text leaves v unset.
    m_db.Execute("UPDATE IOTemplate SET " + Columns()[static_cast<std::size_t>(column)] + " = ?1 WHERE rowid = ?2",
                 {v, m_rowids[static_cast<std::size_t>(row)]});
    Reload();
}

void IOTemplateEditor::Ok() { End(true); }
void IOTemplateEditor::Cancel() { End(false); }

}  // namespace tq::app
