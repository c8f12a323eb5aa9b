/*
 * Gives the power flow exchanges their Qt front: four dialogs, plus change reports and network
 * imports that run without a dialog of their own. Each dialog wraps a form object that holds the
 * state and the rules; its handlers copy controls into the form and call it, and in three of the
 * dialogs a Show method writes the result back under an m_showing flag that mutes the signals this
 * causes. The work runs on the window's thread, so progress hosts paint a label or the main
 * window's status panel as it goes. RegisterExchangeForms binds request names to all of these.
 */
#include "app/ui/exchange/ExchangeForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <optional>

#include "app/core/pslf/ComparePSLFCont.h"
#include "app/core/pslf/DiffWithPSLF.h"
#include "app/core/pslf/NetworkImports.h"
#include "app/core/pslf/OutputToPSSE.h"
#include "app/core/pslf/UpdateFromEPC.h"
#include "app/core/psse/ACLoadFlowStep.h"
#include "app/core/psse/ACPFPara.h"
#include "app/core/psse/DiffWithPSSE.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ShellExchangeHost.h"
#include "app/core/psse/UpdateDialog.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/DateField.h"

namespace tq::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Progress in the dialog's status label, messages through the prompt.
class LabelHost : public exchange::ExchangeHost {
public:
    // Binds to the dialog's pointer, not to the label: the dialogs build this host in their
    // initializer list, when the pointer is still null, and create the label later in the
    // constructor body. The pointer must therefore be declared before the host and live as long.
    LabelHost(QLabel*& label, app::Prompt& prompt) : m_label(label), m_prompt(prompt) {}
    void ShowStatus(const std::string& text) override {
        if (m_label != nullptr) m_label->setText(Q(text));
        // The work holds the window's thread, so the label would not be painted without this.
        // Clicks and keys are delivered too, and a handler may run in the middle of the work.
        QApplication::processEvents();
    }
    void Yield() override { QApplication::processEvents(); }
    void ShowMessage(const std::string& text, app::MsgIcon icon = app::MsgIcon::None) override {
        m_prompt.MessageBox(text, app::MsgButtons::OK, icon);
    }
    void PointerBack() override {
        // Does nothing for a dialog that left pointerBack empty, as the snapshot dialog does.
        if (pointerBack) pointerBack();
    }
    // The dialog's hourglass off (may be empty).
    std::function<void()> pointerBack;

private:
    QLabel*& m_label;
    app::Prompt& m_prompt;
};

// The hourglass on while busy; hourglass: whether this caller has set it.
void SetHourglass(bool busy, bool& hourglass) {
    // Each caller keeps its own flag, so its on and off calls to Hook alternate: asking for true
    // twice calls Hook once, a later false calls it once more, and a second false is ignored.
    if (busy == hourglass) return;
    hourglass = busy;
    BusyPointer::Hook(busy);
}

// A dialog's long run: its status label shown while `shown`, the hourglass
// while `busy`, painted at once.
void ShowRunning(QLabel* status, bool shown, bool busy, bool& hourglass) {
    // The label and the pointer follow separate flags. Both are set before the events are
    // processed, so that they are on screen before the long work goes on.
    status->setVisible(shown);
    SetHourglass(busy, hourglass);
    QApplication::processEvents();
}

// The main window's third status panel, painted at once: the exchanges run
// on the window's thread, so a text would otherwise show only once they end.
// Only the status bar is painted; no command of the window can start
// meanwhile.
class WindowPanelHost : public exchange::ShellExchangeHost {
public:
    WindowPanelHost(QWidget* window, app::ShellHost& shell, app::Prompt& prompt)
        : ShellExchangeHost(shell, prompt), m_window(window) {}
    void ShowStatus(const std::string& text) override {
        ShellExchangeHost::ShowStatus(text);
        Paint();
    }
    void HideStatus() override {
        ShellExchangeHost::HideStatus();
        Paint();
    }
    // Unlike LabelHost this does not process events, so no click or key is delivered from here.
    void Yield() override { Paint(); }

private:
    void Paint() {
        // Setting or showing a panel only posts a layout request. Delivering just that kind of
        // event gives the panel its new size before the repaint; user input stays in the queue.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (auto* main = qobject_cast<QMainWindow*>(m_window))
            main->statusBar()->repaint();
        else
            m_window->repaint();
    }
    QWidget* m_window;
};

// The progress of an exchange started from the main window: its third status
// panel when parent is the main window, nowhere otherwise.
class WindowProgress {
public:
    // parent may be null or some other widget; window is then null, m_shell stays empty and the
    // quiet host is used. window is declared before the other members, so it is set when the body
    // tests it.
    WindowProgress(QWidget* parent, app::Prompt& prompt)
        : window(dynamic_cast<app::ShellHost*>(parent)), m_quiet(m_none, prompt) {
        if (window != nullptr) m_shell.emplace(parent, *window, prompt);
    }
    // The reference points into this object, so a WindowProgress has to outlive the context or
    // form that was given its host. The casts give both branches one type.
    exchange::ExchangeHost& Host() {
        return m_shell ? static_cast<exchange::ExchangeHost&>(*m_shell) : static_cast<exchange::ExchangeHost&>(m_quiet);
    }
    app::ShellHost* const window;

private:
    // Stays null, which is what makes m_quiet drop status texts while its messages still reach the
    // prompt. It is declared first because m_quiet binds to it.
    QLabel* m_none = nullptr;
    LabelHost m_quiet;
    std::optional<WindowPanelHost> m_shell;
};

