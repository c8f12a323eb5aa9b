/*
 * Shows and edits the bid pattern of one generating unit: hourly, daily and monthly values for
 * each capacity block, or an external curve file in their place, with a chart of the resulting
 * prices. The BidPattern model holds the data and the grids are views of it: a double click asks
 * the model to edit a row, and ShowGrids then refills the cells. ShowUnit rebuilds whatever
 * depends on the number of blocks, ApplyCheck switches between pattern and file, and ShowCurve
 * builds a plot request that Draw turns into the chart. Cancelling or closing the window first
 * asks the model, which can keep the dialog open. The unit to edit arrives through
 * CurrentGenerator in the context.
 */
#include "app/ui/market/BidPatternForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <vector>

#include "app/core/market/MarketData.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/results/ChartBuilder.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/FitColumns.h"

namespace tq::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// One column per block after "Seq #": the adders, then the multipliers.
void SetBlockColumns(QTableWidget* grid, bool multipliers, int blocks) {
    // Column 0 is the sequence number. With 3 blocks and multipliers there are 1 + 3 * 2 = 7
    // columns: adders in 1 to 3, multipliers in 4 to 6. Without multipliers there are 4.
    grid->setColumnCount(1 + blocks * (multipliers ? 2 : 1));
    QStringList headers{"Seq #"};
    for (int k = 1; k <= blocks; ++k) headers << "Adder " + QString::number(k);
    if (multipliers)
        for (int k = 1; k <= blocks; ++k) headers << "Multiplier " + QString::number(k);
    grid->setHorizontalHeaderLabels(headers);
    SetColumnTwips(grid, {800}, 1400);
}

// The grid is made without a parent and gets one when its layout is installed in the dialog.
// Typing into cells is switched off because changes go through the model's edit calls on a double
// click.
QTableWidget* Grid(const char* name, int rows, bool multipliers, int blocks) {
    auto* grid = new QTableWidget(rows, 1);
    grid->setObjectName(name);
    SetBlockColumns(grid, multipliers, blocks);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

// N is the fixed row count: 24 hours, 7 days or 12 months. SetBlockColumns must have run with the
// same number of blocks, or the column numbers used here do not match the headings. adders must
// not be null; a null multipliers means the grid has no such columns.
template <std::size_t N>
void FillGrid(QTableWidget* grid, const std::array<app::market::BidPattern::Row, N>* adders,
              const std::array<app::market::BidPattern::Row, N>* multipliers, int blocks, int shown,
              bool blockChosen) {
    for (int r = 0; r < static_cast<int>(N); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        for (int k = 0; k < blocks; ++k) {
            grid->setItem(r, 1 + k,
                          new QTableWidgetItem(Q(app::GeneralDouble((*adders)[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)]))));
            if (multipliers)
                grid->setItem(r, 1 + blocks + k,
                              new QTableWidgetItem(Q(app::GeneralDouble(
                                  (*multipliers)[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)]))));
        }
    }
    // A block chosen shows its columns 1200 twips wide and hides the others.
    for (int k = 0; k < blocks; ++k) {
        // The columns that belong to block k + 1. With 3 blocks and k = 1 these are column 2 for
        // the adder and column 5 for the multiplier.
        std::vector<int> columns{1 + k};
        if (multipliers) columns.push_back(1 + blocks + k);
        for (int c : columns) {
            // shown counts from 1 while k counts from 0. Column 0 is not touched, so the sequence
            // number stays visible; a shown value that matches no block hides all the value
            // columns.
            grid->setColumnHidden(c, k + 1 != shown);
            // At 15 twips to the pixel this is 80 pixels. The width is set just when a block was
            // chosen, so a refill after an edit keeps a width the user has dragged.
            if (blockChosen && k + 1 == shown) grid->setColumnWidth(c, 1200 / 15);
        }
    }
}

}  // namespace

