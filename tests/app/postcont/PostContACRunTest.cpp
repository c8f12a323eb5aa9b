// The AC post-contingency run: its files and argv with a fake runner, and
// end to end on the exchange tests' ring of a finished hour with the real
// engine (run mode 3), the RAW export and the real Quarvin (mode 1), up to
// the results workbook and its "Voltages" sheet.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "app/core/postcont/PostContACRun.h"
#include "app/core/postcont/PostContEvents.h"
#include "app/core/postcont/PostContRun.h"
#include "app/core/pslf/ReportWorkbook.h"
#include "app/core/psse/ACLoadFlowStep.h"
#include "app/core/psse/SingleHourPowerFlow.h"
#include "app/prompt/Prompt.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/HourFiles.h"
#include "app/psse/RingHourCase.h"
#include "common/db/Connection.h"

using namespace tq::app;
namespace fs = std::filesystem;

namespace {

// The ring of a finished hour with one active event opening 101-102 (made
// in the editor); gives the year.
int PrepareRingEvent(ExchangeCase& c, int hour) {
    const int year = tq::exchange::PrepareRingHour(c, hour);
    if (year == 0) return 0;
    ScriptedPrompt prompt;
    EXPECT_TRUE(PreparePostContTables(c.Db(), prompt, c.context.caseFolder));
    PostContEventEditor editor;
    EXPECT_TRUE(editor.Load(c.Db(), prompt, ""));
    for (auto& b : editor.branches)
        if (b.cols.at(0) == "101" && b.cols.at(2) == "102") b.selected = true;
    editor.AddBranches();
    EXPECT_TRUE(editor.Apply(c.Db(), prompt));
    c.Write("SimulationControl.txt", hourfiles::ControlFile(false));
    return year;
}

// Records the programs; the engine leaves `engineStatus`, Quarvin `quarvinExit`.
class FakeRunner : public tq::exchange::ProgramRunner {
public:
    explicit FakeRunner(std::string folder) : m_folder(std::move(folder)) {}
    bool Run(const std::vector<std::string>& argv, int& exitCode, std::string& error) override {
        runs.push_back(argv);
        if (fs::path(argv[0]).filename() == "Tarvolen") {
            if (!engineStarts) {
                error = "Tarvolen cannot be started";
                return false;
            }
            std::ofstream(m_folder + "/" + tq::exchange::kSingleHourStatusFile, std::ios::trunc) << engineStatus;
            // The hour's power flow, as run mode 3 leaves it.
            if (engineStatus == "0" && writeAngles)
                hourfiles::WriteBusAngles(m_folder + "/BusAngle.bin", {{101, 0.0f, 3}, {102, -2.5f, 1}, {103, -1.5f, 2}});
            exitCode = 0;
        } else {
            std::ofstream(m_folder + "/QuarvinLog.txt") << "Error: PostContList.DAT, line 1: bad\r\n";
            exitCode = quarvinExit;
        }
        return true;
    }
    std::vector<std::vector<std::string>> runs;
    std::string engineStatus = "0";
    bool engineStarts = true;
    bool writeAngles = true;
    int quarvinExit = 1;

private:
    std::string m_folder;
};

}  // namespace

