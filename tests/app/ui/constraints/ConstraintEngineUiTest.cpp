// Edit > Contingency, Interface and Nomogram Monitoring and the overloading
// penalties in the main window, as a new user does them, on a case the
// engine then loads with the new constraints.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ChildProcess.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/network/NetworkFixture.h"
#include "app/prompt/Prompt.h"
#include "app/ui/MainWindowDriver.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/constraints/ConstraintForms.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "common/db/Connection.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace fs = std::filesystem;
using namespace tq;
using tq::test::ClickButton;

namespace {

// Runs `drive` on the modal form of type Form as soon as it is the active
// modal window (polled: a form opened after another one closes).
template <class Form>
void WhenModal(std::function<void(Form&)> drive, int tries = 500) {
    // Looks once every 10 ms and sets itself up again, so 500 tries last at least five seconds.
    // The timer also fires in the nested loop of a modal form, so this must be called before the
    // click or trigger that blocks. The lambda holds copies because it outlives this call.
    QTimer::singleShot(10, [drive, tries] {
        // The form is recognised by its class. Another modal form in front, such as one about to
        // close, counts as not yet shown and the polling goes on.
        if (auto* form = dynamic_cast<Form*>(QApplication::activeModalWidget())) {
            drive(*form);
            return;
        }
        if (tries <= 0) {
            QWidget* other = QApplication::activeModalWidget();
            // A failure that does not stop the test: the blocked callers still have to return, and
            // rejecting the form in front lets them.
            ADD_FAILURE() << "the expected form was not shown; active: "
                          << (other ? other->objectName().toStdString() : std::string("none"));
            if (auto* d = dynamic_cast<QDialog*>(other)) d->reject();  // do not hang the test
            return;
        }
        // Not a deep recursion: the call only starts a new timer and returns at once.
        WhenModal<Form>(drive, tries - 1);
    });
}

// Replaces the selection with the top-level rows that match. If none matches, nothing is selected,
// and the button clicked next has no row to work on.
void SelectWhere(QTreeWidget* list, const std::function<bool(const QTreeWidgetItem*)>& hit) {
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (hit(list->topLevelItem(i))) list->topLevelItem(i)->setSelected(true);
}

// Compares the two end buses in columns 0 and 3. The direction counts: a row from 102 to 101 does
// not match "101", "102".
bool IsBranch(const QTreeWidgetItem* item, const char* from, const char* to) {
    return item->text(0) == from && item->text(3) == to;
}

// The engine's log after loading the case, and its error lines.
std::string EngineLog(const std::string& folder, const std::string& caseDb) {
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, folder, {caseDb});
    // The log is read after the engine has ended. If it is missing, the check prints the console
    // output and the function returns an empty string.
    std::ifstream in(fs::path(folder) / "Tarvolen_Log.txt");
    EXPECT_TRUE(in.good()) << run.console;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> ErrorLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    // "rror" finds both "Error" and "error". Lines keep their order, so comparing two results also
    // compares sequence and number.
    for (std::string line; std::getline(in, line);)
        if (line.find("rror") != std::string::npos) lines.push_back(line);
    return lines;
}

// The six X characters are replaced in place by mkdtemp, which also creates the folder; removing
// it is left to the caller.
fs::path TempDir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

