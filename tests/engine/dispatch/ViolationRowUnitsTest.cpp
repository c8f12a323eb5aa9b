// The thermal units of a violation row: which units take part and with what
// coefficient, as their commitment and the network of the pass change
// between the rows of one hour.
#include <functional>
#include <map>
#include <string>

#include "engine/core/LimitViolation.h"
#include "engine/dispatch/DispatchFixture.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"

namespace {

// Units G1, G2, ... on buses 1 (the reference), 2, ... as `unitBus` says;
// one line whose shift factors by bus are `shift`.
std::unique_ptr<TQData> BusCase(const std::vector<int>& unitBus, const std::vector<float>& shift) {
    std::vector<UnitSpec> units;
    for (std::size_t i = 0; i < unitBus.size(); ++i) units.push_back({"G" + std::to_string(i + 1), {50, 250}, {0, 20}, 200});
    auto d = OneBusCase(units, 0);
    TQData& data = *d;
    data.TQControl.m_commitAll = false;
    const int buses = int(shift.size());
    SetBusesInARow(data, buses);
    for (std::size_t i = 0; i < unitBus.size(); ++i) data.TGenV[i].BusID = unitBus[i];
    data.m_network.m_gsf.Resize(1, buses);
    for (int b = 0; b < buses; ++b) data.m_network.m_gsf.Row(0)[std::size_t(b)] = shift[std::size_t(b)];
    for (auto& t : data.m_dispatchRecords.m_thermal) t.m_firstSegmentWidth = 300;
    return d;
}

// Buses 1 (reference) and 2; G1 at bus 1, G2 and G3 (off) at bus 2; the
// line's shift factor is -0.5 at bus 2.
std::unique_ptr<TQData> TwoBusCase() {
    auto d = BusCase({1, 2, 2}, {0.0f, -0.5f});
    d->m_dispatchRecords.m_thermal[2].m_commitStatus = 0;
    return d;
}

// The row's unit coefficients in the order sent (units without one are absent).
std::vector<std::pair<std::string, double>> SentCoefficients(TQData& data, const InjectionWalk& walk = InjectionWalk()) {
    const int from = data.xalp->NumItems;
    AddViolationCoefficients(data, "ROW", 0, nullptr, -1, false, LimitViolation::MonitoredLine, walk);
    std::vector<std::pair<std::string, double>> sent;
    for (int i = from; i < data.xalp->NumItems; ++i) {
        const std::string column(data.xalp->SlotColumnName(i));
        for (int u = 0; u < data.m_thermalCount; ++u) {
            if (column == ColumnName(data, data.m_dispatchRecords.m_thermal[std::size_t(u)].m_blockColumns[0]))
                sent.emplace_back(data.TGenV[std::size_t(u)].GeneratorName, data.xalp->CoeffList[std::size_t(i)]);
        }
    }
    data.xalp->NumItems = from;
    return sent;
}

using Coefficients = std::map<std::string, double>;

std::vector<std::pair<std::string, double>> RowItems(TQData& data, const InjectionWalk& walk = InjectionWalk());

Coefficients UnitCoefficients(TQData& data, const InjectionWalk& walk = InjectionWalk()) {
    Coefficients byUnit;
    for (const auto& [unit, value] : SentCoefficients(data, walk)) byUnit[unit] += value;
    return byUnit;
}

// Nineteen units over five buses (more than two blocks of eight, and a
// tail): zero and negative-zero shift factors, the reference bus, a unit
// with its own distribution and one at a bus outside the line's row each
// take part or not, in unit order.
TEST(ViolationRowUnitsTest, UnitsOfARowInOrder) {
    const std::vector<int> unitBus = {2, 1, 3, 4, 5, 2, 2, 5, 3, 1, 4, 5, 2, 3, 5, 6, 2, 4, 5};
    const std::vector<float> shift = {0.25f, 0.5f, 0.0f, -0.0f, -0.75f};
    auto d = BusCase(unitBus, shift);
    TQData& data = *d;
    // Bus 6 has a column past the end of the row.
    data.BusV.push_back(data.BusV[4]);
    data.BusV[5].BusID = 6;
    data.m_busIndex.push_back(5);
    data.m_maxBusID = 6;
    data.m_busCount = 6;
    data.BusV[5].m_injectionColumn = 5;
    // G9 injects through its own distribution.
    data.TGenV[8].GenerationDistribution.resize(1);
    data.TGenV[8].m_distributionGSF = {0.125f};
    ASSERT_EQ(HOLAXA(data), 0);
    data.m_dispatchRecords.m_thermal[11].m_commitStatus = 0;  // G12 off
    std::vector<std::pair<std::string, double>> expected;
    for (std::size_t i = 0; i < unitBus.size(); ++i) {
        const std::string name = "G" + std::to_string(i + 1);
        if (i == 8) expected.emplace_back(name, 0.125);
        else if (i != 11 && unitBus[i] == 2) expected.emplace_back(name, 0.5);
        else if (i != 11 && unitBus[i] == 5) expected.emplace_back(name, -0.75);
    }
    EXPECT_EQ(SentCoefficients(data), expected);
}

// Twenty-one bus loads over five buses, shedding or not: a shedding load whose bus reads a non-zero factor
// is in the row with it, in load order; one at the reference bus, at a bus
// with a zero or negative-zero factor, or without a shed column is not.
TEST(ViolationRowUnitsTest, BusLoadsOfARowInOrder) {
    const std::vector<float> shift = {0.25f, 0.5f, 0.0f, -0.0f, -0.75f};
    auto d = BusCase({2}, shift);
    TQData& data = *d;
    const int loads = 21;
    data.m_busLoadCount = loads;
    data.BusLoadV.resize(std::size_t(loads));
    // Seventeen loads at buses with a factor: two blocks of eight and one.
    const int bus[loads] = {1, 4, 1, 1, 4, 1, 4, 4, 0, 1, 2, 3, 4, 1, 1, 4, 4, 1, 2, 4, 1};
    for (int k = 0; k < loads; ++k) {
        data.BusLoadV[std::size_t(k)].m_busID = bus[k] + 1;
        data.BusLoadV[std::size_t(k)].m_busPosition = bus[k];
    }
    SizeDispatchRecords(data);
    ASSERT_EQ(HOLAXA(data), 0);
    for (const bool allShed : {true, false}) {
        SCOPED_TRACE(allShed ? "every load sheds" : "loads 5, 13 and 20 do not shed");
        for (int k = 0; k < loads; ++k) data.m_dispatchRecords.m_busLoads[std::size_t(k)].m_shedFlag = allShed || (k != 5 && k != 13 && k != 20);
        data.m_dispatchRecords.m_busShedColumn.clear();
        std::vector<std::pair<std::string, double>> expected;
        for (int k = 0; k < loads; ++k) {
            const double factor = shift[std::size_t(bus[k])];
            if (bus[k] == 0 || factor == 0.0 || !data.m_dispatchRecords.m_busLoads[std::size_t(k)].m_shedFlag) continue;
            expected.emplace_back("U" + std::to_string(k), factor);
        }
        auto items = RowItems(data);
        // G1's item comes first.
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front().first, "G0");
        items.erase(items.begin());
        EXPECT_EQ(items, expected);
    }
}

