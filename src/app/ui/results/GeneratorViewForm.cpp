#include "app/ui/results/GeneratorViewForm.h"

#include <fstream>

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/ElementViews.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "common/results/ResultFileLayout.h"

namespace tq::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

OleDateTime DateOf(const QDateEdit* box) {
    const QDate d = box->date();
    return OleDateTime(d.year(), d.month(), d.day());
}

std::string DateText(const QDateEdit* box) {
    const QDate d = box->date();
    return std::to_string(d.month()) + "/" + std::to_string(d.day()) + "/" + std::to_string(d.year());
}

}  // namespace

SummaryViewForm::SummaryViewForm(const app::AggregateKind* aggregate, app::AppContext& context, app::Prompt& prompt,
                                 app::ChartWindows& charts, std::function<void(const std::string&)> openFile,
                                 QWidget* parent)
    : QDialog(parent),
      m_aggregate(aggregate),
      m_context(context),
      m_prompt(prompt),
      m_charts(charts),
      m_openFile(std::move(openFile)),
      m_settings(app::StudySettings::Read(context.CasePath, app::ElementKind::Bus)),
      m_vars(app::ReadExpandedVariables(context.CasePath, aggregate ? app::ExpandedKind::Aggregate
                                                                    : app::ExpandedKind::Generator)) {
    setObjectName(aggregate ? "PlotAZR" : "PlotGenerator");
    setWindowTitle(aggregate ? Q(app::AggregateFormCaption(*aggregate)) : "Generator");
    m_timeOfUse.LoadHolidays(context.CaseConnection);
    m_timeOfUse.LoadSettings(context.CaseConnection);

    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QHBoxLayout;
    m_year = new QComboBox(this);
    m_year->setObjectName("cmbYear");
    for (int y : m_settings.Years()) m_year->addItem(QString::number(y));
    m_trial = new QComboBox(this);
    m_trial->setObjectName("cmbTrial");
    for (int t = 1; t <= m_settings.trials; ++t) m_trial->addItem(QString::number(t));
    m_trial->setEnabled(m_settings.TrialBoxEnabled());
    m_start = new QDateEdit(this);
    m_end = new QDateEdit(this);
    m_start->setObjectName("DTPickerStart");
    m_end->setObjectName("DTPickerEnd");
    for (auto* d : {m_start, m_end}) {
        d->setDisplayFormat("M/d/yyyy");
        d->setCalendarPopup(true);
    }
    boxes->addWidget(new QLabel("Year:", this));
    boxes->addWidget(m_year);
    boxes->addWidget(new QLabel("Trial:", this));
    boxes->addWidget(m_trial);
    boxes->addWidget(new QLabel("Start:", this));
    boxes->addWidget(m_start);
    boxes->addWidget(new QLabel("End:", this));
    boxes->addWidget(m_end);
    layout->addLayout(boxes);

    m_list = new QListWidget(this);
    m_list->setObjectName(aggregate ? "ElementList" : "GenList");
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(new QLabel(aggregate ? Q(std::string(aggregate->name) + ":") : "Units:", this));
    layout->addWidget(m_list, 1);

    m_variable = new QComboBox(this);
    m_variable->setObjectName("cmbVariable");
    if (!aggregate) {
        for (const auto& c : app::GeneratorCaptions()) m_variable->addItem(Q(c));
    } else {
        for (const auto& c : app::AggregateCaptions(aggregate->code)) m_variable->addItem(Q(c));
    }
    auto* vl = new QHBoxLayout;
    vl->addWidget(new QLabel("Variable:", this));
    vl->addWidget(m_variable, 1);
    layout->addLayout(vl);

    auto* buttons = new QHBoxLayout;
    m_plot = new QPushButton("Plot", this);
    m_plot->setObjectName("cmdPlot");
    m_export = new QPushButton("Hourly Export", this);
    m_export->setObjectName("cmdExport");
    m_close = new QPushButton("Close", this);
    m_close->setObjectName("cmdClose");
    buttons->addStretch(1);
    buttons->addWidget(m_plot);
    buttons->addWidget(m_export);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    QObject::connect(m_plot, &QPushButton::clicked, this, [this] { Plot(); });
    QObject::connect(m_export, &QPushButton::clicked, this, [this] { ExportHourly(); });
    QObject::connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    QObject::connect(m_year, &QComboBox::currentIndexChanged, this, [this](int) { Refresh(); });
    resize(640, 480);
    Refresh();
}

std::string SummaryViewForm::HourlyPath() const {
    const int year = m_year->currentText().toInt();
    const std::string name = m_aggregate ? app::AggregateHourlyFileName(*m_aggregate, year, m_settings.monteCarlo)
                                         : results::ResultFileName(results::ResultFile::HourlyGenerator, year,
                                                                   m_settings.monteCarlo);
    return m_context.CasePath + "/" + name;
}

