// The two script-driven report forms: "Summary Report" (frmZOZIReport,
// Marlowen.py) and "Generation Report By Subtype" (frmGenReportBySubType,
// Trevasco.py). Both are driven by the recording replay through their
// settings structs.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "app/core/results/ReportReplays.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tq::app {
struct AppContext;
class Prompt;
class ProgramLauncher;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

// What a script report needs besides its controls; tests replace them.
struct ScriptReportHost {
    app::ProgramLauncher* launcher = nullptr;    // nullptr: real processes
    std::function<void()> pause;                 // one second (events handled)
    std::function<void(const std::string&)> openWorkbook;  // the finished workbook
};

class SummaryReportForm : public QDialog {
public:
    SummaryReportForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent = nullptr);
    // Sets the controls as a replay does.
    void Apply(const app::SummaryReportSettings& settings);
    // "Generate Report"; the workbook's path when the script wrote it.
    std::string Generate();
    // Why the last Generate wrote no workbook, naming what failed ("" after
    // a workbook was written or the user declined to overwrite one).
    const std::string& Failure() const { return m_failure; }
    ScriptReportHost host;

protected:
    // The controls' fonts follow the form's size: the font at load times the
    // smaller of the width and height ratios (text boxes keep theirs).
    void resizeEvent(QResizeEvent* event) override;

private:
    app::AppContext& m_context;
    app::Prompt& m_prompt;
    QSize m_loadSize;
    qreal m_loadFont = 0;
    QRadioButton* m_whole = nullptr;
    QRadioButton* m_owner = nullptr;
    QListWidget* m_owners = nullptr;
    QComboBox* m_trial = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_template = nullptr;
    QPushButton* m_exit = nullptr;
    QLabel* m_status = nullptr;
    std::string m_dialogFile;  // the file the template dialog holds
    std::string m_failure;
};

class GenerationReportForm : public QDialog {
public:
    GenerationReportForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent = nullptr);
    void Apply(const app::GenerationBySubtypeSettings& settings);
    std::string Generate();
    // As the summary report's.
    const std::string& Failure() const { return m_failure; }
    ScriptReportHost host;

private:
    void FillRegions();
    std::string Scope() const;

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    QRadioButton* m_whole = nullptr;
    QRadioButton* m_region = nullptr;
    QRadioButton* m_area = nullptr;
    QListWidget* m_regions = nullptr;
    QListWidget* m_subtypes = nullptr;
    QCheckBox* m_python = nullptr;
    QComboBox* m_trial = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_status = nullptr;
    std::string m_failure;
};

// The replay's entry points: each loads its form hidden, applies the
// block's settings and generates with automatic output. In an unattended
// replay (the boxes go to the log) a run that writes no workbook throws
// std::runtime_error with the form's Failure(), so the block counts as
// failed.
app::ReportEntryPoints ScriptReportEntryPoints(app::AppContext& context, app::Prompt& prompt);
// The "CRR" block's entry point: the CRR form, hidden, pressing the
// block's export button.
void AddCrrEntryPoint(app::ReportEntryPoints& points, app::AppContext& context, app::Prompt& prompt,
                      app::FormOpeners* openers);

}  // namespace tq::ui
