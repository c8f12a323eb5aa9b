// The bid mark-up model: markups from the zone statistics, offers marked up
// by the supplier's share of the largest supplier's capacity, zones without
// a defined markup, and the exact HourlyBidMarkup row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TQData.h"
#include "engine/pipeline/BidMarkupModel.h"

namespace {

constexpr float kBasePrice = 20.0f;

// One pricing zone with `loadMW` load and `availableMW` capacity; owners 0
// "Big" (Type 0), 1 "Small" (Type 0), 2 "LSE" (Type 1), 3 "Other" (Type 2).
void BuildZone(TQData& data, float loadMW, float availableMW) {
    data.TQControl.m_baseMVA = 100.0f;
    data.PricingZoneV.resize(1);
    HourlyResultBlock& block = data.PricingZoneV[0].m_hourlyResult;
    block.m_load = loadMW / 100.0f;
    block.m_generation = loadMW / 100.0f;  // no import
    block.m_availableCapacity = availableMW;
    data.OwnerV.resize(4);
    const int types[4] = {0, 0, 1, 2};
    for (int o = 0; o < 4; ++o) data.OwnerV[static_cast<std::size_t>(o)].m_ownerType = types[o];
}

// A unit in the zone, owned 100 % by `owner`, with `capacityMW` available.
void AddUnit(TQData& data, int owner, float capacityMW, int status = 200) {
    ThermalUnit unit;
    unit.m_pricingZone = 0;
    unit.m_ownerPositions = {owner};
    unit.m_ownerShares = {100.0f};
    unit.m_hour.AvailableCap = capacityMW;
    unit.m_hour.FullLoadAvgCost = kBasePrice;
    data.TGenV.push_back(unit);
    ThermalDispatch record;
    record.m_commitStatus = status;
    record.m_blockPrice.fill(kBasePrice);
    record.m_firstSegmentCost = kBasePrice;
    data.m_dispatchRecords.m_thermal.push_back(record);
}

// The statistics and markup of the hour, as the model's hour runs them.
void RunStatistics(BidMarkupModel& model, TQData& data) {
    model.AllocateZoneArrays(data);
    model.RecordNetImport(data, 0);
    model.CalcImportFlow();
    model.AccumulateOwnerCapacity(data);
    model.CalcLargestSupplier();
    model.CalcHedgedCapacity();
    model.CalcPercentUnhedged(data);
    model.CalcResidualSupplyIndex(data);
    ASSERT_EQ(model.ApplyMarkup(data, true), 0);
}

}  // namespace

TEST(BidMarkup, TheLargestSupplierGetsTheWholeMarkupOthersTheirShareAndNonSuppliersNone) {
    TQData data;
    data.TQControl.m_bidMarkupA = 0.2f;
    BuildZone(data, 500, 1000);
    AddUnit(data, 0, 200);        // Big: the largest supplier
    AddUnit(data, 1, 100);        // Small: half of Big's capacity
    AddUnit(data, 2, 300);        // load-serving owner only
    AddUnit(data, 0, 50, -100);   // unavailable: neither capacity nor markup
    AddUnit(data, 3, 50);         // an owner of Type 2: a supplier that marks up nothing
    BidMarkupModel model;
    RunStatistics(model, data);
    EXPECT_NEAR(model.m_markup[0], 0.25, 1e-6);
    EXPECT_DOUBLE_EQ(model.m_largestSupplierCapacity[0], 200.0);
    EXPECT_DOUBLE_EQ(model.m_hedgedCapacity[0], 300.0);
    const float factors[5] = {1.25f, 1.125f, 1.0f, 1.0f, 1.0f};
    for (std::size_t i = 0; i < 5; ++i) {
        for (float price : data.m_dispatchRecords.m_thermal[i].m_blockPrice) {
            EXPECT_NEAR(price, kBasePrice * factors[i], 1e-4) << "unit " << i;
        }
        EXPECT_NEAR(data.TGenV[i].m_hour.FullLoadAvgCost, kBasePrice * factors[i], 1e-4) << "unit " << i;
        EXPECT_NEAR(model.m_unitMarkup[i], factors[i] - 1.0f, 1e-6) << "unit " << i;
    }
}

