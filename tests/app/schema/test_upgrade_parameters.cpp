// The parameter-catalogue steps, called one by one as the driver would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LegacyCaseBuilder.h"
#include "TestFiles.h"
#include "app/prompt/Prompt.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/TemplateDatabases.h"
#include "app/schema/UpgradeSteps.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

namespace tq::schema::upgrade {
namespace {

// Gives each test a fresh case database on disk. A test puts parameter rows into a chosen state
// with Set and Remove, calls a step directly on a context built from db and host, and reads the
// outcome back with Param.
class ParameterStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::NewTestFolder("tq_upgrade_param");
        CreateCaseDatabase(folder.string());
        db = db::Connection((folder / kCaseDatabaseName).string());
        host.prompt = &prompt;
        host.caseFolder = folder.string();
    }
    void TearDown() override {
        // The connection has to let go of the file before its folder is deleted.
        db.Close();
        testing::RemoveTestFolder(folder.string());
    }
    std::string Param(long id) {
        auto v = db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = ?1", {id});
        return v.IsNull() ? "<none>" : v.AsText();
    }
    // Deleting first makes this work whether or not the row exists and leaves one row per id. The
    // name 'p' is filler, as Param reads by id alone.
    void Set(long id, const std::string& value) {
        db.Execute("DELETE FROM SimulationControl WHERE ParameterID = ?1", {id});
        db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (?1, 'p', ?2)", {id, value});
    }
    void Remove(long id) { db.Execute("DELETE FROM SimulationControl WHERE ParameterID = ?1", {id}); }

    fs::path folder;
    db::Connection db;
    app::ScriptedPrompt prompt;
    UpgradeHost host;
};

// Parameter 32 becomes twice parameter 31 (1500 gives 3000), or 4000 when 31 is missing, and a
// value already in 32 is kept.
TEST_F(ParameterStepTest, LoadSheddingPenaltyFollowsParameter31) {
    UpgradeContext ctx(db, host, 2);
    Remove(32);
    Set(31, "1500");
    AddAreaLoadSheddingPenalty(ctx);
    EXPECT_EQ(Param(32), "3000");
    Remove(32);
    Remove(31);
    AddAreaLoadSheddingPenalty(ctx);
    EXPECT_EQ(Param(32), "4000");
    Set(32, "17");
    AddAreaLoadSheddingPenalty(ctx);
    EXPECT_EQ(Param(32), "17");
    // Twice the single-precision penalty, written with seven significant
    // digits: E notation from 1E+07 up and below 0.0001.
    const std::pair<const char*, const char*> texts[] = {
        {"4999999", "9999998"},       {"5000000", "1E+07"},  {"6172839.5", "1.234568E+07"},
        {"0.1", "0.2"},               {"0.00005", "0.0001"},  {"0.00002", "4E-05"},
        {"-2.5E+10", "-5E+10"},       {"1234.56789", "2469.136"}};
    for (const auto& [penalty, text] : texts) {
        // The step keeps an existing 32, so without this every pass would still read 17.
        Remove(32);
        Set(31, penalty);
        AddAreaLoadSheddingPenalty(ctx);
        EXPECT_EQ(Param(32), text) << penalty;
    }
}

// The values checked here come from four ids lower: 41 holding 2 gives 45 the value 2, while the
// missing 43 leaves 47 at 0.
TEST_F(ParameterStepTest, EconomicDispatchRatingsCopyTheCommitmentOnes) {
    UpgradeContext ctx(db, host, 2);
    for (long id : {45, 46, 47, 48}) Remove(id);
    Set(41, "2");
    Remove(43);
    AddEconomicDispatchRatings(ctx);
    EXPECT_EQ(Param(45), "2");
    EXPECT_EQ(Param(47), "0");
    EXPECT_EQ(db.Scalar("SELECT Name FROM SimulationControl WHERE ParameterID = 46").AsText(), "N-1 Rating Of Lines (ED)");
}

