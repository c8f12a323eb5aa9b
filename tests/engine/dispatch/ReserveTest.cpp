// The commitment reserve: capacity accounting, transfer estimate and
// obligation adjustment, the reserve rows of the dispatch LP with the zones'
// generation totals, and their read-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "DispatchFixture.h"
#include "ReserveZones.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/ReserveSteps.h"

namespace {

using ReserveHooks = CommitmentReserveHooks;

// The spin case: A (20 MW minimum, 80 MW at 20 $/MWh) and B (10 MW, 140 MW
// at 30 $/MWh), 150 MW of load, one area enforcing spin in one region that
// does not; spin capabilities 50 and 30 MW.
std::unique_ptr<TQData> SpinCase(float spinMW) {
    auto d = OneBusCase({{"A", {20, 80}, {0, 20}}, {"B", {10, 140}, {0, 30}}}, 150);
    TQData& data = *d;
    data.TQControl.m_commitAll = true;
    data.TQControl.m_lineRatingMultiplier = 1.0f;
    data.TQControl.m_readCommitment = "0";
    AddZones(data, {0});
    LoadArea& area = data.LoadAreaV[0];
    area.m_enforceReserve = true;
    area.m_spinPortion = 1.0f;
    area.m_spinObligation = spinMW;
    area.m_nonSpinObligation = 0.0f;
    auto& th = data.m_dispatchRecords.m_thermal;
    th[0].m_reserveType = th[1].m_reserveType = 1;
    th[0].m_rampSpinCapability = 50;
    th[1].m_rampSpinCapability = 30;
    return d;
}

TEST(ReserveTest, SpinRequirementMovesTheDispatch) {
    // Requirement, outputs of A and B, spin of A and B, unserved spin (MW).
    const std::vector<std::tuple<float, double, double, double, double, double>> cases = {
        {60, 70, 80, 30, 30, 0},
        {90, 50, 100, 50, 30, 10},
    };
    for (const auto& [req, a, b, sa, sb, unserved] : cases) {
        auto d = SpinCase(req);
        TQData& data = *d;
        ASSERT_EQ(HOLAXA(data), 0);
        ReserveHooks hooks;
        data.m_dispatchMode = true;
        SetTransmissionLimits(data);
        ASSERT_EQ(RunEconomicDispatch(data, hooks), 0);
        EXPECT_NEAR(data.TGenV[0].m_output * 100, a, 1e-4) << req;
        EXPECT_NEAR(data.TGenV[1].m_output * 100, b, 1e-4) << req;
        EXPECT_NEAR(Activity(data, "GS0") * 100, sa, 1e-4) << req;
        EXPECT_NEAR(Activity(data, "GS1") * 100, sb, 1e-4) << req;
        EXPECT_NEAR(RowDual(data, "EBA"), 30.001, 1e-6) << req;
        const LoadArea& area = data.LoadAreaV[0];
        EXPECT_NEAR(area.m_totalSpin, (sa + sb) / 100, 1e-6);
        EXPECT_NEAR(area.m_totalNonSpin, (sa + sb) / 100, 1e-6);
        EXPECT_NEAR(area.m_unservedSpin, unserved / 100, 1e-6);
        EXPECT_NEAR(area.m_unservedNonSpin, unserved / 100, 1e-6);
        EXPECT_NEAR(data.m_dispatchRecords.m_systemUnservedSpin, unserved / 100, 1e-6);
        // The region does not enforce: no rows, nothing read.
        EXPECT_FALSE(data.m_dispatchRecords.m_regions[0].m_inReserveModel);
        EXPECT_EQ(data.RegionV[0].m_unservedSpin, 0.0f);
        // The generation total is the area's output.
        EXPECT_NEAR(Activity(data, "AGT0"), 1.5, 1e-6);
    }
}

// Hours of one data object with changing requirements and a unit that stops
// giving reserve match a fresh build of each hour.
TEST(ReserveTest, WarmHoursMatchFreshBuilds) {
    struct Hour { float spin; float nonSpin; bool bOffersSpin; };
    const std::vector<Hour> hours = {{60, 0, true}, {90, 20, true}, {40, 10, false}, {60, 0, true}};
    auto apply = [](TQData& data, const Hour& h) {
        data.LoadAreaV[0].m_spinObligation = h.spin;
        data.LoadAreaV[0].m_nonSpinObligation = h.nonSpin;
        data.LoadAreaV[0].m_spinPortion = 0.5f;
        data.m_dispatchRecords.m_thermal[1].m_reserveType = h.bOffersSpin ? 1 : 2;
        data.m_dispatchRecords.m_thermal[1].m_offlineCapability = 20;
    };
    auto warm = SpinCase(60);
    ASSERT_EQ(HOLAXA(*warm), 0);
    ReserveHooks hooks;
    for (std::size_t k = 0; k < hours.size(); ++k) {
        apply(*warm, hours[k]);
        warm->m_dispatchMode = true;
        SetTransmissionLimits(*warm);
        ASSERT_EQ(RunEconomicDispatch(*warm, hooks), 0);
        auto fresh = SpinCase(60);
        apply(*fresh, hours[k]);
        ASSERT_EQ(HOLAXA(*fresh), 0);
        fresh->m_dispatchMode = true;
        SetTransmissionLimits(*fresh);
        ASSERT_EQ(RunEconomicDispatch(*fresh, hooks), 0);
        // Reserve beyond a requirement costs nothing in a dispatch pass, so
        // only the unique values are compared.
        for (const char* name : {"UAS0", "UANS0", "AGT0", "OBJ", "G1", "G11"}) {
            const double a = Activity(*warm, name), b = Activity(*fresh, name);
            EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(b))) << "hour " << k << " " << name;
        }
        EXPECT_NEAR(warm->TGenV[0].m_output, fresh->TGenV[0].m_output, 1e-7) << k;
        EXPECT_NEAR(warm->LoadAreaV[0].m_unservedNonSpin, fresh->LoadAreaV[0].m_unservedNonSpin, 1e-7) << k;
    }
}

