// The bus and line result forms on the files of a real two-day engine run:
// their buttons export and chart through the views' procedures, and their
// screenshots.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "../Screenshot.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/ui/results/ElementViewForm.h"
#include "app/ui/results/ElementWidgets.h"
#include "app/ui/results/ResultForms.h"
#include "app/ui/results/PlotWindow.h"
#include "app/core/results/ElementViews.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/ChildProcess.h"
#include "common/db/Connection.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"
#include "TwoDayRun.h"
#include "TestFiles.h"
#include "engine/fixtures/ProgramRun.h"

namespace tq::ui {
namespace {

class BusViewRun : public TwoDayRunSuite<BusViewRun> {
protected:
    app::RecordedChartWindows charts;
    std::vector<std::string> opened;
};

TEST_F(BusViewRun, ButtonsExportAndChartTheRunsBuses) {
    ElementViewForm form(app::ElementKind::Bus, context, prompt, charts, [this](const std::string& p) { opened.push_back(p); });
    ASSERT_EQ(form.Lists()->AvailableList()->topLevelItemCount(), 2);
    // Nothing selected: the form's message, no dialog.
    form.ExportButton()->click();
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"Please select buses to export."});
    form.Lists()->AddAllButton()->click();
    const std::string out = context.CasePath + "/HourlyData_Bus_2020.csv";
    prompt.QueuePath(out);
    form.ExportButton()->click();
    ASSERT_EQ(opened, std::vector<std::string>{out});
    std::ifstream in(out, std::ios::binary);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) ++lines;
    EXPECT_EQ(lines, 6 + 48);
    form.PlotButton()->click();
    ASSERT_EQ(charts.shown.size(), 1u);
    EXPECT_EQ(charts.shown[0].NumPlot(), 2);
    EXPECT_EQ(charts.shown[0].DataPoints(), 48);
    EXPECT_EQ(charts.shown[0].mainTitle, "LMP ($/MWh)");
    // The bus chart's bar stays shown, full, after the chart.
    EXPECT_FALSE(form.ChartProgress()->isHidden());
    EXPECT_EQ(form.ChartProgress()->value(), 48);
    // Only the bus form carries the note on which buses it lists.
    const auto notes = [](const QWidget& w) {
        int n = 0;
        for (const QLabel* l : w.findChildren<QLabel*>()) n += l->text().startsWith("Note: Buses here include");
        return n;
    };
    EXPECT_EQ(notes(form), 1);
    ElementViewForm lineForm(app::ElementKind::Line, context, prompt, charts, {});
    EXPECT_EQ(notes(lineForm), 0);
}

// The values a bar takes during one press: it runs up to the hours read and
// is hidden again.
std::vector<int> BarValues(QProgressBar* bar, const std::function<void()>& press) {
    std::vector<int> values;
    const auto c = QObject::connect(bar, &QProgressBar::valueChanged, [&values](int v) { values.push_back(v); });
    press();
    QObject::disconnect(c);
    EXPECT_TRUE(bar->isHidden());
    return values;
}

// The bus form's own controls, and "Load Selection", which opens the form
// afresh (first year and trial, default options) before it takes the file.
TEST_F(BusViewRun, BusFormControlsAndALoadedSelection) {
    ElementViewForm form(app::ElementKind::Bus, context, prompt, charts, {});
    EXPECT_EQ(form.UpdateButton()->text(), "Refresh Bus List");
    EXPECT_EQ(form.findChild<QPushButton*>("cmdExit")->text(), "Exit");
    EXPECT_EQ(form.findChild<QPushButton*>("cmdNewPattern"), nullptr);
    int notes = 0;
    for (auto* label : form.findChildren<QLabel*>()) notes += label->text().startsWith("Note: Buses here include");
    EXPECT_EQ(notes, 1);
    ASSERT_NE(form.findChild<QLabel*>("Label4"), nullptr);
    EXPECT_TRUE(form.findChild<QLabel*>("Label4")->text().startsWith("Note: Buses here include"));
    // The hourly layout choices sit in a frame without a caption.
    auto* hours = form.findChild<QRadioButton*>("optHourlyFmt1");
    ASSERT_NE(hours, nullptr);
    EXPECT_EQ(hours->text(), "Hours as coloumns");
    auto* frame = qobject_cast<QGroupBox*>(hours->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), "");
    // The aggregation and plot option choices by their names.
    const std::pair<const char*, const char*> choices[] = {{"CurveOpt0", "No Aggregation"}, {"CurveOpt1", "Average"},
                                                           {"CurveOpt2", "Sum"}, {"PlotOpt0", "Chronological"},
                                                           {"PlotOpt1", "Duration"}};
    for (const auto& [name, caption] : choices) {
        auto* choice = form.findChild<QRadioButton*>(name);
        ASSERT_NE(choice, nullptr) << name;
        EXPECT_EQ(choice->text(), caption);
    }
    form.Lists()->AddAllButton()->click();
    const std::string sel = context.CasePath + "/Buses.SEL";
    prompt.QueuePath(sel);
    form.findChild<QPushButton*>("cmdSaveSelection")->click();
    // Saving asks with the save dialog: the file need not exist yet.
    ASSERT_FALSE(prompt.Shown().empty());
    EXPECT_EQ(prompt.Shown().back().kind, app::ShownPrompt::Kind::SaveFile);
    EXPECT_EQ(prompt.Shown().back().proposedName, "PlotAndReport_Options_Bus.SEL");
    EXPECT_TRUE(std::filesystem::exists(sel));
    form.Options().aggregation = app::kSum;
    form.Options().duration = true;
    form.Options().hourlyLayout = 1;
    prompt.QueuePath(sel);
    form.findChild<QPushButton*>("cmdLoadSelection")->click();
    EXPECT_EQ(form.Lists()->SelectedList()->topLevelItemCount(), 2);
    EXPECT_EQ(form.Options().aggregation, app::kNoAggregation);
    EXPECT_FALSE(form.Options().duration);
    EXPECT_EQ(form.Options().hourlyLayout, 0);
    EXPECT_EQ(form.Options().CheckedVariables(), std::vector<int>{0});
    EXPECT_EQ(form.Study()->YearBox()->currentIndex(), 0);
    EXPECT_EQ(form.Study()->TrialBox()->currentIndex(), 0);
    // A file that cannot be read or written: VB's description, what we know
    // of it in brackets; a failed load leaves the freshly opened form.
    const struct {
        const char* button;
        std::string path, shown;
    } failures[] = {
        {"cmdLoadSelection", context.CasePath + "/Missing.SEL", "Error Occured. Err=File not found (Cannot read"},
        {"cmdSaveSelection", context.CasePath + "/no folder/Buses.SEL", "Error Occured. Err=Path not found (The folder of the output file"},
    };
    for (const auto& f : failures) {
        prompt.QueuePath(f.path);
        form.findChild<QPushButton*>(f.button)->click();
        ASSERT_FALSE(prompt.Messages().empty()) << f.button;
        EXPECT_EQ(prompt.Messages().back().rfind(f.shown, 0), 0u) << prompt.Messages().back();
        EXPECT_EQ(form.Lists()->SelectedList()->topLevelItemCount(), 0) << f.button;
    }
}

