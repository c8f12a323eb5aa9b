// The unit and aggregate result forms on the files of real two-day engine
// runs (plain and three Monte Carlo trials): the lists, variable boxes and
// buttons chart and export through the results core, the selection file
// round trip, the menu's form names open them, and their screenshots.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "../Screenshot.h"
#include "app/core/results/ElementReplays.h"
#include "app/core/results/ExpandedVariables.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/MacroReplay.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/MenuTable.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/PointerPrompt.h"
#include "common/TextCase.h"
#include "app/ui/results/ElementWidgets.h"
#include "app/ui/results/GeneratorViewForm.h"
#include "app/ui/results/PlotWindow.h"
#include "app/ui/results/ResultForms.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"
#include "TwoDayRun.h"

namespace tq::ui {
namespace {

// Reads a file as lines without their endings. Binary mode keeps "\r\n" unchanged on every
// platform and one '\r' is then cut off, so "a\r\nb\r\n" gives "a" and "b". Blank lines are kept,
// because the tests count title lines by position. A file that cannot be opened gives an empty
// list and so shows up as a wrong line count.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// Sets the variable boxes as a user clicks them: exactly `boxes` checked.
void CheckOnly(SummaryViewForm& form, const std::vector<int>& boxes) {
    // Clears first and checks afterwards, so the new boxes do not meet the old ones on the way.
    // Under the trial "All" a second variable is refused, and setting before clearing would run
    // into that refusal.
    auto* panel = form.Variables();
    for (int i = 0; i < form.Options().Variables(); ++i)
        if (panel->VariableBox(i)->isChecked()) panel->VariableBox(i)->click();
    // A click toggles, so a number given twice would end unchecked. A disabled box ignores the
    // click and keeps its state.
    for (int b : boxes) panel->VariableBox(b)->click();
}

// The fixture for tests on the plain run. GoogleTest makes a new object for each test, so the
// recorded charts and opened paths start empty every time.
class SummaryViewRun : public TwoDayRunSuite<SummaryViewRun> {
protected:
    // Takes the plot requests in place of real chart windows; the tests read them from
    // `charts.shown` in the order in which they came.
    app::RecordedChartWindows charts;
    // The files a form asked to have opened after writing them, where the test passes a callback
    // that fills this list.
    std::vector<std::string> opened;
};

// The values a progress bar took during one button press, and where it
// ended: the maximum and value, and whether it was hidden afterwards.
struct BarTrace {
    // Listens from construction to destruction, so a trace is declared right before the press it
    // watches, after the clicks that prepare the form. The signal is sent when the value changes,
    // so setting the same value again leaves no entry.
    explicit BarTrace(QProgressBar* bar) : bar(bar) {
        connection = QObject::connect(bar, &QProgressBar::valueChanged, [this](int v) { values.push_back(v); });
    }
    // The connection has no receiver object that would end it. Without this line the bar, which
    // outlives the trace, would go on writing into a destroyed list.
    ~BarTrace() { QObject::disconnect(connection); }
    // The connected lambda holds the address of this object. A copy would receive no values, and
    // its destructor would cut the connection of the original.
    BarTrace(const BarTrace&) = delete;
    BarTrace& operator=(const BarTrace&) = delete;
    // Moved up step by step to `maximum` and hidden again.
    void ExpectRanTo(int maximum) const {
        // Two values at least, so that a bar jumping straight to its end does not pass for one
        // that moved. The ASSERT leaves just this function; the calling test carries on.
        ASSERT_GE(values.size(), 2u);
        // One rising pass is expected: 1, 2, 3 passes, while a second pass such as 1, 2, 3, 1 does
        // not. Procedures with several passes have to be checked value by value instead.
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << ::testing::PrintToString(values);
        EXPECT_EQ(values.back(), maximum);
        EXPECT_EQ(bar->maximum(), maximum);
        EXPECT_EQ(bar->value(), maximum);
        EXPECT_TRUE(bar->isHidden());
    }
    QProgressBar* bar;
    std::vector<int> values;
    QMetaObject::Connection connection;
};

// A null kind opens the generator form, while a pointer to an aggregate kind opens one of the
// others. This test looks at the freshly opened form: rows, captions, boxes and filters, before
// any click.
TEST_F(SummaryViewRun, GeneratorFormOpensWithTheRunsUnitsAndBoxes) {
    SummaryViewForm form(nullptr, context, prompt, charts, {});
    EXPECT_EQ(form.windowTitle().toStdString(), "Generator Variable Plot and Report");
    const auto& available = form.Model().Available();
    // The text after << is evaluated when the check fails. It looks for an empty message list
    // first, because back() on an empty vector is undefined.
    ASSERT_EQ(available.size(), 2u) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    // Unit rows carry the case's bus, type and key; the list counts them.
    for (const auto& r : available) {
        // Of the eight cells, 1 holds the bus, 5 the type and 7 the key. They come from the case
        // and not from the result file, so a "0" or an empty text here would mean that the unit
        // was not matched.
        ASSERT_EQ(r.cells.size(), 8u);
        EXPECT_NE(r.cells[1], "0");
        EXPECT_FALSE(r.cells[5].empty());
        EXPECT_NE(r.cells[7], "0");
    }
    EXPECT_EQ(form.Lists()->AvailableLabel()->text().toStdString(), "2 Available Generators:");
    EXPECT_EQ(form.Lists()->SelectedLabel()->text().toStdString(), "No Selected Generators:");
    // 26 boxes, "LMP ($/MWh)" checked; the emission boxes are off without
    // the emission model.
    ASSERT_EQ(form.Options().Variables(), 26);
    EXPECT_TRUE(form.Variables()->VariableBox(0)->isChecked());
    EXPECT_FALSE(form.Variables()->VariableBox(21)->isEnabled());
    // Filters: "All" then the areas and regions.
    ASSERT_GE(form.AreaList()->count(), 2);
    EXPECT_EQ(form.AreaList()->item(0)->text().toStdString(), "All");
    // The date pickers are named after the chart's period.
    QStringList labels;
    for (const QLabel* l : form.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("Plot start date:")) << labels.join("|").toStdString();
    EXPECT_TRUE(labels.contains("Plot end date:"));
}

// The form still has to open when the yearly summary file is absent: one message tells about it
// and the average LMP column shows "NA" for both units.
TEST_F(SummaryViewRun, WithoutTheSummaryFileTheUnitsListWithoutAverageLmp) {
    const std::string summary = context.CasePath + "/SummaryGenerator_2020.bin";
    // Moved before the form is built, since the form reads the file while it opens.
    std::filesystem::rename(summary, summary + ".aside");
    {
        SummaryViewForm form(nullptr, context, prompt, charts, {});
        // The whole message list is compared, so a second message would fail the test as well.
        EXPECT_EQ(prompt.Messages(),
                  std::vector<std::string>{"The results are from an old version. Average LMP are not available."});
        ASSERT_EQ(form.Model().Available().size(), 2u);
        for (const auto& r : form.Model().Available()) EXPECT_EQ(r.cells[6], "NA");
    }
    // The run's folder is shared with the other tests of the suite, which need the summary file
    // for their averages.
    std::filesystem::rename(summary + ".aside", summary);
}

// Takes one form through the plotting rules: nothing selected, one variable of two units, their
// sum, two variables of two units, and two variables of one unit. `charts.shown` grows by one with
// each accepted plot, so its size tells which presses were refused.
TEST_F(SummaryViewRun, GeneratorChartsOneVariableOfBothUnitsAndSeveralOfOne) {
    SummaryViewForm form(nullptr, context, prompt, charts, {});
    ASSERT_EQ(form.Model().Available().size(), 2u);
    // Nothing selected: the core's refusal, no chart.
    form.PlotButton()->click();
    // Compares the full list, which also shows that opening the form gave no message.
    ASSERT_EQ(prompt.Messages(), std::vector<std::string>{"Please select generators to plot!"});
    EXPECT_EQ(prompt.Shown().back().icon, app::MsgIcon::Information);
    EXPECT_EQ(prompt.Shown().back().title, "Generator Plot");
    EXPECT_TRUE(charts.shown.empty());

    form.Lists()->AddAllButton()->click();
    EXPECT_EQ(form.Lists()->SelectedLabel()->text().toStdString(), "2 Selected Generators:");
    CheckOnly(form, {4});  // generation
    form.PlotButton()->click();
    ASSERT_EQ(charts.shown.size(), 1u) << prompt.Messages().back();
    // One curve for each of the two units, with 24 x 2 = 48 hours.
    EXPECT_EQ(charts.shown[0].NumPlot(), 2);
    EXPECT_EQ(charts.shown[0].DataPoints(), 48);

    // "Sum": one curve of both units.
    form.Variables()->AggregationChoice(2)->click();
    form.PlotButton()->click();
    ASSERT_EQ(charts.shown.size(), 2u);
    ASSERT_EQ(charts.shown[1].NumPlot(), 1);
    // The first chart's request is still in the list, so the sum can be compared hour by hour with
    // the two curves it is made of. The small tolerance allows for rounding.
    for (int l = 0; l < 48; ++l)
        EXPECT_NEAR(charts.shown[1].curves[0][l], charts.shown[0].curves[0][l] + charts.shown[0].curves[1][l], 0.02);

    // Two variables with two selected rows are refused; with one row they
    // go on separate axes.
    form.Variables()->AggregationChoice(0)->click();
    // The aggregation was set back to its first choice above, because "Average" and "Sum" are not
    // offered with two variables.
    CheckOnly(form, {0, 4});
    EXPECT_FALSE(form.Variables()->AggregationChoice(1)->isEnabled());
    form.PlotButton()->click();
    EXPECT_EQ(prompt.Messages().back(), "Only one generator can be selected with plotting multiple variables.");
    EXPECT_EQ(prompt.Shown().back().icon, app::MsgIcon::Exclamation);
    // Removing the second row leaves one unit selected, which is what plotting several variables
    // asks for.
    form.Lists()->SelectedList()->topLevelItem(1)->setSelected(true);
    form.Lists()->RemoveButton()->click();
    ASSERT_EQ(form.Model().Selected().size(), 1u);
    form.PlotButton()->click();
    ASSERT_EQ(charts.shown.size(), 3u);
    EXPECT_TRUE(charts.shown[2].multiY);
    EXPECT_EQ(charts.shown[2].labels, (std::vector<std::string>{"LMP ($/MWh)", "Generation (MWh)"}));
    // rfind with position 0 looks at the start of the text and nowhere else, so a result of 0
    // means "begins with". The same test is used throughout this file.
    EXPECT_EQ(charts.shown[2].plotInfo.rfind("Generator: Name - " + form.Model().Selected()[0].cells[0], 0), 0u);
}

// Exports the generation of both units in three layouts and checks the shape of each file: hours
// as columns, units as columns, and one line per hour and unit once a second variable is checked.
TEST_F(SummaryViewRun, GeneratorExportsCarryTheUnitsBusIds) {
    SummaryViewForm form(nullptr, context, prompt, charts, [this](const std::string& p) { opened.push_back(p); });
    form.Lists()->AddAllButton()->click();
    // A copy of the rows, taken to compare the file's lines with the units in their selected
    // order.
    const auto selected = form.Model().Selected();
    ASSERT_EQ(selected.size(), 2u);
    CheckOnly(form, {4});
    // Hours as columns: one line per unit with its name and bus.
    form.findChild<QRadioButton*>("optHourlyFmt1")->click();
    const std::string hoursOut = context.CasePath + "/HourlyData_Generator_2020_hours.csv";
    prompt.QueuePath(hoursOut);
    form.ExportButton()->click();
    ASSERT_EQ(opened, std::vector<std::string>{hoursOut}) << prompt.Messages().back();
    const auto lines = ReadLines(hoursOut);
    // Five lines of titles and headings, then one line for each of the two units, which start at
    // index 5.
    ASSERT_EQ(lines.size(), 7u);
    for (std::size_t r = 0; r < 2; ++r)
        EXPECT_EQ(lines[5 + r].rfind(selected[r].cells[0] + "," + selected[r].cells[1] + ",", 0), 0u) << lines[5 + r];

    // Units as columns: a line per hour.
    form.findChild<QRadioButton*>("optHourlyFmt0")->click();
    const std::string out = context.CasePath + "/HourlyData_Generator_2020.csv";
    prompt.QueuePath(out);
    form.ExportButton()->click();
    // The same five leading lines, now followed by one line per hour.
    EXPECT_EQ(ReadLines(out).size(), 5u + 48u);

    // Several variables: a line per hour and unit with name, bus and unit ID.
    CheckOnly(form, {0, 4});
    const std::string several = context.CasePath + "/HourlyData_Generator_2020_several.csv";
    prompt.QueuePath(several);
    form.ExportButton()->click();
    const auto rows = ReadLines(several);
    // With several variables there is no title block: one header line, then 48 hours x 2 units =
    // 96 lines.
    ASSERT_EQ(rows.size(), 1u + 96u);
    EXPECT_EQ(rows[0], "Date, Hour, TOU, UnitName, BusID, UnitID,LMP ($/MWh),Generation (MWh)");
    std::istringstream first(rows[1]);
    // Reads the line field by field up to the bus, the fifth column of the header above.
    std::string date, hour, tou, name, bus;
    std::getline(first, date, ',');
    std::getline(first, hour, ',');
    std::getline(first, tou, ',');
    std::getline(first, name, ',');
    std::getline(first, bus, ',');
    EXPECT_NE(bus, "0");
}

// Checks the refusal without a selection, then writes the yearly, monthly and study summaries one
// after the other from the same form and selection.
TEST_F(SummaryViewRun, GeneratorSummariesOfTheRun) {
    SummaryViewForm form(nullptr, context, prompt, charts, [this](const std::string& p) { opened.push_back(p); });
    form.StudyButton()->click();
    // No path is queued for this press, because the refusal comes before the file dialog.
    EXPECT_EQ(prompt.Messages().back(), "You must have at least one generator in the selected generator list to export!");
    form.Lists()->AddAllButton()->click();
    // Button, file name and the title expected on the fifth line of that file.
    struct Case {
        QPushButton* button;
        std::string file, title;
    };
    const Case cases[] = {{form.YearlyButton(), "YearlySummary_Generator_2020.csv", "Generator Year 2020 Summary"},
                          {form.MonthlyButton(), "MonthlySummary_Generator_2020.csv", "Generator Monthly summary for 2020"},
                          {form.StudyButton(), "StudySummary_Generator_2020.csv", "Generator Summary"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = context.CasePath + "/" + c.file;
        prompt.QueuePath(out);
        c.button->click();
        ASSERT_FALSE(opened.empty());
        ASSERT_EQ(opened.back(), out) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
        const auto lines = ReadLines(out);
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[2], "Monte Carlo Simulation Draw #1");
        EXPECT_EQ(lines[4], c.title);
        // Every selected unit has a row in each of the three blocks.
        for (const auto& r : form.Model().Selected()) {
            // The comma belongs to the pattern: without it a unit named "G1" would also count the
            // rows of "G10".
            const auto rows = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.rfind(r.cells[0] + ",", 0) == 0;
            });
            EXPECT_EQ(rows, 3) << r.cells[0];
        }
    }
}

