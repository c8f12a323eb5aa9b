/*
 * Turns the hourly result files of a simulation run into charts and CSV exports for buses, lines,
 * nomograms, interfaces, phase shifters, DC lines and the elements monitored under contingencies.
 * Control runs the same way in each view: check the selection, choose a path, write the recording
 * block, open the year's file, match its directory to the selected rows, then read hour records
 * and format them. The matching yields one row index per directory element, or -1, and that
 * element's position times the values per element locates its numbers in a record. Charts share
 * BuildChart and ShowChart, which a ChartSpec from each view adapts. Summaries walk whole trials
 * month by month through WalkMonths, adding sums per hour class that become averages and totals
 * for months, years or the study.
 */
#include "app/core/results/ElementViews.h"

#include <algorithm>
#include <charconv>
#include <array>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <unordered_map>

#include "app/core/results/MacroFormat.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/OutputRecording.h"
#include "app/core/results/StudySummary.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicStatistics.h"
#include "app/core/shell/Registry.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/ReplaceFile.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

// Names and circuits are compared without case by passing both sides of a match through this
// function. The cast to unsigned char is needed because toupper is undefined for negative values,
// which bytes above 127 give where char is signed.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Reads leading decimal digits and ignores what follows, so "0101" and "101" both give 101 and
// match the same directory ID. Text without a leading number gives 0 and raises no error; where a
// trial must be a real number, FirstHourRecord tests the digits before it calls this.
long WholeNumber(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// Local time as month/day/year and a 24-hour clock, with zeros padding minutes and seconds only:
// 9:05:02 on March 7, 2024 reads "3/7/2024 9:05:02". The C library counts months from 0 and years
// from 1900, hence the two additions.
std::string NowText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return buf;
}

void Warn(Prompt& prompt, const std::string& text) { prompt.MessageBox(text, MsgButtons::OK, MsgIcon::Exclamation); }

// Appends "," and a value as GeneralSingle writes it; whole numbers (the
// common zeros of a result file among them) without the general routine.
void AppendValue(std::string& out, float value) {
    // Negative zero compares equal to zero too, so it is written as "0" without a minus sign.
    if (value == 0.0f) {
        out.append(",0", 2);
        return;
    }
    // The bound keeps the text short enough for the buffer: a comma, a possible sign and at most
    // six digits, so 8 of the 16 characters. For example -250 becomes ",-250". A fraction fails
    // the second test, and NaN fails both, so these go on to the general routine along with
    // magnitudes from one million up.
    if (std::fabs(value) < 1e6f && value == std::trunc(value)) {
        char buf[16];
        buf[0] = ',';
        const auto r = std::to_chars(buf + 1, buf + sizeof buf, static_cast<long>(value));
        out.append(buf, r.ptr);
        return;
    }
    out += ',';
    out += GeneralSingle(value);
}

// The checks every hourly export makes before asking for a file: something selected, a period
// that runs forward, at least one variable.
bool HourlyExportReady(const ViewState& view, Prompt& prompt, const std::string& nothingSelected,
                       const std::vector<int>& vars) {
    // The first failing check decides the one box the user sees: an empty selection comes before a
    // reversed period, and that before missing variables. Equal start and end dates pass, since
    // they stand for one full day. Callers rely on the last check when they read vars[0] without
    // testing it again.
    if (view.model.Selected().empty()) {
        prompt.MessageBox(nothingSelected);
        return false;
    }
    if (view.start > view.end) {
        prompt.MessageBox("Export Start Date cannot be later than the Export End Data");
        return false;
    }
    if (vars.empty()) {
        Warn(prompt, "No variable is selected.");
        return false;
    }
    return true;
}

// The pointers refer to the rows in the view's own list, so that list must not change while an
// export uses them. Order and duplicates are kept, because a row's index here is also its column
// number in the match vectors and in the value tables.
std::vector<const ElementRow*> RowPointers(const std::vector<ElementRow>& rows) {
    std::vector<const ElementRow*> selected;
    selected.reserve(rows.size());
    for (const auto& r : rows) selected.push_back(&r);
    return selected;
}

}  // namespace

std::string CurrentDateTimeText() { return NowText(); }

// The checked variables whose run did not record them refuse a replayed
// chart or export before anything is read or written.
bool VariablesRecorded(const ViewState& view, Prompt& prompt) {
    // Checked variables count from 0 while the map numbers them from 1, hence v + 1. The readers
    // later take Position(v + 1) - 1 as an unsigned index into an element's values, so a variable
    // without a recorded place has to be stopped before that. Only the first unrecorded variable
    // is named in the box.
    for (int v : view.options.CheckedVariables()) {
        if (!view.settings.map.Recorded(v + 1)) {
            Warn(prompt, "The variable '" + view.options.Captions()[static_cast<std::size_t>(v)] +
                             "' was not recorded in this run.");
            return false;
        }
    }
    return true;
}

// "All" counts only in a Monte Carlo study. A single-run view whose trial text happens to read
// "All" is treated as one run, and its summaries read trial 1.
bool AllTrials(const ViewState& view) { return view.settings.monteCarlo && view.options.trial == "All"; }

// The caller's output path is cleared before the test, so a refused export cannot leave the path
// of an earlier one behind. A null `written` is allowed and means the caller does not want the
// path.
bool SummaryRowsChosen(const ViewState& view, Prompt& prompt, const std::string& word, std::string* written) {
    if (written) written->clear();
    if (!view.model.Selected().empty()) return true;
    prompt.MessageBox("You must have at least one " + word + " in the selected " + word + " list to export!");
    return false;
}

namespace {

// Selected rows of a bus view: its ID and upper-case name, the match key.
std::string BusKey(long id, const std::string& name) { return std::to_string(id) + "\x1f" + Upper(name); }

}  // namespace

// Both end days count, hence the added 1: March 1 to March 3 differ by two days of the year, which
// gives 3 days or 72 hours. Only days of the year are subtracted, so both dates have to lie in the
// same year. The result sizes the value tables as an unsigned number, which is why ShowChart and
// the hourly exports refuse a start date after the end date first.
std::int64_t PeriodHours(const OleDateTime& start, const OleDateTime& end) {
    const int days = GetDayOfYear(end.GetMonth(), end.GetDay(), end.GetYear()) -
                     GetDayOfYear(start.GetMonth(), start.GetDay(), start.GetYear()) + 1;
    return static_cast<std::int64_t>(days) * 24;
}

// Reads `hours` consecutive records from `first` on and hands each to `visit` with its hour
// counted from 0 within the period. One buffer serves the whole loop, so `visit` has to copy what
// it wants to keep. A read that fails ends the loop with `error` set, while hours already visited
// stay with the caller; for that reason the callers write no file until the whole range has been
// read. A count of 0 reads nothing and succeeds.
bool ReadHourRange(const ResultFileAccess& file, std::int64_t first, std::int64_t hours,
                   const std::function<void(std::int64_t, const std::vector<float>&)>& visit,
                   const std::function<void(std::int64_t, std::int64_t)>& progress, std::string& error) {
    std::vector<float> record;
    for (std::int64_t l = 0; l < hours; ++l) {
        if (!file.ReadRecord(first + l, record, error)) return false;
        visit(l, record);
        if (progress) progress(l + 1, hours);
    }
    return true;
}

// Finds the record of the period's first hour, and in a Monte Carlo study moves it on by the
// chosen trial's offset: an hour index of 48 with a trial offset of 8760 gives record 8808. Trial
// text that is empty or holds a character other than a digit, as "All" does, is refused with an
// error instead of being read as a number. Outside Monte Carlo the trial text is ignored.
bool FirstHourRecord(const ViewState& view, const ResultFileAccess& file, std::int64_t& first, std::string& error) {
    first = StartHourIndex(file.Header(), view.start.GetMonth(), view.start.GetDay(), view.start.GetYear());
    if (view.settings.monteCarlo) {
        const std::string& t = view.options.trial;
        if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            error = "Type mismatch: trial '" + t + "' is not a single trial.";
            return false;
        }
        first += TrialHourOffset(file.Header(), static_cast<int>(WholeNumber(t)));
    }
    return true;
}

