// The chart windows on Qt Charts: automatic output, curve boxes, re-plot,
// point picking, histogram and multi-axis charts, and their screenshots.
#include <filesystem>
#include <fstream>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtCharts/QValueAxis>
#include <gtest/gtest.h>

#include "../Screenshot.h"
#include "app/prompt/Prompt.h"
#include "app/ui/results/PlotWindow.h"

namespace tq::ui {
namespace {

// Builds a request for an hourly line chart; callers then change single fields for their case.
// Curve c swings 8 either side of 30 + 10 * c, so curve 0 starts at 30 and curve 2 at 50, and each
// has its own frequency. The name table has ten entries, so curves must not exceed 10. The labels
// and the output path are left for the caller to set.
app::PlotRequest Curves(int curves, int points, const std::string& start = "1/1/2015") {
    app::PlotRequest r;
    const char* names[] = {"Bus 101", "Bus 102", "Bus 205", "D", "E", "F", "G", "H", "I", "J"};
    for (int c = 0; c < curves; ++c) {
        r.curves.emplace_back();
        for (int p = 0; p < points; ++p)
            r.curves.back().push_back(static_cast<float>(30 + 10 * c + 8 * std::sin(p * (0.26 + 0.05 * c))));
        r.names.push_back(names[c]);
    }
    r.mainTitle = r.yLabel = "LMP ($/MWh)";
    r.subTitle = "No Aggregation";
    r.dateStart = start;
    // The end date does not follow start or points: a request that starts on 12/31/2015 still
    // carries this one.
    r.dateEnd = "1/31/2015";
    r.caseName = "Demo";
    // A fixed day keeps the request the same whenever the tests run.
    r.today = "12/14/2026";
    return r;
}

struct BmpSize {
    bool bm = false;
    std::int32_t width = 0, height = 0;
};

// Reads just enough of a bitmap to check its kind and size. In the BMP layout the width is a
// 4-byte little-endian number at byte 18 and the height follows at 22, so 26 bytes are enough. The
// copies take the bytes as they stand and so expect a little-endian machine.
BmpSize ReadBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Zeroed first, so a missing file gives bm false and a size of 0 by 0 instead of stray values.
    char head[26] = {};
    in.read(head, sizeof head);
    BmpSize s;
    s.bm = head[0] == 'B' && head[1] == 'M';
    std::memcpy(&s.width, head + 18, 4);
    std::memcpy(&s.height, head + 22, 4);
    // A BMP whose rows run from top to bottom stores its height as a negative number.
    s.height = std::abs(s.height);
    return s;
}

// Only makes a path and creates nothing. The process id keeps test runs side by side apart, but
// the same name within one process gives the same path, so callers pass different names and remove
// their files.
std::string TempFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("tq_plot_" + std::to_string(::getpid()) + "_" + name)).string();
}

TEST(PlotWindowUi, AutomaticOutputWritesA1000By1000BitmapWithoutWaiting) {
    app::ScriptedPrompt prompt;
    QtChartWindows windows(prompt, nullptr);
    for (bool multi : {false, true}) {
        app::PlotRequest r = Curves(3, 744);
        r.multiY = multi;
        // One label for each of the three curves; the single-axis round gets them too.
        r.labels = {"LMP ($/MWh)", "Load (MW)", "Delivery Factor"};
        r.outputPath = TempFile(multi ? "multi.bmp" : "single.bmp");
        windows.Show(r);  // returns without input
        const BmpSize s = ReadBmp(r.outputPath);
        EXPECT_TRUE(s.bm);
        EXPECT_EQ(s.width, 1000);
        EXPECT_EQ(s.height, 1000);
        QImage image(QString::fromStdString(r.outputPath));
        // Something besides the background was drawn.
        int coloured = 0;
        // Every fifth pixel both ways gives 200 * 200 = 40000 samples, of which more than 500 must
        // differ from white.
        for (int y = 0; y < 1000; y += 5)
            for (int x = 0; x < 1000; x += 5)
                if (image.pixelColor(x, y) != QColor(Qt::white)) ++coloured;
        EXPECT_GT(coloured, 500);
        std::filesystem::remove(r.outputPath);
    }
    EXPECT_TRUE(prompt.Messages().empty());
    app::PlotRequest bad = Curves(1, 24);
    // The folder does not exist, so the bitmap cannot be written, and Show must report that by
    // throwing.
    bad.outputPath = "/no/such/folder/x.bmp";
    EXPECT_THROW(windows.Show(bad), std::runtime_error);
}

