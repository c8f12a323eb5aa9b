#include "MarketFixture.h"

#include "app/core/market/ExternalLMP.h"
#include "common/db/Connection.h"

#include <filesystem>
#include <fstream>

using tq::app::market::ExternalLMP;
using tq::app::market::ExternalLmpStore;

namespace tq::test {

class ExternalLMPTest : public MarketCase {
protected:
    void SetUp() override {
        MarketCase::SetUp();
        m_db.ExecuteScript(
            "INSERT INTO FTR_Source (ID, Name, SubType) VALUES (1,'N1','Hub'),(2,'a]\"b','Hub');"
            "INSERT INTO FTR_Sink (ID, Name, SubType) VALUES (1,'N1','Load');");
    }
    std::string Write(const std::string& name, const std::string& text) {
        const auto p = (m_folder / name).string();
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string Rows(const std::string& node) {
        tq::db::Connection db((m_folder / "External_LMP.mdb").string());
        std::string table = "\"";
        for (char c : node) table += c == '"' ? std::string("\"\"") : std::string(1, c);
        return db.Scalar("SELECT GROUP_CONCAT(Date || '@' || Hour || '=' || TotalLMP, ' ') FROM (SELECT * FROM " + table +
                         "\" ORDER BY Date, Hour)")
            .AsText();
    }
    const std::string kHeader = "Date,Hour,LMP,Energy,Loss,Congestion\r\n";
};

TEST_F(ExternalLMPTest, SelectionAndFirstImport) {
    ExternalLMP form(m_db, m_prompt, m_folder.string());
    ASSERT_EQ(form.nodes.size(), 2u);
    EXPECT_FALSE(form.Import());
    EXPECT_EQ(LastMessage(), "Please select one PNodes each time.");
    EXPECT_TRUE(std::filesystem::exists(m_folder / "External_LMP.mdb"));  // created all the same
    form.checked = {1, 1};
    EXPECT_FALSE(form.Import());

    const int n1 = form.nodes[0].cells[0] == "N1" ? 0 : 1;
    form.checked = {0, 0};
    form.checked[static_cast<std::size_t>(n1)] = 1;
    const auto file = Write("N1_LMP.csv", kHeader + "1/2/2020,1,35.12,30,1,4.12\r\n1/2/2020,2,36,30,1,5\r\n");
    m_prompt.QueuePath(file);
    ASSERT_TRUE(form.Import());
    EXPECT_EQ(m_prompt.Shown()[m_prompt.Shown().size() - 2].proposedName, "N1_LMP.csv");
    EXPECT_EQ(LastMessage(), "PNode 'N1' LMP was saved successfully.");
    EXPECT_EQ(form.status, "Importing Records 2");
    // Prices are kept to single precision: 35.12 as the float nearest to it.
    EXPECT_EQ(Rows("N1"), "2020-01-02 00:00:00@1=35.1199989318848 2020-01-02 00:00:00@2=36.0");

    // The same file again changes nothing; other hours are added; the sink
    // N1 shares the table.
    ASSERT_TRUE(form.ImportFile("N1", file));
    form.ChooseSink(true);
    ASSERT_TRUE(form.ImportFile("N1", Write("more.csv", kHeader + "1/2/2020,3,40,30,1,9\r\n1/2/2020,2,37,30,1,6\r\n")));
    EXPECT_EQ(Rows("N1"), "2020-01-02 00:00:00@1=35.1199989318848 2020-01-02 00:00:00@2=37.0 2020-01-02 00:00:00@3=40.0");

    ExternalLmpStore store(m_folder.string());
    const auto day = store.Day("N1", OleDateTime(2020, 1, 2));
    ASSERT_EQ(day.size(), 3u);
    EXPECT_EQ(day[0].totalLMP, static_cast<double>(35.12f));
    EXPECT_EQ(day[0].congestion, static_cast<double>(4.12f));
    EXPECT_TRUE(store.Day("Other", OleDateTime(2020, 1, 2)).empty());
}

TEST_F(ExternalLMPTest, HeaderOnlyOddNamesAndBadLines) {
    ExternalLMP form(m_db, m_prompt, m_folder.string());
    ASSERT_TRUE(form.ImportFile("N1", Write("empty.csv", kHeader)));
    EXPECT_EQ(form.status, "Importing Records 0");
    EXPECT_EQ(LastMessage(), "PNode 'N1' LMP was saved successfully.");

    ASSERT_TRUE(form.ImportFile("a]\"b", Write("odd.csv", kHeader + "2020-01-03,5,1.5,1,0,0.5\r\n")));
    EXPECT_EQ(Rows("a]\"b"), "2020-01-03 00:00:00@5=1.5");

    std::string text = kHeader;
    for (int h = 1; h <= 38; ++h) text += "1/5/2020," + std::to_string(h) + ",10,10,0,0\r\n";
    text += "1/5/2020,39,abc,10,0,0\r\n";  // line 40 of the file
    const auto bad = Write("bad.csv", text);
    EXPECT_FALSE(form.ImportFile("N1", bad));
    EXPECT_NE(LastMessage().find("ImportLMP error: " + bad + " line 40"), std::string::npos) << LastMessage();
    EXPECT_EQ(m_prompt.Shown().back().icon, tq::app::MsgIcon::None);
    // The rows before the failing line stay; a later import overwrites them.
    const auto count = [&](const char* node) {
        tq::db::Connection db((m_folder / "External_LMP.mdb").string());
        return db.Scalar(std::string("SELECT COUNT(*) FROM \"") + node + "\"").AsInt64();
    };
    EXPECT_EQ(count("N1"), 38);
    EXPECT_EQ(Rows("N1").substr(0, 27), "2020-01-05 00:00:00@1=10.0 ");
    EXPECT_FALSE(form.ImportFile("N1", Write("short.csv", kHeader + "1/5/2020,39,5,5,0,0\r\n1/5/2020,1,10\r\n")));
    EXPECT_EQ(count("N1"), 39);  // line 2 stays, line 3 has fewer than six fields
    // The hour is a 16-bit integer: a fraction is rounded half to even, a
    // value beyond 16 bits overflows.
    EXPECT_FALSE(form.ImportFile("N1", Write("hour.csv", kHeader + "1/5/2020,40000,10,10,0,0\r\n")));
    EXPECT_NE(LastMessage().find("'40000': Overflow."), std::string::npos) << LastMessage();
    ASSERT_TRUE(form.ImportFile("N2", Write("half.csv", kHeader + "1/5/2020,2.5,10,10,0,0\r\n1/5/2020,3.5,11,10,0,0\r\n")));
    EXPECT_EQ(Rows("N2"), "2020-01-05 00:00:00@2=10.0 2020-01-05 00:00:00@4=11.0");
    // A file that cannot be opened fails after the node's table is made.
    EXPECT_FALSE(form.ImportFile("N3", (m_folder / "missing.csv").string()));
    EXPECT_EQ(count("N3"), 0);
    for (const char* name : {"sqlite_master", "bad\nname"}) {
        EXPECT_FALSE(form.ImportFile(name, bad));
        EXPECT_EQ(LastMessage().rfind("ImportLMP error: ", 0), 0u);
    }
}

// Every hundredth line shows its count before it is read: a failing
// hundredth line leaves its count shown. The closing count is shown under
// the hourglass, before the success message.
TEST_F(ExternalLMPTest, StatusCountsComeBeforeTheLineAndUnderTheHourglass) {
    ExternalLMP form(m_db, m_prompt, m_folder.string());
    std::vector<std::string> seen;
    bool busy = false;
    form.hourglass = [&](bool on) { busy = on; };
    form.onStatus = [&](const std::string& text) { seen.push_back(text + (busy ? " (busy)" : "")); };
    std::string text = kHeader;
    for (int h = 1; h <= 99; ++h) text += "1/6/2020," + std::to_string(h) + ",10,10,0,0\r\n";
    EXPECT_FALSE(form.ImportFile("N1", Write("hundred.csv", text + "1/6/2020,100,x,10,0,0\r\n")));
    EXPECT_EQ(form.status, "Importing Records... 100");
    seen.clear();
    ASSERT_TRUE(form.ImportFile("N1", Write("ok.csv", text)));
    EXPECT_EQ(seen, (std::vector<std::string>{"Importing Records...  (busy)", "Importing Records 99 (busy)"}));
    EXPECT_FALSE(busy);
}

}  // namespace tq::test