TEST_F(ParameterStepTest, SelectionsAreReshaped) {
    UpgradeContext ctx(db, host, 2);
    // Five flags gain two leading ones, then the next step appends a zero: 10111, 1110111,
    // 11101110.
    Set(202, "10111");
    ExtendBusSelectionTo7(ctx);
    EXPECT_EQ(Param(202), "1110111");
    ExtendBusSelectionTo8(ctx);
    EXPECT_EQ(Param(202), "11101110");
    // Sixteen flags go in and 26 come out: the last of the sixteen turns to 0 and ten zeros
    // follow.
    Set(201, "1111101111111111");
    ExtendGeneratorSelectionTo16(ctx);
    ExtendGeneratorSelectionTo20(ctx);
    ExtendGeneratorSelectionTo26(ctx);
    EXPECT_EQ(Param(201), "1111101111111110" + std::string(10, '0'));
    ExtendGeneratorSelectionTo27(ctx);
    EXPECT_EQ(Param(201).size(), 27u);
    // Ten flags are too few for 205, so the text is replaced by 28 ones. 201, by now 27 long,
    // becomes 26 ones rather than being cut, since its zeros are gone too. A 205 of 29 flags is
    // left alone.
    Set(205, "1111111111");
    ResetSelectionLengths(ctx);
    EXPECT_EQ(Param(205), std::string(28, '1'));
    EXPECT_EQ(Param(201), std::string(26, '1'));
    Set(205, std::string(29, '0'));
    ResetSelectionLengths(ctx);
    EXPECT_EQ(Param(205), std::string(29, '0'));
}

TEST_F(ParameterStepTest, SelectionsInTheTextFileAreReshaped) {
    UpgradeContext ctx(db, host, 2);
    ExtendGeneratorSelectionInTxt(ctx);
    EXPECT_FALSE(fs::exists(folder / "SimulationControl.TMP"));
    {
        std::ofstream out(folder / "SimulationControl.txt", std::ios::binary);
        out << "\"Monte Carlo Simulation\" 0\r\n\"Hour Var Selection Generator\" 1111101111111111\r\nTQ.exe line\r\n";
    }
    ExtendGeneratorSelectionInTxt(ctx);
    // Here the sixteenth flag stays 1 and only ten zeros are added, unlike in the database steps.
    // The other lines and the \r\n endings must match byte for byte.
    EXPECT_EQ(ReadWholeFile(folder / "SimulationControl.txt"), "\"Monte Carlo Simulation\" 0\r\n\"Hour Var Selection Generator\" 1111101111111111" +
                           std::string(10, '0') + "\r\nTQ.exe line\r\n");
    EXPECT_FALSE(fs::exists(folder / "SimulationControl.TMP"));
}

TEST_F(ParameterStepTest, OnPeakHoursAndSpillageBanking) {
    UpgradeContext ctx(db, host, 2);
    db.Execute("UPDATE SimulationControl SET Value = ' 0 ' WHERE ParameterID = 82");
    AddOnPeakDefinition(ctx);
    EXPECT_EQ(Param(82), "1");
    // 431 takes its value from 430, and it is removed before each run so that the step has to
    // create it.
    Remove(431);
    Set(430, "1");
    AddRampUCAndSpillageBanking(ctx);
    EXPECT_EQ(Param(431), "1");
    Remove(431);
    Set(430, "0");
    AddRampUCAndSpillageBanking(ctx);
    EXPECT_EQ(Param(431), "0");
}

TEST_F(ParameterStepTest, SimulationControlRebuildKeepsRowsAndDropsAStaleCopy) {
    UpgradeContext ctx(db, host, 2);
    const auto rows = db.Scalar("SELECT COUNT(*) FROM SimulationControl").AsInt64();
    // A leftover copy with a different layout must neither stop the rebuild nor survive it.
    db.Execute("CREATE TABLE SimulationControl_Temp (x INTEGER)");
    RebuildTable(ctx, "SimulationControl", {});
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM SimulationControl").AsInt64(), rows);
    EXPECT_EQ(Param(9999), "20160501");
    EXPECT_TRUE(db.Scalar("SELECT name FROM sqlite_master WHERE name = 'SimulationControl_Temp'").IsNull());
}

}  // namespace
}  // namespace tq::schema::upgrade
