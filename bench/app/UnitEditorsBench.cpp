// The unit editors' hot paths on the ACTIVSg cases: the maintenance scheduler
// over one region's units (case_ACTIVSg2000: every unit, eight area loads of
// 2016 from scenarios_ACTIVSg2000 written as EEI files, a seeded 'TQ'
// request per unit and some 'USER' rows) in ms and as a ratio to a floor in
// the same run (one sliding 24-hour minimum per request window); the same on
// case_ACTIVSg10k (its areas take the 2000 case's profiles in turn), whose
// figure is also given as a ratio to the 2000 case's; and the generator list
// opening on the 10k case against a plain SELECT of its rows.
#include "MatpowerCase.h"
#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/AppContext.h"
#include "app/core/units/MaintenanceScheduler.h"
#include "app/core/units/UnitList.h"
#include "app/prompt/Prompt.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The year of the scenario loads. It is a leap year, and 366 days of 24 hours give the 8784 below.
constexpr int kYear = 2016;
constexpr int kHours = 8784;

// Hourly loads of the scenario file's areas (1-based area number -> 8784 MW).
std::map<int, std::vector<double>> ReadScenarios(const std::string& path) {
    std::ifstream in(path);
    // The exception ends in main's handler, which prints it and returns 1.
    if (!in) throw std::runtime_error("cannot read " + path);
    std::map<int, std::vector<double>> loads;
    std::string line;
    while (std::getline(in, line)) {
        // Other change tables and plain text are skipped; a load row names this constant in its
        // third column.
        if (line.find("CT_TAREALOAD") == std::string::npos) continue;
        std::istringstream fields(line);
        std::string label, prob, table, area, col, type, value;
        // Splits at white space. The hour stands first, the area fourth and the load last.
        fields >> label >> prob >> table >> area >> col >> type >> value;
        const int hour = std::stoi(label), a = std::stoi(area);
        auto& v = loads[a];
        // The first row of an area creates its full year of zeros, so hours without a row stay 0.
        if (v.empty()) v.assign(kHours, 0.0);
        // Hours count from 1: label 5 goes to index 4, and labels outside the year are ignored.
        // std::stod stops at the first character that is not part of the number, so a semicolon
        // after the value does no harm.
        if (hour >= 1 && hour <= kHours) v[static_cast<std::size_t>(hour - 1)] = std::stod(value);
    }
    return loads;
}

// Writes two lines per day, each with twelve hourly values. The 366 days use up exactly 8784
// values, so the vector must hold at least kHours of them.
std::string EEIFile(const std::vector<double>& mw) {
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::string text;
    char head[32];
    std::size_t h = 0;
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= kDays[month - 1]; ++day)
            for (int half = 1; half <= 2; ++half) {
                // The head is 20 characters wide: the morning of 1 January 2016 gives 0101161 and
                // 13 blanks.
                std::snprintf(head, sizeof head, "%02d%02d%02d%d%-13s", month, day, kYear % 100, half, "");
                text += head;
                // h runs on across halves, days and months, which keeps the values in plain hour
                // order.
                for (int k = 0; k < 12; ++k) text += tq::app::FormatEEIValue(mw[h++], 12);
                text += "\r\n";
            }
    return text;
}

// Owns the case folder and deletes it when it goes out of scope. Build fills it by reference,
// since destroying a copy would delete the folder under the original.
struct BuiltCase {
    std::filesystem::path folder;
    int units = 0;
    ~BuiltCase() { std::filesystem::remove_all(folder); }
};

