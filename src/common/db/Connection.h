// A connection to one SQLite database file: our stand-in for an ADO connection
// (application side) and the engine's read-only ODBC database.
//
//   Connection db("/cases/a/TQ Case Template.mdb", OpenMode::ReadWrite);
//   db.Execute("UPDATE Bus SET Name = ?1 WHERE BusID = ?2", {"North", 7});
//
// Every value goes in as a bound parameter; identifiers in SQL text come only
// from the schema declaration (QuoteIdentifier in Catalog.h).
//
// Opening checks that the file exists (unless it is to be created) and that it
// is an SQLite database, and fails with a DbError naming the path otherwise.
// A ReadOnly connection refuses every write with a DbError naming the file.
// Foreign keys are enforced; a locked file is retried for up to 5 seconds.
//
// A file that a program left with an unfinished change (it stopped during a
// write: a full disk, a crash) is put back as it was before that change: a
// read-write open undoes it as SQLite does; a read-only open first undoes it
// on a short read-write connection of its own. When that cannot be done (a
// read-only folder, still no room) the open fails saying so in plain words.
// A transaction that failed is undone before its level returns (and at the
// latest when the connection closes), so no program ends with its failed
// change in the file.
//
// Transactions nest: BeginTrans opens a savepoint inside the current one.
// CommitTrans of an inner level keeps its writes as part of the outer level;
// RollbackTrans of an inner level undoes only that level; the outermost
// CommitTrans makes everything durable, the outermost RollbackTrans discards
// everything, committed inner levels included. Closing (or destroying) a
// connection with open levels rolls them back.
//
// A connection is used by one thread at a time.
#pragma once

#include "common/db/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;

namespace tq::db {

class Statement;

enum class OpenMode {
    ReadWrite,     // an existing database
    ReadOnly,      // an existing database; writes are refused
    Create,        // a new database; fails when the file already exists
    OpenOrCreate,  // an existing database, or a new one when the file is missing
};

class Connection {
public:
    Connection() = default;  // closed
    // Opens at once (see Open).
    explicit Connection(const std::string& path, OpenMode mode = OpenMode::ReadWrite);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file; a connection already open is closed first. The path
    // ":memory:" opens a private in-memory database (Create/OpenOrCreate only).
    void Open(const std::string& path, OpenMode mode = OpenMode::ReadWrite);
    // Rolls back open transaction levels and closes. Statements prepared on
    // the connection must be gone first.
    void Close() noexcept;
    bool IsOpen() const { return m_db != nullptr; }
    const std::string& Path() const { return m_path; }
    bool IsReadOnly() const { return m_readOnly; }

    // Runs one statement with its parameters to completion and returns the
    // number of rows it inserted, changed or deleted (0 for other statements).
    int Execute(std::string_view sql, const Params& params = {});
    // Runs a text of several statements without parameters (DDL built from
    // the schema declaration).
    void ExecuteScript(std::string_view sql);
    // The first column of the first row, Null when there is no row.
    Value Scalar(std::string_view sql, const Params& params = {});
    // Prepares one statement (see Statement).
    Statement Prepare(std::string_view sql);

    // The rowid (AutoNumber key) of the last row inserted on this connection.
    std::int64_t LastInsertId() const;
    // The rows inserted, changed or deleted through this connection since it
    // opened: two readings differ when anything was written between them.
    std::int64_t TotalChanges() const;

    // Nested transactions; each returns the depth after the call (1 for the
    // outermost level). CommitTrans and RollbackTrans without an open level
    // throw a Usage DbError.
    int BeginTrans();
    int CommitTrans();
    int RollbackTrans();
    int TransDepth() const { return m_depth; }

    // Enforcement of foreign keys (on after Open). Cannot change inside a
    // transaction (SQLite ignores it there), so that throws a Usage DbError.
    void SetForeignKeys(bool on);

    // Throws the DbError for SQLite's result code rc and the connection's
    // current message, naming the file and the statement.
    [[noreturn]] void ThrowError(int rc, std::string_view sql) const;
    // Throws when rc is not SQLITE_OK.
    void Check(int rc, std::string_view sql) const;

    // The underlying handle, for the data layer's own classes.
    sqlite3* Handle() const { return m_db; }
    // Throws a Usage DbError when the connection is closed.
    sqlite3* CheckedHandle() const;

private:
    // Opens the handle and reads the schema; "" or why it failed (the handle
    // is then closed, m_openCode holding SQLite's code).
    std::string OpenHandle(const std::string& path, int flags, bool readOnly);
    // After a failed write: a read that lets SQLite undo what the write left
    // half done (see Close).
    void UndoUnfinishedWrite() noexcept;

    sqlite3* m_db = nullptr;
    std::string m_path;
    bool m_readOnly = false;
    int m_depth = 0;
    int m_openCode = 0;
};

// Opens a transaction level and rolls it back when it goes out of scope
// without Commit(): the error path of a multi-statement save.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();
    void Rollback();

private:
    Connection& m_connection;
    int m_depth;
    bool m_open = true;
};

}  // namespace tq::db
