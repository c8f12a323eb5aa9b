// The multiple-case form: list editing, the case-list file, the checks.
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "../NetworkUiFixture.h"
#include "../ColumnWidths.h"
#include "../Screenshot.h"
#include "app/ui/reports/MultipleCaseForm.h"
#include "app/ui/reports/ReportForms.h"
#include "app/core/shell/ShellHost.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace tq::test {
namespace {

using MultipleCaseFormUi = NetworkFormsUi;

// The headers run backwards, E to A, so a sort or an unwanted reorder shows up at once. Each path
// ends in its header, such as "/cases/E", which lets a message that quotes a path be traced to its
// row.
std::vector<app::CaseListRow> FiveCases() {
    std::vector<app::CaseListRow> rows;
    for (const char* h : {"E", "D", "C", "B", "A"}) rows.push_back({std::string("/cases/") + h, "1/1/2010", "12/31/2010", h});
    return rows;
}

// Compares membership and order in one go, since the headers come out in the order Cases() gives
// the rows.
std::vector<std::string> Headers(const ui::MultipleCaseForm& form) {
    std::vector<std::string> h;
    for (const auto& r : form.Cases()) h.push_back(r.header);
    return h;
}

// One list is carried through the first half, so each step relies on the one before: E D C B A,
// delete D and B, move E down, delete C, then sort the remaining two.
TEST_F(MultipleCaseFormUi, DeleteMoveAndSort) {
    ui::MultipleCaseForm form(m_context, m_prompt);
    form.SetCases(FiveCases());
    auto* list = form.findChild<QTreeWidget*>("ListView1");
    ASSERT_NE(list, nullptr);
    // At 15 twips to the pixel, 3000 gives 200 and 1500 gives 100, while 1000 gives 66.67, which
    // is cut to 66 and not rounded up.
    EXPECT_EQ(ColumnPixels(list), (std::vector<int>{200, 66, 66, 100}));  // 3000, 1000, 1000, 1500 twips
    EXPECT_FALSE(LastColumnStretches(list));
    // Nothing is selected yet, so the move is refused. The trailing space belongs to the text
    // compared.
    form.Move(-1);
    EXPECT_EQ(FirstMessage(), "Only one case should be selected. ");
    // Rows 1 and 3 are D and B. Deleting several rows must leave the top row, E, as the single
    // selected one, which the next Move depends on.
    list->topLevelItem(1)->setSelected(true);
    list->topLevelItem(3)->setSelected(true);
    form.Delete();
    EXPECT_EQ(Headers(form), (std::vector<std::string>{"E", "C", "A"}));
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(3), "E");
    // A positive step moves down: E goes from row 0 to row 1 and its selection travels with it.
    form.Move(1);
    EXPECT_EQ(Headers(form), (std::vector<std::string>{"C", "E", "A"}));
    EXPECT_EQ(list->selectedItems().front()->text(3), "E");
    // E is still selected from the move. Without the clear, Delete would take it along with C.
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    form.Delete();
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // A column click sorts by the report header: the report's column order.
    list->header()->sectionClicked(3);
    EXPECT_EQ(Headers(form), (std::vector<std::string>{"A", "E"}));
    // Headers compare as texts without regard to letter case, ascending first.
    ui::MultipleCaseForm other(m_context, m_prompt);
    std::vector<app::CaseListRow> rows;
    // A plain byte comparison would put both capitals before "b" and give A, C, b. Expecting "b"
    // in the middle proves that letter case is ignored; the second click on the same column then
    // reverses the order.
    for (const char* h : {"b", "C", "A"}) rows.push_back({std::string("/cases/") + h, "1/1/2010", "12/31/2010", h});
    other.SetCases(rows);
    auto* otherList = other.findChild<QTreeWidget*>("ListView1");
    otherList->header()->sectionClicked(3);
    EXPECT_EQ(Headers(other), (std::vector<std::string>{"A", "b", "C"}));
    otherList->header()->sectionClicked(3);
    EXPECT_EQ(Headers(other), (std::vector<std::string>{"C", "b", "A"}));
    // A double click edits the header of the first selected row from the top,
    // whatever order the rows were selected in.
    otherList->topLevelItem(2)->setSelected(true);
    // Row 2 (A) was selected first and row 1 (b) second, so using the order of selection would
    // rename A instead of b.
    otherList->topLevelItem(1)->setSelected(true);
    m_prompt.QueueText(std::string("Base"));
    other.EditHeader();
    EXPECT_EQ(Headers(other), (std::vector<std::string>{"C", "Base", "A"}));
}

