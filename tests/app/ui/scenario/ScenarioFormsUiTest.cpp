// The scenario dialogs as a user drives them: each opens on a project case
// (and shows for its screenshot), the lists and buttons do what their logic
// says, and a scenario made in one case with the real engines carries the
// edits to another case and, through a generated macro, to a third.
#include <QApplication>
#include <QHeaderView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/core/allservices/AllServices.h"
#include "app/core/scenario/CaseMngtMacro.h"
#include "app/core/scenario/ScenarioEngines.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/Registry.h"
#include "app/core/shell/ShellHost.h"
#include "app/network/NetworkFixture.h"
#include "app/schema/DatabaseDump.h"
#include "app/schema/TemplateDatabases.h"
#include "app/ui/NetworkUiFixture.h"
#include "app/ui/Screenshot.h"
#include "app/ui/scenario/DataIntegrityForm.h"
#include "app/ui/scenario/ScenarioForms.h"
#include "app/ui/network/AreaForms.h"
#include "app/ui/network/GridEditorForm.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "common/db/Connection.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace fs = std::filesystem;

namespace tq::test {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The texts a widget showed when it was painted.
class PaintedTexts : public QObject {
public:
    PaintedTexts(QWidget* widget, std::function<QString()> text) : m_text(std::move(text)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) m_shown.push_back(m_text());
        return false;
    }
    bool Shown(const QString& text) const { return m_shown.contains(text); }

private:
    std::function<QString()> m_text;
    QStringList m_shown;
};

// The main window as the macro run sees it: what panel 3 was last told,
// and whether the hourglass was over this window alone (not over the whole
// application) while a task was shown.
class MacroHost : public QWidget, public app::ShellHost {
public:
    void SetStatusPanel(int panel, const std::string& text, bool visible) override {
        if (panel != 3) return;
        panel3 = text;
        panel3Visible = visible;
        if (!text.empty())
            wasBusy = wasBusy || (Busy() && QApplication::overrideCursor() == nullptr);
    }
    bool Busy() const { return testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::WaitCursor; }
    void SetProgress(int, bool) override {}
    void SetBusy(bool) override {}  // the macro sets its pointer on this window itself
    void Refresh() override {}
    void Quit(int) override {}
    void Pause(int) override {}
    std::string panel3;
    bool panel3Visible = false;
    bool wasBusy = false;
};

// A registered project "P" with cases A, B and C (the template, or copies of
// a case folder) in a temporary workspace; A is the open case.
class ScenarioUi : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("tq_scenario_ui_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "home");
        fs::create_directories(root / "install");
        context.folders.user = (root / "home").string();
        context.folders.install = (root / "install").string();
        context.CurrentUser = "tester";
        schema::CreateSystemDatabase(context.SystemDatabasePath());
        context.SystemConnection.Open(context.SystemDatabasePath());
        app::EnsureWorkspaceTables(context.SystemConnection);
    }
    void TearDown() override {
        context.CaseConnection.Close();
        context.SystemConnection.Close();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The project with its cases; from: a case folder to copy (empty: the template).
    void MakeProject(const std::string& from = {}) {
        const fs::path project = root / "P";
        fs::create_directories(project / "Scenario");
        schema::CreateProjectDatabase((project / app::kProjectDBName).string());
        for (const char* name : {"A", "B", "C"}) {
            if (from.empty()) schema::CreateCaseDatabase((project / name).string());
            else fs::copy(from, project / name, fs::copy_options::recursive);
        }
        db::Connection projectDb((project / app::kProjectDBName).string());
        for (const char* name : {"A", "B", "C"})
            projectDb.Execute("INSERT INTO Cases (CaseName, Description, Author, DateOfCreation, DateOfLastAccess, "
                              "DateOfLastSimulation) VALUES (?1, ?1, 'a', '2020-01-01 00:00:00', '2020-01-01 00:00:00', "
                              "'1900-01-01 00:00:00')",
                              {name});
        context.ProjectID = app::RegisterProject(context.SystemConnection, projectDb, project.string(), "tester");
        projectDb.Close();
        app::RegisterProjectCases(context.SystemConnection, (project / app::kProjectDBName).string(), context.ProjectID);
        context.ProjectLocation = root.string();
        context.ProjectName = "P";
        context.CaseName = "A";
        context.CasePath = CaseFolder("A");
        context.CaseConnection.Open(CaseDb("A"));
    }
    std::string CaseFolder(const std::string& n) const { return (root / "P" / n).string(); }
    std::string CaseDb(const std::string& n) const { return CaseFolder(n) + "/" + app::kCaseDBName; }
    ui::ScenarioFormEnv Env() {
        return {nullptr,
                context,
                prompt,
                {[this](const std::string& p) {
                     opened.push_back(p);
                     busyAtOpen.push_back(QApplication::overrideCursor() != nullptr);
                 },
                 [this](const std::string& p) { opened.push_back(p); }},
                {},
                {}};
    }
    // A finished scenario row and file.
    void AddScenario(const std::string& name) {
        const std::string path = (root / "P" / "Scenario" / (name + ".mdb")).string();
        db::Connection(path, db::OpenMode::Create)
            .ExecuteScript("CREATE TABLE _Info_RevisionHistory (ID INTEGER PRIMARY KEY, Description TEXT);"
                           "CREATE TABLE Region_ (RegionName TEXT, Description TEXT, File_name TEXT);"
                           "INSERT INTO Region_ VALUES ('R9', 'new', 'A');");
        db::Connection p((root / "P" / app::kProjectDBName).string());
        p.Execute("INSERT INTO Scenario (Name, CreatedDate, CaseSource, Author, Comment) VALUES (?1, '1/1/2020', 's', "
                  "'u', 'N/A')",
                  {name});
    }

    fs::path root;
    app::AppContext context;
    app::ScriptedPrompt prompt;
    std::vector<std::string> opened;
    std::vector<bool> busyAtOpen;  // per text file opened: was the hourglass on
};

std::vector<std::string> Texts(const QTreeWidget* list, int column = 0) {
    std::vector<std::string> t;
    for (int i = 0; i < list->topLevelItemCount(); ++i) t.push_back(list->topLevelItem(i)->text(column).toStdString());
    return t;
}

