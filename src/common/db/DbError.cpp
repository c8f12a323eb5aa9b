/*
 * Builds the text and the kind of the data layer's exception. The constructor joins description,
 * file and statement into what() and also keeps each part by itself; Classify turns a result code
 * and message into a kind, and Number turns a kind into its provider number.
 */
#include "common/db/DbError.h"

#include <sqlite3.h>

namespace tq::db {

namespace {

std::string ComposeMessage(const std::string& description, const std::string& file,
                           const std::string& sql) {
    std::string text = description;
    if (!file.empty()) text += " (database '" + file + "')";
    if (!sql.empty()) text += " in statement: " + sql;
    return text;
}

}  // namespace

// The base class is initialised first, so the message is composed before the strings are moved
// into the members.
DbError::DbError(DbErrorKind kind, std::string description, std::string file, std::string sql,
                 int sqliteCode)
    : std::runtime_error(ComposeMessage(description, file, sql)),
      m_kind(kind),
      m_description(std::move(description)),
      m_file(std::move(file)),
      m_sql(std::move(sql)),
      m_sqliteCode(sqliteCode) {}

long DbError::Number() const {
    switch (m_kind) {
        case DbErrorKind::TableMissing: return kTableMissingNumber;
        case DbErrorKind::ColumnMissing: return kColumnMissingNumber;
        default: return kUnspecifiedErrorNumber;
    }
}

DbErrorKind DbError::Classify(int sqliteCode, std::string_view message) {
    // The low byte is the primary code: 2067 (SQLITE_CONSTRAINT_UNIQUE) & 0xff gives 19,
    // SQLITE_CONSTRAINT.
    switch (sqliteCode & 0xff) {
        case SQLITE_READONLY: return DbErrorKind::ReadOnly;
        case SQLITE_CONSTRAINT: return DbErrorKind::Constraint;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return DbErrorKind::Busy;
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
        case SQLITE_PERM: return DbErrorKind::CannotOpen;
        case SQLITE_MISUSE: return DbErrorKind::Usage;
        default: break;
    }
    // SQLite reports both missing kinds with its general error code, so only the text tells them
    // apart.
    if (message.find("no such table") != std::string_view::npos) return DbErrorKind::TableMissing;
    if (message.find("no such column") != std::string_view::npos ||
        message.find("has no column named") != std::string_view::npos)
        return DbErrorKind::ColumnMissing;
    return DbErrorKind::Other;
}

}  // namespace tq::db