// Export, clearing and Import form the round trip; the failed imports must then leave its five
// rows alone. The last part fixes the order of the report's checks: a chosen variable first, then
// the state of the cases.
TEST_F(MultipleCaseFormUi, CaseListFileRoundTripAndChecks) {
    ui::MultipleCaseForm form(m_context, m_prompt);
    std::string opened;
    // Catches the path that Export hands over for opening, so the test can compare it.
    form.openFile = [&](const std::string& p) { opened = p; };
    form.SetCases(FiveCases());
    const std::string list = (m_folder / "Case_Selection.csv").string();
    // A queued path answers one file prompt, so the same path is queued again before Import.
    m_prompt.QueuePath(list);
    form.Export();
    EXPECT_EQ(opened, list);
    // With the list emptied, the five headers after Import can only have come from the file.
    form.SetCases({});
    m_prompt.QueuePath(list);
    form.Import();
    EXPECT_EQ(Headers(form), (std::vector<std::string>{"E", "D", "C", "B", "A"}));
    auto* count = form.findChild<QLabel*>("Label2");
    EXPECT_EQ(count->text(), "Case Selection:");  // Import shows no count
    // A file that cannot be read leaves the list; a shown count follows an import.
    m_prompt.QueuePath((m_folder / "missing.csv").string());
    form.Import();
    EXPECT_EQ(Headers(form).size(), 5u);
    // rfind with position 0 returns 0 only when the message starts with this text; the rest of the
    // message is left open.
    EXPECT_EQ(m_prompt.Messages().back().rfind("Error:File not found (Cannot read", 0), 0u) << m_prompt.Messages().back();
    // An empty file: VB's read past the end.
    std::ofstream(m_folder / "empty.csv").close();
    m_prompt.QueuePath((m_folder / "empty.csv").string());
    form.Import();
    EXPECT_EQ(Headers(form).size(), 5u);
    EXPECT_EQ(m_prompt.Messages().back().rfind("Error:Input past end of file", 0), 0u) << m_prompt.Messages().back();
    form.Move(1);  // nothing selected: the message only
    auto* view = form.findChild<QTreeWidget*>("ListView1");
    view->topLevelItem(0)->setSelected(true);
    form.Delete();
    EXPECT_EQ(count->text(), "Combine results from the following 4 case(s) in the sequence of appearance:");
    // Import leaves the count as the last Delete, Up or Down told it.
    m_prompt.QueuePath(list);
    form.Import();
    EXPECT_EQ(Headers(form).size(), 5u);
    EXPECT_EQ(count->text(), "Combine results from the following 4 case(s) in the sequence of appearance:");
    // Only the parameter comparison and the boxes no sheet depends on: no variable.
    form.findChild<QCheckBox*>("chkCompareSimuPara")->setChecked(true);
    for (const char* name : {"chkMCSimulation", "Check1", "Check2", "Check3"}) {
        auto* box = form.findChild<QCheckBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        box->setChecked(true);
    }
    EXPECT_EQ(form.findChild<QCheckBox*>("Check1")->text(), "Avg LMP Weighted by Generation($/MWh)");
    // FirstMessage must see the report's own refusal, so the earlier import errors and the Move
    // message are cleared first.
    m_prompt.ClearShown();
    EXPECT_EQ(form.CreateReport(), "");
    EXPECT_EQ(FirstMessage(), "No variable is selected.");
    // One variable is enough to pass the first check. The next one stops at the top row, E, and
    // the returned path is again empty.
    form.findChild<QCheckBox*>("chkConstraint_1")->setChecked(true);
    m_prompt.ClearShown();
    EXPECT_EQ(form.CreateReport(), "");
    EXPECT_EQ(FirstMessage(), "Case '/cases/E' is not successfully simulated.");
    EXPECT_EQ(form.Settings().constraint, std::vector<int>{1});
}

