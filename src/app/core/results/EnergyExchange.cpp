/*
 * Turns a case's branch table and the year's hourly branch flows into the CSV of one place's net
 * exports. BoundaryBranches finds the branches that cross the border, ExchangeNeighbours groups
 * them by the place at the other end and gives each a sign, and ComputeExchange adds up the signed
 * flows per neighbour and hour. ExchangeFileText pairs names and sums by index only, so it must
 * get the same neighbour list, in the same order, that ComputeExchange was given. The refusal and
 * log functions supply the texts for an export that should stop.
 */
#include "app/core/results/EnergyExchange.h"

#include <algorithm>
#include <map>

#include "app/core/results/MonteCarloStatistics.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

std::vector<BoundaryBranch> BoundaryBranches(db::Connection& db, bool byRegion, const std::string& name) {
    // The plain table names belong to the from bus and the "_1" aliases to the to bus, so one
    // query sees both ends of a branch. These names are fixed text; only `name` comes from the
    // caller, and it is bound.
    const std::string place = byRegion ? "Region.RegionName" : "LoadArea.LoadAreaName";
    const std::string place1 = byRegion ? "Region_1.RegionName" : "LoadArea_1.LoadAreaName";
    std::string sql = "SELECT Branch.FromBus, Branch.ToBus, Branch.CKT, Branch.LineFlowMonitored, "
                      "Branch.LineFlowRecorded, " + place + ", " + place1 + " FROM Branch "
                      "INNER JOIN Bus ON Bus.BusID = Branch.FromBus "
                      "INNER JOIN Bus AS Bus_1 ON Bus_1.BusID = Branch.ToBus "
                      "INNER JOIN LoadArea ON LoadArea.LoadAreaID = Bus.LoadAreaID "
                      "INNER JOIN LoadArea AS LoadArea_1 ON LoadArea_1.LoadAreaID = Bus_1.LoadAreaID ";
    // A bus reaches its region through its area, so the region tables join on the area rows above
    // and are needed only for regions.
    if (byRegion)
        sql += "INNER JOIN Region ON Region.RegionID = LoadArea.RegionID "
               "INNER JOIN Region AS Region_1 ON Region_1.RegionID = LoadArea_1.RegionID ";
    // One end must be the place and the other must not be, so a branch wholly inside or wholly
    // outside drops out. The numbered ?1 lets a single bind fill all four uses.
    sql += "WHERE (" + place + " <> ?1 AND " + place1 + " = ?1) OR (" + place + " = ?1 AND " + place1 +
           " <> ?1) ORDER BY " + place + ", " + place1;
    db::Statement q = db.Prepare(sql);
    q.BindText(1, name);
    std::vector<BoundaryBranch> out;
    while (q.Step()) {
        BoundaryBranch b;
        b.fromBus = static_cast<long>(q.GetInt64(0));
        b.toBus = static_cast<long>(q.GetInt64(1));
        b.circuit = q.GetText(2);
        b.monitored = q.GetBool(3);
        b.recorded = q.GetBool(4);
        b.fromPlace = q.GetText(5);
        b.toPlace = q.GetText(6);
        out.push_back(std::move(b));
    }
    return out;
}

std::string UntrackedTieLog(const std::vector<BoundaryBranch>& branches) {
    std::string log;
    // Either flag is enough to keep a branch out of the log; both must be off for it to be listed.
    for (const auto& b : branches)
        if (!b.monitored && !b.recorded)
            log += std::to_string(b.fromBus) + "_" + std::to_string(b.toBus) + "_" + b.circuit + " : From '" +
                   b.fromPlace + "' To '" + b.toPlace + "'\r\n";
    return log;
}

// Expects only branches that cross the border of `name`, spelled as in the branches: when the from
// place is not an exact match, the to bus is taken to be the inside one.
std::vector<ExchangeNeighbour> ExchangeNeighbours(const std::vector<BoundaryBranch>& branches, const std::string& name) {
    // The neighbours in the order of the neighbour query: by name, without
    // regard to case, as the database sorts and compares names.
    const auto byText = [](const std::string& a, const std::string& b) { return ToLowerAscii(a) < ToLowerAscii(b); };
    // The comparator also decides equality, so "North" and "NORTH" fall into one neighbour, which
    // shows the spelling of its last branch.
    std::map<std::string, ExchangeNeighbour, decltype(byText)> byName(byText);
    for (const auto& b : branches) {
        const bool fromInside = b.fromPlace == name;
        ExchangeNeighbour& n = byName[fromInside ? b.toPlace : b.fromPlace];
        n.name = fromInside ? b.toPlace : b.fromPlace;
        // With `name` A, a branch from A to B gets +1 and one from B to A gets -1, so positive
        // sums mean export from A.
        n.ties.push_back({b.fromBus, b.toBus, b.circuit, fromInside ? 1 : -1});
    }
    std::vector<ExchangeNeighbour> out;
    for (auto& [key, n] : byName) out.push_back(std::move(n));
    return out;
}

