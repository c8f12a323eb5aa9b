// End to end on the exchange tests' ring of a finished hour: an event that
// opens 101-102, made in the editor, through the real engine's run mode 1
// started the way the form starts it; then the results workbook.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "app/core/postcont/PostContEvents.h"
#include "app/core/postcont/PostContRun.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/prompt/Prompt.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/HourFiles.h"
#include "app/psse/RingHourCase.h"

using namespace tq::app;
namespace fs = std::filesystem;

TEST(PostContEngine, DCRunOfAnEditedEventThroughTheEngine) {
    ExchangeCase c;
    const int hour = 30;
    const int year = tq::exchange::PrepareRingHour(c, hour);
    ASSERT_NE(year, 0);
    ScriptedPrompt prompt;
    ASSERT_TRUE(PreparePostContTables(c.Db(), prompt, c.context.caseFolder));
    PostContEventEditor editor;
    ASSERT_TRUE(editor.Load(c.Db(), prompt, ""));
    bool found = false;
    for (auto& b : editor.branches)
        if (b.cols.at(0) == "101" && b.cols.at(2) == "102") found = b.selected = true;
    ASSERT_TRUE(found);
    editor.AddBranches();
    ASSERT_TRUE(editor.Apply(c.Db(), prompt));
    c.builder.Close();
    // The finished run's SimulationControl.txt.
    c.Write("SimulationControl.txt", hourfiles::ControlFile(false));

    PostContSettings s;
    s.year = year;
    s.hour = hour;
    s.threshold = "0";
    const HourRecordCounts counts = CountHourRecordValues(c.context.caseFolder);
    EXPECT_EQ(counts.generator, 3);
    const fs::path programs = fs::path(TARVOLEN_PATH).parent_path();
    std::vector<std::string> argv = DCPostContArgv(programs.string(), c.context.caseFolder, s, counts);
    DCPostContRun run;
    std::string error, status;
    ASSERT_TRUE(run.Start(SystemLauncher(), argv, c.context.caseFolder, error)) << error;
    for (int i = 0; i < 1200 && run.Tick(status); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(run.Running());
    ASSERT_TRUE(PostContSucceeded(c.context.caseFolder)) << c.Read("Tarvolen_Log.txt");

    const std::string bin = c.context.caseFolder + "/PostContResults.bin";
    const auto events = ReadPostContResults(bin);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Contingency # 1");
    ASSERT_EQ(events[0].items.size(), 1u);
    EXPECT_EQ(events[0].items[0].from, 101);
    EXPECT_EQ(events[0].items[0].to, 102);
    const std::string xlsx = c.context.caseFolder + "/PostContResults.xlsx";
    WritePostContWorkbook(bin, c.context.caseFolder + "/VLimitChk_Cont.DAT", xlsx);
    EXPECT_TRUE(fs::exists(xlsx));
}
