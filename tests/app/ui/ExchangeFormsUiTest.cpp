// The power-flow exchange dialogs offscreen on the six-bus case: opened from
// their menu entries through the registry, and their controls driving the
// headless logic.
#include <fstream>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/shell/MenuTable.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/exchange/ExchangeForms.h"

using namespace tq;
using tq::test::ClickButton;
using tq::test::WhenShown;

namespace {

using ExchangeFormsUi = tq::test::NetworkFormsUi;

}  // namespace

// Goes through the same steps as a menu click: the menu name finds a MenuEntry, its form, caption
// and members make a FormRequest, and the openers filled by RegisterExchangeForms build the
// dialog. A name that differs between the menu table and the registration shows up here.
TEST_F(ExchangeFormsUi, MenuFormsOpenFromTheRegistry) {
    ui::RegisterExchangeForms(nullptr, m_context, m_prompt, m_openers);
    const std::pair<const char*, const char*> forms[] = {{"menuHourlySnapshot", "frmOutputToPSSE"},
                                                         {"menuImportUpdateWithNewRawFile", "frmUpdateTQWithPSSE"}};
    for (const auto& [menu, name] : forms) {
        SCOPED_TRACE(menu);
        const app::MenuEntry* entry = app::FindMenuEntry(menu);
        ASSERT_NE(entry, nullptr);
        QString shown;
        // Set up before Open, because the handler has to close the dialog while Open is still
        // running. If no dialog shows, the name stays empty and the comparison after Open fails.
        WhenShown<QDialog>([&](QDialog& d) {
            shown = d.objectName();
            d.reject();
        });
        m_openers.Open(app::FormRequest{entry->form, entry->caption, entry->members}, m_prompt);
        EXPECT_EQ(shown, name);
    }
    // Only the registration is checked for this form; ComparisonFormAsksForTwoBaseCases builds the
    // dialog itself directly.
    ASSERT_TRUE(m_openers.Has("frmComparePSLFCont"));
    // The change reports: a cancelled Open dialog does nothing.
    for (const char* menu : {"menuDiffFromPSSE", "menuDiffFromPSLF_V17"}) {
        const app::MenuEntry* entry = app::FindMenuEntry(menu);
        ASSERT_NE(entry, nullptr) << menu;
        // The empty optional is the cancelled Open dialog, one for each entry. Open still returns
        // true, so its result does not tell whether a report was made.
        m_prompt.QueuePath(std::nullopt);
        EXPECT_TRUE(m_openers.Open(app::FormRequest{entry->form, entry->caption, entry->members}, m_prompt));
    }
    // No answer left over means that both entries really asked for a path, and no message means
    // that a cancel is silent.
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    EXPECT_TRUE(m_prompt.Messages().empty());
    // Each is the plain Open dialog, started in the case folder.
    int dialogs = 0;
    // Shown keeps the prompts of both passes, so the count must come to 2, one Open dialog for
    // each change report.
    for (const auto& shown : m_prompt.Shown())
        if (shown.kind == app::ShownPrompt::Kind::OpenFile) {
            ++dialogs;
            EXPECT_EQ(shown.text, "");
            EXPECT_EQ(shown.folder, m_context.CasePath);
        }
    EXPECT_EQ(dialogs, 2);
}

TEST_F(ExchangeFormsUi, SnapshotControlsFollowTheOptionsAndTheHour) {
    auto form = ui::MakeOutputToPSSEForm(nullptr, m_context, m_prompt, m_openers);
    auto* psse = form->findChild<QGroupBox*>("fraPSSE");
    auto* ac = form->findChild<QRadioButton*>("optAC");
    ASSERT_NE(psse, nullptr);
    EXPECT_FALSE(psse->isEnabled());
    EXPECT_FALSE(ac->isEnabled());
    // The format has to be chosen first: click() does nothing on a disabled button, and optAC is
    // disabled until then.
    form->findChild<QRadioButton*>("optPSSE30")->click();
    EXPECT_TRUE(psse->isEnabled());
    ac->click();
    EXPECT_TRUE(form->findChild<QPushButton*>("cmdACSetting")->isEnabled());
    form->findChild<QRadioButton*>("optPSLF18")->click();
    // AC was chosen just above, so finding DC checked shows that picking this format moved the
    // choice back.
    EXPECT_TRUE(form->findChild<QRadioButton*>("optDC")->isChecked());
    auto* hour = form->findChild<QLineEdit*>("txtHour");
    hour->setText("25");
    // setText does not emit editingFinished, so the signal that follows a user's typing is sent by
    // hand. Hour 25 lies past the first 24 and must stay as typed, neither cut to 24 nor wrapped
    // to 1.
    emit hour->editingFinished();
    EXPECT_TRUE(form->findChild<QRadioButton*>("HourOpt0")->isChecked());
    EXPECT_EQ(hour->text(), "25");
}

