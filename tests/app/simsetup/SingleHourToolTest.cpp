/*
 * Checks the analysis of one hour of a finished simulation: the hour arithmetic, the number texts,
 * the pick lists, and the LMP and flow reports written as CSV. The fixture builds a small case of
 * binary files in which a single hour holds meaningful values and the others hold a filler, so a
 * read from the wrong record shows up in the report. Tests Open a tool, which fills the lists, set
 * date and clock, and pass a report the positions picked from those lists. Expected products can
 * be worked out by hand from the fixture's shift-factor matrix.
 */
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "BinaryFixture.h"
#include "SimsetupFixture.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

namespace tq::app::testing {
namespace {

TEST(SingleHourHours, ClockAndRecordArithmetic) {
    // Hours of the day count from 1 to 24, so 12 AM is hour 1, 12 PM is hour 13 and 11 PM is hour
    // 24.
    EXPECT_EQ(AnalysisHourOfDay(12, false), 1);
    EXPECT_EQ(AnalysisHourOfDay(12, true), 13);
    EXPECT_EQ(AnalysisHourOfDay(11, true), 24);
    EXPECT_EQ(AnalysisHourOfYear(1, 1, 2021, 12, false), 1);
    // The last hour of a leap year: 366 * 24 = 8784.
    EXPECT_EQ(AnalysisHourOfYear(12, 31, 2020, 11, true), 8784);
    const results::DateHeader y2020{2020, 6, 1, 2020, 12, 31};
    // Record indexes start at 0 on the header's first day, not on 1 January, so 2 June is record
    // 24 of a file that begins on 1 June.
    EXPECT_EQ(HourRecordIndex(y2020, 6, 1, 2020, 1, 1), 0);
    EXPECT_EQ(HourRecordIndex(y2020, 6, 2, 2020, 1, 1), 24);
    // A day before the file starts has no record; it must not come back as a negative index.
    EXPECT_EQ(HourRecordIndex(y2020, 5, 31, 2020, 1, 1), std::nullopt);
    const results::DateHeader y2021{2021, 1, 1, 2021, 12, 31};
    EXPECT_EQ(HourRecordIndex(y2021, 1, 1, 2021, 1, 1), 0);
    // Trials follow one another in the file. June to December has 214 days, so hour 1 of trial 2
    // is record 214 * 24 = 5136.
    EXPECT_EQ(HourRecordIndex(y2020, 6, 1, 2020, 1, 2), 5136);  // 214 days a trial
}

// Singles keep seven significant digits: 1234567 is written out, while 12345678 is rounded and
// takes an exponent. On the small side 0.0001 stays in plain form and 0.000015 becomes 1.5E-05.
TEST(GeneralNumberTest, SingleAndDouble) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {{230.0f, "230"}, {13.8f, "13.8"}, {0.000015f, "1.5E-05"}, {-30.0f, "-30"}, {0.25f, "0.25"},
                 {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"}, {0.0001f, "0.0001"}};
    for (const Case& c : cases) EXPECT_EQ(GeneralSingle(c.v), c.text);
    // Doubles keep 15 digits. The flow report tests expect the same figure for the phase shifter.
    EXPECT_EQ(GeneralDouble(2 * 3.14159 / 1.8 / 0.05), "69.8131111111111");
}

class SingleHourToolTest : public SimsetupFixture {
protected:
    void SetUp() override {
        SimsetupFixture::SetUp();
        FillCleanCase();
        db::Connection& c = context.CaseConnection;
        // Open takes the year from this date, and the year selects the _2021 files written below.
        c.Execute("UPDATE SimulationControl SET Value = '1/1/2021' WHERE Name = 'Simulation Start Date'");
        // The phase shifter's own branch. Its circuit "2" links it to the shifter entry in
        // HourlyShifter_2021.bin, and its X of 0.05 goes into the reported flow.
        c.Execute("INSERT INTO Branch (FromBus, ToBus, CKT, Status, X, PhaseShiftUB, PhaseShiftLB) "
                  "VALUES (100, 200, '2', -1, 0.05, 30, -30)");
        const std::string cp = context.CasePath;
        // The selection lines decide which report sections have data:
        // FlowSectionsReadTheRunsSettingsWhenTheyRun cuts the last two off and loses the generator
        // and area rows.
        WriteFile(cp + "/SimulationControl.txt",
                  "\"Monte Carlo Simulation\" 0\r\n\"Hour Var Selection Line\" 1111\r\n"
                  "\"Hour Var Selection Con. Mon. Line\" 111\r\n"
                  "\"Hour Var Selection Generator\" 00001000000000000000000000\r\n"
                  "\"Hour Var Selection ARZ\" 0000001000000000000000000000\r\n");
        WriteGSF(cp + "/GSF.bin", "Path1");
        // Two days, 48 hours; the analysed hour is 2 January 12:00 PM, record 36.
        auto hourly = [&](const std::string& name, const std::function<void(Bytes&)>& dir, int perHour,
                          const std::function<void(Bytes&)>& hour) {
            Bytes b;
            b.Header(2021, 1, 1, 2021, 1, 2);
            dir(b);
            // Records have no index or marker, so perHour must equal the number of floats that the
            // hour callback writes; otherwise the records after number 36 would shift.
            for (int i = 0; i < 48; ++i) {
                // 2 January 12:00 PM is hour 13 of the second day: 24 + 13 - 1 = 36.
                if (i == 36) {
                    hour(b);
                } else {
                    // 99 appears in no expected report line, so a value taken from a neighbouring
                    // hour is easy to recognise.
                    for (int k = 0; k < perHour; ++k) b.F32(99.0f);
                }
            }
            b.Save(cp + "/" + name);
        };
        // Three branches with four floats each. The second float of a group is the shadow price in
        // the LMP report: -5 for the first and 3 for the third. The middle branch has 0 and gets
        // no line.
        hourly("HourlyBranch_2021.bin",
               [](Bytes& b) {
                   b.I32(3);
                   b.I32(100).I32(200).Field("1", 2).F32(500);
                   b.I32(100).I32(300).Field("1", 2).F32(500);
                   b.I32(300).I32(400).Field("1", 2).F32(500);
               },
               12, [](Bytes& b) { b.F32(10).F32(-5).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(3).F32(0).F32(0); });
        // Two entries with six floats each. Only the ramp entry has a price, 7, and it finds its
        // shift factors in the row named Path1.
        hourly("HourlyInterface_2021.bin",
               [](Bytes& b) { b.I32(2).I32(1).Field("Path1", 50).I32(2).Field("Path1_3_Ramp", 50); }, 12,
               [](Bytes& b) { b.F32(1).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1).F32(7).F32(0).F32(0).F32(0).F32(0); });
        hourly("HourlyNomogram_2021.bin", [](Bytes& b) { b.I32(1).I32(1).Field("N1", 50).F32(100); }, 4,
               [](Bytes& b) { b.F32(1).F32(2).F32(0).F32(0); });
        Bytes none;
        none.Header(2021, 1, 1, 2021, 1, 2).I32(0).I32(0).I32(0);
        none.Save(cp + "/HourlyContingency_2021.bin");
        // Of the two floats, the flow report uses the second, 50.
        hourly("HourlyGenerator_2021.bin", [](Bytes& b) { b.I32(1).Field("G1", 20).I32(100).Field("1", 2); }, 2,
               [](Bytes& b) { b.F32(20).F32(50); });
        hourly("HourlyArea_2021.bin", [](Bytes& b) { b.I32(1).I32(1).Field("A1", 20).Field("R1", 20); }, 1,
               [](Bytes& b) { b.F32(120); });
        hourly("HourlyDCLine_2021.bin", [](Bytes& b) { b.I32(0); }, 0, [](Bytes&) {});
        hourly("HourlyShifter_2021.bin",
               [](Bytes& b) { b.I32(1).I32(100).I32(200).Field("2", 2).F32(30).F32(-30).F32(0).F32(0); }, 4,
               [](Bytes& b) { b.F32(2).F32(0).F32(0).F32(0); });
        // No hourly floats follow the directory; the bus list needs only the numbers, names and
        // voltages.
        hourly("HourlyBus_2021.bin",
               [](Bytes& b) { b.I32(2).I32(100).F32(230).Field("B100", 20).I32(200).F32(13.8f).Field("B200", 20); }, 0,
               [](Bytes&) {});
    }

    // One line (circuit "1", NUL, junk), one interface, one nomogram; buses
    // 100 and 200, a phase shifter and area A1. Row r, column c holds
    // r + c / 10, the line's area column 0.25.
    void WriteGSF(const std::string& path, const std::string& interfaceName, const std::string& areaName = "A1") {
        Bytes b;
        b.I32(1).I32(0).I32(1).I32(1).I32(0).I32(1).I32(2).I32(0).I32(1).I32(1);
        // The explicit length keeps the NUL and the character behind it in the string. A reader
        // has to stop at the NUL to get the row name "100_200_1".
        b.I32(100).Field("B100", 20).I32(200).Field("B200", 20).Field(std::string("1\0X", 3), 3);
        b.Field(interfaceName, 50);
        b.Field("N1", 50);
        b.I32(100).Field("B100", 20).F32(230);
        b.I32(200).Field("B200", 20).F32(13.8f);
        b.I32(100).Field("B100", 20).I32(200).Field("B200", 20).Field("2", 3);
        b.Field(areaName, 20).Field("R1", 20);
        // Written row by row: line, interface, nomogram. The columns are bus 100, bus 200, the
        // phase shifter and the area, so the nomogram's factor at bus 100 is 2 and the line's
        // factor for the shifter is 0.2.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) b.F32(r == 0 && c == 3 ? 0.25f : static_cast<float>(r) + c / 10.0f);
        b.Save(path);
    }

    // Splits a report at its CRLFs. The text must end with one, because the next start is computed
    // from the position of the ending just found.
    std::vector<std::string> Lines(const std::string& path) {
        std::vector<std::string> out;
        const std::string t = ReadFile(path);
        std::size_t p = 0;
        while (p < t.size()) {
            const auto e = t.find("\r\n", p);
            out.push_back(t.substr(p, e - p));
            p = e + 2;
        }
        return out;
    }
};

TEST_F(SingleHourToolTest, ListsAndDirectory) {
    SingleHourTool tool(context.CaseConnection, context.CasePath);
    tool.Open();
    EXPECT_EQ(tool.year, 2021);
    ASSERT_EQ(tool.lmpList.size(), 2u);
    EXPECT_EQ(tool.lmpList[1].line, "200      B200  13.8 kV");
    ASSERT_EQ(tool.flowList.size(), 3u);
    EXPECT_EQ(tool.flowList[0].line, "100 _ 200 _ 1");
    // An empty string means that no error occurred. The call replaces the list, so the three
    // branches give way to the two interface entries.
    EXPECT_EQ(tool.FillFlowList("Interface"), "");
    EXPECT_EQ(tool.flowList.size(), 2u);
    EXPECT_EQ(TrialChoices(tool.Settings()), std::vector<std::string>{"1"});
    RunSettings mc;
    mc.monteCarlo = true;
    mc.trials = 3;
    // "All" is offered only when there is more than one trial to combine; a Monte Carlo run with a
    // single trial lists just "1".
    EXPECT_EQ(TrialChoices(mc), (std::vector<std::string>{"1", "2", "3", "All"}));
    mc.trials = 1;
    EXPECT_EQ(TrialChoices(mc), std::vector<std::string>{"1"});

    GSFDirectory dir;
    std::string error;
    ASSERT_TRUE(dir.Load(context.CasePath + "/GSF.bin", error)) << error;
    EXPECT_EQ(dir.rows, (std::vector<std::string>{"100_200_1", "Path1", "N1"}));
    EXPECT_EQ(dir.columns[0], "Bus:100      B100  230");
    EXPECT_EQ(dir.columns[2], "PAR:100_200_2");
    // Looked up by bus number, not by position; a bus that the file does not hold gives -1.
    EXPECT_EQ(dir.BusColumn(200), 1);
    EXPECT_EQ(dir.BusColumn(300), -1);
    EXPECT_EQ(dir.FindRow("Path2", 1, 2), -1);
    // A shortened file must be noticed as changed, and loading it must return false instead of
    // accepting part of a directory.
    fs::resize_file(context.CasePath + "/GSF.bin", 100);
    EXPECT_FALSE(dir.IsCurrent(context.CasePath + "/GSF.bin"));
    EXPECT_FALSE(dir.Load(context.CasePath + "/GSF.bin", error));
}

TEST_F(SingleHourToolTest, HourlyShiftFactorFile) {
    EXPECT_EQ(SelectGSFFile(context.CasePath, 2021, 7, 4, 13), "GSF.bin");
    // An empty file is enough, since the selection goes by name and existence. The name carries
    // year, month, day and hour without leading zeros, and another hour of the same day falls back
    // to GSF.bin.
    WriteFile(context.CasePath + "/GSF_2021-7-4-13.bin", "");
    EXPECT_EQ(SelectGSFFile(context.CasePath, 2021, 7, 4, 13), "GSF_2021-7-4-13.bin");
    EXPECT_EQ(SelectGSFFile(context.CasePath, 2021, 7, 4, 14), "GSF.bin");
    // Ten items are still accepted, eleven are not; the flag only changes which analysis the
    // message names.
    EXPECT_EQ(SingleHourTool::CheckTicks(10, true), std::nullopt);
    EXPECT_EQ(SingleHourTool::CheckTicks(11, true), "Please select ten or less items at a time for LMP congestion analysis.");
    EXPECT_EQ(SingleHourTool::CheckTicks(11, false), "Please select ten or less items at a time for flow analysis.");
}

TEST_F(SingleHourToolTest, LMPReport) {
    SingleHourTool tool(context.CaseConnection, context.CasePath);
    tool.Open();
    tool.month = 1, tool.day = 2, tool.clock = 12, tool.pm = true;
    std::vector<SingleHourTool::Notice> msgs;
    const std::string out = context.CasePath + "/LMP_Report.csv";
    // Position 0 of the list is bus 100, so every factor in this report comes from the first
    // matrix column.
    ASSERT_TRUE(tool.WriteLMPReport(out, {0}, msgs));
    EXPECT_TRUE(msgs.empty()) << msgs.front().text;
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "LMP Analysis     on 1/2/2021 at 12:00 PM");
    EXPECT_EQ(lines[4], ", , , ,B100(100) ,B100(100) ,");
    EXPECT_EQ(lines[5], "Constraint Name,Type,Long Name,Shadow Price ($/MWh),GSF,LMP_Congestion,");
    // The price times the factor is the congestion part: -5 * 0 = 0 here, 7 * 1 = 7 for the
    // interface and 2 * 2 = 4 for the nomogram.
    EXPECT_EQ(lines[6], "100_200_1,Branch,B100_100 TO B200_200 1,-5,0,0");
    // This branch has a price but no row in the shift-factor file, so the line stops after the
    // price and has no factor or product.
    EXPECT_EQ(lines[7], "not found,Branch,300_400_1,3");
    EXPECT_EQ(lines[8], "Path1,Interface,Path1_3_Ramp,7,1,7");
    // Found in its row although the hourly interface file holds one entry
    // (the ramp) more than the shift-factor file has interface rows.
    EXPECT_EQ(lines[9], "N1,Nomogram,N1,2,2,4");
}

// A constraint line names its row as the shift-factor file holds it: a row
// name with trailing blanks is found by its trimmed text and written whole.
TEST_F(SingleHourToolTest, LMPReportWritesTheRowNameAsStored) {
    // Only the stored name changes; the hourly interface file still leads to the plain "Path1".
    WriteGSF(context.CasePath + "/GSF.bin", "Path1   ");
    SingleHourTool tool(context.CaseConnection, context.CasePath);
    tool.Open();
    tool.month = 1, tool.day = 2, tool.clock = 12, tool.pm = true;
    std::vector<SingleHourTool::Notice> msgs;
    const std::string out = context.CasePath + "/LMP_Report.csv";
    ASSERT_TRUE(tool.WriteLMPReport(out, {0}, msgs));
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[8], "Path1   ,Interface,Path1_3_Ramp,7,1,7");
}

