// The interface, nomogram, contingency and phase shifter forms on small
// written result files: each lists its elements, charts them with their
// limits, and is shown with its chart for the screenshots.
#include <unistd.h>

#include <filesystem>
#include <vector>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "../../results/ResultFixture.h"
#include "../Screenshot.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/ui/results/ElementViewForm.h"
#include "app/ui/results/ElementWidgets.h"
#include "app/ui/results/PlotWindow.h"

namespace tq::ui {
namespace {

// Builds a tiny case by hand and drives the result forms over it. For each test the fixture fills
// an in-memory database and writes binary result files into a temporary folder, one element per
// file. A test then constructs a form on the shared context, clicks its real buttons, and reads
// back the lists, the captions, the prompt's messages and the charts, which are recorded instead
// of opened. Tables and files must be in place before a form is constructed, because the form
// fills its lists then. Later changes to the result files show up after a press of the refresh
// button.
class WrittenResults : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folder; a
        // leftover from an earlier process with the same id is removed first.
        dir = std::filesystem::temp_directory_path() / ("tq_elementforms_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        context.CasePath = dir.string();
        context.CaseName = "Written";
        // An in-memory database lives as long as its connection, so rows a test inserts or deletes
        // are gone after TearDown and the next test starts from these tables again.
        context.CaseConnection.Open(":memory:", db::OpenMode::Create);
        // The ids here have to agree with those in the binary files below: interface 5, buses 101
        // to 103, and the contingency name "Loss of A".
        context.CaseConnection.ExecuteScript(
            "CREATE TABLE Region(RegionID INTEGER, RegionName TEXT);"
            "CREATE TABLE LoadArea(LoadAreaID INTEGER, LoadAreaName TEXT, RegionID INTEGER);"
            "CREATE TABLE Bus(BusID INTEGER, Name TEXT, LoadAreaID INTEGER);"
            "CREATE TABLE Branch(BranchID INTEGER, FromBus INTEGER, ToBus INTEGER, CKT TEXT);"
            "CREATE TABLE Interface(InterfaceID INTEGER, InterfaceName TEXT);"
            "CREATE TABLE Contingency(ID INTEGER, Name TEXT, Active INTEGER);"
            "CREATE TABLE Holiday(Date TEXT);"
            "CREATE TABLE SimulationControl(ParameterID INTEGER, Name TEXT, Value INTEGER);"
            "INSERT INTO Region VALUES (1,'R1');"
            "INSERT INTO LoadArea VALUES (3,'North',1);"
            "INSERT INTO Bus VALUES (101,'A',3),(102,'B',3),(103,'C',3);"
            "INSERT INTO Branch VALUES (7,101,102,'1'),(8,102,103,'1');"
            "INSERT INTO Interface VALUES (5,'North-South');"
            "INSERT INTO Contingency VALUES (1,'Loss of A',1);");
        // The study is the single day 1/1/2012, which is why each file below carries that day in
        // its header, 2012 in its name and 24 hourly records.
        app::testing::WriteText((dir / "SimulationControl.txt").string(),
                                app::testing::ControlText(0, 1, "1/1/2012", "1/1/2012"));
        const auto hour = [](int r) { return static_cast<float>(r); };
        app::testing::ResultBytes i;
        i.Header(2012, 1, 1, 2012, 1, 1).I32(1).Named(5, "North-South");
        // The flow climbs from 300 to 415 while the upper limit drops from 400 to 350 at hour 12.
        // At hour 11 it is 355 under 400, at hour 12 it is 360 over 350, so the curves cross at
        // the step.
        for (int r = 0; r < 24; ++r) i.Floats({300 + 5 * hour(r), 2, 0, 0, r < 12 ? 400.0f : 350.0f, -380});
        i.Save((dir / "HourlyInterface_2012.bin").string());
        app::testing::ResultBytes n;
        n.Header(2012, 1, 1, 2012, 1, 1).I32(1).Nomogram(1, "Import", 500);
        // The value runs from 400 to 469 and the limit steps from 500 to 460 at hour 8. The value
        // meets the limit at hour 20 (460) and passes it at hour 21 (463).
        for (int r = 0; r < 24; ++r) n.Floats({400 + 3 * hour(r), 1, 0, r < 8 ? 500.0f : 460.0f});
        n.Save((dir / "HourlyNomogram_2012.bin").string());
        app::testing::ResultBytes s;
        s.Header(2012, 1, 1, 2012, 1, 1).I32(1).I32(101).I32(102).Field("1", 2).F32(30).F32(-30).F32(200).F32(-200);
        // The first value goes from -20 to 26 and is zero at hour 10, so the chart has to cover
        // both signs.
        for (int r = 0; r < 24; ++r) s.Floats({-20 + 2 * hour(r), 150, 10, 20});
        s.Save((dir / "HourlyShifter_2012.bin").string());
        app::testing::ResultBytes c;
        c.Header(2012, 1, 1, 2012, 1, 1).I32(1).I32(1).I32(1);
        // The contingency takes out 101-102; the line that follows, 102-103, is the one its list
        // row stands for, as the selection file in the filter test shows.
        c.I32(1).Field("Loss of A", 255).I32(1).I32(101).I32(102).Field("1", 2).I32(1);
        c.I32(102).I32(103).Field("1", 2).F32(120);
        // The flow runs from 60 to 106 and stays below the 120 written with the line.
        for (int r = 0; r < 24; ++r) c.Floats({60 + 2 * hour(r), 0, 0});
        c.Save((dir / "HourlyContingency_2012.bin").string());
    }
    void TearDown() override {
        context.CaseConnection.Close();
        std::filesystem::remove_all(dir);
    }
    // Opens the form, selects every element, charts the first with its
    // limit, and shows form and chart.
    void ChartAndShow(app::ElementKind kind, const char* name, int curves) {
        ElementViewForm form(kind, context, prompt, charts, {});
        // These assertions return from this helper alone, not from the calling test, so a test
        // that adds steps after the call would still run them.
        ASSERT_EQ(form.Lists()->AvailableList()->topLevelItemCount(), 1) << name;
        // Interfaces and nomograms have no filters; their refresh button stands beside the list.
        if (kind == app::ElementKind::Interface || kind == app::ElementKind::Nomogram) {
            auto* refresh = form.findChild<QPushButton*>("cmdUpdate");
            ASSERT_NE(refresh, nullptr) << name;
            // The form has not been shown yet, so isVisible() would be false for every child;
            // isVisibleTo asks whether the button would appear once the form does.
            EXPECT_TRUE(refresh->isVisibleTo(&form)) << name;
            EXPECT_EQ(refresh->text().toStdString(),
                      kind == app::ElementKind::Interface ? "Refresh Interface List" : "Refresh Nomogram List");
        }
        form.Lists()->AddAllButton()->click();
        // Sets the option state directly without clicking the box. It has to come before the plot
        // button, whose chart is expected to include the limit curves.
        form.Options().limit.checked = true;
        form.PlotButton()->click();
        // Stops before back() is called on an empty list, and prints the form's last message,
        // which usually tells why no chart came.
        ASSERT_FALSE(charts.shown.empty()) << name << (prompt.Messages().empty() ? "" : prompt.Messages().back());
        EXPECT_EQ(charts.shown.back().NumPlot(), curves) << name;
        ShowForScreenshot(form, name);
        form.close();
        PlotWindow chart(charts.shown.back(), prompt);
        ShowForScreenshot(chart, std::string(name) + "_Chart");
        chart.close();
    }
    std::filesystem::path dir;
    app::AppContext context;
    app::ScriptedPrompt prompt;
    app::RecordedChartWindows charts;
};

// Three curves: the flow with its upper and its lower limit. The nomogram below has a single limit
// and so gives two.
TEST_F(WrittenResults, Screenshot_PlotInterface) { ChartAndShow(app::ElementKind::Interface, "PlotInterface", 3); }
TEST_F(WrittenResults, Screenshot_PlotNomogram) { ChartAndShow(app::ElementKind::Nomogram, "PlotNomogram", 2); }
TEST_F(WrittenResults, Screenshot_PlotShifter) { ChartAndShow(app::ElementKind::Shifter, "PlotShifter_HVDC", 3); }
TEST_F(WrittenResults, Screenshot_PlotContingency) {
    ChartAndShow(app::ElementKind::Contingency, "PlotContingency", 3);
}


// The contingency form: its refresh button beside the contingency filter,
// which lists "ALL" and the active contingencies by name; Load Selection
// starts again from "ALL" before it takes the file's rows.
TEST_F(WrittenResults, ContingencyFilterRefreshAndLoadSelection) {
    // Two cases for the filter: "Idle" is inactive and must be left out, and "Loss of B " has a
    // trailing blank that must not reach the list. No result row belongs to "Loss of B", so
    // choosing it lists nothing.
    context.CaseConnection.ExecuteScript("INSERT INTO Contingency VALUES (2,'Idle',0),(3,'Loss of B ',1);");
    ElementViewForm form(app::ElementKind::Contingency, context, prompt, charts, {});
    auto* refresh = form.findChild<QPushButton*>("cmdUpdate");
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->text().toStdString(), "Refresh Contingency-Line List");
    EXPECT_TRUE(refresh->isVisibleTo(&form));
    for (auto* button : form.findChildren<QPushButton*>())
        EXPECT_NE(button->text().toStdString(), "Update") << button->objectName().toStdString();
    // No area or region lists, shown or hidden: the contingency filter is
    // the form's only filter.
    EXPECT_TRUE(form.findChildren<QListWidget*>().isEmpty());
    auto* filter = form.findChild<QComboBox*>("ConList");
    ASSERT_NE(filter, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < filter->count(); ++i) names.push_back(filter->itemText(i).toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"ALL", "Loss of A", "Loss of B"}));
    EXPECT_EQ(filter->currentIndex(), 0);
    QTreeWidget* available = form.Lists()->AvailableList();
    QTreeWidget* selected = form.Lists()->SelectedList();
    EXPECT_EQ(available->topLevelItemCount(), 1);
    struct Case {
        int filterIndex;
        int listed;
    };
    // The order matters. Index 2 finds no row and clears the one just selected; index 1 brings the
    // row back; index 0 then starts with that row available, so "add all" again gives the refresh
    // a selection to empty.
    for (const Case& c : {Case{2, 0}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.filterIndex);
        form.Lists()->AddAllButton()->click();
        filter->setCurrentIndex(c.filterIndex);
        refresh->click();
        EXPECT_EQ(available->topLevelItemCount(), c.listed);
        EXPECT_EQ(selected->topLevelItemCount(), 0);  // a refresh empties the selection
    }
    const std::string file = (dir / "chosen.SEL").string();
    app::testing::WriteText(file, "\"FORMAT: ContingencyName, FromBusID, ToBusID, CKT, Plot\"\r\n"
                                  "\"Loss of A\",\"102\",\"103\",\"1\",\"Yes\"\r\n");
    // "Loss of B" leaves the available list empty, so the file's row can be found only if Load
    // Selection really goes back to "ALL" first.
    filter->setCurrentIndex(2);
    refresh->click();
    // The path has to be queued before the click, since the form asks the prompt for it while
    // handling the click.
    prompt.QueuePath(file);
    form.findChild<QPushButton*>("cmdLoadSelection")->click();
    EXPECT_EQ(filter->currentText().toStdString(), "ALL");
    // The row is moved, not copied: one selected leaves none available.
    ASSERT_EQ(selected->topLevelItemCount(), 1);
    EXPECT_EQ(available->topLevelItemCount(), 0);
    // Without summary files each refresh says so; nothing else is told.
    for (const std::string& message : prompt.Messages())
        EXPECT_EQ(message, "The results are from an old version. TCC and TCH are not available.");
}

