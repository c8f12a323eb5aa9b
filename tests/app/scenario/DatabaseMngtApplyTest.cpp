// Scenario application: a difference of two copies of the small network case
// applied to a third copy, and the name lookups of the references.
#include <gtest/gtest.h>

#include "DatabaseMngtFixture.h"
#include "app/core/allservices/AllServices.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Statement.h"

namespace tq::test {
namespace {

using Names = std::vector<std::string>;

// Three databases take part: A, edited through m_db; B, the base the difference is taken against;
// and the target, where the scenario is applied. A test edits them, builds the scenario with Diff
// and runs ApplyScenario, usually both through Apply, then reads the target back through fresh
// connections. Since Apply calls Diff itself, tests that alter the scenario or the environment
// between the two steps call them separately.
class DatabaseMngtApply : public ScenarioCase {
protected:
    void SetUp() override {
        ScenarioCase::SetUp();
        m_target = (m_folder / "Target.mdb").string();
        // The target starts as a copy of the unedited base. A test that later rewrites B has to
        // copy it here again, or the target will lack what the scenario takes for granted.
        Copy(m_b, m_target);
    }
    // The difference of A against B, then applied to the target; the
    // scenario is only read.
    long Apply(int expectedDiff = app::kDiffWritten) {
        // A non-fatal check, so the application still runs and reports its own result when the
        // difference ends with another status.
        EXPECT_EQ(Diff(), expectedDiff);
        // The file content is taken before the run and compared after it, which shows a write to
        // the scenario even when the target comes out right.
        const std::string scenario = Bytes(m_diff);
        const long errors = app::ApplyScenario(m_target, m_diff, m_log, m_env);
        EXPECT_EQ(Bytes(m_diff), scenario) << "the scenario was written";
        return errors;
    }
    // Opens its own read-only connection for each query, so it sees committed data only and holds
    // no handle on the target when the next application starts. The tests count on Null for a
    // query without rows and use that to show that a record is absent.
    db::Value Target(const std::string& sql) {
        db::Connection t(m_target, db::OpenMode::ReadOnly);
        return t.Scalar(sql);
    }
    // The writing connection closes on return, so the changes are in the file before Diff or
    // ApplyScenario opens it.
    void OnTarget(const std::string& sql) {
        db::Connection t(m_target);
        t.ExecuteScript(sql);
    }
    // Splits the log at CR LF and leaves the terminators out. Text after the last CR LF is not
    // returned: "a\r\nb\r\n" gives a and b, while "a\r\nb" gives only a.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        const std::string text = m_log.str();
        std::size_t start = 0, end;
        while ((end = text.find("\r\n", start)) != std::string::npos) {
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    std::string m_target;
    // Collects the output of successive applications in one test, so a test that checks the lines
    // of a second run alone empties it first.
    std::ostringstream m_log;
};

// A reference travels by name, not by number: the curve is stored under key 7 in A, but must end
// up under the key that G_new receives in the target.
TEST_F(DatabaseMngtApply, AddedUnitTakesTheNextKeyAndItsCurveFindsItByName) {
    m_db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, FuelID, PSSEMaxCap) VALUES (7, 'G_new', 101, 0, 80);"
        "INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinInput) VALUES (7, 1, 20, 200);"
        "INSERT INTO Hydro (GeneratorKey, CurveID, PlantID, Multiplier) VALUES (7, 0, 0, 1.5);");
    // Only the target gets this unit. It raises the largest key there to 500, so the new unit must
    // become 501 and cannot keep its 7 from A by accident.
    OnTarget("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID) VALUES (500, 'G500', 102);");
    EXPECT_EQ(Apply(), 0);
    EXPECT_EQ(Target("SELECT GeneratorKey FROM Generator WHERE GeneratorName = 'G_new'").AsInt64(), 501);
    EXPECT_EQ(Target("SELECT COUNT(*) FROM IOCurve WHERE GeneratorKey = 501 AND MinCap = 20").AsInt64(), 1);
    // A reference to no record (no curve, no plant) keeps its stored value.
    EXPECT_EQ(Target("SELECT CurveID || '/' || PlantID FROM Hydro WHERE GeneratorKey = 501").AsText(), "0/0");
    // Columns the row leaves empty are written as Null, not as 0 or a made-up date.
    EXPECT_TRUE(Target("SELECT CommissionDate FROM Generator WHERE GeneratorKey = 501").IsNull());
    EXPECT_EQ(Target("SELECT COUNT(*) FROM ScenarioHistory").AsInt64(), 1);
    // In SQL a Null operand makes the whole concatenation Null, so this also shows that the
    // comment is stored as empty text and not as Null.
    EXPECT_EQ(Target("SELECT Name || '|' || Author || '|' || Comment FROM ScenarioHistory").AsText(),
              m_diff + "|tester|");
    // No staging table is left in the target.
    EXPECT_TRUE(Target("SELECT name FROM sqlite_master WHERE name LIKE '%_Temp_CM'").IsNull());
    // The whole list is compared, so an extra line or another order fails too. Generator is
    // reported last although its curve needs the unit's new key, so this is not the order in which
    // records are added.
    const Names expected = {"Apply scenario " + m_diff + " table IOCurve finished!",
                            "Apply scenario " + m_diff + " table Hydro finished!",
                            "Apply scenario " + m_diff + " table Generator finished!"};
    EXPECT_EQ(LogLines(), expected);
    // Three tables change, and the third progress message from the end belongs to IOCurve, the
    // first table in the list above. The index relies on at least three messages having been
    // recorded.
    EXPECT_EQ(m_progress[m_progress.size() - 3], "Removing: Data IOCurve......");

