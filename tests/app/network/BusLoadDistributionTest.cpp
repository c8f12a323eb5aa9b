/*
 * Checks how bus load distributions are named, given months and periods, stored, and filled from
 * power flow files. BusLoadDistributions keeps its items in memory and is addressed by index: Load
 * fills it, Add and AddPeriods answer with an empty string or a refusal text, and Close writes the
 * definitions to BusLoadDistDef. The two read methods take another path and put a file's loads
 * into BusLoadDist without waiting for Close.
 */
#include "app/core/network/BusLoadDistribution.h"
#include "app/network/NetworkFixture.h"
#include "common/db/Statement.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace tq::app;

class BusLoadDistTest : public tq::test::NetworkCase {
protected:
    // Binary mode keeps the \r\n of the text as given. The stream is a temporary, closed at the
    // end of its statement, so the file is complete before its path is returned.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream((m_folder / name).string(), std::ios::binary) << text;
        return (m_folder / name).string();
    }
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
};

// The name limit counts characters: 50 accented letters (100 bytes) are
// taken, 51 are not.
TEST_F(BusLoadDistTest, NameLimitCountsCharacters) {
    BusLoadDistributions d;
    d.Load(m_db);
    std::string accented;
    for (int i = 0; i < 50; ++i) accented += "\u00e9";
    EXPECT_EQ(d.Add(accented + "\u00e9").rfind("The given name is too long.", 0), 0u);
    EXPECT_EQ(d.Add(accented), "");
    EXPECT_GE(d.Find(accented), 0);
}

TEST_F(BusLoadDistTest, NamesAndPeriods) {
    BusLoadDistributions d;
    d.Load(m_db);
    EXPECT_TRUE(d.Items().empty());
    EXPECT_EQ(d.Add("bAsE"), "'Base' is exclusively represented as PSSELoad distribution.\r\nPlease give an other name.");
    EXPECT_EQ(d.Add(std::string(51, 'n')).rfind("The given name is too long.", 0), 0u);
    EXPECT_EQ(d.Add(std::string(50, 'n')), "");
    EXPECT_EQ(d.Add("Summer"), "");
    EXPECT_EQ(d.Add(" Summer "), "The provided name exists in the current name list.\r\nPlease give a new name.");

    std::array<bool, 12> jan{}, febMar{};
    jan[0] = true;
    febMar[1] = febMar[2] = true;
    EXPECT_EQ(d.AddPeriods(1, {}, PeriodChoice::OnPeak), "Please select the month.");
    EXPECT_EQ(d.AddPeriods(1, jan, PeriodChoice::OnPeak), "");
    // Index 1 already holds January on-peak, so all hours of January overlaps and is refused.
    // Off-peak alone is still free, and the next call gets it.
    EXPECT_EQ(d.AddPeriods(0, jan, PeriodChoice::AllHours),
              "The selected time peroid(s) has been assigned to other load distribution.");
    EXPECT_EQ(d.AddPeriods(0, jan, PeriodChoice::OffPeak), "");
    EXPECT_EQ(d.AddPeriods(1, febMar, PeriodChoice::AllHours), "");
    EXPECT_EQ(d.PeriodLines(1), (std::vector<std::string>{"Jan - Onpeak", "Feb - Onpeak", "Feb - Offpeak",
                                                          "Mar - Onpeak", "Mar - Offpeak"}));
    // The lines move up after a removal: the first call drops "Jan - Onpeak", and the second, with
    // the same index, drops "Feb - Onpeak".
    d.ClearPeriod(1, 0);
    d.ClearPeriod(1, 0);
    EXPECT_EQ(d.PeriodLines(1).front(), "Feb - Offpeak");
    d.Close(m_db);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BusLoadDistDef"), 4);

    BusLoadDistributions again;
    again.Load(m_db);
    ASSERT_EQ(again.Items().size(), 2u);
    EXPECT_EQ(again.PeriodLines(again.Find("Summer")).size(), 3u);
    EXPECT_EQ(ParseBracketNumber("load data  [   25]      id    ck"), 25);
    EXPECT_EQ(ParseBracketNumber("[3] [25]"), 3);
    EXPECT_EQ(ParseBracketNumber("no brackets"), 0);
}

// The stored distributions come back by name (any letter case), not in the
// order their rows were written.
TEST_F(BusLoadDistTest, StoredDistributionsComeBackByName) {
    m_db.Execute("INSERT INTO BusLoadDistDef (Name, Month, TOU, PowerFlow) VALUES ('Zeta', 1, 0, 'z.raw'), "
                 "('alpha', 2, 1, ''), ('Mid', 3, 2, 'm.epc'), ('alpha', 1, 0, '')");
    BusLoadDistributions d;
    d.Load(m_db);
    std::vector<std::string> names;
    for (const auto& item : d.Items()) names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Mid", "Zeta"}));
    // The two alpha rows make one item whose periods run by month, although February was written
    // first. TOU 0 gives a line with nothing after the dash.
    EXPECT_EQ(d.PeriodLines(0), (std::vector<std::string>{"Jan - ", "Feb - Onpeak"}));
}

