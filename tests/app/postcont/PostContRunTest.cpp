// The single-hour DC run: boxes, record counters, argv, the engine run on
// the one-second tick with a fake launcher, its status, and the workbook
// read from a PostContResults.bin written here.
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/core/postcont/PostContRun.h"
#include "app/core/simsetup/ScriptRunner.h"

using namespace tq::app;
namespace fs = std::filesystem;

namespace {

// These tests take the steps of a single-hour run one by one in a temporary case folder. Flags in
// SimulationControl.txt give the record counts, the counts and the boxes give the argument list, a
// launcher starts the program, ticks follow it to its end, and a status file decides between
// success and failure. The last test reads a hand-made results file and turns it into a workbook.
// Since no real engine is started, everything the code reads is written by the tests themselves.
class PostContRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder, so tests running at the same time do not share
        // files. Leftovers of an aborted run are removed before it is made anew.
        m_folder = fs::temp_directory_path() /
                   ("tq_postcont_run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }
    // Each call truncates the file and writes it whole, so nothing of an earlier case remains.
    // Only the two flag strings and the emission option vary.
    void Control(const std::string& gen, const std::string& arz, const std::string& emissionOption) {
        std::ofstream out(m_folder / "SimulationControl.txt", std::ios::binary);
        out << "\"Hour Var Selection Generator\" " << gen << "\r\n"
            << "\"Hour Var Selection ARZ\" " << arz << "\r\n"
            << "\"Emission Model Option\" " << emissionOption << "\r\n"
            << "\"Emission Group Type Indices\" 1\r\n"
            << "\"Ancillary Service Type Index\" 100100\r\n";
    }
    fs::path m_folder;
};

// A program that ends after `ticks` polls, writing `status` when it does.
class FakeLauncher : public ProgramLauncher {
public:
    std::vector<std::vector<std::string>> started;
    int ticks = 2;
    std::string statusFile, status;
    std::unique_ptr<RunningProgram> Start(const std::vector<std::string>& argv, std::string&) override {
        // Nothing is launched: the arguments are kept for inspection and the error text stays
        // untouched.
        started.push_back(argv);
        struct Program : RunningProgram {
            int left;
            std::string file, text;
            bool Poll(int& code) override {
                // With ticks at 3 the first two polls return false and the third ends the program.
                if (--left > 0) return false;
                // Without a file name the program ends with code 0 but leaves no status, like an
                // engine that stopped early.
                if (!file.empty()) std::ofstream(file) << text;
                code = 0;
                return true;
            }
        };
        auto p = std::make_unique<Program>();
        p->left = ticks;
        p->file = statusFile;
        p->text = status;
        return p;
    }
};

TEST_F(PostContRunTest, RecordCounters) {
    const std::string all26(26, '1');
    Control(all26, std::string(23, '1') + "00000", "1");
    HourRecordCounts c = CountHourRecordValues(m_folder.string());
    // The count is not simply the number of flags: 26 flags give 29 values with emission option 1,
    // and 27 with option 0.
    EXPECT_EQ(c.generator, 29);
    EXPECT_EQ(c.arz, 23);
    Control(all26, std::string(28, '0'), "0");
    EXPECT_EQ(CountHourRecordValues(m_folder.string()).generator, 27);
    // The flags set count; flags missing at the end of a shorter value are
    // off, and characters after the last flag are not read.
    struct Counted {
        std::string gen, arz;
        int generator, area;
    };
    const std::string load = std::string(10, '0') + "1";
    // The sixteen flags hold fifteen ones and give 15, whether or not zeros follow. In the third
    // row the x stands behind the 26th flag and is ignored. In the last row 26 area flags give 27
    // values, so one of them counts for more than one.
    const Counted counted[] = {
        {"1111101111111111" + std::string(10, '0'), load + std::string(17, '0'), 15, 1},
        {std::string(25, '1') + "0", load + std::string(17, '0'), 27, 1},
        {"00001" + std::string(21, '0') + "x", load + std::string(17, '0'), 1, 1},
        {"1111101111111111", load, 15, 1},
        {"", "", 0, 0},
        {std::string(23, '1'), std::string(26, '1'), 23, 27},
    };
    for (const Counted& k : counted) {
        Control(k.gen, k.arz, "1");
        const HourRecordCounts counts = CountHourRecordValues(m_folder.string());
        EXPECT_EQ(counts.generator, k.generator) << k.gen;
        EXPECT_EQ(counts.arz, k.area) << k.arz;
    }
    // A flag that is no digit is an error naming the file.
    const std::pair<std::string, std::string> bad[] = {
        {std::string(25, '1') + "x", std::string(28, '0')}, {"11a", std::string(28, '0')},
        {std::string(26, '1'), std::string(27, '1') + "-"}, {std::string(26, '1'), "0000 "}};
    // The bad character always stands within the flags, for instance as the 26th generator flag or
    // the 28th area flag, where it may not be skipped as trailing text.
    for (const auto& [gen, arz] : bad) {
        Control(gen, arz, "1");
        try {
            CountHourRecordValues(m_folder.string());
            FAIL() << gen << " / " << arz;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("SimulationControl.txt"), std::string::npos) << e.what();
        }
    }
    // With no flag line the count is 0.
    {
        // Opening without append drops the earlier flag lines, and the block closes the stream so
        // that the text is on disk before it is counted.
        std::ofstream out(m_folder / "SimulationControl.txt", std::ios::binary);
        out << "\"Emission Model Option\" 1\r\n\"Ancillary Service Type Index\" 100100\r\n";
    }
    const HourRecordCounts none = CountHourRecordValues(m_folder.string());
    EXPECT_EQ(none.generator, 0);
    EXPECT_EQ(none.arz, 0);
    // Of a name that occurs twice the last line wins.
    Control(std::string(26, '0'), std::string(28, '0'), "1");
    {
        std::ofstream out(m_folder / "SimulationControl.txt", std::ios::binary | std::ios::app);
        // The first line has no flag set and the appended one has a single flag, so 1 can only
        // come from the last line.
        out << "\"Hour Var Selection Generator\" 1" << std::string(25, '0') << "\r\n";
    }
    EXPECT_EQ(CountHourRecordValues(m_folder.string()).generator, 1);
}

