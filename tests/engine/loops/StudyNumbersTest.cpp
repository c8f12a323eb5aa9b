// The numbers of a whole run, read back through the shared result reader: a
// day of the smallest case with a load that rises hour by hour and a flat
// 30 MW hourly-resource unit. Both thermal units are on (by commit-all, or by
// the commitment: one alone cannot serve the load) with 150 MW of minimum
// output, and one of their blocks is marginal in every hour, so each hour must
// serve its load with no dump, price the energy at the marginal block's $/MWh
// cost, and cost more than the hour before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ResultRecords.h"
#include "engine/fixtures/ProgramRun.h"

using namespace tq::results;

namespace {

constexpr int kHours = 24;
constexpr double kResourceMW = 30.0;

double LoadOfHour(int hour) { return 200.0 + 2.0 * hour; }  // hour 1..24

// Half-day lines of a year: month, blanks to column 20, twelve values.
std::string YearLines(int year, const char* format, const std::vector<double>& dayOne, double otherwise) {
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::string text;
    char field[32];
    for (int month = 1; month <= 12; ++month) {
        const int days = kDays[month - 1] - (month == 2 && year % 4 != 0 ? 1 : 0);
        for (int day = 1; day <= days; ++day) {
            for (int half = 0; half < 2; ++half) {
                std::snprintf(field, sizeof field, "%02d%-18s", month, "");
                text += field;
                for (int k = 0; k < 12; ++k) {
                    const std::size_t h = static_cast<std::size_t>(half * 12 + k);
                    const double v = month == 1 && day == 1 && h < dayOne.size() ? dayOne[h] : otherwise;
                    std::snprintf(field, sizeof field, format, v);
                    text += field;
                }
                text += "\r\n";
            }
        }
    }
    return text;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void BuildRisingLoadDay(CaseBuilder& c, bool commitAll) {
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/1/2020");
    c.SetParameter(71, commitAll ? "1" : "0");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    std::vector<double> load;
    for (int h = 1; h <= kHours; ++h) load.push_back(LoadOfHour(h));
    WriteFile(c.Folder() + "A1.dat", YearLines(2020, "%5.0f", load, 200.0));
    // A flat hourly resource: capacity x a shape of 1.
    WriteFile(c.Folder() + "Flat.dat", YearLines(2020, "%12.4f", {}, 1.0));
    c.Exec("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (1, 'Flat', 'Flat.dat')");
    c.AddGenerator(20, "W20", 4, 1, static_cast<float>(kResourceMW));  // bus 1, load area 1
    c.Exec("INSERT INTO HourlyResource (GeneratorKey, CommitmentMultiplier, CommitmentShapeID, DispatchMultiplier, "
           "DispatchShapeID, Capacity, Spillage) VALUES (20, ?1, 1, ?1, 1, ?1, 0)",
           {kResourceMW});
    for (int key : {10, 11, 20}) {
        for (int type : {1, 2}) {
            if (type == 1 && key != 20) continue;  // the thermal units have their VOM
            c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, "
                   "V8, V9, V10, V11, V12) VALUES (?, ?, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                   {key, type});
        }
    }
}

void CheckRisingLoadDay(bool commitAll) {
    SCOPED_TRACE(commitAll ? "commit-all" : "unit commitment");
    CaseBuilder c;
    BuildRisingLoadDay(c, commitAll);
    const OutputSelection selection = SelectionOfCase(c);
    c.Close();
    const ProgramOutcome outcome = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    ASSERT_EQ(outcome.exitCode, 0) << log;

    // System: generation, served load, load, dump, price and cost by hour.
    ASSERT_TRUE(selection.areaRegionZone[1] && selection.areaRegionZone[4] && selection.areaRegionZone[6] &&
                selection.areaRegionZone[10] && selection.areaRegionZone[11] && selection.areaRegionZone[20]);
    ResultDirectory systemDir;
    const auto system = HourRecords(c.Folder() + "HourlySystem_2020.bin", ResultFile::HourlySystem,
                                    DirectoryKind::System, selection, systemDir);
    ASSERT_EQ(system.size(), std::size_t(kHours));
    const bool* a = selection.areaRegionZone;
    // Generator: the leading system price, then each unit's generation.
    ASSERT_TRUE(selection.generator[4]);
    ResultDirectory unitDir;
    const auto units = HourRecords(c.Folder() + "HourlyGenerator_2020.bin", ResultFile::HourlyGenerator,
                                   DirectoryKind::Generator, selection, unitDir);
    ASSERT_EQ(units.size(), std::size_t(kHours));
    ASSERT_EQ(unitDir.generators.size(), 3u) << log;
    const int perUnit = GeneratorValuesPerUnit(selection.generator, kGeneratorFlags, 0, 0);
    const int generationAt = SelectionOffset(selection.generator, 4);

    for (int h = 0; h < kHours; ++h) {
        SCOPED_TRACE("hour " + std::to_string(h + 1));
        const std::vector<float>& s = system[std::size_t(h)];
        const double price = s[std::size_t(SelectionOffset(a, 1))], generation = s[std::size_t(SelectionOffset(a, 4))];
        const double served = s[std::size_t(SelectionOffset(a, 6))], load = s[std::size_t(SelectionOffset(a, 10))];
        const double cost = s[std::size_t(SelectionOffset(a, 11))], dump = s[std::size_t(SelectionOffset(a, 20))];
        EXPECT_NEAR(load, LoadOfHour(h + 1), 1e-3);
        EXPECT_NEAR(served, load, 1e-3);
        EXPECT_NEAR(dump, 0.0, 1e-3);
        EXPECT_NEAR(generation, served + dump, 1e-2);
        // Both units' upper blocks cost 9 MMBtu/MWh x 3 $/MMBtu + 2 $/MWh VOM.
        EXPECT_NEAR(price, 29.0, 0.05);
        if (h > 0) {
            // Two more MW at the marginal price, in k$.
            const double before = system[std::size_t(h - 1)][std::size_t(SelectionOffset(a, 11))];
            EXPECT_NEAR(cost - before, 2.0 * 29.0 / 1000.0, 1e-3);
        }
        const std::vector<float>& u = units[std::size_t(h)];
        EXPECT_NEAR(u[0], price, 1e-3);
        double unitSum = 0.0, resource = 0.0;
        for (std::size_t k = 0; k < unitDir.generators.size(); ++k) {
            const double g = u[kLeadingSystemPriceValues + k * std::size_t(perUnit) + std::size_t(generationAt)];
            unitSum += g;
            if (unitDir.generators[k].name == "W20") resource = g;
        }
        EXPECT_NEAR(resource, kResourceMW, 1e-3);
        EXPECT_NEAR(unitSum, generation, 1e-2);
    }
}

TEST(StudyNumbers, EachHourServesItsLoadAtTheMarginalBlockPriceWithTheResourceCountedOnce) {
    for (bool commitAll : {true, false}) CheckRisingLoadDay(commitAll);
}

}  // namespace
