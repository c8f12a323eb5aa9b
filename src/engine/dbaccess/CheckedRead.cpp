/*
 * Turns the loosely typed values of a database row into the engine's number, flag and date types,
 * and raises one uniform error when a value does not fit. The conversions report a bad value by
 * returning a reason, and write their result just when they return nullptr. A caller hands that
 * reason to RefuseColumn or RefuseKeptColumn, which work out the table, column and record and end
 * in Refuse, where the CaseValueError is thrown. The two key checks run on keys that were already
 * read and reach Refuse by way of RefuseKey.
 */
#include "engine/dbaccess/CheckedRead.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/TextCase.h"
#include "common/db/Statement.h"
#include "engine/core/CaseValueError.h"

using tq::db::Value;
using tq::db::ValueType;

namespace checked_read {

namespace {

// ValueLine puts the reason behind a comma, so these start with "which". The conversions return
// the bare pointer, which string literals allow.
constexpr const char* kNotANumber = "which is not a number";
constexpr const char* kNotFinite = "which is not a finite number";
constexpr const char* kTooLarge = "which is not below 1e30 in magnitude";
constexpr const char* kNotWhole = "which is not a whole number";
constexpr const char* kWholeRange = "which is not a whole number from -2147483647 to 2147483647";

// The number a value holds; nullptr, or the reason it holds none.
const char* ToDouble(const Value& value, double& out) {
    // NULL and integers return at once because they are finite by nature; reals and parsed text
    // leave the switch for the finiteness test below.
    switch (value.Type()) {
        case ValueType::Null: out = 0.0; return nullptr;
        case ValueType::Integer: out = static_cast<double>(value.Integer()); return nullptr;
        case ValueType::Real: out = value.Real(); break;
        case ValueType::Text:
            try {
                out = value.AsDouble();
            } catch (const std::invalid_argument&) {
                return kNotANumber;
            }
            break;
    }
    return std::isfinite(out) ? nullptr : kNotFinite;
}

// A column's value as a text for the error line.
std::string ShownText(const Value& value) {
    if (value.Type() == ValueType::Real && std::isnan(value.Real())) return "NaN";
    return value.AsText();
}

std::string RecordOf(const std::string& name, const Value& value) {
    if (value.Type() == ValueType::Text) return name + " '" + value.Text() + "'";
    return name + " " + value.AsText();
}

// The first table named after FROM in a statement, for columns that are
// expressions.
std::string FirstTable(const std::string& sql) {
    // The search runs on the uppercase copy but the name is cut from the original, so its case
    // survives. FROM counts just with a space on each side. "SELECT X FROM ([Bus] INNER JOIN"
    // gives Bus: opening brackets and spaces are skipped, and the closing bracket ends the name.
    const std::string upper = ToUpperAscii(sql);
    std::size_t at = upper.find(" FROM ");
    if (at == std::string::npos) return "?";
    at += 6;
    while (at < sql.size() && (sql[at] == '(' || sql[at] == ' ' || sql[at] == '[')) ++at;
    std::size_t end = at;
    while (end < sql.size() && sql[end] != ' ' && sql[end] != ']' && sql[end] != ')' && sql[end] != ',') ++end;
    return sql.substr(at, end - at);
}

std::string TableOf(const tq::db::Statement& statement, int column) {
    // SQLite returns null here for a column that is an expression, hence the fallback to the
    // statement text.
    const char* table = sqlite3_column_table_name(statement.Handle(), column);
    return table ? std::string(table) : FirstTable(statement.Sql());
}

std::string ColumnOf(const tq::db::Statement& statement, int column, std::string_view boundName) {
    const char* origin = sqlite3_column_origin_name(statement.Handle(), column);
    if (origin) return origin;
    return boundName.empty() ? statement.ColumnName(column) : std::string(boundName);
}

}  // namespace

const char* CheckFamily(Family family, double value) {
    if (value_ranges::OutsideFamily(family, value) == nullptr) return nullptr;
    // The reasons as the error line gives them ("which is outside ..."), one per family.
    static const std::vector<std::string> reasons = [] {
        // Built on first use and kept for the life of the program, because the caller receives a
        // bare pointer into one of these strings. The family's number is the index and the loop
        // ends at FuelShare, so a family numbered above it would have no text here.
        std::vector<std::string> out;
        for (int f = 0; f <= static_cast<int>(Family::FuelShare); ++f)
            out.push_back(std::string("which is ") + value_ranges::OutsideText(static_cast<Family>(f)));
        return out;
    }();
    return reasons[static_cast<std::size_t>(family)].c_str();
}

const char* ToLong(const Value& value, std::int32_t& out) {
    std::int64_t whole = 0;
    // Integers skip the detour through double. Reals and text must pass the range test before the
    // cast, since casting a double that does not fit is undefined. 12.0 gives 12, 2.5 is not
    // whole, NULL gives 0, and -2147483648 is refused so that a result can be negated.
    if (value.Type() == ValueType::Integer) {
        whole = value.Integer();
    } else {
        double number = 0.0;
        if (const char* why = ToDouble(value, number)) return why;
        if (number != std::floor(number)) return kNotWhole;
        if (std::fabs(number) > static_cast<double>(kLargestWhole)) return kWholeRange;
        whole = static_cast<std::int64_t>(number);
    }
    if (whole < -kLargestWhole || whole > kLargestWhole) return kWholeRange;
    out = static_cast<std::int32_t>(whole);
    return nullptr;
}

const char* ToTruncatedLong(const Value& value, std::int32_t& out) {
    double number = 0.0;
    if (const char* why = ToDouble(value, number)) return why;
    // The bound is one higher than in ToLong because the fraction is dropped afterwards:
    // 2147483647.9 passes as 2147483647, 2147483648 does not, and -2.7 becomes -2.
    if (std::fabs(number) >= static_cast<double>(kLargestWhole) + 1.0) return kWholeRange;
    out = static_cast<std::int32_t>(number);
    return nullptr;
}

const char* ToByte(const Value& value, std::uint8_t& out) {
    std::int32_t whole = 0;
    // ToLong's own reason is dropped here: 2.5, -1 and 256 all get the one text about 0 to 255.
    if (ToLong(value, whole) != nullptr || whole < 0 || whole > value_ranges::kLargestByte)
        return "which is not a whole number from 0 to 255";
    out = static_cast<std::uint8_t>(whole);
    return nullptr;
}

const char* ToNumber(const Value& value, double& out) {
    double number = 0.0;
    if (const char* why = ToDouble(value, number)) return why;
    if (std::fabs(number) >= kLargestMagnitude) return kTooLarge;
    out = number;
    return nullptr;
}

const char* ToSingle(const Value& value, float& out) {
    double number = 0.0;
    // A float reaches about 3.4e38, so a number that passed ToNumber cannot overflow in the cast;
    // it can lose digits.
    if (const char* why = ToNumber(value, number)) return why;
    out = static_cast<float>(number);
    return nullptr;
}

const char* ToYesNo(const Value& value, bool& out) {
    if (value.Type() == ValueType::Real && !std::isfinite(value.Real())) return kNotFinite;
    try {
        out = value.AsBool();
    } catch (const std::invalid_argument&) {
        return "which is neither Yes nor No";
    }
    return nullptr;
}

const char* ToDate(const Value& value, OleDateTime& out) {
    // Blank text counts as no date rather than as a bad one.
    if (value.Type() == ValueType::Text && TrimWhitespace(value.Text()).empty()) {
        out = OleDateTime::Null();
        return nullptr;
    }
    OleDateTime date = value.AsDate();
    if (!date.IsNull() && (!date.IsValid() || !std::isfinite(date.Value()) || date.Value() < -657434.0 ||
                           date.Value() > 2958466.0))
        return "which is not a date";
    out = date;
    return nullptr;
}

std::string ValueLine(std::string_view table, std::string_view column, std::string_view record,
                      std::string_view valueText, std::string_view why) {
    constexpr std::size_t kShown = 40;
    std::string shown(valueText.substr(0, kShown));
    if (valueText.size() > kShown) shown += "... (" + std::to_string(valueText.size()) + " characters)";
    std::string line;
    line.reserve(table.size() + column.size() + record.size() + shown.size() + why.size() + 32);
    line.append(table).append(".").append(column).append(" of ").append(record);
    line.append(" has the value '").append(shown).append("', ").append(why);
    return line;
}

void Refuse(std::string_view table, std::string_view column, std::string_view record, std::string_view valueText,
            std::string_view why) {
    throw CaseValueError(ValueLine(table, column, record, valueText, why));
}

void RefuseColumn(const tq::db::Statement& row, int column, std::string_view boundName, const Value& value,
                  const char* why) {
    const int columns = row.ColumnCount();
    std::string record = "its row";
    // The record is named by a column other than the one at fault: column 0 by column 1, the
    // others by column 0. A one-column row has nothing else and stays "its row".
    const int named = column == 0 ? 1 : 0;
    if (named < columns) record = RecordOf(ColumnOf(row, named, {}), row.GetValue(named));
    Refuse(TableOf(row, column), ColumnOf(row, column, boundName), record, ShownText(value), why);
}

void RefuseKeptColumn(const tq::db::Statement& statement, const std::vector<std::string>& names,
                      const std::vector<Value>& values, int column, const char* why) {
    std::string record = "its row";
    const std::size_t named = column == 0 ? 1 : 0;
    if (named < values.size() && named < names.size()) record = RecordOf(names[named], values[named]);
    Refuse(TableOf(statement, column), ColumnOf(statement, column, names[static_cast<std::size_t>(column)]), record,
           ShownText(values[static_cast<std::size_t>(column)]), why);
}

namespace {

[[noreturn]] void RefuseKey(std::string_view table, std::string_view keyColumn, int key) {
    const std::string text = std::to_string(key);
    Refuse(table, keyColumn, std::string(keyColumn) + " " + text, text,
           "which lies more than " + std::to_string(kLargestKeySpan) + " from the table's other keys");
}

}  // namespace

void CheckKeyRange(std::string_view table, std::string_view keyColumn, int minKey, int maxKey) {
    // Widened first: from -2147483647 to 2147483647 the span is 4294967294, too large for an int.
    // A minimum above the maximum gives a negative span and is refused too.
    const long long span = static_cast<long long>(maxKey) - minKey;
    if (span >= 0 && span < kLargestKeySpan) return;
    RefuseKey(table, keyColumn, std::llabs(minKey) > std::llabs(maxKey) ? minKey : maxKey);
}

void CheckKeySpan(std::string_view table, std::string_view keyColumn, const std::vector<int>& keys) {
    if (keys.empty()) return;
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    if (static_cast<long long>(*high) - *low < kLargestKeySpan) return;
    std::vector<int> sorted(keys);
    // The median stays with the bulk of the keys, so the stray end is the one farther from it: for
    // 1, 2, 3 and 50000000 the middle is 3 and 50000000 is named. nth_element reorders its input,
    // hence the copy.
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const long long middle = sorted[sorted.size() / 2];
    RefuseKey(table, keyColumn, middle - *low > static_cast<long long>(*high) - middle ? *low : *high);
}

}  // namespace checked_read
