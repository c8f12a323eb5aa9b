// The difference engine on two copies of the small network case.
#include <gtest/gtest.h>

#include "DatabaseMngtFixture.h"
#include "app/core/scenario/DatabaseMngtDetail.h"
#include "common/db/DbError.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Statement.h"

namespace tq::test {
namespace {

using Names = std::vector<std::string>;

// Adds to the shared scenario fixture a reader for the difference database, so that the tests can
// compare its contents with literal lists of rows.
class DatabaseMngtDiff : public ScenarioCase {
protected:
    // Opens m_diff afresh on each call, so it sees what the latest Diff() left there. Null is
    // returned as "<null>", which keeps it apart from an empty string. Rows come in the order the
    // query gives, so a test expecting several rows needs an ORDER BY.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        db::Connection c(m_diff, db::OpenMode::ReadOnly);
        db::Statement st = c.Prepare(sql);
        std::vector<std::vector<std::string>> rows;
        while (st.Step()) {
            std::vector<std::string> row;
            for (int i = 0; i < st.ColumnCount(); ++i) row.push_back(st.IsNull(i) ? "<null>" : st.GetText(i));
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(DatabaseMngtDiff, IdenticalDatabasesGiveTheRevisionRowAlone) {
    EXPECT_EQ(Diff(), app::kDiffWritten);
    EXPECT_EQ(Tables(m_diff), Names{"_Info_RevisionHistory"});
    // The date itself is not compared, only that one is set: the expression yields 1, the last
    // value of the expected row.
    const auto rows = Rows("SELECT ID, Author, Organization, Description, Note1, Note2, Date IS NOT NULL FROM "
                           "_Info_RevisionHistory");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Names{"0", "tester", "", "Scenario", "DB_A: " + m_a, "DB_B: " + m_b, "1"}));
    EXPECT_EQ(m_progress.front(), "Scanning Table: AreaRegionReserveShape ......");
    EXPECT_EQ(m_progress.back(), "Completed.");
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Log("DBCompareError_Log.txt"), "");
    EXPECT_EQ(Log("Diff_Checking_log.txt"), "");
    // Nothing but the difference database is left beside it.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "RC_Temp_Diff.mdb"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "RC_Build_Diff.mdb"));
}

TEST_F(DatabaseMngtDiff, ChangesAppearAsNewAndOldRowsAndOnlyIdentityOrValueChangesCount) {
    // Edits to A alone. The twin table lets branch 3 be copied back under BranchID 30, so that the
    // two rows differ in nothing but that number.
    m_db.ExecuteScript(
        "UPDATE Branch SET RateA = 750 WHERE BranchID = 1;"             // a modification
        "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (301, 'New', 230, 3);"  // an addition
        "DELETE FROM Branch WHERE BranchID = 6;"                        // a removal
        "UPDATE Branch SET BranchID = 20 WHERE BranchID = 2;"            // the renumbered ID: no difference
        "UPDATE Bus SET Name = NULL WHERE BusID = 103;"                  // Null against ''
        "CREATE TEMP TABLE twin AS SELECT * FROM Branch WHERE BranchID = 3; UPDATE twin SET BranchID = 30;"
        "INSERT INTO Branch SELECT * FROM twin;"
        "INSERT INTO Holiday (Name, Date) VALUES ('Fair', '2020-09-01 00:00:00'), ('Fair', '2020-09-01 00:00:00');");  // one row twice: an addition  // a second row with the same identity and values: unchanged
    {
        // The braces end this connection before Diff() compares the files.
        db::Connection b(m_b);
        b.Execute("UPDATE Bus SET Name = '' WHERE BusID = 103");
        // Assigns R to itself, so the values of branch 3 in B stay as they were while A holds that
        // branch twice.
        b.Execute("UPDATE Branch SET R = R WHERE BranchID = 3");
    }
    EXPECT_EQ(Diff(), app::kDiffWritten);
    EXPECT_EQ(Tables(m_diff), (Names{"Branch_", "Bus_", "Holiday_", "_Info_RevisionHistory"}));
    EXPECT_EQ(Rows("SELECT Name, File_name FROM Holiday_"), (std::vector<Names>{{"Fair", "A"}}));
    // 101_102_1 is the modified branch, with its new row under A and its old one under B.
    // 201_202_1 is the deleted branch 6, so it has a B row alone. Branches 20 and 30 must not show
    // up.
    EXPECT_EQ(Rows("SELECT BranchName, RateA, File_name FROM Branch_ ORDER BY File_name, BranchName"),
              (std::vector<Names>{{"101_102_1", "750", "A"}, {"101_102_1", "<null>", "B"}, {"201_202_1", "<null>", "B"}}));
    // Bus 301 was inserted with LoadAreaID 3, which the change table shows as the area's name, S1.
    // Bus 103 is absent because Null equals ''.
    EXPECT_EQ(Rows("SELECT BusID, Name, LoadAreaName, File_name FROM Bus_"), (std::vector<Names>{{"301", "New", "S1", "A"}}));
    // The change table keeps the staging view's columns, then File_name.
    db::Connection d(m_diff, db::OpenMode::ReadOnly);
    // The columns are checked from both ends: LoadAreaName is third from last and File_name last,
    // with one column between them that is not checked.
    db::Statement st = d.Prepare("SELECT * FROM Bus_");
    EXPECT_EQ(st.ColumnName(0), "BusID");
    EXPECT_EQ(st.ColumnName(st.ColumnCount() - 3), "LoadAreaName");
    EXPECT_EQ(st.ColumnName(st.ColumnCount() - 1), "File_name");
}

// Records are matched by their names: renumbering regions, areas and
// branches (with every reference to them) is no change at all.
TEST_F(DatabaseMngtDiff, RenumberedRecordsAreNoChange) {
    // Each key and the references to it move by the same amount, so the links hold: area 3 becomes
    // 23, and a bus that pointed to 3 now points to 23.
    m_db.ExecuteScript(
        "UPDATE Region SET RegionID = RegionID + 10; UPDATE LoadArea SET RegionID = RegionID + 10;"
        "UPDATE LoadArea SET LoadAreaID = LoadAreaID + 20; UPDATE Bus SET LoadAreaID = LoadAreaID + 20;"
        "UPDATE Branch SET BranchID = BranchID + 100;");
    EXPECT_EQ(Diff(), app::kDiffWritten);
    EXPECT_EQ(Tables(m_diff), Names{"_Info_RevisionHistory"});
    // A changed reference is a change of the referring record, named by the area.
    m_db.Execute("UPDATE Bus SET LoadAreaID = 23 WHERE BusID = 101");
    EXPECT_EQ(Diff(), app::kDiffWritten);
    EXPECT_EQ(Tables(m_diff), (Names{"Bus_", "_Info_RevisionHistory"}));
    EXPECT_EQ(Rows("SELECT BusID, LoadAreaName, File_name FROM Bus_ ORDER BY File_name"),
              (std::vector<Names>{{"101", "S1", "A"}, {"101", "N1", "B"}}));
}

TEST_F(DatabaseMngtDiff, RowsWithAnEmptyIdentityAreRemovedAndListed) {
    // The row exists in A alone and would count as an addition, but its LoadID, part of the
    // identity, is Null.
    m_db.Execute("INSERT INTO PSSELoad (BusID, LoadID, PL) VALUES (101, NULL, 5)");
    EXPECT_EQ(Diff(), app::kDiffKeysRemoved);
    EXPECT_EQ(Tables(m_diff), (Names{"PSSELoad_", "_Info_RevisionHistory"}));
    // The change table stays in the file even when its only row has been removed.
    EXPECT_TRUE(Rows("SELECT * FROM PSSELoad_").empty());
    const std::string log = Log("Diff_Checking_log.txt");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // log begins with this text. The Null LoadID is written as ''.
    EXPECT_EQ(log.rfind("In Table 'PSSELoad_', delete record with invalid key: BusID = '101',\tName = 'N/A',\tLoadID = '',\t", 0), 0u)
        << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

// The change tables are met in name order without regard to letter case.
TEST_F(DatabaseMngtDiff, RowsWithAnEmptyIdentityAreListedTableByTableInNameOrder) {
    // These two names tell the orders apart: by character code 'S' sorts before 'r', putting
    // PSSELoad first, while without regard to case 'r' comes before 's', putting PricingZone
    // first.
    m_db.ExecuteScript("INSERT INTO PSSELoad (BusID, LoadID, PL) VALUES (101, NULL, 5);"
                       "INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (9, NULL);");
    EXPECT_EQ(Diff(), app::kDiffKeysRemoved);
    const std::string log = Log("Diff_Checking_log.txt");
    const std::size_t zone = log.find("In Table 'PricingZone_'"), load = log.find("In Table 'PSSELoad_'");
    // Both entries must be found before their positions are compared, since npos is the largest
    // size and a missing PSSELoad entry would pass the check below.
    ASSERT_NE(zone, std::string::npos) << log;
    ASSERT_NE(load, std::string::npos) << log;
    EXPECT_LT(zone, load) << log;
}

TEST_F(DatabaseMngtDiff, SchemaDifferencesStopBeforeAnythingIsWritten) {
    std::ofstream(m_diff) << "keep me";
    {
        db::Connection b(m_b);
        b.Execute("DROP TABLE Fuel");
        b.Execute("ALTER TABLE Bus ADD COLUMN Extra INTEGER");
        b.Execute("ALTER TABLE Region DROP COLUMN ExternalSys");
    }
    // Opening the log is recorded in the same list as the message boxes, so one comparison checks
    // both the texts and their order.
    m_env.openLog = [this](const std::string& path) { m_messages.push_back("open " + path); };
    EXPECT_EQ(Diff(), app::kDiffSchemasDiffer);
    EXPECT_EQ(Bytes(m_diff), "keep me");
    // What B lacks comes first, then what only B has. Fuel is reported once as a table, with no
    // lines for its columns.
    EXPECT_EQ(Log("DBCompareError_Log.txt"),
              "COLUMN'ExternalSys'in TABLE 'Region' exist in database A, but does not exist in database B.\r\n"
              "TABLE 'Fuel' does not exist in database B.\r\n"
              "COLUMN'Extra'in TABLE 'Bus' exist in database B, but does not exist in database A.\r\n");
    // The box first, then the log shown.
    EXPECT_EQ(m_messages, (Names{"Error was found in the databases.\r\nDatabase comparison is terminated.",
                                 "open " + (m_folder / "DBCompareError_Log.txt").string()}));
}

// A failure after the tables were compared (here the compaction, whose work
// file cannot be written) is told by its description alone.
TEST_F(DatabaseMngtDiff, AFailureAfterTheComparisonIsToldByItsDescription) {
    // A directory with something in it takes the work file's name, so it can neither be opened as
    // a file nor be removed by a plain delete.
    std::filesystem::create_directories(m_folder / "RC_Temp_Diff.mdb" / "busy");
    m_db.Execute("UPDATE Branch SET RateA = 750 WHERE BranchID = 1");
    EXPECT_EQ(Diff(), app::kDiffFailed);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_FALSE(m_messages[0].empty());
    // This is the wording that failures during the table comparison start with, so it must not
    // appear here.
    EXPECT_EQ(m_messages[0].find("Error has been detected while"), std::string::npos) << m_messages[0];
    EXPECT_FALSE(std::filesystem::exists(m_diff));
}

TEST_F(DatabaseMngtDiff, AFailedTableComparisonLeavesNoFileAndAnExistingOneAlone) {
    std::ofstream(m_diff) << "keep me";
    const std::string systemDb = (m_folder / "TQ System.mdb").string();
    schema::CreateSystemDatabase(systemDb);
    {
        db::Connection s(systemDb);
        // Generator loses its comparison metadata while its rows stay equal in A and B, so the
        // failure comes from the metadata and not from a difference.
        s.Execute("DELETE FROM ColumnCompare WHERE \"Table\" = 'Generator'");
    }
    m_env.systemDatabase = systemDb;
    m_db.Execute("UPDATE Branch SET RateA = 750 WHERE BranchID = 1");
    EXPECT_EQ(Diff(), app::kDiffFailed);
    EXPECT_EQ(Bytes(m_diff), "keep me");
    ASSERT_EQ(m_messages.size(), 1u);
    // Only the start of the message is fixed; the next check asks that the table's name appear
    // somewhere in it.
    EXPECT_EQ(m_messages[0].rfind("Error has been detected while creating column compare data. Error: ", 0), 0u) << m_messages[0];
    EXPECT_NE(m_messages[0].find("Generator"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "RC_Build_Diff.mdb"));

    // With the metadata whole again the file is replaced.
    m_env.systemDatabase.clear();
    // The change to Branch made before the failed run is still in A, so this run reports it.
    EXPECT_EQ(Diff(), app::kDiffWritten);
    EXPECT_EQ(Tables(m_diff), (Names{"Branch_", "_Info_RevisionHistory"}));
}

// The engines read compared and scenario databases through an attachment
// that refuses every change.
TEST_F(ScenarioCase, ReadOnlyAttachmentRefusesWritesUntilDetached) {
    // A's connection is closed for the length of the test and opened on A again at the end, which
    // gives the fixture back the state it had.
    m_db.Close();
    const std::string before = Bytes(m_b);
    db::Connection work((m_folder / "work.db").string(), db::OpenMode::Create);
    {
        // B's tables are reached through the schema name x for as long as this object lives; the
        // end of the block detaches them.
        app::scenario_detail::ReadOnlyAttachment attached(work, m_b, "x");
        EXPECT_EQ(work.Scalar("SELECT COUNT(*) FROM x.Bus").AsInt64(), 6);
        // Covers changes to rows and to the schema alike.
        for (const char* sql : {"UPDATE x.Bus SET Name = 'q'", "DELETE FROM x.Branch", "INSERT INTO x.Region (RegionID) VALUES (9)",
                                "CREATE TABLE x.t (a)", "DROP TABLE x.Fuel"})
            EXPECT_THROW(work.Execute(sql), db::DbError) << sql;
        work.Execute("CREATE TABLE main.t AS SELECT * FROM x.Bus");  // the engine's own database stays writable
    }
    EXPECT_THROW(work.Scalar("SELECT COUNT(*) FROM x.Bus"), db::DbError);  // detached
    EXPECT_EQ(Bytes(m_b), before);
    m_db.Open(m_a);
}

}  // namespace
}  // namespace tq::test
