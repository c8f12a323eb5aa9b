/*
 * Lets the user pick a macro file, record result actions into it, edit it and replay it. The
 * widgets carry text, enabled state and focus, while app::OutputRecording decides what each step
 * does. Choose, Start, Edit and Run first copy the boxes into the logic with Take, and Stop and
 * Close work from the strings it already holds. After a step that leaves the form open, Show
 * writes the logic's state back into the widgets.
 */
#include "app/ui/results/OutputRecordingForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/prompt/Prompt.h"

namespace tq::ui {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

OutputRecordingForm::OutputRecordingForm(app::AppContext& context, app::Prompt& prompt,
                                         app::OutputRecording::Replay replay, QWidget* parent)
    : QDialog(parent), m_logic(context, prompt, std::move(replay)), m_prompt(prompt) {
    setObjectName("frmOutputRecording");
    setWindowTitle("Output Recording");
    auto* grid = new QGridLayout(this);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName("txtDiretory");
    m_file = new QLineEdit(this);
    m_file->setObjectName("txtFileName");
    auto* choose = new QPushButton("...", this);
    choose->setObjectName("cmdFileSelection");
    grid->addWidget(new QLabel("File Directory:", this), 0, 0);
    grid->addWidget(m_folder, 0, 1, 1, 2);
    grid->addWidget(new QLabel("File Name:", this), 1, 0);
    grid->addWidget(m_file, 1, 1);
    grid->addWidget(choose, 1, 2);
    auto* row = new QHBoxLayout;
    m_start = new QPushButton("Start Recording", this);
    m_stop = new QPushButton("Stop Recording", this);
    auto* edit = new QPushButton("Edit", this);
    m_run = new QPushButton("Run", this);
    m_close = new QPushButton("Close", this);
    auto* help = new QPushButton("?", this);
    help->setObjectName("cmdHelp");
    m_start->setObjectName("cmdStart");
    m_stop->setObjectName("cmdEnd");
    edit->setObjectName("cmdEdit");
    m_run->setObjectName("cmdRun");
    m_close->setObjectName("cmdClose");
    for (QPushButton* b : {m_start, m_stop, edit, m_run, m_close, help}) row->addWidget(b);
    grid->addLayout(row, 2, 0, 1, 3);
    m_status = new QLabel(this);
    m_status->setObjectName("lblStatus");
    grid->addWidget(m_status, 3, 0, 1, 3);
    m_folder->setMinimumWidth(420);

    QObject::connect(choose, &QPushButton::clicked, this, [this] {
        Take();
        m_logic.ChooseFile();
        Show();
    });
    QObject::connect(m_start, &QPushButton::clicked, this, [this] {
        Take();
        // A true result closes the form at once, so Show is needed just for a refused start, where
        // the form stays open with the state the logic left.
        if (m_logic.Start()) accept();
        else Show();
    });
    QObject::connect(m_stop, &QPushButton::clicked, this, [this] {
        m_logic.Stop();
        Show();
    });
    QObject::connect(edit, &QPushButton::clicked, this, [this] {
        Take();
        m_logic.Edit();
        Show();
    });
    QObject::connect(m_run, &QPushButton::clicked, this, [this] {
        Take();
        m_logic.Run();  // the replay clears the label when it reaches its end
        Show();
    });
    QObject::connect(m_close, &QPushButton::clicked, this, [this] {
        m_logic.Close();
        accept();
    });
    QObject::connect(help, &QPushButton::clicked, this, [this] {
        m_prompt.MessageBox("Help", app::MsgButtons::OK, app::MsgIcon::Information);
    });
    // This comes last because Show writes to the boxes, the buttons and their enabled states
    // without null checks, so every one of them must exist by now.
    m_logic.Load();
    Show();
}

// Must run before a logic step that uses the path, because the Show after it overwrites both boxes
// and would drop what the user typed.
void OutputRecordingForm::Take() {
    m_logic.folder = m_folder->text().toStdString();
    m_logic.fileName = m_file->text().toStdString();
}

void OutputRecordingForm::Show() {
    m_folder->setText(Q(m_logic.folder));
    m_file->setText(Q(m_logic.fileName));
    m_folder->setEnabled(m_logic.textEnabled);
    m_file->setEnabled(m_logic.textEnabled);
    m_start->setEnabled(m_logic.startEnabled);
    m_stop->setEnabled(m_logic.endEnabled);
    m_run->setEnabled(m_logic.runEnabled);
    // Focus is set after the enabled states because Qt ignores setFocus on a disabled widget: for
    // "cmdEnd" the Stop button has to be enabled first. The names must match the logic's strings
    // letter for letter.
    if (m_logic.focus == "cmdEnd") m_stop->setFocus();
    if (m_logic.focus == "txtDiretory") m_folder->setFocus();
    // The request counts once. Left in place, it would pull the focus back at each later Show.
    m_logic.focus.clear();
}

}  // namespace tq::ui
