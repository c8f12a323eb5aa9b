// The RTS-GMLC year through the engine, built and run once: every bus of
// the year's HourlyBus file is listed; the units' study generation agrees
// with tqsummary's energy by fuel, and the areas' generation adds up to the
// system's. Slow: it runs only with TQ_SLOW_TESTS=1 (the ctest entry
// app_results_rts_year, label "slow"), and is skipped without the public
// data.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "app/core/results/SummaryViews.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "engine/core/TempFolder.h"
#include "engine/fixtures/ProgramRun.h"
#include "tools/tqsummary/ResultSummary.h"

namespace tq::app {
namespace {

class RtsGmlcYearSlow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* slow = std::getenv("TQ_SLOW_TESTS");
        if (!slow || std::string(slow) != "1") {
            skip = "slow: set TQ_SLOW_TESTS=1";
            return;
        }
        const std::string data = std::string(TQ_SHARED_DATA_DIR) + "/rts-gmlc";
        if (!std::filesystem::is_directory(data + "/SourceData")) {
            skip = "RTS-GMLC data not found at " + data;
            return;
        }
        work = std::make_unique<TempFolder>();
        folder = work->File("rts") + "/";
        const ProgramOutcome built =
            RunProgram(TQ_PYTHON3_PATH, work->Path(),
                       {std::string(TQ_EXAMPLES_DIR) + "/rts-gmlc/build_case.py", folder, "--data", data,
                        "--tqschema", TQSCHEMA_PATH});
        if (built.exitCode != 0) {
            failure = built.console;
            return;
        }
        const ProgramOutcome run = RunProgram(TARVOLEN_PATH, folder, {folder + "TQ Case Template.mdb"});
        if (run.exitCode != 0) failure = run.console;
    }
    static void TearDownTestSuite() { work.reset(); }
    void SetUp() override {
        if (!skip.empty()) GTEST_SKIP() << skip;
        ASSERT_TRUE(failure.empty()) << failure;
    }
    static std::string skip, failure, folder;
    static std::unique_ptr<TempFolder> work;
};
std::string RtsGmlcYearSlow::skip, RtsGmlcYearSlow::failure, RtsGmlcYearSlow::folder;
std::unique_ptr<TempFolder> RtsGmlcYearSlow::work;

TEST_F(RtsGmlcYearSlow, BusListHoldsEveryBusOfTheHourlyFile) {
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

// The data rows of the first ("mixed") block of a summary file: fields 1 to
// `columns` of each, as numbers.
std::vector<std::vector<double>> MixedRows(const std::string& path, std::size_t columns) {
    std::vector<std::vector<double>> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int block = 0;
    bool header = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("================", 0) == 0 && line.find("Peak") != std::string::npos) {
            ++block;
            header = true;
            continue;
        }
        if (block != 1 || line.empty()) continue;
        if (header) {  // the block's header line
            header = false;
            continue;
        }
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string c; std::getline(fields, c, ',');) f.push_back(c);
        if (f.size() <= columns) continue;
        auto& v = out.emplace_back();
        for (std::size_t i = 1; i <= columns; ++i) v.push_back(std::strtod(f[i].c_str(), nullptr));
    }
    return out;
}

TEST_F(RtsGmlcYearSlow, UnitAndAreaSummariesAgreeWithTheRun) {
    AppContext context;
    context.CasePath = folder.substr(0, folder.size() - 1);
    context.CaseConnection.Open(folder + "TQ Case Template.mdb", db::OpenMode::ReadOnly);
    ScriptedPrompt prompt;
    RecordedChartWindows charts;
    TimeOfUse tou;
    tou.LoadHolidays(context.CaseConnection);
    tou.LoadSettings(context.CaseConnection);
    std::string error;

    // Every unit's study generation less its pumping: tqsummary's energy.
    const StudySettings units = StudySettings::Read(context.CasePath, ElementKind::Generator);
    const int year = units.Years().front();
    ElementListModel unitList(ElementKind::Generator);
    ASSERT_TRUE(RefreshGenerators(context.CaseConnection, {units, year, "1"}, {}, {}, unitList, prompt, error))
        << error;
    unitList.AddAll();
    PlotOptions unitOptions(ElementKind::Generator, GeneratorCaptions(), units.TrialChoices());
    const OleDateTime start(units.startYear, units.startMonth, units.startDay),
        end(units.endYear, units.endMonth, units.endDay);
    ViewServices services{context, prompt, charts, tou, {}, {}, folder + "RtsUnitStudy.csv", {}};
    ASSERT_TRUE(generator_view::ExportSummary({units, unitOptions, unitList, year, start, end}, services, false, true));
    double net = 0;
    for (const auto& v : MixedRows(folder + "RtsUnitStudy.csv", 17)) net += v[15] - v[16];  // Total Gen - Pumping
    std::vector<YearSummary> years;
    ASSERT_TRUE(SummarizeRun(folder, years, error)) << error;
    double fuels = 0;
    for (const auto& y : years)
        for (const auto& [fuel, gwh] : y.energyByFuelGWh) fuels += gwh * 1000.0;
    ASSERT_GT(fuels, 0);
    EXPECT_NEAR(net, fuels, 1e-4 * std::fabs(fuels));

    // The three areas' generation is the system's.
    double areas = 0, system = 0;
    for (int code : {1, 4}) {
        const AggregateKind& kind = *AggregateKindOf(code);
        const StudySettings s = StudySettings::Read(context.CasePath, kind);
        ElementListModel list(kind);
        ASSERT_TRUE(RefreshAggregates({s, year, "1"}, list, error)) << error;
        list.AddAll();
        PlotOptions options(ElementKind::Aggregate, AggregateCaptions(code), s.TrialChoices());
        services.autoOutputPath = folder + "Rts" + kind.name + "Study.csv";
        ASSERT_TRUE(aggregate_view::ExportSummary({s, options, list, year, start, end}, services, false, true));
        const auto rows = MixedRows(services.autoOutputPath, 7);
        if (code == 1) EXPECT_EQ(rows.size(), 3u);
        for (const auto& v : rows) (code == 1 ? areas : system) += v[6];  // Total Generation (MWh)
    }
    EXPECT_NEAR(areas, system, 1e-6 * std::fabs(system) + 1.0);
}

}  // namespace
}  // namespace tq::app