    // Applied again: the unit is updated in place and a second history row written.
    m_log.str("");
    // The same scenario file is used without a new Diff. G_new now exists in the target, so its
    // name leads to the existing record 501 and no second unit or curve may appear.
    EXPECT_EQ(app::ApplyScenario(m_target, m_diff, m_log, m_env), 0);
    EXPECT_EQ(Target("SELECT COUNT(*) FROM Generator WHERE GeneratorName = 'G_new'").AsInt64(), 1);
    EXPECT_EQ(Target("SELECT COUNT(*) FROM IOCurve WHERE GeneratorKey = 501").AsInt64(), 1);
    EXPECT_EQ(Target("SELECT COUNT(*) FROM ScenarioHistory").AsInt64(), 2);
}

// A new record takes the largest identifier the table holds when it is
// written, plus one: a record refused before it leaves no gap. Every
// reference of a refused record that is not found is logged.
TEST_F(DatabaseMngtApply, RefusedAdditionLeavesNoGapInTheNewKeys) {
    // The fuel and the area go into A before the copies below, so both sides of the difference
    // hold them and the scenario does not carry them as additions.
    m_db.ExecuteScript("INSERT INTO Fuel (FuelID, FuelName, FuelGroupID) VALUES (2, 'Gas', 0);"
                       "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (9, 'Far', 1);");
    // Both copies must come before the units are inserted in A. Copied later, the base would
    // already hold the units and there would be nothing to add.
    Copy(m_a, m_b);
    Copy(m_b, m_target);
    // Taking the fuel and the area out of the target alone leaves the references to Gas and Far
    // without a match there. Unit 500 sets the starting point for the new keys.
    OnTarget("DELETE FROM Fuel WHERE FuelID = 2;"
             "DELETE FROM LoadArea WHERE LoadAreaID = 9;"
             "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID) VALUES (500, 'G500', 102);");
    // Refused and accepted units alternate: G_gas lacks its fuel and its area, G_ok is complete,
    // G_gas2 lacks its fuel and G_ok2 is complete.
    m_db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, FuelID, LoadAreaID) VALUES (7, 'G_gas', 101, 2, 9);"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID) VALUES (8, 'G_ok', 101);"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, FuelID) VALUES (9, 'G_gas2', 101, 2);"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID) VALUES (10, 'G_ok2', 101);");
    // Two units are refused, yet the expected result is 1, so the return value is not a count of
    // refused records.
    EXPECT_EQ(Apply(), 1);
    EXPECT_TRUE(Target("SELECT GeneratorKey FROM Generator WHERE GeneratorName = 'G_gas'").IsNull());
    // The keys continue directly from 500. Had the refused units used up numbers, G_ok would be
    // 502 and G_ok2 504 instead of 501 and 502.
    EXPECT_EQ(Target("SELECT GeneratorKey FROM Generator WHERE GeneratorName = 'G_ok'").AsInt64(), 501);
    EXPECT_EQ(Target("SELECT GeneratorKey FROM Generator WHERE GeneratorName = 'G_ok2'").AsInt64(), 502);
    const Names lines = LogLines();
    // Fatal on purpose: the iterator range and the index below need these lines to exist.
    ASSERT_GE(lines.size(), 6u);
    // The first four lines belong to G_gas, two for each of its two missing references. They are
    // counted instead of compared by position, so the order in which the references are checked
    // stays open.
    const Names first(lines.begin(), lines.begin() + 4);
    for (const std::string element : {" - Element 'Gas' cannot be found in Table 'Fuel'",
                                      " - Element 'Far' cannot be found in Table 'LoadArea'"})
        EXPECT_EQ(std::count(first.begin(), first.end(), element), 1) << element;
    // The refusal is logged once per missing reference, hence twice for this single unit.
    EXPECT_EQ(std::count(first.begin(), first.end(), " - Record in Table 'Generator' cannot be appended: G_gas, "), 2);
    // The fifth line opens the report on G_gas2, which shows that the missing fuel is logged again
    // for a second record.
    EXPECT_EQ(lines[4], " - Element 'Gas' cannot be found in Table 'Fuel'");
}

