/*
 * Runs one SQL statement on a connection's SQLite handle: the constructor compiles it, the Bind
 * methods fill its parameters, Step walks the rows and the getters read columns of the row Step
 * stopped on. To run it again, call Reset first, because SQLite refuses new bindings on a
 * statement that has been stepped. SQLite error codes go through Fail, which throws a DbError
 * carrying the file and the SQL. The object owns its sqlite3_stmt, and a move hands it over.
 */
#include "common/db/Statement.h"

#include "common/TextCase.h"

#include "common/db/Connection.h"
#include "common/db/DbError.h"

#include <sqlite3.h>

#include <climits>

namespace tq::db {

namespace {

// An empty tail counts as blank too. An SQL comment does not, so "SELECT 1; -- x" is refused by
// the constructor.
bool OnlyBlanksAndSemicolons(const char* text) {
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n' && *text != ';')
            return false;
    return true;
}

}  // namespace

Statement::Statement(const Connection& connection, std::string_view sql)
    : m_db(connection.CheckedHandle()), m_file(connection.Path()), m_sql(sql) {
    const char* tail = nullptr;
    // The length counts the terminating NUL, which spares SQLite a copy of the text. tail points
    // into m_sql, so it is usable only while that string is unchanged.
    const int rc = sqlite3_prepare_v2(m_db, m_sql.c_str(), static_cast<int>(m_sql.size() + 1),
                                      &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        Fail(rc);
    }
    // SQLite reports success with a null statement when the text is empty or only comments.
    if (!m_stmt)
        throw DbError(DbErrorKind::Usage, "The text holds no statement", m_file, m_sql);
    // prepare compiles just the first statement: "SELECT 1; SELECT 2" leaves " SELECT 2" in tail,
    // which would otherwise be dropped silently. The statement is finalized by hand here because
    // the destructor does not run when a constructor throws.
    if (tail && !OnlyBlanksAndSemicolons(tail)) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(DbErrorKind::Usage, "The text holds more than one statement", m_file,
                      m_sql);
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_file(std::move(other.m_file)),
      m_sql(std::move(other.m_sql)) {
    // Leaves the source with null, which sqlite3_finalize ignores, so the handle is freed once.
    other.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this test a self-move would finalize the very statement it is about to keep.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_file = std::move(other.m_file);
        m_sql = std::move(other.m_sql);
        other.m_stmt = nullptr;
    }
    return *this;
}

// Never returns; Step relies on that. The connection's message describes its latest recorded
// error, which may belong to another call, so it is used only when the primary codes (low byte)
// agree. For example, 2067 & 0xff is 19, the plain constraint code. Otherwise the generic text for
// rc is taken.
void Statement::Fail(int rc) const {
    std::string message = sqlite3_errmsg(m_db);
    if ((sqlite3_extended_errcode(m_db) & 0xff) != (rc & 0xff)) message = sqlite3_errstr(rc);
    throw DbError(DbError::Classify(rc, message), message, m_file, m_sql, rc);
}

// index is 1-based, as in SQLite, unlike the 0-based columns of the getters.
void Statement::Bind(int index, const Value& value) {
    switch (value.Type()) {
        case ValueType::Null: BindNull(index); break;
        case ValueType::Integer: BindInt64(index, value.Integer()); break;
        case ValueType::Real: BindDouble(index, value.Real()); break;
        case ValueType::Text: BindText(index, value.Text()); break;
    }
}

void Statement::BindNull(int index) {
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK) Fail(rc);
}

void Statement::BindInt64(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK) Fail(rc);
}

void Statement::BindDouble(int index, double value) {
    const int rc = sqlite3_bind_double(m_stmt, index, value);
    if (rc != SQLITE_OK) Fail(rc);
}

void Statement::BindText(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's view may end after
    // this call.
    const int rc = sqlite3_bind_text64(m_stmt, index, value.data(), value.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) Fail(rc);
}

void Statement::BindAll(const Params& params) {
    const int expected = ParameterCount();
    // SQLite treats an unbound parameter as NULL, so a short list would run with wrong values
    // instead of failing.
    if (static_cast<int>(params.size()) != expected)
        throw DbError(DbErrorKind::Usage,
                      "The statement takes " + std::to_string(expected) + " parameter(s), " +
                          std::to_string(params.size()) + " given",
                      m_file, m_sql);
    for (int i = 0; i < expected; ++i) Bind(i + 1, params[static_cast<std::size_t>(i)]);
}

int Statement::ParameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

// True means a row is ready to read, false that the statement has finished. Any other code, a busy
// database included, throws.
bool Statement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Reset so that the connection's lock is released; the error stays in rc.
    sqlite3_reset(m_stmt);
    Fail(rc);
}

