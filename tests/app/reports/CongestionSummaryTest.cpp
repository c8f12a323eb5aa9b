/*
 * Runs the congestion summary over small result files written by the tests and checks its rows,
 * its workbook, its status texts and its errors. The fixture fills a case database and a control
 * file, and each test then writes the hourly binary files it needs into the same folder before
 * running the report. The value layout of a branch file has to agree with the flags in the control
 * file, so a test that changes one changes the other. Costs are chosen so that the sums can be
 * worked out by hand, mostly ten hours at 1000.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/core/pslf/ReportWorkbook.h"
#include "app/core/reports/CongestionSummary.h"
#include "app/reports/ReportsFixture.h"
#include "app/results/ResultFixture.h"

namespace tq::app {
namespace {

using testing::ResultBytes;

// A one-day study (24 hours) of three branches, an interface, a
// contingency with two monitored lines and a nomogram.
class CongestionSummaryTest : public testing::ReportCase {
protected:
    // The base SetUp comes first because Exec and Path, used below, belong to the base fixture.
    void SetUp() override {
        ReportCase::SetUp();
        // Flags use -1 for true. Branch 1 is monitored, branch 2 only recorded and branch 3
        // neither, yet branch 3 has an owner, which gives the owner report a row without data in
        // the file. The doubled quote is SQL escaping for the name O'Neil.
        Exec("INSERT INTO Bus (BusID, Name) VALUES (101,'A'),(102,'B'),(103,'C');"
             "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, LineFlowMonitored, LineFlowRecorded) VALUES "
             "(1,101,102,'1',-1,0),(2,102,103,'1',0,-1),(3,101,103,'1',0,0);"
             "INSERT INTO Interface (InterfaceID, InterfaceName, Monitored) VALUES (7,'North',-1);"
             "INSERT INTO Contingency (ID, Name, Active) VALUES (5,'Loss A',-1);"
             "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID) VALUES (5,1),(5,2);"
             "INSERT INTO NomogramList (ID, Name, Active) VALUES (9,'Nomo',-1);"
             "INSERT INTO Owner (ID, Name) VALUES (1,'Beta'),(2,'Alpha'),(3,'O''Neil');"
             "INSERT INTO Ownership_Branch (OwnerID, BranchID, Percentage) VALUES (1,1,40),(2,1,60),(3,3,100);"
             "INSERT INTO Ownership_Interface (OwnerID, InterfaceID, Percentage) VALUES (3,7,50);");
        Control(0, "1111", "111");
    }
    // Rewrites the control file, so a test can call it again to replace the settings made by
    // SetUp. The study period covers two years, while the tests write files for 2010 only.
    void Control(int mc, const std::string& lineFlags, const std::string& conFlags) {
        testing::WriteText(Path("SimulationControl.txt"),
                           testing::ControlText(mc, 2, "1/1/2010", "12/31/2011", "11111111", lineFlags, conFlags));
    }
    // cost(h, e): congestion cost of element e (0-based) in hour h.
    using Cost = std::function<float(int, int)>;
    // Writes k values per branch and hour, with the cost at the 1-based place costAt and 7
    // everywhere else. With costAt 0 no place matches, so the file holds no cost at all. Trial t
    // is scaled by t + 1, which makes the trials distinguishable in a sum.
    void BranchFile(const std::string& name, int k, int costAt, const Cost& cost, int trials = 1) {
        ResultBytes b;
        b.Header(2010, 1, 1, 2010, 1, 1).I32(2).Branch(101, 102, "1", 100).Branch(102, 103, "1", 100);
        // The nesting is the order of the values in the file: trial, hour, branch, then value.
        for (int t = 0; t < trials; ++t)
            for (int h = 0; h < 24; ++h)
                for (int e = 0; e < 2; ++e)
                    for (int v = 1; v <= k; ++v) b.F32(v == costAt ? cost(h, e) * static_cast<float>(t + 1) : 7.0f);
        b.Save(Path(name));
    }
    // In these three files the cost is the third value of each element's hourly group. The
    // interface, the nomogram and the first monitored line take the cost of element 0, the second
    // monitored line that of element 1.
    void OtherFiles(const Cost& cost) {
        ResultBytes i;
        i.Header(2010, 1, 1, 2010, 1, 1).I32(1).Named(7, "North");
        for (int h = 0; h < 24; ++h) i.Floats({1, 2, cost(h, 0), 0, 5, 6});
        i.Save(Path("HourlyInterface_2010.bin"));
        ResultBytes c;
        c.Header(2010, 1, 1, 2010, 1, 1).I32(1).I32(1).I32(2);
        c.I32(5).Field("Loss A", 255).I32(1).I32(101).I32(103).Field("1", 2);
        c.I32(2).Branch(101, 102, "1", 100).Branch(102, 103, "1", 100);
        for (int h = 0; h < 24; ++h) c.Floats({1, 2, cost(h, 0), 1, 2, cost(h, 1)});
        c.Save(Path("HourlyContingency_2010.bin"));
        ResultBytes n;
        n.Header(2010, 1, 1, 2010, 1, 1).I32(1).Nomogram(9, "Nomo", 50);
        for (int h = 0; h < 24; ++h) n.Floats({1, 2, cost(h, 0), 50});
        n.Save(Path("HourlyNomogram_2010.bin"));
    }
    // Gives element 0 a total of 10 x 1000 = 10000 over 10 congested hours, and element 1 nothing.
    static float TenHours(int h, int e) { return e == 0 && h < 10 ? 1000.0f : 0.0f; }

    // Serves tests that need no callbacks. It returns the report itself, so a caller that keeps a
    // reference from Rows must first hold the report in a variable.
    CongestionSummary Run(const CongestionSummarySettings& settings) {
        CongestionSummary report(db, folder.string());
        report.Run(settings);
        return report;
    }
};

TEST_F(CongestionSummaryTest, WholeSystemSumsTheFirstYearIntoFiveSheets) {
    BranchFile("HourlyBranch_2010.bin", 4, 3, TenHours);
    OtherFiles(TenHours);
    CongestionSummarySettings s;
    // The blanks around the name are expected to be gone in cell A1 of the summary.
    s.groupName = "  Group A ";
    std::vector<std::string> statuses;
    CongestionSummary report(db, folder.string());
    report.Run(s, [&](const std::string& t) { statuses.push_back(t); });
    EXPECT_TRUE(report.Errors().empty()) << report.Errors().front();
    // The closing empty text comes after the last step and is part of the expected sequence.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Processing Branch...", "Processing Interface...",
                                                  "Processing Contingency...", "Processing Nomogram...",
                                                  "Processing Summary...", ""}));
    // Monitored or recorded branches, ordered by buses; branch 3 is neither.
    const auto& branches = report.Rows(CongestionKind::Branch);
    // An assertion, not an expectation, since the lines below index both rows.
    ASSERT_EQ(branches.size(), 2u);
    EXPECT_EQ(branches[0].owner, "System");
    EXPECT_FLOAT_EQ(branches[0].cost, 10000.0f);
    EXPECT_EQ(branches[0].hours, 10);
    EXPECT_EQ(branches[1].cost, 0.0f);
    // The position is the 1-based place of the element in the result file; 0 means it was not
    // found there.
    EXPECT_EQ(branches[1].position, 2);

    const std::string path = exchange::WriteWorkbook(report.Workbook(), folder.string(), "Congestion");
    const auto sheets = testing::ReadXlsx(path);
    ASSERT_EQ(sheets.size(), 5u);
    // The summary is processed last but stands first in the workbook, so the sheet of each kind
    // starts at index 1.
    const char* names[] = {"Summary", "Branch", "Interface", "Contingency", "Nomogram"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sheets[static_cast<std::size_t>(i)].first, names[i]);
    auto summary = sheets[0].second;
    EXPECT_EQ(summary["A1"], "Group A");
    EXPECT_EQ(summary["B2"], "M$");
    EXPECT_EQ(summary["A5"], "Branch_Congestion_Cost");
    // The summary is in millions: 10000 / 1000000 = 0.01.
    EXPECT_DOUBLE_EQ(std::stod(summary["B5"]), 0.01);
    EXPECT_DOUBLE_EQ(std::stod(summary["B3"]), 0.01);  // interface
    EXPECT_DOUBLE_EQ(std::stod(summary["B4"]), 0.01);  // the first monitored line only costs
    EXPECT_DOUBLE_EQ(std::stod(summary["B6"]), 0.01);
    // Column A bold and italic, the figures beside it plain.
    for (const char* cell : {"A1", "A3", "A4", "A5", "A6"}) EXPECT_EQ(summary[std::string(cell) + "@font"], "bi") << cell;
    // Plain cells have no font key. These checks use count because operator[] would insert the key
    // it looks for.
    EXPECT_EQ(summary.count("B5@font"), 0u);
    EXPECT_EQ(summary.count("B2@font"), 0u);
    EXPECT_EQ(sheets[1].second.at("A1@font"), "bi");  // the header row of an element sheet
    EXPECT_EQ(sheets[1].second.count("A2@font"), 0u);
    auto branch = sheets[1].second;
    EXPECT_EQ(branch["A1"], "FromBusName");
    EXPECT_EQ(branch["I1"], "Congestion Hours (Hrs)");
    EXPECT_EQ(branch["A2"], "A");
    EXPECT_EQ(branch["B2"], "101");
    EXPECT_EQ(branch["F2"], "System");
    EXPECT_EQ(branch["G2"], "100");
    // Element sheets show the cost in thousands, so 10000 appears as 10.
    EXPECT_DOUBLE_EQ(std::stod(branch["H2"]), 10.0);
    EXPECT_EQ(branch["I2"], "10");
    auto contingency = sheets[3].second;
    EXPECT_EQ(contingency["A2"], "Loss A");
    EXPECT_EQ(contingency["A3"], "Loss A");
    // The contingency has one row per monitored line: the first is congested in 10 hours, the
    // second in none.
    EXPECT_EQ(contingency["J2"], "10");
    EXPECT_EQ(contingency["J3"], "0");

    // A second run gives the same rows, not doubled ones.
    report.Run(s);
    EXPECT_EQ(report.Rows(CongestionKind::Branch).size(), 2u);
    EXPECT_FLOAT_EQ(report.Rows(CongestionKind::Branch)[0].cost, 10000.0f);
}

TEST_F(CongestionSummaryTest, OwnersShareTheCostAndNamesAreBound) {
    BranchFile("HourlyBranch_2010.bin", 4, 3, TenHours);
    OtherFiles(TenHours);
    CongestionSummarySettings s;
    s.ownerReport = true;
    s.owners = {"Beta", "Alpha", "O'Neil"};
    // The owners are given as Beta, Alpha, O'Neil, but the rows come back sorted by name.
    const CongestionSummary report = Run(s);
    EXPECT_TRUE(report.Errors().empty());
    const auto& rows = report.Rows(CongestionKind::Branch);
    // Branch 101-102 split 60/40, sorted by owner; branch 3 owned but not in the file.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].owner, "Alpha");
    EXPECT_FLOAT_EQ(rows[0].percentage, 60.0f);
    EXPECT_FLOAT_EQ(rows[0].cost, 6000.0f);
    EXPECT_EQ(rows[1].owner, "Beta");
    EXPECT_FLOAT_EQ(rows[1].cost, 4000.0f);
    // Only the cost is divided by the shares, 10000 into 6000 and 4000; both owners keep the full
    // 10 hours.
    EXPECT_EQ(rows[0].hours, 10);
    EXPECT_EQ(rows[1].hours, 10);
    EXPECT_EQ(rows[2].owner, "O'Neil");
    EXPECT_EQ(rows[2].position, 0);
    EXPECT_EQ(rows[2].cost, 0.0f);
    const auto& iface = report.Rows(CongestionKind::Interface);
    ASSERT_EQ(iface.size(), 1u);
    // The 50 percent share of the interface's 10000.
    EXPECT_FLOAT_EQ(iface[0].cost, 5000.0f);
    // No shares of contingencies or nomograms: empty sheets, 0 in the summary.
    EXPECT_TRUE(report.NoRows(CongestionKind::Contingency));
    EXPECT_TRUE(report.NoRows(CongestionKind::Nomogram));
    EXPECT_TRUE(report.Workbook().Sheets()[3].Cells().empty());
    // Cell takes row and column, so (6, 2) is B6, the nomogram total, and (5, 2) is B5, where the
    // owners' 6000 and 4000 add up to 0.01 again.
    EXPECT_EQ(report.Workbook().Sheets()[0].Cell(6, 2)->number, 0.0);
    EXPECT_DOUBLE_EQ(report.Workbook().Sheets()[0].Cell(5, 2)->number, 0.01);

    EXPECT_EQ(CongestionSummary::CheckSettings({true, {}, ""}), "Please selected at least one owner.");
    // An owner report with no owners is refused with an exception, not recorded in Errors.
    EXPECT_THROW(Run({true, {}, ""}), std::runtime_error);
}

TEST_F(CongestionSummaryTest, RecordedVariablesMonteCarloAndNegativeHours) {
    struct Case {
        std::string lineFlags;
        int k, costAt;
        float expected;
    };
    // Cost is value 3 of the recorded ones; not recorded: 0 everywhere.
    const Case cases[] = {{"1111", 4, 3, 10000}, {"0011", 2, 1, 10000}, {"1101", 3, 0, 0}};
    // Each flag set adds one value per branch and hour, so the cost moves with the flags before
    // it: third under 1111, first under 0011. Under 1101 it is absent, and taking a neighbouring
    // value instead would give 24 x 7 = 168, not 0.
    for (const Case& c : cases) {
        Control(0, c.lineFlags, "111");
        BranchFile("HourlyBranch_2010.bin", c.k, c.costAt, TenHours);
        const CongestionSummary report = Run({});
        ASSERT_FALSE(report.Rows(CongestionKind::Branch).empty());
        EXPECT_FLOAT_EQ(report.Rows(CongestionKind::Branch)[0].cost, c.expected) << c.lineFlags;
    }
    // Monte Carlo: the _MonteCarlo file, first trial only (trial 2 doubles).
    Control(1, "1111", "111");
    // Trial 1 sums to 10000 and trial 2 to 20000, so averaging would give 15000 and adding 30000.
    // The plain file of the last case above is still in the folder but holds only sevens.
    BranchFile("HourlyBranch_2010_MonteCarlo.bin", 4, 3, TenHours, 2);
    EXPECT_FLOAT_EQ(Run({}).Rows(CongestionKind::Branch)[0].cost, 10000.0f);
    // Negative hours lower the sum but are not congested.
    Control(0, "1111", "111");
    // Four hours at -500 and six at 1000 give -2000 + 6000 = 4000, with 6 congested hours.
    BranchFile("HourlyBranch_2010.bin", 4, 3, [](int h, int e) { return e ? 0.0f : (h < 4 ? -500.0f : h < 10 ? 1000.0f : 0.0f); });
    const CongestionSummary report = Run({});
    EXPECT_FLOAT_EQ(report.Rows(CongestionKind::Branch)[0].cost, 4000.0f);
    EXPECT_EQ(report.Rows(CongestionKind::Branch)[0].hours, 6);
}

TEST_F(CongestionSummaryTest, AMissingFileIsReportedPerKindAndTheRunGoesOn) {
    BranchFile("HourlyBranch_2010.bin", 4, 3, TenHours);
    CongestionSummary report(db, folder.string());
    // Each kind's error is told when the kind fails, before the next kind.
    std::vector<std::string> events;
    // Both callbacks append to one list, which shows how statuses and errors interleave. Errors
    // are cut at the first colon to leave out the variable detail.
    report.Run({}, [&](const std::string& t) { events.push_back(t); },
               [&](const std::string& e) { events.push_back(e.substr(0, e.find(':'))); });
    EXPECT_EQ(events, (std::vector<std::string>{"Processing Branch...", "Processing Interface...", "InterfaceExport Error",
                                                "Processing Contingency...", "Export_Contingency Error",
                                                "Processing Nomogram...", "Export_Nomogram Error",
                                                "Processing Summary...", ""}));
    ASSERT_EQ(report.Errors().size(), 3u);
    // VB's description of the missing file, what we know of it in brackets.
    EXPECT_EQ(report.Errors()[0].rfind("InterfaceExport Error: File not found (", 0), 0u) << report.Errors()[0];
    EXPECT_NE(report.Errors()[0].find("HourlyInterface_2010.bin"), std::string::npos);
    // Searching with rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(report.Errors()[1].rfind("Export_Contingency Error: ", 0), 0u);
    EXPECT_EQ(report.Errors()[2].rfind("Export_Nomogram Error: ", 0), 0u);
    // The branch total still reaches the summary although the three other kinds failed.
    EXPECT_DOUBLE_EQ(report.Workbook().Sheets()[0].Cell(5, 2)->number, 0.01);
}

TEST_F(CongestionSummaryTest, MonitoredLineCircuitsMatchTrimmedFromTheFileAsStoredInTheCase) {
    struct Case {
        const char* stored;  // Branch.CKT of both monitored branches
        const char* file;    // circuit of both monitored lines in the file
        std::int64_t first, second;
    };
    const Case cases[] = {
        {"1", "1", 1, 2},
        {"1", "1 ", 1, 2},   // blank-padded in the file
        {"1", " 1", 1, 2},
        {"1 ", "1", 0, 0},   // the case's circuit is not trimmed
        {"2", "1 ", 0, 0},
    };
    // Only the contingency file is written here, so the other kinds have nothing to read; the test
    // looks at the contingency rows alone.
    for (const Case& c : cases) {
        Exec("UPDATE Branch SET CKT='" + std::string(c.stored) + "';");
        ResultBytes f;
        // The second number is 0 because the contingency lists no outaged element, matching the 0
        // after its name; OtherFiles has 1 in both places.
        f.Header(2010, 1, 1, 2010, 1, 1).I32(1).I32(0).I32(2);
        f.I32(5).Field("Loss A", 255).I32(0);
        f.I32(2).Branch(101, 102, c.file, 100).Branch(102, 103, c.file, 100);
        // The lines differ in hours and cost, 3 x 100 and 5 x 10 = 50, so a mix-up of the two
        // would show.
        for (int h = 0; h < 24; ++h) f.Floats({1, 2, h < 3 ? 100.0f : 0.0f, 1, 2, h < 5 ? 10.0f : 0.0f});
        f.Save(Path("HourlyContingency_2010.bin"));
        CongestionSummary report(db, folder.string());
        report.Run({});
        const auto& rows = report.Rows(CongestionKind::Contingency);
        // Both rows exist even when no circuit matches; they then carry position 0, no hours and
        // no cost.
        ASSERT_EQ(rows.size(), 2u) << c.stored << "|" << c.file;
        EXPECT_EQ(rows[0].position, c.first) << c.stored << "|" << c.file;
        EXPECT_EQ(rows[1].position, c.second) << c.stored << "|" << c.file;
        EXPECT_EQ(rows[0].hours, c.first ? 3 : 0) << c.stored << "|" << c.file;
        EXPECT_FLOAT_EQ(rows[1].cost, c.second ? 50.0f : 0.0f) << c.stored << "|" << c.file;
    }
}

}  // namespace
}  // namespace tq::app