QPushButton* Button(QWidget* parent, QLayout* layout, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

// Keeps the widget's own type, so that creating, naming and storing fit in one expression. The
// names matter at run time too: ACPFParaDialog finds a field by its name to give it the focus.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Keys a numeric field takes; every other printable key is dropped.
class KeyFilter : public QObject {
public:
    // The filter is made as a child of the field it watches and so is deleted with it. accepts is
    // a plain function, which keeps the rule for valid keys in the form class.
    KeyFilter(QObject* parent, bool (*accepts)(char)) : QObject(parent), m_accepts(accepts) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // Returning true drops the key. Keys such as Backspace, Enter or the arrows have no
            // single printable character and pass on; a character outside Latin-1 is tested as 0.
            if (text.size() == 1 && text[0].isPrint() && !m_accepts(text[0].toLatin1())) return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool (*m_accepts)(char);
};

// ---- Output Hourly Dispatch Snapshot

class OutputToPSSEDialog : public QDialog {
public:
    OutputToPSSEDialog(QWidget* parent, app::AppContext& app, app::Prompt& prompt, app::FormOpeners& openers)
        : QDialog(parent),
          m_host(m_status, prompt),
          m_context{app.CaseConnection, app.CasePath, m_host},
          m_form(m_context, prompt, m_runner, app.folders.programs),
          m_prompt(prompt),
          m_openers(openers),
          m_reference(parent, prompt) {
        // A reference file read again shows its progress on the main window.
        if (m_reference.window != nullptr) m_form.referenceHost = &m_reference.Host();
        m_form.runningChanged = [this] { ShowRunning(m_status, m_form.statusVisible, m_form.busy, m_hourglass); };
        setWindowTitle("Output Hourly Dispatch Snapshot");
        setObjectName("frmOutputToPSSE");
        auto* layout = new QVBoxLayout(this);
        auto* files = Named(new QGroupBox("File Selection", this), "Frame8");
        auto* fl = new QVBoxLayout(files);
        // The index k is cast to FileOption and compared with it in Show, so the rows must stay in
        // the order of that enum's values.
        const std::pair<const char*, const char*> options[] = {{"OptPSSE", "Output PSSE 26 File"},
                                                               {"optPSSE30", "Output PSSE 30 File"},
                                                               {"optPSLF16", "Output PSLF 16/17 File"},
                                                               {"optPSLF18", "Output PSLF 18 File"}};
        for (int k = 0; k < 4; ++k) {
            m_file[k] = Named(new QRadioButton(options[k].second, files), options[k].first);
            fl->addWidget(m_file[k]);
            // clicked comes from the user's action; setChecked in Show does not emit it, so these
            // buttons need no m_showing test.
            connect(m_file[k], &QRadioButton::clicked, this, [this, k] {
                m_form.ChooseFileOption(static_cast<exchange::OutputToPSSEForm::FileOption>(k));
                Show();
            });
        }
        layout->addWidget(files);
        auto* time = Named(new QGroupBox("Time Setting", this), "Frame3");
        auto* tl = new QGridLayout(time);
        tl->addWidget(new QLabel("Date:"), 0, 0);
        // A case without a start date shows none; Export asks for one.
        m_date = Named(new DateField(time), "DTPicker1");
        m_date->SetEmptyAllowed(true);
        tl->addWidget(m_date, 0, 1);
        tl->addWidget(new QLabel("Hour:"), 1, 0);
        m_hour = Named(new QComboBox(time), "comboHour");
        // Fills 1:00 to 12:00. The form exchanges the hour as this text, so Take and Show depend
        // on the exact spelling, for example 3:00 and not 03:00.
        for (int h = 1; h <= 12; ++h) m_hour->addItem(QString::number(h) + ":00");
        tl->addWidget(m_hour, 1, 1);
        m_am = Named(new QRadioButton("AM", time), "HourOpt0");
        m_pm = Named(new QRadioButton("PM", time), "HourOpt1");
        tl->addWidget(m_am, 1, 2);
        tl->addWidget(m_pm, 1, 3);
        tl->addWidget(new QLabel("Hour of Year:"), 2, 0);
        m_hourField = Named(new QLineEdit(time), "txtHour");
        m_hourField->installEventFilter(new KeyFilter(m_hourField, &exchange::OutputToPSSEForm::AcceptsHourKey));
        tl->addWidget(m_hourField, 2, 1);
        layout->addWidget(time);
        auto controlsChanged = [this] {
            // Show sets the date and the hour, and both can signal a change. Without this test
            // Take would run in the middle of Show and store controls that are only partly
            // updated.
            if (m_showing) return;
            Take();
            // The form is told which of the two ways to give the hour was used: these controls
            // here, the hour of the year in the handler below.
            m_form.HourControlsChanged();
            Show();
        };
        m_date->OnDateChanged([controlsChanged](const QDate&) { controlsChanged(); });
        connect(m_hour, &QComboBox::currentIndexChanged, this, controlsChanged);
        connect(m_am, &QRadioButton::clicked, this, controlsChanged);
        connect(m_pm, &QRadioButton::clicked, this, controlsChanged);
        connect(m_hourField, &QLineEdit::editingFinished, this, [this] {
            if (m_showing) return;
            Take();
            // editingFinished comes on Enter or when the field loses focus. If the form turns the
            // value down, the focus goes back and Show is left out, so the typed text stays to be
            // corrected.
            if (!m_form.HourFieldLeft()) {
                m_hourField->setFocus();
                return;
            }
            Show();
        });
        auto* flow = Named(new QGroupBox("Load Flow Selection", this), "Frame4");
        auto* ll = new QHBoxLayout(flow);
        m_dc = Named(new QRadioButton("DC Load Flow", flow), "optDC");
        m_none = Named(new QRadioButton("No Load Flow", flow), "optUpdateInjection");
        m_ac = Named(new QRadioButton("AC Load Flow", flow), "optAC");
        ll->addWidget(m_dc);
        ll->addWidget(m_none);
        ll->addWidget(m_ac);
        m_setting = Button(flow, ll, "cmdACSetting", "Setting");
        layout->addWidget(flow);
        using LF = exchange::OutputToPSSEForm::LoadFlow;
        connect(m_dc, &QRadioButton::clicked, this, [this] { m_form.ChooseLoadFlow(LF::DC); Show(); });
        connect(m_none, &QRadioButton::clicked, this, [this] { m_form.ChooseLoadFlow(LF::None); Show(); });
        connect(m_ac, &QRadioButton::clicked, this, [this] { m_form.ChooseLoadFlow(LF::AC); Show(); });
        connect(m_setting, &QPushButton::clicked, this, [this] {
            m_openers.Open(app::FormRequest{"frmACPFPara", "AC Load Flow Parameters", {}}, m_prompt);
        });
        // Each file name with its "..." in a frame of its own.
        const auto fileFrame = [](QWidget* parent, QLayout* into, const char* name, const char* caption,
                                  QLineEdit*& edit, const char* editName, const char* buttonName) {
            auto* frame = Named(new QGroupBox(caption, parent), name);
            auto* row = new QHBoxLayout(frame);
            // edit refers to the dialog's own pointer member, which is set here. The button is
            // returned so the caller can connect it; by the time it is clicked the member is
            // filled.
            edit = Named(new QLineEdit(frame), editName);
            row->addWidget(edit);
            QPushButton* browse = Button(frame, row, buttonName, "...");
            into->addWidget(frame);
            return browse;
        };
        m_psse = Named(new QGroupBox("PSSE File Setting", this), "fraPSSE");
        auto* pl = new QVBoxLayout(m_psse);
        connect(fileFrame(m_psse, pl, "Frame2", "Output PSSE (*.raw) Target File", m_raw, "txtOutputRaw",
                          "cmdOutputBrowse"),
                &QPushButton::clicked, this, [this] { Browse(m_raw, "PSS/E 26 Raw Files(*.raw)|*.raw|", ""); });
        layout->addWidget(m_psse);
        m_pslf = Named(new QGroupBox("PSLF File Setting", this), "fraPSLF");
        auto* sl = new QVBoxLayout(m_pslf);
        connect(fileFrame(m_pslf, sl, "Frame7", "Output PSLF (*.epc) Target File", m_epc, "txtOutputPSLF", "cmdPSLF"),
                &QPushButton::clicked, this, [this] { Browse(m_epc, "PSLF Files(*.epc)|*.epc|", ""); });
        connect(fileFrame(m_pslf, sl, "Frame6", "Original PSLF (*.epc) Source File", m_origin, "txtOrgnPSLF",
                          "cmdOrgnPSLF"),
                &QPushButton::clicked, this,
                [this, &app] { Browse(m_origin, "PSLF Files(*.epc)|*.epc|", app.CasePath); });
        layout->addWidget(m_pslf);
        m_status = Named(new QLabel("Status:", this), "lblStatus");
        layout->addWidget(m_status);
        auto* buttons = new QHBoxLayout;
        connect(Button(this, buttons, "cmdExport", "Export"), &QPushButton::clicked, this, [this] {
            // Typed target names reach the form only through Take, so it has to run before Export;
            // Show afterwards brings back whatever the export changed.
            Take();
            m_form.pause = [] { QThreadSleep(); };
            m_form.Export();
            Show();
        });
        connect(Button(this, buttons, "cmdCancel", "Cancel"), &QPushButton::clicked, this, &QDialog::reject);
        layout->addLayout(buttons);
        // Show uses the control pointers without a null test, so it can only run once they have
        // all been created.
        m_form.Load();
        Show();
    }

private:
    static void QThreadSleep() {
        // One second of waiting while the window keeps painting.
        for (int k = 0; k < 20; ++k) {
            // The second is cut into 20 naps of 50 ms (50 * 1000 * 1000 ns) with events handled
            // before each one, so the window reacts about twenty times a second. Clicks are
            // handled as well as painting.
            QApplication::processEvents();
            struct timespec t{0, 50 * 1000 * 1000};
            nanosleep(&t, nullptr);
        }
    }
    void Browse(QLineEdit* edit, const char* filter, const std::string& folder) {
        const auto chosen = m_prompt.OpenFileDialog("Open", filter, folder);
        if (chosen) edit->setText(Q(*chosen));
    }
    // Controls into the logic.
    void Take() {
        // An empty date field gives an invalid QDate and is passed on as a default SnapshotDate,
        // which Show tests through Dated(). The radio buttons for file type and load flow are
        // missing here because their click handlers have already told the form.
        const QDate d = m_date->date();
        m_form.date = d.isValid() ? exchange::SnapshotDate{d.year(), d.month(), d.day()} : exchange::SnapshotDate{};
        m_form.hourCombo = S(m_hour->currentText());
        m_form.pm = m_pm->isChecked();
        m_form.hourField = S(m_hourField->text());
        m_form.targetRaw = S(m_raw->text());
        m_form.targetEpc = S(m_epc->text());
    }
    // The logic onto the controls.
    void Show() {
        m_showing = true;
        // Qt refuses to uncheck the checked button of an exclusive group, but checking another one
        // unchecks it. Going from option 0 to 2, the call for 0 is ignored and the call for 2
        // moves the mark, so the loop ends right in either direction.
        for (int k = 0; k < 4; ++k) m_file[k]->setChecked(static_cast<int>(m_form.fileOption) == k);
        const QDate shown =
            m_form.Dated() ? QDate(m_form.date.year, m_form.date.month, m_form.date.day) : QDate();
        if (shown != m_date->date()) m_date->setDate(shown);  // a date being typed keeps its text
        m_hour->setCurrentText(Q(m_form.hourCombo));
        m_am->setChecked(!m_form.pm);
        m_pm->setChecked(m_form.pm);
        m_hourField->setText(Q(m_form.hourField));
        using LF = exchange::OutputToPSSEForm::LoadFlow;
        m_dc->setChecked(m_form.loadFlow == LF::DC);
        m_none->setChecked(m_form.loadFlow == LF::None);
        m_ac->setChecked(m_form.loadFlow == LF::AC);
        m_ac->setEnabled(m_form.acEnabled);
        m_setting->setEnabled(m_form.settingEnabled);
        m_psse->setVisible(m_form.psseFrameVisible);
        m_psse->setEnabled(m_form.psseFrameVisible);
        m_pslf->setVisible(m_form.pslfFrameVisible);
        m_pslf->setEnabled(m_form.pslfFrameVisible);
        m_raw->setText(Q(m_form.targetRaw));
        m_epc->setText(Q(m_form.targetEpc));
        m_status->setVisible(m_form.statusVisible);
        m_showing = false;
    }

    // The order of these members is the order of construction: m_host binds to m_status, m_context
    // to m_host, and m_form takes m_context and m_runner. Moving a user above what it uses would
    // hand out something not yet built.
    QLabel* m_status = nullptr;
    LabelHost m_host;
    exchange::ExchangeContext m_context;
    exchange::ChildProcessRunner m_runner;
    exchange::OutputToPSSEForm m_form;
    app::Prompt& m_prompt;
    app::FormOpeners& m_openers;
    WindowProgress m_reference;
    bool m_hourglass = false;
    bool m_showing = false;
    QRadioButton* m_file[4] = {};
    DateField* m_date = nullptr;
    QComboBox* m_hour = nullptr;
    QRadioButton *m_am = nullptr, *m_pm = nullptr, *m_dc = nullptr, *m_none = nullptr, *m_ac = nullptr;
    QLineEdit *m_hourField = nullptr, *m_raw = nullptr, *m_epc = nullptr, *m_origin = nullptr;
    QPushButton* m_setting = nullptr;
    QGroupBox *m_psse = nullptr, *m_pslf = nullptr;
};

// ---- Update TQ From Power Flow Case

class UpdateDialog : public QDialog {
public:
    // Wires the update of the case from a power flow file. Area selection and file type go to
    // m_form as they change, while the tick boxes wait for Take.
    UpdateDialog(QWidget* parent, app::AppContext& app, app::Prompt& prompt)
        : QDialog(parent), m_host(m_status, prompt), m_context{app.CaseConnection, app.CasePath, m_host},
          m_form(m_context, prompt) {
        setWindowTitle("Update TQ From Power Flow Case");
        setObjectName("frmUpdateTQWithPSSE");
        // Supplies the form with its EPC update. Each call builds a new UpdateTQWithPSLF on the
        // dialog's own context, so its progress lands in the same label, and the log and the
        // notAdded flag go back to the form by reference.
        m_form.updateFromEPC = [this](const exchange::RawUpdateRequest& r, std::vector<std::string>& log,
                                      bool& notAdded) {
            exchange::UpdateTQWithPSLF update(m_context);
            return update.UpdateFromEPC(r, log, notAdded);
        };
        m_form.openLog = [](const std::string& path) { app::OpenInNotepad(path); };
        // Uses the same flag as runningChanged, so when the form later reports that it is no
        // longer busy, the hourglass is not switched off a second time.
        m_host.pointerBack = [this] { SetHourglass(false, m_hourglass); };
        // While the update works: lblStatus with its progress, the hourglass.
        m_form.runningChanged = [this] { ShowRunning(m_status, m_form.statusVisible, m_form.busy, m_hourglass); };
        auto* layout = new QGridLayout(this);
        auto* areas = Named(new QGroupBox("Area Selection", this), "Frame1");
        auto* al = new QVBoxLayout(areas);
        m_areas = Named(new QListWidget(areas), "lstArea");
        m_areas->setSelectionMode(QAbstractItemView::MultiSelection);
        al->addWidget(m_areas);
        // Mouse and keyboard alike change the selection.
        connect(m_areas, &QListWidget::itemSelectionChanged, this, [this] {
            if (m_showing) return;
            // Hands over the state of the whole list, one flag per row in row order; the form may
            // answer with a different selection, which Show puts back.
            std::vector<bool> selected;
            for (int k = 0; k < m_areas->count(); ++k) selected.push_back(m_areas->item(k)->isSelected());
            m_form.AreasSelected(selected);
            Show();
        });
        layout->addWidget(areas, 0, 0, 3, 1);
        auto* types = Named(new QGroupBox("File Type", this), "Frame4");
        auto* tl = new QVBoxLayout(types);
        // As with the snapshot dialog, k is cast to the enum, here FileType, so the row order
        // counts.
        const std::pair<const char*, const char*> options[] = {
            {"optPSSE26", "PSS/E 26"}, {"optPSSE30", "PSS/E 29/30"}, {"optPSSE32", "PSS/E 32"}, {"optPSLF140", "PSLF 18"}};
        for (int k = 0; k < 4; ++k) {
            m_type[k] = Named(new QRadioButton(options[k].second, types), options[k].first);
            tl->addWidget(m_type[k]);
            connect(m_type[k], &QRadioButton::clicked, this, [this, k] {
                m_form.ChooseFileType(static_cast<exchange::UpdateTQWithPSSEForm::FileType>(k));
                Show();
            });
        }
        layout->addWidget(types, 0, 1);
        auto* ops = Named(new QGroupBox("Options To Update Tarvolen Database ", this), "Frame3");
        auto* ol = new QVBoxLayout(ops);
        m_add = Named(new QCheckBox(ops), "chkAddNew");
        m_modify = Named(new QCheckBox(ops), "chkModify");
        m_delete = Named(new QCheckBox(ops), "chkDelete");
        ol->addWidget(m_add);
        ol->addWidget(m_modify);
        ol->addWidget(m_delete);
        layout->addWidget(ops, 1, 1);
        m_fileFrame = Named(new QGroupBox(this), "fraFileSelect");
        auto* fl = new QHBoxLayout(m_fileFrame);
        m_file = Named(new QLineEdit(m_fileFrame), "txtFileName");
        fl->addWidget(m_file);
        connect(Button(m_fileFrame, fl, "cmdBrowse", "..."), &QPushButton::clicked, this, [this] {
            // The typed name is stored first, because Show writes the form's name back over the
            // field. The tick boxes need no such step: Show sets their captions but not their
            // ticks.
            m_form.fileName = S(m_file->text());
            m_form.Browse();
            Show();
        });
        layout->addWidget(m_fileFrame, 2, 1);
        auto* fields = Named(new QGroupBox("Fields to update", this), "Frame2");
        auto* cl = new QHBoxLayout(fields);
        // Take reads these by position: 0 is Bus, 1 Load, 2 Generator, 3 Branch.
        const std::pair<const char*, const char*> components[] = {
            {"chkUpdateBus", "Bus"}, {"chkUpdateLoad", "Load"}, {"chkUpdateGen", "Generator"}, {"chkUpdateBranch", "Branch"}};
        for (int k = 0; k < 4; ++k) {
            m_component[k] = Named(new QCheckBox(components[k].second, fields), components[k].first);
            cl->addWidget(m_component[k]);
        }
        layout->addWidget(fields, 3, 0, 1, 2);
        m_status = Named(new QLabel(this), "lblStatus");
        layout->addWidget(m_status, 4, 0, 1, 2);
        auto* buttons = new QHBoxLayout;
        connect(Button(this, buttons, "cmdUpdate", "Update"), &QPushButton::clicked, this, [this] {
            Take();
            m_form.Update();
            Show();
        });
        connect(Button(this, buttons, "cmdCancel", "Cancel"), &QPushButton::clicked, this, &QDialog::reject);
        layout->addLayout(buttons, 5, 0, 1, 2);
        m_form.Load();
        Show();
    }

private:
    void Take() {
        m_form.fileName = S(m_file->text());
        m_form.addNew = m_add->isChecked();
        m_form.modify = m_modify->isChecked();
        m_form.remove = m_delete->isChecked();
        m_form.updateBus = m_component[0]->isChecked();
        m_form.updateLoad = m_component[1]->isChecked();
        m_form.updateGen = m_component[2]->isChecked();
        m_form.updateBranch = m_component[3]->isChecked();
    }
    void Show() {
        m_showing = true;
        for (int k = 0; k < 4; ++k) m_type[k]->setChecked(static_cast<int>(m_form.fileType) == k);
        m_fileFrame->setTitle(Q(m_form.fileFrameCaption));
        m_add->setText(Q(m_form.addCaption));
        m_modify->setText(Q(m_form.modifyCaption));
        m_delete->setText(Q(m_form.deleteCaption));
        m_file->setText(Q(m_form.fileName));
        // The rows are rebuilt only when their number differs, so a refresh after a click does not
        // clear the list from inside its own selection signal.
        if (m_areas->count() != static_cast<int>(m_form.areaEntries.size())) {
            m_areas->clear();
            for (const auto& entry : m_form.areaEntries) m_areas->addItem(Q(entry));
        }
        // A row without a flag counts as not selected: with 5 rows and 3 flags, rows 3 and 4 are
        // cleared. setSelected can emit the selection signal, which m_showing mutes.
        for (int k = 0; k < m_areas->count(); ++k)
            m_areas->item(k)->setSelected(static_cast<std::size_t>(k) < m_form.areaSelected.size() &&
                                          m_form.areaSelected[static_cast<std::size_t>(k)]);
        m_areas->setEnabled(m_form.areaListEnabled);
        m_status->setVisible(m_form.statusVisible);
        m_showing = false;
    }

    QLabel* m_status = nullptr;
    bool m_hourglass = false;
    bool m_showing = false;
    LabelHost m_host;
    exchange::ExchangeContext m_context;
    exchange::UpdateTQWithPSSEForm m_form;
    QListWidget* m_areas = nullptr;
    QRadioButton* m_type[4] = {};
    QCheckBox *m_add = nullptr, *m_modify = nullptr, *m_delete = nullptr;
    QCheckBox* m_component[4] = {};
    QGroupBox* m_fileFrame = nullptr;
    QLineEdit* m_file = nullptr;
};

// ---- PSLF Contingency Comparision

class CompareDialog : public QDialog {
public:
    // m_form keeps the file, the base cases and their ticks; the lower bound stays in its text box
    // until a report is asked for.
    CompareDialog(QWidget* parent, app::AppContext& app, app::Prompt& prompt)
        : QDialog(parent), m_form(app.CasePath, prompt) {
        setWindowTitle("PSLF Contingency Comparision");
        setObjectName("frmComparePSLFCont");
        m_form.openReport = [&prompt](const std::string& path) { app::OpenInExcel(path, prompt); };
        m_form.hourglass = [this](bool on) { SetHourglass(on, m_hourglass); };
        auto* layout = new QVBoxLayout(this);
        auto* fl = new QHBoxLayout;
        m_file = Named(new QLineEdit(this), "txtFileName");
        fl->addWidget(m_file);
        connect(Button(this, fl, "cmdSeleFile", "..."), &QPushButton::clicked, this, [this] {
            m_form.SelectFile();
            Show();
        });
        layout->addLayout(fl);
        m_cases = Named(new QListWidget(this), "lstBasecase");
        layout->addWidget(m_cases);
        connect(m_cases, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            // itemChanged also comes from the setCheckState calls in Show; passing these on would
            // call Show again from within itself.
            if (m_showing) return;
            // The row is the index into the form's baseCases, as Show lists them in that order.
            // The form may change other ticks in return, so the list is refreshed.
            m_form.CheckBaseCase(static_cast<std::size_t>(m_cases->row(item)), item->checkState() == Qt::Checked);
            Show();
        });
        auto* ll = new QHBoxLayout;
        ll->addWidget(Named(new QLabel("Loading Differences Lower Bound: ", this), "Label1"));
        m_limit = Named(new QLineEdit(this), "txtDiffLimit");
        m_limit->installEventFilter(new KeyFilter(m_limit, &exchange::ComparePSLFContForm::AcceptsKey));
        ll->addWidget(m_limit);
        ll->addWidget(Named(new QLabel("%", this), "Label2"));
        layout->addLayout(ll);
        connect(Button(this, layout, "cmdGenReport", "Generate Comparison Report"), &QPushButton::clicked, this, [this] {
            m_form.diffLimit = S(m_limit->text());
            m_form.GenerateReport();
        });
        m_form.Load();
        m_limit->setText(Q(m_form.diffLimit));
        Show();
    }

private:
    // The file and base case list as the form holds them (the lower bound
    // keeps what the user typed).
    void Show() {
        m_showing = true;
        // The file box shows a newly chosen file; what the user typed stays.
        if (m_form.fileName != m_shownFile) {
            // The comparison is with the name last shown, not with the text in the box. If a.epc
            // was shown and the user typed over it, ticking a case finds the form's name unchanged
            // and leaves the typing alone.
            m_shownFile = m_form.fileName;
            m_file->setText(Q(m_shownFile));
        }
        bool sameCases = m_cases->count() == static_cast<int>(m_form.baseCases.size());
        for (int k = 0; sameCases && k < m_cases->count(); ++k)
            sameCases = S(m_cases->item(k)->text()) == m_form.baseCases[static_cast<std::size_t>(k)];
        if (!sameCases) {
            // Ticking a box leads here from the item's own itemChanged signal. While the names are
            // unchanged the rows are kept, so the item is not deleted as it is still being
            // handled.
            m_cases->clear();
            for (const auto& name : m_form.baseCases) {
                auto* item = new QListWidgetItem(Q(name), m_cases);
                // The flag lets the user toggle the box; the box itself appears only when a check
                // state is set, which the loop below does for each row, ticked or not.
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            }
        }
        for (int k = 0; k < m_cases->count(); ++k)
            m_cases->item(k)->setCheckState(static_cast<std::size_t>(k) < m_form.ticked.size() &&
                                                    m_form.ticked[static_cast<std::size_t>(k)]
                                                ? Qt::Checked
                                                : Qt::Unchecked);
        m_showing = false;
    }

    exchange::ComparePSLFContForm m_form;
    std::string m_shownFile;
    QLineEdit *m_file = nullptr, *m_limit = nullptr;
    QListWidget* m_cases = nullptr;
    bool m_showing = false;
    bool m_hourglass = false;
};

