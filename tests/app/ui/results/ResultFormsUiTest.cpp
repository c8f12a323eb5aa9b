// The output recording form and the element-form widgets on the files of a
// real two-day engine run, with their screenshots, and a chart of the run's
// prices written in automatic output.
#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QAction>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "../DateFieldTesting.h"
#include "../FormCaptions.h"
#include "../Screenshot.h"
#include "app/ui/ColumnWidths.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/OutputRecording.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/SelectionFile.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/MenuTable.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/results/ElementWidgets.h"
#include "app/ui/results/OutputRecordingForm.h"
#include "app/ui/results/PlotWindow.h"
#include "app/ui/results/ResultForms.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"
#include "TwoDayRun.h"

namespace tq::ui {
namespace {

// One two-day engine run shared by the tests of this file.
class RunResults : public TwoDayRunSuite<RunResults> {
protected:
    // GoogleTest calls this even when an ASSERT has ended the test early, so a recording started
    // by a form is stopped and the case's connection closed on that path as well.
    void TearDown() override {
        context.StopRecording();
        context.CaseConnection.Close();
    }
};

// The bus view's parts assembled as a form would.
struct BusViewParts : QWidget {
    // The constructor builds the parts in the order they need one another: settings and options
    // first, then the panels on top of them, then the bus list. The layouts make this widget the
    // panels' parent, so Qt deletes them from QWidget's destructor. That runs after settings,
    // model and options are gone, so a panel's destructor must not touch those three.
    BusViewParts(app::AppContext& c, app::Prompt& p)
        : settings(app::StudySettings::Read(c.CasePath, app::ElementKind::Bus)),
          model(app::ElementKind::Bus),
          options(app::ElementKind::Bus, settings.map, settings.TrialChoices()) {
        setWindowTitle(QString::fromStdString(app::ViewCaption(app::ElementKind::Bus)));
        auto* layout = new QHBoxLayout(this);
        auto* left = new QVBoxLayout;
        study = new StudyBoxesPanel(settings, options, p, this);
        lists = new ElementListsPanel(model, this);
        // The callback reads `lists` when it runs and not when it is made. It redraws the lists
        // from the model after a selection file has changed the model.
        selection = new SelectionButtons(model, c.CasePath, p, {}, [this] { lists->Refill(); }, this);
        left->addWidget(study);
        left->addWidget(lists, 1);
        left->addWidget(selection);
        layout->addLayout(left, 1);
        // The panel asks for the number of selected rows through this callback, so it sees the
        // model's count at that moment and not one taken while the view was built.
        variables = new VariableOptionsPanel(options, p, [this] { return static_cast<int>(model.Selected().size()); }, this);
        layout->addWidget(variables);
        std::string error;
        // Needs the study panel, whose year picks the files. The outcome is kept in a member
        // because a constructor cannot hold an ASSERT; the test has to check `refreshed` before it
        // trusts the lists. Refill comes afterwards, since the lists show the model's rows only
        // once they are redrawn.
        refreshed = app::RefreshBuses(c.CaseConnection, {settings, study->Year(), options.trial}, {}, {}, model, p, error);
        lists->Refill();
        resize(1100, 620);
    }
    // Must stay declared before `options`: members are built in declaration order, and the
    // initialiser of `options` reads settings.map and settings.TrialChoices().
    app::StudySettings settings;
    app::ElementListModel model;
    app::PlotOptions options;
    StudyBoxesPanel* study = nullptr;
    ElementListsPanel* lists = nullptr;
    SelectionButtons* selection = nullptr;
    VariableOptionsPanel* variables = nullptr;
    bool refreshed = false;
};

// Both lists of each element form take the form's widths in twips (15 to a
// pixel; width 0 hides a column), the selected list one more for "Plot",
// and neither widens to its contents nor stretches its last column.
TEST(ElementListWidths, EachKindTakesItsTwips) {
    using K = app::ElementKind;
    // One row per element kind, with the expected widths in pixels in column order.
    struct Case {
        K kind;
        std::vector<int> available;
        std::vector<int> selected;
    };
    // The selected widths are written out in full because they are not simply the available ones
    // plus a fixed column: the contingency list's last column is 33 where the others have 40, and
    // the nomogram list's second column grows from 113 to 120.
    const std::vector<Case> cases = {
        {K::Bus, {53, 113, 53, 53}, {53, 113, 53, 53, 40}},
        {K::Line, {0, 53, 66, 60, 73, 33, 53, 66}, {0, 53, 66, 60, 73, 33, 53, 66, 40}},
        {K::Contingency, {0, 100, 53, 66, 60, 73, 33, 53, 66}, {0, 100, 53, 66, 60, 73, 33, 53, 66, 33}},
        {K::Interface, {0, 133, 53, 66}, {0, 133, 53, 66, 40}},
        {K::Nomogram, {53, 113, 53, 66}, {53, 120, 53, 66, 40}},
        {K::Shifter, {0, 53, 66, 60, 73, 33}, {0, 53, 66, 60, 73, 33, 40}},
        {K::Generator, {73, 46, 66, 43, 33, 33, 53, 0}, {73, 46, 66, 43, 33, 33, 53, 0, 40}},
    };
    // No engine run is needed: the models stay empty, so the widths have to come from the kind
    // alone.
    for (const Case& c : cases) {
        app::ElementListModel model(c.kind);
        ElementListsPanel panel(model);
        // Refilled before measuring, so that a refill which fitted the columns to their contents
        // would show up as a wrong width.
        panel.Refill();
        EXPECT_EQ(ColumnPixels(panel.AvailableList()), c.available) << static_cast<int>(c.kind);
        EXPECT_EQ(ColumnPixels(panel.SelectedList()), c.selected) << static_cast<int>(c.kind);
        EXPECT_FALSE(LastColumnStretches(panel.AvailableList()));
        EXPECT_FALSE(LastColumnStretches(panel.SelectedList()));
    }
}

// Walks through one session on the bus view: the opening state, typed dates, moving rows, saving
// and loading the selection, then a second variable. The steps build on one another; the loaded
// selection, for example, is the one saved after "Add All".
TEST_F(RunResults, ElementWidgetsOnTheRunsFiles) {
    BusViewParts view(context, prompt);
    ASSERT_TRUE(view.refreshed);
    EXPECT_EQ(view.study->YearBox()->currentText(), "2020");
    EXPECT_EQ(view.study->StartDate()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(view.study->EndDate()->maximumDate(), QDate(2020, 1, 2));
    // A typed date is taken whole; one outside the year's file period, or
    // none, leaves the last date.
    struct Typed {
        // The rows share one date field, so each expectation rests on the row before it. 1/2/2020
        // is accepted; 1/5/2020 lies outside the two days and the empty text is no date, so both
        // leave 1/2/2020; the last row moves to 1/1/2020, which shows that the field still takes
        // input and reads the year-first form too.
        const char* text;
        OleDateTime start;
    };
    for (const Typed& t : {Typed{"1/2/2020", OleDateTime(2020, 1, 2)}, Typed{"1/5/2020", OleDateTime(2020, 1, 2)},
                           Typed{"", OleDateTime(2020, 1, 2)}, Typed{"2020-01-01", OleDateTime(2020, 1, 1)}}) {
        test::TypeDate(view.study->StartDate(), t.text);
        EXPECT_EQ(view.study->StartDate()->OleDate(), t.start) << t.text;
    }
    EXPECT_FALSE(view.study->TrialBox()->isEnabled());
    ASSERT_EQ(view.lists->AvailableList()->topLevelItemCount(), 2);
    EXPECT_EQ(view.lists->AvailableLabel()->text(), "2 Available Buses:");
    view.lists->AddAllButton()->click();
    EXPECT_EQ(view.lists->SelectedList()->topLevelItemCount(), 2);
    // The bus lists have four columns, 0 to 3, and the selected list adds "Plot" as column 4. A
    // row that is moved over starts with "Yes".
    EXPECT_EQ(view.lists->SelectedList()->topLevelItem(0)->text(4), "Yes");
    EXPECT_EQ(view.lists->SelectedLabel()->text(), "2 Selected Buses:");
    // Save and load a selection through the buttons.
    const std::string sel = context.CasePath + "/" + app::SelectionFileName(app::ElementKind::Bus);
    // The path has to be queued before the click, because the file dialog is answered while the
    // click is being handled. Each dialog takes its own queued path, hence the second call before
    // loading.
    prompt.QueuePath(sel);
    view.selection->SaveButton()->click();
    // Emptied first, so that the two rows found after loading can only come from the file.
    view.lists->RemoveAllButton()->click();
    prompt.QueuePath(sel);
    view.selection->LoadButton()->click();
    EXPECT_EQ(view.lists->SelectedList()->topLevelItemCount(), 2);
    // Both rows came back with their "Plot" mark, not just their names.
    EXPECT_EQ(view.model.PlotCount(), 2);
    // A second variable on the bus view keeps both.
    view.variables->VariableBox(3)->click();
    EXPECT_TRUE(view.variables->VariableBox(0)->isChecked());
    EXPECT_TRUE(view.variables->VariableBox(3)->isChecked());
    // With two variables checked the aggregation choice is switched off.
    EXPECT_FALSE(view.variables->AggregationChoice(1)->isEnabled());
}

// The year, trial and date boxes carry labels only where the form has them.
TEST_F(RunResults, StudyBoxLabelsByForm) {
    // The labels are compared as whole strings and in order, so the blank at the end of "M. C.: "
    // counts, and an empty list means that the form shows no label.
    struct Case {
        app::ElementKind kind;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {app::ElementKind::Bus, {"M. C.: ", "Plot start date:", "Plot end date:"}},
        {app::ElementKind::Line, {"Monte Carlo:"}},
        {app::ElementKind::Interface, {"Monte Carlo:"}},
        {app::ElementKind::Generator, {"Year:", "Monte Carlo:", "Plot start date:", "Plot end date:"}},
        {app::ElementKind::Aggregate, {}},
    };
    for (const Case& c : cases) {
        const app::StudySettings settings = app::StudySettings::Read(context.CasePath, c.kind);
        app::PlotOptions options(c.kind, settings.map, settings.TrialChoices());
        StudyBoxesPanel panel(settings, options, prompt);
        EXPECT_EQ(test::FormCaptions(&panel).labels, c.labels) << static_cast<int>(c.kind);
    }
}

// One of the two buses is moved over, so the picture shows a row in both lists.
TEST_F(RunResults, Screenshot_ElementWidgets) {
    BusViewParts view(context, prompt);
    view.lists->AvailableList()->topLevelItem(0)->setSelected(true);
    view.lists->AddButton()->click();
    ShowForScreenshot(view, "ResultViews_BusElementWidgets");
    view.close();
}

// Reads one price series per bus from the hourly file, puts them into a plot request and has the
// chart written to a file. The check is on the file itself, since automatic output leaves no
// window to look at.
TEST_F(RunResults, PlotOfTheRunsPricesInAutomaticOutput) {
    const app::StudySettings s = app::StudySettings::Read(context.CasePath, app::ElementKind::Bus);
    app::ResultFileAccess hourly;
    std::string error;
    ASSERT_TRUE(hourly.OpenHourly(s.HourlyPath(2020), app::ElementKind::Bus, s.map.values, error)) << error;
    app::PlotRequest r;
    for (int e = 0; e < hourly.Count(); ++e) {
        std::vector<float> v;
        // Reads 48 values from hour 0, the two days of the run. The variable's place in the file
        // is taken from the settings' map, because it depends on what the run recorded.
        ASSERT_TRUE(hourly.ReadSeries(e, s.map.Position(4), 0, 48, v, error)) << error;
        r.curves.push_back(v);
        // The index `e` numbers the series and the directory's buses alike, so curve and name
        // belong to the same bus as long as both are pushed in the same pass.
        r.names.push_back("Bus " + std::to_string(hourly.Directory().buses[static_cast<std::size_t>(e)].busId));
    }
    r.mainTitle = r.yLabel = "Load (MW)";
    r.subTitle = "No Aggregation";
    r.dateStart = "1/1/2020";
    r.dateEnd = "1/2/2020";
    r.caseName = context.CaseName;
    r.outputPath = context.CasePath + "/Bus_01012020-000000.bmp";
    QtChartWindows(prompt, nullptr).Show(r);
    std::ifstream in(r.outputPath, std::ios::binary);
    // Zeroed, so that a file which is missing or too short leaves two zero bytes and fails the
    // comparison. A bitmap file begins with the letters "BM".
    char bm[2] = {};
    in.read(bm, 2);
    EXPECT_EQ(std::string(bm, 2), "BM");
}

// Follows a recording across two forms on one context. The first form starts it, the second finds
// it running and ends it, and the menu caption is checked along the way.
TEST_F(RunResults, OutputRecordingFormUnderOutput) {
    app::FormOpeners openers;
    QWidget window;
    // The main window's entry whose caption tells that a recording runs.
    const app::MenuEntry* entry = app::FindMenuEntry("menuOutputRecording");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->form, "frmOutputRecording");
    // The action belongs to the window and carries the menu entry's name before the forms are
    // registered. Its text is what the later checks read to see whether a recording is shown as
    // running.
    auto* action = new QAction("Output Recording", &window);
    action->setObjectName("menuOutputRecording");
    window.addAction(action);
    RegisterResultForms(&window, context, prompt, openers);
    ASSERT_TRUE(openers.Has("frmOutputRecording"));
    // Both forms below are handed this function, and the Run button at the end of the test depends
    // on it.
    ASSERT_TRUE(openers.services.runAutomaticOutput);
    OutputRecordingForm form(context, prompt, openers.services.runAutomaticOutput, &window);
    EXPECT_EQ(form.objectName(), "frmOutputRecording");
    EXPECT_EQ(form.windowTitle(), "Output Recording");
    const std::pair<const char*, const char*> buttons[] = {
        {"cmdFileSelection", "..."}, {"cmdStart", "Start Recording"}, {"cmdEnd", "Stop Recording"},
        {"cmdEdit", "Edit"},         {"cmdRun", "Run"},               {"cmdClose", "Close"},
        {"cmdHelp", "?"},
    };
    for (const auto& [name, caption] : buttons) {
        auto* button = form.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), caption) << name;
    }
    // The loop proves that the seven named buttons exist; the count proves that there is no
    // eighth.
    EXPECT_EQ(form.findChildren<QPushButton*>().size(), std::size(buttons));
    // The folder offered is the one above the case, with a slash at the end: a case in /runs/case
    // gives "/runs/".
    EXPECT_EQ(form.FolderBox()->text().toStdString(),
              std::filesystem::path(context.CasePath).lexically_normal().parent_path().string() + "/");
    form.FileBox()->setText("Output_Recording.rec");
    form.StartButton()->click();
    EXPECT_TRUE(context.IsRecording);
    EXPECT_EQ(action->text(), "Output Recording (Running ...)");
    // Opened while the first form's recording runs. The state lives in the context and not in a
    // form, so this one starts with Start and the folder switched off, and its Stop button ends
    // what the other form began.
    OutputRecordingForm again(context, prompt, openers.services.runAutomaticOutput, &window);
    EXPECT_FALSE(again.StartButton()->isEnabled());
    EXPECT_FALSE(again.FolderBox()->isEnabled());
    // Enabled by hand, because click() does nothing on a disabled button and the refusal behind it
    // would not be reached.
    again.RunButton()->setEnabled(true);
    again.RunButton()->click();
    EXPECT_EQ(prompt.Messages().back(), "Output recording is still running. Please stop it, then execute it.");
    again.StopButton()->click();
    EXPECT_FALSE(context.IsRecording);
    EXPECT_EQ(action->text(), "Output Recording");
    // The empty recording replays without problems.
    again.RunButton()->click();
    EXPECT_EQ(prompt.Messages().back(), "Output is successfully compeleted.");
    again.findChild<QPushButton*>("cmdHelp")->click();
    EXPECT_EQ(prompt.Messages().back(), "Help");
}

TEST_F(RunResults, Screenshot_OutputRecordingForm) {
    // The empty replay function is enough here, as nothing presses Run.
    OutputRecordingForm form(context, prompt, {});
    form.FileBox()->setText("Output_Recording.rec");
    ShowForScreenshot(form, "frmOutputRecording");
    form.close();
}

}  // namespace
}  // namespace tq::ui
