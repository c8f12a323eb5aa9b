// The result form of the network-element views ("PlotBus", "PlotLine",
// "PlotContingency", "PlotInterface", "PlotNomogram", "PlotShifter_HVDC"):
// the element-form widgets with the kind's filters, and the "Plot" and
// "Hourly Export" buttons, which call the kind's view procedures, the same
// the macro replay calls.
#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "app/core/results/ElementListModel.h"
#include "app/core/results/PlotOptions.h"
#include "app/core/results/PlotRequest.h"
#include "app/core/results/StudySettings.h"
#include "app/core/shell/PublicCalendar.h"

class QComboBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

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

class ElementViewForm : public QDialog {
public:
    // kind: any element kind. Reads the run's settings and files (throws
    // std::runtime_error naming the file when SimulationControl.txt cannot
    // be read).
    // openPattern opens the time-of-use and holiday settings ("New On/Off
    // Peak Pattern", every kind but buses).
    ElementViewForm(app::ElementKind kind, app::AppContext& context, app::Prompt& prompt, app::ChartWindows& charts,
                    std::function<void(const std::string&)> openFile, QWidget* parent = nullptr,
                    std::function<void()> openPattern = {});

    // "Refresh Bus List" / "Refresh Line List" / "Refresh Shifter List" and
    // the other kinds' refresh: the available list from the filters and
    // the year's files.
    void Refresh();
    // The opening steps again, before a selection file is loaded: the filter
    // lists, the first year and trial, the default options, the refreshed
    // lists and the on-peak settings.
    void Reopen();
    void Plot();
    void ExportHourly();
    // Every kind but buses and contingencies: "Study Export", "Monthly
    // Export" and "Yearly Export".
    void ExportSummary(bool monthly, bool study);

    ElementListsPanel* Lists() const { return m_lists; }
    VariableOptionsPanel* Variables() const { return m_variables; }
    StudyBoxesPanel* Study() const { return m_study; }
    QPushButton* PlotButton() const { return m_plot; }
    QPushButton* ExportButton() const { return m_export; }
    QPushButton* UpdateButton() const { return m_update; }
    QPushButton* NewPatternButton() const { return m_newPattern; }
    QPushButton* StudyButton() const { return m_study_; }
    QPushButton* MonthlyButton() const { return m_monthly; }
    QPushButton* YearlyButton() const { return m_yearly; }
    app::ElementListModel& Model() { return m_model; }
    app::PlotOptions& Options() { return m_options; }
    // "ProgressBar1" runs over the hours a chart reads, "ProgressBar2" over
    // those of an export; each is hidden again when its procedure ends.
    QProgressBar* ChartProgress() const { return m_chartProgress; }
    QProgressBar* ExportProgress() const { return m_exportProgress; }

private:
    // The area and region filter lists, "All" chosen in each.
    void FillFilters();
    app::ViewState View() const;
    app::ViewServices Services(QProgressBar* bar, app::ChartWindows& charts);

    app::ElementKind m_kind;
    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::ChartWindows& m_charts;
    std::function<void(const std::string&)> m_openFile;
    std::function<void()> m_openPattern;
    app::StudySettings m_settings;
    app::ElementListModel m_model;
    app::PlotOptions m_options;
    app::TimeOfUse m_timeOfUse;
    ElementListsPanel* m_lists = nullptr;
    VariableOptionsPanel* m_variables = nullptr;
    StudyBoxesPanel* m_study = nullptr;
    SelectionButtons* m_selection = nullptr;
    QComboBox* m_filterKind = nullptr;  // lines: "Load Area" or "Region"
    QComboBox* m_contingencies = nullptr;  // contingencies: "ALL" or one name
    QListWidget* m_first = nullptr;     // buses: areas; lines: from side
    QListWidget* m_second = nullptr;    // buses: regions; lines: to side
    QListWidget* m_firstRegion = nullptr;   // lines: from regions
    QListWidget* m_secondRegion = nullptr;  // lines: to regions
    QRadioButton *m_busId = nullptr, *m_busName = nullptr;
    QPushButton *m_plot = nullptr, *m_export = nullptr, *m_update = nullptr, *m_close = nullptr;
    QPushButton *m_study_ = nullptr, *m_monthly = nullptr, *m_yearly = nullptr, *m_newPattern = nullptr;
    QProgressBar *m_chartProgress = nullptr, *m_exportProgress = nullptr;
};

}  // namespace tq::ui
