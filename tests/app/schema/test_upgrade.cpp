// The case upgrade: version rows, the question, group selection, failure
// handling of steps, and what the every-open steps do to a case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LegacyCaseBuilder.h"
#include "TestFiles.h"
#include "app/prompt/Prompt.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/DatabaseDump.h"
#include "app/schema/TemplateDatabases.h"
#include "app/schema/UpdateCaseDatabase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::schema {
namespace {

// Each test starts from a freshly created case database in its own folder, bends it with direct
// SQL into an older, incomplete or damaged state, and then runs UpdateCaseDatabase on it through
// Open(). What the upgrade did is read back from the returned outcome, the rows of
// SimulationControl, whole-database dumps, the scripted prompt and the log files in the case
// folder. The connection, the prompt and the host are shared by all helpers, so a test that opens
// several times sees what its earlier opens left behind. An answer has to be queued before the
// Open() that will ask for it.
class UpgradeTest : public ::testing::Test {
protected:
    // The database file must exist before the connection opens it, so CreateCaseDatabase comes
    // first. The host keeps a pointer to the prompt member and callbacks that capture this, so it
    // must not be used after the fixture is gone. Opening a log is only recorded in opened, which
    // lets a test check the request without an editor being started.
    void SetUp() override {
        folder = testing::NewTestFolder("tq_upgrade_test");
        fs::create_directories(folder / "Case");
        caseFolder = folder / "Case";
        CreateCaseDatabase(caseFolder.string());
        db = db::Connection((caseFolder / kCaseDatabaseName).string(), db::OpenMode::ReadWrite);
        host.prompt = &prompt;
        host.caseFolder = caseFolder.string();
        host.currentUser = "tester";
        host.showStatus = [this](bool v) { statusVisible = v; };
        host.setStatusText = [this](const std::string& t) { statusText = t; };
        host.openInNotepad = [this](const std::string& p) { opened.push_back(p); };
    }
    // The connection is closed before the folder goes, so that no open handle is left on a file
    // that is being deleted.
    void TearDown() override {
        db.Close();
        testing::RemoveTestFolder(folder.string());
    }

    UpgradeOutcome Open(int mode = 2) { return UpdateCaseDatabase(db, host, mode); }
    std::string Dump() { return DumpDatabase(db); }
    std::string Param(long id) {
        auto v = db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = ?1", {id});
        return v.IsNull() ? "<none>" : v.AsText();
    }
    // The update is tried first, and a row is inserted only when no row was changed, because the
    // parameter may be in the template or may have been deleted by the test. An existing row keeps
    // its Name and Comments, which matters where dumps are compared later. The two statements bind
    // id and value in opposite order.
    void SetParam(long id, const std::string& value) {
        if (db.Execute("UPDATE SimulationControl SET Value = ?1 WHERE ParameterID = ?2", {value, id}) == 0)
            db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (?1, 'p', ?2)", {id, value});
    }
    // This returns the first column as an integer, so the tests also use it to read a single key
    // or ID and not only for COUNT(*).
    long long Count(const std::string& sql, const db::Params& p = {}) { return db.Scalar(sql, p).AsInt64(); }

