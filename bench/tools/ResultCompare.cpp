// Two runs of one case compared as the engine's exact methods must keep
// them: hour by hour, whether the dispatch is the same (every unit's
// generation within max(1e-6 x |MW|, 1e-4 MW)); in hours of the same
// dispatch, every line, contingency and interface flow within max(1e-6 x
// |MW|, 1e-4 MW), every bus LMP within 0.01 $/MWh and the system's cost of
// the hour (generation cost + unserved load cost) within 1e-7 relative; and
// every hour whose dispatch differs, named with whether its objective is
// tied (the objective of the hour's last LP, from the "Pass figures" lines
// of each run's Tarvolen_Log.txt, which runs made with TQ_PASS_FIGURES=1
// hold; within the solver's optimality tolerance, see Tied). Hours of the same dispatch whose prices
// differ are named too. Exit 0 when every hour passes (a differing dispatch
// only where the objective is tied), 1 otherwise, 2 on a usage or file
// error.
//
//   result_compare <case folder> <other case folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchProgram.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"

namespace {

namespace fs = std::filesystem;
using namespace tq::results;

// The values of parameter `name` in the run's SimulationControl.txt ("" when absent).
std::string Parameter(const std::string& echo, const std::string& name) {
    std::istringstream lines(echo);
    const std::string head = "\"" + name + "\" ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(head, 0) != 0) continue;
        std::string value = line.substr(head.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
        return value;
    }
    return "";
}

// Position of variable `v` among an element's values: the selected ones before it.
int Position(const bool* flags, int v) {
    int p = 0;
    for (int k = 0; k < v; ++k) p += flags[k] ? 1 : 0;
    return p;
}

// One kind of hourly file of a run, all its years in order: per hour the
// values of variable `variable` of every element.
struct Series {
    bool present = false;
    std::vector<std::vector<float>> hours;
    // The first hour's date of each year's file, and its hours.
    std::vector<std::pair<DateHeader, std::size_t>> spans;
};

// Reads the hourly files of `file` in `folder`: per hour, the value at
// `offset` of each element of `stride` values, after `leading` values.
bool ReadSeries(const fs::path& folder, ResultFile file, int leading, int variableOffset, int fixedStride, Series& out,
                std::string& error) {
    const ResultFileInfo& info = ResultFileInfoOf(file);
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(std::string(info.name) + "_", 0) == 0 && name.size() == std::strlen(info.name) + 9 &&
            name.substr(name.size() - 4) == ".bin") {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        const std::string bytes = ReadBenchFile(path.string());
        ResultDirectory dir;
        if (!ParseResultDirectory(bytes, info.directory, path.string(), dir, error)) return false;
        const int days = DaysCovered(dir.header);
        const std::uint64_t values = (bytes.size() - dir.DataOffset()) / sizeof(float);
        if (dir.count <= 0 || values == 0) continue;  // no element of the kind
        if (days <= 0 || values % (std::uint64_t(days) * 24) != 0) {
            error = path.string() + ": the values do not split into " + std::to_string(days * 24) + " hours";
            return false;
        }
        const std::uint64_t perHour = values / (std::uint64_t(days) * 24);
        const std::uint64_t stride = fixedStride > 0 ? std::uint64_t(fixedStride) : (perHour - std::uint64_t(leading)) /
                                                                                       std::uint64_t(dir.count);
        if (stride == 0 || std::uint64_t(variableOffset) >= stride) {
            error = path.string() + ": no such variable in its records";
            return false;
        }
        const std::size_t elements = std::size_t((perHour - std::uint64_t(leading)) / stride);
        for (std::uint64_t h = 0; h < std::uint64_t(days) * 24; ++h) {
            std::vector<float> hour(elements);
            for (std::size_t e = 0; e < elements; ++e) {
                const std::uint64_t at = dir.DataOffset() +
                                         (h * perHour + std::uint64_t(leading) + e * stride + std::uint64_t(variableOffset)) *
                                             sizeof(float);
                std::memcpy(&hour[e], bytes.data() + at, sizeof(float));
            }
            out.hours.push_back(std::move(hour));
        }
        out.spans.emplace_back(dir.header, std::size_t(days) * 24);
        out.present = true;
    }
    return true;
}