// Turns an exception from the writer into a false result and its text, so that each export can
// word its own box and summaries can go on with the next section. Exceptions not derived from
// std::exception pass through.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
    try {
        WriteOutputFile(path, text);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

// The ending for exports that hold no hourglass: write, report the path, open the file. `written`
// is set only once the file exists, so a caller can tell a failed write by its empty path. In
// automatic runs the file is not opened, since nobody is there to look at it. `descriptionAlone`
// picks the error text without its number.
bool FinishExport(const std::string& path, const std::string& text, ViewServices& services, std::string* written,
                  bool descriptionAlone) {
    std::string error;
    if (!WriteTextFile(path, text, error)) {
        services.prompt.MessageBox(descriptionAlone ? VbDescribedText(error) : NumberedErrorText(error));
        return false;
    }
    if (written) *written = path;
    if (!services.Automatic() && services.openFile) services.openFile(path);
    return true;
}

// The ending for exports that hold an hourglass. It takes `busy` by reference because the pointer
// must come back before the file opens, which is earlier than the end of the caller's scope. When
// the write fails, the box is shown and the hourglass goes when the caller's object is destroyed.
bool FinishExport(const std::string& path, const std::string& text, ViewServices& services, std::string* written,
                  HourglassOn& busy, bool descriptionAlone) {
    std::string error;
    if (!WriteTextFile(path, text, error)) {
        services.prompt.MessageBox(descriptionAlone ? VbDescribedText(error) : NumberedErrorText(error));
        return false;
    }
    OpenWrittenExport(path, services, written, busy);
    return true;
}

// The order matters to the user: the path is reported, the progress bar goes, the normal pointer
// returns, and only then is the file opened, so that another program does not come up over a busy
// pointer or a bar that still stands.
void OpenWrittenExport(const std::string& path, ViewServices& services, std::string* written, HourglassOn& busy) {
    if (written) *written = path;
    if (services.progressEnd) services.progressEnd();
    busy.Release();
    if (!services.Automatic() && services.openFile) services.openFile(path);
}

// Each call hands the writer the complete text so far plus the new section, so the file is
// complete after each successful step. The text grows only on success. If A is written, B fails
// and C is written, the file holds A and C, and the failure flag stays set for Finish. The cost of
// a call grows with the text already gathered.
void SummarySections::Add(const std::string& section) {
    std::string error;
    if (!WriteTextFile(m_path, m_text + section, error)) {
        m_prompt.MessageBox(m_failure + "\r\nErr=" + error);
        m_failed = true;
        return;
    }
    m_text += section;
    m_created = true;
}

// Without a single successful section there is no file to report or open, and `written` stays as
// it was. A file that lacks some sections is still reported and opened, but the result is false,
// so a caller must not take false to mean that nothing was written.
bool SummarySections::Finish(ViewServices& services, std::string* written) const {
    if (!m_created) return false;
    if (written) *written = m_path;
    if (!services.Automatic() && services.openFile) services.openFile(m_path);
    return !m_failed;
}

// Unattended runs take the preset path and show no dialog. An empty optional means that no file
// was chosen, and the exports then return false without a box and before anything is recorded.
std::optional<std::string> ChooseExportFile(const ViewState& view, ViewServices& services,
                                            const std::string& proposedName) {
    if (services.Automatic()) return services.autoOutputPath;
    return services.prompt.SaveFileDialog("Save As", "(*.csv)|*.csv", view.settings.casePath, proposedName);
}

// The block contains the chosen file or picture name, so the exports call this after the path is
// known and a cancelled dialog leaves no block. They also call it before reading results, so an
// export that fails later is still in the recording.
void RecordView(const ViewState& view, ViewServices& services, const std::string& exportKind,
                const std::string& filePath) {
    if (!services.context.IsRecording) return;
    WriteRecordingBlock(services.context,
                        MakeRecordingBlock(view.options, view.model, std::to_string(view.year),
                                           FormatDateMDY(view.start), FormatDateMDY(view.end), exportKind, filePath));
}

namespace {

using MatchFn = std::vector<int> (*)(const ResultFileAccess&, const std::vector<const ElementRow*>&);
using HourExtras = std::array<std::vector<float>, 2>;

// What the chart of one kind differs in.
struct ChartSpec {
    ElementKind kind;
    std::string noun;          // "Average of <noun> '..."
    // Returns one entry per directory element, in directory order: the index of its row in the
    // list passed in, or -1. BuildChart multiplies an entry's position by the values per element
    // to find its numbers, so a matcher may not skip or reorder elements.
    MatchFn match;             // directory element -> marked row
    std::function<std::string(const ElementRow&)> label;  // a row in curve names
    std::string prefix, suffix;                            // a curve's name around its label
    // Names the curves when several variables are drawn for one row. The curves then share this
    // name and differ by their axis labels.
    std::function<std::string(const ElementRow&)> multiName;
    std::string plotInfo;      // the multi-axis line describing the first selected row
    bool limits = false;       // limit curves wanted (checked by the kind)
    // Up to two values per hour of the first marked element, for its limit
    // curves.
    std::function<void(const std::vector<float>& record, std::size_t element, float out[2])> hourExtra;
    // Called after the single row's curve has been added, and only with one marked row, one
    // variable and no aggregation. `element` is -1 when the file lacks the row, so an
    // implementation has to test it before indexing the directory. `extra` holds what hourExtra
    // gathered and stays at zero without it.
    std::function<void(PlotRequest&, const ResultFileAccess&, std::int64_t element, const HourExtras& extra,
                       const std::vector<float>& curve, const std::string& label)>
        addLimits;
};

// The views fill this with a plain brace list, so the order of the members is part of their use.
// The last text has a default, which lets most views give three strings; the contingency view
// gives a fourth.
struct PlotMessages {
    std::string noneMarked;     // "Please select buses to plot!"
    std::string severalItems;   // "Only one bus can be selected with plotting multiple variables."
    std::string allTrialsTitle; // title of the Monte Carlo "All" refusal ("" plain box)
    std::string allTrialsText = "Cannot plot hourly Monte Carlo simulation variables!";
};

// `progress` gets the hours read after every hour.
bool BuildChart(const ViewState& view, const ChartSpec& spec, PlotRequest& request, std::string& error,
                const std::function<void(std::int64_t, std::int64_t)>& progress = {}) {
    // Only rows marked "Yes" are drawn, and a row's index in this list is its curve number. The
    // function needs at least one checked variable, and a marked row when there are several
    // variables; ShowChart checks both before it calls.
    std::vector<const ElementRow*> marked;
    for (const auto& r : view.model.Selected())
        if (r.plot == "Yes") marked.push_back(&r);
    const std::vector<int> vars = view.options.CheckedVariables();
    ResultFileAccess file;
    if (!file.OpenHourly(view.settings.HourlyPath(view.year), spec.kind, view.settings.map.values, error)) return false;
    std::int64_t first = 0;
    if (!FirstHourRecord(view, file, first, error)) return false;
    const std::int64_t hours = PeriodHours(view.start, view.end);
    const std::size_t lead = static_cast<std::size_t>(KindInfo(spec.kind).leadingValues);
    const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
    const std::vector<int> columnOf = spec.match(file, marked);
    // The flag changes what a data column stands for: with one variable there is a column per
    // marked row, with several there is a column per variable of the first marked row.
    const bool several = vars.size() > 1;
    const std::size_t columns = several ? vars.size() : marked.size();
    // Columns start at zero, so a marked row that the year's file does not hold is drawn as a flat
    // zero curve instead of ending the chart.
    std::vector<std::vector<float>> data(columns, std::vector<float>(static_cast<std::size_t>(hours), 0.0f));
    HourExtras extra;
    for (auto& e : extra) e.assign(static_cast<std::size_t>(hours), 0.0f);
    std::vector<std::size_t> positions;
    // Position counts from 1 within an element's recorded values; the subtraction makes it an
    // offset from the element's first value.
    for (int v : vars) positions.push_back(static_cast<std::size_t>(view.settings.map.Position(v + 1) - 1));
    std::int64_t firstElement = -1;
    // Directory position of the first element that matched marked row 0. The limit curves describe
    // this element, and -1 tells them that the file does not hold it.
    for (std::size_t b = 0; b < columnOf.size(); ++b)
        if (columnOf[b] == 0 && firstElement < 0) firstElement = static_cast<std::int64_t>(b);
    // Copies the wanted numbers of one hour out of the record. A value sits at leading values +
    // element * values per element + position: with 1 leading value, 3 values per element, element
    // 2 and position 1 that is 1 + 6 + 1 = 8. If two directory elements match the same row, the
    // later one's value stays.
    const auto visit = [&](std::int64_t l, const std::vector<float>& rec) {
        const auto h = static_cast<std::size_t>(l);
        if (spec.hourExtra && firstElement >= 0) {
            float two[2] = {0.0f, 0.0f};
            spec.hourExtra(rec, static_cast<std::size_t>(firstElement), two);
            extra[0][h] = two[0];
            extra[1][h] = two[1];
        }
        for (std::size_t b = 0; b < columnOf.size(); ++b) {
            const int j = columnOf[b];
            if (j < 0) continue;
            const float* v = rec.data() + lead + b * k;
            if (several) {
                if (j != 0) continue;
                for (std::size_t i = 0; i < positions.size(); ++i) data[i][h] = v[positions[i]];
            } else {
                data[static_cast<std::size_t>(j)][h] = v[positions[0]];
            }
        }
    };
    // The request is filled only after the whole range has been read, so a failed read leaves the
    // caller's request as it was.
    if (!ReadHourRange(file, first, hours, visit, progress, error)) return false;

    request = PlotRequest{};
    request.dateStart = FormatDateMDY(view.start);
    request.dateEnd = FormatDateMDY(view.end);
    request.sorted = view.options.duration;
    const auto& captions = view.options.Captions();
    if (!several) {
        const std::string& caption = captions[static_cast<std::size_t>(vars[0])];
        request.mainTitle = caption;
        request.yLabel = caption;
        request.subTitle = AggregationCaptions()[static_cast<std::size_t>(view.options.aggregation)];
        // Without aggregation each marked row keeps its own curve. Limit curves are added for a
        // single row only, since each describes the element of one curve.
        if (view.options.aggregation == kNoAggregation) {
            for (std::size_t m = 0; m < marked.size(); ++m) {
                request.curves.push_back(data[m]);
                request.names.push_back(spec.prefix + spec.label(*marked[m]) + spec.suffix);
            }
            if (spec.limits && marked.size() == 1 && spec.addLimits)
                spec.addLimits(request, file, firstElement, extra, data[0], spec.label(*marked[0]));
        } else {
            // Aggregation folds the rows into one curve, hour by hour. The average divides by the
            // number of marked rows, including rows the file lacks, whose zeros lower it: 10, 20
            // and 30 give a sum of 60 and an average of 20.
            std::vector<float> total(static_cast<std::size_t>(hours), 0.0f);
            for (const auto& c : data)
                for (std::size_t h = 0; h < total.size(); ++h) total[h] += c[h];
            const bool average = view.options.aggregation == kAverage;
            if (average && !marked.empty())
                for (float& v : total) v /= static_cast<float>(marked.size());
            // The quotes are opened here, moved on by the separator and closed after the loop, so
            // buses A and B read "Sum of Bus 'A' and 'B'".
            std::string name = (average ? "Average of " : "Sum of ") + spec.noun + " '";
            for (std::size_t m = 0; m < marked.size(); ++m) name += (m ? "' and '" : "") + spec.label(*marked[m]);
            request.curves.push_back(std::move(total));
            request.names.push_back(name + "'");
        }
    } else {
        // Several variables share the time axis but not their units, so each gets its own curve
        // and axis label. The names repeat the one row, because ShowChart does not let a second
        // selected row through.
        request.multiY = true;
        request.plotInfo = spec.plotInfo;
        for (std::size_t i = 0; i < vars.size(); ++i) {
            request.curves.push_back(data[i]);
            request.labels.push_back(captions[static_cast<std::size_t>(vars[i])]);
            request.names.push_back(spec.multiName(*marked.front()));
        }
    }
    return true;
}

// The chart's checks in their order, the recording block and the window.
bool ShowChart(const ViewState& view, ViewServices& services, const ChartSpec& spec, const PlotMessages& messages) {
    Prompt& prompt = services.prompt;
    int marked = 0;
    // Selected rows without the plot mark do not count here: a full list with nothing marked is
    // refused in the same way as an empty one.
    for (const auto& r : view.model.Selected())
        if (r.plot == "Yes") ++marked;
    if (marked == 0) {
        prompt.MessageBox(messages.noneMarked);
        return false;
    }
    if (view.start > view.end) {
        prompt.MessageBox("Plot Start Date cannot be later than the Plot End Data");
        return false;
    }
    const int checked = view.options.CheckedCount();
    if (checked == 0) {
        Warn(prompt, "No variable is selected.");
        return false;
    }
    // This test counts the whole selected list, marked or not, unlike the count above. Two
    // selected rows with only one marked are therefore still refused once two variables are
    // checked.
    if (checked >= 2 && view.model.Selected().size() >= 2) {
        Warn(prompt, messages.severalItems);
        return false;
    }
    // Returns true when the chart has been refused and the user told, so both call sites can
    // simply return. An empty title selects the plain box without the information icon.
    const auto refusedForAllTrials = [&] {
        if (!AllTrials(view)) return false;
        if (messages.allTrialsTitle.empty())
            prompt.MessageBox(messages.allTrialsText);
        else
            prompt.MessageBox(messages.allTrialsText, MsgButtons::OK, MsgIcon::Information, messages.allTrialsTitle);
        return true;
    };
    // The line and shifter charts refuse every trial at once among their
    // checks; the others record the request first.
    const bool refusedAfterRecording = spec.kind != ElementKind::Line && spec.kind != ElementKind::Shifter &&
                                       spec.kind != ElementKind::DCLine;
    if (!refusedAfterRecording && refusedForAllTrials()) return false;
    // Stops here before the recording block is written, so a chart of an unrecorded variable
    // leaves no trace in a recording. The position lookup in BuildChart depends on this check.
    if (!VariablesRecorded(view, prompt)) return false;
    // Instead of an export path the block gets a picture name built from the kind and the time. A
    // preset `now` takes the place of the clock, which makes the name repeatable.
    RecordView(view, services, "Plot", PictureName(spec.kind, services.now.empty() ? NowText() : services.now));
    // The refusal after recording comes under the hourglass, which goes
    // with it.
    const HourglassOn busy(services.hourglass);
    if (refusedAfterRecording && refusedForAllTrials()) return false;
    PlotRequest request;
    std::string error;
    if (!BuildChart(view, spec, request, error, services.progress)) {
        prompt.MessageBox(error);
        return false;
    }
    // These fields are set after BuildChart because it starts from a fresh request, which would
    // wipe them.
    request.outputPath = services.autoOutputPath;
    request.caseName = services.context.CaseName;
    request.today = FormatShortDate(Today());
    services.charts.Show(request);
    return true;
}

}  // namespace

namespace bus_view {

namespace {

struct BusColumns {
    // Column of each directory bus (-1: not among the rows).
    std::vector<int> columnOf;
};

// Matches the directory to rows (ID as a number and name without case):
// each directory bus takes the first row with its key.
BusColumns MatchBuses(const ResultFileAccess& file, const std::vector<const ElementRow*>& rows) {
    // Inserting with emplace keeps the first row of a key, so a second row for the same bus gets
    // no directory entry and its column stays at zero. The control character between ID and name
    // keeps the two apart: ID 1 with name "23" and ID 12 with name "3" would otherwise make the
    // same key.
    std::unordered_map<std::string, int> rowOf;
    for (std::size_t j = 0; j < rows.size(); ++j)
        rowOf.emplace(BusKey(WholeNumber(rows[j]->cells[0]), rows[j]->cells[1]), static_cast<int>(j));
    BusColumns m;
    const auto& buses = file.Directory().buses;
    m.columnOf.assign(buses.size(), -1);
    for (std::size_t k = 0; k < buses.size(); ++k) {
        const auto it = rowOf.find(BusKey(buses[k].busId, buses[k].name));
        if (it != rowOf.end()) m.columnOf[k] = it->second;
    }
    return m;
}

std::vector<int> MatchBusColumns(const ResultFileAccess& file, const std::vector<const ElementRow*>& rows) {
    return MatchBuses(file, rows).columnOf;
}

bool OpenYear(const ViewState& view, ResultFileAccess& file, std::string& error) {
    return file.OpenHourly(view.settings.HourlyPath(view.year), ElementKind::Bus, view.settings.map.values, error);
}

// Proposes for example "HourlyData_Bus_2025.csv", and in a Monte Carlo study
// "HourlyData_Bus_2025_3.csv" for trial 3, so that exports of different trials do not propose the
// same file.
std::string ProposedHourlyName(const ViewState& view) {
    std::string name = "HourlyData_Bus_" + std::to_string(view.year);
    if (view.settings.monteCarlo) name += "_" + view.options.trial;
    return name + ".csv";
}

// Declared ahead because ExportHourly hands over to it before its definition further down.
bool ExportHourlyVariables(const ViewState& view, ViewServices& services, std::string* written);

}  // namespace

ChartSpec Spec(const ViewState& view) {
    ChartSpec spec;
    spec.kind = ElementKind::Bus;
    spec.noun = "Bus";
    spec.match = MatchBusColumns;
    spec.label = [](const ElementRow& r) { return r.cells[1]; };
    spec.multiName = spec.label;
    // The guard is needed because calling front() on an empty list is undefined, and a spec is
    // built before ShowChart has checked that something is selected.
    if (!view.model.Selected().empty()) {
        const ElementRow& r = view.model.Selected().front();
        spec.plotInfo = "Bus: ID - " + r.cells[0] + " , Name - " + r.cells[1] + " , BaseKV - " + r.cells[2];
    }
    // "LMP breakdown": the hour's reference price and the congestion part.
    const std::vector<int> vars = view.options.CheckedVariables();
    // The breakdown is offered only when variable 0 alone is checked, because the second curve is
    // computed as that variable minus the hour's reference price.
    spec.limits = view.options.limit.checked && vars.size() == 1 && vars[0] == 0;
    // The reference price is the first value of the record and belongs to the hour, not to a bus,
    // so the element index is not used. The second slot stays at the zero that BuildChart put
    // there.
    spec.hourExtra = [](const std::vector<float>& rec, std::size_t, float out[2]) {
        out[0] = rec.empty() ? 0.0f : rec[0];
    };
    // Splits the bus price into two added curves: with a price of 42 and a reference of 30 the
    // hour shows 30 and 12. Both inputs have one entry per hour of the period, so one index serves
    // them.
    spec.addLimits = [](PlotRequest& r, const ResultFileAccess&, std::int64_t, const HourExtras& extra,
                        const std::vector<float>& lmp, const std::string&) {
        const std::vector<float>& reference = extra[0];
        std::vector<float> congest(reference.size());
        for (std::size_t h = 0; h < reference.size(); ++h) congest[h] = lmp[h] - reference[h];
        r.curves.push_back(reference);
        r.names.push_back("Reference");
        r.curves.push_back(std::move(congest));
        r.names.push_back("Congest Cost");
    };
    return spec;
}

bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error) {
    return BuildChart(view, Spec(view), request, error);
}

bool Plot(const ViewState& view, ViewServices& services) {
    return ShowChart(view, services, Spec(view),
                     {"Please select buses to plot!", "Only one bus can be selected with plotting multiple variables.",
                      "Bus Plot"});
}

bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written) {
    if (written) written->clear();
    Prompt& prompt = services.prompt;
    if (view.model.Selected().empty()) {
        Warn(prompt, "Please select buses to export.");
        return false;
    }
    if (view.start > view.end) {
        Warn(prompt, "Export Start Date cannot be later than the Export End Data.");
        return false;
    }
    const std::vector<int> vars = view.options.CheckedVariables();
    if (vars.empty()) {
        Warn(prompt, "No variable is selected.");
        return false;
    }
    if (!VariablesRecorded(view, prompt)) return false;
    // Two or more variables use another layout with a line per hour and bus, so the column
    // questions below do not concern them. The shared checks have to come before this call,
    // because the other function does not repeat them.
    if (vars.size() >= 2) return ExportHourlyVariables(view, services, written);

    const std::int64_t hours = PeriodHours(view.start, view.end);
    const auto& rows = view.model.Selected();
    if (view.options.hourlyLayout == 1 && hours / 24 - 1 > 682 &&
        prompt.MessageBox("Only up to 682 days can be displayed with 'Variable as column'. \r\n"
                          "Some columns may not be displayed in Excel. Continue?",
                          MsgButtons::YesNo, MsgIcon::None) != MsgResult::Yes)
        return false;
    // Layout 0 gives each selected bus its own column, and the question comes only above 16384 of
    // them. An answer other than Yes ends the export before a path is asked for or a block is
    // recorded.
    if (view.options.hourlyLayout == 0 && rows.size() > 16384 &&
        prompt.MessageBox("Only up to 16384 variables can be displayed with 'Hours as column'. \r\n"
                          "Some columns may not be displayed in Excel. Continue?",
                          MsgButtons::YesNo, MsgIcon::None) != MsgResult::Yes)
        return false;
    const std::optional<std::string> path = ChooseExportFile(view, services, ProposedHourlyName(view));
    if (!path) return false;
    HourglassOn busy(services.hourglass);
    RecordView(view, services, "Hourly", *path);

    // Every trial at once ("All") is no trial number: the reading ends with
    // the error report before the file is made.
    const std::vector<const ElementRow*> selected = RowPointers(rows);
    ResultFileAccess file;
    std::string error;
    std::int64_t first = 0;
    // The order inside the condition matters: the first record is computed from the opened file's
    // header, so the second call runs only if the first succeeded. Either failure leaves its text
    // in the same `error`.
    if (!OpenYear(view, file, error) || !FirstHourRecord(view, file, first, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    const BusColumns match = MatchBuses(file, selected);
    const int lead = KindInfo(ElementKind::Bus).leadingValues;
    const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
    const std::size_t position = static_cast<std::size_t>(view.settings.map.Position(vars[0] + 1) - 1);
    const std::size_t n = selected.size();
    // One flat table with the buses of an hour side by side: the value of hour l and bus j sits at
    // l * n + j, so with 3 buses hour 2 of bus 1 is entry 7. Zeros stand for buses the file does
    // not hold.
    std::vector<float> values(static_cast<std::size_t>(hours) * n, 0.0f);  // hour-major
    const auto visit = [&](std::int64_t l, const std::vector<float>& rec) {
        float* row = values.data() + static_cast<std::size_t>(l) * n;
        for (std::size_t b = 0; b < match.columnOf.size(); ++b)
            if (match.columnOf[b] >= 0)
                row[match.columnOf[b]] = rec[static_cast<std::size_t>(lead) + b * k + position];
    };
    if (!ReadHourRange(file, first, hours, visit, services.progress, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }

    const std::string& caption = view.options.Captions()[static_cast<std::size_t>(vars[0])];
    std::string out;
    // An estimate that spares repeated growing of the string: about 9 characters per value, 24 for
    // the labels of an hour and 256 for the headings. For 24 hours and 2 buses this is 24 * 42 +
    // 256 = 1264. A longer text still works, it only reallocates.
    out.reserve(static_cast<std::size_t>(hours) * (n * 9 + 24) + 256);
    out += "Bus Hourly '" + caption + "' Data for Year " + std::to_string(view.year) + "\r\n\r\n";
    out += "(From the first hour of " + FormatDateMDY(view.start) + " to the last hour of " +
           FormatDateMDY(view.end) + ". Column identifier -- Bus Name)\r\n\r\n";
    // Layout 0 writes a line per hour. Both heading lines begin with three cells, the first two of
    // them empty in the upper one, so that bus numbers and names stand above the value columns
    // behind date, hour and TOU. The label functions count hours from 1, hence l + 1.
    if (view.options.hourlyLayout == 0) {
        out += ",,BusNumber";
        for (const auto* r : selected) out += "," + std::to_string(WholeNumber(r->cells[0]));
        out += "\r\nDate,Hour,TOU";
        for (const auto* r : selected) out += "," + CsvField(r->cells[1]);
        out += "\r\n";
        for (std::int64_t l = 0; l < hours; ++l) {
            out += services.timeOfUse.GetHourLabel(view.start, static_cast<long>(l + 1), "Integer");
            const float* row = values.data() + static_cast<std::size_t>(l) * n;
            for (std::size_t j = 0; j < n; ++j) AppendValue(out, row[j]);
            out += "\r\n";
        }
    } else {
        // The other layout turns the table round: a line per bus and a column per hour. It reads
        // the same hour-major table with a stride of n, so the reading code above does not depend
        // on the layout.
        out += "BusNumber, BusName";
        for (std::int64_t l = 0; l < hours; ++l) out += "," + GetDateHourLabel(view.start, static_cast<long>(l + 1));
        out += "\r\n";
        for (std::size_t j = 0; j < n; ++j) {
            out += std::to_string(WholeNumber(selected[j]->cells[0])) + ", " + CsvField(selected[j]->cells[1]);
            for (std::int64_t l = 0; l < hours; ++l)
                AppendValue(out, values[static_cast<std::size_t>(l) * n + j]);
            out += "\r\n";
        }
    }
    return FinishExport(*path, out, services, written, busy);
}

namespace {

bool ExportHourlyVariables(const ViewState& view, ViewServices& services, std::string* written) {
    Prompt& prompt = services.prompt;
    const std::vector<int> vars = view.options.CheckedVariables();
    // When variables 0, 1 and 2 are checked together, a computed column is added after the first
    // one. The heading below and the values in `visit` must follow the same order: variable 0, the
    // computed value, then the rest from variable 1 on.
    const bool breakdown = vars.size() >= 3 && vars[0] == 0 && vars[1] == 1 && vars[2] == 2;
    const std::optional<std::string> path = ChooseExportFile(view, services, ProposedHourlyName(view));
    if (!path) return false;
    RecordView(view, services, "Hourly", *path);
    HourglassOn busy(services.hourglass);

    // Load area names by bus ID, read once so that the hour loop needs no database. The inner join
    // leaves out buses without a load area; their cell stays empty. The block ends the statement's
    // life before the long reading begins.
    std::unordered_map<long, std::string> areaOf;
    {
        db::Statement st = services.context.CaseConnection.Prepare(
            "SELECT Bus.BusID, LoadArea.LoadAreaName FROM LoadArea INNER JOIN Bus ON LoadArea.LoadAreaID = "
            "Bus.LoadAreaID");
        while (st.Step()) areaOf.emplace(static_cast<long>(st.GetInt64(0)), st.GetText(1));
    }
    const std::vector<const ElementRow*> selected = RowPointers(view.model.Selected());
    ResultFileAccess file;
    std::string error;
    std::int64_t first = 0;
    if (!OpenYear(view, file, error) || !FirstHourRecord(view, file, first, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    const BusColumns match = MatchBuses(file, selected);
    const auto& captions = view.options.Captions();
    // The heading has no leading lines above it, so this layout can be taken in directly as a
    // table with one record per hour and bus.
    std::string out = "Date, Hour, TOU, BusID, BusName, Area ";
    if (breakdown) {
        out += ", LMP ($/MWh), LMP - Energy ($/MWh)";
        for (std::size_t i = 1; i < vars.size(); ++i) out += "," + captions[static_cast<std::size_t>(vars[i])];
    } else {
        for (int v : vars) out += "," + captions[static_cast<std::size_t>(v)];
    }
    out += "\r\n";
    std::vector<std::size_t> positions;
    for (int v : vars) positions.push_back(static_cast<std::size_t>(view.settings.map.Position(v + 1) - 1));
    const auto& buses = file.Directory().buses;
    // The part of a line that does not change from hour to hour is built once per bus, indexed by
    // directory position. Buses that are not selected keep an empty entry and are skipped in the
    // loop below by the same test.
    std::vector<std::string> prefix(buses.size());
    for (std::size_t b = 0; b < buses.size(); ++b) {
        if (match.columnOf[b] < 0) continue;
        const auto a = areaOf.find(buses[b].busId);
        prefix[b] = "," + std::to_string(buses[b].busId) + "," + CsvField(buses[b].name) + "," +
                    (a == areaOf.end() ? std::string() : CsvField(a->second));
    }
    const int lead = KindInfo(ElementKind::Bus).leadingValues;
    const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
    // Writes a line per matched bus for the hour. The buses come in directory order, not in the
    // order of the selected list, and a bus selected twice yields one line, because the loop runs
    // over the file's directory.
    const auto visit = [&](std::int64_t l, const std::vector<float>& rec) {
        const std::string label = services.timeOfUse.GetHourLabel(view.start, static_cast<long>(l + 1), "Integer");
        for (std::size_t b = 0; b < buses.size(); ++b) {
            if (match.columnOf[b] < 0) continue;
            const float* v = rec.data() + static_cast<std::size_t>(lead) + b * k;
            out += label + prefix[b];
            if (breakdown) {
                AppendValue(out, v[positions[0]]);
                // Takes variables 1 and 2 off variable 0, which leaves the part the heading calls
                // "LMP - Energy": 45 with 5 and 2 gives 38.
                AppendValue(out, v[positions[0]] - v[positions[1]] - v[positions[2]]);
                for (std::size_t i = 1; i < positions.size(); ++i) AppendValue(out, v[positions[i]]);
            } else {
                for (std::size_t p : positions) AppendValue(out, v[p]);
            }
            out += "\r\n";
        }
    };
    // The text is gathered in memory and written after the last hour, so a read error leaves no
    // half-filled file behind.
    if (!ReadHourRange(file, first, PeriodHours(view.start, view.end), visit, services.progress, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    return FinishExport(*path, out, services, written, busy);
}

}  // namespace

}  // namespace bus_view

namespace line_view {

namespace {

// Both ends and the circuit make the key, for example "101_205_1". The direction counts: a row
// from 205 to 101 does not match a directory line from 101 to 205.
std::string BranchKey(long from, long to, const std::string& circuit) {
    return std::to_string(from) + "_" + std::to_string(to) + "_" + Upper(circuit);
}

// Column of each directory line: the first row with its IDs and circuit
// (upper case); -1 for lines among no row.
std::vector<int> MatchLines(const ResultFileAccess& file, const std::vector<const ElementRow*>& rows) {
    // In a line row, cells 1 and 3 hold the bus IDs, 2 and 4 their names and 5 the circuit. The
    // IDs pass through a number on the row side, so leading zeros or blanks in a cell do not
    // prevent a match. Of two rows with the same key the later one gets no entry and exports
    // zeros.
    std::unordered_map<std::string, int> rowOf;
    for (std::size_t j = 0; j < rows.size(); ++j)
        rowOf.emplace(BranchKey(WholeNumber(rows[j]->cells[1]), WholeNumber(rows[j]->cells[3]), rows[j]->cells[5]),
                      static_cast<int>(j));
    const auto& lines = file.Directory().branches;
    std::vector<int> columnOf(lines.size(), -1);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto it = rowOf.find(BranchKey(lines[k].branch.fromBus, lines[k].branch.toBus, lines[k].branch.circuit));
        if (it != rowOf.end()) columnOf[k] = it->second;
    }
    return columnOf;
}

bool OpenYear(const ViewState& view, ResultFileAccess& file, std::string& error) {
    return file.OpenHourly(view.settings.HourlyPath(view.year), ElementKind::Line, view.settings.map.values, error);
}

// With the year, trial 3 of 2025 gives "HourlyData_Branch_2025_3.csv". The underscore before the
// trial is added only after a year, since a stem used alone brings its own.
std::string ProposedName(const ViewState& view, const std::string& stem, bool withYear) {
    std::string name = stem + (withYear ? std::to_string(view.year) : std::string());
    if (view.settings.monteCarlo) name += (withYear ? "_" : "") + view.options.trial;
    return name + ".csv";
}

bool ExportHourlyVariables(const ViewState& view, ViewServices& services, std::string* written);

}  // namespace

// Keys for headings and messages, made from the cells as they are displayed. Matching uses
// BranchKey instead, which normalises the numbers and the case.
std::string IdKey(const ElementRow& row) { return row.cells[1] + "_" + row.cells[3] + "_" + row.cells[5]; }
std::string NameKey(const ElementRow& row) { return row.cells[2] + "_" + row.cells[4] + "_" + row.cells[5]; }

ChartSpec Spec(const ViewState& view) {
    ChartSpec spec;
    spec.kind = ElementKind::Line;
    spec.noun = "Line";
    spec.match = MatchLines;
    // The option changes only how the curves are named. With several variables the name comes from
    // the IDs regardless of it, and the plot information line shows both IDs and names.
    if (view.options.showBusName)
        spec.label = NameKey;
    else
        spec.label = IdKey;
    spec.prefix = "Line '";
    spec.suffix = "'";
    spec.multiName = IdKey;
    if (!view.model.Selected().empty()) {
        const ElementRow& r = view.model.Selected().front();
        spec.plotInfo = "Branch: FrBusID - " + r.cells[1] + " , FrBusName - " + r.cells[2] + " , ToBusID - " +
                        r.cells[3] + " , ToBusName - " + r.cells[4] + " , CKT - " + r.cells[5];
    }
    const std::vector<int> vars = view.options.CheckedVariables();
    spec.limits = view.options.limit.checked && vars.size() == 1 && vars[0] == 0;
    // The rating from the directory is one figure for the whole period, so the limits are two flat
    // curves: a rating of 150 draws 150 and -150, because flow can run either way. A line the file
    // lacks has element -1 and gets zero limits instead of an index outside the directory.
    spec.addLimits = [](PlotRequest& r, const ResultFileAccess& file, std::int64_t element, const HourExtras&,
                        const std::vector<float>& curve, const std::string& label) {
        const float limit =
            element < 0 ? 0.0f : file.Directory().branches[static_cast<std::size_t>(element)].rating;
        r.curves.push_back(std::vector<float>(curve.size(), limit));
        r.names.push_back("Max Limit of Line '" + label + "'");
        r.curves.push_back(std::vector<float>(curve.size(), -limit));
        r.names.push_back("Min Limit of Line '" + label + "'");
    };
    return spec;
}

bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error) {
    return BuildChart(view, Spec(view), request, error);
}

bool Plot(const ViewState& view, ViewServices& services) {
    return ShowChart(view, services, Spec(view),
                     {"Please select lines to plot!", "Only one item can be selected with plotting multiple variables.",
                      ""});
}

bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written) {
    if (written) written->clear();
    Prompt& prompt = services.prompt;
    const auto& rows = view.model.Selected();
    const std::vector<int> vars = view.options.CheckedVariables();
    if (!HourlyExportReady(view, prompt, "Please select lines to export!", vars)) return false;
    if (!VariablesRecorded(view, prompt)) return false;
    // Hands over after the shared checks, which the other function relies on: it takes the first
    // selected row and the checked variables without testing for empty lists.
    if (vars.size() >= 2) return ExportHourlyVariables(view, services, written);
    // The question is put only in attended runs and only for the layout with a column per line. In
    // an automatic replay the export goes on without asking.
    if (!services.Automatic() && view.options.hourlyLayout == 0 && rows.size() > 16384 &&
        prompt.MessageBox("Only up to 16384 variables can be displayed with 'Hours as column'. \r\n"
                          "Some columns may not be displayed in Excel. Continue?",
                          MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return false;
    const std::optional<std::string> path = ChooseExportFile(view, services, ProposedName(view, "HourlyData_Branch_", true));
    if (!path) return false;
    RecordView(view, services, "Hourly", *path);
    HourglassOn busy(services.hourglass);

    const std::vector<const ElementRow*> selected = RowPointers(rows);
    ResultFileAccess file;
    std::string error;
    std::int64_t first = 0;
    if (!OpenYear(view, file, error) || !FirstHourRecord(view, file, first, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    const std::vector<int> columnOf = MatchLines(file, selected);
    const std::int64_t hours = PeriodHours(view.start, view.end);
    const std::size_t lead = static_cast<std::size_t>(KindInfo(ElementKind::Line).leadingValues);
    const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
    const std::size_t position = static_cast<std::size_t>(view.settings.map.Position(vars[0] + 1) - 1);
    const std::size_t n = selected.size();
    // Same table as in the bus export: lines of an hour side by side, zero where the year's file
    // does not hold the line. A missing line thus stays visible as a zero column here, while the
    // export of several variables refuses it.
    std::vector<float> values(static_cast<std::size_t>(hours) * n, 0.0f);
    const auto visit = [&](std::int64_t l, const std::vector<float>& rec) {
        float* row = values.data() + static_cast<std::size_t>(l) * n;
        for (std::size_t b = 0; b < columnOf.size(); ++b)
            if (columnOf[b] >= 0) row[columnOf[b]] = rec[lead + b * k + position];
    };
    if (!ReadHourRange(file, first, hours, visit, services.progress, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    const std::string& caption = view.options.Captions()[static_cast<std::size_t>(vars[0])];
    std::string out;
    out.reserve(static_cast<std::size_t>(hours) * (n * 9 + 24) + 256);
    out += "Line Hourly '" + caption + "' Data for Year " + std::to_string(view.year) + "\r\n\r\n";
    out += "(From the first hour of " + FormatDateMDY(view.start) + " to the last hour of " +
           FormatDateMDY(view.end) + ". Column identifier -- FrBusID_ToBusID_CKT)\r\n\r\n";
    // Two heading lines, first the keys made of bus IDs and then those made of bus names. The
    // second starts with filler cells, so both keys of a line stand above the same value column.
    if (view.options.hourlyLayout == 0) {
        out += "Date, Hour, TOU";
        for (const auto* r : selected) out += "," + CsvField(IdKey(*r));
        out += "\r\n ,, ";
        for (const auto* r : selected) out += "," + CsvField(NameKey(*r));
        out += "\r\n";
        for (std::int64_t l = 0; l < hours; ++l) {
            out += services.timeOfUse.GetHourLabel(view.start, static_cast<long>(l + 1), "Integer");
            const float* row = values.data() + static_cast<std::size_t>(l) * n;
            for (std::size_t j = 0; j < n; ++j) AppendValue(out, row[j]);
            out += "\r\n";
        }
    } else {
        out += "Branch (BusID), Branch (BusName)";
        for (std::int64_t l = 0; l < hours; ++l) out += "," + GetDateHourLabel(view.start, static_cast<long>(l + 1));
        out += "\r\n";
        for (std::size_t j = 0; j < n; ++j) {
            out += CsvField(IdKey(*selected[j])) + "," + CsvField(NameKey(*selected[j]));
            for (std::int64_t l = 0; l < hours; ++l)
                AppendValue(out, values[static_cast<std::size_t>(l) * n + j]);
            out += "\r\n";
        }
    }
    return FinishExport(*path, out, services, written, busy);
}

namespace {

bool ExportHourlyVariables(const ViewState& view, ViewServices& services, std::string* written) {
    Prompt& prompt = services.prompt;
    // Each variable becomes a column here, so there is no room to tell two lines apart. The
    // refusal comes before the file dialog.
    if (view.model.Selected().size() >= 2) {
        Warn(prompt, "Only one item can be selected with exporting multiple variables.");
        return false;
    }
    const std::vector<int> vars = view.options.CheckedVariables();
    const ElementRow& line = view.model.Selected().front();
    const std::optional<std::string> path = ChooseExportFile(view, services, ProposedName(view, "HourlyData_Branch_", true));
    if (!path) return false;
    RecordView(view, services, "Hourly", *path);
    HourglassOn busy(services.hourglass);
    ResultFileAccess file;
    std::string error;
    std::int64_t first = 0;
    if (!OpenYear(view, file, error) || !FirstHourRecord(view, file, first, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    // A line the year's file does not hold has no values to write.
    const std::vector<int> columnOf = MatchLines(file, {&line});
    const auto found = std::find(columnOf.begin(), columnOf.end(), 0);
    if (found == columnOf.end()) {
        prompt.MessageBox(NumberedErrorText("Line '" + IdKey(line) + "' is not in " + file.Path() + "."));
        return false;
    }
    // The match list held one row, so entries are 0 or -1, and the position of the first 0 is the
    // line's place in the directory.
    const std::size_t element = static_cast<std::size_t>(found - columnOf.begin());
    const auto& captions = view.options.Captions();
    std::string out = "Line '" + IdKey(line) + "' Hourly Data for Year " + std::to_string(view.year) + "\r\n";
    out += "From the first hour of " + FormatDateMDY(view.start) + " to the last hour of " + FormatDateMDY(view.end) +
           "\r\n\r\nDate, Hour, TOU";
    for (int v : vars) out += "," + captions[static_cast<std::size_t>(v)];
    out += "\r\n";
    std::vector<std::size_t> positions;
    for (int v : vars) positions.push_back(static_cast<std::size_t>(view.settings.map.Position(v + 1) - 1));
    // Only one line is read, so its offset in the record can be computed once. Without leading
    // values, element 3 of 4 values each starts at 12, and position 1 then reads value 13.
    const std::size_t base = static_cast<std::size_t>(KindInfo(ElementKind::Line).leadingValues) +
                             element * static_cast<std::size_t>(file.ValuesPerElement());
    const auto visit = [&](std::int64_t l, const std::vector<float>& rec) {
        out += services.timeOfUse.GetHourLabel(view.start, static_cast<long>(l + 1), "Integer");
        for (std::size_t p : positions) AppendValue(out, rec[base + p]);
        out += "\r\n";
    };
    if (!ReadHourRange(file, first, PeriodHours(view.start, view.end), visit, services.progress, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    return FinishExport(*path, out, services, written, busy);
}

}  // namespace

}  // namespace line_view

bool WalkMonths(const ResultFileAccess& file, int trial, const TimeOfUse& timeOfUse, const MonthWalk& walk,
                std::string& error) {
    const results::DateHeader& h = file.Header();
    std::int64_t record = TrialHourOffset(h, trial);
    int dayOfYear = GetDayOfYear(h.startMonth, h.startDay, h.startYear);
    // Hours of the whole period, used only as the end value of the progress bar. The header's
    // start and end lie in one year, as the walk takes the days of the year and the month lengths
    // from the start year.
    const std::int64_t total =
        static_cast<std::int64_t>(GetDayOfYear(h.endMonth, h.endDay, h.endYear) - dayOfYear + 1) * 24;
    std::int64_t done = 0;
    std::vector<float> values;
    for (int month = h.startMonth; month <= h.endMonth; ++month) {
        // The first and last months may be partial. A period from March 10 to April 5 gives March
        // 22 days or 528 hours and April 5 days or 120 hours, together 648, the total computed
        // above for 27 days.
        const int first = month == h.startMonth ? h.startDay : 1;
        const int last = month == h.endMonth ? h.endDay : GetDaysInMonth(month, h.startYear);
        const long hours = static_cast<long>(last - first + 1) * 24;
        long onPeak = 0;
        for (long m = 1; m <= hours; ++m) {
            // The hour of the day runs from 1 to 24: m = 24 gives 24 and m = 25 starts again at 1.
            // The flag is counted here and passed to the callback, so the on-peak count given to
            // monthEnd agrees with the hours the callback added as on-peak.
            const bool on = timeOfUse.IsOnPeakHour(month, dayOfYear, h.startYear, static_cast<int>((m - 1) % 24) + 1);
            if (on) ++onPeak;
            if (!file.ReadRecord(record++, values, error)) return false;
            walk.hour(values, on);
            if (walk.progress) walk.progress(++done, total);
            // The day moves on after its 24th hour has been classified. Advancing it earlier would
            // judge hour 24 by the next day's calendar.
            if (m % 24 == 0) ++dayOfYear;
        }
        // Callers average and clear their month sums in this callback, so it has to run after the
        // month's last hour and before the next month's first.
        walk.monthEnd(month, hours, onPeak);
    }
    return true;
}

// Empty for a single run, so ordinary exports carry no banner. From the second trial on a blank
// line sets the banner off from the section before it.
std::string DrawHeading(int trial, int trials) {
    if (trials <= 1) return {};
    std::string s = trial > 1 ? "\r\n" : "";
    return s + "===============================\r\nMonte Carlo Simulation Draw #" + std::to_string(trial) +
           "\r\n===============================\r\n";
}

namespace line_view {

namespace {

// Figures of a line summary row, in column order.
enum LineFigure : int { kFlow = 0, kPrice, kCost, kCongested, kWheeling, kLoading, kLineFigures };
using LineFigures = std::array<double, kLineFigures>;

// One row of a line summary: its identity, its limit and the figures by hour class and then by
// LineFigure. The same type holds a year's averages and, in the study, the running sums over the
// years.
struct LineRecord {
    std::string from, fromName, to, toName, circuit;
    double limit = 0;
    std::array<LineFigures, kHourClasses> figures{};
};

// Added to divisors that can be zero. A class without hours then gives 0 / 0.000001 = 0 instead of
// NaN, while for ordinary divisors the change is far below the figures of interest.
constexpr double kTiny = 0.000001;
// The last six headings follow the order of LineFigure, because Row writes the figures by index. A
// figure added or moved there has to be moved here and in the table of variables inside Row too.
const char* const kH11 =
    "From_Bus_ID,From_Bus_Name,To_Bus_ID,To_Bus_Name,CKT,Average Power Flow (MW),Shadow Price ($/MW),"
    "Congestion Cost (K$),Congestion Hours (Hrs),Wheeling Charges (K$),Loading Factor";
const char* const kClassTitles[kHourClasses] = {"On-Peak and Off-Peak Mixed", "On-Peak Only", "Off-Peak Only"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string DateText(int y, int m, int d) {
    return std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
}

// A row; with `recorded` set, figures of variables the run did not record
// read "NA" (flow and loading follow variable 1, price 2, cost and
// congested hours 3, wheeling 4).
// A row whose line the year's file does not hold keeps zero IDs.
std::string Row(const LineRecord& r, const LineFigures& f, const VariableMap* recorded) {
    static const int variableOf[kLineFigures] = {1, 2, 3, 3, 4, 1};
    std::string s = (r.from.empty() ? "0" : r.from) + "," + CsvField(r.fromName) + "," +
                    (r.to.empty() ? "0" : r.to) + "," + CsvField(r.toName) + "," + r.circuit;
    // The study section passes no map, so its figures are written as numbers even for variables
    // the run did not record; those were summed as zeros.
    for (int i = 0; i < kLineFigures; ++i)
        s += "," + (recorded && !recorded->Recorded(variableOf[i]) ? std::string("NA") : GeneralDouble(f[static_cast<std::size_t>(i)]));
    return s;
}

// Month or year averages from sums: flow and price per hour of the class,
// loading on the limit, costs in thousands; congested hours stay counts.
LineFigures Averages(const LineFigures& sums, double hours, double limit) {
    LineFigures f = sums;
    f[kFlow] = sums[kFlow] / hours;
    f[kPrice] = sums[kPrice] / hours;
    f[kLoading] = f[kFlow] / (limit + kTiny);
    f[kCost] = sums[kCost] / 1000.0;
    f[kWheeling] = sums[kWheeling] / 1000.0;
    return f;
}

std::string ProposedSummaryName(const ViewState& view, const char* stem) {
    return std::string(stem) + (view.settings.monteCarlo ? view.options.trial : std::string()) + ".csv";
}

}  // namespace

bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study, std::string* written) {
    if (!SummaryRowsChosen(view, services.prompt, "line", written)) return false;
    Prompt& prompt = services.prompt;
    const auto& rows = view.model.Selected();
    const StudySettings& st = view.settings;
    const bool allTrials = AllTrials(view);
    // With every trial chosen, the loop below runs over the study's trials and reads trial after
    // trial. Otherwise it runs once, and chosenTrial says which trial is read: the selected one,
    // or 1 outside Monte Carlo.
    const int trials = allTrials ? st.trials : 1;
    const int chosenTrial = st.monteCarlo && !allTrials ? static_cast<int>(WholeNumber(view.options.trial)) : 1;
    const char* stem = study ? "StudySummary_Branch_" : monthly ? "MonthSummary_Branch_" : "YearSummary_Branch_";
    const std::optional<std::string> path = ChooseExportFile(view, services, ProposedSummaryName(view, stem));
    if (!path) return false;
    RecordView(view, services, study ? "Study" : monthly ? "Monthly" : "Yearly", *path);
    HourglassOn busy(services.hourglass);

    const std::vector<const ElementRow*> selected = RowPointers(rows);
    const std::size_t n = selected.size();
    // Positions of variables 1 to 4 within a line's values. They are tested for being positive in
    // the hour loop, so a variable that was not recorded adds zeros instead of stopping the
    // summary.
    std::vector<int> positions(4);
    for (int v = 1; v <= 4; ++v) positions[static_cast<std::size_t>(v - 1)] = st.map.Position(v);
    // Sections go to the file as they are made; a year or trial that cannot
    // be written is told and the export goes on.
    SummarySections sections(*path, prompt,
                             study ? "Error occured in PlotLine:StudyOutput()."
                                   : "Error occured in PlotLine:MonthYearOutput().");
    std::string error;
    const int years = st.endYear - st.startYear + 1;
    for (int trial = 1; trial <= trials; ++trial) {
        // Both lists start afresh with each trial. Within a trial yearRecords passes from year to
        // year and keeps identities, while studyRecords adds the years up.
        std::vector<LineRecord> yearRecords(n), studyRecords(n);
        for (int y = st.startYear; y <= st.endYear; ++y) {
            ResultFileAccess file;
            if (!file.OpenHourly(st.HourlyPath(y), ElementKind::Line, st.map.values, error)) {
                prompt.MessageBox(NumberedErrorText(error));
                // The pointer is given back before Finish, which may open the file with the
                // sections written so far. The export still counts as failed, and Finish's own
                // result is not used.
                busy.Release();
                sections.Finish(services, written);
                return false;
            }
            const std::vector<int> columnOf = MatchLines(file, selected);
            // Takes IDs, circuit and limit from the year's directory and the names from the
            // selected row. Rows without a match are left alone, so a line missing in this year
            // keeps the identity and limit of an earlier year of the same trial.
            for (std::size_t b = 0; b < columnOf.size(); ++b) {
                if (columnOf[b] < 0) continue;
                LineRecord& r = yearRecords[static_cast<std::size_t>(columnOf[b])];
                const auto& e = file.Directory().branches[b];
                r.from = std::to_string(e.branch.fromBus);
                r.to = std::to_string(e.branch.toBus);
                // The record's circuit is two characters wide: circuit 1 is
                // written "1 " in every section.
                r.circuit = e.branch.circuit;
                if (r.circuit.size() < 2) r.circuit.resize(2, ' ');
                r.fromName = selected[static_cast<std::size_t>(columnOf[b])]->cells[2];
                r.toName = selected[static_cast<std::size_t>(columnOf[b])]->cells[4];
                r.limit = e.rating;
            }
            // The records outlive the year, so the figures are cleared here while the identities
            // stay.
            for (auto& r : yearRecords) r.figures = {};
            std::vector<std::array<LineFigures, kHourClasses>> monthSums(n), yearSums(n);
            // The averages are kept with their month number until the walk ends, because the
            // monthly section is ordered by hour class first and needs every month again for each
            // class.
            std::vector<std::pair<int, std::vector<std::array<LineFigures, kHourClasses>>>> months;
            long yearHours = 0, yearOnPeak = 0;
            const std::size_t lead = static_cast<std::size_t>(KindInfo(ElementKind::Line).leadingValues);
            const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
            MonthWalk walk;
            walk.progress = services.progress;
            // The matched lines, found once; each hour adds their values to
            // the month's all-hours sums and to its on- or off-peak sums.
            std::vector<std::pair<std::size_t, std::size_t>> matched;  // (directory line, row)
            for (std::size_t b = 0; b < columnOf.size(); ++b)
                if (columnOf[b] >= 0) matched.emplace_back(b, static_cast<std::size_t>(columnOf[b]));
            const int pFlow = positions[0], pPrice = positions[1], pCost = positions[2], pWheel = positions[3];
            // Adds an hour to two sets of sums at once, the one over all hours and the one of its
            // own class, so the two classes together make up the first.
            walk.hour = [&](const std::vector<float>& rec, bool onPeak) {
                const std::size_t cls = onPeak ? kOnPeak : kOffPeak;
                for (const auto& [b, j] : matched) {
                    const float* v = rec.data() + lead + b * k;
                    const double flow = pFlow > 0 ? v[pFlow - 1] : 0.0;
                    const double price = pPrice > 0 ? v[pPrice - 1] : 0.0;
                    const double cost = pCost > 0 ? v[pCost - 1] : 0.0;
                    const double wheel = pWheel > 0 ? v[pWheel - 1] : 0.0;
                    // An hour counts as congested when the line's cost in that hour is positive.
                    // The count is therefore tied to variable 3 and stays 0 when that was not
                    // recorded.
                    const double congested = cost > 0 ? 1.0 : 0.0;
                    for (LineFigures* f : {&monthSums[j][kAllHours], &monthSums[j][cls]}) {
                        (*f)[kFlow] += flow;
                        (*f)[kPrice] += price;
                        (*f)[kCost] += cost;
                        (*f)[kCongested] += congested;
                        (*f)[kWheeling] += wheel;
                    }
                }
            };
            // Carries the month's raw sums into the year before averaging and clearing them. The
            // year is thus averaged over its hours and not over its months: 744 hours at 100 MW
            // and 672 hours at 0 give 74400 / 1416, about 52.5 MW, where a mean of months would
            // give 50.
            walk.monthEnd = [&](int month, long hours, long onPeak) {
                yearHours += hours;
                yearOnPeak += onPeak;
                std::vector<std::array<LineFigures, kHourClasses>> averages(n);
                // In the order of the hour classes: all hours, on-peak, off-peak. The two partial
                // counts can be zero in a short month and get the small addition; a month's full
                // count is at least 24.
                const double classHours[kHourClasses] = {static_cast<double>(hours), onPeak + kTiny,
                                                         hours - onPeak + kTiny};
                for (std::size_t j = 0; j < n; ++j) {
                    for (int c = 0; c < kHourClasses; ++c) {
                        auto& sums = monthSums[j][static_cast<std::size_t>(c)];
                        for (int f = 0; f < kLineFigures; ++f)
                            yearSums[j][static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] += sums[static_cast<std::size_t>(f)];
                        averages[j][static_cast<std::size_t>(c)] = Averages(sums, classHours[c], yearRecords[j].limit);
                        sums = {};
                    }
                }
                months.emplace_back(month, std::move(averages));
            };
            if (!WalkMonths(file, allTrials ? trial : chosenTrial, services.timeOfUse, walk, error)) {
                prompt.MessageBox(NumberedErrorText(error));
                busy.Release();
                sections.Finish(services, written);
                return false;
            }
            const double classHours[kHourClasses] = {static_cast<double>(yearHours), yearOnPeak + kTiny,
                                                     yearHours - yearOnPeak + kTiny};
            for (std::size_t j = 0; j < n; ++j)
                for (int c = 0; c < kHourClasses; ++c)
                    yearRecords[j].figures[static_cast<std::size_t>(c)] =
                        Averages(yearSums[j][static_cast<std::size_t>(c)], classHours[c], yearRecords[j].limit);
            const results::DateHeader& h = file.Header();
            const std::string period = "(From " + DateText(h.startYear, h.startMonth, h.startDay) + " to " +
                                       DateText(h.endYear, h.endMonth, h.endDay) + ")\r\n\r\n";
            const std::string h12 = std::string(kH11) + ", Flow Limit (MW)\r\n";
            std::string out;
            // Blocks follow the hour classes, and each block lists the months one after another
            // with their own heading line. For a study nothing is written per year, and `out`
            // stays empty.
            if (!study && monthly) {
                out += DrawHeading(trial, trials) + "Line Monthly summary for " + std::to_string(y) + "\r\n" + period;
                for (int c = 0; c < kHourClasses; ++c) {
                    if (c > 0) out += "\r\n";
                    out += "======================" + std::string(kClassTitles[c]) + "======================\r\n";
                    for (const auto& [month, averages] : months) {
                        out += "Month:," + std::string(kMonthNames[month - 1]) + "\r\n" + h12;
                        for (std::size_t j = 0; j < n; ++j)
                            out += Row(yearRecords[j], averages[j][static_cast<std::size_t>(c)], &st.map) + "\r\n";
                        out += "\r\n";
                    }
                }
            } else if (!study) {
                out += DrawHeading(trial, trials) + "Line Year " + std::to_string(y) + " Summary\r\n" + period;
                for (int c = 0; c < kHourClasses; ++c) {
                    if (c > 0) out += "\r\n";
                    out += "======================" + std::string(kClassTitles[c]) + "======================\r\n" + h12;
                    for (std::size_t j = 0; j < n; ++j) {
                        out += Row(yearRecords[j], yearRecords[j].figures[static_cast<std::size_t>(c)], &st.map);
                        if (c == kAllHours)
                            out += "," + (st.map.Recorded(1) ? GeneralDouble(yearRecords[j].limit) : std::string("NA"));
                        out += "\r\n";
                    }
                }
            }
            if (!study) sections.Add(out);
            // Adds the year's finished figures, not its raw sums, so in the study each year weighs
            // the same whatever its number of hours. The identity is copied each year, and the
            // last year's copy is the one shown.
            for (std::size_t j = 0; j < n; ++j) {
                LineRecord& s = studyRecords[j];
                const LineRecord& r = yearRecords[j];
                s.from = r.from, s.fromName = r.fromName, s.to = r.to, s.toName = r.toName, s.circuit = r.circuit;
                for (int c = 0; c < kHourClasses; ++c)
                    for (int f = 0; f < kLineFigures; ++f)
                        s.figures[static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] +=
                            r.figures[static_cast<std::size_t>(c)][static_cast<std::size_t>(f)];
            }
        }
        // Averages are divided by the number of years, while costs and congested hours stay totals
        // over the study: flows of 100 and 120 MW give 110, costs of 3 and 4 K$ give 7.
        if (study) {
            for (auto& s : studyRecords)
                for (auto& f : s.figures)
                    for (int i : {static_cast<int>(kFlow), static_cast<int>(kPrice), static_cast<int>(kLoading)})
                        f[static_cast<std::size_t>(i)] /= years;
            std::string out = DrawHeading(trial, trials) + "Line Study Summary\r\n(From " +
                   DateText(st.startYear, st.startMonth, st.startDay) + " to " +
                   DateText(st.endYear, st.endMonth, st.endDay) + ")\r\n\r\n";
            for (int c = 0; c < kHourClasses; ++c) {
                if (c > 0) out += "\r\n";
                out += "=====================" + std::string(kClassTitles[c]) + "======================\r\n" + kH11 +
                       "\r\n";
                for (const auto& s : studyRecords) out += Row(s, s.figures[static_cast<std::size_t>(c)], nullptr) + "\r\n";
            }
            out += "\r\n";
            sections.Add(out);
        }
    }
    // The bar goes and the pointer comes back before the file opens.
    if (services.progressEnd) services.progressEnd();
    busy.Release();
    return sections.Finish(services, written);
}

}  // namespace line_view

namespace {

// An hourly export with a column per selected row (one variable), or a
// column per variable of the first row (several variables).
struct ColumnExport {
    ElementKind kind;
    MatchFn match;
    std::function<std::string(const ElementRow&)> header;  // a row's column heading and name
    std::string noun;         // "<noun> Hourly '<caption>' ..." and "<noun> '<name>' Hourly Data ..."
    std::string severalNoun;  // the latter's word when it differs
    std::string identifier;   // "Column identifier -- <identifier>"
    std::string empty;        // the empty-list message
    std::string allTrialsTitle;
    std::string proposedName;
    bool hourglass = true;  // the pointer shows the hourglass while the export runs
    // The bar goes before an error is told and, with several variables,
    // before the file opens.
    bool barHiddenFirst = false;
    // Shows the walk of the directory on the bar once it is matched
    // (`columnOf` as the export uses it).
    std::function<void(const ResultFileAccess&, const std::vector<int>& columnOf, ViewServices&)> walkBar;
};

// Shared by the nomogram, shifter and DC line views, and by interfaces and contingencies with
// several variables. One variable gives a column per selected row; several give a column per
// variable of a single row. What differs between the kinds comes in through the spec, including
// how the matcher finds an element.
bool ExportColumns(const ViewState& view, ViewServices& services, const ColumnExport& spec, std::string* written) {
    if (written) written->clear();
    Prompt& prompt = services.prompt;
    const auto& rows = view.model.Selected();
    const std::vector<int> vars = view.options.CheckedVariables();
    if (!HourlyExportReady(view, prompt, spec.empty, vars)) return false;
    const bool several = vars.size() >= 2;
    if (several && rows.size() >= 2) {
        Warn(prompt, "Only one item can be selected with exporting multiple variables.");
        return false;
    }
    // The path is chosen and the block recorded before trial "All" and unrecorded variables are
    // refused below. Such a refusal therefore leaves a recording block but no file.
    const std::optional<std::string> path = ChooseExportFile(view, services, spec.proposedName);
    if (!path) return false;
    RecordView(view, services, "Hourly", *path);
    // Held in an optional because some kinds leave the pointer alone. The ending of this function
    // also uses it to choose how the file is finished.
    std::optional<HourglassOn> busy;
    if (spec.hourglass) busy.emplace(services.hourglass);
    const auto fail = [&](const std::string& text) {
        if (spec.barHiddenFirst && services.progressEnd) services.progressEnd();
        prompt.MessageBox(text);
    };
    // Trial "All" has no hours to locate; the chosen file is not created.
    if (AllTrials(view)) {
        prompt.MessageBox("Cannot plot hourly Monte Carlo simulation variables!", MsgButtons::OK,
                          MsgIcon::Information, spec.allTrialsTitle);
        return false;
    }
    if (!VariablesRecorded(view, prompt)) return false;
    std::vector<const ElementRow*> selected = RowPointers(rows);
    if (several) selected.resize(1);
    ResultFileAccess file;
    std::string error;
    std::int64_t first = 0;
    if (!file.OpenHourly(view.settings.HourlyPath(view.year), spec.kind, view.settings.map.values, error) ||
        !FirstHourRecord(view, file, first, error)) {
        fail(NumberedErrorText(error));
        return false;
    }
    std::vector<int> columnOf = spec.match(file, selected);
    // Several variables come from the first directory record of the element.
    if (several) {
        // Later matches are set to -1, so a second directory entry with the same key cannot
        // overwrite the values of the first. Inside this block `first` is an iterator and hides
        // the record index of the same name.
        const auto first = std::find(columnOf.begin(), columnOf.end(), 0);
        if (first != columnOf.end()) std::replace(first + 1, columnOf.end(), 0, -1);
    }
    // Called after duplicates have been removed, because the contingency view looks for the entry
    // that is 0 to decide how far its bar runs.
    if (spec.walkBar) spec.walkBar(file, columnOf, services);
    // An interface the file lacks exports zeros; the other kinds name it.
    if (several && spec.kind != ElementKind::Interface &&
        std::find(columnOf.begin(), columnOf.end(), 0) == columnOf.end()) {
        fail(NumberedErrorText((spec.severalNoun.empty() ? spec.noun : spec.severalNoun) + " '" +
                               spec.header(*selected[0]) + "' is not in " + file.Path() + "."));
        return false;
    }
    const std::int64_t hours = PeriodHours(view.start, view.end);
    const std::size_t lead = static_cast<std::size_t>(KindInfo(spec.kind).leadingValues);
    const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
    std::vector<std::size_t> positions;
    for (int v : vars) positions.push_back(static_cast<std::size_t>(view.settings.map.Position(v + 1) - 1));
    // The table's width: variables in one shape, selected rows in the other. The loop that writes
    // the values needs only n and does not care which shape it has.
    const std::size_t n = several ? vars.size() : selected.size();
    std::vector<float> values(static_cast<std::size_t>(hours) * n, 0.0f);
    // Fills one line of the table per hour. With several variables only the element matched to row
    // 0 is read and its values go to the columns in the order of the checked variables; with one
    // variable the match entry itself is the column.
    const auto visit = [&](std::int64_t l, const std::vector<float>& rec) {
        float* row = values.data() + static_cast<std::size_t>(l) * n;
        for (std::size_t b = 0; b < columnOf.size(); ++b) {
            if (columnOf[b] < 0 || (several && columnOf[b] != 0)) continue;
            const float* v = rec.data() + lead + b * k;
            if (several)
                for (std::size_t i = 0; i < positions.size(); ++i) row[i] = v[positions[i]];
            else
                row[columnOf[b]] = v[positions[0]];
        }
    };
    if (!ReadHourRange(file, first, hours, visit, services.progress, error)) {
        fail(NumberedErrorText(error));
        return false;
    }
    const auto& captions = view.options.Captions();
    std::string out;
    // The first shape names its element in the title and the variables in the column headings; the
    // second names the variable in the title and the elements in the headings. The value lines
    // below serve both.
    if (several) {
        out += (spec.severalNoun.empty() ? spec.noun : spec.severalNoun) + " '" + spec.header(*selected[0]) +
               "' Hourly Data for Year " + std::to_string(view.year) + "\r\n";
        out += "From the first hour of " + FormatDateMDY(view.start) + " to the last hour of " +
               FormatDateMDY(view.end) + "\r\n\r\nDate, Hour, TOU";
        for (int v : vars) out += "," + captions[static_cast<std::size_t>(v)];
    } else {
        out += spec.noun + " Hourly '" + captions[static_cast<std::size_t>(vars[0])] + "' Data for Year " +
               std::to_string(view.year) + "\r\n\r\n";
        out += "(From the first hour of " + FormatDateMDY(view.start) + " to the last hour of " +
               FormatDateMDY(view.end) + ". Column identifier -- " + spec.identifier + ")\r\n\r\nDate, Hour, TOU";
        for (const auto* r : selected) out += "," + CsvField(spec.header(*r));
    }
    out += "\r\n";
    for (std::int64_t l = 0; l < hours; ++l) {
        out += services.timeOfUse.GetHourLabel(view.start, static_cast<long>(l + 1), "Integer");
        const float* row = values.data() + static_cast<std::size_t>(l) * n;
        for (std::size_t j = 0; j < n; ++j) AppendValue(out, row[j]);
        out += "\r\n";
    }
    // Three endings. With an hourglass the shared one ends the bar and releases the pointer before
    // the file opens. Kinds that hide the bar first go through the branch below, and any others
    // end without touching pointer or bar.
    if (busy) return FinishExport(*path, out, services, written, *busy);
    if (spec.barHiddenFirst) {
        if (!WriteTextFile(*path, out, error)) {
            fail(NumberedErrorText(error));
            return false;
        }
        // Several variables: the bar goes before the file opens; one
        // variable: after it.
        if (several && services.progressEnd) services.progressEnd();
        if (written) *written = *path;
        if (!services.Automatic() && services.openFile) services.openFile(*path);
        return true;
    }
    return FinishExport(*path, out, services, written);
}

}  // namespace

namespace nomogram_view {

namespace {

// Place of the limit among a nomogram's hourly values, counted from 1, so 1 is subtracted where it
// is used as an index.
constexpr int kLimitValue = 4;

// Directory nomogram or interface -> first selected row (by name, without
// case).
std::vector<int> MatchNamed(const ResultFileAccess& file, const std::vector<const ElementRow*>& rows) {
    // Serves interfaces too, whose rows also carry the name in cell 1. The name alone is the key:
    // of two rows whose names differ only in case, the first takes the directory entry and the
    // second stays at zero.
    std::unordered_map<std::string, int> rowOf;
    for (std::size_t j = 0; j < rows.size(); ++j) rowOf.emplace(Upper(rows[j]->cells[1]), static_cast<int>(j));
    const auto& dir = file.Directory().named;
    std::vector<int> columnOf(dir.size(), -1);
    for (std::size_t k = 0; k < dir.size(); ++k) {
        const auto it = rowOf.find(Upper(dir[k].name));
        if (it != rowOf.end()) columnOf[k] = it->second;
    }
    return columnOf;
}

std::string ProposedHourlyName(const ViewState& view) {
    std::string name = "HourlyData_Nomogram_" + std::to_string(view.year);
    if (view.settings.monteCarlo) name += "_" + view.options.trial;
    return name + ".csv";
}

}  // namespace

ChartSpec Spec(const ViewState& view) {
    ChartSpec spec;
    spec.kind = ElementKind::Nomogram;
    spec.noun = "Nomogram";
    spec.match = MatchNamed;
    spec.label = [](const ElementRow& r) { return r.cells[1]; };
    spec.multiName = spec.label;
    if (!view.model.Selected().empty()) spec.plotInfo = "Nomogram: " + view.model.Selected().front().cells[1];
    const std::vector<int> vars = view.options.CheckedVariables();
    // The limit belongs to variable 0, so the curve is offered only when that variable alone is
    // drawn.
    spec.limits = view.options.limit.checked && vars.size() == 1 && vars[0] == 0;
    // The limit curve follows the hour's limit, value 4 of the nomogram.
    spec.hourExtra = [](const std::vector<float>& rec, std::size_t element, float out[2]) {
        // A nomogram has four values per hour and the record no leading ones, so element 2 has its
        // limit at 2 * 4 + 3 = 11. An index past the end of the record gives 0 instead of a read
        // outside it.
        const std::size_t at = element * 4 + (kLimitValue - 1);
        out[0] = at < rec.size() ? rec[at] : 0.0f;
    };
    spec.addLimits = [](PlotRequest& r, const ResultFileAccess&, std::int64_t, const HourExtras& limit,
                        const std::vector<float>&, const std::string& label) {
        r.curves.push_back(limit[0]);
        r.names.push_back("Limit of Nomogram '" + label + "'");
    };
    return spec;
}

bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error) {
    return BuildChart(view, Spec(view), request, error);
}

bool Plot(const ViewState& view, ViewServices& services) {
    return ShowChart(view, services, Spec(view),
                     {"Please select nomograms to plot!",
                      "Only one item can be selected with plotting multiple variables.", "Nomogram Plot"});
}

bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written) {
    ColumnExport spec;
    spec.kind = ElementKind::Nomogram;
    spec.match = MatchNamed;
    spec.header = [](const ElementRow& r) { return r.cells[1]; };
    spec.noun = "Nomogram";
    spec.identifier = "NomogramName";
    spec.empty = "Please select nomograms to export!";
    spec.allTrialsTitle = "Nomogram Plot";
    spec.proposedName = ProposedHourlyName(view);
    // The nomogram's hourly exports leave the pointer as it is.
    spec.hourglass = false;
    // Errors are then told after the bar has gone, and with several variables the bar also goes
    // before the file opens.
    spec.barHiddenFirst = true;
    return ExportColumns(view, services, spec, written);
}

}  // namespace nomogram_view

namespace shifter_view {

namespace {

// Directory shifter or DC line -> first selected row (IDs and circuit
// without case).
std::vector<int> MatchShifters(const ResultFileAccess& file, const std::vector<const ElementRow*>& rows) {
    // The same key on both sides: from ID, to ID and circuit in upper case, for example
    // "101_205_1". The row's IDs pass through a number, so their spelling in the cell does not
    // matter.
    std::unordered_map<std::string, int> rowOf;
    for (std::size_t j = 0; j < rows.size(); ++j)
        rowOf.emplace(std::to_string(WholeNumber(rows[j]->cells[1])) + "_" +
                          std::to_string(WholeNumber(rows[j]->cells[3])) + "_" + Upper(rows[j]->cells[5]),
                      static_cast<int>(j));
    // Joins the two directory lists into one, shifters first. The index in the joined list is then
    // used as the element's place in the record, which is right as long as the opened kind fills
    // only one of the lists.
    std::vector<results::BranchIdentity> elements;
    for (const auto& e : file.Directory().shifters) elements.push_back(e.branch);
    for (const auto& e : file.Directory().dcLines) elements.push_back(e);
    std::vector<int> columnOf(elements.size(), -1);
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const auto it = rowOf.find(std::to_string(elements[k].fromBus) + "_" + std::to_string(elements[k].toBus) +
                                   "_" + Upper(elements[k].circuit));
        if (it != rowOf.end()) columnOf[k] = it->second;
    }
    return columnOf;
}

// One spec for both kinds, told apart by the view's setting. It shares its key function with the
// line view, because the rows have the same cells.
ChartSpec Spec(const ViewState& view) {
    const ElementKind kind = view.settings.kind;
    ChartSpec spec;
    spec.kind = kind;
    spec.noun = "Line";
    spec.match = MatchShifters;
    spec.label = line_view::IdKey;
    spec.prefix = "Line '";
    spec.suffix = "'";
    spec.multiName = line_view::IdKey;
    if (!view.model.Selected().empty()) {
        const ElementRow& r = view.model.Selected().front();
        spec.plotInfo = ShifterKindName(kind) + ": FrBusID - " + r.cells[1] + " , FrBusName - " + r.cells[2] +
                        " , ToBusID - " + r.cells[3] + " , ToBusName - " + r.cells[4] + " , CKT - " + r.cells[5];
    }
    // Phase shifters: the angle or flow limits of the directory; DC lines
    // have none.
    const std::vector<int> vars = view.options.CheckedVariables();
    // Limits exist for variable 0, the angle, and variable 1, the flow. DC lines have to be
    // excluded here, because the curves are looked up among the directory's shifters.
    spec.limits = kind == ElementKind::Shifter && view.options.limit.checked && vars.size() == 1 && vars[0] <= 1;
    const bool angle = !vars.empty() && vars[0] == 0;
    spec.addLimits = [angle](PlotRequest& r, const ResultFileAccess& file, std::int64_t element, const HourExtras&,
                             const std::vector<float>& curve, const std::string& label) {
        // The directory keeps four limits per shifter: highest and lowest angle, then highest and
        // lowest flow. They hold for the whole period, so each becomes a flat curve. For an
        // element of -1 both stay 0 and the directory is not touched.
        float hi = 0, lo = 0;
        if (element >= 0) {
            const auto& limits = file.Directory().shifters[static_cast<std::size_t>(element)].limits;
            hi = angle ? limits[0] : limits[2];
            lo = angle ? limits[1] : limits[3];
        }
        const std::string what = angle ? "Angle" : "Flow";
        r.curves.push_back(std::vector<float>(curve.size(), hi));
        r.names.push_back("Max " + what + " of Shifter '" + label + "'");
        r.curves.push_back(std::vector<float>(curve.size(), lo));
        r.names.push_back("Min " + what + " of Shifter '" + label + "'");
    };
    return spec;
}

}  // namespace

bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error) {
    return BuildChart(view, Spec(view), request, error);
}

bool Plot(const ViewState& view, ViewServices& services) {
    return ShowChart(view, services, Spec(view),
                     {"Please select lines to plot!", "Only one item can be selected with plotting multiple variables.",
                      ""});
}

bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written) {
    // The kind's word appears in the proposed file name and in the title of the export with
    // several variables, while the export with one variable is titled "Line" for both kinds.
    const std::string word = ShifterKindName(view.settings.kind);
    ColumnExport spec;
    spec.kind = view.settings.kind;
    spec.match = MatchShifters;
    spec.header = line_view::IdKey;
    spec.noun = "Line";
    spec.severalNoun = word;
    spec.identifier = "FrBusID_ToBusID_CKT";
    spec.empty = "Please select lines to export!";
    spec.proposedName = "HourlyData_" + word + "_" + std::to_string(view.year) +
                        (view.settings.monteCarlo ? "_" + view.options.trial : std::string()) + ".csv";
    return ExportColumns(view, services, spec, written);
}

}  // namespace shifter_view

namespace interface_view {

namespace {

// Places of the hourly limits among an interface's values, counted from 1.
constexpr int kMaxMW = 5, kMinMW = 6;

ChartSpec Spec(const ViewState& view) {
    ChartSpec spec;
    spec.kind = ElementKind::Interface;
    spec.noun = "Interface";
    spec.match = nomogram_view::MatchNamed;
    spec.label = [](const ElementRow& r) { return r.cells[1]; };
    spec.multiName = spec.label;
    if (!view.model.Selected().empty()) spec.plotInfo = "Interface: " + view.model.Selected().front().cells[1];
    const std::vector<int> vars = view.options.CheckedVariables();
    spec.limits = view.options.limit.checked && vars.size() == 1 && vars[0] == 0;
    // The limits follow the hour's "Max MW" and "Min MW".
    spec.hourExtra = [](const std::vector<float>& rec, std::size_t element, float out[2]) {
        // Six values per interface and no leading ones: element 2 starts at 12, with its limits at
        // 16 and 17. Testing the last value covers both reads, and a record that is too short
        // leaves the zeros set by the caller.
        const std::size_t base = element * 6;
        if (base + kMinMW <= rec.size()) {
            out[0] = rec[base + kMaxMW - 1];
            out[1] = rec[base + kMinMW - 1];
        }
    };
    spec.addLimits = [](PlotRequest& r, const ResultFileAccess&, std::int64_t, const HourExtras& limits,
                        const std::vector<float>&, const std::string& label) {
        r.curves.push_back(limits[0]);
        r.names.push_back("Max Limit of Interface '" + label + "'");
        r.curves.push_back(limits[1]);
        r.names.push_back("Min Limit of Interface '" + label + "'");
    };
    return spec;
}

// Exports of one variable write the trial as "_T3", those of several variables as "_3", so the two
// proposals for the same year and trial differ.
std::string HourlyName(const ViewState& view, bool several) {
    std::string name = "HourlyData_Interface_" + std::to_string(view.year);
    if (view.settings.monteCarlo) name += (several ? "_" : "_T") + view.options.trial;
    return name + ".csv";
}

// The hourly values of one variable of every trial, and a file of their
// statistics per hour.
bool ExportAllTrials(const ViewState& view, ViewServices& services, std::string* written) {
    // Reads the chosen period once per trial, keeps everything in memory, then writes two files:
    // the values with a column per interface and trial, and the statistics over the trials for
    // each hour. It exports the first checked variable; ExportHourly refuses more than one before
    // it comes here.
    Prompt& prompt = services.prompt;
    const std::vector<int> vars = view.options.CheckedVariables();
    std::string name = "HourlyData_Interface_" + std::to_string(view.year) + "_AllTrial.csv";
    const std::optional<std::string> path = ChooseExportFile(view, services, name);
    if (!path) return false;
    RecordView(view, services, "Hourly", *path);
    const HourglassOn busy(services.hourglass);
    const std::vector<const ElementRow*> selected = RowPointers(view.model.Selected());
    ResultFileAccess file;
    std::string error;
    if (!file.OpenHourly(view.settings.HourlyPath(view.year), ElementKind::Interface, 0, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    const std::vector<int> columnOf = nomogram_view::MatchNamed(file, selected);
    const std::int64_t hours = PeriodHours(view.start, view.end);
    // Start of the period without a trial; the loop adds each trial's own offset. FirstHourRecord
    // cannot be used here, as it refuses the trial text "All".
    const std::int64_t start =
        StartHourIndex(file.Header(), view.start.GetMonth(), view.start.GetDay(), view.start.GetYear());
    const int trials = view.settings.trials;
    const std::size_t n = selected.size(), k = static_cast<std::size_t>(file.ValuesPerElement());
    const std::size_t v0 = static_cast<std::size_t>(vars[0]);
    // values[(hour * rows + row) * trials + trial]
    std::vector<float> values(static_cast<std::size_t>(hours) * n * static_cast<std::size_t>(trials), 0.0f);
    for (int t = 1; t <= trials; ++t) {
        const auto visit = [&](std::int64_t l, const std::vector<float>& rec) {
            for (std::size_t b = 0; b < columnOf.size(); ++b)
                if (columnOf[b] >= 0)
                    values[(static_cast<std::size_t>(l) * n + static_cast<std::size_t>(columnOf[b])) *
                               static_cast<std::size_t>(trials) +
                           static_cast<std::size_t>(t - 1)] = rec[b * k + v0];
        };
        // The hour-by-hour progress is left out and the bar moves once per finished trial instead,
        // so it runs through once rather than once for each trial.
        if (!ReadHourRange(file, start + TrialHourOffset(file.Header(), t), hours, visit, {}, error)) {
            prompt.MessageBox(NumberedErrorText(error));
            return false;
        }
        if (services.progress) services.progress(t, trials);
    }
    std::string out = "Name,";
    for (const auto* r : selected)
        for (int t = 1; t <= trials; ++t) out += CsvField(r->cells[1]) + ",";
    out += "\r\nTrial,";
    for (std::size_t j = 0; j < n; ++j)
        for (int t = 1; t <= trials; ++t) out += "T" + std::to_string(t) + ",";
    out += "\r\n";
    // An hour's slice of the table already has the order of the heading lines, the trials of the
    // first interface followed by those of the next, so it can be written straight through.
    for (std::int64_t l = 0; l < hours; ++l) {
        out += std::to_string(l + 1) + ",";
        const float* row = values.data() + static_cast<std::size_t>(l) * n * static_cast<std::size_t>(trials);
        for (std::size_t i = 0; i < n * static_cast<std::size_t>(trials); ++i) (out += GeneralSingle(row[i])) += ',';
        out += "\r\n";
    }
    const std::string caption = view.options.Captions()[v0];
    const std::vector<std::string> statNames = InitStatisticNames();
    std::string stat = "Interface Hourly '" + caption + "' Statistics for Year " + std::to_string(view.year) +
                       "\r\n\r\n(From the first hour of " + FormatDateMDY(view.start) + " to the last hour of " +
                       FormatDateMDY(view.end) +
                       ". Column identifier -- Upper 'Statistic Name' -- Lower 'InterfaceName')\r\n\r\n ";
    for (std::size_t j = 0; j < n; ++j)
        for (const auto& sn : statNames) stat += "," + sn;
    stat += "\r\nHour";
    for (const auto* r : selected)
        for (std::size_t i = 0; i < statNames.size(); ++i) stat += "," + CsvField(r->cells[1]);
    stat += "\r\n";
    // Both objects are reused for each cell group to spare allocations. The heading has one group
    // of statistic names per interface, so AppendStatisticCells has to write as many cells as
    // there are names.
    ColumnStatistics columnStats;
    std::vector<float> scratch;
    for (std::int64_t l = 0; l < hours; ++l) {
        stat += std::to_string(l + 1);
        for (std::size_t j = 0; j < n; ++j) {
            const float* p = values.data() + (static_cast<std::size_t>(l) * n + j) * static_cast<std::size_t>(trials);
            ComputeColumnStatisticsFound(p, static_cast<std::size_t>(trials), columnStats, scratch);
            AppendStatisticCells(stat, columnStats, GeneralSingle);
        }
        stat += "\r\n";
    }
    // The last four characters are taken as the extension, so "flows.csv" gives "flows_Stat.csv".
    // The size test keeps the subtraction from wrapping round on a shorter path.
    const std::string statPath = path->substr(0, path->size() >= 4 ? path->size() - 4 : 0) + "_Stat.csv";
    // The statistics are written only after the values have been, and a failure of the second file
    // leaves the first in place. Only the path of the values is reported to the caller, though
    // both files are opened.
    if (!WriteTextFile(*path, out, error) || !WriteTextFile(statPath, stat, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    if (written) *written = *path;
    if (!services.Automatic() && services.openFile) {
        services.openFile(*path);
        services.openFile(statPath);
    }
    return true;
}

}  // namespace

bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error) {
    return BuildChart(view, Spec(view), request, error);
}

bool Plot(const ViewState& view, ViewServices& services) {
    return ShowChart(view, services, Spec(view),
                     {"Please select interfaces to plot!",
                      "Only one item can be selected with plotting multiple variables.", "Interface Plot"});
}

bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written) {
    if (written) written->clear();
    Prompt& prompt = services.prompt;
    const auto& rows = view.model.Selected();
    const std::vector<int> vars = view.options.CheckedVariables();
    // The export of several variables is entered only when the basic checks would pass. If one
    // fails, control falls through to HourlyExportReady below, which tells the user what is
    // missing.
    if (!rows.empty() && !(view.start > view.end) && vars.size() >= 2) {
        if (AllTrials(view)) {
            Warn(prompt, "Only one variable can be exported for all Monte Carlo trials.");
            return false;
        }
        ColumnExport spec;
        spec.kind = ElementKind::Interface;
        spec.match = nomogram_view::MatchNamed;
        spec.header = [](const ElementRow& r) { return r.cells[1]; };
        spec.noun = "Interface";
        spec.identifier = "InterfaceName";
        spec.empty = "Please select interfaces to export!";
        spec.allTrialsTitle = "Interface Plot";
        spec.proposedName = HourlyName(view, true);
        return ExportColumns(view, services, spec, written);
    }
    if (!HourlyExportReady(view, prompt, "Please select interfaces to export!", vars)) return false;
    if (AllTrials(view)) return ExportAllTrials(view, services, written);
    // With the limit option and variable 0, each interface gets three columns instead of one: its
    // value and the hour's two limits.
    const bool limits = view.options.limit.checked && vars[0] == 0;
    const std::optional<std::string> path = ChooseExportFile(view, services, HourlyName(view, false));
    if (!path) return false;
    RecordView(view, services, "Hourly", *path);
    HourglassOn busy(services.hourglass);
    const std::vector<const ElementRow*> selected = RowPointers(rows);
    ResultFileAccess file;
    std::string error;
    std::int64_t first = 0;
    if (!file.OpenHourly(view.settings.HourlyPath(view.year), ElementKind::Interface, 0, error) ||
        !FirstHourRecord(view, file, first, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    const std::vector<int> columnOf = nomogram_view::MatchNamed(file, selected);
    const std::int64_t hours = PeriodHours(view.start, view.end);
    const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
    // The factor enters both the width of the table and the start of each interface's cells: with
    // limits on, row 2 uses columns 6, 7 and 8. The heading below must list the three in the same
    // order as `visit` stores them.
    const std::size_t per = limits ? 3 : 1;  // value, and with limits Max MW and Min MW
    const std::size_t n = selected.size() * per;
    std::vector<float> values(static_cast<std::size_t>(hours) * n, 0.0f);
    const std::size_t v0 = static_cast<std::size_t>(vars[0]);
    const auto visit = [&](std::int64_t l, const std::vector<float>& rec) {
        float* row = values.data() + static_cast<std::size_t>(l) * n;
        for (std::size_t b = 0; b < columnOf.size(); ++b) {
            if (columnOf[b] < 0) continue;
            const float* v = rec.data() + b * k;
            float* cell = row + static_cast<std::size_t>(columnOf[b]) * per;
            cell[0] = v[v0];
            if (limits) {
                cell[1] = v[kMaxMW - 1];
                cell[2] = v[kMinMW - 1];
            }
        }
    };
    if (!ReadHourRange(file, first, hours, visit, services.progress, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    std::string out = "Interface Hourly '" + view.options.Captions()[v0] + "' Data for Year " +
                      std::to_string(view.year) + "\r\n\r\n(From the first hour of " + FormatDateMDY(view.start) +
                      " to the last hour of " + FormatDateMDY(view.end) +
                      ". Column identifier -- InterfaceName)\r\n\r\nDate, Hour, TOU";
    for (const auto* r : selected) out += "," + CsvField(r->cells[1]) + (limits ? ",Max Limit, Min Limit" : "");
    out += "\r\n";
    for (std::int64_t l = 0; l < hours; ++l) {
        out += services.timeOfUse.GetHourLabel(view.start, static_cast<long>(l + 1), "Integer");
        const float* row = values.data() + static_cast<std::size_t>(l) * n;
        for (std::size_t j = 0; j < n; ++j) AppendValue(out, row[j]);
        out += "\r\n";
    }
    return FinishExport(*path, out, services, written, busy);
}

}  // namespace interface_view

namespace contingency_view {

namespace {

// Monitored element (over all contingencies, file order) -> first row with
// its key (without case); interfaces by their positive ID.
std::vector<int> MatchMonitored(const ResultFileAccess& file, const std::vector<const ElementRow*>& rows) {
    // The list runs over contingencies and, within each, over its monitored elements, and every
    // element adds an entry, matched or not. An entry's index is thus the element's place in the
    // hour record. The key starts with the contingency's name, so the same line under two
    // contingencies counts as two elements.
    std::unordered_map<std::string, int> rowOf;
    for (std::size_t j = 0; j < rows.size(); ++j) rowOf.emplace(Upper(MonitoredLineKey(*rows[j])), static_cast<int>(j));
    std::vector<int> columnOf;
    for (const auto& con : file.Directory().contingencies) {
        const std::string name = Upper(con.name);
        for (const auto& m : con.checked) {
            // Interfaces are stored with a negative from ID; the sign is dropped so that the key
            // has the form shown in the rows.
            const long from = m.branch.fromBus < 0 ? -static_cast<long>(m.branch.fromBus) : m.branch.fromBus;
            const auto it = rowOf.find(name + "_" + std::to_string(from) + "_" + std::to_string(m.branch.toBus) + "_" +
                                       Upper(m.branch.circuit));
            columnOf.push_back(it == rowOf.end() ? -1 : it->second);
        }
    }
    return columnOf;
}

// The directory walk on the second bar: `passed` of `total` steps
// (monitored elements or contingencies), one after another.
void ShowWalk(ViewServices& services, std::int64_t passed, std::int64_t total) {
    if (!services.progress) return;
    for (std::int64_t i = 1; i <= passed; ++i) services.progress(i, total);
}

float Rating(const ResultFileAccess& file, std::int64_t element) {
    // Counts through the directory in the same order as MatchMonitored, so its index finds the
    // same element here. An index past the last element gives 0.
    std::int64_t e = 0;
    for (const auto& con : file.Directory().contingencies)
        for (const auto& m : con.checked)
            if (e++ == element) return m.rating;
    return 0.0f;
}

// A monitored row starts with the contingency in cell 1, so IDs, names and circuit sit one cell
// further right than in a line row. That is why the line view's functions of the same names cannot
// be used.
std::string IdKey(const ElementRow& r) { return r.cells[2] + "_" + r.cells[4] + "_" + r.cells[6]; }
std::string NameKey(const ElementRow& r) { return r.cells[3] + "_" + r.cells[5] + "_" + r.cells[6]; }

ChartSpec Spec(const ViewState& view) {
    ChartSpec spec;
    spec.kind = ElementKind::Contingency;
    spec.noun = "Line";
    spec.match = MatchMonitored;
    spec.label = MonitoredLineKey;
    spec.prefix = "Line '";
    spec.suffix = "'";
    spec.multiName = MonitoredLineKey;
    if (!view.model.Selected().empty()) {
        const ElementRow& r = view.model.Selected().front();
        spec.plotInfo = "Contingency: " + r.cells[1] + " , FrBusID - " + r.cells[2] + " , FrBusName - " + r.cells[3] +
                        " , ToBusID - " + r.cells[4] + " , ToBusName - " + r.cells[5] + " , CKT - " + r.cells[6];
    }
    const std::vector<int> vars = view.options.CheckedVariables();
    spec.limits = view.options.limit.checked && vars.size() == 1 && vars[0] == 0;
    // One rating per element gives two flat curves, 80 and -80 for a rating of 80. An element of
    // -1, for a row the file lacks, draws both at zero.
    spec.addLimits = [](PlotRequest& r, const ResultFileAccess& file, std::int64_t element, const HourExtras&,
                        const std::vector<float>& curve, const std::string& label) {
        const float rating = element < 0 ? 0.0f : Rating(file, element);
        r.curves.push_back(std::vector<float>(curve.size(), rating));
        r.names.push_back("Limit of Line '" + label + "'");
        r.curves.push_back(std::vector<float>(curve.size(), -rating));
        r.names.push_back("Limit of Line '" + label + "'");
    };
    return spec;
}

bool RefuseAllTrials(const ViewState& view, Prompt& prompt) {
    if (!AllTrials(view)) return false;
    prompt.MessageBox("Cannot plot hourly Monte Carlo simulation variables for All trials!", MsgButtons::OK,
                      MsgIcon::Information, "Contingency Plot");
    return true;
}

std::string HourlyName(const ViewState& view) {
    return "HourlyData_Contingency_" + std::to_string(view.year) +
           (view.settings.monteCarlo ? "_" + view.options.trial : std::string()) + ".csv";
}

}  // namespace

bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error) {
    return BuildChart(view, Spec(view), request, error);
}

bool Plot(const ViewState& view, ViewServices& services) {
    return ShowChart(view, services, Spec(view),
                     {"Please select lines to plot!", "Only one item can be selected with plotting multiple variables.",
                      "Contingency Plot", "Cannot plot hourly Monte Carlo simulation variables for All trials!"});
}

bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written) {
    if (written) written->clear();
    Prompt& prompt = services.prompt;
    const auto& rows = view.model.Selected();
    const std::vector<int> vars = view.options.CheckedVariables();
    // As in the interface view, the several-variable export starts only when the basic checks
    // would pass; otherwise the shared checks below give the message.
    if (!rows.empty() && !(view.start > view.end) && vars.size() >= 2) {
        // Several rows are refused first, by the several-variable export.
        if (rows.size() < 2 && RefuseAllTrials(view, prompt)) return false;
        ColumnExport spec;
        spec.kind = ElementKind::Contingency;
        spec.match = MatchMonitored;
        spec.header = MonitoredLineKey;
        spec.noun = "Line";
        spec.empty = "Please select lines to export!";
        spec.allTrialsTitle = "Contingency Plot";
        spec.proposedName = HourlyName(view);
        // The walk stops at the row's element (the whole directory when the
        // file lacks it).
        spec.walkBar = [](const ResultFileAccess&, const std::vector<int>& columnOf, ViewServices& s) {
            const auto found = std::find(columnOf.begin(), columnOf.end(), 0);
            const auto total = static_cast<std::int64_t>(columnOf.size());
            ShowWalk(s, found == columnOf.end() ? total : (found - columnOf.begin()) + 1, total);
        };
        return ExportColumns(view, services, spec, written);
    }
    if (!HourlyExportReady(view, prompt, "Please select lines to export!", vars)) return false;
    // Both refusals come before the dialog and the recording block, so neither a path nor a block
    // is left behind for an export that cannot run.
    if (RefuseAllTrials(view, prompt) || !VariablesRecorded(view, prompt)) return false;
    const std::optional<std::string> path = ChooseExportFile(view, services, HourlyName(view));
    if (!path) return false;
    RecordView(view, services, "Hourly", *path);
    HourglassOn busy(services.hourglass);
    const std::vector<const ElementRow*> selected = RowPointers(rows);
    ResultFileAccess file;
    std::string error;
    std::int64_t first = 0;
    if (!file.OpenHourly(view.settings.HourlyPath(view.year), ElementKind::Contingency, view.settings.map.values,
                         error) ||
        !FirstHourRecord(view, file, first, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    const std::vector<int> columnOf = MatchMonitored(file, selected);
    // The bar runs through the directory once before the hours are read, when the matching is
    // already done.
    ShowWalk(services, static_cast<std::int64_t>(columnOf.size()), static_cast<std::int64_t>(columnOf.size()));
    const std::int64_t hours = PeriodHours(view.start, view.end);
    const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
    const std::size_t position = static_cast<std::size_t>(view.settings.map.Position(vars[0] + 1) - 1);
    const std::size_t n = selected.size();
    std::vector<float> values(static_cast<std::size_t>(hours) * n, 0.0f);
    // The record has no leading values here, so an element's number sits at e * k + position. Rows
    // without an element in the file keep their zeros.
    const auto visit = [&](std::int64_t l, const std::vector<float>& rec) {
        float* row = values.data() + static_cast<std::size_t>(l) * n;
        for (std::size_t e = 0; e < columnOf.size(); ++e)
            if (columnOf[e] >= 0) row[columnOf[e]] = rec[e * k + position];
    };
    if (!ReadHourRange(file, first, hours, visit, services.progress, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    std::string out = "Line Hourly '" + view.options.Captions()[static_cast<std::size_t>(vars[0])] +
                      "' Data for Year " + std::to_string(view.year) + "\r\n\r\n(From the first hour of " +
                      FormatDateMDY(view.start) + " to the last hour of " + FormatDateMDY(view.end) +
                      ". Column identifier -- FrBusID_ToBusID_CKT)\r\n\r\n,,";
    // Three heading lines stand above each column: the contingency, the key made of bus IDs and
    // the key made of bus names. The first two start with the same number of cells as "Date, Hour,
    // TOU", so that the columns line up.
    for (const auto* r : selected) out += "," + CsvField(r->cells[1]);
    out += "\r\n, ,";
    for (const auto* r : selected) out += "," + CsvField(IdKey(*r));
    out += "\r\nDate, Hour, TOU";
    for (const auto* r : selected) out += "," + CsvField(NameKey(*r));
    out += "\r\n";
    for (std::int64_t l = 0; l < hours; ++l) {
        out += services.timeOfUse.GetHourLabel(view.start, static_cast<long>(l + 1), "Integer");
        const float* row = values.data() + static_cast<std::size_t>(l) * n;
        for (std::size_t j = 0; j < n; ++j) AppendValue(out, row[j]);
        out += "\r\n";
    }
    return FinishExport(*path, out, services, written, busy);
}

}  // namespace contingency_view

namespace shifter_view {

// Summarises phase shifters or DC lines by month, year or study. Both kinds have four values per
// hour, but the second differs: for shifters it is an average flow, for DC lines total losses, so
// it is divided by hours and years for the former only.
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study, std::string* written) {
    const StudySettings& st = view.settings;
    const ElementKind kind = st.kind;
    const bool dc = kind == ElementKind::DCLine;
    const std::string word = ShifterKindName(kind);
    if (!SummaryRowsChosen(view, services.prompt, word, written)) return false;
    Prompt& prompt = services.prompt;
    const auto& rows = view.model.Selected();
    const bool allTrials = AllTrials(view);
    const int trials = allTrials ? st.trials : 1;
    const int chosenTrial = st.monteCarlo && !allTrials ? static_cast<int>(WholeNumber(view.options.trial)) : 1;
    const std::string what = study ? "Study" : monthly ? "Monthly" : "Yearly";
    const std::string proposed =
        what + "Summary_" + word + (st.monteCarlo ? "_" + view.options.trial : std::string()) + ".csv";
    const std::optional<std::string> path = ChooseExportFile(view, services, proposed);
    if (!path) return false;
    RecordView(view, services, what, *path);
    HourglassOn busy(services.hourglass);

    using Sums = std::array<std::array<double, 4>, kHourClasses>;
    // Identity of a row and its four values for each hour class. A year record holds finished
    // figures, a study record their sums over the years.
    struct Record {
        std::string from, fromName, to, toName, circuit;
        Sums values{};
    };
    const std::vector<const ElementRow*> selected = RowPointers(rows);
    const std::size_t n = selected.size();
    const std::string head = "From_Bus_ID,From_Bus_Name,To_Bus_ID,To_Bus_Name,CKT,";
    const std::string hm = head + (dc ? "Average Flow (MW), Total Losses (MWh), HVDC Operation Cost (M$), HVDC Revenue (M$)"
                                      : "Average Angle (Degree),Average Flow (MW), PAR Operation Cost (M$), PAR Revenue (M$)");
    // The monthly heading is the yearly one with the unit changed, to match the smaller divisor
    // used for months. The loop ends because the replacement text does not contain the searched
    // one.
    std::string hk = hm;
    for (std::size_t at; (at = hk.find("(M$)")) != std::string::npos;) hk.replace(at, 4, "(K$)");
    // A line no file of the study names keeps zero IDs and empty names.
    const auto row = [](const Record& r, const std::array<double, 4>& q) {
        std::string line = (r.from.empty() ? "0" : r.from) + "," + CsvField(r.fromName) + "," +
                           (r.to.empty() ? "0" : r.to) + "," + CsvField(r.toName) + "," + r.circuit + ",";
        for (double v : q) line += GeneralDouble(v) + ",";
        return line + "\r\n";
    };
    // Works in place, turning sums into figures. Costs and revenues are divided by 1000 for a
    // month and by 1000000 for a year, so 2500000 reads 2500 K$ in a monthly section and 2.5 M$ in
    // a yearly one. The small additions keep a class without hours from dividing by zero.
    const auto finish = [dc](Sums& sums, double hours, double onPeak, double costDivisor) {
        const double divisors[kHourClasses] = {hours, onPeak + 0.000001, hours - onPeak + 0.000001};
        for (int c = 0; c < kHourClasses; ++c) {
            auto& q = sums[static_cast<std::size_t>(c)];
            q[0] /= divisors[c];
            if (!dc) q[1] /= divisors[c];
            q[2] /= costDivisor;
            q[3] /= costDivisor;
        }
    };
    static const char* const classTitles[kHourClasses] = {"On-Peak and Off-Peak Mixed", "On-Peak Only", "Off-Peak Only"};
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto dateText = [](int y, int m, int d) {
        return std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
    };
    // The section writer's sections reach the file one by one; one that
    // cannot be written is told and the export goes on.
    SummarySections sections(*path, prompt, "Error occured in DedoZUD_IZIV:MonthYearOutput().");
    std::string error;
    const int years = st.endYear - st.startYear + 1;
    // The year records live through the export: a line keeps the identity
    // the last file naming it gave, in later years and trials too.
    std::vector<Record> yearRecords(n);
    for (int trial = 1; trial <= trials; ++trial) {
        std::vector<Record> studyRecords(n);
        for (int y = st.startYear; y <= st.endYear; ++y) {
            ResultFileAccess file;
            // An error ends the export with its box; the file is not opened.
            if (!file.OpenHourly(st.HourlyPath(y), kind, 4, error)) {
                prompt.MessageBox(NumberedErrorText(error));
                return false;
            }
            const std::vector<int> columnOf = MatchShifters(file, selected);
            // Rebuilt in the same order as in MatchShifters, so that entry b here is the element
            // columnOf[b] speaks of.
            std::vector<results::BranchIdentity> elements;
            for (const auto& e : file.Directory().shifters) elements.push_back(e.branch);
            for (const auto& e : file.Directory().dcLines) elements.push_back(e);
            for (std::size_t b = 0; b < columnOf.size(); ++b) {
                if (columnOf[b] < 0) continue;
                Record& r = yearRecords[static_cast<std::size_t>(columnOf[b])];
                r.from = std::to_string(elements[b].fromBus);
                r.to = std::to_string(elements[b].toBus);
                r.circuit = elements[b].circuit;
                r.fromName = selected[static_cast<std::size_t>(columnOf[b])]->cells[2];
                r.toName = selected[static_cast<std::size_t>(columnOf[b])]->cells[4];
            }
            // Clears the figures but not the identities, which the next years and trials go on
            // using.
            for (auto& r : yearRecords) r.values = {};
            std::vector<Sums> monthSums(n), yearSums(n);
            std::vector<std::pair<int, std::vector<Sums>>> monthValues;
            long yearHours = 0, yearOnPeak = 0;
            MonthWalk walk;
            walk.progress = services.progress;
            walk.hour = [&](const std::vector<float>& rec, bool onPeak) {
                for (std::size_t b = 0; b < columnOf.size(); ++b) {
                    if (columnOf[b] < 0) continue;
                    auto& sums = monthSums[static_cast<std::size_t>(columnOf[b])];
                    for (int q = 0; q < 4; ++q) {
                        // Four values per element without leading ones, the count the file was
                        // opened with above: value 1 of element 3 is entry 13.
                        const double v = rec[b * 4 + static_cast<std::size_t>(q)];
                        sums[kAllHours][static_cast<std::size_t>(q)] += v;
                        sums[onPeak ? kOnPeak : kOffPeak][static_cast<std::size_t>(q)] += v;
                    }
                }
            };
            // The order is essential, since finish changes the month's sums in place: first they
            // are added to the year as raw sums, then turned into figures, then copied for the
            // monthly section, then cleared for the next month.
            walk.monthEnd = [&](int month, long hours, long onPeak) {
                yearHours += hours;
                yearOnPeak += onPeak;
                for (std::size_t j = 0; j < n; ++j) {
                    for (int c = 0; c < kHourClasses; ++c)
                        for (int q = 0; q < 4; ++q)
                            yearSums[j][static_cast<std::size_t>(c)][static_cast<std::size_t>(q)] +=
                                monthSums[j][static_cast<std::size_t>(c)][static_cast<std::size_t>(q)];
                    finish(monthSums[j], static_cast<double>(hours), static_cast<double>(onPeak), 1000.0);
                }
                monthValues.emplace_back(month, monthSums);
                for (auto& m : monthSums) m = {};
            };
            if (!WalkMonths(file, allTrials ? trial : chosenTrial, services.timeOfUse, walk, error)) {
                prompt.MessageBox(NumberedErrorText(error));
                return false;
            }
            // The year's raw sums over its months become averages over the year's hours and totals
            // in millions.
            for (std::size_t j = 0; j < n; ++j) {
                finish(yearSums[j], static_cast<double>(yearHours), static_cast<double>(yearOnPeak), 1000000.0);
                yearRecords[j].values = yearSums[j];
            }
            const results::DateHeader& h = file.Header();
            const std::string period = "(From " + dateText(h.startYear, h.startMonth, h.startDay) + " to " +
                                       dateText(h.endYear, h.endMonth, h.endDay) + ")\r\n\r\n";
            std::string out;
            if (!study && monthly) {
                out += DrawHeading(trial, trials) + "Line Monthly summary for " + std::to_string(y) + "\r\n" + period;
                for (int c = 0; c < kHourClasses; ++c) {
                    if (c > 0) out += "\r\n";
                    out += "======================" + std::string(classTitles[c]) + "======================\r\n";
                    for (const auto& [month, values] : monthValues) {
                        out += "Month:," + std::string(months[month - 1]) + "\r\n" + hk + "\r\n";
                        for (std::size_t j = 0; j < n; ++j)
                            out += row(yearRecords[j], values[j][static_cast<std::size_t>(c)]);
                        out += "\r\n";
                    }
                }
            } else if (!study) {
                out += DrawHeading(trial, trials) + "Line Year " + std::to_string(y) + " Summary\r\n" + period;
                for (int c = 0; c < kHourClasses; ++c) {
                    if (c > 0) out += "\r\n";
                    out += "======================" + std::string(classTitles[c]) + "======================\r\n" + hm +
                           "\r\n";
                    for (const auto& r : yearRecords) out += row(r, r.values[static_cast<std::size_t>(c)]);
                }
            }
            if (!study) sections.Add(out);
            for (std::size_t j = 0; j < n; ++j) {
                Record& sr = studyRecords[j];
                const Record& yr = yearRecords[j];
                // An identity is taken over only when the year record has one, so a row that no
                // file has named so far keeps empty fields and is written with zero IDs.
                if (!yr.from.empty()) sr.from = yr.from, sr.fromName = yr.fromName, sr.to = yr.to,
                                      sr.toName = yr.toName, sr.circuit = yr.circuit;
                for (int c = 0; c < kHourClasses; ++c)
                    for (int q = 0; q < 4; ++q)
                        sr.values[static_cast<std::size_t>(c)][static_cast<std::size_t>(q)] +=
                            yr.values[static_cast<std::size_t>(c)][static_cast<std::size_t>(q)];
            }
        }
        // The averages are divided by the number of years, giving each year the same weight.
        // Costs, revenues and, for DC lines, the losses stay totals: losses of 10 and 20 MWh in
        // two years read 30.
        if (study) {
            for (auto& r : studyRecords)
                for (auto& q : r.values) {
                    q[0] /= years;
                    if (!dc) q[1] /= years;
                }
            std::string out = DrawHeading(trial, trials) + word + " Study Summary\r\n(From " +
                   dateText(st.startYear, st.startMonth, st.startDay) + " to " +
                   dateText(st.endYear, st.endMonth, st.endDay) + ")\r\n\r\n";
            for (int c = 0; c < kHourClasses; ++c) {
                if (c > 0) out += "\r\n";
                out += "======================" + std::string(classTitles[c]) + "======================\r\n" + hm +
                       "\r\n";
                for (const auto& r : studyRecords) out += row(r, r.values[static_cast<std::size_t>(c)]);
            }
            sections.Add(out);
        }
    }
    busy.Release();  // the normal pointer before the file opens
    return sections.Finish(services, written);
}

}  // namespace shifter_view

namespace {

// The summary export of interfaces and nomograms: per entry and hour class
// the averages of flow, shadow price and loading, the congestion cost in
// k$ and the congested hours, by month, year and study. The study section
// is the study summary file's.
bool ExportNamedSummary(const ViewState& view, ViewServices& services, bool monthly, bool study,
                        std::string* written) {
    const StudySettings& st = view.settings;
    const bool interface = st.kind == ElementKind::Interface;
    const std::string word = interface ? "Interface" : "Nomogram";
    const std::string lower = interface ? "interface" : "nomogram";
    if (!SummaryRowsChosen(view, services.prompt, lower, written)) return false;
    Prompt& prompt = services.prompt;
    const auto& rows = view.model.Selected();
    const bool allTrials = AllTrials(view);
    const int trials = allTrials ? st.trials : 1;
    const int chosenTrial = st.monteCarlo && !allTrials ? static_cast<int>(WholeNumber(view.options.trial)) : 1;
    const std::string stem = study ? "StudySummary_" : monthly ? "MonthSummary_" : "YearSummary_";
    const std::string proposed =
        stem + word + "_" + (st.monteCarlo ? (interface ? "_" : "") + view.options.trial : std::string()) + ".csv";
    const std::optional<std::string> path = ChooseExportFile(view, services, proposed);
    if (!path) return false;
    RecordView(view, services, study ? "Study" : monthly ? "Monthly" : "Yearly", *path);
    // Held in an optional so that the pointer can be given back by destroying the object, both
    // before an error box and at the end of the export.
    std::optional<HourglassOn> busy(std::in_place, services.hourglass);
    // The nomogram export hides its bar and gives the pointer back before it
    // tells an error.
    const auto fail = [&](const std::string& text) {
        if (!interface) {
            if (services.progressEnd) services.progressEnd();
            busy.reset();
        }
        prompt.MessageBox(text);
    };

    const std::vector<const ElementRow*> selected = RowPointers(rows);
    const std::size_t n = selected.size();
    // This order is shared by the heading, the values added per hour and the columns of a row; a
    // change has to be made in all of them.
    enum Figure : int { kFlow = 0, kPrice, kCost, kHours, kLoading };
    const std::string header = word +
                               " Name,Average Power Flow (MW),Shadow Price ($/MW),Congestion Cost (k$),Congestion "
                               "Hours (Hrs),Loading Factor\r\n";
    static const char* const titles[kHourClasses] = {"On-Peak and Off-Peak Mixed", "On-Peak Only", "Off-Peak Only"};
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto title = [](int c) {
        return "=====================" + std::string(titles[c]) + "======================\r\n";
    };
    const auto row = [](const std::string& name, const std::array<double, kSummaryFigures>& f) {
        std::string line = CsvField(name);
        for (double v : f) line += "," + GeneralDouble(v);
        return line + "\r\n";
    };
    // Sums of an hour class to its figures over `hours`.
    const auto finish = [](std::array<double, kSummaryFigures> f, double hours) {
        f[kFlow] /= hours;
        f[kPrice] /= hours;
        f[kLoading] /= hours;
        f[kCost] /= 1000.0;
        return f;
    };
    const auto dateText = [](int y, int m, int d) {
        return std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
    };
    std::string error;
    bool created = false;
    // Monthly and yearly sections reach the file one year at a time; one
    // that cannot be written is told and the export goes on.
    SummarySections sections(*path, prompt,
                             interface ? "Error occured in PlotInterface:MonthYearOutput()."
                                       : "Error occured in PlotNomogram:MonthYearOutput().");
    const int years = st.endYear - st.startYear + 1;
    // A nomogram's year record keeps the name a file gave it through later
    // years and trials; an interface's starts each trial without one.
    std::vector<ElementTotals> yearTotals(n);
    for (int trial = 1; trial <= trials; ++trial) {
        if (interface) yearTotals.assign(n, {});
        std::vector<ElementTotals> studyTotals(n);
        for (int y = st.startYear; y <= st.endYear; ++y) {
            ResultFileAccess file;
            if (!file.OpenHourly(st.HourlyPath(y), st.kind, 0, error)) {
                fail(NumberedErrorText(error));
                return false;
            }
            const std::vector<int> columnOf = nomogram_view::MatchNamed(file, selected);
            const auto& dir = file.Directory().named;
            for (std::size_t b = 0; b < columnOf.size(); ++b)
                if (columnOf[b] >= 0) yearTotals[static_cast<std::size_t>(columnOf[b])].name = dir[b].name;
            ClearAll(yearTotals);
            const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
            using Sums = std::array<std::array<double, kSummaryFigures>, kHourClasses>;
            std::vector<Sums> monthSums(n), yearSums(n);
            std::vector<std::pair<int, std::vector<Sums>>> monthFigures;
            long yearHours = 0, yearOnPeak = 0;
            MonthWalk walk;
            walk.progress = services.progress;
            walk.hour = [&](const std::vector<float>& rec, bool onPeak) {
                for (std::size_t b = 0; b < columnOf.size(); ++b) {
                    if (columnOf[b] < 0) continue;
                    const float* v = rec.data() + b * k;
                    // An interface's limit changes by the hour: the larger magnitude of its fifth
                    // and sixth values, 600 for 500 and -600. A nomogram uses the fixed limit of
                    // the directory.
                    const double limit = interface ? std::max(std::fabs(v[4]), std::fabs(v[5])) : dir[b].limit;
                    // One hour's contribution in the order of Figure. The flow keeps its sign for
                    // the average, but the loading uses its magnitude: -300 on a limit of 600 adds
                    // 0.5. An hour with a positive cost counts as congested, and the tiny addition
                    // avoids a division by zero where the limit is 0.
                    std::array<double, kSummaryFigures> add{v[0], v[1], v[2], v[2] > 0 ? 1.0 : 0.0,
                                                            std::fabs(v[0]) / (limit + 0.00000001)};
                    auto& sums = monthSums[static_cast<std::size_t>(columnOf[b])];
                    for (int c : {static_cast<int>(kAllHours), onPeak ? static_cast<int>(kOnPeak) : static_cast<int>(kOffPeak)})
                        for (int f = 0; f < kSummaryFigures; ++f)
                            sums[static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] += add[static_cast<std::size_t>(f)];
                }
            };
            // Raw sums go into the year before the month is finished and cleared, so yearly
            // averages weigh each hour equally and not each month.
            walk.monthEnd = [&](int month, long hours, long onPeak) {
                yearHours += hours;
                yearOnPeak += onPeak;
                const double classHours[kHourClasses] = {static_cast<double>(hours), onPeak + 0.000001,
                                                         hours - onPeak + 0.000001};
                std::vector<Sums> figures(n);
                for (std::size_t j = 0; j < n; ++j) {
                    for (int c = 0; c < kHourClasses; ++c) {
                        auto& sums = monthSums[j][static_cast<std::size_t>(c)];
                        for (int f = 0; f < kSummaryFigures; ++f)
                            yearSums[j][static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] += sums[static_cast<std::size_t>(f)];
                        figures[j][static_cast<std::size_t>(c)] = finish(sums, classHours[c]);
                        sums = {};
                    }
                }
                monthFigures.emplace_back(month, std::move(figures));
            };
            if (!WalkMonths(file, allTrials ? trial : chosenTrial, services.timeOfUse, walk, error)) {
                fail(NumberedErrorText(error));
                return false;
            }
            // The same divisors as for a month, from the hours counted over the year. The
            // additions to the partial classes keep an empty class at zero.
            const double classHours[kHourClasses] = {static_cast<double>(yearHours), yearOnPeak + 0.000001,
                                                     yearHours - yearOnPeak + 0.000001};
            for (std::size_t j = 0; j < n; ++j)
                for (int c = 0; c < kHourClasses; ++c)
                    yearTotals[j].figures[static_cast<std::size_t>(c)] =
                        finish(yearSums[j][static_cast<std::size_t>(c)], classHours[c]);
            const results::DateHeader& h = file.Header();
            const std::string period = "(From " + dateText(h.startYear, h.startMonth, h.startDay) + " to " +
                                       dateText(h.endYear, h.endMonth, h.endDay) + ")\r\n\r\n";
            if (!study) {
                std::string out = DrawHeading(trial, trials);
                if (monthly) {
                    out += word + " Monthly summary for " + std::to_string(y) + "\r\n" + period;
                    for (int c = 0; c < kHourClasses; ++c) {
                        if (c > 0) out += "\r\n";
                        out += title(c);
                        for (const auto& [month, figures] : monthFigures) {
                            out += "Month:," + std::string(months[month - 1]) + "\r\n" + header;
                            for (std::size_t j = 0; j < n; ++j)
                                out += row(yearTotals[j].name, figures[j][static_cast<std::size_t>(c)]);
                            out += "\r\n";
                        }
                    }
                } else {
                    out += word + " Year " + std::to_string(y) + " Summary\r\n" + period;
                    for (int c = 0; c < kHourClasses; ++c) {
                        if (c > 0) out += "\r\n";
                        out += title(c) + header;
                        for (const auto& t : yearTotals) out += row(t.name, t.figures[static_cast<std::size_t>(c)]);
                    }
                }
                if (interface) out += "\r\n";
                sections.Add(out);
            }
            // Adds finished yearly figures, so the study's averages below give each year the same
            // weight however many hours it has.
            for (std::size_t j = 0; j < n; ++j) {
                studyTotals[j].name = yearTotals[j].name;  // the study rows are named by the year records
                for (int c = 0; c < kHourClasses; ++c)
                    for (int f = 0; f < kSummaryFigures; ++f)
                        studyTotals[j].figures[static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] +=
                            yearTotals[j].figures[static_cast<std::size_t>(c)][static_cast<std::size_t>(f)];
            }
        }
        if (study) {
            // Flow, price and loading become averages over the years; cost and congested hours
            // stay totals over the study.
            for (auto& t : studyTotals)
                for (auto& f : t.figures)
                    for (int i : {static_cast<int>(kFlow), static_cast<int>(kPrice), static_cast<int>(kLoading)})
                        f[static_cast<std::size_t>(i)] /= years;
            // The names are quoted for CSV before they are handed to the study writer. This
            // happens once per trial, on totals that are built anew for each trial.
            for (auto& t : studyTotals) t.name = CsvField(t.name);
            if (!StudyOutput(st.kind, trial, trials, *path, st.startYear, st.startMonth, st.startDay, st.endYear,
                             st.endMonth, st.endDay, studyTotals, error)) {
                // A trial whose section cannot be written is told, and the loop goes on with the
                // next. The export succeeds if at least one trial was written, unlike the monthly
                // and yearly ones, where one failed section makes the result false.
                prompt.MessageBox(StudyOutputErrorText(st.kind, error));
                continue;
            }
            created = true;
        }
    }
    // The interface export hides its bar first; then the normal pointer
    // comes back before the file is opened.
    if (interface && services.progressEnd) services.progressEnd();
    busy.reset();
    if (!study) return sections.Finish(services, written);
    if (!created) return false;
    if (written) *written = *path;
    if (!services.Automatic() && services.openFile) services.openFile(*path);
    return true;
}

}  // namespace

namespace nomogram_view {
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study, std::string* written) {
    return ExportNamedSummary(view, services, monthly, study, written);
}
}  // namespace nomogram_view

namespace interface_view {
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study, std::string* written) {
    return ExportNamedSummary(view, services, monthly, study, written);
}
}  // namespace interface_view

namespace contingency_view {

// Covers the view's chosen year only and has no study form, so one file is opened before the trial
// loop and serves all trials. Matching, identities and ratings are likewise worked out once.
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, std::string* written) {
    if (!SummaryRowsChosen(view, services.prompt, "line", written)) return false;
    Prompt& prompt = services.prompt;
    const StudySettings& st = view.settings;
    const auto& rows = view.model.Selected();
    const bool allTrials = AllTrials(view);
    const int trials = allTrials ? st.trials : 1;
    const int chosenTrial = st.monteCarlo && !allTrials ? static_cast<int>(WholeNumber(view.options.trial)) : 1;
    const std::string part = std::to_string(view.year) + (st.monteCarlo ? "_" + view.options.trial : std::string());
    const std::optional<std::string> path = ChooseExportFile(
        view, services, (monthly ? "MonthSummary_Contingency_" : "YearSummary_Contingency_") + part + ".csv");
    if (!path) return false;
    RecordView(view, services, monthly ? "Monthly" : "Yearly", *path);
    HourglassOn busy(services.hourglass);
    const std::vector<const ElementRow*> selected = RowPointers(rows);
    const std::size_t n = selected.size();
    ResultFileAccess file;
    std::string error;
    if (!file.OpenHourly(st.HourlyPath(view.year), ElementKind::Contingency, st.map.values, error)) {
        prompt.MessageBox(NumberedErrorText(error));
        return false;
    }
    const std::vector<int> columnOf = MatchMonitored(file, selected);
    const auto contingencies = static_cast<std::int64_t>(file.Directory().contingencies.size());
    ShowWalk(services, contingencies, contingencies);
    // Identity and rating of each row from its element.
    struct Identity {
        std::string from, fromName, to, toName, circuit;
        double rating = 0;
    };
    std::vector<Identity> ids(n);
    {
        // The counter has to advance for each element, matched or not, to stay in step with
        // MatchMonitored's list; the skip therefore comes after the increment.
        std::size_t e = 0;
        for (const auto& con : file.Directory().contingencies)
            for (const auto& m : con.checked) {
                const int j = columnOf[e++];
                if (j < 0) continue;
                Identity& id = ids[static_cast<std::size_t>(j)];
                // Drops the sign that marks an interface, as the matching does, so the file shows
                // the ID from the selected row.
                id.from = std::to_string(m.branch.fromBus < 0 ? -m.branch.fromBus : m.branch.fromBus);
                id.to = std::to_string(m.branch.toBus);
                id.fromName = selected[static_cast<std::size_t>(j)]->cells[3];
                id.toName = selected[static_cast<std::size_t>(j)]->cells[5];
                id.circuit = m.branch.circuit;
                // Short circuit names are padded to two characters, so circuit "1" is written as
                // "1 ", the width the line summary uses too.
                if (id.circuit.size() < 2) id.circuit.resize(2, ' ');
                id.rating = m.rating;
            }
    }
    enum Figure : int { kFlow = 0, kPrice, kCost, kHours, kLoading, kFigures };
    using Figures = std::array<double, kFigures>;
    using Classes = std::array<Figures, kHourClasses>;
    const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
    int positions[3];
    // A position that is not positive means the variable was not recorded. The hour loop then adds
    // zeros, and `text` writes "NA" for the figures that depend on it.
    for (int v = 0; v < 3; ++v) positions[v] = st.map.Position(v + 1);
    const std::string h1 = "Contingency, From_Bus_ID,From_Bus_Name,To_Bus_ID,To_Bus_Name,CKT,Average Power Flow "
                           "(MW),Shadow Price ($/MW),Congestion Cost (k$),Congestion Hours (Hrs),Loading Factor\r\n";
    static const char* const titles[kHourClasses] = {"On-Peak and Off-Peak Mixed", "On-Peak Only", "Off-Peak Only"};
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto text = [&](double v, int variable) {
        return st.map.Recorded(variable) ? GeneralDouble(v) : std::string("NA");
    };
    // Congested hours are counted from the cost and loading from the flow, so they share variables
    // 3 and 1 with those when it comes to writing "NA".
    const auto row = [&](std::size_t j, const Figures& f) {
        const Identity& id = ids[j];
        // A row that matches no element of the file keeps zero IDs and empty names.
        return CsvField(selected[j]->cells[1]) + "," + (id.from.empty() ? "0" : id.from) + "," +
               CsvField(id.fromName) + "," + (id.to.empty() ? "0" : id.to) + "," + CsvField(id.toName) + "," +
               id.circuit + "," +
               text(f[kFlow], 1) + "," + text(f[kPrice], 2) + "," + text(f[kCost], 3) + "," + text(f[kHours], 3) +
               "," + text(f[kLoading], 1) + "\r\n";
    };
    // The average flow has to be computed before the loading, which divides it by the rating: 40
    // MW on a rating of 80 gives 0.5. Congested hours pass through as a count.
    const auto finish = [](Figures f, double hours, double rating) {
        f[kFlow] /= hours;
        f[kPrice] /= hours;
        f[kLoading] = f[kFlow] / (rating + 0.000001);
        f[kCost] /= 1000.0;
        return f;
    };
    const results::DateHeader& h = file.Header();
    const std::string period = "(From " + std::to_string(h.startMonth) + "/" + std::to_string(h.startDay) + "/" +
                               std::to_string(h.startYear) + " to " + std::to_string(h.endMonth) + "/" +
                               std::to_string(h.endDay) + "/" + std::to_string(h.endYear) + ")\r\n\r\n";
    // One section per trial, written as it is made; one that cannot be
    // written is told and the export goes on with the next trial.
    SummarySections sections(*path, prompt, "Error occured in PlotContingency:MonthYearOutput().");
    for (int trial = 1; trial <= trials; ++trial) {
        std::vector<Classes> monthSums(n), yearSums(n);
        std::vector<std::pair<int, std::vector<Classes>>> monthFigures;
        long yearHours = 0, yearOnPeak = 0;
        MonthWalk walk;
        walk.progress = services.progress;
        // Adds an hour to the all-hours sums and to those of its class. The flow is added as a
        // magnitude, so hours at 50 and -50 MW average 50 and not 0, unlike in the line summary,
        // which keeps the sign.
        walk.hour = [&](const std::vector<float>& rec, bool onPeak) {
            for (std::size_t e = 0; e < columnOf.size(); ++e) {
                if (columnOf[e] < 0) continue;
                const float* v = rec.data() + e * k;
                const double f = positions[0] > 0 ? std::fabs(v[positions[0] - 1]) : 0.0;
                const double sp = positions[1] > 0 ? v[positions[1] - 1] : 0.0;
                const double c = positions[2] > 0 ? v[positions[2] - 1] : 0.0;
                auto& sums = monthSums[static_cast<std::size_t>(columnOf[e])];
                for (int cls : {static_cast<int>(kAllHours), onPeak ? static_cast<int>(kOnPeak) : static_cast<int>(kOffPeak)}) {
                    Figures& t = sums[static_cast<std::size_t>(cls)];
                    t[kFlow] += f;
                    t[kPrice] += sp;
                    t[kCost] += c;
                    if (c > 0) t[kHours] += 1;
                }
            }
        };
        // Each class's sums go to the year first, are then turned into the month's figures and
        // cleared last; clearing them earlier would lose the month from the yearly averages.
        walk.monthEnd = [&](int month, long hours, long onPeak) {
            yearHours += hours;
            yearOnPeak += onPeak;
            const double classHours[kHourClasses] = {static_cast<double>(hours), onPeak + 0.000001,
                                                     hours - onPeak + 0.000001};
            std::vector<Classes> figures(n);
            for (std::size_t j = 0; j < n; ++j)
                for (int c = 0; c < kHourClasses; ++c) {
                    Figures& sums = monthSums[j][static_cast<std::size_t>(c)];
                    for (int f = 0; f < kFigures; ++f)
                        yearSums[j][static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] += sums[static_cast<std::size_t>(f)];
                    figures[j][static_cast<std::size_t>(c)] = finish(sums, classHours[c], ids[j].rating);
                    sums = {};
                }
            monthFigures.emplace_back(month, std::move(figures));
        };
        // A read error ends the export, but sections of earlier trials are already in the file.
        // The pointer is released first because Finish may open that file.
        if (!WalkMonths(file, allTrials ? trial : chosenTrial, services.timeOfUse, walk, error)) {
            prompt.MessageBox(NumberedErrorText(error));
            busy.Release();
            sections.Finish(services, written);
            return false;
        }
        std::string out = DrawHeading(trial, trials);
        if (monthly) {
            out += "Line Monthly summary for " + std::to_string(view.year) + "\r\n" + period;
            for (int c = 0; c < kHourClasses; ++c) {
                if (c > 0) out += "\r\n";
                out += "======================" + std::string(titles[c]) + "======================\r\n";
                // All months of a class come before the next class, which is why the walk stores
                // the monthly figures instead of writing them as each month ends.
                for (const auto& [month, figures] : monthFigures) {
                    out += "Month:," + std::string(months[month - 1]) + "\r\n" + h1;
                    for (std::size_t j = 0; j < n; ++j) out += row(j, figures[j][static_cast<std::size_t>(c)]);
                    out += "\r\n";
                }
            }
        } else {
            // The yearly section finishes the raw year sums here with the year's own hours, so
            // nothing of the monthly rounding or averaging enters it.
            const double classHours[kHourClasses] = {static_cast<double>(yearHours), yearOnPeak + 0.000001,
                                                     yearHours - yearOnPeak + 0.000001};
            out += "Line Year " + std::to_string(view.year) + " Summary\r\n" + period;
            for (int c = 0; c < kHourClasses; ++c) {
                if (c > 0) out += "\r\n";
                out += "======================" + std::string(titles[c]) + "======================\r\n" + h1;
                for (std::size_t j = 0; j < n; ++j)
                    out += row(j, finish(yearSums[j][static_cast<std::size_t>(c)], classHours[c], ids[j].rating));
            }
        }
        // The trial's bar goes before its section is written.
        if (services.progressEnd) services.progressEnd();
        sections.Add(out);
    }
    // The normal pointer before the file opens.
    busy.Release();
    return sections.Finish(services, written);
}

}  // namespace contingency_view

}  // namespace tq::app
