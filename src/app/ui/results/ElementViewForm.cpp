/*
 * Builds one dialog that serves several kinds of network element and routes its buttons to the
 * procedures of the kind it was opened for. The filters, the year and the trial feed Refresh(),
 * which fills m_model; the panels then edit m_model and m_options in place through references. A
 * plot or export gathers that state with View(), adds the callbacks from Services() and calls the
 * procedure of the kind. The constructor makes the widgets first, then fills the filters, then
 * connects the callbacks and refreshes, because Refresh() reads the filters and the year box.
 */
#include "app/ui/results/ElementViewForm.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

#include "app/core/results/ElementQueries.h"
#include "app/core/results/ElementViews.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/ui/results/ElementWidgets.h"
#include "app/ui/shell/BusyPointer.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Column 0 must be the ID and column 1 the name in these four queries: FillIdFilter() reads them
// by position.
const char* kAreaQuery = "SELECT LoadAreaID,LoadAreaName FROM LoadArea Order By LoadAreaName";
const char* kRegionQuery = "SELECT RegionID,RegionName FROM Region Order By RegionName";
// The shifter and DC-line form lists the areas and regions in table order.
const char* kTableAreaQuery = "SELECT LoadAreaID,LoadAreaName FROM LoadArea";
const char* kTableRegionQuery = "SELECT RegionID,RegionName FROM Region";

}  // namespace

