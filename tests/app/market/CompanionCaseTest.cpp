// The real-time companion of a day-ahead case, on the shell's temporary
// installation with project P1 and case Base.
#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>

#include "TestFiles.h"
#include "app/core/market/VirtualBidModule.h"
#include "app/core/shell/CaseUsers.h"
#include "app/shell/ShellFixture.h"
#include "common/db/Connection.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/core/simsetup/SimulationRun.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace fs = std::filesystem;
using namespace tq::app;
using namespace tq::app::testing;
using tq::app::market::VirtualBidModule;

// Holds the two folders the tests compare: da is the day-ahead case Base, rt is where CreateRTCase
// puts its companion Base_RT. SetUp leaves Base open in the window, so a test can call
// CreateRTCase at once.
class CompanionCaseTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        StartWindow();
        RegisterProject("P1", {"Base"});
        window->InitTreeView();
        da = work + "/P1/Base";
        rt = work + "/P1/Base_RT";
        {
            tq::db::Connection c(da + "/" + kCaseDBName);
            c.Execute("UPDATE SimulationControl SET Value = '3/5/2015' WHERE Name = 'Simulation Start Date'");
            c.Execute("UPDATE SimulationControl SET Value = '4/4/2015' WHERE Name = 'Simulation End Date'");
            c.Execute("UPDATE SimulationControl SET Value = '3' WHERE Name = 'Market Type Selection'");
        }
        WriteFile(da + "/Load_A_2015.dat", "load");
        WriteFile(da + "/bids.csv", "curve");
        Click({"Default", "P1"});
        Click({"Default", "P1", "Base"});
    }
    // Opens the database in the given folder anew on each call, so it reads what is stored there
    // whichever case the window has open.
    std::string Parameter(const std::string& folder, int id) {
        tq::db::Connection c(folder + "/" + kCaseDBName);
        return c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = ?1", {id}).AsText();
    }
    std::string da, rt;
};

TEST_F(CompanionCaseTest, BuildsRegistersAndOpensTheCompanion) {
    // Without the commitment file nothing is written; the day-ahead case stays open.
    EXPECT_FALSE(VirtualBidModule::CreateRTCase(*window));
    // The expected name is built from the start and end dates with the day first: 3/5/2015 becomes
    // 5-3-2015, and 4/4/2015 stays 4-4-2015.
    EXPECT_NE(Messages().back().find("UC_5-3-2015_4-4-2015.SAV"), std::string::npos) << Messages().back();
    EXPECT_FALSE(fs::exists(rt));
    EXPECT_EQ(context.CaseName, "Base");

    WriteFile(da + "/UC_5-3-2015_4-4-2015.SAV", "commitment");
    ASSERT_TRUE(VirtualBidModule::CreateRTCase(*window)) << ::testing::PrintToString(Messages());
    EXPECT_TRUE(fs::exists(rt + "/Load_A_2015.dat"));
    EXPECT_EQ(ReadWholeFile(rt + "/UC_5-3-2015_4-4-2015.SAV"), "commitment");
    EXPECT_FALSE(fs::exists(rt + "/bids.csv"));
    EXPECT_EQ(Parameter(rt, 72), "1");
    EXPECT_EQ(Parameter(rt, 16), "2");
    EXPECT_EQ(Parameter(rt, 78), "UC_5-3-2015_4-4-2015.SAV");
    // The switch is made in the copy alone: Base keeps 0 and 3 where the companion has 1 and 2.
    EXPECT_EQ(Parameter(da, 72), "0");
    EXPECT_EQ(Parameter(da, 16), "3");
    EXPECT_EQ(context.CaseName, "Base_RT");
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "SimulationControl");
    tq::db::Connection p(work + "/P1/" + kProjectDBName);
    EXPECT_EQ(p.Scalar("SELECT Author || '/' || Description FROM Cases WHERE CaseName = 'Base_RT'").AsText(),
              "TQ/Base_RT");
}