TEST_F(SingleHourToolTest, FlowReportAndDirectoryReread) {
    SingleHourTool tool(context.CaseConnection, context.CasePath);
    tool.Open();
    tool.month = 1, tool.day = 2, tool.clock = 12, tool.pm = true;
    std::vector<SingleHourTool::Notice> msgs;
    const std::string out = context.CasePath + "/Flow_Report.csv";
    // Positions 0 and 2 are branches 100_200_1 and 300_400_1. Each takes two columns, factor and
    // product, which is why the heading repeats their names.
    ASSERT_TRUE(tool.WriteFlowReport(out, {0, 2}, msgs));
    EXPECT_TRUE(msgs.empty()) << msgs.front().text;
    auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Flow Analysis      on 1/2/2021 at 12:00 PM");
    EXPECT_EQ(lines[4], ", , , , 100_200_1 ,100_200_1 ,300_400_1 ,300_400_1 ,");
    EXPECT_EQ(lines[6], "Bus:100      B100  230,Generator,G1,50,0,0,not found,,");
    // Load counts as negative injection: 120 becomes -120, and -120 * 0.25 = -30.
    EXPECT_EQ(lines[7], "Area:A1,Area,A1,-120,0.25,-30,not found,,");
    // With a shift of 2 and X 0.05, the flow is 2 * 3.14159 / 1.8 / 0.05 = 69.81. The product ends
    // in 4302815 instead of a row of twos because the factor 0.2 is stored as a 32-bit float,
    // slightly above 0.2.
    EXPECT_EQ(lines[8], "PAR:100_200_2,Shifter,100_200_2,69.8131111111111,0.2,13.9626224302815,not found,,");

    // A changed file is read again: the interface row now has another name.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Path9 is as long as Path1, so the file keeps its size; the pause before it gives the new
    // file a later modification time.
    WriteGSF(context.CasePath + "/GSF.bin", "Path9");
    // The list now holds interfaces, so position 0 is Path1, which the rewritten file no longer
    // has.
    tool.FillFlowList("Interface");
    ASSERT_TRUE(tool.WriteFlowReport(out, {0}, msgs));
    lines = Lines(out);
    EXPECT_EQ(lines[6], "Bus:100      B100  230,Generator,G1,50,not found,,");
    EXPECT_EQ(tool.Directory().rows[1], "Path9");
}

