#include "common/OpenForReading.h"
#include "common/db/Connection.h"

#include "common/db/DbError.h"
#include "common/db/Statement.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <filesystem>

namespace tq::db {

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

[[noreturn]] void CannotOpen(const std::string& path, const std::string& why, int rc = 0) {
    throw DbError(DbErrorKind::CannotOpen, "Cannot open database '" + path + "': " + why, path, {},
                  rc);
}

// An existing file must start with SQLite's header; an empty file is refused
// too (SQLite would take it for an empty database and turn it into one).
void CheckIsSqliteFile(const std::string& path) {
    FileReader in(path);
    if (!in) CannotOpen(path, "the file cannot be read");
    char header[16] = {};
    in.read(header, sizeof header);
    if (in.gcount() != static_cast<std::streamsize>(sizeof header) ||
        std::memcmp(header, kSqliteHeader, sizeof header) != 0)
        CannotOpen(path, "the file is not an SQLite database");
}

// SQLite keeps statistics of its heap by default, which puts one process-wide
// lock around every allocation of every connection: connections read on
// several threads at once then mostly wait for each other. Nothing here reads
// those statistics; they are turned off before SQLite starts (a no-op when it
// has started already).
void ConfigureSqliteOnce() {
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;
}

std::string SavepointName(int depth) { return "tq_level_" + std::to_string(depth); }

// The rollback journal beside a database: present while a change is written,
// and left behind ("hot") by a program that stopped in the middle of one.
std::string JournalOf(const std::string& path) { return path + "-journal"; }

bool HasJournal(const std::string& path) {
    std::error_code ec;
    return std::filesystem::file_size(JournalOf(path), ec) > 0 && !ec;
}

// A read on a read-write handle: SQLite undoes an unfinished change it finds
// (a hot journal, or a transaction its own failed write left to be undone)
// before it reads. Waits for no other program's lock.
int ReadToUndoUnfinishedWrite(sqlite3* db) {
    sqlite3_busy_timeout(db, 0);
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return rc;
}

// The plain words for a database whose unfinished change could not be undone.
std::string UnfinishedChangeText(const std::string& path, const std::string& why) {
    return "it holds an unfinished change of a program that stopped while writing it (the journal \"" +
           std::filesystem::path(JournalOf(path)).filename().string() +
           "\" beside it), and the change could not be undone (" + why +
           "). Make room on the disk and give write access to the folder, then open it again: the change is "
           "undone then and the database is as it was before it";
}

// Undoes the unfinished change of a database on a short read-write
// connection of its own. "" when it was undone, else why not.
std::string UndoUnfinishedChange(const std::string& path) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::string why;
    if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) {
        why = "the file or its folder is read-only";
    } else if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) why = sqlite3_errmsg(db);
    } else {
        why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    }
    sqlite3_close_v2(db);
    return why;
}

}  // namespace

Connection::Connection(const std::string& path, OpenMode mode) { Open(path, mode); }

Connection::~Connection() { Close(); }

Connection::Connection(Connection&& other) noexcept
    : m_db(other.m_db), m_path(std::move(other.m_path)), m_readOnly(other.m_readOnly),
      m_depth(other.m_depth) {
    other.m_db = nullptr;
    other.m_depth = 0;
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        Close();
        m_db = other.m_db;
        m_path = std::move(other.m_path);
        m_readOnly = other.m_readOnly;
        m_depth = other.m_depth;
        other.m_db = nullptr;
        other.m_depth = 0;
    }
    return *this;
}

