// Statistics of one aggregate variable over the trials of a Monte Carlo
// run: the per-trial sums with loss hours and occurrences, the histogram
// (bins, density, accumulated probability, EENS/LOLE/LOLP), the trials of
// the hourly-statistics chart, the running means of the variation chart,
// and the texts of their files. Headless: the aggregate form reads the
// hourly file and hands the values here.
#pragma once

#include <string>
#include <vector>

#include "app/core/results/PlotRequest.h"

namespace tq::app::mc {

// A value above this counts as a loss of load (an hour with unserved load).
inline constexpr float kLossThreshold = 0.001f;
// "Unserved Load (MWh)": the variable with reliability indices.
inline constexpr int kUnservedLoadVariable = 9;

// The hours of one trial, in order.
struct TrialSeries {
    double sum = 0;
    long lossHours = 0;    // hours above the threshold
    long occurrences = 0;  // hours above the threshold after one below it
    void Add(float x);

private:
    float m_previous = 0;  // the first hour's previous value is 0
};

// Variables 5..12 are summed over the hours; every other is averaged.
bool IsSumVariable(int variable);
// V(t): the sum, or the sum / hours.
float TrialValue(const TrialSeries& series, int variable, long hours);
// "SUM of '<caption>'" or "HOURLY AVERAGE of '<caption>'".
std::string ValueSubtitle(int variable, const std::string& caption);

// Index (1-based) of round(x), halves to even, kept within 1..n.
int RoundedIndex(double x, int n);

struct Histogram {
    float min = 0, max = 0, mean = 0, median = 0, deviation = 0, confidence = 0;
    int bins = 0;     // B: the last bin index (B + 1 bins)
    double step = 0;  // (max - min) / B
    std::vector<int> counts;            // B + 1
    std::vector<double> density;        // percent of the trials
    std::vector<double> accumulated;    // percent, running
    bool reliability = false;           // variable 9
    float lole = 0, lolp = 0, occurrences = 0;
};
// From V(1..n) (trial order), the trials' loss hours and occurrences and
// the hours L of the range. n must be at least 1.
Histogram ComputeHistogram(const std::vector<float>& values, int variable, const std::vector<long>& lossHours,
                           const std::vector<long>& occurrences, long hours);
// The statistics text of the chart ("Min=...; ...", and the reliability
// line for variable 9).
std::string HistogramStatText(const Histogram& h);
// "<element name>_Histogram.csv".
std::string HistogramFileText(const Histogram& h, const std::string& caption, const std::vector<float>& values,
                              const std::vector<long>& lossHours);

// The three trials of the hourly-statistics chart from the trial averages
// a(t) (trial order): lowest, median (sorted index round((n + 1) / 2)) and
// highest; trials 1-based.
struct ProfileTrials {
    int minTrial = 0, medianTrial = 0, maxTrial = 0;
    float minAverage = 0, medianAverage = 0, maxAverage = 0;
};
ProfileTrials PickProfileTrials(const std::vector<float>& averages);
// "Min(Trial#=<t>, Avg=<a>)", "Median(Trial#= <t>, Avg=<a>)",
// "Max(Trial#=<t>, Avg=<a>)"; ", Sum=<a x L>" for the summed variables.
enum class ProfileCurve { Min, Median, Max };
std::string ProfileCurveName(ProfileCurve curve, int trial, float average, int variable, long hours);

// M(t) = (V(t) + M(t - 1) (t - 1)) / t.
std::vector<float> RunningMeans(const std::vector<float>& values);
// "MC_Variation.csv": "Trial,<caption> Variation" (",LOLE Variation" for
// variable 9) and one line per trial.
std::string VariationFileText(const std::string& caption, int variable, const std::vector<float>& values,
                              const std::vector<long>& lossHours);

// ---- Reliability indices of unserved load over the trials ----

// The hour (0-based, within the period) of each day's peak: the first hour
// of the day whose load equals the day's largest. No profile: no peak hours.
std::vector<long> DailyPeakHours(const std::vector<float>& profile);

// An hour is unserved when its value is above this (float32 of 1e-6).
inline constexpr float kUnservedThreshold = 1e-6f;

// Means over the trials with their relative standard errors
// (sqrt(sum (x - m)^2) / T / m; 0 when m is 0).
struct ReliabilityIndices {
    double loleHours = 0, loleHoursError = 0;        // unserved hours
    double incidentDays = 0, incidentDaysError = 0;  // days with an unserved hour
    double peakDays = 0, peakDaysError = 0;          // days whose peak hour is unserved
    double eens = 0, eensError = 0;                  // unserved energy (MWh)
};
// unserved[t][l]: trial t's unserved load of hour l of the period (whole
// days); peakHours from DailyPeakHours (empty: no daily-peak LOLE).
ReliabilityIndices ComputeReliabilityIndices(const std::vector<std::vector<float>>& unserved,
                                             const std::vector<long>& peakHours);
// The eight values, each as single-precision text followed by ",".
std::string ReliabilityCells(const ReliabilityIndices& r);
// The first two lines of "Unserved_Load_Stat_<KindName>.csv" (with their
// CRLF): "Year <y>," for 1 January to 31 December, else
// "<m/d/yyyy>-<m/d/yyyy>,"; "/year" or "/period" labels.
std::string UnservedLoadHeader(const std::string& kindName, int startYear, int startMonth, int startDay, int endYear,
                               int endMonth, int endDay);

// ---- Chart requests ----

// "Plot Histogram": density and accumulated probability over the bins.
PlotRequest HistogramRequest(const Histogram& h, int variable, const std::string& caption, bool duration);
// "Plot Hourly Statistics": the three chosen trials' values and the hourly
// minimum, median and maximum (each L points), in that order; date texts
// of the period.
PlotRequest HourlyStatisticsRequest(const ProfileTrials& trials, const std::vector<std::vector<float>>& curves,
                                    int variable, const std::string& caption, long hours,
                                    const std::string& dateStart, const std::string& dateEnd, bool duration);
// "Plot Variation": running means by trial; for variable 9 two axes (EENS
// and LOLE, from the origin), else one curve. `plotInfo` is
// "<KindName>: <first row's name>".
PlotRequest VariationRequest(const std::vector<float>& values, const std::vector<long>& lossHours, int variable,
                             const std::string& caption, const std::string& plotInfo, const std::string& dateStart,
                             const std::string& dateEnd);

// A single-precision number as plain text (up to seven significant digits).
std::string SingleText(float value);

}  // namespace tq::app::mc
