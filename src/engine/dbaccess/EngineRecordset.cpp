/*
 * Runs a query and moves through its rows, giving their values either through bound fields or by
 * column name. DoFieldExchange serves two passes over the same list of fields: one collects the
 * column names when the query is built, the other copies each fetched row into the fields by
 * position. The statement only steps forward, so MoveLast keeps a copy of the last row for
 * recordsets without bound fields. Two flags hold the position: m_eof, and m_onStatementRow, which
 * is false while the last row is current only as a copy. Values are converted and checked on the
 * way out.
 */
#include "engine/dbaccess/EngineRecordset.h"

#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <type_traits>

#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"
#include "engine/dbaccess/CheckedRead.h"

using tq::db::DbError;
using tq::db::DbErrorKind;

namespace {

// "[Table]": a bare table name in brackets (form 1 of the default query).
bool IsBracketedTableName(std::string_view text) {
    // "[]" is too short to hold a name. The first ']' must also be the last character, so "[A]
    // JOIN [B]" is not taken for a table name.
    return text.size() > 2 && text.front() == '[' && text.back() == ']' &&
           text.find(']') == text.size() - 1;
}

}  // namespace

// ---- FieldExchange ----

int FieldExchange::Next(const char* column) {
    // In the names pass there is no row, and -1 tells the field methods to leave their value
    // alone.
    if (m_mode == Mode::Names) {
        m_names->emplace_back(column);
        ++m_column;
        return -1;
    }
    // Columns are handed out in call order, so DoFieldExchange must name its fields in the order
    // in which the query yields them.
    return m_column++;
}

// Every field goes through the checked conversions; the usual values (an
// integer in an integer field, a finite real in a number field) take the
// short way.
namespace {

// The converter returns null on success and otherwise the reason, which goes into the refusal.
template <class T>
void CheckedField(const tq::db::Statement& row, int c, const char* column, T& value,
                  const char* (*convert)(const tq::db::Value&, T&)) {
    const tq::db::Value v = row.GetValue(c);
    if (const char* why = convert(v, value)) checked_read::RefuseColumn(row, c, column, v, why);
}

}  // namespace

void FieldExchange::CheckFamily(int c, const char* column, double value) const {
    // Without a list of families, or for a column beyond its end, there is no range to check.
    if (m_families == nullptr || static_cast<std::size_t>(c) >= m_families->size()) return;
    const checked_read::Family family = (*m_families)[static_cast<std::size_t>(c)];
    if (family == checked_read::Family::None) return;
    if (const char* why = checked_read::CheckFamily(family, value))
        checked_read::RefuseColumn(*m_row, c, column, m_row->GetValue(c), why);
}

void FieldExchange::Long(const char* column, std::int32_t& value) {
    const int c = Next(column);
    if (c < 0) return;
    sqlite3_stmt* st = m_row->Handle();
    if (sqlite3_column_type(st, c) == SQLITE_INTEGER) {
        const std::int64_t v = sqlite3_column_int64(st, c);
        // An integer outside these bounds is not cut to 32 bits here; it falls through to ToLong,
        // which decides on it.
        if (v >= -checked_read::kLargestWhole && v <= checked_read::kLargestWhole) {
            value = static_cast<std::int32_t>(v);
            CheckFamily(c, column, value);
            return;
        }
    }
    CheckedField(*m_row, c, column, value, &checked_read::ToLong);
    CheckFamily(c, column, value);
}

void FieldExchange::Int(const char* column, int& value) {
    std::int32_t v = 0;
    Long(column, v);
    // The test of the mode matters: in the names pass v is still 0 and would overwrite the
    // caller's value.
    if (m_mode == Mode::Fetch) value = v;
}

void FieldExchange::Bool(const char* column, bool& value) {
    const int c = Next(column);
    if (c < 0) return;
    if (sqlite3_column_type(m_row->Handle(), c) == SQLITE_INTEGER) {
        // Any integer other than 0 is true, -1 included.
        value = sqlite3_column_int64(m_row->Handle(), c) != 0;
        return;
    }
    CheckedField(*m_row, c, column, value, &checked_read::ToYesNo);
}