std::string ExchangeSelectionRefusal(int selectedRows, bool allTrials) {
    if (selectedRows != 1) return "Please select ONE item to output the energy exchange.";
    if (allTrials) return "This does not work for 'All' trials of Monte Carlo Simulation.";
    return {};
}

std::string ExchangeDataRefusal(const std::string& lineSelection) {
    if (lineSelection.empty() || lineSelection[0] != '1') return "Line flow was not recorded for present simulation.";
    return {};
}

bool HasOtherPlaces(db::Connection& db, bool byRegion, const std::string& name) {
    db::Statement q = db.Prepare(byRegion ? "SELECT RegionName FROM Region WHERE RegionName<>?1"
                                          : "SELECT LoadAreaName FROM LoadArea WHERE LoadAreaName<>?1");
    q.BindText(1, name);
    // One row is enough for the answer, so the rest of the result is not read.
    return q.Step();
}

std::string UntrackedTieQuestion(bool byRegion, const std::string& logPath) {
    const std::string kind = byRegion ? "region" : "area";
    return "Tie lines in the following file were not monitored or recorded.\n" + logPath + "\nTo export " + kind +
           " energy exchange, all tie lines between selected " + kind + " and its neighbour " + kind +
           "s \nneed to be monitored or recorded and simulation need to be rerun.\nDo you want to open the log file?";
}

// On a read error the hours before the failing one are already summed in `exchange` and the later
// ones are still zero, so a caller must not use it after false.
bool ComputeExchange(const ResultFileAccess& branchFile, const std::vector<ExchangeNeighbour>& neighbours,
                     std::int64_t first, long hours, std::vector<std::vector<float>>& exchange, std::string& error) {
    // Each directory branch's neighbour and direction (the first matching tie).
    std::map<std::string, std::pair<std::size_t, int>> tieOf;
    // emplace keeps the entry already there, so a repeated tie does not replace the neighbour and
    // sign stored first. Upper-casing the circuit on both sides makes "1_2_a" and "1_2_A" the same
    // key.
    for (std::size_t k = 0; k < neighbours.size(); ++k)
        for (const auto& t : neighbours[k].ties)
            tieOf.emplace(std::to_string(t.fromBus) + "_" + std::to_string(t.toBus) + "_" +
                              ToUpperAscii(t.circuit),
                          std::make_pair(k, t.direction));
    const auto& dir = branchFile.Directory().branches;
    // Ties are matched to directory positions once, before the hour loop, so no text is compared
    // per hour. A tie without a directory entry adds nothing to its neighbour's sum.
    std::vector<std::pair<std::size_t, std::pair<std::size_t, int>>> mapped;
    for (std::size_t i = 0; i < dir.size(); ++i) {
        const auto& b = dir[i].branch;
        const auto it = tieOf.find(std::to_string(b.fromBus) + "_" + std::to_string(b.toBus) + "_" +
                                   ToUpperAscii(b.circuit));
        if (it != tieOf.end()) mapped.push_back({i, it->second});
    }
    exchange.assign(neighbours.size(), std::vector<float>(static_cast<std::size_t>(hours), 0.0f));
    // A record holds its branches in directory order with k values each, so branch i starts at i *
    // k: with 4 values, branch 3 starts at index 12.
    const std::size_t k = static_cast<std::size_t>(branchFile.ValuesPerElement());
    std::vector<float> record;
    for (long l = 0; l < hours; ++l) {
        if (!branchFile.ReadRecord(first + l, record, error)) return false;
        for (const auto& [i, tie] : mapped) {
            // Flows of 100 on a +1 tie and 30 on a -1 tie give 70 for that hour. A start beyond
            // the end of the record is skipped, leaving the sum as it was.
            const std::size_t at = i * k;
            if (at < record.size())
                exchange[tie.first][static_cast<std::size_t>(l)] += static_cast<float>(tie.second) * record[at];
        }
    }
    return true;
}

std::string ExchangeFileText(const std::string& name, int year, const OleDateTime& start, const OleDateTime& end,
                             const std::vector<ExchangeNeighbour>& neighbours,
                             const std::vector<std::vector<float>>& exchange, long hours, const TimeOfUse& timeOfUse) {
    std::string out = "Power export from '" + name + "' Data for Year " + std::to_string(year) + "\r\n" +
                      "(From the first hour of " + FormatDateMDY(start) + " to the last hour of " +
                      FormatDateMDY(end) + ".\r\n\r\nDate, Hour, TOU, TotalNetExport";
    for (const auto& n : neighbours) out += "," + n.name;
    out += "\r\n";
    // `exchange` counts hours from 0 while the label call takes them from 1. Each row must hold at
    // least `hours` values, since the index is not checked. The total adds the float sums
    // themselves, not their printed text.
    for (long l = 0; l < hours; ++l) {
        float total = 0;
        for (const auto& e : exchange) total += e[static_cast<std::size_t>(l)];
        out += timeOfUse.GetHourLabel(start, l + 1, "Integer") + "," + mc::SingleText(total);
        for (const auto& e : exchange) out += "," + mc::SingleText(e[static_cast<std::size_t>(l)]);
        out += "\r\n";
    }
    return out;
}

}  // namespace tq::app