// A load area whose name holds ":" finds its column by the whole name and
// shows the part after the ":".
TEST_F(SingleHourToolTest, AreaNameWithAColon) {
    WriteGSF(context.CasePath + "/GSF.bin", "Path1", "A:1");
    Bytes b;
    b.Header(2021, 1, 1, 2021, 1, 2).I32(1).I32(1).Field("A:1", 20).Field("R1", 20);
    // One float per hour, again with the real value at record 36 only.
    for (int i = 0; i < 48; ++i) b.F32(i == 36 ? 120.0f : 99.0f);
    b.Save(context.CasePath + "/HourlyArea_2021.bin");
    SingleHourTool tool(context.CaseConnection, context.CasePath);
    tool.Open();
    tool.month = 1, tool.day = 2, tool.clock = 12, tool.pm = true;
    std::vector<SingleHourTool::Notice> msgs;
    const std::string out = context.CasePath + "/Flow_Report.csv";
    ASSERT_TRUE(tool.WriteFlowReport(out, {0}, msgs));
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 9u);
    // The first column keeps the full column label, "Area:" plus "A:1"; the third shows just "1".
    EXPECT_EQ(lines[7], "Area:A:1,Area,1,-120,0.25,-30,");
}

// The flow sections read SimulationControl.txt when they run: generator keys
// count only where the line holds 1; a phase shifter's reactance is that of
// the branch whose circuit matches in its first two characters.
TEST_F(SingleHourToolTest, FlowSectionsReadTheRunsSettingsWhenTheyRun) {
    SingleHourTool tool(context.CaseConnection, context.CasePath);
    tool.Open();
    tool.month = 1, tool.day = 2, tool.clock = 12, tool.pm = true;
    // "2 A" and the shifter's "2" agree in their first two characters once the shorter one is
    // padded with a blank, so X is still found.
    context.CaseConnection.Execute("UPDATE Branch SET CKT = '2 A' WHERE PhaseShiftUB <> 0");
    const std::string out = context.CasePath + "/Flow_Report.csv";
    const std::string control = ReadFile(context.CasePath + "/SimulationControl.txt");
    struct Case {
        const char* keyLine;  // the generator key line of the file (none: empty)
        bool listsKey;        // the key list was read elsewhere as set
    };
    // The two sources are set against each other: first the tool is told to use keys while the
    // file has no such line, then the file holds 2 while the tool is told not to. Neither may turn
    // keys on, so both passes expect the plain name G1.
    for (const Case& c : {Case{"", true}, Case{"\"Save Generator Key for Output\" 2\r\n", false}}) {
        // Built from the saved text each time, so the key line of one pass does not stay for the
        // next.
        WriteFile(context.CasePath + "/SimulationControl.txt", control + c.keyLine);
        tool.UseSaveGeneratorKey(c.listsKey);
        std::vector<SingleHourTool::Notice> msgs;
        ASSERT_TRUE(tool.WriteFlowReport(out, {0}, msgs));
        EXPECT_TRUE(msgs.empty()) << c.keyLine << msgs.front().text;
        const auto lines = Lines(out);
        ASSERT_EQ(lines.size(), 9u) << c.keyLine;
        EXPECT_EQ(lines[6], "Bus:100      B100  230,Generator,G1,50,0,0,") << c.keyLine;
        EXPECT_EQ(lines[8], "PAR:100_200_2,Shifter,100_200_2,69.8131111111111,0.2,13.9626224302815,") << c.keyLine;
    }
    // Neither generation nor served load selected: their sections are empty.
    WriteFile(context.CasePath + "/SimulationControl.txt",
              control.substr(0, control.find("\"Hour Var Selection Generator\"")));
    std::vector<SingleHourTool::Notice> msgs;
    ASSERT_TRUE(tool.WriteFlowReport(out, {0}, msgs));
    const auto lines = Lines(out);
    // Six heading lines and the phase shifter's row, which does not depend on the lines that were
    // cut off.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6].rfind("PAR:", 0), 0u) << lines[6];
}