// The generator form has two bars, one for charts and one for exports. Each press is watched on
// both, so the test sees that the right bar moves and that the other one stays still.
TEST_F(SummaryViewRun, GeneratorBarsRunOverTheHoursOfChartsAndExports) {
    SummaryViewForm form(nullptr, context, prompt, charts, [this](const std::string& p) { opened.push_back(p); });
    QProgressBar* chart = form.findChild<QProgressBar*>("ProgressBar1");
    // The underscore is needed because `export` is a C++ keyword.
    QProgressBar* export_ = form.findChild<QProgressBar*>("ProgressBar2");
    ASSERT_TRUE(chart && export_);
    EXPECT_EQ(chart, form.ChartProgress());
    // isHidden is asked and not isVisible: the form is not on screen here, so isVisible would be
    // false for the bars whatever their own state.
    EXPECT_TRUE(chart->isHidden());
    EXPECT_TRUE(export_->isHidden());
    form.Lists()->AddAllButton()->click();
    CheckOnly(form, {4});
    {
        // Traced in a block of its own, so both connections end before the loop below sets up new
        // ones on the same bars.
        BarTrace c(chart), e(export_);
        form.PlotButton()->click();
        ASSERT_EQ(charts.shown.size(), 1u);
        c.ExpectRanTo(48);
        EXPECT_TRUE(e.values.empty());
    }
    // `what` names the row in a failure message; `boxes` are the variables to check before the
    // button is pressed.
    struct Case {
        const char* what;
        std::vector<int> boxes;
        QPushButton* button;
        std::string file;
    };
    const Case cases[] = {
        {"one variable", {4}, form.ExportButton(), "HourlyData_Generator_2020.csv"},
        {"several variables", {0, 4}, form.ExportButton(), "HourlyData_Generator_2020_several.csv"},
        // The summary ends with the hours of the year.
        {"yearly summary", {4}, form.YearlyButton(), "YearlySummary_Generator_2020.csv"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CheckOnly(form, k.boxes);
        // Set up after the boxes are changed, so the traces hold values of the button press alone.
        BarTrace c(chart), e(export_);
        prompt.QueuePath(context.CasePath + "/" + k.file);
        k.button->click();
        ASSERT_FALSE(opened.empty());
        ASSERT_EQ(opened.back(), context.CasePath + "/" + k.file);
        EXPECT_TRUE(c.values.empty());
        // The two exports make one pass over the 48 hours. The yearly summary makes several passes
        // on the same bar, so its values fall back in between and the check for a rising row does
        // not fit; its end state is checked instead.
        if (k.button == form.ExportButton()) {
            e.ExpectRanTo(48);
        } else {
            // Units (2 of 2), directory, then the hours from 1 again.
            ASSERT_FALSE(e.values.empty());
            EXPECT_EQ(e.values.back(), 48);
            EXPECT_EQ(export_->maximum(), 48);
            EXPECT_TRUE(export_->isHidden());
        }
    }
    // A summary whose reading fails leaves its bar standing.
    const std::string hourly = context.CasePath + "/" + app::HourlyFileName(app::ElementKind::Generator, 2020, false);
    // The file is away just for this one press. It is put back right after the click and before
    // the checks, so the following tests find it again whatever the checks say.
    std::filesystem::rename(hourly, hourly + ".away");
    // The number of messages before the press, to show that the failure is told exactly once.
    const std::size_t told = prompt.Messages().size();
    prompt.QueuePath(context.CasePath + "/YearlySummary_Generator_failed.csv");
    form.YearlyButton()->click();
    std::filesystem::rename(hourly + ".away", hourly);
    EXPECT_EQ(prompt.Messages().size(), told + 1);
    EXPECT_FALSE(export_->isHidden());
}

// Whether the bar was hidden when each chart opened.
struct BarAtChart : app::ChartWindows {
    // Notes the bar's state at the moment the chart opens, which cannot be read off afterwards.
    // Without a bar the entry is false, so a form that lacks one fails the test and does not crash
    // it.
    void Show(const app::PlotRequest&) override { hidden.push_back(bar && bar->isHidden()); }
    QProgressBar* bar = nullptr;
    std::vector<bool> hidden;
};

TEST_F(SummaryViewRun, ChartsOpenOnceTheBarIsHidden) {
    // The generator form and the area form take turns. The null pointer is cast because both list
    // entries must have the same type.
    for (const app::AggregateKind* kind : {static_cast<const app::AggregateKind*>(nullptr), app::AggregateKindOf(1)}) {
        // Declared before the form, which is given a reference to it, so it is destroyed after the
        // form.
        BarAtChart watch;
        SummaryViewForm form(kind, context, prompt, watch, {});
        // Set after the form is built, as the bar belongs to the form; no chart opens before the
        // press below.
        watch.bar = form.ChartProgress();
        form.Lists()->AddAllButton()->click();
        BarTrace t(watch.bar);
        form.PlotButton()->click();
        EXPECT_EQ(watch.hidden, std::vector<bool>{true});
        // Proves that the bar did run: a bar that was hidden because it was not used would pass
        // the check above.
        EXPECT_EQ(t.values.back(), 48);
    }
}

// The aggregate form has a single bar for charts and exports alike, so the same bar is traced for
// the plot and for both exports.
TEST_F(SummaryViewRun, AggregateBarRunsOverTheHoursOfChartsAndExports) {
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts,
                         [this](const std::string& p) { opened.push_back(p); });
    // One bar for every procedure.
    EXPECT_EQ(form.ExportProgress(), nullptr);
    EXPECT_EQ(form.findChild<QProgressBar*>("ProgressBar2"), nullptr);
    QProgressBar* bar = form.findChild<QProgressBar*>("ProgressBar1");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isHidden());
    form.Lists()->AddAllButton()->click();
    {
        BarTrace t(bar);
        form.PlotButton()->click();
        ASSERT_EQ(charts.shown.size(), 1u) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
        t.ExpectRanTo(48);
    }
    // First one variable, then two, as these write different layouts. The number of boxes goes
    // into the file name and keeps the two files apart.
    for (const std::vector<int>& boxes : {std::vector<int>{1}, std::vector<int>{1, 4}}) {
        CheckOnly(form, boxes);
        BarTrace t(bar);
        prompt.QueuePath(context.CasePath + "/HourlyData_Area_2020_" + std::to_string(boxes.size()) + ".csv");
        form.ExportButton()->click();
        ASSERT_FALSE(opened.empty());
        t.ExpectRanTo(48);
    }
}

