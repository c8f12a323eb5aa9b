#include <gtest/gtest.h>

#include <memory>

#include "engine/core/TQData.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

// Three injection buses with LMPs 20, 30, 40 in load area A (region R), a
// combined area/region listing A, and one bus load on bus 1.
struct AccumulatorCase {
    std::unique_ptr<TQData> owner = std::make_unique<TQData>();
    TQData& d = *owner;
    std::unique_ptr<TQOutputAccumulator> acc;

    AccumulatorCase() {
        d.TQControl.m_baseMVA = 100.0f;
        const float lmps[] = {20.0f, 30.0f, 40.0f};
        for (int b = 0; b < 3; ++b) {
            Bus bus;
            bus.BusID = b + 1;
            bus.m_injectionColumn = b;
            bus.m_loadArea = 0;
            bus.m_lmp = lmps[b];
            d.BusV.push_back(bus);
            d.m_network.m_layout.m_injectionBuses.push_back(b);
        }
        BuildKeyIndex({1, 2, 3}, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
        LoadArea area;
        area.m_regionPosition = 0;
        area.m_combinedPositions = {0};
        d.LoadAreaV.push_back(area);
        Region region;
        region.m_areaCount = 1;
        region.m_areaPositions = {0};
        d.RegionV.push_back(region);
        CombinedAreaRegion combined;
        combined.m_areaCount = 1;
        combined.m_areaPositions = {0};
        d.CombinedAreaRegionV.push_back(combined);
        BusLoad load;
        load.m_busPosition = 0;
        load.m_loadAreaPosition = 0;
        d.BusLoadV.push_back(load);
        d.m_hour = 5;
        acc = std::make_unique<TQOutputAccumulator>(d);
    }
    const HourlyResultBlock& Area() const { return d.LoadAreaV[0].m_hourlyResult; }
};

}  // namespace

TEST(OutputAccumulator, BusLoadsPaymentsAndTheShedFlag) {
    AccumulatorCase c;
    BusLoadHour& rec = c.acc->m_busLoads[0];
    rec.m_hourlyLoad[4] = 1.0f;
    rec.m_unserved = 0.001f;
    rec.m_hourlyAreaLevelLoad[4] = 0.5f;
    c.acc->m_areas[0].m_areaLevelUnserved = 0.2f;  // but the area-level load is 0 this hour
    c.d.LoadAreaV[0].m_areaLevelLoadPrice = 50.0;
    c.d.TQControl.m_loadSheddingPenalty = 1000.0f;
    EXPECT_EQ(c.acc->calcBus(), 0);
    const BusHourResult& r = c.acc->m_buses[0];
    EXPECT_FLOAT_EQ(r.m_load, 1.5f);
    EXPECT_FLOAT_EQ(r.m_unservedLoad, 0.001f);
    EXPECT_FLOAT_EQ(r.m_servedLoad, 1.499f);
    EXPECT_FLOAT_EQ(r.m_loadPayment, 0.999f * 20.0f * 100.0f + 0.5f * 50.0f * 100.0f);
    EXPECT_FLOAT_EQ(r.m_unservedLoadCost, 0.001f * 1000.0f * 100.0f);
    EXPECT_EQ(rec.m_areaLevelUnserved, 0.0f);
    EXPECT_FALSE(c.acc->m_loadShedThisHour);  // exactly 0.001 pu does not count
    // With area-level load the bus takes its share of the area's shed load.
    c.acc->m_areas[0].m_areaLevelLoad[4] = 1.0f;
    c.acc->calcBus();
    EXPECT_FLOAT_EQ(rec.m_areaLevelUnserved, 0.5f * 0.2f);
    EXPECT_TRUE(c.acc->m_loadShedThisHour);
}