    fs::path folder, caseFolder;
    db::Connection db;
    app::ScriptedPrompt prompt;
    UpgradeHost host;
    bool statusVisible = false;
    std::string statusText;
    std::vector<std::string> opened;
};

// The text is compared in full, so line breaks, spacing and the blank at the end must match the
// question of the upgrade exactly.
const char* kUpdateQuestion =
    "The data of this case must be updated to run simulation. You may consider to create a back-up\r\n"
    "case of the current one. Do you want to continue without backing up your current case?\r\n"
    " *** Click 'Yes' to update the case immediately;\r\n"
    " *** Click 'No'  to update the case later. ";

// The template already carries the newest stamp in both version rows, so moving and recording the
// version writes the values that are there. Equal dumps before and after therefore show that the
// steps of the last group find nothing to do on a current case, in mode 2 as well as in mode 1.
TEST_F(UpgradeTest, FreshTemplateRunsOnlyTheEveryOpenGroupAndChangesNothing) {
    const std::string before = Dump();
    EXPECT_EQ(Open(), UpgradeOutcome::Completed);
    EXPECT_TRUE(prompt.Shown().empty());
    EXPECT_EQ(Param(9999), "20160501");
    EXPECT_EQ(Param(9998), "20160501");
    EXPECT_FALSE(statusVisible);
    EXPECT_EQ(statusText, "");
    const std::string first = Dump();
    EXPECT_EQ(before, first);
    EXPECT_EQ(Open(1), UpgradeOutcome::Completed);
    EXPECT_EQ(first, Dump());
}

// Recording a group's stamp moves the old value of 9999 into 9998. From 20100608 the groups
// 20111201, 20141001 and 20160501 run, so 9998 ends at 20141001, the stamp before the last. From
// 20150101 only the last group runs, and 9998 becomes 20150101. A version newer than the last
// stamp, such as 20170101, is treated the same way: 9999 goes back to 20160501 and 9998 keeps the
// newer number.
TEST_F(UpgradeTest, VersionRowsDecideQuestionAndGroups) {
    struct Case {
        const char* v9999;
        const char* v9998;
        UpgradeOutcome outcome;
        const char* after9999;
        const char* after9998;
    };
    const Case cases[] = {
        {"20141001", "20141001", UpgradeOutcome::Completed, "20160501", "20141001"},
        {"20150101", "20141001", UpgradeOutcome::Completed, "20160501", "20150101"},
        {"20170101", "20160501", UpgradeOutcome::Completed, "20160501", "20170101"},
        {"20100608", "20090529", UpgradeOutcome::Completed, "20160501", "20141001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v9999);
        // Both rows are set again for each case, because the open of the case before has rewritten
        // them.
        SetParam(9999, c.v9999);
        SetParam(9998, c.v9998);
        prompt.ClearShown();
        EXPECT_EQ(Open(), c.outcome);
        EXPECT_EQ(Param(9999), c.after9999);
        EXPECT_EQ(Param(9998), c.after9998);
        for (const auto& m : prompt.Messages()) EXPECT_NE(m, kUpdateQuestion);
    }
    // Groups 11 to 13 on a case that has their tables already change nothing else.
    EXPECT_TRUE(prompt.Messages().empty());
}

// The stored version is the larger row; the question comes up to the first
// stamp included, and the run starts at the first group of a later stamp.
TEST_F(UpgradeTest, StoredVersionChoosesTheQuestionAndTheFirstGroup) {
    struct Case {
        const char* v9999;
        const char* v9998;
        bool asked;
        long firstGroup;
    };
    // In the third case 9998 holds the larger number, 20090529, so the stamp of 9999 does not
    // count and the run starts at 20100608. The fourth case lies between two stamps, one day after
    // 20090529, and starts at the same group. The first two cases mark the border of the question:
    // 20030510 is still asked about but its own group is passed over, while 20030509 also runs
    // that group.
    const Case cases[] = {
        {"20030510", "20030510", true, 20031205},
        {"20030509", "1", true, 20030510},
        {"20070514", "20090529", false, 20100608},
        {"20090530", "20090529", false, 20100608},
        {"20100608", "20100608", false, 20111201},
        {"20160430", "20141001", false, 20160501},
    };
    std::vector<long> groups;
    // The callback holds a reference to the local vector and stays set on the host, so the host
    // may only be used while this test body runs. The vector is emptied for each case so that
    // front() is the first group of that open.
    host.groupStarted = [&groups](long stamp) { groups.push_back(stamp); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v9999);
        SetParam(9999, c.v9999);
        SetParam(9998, c.v9998);
        prompt.ClearShown();
        groups.clear();
        // The answer is queued only where the question is expected, so that no unused answer is
        // carried into the next case.
        if (c.asked) prompt.QueueAnswer(app::MsgResult::Yes);
        EXPECT_EQ(Open(), UpgradeOutcome::Completed);
        const auto& shown = prompt.Shown();
        // Only the first message is compared, as the question has to come before anything the
        // steps might show. Checking for an empty list first keeps shown[0] valid.
        EXPECT_EQ(!shown.empty() && shown[0].text == kUpdateQuestion, c.asked);
        ASSERT_FALSE(groups.empty());
        EXPECT_EQ(groups.front(), c.firstGroup);
        EXPECT_EQ(groups.back(), 20160501);
        EXPECT_EQ(Param(9999), "20160501");
    }
}

// The two rows are handled apart. The missing 9998 is created with 1, while 9999 keeps its
// unreadable text and gives the error message. The run still goes on to the question, because one
// readable version is enough, and a version of 1 lies before the first stamp. Answering No leaves
// both rows as they then are.
TEST_F(UpgradeTest, AVersionRowThatIsNoNumberCountsAsMissing) {
    SetParam(9999, "abc");
    db.Execute("DELETE FROM SimulationControl WHERE ParameterID = 9998");
    prompt.QueueAnswer(app::MsgResult::No);
    EXPECT_EQ(Open(), UpgradeOutcome::Declined);
    const auto& shown = prompt.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text.rfind("Error in recording previous version parameters. \r\n", 0), 0u);
    EXPECT_EQ(shown[0].icon, app::MsgIcon::Exclamation);
    EXPECT_EQ(shown[1].text, kUpdateQuestion);
    EXPECT_EQ(Param(9999), "abc");
    EXPECT_EQ(Param(9998), "1");
}

