// The accumulators of the aggregate summary export: per element the
// quantities of all hours, of on-peak and of off-peak hours, summed hour by
// hour into a month record, closed into monthly averages and totals, added
// into the year record, closed into yearly figures and combined over the
// years of the study. Double sums throughout; one hour's values are handed
// over as the element's expanded variables (values[x - 1], 0 when not
// recorded).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/results/StudySummary.h"

namespace tq::app {

struct ExpandedVariables;

struct SummaryQuantities {
    // Averages (variables 1..4, 17, 18).
    double lmpGen = 0, lmpLoad = 0, lmpEnergy = 0, lmpSimple = 0, lossComponent = 0, congestionComponent = 0;
    // Totals (variables 5, 6, 12, 7, 23, 8, 9, 10).
    double generation = 0, genRevenue = 0, genCost = 0, served = 0, losses = 0, loadPayment = 0, unserved = 0,
           unservedCost = 0;
    std::vector<double> emissionAmount, emissionCost;        // totals, E each
    std::vector<double> asRequirement, asServed, asPrice;    // averages, A each
    std::vector<double> asRevenue;                           // totals, A

    void Clear(int emissionTypes, int asTypes);
    // Adds every quantity of `other` times `factor`.
    void Add(const SummaryQuantities& other, double factor = 1.0);
    // Divides the averages (prices and AS averages) by `n`.
    void DivideAverages(double n);
};

// Sections are indexed by HourClass (kAllHours, kOnPeak, kOffPeak).

struct AggregateSummaryRecord;

struct AggregateMonthRecord {
    SummaryQuantities sections[3];

    void Clear(int emissionTypes, int asTypes);
    // One hour of the element: the mixed section takes the values rounded
    // to 2 decimals (halves to even), the on- or off-peak section the
    // values as read; AS revenue is served x price unrounded in both.
    void AddHour(const ExpandedVariables& vars, const std::vector<float>& values, bool onPeak);
    // Closes the month of `hours` hours, `onPeakHours` of them on-peak:
    // adds the month's sums (emissions in short tons and k$, AS averages per
    // month) to `year`, then turns the month's own figures into averages and
    // report units.
    void Close(long hours, long onPeakHours, AggregateSummaryRecord& year);
};

struct AggregateSummaryRecord {
    std::string name;
    SummaryQuantities sections[3];

    void Clear(int emissionTypes, int asTypes);
    // Year close: prices / hours (on-peak + 1e-6, off-peak + 1e-6), money
    // k$ -> M$, AS averages / months.
    void CloseYear(long hours, long onPeakHours, int months);
    // Study close: averages / years.
    void CloseStudy(int years);
    void Add(const AggregateSummaryRecord& other);
    // Monte Carlo "All": averages are means over the trials (totals stay sums).
    void DivideAverages(double trials);
};

// ---- One year of the export ----
class AggregateFile;
class TimeOfUse;

struct SummaryElement {
    long id = 0;
    std::string name;
};
// The year's part of the summary of `rows` (matched to the file's elements
// by identifier and name, any case) over trials first..last: months[m][j]
// the all-trials month records (averages meaned over the trials), year[j]
// the closed year records (name set), one read per hour record.
// `progress` gets the directory elements matched of all, then, trial by
// trial, the trial's hours read of the year's hours.
bool SummarizeYear(const AggregateFile& file, const std::vector<SummaryElement>& rows, int firstTrial, int lastTrial,
                   const TimeOfUse& timeOfUse, std::vector<std::vector<AggregateMonthRecord>>& months,
                   std::vector<AggregateSummaryRecord>& year, std::string& error,
                   const std::function<void(std::int64_t, std::int64_t)>& progress = {});

// ---- The report files ----
struct SummaryReportContext {
    std::string kindName;
    int kindCode = 1;
    int trials = 1;                         // T
    std::string trialText = "1";            // the trial list's text (study banner of one trial)
    std::vector<std::string> emissionNames;  // E
    std::vector<std::string> asNames;        // A
    int startYear = 0, startMonth = 0, startDay = 0;  // the year's part, or the study
    int endYear = 0, endMonth = 0, endDay = 0;
};
// The header line (without line end) of the monthly and yearly reports
// (study false) or of the study report.
std::string SummaryHeader(const SummaryReportContext& c, bool study);
// One data row: the name and the section's figures.
std::string SummaryRow(const SummaryReportContext& c, const std::string& name, const SummaryQuantities& q);
// The monthly report of a year: months[m][j] is row j's record of the m-th
// month of the part (first month `firstMonth`), names[j] its name,
// monthNames "Jan".."Dec".
std::string MonthlyReport(const SummaryReportContext& c, int year, int firstMonth,
                          const std::vector<std::vector<AggregateMonthRecord>>& months,
                          const std::vector<std::string>& names, const std::vector<std::string>& monthNames);
// The yearly report (study false) or the study report of the rows' records.
std::string SummaryReport(const SummaryReportContext& c, int year, const std::vector<AggregateSummaryRecord>& rows,
                          bool study);

// The report file of year `y` of a multi-year monthly or yearly export: a
// name ending in "<4 digits>.csv" gets "<y>.csv" there, any other gets
// "_<y>" before its ".csv" (or at its end).
std::string YearFileName(const std::string& chosen, int year);

}  // namespace tq::app