TEST(PlotWindowUi, BoxesSelectAllAndRePlot) {
    app::ScriptedPrompt prompt;
    PlotWindow w(Curves(3, 48), prompt);
    EXPECT_EQ(w.windowTitle(), "Tarvolen Plotting: Hourly Report");
    EXPECT_EQ(w.findChild<QPushButton*>("cmdSelectAll"), w.SelectAllButton());
    EXPECT_EQ(w.findChild<QPushButton*>("cmdRePlot"), w.RePlotButton());
    EXPECT_NE(w.findChild<QPushButton*>("cmdClose"), nullptr);
    EXPECT_EQ(w.findChild<QLabel*>("Label1")->text(), "From Date: ");
    for (int i = 0; i < app::kMaxCurves; ++i) {
        // The window is never shown here, so isVisible would be false for every box. isVisibleTo
        // asks whether the box would appear once the window does. Boxes without a curve exist but
        // stay hidden and unchecked.
        EXPECT_EQ(w.Box(i)->isVisibleTo(&w), i < 3) << i;
        EXPECT_EQ(w.Box(i)->isChecked(), i < 3) << i;
    }
    EXPECT_EQ(w.Box(2)->text(), "Bus 205");
    w.UnselectAllButton()->click();
    for (int i = 0; i < app::kMaxCurves; ++i) EXPECT_FALSE(w.Box(i)->isChecked());
    w.SelectAllButton()->click();
    // Select-all must check only the boxes that have a curve, or a re-plot would ask for curves 3
    // and up, which the request lacks.
    for (int i = 0; i < app::kMaxCurves; ++i) EXPECT_EQ(w.Box(i)->isChecked(), i < 3) << i;
    EXPECT_EQ(w.DrawnCurves().size(), 3u);  // no redraw yet
    w.UnselectAllButton()->click();
    // With no box checked the re-plot stops at one message and leaves the old chart in place.
    w.RePlotButton()->click();
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"You must select at least one checkbox."});
    EXPECT_EQ(w.DrawnCurves().size(), 3u);  // curves kept
    EXPECT_EQ(w.View()->chart()->series().size(), 3);
    w.Box(1)->setChecked(true);
    w.RePlotButton()->click();
    // DrawnCurves holds only what is drawn, so its index 0 is now the curve of box 1. The colour
    // goes by the place in the request, not in this list. The size is asserted because the next
    // line indexes into it.
    ASSERT_EQ(w.DrawnCurves().size(), 1u);
    EXPECT_EQ(w.DrawnCurves()[0].series[0]->color(), QColor(255, 0, 0));  // keeps its colour
}