TEST(ViolationRowUnitsTest, CommitmentWrittenBetweenTwoRowsOfAPass) {
    auto d = TwoBusCase();
    TQData& data = *d;
    ASSERT_EQ(HOLAXA(data), 0);
    auto& th = data.m_dispatchRecords.m_thermal;
    // G1 sits at the reference bus: never in the row.
    EXPECT_EQ(UnitCoefficients(data), (Coefficients{{"G2", -0.5}}));
    th[2].m_commitStatus = 200;  // a quick start between two rows
    EXPECT_EQ(UnitCoefficients(data), (Coefficients{{"G2", -0.5}, {"G3", -0.5}}));
    th[1].m_commitStatus = 0;
    EXPECT_EQ(UnitCoefficients(data), (Coefficients{{"G3", -0.5}}));
    th[2].m_commitStatus = -1;
    EXPECT_EQ(UnitCoefficients(data), Coefficients{});
}

TEST(ViolationRowUnitsTest, SwingBusOfTheCommitmentPassFollowsTheNetwork) {
    auto d = TwoBusCase();
    TQData& data = *d;
    ASSERT_EQ(HOLAXA(data), 0);
    data.m_dispatchRecords.m_thermal[2].m_commitStatus = 200;
    InjectionWalk noSwingTest;
    noSwingTest.swingInCommitment = false;
    const Coefficients both{{"G2", -0.5}, {"G3", -0.5}};
    struct Case {
        int swingBus;
        bool distributedReference;
        InjectionWalk walk;
        Coefficients expected;
    } cases[] = {
        {0, false, InjectionWalk(), both},
        {1, false, InjectionWalk(), {}},     // the system swing bus moved to bus 2, same hour
        {1, false, noSwingTest, both},       // a walk without the swing-bus test
        {1, true, InjectionWalk(), both},    // no swing bus with a distributed reference
        {0, false, InjectionWalk(), both},   // and back
    };
    for (const Case& c : cases) {
        data.m_network.m_swingBus = c.swingBus;
        data.TQControl.m_distributedReference = c.distributedReference;
        EXPECT_EQ(UnitCoefficients(data, c.walk), c.expected) << "swing bus " << c.swingBus << ", distributed " << c.distributedReference;
    }
}

