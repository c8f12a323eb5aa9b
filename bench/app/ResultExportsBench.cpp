// Element-view exports at full size, each beside the cost of reading the
// same hour records in order (R) and of writing the same bytes from memory
// (W):
//  (a) the LMP export of every bus of a synthetic leap year, 2,000 buses,
//      K = 8 (target E <= 3 x (R + W));
//  (b) the line study summary of 3,000 lines, K = 4 (target E <= 4 x (R + W)).
// The result files are sparse (their values read as zeros) and read once
// before the timings, so that both E and R read from the page cache; each
// figure is the best of three runs.
//
//   result_exports_bench [work folder]   (default: a temporary folder)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/results/ElementViews.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/prompt/Prompt.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace tq;

namespace {

double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// The best of three runs of f (seconds).
template <class F>
double Best(F&& f) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) best = std::min(best, f());
    return best;
}

void Append(std::string& b, std::int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
void Append(std::string& b, float v) { b.append(reinterpret_cast<const char*>(&v), 4); }
void Field(std::string& b, const std::string& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, '\0');
    b += f;
}

// Header and directory, then the file made `bytes` long (sparse).
void WriteSparse(const std::string& path, const std::string& head, std::int64_t bytes) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << head;
    }
    if (::truncate(path.c_str(), static_cast<off_t>(bytes)) != 0) std::perror("truncate");
}

double ReadAll(const app::StudySettings& s, app::ElementKind kind, int year) {
    const auto t = Clock::now();
    app::ResultFileAccess f;
    std::string error;
    if (!f.OpenHourly(s.HourlyPath(year), kind, s.map.values, error)) std::fprintf(stderr, "%s\n", error.c_str());
    std::vector<float> record;
    const std::int64_t hours = static_cast<std::int64_t>(results::DaysCovered(f.Header())) * 24;
    for (std::int64_t h = 0; h < hours; ++h) f.ReadRecord(h, record, error);
    return Seconds(t);
}

double WriteBack(const std::string& path, const std::string& copy) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    const auto t = Clock::now();
    std::string error;
    app::WriteTextFile(copy, bytes, error);
    return Seconds(t);
}

void Report(const char* what, double e, double r, double w, double target) {
    std::printf("%s: E %.3f s, R %.3f s, W %.3f s, E/W %.2f, E/R %.2f, E/(R+W) %.2f (target <= %.0f)\n", what, e, r,
                w, e / w, e / r, e / (r + w), target);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("tq_exports_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    app::AppContext context;
    context.CasePath = dir.string();
    app::HeadlessPrompt prompt([](const std::string& t) { std::fprintf(stderr, "%s\n", t.c_str()); });
    app::RecordedChartWindows charts;
    app::TimeOfUse tou;
    tou.SetWindows(7, 23, 7, 23, 0, 0, 6, false);
    tou.SetHolidays({});
    {
        std::ofstream control(dir / "SimulationControl.txt", std::ios::binary);
        control << "\"Simulation Start Date\" 1/1/2012\r\n\"Simulation End Date\" 12/31/2012\r\n"
                   "\"Monte Carlo Simulation\" 0\r\n\"Number of Monte Carlo Trials\" 1\r\n"
                   "\"Hour Var Selection Bus\" 11111111\r\n\"Hour Var Selection Line\" 1111\r\n";
    }

    // (a) buses.
    {
        const int n = 2000, k = 8;
        const app::StudySettings s = app::StudySettings::Read(dir.string(), app::ElementKind::Bus);
        std::string head;
        for (int v : {2012, 1, 1, 2012, 12, 31, n}) Append(head, static_cast<std::int32_t>(v));
        std::vector<app::ElementRow> rows;
        for (int b = 0; b < n; ++b) {
            Append(head, static_cast<std::int32_t>(1000 + b));
            Append(head, 138.0f);
            Field(head, "BUS " + std::to_string(b), 20);
            rows.push_back({{std::to_string(1000 + b), "BUS " + std::to_string(b), "138", "NA"}, ""});
        }
        WriteSparse(s.HourlyPath(2012), head,
                    static_cast<std::int64_t>(head.size()) + 8784LL * 4 * (static_cast<std::int64_t>(n) * k + 1));
        app::ElementListModel model(app::ElementKind::Bus);
        model.SetAvailable(rows);
        model.AddAll();
        app::PlotOptions options(app::ElementKind::Bus, s.map, s.TrialChoices());
        const app::ViewState view{s, options, model, 2012, OleDateTime(2012, 1, 1), OleDateTime(2012, 12, 31)};
        app::ViewServices services{context, prompt, charts, tou, {}, {}, (dir / "bus.csv").string(), {}};
        ReadAll(s, app::ElementKind::Bus, 2012);  // the file in the page cache for both
        const double e = Best([&] {
            const auto t = Clock::now();
            app::bus_view::ExportHourly(view, services);
            return Seconds(t);
        });
        Report("(a) LMP export, 2,000 buses, K 8, 8,784 hours", e, Best([&] { return ReadAll(s, app::ElementKind::Bus, 2012); }),
               Best([&] { return WriteBack((dir / "bus.csv").string(), (dir / "bus_copy.csv").string()); }), 3);
        fs::remove(s.HourlyPath(2012));
    }
    // (b) lines.
    {
        const int n = 3000, k = 4;
        const app::StudySettings s = app::StudySettings::Read(dir.string(), app::ElementKind::Line);
        std::string head;
        for (int v : {2012, 1, 1, 2012, 12, 31, n}) Append(head, static_cast<std::int32_t>(v));
        std::vector<app::ElementRow> rows;
        for (int b = 0; b < n; ++b) {
            Append(head, static_cast<std::int32_t>(1000 + b));
            Append(head, static_cast<std::int32_t>(5000 + b));
            Field(head, "1", 2);
            Append(head, 100.0f);
            rows.push_back({{std::to_string(b), std::to_string(1000 + b), "F", std::to_string(5000 + b), "T", "1", "0",
                             "0"},
                            ""});
        }
        WriteSparse(s.HourlyPath(2012), head,
                    static_cast<std::int64_t>(head.size()) + 8784LL * 4 * static_cast<std::int64_t>(n) * k);
        app::ElementListModel model(app::ElementKind::Line);
        model.SetAvailable(rows);
        model.AddAll();
        app::PlotOptions options(app::ElementKind::Line, s.map, s.TrialChoices());
        const app::ViewState view{s, options, model, 2012, OleDateTime(2012, 1, 1), OleDateTime(2012, 12, 31)};
        app::ViewServices services{context, prompt, charts, tou, {}, {}, (dir / "lines.csv").string(), {}};
        ReadAll(s, app::ElementKind::Line, 2012);
        const double e = Best([&] {
            const auto t = Clock::now();
            app::line_view::ExportSummary(view, services, false, true);
            return Seconds(t);
        });
        Report("(b) line study summary, 3,000 lines, K 4", e,
               Best([&] { return ReadAll(s, app::ElementKind::Line, 2012); }),
               Best([&] { return WriteBack((dir / "lines.csv").string(), (dir / "lines_copy.csv").string()); }), 4);
        fs::remove(s.HourlyPath(2012));
    }
    if (argc <= 1) fs::remove_all(dir);
    return 0;
}