// Saves one unit, changes nearly everything on the form, loads the file and checks that the
// selection is the saved one while the other choices are back at their opening state. Cancelled
// dialogs follow at the end.
TEST_F(SummaryViewRun, GeneratorSelectionFileRoundTrip) {
    SummaryViewForm form(nullptr, context, prompt, charts, {});
    ASSERT_EQ(form.Model().Available().size(), 2u);
    form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    form.Lists()->AddButton()->click();
    const std::string name = form.Model().Selected().at(0).cells[0];
    const std::string sel = context.CasePath + "/PlotAndReport_Options_Gen.SEL";
    prompt.QueuePath(sel);
    form.findChild<QPushButton*>("cmdSaveSelection")->click();
    // The file has a heading line and then one line per selected unit, with name and plot mark in
    // quotes.
    EXPECT_EQ(ReadLines(sel), (std::vector<std::string>{"\"FORMAT: UnitName, Plot.\"", "\"" + name + "\",\"Yes\""}));

    // Another selection, then the file again: only the saved unit.
    form.Lists()->AddAllButton()->click();
    ASSERT_EQ(form.Model().Selected().size(), 2u);
    {
        // Adds a unit that the case does not have, with the line ending written out because the
        // stream is binary. Loading has to pass over it: one unit is selected afterwards, not two.
        std::ofstream extra(sel, std::ios::app | std::ios::binary);
        extra << "\"Gone\",\"Yes\"\r\n";
    }
    // Other choices made since the opening go back to the opening's.
    CheckOnly(form, {4});
    // Set on the options directly, past the buttons, because the test is about what loading resets
    // and not about the clicks.
    form.Options().aggregation = 2;
    form.Options().hourlyLayout = 1;
    // The filter is moved from "All" to the first real entry, which needs at least two entries in
    // the list.
    ASSERT_GT(form.AreaList()->count(), 1);
    form.AreaList()->item(0)->setSelected(false);
    form.AreaList()->item(1)->setSelected(true);
    prompt.QueuePath(sel);
    form.findChild<QPushButton*>("cmdLoadSelection")->click();
    ASSERT_EQ(form.Model().Selected().size(), 1u);
    EXPECT_EQ(form.Model().Selected()[0].cells[0], name);
    EXPECT_EQ(form.Model().Selected()[0].plot, "Yes");
    // Back to the box that is checked when the form opens, box 0, in place of box 4 chosen above.
    EXPECT_EQ(form.Options().CheckedVariables(), std::vector<int>{0});
    EXPECT_EQ(form.Options().aggregation, 0);
    EXPECT_EQ(form.Options().hourlyLayout, 0);
    EXPECT_EQ(form.AreaList()->selectedItems().size(), 1);
    EXPECT_TRUE(form.AreaList()->item(0)->isSelected());
    // The options and the visible boxes are checked separately, as one could be reset without the
    // other.
    EXPECT_TRUE(form.Variables()->VariableBox(0)->isChecked());
    EXPECT_FALSE(form.Variables()->VariableBox(4)->isChecked());

    // A cancelled save ends silently; a cancelled load says so and keeps
    // the selection.
    prompt.ClearShown();
    // An empty optional plays the user who cancels the file dialog. The messages were cleared
    // before, so the empty list afterwards belongs to this press.
    prompt.QueuePath(std::nullopt);
    form.findChild<QPushButton*>("cmdSaveSelection")->click();
    EXPECT_TRUE(prompt.Messages().empty());
    prompt.QueuePath(std::nullopt);
    form.findChild<QPushButton*>("cmdLoadSelection")->click();
    ASSERT_EQ(prompt.Messages(), std::vector<std::string>{"Cancelled!"});
    EXPECT_EQ(prompt.Shown().back().title, "Save Selections");
    EXPECT_EQ(form.Model().Selected().size(), 1u);
}

// The decouple box shows while exactly one unit is selected. The test goes from one unit to two,
// to none and back to one, and checks that the box comes back with the check mark it had.
TEST_F(SummaryViewRun, DecoupleLmpShowsForOneMarkedUnitWithItsLmp) {
    SummaryViewForm form(nullptr, context, prompt, charts, {});
    auto* decouple = form.Variables()->LimitBox();
    form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    form.Lists()->AddButton()->click();
    EXPECT_FALSE(decouple->isHidden());
    decouple->click();
    form.PlotButton()->click();
    ASSERT_EQ(charts.shown.size(), 1u) << prompt.Messages().back();
    // One unit gives three curves here: its own and the two parts it is split into.
    ASSERT_EQ(charts.shown[0].names, (std::vector<std::string>{form.Model().Selected()[0].cells[0], "Reference",
                                                               "Congest Cost"}));
    // One unit is selected already, so this brings the count to two and the box goes away.
    form.Lists()->AddAllButton()->click();
    EXPECT_TRUE(decouple->isHidden());
    // Back to one marked unit: the box shows again with its check.
    form.Lists()->RemoveAllButton()->click();
    form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    form.Lists()->AddButton()->click();
    EXPECT_FALSE(decouple->isHidden());
    EXPECT_TRUE(decouple->isChecked());
    // The variable boxes leave it as the lists left it.
    form.Variables()->VariableBox(0)->click();
    // The click took the check off box 0, which was set when the form opened. The decouple box
    // still stays visible, as its visibility follows the lists at this point.
    ASSERT_FALSE(form.Options().checked[0]);
    EXPECT_FALSE(decouple->isHidden());
}

TEST_F(SummaryViewRun, NewPatternOpensTheTimeOfUseSettings) {
    int opened = 0;
    // The callback counts its calls in place of opening the settings; the null before it is the
    // form's parent.
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts, {}, nullptr, [&opened] { ++opened; });
    form.PatternButton()->click();
    EXPECT_EQ(opened, 1);
}

