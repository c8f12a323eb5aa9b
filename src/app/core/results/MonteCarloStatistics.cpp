/*
 * Turns Monte Carlo trial results into the statistics, export texts and plot requests shown for
 * them. A trial's values run through TrialSeries::Add, and TrialValue reduces them to one figure;
 * vectors of such figures, indexed by trial from 0 but shown from 1, feed ComputeHistogram and
 * RunningMeans. HistogramStatText, HistogramFileText and HistogramRequest then render one
 * Histogram, so screen and file agree. ComputeReliabilityIndices works on its own path, from the
 * unserved load of each trial and the peak hours that DailyPeakHours finds. Apart from
 * TrialSeries, which carries its previous value from call to call, the functions keep no state.
 */
#include "app/core/results/MonteCarloStatistics.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <tuple>

#include "app/core/fuels/LoadModule.h"
#include "app/core/results/ElementQueries.h"

namespace tq::app::mc {

namespace {

// round(x), halves to even.
long RoundHalfEven(double x) {
    const double r = std::nearbyint(x);  // the default rounding mode rounds halves to even
    return static_cast<long>(r);
}

std::string Mask(double value, const char* mask) { return FormatWithMask(value, mask); }

const char* const kStatMask = "###,###.##";
const char* const kFileMask = "###,##0.00";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Plain text of a double for the histogram file (shortest exact text).
std::string DoubleText(double value) {
    // Fifteen significant digits hide the binary tail of a double: 0.1 prints as 0.1, not as
    // 0.10000000000000001.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

}  // namespace

// Values must arrive in time order, because an occurrence is a rise from below the threshold to
// above it. A run of hours above the threshold adds to lossHours each time but to occurrences
// once: low, high, high, low, high gives three loss hours and two occurrences.
void TrialSeries::Add(float x) {
    sum += x;
    if (x > kLossThreshold) {
        ++lossHours;
        if (m_previous < kLossThreshold) ++occurrences;
    }
    // Stored last, since the occurrence test above still needs the value of the call before.
    m_previous = x;
}

// TrialValue, ValueSubtitle and ProfileCurveName all ask here, so a figure and its caption agree
// on whether it is a total or an hourly average.
bool IsSumVariable(int variable) { return variable >= 5 && variable <= 12; }

// With no hours to divide by, the plain sum is returned, which avoids a division by zero.
float TrialValue(const TrialSeries& series, int variable, long hours) {
    if (IsSumVariable(variable) || hours <= 0) return static_cast<float>(series.sum);
    return static_cast<float>(series.sum / static_cast<double>(hours));
}

std::string ValueSubtitle(int variable, const std::string& caption) {
    return (IsSumVariable(variable) ? "SUM of '" : "HOURLY AVERAGE of '") + caption + "'";
}

// Gives a 1-based position in a list of n, so callers subtract 1 to index a vector. A half goes to
// the even neighbour: 2.5 gives 2 and 3.5 gives 4. The result stays between 1 and n, but for n of
// 0 it is still 1, so callers must rule out an empty list first.
int RoundedIndex(double x, int n) {
    const long i = RoundHalfEven(x);
    return static_cast<int>(std::min<long>(std::max<long>(i, 1), std::max(n, 1)));
}

std::string SingleText(float value) {
    // Also catches negative zero, which would otherwise print as "-0".
    if (value == 0) return "0";
    // The same text as printf's %.7g, without its format parsing.
    char buf[40];
    // Seven significant digits suit a float: 0.1f gives 0.1, and 12345678 gives 1.234568e+07. The
    // text has no terminating zero, so the string is built from the returned end pointer.
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 7);
    return std::string(buf, r.ptr);
}

// Expects one value per trial, in trial order. An empty list returns the Histogram as constructed,
// before anything is divided by n or the sorted list is read.
Histogram ComputeHistogram(const std::vector<float>& values, int variable, const std::vector<long>& lossHours,
                           const std::vector<long>& occurrences, long hours) {
    Histogram h;
    const int n = static_cast<int>(values.size());
    if (n == 0) return h;
    std::vector<float> sorted = values;
    // The trial numbers are not used afterwards here; they exist because QuickSort takes them
    // along with the values. PickProfileTrials is the one that needs them.
    std::vector<int> trials(static_cast<std::size_t>(n));
    std::iota(trials.begin(), trials.end(), 1);
    QuickSort(sorted, trials, 0, n - 1);

    h.min = sorted.front();
    h.max = sorted.back();
    // Equal values would give a range of zero and so a step of zero. Zero needs fixed limits
    // because a relative widening would leave it unchanged; a common value of 100 becomes roughly
    // 99.99 to 100.01, which puts all trials near the middle bin.
    if (h.min == h.max) {
        if (h.min == 0) {
            h.min = -0.01f;
            h.max = 0.01f;
        } else {
            h.min = h.min - 0.0001f * h.min;
            h.max = h.max + 0.0001f * h.min;
        }
    }
    double sum = 0;
    for (float v : values) sum += v;
    h.mean = static_cast<float>(sum / n);
    // Picks an existing value and does not average the two middle ones. Four values give position
    // 2.5, rounded to 2, the lower middle; six give 3.5, rounded to 4, the upper middle.
    h.median = sorted[static_cast<std::size_t>(RoundedIndex((n + 1) / 2.0, n) - 1)];
    double squares = 0;
    for (float v : values) squares += (v - static_cast<double>(h.mean)) * (v - static_cast<double>(h.mean));
    // Sample deviation, dividing by n - 1; a single trial has none and gets 0.
    h.deviation = n > 1 ? static_cast<float>(std::sqrt(squares / (n - 1))) : 0.0f;
    // The value at 90% of the sorted list: with 10 trials the ninth smallest.
    h.confidence = sorted[static_cast<std::size_t>(RoundedIndex(0.9 * n, n) - 1)];

    h.bins = std::max(n, 10);
    h.step = (static_cast<double>(h.max) - h.min) / h.bins;
    // One slot more than there are bins, because values are rounded to the nearest multiple of the
    // step and the maximum lands on index bins itself. With a range of 0 to 100 and 10 bins the
    // step is 10: 34 goes to slot 3, 25 to slot 2 (half to even) and 100 to slot 10. The two end
    // slots therefore cover half a step each.
    h.counts.assign(static_cast<std::size_t>(h.bins) + 1, 0);
    for (float v : values) {
        long i = h.step > 0 ? RoundHalfEven((v - static_cast<double>(h.min)) / h.step) : 0;
        // Keeps a rounding excess at either end inside the vector, so that each trial is counted
        // and the accumulated curve ends at 100.
        i = std::min<long>(std::max<long>(i, 0), h.bins);
        ++h.counts[static_cast<std::size_t>(i)];
    }
    double running = 0;
    for (int c : h.counts) {
        running += c;
        // A percentage of the trials, not divided by the step: 3 of 12 trials in a slot give 25.
        h.density.push_back(100.0 * c / n);
        h.accumulated.push_back(100.0 * running / n);
    }
    // Both lists are averaged over the number of values, not over their own lengths, so they
    // should hold one entry per trial. LOLP is the average loss hours as a percentage of the
    // hours: 2.4 of 8760 gives about 0.027.
    if (variable == kUnservedLoadVariable) {
        h.reliability = true;
        double hrs = 0, occ = 0;
        for (long x : lossHours) hrs += static_cast<double>(x);
        for (long x : occurrences) occ += static_cast<double>(x);
        h.lole = static_cast<float>(hrs / n);
        h.lolp = hours > 0 ? static_cast<float>(100.0 * h.lole / hours) : 0.0f;
        h.occurrences = static_cast<float>(occ / n);
    }
    return h;
}

std::string HistogramStatText(const Histogram& h) {
    std::string s = "Min=" + Mask(h.min, kStatMask) + "; Max=" + Mask(h.max, kStatMask) +
                    "; Mean=" + Mask(h.mean, kStatMask) + "; Median=" + Mask(h.median, kStatMask) +
                    "; Deviation=" + Mask(h.deviation, kStatMask) +
                    "; Confidence(90%)=" + Mask(h.confidence, kStatMask);
    if (h.reliability)
        s += "\r\n Average EENS=" + SingleText(h.mean) + " MWh; Average LOLE=" + SingleText(h.lole) +
             " Hr; Average LOLP=" + SingleText(h.lolp) + " %; Average LOLE=" + SingleText(h.occurrences) +
             " Occurrence";
    return s;
}

std::string HistogramFileText(const Histogram& h, const std::string& caption, const std::vector<float>& values,
                              const std::vector<long>& lossHours) {
    std::string s = Quoted(caption) + ",\"Probability_Density\",\"Probability_Accumulated\"\r\n";
    for (std::size_t i = 0; i < h.counts.size(); ++i) {
        // An empty slot adds nothing to the accumulated column, so leaving it out loses no
        // information. The x value written is the centre of the slot, min + i * step.
        if (h.counts[i] == 0) continue;
        s += DoubleText(h.min + h.step * static_cast<double>(i)) + "," + DoubleText(h.density[i]) + "," +
             DoubleText(h.accumulated[i]) + "\r\n";
    }
    s += "\"\"\r\n";
    if (h.reliability) {
        const std::pair<const char*, float> rows[] = {
            {"Min:", h.min},           {"Max:", h.max},
            {"Mean:", h.mean},         {"Median:", h.median},
            {"Deviation:", h.deviation}, {"Confidence(90%):", h.confidence},
            {"Average_EENS(MW):", h.mean}, {"Average LOLE(Hr):", h.lole},
            {"Average LOLP(%):", h.lolp}, {"Average LOLP(Occurrence):", h.occurrences}};
        // The figures are quoted because the mask has a thousands comma, which would otherwise
        // split the cell.
        for (const auto& [label, value] : rows) s += Quoted(label) + "," + Quoted(Mask(value, kFileMask)) + "\r\n";
    }
    s += " \r\n\"Trial#\",\"Total_Load_Shedding\",\"#Hour\"\r\n";
    // Lists the trials in their original order, which is why the unsorted values are passed in
    // beside the histogram. A trial without a loss hour entry gets 0.
    for (std::size_t t = 0; t < values.size(); ++t)
        s += std::to_string(t + 1) + "," + SingleText(values[t]) + "," +
             std::to_string(t < lossHours.size() ? lossHours[t] : 0) + "\r\n";
    return s;
}

// Finds the real trials whose curves stand for the lowest, middle and highest result. The numbers
// travel with the values through the sort: averages 5, 2, 9, 4 sort to 2, 4, 5, 9 with trials 2,
// 4, 1, 3, so the minimum is trial 2, the median trial 4 and the maximum trial 3.
ProfileTrials PickProfileTrials(const std::vector<float>& averages) {
    ProfileTrials p;
    const int n = static_cast<int>(averages.size());
    if (n == 0) return p;
    std::vector<float> sorted = averages;
    std::vector<int> trials(static_cast<std::size_t>(n));
    std::iota(trials.begin(), trials.end(), 1);
    QuickSort(sorted, trials, 0, n - 1);
    const auto median = static_cast<std::size_t>(RoundedIndex((n + 1) / 2.0, n) - 1);
    p.minTrial = trials.front();
    p.minAverage = sorted.front();
    p.medianTrial = trials[median];
    p.medianAverage = sorted[median];
    p.maxTrial = trials.back();
    p.maxAverage = sorted.back();
    return p;
}

// The average must be per hour even for a sum variable, since it is multiplied back to a total
// here: 2.5 over 8760 hours is named with a sum of 21900. Passing a TrialValue of a sum variable
// would count the hours twice.
std::string ProfileCurveName(ProfileCurve curve, int trial, float average, int variable, long hours) {
    const char* head = curve == ProfileCurve::Min ? "Min(Trial#=" : curve == ProfileCurve::Median ? "Median(Trial#= "
                                                                                                   : "Max(Trial#=";
    const std::string figure = IsSumVariable(variable)
                                   ? ", Sum=" + Mask(static_cast<double>(average) * static_cast<double>(hours), kStatMask)
                                   : ", Avg=" + Mask(average, kStatMask);
    return head + std::to_string(trial) + figure + ")";
}

// Each mean is built from the one before, weighted by the trials it covers: 2, 4, 9 gives 2, 3, 5.
// The element at t is the mean of the first t + 1 trials, so the curve shows how the result
// settles.
std::vector<float> RunningMeans(const std::vector<float>& values) {
    std::vector<float> m;
    m.reserve(values.size());
    for (std::size_t t = 0; t < values.size(); ++t)
        m.push_back(t == 0 ? values[0] : (values[t] + m[t - 1] * static_cast<float>(t)) / static_cast<float>(t + 1));
    return m;
}

std::string VariationFileText(const std::string& caption, int variable, const std::vector<float>& values,
                              const std::vector<long>& lossHours) {
    const bool reliability = variable == kUnservedLoadVariable;
    std::string s = "Trial," + caption + " Variation" + (reliability ? ",LOLE Variation" : "") + "\r\n";
    const std::vector<float> m = RunningMeans(values);
    std::vector<float> hrs;
    for (long x : lossHours) hrs.push_back(static_cast<float>(x));
    const std::vector<float> r = RunningMeans(hrs);
    for (std::size_t t = 0; t < m.size(); ++t) {
        s += std::to_string(t + 1) + "," + SingleText(m[t]);
        if (reliability) s += "," + SingleText(t < r.size() ? r[t] : 0.0f);
        s += "\r\n";
    }
    return s;
}

// Returns hour indexes counted from the start of the profile, not hours of the day: a peak at hour
// 18 of the second day is 42. Equal loads keep the earliest hour, and a last day shorter than 24
// hours still gets an entry.
std::vector<long> DailyPeakHours(const std::vector<float>& profile) {
    std::vector<long> peaks;
    for (std::size_t day = 0; day * 24 < profile.size(); ++day) {
        const std::size_t first = day * 24, last = std::min(profile.size(), first + 24);
        std::size_t peak = first;
        for (std::size_t l = first + 1; l < last; ++l)
            if (profile[l] > profile[peak]) peak = l;
        peaks.push_back(static_cast<long>(peak));
    }
    return peaks;
}

namespace {

// Mean of x and its relative standard error.
std::pair<double, double> MeanAndError(const std::vector<double>& x) {
    if (x.empty()) return {0, 0};
    const double t = static_cast<double>(x.size());
    double sum = 0;
    for (double v : x) sum += v;
    const double m = sum / t;
    if (m == 0) return {0, 0};
    double squares = 0;
    for (double v : x) squares += (v - m) * (v - m);
    // The standard error is the population deviation over the root of t, which shortens to
    // sqrt(squares) / t; dividing by the mean makes it relative. For 1 and 3 the mean is 2 and the
    // result about 0.354. A zero mean has returned above.
    return {m, std::sqrt(squares) / t / m};
}

}  // namespace

// The one list of peak hours serves all trials, so each trial must start at the same hour as the
// profile given to DailyPeakHours.
ReliabilityIndices ComputeReliabilityIndices(const std::vector<std::vector<float>>& unserved,
                                             const std::vector<long>& peakHours) {
    std::vector<double> hours, days, peaks, energy;
    for (const std::vector<float>& trial : unserved) {
        double h = 0, d = 0, p = 0;
        float u = 0;  // the trial's unserved energy, summed in single precision
        bool dayUnserved = false, peakUnserved = false;
        for (std::size_t l = 0; l < trial.size(); ++l) {
            const float x = trial[l];
            const std::size_t day = l / 24;
            if (x > kUnservedThreshold) {
                ++h;
                u += x;
                dayUnserved = true;
                // Days beyond the peak list still count as incident days but cannot count as peak
                // days.
                if (day < peakHours.size() && static_cast<long>(l) == peakHours[day]) peakUnserved = true;
            }
            // Closes the day at its 24th hour, or at the end of a trial that stops mid-day. The
            // flags make a day count once however many of its hours are unserved.
            if (l % 24 == 23 || l + 1 == trial.size()) {
                d += dayUnserved ? 1 : 0;
                p += peakUnserved ? 1 : 0;
                dayUnserved = peakUnserved = false;
            }
        }
        hours.push_back(h);
        days.push_back(d);
        peaks.push_back(p);
        energy.push_back(u);
    }
    ReliabilityIndices r;
    std::tie(r.loleHours, r.loleHoursError) = MeanAndError(hours);
    std::tie(r.incidentDays, r.incidentDaysError) = MeanAndError(days);
    std::tie(r.peakDays, r.peakDaysError) = MeanAndError(peaks);
    std::tie(r.eens, r.eensError) = MeanAndError(energy);
    return r;
}

// The order must match the columns that UnservedLoadHeader puts after the kind name: each index
// followed by its error.
std::string ReliabilityCells(const ReliabilityIndices& r) {
    std::string s;
    for (double v : {r.loleHours, r.loleHoursError, r.incidentDays, r.incidentDaysError, r.peakDays, r.peakDaysError,
                     r.eens, r.eensError})
        s += SingleText(static_cast<float>(v)) + ",";
    return s;
}

// Builds two heading rows; the blank cells in the first keep each title above its pair of value
// and error. From 1/1/2030 to 12/31/2030 the first cell is "Year 2030" and the units are per year;
// from 3/1/2030 to 5/31/2030 it is the date range and the units are per period.
std::string UnservedLoadHeader(const std::string& kindName, int startYear, int startMonth, int startDay, int endYear,
                               int endMonth, int endDay) {
    const bool fullYear = startMonth == 1 && startDay == 1 && endMonth == 12 && endDay == 31;
    auto date = [](int y, int m, int d) { return std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y); };
    const std::string per = fullYear ? "/year" : "/period";
    return (fullYear ? "Year " + std::to_string(startYear) + ","
                     : date(startYear, startMonth, startDay) + "-" + date(endYear, endMonth, endDay) + ",") +
           "LOLE for All Hours, ,LOLE for All Hours, ,LOLE for Daily Peak Hours, ,EENS for All Hours\r\n" + kindName +
           ",hours" + per + ",Std Error,incident days" + per + ",Std Error,days" + per + ",Std Error,MWh" + per +
           ",Std Error\r\n";
}