TEST_F(DatabaseMngtApply, MissingBusIsRefusedAndCountedWhileTheRestIsApplied) {
    // The failure spreads: G_new needs bus 202, and the curve needs G_new. G_ok depends on neither
    // and must still arrive.
    m_db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID) VALUES (7, 'G_new', 202);"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID) VALUES (8, 'G_ok', 101);"
        "INSERT INTO IOCurve (GeneratorKey, NumBlock) VALUES (7, 1);");
    // The bus stays in A and B, so the scenario holds no change for it and the new unit refers to
    // a bus that only the target lacks.
    OnTarget("DELETE FROM Bus WHERE BusID = 202;");
    EXPECT_GE(Apply(), 2);  // the unit, then its curve whose unit is not there
    EXPECT_TRUE(Target("SELECT GeneratorKey FROM Generator WHERE GeneratorName = 'G_new'").IsNull());
    EXPECT_FALSE(Target("SELECT GeneratorKey FROM Generator WHERE GeneratorName = 'G_ok'").IsNull());
    const Names lines = LogLines();
    ASSERT_GE(lines.size(), 3u);
    // A missing bus is reported by its number and with a different wording than references found
    // by name, such as the unit in the next line.
    EXPECT_EQ(lines[0], "Error: Scenario Generator(BusID:'202') does not exist in the database");
    EXPECT_EQ(lines[1], " - Element 'G_new' cannot be found in Table 'Generator'");
    EXPECT_EQ(lines[2], " - Record in Table 'IOCurve' cannot be appended: G_new, ");
    // Refused records do not stop the application: it is completed and still enters its history
    // row.
    EXPECT_EQ(Target("SELECT COUNT(*) FROM ScenarioHistory").AsInt64(), 1);
}

TEST_F(DatabaseMngtApply, ModificationsPairRowsByIdentityAndWriteNulls) {
    // The first statement sets RateB on every branch and must precede the one that clears it for
    // branch 1. B gets the same 100 below, so the Null on branch 1 is the only difference in that
    // column.
    m_db.ExecuteScript(
        "UPDATE Branch SET RateB = 100;"
        "UPDATE Branch SET RateA = 750, RateB = NULL WHERE BranchID = 1;"
        "UPDATE Branch SET RateA = 900 WHERE BranchID = 6;"
        "UPDATE Bus SET Name = NULL, LoadAreaID = 3 WHERE BusID = 102;"
        "DELETE FROM Branch WHERE BranchID = 3;");
    {
        // The inner block closes this connection before Diff reads the file.
        db::Connection b(m_b);
        b.Execute("UPDATE Branch SET RateB = 100");
    }
    // The target numbers its branches differently and has a bus the scenario does not know.
    OnTarget("UPDATE Branch SET BranchID = BranchID + 100, RateB = 100;"
             "INSERT INTO Bus (BusID, Name, LoadAreaID) VALUES (999, 'Z', 1);");
    EXPECT_EQ(Diff(), app::kDiffWritten);
    // The old rows stored in the opposite order of the new ones.
    {
        // The rows marked 'B' are taken out and put back in reverse. Pairing old and new rows by
        // position would then match different branches, so only pairing by identity gives the
        // values expected below.
        db::Connection d(m_diff);
        d.Execute("ATTACH DATABASE ?1 AS c", {m_b});
        d.ExecuteScript("CREATE TABLE old AS SELECT * FROM Branch_ WHERE File_name = 'B';"
                        "DELETE FROM Branch_ WHERE File_name = 'B';"
                        "INSERT INTO Branch_ SELECT * FROM old ORDER BY rowid DESC; DROP TABLE old;");
    }
    // Called directly because Apply would run Diff again before applying, and this test needs the
    // scenario with its reordered rows.
    EXPECT_EQ(app::ApplyScenario(m_target, m_diff, m_log, m_env), 0);
    // Branch 1 of the scenario is branch 101 here. The change must reach the record with the same
    // identity, whatever its number in the target.
    EXPECT_EQ(Target("SELECT RateA FROM Branch WHERE BranchID = 101").AsDouble(), 750.0);
    EXPECT_TRUE(Target("SELECT RateB FROM Branch WHERE BranchID = 101").IsNull());
    EXPECT_EQ(Target("SELECT RateA FROM Branch WHERE BranchID = 106").AsDouble(), 900.0);
    EXPECT_EQ(Target("SELECT RateB FROM Branch WHERE BranchID = 106").AsDouble(), 100.0);
    // Null would also come back if the bus were gone; the area read in the next check proves that
    // the record is still there.
    EXPECT_TRUE(Target("SELECT Name FROM Bus WHERE BusID = 102").IsNull());
    EXPECT_EQ(Target("SELECT LoadAreaID FROM Bus WHERE BusID = 102").AsInt64(), 3);  // by the area's name
    EXPECT_TRUE(Target("SELECT BranchID FROM Branch WHERE BranchID = 103").IsNull());
    // One removal leaves five branches, so the renumbered ones were updated in place and not added
    // a second time.
    EXPECT_EQ(Target("SELECT COUNT(*) FROM Branch").AsInt64(), 5);
    EXPECT_FALSE(Target("SELECT BusID FROM Bus WHERE BusID = 999").IsNull());
}