TEST(OutputAccumulator, ShadowPricesCongestionCostsAndWheeling) {
    AccumulatorCase c;
    TQOutputAccumulator& a = *c.acc;
    a.m_monitoredLines.resize(3);
    struct {
        float flow, forward, backward, dualP, dualM;
        float shadow, congestion, wheeling;
    } lines[] = {
        {-0.5f, 9.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f},     // backward rate, positive charge
        {0.0f, 9.0f, 2.0f, 3.0f, 1.0f, 4.0f, 0.0f, 0.0f},        // no flow, no charge
        {0.5f, 2.0f, 9.0f, 3.0f, 1.0f, 4.0f, -100.0f, 100.0f},   // second dual below the first: negative cost
    };
    for (int i = 0; i < 3; ++i) {
        LineHour& l = a.m_monitoredLines[static_cast<std::size_t>(i)];
        l.m_flow = lines[i].flow;
        l.m_wheelingRateForward = lines[i].forward;
        l.m_wheelingRateBackward = lines[i].backward;
        l.m_dualP = lines[i].dualP;
        l.m_dualM = lines[i].dualM;
    }
    InterfaceHour itf;
    itf.m_flow = -0.5f;
    itf.m_dualP = 3.0f;
    itf.m_dualM = 1.0f;
    itf.m_hasRampRows = true;
    itf.m_rampDual1 = {1.0f};
    itf.m_rampDual2 = {4.0f};
    a.m_interfaces = {itf};
    NomogramHour n;
    n.m_value = 0.5f;
    n.m_dual = 2.0f;
    a.m_nomograms = {n};
    EXPECT_EQ(a.calcTransmission(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(a.m_monitoredLines[static_cast<std::size_t>(i)].m_shadowPrice, lines[i].shadow) << i;
        EXPECT_FLOAT_EQ(a.m_monitoredLines[static_cast<std::size_t>(i)].m_congestionCost, lines[i].congestion) << i;
        EXPECT_FLOAT_EQ(a.m_monitoredLines[static_cast<std::size_t>(i)].m_wheelingCharge, lines[i].wheeling) << i;
    }
    EXPECT_FLOAT_EQ(a.m_interfaces[0].m_congestionCost, 100.0f);  // absolute dual difference
    EXPECT_FLOAT_EQ(a.m_interfaces[0].m_rampShadowPrice[0], 5.0f);
    EXPECT_FLOAT_EQ(a.m_interfaces[0].m_rampCongestionCost[0], 150.0f);
    EXPECT_FLOAT_EQ(a.m_nomograms[0].m_shadowPrice, 2.0f);
    EXPECT_FLOAT_EQ(a.m_nomograms[0].m_congestionCost, -100.0f);
}

TEST(OutputAccumulator, SimpleAveragesReachAreaRegionSystemAndCombined) {
    AccumulatorCase c;
    c.acc->calcBus();
    EXPECT_EQ(c.acc->calcARSZO(), 0);
    for (const HourlyResultBlock* b : std::initializer_list<const HourlyResultBlock*>{&c.Area(), &c.d.RegionV[0].m_hourlyResult, &c.acc->m_systemHourlyResults,
                                       &c.d.CombinedAreaRegionV[0].m_hourlyResult}) {
        EXPECT_FLOAT_EQ(b->m_avgLmpSimple, 30.0f);
        EXPECT_FLOAT_EQ(b->m_lmpWeight, 3.0f);
    }
    // Without load the combined block keeps the simple average as load
    // price, and its energy price stays 0.
    EXPECT_FLOAT_EQ(c.d.CombinedAreaRegionV[0].m_hourlyResult.m_avgLmpByLoad, 30.0f);
    EXPECT_EQ(c.d.CombinedAreaRegionV[0].m_hourlyResult.m_avgLmpByEnergy, 0.0f);
}

TEST(OutputAccumulator, FirstMembersThatDoNotExistGiveComponentsZero) {
    AccumulatorCase c;
    c.d.RegionV[0].m_areaCount = 0;
    c.d.RegionV[0].m_areaPositions.clear();
    c.d.CombinedAreaRegionV[0].m_areaCount = 0;
    c.d.CombinedAreaRegionV[0].m_areaPositions.clear();
    c.d.LoadAreaV[0].m_areaPriceLoss = 4.0;
    c.acc->calcBus();
    c.acc->calcARSZO();
    EXPECT_FLOAT_EQ(c.Area().m_lmpLoss, 4.0f);  // no served load: its own components
    EXPECT_EQ(c.d.RegionV[0].m_hourlyResult.m_lmpLoss, 0.0f);
    EXPECT_EQ(c.d.CombinedAreaRegionV[0].m_hourlyResult.m_lmpLoss, 0.0f);
}

TEST(OutputAccumulator, UnitContributions) {
    // A pumped-storage unit pumping 50 MW.
    {
        AccumulatorCase c;
        PumpedStorageUnit ps;
        ps.BusID = 1;
        ps.LoadAreaIndex = 0;
        ps.m_output = -0.5f;
        c.d.PSGenV.push_back(ps);
        c.acc->Prepare();
        c.acc->calcBus();
        c.acc->calcARSZO();
        EXPECT_FLOAT_EQ(c.Area().m_generation, -0.5f);
        EXPECT_FLOAT_EQ(c.Area().m_pumping, 0.5f);
        EXPECT_FLOAT_EQ(c.Area().m_committedCapacity, -50.0f);
        EXPECT_FLOAT_EQ(c.acc->m_systemHourlyResults.m_pumping, 0.5f);
        EXPECT_FLOAT_EQ(c.acc->m_systemHourlyResults.m_committedCapacity, -50.0f);
    }
    // A unit spread 50 % on a bus at 20 and 50 % on an area whose
    // load-weighted price is 30, priced before its share reaches the area,
    // with the loss model and without.
    for (const bool lossModel : {false, true}) {
        SCOPED_TRACE(lossModel ? "loss model" : "no loss model");
        AccumulatorCase c;
        c.d.TQControl.m_useLossModel = lossModel;
        c.d.LoadAreaV[0].m_areaLevelLoadPrice = 30.0;
        HydroUnit hydro;
        hydro.BusID = 3;
        hydro.LoadAreaIndex = 0;
        hydro.m_output = 0.4f;
        GenerationDistributionItem bus;
        bus.Type = "BUS";
        bus.BusID = 1;
        bus.Share = 0.5f;
        GenerationDistributionItem area;
        area.Type = "AREA";
        area.AreaIndex = 0;
        area.Share = 0.5f;
        hydro.GenerationDistribution = {bus, area};
        c.d.HydroGenV.push_back(hydro);
        c.acc->Prepare();
        c.acc->calcBus();
        c.acc->calcARSZO();
        const UnitHour& h = c.acc->m_units[kUnitHydro][0];
        EXPECT_FLOAT_EQ(h.m_lmp, 25.0f);
        EXPECT_FLOAT_EQ(h.m_revenue, 100.0f * 0.4f * 25.0f);
        EXPECT_FLOAT_EQ(c.Area().m_generationRevenue, 1000.0f);
        EXPECT_FLOAT_EQ(c.acc->m_systemHourlyResults.m_generationRevenue, 1000.0f);
        EXPECT_FLOAT_EQ(c.Area().m_committedCapacity, 40.0f);
    }
    // A thermal unit at output 0: 1e-10 pu, revenue at its bus price, no
    // emissions, full cost; committed only with status 200.
    {
        AccumulatorCase c;
        c.d.TQControl.m_numEmissionType = 1;
        ThermalUnit unit;
        unit.BusID = 2;
        unit.LoadAreaIndex = 0;
        c.d.TGenV.push_back(unit);
        c.acc->Prepare();
        UnitHour& h = c.acc->m_units[kUnitThermal][0];
        h.m_totalCost = 500.0f;
        h.m_capacity = 80.0f;
        h.m_emissionAmount = {3.0f};
        h.m_maintenanceState = 1;
        h.m_ratedCapacity = 100.0f;
        h.m_deratedCap = 0.3f;
        c.acc->calcBus();
        c.acc->calcARSZO();
        EXPECT_FLOAT_EQ(c.Area().m_generation, 1e-10f);
        EXPECT_FLOAT_EQ(c.Area().m_generationRevenue, 100.0f * 1e-10f * 30.0f);
        EXPECT_FLOAT_EQ(c.Area().m_generationCost, 500.0f);
        EXPECT_EQ(c.Area().m_emissionAmount[0], 0.0f);
        EXPECT_EQ(c.Area().m_committedCapacity, 0.0f);
        EXPECT_FLOAT_EQ(c.Area().m_maintenanceCapacity, 30.0f);
        h.m_status = 200;
        c.d.TGenV[0].m_output = 0.5f;
        c.acc->calcARSZO();
        EXPECT_FLOAT_EQ(c.Area().m_committedCapacity, 80.0f);
        EXPECT_FLOAT_EQ(c.Area().m_emissionAmount[0], 3.0f);
    }
}

// With the loss model and a loss-reference bus, the zone records take the
// delivery factors of the reference's kept set; the hour's own factors are
// put back afterwards. Without a kept set the hour's own factors serve.
TEST(OutputAccumulator, ZoneRecordsUseTheLossReferenceDeliveryFactors) {
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "reference set kept" : "no reference set");
        AccumulatorCase c;
        c.d.TQControl.m_useLossModel = true;
        c.d.m_hasAltSwingBus = 1;
        for (Bus& bus : c.d.BusV) bus.m_deliveryFactor = 0.95f;
        c.acc->m_areas[0].m_areaDeliveryFactor = 0.9f;
        NetworkState& reference = c.d.m_network.m_states[1];
        reference.m_saved = kept;
        reference.m_buses = c.d.BusV;
        for (Bus& bus : reference.m_buses) bus.m_deliveryFactor = 0.85f;
        reference.m_loadAreas.resize(1);
        reference.m_loadAreas[0].m_deliveryFactor = 0.8f;
        c.acc->m_busLoads[0].m_hourlyLoad[4] = 1.0f;
        ASSERT_EQ(c.acc->calcBus(), 0);
        ASSERT_EQ(c.acc->calcARSZO(), 0);
        EXPECT_FLOAT_EQ(c.Area().m_deliveryFactor, kept ? 0.85f : 0.95f);
        for (const Bus& bus : c.d.BusV) EXPECT_FLOAT_EQ(bus.m_deliveryFactor, 0.95f);
        EXPECT_FLOAT_EQ(c.acc->m_areas[0].m_areaDeliveryFactor, 0.9f);
    }
}