// The row editing the management and track change lists share, on rows A,
// B and C with comment "N/A": a click on a header sorts by the column (first
// ascending, then descending), a double click edits the selected row's
// comment and keeps the row selected, the Delete button deletes the
// selected row once the question is answered Yes.
template <class Form>
void DriveRowEditing(Form& form, app::ScriptedPrompt& prompt, int commentColumn) {
    QTreeWidget* list = form.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The selected row stays selected while the list is sorted.
    for (int i = 0; i < 3; ++i)
        if (list->topLevelItem(i)->text(0) == "A") ui::SelectListRow(list, static_cast<std::size_t>(i));
    emit list->header()->sectionClicked(0);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(ui::FirstSelectedRow(list), std::optional<std::size_t>(0));
    emit list->header()->sectionClicked(0);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(ui::FirstSelectedRow(list), std::optional<std::size_t>(2));
    ui::SelectListRow(list, 1);
    prompt.QueueText(std::string("second"));
    emit list->itemDoubleClicked(list->topLevelItem(1), 0);
    ASSERT_FALSE(prompt.Shown().empty());
    EXPECT_EQ(prompt.Shown().back().text, "Input comments:");
    EXPECT_EQ(Texts(list, commentColumn), (std::vector<std::string>{"N/A", "second", "N/A"}));
    EXPECT_EQ(ui::FirstSelectedRow(list), std::optional<std::size_t>(1));
    ui::SelectListRow(list, 0);
    prompt.QueueAnswer(app::MsgResult::Yes);
    ClickButton(&form, "cmdDelete");
    ASSERT_FALSE(prompt.Messages().empty());
    EXPECT_NE(prompt.Messages().back().find("'C' will be permanently deleted."), std::string::npos)
        << prompt.Messages().back();
    EXPECT_EQ(prompt.PendingAnswers(), 0u);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(Texts(list, commentColumn), (std::vector<std::string>{"second", "N/A"}));
}

TEST_F(ScenarioUi, ManagementAndTrackChangeListsSortCommentAndDelete) {
    MakeProject();
    for (const char* n : {"B", "C", "A"}) AddScenario(n);
    {
        ui::ScenarioMngtForm form(Env());
        SCOPED_TRACE("Scenario Management");
        DriveRowEditing(form, prompt, 4);
        EXPECT_FALSE(fs::exists(root / "P" / "Scenario" / "C.mdb"));
        EXPECT_TRUE(fs::exists(root / "P" / "Scenario" / "B.mdb"));
    }
    context.CaseConnection.Execute(
        "INSERT INTO TrackChange (Name, PeriodStart, PeriodEnd, Author, RecoveryTime, OriginalDB, Comment) VALUES "
        "('B', '1/1/2020', '1/2/2020', 'u', '', 'N/A', 'N/A'), ('A', '1/3/2020', '1/4/2020', 'u', '', 'N/A', 'N/A'), "
        "('C', '1/2/2020', '1/3/2020', 'u', '', 'N/A', 'N/A')");
    ui::TrackChangeForm form(Env());
    SCOPED_TRACE("Track Change");
    DriveRowEditing(form, prompt, 6);
}

TEST_F(ScenarioUi, SevenFormsOpenByNameScreenshot) {
    MakeProject();
    AddScenario("S1");
    app::FormOpeners openers;
    ui::RegisterScenarioForms(nullptr, context, prompt, openers);
    for (const char* form : {"frmScenarioMngt", "frmScenarioAppend", "frmScenarioHistory", "frmTrackChange",
                             "frmTrackChangeDetail", "frmDBCompare", "frmScenarioMerge"})
        EXPECT_TRUE(openers.Has(form)) << form;
    EXPECT_TRUE(static_cast<bool>(openers.services.selectScenarios));

    ui::ScenarioMngtForm mngt(Env());
    ShowForScreenshot(mngt, "scenario_management");
    mngt.reject();
    ui::ScenarioAppendForm append(Env(), 2, 1);
    ShowForScreenshot(append, "scenario_append");
    append.reject();
    ui::ScenarioHistoryForm history(Env());
    ShowForScreenshot(history, "scenario_history");
    history.reject();
    ui::TrackChangeForm track(Env());
    ShowForScreenshot(track, "track_change");
    track.reject();
    ui::DiffReviewForm review(Env(), (root / "P" / "Scenario" / "S1.mdb").string());
    review.Tables()->setCurrentRow(0);
    review.ListRecords();
    ShowForScreenshot(review, "review_change_scenario");
    review.reject();
    ui::DbCompareForm compare(Env());
    ShowForScreenshot(compare, "database_comparison");
    compare.reject();
    ui::ScenarioMergeForm merge(Env());
    // The "?" beside the merged name is there and does nothing.
    const std::size_t shownBefore = prompt.Shown().size();
    ClickButton(&merge, "cmdNameHelp");
    EXPECT_EQ(prompt.Shown().size(), shownBefore);
    EXPECT_EQ(merge.findChild<QPushButton*>("cmdNameHelp")->text(), "?");
    ShowForScreenshot(merge, "merge_scenarios");
    merge.reject();
}

