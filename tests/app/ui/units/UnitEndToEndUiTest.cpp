// End to end through the real forms, offscreen: Edit > Generator adds a
// thermal unit, its editor gives it two blocks, bids and a 'TQ' request in
// the first week, the maintenance scheduler places it, and the engine runs
// the week with the unit off in its scheduled hours only.
#include <QApplication>
#include <QCheckBox>
#include <QTreeWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/units/MoreUnitForms.h"
#include "app/ui/units/UnitForms.h"
#include "app/ui/units/UnitFormsImpl.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/ResultRecords.h"

using namespace tq;
using namespace tq::results;
using tq::test::ClickButton;
using tq::test::WhenShown;

namespace {

// A 2020 load file: `mw(day)` every hour of the day.
std::string YearFile(const std::function<int(int)>& mw) {
    // 2020 is a leap year, so February has 29 days and the running day number ends at 366.
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::string text;
    int dayOfYear = 0;
    char field[32];
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= kDays[month - 1]; ++day) {
            ++dayOfYear;
            for (int half = 0; half < 2; ++half) {
                // Each day takes two lines of twelve hours. A line is the two-digit month padded
                // to 20 characters, then twelve 5-character values, 80 characters in all.
                std::snprintf(field, sizeof field, "%02d%-18s", month, "");
                text += field;
                std::snprintf(field, sizeof field, "%5d", mw(dayOfYear));
                for (int k = 0; k < 12; ++k) text += field;
                text += "\r\n";
            }
        }
    return text;
}

void SetText(QWidget& form, const char* name, const char* text, int nth = 0) {
    // Several boxes of a form can share one object name, so nth picks among them, counting from 0.
    // A failed assertion leaves only this helper, not the calling test.
    const auto boxes = form.findChildren<QLineEdit*>(name);
    ASSERT_GT(boxes.size(), nth) << name;
    boxes[nth]->setText(text);
}