TEST_F(DatabaseMngtApply, ADatabaseErrorRollsTheWholeApplicationBack) {
    // Three additions to one table, so that the failure can come after some of them have
    // succeeded. The branch change belongs to another table and must not survive either.
    m_db.ExecuteScript("INSERT INTO Bus (BusID, Name, LoadAreaID) VALUES (901, 'X1', 1), (902, 'X2', 1), (903, 'X3', 1);"
                       "UPDATE Branch SET RateA = 750 WHERE BranchID = 1;");
    // The trigger counts the buses above 900 before each insert: 0 for the first, 1 for the
    // second, 2 for the third. Only the third is refused, when two rows have already been written.
    OnTarget("CREATE TRIGGER third BEFORE INSERT ON Bus WHEN (SELECT COUNT(*) FROM Bus WHERE BusID > 900) >= 2 "
             "BEGIN SELECT RAISE(ABORT, 'third insert refused'); END;");
    db::Connection before(m_target, db::OpenMode::ReadOnly);
    const std::string dump = schema::DumpDatabase(before);
    // The dump is taken after the trigger was created, so both dumps describe the same schema.
    // Closing the connection keeps it from staying open on the target during the application.
    before.Close();
    EXPECT_GE(Apply(), 1);
    db::Connection after(m_target, db::OpenMode::ReadOnly);
    EXPECT_EQ(schema::DumpDatabase(after), dump);
    const Names lines = LogLines();
    ASSERT_FALSE(lines.empty());
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the database's own error text open.
    EXPECT_EQ(lines.back().rfind("Error has been detected while adding new data into table Bus. Error: ", 0), 0u)
        << lines.back();
    // The failure is shown to the user once, with the same text as the last log line.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], lines.back());
}

TEST_F(DatabaseMngtApply, FaultyCompareMetadataIsNamedAndChangesNothing) {
    m_db.Execute("UPDATE Branch SET RateA = 750 WHERE BranchID = 1");
    // The difference is made before the altered system database is set, so only the application
    // meets the faulty metadata.
    EXPECT_EQ(Diff(), app::kDiffWritten);
    const std::string systemDb = (m_folder / "TQ System.mdb").string();
    schema::CreateSystemDatabase(systemDb);
    {
        db::Connection s(systemDb);
        // Changes the compare value in the Branch metadata from 1 to 99, which the application is
        // expected to reject while it prepares the column comparison.
        s.Execute("UPDATE ColumnCompare SET Value = '99' WHERE \"Table\" = 'Branch' AND Attribute = 'CompareValue' "
                  "AND Value = '1'");
    }
    m_env.systemDatabase = systemDb;
    db::Connection before(m_target, db::OpenMode::ReadOnly);
    const std::string dump = schema::DumpDatabase(before);
    before.Close();
    EXPECT_EQ(app::ApplyScenario(m_target, m_diff, m_log, m_env), 1);
    db::Connection after(m_target, db::OpenMode::ReadOnly);
    EXPECT_EQ(schema::DumpDatabase(after), dump);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].rfind("Error has been detected while creating column compare data. Error: ", 0), 0u)
        << m_messages[0];
    // The message has to name the table, so that the faulty metadata entry can be found.
    EXPECT_NE(m_messages[0].find("Branch"), std::string::npos);
}

// A removal in a table whose metadata names no key column cannot say which
// record goes: the step fails with its error, and nothing is deleted.
TEST_F(DatabaseMngtApply, ARemovalWithoutKeyColumnsIsAnError) {
    // Bus 905 goes into the base and the target but not into A, so the scenario carries it as a
    // removal.
    for (const std::string& path : {m_b, m_target}) {
        db::Connection c(path);
        c.Execute("INSERT INTO Bus (BusID, Name, LoadAreaID) VALUES (905, 'X5', 1)");
    }
    // Made while the metadata still names the key of Bus; the application alone runs with the
    // entry deleted.
    EXPECT_EQ(Diff(), app::kDiffWritten);
    const std::string systemDb = (m_folder / "TQ System.mdb").string();
    schema::CreateSystemDatabase(systemDb);
    {
        db::Connection s(systemDb);
        s.Execute("DELETE FROM ColumnDef WHERE \"Table\" = 'Bus' AND Attribute = 'Key'");
    }
    m_env.systemDatabase = systemDb;
    EXPECT_GE(app::ApplyScenario(m_target, m_diff, m_log, m_env), 1);
    // The bus is still there: without a key column the removal must fail and not delete by some
    // weaker match.
    EXPECT_EQ(Target("SELECT COUNT(*) FROM Bus WHERE BusID = 905").AsInt64(), 1);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].rfind("Error has been detected while removing old data from table Bus. Error: ", 0), 0u)
        << m_messages[0];
}

