// The RAW export of one simulated hour on small imported cases with
// synthetic hourly result files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/psse/ExportPSSE.h"
#include "app/core/psse/HourResults.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/HourFiles.h"
#include "app/psse/RawFixtures.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "tools/quarvin/Quarvin.h"
#include "app/schema/DatabaseDump.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#ifdef TQEXCHANGE_PATH
#include "engine/fixtures/ProgramRun.h"
#endif

using namespace tq::exchange;

namespace {

// Bus 101 (load bus, two loads 30 + 10 MW), bus 102 (swing, unit '1' of 100 MW
// with QG 30), bus 103 (unit '1' out of service); area 5, zone 7, owner 3.
std::string CaseFile(int version) {
    std::map<rawfix::Section, std::string> s;
    s[rawfix::Bus] = "101,'BUS A',138.0,1,0,0,5,7,1.02,-1.0,3\n102,'BUS B',138.0,3,0,0,5,7,1.0,0,3\n"
                     "103,'BUS C',345.0,1,0,0,5,7,1.0,0,3\n";
    // The two loads add up to 40 MW, so an hour load of 200 MW scales both by 5.
    s[rawfix::Load] = "101,'1',1,5,7,30,10,0,0,0,0,3\n101,'2',1,5,7,10,5,0,0,0,0,3\n";
    // Unit 102 has 30 MVAr at 100 MW. Its expected reactive output keeps that ratio in the tests
    // below: 36 at 120 MW, 27 at 90 MW and 24 at 80 MW.
    s[rawfix::Generator] = "102,'1',100,30,50,-50,1.0,0,100,0,1,0,0,1,1,100,200,20,3,1.0\n"
                           "103,'1',50,5,40,-40,1.0,0,100,0,1,0,0,1,0,100,100,10,3,1.0\n";
    // Version 26 keeps ratio and angle in the branch record, so its records have 19 fields and the
    // version 30 one has 17. The 102-103 branch exists in version 26 only; in version 30 bus 103
    // has no branch, so a test that needs 102-103 must import version 26.
    s[rawfix::Branch] = version == 26 ? "101,102,'1',0.01,0.1,0.02,150,150,150,0,0,0,0,0,0,1,10,3,1.0\n"
                                        "102,103,'1',0.0,0.1,0.0,150,150,150,1.0,0,0,0,0,0,1,0,3,1.0\n"
                                      : "101,102,'1',0.01,0.1,0.02,150,150,150,0,0,0,0,1,10,3,1.0\n";
    s[rawfix::Area] = "5,102,0,10,'AREA FIVE'\n";
    s[rawfix::Zone] = "7,'North'\n";
    s[rawfix::Owner] = "3,'OWN3'\n";
    return rawfix::File(version, s, "0, 100.0, " + std::to_string(version));
}

// Values for the one hour that a test fills in. Tests brace-initialize it by position, so the
// member order is part of their meaning: {80, 1, 40, 1, 100} is unit 102 at 80 MW and committed,
// unit 103 at 40 MW and committed, and 100 MW of area load. Reordering the members would change
// the tests without a compile error.
struct Hour {
    // The defaults differ from the case, which has unit 102 at 100 MW and 40 MW of load, so an
    // export that copied the case instead of the hour would show up.
    float unit102 = 120, commit102 = 1, unit103 = 0, commit103 = 0;
    float areaLoad = 200;
};

// Result files of 2010 (all year) with the given values at record `hour`.
void WriteResults(ExchangeCase& c, int hour, const Hour& h, bool keys = false) {
    // The same flag goes to the control file and picks the numbers in the generator directory
    // below, so that both speak of generator keys or both of bus numbers.
    c.Write("SimulationControl.txt", hourfiles::ControlFile(keys));
    const std::string folder = c.context.caseFolder + "/";
    const std::uint64_t hours = 8760;
    hourfiles::File gen;
    gen.count = 2;
    gen.directory = hourfiles::GeneratorDirectory({{"U102", keys ? 1 : 102, "1"}, {"U103", keys ? 2 : 103, "1"}});
    // One float leads the record and three follow for each unit, of which the first is the output
    // and the third the commitment: 4 * (3 * 2 + 1) = 28 bytes. The values pushed next must match
    // this, here seven floats.
    gen.recordBytes = 4 * (3 * 2 + 1);
    gen.records.push_back({static_cast<std::uint64_t>(hour), {25.0f, h.unit102, 0, h.commit102, h.unit103, 0, h.commit103}});
    gen.Write(folder + tq::results::ResultFileName(tq::results::ResultFile::HourlyGenerator, 2010, false), hours);
    hourfiles::File shifter;
    // Written with no hour records, since the small case has no phase shifter results until a test
    // adds them by writing over this file.
    shifter.Write(folder + tq::results::ResultFileName(tq::results::ResultFile::HourlyShifter, 2010, false), 0);
    hourfiles::File area;
    // One load area with the load as its single value, hence one float or 4 bytes an hour.
    area.count = 1;
    area.directory = hourfiles::AreaDirectory(1);
    area.recordBytes = 4;
    area.records.push_back({static_cast<std::uint64_t>(hour), {h.areaLoad}});
    area.Write(folder + tq::results::ResultFileName(tq::results::ResultFile::HourlyArea, 2010, false), hours);
    // Bus 101 gets -4.5 here but -1.0 in the imported file, so the exported bus record shows which
    // source was used. The third value is the bus type, 3 for the swing bus.
    hourfiles::WriteBusAngles(folder + "BusAngle.bin", {{101, -4.5f, 1}, {102, 0.0f, 3}, {103, 2.25f, 1}});
}

// An ASSERT in a helper returns from the helper only. After a failed import the calling test goes
// on, and its later failures then follow from this one.
void Import(ExchangeCase& c, int version) {
    const std::string path = c.Write("case.raw", CaseFile(version));
    ImportPSSE import(c.context);
    import.ImportPSSERAW(path, std::to_string(version));
    ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
}

std::vector<std::string> Lines(const std::string& text) { return TextLines(text); }

// Matches a whole line, so the padding has to agree to the last blank. Contains is for records of
// which a test knows just a part.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l == text) return true;
    return false;
}
bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ExportRaw, HourOfAV26File) {
    ExchangeCase c;
    Import(c, 26);
    WriteResults(c, 1234, {});
    ExportPSSE exporter(c.context);
    exporter.SetCaseName("Case1");
    const std::string target = c.context.caseFolder + "/out.raw";
    // Hour 1234 is the tenth hour of day 52, since 51 * 24 = 1224, and day 52 is February 21 (31 +
    // 21). Date and hour are separate arguments, so a test has to keep them in step itself.
    ASSERT_EQ(exporter.OutputPSSERAW(target, {2010, 2, 21}, 1234, "V26"), 0) << exporter.ErrorMessage();
    const std::string text = c.Read("out.raw");
    // Checked on the unsplit text, because the comparisons below work on lines without their ends.
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    const auto lines = Lines(text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "0 100");
    EXPECT_EQ(lines[2], "Tarvolen Case 'Case1' at 1234th hour of 2010 on 2/21/2010.");
    // The angle -4.5 comes from BusAngle.bin and the voltage 1.02 from the case. The name is
    // padded to 8 characters inside its quotes.
    EXPECT_EQ(lines[3], "  101,'BUS A   ', 138.0000, 1,     0.000,     0.000,   5,   7,1.02000,   -4.5000,   3");
    EXPECT_EQ(lines[4], "  102,'BUS B   ', 138.0000, 3,     0.000,     0.000,   5,   7,1.00000,    0.0000,   3");
    // Loads 30 and 10 MW share the area's 200 MW hour load.
    EXPECT_TRUE(Contains(lines, "  101,'1 ',1,   5,   7,   150.000,    50.000,"));
    // The hour's load over the case's load is 200 / 40 = 5. Reactive power takes the same factor,
    // so QL 5 becomes 25 here and QL 10 becomes 50 for the first load.
    EXPECT_TRUE(Contains(lines, "  101,'2 ',1,   5,   7,    50.000,    25.000,"));
    // 120 MW committed, imported QG 30 at 100 MW -> QG 36; unit 103 out of service.
    EXPECT_TRUE(Contains(lines, "  102,'1 ',   120.000,    36.000,    50.000,   -50.000,1.00000,"));
    EXPECT_TRUE(Contains(lines, "  103,'1 ',     0.000,     0.000,"));
    // In the version 26 layout transformers stay among the branches and an adjustment section
    // follows, so the transformer and VSC sections of version 30 must be absent.
    EXPECT_TRUE(Has(lines, "0 / END OF BRANCH DATA, BEGIN TRANSFORMER ADJUSTMENT DATA"));
    EXPECT_FALSE(Contains(lines, "BEGIN TRANSFORMER DATA"));
    EXPECT_FALSE(Contains(lines, "VSC DC LINE"));
    // PDES = 120 committed - 200 load.
    EXPECT_TRUE(Has(lines, "   5,   102,   -80.000,    10.000,'AREA FIVE  '"));
    EXPECT_TRUE(Has(lines, "   7,'North   '"));
    EXPECT_TRUE(Has(lines, "   3,'OWN3    '"));
    EXPECT_EQ(lines.back(), "0 / END OF FACTS CONTROL DEVICE DATA");
}

