// End to end, offscreen, on the real forms: next year's load created from a
// daily-shaped year, edited to 95 % energy and saved, then the engine runs
// the first days of that year on it.
#include <QComboBox>
#include <QDialog>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "app/core/fuels/AreaLoadProfile.h"
#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/fuels/FuelForms.h"
#include "app/ui/fuels/LoadForms.h"
#include "common/CalendarDate.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"

using namespace tq;
using tq::test::ClickButton;
using tq::test::WhenShown;

// Takes one load through its whole life: a case and an hourly 2020 load file are written, the
// forms derive a 2021 load from it and scale it, and the engine then simulates with the result.
// The steps share one case folder and one database, so their order matters: each opens what the
// one before has written and closed. ScriptedPrompt collects the messages that the forms would
// show, and these are checked after creating and saving. The energy summed in the editor before
// the change is compared with the sum read back from the saved file.
TEST(LoadEndToEndUi, CreatedAdjustedAndSavedLoadRunsInTheEngine) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.SetParameter(1106, "1");
    c.SetParameter(1108, "0");
    c.SetParameter(71, "0");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    c.Exec("INSERT INTO FuelCostSchedule (FuelID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12) "
           "VALUES (2, 2021, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5)");
    // The case is built for 2020 but the run is moved to 2021, so both generators get their
    // monthly rows for that year too, like the fuel cost above.
    for (int key : {10, 11}) {
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, "
               "V10, V11, V12) VALUES (?, 2, 2021, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, "
               "V10, V11, V12) VALUES (?, 1, 2021, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2)",
               {key});
    }
    // 2020 is a leap year, hence 366 days or 8784 hours.
    std::vector<float> hours(24 * 366);
    // Hours 8 to 19 of each day carry 100 and the other twelve 60, so a day sums to 1920.
    for (std::size_t h = 0; h < hours.size(); ++h) hours[h] = (h % 24 >= 8 && h % 24 < 20) ? 100.0f : 60.0f;
    app::WriteEEIYearFile(c.Folder() + "/A1.dat", 2020, hours, app::EEIWidthRule::Always5);
    const std::string database = c.DatabasePath();
    c.Close();

    app::AppContext context;
    context.CaseConnection.Open(database);
    context.CasePath = c.Folder();
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    ui::FuelEnv env{nullptr, context, prompt, openers};

    // "Create Loads For Load Areas": 2021 from 2020 at 100 % and 100 %.
    {
        auto create = ui::MakeFuelForm(env, app::FormRequest{"frmLoadAreaLoadCreating", "", {}});
        create->findChild<QComboBox*>("cmbBaseYear")->setCurrentText("2020");
        create->findChild<QComboBox*>("cmbNewYear")->setCurrentText("2021");
        ClickButton(create.get(), "CmdCheckAll");
        ClickButton(create.get(), "cmdCreate");
        ASSERT_EQ(prompt.Messages().back(), "Load creation has been completed.");
    }
    ASSERT_EQ(context.CaseConnection.Scalar("SELECT LoadFile FROM LoadAreaLoad WHERE LoadAreaID = 1 AND Year = 2021").AsText(),
              "Load_A1_2021.dat");

    // "Edit" that year: Adjust to 95 % energy, Accept, Save.
    double before = 0;
    {
        ui::LoadAreaEditDialog editor(env, 1, "A1", 2021);
        for (float v : editor.Profile().Grid().Hours()) before += v;
        ASSERT_GT(before, 0.0);
        // The handler must be in place before Adjust() is called, because it works the dialog that
        // call brings up.
        WhenShown<QDialog>([&](QDialog& d) {
            // Position 5 takes 5 % off the energy, which leaves the 0.95 checked below.
            d.findChild<QScrollBar*>("VScrollEnergy")->setValue(5);
            ClickButton(&d, "cmdAdjust");
            ClickButton(&d, "cmdAccept");
        });
        editor.Adjust();
        ClickButton(&editor, "cmdSave");
        ASSERT_EQ(prompt.Messages().back(), "Load profile saved!");
        ClickButton(&editor, "cmdExit");
    }
    const auto saved = app::ReadEEIFile(c.Folder() + "/Load_A1_2021.dat");
    // Guards the indexing of sections[0] that follows.
    ASSERT_EQ(saved.sections.size(), 1u);
    ASSERT_EQ(saved.sections[0].year, 2021);
    double after = 0;
    for (float v : saved.sections[0].hours) after += v;
    // A ratio from 0.948 to 0.952 passes.
    EXPECT_NEAR(after / before, 0.95, 0.002);

    // The engine runs 1-3 January 2021 on it.
    context.CaseConnection.Execute("UPDATE SimulationControl SET Value = '1/1/2021' WHERE ParameterID = 11");
    context.CaseConnection.Execute("UPDATE SimulationControl SET Value = '1/3/2021' WHERE ParameterID = 12");
    // The dates are written first, then the connection is released before the engine runs on the
    // case.
    context.CaseConnection.Close();
    const CaseRun run = RunCase(TARVOLEN_PATH, c);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    // A load file that ends too soon shows up in the log, so the exit code is not relied on alone.
    EXPECT_EQ(run.log.find("EOF encountered reading load file data"), std::string::npos) << run.log;
}