TEST_F(ScenarioUi, AppendListsMoveInTheirOrderAndTheTreeTicksTheOpenCase) {
    MakeProject();
    for (const char* n : {"SA", "SB", "SC"}) AddScenario(n);
    context.CaseName = "B";
    ui::ScenarioAppendForm form(Env(), 2, 1);
    EXPECT_EQ(Texts(form.Available()), (std::vector<std::string>{"SA", "SB", "SC"}));
    // The dialog 16695 twips wide with the case tree; list columns in twips,
    // the last one not stretched.
    EXPECT_EQ(form.width(), 16695 / 15);
    EXPECT_NE(form.findChild<QPushButton*>("cmdClose1"), nullptr);
    for (QTreeWidget* list : {form.Available(), form.Selection()}) {
        EXPECT_FALSE(list->header()->stretchLastSection());
        for (const auto& [column, twips] : {std::pair{0, 5000}, {1, 1000}, {2, 2500}, {3, 1000}, {4, 1000}})
            EXPECT_EQ(list->columnWidth(column), twips / 15) << column;
    }
    ClickButton(&form, "cmdAddAll");
    EXPECT_EQ(Texts(form.Selection()), (std::vector<std::string>{"SC", "SB", "SA"}));
    ui::SelectListRow(form.Selection(), 0);
    ClickButton(&form, "cmdMoveDown");
    EXPECT_EQ(Texts(form.Selection()), (std::vector<std::string>{"SB", "SC", "SA"}));
    QTreeWidgetItem* project = form.Cases()->topLevelItem(0);
    ASSERT_EQ(project->childCount(), 3);
    EXPECT_EQ(project->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(project->child(1)->checkState(0), Qt::Checked);
    project->setCheckState(0, Qt::Checked);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(project->child(i)->checkState(0), Qt::Checked);
}

TEST_F(ScenarioUi, SelectionEditorHandsBackTheSavedOrder) {
    MakeProject();
    for (const char* n : {"SA", "SB"}) AddScenario(n);
    std::vector<std::string> selected = {"SB", "gone", ""};
    ui::ScenarioAppendForm form(Env(), 2, 2, &selected);
    EXPECT_EQ(Texts(form.Selection()), (std::vector<std::string>{"SB"}));
    EXPECT_EQ(form.width(), 11500 / 15);
    EXPECT_FALSE(form.Cases()->isVisibleTo(&form));
    ui::SelectListRow(form.Available(), 0);
    ClickButton(&form, "cmdAdd");
    ClickButton(&form, "cmdOkSelection");
    EXPECT_TRUE(form.Saved());
    EXPECT_EQ(selected, (std::vector<std::string>{"SB", "SA"}));
}

// Rows that stay in their list stay selected when the other list changes;
// rows moved by ">" arrive unselected; a moved row stays selected.
TEST_F(ScenarioUi, ApplicationListsKeepTheirSelection) {
    MakeProject();
    for (const char* n : {"SA", "SB", "SC"}) AddScenario(n);
    ui::ScenarioAppendForm form(Env(), 2, 1);
    QTreeWidget* available = form.Available();
    QTreeWidget* selection = form.Selection();
    ASSERT_EQ(Texts(available), (std::vector<std::string>{"SA", "SB", "SC"}));
    available->topLevelItem(0)->setSelected(true);
    available->topLevelItem(2)->setSelected(true);
    ClickButton(&form, "cmdAdd");
    EXPECT_EQ(Texts(selection), (std::vector<std::string>{"SA", "SC"}));
    EXPECT_TRUE(ui::SelectedListRows(selection).empty());
    EXPECT_TRUE(ui::SelectedListRows(available).empty());
    ui::SelectListRow(available, 0);
    ui::SelectListRow(selection, 1);
    ClickButton(&form, "cmdMoveUp");
    EXPECT_EQ(Texts(selection), (std::vector<std::string>{"SC", "SA"}));
    EXPECT_EQ(ui::FirstSelectedRow(selection), std::optional<std::size_t>(0));
    EXPECT_EQ(ui::FirstSelectedRow(available), std::optional<std::size_t>(0));
    ClickButton(&form, "cmdDel");
    EXPECT_EQ(Texts(available), (std::vector<std::string>{"SB", "SC"}));
    EXPECT_EQ(ui::SelectedListRows(available), (std::vector<std::size_t>{0}));
}

TEST_F(ScenarioUi, TrackChangeButtonsFollowTheTrackedChange) {
    MakeProject();
    ui::TrackChangeForm form(Env());
    EXPECT_TRUE(form.StartButton()->isEnabled());
    EXPECT_FALSE(form.EndButton()->isEnabled());
    ASSERT_NE(form.findChild<QLineEdit*>("txtProg"), nullptr);
    EXPECT_EQ(form.findChild<QLineEdit*>("txtProg")->font().pointSize(), 10);
    // A listed name is refused with the focus on Start Track.
    form.Logic().Rows() = {{"Done", "1/1/2020", "1/2/2020", "u", "N/A", "N/A", ""}};
    form.List()->setFocus();
    prompt.QueueText(std::string("Done"));
    form.StartButton()->click();
    EXPECT_EQ(prompt.Messages().back(), "The given change name exists in the change list.\r\nPlease provide an unique one.");
    EXPECT_EQ(form.focusWidget(), form.StartButton());
    form.Logic().Rows().clear();
    prompt.QueueText(std::string("Change_1"));
    form.StartButton()->click();
    // The new change is listed, not selected.
    EXPECT_EQ(ui::FirstSelectedRow(form.List()), std::nullopt);
    EXPECT_FALSE(form.StartButton()->isEnabled());
    EXPECT_TRUE(form.EndButton()->isEnabled());
    // "Recovery" is there, enabled, and does nothing.
    ASSERT_NE(form.findChild<QPushButton*>("cmdRecovery"), nullptr);
    EXPECT_TRUE(form.findChild<QPushButton*>("cmdRecovery")->isEnabled());
    const std::size_t shown = prompt.Shown().size();
    ClickButton(&form, "cmdRecovery");
    EXPECT_EQ(prompt.Shown().size(), shown);
    EXPECT_EQ(form.List()->topLevelItemCount(), 1);
    // Reviewing the change being tracked is refused with the focus on
    // Review Change.
    ui::SelectListRow(form.List(), 0);
    form.List()->setFocus();
    ClickButton(&form, "cmdReview");
    EXPECT_EQ(prompt.Messages().back(), "The selected change is being tracked. No change record can be listed.");
    EXPECT_EQ(form.focusWidget(), form.findChild<QPushButton*>("cmdReview"));
    form.reject();  // written back
    ui::TrackChangeForm again(Env());
    EXPECT_FALSE(again.StartButton()->isEnabled());
    EXPECT_EQ(ui::FirstSelectedRow(again.List()), std::optional<std::size_t>(0));
    // The Delete key deletes the selected change; Start Track comes back.
    prompt.QueueAnswer(app::MsgResult::Yes);
    QTest::keyRelease(again.List(), Qt::Key_Delete);
    EXPECT_EQ(prompt.Messages().back(), "The selected change file 'Change_1' will be permanently deleted.\r\nContinue?");
    EXPECT_EQ(again.List()->topLevelItemCount(), 0);
    EXPECT_TRUE(again.StartButton()->isEnabled());
}

TEST_F(ScenarioUi, ReviewShowsDifferingCellsInRed) {
    MakeProject();
    const std::string diff = CaseFolder("A") + "/Change_1.mdb";
    db::Connection(diff, db::OpenMode::Create)
        .ExecuteScript("CREATE TABLE _Info_RevisionHistory (ID INTEGER PRIMARY KEY);"
                       "CREATE TABLE Region_ (RegionName TEXT, ShapeName TEXT, File_name TEXT);"
                       "INSERT INTO Region_ VALUES ('N', 'new', 'A'), ('N', 'old', 'B'), ('Added', 'x', 'A');");
    ui::DiffReviewForm form(Env(), diff);
    EXPECT_EQ(form.windowTitle(), "Review Change/Scenario: Change_1.mdb");
    EXPECT_EQ(form.TableLabel()->text(), "Changed Table List: 1");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // What the status line and the record label show while the groups are read.
    auto* status = form.findChild<QLineEdit*>("txtStatus");
    ASSERT_NE(status, nullptr);
    PaintedTexts painted(status, [status] { return status->text(); });
    PaintedTexts headed(form.RecordLabel(), [&form] { return form.RecordLabel()->text(); });
    form.Tables()->setCurrentRow(0);
    form.ListRecords();
    for (const char* text : {"Pre-processing Added Record ... ", "Reading Added Record ... 100 %",
                             "Pre-processing Removed Record ... ", "Pre-processing Modified Record ... ",
                             "Reading Modified Record ... 100 %"})
        EXPECT_TRUE(painted.Shown(text)) << text;
    EXPECT_TRUE(headed.Shown("Changed Record: Region_"));
    EXPECT_EQ(form.RecordLabel()->text().toStdString(), "Changed Record: 'Region' ADD - 1, RMV - 0, MDF - 1");
    EXPECT_TRUE(status->text().isEmpty());
    QTreeWidgetItem* newer = form.Records()->topLevelItem(2);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer->text(1), "MDF-NEW");
    const int description = 3;  // Index, Action, RegionName*, ShapeName
    EXPECT_EQ(form.Records()->headerItem()->text(description), "ShapeName");
    // Widths in twips: 5 and 9 characters of 122, then 122 a character of the
    // column's name (at least 800).
    EXPECT_EQ(form.Records()->columnWidth(0), 610 / 15);
    EXPECT_EQ(form.Records()->columnWidth(1), 1098 / 15);
    EXPECT_EQ(form.Records()->columnWidth(2), 1220 / 15);
    EXPECT_EQ(newer->foreground(description).color(), QColor(Qt::red));
    EXPECT_EQ(form.Records()->topLevelItem(3)->foreground(description).color(), QColor(Qt::red));
    // Clicking the old row selects its pair as well.
    form.Records()->clearSelection();
    form.Records()->topLevelItem(3)->setSelected(true);
    emit form.Records()->itemClicked(form.Records()->topLevelItem(3), 0);
    EXPECT_TRUE(form.Records()->topLevelItem(2)->isSelected());
    // The value columns are listed with none chosen: Modify asks for one and
    // changes nothing.
    ASSERT_EQ(form.Column()->count(), 1);
    EXPECT_EQ(form.Column()->currentIndex(), -1);
    form.findChild<QLineEdit*>("txtModify")->setText("newer");
    ClickButton(&form, "cmdModify");
    EXPECT_EQ(prompt.Messages().back(), "Please make sure the modified value and column are valid.");
    EXPECT_EQ(newer->text(description), "new");
    // With a column chosen the new side's cell changes; the old side, the
    // selection and the chosen column stay.
    form.Column()->setCurrentIndex(0);
    ClickButton(&form, "cmdModify");
    EXPECT_EQ(newer->text(description), "newer");
    EXPECT_EQ(form.Records()->topLevelItem(3)->text(description), "old");
    EXPECT_TRUE(newer->isSelected());
    EXPECT_EQ(form.Column()->currentIndex(), 0);
    // Delete Record takes the pair out of the list and leaves the rest.
    ClickButton(&form, "cmdDeleteRecord");
    ASSERT_EQ(form.Records()->topLevelItemCount(), 2);
    EXPECT_EQ(form.Records()->topLevelItem(0)->text(1), "ADD");
    EXPECT_EQ(form.Column()->currentIndex(), 0);
    db::Connection check(diff, db::OpenMode::ReadOnly);
    EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM Region_ WHERE RegionName = 'N'").AsInt64(), 0);
}

