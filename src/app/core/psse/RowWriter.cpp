/*
 * Writes rows through one prepared INSERT per table and column list, and brackets a section's
 * writes in a transaction level. RowWriter looks up its column widths and prepares the statement
 * once; Insert then measures the texts against those widths before it binds and runs.
 * CheckTextWidth applies the same measure to a single value. SectionTransaction begins its level
 * when built and ends it in Commit or, without that call, in its destructor.
 */
#include "app/core/psse/RowWriter.h"

#include "app/core/psse/ExchangeFiles.h"
#include "app/schema/CaseSchema.h"
#include "common/TextCase.h"

#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

namespace {

// The characters a text column of the case holds; 0 for no limit (a table
// or column the case does not declare, or no text column).
int TextWidth(const std::string& table, const std::string& column) {
    const schema::TableDef* t = schema::FindTable(schema::CaseTables(), table);
    const schema::ColumnDef* c = t ? t->FindColumn(column) : nullptr;
    if (!c || c->type != schema::FieldType::Text) return 0;
    // A text column declared with size 0 holds 255 characters; the 0 cannot be passed on, as it
    // means no limit to CheckWidth.
    return c->size == 0 ? 255 : c->size;
}

void CheckWidth(const std::string& table, const std::string& column, int width, const std::string& text) {
    if (width == 0) return;
    const std::size_t length = CharacterCount(text);
    if (length > static_cast<std::size_t>(width))
        throw ImportError("The field " + table + "." + column + " is too small to accept the amount of data: " +
                          std::to_string(length) + " characters, at most " + std::to_string(width) + " are allowed.");
}

}  // namespace

void CheckTextWidth(const std::string& table, const std::string& column, const std::string& text) {
    CheckWidth(table, column, TextWidth(table, column), text);
}

RowWriter::RowWriter(db::Connection& db, const std::string& table, std::vector<std::string> columns)
    : m_table(table), m_columnCount(columns.size()), m_columns(columns), m_widths(columns.size(), 0) {
    for (std::size_t i = 0; i < columns.size(); ++i) m_widths[i] = TextWidth(table, columns[i]);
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

// Defaulted here, where db::Statement is a complete type: the header only declares it, and
// unique_ptr needs its destructor.
RowWriter::~RowWriter() = default;
RowWriter::RowWriter(RowWriter&&) noexcept = default;
RowWriter& RowWriter::operator=(RowWriter&&) noexcept = default;

void RowWriter::Insert(const db::Params& values) {
    for (std::size_t i = 0; i < values.size() && i < m_widths.size(); ++i)
        if (values[i].Type() == db::ValueType::Text) CheckWidth(m_table, m_columns[i], m_widths[i], values[i].AsText());
    // The texts have passed by now, so a refused row leaves the statement untouched.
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
    // Cleared before the commit, so that when CommitTrans throws, the error goes to the caller and
    // the destructor does not commit a second time.
    m_open = false;
    m_db.CommitTrans();
}

}  // namespace tq::exchange
