/*
 * Writes one year of result files for the fixture's small case and checks what the header step
 * alone puts in them. The date headers and directories are compared with bytes kept as hex files,
 * and are also read back through the result reader. The text files are compared with literal
 * column lines. Most tests go through WriteYear, which opens, writes and closes the set, so the
 * bytes are complete on disk before they are read. The last test skips the opening to see the
 * header step refuse.
 */
#include <gtest/gtest.h>

#include <string>

#include "HexFile.h"
#include "OutputFixture.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/core/RunFiles.h"

using namespace tq::results;

namespace {

// The std::string around the macro makes each + a string concatenation; two plain character
// pointers could not be added.
std::string Golden(const std::string& name) { return ReadHexFile(std::string(TQ_TEST_DATA_DIR) + "/" + name); }

// Fixed to 2013 and to names without the Monte Carlo suffix, so a test that uses it must write
// that year with m_monteCarlo off.
std::string Name(ResultFile file) { return ResultFileName(file, 2013, false); }

}  // namespace

TEST(OutputHeaders, DirectoriesMatchTheirAnnotatedBytes) {
    OutputFixture f;
    ASSERT_EQ(f.WriteYear(2013), 0) << f.Log();
    // One date header serves all the cases, since the files belong to the same year; only the
    // directory behind it differs.
    const std::string header = Golden("header_2013.hex");
    // An hourly file and its summary share one expected directory where both are listed, so a
    // change to the generator directory, for example, must show in both files.
    const struct {
        ResultFile file;
        const char* golden;
    } cases[] = {
        {ResultFile::HourlySystem, "system_directory.hex"},
        {ResultFile::HourlyGenerator, "generator_directory.hex"},
        {ResultFile::SummaryGenerator, "generator_directory.hex"},
        {ResultFile::HourlyInterface, "interface_directory.hex"},
        {ResultFile::SummaryInterface, "interface_directory.hex"},
        {ResultFile::HourlyContingency, "contingency_directory.hex"},
        {ResultFile::HourlyArea, "area_directory.hex"},
        {ResultFile::SummaryArea, "area_directory.hex"},
        {ResultFile::HourlyBranch, "branch_directory.hex"},
    };
    for (const auto& c : cases) {
        // The whole file is compared, not a prefix, so a stray byte behind the directory fails
        // too.
        EXPECT_EQ(f.Read(Name(c.file)), header + Golden(c.golden)) << ResultFileInfoOf(c.file).name;
    }
}