// Members are initialised in the order the header declares them, not the order written here.
// m_options is built from m_settings.map and the trial choices, so m_settings has to stay declared
// above it.
ElementViewForm::ElementViewForm(app::ElementKind kind, app::AppContext& context, app::Prompt& prompt,
                                 app::ChartWindows& charts, std::function<void(const std::string&)> openFile,
                                 QWidget* parent, std::function<void()> openPattern)
    : QDialog(parent),
      m_kind(kind),
      m_context(context),
      m_prompt(prompt),
      m_charts(charts),
      m_openFile(std::move(openFile)),
      m_openPattern(std::move(openPattern)),
      m_settings(app::StudySettings::Read(context.CasePath, kind)),
      m_model(kind),
      m_options(kind, m_settings.map, m_settings.TrialChoices()) {
    const bool line = kind == app::ElementKind::Line;
    const bool nomogram = kind == app::ElementKind::Nomogram;
    const bool interface = kind == app::ElementKind::Interface;
    const bool contingency = kind == app::ElementKind::Contingency;
    const bool shifter = kind == app::ElementKind::Shifter || kind == app::ElementKind::DCLine;
    const bool busView = kind == app::ElementKind::Bus;
    // The bus form loads under the hourglass, its first year and list
    // included.
    std::optional<BusyPointer> loading;
    // Held in an optional so that other kinds have no hourglass here. It ends with the reset() at
    // the foot of the constructor, or by unwinding if something in between throws.
    if (busView) loading.emplace();
    setObjectName(line ? "PlotLine"
                  : nomogram ? "PlotNomogram"
                  : interface ? "PlotInterface"
                  : contingency ? "PlotContingency"
                  : shifter ? "PlotShifter_HVDC"
                            : "PlotBus");
    setWindowTitle(Q(app::ViewCaption(kind)));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    // Selects the first year while it is being built, so Year() and the two date pickers can be
    // read from here on. Its trialChanged callback is set further down and is still empty at this
    // point.
    m_study = new StudyBoxesPanel(m_settings, m_options, prompt, this);
    left->addWidget(m_study);
    // Lines and shifters filter by load areas or by regions: the frame
    // "Filter by Load Area" or "Filter by Region", each with its own lists;
    // buses by both at once.
    // The contingency form lists by its contingency filter alone.
    QWidget* filters = contingency ? nullptr : line || shifter ? new QWidget(this) : new QGroupBox("", this);
    // Both pointers are null for contingencies alone. The branches below that use fl are not
    // reached for that kind, so a new branch has to test filters before it adds to the layout.
    auto* fl = filters ? new QHBoxLayout(filters) : nullptr;
    QGroupBox* areaFrame = nullptr;
    QGroupBox* regionFrame = nullptr;
    if (line || shifter) {
        fl->setContentsMargins(0, 0, 0, 0);
        m_filterKind = new QComboBox(filters);
        m_filterKind->setObjectName("cmbFilter");
        m_filterKind->addItems({"Load Area", "Region"});
        fl->addWidget(m_filterKind, 0, Qt::AlignTop);
        areaFrame = new QGroupBox("Filter by Load Area", filters);
        regionFrame = new QGroupBox("Filter by Region", filters);
        auto* al = new QHBoxLayout(areaFrame);
        auto* rl = new QHBoxLayout(regionFrame);
        m_first = new QListWidget(areaFrame);
        m_second = new QListWidget(areaFrame);
        m_firstRegion = new QListWidget(regionFrame);
        m_secondRegion = new QListWidget(regionFrame);
        m_first->setObjectName("FromAreaList");
        m_second->setObjectName("ToAreaList");
        m_firstRegion->setObjectName("FromRegionList");
        m_secondRegion->setObjectName("ToRegionList");
        for (QListWidget* l : {m_first, m_second, m_firstRegion, m_secondRegion}) l->setMaximumHeight(80);
        al->addWidget(m_first);
        al->addWidget(m_second);
        rl->addWidget(m_firstRegion);
        rl->addWidget(m_secondRegion);
        fl->addWidget(areaFrame);
        fl->addWidget(regionFrame);
        // Matches index 0, "Load Area", which the new combo box starts with. Refresh() goes by the
        // combo box index and not by which frame is visible, so the two have to be switched
        // together.
        regionFrame->hide();
    } else if (filters) {
        m_first = new QListWidget(filters);
        m_second = new QListWidget(filters);
        m_first->setMaximumHeight(80);
        m_second->setMaximumHeight(80);
        m_first->setObjectName("AreaList");
        m_second->setObjectName("RegionList");
        fl->addWidget(m_first);
        fl->addWidget(m_second);
    }
    if (filters) {
        left->addWidget(filters);
        // Hidden rather than left out, so m_first and m_second exist for nomograms and interfaces
        // too; FillFilters() tests m_first to know whether there are lists to fill.
        filters->setVisible(!nomogram && !interface);  // listed without these filters
    }
    if (nomogram || interface) {
        // No filters: the refresh button stands on its own.
        m_update = new QPushButton(nomogram ? "Refresh Nomogram List" : "Refresh Interface List", this);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(m_update);
        left->addLayout(row);
    } else if (contingency) {
        // The contingency filter ("ALL" first, then the active
        // contingencies) and the refresh button beside it.
        m_contingencies = new QComboBox(this);
        m_contingencies->setObjectName("ConList");
        // Added before the query runs, because Refresh() passes the text of this box as the
        // filter, and FillFilters() adds nothing when there are no active contingencies.
        m_contingencies->addItem("ALL");
        auto* cl = new QHBoxLayout;
        cl->addWidget(m_contingencies, 1);
        m_update = new QPushButton("Refresh Contingency-Line List", this);
        cl->addWidget(m_update);
        left->addLayout(cl);
    } else {
        // fl and filters are not null here: the one kind without them, contingency, was handled in
        // the branch above.
        m_update = new QPushButton(line      ? "Refresh Line List"
                                   : shifter ? "Refresh Shifter List"
                                             : "Refresh Bus List",
                                   filters);
        fl->addWidget(m_update, 0, Qt::AlignBottom);
    }
    m_update->setObjectName("cmdUpdate");
    m_lists = new ElementListsPanel(m_model, this);
    left->addWidget(m_lists, 1);
    // The first callback runs before a selection file is read and the second after it. The lists
    // are thus rebuilt for the first year before the file is applied to the model, and are drawn
    // again afterwards.
    m_selection = new SelectionButtons(
        m_model, context.CasePath, prompt, [this] { Reopen(); }, [this] { m_lists->Refill(); }, this);
    left->addWidget(m_selection);
    m_selection->setVisible(!shifter);  // shifters and DC lines have no selection files
    if (busView) {
        auto* note = new QLabel(
            "Note: Buses here include Monitored Buses, Load Buses, and the Buses in Pricing Zone list with non-zero "
            "weights.",
            this);
        note->setObjectName("Label4");
        note->setWordWrap(true);
        left->addWidget(note);
    }
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    // The count is asked for at each press of a variable box, so it follows the selected list as
    // it is at that moment.
    m_variables = new VariableOptionsPanel(
        m_options, prompt, [this] { return static_cast<int>(m_model.Selected().size()); }, this);
    right->addWidget(m_variables);
    if (line) {
        auto* show = new QGroupBox("Line Presentation", this);
        auto* sl = new QHBoxLayout(show);
        m_busId = new QRadioButton("Bus ID", show);
        m_busId->setObjectName("optShowBusID");
        m_busName = new QRadioButton("Bus Name", show);
        m_busName->setObjectName("optShowBusName");
        // setChecked() emits no clicked(), so this only marks the button. m_options.showBusName
        // keeps the value PlotOptions gave it until the user presses one of the two.
        m_busId->setChecked(true);
        sl->addWidget(m_busId);
        sl->addWidget(m_busName);
        right->addWidget(show);
        QObject::connect(m_busId, &QRadioButton::clicked, this, [this] { m_options.showBusName = false; });
        QObject::connect(m_busName, &QRadioButton::clicked, this, [this] { m_options.showBusName = true; });
    }
    m_plot = new QPushButton("Plot", this);
    m_plot->setObjectName("cmdPlot");
    m_export = new QPushButton("Hourly Export", this);
    m_export->setObjectName(busView ? "cmdExport" : "cmdHourExport");
    m_close = new QPushButton("Exit", this);
    m_close->setObjectName("cmdExit");
    right->addWidget(m_plot);
    right->addWidget(m_export);
    // A button that is not made leaves its pointer null, and the accessors in the header return
    // that null: for buses all three summary buttons, for contingencies the study button.
    if (line || shifter || interface || nomogram || contingency) {
        // Contingencies are summarised by month and year only.
        if (!contingency) {
            m_study_ = new QPushButton("Study Export", this);
            m_study_->setObjectName("cmdStudyExport");
            right->addWidget(m_study_);
            // The two flags stand for three exports: (false, true) is the study, (true, false) the
            // months and (false, false) the years.
            QObject::connect(m_study_, &QPushButton::clicked, this, [this] { ExportSummary(false, true); });
        }
        m_monthly = new QPushButton("Monthly Export", this);
        m_monthly->setObjectName("cmdMonthExport");
        m_yearly = new QPushButton("Yearly Export", this);
        m_yearly->setObjectName("cmdYearExport");
        for (QPushButton* b : {m_monthly, m_yearly}) right->addWidget(b);
        QObject::connect(m_monthly, &QPushButton::clicked, this, [this] { ExportSummary(true, false); });
        QObject::connect(m_yearly, &QPushButton::clicked, this, [this] { ExportSummary(false, false); });
    }
    if (!busView) {
        // "New On/Off Peak Pattern": the time-of-use and holiday settings;
        // the next on-peak and off-peak export uses what was saved there.
        m_newPattern = new QPushButton("New On/Off Peak Pattern", this);
        m_newPattern->setObjectName("cmdNewPattern");
        right->addWidget(m_newPattern);
        QObject::connect(m_newPattern, &QPushButton::clicked, this, [this] {
            if (m_openPattern) m_openPattern();
            // Read again as soon as the callback returns. Changes saved there are picked up only
            // if the callback does not return before its dialog is closed; with an empty callback
            // the same settings are simply read once more.
            m_timeOfUse.LoadHolidays(m_context.CaseConnection);
            m_timeOfUse.LoadSettings(m_context.CaseConnection);
        });
    }
    m_chartProgress = MakeProgressBar("ProgressBar1", this);
    m_exportProgress = MakeProgressBar("ProgressBar2", this);
    right->addWidget(m_chartProgress);
    right->addWidget(m_exportProgress);
    right->addStretch(1);
    right->addWidget(m_close);
    layout->addLayout(right);

    // Has to come before Refresh() below, which takes its filter from the entries highlighted
    // here.
    FillFilters();
    if (m_filterKind) {
        // activated() comes from a choice by the user and not from setCurrentIndex(), which is why
        // Reopen() emits it by hand. Switching the frame does not list anything; the available
        // list changes at the next refresh.
        QObject::connect(m_filterKind, &QComboBox::activated, this, [areaFrame, regionFrame](int index) {
            areaFrame->setVisible(index != 1);
            regionFrame->setVisible(index == 1);
        });
    }
    m_timeOfUse.LoadHolidays(context.CaseConnection);
    m_timeOfUse.LoadSettings(context.CaseConnection);

    // Copied into the trial callback below, since this local ends with the constructor while the
    // callback lives on in the panel.
    const auto syncButtons = [this] {
        m_plot->setEnabled(m_options.plotEnabled);
        m_export->setEnabled(m_options.hourlyExportEnabled);
    };
    // The listed congestion hours and costs stay those of the last refresh
    // until the refresh button lists them again.
    m_study->trialChanged = [this, syncButtons] {
        // By now the panel has applied the trial to m_options, so the boxes and the two buttons
        // are set from it again.
        m_variables->Sync();
        syncButtons();
    };
    m_lists->listsChanged = [this](bool toggled) {
        // The new state of the limit box is worked out from the checked variables, the kind of
        // change and the state before. It must be stored before Sync(), which only displays what
        // m_options holds.
        m_options.limit = m_model.LimitBox(m_options.checked, toggled, m_options.limit);
        m_variables->Sync();
    };
    // A selection file read whole: the limit box follows the loaded list.
    m_selection->afterLoad = [this] { m_lists->listsChanged(false); };
    // The refresh button empties the selected list as "<<" does, with its
    // limit-box rule.
    QObject::connect(m_update, &QPushButton::clicked, this, [this] {
        Refresh();
        m_options.limit = m_model.LimitBox(m_options.checked, false, m_options.limit);
        m_variables->Sync();
    });
    QObject::connect(m_plot, &QPushButton::clicked, this, [this] { Plot(); });
    QObject::connect(m_export, &QPushButton::clicked, this, [this] { ExportHourly(); });
    QObject::connect(m_close, &QPushButton::clicked, this, [this] { accept(); });
    // Unlike the refresh button, the opening does not apply the limit-box rule: the box starts in
    // the state that PlotOptions gave it.
    Refresh();
    m_variables->Sync();
    syncButtons();
    resize(1120, 660);
    loading.reset();
}