TEST_F(DatabaseMngtApply, FilesThatAreNoScenarioChangeNothing) {
    EXPECT_EQ(app::ApplyScenario(m_target, m_b, m_log, m_env), 1);  // a case database
    EXPECT_EQ(app::ApplyScenario(m_target, (m_folder / "missing.mdb").string(), m_log, m_env), 1);
    m_env.systemDatabase = (m_folder / "no system.mdb").string();
    // A missing system database makes Diff fail as well, so the setting is cleared to obtain a
    // valid scenario and then put back for the last application.
    EXPECT_EQ(Diff(), app::kDiffFailed);
    m_env.systemDatabase.clear();
    EXPECT_EQ(Diff(), app::kDiffWritten);
    m_env.systemDatabase = (m_folder / "no system.mdb").string();
    EXPECT_EQ(app::ApplyScenario(m_target, m_diff, m_log, m_env), 1);
    EXPECT_EQ(Target("SELECT COUNT(*) FROM ScenarioHistory").AsInt64(), 0);
    const Names lines = LogLines();
    // One line for each of the three failed applications, in the order of the calls. The failed
    // Diff adds none to this log.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("no system.mdb"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[0], "Error: '" + m_b + "' is not a scenario database.");
    EXPECT_NE(lines[1].find("missing.mdb"), std::string::npos);
    // An error outside the three steps is told by its description alone.
    for (const auto& line : lines) EXPECT_EQ(line.find("Error has been detected while"), std::string::npos) << line;
}

TEST_F(DatabaseMngtApply, AnErrorOutsideTheStepsIsToldByItsDescriptionAlone) {
    m_db.Execute("UPDATE Branch SET RateA = 750 WHERE BranchID = 1");
    EXPECT_EQ(Diff(), app::kDiffWritten);
    // The branch change itself is acceptable; only the history insert is refused. The target must
    // still end up unchanged, so the history row and the data stand or fall together.
    OnTarget("CREATE TRIGGER history BEFORE INSERT ON ScenarioHistory BEGIN SELECT RAISE(ABORT, 'history refused'); "
             "END;");
    db::Connection before(m_target, db::OpenMode::ReadOnly);
    const std::string dump = schema::DumpDatabase(before);
    before.Close();
    EXPECT_EQ(app::ApplyScenario(m_target, m_diff, m_log, m_env), 1);
    db::Connection after(m_target, db::OpenMode::ReadOnly);
    EXPECT_EQ(schema::DumpDatabase(after), dump);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("history refused"), std::string::npos) << m_messages[0];
    // Here the description comes without the prefix naming a step, unlike the failures while
    // adding or removing table data.
    EXPECT_EQ(m_messages[0].find("Error has been detected while"), std::string::npos) << m_messages[0];
    EXPECT_EQ(LogLines().back(), m_messages[0]);
}

// Edits of many kinds made in A, carried by the scenario into a copy of B:
// the copy then holds what A holds, but for its history row.
TEST_F(DatabaseMngtApply, AppliedScenarioMakesTheBaseEqualToTheEditedCase) {
    // These records are in place before the copies, so the later edits to the curve and the fuel
    // switch of unit 10 count as modifications and not as additions.
    m_db.ExecuteScript(
        "INSERT INTO Fuel (FuelID, FuelName, FuelGroupID) VALUES (2, 'Gas', 0);"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, FuelID, LoadAreaID) VALUES (10, 'U10', 101, 2, 1);"
        "INSERT INTO IOCurve (GeneratorKey, NumBlock, MinCap, MinInput) VALUES (10, 1, 50, 500);"
        "INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel, FSWEnabled) VALUES (10, 0, 0);");
    Copy(m_a, m_b);  // the base already has the unit
    Copy(m_b, m_target);
    // New records refer to other new ones: region 3, area 4, bus 301, branch 7 and its ownership
    // form a chain, so each must exist before the next is resolved. The new keys also follow the
    // base's largest, such as unit 11 after 10 and branch 7 after 6, so the keys assigned in the
    // target equal those in A and the dumps can match.
    m_db.ExecuteScript(
        "UPDATE Branch SET RateA = 650 WHERE BranchID = 2;"
        "INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (3, 'West', 0);"
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'W1', 3);"
        "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (301, 'G', 230, 4);"
        "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (7, 202, 301, '1', -1);"
        "DELETE FROM Branch WHERE BranchID = 5;"
        "UPDATE Bus SET Name = 'Renamed', LoadAreaID = 2 WHERE BusID = 103;"
        "INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (1, 'Spring', 'spring.dat');"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, FuelID, LoadAreaID) VALUES (11, 'H11', 301, 0, 4);"
        "INSERT INTO Hydro (GeneratorKey, CurveID, PlantID, Multiplier) VALUES (11, 1, 0, 1);"
        "UPDATE IOCurve SET MinCap = 60 WHERE GeneratorKey = 10;"
        "UPDATE FuelSwitch SET SecondaryFuel = 2, FSWEnabled = -1 WHERE GeneratorKey = 10;"
        "INSERT INTO Owner (ID, Name) VALUES (1, 'Utility');"
        "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (1, 7, 100);");
    EXPECT_EQ(Apply(), 0) << m_log.str();
    // A has no history row for this application, so it is removed before the dumps are compared.
    OnTarget("DELETE FROM ScenarioHistory;");
    db::Connection target(m_target, db::OpenMode::ReadOnly);
    EXPECT_EQ(schema::DumpDatabase(target), schema::DumpDatabase(m_db));
}

