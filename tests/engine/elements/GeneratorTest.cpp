/*
 * Checks Generator on its own, with hand-filled members and no database: the dates between which a
 * unit is in service, and the split of its reserve percentages over load areas. The split first
 * expands area or region entries into one share per area, then re-weights region shares by the
 * loads of an hour. That second step works on an already expanded unit, so the tests expand first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/CalendarDate.h"
#include "engine/elements/Generator.h"
#include "engine/elements/LoadArea.h"
#include "engine/elements/Region.h"

namespace {

TEST(GeneratorServiceTest, InServiceFromCommissionToRetirementDay) {
    Generator unit;
    unit.CommissionDate = OleDateTime(2010, 3, 1);
    unit.RetirementDate = OleDateTime(2012, 6, 30);
    struct Case {
        CalendarDate day;
        bool inService;
    };
    // Both end dates count as in service; the day before commissioning and the day after
    // retirement do not.
    for (const Case& c : {Case{{2010, 3, 1}, true}, Case{{2012, 6, 30}, true}, Case{{2010, 2, 28}, false},
                          Case{{2012, 7, 1}, false}, Case{{2011, 1, 1}, true}}) {
        EXPECT_EQ(unit.IsInServiceOn(c.day), c.inService) << c.day.GetYear() << "-" << c.day.GetMonth() << "-" << c.day.GetDay();
        unit.UpdateInService(c.day);
        EXPECT_EQ(unit.InService, c.inService);
    }
    // An invalid retirement date leaves the service period open-ended.
    unit.RetirementDate = OleDateTime::Invalid();
    EXPECT_TRUE(unit.IsInServiceOn({2090, 1, 1}));
}

// Callers pass -1 for whichever index the entry type does not use.
ReserveDistributionEntry Entry(const char* type, int region, int area, float percentage) {
    ReserveDistributionEntry e;
    e.Type = type;
    e.RegionIndex = region;
    e.AreaIndex = area;
    e.Percentage = percentage;
    return e;
}

// Regions R1 = {A, B} and R2 = {B, C} over areas A (0), B (1), C (2).
std::vector<Region> TwoRegions() {
    std::vector<Region> regions(2);
    regions[0].m_areaCount = 2;
    // Only the first m_areaCount positions count. The trailing 0 is padding and must not be read
    // as area A.
    regions[0].m_areaPositions = {0, 1, 0};
    regions[1].m_areaCount = 2;
    regions[1].m_areaPositions = {1, 2, 0};
    return regions;
}

void ExpectShares(const Generator& unit, const std::vector<int>& areas, const std::vector<float>& shares) {
    ASSERT_EQ(unit.ReserveAreaCount, static_cast<int>(areas.size()));
    EXPECT_EQ(unit.ReserveAreaIndexes, areas);
    for (std::size_t k = 0; k < shares.size(); ++k) EXPECT_NEAR(unit.ReserveAreaShares[k], shares[k], 1e-4) << k;
}

TEST(ReserveDistributionTest, AreaListsSumAndRegionListsSpreadEvenly) {
    const std::vector<Region> regions = TwoRegions();
    Generator areaUnit;
    // Area A is listed twice, so its shares add up: 30 + 10 = 40.
    areaUnit.ReserveDistribution = {Entry("AREA", -1, 0, 30), Entry("AREA", -1, 1, 20), Entry("AREA", -1, 0, 10)};
    EXPECT_TRUE(areaUnit.ExpandReserveDistribution(regions));
    ExpectShares(areaUnit, {0, 1}, {40, 20});

    Generator regionUnit;
    // R1 gives 50 / 2 = 25 to A and B, R2 gives 40 / 2 = 20 to B and C, so the shared area B gets
    // 25 + 20 = 45.
    regionUnit.ReserveDistribution = {Entry("REGION", 0, -1, 50), Entry("REGION", 1, -1, 40)};
    EXPECT_TRUE(regionUnit.ExpandReserveDistribution(regions));
    ExpectShares(regionUnit, {0, 1, 2}, {25, 45, 20});

    Generator none;
    EXPECT_FALSE(none.ExpandReserveDistribution(regions));
    EXPECT_EQ(none.ReserveAreaCount, 0);
}

TEST(ReserveDistributionTest, HourlyRegionSharesFollowTheAreaLoads) {
    const std::vector<Region> regions = TwoRegions();
    std::vector<LoadArea> areas(3);
    areas[0].m_hourlyLoad[10] = 300;
    areas[1].m_hourlyLoad[10] = 100;
    Generator unit;
    unit.ReserveDistribution = {Entry("REGION", 0, -1, 80)};
    ASSERT_TRUE(unit.ExpandReserveDistribution(regions));
    // The loads of 300 and 100 split the 80 percent into 80 x 300 / 400 = 60 and 20, replacing the
    // even 40 and 40.
    EXPECT_TRUE(unit.DistributeReserveByLoad(regions, areas, 10));
    ExpectShares(unit, {0, 1}, {60, 20});

    // An hour without load in the region keeps the shares it had.
    EXPECT_FALSE(unit.DistributeReserveByLoad(regions, areas, 11));
    ExpectShares(unit, {0, 1}, {60, 20});

    // Area lists do not change by hour.
    Generator areaUnit;
    areaUnit.ReserveDistribution = {Entry("AREA", -1, 0, 30)};
    ASSERT_TRUE(areaUnit.ExpandReserveDistribution(regions));
    EXPECT_FALSE(areaUnit.DistributeReserveByLoad(regions, areas, 10));
    ExpectShares(areaUnit, {0}, {30});
}

}  // namespace
