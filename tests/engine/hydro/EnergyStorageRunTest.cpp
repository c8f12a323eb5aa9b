// Whole runs of the engine program with an energy-storage unit fed by a solar
// field, every thermal unit committed and spillage off: the hours of surplus
// at midday dump what the system cannot take while the unit is held at its
// minimum output, the three days run to their end, and the store the unit's
// hourly output implies stays within its bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/ResultRecords.h"

using namespace tq::results;

namespace {

// The field's input (MW) in hour 1-24: nothing at night, up to 391 MW at
// noon, more than the unit can take into the store and give out together.
double SolarInput(int, int hour) {
    static const double kDay[24] = {0, 0, 0, 0, 0, 0, 0, 12, 95, 210, 320, 385, 391, 360, 290, 180, 70, 8,
                                    0, 0, 0, 0, 0, 0};
    return kDay[hour - 1];
}

// A winter day's input (the first of January of RTS-GMLC's plant): 39.3 MWh,
// 30 of them given at once (the unit's minimum output), 9.3 kept overnight.
double WinterInput(int day, int hour) {
    if (day != 1) return 0.0;
    return hour == 9 ? 6.0 : hour == 11 ? 33.3 : 0.0;
}

using InputOf = double (*)(int day, int hour);

struct StorageUnitData {
    double storageMax = 1200, genMax = 200, genMin = 30, maxToStorage = 100, maxFromStorage = 200;
};

// The smallest case (load 100 MW, thermal minimums 150 MW) with energy
// storage unit 30 on bus 2, as a solar-thermal plant of RTS-GMLC is entered:
// efficiency 1, no losses, empty at the start, following load area 1.
void BuildSolarStorageCase(CaseBuilder& c, const StorageUnitData& u, double busLoad, InputOf input) {
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/3/2020");
    c.SetParameter(71, "1");   // every thermal unit committed
    c.SetParameter(430, "0");  // spillage off
    c.AddBusLoad(1, "1", busLoad);
    c.AddBusLoad(2, "1", busLoad);
    c.AddShape(5, "Field", 2020, input);
    c.AddGenerator(30, "212_CSP_1", 5, 2, float(u.genMax));
    c.Exec("UPDATE Generator SET LoadAreaID = 1 WHERE GeneratorKey = 30");
    c.Exec("INSERT INTO EnergyStorage (GeneratorKey, InCurve, InMultiplier, StorageMAX, StorageMin, StorageEfficiency, "
           "Gen_Max, Gen_Min, MaxToStorage, MaxFromStorage, ScheduleMode, IndexAreaRegion, InitialStorage) "
           "VALUES (30, 5, 1, ?, 0, 1, ?, ?, ?, ?, 1, 1, 0)",
           {u.storageMax, u.genMax, u.genMin, u.maxToStorage, u.maxFromStorage});
    for (int key : {10, 11, 30}) {
        for (int type : {1, 2}) {
            c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, "
                   "V8, V9, V10, V11, V12) VALUES (?, ?, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                   {key, type});
        }
    }
}

// The hourly generation (MW) of the unit named `name` from the generator file.
std::vector<double> UnitGeneration(CaseBuilder& c, const OutputSelection& selection, const std::string& name) {
    ResultDirectory dir;
    const auto records = HourRecords(c.Folder() + "HourlyGenerator_2020.bin", ResultFile::HourlyGenerator,
                                     DirectoryKind::Generator, selection, dir);
    const int perUnit = GeneratorValuesPerUnit(selection.generator, kGeneratorFlags, 0, 0);
    const int generationAt = SelectionOffset(selection.generator, 4);
    std::vector<double> out;
    for (std::size_t k = 0; k < dir.generators.size(); ++k) {
        if (dir.generators[k].name != name) continue;
        for (const auto& record : records) {
            const std::size_t at = kLeadingSystemPriceValues + k * std::size_t(perUnit) + std::size_t(generationAt);
            out.push_back(at < record.size() ? record[at] : NAN);
        }
    }
    return out;
}

void CheckSolarStoreRun(bool coordination, double busLoad, InputOf inputOf, double leastReleased) {
    CaseBuilder c;
    const StorageUnitData unit;
    BuildSolarStorageCase(c, unit, busLoad, inputOf);
    if (coordination) {
        c.SetParameter(67, "1");
        c.SetParameter(69, "1");
    }
    const OutputSelection selection = SelectionOfCase(c);
    c.Close();
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    ASSERT_EQ(run.exitCode, 0) << log;
    EXPECT_EQ(log.find("Error:"), std::string::npos) << log;

    // The store the hourly output implies: what the unit gives beyond its
    // input comes out of the store, what it leaves of its input goes in (up
    // to the charging limit and the store's size; the rest is spilled).
    const std::vector<double> g = UnitGeneration(c, selection, "212_CSP_1");
    ASSERT_EQ(g.size(), 72u);
    double level = 0.0, released = 0.0;
    for (std::size_t h = 0; h < g.size(); ++h) {
        const double input = inputOf(int(h / 24) + 1, int(h % 24) + 1);
        ASSERT_TRUE(std::isfinite(g[h])) << "hour " << h + 1;
        EXPECT_GE(g[h], -1e-3) << "hour " << h + 1;
        EXPECT_LE(g[h], unit.genMax + 1e-3) << "hour " << h + 1;
        // Never more released than the input and what is stored.
        EXPECT_LE(g[h], input + level + 0.5) << "hour " << h + 1;
        if (input >= g[h]) {
            level = std::min(level + std::min(input - g[h], unit.maxToStorage), unit.storageMax);
        } else {
            level -= g[h] - input;
            released += g[h] - input;
        }
        EXPECT_GE(level, -0.5) << "hour " << h + 1;
        EXPECT_LE(level, unit.storageMax + 1e-3) << "hour " << h + 1;
    }
    // The unit really stores and releases (else the bounds prove nothing).
    EXPECT_GT(released, leastReleased);
}

}  // namespace

