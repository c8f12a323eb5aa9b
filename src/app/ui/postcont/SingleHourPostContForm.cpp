// The single-hour post-contingency form (frmPostContingency): the hour, the
// load-flow kind, rating and limits, GO (the engine's DC run on the
// window's one-second tick, or the AC run with Quarvin) and View Report.
#include <QButtonGroup>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "app/core/postcont/PostContACRun.h"
#include "app/core/postcont/PostContEvents.h"
#include "app/core/psse/ACLoadFlowStep.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/postcont/PostContRun.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/simsetup/HourConverter.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/prompt/Prompt.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/postcont/PostContForms.h"
#include "app/ui/shell/DateField.h"

namespace tq::ui {

namespace {

namespace fs = std::filesystem;

// Shown by Dated, which guards both GO and the conversion of a typed hour.
const char* const kNoDate = "Please give the Start Date.";

// The exchanges' host of the AC run: progress in panel 3 when there is a
// shell, messages through the prompt.
class RunHost : public exchange::ExchangeHost {
public:
    RunHost(app::ShellHost* shell, app::Prompt& prompt) : m_shell(shell), m_prompt(prompt) {}
    void ShowStatus(const std::string& text) override {
        // Without a shell the progress text is dropped; messages still reach the user, as they go
        // through the prompt.
        if (m_shell) m_shell->SetStatusPanel(3, text, true);
    }
    void ShowMessage(const std::string& text, app::MsgIcon icon = app::MsgIcon::None) override {
        m_prompt.MessageBox(text, app::MsgButtons::OK, icon);
    }
    // The run's hourglass on or off (each change once).
    void Hourglass(bool on) {
        // A repeated request for the present state is ignored, which keeps the calls to Hook
        // paired: on, on, off gives one Hook(true) and one Hook(false).
        if (on == m_busy) return;
        m_busy = on;
        BusyPointer::Hook(on);
    }

private:
    app::ShellHost* m_shell;
    app::Prompt& m_prompt;
    bool m_busy = false;
};

// The date, clock and AM/PM controls are the master of the chosen hour. ShowHour writes the hour
// of year from them, and TakeHour goes the other way for a typed number. Go checks the input and
// then takes one of two paths: the DC run is started and polled by m_timer through Tick, while
// RunAC does not return until its run has ended.
class SingleHourDialog : public QDialog {
public:
    // A null runner makes m_runner point at the dialog's own m_childRunner. The references and the
    // host pointer are kept, not owned, so they must outlive the dialog.
    SingleHourDialog(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers,
                     app::ProgramLauncher& launcher, app::ShellHost* host, int tickMs, exchange::ProgramRunner* runner)
        : QDialog(parent), m_context(context), m_prompt(prompt), m_openers(openers), m_launcher(launcher),
          m_host(host), m_runner(runner ? runner : &m_childRunner) {
        setWindowTitle("Single Hour Post-Contingency Analysis");
        setObjectName("frmPostContingency");
        auto* layout = new QVBoxLayout(this);

        auto* hourBox = new QGroupBox(this);
        auto* hg = new QGridLayout(hourBox);
        // A case without a start date shows none; GO asks for one.
        m_date = new DateField(hourBox);
        m_date->setObjectName("DTPicker1");
        m_date->SetEmptyAllowed(true);
        m_clock = new QComboBox(hourBox);
        m_clock->setObjectName("comboHour");
        // Item index h - 1 holds hour h, so "1:00" is index 0 and "12:00" is index 11. When and
        // TakeHour convert with + 1 and - 1 and depend on this order.
        for (int h = 1; h <= 12; ++h) m_clock->addItem(QString("%1:00").arg(h));
        m_am = new QRadioButton("AM", hourBox);
        m_am->setObjectName("HourOpt0");
        m_pm = new QRadioButton("PM", hourBox);
        m_pm->setObjectName("HourOpt1");
        m_hour = new QLineEdit(hourBox);
        m_hour->setObjectName("txtHour");
        hg->addWidget(new QLabel("Start Date:", hourBox), 0, 0);
        hg->addWidget(m_date, 0, 1);
        hg->addWidget(new QLabel("Start Time:", hourBox), 0, 2);
        hg->addWidget(m_clock, 0, 3);
        hg->addWidget(m_am, 0, 4);
        hg->addWidget(m_pm, 0, 5);
        hg->addWidget(new QLabel("Hour of Year:", hourBox), 1, 0);
        hg->addWidget(m_hour, 1, 1);
        layout->addWidget(hourBox);

        auto* row = new QHBoxLayout;
        auto* flowBox = new QGroupBox("Load Flow Selection", this);
        auto* fl = new QVBoxLayout(flowBox);
        m_dc = new QRadioButton("DC", flowBox);
        m_dc->setObjectName("optDC");
        m_ac = new QRadioButton("AC", flowBox);
        m_ac->setObjectName("optAC");
        fl->addWidget(m_dc);
        fl->addWidget(m_ac);
        row->addWidget(flowBox);
        auto* rateBox = new QGroupBox("Rating Setting", this);
        auto* rl = new QGridLayout(rateBox);
        const char* rates[] = {"Use RateA", "Use RateB", "Use RateC"};
        for (int i = 0; i < 3; ++i) {
            m_rate[i] = new QRadioButton(rates[i], rateBox);
            m_rate[i]->setObjectName(QString("optRate%1").arg(i));
            rl->addWidget(m_rate[i], i, 0);
        }
        // The pattern limits typing to digits and dots but still lets an empty text or "1.2.3"
        // through. Go therefore has CheckPostContBoxes look at the texts before a run starts.
        auto numeric = [this](QLineEdit* e) {
            e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), e));
        };
        m_multiplier = new QLineEdit("1.0", rateBox);
        m_multiplier->setObjectName("TxtMultiplier");
        m_threshold = new QLineEdit("100", rateBox);
        m_threshold->setObjectName("txtOverload");
        rl->addWidget(new QLabel("Line Rating Multiplier:", rateBox), 0, 1);
        rl->addWidget(m_multiplier, 0, 2);
        rl->addWidget(new QLabel("Overload Threshold (%):", rateBox), 1, 1);
        rl->addWidget(m_threshold, 1, 2);
        row->addWidget(rateBox, 1);
        m_vBox = new QGroupBox("Voltage Limits", this);
        m_vBox->setObjectName("frameVLimit");
        auto* vl = new QGridLayout(m_vBox);
        m_vmax = new QLineEdit("1.10", m_vBox);
        m_vmax->setObjectName("txtVmax");
        m_vmin = new QLineEdit("0.90", m_vBox);
        m_vmin->setObjectName("txtVmin");
        auto* vmaxLabel = new QLabel("Vmax: ", m_vBox);
        vmaxLabel->setObjectName("LabelVmax");
        auto* vminLabel = new QLabel("Vmin: ", m_vBox);
        vminLabel->setObjectName("LabelVmin");
        vl->addWidget(vmaxLabel, 0, 0);
        vl->addWidget(m_vmax, 0, 1);
        vl->addWidget(vminLabel, 1, 0);
        vl->addWidget(m_vmin, 1, 1);
        row->addWidget(m_vBox);
        for (QLineEdit* e : {m_multiplier, m_threshold, m_vmax, m_vmin}) numeric(e);
        layout->addLayout(row);