// Opens the six aggregate kinds in turn on the same run and plots each that has an element. What
// differs by kind is the exchange box, offered for areas (1) and regions (3), and the system (4),
// where there is nothing to choose.
TEST_F(SummaryViewRun, AggregateFormsOfEveryKindOpenOnTheRunsFiles) {
    for (int type : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(type);
        SummaryViewForm form(app::AggregateKindOf(type), context, prompt, charts, {});
        EXPECT_EQ(form.windowTitle().toStdString(), std::string(app::AggregateKindOf(type)->name) +
                                                        " : Variable Plot and Report");
        EXPECT_EQ(form.Options().Variables(), 28);
        // Variable 2 checked, the exchange box only for areas and regions.
        EXPECT_TRUE(form.Variables()->VariableBox(1)->isChecked());
        EXPECT_EQ(form.ExchangeBox() != nullptr, type == 1 || type == 3);
        if (type == 4) {
            // The system: everything selected, the move buttons off.
            EXPECT_TRUE(form.Model().Available().empty());
            EXPECT_FALSE(form.Lists()->AddAllButton()->isEnabled());
        } else {
            form.Lists()->AddAllButton()->click();
        }
        if (form.Model().Selected().empty()) continue;  // no element of that kind in the case
        // The charts of the earlier kinds stay in the list, so the count is compared with the one
        // before this press.
        const std::size_t before = charts.shown.size();
        form.PlotButton()->click();
        ASSERT_EQ(charts.shown.size(), before + 1) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
        EXPECT_EQ(charts.shown.back().DataPoints(), 48);
    }
}

// A year whose result file cannot be read is told after the aggregate
// form's prefix.
TEST_F(SummaryViewRun, AnUnreadableYearIsToldAfterTheAggregatePrefix) {
    // Opened while the file is still there, so the failure comes from choosing the year and not
    // from opening the form.
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts, {});
    const std::string file = app::StudySettings::Read(context.CasePath, *app::AggregateKindOf(1)).HourlyPath(2020);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Its destructor renames the file back when the block ends, also when the block is left early,
    // so the later tests have their results again.
    struct PutBack {
        std::string file;
        ~PutBack() { std::filesystem::rename(file + ".away", file); }
    };
    std::filesystem::rename(file, file + ".away");
    {
        const PutBack back{file};
        prompt.ClearShown();
        // Index 0 is the run's year 2020. Choosing it again makes the form read the hourly file,
        // which is away now, and the call reports the failure.
        EXPECT_FALSE(form.Study()->SelectYear(0));
    }
    ASSERT_EQ(prompt.Messages().size(), 1u);
    // The start of the message is compared and no more, as the rest depends on what went wrong
    // with the file.
    EXPECT_EQ(prompt.Messages()[0].rfind("Error Occured. Err = ", 0), 0u) << prompt.Messages()[0];
}

// Exports of the area form: one variable, two variables, the energy column that the export adds,
// and the yearly summary. The expected line counts use the number of areas, so they hold for a
// case with more than one.
TEST_F(SummaryViewRun, AggregateExportsOneAndSeveralVariablesAndTheSummaries) {
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts,
                         [this](const std::string& p) { opened.push_back(p); });
    form.Lists()->AddAllButton()->click();
    const std::size_t areas = form.Model().Selected().size();
    ASSERT_GE(areas, 1u);
    const std::string out = context.CasePath + "/HourlyData_Area_2020.csv";
    prompt.QueuePath(out);
    form.ExportButton()->click();
    ASSERT_EQ(opened, std::vector<std::string>{out}) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    EXPECT_EQ(ReadLines(out).size(), 5u + 48u);

    CheckOnly(form, {1, 4});
    const std::string several = context.CasePath + "/HourlyData_Area_2020_several.csv";
    prompt.QueuePath(several);
    form.ExportButton()->click();
    const auto severalLines = ReadLines(several);
    // No title block: the header line comes first.
    ASSERT_EQ(severalLines.size(), 1u + 48u * areas);
    // Four fixed columns, then the checked variables in the order of their boxes.
    EXPECT_EQ(severalLines[0], "Date, Hour, TOU, Name,Avg LMP Weighted by Load ($/MWh),Generation (MWh)");

    // With the load-weighted LMP and both of its components the energy part
    // follows the LMP: LMP - congestion - loss of the rounded values.
    CheckOnly(form, {1, 16, 17});
    const std::string energy = context.CasePath + "/HourlyData_Area_2020_energy.csv";
    prompt.QueuePath(energy);
    form.ExportButton()->click();
    const auto energyLines = ReadLines(energy);
    ASSERT_EQ(energyLines.size(), 1u + 48u * areas);
    // Three boxes are checked but four value columns come out: the energy part is put in directly
    // after the LMP.
    EXPECT_EQ(energyLines[0], "Date, Hour, TOU, Name,Avg LMP Weighted by Load ($/MWh),LMP - Energy ($/MWh),"
                              "LMP Loss Component ($/MWh),LMP Congestion Component ($/MWh)");
    for (std::size_t i = 1; i < energyLines.size(); ++i) {
        std::vector<std::string> f;
        std::istringstream in(energyLines[i]);
        for (std::string c; std::getline(in, c, ',');) f.push_back(c);
        // Four fixed columns and four values. Index 4 is the LMP, 5 the energy part, 6 the loss
        // and 7 the congestion.
        ASSERT_EQ(f.size(), 8u) << energyLines[i];
        // With an LMP of 30.00, a loss of 0.50 and a congestion of 2.00 the energy column has to
        // read 27.50. The subtraction is done on the printed values, so the tolerance can be
        // small.
        EXPECT_NEAR(std::stod(f[5]), std::stod(f[4]) - std::stod(f[6]) - std::stod(f[7]), 1e-3) << energyLines[i];
    }

    const std::string yearly = context.CasePath + "/YearlySummary_Area__2020.csv";
    prompt.QueuePath(yearly);
    form.YearlyButton()->click();
    ASSERT_EQ(opened.back(), yearly) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    const auto lines = ReadLines(yearly);
    // The period is looked for in all lines of the summary, because its place in the file does not
    // matter here.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("(From 1/1/2020 to 1/2/2020)") != std::string::npos; }),
              lines.end());
}

// The exchange box and the variable boxes exclude each other. The test follows this in both
// directions and, in between, exports the exchange for a case with one area and for one with two.
TEST_F(SummaryViewRun, AggregateExchangeBoxExcludesTheVariablesAndTheChart) {
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts, {});
    ASSERT_NE(form.ExchangeBox(), nullptr);
    form.Lists()->AddAllButton()->click();
    form.ExchangeBox()->click();
    EXPECT_EQ(form.Options().CheckedCount(), 0);
    form.PlotButton()->click();
    EXPECT_EQ(prompt.Messages().back(), "Energy exhcange cannot be plotted. Please do 'Hourly Export'.");
    // Asks the form for its own focus widget and not the application, which works without the form
    // being shown or active.
    EXPECT_EQ(form.focusWidget(), form.ExportButton());
    // The case's only area: the file is asked for, then the export is
    // refused with the words of the one-region case; nothing is recorded
    // or written.
    const std::string out = context.CasePath + "/HourlyData_AreaExchange_2020.csv";
    // Queued although no file will be written, because the dialog comes before the check that
    // refuses the export.
    prompt.QueuePath(out);
    form.ExportButton()->click();
    EXPECT_EQ(prompt.Shown().back().icon, app::MsgIcon::Exclamation);
    EXPECT_EQ(prompt.Messages().back(), "'A1' is the only region in the system.");
    EXPECT_FALSE(std::filesystem::exists(out));
    // A second area that no branch reaches: the export goes on, and every
    // hour exports 0.
    context.CaseConnection.Close();
    // Opened again for writing, since an area is about to be added to the case. The form uses the
    // same connection object and sees the new row.
    context.CaseConnection.Open(builder->DatabasePath(), db::OpenMode::ReadWrite);
    context.CaseConnection.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (9999, 'A2', 0)");
    prompt.QueuePath(out);
    form.ExportButton()->click();
    // Taken out directly after the export and before the checks, as the other tests count on a
    // case with one area.
    context.CaseConnection.Execute("DELETE FROM LoadArea WHERE LoadAreaID = 9999");
    ASSERT_TRUE(std::filesystem::exists(out)) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    const auto zeros = ReadLines(out);
    // The header is searched for, so the check does not depend on the number of title lines above
    // it.
    const auto header = std::find(zeros.begin(), zeros.end(), "Date, Hour, TOU, TotalNetExport");
    ASSERT_NE(header, zeros.end());
    // Distance from the header to the end: the header itself and 48 hours, with nothing after
    // them.
    ASSERT_EQ(zeros.end() - header, 1 + 48);
    // Compares the text from the last comma on, which is the last column with its comma.
    for (auto l = header + 1; l != zeros.end(); ++l) EXPECT_EQ(l->substr(l->rfind(',')), ",0") << *l;
    std::filesystem::remove(out);
    form.Variables()->VariableBox(4)->click();
    EXPECT_FALSE(form.ExchangeBox()->isChecked());
    // No variable: the warning, and the focus on the first variable box.
    form.Variables()->VariableBox(4)->click();
    // The second click on the same box has cleared it, and the exchange box is off as well, so
    // nothing is left to plot.
    ASSERT_EQ(form.Options().CheckedCount(), 0);
    form.PlotButton()->click();
    EXPECT_EQ(prompt.Messages().back(), "No variable is selected.");
    EXPECT_EQ(form.focusWidget(), form.Variables()->VariableBox(0));
}

