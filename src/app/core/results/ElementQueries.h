// The case-database queries of the network-element result views (buses by
// area and region, branches by from/to area or region, all branches, the
// monthly-limit check of interfaces) with every ID bound, and the list
// refreshes of buses, nomograms and phase shifters / DC lines: the hourly
// file's directory matched against the query rows through hash maps, the
// summary values formatted to a common width.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/results/ElementListModel.h"
#include "app/core/results/StudySettings.h"
#include "common/db/Value.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

struct SqlQuery {
    std::string sql;
    db::Params params;
};

// A filter list: "All" chosen (no condition), or the IDs of its chosen
// entries (an empty list without "All" adds no condition either).
struct IdFilter {
    bool all = true;
    std::vector<long> ids;
};

// Bus IDs of the chosen areas and regions, leaving out `excluded` buses.
SqlQuery BuildBusQuery(const IdFilter& areas, const IdFilter& regions, const std::vector<long>& excluded);
// Branches (BranchID, FrBusID, FrBusName, ToBusID, ToBusName, CKT) whose
// from and to sides lie in the chosen areas (byArea) or regions.
SqlQuery BuildBranchQuery(bool byArea, const IdFilter& from, const IdFilter& to, const std::vector<long>& excluded);
// Every branch with its bus names and circuit.
SqlQuery PlainBranchQuery();

// Formats a value with a mask of "0" digits, optional "," grouping and
// ".00" decimals: ("00.00", 5.25) gives "05.25", ("0000", 56) "0056".
// "#" decimals are dropped when zero, the point stays: ("###,###.##",
// 1234.5) gives "1,234.5", ("###,###.##", 12) "12.", ("#.##", 0) ".".
// An exact half rounds away from zero.
std::string FormatWithMask(double value, const std::string& mask);
// The same with the mask read once, for a column of values.
class NumberMask {
public:
    explicit NumberMask(const std::string& mask);
    std::string Format(double value) const;

private:
    int m_decimals = 0;
    int m_optionalDecimals = 0;  // trailing "#" decimals
    bool m_grouped = false;
    std::size_t m_minDigits = 0;
};

// The rows of a branch query keyed by from bus, to bus and circuit in
// upper case (the first row of each key).
struct BranchRow {
    long branchId = 0;
    long fromBus = 0, toBus = 0;
    std::string fromName, toName, circuit;
};
class BranchIndex {
public:
    void Load(db::Connection& db, const SqlQuery& query);
    // nullptr when no row matches; the circuit is compared in upper case,
    // by as many characters as the result files keep.
    const BranchRow* Find(long fromBus, long toBus, const std::string& circuit) const;
    std::size_t Size() const { return m_rows.size(); }

private:
    static std::string Key(long from, long to, const std::string& circuit);
    std::vector<BranchRow> m_rows;
    std::unordered_map<std::string, std::size_t> m_index;
};

// What a refresh reads: the view's settings, the selected year and trial.
struct RefreshContext {
    const StudySettings& settings;
    int year;
    std::string trial;  // the trial box text ("All": summary columns "NA")
};

// The refreshes fill the model's available list (emptying both lists
// first). A missing summary file shows its message once and leaves the
// summary columns "NA". False with `error` when the hourly file cannot be
// read.
bool RefreshBuses(db::Connection& db, const RefreshContext& context, const IdFilter& areas,
                  const IdFilter& regions, ElementListModel& model, Prompt& prompt, std::string& error);
// Lines of the branch query (from and to sides by area or region) that the
// year's hourly file holds, in directory order, with TCH and TCC x 1000 of
// the summary file. The hourglass hook is on from the reading of the
// directory to the end.
bool RefreshLines(db::Connection& db, const RefreshContext& context, bool byArea, const IdFilter& from,
                  const IdFilter& to, ElementListModel& model, Prompt& prompt, std::string& error,
                  const std::function<void(bool)>& hourglass = {});
// Interfaces and ramp pseudo-interfaces ("<name>_<n>_Ramp", shown with
// the ID 9999 + 1000 x interface ID + n) of the year's hourly file, in
// directory order, with TCH and TCC x 1000.
bool RefreshInterfaces(const RefreshContext& context, ElementListModel& model, Prompt& prompt, std::string& error);
// The displayed ID of an interface file entry.
long InterfaceDisplayId(long id, const std::string& name);
// Monitored lines and interfaces under each contingency of the year's
// hourly file (of the contingency named `filter`, or all for "ALL"), in
// file order, with TCH and TCC x 1000.
// The hourglass hook is on from the walk of the monitored elements to the end.
bool RefreshContingencies(db::Connection& db, const RefreshContext& context, const std::string& filter,
                          ElementListModel& model, Prompt& prompt, std::string& error,
                          const std::function<void(bool)>& hourglass = {});
// "<contingency>_<from>_<to>_<circuit>" of a contingency row (interfaces:
// the positive interface ID, 0 and "-1").
std::string MonitoredLineKey(const ElementRow& row);
bool RefreshNomograms(const RefreshContext& context, ElementListModel& model, Prompt& prompt, std::string& error);
// The hourglass hook is on from the reading of the directory to the end.
bool RefreshShifters(db::Connection& db, const RefreshContext& context, bool byArea, const IdFilter& from,
                     const IdFilter& to, ElementListModel& model, std::string& error,
                     const std::function<void(bool)>& hourglass = {});

// Units (GeneratorName, GeneratorKey, GeneratorType, BusID, BusName,
// BasekV) of the chosen areas and regions, by name.
SqlQuery BuildGeneratorQuery(const IdFilter& areas, const IdFilter& regions);
// The units of the query that the year's hourly generator file holds, in
// directory order, matched by key when the run saved generator keys, else
// by name (trimmed, any case); "AvgLMP" from the summary file of the trial
// ("NA" for "All" or without the file, whose absence is told once).
// The hourglass hook is on for the whole refresh, the old-version message included.
bool RefreshGenerators(db::Connection& db, const RefreshContext& context, const IdFilter& areas,
                       const IdFilter& regions, ElementListModel& model, Prompt& prompt, std::string& error,
                       const std::function<void(bool)>& hourglass = {});
// The elements of the aggregate kind's hourly file of the year, in
// directory order: identifier, name (and the region name of areas).
bool RefreshAggregates(const RefreshContext& context, ElementListModel& model, std::string& error);

// Interfaces: warns "Warning: No Monthly Limit defined for InterfaceID <id>"
// when an interface with branches has no monthly limit of year 0 or
// `year`; database errors show "Error Occured. Err=<description>".
void CheckInterfaceLimits(db::Connection& db, const std::string& interfaceName, int year, Prompt& prompt);

}  // namespace tq::app