PlotRequest HistogramRequest(const Histogram& h, int variable, const std::string& caption, bool duration) {
    PlotRequest r;
    r.subTitle = ValueSubtitle(variable, caption);
    r.mainTitle = "Histogram of Monte Carlo Simulation";
    r.yLabel = "Percentage (%)";
    r.names = {"Probability Density", "Probability Accumulated"};
    r.curves.assign(2, {});
    // Empty slots stay in the curves, unlike in the file, because a point's x position follows
    // from its index through offset and step.
    for (std::size_t i = 0; i < h.density.size(); ++i) {
        r.curves[0].push_back(static_cast<float>(h.density[i]));
        r.curves[1].push_back(static_cast<float>(h.accumulated[i]));
    }
    r.dateStart = SingleText(h.min);
    r.dateEnd = SingleText(h.max);
    r.label1 = "Minimal Value:";
    r.label2 = "Maximal Value:";
    r.option = kHistogramChart;
    r.histogram = true;
    r.step = static_cast<float>(h.step);
    r.offset = h.min;
    r.statText = HistogramStatText(h);
    r.sorted = duration;
    return r;
}

PlotRequest HourlyStatisticsRequest(const ProfileTrials& trials, const std::vector<std::vector<float>>& curves,
                                    int variable, const std::string& caption, long hours,
                                    const std::string& dateStart, const std::string& dateEnd, bool duration) {
    PlotRequest r;
    r.curves = curves;
    // The names go by position, so the curves must come as the minimum, median and maximum trial,
    // then the three profiles in the same order.
    r.names = {ProfileCurveName(ProfileCurve::Min, trials.minTrial, trials.minAverage, variable, hours),
               ProfileCurveName(ProfileCurve::Median, trials.medianTrial, trials.medianAverage, variable, hours),
               ProfileCurveName(ProfileCurve::Max, trials.maxTrial, trials.maxAverage, variable, hours),
               "Minimum-Profile", "Median-Profile", "Maximum-Profile"};
    r.mainTitle = caption;
    r.yLabel = caption;
    r.subTitle = "Statistic Data of Monte Carlo Simulation";
    r.dateStart = dateStart;
    r.dateEnd = dateEnd;
    r.option = kStatisticsChart;
    r.sorted = duration;
    return r;
}

