/*
 * Turns hourly aggregate files into trial series, cell grids, plot requests and an export text. An
 * AggregateFile is opened first with a kind and its variable layout; the readers then match
 * elements by name, turn a date and trial into a record index with HourRecordIndex, and pick
 * values out of each record through AggregateFile::Value. ReadRowCells and ReadSlotCells fill flat
 * vectors, hour by hour, and the request and text builders take such one-trial vectors with their
 * own name or label count as the stride. Readers report failure by returning false with an error
 * text.
 */
#include "app/core/results/AggregateAccess.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/core/results/MonteCarloStatistics.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/Registry.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "common/TextCase.h"

namespace tq::app {

// Keeps the address of `kind`, not a copy, so the kind must outlive this object; `vars` is copied.
// Both are set before the file is opened and stay set when that fails. Records can be read only
// after this call, as their offsets are worked out from *m_kind.
bool AggregateFile::Open(const std::string& path, const AggregateKind& kind, const ExpandedVariables& vars,
                         std::string& error) {
    m_kind = &kind;
    m_vars = vars;
    return m_file.OpenLayout(path, kind.directory, error);
}

// Linear search that trims and upper-cases each name it passes, so callers look a name up once per
// request and keep the index. Of two elements with the same name the lower index wins.
std::int64_t AggregateFile::Find(const std::string& name) const {
    const std::string wanted = ToUpperAscii(TrimCopy(name));
    const auto& elements = Elements();
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (ToUpperAscii(TrimCopy(elements[i].name)) == wanted) return static_cast<std::int64_t>(i);
    return -1;
}

// Sizes the buffer to N x K floats of 4 bytes and fills it in one read. When there are no elements
// or no values per element, it succeeds with an empty vector and never touches the file.
bool AggregateFile::ReadRecord(std::int64_t record, std::vector<float>& values, std::string& error) const {
    const std::int64_t n = Count();
    values.resize(static_cast<std::size_t>(n * m_vars.values));
    if (values.empty()) return true;
    return m_file.ReadBytes(AggregateRecordOffset(*m_kind, n, m_vars.values, record), values.data(),
                            values.size() * 4, error);
}

// Relies on hour records lying back to back, so only the first offset is needed. With 10 elements,
// K = 30 and count = 256 the vector holds 76,800 floats and record i of the run starts at i * 300.
bool AggregateFile::ReadRecords(std::int64_t first, std::int64_t count, std::vector<float>& values,
                                std::string& error) const {
    values.resize(static_cast<std::size_t>(Count() * m_vars.values * count));
    if (values.empty()) return true;
    return m_file.ReadBytes(AggregateRecordOffset(*m_kind, Count(), m_vars.values, first), values.data(),
                            values.size() * 4, error);
}

float AggregateFile::Value(const std::vector<float>& record, std::int64_t element, int x) const {
    return Value(record.data(), record.size(), element, x);
}

// Position gives the 1-based place of x among the K stored values, below 1 when x was not
// recorded. With K = 5, element 2 and p = 3 the value sits at 2 * 5 + 3 - 1 = 12. An index past
// `size` also yields 0, so a caller cannot tell a missing value from a recorded 0.
float AggregateFile::Value(const float* record, std::size_t size, std::int64_t element, int x) const {
    const int p = m_vars.Position(x);
    if (p < 1) return 0.0f;
    const std::size_t at = static_cast<std::size_t>(element * m_vars.values + p - 1);
    return at < size ? record[at] : 0.0f;
}

bool ReadTrialSeries(const AggregateFile& file, std::int64_t element, int x, int month, int day, int year,
                     long hours, int trials, std::vector<std::vector<float>>& out, std::string& error,
                     const std::function<void(std::int64_t, std::int64_t)>& progress) {
    out.assign(static_cast<std::size_t>(std::max(trials, 0)), std::vector<float>(static_cast<std::size_t>(hours)));
    const std::int64_t perTrial = static_cast<std::int64_t>(results::DaysCovered(file.Header())) * 24;
    const auto start = HourRecordIndex(file.Header(), month, day, year, 1, 1);
    // Checked once on trial 1, whose record index is also the hour within the period. For 31 days
    // perTrial is 744: 24 hours from index 720 end exactly at 744 and pass, 48 would reach 768 and
    // are refused. A date without an index falls through to the loop, which has its own error for
    // it.
    if (start && *start + hours > perTrial) {
        error = std::to_string(hours) + " hours from " + std::to_string(month) + "/" + std::to_string(day) + "/" +
                std::to_string(year) + " pass the end of the period of " + file.Path() + ".";
        return false;
    }
    std::vector<float> record;
    for (int t = 1; t <= trials; ++t) {
        const auto first = HourRecordIndex(file.Header(), month, day, year, 1, t);
        if (!first) {
            error = "The date " + std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year) +
                    " lies outside the period of " + file.Path() + ".";
            return false;
        }
        // Every hour reads the full N x K record to keep a single value of it; `record` lives
        // outside the loops so that its storage is reused.
        for (long l = 0; l < hours; ++l) {
            if (!file.ReadRecord(*first + l, record, error)) return false;
            out[static_cast<std::size_t>(t - 1)][static_cast<std::size_t>(l)] = file.Value(record, element, x);
        }
        if (progress) progress(t, trials);
    }
    return true;
}

