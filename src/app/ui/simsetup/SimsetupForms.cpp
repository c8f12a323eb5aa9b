/*
 * Builds the configuration form, the batch form and the Python post-processing command around
 * logic objects of the core, and registers them, with four further forms, under the names the form
 * openers look up. A confirmed configuration is validated, checked for file sizes and saved; only
 * a button captioned "Go" then hands it to a simulation run. Long work is polled, not waited for:
 * a shared one-second timer drives the run and the Python runners, while the batch form has a
 * ticker of its own. The run pointer, the runner stack and the batch flag are the shared state,
 * and the configuration, batch and Python commands return at once while a run exists.
 */
#include "app/ui/simsetup/SimsetupForms.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <map>
#include <vector>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/shell/Tarvolen.h"
#include "app/core/simsetup/BatchRun.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/core/simsetup/SimsetupText.h"
#include "app/core/simsetup/SimulationConfig.h"
#include "app/core/simsetup/SimulationRun.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/DateField.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/FitToScreen.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "app/ui/shell/UpDownArrows.h"
#include "app/ui/simsetup/SimsetupDialogs.h"

namespace tq::ui {

namespace fs = std::filesystem;

// The bytes are read as UTF-8, which is what QString::fromStdString expects.
QString Q(const std::string& text) { return QString::fromStdString(text); }

namespace {

// The main window as the run needs it: menus, tree and shortcut bar off
// while busy, panel 3 for the elapsed time, the output replay and the
// real-time case through the form registry.
class WindowRunHost : public app::RunHost {
public:
    // Just references are kept, so the window, context, prompt and openers must all outlive this
    // host.
    WindowRunHost(TarvolenWindow& window, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers)
        : m_window(window), m_context(context), m_prompt(prompt), m_openers(openers) {}