// A filter list whose table has no rows stays empty: no "All" without
// entries to choose from.
TEST_F(WrittenResults, FilterListOfAnEmptyTableStaysEmpty) {
    context.CaseConnection.ExecuteScript("DELETE FROM Region;");
    for (app::ElementKind kind : {app::ElementKind::Line, app::ElementKind::Shifter}) {
        ElementViewForm form(kind, context, prompt, charts, {});
        EXPECT_EQ(form.findChild<QListWidget*>("FromRegionList")->count(), 0);
        EXPECT_EQ(form.findChild<QListWidget*>("ToRegionList")->count(), 0);
        // At least "All" and "North". Load areas are still in their table, which shows that one
        // empty table does not affect the other filter's lists.
        ASSERT_GE(form.findChild<QListWidget*>("FromAreaList")->count(), 2);
        EXPECT_EQ(form.findChild<QListWidget*>("FromAreaList")->item(0)->text(), "All");
    }
    // The bus form has one region and one area list in place of the From/To pairs, so the rule is
    // checked on it separately.
    ElementViewForm buses(app::ElementKind::Bus, context, prompt, charts, {});
    EXPECT_EQ(buses.findChild<QListWidget*>("RegionList")->count(), 0);
    EXPECT_EQ(buses.findChild<QListWidget*>("AreaList")->item(0)->text(), "All");
}

