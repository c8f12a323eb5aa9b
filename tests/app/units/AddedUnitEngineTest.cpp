// A case with units added and duplicated through the list stays loadable:
// the engine runs it with no skipped row.
#include "app/core/units/UnitRows.h"
#include "app/prompt/Prompt.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

// Adds one unit through AddUnit, copies it with DuplicateUnit and hands the finished case to the
// engine, so the rows these two write are judged by their real reader.
TEST(AddedUnitEngine, AddedAndDuplicatedThermalUnitsLoad) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/7/2020");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    for (int key : {10, 11})
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    ScriptedPrompt prompt;
    const auto made = AddUnit(c.Db(), prompt, {"Added 1", "1", 2, 1});
    ASSERT_TRUE(made);
    c.Db().Execute("UPDATE Generator SET PSSEMaxCap = 50 WHERE GeneratorKey = ?1", {made->key});
    // The two blocks fill the capacity set above: MinCap 10 plus IncCap2 40 makes 50.
    c.Db().Execute("UPDATE IOCurve SET NumBlock = 2, MinCap = 10, IncCap2 = 40, MinInput = 100, IncHR2 = 9 WHERE "
                   "GeneratorKey = ?1",
                   {made->key});
    // The copy comes after the updates, so it starts from the edited capacity and curve; its ID
    // \"2\" keeps it apart from its source on bus 2.
    DuplicateUnit(c.Db(), made->key, {"Added 2", "2", 2, 1});
    const CaseRun run = RunCase(TARVOLEN_PATH, c);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.console;
    // A run that skips a row but still ends with 0 must fail too, so both outputs are searched.
    EXPECT_EQ(run.log.find("the row is skipped"), std::string::npos) << run.log;
    EXPECT_EQ(run.console.find("the row is skipped"), std::string::npos) << run.console;
}

}  // namespace
