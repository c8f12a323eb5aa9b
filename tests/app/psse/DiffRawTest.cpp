// The RAW change report: identities of buses, loads, generators and branches
// of a file against the open case, written to DataDiffReport_PSSE.csv.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/psse/DiffWithPSSE.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/PSSEReader.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/RawFixtures.h"

using namespace tq::exchange;
using rawfix::File;

namespace {

const char* kBuses = "101,'BUS A',138.0,3,0,0,1,1,1,1.0,0.0,1\n"
                     "102,'BUS B',138.0,1,0,0,1,1,1,1.0,0.0,1\n"
                     "103,'BUS C',69.0,1,0,0,1,1,1,1.0,0.0,1\n";
const char* kXfmr3 = "101,102,103,'X ',1,1,1,0,0,2,'Y',1,1,1\n"
                     "0.01,0.1,100,0.01,0.1,100,0.01,0.1,100,1,0\n"
                     "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                     "1,138,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n"
                     "1,69,0,100,100,100,0,0,1.1,0.9,1.1,0.9,33,0,0,0\n";
const char* kDC = "7,1,5.0,-250,500,0,0,0,'R',0,20,1\n"
                  "101,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                  "103,2,30,5,0,0,0,0,0,0,0,0,0,0,0,0,0\n";

std::string Case30(const char* loads, const char* gens, const char* lines, int version = 30) {
    std::map<rawfix::Section, std::string> s{{rawfix::Bus, kBuses},
                                             {rawfix::Load, loads},
                                             {rawfix::Generator, gens},
                                             {rawfix::Branch, lines},
                                             {rawfix::TwoTermDC, kDC}};
    if (version != 26) s[rawfix::Transformer] = kXfmr3;
    if (version == 32) {
        s[rawfix::Bus] = "101,'BUS A',138.0,3,1,1,1,1.0,0.0\n102,'BUS B',138.0,1,1,1,1,1.0,0.0\n"
                         "103,'BUS C',69.0,1,1,1,1,1.0,0.0\n";
        s[rawfix::FixedShunt] = "102,'1',1,0,10\n";
    }
    return File(version, s, "0, 100.0, " + std::to_string(version == 32 ? 33 : version));
}

const char* kLoads = "102,'1 ',1,1,1,50,10,0,0,0,0,1\n103,'a',1,1,1,20,5,0,0,0,0,1\n";
const char* kGens = "101,'1 ',80,0,50,-50,1.0,0,100,0,1,0,0,1,1,100,120,10\n";
const char* kLines = "101,102,'1 ',0.01,0.1,0.02,100,110,120,0,0,0,0,1,3.0,1,1.0\n";

const std::string kHead =
    "\"The difference of Bus/Generator/Branch/Load data between the PSSE file and this Tarvolen data is as "
    "follows.\"\n\"\"\n";

// The first listed row under a section title (the line after its headings);
// "?" when the report has no such section.
std::string FirstRowAfter(const std::vector<std::string>& lines, const std::string& title) {
    for (std::size_t k = 0; k + 2 < lines.size(); ++k)
        if (lines[k] == "\"" + title + "\"") return lines[k + 2];
    return "?";
}

std::string EmptyReport() {
    return kHead +
           "\"Buses in the raw file but not in the Tarvolen model:\"\n\"BusID\",\"Name\",\"KV\"\n\"\"\n"
           "\"Buses in the Tarvolen model but not in the raw file:\"\n\"BusID\",\"Name\",\"KV\"\n\"\"\n"
           "\"Loads in the raw file but not in the Tarvolen model:\"\n\"BusID\",\"LoadID\"\n\"\"\n"
           "\"Loads in the Tarvolen model but not in the raw file:\"\n\"BusID\",\"LoadID\"\n\"\"\n"
           "\"Generators in the raw file but not in the Tarvolen model:\"\n\"BusID\",\"GenID\"\n\"\"\n"
           "\"Generators in the Tarvolen model but not in the raw file:\"\n\"BusID\",\"GenID\",\"Name\"\n\"\"\n"
           "\"Branches in the raw file but not in the Tarvolen model:\"\n\"FromBusID\",\"ToBusID\",\"CKT\"\n\"\"\n"
           "\"Branches in the Tarvolen model but not in the raw file:\"\n\"FromBusID\",\"ToBusID\",\"CKT\"\n";
}

std::string Report(ExchangeCase& c) {
    std::string text;
    for (const auto& line : TextLines(c.Read(kDiffReportName))) text += line + "\n";
    return text;
}

}  // namespace