struct Run {
    Series generation, lmp, flows, contingencyFlows, interfaceFlows, generationCost, unservedCost;
    std::vector<double> objectives;  // per hour of the files; NaN where not logged
    std::vector<double> logged;      // per hour line of the log, repeat passes of a day included
};

bool ReadRun(const fs::path& folder, Run& run, std::string& error) {
    const std::string echo = ReadBenchFile((folder / "SimulationControl.txt").string());
    if (echo.empty()) {
        error = (folder / "SimulationControl.txt").string() + " is missing or empty";
        return false;
    }
    const OutputSelection s = OutputSelection::FromTexts(
        Parameter(echo, "Hour Var Selection Generator"), Parameter(echo, "Hour Var Selection Bus"),
        Parameter(echo, "Hour Var Selection Line"), Parameter(echo, "Hour Var Selection Con. Mon. Line"),
        Parameter(echo, "Hour Var Selection ARZ"), 0, 0);
    // Generator 4 "Generation (MWh)"; bus 0 "LMP ($/MWh)"; line and
    // contingency 0 "Power Flow (MW)"; interface value 0 of six; system 11
    // "Generation Cost (k$)" and 9 "Unserved Load Cost (k$)".
    const bool ok =
        (!s.generator[4] || ReadSeries(folder, ResultFile::HourlyGenerator, kLeadingSystemPriceValues,
                                        Position(s.generator, 4), 0, run.generation, error)) &&
        (!s.bus[0] || ReadSeries(folder, ResultFile::HourlyBus, kLeadingSystemPriceValues, 0, 0, run.lmp, error)) &&
        (!s.branch[0] || ReadSeries(folder, ResultFile::HourlyBranch, 0, 0, 0, run.flows, error)) &&
        (!s.contingency[0] ||
         ReadSeries(folder, ResultFile::HourlyContingency, 0, 0,
                    ContingencyValuesPerElement(s.contingency, kContingencyVariables), run.contingencyFlows, error)) &&
        ReadSeries(folder, ResultFile::HourlyInterface, 0, 0, kInterfaceHourValues, run.interfaceFlows, error) &&
        (!s.areaRegionZone[11] || ReadSeries(folder, ResultFile::HourlySystem, 0, Position(s.areaRegionZone, 11), 0,
                                             run.generationCost, error)) &&
        (!s.areaRegionZone[9] || ReadSeries(folder, ResultFile::HourlySystem, 0, Position(s.areaRegionZone, 9), 0,
                                            run.unservedCost, error));
    if (!ok) return false;
    const EngineLogFigures log = ReadEngineLog(ReadBenchFile((folder / "Tarvolen_Log.txt").string()));
    run.logged = log.hourObjectives;
    const std::size_t hours = run.generation.hours.size();
    if (log.havePasses && hours > 0 && hours % 24 == 0 && log.hourObjectives.size() % hours == 0) {
        // A day run k times over (a repeat pass of a day) logs k x 24 hour
        // lines a day; the files hold its last.
        const std::size_t k = log.hourObjectives.size() / hours;
        for (std::size_t h = 0; h < hours; ++h)
            run.objectives.push_back(log.hourObjectives[(h / 24) * 24 * k + (k - 1) * 24 + h % 24]);
    }
    return true;
}

bool Within(double a, double b, double relative, double absolute) {
    return std::fabs(a - b) <= std::max(relative * std::max(std::fabs(a), std::fabs(b)), absolute);
}

// Two objectives of one hour tie within the solver's optimality tolerance:
// a reduced cost of 1e-9 per unit of column activity, over activities of at
// most tens of per unit, moves an optimum's objective by up to about 1e-8.
bool Tied(double a, double b) { return std::fabs(a - b) <= 1e-8 + 1e-9 * std::max(std::fabs(a), std::fabs(b)); }

// The largest difference of one kind over the hours of the same dispatch.
struct Tally {
    std::size_t beyond = 0;
    double largest = 0.0;
    std::size_t largestHour = 0;
    std::vector<std::size_t> hours;  // hours with a value beyond the tolerance
    void Add(std::size_t hour, double a, double b, bool ok) {
        const double d = std::fabs(a - b);
        if (d > largest) {
            largest = d;
            largestHour = hour;
        }
        if (!ok) {
            ++beyond;
            if (hours.empty() || hours.back() != hour) hours.push_back(hour);
        }
    }
};

