// A two-day case edited through the market editors runs in the engine: a
// pricing zone, a monitored wheeling charge between two areas, tariffs,
// distributed reference buses and an hour adder on a unit.
#include "MarketFixture.h"

#include "app/core/market/BidPattern.h"
#include "app/core/market/EditDistrRefBus.h"
#include "app/core/market/EditPricingZone.h"
#include "app/core/market/MonitoredWheelCharge.h"
#include "app/core/market/Tariff.h"
#include "app/core/market/WheelingChargeEdit.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

#include <fstream>
#include <sstream>

using namespace tq::app;
using namespace tq::app::market;

namespace tq::test {

// Each editor lives in its own block, so it is destroyed before the next one opens on the same
// connection. The order matters where a later step relies on rows written earlier.
TEST(MarketEngine, EditedCaseRuns) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/2/2020");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    for (int key : {10, 11})
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, "
               "V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    // The second area with its bus and the branch to it provide the one link between the areas
    // that the wheeling charge finds below.
    c.AddLoadArea(2, "A2", 1, 20.0, 2020);
    c.AddBus(3, 1, 2);
    c.AddBusLoad(3, "1", 20);
    c.AddBranch(2, 2, 3, 0.01);
    c.Exec("UPDATE Branch SET RateA = 500");
    tq::db::Connection& db = c.Db();
    ScriptedPrompt prompt;

    // With the table empty, the zone added next gets identifier 1, which the bus update below
    // writes as a literal.
    db.Execute("DELETE FROM PricingZone");
    {
        EditPricingZone zones(db, prompt);
        prompt.QueueText("North");
        ASSERT_TRUE(zones.Add());
        db.Execute("UPDATE Bus SET PricingZoneID = CASE WHEN BusID IN (1, 2) THEN 1 ELSE 0 END");
    }
    {
        MonitoredWheelCharge monitoring(db, prompt);
        prompt.QueueText("A1A2");
        ASSERT_TRUE(monitoring.Add());
        // The charge is opened by the name typed above with W_ in front.
        WheelingChargeEdit charge(db, prompt, "W_A1A2", false);
        // The flags are set for every area, so the second loop also clears A1 before A2 goes to
        // the other side.
        for (auto& a : charge.areas) a.selected = a.name == "A1";
        ASSERT_TRUE(charge.AddAreas(false));
        for (auto& a : charge.areas) a.selected = a.name == "A2";
        ASSERT_TRUE(charge.AddAreas(true));
        charge.numbers[0] = "2";
        charge.numbers[1] = "2";
        ASSERT_TRUE(charge.Save());
        ASSERT_TRUE(charge.UpdateBranches());
        EXPECT_EQ(charge.Branches().size(), 1u);
    }
    {
        Tariff tariffs(db, prompt);
        ASSERT_TRUE(tariffs.Show());
        ASSERT_TRUE(tariffs.Apply("1.5", "1.5"));
        tariffs.Ok();
    }
    {
        EditDistrRefBus reference(db, prompt);
        reference.reference = {{{"1", "", "", "1"}}, {{"2", "", "", "1"}}};
        ASSERT_TRUE(reference.Save());
        c.SetParameter(403, "1");
    }
    {
        BidPattern bids(db, prompt, 10, "G10");
        bids.hourAdder[17][0] = 5;
        ASSERT_TRUE(bids.Ok());
    }
    // The editors report refusals through the prompt, so an empty list means that none of them
    // complained.
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{});

    // The test's connection is closed before the engine opens the same database file.
    c.Close();
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    EXPECT_EQ(run.exitCode, 0) << run.console;
    // A missing log reads as empty text, so the line check passes and the file check after it has
    // to catch a run that did nothing.
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    std::istringstream lines(log);
    // "rror" matches both "Error" and "error".
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    ASSERT_TRUE(c.Files().Exists("HourlyPricingZone_2020.bin")) << log;
    EXPECT_NE(c.Files().Read("HourlyPricingZone_2020.bin").find("North"), std::string::npos);
}

}  // namespace tq::test