TEST(PostContACRun, FilesArgvAndFailures) {
    ExchangeCase c;
    const int hour = 30;
    const int year = PrepareRingEvent(c, hour);
    ASSERT_NE(year, 0);
    const std::string folder = c.context.caseFolder;
    // NT_GenInfo row 0 holds the RAW file of the import: no dialog.
    ASSERT_FALSE(c.Db().Scalar("SELECT Value FROM NT_GenInfo WHERE ID = 0").IsNull());
    PostContSettings s;
    s.year = year;
    s.hour = hour;
    s.rating = 3;
    s.threshold = " 90 ";
    s.ac = true;
    c.Write("PostContResults.bin", "stale DC result");

    // The engine's status stays 99: the run stops before the export.
    FakeRunner runner(folder);
    runner.engineStatus = "99";
    ScriptedPrompt prompt;
    EXPECT_FALSE(RunACPostContingency(c.context, runner, prompt, "/opt/tq", s));
    ASSERT_EQ(prompt.Messages().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0], "AC Post-Contingency failed.\r\nIf applicable, please run DC Post-Contingency instead.");
    EXPECT_FALSE(fs::exists(folder + "/PostContResults.bin"));  // never a stale DC result as AC
    EXPECT_EQ(c.Read("PostContList.DAT"), "1,101,102,1\r\n");
    const std::string para = c.Read("ACPara.DAT");
    EXPECT_NE(para.find("Tolerance,"), std::string::npos);
    EXPECT_NE(para.find("\r\nRating,3\r\nLineRatingMultiplier,1.0\r\nOverloadThreshold,90\r\nVmax,1.10\r\nVmin,0.90\r\n"),
              std::string::npos)
        << para;
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0][2], "3");

    // An engine that cannot start: the power flow's "Err=" with the error's
    // number and description, then the run fails before the export.
    runner.runs.clear();
    runner.engineStarts = false;
    ScriptedPrompt unstarted;
    EXPECT_FALSE(RunACPostContingency(c.context, runner, unstarted, "/opt/tq", s));
    EXPECT_EQ(unstarted.Messages(),
              (std::vector<std::string>{"Err=-2147467259 Tarvolen cannot be started",
                                        "AC Post-Contingency failed.\r\nIf applicable, please run DC "
                                        "Post-Contingency instead."}));
    EXPECT_EQ(runner.runs.size(), 1u);
    runner.engineStarts = true;

    // Quarvin fails: the run shows nothing when the program ends.
    runner.runs.clear();
    runner.engineStatus = "0";
    ScriptedPrompt second;
    EXPECT_FALSE(RunACPostContingency(c.context, runner, second, "/opt/tq", s));
    ASSERT_EQ(runner.runs.size(), 2u);
    EXPECT_EQ(runner.runs[1], (std::vector<std::string>{"/opt/tq/Quarvin", folder, folder + "/PostCont.raw", "1",
                                                          folder + "/PostContList.DAT"}));
    EXPECT_TRUE(fs::exists(folder + "/PostCont.raw"));
    EXPECT_TRUE(second.Messages().empty());

    // The engine leaves no BusAngle.bin: the RAW export stops, Quarvin does not run.
    fs::remove(folder + "/BusAngle.bin");
    fs::remove(folder + "/PostCont.raw");
    runner.writeAngles = false;
    runner.runs.clear();
    ScriptedPrompt noAngles;
    EXPECT_FALSE(RunACPostContingency(c.context, runner, noAngles, "/opt/tq", s));
    EXPECT_EQ(runner.runs.size(), 1u);
    ASSERT_EQ(noAngles.Messages().size(), 1u);
    EXPECT_EQ(noAngles.Messages()[0], "AC Post-Contingency failed.\r\nIf applicable, please run DC Post-Contingency instead.");
    EXPECT_FALSE(fs::exists(folder + "/PostCont.raw"));
    runner.writeAngles = true;

    // A generator flag value holding a letter: the power flow's "Err=" naming
    // SimulationControl.txt, then the run fails; nothing runs.
    c.Write("SimulationControl.txt", "\"Hour Var Selection Generator\" 111111111111111111111111x\r\n");
    runner.runs.clear();
    ScriptedPrompt flags;
    EXPECT_FALSE(RunACPostContingency(c.context, runner, flags, "/opt/tq", s));
    ASSERT_EQ(flags.Messages().size(), 2u);
    EXPECT_EQ(flags.Messages()[0].rfind("Err=", 0), 0u);
    EXPECT_NE(flags.Messages()[0].find("SimulationControl.txt"), std::string::npos) << flags.Messages()[0];
    EXPECT_EQ(flags.Messages()[1], "AC Post-Contingency failed.\r\nIf applicable, please run DC Post-Contingency instead.");
    EXPECT_TRUE(runner.runs.empty());

    // No active event: the warning, ACPara.DAT written, no PostContList.DAT.
    c.Db().Execute("UPDATE PostContingency SET Active = 0");
    fs::remove(folder + "/ACPara.DAT");
    runner.runs.clear();
    ScriptedPrompt third;
    EXPECT_FALSE(RunACPostContingency(c.context, runner, third, "/opt/tq", s));
    ASSERT_EQ(third.Messages().size(), 1u);
    EXPECT_EQ(third.Messages()[0], "No transmission line trip in post contingency was defined.");
    EXPECT_TRUE(fs::exists(folder + "/ACPara.DAT"));
    EXPECT_FALSE(fs::exists(folder + "/PostContList.DAT"));
    EXPECT_TRUE(runner.runs.empty());
}

