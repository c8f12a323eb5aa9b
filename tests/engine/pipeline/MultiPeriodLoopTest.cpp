// The multi-period study's loops on a stand-in for the other subsystems: the
// debug tables of a repeated pumped-storage day, the hydro output a repeated
// day hands on, the Monte Carlo outage states kept by the first commitment
// pass, a failing look-ahead commitment,
// and the black list's peak and valley trials reused by their hour of the
// year and run on the day of their hour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/core/TempFolder.h"
#include "engine/loops/RecordingSteps.h"
#include "engine/pipeline/MultiPeriod.h"
#include "TestFiles.h"

namespace {

// The loops' recording stand-in, shaped for the multi-period day: every
// callee succeeds and is counted; a test sets what the hour steps leave
// behind.
class DayStandIn final : public RecordingSteps {
public:
    std::vector<std::string> hourlyUpdates;   // "month-day-hour" of every hourly update
    int failLookAheadAt = 0;                  // the look-ahead call (from 1) that fails; 0 none
    float lmp = 0.0f;
    std::map<int, float> unservedAtHour;      // per unit, by hour of the day
    std::map<int, float> outputAtHour;        // unit 0's output after the hourly update, by hour of the day
    std::vector<int> outageAtUpdate;          // unit 0's outage state at every hourly update
    std::vector<int> networkAtUpdate;         // branch 0 in the network (1) and interface 0 unviolated (1) at every hourly update

    // The price adjustment moves the lines of every plant.
    int AdjustPSPriceDay(TQData& data) override {
        for (PSPlantLoopState& plant : data.m_loopState.m_psPlant) {
            plant.m_pumpLine = 12.5f;
            plant.m_genLine = 40.25f;
            plant.m_storageChange = -30.0f;
        }
        return RecordingSteps::AdjustPSPriceDay(data);
    }
    int UpdateHourlyData(TQData& data) override {
        hourlyUpdates.push_back(std::to_string(data.m_month) + "-" + std::to_string(data.m_day) + "-" +
                                std::to_string(data.m_hour));
        if (!data.TGenV.empty()) outageAtUpdate.push_back(data.TGenV[0].OutageState);
        if (!data.BranchV.empty() && !data.m_loopState.m_interfaceViolated.empty()) {
            // Each hour finds the network as the hour before left it, then
            // takes the branch out and marks the interface violated.
            std::array<bool, 2>& violated = data.m_loopState.m_interfaceViolated[0];
            networkAtUpdate.push_back(data.BranchV[0].m_availableThisHour * 10 + (violated[0] || violated[1] ? 0 : 1));
            data.BranchV[0].m_availableThisHour = 0;
            violated = {true, true};
        }
        const auto output = outputAtHour.find(data.m_hour);
        if (output != outputAtHour.end()) data.TGenV[0].m_output = output->second;
        return RecordingSteps::UpdateHourlyData(data);
    }
    int RunLookAheadHour(TQData& data, bool firstHourOfYear) override {
        RecordingSteps::RunLookAheadHour(data, firstHourOfYear);
        return Count("RunLookAheadHour") == failLookAheadAt ? 1 : 0;
    }
    // Every unit's draw: outage state 10 x pass + step, available capacity
    // 1000 + the same.
    int UpdateMonteCarloOutages(TQData& data) override {
        const MultiPeriodState& mp = data.m_mpState;
        for (ThermalUnit& unit : data.TGenV) {
            unit.OutageState = 10 * mp.m_commitPass + mp.m_stepNumber;
            unit.m_hour.AvailableCap = 1000.0f + float(unit.OutageState);
        }
        return RecordingSteps::UpdateMonteCarloOutages(data);
    }
    int RunEconomicDispatch(TQData& data) override {
        const auto it = unservedAtHour.find(data.m_hour);
        data.m_dispatchRecords.m_totalUnservedEnergy = it == unservedAtHour.end() ? 0.0f : it->second;
        return RecordingSteps::RunEconomicDispatch(data);
    }
    float BusLMP(const TQData&, int) override { return lmp; }
};

// A one-day multi-period study of two thermal units on the stand-in, without
// the black list's trials, its log in a temporary folder.
class MultiPeriodRun {
public:
    MultiPeriodRun() {
        TQControl& c = data.TQControl;
        c.m_startDate = CalendarDate(2020, 1, 1);
        c.m_endDate = CalendarDate(2020, 1, 1);
        c.ComputeStudyHours();
        c.m_caseFolder = folder.Path();
        c.m_multiPeriod = true;
        c.m_multiPeriod58 = 24;
        c.m_flag96 = false;
        c.m_readCommitment = "0";
        data.m_loopSteps = &steps;
        data.m_thermalCount = 2;
        data.TGenV.resize(2);
        data.m_dispatchRecords.m_thermal.resize(2);
        for (ThermalUnit& unit : data.TGenV) {
            unit.InService = true;
            unit.MaintenanceState = 2;
        }
        OpenLogFile(folder.File("Tarvolen_Log.txt"));
        SetLogConsole(&console);
    }
    ~MultiPeriodRun() {
        SetLogConsole(nullptr);
        CloseLogFile();
    }