// A row's units follow the shift factors and the bus columns they read when
// either changes between two rows: a unit whose factor turns non-zero joins,
// one whose factor turns zero leaves.
TEST(ViolationRowUnitsTest, RowsFollowChangedFactorsAndColumns) {
    enum Change { NextHour, NextPass };
    for (Change change : {NextHour, NextPass}) {
        // G1 at bus 2, G2 and G3 at bus 3.
        auto d = BusCase({2, 3, 3}, {0.0f, -0.5f, 0.0f});
        TQData& data = *d;
        ASSERT_EQ(HOLAXA(data), 0);
        EXPECT_EQ(UnitCoefficients(data), (Coefficients{{"G1", -0.5}}));
        data.m_network.m_gsf.Row(0)[2] = 0.25f;
        EXPECT_EQ(UnitCoefficients(data), (Coefficients{{"G1", -0.5}, {"G2", 0.25}, {"G3", 0.25}}));
        data.m_network.m_gsf.Row(0)[1] = 0.0f;
        EXPECT_EQ(UnitCoefficients(data), (Coefficients{{"G2", 0.25}, {"G3", 0.25}}));
        // Another table put in its place.
        GSFMatrix other;
        other.Resize(1, 3);
        other.Row(0) = {0.0f, 1.0f, 0.0f};
        data.m_network.m_gsf = other;
        EXPECT_EQ(UnitCoefficients(data), (Coefficients{{"G1", 1.0}}));
        // The network of the next hour or pass: bus 2 reads column 2, bus 3 column 1.
        data.BusV[1].m_injectionColumn = 2;
        data.BusV[2].m_injectionColumn = 1;
        if (change == NextHour) ++data.m_hour;
        else ASSERT_EQ(BaseLineDisp(data), 0);
        EXPECT_EQ(UnitCoefficients(data), (Coefficients{{"G2", 1.0}, {"G3", 1.0}}))
            << (change == NextHour ? "next hour" : "next pass");
    }
}

// Every item a row sends, in order: (column, value); a row of `contingency`'s
// check line 0 where given, an exempt row with `exempt`.
std::vector<std::pair<std::string, double>> RowItemsOf(TQData& data, const Contingency* contingency, bool exempt,
                                                       const InjectionWalk& walk = InjectionWalk()) {
    const int from = data.xalp->NumItems;
    const int total = data.xalp->TotNumItems;
    AddViolationCoefficients(data, "ROW", 0, contingency, contingency ? 0 : -1, exempt,
                             contingency ? LimitViolation::ContingencyCheckLine : LimitViolation::MonitoredLine, walk);
    std::vector<std::pair<std::string, double>> items;
    for (int i = from; i < data.xalp->NumItems; ++i)
        items.emplace_back(std::string(data.xalp->SlotColumnName(i)), data.xalp->CoeffList[std::size_t(i)]);
    data.xalp->NumItems = from;
    data.xalp->TotNumItems = total;
    return items;
}

std::vector<std::pair<std::string, double>> RowItems(TQData& data, const InjectionWalk& walk) {
    return RowItemsOf(data, nullptr, false, walk);
}

// Ten units over four buses with one to seven blocks: committed, off,
// unavailable and quick-start, with and without a second segment, a unit
// whose blocks end in a block without a column, one with its own
// distribution and one at the swing bus.
std::unique_ptr<TQData> RunCase() {
    auto d = BusCase({2, 3, 1, 4, 2, 3, 4, 2, 3, 4}, {0.0f, 0.5f, -0.25f, 0.125f});
    TQData& data = *d;
    const int blocks[] = {7, 2, 3, 2, 5, 4, 7, 2, 3, 6};
    for (int i = 0; i < 10; ++i) data.TGenV[std::size_t(i)].NumBlock = std::int16_t(blocks[i]);
    data.TGenV[5].GenerationDistribution.resize(1);
    data.TGenV[5].m_distributionGSF = {0.375f};
    // Bus loads at buses 2, 3, 4 and 1 (the reference).
    data.m_busLoadCount = 4;
    data.BusLoadV.resize(4);
    for (int k = 0; k < 4; ++k) {
        data.BusLoadV[std::size_t(k)].m_busID = (k + 1) % 4 + 1;
        data.BusLoadV[std::size_t(k)].m_busPosition = (k + 1) % 4;
    }
    SizeDispatchRecords(data);
    return d;
}

