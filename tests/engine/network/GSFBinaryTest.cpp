/*
 * Checks how the GSF table is laid out on disk and when a stored table is accepted again.
 * ExampleCase builds a small network with a prepared layout, FillTable gives it known values, and
 * WriteGSFBinary stores them in a temporary case folder. The tests then compare raw bytes, or
 * build the case a second time, change something and load. Each network has its layout prepared
 * before it loads, because the stored counts and identities are held against it. A result of 0
 * means written or loaded, 1 means refused, and a refused load must leave the network as it was.
 */
#include <sys/stat.h>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "NetworkTestUtil.h"
#include "engine/network/GSFBinary.h"

using namespace nettest;

namespace {

// The example case of the file layout: B = 3, I = 1, C = 2, N = 1, J = 10,
// D = 0, P = 1, A = 2.
void ExampleCase(NetworkData& net, const std::string& folder) {
    // The folder is put directly in front of the file name, so it has to end with a slash.
    net.m_params.m_caseFolder = folder;
    net.m_params.m_version = "58b";
    AddArea(net, "North", "Inland");
    AddArea(net, "South", "Coast");
    for (int id = 1; id <= 10; ++id) AddBus(net, id, id == 1 ? 3 : 1, id <= 5 ? 0 : 1);
    // 25 characters, five more than the name field of a bus record holds, to show where the name
    // is cut.
    net.m_buses[1].Name = "A-very-long-bus-name-25ch";
    // A price-monitored bus gets an injection column, so all ten buses count and J = 10.
    for (NetworkBus& bus : net.m_buses) bus.m_priceMonitored = 1;
    for (int id = 1; id < 10; ++id) AddBranch(net, id, id + 1, 0.1f, id <= 3);
    // Closes the chain of buses into a ring, so the outage of 1-2 below leaves every bus
    // connected.
    const int ps = AddBranch(net, 10, 1, 0.2f, false, "PS");
    net.m_branches[static_cast<size_t>(ps)].m_type = kBranchPhaseShifter;
    PhaseShifter shifter;
    shifter.m_branchIndex = ps;
    net.m_phaseShifters.push_back(shifter);
    NetworkInterface itf;
    itf.ID = 12;
    itf.Name = "Path12";
    // The single member is branch 1-2, which is monitored already, so the interface adds no branch
    // row and B stays 3.
    itf.m_members = {{0, 1.0f, 1.0f}};
    net.m_interfaces.push_back(itf);
    NetworkNomogram nomogram;
    nomogram.Name = "Nomo";
    net.m_nomograms.push_back(nomogram);
    Contingency cont;
    cont.Name = "Trip 1-2";
    // Check lines of a contingency without an outage get no row; with this one both lines count
    // and C = 2.
    cont.m_outagedBranches = {0};
    ContingencyCheckLine line;
    line.CheckLineType = kCheckLineBranch;
    line.m_elementIndex = 1;
    line.m_selected = 1;
    cont.m_checkLines.push_back(line);
    // Runs parallel to m_checkLines: entry k is the ID of line k. Branch index 1 has ID 2,
    // interface index 0 has ID 12.
    cont.m_checkLineIds.push_back(2);
    // The same object is used again, so m_selected is still 1 for the interface line.
    line.CheckLineType = kCheckLineInterface;
    line.m_elementIndex = 0;
    cont.m_checkLines.push_back(line);
    cont.m_checkLineIds.push_back(12);
    net.m_contingencies.push_back(cont);
    // These calls come last because they number rows and columns from the elements added above: 3
    // + 1 + 2 + 1 = 7 rows and 10 + 0 + 1 + 2 = 13 columns.
    net.m_sysTopo.Initialize(net);
    PrepareMonitoredElements(net, false, false);
    PrepareInjectionBuses(net, false);
}

// Gives each cell a value of its own that a float holds exactly, so tables can be compared for
// equality. With 13 columns the steps of 0.5 reach 6 at most and stay clear of the next row's
// hundred. The layout must be prepared, as its totals set the size.
void FillTable(NetworkData& net) {
    net.m_gsf.Resize(net.m_layout.m_totalRows, net.m_layout.m_totalColumns);
    for (int r = 0; r < net.m_gsf.RowCount(); ++r) {
        for (size_t c = 0; c < net.m_gsf[r].size(); ++c) net.m_gsf[r][c] = static_cast<float>(r) * 100.0f + static_cast<float>(c) * 0.5f;
    }
}

// Stream buffer iterators skip no whitespace, so the bytes arrive unchanged. A file that does not
// open gives an empty vector, so check the size before indexing.
std::vector<unsigned char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Copies the bytes instead of casting the pointer, since the record sizes leave integers at
// unaligned offsets, such as 933 for the ID of bus 2. The caller keeps offset + 4 within the
// vector.
std::int32_t Int32At(const std::vector<unsigned char>& bytes, size_t offset) {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

}  // namespace

TEST(GSFBinary, ExampleCaseFileLayoutAndRoundTrip) {
    LogCapture log;
    TempCaseFolder caseDir;
    const std::string folder = caseDir.Path();
    NetworkData net;
    ExampleCase(net, folder);
    FillTable(net);
    ASSERT_EQ(net.m_layout.m_totalRows, 7);
    ASSERT_EQ(net.m_layout.m_totalColumns, 13);
    ASSERT_EQ(WriteGSFBinary(net, ""), 0);
    const auto bytes = FileBytes(folder + "GSF.bin");
    // Stops the test on a wrong size, because the reads below do not check bounds.
    ASSERT_EQ(bytes.size(), 1680u);
    // Ten 32-bit integers, 40 bytes: the number at the front of the version "58b", a 0, then B, I,
    // C, N, J, D, P and A in the order GSFBinary::Counts takes them.
    const std::int32_t header[10] = {58, 0, 3, 1, 2, 1, 10, 0, 1, 2};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Int32At(bytes, static_cast<size_t>(4 * i)), header[i]) << i;
    // The second check-line record: the no-branch form of interface 12.
    const size_t secondIdentity = 40 + 51 * 3 + 50 + 306 + 255;
    // The offset is 804. An identity takes 51 bytes: an integer at 0, its text in 20 bytes at 4, a
    // second integer at 24, its text at 28 and three characters at 48. An interface has its ID
    // negated and 0 in the second place.
    EXPECT_EQ(Int32At(bytes, secondIdentity), -12);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + secondIdentity + 4), "-12");
    EXPECT_EQ(Int32At(bytes, secondIdentity + 24), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + secondIdentity + 28), "0");
    // The explicit length 3 brings the terminating zero into the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + secondIdentity + 48), 3), std::string("-1\0", 3));
    // Injection buses: the 25-character name fills its 20 bytes without terminator.
    const size_t buses = 40 + 51 * 3 + 50 + 306 * 2 + 50;
    // The bus records start at 905 and take 28 bytes each, so this is the ID of the second one;
    // its name follows 4 bytes later.
    EXPECT_EQ(Int32At(bytes, buses + 28), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + buses + 32), 20), "A-very-long-bus-name");
    // A short name is padded with zeros: 4 characters and 16 zero bytes fill the field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + buses + 4), 20), std::string("Bus1") + std::string(16, '\0'));
    // Row 6 starts where the layout says and holds the table.
    GSFBinary::Counts counts{3, 1, 2, 1, 10, 0, 1, 2};
    float value;
    // Column 3 of row 6, so FillTable's rule gives 6 * 100 + 3 * 0.5 = 601.5.
    std::memcpy(&value, bytes.data() + counts.RowOffset(6) + 4 * 3, 4);
    EXPECT_EQ(value, 601.5f);

    // Built from the same case but without a table, so the values compared below can come only
    // from the file.
    NetworkData again;
    ExampleCase(again, folder);
    ASSERT_EQ(LoadGSFBinary(again), 0);
    EXPECT_EQ(again.m_gsf, net.m_gsf);
    EXPECT_EQ(again.m_layout.m_totalRows, 7);
}