        auto* outBox = new QGroupBox("Post-Contingency Report File (*.xls)", this);
        auto* ol = new QHBoxLayout(outBox);
        m_output = new QLineEdit(QString::fromStdString((fs::path(context.CasePath) / "PostContResults.xlsx").string()),
                                 outBox);
        m_output->setObjectName("txtOutput");
        auto* browse = new QPushButton("...", outBox);
        browse->setObjectName("cmdOutputBrowse");
        ol->addWidget(m_output, 1);
        ol->addWidget(browse);
        layout->addWidget(outBox);

        auto* buttons = new QHBoxLayout;
        auto button = [&](const char* name, const char* caption) {
            auto* b = new QPushButton(caption, this);
            b->setObjectName(name);
            buttons->addWidget(b);
            return b;
        };
        m_go = button("cmdGo", "GO");
        m_view = button("cmdView", "View Report");
        auto* setting = button("cmdACSetting", "Setting");
        auto* pslf = button("cmdContSummary_PELMA", "PSLF Contingency Comparison");
        layout->addLayout(buttons);

        // The defaults are set before the signals are connected, so they do not run the slots on a
        // half-built form. That is why UpdateVoltageBox is called by hand just below.
        m_dc->setChecked(true);
        m_rate[0]->setChecked(true);
        m_am->setChecked(true);
        UpdateVoltageBox();
        // DC and AC exclude each other within their group box, so a change to either one toggles
        // DC and one connection covers both.
        connect(m_dc, &QRadioButton::toggled, this, [this] { UpdateVoltageBox(); });
        m_date->OnDateChanged([this](const QDate&) { ShowHour(); });
        connect(m_clock, &QComboBox::currentIndexChanged, this, [this] { ShowHour(); });
        // The same holds for AM and PM: choosing PM unchecks AM, which fires this signal.
        connect(m_am, &QRadioButton::toggled, this, [this] { ShowHour(); });
        connect(m_hour, &QLineEdit::editingFinished, this, [this] { TakeHour(); });
        connect(browse, &QPushButton::clicked, this, [this] {
            if (auto path = m_prompt.OpenFileDialog("", "Excel Files(*.xlsx)|*.xlsx|", m_context.CasePath))
                m_output->setText(QString::fromStdString(*path));
        });
        connect(m_go, &QPushButton::clicked, this, [this] { Go(); });
        connect(m_view, &QPushButton::clicked, this, [this] { ViewReport(); });
        connect(setting, &QPushButton::clicked, this,
                [this] { m_openers.Open(app::FormRequest{"frmACPFPara", "AC Load Flow Parameters", {}}, m_prompt); });
        connect(pslf, &QPushButton::clicked, this, [this] {
            m_openers.Open(app::FormRequest{"frmComparePSLFCont", "PSLF Contingency Comparision", {}}, m_prompt);
        });
        // The timer gets its interval here but does not run until Go has started a DC run.
        m_timer.setInterval(tickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });

        try {
            // start stays empty when the case has no start date, which is not a failure. A false
            // result from PostContStartHour is one: its message is shown and the factory then
            // returns nullptr.
            std::optional<app::ClockHour> start;
            std::string message;
            WithHourglass([&] {
                app::PreparePostContTables(context.CaseConnection, prompt, context.CasePath);
                m_loaded = app::PostContStartHour(context.CaseConnection, start, message);
            });
            if (!m_loaded) {
                m_prompt.MessageBox(message);
                return;
            }
            if (start) m_date->setDate(QDate(start->year, start->month, start->day));
            // Index 11 is "12:00". With AM checked above, the form opens at midnight of the start
            // date.
            m_clock->setCurrentIndex(11);
            ShowHour();
        } catch (const std::exception& e) {
            // A throw may come after m_loaded was set to true, so it is cleared here to make the
            // factory drop the dialog.
            m_prompt.MessageBox(app::ErrorDescription(e));
            m_loaded = false;
        }
    }

    bool Loaded() const { return m_loaded; }