// Every bus load sheds but the second.
void SetLoads(TQData& data) {
    for (std::size_t k = 0; k < data.m_dispatchRecords.m_busLoads.size(); ++k)
        data.m_dispatchRecords.m_busLoads[k].m_shedFlag = k != 1;
    data.m_dispatchRecords.m_busShedColumn.clear();
}

void SetUnits(TQData& data) {
    const int status[] = {200, 0, 200, 150, -100, 200, 121, 200, 111, 200};
    const int blockCount[] = {7, 2, 3, 2, 5, 4, 6, 1, 3, 7};  // G10 offers one block more than it has columns
    const double second[] = {10, 0, 5, 0, 3, 0, 8, 2, 0, 1};
    for (int i = 0; i < 10; ++i) {
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
        t.m_commitStatus = status[i];
        t.m_blockCount = blockCount[i];
        t.m_secondSegmentWidth = second[i];
    }
}

// The rows made inside a run of rows are the rows made without one, item for
// item, in both pass kinds, with and without the swing-bus test, and with
// the pass kind changed inside the run.
TEST(ViolationRowUnitsTest, RowsOfARunAreTheRowsMadeWithoutIt) {
    auto d = RunCase();
    TQData& data = *d;
    ASSERT_EQ(HOLAXA(data), 0);
    SetUnits(data);
    SetLoads(data);
    InjectionWalk noSwingTest;
    noSwingTest.swingInCommitment = false;
    for (const bool dispatchPass : {false, true}) {
        for (const InjectionWalk& walk : {InjectionWalk(), noSwingTest}) {
            SCOPED_TRACE(std::string(dispatchPass ? "dispatch" : "commitment") + (walk.swingInCommitment ? "" : ", no swing test"));
            data.m_dispatchMode = dispatchPass;
            const auto alone = RowItems(data, walk);
            ASSERT_FALSE(alone.empty());
            EXPECT_EQ(alone.back(), std::make_pair(std::string("U2"), 0.125));
            ViolationRowRun run(data);
            EXPECT_EQ(RowItems(data, walk), alone);
            EXPECT_EQ(RowItems(data, walk), alone);
            // The other pass kind inside the same run.
            data.m_dispatchMode = !dispatchPass;
            const auto other = RowItems(data, walk);
            EXPECT_NE(other, alone);
            {
                // Made without the run: an inner run of another object is not this object's.
                TQData otherData;
                ViolationRowRun inner(otherData);
                EXPECT_EQ(ViolationRowRun::Of(data), &run);
                EXPECT_EQ(ViolationRowRun::Of(otherData), &inner);
            }
            data.m_dispatchMode = dispatchPass;
            EXPECT_EQ(RowItems(data, walk), alone);
        }
    }
    EXPECT_EQ(ViolationRowRun::Of(data), nullptr);
}

