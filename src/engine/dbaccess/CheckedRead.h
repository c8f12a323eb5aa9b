// The checks every value of the case database passes on its way into the
// engine: the recordsets' bound fields and their reads by column name go
// through these conversions, so a reader gets either a value the model can
// take or a CaseValueError naming the table, the column and the record:
//
//   Generator.StartupCost of GeneratorKey 10 has the value '-1e+308', which is
//   not below 1e30 in magnitude
//
// Whole numbers lie within ±2147483647 (a key or an ID may be negated or
// offset without overflow); other numbers are finite and below 1e30 in
// magnitude, the bound beyond which the solver takes a coefficient or a
// bound as infinite. NULL keeps reading as 0, false, "" and the Null date.
//
// Columns of a known kind (capacities, costs, heat rates, ...) keep within
// the narrower range of their family, listed once by table and column in the
// case's range table (common/ValueRanges.cpp):
//
//   GenStartupCost.StartupCostFixed of GeneratorKey 10 has the value '1e+25',
//   which is outside -1e+09 to 1e+09, the range a cost in $ may take
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/OleDateTime.h"
#include "common/ValueRanges.h"
#include "common/db/Value.h"

namespace tq::db {
class Statement;
}

namespace checked_read {

// The ranges and families are those of the case's one range table
// (common/ValueRanges.h), which the imports check too.
using value_ranges::Family;
using value_ranges::FamilyHighest;
using value_ranges::FamilyLowest;
using value_ranges::FamilyOf;
using value_ranges::kLargestMagnitude;
using value_ranges::kLargestWhole;

// nullptr when `value` lies within its family's range, else the reason
// ("which is outside ... may take").
const char* CheckFamily(Family family, double value);

// Each conversion sets `out` and returns nullptr when the value can be used,
// or returns the reason it cannot ("which ...") and leaves `out` alone.
const char* ToLong(const tq::db::Value& value, std::int32_t& out);
// A number cut to its whole part (toward zero), within ±2147483647.
const char* ToTruncatedLong(const tq::db::Value& value, std::int32_t& out);
const char* ToByte(const tq::db::Value& value, std::uint8_t& out);
const char* ToNumber(const tq::db::Value& value, double& out);
const char* ToSingle(const tq::db::Value& value, float& out);
const char* ToYesNo(const tq::db::Value& value, bool& out);
const char* ToDate(const tq::db::Value& value, OleDateTime& out);

// The error line (without "Error: ") of a value that cannot be used; a long
// value text is shortened.
std::string ValueLine(std::string_view table, std::string_view column, std::string_view record,
                      std::string_view valueText, std::string_view why);

// Throws the CaseValueError of column `column` of the statement's current
// row. The table and column are the row's origin where the database knows
// it, else the first table of the statement and `boundName`; the record is
// named by the row's first column (its second when the first is at fault).
[[noreturn]] void RefuseColumn(const tq::db::Statement& row, int column, std::string_view boundName,
                               const tq::db::Value& value, const char* why);

// The same for a row kept apart from its statement (names and values of its
// columns); `statement` still gives the origin tables.
[[noreturn]] void RefuseKeptColumn(const tq::db::Statement& statement, const std::vector<std::string>& names,
                                   const std::vector<tq::db::Value>& values, int column, const char* why);

// Throws the CaseValueError of a value checked after it was read (a key that
// lies too far from the others, a reference to no record, a code not listed).
[[noreturn]] void Refuse(std::string_view table, std::string_view column, std::string_view record,
                         std::string_view valueText, std::string_view why);

// The largest span (largest key minus smallest) of the keys of one table: the
// engine keeps a slot for every key in between.
inline constexpr long long kLargestKeySpan = 1 << 24;

// Checks that the keys of one table lie within kLargestKeySpan of each
// other; else throws naming the key farthest from the middle one.
void CheckKeySpan(std::string_view table, std::string_view keyColumn, const std::vector<int>& keys);
// The same for the smallest and the largest key of a table; throws naming the
// one of larger magnitude.
void CheckKeyRange(std::string_view table, std::string_view keyColumn, int minKey, int maxKey);

}  // namespace checked_read