TEST(OutputHeaders, TheReaderReturnsEveryDirectory) {
    OutputFixture f;
    TQData& d = f.Data();
    ASSERT_EQ(f.WriteYear(2013), 0) << f.Log();
    // Reads one file of the current set. The checks inside are EXPECT and not ASSERT because a
    // fatal assertion can only stand in a function returning void, and this lambda returns the
    // directory. After a failed read the caller therefore goes on with whatever was parsed.
    const auto read = [&](ResultFile file) {
        ResultDirectory dir;
        std::string error;
        EXPECT_TRUE(ReadResultDirectory(f.Folder().File(Name(file)), ResultFileInfoOf(file).directory, dir, error))
            << error;
        EXPECT_EQ(dir.DataOffset(), dir.fileBytes) << ResultFileInfoOf(file).name;  // nothing after the directory
        return dir;
    };
    ResultDirectory buses = read(ResultFile::HourlyBus);
    // The size is asserted first, as index 1 below would be out of range in a shorter list. Buses
    // 1 and 3 are the recorded ones, so index 1 is bus 3 and not bus 2.
    ASSERT_EQ(buses.buses.size(), 2u);
    EXPECT_EQ(buses.buses[1].busId, 3);
    // Exact float comparison works here and below because values such as 103, 250 and -200 have an
    // exact float form.
    EXPECT_EQ(buses.buses[1].baseKV, 103.0f);
    EXPECT_EQ(buses.buses[1].name, "Bus3");
    EXPECT_EQ(read(ResultFile::SummaryBus).buses.size(), 2u);

    ResultDirectory nomograms = read(ResultFile::HourlyNomogram);
    ASSERT_EQ(nomograms.named.size(), 1u);
    EXPECT_EQ(nomograms.named[0].name, "Nomo");
    EXPECT_EQ(nomograms.named[0].limit, 250.0f);

    ResultDirectory regions = read(ResultFile::HourlyRegion);
    ASSERT_EQ(regions.positioned.size(), 1u);
    EXPECT_EQ(regions.positioned[0].name, "R1");
    EXPECT_EQ(read(ResultFile::SummaryRegion).positioned.size(), 1u);
    EXPECT_EQ(read(ResultFile::HourlyCombinedAreaRegion).positioned[0].name, "C1");
    EXPECT_EQ(read(ResultFile::HourlyPricingZone).positioned[0].name, "Z1");
    ResultDirectory owners = read(ResultFile::HourlyOwner);
    ASSERT_EQ(owners.positioned.size(), 1u);
    EXPECT_EQ(owners.positioned[0].position, 1);
    EXPECT_EQ(owners.positioned[0].name, "Owner A");

    ResultDirectory shifters = read(ResultFile::HourlyShifter);
    ASSERT_EQ(shifters.shifters.size(), 1u);
    EXPECT_EQ(shifters.shifters[0].branch.circuit, "2");
    EXPECT_EQ(shifters.shifters[0].limits[0], 30.0f);
    EXPECT_EQ(shifters.shifters[0].limits[3], -200.0f);
    ResultDirectory dc = read(ResultFile::HourlyDCLine);
    ASSERT_EQ(dc.dcLines.size(), 1u);
    EXPECT_EQ(dc.dcLines[0].toBus, 3);

    ResultDirectory p2p = read(ResultFile::HourlyTransInternalP2P);
    ASSERT_EQ(p2p.transactions.size(), 1u);
    EXPECT_EQ(p2p.transactions[0].transId, 9);
    EXPECT_EQ(p2p.transactions[0].genGroupName, "Gens");
    EXPECT_EQ(p2p.transactions[0].loadGroupId, 5);
    EXPECT_EQ(p2p.transactions[0].amountMax, 90.0f);

    ResultDirectory contingencies = read(ResultFile::SummaryContingency);
    ASSERT_EQ(contingencies.contingencies.size(), 1u);
    EXPECT_EQ(contingencies.contingencies[0].checked.size(), 2u);
    EXPECT_EQ(read(ResultFile::SummaryNomogram).named.size(), 1u);
    EXPECT_EQ(read(ResultFile::SummaryBranch).branches.size(), 2u);

    // Parameter 1200 off: the unit's bus in place of its key; a real-time run
    // leaves the virtual bid out.
    d.TQControl.m_saveGeneratorKey = false;
    // Both settings stay in force for the rest of the test, so the third writing below still runs
    // with them.
    d.TQControl.m_marketType = 2;
    // Writing the year again replaces the files. Had the set been appended to, the check in read()
    // that nothing follows the directory would fail.
    ASSERT_EQ(f.WriteYear(2013), 0);
    ResultDirectory units = read(ResultFile::HourlyGenerator);
    ASSERT_EQ(units.generators.size(), 2u);
    EXPECT_EQ(units.generators[0].keyOrBus, 1);
    EXPECT_EQ(units.generators[1].keyOrBus, 3);
    // Parameter 1105 brings the unit without its own flag in.
    d.TQControl.m_saveAllToBinary = true;
    ASSERT_EQ(f.WriteYear(2013), 0);
    // Index 1 held the unit at bus 3 before. The added unit takes that place, so it is listed in
    // its own position and not behind the others.
    EXPECT_EQ(read(ResultFile::HourlyGenerator).generators[1].name, "NotSaved");
}

