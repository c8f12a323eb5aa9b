/*
 * Builds the system summary and congestion dialogs and ties form names to the code that opens each
 * report form. An opener builds its form on the stack and runs it modally, so a form's state lasts
 * for one opening. The congestion run takes its settings from the controls, checks them, does the
 * work on a worker thread, then writes and shows the workbook on the GUI thread. Openers and
 * replay steps hold the context, the prompt and the opener registry by reference or pointer, so
 * these must outlive the registrations.
 */
#include "app/ui/reports/ReportForms.h"
#include "app/ui/reports/ReportWorker.h"

#include "app/ui/reports/CrrReportForm.h"
#include "app/ui/reports/MultipleCaseForm.h"
#include "app/ui/reports/ScriptReportForms.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/GuiThreadPrompt.h"
#include "app/ui/shell/ShellDialogs.h"
#include "app/core/results/MacroReplay.h"
#include "app/core/results/ReportReplays.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

#include "app/core/pslf/ReportWorkbook.h"
#include "app/core/reports/SystemSummary.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "common/db/Statement.h"

namespace tq::ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace

// Computes the summary while the form is being built. A failure takes the summary's place in the
// label, so the form opens either way and needs no prompt.
SysSumForm::SysSumForm(app::AppContext& context, QWidget* parent) : QDialog(parent) {
    setObjectName("frmSysSum");
    setWindowTitle("System Data Summary");
    auto* layout = new QVBoxLayout(this);
    m_sum = Named(new QLabel(this), "lblSum");
    // Plain text keeps QLabel from reading a text with angle brackets as rich text.
    m_sum->setTextFormat(Qt::PlainText);
    QString text;
    try {
        text = Q(app::SystemDataSummary(context.CaseConnection));
        text.replace("\r\n", "\n");
    } catch (const std::exception& e) {
        text = Q(e.what());
    }
    m_sum->setText(text);  // every line ends with its break, the swing-bus error with its blank
    layout->addWidget(m_sum);
    auto* ok = Named(new QPushButton("OK", this), "Command1");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
}

QString SysSumForm::Text() const { return m_sum->text(); }

