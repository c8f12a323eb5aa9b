// The headline figures of a run from its result files: total generation cost
// (M$), energy by fuel (GWh) and the mean system price ($/MWh, the hourly
// load-weighted average LMP of the system), the storage units' energy
// charged and released, the hydro units' energy of each month against their
// monthly targets, the hours short of spinning reserve, and the dumped energy
// and shed load with the hours they occur, for each study year with an
// HourlySystem file in the case folder. Units are grouped by the fuel type of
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
};

// Reads every year of the case folder (ending with '/'). False with `error`
// naming the file and what is wrong.
bool SummarizeRun(const std::string& caseFolder, std::vector<YearSummary>& years, std::string& error);
// The figures as the demo prints them.
std::string FormatSummary(const std::vector<YearSummary>& years);
