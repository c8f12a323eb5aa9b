// Whole runs of the engine program with the commitment pipeline on and one
// storage unit of each kind (hydro, pumped storage, energy storage, CAES) in
// a four-day case across a year end. The stages hand the units' schedules,
// storage levels, day prices and look-ahead slots on to each other; the
// files a run writes must not depend on the stages' timing, and the units
// must really run (else the comparison proves nothing).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"
#include "engine/fixtures/ResultRecords.h"
#include "engine/pipeline/YearEndCase.h"

using namespace tq::results;

namespace {

int DaysIn(int year, int month) {
    if (month == 2) return year % 4 == 0 ? 29 : 28;
    return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

// A year of day lines as load and shape files hold them: two lines a day of
// twelve "%5d" hours behind the month and 18 blanks, hour `hour` (1-24) of
// day `day` of its month holding value(day, hour).
std::string DayLinesText(int year, int (*value)(int day, int hour)) {
    std::string text;
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= DaysIn(year, month); ++day) {
            for (int half = 0; half < 2; ++half) {
                char line[96];
                int at = std::snprintf(line, sizeof line, "%02d%-18s", month, "");
                for (int k = 0; k < 12; ++k) {
                    at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%5d",
                                        value(day, half * 12 + k + 1));
                }
                text += std::string(line) + "\r\n";
            }
        }
    }
    return text;
}

// A strong daily swing (70 MW at night, up to 240 MW by day), so storage has
// cheap hours to fill in and dear ones to serve.
int SwingLoad(int day, int hour) {
    return hour >= 9 && hour <= 21 ? 170 + 7 * ((day + 2 * hour) % 11) : 70 + 4 * (hour % 3);
}

void MonthlyRow(CaseBuilder& c, int key, int dataType, int year, double value) {
    c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, "
           "V10, V11, V12) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {key, dataType, year, value, value, value, value, value, value, value, value, value, value, value, value});
}

// What a variant of the case turns on besides the pipeline.
struct StorageOptions {
    int lookAheadDays = 0;
    bool pumpedStorageRedispatch = false;  // parameter 53 = 4 with a plant of mode 4
    bool hydroCoordination = false;        // parameter 67, two iterations
    bool monteCarlo = false;               // two trials with a fixed seed
    bool pumpedStorageOnly = false;        // no hydro, energy storage or CAES unit
};

// Hydro unit 20: dispatch-one, monthly energy 10 MW on average.
void AddHydroUnit(CaseBuilder& c) {
    c.AddGenerator(20, "H20", 2, 1, 40.0f);
    c.Exec("INSERT INTO Hydro (GeneratorKey, CurveID, Multiplier, ScheduleMode, Capacity, RampUpRate, RampDownRate) "
           "VALUES (20, 0, 1, 2, 40, 20, 20)");
    // Fixed O&M, VOM, minimum, maximum and monthly energy (10 MW on average).
    for (int year : {2019, 2020}) {
        for (const auto& [type, value] : {std::pair{1, 0.0}, {2, 0.0}, {3, 2.0}, {4, 40.0}, {5, 7440.0}}) {
            MonthlyRow(c, 20, type, year, value);
        }
    }
}

// Energy storage 22 charging on a shape; CAES 23 burning gas.
void AddEnergyStorageAndCAESUnits(CaseBuilder& c) {
    c.Files().Write("Charge.dat", DayLinesText(2020, [](int, int hour) { return hour <= 6 || hour >= 23 ? 1 : 0; }));
    c.Exec("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (1, 'Charge', 'Charge.dat')");
    c.AddGenerator(22, "E22", 5, 1, 30.0f);
    c.Exec("INSERT INTO EnergyStorage (GeneratorKey, InCurve, InMultiplier, StorageMAX, Gen_Max, ScheduleMode, "
           "IndexAreaRegion) VALUES (22, 1, 20, 200, 30, 3, 1)");

    c.AddGenerator(23, "C23", 8, 2, 30.0f);
    c.Exec("INSERT INTO CAEStorage (GeneratorKey, MaxStorage, MinStorage, InitialStorage, MaxGenCap, MinGenCap, "
           "MaxPumpCap, MinPumpCap, MaxPumpPrice, CostBenefitRatio, PumpRequired, HeatRate, RampRate, FuelID, "
           "ScheduleMode, IndexAreaRegion) VALUES (23, 300, 0, 120, 30, 0, 20, 0, 40, 85, 0.8, 4, 30, 2, 2, 1)");
}

