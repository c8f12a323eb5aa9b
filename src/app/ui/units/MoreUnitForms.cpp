/*
 * Three dialogs show and edit data held by editor objects of the app layer: fuel periods,
 * heat-rate templates and maintenance scheduling. Each dialog owns its editor through a
 * unique_ptr, passes button, cell and combo events to it, and then redraws its widgets from the
 * editor's state. The maintenance dialog adds a chart, which is rebuilt from the scheduler's
 * curves and also updated by callbacks while a schedule is being worked out. In each constructor
 * the editor must exist before the first refresh, because that refresh reads it.
 */
#include "app/ui/units/MoreUnitForms.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/FitColumns.h"

namespace tq::ui {

namespace {

// Month, day and year are written without leading zeros, so 5 March 2031 reads 3/5/2031. An
// invalid date gives an empty string, which leaves its cell blank.
QString DateText(const OleDateTime& d) {
    return d.IsValid() ? QString("%1/%2/%3").arg(d.GetMonth()).arg(d.GetDay()).arg(d.GetYear()) : QString();
}

}  // namespace

// ---------------------------------------------------------------- frmGenMultiFuel

GenMultiFuelForm::GenMultiFuelForm(UnitsEnv& env, long long key) : CancelGuardedDialog(env.parent), m_env(env) {
    setWindowTitle("Define Multiple Fuel Options");
    setObjectName("frmGenMultiFuel");
    m_periods = std::make_unique<app::MultiFuelPeriods>(env.context.CaseConnection, env.prompt, key);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Multiple Fuel Options"));
    m_grid = new QTableWidget(0, 3);
    m_grid->setObjectName("mtnDataGrid1");
    m_grid->setHorizontalHeaderLabels({"FuelName", "FromDate", "ToDate"});
    // Typing in the cells is off; a double-click passes row and column to
    // MultiFuelPeriods::DoubleClick instead, and Show then draws the result.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    KeepColumnShares(m_grid, {0.5, 0.2, 0.2});
    layout->addWidget(m_grid, 1);
    auto* row = new QHBoxLayout;
    AddButton(row, this, "cmdAdd", "Add", [this] {
        m_periods->Add();
        Show();
        // The added row can become current only once Show has put it in the grid.
        KeepCurrentRow(m_grid, m_periods->AddedRow());
    });
    AddButton(row, this, "cmdDelete", "Delete", [this] {
        // currentRow() is -1 while no row is current, and that value is passed on unchanged.
        m_periods->Delete(m_grid->currentRow());
        Show();
    });
    row->addStretch();
    AddButton(row, this, "cmdOK", "OK", [this] {
        if (m_periods->Ok()) accept();
    });
    AddButton(row, this, "cmdCancel", "Cancel", [this] { reject(); });
    // Cancel, the window frame and Escape ask "Discard all the changes?".
    SetCancel([this] { return m_periods->Cancel(); });
    layout->addLayout(row);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        m_periods->DoubleClick(r, c);
        Show();
    });
    Show();
    resize(520, 320);
}

// Redraws the whole grid so that grid row r stays equal to index r in Rows(), which the Delete and
// double-click handlers depend on. The table takes ownership of each new item and deletes the one
// it replaces.
void GenMultiFuelForm::Show() {
    const auto& rows = m_periods->Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const app::FuelPeriod& p = rows[static_cast<std::size_t>(r)];
        m_grid->setItem(r, 0, new QTableWidgetItem(Q(p.fuelName)));
        m_grid->setItem(r, 1, new QTableWidgetItem(DateText(p.fromDate)));
        m_grid->setItem(r, 2, new QTableWidgetItem(DateText(p.toDate)));
    }
    KeepCurrentRow(m_grid);
}

// ---------------------------------------------------------------- frmIOTemplate

IOTemplateForm::IOTemplateForm(UnitsEnv& env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Heat Rate Template Editor");
    setObjectName("frmIOTemplate");
    m_editor = std::make_unique<app::IOTemplateEditor>(env.context.CaseConnection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Heat Rate Template"));
    QStringList heads;
    for (const std::string& h : app::IOTemplateHeaders()) heads << Q(h);
    m_grid = new QTableWidget(0, heads.size());
    m_grid->setObjectName("DataGrid1");
    m_grid->setHorizontalHeaderLabels(heads);
    // The first two columns keep their default width; the rest get 650 / 15, which integer
    // division makes 43 pixels.
    for (int c = 2; c < heads.size(); ++c) m_grid->setColumnWidth(c, 650 / 15);
    layout->addWidget(m_grid, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    AddButton(row, this, "cmdOK", "OK", [this] {
        m_editor->Ok();
        accept();
    });
    AddButton(row, this, "cmdCancel", "Cancel", [this] {
        m_editor->Cancel();
        reject();
    });
    layout->addLayout(row);
    // The typed text goes to the editor trimmed, and Show then writes the editor's own text back,
    // so the cell ends up with what the editor holds rather than what was typed. Setting items in
    // Show raises cellChanged too; the m_showing test stops that from calling SetCell and Show
    // again without end.
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (m_showing) return;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_editor->SetCell(r, c, S(m_grid->item(r, c)->text().trimmed())); });
        Show();
    });
    Show();
    resize(1000, 300);
}