TEST_F(PostContRunTest, BoxesAndArgv) {
    PostContSettings s;
    s.year = 2015;
    s.hour = 757;
    s.rating = 3;
    EXPECT_EQ(CheckPostContBoxes(s), "");
    s.multiplier = "1..2";
    EXPECT_EQ(CheckPostContBoxes(s), "The value of 'Line Rating Multiplier' is not a number. Please correct.");
    s.multiplier = "1.0";
    s.vmax = "x";
    EXPECT_EQ(CheckPostContBoxes(s), "");  // DC does not read the voltage limits
    s.ac = true;
    EXPECT_EQ(CheckPostContBoxes(s), "The value of 'Vmax' is not a number. Please correct.");
    s.ac = false;
    // The hour comes before the year, and the two record counts close the list, generator first.
    // Each argument is an element of its own, so the blanks in both paths need no quoting.
    EXPECT_EQ(DCPostContArgv("/opt/my programs", "/cases/a case", s, {29, 23}),
              (std::vector<std::string>{"/opt/my programs/Tarvolen", "/cases/a case/TQ Case Template.mdb", "1", "757",
                                        "2015", "3", "1.0", "100", "29", "23"}));
}

TEST_F(PostContRunTest, RunOnTheTickAndItsStatus) {
    for (const auto& [written, ok] : std::vector<std::pair<std::string, bool>>{{"0", true}, {"1", false}, {"", false}}) {
        SCOPED_TRACE(written);
        // The temporary stream closes at the end of the statement, so the old "0" is on disk
        // before Start. Were it left there, the case that writes no status would pass as a
        // success.
        std::ofstream(m_folder / "TQStatus_PostCont.txt") << "0";  // a stale success is removed first
        FakeLauncher launcher;
        launcher.ticks = 3;
        if (!written.empty()) {
            launcher.statusFile = (m_folder / "TQStatus_PostCont.txt").string();
            launcher.status = written;
        }
        DCPostContRun run;
        std::string error;
        ASSERT_TRUE(run.Start(launcher, {"x"}, m_folder.string(), error));
        EXPECT_FALSE(fs::exists(m_folder / "TQStatus_PostCont.txt"));
        std::vector<std::string> shown;
        std::string status;
        // The third poll finds the engine ended: nothing more is counted.
        while (run.Tick(status)) shown.push_back(status);
        EXPECT_EQ(status, "");
        EXPECT_EQ(shown, (std::vector<std::string>{"Simulation has been running for 0 seconds",
                                                   "Simulation has been running for 1 seconds"}));
        // Only a written "0" is success; "1" and a missing file both count as failure.
        EXPECT_EQ(PostContSucceeded(m_folder.string()), ok);
        EXPECT_EQ(PostContOutcomeMessage(ok).rfind(ok ? "Simulation successfully completed on " : "Simulation failed on ",
                                                   0),
                  0u);
    }
}

