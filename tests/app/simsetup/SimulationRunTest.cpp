#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "CaseHeldElsewhere.h"
#include "SimsetupFixture.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/core/simsetup/SimulationRun.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

namespace tq::app::testing {
namespace {

// Keeps what a run reports, in call order, so tests can compare whole sequences: {true, false} in
// busy means the window was locked once and released once.
class RecordingRunHost : public RunHost {
public:
    void SetRunBusy(bool b) override { busy.push_back(b); }
    void SetRunStatus(const std::string& text, bool visible) override {
        // Hidden and empty texts are dropped, so an index into statuses counts shown texts only.
        // The elapsed-time test relies on this when it reads entry 3724.
        if (visible && !text.empty()) statuses.push_back(text);
    }
    void ReplayOutput(const std::string& folder, const std::string& file, bool unattended) override {
        // Joined without adding a separator, so the slash in an expected path has to come from the
        // run itself.
        replays.push_back(folder + file);
        unattendedReplays.push_back(unattended);
    }
    void CreateRTCase() override { ++rtCases; }
    void LastSimulationStamped() override { ++stamped; }
    int stamped = 0;
    std::vector<bool> busy;
    std::vector<std::string> statuses, replays;
    // Parallel to replays: entry i tells how replay i was asked for.
    std::vector<bool> unattendedReplays;
    int rtCases = 0;
};

// Programs that end after a number of ticks, by the argument's name.
class FakeLauncher : public ProgramLauncher {
public:
    // Poll tests left before lowering it, so a program given n ticks answers "still running" n
    // times and ends on poll n + 1. With 2, the polls give false, false, true.
    struct Program : RunningProgram {
        int left;
        bool lost;
        Program(int n, bool l) : left(n), lost(l) {}
        bool Poll(int& code) override {
            code = 0;
            return left-- <= 0;
        }
        // Turns true only once the ending poll has taken left below zero, so a lost program looks
        // healthy while it is still running.
        bool Failed() const override { return lost && left < 0; }
    };
    // Programs are looked up by their last argument: the case database path for the engine, the
    // script name for a script. One that is not listed in ticks ends on its first poll.
    std::unique_ptr<RunningProgram> Start(const std::vector<std::string>& argv, std::string&) override {
        started.push_back(argv);
        folders.push_back(folder);
        // Cleared after use so that a folder given to StartIn counts for that start alone; a later
        // plain Start then records "".
        folder.clear();
        auto it = ticks.find(argv.back());
        return std::make_unique<Program>(it == ticks.end() ? 0 : it->second, lost.count(argv.back()) > 0);
    }
    std::unique_ptr<RunningProgram> StartIn(const std::vector<std::string>& argv, const std::string& in,
                                            std::string& error) override {
        folder = in;
        return Start(argv, error);
    }
    std::map<std::string, int> ticks;
    std::set<std::string> lost;  // programs whose test fails when they "end"
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> folders;  // "" when started without a folder
    std::string folder;
};

class SimulationRunTest : public SimsetupFixture {
protected:
    void SetUp() override {
        SimsetupFixture::SetUp();
        FillCleanCase();
        // The run launches this copy, as the argument check in StandInEngineSucceeds shows.
        // copy_file throws if the target already exists, so the programs folder must not hold a
        // Tarvolen yet.
        fs::copy_file(TQ_STANDIN_ENGINE, context.folders.programs + "/Tarvolen");
    }
    // Runs to the end, ticking as the window's timer would (10 ms here).
    void RunToEnd(SimulationRun& run) {
        // The bound of 1000 ticks, at least 10 seconds, lets a hanging engine end as a failed
        // expectation instead of blocking the whole test program.
        for (int i = 0; i < 1000 && run.Tick(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Tests look at the first four characters: "1900" is what the case holds before any stamping,
    // so any other year means that the stamps were written.
    std::string LastSimulation() {
        return context.SystemConnection.Scalar("SELECT DateOfLastSimulation FROM Cases").AsText();
    }
    RecordingRunHost host;
};

TEST_F(SimulationRunTest, StandInEngineSucceeds) {
    WriteFile(context.CasePath + "/StandIn.txt", "sleep 50 status 0");
    SimulationRun run(context, prompt, host, SystemLauncher());
    ASSERT_TRUE(run.Start({true, 3, 0}));
    RunToEnd(run);
    EXPECT_TRUE(run.Succeeded());
    EXPECT_EQ(ReadFile(context.CasePath + "/StandInArgs.txt"),
              context.folders.programs + "/Tarvolen\n" + context.CasePath + "/TQ Case Template.mdb\n");
    const std::string control = ReadFile(context.CasePath + "/SimulationControl.txt");
    EXPECT_EQ(control.find("\"Simulation Start Date\" "), 0u);
    // The line break directly after the blank means that the TQ.exe row is expected without a
    // date, while the engine's row goes on with one.
    EXPECT_NE(control.find("\r\n\"TQ.exe Last Modified Date\" \r\n\"Tarvolen.exe Last Modified Date\" "),
              std::string::npos);
    EXPECT_EQ(control.substr(control.size() - 2), "\r\n");
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0].rfind("Simulation successfully completed on ", 0), 0u);
    EXPECT_EQ(host.busy, (std::vector<bool>{true, false}));
    // This run starts with 3 as its second option and asks for one RT case.
    // ElapsedTextReplayAndScripts starts with 1 and expects none, even after its engine has
    // finished.
    EXPECT_EQ(host.rtCases, 1);
    EXPECT_NE(LastSimulation().substr(0, 4), "1900");
}

// The closing bookkeeping stamps the system database, then the main window's
// date, then the project database: a project database that cannot be opened
// leaves the first two done and shows the error.
TEST_F(SimulationRunTest, StampingOrderWithTheProjectDatabaseGone) {
    fs::remove(context.ProjectDatabasePath());
    // Called directly, without a run, so the single message and the single host call can only come
    // from the stamping.
    StampConfigurationDates(context, prompt, host);
    EXPECT_NE(LastSimulation().substr(0, 4), "1900");
    EXPECT_EQ(host.stamped, 1);
    ASSERT_EQ(prompt.Messages().size(), 1u);
}

// Three separate causes have to end in the same failure: an empty status, a status other than 0,
// and a nonzero exit code.
TEST_F(SimulationRunTest, FailureOutcomes) {
    for (const char* plan : {"status empty", "status 1", "exit 3"}) {
        // The prompt outlives each pass; without clearing, the count of one message would fail on
        // the second plan.
        prompt.ClearShown();
        WriteFile(context.CasePath + "/StandIn.txt", plan);
        // Answers the question about opening the log file. It is queued ahead because the run asks
        // from inside Tick.
        prompt.QueueAnswer(MsgResult::Cancel);
        SimulationRun run(context, prompt, host, SystemLauncher());
        ASSERT_TRUE(run.Start({true, 3, 0}));
        RunToEnd(run);
        EXPECT_FALSE(run.Succeeded()) << plan;
        ASSERT_EQ(prompt.Messages().size(), 1u);
        const std::string m = prompt.Messages()[0];
        EXPECT_EQ(m.rfind("Simulation failed on ", 0), 0u) << m;
        EXPECT_NE(m.find(".\r\nDo you want to open 'Tarvolen_Log.txt' file?"), std::string::npos);
    }
    // Checked after the loop, as the host is shared by the three runs and its counter adds up over
    // them.
    EXPECT_EQ(host.rtCases, 0);
}

// A failed test of the engine's process ends the wait and removes
// SimulationControl.txt: a status file of 0 beside it then still fails.
TEST_F(SimulationRunTest, AFailedTestOfTheEngineFailsTheRun) {
    FakeLauncher launcher;
    // Two polls find the engine running; the third ends it and makes Failed true.
    launcher.ticks[context.CaseDatabasePath()] = 2;
    launcher.lost.insert(context.CaseDatabasePath());
    prompt.QueueAnswer(MsgResult::Cancel);
    SimulationRun run(context, prompt, host, launcher);
    ASSERT_TRUE(run.Start({true, 3, 0}));
    // Four zero bytes, the status of a success. The count constructor is needed because a string
    // built from a literal of NULs would stop at the first one and be empty.
    WriteFile(context.CasePath + "/TQStatus.txt", std::string(4, '\0'));
    // Needs neither a sleep nor a bound, since the fake ends after a fixed number of polls.
    while (run.Tick()) {
    }
    EXPECT_FALSE(run.Succeeded());
    EXPECT_FALSE(fs::exists(context.CasePath + "/SimulationControl.txt"));
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0].rfind("Simulation failed on ", 0), 0u);
    EXPECT_EQ(host.rtCases, 0);
}

TEST_F(SimulationRunTest, MonteCarloConfirmationAndDataCheck) {
    SetRow(21, "Monte Carlo Simulation", "1");
    // 11 trials bring up the confirmation, which is declined here. The second run uses 10, which
    // passes without that question, so its queued No answers the log file question instead.
    SetRow(22, "Number of Monte Carlo Trials", "11");
    prompt.QueueAnswer(MsgResult::No);
    SimulationRun run(context, prompt, host, SystemLauncher());
    EXPECT_FALSE(run.Start({true, 1, 0}));
    EXPECT_FALSE(run.EngineStarted());
    EXPECT_EQ(LastSimulation().substr(0, 4), "1900");
    EXPECT_FALSE(fs::exists(context.CasePath + "/SimulationControl.txt"));

    SetRow(22, "Number of Monte Carlo Trials", "10");
    // An empty Fuel table is what makes the data check stop the second run.
    context.CaseConnection.Execute("DELETE FROM Fuel");
    prompt.QueueAnswer(MsgResult::No);
    SimulationRun run2(context, prompt, host, SystemLauncher());
    EXPECT_FALSE(run2.Start({true, 1, 0}));
    EXPECT_EQ(prompt.Messages().back(), "Simulation aborted! Do you want to review the log file?");
    // Covers both runs: each one stopped before the window was marked busy.
    EXPECT_TRUE(host.busy.empty());
    // A data check that stops the run still ends with the date stamps; the
    // declined Monte Carlo question above did not.
    EXPECT_NE(LastSimulation().substr(0, 4), "1900");
}

// A study already running on the case keeps its files: the run is refused
// before anything is written or deleted, naming the study.
TEST_F(SimulationRunTest, AStudyRunningOnTheCaseIsNotDisturbed) {
    // Both files are put there beforehand so that deleting or rewriting either one would show
    // below.
    WriteFile(context.CasePath + "/TQStatus.txt", "");
    WriteFile(context.CasePath + "/SimulationControl.txt", "the study's own");
    // Holds the case until the end of the test, so it must be created before Start and stay in
    // scope throughout.
    const CaseHeldElsewhere study(context.CaseDatabasePath());
    ASSERT_FALSE(study.Holder().empty());
    SimulationRun run(context, prompt, host, SystemLauncher());
    EXPECT_FALSE(run.Start({true, 3, 0}));
    EXPECT_FALSE(run.EngineStarted());
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0], CaseInUseMessage("The simulation", context.CaseDatabasePath(), study.Holder()));
    EXPECT_TRUE(fs::exists(context.CasePath + "/TQStatus.txt"));
    EXPECT_EQ(ReadFile(context.CasePath + "/SimulationControl.txt"), "the study's own");
    EXPECT_TRUE(host.busy.empty());
    EXPECT_EQ(LastSimulation().substr(0, 4), "1900");
}