TEST_F(UpgradeTest, MissingVersionRowsAreCreatedAndTheQuestionAsked) {
    db.Execute("DELETE FROM SimulationControl WHERE ParameterID IN (9998, 9999)");
    prompt.QueueAnswer(app::MsgResult::No);
    // The dump is taken after the version rows are deleted, so the comparison at the end of the
    // test has to remove them once more.
    const std::string before = Dump();
    EXPECT_EQ(Open(), UpgradeOutcome::Declined);
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].text, kUpdateQuestion);
    EXPECT_EQ(prompt.Shown()[0].title, "Update Case");
    EXPECT_EQ(prompt.Shown()[0].icon, app::MsgIcon::Critical);
    EXPECT_EQ(prompt.Shown()[0].buttons, app::MsgButtons::YesNo);
    EXPECT_EQ(Param(9999), "1");
    EXPECT_EQ(Param(9998), "1");

    // Yes: all thirteen groups run; on a case of the current layout they
    // find everything there and change nothing but the version rows, the
    // default emission group that an empty case is given, the output
    // selections that the older steps reshape and the empty Ownership_Load
    // that stays beside an Ownership_Bus.
    const std::string generators = Param(201), buses = Param(202);
    prompt.QueueAnswer(app::MsgResult::Yes);
    EXPECT_EQ(Open(), UpgradeOutcome::Completed);
    EXPECT_EQ(Param(9999), "20160501");
    // With all thirteen groups run, 9998 holds the stamp of the twelfth, since the last group
    // moved it there when it recorded its own.
    EXPECT_EQ(Param(9998), "20141001");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionGroupDef WHERE EmGroupID = 0 AND EmGroupName = 'System Emission'"), 1);
    // From here the expected differences are taken back one by one, so that the final dump
    // comparison proves there are no others. The two output selections get the values saved before
    // the second open, and Ownership_Load is checked to be empty before it is dropped. A step that
    // starts to leave another change on a current case will fail this comparison and needs its own
    // line here.
    db.Execute("DELETE FROM EmissionGroupDef");
    db.Execute("DELETE FROM SimulationControl WHERE ParameterID IN (9998, 9999)");
    SetParam(201, generators);
    SetParam(202, buses);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Ownership_Load"), 0);
    db.Execute("DROP TABLE Ownership_Load");
    EXPECT_EQ(before, Dump());
}

// When neither row can be read there is no version to start from, so the upgrade ends with its own
// outcome and without the question. This is the difference to a single unreadable row beside a
// missing one, where the created 1 serves as the version.
TEST_F(UpgradeTest, UnreadableVersionRows) {
    SetParam(9999, "abc");
    SetParam(9998, "x1");
    EXPECT_EQ(Open(), UpgradeOutcome::VersionUnreadable);
    auto msgs = prompt.Messages();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].rfind("Error in recording previous version parameters. \r\n13 ", 0), 0u);
    EXPECT_EQ(msgs[2], "Error Occured. Data is not updated. Please contact the support department.");
}

TEST_F(UpgradeTest, FailedStepRollsBackShowsItsErrorAndIsRetried) {
    for (const char* t : {"DC_Bus", "DC_Branch", "DC_Converter", "DC_Shifter"}) db.Execute(std::string("DROP TABLE ") + t);
    // A view where the step creates its last table makes the step fail late.
    db.Execute("CREATE VIEW DC_Shifter AS SELECT 1 AS x");
    // A version of 20150101 is later than 20141001, so only the last group runs and the failure
    // can come from no older step.
    SetParam(9999, "20150101");
    SetParam(9998, "20141001");
    const std::string before = Dump();
    EXPECT_EQ(Open(), UpgradeOutcome::Failed);
    // The step creates other DC tables before it reaches DC_Shifter. Equal dumps, together with
    // the missing DC_Bus, show that those tables were rolled back too and not only the statement
    // that failed.
    EXPECT_EQ(before, Dump());
    EXPECT_FALSE(db::TableExists(db, "DC_Bus"));
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0].rfind("Error has been detected while updating your data. Please contact the "
                                         "support department.\r\nErr: ", 0),
              0u);
    EXPECT_NE(prompt.Messages()[0].find("DC_Shifter"), std::string::npos);
    EXPECT_EQ(statusText, "Error!");
    // The status display is left visible after a failure so that its "Error!" text can be read,
    // whereas a completed run on a fresh case ends with it hidden.
    EXPECT_TRUE(statusVisible);
    EXPECT_EQ(Param(9999), "20150101");

    db.Execute("DROP VIEW DC_Shifter");
    EXPECT_EQ(Open(), UpgradeOutcome::Completed);
    EXPECT_TRUE(db::TableExists(db, "DC_Bus"));
    EXPECT_TRUE(db::TableExists(db, "DC_Shifter"));
    EXPECT_EQ(Param(9999), "20160501");
}

// A step that shows its own message does not end as Failed, but the outcome is Incomplete and 9999
// stays at 20150101. The single message also shows that the general failure text is not added to
// the one of the step.
TEST_F(UpgradeTest, StepWithItsOwnMessageKeepsTheStampFromBeingRecorded) {
    // The look-ahead step reports its own failures: a 1113 without 1114.
    db.Execute("DELETE FROM SimulationControl WHERE ParameterID = 1114");
    SetParam(9999, "20150101");
    EXPECT_EQ(Open(), UpgradeOutcome::Incomplete);
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0].rfind(
                  "Error has been detected while updating fields in table - SimualationControl. Error: ", 0),
              0u);
    EXPECT_EQ(Param(9999), "20150101");
    EXPECT_EQ(Param(57), "<none>");
}