// Thermal units in area 0 / region 0 of a two-area, two-region case.
std::unique_ptr<TQData> AccountCase(int units) {
    std::vector<UnitSpec> specs;
    for (int i = 0; i < units; ++i) specs.push_back({"U" + std::to_string(i), {20, 40}, {0, 20}});
    auto d = OneBusCase(specs, 0);
    AddZones(*d, {0, 1});
    for (ThermalUnit& u : d->TGenV) u.TotalCap = 60;
    return d;
}

TEST(ReserveTest, AccountingByCommitmentStatus) {
    // status, StandAlone, in service -> installed, available, committed, minimum, spin, largest (MW)
    struct Case { int status; int standAlone; bool inService; float acc[6]; };
    const std::vector<Case> cases = {
        {150, -1, true, {60, 60, 60, 20, 10, 60}},
        {200, -1, true, {60, 60, 60, 20, 10, 60}},
        {100, -1, true, {60, 60, 0, 0, 0, 0}},
        {-100, -1, true, {60, 0, 0, 0, 0, 0}},
        {-100, -1, false, {0, 0, 0, 0, 0, 0}},
        {200, 0, true, {60, 60, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        auto d = AccountCase(1);
        TQData& data = *d;
        data.TGenV[0].m_standAlone = k.standAlone;
        data.TGenV[0].InService = k.inService;
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[0];
        t.m_commitStatus = k.status;
        t.m_spinCapability = 10;
        ASSERT_EQ(AcctCapForReserveAndReport(data), 0);
        for (const ReserveSettings* z : {static_cast<const ReserveSettings*>(&data.LoadAreaV[0]),
                                         static_cast<const ReserveSettings*>(&data.RegionV[0])}) {
            const float got[6] = {z->m_capInstalled, z->m_capAvailable, z->m_capCommitted, z->m_capMinCommitted,
                                  z->m_committedSpin, z->m_largestUnitCap};
            for (int f = 0; f < 6; ++f) EXPECT_FLOAT_EQ(got[f], k.acc[f]) << k.status << " field " << f;
            EXPECT_FLOAT_EQ(z->m_reserveCapCommitted, z->m_capCommitted);
        }
        EXPECT_EQ(data.LoadAreaV[1].m_capInstalled, 0.0f);
        // A dispatch stage's accounts: the same, without thermal spin.
        ASSERT_EQ(CheckCommitmentReserve(data), 0);
        EXPECT_EQ(data.LoadAreaV[0].m_committedSpin, 0.0f);
        EXPECT_FLOAT_EQ(data.LoadAreaV[0].m_capCommitted, k.acc[2]);
    }
}

TEST(ReserveTest, AccountingFixedGenerationPlantsAndDistribution) {
    // No units: the fixed generation in the committed accounts only.
    {
        auto d = AccountCase(0);
        auto& totals = d->m_hourlyState.m_fixedTotals;
        totals[kFixedHydro].m_area = {0.25, 0.0};
        totals[kFixedEnergyStorage].m_area = {0.05, 0.0};
        totals[kFixedHourlyResource].m_area = {0.5, 0.0};  // recomputed from the units: none
        ASSERT_EQ(AcctCapForReserveAndReport(*d), 0);
        const LoadArea& a = d->LoadAreaV[0];
        EXPECT_FLOAT_EQ(a.m_capCommitted, 30);
        EXPECT_FLOAT_EQ(a.m_reserveCapCommitted, 30);
        EXPECT_FLOAT_EQ(a.m_capMinCommitted, 30);
        EXPECT_EQ(a.m_capInstalled + a.m_capAvailable + a.m_committedSpin + a.m_largestUnitCap, 0.0f);
    }
    // Two stand-alone units and a dependent one (60 MW available, 20 MW
    // minimum, 10 MW spin) of one plant: each stand-alone unit adds half.
    {
        auto d = AccountCase(3);
        TQData& data = *d;
        data.ThermalPlantV.resize(1);
        data.ThermalPlantV[0].m_plantID = 7;
        data.ThermalPlantV[0].m_units = {0, 1, 2};
        data.ThermalPlantV[0].m_unitCount = 3;
        const int standAlone[3] = {1, 1, 0};
        for (int i = 0; i < 3; ++i) {
            data.TGenV[std::size_t(i)].m_plantID = 7;
            data.TGenV[std::size_t(i)].m_standAlone = standAlone[i];
            ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
            t.m_commitStatus = 200;
            t.m_availableCapacity = i == 2 ? 60 : 0;
            t.m_minCapacity = i == 2 ? 20 : 0;
            t.m_spinCapability = i == 2 ? 10 : 0;
        }
        // The dependent unit runs at 30 MW: its 10 MW of spin fits its headroom.
        data.TGenV[2].m_output = 0.3f;
        ASSERT_EQ(AcctCapForReserveAndReport(data), 0);
        EXPECT_FLOAT_EQ(data.LoadAreaV[0].m_capCommitted, 60);
        EXPECT_FLOAT_EQ(data.LoadAreaV[0].m_capMinCommitted, 20);
        EXPECT_FLOAT_EQ(data.LoadAreaV[0].m_committedSpin, 10);
        // At 55 MW its headroom of 5 MW caps the spin.
        data.TGenV[2].m_output = 0.55f;
        ASSERT_EQ(AcctCapForReserveAndReport(data), 0);
        EXPECT_NEAR(data.LoadAreaV[0].m_committedSpin, 5, 1e-5);
    }
    // REGION distribution 0.7 / 0.3: the regions 70 % and 30 %, the home area
    // in full; an entry of another Type is skipped.
    {
        auto d = AccountCase(1);
        TQData& data = *d;
        data.TQControl.m_reserveDistribution = true;
        ThermalUnit& u = data.TGenV[0];
        u.ReserveDistribution = {{"REGION", "R0", 0, -1, 0.7f, false}, {"REGION", "R1", 1, -1, 0.3f, false},
                                 {"AREA", "A1", -1, -1, 0.5f, false}};
        data.m_dispatchRecords.m_thermal[0].m_commitStatus = 200;
        ASSERT_EQ(AcctCapForReserveAndReport(data), 0);
        EXPECT_FLOAT_EQ(data.RegionV[0].m_capCommitted, 42);
        EXPECT_FLOAT_EQ(data.RegionV[1].m_capCommitted, 18);
        EXPECT_FLOAT_EQ(data.LoadAreaV[0].m_capCommitted, 60);
        EXPECT_FLOAT_EQ(data.LoadAreaV[1].m_capCommitted, 0);
        EXPECT_FLOAT_EQ(data.RegionV[0].m_largestUnitCap, 42);
    }
    // Each share of an amount is a single-precision product before it is
    // added: 97.3 x 0.3 + 100.37 x 0.3 gives 59.3010025 (59.3010063 when the
    // second product is added exactly).
    {
        auto d = AccountCase(2);
        TQData& data = *d;
        data.TQControl.m_reserveDistribution = true;
        const float capacity[2] = {97.3f, 100.37f};
        for (int i = 0; i < 2; ++i) {
            data.TGenV[std::size_t(i)].ReserveDistribution = {{"AREA", "A0", -1, 0, 0.3f, false}};
            data.m_dispatchRecords.m_thermal[std::size_t(i)].m_commitStatus = 200;
            data.m_dispatchRecords.m_thermal[std::size_t(i)].m_availableCapacity = capacity[i];
        }
        ASSERT_EQ(AcctCapForReserveAndReport(data), 0);
        EXPECT_EQ(data.LoadAreaV[0].m_capCommitted, 59.301002502441406f);
    }
}

TEST(ReserveTest, StorageSpinOverTwoHours) {
    auto d = AccountCase(0);
    TQData& data = *d;
    data.m_psUnitCount = 1;
    data.PSGenV.resize(1);
    data.m_energyStorageCount = 1;
    data.EnergyStorageV.resize(1);
    SizeDispatchRecords(data);
    PumpedStorageUnit& p = data.PSGenV[0];
    p.InService = true;
    p.GCap = 100;
    p.ReserveContribution = 0.8f;
    p.LoadAreaIndex = 0;
    p.RegionIndex = 0;
    EnergyStorageUnit& e = data.EnergyStorageV[0];
    e.InService = true;
    e.Gen_Max = 30;
    e.MaxSpin = 40;
    e.LoadAreaIndex = 1;
    e.RegionIndex = 1;
    // Hour 1: pumping 60 MW, charging 20 MW; hour 2: generating 40 and 30 MW.
    const float ps[2] = {-0.6f, 0.4f}, es[2] = {-0.2f, 0.3f}, psSpin[2] = {80, 60}, esSpin[2] = {40, 0};
    for (int h = 0; h < 2; ++h) {
        p.m_output = ps[h];
        e.m_output = es[h];
        ASSERT_EQ(AcctCapForReserveAndReport(data), 0);
        ASSERT_EQ(EstimateTransferAfterUC_AreaAndRegion(data), 0);
        EXPECT_FLOAT_EQ(data.m_dispatchRecords.m_pumpedStorage[0].m_spinContribution, psSpin[h]);
        EXPECT_FLOAT_EQ(data.LoadAreaV[0].m_committedSpin, psSpin[h]);
        EXPECT_NEAR(data.LoadAreaV[1].m_committedSpin, esSpin[h], 1e-4);
        EXPECT_NEAR(data.LoadAreaV[1].m_capAvailable, es[h] * 100, 1e-4);
        EXPECT_NEAR(data.LoadAreaV[1].m_totalDispAfterUC, es[h], 1e-7);
        // A dispatch stage keeps the storage spin only.
        ASSERT_EQ(CheckCommitmentReserve(data), 0);
        EXPECT_EQ(data.LoadAreaV[0].m_committedSpin, 0.0f);
        EXPECT_NEAR(data.LoadAreaV[1].m_committedSpin, esSpin[h], 1e-4);
        EXPECT_FLOAT_EQ(data.m_dispatchRecords.m_pumpedStorage[0].m_spinContribution, psSpin[h]);
    }
}

TEST(ReserveTest, TransferEstimateAndObligationAdjustment) {
    auto d = AccountCase(2);
    TQData& data = *d;
    data.m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(1.0f);
    data.m_dispatchRecords.m_busLoads[0].m_shedLoad = 0.1f;
    data.TGenV[0].m_output = 0.5f;
    data.TGenV[1].m_output = 0.7f;  // off: not counted
    data.m_dispatchRecords.m_thermal[0].m_commitStatus = 200;
    data.m_dispatchRecords.m_thermal[1].m_commitStatus = 0;
    data.m_dispatchRecords.m_thermal[0].m_availableCapacity = 80;
    ASSERT_EQ(EstimateTransferAfterUC_AreaAndRegion(data), 0);
    const LoadArea& a = data.LoadAreaV[0];
    EXPECT_NEAR(a.m_servedLoadAfterUC, 0.9, 1e-7);
    EXPECT_NEAR(a.m_totalDispAfterUC, 0.5, 1e-7);
    EXPECT_NEAR(a.m_estExportAfterUC, -0.4, 1e-7);
    EXPECT_NEAR(data.RegionV[0].m_estExportAfterUC, -0.4, 1e-7);
    ASSERT_EQ(AcctCapForReserveAndReport(data), 0);
    ASSERT_EQ(data.LoadAreaV[0].m_largestUnitCap, 80.0f);

    LoadArea& area = data.LoadAreaV[0];
    area.m_enforceReserve = area.m_largestOnLineUnit = true;
    area.m_capMultiplier = 1.0f;
    area.m_spinPortion = 0.5f;
    area.m_capacityObligation = 140;
    area.m_spinObligation = 20;
    area.m_nonSpinObligation = 20;
    area.m_hourLoad = 100;
    // Not enforcing: its load plus exports.
    LoadArea& other = data.LoadAreaV[1];
    other.m_hourLoad = 50;
    for (int call = 0; call < 2; ++call) {
        ASSERT_EQ(AdjustReserveObligation(data), 0);
        EXPECT_FLOAT_EQ(area.m_capacityObligation, 220) << call;
        EXPECT_FLOAT_EQ(area.m_spinObligation, 60) << call;
        EXPECT_FLOAT_EQ(area.m_nonSpinObligation, 40) << call;
        EXPECT_NEAR(area.m_capObligationAdj, 220 - 40, 1e-4) << call;
        EXPECT_FLOAT_EQ(other.m_capObligationAdj, 50) << call;
    }
    // The next hour's update sets fresh obligations: they are the new start.
    area.m_capacityObligation = 100;
    area.m_spinObligation = 10;
    area.m_nonSpinObligation = 10;
    ASSERT_EQ(AdjustReserveObligation(data), 0);
    EXPECT_FLOAT_EQ(area.m_capacityObligation, 180);
    EXPECT_FLOAT_EQ(area.m_spinObligation, 50);
    // Each export is added to the stored obligation on its own: 50 MW, then
    // 2e-5 MW of fixed export, then 5.5e-5 MW of estimated export, rounded to
    // single precision after each addition (50.0000763 in one sum).
    data.m_network.m_loadAreas.resize(2);
    data.m_network.m_loadAreas[1].m_netExport = 2e-7;
    other.m_estExportAfterUC = 5.5e-7;
    ASSERT_EQ(AdjustReserveObligation(data), 0);
    EXPECT_EQ(other.m_capObligationAdj, 50.00007247924805f);
}

// The items of the pass in the buffer, as "row|column" -> value.
std::vector<std::tuple<std::string, std::string, double>> BufferedItems(const TQData& data) {
    auto text = [](const std::vector<char>& list, int slot) {
        std::string s(&list[std::size_t(slot) * 10], 10);
        s.erase(std::find_if(s.begin(), s.end(), [](char ch) { return ch == '\0' || ch == ' '; }), s.end());
        return s;
    };
    std::vector<std::tuple<std::string, std::string, double>> items;
    const XALP& lp = *data.xalp;
    for (int i = 0; i < lp.NumItems; ++i)
        items.emplace_back(text(lp.RowNameList, i), text(lp.ColNameList, i), lp.CoeffList[std::size_t(i)]);
    return items;
}

bool HasItem(const std::vector<std::tuple<std::string, std::string, double>>& items, const std::string& row,
             const std::string& column, double* value = nullptr) {
    for (const auto& [r, c, v] : items) {
        if (r == row && c == column) {
            if (value) *value = v;
            return true;
        }
    }
    return false;
}

TEST(ReserveTest, ReserveRowEdgeCases) {
    // Two areas in two regions; region 1 does not enforce but a combined zone
    // that enforces lists it; area 0 enforces with a generation share.
    auto d = AccountCase(1);
    TQData& data = *d;
    data.m_combinedAreaRegionCount = 1;
    data.CombinedAreaRegionV.resize(1);
    CombinedAreaRegion& c = data.CombinedAreaRegionV[0];
    c.m_enforceReserve = true;
    c.m_memberRegionPositions = {1};
    c.m_memberRegionCount = 1;
    c.m_generationPercent = 0.02f;
    c.m_spinPortion = 0.5f;
    c.m_spinObligation = 5;
    data.m_hydroCount = 1;
    data.HydroGenV.resize(1);
    SizeDispatchRecords(data);
    data.m_dispatchRecords.m_loadAreas[0].m_plants.m_hydroPlants.Append(0);
    HydroUnit& h = data.HydroGenV[0];
    h.InService = true;
    h.Capacity = 50;
    LoadArea& a = data.LoadAreaV[0];
    a.m_enforceReserve = true;
    a.m_generationPercent = 0.01f;
    a.m_spinPortion = 0.5f;
    a.m_spinObligation = 20;
    a.m_nonSpinObligation = 10;
    data.m_dispatchRecords.m_thermal[0].m_commitStatus = 200;
    ASSERT_EQ(HOLAXA(data), 0);
    data.m_dispatchMode = false;
    ASSERT_EQ(CallXARCCI(data), 0);
    data.m_dispatchRecords.m_hydro[0].m_scheduledOutput = 0.8f;  // above its capacity
    ASSERT_EQ(MakeupSpinReserve(data), 0);
    ASSERT_EQ(MakeupNonSpinReserve(data), 0);
    ASSERT_EQ(MakeupUnitReserveLimits(data), 0);
    const auto items = BufferedItems(data);
    double v = 0;
    struct Expect { const char* row; const char* column; bool present; double value; };
    const std::vector<Expect> table = {
        {"ARST0", "GS0", true, 1}, {"ARST0", "HDS0", true, 1}, {"ARST0", "AST0", true, -1},
        {"ARS0", "AGT0", true, -0.005}, {"ARS0", "MIN", true, 0.2}, {"ARNS0", "AGT0", true, -0.01},
        {"ARNS0", "MIN", true, 0.3}, {"ARNST0", "AST0", true, 1}, {"ARNST0", "ANST0", true, -1},
        {"ARGT0", "G0", true, 1}, {"ARGT0", "FIX", true, -0.8}, {"MIN", "AGT0", true, -999999},
        // Region 1 is listed by the combined zone: rows, requirement 0, no
        // generation term of its own; the combined zone's term on "RGT1".
        {"RRS1", "MIN", true, 0}, {"RRS1", "AGT1", false, 0}, {"CRS0", "RGT1", true, -0.01},
        {"CRST0", "RST1", true, 1}, {"CRS0", "MIN", true, 0.05}, {"MIN", "RGT1", true, -999999},
        // Region 0 neither enforces nor is listed.
        {"RRS0", "RST0", false, 0},
        // Unit rows: the hydro bound never negative.
        {"HYRR_0", "MAX", true, 0}, {"RR_0", "G0", true, 1}, {"RR_0", "MAX", true, 0.6}, {"RR2_0", "GS0", true, 1},
    };
    for (const Expect& e : table) {
        EXPECT_EQ(HasItem(items, e.row, e.column, &v), e.present) << e.row << " " << e.column;
        if (e.present) {
            EXPECT_NEAR(v, e.value, 1e-7) << e.row << " " << e.column;
        }
    }
    EXPECT_TRUE(data.m_dispatchRecords.m_loadAreas[1].m_inReserveModel);
}

// The system's unserved reserve is a float sum rounded at every zone added,
// areas first, then combined zones, then regions: 2^24 + 1 + 1 per unit
// stays 2^24 in float steps (a sum kept in double would give 2^24 + 2).
TEST(ReserveTest, SystemUnservedReserveIsAFloatSumInZoneOrder) {
    auto d = SpinCase(16777216.0f * 100.0f);
    TQData& data = *d;
    data.m_dispatchRecords.m_thermal[0].m_rampSpinCapability = data.m_dispatchRecords.m_thermal[1].m_rampSpinCapability = 0;
    data.RegionV[0].m_enforceReserve = true;
    data.RegionV[0].m_spinPortion = 1.0f;
    data.RegionV[0].m_spinObligation = 100.0f;
    data.m_combinedAreaRegionCount = 1;
    data.CombinedAreaRegionV.resize(1);
    CombinedAreaRegion& c = data.CombinedAreaRegionV[0];
    c.m_enforceReserve = true;
    c.m_memberRegionPositions = {0};
    c.m_memberRegionCount = 1;
    c.m_spinPortion = 1.0f;
    c.m_spinObligation = 100.0f;
    SizeDispatchRecords(data);
    ASSERT_EQ(HOLAXA(data), 0);
    ReserveHooks hooks;
    data.m_dispatchMode = true;
    SetTransmissionLimits(data);
    ASSERT_EQ(RunEconomicDispatch(data, hooks), 0);
    // No unit gives reserve: every zone lacks its whole requirement.
    EXPECT_EQ(data.LoadAreaV[0].m_unservedSpin, 16777216.0f);
    EXPECT_EQ(data.CombinedAreaRegionV[0].m_unservedSpin, 1.0f);
    EXPECT_EQ(data.RegionV[0].m_unservedSpin, 1.0f);
    EXPECT_EQ(data.m_dispatchRecords.m_systemUnservedSpin, 16777216.0f);
    EXPECT_EQ(data.m_dispatchRecords.m_systemUnservedNonSpin, 16777216.0f);
}

// Pumped storage (GCap 100 MW) in an enforcing area, pumping 60 MW then
// generating 40 MW: its reserve row "PSRR_0" caps spin and non-spin at 1.6,
// then 0.6 per unit.
TEST(ReserveTest, PumpedStorageReserveRowOverTwoHours) {
    auto d = AccountCase(0);
    TQData& data = *d;
    AddPumpedStorage(data, 100, 80, 0.8f);
    PumpedStorageUnit& p = data.PSGenV[0];
    LoadArea& a = data.LoadAreaV[0];
    a.m_enforceReserve = true;
    a.m_spinPortion = 1.0f;
    a.m_spinObligation = 10;
    ASSERT_EQ(HOLAXA(data), 0);
    const float output[2] = {-0.6f, 0.4f};
    const double bound[2] = {1.6, 0.6};
    for (int h = 0; h < 2; ++h) {
        SCOPED_TRACE(h);
        p.m_output = output[h];
        data.m_dispatchMode = true;
        ASSERT_EQ(CallXARCCI(data), 0);
        ASSERT_EQ(MakeupSpinReserve(data), 0);
        ASSERT_EQ(MakeupNonSpinReserve(data), 0);
        ASSERT_EQ(MakeupUnitReserveLimits(data), 0);
        const auto items = BufferedItems(data);
        double v = 0;
        ASSERT_TRUE(HasItem(items, "PSRR_0", "MAX", &v));
        EXPECT_NEAR(v, bound[h], 1e-7);
        EXPECT_TRUE(HasItem(items, "PSRR_0", "PSS0") && HasItem(items, "PSRR_0", "PSNS0"));
        // Its fixed output counts in the area's generation total.
        ASSERT_TRUE(HasItem(items, "ARGT0", "FIX", &v));
        EXPECT_NEAR(v, -output[h], 1e-7);
        data.xalp->NumItems = 0;
    }
}

}  // namespace