// The injection buses' simple averages and the pricing-zone weights over
// every bus come out the same whether the injection list is in bus order
// (one pass over the buses for both), out of order, repeats a bus or names
// one that does not exist, with a pricing zone and without.
TEST(OutputAccumulator, InjectionAndZoneSumsWhateverTheOrderOfTheInjectionList) {
    struct Case {
        std::vector<int> injection;
        bool zone;
        float average, weight;  // of the load area
    } cases[] = {
        {{0, 1, 2, 4}, true, 37.5f, 4.0f},
        {{4, 0, 2, 1}, true, 37.5f, 4.0f},
        {{0, 1, 1, 2, 4}, true, 36.0f, 5.0f},
        {{0, 7}, true, 20.0f, 1.0f},
        {{-1, 0, 4}, true, 40.0f, 2.0f},
        {{0, 1, 2, 4}, false, 37.5f, 4.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.injection) + (k.zone ? " zone" : " no zone"));
        AccumulatorCase c;
        const float weights[] = {1, 2, 1, 3, 1};  // bus 4 (position 3) injects nothing
        for (int b = 3; b < 5; ++b) {
            Bus bus;
            bus.BusID = b + 1;
            bus.m_loadArea = 0;
            bus.m_lmp = 10.0f * static_cast<float>(b + 2);
            c.d.BusV.push_back(bus);
        }
        BuildKeyIndex({1, 2, 3, 4, 5}, c.d.m_minBusID, c.d.m_maxBusID, c.d.m_busIndex);
        for (std::size_t b = 0; b < c.d.BusV.size(); ++b) {
            Bus& bus = c.d.BusV[b];
            bus.m_pricingZone = k.zone ? 0 : -1;
            bus.PZLMPWeight = weights[b];
            bus.m_lmpLoss = static_cast<float>(b + 1);
            bus.m_deliveryFactor = 0.5f;
        }
        if (k.zone) c.d.PricingZoneV.resize(1);
        c.d.m_network.m_layout.m_injectionBuses = k.injection;
        c.acc = std::make_unique<TQOutputAccumulator>(c.d);
        ASSERT_EQ(c.acc->calcBus(), 0);
        ASSERT_EQ(c.acc->calcARSZO(), 0);
        EXPECT_FLOAT_EQ(c.Area().m_lmpWeight, k.weight);
        EXPECT_FLOAT_EQ(c.Area().m_avgLmpSimple, k.average);
        EXPECT_FLOAT_EQ(c.acc->m_systemHourlyResults.m_avgLmpSimple, k.average);
        if (!k.zone) continue;
        const HourlyResultBlock& z = c.d.PricingZoneV[0].m_hourlyResult;
        EXPECT_FLOAT_EQ(z.m_lmpWeight, 8.0f);
        EXPECT_FLOAT_EQ(z.m_avgLmpSimple, 330.0f / 8.0f);
        EXPECT_FLOAT_EQ(z.m_weightedLmpLoss, 25.0f / 8.0f);
        EXPECT_FLOAT_EQ(z.m_weightedDeliveryFactor, 0.5f);
    }
}