TEST(PlotWindowUi, PickedPoints) {
    app::ScriptedPrompt prompt;
    PlotWindow w(Curves(1, 48), prompt);
    // Points count from 0 but hours from 1: point 23 is hour 24, shown as 24:00 of the same day
    // and not as 0:00 of the next.
    w.PickPoint(0, 23);
    EXPECT_EQ(w.XLabel()->text(), "24");
    EXPECT_EQ(w.TimeLabel()->text(), "1/1/2015 24:00");
    app::PlotRequest late = Curves(1, 48, "12/31/2015");
    PlotWindow out(late, prompt);
    // 12/31 is day 365, so its first hour is 364 * 24 + 1 = 8737 and point 47 is 8737 + 47 = 8784,
    // past the 8760 hours of 2015.
    out.PickPoint(0, 47);  // x 8784 in 2015
    EXPECT_EQ(prompt.Messages().back(), "The hour of year is out of range. Please correct.");
    out.PickPoint(0, 0);
    EXPECT_EQ(out.TimeLabel()->text(), "12/31/2015 1:00");
    out.PickPoint(0, 47);
    EXPECT_EQ(out.TimeLabel()->text(), "12/31/2015 1:00");  // the time kept
    app::PlotRequest sorted = Curves(1, 48);
    sorted.sorted = true;
    PlotWindow rank(sorted, prompt);
    rank.PickPoint(0, 5);
    EXPECT_EQ(rank.XLabel()->text(), "6");
    EXPECT_EQ(rank.TimeLabel()->text(), "1/1/2015 6:00");  // x read as an hour of the year
    // The values read as a Single's text.
    app::PlotRequest large = Curves(1, 2);
    // A float holds this as 123456792; cut to seven digits it reads 1.234568E+08. In the same way
    // 0.1f reads 0.1, without the digits of its rounding error.
    large.curves[0][1] = 123456789.0f;
    large.curves[0][0] = 0.1f;
    PlotWindow big(large, prompt);
    big.PickPoint(0, 1);
    EXPECT_EQ(big.YLabel()->text(), "1.234568E+08");
    big.PickPoint(0, 0);
    EXPECT_EQ(big.YLabel()->text(), "0.1");
    // The date boxes are the user's to edit; a pick reads the start box as
    // it stands: another year, an empty box (no time), a text that is no date.
    for (QLineEdit* box : {w.findChild<QLineEdit*>("DateStart"), w.findChild<QLineEdit*>("DateEnd")})
        EXPECT_FALSE(box->isReadOnly());
    auto* start = w.findChild<QLineEdit*>("DateStart");
    // Only the year of the box counts in a pick. The point keeps its x of 24 from the request, so
    // the time is hour 24 of 2016 and not a time on 3/1.
    start->setText("3/1/2016");
    w.PickPoint(0, 23);
    EXPECT_EQ(w.TimeLabel()->text(), "1/1/2016 24:00");
    start->setText("  ");
    w.PickPoint(0, 0);
    EXPECT_EQ(w.TimeLabel()->text(), "1/1/2016 24:00");  // no time worked out
    EXPECT_EQ(w.XLabel()->text(), "1");
    start->setText("someday");
    w.PickPoint(0, 0);
    // rfind with position 0 tests for a prefix, so the rest of the message may vary. The time
    // label keeps its last good text.
    EXPECT_EQ(prompt.Messages().back().rfind("Err=Type mismatch", 0), 0u) << prompt.Messages().back();
    EXPECT_EQ(w.TimeLabel()->text(), "1/1/2016 24:00");
}

// The axes read as a user expects: hour ticks on round hours, a flat
// line in the middle of a readable scale; a clicked point reads out, a hovered one does not.
TEST(PlotWindowUi, AxesOfRoundHoursAndAFlatLineAndTheHoveredPoint) {
    app::ScriptedPrompt prompt;
    struct Case {
        int points;
        float flat;  // 0: the sine curves
        double interval;
    };
    // The interval grows with the number of hours: 24 points give steps of 5, 72 give 10 and 8760
    // give 2000. The flat line must not change the hour axis.
    for (const Case& c : {Case{72, 0, 10}, Case{72, 400, 10}, Case{24, 0, 5}, Case{8760, 0, 2000}}) {
        SCOPED_TRACE(c.points);
        app::PlotRequest r = Curves(1, c.points);
        if (c.flat != 0) std::fill(r.curves[0].begin(), r.curves[0].end(), c.flat);
        PlotWindow w(r, prompt);
        auto* x = static_cast<QValueAxis*>(w.View()->chart()->axes(Qt::Horizontal).front());
        // Dynamic ticks fall on the anchor plus multiples of the interval. With anchor 0 and
        // interval 10 they land on 10, 20, 30 wherever the axis itself begins.
        EXPECT_EQ(x->tickType(), QValueAxis::TicksDynamic);
        EXPECT_EQ(x->tickInterval(), c.interval);
        EXPECT_EQ(x->tickAnchor(), 0.0);
        if (c.flat != 0) {
            auto* y = static_cast<QValueAxis*>(w.View()->chart()->axes(Qt::Vertical).front());
            // A constant curve has no height of its own to scale by. The axis must leave at least
            // 40 on both sides of 400 yet span less than 200.
            EXPECT_LE(y->min(), 360.0);
            EXPECT_GE(y->max(), 440.0);
            EXPECT_LT(y->max() - y->min(), 200.0);
        }
    }
    // Only a click picks a point: pointing at a curve changes nothing.
    PlotWindow w(Curves(1, 48), prompt);
    // The series signals are emitted directly, so no mouse or shown window is needed. Until a pick
    // the labels hold their starting texts, 0 and empty.
    emit w.DrawnCurves()[0].series[0]->hovered(QPointF(3.2, 0), true);
    EXPECT_EQ(w.XLabel()->text(), "0");
    EXPECT_EQ(w.TimeLabel()->text(), "");
    // A click rarely hits a point exactly: x 3.2 must be read as hour 3, even with y 0 well away
    // from the curve.
    emit w.DrawnCurves()[0].series[0]->clicked(QPointF(3.2, 0));
    EXPECT_EQ(w.XLabel()->text(), "3");
    EXPECT_EQ(w.TimeLabel()->text(), "1/1/2015 3:00");
    EXPECT_TRUE(prompt.Messages().empty());
    PlotWindow late(Curves(1, 48, "12/31/2015"), prompt);
    // The x label still takes the picked hour; only the time fails. The message list was empty
    // before, so exactly one entry is expected.
    emit late.DrawnCurves()[0].series[0]->clicked(QPointF(8784, 0));  // out of the year
    EXPECT_EQ(late.XLabel()->text(), "8784");
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"The hour of year is out of range. Please correct."});
}

