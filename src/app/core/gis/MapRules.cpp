/*
 * Turns voltages, indices and the zoom into colours, widths, captions and font sizes. The class
 * number from VoltageClass is the shared key: it indexes the colours, the captions and the check
 * boxes, so their orders must match. Apart from RefreshLabelSize, which edits a layer's texts in
 * place, the functions just compute a value from their arguments.
 */
#include "app/core/gis/MapRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tq::app::gis {

// The first limit reached decides, so the tests must stay in falling order. 345 kV passes 300 and
// gives class 2, 115 kV gives 4, and 69 kV gives 5.
int VoltageClass(double kv) {
    if (kv >= 700) return 0;
    if (kv >= 500) return 1;
    if (kv >= 300) return 2;
    if (kv >= 200) return 3;
    if (kv >= 70) return 4;
    return 5;
}

RGBColor VoltageClassColor(int voltageClass) {
    static constexpr RGBColor colors[kVoltageClasses] = {{0, 255, 0}, {255, 128, 0}, {255, 0, 0},
                                                          {0, 0, 255}, {0, 0, 0},     {255, 255, 0}};
    return colors[std::clamp(voltageClass, 0, kVoltageClasses - 1)];
}

const char* VoltageClassCaption(int voltageClass) {
    static constexpr const char* captions[kVoltageClasses] = {"765 kV Line", "500 kV Line",     "345 kV Line",
                                                              "230 kV Line", "138/115 kV Line", "Below 69 kV Line"};
    return captions[std::clamp(voltageClass, 0, kVoltageClasses - 1)];
}

VoltageChecks DefaultVoltageChecks() { return {true, true, true, false, false, false}; }

std::optional<RGBColor> LineColor(double maxKv, bool dcLine, const VoltageChecks& checks) {
    if (dcLine) return RGBColor{0, 0, 0};
    const int c = VoltageClass(maxKv);
    if (!checks[static_cast<std::size_t>(c)]) return std::nullopt;
    return VoltageClassColor(c);
}

// NaN is tested first because std::clamp would hand it back unchanged.
double ClampIndex(double index) { return std::isnan(index) ? 0.0 : std::clamp(index, 0.0, 1.0); }

// Widths run from 1 to 3: an index of 0.25 gives 1.5, and 4 is limited to 1 and gives 3.
double IndexLineWidth(double index) { return 1.0 + 2.0 * ClampIndex(index); }

std::string IndexLabel(double index) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", ClampIndex(index));
    return buf;
}

double ZoomMiles(double widthDegrees, double centreLatitude) {
    return widthDegrees * 69.17 * std::cos(centreLatitude * std::numbers::pi / 180.0);
}

double LabelSizeForZoom(double zoom) {
    if (zoom <= 150) return 8;
    if (zoom <= 250) return 6;
    if (zoom <= 350) return 1;
    return 0.5;
}

int RefreshLabelSize(MapLayer& layer, double lon1, double lat1, double lon2, double lat2, double zoom,
                     const Progress& progress) {
    const double size = LabelSizeForZoom(zoom);
    // The corners may come in any order; texts on the edge count as inside.
    const double x1 = std::min(lon1, lon2), x2 = std::max(lon1, lon2);
    const double y1 = std::min(lat1, lat2), y2 = std::max(lat1, lat2);
    // Texts are gathered first so that the total is known at the first progress report. The
    // pointers stay valid because the feature vector is not resized in between.
    std::vector<MapFeature*> found;
    for (MapFeature& f : layer.features) {
        if (f.kind != FeatureKind::Text || f.points.empty()) continue;
        const MapPoint& p = f.points.front();
        if (p.x < x1 || p.x > x2 || p.y < y1 || p.y > y2) continue;
        found.push_back(&f);
    }
    const auto total = static_cast<long long>(found.size());
    for (long long i = 0; i < total; ++i) {
        Report(progress, i + 1, total);
        found[static_cast<std::size_t>(i)]->size = size;
    }
    return static_cast<int>(total);
}

}  // namespace tq::app::gis