// The summary export buttons: monthly, yearly and study on the line,
// interface, nomogram and shifter forms; the contingency form has no study
// export.
TEST_F(WrittenResults, SummaryExportButtons) {
    for (const auto kind : {app::ElementKind::Line, app::ElementKind::Interface, app::ElementKind::Nomogram,
                            app::ElementKind::Shifter, app::ElementKind::Contingency}) {
        ElementViewForm form(kind, context, prompt, charts, {});
        const bool study = kind != app::ElementKind::Contingency;
        // Compares presence with expectation in both directions: the button must exist on four of
        // the forms and must not exist at all, not even hidden, on the contingency form.
        EXPECT_EQ(form.findChild<QPushButton*>("cmdStudyExport") != nullptr, study) << form.objectName().toStdString();
        EXPECT_EQ(form.findChild<QPushButton*>("cmdMonthExport")->text(), "Monthly Export");
        EXPECT_EQ(form.findChild<QPushButton*>("cmdYearExport")->text(), "Yearly Export");
    }
}

// The shifter form: its refresh caption, no selection files, the on-peak
// pattern button, "Exit", no bus note, and the filter frame that follows
// the load-area / region choice.
TEST_F(WrittenResults, ShifterFormControls) {
    // The shifter form lists areas and regions in table order, the line
    // form by name.
    context.CaseConnection.ExecuteScript("INSERT INTO LoadArea VALUES (1,'East',1);");
    const auto items = [](QListWidget* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
        return out;
    };
    {
        ElementViewForm lines(app::ElementKind::Line, context, prompt, charts, {});
        EXPECT_EQ(items(lines.findChild<QListWidget*>("FromAreaList")),
                  (std::vector<std::string>{"All", "East", "North"}));
    }
    int patterns = 0;
    // The last argument is called when the pattern button is pressed. It captures the counter by
    // reference, so the counter is declared before the form and outlives it.
    ElementViewForm form(app::ElementKind::Shifter, context, prompt, charts, {}, nullptr, [&] { ++patterns; });
    // North (id 3) was inserted before East (id 1), so table order differs from both name order
    // and id order, and a sort by either would fail here.
    EXPECT_EQ(items(form.findChild<QListWidget*>("FromAreaList")), (std::vector<std::string>{"All", "North", "East"}));
    EXPECT_EQ(form.UpdateButton()->text(), "Refresh Shifter List");
    // The selection file buttons exist on this form too but are hidden, unlike the study export
    // button of the contingency form, which is not created.
    EXPECT_FALSE(form.findChild<QPushButton*>("cmdSaveSelection")->isVisibleTo(&form));
    EXPECT_FALSE(form.findChild<QPushButton*>("cmdLoadSelection")->isVisibleTo(&form));
    EXPECT_EQ(form.findChild<QPushButton*>("cmdExit")->text(), "Exit");
    for (auto* label : form.findChildren<QLabel*>()) EXPECT_FALSE(label->text().startsWith("Note:"));
    auto* pattern = form.findChild<QPushButton*>("cmdNewPattern");
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->text(), "New On/Off Peak Pattern");
    pattern->click();
    EXPECT_EQ(patterns, 1);
    // Each choice shows its own frame with its own lists; the other frame
    // keeps its choices while hidden.
    auto* areas = form.findChild<QListWidget*>("FromAreaList");
    auto* frame = qobject_cast<QGroupBox*>(areas->parentWidget());
    auto* regions = form.findChild<QListWidget*>("FromRegionList");
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(regions, nullptr);
    ASSERT_NE(form.findChild<QListWidget*>("ToRegionList"), nullptr);
    auto* regionFrame = qobject_cast<QGroupBox*>(regions->parentWidget());
    ASSERT_NE(regionFrame, nullptr);
    EXPECT_EQ(frame->title(), "Filter by Load Area");
    EXPECT_EQ(regionFrame->title(), "Filter by Region");
    EXPECT_TRUE(frame->isVisibleTo(&form));
    EXPECT_FALSE(regionFrame->isVisibleTo(&form));
    // Swaps the default "All" for item 2, East, so that a reset of the hidden frame's list would
    // be noticed when it is shown again.
    areas->item(0)->setSelected(false);
    areas->item(2)->setSelected(true);
    auto* filter = form.findChild<QComboBox*>("cmbFilter");
    filter->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it by hand after moving the index.
    emit filter->activated(1);
    EXPECT_FALSE(frame->isVisibleTo(&form));
    EXPECT_TRUE(regionFrame->isVisibleTo(&form));
    filter->setCurrentIndex(0);
    emit filter->activated(0);
    EXPECT_TRUE(frame->isVisibleTo(&form));
    EXPECT_FALSE(areas->item(0)->isSelected());
    EXPECT_TRUE(areas->item(2)->isSelected());
    // The list panel's controls under their names.
    EXPECT_EQ(form.findChild<QLabel*>("Label2")->text(), "1 Available Lines:");
    // An empty list is captioned "No", otherwise the count is shown; the caption says "Lines" for
    // shifters as well.
    EXPECT_EQ(form.findChild<QLabel*>("Label3")->text(), "No Selected Lines:");
    form.findChild<QPushButton*>("cmdAddAll")->click();
    EXPECT_EQ(form.findChild<QLabel*>("Label3")->text(), "1 Selected Lines:");
    form.findChild<QPushButton*>("cmdDelAll")->click();
    EXPECT_EQ(form.findChild<QLabel*>("Label3")->text(), "No Selected Lines:");
}

