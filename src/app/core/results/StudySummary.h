// The accumulators of the summary exports (month, year and study records
// per element, each with its reset) and the study summary file of
// interfaces and nomograms (StudyOutput), which the summary exports call
// once per trial.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/core/results/ResultFileAccess.h"

namespace tq::app {

// Hour classes of a summary: all hours, on-peak, off-peak.
enum HourClass : int { kAllHours = 0, kOnPeak = 1, kOffPeak = 2 };
inline constexpr int kHourClasses = 3;
inline constexpr int kSummaryFigures = 5;

// Month accumulator of one element: per hour class the sums of the hourly
// values of each variable and the congested hours.
struct MonthAccumulator {
    std::array<std::vector<double>, kHourClasses> sums;
    std::array<long, kHourClasses> hours{};
    std::array<long, kHourClasses> congestedHours{};
    explicit MonthAccumulator(int variables = 4) {
        for (auto& s : sums) s.assign(static_cast<std::size_t>(variables), 0.0);
    }
    void Clear();
};

// Year or study totals of one element: its name (interfaces, nomograms)
// or bus ids, bus names and circuit (lines, shifters, DC lines), and per
// hour class the export's figures. For interfaces and nomograms the five
// figures are average flow (MW), shadow price ($/MW), congestion cost
// (k$), congestion hours and loading factor.
struct ElementTotals {
    std::string name;
    std::string fromBus, fromName, toBus, toName, circuit;
    std::array<std::array<double, kSummaryFigures>, kHourClasses> figures{};
    long hours[kHourClasses] = {};
    // Zeroes every figure and counter, keeps the name and ids.
    void Clear();
};

// Clears the records of every element.
void ClearAll(std::vector<MonthAccumulator>& months);
void ClearAll(std::vector<ElementTotals>& totals);

// Writes the study summary of trial p of q (p = 1 creates the file, later
// trials append) for interfaces or nomograms over the study dates. False
// with `error` naming the file.
bool StudyOutput(ElementKind kind, int trial, int trials, const std::string& path, int startYear, int startMonth,
                 int startDay, int endYear, int endMonth, int endDay, const std::vector<ElementTotals>& totals,
                 std::string& error);
// The error box text of a failed StudyOutput.
std::string StudyOutputErrorText(ElementKind kind, const std::string& description);

// A figure in the shortest general form (up to 15 significant digits).
std::string FigureText(double value);
// A figure as plain decimal text, never with an exponent (up to 15
// significant digits): 2.5e-9 gives "0.0000000025".
std::string PlainFigureText(double value);

}  // namespace tq::app