// A table written by an engine that computed its contingency rows by other
// rules is recalculated, though the network is the same.
TEST(GSFBinary, ATableOfAnotherRulesRevisionIsNotLoaded) {
    TempCaseFolder caseDir;
    const std::string folder = caseDir.Path();
    {
        NetworkData net;
        ExampleCase(net, folder);
        FillTable(net);
        ASSERT_EQ(WriteGSFBinary(net, ""), 0);
    }
    NetworkData same;
    ExampleCase(same, folder);
    // The untouched file loads, which leaves the key replaced below as the sole reason for the
    // refusal.
    ASSERT_EQ(LoadGSFBinary(same), 0);
    {
        // Replaces the whole key and leaves GSF.bin alone. The block ends the stream's life, so
        // the text is on disk before the next load reads it.
        std::ofstream key(folder + GSFBinary::kFingerprintFile, std::ios::binary | std::ios::trunc);
        char text[32];
        // The key is text: 16 hexadecimal digits with leading zeros and a newline. The network is
        // the same, so just the revision, one lower, makes it differ.
        std::snprintf(text, sizeof text, "%016" PRIx64 "\n",
                      GSFBinary::Fingerprint(same, GSFBinary::kTableRulesRevision - 1));
        key << text;
    }
    LogCapture log;
    NetworkData older;
    ExampleCase(older, folder);
    EXPECT_EQ(LoadGSFBinary(older), 1);
    EXPECT_EQ(older.m_gsf.RowCount(), 0);
    EXPECT_TRUE(log.Contains("GSF.bin does not belong to this network")) << log.Text();
}

