// One prepared SQLite statement, owned: the statement is finalised when the
// object goes. Parameters are numbered from 1 (?1, ?2, ... or plain ?), result
// columns from 0.
//
//   Statement st = db.Prepare("SELECT BusID, Name FROM Bus WHERE AreaID = ?");
//   st.Bind(1, areaId);
//   while (st.Step()) { long long id = st.GetInt64(0); std::string n = st.GetText(1); }
//
// Errors throw DbError naming the database file and the statement.
#pragma once

#include "common/db/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tq::db {

class Connection;

class Statement {
public:
    // Prepares exactly one statement; text after it (other than blanks and a
    // final semicolon) is refused.
    Statement(const Connection& connection, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds one parameter (1-based).
    void Bind(int index, const Value& value);
    void BindNull(int index);
    void BindInt64(int index, std::int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view value);
    // Binds params to ?1..?n; their number must equal the statement's.
    void BindAll(const Params& params);
    int ParameterCount() const;

    // Advances to the next row: true when a row is there, false when the
    // statement has finished. Throws on error.
    bool Step();
    // Steps to the end and returns the number of rows changed.
    int Execute();
    // Makes the statement ready to run again; bindings stay.
    void Reset();
    void ClearBindings();

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    // Position of the result column of that name, compared without regard to
    // ASCII case; -1 when there is none.
    int ColumnIndex(std::string_view name) const;
    // The type of the current row's value (SQLite's storage class).
    ValueType ColumnType(int column) const;
    bool IsNull(int column) const;

    // Getters for the current row. NULL gives 0, 0.0, "" and false; use
    // IsNull to tell it apart. Conversions follow Value.
    Value GetValue(int column) const;
    std::int64_t GetInt64(int column) const;
    int GetInt(int column) const;
    double GetDouble(int column) const;
    std::string GetText(int column) const;
    bool GetBool(int column) const;       // -1/0; any non-zero is true
    OleDateTime GetDate(int column) const;  // Null date when NULL

    const std::string& Sql() const { return m_sql; }
    sqlite3_stmt* Handle() const { return m_stmt; }

private:
    void CheckColumn(int column) const;
    [[noreturn]] void Fail(int rc) const;

    sqlite3* m_db = nullptr;  // the connection's handle (stable when it moves)
    sqlite3_stmt* m_stmt = nullptr;
    std::string m_file;
    std::string m_sql;
};

}  // namespace tq::db