BidPatternForm::BidPatternForm(MarketEnv env, long long generatorKey, const std::string& name)
    : QDialog(env.parent), m_env(env) {
    setWindowTitle("Bid Pattern Editor");
    setObjectName("frmBidPattern");
    // The model comes first, because the grids, the check box and the file label below take their
    // starting values from it.
    m_model = std::make_unique<app::market::BidPattern>(env.context.CaseConnection, env.prompt, generatorKey, name);
    m_model->hourglass = BusyPointer::Hook;
    // A negative block count is treated as none, which leaves the grids with their "Seq #" column
    // alone.
    const int blocks = std::max(m_model->Blocks(), 0);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* unit = new QLabel(Q(name));
    unit->setObjectName("TxtGenName");
    QFont bold = unit->font();
    bold.setPointSize(10);
    bold.setBold(true);
    unit->setFont(bold);
    top->addWidget(unit);
    top->addStretch(1);
    top->addWidget(new QLabel("Select a Capacity Block:"));
    m_block = new QComboBox;
    m_block->setObjectName("cmbBlock");
    top->addWidget(m_block);
    top->addWidget(new QLabel("Year:"));
    m_year = new QComboBox;
    m_year->setObjectName("cmbYear");
    for (int y = 1990; y <= 2100; ++y) m_year->addItem(QString::number(y));
    // The box is not editable, so this selects an existing entry; the default has to lie within
    // the years added above.
    m_year->setCurrentText("2001");
    top->addWidget(m_year);
    layout->addLayout(top);

    auto* grids = new QGridLayout;
    m_day = Grid("DayList", 24, false, blocks);
    m_week = Grid("WeekList", 7, true, blocks);
    m_month = Grid("MonthList", 12, true, blocks);
    grids->addWidget(new QLabel("Hourly Pattern:"), 0, 0);
    grids->addWidget(m_day, 1, 0, 3, 1);
    grids->addWidget(new QLabel("Daily Pattern:"), 0, 1);
    grids->addWidget(m_week, 1, 1);
    grids->addWidget(new QLabel("Monthly Pattern:"), 2, 1);
    grids->addWidget(m_month, 3, 1);
    layout->addLayout(grids, 2);

    auto* file = new QHBoxLayout;
    m_useFile = new QCheckBox("Use Pre-defined Hourly Curve from External File");
    m_useFile->setObjectName("chkBidCurve");
    m_useFile->setChecked(m_model->useCurveFile);
    m_file = new QLabel(Q(m_model->curveFile));
    m_file->setObjectName("lblHourlyBid");
    m_file->setMinimumWidth(200);
    file->addWidget(m_useFile);
    file->addWidget(m_file, 1);
    // The label changes only when AssignCurveFile returns true, so a refused or abandoned choice
    // keeps the earlier file name.
    m_assign = AddButton(file, this, "cmdAssignBidCurve", "...", [this] {
        if (m_model->AssignCurveFile(m_env.context.CasePath)) m_file->setText(Q(m_model->curveFile));
    });
    layout->addLayout(file);
    m_chart = new QWidget;
    m_chart->setObjectName("BidPatternGraph");
    m_chart->setMinimumHeight(220);
    // Constructing the layout with m_chart as parent installs it there, and Draw later finds it
    // through m_chart->layout().
    new QVBoxLayout(m_chart);
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chart, 2);

    auto* bottom = new QHBoxLayout;
    m_graph = AddButton(bottom, this, "cmdGraph", "Show Curve", [this] { ShowCurve(); });
    AddButton(bottom, this, "cmdBaseBid", "Base Bid", [this] {
        // The form request carries no unit, so key and name are put in the context first.
        // RegisterBidPatternForm reads the same two slots in the same order.
        m_env.context.CurrentGenerator[0] = tq::db::Value(m_model->Key());
        m_env.context.CurrentGenerator[1] = tq::db::Value(m_model->Name());
        // The hourglass and "Please wait..." while the editor loads.
        OpenLoading(m_env.parent, true, [&] {
            m_env.openers.Open(app::FormRequest{"ThermalGenerator", "Base Bid", {}}, m_env.prompt);
        });
        // The unit again as the table holds it: its blocks, its pattern.
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model->LoadUnit(); });
        // The number of blocks may differ after the reload, so columns and block list are rebuilt
        // and not just the cell values.
        ShowUnit();
    });
    bottom->addStretch(1);
    m_ok = AddButton(bottom, this, "cmdOK", "OK", [this] {
        m_model->useCurveFile = m_useFile->isChecked();
        // Starts as false so that an Ok() which ends in an exception does not close the dialog.
        bool saved = false;
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { saved = m_model->Ok(); });
        if (saved) accept();
        // Refused for want of a curve file: the focus goes to "...".
        else if (m_model->useCurveFile && app::market::Trim(m_model->curveFile).empty()) m_assign->setFocus();
    });
    AddButton(bottom, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(bottom);

    // The list index counts from 0 and the model's block from 1: picking the third entry gives i =
    // 2 and block 3. Passing true also sets the widths of the newly shown columns.
    connect(m_block, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_model->block = i + 1;
        ShowGrids(true);
    });
    // Picking the block shown again sets its columns' widths again.
    connect(m_block, &QComboBox::activated, this, [this] { ShowGrids(true); });
    connect(m_useFile, &QCheckBox::toggled, this, [this] { ApplyCheck(); });
    // The grid's row is the index in the hourly pattern. The cells are refilled when the model
    // reports a change, and the column widths stay as they are.
    connect(m_day, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (m_model->EditHour(row)) ShowGrids();
    });
    connect(m_week, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (m_model->EditWeek(row)) ShowGrids();
    });
    connect(m_month, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (m_model->EditMonth(row)) ShowGrids();
    });
    ShowUnit();
    // The check box got its state before its signal was connected, so the matching enabled states
    // are applied here by hand.
    ApplyCheck();
    ShowCurve();  // drawn on opening, as after "Show Curve"
    resize(900, 700);
}