void FieldExchange::Byte(const char* column, std::uint8_t& value) {
    const int c = Next(column);
    if (c < 0) return;
    CheckedField(*m_row, c, column, value, &checked_read::ToByte);
}

void FieldExchange::Single(const char* column, float& value) {
    double v = 0.0;
    // Read as a double, so that the checks see the full value before it is narrowed. As in Int,
    // the names pass must not write the 0 back.
    Double(column, v);
    if (m_mode == Mode::Fetch) value = static_cast<float>(v);
}

void FieldExchange::Double(const char* column, double& value) {
    const int c = Next(column);
    if (c < 0) return;
    sqlite3_stmt* st = m_row->Handle();
    if (sqlite3_column_type(st, c) == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(st, c);
        if (std::fabs(v) < checked_read::kLargestMagnitude) {  // false for NaN
            value = v;
            CheckFamily(c, column, value);
            return;
        }
    }
    // Takes what is not stored as a real, such as a whole number in an integer cell, and reals at
    // or beyond the limit.
    CheckedField(*m_row, c, column, value, &checked_read::ToNumber);
    CheckFamily(c, column, value);
}

void FieldExchange::Text(const char* column, std::string& value) {
    const int c = Next(column);
    if (c < 0) return;
    sqlite3_stmt* st = m_row->Handle();
    if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        // Asked for after sqlite3_column_text, so that it is the length of that UTF-8 text. Using
        // the length keeps a zero byte inside the text from ending it early.
        const int bytes = sqlite3_column_bytes(st, c);
        value.assign(text ? text : "", text ? static_cast<std::size_t>(bytes) : 0);
        return;
    }
    value = m_row->GetText(c);
}

void FieldExchange::Date(const char* column, OleDateTime& value) {
    const int c = Next(column);
    if (c < 0) return;
    CheckedField(*m_row, c, column, value, &checked_read::ToDate);
}

// ---- EngineRecordset ----

EngineRecordset::EngineRecordset(tq::db::Connection& database) : m_database(database) {}

EngineRecordset::~EngineRecordset() { Close(); }

std::string EngineRecordset::BuildQuery(std::string_view sql) {
    std::string text(sql.empty() ? GetDefaultSQL() : std::string(sql));
    // A view into text, so text must not change until the last use of trimmed below.
    const std::string_view trimmed = TrimWhitespace(text);
    std::vector<std::string> names;
    FieldExchange namesPass(FieldExchange::Mode::Names, nullptr, &names);
    DoFieldExchange(namesPass);
    // Counted for a full SELECT too: Open compares it with the columns, and MoveLast uses it to
    // choose whether to keep a copy.
    m_boundCount = static_cast<int>(names.size());
    if (IsBracketedTableName(trimmed)) {
        if (names.empty())
            throw DbError(DbErrorKind::Usage, "A table name alone needs bound fields", m_database.Path(),
                          text);
        // Fields ID and Name on "[Unit]" give "SELECT [ID], [Name] FROM [Unit]", so the column
        // positions match the field order of the fetch.
        std::string query = "SELECT ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) query += ", ";
            query += '[';
            query += names[i];
            query += ']';
        }
        query += " FROM ";
        query += trimmed;
        text = std::move(query);
    }
    // Filter and sort are simply appended. A full statement with its own WHERE or ORDER BY
    // therefore needs the matching member left empty.
    if (!m_strFilter.empty()) text += " WHERE " + m_strFilter;
    if (!m_strSort.empty()) text += " ORDER BY " + m_strSort;
    return text;
}