// One region with the case's areas, an EEI file per area, every unit with a
// 'TQ' request (and every tenth with a 'USER' row).
void Build(BuiltCase& built, const std::string& name, const matpower::Case& mc,
           const std::map<int, std::vector<double>>& profiles) {
    // The path is stored before any work starts, so the folder is also removed if a later step
    // throws.
    built.folder = std::filesystem::temp_directory_path() / ("tq_units_bench_" + name);
    std::filesystem::remove_all(built.folder);
    tq::schema::CreateCaseDatabase(built.folder.string());
    tq::db::Connection db((built.folder / "TQ Case Template.mdb").string());
    // All rows go in under one transaction; thousands of single commits would dominate the set-up.
    db.BeginTrans();
    db.Execute("INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1, 'R', 0)");
    // Deleting first makes the insert work whether or not the template already has the parameter.
    db.Execute("DELETE FROM SimulationControl WHERE ParameterID = 11");
    db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (11, 'Start', '1/1/2016')");
    std::map<long long, int> areaOfBus;
    std::set<int> areas;
    for (const auto& b : mc.bus) {
        // In a MATPOWER bus row the first column is the bus number and the seventh the area. The
        // set keeps each area once, in ascending order.
        areaOfBus[static_cast<long long>(b[0])] = static_cast<int>(b[6]);
        areas.insert(static_cast<int>(b[6]));
    }
    int turn = 0;
    for (int a : areas) {
        // An area with a profile of its own uses it. The others take the first eight profiles in
        // rotation, the ninth of them getting the first one again, so at least eight profiles must
        // have been read.
        const auto& profile = profiles.count(a) ? profiles.at(a) : std::next(profiles.begin(), turn++ % 8)->second;
        db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (?1, ?2, 1)",
                   {a, "Area" + std::to_string(a)});
        const std::string file = "Load_Area" + std::to_string(a) + "_2016.dat";
        std::ofstream(built.folder / file, std::ios::binary) << EEIFile(profile);
        db.Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (?1, 2016, ?2)", {a, file});
    }
    // The fixed seed gives the same requests on each run, which keeps figures comparable.
    std::mt19937 rng(2016);
    // The ranges keep the requests solvable: the latest window ends on day 300 + 60 - 1 = 359,
    // still inside the year, and the longest duration of 10 days fits the shortest window of 14.
    std::uniform_int_distribution<int> startDay(1, 300), windowDays(14, 60), duration(1, 10);
    long long key = 0, maint = 0;
    for (const auto& g : mc.gen) {
        ++key;
        const long long bus = static_cast<long long>(g[0]);
        // From the MATPOWER row come the bus, the maximum output and the minimum output; the
        // maximum is raised to at least 1 MW. The load area is the one recorded for the unit's bus
        // above.
        db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, "
                   "CommissionDate, RetirementDate, ServiceStatus, LoadAreaID, PSSEMaxCap, PSSEMinCap) VALUES (?1, ?2, "
                   "?3, '1', 1, '1950-01-01', '2050-12-31', -1, ?4, ?5, ?6)",
                   {key, "G" + std::to_string(key), bus, areaOfBus[bus], std::max(g[8], 1.0), g[9]});
        const int s = startDay(rng), w = windowDays(rng);
        // Both ends belong to the window, hence the two subtractions: s = 1 and w = 14 give 1 to
        // 14 January.
        const OleDateTime a = OleDateTime(kYear, 1, 1).AddDays(s - 1), b = a.AddDays(w - 1);
        // ?3 is used three times, so the maintenance start and end begin as the window start until
        // the scheduler places the request.
        db.Execute("INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, "
                   "MaintEnd, DeratedCap, ScheduleOption) VALUES (?1, 1, ?2, ?3, ?4, ?5, ?3, ?3, 0, 'TQ')",
                   {++maint, key, a, b, duration(rng)});
        // The fixed row covers three days from the same window start, a to a + 2. Its 'USER'
        // option keeps it out of the floor's query.
        if (key % 10 == 0)
            db.Execute("INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, "
                       "MaintEnd, DeratedCap, ScheduleOption) VALUES (?1, 1, ?2, ?3, ?4, 3, ?3, ?4, 0, 'USER')",
                       {++maint, key, a, a.AddDays(2)});
    }
    db.CommitTrans();
    built.units = static_cast<int>(key);
}

struct SchedulerFigures {
    double ms = 0.0;
    double floorMs = 0.0;
};

