#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "SimsetupFixture.h"
#include "app/core/simsetup/BatchRun.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/core/simsetup/SimulationRun.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

namespace tq::app::testing {
namespace {

class NullRunHost : public RunHost {
public:
    void SetRunBusy(bool b) override { busy.push_back(b); }
    void SetRunStatus(const std::string& text, bool visible) override { statuses.push_back({text, visible}); }
    void ReplayOutput(const std::string& folder, const std::string& file, bool unattended) override {
        replays.push_back(folder + file);
        unattendedReplays.push_back(unattended);
    }
    void CreateRTCase() override {}
    std::vector<bool> busy;
    std::vector<std::pair<std::string, bool>> statuses;
    std::vector<std::string> replays;
    std::vector<bool> unattendedReplays;
};

using BatchRunTest = SimsetupFixture;

TEST_F(BatchRunTest, ListEditingAndFiles) {
    NullRunHost host;
    BatchRun batch(context, prompt, host, SystemLauncher());
    EXPECT_EQ(batch.Add("/x/P/C/other.mdb"), "The selected file is not a valid Tarvolen case.");
    EXPECT_EQ(batch.Add("/x/P, Q/C1/TQ Case Template.mdb"), std::nullopt);
    EXPECT_EQ(batch.Add("/x/P/C2/tq case template.MDB"), std::nullopt);
    ASSERT_EQ(batch.rows.size(), 2u);
    EXPECT_EQ(batch.rows[0].project, "P, Q");
    // A move rebuilds the list without a selected row; the first row up or
    // the last row down changes nothing and keeps it selected.
    const auto order = [&] { return batch.rows[0].caseName + batch.rows[1].caseName; };
    struct Move {
        int selected;
        bool up;
        const char* order;
        int selectedAfter;
    };
    const Move moves[] = {
        {0, true, "C1C2", 0},    {0, false, "C2C1", -1},  {-1, false, "C2C1", -1}, {-1, true, "C2C1", -1},
        {1, false, "C2C1", 1},   {1, true, "C1C2", -1},   {0, false, "C2C1", -1},
    };
    for (const Move& m : moves) {
        batch.selected = m.selected;
        m.up ? batch.MoveUp() : batch.MoveDown();
        EXPECT_EQ(order(), m.order) << m.selected << m.up;
        EXPECT_EQ(batch.selected, m.selectedAfter) << m.selected << m.up;
    }
    const std::string list = (root / "list.csv").string();
    batch.Save(list);
    EXPECT_EQ(ReadFile(list), "Case, Project, Full Path\r\nC2,P,/x/P/C2/tq case template.MDB\r\n"
                              "C1,\"P, Q\",\"/x/P, Q/C1/TQ Case Template.mdb\"\r\n");
    BatchRun other(context, prompt, host, SystemLauncher());
    EXPECT_EQ(other.Load(list), std::nullopt);
    ASSERT_EQ(other.rows.size(), 2u);
    EXPECT_EQ(other.rows[1].fullPath, "/x/P, Q/C1/TQ Case Template.mdb");

    WriteFile(list, "Case, Project, Path\r\nA,B,C\r\n");
    EXPECT_EQ(other.Load(list), "This is not the proper data file.");
    EXPECT_EQ(other.rows.size(), 2u);
    WriteFile(list, " case , PROJECT,full path \nA,B,C\n");
    EXPECT_EQ(other.Load(list), std::nullopt);
    EXPECT_EQ(other.rows.size(), 1u);

    // The fields run on across line breaks, three to a row; a file that ends
    // inside a row is an error naming it, and the rows before it stay; one
    // without its three headers is an error and the list stays.
    struct Case {
        const char* text;
        const char* rows;  // the listed rows' fields, "|" between rows
        bool error;
    };
    const Case cases[] = {
        {"Case, Project\r\nFull Path, A\r\nB, C\r\n", "A,B,C", false},
        {"Case, Project, Full Path, A, B, C, D, E, F\r\n", "A,B,C|D,E,F", false},
        {"Case, Project, Full Path\r\nA,B,C\r\nD,E\r\n", "A,B,C", true},
        {"", "A,B,C", true},
        {"Case, Project\r\n", "A,B,C", true},
    };
    for (const Case& k : cases) {
        WriteFile(list, k.text);
        if (k.error) {
            try {
                other.Load(list);
                ADD_FAILURE() << k.text;
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(list), std::string::npos) << e.what();
            }
        } else {
            EXPECT_EQ(other.Load(list), std::nullopt) << k.text;
        }
        std::string rows;
        for (const BatchRow& r : other.rows)
            rows += (rows.empty() ? "" : "|") + r.caseName + "," + r.project + "," + r.fullPath;
        EXPECT_EQ(rows, k.rows) << k.text;
    }
}

TEST_F(BatchRunTest, OneFailingCaseOfThree) {
    fs::copy_file(TQ_STANDIN_ENGINE, context.folders.programs + "/Tarvolen");
    NullRunHost host;
    BatchRun batch(context, prompt, host, SystemLauncher());
    std::vector<std::string> folders;
    for (const char* name : {"B1", "B2", "B3"}) {
        const std::string folder = (root / "batch" / name).string();
        schema::CreateCaseDatabase(folder);
        WriteFile(folder + "/StandIn.txt", std::string(name) == "B2" ? "status 1" : "sleep 30 status 0");
        {
            // Each case names its post-processing macro.
            db::Connection caseDb(folder + "/TQ Case Template.mdb");
            caseDb.Execute("UPDATE SimulationControl SET Value = 'Daily.rec' WHERE ParameterID = 75");
        }
        ASSERT_EQ(batch.Add(folder + "/TQ Case Template.mdb"), std::nullopt);
        folders.push_back(folder);
    }
    // Each progress text with the number of boxes shown before it.
    std::vector<std::pair<std::string, std::size_t>> progress;
    batch.progressShown = [&](const std::string& t) { progress.push_back({t, prompt.Messages().size()}); };
    // The hourglass for the run, with the number of boxes shown before each change.
    std::vector<std::pair<bool, std::size_t>> pointer;
    batch.hourglass = [&](bool on) { pointer.push_back({on, prompt.Messages().size()}); };
    ASSERT_TRUE(batch.Start());
    for (int i = 0; i < 2000 && batch.Tick(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(batch.Running());
    EXPECT_EQ(batch.ErrorCount(), 1);
    // The label names each case as it starts and is emptied before the closing box.
    EXPECT_EQ(progress, (std::vector<std::pair<std::string, std::size_t>>{
                            {"Simulating 'B1' ......", 0}, {"Simulating 'B2' ......", 0},
                            {"Simulating 'B3' ......", 0}, {"", 0}}));
    EXPECT_EQ(pointer, (std::vector<std::pair<bool, std::size_t>>{{true, 0}, {false, 0}}));
    EXPECT_EQ(ReadFile(batch.LogPath()),
              "Error has been detected while running simulation for " + folders[1] + ".\r\n");
    for (const auto& f : folders) EXPECT_TRUE(fs::exists(f + "/StandInArgs.txt")) << f;
    const std::string control = ReadFile(folders[0] + "/SimulationControl.txt");
    EXPECT_NE(control.find("\"TQ.exe Created Date\" "), std::string::npos);
    EXPECT_NE(control.find("\"Tarvolen.exe Created Date\" "), std::string::npos);
    EXPECT_TRUE(context.CasePath.empty());
    EXPECT_FALSE(context.CaseConnection.IsOpen());
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0],
              "Error has been detected while running simulation. Please check the BatchSimulation log file under the "
              "software deployment path.");
    // The main window's menus and progress bar are left alone; its message
    // panel keeps the last elapsed time.
    EXPECT_TRUE(host.busy.empty());
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.back().first.rfind("Simulation has been running for ", 0), 0u);
    EXPECT_TRUE(host.statuses.back().second);
    // The two successful cases replay their macro unattended.
    EXPECT_EQ(host.replays, (std::vector<std::string>{folders[0] + "/Daily.rec", folders[2] + "/Daily.rec"}));
    EXPECT_EQ(host.unattendedReplays, (std::vector<bool>{true, true}));
}