// Checking the exchange box clears two checked variables, and "Average"
// and "Sum" are offered again as after any box change.
TEST_F(SummaryViewRun, ExchangeBoxClearingTwoVariablesOffersAverageAndSumAgain) {
    // Kind 3 is the region form, the other one besides the area form that has an exchange box.
    SummaryViewForm form(app::AggregateKindOf(3), context, prompt, charts, {});
    ASSERT_NE(form.ExchangeBox(), nullptr);
    CheckOnly(form, {1, 4});
    // Makes sure that "Average" is off beforehand; otherwise the last checks would pass without
    // the exchange box having changed anything.
    ASSERT_FALSE(form.Variables()->AggregationChoice(1)->isEnabled());
    form.ExchangeBox()->click();
    EXPECT_EQ(form.Options().CheckedCount(), 0);
    EXPECT_TRUE(form.ExchangeBox()->isChecked());
    EXPECT_TRUE(form.Variables()->AggregationChoice(1)->isEnabled());
    EXPECT_TRUE(form.Variables()->AggregationChoice(2)->isEnabled());
}

// A run that did not record the load-weighted LMP: its box is disabled and
// the form opens with no variable checked.
TEST_F(SummaryViewRun, WithoutTheLoadWeightedLmpNoBoxIsChecked) {
    // The control file in the case folder tells the form which variables the run recorded. The
    // test switches one flag off in it and opens the form on the changed file.
    const std::string control = context.CasePath + "/SimulationControl.txt";
    std::ostringstream whole;
    // Reads the whole file in binary mode, so that what is written back later is the same byte for
    // byte.
    whole << std::ifstream(control, std::ios::binary).rdbuf();
    const std::string saved = whole.str();
    // Writes the original text back when the test ends, also after a failed ASSERT. `form` is
    // declared later and is therefore destroyed before that.
    struct PutBack {
        std::string path, text;
        ~PutBack() { std::ofstream(path, std::ios::binary) << text; }
    } back{control, saved};
    // The key ends with a blank, so the first flag stands at index key.size() and the second at
    // key.size() + 1.
    const std::string key = "\"Hour Var Selection ARZ\" ";
    std::string changed;
    bool found = false;
    std::istringstream in(saved);
    for (std::string line; std::getline(in, line);) {
        // The length check makes sure that the second flag exists before it is overwritten.
        if (line.rfind(key, 0) == 0 && line.size() > key.size() + 1) {
            line[key.size() + 1] = '0';  // flag 2
            found = true;
        }
        // getline has removed the '\n', which is added again here; a '\r' is still part of the
        // line and stays as it was.
        changed += line + "\n";
    }
    // Without the key the file would be unchanged and the checks below would say nothing.
    ASSERT_TRUE(found);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the form reads it.
    std::ofstream(control, std::ios::binary) << changed;
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts, {});
    EXPECT_FALSE(form.Variables()->VariableBox(1)->isEnabled());
    EXPECT_EQ(form.Options().CheckedCount(), 0);
    // The neighbouring box stays available, so just the one flag was taken away.
    EXPECT_TRUE(form.Variables()->VariableBox(0)->isEnabled());
}

// The menu hands over the aggregate kind as text in the request's members. The number 9 is no such
// kind: the opener is registered and runs, but gives one message and opens no form.
TEST_F(SummaryViewRun, AnUnknownSetTypeOpensNoForm) {
    app::FormOpeners openers;
    RegisterResultForms(nullptr, context, prompt, openers);
    ASSERT_TRUE(openers.Has("PlotGenerator"));
    ASSERT_TRUE(openers.Has("PlotAZR"));
    app::FormRequest request;
    request.form = "PlotAZR";
    request.members = {{"setType", "9"}};
    openers.Open(request, prompt);
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"Error Occured. Wrong Type for Plotting."});
}

// Replays two generator blocks without a form: a plot of one named unit and a summary of every
// unit. Charts and log are the places where the outcome shows.
TEST_F(SummaryViewRun, GeneratorBlocksReplayByUnitName) {
    SummaryViewForm form(nullptr, context, prompt, charts, {});
    ASSERT_EQ(form.Model().Available().size(), 2u);
    const std::string unit = form.Model().Available()[0].cells[0];
    app::ReplayLog log(context.CasePath + "/OutputRecording_Log.txt");
    app::ReplayContext replay{log};
    app::AutoSettings s;
    s.blockType = "Generator";
    s.year = 2020;
    s.startDate = OleDateTime(2020, 1, 1);
    s.endDate = OleDateTime(2020, 1, 2);
    s.mcTrial = "1";
    s.exportKind = "Plot";
    s.variables = {"Generation (MWh)"};
    // The first item is marked "yes" in small letters and is still plotted. The second names a
    // unit that the case lacks; it is left out and the block goes on.
    s.items = {unit + ",yes", "Gone,Yes"};
    s.outputPath = context.CasePath + "/Generator_01012020-000000.bmp";
    app::ReplayGenerator(s, replay, context, prompt, charts);
    ASSERT_EQ(charts.shown.size(), 1u) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    EXPECT_EQ(charts.shown[0].names, std::vector<std::string>{unit});  // "Gone" skipped
    // The block's file name travels with the request, which is how the chart gets written to a
    // file during a replay.
    EXPECT_EQ(charts.shown[0].outputPath, s.outputPath);
    // An hourly export of every unit to the block's file.
    s.exportKind = "Yearly";
    s.items = {"ALL"};
    s.outputPath = context.CasePath + "/Replayed_Generator_2020.csv";
    app::ReplayGenerator(s, replay, context, prompt, charts);
    EXPECT_TRUE(std::filesystem::exists(s.outputPath));
    // The log was shared by both blocks, so this covers the skipped unit too: it does not count as
    // a problem.
    EXPECT_FALSE(log.Problems());
}

// Looks the blocks up by their type name in the registry and runs them with the same settings but
// for type and file name.
TEST_F(SummaryViewRun, AggregateBlocksReplayWithTheirKind) {
    app::ReplayRegistry registry;
    app::RegisterElementReplays(registry, context, prompt, charts);
    // A combined area/region has no block of its own to replay.
    EXPECT_EQ(registry.Find("CombinedAreaRegion"), nullptr);
    for (const char* type : {"Area", "Region", "System"}) {
        SCOPED_TRACE(type);
        ASSERT_NE(registry.Find(type), nullptr);
        app::ReplayLog log(context.CasePath + "/OutputRecording_Log.txt");
        app::ReplayContext replay{log};
        app::AutoSettings s;
        s.blockType = type;
        s.year = 2020;
        s.startDate = OleDateTime(2020, 1, 1);
        s.endDate = OleDateTime(2020, 1, 2);
        s.mcTrial = "1";
        s.exportKind = "Hourly";
        s.variables = {"Generation (MWh)"};
        s.items = {"ALL"};
        s.outputPath = context.CasePath + "/Replayed_" + type + ".csv";
        (*registry.Find(type))(s, replay);
        EXPECT_FALSE(log.Problems()) << log.Lines().front();
        // A kind without elements in the run writes no file. In that case there must be a message
        // that says so, and the loop goes on with the next type.
        if (!std::filesystem::exists(s.outputPath)) {
            EXPECT_FALSE(prompt.Messages().empty());  // a kind the run wrote no element of tells so
            continue;
        }
        EXPECT_EQ(ReadLines(s.outputPath).size(), 5u + 48u);
    }
}

// A number of a CSV field; a failure naming the text when it is none.
double Number(const std::string& text) {
    // strtod leaves `end` at the first character it could not use, so "12.5x" is reported although
    // 12.5 was read, and the empty text is reported separately. The failure does not stop the
    // test; the value read so far is returned.
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') ADD_FAILURE() << "not a number: \"" << text << "\"";
    return v;
}

// Splits at commas without regard to quotes. A comma at the end adds no empty field: "a,b," gives
// two fields.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string c; std::getline(in, c, ',');) out.push_back(c);
    return out;
}

// Goes the way of a user: finds the menu entry, opens the form it names and reads the title. The
// caption and members of the entry are passed on, so the area and system entries can open the same
// form with different kinds.
TEST_F(SummaryViewRun, EndToEndMenusOpenBothForms) {
    app::FormOpeners openers;
    RegisterResultForms(nullptr, context, prompt, openers);
    const std::pair<const char*, std::string> menus[] = {{"mnuPlotGenerator", "Generator Variable Plot and Report"},
                                                         {"mnuAreaSummary", "Area : Variable Plot and Report"},
                                                         {"mnuSystemSummary", "System : Variable Plot and Report"}};
    for (const auto& [id, title] : menus) {
        SCOPED_TRACE(id);
        const app::MenuEntry* entry = app::FindMenuEntry(id);
        ASSERT_NE(entry, nullptr);
        std::string shown;
        // Started before Open, which does not return while the modal form is up. The timer fires
        // inside the form's own event loop, notes the title and closes the form; without it the
        // test would wait there.
        QTimer::singleShot(100, [&shown] {
            if (QWidget* form = QApplication::activeModalWidget()) {
                shown = form->windowTitle().toStdString();
                form->close();
            }
        });
        ASSERT_TRUE(openers.Open({entry->form, entry->caption, entry->members}, prompt));
        EXPECT_EQ(shown, title);
    }
}

