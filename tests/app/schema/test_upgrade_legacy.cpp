// Cases older than 20141001: every layout from the oldest on reaches the
// layout and data of a fresh template holding the same data, with the
// project's scenario, project and system databases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LegacyCaseBuilder.h"
#include "TestFiles.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/LegacyLayouts.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/UpdateCaseDatabase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::schema {
namespace {

// Compared as a prefix with rfind(text, 0) == 0, so whatever the question says after these words
// does not matter to the sweep.
constexpr const char* kQuestionStart = "The data of this case must be updated";
// Also a prefix: what follows "Err: " differs from failure to failure. Tests that care about the
// rest search for it separately, as the one with the unreadable file does for the file's path.
constexpr const char* kDriverError =
    "Error has been detected while updating your data. Please contact the support department.\r\nErr: ";

// Gives each test an old project, a data folder and an expected case to compare with, all on disk.
// A test writes its own old case into caseFolder, calls Open, and then reads the files back
// through fresh read-only connections, so it judges what was stored and not what a live connection
// still holds.
class LegacyUpgradeTest : public ::testing::Test {
protected:
    // Writes no old case, because each test picks its own stamp. The case folder lies inside the
    // project folder, while the expected case lies beside it, outside the folders that Open hands
    // to the upgrade. A test that loops over several cases runs this once, so its project and
    // system databases carry over from round to round.
    void SetUp() override {
        // Many small transactions: a memory-backed folder where there is one.
        root = testing::NewTestFolder("tq_legacy_test", true);
        project = root / "Project";
        data = root / "Data";
        caseFolder = project / "Case";
        expectedFolder = root / "Expected";
        testing::WriteOldProject(project.string(), data.string());
        testing::WriteExpectedCase(expectedFolder.string());
    }
    void TearDown() override {
        testing::RemoveTestFolder(root.string());
    }

    std::string CaseFile() const { return (caseFolder / kCaseDatabaseName).string(); }
    // Fixes everything but the mode, so that two opens in one test differ only by the mode and by
    // what the earlier open left on disk.
    HeadlessUpgradeResult Open(int mode) {
        return UpgradeCaseFile(CaseFile(), mode, UpgradeFolders{data.string(), project.string()}, true, "tester");
    }
    // Lines of one dump missing from the other, both ways, the allowed ones left out.
    std::string Differences() {
        // Both dumps have to be in ascending order as whole lists, since std::binary_search gives
        // no meaningful answer otherwise. The search asks whether a line is present, not how
        // often, so a line held twice on one side and once on the other yields no difference.
        const auto got = testing::DumpByName(CaseFile());
        const auto want = testing::DumpByName((expectedFolder / kCaseDatabaseName).string());
        // An entry of AllowedDifferences excuses every line that begins with its prefix, on both
        // sides. A short prefix therefore hides a lot: one that is just a table's name would also
        // hide tables whose names start the same way.
        auto allowed = [](const std::string& line) {
            for (const auto& a : testing::AllowedDifferences())
                if (line.rfind(a.prefix, 0) == 0) return true;
            return false;
        };
        std::ostringstream out;
        // Lines marked "+" exist only in the upgraded case and lines marked "-" only in the
        // expected one. A column with a changed value shows up as one of each, and an empty result
        // means the two agree.
        for (const auto& l : got)
            if (!allowed(l) && !std::binary_search(want.begin(), want.end(), l)) out << "+ " << l << "\n";
        for (const auto& l : want)
            if (!allowed(l) && !std::binary_search(got.begin(), got.end(), l)) out << "- " << l << "\n";
        return out.str();
    }
    std::string Param(long id) {
        db::Connection db(CaseFile(), db::OpenMode::ReadOnly);
        auto v = db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = ?1", {id});
        return v.IsNull() ? "<none>" : v.AsText();
    }
    // The connection closes before the rows are returned, so no read lock is left to disturb an
    // Open that follows. A query on a missing table or column throws, and one test relies on that.
    static std::vector<std::string> Rows(const fs::path& file, const std::string& sql) {
        db::Connection db(file.string(), db::OpenMode::ReadOnly);
        return testing::QueryRows(db, sql);
    }

