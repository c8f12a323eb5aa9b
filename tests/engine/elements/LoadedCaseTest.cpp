// A two-year case loaded by the real loader, taken through the yearly,
// monthly and daily fuel-price steps.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/elements/updaters/HourlyElementSteps.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/elements/ElementCases.h"

namespace {

// Day lines of `year`: every hour of month m holds base + m.
std::string MonthlyLoadFile(int year, int base) {
    return DayLines(year, DaysInYear(year), [base](int month, int) { return base + month; }, "\r\n");
}

void AddMonthlyRow(CaseBuilder& c, int key, int type, int year, double base) {
    std::string sql = "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year";
    for (int m = 1; m <= 12; ++m) sql += ", V" + std::to_string(m);
    sql += ") VALUES (?, ?, ?";
    for (int m = 1; m <= 12; ++m) sql += ", " + std::to_string(base + m / 10.0);
    c.Exec(sql + ")", {key, type, year});
}

TEST(LoadedCaseTest, TwoYearsOfVOMFuelPricesAndMonthLoads) {
    CaseBuilder c{CaseLayout::Template};
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "12/31/2021");
    // Area A1: 2020 from its own file (100 MW), 2021 from a file with a
    // value per month; a second area in the region for the region's sums.
    c.Files().Write("A1_2021.dat", MonthlyLoadFile(2021, 200));
    c.Exec("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (1, 2021, 'A1_2021.dat')");
    c.AddLoadArea(2, "A2", 1, 40.0, 2020);
    c.Files().Write("A2_2021.dat", MonthlyLoadFile(2021, 50));
    c.Exec("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (2, 2021, 'A2_2021.dat')");
    c.AddBus(3, 1, 2);
    c.AddBranch(2, 2, 3, 0.01);
    c.AddBusLoad(2, "1", 100.0);
    c.AddBusLoad(3, "1", 40.0);
    // Unit G10: VOM 2 in 2020 (the builder's row), V = 7 + m / 10 from 2021;
    // FOM rows for both units.
    AddMonthlyRow(c, 10, 1, 2021, 7.0);
    AddMonthlyRow(c, 10, 2, 2020, 1.0);
    AddMonthlyRow(c, 11, 2, 2020, 1.0);
    // Gas: 3.0 in 2020 (the builder's row), 4.5 from 2021; daily prices in
    // March 2020: 3.25 on the 2nd, none (-1) on the 3rd.
    c.Exec("INSERT INTO FuelCostSchedule (FuelID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12) "
           "VALUES (2, 2021, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5)");
    std::string daily = "INSERT INTO FuelCostDaily (FuelID, Year, Month";
    std::string values = "VALUES (2, 2020, 3";
    for (int d = 1; d <= 31; ++d) {
        daily += ", Day" + std::to_string(d);
        values += d == 2 ? ", 3.25" : ", -1";
    }
    c.Exec(daily + ") " + values + ")");
    c.Close();

    EngineServices services;
    CaseDatabaseLoader loader(*services.loader);
    TQData& data = c.Data();
    ASSERT_EQ(loader.RetrieveSystemData(data), 0) << c.ConsoleText();
    ASSERT_EQ(data.m_thermalCount, 2);
    const int unit = LookupKeyIndex(10, data.m_minThermalKey, data.m_maxThermalKey, data.m_thermalKeyIndex);
    ASSERT_GE(unit, 0);
    for (ThermalUnit& u : data.TGenV) ASSERT_TRUE(u.CheckMonthlyVariables()) << c.ConsoleText();
    const FuelGroupTable groups{&data.FuelGroupV, data.m_minFuelGroupID, &data.m_fuelGroupIndex};

    for (int year : {2020, 2021}) {
        data.m_year = year;
        ASSERT_EQ(data.UpdateAnnualData(), 0) << year << c.ConsoleText();
        for (int month = 1; month <= 12; ++month) {
            data.m_month = month;
            ASSERT_EQ(data.UpdateMonthlyData(), 0);
            const ThermalUnit& g10 = data.TGenV[static_cast<std::size_t>(unit)];
            const float vom = year == 2020 ? 2.0f : static_cast<float>(7.0 + month / 10.0);
            EXPECT_FLOAT_EQ(g10.MonthlyVOM, vom) << year << "/" << month;
            EXPECT_FLOAT_EQ(g10.FuelPrice[0], year == 2020 ? 3.0f : 4.5f) << year << "/" << month;
            const Region& region = data.RegionV[0];
            const double load = year == 2020 ? 140.0 : 200.0 + month + 50.0 + month;
            EXPECT_DOUBLE_EQ(region.m_monthLoad[0], load) << year << "/" << month;
            EXPECT_DOUBLE_EQ(region.m_monthLoad[24 * DaysInMonth(year, month) - 1], load) << year << "/" << month;
            if (month != 3) continue;
            // The daily steps of 1 to 4 March: the day's price where there is one.
            const float expected[4] = {3.0f, 3.25f, 3.0f, 3.0f};
            for (int day = 1; day <= 4; ++day) {
                const CalendarDate today(year, month, day);
                ThermalUnit& u = data.TGenV[static_cast<std::size_t>(unit)];
                u.UpdateDailyFuelPrice(0, today, data.FuelV, false, groups);
                for (int hour = 1; hour <= 24; ++hour) UpdateFuelPricesHourly(data, today, hour);
                EXPECT_FLOAT_EQ(u.FuelPrice[0], year == 2020 ? expected[day - 1] : 4.5f) << year << " March " << day;
            }
        }
    }
}

}  // namespace
