/*
 * A dialog for plotting and exporting results: with a null aggregate it handles generators,
 * otherwise the elements of the given aggregate kind. The constructor reads the case's settings
 * and variables, then builds panels that work on m_model and m_options and report changes through
 * callbacks. Those callbacks change the models first and then call Sync() or Refill() to bring the
 * widgets in line. A plot or export button passes View(), the current choices, and Services(), the
 * callbacks, to a generator_view or aggregate_view procedure that does the work. m_fileYear links
 * the runs: the fileRead callback stores the year a procedure has read, and the next View() hands
 * it on.
 */
#include "app/ui/results/GeneratorViewForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/results/ElementViews.h"
#include "app/core/results/SummaryViews.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/ui/results/ElementWidgets.h"
#include "app/ui/shell/BusyPointer.h"

namespace tq::ui {

namespace {

// Reads the bytes as UTF-8, as fromStdString does.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Areas and regions that are not external systems.
const char* kAreaQuery =
    "SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName FROM LoadArea INNER JOIN Region ON LoadArea.RegionID = "
    "Region.RegionID Where Region.ExternalSys=0 Order By LoadArea.LoadAreaName";
// The ID comes first and the name second, the order FillIdFilter expects.
const char* kRegionQuery = "SELECT RegionID,RegionName FROM Region Where ExternalSys=0 Order By RegionName";

// The parent owns the button. The object name also matters at run time, because the focus callback
// in Services() finds widgets by it.
QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

// The aggregate pointer is kept and tested throughout the form's life, so what it points to must
// outlive the form. m_options is built from m_settings.TrialChoices(), so m_settings has to be
// declared before m_options in the class: members are initialized in declaration order, not in the
// order written here.
SummaryViewForm::SummaryViewForm(const app::AggregateKind* aggregate, app::AppContext& context, app::Prompt& prompt,
                                 app::ChartWindows& charts, std::function<void(const std::string&)> openFile,
                                 QWidget* parent, std::function<void()> newPattern)
    : QDialog(parent),
      m_aggregate(aggregate),
      m_context(context),
      m_prompt(prompt),
      m_charts(charts),
      m_openFile(std::move(openFile)),
      m_newPattern(std::move(newPattern)),
      m_settings(aggregate ? app::StudySettings::Read(context.CasePath, *aggregate)
                           : app::StudySettings::Read(context.CasePath, app::ElementKind::Generator)),
      m_vars(app::ReadExpandedVariables(context.CasePath, aggregate ? app::ExpandedKind::Aggregate
                                                                    : app::ExpandedKind::Generator)),
      m_model(aggregate ? app::ElementListModel(*aggregate) : app::ElementListModel(app::ElementKind::Generator)),
      m_options(aggregate ? app::ElementKind::Aggregate : app::ElementKind::Generator,
                aggregate ? app::AggregateCaptions(aggregate->code) : app::GeneratorCaptions(),
                m_settings.TrialChoices()) {
    setObjectName(aggregate ? "PlotAZR" : "PlotGenerator");
    setWindowTitle(aggregate ? Q(app::AggregateFormCaption(*aggregate)) : "Generator Variable Plot and Report");
    // Runs before the panels are created, so they are built on options that already have their
    // restrictions and opening choice.
    RestrictBoxes();

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_study = new StudyBoxesPanel(m_settings, m_options, prompt, this);
    left->addWidget(m_study);
    // Only generators can be filtered by area and region. For aggregates these widgets are not
    // created, and Refresh() takes the branch that does not use them.
    if (!aggregate) {
        auto* filters = new QGroupBox(this);
        auto* fl = new QHBoxLayout(filters);
        m_areas = new QListWidget(filters);
        m_regions = new QListWidget(filters);
        m_areas->setObjectName("AreaList");
        m_regions->setObjectName("RegionList");
        for (QListWidget* l : {m_areas, m_regions}) l->setMaximumHeight(70);
        fl->addLayout(Labelled("Area:", m_areas, filters));
        fl->addLayout(Labelled("Region:", m_regions, filters));
        m_update = Button("Refresh Generator List", "cmdUpdate", filters);
        fl->addWidget(m_update, 0, Qt::AlignBottom);
        left->addWidget(filters);
        FillIdFilter(m_areas, context.CaseConnection, kAreaQuery);
        FillIdFilter(m_regions, context.CaseConnection, kRegionQuery);
    }
    m_lists = new ElementListsPanel(m_model, this);
    left->addWidget(m_lists, 1);
    if (!aggregate) {
        // A load first runs Reopen(), so the file is applied to a form in its opening state, and
        // Refill() then shows the result.
        m_selection = new SelectionButtons(
            m_model, context.CasePath, prompt, [this] { Reopen(); }, [this] { m_lists->Refill(); }, this);
        left->addWidget(m_selection);
    }
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    // The count is passed as a function because the selection changes after construction; the
    // panel gets the number at the moment it asks.
    m_variables = new VariableOptionsPanel(
        m_options, prompt, [this] { return static_cast<int>(m_model.Selected().size()); }, this);
    right->addWidget(m_variables);
    // Code 1 gets the area exchange and code 3 the region exchange. For other codes and for
    // generators there is no box, so every use of m_exchange tests it for null first.
    if (aggregate && (aggregate->code == 1 || aggregate->code == 3)) {
        m_exchange = new QCheckBox(aggregate->code == 1 ? "Area Exchange (MWh)" : "Region Exchange (MWh)", this);
        m_exchange->setObjectName("chkRegAreaExchange");
        right->addWidget(m_exchange);
        // The exchange excludes every other variable.
        QObject::connect(m_exchange, &QCheckBox::clicked, this, [this](bool on) {
            // Unchecking the exchange clears nothing. The signal is clicked, which only user
            // action emits, so the setChecked(false) in optionsChanged does not come back here.
            if (on) m_options.ClearBoxes(static_cast<int>(m_model.Selected().size()));
            m_variables->Sync();
            Sync();
        });
    }
    auto* buttons = new QGridLayout;
    m_plot = Button("Plot", "cmdPlot", this);
    m_export = Button("Hourly Export", "cmdHourExport", this);
    m_pattern = Button("New On/Off Peak Pattern", "cmdNewPattern", this);
    m_close = Button("Exit", "cmdExit", this);
    buttons->addWidget(m_plot, 0, 0);
    buttons->addWidget(m_export, 0, 1);
    // The three summary buttons exist for both kinds of form, but their grid cells differ.
    // "Monthly Export", for instance, sits at row 1, column 0 for generators and at row 2, column
    // 1 for aggregates, where the statistics buttons take the earlier cells.
    m_monthly = Button("Monthly Export", "cmdMonthExport", this);
    m_yearly = Button("Yearly Export", "cmdYearExport", this);
    m_studyExport = Button("Study Export", "cmdStudyExport", this);
    // The flags are (monthly, study): true, false is monthly; false, false is yearly; false, true
    // is the whole study.
    QObject::connect(m_monthly, &QPushButton::clicked, this, [this] { ExportSummary(true, false); });
    QObject::connect(m_yearly, &QPushButton::clicked, this, [this] { ExportSummary(false, false); });
    QObject::connect(m_studyExport, &QPushButton::clicked, this, [this] { ExportSummary(false, true); });
    if (!aggregate) {
        buttons->addWidget(m_monthly, 1, 0);
        buttons->addWidget(m_yearly, 1, 1);
        buttons->addWidget(m_studyExport, 2, 0);
    }
    if (aggregate) {
        m_histogram = Button("Plot Histogram", "cmdPlotHistogram", this);
        m_statistics = Button("Plot Hourly Statistics", "cmdPlotStatistics", this);
        m_variation = Button("Plot Variation", "cmdMCVariation", this);
        buttons->addWidget(m_histogram, 1, 0);
        buttons->addWidget(m_statistics, 1, 1);
        buttons->addWidget(m_variation, 2, 0);
        buttons->addWidget(m_monthly, 2, 1);
        buttons->addWidget(m_yearly, 3, 0);
        buttons->addWidget(m_studyExport, 3, 1);
        QObject::connect(m_histogram, &QPushButton::clicked, this, [this] { PlotHistogram(); });
        QObject::connect(m_statistics, &QPushButton::clicked, this, [this] { PlotHourlyStatistics(); });
        QObject::connect(m_variation, &QPushButton::clicked, this, [this] { PlotVariation(); });
    }
    buttons->addWidget(m_pattern, 4, 0);
    buttons->addWidget(m_close, 4, 1);
    right->addLayout(buttons);
    m_chartProgress = MakeProgressBar("ProgressBar1", this);
    right->addWidget(m_chartProgress);
    // Generators get a second bar for exports; ExportBar() falls back to the chart bar when it is
    // absent.
    if (!aggregate) {
        m_exportProgress = MakeProgressBar("ProgressBar2", this);
        right->addWidget(m_exportProgress);
    }
    right->addStretch(1);
    layout->addLayout(right);

    m_timeOfUse.LoadHolidays(context.CaseConnection);
    m_timeOfUse.LoadSettings(context.CaseConnection);

    // The year last read no longer matches the chosen one, so it is forgotten.
    m_study->yearChanged = [this] { m_fileYear = 0; };
    m_study->trialChanged = [this] {
        m_variables->Sync();
        Sync();
    };
    // The counterpart of the exchange handler: choosing an option unchecks the exchange, so the
    // two are not combined.
    m_variables->optionsChanged = [this] {
        if (m_exchange) m_exchange->setChecked(false);
        m_variables->Sync();
        Sync();
    };
    // The model works out the limit box from the checked variables, the kind of change and the
    // box's present state. The result must be stored before the panel's Sync() shows it.
    m_lists->listsChanged = [this](bool toggled) {
        m_options.limit = m_model.LimitBox(m_options.checked, toggled, m_options.limit);
        m_variables->Sync();
    };
    if (m_update) QObject::connect(m_update, &QPushButton::clicked, this, [this] { Refresh(); });
    QObject::connect(m_plot, &QPushButton::clicked, this, [this] { Plot(); });
    QObject::connect(m_export, &QPushButton::clicked, this, [this] { ExportHourly(); });
    QObject::connect(m_pattern, &QPushButton::clicked, this, [this] { NewPattern(); });
    QObject::connect(m_close, &QPushButton::clicked, this, [this] { accept(); });
    // The first filling of the lists. It needs the filter lists and the year box to be ready, and
    // it must come before AddAll(), which works on the rows read here.
    Refresh();
    if (aggregate && aggregate->code == 4) {
        // The system: every element selected for good.
        m_model.AddAll();
        m_lists->Refill();
        for (QPushButton* b : {m_lists->AddButton(), m_lists->AddAllButton(), m_lists->RemoveButton(),
                               m_lists->RemoveAllButton()})
            b->setEnabled(false);
    }
    // Refresh() has already set the limit, but for code 4 the selection has changed since, so it
    // is worked out again.
    m_options.limit = m_model.LimitBox(m_options.checked, false, m_options.limit);
    m_variables->Sync();
    Sync();
    resize(1180, 700);
}

// Restricts the variable boxes the case has no values for, then checks the opening variable. The
// restrictions come first because CheckIfEnabled depends on them.
void SummaryViewForm::RestrictBoxes() {
    const int boxes = m_options.Variables();
    // Flags are numbered from 1 and boxes from 0, so flag 1 governs box 0.
    for (int f = 1; f <= boxes; ++f)
        if (m_vars.FlagPosition(f) < 0) m_options.Restrict(f - 1);
    // The boxes after the base variables follow in a fixed order. With a base of 21, boxes 21 and
    // 22 depend on emissionOption and boxes from 23 up depend on asTypes; with 23, they are 23 and
    // 24, then 25 and up.
    const int base = m_vars.baseVars;  // 21 units, 23 aggregates
    if (m_vars.emissionOption <= 0)
        for (int b : {base, base + 1}) m_options.Restrict(b);
    if (m_vars.asTypes == 0)
        for (int b = base + 2; b < boxes; ++b) m_options.Restrict(b);
    // Units open with "LMP ($/MWh)", aggregates with the load-weighted LMP
    // when its box is enabled, else with no box checked.
    if (m_aggregate) {
        // Clears whatever the new options had checked, so that a restricted box 1 leaves none
        // checked.
        m_options.checked.assign(m_options.checked.size(), false);
        m_options.CheckIfEnabled(1, true);
    } else {
        m_options.CheckIfEnabled(0, true);
    }
}

// Called only through the selection buttons, which only the generator form has, so both filter
// lists exist here. The year, trial and options are reset before Refresh(), which reads them.
void SummaryViewForm::Reopen() {
    // The opening's choices: the filter lists filled again with "All"
    // chosen, the first year and trial, the default options ("LMP ($/MWh)"
    // checked, "No Aggregation", "Chronological", "Generators as columns"),
    // the available list of that year, and the holidays and on-peak
    // settings read again.
    FillIdFilter(m_areas, m_context.CaseConnection, kAreaQuery);
    FillIdFilter(m_regions, m_context.CaseConnection, kRegionQuery);
    if (m_study->YearBox()->count() > 0) m_study->SelectYear(0);
    m_study->TrialBox()->setCurrentIndex(0);
    // Assigned in place, because the study and variable panels hold references to this object. The
    // new options carry no restrictions from the case, so RestrictBoxes() has to follow.
    m_options = app::PlotOptions(app::ElementKind::Generator, app::GeneratorCaptions(), m_settings.TrialChoices());
    RestrictBoxes();
    Refresh();
    m_variables->Sync();
    Sync();
    m_timeOfUse.LoadHolidays(m_context.CaseConnection);
    m_timeOfUse.LoadSettings(m_context.CaseConnection);
}

// Enables the buttons from the current options; it changes no option itself, so callers update
// m_options first.
void SummaryViewForm::Sync() {
    const bool all = m_settings.monteCarlo && m_options.trial == "All";
    m_plot->setEnabled(m_options.plotEnabled);
    m_export->setEnabled(m_options.hourlyExportEnabled);
    // The statistics plots need all Monte Carlo trials and at most one checked variable. Zero
    // counts too, so they stay available when the exchange has cleared the boxes; two checked
    // variables disable them.
    const bool statistics = all && m_options.CheckedCount() < 2;
    for (QPushButton* b : {m_histogram, m_statistics, m_variation})
        if (b) b->setEnabled(statistics);
}

// Without a charts argument the form's own chart windows are used. The callbacks capture this form
// and the bar, so the result must not be kept beyond either.
app::ViewServices SummaryViewForm::Services(QProgressBar* bar, app::ChartWindows* charts) {
    app::ViewServices services{m_context, m_prompt, charts ? *charts : m_charts, m_timeOfUse, m_openFile, {}, {}, {}};
    services.hourglass = BusyPointer::Hook;
    services.progress = ProgressOf(bar);
    services.fileRead = [this](int year) { m_fileYear = year; };
    // The search covers nested widgets, so controls inside the panels are found as well. A name
    // that matches nothing is ignored.
    services.focus = [this](const std::string& control) {
        if (auto* w = findChild<QWidget*>(QString::fromStdString(control))) w->setFocus();
    };
    return services;
}

QProgressBar* SummaryViewForm::ExportBar() const { return m_exportProgress ? m_exportProgress : m_chartProgress; }

// m_fileYear is taken as it stands at the call, so a procedure that must read the file again has
// to reset it before calling View().
app::ViewState SummaryViewForm::View() const {
    return app::ViewState{m_settings,          m_options, m_model, m_study->Year(), m_study->StartDate()->OleDate(),
                          m_study->EndDate()->OleDate(), m_fileYear};
}

// Reads the available elements for the chosen year, trial and filters. After a failure the message
// is shown and the lists are still refilled, so the widgets match whatever the model holds.
void SummaryViewForm::Refresh() {
    m_fileYear = 0;  // the chosen year's file is read
    std::string error;
    const app::RefreshContext c{m_settings, m_study->Year(), m_options.trial};
    const bool ok = m_aggregate ? app::RefreshAggregates(c, m_model, error)
                                : app::RefreshGenerators(m_context.CaseConnection, c, IdFilterOf(m_areas),
                                                         IdFilterOf(m_regions), m_model, m_prompt, error,
                                                         BusyPointer::Hook);
    if (!ok) m_prompt.MessageBox(error);
    m_lists->Refill();
    m_options.limit = m_model.LimitBox(m_options.checked, false, m_options.limit);
    m_variables->Sync();
}

// BarInUse is declared first and so destroyed last, which hides the bar on every way out,
// exceptions included. ChartsAfterReading hides it earlier, before a chart opens.
void SummaryViewForm::Plot() {
    m_fileYear = 0;  // the chosen year's file is read
    const BarInUse bar(m_chartProgress);
    ChartsAfterReading charts(m_charts, m_chartProgress);
    app::ViewServices services = Services(m_chartProgress, &charts);
    if (m_aggregate)
        app::aggregate_view::Plot(View(), services, m_exchange && m_exchange->isChecked());
    else
        app::generator_view::Plot(View(), services);
}

void SummaryViewForm::ExportHourly() {
    m_fileYear = 0;  // the chosen year's file is read
    const BarInUse bar(ExportBar());
    app::ViewServices services = Services(ExportBar());
    QProgressBar* exportBar = ExportBar();
    // Hides the bar when the procedure reports the end of its progress, ahead of BarInUse; hiding
    // it a second time has no effect.
    services.progressEnd = [exportBar] { exportBar->hide(); };
    if (m_aggregate)
        app::aggregate_view::ExportHourly(View(), services, m_exchange && m_exchange->isChecked());
    else
        app::generator_view::ExportHourly(View(), services);
}

// m_fileYear is not reset here, so View() passes on the year last read.
void SummaryViewForm::ExportSummary(bool monthly, bool study) {
    if (!m_aggregate) {
        // The generator summary hides its bar once the reading is over; a
        // failed reading leaves it where it stopped.
        app::ViewServices services = Services(ExportBar());
        QProgressBar* bar = ExportBar();
        services.progressEnd = [bar] { bar->hide(); };
        app::generator_view::ExportSummary(View(), services, monthly, study);
        return;
    }
    // For aggregates the bar is hidden however the export ends.
    const BarInUse bar(ExportBar());
    app::ViewServices services = Services(ExportBar());
    app::aggregate_view::ExportSummary(View(), services, monthly, study);
}

// Reached only from a button that aggregate forms have and that Sync() enables for trial "All"
// with fewer than two variables checked. The same holds for the two plots below.
void SummaryViewForm::PlotHistogram() {
    m_fileYear = 0;  // the chosen year's file is read
    const BarInUse bar(m_chartProgress);
    ChartsAfterReading charts(m_charts, m_chartProgress);
    app::ViewServices services = Services(m_chartProgress, &charts);
    app::aggregate_view::PlotHistogram(View(), services);
}

void SummaryViewForm::PlotHourlyStatistics() {
    m_fileYear = 0;  // the chosen year's file is read
    const BarInUse bar(m_chartProgress);
    ChartsAfterReading charts(m_charts, m_chartProgress);
    app::ViewServices services = Services(m_chartProgress, &charts);
    app::aggregate_view::PlotHourlyStatistics(View(), services);
}

void SummaryViewForm::PlotVariation() {
    m_fileYear = 0;  // the chosen year's file is read
    const BarInUse bar(m_chartProgress);
    ChartsAfterReading charts(m_charts, m_chartProgress);
    app::ViewServices services = Services(m_chartProgress, &charts);
    app::aggregate_view::PlotVariation(View(), services);
}

// Does nothing when the form was given no callback. The reload follows the call directly, so the
// callback must return only after the new pattern is stored.
void SummaryViewForm::NewPattern() {
    if (!m_newPattern) return;
    m_newPattern();
    // The exports label hours with the settings as they are now.
    m_timeOfUse.LoadHolidays(m_context.CaseConnection);
    m_timeOfUse.LoadSettings(m_context.CaseConnection);
}

}  // namespace tq::ui