// "M/D/YYYY hour H" of hour `h` of the run.
std::string HourName(const Series& s, std::size_t h) {
    std::size_t first = 0;
    for (const auto& [header, count] : s.spans) {
        if (h < first + count) {
            const std::size_t k = h - first;
            int year = header.startYear, month = header.startMonth, day = header.startDay;
            for (std::size_t d = 0; d < k / 24; ++d) {
                static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
                const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
                const int length = month == 2 && leap ? 29 : lengths[month - 1];
                if (++day > length) {
                    day = 1;
                    if (++month > 12) {
                        month = 1;
                        ++year;
                    }
                }
            }
            char text[48];
            std::snprintf(text, sizeof text, "%d/%d/%d hour %zu", month, day, year, k % 24 + 1);
            return text;
        }
        first += count;
    }
    return "hour " + std::to_string(h + 1);
}

void CompareSeries(const char* what, const Series& a, const Series& b, const std::vector<bool>& sameDispatch,
                   double relative, double absolute, Tally& t) {
    const std::size_t hours = std::min(a.hours.size(), b.hours.size());
    for (std::size_t h = 0; h < hours; ++h) {
        if (!sameDispatch[h]) continue;
        const std::vector<float>& x = a.hours[h];
        const std::vector<float>& y = b.hours[h];
        if (x.size() != y.size()) {
            std::printf("%s: hour %zu holds %zu and %zu values\n", what, h + 1, x.size(), y.size());
            ++t.beyond;
            continue;
        }
        for (std::size_t e = 0; e < x.size(); ++e) {
            t.Add(h, x[e], y[e], Within(x[e], y[e], relative, absolute));
        }
    }
}