TEST(UnitEndToEndUi, AddEditScheduleAndRun) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "1/7/2020");
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    // Keys 10 and 11 get zeros for all twelve months. The unit added through the forms is key 12,
    // queried further down.
    for (int key : {10, 11})
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
               {key});
    // Days 4 and 5 dip from 100 to 80, which gives the scheduler one clear two-day low to find.
    // Binary mode keeps the CRLF line ends as written, and the temporary stream closes the file at
    // the end of the statement.
    std::ofstream(c.Folder() + "/A1.dat", std::ios::binary | std::ios::trunc)
        << YearFile([](int day) { return day == 4 || day == 5 ? 80 : 100; });
    // Taken while the case still holds its connection, which is moved into the context below.
    const OutputSelection selection = SelectionOfCase(c);

    app::AppContext context;
    context.CaseConnection = std::move(c.Db());
    context.CasePath = c.Folder();
    context.MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    ui::RegisterUnitForms(nullptr, context, prompt, openers);

    // Handlers are set before the action that opens their form, because the opening call returns
    // only once the form has closed. The steps below therefore run inside openers.Open.
    WhenShown<ui::GeneratorListForm>([&prompt](ui::GeneratorListForm& list) {
        WhenShown<ui::AddGeneratorDialog>([&prompt](ui::AddGeneratorDialog& dialog) {
            dialog.NameBox()->setText("Cheap 1");
            dialog.IdBox()->setText("9");
            // Selects the row of bus 2 and deselects every other row, whatever was selected at
            // opening.
            for (int i = 0; i < dialog.BusList()->topLevelItemCount(); ++i)
                dialog.BusList()->topLevelItem(i)->setSelected(dialog.BusList()->topLevelItem(i)->text(0) == "2");
            dialog.Ok();
            // A dialog still visible has refused the input. Its messages go into the failure, and
            // rejecting it lets the click on btnADD return.
            if (dialog.isVisible()) {
                ADD_FAILURE() << ::testing::PrintToString(prompt.Messages());
                dialog.reject();
            }
        });
        ClickButton(&list, "btnADD");
        // The added unit has to be the current one, since btnEDIT opens the editor of the current
        // row.
        EXPECT_EQ(list.View()->currentItem()->text(0), "Cheap 1");
        WhenShown<ui::ThermalGeneratorForm>([&prompt](ui::ThermalGeneratorForm& form) {
            auto* blocks = form.findChild<QComboBox*>("cmbNumBlock");
            blocks->setCurrentIndex(1);
            // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal
            // is sent by hand. Index 1 means two blocks, as the NumBlock query confirms later.
            emit blocks->activated(1);
            // The minimum of 20 is the first block and the first TxtCapacity box the second, so
            // the unit reaches 20 + 60 = 80.
            SetText(form, "txtMinCap", "20");
            SetText(form, "txtMinFuel", "20");
            SetText(form, "TxtCapacity", "60");
            SetText(form, "TxtHeatRate", "1");
            SetText(form, "TxtFOR", "0");
            for (const char* box : {"TxtRampRate", "TxtRampDownRate"}) SetText(form, box, "1000");
            for (const char* box : {"TxtSpinMW", "TxtSummer", "TxtEstCF", "TxtSCATP"}) SetText(form, box, "1");
            form.findChild<QCheckBox*>("ChkUseBid")->setChecked(true);
            // A nonzero minimum bid is accepted only with a nonzero minimum capacity or fuel
            // input, which were both set to 20 above.
            SetText(form, "txtMinInputBid", "1");
            SetText(form, "TxtBaseBid", "1");
            ClickButton(&form, "mtnADD");
            auto* grid = form.findChild<QTableWidget*>("mtnDataGrid1");
            ASSERT_EQ(grid->rowCount(), 1);
            // Each answer is queued before the double click that asks for it: first the window's
            // end date, then the length of two days.
            prompt.QueueDate(app::PickedDate{2020, 1, 7});
            emit grid->cellDoubleClicked(0, 1);
            prompt.QueueText("2");
            emit grid->cellDoubleClicked(0, 2);
            EXPECT_EQ(grid->item(0, 1)->text(), "1/7/2020");
            ClickButton(&form, "cmdApply");
            if (form.isVisible()) {
                ADD_FAILURE() << ::testing::PrintToString(prompt.Messages());
                // Closing the editor unsaved asks for confirmation, so Yes must be waiting or the
                // editor would stay open.
                prompt.QueueAnswer(app::MsgResult::Yes);
                ClickButton(&form, "cmdClose");
            }
        });
        ClickButton(&list, "btnEDIT");
        ClickButton(&list, "btnCLOSE");
    });
    ASSERT_TRUE(openers.Open(app::FormRequest{"Generator", "Generator", {}}, prompt));
    // Depth 0 shows that the editor and the list left no transaction open before the scheduler
    // starts.
    ASSERT_EQ(context.CaseConnection.TransDepth(), 0) << ::testing::PrintToString(prompt.Messages());
    ASSERT_EQ(context.CaseConnection.Scalar("SELECT NumBlock FROM IOCurve WHERE GeneratorKey = 12").AsInt64(), 2)
        << ::testing::PrintToString(prompt.Messages());

    WhenShown<ui::MaintenanceForm>([](ui::MaintenanceForm& form) {
        ClickButton(&form, "cmdSchedule");
        ClickButton(&form, "cmdOK");
        if (form.isVisible()) {
            ADD_FAILURE() << "the scheduler stayed open";
            form.close();
        }
    });
    ASSERT_TRUE(openers.Open(app::FormRequest{"frmMaintenance", "Maintenance", {}}, prompt));
    // substr keeps the yyyy-mm-dd part and drops any time of day. Both ends count, so 4 to 5
    // January is the requested two days, on the load dip.
    EXPECT_EQ(context.CaseConnection
                  .Scalar("SELECT substr(MaintStart, 1, 10) || ' ' || substr(MaintEnd, 1, 10) FROM GenMaint")
                  .AsText(),
              "2020-01-04 2020-01-05");
    // The engine works on the same database file, so the test gives up its connection first.
    context.CaseConnection.Close();

    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
    const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
    ASSERT_EQ(run.exitCode, 0) << log << run.console;
    // Exit code 0 alone does not show that every input row was used, so the log and the console
    // are both searched for skipped rows.
    EXPECT_EQ(log.find("the row is skipped"), std::string::npos) << log;
    EXPECT_EQ(run.console.find("the row is skipped"), std::string::npos) << run.console;
    ResultDirectory dir;
    const auto hours = HourRecords(c.Folder() + "HourlyGenerator_2020.bin", ResultFile::HourlyGenerator,
                                   DirectoryKind::Generator, selection, dir);
    // One record per hour: 7 days of 24 hours make 168.
    ASSERT_EQ(hours.size(), 168u);
    const int perUnit = GeneratorValuesPerUnit(selection.generator, kGeneratorFlags, 0, 0);
    const int generationAt = SelectionOffset(selection.generator, 4);
    // The unit's place in the result directory, not its database key, locates its values; -1
    // remains if the name is absent.
    int unit = -1;
    for (std::size_t k = 0; k < dir.generators.size(); ++k)
        if (dir.generators[k].name == "Cheap 1") unit = static_cast<int>(k);
    ASSERT_GE(unit, 0) << log;
    for (int h = 0; h < 168; ++h) {
        // An hour's record starts with the system price values, followed by perUnit values for
        // each unit; generationAt is the offset inside a unit's group.
        const double mw = hours[static_cast<std::size_t>(h)]
                               [static_cast<std::size_t>(kLeadingSystemPriceValues + unit * perUnit + generationAt)];
        // h counts from 0, so day 4 starts at 3 * 24 = 72 and day 5 ends at 119. The unit must be
        // at zero in those 48 hours and running in the other 120.
        if (h >= 72 && h < 120)
            EXPECT_NEAR(mw, 0.0, 1e-3) << "hour " << h + 1;
        else
            EXPECT_GT(mw, 1.0) << "hour " << h + 1;
    }
}

}  // namespace