// Bus 1 (an injection bus, loss component 2) carries 1 pu of load owned 60 %
// and 40 % by two owners, with a third entry naming no owner; bus 4 is a
// conforming load bus (no injection column) of the same area carrying 1 pu,
// weighted with the area's own loss component 7. The area reports its
// area-level load price; its region reports payment over served load.
TEST(OutputAccumulator, OwnerSharesConformingBusesAndTheLoadPrices) {
    AccumulatorCase c;
    Bus conforming;
    conforming.BusID = 4;
    conforming.m_loadArea = 0;
    c.d.BusV.push_back(conforming);
    BuildKeyIndex({1, 2, 3, 4}, c.d.m_minBusID, c.d.m_maxBusID, c.d.m_busIndex);
    c.d.BusV[0].m_lmpLoss = 2.0f;
    c.d.LoadAreaV[0].m_areaPriceLoss = 7.0;
    c.d.LoadAreaV[0].m_areaLevelLoadPrice = 33.0;
    BusLoad second;
    second.m_busPosition = 3;
    second.m_loadAreaPosition = 0;
    c.d.BusLoadV.push_back(second);
    c.d.OwnerV.resize(2);
    c.d.m_busOwnerShares.resize(4);
    c.d.m_busOwnerShares[0].m_ownerPositions = {0, 1, -1};
    c.d.m_busOwnerShares[0].m_ownerShares = {60.0f, 40.0f, 100.0f};
    c.acc->Prepare();
    c.acc->m_busLoads[0].m_hourlyLoad[4] = 1.0f;
    c.acc->m_busLoads[1].m_hourlyLoad[4] = 1.0f;
    ASSERT_EQ(c.acc->calcBus(), 0);
    ASSERT_EQ(c.acc->calcARSZO(), 0);

    const float shares[] = {0.6f, 0.4f};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const HourlyResultBlock& o = c.d.OwnerV[static_cast<std::size_t>(k)].m_results;
        EXPECT_FLOAT_EQ(o.m_load, shares[k]);
        EXPECT_FLOAT_EQ(o.m_servedLoad, shares[k]);
        EXPECT_FLOAT_EQ(o.m_loadPayment, shares[k] * 2000.0f);
        EXPECT_FLOAT_EQ(o.m_avgLmpByLoad, 20.0f);
        EXPECT_FLOAT_EQ(o.m_lmpLoss, 2.0f);  // the injection bus's own component
        EXPECT_EQ(o.m_avgLmpSimple, 0.0f);
    }
    // The area: (2 x 1 + 7 x 1) / 2 pu of load.
    EXPECT_FLOAT_EQ(c.Area().m_lmpLoss, 4.5f);
    EXPECT_FLOAT_EQ(c.Area().m_avgLmpByLoad, 33.0f);
    // Bus 4 has no price of its own: the region's 2000 $ over 200 MW.
    EXPECT_FLOAT_EQ(c.d.RegionV[0].m_hourlyResult.m_avgLmpByLoad, 10.0f);
}