// The references whose table depends on a type column travel too.
TEST_F(DatabaseMngtApply, TypedReferencesTravelByTheirNames) {
    // The records referred to exist in both cases. The scenario then carries just the rows that
    // point at them, plus one new sink with its elements.
    m_db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID) VALUES (10, 'U10', 101);"
        "INSERT INTO Contingency (ID, Name) VALUES (1, 'C1');"
        "INSERT INTO BranchGroup (Name, BranchID, ID) VALUES ('Corridor', 1, 7);"
        "INSERT INTO Interface (InterfaceID, InterfaceName) VALUES (4, 'North-South');"
        "INSERT INTO NomogramList (ID, Name) VALUES (1, 'N1');"
        "INSERT INTO WheelingCharge (ID, Name) VALUES (1, 'W');");
    Copy(m_a, m_b);
    Copy(m_b, m_target);
    // The type column decides what a number means. Check line type 1 with -7 stands for branch
    // group 7 and with 2 for branch 2, while type 2 with 4 stands for interface 4. A nomogram item
    // of type 2 is bus 104, of type 0 unit 10 and of type 1 interface 4.
    m_db.ExecuteScript(
        "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES (1, -7, 100, 1),"
        " (1, 4, 200, 2), (1, 2, 300, 1);"
        "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, Status, OutageType) VALUES (1, 10, 0, 1), (1, 6, 0, 2);"
        "INSERT INTO EmissionAllowance (EmGroupID, EmGroupType, EmType, Enforced) VALUES (0, 2, 2, -1), (2, 1, 0, 0);"
        "INSERT INTO NomogramDef (ID, ItemID, Type, ItemC, ItemName) VALUES (1, 104, 2, 1.5, 'D'), (1, 10, 0, 2.5, 'U10'),"
        " (1, 4, 1, 3.5, 'North-South');"
        "INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (1, 12, 3), (1, 21, 2);"
        "INSERT INTO FTR_Sink (ID, Name) VALUES (1, 'Sink1');"
        "INSERT INTO FTR_Sink_Element (ElementID, ElementType, SinkID, Weight) VALUES (201, 1, 1, 0.5), (2, 2, 1, 0.5);");
    EXPECT_EQ(Apply(), 0) << m_log.str();
    OnTarget("DELETE FROM ScenarioHistory;");
    db::Connection target(m_target, db::OpenMode::ReadOnly);
    EXPECT_EQ(schema::DumpDatabase(target), schema::DumpDatabase(m_db));
}

// A changed name column of a modified record is resolved by the rule of its
// reference: an area or region by the schedule mode, a shape of an hourly
// resource through its shape name.
TEST_F(DatabaseMngtApply, ChangedNamesOfModifiedRecordsResolveByTheirRules) {
    // Both shape columns start at Calm, so changing one of them later shows whether the other is
    // left alone.
    m_db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID) VALUES (10, 'S10', 101), (11, 'W11', 102);"
        "INSERT INTO CAEStorage (GeneratorKey, ScheduleMode, IndexAreaRegion) VALUES (10, 1, 1);"
        "INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (5, 'Calm', 'calm.dat'), (6, 'Gusty', 'gusty.dat');"
        "INSERT INTO HourlyResource (GeneratorKey, CommitmentShapeID, DispatchShapeID, Type) VALUES (11, 5, 5, 2);");
    Copy(m_a, m_b);
    Copy(m_b, m_target);
    // The target numbers its shapes otherwise.
    OnTarget("UPDATE Shape SET ShapeID = ShapeID + 10; UPDATE HourlyResource SET CommitmentShapeID = 15, "
             "DispatchShapeID = 15;");
    m_db.ExecuteScript("UPDATE CAEStorage SET IndexAreaRegion = 3;"                  // area N1 -> S1
                       "UPDATE HourlyResource SET DispatchShapeID = 6;");             // Calm -> Gusty
    EXPECT_EQ(Apply(), 0) << m_log.str();
    // Areas have the same numbers in the target, so S1 is 3 there too.
    EXPECT_EQ(Target("SELECT IndexAreaRegion FROM CAEStorage").AsInt64(), 3);
    // This column did not change in A and keeps the target's own 15; writing the scenario's 5
    // would point at no shape in the target.
    EXPECT_EQ(Target("SELECT CommitmentShapeID FROM HourlyResource").AsInt64(), 15);
    // Gusty is 6 in A but 16 in the target, so the new value must come from the shape's name.
    EXPECT_EQ(Target("SELECT DispatchShapeID FROM HourlyResource").AsInt64(), 16);
}

