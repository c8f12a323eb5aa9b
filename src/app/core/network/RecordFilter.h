// The record filter of the grid editors: one condition, or two joined by AND
// or OR, on a column of the editor's recordset, turned into a predicate on
// its rows (never into SQL text).
#pragma once

#include "common/db/Recordset.h"

#include <optional>
#include <string>
#include <vector>

namespace tq::app {

enum class RecordKind { Bus = 1, Branch = 2, Load = 3, Generator = 4 };

// "=", "<>", ">", ">=", "<", "<=", "Like".
const std::vector<std::string>& RecordFilterOperators();

struct RecordCondition {
    std::string column;  // as the list offers it ("Generator Name", "Area", ... for units)
    std::string op;
    std::string value;   // typed or picked, unchanged
};

// The predicate for the rows to show; nullopt when the filter is to be
// removed (no first condition). connective: "", "AND" or "OR". Throws
// std::invalid_argument with "Invalid operation." when a connective is
// chosen without a second column or operator, and with a message naming the
// column for an unknown column, operator or a value that is no number where
// the column holds numbers.
std::optional<tq::db::Recordset::Predicate> BuildRecordFilter(RecordKind kind, const RecordCondition& first,
                                                              const std::string& connective,
                                                              const RecordCondition& second);

// Generator types as the list offers them: "THERMAL" 1 ... "VB" 9; 0 unknown.
int GeneratorTypeCode(const std::string& keyword);

}  // namespace tq::app