// ---- AC Load Flow Parameters

class ACPFParaDialog : public QDialog {
public:
    ACPFParaDialog(QWidget* parent, app::AppContext& app, app::Prompt& prompt)
        : QDialog(parent), m_prompt(prompt), m_form(app.CaseConnection, prompt) {
        setWindowTitle("AC Load Flow Parameters");
        setObjectName("frmACPFPara");
        // Loaded before the controls are made, since each one takes its first value from the form
        // as it is created; there is no Show in this dialog.
        m_form.Load();
        auto* layout = new QGridLayout(this);
        // Shared by both lambdas, which put one line into the grid and move on. Four text fields
        // and four pairs use rows 0 to 7, so the buttons below land in row 8.
        int row = 0;
        auto text = [&](const char* label, const char* name, const std::string& value) {
            layout->addWidget(new QLabel(label, this), row, 0);
            auto* edit = Named(new QLineEdit(Q(value), this), name);
            edit->installEventFilter(new KeyFilter(edit, &exchange::ACPFParaForm::AcceptsKey));
            layout->addWidget(edit, row++, 1, 1, 2);
            return edit;
        };
        auto pair = [&](const char* label, const char* yesName, const char* yes, const char* noName, const char* no,
                        bool on) {
            layout->addWidget(new QLabel(label, this), row, 0);
            // Radio buttons with the same parent exclude each other. A container for each pair
            // keeps the pairs apart; with the dialog as common parent only one of all eight could
            // be on.
            auto* group = new QWidget(this);
            auto* gl = new QHBoxLayout(group);
            auto* a = Named(new QRadioButton(yes, group), yesName);
            auto* b = Named(new QRadioButton(no, group), noName);
            gl->addWidget(a);
            gl->addWidget(b);
            (on ? a : b)->setChecked(true);
            layout->addWidget(group, row++, 1, 1, 2);
            // The second button is not handed back: the first one unchecked means the second is
            // chosen.
            return a;
        };
        m_iterations = text("Max Iterations: ", "txtMaxIteration", m_form.maxIteration);
        m_tap = pair("Tap Adjustment: ", "optTapDirect", "Direct", "optTapLock", "Lock Taps", m_form.tapDirect);
        m_shifter = pair("Phase Shifter Adjustment: ", "optPhaseShifterAdjYes", "Yes", "optPhaseShifterAdjNo", "No",
                         m_form.phaseShifterAdjust);
        m_var = pair("Var Limits: ", "optVarLimitsImpose", "Impose Immediately", "optVarLimitsIgnore", "Ignore",
                     m_form.varLimitsImpose);
        m_shunt = pair("Auto Switched Shunt Adjustment: ", "optSwitchShuntAdjYes", "Yes", "optSwitchShuntAdjNo", "No",
                       m_form.switchedShuntAdjust);
        m_volt = text("Voltage Acc: ", "txtVAcc", m_form.voltageAcc);
        m_angle = text("Angle Acc: ", "txtAAcc", m_form.angleAcc);
        m_tolerance = text("Tolerance: ", "txtTolerance", m_form.tolerance);
        auto* buttons = new QHBoxLayout;
        connect(Button(this, buttons, "cmdSave", "Save"), &QPushButton::clicked, this, [this] {
            m_form.maxIteration = S(m_iterations->text());
            m_form.voltageAcc = S(m_volt->text());
            m_form.angleAcc = S(m_angle->text());
            m_form.tolerance = S(m_tolerance->text());
            m_form.tapDirect = m_tap->isChecked();
            m_form.phaseShifterAdjust = m_shifter->isChecked();
            m_form.varLimitsImpose = m_var->isChecked();
            m_form.switchedShuntAdjust = m_shunt->isChecked();
            // A row that cannot be written is told; nothing is stored and
            // the dialog stays open.
            bool saved = false;
            try {
                // There are three outcomes: true closes the dialog, an exception is shown in a
                // box, and false keeps the dialog open, with the focus moved if the form names a
                // field.
                saved = m_form.Save();
            } catch (const std::exception& e) {
                m_prompt.MessageBox(app::ErrorDescription(e));
                return;
            }
            if (saved) {
                accept();
            } else if (!m_form.focusField.empty()) {
                // focusField is matched against the object names given to the text lambda, such as
                // txtVAcc for the Voltage Acc field. These names are therefore shared with the
                // form and cannot be changed on one side only. A name that is not found moves
                // nothing.
                if (auto* box = findChild<QLineEdit*>(Q(m_form.focusField))) box->setFocus();
            }
        });
        connect(Button(this, buttons, "cmdClose", "Close"), &QPushButton::clicked, this, &QDialog::reject);
        layout->addLayout(buttons, row, 0, 1, 3);
    }

private:
    app::Prompt& m_prompt;
    exchange::ACPFParaForm m_form;
    QLineEdit *m_iterations = nullptr, *m_volt = nullptr, *m_angle = nullptr, *m_tolerance = nullptr;
    // Each points to the first button of its pair, the one that stands for true.
    QRadioButton *m_tap = nullptr, *m_shifter = nullptr, *m_var = nullptr, *m_shunt = nullptr;
};

