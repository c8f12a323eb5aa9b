// A case whose units changed type stays loadable: the engine runs it with no
// skipped row and no missing file.
#include "app/core/units/UnitRows.h"
#include "app/prompt/Prompt.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Lines of the text that hold `what`, but not `but` (the shift-factor cache
// GSF.bin is missing in every first run and is then calculated).
std::string LinesWith(const std::string& text, const std::string& what, const std::string& but) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.find(what) != std::string::npos && line.find(but) == std::string::npos) out += line + "\n";
    return out;
}

using namespace tq::app;

TEST(ChangedTypeEngine, UnitsChangedToHydroAndBackLoad) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/3/2020");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    for (int key : {10, 11})
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    ScriptedPrompt prompt;
    const auto there = AddUnit(c.Db(), prompt, {"There and back", "1", 2, 1});
    const auto hydro = AddUnit(c.Db(), prompt, {"Now hydro", "2", 2, 1});
    ASSERT_TRUE(there && hydro);
    c.Db().Execute("UPDATE Generator SET PSSEMaxCap = 50, PSSEMinCap = 10 WHERE GeneratorKey IN (?1, ?2)",
                   {there->key, hydro->key});
    ASSERT_TRUE(ChangeUnitType(c.Db(), there->key, 2));
    ASSERT_TRUE(ChangeUnitType(c.Db(), there->key, 1));
    ASSERT_TRUE(ChangeUnitType(c.Db(), hydro->key, 2));
    const CaseRun run = RunCase(TARVOLEN_PATH, c);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.console;
    for (const char* bad : {"the row is skipped", "Can't open file"}) {
        EXPECT_EQ(LinesWith(run.log, bad, "GSF.bin"), "") << run.log;
        EXPECT_EQ(LinesWith(run.console, bad, "GSF.bin"), "") << run.console;
    }
}

}  // namespace