// 30 December 2019 to 2 January 2020 on the smallest two-bus case, pipeline
// on, commit-all off; the thermal units get dearer fuel in 2020 so that the
// year end changes the prices the storage units see. Units: hydro 20
// (dispatch-one, monthly energy), pumped storage 21 with its plant, energy
// storage 22 charging on a shape, CAES 23 burning gas (pumped storage alone
// with `pumpedStorageOnly`).
void BuildStorageYearEndCase(CaseBuilder& c, const StorageOptions& options) {
    BuildTwoBusYearEndCase(c, options.lookAheadDays, [](int year) { return DayLinesText(year, SwingLoad); });

    if (!options.pumpedStorageOnly) AddHydroUnit(c);

    c.AddGenerator(21, "P21", 3, 2, 50.0f);
    c.Exec("INSERT INTO PumpedStorage (GeneratorKey, CycleEfficiency, PCap, GCap, WeeklyEnergy, PlantID) "
           "VALUES (21, 0.75, 40, 50, 900, 7)");
    c.Exec("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, MaxPondSize, MinPondSize, StartVolume, "
           "EndVolume, PlantEfficiency, CostBenefitRatio, PlantCapFactor, ScheduleMode, ScheduleCycle) "
           "VALUES (7, 'Plant', 1, 600, 0, 300, 300, 0.75, 1, 0.3, ?, 1)",
           {options.pumpedStorageRedispatch ? 4 : 3});
    if (options.pumpedStorageRedispatch) c.SetParameter(53, "4");

    if (!options.pumpedStorageOnly) AddEnergyStorageAndCAESUnits(c);

    // Every unit in load area 1; the storage units' fixed and variable O&M,
    // and the pumped-storage unit's storage level and capacity factor.
    c.Exec("UPDATE Generator SET LoadAreaID = 1");
    for (int year : {2019, 2020}) {
        for (int key : options.pumpedStorageOnly ? std::vector<int>{21} : std::vector<int>{21, 22, 23}) {
            MonthlyRow(c, key, 1, year, 0.0);
            MonthlyRow(c, key, 2, year, 1.0);
        }
        MonthlyRow(c, 21, 7, year, 300.0);
        MonthlyRow(c, 21, 8, year, 0.5);
    }
    if (options.monteCarlo) {
        c.SetParameter(21, "1");
        c.SetParameter(22, "2");
        c.SetParameter(23, "0");
        c.SetParameter(24, "7");
    }
    if (options.hydroCoordination) {
        c.SetParameter(67, "1");
        c.SetParameter(69, "2");
        for (int year : {2019, 2020}) MonthlyRow(c, 20, 10, year, 0.5);  // the re-dispatch P value
    }
}

// Each unit's hourly generation over both years' generator files, by name.
std::map<std::string, std::vector<double>> UnitOutputs(CaseBuilder& c, const OutputSelection& selection) {
    std::map<std::string, std::vector<double>> outputs;
    const int perUnit = GeneratorValuesPerUnit(selection.generator, kGeneratorFlags, 0, 0);
    const int generationAt = SelectionOffset(selection.generator, 4);
    for (int year : {2019, 2020}) {
        ResultDirectory dir;
        const auto records = HourRecords(c.Folder() + "HourlyGenerator_" + std::to_string(year) + ".bin",
                                          ResultFile::HourlyGenerator, DirectoryKind::Generator, selection, dir);
        for (const auto& record : records) {
            for (std::size_t k = 0; k < dir.generators.size(); ++k) {
                const std::size_t at = kLeadingSystemPriceValues + k * std::size_t(perUnit) + std::size_t(generationAt);
                outputs[dir.generators[k].name].push_back(at < record.size() ? record[at] : NAN);
            }
        }
    }
    return outputs;
}

