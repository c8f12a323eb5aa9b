// The half-day grid view and the one-week chart every profile editor shows,
// coupled: scrolling the grid moves the chart's week, moving the chart's
// window scrolls the grid. The grid shows an app::HalfDayGrid (a float
// mirror: a cell edit changes one value, nothing is re-read).
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app/core/fuels/HalfDayGrid.h"

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

namespace tq::ui {

class HalfDayModel : public QAbstractTableModel {
public:
    enum class Titles { Date, Day };
    HalfDayModel(app::HalfDayGrid& grid, Titles titles, QObject* parent)
        : QAbstractTableModel(parent), m_grid(grid), m_titles(titles) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_grid.Rows(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 12; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    void CellChanged(int row, int column) { emit dataChanged(index(row, column), index(row, column)); }

private:
    app::HalfDayGrid& m_grid;
    Titles m_titles;
};

class WeekChart : public QWidget {
public:
    explicit WeekChart(QWidget* parent);
    // Draws all hours of the grid's year; the window starts at hour start (0-based).
    void Draw(const app::HalfDayGrid& grid, int start, float lowest);
    // A second series (the supply, or the adjusted profile) over the first;
    // empty hides it.
    void DrawTwo(const std::vector<float>& first, const QString& firstName, const std::vector<float>& second,
                 const QString& secondName, int start);
    void SetWindowStart(int start);
    int WindowStart() const { return m_start; }
    // Called when the user moves the window (the pan slider).
    std::function<void(int)> windowMoved;

private:
    QChartView* m_view;
    QChart* m_chart;
    QLineSeries* m_series;
    QLineSeries* m_second;
    QValueAxis* m_x;
    QValueAxis* m_y;
    class QScrollBar* m_pan;
    int m_start = 0;
    int m_hours = 0;
};

// Couples a grid view and a chart: the grid's top row picks the week.
void CoupleGridAndChart(QTableView* view, WeekChart* chart);

// The half-day grid's widths, given in twips: the title column, and each of
// the 12 hour columns (grid width - title column - 350) / 12, rounded.
void LayOutHalfDayGrid(QTableView* view, int titleTwips, int gridTwips = 10640);

}  // namespace tq::ui
