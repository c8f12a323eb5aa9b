// The contour map's colour ramp (five breakpoints and their colours, one
// rule for the legends and the calculator) and our contour calculator
// Dorimble: scattered bus values to coloured grid cells by inverse-distance
// weighting, and the exchange files around it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/core/gis/MapLayers.h"

namespace tq::app::gis {

// Breakpoints top to bottom: Maximum, Break High, Normal, Break Low, Minimum.
struct ColorRamp {
    std::array<double, 5> values{10000, 5000, 0, -5000, -10000};
    std::array<RGBColor, 5> colors{RGBColor{255, 0, 0}, RGBColor{255, 255, 0}, RGBColor{0, 255, 0},
                                   RGBColor{0, 255, 255}, RGBColor{0, 0, 255}};
    // False when Maximum and Minimum lie within 0.0001: no legend is drawn.
    bool Drawable() const;
    // The colour at legend height y (0 bottom .. 40 top), by band.
    RGBColor AtPosition(double y) const;
    // The colour of a value: its legend height's colour, the end colours
    // beyond Maximum and Minimum.
    RGBColor AtValue(double value) const;
};

// Grid_Color_Config_CPP.csv: "Id, Value, Red, Green, Blue", then " i,value,r,g,b".
std::string GridColorConfigText(const ColorRamp& ramp);
// Reads it; an id outside 0..4 is ignored. Throws naming the file and line.
ColorRamp ReadGridColorConfig(const std::string& path);

struct ContourBus {
    std::string id;
    double latitude = 0, longitude = 0, value = 0;
};
// Contour_BusOrgnValue.csv: "ID, Latitude, Longitude, Value", then a bus a
// line. Throws naming the file and line.
std::vector<ContourBus> ReadBusValues(const std::string& path);

struct ContourSettings {
    double resolution = 0.05;  // cell side in degrees
    double radius = 5.0;       // influence radius in degrees (at most 5)
    int fuzzy = 5;             // 0..10: weighting power 3 - 0.2 x fuzzy
};

struct ContourCell {
    double x1, y1, x2, y2;
    RGBColor color;
};
struct ContourBusSquare {
    std::string id;
    double value, longitude, latitude;
    RGBColor color;
};
struct ContourResult {
    std::vector<ContourCell> cells;
    std::vector<ContourBusSquare> buses;
};

// The interpolated value at (x, y): inverse-distance weighting of the
// nearest 16 buses within the radius; false when none is in reach.
ContourResult ComputeContour(const std::vector<ContourBus>& buses, const ColorRamp& ramp,
                             const ContourSettings& settings);

// The calculator's run: argv 1 exchange folder, 2 case folder, 3 resolution,
// 4 radius, 5 fuzzy, 6/7 Maximum and Minimum texts (optional; a text that is
// no number is ignored). Writes OptRec_Data_Contour_CPP.csv and
// BusColor_Data_Contour_CPP.csv into the exchange folder through temporary
// names. Returns 0, or non-zero with `error` naming the file and line and
// nothing written.
int RunDorimble(const std::vector<std::string>& args, std::string& error);

inline constexpr const char* kBusValueFile = "Contour_BusOrgnValue.csv";
inline constexpr const char* kGridColorFile = "Grid_Color_Config_CPP.csv";
inline constexpr const char* kCellFile = "OptRec_Data_Contour_CPP.csv";
inline constexpr const char* kBusColorFile = "BusColor_Data_Contour_CPP.csv";

}  // namespace tq::app::gis

namespace tq::app::gis {

// A colour component plus the brightness, at most 255.
int UpdateColor(int component, int brightness);

struct ContourBusEntry {
    std::string id;
    double value = 0, longitude = 0, latitude = 0;
    RGBColor color;
};

// Reads the calculator's result files into the layer "Contour.tab"
// (rectangles, then bus squares of half side 0.1 x resolution, colours
// brightened) and the hover list. Throws naming the file and the record
// for a short file, a bad number or an index outside its count. The
// progress counts the rectangles, then the buses.
MapLayer ReadContourLayer(const std::string& cellPath, const std::string& busPath, int brightness,
                          double resolution, std::vector<ContourBusEntry>& buses, const Progress& progress = {});

// The last bus of the list whose longitude and latitude each lie less than
// 0.001 degree from (lon, lat), or null.
const ContourBusEntry* HoverBus(const std::vector<ContourBusEntry>& buses, double lon, double lat);

inline constexpr const char* kContourLayer = "Contour.tab";

}  // namespace tq::app::gis
