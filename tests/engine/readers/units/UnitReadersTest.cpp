// Readers of hydro, storage and the other unit kinds, generator Temporal_Data,
// distributions, emissions, ancillary services and Monte Carlo correlation,
// run on small cases built in code.
#include <gtest/gtest.h>

#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/fixtures/CaseBuilder.h"

namespace {

// Turns a GeneratorKey into a position in HydroGenV, using the key range and index table held in
// the data object. Call it after GetHydro has loaded the units. A key with no loaded unit gives
// -1, so check the result before using it as an index where the unit may have been left out.
int HydroIndex(const TQData& d, int key) {
    return LookupKeyIndex(key, d.m_minHydroKey, d.m_maxHydroKey, d.m_hydroKeyIndex);
}

// A thermal unit placed directly in the data object (the thermal reader is
// not under test here).
void AddThermalUnit(TQData& d, int key, const std::string& name, int loadArea) {
    ThermalUnit unit;
    unit.GeneratorKey = key;
    unit.GeneratorName = name;
    // The bus ID is one above the load area's position, so position 0 puts the unit on bus 1.
    unit.BusID = loadArea + 1;
    unit.LoadAreaIndex = loadArea;
    // The region is taken from the load area, so LoadAreaV must already hold this position. A test
    // that needs more load areas has to add them before it adds the unit.
    unit.RegionIndex = d.LoadAreaV[loadArea].m_regionPosition;
    // The ancillary service test expects this 80 as the default amount offered by a thermal unit.
    unit.TotalCap = 80.0f;
    d.TGenV.push_back(unit);
    d.m_thermalCount = static_cast<int>(d.TGenV.size());
    // The key index is rebuilt from all units after each addition, so keys may arrive in any
    // order. Adding key 4 and then key 1 leaves key 4 at position 0 and key 1 at position 1.
    std::vector<int> keys;
    for (const ThermalUnit& u : d.TGenV) keys.push_back(u.GeneratorKey);
    BuildKeyIndex(keys, d.m_minThermalKey, d.m_maxThermalKey, d.m_thermalKeyIndex);
}

// A unit without its Hydro row fails the load with the reader's message,
// naming the unit, or, where a Hydro row holds a key of no hydro unit (a
// mistyped key), that row.
TEST(HydroReaders, UnitWithoutHydroRowFailsTheLoad) {
    // The rows text is pasted after VALUES, and line is the full log line expected for it. In the
    // second case unit 6 still has no row, but the message names row 2 with the key 77 instead of
    // the unit, as that row points to the likelier cause.
    struct Case { const char* rows; const char* line; };
    const Case cases[] = {
        {"(5, 1, 1)", "Error: Missing Hydro data records. Table Hydro has no row for hydro unit GeneratorKey 6 'H6'. \n"},
        {"(5, 1, 1), (77, 1, 1)",
         "Error: Missing Hydro data records. Hydro.GeneratorKey of row 2 has the value '77', which is no hydro unit's "
         "key. \n"},
    };
    // Each case builds its own CaseBuilder, so neither the rows nor the log text of one case can
    // satisfy the check of the next.
    for (const Case& c : cases) {
        CaseBuilder f{CaseLayout::Units};
        f.AddGenerator(5, "H5", 2);
        f.AddGenerator(6, "H6", 2);
        f.Exec(std::string("INSERT INTO Hydro (GeneratorKey, CurveID, Multiplier) VALUES ") + c.rows);
        // The readers return 0 for success and 1 for a load that must stop.
        EXPECT_EQ(f.Reader().GetHydro(&f.Data()), 1) << c.rows;
        EXPECT_NE(f.LogText().find(c.line), std::string::npos) << f.LogText();
    }
}

// The four readers run in sequence on one data object: the fixed schedule fills curves that
// GetHydroCurve loaded, and the region weights go to units that GetHydro loaded.
TEST(HydroReaders, UnitsCurvesFixedScheduleAndSchedulingRegions) {
    CaseBuilder f{CaseLayout::Units};
    f.AddGenerator(5, "H5", 2, 1, 100.0f);
    f.AddGenerator(7, "H7", 2, 2, 50.0f);
    f.AddGenerator(8, "H8", 2, 2, 50.0f, 9);  // above the development-status limit
    // Unit 8 has a Hydro row although the unit itself is left out by its status. Such a row does
    // not fail the load, unlike a row whose key belongs to no hydro unit.
    f.Exec("INSERT INTO Hydro (GeneratorKey, CurveID, Multiplier, ScheduleMode, Capacity, Spillage, RampUpRate, "
           "RampDownRate, ReserveContribution) VALUES (5, 2, 1.5, 1, 90, 0, 10, 11, 0.25), (7, 5, 1, 0, 40, -1, 5, 5, 1), "
           "(8, 2, 1, 0, 1, 0, 1, 1, 1)");
    // With '0' as CurveFile both curves load although the test supplies no curve file. The hourly
    // values checked below come from HydroFixedSchedule.
    f.Exec("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (2, 'C2', '0'), (5, 'C5', '0')");
    // The three rows belong to curve 2 alone, and the third is dated eight days after the first,
    // which shows how gaps between dates are treated.
    f.Exec("INSERT INTO HydroFixedSchedule (CurveID, Year, Date_Time, Value1) VALUES "
           "(2, 2015, '2015-03-01 00:00:00', 4), (2, 2015, '2015-03-01 01:00:00', 6), (2, 2015, '2015-03-09 00:00:00', 5)");
    // The weights of unit 5 add up to 30 + 90 = 120. Those of unit 7 are 0 for both loaded
    // regions, and its third row names a region that is not loaded.
    f.Exec("INSERT INTO HydroSchedRegion (GeneratorKey, RegionID, Weight) VALUES (5, 1, 30), (5, 2, 90), "
           "(7, 1, 0), (7, 2, 0), (7, 9, 10)");
    DBReader& r = f.Reader();
    ASSERT_EQ(r.GetHydro(&f.Data()), 0);
    ASSERT_EQ(f.Data().m_hydroCount, 2);
    // This reference is read again after GetHydroSchedRegion, so the test relies on the later
    // readers filling the units in place and not rebuilding HydroGenV.
    const HydroUnit& h5 = f.Data().HydroGenV[HydroIndex(f.Data(), 5)];
    EXPECT_EQ(h5.CurveID, 2);
    EXPECT_EQ(h5.ScheduleMode, 1);
    EXPECT_FLOAT_EQ(h5.Multiplier, 1.5f);
    EXPECT_FLOAT_EQ(h5.RampDownRate, 11.0f);
    EXPECT_FLOAT_EQ(h5.ReserveContribution, 0.25f);
    EXPECT_EQ(h5.m_lookAheadDays.size(), 3u);
    // Three look-ahead days of 24 hours give 3 x 24 = 72 values.
    EXPECT_EQ(h5.m_lookAheadValues.size(), 72u);
    // The unit left out by its development status has no index entry, although its Hydro row
    // exists.
    EXPECT_EQ(HydroIndex(f.Data(), 8), -1);

    ASSERT_EQ(r.GetHydroCurve(&f.Data()), 0);
    ASSERT_EQ(r.GetHydroFixedSchedule(&f.Data()), 0);
    const HydroCurve& c2 = f.Data().HydroCurveV[0];
    // Schedule values are packed one after another in date order. The row of 9 March lands at
    // position 2, directly after the two hours of 1 March, so a position counts rows and not hours
    // since the first date.
    EXPECT_EQ(c2.m_hourlyValue[0], 4.0);
    EXPECT_EQ(c2.m_hourlyValue[1], 6.0);
    EXPECT_EQ(c2.m_hourlyValue[2], 5.0);
    // Positions past the last schedule row hold 0.
    EXPECT_EQ(c2.m_hourlyValue[3], 0.0);
    // The largest of 4, 6 and 5 is 6, and their sum is 15.
    EXPECT_FLOAT_EQ(c2.LargestValue, 6.0f);
    EXPECT_FLOAT_EQ(c2.m_sumValue, 15.0f);
    // Curve 3 has no curve: it finds the first one.
    EXPECT_EQ(LookupKeyIndex(3, f.Data().m_minCurveID, f.Data().m_maxCurveID, f.Data().m_hydroCurveIndex), 0);
    // Curve 5 has no schedule rows, and its LargestValue is then -9999 and not 0. Code that uses
    // the largest value has to allow for this.
    EXPECT_FLOAT_EQ(f.Data().HydroCurveV[1].LargestValue, -9999.0f);

    ASSERT_EQ(r.GetHydroSchedRegion(&f.Data()), 0);
    ASSERT_EQ(h5.m_schedRegionCount, 2);
    // RegionID 1 and 2 are stored as the region positions 0 and 1.
    EXPECT_EQ(h5.m_schedRegion, (std::vector<int>{0, 1}));
    // Weights become shares of their sum: 30 / 120 = 0.25 and 90 / 120 = 0.75.
    EXPECT_FLOAT_EQ(h5.m_schedRegionWeight[0], 0.25f);
    EXPECT_FLOAT_EQ(h5.m_schedRegionWeight[1], 0.75f);
    const HydroUnit& h7 = f.Data().HydroGenV[HydroIndex(f.Data(), 7)];
    EXPECT_EQ(h7.m_schedRegionCount, 2);  // region 9 is not loaded: skipped
    // Weights of 0 come out as a share of 0, not as the NaN that dividing 0 by 0 would give.
    EXPECT_FLOAT_EQ(h7.m_schedRegionWeight[0], 0.0f);
    // Log lines count table rows from 1 over the whole table, not per unit: the row for region 9
    // is the fifth one inserted.
    EXPECT_NE(f.LogText().find("HydroSchedRegion row 5: RegionID 9"), std::string::npos);
}

TEST(HydroReaders, MissingCurveFilesFailOnceAfterEveryFileIsTried) {
    CaseBuilder f{CaseLayout::Units};
    // Two names lie inside the case folder and the third leads out of it. All three must show up
    // in the log although the first one already decides the result.
    f.Exec("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (1, 'a', 'none1.dat'), (2, 'b', 'none2.dat'), "
           "(3, 'c', '../outside.dat')");
    EXPECT_EQ(f.Reader().GetHydroCurve(&f.Data()), 1);
    const std::string log = f.LogText();
    // Each line is the message and the path alone.
    EXPECT_NE(log.find("Error: Can't open file: " + f.Files().File("none1.dat") + " \n"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: Can't open file: " + f.Files().File("none2.dat") + " \n"), std::string::npos) << log;
    // Only the file name is checked here, so the test does not fix how the path in front of it is
    // written.
    EXPECT_NE(log.find("outside.dat"), std::string::npos);
}

TEST(HydroReaders, EmptyCurveFileNamesTheCaseFolderItCannotOpen) {
    // The joined path is the case folder itself: it cannot be opened as a
    // file, and as the path is not empty there is no "can't find" line.
    CaseBuilder f{CaseLayout::Units};
    f.Exec("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (1, 'a', '')");
    EXPECT_EQ(f.Reader().GetHydroCurve(&f.Data()), 1);
    const std::string log = f.LogText();
    // The expected path is exactly m_caseFolder, with nothing appended for the empty file name.
    EXPECT_NE(log.find("Error: Can't open file: " + f.Data().TQControl.m_caseFolder + " \n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't find hydro curve file"), std::string::npos);
}

// Two pumped-storage units, 20 and 21, share plant 7. googletest builds a new fixture object for
// each test, so every test starts from these rows alone. SetUp leaves m_psOption untouched, and
// each test sets it before calling GetPStorage, because the option decides which tables are read.
class PumpedStorageReader : public ::testing::Test {
protected:
    void SetUp() override {
        f.AddGenerator(20, "P20", 3);
        f.AddGenerator(21, "P21", 3);
        f.Exec("INSERT INTO PumpedStorage (GeneratorKey, CycleEfficiency, PCap, GCap, WeeklyEnergy, PlantID, "
               "ReserveContribution) VALUES (20, 0.75, 40, 50, 900, 7, 0.5), (21, 0.75, 30, 60, 900, 7, 0.5)");
        // NumUnits says 5 although only two units belong to the plant, so a test can tell a
        // counted value from a copied one. ScheduleMode 3 also means that no plant has mode 4,
        // which the fallback from option 4 depends on.
        f.Exec("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, ScheduleMode) VALUES (7, 'Big', 5, 3)");
    }
    CaseBuilder f{CaseLayout::Units};
};

TEST_F(PumpedStorageReader, PlantsCountTheUnitsFound) {
    f.Data().m_psOption = 3;
    ASSERT_EQ(f.Reader().GetPStorage(&f.Data()), 0);
    ASSERT_EQ(f.Data().m_psPlantCount, 1);
    const PSPlant& plant = f.Data().PSPlantV[0];
    // The count comes from the units that name this plant and replaces the 5 of the plant row.
    EXPECT_EQ(plant.NumUnits, 2);
    // The plant refers to its units by their positions in PSGenV, not by GeneratorKey.
    EXPECT_EQ(plant.m_unitIndex, (std::vector<int>{0, 1}));
    // Plant totals are sums over its units: 50 + 60 = 110 for GCap and 40 + 30 = 70 for PCap.
    EXPECT_DOUBLE_EQ(plant.m_totalGCap, 110.0);
    EXPECT_DOUBLE_EQ(plant.m_totalPCap, 70.0);
    EXPECT_FLOAT_EQ(f.Data().PSGenV[0].WeeklyEnergy, 0.0f);  // only read with option 2
    EXPECT_FLOAT_EQ(f.Data().PSGenV[0].ReserveContribution, 0.5f);
}

// SetUp adds no monthly mode rows, so option 2 must stop the load. The expected text ends before
// the key, which leaves open which of the two units is named.
TEST_F(PumpedStorageReader, OptionTwoNeedsMonthlyModes) {
    f.Data().m_psOption = 2;
    EXPECT_EQ(f.Reader().GetPStorage(&f.Data()), 1);
    EXPECT_NE(f.LogText().find("Error: Missing 'Pumped storage Option2 Monthly Mode' data records. Table PS "
                                   "Option2 Monthly Mode has no row for pumped-storage unit GeneratorKey "), std::string::npos);
}

// Option 2 needs monthly modes even in a case without pumped-storage units;
// the line is then the bare message.
TEST(PumpedStorageReaders, OptionTwoWithoutUnitsStillNeedsMonthlyModes) {
    CaseBuilder f{CaseLayout::Units};
    f.Data().m_psOption = 2;
    EXPECT_EQ(f.Reader().GetPStorage(&f.Data()), 1);
    const std::string log = f.LogText();
    // With no unit to name, nothing may follow the message. The second search adds a full stop,
    // which is how the longer form with its explanation goes on, and must find nothing.
    const std::string line = "Error: Missing 'Pumped storage Option2 Monthly Mode' data records";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line + "."), std::string::npos) << log;
}

TEST_F(PumpedStorageReader, OptionTwoTables) {
    f.Data().m_psOption = 2;
    // The row with Year 0 applies to the study year 2015, while the row for 2016 does not. Unit 21
    // therefore ends up with mode 1, yet the load succeeds because the unit does have a row.
    f.Exec("INSERT INTO [PS Option2 Monthly Mode] (GeneratorKey, Year, Jan, Feb, Mar, Apr, May, June, July, Aug, Sept, "
           "Oct, Nov, Dec) VALUES (20, 0, 2,2,2,2,2,2,2,2,2,2,2,2), (21, 2016, 3,3,3,3,3,3,3,3,3,3,3,3)");
    // Only Hour1 and Hour24 are given, with a different number in each cell, so a swapped mode or
    // hour would show in the check.
    f.Exec("INSERT INTO [PS Option2 Hourly Cap] (GeneratorKey, Mode, Hour1, Hour24) VALUES (20, 1, 5, 6), (20, 2, 7, 8), "
           "(20, 3, 9, 10)");
    ASSERT_EQ(f.Reader().GetPStorage(&f.Data()), 0);
    EXPECT_EQ(f.Data().PSGenV[0].MonthlyMode[0], 2);
    EXPECT_EQ(f.Data().PSGenV[1].MonthlyMode[0], 1);  // a 2016 row does not apply in 2015
    // Both indexes are one below the table's numbers: Mode 2 and Hour24 are found at [1][23],
    // which holds 8.
    EXPECT_FLOAT_EQ(f.Data().PSGenV[0].HourlyCap[1][23], 8.0f);
    // The same column stays 0 under option 3, so WeeklyEnergy must not be relied on without option
    // 2.
    EXPECT_FLOAT_EQ(f.Data().PSGenV[0].WeeklyEnergy, 900.0f);
}

TEST_F(PumpedStorageReader, OptionFourWithoutModeFourPlantFallsBackToThree) {
    f.Data().m_psOption = 4;
    ASSERT_EQ(f.Reader().GetPStorage(&f.Data()), 0);
    // The reader writes the fallback into the data object itself. Code that runs after the load
    // sees 3 and can no longer tell that 4 was requested.
    EXPECT_EQ(f.Data().m_psOption, 3);
    EXPECT_NE(f.LogText().find("Warning: ALL PS plants are using peak shaving on load curve.  PSOption is set to 3!!!!!! \n"),
              std::string::npos);
}

TEST(StorageReaders, ConversionsAndPairingByKey) {
    CaseBuilder f{CaseLayout::Units};
    TQData& d = f.Data();
    // CAES fuel 4 has schedule records 0..1.
    d.m_minFuelID = 4;
    d.m_maxFuelID = 4;
    // The fuel index vectors are addressed by FuelID less m_minFuelID. With 4 as both smallest and
    // largest ID they hold one entry each, here the record range 0 to 1.
    d.m_fuelFirstIndex = {0};
    d.m_fuelLastIndex = {1};
    // Units with status 5 are above this limit and are left out, while units added without a
    // status are loaded.
    d.TQControl.m_devStatusLimit = 1;
    f.AddGenerator(30, "C30", 8);
    // The row of unit 31 carries other numbers than that of unit 30, so a row paired by position
    // or written to the wrong unit would change the values checked below.
    f.Exec("INSERT INTO CAEStorage (GeneratorKey, CostBenefitRatio, PumpRequired, FuelID, InitialStorage, ScheduleMode, "
           "IndexAreaRegion) VALUES (30, 85, 0.8, 4, 12, 2, 2), (31, 50, 0.5, 4, 7, 2, 2)");
    f.AddGenerator(31, "C31", 8, 1, 100.0f, 5);  // above the development-status limit
    f.AddGenerator(40, "D40", 6);
    // MinChargingReqmt and ReservePercent are percentages in the table and fractions in the data
    // object: 40 becomes 0.4 and 5 becomes 0.05.
    f.Exec("INSERT INTO DispatchableLoad_PHEV (GeneratorKey, MinChargingReqmt, ReservePercent, ScheduleMode, "
           "IndexAreaRegion) VALUES (40, 40, 5, 1, 2), (41, 10, 10, 1, 2)");
    f.AddGenerator(41, "D41", 6, 1, 100.0f, 5);  // above the development-status limit
    f.AddGenerator(50, "V50", 9);
    // A virtual bid is spread over several rows, with Type telling what each Value means. This
    // unit has two prices but one capacity, and key 99 belongs to no unit.
    f.Exec("INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (50, 'VBType', 2.9), (50, 'PRICE1', 20), "
           "(50, 'CAP1', 5), (50, 'PRICE2', 30), (99, 'PRICE1', 1)");
    // Energy storage: unit 60 is above the development-status limit; its row
    // must not land on unit 61.
    f.AddGenerator(60, "E60", 5, 1, 100.0f, 5);
    f.AddGenerator(61, "E61", 5);
    // Both units have a row, but only unit 61 is loaded and it takes position 0. Pairing rows with
    // units by order would give it the 111 of unit 60.
    f.Exec("INSERT INTO EnergyStorage (GeneratorKey, StorageMAX, ScheduleMode, IndexAreaRegion) VALUES "
           "(60, 111, 3, 1), (61, 222, 3, 1)");
    DBReader& r = f.Reader();
    ASSERT_EQ(r.GetCAEStorage(&d), 0);
    ASSERT_EQ(r.GetDispatchableLoadPHEV(&d), 0);
    ASSERT_EQ(r.GetVirtualBid(&d), 0);
    ASSERT_EQ(r.GetEnergyStorage(&d), 0);

    const CAESUnit& caes = d.CAESV.at(0);
    // The table holds a percentage, so 85 is stored as 0.85.
    EXPECT_FLOAT_EQ(caes.CostBenefitRatio, 0.85f);
    // The pump ratio is the reciprocal of PumpRequired: 1 / 0.8 = 1.25. PumpRequired itself is
    // also kept, unchanged.
    EXPECT_FLOAT_EQ(caes.m_pumpRatio, 1.25f);
    EXPECT_EQ(caes.m_pumpRequired, 0.8f);
    EXPECT_FLOAT_EQ(caes.m_storageLevel, 12.0f);
    EXPECT_EQ(caes.IndexAreaRegion, 1);  // region 2
    // FuelID 4 is resolved to its record range when the unit is loaded, so the fuel tables must be
    // set up before GetCAEStorage runs.
    EXPECT_EQ(caes.m_fuelLastRecord, 1);
    const DispatchLoadPHEVUnit& phev = d.PHEVLoadV.at(0);
    EXPECT_FLOAT_EQ(phev.MinChargingReqmt, 0.4f);
    EXPECT_FLOAT_EQ(phev.ReservePercent, 0.05f);
    EXPECT_EQ(phev.IndexAreaRegion, 1);  // load area 2
    const VirtualBidUnit& vb = d.VirtualBidV.at(0);
    // The fraction is cut off and not rounded: 2.9 gives type 2.
    EXPECT_EQ(vb.m_vbType, 2);
    // Prices and capacities are collected in separate lists that can differ in length, here two
    // against one. Code that walks both has to check each length.
    EXPECT_EQ(vb.m_bidPrice, (std::vector<float>{20.0f, 30.0f}));
    EXPECT_EQ(vb.m_bidCapacity, (std::vector<float>{5.0f}));
    // The value is a single-precision number before it is cut to the type
    // code: 2.99999999 is 3.0f, so the type is 3.
    f.Exec("UPDATE VirtualBid SET Value = 2.99999999 WHERE Type = 'VBType'");
    // The reader runs a second time on the same data object. The unit is then fetched again from
    // VirtualBidV, because the reference vb may not outlive the reload.
    ASSERT_EQ(r.GetVirtualBid(&d), 0);
    EXPECT_EQ(d.VirtualBidV.at(0).m_vbType, 3);
    ASSERT_EQ(d.m_energyStorageCount, 1);
    EXPECT_EQ(d.EnergyStorageV[0].GeneratorKey, 61);
    EXPECT_FLOAT_EQ(d.EnergyStorageV[0].StorageMAX, 222.0f);
    EXPECT_EQ(d.EnergyStorageV[0].IndexAreaRegion, -1);  // ScheduleMode 3
    // For energy storage a row of a unit that was left out is skipped with a log line. The other
    // three kinds in this test skip such rows silently, as the last checks show.
    EXPECT_NE(f.LogText().find("EnergyStorage row 1: GeneratorKey 60"), std::string::npos);
    // CAES, dispatchable-load and virtual-bid rows of units not loaded are
    // skipped without a line.
    ASSERT_EQ(d.CAESV.size(), 1u);
    ASSERT_EQ(d.PHEVLoadV.size(), 1u);
    EXPECT_EQ(f.LogText().find("DispatchableLoad_PHEV row"), std::string::npos);
    EXPECT_FLOAT_EQ(caes.CostBenefitRatio, 0.85f);
    EXPECT_EQ(f.LogText().find("CAEStorage row"), std::string::npos);
    EXPECT_EQ(f.LogText().find("VirtualBid row"), std::string::npos);
}

TEST(StorageReaders, CaesFaultsStopTheLoad) {
    // The values fill the columns GeneratorKey, CostBenefitRatio, PumpRequired and FuelID, and
    // line is the text the log must contain.
    struct Case {
        const char* values;
        const char* line;
    } cases[] = {
        {"(30, 85, 0, 4)", "Error: CAEStorage.PumpRequired of generator C30 (row 1) has the value '0', which is not above 0"},
        {"(30, 85, -0.5, 4)",
         "Error: CAEStorage.PumpRequired of generator C30 (row 1) has the value '-0.5', which is not above 0"},
        {"(30, 85, 0.8, 9)",
         "Error: Fuel cost data not set up yet for . Unit GeneratorKey 30 'C30' has FuelID (CAEStorage.FuelID) 9, "
         "which has no row in table FuelCostSchedule. \n"},
    };
    for (const Case& c : cases) {
        CaseBuilder f{CaseLayout::Units};
        // Fuel 4 is set up as the one known fuel. The two PumpRequired cases use it, so they can
        // fail on PumpRequired alone, while the third case fails on FuelID 9, which lies outside
        // the range.
        f.Data().m_minFuelID = 4;
        f.Data().m_maxFuelID = 4;
        f.Data().m_fuelFirstIndex = {0};
        f.Data().m_fuelLastIndex = {0};
        f.AddGenerator(30, "C30", 8);
        f.Exec(std::string("INSERT INTO CAEStorage (GeneratorKey, CostBenefitRatio, PumpRequired, FuelID) VALUES ") + c.values);
        // A PumpRequired of 0 or less has to be refused, because the reader stores its reciprocal
        // and 0 has none.
        EXPECT_EQ(f.Reader().GetCAEStorage(&f.Data()), 1) << c.values;
        EXPECT_NE(f.LogText().find(c.line), std::string::npos) << c.values;
    }
}

// A PumpRequired above 0 loads with its ratio 1 / PumpRequired.
TEST(StorageReaders, CaesPumpRatioOfEveryPositiveRequirement) {
    const struct {
        const char* pumpRequired;
        float ratio;
    } cases[] = {{"0.8", 1.25f}, {"0.3", 1.0f / 0.3f}, {"4", 0.25f}};
    for (const auto& c : cases) {
        CaseBuilder f{CaseLayout::Units};
        f.Data().m_minFuelID = 4;
        f.Data().m_maxFuelID = 4;
        f.Data().m_fuelFirstIndex = {0};
        f.Data().m_fuelLastIndex = {0};
        f.AddGenerator(30, "C30", 8);
        f.Exec(std::string("INSERT INTO CAEStorage (GeneratorKey, CostBenefitRatio, PumpRequired, FuelID) VALUES (30, 85, ") +
               c.pumpRequired + ", 4)");
        ASSERT_EQ(f.Reader().GetCAEStorage(&f.Data()), 0) << c.pumpRequired;
        // The comparison is exact, so the reader must produce the very same single-precision
        // number as 1.0f / 0.3f. A result that is merely close fails.
        EXPECT_EQ(f.Data().CAESV.at(0).m_pumpRatio, c.ratio) << c.pumpRequired;
    }
}

// The block rows of a unit follow the text order of Type without regard to
// case, while the tests for PRICE and CAP within Type regard it.
TEST(StorageReaders, VirtualBidBlocksFollowTypeOrderWithoutCase) {
    CaseBuilder f{CaseLayout::Units};
    f.AddGenerator(50, "V50", 9);
    // Byte order puts capitals before small letters and would give the prices 3, 1, 2 and the
    // capacities 20, 10. Without regard to case the order is a, b, C, which gives 1, 2, 3 and 10,
    // 20. The rows price_0 and Cap_0 would sort first, but their spelling keeps them out, so no 99
    // appears.
    f.Exec("INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (50, 'PRICE_C', 3), (50, 'PRICE_b', 2), "
           "(50, 'PRICE_a', 1), (50, 'CAP_B', 20), (50, 'CAP_a', 10), (50, 'price_0', 99), (50, 'Cap_0', 99)");
    ASSERT_EQ(f.Reader().GetVirtualBid(&f.Data()), 0);
    const VirtualBidUnit& vb = f.Data().VirtualBidV.at(0);
    EXPECT_EQ(vb.m_bidPrice, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(vb.m_bidCapacity, (std::vector<float>{10.0f, 20.0f}));
}

TEST(GeneratorTemporalData, KeywordsByKindAndRoll) {
    CaseBuilder f{CaseLayout::Units};
    AddThermalUnit(f.Data(), 1, "T1", 0);
    f.AddGenerator(5, "H5", 2);
    f.Exec("INSERT INTO Hydro (GeneratorKey, CurveID) VALUES (5, 1)");
    // The same attribute is tried on both kinds: RESERVE_CONTRIBUTION is refused for the thermal
    // unit and accepted for the hydro unit. INCCAP1 is refused too, and the last row names a unit
    // that does not exist.
    f.Exec("INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value, AttParameter) VALUES "
           "('T1', 'THERMAL', 'INCCAP1', '2015-02-01 00:00:00', 3, 1, ''), "
           "('T1', 'THERMAL', 'RESERVE_CONTRIBUTION', '2015-02-01 00:00:00', 3, 1, ''), "
           "('T1', 'THERMAL', 'MINCAP', '2015-02-01 00:00:00', 25, 7, ''), "
           "('H5', 'HYDRO', 'RESERVE_CONTRIBUTION', '2015-02-01 00:00:00', 1, 0.5, ''), "
           "('H5', 'HYDRO', 'RESERVE_DISTRIBUTION', '9999-06-02 00:00:00', 4, 0.3, 'R2'), "
           "('Nobody', 'HYDRO', 'CAPACITY_DERATION', '2015-02-01 00:00:00', 1, 0.5, '')");
    // GetHydro has to run first, because the temporal rows are matched by name to units already in
    // HydroGenV.
    ASSERT_EQ(f.Reader().GetHydro(&f.Data()), 0);
    // Refused attributes and unknown unit names do not stop the load: the result is still 0.
    ASSERT_EQ(f.Reader().GetGeneratorTemporalData(&f.Data()), 0);
    const std::string log = f.LogText();
    EXPECT_NE(log.find("The Attribute can not be found in Temporal_Data table: INCCAP1\n"), std::string::npos);
    EXPECT_NE(log.find("The Attribute can not be found in Temporal_Data table: RESERVE_CONTRIBUTION\n"), std::string::npos);
    EXPECT_EQ(f.ConsoleText().find("The Attribute"), std::string::npos);  // log file only

    const ThermalUnit& t = f.Data().TGenV[0];
    EXPECT_TRUE(t.HasTemporalData);
    // Each attribute has a fixed slot in m_series, and the tests address the slots by number.
    // Reordering them changes what these checks look at.
    ASSERT_EQ(t.m_series[1].size(), 1u);  // MINCAP, Hour 25 dated at 00:00
    // Hour 25 is stored as given, although the date beside it stays at the start of the day.
    EXPECT_EQ(t.m_series[1][0].m_hour, 25);
    EXPECT_EQ(t.m_series[1][0].m_date, OleDateTime(2015, 2, 1));
    const HydroUnit& h = f.Data().HydroGenV[0];
    ASSERT_EQ(h.m_series[36].size(), 1u);  // RESERVE_CONTRIBUTION accepted for hydro
    ASSERT_EQ(h.m_series[37].size(), 1u);
    // An hour within the day is added to the date as Hour less 1, so Hour 4 of 2 June becomes
    // 03:00. The year 9999 is replaced by the study year 2015.
    EXPECT_EQ(h.m_series[37][0].m_date, OleDateTime(2015, 6, 2, 3));  // year 9999 re-dated
    // The AttParameter text travels with the item, here the region the reserve share belongs to.
    EXPECT_EQ(h.m_series[37][0].m_attributeText, "R2");
}

// Rows are taken in text order without regard to letter case, whatever the
// column's own collation: two items of one series at the same hour keep
// that order through the roll.
TEST(GeneratorTemporalData, AttParameterOrderIgnoresLetterCase) {
    CaseBuilder f{CaseLayout::Units};
    AddThermalUnit(f.Data(), 1, "T1", 0);
    // The old table is moved aside so that a new one can take its name with a column that sorts by
    // bytes. SQLite uses a column's own collation when a query names no other, so only a reader
    // that asks for case-blind order passes.
    f.Exec("ALTER TABLE Temporal_Data RENAME TO Temporal_Data_Old");
    f.Exec("CREATE TABLE Temporal_Data (Name TEXT, Type TEXT, Attribute TEXT, Date TEXT, Hour INTEGER, Value REAL, "
           "AttParameter TEXT COLLATE BINARY, PKey INTEGER PRIMARY KEY AUTOINCREMENT, ID INTEGER DEFAULT -1)");
    // The rows go in as Nb, na, NC, and byte order would return NC, Nb, na. Neither matches the
    // expected na, Nb, NC, so the test cannot pass by insertion order or by the column's
    // collation.
    f.Exec("INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value, AttParameter) VALUES "
           "('T1', 'THERMAL', 'CAPACITY_DERATION', '2015-02-01 00:00:00', 3, 0.7, 'Nb'), "
           "('T1', 'THERMAL', 'CAPACITY_DERATION', '2015-02-01 00:00:00', 3, 0.5, 'na'), "
           "('T1', 'THERMAL', 'CAPACITY_DERATION', '2015-02-01 00:00:00', 3, 0.9, 'NC')");
    ASSERT_EQ(f.Reader().GetGeneratorTemporalData(&f.Data()), 0);
    const TemporalDataSeries& series = f.Data().TGenV[0].m_series[0];
    ASSERT_EQ(series.size(), 3u);
    const char* order[] = {"na", "Nb", "NC"};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(series[k].m_attributeText, order[k]) << k;
}

TEST(Distributions, GenerationWeightsBecomeShares) {
    CaseBuilder f{CaseLayout::Units};
    AddThermalUnit(f.Data(), 1, "T1", 0);
    AddThermalUnit(f.Data(), 2, "T2", 0);
    // Bus 77 does not exist, and its weight of 10 is dropped before the shares are formed. The sum
    // for T1 is therefore 100, not 110, which gives 0.3 and 0.7.
    f.Exec("INSERT INTO GenerationDistribution (GeneratorName, Type, Name, Percentage) VALUES "
           "('T1', 'BUS', '2', 30), ('T1', 'AREA', 'A1', 70), ('T1', 'BUS', '77', 10), ('T2', 'AREA', 'A2', 0)");
    // The zero sum of T2 is logged as an error, yet the reader returns 0 and the load goes on.
    ASSERT_EQ(f.Reader().GetGenerationDistribution(&f.Data()), 0);
    const auto& list = f.Data().TGenV[0].GenerationDistribution;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FLOAT_EQ(list[0].Share, 0.3f);
    // A bus entry keeps the bus ID itself, while an area entry keeps the position of the area, so
    // A1 becomes 0.
    EXPECT_EQ(list[0].BusID, 2);
    EXPECT_FLOAT_EQ(list[1].Share, 0.7f);
    EXPECT_EQ(list[1].AreaIndex, 0);
    // Naming bus 2 in a distribution marks it as price-monitored. The bus sits at position 1 of
    // BusV.
    EXPECT_EQ(f.Data().BusV[1].m_priceMonitored, 1);
    EXPECT_EQ(f.Data().m_hasGenerationDistribution, 1);
    const std::string log = f.LogText();
    EXPECT_NE(log.find("In GenerationDistribution table, bus ID can not be found: 77\n"), std::string::npos);
    EXPECT_NE(log.find("Error: Generator T2's generation distribution percentage is wrong. Table "
                       "GenerationDistribution, column Percentage: the rows of GeneratorName 'T2' add up to 0, not above "
                       "0. \n"), std::string::npos);
}

TEST(Distributions, ReserveListIsCompletedByTheOwnRegion) {
    CaseBuilder f{CaseLayout::Units};
    AddThermalUnit(f.Data(), 1, "T1", 0);   // bus 1: load area A1 of region R1
    AddThermalUnit(f.Data(), 2, "T2", 0);
    AddThermalUnit(f.Data(), 3, "T3", 0);
    AddThermalUnit(f.Data(), 4, "T4", 0);
    // Percentages here are fractions of 1. They are not scaled to their sum as generation weights
    // are: what is missing to 1 goes to the unit's own region, which is R1 for all four units.
    f.Exec("INSERT INTO GenerationReserveDistribution (GeneratorName, Type, Name, Percentage, IfExempt) VALUES "
           "('T1', 'REGION', 'R2', 0.3, 0), ('T2', 'REGION', 'R2', 0.7, 0), ('T2', 'REGION', 'R1', 0.5, 0), "
           "('T3', 'REGION', 'R2', 0.2, -1), ('T3', 'AREA', 'A2', 0.1, -1), "
           "('T4', 'REGION', 'R2', 0.2, 0), ('T4', 'REGION', 'R1', 0.3, -1)");
    ASSERT_EQ(f.Reader().GetGenerationReserveDistribution(&f.Data()), 0);
    const Generator& t1 = f.Data().TGenV[0];
    ASSERT_EQ(t1.ReserveDistribution.size(), 2u);
    // The completing entry is placed in front of the rows read: R1 gets 1 - 0.3 = 0.7 and R2
    // follows with its 0.3.
    EXPECT_EQ(t1.ReserveDistribution[0].Name, "R1");
    EXPECT_FLOAT_EQ(t1.ReserveDistribution[0].Percentage, 0.7f);
    EXPECT_EQ(t1.ReserveDistribution[1].Name, "R2");
    EXPECT_FLOAT_EQ(t1.ReserveDistribution[1].Percentage, 0.3f);
    // R1 and R2 are expanded to the load areas they contain, which are the positions 0 and 1.
    EXPECT_EQ(t1.ReserveAreaIndexes, (std::vector<std::int32_t>{0, 1}));
    const std::string log = f.LogText();
    // The log follows the order of work, not the order of the list: the row read comes first and
    // the completing entry after it.
    const auto first = log.find("Generator T1 REGION Reserve Distribution for R2 Percentage 0.3 Exempt Flag 0\n");
    const auto second = log.find("Generator T1 REGION Reserve Distribution for R1 Percentage 0.7 Exempt Flag 0\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);

    // A sum of 1.2: the error line, the list as read, nothing expanded.
    const Generator& t2 = f.Data().TGenV[1];
    EXPECT_NE(log.find("Error: Generator T2's reserve capacity distribution percentage is wrong. Table "
                       "GenerationReserveDistribution, column Percentage: the rows of GeneratorName 'T2' add up to 1.2, "
                       "outside 0 to 1. \n"), std::string::npos);
    // The two rows add up to 0.7 + 0.5 = 1.2. They stay as read, without a completing entry, and
    // the area count of 0 keeps them from being spread over any area.
    EXPECT_EQ(t2.ReserveDistribution.size(), 2u);
    EXPECT_EQ(t2.ReserveAreaCount, 0);

    // An entry of the other type is left out of the sum and of the expansion;
    // an exempt unit is recorded.
    const Generator& t3 = f.Data().TGenV[2];
    EXPECT_NE(log.find("Error: Generator T3's reserve capacity distribution type is wrong. Table "
                       "GenerationReserveDistribution, column Type: a row of GeneratorName 'T3' has 'AREA' where its "
                       "first row has 'REGION'. \n"), std::string::npos);
    ASSERT_EQ(t3.ReserveDistribution.size(), 2u);
    // The AREA row does not count, so the sum is 0.2 and the own region gets 0.8. Counting its 0.1
    // as well would have given 0.7.
    EXPECT_FLOAT_EQ(t3.ReserveDistribution[0].Percentage, 0.8f);
    // Only T3 counts as exempt. T4 has an exempt row too, but its first row is not exempt. The two
    // lists run in parallel and hold the kind of the unit and its position.
    EXPECT_EQ(f.Data().m_numExemptUnits, 1);
    EXPECT_EQ(f.Data().m_exemptUnitTypes, (std::vector<int>{1}));
    EXPECT_EQ(f.Data().m_exemptUnitIndexes, (std::vector<int>{2}));

    // An entry of the other IfExempt flag is left out of the sum but stays in
    // the list, after the completing entry, and is expanded with the others.
    const Generator& t4 = f.Data().TGenV[3];
    EXPECT_NE(log.find("Error: Generator T4's reserve capacity distribution IfExempt is wrong."), std::string::npos);
    ASSERT_EQ(t4.ReserveDistribution.size(), 3u);
    // The sum covers only the row with the first row's flag, so the completing entry is 1 - 0.2 =
    // 0.8. R1 then appears twice, once from completion and once from its own exempt row, so names
    // in this list need not be unique.
    const char* names[3] = {"R1", "R2", "R1"};
    const float shares[3] = {0.8f, 0.2f, 0.3f};
    const bool exempt[3] = {false, false, true};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(t4.ReserveDistribution[k].Name, names[k]) << k;
        EXPECT_FLOAT_EQ(t4.ReserveDistribution[k].Percentage, shares[k]) << k;
        EXPECT_EQ(t4.ReserveDistribution[k].IfExempt, exempt[k]) << k;
    }
    float expanded = 0.0f;
    for (float share : t4.ReserveAreaShares) expanded += share;
    // The shares over all areas add up to 0.8 + 0.2 + 0.3 = 1.3, above 1 because the exempt row is
    // expanded as well. Adding single-precision numbers calls for a tolerance.
    EXPECT_NEAR(expanded, 1.3f, 1e-6f);
    EXPECT_NE(log.find("Generator T4 REGION Reserve Distribution for R1 Percentage 0.8 Exempt Flag 0\n"),
              std::string::npos);
}

TEST(Emissions, AreaGroupsAndMonitoredTypes) {
    CaseBuilder f{CaseLayout::Units};
    TQData& d = f.Data();
    // The test needs four load areas. The two added ones are placed in the second region, and the
    // index must be rebuilt afterwards so that the EmGroupID 3 below can be found as a load area.
    d.LoadAreaV.resize(4);
    for (int i = 2; i < 4; ++i) d.LoadAreaV[i].m_regionPosition = 1;
    BuildKeyIndex({1, 2, 3, 4}, d.m_minLoadAreaID, d.m_maxLoadAreaID, d.m_loadAreaIndex);
    AddThermalUnit(d, 1, "T1", 2);
    d.CAESV.resize(1);
    // The storage unit has a valid load area, so its missing groups come from its kind and not
    // from a missing location.
    d.CAESV[0].LoadAreaIndex = 3;
    d.TQControl.m_modelEmission = 2;
    d.TQControl.m_emissionGroupMode = 0;
    f.Exec("INSERT INTO EmissionAllowance (EmGroupID, EmGroupType, EmType, Enforced, [Allowance(Ton)], StartDate, EndDate, "
           "CreditCost) VALUES (3, 0, 2, -1, 500, '2015-01-01 00:00:00', '2015-12-31 00:00:00', 7)");
    ASSERT_EQ(f.Reader().GetEmission(&d), 0);
    // Four load areas with three monitored types each make 4 x 3 = 12 groups.
    EXPECT_EQ(d.m_numEmGroup, 12);
    // Groups are numbered by load area position first and type second. Position 2 starts at 2 x 3
    // = 6, so its three types are the groups 6, 7 and 8.
    EXPECT_EQ(d.m_thermalEmission[0].m_emissionGroups, (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(d.m_thermalEmission[0].m_emissionGroupShares, (std::vector<float>{1, 1, 1}));
    // CAES units join no area group (only user-defined groups hold them).
    EXPECT_EQ(d.CAESV[0].m_emission.m_numEmissionGroups, 0);
    EXPECT_TRUE(d.CAESV[0].m_emission.m_emissionGroups.empty());
    // The allowance row for EmGroupID 3 and EmType 2 belongs to area position 2 and the third
    // type, which is 2 x 3 + 2 = 8.
    const EmissionRequirement& r = d.m_EMRequirementsAllYear[2 * 3 + 2][0];  // load area 3, CO2
    EXPECT_TRUE(r.m_enforce);
    EXPECT_FLOAT_EQ(r.m_allowanceTon, 500.0f);
    EXPECT_EQ(r.v_m_emCreditCost.size(), 1u);

    // A separate case is used, so its console text cannot contain anything from the load above.
    CaseBuilder none{CaseLayout::Units};
    none.Exec("UPDATE EmissionType SET Monitor = 0");
    EXPECT_EQ(none.Reader().GetEmission(&none.Data()), 1);
    // An information line (no "Error: "), and the load stops.
    EXPECT_NE(none.ConsoleText().find("No emission type is monitored. Table EmissionType has no row with Monitor set (and "
                                         "an ID of 0 or more).\n"), std::string::npos) << none.ConsoleText();
    EXPECT_EQ(none.ConsoleText().find("Error: No emission type"), std::string::npos) << none.ConsoleText();
}

// The units' own rates: every row of a loaded unit, by its position, in
// year order (the emission model takes the last row not after the year);
// rows of units that are not loaded are left out.
TEST(Emissions, UnitEmissionRatesInYearOrder) {
    CaseBuilder f{CaseLayout::Units};
    TQData& d = f.Data();
    // Key 4 is added before key 1, so positions and keys run in opposite order. A rate row that
    // stored the key, or counted units in key order, would be caught.
    AddThermalUnit(d, 4, "T4", 0);
    AddThermalUnit(d, 1, "T1", 0);
    f.AddGenerator(1, "T1", 1);
    f.AddGenerator(4, "T4", 1);
    d.TQControl.m_modelEmission = 2;
    d.TQControl.m_emissionGroupMode = 0;
    // The rows are inserted out of year order, and key 77 belongs to no unit.
    f.Exec("INSERT INTO EmissionRate (GeneratorKey, [Year], FuelID, EmissionType, EmissionRate, EmissionUnit, CostAdder) "
           "VALUES (1, 2020, 3, 1, 9.5, 1, 0), (1, 2015, 3, 1, 4.25, 0, 0), (77, 2015, 3, 1, 1, 1, 0), "
           "(4, 2018, 2, 2, 0.75, 0, 0)");
    ASSERT_EQ(f.Reader().GetEmission(&d), 0);
    const std::vector<UnitEmissionRateRow>& rows = d.m_unitEmissionRates;
    ASSERT_EQ(rows.size(), 3u);
    // Sorted by year, the rows are T1 in 2015, T4 in 2018 and T1 again in 2020. The units
    // therefore read 1, 0, 1: the order goes by year across units, not unit by unit.
    const int expectUnit[3] = {1, 0, 1}, expectYear[3] = {2015, 2018, 2020}, expectFuel[3] = {3, 2, 3};
    const int expectType[3] = {1, 2, 1}, expectBasis[3] = {0, 0, 1};
    const float expectRate[3] = {4.25f, 0.75f, 9.5f};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].m_unit, expectUnit[i]) << i;
        EXPECT_EQ(rows[i].m_year, expectYear[i]) << i;
        EXPECT_EQ(rows[i].m_fuelID, expectFuel[i]) << i;
        EXPECT_EQ(rows[i].m_typeID, expectType[i]) << i;
        EXPECT_FLOAT_EQ(rows[i].m_rate, expectRate[i]) << i;
        EXPECT_EQ(rows[i].m_rateUnit, expectBasis[i]) << i;
    }

    // A second load starts afresh.
    f.Exec("DELETE FROM EmissionRate");
    ASSERT_EQ(f.Reader().GetEmission(&d), 0);
    EXPECT_TRUE(d.m_unitEmissionRates.empty());
}

// The allowance rows read are those starting from the first day of the first
// study year up to midnight opening the last day of the last one.
TEST(Emissions, AllowanceWindowEndsAtMidnightOfTheLastDay) {
    CaseBuilder f{CaseLayout::Units};
    TQData& d = f.Data();
    AddThermalUnit(d, 1, "T1", 0);
    // The study covers the two years 2015 and 2016, so requirements are kept for two year
    // positions.
    d.TQControl.m_startDate = CalendarDate(2015, 1, 1);
    d.TQControl.m_endDate = CalendarDate(2016, 12, 31);
    d.TQControl.m_modelEmission = 2;
    d.TQControl.m_emissionGroupMode = 2;
    // Only the start date varies between the rows, and each row has its own creditCost, so the
    // costs found show exactly which rows were read. The year field is a position, 0 for 2015 and
    // 1 for 2016, and is not used for rows that must be left out.
    struct Row { const char* start; float creditCost; bool read; int year; } rows[] = {
        {"2014-12-31 23:00:00", 1, false, 0},
        {"2015-01-01 00:00:00", 2, true, 0},
        {"2015-07-01 12:00:00", 3, true, 0},
        {"2016-12-31 00:00:00", 4, true, 1},
        {"2016-12-31 06:00:00", 5, false, 1},
        {"2017-01-01 00:00:00", 6, false, 1},
    };
    for (const Row& r : rows)
        f.Exec(std::string("INSERT INTO EmissionAllowance (EmGroupID, EmGroupType, EmType, Enforced, [Allowance(Ton)], "
                           "StartDate, EndDate, CreditCost) VALUES (0, 2, 2, -1, 100, '") + r.start +
               "', '2017-01-01 00:00:00', " + std::to_string(r.creditCost) + ")");
    ASSERT_EQ(f.Reader().GetEmission(&d), 0);
    ASSERT_EQ(d.m_numEmGroup, 3);
    // Three groups for each of two years give 3 x 2 = 6 entries, with all groups of the first year
    // ahead of those of the second.
    ASSERT_EQ(d.m_EMRequirementsAllYear.size(), 6u);
    // The expected costs are 2 and 3 for 2015 and 4 for 2016. The row that starts at 06:00 on the
    // last day is already outside the window.
    std::vector<float> expected[2];
    for (const Row& r : rows)
        if (r.read) expected[r.year].push_back(r.creditCost);
    // The third type is at entry 2 in the first year and at 2 + 3 = 5 in the second.
    for (int y = 0; y < 2; ++y)  // CO2 is the third monitored type
        EXPECT_EQ(d.m_EMRequirementsAllYear[2 + 3 * y][0].v_m_emCreditCost, expected[y]) << 2015 + y;
}

TEST(Emissions, UserGroupsNormaliseSharesPerType) {
    CaseBuilder f{CaseLayout::Units};
    TQData& d = f.Data();
    AddThermalUnit(d, 1, "T1", 0);
    f.AddGenerator(1, "T1", 1);
    d.TQControl.m_modelEmission = 2;
    d.TQControl.m_emissionGroupMode = 3;
    // Groups 10 and 11 share emission type 2, while group 12 is alone with type 1, so scaling per
    // type and scaling over all groups give different shares.
    f.Exec("INSERT INTO EmissionGroupDef (EmGroupID, EmissionID, EmGroupName) VALUES (10, 2, 'a'), (11, 2, 'b'), (12, 1, 'c')");
    f.Exec("INSERT INTO EmissionGroup (EmGroupID, EmissionID, GeneratorKey, Percentage) VALUES "
           "(10, 2, 1, 0.3), (11, 2, 1, 0.9), (12, 1, 1, 0.5)");
    ASSERT_EQ(f.Reader().GetEmission(&d), 0);
    EXPECT_EQ(d.m_numEmGroup, 3);
    const UnitEmissionData& u = d.m_thermalEmission[0];
    ASSERT_EQ(u.m_numEmissionGroups, 3);
    // Shares are scaled within one type: 0.3 / 1.2 = 0.25 and 0.9 / 1.2 = 0.75. Group 12 is alone
    // in its type, so its 0.5 becomes 1.
    EXPECT_FLOAT_EQ(u.m_emissionGroupShares[0], 0.25f);
    EXPECT_FLOAT_EQ(u.m_emissionGroupShares[1], 0.75f);
    EXPECT_FLOAT_EQ(u.m_emissionGroupShares[2], 1.0f);
    // The link is kept in both directions: the unit lists its groups, and each group lists the
    // positions of its thermal units.
    EXPECT_EQ(d.m_emissionGroupList[1].m_thermalIndices, (std::vector<int>{0}));
}

TEST(AncillaryServices, DefaultOffersBidsAndRequirementFlags) {
    CaseBuilder f{CaseLayout::Units};
    TQData& d = f.Data();
    // Offers exist only for the services switched on, in flag order. RDR is therefore offer 0 and
    // SR is offer 1, although SR is the fourth flag.
    const bool flags[6] = {true, false, false, true, false, false};  // RDR and SR
    const float penalties[6] = {500, 500, 500, 500, 500, 500};
    d.TQControl.SetAncillaryServiceTypes(flags, penalties);
    AddThermalUnit(d, 1, "T1", 0);
    f.AddGenerator(1, "T1", 1);
    f.AddGenerator(5, "H5", 2, 1, 100.0f);
    f.Exec("INSERT INTO Hydro (GeneratorKey, CurveID, ReserveContribution) VALUES (5, 1, 0.25)");
    // ASType counts from 1, so 4 is SR. The bid for type 3 is for a service that is switched off,
    // and key 77 belongs to no unit. PeakHour 0 directs the SR bid to the off-peak table.
    f.Exec("INSERT INTO ASBidInfo (GeneratorKey, ASType, Available, BidAmount, [BidPrice($/MWh)], PeakHour) VALUES "
           "(1, 4, -1, 12, 3, 0), (1, 3, -1, 99, 99, 0), (77, 1, -1, 1, 1, 0)");
    // With this table emptied, its rows cannot be what sets the requirement flags checked below.
    f.Exec("DELETE FROM AreaRegionReserveShape");
    // The four rows are one for region 2, one for load area 1 with a type that is no service, and
    // two for load areas that do not exist.
    f.Exec("INSERT INTO AreaRegionAS (ID, Type, ASType) VALUES (2, 2, 2), (1, 1, 9), (99, 1, 4), (98, 1, 8)");
    ASSERT_EQ(f.Reader().GetHydro(&d), 0);
    ASSERT_EQ(f.Reader().GetAncillaryService(&d), 0);
    // Resources are stored with the thermal unit first and the hydro unit after it. Both appear
    // although only the thermal unit has a bid.
    ASSERT_EQ(d.m_asResources.size(), 2u);
    EXPECT_FLOAT_EQ(d.m_asResources[1].m_offers[0].m_amount, 25.0f);  // hydro 100 x 0.25
    EXPECT_FLOAT_EQ(d.m_asResources[1].m_offers[1].m_price, 0.0f);
    EXPECT_FLOAT_EQ(d.m_asResources[0].m_offers[1].m_amount, 12.0f);  // SR bid
    EXPECT_FLOAT_EQ(d.m_asResourcesOffPeak[0].m_offers[1].m_price, 3.0f);
    EXPECT_FLOAT_EQ(d.m_asResourcesPeak[0].m_offers[1].m_amount, 80.0f);  // peak table keeps the default
    // No bid was given for RDR, so the default stands: the unit's full TotalCap of 80.
    EXPECT_FLOAT_EQ(d.m_asResources[0].m_offers[0].m_amount, 80.0f);
    // The loop covers all three tables, because the result fields of an offer must start from zero
    // in each of them.
    for (const auto* table : {&d.m_asResources, &d.m_asResourcesPeak, &d.m_asResourcesOffPeak})
        for (const ASResource& resource : *table)
            for (const ASOffer& offer : resource.m_offers) {
                EXPECT_EQ(offer.m_column, 0);
                EXPECT_EQ(offer.m_award, 0.0f);
                EXPECT_EQ(offer.m_cost, 0.0f);
                EXPECT_EQ(offer.m_flag, 0);
            }
    EXPECT_TRUE(d.m_asDownRequired);
    EXPECT_FALSE(d.m_asUpRequired);
    // The row was inserted second but is reported as row 1, so the number follows the order in
    // which the reader takes the rows.
    EXPECT_NE(f.LogText().find("AreaRegionAS row 1: ASType 9"), std::string::npos);
    // A row of no load area is skipped without a line and sets no flag, also
    // when its ASType is no service.
    EXPECT_EQ(f.LogText().find("99"), std::string::npos);
    EXPECT_EQ(f.LogText().find("ASType 8"), std::string::npos);
}

TEST(MonteCarloCorrelation, SidesBecomePositions) {
    CaseBuilder f{CaseLayout::Units};
    // Type 1 identifiers are looked up and stored as positions, so AID 2 becomes 1. AID 6 is not
    // found, and its row is dropped with a log line while the load succeeds.
    f.Exec("INSERT INTO MonCarCorrelation (ATypeID, AID, BTypeID, BID, ColValue) VALUES (1, 2, 3, 8, 1.5), (1, 6, 1, 1, 0.2), "
           "(1, 2, 3, -1, 0.3)");
    ASSERT_EQ(f.Reader().GetMC_Corr(&f.Data()), 0);
    // A side of type 3 keeps its identifier, a negative one too.
    ASSERT_EQ(f.Data().m_mcCorrelationCount, 2);
    EXPECT_EQ(f.Data().MCCorrelationV[0].m_aID, 1);
    EXPECT_EQ(f.Data().MCCorrelationV[0].m_bID, 8);
    // The dropped row leaves no gap, so the third table row is at position 1. Its -1 is a real
    // identifier and must not be taken for a failed lookup.
    EXPECT_EQ(f.Data().MCCorrelationV[1].m_bID, -1);
    EXPECT_FLOAT_EQ(f.Data().MCCorrelationV[0].m_colValue, 1.5f);
    const std::string log = f.LogText();
    EXPECT_NE(log.find("MonCarCorrelation row 2: AID 6"), std::string::npos);
    EXPECT_NE(log.find("Data extraction on Monte Carlo Correlation definition successful."), std::string::npos);
}

TEST(MonthlySchedules, CurrentRowFollowsTheYear) {
    // The unit is filled by hand, without a reader or a case.
    HydroUnit unit;
    // The rows are added in rising year order, and each stores its own year as the value for month
    // index 3, so the value read back tells which row was chosen.
    for (int year : {2010, 2015}) {
        MonthlyVariable row;
        row.Year = static_cast<std::int16_t>(year);
        row.MonthValue[3] = static_cast<float>(year);
        unit.m_monthlyVOM.push_back(row);
    }
    unit.GeneratorName = "H";
    // Only the VOM rows are present at this point, and a missing table is enough for the check to
    // fail.
    EXPECT_FALSE(unit.CheckMonthlyVariables());  // FOM missing
    unit.m_monthlyFOM = unit.m_monthlyMinCap = unit.m_monthlyMaxCap = unit.m_monthlyEnergy = unit.m_monthlyVOM;
    ASSERT_TRUE(unit.CheckMonthlyVariables());
    // The row in force is the last one whose year is not after the requested year: 2014 still uses
    // 2010, and 2016 stays with 2015.
    const int expected[][2] = {{2012, 2010}, {2014, 2010}, {2015, 2015}, {2016, 2015}};
    for (const auto& e : expected) {
        // GetMonthlyVOM takes no year and reads the row chosen here, so the update has to come
        // first whenever the year changes.
        unit.UpdateVOMRow(e[0]);
        EXPECT_FLOAT_EQ(unit.GetMonthlyVOM(3), static_cast<float>(e[1])) << e[0];
    }
    // No dispatch cost rows were added, and CheckMonthlyVariables accepted that. The cost is then
    // 0.
    EXPECT_FLOAT_EQ(unit.GetMonthlyDispatchCost(3), 0.0f);
}

}  // namespace

