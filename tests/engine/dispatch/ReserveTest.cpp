// The commitment reserve: capacity accounting, transfer estimate and
// obligation adjustment, the reserve rows of the dispatch LP with the zones'
// generation totals, and their read-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "DispatchFixture.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/ReserveSteps.h"

namespace {

// The reserve steps bound as the engine binds them.
class ReserveHooks : public DispatchHooks {
public:
    int MakeupSpinReserve(TQData& d) override { return ::MakeupSpinReserve(d); }
    int MakeupNonSpinReserve(TQData& d) override { return ::MakeupNonSpinReserve(d); }
    int MakeupUnitReserveLimits(TQData& d) override { return ::MakeupUnitReserveLimits(d); }
    int EstimateTransferAfterUC(TQData& d) override { return ::EstimateTransferAfterUC_AreaAndRegion(d); }
    int AcctCapForReserveAndReport(TQData& d) override { return ::AcctCapForReserveAndReport(d); }
    int AdjustReserveObligation(TQData& d) override { return ::AdjustReserveObligation(d); }
    int GetUnservedReserve(TQData& d) override { return ::GetUnservedReserve(d); }
};

// Adds `areas` load areas (area a in region regionOf[a]) to a one-bus case;
// every unit sits in area 0 and region regionOf[0], the bus in area 0.
void AddZones(TQData& data, const std::vector<int>& regionOf) {
    int regions = 0;
    for (int r : regionOf) regions = std::max(regions, r + 1);
    data.m_loadAreaCount = int(regionOf.size());
    data.LoadAreaV.resize(regionOf.size());
    data.m_regionCount = regions;
    data.RegionV.resize(std::size_t(regions));
    for (std::size_t a = 0; a < regionOf.size(); ++a) {
        data.LoadAreaV[a].m_loadAreaName = "A" + std::to_string(a);
        data.LoadAreaV[a].m_regionPosition = regionOf[a];
        Region& r = data.RegionV[std::size_t(regionOf[a])];
        r.m_areaPositions.push_back(int(a));
        r.m_areaCount = int(r.m_areaPositions.size());
    }
    for (int r = 0; r < regions; ++r) data.RegionV[std::size_t(r)].m_regionName = "R" + std::to_string(r);
    data.BusV[0].m_loadArea = 0;
    for (ThermalUnit& u : data.TGenV) {
        u.LoadAreaIndex = 0;
        u.RegionIndex = regionOf[0];
    }
    SizeDispatchRecords(data);
    DispatchRecords& dr = data.m_dispatchRecords;
    for (int j = 0; j < data.m_thermalCount; ++j) {
        dr.m_loadAreas[0].m_plants.m_thermalPlants.Append(j);
        dr.m_regions[std::size_t(regionOf[0])].m_plants.m_thermalPlants.Append(j);
    }
}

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

}  // namespace
