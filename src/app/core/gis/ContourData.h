// "Get data" of the contouring options: one value per price-monitored bus
// with a place, from the hourly bus results of a day's hour or a period's
// average, the exchange file Contour_BusOrgnValue.csv, and the ramp's
// breakpoints from the values' distribution.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/core/results/StudySettings.h"

namespace tq::db {
class Connection;
}

namespace tq::app::gis {

struct GisBus {
    long long busId = 0;
    std::string name;
    float baseKv = 0, longitude = 0, latitude = 0;
    double value = 0;
};

// Price-monitored buses with both coordinates, by BusID.
std::vector<GisBus> ReadGisBusList(db::Connection& db);
// What "Get data" says when ReadGisBusList finds no bus.
inline constexpr const char* kNoGisBus = "No bus with GIS information is available.";

enum class ContourPeriod { IndividualHour, AllHours, OnPeak, OffPeak };

struct BusValueRequest {
    std::string path;         // the hourly bus file
    VariableMap map;          // bus variable positions
    int variable = 1;         // 1..7
    ContourPeriod period = ContourPeriod::IndividualHour;
    OleDateTime start, end;   // the day (IndividualHour) or the period
    // The period's dates as the form shows them: their order is checked
    // whichever time option is chosen.
    OleDateTime periodStart, periodEnd;
    int hour = 1;             // 1..24 of the day
    bool monteCarlo = false;
    int trial = 1;            // 0 for "All": refused
    // On-peak test (month, day of year, year, hour of day 1..24).
    std::function<bool(int, int, int, int)> onPeak;
};

// Fills the buses' values; matched by id and name (case ignored); buses the
// file does not hold keep 0. False with `error` (values untouched) for a
// period start after its end (kExportDateOrder), trial "All", an unrecorded
// variable or a file error.
inline constexpr const char* kExportDateOrder = "Export Start Date cannot be later than the Export End Data.";
bool CollectBusValues(std::vector<GisBus>& buses, const BusValueRequest& request, std::string& error);

// "ID, Latitude, Longitude, Value", then a bus a line.
std::string BusValueFileText(const std::vector<GisBus>& buses);

// Maximum, Break High, Normal, Break Low and Minimum from the sorted
// values at n x 0.975, 0.9, 0.5, 0.1, 0.025 (halves to even, positions
// held to 1..n). All 0 for no value.
std::array<double, 5> BreakpointsFromValues(std::vector<double> values);

}  // namespace tq::app::gis