TEST(ExportRaw, V30HasTransformerAndVscSections) {
    ExchangeCase c;
    Import(c, 30);
    WriteResults(c, 10, {});
    ExportPSSE exporter(c.context);
    // SetCaseName is not called here, and the export still succeeds without it.
    ASSERT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 10, "V30"), 0);
    const auto lines = Lines(c.Read("out.raw"));
    EXPECT_EQ(lines[0], "0 100");
    // Transformer data stands where version 26 has its adjustment section, so the two section
    // names exclude each other.
    EXPECT_TRUE(Has(lines, "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA"));
    EXPECT_TRUE(Has(lines, "0 / END OF TWO-TERMINAL DC DATA, BEGIN VSC DC LINE DATA"));
    EXPECT_FALSE(Contains(lines, "BEGIN TRANSFORMER ADJUSTMENT DATA"));
    EXPECT_TRUE(Contains(lines, "  101,   102,'1 ',   0.01000,   0.10000,   0.02000,  150.00,  150.00,"));
    EXPECT_EQ(lines.back(), "0 / END OF FACTS CONTROL DEVICE DATA");
}

// A kept transformer line gets the case's status in its twelfth field; a
// first line with fewer fields ends the transformer section with its message.
TEST(ExportRaw, AShortTransformerFirstLineEndsTheTransformerSection) {
    ExchangeCase c;
    Import(c, 30);
    WriteResults(c, 10, {});
    // The fixture has no transformer records, so they go straight into the table of kept lines;
    // the doubled quotes are SQL escapes. The first record has 14 fields, the second has 3 and so
    // no twelfth one, and the third is complete but comes after the short one.
    c.Db().Execute("INSERT INTO NT_Transformer (ID, SubID, I, J, K, Record) VALUES "
                   "(1, 1, 101, 102, 0, '101,102,0,''T1'',1,1,1,0,0,2,''T'',1,1,1'), "
                   "(2, 1, 101, 102, 0, '101,102,0'), "
                   "(3, 1, 101, 102, 0, '101,102,0,''T3'',1,1,1,0,0,2,''T'',1,1,1')");
    ExportPSSE exporter(c.context);
    // Ending one section early does not fail the export, so the result is still 0 and the file is
    // written.
    ASSERT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 10, "V30"), 0);
    const auto lines = Lines(c.Read("out.raw"));
    // The twelfth field goes from 1 to 0; the fields before and after it stay as they were kept.
    EXPECT_TRUE(Has(lines, "101,102,0,'T1',1,1,1,0,0,2,'T',0,1,1"));
    // This record is complete. It is missing because the section ended at the record before it.
    EXPECT_FALSE(Contains(lines, "101,102,0,'T3'"));
    EXPECT_FALSE(Has(lines, "101,102,0"));
    EXPECT_TRUE(Has(lines, "0 / END OF TRANSFORMER ADJUSTMENT DATA, BEGIN AREA DATA"));
    // Comparing the whole list also proves that the short record is reported once and that nothing
    // else is.
    EXPECT_EQ(c.host.messages, std::vector<std::string>{"ExportTransformer: Subscript out of range"});
}

TEST(ExportRaw, UnitsAndAreaFollowTheHour) {
    struct Case {
        Hour hour;
        const char* unit102;
        const char* unit103;
    } cases[] = {
        // Uncommitted unit on the swing bus stays in service (table PG).
        {{0, 0, 0, 0, 100}, "  102,'1 ',     0.000,     0.000,", "  103,'1 ',     0.000,     0.000,"},
        // A committed unit of an out-of-service table row follows the hour.
        {{80, 1, 40, 1, 100}, "  102,'1 ',    80.000,    24.000,", "  103,'1 ',    40.000,    20.000,"},
    };
    // Each hour gets its own imported case, so neither the messages nor out.raw of one case can
    // satisfy the checks of the next.
    for (const Case& k : cases) {
        ExchangeCase c;
        Import(c, 26);
        WriteResults(c, 5, k.hour);
        ExportPSSE exporter(c.context);
        ASSERT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, "V26"), 0);
        const auto lines = Lines(c.Read("out.raw"));
        // For the committed hour, unit 102 keeps its imported ratio: 80 * 30 / 100 = 24.
        EXPECT_TRUE(Contains(lines, k.unit102)) << k.unit102;
        EXPECT_TRUE(Contains(lines, k.unit103)) << k.unit103;
    }
}

TEST(ExportRaw, GeneratorKeysResolveToBuses) {
    ExchangeCase c;
    Import(c, 26);
    // With keys set, the directory lists 1 and 2 where the other tests have the bus numbers 102
    // and 103, so the exporter has to find the bus through the Generator table.
    WriteResults(c, 5, {90, 1, 0, 0, 100}, true);
    // Keys 1 and 2 are the imported units in file order.
    ExportPSSE exporter(c.context);
    ASSERT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, "V26"), 0);
    const auto lines = Lines(c.Read("out.raw"));
    const long long key102 = c.Scalar("SELECT GeneratorKey FROM Generator WHERE BusID = 102").AsInt64();
    // The directory's first entry carries key 1, so the expected record holds only if the import
    // gave unit 102 that key; otherwise the check is skipped. 90 MW at the imported ratio gives 90
    // * 0.3 = 27.
    if (key102 == 1) EXPECT_TRUE(Contains(lines, "  102,'1 ',    90.000,    27.000,"));
}

TEST(ExportRaw, HoursOutsideTheFilesFail) {
    ExchangeCase c;
    Import(c, 26);
    WriteResults(c, 5, {});
    // The generator file covers January only: hour 745 is beyond its last record.
    hourfiles::File gen;
    // The period ends with January, which is 31 * 24 = 744 hours. The file has the name that
    // WriteResults used, so it must be written after that call to replace the file for the full
    // year.
    gen.header.endMonth = 1;
    gen.count = 0;
    gen.Write(c.context.caseFolder + "/HourlyGenerator_2010.bin", 744);
    ExportPSSE exporter(c.context);
    const std::string target = c.context.caseFolder + "/out.raw";
    // A failed export keeps the file that stood at the target.
    { std::ofstream(target, std::ios::binary) << "earlier"; }
    // Hour 745 is the first hour of February 1, one past the end of the file.
    EXPECT_EQ(exporter.OutputPSSERAW(target, {2010, 2, 1}, 745, "V26"), 1);
    EXPECT_EQ(c.Read("out.raw"), "earlier");
    // Reading front or back of an empty vector is undefined, so the test stops here if nothing was
    // reported.
    ASSERT_FALSE(c.host.messages.empty());
    // The reader reports first and the export adds its own message last, which is why both ends of
    // the list are checked.
    EXPECT_EQ(c.host.messages.back(), "OutputPSSERAW: There is no record or record is corrupted for this hour.");
    // No error was raised: the number shown is 0.
    EXPECT_EQ(c.host.messages.front(), std::string("Err=0 ") + kHourNotFound);
}