void Connection::Open(const std::string& path, OpenMode mode) {
    Close();
    const bool memory = path == ":memory:";
    if (path.empty()) CannotOpen(path, "no file name was given");
    if (memory && (mode == OpenMode::ReadWrite || mode == OpenMode::ReadOnly))
        CannotOpen(path, "an in-memory database can only be created");

    std::error_code ec;
    const bool exists = !memory && std::filesystem::exists(path, ec);
    if (!memory && exists && std::filesystem::is_directory(path, ec))
        CannotOpen(path, "the path is a folder");
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
        case OpenMode::ReadWrite:
            if (!exists) CannotOpen(path, "the file does not exist");
            CheckIsSqliteFile(path);
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case OpenMode::ReadOnly:
            if (!exists) CannotOpen(path, "the file does not exist");
            CheckIsSqliteFile(path);
            flags |= SQLITE_OPEN_READONLY;
            break;
        case OpenMode::Create:
            if (exists) CannotOpen(path, "the file already exists");
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
        case OpenMode::OpenOrCreate:
            if (exists && std::filesystem::file_size(path, ec) > 0) CheckIsSqliteFile(path);
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
    }

    ConfigureSqliteOnce();
    const std::string why = OpenHandle(path, flags, mode == OpenMode::ReadOnly);
    if (why.empty()) return;
    // A program that stopped in the middle of a change left it to be undone
    // by the next one that may write the file (a read-write open undoes it
    // as it reads). A read-only open undoes it first on a connection of its
    // own, which puts the file back as it was before that change.
    const int primary = m_openCode & 0xff;
    const bool undoable = primary == SQLITE_READONLY || primary == SQLITE_IOERR || primary == SQLITE_FULL ||
                          primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
    if (memory || !undoable || !HasJournal(path)) CannotOpen(path, why, m_openCode);
    if (mode != OpenMode::ReadOnly) CannotOpen(path, UnfinishedChangeText(path, why), m_openCode);
    if (const std::string undo = UndoUnfinishedChange(path); !undo.empty())
        CannotOpen(path, UnfinishedChangeText(path, undo), m_openCode);
    if (const std::string again = OpenHandle(path, flags, true); !again.empty())
        CannotOpen(path, again, m_openCode);
}

std::string Connection::OpenHandle(const std::string& path, int flags, bool readOnly) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    m_openCode = rc;
    if (rc != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return why.empty() ? "cannot be opened" : why;
    }
    m_db = db;
    m_path = path;
    m_readOnly = readOnly;
    m_depth = 0;
    try {
        Check(sqlite3_extended_result_codes(m_db, 1), {});
        Check(sqlite3_busy_timeout(m_db, kBusyTimeoutMs), {});
        // SQLite opens lazily: reading the schema is what finds a damaged file.
        Scalar("SELECT count(*) FROM sqlite_schema");
        // SQLite quietly opens a write-protected file read-only; a connection
        // asked to write says so now rather than at the first save.
        if (!m_readOnly && sqlite3_db_readonly(m_db, "main") == 1)
            throw DbError(DbErrorKind::CannotOpen, "the file is read-only", path);
        if (m_readOnly) ExecuteScript("PRAGMA query_only = ON");
        ExecuteScript("PRAGMA foreign_keys = ON");
    } catch (const DbError& e) {
        Close();
        m_openCode = e.SqliteCode();
        return e.Description();
    }
    return {};
}