void SummaryViewForm::Refresh() {
    m_list->clear();
    std::string error;
    results::DateHeader header;
    if (m_aggregate) {
        app::AggregateFile file;
        if (!file.Open(HourlyPath(), *m_aggregate, m_vars, error)) {
            m_prompt.MessageBox(error);
            return;
        }
        for (const auto& e : file.Elements()) m_list->addItem(Q(e.name).trimmed());
        header = file.Header();
    } else {
        app::GeneratorFile file;
        if (!file.Open(HourlyPath(), m_vars, error)) {
            m_prompt.MessageBox(error);
            return;
        }
        for (const auto& u : file.Units()) m_list->addItem(Q(u.name).trimmed());
        header = file.Header();
    }
    const QDate first(header.startYear, header.startMonth, header.startDay);
    const QDate last(header.endYear, header.endMonth, header.endDay);
    for (auto* d : {m_start, m_end}) d->setDateRange(first, last);
    m_start->setDate(first);
    m_end->setDate(last);
}

std::vector<std::string> SummaryViewForm::Marked() const {
    std::vector<std::string> out;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected()) out.push_back(m_list->item(i)->text().toStdString());
    return out;
}

int SummaryViewForm::Variable() const { return m_variable->currentIndex() + 1; }

int SummaryViewForm::Trial() const { return m_trial->count() ? m_trial->currentText().toInt() : 1; }

bool SummaryViewForm::ReadCells(std::vector<std::string>& names, std::vector<float>& cells,
                                std::vector<float>& reference, long& hours) {
    names = Marked();
    const bool after = DateOf(m_start) > DateOf(m_end);
    const std::string refusal =
        m_aggregate ? app::AggregatePlotRefusal(m_aggregate->name, false, static_cast<int>(names.size()), after, 1,
                                                static_cast<int>(names.size()))
                    : app::GeneratorPlotRefusal(static_cast<int>(names.size()), after, 1,
                                                static_cast<int>(names.size()), false);
    if (!refusal.empty()) {
        m_prompt.MessageBox(refusal);
        return false;
    }
    hours = static_cast<long>(app::PeriodHours(DateOf(m_start), DateOf(m_end)));
    std::string error;
    const QDate s = m_start->date();
    if (m_aggregate) {
        app::AggregateFile file;
        const int x = m_vars.FirstOfFlag(Variable());
        if (!file.Open(HourlyPath(), *m_aggregate, m_vars, error) ||
            !app::ReadRowCells(file, names, x, s.month(), s.day(), s.year(), hours, Trial(), Trial(), 2, cells,
                               error)) {
            m_prompt.MessageBox(error);
            return false;
        }
        return true;
    }
    app::GeneratorFile file;
    if (!file.Open(HourlyPath(), m_vars, error)) {
        m_prompt.MessageBox(error);
        return false;
    }
    const auto& h = file.Header();
    const OleDateTime fileStart(h.startYear, h.startMonth, h.startDay), fileEnd(h.endYear, h.endMonth, h.endDay);
    const std::int64_t first = (Trial() - 1) * app::PeriodHours(fileStart, fileEnd) +
                               app::PeriodHours(fileStart, DateOf(m_start)) - 24;
    const auto match = app::MatchPlottedUnits(file.Units(), names, {}, false);
    const std::vector<int> chosen{m_vars.FirstOfFlag(Variable())};
    if (!app::ReadGeneratorCurves(file, match, static_cast<int>(names.size()), chosen, first, hours, reference, cells,
                                  error)) {
        m_prompt.MessageBox(error);
        return false;
    }
    return true;
}

void SummaryViewForm::Plot() {
    std::vector<std::string> names;
    std::vector<float> cells, reference;
    long hours = 0;
    if (!ReadCells(names, cells, reference, hours)) return;
    const std::string caption = m_variable->currentText().toStdString();
    const app::PlotRequest request =
        m_aggregate ? app::AggregateOneVariableRequest(m_aggregate->name, caption, 0, names, cells, hours,
                                                       DateText(m_start), DateText(m_end), false)
                    : app::GeneratorOneVariableRequest(caption, Variable(), 0, names, cells, reference, false, hours,
                                                       DateText(m_start), DateText(m_end), false);
    m_charts.Show(request);
}

void SummaryViewForm::ExportHourly() {
    std::vector<std::string> names;
    std::vector<float> cells, reference;
    long hours = 0;
    if (!ReadCells(names, cells, reference, hours)) return;
    const std::string caption = m_variable->currentText().toStdString();
    const int year = m_year->currentText().toInt();
    std::string text;
    if (m_aggregate) {
        text = app::AggregateHourlyText(m_aggregate->name, caption, year, DateOf(m_start), DateOf(m_end), names,
                                        cells, hours, m_timeOfUse);
    } else {
        std::vector<app::GeneratorExportRow> rows;
        for (const auto& n : names) rows.push_back({n, 0});
        text = app::GeneratorHourlyText(caption, year, DateOf(m_start), DateOf(m_end), rows, cells, hours, true,
                                        m_timeOfUse);
    }
    // After a Monte Carlo run the proposed name carries the trial.
    const std::string proposed = "HourlyData_" + std::string(m_aggregate ? m_aggregate->name : "Generator") + "_" +
                                 std::to_string(year) +
                                 (m_settings.monteCarlo ? "_" + m_trial->currentText().toStdString() : "") + ".csv";
    const auto path = m_prompt.SaveFileDialog("Save As", "(*.csv)|*.csv", m_context.CasePath, proposed);
    if (!path) return;
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        m_prompt.MessageBox("Cannot write " + *path + ".");
        return;
    }
    if (m_openFile) m_openFile(*path);
}

}  // namespace tq::ui