// Moving from five services to six shifts the old values up by one parameter: 100, 200, 300 and
// 400 leave 803 to 806 and arrive in 804 to 807, and 803 then holds 500. The switch string grows
// by one 0, from 10101 to 100101. The shift must happen only once, or each open would move the
// values further, and the second open with an equal dump checks this. The comment text of 807 is
// compared as it is stored, spelling included.
TEST_F(UpgradeTest, ParameterStepsOfTheEveryOpenGroup) {
    // Five-service layout of the ancillary services.
    db.Execute("DELETE FROM SimulationControl WHERE ParameterID IN (807, 810)");
    SetParam(801, "10101");
    SetParam(803, "100");
    SetParam(804, "200");
    SetParam(805, "300");
    SetParam(806, "400");
    SetParam(57, "1");
    EXPECT_EQ(Open(), UpgradeOutcome::Completed);
    EXPECT_EQ(Param(801), "100101");
    EXPECT_EQ(Param(803), "500");
    EXPECT_EQ(Param(804), "100");
    EXPECT_EQ(Param(805), "200");
    EXPECT_EQ(Param(806), "300");
    EXPECT_EQ(Param(807), "400");
    EXPECT_EQ(db.Scalar("SELECT Comments FROM SimulationControl WHERE ParameterID = 807").AsText(), "flexable up");
    EXPECT_EQ(Param(810), "10");
    EXPECT_EQ(Param(57), "<none>");
    const std::string once = Dump();
    EXPECT_EQ(Open(), UpgradeOutcome::Completed);
    EXPECT_EQ(once, Dump());
}

TEST_F(UpgradeTest, TemporalDataCheckRemovesOrphansAndLogsThem) {
    db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (7, 'Unit A')");
    db.Execute("INSERT INTO Region (RegionID, RegionName) VALUES (3, 'North')");
    // Without the ID column the table has the layout from before the check, which makes the
    // upgrade add the column and look up every name.
    db.Execute("ALTER TABLE Temporal_Data DROP COLUMN ID");
    const char* insert = "INSERT INTO Temporal_Data (Name, Type, Attribute, Hour, Value, AttParameter) VALUES (?1, ?2, 'Cap', 1, 5, 'NA')";
    // Eight rows go in and three stay. The three equal Ghost rows, Nowhere and O'Hare have no
    // match and are removed. THERMAL and HYDRO rows are both looked up among the generators,
    // without regard to case, so "unit a" finds Unit A and gets key 7. The BRANCH row is not
    // looked up here: it stays and gets -1. The apostrophe in O'Hare checks that a quote in a name
    // does not break the statements.
    for (int i = 0; i < 3; ++i) db.Execute(insert, {"Ghost", "THERMAL"});
    db.Execute(insert, {"Nowhere", "REGION"});
    db.Execute(insert, {"unit a", "HYDRO"});
    db.Execute(insert, {"North", "REGION"});
    db.Execute(insert, {"Line 1", "BRANCH"});
    db.Execute(insert, {"O'Hare", "INTERFACE"});
    prompt.QueueAnswer(app::MsgResult::Yes);
    EXPECT_EQ(Open(), UpgradeOutcome::Completed);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data"), 3);
    EXPECT_EQ(Count("SELECT ID FROM Temporal_Data WHERE Type = 'HYDRO'"), 7);
    EXPECT_EQ(Count("SELECT ID FROM Temporal_Data WHERE Type = 'REGION'"), 3);
    EXPECT_EQ(Count("SELECT ID FROM Temporal_Data WHERE Type = 'BRANCH'"), -1);
    const std::string log = ReadWholeFile(caseFolder / "Update_TemporalData_Log.txt");
    EXPECT_NE(log.find("Generator: Ghost in Temporal_Data table is not a valid name. Related data: Type [THERMAL] "
                       "Attribute [Cap] Date [] Hour [1] Value [5] AttParameter [NA] were removed from the database.\r\n \r\n"),
              std::string::npos);
    EXPECT_NE(log.find("Region: Nowhere in Temporal_Data table"), std::string::npos);
    EXPECT_NE(log.find("Interface: O'Hare in Temporal_Data table"), std::string::npos);
    // The second search starts one character after the first hit, so it fails if the three equal
    // rows are logged more than once.
    EXPECT_EQ(log.find("Generator: Ghost", log.find("Generator: Ghost") + 1), std::string::npos);
    EXPECT_NE(log.find("Data check of Temporal Data is done.\r\n"), std::string::npos);
    // The queued Yes answers the offer to show the log, which leads to exactly one request to open
    // it.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(prompt.Shown().back().title, "Update Temporal Data");
}

