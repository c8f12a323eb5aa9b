// The heat-rate templates (IOTemplate) as one grid edited in place inside a
// savepoint level: an empty table gets the default template; OK keeps the
// edits, Cancel (or destruction) rolls them back.
#pragma once

#include <string>
#include <vector>

#include "common/db/Connection.h"
#include "common/db/Value.h"

namespace tq::app {

class Prompt;

// "TemplateID", "NumBlock", "Min Cap", "Min Input", "Cap #2", "HR #2", ...
const std::vector<std::string>& IOTemplateHeaders();

class IOTemplateEditor {
public:
    explicit IOTemplateEditor(tq::db::Connection& db);
    ~IOTemplateEditor();
    IOTemplateEditor(const IOTemplateEditor&) = delete;
    IOTemplateEditor& operator=(const IOTemplateEditor&) = delete;

    // Rows in table order; 16 values each, in header order.
    const std::vector<std::vector<tq::db::Value>>& Rows() const { return m_rows; }
    // A cell as the grid shows it: a single-precision column to the seven
    // digits it holds, empty for Null.
    std::string CellText(int row, int column) const;
    // A typed cell: a number (an empty text is Null). Throws
    // std::invalid_argument naming the column for a text that is no number.
    void SetCell(int row, int column, const std::string& text);
    void Ok();
    void Cancel();

private:
    void Reload();
    void End(bool commit);

    tq::db::Connection& m_db;
    int m_level = 0;
    std::vector<long long> m_rowids;
    std::vector<std::vector<tq::db::Value>> m_rows;
};

}  // namespace tq::app