    void SetRunBusy(bool busy) override {
        m_window.SetRunBusy(busy);
        m_window.SetProgress(100, busy);
    }
    void SetRunStatus(const std::string& text, bool visible) override { m_window.SetStatusPanel(3, text, visible); }
    void ShowRunPanel(bool visible) override { m_window.StatusLabel(3)->setVisible(visible); }
    // The unattended flag decides whether the user may be asked anything: a batch run must get
    // through here without a box, since a box would hold up the cases still to come.
    void ReplayOutput(const std::string& folder, const std::string& file, bool unattended) override {
        // The service is an optional hook set from elsewhere. When it is unset, an attended run is
        // told so and the replay is skipped.
        if (!m_openers.services.runAutomaticOutput) {
            if (!unattended) m_prompt.MessageBox("Output recording is not available in this build.");
            return;
        }
        const app::ReplayOutcome outcome = m_openers.services.runAutomaticOutput(folder, file, true, unattended);
        // A batch run goes on to its next case; its log holds the notes.
        if (unattended) return;
        // An early end takes precedence: its error is shown and the log is not opened, even if the
        // outcome also asks for attention.
        if (outcome.kind == app::ReplayOutcome::EndedEarly)
            m_prompt.MessageBox(outcome.error);
        else if (outcome.needsAttention)
            app::OpenInNotepad(outcome.logPath);
    }
    void CreateRTCase() override {
        m_openers.Open(app::FormRequest{"VirtualBidCreateRTCase", "Create RT Case", {}}, m_prompt);
    }
    // The date is written into the panel's state first; the refresh then brings it to the screen,
    // so the order matters.
    void LastSimulationStamped() override {
        m_window.Logic().Panel().txtLastSimulation = app::FormatShortDate(app::Today());
        m_window.Refresh();
    }

private:
    TarvolenWindow& m_window;
    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::FormOpeners& m_openers;
};

// ---- the configuration form ----

enum class Kind { Check, Text, Combo, Date, Label };
// One control of the configuration form. The tab and frame texts choose where it goes, and the
// name serves both as the widget's object name and as the key under which SimulationConfig holds
// its value. The items matter to combo boxes alone. The pointers are not owned, so the texts must
// live as long as the table.
struct ControlDef {
    const char* tab;
    const char* frame;
    const char* name;
    const char* caption;
    Kind kind;
    std::vector<const char*> items;
};

// Gives the numbers from one bound to the other, both included, as C strings: Numbers(1, 12)
// yields "1" to "12". The bounds must lie within 0 to 31, since the index is not checked.
std::vector<const char*> Numbers(int from, int to) {
    // The pointers handed out point into these strings, so the list is static and is filled
    // completely before the first pointer is taken. Adding to it later could move the strings and
    // leave earlier results dangling.
    static std::vector<std::string> texts;
    if (texts.empty())
        for (int i = 0; i <= 31; ++i) texts.push_back(std::to_string(i));
    std::vector<const char*> out;
    for (int i = from; i <= to; ++i) out.push_back(texts[static_cast<std::size_t>(i)].c_str());
    return out;
}

// The order of this table is the layout of the form: tabs and frames appear in the order of their
// first entry, and controls fill their frame from top to bottom. The tab and frame texts are also
// lookup keys, so the buttons added later must spell them identically, including the "&&", which
// Qt shows as a single ampersand.
const std::vector<ControlDef>& Controls() {
    static const std::vector<ControlDef> defs = {
        {"General", "Simulation Period", "DTPickerStr", "Start date:", Kind::Date, {}},
        {"General", "Simulation Period", "DTPickerEnd", "End date:", Kind::Date, {}},
        {"General", "Monte Carlo Simulation", "chkMonte", "Enabled", Kind::Check, {}},
        {"General", "Monte Carlo Simulation", "txtMontTrials", "# Trials:", Kind::Text, {}},
        {"General", "Load Shedding Penalty", "txtLoadSheddingPenalty", "Bus-Level:", Kind::Text, {}},
        {"General", "Load Shedding Penalty", "txtLoadSheddingPenalty2", "Area-Level:", Kind::Text, {}},
        {"General", "Summer Period", "cmbSummer0", "Start Date:", Kind::Combo, Numbers(1, 12)},
        {"General", "Summer Period", "cmbSummer1", "", Kind::Combo, Numbers(1, 31)},
        {"General", "Summer Period", "cmbSummer2", "End Date:", Kind::Combo, Numbers(1, 12)},
        {"General", "Summer Period", "cmbSummer3", "", Kind::Combo, Numbers(1, 31)},
        {"General", "Market Type Selection", "chkDayAheadMarketSelection", "Day-ahead Market", Kind::Check, {}},
        {"General", "Market Type Selection", "chkRealTimeMarketSelection", "Real-time Market", Kind::Check, {}},
        {"General", "General Options", "chkRamp", "Ramp Rate Enforced", Kind::Check, {}},
        {"General", "General Options", "chkRampingRatePenalty", "Ramping Rate Penalty", Kind::Check, {}},
        {"General", "General Options", "chkQuickStartCommitment", "Quick Start Commitment", Kind::Check, {}},
        {"General", "General Options", "chkRampUC", "In Unit Commitment", Kind::Check, {}},
        {"General", "General Options", "chkSpin30", "30 Min Spin Reserve", Kind::Check, {}},
        {"General", "General Options", "chkCommit", "Commit All", Kind::Check, {}},
        {"General", "General Options", "ChkExemptFlag", "Generator Exempt", Kind::Check, {}},
        {"General", "General Options", "ChkGeneratorReserveDistributionFlag", "Generator Reserve Distribution",
         Kind::Check, {}},
        {"General", "General Options", "ChkLook", "Look Ahead Logic", Kind::Check, {}},
        {"General", "General Options", "cmbLookAhead", "Look-Ahead Option",  Kind::Combo,
         {"Program default", "One-day look-ahead", "One-week look-ahead"}},
        {"General", "General Options", "chkFuelSwitch", "Fuel Switching Logic", Kind::Check, {}},
        {"General", "Generator Bid Markup", "chkMarkup", "Enable", Kind::Check, {}},
        {"General", "General Options", "GenDevCombo", "Generator Development Status:", Kind::Combo, {}},
        {"Transmission", "Trans. Constraint Ratings", "txtLineRatingMultiplier", "Multiplier:", Kind::Text, {}},
        {"Transmission", "Trans. Constraint Ratings", "cmbLineRating0", "Normal Rating (Commitment):", Kind::Combo, {"A", "B", "C"}},
        {"Transmission", "Trans. Constraint Ratings", "cmbLineRating1", "Emerg. Rating (Commitment):", Kind::Combo, {"A", "B", "C"}},
        {"Transmission", "Trans. Constraint Ratings", "cmbLineRating2", "Normal Rating (Dispatch):", Kind::Combo, {"A", "B", "C"}},
        {"Transmission", "Trans. Constraint Ratings", "cmbLineRating3", "Emerg. Rating (Dispatch):", Kind::Combo, {"A", "B", "C"}},
        {"Transmission", "Trans. Constraint Ratings", "ChkContScreen", "Screen Contingency Constraints", Kind::Check, {}},
        {"Transmission", "Trans. Constraint Ratings", "txtODFtol", "ODF Tolerance:", Kind::Text, {}},
        {"Transmission", "HVDC and PAR Control", "cmbDCFlowOption", "", Kind::Combo, {"HVDC Fixed", "HVDC Flexible"}},
        {"Transmission", "HVDC and PAR Control", "chkPARprevHrAng", "Phase Angle Regulator Start With Previous Hour Angle", Kind::Check, {}},
        {"Transmission", "", "chkGSF", "Re-calculate GSF", Kind::Check, {}},
        {"Transmission", "", "chkBaseFlow", "Re-calculate Base Flow", Kind::Check, {}},
        {"Transmission", "", "chkResetBaseFlow", "Reset Base Flow", Kind::Check, {}},
        {"Transmission", "Multi-Market (Region) Simulation", "chkMultiMarketTrans", "Model MM transactions", Kind::Check, {}},
        {"Transmission", "Multi-Market (Region) Simulation", "txtPenaltyMCA", "Penalty:", Kind::Text, {}},
        {"Transmission", "Loss Options", "cmbLossOption", "", Kind::Combo, {"No Loss Model", "Use Loss Model"}},
        {"Transmission", "Loss Options", "chkDistrRefBus", "Distr. Ref. Bus", Kind::Check, {}},
        {"Transmission", "Loss Options", "ChkDeleLs", "Remove Losses in Loads", Kind::Check, {}},
        {"Transmission", "Loss Options", "ChkGSFupdate", "Flow Adjustment by Loss", Kind::Check, {}},
        {"Transmission", "Loss Options", "chkLossMatrix", "Recalculate Loss Matrix", Kind::Check, {}},
        {"Hydro && Emission", "Hydro Thermal Coordination", "chkHTC", "Enable", Kind::Check, {}},
        {"Hydro && Emission", "Hydro Thermal Coordination", "ComboHydroDispatchFlag", "Hydro Dispatch Option", Kind::Combo,
         {"1 - Region Load - Wind - Solar - Hydro", "2 - Region Load - Wind - Solar", "3 - Region Load"}},
        {"Hydro && Emission", "Hydro Thermal Coordination", "chkSpill", "Enable Spillage", Kind::Check, {}},
        {"Hydro && Emission", "Hydro Thermal Coordination", "chkBankHydroSpill", "Bank Spilled Hydro", Kind::Check, {}},
        {"Hydro && Emission", "Pumped Storage", "cmbPSOption", "", Kind::Combo,
         {"1-Flexible Dispatch", "2-Fixed Weekly Energy Pattern", "3-Daily Peak Shaving", "4-Daily Schedule on Price"}},
        {"Hydro && Emission", "Pumped Storage", "chkEnableSPSinPumpingMode", "Enable SPS in Pumping Mode", Kind::Check, {}},
        {"Hydro && Emission", "Emission", "cmbUseEmOption", "", Kind::Combo,
         {"No Emission Model", "Simple Cost Adder", "Iteration for Allowance", "Calculated Emission Cost Model"}},
        {"Hydro && Emission", "Emission", "cmbEmissionGroup", "Group Option:", Kind::Combo,
         {"By Areas", "By Regions", "Entire System", "Customized"}},
        {"Hydro && Emission", "Emission", "txtEmissionMaxIter", "Max. Iter. # (>=1):", Kind::Text, {}},
        {"Hydro && Emission", "Emission", "chkMarginalEmission", "Calc Marginal Emission Rate", Kind::Check, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "chkAS0", "Regulation Down", Kind::Check, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "txtASPenalty0", "($/MWh)", Kind::Text, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "chkAS1", "Load Following Down", Kind::Check, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "txtASPenalty1", "($/MWh)", Kind::Text, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "chkAS2", "Regulation Up", Kind::Check, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "txtASPenalty2", "($/MWh)", Kind::Text, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "chkAS3", "Spinning Reserve", Kind::Check, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "txtASPenalty3", "($/MWh)", Kind::Text, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "chkAS4", "Non-spin Reserve", Kind::Check, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "txtASPenalty4", "($/MWh)", Kind::Text, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "chkAS5", "Load Following Up", Kind::Check, {}},
        {"Ancillary Services", "Ancillary Services And Penalty", "txtASPenalty5", "($/MWh)", Kind::Text, {}},
        {"Output", "Retrieve Pre-Simulated Data", "chkReadComt", "Read CMD", Kind::Check, {}},
        {"Output", "Retrieve Pre-Simulated Data", "txtReadCmtFile", "", Kind::Label, {}},
        {"Output", "Retrieve Pre-Simulated Data", "chkSaveCommitment", "Save CMD", Kind::Check, {}},
        {"Output", "Automatic Post-processing", "chkAutoOutput", "Enable", Kind::Check, {}},
        {"Output", "Automatic Post-processing", "txtAutoOutput", "", Kind::Text, {}},
        {"Output", "Python Script", "chkPythonScript", "Enable", Kind::Check, {}},
        {"Output", "Python Script", "txtPythonScript", "", Kind::Text, {}},
        {"Output", "", "chkBusLoadDist", "Multiple Load Distributions", Kind::Check, {}},
    };
    return defs;
}

}  // namespace

// The state behind the registered forms. It lives on the heap at a fixed address, which the timer
// and the form handlers rely on, as they keep a plain pointer to it.
struct SimsetupForms::Impl {
    TarvolenWindow& window;
    app::AppContext& context;
    app::Prompt& prompt;
    app::FormOpeners& openers;
    WindowRunHost host;
    // Runs only while there is something to poll: StartRun and PythonCommand start it, and Tick
    // stops it. The window is its parent and deletes it.
    QTimer* timer = nullptr;
    // Set from the start of a run until its Tick reports the end. While it is set, the
    // configuration, batch and Python commands refuse to open.
    std::unique_ptr<app::SimulationRun> run;
    // The Python commands in progress: one started while another waits
    // runs to its end first, then the earlier one's wait goes on.
    std::vector<std::unique_ptr<app::ScriptRunner>> pythons;