// Two generators with the same name give no single key for a row of Temporal_Data, so the check
// stops the whole upgrade before the stamp is recorded. The database is left as it was, with the
// ID column still missing, so the next open runs the check again. The log is a plain file and
// stays, as it carries the names the user has to revise.
TEST_F(UpgradeTest, DuplicateGeneratorNamesStopTheUpgradeUnchanged) {
    db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (1, 'Twin'), (2, 'Twin')");
    db.Execute("ALTER TABLE Temporal_Data DROP COLUMN ID");
    SetParam(9999, "20150101");
    const std::string before = Dump();
    EXPECT_EQ(Open(), UpgradeOutcome::Stopped);
    EXPECT_EQ(before, Dump());
    EXPECT_EQ(Param(9999), "20150101");
    EXPECT_EQ(statusText, "Failed to update temporal_data table!");
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0],
              "The update process for temporal data has failed. Please refer to the Update log file for details and "
              "click the case name to run the update process again.");
    const std::string log = ReadWholeFile(caseFolder / "Update_TemporalData_Log.txt");
    EXPECT_NE(log.find("Please check and revise the name at first.\r\nTwin\r\n"), std::string::npos);
}

TEST_F(UpgradeTest, AFailureInsideTheTemporalCheckRollsItBackAndEndsTheUpgrade) {
    // The orphan's deletion is refused: the check shows the error's number and
    // description, undoes its columns and ends the upgrade.
    db.Execute("ALTER TABLE Temporal_Data DROP COLUMN ID");
    db.Execute("INSERT INTO Temporal_Data (Name, Type, Attribute, Hour, Value) VALUES ('Ghost', 'THERMAL', 'Cap', 1, 5)");
    // In SQLite, RAISE(ABORT) undoes only the statement that fired the trigger and leaves the
    // transaction open. The ID column added earlier in the check therefore disappears only if the
    // check itself rolls back, which is what the column test below relies on.
    db.Execute("CREATE TRIGGER NoDelete BEFORE DELETE ON Temporal_Data BEGIN SELECT RAISE(ABORT, 'refused'); END");
    SetParam(9999, "20150101");
    EXPECT_EQ(Open(), UpgradeOutcome::Stopped);
    EXPECT_FALSE(db::ColumnExists(db, "ID", "Temporal_Data"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data WHERE Name = 'Ghost'"), 1);
    EXPECT_EQ(Param(9999), "20150101");
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_NE(prompt.Messages()[0].find("refused"), std::string::npos) << prompt.Messages()[0];
    EXPECT_EQ(prompt.Messages()[0].find("Error has been detected"), std::string::npos) << prompt.Messages()[0];
    const std::string log = ReadWholeFile(caseFolder / "Update_TemporalData_Log.txt");
    EXPECT_EQ(log.find("Data check of Temporal Data is done."), std::string::npos);
}

// Three areas, two regions and one combined element make six elements, and with six services each
// that gives 36 rows. Every row points to the shape named None and starts with the reserve not
// enforced. Type 2 stands for the regions, so service 6 has two rows of that type.
TEST_F(UpgradeTest, AreaRegionASIsSeededForEveryElementAndService) {
    db.Execute("DROP TABLE AreaRegionAS");
    db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (1, 'A1'), (2, 'A2'), (3, 'A3')");
    db.Execute("INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R1'), (2, 'R2')");
    db.Execute("INSERT INTO CombinedAreaRegion (Name) VALUES ('C1')");
    EXPECT_EQ(Open(), UpgradeOutcome::Completed);
    const long long none = Count("SELECT ID FROM AreaRegionReserveShape WHERE ShapeName = 'None'");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS"), 36);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE ShapeAdderID = ?1 AND EnforceReserve = 0", {none}), 36);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE Type = 2 AND ASType = 6"), 2);
}

