// The generator summary export: per selected unit the quantities of all
// hours, of on-peak and of off-peak hours, accumulated hour by hour into
// month records of one trial, closed into monthly figures, averaged over
// the trials, rolled into the year record and the study record; and the
// monthly, yearly and study report texts. Double sums throughout; one read
// per hour record; the directory is mapped to the selected rows once a
// year.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/results/ExpandedVariables.h"
#include "common/results/ResultFileReader.h"

namespace tq::db {
class Connection;
}

namespace tq::app {

class GeneratorFile;
class TimeOfUse;

// Sections of a summary record.
enum GeneratorBlockIndex { kGenAllHours = 0, kGenOnPeak = 1, kGenOffPeak = 2 };

struct GeneratorSummaryBlock {
    double lmpWeighted = 0, congestionWeighted = 0, lossWeighted = 0;
    double capacity = 0;     // month: the sum of the hourly capacity, then its average
    double capFactor = 0;
    double summerCap = 0, winterCap = 0;  // year: sums over the season's hours, then averages
    long summerCapHours = 0, winterCapHours = 0;
    double generation = 0, pumping = 0, pumpingCost = 0, cost = 0, revenue = 0, netRevenue = 0;
    long maintenance = 0, outage = 0;  // not hydro
    double reused = 0, bank = 0;      // hydro
    long committed = 0, spinning = 0, nonSpinning = 0;
    double vom = 0, fuelCost = 0, spillage = 0;
    double sumLmp = 0, sumCongestion = 0, sumLoss = 0;  // hourly sums behind the simple averages
    double simpleLmp = 0, simpleCongestion = 0, simpleLoss = 0;
    double minLmp = 9999, maxLmp = 0, stdLmp = 0, sumSquares = 0;  // all-hours block only
    double fuel1 = 0, fuel2 = 0, fuelGen1 = 0, fuelGen2 = 0;
    std::vector<double> emissionAmount, emissionCost;    // E each
    std::vector<double> asServed, asPrice, asRevenue;    // A each
    long margin = 0, starts = 0;
    double uplift = 0;
    float dayCost = 0, dayRevenue = 0;  // the day so far (working sums of a month record)

    void Clear(int emissionTypes, int asTypes);
};

struct GeneratorUnitInfo {
    std::string name, loadArea, region, state, unitType, subType, fuelName, installation, retirement;
    double maxCap = 0, minCap = 0;
};

struct GeneratorSummaryUnit {
    GeneratorUnitInfo info;
    bool thermal = false;             // "Type" TM: the uplift is booked
    std::array<float, 12> vom{};      // $/MWh by month
    bool Hydro() const { return info.unitType == "Hydro"; }
};

struct GeneratorMonthSummary {
    GeneratorSummaryBlock blocks[3];
    void Clear(int emissionTypes, int asTypes);
};

struct GeneratorYearSummary {
    GeneratorSummaryBlock blocks[3];
    void Clear(int emissionTypes, int asTypes);
};

// "Thermal", "Hydro", "Pumped Storage", "Hourly Resource", "Energy Storage"
// for GeneratorType 1..5; "" for any other code.
std::string GeneratorUnitTypeText(long code);

// The unit information and VOM rates of the selected units (by trimmed
// name; the first unit of that name in service at some time of the study;
// a unit without fuel has an empty fuel name). A name not found gets empty
// information and zero rates. All values bound. `progress` gets the units
// done of all, counting the unit at hand.
std::vector<GeneratorSummaryUnit> ReadGeneratorSummaryUnits(db::Connection& db, const std::vector<std::string>& names,
                                                            int studyStartYear, int studyStartMonth,
                                                            int studyStartDay, int studyEndYear, int studyEndMonth,
                                                            int studyEndDay, const std::function<void(std::int64_t, std::int64_t)>& progress = {});

// The season: mmdd numbers of "Summer Start" and "Summer End".
struct SummerSeason {
    int startMonth = 6, startDay = 1, endMonth = 9, endDay = 30;
};

// One year of the summary: the months (averaged over the trials), the year
// records (sums over the trials), the year's hours over all trials.
struct GeneratorYearResult {
    int firstMonth = 1, lastMonth = 12;
    std::vector<std::vector<GeneratorMonthSummary>> months;  // [unit][month - firstMonth]
    std::vector<GeneratorYearSummary> year;                   // [unit]
    long hours = 0;         // Hy: 24 x (summer + winter days), all trials
};

// Reads the year's file for trials first..last (one read per hour record);
// unitOfPosition[k]: the selected unit of directory position k, or -1.
// False with `error` naming the file when a record is short. `progress`
// gets after every hour the hours read of the year over all trials divided
// by the trials, of the hours of one trial.
bool SummarizeGeneratorYear(const GeneratorFile& file, const std::vector<int>& unitOfPosition,
                            const std::vector<GeneratorSummaryUnit>& units, int firstTrial, int lastTrial,
                            const SummerSeason& summer, const TimeOfUse& timeOfUse, GeneratorYearResult& out,
                            std::string& error, const std::function<void(std::int64_t, std::int64_t)>& progress = {});

// The study records: the years added (year to study), then closed over
// `years` years and `hours` hours (the sum of the years' Hy).
void AddGeneratorYearToStudy(const std::vector<GeneratorYearSummary>& year, std::vector<GeneratorYearSummary>& study);
void CloseGeneratorStudy(std::vector<GeneratorYearSummary>& study, int years, long hours);

// Directory positions matched to the selected rows: by key (savedKeys),
// else name, unit ID (prefixes of the directory's, any case) and bus. The
// first matching row wins; the scan stops once every row is matched.
// `progress` gets the directory records compared of all.
struct GeneratorSelectedRow {
    std::string name, unitId;
    long busId = 0, key = 0;
};
std::vector<int> MatchSummaryPositions(const std::vector<results::GeneratorDirectoryEntry>& units,
                                       const std::vector<GeneratorSelectedRow>& rows, bool savedKeys,
                                       const std::function<void(std::int64_t, std::int64_t)>& progress = {});

// ---- The report files ----
struct GeneratorReportContext {
    const ExpandedVariables* vars = nullptr;
    std::vector<std::string> emissionNames;  // E
    int trials = 1;                          // T
    int trialRead = 1;                       // the banner of one trial
    int startYear = 0, startMonth = 0, startDay = 0;  // the year's file or the study
    int endYear = 0, endMonth = 0, endDay = 0;
};
std::string GeneratorMonthlyReport(const GeneratorReportContext& c, int year, const GeneratorYearResult& result,
                                   const std::vector<GeneratorSummaryUnit>& units,
                                   const std::vector<std::string>& monthNames);
// The yearly report (study false) or the study report; the records hold
// sums over the trials and are divided by T while written.
std::string GeneratorSummaryReport(const GeneratorReportContext& c, int year,
                                   const std::vector<GeneratorYearSummary>& records,
                                   const std::vector<GeneratorSummaryUnit>& units, bool study);

}  // namespace tq::app
