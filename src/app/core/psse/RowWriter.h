// Rows written by the exchanges: one prepared INSERT per table and column
// list (names fixed in code, values always bound), and a transaction level
// per section that is committed also when the section fails. The section's
// level lies inside the run's own change of the case (CaseChange), which
// keeps or drops the whole run.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/db/Value.h"

namespace tq::db {
class Connection;
class Statement;
}  // namespace tq::db

namespace tq::exchange {

class RowWriter {
public:
    RowWriter(db::Connection& db, const std::string& table, std::vector<std::string> columns);
    ~RowWriter();
    RowWriter(RowWriter&&) noexcept;
    RowWriter& operator=(RowWriter&&) noexcept;

    // Inserts one row; values in the order of the columns. A text longer
    // than its column is refused (ImportError), as the database refuses it.
    void Insert(const db::Params& values);
    const std::string& Table() const { return m_table; }

private:
    std::string m_table;
    std::size_t m_columnCount = 0;
    std::vector<std::string> m_columns;
    std::vector<int> m_widths;  // characters a text column holds; 0: no limit
    std::unique_ptr<db::Statement> m_insert;
};

// Refuses (ImportError) a text longer than the case declares the column of
// the table to hold, with the database's words; a table or column the case
// does not declare, or one that is no text, takes any text.
void CheckTextWidth(const std::string& table, const std::string& column, const std::string& text);

// Opens a transaction level; commits it when it goes out of scope, whether
// the section ended normally or by an error.
class SectionTransaction {
public:
    explicit SectionTransaction(db::Connection& db);
    ~SectionTransaction();
    SectionTransaction(const SectionTransaction&) = delete;
    SectionTransaction& operator=(const SectionTransaction&) = delete;
    void Commit();

private:
    db::Connection& m_db;
    bool m_open = true;
};

}  // namespace tq::exchange