    fs::path root, project, data, caseFolder, expectedFolder;
};

// The twin's dump lines are sorted per table; binary_search needs the whole
// list sorted.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Runs 14 starting stamps in two modes, 28 rounds in all. Each round opens the case three times:
// the first open upgrades it, the second brings parameter 9998 level, and the third must leave the
// file alone.
TEST_F(LegacyUpgradeTest, EveryStampReachesTheTemplateAndAGroupOnce) {
    struct Case {
        long stamp;
        // The first group that must run, which is the nearest group stamp later than the case's
        // own. The stamp 20060101 belongs to no group and shows that the choice goes by order and
        // not by equality: it starts at 20060428, just as 20050415 does.
        long firstGroup;
    };
    const Case cases[] = {
        {testing::kOldestLayout, 20030510}, {20030510, 20031205}, {20031205, 20041015}, {20041015, 20041109},
        {20041109, 20050415}, {20050415, 20060428}, {20060101, 20060428}, {20060428, 20070514},
        {20070514, 20080601}, {20080601, 20090529}, {20090529, 20100608}, {20100608, 20111201},
        {20111201, 20141001}, {20141001, 20160501},
    };
    for (int mode : {1, 2})
        for (const auto& c : cases) {
            SCOPED_TRACE("stamp " + std::to_string(c.stamp) + ", mode " + std::to_string(mode));
            // Without this, the round would meet the case that the previous round had already
            // upgraded.
            fs::remove_all(caseFolder);
            testing::WriteLegacyCase(caseFolder.string(), c.stamp);
            const auto result = Open(mode);
            ASSERT_EQ(result.outcome, UpgradeOutcome::Completed);
            // Fatal on purpose of the next lines: front() and back() on an empty vector are
            // undefined behaviour.
            ASSERT_FALSE(result.groups.empty());
            EXPECT_EQ(result.groups.front(), c.firstGroup);
            EXPECT_EQ(result.groups.back(), 20160501);
            // True for two of the 14 cases, the oldest layout and 20030510. For the others the
            // message list must be empty, so an unexpected question or warning fails the round as
            // well.
            const bool asked = c.stamp <= 20030510;
            ASSERT_EQ(result.messages.size(), asked ? 1u : 0u);
            if (asked) {
                EXPECT_EQ(result.messages[0].rfind(kQuestionStart, 0), 0u);
            }
            EXPECT_EQ(Param(9999), "20160501");
            // After one open, 9999 holds the newest stamp while 9998 still holds the one before
            // it. That is why a second open is needed before the file can be expected to stay the
            // same byte for byte.
            EXPECT_EQ(Param(9998), "20141001");
            EXPECT_EQ(Param(25), "1111000");
            EXPECT_EQ(Differences(), "");
            // The second open records the stamp once more (9998 follows 9999);
            // from then on an open changes nothing, not even a byte.
            EXPECT_EQ(Open(mode).outcome, UpgradeOutcome::Completed);
            EXPECT_EQ(Param(9998), "20160501");
            const std::string before = ReadWholeFile(CaseFile());
            const auto again = Open(mode);
            EXPECT_EQ(again.outcome, UpgradeOutcome::Completed);
            EXPECT_TRUE(again.messages.empty());
            EXPECT_TRUE(ReadWholeFile(CaseFile()) == before) << "an open of an upgraded case changed the file";
        }
}

// The steps up to a stamp give the layout the declaration says a case of
// that stamp has: the same tables with the same columns of the same types.
TEST_F(LegacyUpgradeTest, StepsUpToAStampGiveItsDeclaredLayout) {
    for (long stamp : UpgradeStamps()) {
        // Leaving the loop at the first stamp beyond the limit is right only while UpgradeStamps
        // lists them in ascending order; in another order, later stamps would go untested.
        if (stamp > kLegacyUpgradeLimit) break;
        SCOPED_TRACE(stamp);
        fs::remove_all(caseFolder);
        testing::WriteLegacyCase(caseFolder.string(), stamp);
        // No Open here: the case is examined just as WriteLegacyCase leaves it, so the comparison
        // is between the builder's result and the declared layouts.
        db::Connection db(CaseFile(), db::OpenMode::ReadOnly);
        std::vector<std::string> built, declared;
        // Each column becomes one line of text, such as "Hydro.PlantID INTEGER not null default
        // 0". The declared side below must use the same wording and spacing, or every column would
        // count as different.
        for (const auto& t : db::ListTables(db))
            for (const auto& c : db::ListColumns(db, t))
                built.push_back(t + "." + c.name + " " + c.declaredType + (c.notNull ? " not null" : "") +
                                (c.hasDefault ? " default " + c.defaultSql : ""));
        for (const auto& t : TablesAsOf(stamp)) {
            const TableDef def = TableAsOf(t, stamp);
            for (const auto& c : def.columns) {
                // Key columns count as not null even where the declaration does not mark them as
                // required. AutoNumber columns are exempt from the "not null" text, key or not.
                const bool key = std::find(def.primaryKey.begin(), def.primaryKey.end(), c.name) != def.primaryKey.end();
                // A YesNo column without a declared default is expected to have the default 0. For
                // other types an empty default means that the line has no default part.
                std::string d = c.defaultValue.empty() && c.type == FieldType::YesNo ? "0" : c.defaultValue;
                declared.push_back(t + "." + c.name + " " + SqlColumnType(def, c) +
                                   ((c.required || key) && c.type != FieldType::AutoNumber ? " not null" : "") +
                                   (d.empty() ? "" : " default " + d));
            }
        }
        // std::set_difference needs both ranges sorted. Sorting also means that the order of
        // columns within a table is not compared. Two separate result lists tell at once whether a
        // column is surplus or lacking.
        std::sort(built.begin(), built.end());
        std::sort(declared.begin(), declared.end());
        std::vector<std::string> onlyBuilt, onlyDeclared;
        std::set_difference(built.begin(), built.end(), declared.begin(), declared.end(), std::back_inserter(onlyBuilt));
        std::set_difference(declared.begin(), declared.end(), built.begin(), built.end(), std::back_inserter(onlyDeclared));
        EXPECT_EQ(onlyBuilt, std::vector<std::string>{});
        EXPECT_EQ(onlyDeclared, std::vector<std::string>{});
    }
}

TEST_F(LegacyUpgradeTest, ProjectSystemAndScenarioDatabasesComeAlong) {
    testing::WriteLegacyCase(caseFolder.string(), testing::kOldestLayout);
    ASSERT_EQ(Open(1).outcome, UpgradeOutcome::Completed);
    const fs::path system = data / kSystemDatabaseName;
    // Reading in rowid order checks the sequence in which the relationships were stored as well as
    // their content.
    EXPECT_EQ(Rows(system, "SELECT DepenTbl, ParentTbl, DepColumn, ParentColumn FROM Depen_Relationship ORDER BY rowid"),
              (std::vector<std::string>{"Branch|Bus|FromBus|BusID", "Branch|Bus|ToBus|BusID", "Generator|Bus|BusID|BusID",
                                        "PSSELoad|Bus|BusID|BusID", "PSSELoad|PSSEArea|PSSELoadAreaID|PSSEAreaID",
                                        "PSSELoad|PSSEZone|PSSELoadZoneID|PSSEZoneID"}));
    {
        db::Connection p((project / kProjectDatabaseName).string(), db::OpenMode::ReadOnly);
        EXPECT_TRUE(db::TableExists(p, "Scenario"));
    }
    // The comparison database: empty, and a database the data layer opens.
    ASSERT_TRUE(fs::exists(data / "Compare.mdb"));
    // SQLite opens a file of zero bytes as an empty database too, so the empty table list alone
    // would not show that a real database had been written.
    EXPECT_GT(fs::file_size(data / "Compare.mdb"), 0u);
    { db::Connection c((data / "Compare.mdb").string(), db::OpenMode::ReadOnly); EXPECT_TRUE(db::ListTables(c).empty()); }

    // The old scenario file: converted change tables, suffixed by the every-open group.
    const fs::path old = project / "Scenario" / "Old.mdb";
    // The three units show the three possible modes. In the step tests, mode 1 comes from a
    // UseGivenSchedule of -1, mode 2 from 0 and mode 0 from Null.
    EXPECT_EQ(Rows(old, "SELECT GeneratorKey, ScheduleMode, Spillage FROM Hydro_ ORDER BY rowid"),
              (std::vector<std::string>{"2|1|-1", "5|2|-1", "7|0|-1"}));
    // typeof is part of the query because an integer -1 and a text '-1' would look the same in the
    // joined row.
    EXPECT_EQ(Rows(old, "SELECT typeof(Commitment), Commitment, Dispatch FROM Interface_"),
              (std::vector<std::string>{"integer|-1|-1", "integer|-1|-1"}));
    // Unit 6 appears under both A and B, and File_name keeps the two changes apart. The generator
    // and fuel names must match the key and the fuel number beside them.
    EXPECT_EQ(Rows(old, "SELECT File_name, GeneratorKey, StartupCostFixed, StartupFuelID, GeneratorName, FuelName "
                        "FROM GenStartupCost_ ORDER BY rowid"),
              (std::vector<std::string>{"A|6|100|1|Thermal2|Coal", "B|6|200|1|Thermal2|Coal", "A|8|50|2|Thermal3|Gas"}));
    EXPECT_EQ(Rows(old, "SELECT File_name, GeneratorKey, Year, V1, GeneratorName FROM MonthlyVariableSchedule_ "
                        "WHERE DataTypeID = 9"),
              (std::vector<std::string>{"A|2|0|0|Hydro1"}));
    EXPECT_EQ(Rows(old, "SELECT DerateA, DerateB, DerateC FROM Branch_"), (std::vector<std::string>{"0.9|0.9|0.9"}));
    EXPECT_EQ(Rows(old, "SELECT RampDownRate, QuickStart FROM IOCurve_"), (std::vector<std::string>{"100|0"}));
}

TEST_F(LegacyUpgradeTest, UpdateDatabaseReplacesTheSystemTablesOnce) {
    const fs::path system = data / kSystemDatabaseName;
    {
        db::Connection s(system.string(), db::OpenMode::ReadWrite);
        // Gives ColumnDef a row of its own, so that "left alone" is tested on something and the
        // later replacement has an old row to get rid of.
        s.Execute("INSERT INTO ColumnDef (\"Table\", Attribute, \"Column\", Value) VALUES ('Bus', 'Key', 'BusID', '1')");
    }
    const auto before = Rows(system, "SELECT * FROM ColumnDef");
    // Without an update database the three tables are left alone.
    testing::WriteLegacyCase(caseFolder.string(), testing::kOldestLayout);
    // This round also upgrades the system database, so the second round shows that an update file
    // takes effect on a database that has been through an upgrade before.
    ASSERT_EQ(Open(2).outcome, UpgradeOutcome::Completed);
    EXPECT_EQ(Rows(system, "SELECT * FROM ColumnDef"), before);

    // With one, its rows replace theirs and the file is gone.
    const fs::path update = data / "TQ System_Update.mdb";
    {
        db::Connection u(update.string(), db::OpenMode::Create);
        // The update carries all three tables. The test after this one shows that leaving one out
        // ends the upgrade.
        u.ExecuteScript(
            "CREATE TABLE ColumnDef (\"Table\" TEXT, Attribute TEXT, \"Column\" TEXT, Value TEXT);"
            "INSERT INTO ColumnDef VALUES ('Gen', 'Key', 'GeneratorKey', '1'), ('Gen', 'Show', 'Name', '0');"
            "CREATE TABLE ColumnCompare (\"Table\" TEXT, Attribute TEXT, \"Column\" TEXT, Value TEXT);"
            "INSERT INTO ColumnCompare VALUES ('Gen', 'CompareValue', 'Name', '1');"
            "CREATE TABLE Depen_Relationship (DepenTbl TEXT, ParentTbl TEXT, DepColumn TEXT, ParentColumn TEXT);"
            "INSERT INTO Depen_Relationship VALUES ('Hydro', 'Generator', 'GeneratorKey', 'GeneratorKey');");
    }
    fs::remove_all(caseFolder);
    testing::WriteLegacyCase(caseFolder.string(), testing::kOldestLayout);
    ASSERT_EQ(Open(2).outcome, UpgradeOutcome::Completed);
    // Once the file is gone, a later open has no update to apply, and rows edited since then are
    // not overwritten.
    EXPECT_FALSE(fs::exists(update));
    EXPECT_EQ(Rows(system, "SELECT * FROM ColumnDef ORDER BY rowid"),
              (std::vector<std::string>{"Gen|Key|GeneratorKey|1", "Gen|Show|Name|0"}));
    EXPECT_EQ(Rows(system, "SELECT * FROM ColumnCompare"), (std::vector<std::string>{"Gen|CompareValue|Name|1"}));
    EXPECT_EQ(Rows(system, "SELECT * FROM Depen_Relationship"),
              (std::vector<std::string>{"Hydro|Generator|GeneratorKey|GeneratorKey"}));
}

TEST_F(LegacyUpgradeTest, ABrokenUpdateDatabaseEndsTheUpgradeAndStays) {
    const fs::path update = data / "TQ System_Update.mdb";
    {
        db::Connection u(update.string(), db::OpenMode::Create);
        u.Execute("CREATE TABLE ColumnDef (\"Table\" TEXT, Attribute TEXT, \"Column\" TEXT, Value TEXT)");
        u.Execute("INSERT INTO ColumnDef VALUES ('Bus', 'Key', 'BusID', '1')");
    }
    // The update has ColumnDef but no ColumnCompare: ColumnDef takes its new
    // rows, ColumnCompare keeps its old ones, the upgrade ends.
    const auto compareBefore = Rows(data / kSystemDatabaseName, "SELECT * FROM ColumnCompare");
    // If the table were empty beforehand, the comparison at the end would also pass for a table
    // that had been wiped.
    ASSERT_FALSE(compareBefore.empty());
    testing::WriteLegacyCase(caseFolder.string(), 20111201);
    const auto result = Open(2);
    EXPECT_EQ(result.outcome, UpgradeOutcome::Failed);
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages.back().rfind(kDriverError, 0), 0u);
    // The update file is removed after success and stays after a failure, so it is there for
    // another attempt.
    EXPECT_TRUE(fs::exists(update));
    EXPECT_EQ(Rows(data / kSystemDatabaseName, "SELECT * FROM ColumnDef"), (std::vector<std::string>{"Bus|Key|BusID|1"}));
    EXPECT_EQ(Rows(data / kSystemDatabaseName, "SELECT * FROM ColumnCompare"), compareBefore);
    // The case started at 20111201 and no later group finished, so the stamp must not have moved.
    // The next open then runs the failed group again.
    EXPECT_EQ(Param(9999), "20111201");
}