TEST(BidMarkup, ZonesWithoutADefinedMarkupLeaveTheirOffersAlone) {
    struct Case {
        const char* name;
        float loadMW;
        float a;
        bool supplier;
    };
    const Case cases[] = {
        {"no load", 0.0f, 0.2f, true},
        {"Lerner index 1", 500.0f, 1.0f, true},
        {"Lerner index above 1", 500.0f, 1.5f, true},
        {"no supplier capacity", 500.0f, 0.2f, false},
        {"negative markup", 500.0f, -0.5f, true},
    };
    for (const Case& c : cases) {
        TQData data;
        data.TQControl.m_bidMarkupA = c.a;
        BuildZone(data, c.loadMW, 1000);
        AddUnit(data, c.supplier ? 0 : 2, 200);
        BidMarkupModel model;
        RunStatistics(model, data);
        for (float price : data.m_dispatchRecords.m_thermal[0].m_blockPrice) EXPECT_EQ(price, kBasePrice) << c.name;
        EXPECT_EQ(model.m_unitMarkup[0], 0.0f) << c.name;
    }
}

// The markup is reported as the Lerner index gives it, also where no offer
// is marked up.
TEST(BidMarkup, TheReportedMarkupFollowsTheLernerIndexWhereNoOfferIsMarkedUp) {
    struct Case {
        const char* name;
        float a;
        bool supplier;
        double markup;
    };
    const Case cases[] = {
        {"Lerner index above 1: a negative markup", 1.5f, true, -3.0},
        {"no supplier capacity", 0.2f, false, 0.25},
        {"Lerner index 1: undefined, reported as 0", 1.0f, true, 0.0},
    };
    for (const Case& c : cases) {
        TQData data;
        data.TQControl.m_bidMarkupA = c.a;
        BuildZone(data, 500, 1000);
        AddUnit(data, c.supplier ? 0 : 2, 200);
        BidMarkupModel model;
        RunStatistics(model, data);
        EXPECT_NEAR(model.m_markup[0], c.markup, 1e-6) << c.name;
        EXPECT_NEAR(model.m_hourMarkup[0][0], c.markup, 1e-6) << c.name;
        EXPECT_EQ(data.m_dispatchRecords.m_thermal[0].m_blockPrice[0], kBasePrice) << c.name;
    }
}

TEST(BidMarkup, TheHourlyRowOfAZone) {
    // 500 MW load, 1000 MW available, the largest supplier 250 MW, load-serving
    // owners 300 MW, no import; 15 July 2012, hour 14.
    TQData data;
    data.TQControl.m_bidMarkupA = 0.2f;
    BuildZone(data, 500, 1000);
    AddUnit(data, 0, 250);
    AddUnit(data, 2, 300);
    data.m_year = 2012;
    data.m_month = 7;
    data.m_day = 15;
    data.m_hour = 14;
    BidMarkupModel model;
    RunStatistics(model, data);
    EXPECT_EQ(model.FormatRow(data, 0),
              "\"07/15/2012\",\"13\",\"   1\",\"  0.000000\",\"  1.500000\",\"  0.400000\",\"  0.250000\","
              "\"500.000000\",\r\n");
}

TEST(BidMarkup, TheImportFlowIsTheLargestNetImportOfTheLast720Hours) {
    TQData data;
    BuildZone(data, 500, 1000);
    BidMarkupModel model;
    model.AllocateZoneArrays(data);
    HourlyResultBlock& block = data.PricingZoneV[0].m_hourlyResult;
    const struct {
        int hour;
        float load, generation;
        double importFlow;
    } steps[] = {
        {0, 5.0f, 6.0f, 0.0},     // an export leaves it at 0
        {1, 5.0f, 4.0f, 1.0},
        {2, 5.0f, 4.5f, 1.0},
        {721, 5.0f, 5.0f, 0.5},   // slot 1 overwritten: the 1.0 is gone
    };
    for (const auto& s : steps) {
        block.m_load = s.load;
        block.m_generation = s.generation;
        model.RecordNetImport(data, s.hour);
        model.CalcImportFlow();
        EXPECT_NEAR(model.m_importFlow[0], s.importFlow, 1e-6) << s.hour;
    }
}