// A run takes the units at its first row; what a writer changes after it
// (a commitment, a unit's blocks or second segment, the row's shift factors,
// the shedding bus loads) is in the rows of the next run and in the rows made
// without one.
TEST(ViolationRowUnitsTest, RowsAfterARunFollowItsWriters) {
    auto d = RunCase();
    TQData& data = *d;
    ASSERT_EQ(HOLAXA(data), 0);
    SetUnits(data);
    // Which pass kinds a change shows in (the commitment pass reads no block
    // count, the dispatch pass no second segment).
    struct Change {
        const char* what;
        void (*write)(ThermalDispatch&);
        bool commitment, dispatch;
    } const changes[] = {
        {"decommitted", [](ThermalDispatch& t) { t.m_commitStatus = 0; }, true, true},
        {"committed", [](ThermalDispatch& t) { t.m_commitStatus = 200; }, true, true},
        {"quick start switched off", [](ThermalDispatch& t) { t.m_commitStatus = t.m_commitStatus == 150 ? 0 : t.m_commitStatus; }, true, true},
        {"fewer blocks", [](ThermalDispatch& t) { t.m_blockCount = std::max(t.m_blockCount - 2, 0); }, false, true},
        {"more blocks", [](ThermalDispatch& t) { t.m_blockCount = 7; }, false, true},
        {"no second segment", [](ThermalDispatch& t) { t.m_secondSegmentWidth = 0.0; }, true, false},
        {"a second segment", [](ThermalDispatch& t) { t.m_secondSegmentWidth = 4.0; }, true, false},
    };
    for (const bool dispatchPass : {false, true}) {
        data.m_dispatchMode = dispatchPass;
        SetLoads(data);
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(dispatchPass ? "dispatch, " : "commitment, ") + change.what);
            SetUnits(data);
            std::vector<std::pair<std::string, double>> before;
            {
                ViolationRowRun run(data);
                before = RowItems(data);
            }
            for (ThermalDispatch& t : data.m_dispatchRecords.m_thermal) change.write(t);
            const auto alone = RowItems(data);
            ViolationRowRun run(data);
            EXPECT_EQ(RowItems(data), alone);
            if (dispatchPass ? change.dispatch : change.commitment) {
                EXPECT_NE(alone, before);
            } else {
                EXPECT_EQ(alone, before);
            }
        }
        // The shift factors of the row, and the bus loads that shed.
        SCOPED_TRACE(dispatchPass ? "dispatch" : "commitment");
        SetUnits(data);
        SetLoads(data);
        std::vector<std::pair<std::string, double>> before;
        {
            ViolationRowRun run(data);
            before = RowItems(data);
        }
        data.m_network.m_gsf.Row(0)[1] = 0.75f;
        data.m_network.m_gsf.Row(0)[3] = 0.0f;
        auto alone = RowItems(data);
        EXPECT_NE(alone, before);
        {
            ViolationRowRun run(data);
            EXPECT_EQ(RowItems(data), alone);
        }
        data.m_dispatchRecords.m_busLoads[0].m_shedFlag = false;
        data.m_dispatchRecords.m_busLoads[1].m_shedFlag = true;
        data.m_dispatchRecords.m_busShedColumn.clear();
        before = alone;
        alone = RowItems(data);
        EXPECT_NE(alone, before);
        ViolationRowRun run(data);
        EXPECT_EQ(RowItems(data), alone);
        data.m_network.m_gsf.Row(0) = {0.0f, 0.5f, -0.25f, 0.125f};
    }
}