bool CollectTrialFigures(const AggregateFile& file, const std::string& name, int variable, int month, int day,
                         int year, long hours, int trials, TrialFigures& out, std::string& error,
                         const std::function<void(std::int64_t, std::int64_t)>& progress) {
    // Cleared first and filled only once all reading has succeeded, so a failed call leaves `out`
    // empty.
    out = {};
    std::vector<std::vector<float>> series;
    const std::int64_t element = file.Find(name);
    if (element >= 0) {
        if (!ReadTrialSeries(file, element, variable, month, day, year, hours, trials, series, error, progress))
            return false;
    } else {
        // A missing name is not an error: series of zeros go through the same statistics below, so
        // the vectors still get one entry per trial. The date is not checked on this path, and
        // progress jumps to the end in one call.
        series.assign(static_cast<std::size_t>(std::max(trials, 0)), std::vector<float>(static_cast<std::size_t>(hours)));
        if (progress && trials > 0) progress(trials, trials);
    }
    for (const auto& trial : series) {
        // A fresh accumulator for each trial, so that no loss hours or occurrences carry over from
        // the trial before.
        mc::TrialSeries s;
        for (float x : trial) s.Add(x);
        out.values.push_back(mc::TrialValue(s, variable, hours));
        out.lossHours.push_back(s.lossHours);
        out.occurrences.push_back(s.occurrences);
    }
    return true;
}

float RoundedValue(float value, int decimals) {
    if (decimals < 0) return value;
    const double scale = std::pow(10.0, decimals);
    // Scales in double and rounds with nearbyint, which takes halves to even in the default
    // rounding mode: 0.125 at 2 decimals becomes 12.5, then 12, so 0.12, while 0.375 becomes 37.5,
    // then 38, so 0.38.
    return static_cast<float>(std::nearbyint(static_cast<double>(value) * scale) / scale);
}

// The result is indexed by directory element, not by row, so a reader can pass over a record once
// and drop each value into its row. emplace keeps the first of equal row names; a later one is
// never matched. Rows East, West, east against elements WEST, North, EAST give 1, -1, 0.
std::vector<int> MatchAggregateRows(const AggregateFile& file, const std::vector<std::string>& rowNames) {
    std::unordered_map<std::string, int> rowOf;
    for (std::size_t j = 0; j < rowNames.size(); ++j)
        rowOf.emplace(ToUpperAscii(TrimCopy(rowNames[j])), static_cast<int>(j));
    std::vector<int> match;
    for (const auto& e : file.Elements()) {
        const auto it = rowOf.find(ToUpperAscii(TrimCopy(e.name)));
        match.push_back(it == rowOf.end() ? -1 : it->second);
    }
    return match;
}

