// The report forms: "System Data Summary" (frmSysSum) and the congestion
// summary (frmCongestionReport).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QDialog>

#include "app/core/reports/CongestionSummary.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
class ReplayRegistry;
}  // namespace tq::app

namespace tq::ui {

class SysSumForm : public QDialog {
public:
    SysSumForm(app::AppContext& context, QWidget* parent = nullptr);
    QString Text() const;

private:
    QLabel* m_sum = nullptr;
};

class CongestionReportForm : public QDialog {
public:
    CongestionReportForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent = nullptr);

    // The settings the controls give.
    app::CongestionSummarySettings Settings() const;
    // "Generate Report": runs, writes the workbook into the case folder,
    // names it in the status line and opens it. Returns the workbook's path
    // ("" when nothing was written).
    std::string Generate();
    // Shows the written workbook; the desktop's spreadsheet program unless
    // a test replaces it.
    std::function<void(const std::string&)> openReport;

protected:
    void reject() override;  // refused while the report runs

private:
    app::AppContext& m_context;
    app::Prompt& m_prompt;
    bool m_running = false;
    QRadioButton* m_whole = nullptr;
    QRadioButton* m_owner = nullptr;
    QListWidget* m_owners = nullptr;
    QLineEdit* m_group = nullptr;
    QPushButton* m_run = nullptr;
    QLabel* m_status = nullptr;
};

// Registers the report forms by their menu names; with a replay registry
// the "Summary" and "GenerationBySubtype" blocks drive the script reports.
void RegisterReportForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers,
                         std::shared_ptr<app::ReplayRegistry> replays = nullptr);
// The replay steps of the "Summary", "GenerationBySubtype" and "CRR" blocks,
// driving the report forms (the desktop's registry and the command line's).
void RegisterReportReplaySteps(app::ReplayRegistry& replays, app::AppContext& context, app::Prompt& prompt,
                               app::FormOpeners& openers);

}  // namespace tq::ui