    // Pumped-storage option 4 with one price-curve plant of one unit at bus 7.
    void AddPriceCurvePlant() {
        data.m_psOption = 4;
        data.m_psUnitCount = 1;
        data.PSGenV.resize(1);
        data.PSGenV[0].BusID = 7;
        BuildKeyIndex({7}, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
        data.PSPlantV.resize(1);
        PSPlant& plant = data.PSPlantV[0];
        plant.PlantName = "Upper Lake";
        plant.ScheduleMode = 4;
        plant.NumUnits = 1;
        plant.m_unitIndex = {0};
        plant.StartVolume = 500.0f;
    }

    int Run() { return RunMultiPeriodSimulation(data); }
    std::vector<std::string> LogLines() const {
        FlushLog();
        std::vector<std::string> lines;
        std::istringstream text(ReadWholeFile(folder.File("Tarvolen_Log.txt")));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    bool Logged(const std::string& line) const {
        const std::vector<std::string> lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string Log() const {
        FlushLog();
        return ReadWholeFile(folder.File("Tarvolen_Log.txt"));
    }

    TempFolder folder;
    DayStandIn steps;
    TQData data;
    std::ostringstream console;
};

// ---- Debug tables of a repeated day ----

TEST(MultiPeriodDebugTables, RepeatedDayLogsPricesUnservedLoadAndPriceLinesAtTheDebugLevel) {
    struct Case {
        const char* name;
        int debugLevel;
        bool pumpedStorage;    // option 4 with a price-curve plant
        bool coordination;     // hydro-thermal coordination, one iteration
        bool priceTable, storageLines;
    };
    const Case cases[] = {
        {"option 4, debug level 1", 1, true, false, true, true},
        {"option 4, no debug level", 0, true, false, false, false},
        {"coordination only, debug level 2", 2, false, true, true, false},
        {"a day run once, debug level 1", 1, false, false, false, false},
    };
    const std::string header = " Hour ,  Upper Lake ,    ,  System Unserved Load ";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MultiPeriodRun run;
        run.data.TQControl.m_xaDebugLevel = k.debugLevel;
        if (k.pumpedStorage) run.AddPriceCurvePlant();
        if (k.coordination) {
            run.data.TQControl.m_hydroThermalCoordination = true;
            run.data.TQControl.m_htcIterations = 1;
        }
        run.steps.lmp = 23.456f;
        run.steps.unservedAtHour[7] = 0.05f;  // 5 MW on the 100 MVA base
        ASSERT_EQ(run.Run(), 0) << run.Log();

        const std::vector<std::string> lines = run.LogLines();
        const auto headerAt = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind(" Hour ,  ", 0) == 0;
        });
        EXPECT_EQ(headerAt != lines.end(), k.priceTable);
        if (k.priceTable && headerAt != lines.end()) {
            // The header, then hours 1 to 24 of the first pass.
            ASSERT_GE(lines.end() - headerAt, 25);
            if (k.pumpedStorage) {
                EXPECT_EQ(*headerAt, header);
                EXPECT_EQ(headerAt[1], "1 ,  23.46 ,    0 ,    ");
                EXPECT_EQ(headerAt[7], "7 ,  23.46 ,    5 ,    ");
                EXPECT_EQ(headerAt[24], "24 ,  23.46 ,    0 ,    ");
            } else {
                EXPECT_EQ(*headerAt, " Hour ,   ,  System Unserved Load ");
                EXPECT_EQ(headerAt[7], "7 ,  5 ,    ");
            }
        }
        EXPECT_EQ(run.Logged("1/1/2020"), k.storageLines);
        EXPECT_EQ(run.Logged("Storage ,  500,-30,500 ,    "), k.storageLines);
        EXPECT_EQ(run.Logged("PumpLine ,  12.5 ,    "), k.storageLines);
        EXPECT_EQ(run.Logged("GenLine ,  40.25 ,    "), k.storageLines);
    }
}

TEST(MultiPeriodDayRepeat, TheRepeatOfTheStudysFirstDayStartsOnTheDaysNetwork) {
    MultiPeriodRun run;
    run.AddPriceCurvePlant();
    run.data.BranchV.resize(1);
    run.data.InterfaceV.resize(1);
    ASSERT_EQ(run.Run(), 0) << run.Log();
    // Two runs of the day, each of two commitment passes and the dispatch
    // pass over 24 steps: the repeat's first hour finds the branch back in
    // the network and no interface violation remembered.
    const std::vector<int>& seen = run.steps.networkAtUpdate;
    ASSERT_EQ(seen.size(), 2u * 3u * 24u);
    EXPECT_EQ(seen[0], 11);
    EXPECT_EQ(seen[1], 0);
    EXPECT_EQ(seen[72], 11);
    EXPECT_EQ(seen[73], 0);
}

// Pumped-storage option 4 in a case without pumped-storage units runs each
// day once, as option 1, from the first day on: no price-line adjustment, and
// every hour of the one pass is written.
TEST(MultiPeriodDayRepeat, OptionFourWithoutPumpedStorageUnitsRunsTheDayOnceAsOptionOne) {
    MultiPeriodRun run;
    run.data.m_psOption = 4;
    run.data.m_psUnitCount = 0;
    ASSERT_EQ(run.Run(), 0) << run.Log();
    EXPECT_EQ(run.data.m_psOption, 1);
    EXPECT_TRUE(run.data.m_finalPass);
    EXPECT_EQ(run.steps.Count("AdjustPSPriceDay"), 0);
    EXPECT_EQ(run.steps.Count("WriteHourlyOutput"), 24);
    // Two commitment passes and the dispatch pass, once.
    EXPECT_EQ(run.steps.hourlyUpdates.size(), 3u * 24u);
}

TEST(MultiPeriodDayRepeat, FinalPassHandsTheLastHourOfHydroOnToTheNextDay) {
    struct Case {
        const char* name;
        bool coordination;
        float carried;
    };
    const Case cases[] = {
        {"coordinated day, repeated", true, 0.35f},
        {"a day run once keeps the value of before", false, 0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MultiPeriodRun run;
        run.data.HydroGenV.resize(1);
        run.data.HydroGenV[0].m_output = 0.35f;
        run.data.TQControl.m_hydroThermalCoordination = k.coordination;
        run.data.TQControl.m_htcIterations = 1;
        ASSERT_EQ(run.Run(), 0) << run.Log();
        EXPECT_EQ(run.steps.Count("HydroReDispatchDay"), k.coordination ? 1 : 0);
        ASSERT_EQ(run.data.m_loopState.m_hydro.size(), 1u);
        EXPECT_FLOAT_EQ(run.data.m_loopState.m_hydro[0].m_lastHourOutput, k.carried);
    }
}

// ---- Monte Carlo outage states of the first pass ----

TEST(MultiPeriodOutages, FirstPassDrawsEachStepOnceAndKeepsTheDaysHours) {
    struct Case {
        const char* name;
        bool monteCarlo;
        int horizon;
        int draws;
    };
    const Case cases[] = {
        {"a day's horizon", true, 24, 24},
        {"a horizon into the next day keeps the day's own hours", true, 30, 30},
        {"no Monte Carlo", false, 24, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MultiPeriodRun run;
        run.data.TQControl.m_monteCarlo = k.monteCarlo;
        run.data.TQControl.m_multiPeriod58 = k.horizon;
        ASSERT_EQ(run.Run(), 0) << run.Log();
        // Pass 0 only: the second pass and the dispatch pass keep the draws
        // and see each hour's own states when their hourly update runs.
        EXPECT_EQ(run.steps.Count("UpdateMonteCarloOutages"), k.draws);
        const std::vector<int>& seen = run.steps.outageAtUpdate;
        ASSERT_EQ(seen.size(), std::size_t(2 * k.horizon + 24));
        for (int step = 1; step <= k.horizon; ++step) {
            const int state = k.monteCarlo ? step : 0;
            EXPECT_EQ(seen[std::size_t(k.horizon + step - 1)], state) << "second pass, step " << step;
            if (step <= 24) {
                EXPECT_EQ(seen[std::size_t(2 * k.horizon + step - 1)], state) << "dispatch pass, step " << step;
            }
        }
        for (std::size_t i = 0; i < run.data.TGenV.size(); ++i) {
            const ThermalLoopState& unit = run.data.m_loopState.m_thermal[i];
            for (int hour = 1; hour <= 24; ++hour) {
                const std::array<float, 3>& values = unit.m_hourValues[std::size_t(hour - 1)];
                const float state = k.monteCarlo ? float(hour) : 0.0f;
                EXPECT_FLOAT_EQ(values[1], state) << "unit " << i << " hour " << hour;
                EXPECT_FLOAT_EQ(values[2], k.monteCarlo ? 1000.0f + state : 0.0f) << "unit " << i << " hour " << hour;
            }
        }
    }
}

// ---- Look-ahead commitment ----

TEST(MultiPeriodLookAhead, FailedLookAheadCommitmentIsNamedAndTheDayGoesOn) {
    struct Case {
        const char* name;
        int failAt;            // look-ahead call that fails (0: none)
        int result;
        int writtenHours;
        const char* line;
    };
    // Calls 1-24 commit pass 0, 25-48 pass 1, 49-72 dispatch the day.
    const Case cases[] = {
        {"first step of the first pass", 1, 0, 24, "Error: Look-ahead commitment failed at 2020/1/1 Hour 1. "},
        {"step 5 of the second pass", 29, 0, 24, "Error: Look-ahead commitment failed at 2020/1/1 Hour 5. "},
        {"step 3 of the dispatch pass", 51, 0, 24, "Error: Look-ahead commitment failed at 2020/1/1 Hour 3. "},
        {"every step succeeds", 0, 0, 24, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MultiPeriodRun run;
        run.data.TQControl.m_lookAheadOn = true;
        run.data.TQControl.m_lookAheadHours = 48;
        run.data.TQControl.m_commitAll = false;
        run.steps.failLookAheadAt = k.failAt;
        EXPECT_EQ(run.Run(), k.result);
        EXPECT_EQ(run.steps.Count("WriteHourlyOutput"), k.writtenHours);
        EXPECT_EQ(run.steps.Count("RunLookAheadHour"), 72);
        // The look-ahead takes the step in place of the program's own commitment.
        EXPECT_EQ(run.steps.Count("RunUnitCommitment"), 0);
        if (k.line != nullptr) {
            EXPECT_TRUE(run.Logged(k.line)) << run.Log();
        }
        EXPECT_EQ(run.steps.Count("CloseOutputFiles"), k.result == 0 ? 1 : 0);
    }
}

// ---- Peak and valley trials of the black list ----

// An inflexible unit (both minimum times a day, capacity equal to its
// minimum) that runs at the peak and not at the valley; the system load of
// 2020 and 2021 peaks at hour 30 of the year (2 January, hour 7) and has its
// valley at hour 40 (2 January, hour 17).
struct TrialCase {
    MultiPeriodRun run;

    TrialCase() {
        TQData& data = run.data;
        TQControl& c = data.TQControl;
        c.m_flag96 = true;
        c.m_commitAll = true;   // the trials commit without an LP of their own
        c.m_multiPeriod58 = 48;
        data.m_thermalCount = 1;
        data.TGenV.resize(1);
        data.m_dispatchRecords.m_thermal.resize(1);
        ThermalUnit& unit = data.TGenV[0];
        unit.GeneratorName = "C";
        unit.InService = true;
        unit.MaintenanceState = 2;
        unit.MinimumUpTime = 24.0f;
        unit.MinimumDownTime = 24.0f;
        data.m_dispatchRecords.m_thermal[0].m_availableCapacity = 60.0f;
        data.m_dispatchRecords.m_thermal[0].m_minCapacity = 60.0f;
        data.m_loadAreaCount = 1;
        data.LoadAreaV.resize(1);
        data.LoadAreaV[0].m_hourlyLoad.assign(8784, 100.0f);
        data.LoadAreaV[0].m_hourlyLoad[30] = 150.0f;
        data.LoadAreaV[0].m_hourlyLoad[40] = 50.0f;
        run.steps.outputAtHour = {{7, 0.6f}, {17, 0.0f}};
        EXPECT_EQ(AllocateMultiPeriodArrays(data), 0);
    }

    // The black list of one day; returns the hours its trials updated.
    std::vector<std::string> Day(int trial, int year, int month, int day) {
        TQData& data = run.data;
        data.m_trial = trial;
        data.m_year = year;
        data.m_month = month;
        data.m_day = day;
        data.m_hour = 1;
        run.steps.hourlyUpdates.clear();
        EXPECT_EQ(MultiPeriod_BuildThermalBlackList(data), 0);
        return run.steps.hourlyUpdates;
    }
};

TEST(MultiPeriodBlackList, PeakAndValleyTrialsOfTheSameHourOfTheYearAreReusedForTheRun) {
    TrialCase t;
    const std::vector<std::string> both = {"1-2-7", "1-2-17"};
    struct Step {
        const char* name;
        int trial, year, month, day;
        std::vector<std::string> trialHours;
    };
    const Step steps[] = {
        {"first day: both trials run", 1, 2020, 1, 1, both},
        {"next day, the same peak and valley hours: reused", 1, 2020, 1, 2, {}},
        {"another Monte Carlo trial, the same hours: reused", 2, 2020, 1, 2, {}},
        {"the same hours of another year: reused", 2, 2021, 1, 1, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(t.Day(s.trial, s.year, s.month, s.day), s.trialHours);
        // A reused trial keeps the list it gave: the unit runs at the peak
        // and not at the valley, so it stays black-listed.
        EXPECT_EQ(t.run.data.m_mpState.m_thermalBlackList, std::vector<int>{0});
        // The clock is back on the day.
        EXPECT_EQ(t.run.data.m_day, s.day);
        EXPECT_EQ(t.run.data.m_month, s.month);
    }
    EXPECT_TRUE(t.run.Logged(" Thermal black list : 0 iG = 0 Name = C"));
    // A peak on another hour of the year runs the peak trial again, alone.
    std::vector<float>& load = t.run.data.LoadAreaV[0].m_hourlyLoad;
    load[30] = 100.0f;
    load[31] = 150.0f;
    EXPECT_EQ(t.Day(2, 2021, 1, 1), std::vector<std::string>{"1-2-8"});
}

// A peak or valley in the first hour of a day is tried on that day, across a
// month's end too (hour 24 of the year, counted from 0, is 2 January hour 1;
// hour 744 is 1 February hour 1).
TEST(MultiPeriodBlackList, TrialsInTheFirstHourOfADayRunOnThatDay) {
    struct Case {
        const char* name;
        int month, day, peak, valley;
        std::vector<std::string> trialHours;
    };
    const Case cases[] = {
        {"peak at the first hour of the next day", 1, 1, 24, 40, {"1-2-1", "1-2-17"}},
        {"valley at the first hour of the next month", 1, 31, 730, 744, {"1-31-11", "2-1-1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TrialCase t;
        std::vector<float>& load = t.run.data.LoadAreaV[0].m_hourlyLoad;
        load.assign(8784, 100.0f);
        load[static_cast<std::size_t>(k.peak)] = 150.0f;
        load[static_cast<std::size_t>(k.valley)] = 50.0f;
        EXPECT_EQ(t.Day(1, 2020, k.month, k.day), k.trialHours);
        EXPECT_EQ(t.run.data.m_day, k.day);
        EXPECT_EQ(t.run.data.m_month, k.month);
    }
}

}  // namespace