// Compares what the forms show and export with the values read straight from the run's files. It
// checks the average LMP in the list, the hourly generation, its total in the study summary and,
// last, the same energy in the system's summary.
TEST_F(SummaryViewRun, EndToEndListsAndExportsEqualTheResultFiles) {
    SummaryViewForm form(nullptr, context, prompt, charts, [this](const std::string& p) { opened.push_back(p); });
    const app::ExpandedVariables vars = app::ReadExpandedVariables(context.CasePath, app::ExpandedKind::Generator);
    app::GeneratorFile file;
    std::string error;
    ASSERT_TRUE(file.Open(context.CasePath + "/HourlyGenerator_2020.bin", vars, error)) << error;
    std::vector<float> averages;
    // The averages of trial 1, one per unit in the order of the result file's directory.
    ASSERT_TRUE(app::ReadAverageLmps(context.CasePath + "/SummaryGenerator_2020.bin", 1, averages, error)) << error;
    // "AvgLMP" shows the summary file's value of each unit.
    for (const auto& r : form.Model().Available())
        for (std::size_t u = 0; u < file.Units().size(); ++u)
            if (::TrimCopy(file.Units()[u].name) == r.cells[0])
                EXPECT_NEAR(std::strtod(r.cells[6].c_str(), nullptr), averages[u], 0.006) << r.cells[0] << " " << r.cells[6];

    form.Lists()->AddAllButton()->click();
    const auto selected = form.Model().Selected();
    CheckOnly(form, {4});
    const std::string out = context.CasePath + "/EndToEnd_Generation.csv";
    prompt.QueuePath(out);
    form.ExportButton()->click();
    const auto lines = ReadLines(out);
    ASSERT_EQ(lines.size(), 5u + 48u);
    // The list may hold the units in another order than the file, so each export column is matched
    // with its directory unit by name.
    std::vector<std::size_t> unitOf;  // directory unit of each column
    for (const auto& r : selected)
        for (std::size_t u = 0; u < file.Units().size(); ++u)
            if (::TrimCopy(file.Units()[u].name) == r.cells[0]) unitOf.push_back(u);
    // Equal sizes mean that each selected name was found once; a missing or doubled name would
    // shift the columns that follow.
    ASSERT_EQ(unitOf.size(), selected.size());
    std::vector<double> hourlySums(selected.size());
    for (long l = 0; l < 48; ++l) {
        float price = 0;
        std::vector<float> record;
        ASSERT_TRUE(file.ReadRecord(l, price, record, error)) << error;
        const auto f = Fields(lines[5 + static_cast<std::size_t>(l)]);
        // Date, hour and time of use come first, then one value per unit.
        ASSERT_EQ(f.size(), 3 + selected.size());
        for (std::size_t c = 0; c < selected.size(); ++c) {
            // The file counts its variables from 1 and the boxes count from 0, so variable 5 is
            // the box 4 checked above.
            const float v = file.Value(record, static_cast<std::int64_t>(unitOf[c]), 5);
            // The tolerance grows with the value, since a float holds about seven digits: 250 MWh
            // may differ by 0.00025. The fixed part covers values at or near zero.
            EXPECT_NEAR(Number(f[3 + c]), v, std::fabs(v) * 1e-6 + 1e-6) << lines[5 + l];
            // Summed as double, so that adding 48 floats does not bring in a rounding error of its
            // own.
            hourlySums[c] += v;
        }
    }
    // The study's generation of each unit is the sum of its hours.
    const std::string study = context.CasePath + "/EndToEnd_Study.csv";
    prompt.QueuePath(study);
    form.StudyButton()->click();
    const auto rows = ReadLines(study);
    double units = 0;
    for (std::size_t c = 0; c < selected.size(); ++c) {
        // The unit's name stands in several blocks of the file; find_if stops at the first row,
        // which has the totals.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& l) {
            return l.rfind(selected[c].cells[0] + ",", 0) == 0;
        });
        ASSERT_NE(row, rows.end());
        const double total = Number(Fields(*row).at(16));  // "Total Gen (MWh)"
        EXPECT_NEAR(total, hourlySums[c], 1e-6 * std::fabs(hourlySums[c]) + 1e-6);
        // Adds up the units' totals for the comparison with the system at the end.
        units += total;
    }
    // The system's study generation: the same energy within the 2-decimal
    // rounding of its hours.
    SummaryViewForm systemForm(app::AggregateKindOf(4), context, prompt, charts,
                           [this](const std::string& p) { opened.push_back(p); });
    const std::string systemStudy = context.CasePath + "/EndToEnd_SystemStudy.csv";
    prompt.QueuePath(systemStudy);
    // Nothing is added to the selection first, because the system form opens with its one element
    // selected.
    systemForm.StudyButton()->click();
    // The aggregate rows have their name in cell 1, where the generator rows have it in cell 0.
    const std::string name = systemForm.Model().Selected().at(0).cells[1];
    const auto systemRows = ReadLines(systemStudy);
    const auto row = std::find_if(systemRows.begin(), systemRows.end(),
                                  [&](const std::string& l) {
                                      // The element's row, not the header that starts with the kind's name.
                                      return l.rfind(name + ",", 0) == 0 && l.find("Average LMP") == std::string::npos;
                                  });
    ASSERT_NE(row, systemRows.end());
    // Each hour of the system may be off by half of 0.01, so 48 hours allow 48 x 0.005 = 0.24 MWh.
    EXPECT_NEAR(Number(Fields(*row).at(7)), units, 48 * 0.005 + 1e-6);
}

// Records a plot and two exports as the buttons are pressed, then runs the recorded text as a
// macro and expects the same files again. This ties the format that the forms write to the one
// that the replay reads.
TEST_F(SummaryViewRun, RecordedBlocksReplayToTheSameFiles) {
    // Shared with the context, so the text can still be read after the context has let go of the
    // stream.
    auto stream = std::make_shared<std::ostringstream>();
    context.IsRecording = true;
    context.RecordingStream = stream;
    {
        SummaryViewForm units(nullptr, context, prompt, charts, {});
        units.Lists()->AddAllButton()->click();
        CheckOnly(units, {4});
        units.PlotButton()->click();
        prompt.QueuePath(context.CasePath + "/Recorded_Units.csv");
        units.ExportButton()->click();
        prompt.QueuePath(std::nullopt);  // a cancelled dialog records nothing
        units.YearlyButton()->click();
        SummaryViewForm areas(app::AggregateKindOf(3), context, prompt, charts, {});
        areas.Lists()->AddAllButton()->click();
        prompt.QueuePath(context.CasePath + "/Recorded_Regions.csv");
        areas.ExportButton()->click();
    }
    // Switched off before the replay, so that the replayed blocks are not recorded in turn.
    context.IsRecording = false;
    context.RecordingStream.reset();
    const std::string macro = stream->str();
    EXPECT_EQ(macro.find("<Generator Start>"), 0u);
    EXPECT_NE(macro.find("\t@Export:\r\n\t\tPlot\r\n"), std::string::npos);
    // The yearly summary was cancelled in its dialog, so its word must not turn up anywhere in the
    // macro.
    EXPECT_EQ(macro.find("Yearly"), std::string::npos);
    EXPECT_NE(macro.find("<Region Start>"), std::string::npos);
    EXPECT_NE(macro.find("\t@Export Hourly Value For All Trials:\r\n\t\tFalse\r\n"), std::string::npos);

    // The macro again: the same files, written without dialogs.
    const std::string units = context.CasePath + "/Recorded_Units.csv";
    const std::string combined = context.CasePath + "/Recorded_Regions.csv";
    const std::string before = ReadLines(units).at(4) + ReadLines(combined).at(4);
    // Deleted, so that finding the files again proves that the replay wrote them.
    std::filesystem::remove(units);
    std::filesystem::remove(combined);
    {
        // The block closes the stream, so the macro is complete on disk before it is run.
        std::ofstream out(context.CasePath + "/Recorded.rec", std::ios::binary);
        out << macro;
    }
    app::ReplayRegistry registry;
    app::RegisterElementReplays(registry, context, prompt, charts);
    const std::size_t shown = charts.shown.size();
    EXPECT_TRUE(app::RunAutomaticOutput(context, registry, context.CasePath + "/Recorded.rec", false));
    // The macro holds one plot, that of the units, so one more request is expected; the exports
    // add none.
    EXPECT_EQ(charts.shown.size(), shown + 1);
    ASSERT_TRUE(std::filesystem::exists(units));
    ASSERT_TRUE(std::filesystem::exists(combined));
    EXPECT_EQ(ReadLines(units).at(4) + ReadLines(combined).at(4), before);
}

TEST_F(SummaryViewRun, Screenshot_PlotGenerator) {
    SummaryViewForm form(nullptr, context, prompt, charts, {});
    form.Lists()->AddAllButton()->click();
    ShowForScreenshot(form, "PlotGenerator");
    form.close();
}