// Runs at the opening and again from Reopen(), so it must be repeatable: each list is cleared
// before it is filled. Contingencies have their combo box alone and leave at the test of m_first.
void ElementViewForm::FillFilters() {
    if (m_contingencies) {
        // Active contingencies by name after "ALL", which is chosen; without
        // any the list keeps its entries.
        std::vector<QString> names;
        db::Statement st =
            m_context.CaseConnection.Prepare("SELECT ID, Name FROM Contingency WHERE Active<>0 Order By Name");
        while (st.Step()) names.push_back(Q(st.GetText(1)).trimmed());
        if (!names.empty()) {
            m_contingencies->clear();
            m_contingencies->addItem("ALL");
            for (const QString& name : names) m_contingencies->addItem(name);
            m_contingencies->setCurrentIndex(0);
        }
    }
    const bool line = m_kind == app::ElementKind::Line;
    const bool shifter = m_kind == app::ElementKind::Shifter || m_kind == app::ElementKind::DCLine;
    const char* areaSql = shifter ? kTableAreaQuery : kAreaQuery;
    const char* regionSql = shifter ? kTableRegionQuery : kRegionQuery;
    if (!m_first) return;
    FillIdFilter(m_first, m_context.CaseConnection, areaSql);
    // For lines and shifters both lists hold areas, one for each end; for buses the second list
    // holds regions.
    FillIdFilter(m_second, m_context.CaseConnection, line || shifter ? areaSql : regionSql);
    if (m_filterKind) {
        FillIdFilter(m_firstRegion, m_context.CaseConnection, regionSql);
        FillIdFilter(m_secondRegion, m_context.CaseConnection, regionSql);
    }
}

