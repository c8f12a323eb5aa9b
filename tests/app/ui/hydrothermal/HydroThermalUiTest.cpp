// Simulation > "Hydro Thermal Coordination": the launcher and the cascade,
// exchange and stage editors on the small coordination case.
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QValueAxis>
#include <QXYSeries>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "app/core/hydrothermal/CoordinationRun.h"
#include "app/ui/ColumnWidths.h"
#include "app/core/hydrothermal/Stages.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/MenuTable.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/Screenshot.h"
#include "app/ui/hydrothermal/HydroThermalForms.h"
#include "app/ui/hydrothermal/HydroUi.h"
#include "app/ui/shell/DateField.h"

// The case of the core tests (two areas, two plants in cascade, three stages).
#include "../../hydrothermal/CoordinationFixture.cpp"

using namespace tq;
namespace hy = tq::app::hydro;

namespace {

// GoogleTest builds a new object of this class for each test, so every test starts with its own
// case, context, empty prompt and opener table. The forms take the context and the prompt by
// reference; a form created in a test body is gone before TearDown closes the connection it uses.
class HydroThermalUi : public ::testing::Test {
protected:
    void SetUp() override {
        // The case is built and closed by the builder first; then the context opens the same
        // database path through its own connection. Tests change rows through that connection too,
        // so a form built afterwards reads what the test has just written.
        hydrofixture::BuildCoordinationCase(m_case);
        m_case.Close();
        m_context.CaseConnection.Open(m_case.DatabasePath());
        std::string folder = m_case.Folder();
        // Folder() ends with a separator and CasePath goes without it, so the last character is
        // cut off. Code that builds a path from CasePath has to put the "/" back, as the test of
        // the unreadable exchange file does.
        m_context.CasePath = folder.substr(0, folder.size() - 1);
        // The real openers are registered here, before the test body runs. A test that wants to
        // watch opening instead of doing it registers its own function under the same form name
        // afterwards.
        ui::RegisterHydroThermalForms(nullptr, m_context, m_prompt, m_openers);
    }
    void TearDown() override { m_context.CaseConnection.Close(); }
    // A long-term solution of the three stages and the daily solution of
    // stage 3 alone.
    void WriteLongTermAndStageThreeSolutions() {
        // The values after the ID are the storages at the end of ST1, ST2 and ST3. Stage 3
        // therefore starts from the ST2 column: 185 for Upper and 98 for Lower, the numbers the
        // hourly tests look for.
        m_case.Files().Write("Selvane_Longterm_Solution.csv",
                             "Type, Name, ID,ST1,ST2,ST3,\r\nHydro Storage,Upper,1,190,185,180,\r\n"
                             "Hydro Storage,Lower,2,99,98,97,\r\n");
        // Stage 3 has two days, hence D1 and D2. The last day ends at the long-term value of the
        // stage, 180 and 97. Stages 1 and 2 get no such file, so the hourly form has to turn them
        // down.
        m_case.Files().Write(
            "Selvane_Midterm_Solution_ST3.csv",
            "Type, Name, ID,D1,D2,\r\nHydro Storage,Upper,1,183,180,\r\nHydro Storage,Lower,2,97.5,97,\r\n");
    }
    // Presses a button by its object name. ASSERT_NE leaves this helper alone, not the test that
    // called it, so a missing button is reported and the test runs on. click() does nothing on a
    // disabled button, which matters where a test expects a press to have no effect.
    void Click(QWidget& form, const char* name) {
        auto* b = form.findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }

    CaseBuilder m_case;
    app::AppContext m_context;
    // Answers, texts and paths are queued here before the action that asks for them, because the
    // forms ask during the click itself. What was shown piles up until ClearShown, so tests read
    // the last message or compare counts.
    app::ScriptedPrompt m_prompt;
    app::FormOpeners m_openers;
};

}  // namespace

TEST_F(HydroThermalUi, LauncherGuardsTheSchedulingFormsByTheStageFile) {
    const app::MenuEntry* entry = app::FindMenuEntry("mnuHydroThermalCoord");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->form), "frmHydroThermalCood");
    EXPECT_TRUE(m_openers.Has("frmHydroThermalCood"));

    // The fixture's case has a stage file, so it is taken away first to bring out the warning. It
    // is written again further down while the same launcher is still open.
    std::filesystem::remove(m_case.Files().File(hy::kStageDefFile));
    std::vector<std::string> opened;
    // These functions note the form's name where the registered ones would build a form. Each
    // captures `opened` by reference, so the vector has to outlive the clicks, and the name by
    // value, since `f` changes with every turn of the loop.
    for (const char* f : {"frmHydroThermal_LT", "frmHydroThermal_MT", "frmHydroThermal_ST", "frmHYPlant",
                          "frmHydroCascadingSystem", "frmHydroThermal_AreaEnergyExchange", "frmHydroInflowProfile",
                          "frmLoadArea"})
        m_openers.Register(f, [&opened, f](const app::FormRequest&) { opened.push_back(f); });
    auto form = ui::MakeHydroThermalCoodForm(nullptr, m_context, m_prompt, m_openers);
    EXPECT_TRUE(form->findChildren<QLabel*>().isEmpty());  // nothing but buttons
    // Eight of the nine buttons are pressed below: three that need the stage file and five that do
    // not.
    EXPECT_EQ(form->findChildren<QPushButton*>().size(), 9);
    // Without the stage file each of the three scheduling buttons gives one message and opens
    // nothing, which makes three messages and an empty list.
    for (const char* b : {"cmdLongTerm", "cmdMidTerm", "cmdShortTerm"}) Click(*form, b);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(m_prompt.Messages().size(), 3u);
    EXPECT_EQ(m_prompt.Messages()[0], hy::kStageDefMissing);
    // The data editors do not depend on the stage file. The names are compared in click order,
    // which also ties Command1, the fourth press, to the inflow profile, the fourth name.
    for (const char* b : {"cmdHydroPlant", "cmdHydroCascading", "cmdAreaEnergyTransfer", "Command1", "cmdAreaLoad"})
        Click(*form, b);
    EXPECT_EQ(opened, (std::vector<std::string>{"frmHYPlant", "frmHydroCascadingSystem",
                                                "frmHydroThermal_AreaEnergyExchange", "frmHydroInflowProfile",
                                                "frmLoadArea"}));
    // The launcher was built while the file was missing, so opening now shows that the file is
    // looked for at each click. The text has a keyword and a heading but no stage: for the
    // launcher it is enough that the file is there.
    m_case.Files().Write(hy::kStageDefFile, "STAGEDEFINITION\r\nStage\r\n");
    Click(*form, "cmdLongTerm");
    EXPECT_EQ(opened.back(), "frmHydroThermal_LT");
}

// Without the stage file the long-term form warns and opens empty: no plant
// rows, no data type chosen; closing it leaves the long-term input file as
// it was.
TEST_F(HydroThermalUi, LongTermFormWithoutTheStageFileOpensEmpty) {
    std::filesystem::remove(m_case.Files().File(hy::kStageDefFile));
    // This text is not in the form of a long-term input, so if closing wrote anything at all, the
    // comparison at the end would notice it.
    m_case.Files().Write("Selvane_LongtermInput.csv", "kept plant lines\r\n");
    auto form = ui::MakeLongTermForm(nullptr, m_context, m_prompt, m_openers);
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Messages()[0], hy::kStageDefMissing);
    EXPECT_EQ(form->findChild<QTableWidget*>("MSFGLTInput")->rowCount(), 0);
    // All radio buttons of the form are covered, not just the input types; the option's text is
    // printed so that a failure tells which one was checked.
    for (auto* option : form->findChildren<QRadioButton*>()) EXPECT_FALSE(option->isChecked()) << option->text().toStdString();
    form->close();
    EXPECT_EQ(m_case.Files().Read("Selvane_LongtermInput.csv"), "kept plant lines\r\n");
}

TEST_F(HydroThermalUi, CascadeFormAddsAndWritesTheCaseFileOnClose) {
    auto form = ui::MakeHydroCascadingSystemForm(nullptr, m_context, m_prompt);
    EXPECT_EQ(form->windowTitle(), "Hydraulic Relationship");
    auto* list = form->findChild<QTreeWidget*>("lvwHydroRelation");
    // The one row comes from the cascade file of the fixture. A relation added later goes behind
    // it, which is why the new one is looked for at rows[1] after closing.
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->headerItem()->text(2), "Water Flow Ratio");
    // The plants in name order, the delay's default 1.
    EXPECT_EQ(form->findChild<QComboBox*>("cmbCurrRes")->itemText(0), "Lower");
    EXPECT_EQ(form->findChild<QComboBox*>("cmbUpStreamRes")->itemText(0), "Lower");
    EXPECT_EQ(form->findChild<QLineEdit*>("txtCascadingDelay")->text(), "1");
    // The same plant on both sides has to be refused with a message. The count of 2 after the
    // next, valid Add also shows that this refused one left no row behind.
    form->findChild<QComboBox*>("cmbCurrRes")->setCurrentText("Upper");
    form->findChild<QComboBox*>("cmbUpStreamRes")->setCurrentText("Upper");
    Click(*form, "cmdAddHYRela");
    EXPECT_EQ(m_prompt.Messages().back(),
              "Present plant and upstream plant cannot be identical. Please select again.");
    form->findChild<QComboBox*>("cmbUpStreamRes")->setCurrentText("Lower");
    // Only the ratio is typed; the delay stays at its default. The new line in the file therefore
    // ends in "0.5,1", ratio before delay.
    form->findChild<QLineEdit*>("txtWaterRatio")->setText("0.5");
    Click(*form, "cmdAddHYRela");
    EXPECT_EQ(list->topLevelItemCount(), 2);
    // reject() is called directly because the dialog was not shown: QDialog turns a close into
    // reject() only while it is visible.
    form->reject();  // the window's close box writes the file too
    auto rows = hy::ParseCascadeFile(m_case.Files().Read(hy::kCascadeFile)).Relations;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].PresentName, "Upper");
    EXPECT_EQ(rows[1].Ratio, "0.5");
    // The IDs are written from the plants of the case.
    EXPECT_NE(m_case.Files().Read(hy::kCascadeFile).find("Upper,1,Lower,2,0.5,1\r\n"), std::string::npos);
}