// The system energy price of every hour over both years' generator files.
std::vector<double> SystemPrices(CaseBuilder& c, const OutputSelection& selection) {
    std::vector<double> prices;
    for (int year : {2019, 2020}) {
        ResultDirectory dir;
        for (const auto& record : HourRecords(c.Folder() + "HourlyGenerator_" + std::to_string(year) + ".bin",
                                              ResultFile::HourlyGenerator, DirectoryKind::Generator, selection, dir)) {
            prices.push_back(record.empty() ? NAN : record[0]);
        }
    }
    return prices;
}

int CountPrefixed(const std::vector<std::string>& lines, const std::string& head) {
    int count = 0;
    for (const std::string& line : lines) count += line.rfind(head, 0) == 0 ? 1 : 0;
    return count;
}

void ExpectSameFiles(const CaseRun& expected, const CaseRun& actual, const std::string& what) {
    ASSERT_EQ(actual.files.size(), expected.files.size()) << what;
    for (const auto& [name, bytes] : expected.files) {
        const auto it = actual.files.find(name);
        ASSERT_NE(it, actual.files.end()) << name << " missing in " << what;
        EXPECT_TRUE(it->second == bytes) << name << " differs in " << what;
    }
}

// What a run of the case under the pumped-storage re-dispatch wrote, with
// the pipeline on ("1") or off ("0"): each unit's hourly generation by name
// and the hours' system prices.
struct ReDispatchRun {
    std::map<std::string, std::vector<double>> outputs;
    std::vector<double> prices;
};

// Runs the case (all storage units, or pumped storage alone); false, with a
// test failure showing the log, when the run fails.
bool RunReDispatchCase(const char* pipeline, bool pumpedStorageOnly, ReDispatchRun& result) {
    CaseBuilder c;
    StorageOptions options;
    options.pumpedStorageRedispatch = true;
    options.pumpedStorageOnly = pumpedStorageOnly;
    BuildStorageYearEndCase(c, options);
    c.SetParameter(1106, pipeline);
    const OutputSelection selection = SelectionOfCase(c);
    const CaseRun run = RunCase(TARVOLEN_PATH, c);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    if (run.exitCode != 0) return false;
    result.outputs = UnitOutputs(c, selection);
    result.prices = SystemPrices(c, selection);
    return true;
}

}  // namespace

// The look-ahead dispatch stage's CAES scheduling lines of the log, in order:
// they show the prices and pumping-price day values it took from the ring.
std::vector<std::string> CAESSchedulingLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("CAES", 0) == 0) lines.push_back(line);
    }
    return lines;
}

struct Variant {
    const char* name;
    StorageOptions options;
    // The run writes the same files with the pipeline off: two stages with no
    // day-level repeat split each hour's commitment and dispatch between the
    // two stages and compute the same numbers.
    bool sameWithoutPipeline;
};

const Variant kVariants[] = {
    {"two stages", {0, false, false}, true},
    {"six stages", {1, false, false}, false},
    {"two stages, pumped-storage re-dispatch", {0, true, false}, false},
    {"six stages, pumped-storage re-dispatch", {1, true, false}, false},
    {"six stages, hydro-thermal coordination", {1, false, true}, false},
    // Each trial starts its stages again from the year's storage levels.
    {"six stages, pumped-storage re-dispatch, two Monte Carlo trials", {1, true, false, true}, false},
};