bool ReadRowCells(const AggregateFile& file, const std::vector<std::string>& rowNames, int x, int month, int day,
                  int year, long hours, int firstTrial, int lastTrial, int decimals, std::vector<float>& cells,
                  std::string& error, const std::function<void(std::int64_t, std::int64_t)>& progress) {
    const std::vector<int> match = MatchAggregateRows(file, rowNames);
    const std::size_t m = rowNames.size();
    const std::size_t trials = static_cast<std::size_t>(std::max(lastTrial - firstTrial + 1, 0));
    // Hour first, then trial, then row: with 3 trials and 4 rows, hour 2 of the second trial
    // starts at (2 * 3 + 1) * 4 = 28. The zeros written here are what unmatched rows keep.
    cells.assign(static_cast<std::size_t>(hours) * trials * m, 0.0f);
    const std::int64_t perTrial = static_cast<std::int64_t>(results::DaysCovered(file.Header())) * 24;
    std::vector<float> record;
    // The first record of every trial is found and checked before any values are read, so a bad
    // date fails early and both passes below share the same starts.
    std::vector<std::int64_t> firsts(trials);
    for (std::size_t ti = 0; ti < trials; ++ti) {
        const auto first = HourRecordIndex(file.Header(), month, day, year, 1, firstTrial + static_cast<int>(ti));
        // The remainder takes off the records of the earlier trials and leaves the hour within one
        // trial. With perTrial = 744, record 2208 leaves 720, so 24 hours fit and 25 do not.
        if (!first || (*first % perTrial) + hours > perTrial) {
            error = std::to_string(hours) + " hours from " + std::to_string(month) + "/" + std::to_string(day) + "/" +
                    std::to_string(year) + " do not lie in the period of " + file.Path() + ".";
            return false;
        }
        firsts[ti] = *first;
    }
    // Each trial's hours in runs of records read at once; should a read
    // fail, record by record, hour by hour across the trials, so that the
    // error names the first record missing.
    const std::size_t recordValues = static_cast<std::size_t>(file.Count() * file.Variables().values);
    // Caps the buffer at 256 records however long the period is; 600 hours are read as runs of
    // 256, 256 and 88.
    constexpr long kRun = 256;
    std::vector<float> run;
    // Starts false when a record holds no values. The run pass is then skipped, and the record
    // pass, whose empty reads succeed, leaves the zeros in place and still reports progress.
    bool whole = recordValues > 0;
    for (std::size_t ti = 0; whole && ti < trials; ++ti)
        for (long l0 = 0; whole && l0 < hours; l0 += kRun) {
            const long count = std::min(kRun, hours - l0);
            std::string runError;
            // runError is dropped on purpose of the second pass, which produces the error the
            // caller sees.
            if (!file.ReadRecords(firsts[ti] + l0, count, run, runError)) {
                whole = false;
                break;
            }
            for (long l = l0; l < l0 + count; ++l) {
                // `values` counts from the start of this run, `row` from the first hour asked for,
                // hence l - l0 in one and l in the other.
                const float* values = run.data() + static_cast<std::size_t>(l - l0) * recordValues;
                float* row = cells.data() + (static_cast<std::size_t>(l) * trials + ti) * m;
                for (std::size_t e = 0; e < match.size(); ++e) {
                    if (match[e] < 0) continue;
                    row[static_cast<std::size_t>(match[e])] =
                        RoundedValue(file.Value(values, recordValues, static_cast<std::int64_t>(e), x), decimals);
                }
                if (progress && trials == 1) progress(l + 1, hours);
            }
            if (progress && trials > 1 && l0 + count >= hours)
                progress(static_cast<std::int64_t>(ti + 1), static_cast<std::int64_t>(trials));
        }
    if (whole) return true;
    // Wipes what the run pass stored and starts over from hour 0, so progress may fall back to
    // lower counts. If every single read succeeds this time, the grid is complete and the call
    // returns true.
    std::fill(cells.begin(), cells.end(), 0.0f);
    for (long l = 0; l < hours; ++l) {
        for (std::size_t ti = 0; ti < trials; ++ti) {
            if (!file.ReadRecord(firsts[ti] + l, record, error)) return false;
            float* row = cells.data() + (static_cast<std::size_t>(l) * trials + ti) * m;
            for (std::size_t e = 0; e < match.size(); ++e) {
                if (match[e] < 0) continue;
                row[static_cast<std::size_t>(match[e])] =
                    RoundedValue(file.Value(record, static_cast<std::int64_t>(e), x), decimals);
            }
        }
        if (progress && trials == 1) progress(l + 1, hours);
    }
    // Hour by hour across the trials, every trial ends with the last hour.
    if (progress && trials > 1) progress(static_cast<std::int64_t>(trials), static_cast<std::int64_t>(trials));
    return true;
}

bool ReadSlotCells(const AggregateFile& file, const std::string& name, const std::vector<int>& slots, int month,
                   int day, int year, long hours, int trial, int decimals, std::vector<float>& cells,
                   std::string& error, const std::function<void(std::int64_t, std::int64_t)>& progress) {
    const std::size_t c = slots.size();
    cells.assign(static_cast<std::size_t>(hours) * c, 0.0f);
    // A name the file lacks gives -1, which is not refused: the records are still read below, so a
    // bad date or a failed read is reported all the same, and the cells stay 0.
    const std::int64_t element = file.Find(name);
    const std::int64_t perTrial = static_cast<std::int64_t>(results::DaysCovered(file.Header())) * 24;
    const auto first = HourRecordIndex(file.Header(), month, day, year, 1, trial);
    if (!first || (*first % perTrial) + hours > perTrial) {
        error = std::to_string(hours) + " hours from " + std::to_string(month) + "/" + std::to_string(day) + "/" +
                std::to_string(year) + " do not lie in the period of " + file.Path() + ".";
        return false;
    }
    std::vector<float> record;
    for (long l = 0; l < hours; ++l) {
        if (!file.ReadRecord(*first + l, record, error)) return false;
        if (element >= 0)
            for (std::size_t i = 0; i < c; ++i)
                cells[static_cast<std::size_t>(l) * c + i] =
                    RoundedValue(file.Value(record, element, slots[i]), decimals);
        if (progress) progress(l + 1, hours);
    }
    return true;
}