TEST_F(LegacyUpgradeTest, AFileThatIsNoDatabaseEndsTheUpgradeNamingIt) {
    const fs::path junk = project / "Scenario" / "Notes.mdb";
    { std::ofstream(junk) << "not a database"; }
    testing::WriteLegacyCase(caseFolder.string(), 20111201);
    const auto result = Open(1);
    // The driver ends the upgrade; the group of 20141001 keeps its stamp back,
    // and the files after the failing one are not looked at.
    EXPECT_EQ(result.outcome, UpgradeOutcome::Failed);
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages.back().rfind(kDriverError, 0), 0u) << result.messages.back();
    EXPECT_NE(result.messages.back().find(junk.string()), std::string::npos) << result.messages.back();
    EXPECT_EQ(ReadWholeFile(junk), "not a database");
    // The query names Hydro and UseGivenSchedule, which the conversion replaces by Hydro_ and
    // ScheduleMode. It can succeed only while Old.mdb is still in its old form; after a conversion
    // it would throw.
    EXPECT_EQ(Rows(project / "Scenario" / "Old.mdb", "SELECT UseGivenSchedule FROM Hydro ORDER BY rowid").size(), 3u);
    EXPECT_EQ(Param(9999), "20111201");
    fs::remove(junk);
    // With the unreadable file out of the way, the same case goes all the way to the end. Old.mdb
    // is converted now, and its three rows give the modes 1, 2 and 0.
    EXPECT_EQ(Open(1).outcome, UpgradeOutcome::Completed);
    EXPECT_EQ(Rows(project / "Scenario" / "Old.mdb", "SELECT ScheduleMode FROM Hydro_ ORDER BY rowid"),
              (std::vector<std::string>{"1", "2", "0"}));
    EXPECT_EQ(Param(9999), "20160501");
}

