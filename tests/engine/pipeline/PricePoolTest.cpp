#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/TQData.h"
#include "engine/pipeline/FlowPools.h"
#include "engine/pipeline/PricePool.h"

namespace {

// Three buses in one island; rows: 0 a line, 1 another line, 2 a nomogram.
struct PriceCase {
    TQData data;
    PriceInputs in;

    PriceCase() {
        data.m_network.m_gsf.Resize(3, 3);
        data.m_network.m_gsf.Row(0) = {0.0f, 0.5f, -0.5f};
        data.m_network.m_gsf.Row(1) = {0.0f, 0.25f, 1.0f};
        data.m_network.m_gsf.Row(2) = {0.0f, 0.1f, 0.2f};
        for (int b = 0; b < 3; ++b) {
            Bus bus;
            bus.BusID = b + 1;
            bus.m_injectionColumn = b;
            bus.m_islandId = 1;
            bus.m_loadArea = 0;
            bus.m_isSwing = b == 0;
            data.BusV.push_back(bus);
            data.m_network.m_layout.m_injectionBuses.push_back(b);
        }
        BuildKeyIndex({1, 2, 3}, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
        LoadArea area;
        area.m_regionPosition = 0;
        data.LoadAreaV.push_back(area);
        in.systemEnergyPrice = 30.0f;
        in.referenceBus = 0;
        in.islandNumbers = {1};
        in.islandPrices = {30.0};
        in.regionPrices = {5.0};
        in.areaColumns = {2};
        in.areaDeliveryFactors = {0.98f};
    }
    const Bus& Price(int position) {
        CalcBusLMP(data, in, position);
        return data.BusV[static_cast<std::size_t>(position)];
    }
};

}  // namespace

TEST(PricePool, BusPriceEdgeCases) {
    // The reference bus takes the energy price, without components.
    {
        PriceCase p;
        p.in.terms = {{0, 10.0, -1}};
        const Bus& ref = p.Price(0);
        EXPECT_EQ(ref.m_lmp, 30.0f);
        EXPECT_EQ(ref.m_lmpCongestion, 0.0f);
        EXPECT_EQ(ref.m_lmpLoss, 0.0f);
        // Energy plus the shift factors times the shadow prices of the rows in the model.
        p.in.terms = {{0, 10.0, -1}, {1, -4.0, -1}};
        EXPECT_FLOAT_EQ(p.Price(1).m_lmpCongestion, 0.5f * 10.0f + 0.25f * -4.0f);
        EXPECT_FLOAT_EQ(p.Price(1).m_lmp, 34.0f);
        // A row not in the model is not a term, whatever its dual.
        p.in.terms = {{0, 10.0, -1}};
        EXPECT_FLOAT_EQ(p.Price(1).m_lmp, 35.0f);
        // With the reference price done, the reference bus is priced as any.
        p.in.referencePriceDone = true;
        EXPECT_FLOAT_EQ(p.Price(0).m_lmp, 30.0f);
    }
    // Loss model on: (delivery factor - 1) x 2 x energy; with it off, 0.
    {
        PriceCase p;
        p.data.BusV[2].m_deliveryFactor = 0.95f;
        EXPECT_FLOAT_EQ(p.Price(2).m_lmpLoss, 0.0f);
        p.data.TQControl.m_useLossModel = true;
        EXPECT_NEAR(p.Price(2).m_lmpLoss, -3.0f, 1e-4f);
        EXPECT_NEAR(p.Price(2).m_lmp, 27.0f, 1e-4f);
    }
    // Several islands: an empty island list gives energy 0, plus the region
    // adder with parameter 501; a bus in no listed island also 0.
    {
        PriceCase p;
        p.in.islandCount = 2;
        p.in.islandNumbers.clear();
        EXPECT_EQ(p.Price(2).m_lmp, 0.0f);
        p.data.TQControl.m_multipleControlAreas = 1;
        EXPECT_EQ(p.Price(2).m_lmp, 5.0f);
        p.in.islandNumbers = {7};
        p.in.islandPrices = {40.0};
        EXPECT_EQ(p.Price(2).m_lmp, 5.0f);
        p.in.islandNumbers = {7, 1};
        p.in.islandPrices = {40.0, 20.0};
        EXPECT_EQ(p.Price(2).m_lmp, 25.0f);
        // Reference mode 1: a bus in the reference bus's island takes the system price.
        p.in.referenceMode = 1;
        p.in.referenceModeBus = 0;
        EXPECT_EQ(p.Price(2).m_lmp, 35.0f);
    }
    // A nomogram generator element without a distribution list adds its term
    // for its own bus and ends the element scan.
    {
        PriceCase p;
        ThermalUnit unit;
        unit.BusID = 3;
        p.data.TGenV.push_back(unit);
        Nomogram n;
        n.m_itemTypes = {kNomogramGenerator, kNomogramGenerator};
        n.m_itemUnitKinds = {1, 1};
        n.m_itemIndices = {0, 0};
        n.m_itemC = {2.0f, 3.0f};
        p.data.NomogramV.push_back(n);
        p.in.terms = {{2, 10.0, 0}};
        EXPECT_FLOAT_EQ(p.Price(2).m_lmpCongestion, 0.2f * 10.0f + 2.0f * 10.0f);
        EXPECT_FLOAT_EQ(p.Price(1).m_lmpCongestion, 0.1f * 10.0f);
    }
}

TEST(PricePool, AreaPrice) {
    PriceCase p;
    p.in.terms = {{0, 10.0, -1}};
    p.data.TQControl.m_useLossModel = true;
    CalcAreaLMP(p.data, p.in, 0);
    const LoadArea& area = p.data.LoadAreaV[0];
    EXPECT_NEAR(area.m_areaPriceCongestion, -5.0, 1e-9);
    EXPECT_NEAR(area.m_areaPriceLoss, (0.98f - 1.0) * 2.0 * 30.0, 1e-9);
    EXPECT_NEAR(area.m_areaLevelLoadPrice, 30.0 - 5.0 + (0.98f - 1.0) * 60.0, 1e-9);
}

namespace {

// Buses 1 .. n, bus b at injection column b - 1.
void AddBuses(TQData& data, int buses) {
    for (int b = 0; b < buses; ++b) {
        Bus bus;
        bus.BusID = b + 1;
        bus.m_injectionColumn = b;
        data.BusV.push_back(bus);
        data.m_network.m_layout.m_injectionBuses.push_back(b);
    }
}

}  // namespace

TEST(PricePool, PricesAreTheSameBitsForAnyWorkerCount) {
    TQData data;
    const int buses = 2000, rows = 3000;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    data.m_network.m_gsf.Resize(rows, buses);
    for (int r = 0; r < rows; ++r)
        for (float& v : data.m_network.m_gsf.Row(r)) v = value(random);
    AddBuses(data, buses);
    for (Bus& bus : data.BusV) bus.m_deliveryFactor = 1.0f + 0.01f * value(random);
    data.TQControl.m_useLossModel = true;
    PriceInputs in;
    in.systemEnergyPrice = 25.0f;
    in.referencePriceDone = true;
    for (int r = 0; r < rows; ++r) in.terms.push_back({r, 10.0 * value(random), -1});
    std::vector<float> owner;
    for (int workers : {0, 1, 4, 10, 16}) {
        ASSERT_EQ(data.SetPoolWorkerCount(workers), 0);
        for (Bus& bus : data.BusV) bus.m_lmp = -1.0f;
        RunBusPricePool(data, in);
        std::vector<float> lmps;
        for (const Bus& bus : data.BusV) lmps.push_back(bus.m_lmp);
        if (workers == 0) owner = lmps;
        else EXPECT_EQ(std::memcmp(lmps.data(), owner.data(), lmps.size() * sizeof(float)), 0) << workers;
    }
    // The pass prices blocks of buses; one bus at a time gives the same bits.
    for (int p = 0; p < buses; p += 97) {
        data.BusV[static_cast<std::size_t>(p)].m_lmp = -1.0f;
        CalcBusLMP(data, in, p);
        EXPECT_EQ(std::memcmp(&data.BusV[static_cast<std::size_t>(p)].m_lmp, &owner[static_cast<std::size_t>(p)], sizeof(float)), 0) << p;
    }
}

// Once the flow runs know where each row has entries, a term whose row has
// none among a block of buses is passed over there: the prices keep their
// bits, also with a price that is not finite (0 times it is not 0).
TEST(PricePool, TermsWhoseRowsMissABlockKeepThePrices) {
    TQData data;
    const int buses = 700, rows = 60;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    data.m_network.m_gsf.Resize(rows, buses);
    for (int r = 0; r < rows; ++r) {
        // Row r has entries in columns 11 r .. 11 r + 39 only.
        std::vector<float>& row = data.m_network.m_gsf.Row(r);
        for (int c = 11 * r; c < std::min(buses, 11 * r + 40); ++c) row[static_cast<std::size_t>(c)] = value(random);
    }
    AddBuses(data, buses);
    PriceInputs in;
    in.systemEnergyPrice = 25.0f;
    in.referencePriceDone = true;
    for (int r = 0; r < rows; ++r) in.terms.push_back({r, 10.0 * value(random), -1});
    auto prices = [&] {
        RunBusPricePool(data, in);
        std::vector<float> lmps;
        for (const Bus& bus : data.BusV) lmps.push_back(bus.m_lmp);
        return lmps;
    };
    std::vector<float> injections(static_cast<std::size_t>(buses), 0.5f);
    FlowInputs flows;
    flows.injections = &injections;
    flows.busColumns = buses;
    for (double extra : {0.0, std::numeric_limits<double>::infinity()}) {
        in.terms[3].shadowPrice = extra != 0.0 ? extra : 1.0;
        (void)data.m_network.m_gsf.Row(0);  // a new stamp: no spans known
        const std::vector<float> full = prices();
        RunDispatchFlowPool(data, flows);  // finds the spans
        EXPECT_EQ(std::memcmp(prices().data(), full.data(), full.size() * sizeof(float)), 0) << extra;
    }
    EXPECT_TRUE(std::isnan(data.BusV[600].m_lmp));
}
