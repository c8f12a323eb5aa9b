/*
 * Checks how table declarations become SQLite statements and which declarations are refused.
 * Columns are turned into SQL one by one, then whole tables with their keys and indexes, and one
 * result is run on a database in memory to show that SQLite treats the key as intended. The
 * remaining tests feed in faulty declarations, first within a single table and then across a list
 * of tables, and end with the real case tables, which must pass.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/schema/CaseSchema.h"
#include "app/schema/SchemaBuild.h"
#include "app/schema/SchemaSql.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"

namespace tq::schema {
namespace {

using namespace build;
using enum FieldType;

// Text compares without regard to case unless kExactCompare is set. A YesNo column holds -1 or 0
// and defaults to 0 when no default is given. An AutoNumber carries its primary key in the column
// itself, and a quote inside a name is doubled.
TEST(SchemaSql, ColumnsMapToSqliteTypes) {
    const TableDef table = Table("T", 0, {Col("x", Long)});
    struct Case {
        ColumnDef column;
        std::string sql;
    };
    const Case cases[] = {
        {Col("A", Byte), "\"A\" INTEGER"},
        {Col("A", Integer, 0, "24", 0, kRequired), "\"A\" INTEGER NOT NULL DEFAULT 24"},
        {Col("A", Long, 0, "-1"), "\"A\" INTEGER DEFAULT -1"},
        {Col("A", Single, 0, "1.0"), "\"A\" REAL DEFAULT 1.0"},
        {Col("A", Double), "\"A\" REAL"},
        {Col("A", Currency), "\"A\" REAL"},
        {Col("A", Text, 8, "'400101'"), "\"A\" TEXT COLLATE NOCASE DEFAULT '400101'"},
        {Col("A", Text, 10, "", 0, kExactCompare), "\"A\" TEXT"},
        {Col("A", Text, 10, "", 0, kNoZeroLength), "\"A\" TEXT COLLATE NOCASE CHECK (\"A\" <> '')"},
        {Col("A", Memo), "\"A\" TEXT COLLATE NOCASE"},
        {Col("A", DateTime), "\"A\" TEXT"},
        {Col("A", YesNo), "\"A\" INTEGER DEFAULT 0 CHECK (\"A\" IN (-1, 0))"},
        {Col("A", YesNo, 0, "-1"), "\"A\" INTEGER DEFAULT -1 CHECK (\"A\" IN (-1, 0))"},
        {Col("A", AutoNumber), "\"A\" INTEGER PRIMARY KEY AUTOINCREMENT"},
        {Col("Odd\"Name", Long), "\"Odd\"\"Name\" INTEGER"},
    };
    for (const auto& c : cases) EXPECT_EQ(ColumnSql(table, c.column), c.sql) << c.column.name;
}

TEST(SchemaSql, KeysAndIndexes) {
    // A whole-number column that is the key by itself is INT, so that SQLite
    // does not make it the row id and invent a value for a missing key.
    TableDef single = Table("NT_Bus", 0, {Col("BusID", Long), Col("vs", Double, 0, "0")}, {"BusID"});
    // NOT NULL is added for the key although the column does not ask for it. SQLite accepts NULL
    // in a primary key that is not the row id, so the insert at the end is refused because of this
    // NOT NULL.
    EXPECT_EQ(CreateTableSql(single),
              "CREATE TABLE \"NT_Bus\" (\"BusID\" INT NOT NULL, \"vs\" REAL DEFAULT 0, PRIMARY KEY (\"BusID\"))");

    TableDef named = Table("L", 0, {Col("I", Long), Col("Mode", Text, 3)}, {"I", "Mode"});
    named.primaryKeyName = "L_PK";
    EXPECT_EQ(CreateTableSql(named), "CREATE TABLE \"L\" (\"I\" INTEGER NOT NULL, \"Mode\" TEXT COLLATE NOCASE NOT NULL, "
                                     "CONSTRAINT \"L_PK\" PRIMARY KEY (\"I\", \"Mode\"))");

    TableDef autoKey = Table("W", 0, {Col("ID", AutoNumber), Col("Name", Text, 50)}, {"ID"},
                             {{"W_Name", {"Name"}, true}});
    // The key already stands in the ID column, so no PRIMARY KEY clause follows; a second one
    // would be an error in SQLite. The index is a statement of its own.
    EXPECT_EQ(CreateTableSql(autoKey),
              "CREATE TABLE \"W\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Name\" TEXT COLLATE NOCASE)");
    ASSERT_EQ(CreateIndexSql(autoKey).size(), 1u);
    EXPECT_EQ(CreateIndexSql(autoKey)[0], "CREATE UNIQUE INDEX \"W_Name\" ON \"W\" (\"Name\")");

    // The statements run, and the key refuses a missing value instead of making one up.
    db::Connection c(":memory:", db::OpenMode::Create);
    c.Execute(CreateTableSql(single));
    EXPECT_THROW(c.Execute("INSERT INTO NT_Bus (vs) VALUES (1)"), db::DbError);
}

// Pairs a faulty table with a fragment of the message it must cause. A and a count as the same
// column, since SQLite ignores case in names, and a default must be a literal that fits its type:
// 1.5 is refused for a Long, and 1 for a YesNo, which holds -1 or 0.
TEST(SchemaSql, InvalidDeclarationsAreRefused) {
    struct Case {
        TableDef table;
        std::string message;
    };
    const Case cases[] = {
        {Table("", 0, {Col("A", Long)}), "without a name"},
        {Table("T", 0, {}), "no columns"},
        {Table("T", 0, {Col("A", Long), Col("a", Double)}), "column a is declared twice"},
        {Table("T", 0, {Col("A", AutoNumber), Col("B", AutoNumber)}), "more than one AutoNumber"},
        {Table("T", 0, {Col("A", AutoNumber), Col("B", Long)}, {"B"}), "cannot stand beside another key"},
        {Table("T", 0, {Col("A", Long)}, {"B"}), "key column B is not declared"},
        {Table("T", 0, {Col("A", Long)}, {}, {{"I", {"Z"}, false}}), "index I names undeclared column Z"},
        {Table("T", 0, {Col("A", Text, 300)}), "text width"},
        {Table("T", 0, {Col("A", Long, 0, "1.5")}), "not a literal"},
        {Table("T", 0, {Col("A", Text, 10, "N/A")}), "not a literal"},
        {Table("T", 0, {Col("A", Text, 10, "'a'; DROP TABLE x; --'")}), "not a literal"},
        {Table("T", 0, {Col("A", YesNo, 0, "1")}), "not a literal"},
    };
    for (const auto& c : cases) {
        try {
            ValidateTable(c.table);
            // Reached when the faulty table was accepted. The failure is recorded without leaving
            // the loop, so the later cases are still tried.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SchemaSql, DeclarationCheckFindsRepeatedNames) {
    // Both tables are sound by themselves; the clash is between Bus and BUS, which are one name to
    // SQLite.
    std::vector<TableDef> tables = {Table("Bus", 0, {Col("A", Long)}), Table("BUS", 0, {Col("A", Long)})};
    EXPECT_THROW(CheckDeclaration(tables, "case"), std::logic_error);
    // Index names share the name space of tables in SQLite.
    tables = {Table("Bus", 0, {Col("A", Long)}), Table("T", 0, {Col("A", Long)}, {}, {{"bus", {"A"}, false}})};
    EXPECT_THROW(CheckDeclaration(tables, "case"), std::logic_error);
    // The real declaration must pass, which also guards against a check that has become too
    // strict.
    EXPECT_NO_THROW(CheckDeclaration(CaseTables(), "case"));
}

}  // namespace
}  // namespace tq::schema