// The bus form loads under the hourglass: a box of its first year's reading
// (here, its hourly file gone) is shown with the hourglass, which is gone
// once the form is built.
TEST_F(BusViewRun, BusFormLoadsUnderTheHourglass) {
    struct CursorPrompt : app::ScriptedPrompt {
        std::vector<bool> busy;
        app::MsgResult MessageBox(const std::string& text, app::MsgButtons buttons, app::MsgIcon icon,
                                  const std::string& title) override {
            busy.push_back(QApplication::overrideCursor() != nullptr &&
                           QApplication::overrideCursor()->shape() == Qt::WaitCursor);
            return app::ScriptedPrompt::MessageBox(text, buttons, icon, title);
        }
    } boxes;
    namespace fs = std::filesystem;
    const fs::path hourly = fs::path(context.CasePath) / "HourlyBus_2020.bin";
    const fs::path away = fs::path(context.CasePath) / "HourlyBus_2020.bin.away";
    fs::rename(hourly, away);
    {
        ElementViewForm form(app::ElementKind::Bus, context, boxes, charts, {});
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    fs::rename(away, hourly);
    ASSERT_FALSE(boxes.busy.empty());
    EXPECT_EQ(boxes.busy, std::vector<bool>(boxes.busy.size(), true));
}

TEST_F(BusViewRun, Screenshot_PlotBus) {
    ElementViewForm form(app::ElementKind::Bus, context, prompt, charts, {});
    form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    form.Lists()->AddButton()->click();
    ShowForScreenshot(form, "PlotBus");
    form.close();
}

TEST_F(BusViewRun, LineFormChartsTheRunsLineWithItsLimit) {
    ElementViewForm form(app::ElementKind::Line, context, prompt, charts, {});
    ASSERT_GE(form.Lists()->AvailableList()->topLevelItemCount(), 1);
    EXPECT_EQ(qobject_cast<QGroupBox*>(form.findChild<QRadioButton*>("optShowBusID")->parentWidget())->title(),
              "Line Presentation");
    form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    form.Lists()->AddButton()->click();
    form.Options().limit.checked = true;
    const std::vector<int> chart = BarValues(form.ChartProgress(), [&] { form.PlotButton()->click(); });
    ASSERT_FALSE(chart.empty());
    EXPECT_EQ(chart.back(), 48);  // the two days' hours
    ASSERT_EQ(charts.shown.size(), 1u) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    EXPECT_EQ(charts.shown[0].NumPlot(), 3);
    EXPECT_EQ(charts.shown[0].names[1].rfind("Max Limit of Line '", 0), 0u);
    const std::string out = context.CasePath + "/HourlyData_Branch_2020.csv";
    prompt.QueuePath(out);
    form.ExportButton()->click();
    EXPECT_TRUE(std::filesystem::exists(out));
    // The study summary is offered without a year: the name ends in "_".
    const std::string study = context.CasePath + "/StudySummary_Branch_.csv";
    prompt.QueuePath(study);
    const std::vector<int> summary = BarValues(form.ExportProgress(), [&] { form.StudyButton()->click(); });
    ASSERT_FALSE(summary.empty());
    EXPECT_EQ(summary.back(), 48);  // the study's hours
    std::string offered;
    for (const auto& shown : prompt.Shown())
        if (shown.kind == app::ShownPrompt::Kind::SaveFile) offered = shown.proposedName;
    EXPECT_EQ(offered, "StudySummary_Branch_.csv");
    std::ifstream in(study, std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "Line Study Summary\r");
}

// The run's line and `copies` more beside it (other circuits), in the
// form's available list.
void AddCircuits(ElementViewForm& form, int copies) {
    std::vector<app::ElementRow> rows = form.Model().Available();
    ASSERT_EQ(rows.size(), 1u);
    for (int i = 0; i < copies; ++i) {
        rows.push_back(rows[0]);
        rows.back().cells[0] = std::to_string(i + 2);
        rows.back().cells[5] = std::to_string(i + 2);
    }
    form.Model().SetAvailable(rows);
    form.Lists()->Refill();
}

// A list keeps its highlighted rows while it is sorted and while rows come
// and go; rows moved in from the other list arrive unhighlighted.
TEST_F(BusViewRun, HighlightedRowsStayThroughSortsAndMoves) {
    ElementViewForm form(app::ElementKind::Line, context, prompt, charts, {});
    ASSERT_NO_FATAL_FAILURE(AddCircuits(form, 2));
    QTreeWidget* available = form.Lists()->AvailableList();
    QTreeWidget* selected = form.Lists()->SelectedList();
    ASSERT_EQ(available->topLevelItemCount(), 3);
    available->topLevelItem(0)->setSelected(true);
    const QString first = available->topLevelItem(0)->text(0);
    form.Lists()->AddButton()->click();
    ASSERT_EQ(selected->topLevelItemCount(), 1);
    EXPECT_TRUE(selected->selectedItems().isEmpty());
    available->topLevelItem(1)->setSelected(true);
    const QString kept = available->topLevelItem(1)->text(0);
    for (int click = 0; click < 2; ++click) {
        emit available->header()->sectionClicked(0);
        ASSERT_EQ(available->selectedItems().size(), 1) << click;
        EXPECT_EQ(available->selectedItems().front()->text(0), kept) << click;
    }
    selected->topLevelItem(0)->setSelected(true);
    form.Lists()->AddAllButton()->click();
    ASSERT_EQ(selected->topLevelItemCount(), 3);
    ASSERT_EQ(selected->selectedItems().size(), 1);
    EXPECT_EQ(selected->selectedItems().front()->text(0), first);
}

// Marks only the first selected line "Yes" (a double click toggles a mark).
void KeepOneMark(ElementViewForm& form) {
    QTreeWidget* selected = form.Lists()->SelectedList();
    for (int i = selected->topLevelItemCount() - 1; i >= 1; --i) {
        selected->clearSelection();
        selected->topLevelItem(i)->setSelected(true);
        emit selected->itemDoubleClicked(selected->topLevelItem(i), 0);
    }
}

// With several lines marked for the chart "Show Line Flow Limit" is greyed
// out; with one it is offered again. A header click sorts and shows its
// direction.
TEST_F(BusViewRun, TheLimitBoxFollowsTheMarkedLines) {
    ElementViewForm form(app::ElementKind::Line, context, prompt, charts, {});
    ASSERT_NO_FATAL_FAILURE(AddCircuits(form, 1));
    form.Lists()->AddAllButton()->click();
    QCheckBox* limit = form.Variables()->LimitBox();
    EXPECT_FALSE(limit->isEnabled());
    EXPECT_FALSE(limit->isHidden());
    KeepOneMark(form);
    EXPECT_TRUE(limit->isEnabled());

    QTreeWidget* selected = form.Lists()->SelectedList();
    ASSERT_GT(selected->topLevelItemCount(), 1);
    QTreeWidgetItem* last = selected->topLevelItem(selected->topLevelItemCount() - 1);
    const QString picked = last->text(0) + "|" + last->text(1);
    selected->clearSelection();
    last->setSelected(true);
    emit selected->header()->sectionClicked(1);
    emit selected->header()->sectionClicked(1);
    // The sort keeps the selected row selected.
    ASSERT_EQ(selected->selectedItems().size(), 1);
    EXPECT_EQ(selected->selectedItems()[0]->text(0) + "|" + selected->selectedItems()[0]->text(1), picked);
    EXPECT_TRUE(selected->header()->isSortIndicatorShown());
    EXPECT_EQ(selected->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(selected->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The refresh button empties the selected list as "<<" does, limit box included.
    form.UpdateButton()->click();
    EXPECT_EQ(form.Lists()->SelectedList()->topLevelItemCount(), 0);
    EXPECT_FALSE(limit->isEnabled());
}

// A double click below the rows of the selected list, with no row highlighted,
// marks nothing and applies the rule of the limit box: one marked bus with
// "LMP ($/MWh)" shows "LMP breakdown". Below the available list it adds the
// highlighted rows, none here.
TEST_F(BusViewRun, ADoubleClickBelowTheRowsAppliesTheLimitRule) {
    ElementViewForm form(app::ElementKind::Bus, context, prompt, charts, {});
    QTreeWidget* available = form.Lists()->AvailableList();
    QTreeWidget* selected = form.Lists()->SelectedList();
    ASSERT_EQ(available->topLevelItemCount(), 2);
    available->topLevelItem(0)->setSelected(true);
    form.Lists()->AddButton()->click();
    QCheckBox* lmp = form.Variables()->LimitBox();
    ASSERT_EQ(form.Model().PlotCount(), 1);
    EXPECT_TRUE(lmp->isHidden());  // adding leaves the box as it was
    const auto doubleClickBelow = [](QTreeWidget* list) {
        const QPointF at(5, 1000);
        QMouseEvent press(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &press);
    };
    doubleClickBelow(available);
    EXPECT_EQ(available->topLevelItemCount(), 1);
    EXPECT_TRUE(lmp->isHidden());
    selected->clearSelection();
    doubleClickBelow(selected);
    EXPECT_EQ(selected->topLevelItem(0)->text(4), "Yes");
    EXPECT_EQ(form.Model().PlotCount(), 1);
    EXPECT_FALSE(lmp->isHidden());
}

// The line form's controls keep their places while lines are moved and
// marked and variables ticked: the buttons do not move between two clicks,
// and the variable boxes keep their full height side by side.
TEST_F(BusViewRun, LineFormControlsKeepTheirPlaces) {
    ElementViewForm form(app::ElementKind::Line, context, prompt, charts, {});
    ASSERT_NO_FATAL_FAILURE(AddCircuits(form, 11));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    std::vector<QWidget*> watched;
    for (QPushButton* b : form.findChildren<QPushButton*>())
        if (b->isVisible()) watched.push_back(b);
    std::vector<QCheckBox*> boxes;
    for (int i = 0; i < 4; ++i) boxes.push_back(form.Variables()->VariableBox(i));
    watched.insert(watched.end(), boxes.begin(), boxes.end());
    watched.push_back(form.Variables()->LimitBox());
    // Each control's place in the form: "x,y wxh".
    const auto places = [&] {
        QCoreApplication::processEvents();
        std::vector<std::string> out;
        for (QWidget* w : watched) {
            const QPoint at = w->mapTo(&form, QPoint(0, 0));
            out.push_back(std::to_string(at.x()) + "," + std::to_string(at.y()) + " " + std::to_string(w->width()) +
                          "x" + std::to_string(w->height()));
        }
        return out;
    };
    const std::vector<std::string> first = places();
    const auto expectSamePlaces = [&](const char* after) {
        SCOPED_TRACE(after);
        const std::vector<std::string> now = places();
        for (std::size_t i = 0; i < watched.size(); ++i)
            EXPECT_EQ(now[i], first[i]) << watched[i]->objectName().toStdString();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_GE(boxes[i]->height(), boxes[i]->minimumSizeHint().height()) << i;
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i]->geometry().intersects(boxes[j]->geometry())) << i << " " << j;
        }
    };
    form.Lists()->AddAllButton()->click();  // twelve lines, ten marked: the limit box greyed out
    ASSERT_FALSE(form.Variables()->LimitBox()->isEnabled());
    expectSamePlaces(">>");
    form.Variables()->VariableBox(1)->click();  // several lines: the shadow price alone
    ASSERT_EQ(form.Options().CheckedVariables(), std::vector<int>{1});
    expectSamePlaces("Shadow Price ($/MW)");
    form.Lists()->RemoveAllButton()->click();
    form.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    form.Lists()->AvailableList()->topLevelItem(1)->setSelected(true);
    form.Lists()->AddButton()->click();
    KeepOneMark(form);
    form.Variables()->VariableBox(0)->click();
    expectSamePlaces("two lines, one marked");
    form.Lists()->RemoveButton()->click();
    form.Variables()->VariableBox(1)->click();
    form.Variables()->VariableBox(1)->click();
    expectSamePlaces("one line, two variables and back");
    form.close();
}

