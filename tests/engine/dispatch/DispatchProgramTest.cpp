// The engine program on a case built in code: the dispatch context starts
// after the post-load preparation, with its debug lines in the log.
#include <gtest/gtest.h>

#include <string>

#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace {

TEST(DispatchProgramTest, ContextStartsWithItsLinesAndTheRunStopsAtTheNextPlaceholder) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.AddBus(3, 1);
    c.AddBranch(2, 2, 3, 0.01);
    c.AddBranch(3, 1, 3, 0.02);
    c.AddBusLoad(1, "1", 80);
    c.AddBusLoad(3, "1", 20);
    c.SetParameter(9001, "2");
    c.Close();
    const ProgramOutcome outcome = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    EXPECT_EQ(outcome.exitCode, 1) << log;
    std::size_t at = 0;
    for (const char* line : {"XA Thermal Generator: G10:   G0\n", "MaxNonZeros=", "Memory requirement is ",
                             "XA LP Version ", "Initializing simulation successful.\n"}) {
        const std::size_t found = log.find(line);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = std::max(at, found);
    }
    // The first error after the context's start is a placeholder's.
    const std::size_t error = log.find("Error: ", at);
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_NE(log.find(" is not available in this build. ", error), std::string::npos) << log.substr(error);
}

} // namespace
