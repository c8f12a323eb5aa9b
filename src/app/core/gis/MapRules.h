// The drawing rules of the map view: voltage classes and their colours,
// index line widths, label sizes by zoom and the zoom itself.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/core/gis/MapLayers.h"

namespace tq::app::gis {

inline constexpr int kVoltageClasses = 6;
using VoltageChecks = std::array<bool, kVoltageClasses>;

// Class 0 "765 kV Line" (700 kV or more) ... 5 "Below 69 kV Line" (below 70).
int VoltageClass(double kv);
RGBColor VoltageClassColor(int voltageClass);
const char* VoltageClassCaption(int voltageClass);
// 765, 500 and 345 kV checked, the lower classes not.
VoltageChecks DefaultVoltageChecks();

// The colour of a line whose larger end voltage is `maxKv`: its class's
// colour when that class is checked, black for a DC line whatever its
// class, nothing when the line is not drawn.
std::optional<RGBColor> LineColor(double maxKv, bool dcLine, const VoltageChecks& checks);

// Index limited to 0..1 for drawing, and the line width 1 + 2 x index.
double ClampIndex(double index);
double IndexLineWidth(double index);
// "0.0000".
std::string IndexLabel(double index);

// The visible width in miles: degrees x 69.17 x cos(centre latitude).
double ZoomMiles(double widthDegrees, double centreLatitude);
// Font size of the branch layer's labels: 8 up to zoom 150, 6 up to 250,
// 1 up to 350, else 0.5.
double LabelSizeForZoom(double zoom);

// Sets the size of every text feature of `layer` lying inside the visible
// rectangle lon1..lon2, lat1..lat2 by the zoom; returns the texts changed.
// The progress counts the texts found (not told when there are none).
int RefreshLabelSize(MapLayer& layer, double lon1, double lat1, double lon2, double lat2, double zoom,
                     const Progress& progress = {});

// The state and province selection of the contour mask: 51 states (the
// order of the contouring form's boxes, AK ... WY with DC) and 12 provinces
// and territories (NT standing for NU too). An index outside the range is
// ignored.
class AreaSelection {
public:
    static constexpr int kStates = 51;
    static constexpr int kProvinces = 12;
    void Init() { ClearStates(), ClearCanada(); }
    void ClearStates() { m_states.fill(false); }
    void ClearCanada() { m_provinces.fill(false); }
    void SetState(int index) {
        if (index >= 0 && index < kStates) m_states[static_cast<std::size_t>(index)] = true;
    }
    void SetCanada(int index) {
        if (index >= 0 && index < kProvinces) m_provinces[static_cast<std::size_t>(index)] = true;
    }
    void UnsetState(int index) {
        if (index >= 0 && index < kStates) m_states[static_cast<std::size_t>(index)] = false;
    }
    void UnsetCanada(int index) {
        if (index >= 0 && index < kProvinces) m_provinces[static_cast<std::size_t>(index)] = false;
    }
    bool FindState(int index) const {
        return index >= 0 && index < kStates && m_states[static_cast<std::size_t>(index)];
    }
    bool FindCanada(int index) const {
        return index >= 0 && index < kProvinces && m_provinces[static_cast<std::size_t>(index)];
    }

private:
    std::array<bool, kStates> m_states{};
    std::array<bool, kProvinces> m_provinces{};
};

// Shared symbol and label styles.
inline constexpr double kBusSymbolSize = 4.0;
inline constexpr double kOutageSymbolSize = 10.0;
inline constexpr double kIndexLabelSize = 5.0;
inline constexpr double kBusNameSize = 6.0;
inline constexpr RGBColor kNameBackground{255, 255, 128};

}  // namespace tq::app::gis