// The engine runs twice on the same case, before and after the edits, and the two sets of error
// lines must agree. In between, each form is driven by a callback set up before the action that
// opens it, since that action blocks until the form closes.
TEST(ConstraintEngineUi, ConstraintsEditedInTheMainWindowLoadInTheEngine) {
    const fs::path root = TempDir("tq_constraintui_");
    const std::string project = (root / "P1").string();
    ASSERT_EQ(app::RunAndCapture({TQSCHEMA_PROGRAM, "create-project", project + "/TQ Project.mdb"}, 60000).exitCode, 0);
    {
        CaseBuilder c(CaseLayout::Network);
        tq::test::MakeNetworkCaseLoadable(c);
        // Closed before the copy, so that the copied database is complete and no longer in use.
        c.Close();
        fs::copy(c.Folder(), project + "/C1", fs::copy_options::recursive);
    }
    const std::string caseDb = project + "/C1/" + app::kCaseDBName;
    // What the engine says of the case as built (its unit lacks a FOM cost).
    const std::vector<std::string> baseErrors = ErrorLines(EngineLog(project + "/C1", caseDb));

    app::AppContext context;
    context.folders.programs = (root / "bin").string();
    context.folders.install = TQ_INSTALL_DIR;
    context.folders.user = (root / "home").string();
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    auto window = std::make_unique<ui::TarvolenWindow>(context, prompt, openers);
    // The menu commands below open their forms through this table, so registration comes before
    // the first trigger.
    ui::RegisterConstraintForms(window.get(), context, prompt, openers);
    window->show();
    window->LoadWindow();
    OpenProjectAndCase(*window, prompt, project + "/TQ Project.mdb", caseDb);
    // A fatal failure in the helper does not end the test by itself, and without an open case the
    // menu steps would have nothing to edit.
    if (::testing::Test::HasFatalFailure()) return;

    // Contingency "C1": branch 1 out, branch 2 monitored at 250 MW.
    int steps = 0;
    WhenModal<ui::ContingencyListForm>([&](ui::ContingencyListForm& list) {
        // Answers are queued before the click that asks for them and are used up in order.
        prompt.QueueText(std::string("C1"));
        ClickButton(&list, "cmdAdd");
        SelectWhere(list.List(), [](const QTreeWidgetItem* i) { return i->text(0) == "C1"; });
        // Set up before cmdEdit is clicked, because that click returns only when the editor has
        // closed.
        WhenModal<ui::ContingencyEditorForm>([&](ui::ContingencyEditorForm& ed) {
            ClickButton(&ed, "cmdShowAllBranch");
            SelectWhere(ed.Candidates(), [](const QTreeWidgetItem* i) { return IsBranch(i, "101", "102"); });
            ClickButton(&ed, "cmdAdd1");
            // The new selection replaces the first one, so cmdAdd moves only branch 102 to 201.
            // The database check below shows the result: branch 1 in the definition and branch 2
            // among the monitored lines.
            SelectWhere(ed.Candidates(), [](const QTreeWidgetItem* i) { return IsBranch(i, "102", "201"); });
            ed.Tabs()->setCurrentIndex(1);
            ClickButton(&ed, "cmdAdd");
            prompt.QueueText(std::string("250"));
            // Double-clicking the member asks for its rating and receives the 250 queued above,
            // which ends up as "2:250" in the database.
            emit ed.Member(3)->itemDoubleClicked(ed.Member(3)->topLevelItem(0), 0);
            ClickButton(&ed, "cmdApply");
            ++steps;
        });
        ClickButton(&list, "cmdEdit");
        ClickButton(&list, "cmdExit");
        ++steps;
    });
    window->Action("mnuContingency")->trigger();

    // Interface "IF1" of branch 2 with limits 300 / -300.
    WhenModal<ui::InterfaceListForm>([&](ui::InterfaceListForm& list) {
        prompt.QueueText(std::string("IF1"));
        // The forms follow one another: list, monthly limits, branches, then the list again. Each
        // callback prepares for the next form before it closes its own.
        WhenModal<ui::MonthlyLimitForm>([&](ui::MonthlyLimitForm& monthly) {
            auto* grid = monthly.findChild<QTableWidget*>("DataGrid1");
            prompt.QueueText(std::string("300"));
            emit grid->verticalHeader()->sectionDoubleClicked(0);  // year 0 MAX
            prompt.QueueText(std::string("-300"));
            emit grid->verticalHeader()->sectionDoubleClicked(1);  // year 0 MIN
            WhenModal<ui::InterfaceBranchForm>([&](ui::InterfaceBranchForm& branches) {
                ClickButton(&branches, "cmdShowList");
                // IsBranch does not fit here, because this list has the second bus in column 2 and
                // not in column 3.
                SelectWhere(branches.Left(), [](const QTreeWidgetItem* i) {
                    return i->text(0) == "102" && i->text(2) == "201";  // FrBusID, ToBusID
                });
                EXPECT_EQ(branches.Left()->selectedItems().size(), 1);
                ClickButton(&branches, "cmdAdd");
                EXPECT_EQ(branches.Right()->topLevelItemCount(), 1);
                ClickButton(&branches, "cmdOK");
                // Can follow the OK click, since that click returns before the list is shown
                // again.
                WhenModal<ui::InterfaceListForm>([&](ui::InterfaceListForm& again) {
                    ClickButton(&again, "cmdClose");
                    ++steps;
                });
            });
            ClickButton(&monthly, "cmdOK");
        });
        ClickButton(&list, "cmdAdd");
    });
    window->Action("mnuMonitoredInterface")->trigger();

    // A nomogram of that interface.
    WhenModal<ui::NomogramListForm>([&](ui::NomogramListForm& list) {
        WhenModal<ui::NomogramEditorForm>([&](ui::NomogramEditorForm& ed) {
            ClickButton(&ed, "cmdAdd");
            ed.findChild<QRadioButton*>("TypeOpt1")->setChecked(true);
            // The interface saved in the step before must be offered here by its name; this is why
            // the nomogram comes after it.
            SelectWhere(ed.Pick(1), [](const QTreeWidgetItem* i) { return i->text(0) == "IF1"; });
            ClickButton(&ed, "cmdOK2");
            ClickButton(&ed, "cmdCancel2");
            ClickButton(&ed, "cmdOK");
            WhenModal<ui::NomogramListForm>([&](ui::NomogramListForm& again) {
                ClickButton(&again, "cmdClose");
                ++steps;
            });
        });
        ClickButton(&list, "cmdAdd");
    });
    window->Action("mnuNomogram")->trigger();

    // Penalty 250 on every branch.
    WhenModal<ui::PenaltyForm>([&](ui::PenaltyForm& form) {
        // No branch is selected after the list is shown, and the penalty still has to reach all
        // three, as the count below confirms.
        ClickButton(&form, "cmdShowList");
        form.findChild<QLineEdit*>("txtPenalty")->setText("250");
        ClickButton(&form, "cmdApply");
        ClickButton(&form, "cmdOK");
        ++steps;
    });
    window->Action("mnuPenalty")->trigger();
    // Two steps for the contingency (editor and list) and one each for interface, nomogram and
    // penalty. A callback that never ran leaves the sum below 5.
    EXPECT_EQ(steps, 5) << ::testing::PrintToString(prompt.Messages());
    // No answer left over means every queued text was really asked for, and depth 0 on the next
    // line means no form left a transaction open.
    EXPECT_EQ(prompt.PendingAnswers(), 0u);
    EXPECT_EQ(context.CaseConnection.TransDepth(), 0);
    window->close();
    window.reset();
    // The window is gone and the connection closed before the file is opened for checking and by
    // the engine.
    context.CaseConnection.Close();

    {
        db::Connection check(caseDb, db::OpenMode::ReadOnly);
        // GROUP_CONCAT puts all rows into one string, so an extra line would show as a second
        // entry after a comma. The cast drops the decimals of a rating stored as a real number.
        EXPECT_EQ(check.Scalar("SELECT GROUP_CONCAT(BranchID || ':' || CAST(Rating AS INTEGER)) FROM ContingencyCheckLines").AsText(),
                  "2:250");
        EXPECT_EQ(check.Scalar("SELECT GROUP_CONCAT(BranchID) FROM ContingencyDefinition").AsText(), "1");
        EXPECT_EQ(check.Scalar("SELECT GROUP_CONCAT(BranchID) FROM InterfaceBranches").AsText(), "2");
        // The limit was entered through the row's header and not in this cell, so finding -300
        // here shows that the value was carried across the row.
        EXPECT_EQ(check.Scalar("SELECT V7 FROM InterfaceLimitMonthly WHERE Mode = 'MIN'").AsInt64(), -300);
        EXPECT_EQ(check.Scalar("SELECT ItemName FROM NomogramDef").AsText(), "IF1");
        EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM Branch WHERE Penalty = 250").AsInt64(), 3);
    }
    const std::string log = EngineLog(project + "/C1", caseDb);
    for (const char* text : {"Data extraction on contingency successful.", "Data extraction on interface successful.",
                             "Data extraction on nomogram successful."})
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    // Equality with the first run is stricter than a search for new errors: a line that vanished
    // or appeared twice would fail as well.
    EXPECT_EQ(ErrorLines(log), baseErrors) << log;
    fs::remove_all(root);
}
