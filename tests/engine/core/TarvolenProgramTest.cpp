// The engine program itself, run as a child process in a fresh folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "engine/fixtures/ProgramRun.h"

namespace {

ProgramOutcome RunTarvolen(const TempFolder& folder, const std::vector<std::string>& arguments) {
    return RunProgram(TARVOLEN_PATH, folder.Path(), arguments);
}

// An empty argument list is the whole setup: the program must exit with 1 and print exactly this
// console text. The log's absence shows that it stopped before opening one.
TEST(TarvolenProgram, WithoutADatabaseItStopsAndMakesNoLog) {
    TempFolder folder;
    const ProgramOutcome outcome = RunTarvolen(folder, {});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.console, "Error: No input database. An unknown error occured in GUI. \n");
    EXPECT_FALSE(folder.Exists("Tarvolen_Log.txt"));
}

TEST(TarvolenProgram, AMissingDatabaseEndsTheRunWithItsLog) {
    TempFolder folder;
    // File only joins the path and creates nothing, so the program gets a database name with no
    // file behind it.
    const ProgramOutcome outcome = RunTarvolen(folder, {folder.File("TQ Case Template.mdb")});
    EXPECT_EQ(outcome.exitCode, 1);
    // Read throws when the log is missing, which fails the test before any text is compared.
    const std::string log = folder.Read("Tarvolen_Log.txt");
    EXPECT_NE(log.find("Tarvolen Starting...\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: Database can't be opened. \n"), std::string::npos) << log;
    EXPECT_FALSE(folder.Exists("TQStatus.txt"));
}

}  // namespace