// A row made again in a later run of rows (the next pass or hour) sends the
// items a fresh build sends, whatever changed in between: the units'
// commitment or blocks, the pass kind, the shift factors or their table, the
// shedding bus loads and load area, the swing bus, the bus columns; for a plain row, a
// contingency row with a unit outage and an exempt row, with and without a
// unit that has its own distribution.
TEST(ViolationRowUnitsTest, KeptRowItemsEqualAFreshBuild) {
    auto d = RunCase();
    TQData& data = *d;
    // A load area, whose shedding column reads the row's fifth entry.
    data.m_loadAreaCount = 1;
    data.LoadAreaV.resize(1);
    SizeDispatchRecords(data);
    const std::vector<float> factors = {0.0f, 0.5f, -0.25f, 0.125f, 0.0625f};
    data.m_network.m_gsf.Resize(1, 5);
    ASSERT_EQ(HOLAXA(data), 0);
    data.ContingencyV.resize(1);
    Contingency& outage = data.ContingencyV[0];
    outage.m_outagedUnitIndex = {3};
    outage.m_outagedUnitKind = {kGenThermal};
    outage.m_unitOutageFactors = {{0.3f}};
    data.m_numExemptUnits = 1;
    data.m_exemptUnitTypes = {kGenThermal};
    data.m_exemptUnitIndexes = {0};
    // The items with nothing kept from before.
    auto fresh = [&](const Contingency* contingency, bool exempt) {
        auto lists = std::move(data.m_securityLoopLists);
        ViolationRowRun run(data);
        auto items = RowItemsOf(data, contingency, exempt);
        data.m_securityLoopLists = std::move(lists);
        return items;
    };
    const struct Change {
        const char* what;
        std::function<void(TQData&)> write;
    } changes[] = {
        {"nothing", [](TQData&) {}},
        {"a unit decommitted", [](TQData& x) { x.m_dispatchRecords.m_thermal[0].m_commitStatus = 0; }},
        {"a unit committed", [](TQData& x) { x.m_dispatchRecords.m_thermal[1].m_commitStatus = 200; }},
        {"fewer blocks", [](TQData& x) { x.m_dispatchRecords.m_thermal[0].m_blockCount = 3; }},
        {"two units apart decommitted", [](TQData& x) {
             x.m_dispatchRecords.m_thermal[3].m_commitStatus = 0;
             x.m_dispatchRecords.m_thermal[8].m_commitStatus = 0;
         }},
        {"no second segment", [](TQData& x) { x.m_dispatchRecords.m_thermal[0].m_secondSegmentWidth = 0.0; }},
        {"a block column moved", [](TQData& x) { std::swap(x.m_dispatchRecords.m_thermal[0].m_blockColumns[1], x.m_dispatchRecords.m_thermal[0].m_blockColumns[2]); }},
        {"the other pass kind", [](TQData& x) { x.m_dispatchMode = !x.m_dispatchMode; }},
        {"a factor written in place", [](TQData& x) { x.m_network.m_gsf.Row(0)[1] = 0.75f; }},
        {"another table", [](TQData& x) {
             GSFMatrix other;
             other.Resize(1, 5);
             other.Row(0) = {0.0f, -0.5f, 0.0f, 0.25f, 0.5f};
             x.m_network.m_gsf = other;
         }},
        {"the load area stops shedding", [](TQData& x) { x.m_dispatchRecords.m_loadAreas[0].m_shedFlag = false; }},
        {"the load area's shed column moved", [](TQData& x) { --x.m_dispatchRecords.m_loadAreas[0].m_shedColumn; }},
        {"a bus load stops shedding", [](TQData& x) {
             x.m_dispatchRecords.m_busLoads[0].m_shedFlag = false;
             x.m_dispatchRecords.m_busShedColumn.clear();
         }},
        {"shed columns filled in from elsewhere", [](TQData& x) { x.m_dispatchRecords.m_busShedColumn[2] = -1; }},
        {"the swing bus moved", [](TQData& x) { x.m_network.m_swingBus = 1; }},
        {"bus columns swapped for the next hour", [](TQData& x) {
             std::swap(x.BusV[1].m_injectionColumn, x.BusV[2].m_injectionColumn);
             ++x.m_hour;
         }},
    };
    const struct Row {
        const char* what;
        const Contingency* contingency;
        bool exempt;
    } rows[] = {{"plain row", nullptr, false}, {"unit outage row", &outage, false}, {"exempt row", nullptr, true}};
    const auto start = data.m_dispatchRecords.m_thermal;
    const auto startBuses = data.BusV;
    data.m_dispatchRecords.m_loadAreas[0].m_shedFlag = true;
    const auto startAreas = data.m_dispatchRecords.m_loadAreas;
    const auto distribution = data.TGenV[5].GenerationDistribution;
    for (const bool distributedUnit : {false, true})
    for (const bool dispatchPass : {false, true}) {
        for (const Row& row : rows) {
            for (const Change& change : changes) {
                SCOPED_TRACE(std::string(distributedUnit ? "G6 distributed, " : "") + (dispatchPass ? "dispatch, " : "commitment, ") +
                             row.what + ", " + change.what);
                // Each case starts on a day of its own, from the same records.
                ++data.m_day;
                data.TGenV[5].GenerationDistribution = distributedUnit ? distribution : decltype(distribution){};
                data.m_dispatchRecords.m_thermal = start;
                data.BusV = startBuses;
                data.m_network.m_swingBus = 0;
                data.m_network.m_gsf.Row(0) = factors;
                data.m_dispatchRecords.m_loadAreas = startAreas;
                data.m_dispatchMode = dispatchPass;
                SetUnits(data);
                SetLoads(data);
                std::vector<std::pair<std::string, double>> before;
                {
                    ViolationRowRun run(data);
                    before = RowItemsOf(data, row.contingency, row.exempt);
                }
                ASSERT_FALSE(before.empty());
                ASSERT_EQ(before.back().first, "UA0");
                change.write(data);
                const auto expected = fresh(row.contingency, row.exempt);
                ViolationRowRun run(data);
                EXPECT_EQ(RowItemsOf(data, row.contingency, row.exempt), expected);
                // Again from what the row just kept.
                EXPECT_EQ(RowItemsOf(data, row.contingency, row.exempt), expected);
                if (std::string(change.what) == "nothing") EXPECT_EQ(expected, before);
            }
        }
    }
    // The rows of a contingency and exemption differ from the plain row.
    ViolationRowRun run(data);
    EXPECT_NE(RowItemsOf(data, &outage, false), RowItemsOf(data, nullptr, false));
}

} // namespace