CongestionReportForm::CongestionReportForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_context(context), m_prompt(prompt) {
    setObjectName("frmCongestionReport");
    setWindowTitle("Congestion Report");
    openReport = [&prompt](const std::string& path) { app::OpenInExcel(path, prompt); };
    auto* layout = new QVBoxLayout(this);
    auto* options = new QHBoxLayout;
    m_whole = Named(new QRadioButton("Whole System", this), "optWholeSystem");
    m_owner = Named(new QRadioButton("Owner Report", this), "optOwner");
    options->addWidget(m_whole);
    options->addWidget(m_owner);
    options->addStretch();
    layout->addLayout(options);
    m_owners = Named(new QListWidget(this), "lstOwner");
    m_owners->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(m_owners);
    auto* group = new QHBoxLayout;
    group->addWidget(new QLabel("Name of Reporting Group:", this));
    m_group = Named(new QLineEdit(this), "txtReportGroup");
    group->addWidget(m_group);
    layout->addLayout(group);
    m_status = Named(new QLabel(this), "labStatus");
    layout->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_run = Named(new QPushButton("Generate Report", this), "cmdZOZIReport");
    buttons->addWidget(m_run);
    layout->addLayout(buttons);
    resize(420, 360);

    // A failed read is reported and the form still opens, with the owners read so far.
    try {
        db::Statement st = context.CaseConnection.Prepare("SELECT Name FROM Owner ORDER BY Name");
        while (st.Step()) m_owners->addItem(Q(st.GetText(0)));
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    auto sync = [this] { m_owners->setEnabled(m_owner->isChecked()); };
    connect(m_whole, &QRadioButton::toggled, this, sync);
    connect(m_owner, &QRadioButton::toggled, this, sync);
    // Chosen after the connections are made, so the toggle already runs sync and the owner list
    // starts disabled.
    m_whole->setChecked(true);
    sync();
    connect(m_run, &QPushButton::clicked, this, [this] { Generate(); });
}

// Disabling the list does not clear its selection, so owners are copied just for an owner report.
// With "Whole System" chosen the vector stays empty even if rows are still highlighted.
app::CongestionSummarySettings CongestionReportForm::Settings() const {
    app::CongestionSummarySettings s;
    s.ownerReport = m_owner->isChecked();
    if (s.ownerReport)
        for (int i = 0; i < m_owners->count(); ++i)
            if (m_owners->item(i)->isSelected()) s.owners.push_back(m_owners->item(i)->text().toStdString());
    s.groupName = m_group->text().toStdString();
    return s;
}

std::string CongestionReportForm::Generate() {
    const app::CongestionSummarySettings settings = Settings();
    // The main window's pointer: the hourglass from the start of the run.
    std::optional<WindowBusy> busy(std::in_place, parentWidget());
    if (const std::string warning = app::CongestionSummary::CheckSettings(settings); !warning.empty()) {
        m_prompt.MessageBox(warning, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return "";
    }
    // Stays "" unless WriteWorkbook returns, so an exception from the run or from the writing
    // opens nothing and gives the caller "".
    std::string path;
    // RunReportWork turns back on just the buttons it found enabled. As this one is already off,
    // it also stays off while the workbook is written, until it is enabled below.
    m_run->setEnabled(false);
    {
        // Lives outside the work, since the workbook is read from it after the worker has ended.
        app::CongestionSummary report(m_context.CaseConnection, m_context.CasePath);
        try {
            // A kind's error is shown when it happens; the run waits for the box.
            GuiThreadPrompt shown(m_prompt);
            // An exception from the worker is thrown again here on the GUI thread, skips the
            // writing and ends in the catch below.
            RunReportWork(this, m_running, [&] {
                report.Run(settings, PostedStatus(m_status), [&shown](const std::string& error) {
                    shown.MessageBox(error, app::MsgButtons::OK, app::MsgIcon::None, "");
                });
            });
            // Shown and left unsaved: the workbook goes to a folder of its own,
            // nothing into the case folder.
            path = exchange::WriteWorkbook(report.Workbook(), exchange::NewReportFolder(), "Congestion Summary");
        } catch (const std::exception& e) {
            m_prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
        }
    }
    m_run->setEnabled(true);
    // The run's status texts were all shown before RunReportWork returned, so no late one can
    // overwrite the cleared label.
    m_status->clear();
    // The workbook is shown before the pointer comes back.
    if (!path.empty() && openReport) openReport(path);
    busy.reset();
    return path;
}

// Escape and the window's close button both arrive here. They can do so during a run because the
// event loop keeps going, and switching the buttons off does not stop them.
void CongestionReportForm::reject() {
    if (m_running) return;  // the run ends first
    QDialog::reject();
}

void RegisterReportReplaySteps(app::ReplayRegistry& replays, app::AppContext& context, app::Prompt& prompt,
                               app::FormOpeners& openers) {
    // The script reports and the CRR report are joined into one set of entry points before it is
    // registered.
    app::ReportEntryPoints points = ScriptReportEntryPoints(context, prompt);
    AddCrrEntryPoint(points, context, prompt, &openers);
    app::RegisterReportReplays(replays, points, context.folders.programs);
}

void RegisterReportForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers,
                         std::shared_ptr<app::ReplayRegistry> replays) {
    if (replays) RegisterReportReplaySteps(*replays, context, prompt, openers);
    openers.Register("ReportCRRFTR", [parent, &context, &prompt, &openers](const app::FormRequest&) {
        CrrReportForm form(context, prompt, &openers, parent);
        form.exec();
    });
    openers.Register("frmZOZIReport", [parent, &context, &prompt](const app::FormRequest&) {
        SummaryReportForm form(context, prompt, parent);
        form.exec();
    });
    openers.Register("frmGenReportBySubType", [parent, &context, &prompt](const app::FormRequest&) {
        GenerationReportForm form(context, prompt, parent);
        form.exec();
    });
    openers.Register("frmSysSum", [parent, &context](const app::FormRequest&) {
        // The hourglass while the form counts.
        BusyPointer busy;
        SysSumForm form(context, parent);
        // Released before exec, which returns when the dialog closes; otherwise the hourglass
        // would last as long as the form is open.
        busy.Release();
        form.exec();
    });
    openers.Register("MultipleCaseResultSummary", [parent, &context, &prompt](const app::FormRequest&) {
        // The hourglass while the form loads.
        BusyPointer busy;
        MultipleCaseForm form(context, prompt, parent);
        busy.Release();
        form.exec();
    });
    openers.Register("frmCongestionReport", [parent, &context, &prompt](const app::FormRequest&) {
        CongestionReportForm form(context, prompt, parent);
        form.exec();
    });
}

}  // namespace tq::ui