// Change rows written by hand into a scenario made from identical cases.
TEST_F(DatabaseMngtApply, RowsTheApplicationPassesOver) {
    // Two identical cases still give a written scenario, only one without change tables, which
    // serves as the empty frame for the rows added below.
    EXPECT_EQ(Diff(), app::kDiffWritten);
    // Without change tables: nothing changes but the history.
    db::Connection before(m_target, db::OpenMode::ReadOnly);
    const std::string dump = schema::DumpDatabase(before);
    before.Close();
    EXPECT_EQ(app::ApplyScenario(m_target, m_diff, m_log, m_env), 0);
    OnTarget("DELETE FROM ScenarioHistory;");
    {
        db::Connection after(m_target, db::OpenMode::ReadOnly);
        EXPECT_EQ(schema::DumpDatabase(after), dump);
    }
    {
        db::Connection d(m_diff);
        // The base is attached so that the change table can take its columns from the real Region
        // table; the condition WHERE 0 copies the columns without any rows.
        d.Execute("ATTACH DATABASE ?1 AS c", {m_b});
        d.ExecuteScript(
            // The case definition of the source case never travels.
            "CREATE TABLE \"_Info_CaseDefinition_\" (\"Index\" INTEGER, Type TEXT, Value TEXT, File_name TEXT);"
            "INSERT INTO \"_Info_CaseDefinition_\" VALUES (1, 'Reference', 'elsewhere', 'A');"
            // A removal the target does not have, and one identity twice on side A.
            "CREATE TABLE Region_ AS SELECT *, NULL AS ShapeName, 'B' AS File_name FROM c.Region WHERE 0;"
            "INSERT INTO Region_ (RegionID, RegionName, ExternalSys, File_name) VALUES (9, 'Gone', 0, 'B'),"
            " (5, 'Twice', 0, 'A'), (6, 'Twice', -1, 'A');");
    }
    m_log.str("");
    // Rows that are passed over are not errors, so the result is 0 even though none of them
    // changes the target.
    EXPECT_EQ(app::ApplyScenario(m_target, m_diff, m_log, m_env), 0);
    OnTarget("DELETE FROM ScenarioHistory;");
    db::Connection after(m_target, db::OpenMode::ReadOnly);
    EXPECT_EQ(schema::DumpDatabase(after), dump);
    // Region is reported as finished although nothing in it changed, and the case definition table
    // gets no line at all.
    EXPECT_EQ(LogLines(), Names{"Apply scenario " + m_diff + " table Region finished!"});
}

// The shell's service: the engine with the per-user system database's
// metadata, the open case's user, and its errors in message boxes.
TEST_F(DatabaseMngtApply, TheShellServiceAppliesWithTheApplicationsSettings) {
    app::AppContext context;
    context.folders.user = m_folder.string();
    context.CasePath = m_folder.string();
    context.CurrentUser = "analyst";
    // The path is derived from the folders set above, and the database has to exist there before
    // the service reads its metadata.
    schema::CreateSystemDatabase(context.SystemDatabasePath());
    app::ScriptedPrompt prompt;
    app::ShellServices services;
    app::RegisterAllServices(context, prompt, services);
    // Fatal, because the service is called below and an unset one cannot be.
    ASSERT_TRUE(services.applyScenario);

    m_db.Execute("UPDATE Branch SET RateA = 750 WHERE BranchID = 1");
    EXPECT_EQ(Diff(), app::kDiffWritten);
    EXPECT_EQ(services.applyScenario(m_target, m_diff, m_log), 0);
    EXPECT_EQ(Target("SELECT RateA FROM Branch WHERE BranchID = 1").AsDouble(), 750.0);
    // The author comes from the context's current user; m_env, which Diff uses, is not passed to
    // the service.
    EXPECT_EQ(Target("SELECT Author FROM ScenarioHistory").AsText(), "analyst");

    EXPECT_EQ(services.applyScenario(m_target, m_b, m_log), 1);
    // The full list is compared, so this also shows that the successful application before it
    // raised no message.
    EXPECT_EQ(prompt.Messages(), Names{"Error: '" + m_b + "' is not a scenario database."});
}