TEST_F(SimulationRunTest, EngineRowMustNameAProgramInTheProgramsFolder) {
    // The value leads out of the programs folder, although a program of that name does exist
    // inside it.
    SetRow(9990, "Engine", "../bin/Tarvolen");
    prompt.QueueAnswer(MsgResult::Cancel);
    SimulationRun run(context, prompt, host, SystemLauncher());
    EXPECT_FALSE(run.Start({true, 1, 0}));
    EXPECT_NE(prompt.Messages()[0].find("row 9990"), std::string::npos);
    EXPECT_EQ(prompt.Messages()[1].rfind("Simulation failed on ", 0), 0u);
    // Unlike a declined question or a failed data check, this refusal comes after the window was
    // marked busy, so the busy state has to be released again even though Start returns false.
    EXPECT_EQ(host.busy, (std::vector<bool>{true, false}));
}

TEST_F(SimulationRunTest, ElapsedTextReplayAndScripts) {
    // Recordings outside the case folder, whose name holds quotes.
    const std::string rec = (root / "rec").string();
    fs::create_directories(rec);
    // The endings are mixed on purpose: the joined recording must have CRLF after each line,
    // whichever ending the source used.
    WriteFile(rec + "/a.rec", "line1\r\nline2\n");
    WriteFile(rec + "/b.rec", "line3\n");
    SetRow(75, "Automatic Post-processing", "\"" + rec + "/a.rec\" \"" + rec + "/b.rec\"");
    SetRow(56, "Python Script", "s1.py\ns2.py\n");
    FakeLauncher launcher;
    // Each poll that finds a program running counts as one second, so 3725 ticks make 1 h 2 min 5
    // s.
    launcher.ticks[context.CaseDatabasePath()] = 3725;
    launcher.ticks["s1.py"] = 70;
    launcher.ticks["s2.py"] = 20;
    // The fake engine writes no status file: give it one.
    SimulationRun run(context, prompt, host, launcher);
    ASSERT_TRUE(run.Start({true, 1, 0}));
    WriteFile(context.CasePath + "/TQStatus.txt", std::string(4, '\0'));
    while (run.Tick()) {
    }
    EXPECT_EQ(host.statuses.front(), "Simulation has been running for 00:00:01");
    EXPECT_EQ(host.statuses[3724], "Simulation has been running for 01:02:05");
    // The scripts continue the engine's count instead of starting over: 3725 + 70 + 20 = 3815
    // seconds, which is 01:03:35.
    EXPECT_EQ(host.statuses.back(), "Python post processing has been running for " + std::string("01:03:35"));
    EXPECT_EQ(ReadFile(context.CasePath + "/TempOutputRecording.rec"), "line1\r\nline2\r\nline3\r\n");
    ASSERT_EQ(host.replays.size(), 1u);
    EXPECT_EQ(host.replays[0], context.CasePath + "/TempOutputRecording.rec");
    EXPECT_EQ(host.unattendedReplays, std::vector<bool>{false});  // the window shows the forms' boxes
    ASSERT_EQ(launcher.started.size(), 3u);
    // The scripts by their stored names, run in the case folder.
    EXPECT_EQ(launcher.started[1], (std::vector<std::string>{PythonProgram(), "s1.py"}));
    EXPECT_EQ(launcher.started[2], (std::vector<std::string>{PythonProgram(), "s2.py"}));
    // The engine is started without a folder, hence the empty first entry.
    EXPECT_EQ(launcher.folders, (std::vector<std::string>{"", context.CasePath, context.CasePath}));
    EXPECT_EQ(host.rtCases, 0);
}