// Everything Refresh() and the panels read is reset first, then the lists are rebuilt, and the
// widgets are set from m_options last. Another order would list by the old filters or show the old
// options.
void ElementViewForm::Reopen() {
    // The opening's choices: the filter lists filled again with "All"
    // chosen, "Load Area" filtering, the first year and trial, the default
    // options (first variable box, "No Aggregation", "Chronological", lines
    // by bus ID), the available list of that year, and the holidays and
    // on-peak settings read again.
    FillFilters();
    if (m_filterKind) {
        m_filterKind->setCurrentIndex(0);
        // setCurrentIndex() does not emit activated(), and without the signal the region frame
        // could stay visible while the index already says "Load Area".
        emit m_filterKind->activated(0);
    }
    if (m_study->YearBox()->count() > 0) m_study->SelectYear(0);
    // Moves the box only. ChooseTrial() is not run for it; the trial itself goes back to its
    // default with the new PlotOptions below.
    m_study->TrialBox()->setCurrentIndex(0);
    // Assigned in place, not replaced by a new object: the study and variable panels hold
    // references to m_options. This also resets showBusName, which checking the radio button below
    // would not do.
    m_options = app::PlotOptions(m_kind, m_settings.map, m_settings.TrialChoices());
    if (m_busId) m_busId->setChecked(true);
    Refresh();
    m_variables->Sync();
    m_plot->setEnabled(m_options.plotEnabled);
    m_export->setEnabled(m_options.hourlyExportEnabled);
    m_timeOfUse.LoadHolidays(m_context.CaseConnection);
    m_timeOfUse.LoadSettings(m_context.CaseConnection);
}

