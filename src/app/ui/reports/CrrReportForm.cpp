/*
 * Lets the user pick CRR/FTR entries, adjust their dates, MW and pattern, and run one of five
 * reports on them. The rows of the two lists are the data itself: entries are turned into row
 * texts on loading and read back from them when a run or a save needs them. The buttons, and a
 * replay that has called Apply first, end in RunReport, which checks the input, settles the output
 * path and hands the calculation to a worker. That worker reaches the widgets through the GUI
 * thread alone, and m_running keeps the dialog open until it has ended.
 */
#include "app/ui/reports/CrrReportForm.h"

#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/core/results/StudySettings.h"
#include "app/core/reports/CrrSelling.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/prompt/Prompt.h"
#include "app/ui/reports/ReportWorker.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/GuiThreadPrompt.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/ListSort.h"
#include "common/db/Statement.h"

namespace tq::ui {

namespace {

// These two convert between Qt's strings and UTF-8 std::string, so names with non-ASCII characters
// survive the way through the lists and back.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Takes over year, month and day; a time of day is dropped.
QDate ToQDate(const OleDateTime& d) { return QDate(d.GetYear(), d.GetMonth(), d.GetDay()); }

// Returns the widget with its own type, so that creating, naming and storing it fit into one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

// Both lists are built here so that they have the same seven columns. Rows move between them as
// whole items, and EntryOf, Texts and the Set button address the columns by number, so a change of
// order must be made in all of them.
QTreeWidget* CrrList(QWidget* parent, const char* name) {
    auto* list = Named(new QTreeWidget(parent), name);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels({"ID", "Name", "StartDate", "EndDate", "MW", "Pattern", "Hedge"});
    // A twip is 1/1440 inch, so the 1400 for the name is a little under one inch.
    SetColumnTwips(list, {500, 1400, 1000, 1000, 600, 700, 700});
    list->header()->setStretchLastSection(false);
    // Sorted by the ID text; a header click sorts by that column, ascending
    // and descending in turn (the turn belongs to the list).
    EnableHeaderSort(list);
    return list;
}

// The reverse of Texts. An ID text that is no number becomes 0.
app::CrrListEntry EntryOf(const QTreeWidgetItem* it) {
    return {it->text(0).toInt(), S(it->text(1)), S(it->text(2)), S(it->text(3)), S(it->text(4)), S(it->text(5)),
            S(it->text(6))};
}

// The order must match the header labels and EntryOf: ID in column 0 up to the hedge in column 6.
QStringList Texts(const app::CrrListEntry& e) {
    return {QString::number(e.id), Q(e.name), Q(e.startDate), Q(e.endDate), Q(e.mw), Q(e.pattern), Q(e.hedge)};
}

}  // namespace

// Builds the widgets, fills the available list from the FTR table, reads the study's dates and
// trials, and connects the signals last. Failures in either reading do not stop the form: it opens
// with an empty list or with fallback dates.
CrrReportForm::CrrReportForm(app::AppContext& context, app::Prompt& prompt, app::FormOpeners* openers,
                             QWidget* parent)
    : QDialog(parent), m_context(context), m_prompt(prompt), m_openers(openers) {
    setObjectName("ReportCRRFTR");
    setWindowTitle("CRR Report");
    // The default way to open a finished report. It refers to the caller's prompt, which must
    // therefore outlive the form, and RunReport skips opening when this function is empty.
    openReport = [&prompt](const std::string& path) { app::OpenInExcel(path, prompt); };
    auto* layout = new QVBoxLayout(this);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* availableHead = new QHBoxLayout;
    availableHead->addWidget(new QLabel("Available CRR/FTR: ", this));
    m_countAvailable = Named(new QLabel(this), "lblNumAvalCRR");
    availableHead->addWidget(m_countAvailable);
    availableHead->addStretch();
    left->addLayout(availableHead);
    m_available = CrrList(this, "ListView1");
    left->addWidget(m_available);
    lists->addLayout(left, 1);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    auto button = [this](QBoxLayout* box, const char* name, const char* caption) {
        auto* b = Named(new QPushButton(caption, this), name);
        box->addWidget(b);
        return b;
    };
    // With false as the last argument Move takes the selected rows; the "<<" button passes true
    // and takes the whole list.
    connect(button(moves, "cmdAdd", ">"), &QPushButton::clicked, this, [this] { Move(m_available, m_selected, false); });
    connect(button(moves, "cmdDel", "<"), &QPushButton::clicked, this, [this] { Move(m_selected, m_available, false); });
    connect(button(moves, "cmdAddAll", ">>"), &QPushButton::clicked, this, [this] { AddAll(); });
    connect(button(moves, "cmdDelAll", "<<"), &QPushButton::clicked, this, [this] { Move(m_selected, m_available, true); });
    moves->addStretch();
    lists->addLayout(moves);
    auto* right = new QVBoxLayout;
    auto* selectedHead = new QHBoxLayout;
    selectedHead->addWidget(new QLabel("Selected CRR/FTR: ", this));
    m_countSelected = Named(new QLabel(this), "lblNumSeleCRR");
    selectedHead->addWidget(m_countSelected);
    selectedHead->addStretch();
    right->addLayout(selectedHead);
    m_selected = CrrList(this, "ListView2");
    right->addWidget(m_selected);
    lists->addLayout(right, 1);
    layout->addLayout(lists, 1);
    // A double click runs the same move as the ">" button, so it takes whatever is selected at
    // that moment, not specifically the row under the pointer.
    connect(m_available, &QTreeWidget::itemDoubleClicked, this, [this] { Move(m_available, m_selected, false); });
    connect(m_selected, &QTreeWidget::itemDoubleClicked, this, [this] { Move(m_selected, m_available, false); });

    auto* settings = new QHBoxLayout;
    auto* crr = Named(new QGroupBox("Setting of CRR:", this), "Frame_CRRSetting");
    auto* crrGrid = new QGridLayout(crr);
    // The CRR dates always hold a date: today's until an entry of the
    // selected list is clicked.
    m_crrStart = Named(new DateField(crr), "dtpCRRStartDate");
    m_crrEnd = Named(new DateField(crr), "dtpCRREndDate");
    for (DateField* d : {m_crrStart, m_crrEnd}) d->SetOleDate(app::Today());
    m_mw = Named(new QLineEdit(crr), "txtMW");
    m_mw->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), m_mw));
    m_pattern = Named(new QComboBox(crr), "cmbHourSelection");
    crrGrid->addWidget(new QLabel("Start Date:", crr), 0, 0);
    crrGrid->addWidget(m_crrStart, 0, 1);
    crrGrid->addWidget(new QLabel("End Date:", crr), 1, 0);
    crrGrid->addWidget(m_crrEnd, 1, 1);
    crrGrid->addWidget(new QLabel("MW:", crr), 2, 0);
    crrGrid->addWidget(m_mw, 2, 1);
    crrGrid->addWidget(new QLabel("Pattern:", crr), 3, 0);
    crrGrid->addWidget(m_pattern, 3, 1);
    auto* set = Named(new QPushButton("Set", crr), "cmdChangeCRR");
    crrGrid->addWidget(set, 4, 1);
    settings->addWidget(crr);

    auto* report = Named(new QGroupBox("Report Setting", this), "Frame4");
    auto* repGrid = new QGridLayout(report);
    // The report dates always hold a date: the study's at load.
    m_reportStart = Named(new DateField(report), "dtpReportStartDate");
    m_reportEnd = Named(new DateField(report), "dtpReportEndDate");
    m_trial = Named(new QComboBox(report), "cmbMonteCarlo");
    repGrid->addWidget(new QLabel("Start Date:", report), 0, 0);
    repGrid->addWidget(m_reportStart, 0, 1);
    repGrid->addWidget(new QLabel("End date:", report), 1, 0);
    repGrid->addWidget(m_reportEnd, 1, 1);
    repGrid->addWidget(new QLabel("Monte Carlo:", report), 2, 0);
    repGrid->addWidget(m_trial, 2, 1);
    m_daily = Named(new QRadioButton("Daily", report), "optDailyReport");
    m_monthly = Named(new QRadioButton("Monthly", report), "optMonthlyReport");
    m_quarterly = Named(new QRadioButton("Quarterly", report), "optQuarterlyReport");
    m_yearly = Named(new QRadioButton("Yearly", report), "optYearlyReport");
    auto* periods = new QHBoxLayout;
    // The four buttons share one group box as parent, so Qt keeps them exclusive and Period finds
    // at most one checked.
    for (QRadioButton* r : {m_daily, m_monthly, m_quarterly, m_yearly}) periods->addWidget(r);
    repGrid->addLayout(periods, 3, 0, 1, 2);
    settings->addWidget(report);

    auto* right2 = new QVBoxLayout;
    auto* sim = Named(new QGroupBox("Simulation Date", this), "Frame3");
    auto* simLayout = new QVBoxLayout(sim);
    auto* simStart = Named(new QLabel(sim), "lblSimStartDate");
    auto* simEnd = Named(new QLabel(sim), "lblSimEndDate");
    simLayout->addWidget(simStart);
    simLayout->addWidget(simEnd);
    right2->addWidget(sim);
    auto* lmp = Named(new QGroupBox("CRR LMP Selectoin", this), "Frame1");
    auto* lmpLayout = new QVBoxLayout(lmp);
    m_simulated = Named(new QRadioButton("Tarvolen Simulated", lmp), "optTQLMP");
    m_external = Named(new QRadioButton("External Imported", lmp), "optExternalLMP");
    lmpLayout->addWidget(m_simulated);
    lmpLayout->addWidget(m_external);
    right2->addWidget(lmp);
    settings->addLayout(right2);
    layout->addLayout(settings);

    auto* reports = new QHBoxLayout;
    auto* run = button(reports, "cmdReport", "CRR Report");
    m_congestionCost = button(reports, "cmdActualCongCost", "Congestion Cost");
    auto* optimize = button(reports, "cmdOptimizeCRR", "CRR Optimization");
    m_allocate = button(reports, "cmdAllocateCRR", "Allocate CRR");
    auto* selling = button(reports, "cmdSRSellToSK", "Selling Opt");
    layout->addLayout(reports);
    auto* others = new QHBoxLayout;
    auto* summary = button(others, "cmdContSum", "Congestion Summary");
    auto* touButton = button(others, "cmdTOUandHoliday", "TOU and Holiday");
    auto* save = button(others, "cmdSaveSelection", "Save Selection");
    auto* load = button(others, "cmdLoadSelection", "Load Selection");
    auto* close = button(others, "cmdClose", "Close");
    layout->addLayout(others);
    m_message = Named(new QLabel(this), "lblMsg");
    layout->addWidget(m_message);
    resize(980, 640);

    // Load.
    bool ercot = false;
    try {
        // If the row is missing, ercot stays false. If the query throws, the FTR query in the same
        // try block is skipped too, and the form opens with an empty list and the Onpeak/Offpeak
        // patterns.
        db::Statement p = context.CaseConnection.Prepare("SELECT Value FROM SimulationControl WHERE ParameterID = 90");
        // The value as a number, as the reports' time-of-use reader takes it ("1.0" is 1).
        if (p.Step()) ercot = p.GetDouble(0) == 1.0;
        std::vector<app::CrrListEntry> all;
        db::Statement st = context.CaseConnection.Prepare(
            "SELECT ID, Name, StartDate, EndDate, FTRMW, TimePattern, FTRType FROM FTR ORDER BY Name");
        while (st.Step()) {
            // A date that can be read is shown as month, day and year; otherwise the raw column
            // text is kept, so the user still sees what the table holds.
            const OleDateTime s = st.GetDate(2), e = st.GetDate(3);
            all.push_back({st.GetInt(0), st.GetText(1), s.IsValid() ? app::FormatDateMDY(s) : st.GetText(2),
                           e.IsValid() ? app::FormatDateMDY(e) : st.GetText(3), app::GeneralDouble(st.GetDouble(4)),
                           st.GetText(5), st.GetText(6)});
        }
        SetEntries(m_available, all);
    } catch (const std::exception& e) {
        prompt.MessageBox(e.what(), app::MsgButtons::OK, app::MsgIcon::Critical);
    }
    if (ercot)
        m_pattern->addItems({"All", "PeakWD", "PeakWE", "Offpeak"});
    else
        m_pattern->addItems({"All", "Onpeak", "Offpeak"});
    // One trial is assumed when the study settings cannot be read.
    int trials = 1;
    try {
        const app::StudySettings study = app::StudySettings::Read(context.CasePath, app::ElementKind::Bus);
        m_simStart = OleDateTime(study.startYear, study.startMonth, study.startDay);
        m_simEnd = OleDateTime(study.endYear, study.endMonth, study.endDay);
        m_monteCarlo = study.monteCarlo;
        trials = study.trials;
    } catch (const std::exception&) {
        // Without readable settings both ends are today. Since those are valid dates, simulated
        // prices are then limited to this single day.
        m_simStart = m_simEnd = app::Today();
    }
    simStart->setText(ToQDate(m_simStart).toString("MM/dd/yyyy"));
    simEnd->setText(ToQDate(m_simEnd).toString("MM/dd/yyyy"));
    // The choices depend on whether the study is a Monte Carlo run. RunReport reads them back from
    // the box to work out the trials to run.
    for (const auto& t : app::CrrTrialChoices(m_monteCarlo, trials)) m_trial->addItem(Q(t));
    m_simulated->setChecked(true);
    // Called by hand because the toggled signal is connected further down. The range must be set
    // before the study's dates are put into the boxes, and the call enables the trial list, so the
    // line that limits it to Monte Carlo runs has to come later.
    SetExternal(false);
    m_reportStart->SetOleDate(m_simStart);
    m_reportEnd->SetOleDate(m_simEnd);
    m_daily->setChecked(true);
    UpdateCounts();
    // At load the trial list serves a Monte Carlo run only; choosing
    // "Tarvolen Simulated" later enables it whatever the run.
    m_trial->setEnabled(m_monteCarlo);
    // The two price sources exclude each other, so listening to one button covers both directions.
    connect(m_simulated, &QRadioButton::toggled, this, [this](bool on) { SetExternal(!on); });

    // A click on the selected list shows the selected entries' settings in
    // list order: with several selected, the last one in the list shows.
    connect(m_selected, &QTreeWidget::itemClicked, this, [this, crr] {
        for (int i = 0; i < m_selected->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = m_selected->topLevelItem(i);
            if (!it->isSelected()) continue;
            crr->setTitle("Setting of CRR: " + it->text(1));
            // A date text that reads as no date leaves its box as it is.
            const OleDateTime s = app::ParseDateText(S(it->text(2))), e = app::ParseDateText(S(it->text(3)));
            m_crrStart->SetOleDate(s);
            m_crrEnd->SetOleDate(e);
            m_mw->setText(it->text(4));
            // The box is not editable, so a pattern that is not among its items leaves the
            // previous choice standing. This can happen with "Onpeak" when the list offers PeakWD
            // and PeakWE.
            m_pattern->setCurrentText(it->text(5));
        }
    });
    connect(set, &QPushButton::clicked, this, [this] {
        // With no entries in the selected list there is nothing to set, and the missing MW value
        // is not asked for.
        if (m_selected->topLevelItemCount() == 0) return;
        if (m_mw->text().isEmpty()) {
            m_prompt.MessageBox("Please give the MW value.", app::MsgButtons::OK, app::MsgIcon::Exclamation);
            m_mw->setFocus();
            return;
        }
        // All four settings go into every selected row, even those the user did not change, so
        // entries selected together end up with the same dates, MW and pattern. The change stays
        // in the list; the FTR table is not written.
        for (QTreeWidgetItem* it : m_selected->selectedItems()) {
            it->setText(2, Q(app::FormatDateMDY(m_crrStart->OleDate())));
            it->setText(3, Q(app::FormatDateMDY(m_crrEnd->OleDate())));
            it->setText(4, m_mw->text());
            it->setText(5, m_pattern->currentText());
        }
    });
    connect(run, &QPushButton::clicked, this, [this] { RunValuation(); });
    connect(m_congestionCost, &QPushButton::clicked, this, [this] { RunCongestionCost(); });
    connect(m_allocate, &QPushButton::clicked, this, [this] { RunAllocation(); });
    connect(selling, &QPushButton::clicked, this, [this] { RunSelling(); });
    connect(optimize, &QPushButton::clicked, this, [this] { RunOptimization(); });
    connect(summary, &QPushButton::clicked, this, [this] {
        // The openers may be null, and the button then does nothing.
        if (m_openers) m_openers->Open({"frmCongestionReport", "Congestion Summary", {}}, m_prompt);
    });
    connect(touButton, &QPushButton::clicked, this, [this] {
        if (m_openers) m_openers->Open({"frmHoliday", "Time-Of-Use and Holiday", {}}, m_prompt);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        const auto file = m_prompt.SaveFileDialog("Open", "(*.SEL)|*.SEL", m_context.CasePath,
                                                  app::kCrrSelectionName);
        if (!file) return;
        BusyPointer busy;  // while the file is written
        try {
            // Writes the rows as they stand in the list, including changes made with Set.
            app::WriteCrrSelectionFile(*file, Selected());
        } catch (const std::exception& e) {
            // The hourglass is taken down before the message; on success the guard's destructor
            // does it.
            busy.Release();
            m_prompt.MessageBox("Error Occured. Err=" + app::VbDescribedText(e.what()));
        }
    });
    connect(load, &QPushButton::clicked, this, [this] {
        const auto file = m_prompt.OpenFileDialog("Open", "(*.SEL)|*.SEL", m_context.CasePath,
                                                  app::kCrrSelectionName);
        if (!file) return;
        try {
            // The reader gets a lookup from ID to hedge type. It searches the available list as it
            // stands now, and an ID that is not there gets an empty text.
            const auto available = Available();
            auto hedge = [&available](std::int32_t id) {
                for (const auto& e : available)
                    if (e.id == id) return e.hedge;
                return std::string();
            };
            // A file that cannot be opened leaves the list as it is; once
            // open, the records read before an error stay in the list.
            std::vector<app::CrrListEntry> entries = Selected();
            try {
                app::ReadCrrSelectionFile(*file, hedge, entries);
            } catch (...) {
                // The list is brought up to date before the exception goes on to the outer
                // handler, so the rows are already visible when the message appears.
                SetEntries(m_selected, entries);
                UpdateCounts();
                throw;
            }
            SetEntries(m_selected, entries);
            UpdateCounts();
        } catch (const std::exception& e) {
            m_prompt.MessageBox("Error Occured. Err=" + app::VbDescribedText(e.what()));
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Sets the limits of the report dates and the controls that depend on the price source. With a
// study from January 1 to March 31, an end date of June 30 becomes March 31 as soon as simulated
// prices are chosen; switching back widens the range but does not restore June 30.
void CrrReportForm::SetExternal(bool external) {
    // Simulated prices exist only in the study period; a study without
    // dates limits nothing. A date outside the new range moves to its edge.
    QDate first(1950, 1, 1), last(2050, 12, 31);
    // Both study dates must be valid; with one of them missing the wide default range stays.
    if (!external && m_simStart.IsValid() && m_simEnd.IsValid()) {
        first = ToQDate(m_simStart);
        last = ToQDate(m_simEnd);
    }
    for (DateField* d : {m_reportStart, m_reportEnd}) {
        d->setDateRange(first, last);
        d->setDate(d->date());
    }
    m_trial->setEnabled(!external);
    // Congestion cost and allocation work on simulated prices, so their buttons go with that
    // choice.
    m_congestionCost->setEnabled(!external);
    m_allocate->setEnabled(!external);
}

// Returns the entries in the order the list shows them, which may differ from the order of loading
// after a sort by the user.
std::vector<app::CrrListEntry> CrrReportForm::Available() const {
    std::vector<app::CrrListEntry> out;
    for (int i = 0; i < m_available->topLevelItemCount(); ++i) out.push_back(EntryOf(m_available->topLevelItem(i)));
    return out;
}

// Reads the row texts anew at each call, so changes made with Set are included.
std::vector<app::CrrListEntry> CrrReportForm::Selected() const {
    std::vector<app::CrrListEntry> out;
    for (int i = 0; i < m_selected->topLevelItemCount(); ++i) out.push_back(EntryOf(m_selected->topLevelItem(i)));
    return out;
}

// Replaces the whole list. The old items are deleted, so item pointers taken before are invalid
// afterwards, and the counts are left to the caller.
void CrrReportForm::SetEntries(QTreeWidget* list, const std::vector<app::CrrListEntry>& entries) {
    list->clear();
    for (const auto& e : entries) AddSortRow(list, Texts(e));  // texts sort as texts, without regard to case
}

// Moves rows as items instead of copying them, so an entry keeps the settings made with Set when
// it goes back and forth.
void CrrReportForm::Move(QTreeWidget* from, QTreeWidget* to, bool all) {
    // Goes from the last row to the first because taking a row shifts those after it. With rows 1
    // and 3 selected, 3 is taken first and 1 keeps its index; going upwards, the second row would
    // be looked for one place too far.
    for (int i = from->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* it = from->topLevelItem(i);
        if (!all && !it->isSelected()) continue;
        // takeTopLevelItem gives up ownership without deleting the item and the other list takes
        // it over, so the pointer can still be used on the next line.
        to->addTopLevelItem(from->takeTopLevelItem(i));
        it->setSelected(false);  // a moved entry arrives unselected
    }
    UpdateCounts();
}

void CrrReportForm::AddAll() { Move(m_available, m_selected, true); }

// Must be called after each change to a list, since nothing else refreshes the two labels.
void CrrReportForm::UpdateCounts() {
    m_countAvailable->setText(QString::number(m_available->topLevelItemCount()));
    m_countSelected->setText(QString::number(m_selected->topLevelItemCount()));
}

// Daily is also the answer if no button is checked.
app::CrrPeriod CrrReportForm::Period() const {
    if (m_monthly->isChecked()) return app::CrrPeriod::Monthly;
    if (m_quarterly->isChecked()) return app::CrrPeriod::Quarterly;
    if (m_yearly->isChecked()) return app::CrrPeriod::Yearly;
    return app::CrrPeriod::Daily;
}

std::string CrrReportForm::Message() const { return S(m_message->text()); }

// Puts the settings of a replayed block into the form, ready for one of the Run methods. The price
// source comes first because switching it changes the allowed range that the dates are then
// checked against.
void CrrReportForm::Apply(const app::CRRReportSettings& s) {
    if (s.externalLMP) m_external->setChecked(true);
    else m_simulated->setChecked(true);
    // A replayed date the report box cannot take ends the replay.
    for (const auto& [date, box] : {std::pair{&s.startDate, m_reportStart}, std::pair{&s.endDate, m_reportEnd}}) {
        // A block without a valid date leaves the box at its present value.
        if (!date->IsValid()) continue;
        const QDate d = ToQDate(*date);
        // Checked here because the box itself would silently move the date to its edge. The throw
        // comes before the list is touched, but the price source and possibly the start date have
        // already been changed.
        if (d < box->minimumDate() || d > box->maximumDate())
            throw std::runtime_error("The date " + app::FormatDateMDY(*date) + " lies outside the report dates.");
        box->setDate(d);
    }
    // A trial that is not among the choices leaves the current one selected.
    m_trial->setCurrentText(Q(s.trial));
    // If a block sets several of these flags, the last one checked wins, so yearly goes before
    // daily. With none set the period stays as it is.
    if (s.daily) m_daily->setChecked(true);
    if (s.monthly) m_monthly->setChecked(true);
    if (s.quarterly) m_quarterly->setChecked(true);
    if (s.yearly) m_yearly->setChecked(true);
    // RunReport uses this path instead of the save dialog while the context is in automatic
    // output.
    m_autoOutputPath = s.outputPath;
    m_selected->clear();
    if (s.addAll) {
        AddAll();
    } else {
        std::vector<app::CrrListEntry> entries;
        for (const auto& row : s.rows) {
            // An empty row is skipped because the ID is read from its first field.
            if (row.empty()) continue;
            app::CrrListEntry e;
            e.id = std::atoi(row[0].c_str());
            // The pointers follow columns 1 to 6 of the list, so field i of the row goes to
            // fields[i - 1]. A row of "12", "A", "1/1/2024" fills the ID, name and start date and
            // leaves the rest empty; fields beyond the seventh are ignored.
            std::string* fields[] = {&e.name, &e.startDate, &e.endDate, &e.mw, &e.pattern, &e.hedge};
            for (std::size_t i = 1; i < row.size() && i <= 6; ++i) *fields[i - 1] = row[i];
            entries.push_back(e);
        }
        SetEntries(m_selected, entries);
    }
    UpdateCounts();
}

// This and the next four return the path of the report, or an empty text if the run was refused,
// cancelled or failed.
std::string CrrReportForm::RunValuation() { return RunReport(Kind::Valuation); }
std::string CrrReportForm::RunCongestionCost() { return RunReport(Kind::CongestionCost); }
std::string CrrReportForm::RunAllocation() { return RunReport(Kind::Allocation); }
std::string CrrReportForm::RunSelling() { return RunReport(Kind::Selling); }
std::string CrrReportForm::RunOptimization() { return RunReport(Kind::Optimization); }

// Qt sends Escape and the window's close button here, as well as the Close button. While a run is
// on they are ignored, because the worker still uses this form and the locals of RunReport.
void CrrReportForm::reject() {
    if (m_running) return;  // the run ends first
    QDialog::reject();
}

// The common path of all five reports: check the input, read the settings, find the output path,
// record the block, run the work and tell the result. Each early return gives an empty text after
// its message, or silently if the user cancelled.
std::string CrrReportForm::RunReport(Kind kind) {
    const bool congestionCost = kind == Kind::CongestionCost;
    const bool allocation = kind == Kind::Allocation;
    const bool selling = kind == Kind::Selling;
    const bool optimization = kind == Kind::Optimization;
    const std::string prefix = allocation || selling || optimization ? "CRR Optimization Error: "
                               : congestionCost ? "CRRReport Error: "
                                                : "CRR_Report Error: ";
    // Two or more entries are refused here. An empty list passes this test and is left to the
    // later checks.
    if (allocation && m_selected->topLevelItemCount() >= 2) {
        m_prompt.MessageBox("Please select ONE item at a time.", app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return "";
    }
    if (allocation && m_trial->currentText() == "All") {
        m_prompt.MessageBox("Allocate CRR works on one trial: please choose a trial number.", app::MsgButtons::OK,
                            app::MsgIcon::Exclamation);
        return "";
    }
    // The label would not be repainted until control returns to the event loop, so pending events
    // are handled at once.
    auto status = [this](const std::string& text) {
        m_message->setText(Q(text));
        QApplication::processEvents();
    };
    status("");
    // Entries and dates are copied before any question is asked, so the checks, the recording and
    // the run all use the same values.
    const std::vector<app::CrrListEntry> entries = Selected();
    const OleDateTime start = m_reportStart->OleDate(), end = m_reportEnd->OleDate();
    // Tested before the date questions, as no answer to them could help if the prices are missing.
    if (m_external->isChecked() && !app::HasExternalPrices(m_context.CasePath)) {
        m_prompt.MessageBox(app::kCrrNoExternalPrices, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return "";
    }
    app::CrrDateCheck check;
    try {
        // The check decides itself whether the question about coverage is needed and calls back
        // for the answer. Its applyReportDates result is passed on to the run below.
        check = app::CheckCrrReportDates(entries, start, end, Period(), [this] {
            return m_prompt.Question(app::kCrrCoverageQuestion, app::MsgIcon::Exclamation);
        });
    } catch (const std::exception& e) {
        m_prompt.MessageBox(prefix + app::VbDescribedText(e.what()));
        return "";
    }
    // A refusal can come without a message and then ends the run silently. Otherwise the icon
    // tells an error from a mere correction, and the focus goes to the control the check named.
    if (!check.ok) {
        if (!check.message.empty())
            m_prompt.MessageBox(check.message, app::MsgButtons::OK,
                                check.error ? app::MsgIcon::Critical : app::MsgIcon::Exclamation);
        if (check.focus == app::CrrDateCheck::Focus::ReportStart) m_reportStart->setFocus();
        if (check.focus == app::CrrDateCheck::Focus::SelectedList) m_selected->setFocus();
        return "";
    }
    app::TimeOfUse tou;
    app::CrrValuationRun run;
    run.casePath = m_context.CasePath;
    run.entries = entries;
    run.reportStart = start;
    run.reportEnd = end;
    run.period = Period();
    run.applyReportDates = check.applyReportDates;
    run.monteCarlo = m_monteCarlo;
    std::vector<std::string> choices;
    for (int i = 0; i < m_trial->count(); ++i) choices.push_back(S(m_trial->itemText(i)));
    // The choices shown in the box go along with the chosen text, so that "All" can be resolved to
    // trials.
    run.trials = app::CrrTrials(m_monteCarlo, S(m_trial->currentText()), choices);
    run.allTrials = m_monteCarlo && m_trial->currentText() == "All";
    // For congestion cost and allocation the flag is false whatever the button says. Their buttons
    // are disabled with external prices, but the Run methods can also be called directly.
    run.externalPrices = m_external->isChecked() && (kind == Kind::Valuation || selling || optimization);
    const std::string logPath = m_context.CasePath + "/" + app::kCrrLogName;
    // Used both before the run and from its callbacks. It refers to logPath on this stack frame,
    // so it must not be kept after RunReport returns.
    const auto askLog = [this, &logPath](const std::string& first) {
        if (m_prompt.MessageBox(first + "\r\n" + logPath + "\r\nDo you want to open log file?", app::MsgButtons::YesNo,
                                app::MsgIcon::Information, "Output CRR") == app::MsgResult::Yes)
            app::OpenInNotepad(logPath);
    };
    // The on-peak settings are read right after the date check.
    try {
        tou.LoadSettings(m_context.CaseConnection);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(prefix + app::VbDescribedText(e.what()));
        return "";
    }
    // The definitions are read ahead of the file dialog; the optimisation
    // reads them in each of its trials instead.
    if (!optimization) {
        try {
            // The selection is read here for its refusal and its log and is not handed to the run.
            // A bad definition is thus told before the user has chosen a file.
            const app::CrrSelection sel = app::ReadCrrSelectionForReport(
                m_context.CaseConnection, run,
                selling ? "OptimizeCRR" : allocation ? "AllocateCRR" : congestionCost ? "ActualCongCost" : "CRR_Report");
            if (!sel.refusal.empty()) {
                m_prompt.MessageBox(sel.refusal, app::MsgButtons::OK, app::MsgIcon::Exclamation);
                return "";
            }
            // Logged problems stop the other reports here. The selling option goes on and tells
            // about its own log at the end.
            if (!selling && !sel.log.empty()) {
                askLog("GetSelectedFTR wrong. Please refer to the following log file.");
                return "";
            }
        } catch (const std::exception& e) {
            m_prompt.MessageBox(prefix + app::VbDescribedText(e.what()));
            return "";
        }
    }
    // In automatic output no save dialog is shown and the report is not opened afterwards; the
    // path must have come from Apply.
    const bool automatic = m_context.IsAutoOutput;
    std::string path;
    if (automatic) {
        path = m_autoOutputPath;
        if (path.empty()) {
            m_prompt.MessageBox(prefix + "the replayed block names no output file.");
            return "";
        }
    } else {
        // The report's own save dialog has no title of its own.
        const auto file = m_prompt.SaveFileDialog(
            "", "(*.csv)|*.csv", m_context.CasePath,
            allocation ? std::string("Allocate_CRR_Report.csv")
            : selling  ? "CRR" + app::CrrDefaultFileName("", run.period)
            : optimization ? app::CrrDefaultFileName("OptimizeCRR", run.period)
                       : app::CrrDefaultFileName(congestionCost ? "ActualCongCost" : "CRR_Report", run.period));
        // Cancelling ends the run without a message and before anything has been recorded.
        if (!file) return "";
        path = *file;
    }
    run.outputPath = path;
    // The block is written once the path is known and before the calculation, so a run that fails
    // later is still in the recording. The selling option is not recorded.
    if (m_context.IsRecording && m_context.RecordingStream && !selling) {
        app::CrrBlock block;
        block.simulated = m_simulated->isChecked();
        block.external = m_external->isChecked();
        block.startDate = app::FormatDateMDY(start);
        block.endDate = app::FormatDateMDY(end);
        block.trial = S(m_trial->currentText());
        block.period = run.period;
        // The caption names the kind of report in the recorded block, so each recorded kind needs
        // its own text here.
        block.exportCaption = allocation       ? "Allocate CRR"
                              : optimization ? "CRR Optimization"
                              : congestionCost ? "Congestion Cost"
                                               : "CRR Report";
        block.fileName = path;
        block.entries = entries;
        app::WriteCrrBlock(*m_context.RecordingStream, block);
    }
    const bool pnodes =
        congestionCost && (automatic || m_prompt.Question("Do you want to export detailed LMP information for "
                                                          "individual PNode, too?"));
    // Told while the run goes on, trial by trial: bus elements the bus file
    // lacks, and (the optimisation) a trial whose definitions fail.
    run.busesMissing = [&askLog](const std::vector<std::string>&) {
        // The callback arrives on the worker thread, while message boxes belong to the GUI thread,
        // so it is passed over there.
        RunOnGuiThread([&] { askLog("GetBusLMPCong wrong. Please refer to the following log file."); });
    };
    // A refusal text is shown as it is; without one the reasons are in the log, and the user is
    // offered that instead.
    run.selectionFailed = [this, &askLog](const std::string& refusal, const std::vector<std::string>&) {
        RunOnGuiThread([&] {
            if (!refusal.empty())
                m_prompt.MessageBox(refusal, app::MsgButtons::OK, app::MsgIcon::Exclamation);
            else
                askLog("GetSelectedFTR wrong. Please refer to the following log file.");
        });
    };
    // The run shows the hourglass from its own step on; an error it ends
    // with is told under it.
    std::optional<BusyPointer> busy;
    bool shown = false;
    // The run switches the hourglass from the worker, but busy is created and destroyed on the GUI
    // thread. shown stays true after the hourglass has gone off, so the error handler can tell
    // that the run had come that far.
    run.hourglass = [&busy, &shown](bool on) {
        RunOnGuiThread([&busy, &shown, on] {
            shown = shown || on;
            if (on)
                busy.emplace();
            else
                busy.reset();
        });
    };
    std::string refusal;
    std::vector<std::string> log;
    bool done = false;
    try {
        // The holidays are read inside the try block and before the worker starts, so an error
        // here is told like one from the run itself.
        tou.LoadHolidays(m_context.CaseConnection);
        // The worker's status texts reach the label through the GUI thread's queue.
        const auto progress = PostedStatus(m_message);
        // The lambda refers to locals of this function, and done is read right after it, so
        // RunReportWork has to wait for the work to end. m_running is what reject looks at
        // meanwhile.
        RunReportWork(this, m_running, [&] {
            db::Connection& db = m_context.CaseConnection;
            // Each function returns whether it completed and fills refusal and log for the
            // messages below. The order of the tests does not matter, as a single kind is set.
            done = optimization     ? app::RunCrrOptimization(db, tou, run, refusal, log, progress)
                   : selling        ? app::RunSellingOption(db, tou, run, refusal, log, progress)
                   : allocation     ? app::RunMwAllocation(db, tou, run, refusal, log, progress)
                   : congestionCost ? app::RunCongestionCost(db, tou, run, pnodes, refusal, log, progress)
                                    : app::RunCrrValuation(db, tou, run, refusal, log, progress);
        });
    } catch (const std::exception& e) {
        const auto tell = [&] { m_prompt.MessageBox(prefix + app::VbDescribedText(e.what())); };
        if (shown)
            WithHourglass(tell);
        else
            tell();
        // A failed congestion cost run clears its progress text; the other kinds leave the last
        // one standing.
        if (congestionCost) m_message->clear();
        return "";
    }
    // The selling option leaves the hourglass on until its run ends here.
    if (selling && shown) busy.emplace();
    // An incomplete optimisation goes on to open and return its file. For the other kinds a false
    // result ends the run with a refusal or an offer of the log.
    if (optimization) {
        // Trials whose definitions failed still leave the report file.
        if (!done) askLog("Output CRR was partially completed. Please refer to the following log file.");
    } else if (!done) {
        // The refusal goes first because it names the reason directly; the log is offered when
        // there is none.
        if (!refusal.empty())
            m_prompt.MessageBox(refusal, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        else
            askLog("GetSelectedFTR wrong. Please refer to the following log file.");
        return "";
    } else if (selling && !log.empty()) {
        // The selling option can finish with entries in its log. The user is told, but the report
        // still counts as made.
        askLog("Output CRR was partially completed. Please refer to the following log file.");
    }
    // The selling option and the optimisation tell their end after the
    // question about their log.
    if (selling || optimization) status("Calculating was completed.");
    if (!automatic && openReport) {
        openReport(path);
        // The side files are opened after the main report and under the same conditions that had
        // them written: the PNode export was chosen, or the optimisation ran over all trials.
        if (pnodes) openReport(app::AddFileSuffix(path, "PNode_Hourly_LMP"));
        if (optimization && run.allTrials) openReport(app::CrrOptimizationSideFile(run, "MC_Summary"));
    }
    // A path that is not empty tells the caller that a report was made, even if an optimisation or
    // selling run was completed in part.
    return path;
}

}  // namespace tq::ui
