/*
 * Builds the data-checking dialog and runs the checks on a worker thread. Run copies the ticked
 * boxes, base year and case paths on the GUI thread, validates the year there, then starts the
 * worker on those copies. The worker touches no widget itself: status texts, error boxes and the
 * end of the run are posted to the GUI thread, where Finished joins the thread and opens the log.
 * m_running blocks a second run and the closing of the dialog, while m_hourglass pairs each
 * override cursor with a single restore. The end of the file registers this form together with the
 * other scenario dialogs and the macro run.
 */
#include "app/ui/scenario/DataIntegrityForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/scenario/DataIntegrity.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/scenario/CaseMngtMacroRun.h"
#include "app/ui/scenario/ScenarioForms.h"
#include "app/ui/shell/GuiThreadPrompt.h"

namespace tq::ui {

namespace {

// The base-year box takes digits, the point, backspace and delete only.
class BaseYearFilter : public QObject {
public:
    using QObject::QObject;
    // Judges key presses alone, so text that arrives in another way is not filtered here. Run
    // still has the year validated before any check starts.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Editing and navigation keys pass before the character test, because some of them, such
        // as Backspace and Tab, carry a control character as their text and would otherwise be
        // judged by it.
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Left ||
            key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            key->key() == Qt::Key_Home || key->key() == Qt::Key_End)
            return false;
        const QString text = key->text();
        // Keys such as Shift on its own have no text. They must leave here, since at(0) needs at
        // least one character.
        if (text.isEmpty()) return false;
        return !app::BaseYearKeyAllowed(text.at(0).unicode());  // true swallows the key
    }
};

}  // namespace

