/*
 * Provides the two report forms whose workbooks are written by external Python scripts, and the
 * entry points that replay them and the CRR form without showing a dialog. A user fills the
 * controls by hand, a replay through Apply; both then go through the same Generate. Generate reads
 * the controls, validates them, removes an old workbook, records the run if recording is on,
 * starts the script and waits for it. Success is judged by whether the workbook exists afterwards,
 * which is why the old one has to go first. The context's IsAutoOutput flag marks an unattended
 * run, which overwrites without asking and does not open the result; the reason for a failure is
 * kept in m_failure for the entry points.
 */
#include "app/ui/reports/ScriptReportForms.h"

#include "app/ui/reports/CrrReportForm.h"
#include "app/ui/shell/BusyPointer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "app/core/reports/ScriptReports.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/prompt/Prompt.h"
#include "common/OpenForWriting.h"
#include "common/ReplaceFile.h"
#include "common/TextCase.h"
#include "common/db/Statement.h"

namespace tq::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }
std::string Trimmed(const QString& text) { return std::string(TrimWhitespace(S(text))); }

template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// The error_code overload does not throw on a failed lookup: a path that cannot be examined counts
// as missing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Offers the trials 1 to n of a Monte Carlo case, and a single "1" otherwise, so the box has a
// current text in both cases. With 5 trials it lists 1 to 5; with Monte Carlo off and 5 trials
// stored it lists "1" and is disabled. Settings that cannot be read leave the defaults of
// RunSettings in force, without a message.
void FillTrials(QComboBox* box, const std::string& casePath) {
    box->clear();
    app::RunSettings run;
    try {
        run = app::ReadRunSettings(casePath);
    } catch (const std::exception&) {
    }
    const int trials = run.monteCarlo && run.trials > 1 ? run.trials : 1;
    for (int t = 1; t <= trials; ++t) box->addItem(QString::number(t));
    box->setEnabled(run.monteCarlo);
    box->setCurrentIndex(0);
}

// The match is exact and case-sensitive. A text the box does not hold leaves the choice as it was,
// so trial "7" applied to a new form with 5 trials stays at "1".
void SelectText(QComboBox* box, const std::string& text) {
    const int i = box->findText(Q(text));
    if (i >= 0) box->setCurrentIndex(i);
}

// One second with the window system handled, as the run's pause.
void WaitOneSecond() {
    // A local event loop instead of a sleep, so the form keeps painting and answering for the
    // second.
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

std::string ShortDateToday() {
    const OleDateTime d = app::Today();
    return std::to_string(d.GetMonth()) + "/" + std::to_string(d.GetDay()) + "/" + std::to_string(d.GetYear());
}

// Starts the script and waits for it, showing the elapsed time in `status`. An unset launcher or
// pause in `host` falls back to the system launcher and the one-second wait, so either can be
// replaced alone. `waitFailed` may be left out by a caller that judges the run by its workbook.
long Run(const ScriptReportHost& host, const std::vector<std::string>& argv, QLabel* status,
         bool* waitFailed = nullptr) {
    app::ProgramLauncher& launcher = host.launcher ? *host.launcher : app::SystemLauncher();
    return app::RunScript(
        launcher, argv,
        [status](long seconds) {
            status->setText(Q(app::ProcessingText(seconds)));
            // Lets the new text be painted now, as this runs inside the wait and not from the
            // form's own event loop.
            QApplication::processEvents();
        },
        host.pause ? host.pause : std::function<void()>(WaitOneSecond), waitFailed);
}

}  // namespace

// ---------------------------------------------------------------- summary