TEST_F(ScenarioUi, ManagementEnablesEndForACreatingRowAndReviewForAFinishedOne) {
    MakeProject();
    AddScenario("Done");
    ui::ScenarioMngtForm form(Env());
    prompt.QueueText(std::string("New"));
    ClickButton(&form, "cmdStart");
    EXPECT_EQ(Texts(form.List()), (std::vector<std::string>{"Done", "New"}));
    auto* end = form.findChild<QPushButton*>("cmdEnd");
    auto* review = form.findChild<QPushButton*>("cmdReview");
    ui::SelectListRow(form.List(), 1);
    EXPECT_TRUE(end->isEnabled());
    EXPECT_FALSE(review->isEnabled());
    ui::SelectListRow(form.List(), 0);
    EXPECT_FALSE(end->isEnabled());
    EXPECT_TRUE(review->isEnabled());
    // "Comment" is there, enabled, and does nothing: comments are edited by
    // double click.
    ASSERT_NE(form.findChild<QPushButton*>("cmdComment"), nullptr);
    EXPECT_TRUE(form.findChild<QPushButton*>("cmdComment")->isEnabled());
    const std::size_t shown = prompt.Shown().size();
    ClickButton(&form, "cmdComment");
    EXPECT_EQ(prompt.Shown().size(), shown);
    EXPECT_EQ(Texts(form.List()), (std::vector<std::string>{"Done", "New"}));
    form.reject();
    // The Creating row outlives the dialog.
    db::Connection p((root / "P" / app::kProjectDBName).string(), db::OpenMode::ReadOnly);
    EXPECT_EQ(p.Scalar("SELECT CreatedDate FROM Scenario WHERE Name = 'New'").AsText(), "Creating");
}

// A refused Start Creation or Import One puts the focus on Start Creation;
// End Creation leaves the buttons as they were; the exported list opens in
// the spreadsheet program whatever its name.
TEST_F(ScenarioUi, ManagementRefusalsFocusStartAndTheListOpensAsASheet) {
    MakeProject();
    AddScenario("Done");
    std::vector<std::string> sheets, texts;
    ui::ScenarioFormEnv env = Env();
    env.files = {[&texts](const std::string& p) { texts.push_back(p); },
                 [&sheets](const std::string& p) { sheets.push_back(p); }};
    ui::ScenarioMngtForm form(env);
    auto* start = form.findChild<QPushButton*>("cmdStart");
    prompt.QueueText(std::string("New"));
    ClickButton(&form, "cmdStart");
    struct Case {
        const char* what;
        std::function<void()> refuse;
    };
    const Case cases[] = {
        {"a second creation in the case", [&] { ClickButton(&form, "cmdStart"); }},
        {"a listed name",
         [&] {
             context.CasePath = CaseFolder("B");
             prompt.QueueText(std::string("Done"));
             ClickButton(&form, "cmdStart");
             context.CasePath = CaseFolder("A");
         }},
        {"a listed file",
         [&] {
             prompt.QueuePath((root / "P" / "Scenario" / "Done.mdb").string());
             ClickButton(&form, "cmdImport");
         }},
    };
    for (const Case& c : cases) {
        form.List()->setFocus();
        const std::size_t shown = prompt.Messages().size();
        c.refuse();
        EXPECT_EQ(prompt.Messages().size(), shown + 1) << c.what;
        EXPECT_EQ(form.focusWidget(), start) << c.what;
    }
    // End Creation leaves End Creation and Review as the row's click set
    // them, and the pointer normal.
    ui::SelectListRow(form.List(), 1);
    auto* end = form.findChild<QPushButton*>("cmdEnd");
    auto* review = form.findChild<QPushButton*>("cmdReview");
    ASSERT_TRUE(end->isEnabled());
    prompt.QueueAnswer(app::MsgResult::Yes);
    end->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 60000);
    EXPECT_EQ(prompt.Messages().back(), "The scenario is successfully created.");
    EXPECT_NE(Texts(form.List(), 1)[1], "Creating");
    EXPECT_TRUE(end->isEnabled());
    EXPECT_FALSE(review->isEnabled());
    // A click on the row, selected all along, sets them by its new state.
    emit form.List()->itemClicked(form.List()->topLevelItem(1), 0);
    EXPECT_FALSE(end->isEnabled());
    EXPECT_TRUE(review->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const std::string list = CaseFolder("A") + "/scenarios.txt";
    prompt.QueuePath(list);
    ClickButton(&form, "cmdExportList");
    EXPECT_EQ(sheets, std::vector<std::string>{list});
    EXPECT_TRUE(texts.empty());
}