// A PostContResults.bin of one event with one circuit and one reported line.
void WriteResults(const fs::path& path) {
    // Fields follow each other without padding or names, so their order and widths here must match
    // the reader exactly. Texts are cut or filled with zero bytes to a fixed width, and numbers
    // are copied in the machine's byte order.
    std::string b;
    auto i32 = [&](std::int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto f64 = [&](double v) { b.append(reinterpret_cast<const char*>(&v), 8); };
    auto text = [&](const std::string& s, std::size_t w) {
        std::string f(w, '\0');
        std::memcpy(f.data(), s.data(), std::min(w, s.size()));
        b += f;
    };
    i32(0), i32(1);
    i32(7), text("Loss of 101-102", 50), text("", 150), f64(1), f64(0), f64(0), f64(0);
    i32(1), i32(1), i32(1), i32(0);
    for (int k = 0; k < 8; ++k) f64(k);
    i32(-1), text("Default", 200);
    i32(1), i32(0), i32(1), i32(101), i32(102), text("1", 5);
    i32(1);
    i32(2), i32(102), text("B", 12), f64(230), i32(103), text("C", 12), f64(115), text("1", 5), f64(120.5), f64(60),
        f64(0.75);
    std::ofstream(path, std::ios::binary) << b;
}

TEST_F(PostContRunTest, ResultsWorkbook) {
    const fs::path bin = m_folder / "PostContResults.bin";
    WriteResults(bin);
    const auto events = ReadPostContResults(bin.string());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 7);
    EXPECT_EQ(events[0].name, "Loss of 101-102");
    EXPECT_EQ(events[0].territory, "Default");
    ASSERT_EQ(events[0].items.size(), 1u);
    EXPECT_EQ(events[0].items[0].to, 102);
    ASSERT_EQ(events[0].lines.size(), 1u);
    EXPECT_EQ(events[0].lines[0].toName, "C");
    EXPECT_DOUBLE_EQ(events[0].lines[0].loading, 120.5);
    // The voltage row refers to event 7, the ID in the results file, so the two inputs belong
    // together.
    std::ofstream(m_folder / "VLimitChk_Cont.DAT", std::ios::binary)
        << "ContingencyID,BusID,Vm,Vmin,Vmax\r\n7,103,0.85,0.9,1.1\r\n";
    const fs::path xlsx = m_folder / "PostContResults.xlsx";
    WritePostContWorkbook(bin.string(), (m_folder / "VLimitChk_Cont.DAT").string(), xlsx.string());
    EXPECT_GT(fs::file_size(xlsx), 0u);
    // A file cut inside a record is refused naming it.
    fs::resize_file(bin, fs::file_size(bin) - 3);
    try {
        ReadPostContResults(bin.string());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("PostContResults.bin"), std::string::npos);
    }
}

}  // namespace