TEST_F(UpgradeTest, DCNetworkStepReshapesOldTablesAndWidensParameter25) {
    using V = std::vector<std::string>;
    db.Execute("DROP TABLE DC_Converter");
    db.Execute("CREATE TABLE DC_Converter (ID INTEGER, AC_BusID INTEGER, DC_BusID INTEGER, RateA REAL, RateB REAL, "
               "RateC REAL)");
    // Converter 1 refers to DC bus 5, which is inserted below as Alpha, and takes its name from
    // there. Converter 2 refers to bus 9, which does not exist. The NULL coordinates of the two
    // buses must come out as 0, while the given 7.5 and 1 stay.
    db.Execute("INSERT INTO DC_Converter (ID, AC_BusID, DC_BusID) VALUES (1, 10, 5), (2, 11, 9)");
    db.Execute("ALTER TABLE DC_Branch ADD COLUMN RateB REAL");
    db.Execute("INSERT INTO DC_Bus (BusID, Name, Latitude, Longitude) VALUES (5, 'Alpha', NULL, 7.5), (6, 'Beta', 1, "
               "NULL)");
    EXPECT_EQ(Open(), UpgradeOutcome::Completed);
    for (const char* t : {"DC_Converter", "DC_Branch"}) {
        EXPECT_FALSE(db::ColumnExists(db, "RateB", t)) << t;
        EXPECT_FALSE(db::ColumnExists(db, "RateC", t)) << t;
    }
    // A converter without its DC bus keeps an empty name; existing rows get
    // the schedule switch off and the neutral multiplier.
    EXPECT_EQ(testing::QueryRows(db, "SELECT ID, IFNULL(Name, '<null>'), FixedSchedule, Multiplier FROM DC_Converter "
                                     "ORDER BY ID"),
              (V{"1|Alpha|0|1", "2|<null>|0|1"}));
    EXPECT_EQ(testing::QueryRows(db, "SELECT BusID, Latitude, Longitude FROM DC_Bus ORDER BY BusID"),
              (V{"5|0|7.5", "6|1|0"}));
    for (long id : {36, 37, 38, 39}) EXPECT_EQ(Param(id), "0") << id;

    const std::string comment = "Generator,line,load,fuel group, wind,converter, DC branch";
    struct Case {
        const char* before;  // nullptr: no row
        const char* value;
        const char* comments;
    };
    // Five digits are filled up with zeros to seven, and the comment is replaced by the one for
    // the new layout. Values of seven digits, and also of six, are left alone together with their
    // own comment, which "keep" makes visible. A missing row is created with seven zeros.
    for (const Case& c : {Case{"11111", "1111100", comment.c_str()}, Case{"1111000", "1111000", "keep"},
                          Case{"111111", "111111", "keep"}, Case{nullptr, "0000000", comment.c_str()}}) {
        SCOPED_TRACE(c.before ? c.before : "no row");
        db.Execute("DELETE FROM SimulationControl WHERE ParameterID = 25");
        if (c.before)
            db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value, Comments) VALUES (25, 'x', ?1, 'keep')",
                       {c.before});
        EXPECT_EQ(Open(), UpgradeOutcome::Completed);
        EXPECT_EQ(testing::QueryRows(db, "SELECT Value, Comments FROM SimulationControl WHERE ParameterID = 25"),
                  (V{std::string(c.value) + "|" + c.comments}));
    }
}