// A case file that cannot be read keeps the form closed with the error's
// description, and the file is not written over.
TEST_F(HydroThermalUi, CascadeFormNotOpenedOnAnUnreadableCaseFile) {
    // A directory under the file's name makes a path that exists but cannot be read as a file.
    // This gives a read error without depending on file permissions.
    const std::string path = m_case.Files().File(hy::kCascadeFile);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    ASSERT_TRUE(m_openers.Has("frmHydroCascadingSystem"));
    // The form is opened through the registered opener, not through its Make function, because it
    // is the way of opening that has to report the error and leave the form closed.
    m_openers.Open(app::FormRequest{"frmHydroCascadingSystem", "Hydraulic Cascading System", {}}, m_prompt);
    ASSERT_FALSE(m_prompt.Messages().empty());
    // rfind with position 0 can match at the very start alone, so this is a test for a prefix. The
    // description after "Err=" is left open.
    EXPECT_EQ(m_prompt.Messages().back().rfind("Error Occured. Err=", 0), 0u) << m_prompt.Messages().back();
    EXPECT_TRUE(std::filesystem::is_directory(path));
    std::filesystem::remove(path);
}

// Header clicks sort the relations by the column's text ("10" before "2");
// Delete removes the selected relation wherever the sort put it, and of
// several selected rows only the first in display order.
TEST_F(HydroThermalUi, CascadeListSortsByTextAndDeletesTheSelectedRelation) {
    auto form = ui::MakeHydroCascadingSystemForm(nullptr, m_context, m_prompt);
    auto* list = form->findChild<QTreeWidget*>("lvwHydroRelation");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The test rests on this delay being "2": compared as text "10" comes first, compared as
    // numbers it would come last. The later checks also tell the two relations apart by it.
    const QString fixtureDelay = list->topLevelItem(0)->text(3);
    ASSERT_EQ(fixtureDelay, "2");
    form->findChild<QComboBox*>("cmbCurrRes")->setCurrentText("Upper");
    form->findChild<QComboBox*>("cmbUpStreamRes")->setCurrentText("Lower");
    form->findChild<QLineEdit*>("txtCascadingDelay")->setText("10");
    Click(*form, "cmdAddHYRela");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The signal is sent by hand in place of a mouse click on the header. The first click on the
    // delay column sorts upwards, "10" then "2"; the second turns the order round.
    emit list->header()->sectionClicked(3);
    EXPECT_EQ(list->topLevelItem(0)->text(3), "10");
    emit list->header()->sectionClicked(3);
    EXPECT_EQ(list->topLevelItem(0)->text(3), "2");
    // The fixture's relation now stands first because of the reversed sort, though it was loaded
    // before the other one. If Delete used the load order without regard to the sort, or the other
    // way round, the wrong delay would be left.
    list->setCurrentItem(list->topLevelItem(0));  // the fixture's relation
    Click(*form, "cmdDelHYRela");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(3), "10");
    // A second relation is needed again for the case of several selected rows. Its plants are the
    // reverse of the remaining one, so the text in column 0 is enough to tell the two apart.
    form->findChild<QComboBox*>("cmbCurrRes")->setCurrentText("Lower");
    form->findChild<QComboBox*>("cmbUpStreamRes")->setCurrentText("Upper");
    Click(*form, "cmdAddHYRela");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Both rows are selected, yet one Delete takes one row. The second row's plant is noted
    // beforehand, since after the deletion that relation moves up to the first place.
    for (int i = 0; i < 2; ++i) list->topLevelItem(i)->setSelected(true);
    const QString second = list->topLevelItem(1)->text(0);
    Click(*form, "cmdDelHYRela");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), second);
    form->reject();
    // The file is checked as well as the list, so that the relation deleted on screen is also the
    // one missing from what closing writes.
    auto rows = hy::ParseCascadeFile(m_case.Files().Read(hy::kCascadeFile)).Relations;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].PresentName, second.toStdString());
}

// Add, Update and Delete keep the rows that were selected selected, so a
// second Delete takes the next selected relation; header clicks compare
// texts without regard to letter case.
TEST_F(HydroThermalUi, CascadeListKeepsItsSelectionAndSortsWithoutCase) {
    auto form = ui::MakeHydroCascadingSystemForm(nullptr, m_context, m_prompt);
    auto* list = form->findChild<QTreeWidget*>("lvwHydroRelation");
    auto* present = form->findChild<QComboBox*>("cmbCurrRes");
    auto* upstream = form->findChild<QComboBox*>("cmbUpStreamRes");
    auto* ratio = form->findChild<QLineEdit*>("txtWaterRatio");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The names are read from the list, not written out, so the test builds the reverse relation
    // whatever direction the fixture's one has.
    const QString fixturePresent = list->topLevelItem(0)->text(0), fixtureUpstream = list->topLevelItem(0)->text(1);
    // Only the fixture's relation is selected before Add. If rebuilding the list dropped the
    // selection or moved it to the new row, the check after Update would fail.
    list->topLevelItem(0)->setSelected(true);
    present->setCurrentText(fixtureUpstream);
    upstream->setCurrentText(fixturePresent);
    // The ratios "a" and "B" are chosen for the sort: by character code "B" (66) comes before "a"
    // (97), without regard to case "a" comes first. The field takes them although they are not
    // numbers.
    ratio->setText("a");
    Click(*form, "cmdAddHYRela");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // With the fixture's own two plants back in the boxes, Update changes that relation's ratio to
    // "B", and it has to be the one row still selected afterwards.
    present->setCurrentText(fixturePresent);
    upstream->setCurrentText(fixtureUpstream);
    ratio->setText("B");
    Click(*form, "cmdUpdateHYRela");
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems()[0]->text(0), fixturePresent);
    emit list->header()->sectionClicked(2);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "a");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "B");
    // Both rows are selected once. The first Delete takes "a", the first in display order, and "B"
    // stays selected, so the second Delete empties the list without another selection.
    for (int i = 0; i < 2; ++i) list->topLevelItem(i)->setSelected(true);
    Click(*form, "cmdDelHYRela");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "B");
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    Click(*form, "cmdDelHYRela");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    form->reject();
}

// The case file (and a saved copy) lists the relations in the list's display
// order at the moment of writing.
TEST_F(HydroThermalUi, CascadeFileFollowsTheDisplayOrder) {
    auto form = ui::MakeHydroCascadingSystemForm(nullptr, m_context, m_prompt);
    auto* list = form->findChild<QTreeWidget*>("lvwHydroRelation");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    form->findChild<QComboBox*>("cmbCurrRes")->setCurrentText("Upper");
    form->findChild<QComboBox*>("cmbUpStreamRes")->setCurrentText("Lower");
    form->findChild<QLineEdit*>("txtCascadingDelay")->setText("10");
    Click(*form, "cmdAddHYRela");
    // One click sorts upwards by text and brings the added relation before the fixture's one. In
    // the order of adding, the file would hold "2" first, so the two orders can be told apart.
    emit list->header()->sectionClicked(3);  // "10" before "2"
    ASSERT_EQ(list->topLevelItem(0)->text(3), "10");
    form->reject();
    auto rows = hy::ParseCascadeFile(m_case.Files().Read(hy::kCascadeFile)).Relations;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Delay, "10");
    EXPECT_EQ(rows[1].Delay, "2");
}

// A case without hydro plants: the warning, a list without columns, the
// case file not read, and closing leaves the file as it was.
TEST_F(HydroThermalUi, CascadeFormWithoutPlantsLeavesTheCaseFile) {
    const std::string before = m_case.Files().Read(hy::kCascadeFile);
    // The file has to hold relations to begin with; otherwise a form that wrote an empty list on
    // closing could go unnoticed.
    ASSERT_FALSE(hy::ParseCascadeFile(before).Relations.empty());
    // The plants are deleted before the form is built, since it fills its boxes and gives the
    // warning while it is being made.
    m_context.CaseConnection.Execute("DELETE FROM HydroPlant");
    auto form = ui::MakeHydroCascadingSystemForm(nullptr, m_context, m_prompt);
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Messages()[0], "There is no hydro plant information in current case.");
    // Messages() holds the texts alone; the icon is found in the matching entry of Shown().
    EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::Exclamation);
    auto* list = form->findChild<QTreeWidget*>("lvwHydroRelation");
    EXPECT_EQ(list->columnCount(), 0);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(form->findChild<QComboBox*>("cmbCurrRes")->count(), 0);
    form->reject();
    EXPECT_EQ(m_case.Files().Read(hy::kCascadeFile), before);
}

// Save and Load of both relation editors: the open dialog (any name) on the
// case folder with the editor's file name; a file without the keyword is
// refused; a file that cannot be read leaves the list as it was, silently in
// the cascade form, with the error in the exchange form.
TEST_F(HydroThermalUi, RelationEditorsSaveAndLoadThroughTheOpenDialog) {
    // One row for each editor: which form to make, its Save and Load buttons, its list, its case
    // file, and whether a failed read is told to the user. The two editors differ in that last
    // point, so it is part of the data.
    struct Case {
        bool cascade;
        const char* save;
        const char* load;
        const char* list;
        const char* file;
        bool readErrorShown;
    };
    const Case cases[] = {
        {true, "cmdSaveHydroRelation", "cmdLoadHydroRelation", "lvwHydroRelation", hy::kCascadeFile, false},
        {false, "cmdSaveEnergyTrans", "cmdLoadEnergyTrans", "lvwEnergyTrans", hy::kExchangeFile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Both passes share one prompt, so it is emptied here; the counts below would otherwise
        // include the messages of the cascade pass.
        m_prompt.ClearShown();
        auto form = c.cascade ? ui::MakeHydroCascadingSystemForm(nullptr, m_context, m_prompt)
                              : ui::MakeAreaEnergyExchangeForm(nullptr, m_context, m_prompt);
        auto* list = form->findChild<QTreeWidget*>(c.list);
        const int rows = list->topLevelItemCount();
        // With no rows at the start, "the list is unchanged" would hold for an emptied list too,
        // so the fixture has to supply some.
        ASSERT_GT(rows, 0);
        const std::string copy = m_case.Files().File("copy.csv");
        // The path is queued before the click because the picker takes its answer while the click
        // is being handled. Save uses the open dialog as well, which is why its caption is "Open".
        m_prompt.QueuePath(copy);
        Click(*form, c.save);
        ASSERT_EQ(m_prompt.Shown().size(), 1u);
        EXPECT_EQ(m_prompt.Shown()[0].kind, app::ShownPrompt::Kind::PickFile);
        EXPECT_EQ(m_prompt.Shown()[0].text, "Open");
        EXPECT_EQ(m_prompt.Shown()[0].proposedName, c.file);
        EXPECT_EQ(m_prompt.Shown()[0].folder, m_case.Folder());
        // Nothing was edited, so the copy has to match the case file byte for byte. In the second
        // pass copy.csv still holds the cascade data, and this also shows that saving replaces an
        // existing file.
        EXPECT_EQ(m_case.Files().Read("copy.csv"), m_case.Files().Read(c.file));

        // A readable file with lines and commas but a foreign first word: it is refused for its
        // keyword, not for a read error. The file pickers do not count in Messages(), so this is
        // the first message.
        m_case.Files().Write("other.csv", "SOMETHING_ELSE,x\r\nA,B\r\n");
        m_prompt.QueuePath(m_case.Files().File("other.csv"));
        Click(*form, c.load);
        ASSERT_EQ(m_prompt.Messages().size(), 1u);
        EXPECT_EQ(m_prompt.Messages()[0], "Selected file is not in the proper format!");
        EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Exclamation);
        EXPECT_EQ(list->topLevelItemCount(), rows);

        // A directory serves again as the file that cannot be read. The exchange form adds an
        // error to the earlier refusal, which makes two messages; the cascade form stays at one.
        const std::string folderNotFile = m_case.Files().File("unreadable.csv");
        std::filesystem::create_directory(folderNotFile);
        m_prompt.QueuePath(folderNotFile);
        Click(*form, c.load);
        EXPECT_EQ(m_prompt.Messages().size(), c.readErrorShown ? 2u : 1u);
        if (c.readErrorShown) EXPECT_EQ(m_prompt.Messages().back().rfind("Error Occured. Err=", 0), 0u);
        EXPECT_EQ(list->topLevelItemCount(), rows);
        // The directory goes away at the end of the pass, because the next editor creates one
        // under the same name.
        std::filesystem::remove(folderNotFile);

        // An empty optional is the answer of a cancelled picker. The list has to keep its rows,
        // just as after the two failed loads.
        m_prompt.QueuePath(std::nullopt);  // cancelled
        Click(*form, c.load);
        EXPECT_EQ(list->topLevelItemCount(), rows);
        form->reject();
        // A path left in the queue would mean that one of the clicks did not ask for a file at
        // all.
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    }
}