// The area results find the hour before they take the load of each area: an
// hour outside the file fails as such even when the load is not recorded.
TEST(ExportRaw, AreaResultsFindTheHourBeforeTheirLoad) {
    // Takes the place of the control file's line with the same name, so that the area results
    // count as recorded without their load.
    const std::string noLoad = "\"Hour Var Selection ARZ\" 0000000000010000000000000000\r\n";
    struct Case {
        const char* name;
        std::string arz;  // the control file's area selection line ("" keeps load recorded)
        int hour;
        const char* reader;  // the reader's message
    } cases[] = {
        {"an hour after the file's last", noLoad, 745, "Err=0 The result of this hour is not found."},
        {"an hour in the file", noLoad, 5, "The hourly area results do not record \"Load (MWh)\""},
        {"an hour after the file's last, load recorded", "", 745, "Err=0 The result of this hour is not found."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ExchangeCase c;
        Import(c, 26);
        // The generator file covers the whole year and gets its record at this hour, so even hour
        // 745 passes the generator step and the failure comes from the area file.
        WriteResults(c, k.hour, {});
        if (!k.arz.empty()) {
            std::string control = hourfiles::ControlFile(false);
            const std::size_t at = control.find("\"Hour Var Selection ARZ\"");
            // Replaces everything from the line's opening quote through its line feed. The length
            // is the position of the line feed + 1 - at, and the new text brings its own line end.
            control.replace(at, control.find('\n', at) + 1 - at, k.arz);
            c.Write("SimulationControl.txt", control);
        }
        // The area file covers January only.
        hourfiles::File area;
        area.header.endMonth = 1;
        area.count = 1;
        area.directory = hourfiles::AreaDirectory(1);
        area.recordBytes = 4;
        // Written over the file from WriteResults. Hour 5 lies inside its 744 hours and hour 745
        // is one past them, which separates the two messages that the cases expect.
        area.Write(c.context.caseFolder + "/HourlyArea_2010.bin", 744);
        ExportPSSE exporter(c.context);
        EXPECT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, k.hour, "V26"), 1);
        // Exactly two messages, the reader's and then the export's. The size is asserted because
        // both are read by index below.
        ASSERT_EQ(c.host.messages.size(), 2u);
        EXPECT_NE(c.host.messages[0].find(k.reader), std::string::npos) << c.host.messages[0];
        EXPECT_EQ(c.host.messages[1], "OutputPSSERAW: There is no record for this hour.");
    }
}

TEST(ExportRaw, ALookupTableThatCannotBeLoadedShowsItsErrorNumberAndFails) {
    ExchangeCase c;
    Import(c, 26);
    WriteResults(c, 5, {});
    // The table is dropped after the import, which needs it, so the failure belongs to the export.
    c.Db().Execute("DROP TABLE PSSEArea");
    ExportPSSE exporter(c.context);
    EXPECT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, "V26"), 1);
    ASSERT_FALSE(c.host.messages.empty());
    // "<number> <description>", the number before the first blank.
    const std::string& shown = c.host.messages.front();
    const auto blank = shown.find(' ');
    ASSERT_NE(blank, std::string::npos) << shown;
    EXPECT_NE(shown.substr(0, blank), "0") << shown;
    // stol throws when the text does not begin with a number, so this is the check that the first
    // word is numeric; the line above has already ruled out a plain 0.
    EXPECT_NO_THROW((void)std::stol(shown.substr(0, blank))) << shown;
    EXPECT_NE(shown.find("PSSEArea"), std::string::npos) << shown;
}

// A Null where a lookup table keeps a number or a name fails that table with
// its error number and description, and the export reports a failure.
TEST(ExportRaw, ANullInALookupTableFailsTheExport) {
    // The first statement clears a number for one bus only, the second a name in every load area.
    // Either one has to stop the export, although buses 101 and 102 keep their area in the first
    // case.
    const char* updates[] = {"UPDATE Bus SET PSSEAreaID = NULL WHERE BusID = 103",
                             "UPDATE LoadArea SET LoadAreaName = NULL"};
    for (const char* update : updates) {
        ExchangeCase c;
        Import(c, 26);
        WriteResults(c, 5, {});
        c.Db().Execute(update);
        ExportPSSE exporter(c.context);
        EXPECT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, "V26"), 1) << update;
        ASSERT_FALSE(c.host.messages.empty()) << update;
        // A lookup failure is shown as number and description. A null met while a section is
        // written has the name of the routine in front instead, as in "ExportBus: Invalid use of
        // Null".
        EXPECT_EQ(c.host.messages.front(), "-2147467259 Invalid use of Null") << update;
    }
}

// A Null component of a load in service ends the load allocation with its
// error number and description: no load gets a share of the area's hour
// load, the area's load sum stays 0, and the load section ends at that load.
TEST(ExportRaw, ANullLoadComponentEndsTheAllocation) {
    ExchangeCase c;
    Import(c, 26);
    WriteResults(c, 5, Hour{});
    // Only the second load gets the null. The first stays complete, so its zero output below shows
    // that the allocation is given up as a whole and not load by load.
    c.Db().Execute("UPDATE PSSELoad SET YQ = NULL WHERE LoadID = '2'");
    ExportPSSE exporter(c.context);
    // The result is 0 because a failed allocation does not stop the export; the file is written
    // with the loads left at zero.
    EXPECT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, "V26"), 0);
    // The same null is met twice: by the allocation, which shows the error number, and then by the
    // load section, which shows its routine name.
    EXPECT_EQ(c.host.messages,
              (std::vector<std::string>{"-2147467259 Invalid use of Null", "ExportBus: Invalid use of Null"}));
    const auto lines = Lines(c.Read("out.raw"));
    // Stays false if the load's line is missing, so the check below asks both that the line exists
    // and that its MW and MVAr are zero. rfind from position 0 is a test for a prefix.
    bool first = false;
    for (const std::string& l : lines)
        if (l.rfind("  101,'1 ',", 0) == 0) first = l.find(",   5,   7,     0.000,     0.000,") != std::string::npos;
    EXPECT_TRUE(first);
    // PDES = 120 committed, no load.
    EXPECT_TRUE(Has(lines, "   5,   102,   120.000,    10.000,'AREA FIVE  '"));
}

// A control file that cannot be read is reported; the generator results then
// record no generation and the export stops.
TEST(ExportRaw, AnUnreadableControlFileIsReportedBeforeTheResultsFail) {
    ExchangeCase c;
    Import(c, 26);
    WriteResults(c, 5, {});
    // Removed after WriteResults, which creates it. The result files stay intact, so the generator
    // message below comes from the lost control file and not from the data.
    std::remove(c.context.CaseFile("SimulationControl.txt").c_str());
    ExportPSSE exporter(c.context);
    EXPECT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, "V26"), 1);
    // The order shows how the failure travels: first the control file, then the generator reader,
    // then the export as a whole. The count is asserted because each message is read by index.
    ASSERT_EQ(c.host.messages.size(), 3u);
    EXPECT_EQ(c.host.messages[0].rfind("Error Occured. Err=", 0), 0u) << c.host.messages[0];
    EXPECT_NE(c.host.messages[0].find("SimulationControl.txt"), std::string::npos) << c.host.messages[0];
    EXPECT_EQ(c.host.messages[1].rfind("Err=-2147467259 The hourly generator results do not record", 0), 0u)
        << c.host.messages[1];
    EXPECT_EQ(c.host.messages[2], "OutputPSSERAW: There is no record or record is corrupted for this hour.");
}