void EngineRecordset::Open(std::string_view sql) {
    Close();
    std::string query = BuildQuery(sql);
    if (TrimWhitespace(query).empty())
        throw DbError(DbErrorKind::Usage, "A recordset was opened without a query", m_database.Path());
    auto statement = std::make_unique<tq::db::Statement>(m_database, query);
    // Extra columns are allowed, but fewer than the fields are not, because the fetch would read
    // past the last column.
    if (statement->ColumnCount() < m_boundCount)
        throw DbError(DbErrorKind::ColumnMissing,
                      "The query yields " + std::to_string(statement->ColumnCount()) + " columns for " +
                          std::to_string(m_boundCount) + " fields",
                      m_database.Path(), query);
    // Stored only once the statement has been accepted. The text outlives Close, and
    // DBReader::GetRecordCount builds its count from it.
    m_strSQL = std::move(query);
    m_statement = std::move(statement);
    // Has to precede the first fetch, which already checks its values against the families.
    FindFamilies();
    m_eof = !m_statement->Step();
    m_onStatementRow = !m_eof;
    if (!m_eof) FetchCurrent();
}

void EngineRecordset::Close() noexcept {
    m_statement.reset();
    m_eof = true;
    m_onStatementRow = false;
    m_lastRow.clear();
    m_lastRowNames.clear();
    m_families.clear();
}

void EngineRecordset::ThrowNoRow(std::string_view what) const {
    throw DbError(DbErrorKind::Usage, std::string(what), m_database.Path(), m_strSQL);
}

void EngineRecordset::FindFamilies() {
    const int columns = m_statement->ColumnCount();
    m_families.assign(static_cast<std::size_t>(columns), checked_read::Family::None);
    for (int c = 0; c < columns; ++c) {
        const char* table = sqlite3_column_table_name(m_statement->Handle(), c);
        const char* origin = sqlite3_column_origin_name(m_statement->Handle(), c);
        // A computed column such as COUNT(*) has no table and origin, and keeps Family::None. An
        // alias doesn't matter, since the origin is the name in the table.
        if (table && origin) m_families[static_cast<std::size_t>(c)] = checked_read::FamilyOf(table, origin);
    }
}

void EngineRecordset::FetchCurrent() {
    // Built anew for each row, so that its column counter starts at 0 again.
    FieldExchange fetch(FieldExchange::Mode::Fetch, m_statement.get(), nullptr, &m_families);
    DoFieldExchange(fetch);
}

void EngineRecordset::MoveFirst() {
    if (!m_statement) ThrowNoRow("MoveFirst on a recordset that is not open");
    m_statement->Reset();
    // The copied names may stay, since the same statement yields the same columns.
    m_lastRow.clear();
    m_eof = !m_statement->Step();
    m_onStatementRow = !m_eof;
    if (!m_eof) FetchCurrent();
}

void EngineRecordset::MoveNext() {
    if (!m_statement) ThrowNoRow("MoveNext on a recordset that is not open");
    if (m_eof) ThrowNoRow("MoveNext past the end of the rows");
    if (!m_onStatementRow) {  // the kept last row: nothing follows it
        m_lastRow.clear();
        m_eof = true;
        return;
    }
    // When no row follows, nothing is fetched and the bound fields still hold the values of the
    // last row.
    m_eof = !m_statement->Step();
    m_onStatementRow = !m_eof;
    if (!m_eof) FetchCurrent();
}

void EngineRecordset::MoveLast() {
    if (!m_statement) ThrowNoRow("MoveLast on a recordset that is not open");
    if (m_eof) {
        // Past the end (or empty): start over from the first row.
        m_statement->Reset();
        m_lastRow.clear();
        m_eof = !m_statement->Step();
        m_onStatementRow = !m_eof;
        if (m_eof) return;
    } else if (!m_onStatementRow) {
        return;  // already on the kept last row
    }
    // Walk to the end; the fields take every row, so they hold the last one.
    // A plain recordset keeps the values of the row it read last.
    const bool keepRow = m_boundCount == 0;
    const int columns = m_statement->ColumnCount();
    // The body runs before the first Step because the statement already stands on a row. Each row
    // is copied before stepping on, since only a failing Step shows that it was the last.
    do {
        FetchCurrent();
        if (keepRow) {
            m_lastRow.resize(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) m_lastRow[static_cast<std::size_t>(c)] = m_statement->GetValue(c);
        }
    } while (m_statement->Step());
    if (keepRow && m_lastRowNames.empty()) {
        for (int c = 0; c < columns; ++c) m_lastRowNames.push_back(m_statement->ColumnName(c));
    }
    // m_eof stays false, so the last row counts as current and a loop still handles it; the next
    // MoveNext then ends the rows.
    m_onStatementRow = false;
}

