// The study settings a result view of network elements works with: the
// last run's Monte Carlo flag and trials, the study dates, the variable map
// of the view's kind (from SimulationControl.txt, through the one reader of
// the run's settings), and the selected year's file period.
#pragma once

#include <string>
#include <vector>

#include "app/core/results/ExpandedVariables.h"
#include "app/core/results/ResultFileAccess.h"
#include "common/OleDateTime.h"
#include "common/results/ResultFileLayout.h"

namespace tq::app {

class Prompt;

// map(v), v = 1..V: the 1-based position of variable v among an element's
// K recorded values, or -1 when the run did not record it.
struct VariableMap {
    std::vector<int> positions;  // positions[v - 1]
    int values = 0;              // K

    int Position(int variable) const {
        return variable >= 1 && static_cast<std::size_t>(variable) <= positions.size()
                   ? positions[static_cast<std::size_t>(variable - 1)]
                   : -1;
    }
    bool Recorded(int variable) const { return Position(variable) > 0; }
    // From a flag text, digit i for variable i; a missing digit or one other
    // than '1' counts as not recorded.
    static VariableMap FromFlags(const std::string& flags, int variables);
    // Variables 1..n all recorded in that order.
    static VariableMap Fixed(int variables);
};

// Variables of each kind (captions of its variable boxes, in value order).
const std::vector<std::string>& VariableCaptions(ElementKind kind);

struct StudySettings {
    std::string casePath;
    ElementKind kind = ElementKind::Bus;
    bool monteCarlo = false;
    int trials = 1;
    int startYear = 0, startMonth = 0, startDay = 0;
    int endYear = 0, endMonth = 0, endDay = 0;
    VariableMap map;
    bool saveGeneratorKey = false;            // generator files hold keys, not buses
    const AggregateKind* aggregate = nullptr;  // the aggregate view's kind

    // Reads <casePath>/SimulationControl.txt for a view of `kind`. Throws
    // std::runtime_error naming the file when it cannot be read.
    static StudySettings Read(const std::string& casePath, ElementKind kind);
    // The same for the aggregate view of `aggregate`.
    static StudySettings Read(const std::string& casePath, const AggregateKind& aggregate);

    // "1".."n", then "All" for a Monte Carlo run of more than one trial.
    std::vector<std::string> TrialChoices() const;
    // The trial box is enabled only for a Monte Carlo run.
    bool TrialBoxEnabled() const { return monteCarlo; }
    // The study years, first to last.
    std::vector<int> Years() const;

    std::string HourlyPath(int year) const;
    std::string SummaryPath(int year) const;  // "" for kinds without summary
    bool SummaryFileExists(int year) const;
};

// The part of the study in one year, as the selected year's hourly file
// header gives it, and the limits of the two date boxes.
struct YearSelection {
    int year = 0;
    results::DateHeader file;
    int count = 0;  // N (C for contingencies)
    OleDateTime fileStart, fileEnd;  // both date boxes are limited to this range
};
// Reads the header of the year's hourly file. False with `error` naming it.
bool SelectYear(const StudySettings& settings, int year, YearSelection& out, std::string& error);

// "Shifter" for type 1, "DCLine" for 2. SetShifterType leaves `kind`
// unchanged and shows "Error Occured. Wrong Type for Plotting." for any
// other type; true when the type was taken.
bool SetShifterType(ElementKind& kind, int type, Prompt& prompt);
std::string ShifterKindName(ElementKind kind);

}  // namespace tq::app
