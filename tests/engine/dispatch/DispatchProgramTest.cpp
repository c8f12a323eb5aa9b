// The engine program on a case built in code: the dispatch context starts
// after the post-load preparation, with its debug lines in the log.
#include <gtest/gtest.h>

#include <string>

#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace {

TEST(DispatchProgramTest, ContextStartsWithItsLinesBeforeTheRunStops) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.AddBus(3, 1);
    c.AddBranch(2, 2, 3, 0.01);
    c.AddBranch(3, 1, 3, 0.02);
    c.AddBusLoad(1, "1", 80);
    c.AddBusLoad(3, "1", 20);
    c.Exec("DELETE FROM SimulationControl WHERE ParameterID = 9001");
    c.Exec("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (9001, 'XA Debug Level', '2')");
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
    // Nothing failed before the context was up; the run stops later.
    const std::size_t error = log.find("Error: ");
    ASSERT_NE(error, std::string::npos) << log;
    EXPECT_GT(error, at) << log;
}

} // namespace
