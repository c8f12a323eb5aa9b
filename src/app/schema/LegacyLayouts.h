// Layouts that older cases carry: columns and tables that lived between two
// version stamps, declared once beside the current declaration with the stamp
// that added them and the stamp whose steps removed or changed them. The
// upgrade steps and the test fixtures build old layouts from here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/schema/SchemaTypes.h"

namespace tq::db {
class Connection;
}

namespace tq::schema {

// A column of an older layout. When a current column of the same name exists,
// this one stands in its place while it is alive (an old width, type,
// default or an AutoNumber that was a plain number then).
struct LegacyColumn {
    std::string table;
    ColumnDef column;  // column.added: the stamp whose steps added it (0: the old template)
    long removed = 0;  // the stamp whose steps dropped or changed it
};

// A table of an older layout that no current case has.
struct LegacyTable {
    TableDef table;    // table.added: the stamp whose steps created it (0: the old template)
    long removed = 0;  // the stamp whose steps dropped it
};

const std::vector<LegacyColumn>& LegacyColumns();
const std::vector<LegacyTable>& LegacyTables();

// The old column of that table, whatever its lifetime; nullptr when none.
const ColumnDef* FindLegacyColumn(std::string_view table, std::string_view column);

// A case table as a case of stamp S has it, once the steps of S ran: the
// current columns added by then, with the old ones alive then (added <= S <
// removed) in their place or beside them. stamp 1 means the oldest layout
// (no version rows). Throws std::logic_error when no such table existed then.
TableDef TableAsOf(std::string_view table, long stamp);
// Whether a case of stamp S has that table.
bool TableExistsAsOf(std::string_view table, long stamp);
// The names of every table a case of stamp S has, current ones first.
std::vector<std::string> TablesAsOf(long stamp);

// Creates the table in its layout of stamp S.
void CreateTableAsOf(db::Connection& connection, std::string_view table, long stamp);

}  // namespace tq::schema
