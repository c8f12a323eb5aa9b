/*
 * Turns database cells into list text and checks whether a selected list item still has a row of
 * that name.
 */
#include "app/core/postcont/PostContCommon.h"

#include "app/core/network/ReserveCommands.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <string_view>

namespace tq::app {

std::string CellText(const db::Statement& st, int column) {
    switch (st.ColumnType(column)) {
    case db::ValueType::Null: return {};
    case db::ValueType::Integer: return std::to_string(st.GetInt64(column));
    case db::ValueType::Real: return FormatSingle(static_cast<float>(st.GetDouble(column)));
    default: return st.GetText(column);
    }
}

bool PostContNameFound(db::Connection& db, const char* table, const std::string& itemText) {
    const std::string_view t(table);
    // A table name cannot be bound as a parameter and is joined into the SQL, so names other than
    // these two are turned away first.
    if (t != "PostContingency" && t != "PostContingencyMonTerr") return false;
    return !db.Scalar("SELECT 1 FROM " + std::string(t) + " WHERE Name = ?1", {Trimmed(itemText)}).IsNull();
}

}  // namespace tq::app
