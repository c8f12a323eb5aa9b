/*
 * Builds the dialog that shows one hydro plant's inflow as a grid of twelve hours to a row and as
 * a line chart with a one-week window. Choosing a plant reads its file into a shared InflowState,
 * from which the grid and then the chart are filled. Edits and imports change only that state
 * until Save writes it to the plant's file. The grid's scroll bar and the chart's drive each
 * other, and a flag and signal blockers keep one move from echoing back.
 */
#include "app/ui/hydrothermal/HydroThermalForms.h"
#include "app/ui/hydrothermal/HydroUi.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QValueAxis>
#include <QXYSeries>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "app/core/hydrothermal/InflowProfile.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "common/db/Statement.h"

namespace tq::ui {

namespace {

namespace hy = app::hydro;
using namespace hydroui;



// Held by a shared_ptr that the handlers copy, so it lives on after the function that builds the
// dialog returns.
struct InflowState {
    // Its complete flag guards Save: a failed load clears it, because the cells may then belong to
    // another plant than inflowFile.
    hy::InflowProfile profile;
    // Full path that Save writes to; empty until a plant's name has given a file name.
    std::string inflowFile;
    // Null while there are no values to plot; each draw deletes the view and makes a new one.
    QChartView* chart = nullptr;
    QScrollBar* chartScroll = nullptr;
    // First hour in the chart's window. Hours count from 1 on the axis, though scrolling either
    // bar to its top gives 0.
    int chartStart = 1;
    bool followingChart = false;  // the grid is being moved to the chart's window
};

// The grid row (0-based) of a chart window starting at hour `start`: start /
// 12 rounded to the nearest whole number, a half to the even neighbour.
int GridRowOfChartStart(int start) { return static_cast<int>(std::nearbyint(start / 12.0)); }

}  // namespace

// Widgets come first, then the lambdas that work on them, then the connections, and last the first
// plant's load, which needs all of these.
std::unique_ptr<QDialog> MakeHydroInflowProfileForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    auto form = std::make_unique<QDialog>(parent);
    form->setObjectName("frmHydroInflowProfile");
    form->setWindowTitle("Inflow Profile");
    // The handlers capture this plain pointer, since form itself is moved out to the caller on
    // return.
    QDialog* self = form.get();
    const std::string folder = CaseFolderOf(context);
    auto state = std::make_shared<InflowState>();
    auto* v = new QVBoxLayout(self);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Hydro Plant: ", self));
    auto* plants = new QComboBox(self);
    plants->setObjectName("cmbHydroPlant");
    top->addWidget(plants, 1);
    auto* unit = new QLabel("(Unit: kcfs)", self);
    unit->setObjectName("Label2");
    top->addWidget(unit);
    v->addLayout(top);
    auto* dataFrame = new QGroupBox("Inflow Profile Data", self);
    auto* dataLayout = new QVBoxLayout(dataFrame);
    auto* grid = new QTableWidget(dataFrame);
    grid->setObjectName("MSFlexGrid1");
    grid->setColumnCount(12);
    QStringList heads;
    for (int c = 1; c <= 12; ++c) heads << QString("H%1").arg(c, 2, 10, QChar('0'));
    grid->setHorizontalHeaderLabels(heads);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The row labels 1500 twips wide, each hour 740 (15 twips to a pixel).
    grid->verticalHeader()->setFixedWidth(1500 / 15);
    SetColumnTwips(grid, {}, 740);
    dataLayout->addWidget(grid);
    v->addWidget(dataFrame, 1);
    auto* plotFrame = new QGroupBox("Inflow Profile Plot", self);
    auto* chartHost = new QVBoxLayout(plotFrame);
    v->addWidget(plotFrame, 1);
    // Moves the chart's one-week window; the grid follows.
    state->chartScroll = new QScrollBar(Qt::Horizontal, plotFrame);
    state->chartScroll->setObjectName("hsbPesgo1");
    // Nothing to scroll until draw sets the range from the profile's length.
    state->chartScroll->setRange(0, 0);
    // One step is 12 hours, a grid row; a page is 168 hours, the whole window.
    state->chartScroll->setSingleStep(12);
    state->chartScroll->setPageStep(168);
    chartHost->addWidget(state->chartScroll);
    auto* buttons = new QHBoxLayout;
    auto* import = Button(self, buttons, "cmdImport", "Import");
    auto* exportButton = Button(self, buttons, "cmdExport", "Export");
    auto* save = Button(self, buttons, "cmdSave", "Save");
    auto* exit = Button(self, buttons, "cmdExit", "Exit");
    v->addLayout(buttons);

