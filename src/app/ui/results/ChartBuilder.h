// Builds Qt charts from the chart logic: the one builder behind both chart
// windows and every chart a form embeds (market, hydro-thermal views).
#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QXYSeries>

#include "app/core/results/PlotRequest.h"

class QWidget;

namespace tq::ui {

// The series drawn for one curve (several when missing values split it).
struct DrawnCurve {
    app::ChartCurve curve;
    std::vector<QXYSeries*> series;
};

// Replaces what `chart` shows by the curves: lines (or stepped bars), the
// ten colours by source curve, title, subtitle and axis titles of the logic;
// one value axis per curve for a multi-axis request, left and right in turn.
std::vector<DrawnCurve> FillChart(QChart& chart, const app::ChartLogic& logic,
                                  const std::vector<app::ChartCurve>& curves);

// A chart view of a request, for forms that show a chart inside themselves.
// Throws std::invalid_argument for a request outside the limits.
QChartView* BuildEmbeddedChart(const app::PlotRequest& request, QWidget* parent);

// Renders the view at 1000 x 1000 and saves it as a BMP. False with `error`
// naming the file.
bool SaveChartBitmap(QChartView& view, const std::string& path, std::string& error);

// Index of the point of `curve` whose x lies nearest to x.
int NearestPoint(const app::ChartCurve& curve, double x);

}  // namespace tq::ui
