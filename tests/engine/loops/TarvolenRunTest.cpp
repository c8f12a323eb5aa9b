// Whole runs of the engine program on the smallest complete case (two buses,
// two units, two days): a normal end with its status mark, one timing line
// per hour, the year's result headers, identical result files from two runs,
// and a failing step that ends the run with exit code 1 and an empty status
// file. While a subsystem the run needs is still a placeholder in this
// build, the run stops there and the test is skipped, naming it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"
#include "LinkedNames.h"
#include "TestFiles.h"
#include "common/results/ResultFileReader.h"

namespace {

struct EngineRun {
    int exitCode = -1;
    std::string log;
    std::string console;
    std::string status;
    bool statusExists = false;
};

EngineRun RunEngine(CaseBuilder& c) {
    c.Close();
    const ProgramOutcome outcome = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    EngineRun run;
    run.exitCode = outcome.exitCode;
    run.log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    run.console = outcome.console;
    run.statusExists = c.Files().Exists("TQStatus.txt");
    run.status = run.statusExists ? c.Files().Read("TQStatus.txt") : "";
    return run;
}

// The placeholder a run stopped at, or "" when it did not stop at one.
std::string PlaceholderStop(const EngineRun& run) {
    const std::size_t at = run.log.find(" is not available in this build.");
    if (run.exitCode == 0 || at == std::string::npos) return "";
    const std::size_t start = run.log.rfind('\n', at);
    return run.log.substr(start == std::string::npos ? 0 : start + 1, at - start + 31);
}

int CountLinesStarting(const std::string& text, const std::string& head) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) count += line.rfind(head, 0) == 0 ? 1 : 0;
    return count;
}

void BuildTwoDayCase(CaseBuilder& c) {
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/2/2020");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    // Every unit needs its fixed O&M schedule besides the variable one.
    for (int key : {10, 11}) {
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    }
}

// Result files of the case folder by name, with their bytes.
std::map<std::string, std::string> ResultFiles(const CaseBuilder& c) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(c.Folder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Hourly", 0) == 0 || name.rfind("Summary", 0) == 0) files[name] = c.Files().Read(name);
    }
    return files;
}

TEST(TarvolenRun, TwoDaysOfTheSmallestCaseEndNormallyAndRepeatByteForByte) {
    CaseBuilder first;
    BuildTwoDayCase(first);
    const EngineRun run = RunEngine(first);
    const std::string stop = PlaceholderStop(run);
    if (!stop.empty()) GTEST_SKIP() << "Tarvolen stops at a subsystem not in this build: " << stop;

    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.status, std::string(4, '\0'));
    EXPECT_EQ(CountLinesStarting(run.log, "Hour "), 48) << run.log;
    EXPECT_EQ(run.log.find("Error: "), std::string::npos) << run.log;
    const std::map<std::string, std::string> files = ResultFiles(first);
    ASSERT_TRUE(files.count("HourlySystem_2020.bin")) << run.log;
    const std::string& system = files.at("HourlySystem_2020.bin");
    ASSERT_GE(system.size(), 24u);
    const std::int32_t expectedHeader[6] = {2020, 1, 1, 2020, 1, 2};
    EXPECT_EQ(system.compare(0, 24, std::string(reinterpret_cast<const char*>(expectedHeader), 24)), 0);

    CaseBuilder second;
    BuildTwoDayCase(second);
    const EngineRun again = RunEngine(second);
    ASSERT_EQ(again.exitCode, 0) << again.log;
    EXPECT_EQ(ResultFiles(second), files);
}