// The lists read the hourly files of the year of the last analysis: a picked
// date of another year changes them only once an analysis has run.
TEST_F(SingleHourToolTest, ListsKeepTheYearOfTheLastAnalysis) {
    const std::string cp = context.CasePath;
    Bytes bus;
    // A different bus, 300, so the text of the list tells which year's file was read.
    bus.Header(2022, 1, 1, 2022, 1, 2).I32(1).I32(300).F32(115).Field("B300", 20);
    bus.Save(cp + "/HourlyBus_2022.bin");
    SingleHourTool tool(context.CaseConnection, cp);
    tool.Open();
    ASSERT_EQ(tool.lmpList.size(), 2u);
    // Sets only the picked date. analysisYear still stands at 2021, so the refill below reads the
    // old file again.
    tool.year = 2022, tool.month = 1, tool.day = 1;
    EXPECT_EQ(tool.FillLMPList("Bus"), "");
    ASSERT_EQ(tool.lmpList.size(), 2u);
    EXPECT_EQ(tool.lmpList[0].line, "100      B100  230 kV");
    std::vector<SingleHourTool::Notice> msgs;
    // The result is not checked: what matters is that running the analysis moves analysisYear to
    // 2022, even with nothing picked.
    tool.WriteLMPReport(cp + "/LMP_Report.csv", {}, msgs);
    EXPECT_EQ(tool.analysisYear, 2022);
    EXPECT_EQ(tool.FillLMPList("Bus"), "");
    ASSERT_EQ(tool.lmpList.size(), 1u);
    EXPECT_EQ(tool.lmpList[0].line, "300      B300  115 kV");
}

