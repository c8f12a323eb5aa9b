// Widening of the commitment candidates for a capacity shortage, and the
// ordering of the combined areas/regions by installed capacity.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DispatchFixture.h"
#include "engine/dispatch/DispatchRecords.h"
#include "engine/dispatch/ReserveSteps.h"
#include "engine/network/Topo.h"

namespace {

// Four units, all off: U0 (region 0, bus 1, start-up 2 h), U1 (region 0,
// bus 1, 8 h), U2 (region 1, bus 2, 2 h), U3 (region 1, bus 2, 8 h). Area a
// lies in region a and on bus a + 1; `islands` 1 puts both buses in one
// island of 10 buses, 2 gives each bus its own island of 10 buses.
std::unique_ptr<TQData> ShortageCase(int islands) {
    std::vector<UnitSpec> specs;
    for (int i = 0; i < 4; ++i) specs.push_back({"U" + std::to_string(i), {20, 40}, {0, 20}, 0});
    auto d = OneBusCase(specs, 0);
    TQData& data = *d;
    AddSecondBus(data);
    data.m_loadAreaCount = data.m_regionCount = 2;
    data.LoadAreaV.resize(2);
    data.RegionV.resize(2);
    data.m_network.m_loadAreas.resize(2);
    std::vector<ModelingIsland>& isl = data.m_network.m_sysTopo.Islands();
    isl.assign(std::size_t(islands), ModelingIsland{});
    for (int a = 0; a < 2; ++a) {
        data.LoadAreaV[std::size_t(a)].m_regionPosition = a;
        data.RegionV[std::size_t(a)].m_areaPositions = {a};
        data.RegionV[std::size_t(a)].m_areaCount = 1;
        const int island = islands == 1 ? 0 : a;
        data.BusV[std::size_t(a)].m_islandIndex = island;
        data.m_network.m_loadAreas[std::size_t(a)].m_islandIndex = island;
        isl[std::size_t(island)].m_buses.push_back(a);
        isl[std::size_t(island)].m_busCount = 10;
    }
    for (int i = 0; i < 4; ++i) {
        ThermalUnit& u = data.TGenV[std::size_t(i)];
        u.RegionIndex = u.LoadAreaIndex = i / 2;
        u.BusID = 1 + i / 2;
        u.StartupTime = (i % 2) ? 8.0f : 2.0f;
    }
    SizeDispatchRecords(data);
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = 0;
    return d;
}

std::string Statuses(const TQData& data) {
    std::string s;
    for (const auto& t : data.m_dispatchRecords.m_thermal) s += (s.empty() ? "" : " ") + std::to_string(t.m_commitStatus);
    return s;
}

}  // namespace

TEST(CapacityShortageTest, ShortElementsByNetworkAndPass) {
    // Region 0 short by 10 MW, region 1 long by 30 MW: the system is long.
    struct Case {
        int islands;
        int controlAreas;
        int pass;
        bool found;
        const char* statuses;
    };
    const std::vector<Case> cases = {
        // One island without control areas: the system sum decides, so a
        // short region alone is not enough.
        {1, 0, 1, false, "0 0 0 0"},
        // One island with control areas: region 0's units by start-up time.
        {1, 1, 1, true, "100 0 0 0"},
        {1, 1, 2, true, "0 100 0 0"},
        // Two islands: island 0 holds only area 0, which is short.
        {2, 0, 1, true, "100 0 0 0"},
        {2, 1, 2, true, "0 100 0 0"},
    };
    for (const Case& k : cases) {
        auto d = ShortageCase(k.islands);
        TQData& data = *d;
        data.TQControl.m_multipleControlAreas = k.controlAreas;
        data.LoadAreaV[0].m_reserveCapCommitted = data.RegionV[0].m_reserveCapCommitted = 50;
        data.LoadAreaV[0].m_capObligationAdj = data.RegionV[0].m_capObligationAdj = 60;
        data.LoadAreaV[1].m_reserveCapCommitted = data.RegionV[1].m_reserveCapCommitted = 80;
        data.LoadAreaV[1].m_capObligationAdj = data.RegionV[1].m_capObligationAdj = 50;
        CommitmentReserveHooks hooks;
        EXPECT_EQ(hooks.CommitForCapacityShortage(data, k.pass), k.found) << k.islands << k.controlAreas << k.pass;
        EXPECT_EQ(Statuses(data), k.statuses) << k.islands << k.controlAreas << k.pass;
    }
}

