// The two modal chart windows: PlotWindow (one y axis, up to ten curves the
// user switches on and off; also histograms, statistics and trial charts)
// and PlotWindow_MultiY (one y axis per variable). In automatic output
// (the request names an output path) a window renders its chart at
// 1000 x 1000, saves it as a BMP there and closes without waiting.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "app/core/results/PlotRequest.h"
#include "app/ui/results/ChartBuilder.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tq::app {
class Prompt;
}

namespace tq::ui {

class ChartWindowBase : public QDialog {
public:
    // Throws std::invalid_argument for a request outside the limits.
    ChartWindowBase(const app::PlotRequest& request, app::Prompt& prompt, QWidget* parent);

    // Shows the window modally and returns when it is closed; in automatic
    // output draws, saves the picture and returns at once. Throws
    // std::runtime_error when the picture cannot be written.
    void Run();

    // Draws the checked curves ("Re-Plot"); with none checked shows the
    // message and keeps the chart as it is.
    void RePlot();
    // A point picked on drawn curve `drawn` (index into DrawnCurves()).
    void PickPoint(int drawn, int point);

    app::ChartLogic& Logic() { return m_logic; }
    QChartView* View() const { return m_view; }
    const std::vector<DrawnCurve>& DrawnCurves() const { return m_drawn; }
    QLabel* TimeLabel() const { return m_time; }
    QLabel* XLabel() const { return m_x; }
    QLabel* YLabel() const { return m_y; }

protected:
    // Builds the window's controls around the chart view.
    virtual void BuildControls() = 0;
    virtual void SyncBoxes() {}
    QWidget* MakeReadout(QWidget* parent);

    app::ChartLogic m_logic;
    app::Prompt& m_prompt;
    QChartView* m_view = nullptr;
    std::vector<DrawnCurve> m_drawn;
    QLabel* m_time = nullptr;
    QLabel* m_x = nullptr;
    QLabel* m_y = nullptr;
    QLineEdit* m_dateStart = nullptr;
    QLineEdit* m_dateEnd = nullptr;
    void Connect();
};

class PlotWindow : public ChartWindowBase {
public:
    PlotWindow(const app::PlotRequest& request, app::Prompt& prompt, QWidget* parent = nullptr);
    QCheckBox* Box(int i) const { return m_boxes[static_cast<std::size_t>(i)]; }
    QPushButton* SelectAllButton() const { return m_selectAll; }
    QPushButton* UnselectAllButton() const { return m_unselectAll; }
    QPushButton* RePlotButton() const { return m_rePlot; }
    QPlainTextEdit* Statistics() const { return m_stat; }

protected:
    void BuildControls() override;
    void SyncBoxes() override;

private:
    std::array<QCheckBox*, app::kMaxCurves> m_boxes{};
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_unselectAll = nullptr;
    QPushButton* m_rePlot = nullptr;
    QPlainTextEdit* m_stat = nullptr;
};

class PlotWindow_MultiY : public ChartWindowBase {
public:
    PlotWindow_MultiY(const app::PlotRequest& request, app::Prompt& prompt, QWidget* parent = nullptr);
    QLabel* Info() const { return m_info; }

protected:
    void BuildControls() override;

private:
    QLabel* m_info = nullptr;
};

// Shows each request in the window it asks for.
class QtChartWindows : public app::ChartWindows {
public:
    QtChartWindows(app::Prompt& prompt, QWidget* parent) : m_prompt(prompt), m_parent(parent) {}
    void Show(const app::PlotRequest& request) override;

private:
    app::Prompt& m_prompt;
    QWidget* m_parent;
};

}  // namespace tq::ui