DataIntegrityForm::DataIntegrityForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                     std::function<void(const std::string&)> openLog)
    : QDialog(parent),
      m_context(context),
      m_prompt(prompt),
      m_workerPrompt(std::make_unique<GuiThreadPrompt>(prompt)),
      m_openLog(std::move(openLog)) {
    setObjectName("frmDataIntegrity");
    setWindowTitle("Data Sanity Checking");
    auto* layout = new QVBoxLayout(this);

    // Indexed by the same box numbers as the captions and m_boxes, so the order must follow the
    // kChk constants. A name out of place would label the wrong box for code that finds widgets by
    // object name.
    static constexpr const char* kBoxNames[app::kDataIntegrityBoxCount] = {
        "ChkUnitCommon", "ChkUnitAvailability", "ChkThermal", "ChkHydro", "ChkPumpedStorage",
        "chkHourlyResource", "chkFuel", "chkBus", "chkBranch", "chkLoad", "chkInterface", "chkContingency",
        "chkNomogram", "chkTranScheduling", "chkPostContingency", "chkArea", "chkRegion", "chkOwner",
        "chkPricingZone"};
    // Creates a box, files it in m_boxes under its index and places it in the grid. Each index has
    // to pass through here once: the loops over m_boxes use the pointers without a null check.
    const auto box = [&](int index, QGridLayout* grid, int row, int column) {
        auto* check = new QCheckBox(app::DataIntegrityBoxCaption(index), this);
        check->setObjectName(kBoxNames[index]);
        m_boxes[static_cast<std::size_t>(index)] = check;
        grid->addWidget(check, row, column);
        return check;
    };

    auto* units = new QGroupBox("Generation System", this);
    units->setObjectName("Frame1");
    auto* unitGrid = new QGridLayout(units);
    box(app::kChkUnitCommon, unitGrid, 0, 0);
    box(app::kChkUnitAvailability, unitGrid, 1, 0);
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel("Base Year: ", this));
    m_baseYear = new QLineEdit(this);
    m_baseYear->setObjectName("txtBaseYear");
    m_baseYear->setMaximumWidth(80);
    // The line edit is the filter's parent, so the filter is deleted along with it.
    m_baseYear->installEventFilter(new BaseYearFilter(m_baseYear));
    yearRow->addWidget(m_baseYear);
    yearRow->addStretch();
    unitGrid->addLayout(yearRow, 1, 1);
    box(app::kChkThermal, unitGrid, 2, 0);
    box(app::kChkHydro, unitGrid, 2, 1);
    box(app::kChkPumpedStorage, unitGrid, 3, 0);
    box(app::kChkHourlyResource, unitGrid, 3, 1);
    box(app::kChkFuel, unitGrid, 4, 0);
    layout->addWidget(units);

    auto* network = new QGroupBox("Transmission System", this);
    network->setObjectName("Frame_Transmission");
    auto* networkGrid = new QGridLayout(network);
    const int networkBoxes[] = {app::kChkBus,          app::kChkBranch,          app::kChkLoad,
                                app::kChkInterface,    app::kChkContingency,     app::kChkNomogram,
                                app::kChkTranScheduling, app::kChkPostContingency};
    // Fills the grid three to a row: i = 4, the contingency box, lands in row 1, column 1, and i =
    // 7 in row 2, column 1.
    for (int i = 0; i < 8; ++i) box(networkBoxes[i], networkGrid, i / 3, i % 3);
    layout->addWidget(network);

    auto* areas = new QGroupBox("Area/Region/Zone/Owner", this);
    areas->setObjectName("Frame2");
    auto* areaGrid = new QGridLayout(areas);
    box(app::kChkArea, areaGrid, 0, 0);
    box(app::kChkRegion, areaGrid, 0, 1);
    box(app::kChkOwner, areaGrid, 0, 2);
    box(app::kChkPricingZone, areaGrid, 0, 3);
    layout->addWidget(areas);

    // Which findings a run writes to its log.
    auto* messages = new QGroupBox("Message Selection", this);
    messages->setObjectName("Frame3");
    auto* messageRow = new QHBoxLayout(messages);
    m_error = new QCheckBox("Error", this);
    m_error->setObjectName("Check1");
    m_warning = new QCheckBox("Warning", this);
    m_warning->setObjectName("Check2");
    messageRow->addWidget(m_error);
    messageRow->addWidget(m_warning);
    messageRow->addStretch();
    layout->addWidget(messages);
    m_error->setChecked(true);
    m_warning->setChecked(true);

    m_status = new QLabel("Status Bar", this);
    m_status->setObjectName("lblStatus");
    QFont font = m_status->font();
    font.setPointSize(10);
    m_status->setFont(font);
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    m_selectAll = new QPushButton("Select All", this);
    m_selectAll->setObjectName("cmdSelectAll");
    m_unselectAll = new QPushButton("Unselect All", this);
    m_unselectAll->setObjectName("cmdUnSelectAll");
    m_run = new QPushButton("Run", this);
    m_run->setObjectName("cmdRun");
    m_close = new QPushButton("Close", this);
    m_close->setObjectName("cmdClose");
    for (QPushButton* b : {m_selectAll, m_unselectAll, m_run, m_close}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(m_selectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(m_unselectAll, &QPushButton::clicked, this, [this] { SelectAll(false); });
    connect(m_run, &QPushButton::clicked, this, [this] { Run(); });
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });

    // Without an open case the boxes stay unticked and the year empty. With one, the initial state
    // sets both, while the Error and Warning boxes keep the ticks given above.
    for (QCheckBox* b : m_boxes) b->setChecked(false);
    if (m_context.CaseConnection.IsOpen()) {
        const app::DataIntegrityState state = app::DataIntegrity::InitialState(m_context.CaseConnection);
        m_baseYear->setText(QString::fromStdString(state.baseYear));
        for (std::size_t i = 0; i < m_boxes.size(); ++i) m_boxes[i]->setChecked(state.boxes[i]);
    }
}

DataIntegrityForm::~DataIntegrityForm() {
    if (m_worker.joinable()) m_worker.join();
    NormalPointer();
}

void DataIntegrityForm::SelectAll(bool ticked) {
    for (QCheckBox* b : m_boxes) b->setChecked(ticked);
}

// Reads widgets, so it belongs on the GUI thread. The worker gets the returned copy, and later
// changes in the dialog do not reach a run in progress.
app::DataIntegrityState DataIntegrityForm::State() const {
    app::DataIntegrityState state;
    for (std::size_t i = 0; i < m_boxes.size(); ++i) state.boxes[i] = m_boxes[i]->isChecked();
    state.baseYear = m_baseYear->text().toStdString();
    state.errors = m_error->isChecked();
    state.warnings = m_warning->isChecked();
    return state;
}

