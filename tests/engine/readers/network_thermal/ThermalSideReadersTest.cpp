// The side tables of the fuels and thermal units (daily prices, fuel
// Temporal_Data, start-up costs, multiple fuels, plants, operation limits,
// initial commitment, outage transitions, capacity deration, hourly bid
// files, bid modifiers), the external-system generators and the monthly
// sums of the pumped-storage plants, on the minimal case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GuardedStep.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/fixtures/CaseBuilder.h"

namespace {

// The study dates bound what the readers keep: in the hourly bid test the row of 12/31/2019 is
// left out because the study starts on 1/1/2020. The year is the one the tests pass to
// BuildMinimalCase.
void StudyYear2020(TQData& data) {
    data.TQControl.m_startDate = CalendarDate(2020, 1, 1);
    data.TQControl.m_endDate = CalendarDate(2020, 12, 31);
}

// Buses, branches, fuels and thermal units of the case, as the loader reads them.
int LoadThermal(CaseBuilder& c) {
    TQData* data = &c.Data();
    DBReader& reader = c.Reader();
    // Evaluation stops at the first reader that fails, and its nonzero code becomes 1. GetThermal
    // comes last, with the buses, branches and fuels already in the data object, and its own code
    // is passed on unchanged.
    if (reader.GetBusData(data) != 0 || reader.GetBranchData(data) != 0 || reader.GetFuelData(data) != 0) return 1;
    return reader.GetThermal(data);
}

class ThermalSide : public ::testing::Test {
protected:
    void SetUp() override {
        m_case.BuildMinimalCase(2020);
        // Capturing starts before a test calls a reader, so checks on the log and console see the
        // messages of the whole load.
        m_case.CaptureLog();
        StudyYear2020(d);
    }
    CaseBuilder m_case;
    // Must stay declared after m_case: members are initialised in declaration order, and this
    // initialiser calls into m_case.
    TQData& d = m_case.Data();
};

TEST_F(ThermalSide, FuelDailyPricesAndTemporalData) {
    // A Year 0 schedule row is kept as 1899 and comes before 2020.
    m_case.Exec("INSERT INTO FuelCostSchedule (FuelID, Year, V1) VALUES (2, 0, 1.5)");
    // The first row has a matching 2020 record of fuel 2. The second finds no 2015 record, which
    // must neither fail the load nor leak into the April slots of 2020.
    m_case.Exec("INSERT INTO FuelCostDaily (Year, Month, FuelID, Day1, Day31) VALUES "
                "(2020, 3, 2, 4.5, 5.5), (2015, 4, 2, 9, 9)");
    // Three rows for the same hour, of which one may land: ' Gas ' matches once trimmed, 'gas'
    // differs in letter case, and 'PRICE' is not a known attribute. The last two are logged and
    // the load still returns 0.
    m_case.Exec("INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value) VALUES "
                "(' Gas ', 'FUEL', 'FUEL_PRICE', '2020-03-01 00:00:00', 5, 7.5), "
                "('gas', 'FUEL', 'FUEL_PRICE', '2020-03-01 00:00:00', 5, 8), "
                "('Gas', 'FUEL', 'PRICE', '2020-03-01 00:00:00', 5, 9)");
    ASSERT_EQ(m_case.Reader().GetFuelData(&d), 0);
    // The index tables start at the smallest FuelID, so a key is looked up as key minus
    // m_minFuelID. First and last are both inclusive: last equal to first + 1 means two records,
    // one per year, in ascending year order.
    const int first = d.m_fuelFirstIndex[2 - d.m_minFuelID];
    ASSERT_EQ(d.m_fuelLastIndex[2 - d.m_minFuelID], first + 1);
    const Fuel& early = d.FuelV[first];
    const Fuel& year2020 = d.FuelV[first + 1];
    EXPECT_EQ(early.Year, 1899);
    EXPECT_FALSE(early.HasDailyPrice);
    ASSERT_TRUE(year2020.HasDailyPrice);
    // Prices lie in one flat array of 31 slots a month, at (month - 1) * 31 + (day - 1). March 1
    // is slot 62 and March 31 is slot 92; a slot without a price holds -99.
    EXPECT_FLOAT_EQ((*year2020.DailyPrice)[2 * 31 + 0], 4.5f);
    EXPECT_FLOAT_EQ((*year2020.DailyPrice)[2 * 31 + 30], 5.5f);
    EXPECT_FLOAT_EQ((*year2020.DailyPrice)[3 * 31 + 0], -99.0f);  // the 2015 row has no record
    EXPECT_FLOAT_EQ((*year2020.DailyPrice)[0], -99.0f);

    // Names match trimmed and with letter case; the earliest year takes the item.
    ASSERT_EQ(early.FuelPriceSeries.size(), 1u);
    EXPECT_DOUBLE_EQ(early.FuelPriceSeries[0].m_value, 7.5);
    EXPECT_EQ(early.FuelPriceSeries[0].m_date.GetMonth(), 3);
    // Hours count from 1 in the table and from 0 in the stored date, so Hour 5 becomes 4.
    EXPECT_EQ(early.FuelPriceSeries[0].m_date.GetHour(), 4);
    EXPECT_TRUE(year2020.FuelPriceSeries.empty());
    const std::string log = m_case.LogText();
    EXPECT_NE(log.find("The fuel in Temporal_Data table can not be found : gas"), std::string::npos);
    EXPECT_NE(log.find("The Attribute can not be found in Temporal_Data table: PRICE"), std::string::npos);
}

TEST_F(ThermalSide, SideTablesOfTheUnits) {
    TQControl& control = d.TQControl;
    // These switches must be set before LoadThermal, since the readers consult them during the
    // load. With m_updateInitialCommitment off, for example, the ThermalInitCommitStatus rows
    // would leave no trace.
    control.m_monteCarlo = true;
    control.m_unitCapTemperatureDeration = true;
    control.m_updateInitialCommitment = true;
    // Energy limits are stored divided by this base: the 500 given for G10 below is expected as
    // 500 / 100 = 5.
    control.m_baseMVA = 100.0f;
    // The deration row of G10 is matched by area name, and LoadThermal calls no load-area reader,
    // so area A1 is put in by hand.
    d.LoadAreaV.resize(1);
    d.LoadAreaV[0].m_loadAreaName = "A1";
    m_case.Exec("UPDATE Generator SET [FOR] = 0.1, OutageDuration = 20 WHERE GeneratorKey = 10");
    m_case.Exec("INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, ColdStartCost, StartupFuelID, Alpha, "
                "StartupTime) VALUES (10, 500, 50, 2.9, 0.5, 3), (11, 300, 0, 0, 1, 1)");
    m_case.Exec("INSERT INTO GenMultiFuel (GeneratorKey, FuelID, FromDate, ToDate) VALUES "
                "(10, 2, '2020-01-01 00:00:00', '2020-06-30 00:00:00'), "
                "(10, 2, '2020-07-01 00:00:00', '2020-12-31 00:00:00'), "
                "(999, 2, '2020-01-01 00:00:00', '2020-12-31 00:00:00')");
    m_case.Exec("INSERT INTO ThermalPlant (PlantID, PlantName) VALUES (3, 'P3'), (7, 'P7')");
    // G11 is assigned to both plants on purpose, to show what a unit with two assignments ends up
    // with.
    m_case.Exec("INSERT INTO ThermalPlantAssignment (PlantID, GeneratorKey, StandAlone) VALUES "
                "(7, 10, 1), (3, 11, 0), (7, 11, 0)");
    // DataType selects the list that takes the value: 1 is the start limits, 2 the energy limits,
    // 3 the run-hour limits. The row for 'Nobody' names no loaded unit and must not fail the load.
    m_case.Exec("INSERT INTO ThermalOperationConstraint (GeneratorName, DataType, TimePeriod, Value) VALUES "
                "('G10', 1, 'M12', 3), ('G10', 1, 'D', 2), ('G10', 2, 'W1', 500), ('G11', 3, 'Y', 3.9), "
                "('G11', 4, 'M1', 1), ('Nobody', 1, 'D', 1)");
    m_case.Exec("INSERT INTO ThermalInitCommitStatus (GeneratorKey, InitialCommitStatus, InitialAccumulateCommitHours) "
                "VALUES (10, 1, 24)");
    // Block 0 lists the state capacities, read up to and including the first zero. Block k after
    // it holds the rates out of state k - 1, one column per target state, so three states need
    // blocks 1 to 3.
    m_case.Exec("INSERT INTO GenTransitionRate (GenKey, BlockKey, B1, B2, B3, B4, B5, B6, B7) VALUES "
                "(11, 0, 1, 0.5, 0, 0.3, 0, 0, 0), (11, 1, 0, 1, 1, 0, 0, 0, 0), (11, 2, 2, 0, 2, 0, 0, 0, 0), "
                "(11, 3, 1, 3, 0, 0, 0, 0, 0)");
    m_case.Exec("INSERT INTO GenCapacityDeration (UnitName, AreaName, L1, M1, L2, M2, L3, M3, L4, M4, L5, M5) VALUES "
                "('G10', 'A1', 100, 1, 0, 0.9, 200, 0.95, 0, 0, 0, 0), ('G11', 'Nowhere', 100, 1, 0, 0, 0, 0, 0, 0, 0, 0)");
    ASSERT_EQ(LoadThermal(m_case), 0);
    // The references are taken after the load, because the load fills TGenV and could move its
    // elements. Unit 10 is at position 0 and unit 11 at position 1.
    const ThermalUnit& g10 = d.TGenV[0];
    const ThermalUnit& g11 = d.TGenV[1];

    // Start-up costs: the fuel key is truncated; fuel 0 is outside the fuel
    // keys, so G11 starts on its own fuel at no fixed cost.
    EXPECT_EQ(g10.StartupFuelID, 2);
    EXPECT_FLOAT_EQ(g10.StartupCost, 500.0f);
    EXPECT_EQ(g11.StartupFuelID, 2);
    EXPECT_FLOAT_EQ(g11.StartupCost, 0.0f);
    // The stored position must follow the fallback: it is the first record of fuel 2, not one
    // derived from the fuel key 0 in the table.
    EXPECT_EQ(g11.m_fuelFirstPos[2], d.m_fuelFirstIndex[2 - d.m_minFuelID]);

    // Multiple fuels; the row of a unit that is not loaded is skipped.
    EXPECT_TRUE(g10.HasMultiFuel);
    ASSERT_EQ(g10.m_multiFuel.size(), 2u);
    EXPECT_EQ(g10.m_multiFuel[1].FromDate.GetMonth(), 7);
    EXPECT_FALSE(g11.HasMultiFuel);

    // Plants 3 and 7.
    ASSERT_EQ(d.m_thermalPlantCount, 2);
    EXPECT_EQ(d.m_minPlantID, 3);
    EXPECT_EQ(d.m_maxPlantID, 7);
    // One slot per key from 3 to 7. The unused keys 4, 5 and 6 hold 0, which is also the position
    // of plant 3, so a 0 alone does not prove that a key exists.
    EXPECT_EQ(d.m_plantIndex, (std::vector<int>{0, 0, 0, 0, 1}));
    // Plant 3 still lists G11 (position 1) and plant 7 counts both units, although G11 itself
    // keeps just one plant, 7.
    EXPECT_EQ(d.ThermalPlantV[0].m_units, (std::vector<int>{1}));
    EXPECT_EQ(d.ThermalPlantV[1].m_unitCount, 2);
    EXPECT_EQ(g10.m_plantID, 7);
    EXPECT_EQ(g10.m_standAlone, 1);
    EXPECT_EQ(g11.m_plantID, 7);

    // Operation limits.
    ASSERT_EQ(g10.m_startLimits, (std::vector<int>{3, 2}));
    // TimePeriod is split into its letter and the number after it: 'M12' gives M and 12, while a
    // plain 'D' gives D and 0. Periods and limits are parallel lists, so entry 0 of both comes
    // from the 'M12' row.
    EXPECT_EQ(g10.m_startLimitPeriods[0].m_periodType, "M");
    EXPECT_EQ(g10.m_startLimitPeriods[0].m_periodNumber, 12);
    EXPECT_EQ(g10.m_startLimitPeriods[1].m_periodType, "D");
    EXPECT_EQ(g10.m_startLimitPeriods[1].m_periodNumber, 0);
    EXPECT_EQ(g10.m_energyLimits, (std::vector<float>{5.0f}));
    // The limit is a whole number of hours: 3.9 is truncated to 3, not rounded to 4.
    EXPECT_EQ(g11.m_runHourLimits, (std::vector<int>{3}));
    EXPECT_TRUE(g11.m_startLimits.empty());

    // Initial commitment.
    EXPECT_EQ(g10.InitialCommitStatus, 1);
    EXPECT_EQ(g10.InitialAccumulateCommitHours, 24);
    // G11 has no row in the table and keeps the defaults 200 and 999, even with the switch on.
    EXPECT_EQ(g11.InitialCommitStatus, 200);
    EXPECT_EQ(g11.InitialAccumulateCommitHours, 999);

    // Outage model from FOR 0.1 and duration 20: two states.
    ASSERT_EQ(g10.OutageStateCapacity, (std::vector<float>{1.0f, 0.0f}));
    // The time in service follows from the outage duration and the rate: 20 * (1 - 0.1) / 0.1 =
    // 180. The time out of service is the duration itself.
    EXPECT_NEAR(g10.m_stateHoldTime[0], 180.0f, 1e-3);
    EXPECT_NEAR(g10.m_stateHoldTime[1], 20.0f, 1e-5);
    EXPECT_EQ(g10.m_transitionProbability, (std::vector<std::vector<float>>{{0.0f, 1.0f}, {1.0f, 0.0f}}));
    // From the table: the 0.3 after the first zero is dropped.
    ASSERT_EQ(g11.OutageStateCapacity, (std::vector<float>{1.0f, 0.5f, 0.0f}));
    // A state's hold time is 1 over the sum of its outgoing rates, and a probability is one rate
    // over that sum. State 0 has rates 0, 1, 1: 1 / 2 = 0.5. State 2 has 1, 3, 0: hold time 1 / 4
    // and probability 3 / 4 of moving to state 1. State 1 has 2, 0, 2, so 2 / 4 of moving to state
    // 2.
    EXPECT_FLOAT_EQ(g11.m_stateHoldTime[0], 0.5f);
    EXPECT_FLOAT_EQ(g11.m_stateHoldTime[2], 0.25f);
    EXPECT_FLOAT_EQ(g11.m_transitionProbability[2][1], 0.75f);
    EXPECT_FLOAT_EQ(g11.m_transitionProbability[1][2], 0.5f);
    // The raw rates serve to derive the hold times and probabilities and are not kept after the
    // load.
    EXPECT_TRUE(g11.m_transitionRates.empty());

    // Capacity deration: point 2 has a zero load; an unknown area stores nothing.
    EXPECT_EQ(g10.m_capacityDeration.m_areaName, "A1");
    // A zero load drops just its own pair, and the pair 200 / 0.95 behind it is still stored. This
    // differs from the capacities of GenTransitionRate, where the first zero ends the list.
    EXPECT_EQ(g10.m_capacityDeration.m_points,
              (std::vector<std::pair<float, float>>{{100.0f, 1.0f}, {200.0f, 0.95f}}));
    EXPECT_TRUE(g11.m_capacityDeration.m_points.empty());
}

// A forced outage rate below 1e-6 gives no outage model, whatever the
// outage duration: no state, no error.
TEST_F(ThermalSide, TinyForcedOutageRateGivesNoOutageModel) {
    d.TQControl.m_monteCarlo = true;
    // The rate is 5e-7, under the limit. A duration of 0 makes the load fail in
    // BadRowsFailTheLoad, so this passes only if the rate is tested before the duration.
    m_case.Exec("UPDATE Generator SET [FOR] = 0.0000005, OutageDuration = 0 WHERE GeneratorKey = 10");
    ASSERT_EQ(LoadThermal(m_case), 0);
    EXPECT_TRUE(d.TGenV[0].OutageStateCapacity.empty());
    EXPECT_TRUE(d.TGenV[0].m_stateHoldTime.empty());
    EXPECT_TRUE(d.TGenV[0].m_transitionProbability.empty());
}

// Fuel periods come in ascending FuelID order; without parameter 79 a filled
// ThermalInitCommitStatus table leaves every unit at 200 and 999 hours.
TEST_F(ThermalSide, FuelPeriodsInFuelOrderAndInitialStateOnlyOnRequest) {
    m_case.AddFuel(3, "Oil", 2020, 4.0);
    m_case.AddFuel(4, "Coal", 2020, 2.0);
    // The rows go in as fuels 4, 2, 3, so insertion order cannot produce the expected 2, 3, 4.
    m_case.Exec("INSERT INTO GenMultiFuel (GeneratorKey, FuelID, FromDate, ToDate) VALUES "
                "(10, 4, '2020-09-01 00:00:00', '2020-12-31 00:00:00'), "
                "(10, 2, '2020-01-01 00:00:00', '2020-04-30 00:00:00'), "
                "(10, 3, '2020-05-01 00:00:00', '2020-08-31 00:00:00')");
    m_case.Exec("INSERT INTO ThermalInitCommitStatus (GeneratorKey, InitialCommitStatus, InitialAccumulateCommitHours) "
                "VALUES (10, 1, 24), (11, -1, 12)");
    d.TQControl.m_updateInitialCommitment = false;
    ASSERT_EQ(LoadThermal(m_case), 0);
    const ThermalUnit& g10 = d.TGenV[0];
    ASSERT_EQ(g10.m_multiFuel.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(g10.m_multiFuel[std::size_t(k)].FuelID, k + 2) << k;
    // The dates must move together with their fuel: entry 1 is fuel 3, whose period starts in May.
    EXPECT_EQ(g10.m_multiFuel[1].FromDate.GetMonth(), 5);
    for (const ThermalUnit& t : d.TGenV) {
        EXPECT_EQ(t.InitialCommitStatus, 200) << t.GeneratorName;
        EXPECT_EQ(t.InitialAccumulateCommitHours, 999) << t.GeneratorName;
    }
}

// Rows that would give a unit no valid data end the load with an error line;
// an empty TimePeriod ends it through the step's handler.
TEST(ThermalSideErrors, BadRowsFailTheLoad) {
    // The error text may hold several lines separated by a newline; they are looked up one by one.
    // monteCarlo is on for the rows that test the outage model, which is built for Monte Carlo
    // runs.
    struct Case { const char* sql; bool monteCarlo; const char* error; };
    // With FOR = 1 the time in service comes to 0, so no model results, just as with a duration of
    // 0. In the two GenTransitionRate rows the capacities 1, 0 make two states: the first row has
    // no block 2 and so no rates for state 1, the second has a block 1 of zeros, and both count as
    // no rates. An undefined fuel in GenMultiFuel fails the load even for unit 999, which with a
    // defined fuel would just be skipped.
    const Case cases[] = {
        {"UPDATE Generator SET OutageDuration = 0 WHERE GeneratorKey = 10", true,
         "Error: Thermal unit G10: FOR and OutageDuration give no outage model"},
        {"UPDATE Generator SET [FOR] = 1 WHERE GeneratorKey = 11", true,
         "Error: Thermal unit G11: FOR and OutageDuration give no outage model"},
        {"INSERT INTO GenTransitionRate (GenKey, BlockKey, B1, B2, B3, B4, B5, B6, B7) VALUES "
         "(10, 0, 1, 0, 0, 0, 0, 0, 0), (10, 1, 0, 0.5, 0, 0, 0, 0, 0)", true,
         "Error: Thermal unit G10: outage state 1 has no transition rates in GenTransitionRate."},
        {"INSERT INTO GenTransitionRate (GenKey, BlockKey, B1, B2, B3, B4, B5, B6, B7) VALUES "
         "(10, 0, 1, 0, 0, 0, 0, 0, 0), (10, 1, 0, 0, 0, 0, 0, 0, 0), (10, 2, 1, 0, 0, 0, 0, 0, 0)", true,
         "Error: Thermal unit G10: outage state 0 has no transition rates in GenTransitionRate."},
        {"INSERT INTO GenMultiFuel (GeneratorKey, FuelID) VALUES (999, 7)", false,
         "Error: Fuel cost not defined for thermal unit in GenMultiFuel table."},
        {"INSERT INTO ThermalOperationConstraint (GeneratorName, DataType, TimePeriod, Value) VALUES ('G10', 1, '', 3)",
         false, "Error: Unknown exception in getting thermal generator data.\nError: In Table ThermalOperationConstraint, "
                "Generator G10 has no TimePeriod."},
        {"INSERT INTO FuelCostDaily (Year, Month, FuelID, Day1) VALUES (2020, 13, 2, 1)", false,
         "Error: FuelCostDaily: Month 13 of fuel 2 is not a month."},
        {"INSERT INTO FuelCostDaily (Year, Month, FuelID, Day1) VALUES (2020, 0, 2, 1)", false,
         "Error: FuelCostDaily: Month 0 of fuel 2 is not a month."},
        {"INSERT INTO FuelCostDaily (Year, Month, FuelID, Day1) VALUES (2020, 1, 9, 1)", false,
         "Error: Fuel not defined for thermal unit in Fuel table. FuelCostDaily names FuelID 9, which is no fuel of "
         "the Fuel table."},
    };
    for (const Case& c : cases) {
        // A fresh case for each row keeps one bad row, and its console text, from affecting the
        // next.
        CaseBuilder other;
        other.BuildMinimalCase(2020);
        other.CaptureLog();
        other.Exec(c.sql);
        StudyYear2020(other.Data());
        other.Data().TQControl.m_monteCarlo = c.monteCarlo;
        // GuardedStep turns an exception into the result 1, which the empty TimePeriod needs, as
        // its reader throws instead of returning a code. The step name given here is part of the
        // expected message, so the two must stay the same.
        EXPECT_EQ(GuardedStep("getting thermal generator data", [&] { return LoadThermal(other); }), 1) << c.sql;
        // Each line of the expected text appears in the console.
        const std::string expected = c.error;
        for (size_t from = 0; from < expected.size();) {
            // On the last line find returns npos, which min cuts to the text's size. The next
            // start is then size + 1 and the loop ends.
            const size_t end = std::min(expected.find('\n', from), expected.size());
            const std::string line = expected.substr(from, end - from);
            EXPECT_NE(other.ConsoleText().find(line), std::string::npos) << line << "\n" << other.ConsoleText();
            from = end + 1;
        }
    }
}

// A loaded unit without its bid curve row stops the load naming the unit.
TEST_F(ThermalSide, UnitWithoutBidCurveRowFailsTheLoad) {
    m_case.Exec("DELETE FROM BidCurve WHERE GeneratorKey = 11");
    // The missing row does not matter yet: the thermal load succeeds, and GetIOnBid is the step
    // that compares the units with BidCurve.
    ASSERT_EQ(LoadThermal(m_case), 0);
    EXPECT_EQ(m_case.Reader().GetIOnBid(&d), 1);
    EXPECT_NE(m_case.ConsoleText().find("Error: No of bidding data not equal to no of thermals. Table BidCurve has no row "
                                        "for thermal unit GeneratorKey 11 'G11'."),
              std::string::npos)
        << m_case.ConsoleText();
}

TEST_F(ThermalSide, HourlyBidFiles) {
    m_case.Files().Write("bid10.csv", "Date,Hour,Bid\n12/31/2019,24,9\n1/1/2020,1,10\r\n1/1/2020,2,11\n"
                                      "1/1/2020,3\n1/1/2020,4,13\n");
    m_case.Exec("INSERT INTO BidHourlyCurve (GenKey, Curve) VALUES (10, 'bid10.csv'), (11, 'missing.csv'), "
                "(11, '../outside.csv'), (12, 'bid10.csv')");
    ASSERT_EQ(LoadThermal(m_case), 0);
    // A missing file, a path leading out of the case folder and a short line are reported on the
    // console but do not fail the step. The row for key 12, which is no loaded unit, does not fail
    // it either.
    ASSERT_EQ(m_case.Reader().GetIOnBid(&d), 0);
    // The series starts on the study's first day and stops at the short line.
    EXPECT_EQ(d.TGenV[0].m_hourlyBid, (std::vector<float>{10.0f, 11.0f}));
    EXPECT_TRUE(d.TGenV[1].m_hourlyBid.empty());
    const std::string console = m_case.ConsoleText();
    EXPECT_NE(console.find("Error: Hourly bid file " + m_case.Files().File("bid10.csv") + " line 5 has no bid value."),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("Error: Can't open file: " + m_case.Files().File("missing.csv")), std::string::npos);
    EXPECT_NE(console.find("not inside the case folder ('..' refused): ../outside.csv"), std::string::npos);
}

TEST_F(ThermalSide, BidModifierSeqOutsideItsPatternFails) {
    ASSERT_EQ(LoadThermal(m_case), 0);
    ASSERT_EQ(m_case.Reader().GetIOnBid(&d), 0);
    struct Case { int pattern; int seq; int result; const char* error; };
    // The upper limit of Seq depends on the pattern: 24 for 0, 7 for 1 and 12 for 2. Both ends are
    // tried for pattern 0, and the accepted row comes last because its value is checked after the
    // loop.
    const Case cases[] = {
        {0, 25, 1, "Seq 25 is outside 1 to 24."},
        {0, 0, 1, "Seq 0 is outside 1 to 24."},
        {1, 8, 1, "Seq 8 is outside 1 to 7."},
        {2, 13, 1, "Seq 13 is outside 1 to 12."},
        {3, 99, 0, nullptr},  // an unknown pattern changes nothing
        {2, 12, 0, nullptr},
    };
    for (const Case& c : cases) {
        // The table is emptied first, so that a bad row of an earlier case cannot fail this one.
        m_case.Exec("DELETE FROM BidModifier");
        m_case.Exec("INSERT INTO BidModifier (GeneratorKey, PatternType, Seq, ModifierType, V1) VALUES (11, ?, ?, 1, 4)",
                    {c.pattern, c.seq});
        EXPECT_EQ(m_case.Reader().GetBidModifier(&d), c.result) << c.pattern << " " << c.seq;
        if (c.error != nullptr) {
            EXPECT_NE(m_case.ConsoleText().find(std::string("Error: In Table BidModifier, generator 11: ") + c.error),
                      std::string::npos)
                << c.error;
        }
    }
    // Seq counts from 1 and the array from 0, so Seq 12 is at index 11. Entry 1 of BidModifierV
    // belongs to generator 11.
    EXPECT_FLOAT_EQ(d.BidModifierV[1].m_monthlyModifier[1][0][11], 4.0f);
}

// Generators on a bus of an external region are gathered whatever their type or development
// status, and sorted by key. They are inserted as 8, 3, 5 so that the sorting shows. Regions,
// areas, buses and generators are added in the order in which they refer to each other.
TEST_F(ThermalSide, ExternalGeneratorsAreFixedInjections) {
    m_case.AddRegion(2, "EXT", true);
    m_case.AddLoadArea(3, "X", 2);
    m_case.AddBus(3, 1, 3);
    m_case.AddGenerator(8, "E8", 2, 3);          // a hydro unit is read like any kind
    m_case.AddGenerator(3, "E3", 1, 3, 9500.0f);
    m_case.AddGenerator(5, "E5", 1, 3, 100.0f, 9);  // above the development-status limit
    ASSERT_EQ(m_case.Reader().GetFixedGen(&d), 0);
    ASSERT_EQ(d.m_externalGenCount, 3);
    EXPECT_EQ(d.m_minExternalGenKey, 3);
    EXPECT_EQ(d.m_maxExternalGenKey, 8);
    // Slots for keys 3 to 8: key 3 is at position 0, key 5 at 1 and key 8 at 2. The gaps at 4, 6
    // and 7 hold 0.
    EXPECT_EQ(d.m_externalGenKeyIndex, (std::vector<int>{0, 0, 1, 0, 0, 2}));
    EXPECT_FLOAT_EQ(d.ExternalGenV[0].MaxCap, 9500.0f);  // kept as read
    EXPECT_EQ(d.ExternalGenV[2].GeneratorType, 2);
    // The thermal units are the internal ones only.
    ASSERT_EQ(LoadThermal(m_case), 0);
    // E3 and E5 have the thermal type 1 but sit on the external bus, so the count stays at the two
    // units of the minimal case.
    EXPECT_EQ(d.m_thermalCount, 2);
}

TEST_F(ThermalSide, ExternalGeneratorsNone) {
    // Having no external region is a normal case: the reader returns 0 and leaves an empty list.
    ASSERT_EQ(m_case.Reader().GetFixedGen(&d), 0);
    EXPECT_EQ(d.m_externalGenCount, 0);
    EXPECT_TRUE(d.ExternalGenV.empty());
}

TEST_F(ThermalSide, PumpedStoragePlantMonthlySums) {
    ASSERT_EQ(LoadThermal(m_case), 0);
    // Three pumped-storage units of plant 5, placed directly in the data object.
    std::vector<int> keys;
    // Keys and units are appended in the same order, so the position that BuildKeyIndex gives a
    // key is also its position in PSGenV. The plant's m_unitIndex relies on these positions too.
    for (int key : {20, 21, 22}) {
        m_case.AddGenerator(key, "PS" + std::to_string(key), 3);
        PumpedStorageUnit unit;
        unit.GeneratorKey = key;
        unit.PlantID = 5;
        d.PSGenV.push_back(unit);
        keys.push_back(key);
    }
    BuildKeyIndex(keys, d.m_minPSKey, d.m_maxPSKey, d.m_psKeyIndex);
    d.PSPlantV.resize(1);
    PSPlant& plant = d.PSPlantV[0];
    plant.PlantID = 5;
    plant.NumUnits = 3;
    plant.StartVolume = 300.0f;
    // This plant value must not show up in the monthly factors: a unit without a factor row counts
    // as 0, not as 0.5.
    plant.PlantCapFactor = 0.5f;
    plant.m_unitIndex = {0, 1, 2};
    BuildKeyIndex({5}, d.m_minPSPlantID, d.m_maxPSPlantID, d.m_psPlantIndex);
    // Writes one 2020 row with a value for January and another for the remaining months. Type 7 is
    // the storage level and type 8 the capacity factor. The statement has 14 placeholders, key and
    // type first and then V1 to V12, so the parameters must be added in that order.
    auto monthly = [&](int key, int type, double january, double rest) {
        std::string sql = "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year";
        for (int m = 1; m <= 12; ++m) sql += ", V" + std::to_string(m);
        sql += ") VALUES (?, ?, 2020";
        tq::db::Params params{key, type};
        for (int m = 1; m <= 12; ++m) {
            sql += ", ?";
            params.push_back(m == 1 ? january : rest);
        }
        m_case.Exec(sql + ")", params);
    };
    monthly(20, 7, 10, 0);
    monthly(21, 7, 20, 0);
    monthly(22, 7, 5e-7, 5e-7);  // all but zero: filled from the plant (300 / 3)
    monthly(20, 8, 0.2, 0);
    monthly(21, 8, 0.4, 0);      // unit 22 has no capacity factor row
    ASSERT_EQ(m_case.Reader().GetMonthlyVar(&d), 0);
    EXPECT_FLOAT_EQ(d.PSGenV[2].m_monthlyStorageLevel.front().MonthValue[5], 100.0f);
    // Storage levels are summed over the units: 10 + 20 + 100 = 130 in January and 0 + 0 + 100 in
    // February. Units 20 and 21 keep their zeros from February on, because the fill from the plant
    // applies to a unit whose whole year is close to zero.
    EXPECT_FLOAT_EQ(plant.m_storageLevelByMonth[0], 130.0f);
    EXPECT_FLOAT_EQ(plant.m_storageLevelByMonth[1], 100.0f);
    EXPECT_FLOAT_EQ(plant.m_capacityFactorByMonth[0], 0.2f);  // (0.2 + 0.4) / 3 units
    EXPECT_FLOAT_EQ(plant.m_capacityFactorByMonth[11], 0.0f);
}

}  // namespace
