// The map's layer model: ordered, named layers of line, symbol, text and
// region features that keep their styles. Coordinates are degrees (x the
// longitude, y the latitude). Position 1 is the top layer: it draws last.
// A layer is kept in its own small SQLite file in the case folder
// ("Branch.tab", "Bus.tab", ...), rewritten in one transaction.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tq::app::gis {

// How far a long drawing or computation has come: `done` of `total` steps.
// The forms move their progress bar with it; may be empty.
using Progress = std::function<void(long long done, long long total)>;
inline void Report(const Progress& progress, long long done, long long total) {
    if (progress) progress(done, total);
}

struct RGBColor {
    int red = 0, green = 0, blue = 0;
    bool operator==(const RGBColor&) const = default;
};

struct MapPoint {
    double x = 0.0;  // longitude
    double y = 0.0;  // latitude
    bool operator==(const MapPoint&) const = default;
};

enum class FeatureKind { Line = 0, Symbol = 1, Text = 2, Region = 3 };

// Line patterns: 2 solid, 6 dotted, 8 dashed, 14 dash-dot.
inline constexpr int kPatternSolid = 2;
inline constexpr int kPatternDotted = 6;
inline constexpr int kPatternDashed = 8;
inline constexpr int kPatternDashDot = 14;
// A region of pattern 1 is hollow: its outline only.
inline constexpr int kPatternHollow = 1;

struct MapFeature {
    FeatureKind kind = FeatureKind::Line;
    std::vector<MapPoint> points;  // a line's or region's vertices; a symbol's or text's anchor
    RGBColor color;                // line, symbol, text or region fill colour
    double width = 1.0;            // line width in pixels
    int pattern = kPatternSolid;
    std::string text;              // a text's caption
    double size = 0.0;             // symbol or font size in points
    bool opaque = false;           // text on a filled background
    RGBColor background;
    bool underline = false;
    // A region of several rings: where each ring after the first starts in
    // `points`. Rings fill by the even-odd rule (a ring inside another is a
    // hole).
    std::vector<std::size_t> rings;
    bool operator==(const MapFeature&) const = default;
};

// The rings of a region (or the one polyline of another feature).
std::vector<std::vector<MapPoint>> FeatureRings(const MapFeature& feature);
// Appends a ring to a region.
void AddRing(MapFeature& region, const std::vector<MapPoint>& ring);

struct MapLayer {
    std::string name;
    std::vector<MapFeature> features;
};

// Layers by position: index 0 is position 1 (top).
class LayerSet {
public:
    // The layer named `name`; appended at the bottom when missing.
    MapLayer& Ensure(const std::string& name);
    // The layer named `name`; a missing one is created at position 1 (top),
    // where the map places a layer it creates.
    MapLayer& EnsureOnTop(const std::string& name);
    MapLayer* Find(const std::string& name);
    const MapLayer* Find(const std::string& name) const;
    bool Remove(const std::string& name);
    // Moves the layer to `position` (1-based, clamped). False when missing.
    bool Move(const std::string& name, int position);
    // Position of the layer (1-based), 0 when missing.
    int Position(const std::string& name) const;
    const std::vector<MapLayer>& Layers() const { return m_layers; }
    // The order in which layers are drawn: bottom first, position 1 last.
    std::vector<const MapLayer*> DrawOrder() const;

private:
    std::vector<MapLayer> m_layers;
};

// Writes `layer` to the file at `path` (replacing its features in one
// transaction). Throws naming the file on failure.
void SaveLayer(const std::string& path, const MapLayer& layer);
// Reads a layer file written by SaveLayer. Throws naming the file when it is
// missing or not a layer file.
MapLayer LoadLayer(const std::string& path);

}  // namespace tq::app::gis
