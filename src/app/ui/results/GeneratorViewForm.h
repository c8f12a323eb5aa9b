// The result forms of units ("PlotGenerator") and of the aggregate kinds
// ("PlotAZR", setType 1..6): the year, trial and date boxes, the list of the
// file's units or elements, one variable, and the "Plot" and "Hourly
// Export" buttons, which read the hourly file through the results core.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "app/core/results/ExpandedVariables.h"
#include "app/core/results/PlotRequest.h"
#include "app/core/results/StudySettings.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/OleDateTime.h"

class QComboBox;
class QDateEdit;
class QListWidget;
class QPushButton;

namespace tq::app {
struct AppContext;
class Prompt;
}  // namespace tq::app

namespace tq::ui {

class SummaryViewForm : public QDialog {
public:
    // aggregate: nullptr for the generator form. Throws std::runtime_error
    // naming the file when SimulationControl.txt cannot be read.
    SummaryViewForm(const app::AggregateKind* aggregate, app::AppContext& context, app::Prompt& prompt,
                    app::ChartWindows& charts, std::function<void(const std::string&)> openFile,
                    QWidget* parent = nullptr);

    // Lists the selected year's units or elements.
    void Refresh();
    void Plot();
    void ExportHourly();

    QListWidget* List() const { return m_list; }
    QComboBox* VariableBox() const { return m_variable; }
    QComboBox* YearBox() const { return m_year; }
    QComboBox* TrialBox() const { return m_trial; }
    QDateEdit* StartDate() const { return m_start; }
    QDateEdit* EndDate() const { return m_end; }
    QPushButton* PlotButton() const { return m_plot; }
    QPushButton* ExportButton() const { return m_export; }

private:
    std::string HourlyPath() const;
    std::vector<std::string> Marked() const;
    int Variable() const;  // 1-based box number
    int Trial() const;
    // The values of the marked rows (cells[l * M + j]), with the names and
    // the hours; false after a message.
    bool ReadCells(std::vector<std::string>& names, std::vector<float>& cells, std::vector<float>& reference,
                   long& hours);

    const app::AggregateKind* m_aggregate;
    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::ChartWindows& m_charts;
    std::function<void(const std::string&)> m_openFile;
    app::StudySettings m_settings;
    app::ExpandedVariables m_vars;
    app::TimeOfUse m_timeOfUse;
    QComboBox *m_year = nullptr, *m_trial = nullptr, *m_variable = nullptr;
    QDateEdit *m_start = nullptr, *m_end = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton *m_plot = nullptr, *m_export = nullptr, *m_close = nullptr;
};

}  // namespace tq::ui