TEST_F(ScenarioUi, HistoryMarksReferenceRowsAndKeepsTheirComment) {
    MakeProject();
    context.CaseConnection.Execute(
        "INSERT INTO ScenarioHistory (Name, AppendTime, Author, Comment) VALUES ('/p/s1.mdb', '1/1/2020', 'u', ''), "
        "('/p/A/TQ Case Template.mdb', '1/2/2020', 'u', 'Reference Case')");
    ui::ScenarioHistoryForm form(Env());
    ASSERT_EQ(form.List()->topLevelItemCount(), 2);
    QTreeWidgetItem* reference = form.List()->topLevelItem(1);
    EXPECT_TRUE(reference->font(0).bold());
    EXPECT_EQ(reference->foreground(0).color(), QColor(Qt::blue));
    ui::SelectListRow(form.List(), 1);
    form.EditComment();
    EXPECT_EQ(prompt.Messages().back(), "The comment 'Reference Case' cannot be changed.");
    ui::SelectListRow(form.List(), 0);
    prompt.QueueText(std::string("mine"));
    form.EditComment();
    EXPECT_EQ(form.List()->topLevelItem(0)->text(3), "mine");
    prompt.QueuePath(CaseFolder("A") + "/h.txt");
    prompt.QueueAnswer(app::MsgResult::No);
    ClickButton(&form, "cmdGenerateMacro");
    EXPECT_EQ(app::ReadCaseMngtMacro(CaseFolder("A") + "/h.txt").size(), 2u);  // append on A, then create A itself
    // A scenario row given the reference comment keeps its look; the
    // reference row keeps its own.
    ui::SelectListRow(form.List(), 0);
    prompt.QueueText(std::string("Reference Case"));
    form.EditComment();
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const bool reference = row == 1;
        for (int column = 0; column < 4; ++column) {
            QTreeWidgetItem* item = form.List()->topLevelItem(row);
            EXPECT_EQ(item->font(column).bold(), reference);
            EXPECT_EQ(item->foreground(column).color() == QColor(Qt::blue), reference);
        }
    }
    // By its comment it is a reference row now: its comment stays.
    form.EditComment();
    EXPECT_EQ(prompt.Messages().back(), "The comment 'Reference Case' cannot be changed.");
}

TEST_F(ScenarioUi, ComparisonOffersCommonColumnsAndWritesTheWorkbook) {
    MakeProject();
    context.CaseConnection.Execute("INSERT INTO Region (RegionID, RegionName) VALUES (1, 'N')");
    db::Connection(CaseDb("B")).Execute("INSERT INTO Region (RegionID, RegionName) VALUES (1, 'S')");
    ui::DbCompareForm form(Env());
    EXPECT_EQ(form.DatabaseA()->text().toStdString(), CaseDb("A"));
    EXPECT_EQ(form.ResultFile()->text().toStdString(), CaseFolder("A") + "/ComparisonResult.xlsx");
    // Both paths may also be typed.
    EXPECT_FALSE(form.DatabaseA()->isReadOnly());
    EXPECT_FALSE(form.DatabaseB()->isReadOnly());
    prompt.QueuePath(CaseDb("A"));
    ClickButton(&form, "cmdDB_B");
    EXPECT_EQ(prompt.Messages().back(), "You cannot select the same file.");
    // Table Comparison without database B: the message, then database A's box
    // has the focus.
    form.ResultFile()->setFocus();
    form.TableComparison();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 30000);
    EXPECT_EQ(prompt.Messages().back(), "Please select two databases for comparison.");
    EXPECT_EQ(form.focusWidget(), form.DatabaseA());
    form.SetDatabase(false, CaseDb("B"));
    const auto region = form.TablesA()->findItems("Region", Qt::MatchExactly);
    ASSERT_EQ(region.size(), 1);
    form.ChooseTable(true, form.TablesA()->row(region.front()));
    EXPECT_EQ(form.TablesB()->currentItem()->text(), "Region");
    ASSERT_GT(form.CommonColumns()->count(), 2);
    EXPECT_EQ(form.CommonColumns()->item(0)->text(), "RegionID");
    for (int i = 0; i < 2; ++i) form.CommonColumns()->item(i)->setSelected(true);
    form.CommonColumns()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    form.AddKey();
    form.AddKey();
    EXPECT_EQ(form.Keys()->count(), 1);
    prompt.QueueAnswer(app::MsgResult::OK);
    form.DataComparison();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 30000);
    EXPECT_EQ(opened, (std::vector<std::string>{CaseFolder("A") + "/ComparisonResult.xlsx"}));
    EXPECT_TRUE(fs::exists(CaseFolder("A") + "/ComparisonResult.xlsx"));
    // A finished table comparison hides its progress label and shows the report.
    form.TableComparison();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 30000);
    EXPECT_FALSE(form.findChild<QLabel*>("lblProcess")->isVisible());
    EXPECT_EQ(opened.back(), CaseFolder("A") + "/Diff_Table_Identification.txt");
    // The report opens once the pointer is back.
    ASSERT_FALSE(busyAtOpen.empty());
    EXPECT_FALSE(busyAtOpen.back());
}

// A prompt that notes whether the comparison's progress label showed while
// the difference database's file was chosen.
class LabelWatchingPrompt : public app::ScriptedPrompt {
public:
    std::optional<std::string> SaveFileDialog(const std::string& title, const std::string& filter,
                                              const std::string& initialFolder,
                                              const std::string& defaultName) override {
        labelShownAtDialog.push_back(label && label->isVisible());
        return app::ScriptedPrompt::SaveFileDialog(title, filter, initialFolder, defaultName);
    }
    app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                              const std::string& title) override {
        hourglassAtBox.push_back(dialog && dialog->testAttribute(Qt::WA_SetCursor) &&
                                 dialog->cursor().shape() == Qt::WaitCursor);
        labelShownAtBox.push_back(label && label->isVisible());
        return app::ScriptedPrompt::MessageBox(text, buttons, icon, title);
    }
    QLabel* label = nullptr;
    QWidget* dialog = nullptr;
    std::vector<bool> labelShownAtDialog;
    std::vector<bool> hourglassAtBox;
    std::vector<bool> labelShownAtBox;
};