// The lookups whose target table or name depends on the row.
TEST_F(ScenarioCase, LookupsFollowTheRowsType) {
    m_db.ExecuteScript(
        "INSERT INTO BranchGroup (Name, BranchID, ID) VALUES ('Corridor', 1, 7);"
        "INSERT INTO Interface (InterfaceID, InterfaceName) VALUES (4, 'North-South');"
        "INSERT INTO EmissionGroupDef (EmGroupID, EmissionID, EmGroupName) VALUES (12, 2, 'Coal fleet');");
    const app::ScenarioMetadata meta = app::ScenarioMetadata::Declared();
    // A column missing from the metadata is recorded as a failure and replaced by an empty
    // definition, so the remaining cases are still evaluated.
    auto defOf = [&](const std::string& table, const std::string& column) {
        for (const auto& d : meta.LoadColumnDef(table, m_db))
            if (d.name == column) return d;
        ADD_FAILURE() << table << "." << column;
        return app::ColumnDefinition{};
    };
    // Builds a change row from the given fields, asks for the lookup query and runs it against A,
    // returning the first column of the first row. Two texts stand for the other outcomes: "no
    // rule" when there is no query for this type, "not found" when the query yields no row.
    auto lookup = [&](const std::string& table, const std::string& column,
                      std::vector<std::pair<std::string, db::Value>> fields) -> db::Value {
        app::ChangeRow row;
        for (auto& [n, v] : fields) row.Set(n, v);
        const app::LookupQuery q = app::GetNameLookupSelect(table, defOf(table, column), row);
        if (q.sql.empty()) return db::Value("no rule");
        db::Statement st = m_db.Prepare(q.sql);
        st.BindAll(q.params);
        return st.Step() ? st.GetValue(0) : db::Value("not found");
    };
    struct Case {
        const char* what;
        db::Value got;
        db::Value expected;
    };
    // The lookups run while this list is built. For check lines of type 1 the sign of the stored
    // number chooses the table and the name finds the record: -3 with Corridor gives -7, and 40
    // with 102_103_1 gives branch 2. Interface names match regardless of case. A nomogram item on
    // a bus goes by number instead: 104 is found and 105 is not, although both carry the name D.
    const std::vector<Case> cases = {
        {"check line on a branch group", lookup("ContingencyCheckLines", "BranchID", {{"CheckLineType", 1}, {"BranchID", -7}, {"BranchName", "Corridor"}}), db::Value(-7)},
        {"check line on a branch group numbered otherwise", lookup("ContingencyCheckLines", "BranchID", {{"CheckLineType", 1}, {"BranchID", -3}, {"BranchName", "Corridor"}}), db::Value(-7)},
        {"check line on a branch", lookup("ContingencyCheckLines", "BranchID", {{"CheckLineType", 1}, {"BranchID", 40}, {"BranchName", "102_103_1"}}), db::Value(2)},
        {"check line on an interface", lookup("ContingencyCheckLines", "BranchID", {{"CheckLineType", 2}, {"BranchName", "north-south"}}), db::Value(4)},
        {"check line of another type", lookup("ContingencyCheckLines", "BranchID", {{"CheckLineType", 3}, {"BranchName", "x"}}), db::Value("no rule")},
        {"allowance of the whole system", lookup("EmissionAllowance", "EmGroupID", {{"EmGroupType", 2}, {"EmGroupName", "SYSTEM"}}), db::Value(0)},
        {"allowance of a region", lookup("EmissionAllowance", "EmGroupID", {{"EmGroupType", 1}, {"EmGroupName", "South"}}), db::Value(2)},
        {"allowance of a group", lookup("EmissionAllowance", "EmGroupID", {{"EmGroupType", 3}, {"EmGroupName", "Coal fleet"}}), db::Value(12)},
        {"nomogram item on a bus", lookup("NomogramDef", "ItemID", {{"Type", 2}, {"ItemID", 104}, {"ItemName", "D"}}), db::Value(104)},
        {"nomogram item on a missing bus", lookup("NomogramDef", "ItemID", {{"Type", 2}, {"ItemID", 105}, {"ItemName", "D"}}), db::Value("not found")},
        {"ownership of an area", lookup("Ownership_LoadArea", "LoadAreaID", {{"LoadAreaName", "N2"}}), db::Value(2)},
        {"a missing unit", lookup("IOCurve", "GeneratorKey", {{"GeneratorName", "nobody"}}), db::Value("not found")},
        {"a sink element on a bus", lookup("FTR_Sink_Element", "ElementID", {{"ElementType", 1}, {"ElementName", "201"}}), db::Value(201)},
    };
    // Each mismatch is reported with its description and the value obtained, and the loop goes on
    // to the next case.
    for (const auto& c : cases) EXPECT_TRUE(db::ValuesMatch(c.got, c.expected)) << c.what << ": " << c.got.AsText();
}

}  // namespace
}  // namespace tq::test
