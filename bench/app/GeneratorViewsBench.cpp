// Unit and aggregate views at full size, each beside the cost of reading the
// same hour records in order (R) and of writing the same bytes from memory
// (W):
//  (a) the one-variable hourly export of every unit of a synthetic leap
//      year, 1,000 units, K = 26 (target E <= 3 x (R + W));
//  (b) the study summary of the same units (target E <= 5 x R);
//  (c) the all-trials export with statistics of 20 areas, K = 4, 100 trials
//      (target E <= 3 x (R + W));
//  (d) a chart of 10 units of (a)'s year (target E <= 3 x R).
// With a finished RTS-GMLC run folder as second argument, (a) and (b) are
// measured on its year too. The synthetic files are sparse (their values
// read as zeros) and read once before the timings, so that E and R both read
// from the page cache; each figure is the best of three runs.
//
//   generator_views_bench [work folder [RTS-GMLC case folder]]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ResultFilesBench.h"
#include "app/core/results/AggregateAccess.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/results/SummaryViews.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;
using namespace tq;
using namespace result_bench;

namespace {

// Every hour record of trials 1..trials of a unit file.
double ReadUnits(const std::string& path, const app::ExpandedVariables& vars, int trials = 1) {
    const auto t = Clock::now();
    app::GeneratorFile f;
    std::string error;
    if (!f.Open(path, vars, error)) std::fprintf(stderr, "%s\n", error.c_str());
    std::vector<float> record;
    float price = 0;
    const std::int64_t hours = static_cast<std::int64_t>(results::DaysCovered(f.Header())) * 24 * trials;
    for (std::int64_t h = 0; h < hours; ++h) f.ReadRecord(h, price, record, error);
    return Seconds(t);
}

double ReadAggregates(const std::string& path, const app::AggregateKind& kind, const app::ExpandedVariables& vars,
                      int trials) {
    const auto t = Clock::now();
    app::AggregateFile f;
    std::string error;
    if (!f.Open(path, kind, vars, error)) std::fprintf(stderr, "%s\n", error.c_str());
    std::vector<float> record;
    const std::int64_t hours = static_cast<std::int64_t>(results::DaysCovered(f.Header())) * 24 * trials;
    for (std::int64_t h = 0; h < hours; ++h) f.ReadRecord(h, record, error);
    return Seconds(t);
}

void Report(const char* what, double e, double r, double w, double target, bool withW = true) {
    if (withW)
        std::printf("%s: E %.3f s, R %.3f s, W %.3f s, E/W %.2f, E/R %.2f, E/(R+W) %.2f (target <= %.0f)\n", what, e,
                    r, w, e / w, e / r, e / (r + w), target);
    else
        std::printf("%s: E %.3f s, R %.3f s, E/R %.2f (target <= %.0f)\n", what, e, r, e / r, target);
}

// (a) and (b) on the unit file of a case folder.
void UnitFigures(const std::string& label, app::AppContext& context, app::Prompt& prompt,
                 app::RecordedChartWindows& charts, const app::TimeOfUse& tou, const fs::path& out,
                 std::vector<app::ElementRow> rows, bool chart) {
    const app::StudySettings s = app::StudySettings::Read(context.CasePath, app::ElementKind::Generator);
    const app::ExpandedVariables vars = app::ReadExpandedVariables(context.CasePath, app::ExpandedKind::Generator);
    const int year = s.startYear;
    app::ElementListModel model(app::ElementKind::Generator);
    model.SetAvailable(std::move(rows));
    model.AddAll();
    app::PlotOptions options(app::ElementKind::Generator, app::GeneratorCaptions(), s.TrialChoices());
    options.checked.assign(options.checked.size(), false);
    options.checked[4] = true;  // generation
    const OleDateTime start(s.startYear, s.startMonth, s.startDay), end(s.startYear, 12, 31);
    const app::ViewState view{s, options, model, year, start, end};
    app::ViewServices services{context, prompt, charts, tou, {}, {}, (out / "units.csv").string(), {}};
    const std::string hourly = s.HourlyPath(year);
    ReadUnits(hourly, vars);
    const double r = Best([&] { return ReadUnits(hourly, vars); });
    const double e = Best([&] {
        const auto t = Clock::now();
        app::generator_view::ExportHourly(view, services);
        return Seconds(t);
    });
    Report(("(a) one-variable export, " + label).c_str(), e, r,
           Best([&] { return WriteBack((out / "units.csv").string(), (out / "units_copy.csv").string()); }), 3);
    services.autoOutputPath = (out / "study.csv").string();
    const double eb = Best([&] {
        const auto t = Clock::now();
        app::generator_view::ExportSummary(view, services, false, true);
        return Seconds(t);
    });
    Report(("(b) study summary, " + label).c_str(), eb, r, 0, 5, false);
    if (!chart) return;
    // (d) ten units charted: the first ten of the list marked.
    const double ed = Best([&] {
        const auto t = Clock::now();
        app::generator_view::Plot(view, services);
        return Seconds(t);
    });
    Report(("(d) 10-unit chart, " + label).c_str(), ed, r, 0, 3, false);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("tq_genviews_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    app::AppContext context;
    context.CasePath = dir.string();
    app::HeadlessPrompt prompt([](const std::string& t) { std::fprintf(stderr, "%s\n", t.c_str()); });
    app::RecordedChartWindows charts;
    app::TimeOfUse tou;
    tou.SetWindows(7, 23, 7, 23, 0, 0, 6, false);
    tou.SetHolidays({});
    const auto control = [&](int mc, int trials) {
        std::ofstream c(dir / "SimulationControl.txt", std::ios::binary | std::ios::trunc);
        c << "\"Simulation Start Date\" 1/1/2012\r\n\"Simulation End Date\" 12/31/2012\r\n"
             "\"Monte Carlo Simulation\" "
          << mc << "\r\n\"Number of Monte Carlo Trials\" " << trials
          << "\r\n\"Hour Var Selection Generator\" 11111111111111111111111111\r\n"
             "\"Hour Var Selection ARZ\" 1111000000000000000000000000\r\n"
             "\"Emission Model Option\" 1\r\n\"Emission Group Type Indices\" 1\r\n"
             "\"Ancillary Service Type Index\" 100000\r\n";
    };

    // (a), (b), (d): 1,000 units, K = 26.
    {
        control(0, 1);
        const int n = 1000;
        const app::ExpandedVariables vars = app::ReadExpandedVariables(dir.string(), app::ExpandedKind::Generator);
        if (vars.values != 26) std::fprintf(stderr, "K is %d, not 26\n", vars.values);
        std::string head;
        for (int v : {2012, 1, 1, 2012, 12, 31, n}) Append(head, static_cast<std::int32_t>(v));
        std::vector<app::ElementRow> rows;
        for (int u = 0; u < n; ++u) {
            const std::string name = "UNIT" + std::to_string(u);
            Field(head, name, 20);
            Append(head, static_cast<std::int32_t>(100 + u));
            Field(head, "1", 2);
            rows.push_back({{name, std::to_string(100 + u), "B", "1", "138", "TM", "NA", std::to_string(u + 1)}, ""});
        }
        const std::string hourly = (dir / "HourlyGenerator_2012.bin").string();
        WriteSparse(hourly, head,
                    static_cast<std::int64_t>(head.size()) + 8784LL * 4 * (static_cast<std::int64_t>(n) * 26 + 1));
        UnitFigures("1,000 units, K 26, 8,784 hours", context, prompt, charts, tou, dir, rows, true);
        fs::remove(hourly);
    }
    // (c) 20 areas, K = 4, 100 trials, every hour of the year.
    {
        control(1, 100);
        const int n = 20, trials = 100;
        const app::AggregateKind& area = *app::AggregateKindOf(1);
        const app::StudySettings s = app::StudySettings::Read(dir.string(), area);
        const app::ExpandedVariables vars = app::ReadExpandedVariables(dir.string(), app::ExpandedKind::Aggregate);
        if (vars.values != 4) std::fprintf(stderr, "K is %d, not 4\n", vars.values);
        std::string head;
        for (int v : {2012, 1, 1, 2012, 12, 31, n}) Append(head, static_cast<std::int32_t>(v));
        std::vector<app::ElementRow> rows;
        for (int a = 0; a < n; ++a) {
            Append(head, static_cast<std::int32_t>(a + 1));
            Field(head, "AREA" + std::to_string(a), 20);
            Field(head, "R1", 20);
            rows.push_back({{std::to_string(a + 1), "AREA" + std::to_string(a), "R1"}, ""});
        }
        const std::string hourly = s.HourlyPath(2012);
        WriteSparse(hourly, head,
                    static_cast<std::int64_t>(head.size()) + 8784LL * trials * 4 * static_cast<std::int64_t>(n) * 4);
        app::ElementListModel model(area);
        model.SetAvailable(rows);
        model.AddAll();
        app::PlotOptions options(app::ElementKind::Aggregate, app::AggregateCaptions(1), s.TrialChoices());
        options.checked.assign(options.checked.size(), false);
        options.checked[1] = true;  // the load-weighted LMP
        options.trial = "All";
        const app::ViewState view{s, options, model, 2012, OleDateTime(2012, 1, 1), OleDateTime(2012, 12, 31)};
        app::ViewServices services{context, prompt, charts, tou, {}, {}, (dir / "areas.csv").string(), {}};
        ReadAggregates(hourly, area, vars, trials);
        const double r = Best([&] { return ReadAggregates(hourly, area, vars, trials); });
        const double e = Best([&] {
            const auto t = Clock::now();
            app::aggregate_view::ExportHourly(view, services, false);
            return Seconds(t);
        });
        Report("(c) all-trials export with statistics, 20 areas, K 4, 100 trials", e, r,
               Best([&] { return WriteBack((dir / "areas.csv").string(), (dir / "areas_copy.csv").string()); }), 3);
        fs::remove(hourly);
    }
    // The RTS-GMLC year of a finished run.
    if (argc > 2) {
        app::AppContext rts;
        rts.CasePath = argv[2];
        rts.CaseConnection.Open(std::string(argv[2]) + "/TQ Case Template.mdb", db::OpenMode::ReadOnly);
        const app::StudySettings s = app::StudySettings::Read(rts.CasePath, app::ElementKind::Generator);
        app::ElementListModel model(app::ElementKind::Generator);
        std::string error;
        app::RefreshGenerators(rts.CaseConnection, {s, s.startYear, "1"}, {}, {}, model, prompt, error);
        UnitFigures("RTS-GMLC year", rts, prompt, charts, tou, dir, model.Available(), false);
    } else {
        std::printf("RTS-GMLC year: not measured (give a finished run's case folder as second argument)\n");
    }
    if (argc <= 1) fs::remove_all(dir);
    return 0;
}