// Turns the hourly request into a histogram of 20 bins. The date fields carry the value range
// here: the first bin starts at 10 and the last at 10 + 19 * 2.5 = 57.5. The second curve is the
// accumulated one.
app::PlotRequest Histogram() {
    app::PlotRequest r = Curves(2, 20);
    r.option = app::kHistogramChart;
    r.step = 2.5f;
    r.offset = 10.0f;
    r.names = {"Probability Density", "Probability Accumulated"};
    r.mainTitle = "Histogram of Monte Carlo Simulation";
    r.yLabel = "Percentage (%)";
    r.subTitle = "LMP ($/MWh)";
    r.dateStart = "10";
    r.dateEnd = "57.5";
    r.statText = "Mean: 31.2\nStandard deviation: 4.1";
    return r;
}

TEST(PlotWindowUi, HistogramBarsStartAtTheOffset) {
    app::ScriptedPrompt prompt;
    PlotWindow w(Histogram(), prompt);
    EXPECT_EQ(w.windowTitle(), "Tarvolen Plotting: Histogram");
    // The accumulated curve starts unchecked, so just one curve is drawn at first.
    EXPECT_FALSE(w.Box(1)->isChecked());
    EXPECT_TRUE(w.Statistics()->isVisibleTo(&w));
    EXPECT_FALSE(w.Statistics()->isReadOnly());  // a text box like the date boxes
    ASSERT_EQ(w.DrawnCurves().size(), 1u);
    const auto points = w.DrawnCurves()[0].series[0]->points();
    // The outline has more than one point per bar: index 1 lies at the offset, and index 3 one
    // step on, at 10 + 2.5.
    EXPECT_EQ(points[1].x(), 10.0);
    EXPECT_EQ(points[3].x(), 12.5);
    // The next default window is an hourly line chart.
    PlotWindow next(Curves(1, 24), prompt);
    EXPECT_EQ(next.windowTitle(), "Tarvolen Plotting: Hourly Report");
    EXPECT_EQ(next.DrawnCurves()[0].series[0]->points().size(), 24);
}