// A recording value without a folder separator is one file name in the
// case folder, quotes and all; only "0" replays nothing (an empty name
// replays the case folder's empty file name, which the replay reports).
TEST_F(SimulationRunTest, ARecordingWithoutAFolderIsAFileOfTheCase) {
    // The surrounding blanks are part of the test: " 0 " counts as "0" and replays nothing, while
    // " " shrinks to an empty name and still gives one replay.
    const struct {
        std::string value;
        std::vector<std::string> replays;
    } cases[] = {
        {"\"only.rec\"", {context.CasePath + "/\"only.rec\""}},
        {" 0 ", {}},
        {" ", {context.CasePath + "/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        SetRow(75, "Automatic Post-processing", c.value);
        // A new host for each value, because the fixture's host would carry the replays of earlier
        // passes along.
        RecordingRunHost runHost;
        FakeLauncher launcher;
        launcher.ticks[context.CaseDatabasePath()] = 1;
        SimulationRun run(context, prompt, runHost, launcher);
        ASSERT_TRUE(run.Start({true, 1, 0}));
        WriteFile(context.CasePath + "/TQStatus.txt", std::string(4, '\0'));
        while (run.Tick()) {
        }
        EXPECT_EQ(runHost.replays, c.replays);
        // A single file is replayed from where it lies; the joined recording is not made for it.
        EXPECT_FALSE(fs::exists(context.CasePath + "/TempOutputRecording.rec"));
    }
}

TEST(ScriptRunnerTest, TwoScriptsContinueTheCount) {
    FakeLauncher launcher;
    launcher.ticks["./a.py"] = 70;
    launcher.ticks["./b.py"] = 20;
    std::string last;
    // The empty line yields no command and the blanks around b.py are trimmed, which leaves
    // "./a.py" and "./b.py", the keys used above. The count starts at 0, so 70 + 20 seconds end as
    // 00:01:30.
    ScriptRunner runner(launcher, ScriptCommands("a.py\n\n b.py \n", "."), "Python post processing has been running for ",
                        0, [&](const std::string& t) { last = t; });
    runner.Start();
    while (runner.Tick()) {
    }
    EXPECT_EQ(last, "Python post processing has been running for 00:01:30");
    EXPECT_EQ(launcher.started.size(), 2u);
}

// Scripts picked by the post-processing command run by their bare names in
// their own folder: the interpreter's current folder is the scripts' folder.
TEST(ScriptRunnerTest, ScriptsRunInTheirOwnFolder) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tq_scripts_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = fs::path(pattern).string();
    // Each script writes its current folder and its argv[0] to a file named after itself. The
    // temporary stream closes at the end of the statement, so the script is complete on disk
    // before the runner starts it.
    for (const char* name : {"first.py", "second.py"})
        std::ofstream(folder + "/" + name) << "import os, sys\nopen('" << name
                                           << ".out', 'w').write(os.getcwd() + '|' + sys.argv[0])\n";
    const auto commands = ScriptCommands("first.py\nsecond.py\n", "");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], (std::vector<std::string>{PythonProgram(), "first.py"}));
    // Uses the real launcher, so a Python interpreter must be available where the test runs.
    ScriptRunner runner(SystemLauncher(), commands, "Python post processing has been running for ", 0, {});
    runner.SetWorkingFolder(folder);
    runner.Start();
    for (int i = 0; i < 3000 && runner.Tick(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(runner.Errors().empty()) << runner.Errors().front();
    // os.getcwd() reports the path with symbolic links resolved, so the expected folder must be
    // resolved as well, for instance where /tmp is itself a link.
    const std::string canonical = fs::canonical(folder).string();
    for (const char* name : {"first.py", "second.py"}) {
        std::ifstream in(folder + "/" + name + ".out");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, canonical + "|" + name);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tq::app::testing