TEST_F(ScenarioUi, CreateDiffShowsItsProgressOnlyOnceTheFileIsChosen) {
    MakeProject();
    LabelWatchingPrompt watching;
    ui::DbCompareForm form({nullptr, context, watching, {}, {}, {}});
    form.SetDatabase(false, CaseDb("B"));
    form.show();
    watching.label = form.findChild<QLabel*>("lblProcess");
    ASSERT_NE(watching.label, nullptr);
    watching.QueuePath(std::nullopt);  // the save dialog cancelled
    form.CreateDiff();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 30000);
    EXPECT_EQ(watching.labelShownAtDialog, std::vector<bool>{false});
    EXPECT_FALSE(watching.label->isVisible());
    EXPECT_TRUE(watching.Messages().empty());
    // A comparison that runs: the review question comes after the run, with
    // the label still shown and no hourglass; the label goes after the answer.
    watching.dialog = &form;
    watching.QueuePath(CaseFolder("A") + "/Diff.mdb");
    watching.QueueAnswer(app::MsgResult::No);
    form.CreateDiff();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 60000);
    ASSERT_FALSE(watching.Messages().empty());
    EXPECT_EQ(watching.Messages().back().rfind("Comparison is completed.\r\nReview the difference?", 0), 0u)
        << watching.Messages().back();
    EXPECT_FALSE(watching.hourglassAtBox.back());
    EXPECT_TRUE(watching.labelShownAtBox.back());
    EXPECT_FALSE(watching.label->isVisible());
}

TEST_F(ScenarioUi, ComparisonQuestionsAndFailuresShowWithoutTheHourglass) {
    MakeProject();
    LabelWatchingPrompt watching;
    ui::DbCompareForm form({nullptr, context, watching, {}, {}, {}});
    watching.dialog = &form;
    form.SetDatabase(false, CaseDb("B"));
    const auto region = form.TablesA()->findItems("Region", Qt::MatchExactly);
    ASSERT_EQ(region.size(), 1);
    form.ChooseTable(true, form.TablesA()->row(region.front()));
    // No column chosen: the refusal; then an existing result file, kept.
    form.DataComparison();
    std::ofstream(form.ResultFile()->text().toStdString()) << "kept";
    form.CommonColumns()->item(0)->setSelected(true);
    watching.QueueAnswer(app::MsgResult::Cancel);
    form.DataComparison();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 30000);
    EXPECT_EQ(watching.Messages(),
              (std::vector<std::string>{"Please select the colunms that need to be compared.",
                                        "The specified comparison result file is existing.\r\nDo you want to replace it?"}));
    EXPECT_EQ(watching.hourglassAtBox, (std::vector<bool>{false, false}));
    std::ifstream kept(form.ResultFile()->text().toStdString());
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "kept");
    // A table comparison that fails (B is no database) tells it once the
    // pointer is back.
    form.DatabaseB()->setText(QString::fromStdString(form.ResultFile()->text().toStdString()));
    form.TableComparison();
    QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 30000);
    ASSERT_EQ(watching.Messages().size(), 3u);
    EXPECT_EQ(watching.Messages().back().rfind("Compare:", 0), 0u) << watching.Messages().back();
    EXPECT_EQ(watching.hourglassAtBox, (std::vector<bool>{false, false, false}));
}

TEST_F(ScenarioUi, TrackedChangeIsSavedByTheEngineAndReviewedFromAnEmptyStart) {
    MakeProject();
    {
        ui::TrackChangeForm form(Env());
        prompt.QueueText(std::string("Change_1"));
        form.StartButton()->click();
        context.CaseConnection.Execute("INSERT INTO Region (RegionID, RegionName) VALUES (5, 'WEST')");
        prompt.QueueAnswer(app::MsgResult::No);  // no backup
        form.EndButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 60000);
        EXPECT_EQ(prompt.Messages().back(), "The change is successfully saved.");
        EXPECT_TRUE(form.StartButton()->isEnabled());
        EXPECT_FALSE(form.EndButton()->isEnabled());
        form.reject();
    }
    ASSERT_TRUE(fs::exists(CaseFolder("A") + "/Change_1.mdb"));
    // Review Diff opens empty; Load brings the change in.
    ui::DiffReviewForm review(Env(), "");
    EXPECT_EQ(review.Tables()->count(), 0);
    prompt.QueueAnswer(app::MsgResult::Yes);
    prompt.QueuePath(CaseFolder("A") + "/Change_1.mdb");
    ClickButton(&review, "cmdLoad");
    // The load question has Yes and No and no icon.
    for (const auto& shown : prompt.Shown())
        if (shown.text.rfind("If you are loading an old version change file", 0) == 0) {
            EXPECT_EQ(shown.buttons, app::MsgButtons::YesNo);
            EXPECT_EQ(shown.icon, app::MsgIcon::None);
        }
    EXPECT_EQ(review.windowTitle(), "Review Change/Scenario: Change_1.mdb");
    EXPECT_FALSE(review.Tables()->findItems("Region", Qt::MatchExactly).isEmpty());
}

