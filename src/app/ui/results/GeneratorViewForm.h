// The result forms of units ("PlotGenerator", "Generator Variable Plot and
// Report") and of the aggregate kinds ("PlotAZR", setType 1..6, "<KindName>
// : Variable Plot and Report"), built of the element-form widgets: the
// year, trial and date boxes, the available and selected lists with their
// "Plot" column, the variable boxes with the aggregation, duration and
// layout options, and the buttons, which call the unit and aggregate view
// procedures that the macro replay calls too.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "app/core/results/ElementListModel.h"
#include "app/core/results/ExpandedVariables.h"
#include "app/core/results/PlotOptions.h"
#include "app/core/results/PlotRequest.h"
#include "app/core/results/StudySettings.h"
#include "app/core/shell/PublicCalendar.h"

class QCheckBox;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace tq::app {
struct AppContext;
class Prompt;
struct ViewState;
struct ViewServices;
}  // namespace tq::app

namespace tq::ui {

class ElementListsPanel;
class VariableOptionsPanel;
class StudyBoxesPanel;
class SelectionButtons;

class SummaryViewForm : public QDialog {
public:
    // aggregate: nullptr for the unit form. newPattern opens the on-peak
    // and holiday settings ("New On/Off Peak Pattern"). Throws
    // std::runtime_error naming the file when SimulationControl.txt cannot
    // be read.
    SummaryViewForm(const app::AggregateKind* aggregate, app::AppContext& context, app::Prompt& prompt,
                    app::ChartWindows& charts, std::function<void(const std::string&)> openFile,
                    QWidget* parent = nullptr, std::function<void()> newPattern = {});

    // Units: the available list from the area and region filters and the
    // year's files. Aggregates: the year's directory.
    void Refresh();
    void Plot();
    void ExportHourly();
    // "Monthly Export" / "Yearly Export" / "Study Export" (aggregates).
    void ExportSummary(bool monthly, bool study);
    void PlotHistogram();
    void PlotHourlyStatistics();
    void PlotVariation();
    void NewPattern();

    ElementListsPanel* Lists() const { return m_lists; }
    VariableOptionsPanel* Variables() const { return m_variables; }
    StudyBoxesPanel* Study() const { return m_study; }
    QCheckBox* ExchangeBox() const { return m_exchange; }
    QPushButton* PlotButton() const { return m_plot; }
    QPushButton* ExportButton() const { return m_export; }
    QPushButton* UpdateButton() const { return m_update; }
    QPushButton* HistogramButton() const { return m_histogram; }
    QPushButton* StatisticsButton() const { return m_statistics; }
    QPushButton* VariationButton() const { return m_variation; }
    QPushButton* MonthlyButton() const { return m_monthly; }
    QPushButton* YearlyButton() const { return m_yearly; }
    QPushButton* StudyButton() const { return m_studyExport; }
    QPushButton* PatternButton() const { return m_pattern; }
    // "ProgressBar1" (charts and, in the aggregate forms, every reading
    // procedure) and "ProgressBar2" (the unit form's exports; nullptr in
    // the aggregate forms). Hidden unless values are read.
    QProgressBar* ChartProgress() const { return m_chartProgress; }
    QProgressBar* ExportProgress() const { return m_exportProgress; }
    QListWidget* AreaList() const { return m_areas; }
    QListWidget* RegionList() const { return m_regions; }
    app::ElementListModel& Model() { return m_model; }
    app::PlotOptions& Options() { return m_options; }
    const app::StudySettings& Settings() const { return m_settings; }

private:
    app::ViewState View() const;
    // The opening state of the variable boxes from the run's flags.
    void RestrictBoxes();
    // Units, "Load Selection": the form as it opens, before the file's rows
    // are selected.
    void Reopen();
    // Buttons and options after a change of the trial, boxes or lists.
    void Sync();
    // The procedures' services, their progress shown in `bar`; charts
    // through `charts` (the form's when nullptr).
    app::ViewServices Services(QProgressBar* bar, app::ChartWindows* charts = nullptr);
    // The unit form's export bar, the aggregate forms' one bar.
    QProgressBar* ExportBar() const;

    const app::AggregateKind* m_aggregate;
    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::ChartWindows& m_charts;
    std::function<void(const std::string&)> m_openFile;
    std::function<void()> m_newPattern;
    // The year of the result file read last when a summary export read
    // other years than the chosen one (0: the chosen year).
    int m_fileYear = 0;
    app::StudySettings m_settings;
    app::ExpandedVariables m_vars;
    app::ElementListModel m_model;
    app::PlotOptions m_options;
    app::TimeOfUse m_timeOfUse;
    ElementListsPanel* m_lists = nullptr;
    VariableOptionsPanel* m_variables = nullptr;
    StudyBoxesPanel* m_study = nullptr;
    SelectionButtons* m_selection = nullptr;
    QListWidget* m_areas = nullptr;
    QListWidget* m_regions = nullptr;
    QCheckBox* m_exchange = nullptr;
    QProgressBar *m_chartProgress = nullptr, *m_exportProgress = nullptr;
    QPushButton *m_plot = nullptr, *m_export = nullptr, *m_update = nullptr, *m_close = nullptr;
    QPushButton *m_histogram = nullptr, *m_statistics = nullptr, *m_variation = nullptr;
    QPushButton *m_monthly = nullptr, *m_yearly = nullptr, *m_studyExport = nullptr, *m_pattern = nullptr;
};

}  // namespace tq::ui
