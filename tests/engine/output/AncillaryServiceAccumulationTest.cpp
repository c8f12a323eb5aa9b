#include <gtest/gtest.h>

#include <memory>

#include "engine/core/TQData.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

// Two load areas of one region, a combined group listing area 1 only, one
// active service; zone records: areas, region, combined group, system, read
// from a table that keeps the system row before the combined group's.
std::unique_ptr<TQData> BuildCase() {
    auto owner = std::make_unique<TQData>();
    TQData& d = *owner;
    d.TQControl.m_asEnabled = true;
    d.TQControl.m_asTypeCount = 1;
    d.RegionV.resize(1);
    d.LoadAreaV.resize(2);
    for (LoadArea& a : d.LoadAreaV) a.m_regionPosition = 0;
    d.LoadAreaV[0].m_combinedPositions = {0};
    d.CombinedAreaRegionV.resize(1);
    const float prices[5] = {1.0f, 2.0f, 10.0f, 1000.0f, 100.0f};
    for (float p : prices) {
        ASZoneService e;
        e.m_price = p;
        e.capRequired = p * 2.0f;
        e.m_served = p * 3.0f;
        d.m_asZones.push_back({e});
    }
    ThermalUnit t;
    t.LoadAreaIndex = 1;
    d.TGenV.push_back(t);
    HydroUnit h;
    h.LoadAreaIndex = 0;
    d.HydroGenV.push_back(h);
    d.m_asResources.resize(2, ASResource{std::vector<ASOffer>(1)});
    d.m_asResources[0].m_offers[0].m_award = 7.0f;
    d.m_asResources[1].m_offers[0].m_award = 3.0f;
    return owner;
}

}  // namespace

TEST(AncillaryServiceAccumulation, AreaPricesUnitAwardsAndTheSystemRecord) {
    auto owner = BuildCase();
    TQOutputAccumulator acc(*owner);
    ASSERT_EQ(acc.calcAncillaryServices(), 0);
    // Area 1: own + combined group + region; area 2: own + region.
    EXPECT_FLOAT_EQ(acc.m_asZonePrice[0][0], 111.0f);
    EXPECT_FLOAT_EQ(acc.m_asZonePrice[1][0], 12.0f);
    // Region and combined group keep their own prices.
    EXPECT_FLOAT_EQ(acc.m_asZonePrice[2][0], 10.0f);
    EXPECT_FLOAT_EQ(acc.m_asZonePrice[3][0], 100.0f);
    // The system's values come from the system row, not the combined group's.
    EXPECT_FLOAT_EQ(acc.m_asZonePrice[4][0], 1000.0f);
    EXPECT_FLOAT_EQ(acc.m_asZoneRequirement[4][0], 2000.0f);
    EXPECT_FLOAT_EQ(acc.m_asZoneServed[4][0], 3000.0f);
    const UnitHour& thermal = acc.m_units[kUnitThermal][0];
    ASSERT_EQ(thermal.m_asAward.size(), 1u);
    EXPECT_FLOAT_EQ(thermal.m_asAward[0], 7.0f);
    EXPECT_FLOAT_EQ(thermal.m_asPrice[0], 12.0f);
    const UnitHour& hydro = acc.m_units[kUnitHydro][0];
    ASSERT_EQ(hydro.m_asAward.size(), 1u);
    EXPECT_FLOAT_EQ(hydro.m_asAward[0], 3.0f);
    EXPECT_FLOAT_EQ(hydro.m_asPrice[0], 111.0f);
}

TEST(AncillaryServiceAccumulation, ARepeatedHourDoesNotGrowTheUnitVectors) {
    auto owner = BuildCase();
    TQOutputAccumulator acc(*owner);
    ASSERT_EQ(acc.calcAncillaryServices(), 0);
    owner->m_asResources[0].m_offers[0].m_award = 4.0f;
    ASSERT_EQ(acc.calcAncillaryServices(), 0);
    ASSERT_EQ(acc.m_units[kUnitThermal][0].m_asAward.size(), 1u);
    EXPECT_FLOAT_EQ(acc.m_units[kUnitThermal][0].m_asAward[0], 4.0f);
}
