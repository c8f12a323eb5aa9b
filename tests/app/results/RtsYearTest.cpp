// The RTS-GMLC year through the engine and the result views: every bus of
// the year's HourlyBus file is listed; the LMP export of every listed bus
// holds the file's values hour by hour; the line list's and the study
// summary's congestion hours of every line follow the hourly file, each by its
// own rule; the units' study generation
// agrees with tqsummary's energy by fuel, and the areas' generation adds up
// to the system's. Slow: it runs only with
// TQ_SLOW_TESTS=1 (the ctest entry app_results_rts_year, label "slow"), and
// is skipped without the public data. The case is built and run once.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/ElementViews.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/results/PlotOptions.h"
#include "app/core/results/PlotRequest.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "app/core/results/SummaryViews.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "ExportLines.h"
#include "common/db/Connection.h"
#include "engine/core/TempFolder.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/RtsCase.h"
#include "tools/tqsummary/ResultSummary.h"

namespace tq::app {
namespace {

// The case folder of the year's run (with its closing "/"), or why there is
// none: the first test to ask builds and runs it.
struct RtsRun {
    std::string folder, skip, failure;
};

const RtsRun& YearRun() {
    static TempFolder work;
    static const RtsRun run = [] {
        RtsRun r;
        const char* slow = std::getenv("TQ_SLOW_TESTS");
        if (!slow || std::string(slow) != "1") {
            r.skip = "slow: set TQ_SLOW_TESTS=1";
            return r;
        }
        const std::string data = RtsDataFolder();
        if (!std::filesystem::is_directory(data + "/SourceData")) {
            r.skip = "RTS-GMLC data not found at " + data;
            return r;
        }
        const std::string folder = work.File("rts") + "/";
        const ProgramOutcome built = BuildRtsCase(work.Path(), folder, data);
        if (built.exitCode != 0) {
            r.failure = built.console;
            return r;
        }
        const ProgramOutcome ran = RunProgram(TARVOLEN_PATH, folder, {folder + "TQ Case Template.mdb"});
        if (ran.exitCode != 0) {
            r.failure = ran.console;
            return r;
        }
        r.folder = folder;
        return r;
    }();
    return run;
}

#define NEED_YEAR_RUN()                                            \
    const RtsRun& rts = YearRun();                                 \
    if (!rts.skip.empty()) GTEST_SKIP() << rts.skip;               \
    ASSERT_TRUE(rts.failure.empty()) << rts.failure;               \
    const std::string folder = rts.folder

using testing::FileLines;
using testing::CsvCells;

TEST(RtsGmlcYearSlow, BusListHoldsEveryBusOfTheHourlyFile) {
    NEED_YEAR_RUN();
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

// The exports of the views on the year, as the window makes them.
class RtsViews {
public:
    explicit RtsViews(const std::string& folder) : db(folder + "TQ Case Template.mdb", db::OpenMode::ReadOnly) {
        context.CasePath = folder.substr(0, folder.size() - 1);
        tou.LoadHolidays(db);
        tou.LoadSettings(db);
    }
    ViewServices Services(const std::string& path) { return {context, prompt, charts, tou, {}, {}, path, {}}; }
    static void CheckOnly(PlotOptions& options, const std::string& caption) {
        options.checked.assign(options.checked.size(), false);
        const auto& captions = options.Captions();
        for (std::size_t i = 0; i < captions.size() && i < options.checked.size(); ++i)
            if (captions[i] == caption) options.checked[i] = true;
    }

    db::Connection db;
    AppContext context;
    ScriptedPrompt prompt;
    RecordedChartWindows charts;
    TimeOfUse tou;
};

TEST(RtsGmlcYearSlow, LmpExportOfEveryBusEqualsTheHourlyFile) {
    NEED_YEAR_RUN();
    RtsViews v(folder);
    const StudySettings s = StudySettings::Read(folder, ElementKind::Bus);
    const int year = s.Years().front();
    ElementListModel model(ElementKind::Bus);
    std::string error;
    ASSERT_TRUE(RefreshBuses(v.db, {s, year, "1"}, {}, {}, model, v.prompt, error)) << error;
    model.AddAll();
    PlotOptions options(ElementKind::Bus, s.map, s.TrialChoices());
    RtsViews::CheckOnly(options, "LMP ($/MWh)");
    YearSelection selection;
    ASSERT_TRUE(SelectYear(s, year, selection, error)) << error;
    const ViewState view{s, options, model, year, selection.fileStart, selection.fileEnd};
    ViewServices services = v.Services(folder + "LMP.csv");
    ASSERT_TRUE(bus_view::ExportHourly(view, services)) << ::testing::PrintToString(v.prompt.Messages());

    // Elements as columns: the title, the bus numbers and names, then one
    // line per hour.
    const auto lines = FileLines(folder + "LMP.csv");
    const std::size_t hours = static_cast<std::size_t>(PeriodHours(selection.fileStart, selection.fileEnd));
    EXPECT_EQ(hours, 8784u);  // 2020 is a leap year
    std::size_t head = 0;
    while (head < lines.size() && lines[head].rfind(",,BusNumber,", 0) != 0) ++head;
    ASSERT_LT(head + 1, lines.size());
    EXPECT_EQ(lines[head + 1].rfind("Date,Hour,TOU,", 0), 0u);
    ASSERT_EQ(lines.size(), head + 2 + hours);
    const auto ids = CsvCells(lines[head]);
    ResultFileAccess hourly;
    ASSERT_TRUE(hourly.OpenHourly(s.HourlyPath(year), ElementKind::Bus, s.map.values, error)) << error;
    std::map<std::string, std::int64_t> element;
    for (std::size_t i = 0; i < hourly.Directory().buses.size(); ++i)
        element[std::to_string(hourly.Directory().buses[i].busId)] = static_cast<std::int64_t>(i);
    ASSERT_EQ(ids.size(), 3 + model.Selected().size());
    const int lmp = s.map.Position(1), k = hourly.ValuesPerElement();
    std::vector<float> record;
    std::size_t differing = 0;
    for (std::size_t h = 0; h < hours; ++h) {
        ASSERT_TRUE(hourly.ReadRecord(TrialHourOffset(selection.file, 1) + static_cast<std::int64_t>(h), record, error))
            << error;
        const auto cells = CsvCells(lines[head + 2 + h]);
        ASSERT_EQ(cells.size(), ids.size()) << h;
        for (std::size_t c = 3; c < ids.size(); ++c) {
            const float value = record[static_cast<std::size_t>(1 + element.at(ids[c]) * k + lmp - 1)];
            if (cells[c] != GeneralSingle(value) && ++differing < 10)
                ADD_FAILURE() << "hour " << h + 1 << ", bus " << ids[c] << ": " << cells[c] << " vs " << value;
        }
    }
    EXPECT_EQ(differing, 0u);
}

// With the lines' limits enforced, lines bind: the line list's congestion
// hours (the branch summary's, counted by the engine where the shadow price
// is above 1e-6 in size) equal those hours of the hourly file, and the study
// summary's congestion hours equal the hours of the hourly file whose
// congestion cost is above 0, its own rule. A line at its limit whose shadow
// price is only the solver's rounding (1e-9 $/MWh, a congestion cost of
// 1e-6 $) counts in the second and not in the first.
TEST(RtsGmlcYearSlow, StudyCongestionHoursFollowTheHourlyFile) {
    NEED_YEAR_RUN();
    RtsViews v(folder);
    const StudySettings s = StudySettings::Read(folder, ElementKind::Line);
    const int year = s.Years().front();
    ElementListModel model(ElementKind::Line);
    std::string error;
    ASSERT_TRUE(RefreshLines(v.db, {s, year, "1"}, true, {}, {}, model, v.prompt, error)) << error;
    model.AddAll();
    ASSERT_FALSE(model.Selected().empty());
    // TCH of the list (the branch summary file) by from bus, to bus and circuit.
    using Key = std::tuple<std::string, std::string, std::string>;
    std::map<Key, double> listed;
    double congested = 0;
    for (const ElementRow& r : model.Selected()) {
        listed[{r.cells[1], r.cells[3], r.cells[5]}] = std::stod(r.cells[6]);
        congested += std::stod(r.cells[6]);
    }
    // The same counts from the hourly file, by both rules.
    ResultFileAccess hourly;
    ASSERT_TRUE(hourly.OpenHourly(s.HourlyPath(year), ElementKind::Line, s.map.values, error)) << error;
    const auto& lineDir = hourly.Directory().branches;
    const std::size_t k = static_cast<std::size_t>(hourly.ValuesPerElement());
    const std::size_t priceAt = static_cast<std::size_t>(s.map.Position(2) - 1);
    const std::size_t costAt = static_cast<std::size_t>(s.map.Position(3) - 1);
    std::map<Key, double> priced, costed;
    YearSelection selection;
    ASSERT_TRUE(SelectYear(s, year, selection, error)) << error;
    const std::int64_t hours = PeriodHours(selection.fileStart, selection.fileEnd);
    std::vector<float> record;
    for (std::int64_t h = 0; h < hours; ++h) {
        ASSERT_TRUE(hourly.ReadRecord(TrialHourOffset(selection.file, 1) + h, record, error)) << error;
        for (std::size_t b = 0; b < lineDir.size(); ++b) {
            const Key key{std::to_string(lineDir[b].branch.fromBus), std::to_string(lineDir[b].branch.toBus),
                          lineDir[b].branch.circuit};
            priced[key] += std::fabs(record[b * k + priceAt]) > 1e-6f ? 1 : 0;
            costed[key] += record[b * k + costAt] > 0.0f ? 1 : 0;
        }
    }
    for (const auto& [key, tch] : listed) EXPECT_EQ(tch, priced[key]) << std::get<0>(key) << "_" << std::get<1>(key);
    EXPECT_GT(congested, 1000.0) << "the limits bind";

    PlotOptions options(ElementKind::Line, s.map, s.TrialChoices());
    const ViewState view{s, options, model, year, selection.fileStart, selection.fileEnd};
    ViewServices services = v.Services(folder + "StudySummary_Branch_.csv");
    ASSERT_TRUE(line_view::ExportSummary(view, services, false, true))
        << ::testing::PrintToString(v.prompt.Messages());
    const auto lines = FileLines(folder + "StudySummary_Branch_.csv");
    // The first section: on- and off-peak hours mixed.
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind("From_Bus_ID,", 0) != 0) ++at;
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(CsvCells(lines[at])[8], "Congestion Hours (Hrs)");
    std::size_t rows = 0;
    double exported = 0;
    for (++at; at < lines.size() && !lines[at].empty(); ++at, ++rows) {
        const auto c = CsvCells(lines[at]);
        ASSERT_GE(c.size(), 9u) << lines[at];
        // The circuit is written two characters wide ("1 ").
        EXPECT_EQ(c[4].size(), 2u) << lines[at];
        const Key key{c[0], c[2], c[4].substr(0, c[4].find_last_not_of(' ') + 1)};
        ASSERT_NE(listed.find(key), listed.end()) << lines[at];
        EXPECT_EQ(std::stod(c[8]), costed[key]) << lines[at];
        EXPECT_GE(std::stod(c[8]), listed[key]) << lines[at];
        exported += std::stod(c[8]);
    }
    EXPECT_EQ(rows, model.Selected().size());
    std::printf("RTS-GMLC %d: %zu lines, %g congestion hours in the list (shadow price), %g in the study summary "
                "(congestion cost)\n",
                year, rows, congested, exported);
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

TEST(RtsGmlcYearSlow, UnitAndAreaSummariesAgreeWithTheRun) {
    NEED_YEAR_RUN();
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
