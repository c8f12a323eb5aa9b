/*
 * Checks the catalog queries that describe an SQLite database: which tables, views, indexes and
 * columns exist and how the columns are declared. Names are matched exactly, although SQLite
 * itself ignores their letter case, and views are kept apart from tables. Column queries on
 * anything but a real table raise DbError.
 */
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"

#include <gtest/gtest.h>

namespace tq::db {
namespace {

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test opens its own in-memory database, so tables added by one test can't reach
        // another.
        m_db.Open(":memory:", OpenMode::Create);
        // AUTOINCREMENT makes SQLite create sqlite_sequence, which gives the tests an internal
        // table that must stay hidden.
        m_db.ExecuteScript(
            "CREATE TABLE Bus (BusID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "Name TEXT(50) COLLATE NOCASE DEFAULT 'N/A', AreaID INTEGER NOT NULL DEFAULT 1, "
            "Latitude REAL);"
            "CREATE TABLE BranchPair (FromBus INTEGER, ToBus INTEGER, Circuit TEXT, "
            "PRIMARY KEY (FromBus, ToBus, Circuit));"
            "CREATE VIEW Gen AS SELECT BusID FROM Bus;"
            "CREATE INDEX ixBusName ON Bus (Name);");
    }
    Connection m_db;
};

TEST_F(CatalogTest, TableExistsMatchesExactNamesOfRealTablesOnly) {
    struct Case { const char* name; bool expected; };
    const Case cases[] = {
        {"Bus", true},        {"bus", false},   {"BUS", false}, {"Bus ", false},
        {"Gen", false},  // a view does not count
        {"sqlite_sequence", false},  // SQLite's own table does not count
        {"BranchPair", true}, {"", false},       {"Bus'--", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TableExists(m_db, c.name), c.expected) << c.name;
    EXPECT_TRUE(ViewExists(m_db, "Gen"));
    EXPECT_FALSE(ViewExists(m_db, "Bus"));
}

TEST_F(CatalogTest, ColumnExistsIsExactAndNeedsTheTable) {
    EXPECT_TRUE(ColumnExists(m_db, "Name", "Bus"));
    EXPECT_FALSE(ColumnExists(m_db, "name", "Bus"));
    EXPECT_FALSE(ColumnExists(m_db, "Capacity", "Bus"));
    // A missing table, a name in the wrong letter case and a view all count as a missing table,
    // and the message must contain the name asked for.
    for (const char* table : {"Generator", "bus", "Gen"}) {
        SCOPED_TRACE(table);
        try {
            ColumnExists(m_db, "Name", table);
            ADD_FAILURE() << "no error for a missing table";
        } catch (const DbError& e) {
            EXPECT_EQ(e.Kind(), DbErrorKind::TableMissing);
            EXPECT_EQ(e.Number(), -2147217865L);
            EXPECT_NE(std::string(e.what()).find(table), std::string::npos);
        }
    }
}

TEST_F(CatalogTest, ListsDescribeTablesAndColumns) {
    // BranchPair comes first although Bus was created before it, so the list doesn't follow
    // creation order.
    EXPECT_EQ(ListTables(m_db), (std::vector<std::string>{"BranchPair", "Bus"}));
    EXPECT_EQ(ListViews(m_db), (std::vector<std::string>{"Gen"}));
    EXPECT_EQ(ListIndexes(m_db, "Bus"), (std::vector<std::string>{"ixBusName"}));

    const std::vector<ColumnInfo> columns = ListColumns(m_db, "Bus");
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].name, "BusID");
    // Key positions count from 1.
    EXPECT_EQ(columns[0].primaryKeyPosition, 1);
    EXPECT_TRUE(columns[0].autoIncrement);
    EXPECT_EQ(columns[1].declaredType, "TEXT(50)");
    EXPECT_EQ(columns[1].collation, "NOCASE");
    EXPECT_TRUE(columns[1].hasDefault);
    // The default is kept as SQL text, quotes included, so 'N/A' can't be confused with a bare
    // expression.
    EXPECT_EQ(columns[1].defaultSql, "'N/A'");
    EXPECT_TRUE(columns[2].notNull);
    EXPECT_EQ(columns[2].defaultSql, "1");
    EXPECT_FALSE(columns[3].hasDefault);
    // BINARY is what SQLite uses when a column declares no collation.
    EXPECT_EQ(columns[3].collation, "BINARY");

    EXPECT_EQ(PrimaryKeyColumns(m_db, "BranchPair"),
              (std::vector<std::string>{"FromBus", "ToBus", "Circuit"}));
    EXPECT_THROW(ListColumns(m_db, "Gen"), DbError);
}

TEST_F(CatalogTest, QuotedIdentifiersSurviveQuotesAndBlanks) {
    const std::string odd = "Odd \"Name\" ($/MWh)";
    // A quote inside a name is doubled and the whole name is quoted, so blanks, brackets and
    // slashes need no further treatment.
    EXPECT_EQ(QuoteIdentifier(odd), "\"Odd \"\"Name\"\" ($/MWh)\"");
    m_db.ExecuteScript("CREATE TABLE " + QuoteIdentifier(odd) + " (" +
                       QuoteIdentifier("Estimated CF") + " REAL)");
    EXPECT_TRUE(TableExists(m_db, odd));
    EXPECT_TRUE(ColumnExists(m_db, "Estimated CF", odd));
}

}  // namespace
}  // namespace tq::db
