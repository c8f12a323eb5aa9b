// Area loads of the coordination runs, from the areas' EEI load files named
// in LoadAreaLoad. Each area's year is parsed once per reader.
#pragma once

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "app/core/hydrothermal/Stages.h"
#include "common/db/Connection.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tq::app::hydro {

struct RunArea {
    long AreaID = 0;
    std::string AreaName;
    std::vector<float> Load;  // per period of the horizon
};

// The areas in LoadAreaName order.
std::vector<RunArea> ReadRunAreas(db::Connection& caseDb);

class AreaLoadReader {
public:
    AreaLoadReader(db::Connection& caseDb, std::string caseFolder);
    // The hourly loads of an area's year (24 x days). Throws
    // std::runtime_error naming the area and year when there is no
    // LoadAreaLoad row or no file, and the file's faults by file and line.
    const std::vector<float>& Year(const RunArea& area, int year);
    // Sum of numHours hours from the first hour of the date; hours past the
    // 31 December come from the next year's file.
    double SumHours(const RunArea& area, const OleDateTime& start, int numHours);
    std::vector<float> Hours(const RunArea& area, const OleDateTime& start, int numHours);

private:
    db::Connection& m_db;
    std::string m_folder;
    std::map<std::pair<long, int>, std::vector<float>> m_years;
};

// The log lines of every missing load profile of the years the stages
// touch (empty: all found).
std::vector<std::string> VerifyInputData(db::Connection& caseDb, const std::string& caseFolder,
                                         const std::vector<RunArea>& areas,
                                         const std::vector<StageRecord>& stages);

// Fills each area's Load: long-term GWh per stage, mid-term MWh per day of
// the stage, short-term MW per hour of the stage.
void CreateLoadProfile(AreaLoadReader& reader, std::vector<RunArea>& areas, Horizon horizon,
                       const std::vector<StageRecord>& stages, int stageIndex);

}  // namespace tq::app::hydro
