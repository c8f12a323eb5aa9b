/*
 * Tests of the CRR reports from the database definitions to the finished files: valuation,
 * congestion cost, MW allocation, selling option and optimisation. The shared fixture fills the
 * definition tables, the control file and a bus result file with constant prices, so that expected
 * amounts can be worked out by hand. The lower-level tests go through the selection, the prices
 * and then a writer, in that order, since each step uses the result of the one before. The others
 * call a whole report run and read back its files, its log and its status texts. Later tests also
 * replace the simulated prices with imported ones.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/core/reports/CrrForm.h"
#include "app/core/reports/CrrSelling.h"
#include "app/core/reports/CrrValuation.h"
#include "app/core/market/ExternalLMP.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"

#include <fstream>
#include "app/reports/ReportsFixture.h"
#include "app/results/ResultFixture.h"

namespace tq::app {
namespace {

using testing::ResultBytes;

// CRR 1 "CRR1": source 1 (bus 101), sink 2 (bus 202), MW 10. The bus file
// of 2010 covers 1 January to 31 March; bus 101 has LMP 30 and congestion
// 2, bus 202 LMP 40 and congestion 5 unless a test writes other values.
class CrrValuationTest : public testing::ReportCase {
protected:
    // The base fixture is set up first because the database, the case folder and Path are used
    // straight away. Tests then add to these rows or write the files again before they start a
    // report, as the reports read both when they run.
    void SetUp() override {
        ReportCase::SetUp();
        // CRR 1 is the complete case. CRR 2 has a sink and no source, CRR 3 has two sinks, CRR 4
        // names source 3, which has no elements, and CRR 5 names source 2, whose bus 999 is not in
        // the bus file. The tests of refusals and log lines rely on these gaps, so completing a
        // definition here would break them.
        Exec("DELETE FROM FTR; DELETE FROM FTR_Element; DELETE FROM FTR_Source; DELETE FROM FTR_Sink;"
             "DELETE FROM FTR_Source_Element; DELETE FROM FTR_Sink_Element; DELETE FROM Holiday;"
             "INSERT INTO FTR_Source (ID, Name) VALUES (1,'S1'),(2,'S2'),(3,'Empty');"
             "INSERT INTO FTR_Sink (ID, Name) VALUES (1,'K1'),(2,'K2');"
             "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (1,1,101,1),(2,1,999,1);"
             "INSERT INTO FTR_Sink_Element (SinkID, ElementType, ElementID, Weight) VALUES (2,1,202,1),(1,1,101,1);"
             "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES "
             "(1,'Source',1,1),(1,'Sink',2,1),(2,'Sink',2,1),(3,'Source',1,1),(3,'Sink',2,1),(3,'Sink',1,1),"
             "(4,'Source',3,1),(4,'Sink',2,1),(5,'Source',2,1),(5,'Sink',2,1);");
        testing::WriteText(Path("SimulationControl.txt"),
                           testing::ControlText(0, 1, "1/1/2010", "3/31/2010", "11000000"));
        // The weekday and weekend windows run from hour 7 up to but not including hour 23, that is
        // 16 on-peak hours (7 to 22) and 8 off-peak hours. The expected amounts below split 24
        // hours as 16 and 8 for this reason.
        tou.SetWindows(7, 23, 7, 23, 7, 23, 7, false);
        tou.SetHolidays({});
        WriteBuses([](int, int) { return 2.0f; }, [](int, int) { return 5.0f; });
    }
    // Congestion of each bus by (day index from 1 January, hour 1..24).
    void WriteBuses(const std::function<float(int, int)>& source, const std::function<float(int, int)>& sink) {
        ResultBytes b;
        b.Header(2010, 1, 1, 2010, 3, 31).I32(2).Bus(101, 230, "A").Bus(202, 230, "B");
        // The 90 days are 31 + 28 + 31 and have to match the header's date range, because the
        // hours follow one another without dates of their own. An hour holds one leading value and
        // then LMP and congestion for bus 101 and bus 202, in the order of the bus records.
        for (int d = 0; d < 90; ++d)
            for (int h = 1; h <= 24; ++h) b.Floats({0, 30, source(d, h), 40, sink(d, h)});
        b.Save(Path("HourlyBus_2010.bin"));
    }
    static CrrListEntry Entry(int id, const std::string& name, const std::string& start, const std::string& end,
                              const std::string& pattern = "All", const std::string& hedge = "Obligation") {
        return {id, name, start, end, "10", pattern, hedge};
    }
    // Runs the valuation chain for trial 0 and returns the rows without a heading. It expects both
    // logs to be empty, so it suits complete definitions; tests of log lines call the steps
    // themselves.
    std::string Report(const std::vector<CrrListEntry>& entries, CrrPeriod period, const OleDateTime& start,
                       const OleDateTime& end) {
        CrrSelection sel = ReadCrrSelection(db, entries, "CRR_Report", false, start, end);
        EXPECT_TRUE(sel.log.empty());
        CrrPrices prices;
        std::vector<std::string> log;
        prices.ReadBuses(folder.string(), sel, start, end, 0, log);
        EXPECT_TRUE(log.empty());
        // Option hours are worked out from the prices, so this has to come after ReadBuses and
        // before the rows are written. A selection of obligations has no use for them.
        if (sel.hasOption) ComputeOptionHours(sel, prices, start);
        std::ostringstream out;
        WriteCrrValuation(out, 0, sel, prices, tou, {period, start, end, false});
        return out.str();
    }
    TimeOfUse tou;
};

TEST_F(CrrValuationTest, DailyRowsValueTheCongestionDifference) {
    const OleDateTime day(2010, 1, 6);
    // The congestion difference is 5 - 2 = 3 $/MWh. Times 10 MW that is 30 an hour: 720 for 24
    // hours, 480 for the 16 on-peak hours and 240 for the 8 off-peak ones. The two figures before
    // each amount are the source and sink average LMP.
    EXPECT_EQ(Report({Entry(1, "CRR1", "1/6/2010", "1/6/2010")}, CrrPeriod::Daily, day, day),
              "\r\n0,1,CRR1,1/6/2010,10,30,40,720,30,40,480,30,40,240\r\n");
    // A pattern other than "All" zeroes the groups it does not cover, and with them the all-hours
    // group: its figures are 0, not a copy of the on-peak ones.
    EXPECT_EQ(Report({Entry(1, "CRR1", "1/6/2010", "1/6/2010", "Onpeak")}, CrrPeriod::Daily, day, day),
              "\r\n0,1,CRR1,1/6/2010,10,0,0,0,30,40,480,0,0,0\r\n");
    // ERCOT: a Saturday's on-peak goes to the weekend group.
    tou.SetWindows(7, 23, 7, 23, 7, 23, 6, true);
    EXPECT_NE(CrrValuationHeader(true).find("Sink_LMP_PkWE($/MWh)"), std::string::npos);
    const OleDateTime saturday(2010, 1, 9);
    // The ERCOT row has a fourth group between on-peak and off-peak. The 480 moves there from the
    // weekday group, which stays in the row as zeros so that the columns keep their places.
    EXPECT_EQ(Report({Entry(1, "CRR1", "1/9/2010", "1/9/2010")}, CrrPeriod::Daily, saturday, saturday),
              "\r\n0,1,CRR1,1/9/2010,10,30,40,720,0,0,0,30,40,480,30,40,240\r\n");
    // A Wednesday holiday in the standard mode is wholly off-peak.
    tou.SetWindows(7, 23, 7, 23, 7, 23, 7, false);
    // 6 January 2010 is the Wednesday. As a holiday it has no on-peak hours, so the off-peak group
    // takes all 24 hours and equals the all-hours group.
    tou.SetHolidays({day});
    EXPECT_EQ(Report({Entry(1, "CRR1", "1/6/2010", "1/6/2010")}, CrrPeriod::Daily, day, day),
              "\r\n0,1,CRR1,1/6/2010,10,30,40,720,0,0,0,30,40,720\r\n");
}

TEST_F(CrrValuationTest, OptionPaysOnlyPositiveHours) {
    // The difference is -1 in hours 1 to 8 and 3 in the 16 hours after them. An option counts the
    // positive hours, 16 * 3 * 10 = 480; an obligation also bears the negative ones, (48 - 8) * 10
    // = 400.
    WriteBuses([](int, int) { return 0.0f; }, [](int, int h) { return h <= 8 ? -1.0f : 3.0f; });
    const OleDateTime day(2010, 1, 6);
    // Picks the all-hours amount out of a one-row report: the leading line break is cut off, and
    // field 7 follows trial, ID, name, date, MW and the two average LMPs. at() throws on a shorter
    // row instead of reading past the end.
    auto allValue = [](const std::string& report) {
        std::vector<std::string> f;
        std::stringstream ss(report.substr(2));
        for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
        return f.at(7);
    };
    EXPECT_EQ(allValue(Report({Entry(1, "CRR1", "1/6/2010", "1/6/2010", "All", "Option")}, CrrPeriod::Daily, day, day)),
              "480");
    EXPECT_EQ(allValue(Report({Entry(1, "CRR1", "1/6/2010", "1/6/2010")}, CrrPeriod::Daily, day, day)), "400");
}

TEST_F(CrrValuationTest, PeriodRowsOnTheLastDay) {
    // A month is the sum of its days: 31 * 720 = 22320, split into 31 * 480 = 14880 and 31 * 240 =
    // 7440. The weekends count as on-peak here because the fixture's standard mode has on-peak
    // hours on all seven days.
    std::string r = Report({Entry(1, "CRR1", "1/1/2010", "1/31/2010")}, CrrPeriod::Monthly, OleDateTime(2010, 1, 1),
                           OleDateTime(2010, 1, 31));
    EXPECT_EQ(r, "\r\n0,1,CRR1,JAN 2010,10,30,40,22320,30,40,14880,30,40,7440\r\n");
    r = Report({Entry(1, "CRR1", "1/1/2010", "3/31/2010")}, CrrPeriod::Quarterly, OleDateTime(2010, 1, 1),
               OleDateTime(2010, 3, 31));
    EXPECT_EQ(r.substr(0, 34), "\r\n0,1,CRR1,2010 -- 1st Quarter,10,");
    // Two line feeds are the leading empty line and a single row, so the three months of the
    // quarter were gathered into one and not written month by month.
    EXPECT_EQ(std::count(r.begin(), r.end(), '\n'), 2);
}

// ERCOT with an empty weekday window: no day of January 2010 has on-peak
// prices (Z = 31) while its ten Saturdays and Sundays have weekend on-peak
// prices. An "All" month row writes 0 for both on-peak groups' averages, a
// quarter does so in the valuation but averages the weekend days in the
// optimised valuation.
TEST_F(CrrValuationTest, AllRowOfAPeriodWithoutOnPeakDays) {
    // A window that starts and ends at hour 7 holds no hour, so weekdays are wholly off-peak.
    // Saturdays and Sundays keep their 16 on-peak hours.
    tou.SetWindows(7, 7, 7, 23, 7, 23, 6, true);
    const OleDateTime start(2010, 1, 1), end(2010, 3, 31);
    // The selection and the prices are read once and shared by all the cases below; period and
    // mode are matters of writing alone.
    CrrSelection sel = ReadCrrSelection(db, {Entry(1, "CRR1", "1/1/2010", "3/31/2010")}, "CRR_Report", false, start, end);
    CrrPrices prices;
    std::vector<std::string> log;
    prices.ReadBuses(folder.string(), sel, start, end, 0, log);
    // Returns the first row without its line breaks. For the monthly cases this is January, the
    // first of three months.
    auto firstRow = [&](CrrPeriod period, bool optimised) {
        std::ostringstream out;
        CrrReportOptions options{period, start, end, false};
        options.optimised = optimised;
        WriteCrrValuation(out, 0, sel, prices, tou, options);
        const std::string r = out.str();
        return r.substr(2, r.find("\r\n", 2) - 2);
    };
    // Weekend days: 16 on-peak hours of congestion difference 3, 10 MW.
    struct Case {
        CrrPeriod period;
        bool optimised;
        std::string row;
    } cases[] = {
        {CrrPeriod::Monthly, false, "0,1,CRR1,JAN 2010,10,30,40,22320,0,0,0,0,0,4800,30,40,17520"},
        {CrrPeriod::Monthly, true, "0,1,CRR1,JAN 2010,10,30,40,22320,0,0,0,0,0,4800,30,40,17520"},
        {CrrPeriod::Quarterly, false, "0,1,CRR1,2010 -- 1st Quarter,10,30,40,64800,0,0,0,0,0,12480,30,40,52320"},
        {CrrPeriod::Quarterly, true, "0,1,CRR1,2010 -- 1st Quarter,10,30,40,64800,0,0,0,30,40,12480,30,40,52320"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstRow(c.period, c.optimised), c.row) << static_cast<int>(c.period) << " " << c.optimised;
}

TEST_F(CrrValuationTest, DefinitionsAndTheirChecks) {
    // A half goes to the even neighbour, so 12.5 becomes 12 while 13.5 becomes 14. Rounding halves
    // upward would pass the second check and fail the first.
    EXPECT_EQ(CrrMegawatts("12.5"), 12);
    EXPECT_EQ(CrrMegawatts("13.5"), 14);
    EXPECT_EQ(CrrPatternCode("Onpeak"), 2);
    // Pattern names are matched with their case; a spelling that is not known gives 0 and no
    // error.
    EXPECT_EQ(CrrPatternCode("onpeak"), 0);
    const OleDateTime d(2010, 1, 6);
    // An incomplete definition adds a log line and does not stop the read: the second CRR is still
    // examined after the first one's fault.
    CrrSelection sel = ReadCrrSelection(
        db, {Entry(2, "NoSource", "1/6/2010", "1/6/2010"), Entry(4, "EmptySource", "1/6/2010", "1/6/2010")},
        "CRR_Report", false, d, d);
    EXPECT_EQ(sel.log, (std::vector<std::string>{"CRR ID_2 , Name_NoSource: No source definition.",
                                                 "Source ID_3: No element definition."}));
    // Two sinks: refused by the optimisation only. Source and sink names
    // are trimmed (an imported price table is found by them).
    Exec("UPDATE FTR_Source SET Name = '  S1 ' WHERE ID = 1; UPDATE FTR_Sink SET Name = ' K1  ' WHERE ID = 1;");
    // The report name passed in decides whether a second sink is refused, so the same CRR 3 is
    // read once as "CRR_Report" and once as "OptimizeCRR".
    sel = ReadCrrSelection(db, {Entry(3, "Two", "1/6/2010", "1/6/2010")}, "CRR_Report", false, d, d);
    EXPECT_EQ(sel.refusal, "");
    ASSERT_EQ(sel.crrs.size(), 1u);
    EXPECT_EQ(sel.crrs[0].sources.at(0).name, "S1");
    // The sinks keep the order of the definition rows: sink 2 was inserted first for CRR 3, so K1
    // is at index 1.
    EXPECT_EQ(sel.crrs[0].sinks.at(1).name, "K1");
    EXPECT_NE(ReadCrrSelection(db, {Entry(3, "Two", "1/6/2010", "1/6/2010")}, "OptimizeCRR", false, d, d).refusal, "");
    // A bus element that is not in the file is logged.
    sel = ReadCrrSelection(db, {Entry(5, "Missing", "1/6/2010", "1/6/2010")}, "CRR_Report", false, d, d);
    CrrPrices prices;
    std::vector<std::string> log;
    // The definition of source 2 is complete as far as the database goes, so the gap shows up
    // here, when the prices are read, and goes to the log passed in and not to the selection's
    // own.
    prices.ReadBuses(folder.string(), sel, d, d, 0, log);
    EXPECT_EQ(log, std::vector<std::string>{"Element ID 999 in Source ID 2 not found in bus binary file."});
}

// A source named twice by one CRR is read once and weighs twice; a source
// without elements is logged for every CRR that names it; the report dates
// replace every entry's dates when applied.
TEST_F(CrrValuationTest, DefinitionsReadOncePerSourceAndLoggedPerCrr) {
    // CRR 6 names source 1 twice with weights 2 and 3. Both uses stay in the CRR, giving a weight
    // sum of 5, while the definition of the source itself is held once for the selection.
    Exec("INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES "
         "(6,'Source',1,2),(6,'Source',1,3),(6,'Sink',2,1),(7,'Source',3,1),(7,'Sink',2,1);");
    const OleDateTime start(2010, 1, 2), end(2010, 1, 20);
    // The true argument applies the report dates, so the entry's 6 to 7 January becomes 2 to 20
    // January.
    CrrSelection sel = ReadCrrSelection(db, {Entry(6, "Twice", "1/6/2010", "1/7/2010")}, "CRR_Report", true, start, end);
    EXPECT_TRUE(sel.log.empty());
    ASSERT_EQ(sel.crrs.size(), 1u);
    EXPECT_EQ(sel.crrs[0].sources.size(), 2u);
    EXPECT_FLOAT_EQ(sel.crrs[0].sourceWeightSum, 5);
    EXPECT_EQ(sel.sourceDefs.size(), 1u);
    EXPECT_TRUE(sel.crrs[0].start == start && sel.crrs[0].end == end);
    sel = ReadCrrSelection(db, {Entry(4, "A", "1/6/2010", "1/6/2010"), Entry(7, "B", "1/6/2010", "1/6/2010")},
                           "CRR_Report", false, start, end);
    // The two equal lines come from CRR 4 and CRR 7, which share source 3. Reading a definition
    // once must not reduce its log lines to one.
    EXPECT_EQ(sel.log, (std::vector<std::string>{"Source ID_3: No element definition.",
                                                 "Source ID_3: No element definition."}));
    // The optimisation refuses a second sink with its message, naming the CRR.
    EXPECT_EQ(ReadCrrSelection(db, {Entry(3, "Two", "1/6/2010", "1/6/2010")}, "OptimizeCRR", false, start, end).refusal,
              "For optimization, only one sink is allowed for each CRR.\r\nThe CRR 'Two' includes more than one sink.");
}

TEST_F(CrrValuationTest, WeightedElementsAndSources) {
    // Source 1 now mixes both buses, and the weights are normalised by their sum: (30 * 1 + 40 *
    // 3) / 4 = 37.5. The sink stays at 40.
    Exec("DELETE FROM FTR_Source_Element WHERE SourceID = 1;"
         "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (1,1,101,1),(1,1,202,3);");
    // Element LMPs 30 and 40, weights 1 and 3: 37.5.
    const OleDateTime d(2010, 1, 6);
    const std::string r = Report({Entry(1, "CRR1", "1/6/2010", "1/6/2010")}, CrrPeriod::Daily, d, d);
    EXPECT_EQ(r.substr(0, 30), "\r\n0,1,CRR1,1/6/2010,10,37.5,40");
}

TEST(CrrDateCheck, PeriodsAndCoverage) {
    auto entry = [](const std::string& s, const std::string& e, int id = 1) {
        return CrrListEntry{id, "C", s, e, "10", "All", "Obligation"};
    };
    // Stands for the user answering "No" when asked about CRR dates outside the report dates.
    // Where a check passes with it, the answer was not needed.
    const auto no = [] { return false; };
    EXPECT_TRUE(CheckCrrReportDates({entry("1/1/2010", "3/31/2010")}, OleDateTime(2010, 1, 1),
                                    OleDateTime(2010, 3, 31), CrrPeriod::Quarterly, no).ok);
    // A quarterly report has to end on the last day of a quarter, and 15 February does not.
    auto r = CheckCrrReportDates({entry("1/1/2010", "2/15/2010")}, OleDateTime(2010, 1, 1), OleDateTime(2010, 2, 15),
                                 CrrPeriod::Quarterly, no);
    EXPECT_EQ(r.message.rfind("Quarterly report requires that ", 0), 0u);
    // Period refusals are errors; the report dates' send the focus to the start date, a CRR's to the list.
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.focus, CrrDateCheck::Focus::ReportStart);
    // February to April is three whole months but not a calendar quarter, so the length alone is
    // not enough.
    EXPECT_FALSE(CheckCrrReportDates({entry("2/1/2010", "4/30/2010")}, OleDateTime(2010, 2, 1),
                                     OleDateTime(2010, 4, 30), CrrPeriod::Quarterly, no).ok);
    // A CRR may cover less than the report period as long as its own dates make up whole months.
    EXPECT_TRUE(CheckCrrReportDates({entry("2/1/2010", "2/28/2010")}, OleDateTime(2010, 1, 1),
                                    OleDateTime(2010, 3, 31), CrrPeriod::Monthly, no).ok);
    // Both CRRs end before the last day of February. The message closes with ID 7, so the check
    // stops at the first CRR that fails and does not go on to name ID 8.
    r = CheckCrrReportDates({entry("2/1/2010", "2/27/2010", 7), entry("2/1/2010", "2/26/2010", 8)},
                            OleDateTime(2010, 1, 1), OleDateTime(2010, 3, 31), CrrPeriod::Monthly, no);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.substr(r.message.size() - 3), "\r\n7");
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.focus, CrrDateCheck::Focus::SelectedList);
    // A "No" to the coverage question and reversed dates: warnings with the focus on the start date.
    r = CheckCrrReportDates({entry("1/1/2010", "5/1/2010")}, OleDateTime(2010, 1, 1), OleDateTime(2010, 3, 31),
                            CrrPeriod::Daily, no);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.focus, CrrDateCheck::Focus::ReportStart);
    // The reversed report dates are found before the coverage question matters: the message is
    // about the dates although the answer would be "No".
    r = CheckCrrReportDates({entry("1/1/2010", "5/1/2010")}, OleDateTime(2010, 3, 1), OleDateTime(2010, 1, 1),
                            CrrPeriod::Daily, no);
    EXPECT_EQ(r.message, "Report Start Date cannot be later than Report End Date.");
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.focus, CrrDateCheck::Focus::ReportStart);
    // The CRR ends on 1 May, which is no month end. With a "Yes" the report dates take the place
    // of the CRR's, so this does not refuse the monthly report, and applyReportDates tells the
    // caller to read the selection with those dates.
    r = CheckCrrReportDates({entry("1/1/2010", "5/1/2010")}, OleDateTime(2010, 1, 1), OleDateTime(2010, 3, 31),
                            CrrPeriod::Monthly, [] { return true; });
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.applyReportDates);
    EXPECT_EQ(CheckCrrReportDates({}, OleDateTime(2010, 1, 1), OleDateTime(2010, 1, 1), CrrPeriod::Daily, no).message,
              "Please select the CRR for export results.");
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

TEST_F(CrrValuationTest, CongestionCostOfTheSourceGeneration) {
    // One unit at bus 101 (generation variable 5 among 1 and 5) makes 100 MWh each hour.
    testing::WriteText(Path("SimulationControl.txt"),
                       testing::ControlText(0, 1, "1/1/2010", "3/31/2010", "11100000") +
                           "\"Hour Var Selection Generator\" 10001000000000000000000000\r\n");
    // The control text now selects a third value for a bus, the loss, so an hour has three figures
    // per bus after the leading one. Selection text and number of floats have to change together,
    // or the reader would take later values from the wrong places.
    ResultBytes bus;
    bus.Header(2010, 1, 1, 2010, 3, 31).I32(2).Bus(101, 230, "A").Bus(202, 230, "B");
    for (int h = 0; h < 90 * 24; ++h) bus.Floats({0, 30, 2, 1, 40, 5, 1});
    bus.Save(Path("HourlyBus_2010.bin"));
    ResultBytes gen;
    gen.Header(2010, 1, 1, 2010, 3, 31).I32(1).Field("U1", 20).I32(101).Field("1", 2);
    // After the leading value an hour holds the unit's two selected variables, 1 and then 5. The
    // 100 is the second of them, the generation.
    for (int h = 0; h < 90 * 24; ++h) gen.Floats({0, 30, 100});
    gen.Save(Path("HourlyGenerator_2010.bin"));
    const OleDateTime day(2010, 1, 6);
    CrrValuationRun run;
    run.casePath = folder.string();
    // The 10 MW and the "Option" hedge leave no mark on the expected row: its quantity is 24 * 100
    // = 2400 MWh generated at the source, and its cost 2400 * 3 = 7200.
    run.entries = {Entry(1, "CRR1", "1/6/2010", "1/6/2010", "All", "Option")};
    run.reportStart = run.reportEnd = day;
    run.trials = {0};
    run.outputPath = Path("Congestion_Payment_Daily_Report.csv");
    std::string refusal;
    std::vector<std::string> log;
    std::vector<std::string> said;
    // The trial's bus prices rewrite the log, here with no line.
    testing::WriteText(Path("OutputCRR_Log.txt"), "Element ID 9 in Source ID 1 not found in bus binary file.\r\n");
    ASSERT_TRUE(RunCongestionCost(db, tou, run, true, refusal, log, [&](const std::string& s) { said.push_back(s); }));
    EXPECT_EQ(said, (std::vector<std::string>{"Retrieving Simulation Data ...", "Calculating CRR1 on # 1day ...",
                                              "Calculating was completed."}));
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    EXPECT_EQ(read(Path("OutputCRR_Log.txt")), "");
    const std::string main = read(run.outputPath);
    // The heading is followed by an empty line, because the rows bring a leading line break of
    // their own. The costs are 100 MWh * 3 over 24, 16 and 8 hours.
    EXPECT_EQ(main, CongestionCostHeader(false) + "\r\n\r\n0,1,CRR1,1/6/2010,2400,30,40,7200,30,40,4800,30,40,2400\r\n");
    const std::string detail = read(Path("Congestion_Payment_Daily_Report_Hourly_Detail.csv"));
    EXPECT_EQ(detail.rfind(std::string(kCongestionDetailHeader) + "\r\n\r\nCRR1\r\n0,1,1,100,30,2,1,40,5,1\r\n", 0), 0u)
        << detail;
    // One heading line, the empty line and the CRR's name, then a line for each of the 24 hours.
    EXPECT_EQ(std::count(detail.begin(), detail.end(), '\n'), 1 + 2 + 24);
    const std::string pnodes = read(Path("Congestion_Payment_Daily_Report_PNode_Hourly_LMP.csv"));
    // The 48 lines are the source and the sink in each of the 24 hours.
    EXPECT_EQ(std::count(pnodes.begin(), pnodes.end(), '\n'), 1 + 48);
    // Hour 7 is the first on-peak hour. The second price is what is left of the LMP without
    // congestion and loss: 30 - 2 - 1 = 27.
    EXPECT_NE(pnodes.find("0,1/6/2010,7,Onpeak,CRR1,Source,S1,30,27,2,1\r\n"), std::string::npos) << pnodes;

    // The detail file's generation is the hour's double-precision sum of the
    // single-precision outputs.
    ResultBytes odd;
    odd.Header(2010, 1, 1, 2010, 3, 31).I32(1).Field("U1", 20).I32(101).Field("1", 2);
    // 100.1 has no exact single-precision form. Widened to double it prints as 100.099998474121,
    // whereas a value still held and printed in single precision would read 100.1.
    for (int h = 0; h < 90 * 24; ++h) odd.Floats({0, 30, 100.1f});
    odd.Save(Path("HourlyGenerator_2010.bin"));
    // The output path is the same as before, so this run replaces the detail file read above. The
    // status callback is left empty.
    ASSERT_TRUE(RunCongestionCost(db, tou, run, false, refusal, log, {}));
    const std::string oddDetail = read(Path("Congestion_Payment_Daily_Report_Hourly_Detail.csv"));
    EXPECT_NE(oddDetail.find("\r\n0,1,1,100.099998474121,30,"), std::string::npos) << oddDetail;
}

// The congestion cost rows of CRR 1 (source bus 101, sink bus 202) from 1
// January to 31 March 2010, bus 101 generating `generation` MWh each hour.
std::string CongestionCostRows(const std::string& casePath, db::Connection& db, const TimeOfUse& tou, CrrPeriod period,
                               const std::string& pattern, double generation) {
    // The helper takes the fixed quarter so that the three period kinds can be compared on the
    // same data. Callers look for the row they need in the text it returns.
    const OleDateTime start(2010, 1, 1), end(2010, 3, 31);
    CrrSelection sel = ReadCrrSelection(db, {{1, "CRR1", "1/1/2010", "3/31/2010", "10", pattern, "Obligation"}},
                                        "ActualCongCost", false, start, end);
    CrrPrices prices;
    std::vector<std::string> log;
    prices.ReadBuses(casePath, sel, start, end, 0, log);
    // Sets loss and generation of bus 101 directly, so no generator file is needed. Both series
    // need one value for each hour of the 90 days. The generation is passed in double precision,
    // which lets a caller give a sum that no single output could hold.
    prices.SetBusLossAndGeneration(101, std::vector<float>(90 * 24), std::vector<double>(90 * 24, generation));
    // The detail text is written because the writer needs a stream for it, and then dropped.
    std::ostringstream main, detail;
    WriteCongestionCost(main, detail, nullptr, 0, sel, prices, tou, {period, start, end, false});
    return main.str();
}

// ERCOT with an empty weekday window (Z = D in every month) while the
// weekend days have on-peak prices: an "All" month or quarter writes 0 for
// the weekend on-peak averages too and still its weekend cost; other
// patterns and the daily rows average as usual. 100 MWh at a congestion
// difference of 3 cost 300 an hour.
TEST_F(CrrValuationTest, CongestionCostPeriodWithoutOnPeakDays) {
    // The empty weekday window again. January has 31 * 24 * 100 = 74400 MWh at 3, or 223200; its
    // ten weekend days cost 10 * 16 * 300 = 48000 on-peak, which leaves 175200 off-peak. The
    // quarter has 26 weekend days: 26 * 4800 = 124800 of 648000. With "PeakWE" the month row
    // zeroes the all-hours group while the quarter row keeps it. 1 January is a Friday, so its
    // daily row is wholly off-peak.
    tou.SetWindows(7, 7, 7, 23, 7, 23, 6, true);
    struct Case {
        CrrPeriod period;
        std::string pattern, firstRow;
    } cases[] = {
        {CrrPeriod::Monthly, "All", "0,1,CRR1,JAN 2010,74400,30,40,223200,0,0,0,0,0,48000,30,40,175200"},
        {CrrPeriod::Quarterly, "All",
         "0,1,CRR1,2010 -- 1st Quarter,216000,30,40,648000,0,0,0,0,0,124800,30,40,523200"},
        {CrrPeriod::Monthly, "PeakWE", "0,1,CRR1,JAN 2010,74400,0,0,0,0,0,0,30,40,48000,0,0,0"},
        {CrrPeriod::Quarterly, "PeakWE",
         "0,1,CRR1,2010 -- 1st Quarter,216000,30,40,648000,0,0,0,30,40,124800,0,0,0"},
        {CrrPeriod::Daily, "All", "0,1,CRR1,1/1/2010,2400,30,40,7200,0,0,0,0,0,0,30,40,7200"},
    };
    for (const Case& c : cases) {
        const std::string rows = CongestionCostRows(folder.string(), db, tou, c.period, c.pattern, 100);
        // The rows begin with a line break, so the first one lies between offset 2 and the next
        // break.
        EXPECT_EQ(rows.substr(2, rows.find("\r\n", 2) - 2), c.firstRow) << c.pattern << " " << static_cast<int>(c.period);
    }
}

// An hour's cost is the double-precision generation (here two units' 0.3
// and 0.1 MWh, summed in double) times the single-precision congestion
// difference (7), rounded to single precision once: 24 hours of 2.8 give
// 67.2, 16 on-peak hours 44.8.
TEST_F(CrrValuationTest, CongestionCostOfAnHourFromTheDoubleGeneration) {
    WriteBuses([](int, int) { return 2.0f; }, [](int, int) { return 9.0f; });
    // Both outputs are widened before they are added, which gives about 0.4000000134. Adding them
    // in single precision would give the float nearest to 0.4 instead, a slightly smaller number.
    const double generation = static_cast<double>(0.3f) + static_cast<double>(0.1f);
    const std::string rows = CongestionCostRows(folder.string(), db, tou, CrrPeriod::Daily, "All", generation);
    // The report has a row for each day from 1 January, so the sixth is looked up by its date. The
    // search text starts with the line break to match at the start of a row; if the row were
    // missing, substr would throw.
    const std::string sixth = rows.substr(rows.find("\r\n0,1,CRR1,1/6/2010,"));
    // The quantity is 24 * 0.4 = 9.6 MWh, and off-peak gets 8 * 2.8 = 22.4.
    EXPECT_EQ(sixth.substr(0, sixth.find("\r\n", 2)), "\r\n0,1,CRR1,1/6/2010,9.6,30,40,67.2,30,40,44.8,30,40,22.4");
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

TEST(CrrLadder, StepsOfATwentiethHalfToEven) {
    // The step is a twentieth of the MW as a whole number: 100 gives 5 and 21 sizes from 0, 30
    // gives 1.5 and so 2, 50 gives 2.5 and so 2, and 70 gives 3.5 and so 4. For 10 MW the half
    // rounds to 0, yet the 11 sizes show that the step does not fall below 1. With 0 MW the size 0
    // is left alone.
    const std::pair<int, std::size_t> cases[] = {{100, 21}, {30, 16}, {50, 26}, {70, 18}, {10, 11}, {0, 1}};
    for (auto [mw, lines] : cases) EXPECT_EQ(CrrLadder(mw).size(), lines) << mw;
    // Steps of 4 do not meet 70: the ladder ends at 68, because 72 would be more than the CRR's
    // MW.
    EXPECT_EQ(CrrLadder(70).back(), 68);
}

TEST_F(CrrValuationTest, MwAllocationLadder) {
    testing::WriteText(Path("SimulationControl.txt"),
                       testing::ControlText(0, 1, "1/1/2010", "3/31/2010", "11000000") +
                           "\"Hour Var Selection Generator\" 00001000000000000000000000\r\n");
    ResultBytes gen;
    gen.Header(2010, 1, 1, 2010, 3, 31).I32(1).Field("U1", 20).I32(101).Field("1", 2);
    // The control text selects variable 5 alone, so one value follows the leading one, unlike the
    // two of the congestion cost test.
    for (int h = 0; h < 90 * 24; ++h) gen.Floats({0, 100});
    gen.Save(Path("HourlyGenerator_2010.bin"));
    CrrValuationRun run;
    run.casePath = folder.string();
    run.entries = {{1, "CRR1", "1/6/2010", "1/6/2010", "100", "All", "Obligation"}};
    run.reportStart = run.reportEnd = OleDateTime(2010, 1, 6);
    run.trials = {0};
    run.outputPath = Path("Allocate_CRR_Report.csv");
    std::string refusal;
    std::vector<std::string> log;
    std::vector<std::string> said;
    ASSERT_TRUE(RunMwAllocation(db, tou, run, refusal, log, [&](const std::string& s) { said.push_back(s); }));
    // The one day at each of the 21 sizes, between the retrieval and the end.
    ASSERT_EQ(said.size(), 2u + 21u);
    EXPECT_EQ(said[0], "Retrieving Simulation Data ...");
    EXPECT_EQ(said[1], "Calculating congestion cost on # 1 day at CRR 0 MW ...");
    EXPECT_EQ(said[21], "Calculating congestion cost on # 1 day at CRR 100 MW ...");
    EXPECT_EQ(said.back(), "Calculating was completed.");
    std::ifstream in(run.outputPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // With no CRR the 100 MWh an hour cost 24 * 300 = 7200. A CRR of 5 MW pays back 5 * 3 * 24 =
    // 360, which leaves 6840; on-peak it is 4800 - 240 = 4560 and off-peak 2400 - 120 = 2280.
    EXPECT_EQ(text.rfind(std::string(kAllocationHeader) + "\r\n\r\n0,7200,4800,2400\r\n5,6840,4560,2280\r\n", 0), 0u)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 21);
    // The report takes a single CRR. The count alone decides, as the second entry is a copy of the
    // first.
    run.entries.push_back(run.entries.front());
    EXPECT_FALSE(RunMwAllocation(db, tou, run, refusal, log));
    EXPECT_EQ(refusal, "Please select ONE item at a time.");
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

TEST_F(CrrValuationTest, AnAreaSourceTakesItsSeriesByName) {
    // 23 single flags, 2 emission groups on flags 24 and 25, 3 service types on 26 to 28: K = 36.
    testing::WriteText(Path("SimulationControl.txt"),
                       testing::ControlText(0, 1, "1/1/2010", "3/31/2010", "11000000") +
                           "\"Hour Var Selection ARZ\" 1111111111111111111111111111\r\n"
                           "\"Emission Model Option\" 1\r\n\"Emission Group Type Indices\" 11\r\n"
                           "\"Ancillary Service Type Index\" 111\r\n");
    // The source's element is changed from a bus to area 4, called N1. In the result file N1 is
    // the second record, behind Z9, so taking the first series would show up in the price.
    Exec("DELETE FROM LoadArea; INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4,'N1',1),(5,'Z9',1);"
         "DELETE FROM FTR_Source_Element WHERE SourceID = 1;"
         "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (1,2,4,1);");
    ResultBytes a;
    a.Header(2010, 1, 1, 2010, 3, 31).I32(2).I32(7).Field("Z9", 20).Field("R", 20).I32(4).Field("N1", 20).Field("R", 20);
    // Each hour has 36 values for Z9 and then 36 for N1. Variable 2 is the LMP, 35 for Z9 and 36
    // for N1, and variable 18 the congestion, 4 for both. The area file has no leading value in an
    // hour, unlike the bus and generator files.
    for (int h = 0; h < 90 * 24; ++h)
        for (int e = 0; e < 2; ++e)
            for (int v = 1; v <= 36; ++v) a.F32(v == 2 ? 35.0f + static_cast<float>(e) : v == 18 ? 4.0f : 0.0f);
    a.Save(Path("HourlyArea_2010.bin"));
    const OleDateTime day(2010, 1, 6);
    CrrValuationRun run;
    run.casePath = folder.string();
    run.entries = {Entry(1, "CRR1", "1/6/2010", "1/6/2010")};
    run.reportStart = run.reportEnd = day;
    run.trials = {0};
    run.outputPath = Path("out.csv");
    std::string refusal;
    std::vector<std::string> log;
    std::vector<std::string> said;
    ASSERT_TRUE(RunCrrValuation(db, tou, run, refusal, log, [&](const std::string& s) { said.push_back(s); }));
    EXPECT_EQ(said, (std::vector<std::string>{"Retrieving Simulation Data ...", "Calculating CRR1 on # 1day ...",
                                              "Calculating was completed."}));
    std::ifstream in(run.outputPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The source LMP of 36 is N1's. The congestion difference is 5 - 4 = 1, so 10 MW give 10 an
    // hour: 240, 160 and 80.
    EXPECT_NE(text.find("\r\n0,1,CRR1,1/6/2010,10,36,40,240,36,40,160,36,40,80\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace tq::app

#include "app/core/reports/CrrSelling.h"

namespace tq::app {
namespace {

TEST(CrrSelling, AllocationTakesTheBestGainsFirst) {
    std::int32_t mw = 100;
    // The gain of 9 is served first and takes its full 70; the gain of 5 gets the remaining 30 of
    // its 60. The result is listed by source index, not by gain, which is why index 0 comes first.
    // The source with a negative gain is left out.
    auto chosen = AllocateSellingSources({5, 9, -2}, {60, 70, 40}, mw);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].index, 0u);
    EXPECT_FLOAT_EQ(chosen[0].mw, 30);
    EXPECT_EQ(chosen[1].index, 1u);
    EXPECT_FLOAT_EQ(chosen[1].mw, 70);
    // The MW is passed by reference and can be lowered. Here it was filled completely and stays as
    // it was.
    EXPECT_EQ(mw, 100);
    // mw still holds 100 at this point, more than the single source's 40, so it is lowered to what
    // was placed.
    chosen = AllocateSellingSources({3}, {40}, mw);
    EXPECT_EQ(mw, 40);
    mw = 50;
    // With equal gains the earlier source is filled first: 30, then 20 of the second one's 30.
    chosen = AllocateSellingSources({4, 4}, {30, 30}, mw);
    EXPECT_FLOAT_EQ(chosen[0].mw, 30);
    EXPECT_FLOAT_EQ(chosen[1].mw, 20);
    mw = 10;
    // A gain of 0 does not count as positive. Nothing is placed, so the MW becomes 0.
    EXPECT_TRUE(AllocateSellingSources({0, -1}, {5, 5}, mw).empty());
    EXPECT_EQ(mw, 0);
}

// A CRR the positive sources cannot fill keeps the MW placed, rounded to a
// whole number with a half to the even neighbour.
TEST(CrrSelling, LoweredMwRoundsHalfToEven) {
    const std::pair<float, std::int32_t> cases[] = {{2.5f, 2},   {3.5f, 4},   {40.5f, 40}, {41.5f, 42},
                                                    {40.4f, 40}, {40.6f, 41}, {0.5f, 0},   {1.5f, 2}};
    // The second source has room for 50 MW but a negative gain, so it must not help to fill the
    // CRR. The chosen source keeps its unrounded capacity; the rounding applies to the CRR's MW.
    for (const auto& [capacity, lowered] : cases) {
        std::int32_t mw = 100;
        const auto chosen = AllocateSellingSources({7, -1}, {capacity, 50}, mw);
        ASSERT_EQ(chosen.size(), 1u) << capacity;
        EXPECT_FLOAT_EQ(chosen[0].mw, capacity);
        EXPECT_EQ(mw, lowered) << capacity;
    }
    // Two sources whose capacities add up to a half.
    std::int32_t mw = 30;
    // The placed amounts add up to 22.5, whose even neighbour is 22.
    AllocateSellingSources({3, 2}, {10.25f, 12.25f}, mw);
    EXPECT_EQ(mw, 22);
    // The MW has to fit a signed 16-bit whole number. A value past either end is an error and is
    // neither clipped nor wrapped round.
    EXPECT_EQ(CrrMegawatts("32767"), 32767);
    EXPECT_THROW(CrrMegawatts("32768"), std::runtime_error);
    EXPECT_THROW(CrrMegawatts("-32769"), std::runtime_error);
    // The report's handler shows the error's description first.
    for (const auto& [text, description] : {std::pair<const char*, const char*>{"32768", "Overflow ("},
                                            {"1.2.3", "Type mismatch ("}}) {
        // ADD_FAILURE lets the loop go on to the next text if nothing is thrown, so both
        // descriptions are checked in one run.
        try {
            CrrMegawatts(text);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(description, 0), 0u) << e.what();
        }
    }
}

TEST_F(CrrValuationTest, SellingOptionListsTheSourcesAndValuesTheMix) {
    // S4 lies at bus 202 (congestion 5) and S5 at bus 101 (congestion 2). CRR 6 can take either
    // against a sink at bus 101; CRR 7 has S5 alone against bus 202. The element weight of 10 is
    // the most MW a source can be given.
    Exec("INSERT INTO FTR_Source (ID, Name, SubType) VALUES (4,'S4','TH'),(5,'S5','TH');"
         "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (4,1,202,1),(5,1,101,1);"
         "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES "
         "(6,'Source',5,10),(6,'Source',4,10),(6,'Sink',1,1),(7,'Source',5,10),(7,'Sink',2,1);");
    CrrValuationRun run;
    run.casePath = folder.string();
    run.entries = {{6, "Sell", "1/6/2010", "1/6/2010", "10", "All", "Obligation"},
                   {7, "None", "1/6/2010", "1/6/2010", "10", "All", "Obligation"}};
    run.reportStart = run.reportEnd = OleDateTime(2010, 1, 6);
    run.trials = {0};
    run.outputPath = Path("CRR_Daily_Report.csv");
    std::string refusal;
    std::vector<std::string> log;
    ASSERT_TRUE(RunSellingOption(db, tou, run, refusal, log));
    std::ifstream in(run.outputPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // For CRR 6 the source S5 shares the sink's bus and gains nothing, so S4 takes all 10 MW. The
    // row is then valued as sink minus source: (2 - 5) * 10 * 24 = -720. CRR 7 finds no gain, and
    // the text takes the place of its rows.
    EXPECT_EQ(text, std::string(kSellingHeader) +
                        "\r\n\r\nOptimized Source List for CRR 'Sell': \r\n[ S4],10, MW \r\n"
                        "6,Sell,1/6/2010,10,40,30,-720,40,30,-480,40,30,-240\r\n"
                        "\r\nOptimized Source List for CRR 'None': \r\nNo source has been selected.\r\n");
    // A CRR with two sinks is refused.
    run.entries = {Entry(3, "Two", "1/6/2010", "1/6/2010")};
    EXPECT_FALSE(RunSellingOption(db, tou, run, refusal, log));
    EXPECT_NE(refusal.find("only one sink"), std::string::npos);
}

// A source of another sub-type than "TH" and "SP" takes its buses'
// generation as its quantity, summed in single precision bus by bus: 2^24,
// 1 and -2^24 MWh make 0 and no gain, 1, 2 and 3 MWh make 6 and a gain.
TEST_F(CrrValuationTest, SellingGainOfAGeneratingSourceSumsItsBusesInSinglePrecision) {
    testing::WriteText(Path("SimulationControl.txt"),
                       testing::ControlText(0, 1, "1/1/2010", "3/31/2010", "11100000") +
                           "\"Hour Var Selection Generator\" 10001000000000000000000000\r\n");
    ResultBytes bus;
    bus.Header(2010, 1, 1, 2010, 3, 31).I32(4).Bus(101, 230, "A").Bus(102, 230, "B").Bus(103, 230, "C").Bus(202, 230,
                                                                                                           "D");
    // The three source buses share the same prices, so the outcome depends on their generation
    // alone.
    for (int h = 0; h < 90 * 24; ++h) bus.Floats({0, 30, 2, 1, 30, 2, 1, 30, 2, 1, 40, 5, 1});
    bus.Save(Path("HourlyBus_2010.bin"));
    Exec("INSERT INTO FTR_Source (ID, Name, SubType) VALUES (9,'G3','');"
         "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (9,1,101,1),(9,1,102,1),"
         "(9,1,103,1);"
         "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (6,'Source',9,10),"
         "(6,'Sink',2,1);");
    CrrValuationRun run;
    run.casePath = folder.string();
    run.entries = {{6, "Gen", "1/6/2010", "1/6/2010", "10", "All", "Obligation"}};
    run.reportStart = run.reportEnd = OleDateTime(2010, 1, 6);
    run.trials = {0};
    run.outputPath = Path("CRR_Daily_Report.csv");
    // In single precision 16777216 + 1 stays 16777216, and taking 16777216 away leaves 0, so there
    // is no gain. A sum in double precision would leave 1 and select G3. The order of the buses
    // matters for this.
    const struct {
        float a, b, c;
        const char* list;
    } cases[] = {{16777216.0f, 1.0f, -16777216.0f, "No source has been selected.\r\n"},
                 {1.0f, 2.0f, 3.0f, "[ G3],10, MW \r\n"}};
    for (const auto& c : cases) {
        ResultBytes gen;
        gen.Header(2010, 1, 1, 2010, 3, 31).I32(3);
        gen.Field("U1", 20).I32(101).Field("1", 2).Field("U2", 20).I32(102).Field("1", 2);
        gen.Field("U3", 20).I32(103).Field("1", 2);
        // Two values for each unit follow the leading one, and the generation is the second. The
        // file is written anew for each case, since the run reads it from the case folder.
        for (int h = 0; h < 90 * 24; ++h) gen.Floats({0, 30, c.a, 30, c.b, 30, c.c});
        gen.Save(Path("HourlyGenerator_2010.bin"));
        std::string refusal;
        std::vector<std::string> log;
        ASSERT_TRUE(RunSellingOption(db, tou, run, refusal, log)) << refusal;
        std::ifstream in(run.outputPath, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::size_t rows = text.find("\r\n6,");
        // Compares the text up to the first valued row and keeps the line break that ends the
        // source list. Without a chosen source there is no such row, and the whole text is
        // compared.
        EXPECT_EQ(rows == std::string::npos ? text : text.substr(0, rows + 2),
                  std::string(kSellingHeader) + "\r\n\r\nOptimized Source List for CRR 'Gen': \r\n" + c.list)
            << c.a;
    }
}

// The gains and allocations of all CRRs come first; the hourglass goes on
// for the valuation, even when no CRR is left to value.
TEST_F(CrrValuationTest, SellingOptionGainsEveryCrrBeforeTheHourglassAndTheValuation) {
    Exec("INSERT INTO FTR_Source (ID, Name, SubType) VALUES (4,'S4','TH'),(5,'S5','TH');"
         "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (4,1,202,1),(5,1,101,1);"
         "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES "
         "(6,'Source',5,10),(6,'Source',4,10),(6,'Sink',1,1),(7,'Source',4,10),(7,'Sink',1,1);");
    CrrValuationRun run;
    run.casePath = folder.string();
    run.reportStart = run.reportEnd = OleDateTime(2010, 1, 6);
    run.trials = {0};
    run.outputPath = Path("CRR_Daily_Report.csv");
    std::vector<std::string> events;
    // The hourglass and the status texts go into one list, so the comparison covers their order
    // relative to each other and not just their presence.
    run.hourglass = [&events](bool on) { events.push_back(on ? "hourglass on" : "hourglass off"); };
    const auto status = [&events](const std::string& text) { events.push_back(text); };
    std::string refusal;
    std::vector<std::string> log;
    struct Case {
        std::vector<CrrListEntry> entries;
        std::vector<std::string> expected;
    };
    // Both CRRs can sell S4 against a sink at bus 101, so both are left to value. Their two
    // congestion cost lines come ahead of the hourglass, which shows that the first CRR is not
    // valued before the second has its gain. In the second case the hourglass still goes on and
    // off as a pair.
    const Case cases[] = {
        {{{6, "Sell", "1/6/2010", "1/6/2010", "10", "All", "Obligation"},
          {7, "Also", "1/6/2010", "1/6/2010", "10", "All", "Obligation"}},
         {"Retrieving Simulation Data ...", "Calculating congestion cost on # 1 day",
          "Calculating congestion cost on # 1 day", "hourglass on", "Calculating Sell on # 1day ...",
          "Calculating Also on # 1day ...", "hourglass off"}},
        // CRR 8 has no definition: nothing to gain or value.
        {{{8, "Lost", "1/6/2010", "1/6/2010", "10", "All", "Obligation"}},
         {"Retrieving Simulation Data ...", "hourglass on", "hourglass off"}},
    };
    for (const Case& c : cases) {
        events.clear();
        run.entries = c.entries;
        ASSERT_TRUE(RunSellingOption(db, tou, run, refusal, log, status)) << refusal;
        EXPECT_EQ(events, c.expected);
    }
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

TEST_F(CrrValuationTest, OptimizationFillsTheMwFromTheBestScores) {
    // Sink bus 202 at congestion 5; sources at 101, 102, 103 differ in hour 1 only.
    ResultBytes b;
    b.Header(2010, 1, 1, 2010, 3, 31).I32(4).Bus(101, 230, "A").Bus(102, 230, "B").Bus(103, 230, "C").Bus(202, 230, "D");
    // In hour 1 the differences to the sink are 12, 5 and -3, and in the other 23 hours they are
    // 0. These are therefore also the sources' scores for the day.
    for (int d = 0; d < 90; ++d)
        for (int h = 1; h <= 24; ++h)
            b.Floats({0, 30, h == 1 ? -7.0f : 5.0f, 30, h == 1 ? 0.0f : 5.0f, 30, h == 1 ? 8.0f : 5.0f, 40, 5});
    b.Save(Path("HourlyBus_2010.bin"));
    // The element weights are upper limits in MW here. CRR 8 wants 100 MW from sources that allow
    // 40, 40 and 100; CRR 9 has just the source with the negative score.
    Exec("INSERT INTO FTR_Source (ID, Name) VALUES (11,'A1'),(12,'A2'),(13,'A3');"
         "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (11,1,101,1),(12,1,102,1),"
         "(13,1,103,1);"
         "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES "
         "(8,'Source',11,40),(8,'Source',12,40),(8,'Source',13,100),(8,'Sink',2,1),(9,'Source',13,100),(9,'Sink',2,1);");
    CrrValuationRun run;
    run.casePath = folder.string();
    run.entries = {{8, "Opt", "1/6/2010", "1/6/2010", "100", "All", "Obligation"},
                   {9, "Bad", "1/6/2010", "1/6/2010", "100", "All", "Obligation"}};
    run.reportStart = run.reportEnd = OleDateTime(2010, 1, 6);
    run.trials = {0};
    run.outputPath = Path("CRR_Optimization_Daily_Report.csv");
    std::string refusal;
    std::vector<std::string> log;
    ASSERT_TRUE(RunCrrOptimization(db, tou, run, refusal, log));
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string text = read(run.outputPath);
    // A1 and A2 are filled to their limits. A3 would have room for the missing 20 MW but would
    // lose money, so the CRR is valued at 80 MW and not at the 100 asked for.
    EXPECT_NE(text.find("\r\nOptimized Source List for CRR 'Opt': \r\n"
                        "A1,40, [MW], 12, [$] (Accumulated LMP Congestion Diff) \r\n"
                        "A2,40, [MW], 5, [$] (Accumulated LMP Congestion Diff) \r\n0,8,Opt,1/6/2010,80,"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("'Bad': \r\nNo source has been selected.\r\n"), std::string::npos);
    const std::string list = read(Path("CRR_Optimization_Daily_Report_Full_Source_Congestion_List.csv"));
    // The full list goes by score and shows the score's hourly average as well: 12 / 24 = 0.5.
    EXPECT_EQ(list.rfind(std::string(kSourceCongestionHeader) + "\r\n\r\nOpt\r\n0,A1,40,12,0.5\r\n0,A2,40,5,", 0), 0u)
        << list;
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

TEST_F(CrrValuationTest, OptimizationOverAllTrialsComparesThem) {
    // Three Monte Carlo trials over six days. The bus file has its own name for Monte Carlo and
    // holds the trials one after the other, each with all its days, so the trial loop has to be
    // the outermost.
    testing::WriteText(Path("SimulationControl.txt"), testing::ControlText(1, 3, "1/1/2010", "1/6/2010", "11000000"));
    ResultBytes b;
    b.Header(2010, 1, 1, 2010, 1, 6).I32(3).Bus(101, 230, "A").Bus(102, 230, "B").Bus(202, 230, "D");
    for (int t = 1; t <= 3; ++t)
        for (int d = 0; d < 6; ++d)
            for (int h = 1; h <= 24; ++h)
                // Trial 2 makes source B the better one.
                b.Floats({0, 30, h == 1 ? (t == 2 ? 4.0f : -7.0f) : 5.0f, 30, h == 1 ? 0.0f : 5.0f, 40, 5});
    b.Save(Path("HourlyBus_2010_MonteCarlo.bin"));
    Exec("INSERT INTO FTR_Source (ID, Name) VALUES (11,'A1'),(12,'A2');"
         "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (11,1,101,1),(12,1,102,1);"
         "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES "
         "(8,'Source',11,40),(8,'Source',12,40),(8,'Sink',2,1);");
    CrrValuationRun run;
    run.casePath = folder.string();
    run.entries = {{8, "Opt", "1/6/2010", "1/6/2010", "50", "All", "Obligation"}};
    run.reportStart = run.reportEnd = OleDateTime(2010, 1, 6);
    run.monteCarlo = true;
    run.trials = {1, 2, 3};
    // This flag goes with the full list of trials and asks for the summary that compares them; the
    // summary file is what the test reads.
    run.allTrials = true;
    run.outputPath = Path("CRR_Optimization_Daily_Report.csv");
    std::string refusal;
    std::vector<std::string> log;
    ASSERT_TRUE(RunCrrOptimization(db, tou, run, refusal, log));
    std::ifstream in(Path("CRR_Optimization_Daily_Report_MC_Summary.csv"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // A1 scores 5 - (-7) = 12 in trials 1 and 3 and 5 - 4 = 1 in trial 2, an average of 25 / 3 =
    // 8.333333.
    EXPECT_NE(text.find("($),T1,T2,T3,AllTrialAvg,AllTrialAvg_TOU,\r\nA1,12,1,12,8.333333,"), std::string::npos)
        << text;
    // A2 scores 5 in all three trials, so it ranks first in trial 2 alone. The last column ranks
    // the averages, 8.33 against 5.
    EXPECT_NE(text.find("(Order),T1,T2,T3,AllTrialAvg,\r\nA1,1,2,1,1,\r\nA2,2,1,2,2,\r\n"), std::string::npos) << text;
    // Of the 50 MW the better source of a trial gets its limit of 40 and the other the remaining
    // 10.
    EXPECT_NE(text.find("(MW),T1,T2,T3,\r\nA1,40,10,40,\r\nA2,10,40,10,\r\n"), std::string::npos) << text;
    // The overall choice follows the averages, so A1 gets the 40 MW. The amounts shown are sums
    // over the trials, not averages: 12 + 1 + 12 = 25 and 3 * 5 = 15.
    EXPECT_NE(text.find("Overall Optimized Source List for CRR 'Opt': \r\nA1,40 [MW], 25 [$] (Accumulated LMP Congestion) "
                        "\r\nA2,10 [MW], 15 [$] (Accumulated LMP Congestion) \r\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

TEST_F(CrrValuationTest, ImportedPricesGiveDailyFigures) {
    std::vector<std::string> asked;
    // Stands in for the imported price store: the LMP equals the hour, so any mistake in the
    // choice of hours changes an average, and the node "short" has one hour too few. The names
    // asked for are recorded.
    ExternalDayRows rows = [&asked](const std::string& node, const OleDateTime&) {
        asked.push_back(node);
        std::vector<std::pair<double, double>> day;
        const std::size_t hours = node == "short" ? 23 : 24;
        for (std::size_t h = 1; h <= hours; ++h) day.push_back({static_cast<double>(h), node == "K1" ? 5.0 : 2.0});
        return day;
    };
    const OleDateTime wednesday(2010, 1, 6);
    ExternalDayFigures f = ExternalDayPrices(rows, "a\"]b", wednesday, tou);
    // The name holds a quotation mark and a bracket and has to reach the lookup unchanged.
    EXPECT_EQ(asked.back(), "a\"]b");
    // The hours 1 to 24 add up to 300. Hours 7 to 22 make 232 of that, an average of 14.5, and the
    // other eight hours share the remaining 68. Prices are averaged, whereas congestion is summed:
    // 2 * 24 = 48.
    EXPECT_FLOAT_EQ(f.average, 300.0f / 24);
    EXPECT_FLOAT_EQ(f.onPeakAverage, (7 + 22) * 16 / 2.0f / 16);  // hours 7..22
    EXPECT_FLOAT_EQ(f.offPeakAverage, (300.0f - 232.0f) / 8);
    EXPECT_FLOAT_EQ(f.congestion, 48);
    EXPECT_FLOAT_EQ(f.onPeakCongestion, 32);
    EXPECT_FLOAT_EQ(f.offPeakCongestion, 16);
    // A day that does not have all 24 hours gives zeros throughout and not an average over the
    // hours it has.
    f = ExternalDayPrices(rows, "short", wednesday, tou);
    EXPECT_EQ(f.average, 0);
    EXPECT_EQ(f.congestion, 0);
    tou.SetHolidays({wednesday});
    f = ExternalDayPrices(rows, "S1", wednesday, tou);
    EXPECT_EQ(f.onPeakAverage, 0);
    EXPECT_FLOAT_EQ(f.offPeakAverage, f.average);
    EXPECT_FLOAT_EQ(f.offPeakCongestion, 48);
    // The holiday has to be cleared, because the row expected below has on-peak figures for the
    // same Wednesday.
    tou.SetHolidays({});

    // A CRR valued from imported prices; an Option is valued like an obligation.
    ExternalDayRows flat = [](const std::string& node, const OleDateTime&) {
        return std::vector<std::pair<double, double>>(24, node == "K1" ? std::pair{40.0, 5.0} : std::pair{30.0, 2.0});
    };
    // Nodes are found by name. Sink 2, the one CRR 1 uses, takes the name K1 that the lookup
    // prices at 40 and 5; the sink that had this name gets another so that it stays unique.
    Exec("UPDATE FTR_Sink SET Name = 'K1' WHERE ID = 2; UPDATE FTR_Sink SET Name = 'Other' WHERE ID = 1;");
    CrrSelection sel = ReadCrrSelection(db, {Entry(1, "CRR1", "1/6/2010", "1/6/2010", "All", "Option")}, "CRR_Report",
                                        false, wednesday, wednesday);
    CrrPrices none;
    std::ostringstream out;
    CrrReportOptions options{CrrPeriod::Daily, wednesday, wednesday, false};
    // The options keep a pointer to the lookup, so it has to live until the report is written. The
    // simulated prices passed along are empty, which shows that the figures come from the lookup.
    options.external = &flat;
    WriteCrrValuation(out, 0, sel, none, tou, options);
    EXPECT_EQ(out.str(), "\r\n0,1,CRR1,1/6/2010,10,30,40,720,30,40,480,30,40,240\r\n");
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

// "Selling Opt" and "CRR Optimization" with "External Imported": the prices
// of the nodes named like the sources and sinks in the case's imported
// price store, which differ from the simulated ones here.
class ImportedPricesTest : public CrrValuationTest {
protected:
    // Imports a day of 24 equal hours for 6 January 2010 through the real importer. ASSERT_TRUE
    // leaves just this helper when it fails; the calling test goes on and shows the importer's
    // last message in the failure.
    void Import(const std::string& node, double lmp, double congestion) {
        std::string csv = "Date,Hour,LMP,Energy,Loss,Congestion\r\n";
        for (int h = 1; h <= 24; ++h)
            csv += "1/6/2010," + std::to_string(h) + "," + GeneralDouble(lmp) + ",0,0," + GeneralDouble(congestion) + "\r\n";
        const std::string path = Path(node + "_LMP.csv");
        testing::WriteText(path, csv);
        ScriptedPrompt prompt;
        market::ExternalLMP importer(db, prompt, folder.string());
        ASSERT_TRUE(importer.ImportFile(node, path)) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    }
    // A file that is missing gives an empty text, so a report that was not written fails as a
    // mismatch in the caller.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    CrrValuationRun Run(std::vector<CrrListEntry> entries, const std::string& file) {
        CrrValuationRun run;
        run.casePath = folder.string();
        run.entries = std::move(entries);
        run.reportStart = run.reportEnd = OleDateTime(2010, 1, 6);
        run.trials = {0};
        run.outputPath = Path(file);
        // This switch is the difference from the runs above. The bus file of the fixture is still
        // there with other prices, so a run that ignored the switch would give visibly different
        // amounts.
        run.externalPrices = true;
        return run;
    }
    std::string refusal;
    std::vector<std::string> log;
};

TEST_F(ImportedPricesTest, OptimizationScoresAndValuesFromTheImportedNodes) {
    // Source S1 imported at congestion 1, sink K2 at 7: 144 $/MW over the day
    // (simulated: 72). An Option is valued like an obligation.
    Import("S1", 31, 1);
    Import("K2", 45, 7);
    // CRRs 20 and 21 have the same source and sink and differ in their pattern. CRR 22 uses source
    // S2, for which nothing is imported.
    Exec("INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES "
         "(20,'Source',1,10),(20,'Sink',2,1),(21,'Source',1,10),(21,'Sink',2,1),(22,'Source',2,10),(22,'Sink',2,1);"
         "UPDATE FTR_Sink SET Name = 'K2' WHERE ID = 2;");
    CrrValuationRun run = Run({{20, "Ext", "1/6/2010", "1/6/2010", "10", "All", "Option"},
                               {21, "WD", "1/6/2010", "1/6/2010", "10", "PeakWD", "Obligation"},
                               {22, "NoNode", "1/6/2010", "1/6/2010", "10", "All", "Obligation"}},
                              "Opt.csv");
    ASSERT_TRUE(RunCrrOptimization(db, tou, run, refusal, log)) << refusal;
    const std::string text = Read(run.outputPath);
    // The imported difference is 7 - 1 = 6, over 24 hours 144 for one MW and 1440 for the 10 MW.
    // The on-peak and off-peak parts are 16 * 60 = 960 and 8 * 60 = 480.
    EXPECT_NE(text.find("'Ext': \r\nS1,10, [MW], 144, [$] (Accumulated LMP Congestion Diff) \r\n"
                        "0,20,Ext,1/6/2010,10,31,45,1440,31,45,960,31,45,480\r\n"),
              std::string::npos)
        << text;
    // PeakWD scores nothing from daily figures; a source without imported
    // prices scores the sink's whole accumulation.
    EXPECT_NE(text.find("'WD': \r\nNo source has been selected.\r\n"), std::string::npos) << text;
    // The missing source counts as congestion 0, so the score is the sink's 7 * 24 = 168.
    EXPECT_NE(text.find("'NoNode': \r\nS2,10, [MW], 168, [$]"), std::string::npos) << text;
    const std::string list = Read(Path("Opt_Full_Source_Congestion_List.csv"));
    EXPECT_NE(list.find("Ext\r\n0,S1,10,144,6\r\n"), std::string::npos) << list;
    EXPECT_NE(list.find("WD\r\n0,S1,10,0,0\r\n"), std::string::npos) << list;
}

TEST_F(ImportedPricesTest, SellingGainsFromTheRunValuationFromTheImportedNodes) {
    Exec("INSERT INTO FTR_Source (ID, Name, SubType) VALUES (4,'S4','TH'),(5,'S5','TH');"
         "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (4,1,202,1),(5,1,101,1);"
         "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES "
         "(6,'Source',5,10),(6,'Source',4,10),(6,'Sink',1,1);");
    // The imported congestion is 3 at S4 and 1 at K1, against 5 and 2 in the bus file. The row
    // shows which set was used for the value: (1 - 3) * 10 = -20 an hour, or -480, -320 and -160.
    Import("S4", 50, 3);
    Import("K1", 20, 1);
    // The same choice as from simulated prices (S4), valued from S4 and K1.
    CrrValuationRun run = Run({{6, "Sell", "1/6/2010", "1/6/2010", "10", "All", "Obligation"}}, "Sell.csv");
    ASSERT_TRUE(RunSellingOption(db, tou, run, refusal, log)) << refusal;
    EXPECT_EQ(Read(run.outputPath), std::string(kSellingHeader) +
                                        "\r\n\r\nOptimized Source List for CRR 'Sell': \r\n[ S4],10, MW \r\n"
                                        "6,Sell,1/6/2010,10,50,20,-480,50,20,-320,50,20,-160\r\n");
}

}  // namespace
}  // namespace tq::app

namespace tq::app {
namespace {

// The log is replaced when the definitions are read and gets each line as
// it is found: a read that fails on a later CRR keeps the lines of the
// CRRs before it.
TEST_F(CrrValuationTest, ADefinitionReadFailingPartWayKeepsTheEarlierLines) {
    testing::WriteText(Path("OutputCRR_Log.txt"), "a line of an earlier run\r\n");
    CrrValuationRun run;
    run.casePath = folder.string();
    run.reportStart = run.reportEnd = OleDateTime(2010, 1, 6);
    CrrListEntry overflow = Entry(1, "CRR1", "1/6/2010", "1/6/2010");
    // 40000 MW is beyond the 16-bit limit, and the second failing entry has an end date that
    // cannot be read. The two faults lie in different fields, and both have to leave the same log.
    overflow.mw = "40000";
    CrrListEntry badDate = Entry(1, "CRR1", "1/6/2010", "not a date");
    for (const CrrListEntry& failing : {overflow, badDate}) {
        // The two incomplete CRRs come first and add a line each; the third then makes the read
        // throw. If the log were written at the end, those lines would be lost, and if it were not
        // replaced at the start, the earlier run's line would still be there.
        run.entries = {Entry(2, "NoSource", "1/6/2010", "1/6/2010"), Entry(4, "EmptySource", "1/6/2010", "1/6/2010"),
                       failing};
        EXPECT_THROW(ReadCrrSelectionForReport(db, run, "CRR_Report"), std::runtime_error);
        std::ifstream in(Path("OutputCRR_Log.txt"), std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}),
                  "CRR ID_2 , Name_NoSource: No source definition.\r\nSource ID_3: No element definition.\r\n")
            << failing.mw;
    }
}

// What the log holds once each report has read its bus prices: the bus
// elements the bus file lacks (the definitions' lines are replaced), and for
// the selling option the CRRs it left out ahead of them.
TEST_F(CrrValuationTest, EachReportLeavesTheBusPricesLinesInTheLog) {
    const std::string missing = "Element ID 999 in Source ID 2 not found in bus binary file.\r\n";
    using Runner = std::function<bool(CrrValuationRun&, std::string&, std::vector<std::string>&)>;
    struct Case {
        const char* name;
        Runner run;
        bool withIncomplete;
        std::string log;
    } const cases[] = {
        {"valuation", [&](auto& r, auto& f, auto& l) { return RunCrrValuation(db, tou, r, f, l); }, false, missing},
        {"congestion cost", [&](auto& r, auto& f, auto& l) { return RunCongestionCost(db, tou, r, false, f, l); },
         false, missing},
        {"allocation", [&](auto& r, auto& f, auto& l) { return RunMwAllocation(db, tou, r, f, l); }, false, missing},
        {"optimisation", [&](auto& r, auto& f, auto& l) { return RunCrrOptimization(db, tou, r, f, l); }, false,
         missing},
        {"selling", [&](auto& r, auto& f, auto& l) { return RunSellingOption(db, tou, r, f, l); }, true,
         "CRR ID_2 , Name_NoSource: No source definition.\r\n" + missing},
    };
    for (const Case& c : cases) {
        testing::WriteText(Path("OutputCRR_Log.txt"), "a line of an earlier run\r\n");
        CrrValuationRun run;
        run.casePath = folder.string();
        // Source 2 of CRR 5 points at bus 999, which the bus file lacks. This is reported in the
        // log and through the callback, but the run still returns true.
        run.entries = {Entry(5, "Missing", "1/6/2010", "1/6/2010")};
        // The incomplete CRR goes in front, so its line is found before the bus prices are read.
        if (c.withIncomplete) run.entries.insert(run.entries.begin(), Entry(2, "NoSource", "1/6/2010", "1/6/2010"));
        run.reportStart = run.reportEnd = OleDateTime(2010, 1, 6);
        run.trials = {0};
        run.outputPath = Path("report.csv");
        // Counts the calls, since the caller is to be told once per run with all the lines
        // together. The counter starts anew for each report.
        int told = 0;
        run.busesMissing = [&](const std::vector<std::string>& lines) {
            ++told;
            EXPECT_EQ(lines.size(), 1u) << c.name;
        };
        std::string refusal;
        std::vector<std::string> log;
        EXPECT_TRUE(c.run(run, refusal, log)) << c.name << refusal;
        EXPECT_EQ(told, 1) << c.name;
        std::ifstream in(Path("OutputCRR_Log.txt"), std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), c.log) << c.name;
    }
}

}  // namespace
}  // namespace tq::app
