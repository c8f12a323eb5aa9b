#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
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
    // A nomogram bus-load element lowers its bus's congestion part only while
    // the load has a shed-load column in the hour's program.
    {
        PriceCase p;
        BusLoad load;
        load.m_busPosition = 2;
        p.data.BusLoadV.push_back(load);
        p.data.m_dispatchRecords.m_busLoads.resize(1);
        Nomogram n;
        n.m_itemTypes = {kNomogramLoadBus};
        n.m_itemUnitKinds = {0};
        n.m_itemIndices = {0};
        n.m_itemC = {2.0f};
        p.data.NomogramV.push_back(n);
        p.in.terms = {{2, 10.0, 0}};
        EXPECT_FLOAT_EQ(p.Price(2).m_lmpCongestion, 0.2f * 10.0f);
        p.data.m_dispatchRecords.m_busLoads[0].m_shedFlag = true;
        EXPECT_FLOAT_EQ(p.Price(2).m_lmpCongestion, 0.2f * 10.0f - 2.0f * 10.0f);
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

// Terms of price 0 (+0 or -0) on rows of finite shift factors are dropped and
// every bus and area price keeps its bits; a row with a value that is not
// finite keeps its term (0 times it is not 0), as does a nomogram's. Which
// rows are finite is kept per table: a row changed later is looked at again.
TEST(PricePool, TermsOfPriceZeroAreDroppedOnlyWhereTheyAddNothing) {
    TQData data;
    const int buses = 600, rows = 40, areas = 3;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    data.m_network.m_gsf.Resize(rows, buses + areas);
    for (int r = 0; r < rows; ++r)
        for (float& v : data.m_network.m_gsf.Row(r)) v = value(random);
    data.m_network.m_gsf.Row(7)[123] = std::numeric_limits<float>::quiet_NaN();
    data.m_network.m_gsf.Row(9)[buses + 1] = -std::numeric_limits<float>::infinity();  // an area column
    AddBuses(data, buses);
    data.LoadAreaV.resize(static_cast<std::size_t>(areas));
    PriceInputs all;
    all.systemEnergyPrice = 25.0f;
    all.referencePriceDone = true;
    for (int a = 0; a < areas; ++a) {
        all.areaColumns.push_back(buses + a);
        all.areaDeliveryFactors.push_back(1.0f);
    }
    // Every other term at price 0, some of them -0; rows 7 and 9 at 0 too.
    for (int r = 0; r < rows; ++r) {
        const double price = r % 2 == 0 || r == 7 || r == 9 ? (r % 4 == 0 ? -0.0 : 0.0) : 10.0 * value(random);
        all.terms.push_back({r, price, -1});
    }
    all.terms.push_back({3, 0.0, 0});  // a nomogram's term (no such nomogram: adds nothing here)
    auto prices = [&](const PriceInputs& in) {
        RunBusPricePool(data, in);
        RunAreaPricePool(data, in);
        std::vector<float> out;
        for (const Bus& bus : data.BusV) out.insert(out.end(), {bus.m_lmp, bus.m_lmpCongestion});
        for (const LoadArea& area : data.LoadAreaV) out.insert(out.end(), {float(area.m_areaLevelLoadPrice), float(area.m_areaPriceCongestion)});
        return out;
    };
    auto dropped = [&] {
        PriceInputs in = all;
        DropTermsThatAddNothing(data, in);
        std::vector<int> kept;
        for (const CongestionTerm& t : in.terms) kept.push_back(t.row);
        return std::pair(in, kept);
    };
    auto expectSameBits = [&](const char* what) {
        const std::vector<float> full = prices(all);
        const std::vector<float> fewer = prices(dropped().first);
        ASSERT_EQ(full.size(), fewer.size());
        EXPECT_EQ(std::memcmp(full.data(), fewer.data(), full.size() * sizeof(float)), 0) << what;
    };
    {
        const auto [in, kept] = dropped();
        std::vector<int> expected;
        for (int r = 0; r < rows; ++r)
            if (r % 2 == 1) expected.push_back(r);  // rows 7 and 9 are odd: kept
        expected.push_back(3);
        EXPECT_EQ(kept, expected);
        expectSameBits("first table");
        EXPECT_TRUE(std::isnan(data.BusV[123].m_lmp));
        EXPECT_TRUE(std::isnan(data.LoadAreaV[1].m_areaLevelLoadPrice));
    }
    // Row 4 (price -0) gains a NaN, row 7 loses its own: the drop follows the table.
    data.m_network.m_gsf.Row(4)[321] = std::numeric_limits<float>::quiet_NaN();
    data.m_network.m_gsf.Row(7)[123] = 0.5f;
    {
        const auto [in, kept] = dropped();
        EXPECT_NE(std::find(kept.begin(), kept.end(), 4), kept.end());
        EXPECT_EQ(std::find(kept.begin(), kept.end(), 7), kept.end());
        expectSameBits("changed table");
        EXPECT_TRUE(std::isnan(data.BusV[321].m_lmp));
        EXPECT_FALSE(std::isnan(data.BusV[123].m_lmp));
    }
    // A table made anew (another network of the hour) is looked at anew.
    data.m_network.m_gsf.Assign(std::vector<std::vector<float>>(rows, std::vector<float>(buses + areas, 0.25f)));
    data.m_network.m_gsf.Row(0)[0] = std::numeric_limits<float>::infinity();
    {
        const auto [in, kept] = dropped();
        EXPECT_EQ(kept.front(), 0);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), 4), 0);
        expectSameBits("new table");
    }
}