PlotRequest VariationRequest(const std::vector<float>& values, const std::vector<long>& lossHours, int variable,
                             const std::string& caption, const std::string& plotInfo, const std::string& dateStart,
                             const std::string& dateEnd) {
    PlotRequest r;
    const std::vector<float> m = RunningMeans(values);
    r.dateStart = dateStart;
    r.dateEnd = dateEnd;
    r.sorted = false;
    r.option = kTrialChart;
    if (variable == kUnservedLoadVariable) {
        std::vector<float> hrs;
        for (long x : lossHours) hrs.push_back(static_cast<float>(x));
        const std::vector<float> lole = RunningMeans(hrs);
        r.multiY = true;
        r.plotInfo = plotInfo;
        r.labels = {"EENS (MWh/Year)", "LOLE (Hr/Year)"};
        r.names = r.labels;
        // Both curves start with a zero point, so that the index of a point equals its trial
        // number.
        r.curves.assign(2, {0.0f});
        for (std::size_t t = 0; t < m.size(); ++t) {
            r.curves[0].push_back(m[t]);
            r.curves[1].push_back(t < lole.size() ? lole[t] : 0.0f);
        }
        r.option = kHistogramChart;  // x axis by trial from 0
        return r;
    }
    r.subTitle = ValueSubtitle(variable, caption);
    r.mainTitle = "Index Variation of Monte Carlo Simulation";
    r.yLabel = caption;
    r.names = {caption};
    r.curves = {m};
    return r;
}

}  // namespace tq::app::mc
