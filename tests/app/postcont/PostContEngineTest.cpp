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
#include "app/schema/ParameterCatalogue.h"
#include "common/results/ResultFileLayout.h"

using namespace tq::app;
namespace fs = std::filesystem;

namespace {

// The ring's finished hour with the post-contingency tables made; its year
// (0 when the case could not be made).
int PrepareRing(ExchangeCase& c, int hour) {
    const int year = tq::exchange::PrepareRingHour(c, hour);
    ScriptedPrompt prompt;
    return year != 0 && PreparePostContTables(c.Db(), prompt, c.context.caseFolder) ? year : 0;
}

// Runs the engine's DC analysis the way the form starts it, to its end.
void RunDCAnalysis(ExchangeCase& c, const PostContSettings& s, int expectedGeneratorValues = -1) {
    const HourRecordCounts counts = CountHourRecordValues(c.context.caseFolder);
    if (expectedGeneratorValues >= 0) EXPECT_EQ(counts.generator, expectedGeneratorValues);
    const fs::path programs = fs::path(TARVOLEN_PATH).parent_path();
    DCPostContRun run;
    std::string error, status;
    ASSERT_TRUE(run.Start(SystemLauncher(), DCPostContArgv(programs.string(), c.context.caseFolder, s, counts),
                          c.context.caseFolder, error))
        << error;
    for (int i = 0; i < 1200 && run.Tick(status); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(run.Running());
}

}  // namespace

// The run reads the hour's unit records with the flags SimulationControl.txt
// names: the fixture's three values per unit, and the value a case made from
// the template carries (sixteen flags, the later ones off: fifteen values).
TEST(PostContEngine, DCRunOfAnEditedEventThroughTheEngine) {
    const std::string templateFlags = tq::schema::FindParameter(201)->value;
    ASSERT_EQ(templateFlags, "1111101111111111");
    struct Case {
        std::string flags;  // empty: the fixture's control file
        int values;
    };
    for (const Case& k : {Case{"", 3}, Case{templateFlags, 15}}) {
        SCOPED_TRACE(k.flags);
        ExchangeCase c;
        const int hour = 30;
        const int year = PrepareRing(c, hour);
        ASSERT_NE(year, 0);
        ScriptedPrompt prompt;
        PostContEventEditor editor;
        ASSERT_TRUE(editor.Load(c.Db(), prompt, ""));
        bool found = false;
        for (auto& b : editor.branches)
            if (b.cols.at(0) == "101" && b.cols.at(2) == "102") found = b.selected = true;
        ASSERT_TRUE(found);
        editor.AddBranches();
        ASSERT_TRUE(editor.Apply(c.Db(), prompt));
        c.builder.Close();
        // The finished run's SimulationControl.txt (and its unit records).
        if (k.flags.empty()) {
            c.Write("SimulationControl.txt", hourfiles::ControlFile(false));
        } else {
            c.Write("SimulationControl.txt", "\"Hour Var Selection Generator\" " + k.flags +
                                                 "\r\n\"Hour Var Selection ARZ\" 00000000001\r\n");
            // Generation is the 5th value, variable 9 the 8th, commitment the 10th.
            std::vector<float> record(1 + 2 * 15, 0.0f);
            record[0] = 25.0f;
            for (int u = 0; u < 2; ++u) {
                float* own = record.data() + 1 + 15 * u;
                own[4] = u == 0 ? 100.0f : 80.0f;
                own[7] = 1.0f;
                own[9] = 1.0f;
            }
            hourfiles::File{{year, 1, 1, year, 12, 31}, 2,
                            hourfiles::GeneratorDirectory({{"U101", 101, "1"}, {"U103", 103, "1"}}), 4 * record.size(),
                            {{hour, record}}}
                .Write(c.context.caseFolder + "/" +
                           tq::results::ResultFileName(tq::results::ResultFile::HourlyGenerator, year, false),
                       8760);
        }

        PostContSettings s;
        s.year = year;
        s.hour = hour;
        s.threshold = "0";
        RunDCAnalysis(c, s, k.values);
        if (HasFatalFailure()) return;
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
}

// Without an active event the engine succeeds with an empty results file
// that holds no event, in a log of its own.
TEST(PostContEngine, ARunWithoutEventsHasNothingToAnalyse) {
    ExchangeCase c;
    const int hour = 30;
    const int year = PrepareRing(c, hour);
    ASSERT_NE(year, 0);
    EXPECT_EQ(c.Db().Scalar("SELECT COUNT(*) FROM PostContingency WHERE Active <> 0").AsInt64(), 0);
    c.builder.Close();
    c.Write("SimulationControl.txt", hourfiles::ControlFile(false));
    c.Write("Tarvolen_Log.txt", "The study's own lines.\n");
    PostContSettings s;
    s.year = year;
    s.hour = hour;
    RunDCAnalysis(c, s);
    if (HasFatalFailure()) return;
    const std::string log = c.Read("Tarvolen_Log.txt");
    ASSERT_TRUE(PostContSucceeded(c.context.caseFolder)) << log;
    EXPECT_TRUE(ReadPostContResults(c.context.caseFolder + "/PostContResults.bin").empty());
    EXPECT_EQ(log.rfind("Tarvolen Starting...\n", 0), 0u) << log;
    EXPECT_EQ(log.find("No active post-contingency event to analyse."), std::string::npos) << log;
    EXPECT_EQ(fs::file_size(c.context.caseFolder + "/PostContResults.bin"), 0u);
}