    Impl(TarvolenWindow& w, app::AppContext& c, app::Prompt& p, app::FormOpeners& o)
        : window(w), context(c), prompt(p), openers(o), host(w, c, p, o) {
        timer = new QTimer(&window);
        timer->setInterval(1000);
        QObject::connect(timer, &QTimer::timeout, &window, [this] { Tick(); });
    }

    // Scripts of the Python command run on while the user works; a
    // simulation or batch run started meanwhile is waited for first, and the
    // scripts' wait (and its count of seconds) goes on once it has ended.
    void Tick() {
        // A simulation run takes the whole tick. The Python runners get their turn only when there
        // is neither a run nor a batch in progress.
        if (run) {
            if (!run->Tick()) {
                // The run is dropped before the window is redrawn, so whatever the redraw asks
                // finds no run any more and the forms can be opened again.
                run.reset();
                window.Logic().SetCategory(5);
                window.Refresh();
            }
        } else if (!pythons.empty() && !batchRunning && !pythons.back()->Tick()) {
            // Only the newest runner is ticked. If script B was started while A was waiting, B is
            // polled until it ends and is removed here, and the next tick goes to A again.
            pythons.pop_back();
        }
        // Runners held back by a run or a batch still count as busy, so the timer keeps firing and
        // picks them up again afterwards.
        if (!Busy()) timer->stop();
    }

    // True for a run or for any Python runner not yet finished. A batch is not counted, as it is
    // tracked by the flag below.
    bool Busy() const { return run != nullptr || !pythons.empty(); }
    // Switched by the batch form around its run, so that Tick leaves the Python runners alone in
    // the meantime.
    bool batchRunning = false;

    // Takes over a confirmed configuration. The run is stored before Start is called, so a form
    // opened while Start is at work already finds it and returns.
    void StartRun(const app::RunRequest& request) {
        run = std::make_unique<app::SimulationRun>(context, prompt, host, app::SystemLauncher());
        // A run that does not start must be dropped at once: left in place without the timer, it
        // would never be ticked and would keep the forms shut.
        if (!run->Start(request)) {
            run.reset();
            window.Refresh();
            return;
        }
        timer->start();
    }