// "Load Selection" on the line form opens it afresh, its filters too:
// "Load Area" filtering with "All" chosen in every filter list.
TEST_F(BusViewRun, LineFormLoadSelectionResetsTheFilters) {
    ElementViewForm form(app::ElementKind::Line, context, prompt, charts, {});
    form.Lists()->AddAllButton()->click();
    const int lines = form.Lists()->SelectedList()->topLevelItemCount();
    ASSERT_GT(lines, 0);
    const std::string sel = context.CasePath + "/Lines.SEL";
    prompt.QueuePath(sel);
    form.findChild<QPushButton*>("cmdSaveSelection")->click();
    auto* filterKind = form.findChild<QComboBox*>("cmbFilter");
    ASSERT_NE(filterKind, nullptr);
    filterKind->setCurrentIndex(1);
    emit filterKind->activated(1);
    const char* listNames[] = {"FromAreaList", "ToAreaList", "FromRegionList", "ToRegionList"};
    for (const char* name : listNames) {
        auto* list = form.findChild<QListWidget*>(name);
        ASSERT_NE(list, nullptr) << name;
        ASSERT_GT(list->count(), 1) << name;
        list->item(0)->setSelected(false);
        list->item(1)->setSelected(true);
    }
    prompt.QueuePath(sel);
    form.findChild<QPushButton*>("cmdLoadSelection")->click();
    EXPECT_EQ(filterKind->currentIndex(), 0);
    for (const QGroupBox* frame : form.findChildren<QGroupBox*>()) {
        if (frame->title() == "Filter by Load Area") EXPECT_FALSE(frame->isHidden());
        if (frame->title() == "Filter by Region") EXPECT_TRUE(frame->isHidden());
    }
    for (const char* name : listNames) {
        auto* list = form.findChild<QListWidget*>(name);
        EXPECT_EQ(list->selectedItems().size(), 1) << name;
        EXPECT_TRUE(list->item(0)->isSelected()) << name;
    }
    EXPECT_EQ(form.Lists()->SelectedList()->topLevelItemCount(), lines);
    // A file of no lines: the header alone; loading it leaves the selected
    // list empty and greys out the limit box as the lists' rule says.
    form.Lists()->RemoveAllButton()->click();
    const std::string none = context.CasePath + "/NoLines.SEL";
    prompt.QueuePath(none);
    form.findChild<QPushButton*>("cmdSaveSelection")->click();
    std::ifstream in(none, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "\"FORMAT: FromBusID, ToBusID, CKT, Plot.\"\r\n");
    QCheckBox* limit = form.Variables()->LimitBox();
    prompt.QueuePath(none);
    form.findChild<QPushButton*>("cmdLoadSelection")->click();
    EXPECT_EQ(form.Lists()->SelectedList()->topLevelItemCount(), 0);
    EXPECT_EQ(form.Lists()->SelectedLabel()->text(), "No Selected Lines:");
    EXPECT_FALSE(limit->isEnabled());
}

