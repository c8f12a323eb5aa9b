// A whole run of the engine program with one dispatch-one hydro unit under
// hydro-thermal coordination: each day runs its first pass and two repeats,
// and every repeat re-dispatches the unit once. While a subsystem the run
// needs is still a placeholder in this build, the run stops there and the
// test is skipped, naming it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace {

int CountLinesStarting(const std::string& text, const std::string& head) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) count += line.rfind(head, 0) == 0 ? 1 : 0;
    return count;
}

}  // namespace

TEST(TarvolenHydroRun, ThreeCoordinatedDaysReDispatchTheUnitTwiceADay) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/3/2020");
    c.SetParameter(67, "1");    // hydro-thermal coordination
    c.SetParameter(69, "2");    // its iterations
    // Solver debug level 1: one log line per hydro solve (the template has no row).
    c.Exec("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (9001, 'XA Debug Level', '1')", {});
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    c.AddGenerator(20, "H20", 2, 1, 40.0f);
    c.Exec("INSERT INTO Hydro (GeneratorKey, CurveID, Multiplier, ScheduleMode, Capacity, RampUpRate, RampDownRate) "
           "VALUES (20, 0, 1, 2, 40, 20, 20)",
           {});
    // Fixed O&M of every unit; the hydro unit's VOM, minimum, maximum,
    // monthly energy (10 MW on average) and re-dispatch P value.
    const std::pair<int, double> rows[] = {{1, 0}, {2, 0}, {3, 2}, {4, 40}, {5, 7440}, {10, 0.5}};
    for (const auto& [type, value] : rows) {
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (20, ?, 2020, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {type, value, value, value, value, value, value, value, value, value, value, value, value});
    }
    for (int key : {10, 11}) {
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    }
    c.Close();
    const ProgramOutcome outcome = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    const std::size_t at = log.find(" is not available in this build.");
    if (outcome.exitCode != 0 && at != std::string::npos) {
        const std::size_t start = log.rfind('\n', at);
        GTEST_SKIP() << "Tarvolen stops at a subsystem not in this build: "
                     << log.substr(start == std::string::npos ? 0 : start + 1, at - start + 31);
    }
    ASSERT_EQ(outcome.exitCode, 0) << log;
    EXPECT_EQ(CountLinesStarting(log, "Hour "), 3 * 72) << log;
    EXPECT_EQ(CountLinesStarting(log, "\tHydroXALP SOLVER NUMBER ="), 3 * 2) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
}
