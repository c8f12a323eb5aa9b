// The headline figures of a run from its result files: total generation cost
// (M$), energy by fuel (GWh) and the mean system price ($/MWh, the hourly
// load-weighted average LMP of the system), the storage units' energy
// charged and released, the hydro units' energy of each month against their
// monthly targets, the hours short of spinning reserve, the dumped energy
// and shed load with the hours they occur, and the congestion of the
// network (monitored lines at their limit, the spread of the bus prices),
// for each study year with an HourlySystem file in the case folder. Units are grouped by the fuel type of
// their Generator row (FuelType), else their fuel's name, else their kind.
#pragma once

#include <map>
#include <string>
#include <vector>

// A storage unit's year: energy it took from the grid and energy it gave.
struct StorageYear {
    std::string name;
    std::string kind;  // "Pumped storage" (charges from the grid) or "Energy storage" (its own input)
    double chargedMWh = 0.0;
    double releasedMWh = 0.0;
};

// The hydro units' energy of one month against their monthly targets.
struct HydroMonth {
    int month = 0;
    double targetMWh = 0.0;     // monthly energy of the hydro units (run of river included)
    double generatedMWh = 0.0;  // their hourly generation summed over the simulated hours of the month
    int hours = 0;              // simulated hours of the month
};

// A monitored line and the hours it was at its limit.
struct CongestedLine {
    std::string name;  // FromBus_ToBus_CKT
    int hours = 0;
};

// The network's year: a line binds in an hour when its shadow price is not
// 0 (its limit is what holds the dispatch back); the bus prices are those of
// the buses monitored for prices.
struct CongestionYear {
    bool linesRecorded = false;       // the run recorded the lines' shadow prices
    int bindingHours = 0;             // hours with at least one binding line
    int bindingLineHours = 0;         // line-hours at the limit
    std::vector<CongestedLine> most;  // up to three lines, most hours first
    bool pricesRecorded = false;      // the run recorded LMPs of at least one bus
    float lowestLmp = 0.0f, highestLmp = 0.0f;
    int lowestBus = 0, highestBus = 0;    // bus IDs
    int lowestHour = 0, highestHour = 0;  // hours of the year's file, from 1
};

struct YearSummary {
    int year = 0;
    int hours = 0;
    double totalCostMillions = 0.0;
    double meanSystemPrice = 0.0;
    std::map<std::string, double> energyByFuelGWh;
    std::vector<StorageYear> storage;
    std::vector<HydroMonth> hydro;
    // Hours short of reserve: with ancillary services, hours in which a
    // region or combined area/region is served less of a service than it
    // requires; otherwise hours in which a region's committed capacity above
    // its thermal generation is below its spinning requirement (-1: nothing
    // to count).
    int reserveShortfallHours = -1;
    double dumpedMWh = 0.0, shedMWh = 0.0;
    std::vector<int> dumpHours, shedHours;  // hours of the year's file (from 1) with more than 0.1 MWh
    CongestionYear congestion;
};

// The congestion of `year` of the run in the case folder (ending with '/'),
// read a record at a time, with the variables the case's parameters record.
// False with `error` naming the file and what is wrong.
bool SummarizeCongestion(const std::string& caseFolder, int year, CongestionYear& out, std::string& error);

// Reads every year of the case folder (ending with '/'). False with `error`
// naming the file and what is wrong.
bool SummarizeRun(const std::string& caseFolder, std::vector<YearSummary>& years, std::string& error);
// The figures as the demo prints them.
std::string FormatSummary(const std::vector<YearSummary>& years);