// The end-to-end: a scenario made in A with the real engines, applied
// to B through the dialog and to C through a generated macro.
TEST_F(ScenarioUi, ScenarioCarriesEditsToOtherCasesEndToEnd) {
    CaseBuilder c(CaseLayout::Network);
    MakeNetworkCaseLoadable(c);
    // The unit's fixed cost, so that the engine runs the case to its end.
    c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, "
           "V11, V12) SELECT GeneratorKey, 2, Year, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 FROM MonthlyVariableSchedule "
           "WHERE DataTypeID = 1");
    c.Close();
    MakeProject(c.Folder());
    app::FormOpeners openers;
    app::RegisterAllServices(context, prompt, openers.services);
    ui::RegisterScenarioForms(nullptr, context, prompt, openers);

    const double rateBefore = context.CaseConnection.Scalar("SELECT RateA FROM Branch ORDER BY BranchID LIMIT 1").AsDouble();
    {
        ui::ScenarioMngtForm mngt(Env());
        prompt.QueueText(std::string("Raise"));
        ClickButton(&mngt, "cmdStart");
        ASSERT_EQ(Texts(mngt.List()), (std::vector<std::string>{"Raise"}));
        // The analyst's edits in the editors: Edit > Network > Branch raises
        // the first branch's RateA, Edit > Region adds a region.
        ui::NetworkEnv network(nullptr, context, prompt, openers);
        {
            ui::GridEditorForm branches(network, app::GridKind::Branch);
            int rateA = -1;
            for (int col = 0; col < branches.Grid()->model()->columnCount(); ++col)
                if (branches.Grid()->model()->headerData(col, Qt::Horizontal).toString() == "RateA") rateA = col;
            ASSERT_GE(rateA, 0);
            const double before = std::stod(branches.Row(0)[static_cast<std::size_t>(rateA)]);
            prompt.QueueText(std::to_string(static_cast<int>(before) + 100));
            branches.EditCell(0, rateA);
            ClickButton(&branches, "costUPDATE");
            ClickButton(&branches, "costCLOSE");
        }
        {
            ui::RegionListForm regions(network);
            prompt.QueueText(std::string("EAST"));
            ClickButton(&regions, "cmdAdd");
        }
        ASSERT_EQ(context.CaseConnection.Scalar("SELECT COUNT(*) FROM Region WHERE RegionName = 'EAST'").AsInt64(), 1);
        ui::SelectListRow(mngt.List(), 0);
        prompt.QueueAnswer(app::MsgResult::Yes);
        ClickButton(&mngt, "cmdEnd");
        QTRY_VERIFY_WITH_TIMEOUT(!mngt.Running(), 60000);
        ASSERT_EQ(prompt.Messages().back(), "The scenario is successfully created.");
        mngt.reject();
    }
    ASSERT_TRUE(fs::exists(root / "P" / "Scenario" / "Raise.mdb"));
    {
        // The review lists the two changes with the metadata of the engines.
        ui::DiffReviewForm review(Env(), (root / "P" / "Scenario" / "Raise.mdb").string());
        const auto branch = review.Tables()->findItems("Branch", Qt::MatchExactly);
        ASSERT_EQ(branch.size(), 1);
        review.Tables()->setCurrentItem(branch.front());
        review.ListRecords();
        EXPECT_EQ(review.RecordLabel()->text().toStdString(), "Changed Record: 'Branch' ADD - 0, RMV - 0, MDF - 1");
        int rateA = -1;
        for (int col = 0; col < review.Records()->columnCount(); ++col)
            if (review.Records()->headerItem()->text(col) == "RateA") rateA = col;
        ASSERT_GE(rateA, 0);
        EXPECT_EQ(review.Records()->topLevelItem(0)->foreground(rateA).color(), QColor(Qt::red));
        const auto region = review.Tables()->findItems("Region", Qt::MatchExactly);
        ASSERT_EQ(region.size(), 1);
        review.Tables()->setCurrentItem(region.front());
        review.ListRecords();
        EXPECT_EQ(review.RecordLabel()->text().toStdString(), "Changed Record: 'Region' ADD - 1, RMV - 0, MDF - 0");
    }

    {
        ui::ScenarioAppendForm apply(Env(), 2, 1);
        ui::SelectListRow(apply.Available(), 0);
        ClickButton(&apply, "cmdAdd");
        QTreeWidgetItem* project = apply.Cases()->topLevelItem(0);
        project->child(0)->setCheckState(0, Qt::Unchecked);
        project->child(1)->setCheckState(0, Qt::Checked);
        ClickButton(&apply, "cmdAppendChildren");
        QTRY_VERIFY_WITH_TIMEOUT(!apply.Running(), 60000);
        ASSERT_EQ(prompt.Messages().back(), "Scenarios are successfully appended.")
            << ReadAll(CaseFolder("A") + "/CaseMngt_Log.txt");

        project->child(1)->setCheckState(0, Qt::Unchecked);
        project->child(2)->setCheckState(0, Qt::Checked);
        prompt.QueuePath(CaseFolder("A") + "/Case_Management_Macro.txt");
        prompt.QueueAnswer(app::MsgResult::No);
        ClickButton(&apply, "cmdGenerateMacro");
    }
    prompt.QueueAnswer(app::MsgResult::OK);
    MacroHost window;
    ASSERT_EQ(openers.services.runCaseMngtMacro(CaseFolder("A") + "/Case_Management_Macro.txt", window), 0);
    EXPECT_EQ(prompt.Messages().back(), "Macro is successfully completed.");
    EXPECT_TRUE(window.wasBusy);
    EXPECT_FALSE(window.Busy());
    EXPECT_FALSE(window.panel3Visible);

    // B and C equal A but for their one ScenarioHistory row.
    context.CaseConnection.Close();
    const auto withoutHistoryRows = [](const std::string& dump, int& rows) {
        std::istringstream in(dump);
        std::string line, out, table;
        rows = 0;
        while (std::getline(in, line)) {
            if (line.rfind("table ", 0) == 0) table = line;
            if (table == "table ScenarioHistory" && line.rfind("  row ", 0) == 0) {
                ++rows;
                continue;
            }
            out += line + "\n";
        }
        return out;
    };
    int rowsA = 0, rowsB = 0, rowsC = 0;
    const std::string a = withoutHistoryRows(schema::DumpDatabase(CaseDb("A")), rowsA);
    const std::string b = withoutHistoryRows(schema::DumpDatabase(CaseDb("B")), rowsB);
    const std::string cc = withoutHistoryRows(schema::DumpDatabase(CaseDb("C")), rowsC);
    EXPECT_EQ(rowsA, 0);
    EXPECT_EQ(rowsB, 1);
    EXPECT_EQ(rowsC, 1);
    const auto firstDifference = [](const std::string& x, const std::string& y) {
        std::istringstream ix(x), iy(y);
        std::string lx, ly, table;
        while (std::getline(ix, lx) && std::getline(iy, ly)) {
            if (lx.rfind("table ", 0) == 0) table = lx;
            if (lx != ly) return table + ": " + lx + " <> " + ly;
        }
        return std::string("lengths differ");
    };
    EXPECT_TRUE(a == b) << "B differs from A: " << firstDifference(a, b);
    EXPECT_TRUE(a == cc) << "C differs from A: " << firstDifference(a, cc);
    EXPECT_NE(a.find("'EAST'"), std::string::npos);
    for (const char* name : {"B", "C"}) {
        db::Connection check(CaseDb(name), db::OpenMode::ReadOnly);
        EXPECT_EQ(check.Scalar("SELECT RateA FROM Branch ORDER BY BranchID LIMIT 1").AsDouble(), rateBefore + 100) << name;
        EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM Region WHERE RegionName = 'EAST'").AsInt64(), 1) << name;
    }

    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, CaseFolder("B"), {CaseDb("B")});
    EXPECT_EQ(run.exitCode, 0) << run.console;
}