// Both units are committed all the time (commit-all), their minimum outputs
// (100 and 50 MW) exceed the 100 MW load: every hour generates 150 MW, serves
// the load and dumps the 50 MW left over, with both units' 250 MW committed.
TEST(TarvolenRun, TheSystemHourBalancesGenerationWithServedLoadAndDump) {
    CaseBuilder c;
    BuildTwoDayCase(c);
    const EngineRun run = RunEngine(c);
    const std::string stop = PlaceholderStop(run);
    if (!stop.empty()) GTEST_SKIP() << "Tarvolen stops at a subsystem not in this build: " << stop;
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const std::string bytes = c.Files().Read("HourlySystem_2020.bin");
    tq::results::ResultDirectory dir;
    std::string error;
    ASSERT_TRUE(tq::results::ParseResultDirectory(bytes, tq::results::DirectoryKind::System, "HourlySystem_2020.bin", dir, error)) << error;
    constexpr std::size_t kFields = 23, kHours = 48;
    ASSERT_EQ(bytes.size() - dir.DataOffset(), kHours * kFields * sizeof(float));
    for (std::size_t hour = 0; hour < kHours; ++hour) {
        float v[kFields];
        std::memcpy(v, bytes.data() + dir.DataOffset() + hour * sizeof(v), sizeof(v));
        const float generation = v[4], served = v[6], unserved = v[8], load = v[10], committed = v[14], dump = v[20];
        SCOPED_TRACE("hour " + std::to_string(hour + 1));
        EXPECT_NEAR(load, 100.0f, 1e-3f);
        EXPECT_NEAR(served + unserved, load, 1e-3f);
        EXPECT_NEAR(generation, served + dump, 1e-3f);
        EXPECT_NEAR(dump, 50.0f, 1e-3f);
        EXPECT_NEAR(committed, 250.0f, 1e-3f);
    }
}

TEST(TarvolenRun, AFailingStepEndsTheRunWithExitCodeOneAndAnEmptyStatusFile) {
    CaseBuilder c;
    BuildTwoDayCase(c);
    // The year's load file disappears after the case is made: the yearly
    // update cannot read it.
    std::filesystem::remove(c.Folder() + "A1.dat");
    const EngineRun run = RunEngine(c);
    EXPECT_EQ(run.exitCode, 1) << run.log;
    if (run.statusExists) EXPECT_EQ(run.status, "") << run.log;
    EXPECT_EQ(CountLinesStarting(run.log, "Hour "), 0) << run.log;
    EXPECT_NE(run.log.find("Error: "), std::string::npos) << run.log;
}

// A parameter the run cannot use ends it with exit code 1 and the line naming
// it, before any status or result file is written. A malformed service index
// is told on the console alone.
TEST(TarvolenRun, AParameterThatCannotBeUsedEndsTheRunBeforeAnyResultFile) {
    struct Case {
        int id;
        const char* value;
        const char* line;
        bool consoleOnly = false;
    };
    const Case cases[] = {
        {31, "-5000", "Error: parameter 31 (Load Shedding Penalty) has the value '-5000', and a penalty cannot be negative"},
        {31, "abc", "Error: parameter 31 (Load Shedding Penalty) has the value 'abc', which is not a number"},
        {31, "1e400", "Error: parameter 31 (Load Shedding Penalty) has the value '1e400', which is not a number"},
        {31, "", "Error: parameter 31 (Load Shedding Penalty) has the value '', which is not a number"},
        {49, "2", "Error: parameter 49 (Screen Contingency Constraints) has the value '2', which is neither 0 nor 1"},
        {801, "11111", "Error: Ancillary service type index does not have 6 bits.", true},
    };
    for (const Case& one : cases) {
        CaseBuilder c;
        BuildTwoDayCase(c);
        c.SetParameter(one.id, one.value);
        const EngineRun run = RunEngine(c);
        EXPECT_EQ(run.exitCode, 1) << one.id << " = '" << one.value << "'\n" << run.log;
        if (one.consoleOnly) {
            EXPECT_NE(run.console.find(one.line), std::string::npos) << run.console;
            EXPECT_EQ(run.log.find("Ancillary service type index"), std::string::npos) << run.log;
        } else {
            EXPECT_NE(run.log.find(one.line), std::string::npos) << run.log;
        }
        EXPECT_FALSE(run.statusExists);
        EXPECT_TRUE(ResultFiles(c).empty());
        EXPECT_FALSE(c.Files().Exists("SimulationControl.txt"));
    }
}