std::vector<int> CheckedSlots(const ExpandedVariables& vars, const std::vector<bool>& checked) {
    // A box beyond the end of `checked` counts as unchecked, so a list shorter than flagCount does
    // no harm.
    auto on = [&](int v) { return v >= 1 && static_cast<std::size_t>(v) <= checked.size() && checked[v - 1]; };
    std::vector<int> slots;
    for (int v = 1; v <= vars.baseVars; ++v)
        if (on(v)) slots.push_back(v);
    // Above the base variables one box can stand for several slots. With baseVars = 23, boxes 24
    // and 25 are the emission ones, dropped when emissionOption is 0 or less; a checked box 26
    // whose first slot is 30 and width 3 adds 30, 31 and 32.
    for (int f = vars.baseVars + 1; f <= vars.flagCount; ++f) {
        const bool emission = f <= vars.baseVars + 2;
        if (!on(f) || (emission && vars.emissionOption <= 0)) continue;
        const int first = vars.FirstOfFlag(f);
        for (int i = 0; i < vars.WidthOfFlag(f); ++i) slots.push_back(first + i);
    }
    return slots;
}

// The first test that applies wins, so a press with neither a row nor a variable reports the
// missing row. Several rows with one variable pass, as do several variables with one row; two or
// more of both are refused.
std::string AggregatePlotRefusal(const std::string& kindName, bool exchangeChecked, int marked, bool startAfterEnd,
                                 int slots, int selectedRows) {
    if (exchangeChecked) return "Energy exhcange cannot be plotted. Please do 'Hourly Export'.";
    if (marked == 0) return "Please select " + kindName + " to plot!";
    if (startAfterEnd) return "Plot Start Date cannot be later than the Plot End Data";
    if (slots == 0) return "No variable is selected.";
    if (slots > kMaxCurves) return "Only up to 10 veriables can be plotted.";
    if (slots >= 2 && selectedRows >= 2) return "Only one item can be selected with plotting multiple variables.";
    return {};
}

PlotRequest AggregateOneVariableRequest(const std::string& kindName, const std::string& caption, int aggregation,
                                        const std::vector<std::string>& names, const std::vector<float>& cells,
                                        long hours, const std::string& dateStart, const std::string& dateEnd,
                                        bool duration) {
    PlotRequest r;
    r.mainTitle = caption;
    r.yLabel = caption;
    r.subTitle = aggregation == 1 ? "Average" : aggregation == 2 ? "Sum" : "No Aggregation";
    r.dateStart = dateStart;
    r.dateEnd = dateEnd;
    // Only the flag is passed on; the curves below stay in hour order.
    r.sorted = duration;
    const std::size_t m = names.size();
    // Cells beyond the end of the vector count as 0, so a short vector gives zero points instead
    // of a read out of bounds.
    auto cell = [&](long l, std::size_t j) {
        const std::size_t at = static_cast<std::size_t>(l) * m + j;
        return at < cells.size() ? cells[at] : 0.0f;
    };
    if (aggregation == 0) {
        r.names = names;
        r.curves.assign(m, std::vector<float>(static_cast<std::size_t>(hours)));
        for (long l = 0; l < hours; ++l)
            for (std::size_t j = 0; j < m; ++j) r.curves[j][static_cast<std::size_t>(l)] = cell(l, j);
        return r;
    }
    std::string joined;
    // Puts only the inner quotes between names; the next line adds the outer ones. Rows A and B of
    // kind Area average to the single curve name "Average of Area 'A' and 'B'".
    for (std::size_t j = 0; j < m; ++j) joined += (j ? "' and '" : "") + names[j];
    r.names = {(aggregation == 1 ? "Average of " : "Sum of ") + kindName + " '" + joined + "'"};
    r.curves.assign(1, std::vector<float>(static_cast<std::size_t>(hours)));
    for (long l = 0; l < hours; ++l) {
        float sum = 0;
        for (std::size_t j = 0; j < m; ++j) sum += cell(l, j);
        // The average divides by all rows given, including those that are 0 because the file lacks
        // them: 10, 20 and 0 give 10. The m > 0 test avoids dividing by zero when no names are
        // passed.
        r.curves[0][static_cast<std::size_t>(l)] = aggregation == 1 && m > 0 ? sum / static_cast<float>(m) : sum;
    }
    return r;
}

