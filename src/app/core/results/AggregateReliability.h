// The load profiles behind the daily-peak LOLE of the aggregate exports:
// an area's hourly load over an export period from its EEI load file
// (named by LoadAreaLoad, inside the case folder), a region's and the
// system's as sums of their areas, and one row of the unserved-load file.
#pragma once

#include <string>
#include <vector>

#include "app/core/results/MonteCarloStatistics.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

// The export period, first and last day included.
struct ExportPeriod {
    int startYear = 0, startMonth = 0, startDay = 0;
    int endYear = 0, endMonth = 0, endDay = 0;
    long Hours() const;  // days x 24
};

// Adds the area's hourly loads of the period to `profile` (sized to the
// period's hours, from its first value on): the file's lines from the one
// dated the start date on, two lines a day, until a line dated after the end
// date. Two-digit years fall in the century of the period's start year.
// False with `error` naming the area, table row or file: an unknown area, no
// LoadAreaLoad row of the start year, a file outside the case folder, a
// missing file, a malformed line, or a file with fewer lines than the period.
bool AddAreaLoadProfile(db::Connection& db, const std::string& casePath, const std::string& areaName,
                        const ExportPeriod& period, std::vector<float>& profile, std::string& error);

// The profile of a row of an aggregate kind (1 area, 3 region: its areas,
// 4 system: the areas of regions not external); an empty profile for the
// kinds without one. False with `error` as above.
bool AggregateLoadProfile(db::Connection& db, const std::string& casePath, int kindCode, const std::string& name,
                          const ExportPeriod& period, std::vector<float>& profile, std::string& error);

// One row of "Unserved_Load_Stat_<KindName>.csv" without its line end:
// "<name>," and the eight cells; on an error only "<name>," with `error`
// set (the caller shows "Reliability indices calculation error: " + line
// break + error). unserved[t][l] as ComputeReliabilityIndices takes it.
std::string ReliabilityRow(db::Connection& db, const std::string& casePath, int kindCode, const std::string& name,
                           const ExportPeriod& period, const std::vector<std::vector<float>>& unserved,
                           std::string& error);

// "Unserved_Load_Stat_<KindName>.csv" of the rows: the two header lines and
// one line per row. cells[(l * trials + t) * rows + j]: hour l, trial t,
// row j. A row whose indices cannot be computed holds only its name and
// ","; its error goes to `errors` (one text per failed row, in row order).
std::string UnservedLoadFileText(db::Connection& db, const std::string& casePath, int kindCode,
                                 const std::string& kindName, const ExportPeriod& period,
                                 const std::vector<std::string>& rowNames, const std::vector<float>& cells,
                                 int trials, std::vector<std::string>& errors);

}  // namespace tq::app