// Add keeps the selected exchange selected (the list is rebuilt); Delete
// then removes that row.
TEST_F(HydroThermalUi, ExchangeDeleteTakesTheRowStillSelectedAfterAdd) {
    auto form = ui::MakeAreaEnergyExchangeForm(nullptr, m_context, m_prompt);
    auto* list = form->findChild<QTreeWidget*>("lvwEnergyTrans");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // The later checks speak of row 0 as the exchange from North, so this order is made sure of
    // first.
    ASSERT_EQ(list->topLevelItem(0)->text(0), "North");
    list->setCurrentItem(list->topLevelItem(0));
    // The pair North to South is already in the list. Add then changes that exchange instead of
    // adding another: the count stays at 2 and the cost in column 2 becomes "7".
    form->findChild<QComboBox*>("cmbFromArea")->setCurrentText("North");
    form->findChild<QComboBox*>("cmbToArea")->setCurrentText("South");
    form->findChild<QLineEdit*>("txtWheelingCost")->setText("7");
    Click(*form, "cmdAddEnergyTrans");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "7");
    ASSERT_TRUE(list->topLevelItem(0)->isSelected());
    Click(*form, "cmdDelEnergyTrans");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The exchange from South is the one left, so Delete took the selected row after the list was
    // rebuilt, and the file written on closing agrees with it.
    EXPECT_EQ(list->topLevelItem(0)->text(0), "South");
    form->reject();
    auto rows = hy::ParseExchangeFile(m_case.Files().Read(hy::kExchangeFile)).Exchanges;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].FromName, "South");
    EXPECT_TRUE(m_prompt.Messages().empty());
}

// A case file that cannot be read opens an empty list without a message.
TEST_F(HydroThermalUi, ExchangeFormOpensSilentlyOnAnUnreadableCaseFile) {
    const std::string path = m_context.CasePath + "/" + hy::kExchangeFile;
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);  // exists, but reading fails
    auto form = ui::MakeAreaEnergyExchangeForm(nullptr, m_context, m_prompt);
    // The cascade form answers the same situation with an error and does not open. This editor
    // opens all the same, with no rows and no message.
    EXPECT_EQ(form->findChild<QTreeWidget*>("lvwEnergyTrans")->topLevelItemCount(), 0);
    EXPECT_TRUE(m_prompt.Messages().empty());
    std::filesystem::remove(path);
    form->reject();
}

TEST_F(HydroThermalUi, StageDialogMovesABoundaryAndWritesOnClose) {
    auto form = ui::MakeStageDefForm(nullptr, m_context, m_prompt);
    auto* list = form->findChild<QTreeWidget*>("lvwStageDef");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(form->findChild<QLabel*>("lblNumOfStage")->text(), "Number of Stage for hydro scheduling: 3");
    // Moving the start of stage 3 changes two rows: the stage before has to end one day earlier,
    // on 1/4, and stage 3 now counts 1/5, 1/6 and 1/7, three days.
    list->setCurrentItem(list->topLevelItem(2));
    form->findChild<ui::DateField*>("DTPickerStr")->setDate(QDate(2011, 1, 5));
    Click(*form, "cmdSetStartDate");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "1/4/2011");
    EXPECT_EQ(list->topLevelItem(2)->text(3), "3");
    // With no row selected Set does nothing.
    list->topLevelItem(2)->setSelected(false);
    // The row was deselected but is still the list's current item, since setSelected leaves that
    // alone. Set has to go by the selection, so the start stays at 1/5/2011 in spite of the new
    // date.
    form->findChild<ui::DateField*>("DTPickerStr")->setDate(QDate(2011, 1, 6));
    Click(*form, "cmdSetStartDate");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "1/5/2011");
    Click(*form, "cmdClose");
    auto stages = hy::ParseStageDef(m_case.Files().Read(hy::kStageDefFile)).Stages;
    ASSERT_EQ(stages.size(), 3u);
    // Stage 2 was shortened by moving its neighbour's start and now covers 1/3 and 1/4. The count
    // in the file has to follow, so that the stages still join without a gap or an overlap.
    EXPECT_EQ(stages[1].NumDays, 2);
    EXPECT_EQ(stages[2].StartDate, OleDateTime(2011, 1, 5));
}

// The dialog shows and writes back the file's date and day count texts as
// they stand; Set rewrites only the two rows it moves.
TEST_F(HydroThermalUi, StageDialogKeepsTheFileTextsOfRowsNotMoved) {
    // The file disagrees with itself on purpose: dates with leading zeros, blanks round one date,
    // 9 days for a stage of two and 7 for another of two. Anything the dialog worked out afresh
    // would show up as a changed text.
    m_case.Files().Write(hy::kStageDefFile,
                         "STAGEDEFINITION\r\nStage,Start_Date,End_Date,Num_of_Days\r\n1,01/01/2011, 01/02/2011 ,9\r\n"
                         "2,1/3/2011,1/5/2011,3\r\n3,1/6/2011,1/7/2011,7\r\n");
    auto form = ui::MakeStageDefForm(nullptr, m_context, m_prompt);
    auto* list = form->findChild<QTreeWidget*>("lvwStageDef");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The blanks round the end date are dropped; the leading zeros and the wrong day counts stay.
    // Row 2 is left out here because the boundary move below changes it.
    const std::vector<QStringList> shown = {{"1", "01/01/2011", "01/02/2011", "9"}, {"3", "1/6/2011", "1/7/2011", "7"}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(list->topLevelItem(0)->text(c), shown[0][c]);
        EXPECT_EQ(list->topLevelItem(2)->text(c), shown[1][c]);
    }
    list->setCurrentItem(list->topLevelItem(2));
    // The new start lies one day earlier. Row 3 loses its odd count of 7 and gets 3, for 1/5 to
    // 1/7; row 2 ends on 1/4 with 2 days.
    form->findChild<ui::DateField*>("DTPickerStr")->setDate(QDate(2011, 1, 5));
    Click(*form, "cmdSetStartDate");
    EXPECT_EQ(list->topLevelItem(2)->text(3), "3");
    Click(*form, "cmdClose");
    // The whole file is compared. Row 1 lies outside the moved boundary and keeps "01/01/2011" and
    // its count of 9, while rows 2 and 3 carry the new texts.
    EXPECT_EQ(m_case.Files().Read(hy::kStageDefFile),
              "STAGEDEFINITION\r\nStage,Start_Date,End_Date,Num_of_Days\r\n1,01/01/2011,01/02/2011,9\r\n"
              "2,1/3/2011,1/4/2011,2\r\n3,1/5/2011,1/7/2011,3\r\n");
}

// The editors' lists and the plant grid show their columns at the forms'
// widths in twips (15 to a pixel); no list stretches its last column.
TEST_F(HydroThermalUi, EditorListsTakeTheirTwipWidths) {
    auto cascade = ui::MakeHydroCascadingSystemForm(nullptr, m_context, m_prompt);
    auto exchange = ui::MakeAreaEnergyExchangeForm(nullptr, m_context, m_prompt);
    auto stages = ui::MakeStageDefForm(nullptr, m_context, m_prompt);
    auto plants = ui::MakeHydroPlantForm(nullptr, m_context, m_prompt);
    struct Case {
        QTreeWidget* list;
        std::vector<int> pixels;
    };
    // Widths are whole pixels with the fraction cut off: 2000 twips / 15 = 133.3 gives 133, and
    // 1500 gives exactly 100.
    const std::vector<Case> lists = {
        {cascade->findChild<QTreeWidget*>("lvwHydroRelation"), {133, 133, 133, 133}},
        {exchange->findChild<QTreeWidget*>("lvwEnergyTrans"), {100, 100, 100, 100, 80, 80, 80}},
        {stages->findChild<QTreeWidget*>("lvwStageDef"), {76, 76, 76, 76}},
    };
    for (const Case& c : lists) {
        ASSERT_NE(c.list, nullptr);
        EXPECT_EQ(ColumnPixels(c.list), c.pixels) << c.list->objectName().toStdString();
        // A tree's header stretches its last column unless told otherwise, and that column would
        // then take the width left over in the list instead of its own.
        EXPECT_FALSE(LastColumnStretches(c.list)) << c.list->objectName().toStdString();
    }
    EXPECT_EQ(ColumnPixels(plants->findChild<QTableWidget*>("dgdHYPlant")),
              (std::vector<int>{80, 66, 80, 80, 80, 66, 55, 55}));
}

TEST_F(HydroThermalUi, HydroThermalCoodScreenshot) {
    auto form = ui::MakeHydroThermalCoodForm(nullptr, m_context, m_prompt, m_openers);
    ShowForScreenshot(*form, "frmHydroThermalCood");
    form->close();
}

TEST_F(HydroThermalUi, HydroCascadingSystemScreenshot) {
    auto form = ui::MakeHydroCascadingSystemForm(nullptr, m_context, m_prompt);
    ShowForScreenshot(*form, "frmHydroCascadingSystem");
    form->close();
}

