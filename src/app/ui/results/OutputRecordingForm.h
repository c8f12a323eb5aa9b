// frmOutputRecording, "Output Recording": starts and stops the recording of
// result actions into a macro, opens a macro in the editor and replays one.
#pragma once

#include <QDialog>

#include "app/core/results/OutputRecording.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tq::ui {

class OutputRecordingForm : public QDialog {
public:
    OutputRecordingForm(app::AppContext& context, app::Prompt& prompt, app::OutputRecording::Replay replay,
                        QWidget* parent = nullptr);

    app::OutputRecording& Logic() { return m_logic; }
    QLineEdit* FolderBox() const { return m_folder; }
    QLineEdit* FileBox() const { return m_file; }
    QPushButton* StartButton() const { return m_start; }
    QPushButton* StopButton() const { return m_stop; }
    QPushButton* RunButton() const { return m_run; }
    QPushButton* CloseButton() const { return m_close; }
    // lblStatus: the texts of the replay's steps while Run replays.
    QLabel* StatusLabel() const { return m_status; }

private:
    void Show();
    void Take();

    app::OutputRecording m_logic;
    app::Prompt& m_prompt;
    QLineEdit* m_folder = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_run = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_status = nullptr;
};

}  // namespace tq::ui
