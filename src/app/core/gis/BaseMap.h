// The map's base layers (the states of the United States and the provinces
// and territories of Canada, made at build time from the Digital Chart of
// the World), the contour mask cut out of them and the map's layer order.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/core/gis/MapLayers.h"
#include "app/core/gis/MapRules.h"

namespace tq::app::gis {

// Layer names; the base layers and the mask template live in the program
// folder as "<name>.tab", the mask's working copy in the case folder.
inline constexpr const char* kUsaLayer = "USA";
inline constexpr const char* kCanadaLayer = "Canada";
inline constexpr const char* kMaskLayer = "OCEAN_LL";
inline constexpr const char* kMaskTemplate = "OCEAN_LL_orig";
// "USA.tab", "Canada.tab", "OCEAN_LL_orig.tab", "OCEAN_LL.tab".
std::string LayerFileName(const std::string& layer);

// Feature k + 1 of layer "USA" is the state of code k, feature k + 1 of
// "Canada" the province or territory of code k (NT holding NU as well):
// the order of the contouring form's boxes.
extern const std::array<const char*, AreaSelection::kStates> kStateCodes;
extern const std::array<const char*, AreaSelection::kProvinces> kProvinceCodes;

// The mask template's rectangle: longitude -170..-50, latitude 15..85.
inline constexpr double kMaskWest = -170, kMaskEast = -50, kMaskSouth = 15, kMaskNorth = 85;
inline constexpr RGBColor kMaskColor{236, 236, 230};
inline constexpr RGBColor kBoundaryColor{128, 128, 128};

// True when (x, y) lies inside the region by the even-odd rule over all its
// rings; false for a feature that is no region.
bool RegionContains(const MapFeature& region, MapPoint p);
// The 1-based number of the first region of `layer` holding the point, 0
// when none does.
int FeatureAt(const MapLayer& layer, MapPoint p);

// A closed ring simplified so that no dropped point lies farther than
// `tolerance` degrees from the kept outline (Douglas-Peucker). The first
// point is repeated at the end. Fewer than 4 points when the ring shrinks
// to nothing.
std::vector<MapPoint> SimplifyRing(const std::vector<MapPoint>& ring, double tolerance);
// The part of a closed ring inside the rectangle (empty when none).
std::vector<MapPoint> ClipRing(const std::vector<MapPoint>& ring, double west, double south, double east,
                               double north);

// The mask template: one region, the rectangle.
MapLayer MaskTemplate();

// The mask for a contour display (the feature 1 of `mask` cut):
//   0 the rectangle whole; 1 every state and province cut out; 2 the
//   selected ones cut out. A selection index beyond its base layer's
//   features is ignored. Cut areas are clipped to the rectangle.
void CutMask(MapLayer& mask, int areaSelectionIndex, const MapLayer* usa, const MapLayer* canada,
             const AreaSelection& selection);
// True when the mask's feature 1 covers the point.
bool MaskCovers(const MapLayer& mask, MapPoint p);

// The order after a contour display or "Last Result" (position 1 on top):
// "Bus.tab" to 1, "Branch.tab" to 2, "USA" after those found; then with n
// layers, for shape options 1 and 2 the mask to n - 1 and "Contour.tab" to
// n (the mask hides the contour outside its holes), for 0 the mask to n
// and "Contour.tab" to n - 1 (the contour over the whole mask).
void OrderMapLayers(LayerSet& layers, int areaSelectionIndex);
// True for the base layers "USA" and "Canada".
bool IsBaseLayer(const std::string& name);

// Loads "USA.tab" and "Canada.tab" of `folder` as the bottom layers of
// `layers`. Throws naming the file when one is missing or damaged.
void LoadBaseMap(const std::string& folder, LayerSet& layers);

}  // namespace tq::app::gis