// Only Delete, Up and Down tell the case count; Add and Import leave the
// label as it stands, the caption at first.
TEST_F(MultipleCaseFormUi, AddAndImportLeaveTheCaseCountAsItStands) {
    // Add needs a case that looks simulated, so the folder gets a database with dates, a status
    // file and a control text.
    const std::filesystem::path simulated = m_folder / "Simulated";
    schema::CreateCaseDatabase(simulated.string());
    {
        // The inner block closes the database connection and the status file before the form reads
        // the folder.
        db::Connection c((simulated / "TQ Case Template.mdb").string());
        c.Execute("UPDATE SimulationControl SET Value = '1/1/2011' WHERE ParameterID = 11");
        c.Execute("UPDATE SimulationControl SET Value = '12/31/2011' WHERE ParameterID = 12");
        std::ofstream status(simulated / "TQStatus.txt", std::ios::binary);
        // The length is given explicitly because the text starts with a zero byte; streamed as a C
        // string it would write nothing.
        status.write("\0\0\0\0", 4);
        std::ofstream(simulated / "SimulationControl.txt") << "\"Monte Carlo Simulation\" 0\r\n";
    }
    const std::string caseDb = (simulated / "TQ Case Template.mdb").string();
    const std::string list = (m_folder / "Case_Selection.csv").string();
    ui::MultipleCaseForm form(m_context, m_prompt);
    form.openFile = [](const std::string&) {};
    auto* count = form.findChild<QLabel*>("Label2");
    auto* view = form.findChild<QTreeWidget*>("ListView1");
    const QString caption = "Case Selection:";
    auto told = [](int n) {
        return QString("Combine results from the following %1 case(s) in the sequence of appearance:").arg(n);
    };
    // The steps share one form and run in order, each starting from the list and label the last
    // one left. The field rows is the total expected after the step, not the change.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::size_t rows;
        QString label;
    } steps[] = {
        {"add", [&] { m_prompt.QueuePath(caseDb); form.Add(); }, 1, caption},
        {"import", [&] {
             // SetCases drops the case just added, so the exported file holds exactly five rows.
             // The later "import after delete" step reads this same file, so this step must run
             // first.
             form.SetCases(FiveCases());
             m_prompt.QueuePath(list);
             form.Export();
             m_prompt.QueuePath(list);
             form.Import();
         }, 5, caption},
        {"delete", [&] {
             view->clearSelection();
             view->topLevelItem(0)->setSelected(true);
             form.Delete();
         }, 4, told(4)},
        {"add after delete", [&] { m_prompt.QueuePath(caseDb); form.Add(); }, 5, told(4)},
        {"import after delete", [&] { m_prompt.QueuePath(list); form.Import(); }, 5, told(4)},
        {"down", [&] {
             // Move accepts exactly one selected row. This is where the label catches up, going
             // from 4 to the 5 rows already in the list.
             view->clearSelection();
             view->topLevelItem(0)->setSelected(true);
             form.Move(1);
         }, 5, told(5)},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(form.Cases().size(), step.rows) << step.what;
        EXPECT_EQ(count->text(), step.label) << step.what;
    }
    // The streamed front() is evaluated only when the check fails, that is, when there is a
    // message to read.
    EXPECT_TRUE(m_prompt.Messages().empty()) << m_prompt.Messages().front();
}

// The saved workbook opens while the progress texts still stand and the
// pointer is still the hourglass; both go after it.
TEST_F(MultipleCaseFormUi, TheWorkbookOpensBeforeTheProgressTextsGoAndThePointerComesBack) {
    // A simulated case without its database: the sheet tells its error and
    // the workbook is still saved.
    const std::filesystem::path simulated = m_folder / "Simulated";
    std::filesystem::create_directories(simulated);
    {
        std::ofstream status(simulated / "TQStatus.txt", std::ios::binary);
        status.write("\0\0\0\0", 4);
        std::ofstream(simulated / "SimulationControl.txt") << "\"Monte Carlo Simulation\" 0\r\n";
    }
    ui::MultipleCaseForm form(m_context, m_prompt);
    form.SetCases({{simulated.string(), "1/1/2010", "12/31/2010", "Base"}});
    form.findChild<QCheckBox*>("chkConstraint_1")->setChecked(true);
    std::string opened, textsAtOpen;
    bool hourglassAtOpen = false;
    // The hook runs inside CreateReport and serves as a probe: by the time the call returns, the
    // texts and the pointer have already been reset.
    form.openFile = [&](const std::string& p) {
        opened = p;
        textsAtOpen = form.findChild<QLabel*>("lblProgVar")->text().toStdString() + "|" +
                      form.findChild<QLabel*>("lblProgCase")->text().toStdString();
        // overrideCursor() is null when no override is set, so this tells that one is active, not
        // which shape it has.
        hourglassAtOpen = QApplication::overrideCursor() != nullptr;
    };
    const std::string out = (m_folder / "MultipleCaseResultSummary.xlsx").string();
    m_prompt.QueuePath(out);
    // The sheet's error does not fail the report: the chosen path comes back, where a refusal
    // gives an empty one.
    EXPECT_EQ(form.CreateReport(), out);
    EXPECT_EQ(opened, out);
    // The case is named by its folder, "Simulated", not by its report header, "Base".
    EXPECT_EQ(textsAtOpen, "Processing variable 'TCC' ...|Processing case 'Simulated' ...");
    EXPECT_TRUE(hourglassAtOpen);
    EXPECT_EQ(form.findChild<QLabel*>("lblProgVar")->text(), "");
    EXPECT_EQ(form.findChild<QLabel*>("lblProgCase")->text(), "");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // This must be an ASSERT, since the next line indexes the first message.
    ASSERT_EQ(m_prompt.Messages().size(), 1u);  // the sheet's error
    EXPECT_NE(m_prompt.Messages()[0].find("TQ Case Template.mdb"), std::string::npos) << m_prompt.Messages()[0];
}