// Threaded, one stage at a time and threaded with seeded random delays: the
// same bytes in every result file, report and the status file, and the same
// CAES scheduling in the look-ahead stage, for two and six stages and with
// the day-level storage steps of the later pairs; every storage unit moves.
TEST(PipelineStorageRun, StorageUnitsHandOverTheSameValuesWhateverTheStagesTiming) {
    const RunEnvironment modes[] = {
        {},
        {{"TQ_PIPELINE_SERIAL", "1"}},
        {{"TQ_PIPELINE_DELAY", "271828:300"}},
    };
    const char* modeNames[] = {"threaded", "serial", "delayed"};
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        std::vector<CaseRun> runs;
        std::map<std::string, std::vector<double>> outputs;
        for (const RunEnvironment& environment : modes) {
            CaseBuilder c;
            BuildStorageYearEndCase(c, v.options);
            const OutputSelection selection = SelectionOfCase(c);
            runs.push_back(RunCase(TARVOLEN_PATH, c, environment));
            ASSERT_EQ(runs.back().exitCode, 0) << runs.back().log;
            EXPECT_EQ(runs.back().log.find("Error: "), std::string::npos) << runs.back().log;
            // (The units' movement is read from single-trial runs.)
            if (runs.size() == 1 && !v.options.monteCarlo) outputs = UnitOutputs(c, selection);
        }
        ASSERT_TRUE(runs[0].files.count("TQStatus.txt"));
        for (const char* unit : {"H20", "P21", "E22", "C23"}) {
            if (v.options.monteCarlo) break;
            SCOPED_TRACE(unit);
            ASSERT_EQ(outputs[unit].size(), 96u);
            double moved = 0.0;
            for (double g : outputs[unit]) moved += std::fabs(g);
            EXPECT_GT(moved, 1.0);
        }
        const std::vector<std::string> caes = CAESSchedulingLines(runs[0].log);
        if (v.options.lookAheadDays > 0) {
            EXPECT_EQ(CountPrefixed(caes, "CAES_Dispatch: ret= "), v.options.monteCarlo ? 8 : 4) << runs[0].log;
        }
        for (std::size_t m = 1; m < runs.size(); ++m) {
            ExpectSameFiles(runs[0], runs[m], modeNames[m]);
            EXPECT_EQ(CAESSchedulingLines(runs[m].log), caes) << modeNames[m];
        }
        if (v.sameWithoutPipeline) {
            CaseBuilder c;
            BuildStorageYearEndCase(c, v.options);
            c.SetParameter(1106, "0");
            const CaseRun plain = RunCase(TARVOLEN_PATH, c);
            ASSERT_EQ(plain.exitCode, 0) << plain.log;
            ExpectSameFiles(runs[0], plain, "the run without the pipeline");
        }
    }
}

// With ten look-ahead days the CAES window is 264 hours, more than the 240
// the schedule cost check takes: in a 14-day study the check refuses the
// first four days (a window of 264 hours until the study end cuts it to 240
// on the fifth), each with its error line and result 1, and the run goes on
// to its normal end.
TEST(PipelineStorageRun, ACaesWindowAbove240HoursIsRefusedByTheCheck) {
    CaseBuilder c;
    StorageOptions options;
    options.lookAheadDays = 10;
    BuildStorageYearEndCase(c, options);
    c.SetParameter(12, "1/12/2020");
    const CaseRun run = RunCase(TARVOLEN_PATH, c);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::vector<std::string> caes = CAESSchedulingLines(run.log);
    EXPECT_EQ(CountPrefixed(caes, "CAES Month: "), 14) << run.log;
    std::vector<std::string> results;
    for (const std::string& line : caes) {
        if (line.rfind("CAES_Dispatch: ret= ", 0) == 0) results.push_back(line.substr(0, 22));
    }
    ASSERT_EQ(results.size(), 14u) << run.log;
    for (std::size_t day = 0; day < 4; ++day) EXPECT_EQ(results[day], "CAES_Dispatch: ret= 1 ") << day;
    std::size_t refusals = 0;
    for (std::size_t at = run.log.find("The max num of hours should less than 240."); at != std::string::npos;
         at = run.log.find("The max num of hours should less than 240.", at + 1)) {
        ++refusals;
    }
    EXPECT_EQ(refusals, 4u) << run.log;
}

