/*
 * Tests of the text side of the CRR report form: a selection file written and read back, records
 * that are refused, and the helpers that lay out a CRR block, name report files and list the
 * trials. The first test reuses one path and one list through all its steps, so what a step leaves
 * behind is what the next one checks. The second runs without the fixture and compares finished
 * texts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/core/reports/CrrForm.h"
#include "app/reports/ReportsFixture.h"
#include "app/results/ResultFixture.h"

namespace tq::app {
namespace {

using CrrFiles = testing::ReportCase;

TEST_F(CrrFiles, SelectionFileRoundTripAndBadLines) {
    const std::vector<CrrListEntry> entries = {{1, "North, East", "1/1/2010", "1/31/2010", "10", "All", "Option"},
                                               {2, " South ", "2/1/2010", "2/28/2010", "12.5", "Onpeak", "Obligation"}};
    const std::string path = Path(kCrrSelectionName);
    WriteCrrSelectionFile(path, entries);
    // Binary mode keeps the CR LF pairs as they were written, which the comparison of the heading
    // line needs.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(text.rfind("\"FORMAT: ID, Name, StartDate, EndDate, MW, Pattern.\"\r\n", 0), 0u);
    std::vector<CrrListEntry> back;
    // The record holds six fields and no hedge, so the callback supplies it by ID. ID 1 gets
    // "Option"; for ID 2 it returns an empty text and the entry ends up as "Obligation".
    ReadCrrSelectionFile(path, [](std::int32_t id) { return id == 1 ? "Option" : ""; }, back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "North, East");
    EXPECT_EQ(back[0].hedge, "Option");
    EXPECT_EQ(back[1].hedge, "Obligation");
    EXPECT_EQ(back[1].mw, "12.5");
    // The text between the quotation marks as it stands.
    EXPECT_EQ(back[1].name, " South ");
    testing::WriteText(path, "\"FORMAT\"\r\n\"1\",\"a\",\"1/1/2010\",\"1/2/2010\",\"1\",\"All\"\r\n\"x;DROP\",\"b\",\"1\",\"2\",\"3\",\"4\"\r\n");
    try {
        ReadCrrSelectionFile(path, {}, back);
        FAIL() << "a bad ID was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(kCrrSelectionName), std::string::npos);
    }
    // The list was emptied when the file opened; the record before the bad one stays.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, "a");
    // A file that cannot be opened leaves the list as it was.
    EXPECT_THROW(ReadCrrSelectionFile(Path("missing.SEL"), {}, back), std::runtime_error);
    EXPECT_EQ(back.size(), 1u);
}

TEST(CrrTexts, BlockNamesTrialsAndSuffixes) {
    CrrBlock b;
    b.startDate = "1/1/2010";
    b.endDate = "1/31/2010";
    b.trial = "1";
    b.period = CrrPeriod::Monthly;
    b.exportCaption = "CRR Report";
    // The block shows the last part of this path and drops the folder.
    b.fileName = "/case/CRR_General_Monthly_Report.csv";
    b.entries = {{1, "A", "1/1/2010", "1/31/2010", "10", "All", "Obligation"}};
    std::ostringstream out;
    WriteCrrBlock(out, b);
    EXPECT_EQ(out.str(),
              "<CRR Start>\r\n\t@Tarvolen Simulated:\r\n\t\tTrue\r\n\t@External Imported:\r\n\t\tFalse\r\n"
              "\t@Start Date:\r\n\t\t1/1/2010\r\n\t@End Date:\r\n\t\t1/31/2010\r\n\t@MC Trial:\r\n\t\t1\r\n"
              "\t@Daily:\r\n\t\tFalse\r\n\t@Monthly:\r\n\t\tTrue\r\n\t@Quarterly:\r\n\t\tFalse\r\n\t@Yearly:\r\n"
              "\t\tFalse\r\n\t@Export:\r\n\t\tCRR Report\r\n\t@File Name:\r\n\t\tCRR_General_Monthly_Report.csv\r\n"
              "\t@Variable:\r\n\t\tN/A\r\n\t@Item:\r\n\t\t1\t,A\t,1/1/2010\t,1/31/2010\t,10\t,All\t,Obligation\r\n"
              "<CRR End>\r\n");
    EXPECT_EQ(CrrDefaultFileName("CRR_Report", CrrPeriod::Daily), "CRR_General_Daily_Report.csv");
    EXPECT_EQ(CrrDefaultFileName("ActualCongCost", CrrPeriod::Quarterly), "Congestion_Payment_Quarterly_Report.csv");
    // The suffix goes in front of the extension, joined by an underscore.
    EXPECT_EQ(AddFileSuffix("/out/CRR_General_Monthly_Report.csv", "PNode_Hourly_LMP"),
              "/out/CRR_General_Monthly_Report_PNode_Hourly_LMP.csv");
    EXPECT_EQ(CrrTrialChoices(false, 5), std::vector<std::string>{"1"});
    EXPECT_EQ(CrrTrialChoices(true, 5), (std::vector<std::string>{"1", "2", "3", "4", "5", "All"}));
    // "All" is offered from two trials up; with one trial the list is the same as without Monte
    // Carlo.
    EXPECT_EQ(CrrTrialChoices(true, 1), std::vector<std::string>{"1"});
    EXPECT_EQ(CrrTrials(true, "All", {"1", "2", "3", "All"}), (std::vector<int>{1, 2, 3}));
    // Without Monte Carlo the choice "1" stands for trial number 0, not 1.
    EXPECT_EQ(CrrTrials(false, "1", {"1"}), std::vector<int>{0});
    EXPECT_EQ(CrrTrials(true, "2", {"1", "2", "All"}), std::vector<int>{2});
}

}  // namespace
}  // namespace tq::app
