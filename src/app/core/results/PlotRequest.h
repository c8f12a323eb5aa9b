// What a result view hands to a chart window: curves, names, labels,
// titles, the chart option, and the dates of the period; and the chart
// logic both windows share (x values, duration sort, captions and axis
// titles, curve visibility, the time of a picked point). The windows draw
// what this logic gives; views call them through the ChartWindows seam,
// which tests fake.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tq::app {

inline constexpr int kMaxCurves = 10;
inline constexpr int kMaxPoints = 8784;
// A value that splits a curve: no line is drawn through it.
inline constexpr float kMissingValue = -99999.0f;

// Chart options of the single-axis window.
enum PlotOptionCode : int { kHourlyChart = 0, kStatisticsChart = 2, kHistogramChart = 3, kTrialChart = 4 };

struct PlotRequest {
    bool multiY = false;  // PlotWindow_MultiY: one y axis per curve
    // curves[c][p]: point p of curve c; every curve has the same length.
    std::vector<std::vector<float>> curves;
    std::vector<std::string> names;   // legend and check-box captions (PlotWindow)
    std::vector<std::string> labels;  // axis labels (PlotWindow_MultiY)
    std::string mainTitle, subTitle, yLabel;
    std::string plotInfo;  // PlotWindow_MultiY: the line describing the element
    int option = kHourlyChart;
    bool histogram = false;  // bars instead of lines
    float step = 1.0f, offset = 0.0f;  // histogram x values: j x step + offset
    bool sorted = false;     // duration view
    std::string dateStart, dateEnd;  // texts of the date boxes (histogram: smallest and largest value)
    std::string label1 = "From Date: ", label2 = "To Date: ";
    std::string statText;  // histogram statistics
    std::string caseName;
    std::string today;     // short date shown in the subtitle
    // Automatic output: the chart is saved as a 1000 x 1000 BMP here and
    // the window closes at once; empty: the window waits for the user.
    std::string outputPath;

    int NumPlot() const { return static_cast<int>(curves.size()); }
    int DataPoints() const { return curves.empty() ? 0 : static_cast<int>(curves.front().size()); }
};

// The ten curve colours (red, green, blue).
struct Rgb {
    int r, g, b;
};
const std::array<Rgb, kMaxCurves>& CurveColors();

// One drawn curve: its name and colour index (the box it came from), and
// its x and y values.
struct ChartCurve {
    int source = 0;  // 0-based curve of the request
    std::string name;
    std::string axisLabel;  // PlotWindow_MultiY
    std::vector<double> x;
    std::vector<double> y;
};

// Runs of points without the missing value: [first, last) index pairs.
std::vector<std::pair<int, int>> CurveSegments(const std::vector<double>& y);
// A bar chart's outline as a stepped line: each point becomes a bar of
// width `step` starting at its x.
void SteppedBars(const ChartCurve& curve, double step, std::vector<double>& x, std::vector<double>& y);

// The value range an axis shows for data from `low` to `high`: the data's
// own range, or for a flat line (low == high) a band of 10% of the value
// (1 for 0) on either side, so that the line sits in the middle of a
// readable scale.
std::pair<double, double> AxisRange(double low, double high);
// The distance between labelled ticks of an axis over `span`: 1, 2 or 5
// times a power of ten, the smallest giving at most `maxTicks` intervals,
// never below `minimum` (1 for hour axes: ticks stay on whole hours).
double AxisTickInterval(double span, int maxTicks = 8, double minimum = 0.0);

// The logic of one showing of a chart window.
class ChartLogic {
public:
    // Validates the request (1..10 curves, 1..8784 points, names/labels of
    // each curve) and prepares the showing: sorts curves of a duration view
    // in descending order, works out captions, x labels, x step and offset
    // and which curve boxes start checked. Throws std::invalid_argument
    // naming what is wrong.
    explicit ChartLogic(PlotRequest request);

    const PlotRequest& Request() const { return m_request; }
    std::string Caption() const;         // "Tarvolen Plotting: Hourly Report" / ": Histogram"
    const std::string& XLabel() const { return m_xLabel; }
    std::string Title() const;           // chart title
    std::string SubTitle() const;        // chart subtitle
    double XStep() const { return m_step; }
    double XOffset() const { return m_offset; }
    double XValue(int point) const { return point * m_step + m_offset; }
    bool Bars() const;
    bool ShowStatistics() const { return !m_request.multiY && m_request.option == kHistogramChart; }
    bool ShowDates() const { return m_request.multiY || m_request.option != kHistogramChart; }
    // A picked point shows its time: the start date box (dateStart, as it
    // reads now) is not empty and the chart is no option-3 chart.
    bool ShowsTime(const std::string& dateStart) const;
    // The colour of curve (or axis) k.
    Rgb Color(int curve) const;

    // Curve boxes 0..9: visible (and enabled) for the request's curves.
    bool BoxVisible(int box) const { return box >= 0 && box < m_request.NumPlot(); }
    bool BoxChecked(int box) const { return BoxVisible(box) && m_checked[static_cast<std::size_t>(box)]; }
    void SetBox(int box, bool checked);
    // "Select All" / "Unselect All": boxes 0..NumPlot-1 only, no redraw.
    void SelectAll(bool checked);

    // The curves to draw. nullopt when no box is checked (the window then
    // shows NoCurveMessage() and keeps the curves it has).
    std::optional<std::vector<ChartCurve>> Curves() const;
    static const char* NoCurveMessage() { return "You must select at least one checkbox."; }
    // The axis label of curve k of the multi-axis window: the label up to
    // its first "(" (trial charts keep the whole label).
    std::string AxisLabel(int curve) const;

    // The time shown for a picked x value, reading the start date box's
    // text dateStart: the text for the time label, or nullopt when none is
    // shown (an empty box, option-3 charts); `warning` is set (and nullopt
    // returned) when x is not an hour of the start date's year. Throws when
    // the text is no date. Without dateStart: the request's start date.
    std::optional<std::string> PickedTime(double x, const std::string& dateStart, std::string& warning) const;
    std::optional<std::string> PickedTime(double x, std::string& warning) const {
        return PickedTime(x, m_request.dateStart, warning);
    }
    static const char* OutOfRangeMessage() { return "The hour of year is out of range. Please correct."; }

private:
    PlotRequest m_request;
    std::array<bool, kMaxCurves> m_checked{};
    std::string m_xLabel;
    double m_step = 1.0, m_offset = 0.0;
};

// The seam through which views show charts. The desktop application shows
// the modal windows; tests record the requests.
class ChartWindows {
public:
    virtual ~ChartWindows() = default;
    // Returns when the window is closed (at once in automatic output, after
    // the picture is written). Throws std::runtime_error when the picture
    // cannot be written.
    virtual void Show(const PlotRequest& request) = 0;
};

// Keeps every request shown (tests, and views that run without windows).
class RecordedChartWindows : public ChartWindows {
public:
    void Show(const PlotRequest& request) override { shown.push_back(request); }
    std::vector<PlotRequest> shown;
};

}  // namespace tq::app