TEST_F(BusLoadDistTest, PowerFlowLoadsBecomeShares) {
    BusLoadDistributions d;
    d.Add("Peak");
    const std::string raw = Write("case.raw",
                                  "0, 100.0\r\ntitle\r\nsecond\r\n"
                                  "101,'A', 230.0, 1\r\n102,'B', 230.0, 1\r\n0 / END OF BUS DATA, BEGIN LOAD DATA\r\n"
                                  "101,'1 ',1,1,1, 50.0, 10.0, 5.0, 1.0, 2.5, 0.5,1\r\n"
                                  "102,'AB',0,1,1, 20.0, 4.0, 0.0, 0.0, 0.0, 0.0,1\r\n"
                                  "0 / END OF LOAD DATA\r\n");
    d.ReadPSSELoads(m_db, 0, raw);
    EXPECT_EQ(d.Items()[0].powerFlow, "case.raw");
    tq::db::Statement st = m_db.Prepare("SELECT BusID, LoadID, PTotal, Status FROM BusLoadDist ORDER BY BusID");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.GetInt64(0), 101);
    EXPECT_EQ(st.GetText(1), "1");
    // The total adds the sixth, eighth and tenth fields, 50.0 + 5.0 + 2.5; the values between them
    // do not count.
    EXPECT_DOUBLE_EQ(st.GetDouble(2), 57.5);
    // A status of 1 in the file is stored as -1, and 0 stays 0.
    EXPECT_EQ(st.GetInt(3), -1);
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.GetText(1), "AB");
    EXPECT_EQ(st.GetInt(3), 0);
    // The statement has not been stepped to its end, so it is reset before the reads below work on
    // the table it selects from.
    st.Reset();

    // A bad file replaces nothing.
    const std::string bad = Write("bad.raw", "0, 100\r\nt\r\ns\r\n0 /\r\n101,'1',1,1,1, abc, 0, 0, 0, 0, 0, 1\r\n0\r\n");
    EXPECT_THROW(d.ReadPSSELoads(m_db, 0, bad), std::runtime_error);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BusLoadDist"), 2);
    EXPECT_EQ(d.Items()[0].powerFlow, "case.raw");

    const std::string epc = Write("case.epc",
                                  "title\r\n!\r\ncomments\r\n!\r\nsolution parameters\r\n!\r\n"
                                  "bus data  [2]\r\n 101 \"A\" 230 : 1 /\r\n  more\r\n 102 \"B\" 230 : 1\r\n"
                                  "load data  [1]\r\n 101 \"A\" 230.0 \"1 \" \"L\" : 1 30.0 3.0 4.0 0.0 5.0 0.0\r\n");
    // The new file replaces both earlier rows, and its total is 30.0 + 4.0 + 5.0. The first bus
    // record runs over two lines, so the load section cannot be found by counting lines from the
    // bracketed 2.
    d.ReadPSLFLoads(m_db, 0, epc);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BusLoadDist"), 1);
    EXPECT_DOUBLE_EQ(m_db.Scalar("SELECT PTotal FROM BusLoadDist").AsDouble(), 39.0);
    d.Delete(m_db, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BusLoadDist"), 0);
    EXPECT_TRUE(d.Items().empty());
}

// A load's total is kept as the single-precision number of its sum: the
// single's decimal value, not the float's binary expansion.
TEST_F(BusLoadDistTest, LoadTotalsAreStoredAsTheSinglesDecimalValue) {
    const struct {
        const char* pl;
        const char* ip;
        const char* yp;
        double stored;
    } cases[] = {{"10.1", "2.2", "0", 12.3}, {"0.1", "0.2", "0", 0.3}, {"1.5", "0.25", "0.125", 1.875},
                 {"-3.3", "0", "1.1", -2.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pl);
        BusLoadDistributions d;
        d.Add("Peak");
        const std::string raw = Write("single.raw", std::string("0, 100.0\r\nt\r\ns\r\n0 /\r\n101,'1',1,1,1, ") +
                                                        c.pl + ", 0.0, " + c.ip + ", 0.0, " + c.yp +
                                                        ", 0.0, 1\r\n0 /\r\n");
        // Every pass uses the name Peak in the same table, so this read has to replace the row of
        // the pass before, or the query could return an old total.
        d.ReadPSSELoads(m_db, 0, raw);
        // EXPECT_EQ compares exactly. In the first case a float widened to double would be
        // 12.300000190734863, and in the second a sum in doubles would be 0.30000000000000004;
        // neither would pass.
        EXPECT_EQ(m_db.Scalar("SELECT PTotal FROM BusLoadDist WHERE Name = 'Peak'").AsDouble(), c.stored);
    }
}

}  // namespace
