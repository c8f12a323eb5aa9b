#include "app/core/postcont/PostContCommon.h"

#include "app/core/network/ReserveCommands.h"
#include "common/db/Statement.h"

namespace tq::app {

std::string CellText(const db::Statement& st, int column) {
    switch (st.ColumnType(column)) {
    case db::ValueType::Null: return {};
    case db::ValueType::Integer: return std::to_string(st.GetInt64(column));
    case db::ValueType::Real: return FormatSingle(static_cast<float>(st.GetDouble(column)));
    default: return st.GetText(column);
    }
}

}  // namespace tq::app