    void ShowConfiguration(const app::FormRequest& request);
    void ShowBatch();
    void PythonCommand();
};

// Shows the form modally and acts on the answer. The logic object holds the values throughout;
// widgets only send edits to it and are redrawn from it. The handlers capture locals of this
// method by reference, which works because exec returns before those locals go out of scope.
void SimsetupForms::Impl::ShowConfiguration(const app::FormRequest& request) {
    if (run) return;
    // The caller decides what confirming means: its cmdUpdate member becomes the button's text,
    // with "OK" when it is empty, and the text "Go" later starts a run.
    const std::string caption = request.Member("cmdUpdate").empty() ? "OK" : request.Member("cmdUpdate");
    app::SimulationConfig logic;
    // Loading comes before any widget is made, so a case that cannot be read gives a message and
    // no half-filled form.
    try {
        logic.Load(context.CaseConnection);
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what());
        return;
    }
    QDialog dialog(&window);
    dialog.setObjectName("SimulationControl");
    dialog.setWindowTitle(Q(logic.Caption()));
    auto* top = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    top->addWidget(tabs);
    // All controls and the setting buttons by name. Refreshing, placing pickers and steppers, and
    // setting the focus after a failed check all look widgets up here.
    std::map<std::string, QWidget*> widgets;
    // The caption labels of the fields, enabled with their fields.
    std::map<std::string, std::vector<QLabel*>> captions;
    std::map<std::string, QGridLayout*> frames;
    std::map<std::string, QWidget*> pages;
    // True while refresh writes to the widgets. Setting a check box emits the same signal as a
    // click, and without this guard it would come back as an edit and start another refresh.
    bool filling = false;

    // Finds the grid of a frame, making the frame, and its tab if needed, on first use. An empty
    // frame text is a key like any other: such controls of one tab share one box without a title.
    auto frameOf = [&](const ControlDef& d) {
        const std::string key = std::string(d.tab) + "|" + d.frame;
        if (auto it = frames.find(key); it != frames.end()) return it->second;
        // A reference into the map, so assigning the new page below also stores it for the next
        // frame of the same tab.
        QWidget*& page = pages[d.tab];
        if (!page) {
            page = new QWidget(tabs);
            new QGridLayout(page);
            tabs->addTab(page, d.tab);
        }
        auto* grid = static_cast<QGridLayout*>(page->layout());
        auto* box = new QGroupBox(d.frame, page);
        // Frames fill the page in two columns, left to right. The count is taken before the box is
        // added: frames 0, 1, 2 and 3 go to (0,0), (0,1), (1,0) and (1,1).
        const int n = grid->count();
        grid->addWidget(box, n / 2, n % 2);
        auto* inner = new QGridLayout(box);
        frames[key] = inner;
        return inner;
    };

    // Declared here because the edit handlers need it, but filled in only after all widgets exist.
    // It must be assigned before the dialog can deliver an edit, as calling an empty std::function
    // throws.
    std::function<void()> refresh;
    // The single way in for edits made in the controls. The whole form is refreshed after each
    // one, because a change may alter the values of other fields or which of them are enabled.
    auto changed = [&](const std::string& name, const std::string& value) {
        if (filling) return;
        logic.Change(name, value);
        refresh();
    };
    for (const ControlDef& d : Controls()) {
        QGridLayout* g = frameOf(d);
        // The row count is taken before the control is added, so each control starts on a row
        // below those already there.
        const int row = g->rowCount();
        QWidget* w = nullptr;
        switch (d.kind) {
            case Kind::Check: {
                auto* c = new QCheckBox(d.caption);
                // The name is copied into the handler, while the shared functions are held by
                // reference. This signal also fires when refresh sets the box, which is the case
                // the filling guard is for.
                QObject::connect(c, &QCheckBox::toggled, &dialog,
                                 [&changed, name = std::string(d.name)](bool on) { changed(name, on ? "1" : "0"); });
                g->addWidget(c, row, 0, 1, 2);
                w = c;
                break;
            }
            case Kind::Text: {
                auto* e = new QLineEdit;
                // This signal comes from typing only, not from setText, so the text written by
                // refresh or by a stepper does not return as an edit.
                QObject::connect(e, &QLineEdit::textEdited, &dialog, [&changed, name = std::string(d.name)](const QString& t) {
                    changed(name, t.toStdString());
                });
                auto* label = new QLabel(d.caption);
                captions[d.name].push_back(label);
                g->addWidget(label, row, 0);
                g->addWidget(e, row, 1);
                if (std::string(d.name) == "txtPenaltyMCA") {
                    auto* unit = new QLabel("$/MWh");
                    // The unit is listed with the caption, so it is greyed together with the
                    // field.
                    captions[d.name].push_back(unit);
                    g->addWidget(unit, row, 2);
                }
                w = e;
                break;
            }
            case Kind::Combo: {
                auto* c = new QComboBox;
                for (const char* item : d.items) c->addItem(item);
                // Summer months and days are stored 1-based, the other lists by index.
                const int base = std::string(d.name).rfind("cmbSummer", 0) == 0 ? 1 : 0;
                // Emitted for a choice by the user, not for setCurrentIndex. The base turns the
                // position into the stored value: the seventh month has index 6 and is passed on
                // as "7", while the third entry of another list is passed on as "2".
                QObject::connect(c, &QComboBox::activated, &dialog, [&changed, base, name = std::string(d.name)](int i) {
                    changed(name, std::to_string(i + base));
                });
                // This relies on the table listing a day directly after its month. With the month
                // on row 1, the row count gives 2, so the day goes to row 1, column 2, and row 2
                // stays free for the next control.
                if (std::string(d.name) == "cmbSummer1" || std::string(d.name) == "cmbSummer3") {
                    // A summer day list sits beside its month, under the month's caption.
                    g->addWidget(c, row - 1, 2);
                } else if (*d.caption == '\0') {
                    // A list that opens its frame: the frame's caption is its own.
                    g->addWidget(c, row, 0, 1, 2);
                } else {
                    auto* label = new QLabel(d.caption);
                    captions[d.name].push_back(label);
                    g->addWidget(label, row, 0);
                    g->addWidget(c, row, 1);
                }
                w = c;
                break;
            }
            case Kind::Date: {
                auto* e = new DateField;
                // A date that is not valid is not passed on, so the logic keeps the last good one.
                e->OnDateChanged([&changed, name = std::string(d.name)](const QDate& dt) {
                    if (dt.isValid()) changed(name, dt.toString("M/d/yyyy").toStdString());
                });
                // This caption is not entered in the captions map, so it stays enabled whatever
                // the state of the field.
                g->addWidget(new QLabel(d.caption), row, 0);
                g->addWidget(e, row, 1);
                w = e;
                break;
            }
            case Kind::Label: {
                // Shows a value the user cannot type, such as the name of a picked file; refresh
                // fills it in.
                auto* l = new QLabel;
                g->addWidget(new QLabel(d.caption), row, 0);
                g->addWidget(l, row, 1);
                w = l;
                break;
            }
        }
        w->setObjectName(d.name);
        widgets[d.name] = w;
    }
    // Development statuses of the case.
    if (auto* dev = static_cast<QComboBox*>(widgets["GenDevCombo"]))
        for (const auto& [id, text] : logic.devStatuses) dev->addItem(Q(text));

