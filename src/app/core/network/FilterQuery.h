// The component filter's query language: conditions on a handful of named
// fields of buses or branches, joined by AND/OR and parentheses, e.g.
//
//   (Region='North')AND (VoltageLevel>=230)
//   (FromArea<>'East') OR (IsDCLine=1)
//
// A query is parsed, never pasted into SQL: every field maps to a fixed
// column expression and every value is a bound parameter. Anything else (an
// unknown word, a stray quote, a second statement) is a FilterQueryError
// naming the token.
#pragma once

#include "common/db/Value.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tq::app {

// Bus modes 1, 4, 7 list buses; branch modes 2, 3, 5, 6, 8 list branches.
enum class FilterFamily { Bus, Branch };
FilterFamily FamilyOfMode(int mode);

class FilterQueryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fields offered by the query builder, in list order.
const std::vector<std::string>& FilterFields(FilterFamily family);
// "=", "<>", "<", "<=", ">", ">=".
const std::vector<std::string>& FilterRelations();
// The relations allowed for a field: only "=" for the two branch flags.
std::vector<std::string> RelationsForField(FilterFamily family, std::string_view field);
// The SQL listing the values the builder offers for a field (no parameters);
// empty for the flags, whose values are "1" and "0".
std::string FieldValuesSql(FilterFamily family, std::string_view field);

// One condition as the builder's Insert appends it: value trimmed, text
// values in single quotes, "InRegion"/"InArea" expanded to both ends, the
// connective ("AND"/"OR") and one blank after it unless it is "None".
std::string InsertCondition(FilterFamily family, std::string_view field, std::string_view relation,
                            std::string_view value, std::string_view connective);

// Removes the blanks around "=" after IsDCLine and IsPhaseShifter.
std::string NormalizeFlagConditions(std::string_view query);

// The candidate query of a mode: SQL text and its bound values. An empty
// query lists every element whose buses have a load area and region (mode 3:
// only branches in service). Rows come in key order.
struct FilterSql {
    std::string sql;
    tq::db::Params params;
};
FilterSql BuildCandidateQuery(int mode, std::string_view query);

// The WHERE condition alone (empty when the query is empty); a connective at
// the very end of the query is dropped.
FilterSql ParseFilterCondition(FilterFamily family, std::string_view query);

}  // namespace tq::app