// With the loss model, an area's tie flows count by their direction's sign
// and a region's are multiplied by it: 1.1 pu comes in over the tie, the
// area's 1 pu load leaves 0.1 pu (10 MW) of losses, which its served load and
// the system take; the region's entry of 2 makes its losses 1.2 pu, added to
// its own served load. A pricing zone whose buses all weigh 0 reports a
// simple average of 0 and sums load without price components.
TEST(OutputAccumulator, EstimatedLossesAndAZoneWithoutWeights) {
    AccumulatorCase c;
    c.d.TQControl.m_useLossModel = true;
    c.d.BranchV.resize(1);
    c.d.LoadAreaV[0].m_lossInterface.m_monitored = true;
    c.d.LoadAreaV[0].m_lossInterface.AddMember(1, 0, 1.0f);
    c.d.LoadAreaV[0].m_lossInterface.m_memberValues[0] = -1.1f;
    c.d.RegionV[0].m_lossInterface.m_monitored = true;
    c.d.RegionV[0].m_lossInterface.AddMember(1, 0, 2.0f);
    c.d.RegionV[0].m_lossInterface.m_memberValues[0] = -1.1f;
    c.d.PricingZoneV.resize(1);
    for (Bus& bus : c.d.BusV) {
        bus.m_pricingZone = 0;
        bus.m_lmpLoss = 3.0f;
    }
    c.acc->Prepare();
    c.acc->m_busLoads[0].m_hourlyLoad[4] = 1.0f;
    ASSERT_EQ(c.acc->calcBus(), 0);
    ASSERT_EQ(c.acc->calcARSZO(), 0);

    EXPECT_NEAR(c.Area().m_estimatedLosses, 10.0f, 1e-4f);
    EXPECT_NEAR(c.Area().m_servedLoad, 1.1f, 1e-6f);
    EXPECT_NEAR(c.acc->m_systemHourlyResults.m_estimatedLosses, 10.0f, 1e-4f);
    EXPECT_NEAR(c.acc->m_systemHourlyResults.m_servedLoad, 1.1f, 1e-6f);
    const HourlyResultBlock& region = c.d.RegionV[0].m_hourlyResult;
    EXPECT_NEAR(region.m_estimatedLosses, 120.0f, 1e-4f);
    EXPECT_NEAR(region.m_servedLoad, 2.2f, 1e-6f);

    const HourlyResultBlock& zone = c.d.PricingZoneV[0].m_hourlyResult;
    EXPECT_EQ(zone.m_lmpWeight, 0.0f);
    EXPECT_EQ(zone.m_avgLmpSimple, 0.0f);
    EXPECT_FLOAT_EQ(zone.m_load, 1.0f);
    EXPECT_FLOAT_EQ(zone.m_loadPayment, 2000.0f);
    EXPECT_FLOAT_EQ(zone.m_avgLmpByLoad, 20.0f);
    EXPECT_EQ(zone.m_lmpLoss, 0.0f);
}
