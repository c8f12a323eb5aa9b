// The ancillary-service schedule in the hourly LP: services co-optimised
// with energy, unit capability and ramp limits by commitment status, storage
// offers, awards credited to zones, prices and shortfalls, warm hours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DispatchFixture.h"
#include "ReserveZones.h"
#include "engine/core/TempFolder.h"
#include "engine/dispatch/ASSchedule.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/ReserveSteps.h"

namespace {

constexpr int kRDR = 0, kRUR = 2, kSR = 3, kNSR = 4;

// A one-bus case with the ancillary-service model on for the services of
// `selection` (801), one load area per entry of `regionOf` (area a in region
// regionOf[a]); every unit in area 0. Offers, requirement tables and zone
// settings are sized; every zone applies its requirements in both passes.
std::unique_ptr<TQData> ASCase(const std::vector<UnitSpec>& units, float loadMW, const std::string& selection,
                               const std::vector<int>& regionOf, const TempFolder& folder) {
    auto d = OneBusCase(units, loadMW);
    TQData& data = *d;
    TQControl& c = data.TQControl;
    c.m_caseFolder = folder.Path();
    c.m_commitAll = true;
    c.m_lineRatingMultiplier = 1.0f;
    c.m_readCommitment = "0";
    c.m_asTypeCount = 0;
    for (int k = 0; k < 6; ++k) {
        if (selection[std::size_t(k)] != '1') continue;
        c.m_asPenalties[c.m_asTypeCount] = 1000.0f;
        c.m_asTypes[c.m_asTypeCount++] = k;
    }
    c.m_asEnabled = true;
    AddZones(data, regionOf);
    const int regions = data.m_regionCount;
    for (LoadArea& a : data.LoadAreaV) a.m_ifApplyUC = a.m_ifApplyED = true;
    for (Region& r : data.RegionV) r.m_ifApplyUC = r.m_ifApplyED = true;
    for (ThermalUnit& u : data.TGenV) u.RampUpRate = u.RampDownRate = 6000;
    const std::size_t n = std::size_t(c.m_asTypeCount);
    data.m_asZones.assign(regionOf.size() + std::size_t(regions) + 1, std::vector<ASZoneService>(n));
    data.m_asZonesPeak = data.m_asZonesOffPeak = data.m_asZones;
    data.m_asResources.assign(units.size(), ASResource{std::vector<ASOffer>(n)});
    data.m_asDownRequired = data.m_asUpRequired = true;
    return d;
}

// Position of a service type among the case's selection.
std::size_t Position(const TQData& data, int type) {
    const int p = ASPositionOfType(data.TQControl.m_asTypes, data.TQControl.m_asTypeCount, type);
    EXPECT_GE(p, 0) << type;
    return std::size_t(std::max(p, 0));
}

ASOffer& Offer(TQData& data, int resource, int type) { return data.m_asResources[std::size_t(resource)].m_offers[Position(data, type)]; }

// Set-up of the schedule and the hour's requirements, then the context.
void Prepare(TQData& data) {
    ASSERT_EQ(data.TQASSchedule.Initialize(data), 0);
    ASSERT_TRUE(data.TQControl.m_asEnabled);
    ASSERT_EQ(data.TQASSchedule.CalcASRequirement(data), 0);
    ASSERT_EQ(HOLAXA(data), 0);
}

int Dispatch(TQData& data) {
    CommitmentReserveHooks hooks;
    data.m_dispatchMode = true;
    SetTransmissionLimits(data);
    return RunEconomicDispatch(data, hooks);
}

ASZoneService& Zone(TQData& data, std::size_t row, int type) {
    return data.m_asZones[row][Position(data, type)];
}

// The co-optimised spin case: A (20 MW minimum, 80 MW at 20 $/MWh, 600
// MW/h, SR offer 50 MW at 2) and B (10 MW, 140 MW at 30, 300 MW/h, offer 80
// MW at 5), 150 MW of load, the area requiring `spinMW` of SR.
std::unique_ptr<TQData> SpinCase(float spinMW, const TempFolder& folder) {
    auto d = ASCase({{"A", {20, 80}, {0, 20}}, {"B", {10, 140}, {0, 30}}}, 150, "000100", {0}, folder);
    TQData& data = *d;
    data.TGenV[0].RampUpRate = 600;
    data.TGenV[1].RampUpRate = 300;
    ASAreaSettings& s = data.LoadAreaV[0];
    s.m_asEnforce[kSR] = true;
    s.m_asMWReserve[kSR] = spinMW;
    data.m_asResources[0].m_offers[0].m_amount = 50;
    data.m_asResources[0].m_offers[0].m_price = 2;
    data.m_asResources[1].m_offers[0].m_amount = 80;
    data.m_asResources[1].m_offers[0].m_price = 5;
    return d;
}

TEST(ASDispatchTest, SpinCoOptimisedWithEnergy) {
    struct Case { float spin; double a, b, awardA, awardB, price; };
    const std::vector<Case> cases = {{60, 90, 60, 10, 50, 12.0}, {40, 100, 50, 0, 40, 5.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.spin);
        TempFolder folder;
        auto d = SpinCase(k.spin, folder);
        TQData& data = *d;
        Prepare(data);
        ASSERT_EQ(Dispatch(data), 0);
        EXPECT_NEAR(data.TGenV[0].m_output * 100, k.a, 1e-4);
        EXPECT_NEAR(data.TGenV[1].m_output * 100, k.b, 1e-4);
        EXPECT_NEAR(data.m_asResources[0].m_offers[0].m_award, k.awardA, 1e-4);
        EXPECT_NEAR(data.m_asResources[1].m_offers[0].m_award, k.awardB, 1e-4);
        EXPECT_NEAR(RowDual(data, "EBA"), 30.001, 1e-6);
        const ASZoneService& area = data.m_asZones[0][0];
        EXPECT_NEAR(area.m_price, k.price, 1e-6);
        EXPECT_NEAR(area.m_slack, 0.0, 1e-6);
        EXPECT_NEAR(area.m_served, k.spin, 1e-4);
        EXPECT_NEAR(data.LoadAreaV[0].m_asSupplied[0], k.spin, 1e-4);
        EXPECT_NEAR(data.LoadAreaV[0].m_genTotal, 150, 1e-4);
        // The region takes no part: nothing priced or read there, but the
        // awards are credited to it.
        EXPECT_EQ(data.m_asZones[1][0].m_price, 0.0f);
        EXPECT_NEAR(data.m_asZones[1][0].m_served, k.spin, 1e-4);
        if (k.spin == 60) {
            EXPECT_NEAR(RowDual(data, "GS1"), -7.0, 1e-6);
        }
    }
}

// The whole hour: both units start as candidates, the commitment pass (with
// its own ancillary-service rows and read-back) commits them, and the
// dispatch pass gives the co-optimised result. The commitment reserve model
// takes no part.
TEST(ASDispatchTest, HourCommitsThenDispatchesWithTheSchedule) {
    class HourHooks : public CommitmentReserveHooks {
    public:
        int CalcReserveMargin(TQData&) override { return 0; }
        int UpdateHourlyResource(TQData&) override { return 0; }
    };
    TempFolder folder;
    auto d = SpinCase(60, folder);
    TQData& data = *d;
    data.TQControl.m_commitAll = false;
    for (ThermalDispatch& t : data.m_dispatchRecords.m_thermal) {
        t.m_commitStatus = kCommitCandidate;
        t.m_firstSegmentWidth = t.m_availableCapacity;
        t.m_orderCost = t.m_blockPrice[1];
    }
    Prepare(data);
    HourHooks hooks;
    ASSERT_EQ(UCEDForEnergyAndAS(data, hooks), 0);
    for (const ThermalDispatch& t : data.m_dispatchRecords.m_thermal) EXPECT_EQ(t.m_commitStatus, kCommitOn);
    EXPECT_NEAR(data.TGenV[0].m_output * 100, 90, 1e-4);
    EXPECT_NEAR(data.TGenV[1].m_output * 100, 60, 1e-4);
    EXPECT_NEAR(data.m_asResources[1].m_offers[0].m_award, 50, 1e-4);
    EXPECT_NEAR(data.m_asZones[0][0].m_price, 12.0, 1e-6);
    const DispatchRecords& dr = data.m_dispatchRecords;
    EXPECT_EQ(dr.m_loadAreas[0].m_reserveColumn, -1);
    EXPECT_EQ(dr.m_thermal[0].m_spinColumn, -1);
    EXPECT_EQ(dr.m_thermal[0].m_reserveRow, -1);
}

// Thermal limits by commitment status and block count in a dispatch pass.
TEST(ASDispatchTest, ThermalLimitsByStatusRampAndBlocks) {
    struct Case {
        const char* what;
        int status;
        std::vector<float> blocks;
        float ramp;
        int srMinutes;
        int otherStatus;       // of the unit that serves the rest of the load
        double award;          // MW of SR awarded against a 200 MW requirement
        double offerUpper;     // per unit, the offer column's upper bound
        bool upRow, downRow;   // "GX0", "GN0" built
    };
    const std::vector<Case> cases = {
        // 120 MW/h over 10 minutes: "GS0" caps the offer at 20 MW.
        {"ramp", 200, {20, 80}, 120, 10, 200, 20, 0.8, true, true},
        // Committed but offline in a dispatch pass: no offer.
        {"status 100", 100, {20, 80}, 6000, 10, 200, 0, -1, false, false},
        // Quick-start candidate: its offer is held at 0; its "GX0" holds
        // SR, NSR and FUR only, "GN0" is not built.
        {"status 150", 150, {20, 80}, 6000, 10, 200, 0, 0, true, false},
        // Three blocks, the unit alone on line for 80 MW of load: its
        // output above the minimum (blocks 1 and 2, 60 MW) and the award
        // share the 80 MW headroom.
        {"three blocks", 200, {20, 40, 40}, 6000, 10, -100, 20, 0.8, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempFolder folder;
        std::vector<float> prices(k.blocks.size(), 10.0f);
        prices[0] = 0;
        // The big unit serves the load that the tested unit cannot.
        auto d = ASCase({{"U", k.blocks, prices, k.status}, {"Big", {0, 500}, {0, 50}, k.otherStatus}}, 80, "100110", {0},
                        folder);
        TQData& data = *d;
        data.TQControl.m_rampMinutesSR = k.srMinutes;
        // A shortfall priced below unserved energy: energy comes first.
        for (float& penalty : data.TQControl.m_asPenalties) penalty = 100;
        data.TGenV[0].RampUpRate = data.TGenV[0].RampDownRate = k.ramp;
        ASAreaSettings& s = data.LoadAreaV[0];
        s.m_asEnforce[kSR] = true;
        s.m_asMWReserve[kSR] = 200;
        for (int type : {kRDR, kSR, kNSR}) Offer(data, 0, type).m_amount = 100;
        Offer(data, 1, kSR).m_available = false;
        Offer(data, 1, kNSR).m_available = false;
        Offer(data, 1, kRDR).m_available = false;
        Prepare(data);
        ASSERT_EQ(Dispatch(data), 0);
        EXPECT_NEAR(Offer(data, 0, kSR).m_award, k.award, 1e-4);
        const int first = data.m_dispatchRecords.m_thermal[0].m_asRow;
        EXPECT_EQ(RowInUse(data, first + 1), k.upRow);
        EXPECT_EQ(RowInUse(data, first), k.downRow);
        if (k.offerUpper >= 0) {
            const XAVarResult r = Column(data, "GA1_0");
            EXPECT_NEAR(r.upper, k.offerUpper, 1e-7);
        }
        if (k.status == 150) {
            // NSR is modelled: the candidate's NSR limit row exists.
            EXPECT_TRUE(RowInUse(data, first + 7));
            EXPECT_FALSE(RowInUse(data, first + 5));
        }
        if (k.blocks.size() == 3) {
            EXPECT_NEAR(data.TGenV[0].m_output * 100, 80, 1e-4);
            EXPECT_NEAR(RowDual(data, "GX0"), -100.0, 1e-6);
        }
        // SR shortfall: whatever no unit could give.
        EXPECT_NEAR(Zone(data, 0, kSR).m_slack, 200 - k.award, 1e-3);
    }
}

// Cumulated services with generation percents, and a shortfall priced in
// the passes its zone applies to.
TEST(ASDispatchTest, CumulationGenerationPercentAndShortfallCosts) {
    TempFolder folder;
    auto d = ASCase({{"A", {0, 200}, {0, 20}}}, 150, "001110", {0}, folder);
    TQData& data = *d;
    ASAreaSettings& s = data.LoadAreaV[0];
    const float gp[3] = {0.01f, 0.02f, 0.03f};
    for (int t = kRUR; t <= kNSR; ++t) {
        s.m_asEnforce[t] = true;
        s.m_asGenerationPercent[t] = gp[t - kRUR];
    }
    for (ASOffer& o : data.m_asResources[0].m_offers) o.m_available = false;
    // A RUR offer of nothing at 3 $/MWh: priced, never awarded.
    data.m_asResources[0].m_offers[0].m_available = true;
    data.m_asResources[0].m_offers[0].m_price = 3;
    data.m_dispatchRecords.m_thermal[0].m_orderCost = 20;
    data.m_dispatchRecords.m_thermal[0].m_prevStatus = kCommitOn;
    data.LoadAreaV[0].m_ifApplyUC = false;
    Prepare(data);
    ASSERT_EQ(Dispatch(data), 0);
    // No offers: each shortfall is the accumulated percent of 150 MW.
    EXPECT_NEAR(Zone(data, 0, kRUR).m_slack, 1.5, 1e-4);
    EXPECT_NEAR(Zone(data, 0, kSR).m_slack, 4.5, 1e-4);
    EXPECT_NEAR(Zone(data, 0, kNSR).m_slack, 9.0, 1e-4);
    EXPECT_NEAR(Zone(data, 0, kNSR).m_price, 1000.0, 1e-6);
    EXPECT_NEAR(Column(data, "SA2_0").cost, 1000.0, 1e-9);
    EXPECT_NEAR(Column(data, "GA0_0").cost, 3.0, 1e-9);
    // The commitment pass of a zone that does not apply there: cost-free.
    data.m_dispatchMode = false;
    ASSERT_EQ(CallXARCCI(data), 0);
    ASSERT_EQ(data.TQASSchedule.MakeupAS(data), 0);
    ASSERT_EQ(Finalize(data), 0);
    ASSERT_EQ(SolveDispatch(data), 0);
    EXPECT_EQ(Column(data, "SA2_0").cost, 0.0);
    // The commitment pass adds the unit's last segment cost, 5 % off for a
    // unit on in the previous hour.
    EXPECT_NEAR(Column(data, "GA0_0").cost, 3.0 + 0.95 * 20.0, 1e-9);
}

// A unit distributed over two areas (type AREA) in two regions: 0.7 to area
// 0, 0.3 and 0.2 to area 1 (one credit of 0.5 there).
TEST(ASDispatchTest, AwardsCreditedByDistribution) {
    TempFolder folder;
    auto d = ASCase({{"A", {0, 200}, {0, 20}}}, 100, "000100", {0, 1}, folder);
    TQData& data = *d;
    data.TQControl.m_reserveDistribution = true;
    ThermalUnit& u = data.TGenV[0];
    u.ReserveDistribution = {{}, {}, {}, {}};
    u.ReserveDistribution[0].Type = u.ReserveDistribution[1].Type = "AREA";
    u.ReserveDistribution[0].AreaIndex = 0;
    u.ReserveDistribution[0].Percentage = 0.7f;
    u.ReserveDistribution[1].AreaIndex = 1;
    u.ReserveDistribution[1].Percentage = 0.3f;
    // Another kind than the first: skipped.
    u.ReserveDistribution[2].Type = "REGION";
    u.ReserveDistribution[2].AreaIndex = 1;
    u.ReserveDistribution[2].Percentage = 0.5f;
    u.ReserveDistribution[3].Type = "AREA";
    u.ReserveDistribution[3].AreaIndex = 1;
    u.ReserveDistribution[3].Percentage = 0.2f;
    data.m_dispatchRecords.m_loadAreas[1].m_plants.m_thermalPlants.Append(0);
    data.m_dispatchRecords.m_regions[1].m_plants.m_thermalPlants.Append(0);
    // Area 1 needs 3 MW: the unit's 0.5 share must cover it.
    data.LoadAreaV[1].m_asEnforce[kSR] = true;
    data.LoadAreaV[1].m_asMWReserve[kSR] = 3;
    data.m_asResources[0].m_offers[0].m_amount = 100;
    data.m_asResources[0].m_offers[0].m_price = 1;
    Prepare(data);
    ASSERT_EQ(Dispatch(data), 0);
    EXPECT_NEAR(data.m_asResources[0].m_offers[0].m_award, 6, 1e-4);
    const double served[4] = {4.2, 3, 4.2, 3};  // areas 0 and 1, regions 0 and 1
    for (std::size_t row = 0; row < 4; ++row) EXPECT_NEAR(data.m_asZones[row][0].m_served, served[row], 1e-4) << row;
    EXPECT_NEAR(data.m_asZones[1][0].m_price, 2.0, 1e-5);
    // Area 0 takes no part: price and supply 0.
    EXPECT_EQ(data.m_asZones[0][0].m_price, 0.0f);
    EXPECT_EQ(data.LoadAreaV[0].m_asSupplied[0], 0.0f);
}

// Two areas in two regions; U0 in area 0 (SR at 1 $/MWh), U1 in area 1 (SR
// at 2 $/MWh). Region 1 requires 20 MW, a combined zone of area 0 and
// region 1 requires 30 MW: U1 gives 20, U0 the other 10, both prices 1.
TEST(ASDispatchTest, RegionAndCombinedZoneRows) {
    TempFolder folder;
    auto d = ASCase({{"U0", {0, 200}, {0, 20}}, {"U1", {0, 200}, {0, 20}}}, 100, "000100", {0, 1}, folder);
    TQData& data = *d;
    data.TGenV[1].LoadAreaIndex = 1;
    data.TGenV[1].RegionIndex = 1;
    data.m_combinedAreaRegionCount = 1;
    data.CombinedAreaRegionV.resize(1);
    CombinedAreaRegion& c = data.CombinedAreaRegionV[0];
    c.m_areaPositions = {0};
    c.m_areaCount = 1;
    c.m_memberRegionPositions = {1};
    c.m_memberRegionCount = 1;
    c.m_ifApplyED = true;
    SizeDispatchRecords(data);
    DispatchRecords& dr = data.m_dispatchRecords;
    const std::vector<std::pair<ZonePlants*, std::vector<int>>> plants = {
        {&dr.m_loadAreas[0].m_plants, {0}}, {&dr.m_loadAreas[1].m_plants, {1}}, {&dr.m_regions[0].m_plants, {0}},
        {&dr.m_regions[1].m_plants, {1}},   {&dr.m_combined[0].m_plants, {0, 1}}};
    for (const auto& [zone, units] : plants) {
        zone->m_thermalPlants.Clear();
        for (int j : units) zone->m_thermalPlants.Append(j);
    }
    data.m_asZones.resize(6, std::vector<ASZoneService>(1));  // areas, regions, system, combined
    data.RegionV[1].m_asEnforce[kSR] = true;
    data.RegionV[1].m_asMWReserve[kSR] = 20;
    c.m_asEnforce[kSR] = true;
    c.m_asMWReserve[kSR] = 30;
    for (int j = 0; j < 2; ++j) {
        data.m_asResources[std::size_t(j)].m_offers[0].m_amount = 100;
        data.m_asResources[std::size_t(j)].m_offers[0].m_price = 1.0f + float(j);
    }
    Prepare(data);
    ASSERT_EQ(Dispatch(data), 0);
    EXPECT_NEAR(data.m_asResources[0].m_offers[0].m_award, 10, 1e-4);
    EXPECT_NEAR(data.m_asResources[1].m_offers[0].m_award, 20, 1e-4);
    // Served (MW) and price ($/MWh) by table row.
    struct Row { std::size_t row; double served, price; };
    const Row rows[] = {{0, 10, 0}, {1, 20, 0}, {2, 10, 0}, {3, 20, 1}, {4, 0, 0}, {5, 30, 1}};
    for (const Row& r : rows) {
        EXPECT_NEAR(data.m_asZones[r.row][0].m_served, r.served, 1e-4) << r.row;
        EXPECT_NEAR(data.m_asZones[r.row][0].m_price, r.price, 1e-6) << r.row;
    }
    EXPECT_NEAR(data.RegionV[1].m_asSupplied[0], 20, 1e-4);
    EXPECT_NEAR(data.CombinedAreaRegionV[0].m_asSupplied[0], 30, 1e-4);
    // Area 1 and region 1 take part through the combined zone; area 0 and
    // region 0 only through it; the rows exist for all four.
    for (const ZoneDispatch* z : {&dr.m_loadAreas[0], &dr.m_loadAreas[1], &dr.m_regions[1], &dr.m_combined[0]})
        EXPECT_TRUE(RowInUse(data, z->m_asRow));
    EXPECT_FALSE(RowInUse(data, dr.m_regions[0].m_asRow));
}

// Pumped storage (GCap 100, PCap 80, contribution 0.8) pumping 60 MW, then
// generating 40 MW, with RDR, SR and NSR required far beyond what it offers.
TEST(ASDispatchTest, PumpedStorageOffersPumpingThenGenerating) {
    struct Hour { float output; double rdr, sr, nsr; bool downRows; double srUpper, nsrUpper; };
    const Hour hours[2] = {{-0.6f, 0, 0, 80, false, 0, 0.8}, {0.4f, 40, 60, 0, true, 1.0, 0}};
    TempFolder folder;
    auto d = ASCase({{"A", {0, 300}, {0, 20}}}, 100, "100110", {0}, folder);
    TQData& data = *d;
    AddPumpedStorage(data, 100, 80, 0.8f);
    ASAreaSettings& s = data.LoadAreaV[0];
    for (int t : {kRDR, kSR, kNSR}) {
        s.m_asEnforce[t] = true;
        s.m_asMWReserve[t] = 500;
        Offer(data, 0, t).m_available = false;
        Offer(data, 1, t).m_amount = 100;
    }
    for (int h = 0; h < 2; ++h) {
        SCOPED_TRACE(h);
        const Hour& k = hours[h];
        data.PSGenV[0].m_output = k.output;
        if (h == 0) {
            Prepare(data);
        } else {
            ASSERT_EQ(data.TQASSchedule.CalcASRequirement(data), 0);
        }
        EXPECT_FLOAT_EQ(data.m_dispatchRecords.m_pumpedStorage[0].m_spinContribution, 80);
        ASSERT_EQ(Dispatch(data), 0);
        EXPECT_NEAR(Offer(data, 1, kRDR).m_award, k.rdr, 1e-4);
        EXPECT_NEAR(Offer(data, 1, kSR).m_award, k.sr, 1e-4);
        EXPECT_NEAR(Offer(data, 1, kNSR).m_award, k.nsr, 1e-4);
        const int first = data.m_dispatchRecords.m_pumpedStorage[0].m_asRow;
        for (int row : {0, 2}) EXPECT_EQ(RowInUse(data, first + row), k.downRows) << row;
        EXPECT_TRUE(RowInUse(data, first + 1));
        EXPECT_NEAR(Column(data, "PSA1_0").upper, k.srUpper, 1e-7);
        EXPECT_NEAR(Column(data, "PSA2_0").upper, k.nsrUpper, 1e-7);
        // Pumping: RDR held at 0, NSR at its pumping capacity under "PSX0"
        // (1.6); generating: RDR up to the output, "PSX0" (0.6) caps SR.
        EXPECT_NEAR(Column(data, "PSA0_0").upper, h == 0 ? 0.0 : 0.4, 1e-7);
    }
}

// A hydro unit (100 MW, contribution 0.25) offering RDR and NSR against
// large requirements: generating 30 MW, its RDR is capped by its spin
// contribution ("HR0", 25 MW) below its output; at 0 MW it offers nothing.
TEST(ASDispatchTest, HydroOffersByOutput) {
    struct Hour { float output; double rdrUpper, rdr, nsrUpper; };
    const Hour hours[2] = {{0.3f, 0.3, 25, 0}, {0.0f, 0, 0, 0}};
    for (const Hour& k : hours) {
        SCOPED_TRACE(k.output);
        TempFolder folder;
        auto d = ASCase({{"A", {0, 300}, {0, 20}}}, 100, "100010", {0}, folder);
        TQData& data = *d;
        data.m_hydroCount = 1;
        data.HydroGenV.resize(1);
        HydroUnit& h = data.HydroGenV[0];
        h.GeneratorName = "H";
        h.InService = true;
        h.BusID = 1;
        h.Capacity = 100;
        h.ReserveContribution = 0.25f;
        h.RampUpRate = h.RampDownRate = 6000;
        h.LoadAreaIndex = 0;
        h.RegionIndex = 0;
        h.m_output = k.output;
        SizeDispatchRecords(data);
        data.m_dispatchRecords.m_hydro[0].m_scheduledOutput = k.output;
        data.m_dispatchRecords.m_loadAreas[0].m_plants.m_hydroPlants.Append(0);
        data.m_asResources.resize(2, ASResource{std::vector<ASOffer>(2)});
        ASAreaSettings& s = data.LoadAreaV[0];
        for (int t : {kRDR, kNSR}) {
            s.m_asEnforce[t] = true;
            s.m_asMWReserve[t] = 500;
            Offer(data, 0, t).m_available = false;
            Offer(data, 1, t).m_amount = 100;
        }
        Prepare(data);
        ASSERT_EQ(Dispatch(data), 0);
        EXPECT_NEAR(Column(data, "HA0_0").upper, k.rdrUpper, 1e-7);
        EXPECT_NEAR(Column(data, "HA1_0").upper, k.nsrUpper, 1e-7);
        EXPECT_NEAR(Offer(data, 1, kRDR).m_award, k.rdr, 1e-4);
        EXPECT_EQ(Offer(data, 1, kNSR).m_award, 0.0f);
        EXPECT_TRUE(RowInUse(data, data.m_dispatchRecords.m_hydro[0].m_asRow + 2));  // "HR0"
    }
}

// Energy storage alone in an enforcing area: the area's generation total
// follows its output, charging 20 MW then giving 30 MW.
TEST(ASDispatchTest, StorageGenerationTotal) {
    for (const float output : {-0.2f, 0.3f}) {
        SCOPED_TRACE(output);
        TempFolder folder;
        auto d = ASCase({{"A", {0, 300}, {0, 20}}}, 100, "000100", {0, 0}, folder);
        TQData& data = *d;
        data.m_energyStorageCount = 1;
        data.EnergyStorageV.resize(1);
        EnergyStorageUnit& e = data.EnergyStorageV[0];
        e.GeneratorName = "ES";
        e.InService = true;
        e.BusID = 1;
        e.Gen_Max = e.Gen_Min = 30;  // the scheduled output is held
        e.MaxSpin = 40;
        e.LoadAreaIndex = 1;
        e.RegionIndex = 0;
        SizeDispatchRecords(data);
        data.m_dispatchRecords.m_energyStorage[0].m_scheduledOutput = output;
        data.m_dispatchRecords.m_loadAreas[1].m_plants.m_storagePlants.Append(0);
        data.LoadAreaV[1].m_asEnforce[kSR] = true;
        data.LoadAreaV[1].m_asGenerationPercent[kSR] = 0.1f;
        Prepare(data);
        ASSERT_EQ(Dispatch(data), 0);
        EXPECT_NEAR(Activity(data, "AGT1"), output, 1e-7);
        EXPECT_NEAR(data.LoadAreaV[1].m_genTotal, output * 100, 1e-4);
        // A tenth of it required, nothing offered: the shortfall.
        EXPECT_NEAR(Zone(data, 1, kSR).m_slack, std::max(0.0f, output * 10), 1e-4);
    }
}

// Hours of one data object with changing requirements, offers and outputs
// (pumped storage going from pumping to generating) against a fresh build of
// each hour; no rebuild of the kept model.
struct ASHour { float sr, nsr, price, psOutput; bool bOffers; };

void ApplyASHour(TQData& data, const ASHour& h) {
    ASAreaSettings& s = data.LoadAreaV[0];
    s.m_asMWReserve[kSR] = h.sr;
    s.m_asMWReserve[kNSR] = h.nsr;
    data.m_asResources[0].m_offers[1].m_price = h.price;
    data.m_asResources[1].m_offers[0].m_available = data.m_asResources[1].m_offers[1].m_available = h.bOffers;
    data.PSGenV[0].m_output = h.psOutput;
}

std::unique_ptr<TQData> WarmCase(const TempFolder& folder, int workers) {
    auto d = ASCase({{"A", {20, 80}, {0, 20}}, {"B", {10, 140}, {0, 30}}}, 150, "000110", {0}, folder);
    TQData& data = *d;
    data.SetPoolWorkerCount(workers);
    AddPumpedStorage(data, 100, 80, 0.8f);
    ASAreaSettings& s = data.LoadAreaV[0];
    s.m_asEnforce[kSR] = s.m_asEnforce[kNSR] = true;
    for (std::size_t r = 0; r < 3; ++r) {
        for (ASOffer& o : data.m_asResources[r].m_offers) {
            o.m_amount = 40;
            o.m_price = 1.0f + float(r);
        }
    }
    return d;
}

const ASHour kHours[] = {
    {60, 20, 2.5f, -0.6f, true}, {90, 40, 4.5f, -0.3f, true}, {40, 10, 1.5f, 0.4f, false}, {70, 15, 3.5f, 0.2f, true}};

std::vector<double> HourValues(TQData& data) {
    std::vector<double> v;
    for (const char* name : {"OBJ", "G1", "G11", "SA0_0", "SA1_0", "AGT0"}) {
        double x = 0;
        XAACTC(*data.xalp, name, &x);
        v.push_back(x);
    }
    for (const ASResource& resource : data.m_asResources)
        for (const ASOffer& o : resource.m_offers) v.push_back(o.m_award);
    for (const ASZoneService& e : data.m_asZones[0]) {
        v.push_back(e.m_price);
        v.push_back(e.m_slack);
    }
    return v;
}

TEST(ASDispatchTest, WarmHoursMatchFreshBuilds) {
    TempFolder folder;
    auto warm = WarmCase(folder, 0);
    int rebuilds = -1;
    for (std::size_t k = 0; k < std::size(kHours); ++k) {
        SCOPED_TRACE(k);
        ApplyASHour(*warm, kHours[k]);
        if (k == 0) Prepare(*warm);
        else ASSERT_EQ(warm->TQASSchedule.CalcASRequirement(*warm), 0);
        ASSERT_EQ(Dispatch(*warm), 0);
        if (k == 0) rebuilds = XARebuildCount(*warm->xalp);
        TempFolder coldFolder;
        auto cold = WarmCase(coldFolder, 0);
        ApplyASHour(*cold, kHours[k]);
        Prepare(*cold);
        ASSERT_EQ(Dispatch(*cold), 0);
        const std::vector<double> a = HourValues(*warm), b = HourValues(*cold);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9 * std::max(1.0, std::fabs(b[i]))) << i;
    }
    EXPECT_EQ(XARebuildCount(*warm->xalp), rebuilds);
}

std::vector<double> RunHours(int workers) {
    TempFolder folder;
    auto d = WarmCase(folder, workers);
    std::vector<double> values;
    for (std::size_t k = 0; k < std::size(kHours); ++k) {
        ApplyASHour(*d, kHours[k]);
        if (k == 0) {
            if (d->TQASSchedule.Initialize(*d) != 0 || HOLAXA(*d) != 0) return {};
        }
        if (d->TQASSchedule.CalcASRequirement(*d) != 0 || Dispatch(*d) != 0) return {};
        const std::vector<double> v = HourValues(*d);
        values.insert(values.end(), v.begin(), v.end());
    }
    return values;
}

TEST(ASDispatchTest, ValuesDoNotDependOnThreads) {
    const std::vector<double> serial = RunHours(0);
    ASSERT_FALSE(serial.empty());
    EXPECT_EQ(RunHours(10), serial);
    std::vector<double> first, second;
    std::thread a([&] { first = RunHours(2); });
    std::thread b([&] { second = RunHours(0); });
    a.join();
    b.join();
    EXPECT_EQ(first, serial);
    EXPECT_EQ(second, serial);
}

}  // namespace