TEST(RawChangeReport, TheFileACaseWasImportedFromGivesOnlyTitlesAndHeadings) {
    for (int version : {26, 30, 32}) {
        ExchangeCase c;
        const std::string path = c.Write("f.raw", Case30(kLoads, kGens, kLines, version));
        ImportPSSE import(c.context);
        import.ImportPSSERAW(path, std::to_string(version));
        ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
        DiffWithPSSE diff(c.context);
        std::string opened;
        diff.openReport = [&](const std::string& p) { opened = p; };
        ASSERT_TRUE(diff.DiffFromPSSE(path)) << version;
        EXPECT_EQ(Report(c), EmptyReport()) << version;
        EXPECT_EQ(opened, c.context.CaseFile(kDiffReportName));
        // Lines end in CR LF.
        EXPECT_EQ(c.Read(kDiffReportName).substr(kHead.find('\n') - 0, 2), "\r\n");
        if (version != 26) continue;
        // A file whose first line gives no revision reads as version 26.
        std::string bare = Case30(kLoads, kGens, kLines, 26);
        bare.replace(0, bare.find('\n'), "0, 100.0");
        ASSERT_TRUE(diff.DiffFromPSSE(c.Write("bare.raw", bare)));
        EXPECT_EQ(Report(c), EmptyReport());
    }
}

TEST(RawChangeReport, ListsWhatOnlyOneSideHas) {
    ExchangeCase c;
    ImportPSSE import(c.context);
    import.ImportPSSERAW(c.Write("old.raw", Case30(kLoads, kGens, kLines)), "30");
    ASSERT_FALSE(import.Failed());
    c.Db().Execute("UPDATE Generator SET GeneratorName = NULL");
    // Load 'a' becomes 'A' (letter case counts), the branch is given the
    // other way round (equal), a new branch and a new bus; unit 101 goes.
    const char* loads = "102,'1 ',1,1,1,50,10,0,0,0,0,1\n103,'A',1,1,1,20,5,0,0,0,0,1\n";
    const char* lines = "102,101,'1 ',0.01,0.1,0.02,100,110,120,0,0,0,0,1,3.0,1,1.0\n"
                        "102,105,'2',0.01,0.1,0.02,100,110,120,0,0,0,0,1,3.0,1,1.0\n";
    std::string text = Case30(loads, "", lines);
    text.insert(text.find("0 / END OF SECTION 1"), "105,'  NEW  ',13.8,1,0,0,1,1,1,1.0,0.0,1\n");
    DiffWithPSSE diff(c.context);
    ASSERT_TRUE(diff.DiffFromPSSE(c.Write("new.raw", text)));
    const std::vector<std::string> lines_ = TextLines(c.Read(kDiffReportName));
    auto after = [&](const std::string& title) { return FirstRowAfter(lines_, title); };
    EXPECT_EQ(after("Buses in the raw file but not in the Tarvolen model:"), "105,\"  NEW  \",13.8");
    EXPECT_EQ(after("Loads in the raw file but not in the Tarvolen model:"), "103,\"A\"");
    EXPECT_EQ(after("Loads in the Tarvolen model but not in the raw file:"), "103,\"a\"");
    EXPECT_EQ(after("Generators in the Tarvolen model but not in the raw file:"), "101,\"1\",\"\"");
    EXPECT_EQ(after("Branches in the raw file but not in the Tarvolen model:"), "102,105,\"2\"");
    EXPECT_EQ(lines_.back(), "\"FromBusID\",\"ToBusID\",\"CKT\"");
}

