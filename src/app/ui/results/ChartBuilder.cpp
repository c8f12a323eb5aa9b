/*
 * Turns a plot request into a Qt chart and that chart into a picture. The chart logic supplies
 * curves, labels and colours; the fill step clears the chart, splits each curve into runs of
 * points, thins long runs and adds them as line series, then sets the axis ranges from the points
 * it met. The curves it returns keep pointers to series the chart owns, so they hold until the
 * chart is filled again or destroyed. Saving lays the live chart out at picture size for a moment
 * and then puts its old geometry back.
 */
#include "app/ui/results/ChartBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include "common/ReplaceFile.h"

namespace tq::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A chart is at most about a thousand pixels wide: a long run of points is
// drawn through the lowest and highest point (in their order) of each of
// 1000 runs of consecutive points, which draws the same picture.
constexpr int kDrawBuckets = 1000;

// Appends points a up to but not including b to out. Up to 2000 points are copied unchanged, so
// each bucket of a longer run holds at least two points and none is empty.
void AppendDecimated(const std::vector<double>& xs, const std::vector<double>& ys, int a, int b, QList<QPointF>& out) {
    const int n = b - a;
    if (n <= 2 * kDrawBuckets) {
        for (int i = a; i < b; ++i) out.append(QPointF(xs[static_cast<std::size_t>(i)], ys[static_cast<std::size_t>(i)]));
        return;
    }
    for (int k = 0; k < kDrawBuckets; ++k) {
        // The product is taken in 64 bits because 3,000,000 points times 1000 would overflow an
        // int. Buckets meet without gap or overlap: with n = 2500 the first covers offsets 0 to 1
        // and the second 2 to 4.
        const int first = a + static_cast<int>(static_cast<long long>(n) * k / kDrawBuckets);
        const int last = a + static_cast<int>(static_cast<long long>(n) * (k + 1) / kDrawBuckets) - 1;
        int lo = first, hi = first;
        for (int i = first; i <= last; ++i) {
            if (ys[static_cast<std::size_t>(i)] < ys[static_cast<std::size_t>(lo)]) lo = i;
            if (ys[static_cast<std::size_t>(i)] > ys[static_cast<std::size_t>(hi)]) hi = i;
        }
        // Index order keeps the line running forward in x. In a flat bucket both picks are the
        // same index, and the point is added once.
        const int picks[2] = {std::min(lo, hi), std::max(lo, hi)};
        int previous = -1;
        for (int i : picks) {
            if (i == previous) continue;
            out.append(QPointF(xs[static_cast<std::size_t>(i)], ys[static_cast<std::size_t>(i)]));
            previous = i;
        }
    }
}

}  // namespace

