// The map view ("frmGIS") and the GIS data collector ("frmGISData"),
// registered with the main window's form openers.
#pragma once

#include <QDialog>

#include <array>
#include <memory>

#include "app/core/gis/Contour.h"
#include "app/core/gis/MapLayers.h"
#include "app/core/gis/MapRules.h"
#include "app/ui/shell/DateField.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QToolButton;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

class MapCanvas;

void RegisterGisForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);

// "Visualization : GIS Presentation": the case's network on the map, with
// the line indices of a run.
class GisForm : public QDialog {
public:
    GisForm(app::AppContext& context, app::Prompt& prompt, QWidget* parent = nullptr);
    ~GisForm() override;

    // "Update": prepares the layers and draws the selected feature.
    void Update();
    // "Clear": takes the drawn layers off the map.
    void Clear();
    // Paints the calculator's result files of `exchangeFolder` as the layer
    // "Contour.tab" (saved in the case folder) and the colour legend of the
    // ramp and unit last chosen. False with its message shown.
    bool ShowContour(const std::string& exchangeFolder, int brightness, double resolution);
    // The map's colour legend of the current ramp, with its maximum and
    // minimum in the current unit when `withValues`.
    void DrawColorLegend(bool withValues);
    // "Contour Map": the contouring options, then the contour when drawn.
    void ContourMap();
    // "Last Result": reopens the layer files of the case folder.
    void LastResult();
    // The hover display at a map point.
    void Hover(double lon, double lat);

    MapCanvas& Canvas() { return *m_canvas; }
    const app::gis::LayerSet& Layers() const { return m_layers; }
    app::gis::AreaSelection& Selection() { return m_selection; }
    // The contouring form's shape option: 0 the whole map, 1 the United
    // States and Canada, 2 the selected states and provinces.
    int& AreaSelectionIndex() { return m_areaSelectionIndex; }
    bool Simulated() const { return m_simulated; }

private:
    void LoadStudy();
    app::gis::VoltageChecks Checks() const;
    void FillYear();
    void RefreshLabelSize();
    void SaveLayers();
    void PressTool(int button);
    void OrderLayers();
    void ShowMask();

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    MapCanvas* m_canvas = nullptr;
    QComboBox* m_feature = nullptr;
    QComboBox* m_year = nullptr;
    QComboBox* m_trial = nullptr;
    DateField* m_start = nullptr;
    DateField* m_end = nullptr;
    DateField* m_mtnStart = nullptr;
    DateField* m_mtnEnd = nullptr;
    class QLineEdit* m_mtnDuration = nullptr;
    QCheckBox* m_showDate = nullptr;
    QCheckBox* m_showBusNameMtn = nullptr;
    QCheckBox* m_showAllDates = nullptr;
    QCheckBox* m_updateIndex = nullptr;
    QCheckBox* m_showValue = nullptr;
    QCheckBox* m_showName = nullptr;
    QCheckBox* m_showLmp = nullptr;
    std::array<QCheckBox*, app::gis::kVoltageClasses> m_kv{};
    std::array<QToolButton*, 5> m_tools{};
    QLabel* m_lon = nullptr;
    QLabel* m_lat = nullptr;
    QLabel* m_refreshing = nullptr;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_hoverId = nullptr;
    QLineEdit* m_hoverValue = nullptr;
    bool m_contourShown = false;
    int m_areaSelectionIndex = 1;
    struct Contour;
    std::unique_ptr<Contour> m_contour;

    bool m_simulated = false;
    bool m_monteCarlo = false;
    struct Study;
    struct Outages;
    std::unique_ptr<Outages> m_outages;
    std::unique_ptr<Study> m_study;
    app::gis::LayerSet m_layers;
    app::gis::AreaSelection m_selection;
    // The contour's colour ramp (the defaults until a contour is drawn),
    // its unit and its legend on the map.
    app::gis::ColorRamp m_ramp;
    std::string m_rampUnit;
    QWidget* m_rampLegend = nullptr;
    QLabel* m_rampMax = nullptr;
    QLabel* m_rampMin = nullptr;
};

}  // namespace tq::ui