// A defect in the data that fails a step: the driver's message, the tables
// the step touches as they were, only the earlier stamps kept; fixed, the
// next open converges.
TEST_F(LegacyUpgradeTest, AFailingStepKeepsEarlierStampsAndTheNextOpenConverges) {
    struct Case {
        const char* what;
        long stamp;
        // SQL run on the freshly written case to plant a row that the step's new key cannot
        // accept.
        const char* defect;
        // The table whose rows must be the same before and after the failed open.
        const char* table;
        // SQL that takes the planted row out again and leaves the others, so that the final
        // comparison with the expected case still holds.
        const char* fix;
        // The stamp expected after the failure. In the first case the very first group fails, so
        // it equals the starting stamp 20050415. In the second, the groups from 20030510 to
        // 20041109 finish and the one of 20050415 fails, which leaves 20041109.
        const char* kept;
        const char* notYet;  // what the failed step would have made
    };
    const Case cases[] = {
        {"two Hydro rows of one unit", 20050415,
         "INSERT INTO Hydro (GeneratorKey, CurveID, UseGivenSchedule, Multiplier) VALUES (2, 0, 0, 1)", "Hydro",
         "DELETE FROM Hydro WHERE rowid = (SELECT MAX(rowid) FROM Hydro)", "20050415",
         "SELECT PlantID FROM Hydro"},
        {"a duplicate interface-year", testing::kOldestLayout,
         "INSERT INTO InterfaceLimitSchedule (InterfaceID, Year, V1) VALUES (1, 2010, 7)", "InterfaceLimitSchedule",
         "DELETE FROM InterfaceLimitSchedule WHERE V1 = 7", "20041109", "SELECT * FROM InterfaceLimitMonthly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(caseFolder);
        testing::WriteLegacyCase(caseFolder.string(), c.stamp);
        { db::Connection db(CaseFile(), db::OpenMode::ReadWrite); db.Execute(c.defect); }
        // Sorted because the query sets no order, and rows that come back in another sequence
        // after a rollback are no difference.
        const auto rowsBefore = Sorted(Rows(caseFolder / kCaseDatabaseName, std::string("SELECT * FROM ") + c.table));
        const auto result = Open(2);
        EXPECT_EQ(result.outcome, UpgradeOutcome::Failed);
        ASSERT_FALSE(result.messages.empty());
        EXPECT_EQ(result.messages.back().rfind(kDriverError, 0), 0u) << result.messages.back();
        EXPECT_EQ(Param(9999), c.kept);
        EXPECT_EQ(Sorted(Rows(caseFolder / kCaseDatabaseName, std::string("SELECT * FROM ") + c.table)), rowsBefore);
        // The step must leave no trace of what it was making: the query names a column or table
        // that does not exist after a rollback, so preparing it throws.
        EXPECT_THROW(Rows(caseFolder / kCaseDatabaseName, c.notYet), std::exception);
        { db::Connection db(CaseFile(), db::OpenMode::ReadWrite); db.Execute(c.fix); }
        EXPECT_EQ(Open(2).outcome, UpgradeOutcome::Completed);
        EXPECT_EQ(Differences(), "");
    }
}

}  // namespace
}  // namespace tq::schema
