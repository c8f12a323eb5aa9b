// The maintenance view of the map: every line styled by its maintenance,
// expansion or retirement window in a date range, the window dates beside
// the lines, and the buses, substations out of service large and red.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/gis/MapLayers.h"
#include "app/core/gis/MapRules.h"
#include "common/OleDateTime.h"

namespace tq::db {
class Connection;
}

namespace tq::app::gis {

struct SubstationOutage {
    long long busId = 0;
    int mode = 0;
    OleDateTime start, end;
};

// SubStationOutage.DAT: "bus,mode,start date,end date" a line. A missing
// file gives no outage; a bad line throws naming the file and the line.
std::vector<SubstationOutage> ReadSubstationOutages(const std::string& path);
// An outage of the bus whose window overlaps from..to (both ends included).
bool IsSubstationOut(const std::vector<SubstationOutage>& outages, long long busId, const OleDateTime& from,
                     const OleDateTime& to);

// A window's mode within from..to: 1 maintenance, 2 expansion, 3
// retirement, 0 out of range or no window; `text` its date label.
int ClassifyWindow(int mode, const OleDateTime& date1, const OleDateTime& date2, const OleDateTime& from,
                   const OleDateTime& to, std::string& text);
// Line pattern of a mode: 1 dashed, 2 dotted, 3 dash-dot, else solid.
int MaintenancePattern(int mode);

// The whole days a duration text stands for (halves to the even one);
// -1 with `error` "Duration is too long. Please modify it." above 1000000,
// -1 without error for an empty or unreadable text.
long long DurationDays(const std::string& text, std::string& error);

struct MaintenanceOptions {
    VoltageChecks checks = DefaultVoltageChecks();
    OleDateTime from, to;
    bool showDate = true;
    bool showBusName = true;
    bool showAllDates = true;
    std::vector<SubstationOutage> outages;
    // Told "Refreshing Line" and then "Refreshing Bus" as the drawing
    // reaches the lines and the buses (may be empty).
    std::function<void(const std::string&)> status;
    Progress progress;  // the line rows, then the buses
};

// Draws the lines and buses into layer "Branch.tab". Returns the lines drawn.
int DrawMaintenance(db::Connection& db, const MaintenanceOptions& options, LayerSet& layers);

}  // namespace tq::app::gis