TEST_F(HydroThermalUi, AreaEnergyExchangeScreenshot) {
    auto form = ui::MakeAreaEnergyExchangeForm(nullptr, m_context, m_prompt);
    EXPECT_EQ(form->windowTitle(), "Area Energy Transfer");
    // The fixture's two exchanges have to be in the list before the picture is taken, so that it
    // does not show an empty form.
    EXPECT_EQ(form->findChild<QTreeWidget*>("lvwEnergyTrans")->topLevelItemCount(), 2);
    ShowForScreenshot(*form, "frmHydroThermal_AreaEnergyExchange");
    form->close();
}

TEST_F(HydroThermalUi, StageDefScreenshot) {
    auto form = ui::MakeStageDefForm(nullptr, m_context, m_prompt);
    ShowForScreenshot(*form, "frmHydroThermal_StageDef");
    form->reject();
}

TEST_F(HydroThermalUi, PlantFormHoldsTheCloseOnAPlantWithoutArea) {
    auto form = ui::MakeHydroPlantForm(nullptr, m_context, m_prompt);
    auto* grid = form->findChild<QTableWidget*>("dgdHYPlant");
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(form->findChild<QLineEdit*>("txtPlantName")->text(), "Upper");
    // Add writes the new plant to the database at once and makes it the one shown. It gets the ID
    // 3 and no load area, which is what holds back the close below.
    Click(*form, "cmdADD");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(form->findChild<QLineEdit*>("txtPlantName")->text(), "HYPlant3");
    // A dialog that was not shown counts as invisible, so the form is shown first; without that
    // the checks on isVisible() would say nothing about closing.
    form->show();
    Click(*form, "cmdClose");
    EXPECT_EQ(m_prompt.Messages().back(), "Please assign a load area for present hydro plant.");
    EXPECT_TRUE(form->isVisible());
    form->findChild<QComboBox*>("cmbLoadArea")->setCurrentText("South");
    // 1.01 is refused and 1 is accepted just after, so the upper limit itself is allowed, although
    // the message speaks of less than one.
    form->findChild<QLineEdit*>("txtCoeff")->setText("1.01");
    Click(*form, "cmdUpdate");
    EXPECT_EQ(m_prompt.Messages().back(), "Efficiency of hydro plant should be less than one.\r\nPlease verify it.");
    form->findChild<QLineEdit*>("txtCoeff")->setText("1");
    Click(*form, "cmdUpdate");
    Click(*form, "cmdClose");
    EXPECT_FALSE(form->isVisible());
    // The area is stored as its ID, 2 for South, in the row that Add created.
    EXPECT_EQ(m_context.CaseConnection.Scalar("SELECT LoadAreaID FROM HydroPlant WHERE PlantID=3").AsDouble(), 2.0);
}

// Update stores the trimmed name and the numbers: the grid shows them while
// the detail frame, its caption included, stays as typed; Close then finds
// the typed name other than the stored one and asks.
TEST_F(HydroThermalUi, PlantUpdateLeavesTheFrameAsTyped) {
    auto form = ui::MakeHydroPlantForm(nullptr, m_context, m_prompt);
    auto* grid = form->findChild<QTableWidget*>("dgdHYPlant");
    auto* frame = form->findChild<QGroupBox*>("Frame1");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), "Hydro Plant: Upper");
    auto* name = form->findChild<QLineEdit*>("txtPlantName");
    auto* start = form->findChild<QLineEdit*>("txtStartVol");
    // Both texts differ from what gets stored, " Top " from "Top" and "1.50" from 1.5. That is how
    // the test can tell the typed frame from the stored values shown in the grid.
    name->setText(" Top ");
    start->setText("1.50");
    Click(*form, "cmdUpdate");
    // Scalar gives a single value, so the ordering by ID decides that the first plant is the one
    // read, the same plant the form opened on.
    EXPECT_EQ(m_context.CaseConnection.Scalar("SELECT PlantName FROM HydroPlant ORDER BY PlantID").AsText(), "Top");
    EXPECT_EQ(grid->item(0, 0)->text(), "Top");
    EXPECT_EQ(grid->item(0, 4)->text(), "1.5");
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(name->text(), " Top ");
    EXPECT_EQ(start->text(), "1.50");
    EXPECT_EQ(frame->title(), "Hydro Plant: Upper");
    form->show();
    // The typed " Top " still differs from the stored "Top", so Close asks even though Update has
    // just run. The answer is queued in advance; with No the form closes without storing.
    m_prompt.QueueAnswer(app::MsgResult::No);
    Click(*form, "cmdClose");
    EXPECT_EQ(m_prompt.Messages().back(), "Current hydro plant data is modified.\r\nDo you want to save it?");
    EXPECT_FALSE(form->isVisible());
}

// A database error on Delete shows its description and keeps the form and
// the plant.
TEST_F(HydroThermalUi, PlantDeleteShowsADatabaseError) {
    auto form = ui::MakeHydroPlantForm(nullptr, m_context, m_prompt);
    // The third plant is the current one after Add and is what Delete goes for. The counts of 3
    // below therefore mean the new plant and the two of the fixture.
    Click(*form, "cmdADD");
    // The missing table makes the deletion fail in the database after the user has said Yes. Its
    // name has to appear in the message, which shows that the database's own description is passed
    // on.
    m_context.CaseConnection.Execute("DROP TABLE HydroPlantMonthlyVariable");
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    Click(*form, "cmdDelete");
    EXPECT_NE(m_prompt.Messages().back().find("HydroPlantMonthlyVariable"), std::string::npos)
        << m_prompt.Messages().back();
    // The grid and the table are both checked: the failure must neither take the row off the
    // screen nor leave the plant deleted underneath it.
    EXPECT_EQ(form->findChild<QTableWidget*>("dgdHYPlant")->rowCount(), 3);
    EXPECT_EQ(m_context.CaseConnection.Scalar("SELECT COUNT(*) FROM HydroPlant").AsInt64(), 3);
}

// The close box and Escape run only the area check: an edited plant is
// neither asked about nor stored. "Close" asks; Yes stores the frame as it
// stands, the name with its blanks and an efficiency above 1 included.
TEST_F(HydroThermalUi, PlantFormCloseAsksTheCloseBoxDoesNot) {
    struct Case {
        const char* how;
        bool asks;
        int stored;
    };
    // All four passes work on one database, so the order counts: the pass that stores comes last.
    // Placed earlier, its row would still be found by the count of the passes after it.
    for (const Case& c : {Case{"close box", false, 0}, Case{"Escape", false, 0}, Case{"Close, No", true, 0},
                          Case{"Close, Yes", true, 1}}) {
        SCOPED_TRACE(c.how);
        auto form = ui::MakeHydroPlantForm(nullptr, m_context, m_prompt);
        // Each pass builds a new form from the database, so edits dropped by one pass do not reach
        // the next. The form is shown because close() leads to reject() only on a visible QDialog.
        form->show();
        form->findChild<QLineEdit*>("txtPlantName")->setText(" Top ");
        form->findChild<QLineEdit*>("txtStartVol")->setText("77");
        form->findChild<QLineEdit*>("txtCoeff")->setText("1.5");
        // The prompt is not cleared between passes, so a pass counts its own messages from here.
        const std::size_t before = m_prompt.Messages().size();
        const std::string how = c.how;
        if (how == "close box") {
            form->close();
        } else if (how == "Escape") {
            form->reject();
        } else {
            // Only the "Close" button asks, so an answer is queued in this branch alone. After
            // close() or reject() it would stay in the queue and answer a later question.
            m_prompt.QueueAnswer(how == "Close, Yes" ? app::MsgResult::Yes : app::MsgResult::No);
            Click(*form, "cmdClose");
        }
        EXPECT_FALSE(form->isVisible());
        ASSERT_EQ(m_prompt.Messages().size() - before, c.asks ? 1u : 0u);
        if (c.asks)
            EXPECT_EQ(m_prompt.Messages().back(), "Current hydro plant data is modified.\r\nDo you want to save it?");
        // The name with its blanks and an efficiency of 1.5 show that Yes stores the fields
        // directly. The Update button would trim the name and refuse an efficiency above one.
        EXPECT_EQ(m_context.CaseConnection
                      .Scalar("SELECT COUNT(*) FROM HydroPlant WHERE StartVolume = 77 AND PlantName = ' Top ' AND "
                              "Efficiency = 1.5")
                      .AsInt64(),
                  c.stored);
    }
}

TEST_F(HydroThermalUi, HydroPlantScreenshot) {
    auto form = ui::MakeHydroPlantForm(nullptr, m_context, m_prompt);
    ShowForScreenshot(*form, "frmHYPlant");
    form->hide();
}

namespace {

void WriteInflow(const CaseBuilder& c, const std::string& plant, int days) {
    std::string t;
    for (int i = 0; i < 2 * days; ++i) {
        t += "010111:";
        for (int h = 0; h < 12; ++h) t += (h ? "," : "") + std::to_string(1 + (i * 12 + h) % 24);
        t += "\r\n";
    }
    c.Files().Write("Inflow_" + plant + ".dat", t);
}

}  // namespace

TEST_F(HydroThermalUi, InflowFormLoadsEditsAndSaves) {
    WriteInflow(m_case, "Lower", 14);
    auto form = ui::MakeHydroInflowProfileForm(nullptr, m_context, m_prompt);
    EXPECT_EQ(form->windowTitle(), "Inflow Profile");
    auto* grid = form->findChild<QTableWidget*>("MSFlexGrid1");
    ASSERT_EQ(grid->rowCount(), 28);
    // Fourteen days make 28 rows. Row 27 is the second half of day 27 / 2 + 1 = 14. Every line of
    // the file has the same prefix, so the label follows from the row's place.
    EXPECT_EQ(grid->verticalHeaderItem(27)->text(), "1/14/2011 (PM)");
    // The row labels 1500 twips wide, each hour 740 (15 twips to a pixel).
    EXPECT_EQ(grid->verticalHeader()->width(), 100);
    // 740 / 15 = 49.3, cut to 49 pixels. Column 11 is the last of the twelve hours in a row.
    EXPECT_EQ(grid->columnWidth(11), 49);
    auto* chart = form->findChild<QChartView*>("Pesgo1");
    ASSERT_NE(chart, nullptr);
    auto axes = chart->chart()->axes(Qt::Vertical);
    ASSERT_FALSE(axes.empty());
    EXPECT_EQ(axes.front()->titleText(), "MW");
    EXPECT_EQ(chart->chart()->axes(Qt::Horizontal).front()->titleText(), "Hours");
    EXPECT_EQ(chart->chart()->backgroundBrush().color(), QColor(192, 192, 192));
    // The grid and the chart in their frames.
    std::vector<std::string> frames;
    // The titles are compared in the order findChildren returns the frames, so the data frame has
    // to be created before the plot frame.
    for (auto* box : form->findChildren<QGroupBox*>()) frames.push_back(box->title().toStdString());
    EXPECT_EQ(frames, (std::vector<std::string>{"Inflow Profile Data", "Inflow Profile Plot"}));
    // A double click on a cell asks for a value. -1 is refused with a message; 0 is taken without
    // complaint, so the limit is that a value must not be negative.
    m_prompt.QueueText(std::string("-1"));
    emit grid->cellDoubleClicked(0, 0);
    EXPECT_EQ(m_prompt.Messages().back(), "Please input positive value!");
    m_prompt.QueueText(std::string("0"));
    emit grid->cellDoubleClicked(0, 0);
    EXPECT_EQ(grid->item(0, 0)->text(), "0");
    Click(*form, "cmdSave");
    EXPECT_EQ(m_prompt.Messages().back(), "Inflow profile saved!");
    // The first eleven characters are the prefix and two values: the edited first hour is now 0,
    // the second is still 2, and the prefix is unchanged.
    EXPECT_EQ(m_case.Files().Read("Inflow_Lower.dat").substr(0, 11), "010111:0,2,");
}