TEST(EnergyStorageRun, ASolarStoreHeldAtItsMinimumInHoursOfSurplusRunsThreeDays) {
    CheckSolarStoreRun(false, 50, SolarInput, 100.0);
}

// Hydro-thermal coordination runs every day twice; each pass starts from the
// same stored energy, so what a winter day keeps overnight is given once.
TEST(EnergyStorageRun, ARepeatedDayStartsEachPassFromTheSameStore) {
    CheckSolarStoreRun(true, 50, WinterInput, 5.0);
}


// An hour that cannot be solved (a storage unit whose input, entered with a
// negative multiplier, draws 1000 MW, more than the units and the load that
// may be shed can cover) stops the run with a line that names the date, the
// hour, the pass and what conflicts.
TEST(EnergyStorageRun, AnInfeasibleHourSaysWhenAndWhat) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/1/2020");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    c.SetParameter(430, "0");
    c.AddShape(6, "Draw", 2020, [](int, int) { return 1.0; });
    c.AddGenerator(40, "Draw", 5, 2, 100.0f);
    c.Exec("UPDATE Generator SET LoadAreaID = 1 WHERE GeneratorKey = 40");
    c.Exec("INSERT INTO EnergyStorage (GeneratorKey, InCurve, InMultiplier, StorageMAX, StorageMin, StorageEfficiency, "
           "Gen_Max, Gen_Min, MaxToStorage, MaxFromStorage, ScheduleMode, IndexAreaRegion, InitialStorage) "
           "VALUES (40, 6, -1000, 100, 0, 1, 100, 0, 10, 100, 1, 1, 0)");
    for (int key : {10, 11, 40}) {
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, "
               "V8, V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, "
               "V8, V9, V10, V11, V12) VALUES (?, 1, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    }
    c.Close();
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    EXPECT_EQ(run.exitCode, 1) << log;
    ASSERT_NE(log.find("Error:  modsts == 4: Infeasible solution \nError: No solution on 1/1/2020 hour "),
              std::string::npos)
        << log;
    const std::size_t at = log.find("Error: No solution on 1/1/2020 hour ");
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(", dispatch pass; conflicting rows and columns: EBA, ES0"), std::string::npos) << line;
}