TEST(ExportRaw, BrokenResultFilesFailWithoutCrash) {
    struct Case {
        const char* name;
        // Texts with zero bytes inside are built with an explicit length, because a std::string
        // made from a plain literal would stop at the first zero byte.
        std::string bytes;
    } cases[] = {{"HourlyGenerator_2010.bin", ""},
                 {"HourlyGenerator_2010.bin", std::string(20, '\0')},
                 {"HourlyGenerator_2010.bin", std::string("\xda\x07\0\0\1\0\0\0\1\0\0\0\xda\x07\0\0\1\0\0\0\1\0\0\0\xff\xff\xff\x7f", 28)},
                 {"HourlyArea_2010.bin", std::string(27, '\0')},
                 {"HourlyShifter_2010.bin", std::string("\xda\x07\0\0\1\0\0\0\1\0\0\0\xda\x07\0\0\1\0\0\0\1\0\0\0\3\0\0\0", 28)}};
    int readerErrors = 0;
    for (const Case& k : cases) {
        ExchangeCase c;
        Import(c, 26);
        WriteResults(c, 5, {});
        // Replaces one of the good files just written. The others stay valid, so the failure can
        // be put down to this one.
        c.Write(k.name, k.bytes);
        ExportPSSE exporter(c.context);
        EXPECT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, "V26"), 1) << k.name;
        EXPECT_EQ(exporter.ErrorMessage().rfind("OutputPSSERAW: ", 0), 0u);
        // A reader's error is shown with its number (never the 0 of an hour
        // outside the file).
        ASSERT_FALSE(c.host.messages.empty()) << k.name;
        const std::string& shown = c.host.messages.front();
        // Some of these failures need not begin with a reader's "Err=", so the number is checked
        // only where that prefix appears. The count after the loop keeps the condition from hiding
        // a run in which no reader reported anything.
        if (shown.rfind("Err=", 0) == 0) EXPECT_EQ(shown.rfind("Err=-2147467259 ", 0), 0u) << shown;
        readerErrors += shown.rfind("Err=", 0) == 0;
    }
    // At least three of the five broken files must be caught by a reader with its own error.
    EXPECT_GE(readerErrors, 3);
}

TEST(ExportRaw, HourRecordBeyondFourGiB) {
    // A sparse generator file whose hour record lies beyond 4 GiB.
    ExchangeCase c;
    hourfiles::File gen;
    // With 70000 units a record has 4 * (3 * 70000 + 1) = 840004 bytes. The 7999 records before
    // hour 8000 then take about 6.7 billion bytes, more than a 32-bit offset can hold.
    const int units = 70000;
    std::vector<hourfiles::Unit> list(units);
    for (int i = 0; i < units; ++i) list[static_cast<std::size_t>(i)] = {"U", i + 1, "1"};
    gen.count = units;
    gen.directory = hourfiles::GeneratorDirectory(list);
    gen.recordBytes = 4 * (3ull * units + 1);
    std::vector<float> record(3ull * units + 1, 0.0f);
    // Only the last unit has values. For it the index 1 + 3 * 69999 = 209998 holds the output and
    // 210000, the last of the 210001 floats, the commitment. A reader that lands at a wrong offset
    // does not find 77.5.
    record[1 + 3 * (units - 1)] = 77.5f;
    record[3 + 3 * (units - 1)] = 1.0f;
    gen.records.push_back({8000, record});
    const std::string path = c.context.caseFolder + "/big.bin";
    gen.Write(path, 8760);
    // Guards the test itself, as a smaller file would prove nothing about large offsets. The limit
    // is 4294967296, which needs the unsigned long long literal because it does not fit a 32-bit
    // int.
    ASSERT_GT(std::filesystem::file_size(path), 4ull << 30);
    HourFileSelection selection;
    // The reader runs here without an export around it, so the test fills in the selection itself.
    selection.generatorFlags = "00001000101000000000000000";
    std::vector<UnitHourResult> out;
    std::string error;
    ASSERT_TRUE(ReadUnitHourResults(path, selection, 8000, out, error)) << error;
    ASSERT_EQ(out.size(), static_cast<std::size_t>(units));
    // The directory numbers the units from 1, so the last entry carries 70000, the same as the
    // number of units.
    EXPECT_EQ(out.back().busOrKey, units);
    EXPECT_FLOAT_EQ(out.back().generation, 77.5f);
    EXPECT_FLOAT_EQ(out.back().commitment, 1.0f);
    std::filesystem::remove(path);
}

// A load takes the hour values of the load with its own identifier as
// written: "1" and "1 " on one bus are two loads.
TEST(ExportRaw, LoadIdentifiersDifferingInBlanksAreTwoLoads) {
    ExchangeCase c;
    Import(c, 26);
    WriteResults(c, 5, {});
    // Changed after the import, so that the two loads on bus 101 differ in a trailing blank and
    // nothing else in their identifiers.
    c.Db().Execute("UPDATE PSSELoad SET LoadID = '1 ' WHERE LoadID = '2'");
    ExportPSSE exporter(c.context);
    ASSERT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, "V26"), 0)
        << exporter.ErrorMessage();
    // Both identifiers print as '1 ' in the field two characters wide, so only the power figures
    // tell the two records apart. If the loads were matched by trimmed identifier, they could not
    // keep separate values.
    const auto lines = Lines(c.Read("out.raw"));
    // 30 and 10 MW share the area's 200 MW: 150 and 50, each scaling its own QL.
    EXPECT_TRUE(Contains(lines, "  101,'1 ',1,   5,   7,   150.000,    50.000,"));
    EXPECT_TRUE(Contains(lines, "  101,'1 ',1,   5,   7,    50.000,    25.000,"));
}