void DataIntegrityForm::Run() {
    if (m_running) return;
    // Assigning to a std::thread that is still joinable ends the program, so a former worker must
    // be joined before m_worker is reused.
    if (m_worker.joinable()) m_worker.join();
    const app::DataIntegrityState state = State();
    const app::DataIntegrityCase where{m_context.CasePath, m_context.CaseName, m_context.ProjectName};
    // The hourglass first; a refused base year shows its message under it,
    // then the pointer comes back and nothing runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_hourglass = true;
    {
        // This check object lives on the GUI thread and can use the plain prompt. The worker
        // builds its own one with m_workerPrompt, whose boxes go through the GUI thread.
        app::DataIntegrity check(m_context.CaseConnection, m_prompt, where);
        if (!check.ValidateBaseYear(state)) {
            NormalPointer();
            return;
        }
    }
    m_running = true;
    for (QPushButton* b : {m_selectAll, m_unselectAll, m_run, m_close}) b->setEnabled(false);
    // state and where are captured by value because Run returns while the worker is still going.
    m_worker = std::thread([this, state, where] {
        bool ok = false;
        try {
            app::DataIntegrity check(m_context.CaseConnection, *m_workerPrompt, where);
            ok = check.Run(
                state,
                [this](const std::string& text) {
                    // Queued, so the checks do not wait for the label to be redrawn.
                    QMetaObject::invokeMethod(
                        m_status, [this, t = QString::fromStdString(text)] { m_status->setText(t); },
                        Qt::QueuedConnection);
                },
                [this] { RunOnGuiThread([this] { NormalPointer(); }); });
        } catch (const std::exception& e) {
            const std::string message = e.what();
            // Blocks the worker until the user has closed the box, so Finished is posted only
            // afterwards. ok is still false on this path, and no log opens.
            QMetaObject::invokeMethod(
                this,
                [this, message] {
                    NormalPointer();
                    m_prompt.MessageBox("Data Sanity Checking Error: " + message);
                },
                Qt::BlockingQueuedConnection);
        }
        // Must be queued, not blocking: Finished joins this thread, and a worker waiting for
        // Finished to return could never end.
        QMetaObject::invokeMethod(this, [this, ok] { Finished(ok); }, Qt::QueuedConnection);
    });
}

// Runs on the GUI thread as the worker's last posted call. The join is short because the worker
// has nothing left to do after posting it.
void DataIntegrityForm::Finished(bool ok) {
    if (m_worker.joinable()) m_worker.join();
    m_running = false;
    for (QPushButton* b : {m_selectAll, m_unselectAll, m_run, m_close}) b->setEnabled(true);
    // The log opens under the hourglass; the pointer comes back after it.
    if (ok && m_openLog) m_openLog(m_context.CasePath + "/DataChecking_Log.txt");
    NormalPointer();
}

// Qt keeps override cursors on a stack, so a second restore could take off one set by other code.
// The flag makes repeated calls harmless, which matters because the checks, the error path and
// Finished may each call this in one run.
void DataIntegrityForm::NormalPointer() {
    if (!m_hourglass) return;
    m_hourglass = false;
    QApplication::restoreOverrideCursor();
}

// Escape and the window's close button also end up here through QDialog, so this one test covers
// them as well as the Close button.
void DataIntegrityForm::reject() {
    if (m_running) return;  // the run ends first
    QDialog::reject();
}

void RegisterScenarioForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers) {
    // The opener keeps references to context and prompt, which must therefore outlive openers. The
    // form lives on the stack, and exec holds it until the user closes it.
    openers.Register("frmDataIntegrity", [parent, &context, &prompt](const app::FormRequest&) {
        DataIntegrityForm form(parent, context, prompt, [](const std::string& path) { app::OpenInNotepad(path); });
        form.exec();
    });
    RegisterScenarioDialogs(parent, context, prompt, openers);
    RegisterCaseMngtMacroRun(context, prompt, openers);
}

}  // namespace tq::ui
