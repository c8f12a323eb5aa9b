// "Data Sanity Checking" (frmDataIntegrity): the category boxes, the base
// year and Run; the run works on a worker thread under the hourglass while
// the status line shows the category it is at. The Error and Warning boxes
// choose the kinds of findings the run writes to its log; when it ends the
// log opens, then the pointer comes back.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/core/scenario/DataIntegrity.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

class GuiThreadPrompt;

class DataIntegrityForm : public QDialog {
public:
    // openLog: shows the finished log (the program opens it in the text
    // editor; tests record it).
    DataIntegrityForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                      std::function<void(const std::string&)> openLog);
    ~DataIntegrityForm() override;

    QCheckBox* Box(int box) const { return m_boxes[static_cast<std::size_t>(box)]; }
    QLineEdit* BaseYear() const { return m_baseYear; }
    QLabel* Status() const { return m_status; }
    QCheckBox* ErrorBox() const { return m_error; }
    QCheckBox* WarningBox() const { return m_warning; }
    QPushButton* RunButton() const { return m_run; }
    bool Running() const { return m_running; }

    void SelectAll(bool ticked);
    void Run();

    void reject() override;

private:
    app::DataIntegrityState State() const;
    void Finished(bool ok);
    // The hourglass of a run off again (once).
    void NormalPointer();

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    std::unique_ptr<GuiThreadPrompt> m_workerPrompt;
    std::function<void(const std::string&)> m_openLog;
    std::array<QCheckBox*, app::kDataIntegrityBoxCount> m_boxes{};
    QCheckBox* m_error = nullptr;
    QCheckBox* m_warning = nullptr;
    QLineEdit* m_baseYear = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_unselectAll = nullptr;
    QPushButton* m_run = nullptr;
    QPushButton* m_close = nullptr;
    bool m_running = false;
    bool m_hourglass = false;
    std::thread m_worker;
};

// Registers "frmDataIntegrity" (Database > Data Sanity Checking and the
// "check" shortcut), the scenario dialogs (ScenarioForms.h) and the
// case-management macro run of the main window (CaseMngtMacroRun.h).
void RegisterScenarioForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);

}  // namespace tq::ui
