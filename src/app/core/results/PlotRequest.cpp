/*
 * Turns a plot request into what a chart window draws: curves with x values, titles, colours and
 * axis helpers. The ChartLogic constructor rejects requests it cannot draw, sorts duration curves,
 * and fixes the x offset, step and opening check boxes; the other methods rely on that checked
 * request. The boxes select curves in the one-axis window only, as Curves shows every curve in the
 * multi-axis window. PickedTime goes the other way and turns an x position back into a date and
 * hour. The free functions hold the geometry: runs between missing values, axis ranges, tick
 * intervals and bar outlines.
 */
#include "app/core/results/PlotRequest.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "app/core/shell/PublicCalendar.h"

namespace tq::app {

namespace {

// Strips spaces only; a text of nothing but spaces becomes empty, which ShowsTime takes as no
// date.
std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

const std::array<Rgb, kMaxCurves>& CurveColors() {
    static const std::array<Rgb, kMaxCurves> colors = {{{30, 144, 255},
                                                        {255, 0, 0},
                                                        {0, 100, 0},
                                                        {0, 255, 255},
                                                        {176, 48, 96},
                                                        {255, 215, 0},
                                                        {160, 32, 240},
                                                        {0, 255, 127},
                                                        {255, 20, 147},
                                                        {0, 0, 128}}};
    return colors;
}

// Returns half-open index pairs of the runs without missing values: 5, missing, 7, 8 gives (0,1)
// and (2,4).
std::vector<std::pair<int, int>> CurveSegments(const std::vector<double>& y) {
    std::vector<std::pair<int, int>> out;
    int first = -1;
    const int n = static_cast<int>(y.size());
    // Runs one step past the end so that a run reaching the last point is closed too; `i == n` is
    // tested first, which keeps y from being read there.
    for (int i = 0; i <= n; ++i) {
        const bool gap = i == n || y[static_cast<std::size_t>(i)] == static_cast<double>(kMissingValue);
        if (!gap && first < 0) first = i;
        if (gap && first >= 0) {
            out.emplace_back(first, i);
            first = -1;
        }
    }
    return out;
}

// A flat range is widened around `low`, since an axis needs some extent: 50 to 50 becomes 45 to
// 55, and 0 to 0 becomes -1 to 1.
std::pair<double, double> AxisRange(double low, double high) {
    if (low < high) return {low, high};
    const double pad = low == 0 ? 1.0 : std::fabs(low) * 0.1;
    return {low - pad, low + pad};
}

double AxisTickInterval(double span, int maxTicks, double minimum) {
    // Written as a negation so that a NaN span ends here as well, before the logarithm.
    if (!(span > 0) || maxTicks < 1) return std::max(minimum, 1.0);
    // The smallest 1, 2 or 5 times a power of ten that covers the span in at most maxTicks
    // intervals. A span of 8760 with 10 ticks gives raw 876 and power 100; 100, 200 and 500 are
    // too small, so the next power yields 1000. The small tolerance keeps rounding from pushing an
    // exact fit to the next larger step.
    const double raw = span / maxTicks;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (;;) {
        for (double m : {1.0, 2.0, 5.0})
            if (m * power >= raw * (1 - 1e-12)) return std::max(minimum, m * power);
        power *= 10;
    }
}

void SteppedBars(const ChartCurve& curve, double step, std::vector<double>& x, std::vector<double>& y) {
    x.clear();
    y.clear();
    if (curve.x.empty()) return;
    // The outline starts and ends on zero, with two points per bar. Bars at x 0 and 10 with
    // heights 3 and 5 and step 10 give (0,0), (0,3), (10,3), (10,5), (20,5), (20,0).
    x.push_back(curve.x.front());
    y.push_back(0.0);
    for (std::size_t i = 0; i < curve.x.size(); ++i) {
        x.push_back(curve.x[i]);
        y.push_back(curve.y[i]);
        x.push_back(curve.x[i] + step);
        y.push_back(curve.y[i]);
    }
    x.push_back(curve.x.back() + step);
    y.push_back(0.0);
}

ChartLogic::ChartLogic(PlotRequest request) : m_request(std::move(request)) {
    PlotRequest& r = m_request;
    const int n = r.NumPlot();
    if (n < 1 || n > kMaxCurves)
        throw std::invalid_argument("A chart shows 1 to 10 curves, not " + std::to_string(n) + ".");
    const int points = r.DataPoints();
    if (points < 1 || points > kMaxPoints)
        throw std::invalid_argument("A chart shows 1 to 8784 points per curve, not " + std::to_string(points) + ".");
    for (const auto& c : r.curves)
        if (static_cast<int>(c.size()) != points)
            throw std::invalid_argument("Every curve of a chart needs the same number of points.");
    // Missing names and labels become empty texts, so Curves and AxisLabel can index them by any
    // curve number.
    r.names.resize(static_cast<std::size_t>(n));
    r.labels.resize(static_cast<std::size_t>(n));

    // Each curve is sorted on its own, largest first, so the same rank in two curves can come from
    // different hours.
    if (r.sorted)
        for (auto& c : r.curves) std::sort(c.begin(), c.end(), std::greater<float>());

    for (int i = 0; i < n; ++i) m_checked[static_cast<std::size_t>(i)] = true;

    // The same option number means a histogram in the one-axis window and a trial chart in the
    // multi-axis window, so it has to be read together with multiY.
    const bool trial = r.multiY ? r.option == kHistogramChart : r.option == kTrialChart;
    const bool histogram = !r.multiY && r.option == kHistogramChart;
    const bool needsDate = !histogram && !trial;
    const OleDateTime start = ParseDateText(Trimmed(r.dateStart));
    // A duration chart of the one-axis window draws over ranks; every other
    // chart with dates starts its x values at the start date's hour.
    if (needsDate && (!r.sorted || r.multiY) && !start.IsValid())
        throw std::invalid_argument("The chart's start date \"" + r.dateStart + "\" is no date.");

    if (histogram) {
        m_xLabel = r.subTitle;
        m_step = r.step;
        m_offset = r.offset;
        // The return keeps the request's own step and offset from being overwritten by the hourly
        // values below.
        m_checked[1] = false;  // the second curve starts hidden
        return;
    }
    m_step = 1.0;
    if (trial) {
        m_offset = 0.0;
        m_xLabel = r.multiY ? "Trial" : "Number of Trial";
    } else if (r.sorted && !r.multiY) {
        // The one-axis window draws a duration chart over ranks; the
        // multi-axis window keeps the chronological x values.
        m_offset = 1.0;
        m_xLabel = "Duration Hour";
    } else {
        // The hour of the year at which the start day begins, counted from 1: 1 January gives 24 -
        // 23 = 1 and 2 January gives 48 - 23 = 25. PickedTime reads x on the same scale.
        m_offset = GetDayOfYear(start.GetMonth(), start.GetDay(), start.GetYear()) * 24.0 - 23.0;
        m_xLabel = "Hour";
    }
    // Curves 3 to 5 start hidden, so the chart opens with its first three.
    if (!r.multiY && r.option == kStatisticsChart)
        for (int b : {3, 4, 5}) m_checked[static_cast<std::size_t>(b)] = false;
}

std::string ChartLogic::Caption() const {
    return !m_request.multiY && m_request.option == kHistogramChart ? "Tarvolen Plotting: Histogram"
                                                                    : "Tarvolen Plotting: Hourly Report";
}

std::string ChartLogic::Title() const {
    return m_request.multiY ? std::string("Multiple Variable Plotting") : m_request.mainTitle;
}

std::string ChartLogic::SubTitle() const {
    if (m_request.multiY) return m_request.caseName + ", " + m_request.today;
    return m_request.subTitle + ", " + m_request.caseName + ", " + m_request.today;
}

bool ChartLogic::Bars() const {
    return m_request.histogram || (!m_request.multiY && m_request.option == kHistogramChart);
}

bool ChartLogic::ShowsTime(const std::string& dateStart) const {
    // The histogram of the one-axis window and the trial chart of the
    // multi-axis window (both option 3) have no dates.
    return !Trimmed(dateStart).empty() && m_request.option != kHistogramChart;
}

Rgb ChartLogic::Color(int curve) const {
    // The multi-axis window fills only the first four colours: a fifth and
    // further axis is drawn black.
    if (m_request.multiY && curve >= 4) return {0, 0, 0};
    return CurveColors()[static_cast<std::size_t>(std::clamp(curve, 0, kMaxCurves - 1))];
}

void ChartLogic::SetBox(int box, bool checked) {
    if (BoxVisible(box)) m_checked[static_cast<std::size_t>(box)] = checked;
}

void ChartLogic::SelectAll(bool checked) {
    for (int b = 0; b < m_request.NumPlot(); ++b) m_checked[static_cast<std::size_t>(b)] = checked;
}

// Cuts the label before its first parenthesis and keeps the space in front of it: "Load (MW)"
// becomes "Load ".
std::string ChartLogic::AxisLabel(int curve) const {
    const std::string& label = m_request.labels[static_cast<std::size_t>(curve)];
    const auto paren = label.find('(');
    if (m_request.option == kHistogramChart || paren == std::string::npos) return label;
    return label.substr(0, paren);
}

std::optional<std::vector<ChartCurve>> ChartLogic::Curves() const {
    std::vector<ChartCurve> out;
    const int points = m_request.DataPoints();
    for (int k = 0; k < m_request.NumPlot(); ++k) {
        if (!m_request.multiY && !m_checked[static_cast<std::size_t>(k)]) continue;
        ChartCurve c;
        // Hidden curves are skipped, so the position in the result can differ from the curve's
        // number in the request; `source` keeps that number.
        c.source = k;
        c.name = m_request.multiY ? m_request.labels[static_cast<std::size_t>(k)]
                                  : m_request.names[static_cast<std::size_t>(k)];
        if (m_request.multiY) c.axisLabel = AxisLabel(k);
        c.x.reserve(static_cast<std::size_t>(points));
        c.y.reserve(static_cast<std::size_t>(points));
        const auto& values = m_request.curves[static_cast<std::size_t>(k)];
        for (int j = 0; j < points; ++j) {
            c.x.push_back(XValue(j));
            c.y.push_back(values[static_cast<std::size_t>(j)]);
        }
        out.push_back(std::move(c));
    }
    // Happens only in the one-axis window with every box cleared, as the constructor demands at
    // least one curve.
    if (out.empty()) return std::nullopt;
    return out;
}

// An empty result has two meanings, told apart by `warning`: empty when the chart has no dates,
// filled when x lies outside the year. A start text that is no date throws instead.
std::optional<std::string> ChartLogic::PickedTime(double x, const std::string& dateStart,
                                                  std::string& warning) const {
    warning.clear();
    if (!ShowsTime(dateStart)) return std::nullopt;
    const OleDateTime start = ParseDateText(Trimmed(dateStart));
    if (!start.IsValid() || start.GetYear() <= 0)
        throw std::invalid_argument("Type mismatch: '" + dateStart + "' is no date.");
    // Rounds to the nearest whole hour, so 47.6 and 48.4 both pick hour 48. Only the year of the
    // start date matters from here, because x already counts from 1 January.
    const long h = std::lround(x);
    const int year = start.GetYear();
    if (h <= 0 || h > (IsLeapYear(year) ? 8784 : 8760)) {
        warning = OutOfRangeMessage();
        return std::nullopt;
    }
    const int d = GetDayOfHour(h);
    // Hours run from 1 to 24, so hour 48 has remainder 0 and reads 24:00, while hour 49 reads
    // 1:00.
    const int hour = static_cast<int>(h % 24 == 0 ? 24 : h % 24);
    return std::to_string(GetMonthOfDay(d, year)) + "/" + std::to_string(GetDayOfMonth(d, year)) + "/" +
           std::to_string(year) + " " + std::to_string(hour) + ":00";
}

}  // namespace tq::app
