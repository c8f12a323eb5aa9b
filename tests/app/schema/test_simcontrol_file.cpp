/*
 * Tests the text file that carries the simulation parameters, with one quoted name and its value
 * per line. Rows go through WriteSimulationControlFile, and the tests compare the raw bytes or
 * read them back with ReadSimulationControlFile and look values up by name. Other tests hand the
 * reader hand-written text, give the writer texts that would break the line format, and use a path
 * whose folder does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TestFiles.h"
#include "app/schema/ParameterCatalogue.h"
#include "app/schema/SimulationControlFile.h"

namespace fs = std::filesystem;
using namespace tq::schema;

namespace {

class SimulationControlFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tq_simcontrol_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / kSimulationControlFileName).string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Read() const { return ReadWholeFile(path_); }
    // Binary mode keeps CR LF and a lone LF exactly as given, so the reader is tested on the same
    // bytes on each platform.
    void WriteRaw(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
    fs::path dir_;
    std::string path_;
};

}  // namespace

TEST_F(SimulationControlFileTest, WritesOneLinePerRowInIdOrderThenProgramLines) {
    // The rows are out of order on purpose. The writer sorts by ID and keeps the given order among
    // equal IDs, so both rows numbered 11 come first, "Duplicate" second. Comments are not
    // written, and an empty value still leaves the blank after the name.
    const std::vector<ParameterDef> rows = {
        {22, "Number of Monte Carlo Trials", "1", ""},
        {11, "Simulation Start Date", "1/1/2001", "Date format"},
        {12, "Blank", "", "x"},
        {11, "Duplicate", "second", ""},
    };
    // Program lines are passed already formatted and follow the rows as they are, without sorting.
    WriteSimulationControlFile(path_, rows, {"\"TQ.exe Last Modified Date\" Mon Jan  1 00:00:00 2024"});
    EXPECT_EQ(Read(),
              "\"Simulation Start Date\" 1/1/2001\r\n"
              "\"Duplicate\" second\r\n"
              "\"Blank\" \r\n"
              "\"Number of Monte Carlo Trials\" 1\r\n"
              "\"TQ.exe Last Modified Date\" Mon Jan  1 00:00:00 2024\r\n");
    // No temporary file may remain beside the finished one.
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

// The hourly output selections are written as stored, whatever their length.
TEST_F(SimulationControlFileTest, HourlySelectionsAreWrittenAsStored) {
    // The selections have 16, 5, 0 and 1 characters and must be neither padded nor cut. The last
    // two names differ only in a trailing blank, and both lines have to appear.
    const std::vector<ParameterDef> rows = {
        {201, "Hour Var Selection Generator", "1111101111111111", ""},
        {202, "Hour Var Selection Bus", "11111", ""},
        {205, "Hour Var Selection ARZ", "", ""},
        {206, "Hour Var Selection ARZ ", "1", ""},
    };
    WriteSimulationControlFile(path_, rows);
    EXPECT_EQ(Read(), "\"Hour Var Selection Generator\" 1111101111111111\r\n"
                      "\"Hour Var Selection Bus\" 11111\r\n"
                      "\"Hour Var Selection ARZ\" \r\n"
                      "\"Hour Var Selection ARZ \" 1\r\n");
    const std::vector<ParameterDef> full = {
        {201, "Hour Var Selection Generator", std::string(27, '1'), ""},
        {205, "Hour Var Selection ARZ", std::string(29, '1'), ""},
    };
    // Writes over the file from the first half of the test, so the comparison also shows that no
    // old lines remain.
    WriteSimulationControlFile(path_, full);
    EXPECT_EQ(Read(), "\"Hour Var Selection Generator\" " + std::string(27, '1') + "\r\n"
                      "\"Hour Var Selection ARZ\" " + std::string(29, '1') + "\r\n");
}

TEST_F(SimulationControlFileTest, CatalogueRoundTrips) {
    WriteSimulationControlFile(path_, ParameterCatalogue());
    const auto values = ReadSimulationControlFile(path_);
    // Equal counts show that no parameter was dropped or merged on the way through the file.
    EXPECT_EQ(values.size(), ParameterCatalogue().size());
    for (const auto& p : ParameterCatalogue()) EXPECT_EQ(LookupSimulationControlValue(values, p.name), p.value) << p.id;
    // Names keep their blanks: "Run Marginal Emsiison " is not "Run Marginal Emsiison".
    EXPECT_EQ(LookupSimulationControlValue(values, "Run Marginal Emsiison "), "0");
    // An unknown name gives no value at all, which differs from a known name with an empty value.
    EXPECT_EQ(LookupSimulationControlValue(values, "Run Marginal Emsiison"), std::nullopt);
    EXPECT_EQ(LookupSimulationControlValue(values, "Version"), "20160501");
}

TEST_F(SimulationControlFileTest, ReaderFollowsTheReadingRule) {
    // The name ends at its closing quote and the rest of the line is the value, less one
    // separating blank if there is one. That is why "Tight" yields x and the inner quotes of
    // "Path" survive.
    WriteRaw("\"Simulation Start Date\" 1/1/2001\n"        // LF only
             "\"Simulation End Date\" 12/31/2001\r\n"
             "\"Path\" C:\\a \"quoted\" b\r\n"           // value keeps its quotes
             "no name on this line\r\n"
             "\r\n"
             "\"Tight\"x\r\n"                              // no blank after the name
             "\"Simulation Start Date\" 5/5/2005\r\n"      // a later line does not override
             "\"D:\\TQ.exe Last Modified Date\" Mon Jan  1 00:00:00 2024\r\n");
    const auto v = ReadSimulationControlFile(path_);
    EXPECT_EQ(LookupSimulationControlValue(v, "Simulation Start Date"), "1/1/2001");
    EXPECT_EQ(LookupSimulationControlValue(v, "Simulation End Date"), "12/31/2001");
    EXPECT_EQ(LookupSimulationControlValue(v, "Path"), "C:\\a \"quoted\" b");
    EXPECT_EQ(LookupSimulationControlValue(v, "Tight"), "x");
    EXPECT_EQ(LookupSimulationControlValue(v, "D:\\TQ.exe Last Modified Date"), "Mon Jan  1 00:00:00 2024");
    // Of eight lines, the one without a name, the empty one and the repeated start date add no
    // entry, which leaves five.
    EXPECT_EQ(v.size(), 5u);
}

TEST_F(SimulationControlFileTest, RefusesTextsThatWouldForgeLines) {
    struct Case {
        ParameterDef row;
        const char* expected;
    };
    // Each row would be read back as something else. The name Trials" 5 would be written as
    // "Trials" 5" 1, which reads as the name Trials with the value 5" 1; the first value would add
    // a second Read Commitment line.
    const Case cases[] = {
        {{72, "Read Commitment", "0\r\n\"Read Commitment\" 1", ""}, "parameter 72"},
        {{11, "Simulation Start Date", "1/1/2001\n", ""}, "parameter 11"},
        {{21, "Monte\rCarlo", "0", ""}, "parameter 21"},
        {{22, "Trials\" 5", "1", ""}, "parameter 22"},
    };
    WriteRaw("\"Previous\" run\r\n");
    for (const auto& c : cases) {
        // A valid row with the lowest ID comes first, so a writer that checked rows only while
        // writing would already have damaged the earlier file when it met the bad one.
        const std::vector<ParameterDef> rows = {{1, "Fine", "1", ""}, c.row};
        try {
            WriteSimulationControlFile(path_, rows);
            ADD_FAILURE() << "accepted " << c.row.id;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(kSimulationControlFileName), std::string::npos) << e.what();
        }
        EXPECT_EQ(Read(), "\"Previous\" run\r\n");  // the earlier file is kept
    }
    // Program lines are held to the same rule, even when there are no rows.
    EXPECT_THROW(WriteSimulationControlFile(path_, {}, {"line\r\nforged"}), std::invalid_argument);
    EXPECT_EQ(Read(), "\"Previous\" run\r\n");
}

TEST_F(SimulationControlFileTest, MissingFilesAreErrorsNamingThem) {
    // The folder itself is missing, since a missing file alone would not stop the writer.
    const std::string missing = (dir_ / "none" / kSimulationControlFileName).string();
    // Pass 0 reads and pass 1 writes. The handler takes runtime_error, which does not include the
    // invalid_argument used for refused texts, so the two kinds of failure stay distinct.
    for (int writing = 0; writing < 2; ++writing) {
        try {
            if (writing)
                WriteSimulationControlFile(missing, ParameterCatalogue());
            else
                ReadSimulationControlFile(missing);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(kSimulationControlFileName), std::string::npos) << e.what();
        }
    }
}