TEST(GSFBinary, AFileThatDoesNotFitIsNotLoadedAndChangesNothing) {
    struct Case {
        const char* name;
        void (*change)(NetworkData&);
        // Null where the test makes no demand on the log.
        const char* logLine;
    };
    // The first three cases differ in what the header records or in the loss setting, the next two
    // keep all counts and change branch data, and the last two lack a check line that the file
    // holds.
    const Case cases[] = {
        {"another count", [](NetworkData& n) { n.m_nomograms.push_back(NetworkNomogram{}); }, nullptr},
        {"another version", [](NetworkData& n) { n.m_params.m_version = "59"; }, nullptr},
        {"loss flags", [](NetworkData& n) { n.m_params.m_useLossModel = true; }, nullptr},
        {"a changed reactance", [](NetworkData& n) { n.m_branches[4].X = 0.3f; }, "GSF.bin does not belong to this network"},
        {"a branch out of service", [](NetworkData& n) { n.m_branches[5].Status = 0; }, "GSF.bin does not belong to this network"},
        {"a check line no longer in the case",
         [](NetworkData& n) { n.m_contingencies[0].m_checkLineIds[1] = 13; },
         "Error: Can not find the contingency: Trip 1-2_-12_0_-1"},
        {"fewer check lines in the case than in the file",
         [](NetworkData& n) {
             // Both lists are shortened together, as they are matched by position.
             n.m_contingencies[0].m_checkLines.pop_back();
             n.m_contingencies[0].m_checkLineIds.pop_back();
         },
         " Error in reading GSF for contingency constraints !!!1   2"},
    };
    TempCaseFolder caseDir;
    const std::string folder = caseDir.Path();
    {
        NetworkData net;
        ExampleCase(net, folder);
        FillTable(net);
        ASSERT_EQ(WriteGSFBinary(net, ""), 0);
    }
    for (const Case& c : cases) {
        LogCapture log;
        NetworkData net;
        ExampleCase(net, folder);
        c.change(net);
        // The change may add or remove rows, so they are numbered again before loading.
        PrepareMonitoredElements(net, false, false);
        // Counted after the change, since one case removes a line itself. A successful load may
        // drop check lines, so a refused one has to be shown to keep them.
        const auto linesBefore = net.m_contingencies[0].m_checkLines.size();
        EXPECT_EQ(LoadGSFBinary(net), 1) << c.name;
        EXPECT_EQ(net.m_gsf.RowCount(), 0) << c.name;
        EXPECT_EQ(net.m_contingencies[0].m_checkLines.size(), linesBefore) << c.name;
        if (c.logLine != nullptr) {
            EXPECT_TRUE(log.Contains(c.logLine)) << c.name << "\n" << log.Text();
        }
    }
    LogCapture log;
    NetworkData missing;
    ExampleCase(missing, folder);
    // The network still has two check lines, but only the one with ID 2 matches the file, so the
    // summary message appears here as well as when a line is gone.
    missing.m_contingencies[0].m_checkLineIds[1] = 13;
    EXPECT_EQ(LoadGSFBinary(missing), 1);
    EXPECT_TRUE(log.Contains(" Error in reading GSF for contingency constraints !!!1   2"));
    // A truncated file is not loaded either.
    std::filesystem::resize_file(folder + "GSF.bin", 1000);
    // The 1000 bytes left keep the header and check-line records whole; the cut falls among the
    // bus records, which start at 905.
    NetworkData truncated;
    ExampleCase(truncated, folder);
    EXPECT_EQ(LoadGSFBinary(truncated), 1);
    // Nor a missing one, with a warning.
    EXPECT_EQ(LoadGSFBinary(truncated, "GSF_none.bin"), 1);
    EXPECT_TRUE(log.Contains("Warning: Can't open file: " + folder + "GSF_none.bin"));
    // Nor a folder or a pipe at the name: refused at once, never waited on.
    std::filesystem::create_directory(folder + "GSF_folder.bin");
    // Opening a pipe for reading normally blocks until a writer appears, so a loader that simply
    // opened the name would hang the test here.
    ASSERT_EQ(::mkfifo((folder + "GSF_pipe.bin").c_str(), 0600), 0);
    for (const char* name : {"GSF_folder.bin", "GSF_pipe.bin"}) {
        EXPECT_EQ(LoadGSFBinary(truncated, name), 1) << name;
        EXPECT_TRUE(log.Contains("Warning: Can't open file: " + folder + name)) << name;
    }
}

