// The engine program on the smallest complete case, with a link at the name
// of each file a run writes in the case folder (to the case database, or to a
// file outside the case), or a second name of the database there: the run
// ends with exit code 1 and names the file on standard error, and the
// database and the outside file keep their bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "TestFiles.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

void BuildOneDayCase(CaseBuilder& c) {
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/1/2020");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    for (int key : {10, 11}) {
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    }
}

TEST(LinkedFiles, EveryFileOfARunRefusesALinkOrASecondName) {
    struct Case {
        const char* file;
        std::function<void(CaseBuilder&)> configure;
    };
    const auto plain = [](CaseBuilder&) {};
    const auto monteCarlo = [](CaseBuilder& c) {
        c.SetParameter(21, "1");
        c.SetParameter(22, "1");
    };
    const auto lossModel = [](CaseBuilder& c) { c.SetParameter(401, "1"); };
    const Case cases[] = {
        {"Tarvolen_Log.txt", plain},
        {"SimulationControl.txt", plain},
        {"TQStatus.txt", plain},
        {"BaseFlow.bin", plain},
        {"BaseFlow.bin.key", plain},
        {"BaseFlow.csv", plain},
        {"GSF.bin", plain},
        {"HourlyBus_2020.bin.partial", plain},
        {"SummaryGenerator_2020.bin.partial", plain},
        {"ThermalCommitRecord_2020.csv.partial", plain},
        {"UC_1-1-2020_1-1-2020.SAV", plain},
        // Monte Carlo: the draws of trial 1 and the outage summary.
        {"LogFile_1.csv", monteCarlo},
        {"RandomOutage_Summary_MC.csv", monteCarlo},
        // The loss model: its matrix and reference buses.
        {"CMatrixForLoss.bin", lossModel},
        {"ReferenceBuses.txt", lossModel},
    };
    const fs::path outsideFolder = fs::temp_directory_path() / ("tq_linked_outside_" + std::to_string(::getpid()));
    fs::create_directories(outsideFolder);
    const fs::path victim = outsideFolder / "victim.txt";
    std::ofstream(victim) << "outside bytes";
    for (const Case& c : cases) {
        for (int kind = 0; kind < 3; ++kind) {
            const char* kinds[] = {"a link to the database", "a link outside the case", "a second name of the database"};
            SCOPED_TRACE(std::string(c.file) + ", " + kinds[kind]);
            CaseBuilder builder;
            BuildOneDayCase(builder);
            c.configure(builder);
            builder.Close();
            const fs::path database = builder.DatabasePath();
            const std::string databaseBytes = ReadWholeFile(database.string());
            const fs::path name = fs::path(builder.Folder()) / c.file;
            if (kind == 0) fs::create_symlink(database, name);
            else if (kind == 1) fs::create_symlink(victim, name);
            else fs::create_hard_link(database, name);
            const ProgramOutcome run = RunProgram(TARVOLEN_PATH, builder.Folder(), {builder.DatabasePath()});
            EXPECT_EQ(run.exitCode, 1) << run.console;
            EXPECT_NE(run.console.find("Cannot write \"" + name.string() + "\""), std::string::npos) << run.console;
            EXPECT_EQ(ReadWholeFile(database.string()), databaseBytes);
            EXPECT_EQ(ReadWholeFile(victim.string()), "outside bytes");
            if (std::string(c.file) != "TQStatus.txt" && builder.Files().Exists("TQStatus.txt"))
                EXPECT_EQ(builder.Files().Read("TQStatus.txt"), "");  // never marked a success
        }
    }
    fs::remove_all(outsideFolder);
}

}  // namespace