TEST_F(BusViewRun, Screenshot_PlotLine) {
    ElementViewForm form(app::ElementKind::Line, context, prompt, charts, {});
    form.Lists()->AddAllButton()->click();
    ShowForScreenshot(form, "PlotLine");
    form.close();
}

TEST_F(BusViewRun, CommandLineReplayWritesTheExportAndThePicture) {
    std::vector<std::string> lines;
    app::HeadlessPrompt headless([&lines](const std::string& t) { lines.push_back(t); });
    app::FormOpeners openers;
    RegisterCommandLineReplay(context, headless, openers);
    ASSERT_TRUE(openers.services.runAutomaticOutput);
    const std::string macro = context.CasePath + "/cl.rec";
    {
        std::ofstream out(macro, std::ios::binary);
        out << "<BUS Start>\r\n\t@Year:\r\n\t\t2020\r\n"
               "\t@Start Date:\r\n\t\t1/1/2020\r\n\t@End Date:\r\n\t\t1/2/2020\r\n\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n"
               "\t\tHourlyData_Bus_2020.csv\r\n\t@Variable:\r\n\t\tLMP ($/MWh)\r\n\t@Item:\r\n\t\tALL\r\n<BUS End>\r\n"
               "<BUS Start>\r\n\t@Year:\r\n\t\t2020\r\n"
               "\t@Start Date:\r\n\t\t1/1/2020\r\n\t@End Date:\r\n\t\t1/2/2020\r\n\t@Export:\r\n\t\tPlot\r\n\t@File Name:\r\n"
               "\t\tBus_1.bmp\r\n\t@Variable:\r\n\t\tLMP ($/MWh)\r\n\t@Item:\r\n\t\tALL\r\n<BUS End>\r\n";
    }
    std::filesystem::remove(context.CasePath + "/HourlyData_Bus_2020.csv");
    EXPECT_TRUE(openers.services.runAutomaticOutput(context.CasePath + "/", "cl.rec", false, true));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(std::filesystem::exists(context.CasePath + "/HourlyData_Bus_2020.csv"));
    std::ifstream bmp(context.CasePath + "/Bus_1.bmp", std::ios::binary);
    char bm[2] = {};
    bmp.read(bm, 2);
    EXPECT_EQ(std::string(bm, 2), "BM");
}

