// Reading the hourly files of the aggregate kinds (areas, pricing zones,
// regions, the system, owners, combined areas/regions): the directory, one
// N x K hour record per read at 64-bit offsets, names matched without case
// after trimming, and the per-trial hourly values of one element and
// variable that the Monte Carlo statistics and reliability indices take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/results/ExpandedVariables.h"
#include "app/core/results/PlotRequest.h"
#include "app/core/results/ResultFileAccess.h"
#include "common/OleDateTime.h"

namespace tq::app {

class AggregateFile {
public:
    // Opens the hourly file of `kind` laid out with the K of `vars`. False
    // with `error` naming the file.
    bool Open(const std::string& path, const AggregateKind& kind, const ExpandedVariables& vars, std::string& error);

    const results::DateHeader& Header() const { return m_file.Header(); }
    std::int64_t Count() const { return m_file.Count(); }
    const std::vector<results::PositionedEntry>& Elements() const { return m_file.Directory().positioned; }
    const AggregateKind& Kind() const { return *m_kind; }
    const ExpandedVariables& Variables() const { return m_vars; }
    const std::string& Path() const { return m_file.Path(); }

    // 0-based index of the first element of that name (trimmed, any case);
    // -1 when none.
    std::int64_t Find(const std::string& name) const;
    // The N x K values of hour record h (element-major).
    bool ReadRecord(std::int64_t record, std::vector<float>& values, std::string& error) const;
    // The N x K values of `count` consecutive hour records from `first`, one
    // after the other, in one read.
    bool ReadRecords(std::int64_t first, std::int64_t count, std::vector<float>& values, std::string& error) const;
    // Expanded variable x of element e (0-based) from a record; 0 when the
    // run did not record it.
    float Value(const std::vector<float>& record, std::int64_t element, int x) const;
    // The same from a record of `size` values at `record`.
    float Value(const float* record, std::size_t size, std::int64_t element, int x) const;

private:
    ResultFileAccess m_file;
    const AggregateKind* m_kind = nullptr;
    ExpandedVariables m_vars;
};

// The hourly values of element e and expanded variable x for `hours` hours
// from a date (month, day, year of the file's part) for each trial 1..trials:
// out[t - 1][l]. One read per hour record. False with `error` when the date
// lies outside the file or a record is short. `progress` gets the trials
// read of all after every trial.
bool ReadTrialSeries(const AggregateFile& file, std::int64_t element, int x, int month, int day, int year,
                     long hours, int trials, std::vector<std::vector<float>>& out, std::string& error,
                     const std::function<void(std::int64_t, std::int64_t)>& progress = {});

class TimeOfUse;

// The per-trial figures of one element and variable over all trials, for
// the histogram and the variation: V(t), loss hours and occurrences. A
// name the file lacks leaves every value 0.
struct TrialFigures {
    std::vector<float> values;
    std::vector<long> lossHours, occurrences;
};
// `progress` as ReadTrialSeries.
bool CollectTrialFigures(const AggregateFile& file, const std::string& name, int variable, int month, int day,
                         int year, long hours, int trials, TrialFigures& out, std::string& error,
                         const std::function<void(std::int64_t, std::int64_t)>& progress = {});

// For each directory element the 0-based row of the same name (trimmed,
// any case; the first such row), or -1.
std::vector<int> MatchAggregateRows(const AggregateFile& file, const std::vector<std::string>& rowNames);

// The values of expanded variable x of the rows for `hours` hours from a
// date, of trials first..last (1-based): cells[(l * T + (t - first)) * M + j]
// with T = last - first + 1. Rows the file lacks stay 0. With `round4` each
// value is rounded to that many decimals, halves to even (4: the one-trial
// export, 2: the chart); -1 keeps the values as read. `progress` gets the
// hours read of all after every hour of one trial, the trials read of all
// after every trial of several.
bool ReadRowCells(const AggregateFile& file, const std::vector<std::string>& rowNames, int x, int month, int day,
                  int year, long hours, int firstTrial, int lastTrial, int decimals, std::vector<float>& cells,
                  std::string& error, const std::function<void(std::int64_t, std::int64_t)>& progress = {});
// Several expanded variables (slots) of one element for one trial:
// cells[l * C + i], rounded like ReadRowCells; 0 when the file lacks it.
// `progress` gets the hours read of all after every hour.
bool ReadSlotCells(const AggregateFile& file, const std::string& name, const std::vector<int>& slots, int month,
                   int day, int year, long hours, int trial, int decimals, std::vector<float>& cells,
                   std::string& error, const std::function<void(std::int64_t, std::int64_t)>& progress = {});
// A value rounded to `decimals` decimals, halves to even (as float32).
float RoundedValue(float value, int decimals);

// The captions of the 28 variable boxes of the kind of `setType` (variable
// 4 for pricing zones, 20 and 21 for owners differ).
std::vector<std::string> AggregateCaptions(int setType);
// The form's caption: "<KindName> : Variable Plot and Report".
std::string AggregateFormCaption(const AggregateKind& kind);

// ---- The aggregate chart ----
// The slot list of the checked boxes (checked[v - 1], v = 1..26 for
// generators, 1..28 for aggregates): base variables, then the E emission
// amounts and costs (emission model on), then the A values of each
// ancillary-service box, as expanded numbers.
std::vector<int> CheckedSlots(const ExpandedVariables& vars, const std::vector<bool>& checked);
// The refusal of a "Plot" press ("" when it may go on), in the order the
// form checks: exchange box, no marked row, dates, slot count (0, more
// than 10, several with two or more selected rows).
std::string AggregatePlotRefusal(const std::string& kindName, bool exchangeChecked, int marked, bool startAfterEnd,
                                 int slots, int selectedRows);
// One variable of the marked rows: each row a curve (aggregation 0), or
// their "Average of <Kind> '<a>' and '<b>'" (1) or "Sum of ..." (2).
// cells[l * M + j].
PlotRequest AggregateOneVariableRequest(const std::string& kindName, const std::string& caption, int aggregation,
                                        const std::vector<std::string>& names, const std::vector<float>& cells,
                                        long hours, const std::string& dateStart, const std::string& dateEnd,
                                        bool duration);
// Several slots of one element on one axis each; cells[l * C + i].
PlotRequest AggregateSlotsRequest(const std::string& kindName, const std::string& elementName,
                                  const std::vector<std::string>& labels, const std::vector<float>& cells, long hours,
                                  const std::string& dateStart, const std::string& dateEnd, bool duration);

// The one-variable, one-trial aggregate export: heading lines, "Date, Hour,
// TOU" and the row names, one line per hour. cells[l * M + j].
std::string AggregateHourlyText(const std::string& kindName, const std::string& caption, int year,
                                const OleDateTime& start, const OleDateTime& end,
                                const std::vector<std::string>& rowNames, const std::vector<float>& cells, long hours,
                                const TimeOfUse& timeOfUse);

}  // namespace tq::app
