// The RTS-GMLC year through the engine and the bus refresh: every bus of
// the year's HourlyBus file is listed. Slow: it runs only with
// TQ_SLOW_TESTS=1 (the ctest entry app_results_rts_year, label "slow"), and
// is skipped without the public data.
#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "app/core/results/ElementQueries.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "engine/core/TempFolder.h"
#include "engine/fixtures/ProgramRun.h"

namespace tq::app {
namespace {

TEST(RtsGmlcYearSlow, BusListHoldsEveryBusOfTheHourlyFile) {
    const char* slow = std::getenv("TQ_SLOW_TESTS");
    if (!slow || std::string(slow) != "1") GTEST_SKIP() << "slow: set TQ_SLOW_TESTS=1";
    const std::string data = std::string(TQ_SHARED_DATA_DIR) + "/rts-gmlc";
    if (!std::filesystem::is_directory(data + "/SourceData")) GTEST_SKIP() << "RTS-GMLC data not found at " << data;
    TempFolder work;
    const std::string folder = work.File("rts") + "/";
    const ProgramOutcome built =
        RunProgram(TQ_PYTHON3_PATH, work.Path(),
                   {std::string(TQ_EXAMPLES_DIR) + "/rts-gmlc/build_case.py", folder, "--data", data, "--tqschema",
                    TQSCHEMA_PATH});
    ASSERT_EQ(built.exitCode, 0) << built.console;
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, folder, {folder + "TQ Case Template.mdb"});
    ASSERT_EQ(run.exitCode, 0) << run.console;
    const StudySettings s = StudySettings::Read(folder, ElementKind::Bus);
    const int year = s.Years().front();
    ResultFileAccess hourly;
    std::string error;
    ASSERT_TRUE(hourly.OpenHourly(s.HourlyPath(year), ElementKind::Bus, s.map.values, error)) << error;
    db::Connection db(folder + "TQ Case Template.mdb", db::OpenMode::ReadOnly);
    ElementListModel model(ElementKind::Bus);
    ScriptedPrompt prompt;
    ASSERT_TRUE(RefreshBuses(db, {s, year, "1"}, {}, {}, model, prompt, error)) << error;
    ASSERT_GT(hourly.Count(), 0);
    EXPECT_EQ(model.Available().size(), static_cast<std::size_t>(hourly.Count()));
    std::set<std::string> listed;
    for (const ElementRow& r : model.Available()) listed.insert(r.cells[0]);
    for (const auto& b : hourly.Directory().buses) EXPECT_TRUE(listed.count(std::to_string(b.busId))) << b.busId;
}

}  // namespace
}  // namespace tq::app