TEST(RawChangeReport, AFileRecordMatchesOneCaseRowOfItsIdentity) {
    ExchangeCase c;
    ImportPSSE import(c.context);
    import.ImportPSSERAW(c.Write("old.raw", Case30(kLoads, kGens, kLines)), "30");
    ASSERT_FALSE(import.Failed());
    // A second unit 101 '1' and a second line 102-101 '1 ' in the case: the
    // file's one record of each matches the first in the case's order (the
    // unit '1' before the imported '1 '), the other is listed.
    c.Db().Execute("INSERT INTO Generator (GeneratorKey, BusID, GeneratorID, GeneratorName) "
                   "VALUES (9, 101, '1', 'SECOND')");
    c.Db().Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, Ratio) "
                   "VALUES (99, 102, 101, '1 ', 0, 0)");
    DiffWithPSSE diff(c.context);
    ASSERT_TRUE(diff.DiffFromPSSE(c.Write("new.raw", Case30(kLoads, kGens, kLines))));
    const std::vector<std::string> lines = TextLines(c.Read(kDiffReportName));
    EXPECT_EQ(FirstRowAfter(lines, "Generators in the Tarvolen model but not in the raw file:"),
              "101,\"1\",\"Gen@BUS_101_ID_1\"");
    EXPECT_EQ(lines.back(), "102,101,\"1\"");
}

TEST(RawChangeReport, AFileRecordSearchesFromThreeRowsBeforeItsPlace) {
    ExchangeCase c;
    ImportPSSE import(c.context);
    import.ImportPSSERAW(c.Write("old.raw", Case30(kLoads, kGens, kLines)), "30");
    ASSERT_FALSE(import.Failed());
    // Case units of bus 101 in query order: '0', '1', then the imported '1 '.
    c.Db().Execute("INSERT INTO Generator (GeneratorKey, BusID, GeneratorID, GeneratorName) "
                   "VALUES (8, 101, '0', 'ZERO'), (9, 101, '1', 'SECOND')");
    // Unit 101 '1' at place 6 of the file: its search starts at case row 3,
    // the imported unit; at place 1 it starts at row 1 and finds 'SECOND'.
    std::string late;
    for (const char id : std::string("abcde")) late += "103,'" + std::string(1, id) + "',80,0,50,-50,1.0,0,100,0,1,0,0,1,1,100,120,10\n";
    const std::string unit = "101,'1',80,0,50,-50,1.0,0,100,0,1,0,0,1,1,100,120,10\n";
    const struct {
        std::string gens;
        const char* listed;
    } cases[] = {{late + unit, "101,\"1\",\"SECOND\""}, {unit + late, "101,\"1\",\"Gen@BUS_101_ID_1\""}};
    for (const auto& t : cases) {
        DiffWithPSSE diff(c.context);
        ASSERT_TRUE(diff.DiffFromPSSE(c.Write("new.raw", Case30(kLoads, t.gens.c_str(), kLines))));
        const std::vector<std::string> lines = TextLines(c.Read(kDiffReportName));
        const auto title = std::find(lines.begin(), lines.end(),
                                     "\"Generators in the Tarvolen model but not in the raw file:\"");
        ASSERT_LT(title + 3, lines.end());
        EXPECT_EQ(title[2], "101,\"0\",\"ZERO\"");
        EXPECT_EQ(title[3], t.listed);
    }
}