TEST(PostContACRun, RealEngineAndQuarvinGiveAFreshResultAndItsVoltages) {
    ExchangeCase c;
    const int hour = 30;
    const int year = PrepareRingEvent(c, hour);
    ASSERT_NE(year, 0);
    const std::string folder = c.context.caseFolder;
    std::ofstream(folder + "/HourlyBus_" + std::to_string(year) + ".bin").put('\0');
    c.Write("PostContResults.bin", "stale DC result");
    PostContSettings s;
    s.year = year;
    s.hour = hour;
    s.threshold = "0";
    s.vmax = "1.0";  // every bus above 1.0 pu is listed
    s.vmin = "0.99";
    s.ac = true;
    tq::exchange::ChildProcessRunner runner;
    ScriptedPrompt prompt;
    const std::string programs = fs::path(TARVOLEN_PATH).parent_path().string();
    ASSERT_TRUE(RunACPostContingency(c.context, runner, prompt, programs, s))
        << (prompt.Messages().empty() ? "" : prompt.Messages().back()) << "\n"
        << c.Read("QuarvinLog.txt");
    const auto events = ReadPostContResults(folder + "/PostContResults.bin");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Contingency # 1");  // the case's event, as the DC run names it
    EXPECT_EQ(events[0].territory, "[N/A]");  // no monitored territory chosen
    EXPECT_DOUBLE_EQ(events[0].frequency, 1.0);
    ASSERT_EQ(events[0].items.size(), 1u);
    EXPECT_EQ(events[0].items[0].from, 101);
    EXPECT_EQ(events[0].items[0].to, 102);
    EXPECT_FALSE(events[0].lines.empty());  // threshold 0: the lines left in service
    for (const PostContLine& l : events[0].lines)
        EXPECT_FALSE((l.fromBus == 101 && l.toBus == 102) || (l.fromBus == 102 && l.toBus == 101));

    const tq::exchange::ReportWorkbook book =
        PostContWorkbook(folder + "/PostContResults.bin", folder + "/VLimitChk_Cont.DAT");
    const tq::exchange::ReportSheet* voltages = nullptr;
    for (const auto& sheet : book.Sheets())
        if (sheet.Name() == "Voltages") voltages = &sheet;
    ASSERT_NE(voltages, nullptr);
    ASSERT_NE(voltages->Cell(1, 2), nullptr);
    EXPECT_EQ(voltages->Cell(1, 2)->text, "BusID");
    // Every listed bus lies outside [0.99, 1.0] and names the event; one row
    // for each line of VLimitChk_Cont.DAT.
    int listed = 0;
    for (int row = 2; voltages->Cell(row, 1) != nullptr; ++row, ++listed) {
        EXPECT_DOUBLE_EQ(voltages->Cell(row, 1)->number, 1.0);
        const double vm = voltages->Cell(row, 3)->number;
        EXPECT_TRUE(vm > 1.0 || vm < 0.99) << vm;
    }
    const std::string text = c.Read("VLimitChk_Cont.DAT");
    EXPECT_EQ(listed + 1, static_cast<int>(std::count(text.begin(), text.end(), '\n'))) << text;
    EXPECT_GT(listed, 0) << text;
}

namespace {

// Notes, at every message and every program run, whether the run's
// hourglass is on.
struct PointerLog {
    bool on = false;
    std::vector<std::string> seen;  // "<message or program>|<on>"
};

class PointerPromptLog : public ScriptedPrompt {
public:
    explicit PointerPromptLog(PointerLog& log) : m_log(log) {}
    MsgResult MessageBox(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) override {
        m_log.seen.push_back(text.substr(0, text.find('\r')) + "|" + (m_log.on ? "on" : "off"));
        return ScriptedPrompt::MessageBox(text, buttons, icon, title);
    }

private:
    PointerLog& m_log;
};

class PointerRunner : public FakeRunner {
public:
    PointerRunner(const std::string& folder, PointerLog& log) : FakeRunner(folder), m_log(log) {}
    bool Run(const std::vector<std::string>& argv, int& exitCode, std::string& error) override {
        m_log.seen.push_back(fs::path(argv[0]).filename().string() + "|" + (m_log.on ? "on" : "off"));
        return FakeRunner::Run(argv, exitCode, error);
    }

private:
    PointerLog& m_log;
};

}  // namespace

// The hourglass is on from the power flow to the end of the run and off
// before every later message; the earlier stops show theirs with the normal
// pointer.
TEST(PostContACRun, HourglassFromThePowerFlowOn) {
    ExchangeCase c;
    const int hour = 30;
    const int year = PrepareRingEvent(c, hour);
    ASSERT_NE(year, 0);
    PostContSettings s;
    s.year = year;
    s.hour = hour;
    s.ac = true;
    PointerLog log;
    const std::function<void(bool)> hook = [&log](bool on) {
        EXPECT_NE(on, log.on);  // each change once
        log.on = on;
    };
    PointerRunner runner(c.context.caseFolder, log);
    runner.engineStatus = "99";
    PointerPromptLog failed(log);
    EXPECT_FALSE(RunACPostContingency(c.context, runner, failed, "/opt/tq", s, hook));
    EXPECT_EQ(log.seen, (std::vector<std::string>{"Tarvolen|on", "AC Post-Contingency failed.|off"}));
    EXPECT_FALSE(log.on);

    log.seen.clear();
    runner.engineStatus = "0";
    PointerPromptLog quarvin(log);
    EXPECT_FALSE(RunACPostContingency(c.context, runner, quarvin, "/opt/tq", s, hook));
    EXPECT_EQ(log.seen, (std::vector<std::string>{"Tarvolen|on", "Quarvin|on"}));
    EXPECT_FALSE(log.on);

    log.seen.clear();
    c.Db().Execute("DELETE FROM PostContingencyCircuits");
    PointerPromptLog none(log);
    EXPECT_FALSE(RunACPostContingency(c.context, runner, none, "/opt/tq", s, hook));
    EXPECT_EQ(log.seen, (std::vector<std::string>{"No transmission line trip in post contingency was defined.|off"}));
}