// Each file name and its "..." stand in a captioned frame of their own.
TEST_F(ExchangeFormsUi, SnapshotFileNamesStandInTheirFrames) {
    auto form = ui::MakeOutputToPSSEForm(nullptr, m_context, m_prompt, m_openers);
    const struct {
        const char* frame;
        const char* caption;
        const char* edit;
        const char* button;
        const char* within;
    } frames[] = {{"Frame2", "Output PSSE (*.raw) Target File", "txtOutputRaw", "cmdOutputBrowse", "fraPSSE"},
                  {"Frame7", "Output PSLF (*.epc) Target File", "txtOutputPSLF", "cmdPSLF", "fraPSLF"},
                  {"Frame6", "Original PSLF (*.epc) Source File", "txtOrgnPSLF", "cmdOrgnPSLF", "fraPSLF"}};
    for (const auto& f : frames) {
        auto* frame = form->findChild<QGroupBox*>(f.frame);
        ASSERT_NE(frame, nullptr) << f.frame;
        EXPECT_EQ(frame->title().toStdString(), f.caption);
        // parentWidget gives the direct parent, while findChild searches all descendants. A
        // control moved out of its frame would still be found by name, and only these parent
        // checks would notice.
        EXPECT_EQ(frame->parentWidget()->objectName().toStdString(), f.within);
        EXPECT_EQ(form->findChild<QLineEdit*>(f.edit)->parentWidget(), frame) << f.edit;
        auto* button = form->findChild<QPushButton*>(f.button);
        EXPECT_EQ(button->parentWidget(), frame) << f.button;
        EXPECT_EQ(button->text(), "...");
    }
}

TEST_F(ExchangeFormsUi, UpdateFormWarnsWithoutComponentsAndSwitchesFileTypes) {
    auto form = ui::MakeUpdateTQWithPSSEForm(nullptr, m_context, m_prompt);
    // The area list is out of reach until a file type is chosen; the click below enables it and
    // also retitles the file frame.
    EXPECT_FALSE(form->findChild<QListWidget*>("lstArea")->isEnabled());
    form->findChild<QRadioButton*>("optPSSE32")->click();
    EXPECT_EQ(form->findChild<QGroupBox*>("fraFileSelect")->title(), "PSSE 32 Raw File");
    EXPECT_TRUE(form->findChild<QListWidget*>("lstArea")->isEnabled());
    EXPECT_EQ(form->findChild<QCheckBox*>("chkModify")->text(), "Modify a component's information based on PSS/E file");
    // A file type is chosen by now but no component is ticked, so the update stops at the warning
    // about components.
    ClickButton(form.get(), "cmdUpdate");
    EXPECT_EQ(m_prompt.Messages().back(), "Please select the network components that need to be updated.");
}

// The area list by keyboard: while "Whole System" is selected no area stays
// selected beside it.
TEST_F(ExchangeFormsUi, UpdateFormAreaListByKeyboard) {
    m_context.CaseConnection.Execute("INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (1, 'ONE'), (2, 'TWO')");
    auto form = ui::MakeUpdateTQWithPSSEForm(nullptr, m_context, m_prompt);
    form->findChild<QRadioButton*>("optPSSE30")->click();
    auto* list = form->findChild<QListWidget*>("lstArea");
    // "Whole System" in row 0 and the two inserted areas make three rows.
    ASSERT_EQ(list->count(), 3);
    list->setFocus();
    const auto selection = [list] {
        std::vector<bool> out;
        for (int k = 0; k < list->count(); ++k) out.push_back(list->item(k)->isSelected());
        return out;
    };
    // The steps build on each other, starting with "Whole System" selected. Space on area 1 is
    // undone at once; Space on row 0 then clears "Whole System", after which areas 1 and 2 can be
    // selected together. Space on row 0 again selects "Whole System" and drops both areas.
    const struct {
        int row;
        std::vector<bool> after;
    } steps[] = {
        {1, {true, false, false}},  // beside "Whole System": deselected at once
        {0, {false, false, false}},
        {1, {false, true, false}},
        {2, {false, true, true}},
        {0, {true, false, false}},
    };
    for (const auto& step : steps) {
        // NoUpdate moves the current row without touching the selection, so every change seen
        // below comes from the Space key.
        list->setCurrentRow(step.row, QItemSelectionModel::NoUpdate);
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_EQ(selection(), step.after) << step.row;
    }
}

