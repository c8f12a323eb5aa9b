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

// Shared symbol and label styles.
inline constexpr double kBusSymbolSize = 4.0;
inline constexpr double kOutageSymbolSize = 10.0;
inline constexpr double kIndexLabelSize = 5.0;
inline constexpr double kBusNameSize = 6.0;
inline constexpr RGBColor kNameBackground{255, 255, 128};

}  // namespace tq::app::gis