    // Setting buttons and file pickers.
    // A file picker "..." sits beside the field it fills (`beside`); other
    // buttons take a row of their own.
    auto button = [&](const char* tab, const char* frame, const char* name, const char* text,
                      std::function<void()> action, const char* beside = nullptr) {
        // A throwaway entry made just to find the frame; only its tab and frame are read.
        ControlDef d{tab, frame, name, text, Kind::Label, {}};
        QGridLayout* g = frameOf(d);
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        int at = -1, column = 0, span = 0;
        // Testing with count first keeps the lookup from adding an empty entry to the map, which
        // refresh would later trip over. If the field lies in another frame, indexOf gives -1 and
        // the button takes its own row.
        if (beside && widgets.count(beside)) at = g->indexOf(widgets[beside]);
        if (at >= 0) {
            int row = 0, rowSpan = 0;
            g->getItemPosition(at, &row, &column, &rowSpan, &span);
            // Column 2 is to the right of the caption in column 0 and the field in column 1.
            g->addWidget(b, row, 2);
        } else {
            g->addWidget(b, g->rowCount(), 0, 1, 2);
        }
        // The action is copied into the handler, because the parameter is gone once this helper
        // returns.
        QObject::connect(b, &QPushButton::clicked, &dialog, [action] { action(); });
        // Buttons join the controls in the map, so refresh enables or greys them too. It follows
        // that the logic is asked for a value and a state under button names as well.
        widgets[name] = b;
    };
    db::Connection& db = context.CaseConnection;
    // A working copy for the hourly output dialog, which edits it in place. The order must match
    // the list of names in the handler below, as the two are paired by index.
    std::array<std::string, 5> selection{logic.Get("GeneratorSetting"), logic.Get("BusSetting"), logic.Get("LineSetting"),
                                         logic.Get("ConMonLineSetting"), logic.Get("ARZSetting")};
    button("General", "Monte Carlo Simulation", "cmdMonCarSetting", "Setting", [&] { ShowMonteCarloSettings(&dialog, db, prompt); });
    button("General", "General Options", "cmdLookAhead", "Setting", [&] { ShowLookAheadSettings(&dialog, db, prompt); });
    button("Transmission", "Loss Options", "CmdDeleteLoss", "Setting", [&] { ShowAreaLossSettings(&dialog, db, prompt); });
    button("Transmission", "Loss Options", "cmdEditDistrRefBus", "Edit", [&] { openers.Open(app::FormRequest{"frmEditDistrRefBus", "Edit", {}}, prompt); });
    button("General", "Generator Bid Markup", "CmdBidMarkupSetting", "Setting", [&] { openers.Open(app::FormRequest{"frmBidMarkupSetting", "Setting", {}}, prompt); });
    button("Hydro && Emission", "Hydro Thermal Coordination", "CmdHTCSettings", "Setting", [&] { ShowHTCSettings(&dialog, db); });
    button("Ancillary Services", "Ancillary Services And Penalty", "ASRampingMinutes", "AS Ramping Minutes",
           [&] { ShowASRamping(&dialog, db, prompt); });
    button("Output", "", "cmdHourVar", "Hourly Output Setting", [&] {
        ShowHourVarSetting(&dialog, selection);
        const char* names[5] = {"GeneratorSetting", "BusSetting", "LineSetting", "ConMonLineSetting", "ARZSetting"};
        // All five are written back after the dialog, changed or not. None of them has a control
        // on this form, so no refresh is needed.
        for (int i = 0; i < 5; ++i) logic.Set(names[i], selection[static_cast<std::size_t>(i)]);
    });
    button("Output", "Retrieve Pre-Simulated Data", "cmdReadComt", "...", [&] {
        auto file = prompt.PickFileDialog("", "*.SAV|*.SAV", context.CasePath);
        if (!file) return;
        // Only the bare file name is stored, so the file must lie directly in the case folder; one
        // from a subfolder is turned down. The comparison is of plain text and counts on
        // GetFilePath ending in a slash.
        if (app::GetFilePath(*file) != context.CasePath + "/") {
            prompt.MessageBox("Please select the file in present case folder.", app::MsgButtons::OK, app::MsgIcon::Exclamation);
            return;
        }
        logic.Set("txtReadCmtFile", app::GetFileName(*file));
        refresh();
    }, "txtReadCmtFile");
    button("Output", "Automatic Post-processing", "cmdAutoOutput", "...", [&] {
        const auto files = prompt.OpenFilesDialog("Open", "*.rec|*.rec", context.CasePath);
        if (files.empty()) return;
        // Several recordings can be picked at once; they are joined into the one text the field
        // holds. A cancelled dialog gives an empty list and leaves the field as it was.
        logic.Set("txtAutoOutput", app::SimulationConfig::AutoOutputText(files));
        refresh();
    }, "txtAutoOutput");
    button("Output", "Python Script", "cmdPythonScript", "...", [&] {
        const auto files = prompt.OpenFilesDialog("Open Python Files:", "*.py|*.py", context.CasePath);
        if (files.empty()) return;
        logic.Set("txtPythonScript", app::SimulationConfig::PythonScriptText(files));
        refresh();
    }, "txtPythonScript");
    // The steppers beside the multiplier and the two load-shedding penalties.
    auto stepper = [&](const char* name, const char* beside) {
        // The field must already be in the map, so steppers are added after the loop over the
        // table.
        QWidget* field = widgets[beside];
        // Adding the field to the frame's layout made the group box its parent, which is how the
        // right grid is found from the field alone.
        auto* g = qobject_cast<QGridLayout*>(field->parentWidget()->layout());
        int row = 0, column = 0, rowSpan = 0, span = 0;
        g->getItemPosition(g->indexOf(field), &row, &column, &rowSpan, &span);
        // The arrows change the value in the logic and not the text in the field, so the refresh
        // is what makes the step visible.
        g->addWidget(MakeUpDownArrows(nullptr, name,
                                      [&, name = std::string(name)](bool up) {
                                          logic.Step(name, up);
                                          refresh();
                                      }),
                     row, 2);
    };
    stepper("UpDown1", "txtLineRatingMultiplier");
    stepper("UpDownLSP1", "txtLoadSheddingPenalty");
    stepper("UpDownLSP2", "txtLoadSheddingPenalty2");
    // Leaving the multiplier keeps it within the range the form allows.
    QObject::connect(static_cast<QLineEdit*>(widgets["txtLineRatingMultiplier"]), &QLineEdit::editingFinished, &dialog, [&] {
        // The field is refreshed before the box opens, so the user reads the message with the
        // value now in force already on screen.
        if (const auto message = logic.ForceLineRatingMultiplier()) {
            refresh();
            prompt.MessageBox(*message, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        }
    });

    // Copies the state from the logic to every widget in the map, never the other way. Each widget
    // gets its value according to its class, then its enabled state; buttons match none of the
    // classes and get only the state.
    refresh = [&] {
        filling = true;
        for (auto& [name, w] : widgets) {
            const std::string v = logic.Get(name);
            if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(v == "1");
            else if (auto* d = dynamic_cast<DateField*>(w)) {
                // A text that is no valid date leaves the picker as it is.
                const QDate dt = DateField::Parse(Q(app::Trim(v)));
                if (dt.isValid() && d->date() != dt) d->setDate(dt);
            } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                // Text that is already the same is not set again. Otherwise each typed character
                // would send the cursor to the end of the field, since every edit leads back here.
                if (e->text().toStdString() != v) e->setText(Q(v));
            } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
                // Text that is not a whole number gives no value, and the list then shows no
                // selection.
                const auto i = app::ParseWholeNumber(v);
                if (name == "cmbSummer1" || name == "cmbSummer3") {
                    // The month is read from the logic under the name of the list that belongs to
                    // this day; one that cannot be read counts as month 1.
                    const int month = static_cast<int>(
                        app::ParseWholeNumber(logic.Get(name == "cmbSummer1" ? "cmbSummer0" : "cmbSummer2"))
                            .value_or(1));
                    // The day list is cut or extended at its end to fit the month. Going from 31
                    // days to 30 removes "31"; going back adds it again, as the count of 30 plus
                    // 1.
                    const int days = app::SimulationConfig::SummerDays(month);
                    while (cb->count() > days) cb->removeItem(cb->count() - 1);
                    while (cb->count() < days) cb->addItem(QString::number(cb->count() + 1));
                    // Stored days start at 1 and list positions at 0, so "15" selects index 14.
                    cb->setCurrentIndex(i ? static_cast<int>(*i) - 1 : -1);
                } else if (name.rfind("cmbSummer", 0) == 0) {
                    cb->setCurrentIndex(i ? static_cast<int>(*i) - 1 : -1);
                } else {
                    // These lists are stored by position, so the number is used as it stands.
                    cb->setCurrentIndex(i ? static_cast<int>(*i) : -1);
                }
            } else if (auto* l = qobject_cast<QLabel*>(w)) {
                l->setText(Q(v));
            }
            // The logic alone decides what is enabled, so rules between fields belong there and
            // not in the handlers of this form.
            w->setEnabled(logic.Enabled(name));
            if (auto it = captions.find(name); it != captions.end())
                for (QLabel* label : it->second) label->setEnabled(w->isEnabled());
        }
        filling = false;
    };
    // The pickers hold m/d/yyyy texts.
    for (const char* n : {"DTPickerStr", "DTPickerEnd"})
        logic.Set(n, app::StoredDateText(logic.Get(n)));
    // The first fill waits until all controls, buttons and steppers exist, and until both dates
    // are in the form the pickers can parse.
    refresh();

    auto* buttons = new QHBoxLayout;
    auto* update = new QPushButton(Q(caption), &dialog);
    // This button and Cancel are not put in the widgets map, so refresh never greys them.
    update->setObjectName("cmdUpdate");
    auto* cancel = new QPushButton("Cancel", &dialog);
    cancel->setObjectName("cmdClose");
    buttons->addStretch();
    buttons->addWidget(update);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    FitToScreen(dialog, tabs);
    // Set in the handler but acted on only after exec has returned, so that the run starts with
    // the form already closed.
    bool go = false;
    QObject::connect(update, &QPushButton::clicked, &dialog, [&] {
        // The first step of confirming: on an error the form stays open, nothing is saved, and the
        // focus goes to the control named in the error, if there is one.
        if (auto error = logic.Validate(context.CasePath)) {
            prompt.MessageBox(error->message, app::MsgButtons::OK, error->icon);
            if (auto it = widgets.find(error->focus); it != widgets.end()) {
                it->second->setFocus();
                // The trials box gets its whole text selected.
                if (auto* box = qobject_cast<QLineEdit*>(it->second); box && error->focus == "txtMontTrials")
                    box->selectAll();
            }
            return;
        }
        try {
            // An empty text means no file is expected to be too large and no question is asked.
            // The check comes before Save, so any answer but Yes returns to the form without
            // saving.
            const std::string big = logic.CheckBinaryFileSizes(logic.ReadSizeCounts(db));
            if (!big.empty() &&
                prompt.MessageBox("Binary file(s) for " + big +
                                      " may be too large (2GB) to be retrieved after simulation.\r\n"
                                      "You may adjust the number of elements or the number of variables that will be "
                                      "saved in binary files during simulation.\r\nContinue?",
                                  app::MsgButtons::YesNo, app::MsgIcon::Exclamation) != app::MsgResult::Yes)
                return;
            // If saving throws, the handler leaves through the catch and accept is not reached, so
            // the form stays open with its entries.
            logic.Save(db);
        } catch (const std::exception& e) {
            prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
            return;
        }
        // The comparison is exact: any other caption, including the default "OK", saves without
        // running.
        go = caption == "Go";
        dialog.accept();
    });
    // Reached with Rejected after Cancel, Esc or closing the window; the edits held in the logic
    // are then simply dropped.
    if (dialog.exec() != QDialog::Accepted) return;
    if (!go) {
        prompt.MessageBox("Simulation parameters saved!", app::MsgButtons::OK, app::MsgIcon::Information);
        // Only the path without a run stamps the dates here; the other path goes straight on to
        // StartRun.
        app::StampConfigurationDates(context, prompt, host);
        return;
    }
    // Returns as soon as the run has been started; from then on the timer carries it forward,
    // after this method and its logic object are gone.
    StartRun(app::RunRequest{true, logic.savedMarketType, logic.savedRtStatus});
}

