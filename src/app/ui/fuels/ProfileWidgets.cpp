/*
 * Shows hourly loads as a table of half days and as a line chart of one week at a time, and keeps
 * the two in step. The model fetches its text from the grid on request, while the chart copies the
 * hours into its series when drawn and then only shifts its axis. Window moves go through
 * SetWindowStart, which clamps the start and sets the pan bar silently. A change of the pan bar's
 * value calls windowMoved, through which the table follows.
 */
#include "app/ui/fuels/ProfileWidgets.h"

#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLineSeries>
#include <QScrollBar>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace tq::ui {

QVariant HalfDayModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return QString::fromStdString(m_grid.CellText(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant HalfDayModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return QString::fromStdString(app::HalfDayGrid::ColumnTitle(section));
    return QString::fromStdString(m_titles == Titles::Date ? m_grid.DateRowTitle(section) : m_grid.DayRowTitle(section));
}

WeekChart::WeekChart(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setBackgroundBrush(QColor(192, 192, 192));
    m_chart->setPlotAreaBackgroundBrush(QColor(192, 192, 192));
    m_chart->setPlotAreaBackgroundVisible(true);
    m_series = new QLineSeries;
    m_series->setColor(QColor(255, 0, 0));
    m_chart->addSeries(m_series);
    m_second = new QLineSeries;
    m_second->setColor(QColor(0, 255, 255));
    m_chart->addSeries(m_second);
    m_x = new QValueAxis;
    m_x->setTitleText("Hours");
    m_x->setLabelFormat("%d");
    m_y = new QValueAxis;
    m_y->setTitleText("MW");
    m_chart->addAxis(m_x, Qt::AlignBottom);
    m_chart->addAxis(m_y, Qt::AlignLeft);
    m_series->attachAxis(m_x);
    m_series->attachAxis(m_y);
    m_second->attachAxis(m_x);
    m_second->attachAxis(m_y);
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing, false);
    layout->addWidget(m_view, 1);
    m_pan = new QScrollBar(Qt::Horizontal, this);
    m_pan->setObjectName("chartPan");
    layout->addWidget(m_pan);
    connect(m_pan, &QScrollBar::valueChanged, this, [this](int v) {
        // Nothing to do when the bar merely reports the window already shown.
        if (v == m_start) return;
        SetWindowStart(v);
        if (windowMoved) windowMoved(v);
    });
}

void WeekChart::Draw(const app::HalfDayGrid& grid, int start, float lowest) {
    const auto& hours = grid.Hours();
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(hours.size()));
    // Starting at 1 gives the axis some height even for an empty or all-zero profile.
    float high = 1.0f;
    for (std::size_t h = 0; h < hours.size(); ++h) {
        // Hours are numbered from 1 on the axis, so element 0 is drawn at x = 1.
        points.append(QPointF(static_cast<double>(h + 1), hours[h]));
        high = std::max(high, hours[h]);
    }
    m_series->replace(points);
    m_second->clear();
    m_hours = static_cast<int>(hours.size());
    // A lowest value of -5 starts the axis at -6, while -0.5 is used as it is. The top gets five
    // percent of headroom: 200 becomes 210.
    m_y->setRange(lowest <= -1.0f ? lowest - 1.0f : lowest, high * 1.05);
    m_pan->setRange(0, std::max(0, m_hours - app::HalfDayGrid::kWeekHours));
    m_pan->setPageStep(app::HalfDayGrid::kWeekHours);
    SetWindowStart(start);
}

namespace {

// Raises high but never resets it, so one variable can collect the maximum over several curves.
QList<QPointF> Points(const std::vector<float>& values, float& high) {
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(values.size()));
    for (std::size_t h = 0; h < values.size(); ++h) {
        points.append(QPointF(static_cast<double>(h + 1), values[h]));
        high = std::max(high, values[h]);
    }
    return points;
}

}  // namespace

void WeekChart::DrawTwo(const std::vector<float>& first, const QString& firstName, const std::vector<float>& second,
                        const QString& secondName, int start) {
    float high = 1.0f;
    m_series->replace(Points(first, high));
    m_series->setName(firstName);
    m_second->replace(Points(second, high));
    m_second->setName(secondName);
    m_chart->legend()->setVisible(!second.empty());
    // The first curve alone sets the pan range; a longer second one does not extend it.
    m_hours = static_cast<int>(first.size());
    m_y->setRange(0, high * 1.05);
    m_pan->setRange(0, std::max(0, m_hours - app::HalfDayGrid::kWeekHours));
    m_pan->setPageStep(app::HalfDayGrid::kWeekHours);
    SetWindowStart(start);
}

void WeekChart::SetWindowStart(int start) {
    // The inner max keeps the upper limit at 0 for a profile shorter than a week.
    m_start = std::max(0, std::min(start, std::max(0, m_hours - app::HalfDayGrid::kWeekHours)));
    m_x->setRange(m_start + 1, m_start + 1 + app::HalfDayGrid::kWeekHours);
    if (m_pan->value() != m_start) {
        // The earlier blocking state is restored, not simply cleared. Without blocking, a move
        // that came from the table would be reported back to it through windowMoved.
        const bool blocked = m_pan->blockSignals(true);
        m_pan->setValue(m_start);
        m_pan->blockSignals(blocked);
    }
}

void LayOutHalfDayGrid(QTableView* view, int titleTwips, int gridTwips) {
    constexpr double kTwipsPerPixel = 15.0;
    view->verticalHeader()->setFixedWidth(static_cast<int>(std::lround(titleTwips / kTwipsPerPixel)));
    // Rounded to whole twips first and to pixels afterwards.
    const long hourTwips = std::lround((gridTwips - titleTwips - 350) / 12.0);
    const int hourPixels = static_cast<int>(std::lround(hourTwips / kTwipsPerPixel));
    view->horizontalHeader()->setDefaultSectionSize(hourPixels);
    for (int c = 0; c < 12; ++c) view->setColumnWidth(c, hourPixels);
}

void CoupleGridAndChart(QTableView* view, WeekChart* chart) {
    QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, chart, [view, chart](int) {
        // rowAt gives -1 when no row lies at the top edge, as in an empty table; the chart then
        // stays put.
        const int top = view->rowAt(0);
        if (top >= 0) chart->SetWindowStart(app::HalfDayGrid::WindowStartForTopRow(top));
    });
    // The chart holds a single callback, so coupling a second table replaces the first. The
    // captured view must still exist whenever the chart is panned.
    chart->windowMoved = [view](int start) {
        const int row = app::HalfDayGrid::TopRowForWindowStart(start);
        if (!view->model() || row >= view->model()->rowCount()) return;
        const QModelIndex index = view->model()->index(row, 0);
        // Scrolling triggers the handler above, which may align the chart to the top row's hour.
        // It ends there, because SetWindowStart does not call windowMoved.
        view->scrollTo(index, QAbstractItemView::PositionAtTop);
        view->setCurrentIndex(index);
    };
}

}  // namespace tq::ui