// A two-trial Monte Carlo run writes each year's generator file once with
// its header and directory and then both trials' hours behind each other:
// read trial by trial, each trial holds every hour of the year's part of the
// study, with a system price within the penalty prices, each unit's output within what it
// can do, and the storage units moving in both trials.
TEST(PipelineStorageRun, TwoMonteCarloTrialsReadBackTrialByTrial) {
    CaseBuilder c;
    StorageOptions options;
    options.lookAheadDays = 1;
    options.pumpedStorageRedispatch = true;
    options.monteCarlo = true;
    BuildStorageYearEndCase(c, options);
    const OutputSelection selection = SelectionOfCase(c);
    const CaseRun run = RunCase(TARVOLEN_PATH, c);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(run.files.count("HourlyGenerator_2019.bin"));
    const int perUnit = GeneratorValuesPerUnit(selection.generator, kGeneratorFlags, 0, 0);
    const int generationAt = SelectionOffset(selection.generator, 4);
    const std::map<std::string, float> capacity = {{"H20", 40.0f}, {"P21", 50.0f}, {"E22", 30.0f}, {"C23", 30.0f}};
    std::map<std::string, double> moved[2];
    for (const auto& [year, hours] : {std::pair{2019, 48u}, {2020, 48u}}) {
        SCOPED_TRACE(year);
        ResultDirectory dir;
        const auto trials =
            TrialHourRecords(c.Folder() + "HourlyGenerator_" + std::to_string(year) + "_MonteCarlo.bin",
                             ResultFile::HourlyGenerator, DirectoryKind::Generator, selection, dir);
        ASSERT_EQ(trials.size(), 2u);
        ASSERT_EQ(dir.generators.size(), 6u);
        for (std::size_t t = 0; t < trials.size(); ++t) {
            SCOPED_TRACE(t + 1);
            ASSERT_EQ(trials[t].size(), hours);
            for (const auto& record : trials[t]) {
                ASSERT_EQ(record.size(), kLeadingSystemPriceValues + dir.generators.size() * std::size_t(perUnit));
                // (Hours that dump surplus energy price it at minus the
                // area-level load-shedding penalty, parameter 32.)
                EXPECT_TRUE(std::isfinite(record[0]) && std::fabs(record[0]) <= 4000.0f) << record[0];
                double total = 0.0;
                for (std::size_t k = 0; k < dir.generators.size(); ++k) {
                    const float g = record[kLeadingSystemPriceValues + k * std::size_t(perUnit) +
                                          std::size_t(generationAt)];
                    const std::string& name = dir.generators[k].name;
                    ASSERT_TRUE(std::isfinite(g)) << name;
                    total += g;
                    const auto limit = capacity.find(name);
                    if (limit == capacity.end()) continue;
                    EXPECT_LE(g, limit->second + 1e-3f) << name;
                    EXPECT_GE(g, -limit->second - 1e-3f) << name;
                    moved[t][name] += std::fabs(g);
                }
                EXPECT_GT(total, 0.0);
            }
        }
    }
    for (int t = 0; t < 2; ++t) {
        for (const char* unit : {"H20", "P21", "E22", "C23"}) EXPECT_GT(moved[t][unit], 1.0) << unit << " trial " << t + 1;
    }
}

// Under the pumped-storage day re-dispatch the dispatch may take back what
// the unit's schedule puts on the system (unserved pumping, generation not
// delivered, extra pumping, added generation) within the hour's limits. An
// hour that dumps surplus energy (priced at minus the area-level
// load-shedding penalty) therefore never has the unit generating into it,
// and the generator file shows what the dispatch kept of the schedule: the
// unit runs at full generation, full pumping or not at all. (With the
// look-ahead stages the later stages keep the adjustments at 0.)
TEST(PipelineStorageRun, ReDispatchedPumpedStorageGivesWayToASurplus) {
    for (const char* pipeline : {"1", "0"}) {
        SCOPED_TRACE(pipeline);
        ReDispatchRun run;
        if (!RunReDispatchCase(pipeline, false, run)) continue;
        const std::vector<double>& pumped = run.outputs["P21"];
        const std::vector<double>& prices = run.prices;
        ASSERT_EQ(pumped.size(), 96u);
        ASSERT_EQ(prices.size(), 96u);
        for (std::size_t h = 0; h < prices.size(); ++h) {
            SCOPED_TRACE(h);
            if (prices[h] <= -3999.0) {
                EXPECT_LE(pumped[h], 1e-3);
            }
            const bool blockLoaded = std::fabs(pumped[h]) < 1e-3 || std::fabs(pumped[h] - 50.0) < 1e-3 ||
                                     std::fabs(pumped[h] + 40.0) < 1e-3;
            EXPECT_TRUE(blockLoaded) << pumped[h];
        }
    }
}