namespace {

// The batch form: while a run goes on, its window is not closed (the run is
// synchronous; the user can only answer its boxes).
class BatchDialog : public QDialog {
public:
    // Only a reference to the batch is held, so the batch must outlive the dialog.
    BatchDialog(QWidget* parent, const app::BatchRun& batch) : QDialog(parent), m_batch(batch) {}
    // QDialog sends both Esc and the window's close button through reject, so ignoring it here
    // blocks both while the batch runs.
    void reject() override {
        if (!m_batch.Running()) QDialog::reject();
    }

private:
    const app::BatchRun& m_batch;
};

}  // namespace

// Shows the batch form modally. The batch object owns the list and the selection, and the buttons
// call it and then redraw the tree. The run is advanced by a ticker that works inside the dialog's
// own event loop.
void SimsetupForms::Impl::ShowBatch() {
    if (run) return;
    // Declared before the dialog, so it is destroyed after the dialog that refers to it.
    app::BatchRun batch(context, prompt, host, app::SystemLauncher());
    BatchDialog dialog(&window, batch);
    dialog.setObjectName("frmBatchMode");
    dialog.setWindowTitle("Batch Mode Simulation");
    auto* v = new QVBoxLayout(&dialog);
    auto* caption = new QLabel("Case List:", &dialog);
    caption->setObjectName("Label1");
    v->addWidget(caption);
    auto* list = new QTreeWidget(&dialog);
    list->setObjectName("ListView1");
    list->setHeaderLabels({"Case", "Project", "Full Path"});
    list->setRootIsDecorated(false);
    SetColumnTwips(list, {5000, 2000, 3000});
    v->addWidget(list);
    auto* progress = new QLabel("Progress", &dialog);  // the case being run, empty after a run
    progress->setObjectName("lblProg");
    v->addWidget(progress);
    // The label is painted at once, because the work of a tick blocks the event loop and an
    // ordinary update would show only once it is over.
    batch.progressShown = [progress](const std::string& text) {
        progress->setText(Q(text));
        progress->repaint();
    };
    batch.hourglass = [](bool on) { BusyPointer::Hook(on); };
    auto* row = new QHBoxLayout;
    v->addLayout(row);
    std::vector<QPushButton*> all;
    // Buttons appear from left to right in the order of these calls, and each is recorded so that
    // setRunning can switch them together.
    auto add = [&](const char* name, const char* text) {
        auto* b = new QPushButton(text, &dialog);
        b->setObjectName(name);
        row->addWidget(b);
        all.push_back(b);
        return b;
    };
    // The tree is rebuilt from the batch's rows and not edited itself, so a position in the tree
    // is also the index of the same case in the rows.
    auto fill = [&] {
        list->clear();
        for (const auto& r : batch.rows) list->addTopLevelItem(new QTreeWidgetItem({Q(r.caseName), Q(r.project), Q(r.fullPath)}));
        if (batch.selected >= 0 && batch.selected < list->topLevelItemCount())
            list->setCurrentItem(list->topLevelItem(batch.selected));
    };
    // Without a current item the selection becomes -1, the value for no case.
    QObject::connect(list, &QTreeWidget::currentItemChanged, &dialog,
                     [&](QTreeWidgetItem* item) { batch.selected = item ? list->indexOfTopLevelItem(item) : -1; });
    QObject::connect(add("cmdAdd", "Add"), &QPushButton::clicked, &dialog, [&] {
        auto file = prompt.OpenFileDialog("Open", "(*.mdb)|*.mdb", context.CasePath, app::kCaseDBName);
        if (!file || file->empty()) return;
        // A message means the batch had something to say about the file; the tree is redrawn
        // either way.
        if (auto msg = batch.Add(*file)) prompt.MessageBox(*msg, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        fill();
    });
    QObject::connect(add("cmdRemove", "Remove"), &QPushButton::clicked, &dialog, [&] { batch.Remove(); fill(); });
    QObject::connect(add("cmdMoveUp", "Move Up"), &QPushButton::clicked, &dialog, [&] { batch.MoveUp(); fill(); });
    QObject::connect(add("cmdMoveDown", "Move Dn"), &QPushButton::clicked, &dialog, [&] { batch.MoveDown(); fill(); });
    QObject::connect(add("cmdLoad", "Load"), &QPushButton::clicked, &dialog, [&] {
        auto file = prompt.OpenFileDialog("Open", "(*.csv)|*.csv", context.CasePath,
                                          "Batch_Mode_Simulation_List.csv");
        if (!file || file->empty()) return;
        try {
            if (auto msg = batch.Load(*file)) prompt.MessageBox(*msg, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        } catch (const std::exception& e) {
            prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
        }
        // Placed after the catch, so the tree shows what the batch really holds even when loading
        // failed part of the way.
        fill();
    });
    QObject::connect(add("cmdSave", "Save"), &QPushButton::clicked, &dialog, [&] {
        auto file = prompt.SaveFileDialog("Save As", "*.csv|*.csv", context.CasePath, "Batch_Mode_Simulation_List.csv");
        if (!file || file->empty()) return;
        try {
            batch.Save(*file);
            // Reached only if Save did not throw, so a file that could not be written is not
            // opened.
            app::OpenInExcel(*file, prompt);
        } catch (const std::exception& e) {
            prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
        }
    });
    // Separate from the timer shared by the other commands, and local to this form: it stops with
    // the batch and is gone when the form closes.
    QTimer ticker;
    ticker.setInterval(1000);
    // Switches the shared flag and the buttons together. The flag holds back the Python runners,
    // and the disabled buttons keep the list from being changed under a running batch.
    auto setRunning = [&](bool on) {
        batchRunning = on;
        for (QPushButton* b : all)
            if (b->objectName() != "cmdHelp") b->setEnabled(!on);
    };
    QObject::connect(&ticker, &QTimer::timeout, &dialog, [&] {
        // False means the batch is over: the ticker stops and the buttons come back, so a new
        // batch can be started from the same form.
        const bool more = batch.Tick();
        if (!more) {
            ticker.stop();
            setRunning(false);
        }
    });
    QObject::connect(add("cmdRun", "Run"), &QPushButton::clicked, &dialog, [&] {
        if (batch.rows.empty()) return;  // an empty list leaves the open case alone
        window.Logic().CloseCase();
        // The buttons go off before Start, so no click can alter the list while Start is showing a
        // box.
        setRunning(true);
        // A batch that did not start gets no ticks, so the buttons must be released here; nothing
        // else would do it.
        if (!batch.Start()) {
            setRunning(false);
            return;
        }
        ticker.start();
    });
    // The one button that setRunning skips, so help can be read during a run.
    QObject::connect(add("cmdHelp", "?"), &QPushButton::clicked, &dialog, [&] {
        prompt.MessageBox(app::BatchRun::HelpText(), app::MsgButtons::OK, app::MsgIcon::Information);
    });
    QObject::connect(add("cmdClose", "Close"), &QPushButton::clicked, &dialog, [&] {
        if (!batch.Running()) dialog.accept();
    });
    dialog.resize(900, 400);
    dialog.exec();
}

// Starts the chosen scripts and returns; Tick watches them from then on. It may be called again
// while earlier scripts are still waiting, and the new runner then goes ahead of them.
void SimsetupForms::Impl::PythonCommand() {
    if (run) return;
    if (!app::IsSimulationSuccessful(context, "")) {
        prompt.MessageBox("Simulation is not conducted or not successful!", app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return;
    }
    // One or more scripts of one folder, run one after the other in the order
    // chosen, each by its bare file name in that folder as working folder.
    const std::vector<std::string> files = prompt.OpenFilesDialog("Open Python Files:", "*.py|*.py", context.CasePath);
    // An empty list means the dialog was cancelled.
    if (files.empty()) return;
    // The names are passed as chosen, blanks and all.
    std::vector<std::vector<std::string>> commands;
    // One command for each script, with the interpreter first: choosing a.py and b.py gives two
    // commands, run in that order.
    for (const std::string& file : files) commands.push_back({app::PythonProgram(), app::GetFileName(file)});
    // The runner reports its progress through this callback, which writes to status panel 3, the
    // one a simulation run also uses.
    auto python = std::make_unique<app::ScriptRunner>(
        app::SystemLauncher(), std::move(commands), "Python post processing has been running for ", 0,
        [this](const std::string& t) { window.SetStatusPanel(3, t, true); });
    // Needed before Start, because the commands carry bare file names. The folder of the first
    // file serves for all, as the files of one dialog come from one folder.
    python->SetWorkingFolder(app::GetParentFolder(files.front()));
    python->Start();
    for (const std::string& e : python->Errors()) prompt.MessageBox(e, app::MsgButtons::OK, app::MsgIcon::Critical);
    // Nothing is left to wait for, for instance when no script could be started; the runner is
    // then destroyed here without going on the stack.
    if (python->Done()) return;
    // The last entry is the one that Tick polls, so this runner now comes before those added
    // earlier.
    pythons.push_back(std::move(python));
    // Starting a timer that is already running just begins its interval anew.
    timer->start();
}

SimsetupForms::SimsetupForms(TarvolenWindow& window, app::AppContext& context, app::Prompt& prompt,
                             app::FormOpeners& openers)
    : m_impl(std::make_unique<Impl>(window, context, prompt, openers)) {
    // The handlers keep this plain pointer, so the openers must not call them once this object has
    // been destroyed.
    Impl* impl = m_impl.get();
    // Of the forms registered here, only this one reads its request, for the caption of the
    // confirm button.
    openers.Register("SimulationControl", [impl](const app::FormRequest& r) { impl->ShowConfiguration(r); });
    openers.Register("frmBatchMode", [impl](const app::FormRequest&) { impl->ShowBatch(); });
    openers.Register("PythonPostProcessing", [impl](const app::FormRequest&) { impl->PythonCommand(); });
    // The registered name and the dialog differ: this request opens the time-of-use form.
    openers.Register("frmHoliday", [impl](const app::FormRequest&) {
        ShowTimeOfUse(&impl->window, impl->context.CaseConnection, impl->prompt);
    });
    openers.Register("frmHourFormatConverter",
                     [impl](const app::FormRequest&) { ShowHourConverter(&impl->window, impl->prompt); });
    openers.Register("frmMergeCaseResults", [impl](const app::FormRequest&) {
        ShowMergeCases(&impl->window, impl->context, impl->prompt);
    });
    openers.Register("DebugTool",
                     [impl](const app::FormRequest&) { ShowDebugTool(&impl->window, impl->context, impl->prompt); });
}

// Defined here and not in the header, because the unique_ptr can delete Impl only where the type
// is complete.
SimsetupForms::~SimsetupForms() = default;

// Also true while only Python scripts are in progress, not just for a simulation run.
bool SimsetupForms::Running() const { return m_impl->Busy(); }

}  // namespace tq::ui
