// The data layer's one exception. Its message names the database file and,
// where there is one, the statement. Errors that the schema upgrade tests for
// carry the provider numbers the application has always tested:
//   TableMissing   -2147217865 (&H80040E37) a statement named a missing table
//   ColumnMissing  -2147217904 (&H80040E10) a statement named a missing column
// Every other error carries -2147467259 (&H80004005, unspecified error).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tq::db {

enum class DbErrorKind {
    TableMissing,
    ColumnMissing,
    CannotOpen,    // missing file, not an SQLite database, no permission
    ReadOnly,      // a write on a read-only connection or file
    Constraint,    // key, NOT NULL, CHECK or foreign-key violation
    Busy,          // the file stayed locked by another connection
    Usage,         // the caller asked for something the state does not allow
    Other,
};

inline constexpr long kTableMissingNumber = -2147217865L;   // &H80040E37
inline constexpr long kColumnMissingNumber = -2147217904L;  // &H80040E10
inline constexpr long kUnspecifiedErrorNumber = -2147467259L;  // &H80004005

class DbError : public std::runtime_error {
public:
    // description: what went wrong, in a few words (SQLite's own message for
    // errors that come from SQLite). file and sql may be empty.
    DbError(DbErrorKind kind, std::string description, std::string file, std::string sql = {},
            int sqliteCode = 0);

    DbErrorKind Kind() const { return m_kind; }
    // The provider number (table above).
    long Number() const;
    // The description alone, without file and statement.
    const std::string& Description() const { return m_description; }
    const std::string& File() const { return m_file; }
    const std::string& Sql() const { return m_sql; }
    // SQLite's extended result code, 0 when the error did not come from SQLite.
    int SqliteCode() const { return m_sqliteCode; }

    // The kind SQLite's result code and message stand for ("no such table",
    // "no such column", "has no column named" map to the two missing kinds).
    static DbErrorKind Classify(int sqliteCode, std::string_view message);

private:
    DbErrorKind m_kind;
    std::string m_description;
    std::string m_file;
    std::string m_sql;
    int m_sqliteCode;
};

}  // namespace tq::db
