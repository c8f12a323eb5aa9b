// EngineRecordset: the base of the engine's recordset classes (Rst<Name>) and
// the plain recordset the readers open with query texts of their own.
//
// A subclass binds one member per field in DoFieldExchange, in field order;
// the n-th bound field receives the n-th column of the query's result:
//
//   void RstShape::DoFieldExchange(FieldExchange& fx) {
//       fx.Long("ShapeID", m_ShapeID);
//       fx.Text("SourceShapeFile", m_SourceShapeFile);
//       fx.Text("ShapeFile", m_ShapeFile);
//   }
//
// The default query (GetDefaultSQL) takes one of three forms: a table name in
// brackets ("[Shape]": the bound columns of that table are selected, in field
// order), a SELECT with a column list, or a SELECT *. A non-empty m_strFilter
// is appended as " WHERE " + filter and a non-empty m_strSort as
// " ORDER BY " + sort, also after a query given to Open. Both are constant
// texts of the readers, never data. After Open, m_strSQL holds the statement
// that ran.
//
// Open positions on the first row (IsEOF at once when there is none); the
// bound fields then hold that row, and again after every move. A NULL column
// gives 0 (numbers), false, "" (text) and the Null date.
//
// A value that does not convert to its field's kind (text in a numeric
// column) throws tq::db::DbError naming the column, the file and the query;
// so does a query the database rejects. Readers let these reach the
// catch-all of their load step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/OleDateTime.h"
#include "common/db/Value.h"
#include "engine/dbaccess/CheckedRead.h"

namespace tq::db {
class Connection;
class Statement;
}  // namespace tq::db

class EngineRecordset;

// Hands the bound members of a recordset to the base: either to learn their
// column names (building a form-1 query) or to fill them from the current row.
class FieldExchange {
public:
    enum class Mode { Names, Fetch };

    void Long(const char* column, std::int32_t& value);
    void Int(const char* column, int& value);
    void Bool(const char* column, bool& value);
    void Byte(const char* column, std::uint8_t& value);
    void Single(const char* column, float& value);
    void Double(const char* column, double& value);
    void Text(const char* column, std::string& value);
    void Date(const char* column, OleDateTime& value);

    // True when the members have just been filled from a row: a subclass
    // that adjusts fetched values does so only then.
    bool IsFetch() const { return m_mode == Mode::Fetch; }

private:
    friend class EngineRecordset;
    FieldExchange(Mode mode, const tq::db::Statement* row, std::vector<std::string>* names,
                  const std::vector<checked_read::Family>* families = nullptr)
        : m_mode(mode), m_row(row), m_names(names), m_families(families) {}
    // Position of the field's column in the row; -1 in Names mode (the name
    // is recorded instead).
    int Next(const char* column);
    // Refuses a number of column `c` outside its family's range.
    void CheckFamily(int c, const char* column, double value) const;

    Mode m_mode;
    const tq::db::Statement* m_row;
    std::vector<std::string>* m_names;
    const std::vector<checked_read::Family>* m_families;  // by column of the row
    int m_column = 0;
};

class EngineRecordset {
public:
    // A recordset on the reader's open connection; not yet open.
    explicit EngineRecordset(tq::db::Connection& database);
    virtual ~EngineRecordset();
    EngineRecordset(const EngineRecordset&) = delete;
    EngineRecordset& operator=(const EngineRecordset&) = delete;

    // The class's default query; empty for a plain recordset.
    virtual std::string GetDefaultSQL() const { return {}; }
    // Binds the fields in field order. A plain recordset binds nothing.
    virtual void DoFieldExchange(FieldExchange& fx) {}

    // Runs `sql`, or the default query when it is empty, with the filter and
    // the sort appended; positions on the first row.
    void Open(std::string_view sql = {});
    void Close() noexcept;
    bool IsOpen() const { return m_statement != nullptr; }

    bool IsEOF() const { return m_eof; }
    void MoveFirst();
    void MoveNext();
    void MoveLast();

    // The current row's value of a named column (plain recordsets; any
    // recordset may use it). Throws DbError when there is no such column or
    // no current row.
    tq::db::Value GetFieldValue(std::string_view column) const;
    // The same through the checked conversions of CheckedRead.h: a value the
    // engine cannot use throws CaseValueError naming the table, the column
    // and the row. GetNumber and GetSingle are finite and below 1e30 in
    // magnitude; GetLong is a whole number within 32 bits; a column of a
    // family (checked_read::FamilyOf) keeps within its family's range.
    std::int32_t GetLong(std::string_view column) const;
    // A number cut to its whole part, within 32 bits.
    std::int32_t GetTruncated(std::string_view column) const;
    double GetNumber(std::string_view column) const;
    float GetSingle(std::string_view column) const;
    bool GetYesNo(std::string_view column) const;
    OleDateTime GetDateValue(std::string_view column) const;
    // A date of a dated series: a value that is not a date gives the Invalid
    // date (its item is kept and never applies).
    OleDateTime GetDateOrInvalid(std::string_view column) const;

    // Number of result columns of the open statement.
    int ColumnCount() const;

    tq::db::Connection& Database() const { return m_database; }

    std::string m_strFilter;
    std::string m_strSort;
    std::string m_strSQL;

protected:
    // Number of fields a subclass binds (informational; set by constructors).
    int m_nFields = 0;

private:
    // Fills the bound fields (and the snapshot of a row read past) from the
    // statement's current row.
    void FetchCurrent();
    std::string BuildQuery(std::string_view sql);
    [[noreturn]] void ThrowNoRow(std::string_view what) const;
    // The current row's column of that name (its position in the row) and
    // value.
    int FindColumn(std::string_view column, tq::db::Value& value) const;
    // The family of each column of the open statement, by its origin table
    // and column.
    void FindFamilies();
    template <class T>
    T GetChecked(std::string_view column, const char* (*convert)(const tq::db::Value&, T&)) const;

    tq::db::Connection& m_database;
    std::unique_ptr<tq::db::Statement> m_statement;
    int m_boundCount = 0;                     // fields bound by DoFieldExchange
    bool m_eof = true;
    bool m_onStatementRow = false;           // the statement stands on the current row
    std::vector<std::string> m_lastRowNames;  // columns of the kept row (after MoveLast)
    std::vector<tq::db::Value> m_lastRow;     // the current row when the statement has run out
    std::vector<checked_read::Family> m_families;  // by column of the statement
};