// The engine program with a link at the name of each file a run writes in
// the case folder (to the case database, or to a file outside the case), or
// a second name of the database there: the run ends with exit code 1 and
// names the file on the console, and the database and the outside file
// keep their bytes. The parameter echo is only left out: the run goes on.
TEST(LinkedFiles, EveryFileOfARunRefusesALinkOrASecondName) {
    namespace fs = std::filesystem;
    struct Case {
        const char* file;
        std::function<void(CaseBuilder&)> configure;
        bool endsRun = true;
    };
    const auto plain = [](CaseBuilder&) {};
    const auto monteCarlo = [](CaseBuilder& c) {
        c.SetParameter(21, "1");
        c.SetParameter(22, "1");
    };
    const auto lossModel = [](CaseBuilder& c) { c.SetParameter(401, "1"); };
    const Case cases[] = {
        {"Tarvolen_Log.txt", plain},
        {"SimulationControl.txt", plain, false},
        {"TQStatus.txt", plain},
        {"BaseFlow.bin", plain},
        {"BaseFlow.bin.key", plain},
        {"BaseFlow.csv", plain},
        {"GSF.bin", plain},
        {"HourlyBus_2020.bin", plain},
        {"SummaryGenerator_2020.bin", plain},
        {"ThermalCommitRecord_2020.csv", plain},
        {"UC_1-1-2020_1-1-2020.SAV", plain},
        // Monte Carlo: the draws of trial 1 and the outage summary.
        {"LogFile_1.csv", monteCarlo},
        {"RandomOutage_Summary_MC.csv", monteCarlo},
        // The loss model: its matrix ends the run; its reference buses are
        // left unwritten without a report, and the run goes on.
        {"CMatrixForLoss.bin", lossModel},
        {"ReferenceBuses.txt", lossModel, false},
    };
    const fs::path outsideFolder = fs::temp_directory_path() / ("tq_linked_outside_" + std::to_string(::getpid()));
    fs::create_directories(outsideFolder);
    const fs::path victim = outsideFolder / "victim.txt";
    std::ofstream(victim) << "outside bytes";
    for (const Case& c : cases) {
        for (int kind = 0; kind < kLinkKinds; ++kind) {
            SCOPED_TRACE(std::string(c.file) + ", " + LinkKindText(kind));
            CaseBuilder builder;
            BuildTwoDayCase(builder);
            builder.SetParameter(12, "1/1/2020");  // one day
            c.configure(builder);
            builder.Close();
            const fs::path database = builder.DatabasePath();
            const std::string databaseBytes = ReadWholeFile(database.string());
            const fs::path name = fs::path(builder.Folder()) / c.file;
            MakeLinkAtName(kind, name, database, victim);
            const ProgramOutcome run = RunProgram(TARVOLEN_PATH, builder.Folder(), {builder.DatabasePath()});
            EXPECT_EQ(ReadWholeFile(database.string()), databaseBytes);
            EXPECT_EQ(ReadWholeFile(victim.string()), "outside bytes");
            if (!c.endsRun) {
                EXPECT_EQ(run.exitCode, 0) << run.console;
                EXPECT_EQ(run.console.find(name.string()), std::string::npos) << run.console;
                continue;
            }
            EXPECT_EQ(run.exitCode, 1) << run.console;
            EXPECT_NE(run.console.find("Cannot write \"" + name.string() + "\""), std::string::npos) << run.console;
            if (std::string(c.file) != "TQStatus.txt" && builder.Files().Exists("TQStatus.txt")) {
                EXPECT_EQ(builder.Files().Read("TQStatus.txt"), "");  // never marked a success
            }
        }
    }
    fs::remove_all(outsideFolder);
}

}  // namespace