// A profile that cannot be read completely is told by the error's number, a
// blank and the description naming the file; Save then writes nothing.
TEST_F(HydroThermalUi, InflowReadErrorShowsNumberAndDescription) {
    m_case.Files().Write("Inflow_Lower.dat", "010111:1,2,3\r\n010111:1,2,3,4,5,6,7,8,9,10,11,12\r\n");
    auto form = ui::MakeHydroInflowProfileForm(nullptr, m_context, m_prompt);
    ASSERT_FALSE(m_prompt.Messages().empty());
    const std::string text = m_prompt.Messages().back();
    const std::size_t blank = text.find(' ');
    ASSERT_NE(blank, std::string::npos) << text;
    // The part before the first blank must not be empty and must consist of digits and a minus
    // sign alone; the number itself is left open.
    EXPECT_GT(blank, 0u);
    EXPECT_EQ(text.find_first_not_of("-0123456789"), blank) << text;
    EXPECT_NE(text.find("Inflow_Lower.dat, line 1 holds fewer than twelve values"), std::string::npos) << text;
    const std::string before = m_case.Files().Read("Inflow_Lower.dat");
    Click(*form, "cmdSave");
    EXPECT_EQ(m_case.Files().Read("Inflow_Lower.dat"), before);
}

// A plant whose inflow file exists but cannot be read: the error is told
// and the grid keeps the profile of the plant before, which Save then
// writes nowhere; a plant without a file likewise.
TEST_F(HydroThermalUi, InflowSaveWritesNothingAfterAFailedSelection) {
    // Two days give four rows. The form opens on Lower, the first plant by name, so a good profile
    // is on display before the failing choice is made.
    WriteInflow(m_case, "Lower", 2);
    const std::string lowerBefore = m_case.Files().Read("Inflow_Lower.dat");
    auto form = ui::MakeHydroInflowProfileForm(nullptr, m_context, m_prompt);
    ASSERT_TRUE(m_prompt.Messages().empty());
    auto* grid = form->findChild<QTableWidget*>("MSFlexGrid1");
    auto* plants = form->findChild<QComboBox*>("cmbHydroPlant");
    ASSERT_EQ(grid->rowCount(), 4);
    ASSERT_EQ(plants->itemText(1), "Upper");
    const std::string upper = m_case.Files().File("Inflow_Upper.dat");
    // The unreadable path comes first and is removed at the end of its pass, which leaves the
    // second pass with no file for Upper at all.
    for (const bool unreadable : {true, false}) {
        SCOPED_TRACE(unreadable ? "unreadable file" : "no file");
        if (unreadable) std::filesystem::create_directory(upper);
        plants->setCurrentIndex(1);
        // Setting the index from code does not send activated(), which QComboBox keeps for a
        // choice by the user. The test sends it to start the loading.
        emit plants->activated(1);
        ASSERT_FALSE(m_prompt.Messages().empty());
        if (!unreadable)
            EXPECT_EQ(m_prompt.Messages().back(),
                      "Hydro inflow profile of the following hydro plant does not exist.\r\nUpper");
        EXPECT_EQ(grid->rowCount(), 4);  // the profile shown before
        m_prompt.QueueText(std::string("5"));
        // An edit is made on the profile left on display, so there is something that Save could
        // put into the wrong plant's file. Neither Lower's file nor Upper's path may take it.
        emit grid->cellDoubleClicked(0, 0);
        const std::size_t before = m_prompt.Messages().size();
        Click(*form, "cmdSave");
        // Save gives exactly one message, the refusal; it must not report a saved profile as well.
        EXPECT_EQ(m_prompt.Messages().size(), before + 1);
        EXPECT_EQ(m_prompt.Messages().back(), "The inflow profile was not loaded completely; nothing was saved.");
        EXPECT_EQ(m_case.Files().Read("Inflow_Lower.dat"), lowerBefore);
        EXPECT_EQ(std::filesystem::is_directory(upper), unreadable);
        if (unreadable) std::filesystem::remove(upper);
        // Lower is chosen again so that the next pass also begins with a completely loaded profile
        // and not with the failed state of this one.
        plants->setCurrentIndex(0);
        emit plants->activated(0);
    }
}

// The chart's one-week window and the grid follow each other: the grid's
// first row t shows hours 12 (t - 1) on; moving the chart to hour s makes row
// s / 12 (a half to the even row) current and first.
TEST_F(HydroThermalUi, InflowChartAndGridScrollTogether) {
    // 14 days are 336 hours and the chart shows 168 of them at a time, so the scroll bar ends at
    // 336 - 168 = 168.
    WriteInflow(m_case, "Lower", 14);
    auto form = ui::MakeHydroInflowProfileForm(nullptr, m_context, m_prompt);
    form->show();
    auto* grid = form->findChild<QTableWidget*>("MSFlexGrid1");
    auto* chart = form->findChild<QChartView*>("Pesgo1");
    auto* scroll = form->findChild<QScrollBar*>("hsbPesgo1");
    ASSERT_NE(scroll, nullptr);
    // The grid has to be taller than its view, or setting its scroll bar would have no effect. A
    // maximum above 10 leaves room for each row used below to come first, the highest being row 8.
    ASSERT_GT(grid->verticalScrollBar()->maximum(), 10);
    auto range = [&] {
        auto* axis = qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Horizontal).front());
        return std::pair{axis->min(), axis->max()};
    };
    EXPECT_EQ(range(), (std::pair{1.0, 169.0}));
    EXPECT_EQ(scroll->maximum(), 336 - 168);

    // The scroll bar counts rows from 0, so value 3 puts the fourth row first. It starts at hour 3
    // * 12 = 36 and the window runs to 36 + 168 = 204.
    grid->verticalScrollBar()->setValue(3);
    EXPECT_EQ(range(), (std::pair{36.0, 204.0}));
    EXPECT_EQ(scroll->value(), 36);

    // 66 / 12 = 5.5 and 78 / 12 = 6.5 both give row 6, and 90 / 12 = 7.5 gives row 8. 100 / 12 =
    // 8.3 goes down to 8 and 5 / 12 goes to 0.
    struct Case {
        int start, row;
    } cases[] = {{66, 6}, {78, 6}, {90, 8}, {100, 8}, {5, 0}};
    for (const Case& c : cases) {
        scroll->setValue(c.start);
        // The window has to stay at the hour asked for. Hour 66 scrolls the grid to row 6, which
        // alone would mean hour 72; if the grid's scrolling were passed back to the chart, the
        // window would jump there.
        EXPECT_EQ(range(), (std::pair{double(c.start), double(c.start + 168)})) << c.start;
        EXPECT_EQ(grid->currentRow(), c.row) << c.start;
        EXPECT_EQ(grid->currentColumn(), 0) << c.start;
        EXPECT_EQ(grid->verticalScrollBar()->value(), c.row) << c.start;
    }
    form->hide();
}

// A profile longer than a year is charted to its last hour.
TEST_F(HydroThermalUi, InflowChartHoldsEveryHourOfALongProfile) {
    // 400 days of 24 hours are 9600 points. Hours count from 1, so the point at index 9599 lies at
    // x = 9600 and has the value 9599 % 24 + 1 = 24.
    WriteInflow(m_case, "Lower", 400);
    auto form = ui::MakeHydroInflowProfileForm(nullptr, m_context, m_prompt);
    auto* chart = form->findChild<QChartView*>("Pesgo1");
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->chart()->series().size(), 1);
    auto* curve = qobject_cast<QXYSeries*>(chart->chart()->series().front());
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->count(), 9600);
    EXPECT_EQ(curve->at(9599), QPointF(9600, 24));
    EXPECT_EQ(form->findChild<QScrollBar*>("hsbPesgo1")->maximum(), 9600 - 168);
}

TEST_F(HydroThermalUi, HydroInflowProfileScreenshot) {
    WriteInflow(m_case, "Lower", 14);
    auto form = ui::MakeHydroInflowProfileForm(nullptr, m_context, m_prompt);
    ASSERT_NE(form->findChild<QChartView*>("Pesgo1"), nullptr);
    ShowForScreenshot(*form, "frmHydroInflowProfile");
    form->close();
}

TEST_F(HydroThermalUi, LongTermFormKeepsEditsAndWritesItsInputOnClose) {
    auto form = ui::MakeLongTermForm(nullptr, m_context, m_prompt, m_openers);
    auto* input = form->findChild<QTableWidget*>("MSFGLTInput");
    ASSERT_NE(form->findChild<QLabel*>("Label1"), nullptr);
    EXPECT_EQ(form->findChild<QLabel*>("Label1")->text(), "Maximum number of aggregated thermal blocks for each area: ");
    ASSERT_EQ(input->rowCount(), 2);
    ASSERT_EQ(input->columnCount(), 3);
    // Plant names 2000 twips wide, each stage 1000.
    EXPECT_EQ(input->verticalHeader()->width(), 133);
    EXPECT_EQ(input->columnWidth(2), 66);
    m_prompt.QueueText(std::string("4"));
    // A double click on a column's heading asks once and fills that stage for both plants. The
    // next one, on a row's heading, fills all stages of Lower and writes over the 4 just set
    // there.
    emit input->horizontalHeader()->sectionDoubleClicked(2);  // stage 3 of every plant
    m_prompt.QueueText(std::string("9"));
    emit input->verticalHeader()->sectionDoubleClicked(1);  // every stage of Lower
    // Each data type has its own values: water head still shows 0 where inflow has 4, and going
    // back to inflow brings the edits out again.
    form->findChild<QRadioButton*>("optWaterHead")->click();
    EXPECT_EQ(input->item(0, 2)->text(), "0");
    form->findChild<QRadioButton*>("optInflow")->click();
    EXPECT_EQ(input->item(0, 2)->text(), "4");
    EXPECT_EQ(input->item(1, 0)->text(), "9");
    Click(*form, "cmdClose");
    // The keyword is the first line and the plants begin at index 2. Upper has 4 in stage 3 alone;
    // Lower has 9 throughout, because the row was filled after the column.
    auto lines = hy::SplitLines(m_case.Files().Read("Selvane_LongtermInput.csv"));
    EXPECT_EQ(lines[0], "SELVANELONGTERMINPUT");
    EXPECT_EQ(lines[2], "Hydro Inflow (kcfs),Upper,1,0,0,4,");
    EXPECT_EQ(lines[3], "Hydro Inflow (kcfs),Lower,2,9,9,9,");
}