TEST(GSFBinary, ExtraCheckLineOfTheCaseIsDroppedOnLoad) {
    TempCaseFolder caseDir;
    const std::string folder = caseDir.Path();
    NetworkData net;
    ExampleCase(net, folder);
    FillTable(net);
    ASSERT_EQ(WriteGSFBinary(net, ""), 0);
    NetworkData extra;
    ExampleCase(extra, folder);
    ContingencyCheckLine line;
    line.CheckLineType = kCheckLineBranch;
    line.m_elementIndex = 2;
    line.m_selected = 1;
    auto& lines = extra.m_contingencies[0].m_checkLines;
    // Placed between the two stored lines, so the loader has to match by identity; matching by
    // position would pair ID 3 with interface 12.
    lines.insert(lines.begin() + 1, line);
    extra.m_contingencies[0].m_checkLineIds.insert(extra.m_contingencies[0].m_checkLineIds.begin() + 1, 3);
    PrepareMonitoredElements(extra, false, false);
    // Three check lines now: 3 + 1 + 3 + 1 = 8. A surplus check line does not prevent loading,
    // unlike a surplus nomogram.
    ASSERT_EQ(extra.m_layout.m_totalRows, 8);
    ASSERT_EQ(LoadGSFBinary(extra), 0);
    EXPECT_EQ(extra.m_contingencies[0].m_checkLines.size(), 2u);
    EXPECT_EQ(extra.m_contingencies[0].m_checkLineIds, (std::vector<std::int32_t>{2, 12}));
    EXPECT_EQ(extra.m_layout.m_totalRows, 7);
    // Dropping the line moves the rows behind it up by one, so the nomogram goes from row 7 back
    // to 6.
    EXPECT_EQ(extra.m_nomograms[0].m_gsfRow, 6);
    EXPECT_EQ(extra.m_gsf, net.m_gsf);
}