// Picks one refresh function by kind and lets it fill m_model. The list widgets are not touched
// until Refill() at the end.
void ElementViewForm::Refresh() {
    std::string error;
    const app::RefreshContext c{m_settings, m_study->Year(), m_options.trial};
    // The bus list is rebuilt under the hourglass (lines, contingencies,
    // shifters and DC lines from the reading of the file's directory).
    std::optional<BusyPointer> busy;
    if (m_kind == app::ElementKind::Bus) busy.emplace();
    // Lines and shifters: the lists of the frame the filter choice shows.
    const bool byArea = !m_filterKind || m_filterKind->currentIndex() == 0;
    // With "Region" chosen the index is 1, byArea is false and the region pair is read. Forms
    // without the combo box count as by area; for contingencies both pointers are then null.
    QListWidget* from = byArea ? m_first : m_firstRegion;
    QListWidget* to = byArea ? m_second : m_secondRegion;
    // The conditional evaluates only the arm it chooses, so IdFilterOf() does not meet the null
    // lists of a contingency form, and m_contingencies is read for its own kind alone.
    const bool ok =
        m_kind == app::ElementKind::Nomogram    ? app::RefreshNomograms(c, m_model, m_prompt, error)
        : m_kind == app::ElementKind::Interface ? app::RefreshInterfaces(c, m_model, m_prompt, error)
        : m_kind == app::ElementKind::Contingency
            ? app::RefreshContingencies(m_context.CaseConnection, c, m_contingencies->currentText().toStdString(),
                                        m_model, m_prompt, error, BusyPointer::Hook)
        : m_kind == app::ElementKind::Shifter || m_kind == app::ElementKind::DCLine
            ? app::RefreshShifters(m_context.CaseConnection, c, byArea, IdFilterOf(from), IdFilterOf(to), m_model,
                                   error, BusyPointer::Hook)
        : m_kind == app::ElementKind::Line
            ? app::RefreshLines(m_context.CaseConnection, c, byArea, IdFilterOf(from), IdFilterOf(to), m_model,
                                m_prompt, error, BusyPointer::Hook)
            : app::RefreshBuses(m_context.CaseConnection, c, IdFilterOf(m_first), IdFilterOf(m_second), m_model, m_prompt,
                                error);
    // Ended before the message box, so that the user does not answer it under the hourglass.
    busy.reset();
    if (!ok) m_prompt.MessageBox(error);
    // Runs after a failure as well, so that the lists show whatever the model holds by then.
    m_lists->Refill();
}