void PrintTally(const char* what, const char* unit, const Series& a, const Tally& t, const char* tolerance) {
    if (!a.present) {
        std::printf("%-28s not recorded\n", what);
        return;
    }
    std::printf("%-28s %zu beyond %s; largest difference %.6g %s (%s)\n", what, t.beyond, tolerance, t.largest, unit,
                HourName(a, t.largestHour).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: result_compare <case folder> <other case folder>\n");
        return 2;
    }
    Run a, b;
    std::string error;
    if (!ReadRun(argv[1], a, error) || !ReadRun(argv[2], b, error)) {
        std::fprintf(stderr, "result_compare: %s\n", error.c_str());
        return 2;
    }
    if (!a.generation.present || !b.generation.present) {
        std::fprintf(stderr, "result_compare: the runs did not record the generation of their units\n");
        return 2;
    }
    const std::size_t hours = a.generation.hours.size();
    if (b.generation.hours.size() != hours) {
        std::printf("The runs hold %zu and %zu hours\n", hours, b.generation.hours.size());
        return 1;
    }
    // Hours of the same dispatch.
    std::vector<bool> same(hours, true);
    std::vector<double> largestMW(hours, 0.0);
    for (std::size_t h = 0; h < hours; ++h) {
        const std::vector<float>& x = a.generation.hours[h];
        const std::vector<float>& y = b.generation.hours[h];
        same[h] = x.size() == y.size();
        for (std::size_t e = 0; e < std::min(x.size(), y.size()); ++e) {
            largestMW[h] = std::max(largestMW[h], std::fabs(double(x[e]) - double(y[e])));
            if (!Within(x[e], y[e], 1e-6, 1e-4)) same[h] = false;
        }
    }
    const bool haveObjectives = a.objectives.size() == hours && b.objectives.size() == hours;
    std::size_t differing = 0, untied = 0;
    std::printf("%zu hours\n", hours);
    for (std::size_t h = 0; h < hours; ++h) {
        if (same[h]) continue;
        ++differing;
        std::string tie = "objective not logged";
        if (haveObjectives && !std::isnan(a.objectives[h]) && !std::isnan(b.objectives[h])) {
            const bool tied = Tied(a.objectives[h], b.objectives[h]);
            char text[128];
            std::snprintf(text, sizeof text, "objective %.10g and %.10g: %s", a.objectives[h], b.objectives[h],
                          tied ? "tied" : "NOT tied");
            tie = text;
            if (!tied) ++untied;
        } else {
            ++untied;
        }
        std::printf("dispatch differs: %s, largest %.6g MW; %s\n", HourName(a.generation, h).c_str(), largestMW[h],
                    tie.c_str());
    }
    std::printf("%-28s %zu hours differ, %zu of them not shown tied\n", "dispatch", differing, untied);

    Tally flows, contingency, interfaces, lmp, cost;
    CompareSeries("line flows", a.flows, b.flows, same, 1e-6, 1e-4, flows);
    CompareSeries("contingency flows", a.contingencyFlows, b.contingencyFlows, same, 1e-6, 1e-4, contingency);
    CompareSeries("interface flows", a.interfaceFlows, b.interfaceFlows, same, 1e-6, 1e-4, interfaces);
    CompareSeries("bus LMPs", a.lmp, b.lmp, same, 0.0, 0.01, lmp);
    PrintTally("line flows", "MW", a.flows, flows, "1e-6 rel / 1e-4 MW");
    PrintTally("contingency flows", "MW", a.contingencyFlows, contingency, "1e-6 rel / 1e-4 MW");
    PrintTally("interface flows", "MW", a.interfaceFlows, interfaces, "1e-6 rel / 1e-4 MW");
    PrintTally("bus LMPs", "$/MWh", a.lmp, lmp, "0.01 $/MWh");
    for (const std::size_t h : lmp.hours) {
        std::printf("prices differ with the same dispatch: %s\n", HourName(a.lmp, h).c_str());
    }
    // The system's cost of each hour, and of the run.
    double totalA = 0.0, totalB = 0.0;
    const bool costs = a.generationCost.present && b.generationCost.present;
    if (costs) {
        const std::size_t n = std::min({a.generationCost.hours.size(), b.generationCost.hours.size(), hours});
        for (std::size_t h = 0; h < n; ++h) {
            auto hourCost = [&](const Run& r) {
                double c = r.generationCost.hours[h].empty() ? 0.0 : double(r.generationCost.hours[h][0]);
                if (r.unservedCost.present && h < r.unservedCost.hours.size() && !r.unservedCost.hours[h].empty())
                    c += double(r.unservedCost.hours[h][0]);
                return c;
            };
            const double x = hourCost(a), y = hourCost(b);
            totalA += x;
            totalB += y;
            if (same[h]) cost.Add(h, x, y, Within(x, y, 1e-7, 0.0));
        }
    }
    PrintTally("hourly cost", "k$", a.generationCost, cost, "1e-7 rel");
    if (costs) {
        std::printf("%-28s %.10g and %.10g k$ (relative difference %.3g)\n", "cost of the run", totalA, totalB,
                    std::fabs(totalA - totalB) / std::max(std::fabs(totalA), 1e-30));
    }
    if (haveObjectives) {
        std::size_t objectiveHours = 0;
        for (std::size_t h = 0; h < hours; ++h) {
            if (!std::isnan(a.objectives[h]) && !std::isnan(b.objectives[h]) && !Tied(a.objectives[h], b.objectives[h]))
                ++objectiveHours;
        }
        std::printf("%-28s %zu hours not tied\n", "objective", objectiveHours);
        // The first LP whose objective is not the same to the bit, repeat
        // passes included: where the runs part, an hour's results feed the
        // next hours and days (storage schedules, ramps, commitment).
        for (std::size_t i = 0; i < std::min(a.logged.size(), b.logged.size()); ++i) {
            if (a.logged[i] == b.logged[i] || (std::isnan(a.logged[i]) && std::isnan(b.logged[i]))) continue;
            const std::size_t perDay = hours > 0 ? 24 * (a.logged.size() / hours) : 24;
            std::printf("%-28s first at hour line %zu of the log (day %zu, pass %zu, hour %zu): %.17g and %.17g, %s\n",
                        "objectives part", i + 1, i / perDay + 1, (i % perDay) / 24 + 1, i % 24 + 1, a.logged[i],
                        b.logged[i], Tied(a.logged[i], b.logged[i]) ? "tied" : "NOT tied");
            break;
        }
    } else {
        std::printf("%-28s not logged by both runs (TQ_PASS_FIGURES=1)\n", "objective");
    }
    const bool pass = untied == 0 && flows.beyond == 0 && contingency.beyond == 0 && interfaces.beyond == 0 &&
                      lmp.beyond == 0 && cost.beyond == 0;
    std::printf("%s\n", pass ? "same results (up to tied hours)" : "results differ");
    return pass ? 0 : 1;
}