// The program itself: TQ "<case database>",1,<macro> replays without a
// display and exits 0.
TEST_F(BusViewRun, ProgramReplaysAMacroFromItsCommandLine) {
    const std::string macro = context.CasePath + "/program.rec";
    {
        std::ofstream out(macro, std::ios::binary);
        out << "<TransmissionLine Start>\r\n\t@Year:\r\n\t\t2020\r\n"
               "\t@Start Date:\r\n\t\t1/1/2020\r\n\t@End Date:\r\n\t\t1/2/2020\r\n\t@Export:\r\n\t\tStudy\r\n"
               "\t@File Name:\r\n\t\tStudy.csv\r\n\t@Item:\r\n\t\tALL\r\n<TransmissionLine End>\r\n"
               "<BUS Start>\r\n\t@Year:\r\n\t\t2020\r\n"
               "\t@Start Date:\r\n\t\t1/1/2020\r\n\t@End Date:\r\n\t\t1/2/2020\r\n\t@Export:\r\n\t\tPlot\r\n\t@File Name:\r\n"
               "\t\tBus_2.bmp\r\n\t@Variable:\r\n\t\tLoad (MW)\r\n\t@Item:\r\n\t\tALL\r\n<BUS End>\r\n";
    }
    context.CaseConnection.Close();
    const app::ProcessResult r =
        app::RunAndCapture({TQ_PROGRAM, "\"" + builder->DatabasePath() + "\",1,program.rec"}, 120000);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0);
    std::ifstream study(context.CasePath + "/Study.csv", std::ios::binary);
    std::string first;
    std::getline(study, first);
    EXPECT_EQ(first, "Line Study Summary\r");
    EXPECT_TRUE(std::filesystem::exists(context.CasePath + "/Bus_2.bmp"));
    context.CaseConnection.Open(builder->DatabasePath(), db::OpenMode::ReadOnly);
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Exports recorded in the window (line Plot, Hourly and Study; bus Hourly)
// and the recording replayed by the program: the same bytes, the picture,
// exit 0. A recording with a year that is not a number ends early: exit 1.
TEST_F(BusViewRun, WindowRecordingReplayedByTheProgramGivesTheSameFiles) {
    const std::string macro = context.CasePath + "/window.rec";
    auto recording = std::make_shared<std::ofstream>(macro, std::ios::binary);
    context.IsRecording = true;
    context.RecordingStream = recording;
    const std::string lineHourly = context.CasePath + "/w_line_hourly.csv";
    const std::string lineStudy = context.CasePath + "/w_line_study.csv";
    const std::string busHourly = context.CasePath + "/w_bus_hourly.csv";
    {
        ElementViewForm line(app::ElementKind::Line, context, prompt, charts, {});
        line.Lists()->AddAllButton()->click();
        line.PlotButton()->click();
        prompt.QueuePath(lineHourly);
        line.ExportButton()->click();
        prompt.QueuePath(lineStudy);
        line.StudyButton()->click();
        ElementViewForm bus(app::ElementKind::Bus, context, prompt, charts, {});
        bus.Lists()->AddAllButton()->click();
        prompt.QueuePath(busHourly);
        bus.ExportButton()->click();
    }
    context.IsRecording = false;
    context.RecordingStream.reset();
    recording.reset();
    ASSERT_EQ(charts.shown.size(), 1u) << ::testing::PrintToString(prompt.Messages());
    std::map<std::string, std::string> window;
    for (const std::string& f : {lineHourly, lineStudy, busHourly}) {
        window[f] = Bytes(f);
        ASSERT_FALSE(window[f].empty()) << f;
        std::filesystem::remove(f);
    }
    const std::string text = Bytes(macro);
    EXPECT_NE(text.find("<TransmissionLine Start>"), std::string::npos) << text;
    EXPECT_NE(text.find("<BUS Start>"), std::string::npos) << text;

    context.CaseConnection.Close();
    app::ProcessResult r = app::RunAndCapture({TQ_PROGRAM, "\"" + builder->DatabasePath() + "\",1,window.rec"}, 120000);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const auto& [f, bytes] : window) EXPECT_EQ(Bytes(f), bytes) << f;
    // The Plot block names the picture the replay saves.
    const std::size_t plot = text.find("\t\tPlot\r\n");
    ASSERT_NE(plot, std::string::npos) << text;
    const std::string key = "\t@File Name:\r\n\t\t";
    const std::size_t name = text.find(key, plot);
    ASSERT_NE(name, std::string::npos) << text;
    std::string picture = text.substr(name + key.size(), text.find("\r\n", name + key.size()) - name - key.size());
    if (picture.find('/') == std::string::npos) picture = context.CasePath + "/" + picture;
    EXPECT_EQ(Bytes(picture).substr(0, 2), "BM") << picture;

    {
        std::ofstream bad(context.CasePath + "/bad.rec", std::ios::binary);
        bad << "<BUS Start>\r\n\t@Year:\r\n\t\tabc\r\n\t@Export:\r\n\t\tHourly\r\n<BUS End>\r\n";
    }
    r = app::RunAndCapture({TQ_PROGRAM, "\"" + builder->DatabasePath() + "\",1,bad.rec"}, 120000);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(Bytes(context.CasePath + "/OutputRecording_Log.txt").find("Line 3 (@Year): The year \"abc\" is not a number."),
              std::string::npos);
    context.CaseConnection.Open(builder->DatabasePath(), db::OpenMode::ReadOnly);
}

