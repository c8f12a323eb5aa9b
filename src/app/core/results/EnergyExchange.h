// The hourly energy exchange of one area or region with each neighbour:
// its boundary branches (every branch with exactly one bus inside), the
// tie lines whose flow the run did not keep, the neighbours in name order
// with their branches signed as export, the sums of the branch flows of
// the year's HourlyBranch file, and the CSV text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/OleDateTime.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

class ResultFileAccess;
class TimeOfUse;

struct BoundaryBranch {
    long fromBus = 0, toBus = 0;
    std::string circuit;
    std::string fromPlace, toPlace;  // area or region names of the two buses
    bool monitored = false, recorded = false;
};
// Every branch crossing the boundary of the area (byRegion false) or region
// `name`, ordered by the from and to places. Names are bound, never quoted.
std::vector<BoundaryBranch> BoundaryBranches(db::Connection& db, bool byRegion, const std::string& name);

// "<from>_<to>_<ckt> : From '<X>' To '<Y>'" of each boundary branch the run
// neither monitored nor recorded ("" when there is none), one per line.
std::string UntrackedTieLog(const std::vector<BoundaryBranch>& branches);

struct ExchangeNeighbour {
    std::string name;
    struct Tie {
        long fromBus = 0, toBus = 0;
        std::string circuit;
        int direction = 1;  // +1: the from bus lies inside, -1: the to bus
    };
    std::vector<Tie> ties;
};
// The neighbours sharing a boundary branch, by name.
std::vector<ExchangeNeighbour> ExchangeNeighbours(const std::vector<BoundaryBranch>& branches, const std::string& name);

// The refusals of an exchange export ("" when it may go on). Before
// anything else: not exactly one selected row, trial "All". After the file
// is chosen and the neighbours are found: a flow the line selection does
// not record ("Hour Var Selection Line" not starting with "1"). Tie lines
// without kept flows are told by UntrackedTieQuestion.
std::string ExchangeSelectionRefusal(int selectedRows, bool allTrials);
std::string ExchangeDataRefusal(const std::string& lineSelection);
// True when the case holds an area (region) other than `name`.
bool HasOtherPlaces(db::Connection& db, bool byRegion, const std::string& name);
// The question shown with the written "Export_Log.txt".
std::string UntrackedTieQuestion(bool byRegion, const std::string& logPath);

// exchange[k][l]: the sum over neighbour k's ties of direction x flow
// (first value of the branch) in hour record first + l of an open
// HourlyBranch file. Circuits compare without case. False with `error`.
bool ComputeExchange(const ResultFileAccess& branchFile, const std::vector<ExchangeNeighbour>& neighbours,
                     std::int64_t first, long hours, std::vector<std::vector<float>>& exchange, std::string& error);

// The export file: heading, "Date, Hour, TOU, TotalNetExport" and a column
// per neighbour, one line per hour.
std::string ExchangeFileText(const std::string& name, int year, const OleDateTime& start, const OleDateTime& end,
                             const std::vector<ExchangeNeighbour>& neighbours,
                             const std::vector<std::vector<float>>& exchange, long hours, const TimeOfUse& timeOfUse);

}  // namespace tq::app