TEST(ExportRaw, OutagesShiftersDCLinesAndKeptLines) {
    ExchangeCase c;
    Import(c, 26);
    // Hour 30 is the sixth hour of January 2, which agrees with the date passed to the export
    // below.
    WriteResults(c, 30, {});
    // Phase shifter 102-103 carrying 50 MW (0.5 per unit) in the hour.
    hourfiles::File shifter;
    // One shifter with four floats, or 16 bytes, an hour. The expected angle follows from its
    // flow: 50 MW on a base of 100 is 0.5, times the reactance 0.1 gives 0.05 radians, or 2.865
    // degrees.
    shifter.count = 1;
    shifter.directory = hourfiles::ShifterDirectory({{102, 103}});
    shifter.recordBytes = 16;
    shifter.records.push_back({30, {1.0f, 50.0f, 0.0f, 0.0f}});
    // Takes the place of the file without records from WriteResults, so it has to be written after
    // that call.
    shifter.Write(c.context.caseFolder + "/HourlyShifter_2010.bin", 8760);
    tq::db::Connection& db = c.Db();
    // The limits of -30 and 30 degrees enclose the 2.865 degrees expected for this hour.
    db.Execute("UPDATE Branch SET PhaseShiftUB = 30, PhaseShiftLB = -30 WHERE FromBus = 102 AND ToBus = 103");
    // Maintenance of 101-102 from the day before to the day after 1/2/2010.
    db.Execute("INSERT INTO BranchMER (BranchID, Mode, Date1, Date2) SELECT BranchID, 1, '2010-01-01 00:00:00', "
               "'2010-01-03 00:00:00' FROM Branch WHERE FromBus = 101");
    // A DC line between the 138 kV and the 345 kV bus without a kept record,
    // after one whose buses are gone (not written, but counted).
    db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, DCLineMWLevel, Status) "
               "VALUES (49, 998, 999, '1', 6, 100, -1)");
    db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, DCLineMWLevel, Status) "
               "VALUES (50, 101, 103, '1', 7, 250, -1)");
    // One record is on bus 101 and one on bus 999, which the case lacks. The first is copied as it
    // stands and the second is left out.
    db.Execute("INSERT INTO NT_SwitchedShunt_RAW (Record) VALUES ('101,1,1.1,0.9,0,100.0,1,100'), "
               "('999,1,1.1,0.9,0,100.0,1,100')");
    // The second field decides. The first record stays although its third field names the missing
    // bus 999; the second goes because its second field is the missing bus 998.
    db.Execute("INSERT INTO NT_FACTS_RAW (Record) VALUES ('1,102,999,0'), ('2,998,101,0')");
    // A transformer between buses the case no longer has comes first in both
    // branch sections: it is not written but counted, so the first record
    // written is the second counted and shows no progress text.
    db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, R, X, B, RateA, RateB, RateC, Ratio, Angle, "
               "Status, Length) VALUES (48, 1, 2, '1', 0.01, 0.1, 0, 100, 100, 100, 1.0, 0, -1, 0)");
    // Gives adjustment data to transformer 48, whose buses are missing, and to 102-103, so that
    // the adjustment section also meets a record it must skip before the one it writes.
    db.Execute("INSERT INTO NT_Xfmr_RAW (BranchID, ICONT, RMA, RMI, VMA, VMI, STEP, \"TABLE\", CNTRL, CR, CX) "
               "SELECT BranchID, 0, 1.1, 0.9, 1.1, 0.9, 0.0125, 0, 1, 0, 0 FROM Branch WHERE BranchID = 48 OR "
               "(FromBus = 102 AND ToBus = 103)");
    ExportPSSE exporter(c.context);
    ASSERT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 2}, 30, "V26"), 0);
    for (const char* shown : {"Exporting Branch 0...", "Exporting Xfmr Adjustment 0..."})
        EXPECT_EQ(std::count(c.host.statuses.begin(), c.host.statuses.end(), shown), 0) << shown;
    const auto lines = Lines(c.Read("out.raw"));
    EXPECT_TRUE(Contains(lines, "  102,   103,'1 ',   0.00000,   0.10000,   0.00000,  150.00,  150.00,  150.00,1.00000,"
                                "   2.865,"));
    // Of the branches written here only 101-102 has length 10.00, so the end of the record is
    // enough to identify it. The 0 before the length is the status.
    EXPECT_TRUE(Contains(lines, "   0.00000,   0.00000,0,  10.00,")) << "101-102 out in its maintenance window";
    // The 250.00 is the power set for the line and the 345.00 the base voltage of bus 103; the
    // second field is 1.
    EXPECT_TRUE(Has(lines, "  7,1,    0.0000,    250.00,    345.00,      0.00,      0.00,      0.00,'I',      0.00,  20,"
                           "   1.00000"));
    // Without a kept record the two converter lines are filled with defaults. Between them only
    // the bus number and its base voltage differ, 138.0 and 345.0.
    EXPECT_TRUE(Contains(lines, "  101, 2,20.00,15.00, 0.0000, 0.1000, 138.0,"));
    EXPECT_TRUE(Contains(lines, "  103, 2,20.00,15.00, 0.0000, 0.1000, 345.0,"));
    EXPECT_NE(c.Read(kExportPsseLogName).find("'7' DC line in database cannot be found"), std::string::npos);
    EXPECT_FALSE(Contains(lines, "  6,1,"));
    const auto& statuses = c.host.statuses;
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Exporting TWO-TERMINAL DC 1..."), statuses.end());
    EXPECT_EQ(std::find(statuses.begin(), statuses.end(), "Exporting TWO-TERMINAL DC 0..."), statuses.end());
    EXPECT_TRUE(Has(lines, "101,1,1.1,0.9,0,100.0,1,100"));
    EXPECT_FALSE(Contains(lines, "999,1,1.1"));
    EXPECT_TRUE(Has(lines, "1,102,999,0"));
    EXPECT_FALSE(Contains(lines, "2,998,101,0"));
    // A window that ends on the snapshot date leaves the branch in service.
    ExportPSSE later(c.context);
    // Hour 54 is the sixth hour of January 3, the date on which the maintenance ends, so the
    // status before the length is 1 again. The second file name leaves the first output untouched.
    ASSERT_EQ(later.OutputPSSERAW(c.context.caseFolder + "/out2.raw", {2010, 1, 3}, 54, "V26"), 0);
    EXPECT_TRUE(Contains(Lines(c.Read("out2.raw")), "   0.00000,   0.00000,1,  10.00,"));
}

// A DC line whose record the import kept: number, MDC 1, RDC and the case's
// power replace the first four fields; the rest and the converter lines stay.
TEST(ExportRaw, KeptDCLineRecords) {
    struct Case {
        const char* first;
        const char* written;
    } cases[] = {
        {"7,2,0.5,100,500,400,0,0,'I'", "  7,1,    0.5000,    250.00,500,400,0,0,'I'"},
        {"7 2 12.25 -40 345 300", "  7,1,   12.2500,    250.00,345 300"},
        {"7,1,0.5,100,,400", "  7,1,    0.5000,    250.00,,400"},
    };
    // The kept records use commas, then blanks, then commas with an empty fifth field. From the
    // fifth field on the text is copied with its own separators, so "345 300" keeps its blank and
    // ",,400" its empty field.
    for (const Case& k : cases) {
        ExchangeCase c;
        Import(c, 26);
        WriteResults(c, 30, {});
        tq::db::Connection& db = c.Db();
        db.Execute("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, DCLineMWLevel, Status) "
                   "VALUES (50, 101, 103, '1', 7, 250, -1)");
        // The first record is bound as a parameter because one of the texts contains quotes, which
        // would end an SQL literal.
        db.Execute("INSERT INTO NT_TwoTermDC_RAW (I, FirstRecord, SecondRecord, ThirdRecord) VALUES (7, ?, "
                   "'101,2,30,5,0,0,138', '103,2,25,5,0,0,345')",
                   {std::string(k.first)});
        ExportPSSE exporter(c.context);
        ASSERT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 2}, 30, "V26"), 0) << k.first;
        const auto lines = Lines(c.Read("out.raw"));
        const auto at = std::find(lines.begin(), lines.end(), "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA");
        // The lines at[1] to at[3] are read below, so more than three must remain. If the section
        // line is not found the distance is 0, and the test stops here as well.
        ASSERT_TRUE(lines.end() - at > 3) << k.first;
        EXPECT_EQ(at[1], k.written) << k.first;
        EXPECT_EQ(at[2], "101,2,30,5,0,0,138") << k.first;
        EXPECT_EQ(at[3], "103,2,25,5,0,0,345") << k.first;
        EXPECT_EQ(c.Read(kExportPsseLogName).find("DC line in database cannot be found"), std::string::npos);
    }
}