TEST(RawChangeReport, BusNumbersBeyondAWholeNumberAreListedAsTheFileGivesThem) {
    ExchangeCase c;
    ImportPSSE import(c.context);
    import.ImportPSSERAW(c.Write("old.raw", Case30(kLoads, kGens, kLines)), "30");
    ASSERT_FALSE(import.Failed());
    // A damaged file: a bus and a branch end numbered far past any bus number.
    const char* lines = "101,102,'1 ',0.01,0.1,0.02,100,110,120,0,0,0,0,1,3.0,1,1.0\n"
                        "102,1.5e35,'2',0.01,0.1,0.02,100,110,120,0,0,0,0,1,3.0,1,1.0\n";
    std::string text = Case30(kLoads, kGens, lines);
    text.insert(text.find("0 / END OF SECTION 1"), "-2e30,'FAR',13.8,1,0,0,1,1,1,1.0,0.0,1\n");
    DiffWithPSSE diff(c.context);
    ASSERT_TRUE(diff.DiffFromPSSE(c.Write("new.raw", text)));
    const std::vector<std::string> lines_ = TextLines(c.Read(kDiffReportName));
    auto after = [&](const std::string& title) { return FirstRowAfter(lines_, title); };
    EXPECT_EQ(after("Buses in the raw file but not in the Tarvolen model:"), "-2e+30,\"FAR\",13.8");
    EXPECT_EQ(after("Branches in the raw file but not in the Tarvolen model:"), "102,1.5e+35,\"2\"");
}

TEST(RawChangeReport, AFileThatCannotBeReadIsReported) {
    ExchangeCase c;
    DiffWithPSSE diff(c.context);
    bool opened = false;
    diff.openReport = [&](const std::string&) { opened = true; };
    EXPECT_FALSE(diff.DiffFromPSSE(c.Write("bad.raw", "0, 100, 30\nA\nB\n101,'A'\n")));
    // The empty case says so for its buses; the short file then fails the bus
    // part, which says so as a part does, and ends the report.
    ASSERT_EQ(c.host.messages.size(), 2u);
    EXPECT_EQ(c.host.messages[0], "Exit. You have no bus in your Tarvolen system. Please check your data.");
    EXPECT_EQ(c.host.messages[1].rfind("Error occured. Err=", 0), 0u) << c.host.messages[1];
    // A file that cannot be opened fails the report itself.
    c.host.messages.clear();
    EXPECT_FALSE(diff.DiffFromPSSE(c.context.CaseFile("absent.raw")));
    ASSERT_EQ(c.host.messages.size(), 1u);
    EXPECT_EQ(c.host.messages[0].rfind("Error Occured. Err=", 0), 0u) << c.host.messages[0];
    // Only this failure gives the normal pointer back, before its box.
    EXPECT_EQ(c.host.pointerBackAt, std::vector<std::size_t>{0});
    EXPECT_FALSE(opened);
    // With buses in the case, the reader itself reports the section that ends
    // with the file, and the report stops there.
    ImportPSSE import(c.context);
    import.ImportPSSERAW(c.Write("old.raw", Case30(kLoads, kGens, kLines)), "30");
    ASSERT_FALSE(import.Failed());
    c.host.messages.clear();
    EXPECT_FALSE(diff.DiffFromPSSE(c.Write("bad.raw", "0, 100, 30\nA\nB\n101,'A'\n")));
    EXPECT_EQ(c.host.messages, std::vector<std::string>{"Error Occured. Error = Input past end of file"});
    EXPECT_FALSE(opened);
}

TEST(RawChangeReport, RtsGmlcAgainstItsOwnImportGivesOnlyTitlesAndHeadings) {
    const std::string path = SharedRawFile("RTS-GMLC.RAW");
    if (path.empty()) GTEST_SKIP() << "RTS-GMLC RAW file of the shared data is absent";
    ExchangeCase c;
    ImportPSSE import(c.context);
    import.ImportPSSERAW(path, "V32");
    ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
    DiffWithPSSE diff(c.context);
    ASSERT_TRUE(diff.DiffFromPSSE(path));
    EXPECT_EQ(Report(c), EmptyReport());
}