// The interface list shows the congestion hours of the year and trial of
// its last refresh: choosing another trial or year keeps them until the
// refresh button lists that year's and trial's.
TEST_F(WrittenResults, InterfaceListFollowsTheYearAndTrialAtRefresh) {
    // Replaces the fixture's control file with a study of two trials that crosses New Year, giving
    // two years of one day each.
    app::testing::WriteText((dir / "SimulationControl.txt").string(),
                            app::testing::ControlText(1, 2, "12/31/2012", "1/1/2013"));
    const auto write = [&](int year, float firstHours) {
        const std::string y = std::to_string(year);
        const int month = year == 2012 ? 12 : 1, day = year == 2012 ? 31 : 1;
        app::testing::ResultBytes h;
        h.Header(year, month, day, year, month, day).I32(1).Named(5, "North-South");
        // 48 records are 24 hours for each of the two trials.
        for (int r = 0; r < 48; ++r) h.Floats({300, 2, 0, 0, 400, -380});
        h.Save((dir / ("HourlyInterface_" + y + "_MonteCarlo.bin")).string());
        app::testing::ResultBytes s;
        s.Header(year, month, day, year, month, day).I32(1).Named(5, "North-South");
        // Each trial gets its own congestion hours, two apart: 7 and 9 for 2012, 11 and 13 for
        // 2013. The number alone therefore tells which year and trial the list was read from.
        for (int t = 0; t < 2; ++t) s.Floats({firstHours + 2 * t, 1.5f, 0, 0, 0});
        s.Save((dir / ("SummaryInterface_" + y + "_MonteCarlo.bin")).string());
    };
    write(2012, 7);
    write(2013, 11);
    ElementViewForm form(app::ElementKind::Interface, context, prompt, charts, {});
    // Fetches the row anew on each call, as a refresh may replace the items; "none" stands for a
    // list without exactly one row.
    const auto hours = [&] {
        QTreeWidget* list = form.Lists()->AvailableList();
        return list->topLevelItemCount() == 1 ? list->topLevelItem(0)->text(2).toStdString() : std::string("none");
    };
    StudyBoxesPanel* study = form.Study();
    EXPECT_EQ(hours(), "7");
    study->TrialBox()->setCurrentIndex(1);
    emit study->TrialBox()->activated(1);
    // A list that followed the trial box would show 9 here, and one that followed both boxes would
    // show 13 after the year is changed.
    EXPECT_EQ(hours(), "7");
    study->YearBox()->setCurrentIndex(1);
    emit study->YearBox()->activated(1);
    EXPECT_EQ(hours(), "7");
    form.findChild<QPushButton*>("cmdUpdate")->click();
    EXPECT_EQ(hours(), "13");
    // Rewrites the file under the open form: second trial 21 + 2 = 23. The list keeps 13 until the
    // button is pressed, and then 23 proves that the refresh reads the file again.
    write(2013, 21);
    EXPECT_EQ(hours(), "13");
    form.findChild<QPushButton*>("cmdUpdate")->click();
    EXPECT_EQ(hours(), "23");
    EXPECT_TRUE(prompt.Messages().empty()) << prompt.Messages().front();
    form.close();
}

}  // namespace
}  // namespace tq::ui