// "All" names no single trial: every section of a report fails with its
// error box, and the report keeps its heading.
TEST_F(SingleHourToolTest, AllTrialsFailEverySection) {
    const std::string cp = context.CasePath;
    // Three trials make "All" a possible choice. Monte Carlo runs read files with _MonteCarlo in
    // the name, which the loop below provides.
    WriteFile(cp + "/SimulationControl.txt", "\"Monte Carlo Simulation\" 1\r\n\"Number of Monte Carlo Trials\" 3\r\n"
                                             "\"Hour Var Selection Line\" 1111\r\n");
    for (const auto& entry : fs::directory_iterator(cp)) {
        const std::string name = entry.path().filename().string();
        // "_2021.bin" has nine characters, so the size test keeps size() - 9 from wrapping around.
        // Copies end in _MonteCarlo.bin and fail the comparison, so it does not matter if the
        // iterator meets files added during the loop. HourlyArea_2021.bin, for example, is copied
        // to HourlyArea_2021_MonteCarlo.bin.
        if (name.rfind("Hourly", 0) == 0 && name.size() > 8 && name.substr(name.size() - 9) == "_2021.bin")
            fs::copy_file(entry.path(), cp + "/" + name.substr(0, name.size() - 4) + "_MonteCarlo.bin");
    }
    SingleHourTool tool(context.CaseConnection, cp);
    tool.Open();
    // Trial 0 stands for "All"; single trials count from 1.
    tool.month = 1, tool.day = 2, tool.clock = 12, tool.pm = true, tool.trial = 0;
    std::vector<SingleHourTool::Notice> msgs;
    // Returns true although each section with data fails: errors in a section are reported through
    // msgs, and the file is still written.
    ASSERT_TRUE(tool.WriteLMPReport(context.CasePath + "/LMP_Report.csv", {0}, msgs));
    ASSERT_EQ(msgs.size(), 3u);  // branch, interface, nomogram (no contingency has rows)
    for (const auto& m : msgs) {
        EXPECT_EQ(m.text.rfind("Error: ", 0), 0u) << m.text;
        EXPECT_NE(m.text.find("'All'"), std::string::npos) << m.text;
        EXPECT_EQ(m.icon, MsgIcon::None);
    }
    // Just the six heading lines that precede the first constraint line in a normal report.
    EXPECT_EQ(Lines(context.CasePath + "/LMP_Report.csv").size(), 6u);
}

}  // namespace
}  // namespace tq::app::testing