    // Applies chartStart to the scroll bar and the hour axis. It leaves the grid alone, so both
    // scroll handlers can call it.
    auto window = [state] {
        {
            // Without the blocker, setValue would run the chart scroll handler, which moves the
            // grid and would pull it away from the row the user scrolled to.
            const QSignalBlocker quiet(state->chartScroll);
            state->chartScroll->setValue(state->chartStart);
        }
        if (!state->chart) return;
        for (auto* axis : state->chart->chart()->axes(Qt::Horizontal))
            axis->setRange(state->chartStart, state->chartStart + 168);
    };
    // Rebuilds the chart from the profile and keeps chartStart, so an edited cell does not move
    // the window. Callers showing a new profile reset chartStart first.
    auto draw = [=] {
        delete state->chart;
        // Must be cleared at once: with no values draw returns early, and window tests this
        // pointer.
        state->chart = nullptr;
        const std::vector<float> values = state->profile.Values();
        {
            // A shorter range can clamp the bar's value and emit valueChanged, which would
            // overwrite chartStart in the middle of the redraw.
            const QSignalBlocker quiet(state->chartScroll);
            // The last start leaves a full week in view: 8760 values give a maximum of 8592, and
            // 168 or fewer give 0.
            state->chartScroll->setRange(0, std::max(0, static_cast<int>(values.size()) - 168));
        }
        if (values.empty()) return;
        // Every hour of the profile against its hour number; no titles, the
        // axis titles "MW" and "Hours", a grey background and the curve in
        // light red.
        auto* chart = new QChart;
        auto* curve = new QLineSeries;
        curve->setName("Inflow");
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(values.size()));
        for (size_t h = 0; h < values.size(); ++h) points.append(QPointF(static_cast<double>(h + 1), values[h]));
        curve->replace(points);
        curve->setPen(QPen(QColor(255, 0, 0), 1.0));
        chart->addSeries(curve);
        auto* hours = new QValueAxis;
        hours->setTitleText("Hours");
        hours->setLabelFormat("%d");
        auto* flow = new QValueAxis;
        flow->setTitleText("MW");
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        // Zero stays in view and the range never collapses: values from 2 to 20 give 0 to 20, from
        // -5 to 20 give -5 to 20, and all zeros give 0 to 1. The early return above ensures that
        // low and high point to values.
        flow->setRange(std::min(0.0, static_cast<double>(*low)), *high > 0 ? static_cast<double>(*high) : 1.0);
        chart->addAxis(hours, Qt::AlignBottom);
        chart->addAxis(flow, Qt::AlignLeft);
        // A series can be attached only to an axis already added to the same chart, so this
        // follows both addAxis calls.
        curve->attachAxis(hours);
        curve->attachAxis(flow);
        chart->legend()->hide();
        chart->setTitle("");
        chart->setBackgroundBrush(QColor(192, 192, 192));
        state->chart = new QChartView(chart, plotFrame);
        state->chart->setObjectName("Pesgo1");
        state->chart->setMinimumHeight(200);
        // Index 0 keeps the chart above its scroll bar, also after a redraw.
        chartHost->insertWidget(0, state->chart, 1);
        window();
    };
    // Makes a new item for each cell, so the edit handler can rely on grid->item being there. Each
    // profile row must hold at least 12 cells.
    auto fillGrid = [=] {
        const auto& p = state->profile;
        grid->setRowCount(static_cast<int>(p.cells.size()));
        QStringList labels;
        for (size_t r = 0; r < p.cells.size(); ++r) {
            labels << Q(p.RowLabel(static_cast<int>(r)));
            for (int c = 0; c < 12; ++c)
                grid->setItem(static_cast<int>(r), c, new QTableWidgetItem(Q(p.cells[r][static_cast<size_t>(c)])));
        }
        grid->setVerticalHeaderLabels(labels);
    };
    auto select = [=, &prompt](const QString& name) {
        std::string file = hy::InflowFileName(S(name));
        if (file.empty()) {
            prompt.MessageBox("The hydro plant name \"" + S(name) + "\" cannot name an inflow file.",
                              app::MsgButtons::OK, app::MsgIcon::Exclamation);
            return;
        }
        // Set before the file is tried, so on failure it already names the new plant while the
        // cells are still the old one's; clearing complete keeps Save from mixing them.
        state->inflowFile = folder + file;
        if (!std::filesystem::exists(state->inflowFile)) {
            state->profile.complete = false;
            prompt.MessageBox("Hydro inflow profile of the following hydro plant does not exist.\r\n" + S(name),
                              app::MsgButtons::OK, app::MsgIcon::Exclamation);
            return;
        }
        try {
            state->profile = hy::ParseInflowFile(hy::ReadCaseFile(state->inflowFile), file);
        } catch (const std::exception& e) {
            // The grid keeps the profile shown before, which is not this
            // plant's: Save writes nothing.
            state->profile.complete = false;
            prompt.MessageBox(app::NumberedErrorText(e));
            return;
        }
        fillGrid();
        // Comes after fillGrid, since a changed row count can move the grid's scroll bar, whose
        // handler sets chartStart.
        state->chartStart = 1;
        draw();
        // A partly read profile is still shown, with its problem told afterwards; Save refuses it
        // while complete is false.
        if (!state->profile.complete) prompt.MessageBox(app::NumberedErrorText(state->profile.problem));
    };
    // A failed query is told and the dialog still opens, with whatever names were added before the
    // error.
    try {
        db::Statement st(context.CaseConnection, "SELECT PlantName FROM HydroPlant ORDER BY PlantName");
        while (st.Step()) plants->addItem(Q(st.GetText(0)));
    } catch (const std::exception& e) {
        prompt.MessageBox(app::NumberedErrorText(e));
    }
    // The activated signal comes only from the user, also when the same plant is picked again,
    // which rereads the file and drops unsaved edits.
    QObject::connect(plants, &QComboBox::activated, self, [=](int) { select(plants->currentText()); });
    QObject::connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, self, [=](int first) {
        if (state->followingChart) return;
        // The bar's value is the top row, and a row holds 12 hours: row 14 starts the window at
        // 168.
        state->chartStart = 12 * first;
        window();
    });
    QObject::connect(state->chartScroll, &QScrollBar::valueChanged, self, [=](int start) {
        state->chartStart = start;
        window();
        // With no rows the clamp below would give row -1.
        if (grid->rowCount() == 0) return;
        const int row = std::min(GridRowOfChartStart(start), grid->rowCount() - 1);
        // Set before setCurrentCell, which can scroll the grid by itself. Without the flag, a
        // start of 100 would go to row 8 and come back as 96, so the chart would snap to whole
        // rows.
        state->followingChart = true;
        grid->setCurrentCell(row, 0);
        grid->verticalScrollBar()->setValue(row);
        state->followingChart = false;
    });
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, self, [=, &prompt](int row, int column) {
        auto typed = prompt.InputBox("Enter a value:");
        if (!typed || typed->empty()) return;
        std::string message = hy::SetInflowValue(state->profile, row, column, *typed);
        if (!message.empty()) {
            prompt.MessageBox(message, app::MsgButtons::OK, app::MsgIcon::Information);
            return;
        }
        // Shows the text the profile now holds, not the typed one, so grid and profile agree.
        grid->item(row, column)->setText(Q(state->profile.cells[static_cast<size_t>(row)][static_cast<size_t>(column)]));
        draw();
    });
    // Import fills the current profile and leaves inflowFile alone, so a later Save writes the
    // imported values to the chosen plant's file.
    QObject::connect(import, &QPushButton::clicked, self, [=, &prompt] {
        auto path = prompt.OpenFileDialog("Open", "(*.csv)|*.csv", folder, "Inflow_Profile.csv");
        if (!path || path->empty()) return;
        try {
            std::string message = hy::ImportInflowCsv(state->profile, hy::ReadCaseFile(*path));
            if (!message.empty()) {
                prompt.MessageBox(app::NumberedErrorText(message));
                return;
            }
        } catch (const std::exception& e) {
            // The grid keeps the profile shown before, which is not this
            // plant's: Save writes nothing.
            state->profile.complete = false;
            prompt.MessageBox(app::NumberedErrorText(e));
            return;
        }
        fillGrid();
        state->chartStart = 1;
        draw();
    });
    QObject::connect(exportButton, &QPushButton::clicked, self, [=, &prompt] {
        auto path = prompt.SaveFileDialog("Save As", "*.csv|*.csv", folder, "Inflow_Profile.csv");
        if (!path || path->empty()) return;
        try {
            hy::WriteCaseFile(*path, hy::InflowExportText(state->profile));
        } catch (const std::exception& e) {
            prompt.MessageBox(app::NumberedErrorText(e));
            return;
        }
        // Reached only once the file is written; a failed write returns above.
        app::OpenInExcel(*path, prompt);
    });
    QObject::connect(save, &QPushButton::clicked, self, [=, &prompt] {
        // An empty inflowFile means no plant has been selected, as when the plant list is empty.
        if (!state->profile.complete || state->inflowFile.empty()) {
            prompt.MessageBox("The inflow profile was not loaded completely; nothing was saved.",
                              app::MsgButtons::OK, app::MsgIcon::Exclamation);
            return;
        }
        try {
            hy::WriteCaseFile(state->inflowFile, hy::InflowSaveText(state->profile));
        } catch (const std::exception& e) {
            prompt.MessageBox(app::NumberedErrorText(e));
            return;
        }
        prompt.MessageBox("Inflow profile saved!", app::MsgButtons::OK, app::MsgIcon::Information);
    });
    // Closes without asking; edits not saved go with the state.
    QObject::connect(exit, &QPushButton::clicked, self, &QDialog::accept);
    // Filling the list does not emit activated, so the first plant is loaded by hand.
    if (plants->count() > 0) select(plants->itemText(0));
    self->resize(900, 680);
    return form;
}

}  // namespace tq::ui
