// The headline figures of a run from its result files: total generation cost
// (M$), energy by fuel (GWh) and the mean system price ($/MWh, the hourly
// load-weighted average LMP of the system), for each study year with an
// HourlySystem file in the case folder. Units are grouped by the fuel type of
// their Generator row (FuelType), else their fuel's name, else their kind.
#pragma once

#include <map>
#include <string>
#include <vector>

struct YearSummary {
    int year = 0;
    int hours = 0;
    double totalCostMillions = 0.0;
    double meanSystemPrice = 0.0;
    std::map<std::string, double> energyByFuelGWh;
};

// Reads every year of the case folder (ending with '/'). False with `error`
// naming the file and what is wrong.
bool SummarizeRun(const std::string& caseFolder, std::vector<YearSummary>& years, std::string& error);
// The figures as the demo prints them.
std::string FormatSummary(const std::vector<YearSummary>& years);
