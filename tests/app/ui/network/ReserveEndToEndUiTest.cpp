// The area and region editors, offscreen on a case the engine loads: a
// reserve shape and a spinning requirement for a region, a new area with its
// study year's load file; the engine then reads the region and area data.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sstream>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/ShellHost.h"
#include "app/network/NetworkFixture.h"
#include "app/prompt/Prompt.h"
#include "app/ui/network/AreaForms.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/NetworkWidgets.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

using namespace tq;

// The four blocks hand their work on through the case database: NORTH gets its shape and
// requirement, EAST is created, then moved to SOUTH, then given a load row for the start year.
// Their order matters, because each later form looks up rows the earlier ones wrote. The engine
// runs last, on the same file.
TEST(ReserveEndToEndUi, EditedRequirementsAndNewAreaLoadInTheEngine) {
    CaseBuilder c(CaseLayout::Network);
    tq::test::MakeNetworkCaseLoadable(c);
    // Read while the builder's connection is still open; the next line closes it so that the
    // context can open the file.
    const int year = app::GetStartYear(c.Db());
    c.Close();
    app::AppContext context;
    context.CaseConnection.Open(c.DatabasePath());
    context.CasePath = c.Folder();
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    ui::NetworkEnv env(nullptr, context, prompt, openers);
    tq::db::Connection& db = context.CaseConnection;
    const long long north = db.Scalar("SELECT RegionID FROM Region WHERE RegionName = 'NORTH'").AsInt64();
    const long long south = db.Scalar("SELECT RegionID FROM Region WHERE RegionName = 'SOUTH'").AsInt64();
    {
        ui::RegionEditForm region(env, north, "NORTH");
        ASSERT_TRUE(region.Loaded());
        // The answer is queued before the click, because the click's own handler asks for the
        // shape's name.
        prompt.QueueText(std::string("Peak"));
        region.findChild<QPushButton*>("CmdNewShapeFile")->click();
        region.findChild<QCheckBox*>("ChkShapeAdder")->setChecked(true);
        region.findChild<QCheckBox*>("Chk_AS_SR")->setChecked(true);
        region.findChild<QLineEdit*>("TxtAS_SR_BaseLoad")->setText("5");
        ASSERT_TRUE(region.Apply());
    }
    {
        ui::LoadAreaForm areas(env);
        prompt.QueueText(std::string("EAST"));
        prompt.QueueAnswer(app::MsgResult::No);  // the region is chosen below
        areas.findChild<QPushButton*>("cmdNewArea")->click();
        areas.findChild<QPushButton*>("cmdExit")->click();
    }
    {
        ui::RegionEditForm region(env, south, "SOUTH");
        QTreeWidget* left = region.Lists()->Left();
        // The comparison also deselects the other rows, so the button below moves EAST alone.
        for (int i = 0; i < left->topLevelItemCount(); ++i)
            left->topLevelItem(i)->setSelected(left->topLevelItem(i)->text(0) == "EAST");
        region.Lists()->Button(">")->click();
        ASSERT_TRUE(region.Apply());
    }
    {
        ui::LoadAreaForm areas(env);
        const long long east = db.Scalar("SELECT LoadAreaID FROM LoadArea WHERE LoadAreaName = 'EAST'").AsInt64();
        ASSERT_TRUE(areas.ShowArea(east));
        ASSERT_EQ(areas.CurrentArea(), east);
        // The year typed here ends up in the file name checked below: for 2020, EAST would get
        // Load_EAST_2020.dat.
        prompt.QueueText(std::to_string(year));
        areas.findChild<QPushButton*>("cmdNew")->click();
        areas.findChild<QPushButton*>("cmdExit")->click();
    }
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM LoadAreaLoad WHERE LoadFile = ?1",
                        {"Load_EAST_" + std::to_string(year) + ".dat"})
                  .AsInt64(),
              1);
    // Releases the database file before the engine opens it.
    context.CaseConnection.Close();
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    // A log that was not written becomes an empty string, so the next check fails instead of the
    // read.
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    EXPECT_NE(log.find("Data extraction on region and area definition successful."), std::string::npos) << log;
    std::istringstream lines(log);
    // Searching for "rror" catches both "Error" and "error"; each such line must be the one known
    // complaint.
    for (std::string line; std::getline(lines, line);)
        if (line.find("rror") != std::string::npos)
            EXPECT_NE(line.find("No FOM cost defined"), std::string::npos) << line;  // the fixture unit's own
}
