// The line utilisation indices of the map view: one number per monitored
// line over a date range of one simulated year (and one trial), computed
// from the hourly branch results and stored back in Branch.GISindex with
// Branch.GIShow, and the drawing of the flagged lines into the map layers
// "Branch.tab" and "Bus.tab".
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/core/gis/MapLayers.h"
#include "app/core/gis/MapRules.h"
#include "app/core/results/StudySettings.h"

namespace tq::db {
class Connection;
}

namespace tq::app::gis {

// The features of the map view's feature box, by list index.
enum class GisFeature { Maintenance = 0, LineFlow = 1, ShadowPrice = 2, CongestionHours = 3 };
const char* GisFeatureCaption(GisFeature feature);

inline constexpr const char* kBranchLayer = "Branch.tab";
inline constexpr const char* kBusLayer = "Bus.tab";

// One straight piece of a branch: from (x1, y1) to (x2, y2).
struct Segment {
    MapPoint from, to;
};
// BranchID -> its subsections in the order the table holds them.
using BranchGeometry = std::map<long long, std::vector<Segment>>;
BranchGeometry ReadBranchGeometry(db::Connection& db);

struct IndexRequest {
    GisFeature feature = GisFeature::LineFlow;
    std::string path;    // the year's hourly branch file
    VariableMap lines;   // positions of the four line variables
    int startMonth = 1, startDay = 1, startYear = 0;
    int endMonth = 1, endDay = 1, endYear = 0;
    bool monteCarlo = false;
    int trial = 1;       // 1-based; 0 stands for "All", refused
    Progress progress;   // the hours read, then the lines stored
};

// Computes the index of every line of the file and stores it (GIShow reset
// and every update in one transaction). False with `error` (nothing stored)
// for a missing or short file, an end date before the start date, or trial
// "All".
bool ComputeSolutionIndex(db::Connection& db, const IndexRequest& request, std::string& error);

struct IndexDrawOptions {
    VoltageChecks checks = DefaultVoltageChecks();
    bool showValue = false;
    bool showBusName = false;
    // Appended to a bus name when set (the bus price label).
    std::function<std::string(long long busId)> priceLabel;
    Progress progress;  // the flagged lines
    // Told "Refreshing..." once the query has found flagged lines.
    std::function<void(const std::string&)> status;
};

// Draws the lines flagged in Branch.GIShow into the layers "Branch.tab" and
// "Bus.tab" of `layers` (created when missing). Returns the lines drawn.
int DrawSolutionIndex(db::Connection& db, const IndexDrawOptions& options, LayerSet& layers);

// A bus symbol (character 35 of the symbol font) and a bus name label.
MapFeature BusSymbol(MapPoint at, double size = kBusSymbolSize, RGBColor color = {});
MapFeature BusNameLabel(MapPoint at, const std::string& caption);

}  // namespace tq::app::gis