// The charts the views' Plot makes on the run's files, as their windows show
// them.
TEST_F(BusViewRun, Screenshot_ViewCharts) {
    ElementViewForm bus(app::ElementKind::Bus, context, prompt, charts, {});
    bus.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    bus.Lists()->AddButton()->click();
    bus.Options().limit.checked = true;  // "LMP breakdown"
    bus.PlotButton()->click();
    bus.Options().limit.checked = false;
    bus.Options().checked = {true, true, false, true, false, false, false, false};
    bus.PlotButton()->click();
    ElementViewForm line(app::ElementKind::Line, context, prompt, charts, {});
    line.Lists()->AvailableList()->topLevelItem(0)->setSelected(true);
    line.Lists()->AddButton()->click();
    line.Options().limit.checked = true;
    line.PlotButton()->click();
    ASSERT_EQ(charts.shown.size(), 3u) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    EXPECT_EQ(charts.shown[0].names[1], "Reference");
    EXPECT_EQ(charts.shown[1].NumPlot(), 3);
    EXPECT_TRUE(charts.shown[1].multiY);
    {
        PlotWindow w(charts.shown[0], prompt);
        ShowForScreenshot(w, "PlotBus_LmpBreakdown");
        w.close();
    }
    {
        PlotWindow_MultiY w(charts.shown[1], prompt);
        ShowForScreenshot(w, "PlotBus_ThreeVariables");
        w.close();
    }
    {
        PlotWindow w(charts.shown[2], prompt);
        ShowForScreenshot(w, "PlotLine_Limits");
        w.close();
    }
}

}  // namespace
}  // namespace tq::ui