int Statement::Execute() {
    // sqlite3_changes keeps the count of the last INSERT/UPDATE/DELETE, so a
    // statement that changed nothing is told apart by the running total.
    const sqlite3_int64 before = sqlite3_total_changes64(m_db);
    while (Step()) {
    }
    // After an INSERT of 3 rows, a SELECT run through here leaves the total unchanged and gives 0,
    // though sqlite3_changes would still say 3.
    return sqlite3_total_changes64(m_db) == before ? 0 : sqlite3_changes(m_db);
}

void Statement::Reset() {
    // sqlite3_reset repeats the last step's error, which Step has reported.
    sqlite3_reset(m_stmt);
}

// Reset keeps the bound values; this sets them back to NULL.
void Statement::ClearBindings() {
    const int rc = sqlite3_clear_bindings(m_stmt);
    if (rc != SQLITE_OK) Fail(rc);
}

int Statement::ColumnCount() const { return sqlite3_column_count(m_stmt); }

// Checks the index alone; the value getters also need a current row, that is, a Step that returned
// true.
void Statement::CheckColumn(int column) const {
    if (column < 0 || column >= ColumnCount())
        throw DbError(DbErrorKind::Usage,
                      "Column " + std::to_string(column) + " is out of range", m_file, m_sql);
}

std::string Statement::ColumnName(int column) const {
    CheckColumn(column);
    const char* name = sqlite3_column_name(m_stmt, column);
    if (!name) throw DbError(DbErrorKind::Other, "Out of memory", m_file, m_sql, SQLITE_NOMEM);
    return name;
}

// Gives the first match when names repeat, and -1 when none does; the getters reject -1 with a
// Usage error.
int Statement::ColumnIndex(std::string_view name) const {
    const int n = ColumnCount();
    for (int i = 0; i < n; ++i) {
        const char* columnName = sqlite3_column_name(m_stmt, i);
        if (columnName && EqualsNoCase(columnName, name)) return i;
    }
    return -1;
}

ValueType Statement::ColumnType(int column) const {
    CheckColumn(column);
    // This is the type of the value in the current row, not the column's declared type, so it can
    // differ from row to row.
    switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_NULL: return ValueType::Null;
        case SQLITE_INTEGER: return ValueType::Integer;
        case SQLITE_FLOAT: return ValueType::Real;
        default: return ValueType::Text;  // text, and blobs read as text
    }
}

bool Statement::IsNull(int column) const { return ColumnType(column) == ValueType::Null; }

Value Statement::GetValue(int column) const {
    switch (ColumnType(column)) {
        case ValueType::Null: return Value();
        case ValueType::Integer: return Value(static_cast<long long>(sqlite3_column_int64(m_stmt, column)));
        case ValueType::Real: return Value(sqlite3_column_double(m_stmt, column));
        case ValueType::Text: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
            // Must follow sqlite3_column_text, which may convert the value; the byte count then
            // fits the converted UTF-8. Building the string from that count keeps embedded NULs.
            const int bytes = sqlite3_column_bytes(m_stmt, column);
            if (!text && bytes > 0)
                throw DbError(DbErrorKind::Other, "Out of memory", m_file, m_sql, SQLITE_NOMEM);
            return Value(std::string(text ? text : "", static_cast<std::size_t>(bytes)));
        }
    }
    return Value();
}

std::int64_t Statement::GetInt64(int column) const {
    // Stored integers skip the Value; other types are converted by it, and its invalid_argument
    // becomes a DbError naming the column.
    if (ColumnType(column) == ValueType::Integer) return sqlite3_column_int64(m_stmt, column);
    try {
        return GetValue(column).AsInt64();
    } catch (const std::invalid_argument& e) {
        throw DbError(DbErrorKind::Other, "Column '" + ColumnName(column) + "': " + e.what(),
                      m_file, m_sql);
    }
}

int Statement::GetInt(int column) const {
    const std::int64_t v = GetInt64(column);
    // Throws rather than truncating: 2147483648 is one past INT_MAX and is refused.
    if (v < INT_MIN || v > INT_MAX)
        throw DbError(DbErrorKind::Other,
                      "Column '" + ColumnName(column) + "': " + std::to_string(v) +
                          " does not fit a 32-bit integer",
                      m_file, m_sql);
    return static_cast<int>(v);
}

double Statement::GetDouble(int column) const {
    if (ColumnType(column) == ValueType::Real) return sqlite3_column_double(m_stmt, column);
    try {
        return GetValue(column).AsDouble();
    } catch (const std::invalid_argument& e) {
        throw DbError(DbErrorKind::Other, "Column '" + ColumnName(column) + "': " + e.what(),
                      m_file, m_sql);
    }
}

std::string Statement::GetText(int column) const { return GetValue(column).AsText(); }

bool Statement::GetBool(int column) const {
    try {
        return GetValue(column).AsBool();
    } catch (const std::invalid_argument& e) {
        throw DbError(DbErrorKind::Other, "Column '" + ColumnName(column) + "': " + e.what(),
                      m_file, m_sql);
    }
}

OleDateTime Statement::GetDate(int column) const { return GetValue(column).AsDate(); }

}  // namespace tq::db