// A prompt that notes, with each box, what the main window showed then and
// whether a call the box posted to the GUI thread had run by the next box.
class WindowWatchingPrompt : public app::ScriptedPrompt {
public:
    struct Seen {
        std::string text;
        bool onGuiThread = false;
        std::string panel3;
        bool panel3Shown = false;
        bool hourglass = false;        // over the whole application
        bool windowHourglass = false;  // over the main window
        bool commandsOn = false;
        bool running = false;
        bool postedCallRan = false;
    };
    app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                              const std::string& title) override {
        Seen s;
        s.text = text;
        s.onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (window) {
            s.panel3 = window->StatusLabel(3)->text().toStdString();
            s.panel3Shown = !window->StatusLabel(3)->isHidden();
            s.commandsOn = window->menuBar()->isEnabled() && window->Tree()->isEnabled();
            s.running = window->RunningOffGuiThread();
            s.windowHourglass = window->testAttribute(Qt::WA_SetCursor) && window->cursor().shape() == Qt::WaitCursor;
        }
        s.hourglass = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        s.postedCallRan = postedCallRan;
        seen.push_back(s);
        if (window && window->RunningOffGuiThread()) {
            // The window is asked again while the run goes on: refused.
            const std::size_t shown = Shown().size();
            window->Action("mnuRunCaseMngtMacro")->trigger();
            refusedWhileRunning = Shown().size() == shown && !window->close();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this] { postedCallRan = true; }, Qt::QueuedConnection);
        }
        return app::ScriptedPrompt::MessageBox(text, buttons, icon, title);
    }
    ui::TarvolenWindow* window = nullptr;
    std::vector<Seen> seen;
    bool postedCallRan = false;
    bool refusedWhileRunning = false;
};

// Database > Case Management Macro in the real main window: the macro runs
// off the GUI thread with panel 3 and the hourglass live, the commands
// refused and the boxes shown on the GUI thread; its result is the headless
// run's.
TEST_F(ScenarioUi, MainWindowRunsTheMacroOffTheGuiThreadWithLivePanel) {
    MakeProject();
    // A scenario that adds region R9, and a database that is no scenario.
    const std::string s1 = (root / "P" / "Scenario" / "S1.mdb").string();
    {
        db::Connection scenario(s1, db::OpenMode::Create);
        scenario.Execute("ATTACH DATABASE ?1 AS c", {CaseDb("A")});
        scenario.ExecuteScript(
            "CREATE TABLE _Info_RevisionHistory (ID INTEGER PRIMARY KEY, Description TEXT);"
            "CREATE TABLE Region_ AS SELECT *, NULL AS ShapeName, 'A' AS File_name FROM c.Region WHERE 0;"
            "INSERT INTO Region_ VALUES (9, 'R9', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 'None', 'A');");
    }
    const std::string plain = (root / "P" / "Scenario" / "Plain.mdb").string();
    db::Connection(plain, db::OpenMode::Create).ExecuteScript("CREATE TABLE Other (A TEXT);");
    const auto macroFor = [&](const std::string& caseName) {
        std::ostringstream m;
        app::WriteMacroHeader(m, "A", "P", "now");
        app::WriteScenarioAppendBlock(m, CaseDb(caseName), {s1, plain});
        const std::string path = CaseFolder("A") + "/Macro_" + caseName + ".txt";
        std::ofstream(path, std::ios::binary) << m.str();
        return path;
    };
    const std::string runLog = CaseFolder("A") + "/CaseMngt_Log.txt";
    const auto withoutDates = [](const std::string& text) {
        std::istringstream in(text);
        std::string line, out;
        while (std::getline(in, line))
            if (line.rfind("Append scenario on ", 0) != 0) out += line + "\n";
        return out;
    };

    WindowWatchingPrompt watcher;
    app::FormOpeners openers;
    app::RegisterAllServices(context, watcher, openers.services);
    ui::TarvolenWindow window(context, watcher, openers);
    ui::RegisterScenarioForms(&window, context, watcher, openers);
    watcher.window = &window;
    window.show();
    watcher.QueuePath(macroFor("B"));
    watcher.QueueAnswer(app::MsgResult::No);  // the closing box: no log opened
    window.Action("mnuRunCaseMngtMacro")->trigger();
    EXPECT_EQ(watcher.PendingAnswers(), 0u);

    const std::string notScenario = "Error: '" + plain + "' is not a scenario database.";
    ASSERT_EQ(watcher.seen.size(), 2u) << ::testing::PrintToString(watcher.Messages());
    // The box of the failing scenario comes while the run goes on: panel 3
    // names the step, the hourglass is on over the main window (the box keeps
    // the normal pointer) and the commands are off.
    const auto& during = watcher.seen[0];
    EXPECT_EQ(during.text, notScenario);
    EXPECT_TRUE(during.onGuiThread);
    EXPECT_TRUE(during.running);
    EXPECT_EQ(during.panel3, "Applying scenario 'Plain.mdb' on case '" + CaseDb("B"));
    EXPECT_TRUE(during.panel3Shown);
    EXPECT_TRUE(during.windowHourglass);
    EXPECT_FALSE(during.hourglass);
    EXPECT_FALSE(during.commandsOn);
    EXPECT_TRUE(watcher.refusedWhileRunning);
    // The closing box comes after the tasks, panel 3 and the hourglass off;
    // the call posted at the first box had run meanwhile.
    const auto& closing = watcher.seen[1];
    EXPECT_EQ(closing.text, "Macro is completed with errors in Task 1.\r\nOpen the following log file?\r\n" + runLog);
    EXPECT_TRUE(closing.onGuiThread);
    EXPECT_FALSE(closing.panel3Shown);
    EXPECT_FALSE(closing.hourglass);
    EXPECT_FALSE(closing.windowHourglass);
    EXPECT_TRUE(closing.postedCallRan);
    // After the run the window is whole again.
    EXPECT_FALSE(window.RunningOffGuiThread());
    EXPECT_TRUE(window.menuBar()->isEnabled());
    EXPECT_TRUE(window.Tree()->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const std::string windowLog = ReadAll(runLog);

    // The same macro on C, run headless on the GUI thread, gives the same
    // boxes, log and case.
    app::ScriptedPrompt direct;
    direct.QueueAnswer(app::MsgResult::No);
    EXPECT_EQ(app::RunCaseMngtMacro(macroFor("C"), context, direct, app::MakeApplyScenario(context, direct)), 0);
    std::vector<std::string> windowBoxes;
    for (const auto& s : watcher.seen) windowBoxes.push_back(s.text);
    EXPECT_EQ(direct.Messages(), windowBoxes);
    std::string expectedLog = withoutDates(windowLog);
    for (std::size_t at; (at = expectedLog.find(CaseDb("B"))) != std::string::npos;)
        expectedLog.replace(at, CaseDb("B").size(), CaseDb("C"));
    EXPECT_EQ(withoutDates(ReadAll(runLog)), expectedLog);
    context.CaseConnection.Close();
    for (const char* name : {"B", "C"}) {
        // The one history row of S1 differs only in its time.
        db::Connection c(CaseDb(name));
        EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM Region WHERE RegionName = 'R9'").AsInt64(), 1) << name;
        EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM ScenarioHistory").AsInt64(), 1) << name;
        EXPECT_EQ(c.Scalar("SELECT Name FROM ScenarioHistory").AsText(), s1) << name;
        c.Execute("UPDATE ScenarioHistory SET AppendTime = NULL");
    }
    EXPECT_EQ(schema::DumpDatabase(CaseDb("B")), schema::DumpDatabase(CaseDb("C")));
}

}  // namespace
}  // namespace tq::test
