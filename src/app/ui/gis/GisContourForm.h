// "frmGISContour": the contouring options of the map view. "Get data"
// collects the bus values and sets the ramp from them; "Draw" runs our
// contour calculator Dorimble in a private work folder and keeps the folder
// for the map view to read.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/gis/Contour.h"
#include "app/core/gis/MapRules.h"
#include "app/ui/shell/DateField.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QLineEdit;
class QSlider;
class QTemporaryDir;

namespace tq::app {
struct AppContext;
class Prompt;
}  // namespace tq::app

namespace tq::ui {

// The colour ramp legend: horizontal lines every 0.1 of a 0..40 scale, each
// in its band's blended colour; nothing when the ramp has no range. The map
// view and the contouring options draw it alike.
class RampLegend : public QWidget {
public:
    RampLegend(const app::gis::ColorRamp& ramp, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const app::gis::ColorRamp& m_ramp;
};

// Slider positions to values.
double ResolutionOfPosition(int position);
double InfluenceOfPosition(int position);

class GisContourForm : public QDialog {
public:
    GisContourForm(app::AppContext& context, app::Prompt& prompt, app::gis::AreaSelection& selection,
                   int& areaSelectionIndex, QWidget* parent = nullptr);
    ~GisContourForm() override;

    bool GetData();
    bool Draw();
    // "Save" and "Load" of the configuration file.
    bool SaveConfig();
    bool LoadConfig();

    // After Draw: the work folder holding the calculator's result files.
    bool Drawn() const { return m_work != nullptr; }
    std::string WorkFolder() const;
    std::unique_ptr<QTemporaryDir> TakeWorkFolder();
    int Brightness() const;
    double Resolution() const;
    const app::gis::ColorRamp& Ramp() const { return m_ramp; }
    // The unit of the chosen variable ("$/MWh", "MW", ...).
    const std::string& Unit() const { return m_unit; }
    // The calculator; <program folder>/Dorimble unless set.
    std::string program;

private:
    void ShowBreakpoints();
    // The breakpoint takes its box's number (a text that is no number is
    // ignored) and the legend is redrawn.
    void ReadBreakpoint(int breakpoint);
    void PaintSwatches();
    // The colour dialog for breakpoint i (0 Maximum .. 4 Minimum).
    void PickColor(int breakpoint);
    void FillYear();

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::gis::AreaSelection& m_selection;
    int& m_areaIndex;
    app::gis::ColorRamp m_ramp;
    float m_step = 200;  // the breakpoints and their step are single precision
    bool m_dataReady = false;
    bool m_monteCarlo = false;
    std::string m_unit;
    std::unique_ptr<QTemporaryDir> m_work;

    QComboBox* m_variable = nullptr;
    QComboBox* m_year = nullptr;
    QComboBox* m_trial = nullptr;
    QButtonGroup* m_timeOption = nullptr;
    QButtonGroup* m_tou = nullptr;
    DateField* m_date = nullptr;
    QComboBox* m_hour = nullptr;
    DateField* m_start = nullptr;
    DateField* m_end = nullptr;
    std::array<QLineEdit*, 5> m_breaks{};
    QSlider* m_resolution = nullptr;
    QSlider* m_influence = nullptr;
    QSlider* m_fuzzy = nullptr;
    QSlider* m_brightness = nullptr;
    QLabel* m_unitLabel = nullptr;
    QButtonGroup* m_shapes = nullptr;
    std::array<QPushButton*, 5> m_swatches{};
    std::function<void()> m_syncAreas;
    QWidget* m_legend = nullptr;
};

}  // namespace tq::ui