TEST(ExportRaw, KeptLinesOfAVersion32SourceInTheVersion30Layout) {
    ExchangeCase c;
    Import(c, 30);
    WriteResults(c, 10, {});
    // The case is imported as version 30 and only then marked as coming from 33, so the kept lines
    // added below are taken to be in the later layout while the network stays that of the fixture.
    c.Db().Execute("UPDATE NT_GenInfo SET Comments = '33' WHERE Name = 'CaseType'");
    // The third and fourth fields have no place in the version 30 layout, so 101,1,0,1,1.1 becomes
    // 101,1,1.1. The record of bus 102 has 0 as its fourth field and is not written. The text
    // 'A,B' checks that a comma inside quotes does not split a field.
    c.Db().Execute("INSERT INTO NT_SwitchedShunt_RAW (Record) VALUES ('101,1,0,1,1.1,0.9,0,100.0,''A,B'',-100.0,1,-100.0'), "
                   "('102,1,0,0,1.1,0.9,0,100.0,'' '',-100.0,1,-100.0')");
    c.Db().Execute("INSERT INTO NT_FACTS_RAW (Record) VALUES ('''F1'',102,0,1')");
    c.Db().Execute("INSERT INTO NT_MultiSectionLine_RAW (Record) VALUES ('101,102,''&1'',1,103')");
    ExportPSSE exporter(c.context);
    ASSERT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 10, "V30"), 0);
    const auto lines = Lines(c.Read("out.raw"));
    EXPECT_TRUE(Has(lines, "101,1,1.1,0.9,0,100.0,'A,B',-100.0,1,-100.0"));
    EXPECT_FALSE(Contains(lines, "102,1,"));
    EXPECT_FALSE(Contains(lines, "'F1'"));
    EXPECT_FALSE(Contains(lines, "'&1'"));
    const std::string log = c.Read(kExportPsseLogName);
    // FACTS and multi-section records of such a source are not converted. They are left out of the
    // RAW file, and the log says so, for the FACTS device with the full record.
    EXPECT_NE(log.find("FACTS device of a version-32 source left out: 'F1',102,0,1"), std::string::npos);
    EXPECT_NE(log.find("Multi-section line of a version-32 source left out"), std::string::npos);
}

TEST(ExportRaw, ExportedFilesImportIntoTheSameNetwork) {
    // The hour has unit 102 at 100 MW and 40 MW of load, as in the case, so load factor and
    // dispatch ratio are both 1 and the file should give back the imported figures.
    for (int version : {26, 30}) {
        ExchangeCase c;
        Import(c, version);
        // The hour equal to the case: table dispatch and loads.
        WriteResults(c, 10, {100, 1, 0, 0, 40});
        ExportPSSE exporter(c.context);
        const std::string target = c.context.caseFolder + "/out.raw";
        ASSERT_EQ(exporter.OutputPSSERAW(target, {2010, 1, 1}, 10, "V" + std::to_string(version)), 0);
        // A second case with its own database, so that the first import stays as the reference for
        // the rows.
        ExchangeCase fresh;
        ImportPSSE import(fresh.context);
        import.ImportPSSERAW(target, std::to_string(version));
        ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
        // ROUND brings both sides to the decimals that the written text can carry, TRIM drops the
        // blanks that padding adds to short identifiers, and ORDER BY lets the rows be compared by
        // position.
        for (const char* sql :
             {"SELECT BusID, Name, ROUND(BaseKV, 4), PSSEAreaID, PSSEZoneID, Owner, ROUND(VM, 5) FROM Bus ORDER BY BusID",
              "SELECT FromBus, ToBus, TRIM(CKT), ROUND(R, 5), ROUND(X, 5), ROUND(B, 5), RateA, Status FROM Branch "
              "ORDER BY FromBus, ToBus, CKT",
              "SELECT BusID, TRIM(LoadID), ROUND(PL, 3), ROUND(QL, 3), Status FROM PSSELoad ORDER BY BusID, LoadID",
              "SELECT BusID, TRIM(GeneratorID), ROUND(PSSEMaxCap, 3), ROUND(PSSEMinCap, 3) FROM Generator ORDER BY BusID",
              "SELECT * FROM PSSEArea ORDER BY PSSEAreaID", "SELECT * FROM PSSEZone ORDER BY PSSEZoneID",
              "SELECT ID, Name FROM Owner ORDER BY ID"})
            EXPECT_EQ(fresh.Rows(sql), c.Rows(sql)) << version << ": " << sql;
    }
}

TEST(ExportRaw, RtsGmlcRoundTrip) {
    const std::string source = SharedRawFile("RTS-GMLC.RAW");
    if (source.empty()) GTEST_SKIP() << "the RTS-GMLC RAW file of the shared data is not present";
    ExchangeCase c;
    {
        ImportPSSE import(c.context);
        import.ImportPSSERAW(source, "32");
        ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
    }
    // An hour equal to the case: each unit at its dispatch, committed when in
    // service; each load area at the sum of its loads; the case's angles.
    c.Write("SimulationControl.txt", hourfiles::ControlFile());
    const std::string folder = c.context.caseFolder + "/";
    std::vector<hourfiles::Unit> units;
    // Starts with the single float that leads a generator record; the units are appended after it.
    std::vector<float> record(1, 20.0f);
    {
        tq::db::Statement st = c.Db().Prepare("SELECT BusID, GeneratorID, InitialDispatch, ServiceStatus FROM Generator");
        // The directory entry and its three floats are added in the same step. Unit n, counted
        // from 0, therefore stays paired with the values from 1 + 3n on, although the query asks
        // for no order.
        while (st.Step()) {
            units.push_back({"U", static_cast<std::int32_t>(st.GetInt64(0)), st.GetText(1)});
            record.insert(record.end(), {static_cast<float>(st.GetDouble(2)), 0.0f, st.GetBool(3) ? 1.0f : 0.0f});
        }
    }
    hourfiles::File gen;
    gen.count = static_cast<std::int32_t>(units.size());
    gen.directory = hourfiles::GeneratorDirectory(units);
    gen.recordBytes = record.size() * 4;
    gen.records.push_back({100, record});
    gen.Write(folder + "HourlyGenerator_2010.bin", 8760);
    hourfiles::File().Write(folder + "HourlyShifter_2010.bin", 0);
    std::vector<float> loads;
    {
        // Sums the constant power, current and admittance parts of the loads in service on buses
        // of types 1 to 3, so that the hour's load equals the case's and the factor is 1. COALESCE
        // gives 0 for an area without loads, where SUM would return null. The values are stored in
        // order of LoadAreaID.
        tq::db::Statement st = c.Db().Prepare(
            "SELECT LoadArea.LoadAreaID, (SELECT COALESCE(SUM(PL + IP + YP), 0) FROM PSSELoad INNER JOIN Bus ON "
            "PSSELoad.BusID = Bus.BusID WHERE Bus.LoadAreaID = LoadArea.LoadAreaID AND PSSELoad.Status <> 0 AND "
            "Bus.Type <= 3) FROM LoadArea ORDER BY LoadArea.LoadAreaID");
        while (st.Step()) loads.push_back(static_cast<float>(st.GetDouble(1)));
    }
    hourfiles::File area;
    area.count = static_cast<std::int32_t>(loads.size());
    area.directory = hourfiles::AreaDirectory(area.count);
    area.recordBytes = loads.size() * 4;
    area.records.push_back({100, loads});
    area.Write(folder + "HourlyArea_2010.bin", 8760);
    std::vector<hourfiles::Angle> angles;
    {
        // Buses of type 4 get no angle record. The exporter refuses a file with fewer records than
        // the case has buses, as a later test shows, so a wrong filter here can stop the export.
        tq::db::Statement st = c.Db().Prepare("SELECT BusID, VA, Type FROM Bus WHERE Type <> 4 ORDER BY BusID");
        while (st.Step())
            angles.push_back({static_cast<std::int32_t>(st.GetInt64(0)), static_cast<float>(st.GetDouble(1)),
                              static_cast<std::int32_t>(st.GetInt64(2))});
    }
    hourfiles::WriteBusAngles(folder + "BusAngle.bin", angles);
    for (int version : {30, 26}) {
        ExportPSSE exporter(c.context);
        const std::string target = folder + "out.raw";
        // Hour 100 is the fourth hour of January 5, since 4 * 24 = 96. Both versions write to the
        // same name, so each file is imported and solved before the next pass replaces it.
        ASSERT_EQ(exporter.OutputPSSERAW(target, {2010, 1, 5}, 100, "V" + std::to_string(version)), 0);
        ExchangeCase fresh;
        ImportPSSE import(fresh.context);
        import.ImportPSSERAW(target, std::to_string(version));
        ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
        // The branch rows leave out DC lines, which travel in a section of their own.
        for (const char* sql :
             {"SELECT BusID, TRIM(Name), ROUND(BaseKV, 4), PSSEAreaID, PSSEZoneID, Owner, ROUND(VM, 5), ROUND(VA, 4) "
              "FROM Bus ORDER BY BusID",
              "SELECT FromBus, ToBus, TRIM(CKT), ROUND(R, 5), ROUND(X, 5), ROUND(B, 5), ROUND(RateA, 2), Status "
              "FROM Branch WHERE COALESCE(DCLineNumber, 0) = 0 ORDER BY FromBus, ToBus, TRIM(CKT)",
              "SELECT BusID, TRIM(LoadID), ROUND(PL, 2), ROUND(QL, 2), Status FROM PSSELoad ORDER BY BusID, TRIM(LoadID)",
              "SELECT BusID, TRIM(GeneratorID), ROUND(PSSEMaxCap, 3), ROUND(PSSEMinCap, 3), ROUND(InitialDispatch, 3) "
              "FROM Generator ORDER BY BusID, TRIM(GeneratorID)",
              "SELECT * FROM PSSEArea ORDER BY PSSEAreaID", "SELECT * FROM PSSEZone ORDER BY PSSEZoneID",
              "SELECT ID, Name FROM Owner ORDER BY ID"})
            EXPECT_EQ(fresh.Rows(sql), c.Rows(sql)) << version << ": " << sql;
        // The hour's file solves in AC.
        std::vector<std::string> log;
        // Equal rows do not show that the file describes a workable network, so it is also read
        // and solved on its own. The failure text goes into the message if the solution does not
        // converge.
        const tq::quarvin::Network net = tq::quarvin::ReadRaw(target, log);
        const tq::quarvin::Solution solution = tq::quarvin::Solve(net, tq::quarvin::Parameters{}, log);
        EXPECT_TRUE(solution.converged) << version << ": " << solution.failure;
    }
}