std::vector<DrawnCurve> FillChart(QChart& chart, const app::ChartLogic& logic,
                                  const std::vector<app::ChartCurve>& curves) {
    // This deletes the series, so pointers from an earlier fill dangle from here on.
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        // removeAxis hands ownership back to the caller, so the axis has to be deleted here.
        delete axis;
    }
    // The title is rendered as HTML, so the texts are escaped; otherwise a < or & in a name would
    // be read as markup.
    chart.setTitle("<b>" + Q(logic.Title()).toHtmlEscaped() + "</b><br><small>" +
                   Q(logic.SubTitle()).toHtmlEscaped() + "</small>");
    const bool multi = logic.Request().multiY;
    auto* xAxis = new QValueAxis(&chart);
    xAxis->setTitleText(Q(logic.XLabel()));
    xAxis->setLabelFormat("%g");
    chart.addAxis(xAxis, Qt::AlignBottom);
    QValueAxis* yAxis = nullptr;
    if (!multi) {
        yAxis = new QValueAxis(&chart);
        yAxis->setTitleText(Q(logic.Request().yLabel));
        chart.addAxis(yAxis, Qt::AlignLeft);
    }
    // The limits start inverted, so min <= max later holds only if at least one point was seen.
    double xMin = std::numeric_limits<double>::max(), xMax = std::numeric_limits<double>::lowest();
    double allMin = std::numeric_limits<double>::max(), allMax = std::numeric_limits<double>::lowest();
    std::vector<DrawnCurve> drawn;
    int axisIndex = 0;
    for (const app::ChartCurve& c : curves) {
        DrawnCurve d;
        d.curve = c;
        const app::Rgb rgb = logic.Color(c.source);
        const QColor color(rgb.r, rgb.g, rgb.b);
        double yMin = std::numeric_limits<double>::max(), yMax = std::numeric_limits<double>::lowest();
        QValueAxis* axis = yAxis;
        if (multi) {
            axis = new QValueAxis(&chart);
            axis->setTitleText(Q(c.axisLabel));
            axis->setLinePenColor(color);
            axis->setLabelsColor(color);
            axis->setTitleBrush(color);
            chart.addAxis(axis, axisIndex++ % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
        }
        std::vector<double> xs = c.x, ys = c.y;
        // For bars the missing values are dropped first and the outline is built from the
        // remaining points. The result is drawn as one run, while a line breaks at each gap and
        // gets one series per segment.
        if (logic.Bars()) {
            app::ChartCurve bars = c;
            std::vector<std::pair<int, int>> keep = app::CurveSegments(c.y);
            bars.x.clear();
            bars.y.clear();
            for (auto [a, b] : keep)
                for (int i = a; i < b; ++i) {
                    bars.x.push_back(c.x[static_cast<std::size_t>(i)]);
                    bars.y.push_back(c.y[static_cast<std::size_t>(i)]);
                }
            app::SteppedBars(bars, logic.XStep(), xs, ys);
        }
        const auto segments = logic.Bars() ? std::vector<std::pair<int, int>>{{0, static_cast<int>(xs.size())}}
                                           : app::CurveSegments(ys);
        bool first = true;
        for (auto [a, b] : segments) {
            auto* series = new QLineSeries(&chart);
            QList<QPointF> points;
            points.reserve(std::min(b - a, 2 * kDrawBuckets));
            // The ranges come from the full data, since thinning may leave out the first or last x
            // of a run.
            for (int i = a; i < b; ++i) {
                const double x = xs[static_cast<std::size_t>(i)], y = ys[static_cast<std::size_t>(i)];
                xMin = std::min(xMin, x), xMax = std::max(xMax, x);
                yMin = std::min(yMin, y), yMax = std::max(yMax, y);
            }
            AppendDecimated(xs, ys, a, b, points);
            series->replace(points);
            series->setName(Q(c.name));
            QPen pen(color);
            pen.setWidthF(1.0);  // a one-pixel pen takes the painter's fast line path
            series->setPen(pen);
            // The series must be in the chart before it can be attached to an axis or has a legend
            // marker.
            chart.addSeries(series);
            series->attachAxis(xAxis);
            series->attachAxis(axis);
            // The segments of a curve share its name, so only the first keeps its legend entry.
            if (!first)
                for (QLegendMarker* m : chart.legend()->markers(series)) m->setVisible(false);
            first = false;
            d.series.push_back(series);
        }
        // A curve without points leaves its axis at the default range.
        if (multi && yMin <= yMax) {
            const auto [lo, hi] = app::AxisRange(yMin, yMax);
            axis->setRange(lo, hi);
            axis->applyNiceNumbers();
        }
        allMin = std::min(allMin, yMin), allMax = std::max(allMax, yMax);
        drawn.push_back(std::move(d));
    }
    // The shared axis spans all curves together; it is null when each curve has its own.
    if (yAxis && allMin <= allMax) {
        const auto [lo, hi] = app::AxisRange(allMin, allMax);
        yAxis->setRange(lo, hi);
        yAxis->applyNiceNumbers();
    }
    if (xMin <= xMax) {
        const auto [lo, hi] = app::AxisRange(xMin, xMax);
        xAxis->setRange(lo, hi);
        // Labelled ticks at round values (whole hours on an hour axis).
        xAxis->setTickType(QValueAxis::TicksDynamic);
        // Ticks are counted from 0, not from the range's start: an interval of 6 over 0 to 24
        // labels 0, 6, 12, 18 and 24.
        xAxis->setTickAnchor(0);
        xAxis->setTickInterval(app::AxisTickInterval(hi - lo, 8, logic.XStep() > 0 ? logic.XStep() : 0.0));
    }
    // With several y axes, the coloured axis titles tell the curves apart instead of the legend.
    chart.legend()->setVisible(!multi);
    chart.legend()->setAlignment(Qt::AlignBottom);
    return drawn;
}

QChartView* BuildEmbeddedChart(const app::PlotRequest& request, QWidget* parent) {
    const app::ChartLogic logic(request);
    auto* chart = new QChart;
    // Without curves the view shows an empty chart, with no title or axes.
    if (const auto curves = logic.Curves()) FillChart(*chart, logic, *curves);
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

bool SaveChartBitmap(QChartView& view, const std::string& path, std::string& error) {
    // The chart is laid out at the picture's size in its scene and the
    // scene rendered, so the view need not be shown (offscreen works).
    const QRectF area(0, 0, 1000, 1000);
    QImage image(1000, 1000, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels. A view without a chart is saved as this plain white
    // picture.
    image.fill(Qt::white);
    if (QChart* chart = view.chart()) {
        const QRectF before = chart->geometry();
        chart->setGeometry(area);
        // The new geometry takes effect through posted events, so they must run before rendering.
        // Other pending events are handled here too, so unrelated slots may run during the call.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        view.scene()->render(&painter, area, area);
        painter.end();
        chart->setGeometry(before);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory first, so a failed encoding never touches the output file.
    if (!image.save(&buffer, "BMP")) {
        error = "Can't write the chart picture " + path + ".";
        return false;
    }
    try {
        WriteOutputFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception& e) {
        error = "Can't write the chart picture " + path + ": " + e.what();
        return false;
    }
    return true;
}

// Needs x in ascending order for the binary search. Returns -1 for an empty curve and the last
// index when x lies beyond the final point.
int NearestPoint(const app::ChartCurve& curve, double x) {
    if (curve.x.empty()) return -1;
    const auto it = std::lower_bound(curve.x.begin(), curve.x.end(), x);
    if (it == curve.x.end()) return static_cast<int>(curve.x.size()) - 1;
    const auto i = static_cast<int>(it - curve.x.begin());
    // The search found the first point at or after x, so only its left neighbour can be nearer. A
    // tie goes left: for points 1, 2, 4 and x = 3 the result is index 1.
    if (i > 0 && std::abs(curve.x[static_cast<std::size_t>(i - 1)] - x) <= std::abs(*it - x)) return i - 1;
    return i;
}

}  // namespace tq::ui