TEST_F(HydroThermalUi, LongTermFormAsksNothingOnAPlantWithoutName) {
    // The name is emptied before the form is made, since the row headings are filled from the
    // database at that point.
    m_context.CaseConnection.Execute("UPDATE HydroPlant SET PlantName = '' WHERE PlantID = 2");
    auto form = ui::MakeLongTermForm(nullptr, m_context, m_prompt, m_openers);
    auto* input = form->findChild<QTableWidget*>("MSFGLTInput");
    ASSERT_EQ(input->rowCount(), 2);
    ASSERT_TRUE(input->verticalHeaderItem(1)->text().isEmpty());
    // One value serves both double clicks. The row without a name must leave it in the queue; the
    // named row then takes it, so the queue is empty at the end.
    m_prompt.QueueText(std::string("9"));
    emit input->verticalHeader()->sectionDoubleClicked(1);
    EXPECT_EQ(m_prompt.PendingAnswers(), 1u);  // no value asked for
    EXPECT_EQ(input->item(1, 0)->text(), "0");
    // The named plant's row takes the value.
    emit input->verticalHeader()->sectionDoubleClicked(0);
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    EXPECT_EQ(input->item(0, 2)->text(), "9");
    form->close();
}

namespace {

// Inputs that let the fixture case schedule: inflow, head and storage limits.
void FillLongTermInputs(QDialog& form, app::ScriptedPrompt& prompt) {
    auto* input = form.findChild<QTableWidget*>("MSFGLTInput");
    // For each data type the first text goes to plant row 0 and the second to row 1. The maximum
    // storages lie above the minimum ones for both plants: 400 over 20 and 300 over 10.
    const std::pair<const char*, std::pair<const char*, const char*>> values[] = {
        {"optInflow", {"3", "1"}},     {"optWaterHead", {"150", "90"}}, {"optMaxStorage", {"400", "300"}},
        {"optMinStorage", {"20", "10"}}, {"optMaxSpill", {"50", "50"}}};
    for (const auto& [type, v] : values) {
        // The type is chosen before the values are entered, because a double click fills the type
        // that is on display. Each text is queued just before the signal that asks for it.
        form.findChild<QRadioButton*>(type)->click();
        prompt.QueueText(std::string(v.first));
        emit input->verticalHeader()->sectionDoubleClicked(0);
        prompt.QueueText(std::string(v.second));
        emit input->verticalHeader()->sectionDoubleClicked(1);
    }
}

}  // namespace

TEST_F(HydroThermalUi, HydroThermalLongTermResultScreenshot) {
    // The solver is looked for in the folder of the program at TARVOLEN_PATH. Where it is not
    // built the test is skipped, not failed, since the result can come from a real run alone.
    const std::string programs = std::filesystem::path(TARVOLEN_PATH).parent_path().string();
    if (!std::filesystem::exists(programs + "/Selvane")) GTEST_SKIP() << "Selvane is not built";
    m_context.folders.programs = programs;
    auto form = ui::MakeLongTermForm(nullptr, m_context, m_prompt, m_openers);
    FillLongTermInputs(*form, m_prompt);
    Click(*form, "cmdRunLT");
    // The message is searched for in the whole list because it need not be the last one shown. If
    // it is missing, the run's log is printed to show why.
    ASSERT_TRUE(std::find(m_prompt.Messages().begin(), m_prompt.Messages().end(), hy::kRunSucceeded) !=
                m_prompt.Messages().end())
        << m_case.Files().Read(hy::kLogFile);
    EXPECT_EQ(form->findChild<QTabWidget*>("sstMain")->currentIndex(), 1);
    EXPECT_EQ(form->findChild<QTableWidget*>("msgHYOptResult")->rowCount(), 2);
    EXPECT_EQ(form->findChild<QTableWidget*>("msgOptAreaTHGen")->rowCount(), 2);
    EXPECT_EQ(form->findChild<QTableWidget*>("msgOptEnergyTrans")->rowCount(), 2);
    ShowForScreenshot(*form, "frmHydroThermal_LT");
    form->close();
}

TEST_F(HydroThermalUi, DailyFormKeepsStageEditsAndCopiesLongTermValues) {
    // The long-term input has to exist before the daily form copies from it. Each plant has
    // another value in each stage, so a copy from the wrong stage or plant shows: stage 3 of Lower
    // is 6.
    m_case.Files().Write("Selvane_LongtermInput.csv",
                         hy::LongtermInputText({{1, "Upper", {std::vector<float>{1, 2, 3}}},
                                                {2, "Lower", {std::vector<float>{4, 5, 6}}}},
                                               3));
    auto form = ui::MakeDailyForm(nullptr, m_context, m_prompt);
    auto* stages = form->findChild<QComboBox*>("cmbStageNum");
    auto* input = form->findChild<QTableWidget*>("MSFGStageInput");
    ASSERT_NE(form->findChild<QLabel*>("Label5"), nullptr);
    ASSERT_NE(form->findChild<QLabel*>("Label1"), nullptr);
    ASSERT_NE(form->findChild<QLabel*>("Label3"), nullptr);
    EXPECT_EQ(form->findChild<QLabel*>("Label3")->text(), "(Unit: kaf)");
    EXPECT_EQ(form->findChild<QLabel*>("Label5")->text(), "Load long-term stage data as mid-term input data: ");
    ASSERT_EQ(stages->count(), 3);
    stages->setCurrentIndex(1);
    emit stages->activated(1);
    ASSERT_EQ(input->columnCount(), 3);
    // The edit is made in stage 2, on Upper's third day, and is looked at again after stage 3 was
    // filled. It must survive both the change of stage and the copying.
    m_prompt.QueueText(std::string("8"));
    emit input->cellDoubleClicked(0, 2);
    stages->setCurrentIndex(2);
    emit stages->activated(2);
    // Copying asks first, so the Yes is queued. The stage's one long-term value goes into its
    // days: Lower has 6 on day 2 as well.
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    Click(*form, "cmdLoadLTSeleStage");
    EXPECT_EQ(input->item(1, 1)->text(), "6");
    stages->setCurrentIndex(1);
    emit stages->activated(1);
    EXPECT_EQ(input->item(0, 2)->text(), "8");
    Click(*form, "cmdClose");
    auto text = m_case.Files().Read("Selvane_MidtermInput.csv");
    // In the daily input the stage number follows the plant's ID, then one value per day. Upper's
    // line for stage 2 has three days with the edited 8; Lower's line for stage 3 has two days
    // with 6.
    EXPECT_NE(text.find("Hydro Inflow (kcfs),Upper,1,2,0,0,8,\r\n"), std::string::npos);
    EXPECT_NE(text.find("Hydro Inflow (kcfs),Lower,2,3,6,6,\r\n"), std::string::npos);
}

TEST_F(HydroThermalUi, HydroThermalDailyResultScreenshot) {
    const std::string programs = std::filesystem::path(TARVOLEN_PATH).parent_path().string();
    if (!std::filesystem::exists(programs + "/Selvane")) GTEST_SKIP() << "Selvane is not built";
    m_context.folders.programs = programs;
    {
        // The daily form fills its storage grid while it opens, so the long-term run has to be
        // finished and its form closed before that form is made.
        auto lt = ui::MakeLongTermForm(nullptr, m_context, m_prompt, m_openers);
        FillLongTermInputs(*lt, m_prompt);
        Click(*lt, "cmdRunLT");
        Click(*lt, "cmdClose");
    }
    auto form = ui::MakeDailyForm(nullptr, m_context, m_prompt);
    EXPECT_EQ(form->findChild<QTableWidget*>("MSFGStorage")->rowCount(), 2);
    m_prompt.QueueAnswer(app::MsgResult::Yes);
    Click(*form, "cmdLoadLTAllStage");
    // The long-term run left a success message in the same prompt. It is cleared so that the one
    // found below can come from the daily run alone.
    m_prompt.ClearShown();
    Click(*form, "cmdRunMTOneStage");
    ASSERT_TRUE(std::find(m_prompt.Messages().begin(), m_prompt.Messages().end(), hy::kRunSucceeded) !=
                m_prompt.Messages().end())
        << m_case.Files().Read(hy::kLogFile);
    EXPECT_TRUE(m_case.Files().Exists("Selvane_Midterm_Solution_ST1.csv"));
    EXPECT_EQ(form->findChild<QTabWidget*>("sstMain")->currentIndex(), 2);
    // Stage 1 has two days, which together with the plant name makes three columns.
    EXPECT_EQ(form->findChild<QTableWidget*>("msgHYOptResult")->columnCount(), 3);
    ShowForScreenshot(*form, "frmHydroThermal_MT");
    form->close();
}

