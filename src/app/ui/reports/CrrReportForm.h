// "CRR Report" (ReportCRRFTR): the CRR workbench. Picks CRRs, overrides
// their settings for the report, chooses the report dates, period and trial
// and runs the valuation; opens the congestion summary and the time-of-use
// dialog; saves and loads selections.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "app/core/reports/CrrForm.h"
#include "app/core/results/ReportReplays.h"
#include "app/ui/shell/DateField.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

class CrrReportForm : public QDialog {
public:
    CrrReportForm(app::AppContext& context, app::Prompt& prompt, app::FormOpeners* openers,
                  QWidget* parent = nullptr);

    std::vector<app::CrrListEntry> Available() const;
    std::vector<app::CrrListEntry> Selected() const;
    void AddAll();
    void Apply(const app::CRRReportSettings& settings);  // as the replay sets the controls
    // "CRR Report": the written file, "" when nothing was written.
    std::string RunValuation();
    // "Congestion Cost": the main file's path, "" when nothing was written.
    std::string RunCongestionCost();
    // "Allocate CRR" of the one selected CRR.
    std::string RunAllocation();
    // "Selling Opt".
    std::string RunSelling();
    // "CRR Optimization".
    std::string RunOptimization();
    std::string Message() const;

    std::function<void(const std::string&)> openReport;
    // True while a report runs on its worker thread.
    bool Running() const { return m_running; }

protected:
    void reject() override;  // refused while a report runs

private:
    void Move(QTreeWidget* from, QTreeWidget* to, bool all);
    void UpdateCounts();
    void SetEntries(QTreeWidget* list, const std::vector<app::CrrListEntry>& entries);
    void SetExternal(bool external);
    app::CrrPeriod Period() const;
    enum class Kind { Valuation, CongestionCost, Allocation, Selling, Optimization };
    std::string RunReport(Kind kind);

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::FormOpeners* m_openers;
    QTreeWidget* m_available = nullptr;
    QTreeWidget* m_selected = nullptr;
    QLabel* m_countAvailable = nullptr;
    QLabel* m_countSelected = nullptr;
    DateField* m_crrStart = nullptr;
    DateField* m_crrEnd = nullptr;
    QLineEdit* m_mw = nullptr;
    QComboBox* m_pattern = nullptr;
    DateField* m_reportStart = nullptr;
    DateField* m_reportEnd = nullptr;
    QComboBox* m_trial = nullptr;
    QRadioButton* m_daily = nullptr;
    QRadioButton* m_monthly = nullptr;
    QRadioButton* m_quarterly = nullptr;
    QRadioButton* m_yearly = nullptr;
    QRadioButton* m_simulated = nullptr;
    QRadioButton* m_external = nullptr;
    QPushButton* m_congestionCost = nullptr;
    QPushButton* m_allocate = nullptr;
    QLabel* m_message = nullptr;
    bool m_running = false;
    bool m_monteCarlo = false;
    std::string m_autoOutputPath;  // a replayed block's output file
    OleDateTime m_simStart, m_simEnd;
};

}  // namespace tq::ui