TEST_F(CompanionCaseTest, ExistingRowReusedAndHeldCompanionRefused) {
    WriteFile(da + "/UC_5-3-2015_4-4-2015.SAV", "commitment");
    {
        tq::db::Connection p(work + "/P1/" + kProjectDBName);
        // The row differs from Base_RT in letter case only, and the companion's folder does not
        // exist yet. CreateRTCase has to take the row as its own and still build the folder.
        p.Execute("INSERT INTO Cases (CaseName, Description, Author, DateOfCreation) VALUES ('BASE_RT', 'old', 'me', "
                  "'2020-01-01 00:00:00')");
    }
    ASSERT_TRUE(VirtualBidModule::CreateRTCase(*window)) << ::testing::PrintToString(Messages());
    {
        tq::db::Connection p(work + "/P1/" + kProjectDBName);
        EXPECT_EQ(p.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName LIKE 'base_rt'").AsInt64(), 1);
        // A freshly written row would carry TQ as its author, so "me" shows that the old row was
        // kept.
        EXPECT_EQ(p.Scalar("SELECT Author FROM Cases WHERE CaseName LIKE 'base_rt'").AsText(), "me");
    }

    // Back on the day-ahead case: a second TQ holds the companion.
    Click({"Default", "P1"});
    Click({"Default", "P1", "Base"});
    ASSERT_EQ(context.CaseName, "Base");
    // An entry for another host in the companion's users file makes the companion count as held
    // when CreateRTCase is called again.
    std::ofstream(CaseUsersFile(rt + "/" + kCaseDBName)) << "otherhost 4242\n";
    { tq::db::Connection c(rt + "/" + kCaseDBName); c.Execute("UPDATE SimulationControl SET Value = 'x' WHERE ParameterID = 78"); }
    EXPECT_FALSE(VirtualBidModule::CreateRTCase(*window));
    EXPECT_NE(Messages().back().find("open in another TQ"), std::string::npos) << Messages().back();
    EXPECT_EQ(context.CaseName, "Base");
    EXPECT_TRUE(context.CaseConnection.IsOpen());
    EXPECT_EQ(Parameter(rt, 78), "x");  // nothing written
}

// A step that fails after the companion was registered takes the new
// folder and the new project row back and names the step; the day-ahead case
// is open again.
TEST_F(CompanionCaseTest, AFailedStepTakesTheNewRowBack) {
    WriteFile(da + "/UC_5-3-2015_4-4-2015.SAV", "commitment");
    // The row is removed from Base before the copy is made, so the companion lacks it too and the
    // switch to real-time replay cannot be completed.
    context.CaseConnection.Execute("DELETE FROM SimulationControl WHERE Name = 'Read Commitment'");
    EXPECT_FALSE(VirtualBidModule::CreateRTCase(*window));
    EXPECT_NE(Messages().back().find("Switch the case to real-time replay"), std::string::npos) << Messages().back();
    EXPECT_FALSE(fs::exists(rt));
    tq::db::Connection p(work + "/P1/" + kProjectDBName);
    EXPECT_EQ(p.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'Base_RT'").AsInt64(), 0);
    EXPECT_EQ(context.CaseName, "Base");
    EXPECT_TRUE(context.CaseConnection.IsOpen());
}

TEST_F(CompanionCaseTest, ScenarioNamesAreChecked) {
    WriteFile(da + "/UC_5-3-2015_4-4-2015.SAV", "commitment");
    context.CaseConnection.Execute("INSERT INTO _Info_CaseDefinition (Type, Value) VALUES ('Scenario', '../x')");
    EXPECT_FALSE(VirtualBidModule::CreateRTCase(*window));
    EXPECT_NE(Messages().back().find("'../x'"), std::string::npos) << Messages().back();
    // S1 is a plain name, but this test sets no applyScenario in openers.services as the next one
    // does, and the call stops with another message.
    context.CaseConnection.Execute("UPDATE _Info_CaseDefinition SET Value = 'S1' WHERE Type = 'Scenario'");
    EXPECT_FALSE(VirtualBidModule::CreateRTCase(*window));
    EXPECT_NE(Messages().back().find("not available"), std::string::npos) << Messages().back();
    EXPECT_FALSE(fs::exists(rt));
}

TEST_F(CompanionCaseTest, ScenariosAppliedAgainAndCompanionOpenedWhenSelectingFails) {
    WriteFile(da + "/UC_5-3-2015_4-4-2015.SAV", "commitment");
    // Four rows go in, but only S1 and S2 may reach applyScenario: the Reference Case row has
    // another type, and the third row has an empty value.
    context.CaseConnection.Execute("INSERT INTO _Info_CaseDefinition (Type, Value) VALUES ('Scenario', 'S1'), "
                                   "('Reference Case', 'R'), ('Scenario', ''), ('Scenario', 'S2')");
    // A scenario that cannot be applied tells it itself; the next one follows.
    std::vector<std::string> applied;
    // Records each call with paths relative to work, so that the comparison does not depend on the
    // temporary folder.
    openers.services.applyScenario = [&](const std::string& caseDb, const std::string& scenario, std::ostream& log) {
        applied.push_back(fs::relative(scenario, work).string() + " > " + fs::relative(caseDb, work).string());
        log << "applied " << scenario << "\r\n";
        // The entry is pushed first, so the size is 1 on the first call: S1 returns 1 for failure
        // and S2 returns 0.
        return applied.size() == 1 ? 1L : 0L;
    };
    // The clicks used the workspace Default; under this name selecting the companion in the tree
    // fails, and it has to be opened in another way.
    context.WorkspaceName = "Not in the tree";
    ASSERT_TRUE(VirtualBidModule::CreateRTCase(*window)) << ::testing::PrintToString(Messages());
    EXPECT_EQ(applied, (std::vector<std::string>{"P1/Scenario/S1.mdb > P1/Base_RT/" + std::string(kCaseDBName),
                                                 "P1/Scenario/S2.mdb > P1/Base_RT/" + std::string(kCaseDBName)}));
    EXPECT_FALSE(fs::exists(rt + "/CaseMngt_Log.txt"));
    EXPECT_FALSE(fs::exists(da + "/CaseMngt_Log.txt"));
    EXPECT_EQ(Parameter(rt, 16), "2");
    // The tree could not select the companion; it is the open case all the same.
    ASSERT_TRUE(context.CaseConnection.IsOpen());
    EXPECT_EQ(fs::path(context.CaseConnection.Path()).parent_path(), fs::path(rt));
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "SimulationControl");
}

// A day-ahead-and-real-time run through the configuration form's run: the
// engine saves the commitment, the run creates Base_RT, and the engine runs
// the companion on that commitment.

namespace {

// Lets a SimulationRun create the companion without a form behind it: CreateRTCase does the work,
// and the display callbacks do nothing. The window is held by reference and has to outlive the
// host.
class CompanionRunHost : public RunHost {
public:
    explicit CompanionRunHost(Tarvolen& window) : m_window(window) {}
    void SetRunBusy(bool) override {}
    void SetRunStatus(const std::string&, bool) override {}
    void ReplayOutput(const std::string&, const std::string&, bool) override {}
    void CreateRTCase() override { created = VirtualBidModule::CreateRTCase(m_window); }
    // Keeps the result that the void callback cannot return. It stays false both when the run
    // never asks for a companion and when creating it fails.
    bool created = false;

private:
    Tarvolen& m_window;
};

}  // namespace

TEST_F(CompanionCaseTest, DayAheadRunCreatesACompanionTheEngineRuns) {
    {
        CaseBuilder built;
        built.BuildMinimalCase(2020);
        built.SetParameter(12, "1/2/2020");
        built.AddBusLoad(1, "1", 60);
        built.AddBusLoad(2, "1", 40);
        for (int key : {10, 11})
            built.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, "
                       "V8, V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                       {key});
        // The files copied over Base replace what SetUp stored there, so the market type has to be
        // set to 3 again.
        built.SetParameter(16, "3");
        // Both the builder and the window let go of their databases before the files are copied,
        // so that no open connection has its file replaced underneath it.
        built.Close();
        window->CloseCase();
        // Base already has files of its own; without overwrite_existing, copy_file would fail on a
        // name that is there.
        for (const auto& entry : fs::directory_iterator(built.Folder()))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), da + "/" + entry.path().filename().string(),
                              fs::copy_options::overwrite_existing);
    }
    Click({"Default", "P1"});
    Click({"Default", "P1", "Base"});
    ASSERT_TRUE(context.CaseConnection.IsOpen());
    fs::create_directories(context.folders.programs);
    fs::copy_file(TARVOLEN_PATH, context.folders.programs + "/Tarvolen", fs::copy_options::overwrite_existing);

    CompanionRunHost runHost(*window);
    {
        SimulationRun run(context, prompt, runHost, SystemLauncher());
        ASSERT_TRUE(run.Start({true, 3, 0})) << ::testing::PrintToString(Messages());
        // The loop ends when Tick returns false, or after 6000 waits of 50 ms, about five minutes;
        // the check of Finished tells the two apart.
        for (int i = 0; i < 6000 && run.Tick(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(run.Finished());
        EXPECT_TRUE(run.Succeeded()) << ::testing::PrintToString(Messages());
    }
    ASSERT_TRUE(runHost.created) << ::testing::PrintToString(Messages());
    EXPECT_EQ(context.CaseName, "Base_RT");
    EXPECT_TRUE(fs::exists(rt + "/UC_1-1-2020_2-1-2020.SAV"));
    EXPECT_EQ(Parameter(rt, 72), "1");
    // The window's connection is closed before a separate process opens the same database.
    context.CaseConnection.Close();
    const ProgramOutcome companion = RunProgram(TARVOLEN_PATH, rt, {rt + "/" + kCaseDBName});
    EXPECT_EQ(companion.exitCode, 0) << companion.console;
    const std::string log = ReadWholeFile(rt + "/Tarvolen_Log.txt");
    // An exit code of 0 is not enough here: the log must also be free of the messages that
    // something was not found or not totally covered.
    EXPECT_EQ(log.find("can not be found"), std::string::npos) << log;
    EXPECT_EQ(log.find("can not totally cover"), std::string::npos) << log;
}