TEST_F(SummaryViewRun, Screenshot_PlotAZR) {
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts, {});
    ShowForScreenshot(form, "PlotAZR");
    form.close();
}

TEST_F(SummaryViewRun, Screenshot_PlotAZRSystem) {
    SummaryViewForm form(app::AggregateKindOf(4), context, prompt, charts, {});
    ShowForScreenshot(form, "PlotAZR_System");
    form.close();
}

// ---- three Monte Carlo trials ----

class SummaryViewMonteCarlo : public SummaryViewRun {
protected:
    // Hides the function of the base suite, so these tests run on their own case with three
    // trials. The run is made once for the whole suite because it is the slow part.
    static void SetUpTestSuite() { mcBuilder = BuildAndRunTwoDays(3, mcExitCode); }
    static void TearDownTestSuite() {
        delete mcBuilder;
        mcBuilder = nullptr;
    }
    // Replaces the base fixture's SetUp and points the context at the three-trial case. If the
    // engine run failed, the ASSERT here keeps GoogleTest from starting the test body.
    void SetUp() override {
        ASSERT_EQ(mcExitCode, 0);
        context.CasePath = mcBuilder->Folder();
        context.CaseName = "TwoDaysMC";
        context.CaseConnection.Open(mcBuilder->DatabasePath(), db::OpenMode::ReadOnly);
    }
    // Chooses trial "All" as the user does.
    static void ChooseAll(SummaryViewForm& form) {
        // setCurrentIndex changes the entry but does not send `activated`, which Qt reserves for
        // choices made by the user. The signal is therefore sent by hand so that the form reacts.
        QComboBox* trial = form.Study()->TrialBox();
        const int i = trial->findText("All");
        // Leaves just this helper when the entry is missing; the calling test goes on with the
        // trial it had.
        ASSERT_GE(i, 0);
        trial->setCurrentIndex(i);
        emit trial->activated(i);
    }
    static CaseBuilder* mcBuilder;
    static int mcExitCode;
};
CaseBuilder* SummaryViewMonteCarlo::mcBuilder = nullptr;
// Starts as a failure value, so that SetUp refuses to go on unless the run has reported 0.
int SummaryViewMonteCarlo::mcExitCode = -1;

// Under "All" there is no single series to plot, so the form swaps the plot button for the
// statistics and allows one variable. The test checks the buttons, a box that is not offered, and
// the refusal of a second variable.
TEST_F(SummaryViewMonteCarlo, TrialAllSwitchesTheChartOffAndTheStatisticsOn) {
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts, {});
    EXPECT_FALSE(form.HistogramButton()->isEnabled());
    ChooseAll(form);
    EXPECT_FALSE(form.PlotButton()->isEnabled());
    EXPECT_TRUE(form.HistogramButton()->isEnabled());
    // Capacity variables are not offered for all trials.
    EXPECT_FALSE(form.Variables()->VariableBox(12)->isEnabled());
    // A second variable is refused under "All".
    form.Variables()->VariableBox(4)->click();
    EXPECT_EQ(prompt.Messages().back(), "Only one variable can be selected with Monte Carlo 'All'.");
    EXPECT_EQ(form.Options().CheckedCount(), 1);
}

// "All" with two variables checked is refused: the list goes back to the
// first trial and takes the focus.
TEST_F(SummaryViewMonteCarlo, TrialAllWithTwoVariablesGoesBackWithTheFocus) {
    // Shown and activated, because QApplication::focusWidget, used below, knows of a focus widget
    // only in an active window.
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts, {});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Variables()->VariableBox(4)->click();
    // One box is checked when the form opens, and the click on box 4 makes it two. With a single
    // trial this is still allowed.
    ASSERT_EQ(form.Options().CheckedCount(), 2);
    ChooseAll(form);
    EXPECT_EQ(prompt.Messages().back(), "Only one variable can be selected with Monte Carlo 'All'.");
    EXPECT_EQ(form.Study()->TrialBox()->currentText(), "1");
    EXPECT_EQ(QApplication::focusWidget(), form.Study()->TrialBox());
    EXPECT_TRUE(form.PlotButton()->isEnabled());
}

// The average LMP belongs to one trial, so the column shows "NA" under "All" and values once a
// single trial is chosen. The update button is pressed after each change, so the lists are read
// again for that trial.
TEST_F(SummaryViewMonteCarlo, AverageLmpOfTheChosenTrialOrNone) {
    SummaryViewForm form(nullptr, context, prompt, charts, {});
    ChooseAll(form);
    form.UpdateButton()->click();
    ASSERT_FALSE(form.Model().Available().empty());
    for (const auto& r : form.Model().Available()) EXPECT_EQ(r.cells[6], "NA");
    QComboBox* trial = form.Study()->TrialBox();
    trial->setCurrentIndex(1);
    // Sent by hand for the same reason as in ChooseAll: changing the index in code does not count
    // as the user's choice.
    emit trial->activated(1);
    form.UpdateButton()->click();
    for (const auto& r : form.Model().Available()) EXPECT_NE(r.cells[6], "NA");
}

// Presses the three statistics buttons for one area and one variable and looks at the charts and
// files they leave. Then the variable is taken away and the three refusals are compared.
TEST_F(SummaryViewMonteCarlo, StatisticsButtonsChartOneMarkedArea) {
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts, {});
    form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    form.Lists()->AddButton()->click();
    ChooseAll(form);
    CheckOnly(form, {4});  // generation, summed over the hours
    form.HistogramButton()->click();
    ASSERT_EQ(charts.shown.size(), 1u) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    EXPECT_EQ(charts.shown[0].mainTitle, "Histogram of Monte Carlo Simulation");
    EXPECT_EQ(charts.shown[0].NumPlot(), 2);
    const std::string name = form.Model().Selected()[0].cells[1];
    // The file is named after the area, with its name first turned into a text that fits a file
    // name.
    EXPECT_TRUE(std::filesystem::exists(context.CasePath + "/" + app::FileNameText(name) + "_Histogram.csv"));
    form.StatisticsButton()->click();
    ASSERT_EQ(charts.shown.size(), 2u);
    // Six curves over the 48 hours, where the histogram had two.
    EXPECT_EQ(charts.shown[1].NumPlot(), 6);
    EXPECT_EQ(charts.shown[1].DataPoints(), 48);
    form.VariationButton()->click();
    ASSERT_EQ(charts.shown.size(), 3u);
    const auto variation = ReadLines(context.CasePath + "/MC_Variation.csv");
    EXPECT_EQ(variation.size(), 4u);  // header and three trials
    // No variable: the histogram and the statistics say so after their
    // prefix, the variation without it.
    CheckOnly(form, {});
    const std::pair<QPushButton*, std::string> says[] = {
        {form.HistogramButton(), "Error Occured. Err=No variable is selected."},
        {form.StatisticsButton(), "Error Occured. Err=No variable is selected."},
        {form.VariationButton(), "No variable is selected."}};
    for (const auto& [button, text] : says) {
        button->click();
        ASSERT_FALSE(prompt.Messages().empty());
        EXPECT_EQ(prompt.Messages().back(), text);
    }
    // Still the three charts from before, so the refused presses opened none.
    EXPECT_EQ(charts.shown.size(), 3u);
}

// With no variable checked the read fails under the hourglass: each box
// comes while the pointer is busy.
TEST_F(SummaryViewMonteCarlo, NoVariableFailsUnderTheHourglass) {
    // Notes with each message whether the pointer was busy at that moment, which is over by the
    // time the click returns. It takes the place of the fixture's prompt.
    tq::test::PointerPrompt pointerPrompt;
    SummaryViewForm form(app::AggregateKindOf(1), context, pointerPrompt, charts, {});
    form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    form.Lists()->AddButton()->click();
    ChooseAll(form);
    CheckOnly(form, {});
    const std::pair<QPushButton*, std::string> says[] = {
        {form.HistogramButton(), "Error Occured. Err=No variable is selected."},
        {form.StatisticsButton(), "Error Occured. Err=No variable is selected."},
        {form.VariationButton(), "No variable is selected."}};
    for (const auto& [button, text] : says) {
        // Emptied before each press, so the comparison below covers the one message of this
        // button.
        pointerPrompt.shown.clear();
        button->click();
        EXPECT_EQ(pointerPrompt.shown, (std::vector<std::pair<std::string, bool>>{{text, true}}));
        // After the refusal the override cursor must be gone again; one left behind would keep the
        // whole application under the hourglass.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(charts.shown.empty());
}

// The statistics take the trial "All" in any letter case, as a replayed
// block may write it.
TEST_F(SummaryViewMonteCarlo, StatisticsTakeAllInAnyLetterCase) {
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts, {});
    form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    form.Lists()->AddButton()->click();
    ChooseAll(form);
    CheckOnly(form, {4});
    // Written into the options directly, since the list itself offers the entry as "All".
    form.Options().trial = "all";
    // Three presses and three charts: each of the procedures has to accept the spelling on its
    // own.
    for (QPushButton* b : {form.HistogramButton(), form.StatisticsButton(), form.VariationButton()}) b->click();
    EXPECT_EQ(charts.shown.size(), 3u) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
}