SummaryReportForm::SummaryReportForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_context(context), m_prompt(prompt) {
    setObjectName("frmZOZIReport");
    setWindowTitle("Summary Report");
    host.openWorkbook = [&prompt](const std::string& path) { app::OpenInExcel(path, prompt); };
    auto* layout = new QVBoxLayout(this);
    auto* frames = new QHBoxLayout;
    auto* scope = Named(new QGroupBox("Scope", this), "Frame1");
    auto* scopeLayout = new QVBoxLayout(scope);
    m_whole = Named(new QRadioButton("Whole System", scope), "optWholeSystem");
    m_owner = Named(new QRadioButton("Owner Report", scope), "optOwner");
    m_owners = Named(new QListWidget(scope), "lstOwner");
    scopeLayout->addWidget(m_whole);
    scopeLayout->addWidget(m_owner);
    scopeLayout->addWidget(m_owners);
    frames->addWidget(scope, 1);
    auto* settings = Named(new QGroupBox("Settings", this), "Frame2");
    auto* grid = new QGridLayout(settings);
    grid->addWidget(new QLabel("Monte Carlo", settings), 0, 0);
    m_trial = Named(new QComboBox(settings), "cmbMonteCarlo");
    grid->addWidget(m_trial, 0, 1);
    grid->setRowStretch(1, 1);
    grid->addWidget(new QLabel("Name of Summary Report", settings), 2, 0, 1, 2);
    m_name = Named(new QLineEdit(settings), "txtFileName");
    grid->addWidget(m_name, 3, 0, 1, 2);
    frames->addWidget(settings, 1);
    layout->addLayout(frames, 1);
    auto* templ = new QHBoxLayout;
    auto* choose = Named(new QPushButton("Report Template", this), "cmdTemp");
    m_template = Named(new QLineEdit(this), "txtTemplateDir");
    templ->addWidget(choose);
    templ->addWidget(m_template, 1);
    layout->addLayout(templ);
    auto* buttons = new QHBoxLayout;
    auto* run = Named(new QPushButton("Generate Report", this), "cmdZOZIReport");
    m_exit = Named(new QPushButton("Exit", this), "cmdExit");
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(m_exit);
    buttons->addStretch();
    layout->addLayout(buttons);
    m_status = Named(new QLabel(this), "labStatus");
    layout->addWidget(m_status);
    resize(560, 380);
    // Size and font at load are the base that resizeEvent scales from, so they are read after the
    // resize above.
    m_loadSize = size();
    m_loadFont = font().pointSizeF();

    try {
        db::Statement st = context.CaseConnection.Prepare("SELECT Name FROM Owner ORDER BY Name");
        while (st.Step()) {
            // Owners are chosen by tick here, not by highlight: Generate and Apply both work with
            // the check state.
            auto* item = new QListWidgetItem(Q(st.GetText(0)), m_owners);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    FillTrials(m_trial, context.CasePath);
    auto sync = [this] { m_owners->setEnabled(m_owner->isChecked()); };
    connect(m_whole, &QRadioButton::toggled, this, sync);
    connect(m_owner, &QRadioButton::toggled, this, sync);
    m_whole->setChecked(true);
    sync();
    // The suggested name carries the case name: a case "Base" gives "Sum_Base", and the run adds
    // ".xlsx".
    m_name->setText(Q("Sum_" + context.CaseName));
    m_template->setText(Q(context.folders.programs + "/" + app::kDefaultTemplate));
    m_status->hide();
    connect(choose, &QPushButton::clicked, this, [this] {
        // A cancelled dialog still holds the file it held before ("" at first).
        if (const auto file = m_prompt.OpenFileDialog("Open", "(*.xlsx)|*.xlsx", m_context.CasePath)) m_dialogFile = *file;
        m_template->setText(Q(m_dialogFile));
    });
    connect(run, &QPushButton::clicked, this, [this] { Generate(); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

// Scales the controls' fonts with the window, by the smaller of the two ratios so that text fits
// both ways. From 560 x 380 to 840 x 760 the ratios are 1.5 and 2, so a 9-point font becomes 13.5.
// The base is the font at load and not the current one, so repeated resizing does not add up.
void SummaryReportForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // There is nothing to scale from before the load size is recorded, or when the font is sized
    // in pixels, for which pointSizeF gives -1.
    if (m_loadSize.isEmpty() || m_loadFont <= 0) return;
    const double ratio = std::min(static_cast<double>(width()) / m_loadSize.width(),
                                  static_cast<double>(height()) / m_loadSize.height());
    // A font's point size must be greater than zero.
    if (ratio <= 0) return;
    // The form's controls: those on the form and in its frames (not the
    // inner parts of a list or a combo box).
    for (QWidget* w : findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        if (parent != this && !qobject_cast<QGroupBox*>(parent)) continue;
        // A text box keeps its size also inside a frame whose font grows.
        const bool textBox = qobject_cast<QLineEdit*>(w) != nullptr;
        QFont f = w->font();
        f.setPointSizeF(textBox ? m_loadFont : m_loadFont * ratio);
        w->setFont(f);
    }
}

// Puts replayed settings into the controls, so that Generate reads them as if they had been typed.
// An owner report wins over the whole system if both are set; with neither set the scope stays as
// it is.
void SummaryReportForm::Apply(const app::SummaryReportSettings& s) {
    SelectText(m_trial, s.trial);
    m_template->setText(Q(s.templateDir));
    m_name->setText(Q(app::GetFileName(s.fileName)));
    if (s.ownerReport) {
        m_owner->setChecked(true);
        for (int i = 0; i < m_owners->count(); ++i) {
            QListWidgetItem* item = m_owners->item(i);
            // Each row is set or cleared, so ticks from before do not survive. Names in the
            // settings that the case's owner list lacks have no row and drop out.
            const bool chosen = std::find(s.owners.begin(), s.owners.end(), S(item->text())) != s.owners.end();
            item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        }
    } else if (s.wholeSystem) {
        m_whole->setChecked(true);
    }
}

// Returns the workbook's path, or "" when there is none. m_failure then tells why, except when the
// user declined to overwrite: that is a choice and leaves it empty.
std::string SummaryReportForm::Generate() {
    const bool automatic = m_context.IsAutoOutput;
    m_failure.clear();
    m_exit->setEnabled(false);
    // The many early returns below all have to turn "Exit" back on; the destructor does it for
    // each of them, also when an exception passes through.
    struct Restore {
        QPushButton* exit;
        ~Restore() { exit->setEnabled(true); }
    } restore{m_exit};
    // A run that ends without a workbook keeps why; `box` shows the text.
    const auto fail = [this](const std::string& why, const std::string& box = {}) {
        m_failure = why;
        if (!box.empty()) m_prompt.MessageBox(box);
        return std::string();
    };
    const std::string name = Trimmed(m_name->text());
    if (const std::string refused = app::CheckPlainName(name); !refused.empty()) {
        // Unattended, nobody can answer a box or correct the name, so the reason goes back through
        // m_failure alone.
        if (!automatic) {
            m_prompt.MessageBox(refused, app::MsgButtons::OK, app::MsgIcon::Exclamation);
            m_name->setFocus();
        }
        return fail(refused);
    }
    // The name is a plain file name by now, so the workbook lands directly in the case folder:
    // "Sum_Base" becomes "Sum_Base.xlsx" there.
    const std::string workbook = m_context.CasePath + "/" + name + ".xlsx";
    // A folder, a pipe or a link out of the case at the workbook's name is
    // neither deleted nor written through.
    if (const std::string problem = OutputPathProblem(workbook, {m_context.CasePath}); !problem.empty())
        return fail(problem, problem);
    if (Exists(workbook)) {
        // The question is skipped when unattended, and the old workbook is replaced.
        if (!automatic && !m_prompt.Question("'" + name + "' exists.\r\nDo you want to overwrite it?",
                                             app::MsgIcon::Exclamation))
            return "";
        std::error_code ec;
        // Removed before the script starts, so that a workbook found after the run must be new. If
        // it cannot be removed, for instance because another program holds it, the run stops here.
        std::filesystem::remove(workbook, ec);
        if (ec) return fail(workbook + ": " + ec.message(), workbook + ": " + ec.message());
    }
    const bool whole = m_whole->isChecked();
    std::vector<std::string> owners;
    // Ticks are collected whatever the scope, since a disabled list keeps them. `whole` travels
    // with the owners to the recording and to the script's arguments.
    for (int i = 0; i < m_owners->count(); ++i)
        if (m_owners->item(i)->checkState() == Qt::Checked) owners.push_back(S(m_owners->item(i)->text()));
    // Recorded once the name is accepted and any overwriting agreed, but before the script and the
    // template are looked for. A run that fails on those is therefore still in the recording, with
    // the template as it stands in the box.
    if (m_context.IsRecording && m_context.RecordingStream)
        app::WriteSummaryBlock(*m_context.RecordingStream, m_context.CasePath, S(m_trial->currentText()), whole, name,
                               S(m_template->text()), owners);
    // The main window's pointer: the hourglass until the run ends.
    const WindowBusy cursor(parentWidget());
    if (automatic) {
        // An unattended run keeps its log open for appending while it runs.
        const std::string logPath = m_context.CasePath + "/" + app::kSummaryLogName;
        try {
            // Opened and closed at once: a log that cannot be opened for appending ends the run
            // here, before the script is started.
            FileWriter log(logPath, WriteMode::Append);
            log.close();
        } catch (const std::exception& e) {
            return fail(e.what(), e.what());
        }
    }
    const std::string script = m_context.folders.programs + "/" + app::kSummaryScript;
    if (!Exists(script)) {
        const std::string missing = "The Marlowen cannot be found. Please check. The report simulation was not successful.";
        // The log takes the place of the box when unattended. As the user has been told either
        // way, fail below gets no box text and just keeps the reason.
        if (automatic)
            app::AppendSummaryLog(m_context.CasePath, missing, ShortDateToday());
        else
            m_prompt.MessageBox("Please copy Marlowen.py to Tarvolen setup directory!", app::MsgButtons::OK,
                                app::MsgIcon::Exclamation);
        return fail(script + ": " + missing);
    }
    std::string templ = Trimmed(m_template->text());
    // A template starting with the current-folder prefix is taken as the default template in the
    // case folder, whatever name follows the prefix. The box is updated to show the file really
    // used.
    if (templ.rfind(".\\", 0) == 0 || templ.rfind("./", 0) == 0) {
        templ = m_context.CasePath + "/" + app::kDefaultTemplate;
        m_template->setText(Q(templ));
    }
    // The empty text is tested by itself, and the reason kept below then leaves out the path it
    // would otherwise begin with.
    if (templ.empty() || !Exists(templ)) {
        const std::string missing =
            "The selected report template file cannot be found. Please check. The report simulation was not successful.";
        if (automatic)
            app::AppendSummaryLog(m_context.CasePath, missing, ShortDateToday());
        else
            m_prompt.MessageBox(
                "Please copy Report_Default_Template.xlsx to Tarvolen setup directory or select user-customized "
                "template!",
                app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return fail((templ.empty() ? std::string() : templ + ": ") + missing);
    }
    // Hidden until now, so a run refused by the checks above does not bring up the status line on
    // a new form.
    m_status->show();
    try {
        bool waitFailed = false;
        const long seconds = Run(host, app::SummaryReportArgv(app::PythonProgram(), m_context.folders.programs,
                                                              m_context.CasePath, templ, name, whole, owners),
                                 m_status, &waitFailed);
        if (waitFailed) {
            // The label keeps the last elapsed time; the workbook is not looked for.
            const std::string text =
                "Error has been detected while generating summary report. Please see the log file for details.";
            return fail(script + ": " + text, text);
        }
        m_status->setText(Q(app::SummaryFinishedText(seconds)));
    } catch (const std::exception& e) {
        return fail(e.what(), e.what());
    }
    // The script can end without an error and still leave no workbook. As the old file was removed
    // above, its absence here means this run wrote none.
    if (!Exists(workbook))
        return fail(workbook + " was not written by " + app::kSummaryScript + ".",
                    "Something wrong with the summary report program has been detected. Please see the log file for "
                    "details.");
    if (!automatic && host.openWorkbook) host.openWorkbook(workbook);
    return workbook;
}

// ------------------------------------------------------------- generation

GenerationReportForm::GenerationReportForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_context(context), m_prompt(prompt) {
    setObjectName("frmGenReportBySubType");
    setWindowTitle("Generation  Report ");
    host.openWorkbook = [&prompt](const std::string& path) { app::OpenInExcel(path, prompt); };
    auto* layout = new QVBoxLayout(this);
    auto* scopes = new QHBoxLayout;
    m_whole = Named(new QRadioButton("Whole System", this), "optWholeSystem");
    m_region = Named(new QRadioButton("Region", this), "optRegion");
    m_area = Named(new QRadioButton("Area", this), "optArea");
    scopes->addWidget(m_whole);
    scopes->addWidget(m_region);
    scopes->addWidget(m_area);
    scopes->addStretch();
    layout->addLayout(scopes);
    auto* lists = new QHBoxLayout;
    m_regions = Named(new QListWidget(this), "lstRegion");
    m_regions->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* genColumn = new QVBoxLayout;
    genColumn->addWidget(new QLabel("Generation Subtype", this));
    m_subtypes = Named(new QListWidget(this), "lstGen");
    m_subtypes->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* all = Named(new QCheckBox("Select All", this), "CheckAll");
    genColumn->addWidget(m_subtypes);
    genColumn->addWidget(all);
    lists->addWidget(m_regions);
    lists->addLayout(genColumn);
    layout->addLayout(lists, 1);
    auto* grid = new QGridLayout;
    m_python = Named(new QCheckBox("Use Python Script File", this), "CheckIfUsePython");
    grid->addWidget(m_python, 0, 0, 1, 2);
    m_trial = Named(new QComboBox(this), "cmbMonteCarlo");  // no caption of its own
    grid->addWidget(m_trial, 1, 1);
    grid->addWidget(new QLabel("Generation Report File Name: ", this), 2, 0);
    m_name = Named(new QLineEdit(this), "txtFileName");
    grid->addWidget(m_name, 2, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* run = Named(new QPushButton("Generate Report", this), "cmdGenReportBySubType");
    buttons->addStretch();
    buttons->addWidget(run);
    layout->addLayout(buttons);
    m_status = Named(new QLabel(this), "labStatus");
    layout->addWidget(m_status);
    m_status->hide();  // shown by a run
    resize(560, 420);

    try {
        // None of the scope buttons is checked yet, so this lists the regions and leaves the list
        // enabled; it is disabled below. The three reads share one try: when one fails, those
        // after it are skipped and a single message is shown.
        FillRegions();
        db::Statement st = context.CaseConnection.Prepare("SELECT DISTINCT SubType FROM Generator ORDER BY SubType");
        while (st.Step()) m_subtypes->addItem(Q(st.GetText(0)));
        // A case without the row shows the box unticked; the row is added
        // by the first run (opening the form writes nothing to the case).
        m_python->setChecked(app::ReadUsePythonOption(context.CaseConnection).value_or(false));
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    FillTrials(m_trial, context.CasePath);
    // Set before the handlers are connected, so this first choice does not run them. That is why
    // the list is disabled by hand on the next line.
    m_whole->setChecked(true);
    m_regions->setEnabled(false);
    m_name->setText("GenerationBySubtype");
    // Going back to the whole system keeps the rows and disables them, while the other two scopes
    // read the list anew.
    connect(m_whole, &QRadioButton::toggled, this, [this](bool on) {
        if (on) m_regions->setEnabled(false);
    });
    connect(m_region, &QRadioButton::toggled, this, [this](bool on) {
        if (on) FillRegions();
    });
    connect(m_area, &QRadioButton::toggled, this, [this](bool on) {
        if (on) FillRegions();
    });
    // Works both ways: ticking selects every subtype and unticking clears them all, including
    // those picked by hand.
    connect(all, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < m_subtypes->count(); ++i) m_subtypes->item(i)->setSelected(on);
    });
    connect(run, &QPushButton::clicked, this, [this] { Generate(); });
}

// Fills the one list with areas or regions, depending on the scope, and leaves out those of
// external systems. An area has no such mark of its own in the query, so it is judged by its
// region through the join. Refilling drops the selection made before.
void GenerationReportForm::FillRegions() {
    m_regions->clear();
    const char* sql = m_area->isChecked()
                          ? "SELECT LoadAreaName FROM LoadArea INNER JOIN Region ON Region.RegionID = "
                            "LoadArea.RegionID WHERE Region.ExternalSys = 0 ORDER BY LoadAreaName"
                          : "SELECT RegionName FROM Region WHERE ExternalSys = 0 ORDER BY RegionName";
    db::Statement st = m_context.CaseConnection.Prepare(sql);
    while (st.Step()) m_regions->addItem(Q(st.GetText(0)));
    m_regions->setEnabled(!m_whole->isChecked());
}

// These texts are also what Apply compares with and what goes into the recording and the script's
// arguments, so a change here has to be made in all of them.
std::string GenerationReportForm::Scope() const {
    return m_region->isChecked() ? "Region Report" : m_area->isChecked() ? "Area Report" : "Whole System";
}

// The scope is set before the rows are selected, because switching to regions or areas refills the
// list and would lose the selection. For an "Area Report", s.regions holds area names, matched
// against the list as it was just refilled.
void GenerationReportForm::Apply(const app::GenerationBySubtypeSettings& s) {
    SelectText(m_trial, s.trial);
    if (s.scope == "Region Report") m_region->setChecked(true);
    else if (s.scope == "Area Report") m_area->setChecked(true);
    else m_whole->setChecked(true);
    // Sets or clears each row, so the selection ends up as exactly those names that the list
    // holds.
    auto select = [](QListWidget* list, const std::vector<std::string>& names) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(std::find(names.begin(), names.end(), S(list->item(i)->text())) != names.end());
    };
    if (s.scope != "Whole System") select(m_regions, s.regions);
    select(m_subtypes, s.generators);
    m_name->setText(Q(s.fileName));
}

// Returns the workbook's path, or "" when there is none. Selections are checked first, then the
// Python option is saved, then the name and the output path are checked, so the first problem
// found is the one reported.
std::string GenerationReportForm::Generate() {
    const bool automatic = m_context.IsAutoOutput;
    m_failure.clear();
    m_status->show();
    auto selected = [](QListWidget* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected()) out.push_back(S(list->item(i)->text()));
        return out;
    };
    const std::vector<std::string> regions = selected(m_regions), subtypes = selected(m_subtypes);
    // For input the user can correct: shows the text with a warning icon and keeps the same text
    // as the reason.
    auto warn = [this](const std::string& text) {
        m_prompt.MessageBox(text, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        m_failure = text;
        return std::string();
    };
    // A run that ends without a workbook keeps why; `box` shows the text.
    const auto fail = [this](const std::string& why, const std::string& box) {
        m_failure = why;
        m_prompt.MessageBox(box);
        return std::string();
    };
    // An empty list matters for the two narrower scopes; the whole system needs no rows here.
    if (m_region->isChecked() && regions.empty()) return warn("No regions are seleced!");
    if (m_area->isChecked() && regions.empty()) return warn("No areas are seleced!");
    if (subtypes.empty()) return warn("No generation subtypes are seleced!");
    try {
        // Saved before the name is checked, so the choice is stored in the case even when the name
        // is then refused or overwriting is declined.
        app::SaveUsePythonOption(m_context.CaseConnection, m_python->isChecked());
    } catch (const std::exception& e) {
        return fail(e.what(), e.what());
    }
    // Blanks are trimmed from the typed name; tabs and other characters stay.
    const std::string name(TrimBlanks(S(m_name->text())));
    if (const std::string refused = app::CheckPlainName(name); !refused.empty()) {
        warn(refused);
        m_name->setFocus();
        return "";
    }
    const std::string workbook = m_context.CasePath + "/" + name + ".xlsx";
    // A folder, a pipe or a link out of the case at the workbook's name is
    // neither deleted nor written through.
    if (const std::string problem = OutputPathProblem(workbook, {m_context.CasePath}); !problem.empty())
        return fail(problem, problem);
    if (Exists(workbook)) {
        if (!automatic &&
            !m_prompt.Question("'" + name + "' exists.\r\nDo you want to overwrite it?", app::MsgIcon::Exclamation))
            return "";
        std::error_code ec;
        // As in the summary report, removed first so that the check after the run can tell a new
        // workbook from an old one.
        std::filesystem::remove(workbook, ec);
        if (ec) return fail(workbook + ": " + ec.message(), workbook + ": " + ec.message());
    }
    // Comes after the checks and the overwrite question, so a refused or declined run leaves no
    // block in the recording.
    if (m_context.IsRecording && m_context.RecordingStream)
        app::WriteGenerationBlock(*m_context.RecordingStream, S(m_trial->currentText()), Scope(), regions, name,
                                  subtypes);
    // The main window's pointer: the hourglass until the run ends.
    const WindowBusy cursor(parentWidget());
    const std::string script = m_context.folders.programs + "/" + app::kGenerationScript;
    if (!Exists(script)) {
        if (!automatic) warn("Please add Trevasco.py to Tarvolen setup directory!");
        // Set after warn, which keeps its own text as the reason; the reason that stays is the one
        // with the script's path.
        m_failure = script + " does not exist.";
        return "";
    }
    try {
        // No wait flag is passed here: short of an exception, the outcome rests on the workbook
        // check below.
        const long seconds = Run(host, app::GenerationArgv(app::PythonProgram(), m_context.folders.programs,
                                                           m_context.CasePath, name, Scope(), regions, subtypes),
                                 m_status);
        m_status->setText(Q(app::GenerationFinishedText(seconds)));
    } catch (const std::exception& e) {
        return fail(e.what(), e.what());
    }
    if (!Exists(workbook)) {
        const std::string text = workbook + " was not written by " + app::kGenerationScript + ".";
        return fail(text, text);
    }
    // An unattended run hands back the path and opens nothing.
    if (!automatic && host.openWorkbook) host.openWorkbook(workbook);
    return workbook;
}

// Each entry point builds a form without a parent, fills it and calls its Generate directly, so
// the dialog is not shown. The context and the prompt are captured by reference and must outlive
// the returned points.
app::ReportEntryPoints ScriptReportEntryPoints(app::AppContext& context, app::Prompt& prompt) {
    app::ReportEntryPoints points;
    // Unattended, a run without a workbook fails the block.
    const auto check = [](const auto& settings, const std::string& workbook, const std::string& failure) {
        // With no logBox set, an empty path passes without an exception: the user was at the
        // prompt and has seen the message or declined to overwrite.
        if (settings.logBox && workbook.empty()) throw std::runtime_error(failure);
    };
    points.summaryReport = [&context, &prompt, check](const app::SummaryReportSettings& s) {
        // Declared before the form, which holds a reference to its prompt, so it is destroyed
        // after the form. It is put to use when logBox is set; otherwise the form talks to the
        // caller's prompt.
        app::HeadlessPrompt logged(s.logBox);
        SummaryReportForm form(context, s.logBox ? static_cast<app::Prompt&>(logged) : prompt);
        form.Apply(s);
        const std::string workbook = form.Generate();
        check(s, workbook, form.Failure());
    };
    points.generationBySubtype = [&context, &prompt, check](const app::GenerationBySubtypeSettings& s) {
        app::HeadlessPrompt logged(s.logBox);
        GenerationReportForm form(context, s.logBox ? static_cast<app::Prompt&>(logged) : prompt);
        form.Apply(s);
        const std::string workbook = form.Generate();
        check(s, workbook, form.Failure());
    };
    return points;
}

// Adds the CRR entry to points already filled by ScriptReportEntryPoints. `openers` is kept as a
// pointer for later calls, so the registry has to live as long as the points do.
void AddCrrEntryPoint(app::ReportEntryPoints& points, app::AppContext& context, app::Prompt& prompt,
                      app::FormOpeners* openers) {
    points.crr = [&context, &prompt, openers](const app::CRRReportSettings& s) {
        app::HeadlessPrompt logged(s.logBox);
        CrrReportForm form(context, s.logBox ? static_cast<app::Prompt&>(logged) : prompt, openers);
        form.Apply(s);
        // The action text picks the one run to start. A text that matches none of the four leaves
        // the form filled in and runs nothing.
        if (s.action == "CRR Report")
            form.RunValuation();
        else if (s.action == "Congestion Cost")
            form.RunCongestionCost();
        else if (s.action == "Allocate CRR")
            form.RunAllocation();
        else if (s.action == "CRR Optimization")
            form.RunOptimization();
    };
}

}  // namespace tq::ui