namespace tq::ui {
namespace {

// The program's command-line replay runs the report blocks as the desktop
// does: a macro with a "Summary", a "GenerationBySubtype" and a "CRR" block
// replayed by TQ "<case database>",1,<macro> leaves each block's file in the
// case folder (on a copy of the run's case, with a CRR between its buses).
TEST_F(BusViewRun, ProgramReplaysTheReportBlocks) {
    namespace fs = std::filesystem;
    const fs::path copy = fs::temp_directory_path() / ("tq_cl_reports_" + std::to_string(::getpid()));
    fs::remove_all(copy);
    fs::copy(builder->Folder(), copy, fs::copy_options::recursive);
    const std::string database = (copy / app::kCaseDBName).string();
    {
        db::Connection c(database);
        c.ExecuteScript(
            "UPDATE Generator SET SubType = 'CT';"
            "DELETE FROM FTR; DELETE FROM FTR_Element; DELETE FROM FTR_Source; DELETE FROM FTR_Sink;"
            "DELETE FROM FTR_Source_Element; DELETE FROM FTR_Sink_Element;"
            "INSERT INTO FTR (ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType) VALUES "
            "(1,'CRR1','2020-01-01','2020-01-02',10,'All','Obligation');"
            "INSERT INTO FTR_Source (ID, Name) VALUES (1,'S1');"
            "INSERT INTO FTR_Sink (ID, Name) VALUES (1,'K1');"
            "INSERT INTO FTR_Source_Element (SourceID, ElementType, ElementID, Weight) VALUES (1,1,1,1);"
            "INSERT INTO FTR_Sink_Element (SinkID, ElementType, ElementID, Weight) VALUES (1,1,2,1);"
            "INSERT INTO FTR_Element (FTRID, ElementType, ElementID, ElementWeight) VALUES (1,'Source',1,1),(1,'Sink',1,1);");
    }
    const std::string programs = fs::path(TQ_PROGRAM).parent_path().string();
    {
        std::ofstream out(copy / "reports.rec", std::ios::binary);
        out << "<Summary Report Start>\r\n\t@MC Trial:\r\n\t\t1\r\n\t@Export:\r\n\t\tWhole System\r\n"
               "\t@File Name:\r\n\t\tSum_CL\r\n\t@Template Name:\r\n\t\t"
            << programs << "/Report_Default_Template.xlsx\r\n\t@Variable:\r\n\t\tN/A\r\n\t@Item:\r\n\t\tN/A\r\n"
            << "<Summary Report End>\r\n"
               "<GenerationBySubtype Start>\r\n\t@MC Trial:\r\n\t\t1\r\n\t@Export:\r\n\t\tWhole System\r\n"
               "\t@Variable:\r\n\t\tWhole System\r\n\t@File Name:\r\n\t\tGen_CL\r\n\t@Item:\r\n\t\tCT\r\n"
               "<GenerationBySubtype End>\r\n"
               "<CRR Start>\r\n\t@Tarvolen Simulated:\r\n\t\tTrue\r\n\t@External Imported:\r\n\t\tFalse\r\n"
               "\t@Start Date:\r\n\t\t1/1/2020\r\n\t@End Date:\r\n\t\t1/2/2020\r\n\t@MC Trial:\r\n\t\t1\r\n"
               "\t@Daily:\r\n\t\tTrue\r\n\t@Monthly:\r\n\t\tFalse\r\n\t@Quarterly:\r\n\t\tFalse\r\n"
               "\t@Yearly:\r\n\t\tFalse\r\n\t@Export:\r\n\t\tCRR Report\r\n\t@File Name:\r\n\t\tCRR_CL.csv\r\n"
               "\t@Variable:\r\n\t\tN/A\r\n\t@Item:\r\n\t\tALL\r\n<CRR End>\r\n";
    }
    const app::ProcessResult r = app::RunAndCapture({TQ_PROGRAM, "\"" + database + "\",1,reports.rec"}, 180000);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0) << r.output << r.error;
    for (const char* file : {"Sum_CL.xlsx", "Gen_CL.xlsx", "CRR_CL.csv"})
        EXPECT_TRUE(fs::exists(copy / file)) << file << "\n" << r.output << r.error;
    const std::string crr = [&] {
        std::ifstream in(copy / "CRR_CL.csv", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    EXPECT_NE(crr.find("CRR1"), std::string::npos) << crr;
    fs::remove_all(copy);
}

// Report blocks that write nothing, and names that would lead a workbook or
// an export into a file of the case, each replayed by TQ "<case
// database>",1,<macro>: a failing block exits 1 naming what failed; a link
// where the workbook script once put its temporary file leaves it and its
// target alone. The case database, the file outside, the list of the case's
// users and the case's dump keep their bytes.
TEST_F(BusViewRun, ProgramReplayOfFailingReportBlocksExitsOne) {
    namespace fs = std::filesystem;
    const fs::path copy = fs::temp_directory_path() / ("tq_cl_failing_" + std::to_string(::getpid()));
    const fs::path outside = fs::temp_directory_path() / ("tq_cl_failing_out_" + std::to_string(::getpid()));
    fs::remove_all(copy);
    fs::remove_all(outside);
    fs::copy(builder->Folder(), copy, fs::copy_options::recursive);
    fs::create_directories(outside);
    std::ofstream(outside / "victim.txt", std::ios::binary) << "outside bytes";
    const std::string database = (copy / app::kCaseDBName).string();
    {
        db::Connection c(database);
        // The report form adds its parameter row when it loads; here it is there already.
        c.ExecuteScript(
            "UPDATE Generator SET SubType = 'CT';"
            "DELETE FROM SimulationControl WHERE ParameterID = 112;"
            "INSERT INTO SimulationControl (ParameterID, Name, Value, Comments) VALUES (112, "
            "'GenerationBySubtype Report If Use Python Script File', '0', "
            "'GenerationBySubtype Report If Use Python Script File');");
    }
    std::ofstream(database + ".users", std::ios::binary) << "otherhost 4242\n";
    const std::string programs = fs::path(TQ_PROGRAM).parent_path().string();
    const auto summary = [&](const std::string& name) {
        return "<Summary Report Start>\r\n\t@MC Trial:\r\n\t\t1\r\n\t@Export:\r\n\t\tWhole System\r\n"
               "\t@File Name:\r\n\t\t" + name + "\r\n\t@Template Name:\r\n\t\t" + programs +
               "/Report_Default_Template.xlsx\r\n\t@Variable:\r\n\t\tN/A\r\n\t@Item:\r\n\t\tN/A\r\n"
               "<Summary Report End>\r\n";
    };
    const auto generation = [](const std::string& name, const std::string& subtype) {
        return "<GenerationBySubtype Start>\r\n\t@MC Trial:\r\n\t\t1\r\n\t@Export:\r\n\t\tWhole System\r\n"
               "\t@Variable:\r\n\t\tWhole System\r\n\t@File Name:\r\n\t\t" + name + "\r\n\t@Item:\r\n\t\t" +
               subtype + "\r\n<GenerationBySubtype End>\r\n";
    };
    const std::string bus = "<BUS Start>\r\n\t@Year:\r\n\t\t2020\r\n\t@Export:\r\n\t\tHourly\r\n\t@File Name:\r\n"
                            "\t\tTQ Case Template.mdb.users\r\n\t@Variable:\r\n\t\tLMP ($/MWh)\r\n\t@Item:\r\n"
                            "\t\tALL\r\n<BUS End>\r\n";
    fs::create_directories(copy / "Sum_F.xlsx" / "inside");
    struct Case {
        const char* what;
        std::string macro;
        std::function<void()> make;
        int exitCode;
        std::vector<std::string> named;  // parts of the program's error output
        const char* written;             // the workbook written ("" none)
    };
    const Case cases[] = {
        {"a folder at the summary workbook", summary("Sum_F"), {}, 1,
         {"Output for Summary failed", "\"" + (copy / "Sum_F.xlsx").string() + "\" is a folder"}, ""},
        {"a generation block that selects nothing", generation("Gen_N", "No Such Subtype"), {}, 1,
         {"Output for GenerationBySubtype failed", "No generation subtypes are seleced!"}, ""},
        {"an export onto the list of the case's users", bus, {}, 1,
         {"TQ Case Template.mdb.users\" is a file of the case"}, ""},
        {"a link to the database at the old temporary name", summary("Sum_L"),
         [&] { fs::create_symlink(database, copy / "Sum_L.xlsx.part"); }, 0, {}, "Sum_L.xlsx"},
        {"a link outside at the old temporary name", generation("Gen_L", "CT"),
         [&] { fs::create_symlink(outside / "victim.txt", copy / "Gen_L.xlsx.part"); }, 0, {}, "Gen_L.xlsx"},
    };
    const std::string databaseBytes = ReadWholeFile(database);
    const app::ProcessResult dumped = app::RunAndCapture({TQSCHEMA_PROGRAM, "dump", database}, 60000);
    ASSERT_EQ(dumped.exitCode, 0) << dumped.error;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string macro = "failing" + std::to_string(n++) + ".rec";
        std::ofstream(copy / macro, std::ios::binary) << c.macro;
        if (c.make) c.make();
        const ProgramOutcome r = RunProgram(TQ_PROGRAM, outside.string() + "/", {"\"" + database + "\",1," + macro}, 180);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.console;
        for (const std::string& part : c.named) EXPECT_NE(r.console.find(part), std::string::npos) << part << "\n" << r.console;
        if (*c.written) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy / c.written))) << r.console;
        EXPECT_EQ(ReadWholeFile(database), databaseBytes);
        EXPECT_EQ(ReadWholeFile(outside / "victim.txt"), "outside bytes");
        EXPECT_EQ(ReadWholeFile(database + ".users"), "otherhost 4242\n");
        EXPECT_TRUE(fs::is_directory(copy / "Sum_F.xlsx" / "inside"));
        EXPECT_FALSE(fs::exists(copy / "Gen_N.xlsx"));
        EXPECT_EQ(app::RunAndCapture({TQSCHEMA_PROGRAM, "dump", database}, 60000).output, dumped.output);
    }
    EXPECT_TRUE(fs::is_symlink(copy / "Sum_L.xlsx.part"));
    EXPECT_TRUE(fs::is_symlink(copy / "Gen_L.xlsx.part"));
    fs::remove_all(copy);
    fs::remove_all(outside);
}

}  // namespace
}  // namespace tq::ui