// A press without Shift starts the selection anew (Ctrl adds nothing);
// Shift extends it.
TEST_F(MultipleCaseFormUi, OnlyShiftExtendsTheSelection) {
    ui::MultipleCaseForm form(m_context, m_prompt);
    form.SetCases(FiveCases());
    // The clicks are aimed at row rectangles, so the list has to be laid out on screen first.
    form.show();
    auto* list = form.findChild<QTreeWidget*>("ListView1");
    auto press = [&](int row, Qt::KeyboardModifiers modifiers) {
        // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to
        // the list itself.
        const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, at);
    };
    // Walks from the top, so the result is in row order whatever the order of the clicks.
    auto selected = [&] {
        std::vector<std::string> h;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->isSelected()) h.push_back(list->topLevelItem(i)->text(3).toStdString());
        return h;
    };
    press(1, Qt::NoModifier);
    press(3, Qt::ControlModifier);
    EXPECT_EQ(selected(), std::vector<std::string>{"B"});
    // The Ctrl press on row 3 also set the anchor, so Shift on row 1 takes rows 1 to 3: D, C and
    // B.
    press(1, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<std::string>{"D", "C", "B"}));
    form.close();
}

// The secondary fuel box is on the form, not on the Generator tab; the
// tab's Select All and Unselect All set it with the others.
TEST_F(MultipleCaseFormUi, TheSecondaryFuelBoxSitsOnTheForm) {
    ui::MultipleCaseForm form(m_context, m_prompt);
    auto* tabs = form.findChild<QTabWidget*>("SSTab1");
    auto* primary = form.findChild<QCheckBox*>("chkGenerator_12");
    auto* secondary = form.findChild<QCheckBox*>("chkGenerator_13");
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(secondary, nullptr);
    EXPECT_EQ(secondary->text(), "Total Secondary Fuel Consumption");
    // isAncestorOf follows the whole parent chain, so a box nested deeper inside a tab page still
    // counts as on the tabs.
    EXPECT_TRUE(tabs->isAncestorOf(primary));
    EXPECT_FALSE(tabs->isAncestorOf(secondary));
    form.findChild<QPushButton*>("cmdSeleAllGen")->click();
    EXPECT_TRUE(secondary->isChecked());
    form.findChild<QPushButton*>("cmdUnSeleAllGen")->click();
    EXPECT_FALSE(secondary->isChecked());
}

// The case list and the ticks live only while the form is loaded: opened
// again from the menu, the form starts empty.
TEST_F(MultipleCaseFormUi, TheCaseListLivesWithTheForm) {
    QWidget window;
    app::FormOpeners openers;
    ui::RegisterReportForms(&window, m_context, m_prompt, openers);
    // The callback is set before Open because it has to fill and close the form while Open runs;
    // the checks at the end rely on that.
    WhenShown<ui::MultipleCaseForm>([](ui::MultipleCaseForm& form) {
        form.SetCases(FiveCases());
        form.findChild<QCheckBox*>("chkARZ_3")->setChecked(true);
        form.close();
    });
    openers.Open(app::FormRequest{"MultipleCaseResultSummary", "", {}}, m_prompt);
    // Both start with values that fail the final checks, so a callback that never ran cannot pass
    // for an empty form.
    std::vector<std::string> headers{"not read"};
    app::MultipleCaseSettings again;
    again.areaRegion = {99};
    WhenShown<ui::MultipleCaseForm>([&](ui::MultipleCaseForm& form) {
        headers = Headers(form);
        again = form.Settings();
        form.close();
    });
    openers.Open(app::FormRequest{"MultipleCaseResultSummary", "", {}}, m_prompt);
    EXPECT_TRUE(headers.empty());
    EXPECT_TRUE(again.areaRegion.empty());
}

TEST_F(MultipleCaseFormUi, Screenshot_MultipleCaseResultSummary) {
    ui::MultipleCaseForm form(m_context, m_prompt);
    // Fills the list so that the picture shows rows and not an empty form.
    form.SetCases(FiveCases());
    ShowForScreenshot(form, "MultipleCaseResultSummary");
    form.close();
}

}  // namespace
}  // namespace tq::test
