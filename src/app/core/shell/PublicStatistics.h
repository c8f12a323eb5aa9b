// Descriptive statistics of Monte Carlo samples and the small array helpers
// the application shares: heap sort of key/value pairs, binary search in a
// sorted whole-number array, one-word aggregates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tq::app {

// Rows of a statistics table, in order.
enum StatisticRow {
    kStatMean = 0,
    kStatMedian,
    kStatMode,
    kStatStdDev,
    kStatRange,
    kStatMin,
    kStatMax,
    kStatSum,
    kStatCount,
    kStatConfidence90,
    kStatisticCount
};

// "Mean", "Median", "Mode", "StdDev", "Range", "Min", "Max", "Sum", "Count",
// "Cnf_Intvl_90%".
std::vector<std::string> InitStatisticNames();

// The ten statistics of one column of sample points (32-bit arithmetic). One
// point gives StdDev -1 and the interval -1 (no spread can be estimated);
// no point gives every statistic 0 and Count 0.
std::vector<float> ComputeColumnStatistics(std::vector<float> points);

// The ten statistics of one column with flags telling whether the mode and
// the confidence interval exist: no two points cluster, or fewer than 2 or
// more than 10 points. Writers print "N/A" by these flags, never by the
// value, so a statistic that happens to equal -1 is written as a number.
struct ColumnStatistics {
    std::vector<float> values;  // indexed by StatisticRow
    bool modeFound = false;
    bool confidenceFound = false;
    bool Found(int row) const;
};
ColumnStatistics ComputeColumnStatisticsFound(std::vector<float> points);
// The same for points[0..count) into out, sorting a copy in scratch: for
// writers of many columns, which keep out and scratch between calls.
void ComputeColumnStatisticsFound(const float* points, std::size_t count, ColumnStatistics& out,
                                  std::vector<float>& scratch);
// Appends "," and the text of each of the ten statistics (format), or ",N/A"
// for one that was not found.
void AppendStatisticCells(std::string& out, const ColumnStatistics& stats, std::string (*format)(float));
// Every column: samples[point][column]; result[statistic][column].
std::vector<std::vector<float>> ComputeStatistics(const std::vector<std::vector<float>>& samples);

// Student t half-width of the confidence interval of the mean of n points
// (2 <= n <= 10); -1 outside the table.
float GetConfidenceInterval(int n, float stdDev, float confidence);

// Sorts ascending by key (first); the value moves with its key. Not stable.
void HeapSort(std::vector<std::pair<double, double>>& pairs);

// Index of an element equal to value in sorted[first..last], or -1.
int BinarySearch(std::int32_t value, const std::int32_t* sorted, int first, int last);

// The indexes of every element equal to value in the ascending array, in the
// order a keyed lookup tries them: the one BinarySearch lands on, the ones
// after it, then the ones before it (nearest first). Empty when none.
std::vector<int> BinarySearchRun(std::int64_t value, const std::vector<std::int32_t>& sorted);

// "MAX", "MIN", "SUM", "AVG" (trimmed, any case) of the values; any other
// word gives 0, as does an empty array.
double AggregateArray(const std::vector<float>& values, std::string_view operation);

}  // namespace tq::app