// The dispatch may take back what a CAES unit's day schedule puts on the
// system (compression not served, generation not delivered) or add to it
// (added compression, added generation). The generator file shows the
// unit's output net of these adjustments, so in every hour the units' outputs
// add up to the area load (two-bus case without losses), and exceed it only
// by what an hour of surplus (priced at minus the area-level load-shedding
// penalty) dumps. The same holds without the pipeline, where each day runs
// twice under the pumped-storage re-dispatch: a first pass that commits the
// units and prices the day, and the kept pass on that commitment with the
// re-dispatched schedules; with and without the other storage units.
TEST(PipelineStorageRun, CAESOutputIncludesTheDispatchAdjustments) {
    struct Case {
        const char* pipeline;
        bool pumpedStorageOnly;
    };
    for (const Case& k : {Case{"1", false}, Case{"0", false}, Case{"1", true}, Case{"0", true}}) {
        SCOPED_TRACE(std::string("pipeline ") + k.pipeline + (k.pumpedStorageOnly ? ", pumped storage only" : ""));
        ReDispatchRun run;
        if (!RunReDispatchCase(k.pipeline, k.pumpedStorageOnly, run)) continue;
        const std::map<std::string, std::vector<double>>& outputs = run.outputs;
        const std::vector<double>& prices = run.prices;
        ASSERT_EQ(prices.size(), 96u);
        ASSERT_EQ(outputs.count("C23"), k.pumpedStorageOnly ? 0u : 1u);
        const int days[] = {30, 31, 1, 2};
        int surplusHours = 0;
        for (std::size_t h = 0; h < prices.size(); ++h) {
            SCOPED_TRACE(h);
            double total = 0;
            for (const auto& [name, values] : outputs) {
                ASSERT_EQ(values.size(), 96u) << name;
                total += values[h];
            }
            const double load = SwingLoad(days[h / 24], static_cast<int>(h % 24) + 1);
            // Nothing is unserved in this case: every price is an offer's or the dump's.
            EXPECT_TRUE(prices[h] <= -3999.0 || (prices[h] > 0.0 && prices[h] < 100.0)) << prices[h];
            if (prices[h] <= -3999.0) {
                ++surplusHours;
                EXPECT_GE(total, load - 1e-3);
            } else {
                EXPECT_NEAR(total, load, 1e-3);
            }
        }
        // Most hours clear at an offer.
        EXPECT_LT(surplusHours, 48);
    }
}

// A pumped-storage plant starts every year with its start volume in the
// pond (300 MWh here, minimum 0): the re-dispatched unit generates within
// the year from that water and what it pumps (at 75 %), and the pond is
// full again when the next year starts. Without and with the pipeline.
TEST(PipelineStorageRun, PumpedStorageGeneratesFromItsPondsStartVolumeEachYear) {
    for (const char* pipeline : {"0", "1"}) {
        SCOPED_TRACE(std::string("pipeline ") + pipeline);
        ReDispatchRun run;
        if (!RunReDispatchCase(pipeline, true, run)) continue;
        const std::vector<double>& pumped = run.outputs["P21"];
        ASSERT_EQ(pumped.size(), 96u);
        for (std::size_t year = 0; year < 2; ++year) {
            SCOPED_TRACE(2019 + year);
            double generated = 0.0, pumpedIn = 0.0;
            for (std::size_t h = 48 * year; h < 48 * (year + 1); ++h) {
                (pumped[h] > 0.0 ? generated : pumpedIn) += std::fabs(pumped[h]);
                // The pond never runs dry below its minimum.
                EXPECT_LE(generated, 300.0 + 0.75 * pumpedIn + 1e-3) << h;
            }
            EXPECT_GE(generated, 100.0);
        }
    }
}