// Called on opening and again after the base bid editor, when the block count may have changed.
// The columns are set up before ShowGrids, because FillGrid relies on them.
void BidPatternForm::ShowUnit() {
    const int blocks = std::max(m_model->Blocks(), 0);
    SetBlockColumns(m_day, false, blocks);
    SetBlockColumns(m_week, true, blocks);
    SetBlockColumns(m_month, true, blocks);
    {
        // Clearing and refilling the list would emit currentIndexChanged, and its handler would
        // overwrite the model's block, with 0 for the emptied list, and refill the grids halfway
        // through.
        const QSignalBlocker quiet(m_block);
        m_block->clear();
        for (int k = 1; k <= blocks; ++k) m_block->addItem(QString::number(k));
    }
    m_ok->setEnabled(m_model->Defined());
    m_graph->setEnabled(m_model->Defined());
    m_block->setEnabled(m_model->Defined());
    ShowGrids(m_model->Defined());
}

void BidPatternForm::ShowGrids(bool blockChosen) {
    const int blocks = std::max(m_model->Blocks(), 0);
    const int shown = m_model->block;
    // The hourly pattern has adders but no multipliers, hence the null pointer. The row counts
    // given here must equal the sizes of the model's arrays.
    FillGrid<24>(m_day, &m_model->hourAdder, nullptr, blocks, shown, blockChosen);
    FillGrid<7>(m_week, &m_model->weekAdder, &m_model->weekMultiplier, blocks, shown, blockChosen);
    FillGrid<12>(m_month, &m_model->monthAdder, &m_model->monthMultiplier, blocks, shown, blockChosen);
}

// The choice goes into the model at once, so the model agrees with the check box before OK is
// pressed. Pattern controls and file controls are enabled in opposition; the OK and "Show Curve"
// buttons are left to ShowUnit.
void BidPatternForm::ApplyCheck() {
    const bool file = m_useFile->isChecked();
    m_model->useCurveFile = file;
    for (QWidget* w : std::initializer_list<QWidget*>{m_block, m_year, m_day, m_week, m_month}) w->setEnabled(!file);
    m_file->setEnabled(file);
    m_assign->setEnabled(file);
}

void BidPatternForm::ShowCurve() {
    // Hourly bid prices in $/MWh against the hour number, one curve per
    // capacity block, or the file's curve in its own order.
    app::PlotRequest request;
    request.yLabel = "$/MWh";
    if (m_useFile->isChecked()) {
        const auto curve = m_model->ReadCurveFile(m_env.context.CasePath);
        // Without a readable curve the chart drawn before stays in place.
        if (!curve) return;
        request.mainTitle = curve->title;
        request.curves.emplace_back(curve->values.begin(), curve->values.end());
        request.names.push_back(curve->title);
        request.dateStart = "1/1/2001";  // the sequence number 1, 2, ...
    } else {
        const int year = m_year->currentText().toInt();
        const auto curves = m_model->Curve(year);
        request.mainTitle = m_model->CurveTitle(year);
        // The order of the curves gives the block number: index 0 becomes "Capacity Block 1".
        for (std::size_t k = 0; k < curves.size(); ++k) {
            request.curves.emplace_back(curves[k].begin(), curves[k].end());
            request.names.push_back("Capacity Block " + std::to_string(k + 1));
        }
        request.dateStart = "1/1/" + std::to_string(year);
    }
    // Returning before Draw matters, because Draw removes the old chart first. The first curve
    // alone is tested.
    if (request.curves.empty() || request.curves.front().empty()) return;
    Draw(request);
}

void BidPatternForm::Draw(const app::PlotRequest& request) {
    QLayout* area = m_chart->layout();
    // takeAt hands over the layout item without deleting anything, so the widget and then its item
    // are deleted here. The area is emptied before the new chart is built, so a failed build
    // leaves it blank and shows the message.
    while (QLayoutItem* item = area->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    try {
        QChartView* view = BuildEmbeddedChart(request, m_chart);
        view->setObjectName("BidPatternChart");
        for (auto* axis : view->chart()->axes(Qt::Horizontal)) axis->setTitleText("Hours");
        area->addWidget(view);
    } catch (const std::exception& e) {
        m_env.prompt.MessageBox(e.what());
    }
}

// The Cancel button and the Escape key both arrive here. When the model's Cancel() returns false
// the dialog stays open.
void BidPatternForm::reject() {
    if (m_model->Cancel()) QDialog::reject();
}

void BidPatternForm::closeEvent(QCloseEvent* event) {
    // A model that is no longer open is not asked here. When Cancel() returns false the event is
    // ignored, which keeps the window on screen.
    if (m_model->IsOpen() && !m_model->Cancel()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// env is copied into the handler, which runs long after this call. Key and name are read from the
// context at each opening, so the caller must set CurrentGenerator before it asks for the form.
void RegisterBidPatternForm(const MarketEnv& env) {
    env.openers.Register("frmBidPattern", [env](const app::FormRequest&) {
        Guarded(env.prompt, app::MsgIcon::None, [&] {
            const long long key = env.context.CurrentGenerator[0].AsInt64();
            const std::string name = env.context.CurrentGenerator[1].AsText();
            BusyPointer loading;
            BidPatternForm form(env, key, name);
            // The busy pointer covers the loading in the constructor and must end before exec(),
            // which does not return until the dialog closes.
            loading.Release();
            form.exec();
        });
    });
}

}  // namespace tq::ui