// The two change reports of the main window's menu: the file from the plain
// Open dialog (cancelled: nothing), then the report, shown in the
// spreadsheet program.
// Under the main window (parent) the report shows the hourglass and its
// progress in the third status panel, which it hides again once the report
// is shown; after a failure the panel keeps its last text.
void RunChangeReport(QWidget* parent, app::AppContext& app, app::Prompt& prompt, bool epc,
                     const std::string& version) {
    const auto file =
        prompt.OpenFileDialog("", epc ? "*.epc|*.epc" : "*.raw|*.raw", app.CasePath);
    // Ends before the window is touched, so a cancelled choice changes neither pointer nor panel.
    if (!file || file->empty()) return;
    // Declared before context, which refers to its host, and so destroyed after it.
    WindowProgress progress(parent, prompt);
    app::ShellHost* window = progress.window;
    exchange::ExchangeContext context = exchange::ContextOfOpenCase(app, progress.Host());
    auto show = [&prompt](const std::string& path) { app::OpenInExcel(path, prompt); };
    bool ok = false;
    if (epc) {
        // The EPC report puts the normal pointer back before it hides its
        // panel.
        if (window != nullptr) window->SetBusy(true);
        exchange::DiffWithPSLF diff(context);
        diff.openReport = show;
        ok = diff.DiffFromPSLF(*file, version);
        if (window != nullptr) {
            // Done whether the report returned true or false; only hiding the panel depends on ok.
            window->SetBusy(false);
            if (ok) window->SetStatusPanel(3, "", false);
        }
        return;
    }
    // The RAW report takes the hourglass once its files are open and hides
    // its panel before the normal pointer is back.
    exchange::DiffWithPSSE diff(context);
    diff.openReport = show;
    if (window != nullptr) diff.hourglass = [window] { window->SetBusy(true); };
    ok = diff.DiffFromPSSE(*file);
    if (window != nullptr) {
        if (ok) window->SetStatusPanel(3, "", false);
        window->SetBusy(false);
    }
}

}  // namespace