// Put together anew for each action, so a procedure gets the year and the picker dates as they
// stand when the button is pressed.
app::ViewState ElementViewForm::View() const {
    return app::ViewState{m_settings, m_options, m_model, m_study->Year(), m_study->StartDate()->OleDate(),
                          m_study->EndDate()->OleDate()};
}

// The charts come in as a parameter because Plot() passes its own wrapper while the exports pass
// m_charts. The three callbacks start empty and are filled in below.
app::ViewServices ElementViewForm::Services(QProgressBar* bar, app::ChartWindows& charts) {
    app::ViewServices services{m_context, m_prompt, charts, m_timeOfUse, m_openFile, {}, {}, {}};
    services.hourglass = BusyPointer::Hook;
    services.progress = ProgressOf(bar);
    // An export hides its bar before the pointer comes back and the file opens.
    services.progressEnd = [bar] {
        if (bar) bar->hide();
    };
    return services;
}

void ElementViewForm::Plot() {
    if (m_kind == app::ElementKind::Bus) {
        // The bus chart leaves its bar standing where the reading ended.
        app::ViewServices services = Services(m_chartProgress, m_charts);
        app::bus_view::Plot(View(), services);
        return;
    }
    // Declared first and so destroyed last: the bar is hidden when the procedure ends, even if it
    // throws or shows no chart.
    const BarInUse bar(m_chartProgress);
    // Stands between the procedure and m_charts and hides the bar before a chart is shown. It is
    // declared before services, which is given it, and so outlives it.
    ChartsAfterReading charts(m_charts, m_chartProgress);
    app::ViewServices services = Services(m_chartProgress, charts);
    // A kind that is not named falls to the last branch, which differs by method: lines here,
    // buses in ExportHourly() and shifters in ExportSummary(). A new kind needs its own branch in
    // all three.
    if (m_kind == app::ElementKind::Shifter || m_kind == app::ElementKind::DCLine)
        app::shifter_view::Plot(View(), services);
    else if (m_kind == app::ElementKind::Interface)
        app::interface_view::Plot(View(), services);
    else if (m_kind == app::ElementKind::Contingency)
        app::contingency_view::Plot(View(), services);
    else if (m_kind == app::ElementKind::Nomogram)
        app::nomogram_view::Plot(View(), services);
    else
        app::line_view::Plot(View(), services);
}

// Buses go through BarInUse here like the other kinds, so their export bar is reset and hidden,
// unlike the chart bar in Plot().
void ElementViewForm::ExportHourly() {
    const BarInUse bar(m_exportProgress);
    app::ViewServices services = Services(m_exportProgress, m_charts);
    if (m_kind == app::ElementKind::Shifter || m_kind == app::ElementKind::DCLine)
        app::shifter_view::ExportHourly(View(), services);
    else if (m_kind == app::ElementKind::Interface)
        app::interface_view::ExportHourly(View(), services);
    else if (m_kind == app::ElementKind::Contingency)
        app::contingency_view::ExportHourly(View(), services);
    else if (m_kind == app::ElementKind::Nomogram)
        app::nomogram_view::ExportHourly(View(), services);
    else if (m_kind == app::ElementKind::Line)
        app::line_view::ExportHourly(View(), services);
    else
        app::bus_view::ExportHourly(View(), services);
}

// Not meant for a bus form, which has no button for it: the last branch would treat the buses as
// shifters. For contingencies the study flag is dropped, since their procedure takes monthly
// alone.
void ElementViewForm::ExportSummary(bool monthly, bool study) {
    const BarInUse bar(m_exportProgress);
    app::ViewServices services = Services(m_exportProgress, m_charts);
    if (m_kind == app::ElementKind::Line)
        app::line_view::ExportSummary(View(), services, monthly, study);
    else if (m_kind == app::ElementKind::Interface)
        app::interface_view::ExportSummary(View(), services, monthly, study);
    else if (m_kind == app::ElementKind::Nomogram)
        app::nomogram_view::ExportSummary(View(), services, monthly, study);
    else if (m_kind == app::ElementKind::Contingency)
        app::contingency_view::ExportSummary(View(), services, monthly);
    else
        app::shifter_view::ExportSummary(View(), services, monthly, study);
}

}  // namespace tq::ui