// The statistics keep the hourglass from the reading on: the histogram and
// the hourly statistics open their charts with the normal pointer, the
// variation's chart opens under the hourglass; a run without a variable is
// told under it, and every press leaves the normal pointer.
TEST_F(SummaryViewMonteCarlo, StatisticsPointerAtTheirBoxesAndCharts) {
    // Notes the pointer first and then hands the call on, so the scripted answers and the message
    // list keep working as usual.
    struct PointerPrompt : app::ScriptedPrompt {
        std::vector<bool> busy;
        app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                                  const std::string& title) override {
            busy.push_back(QApplication::overrideCursor() != nullptr);
            return ScriptedPrompt::MessageBox(text, buttons, icon, title);
        }
    } boxes;
    // The same for charts: the pointer is noted when the chart opens, and the request is still
    // recorded.
    struct PointerCharts : app::RecordedChartWindows {
        std::vector<bool> busy;
        void Show(const app::PlotRequest& request) override {
            busy.push_back(QApplication::overrideCursor() != nullptr);
            RecordedChartWindows::Show(request);
        }
    } shown;
    // Uses the two local recorders and not the fixture's prompt and charts, which would not see
    // the pointer.
    SummaryViewForm form(app::AggregateKindOf(1), context, boxes, shown, {});
    form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    form.Lists()->AddButton()->click();
    ChooseAll(form);
    CheckOnly(form, {4});
    const std::vector<QPushButton*> buttons = {form.HistogramButton(), form.StatisticsButton(),
                                               form.VariationButton()};
    for (QPushButton* b : buttons) {
        b->click();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << b->text().toStdString();
    }
    // In the order of the buttons: histogram, hourly statistics, variation.
    EXPECT_EQ(shown.busy, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(boxes.busy.empty()) << boxes.Messages().back();
    CheckOnly(form, {});
    for (QPushButton* b : buttons) {
        b->click();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << b->text().toStdString();
    }
    EXPECT_EQ(boxes.Messages(), (std::vector<std::string>{"Error Occured. Err=No variable is selected.",
                                                          "Error Occured. Err=No variable is selected.",
                                                          "No variable is selected."}));
    EXPECT_EQ(boxes.busy, (std::vector<bool>{true, true, true}));
    // The count has not moved since the first loop, so the second one charted nothing.
    EXPECT_EQ(shown.shown.size(), 3u);
}

// With "All" the bar counts trials, so it ends at 3 and not at 48. The area form is checked for
// its statistics and its export, then the generator form for its export, which has a second pass.
TEST_F(SummaryViewMonteCarlo, UnderAllTheBarsCountTrials) {
    {
        SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts,
                             [this](const std::string& p) { opened.push_back(p); });
        form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
        form.Lists()->AddButton()->click();
        ChooseAll(form);
        CheckOnly(form, {4});
        for (QPushButton* b : {form.HistogramButton(), form.StatisticsButton(), form.VariationButton()}) {
            SCOPED_TRACE(b->text().toStdString());
            BarTrace t(form.ChartProgress());
            b->click();
            t.ExpectRanTo(3);
        }
        BarTrace t(form.ChartProgress());
        // The export asks whether the values of each trial are wanted too. The answer and the path
        // are both queued before the click, since both are needed while it is handled.
        prompt.QueueAnswer(app::MsgResult::No);
        prompt.QueuePath(context.CasePath + "/HourlyData_Area_2020_All.csv");
        form.ExportButton()->click();
        ASSERT_FALSE(opened.empty());
        t.ExpectRanTo(3);
    }
    SummaryViewForm form(nullptr, context, prompt, charts, [this](const std::string& p) { opened.push_back(p); });
    form.Lists()->AddAllButton()->click();
    ChooseAll(form);
    CheckOnly(form, {4});
    BarTrace t(form.ExportProgress());
    prompt.QueueAnswer(app::MsgResult::No);
    prompt.QueuePath(context.CasePath + "/HourlyData_Generator_2020_All_bar.csv");
    form.ExportButton()->click();
    ASSERT_EQ(opened.back(), context.CasePath + "/HourlyData_Generator_2020_All_bar.csv");
    // Cleared, the three trials read, then the 48 hours of statistics.
    std::vector<int> expected = {1, 2, 3};
    for (int l = 1; l <= 48; ++l) expected.push_back(l);
    std::vector<int> seen = t.values;
    // A value of -1 at the front comes from clearing the bar. It is dropped if present, so the
    // comparison starts with the first trial.
    if (!seen.empty() && seen.front() == -1) seen.erase(seen.begin());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(form.ExportProgress()->maximum(), 48);
    EXPECT_TRUE(form.ExportProgress()->isHidden());
}

// One export writes two files here: the statistics under the chosen name and, because the question
// is answered with Yes, the values of the separate trials under an automatic name in the case
// folder.
TEST_F(SummaryViewMonteCarlo, AllTrialsExportsStatisticsAndEveryTrial) {
    SummaryViewForm form(nullptr, context, prompt, charts, [this](const std::string& p) { opened.push_back(p); });
    form.Lists()->AddAllButton()->click();
    ChooseAll(form);
    CheckOnly(form, {4});
    prompt.QueueAnswer(app::MsgResult::Yes);  // every trial's values too
    const std::string out = context.CasePath + "/HourlyData_Generator_2020_All.csv";
    prompt.QueuePath(out);
    form.ExportButton()->click();
    ASSERT_EQ(opened, std::vector<std::string>{out}) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    // One leading line more than in the export of a single trial, which has five.
    EXPECT_EQ(ReadLines(out).size(), 6u + 48u);
    const auto perTrial = ReadLines(context.CasePath + "/" + app::PerTrialFileName("Generator", "Generation (MWh)"));
    ASSERT_GE(perTrial.size(), 2u);
    // The three trials appear twice, once for each of the two units. The comma at the end is part
    // of the line.
    EXPECT_EQ(perTrial[1], "Trial,T1,T2,T3,T1,T2,T3,");
}

// The same pair of files from a replayed block, where exportAllTrials answers the question that
// the form would ask. Unserved load adds a third file with its own statistics.
TEST_F(SummaryViewMonteCarlo, AnAreaBlockUnderAllWritesStatisticsAndEveryTrial) {
    app::ReplayLog log(context.CasePath + "/OutputRecording_Log.txt");
    app::ReplayContext replay{log};
    app::AutoSettings s;
    s.blockType = "Area";
    s.year = 2020;
    s.startDate = OleDateTime(2020, 1, 1);
    s.endDate = OleDateTime(2020, 1, 2);
    s.mcTrial = "All";
    s.exportKind = "Hourly";
    s.exportAllTrials = true;
    s.variables = {"Unserved Load (MWh)"};
    s.items = {"ALL"};
    s.outputPath = context.CasePath + "/Replayed_Area_All.csv";
    app::ReplayAggregate(s, replay, context, prompt, charts);
    ASSERT_TRUE(std::filesystem::exists(s.outputPath)) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    EXPECT_EQ(ReadLines(s.outputPath).size(), 6u + 48u);
    // The every-trial file carries the automatic file's name part.
    EXPECT_TRUE(std::filesystem::exists(context.CasePath + "/Area_MC_All_Unserved Load _Replayed_Area_All.csv"));
    EXPECT_TRUE(std::filesystem::exists(context.CasePath + "/Unserved_Load_Stat_Area.csv"));
}

TEST_F(SummaryViewMonteCarlo, InteractiveUnservedLoadUnderAllOpensTheIndicesThenTheStatistics) {
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts,
                         [this](const std::string& p) { opened.push_back(p); });
    form.Lists()->AddAllButton()->click();
    ChooseAll(form);
    CheckOnly(form, {8});  // "Unserved Load (MWh)"
    prompt.QueueAnswer(app::MsgResult::No);
    const std::string out = context.CasePath + "/HourlyData_Area_2020_All.csv";
    prompt.QueuePath(out);
    form.ExportButton()->click();
    // The order counts: the file of the indices is opened first and the exported statistics after
    // it.
    EXPECT_EQ(opened, (std::vector<std::string>{context.CasePath + "/Unserved_Load_Stat_Area.csv", out}))
        << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    // The area has no load profile: its indices fail with a line break
    // between the heading and the description.
    ASSERT_EQ(prompt.Messages().size(), 2u);
    // The start of the message is compared, up to and including the line break; the description
    // after it may differ.
    EXPECT_TRUE(prompt.Messages()[1].starts_with("Reliability indices calculation error: \r\n")) << prompt.Messages()[1];
    EXPECT_EQ(prompt.Shown().back().icon, app::MsgIcon::Critical);
}

// The fixture records the chart and shows no window, so a plot window is built from the recorded
// request to take the picture.
TEST_F(SummaryViewMonteCarlo, Screenshot_HistogramOfThreeTrials) {
    SummaryViewForm form(app::AggregateKindOf(1), context, prompt, charts, {});
    form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    form.Lists()->AddButton()->click();
    ChooseAll(form);
    CheckOnly(form, {4});
    form.HistogramButton()->click();
    ASSERT_EQ(charts.shown.size(), 1u);
    PlotWindow window(charts.shown[0], prompt);
    ShowForScreenshot(window, "PlotAZR_Histogram");
    window.close();
}

}  // namespace
}  // namespace tq::ui