// An error inside a case (here its parameters cannot be read) is shown when
// it happens; the case gets its log line and the next row still runs.
TEST_F(BatchRunTest, AnErrorInsideACaseIsShownAtOnce) {
    fs::copy_file(TQ_STANDIN_ENGINE, context.folders.programs + "/Tarvolen");
    NullRunHost host;
    BatchRun batch(context, prompt, host, SystemLauncher());
    std::vector<std::string> folders;
    for (const char* name : {"E1", "E2"}) {
        const std::string folder = (root / "batch" / name).string();
        schema::CreateCaseDatabase(folder);
        WriteFile(folder + "/StandIn.txt", "status 0");
        ASSERT_EQ(batch.Add(folder + "/TQ Case Template.mdb"), std::nullopt);
        folders.push_back(folder);
    }
    {
        db::Connection broken(folders[0] + "/TQ Case Template.mdb");
        broken.Execute("DROP TABLE SimulationControl");
    }
    std::vector<std::pair<bool, std::size_t>> pointer;
    batch.hourglass = [&](bool on) { pointer.push_back({on, prompt.Messages().size()}); };
    ASSERT_TRUE(batch.Start());
    // The box came before the second case was started, under the hourglass
    // that stays for the whole run.
    EXPECT_EQ(pointer, (std::vector<std::pair<bool, std::size_t>>{{true, 0}}));
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0].rfind("Error has been detected while running batch simulation. Error: ", 0), 0u)
        << prompt.Messages()[0];
    EXPECT_EQ(prompt.Shown()[0].buttons, MsgButtons::OK);
    EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::None);
    for (int i = 0; i < 2000 && batch.Tick(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(batch.ErrorCount(), 1);
    EXPECT_TRUE(fs::exists(folders[1] + "/StandInArgs.txt"));
    EXPECT_EQ(ReadFile(batch.LogPath()),
              "Error has been detected while running simulation for " + folders[0] + ".\r\n");
    ASSERT_EQ(prompt.Messages().size(), 2u);
    EXPECT_EQ(pointer.back(), (std::pair<bool, std::size_t>{false, 1}));
    EXPECT_EQ(prompt.Messages()[1],
              "Error has been detected while running simulation. Please check the BatchSimulation log file under the "
              "software deployment path.");
}

}  // namespace
}  // namespace tq::app::testing