TEST(HourlyResourceReader, UnitsShapesAndCounts) {
    {
        // A case without such units is valid: the empty table is no error and the count is 0. The
        // inner block ends this case before the next one is built.
        CaseBuilder f{CaseLayout::Units};
        EXPECT_EQ(f.Reader().GetHourlyResource(&f.Data()), 0);
        EXPECT_EQ(f.Data().m_hourlyResourceCount, 0);
    }
    CaseBuilder f{CaseLayout::Units};
    TQData& d = f.Data();
    d.TQControl.m_devStatusLimit = 1;
    // Shapes 3 and 6 are loaded at positions 0 and 1.
    d.m_minShapeID = 3;
    d.m_maxShapeID = 6;
    // The index is addressed by shape ID less 3: ID 3 gives position 0, ID 6 gives position 1, and
    // IDs 4 and 5 hold -1 because no such shape is loaded.
    d.m_shapeIndex = {0, -1, -1, 1};
    f.AddGenerator(70, "R70", 4);
    f.AddGenerator(71, "R71", 4, 1, 100.0f, 5);  // above the development-status limit
    // Shape 3 is used only by this unit, so its shape positions or multipliers appearing on unit
    // 70 would show that the wrong row was used.
    f.Exec("INSERT INTO HourlyResource (GeneratorKey, CommitmentMultiplier, CommitmentShapeID, DispatchMultiplier, "
           "DispatchShapeID, CommitmentVariation, CommitmentPdf, DispatchVariation, DispatchPdf, Capacity, Spillage, "
           "Type) VALUES (70, 1.5, 6, 0.5, 6, 0.1, 2, 0.2, 3, 250, 0, 2), (71, 1, 3, 1, 3, 0, 0, 0, 0, 10, -1, 1)");
    ASSERT_EQ(f.Reader().GetHourlyResource(&d), 0);
    ASSERT_EQ(d.m_hourlyResourceCount, 1);
    const HourlyResourceUnit& u = d.HourlyResourceV[0];
    EXPECT_EQ(u.GeneratorKey, 70);
    EXPECT_EQ(u.CommitmentShapeIndex, 1);  // one shape serves both
    EXPECT_EQ(u.DispatchShapeIndex, 1);
    EXPECT_FLOAT_EQ(u.CommitmentMultiplier, 1.5f);
    EXPECT_FLOAT_EQ(u.DispatchMultiplier, 0.5f);
    EXPECT_FLOAT_EQ(u.Capacity, 250.0f);
    EXPECT_FALSE(u.Spillage);
    EXPECT_EQ(u.CommitmentPdf, 2);
    EXPECT_FLOAT_EQ(u.CommitmentVariation, 0.1f);
    EXPECT_EQ(u.DispatchPdf, 3);
    EXPECT_FLOAT_EQ(u.DispatchVariation, 0.2f);
    EXPECT_EQ(u.Type, 2);

    // A loaded unit without its HourlyResource row stops the load.
    f.AddGenerator(72, "R72", 4);
    // The same data object is loaded again, now with a unit that lacks its row. The reference u
    // belongs to the first load and should not be used after this call.
    EXPECT_EQ(f.Reader().GetHourlyResource(&d), 1);
    EXPECT_NE(f.LogText().find("Missing Hourly Resource data records"), std::string::npos);
}