// The scheduling run (requests read, placed and written), and the floor: the
// same requests' windows, each searched once with a sliding 24-hour sum. The
// best of five runs of each; every run starts from the year's curves again
// and is rolled back.
SchedulerFigures TimeScheduler(const BuiltCase& built) {
    tq::db::Connection db((built.folder / "TQ Case Template.mdb").string());
    tq::app::HeadlessPrompt prompt([](const std::string& text) { std::fprintf(stderr, "message: %s\n", text.c_str()); });
    SchedulerFigures best{1e300, 1e300};
    std::vector<float> pseudo;
    for (int run = 0; run < 5; ++run) {
        tq::app::MaintenanceScheduler scheduler(db, prompt, built.folder.string());
        // Without the year's curves the timing would measure nothing useful, so the benchmark
        // stops here instead of printing a figure.
        if (!scheduler.ScheduleEnabled()) throw std::runtime_error("the year did not load");
        // Copied before Schedule() runs, so the floor searches the curve as it was before any
        // placement.
        pseudo = scheduler.Curves().pseudo;
        const auto t0 = Clock::now();
        scheduler.Schedule();
        best.ms = std::min(best.ms, Ms(t0, Clock::now()));
    }
    tq::db::Recordset windows;
    windows.Open(db, "SELECT WindowStart, WindowEnd FROM GenMaint WHERE ScheduleOption = 'TQ'");
    std::vector<std::pair<int, int>> spans;
    for (; !windows.IsEOF(); windows.MoveNext()) {
        const OleDateTime a = windows.GetDate(0), b = windows.GetDate(1);
        // Turns dates into day numbers that start at 1 for 1 January, the form the hour arithmetic
        // below expects.
        spans.emplace_back(static_cast<int>(a.Value() - OleDateTime(kYear, 1, 1).Value()) + 1,
                           static_cast<int>(b.Value() - OleDateTime(kYear, 1, 1).Value()) + 1);
    }
    // Collects the search results so that the compiler cannot drop the floor loop as unused work.
    double sink = 0.0;
    for (int run = 0; run < 5; ++run) {
        const auto f0 = Clock::now();
        for (const auto& [s, e] : spans) {
            // First and last hour of the window, counted from 1: days 2 to 3 give hours 25 to 72
            // and 48 averages.
            const int c0 = 24 * s - 23, last = 24 * e;
            std::vector<float> average(static_cast<std::size_t>(last - c0 + 1));
            double sum = 0.0;
            // Sum of the first 24 hours. The modulo wraps around the end of the year, where a
            // 24-hour span can reach past hour 8784.
            for (int i = 0; i < 24; ++i) sum += pseudo[static_cast<std::size_t>((c0 - 1 + i) % kHours)];
            for (int h = c0; h <= last; ++h) {
                average[static_cast<std::size_t>(h - c0)] = static_cast<float>(sum / 24.0);
                // Slides the span by one hour at constant cost: at h = 25 it adds index 48 and
                // drops index 24. At h = 8784 the added index is 8807 % 8784 = 23, back in
                // January.
                sum += pseudo[static_cast<std::size_t>((h + 23) % kHours)] - pseudo[static_cast<std::size_t>(h - 1)];
            }
            // Both bounds are indexes into average, the upper one its last element.
            sink += tq::app::FindMinimum(average, 0, last - c0).first;
        }
        best.floorMs = std::min(best.floorMs, Ms(f0, Clock::now()));
    }
    if (sink < 0) std::printf("#");
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string data = argc > 1 ? argv[1] : std::string(TQ_SHARED_DATA_DIR) + "/matpower";
    try {
        const auto profiles = ReadScenarios(data + "/scenarios_ACTIVSg2000.m");
        // Declared ahead of the connection opened further down, so that connection is closed
        // before the folders are deleted, also when an exception is thrown.
        BuiltCase small, large;
        Build(small, "2000", matpower::ReadCase(data + "/case_ACTIVSg2000.m"), profiles);
        Build(large, "10k", matpower::ReadCase(data + "/case_ACTIVSg10k.m"), profiles);
        // Each ratio uses the floor of its own case, while the last figure divides the two
        // scheduler times and so shows how the cost grows with the grid.
        const SchedulerFigures a = TimeScheduler(small), b = TimeScheduler(large);
        std::printf("maintenance scheduler, ACTIVSg2000 (%d units): %.1f ms, floor %.2f ms, ratio %.2f (target <= 3)\n",
                    small.units, a.ms, a.floorMs, a.ms / a.floorMs);
        std::printf("maintenance scheduler, ACTIVSg10k (%d units): %.1f ms, floor %.2f ms, ratio %.2f; "
                    "%.2f x the 2000 case (target <= 6)\n",
                    large.units, b.ms, b.floorMs, b.ms / b.floorMs, b.ms / a.ms);

        tq::app::AppContext context;
        context.CaseConnection.Open((large.folder / "TQ Case Template.mdb").string());
        tq::app::HeadlessPrompt prompt([](const std::string&) {});
        double listMs = 1e300, selectMs = 1e300;
        for (int run = 0; run < 5; ++run) {
            const auto s0 = Clock::now();
            tq::db::Recordset plain;
            // The baseline goes through the same connection and fetches all columns of the table
            // the list shows.
            plain.Open(context.CaseConnection, "SELECT * FROM Generator");
            const auto s1 = Clock::now();
            // The list is filled by its constructor, so constructing it is the whole timed step.
            tq::app::UnitList list(context, prompt);
            const auto s2 = Clock::now();
            // A differing row count is reported without stopping, as the two times would then
            // cover different amounts of data.
            if (list.Rows().size() != plain.RecordCount()) std::printf("(list %zu rows)\n", list.Rows().size());
            selectMs = std::min(selectMs, Ms(s0, s1));
            listMs = std::min(listMs, Ms(s1, s2));
        }
        std::printf("generator list, ACTIVSg10k: %.1f ms, plain SELECT %.1f ms, ratio %.2f (target <= 3)\n", listMs,
                    selectMs, listMs / selectMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