// Im/Ex > "Import Network Data - PSS/E" (V26, V30, V32) and "- PSLF" (V14 to
// V18): the menu's question, the file chooser and the import of the entry's
// version, with the reader's progress in the main window's third status
// panel (parent is the main window; without one the progress is not shown).
bool ImportNetworkData(QWidget* parent, app::AppContext& app, app::Prompt& prompt, bool epc,
                       const std::string& version) {
    // Has to exist before context and outlive the import, as the reader reports through its host.
    WindowProgress progress(parent, prompt);
    exchange::ExchangeContext context = exchange::ContextOfOpenCase(app, progress.Host());
    return epc ? exchange::RunPSLFImport(prompt, context, version, progress.window)
               : exchange::RunPSSEImport(prompt, context, version, progress.window);
}

// As with the other Make functions here, the caller owns the dialog through the pointer although
// parent is its Qt parent; it has to be destroyed before parent.
std::unique_ptr<QDialog> MakeACPFParaForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    return std::make_unique<ACPFParaDialog>(parent, context, prompt);
}

std::unique_ptr<QDialog> MakeOutputToPSSEForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                              app::FormOpeners& openers) {
    return std::make_unique<OutputToPSSEDialog>(parent, context, prompt, openers);
}
std::unique_ptr<QDialog> MakeUpdateTQWithPSSEForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    return std::make_unique<UpdateDialog>(parent, context, prompt);
}
std::unique_ptr<QDialog> MakeComparePSLFContForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    return std::make_unique<CompareDialog>(parent, context, prompt);
}
// The handlers copy the parent pointer and keep the other arguments they use by reference, so all
// of these must outlive the registrations. Dialogs are built anew for each request and so start
// from freshly loaded values.
void RegisterExchangeForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                           app::FormOpeners& openers) {
    openers.Register("frmOutputToPSSE", [=, &context, &prompt, &openers](const app::FormRequest&) {
        // The temporary pointer lives to the end of the statement, so the dialog is deleted once
        // exec() has returned.
        MakeOutputToPSSEForm(parent, context, prompt, openers)->exec();
    });
    openers.Register("frmUpdateTQWithPSSE", [=, &context, &prompt](const app::FormRequest&) {
        // The form loads (the case's areas) under the hourglass.
        bool hourglass = false;
        // A local flag, because the dialog's own m_hourglass does not exist until it is built.
        SetHourglass(true, hourglass);
        std::unique_ptr<QDialog> form;
        try {
            form = MakeUpdateTQWithPSSEForm(parent, context, prompt);
        } catch (...) {
            // The flag has no destructor to undo the hourglass, so a failed load must switch it
            // off here before the error goes on.
            SetHourglass(false, hourglass);
            throw;
        }
        // Off before exec(), which lasts as long as the dialog is open.
        SetHourglass(false, hourglass);
        form->exec();
    });
    // Built here unless the constraint forms registered their own already.
    if (!openers.Has("frmACPFPara"))
        openers.Register("frmACPFPara", [=, &context, &prompt](const app::FormRequest&) {
            MakeACPFParaForm(parent, context, prompt)->exec();
        });
    openers.Register("DiffFromPSSE", [=, &context, &prompt](const app::FormRequest&) {
        // The RAW report does not use a version, so an empty one is passed.
        RunChangeReport(parent, context, prompt, false, "");
    });
    openers.Register("DiffFromPSLF", [=, &context, &prompt](const app::FormRequest& r) {
        RunChangeReport(parent, context, prompt, true, r.Member("version"));
    });
    openers.Register("frmComparePSLFCont", [=, &context, &prompt](const app::FormRequest&) {
        MakeComparePSLFContForm(parent, context, prompt)->exec();
    });
    openers.Register("ImportPSSERAW", [=, &context, &prompt](const app::FormRequest& r) {
        ImportNetworkData(parent, context, prompt, false, r.Member("version"));
    });
    openers.Register("ImportPSLFEPC", [=, &context, &prompt](const app::FormRequest& r) {
        ImportNetworkData(parent, context, prompt, true, r.Member("version"));
    });
}

}  // namespace tq::ui