TEST(PlotWindowUi, MultiAxisChartHasOneAxisPerCurveInFourColours) {
    app::ScriptedPrompt prompt;
    app::PlotRequest r = Curves(5, 168);
    r.multiY = true;
    r.labels = {"LMP ($/MWh)", "Load (MW)", "LMP - Congestion ($/MWh)", "LMP - Loss ($/MWh)", "Delivery Factor"};
    r.plotInfo = "Bus 101, BUS A, 138 kV";
    PlotWindow_MultiY w(r, prompt);
    const auto axes = w.View()->chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 5);
    // The axis title drops the unit in brackets but keeps the blank before it. A label without
    // brackets is used whole.
    EXPECT_EQ(axes[0]->titleText(), "LMP ");
    EXPECT_EQ(axes[1]->titleText(), "Load ");
    EXPECT_EQ(axes[4]->titleText(), "Delivery Factor");
    EXPECT_EQ(static_cast<QValueAxis*>(axes[3])->labelsColor(), QColor(0, 255, 255));
    EXPECT_EQ(static_cast<QValueAxis*>(axes[4])->labelsColor(), QColor(0, 0, 0));  // four colours only
    EXPECT_EQ(w.Info()->text(), "Bus 101, BUS A, 138 kV");
    // This window's object names differ from those of PlotWindow, even in case (cmdReplot against
    // cmdRePlot), and findChild matches names exactly.
    EXPECT_NE(w.findChild<QPushButton*>("cmdReplot"), nullptr);
    EXPECT_EQ(w.findChild<QPushButton*>("Command1")->text(), "Close");
}

TEST(PlotWindowUi, LongCurvesKeepTheirExtremesAndPicksUseEveryPoint) {
    app::ScriptedPrompt prompt;
    app::PlotRequest r = Curves(1, 8784, "1/1/2016");
    // Two neighbouring spikes, one up and one down. At most 2000 of the 8784 points are drawn, so
    // taking every nth point would lose at least one of them.
    r.curves[0][4321] = 500.0f;
    r.curves[0][4322] = -50.0f;
    PlotWindow w(r, prompt);
    const auto points = w.DrawnCurves()[0].series[0]->points();
    EXPECT_LE(points.size(), 2000);
    double hi = -1e9, lo = 1e9;
    for (const QPointF& p : points) hi = std::max(hi, p.y()), lo = std::min(lo, p.y());
    EXPECT_EQ(hi, 500.0);
    EXPECT_EQ(lo, -50.0);
    // The index counts in the full request and not in the thinned series, so point 4321 still
    // reads 500 at hour 4322.
    w.PickPoint(0, 4321);
    EXPECT_EQ(w.YLabel()->text(), "500");
    EXPECT_EQ(w.XLabel()->text(), "4322");
}

TEST(PlotWindowUi, EmbeddedChartOfARequest) {
    QWidget host;
    // The host becomes the parent of the view and deletes it when the test ends, so the test must
    // not delete it.
    QChartView* view = BuildEmbeddedChart(Curves(2, 48), &host);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent(), &host);
    EXPECT_EQ(view->chart()->series().size(), 2);
    EXPECT_EQ(view->chart()->axes(Qt::Horizontal).front()->titleText(), "Hour");
    app::PlotRequest bad = Curves(1, 8);
    // A request without curves is refused with an exception before there is a view to return.
    bad.curves.clear();
    EXPECT_THROW(BuildEmbeddedChart(bad, &host), std::invalid_argument);
}

TEST(PlotWindowUi, Screenshot_PlotWindowHourlyThreeCurves) {
    app::ScriptedPrompt prompt;
    // 744 points are 31 * 24 hours, which matches the dates 1/1 to 1/31 in the request.
    PlotWindow w(Curves(3, 744), prompt);
    ShowForScreenshot(w, "PlotWindow_Hourly");
    w.close();
}

TEST(PlotWindowUi, Screenshot_PlotWindowHistogram) {
    app::ScriptedPrompt prompt;
    PlotWindow w(Histogram(), prompt);
    ShowForScreenshot(w, "PlotWindow_Histogram");
    w.close();
}

TEST(PlotWindowUi, Screenshot_PlotWindowMultiYFiveAxes) {
    app::ScriptedPrompt prompt;
    // 168 points are one week of hours; five curves need five labels, one for each axis.
    app::PlotRequest r = Curves(5, 168);
    r.multiY = true;
    r.labels = {"LMP ($/MWh)", "Load (MW)", "LMP - Congestion ($/MWh)", "LMP - Loss ($/MWh)", "Delivery Factor"};
    r.plotInfo = "Bus 101, BUS A, 138 kV";
    PlotWindow_MultiY w(r, prompt);
    ShowForScreenshot(w, "PlotWindow_MultiY");
    w.close();
}

}  // namespace
}  // namespace tq::ui