// Each group is repeated for each emission type, so two groups and three types make six groups,
// and the two members become six rows. The new IDs count from 1 through the types of one group
// before the next, which makes West_NOx number 5, and the allowance of group 20 and type 2 moves
// there. The allowance of another group type stays, and the one for type 9 goes because no such
// type exists.
TEST_F(UpgradeTest, EmissionGroupsAreSplitByType) {
    for (const char* t : {"EmissionGroupDef", "EmissionGroup", "EmissionAllowance"})
        db.Execute(std::string("DROP TABLE ") + t);
    db.Execute("CREATE TABLE EmissionGroupDef (EmGroupID INTEGER, EmGroupName TEXT)");
    db.Execute("CREATE TABLE EmissionGroup (EmGroupID INTEGER, GeneratorKey INTEGER, Percentage REAL)");
    db.Execute("CREATE TABLE EmissionAllowance (EmGroupID INTEGER, EmGroupType INTEGER, EmType INTEGER, Enforced INTEGER, "
               "\"Allowance(Ton)\" REAL, StartDate TEXT, EndDate TEXT, \"Tolerance(%)\" REAL, CreditCost REAL)");
    // The emission types of the template are removed first, as any extra type would multiply the
    // expected groups.
    db.Execute("DELETE FROM EmissionType");
    db.Execute("INSERT INTO EmissionType (ID, Name) VALUES (1, 'SO2'), (2, 'NOx'), (3, 'CO2')");
    db.Execute("INSERT INTO EmissionGroupDef VALUES (10, 'East'), (20, 'West')");
    db.Execute("INSERT INTO EmissionGroup VALUES (10, 1, 1.0), (20, 2, 0.5)");
    db.Execute("INSERT INTO EmissionAllowance (EmGroupID, EmGroupType, EmType, \"Allowance(Ton)\") VALUES "
               "(20, 3, 2, 99), (5, 1, 1, 7), (10, 3, 9, 1)");
    EXPECT_EQ(Open(), UpgradeOutcome::Completed);
    std::vector<std::string> names;
    auto st = db.Prepare("SELECT EmGroupName FROM EmissionGroupDef ORDER BY EmGroupID");
    while (st.Step()) names.push_back(st.GetText(0));
    EXPECT_EQ(names, (std::vector<std::string>{"East_SO2", "East_NOx", "East_CO2", "West_SO2", "West_NOx", "West_CO2"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionGroup"), 6);
    EXPECT_EQ(Count("SELECT EmGroupID FROM EmissionAllowance WHERE EmGroupType = 3"), 5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionAllowance"), 2);
    EXPECT_TRUE(db::ColumnExists(db, "EmissionID", "EmissionGroupDef"));
}

TEST_F(UpgradeTest, EmissionGroupSplitWaitsWithItsWorkTablesWhileNothingIsToSplit) {
    // Without an emission type (or without a group) the split waits: the work
    // tables of the new layout stay until the next open drops and makes them
    // again, and the old tables keep their rows; with groups but no member the
    // old tables are rebuilt empty and the work tables go.
    struct Case {
        const char* name;
        bool types;
        bool groups;
        bool members;
        bool splitDone;
    };
    for (const Case& c : {Case{"no type", false, true, true, false}, Case{"no group", true, false, false, false},
                          Case{"no member", true, true, false, true}}) {
        SCOPED_TRACE(c.name);
        // The work tables ending in _2 are not dropped between the cases, so the second and third
        // case start with those that the case before left. The third case must therefore clear
        // them away as well.
        for (const char* t : {"EmissionGroupDef", "EmissionGroup", "EmissionAllowance"})
            db.Execute(std::string("DROP TABLE IF EXISTS ") + t);
        db.Execute("CREATE TABLE EmissionGroupDef (EmGroupID INTEGER, EmGroupName TEXT)");
        db.Execute("CREATE TABLE EmissionGroup (EmGroupID INTEGER, GeneratorKey INTEGER, Percentage REAL)");
        db.Execute("CREATE TABLE EmissionAllowance (EmGroupID INTEGER, EmGroupType INTEGER, EmType INTEGER, "
                   "Enforced INTEGER, \"Allowance(Ton)\" REAL, StartDate TEXT, EndDate TEXT, \"Tolerance(%)\" REAL, "
                   "CreditCost REAL)");
        db.Execute("INSERT INTO EmissionAllowance (EmGroupID, EmGroupType, EmType) VALUES (10, 3, 0)");
        db.Execute("DELETE FROM EmissionType");
        if (c.types) db.Execute("INSERT INTO EmissionType (ID, Name) VALUES (0, 'SO2')");
        if (c.groups) db.Execute("INSERT INTO EmissionGroupDef VALUES (10, 'East')");
        if (c.members) db.Execute("INSERT INTO EmissionGroup VALUES (10, 1, 1.0)");
        // The second open meets the result of the first. For a waiting split it shows that
        // leftover work tables do not make the step fail, and for a finished one that the rebuilt
        // tables are not split again. The one allowance row has to survive in all cases.
        for (int open = 0; open < 2; ++open) {
            EXPECT_EQ(Open(), UpgradeOutcome::Completed);
            for (const char* t : {"EmissionGroupDef_2", "EmissionGroup_2", "EmissionAllowance_2"})
                EXPECT_EQ(db::TableExists(db, t), !c.splitDone) << t;
            EXPECT_EQ(db::ColumnExists(db, "EmissionID", "EmissionGroupDef"), c.splitDone);
            EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionGroupDef"), c.splitDone ? 0 : (c.groups ? 1 : 0));
            EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionAllowance"), 1);
        }
        if (!c.splitDone) EXPECT_TRUE(db::ColumnExists(db, "EmissionID", "EmissionGroupDef_2"));
    }
}

TEST_F(UpgradeTest, DistributionKeysAreCheckedAndLogged) {
    db.Execute("DROP TABLE GenerationDistribution");
    db.Execute("DROP TABLE GenerationReserveDistribution");
    db.Execute("CREATE TABLE GenerationDistribution (GeneratorName TEXT, Type TEXT, Name TEXT, Percentage REAL, GeneratorID TEXT)");
    db.Execute("CREATE TABLE GenerationReserveDistribution (GeneratorName TEXT, Type TEXT, Name TEXT, Percentage REAL, IfExempt INTEGER)");
    db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (4, 'O''Brien')");
    db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName) VALUES (2, 'Metro')");
    // Only the first row survives, with key 4. The rows with a NULL or empty generator name go
    // along with the one for the unknown unit. The long fraction is 0.3 as a single-precision
    // number widened to double, and the log is expected to show it as 0.3.
    db.Execute("INSERT INTO GenerationDistribution VALUES ('O''Brien', 'BUS', '101', 0.5, '1'), ('Gone', 'BUS', '102', 0.30000001192092896, '1'), "
               "(NULL, 'BUS', '103', 1, '1'), ('', 'AREA', 'x', 1, '1')");
    // Of the four reserve rows only the first names both a known unit and a known area, so it
    // alone stays and gets ID 2. The -1 of the second row checks that a nonzero IfExempt is logged
    // as True.
    db.Execute("INSERT INTO GenerationReserveDistribution VALUES ('O''Brien', 'AREA', 'Metro', 1, 0), "
               "('O''Brien', 'REGION', 'Nowhere', 1, -1), ('Zed', 'AREA', 'Metro', 1, 0), ('Gone', 'AREA', 'Metro', 1, 0)");
    // With No the log is written but not opened, which is why opened must stay empty at the end.
    prompt.QueueAnswer(app::MsgResult::No);
    EXPECT_EQ(Open(), UpgradeOutcome::Completed);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenerationDistribution"), 1);
    EXPECT_EQ(Count("SELECT GeneratorKey FROM GenerationDistribution"), 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenerationReserveDistribution"), 1);
    EXPECT_EQ(Count("SELECT ID FROM GenerationReserveDistribution"), 2);
    const std::string log = ReadWholeFile(caseFolder / "Update_GenDistribution_Log.txt");
    EXPECT_NE(log.find("Generator: Gone in GenerationDistribution table is not a valid name. Related data: Type [BUS] "
                       "ID [102] Percentage [0.3] were removed from the database.\r\n \r\n"),
              std::string::npos);
    EXPECT_NE(log.find("Region: Nowhere in GenerationReserverDistribution table is not a valid name. Related data: "
                       "GeneratorName [O'Brien] Type [REGION] Percentage [1] IfExempt [True] were removed"),
              std::string::npos);
    // Reserve rows of unknown units are logged in the table's order.
    const auto zed = log.find("Generator: Zed in GenerationReserverDistribution");
    ASSERT_NE(zed, std::string::npos);
    // Zed was inserted before Gone, so this order would fail if the log were sorted by name.
    EXPECT_LT(zed, log.find("Generator: Gone in GenerationReserverDistribution"));
    // Every line, the closing one too, is followed by a line of one blank.
    const std::string closing = "Data check of GenerationDistribution and GenerationReserveDistribution is done.\r\n \r\n";
    ASSERT_GE(log.size(), closing.size());
    EXPECT_EQ(log.substr(log.size() - closing.size()), closing);
    EXPECT_EQ(prompt.Shown().back().title, "Update GenDistribution");
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpgradeTest, AMissingReserveTableIsKeyedByTheKeyStepOrMadeWithItsKeys) {
    // A case before the unit keys gets the reserve table of five columns and
    // the key step adds and logs its keys; a keyed case, which the key step
    // passes, gets it with its keys and no log.
    const std::string keyLog =
        "Update of GeneratorKey in GenerationDistribution table is done successfully!\r\n \r\n"
        "Update of GeneratorKey in GenerationReserveDistribution table is done successfully!\r\n \r\n"
        "Update of RegionID in GenerationReserveDistribution table is done successfully!\r\n \r\n"
        "Update of LoadAreaID in GenerationReserveDistribution table is done successfully!\r\n \r\n"
        "Data check of GenerationDistribution and GenerationReserveDistribution is done.\r\n \r\n";
    for (bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "keyed case" : "case before the keys");
        // The log of the first pass is deleted, as otherwise its existence could not show whether
        // the second open wrote one. The second pass also drops only the reserve table and relies
        // on GenerationDistribution still having its keys.
        fs::remove(caseFolder / "Update_GenDistribution_Log.txt");
        db.Execute("DROP TABLE GenerationReserveDistribution");
        if (!keyed) {
            db.Execute("DROP TABLE GenerationDistribution");
            db.Execute("CREATE TABLE GenerationDistribution (GeneratorName TEXT, Type TEXT, Name TEXT, "
                       "Percentage REAL, GeneratorID TEXT)");
        }
        EXPECT_EQ(Open(), UpgradeOutcome::Completed);
        // No name is removed in either pass, so the log is not offered to the user even where one
        // was written.
        EXPECT_TRUE(prompt.Shown().empty());
        for (const char* c : {"IfExempt", "PKey", "GeneratorKey", "ID"})
            EXPECT_TRUE(db::ColumnExists(db, c, "GenerationReserveDistribution")) << c;
        const fs::path log = caseFolder / "Update_GenDistribution_Log.txt";
        EXPECT_EQ(fs::exists(log), !keyed);
        if (!keyed) EXPECT_EQ(ReadWholeFile(log), keyLog);
    }
}

// Hyphens, commas and apostrophes each become a blank, and blanks at the ends are cut off. In the
// first name the leading hyphen therefore vanishes, while the comma and the blank after it leave
// two blanks between North and O, which are not merged.
TEST_F(UpgradeTest, ZoneNamesAreCleaned) {
    db.Execute("INSERT INTO PSSEZone (PSSEZoneID, PSSEZoneName) VALUES (1, '-North, O''Ridge'), (2, 'A,B-C'), (3, 'Plain')");
    EXPECT_EQ(Open(), UpgradeOutcome::Completed);
    EXPECT_EQ(db.Scalar("SELECT PSSEZoneName FROM PSSEZone WHERE PSSEZoneID = 1").AsText(), "North  O Ridge");
    EXPECT_EQ(db.Scalar("SELECT PSSEZoneName FROM PSSEZone WHERE PSSEZoneID = 2").AsText(), "A B C");
    EXPECT_EQ(db.Scalar("SELECT PSSEZoneName FROM PSSEZone WHERE PSSEZoneID = 3").AsText(), "Plain");
}

TEST_F(UpgradeTest, HeadlessFormReportsItsMessages) {
    // UpgradeCaseFile is given a path and works on its own connection, so the one of the fixture
    // is closed first and opened again afterwards, which hands TearDown the state it has in the
    // other tests.
    db.Close();
    auto result = UpgradeCaseFile((caseFolder / kCaseDatabaseName).string(), 2);
    EXPECT_EQ(result.outcome, UpgradeOutcome::Completed);
    EXPECT_TRUE(result.messages.empty());
    db.Open((caseFolder / kCaseDatabaseName).string());
}

}  // namespace
}  // namespace tq::schema