private:
    // Builds the clock hour from the controls; index 11 gives clock 12. Its callers make sure
    // first that the date is not empty: ShowHour tests it itself, and Settings is called after
    // Dated.
    app::ClockHour When() const {
        app::ClockHour w;
        w.year = m_date->date().year();
        w.month = m_date->date().month();
        w.day = m_date->date().day();
        w.clock = m_clock->currentIndex() + 1;
        w.pm = m_pm->isChecked();
        return w;
    }
    void ShowHour() {
        // While TakeHour sets the controls one after another, their signals arrive here. Without
        // this return the hour box would be rewritten from a mix of old and new values.
        if (m_showing) return;
        m_hour->setText(m_date->IsEmpty() ? QString() : QString::number(app::HourOfYear(When())));
    }
    // Without a date the hour and its year are unknown: says so, focuses the
    // date, false.
    bool Dated() {
        if (!m_date->IsEmpty()) return true;
        m_prompt.MessageBox(kNoDate, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        m_date->setFocus();
        return false;
    }
    void TakeHour() {
        // Leaving the hour box also ends its editing, so a user who just tabs through an empty
        // form must not get the missing-date message.
        if (m_hour->text().trimmed().isEmpty() && m_date->IsEmpty()) return;
        if (!Dated()) return;
        // The hour is the box's number to the nearest whole one (halves to
        // the even one); a text that is no number is an error.
        bool ok = false;
        const double typed = m_hour->text().trimmed().toDouble(&ok);
        if (!ok) {
            m_prompt.MessageBox("Err=Type mismatch");
            return;
        }
        // With the default rounding mode, 100.5 becomes 100 and 101.5 becomes 102.
        const double whole = std::nearbyint(typed);
        // Converting a double that does not fit into a long is undefined behaviour, so large
        // magnitudes are replaced before the cast: 5e12 goes on as -1.
        const long hour = std::fabs(whole) > 1e9 ? -1 : static_cast<long>(whole);
        std::string message = "The hour of year is out of range. Please correct.";
        // The year comes from the date shown now; the typed number counts hours within that year.
        // An empty result means no such hour, and the controls keep their values.
        const auto when = app::ClockOfHour(m_date->date().year(), hour, message);
        if (!when) {
            m_prompt.MessageBox(message, app::MsgButtons::OK, app::MsgIcon::Exclamation);
            return;
        }
        // The three setters below would each trigger ShowHour. The flag holds them off until date,
        // clock and AM/PM agree, and the ShowHour after it writes the hour once, so a typed
        // fraction is replaced by a whole number.
        m_showing = true;
        m_date->setDate(QDate(when->year, when->month, when->day));
        m_clock->setCurrentIndex(when->clock - 1);
        (when->pm ? m_pm : m_am)->setChecked(true);
        m_showing = false;
        ShowHour();
    }
    // The limits can be edited for an AC run alone. Disabling the box keeps its texts, so they are
    // there again when AC is chosen.
    void UpdateVoltageBox() { m_vBox->setEnabled(m_ac->isChecked()); }
    // Collects the form's values for one run. The number boxes are passed on as text and are
    // checked later in Go, and the voltage limits are filled in for a DC run too.
    app::PostContSettings Settings() const {
        app::PostContSettings s;
        s.year = m_date->date().year();
        s.hour = app::HourOfYear(When());
        // Maps the buttons to 3, 2 or 1 for RateC, RateB and RateA; RateA is also the result if
        // neither of the others is checked.
        s.rating = m_rate[2]->isChecked() ? 3 : m_rate[1]->isChecked() ? 2 : 1;
        s.multiplier = m_multiplier->text().toStdString();
        s.threshold = m_threshold->text().toStdString();
        s.vmax = m_vmax->text().toStdString();
        s.vmin = m_vmin->text().toStdString();
        s.ac = m_ac->isChecked();
        return s;
    }
    // Checks go from cheap to costly: the date, the overwrite question, the snapshot hour, then
    // the number boxes. Nothing in the case folder is removed and no program is started until all
    // of them have passed.
    void Go() {
        if (!Dated()) return;
        // The settings are read once at the click, so the checks and the run work on the same
        // values.
        const app::PostContSettings s = Settings();
        // With an error code, exists reports a path it cannot examine as false instead of
        // throwing. This matters because the call stands outside the try block.
        std::error_code ec;
        if (fs::exists(m_output->text().toStdString(), ec) &&
            m_prompt.MessageBox("This operation will overwrite the existing result files. Continue?",
                                app::MsgButtons::OKCancelDefaultCancel, app::MsgIcon::Question) != app::MsgResult::OK)
            return;
        try {
            // Zero means the hour can be used. Codes 1 and 2 have their own explanations, and any
            // other value falls to the general message.
            const int r = app::CheckSnapshotHour(m_context, s.year, s.hour, m_prompt);
            if (r == 1) {
                m_prompt.MessageBox("Failed. The specified hour is not in the original simulation period.",
                                    app::MsgButtons::OK, app::MsgIcon::Critical);
                return;
            }
            if (r == 2) {
                m_prompt.MessageBox(std::string("Failed. Generator output does not contain the three parameters.\r\n") +
                                        "Generation(MWh), Maintenance, and Commitment.\r\n" +
                                        "That are required to perform this function.\r\n" +
                                        "Please check your simulation parameters - 'Hourly Output Settings'.",
                                    app::MsgButtons::OK, app::MsgIcon::Critical);
                return;
            }
            if (r != 0) {
                // A read error has shown its own message; it is still an unknown snapshot error here.
                m_prompt.MessageBox("Unknown error in hourly snapshot of power flow.", app::MsgButtons::OK,
                                    app::MsgIcon::Critical);
                return;
            }
            // The engine reads the boxes as numbers: a text that is none
            // stops here, before anything starts.
            if (const std::string bad = app::CheckPostContBoxes(s); !bad.empty()) {
                m_prompt.MessageBox(bad, app::MsgButtons::OK, app::MsgIcon::Exclamation);
                return;
            }
            // The status of an earlier run has to go before the new one starts, because
            // PostContSucceeded later judges the outcome from the same case folder.
            app::RemovePostContStatus(m_context.CasePath);
            // The AC path returns without touching m_run or the timer; RunAC has already finished
            // when it comes back.
            if (s.ac) {
                RunAC(s);
                return;
            }
            const auto counts = app::CountHourRecordValues(m_context.CasePath);
            const auto argv = app::DCPostContArgv(m_context.folders.programs, m_context.CasePath, s, counts);
            std::string error;
            // On failure error holds the text that completes "Cannot start". The buttons have not
            // been disabled yet, so the form can be used again at once.
            if (!m_run.Start(m_launcher, argv, m_context.CasePath, error)) {
                m_prompt.MessageBox("Err=" + app::NumberedErrorText("Cannot start " + error));
                return;
            }
        } catch (const std::exception& e) {
            m_prompt.MessageBox("Err=" + app::NumberedErrorText(e));
            return;
        }
        // GO stays disabled while m_run is active, so a second click cannot start another run on
        // the same object. Tick enables both buttons again.
        m_go->setEnabled(false);
        m_view->setEnabled(false);
        // The first poll at once, then one a second.
        m_timer.start();
        // The timer must be started before this first poll. If the run has already ended, Tick
        // stops the timer; in the reverse order the timer would go on and tell the outcome again.
        Tick();
    }
    // The AC run to its end (the programs are waited for); its messages are
    // its own.
    void RunAC(const app::PostContSettings& s) {
        // The host lives on this stack frame, and the exchange context and the hourglass callback
        // refer to it. This works because the call below does not return before the run is over.
        RunHost host(m_host, m_prompt);
        exchange::ExchangeContext context{m_context.CaseConnection, m_context.CasePath, host};
        m_go->setEnabled(false);
        m_view->setEnabled(false);
        app::RunACPostContingency(context, *m_runner, m_prompt, m_context.folders.programs, s,
                                  [&host](bool on) { host.Hourglass(on); });
        // Does nothing when the run has already switched its hourglass off, as the host ignores a
        // repeated state.
        host.Hourglass(false);
        m_go->setEnabled(true);
        m_view->setEnabled(true);
    }
    void Tick() {
        std::string status;
        // Polls the run once. The status text is shown before the test for the end, so the last
        // poll's text reaches the panel as well.
        const bool running = m_run.Tick(status);
        if (m_host && !status.empty()) m_host->SetStatusPanel(3, status, true);
        if (running) return;
        // The timer is stopped before the message box. A box with its own event loop would
        // otherwise let further ticks in and show the outcome several times.
        m_timer.stop();  // the third panel keeps the last count
        m_go->setEnabled(true);
        m_view->setEnabled(true);
        const bool ok = app::PostContSucceeded(m_context.CasePath);
        m_prompt.MessageBox(app::PostContOutcomeMessage(ok), app::MsgButtons::OK,
                            ok ? app::MsgIcon::Information : app::MsgIcon::Exclamation);
    }
    void ViewReport() {
        const fs::path folder(m_context.CasePath);
        try {
            // The voltage file is passed to the workbook writer below, so with DC chosen a file
            // left by an AC run is deleted first. The test reads the button as it stands at this
            // click, and a file that does not exist is no error for remove.
            if (m_dc->isChecked()) fs::remove(folder / "VLimitChk_Cont.DAT");
            const std::string out = m_output->text().trimmed().toStdString();
            // The workbook is written anew from the binary results at each click and then opened.
            // A throw while writing skips the opening and ends in the message below.
            app::WritePostContWorkbook((folder / "PostContResults.bin").string(),
                                       (folder / "VLimitChk_Cont.DAT").string(), out);
            app::OpenInExcel(out, m_prompt);
        } catch (const std::exception& e) {
            m_prompt.MessageBox("Error Occured. Error =" + app::VbDescribedText(app::ErrorDescription(e)));
        }
    }

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::FormOpeners& m_openers;
    app::ProgramLauncher& m_launcher;
    // May be null; Tick and RunHost test it before showing progress.
    app::ShellHost* m_host;
    // Used when the caller passes no runner. It has to live as long as m_runner, which may point
    // to it.
    exchange::ChildProcessRunner m_childRunner;
    exchange::ProgramRunner* m_runner;
    app::DCPostContRun m_run;
    QTimer m_timer;
    // m_loaded tells the factory whether the form can be shown. m_showing is true just while
    // TakeHour is setting the controls.
    bool m_loaded = false, m_showing = false;
    DateField* m_date;
    QComboBox* m_clock;
    QRadioButton *m_am, *m_pm, *m_dc, *m_ac;
    // Indexed 0 to 2 for RateA to RateC; Settings turns the index into 1 to 3.
    QRadioButton* m_rate[3];
    QLineEdit *m_hour, *m_multiplier, *m_threshold, *m_vmax, *m_vmin, *m_output;
    QGroupBox* m_vBox;
    QPushButton *m_go, *m_view;
};

}  // namespace

// The constructor has already shown the reason when Loaded is false, so the caller gets nullptr
// and need not show a message of its own.
std::unique_ptr<QDialog> MakePostContingencyForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                                 app::FormOpeners& openers, app::ProgramLauncher& launcher,
                                                 app::ShellHost* host, int tickMs, exchange::ProgramRunner* runner) {
    auto dialog = std::make_unique<SingleHourDialog>(parent, context, prompt, openers, launcher, host, tickMs, runner);
    if (!dialog->Loaded()) return nullptr;
    return dialog;
}

}  // namespace tq::ui
