// Bus loads through the readers that come before them in the load: two loads
// at one bus sum into one bus-load entry, a load at another bus gets its own.
#include <gtest/gtest.h>

#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/fixtures/CaseBuilder.h"

namespace {

TEST(BusLoadAcceptance, LoadsOfOneBusSumIntoOneEntry) {
    CaseBuilder c{CaseLayout::Template};
    c.SetParameter(11, "1/1/2020");
    c.SetParameter(12, "12/31/2020");
    c.AddRegion(1, "R1");
    c.AddLoadArea(1, "A1", 1, 100.0, 2020);
    // Three buses, but bus 11 gets no load, so the index must also show a bus without an entry.
    c.AddBus(10, 3);
    c.AddBus(11, 1);
    c.AddBus(12, 1);
    c.AddBusLoad(10, "1", 50);
    c.AddBusLoad(10, "2", 30, 5);
    c.AddBusLoad(12, "1", 20);
    c.Close();

    TQData& d = c.Data();
    DBReader& r = c.Reader();
    // Each reader must succeed before the next one runs, in the order of the load; ASSERT stops at
    // the first failure and shows the log.
    ASSERT_EQ(r.GetSimControl(&d), 0) << c.LogText();
    ASSERT_EQ(r.GetRegionNArea(&d), 0) << c.LogText();
    ASSERT_EQ(r.GetBusData(&d), 0) << c.LogText();
    ASSERT_EQ(r.GetPSSELoad(&d), 0) << c.LogText();

    ASSERT_EQ(d.m_busLoadCount, 2);
    ASSERT_EQ(d.BusLoadV.size(), 2u);
    EXPECT_EQ(d.BusLoadV[0].m_busID, 10);
    // 50 from the first load and 30 + 5 from the second make 85.
    EXPECT_FLOAT_EQ(d.BusLoadV[0].m_p, 85.0f);
    EXPECT_EQ(d.BusLoadV[1].m_busID, 12);
    EXPECT_FLOAT_EQ(d.BusLoadV[1].m_p, 20.0f);
    ASSERT_EQ(d.m_psseLoadCount, 3);
    // Each load keeps the position of the entry it was added to, so the two loads of bus 10 share
    // entry 0.
    EXPECT_EQ(d.PSSELoadV[0].m_busLoadEntry, 0);
    EXPECT_EQ(d.PSSELoadV[1].m_busLoadEntry, 0);
    EXPECT_EQ(d.PSSELoadV[2].m_busLoadEntry, 1);
    // The index is addressed by bus number less the smallest one, and -1 marks a bus without load.
    EXPECT_EQ(d.m_busLoadIndex.at(10 - d.m_minBusID), 0);
    EXPECT_EQ(d.m_busLoadIndex.at(11 - d.m_minBusID), -1);
    EXPECT_EQ(d.m_busLoadIndex.at(12 - d.m_minBusID), 1);
    // The bus itself points to the same entry, so both ways from bus to load must agree.
    EXPECT_EQ(d.BusV[LookupKeyIndex(10, d.m_minBusID, d.m_maxBusID, d.m_busIndex)].m_busLoad, 0);
    EXPECT_EQ(d.BusV[LookupKeyIndex(12, d.m_minBusID, d.m_maxBusID, d.m_busIndex)].m_busLoad, 1);
    EXPECT_NE(c.LogText().find("Data extraction on PSSE load in successful."), std::string::npos);
}

}  // namespace
