/*
 * Holds the geometry and layer handling behind the base map. LoadBaseMap brings in the USA and
 * Canada layers, whose features CutMask takes as holes in the rectangle from MaskTemplate, after
 * ClipRing has trimmed them to it. MaskCovers then finds those holes through the even-odd test of
 * RegionContains, so adding a ring inside the mask is enough to open it. OrderMapLayers decides
 * whether the mask lies above or below the contour.
 */
#include "app/core/gis/BaseMap.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "app/core/gis/Contour.h"
#include "app/core/gis/SolutionIndex.h"

namespace tq::app::gis {

// Sorted by code, with DC among the states, which makes 51 entries.
const std::array<const char*, AreaSelection::kStates> kStateCodes = {
    "AK", "AL", "AR", "AZ", "CA", "CO", "CT", "DC", "DE", "FL", "GA", "HI", "IA", "ID", "IL", "IN", "KS",
    "KY", "LA", "MA", "MD", "ME", "MI", "MN", "MO", "MS", "MT", "NC", "ND", "NE", "NH", "NJ", "NM", "NV",
    "NY", "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VA", "VT", "WA", "WI", "WV", "WY"};
// Not fully sorted: NT comes after YT, so a binary search would not work here.
const std::array<const char*, AreaSelection::kProvinces> kProvinceCodes = {
    "AB", "BC", "MB", "NB", "NL", "NS", "ON", "PE", "QC", "SK", "YT", "NT"};

std::string LayerFileName(const std::string& layer) { return layer + ".tab"; }

// Counts how often a line from p towards larger x crosses an edge, over all rings together; an odd
// count is inside. A point in a hole crosses both the outer ring and the hole's ring and so counts
// as outside.
bool RegionContains(const MapFeature& region, MapPoint p) {
    if (region.kind != FeatureKind::Region) return false;
    bool inside = false;
    std::size_t from = 0;
    // The rings list holds the positions where later rings start, and the extra last pass takes
    // the points up to the end. With 9 points and rings {4}, the passes cover 0 to 3 and 4 to 8.
    for (std::size_t k = 0; k <= region.rings.size(); ++k) {
        const std::size_t to =
            k < region.rings.size() ? std::min(region.rings[k], region.points.size()) : region.points.size();
        // Each ring closes on its first point.
        for (std::size_t i = from, j = to == from ? from : to - 1; i < to; j = i++) {
            const MapPoint& a = region.points[i];
            const MapPoint& b = region.points[j];
            // An edge counts only if exactly one end lies above p.y. That skips horizontal edges,
            // which would divide by zero, and counts a corner shared by two edges correctly.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
        from = std::max(from, to);
    }
    return inside;
}

// Positions count from 1, and 0 means no region holds the point. Where regions overlap, the first
// one wins.
int FeatureAt(const MapLayer& layer, MapPoint p) {
    for (std::size_t i = 0; i < layer.features.size(); ++i)
        if (RegionContains(layer.features[i], p)) return static_cast<int>(i) + 1;
    return 0;
}

namespace {

double SegmentDistance(MapPoint p, MapPoint a, MapPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // A segment of no length is treated as the point a. The clamp below makes the nearest end
    // count when p lies beyond the segment.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Marks the points of line[first..last] to keep.
void Simplify(const std::vector<MapPoint>& line, std::size_t first, std::size_t last, double tolerance,
              std::vector<char>& keep) {
    // Douglas-Peucker with a list of open spans in place of recursion, so a long border cannot
    // exhaust the call stack.
    std::vector<std::pair<std::size_t, std::size_t>> pending{{first, last}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (b <= a + 1) continue;
        double worst = -1;
        std::size_t at = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = SegmentDistance(line[i], line[a], line[b]);
            if (d > worst) worst = d, at = i;
        }
        // The farthest point is kept and splits the span in two. If even that one is within the
        // tolerance, all points between the ends are dropped.
        if (worst > tolerance) {
            keep[at] = 1;
            pending.push_back({a, at});
            pending.push_back({at, b});
        }
    }
}

// Removes the closing copies of the first point, but leaves at least one point of a ring that has
// any.
std::vector<MapPoint> Open(const std::vector<MapPoint>& ring) {
    std::vector<MapPoint> open = ring;
    while (open.size() > 1 && open.front() == open.back()) open.pop_back();
    return open;
}

std::vector<MapPoint> Closed(std::vector<MapPoint> ring) {
    if (!ring.empty() && !(ring.front() == ring.back())) ring.push_back(ring.front());
    return ring;
}

}  // namespace

std::vector<MapPoint> SimplifyRing(const std::vector<MapPoint>& ring, double tolerance) {
    const std::vector<MapPoint> open = Open(ring);
    // With fewer than three distinct positions left there is nothing to simplify, so the ring is
    // only closed again.
    if (open.size() < 3) return Closed(open);
    // Split the ring at the point farthest from its first one.
    std::size_t far = 0;
    double farthest = -1;
    for (std::size_t i = 1; i < open.size(); ++i) {
        const double d = std::hypot(open[i].x - open[0].x, open[i].y - open[0].y);
        if (d > farthest) farthest = d, far = i;
    }
    std::vector<MapPoint> line = open;
    line.push_back(open.front());
    std::vector<char> keep(line.size(), 0);
    // The start, its closing copy and the farthest point are fixed, since a closed line with equal
    // ends gives no base segment to measure from. A large tolerance can therefore reduce the ring
    // to just these three entries, which enclose no area.
    keep.front() = keep.back() = keep[far] = 1;
    Simplify(line, 0, far, tolerance, keep);
    Simplify(line, far, line.size() - 1, tolerance, keep);
    std::vector<MapPoint> out;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (keep[i]) out.push_back(line[i]);
    return out;
}

std::vector<MapPoint> ClipRing(const std::vector<MapPoint>& ring, double west, double south, double east,
                               double north) {
    std::vector<MapPoint> poly = Open(ring);
    // Sutherland-Hodgman against each side of the rectangle in turn.
    for (int side = 0; side < 4 && !poly.empty(); ++side) {
        auto inside = [&](MapPoint p) {
            switch (side) {
            case 0: return p.x >= west;
            case 1: return p.x <= east;
            case 2: return p.y >= south;
            default: return p.y <= north;
            }
        };
        // Called only for points on opposite sides of the border, so the divisor is not zero. For
        // west = -100, a.x = -110 and b.x = -90, t is 10 / 20 = 0.5.
        auto cross = [&](MapPoint a, MapPoint b) {
            double t = 0;
            switch (side) {
            case 0: t = (west - a.x) / (b.x - a.x); break;
            case 1: t = (east - a.x) / (b.x - a.x); break;
            case 2: t = (south - a.y) / (b.y - a.y); break;
            default: t = (north - a.y) / (b.y - a.y); break;
            }
            MapPoint p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
            // Sets the coordinate to the border itself, because the interpolated value may be off
            // by rounding.
            if (side < 2) p.x = side == 0 ? west : east;
            else p.y = side == 2 ? south : north;
            return p;
        };
        std::vector<MapPoint> out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const MapPoint cur = poly[i];
            // For the first point this wraps to the last one, so the closing edge is clipped too.
            const MapPoint prev = poly[(i + poly.size() - 1) % poly.size()];
            const bool in = inside(cur), prevIn = inside(prev);
            if (in) {
                if (!prevIn) out.push_back(cross(prev, cur));
                out.push_back(cur);
            } else if (prevIn) {
                out.push_back(cross(prev, cur));
            }
        }
        poly = std::move(out);
    }
    // A ring wholly outside ends empty here. A concave ring cut into several parts stays one ring,
    // its parts joined along the border.
    if (poly.size() < 3) return {};
    return Closed(std::move(poly));
}

MapLayer MaskTemplate() {
    MapLayer layer{kMaskTemplate, {}};
    MapFeature f;
    f.kind = FeatureKind::Region;
    f.points = {{kMaskWest, kMaskSouth}, {kMaskEast, kMaskSouth}, {kMaskEast, kMaskNorth},
                {kMaskWest, kMaskNorth}, {kMaskWest, kMaskSouth}};
    f.color = kMaskColor;
    f.pattern = kPatternSolid;
    layer.features.push_back(std::move(f));
    return layer;
}

void CutMask(MapLayer& mask, int areaSelectionIndex, const MapLayer* usa, const MapLayer* canada,
             const AreaSelection& selection) {
    // Index 0 leaves the mask whole, 2 cuts out the selected areas only, and other values cut out
    // all of them.
    if (mask.features.empty() || areaSelectionIndex == 0) return;
    MapFeature& cut = mask.features.front();
    // The bounds are those of the mask itself. Clipping to them matters because a piece of a ring
    // outside the rectangle would count as covered under the even-odd rule.
    double west = 1e300, south = 1e300, east = -1e300, north = -1e300;
    for (const MapPoint& p : cut.points) {
        west = std::min(west, p.x), east = std::max(east, p.x);
        south = std::min(south, p.y), north = std::max(north, p.y);
    }
    auto erase = [&](const MapLayer* base, int count, auto selected) {
        if (!base) return;
        // Feature k is matched with entry k of the selection, so the order of the features in the
        // base layers must not change.
        for (int k = 0; k < count && k < static_cast<int>(base->features.size()); ++k) {
            if (areaSelectionIndex == 2 && !selected(k)) continue;
            for (const auto& ring : FeatureRings(base->features[static_cast<std::size_t>(k)]))
                AddRing(cut, ClipRing(ring, west, south, east, north));
        }
    };
    erase(usa, AreaSelection::kStates, [&](int k) { return selection.FindState(k); });
    erase(canada, AreaSelection::kProvinces, [&](int k) { return selection.FindCanada(k); });
}

bool MaskCovers(const MapLayer& mask, MapPoint p) {
    return !mask.features.empty() && RegionContains(mask.features.front(), p);
}

bool IsBaseLayer(const std::string& name) { return name == kUsaLayer || name == kCanadaLayer; }

void OrderMapLayers(LayerSet& layers, int areaSelectionIndex) {
    // Counts the network layers that were moved, so the USA layer follows them: position 3 with
    // both, 1 with neither.
    int found = 0;
    if (layers.Move(kBusLayer, 1)) ++found;
    if (layers.Move(kBranchLayer, 2)) ++found;
    layers.Move(kUsaLayer, 1 + found);
    // Then the mask and the contour at the bottom, whether or not both are
    // on the map (the contour of "Last Result" comes without its mask).
    const int n = static_cast<int>(layers.Layers().size());
    // With the areas cut out, the mask goes above the contour, which shows through the holes only.
    // Otherwise the mask goes below it and hides none of it.
    if (areaSelectionIndex == 1 || areaSelectionIndex == 2) {
        layers.Move(kMaskLayer, n - 1);
        layers.Move(kContourLayer, n);
    } else {
        layers.Move(kMaskLayer, n);
        layers.Move(kContourLayer, n - 1);
    }
}

void LoadBaseMap(const std::string& folder, LayerSet& layers) {
    // Both read before either is placed.
    std::vector<MapLayer> read;
    for (const auto& [name, count] : {std::pair{kUsaLayer, AreaSelection::kStates},
                                      std::pair{kCanadaLayer, AreaSelection::kProvinces}}) {
        const std::string path = (std::filesystem::path(folder) / LayerFileName(name)).string();
        MapLayer layer = LoadLayer(path);
        // A different count would pair areas with the wrong selection entries in CutMask. Throwing
        // at this point leaves the layers already on the map untouched, as none has been replaced
        // yet.
        if (static_cast<int>(layer.features.size()) != count)
            throw std::runtime_error(path + ": the base layer holds " + std::to_string(layer.features.size()) +
                                     " features, " + std::to_string(count) + " expected");
        layer.name = name;
        read.push_back(std::move(layer));
    }
    for (MapLayer& layer : read) {
        layers.Remove(layer.name);
        layers.Ensure(layer.name).features = std::move(layer.features);
    }
}

}  // namespace tq::app::gis