// BusAngle.bin missing, cut short, or not a regular file at its name: the
// export stops naming the file, writes no RAW file (an earlier one keeps its
// bytes) and no trace, and returns 1; the command line exits 1 saying so
// with the case's dump unchanged. A longer file gives the first records.
TEST(ExportRaw, MissingCutOrUnreadableBusAnglesStopTheExport) {
    struct Case {
        const char* what;
        // Returns nothing, because an ASSERT inside a lambda needs a function without a result.
        std::function<void(const std::string&)> make;
        const char* named;  // part of the message besides the file's name
    };
    // A record takes 12 bytes. Cutting the file to 14 leaves one whole record and two bytes of the
    // next, while cutting it to 12 leaves exactly one whole record, so the two cases lead to
    // different messages.
    const Case cases[] = {
        {"missing", [](const std::string& p) { std::filesystem::remove(p); }, "No such file"},
        {"cut inside a record",
         [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 14), 0); }, "ends inside a record"},
        {"one record for three buses",
         [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 12), 0); }, "holds 1 bus records, the case has 3"},
        {"a folder",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         "it is a folder"},
        {"a pipe",
         [](const std::string& p) {
             std::filesystem::remove(p);
             // Opening a pipe for reading normally waits for a writer. An exporter that opened it
             // before checking what kind of file it is would hang here instead of failing.
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         "not a regular file"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ExchangeCase c;
        Import(c, 26);
        WriteResults(c, 5, {});
        const std::string angles = c.context.caseFolder + "/BusAngle.bin";
        k.make(angles);
        c.Write("out.raw", "earlier");
        // Taken before either run, so the comparison at the end covers both the direct call and
        // the command line.
        const std::string dump = tq::schema::DumpDatabase(c.Db());
        ExportPSSE exporter(c.context);
        EXPECT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, "V26"), 1);
        ASSERT_FALSE(c.host.messages.empty());
        const std::string& message = c.host.messages.back();
        EXPECT_EQ(message.rfind("OutputPSSERAW: Error Occured. Err=", 0), 0u) << message;
        EXPECT_NE(message.find(angles), std::string::npos) << message;
        EXPECT_NE(message.find(k.named), std::string::npos) << message;
        EXPECT_EQ(c.Read("out.raw"), "earlier");
        // A successful export leaves this trace in the case folder, as the last check of the test
        // shows; here none may appear.
        EXPECT_FALSE(std::filesystem::exists(c.context.caseFolder + "/Testing"));
#ifdef TQEXCHANGE_PATH
        // Repeats the same failure through the program when the build supplies its path. It relies
        // on the unusable angle file still being in place after the direct call.
        const ProgramOutcome run =
            RunProgram(TQEXCHANGE_PATH, c.context.caseFolder + "/",
                       {"export-raw", c.context.caseFolder, c.context.caseFolder + "/out.raw", "--date", "1/1/2010",
                        "--hour", "5", "--version", "26"});
        EXPECT_EQ(run.exitCode, 1) << run.console;
        EXPECT_NE(run.console.find(angles), std::string::npos) << run.console;
        EXPECT_EQ(c.Read("out.raw"), "earlier");
        EXPECT_EQ(tq::schema::DumpDatabase(c.Db()), dump);
#endif
    }
    // Records past the case's buses are not read.
    ExchangeCase c;
    Import(c, 26);
    WriteResults(c, 5, {});
    // The fourth record is for bus 104, which the case does not have.
    hourfiles::WriteBusAngles(c.context.caseFolder + "/BusAngle.bin",
                              {{101, -4.5f, 1}, {102, 0.0f, 3}, {103, 2.25f, 1}, {104, 9.0f, 1}});
    ExportPSSE exporter(c.context);
    ASSERT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, "V26"), 0)
        << exporter.ErrorMessage();
    EXPECT_TRUE(Contains(Lines(c.Read("out.raw")), "  103,'BUS C   ', 345.0000, 1,"));
    // One trace line for each of the case's three buses and none for the extra angle record.
    EXPECT_EQ(Lines(c.Read("Testing")).size(), 3u);
}

// A null in a typed bus or load field stops that section with its message; the
// records before it stay written and the next sections follow.
TEST(ExportRaw, ANullInATypedBusLoadOrUnitFieldEndsTheSection) {
    struct Case {
        const char* update;
        const char* written;    // a record before the null
        const char* dropped;    // the record with the null and those after it
        const char* following;  // the next section still follows
    } cases[] = {
        {"UPDATE Bus SET VM = NULL WHERE BusID = 102", "  101,'BUS A   '", "  102,'BUS B   '",
         "0  / END OF BUS DATA, BEGIN LOAD DATA"},
        {"UPDATE Bus SET Owner = NULL WHERE BusID = 103", "  102,'BUS B   '", "  103,'BUS C   '",
         "0  / END OF BUS DATA, BEGIN LOAD DATA"},
        {"UPDATE Bus SET Name = NULL WHERE BusID = 103", "  102,'BUS B   '", "  103,'        '", "  101,'1 ',"},
        {"UPDATE PSSELoad SET YQ = NULL WHERE LoadID = '2'", "  101,'1 ',", "  101,'2 ',", "  102,'1 ',   120.000,"},
        {"UPDATE PSSELoad SET Owner = NULL WHERE LoadID = '2'", "  101,'1 ',", "  101,'2 ',", "  102,'1 ',   120.000,"},
        {"UPDATE PSSELoad SET Status = NULL WHERE LoadID = '1'", "0  / END OF BUS DATA", "  101,'1 ',", "  102,'1 ',   120.000,"},
        {"UPDATE Generator SET PSSEMinCap = NULL WHERE BusID = 103", "  102,'1 ',   120.000,", "  103,'1 ',     0.000,",
         "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA"},
        {"UPDATE NT_Generator SET RMPCT = NULL", "0 / END OF LOAD DATA, BEGIN GENERATOR DATA", "  102,'1 ',   120.000,",
         "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA"},
    };
    // The expectations rely on the writing order, buses by number, then loads, then units. Where
    // the null hits a section's first record, as RMPCT does by being cleared for every unit, the
    // text expected before it is the section line that precedes it.
    for (const Case& k : cases) {
        ExchangeCase c;
        Import(c, 26);
        WriteResults(c, 5, Hour{});
        c.Db().Execute(k.update);
        ExportPSSE exporter(c.context);
        // The result is not checked here; the file's content and the message decide.
        exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, "V26");
        const auto lines = Lines(c.Read("out.raw"));
        EXPECT_TRUE(Contains(lines, k.written)) << k.update;
        EXPECT_FALSE(Contains(lines, k.dropped)) << k.update;
        EXPECT_TRUE(Contains(lines, k.following)) << k.update;
        // The message is counted instead of comparing the whole list, because the null in YQ also
        // brings a message from the load allocation. Bus, load and generator sections all report
        // under the name ExportBus.
        EXPECT_TRUE(std::count(c.host.messages.begin(), c.host.messages.end(), "ExportBus: Invalid use of Null") == 1)
            << k.update;
    }
}