PlotRequest AggregateSlotsRequest(const std::string& kindName, const std::string& elementName,
                                  const std::vector<std::string>& labels, const std::vector<float>& cells, long hours,
                                  const std::string& dateStart, const std::string& dateEnd, bool duration) {
    PlotRequest r;
    r.multiY = true;
    r.plotInfo = kindName + ": " + elementName;
    r.labels = labels;
    r.names = labels;
    // The label count is the stride into `cells`, so it must equal the number of slots the cells
    // were read with; otherwise values would land in the wrong curve and hour.
    const std::size_t c = labels.size();
    r.curves.assign(c, std::vector<float>(static_cast<std::size_t>(hours)));
    for (long l = 0; l < hours; ++l)
        for (std::size_t i = 0; i < c; ++i) {
            const std::size_t at = static_cast<std::size_t>(l) * c + i;
            r.curves[i][static_cast<std::size_t>(l)] = at < cells.size() ? cells[at] : 0.0f;
        }
    r.dateStart = dateStart;
    r.dateEnd = dateEnd;
    r.sorted = duration;
    return r;
}

// The number of lines follows `hours` alone; `end` is only printed in the heading, so the caller
// has to keep the two in step. Names pass through CsvField because they become column headings
// between commas.
std::string AggregateHourlyText(const std::string& kindName, const std::string& caption, int year,
                                const OleDateTime& start, const OleDateTime& end,
                                const std::vector<std::string>& rowNames, const std::vector<float>& cells, long hours,
                                const TimeOfUse& timeOfUse) {
    const std::size_t m = rowNames.size();
    std::string out = kindName + " Hourly '" + caption + "' Data for Year " + std::to_string(year) + "\r\n\r\n" +
                      "(From the first hour of " + FormatDateMDY(start) + " to the last hour of " +
                      FormatDateMDY(end) + ". Column identifier -- " + kindName + " Name)\r\n\r\nDate, Hour, TOU";
    for (const auto& n : rowNames) out += "," + CsvField(n);
    out += "\r\n";
    for (long l = 0; l < hours; ++l) {
        // Hours are counted from 1 here, while `cells` counts them from 0. The label stands under
        // the "Date, Hour, TOU" headings, and the values after it follow the order of the row
        // names.
        out += timeOfUse.GetHourLabel(start, l + 1, "Integer");
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t at = static_cast<std::size_t>(l) * m + j;
            out += "," + mc::SingleText(at < cells.size() ? cells[at] : 0.0f);
        }
        out += "\r\n";
    }
    return out;
}

// A caption's place is its variable number less 1, so the order must not change: out[3] is
// variable 4, and the changes for single set types below rely on it.
std::vector<std::string> AggregateCaptions(int setType) {
    std::vector<std::string> out{"Avg LMP Weighted by Gen ($/MWh)",
                                 "Avg LMP Weighted by Load ($/MWh)",
                                 "Avg LMP Weighted by Energy ($/MWh)",
                                 "Simple Average LMP($/MWh)",
                                 "Generation (MWh)",
                                 "Generation Revenue (k$)",
                                 "Served Load Including Losses (MWh)",
                                 "Load Payment (k$)",
                                 "Unserved Load (MWh)",
                                 "Unserved Load Cost (k$)",
                                 "Load (MWh)",
                                 "Generation Cost (k$)",
                                 "Installed Capacity (MW)",
                                 "Available Capacity (MW)",
                                 "Committed Capacity (MW)",
                                 "Net Load (MW)",
                                 "LMP Loss Component ($/MWh)",
                                 "LMP Congestion Component ($/MWh)",
                                 "Delivery Factor",
                                 "Spillage (MWh)",
                                 "Fixed Init. Export (MWh)",
                                 "Maintenance Capacity (MW)",
                                 "Estimated Losses (MWh)",
                                 "Emission Amount",
                                 "EMission Cost",
                                 "A. S. Requirement",
                                 "A. S. Served Amount",
                                 "A. S. Price"};
    if (setType == 2) out[3] = "Avg LMP by Users Weights ($/MWh)";
    // Pumping takes the place of variable 20, and Spillage moves on to 21, where the other kinds
    // have the fixed export.
    if (setType == 5) {
        out[19] = "Pumping (MWh)";
        out[20] = "Spillage (MWh)";
    }
    return out;
}

std::string AggregateFormCaption(const AggregateKind& kind) {
    return std::string(kind.name) + " : Variable Plot and Report";
}

}  // namespace tq::app