TEST(OutputHeaders, CsvColumnLinesAreByteExact) {
    // The line ends are spelled out as \r\n, and the comparison covers them along with every quote
    // and comma.
    const std::string multiMarket =
        "====================Multi-Market Transaction Results====================\r\n"
        "\"Date\",\"Hour\",\"TransID\",\"Scheduled Flow\",\"Min Amount\",\"Max Amount\","
        "\"Contract Price($/MWh)\",\"Wheeling Charge($/MWh)\",\"Stauts\"\r\n";
    // Unlike the multi-market line, this column line ends with a comma before its line end.
    const std::string bidMarkup =
        "==================== Bid Cost Markup Summary ====================\r\n"
        "\"Date\",\"Hour\",\"Zone\",\"Import Flow\",\"Residuel Supply Index\",\"Percent of Load Unhedged\","
        "\"Price Cost Markup\",\"Load (MWh)\",\r\n";
    const std::string columns = "\"Date\",\"Hour\",\"Generator Name\",\"Generator ID\",\r\n";
    const std::string extra =
        "==================== Thermal Generator Extra Commitment Summary ====================\r\n" + columns;
    const std::string record =
        "==================== Thermal Generator Extra Commitment in Real-time Market Summary "
        "====================\r\n" +
        columns;
    // A new fixture for each market type keeps the files of one pass out of the next. Only type 2
    // puts a title and columns into the two commitment files.
    for (int market : {1, 2}) {
        OutputFixture f;
        f.Data().TQControl.m_marketType = market;
        ASSERT_EQ(f.WriteYear(2013), 0);
        EXPECT_EQ(f.Read(Name(ResultFile::HourlyTransMultiMarket)), multiMarket);
        EXPECT_EQ(f.Read(Name(ResultFile::HourlyBidMarkup)), bidMarkup);
        // Read also returns "" for an absent file, so for market type 1 this holds whether the
        // file is empty or not there.
        EXPECT_EQ(f.Read(Name(ResultFile::ThermalExtraCommit)), market == 2 ? extra : "") << market;
        EXPECT_EQ(f.Read(Name(ResultFile::ThermalCommitRecord)), market == 2 ? record : "") << market;
    }
}

TEST(OutputHeaders, TheCommitmentStatusFileListsTheRecordedThermalUnitsOnce) {
    OutputFixture f;
    TQData& d = f.Data();
    RunFiles files;
    d.m_runFiles = &files;
    d.TQControl.m_readCommitment = "0";
    // Gives the second line of the expected text, written day-month-year; the first line is the
    // study's start, 15 March 2012.
    d.TQControl.m_endDate = CalendarDate(2013, 12, 31);
    std::vector<int> positions;
    ASSERT_EQ(files.CommitStatus().Open(d.TQControl.m_caseFolder, "0", d.TQControl.m_startDate,
                                        d.TQControl.m_endDate, {}, positions),
              0);
    // Two years are written on purpose: the unit's line must still appear once, although the
    // headers step ran twice.
    ASSERT_EQ(f.WriteYear(2012), 0);
    ASSERT_EQ(f.WriteYear(2013), 0);
    // Copied while the file is open, so that nothing below depends on what closing does to the
    // name.
    const std::string name = files.CommitStatus().FileName();
    files.CloseAll();
    // FileName gives the full path while Read takes a name inside the folder, so the folder's path
    // is cut off the front.
    std::string text = f.Folder().Read(name.substr(f.Folder().Path().size()));
    EXPECT_EQ(text, "15-3-2012\r\n31-12-2013\r\n1\r\nCoal1,1,1\r\n");
}

TEST(OutputHeaders, HeadersNeedAnOpenSet) {
    OutputFixture f;
    // Only the year is set and no file is opened; the header step must return 1 and name that year
    // in the log.
    f.Data().m_year = 2013;
    EXPECT_EQ(f.Data().WriteOutputHeaders(), 1);
    EXPECT_NE(f.Log().find("The result files of 2013 are not open."), std::string::npos);
}