// m_showing must span the whole refill, since each setItem below raises cellChanged.
void IOTemplateForm::Show() {
    m_showing = true;
    const auto& rows = m_editor->Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[static_cast<std::size_t>(r)].size()); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(Q(m_editor->CellText(r, c))));
    m_showing = false;
}

// ---------------------------------------------------------------- frmMaintenance

MaintenanceForm::MaintenanceForm(UnitsEnv& env) : CancelGuardedDialog(env.parent), m_env(env) {
    setWindowTitle("Maintenance Scheduler");
    setObjectName("frmMaintenance");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_region = new QComboBox;
    m_region->setObjectName("cmbRegion");
    m_year = new QComboBox;
    m_year->setObjectName("cmbYear");
    top->addWidget(new QLabel("Region:"));
    top->addWidget(m_region, 1);
    top->addWidget(new QLabel("Year:"));
    top->addWidget(m_year);
    m_area = AddButton(top, this, "cmdLoadArea", "Edit Area", [this] {
        OpenLoading(m_env.parent, false, [&] {
            Guarded(m_env.prompt, app::MsgIcon::None,
                    [&] { m_env.openers.Open(app::FormRequest{"frmLoadArea", "Edit Area", {}}, m_env.prompt); });
        });
        RefreshRegion(-1);
    });
    layout->addLayout(top);
    auto* frame = new QGroupBox("Effect of Generator Maintenance Scheduling");
    auto* frameLayout = new QVBoxLayout(frame);
    m_chart = new QChart;
    m_view = new QChartView(m_chart);
    m_view->setObjectName("Pesgo1");
    m_view->setMinimumHeight(360);
    frameLayout->addWidget(m_view);
    layout->addWidget(frame, 1);
    auto* bottom = new QHBoxLayout;
    m_status = new QLabel;
    m_status->setObjectName("Label1");
    m_status->hide();
    m_progress = new QProgressBar;
    m_progress->setObjectName("ProgressBar1");
    m_progress->hide();
    bottom->addWidget(m_status);
    bottom->addWidget(m_progress, 1);
    // m_scheduler is not created yet at this point. The button lambdas reach it through this when
    // clicked, after the constructor has set it.
    m_schedule = AddButton(bottom, this, "cmdSchedule", "Schedule Maintenance", [this] { Schedule(); });
    m_ok = AddButton(bottom, this, "cmdOK", "OK", [this] {
        m_scheduler->Ok();
        accept();
    });
    AddButton(bottom, this, "cmdCancel", "Cancel", [this] { reject(); });
    // Cancel, the window frame and Escape ask before the results are undone.
    SetCancel([this] { return m_scheduler->Cancel(); });
    layout->addLayout(bottom);
    // Loading refreshes the first region; where that refresh gives the
    // pointer back (before its message) it is the normal pointer, the
    // hourglass of the opening included.
    m_scheduler = std::make_unique<app::MaintenanceScheduler>(
        env.context.CaseConnection, env.prompt, env.context.CasePath, [] {
            while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        });
    // Entries follow the order of Regions(), so a combo index can go straight to SelectRegion.
    // Both combo handlers listen to activated, which Qt emits for a user's choice and not for
    // changes made by code, so filling the lists starts no reload.
    for (const auto& [id, name] : m_scheduler->Regions()) m_region->addItem(Q(name));
    connect(m_region, qOverload<int>(&QComboBox::activated), this, [this](int index) { RefreshRegion(index); });
    connect(m_year, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index < 0) return;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_scheduler->LoadYear(m_year->itemText(index).toInt()); });
        Enable();
        if (m_scheduler->ScheduleEnabled()) Draw(4, 0, m_scheduler->Curves().hours);
    });
    ShowRegion();
    resize(1000, 600);
}

// Sets the buttons and lists from the scheduler's flags, so it has to run again after each call
// that may change them. With no regions, the region list, Edit Area and OK are all off; the year
// list follows OkEnabled alone.
void MaintenanceForm::Enable() {
    const bool regions = !m_scheduler->Regions().empty();
    m_region->setEnabled(regions);
    m_area->setEnabled(regions);
    m_ok->setEnabled(regions && m_scheduler->OkEnabled());
    m_year->setEnabled(m_scheduler->OkEnabled());
    m_schedule->setEnabled(m_scheduler->ScheduleEnabled());
}