TEST_F(HydroThermalUi, HourlyFormNeedsTheDailySolutionOfItsStage) {
    auto form = ui::MakeHourlyForm(nullptr, m_context, m_prompt);
    EXPECT_EQ(m_prompt.Messages().back(),
              "Mid-term solution for the selected stage cannot be found.\r\nPlease run the scheduling for mid-term "
              "first.");
    // The run buttons are there to press; without a stage whose daily
    // solution was found they start nothing.
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    for (const char* run : {"cmdRunSTOneStage", "cmdRunSTOneDay"}) {
        // click() on a disabled button does nothing, so the test would pass for the wrong reason
        // if the buttons were greyed out. They have to be enabled and still start nothing.
        EXPECT_TRUE(form->findChild<QPushButton*>(run)->isEnabled()) << run;
        Click(*form, run);
    }
    EXPECT_EQ(m_prompt.Messages().size(), 1u);
    // No log file means that no run was started, besides there being no new message.
    EXPECT_FALSE(std::filesystem::exists(m_case.Files().File(hy::kLogFile)));
    // Another stage without its daily solution: the list goes back to the
    // first entry, the one the form opened on.
    auto* stageList = form->findChild<QComboBox*>("cmbStageNum");
    // Stage 2 has no daily solution either, so the choice gives the second warning and is taken
    // back.
    stageList->setCurrentIndex(1);
    emit stageList->activated(1);
    EXPECT_EQ(m_prompt.Messages().size(), 2u);
    EXPECT_EQ(stageList->currentIndex(), 0);
    // The input grid shows the daily inputs of the first stage all the same;
    // the storage tab has its "?" and the frames their captions.
    auto* input = form->findChild<QTableWidget*>("MSFGStageInput");
    EXPECT_EQ(input->rowCount(), 2);
    EXPECT_GT(input->columnCount(), 0);
    EXPECT_NE(form->findChild<QPushButton*>("cmdStageStroageNotes"), nullptr);
    EXPECT_EQ(form->findChild<QGroupBox*>("Frame1")->title(), "Data Type");
    EXPECT_EQ(form->findChild<QGroupBox*>("Frame2")->title(), "Result Data");
    // The stage and the day each have their frame; the blocks box its label.
    for (const char* c : {"cmbStageNum", "lblStageDate", "lblStageNumOfDay"})
        EXPECT_EQ(form->findChild<QWidget*>(c)->parent()->objectName(), "Frame3") << c;
    for (const char* c : {"cmbDay", "lblCurDate"})
        EXPECT_EQ(form->findChild<QWidget*>(c)->parent()->objectName(), "Frame4") << c;
    EXPECT_EQ(form->findChild<QLabel*>("Label1")->text(),
              "Maximum number of aggregated thermal blocks for each area: ");
    // Before a run a result type shows the headings alone.
    form->findChild<QRadioButton*>("optOptSpill")->click();
    auto* result = form->findChild<QTableWidget*>("msgHYOptResult");
    EXPECT_EQ(result->rowCount(), 0);
    // 26 columns are the plant name, the date and 24 hours: the date stands at index 1 and hour 24
    // at index 25.
    ASSERT_EQ(result->columnCount(), 26);
    EXPECT_EQ(result->horizontalHeaderItem(1)->text(), "Date");
    EXPECT_EQ(result->horizontalHeaderItem(25)->text(), "HR24");
}

TEST_F(HydroThermalUi, HydroThermalHourlyResultScreenshot) {
    const std::string programs = std::filesystem::path(TARVOLEN_PATH).parent_path().string();
    if (!std::filesystem::exists(programs + "/Selvane")) GTEST_SKIP() << "Selvane is not built";
    m_context.folders.programs = programs;
    {
        // The hourly form needs a daily solution, which in turn needs a long-term one. Both are
        // run here in that order, each form being closed before the next is made.
        auto lt = ui::MakeLongTermForm(nullptr, m_context, m_prompt, m_openers);
        FillLongTermInputs(*lt, m_prompt);
        Click(*lt, "cmdRunLT");
        Click(*lt, "cmdClose");
        auto mt = ui::MakeDailyForm(nullptr, m_context, m_prompt);
        m_prompt.QueueAnswer(app::MsgResult::Yes);
        Click(*mt, "cmdLoadLTAllStage");
        Click(*mt, "cmdRunMTOneStage");
        Click(*mt, "cmdClose");
    }
    m_prompt.ClearShown();
    auto form = ui::MakeHourlyForm(nullptr, m_context, m_prompt);
    // The absence of any message shows that the daily solution of stage 1 was found at opening;
    // otherwise the form would have warned.
    EXPECT_TRUE(m_prompt.Messages().empty());
    auto* storage = form->findChild<QTableWidget*>("MSFGStorage");
    ASSERT_EQ(storage->rowCount(), 2);
    EXPECT_EQ(storage->item(0, 1)->text(), "200");  // stage 1 starts from StartVolume
    auto* stages = form->findChild<QComboBox*>("cmbStageNum");
    // The daily run was made for one stage, so choosing stage 2 fails and the list returns to
    // stage 1, on whose days the run below works.
    stages->setCurrentIndex(1);
    emit stages->activated(1);
    EXPECT_EQ(stages->currentIndex(), 0);  // stage 2 has no daily solution
    auto* day = form->findChild<QComboBox*>("cmbDay");
    ASSERT_EQ(day->count(), 2);
    m_prompt.ClearShown();
    Click(*form, "cmdRunSTOneStage");
    EXPECT_TRUE(m_case.Files().Exists("Selvane_ST_Solution_ST1.csv")) << m_case.Files().Read(hy::kLogFile);
    EXPECT_EQ(form->findChild<QTableWidget*>("msgHYOptResult")->rowCount(), 4);  // 2 plants x 2 days
    EXPECT_EQ(form->findChild<QTabWidget*>("sstMain")->currentIndex(), 2);
    ShowForScreenshot(*form, "frmHydroThermal_ST");
    form->close();
}

TEST_F(HydroThermalUi, HourlyFormStartsAStageFromTheLongTermEndOfTheStageBefore) {
    WriteLongTermAndStageThreeSolutions();
    auto form = ui::MakeHourlyForm(nullptr, m_context, m_prompt);  // stage 1 has no daily solution
    auto* stages = form->findChild<QComboBox*>("cmbStageNum");
    stages->setCurrentIndex(2);
    emit stages->activated(2);
    auto* storage = form->findChild<QTableWidget*>("MSFGStorage");
    ASSERT_EQ(storage->rowCount(), 2);
    // The start of stage 3 is the ST2 value of the long-term solution, 185 for Upper. Column 3 is
    // the end of the second day, 97 for Lower.
    EXPECT_EQ(storage->item(0, 1)->text(), "185");
    EXPECT_EQ(storage->item(1, 3)->text(), "97");
    EXPECT_TRUE(form->findChild<QPushButton*>("cmdRunSTOneDay")->isEnabled());
    // A stage without its daily solution takes the list back to stage 3.
    stages->setCurrentIndex(1);
    emit stages->activated(1);
    // The list returns to the last stage that was accepted, here stage 3, and the grid still shows
    // its values. It would return to the first entry only if no other stage had been accepted.
    EXPECT_EQ(stages->currentIndex(), 2);
    EXPECT_EQ(storage->item(0, 1)->text(), "185");
    auto* day = form->findChild<QComboBox*>("cmbDay");
    day->setCurrentIndex(1);
    emit day->activated(1);
    // Stage 3 covers 1/6 and 1/7, so its second day is the 7th. Two storage columns are then
    // selected, the day's start and its end.
    EXPECT_EQ(form->findChild<QLabel*>("lblCurDate")->text(), " 1/7/2011");
    auto selected = storage->selectionModel()->selectedColumns();
    ASSERT_EQ(selected.size(), 2);
}

// The daily form's storage grid: one row per plant, the long-term records in
// the first rows in file order; a record of a plant the case lacks shows neither name nor
// start volume; a solution that cannot be read whole leaves the grid empty.
// Choosing a stage selects its two storage columns.
TEST_F(HydroThermalUi, DailyFormStorageGridRowsFollowThePlants) {
    struct Case {
        const char* lines;
        int rows;
        std::vector<QStringList> cells;
    };
    // The cases in turn: fewer records than plants, a record of a plant with the unknown ID 7, a
    // value that is no number, two values for three stages, and three records for two plants. The
    // last three count as not readable whole, so even their good lines are not shown.
    const Case cases[] = {
        {"Hydro Storage,Upper,1,190,185,180,\r\n", 2, {{"Upper", "200", "190", "185", "180"}, {}}},
        {"Hydro Storage,Gone,7,1,2,3,\r\nHydro Storage,Upper,1,190,185,180,\r\n",
         2,
         {{"", "", "1", "2", "3"}, {"Upper", "200", "190", "185", "180"}}},
        {"Hydro Storage,Upper,1,190,x,180,\r\n", 0, {}},
        {"Hydro Storage,Upper,1,190,185,\r\n", 0, {}},
        {"Hydro Storage,Upper,1,1,2,3,\r\nHydro Storage,Lower,2,1,2,3,\r\nHydro Storage,X,3,1,2,3,\r\n", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        m_case.Files().Write("Selvane_Longterm_Solution.csv", std::string("Type, Name, ID,ST1,ST2,ST3,\r\n") + c.lines);
        auto form = ui::MakeDailyForm(nullptr, m_context, m_prompt);
        auto* storage = form->findChild<QTableWidget*>("MSFGStorage");
        ASSERT_EQ(storage->rowCount(), c.rows);
        EXPECT_EQ(storage->columnCount(), c.rows ? 5 : 0);
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < 5; ++col) {
                // A cell that was not filled may have no item at all, which counts as empty text,
                // and a row shorter than the grid is expected to be empty from there on.
                const auto* item = storage->item(r, col);
                const QString want = col < c.cells[static_cast<size_t>(r)].size() ? c.cells[static_cast<size_t>(r)][col] : QString();
                EXPECT_EQ(item ? item->text() : QString(), want) << r << "," << col;
            }
        if (c.rows == 0) continue;
        EXPECT_EQ(storage->columnWidth(1), 1000 / 15);
        EXPECT_NE(storage->columnWidth(4), 1000 / 15);  // the last column keeps the default
        EXPECT_TRUE(storage->selectionModel()->selectedIndexes().isEmpty());  // nothing chosen at opening
        auto* stages = form->findChild<QComboBox*>("cmbStageNum");
        stages->setCurrentIndex(1);
        emit stages->activated(1);
        QList<int> columns;
        for (const auto& index : storage->selectionModel()->selectedColumns()) columns << index.column();
        // The selection does not promise an order, so the columns are sorted before comparing.
        // Stage 2 starts at the ST1 value in column 2 and ends at ST2 in column 3.
        std::sort(columns.begin(), columns.end());
        EXPECT_EQ(columns, (QList<int>{2, 3}));
        EXPECT_EQ(storage->currentIndex(), storage->model()->index(0, 2));
        EXPECT_EQ(storage->selectionMode(), QAbstractItemView::ExtendedSelection);
    }
}