// Returns the column's position as well as its value, because GetChecked needs it to look up the
// family. The value comes from the statement or, after MoveLast, from the copy.
int EngineRecordset::FindColumn(std::string_view column, tq::db::Value& value) const {
    if (!m_statement || m_eof) ThrowNoRow("GetFieldValue(" + std::string(column) + ") without a current row");
    if (m_onStatementRow) {
        const int c = m_statement->ColumnIndex(column);
        if (c < 0)
            throw DbError(DbErrorKind::ColumnMissing, "No column named '" + std::string(column) + "'",
                          m_database.Path(), m_strSQL);
        value = m_statement->GetValue(c);
        return c;
    }
    // With bound fields MoveLast makes no copy, so the last row can be read only through the
    // fields.
    if (m_lastRow.empty())
        ThrowNoRow("GetFieldValue(" + std::string(column) + ") on a recordset with bound fields after MoveLast");
    for (std::size_t c = 0; c < m_lastRowNames.size(); ++c) {
        // Ignores ASCII case.
        if (sqlite3_stricmp(m_lastRowNames[c].c_str(), std::string(column).c_str()) == 0) {
            value = m_lastRow[c];
            return static_cast<int>(c);
        }
    }
    throw DbError(DbErrorKind::ColumnMissing, "No column named '" + std::string(column) + "'", m_database.Path(),
                  m_strSQL);
}

tq::db::Value EngineRecordset::GetFieldValue(std::string_view column) const {
    tq::db::Value value;
    FindColumn(column, value);
    return value;
}

template <class T>
T EngineRecordset::GetChecked(std::string_view column, const char* (*convert)(const tq::db::Value&, T&)) const {
    tq::db::Value value;
    const int c = FindColumn(column, value);
    T out{};
    const char* why = convert(value, out);
    // Only numbers have a range to check; bool is left out by name because it counts as an
    // arithmetic type too.
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        if (why == nullptr && static_cast<std::size_t>(c) < m_families.size())
            why = checked_read::CheckFamily(m_families[static_cast<std::size_t>(c)], static_cast<double>(out));
    }
    if (why != nullptr) {
        // The kept last row is no longer in the statement, so the other call is given the copied
        // names and values instead.
        if (m_onStatementRow) checked_read::RefuseColumn(*m_statement, c, column, value, why);
        checked_read::RefuseKeptColumn(*m_statement, m_lastRowNames, m_lastRow, c, why);
    }
    return out;
}

std::int32_t EngineRecordset::GetLong(std::string_view column) const {
    return GetChecked<std::int32_t>(column, &checked_read::ToLong);
}

std::int32_t EngineRecordset::GetTruncated(std::string_view column) const {
    return GetChecked<std::int32_t>(column, &checked_read::ToTruncatedLong);
}

double EngineRecordset::GetNumber(std::string_view column) const {
    return GetChecked<double>(column, &checked_read::ToNumber);
}

float EngineRecordset::GetSingle(std::string_view column) const {
    return GetChecked<float>(column, &checked_read::ToSingle);
}

bool EngineRecordset::GetYesNo(std::string_view column) const {
    return GetChecked<bool>(column, &checked_read::ToYesNo);
}

OleDateTime EngineRecordset::GetDateOrInvalid(std::string_view column) const {
    tq::db::Value value;
    FindColumn(column, value);
    OleDateTime date;
    // ToDate returns a reason when it fails, and any reason turns into the invalid date. A missing
    // column or row still throws, in FindColumn. GetDateValue refuses the bad date instead.
    return checked_read::ToDate(value, date) ? OleDateTime::Invalid() : date;
}

OleDateTime EngineRecordset::GetDateValue(std::string_view column) const {
    return GetChecked<OleDateTime>(column, &checked_read::ToDate);
}

// 0 while the recordset is closed.
int EngineRecordset::ColumnCount() const { return m_statement ? m_statement->ColumnCount() : 0; }