void MaintenanceForm::ShowRegion() {
    // A region without a usable year leaves the list as it was, disabled.
    if (!m_scheduler->Years().empty()) {
        // The first year added to the emptied list becomes the current one, without raising
        // activated.
        m_year->clear();
        for (int y : m_scheduler->Years()) m_year->addItem(QString::number(y));
    }
    Enable();
    if (m_scheduler->ScheduleEnabled()) Draw(4, 0, m_scheduler->Curves().hours);
}

// Rebuilds the chart from nothing with the first "series" curves of the fixed order below: 2 gives
// both load curves, 4 adds the two capacities. The hours set just the visible part of the x axis;
// the points of the whole year are loaded either way. The value must not exceed 4, the size of
// specs.
void MaintenanceForm::Draw(int series, int firstHour, int lastHour) {
    const app::MaintenanceCurves& c = m_scheduler->Curves();
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes()) m_chart->removeAxis(axis);
    struct Spec {
        const char* label;
        QColor colour;
    };
    const Spec specs[] = {{"Original Load Curve", QColor(255, 0, 0)},
                          {"Pseudo Load Curve", QColor(0, 255, 255)},
                          {"Original Capacity", QColor(0, 255, 0)},
                          {"Modified Capacity", QColor(0, 0, 255)}};
    auto* x = new QValueAxis;
    x->setTitleText("Hours");
    x->setRange(firstHour, lastHour);
    auto* y = new QValueAxis;
    y->setTitleText("MW");
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);
    float top = 0.0f;
    for (int s = 0; s < series; ++s) {
        auto* line = new QLineSeries;
        line->setName(specs[s].label);
        line->setColor(specs[s].colour);
        QList<QPointF> points;
        points.reserve(c.hours);
        for (int h = 1; h <= c.hours; ++h) {
            const std::size_t i = static_cast<std::size_t>(h - 1);
            // Hours count from 1 and the arrays from 0, so hour 1 reads index 0. Original capacity
            // is a single number and draws as a flat line.
            const float v = s == 0 ? c.load[i] : s == 1 ? c.pseudo[i] : s == 2 ? c.capacity : c.modified[i];
            top = std::max(top, v);
            points.append(QPointF(h, v));
        }
        line->replace(points);
        // A series can be attached to an axis only when both already belong to the chart, so
        // addAxis and addSeries come first.
        m_chart->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
    }
    // Leaves headroom above the highest point: a peak of 1000 gives an upper limit of 1051. The
    // added 1 keeps the range from collapsing when all values are zero.
    y->setRange(0, top * 1.05 + 1);
    const QString region = Q(m_scheduler->RegionName());
    const QString head = series == 1 ? "Load Curve" : series == 2 ? "Load Curves" : "Load/Capacity Curves";
    m_chart->setTitle(QString("%1 for Region '%2' in Year %3").arg(head, region).arg(c.year));
}

// The scheduler may call back to release the pointer early, and it is released again after
// Guarded, so BusyPointer::Release has to accept a second call.
void MaintenanceForm::RefreshRegion(int index) {
    BusyPointer busy;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        const auto back = [&busy] { busy.Release(); };
        index < 0 ? m_scheduler->RefreshRegion(back) : m_scheduler->SelectRegion(index, back);
    });
    busy.Release();
    ShowRegion();
}

void MaintenanceForm::Schedule() {
    m_status->setText("Please wait...");
    m_status->show();
    // Lets Qt paint the label now; the long call below would otherwise hold back the event loop
    // until its first callback.
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        m_scheduler->Schedule(
            [this](int k, int, int first, int last) {
                // Widens the view by the length of the span on each side: hours 100 to 123 are 24
                // hours long, so the axis runs from 76 to 147.
                Draw(2, first - (last - first + 1), last + (last - first + 1));
                QApplication::processEvents();
                m_progress->setValue(k);
            },
            [this](int k, int n) {
                // The bar appears once the requests are known (not without any).
                if (m_progress->isHidden()) {
                    // The bar is hidden again after each run, so the next run comes through here
                    // and takes its own count as the range.
                    m_progress->setRange(0, n);
                    m_progress->setValue(0);
                    m_progress->show();
                }
                m_status->setText(QString("%1 out of %2").arg(k).arg(n));
            });
    });
    m_progress->hide();
    m_status->hide();
    Enable();
    QApplication::restoreOverrideCursor();
    // Replaces the narrow two-curve view of the run with all four curves over the full range of
    // hours.
    Draw(4, 0, m_scheduler->Curves().hours);
}

}  // namespace tq::ui
