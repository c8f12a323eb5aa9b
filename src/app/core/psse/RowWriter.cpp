#include "app/core/psse/RowWriter.h"

#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

RowWriter::RowWriter(db::Connection& db, const std::string& table, std::vector<std::string> columns)
    : m_table(table), m_columnCount(columns.size()) {
    std::string sql = "INSERT INTO " + db::QuoteIdentifier(table) + " (";
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            sql += ", ";
            marks += ", ";
        }
        sql += db::QuoteIdentifier(columns[i]);
        marks += "?" + std::to_string(i + 1);
    }
    sql += ") VALUES (" + marks + ")";
    m_insert = std::make_unique<db::Statement>(db.Prepare(sql));
}

RowWriter::~RowWriter() = default;
RowWriter::RowWriter(RowWriter&&) noexcept = default;
RowWriter& RowWriter::operator=(RowWriter&&) noexcept = default;

void RowWriter::Insert(const db::Params& values) {
    m_insert->Reset();
    m_insert->BindAll(values);
    m_insert->Execute();
}

SectionTransaction::SectionTransaction(db::Connection& db) : m_db(db) { m_db.BeginTrans(); }

SectionTransaction::~SectionTransaction() {
    if (!m_open) return;
    try {
        m_db.CommitTrans();
    } catch (...) {
        // The connection reports a failed commit on its next statement; a
        // destructor must not throw.
        try {
            m_db.RollbackTrans();
        } catch (...) {
        }
    }
}

void SectionTransaction::Commit() {
    if (!m_open) return;
    m_open = false;
    m_db.CommitTrans();
}

}  // namespace tq::exchange