// The hourly form's storage grid: one row per plant, the stage's daily
// records in the first rows in file order, each with its initial storage (the
// long-term end of the stage before); a daily solution that cannot be read
// whole leaves the grid as it was.
TEST_F(HydroThermalUi, HourlyFormStorageGridRowsFollowTheDailyRecords) {
    struct Case {
        const char* lines;
        std::vector<QStringList> cells;
    };
    // These are the contents after the good solution was loaded: plant, start, day 1, day 2. The
    // starts 185 and 98 are the ST2 values of the long-term file. The two broken solutions must
    // leave exactly this.
    const std::vector<QStringList> before{{"Upper", "185", "183", "180"}, {"Lower", "98", "97.5", "97"}};
    const Case cases[] = {
        {"Hydro Storage,Lower,2,97.5,97,\r\n", {{"Lower", "98", "97.5", "97"}, {}}},
        {"Hydro Storage,Gone,7,1,2,\r\nHydro Storage,Upper,1,183,180,\r\n",
         {{"", "", "1", "2"}, {"Upper", "185", "183", "180"}}},
        {"Hydro Storage,Upper,1,183,x,\r\n", before},
        {"Hydro Storage,Upper,1,1,2,\r\nHydro Storage,Lower,2,1,2,\r\nHydro Storage,X,3,1,2,\r\n", before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // Both files are written anew in each pass, because the pass before has replaced the daily
        // solution with its own lines.
        WriteLongTermAndStageThreeSolutions();
        auto form = ui::MakeHourlyForm(nullptr, m_context, m_prompt);  // stage 1 has no daily solution
        auto* stages = form->findChild<QComboBox*>("cmbStageNum");
        stages->setCurrentIndex(2);
        emit stages->activated(2);
        // The file is changed while the form is open and the same stage is chosen again. The form
        // has to read the file at each choice for the new records to appear, and has to keep the
        // old grid if reading fails.
        m_case.Files().Write("Selvane_Midterm_Solution_ST3.csv", std::string("Type, Name, ID,D1,D2,\r\n") + c.lines);
        emit stages->activated(2);
        auto* storage = form->findChild<QTableWidget*>("MSFGStorage");
        ASSERT_EQ(storage->rowCount(), 2);
        ASSERT_EQ(storage->columnCount(), 4);
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 4; ++col) {
                const auto* item = storage->item(r, col);
                const QString want = col < c.cells[static_cast<size_t>(r)].size() ? c.cells[static_cast<size_t>(r)][col] : QString();
                EXPECT_EQ(item ? item->text() : QString(), want) << r << "," << col;
            }
        EXPECT_EQ(storage->columnWidth(0), 1500 / 15);
        EXPECT_EQ(storage->columnWidth(2), 1000 / 15);
        EXPECT_NE(storage->columnWidth(3), 1000 / 15);  // the last column keeps the default
    }
}

// Choosing a stage (daily form) or a day (hourly form) brings the chosen
// column to the left edge, next to the plant names, which stay in place.
TEST_F(HydroThermalUi, SchedulingFormsScrollTheChosenColumnFirst) {
    WriteLongTermAndStageThreeSolutions();
    // Wide columns, so that every column can come to the left edge.
    const auto widen = [](QTableWidget* t) {
        for (int c = 1; c < t->columnCount(); ++c) t->setColumnWidth(c, 2000);
    };
    // Gives the column seen one pixel to the right of the fixed ones. With 0 as the width it gives
    // the first visible column of a grid without fixed columns.
    const auto firstShown = [](QTableWidget* t, int fixedWidth) { return t->columnAt(fixedWidth + 1); };
    // The first `count` columns stay in place over the left edge.
    const auto namesStay = [](QTableWidget* t, int count = 1) {
        // The fixed columns are drawn by a second table view that is a direct child of the grid
        // and lies over its left edge. It shows the first `count` columns and hides the rest, so
        // its column widths have to follow the grid's.
        auto* fixed = t->findChild<QTableView*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(fixed, nullptr);
        int width = 0;
        for (int c = 0; c < t->columnCount(); ++c) {
            EXPECT_EQ(fixed->isColumnHidden(c), c >= count) << c;
            if (c < count) EXPECT_EQ(fixed->columnWidth(c), t->columnWidth(c)) << c;
            if (c < count) width += t->columnWidth(c);
        }
        // The overlay begins where the cells do, after the row headings and the frame. If it were
        // wider than the fixed columns together, it would cover the column just scrolled into
        // place.
        EXPECT_EQ(fixed->geometry().left(), t->verticalHeader()->width() + t->frameWidth());
        EXPECT_EQ(fixed->geometry().width(), width);
    };
    {
        auto form = ui::MakeDailyForm(nullptr, m_context, m_prompt);
        form->show();
        // The grid has to be on the visible tab and laid out before columns can be found by
        // position; handling the waiting events completes that.
        form->findChild<QTabWidget*>("sstMain")->setCurrentIndex(1);
        QApplication::processEvents();
        auto* storage = form->findChild<QTableWidget*>("MSFGStorage");
        ASSERT_EQ(storage->columnCount(), 5);
        widen(storage);
        auto* stages = form->findChild<QComboBox*>("cmbStageNum");
        // The order 3, 1, 2 makes the grid scroll both to the right and back to the left. A form
        // that merely brought the column into view could leave another one at the edge.
        for (int stage : {3, 1, 2}) {  // stage s: its start storage, column s, comes first
            stages->setCurrentIndex(stage - 1);
            emit stages->activated(stage - 1);
            EXPECT_EQ(firstShown(storage, storage->columnWidth(0)), stage) << "stage " << stage;
        }
        namesStay(storage);
        // The area energy exchange keeps its two area columns.
        auto* transfers = form->findChild<QTableWidget*>("msgOptEnergyTrans");
        // No run has filled this grid, so it is given columns here: two to stay fixed and four
        // that have to be hidden in the overlay.
        transfers->setColumnCount(6);
        namesStay(transfers, 2);
        form->close();
    }
    auto form = ui::MakeHourlyForm(nullptr, m_context, m_prompt);  // stage 1 has no daily solution
    form->show();
    auto* tabs = form->findChild<QTabWidget*>("sstMain");
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    auto* stages = form->findChild<QComboBox*>("cmbStageNum");
    stages->setCurrentIndex(2);
    emit stages->activated(2);
    auto* storage = form->findChild<QTableWidget*>("MSFGStorage");
    auto* input = form->findChild<QTableWidget*>("MSFGStageInput");
    ASSERT_EQ(storage->columnCount(), 4);
    ASSERT_EQ(input->columnCount(), 2);
    widen(storage);
    // In the input grid column 0 is already the first day, so it is widened too. In the storage
    // grid column 0 is the plant name and keeps its width.
    for (int c = 0; c < input->columnCount(); ++c) input->setColumnWidth(c, 2000);
    auto* day = form->findChild<QComboBox*>("cmbDay");
    // The second day comes first, so that going back to the first one has to scroll as well. One
    // choice of day moves both grids, the input and the storage.
    for (int d : {2, 1}) {  // day d: input column "Dd", storage column d (its start storage)
        day->setCurrentIndex(d - 1);
        emit day->activated(d - 1);
        EXPECT_EQ(input->horizontalHeaderItem(firstShown(input, 0))->text(), QString("D%1").arg(d));
        EXPECT_EQ(firstShown(storage, storage->columnWidth(0)), d) << "day " << d;
    }
    tabs->setCurrentIndex(1);  // the storage grid filled while out of sight, now in view
    QApplication::processEvents();
    // Day 1 was the last choice, made while the storage tab was hidden. Its start column has to be
    // at the edge once the tab is shown.
    EXPECT_EQ(firstShown(storage, storage->columnWidth(0)), 1);
    namesStay(storage);
    form->close();
}

// The "?" buttons of the area energy exchange form and of the daily
// scheduling's storage tab show their notes.
TEST_F(HydroThermalUi, HelpButtonsShowTheirNotes) {
    struct Case {
        const char* button;
        const char* starts;
        const char* ends;
    } cases[] = {
        {"cmdNotes", "The area energy exchange data will be used for hydro thermal coordination.\r\n",
         " - Long-term, Mid-term and Short-term CF will be applied for derating options for each period."},
        {"cmdStageStroageNotes",
         "- In mid-term hydro thermal scheduling, each stage stroage volumes of hydro plants \r\n",
         "  are based on the solution of long-term hydro thermal scheduling."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        m_prompt.ClearShown();
        auto form = std::string(c.button) == "cmdNotes" ? ui::MakeAreaEnergyExchangeForm(nullptr, m_context, m_prompt)
                                                         : ui::MakeDailyForm(nullptr, m_context, m_prompt);
        // The prompt is cleared again after the form is made, so that messages given during
        // opening do not count among those of the button.
        m_prompt.ClearShown();
        Click(*form, c.button);
        ASSERT_EQ(m_prompt.Shown().size(), 1u);
        const std::string& text = m_prompt.Shown()[0].text;
        EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
        EXPECT_TRUE(text.size() >= std::strlen(c.ends) && text.compare(text.size() - std::strlen(c.ends), std::string::npos, c.ends) == 0) << text;
        EXPECT_EQ(m_prompt.Shown()[0].icon, app::MsgIcon::Information);
        // The note on the exchange has four line breaks, thus five lines; the one on the stage
        // storage has one break and two lines.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::string(c.button) == "cmdNotes" ? 4 : 1);
        form->close();
    }
}

// A result row is named by the first plant of its ID; an ID no plant has
// leaves the name empty.
TEST(HydroResultGrid, RowsTakeTheFirstPlantOfTheirID) {
    app::hydro::CoordinationOutcome outcome;
    outcome.days.resize(1);
    // The first number of each record is the plant's ID. The IDs are out of order and 9 belongs to
    // no plant, so the rows have to follow the records and not the plant list.
    outcome.days[0].Outflow = {{7, 0, 1, {1.5f}}, {3, 0, 1, {2.0f}}, {9, 0, 1, {0.25f}}};
    // IDs 7 and 3 each occur twice. The first entry has to win: a lookup that let later entries
    // replace earlier ones would show "Lake B" and "Upper B".
    const std::vector<app::hydro::HydroPlantItem> plants = {{3, "Upper"}, {7, "Lake"}, {7, "Lake B"}, {3, "Upper B"}};
    QTableWidget grid;
    ui::hydroui::ShowHydroResult(outcome, plants, {"ST1"}, 0, &grid);
    ASSERT_EQ(grid.rowCount(), 3);
    const struct {
        int row;
        const char* name;
        float value;
    } cases[] = {{0, "Lake", 1.5f}, {1, "Upper", 2.0f}, {2, "", 0.25f}};
    for (const auto& c : cases) {
        EXPECT_EQ(grid.item(c.row, 0)->text().toStdString(), c.name) << c.row;
        // The expected text comes from the same formatter for single values that is used elsewhere
        // in the program, so the test fixes the values and not a way of writing them.
        EXPECT_EQ(grid.item(c.row, 1)->text().toStdString(), app::GeneralSingle(c.value)) << c.row;
    }
}