void Connection::Close() noexcept {
    if (!m_db) return;
    if (!sqlite3_get_autocommit(m_db)) {
        // Open levels are discarded; nothing to report from a destructor path.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    UndoUnfinishedWrite();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_depth = 0;
}

void Connection::UndoUnfinishedWrite() noexcept {
    // A write that failed (a full disk, an I/O error) can leave its change to
    // be undone by the next reader, with the journal beside the file: it is
    // undone now, so the program never ends with the file changed.
    if (!m_db || m_readOnly || !sqlite3_get_autocommit(m_db) || !HasJournal(m_path)) return;
    ReadToUndoUnfinishedWrite(m_db);
}

sqlite3* Connection::CheckedHandle() const {
    if (!m_db)
        throw DbError(DbErrorKind::Usage, "The connection is not open", m_path);
    return m_db;
}

void Connection::ThrowError(int rc, std::string_view sql) const {
    std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
    // sqlite3_errmsg describes the last failed call on the handle; a code
    // that did not set it (a misuse) is described by its own text.
    if (m_db && (code & 0xff) != (rc & 0xff)) message = sqlite3_errstr(rc);
    throw DbError(DbError::Classify(rc, message), message, m_path, std::string(sql), rc);
}

void Connection::Check(int rc, std::string_view sql) const {
    if (rc != SQLITE_OK) ThrowError(rc, sql);
}

int Connection::Execute(std::string_view sql, const Params& params) {
    Statement statement(*this, sql);
    statement.BindAll(params);
    return statement.Execute();
}

void Connection::ExecuteScript(std::string_view sql) {
    const std::string text(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(CheckedHandle(), text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw DbError(DbError::Classify(rc, message), message, m_path, text, rc);
    }
}

Value Connection::Scalar(std::string_view sql, const Params& params) {
    Statement statement(*this, sql);
    statement.BindAll(params);
    if (!statement.Step() || statement.ColumnCount() == 0) return Value();
    return statement.GetValue(0);
}

Statement Connection::Prepare(std::string_view sql) { return Statement(*this, sql); }

std::int64_t Connection::LastInsertId() const {
    return sqlite3_last_insert_rowid(CheckedHandle());
}

std::int64_t Connection::TotalChanges() const {
    return sqlite3_total_changes64(CheckedHandle());
}

int Connection::BeginTrans() {
    CheckedHandle();
    ExecuteScript("SAVEPOINT " + SavepointName(m_depth + 1));
    return ++m_depth;
}

int Connection::CommitTrans() {
    CheckedHandle();
    if (m_depth == 0)
        throw DbError(DbErrorKind::Usage, "CommitTrans without an open transaction", m_path);
    if (sqlite3_get_autocommit(m_db)) {
        // SQLite already rolled everything back (a statement failed with an
        // error that ends the transaction): committing would report a save
        // that did not happen.
        m_depth = 0;
        UndoUnfinishedWrite();
        throw DbError(DbErrorKind::Other,
                      "The transaction was rolled back by the database after an error; "
                      "nothing was saved",
                      m_path);
    }
    ExecuteScript("RELEASE " + SavepointName(m_depth));
    return --m_depth;
}

int Connection::RollbackTrans() {
    CheckedHandle();
    if (m_depth == 0)
        throw DbError(DbErrorKind::Usage, "RollbackTrans without an open transaction", m_path);
    if (sqlite3_get_autocommit(m_db)) {
        // SQLite has ended the transaction itself after an error; what it
        // could not undo at once is undone now.
        m_depth = 0;
        UndoUnfinishedWrite();
        return 0;
    }
    if (m_depth == 1) {
        // The outermost level began the transaction: end it without a commit,
        // so a rolled-back file is left untouched to the last byte.
        try {
            ExecuteScript("ROLLBACK");
        } catch (const DbError&) {
            UndoUnfinishedWrite();
            if (!sqlite3_get_autocommit(m_db)) throw;
        }
        m_depth = 0;
        return 0;
    }
    const std::string name = SavepointName(m_depth);
    ExecuteScript("ROLLBACK TO " + name + "; RELEASE " + name);
    return --m_depth;
}

void Connection::SetForeignKeys(bool on) {
    CheckedHandle();
    if (m_depth > 0 || !sqlite3_get_autocommit(m_db))
        throw DbError(DbErrorKind::Usage,
                      "Foreign-key enforcement cannot change inside a transaction", m_path);
    ExecuteScript(on ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
}

Transaction::Transaction(Connection& connection)
    : m_connection(connection), m_depth(connection.BeginTrans()) {}

Transaction::~Transaction() {
    if (!m_open) return;
    try {
        Rollback();
    } catch (const DbError& e) {
        // A destructor cannot throw; closing the connection rolls back what
        // is left. Say so rather than lose the failure.
        std::fprintf(stderr, "Rollback failed: %s\n", e.what());
    }
}

void Transaction::Commit() {
    if (!m_open)
        throw DbError(DbErrorKind::Usage, "The transaction is already finished",
                      m_connection.Path());
    m_connection.CommitTrans();
    m_open = false;  // only now: a failed commit is rolled back by the destructor
}

void Transaction::Rollback() {
    if (!m_open) return;
    m_open = false;
    // Inner levels left open by the caller go with this one.
    while (m_connection.TransDepth() >= m_depth) m_connection.RollbackTrans();
}

}  // namespace tq::db