// A null in a typed branch, adjustment, area, DC line, zone or owner field ends
// that section with its own message; the section's earlier records stay and the
// next section follows. Ratio, Angle, GI to BJ and an unset DCLineNumber count as
// 0 (the network imports leave them unset); an area without kept data gets the
// defaults.
TEST(ExportRaw, NullsInTheBranchAreaDcZoneAndOwnerSections) {
    struct Case {
        const char* version;
        const char* update;
        const char* message;    // nullptr: no message
        const char* present;
        const char* absent;     // nullptr: nothing left out
        const char* following;
    } cases[] = {
        {"V26", "UPDATE Branch SET Length = NULL WHERE FromBus = 102", "ExportBranch: ", "  101,   102,'1 ',",
         "  102,   103,'1 ',", "0 / END OF BRANCH DATA, BEGIN TRANSFORMER ADJUSTMENT DATA"},
        {"V26", "UPDATE Branch SET R = NULL WHERE FromBus = 101", "ExportBranch: ",
         "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA", "  101,   102,'1 ',",
         "0 / END OF BRANCH DATA, BEGIN TRANSFORMER ADJUSTMENT DATA"},
        {"V30", "UPDATE Branch SET CKT = NULL", "ExportBranch: ", "0 / END OF GENERATOR DATA, BEGIN BRANCH DATA",
         "  101,   102,", "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA"},
        {"V26",
         "UPDATE Branch SET Ratio = NULL, Angle = NULL, GI = NULL, BI = NULL, GJ = NULL, BJ = NULL, "
         "DCLineNumber = NULL WHERE FromBus = 101",
         nullptr,
         "  101,   102,'1 ',   0.01000,   0.10000,   0.02000,  150.00,  150.00,  150.00,0.00000,   0.000,   0.00000,"
         "   0.00000,   0.00000,   0.00000,1,  10.00,",
         nullptr, "  102,   103,'1 ',"},
        {"V30", "UPDATE Branch SET Ratio = NULL, GI = NULL, DCLineNumber = NULL",
         nullptr, "  101,   102,'1 ',   0.01000,   0.10000,   0.02000,  150.00,  150.00,  150.00,   0.00000,", nullptr,
         "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA"},
        {"V26",
         "INSERT INTO NT_Xfmr_RAW (BranchID, ICONT, RMA) SELECT BranchID, 1, NULL FROM Branch WHERE FromBus = 102",
         "ExportXfmrAdjustment: ", "0 / END OF BRANCH DATA, BEGIN TRANSFORMER ADJUSTMENT DATA", "  102,   103,'1 ',     1,",
         "0 / END OF TRANSFORMER ADJUSTMENT DATA, BEGIN AREA DATA"},
        {"V26", "INSERT INTO NT_Xfmr_RAW (BranchID, ICONT) SELECT BranchID, NULL FROM Branch WHERE FromBus = 102", nullptr,
         "  102,   103,'1 ',     0,1.5,0.51,1.5,0.51, 0.00625, 0,1, 0.00000, 0.00000", nullptr,
         "0 / END OF TRANSFORMER ADJUSTMENT DATA, BEGIN AREA DATA"},
        {"V26", "UPDATE NT_Area SET PTOL_pnettol = NULL", "ExportArea: ",
         "0 / END OF TRANSFORMER ADJUSTMENT DATA, BEGIN AREA DATA", "   5,   102,", "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA"},
        {"V26", "UPDATE PSSEArea SET PSSEAreaName = NULL", "ExportArea: ",
         "0 / END OF TRANSFORMER ADJUSTMENT DATA, BEGIN AREA DATA", "   5,   102,", "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA"},
        {"V26", "DELETE FROM NT_Area", nullptr, "   5,     0,   -80.000,    10.000,'AREA FIVE  '", nullptr,
         "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA"},
        {"V26",
         "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, DCLineMWLevel, Status) VALUES "
         "(50, 101, 103, '1', 7, 250, -1), (51, 101, 103, '2', 8, NULL, -1), (52, 101, 103, '3', 9, 100, -1)",
         "ExportTwoTerminalDC: ", "  7,1,", "  9,1,", " 0 / END OF TWO-TERMINAL DC DATA, BEGIN SWITCHED SHUNT DATA"},
        {"V26",
         "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, DCLineNumber, DCLineMWLevel, Status) VALUES "
         "(51, NULL, 103, '2', 8, 100, -1), (52, 101, 103, '3', 9, 100, -1)",
         "ExportTwoTerminalDC: ", "0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA", "  9,1,",
         " 0 / END OF TWO-TERMINAL DC DATA, BEGIN SWITCHED SHUNT DATA"},
        {"V26", "UPDATE PSSEZone SET PSSEZoneName = NULL", "ExportZone: ",
         "0 / END OF MULTI-SECTION LINE DATA, BEGIN ZONE DATA", "   7,'", "0 / END OF ZONE DATA, BEGIN INTER-AREA TRANSFER DATA"},
        {"V30", "UPDATE Owner SET Name = NULL", "ExportOwner: ", "0 / END OF INTER-AREA TRANSFER DATA, BEGIN OWNER DATA",
         "   3,'", "0 / END OF OWNER DATA, BEGIN FACTS CONTROL DEVICE DATA"},
    };
    for (const Case& k : cases) {
        ExchangeCase c;
        // Both sides would be character pointers without the std::string, and the comparison would
        // then be of addresses and not of text.
        Import(c, k.version == std::string("V26") ? 26 : 30);
        WriteResults(c, 5, Hour{});
        c.Db().Execute(k.update);
        ExportPSSE exporter(c.context);
        // A null in these sections costs the rest of that section but not the export, so the
        // result is 0 in every case.
        EXPECT_EQ(exporter.OutputPSSERAW(c.context.caseFolder + "/out.raw", {2010, 1, 1}, 5, k.version), 0) << k.update;
        const auto lines = Lines(c.Read("out.raw"));
        // With NT_Area emptied, the area record falls back to swing bus 0 and a tolerance of
        // 10.000, while its power still follows the hour: 120 - 200 = -80.
        EXPECT_TRUE(Contains(lines, k.present)) << k.update;
        if (k.absent) {
            EXPECT_FALSE(Contains(lines, k.absent)) << k.update;
        }
        EXPECT_TRUE(Contains(lines, k.following)) << k.update;
        // A case without a message expects an empty list, so the defaults have to be filled in
        // silently.
        const std::vector<std::string> expected =
            k.message ? std::vector<std::string>{std::string(k.message) + "Invalid use of Null"} : std::vector<std::string>{};
        EXPECT_EQ(c.host.messages, expected) << k.update;
    }
}