TEST(GSFBinary, StartUpBuildLoadsOrRecalculates) {
    TempCaseFolder caseDir;
    const std::string folder = caseDir.Path();
    // Gives each block an identical network on the shared folder. The blocks depend on their
    // order, as each finds the GSF.bin that the one before it left.
    auto fresh = [&folder](NetworkData& net) {
        FourBus(net);
        net.m_params.m_caseFolder = folder;
        Prepare(net);
    };
    GSFMatrix first;
    {
        LogCapture log;
        NetworkData net;
        fresh(net);
        ASSERT_EQ(BuildGSF(net, 0), 0);
        EXPECT_TRUE(log.Contains("Recalculating GSF..."));
        EXPECT_TRUE(log.Contains("Building GSF (Generation Shift Factors) ..."));
        EXPECT_TRUE(std::filesystem::exists(folder + "GSF.bin"));
        first = net.m_gsf;
    }
    {
        LogCapture log;
        NetworkData net;
        fresh(net);
        ASSERT_EQ(BuildGSF(net, 0), 0);
        EXPECT_TRUE(log.Contains("GSF is loaded successfully from stored binary file."));
        EXPECT_FALSE(log.Contains("Building GSF"));
        EXPECT_EQ(net.m_gsf, first);
        EXPECT_FALSE(net.m_gsfFirstBuild);
    }
    {
        // Same counts, another reactance: recalculated and rewritten.
        LogCapture log;
        NetworkData net;
        fresh(net);
        net.m_branches[2].X = 0.4f;
        ASSERT_EQ(BuildGSF(net, 0), 0);
        EXPECT_TRUE(log.Contains("Recalculating GSF..."));
        EXPECT_NE(net.m_gsf, first);
        NetworkData reload;
        fresh(reload);
        // The stored table now belongs to the changed reactance, so the reloading network needs
        // the same value.
        reload.m_branches[2].X = 0.4f;
        ASSERT_EQ(LoadOrCalculateGSF(reload), 0);
        EXPECT_EQ(reload.m_gsf, net.m_gsf);
    }
    {
        LogCapture log;
        NetworkData net;
        fresh(net);
        net.m_branches[2].X = 0.4f;
        // The file already matches this network, so the flag alone is what keeps it from being
        // loaded.
        net.m_params.m_flag1001 = 1;
        const auto before = std::filesystem::last_write_time(folder + "GSF.bin");
        // Dated back an hour so that a rewrite shows as a later time even if it falls within the
        // same clock tick as the previous write.
        std::filesystem::last_write_time(folder + "GSF.bin", before - std::chrono::hours(1));
        ASSERT_EQ(BuildGSF(net, 0), 0);
        EXPECT_FALSE(log.Contains("loaded successfully"));
        EXPECT_TRUE(log.Contains("Building GSF (Generation Shift Factors) ..."));
        EXPECT_GT(std::filesystem::last_write_time(folder + "GSF.bin"), before - std::chrono::hours(1));
    }
    {
        // No monitored element: neither read nor written.
        LogCapture log;
        NetworkData net;
        FourBus(net);
        // A folder of its own, hiding the outer one, where GSF.bin already exists.
        TempCaseFolder caseDir;
    net.m_params.m_caseFolder = caseDir.Path();
        // With both marks cleared on every branch, the build has nothing to do and still returns
        // 0.
        for (Branch& br : net.m_branches) br.m_monitored = br.m_recorded = 0;
        Prepare(net);
        ASSERT_EQ(BuildGSF(net, 0), 0);
        EXPECT_FALSE(std::filesystem::exists(net.m_params.m_caseFolder + "GSF.bin"));
        EXPECT_EQ(log.Text().find("GSF"), std::string::npos);
    }
}

TEST(GSFBinary, WriterReportsAFolderItCannotWriteTo) {
    LogCapture log;
    NetworkData net;
    ExampleCase(net, "/nonexistent-folder/");
    FillTable(net);
    // The second argument becomes part of the file name, as the expected message shows.
    EXPECT_EQ(WriteGSFBinary(net, "2012-3-5-14"), 1);
    EXPECT_TRUE(log.Contains("Error: Can't open file: /nonexistent-folder/GSF_2012-3-5-14.bin"));
}