TEST_F(ExchangeFormsUi, ComparisonFormAsksForTwoBaseCases) {
    auto form = ui::MakeComparePSLFContForm(nullptr, m_context, m_prompt);
    EXPECT_EQ(form->findChild<QLineEdit*>("txtDiffLimit")->text(), "3");
    ClickButton(form.get(), "cmdGenReport");
    EXPECT_EQ(m_prompt.Messages().back(), "Please select two basecases to make the comparison.");
    // A second report with as many base cases as the first lists its own.
    auto* list = form->findChild<QListWidget*>("lstBasecase");
    for (const char* names : {"A|B", "C|D"}) {
        const std::string text = std::string(names);
        const std::string path = (m_folder / "report.txt").string();
        // The last field of each line is the base case name, so "C|D" gives one line ending in C
        // and one in D. The temporary stream closes at the end of this statement, so the file is
        // complete before the form reads it.
        std::ofstream(path) << "c;e;r;100;1;;1;1;;x;y;;;;" << text.substr(0, 1) << "\nc;e;r;100;1;;1;1;;x;y;;;;"
                            << text.substr(2, 1) << "\n";
        m_prompt.QueuePath(path);
        ClickButton(form.get(), "cmdSeleFile");
        // Both reports use the same path and hold two names. Appending would give four items on
        // the second pass, and a refresh that only compared counts would leave A and B in place.
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text().toStdString() + "|" + list->item(1)->text().toStdString(), text);
    }
    // A typed lower bound and file name stay while base cases are ticked.
    form->findChild<QLineEdit*>("txtDiffLimit")->setText("5");
    form->findChild<QLineEdit*>("txtFileName")->setText("typed");
    list->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(form->findChild<QLineEdit*>("txtDiffLimit")->text(), "5");
    EXPECT_EQ(form->findChild<QLineEdit*>("txtFileName")->text(), "typed");
}

TEST_F(ExchangeFormsUi, ACParametersFormRefusesAFactorAboveOne) {
    auto form = ui::MakeACPFParaForm(nullptr, m_context, m_prompt);
    EXPECT_TRUE(form->findChild<QRadioButton*>("optTapDirect")->isChecked());
    // Enter in a box presses no button: nothing is saved, the dialog stays.
    form->show();
    auto* tolerance = form->findChild<QLineEdit*>("txtTolerance");
    tolerance->setText("2");
    tolerance->setFocus();
    // Return in a line edit passes on to the QDialog, which would click its default or
    // auto-default button. The box holds 2 while the stored value stays 1, so a save would be
    // seen.
    QTest::keyClick(tolerance, Qt::Key_Return);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 908"), "1");
    // Tolerance goes back to its stored value, which leaves the factor of 1.5 as the only changed
    // entry when Save is pressed.
    tolerance->setText("1");
    form->findChild<QLineEdit*>("txtVAcc")->setText("1.5");
    ClickButton(form.get(), "cmdSave");
    EXPECT_EQ(m_prompt.Messages().back(), "Voltage Acceleration Factor must be less than 1. Please modify it.");
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 906"), "1");
    // A row that cannot be written is told and nothing is stored.
    Db().Execute("CREATE TRIGGER NoTolerance BEFORE UPDATE ON SimulationControl WHEN NEW.ParameterID = 908 "
                 "BEGIN SELECT RAISE(ABORT, 'tolerance refused'); END");
    // These values pass the form's checks, so the save gets as far as the database, where the
    // trigger aborts the write of row 908.
    form->findChild<QLineEdit*>("txtVAcc")->setText("0.5");
    form->findChild<QLineEdit*>("txtMaxIteration")->setText("30");
    ClickButton(form.get(), "cmdSave");
    EXPECT_NE(m_prompt.Messages().back().find("tolerance refused"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_TRUE(form->isVisible());
    // Row 901 still holds 20 although the form was saved with 30 iterations: one refused row takes
    // back the whole save. The depth of 0 shows that no transaction stays open after the failure.
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 901"), "20");
    EXPECT_EQ(Db().TransDepth(), 0);
    Db().Execute("DROP TRIGGER NoTolerance");
}