TEST(CapacityShortageTest, SystemShortageExternalRegionsAndUnitStates) {
    auto d = ShortageCase(1);
    TQData& data = *d;
    auto& th = data.m_dispatchRecords.m_thermal;
    th[2].m_commitStatus = -100;  // unavailable units stay out
    data.RegionV[0].m_reserveCapCommitted = 50;
    data.RegionV[0].m_capObligationAdj = 60;
    // An external system's surplus does not cover the shortage.
    data.RegionV[1].m_externalSys = true;
    data.RegionV[1].m_reserveCapCommitted = 500;
    EXPECT_TRUE(CommitForCapacityShortage(data, 1));
    EXPECT_EQ(Statuses(data), "100 0 -100 0");
    EXPECT_TRUE(CommitForCapacityShortage(data, 2));
    EXPECT_EQ(Statuses(data), "100 100 -100 100");
    // Exactly at the obligation is not short.
    data.RegionV[0].m_reserveCapCommitted = 60;
    for (auto& t : th) t.m_commitStatus = 0;
    EXPECT_FALSE(CommitForCapacityShortage(data, 1));
    EXPECT_EQ(Statuses(data), "0 0 0 0");
}

TEST(CapacityShortageTest, SmallAndExternalIslandsAreNotChecked) {
    for (int variant = 0; variant < 2; ++variant) {
        auto d = ShortageCase(2);
        TQData& data = *d;
        auto& island = data.m_network.m_sysTopo.Islands()[0];
        if (variant == 0) island.m_busCount = 5;
        else island.m_external = 1;
        data.LoadAreaV[0].m_capObligationAdj = 60;
        EXPECT_FALSE(CommitForCapacityShortage(data, 1)) << variant;
        // A load area that spans islands is left out of the island sums.
        island.m_busCount = 10;
        island.m_external = 0;
        data.m_network.m_loadAreas[0].m_loadsInAnotherIsland = 1;
        EXPECT_FALSE(CommitForCapacityShortage(data, 1)) << variant;
        EXPECT_EQ(Statuses(data), "0 0 0 0");
    }
}

TEST(CapacityShortageTest, CombinedAreaRegionsByInstalledCapacity) {
    auto d = OneBusCase({{"A", {20, 40}, {0, 20}}}, 0);
    TQData& data = *d;
    // capacity, has a region member
    const std::vector<std::pair<float, bool>> combined = {
        {300.0f, false}, {100.0f, true}, {100.0004f, false}, {50.0f, true}, {100.0f, false}};
    data.CombinedAreaRegionV.resize(combined.size());
    data.m_combinedAreaRegionCount = int(combined.size());
    for (std::size_t c = 0; c < combined.size(); ++c) {
        CombinedAreaRegion& z = data.CombinedAreaRegionV[c];
        z.m_capInstalled = combined[c].first;
        if (combined[c].second) {
            z.m_memberRegionPositions = {0};
            z.m_memberRegionCount = 1;
            z.m_areasOnly = false;
        }
    }
    DispatchRecords& dr = data.m_dispatchRecords;
    dr.m_combinedAreaOnlyOrder = {7, 7};  // emptied first
    ASSERT_EQ(SortCombinedAreaRegions(data), 0);
    // 100, 100.0004 and 100 round to the same value: input order holds.
    EXPECT_EQ(dr.m_combinedAreaOnlyOrder, (std::vector<int>{2, 4, 0}));
    EXPECT_EQ(dr.m_combinedWithRegionsOrder, (std::vector<int>{3, 1}));
    EXPECT_EQ(dr.m_combinedAreaOnlyCount, 3);
    EXPECT_EQ(dr.m_combinedWithRegionsCount, 2);
    data.CombinedAreaRegionV.clear();
    ASSERT_EQ(SortCombinedAreaRegions(data), 0);
    EXPECT_TRUE(dr.m_combinedAreaOnlyOrder.empty());
    EXPECT_EQ(dr.m_combinedWithRegionsCount, 0);
}
