// How the difference engine matches the rows of A and B: letter case, Null
// and '' and stored order never make a difference; exact repeats count once;
// many rows, repeats and changes mixed; tables whose columns A and B declare
// in another order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DatabaseMngtFixture.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Statement.h"

namespace tq::test {
namespace {

using Names = std::vector<std::string>;
using Rows = std::vector<Names>;

class DiffMatch : public ScenarioCase {
protected:
    Rows Read(const std::string& sql) {
        db::Connection c(m_diff, db::OpenMode::ReadOnly);
        db::Statement st = c.Prepare(sql);
        Rows rows;
        while (st.Step()) {
            Names row;
            for (int i = 0; i < st.ColumnCount(); ++i) row.push_back(st.IsNull(i) ? "<null>" : st.GetText(i));
            rows.push_back(row);
        }
        return rows;
    }
    // Runs a script on A and another on B, each in a transaction.
    void Edit(const std::string& a, const std::string& b) {
        Run(m_db, a);
        db::Connection base(m_b, db::OpenMode::ReadWrite);
        Run(base, b);
    }
    static void Run(db::Connection& c, const std::string& script) {
        db::Transaction tr(c);
        c.ExecuteScript(script);
        tr.Commit();
    }
    static std::string Holidays(int from, int to, const char* suffix = "") {
        std::string sql;
        for (int i = from; i < to; ++i)
            sql += "INSERT INTO Holiday (Name, Date) VALUES ('H" + std::to_string(i) + suffix + "', '2021-01-01 00:00:00');";
        return sql;
    }
};

TEST_F(DiffMatch, LetterCaseNullAgainstEmptyAndStoredOrderMakeNoDifference) {
    struct Case {
        const char* what;
        std::string a, b;
    };
    const std::vector<Case> cases = {
        {"letter case of a value", "UPDATE Bus SET Name = 'NORTH one' WHERE BusID = 101;",
         "UPDATE Bus SET Name = 'north ONE' WHERE BusID = 101;"},
        {"letter case of an identity", "INSERT INTO Holiday (Name, Date) VALUES ('FAIR', '2020-09-01 00:00:00');",
         "INSERT INTO Holiday (Name, Date) VALUES ('fair', '2020-09-01 00:00:00');"},
        {"Null against ''", "UPDATE Bus SET SearchStr = NULL WHERE BusID = 102;",
         "UPDATE Bus SET SearchStr = '' WHERE BusID = 102;"},
        {"stored order",
         "INSERT INTO Holiday (Name, Date) VALUES ('One', '2020-01-01 00:00:00'), ('Two', '2020-02-01 00:00:00');",
         "INSERT INTO Holiday (Name, Date) VALUES ('Two', '2020-02-01 00:00:00'), ('One', '2020-01-01 00:00:00');"},
        {"exact repeats on one side",
         "INSERT INTO Holiday (Name, Date) VALUES ('Gala', '2020-03-01 00:00:00'), ('Gala', '2020-03-01 00:00:00'), "
         "('Gala', '2020-03-01 00:00:00');",
         "INSERT INTO Holiday (Name, Date) VALUES ('Gala', '2020-03-01 00:00:00');"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Copy(m_a, m_b);
        Edit(c.a, c.b);
        EXPECT_EQ(Diff(), app::kDiffWritten);
        EXPECT_EQ(Tables(m_diff), Names{"_Info_RevisionHistory"});
    }
}

// Thousands of rows on each side (the counting grows many times over), with
// exact repeats on both sides, rows repeated on one side only, changed and
// new rows scattered among them.
TEST_F(DiffMatch, ManyRowsWithRepeatsAndChangesGiveExactlyTheChangedRows) {
    std::string common = Holidays(0, 3000);
    Edit(common + Holidays(100, 110) +                                   // exact repeats in A
             "UPDATE Holiday SET Date = '2022-05-05 00:00:00' WHERE Name IN ('H7', 'H1500', 'H2999');"
             "INSERT INTO Holiday (Name, Date) VALUES ('Extra', '2021-07-04 00:00:00'), ('Extra', '2021-07-04 00:00:00');"
             "DELETE FROM Holiday WHERE Name = 'H2000';",
         common + Holidays(2500, 2520) + Holidays(2500, 2520));           // exact repeats in B, twice
    EXPECT_EQ(Diff(), app::kDiffWritten);
    EXPECT_EQ(Tables(m_diff), (Names{"Holiday_", "_Info_RevisionHistory"}));
    EXPECT_EQ(Read("SELECT Name, Date, File_name FROM Holiday_ ORDER BY File_name, Name"),
              (Rows{{"Extra", "2021-07-04 00:00:00", "A"},
                    {"H1500", "2022-05-05 00:00:00", "A"},
                    {"H2999", "2022-05-05 00:00:00", "A"},
                    {"H7", "2022-05-05 00:00:00", "A"},
                    {"H1500", "2021-01-01 00:00:00", "B"},
                    {"H2000", "2021-01-01 00:00:00", "B"},
                    {"H2999", "2021-01-01 00:00:00", "B"},
                    {"H7", "2021-01-01 00:00:00", "B"}}));
    // Each side's rows in the order the side stores them.
    EXPECT_EQ(Read("SELECT Name FROM Holiday_ WHERE File_name = 'A' ORDER BY rowid"),
              (Rows{{"H7"}, {"H1500"}, {"H2999"}, {"Extra"}}));

    // Every table is told once, in the catalogue's order, empty or not.
    Names told(m_progress.begin(), m_progress.end() - 2);
    Names expected;
    for (const auto& t : app::ScenarioTables()) expected.push_back("Scanning Table: " + t + " ......");
    EXPECT_EQ(told, expected);
    EXPECT_EQ(m_progress.back(), "Completed.");
}

// B's Holiday declares Date before Name: B's old row is written under the
// change table's (A's) column names, not by position.
TEST_F(DiffMatch, RowsOfATableDeclaredInAnotherOrderAreWrittenByColumnName) {
    Edit("INSERT INTO Holiday (Name, Date) VALUES ('Fair', '2020-09-02 00:00:00'), ('Show', '2020-10-01 00:00:00');",
         "CREATE TABLE Reordered (\"Date\" TEXT COLLATE NOCASE NOT NULL, \"Name\" TEXT COLLATE NOCASE NOT NULL);"
         "INSERT INTO Reordered (Date, Name) VALUES ('2020-09-01 00:00:00', 'Fair'), ('2020-10-01 00:00:00', 'Show');"
         "DROP TABLE Holiday; ALTER TABLE Reordered RENAME TO Holiday;");
    EXPECT_EQ(Diff(), app::kDiffWritten);
    EXPECT_EQ(Read("SELECT Name, Date, File_name FROM Holiday_ ORDER BY File_name"),
              (Rows{{"Fair", "2020-09-02 00:00:00", "A"}, {"Fair", "2020-09-01 00:00:00", "B"}}));
}

// Tables read side by side on several threads: of several tables that
// cannot be read, the first in the catalogue is the one named, every time.
TEST_F(DiffMatch, TheFirstTableThatCannotBeReadIsNamedWhateverTheTiming) {
    const std::string systemDb = (m_folder / "TQ System.mdb").string();
    schema::CreateSystemDatabase(systemDb);
    {
        db::Connection s(systemDb);
        for (const char* table : {"Branch", "Bus", "Holiday"})
            s.Execute("INSERT INTO ColumnCompare (\"Table\", \"Attribute\", \"Column\", \"Value\") VALUES (?1, 'CompareKey', "
                      "'Nope', 'TEXT')",
                      {std::string(table)});
    }
    m_env.systemDatabase = systemDb;
    m_db.Execute("INSERT INTO Holiday (Name, Date) VALUES ('Fair', '2020-09-01 00:00:00')");
    std::ofstream(m_diff) << "keep me";
    for (int run = 0; run < 5; ++run) {
        m_messages.clear();
        EXPECT_EQ(Diff(), app::kDiffFailed);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], "Error has been detected while creating compare table. Error: the staging view of table "
                                 "Holiday has no column Nope");
        EXPECT_EQ(Bytes(m_diff), "keep me");
        EXPECT_FALSE(std::filesystem::exists(m_folder / "RC_Build_Diff.mdb"));
    }
}

}  // namespace
}  // namespace tq::test
