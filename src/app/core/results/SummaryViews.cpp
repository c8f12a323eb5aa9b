/*
 * Carries out the plots and file exports of the generator and aggregate views. An action checks
 * the rows, dates and variables chosen in the ViewState and tells a refusal in a message box; an
 * export then asks for its file, and while recording is on the action writes a recording block.
 * After that it opens an hourly result file, matches the chosen rows to the file's positions,
 * reads the period's records and hands the values to a text or chart builder. Summary exports do
 * this once per study year and gather the years in study records. The file-level helpers serve
 * both view namespaces, and the hourglass, progress bar, prompt and file opener all come from the
 * shared ViewServices. A false result stands for a refusal, a cancelled dialog or a failure.
 */
#include "app/core/results/SummaryViews.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/AggregateReliability.h"
#include "app/core/results/AggregateSummary.h"
#include "app/core/results/EnergyExchange.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/results/GeneratorSummary.h"
#include "app/core/results/MacroFormat.h"
#include "app/core/results/MonteCarloStatistics.h"
#include "app/core/results/OutputRecording.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicStatistics.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/prompt/Prompt.h"
#include "app/schema/SimulationControlFile.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

void Warn(Prompt& prompt, const std::string& text) { prompt.MessageBox(text, MsgButtons::OK, MsgIcon::Exclamation); }

void Inform(Prompt& prompt, const std::string& text, const std::string& title) {
    prompt.MessageBox(text, MsgButtons::OK, MsgIcon::Information, title);
}

// The picture a recorded chart carries: "<prefix>_<MMDDYYYY-HHMMSS>.bmp".
std::string PictureFile(const std::string& prefix, const ViewServices& services) {
    // A time given in services.now fixes the stamp, so the same request yields the same picture
    // name; an empty one falls back to the current time.
    return prefix + "_" + FormatTimeStamp(services.now.empty() ? CurrentDateTimeText() : services.now, 1) + ".bmp";
}

// The chart window, with what every chart carries.
void ShowRequest(PlotRequest request, ViewServices& services) {
    // The request is taken by value, so these three fields are set on this function's own copy.
    // They replace whatever the chart builder left there, which is why builders need not fill
    // them.
    request.outputPath = services.autoOutputPath;
    request.caseName = services.context.CaseName;
    request.today = FormatShortDate(Today());
    services.charts.Show(request);
}

// The pointers refer to rows held by the view's model, so they are good only while the model's
// selection stays unchanged. The test is for the exact text "Yes"; other text in the plot column
// counts as unmarked.
std::vector<const ElementRow*> MarkedRows(const ViewState& view) {
    std::vector<const ElementRow*> out;
    for (const auto& r : view.model.Selected())
        if (r.plot == "Yes") out.push_back(&r);
    return out;
}

// The first hour record of the view's period in trial t of an hourly file.
std::int64_t FirstRecord(const ViewState& view, const results::DateHeader& header, int trial) {
    // The start date gives the hour's place within one trial, and a Monte Carlo run adds the
    // offset of the trial's block of records. For other runs `trial` is ignored, so callers may
    // pass whatever ChosenTrial returns.
    std::int64_t first = StartHourIndex(header, view.start.GetMonth(), view.start.GetDay(), view.start.GetYear());
    if (view.settings.monteCarlo) first += TrialHourOffset(header, trial);
    return first;
}

// The trial box holds text: "7" gives 7, while "All", an empty text or a number below 1 falls back
// to trial 1. Callers that must tell "All" apart ask AllTrials first.
int ChosenTrial(const ViewState& view) {
    const int t = std::atoi(view.options.trial.c_str());
    return t >= 1 ? t : 1;
}

std::string DateText(const OleDateTime& d) { return FormatDateMDY(d); }

// The recording block of a unit or aggregate view.
void Record(const ViewState& view, ViewServices& services, const std::string& exportKind, const std::string& path,
            bool allTrials = false) {
    // Nothing is written unless recording is on, so callers call this without a test of their own.
    // They do so once the path is known, so that the block can carry it.
    if (!services.context.IsRecording) return;
    RecordingBlock b = MakeRecordingBlock(view.options, view.model, std::to_string(view.year), DateText(view.start),
                                          DateText(view.end), exportKind, path);
    // An aggregate view names its own kind as the block type, in place of the one
    // MakeRecordingBlock set. A view without an aggregate kind keeps the type it was given.
    if (view.settings.aggregate) b.blockType = view.settings.aggregate->name;
    b.allTrials = allTrials;
    WriteRecordingBlock(services.context, b);
}

// The first checks of an hourly export of `kind`: rows chosen (`noRows`
// refuses), dates in order, a variable checked; several variables go out
// for one trial only. The run's variables of `expandedKind` in `vars`, the
// checked slots in `slots`.
bool HourlyExportChecks(const ViewState& view, Prompt& prompt, const std::string& kind, const std::string& noRows,
                        ExpandedKind expandedKind, ExpandedVariables& vars, std::vector<int>& slots) {
    // The order of the tests decides which message the user sees when several things are wrong.
    // `vars` and `slots` are filled only after the rows and dates have passed, so a caller must
    // not use them after a false. After a true, `slots` holds at least one entry, which lets the
    // callers take slots.front() without a test.
    if (view.model.Selected().empty()) {
        prompt.MessageBox(noRows);
        return false;
    }
    if (view.start > view.end) {
        prompt.MessageBox("Export Start Date cannot be later than the Export End Data");
        return false;
    }
    vars = ReadExpandedVariables(view.settings.casePath, expandedKind);
    slots = CheckedSlots(vars, view.options.checked);
    if (slots.empty()) {
        Warn(prompt, "No variable is selected.");
        return false;
    }
    // The count is of expanded slots and not of boxes. Refusing several slots for all trials here
    // is what allows the exports of several variables to read a single trial.
    if (slots.size() >= 2 && AllTrials(view)) {
        Inform(prompt, "Cannot plot hourly Monte Carlo simulation variables!", kind + " Export");
        return false;
    }
    return true;
}

// The trials a summary export reads: all of them, or the chosen one.
struct SummaryTrials {
    int trials = 1, first = 1, last = 1;
};

// `trials` is the number of trials that go into the figures, while `first` and `last` bound the
// trial numbers read, both included. With 50 trials, "All" gives 50 and 1 to 50; trial "7" gives 1
// and 7 to 7; a run without Monte Carlo gives 1 and 1 to 1.
SummaryTrials TrialsOf(const ViewState& view) {
    SummaryTrials t;
    const bool all = AllTrials(view);
    t.trials = all ? view.settings.trials : 1;
    t.first = all ? 1 : (view.settings.monteCarlo ? ChosenTrial(view) : 1);
    t.last = all ? t.trials : t.first;
    return t;
}

// A report's period from a file header or the study settings.
template <class Report, class Period>
void TakePeriod(Report& c, const Period& p) {
    // The two types need nothing in common but these six member names. The summary exports pass a
    // year file's header for a year's report and the view's settings for the study report.
    c.startYear = p.startYear;
    c.startMonth = p.startMonth;
    c.startDay = p.startDay;
    c.endYear = p.endYear;
    c.endMonth = p.endMonth;
    c.endDay = p.endDay;
}

// Year by year summaries are written; the first year's file is the one
// reported and opened. A year whose file could not be written (`failed`)
// makes the export count as failed, and its file is not opened: an older
// file of that name is never shown as this export's report.
bool FinishYears(const std::string& path, int years, int startYear, const std::vector<int>& failed,
                 ViewServices& services, std::string* written) {
    // The chosen file opens when it is one of the year files; a name
    // without a year is never written itself, so the first year's file
    // opens (never an older file that happens to bear the chosen name).
    std::string shown = years == 1 ? path : YearFileName(path, startYear);
    // The year is kept next to the name because `failed` lists years and not paths. For a study of
    // 2024 to 2026 the loop changes both when the chosen path equals, say, the 2025 file's name;
    // otherwise they stay at 2024.
    int shownYear = startYear;
    for (int y = startYear; y < startYear + years; ++y)
        if (YearFileName(path, y) == path) {
            shown = path;
            shownYear = y;
        }
    // The opened file and the result are decided apart. If 2026 failed and the 2024 file is the
    // one shown, that file is still reported and opened, yet the export returns false. If the
    // shown year itself failed, `written` is left untouched.
    if (std::find(failed.begin(), failed.end(), shownYear) == failed.end()) {
        if (written) *written = shown;
        if (!services.Automatic() && services.openFile) services.openFile(shown);
    }
    return failed.empty();
}

}  // namespace

// The order by ID matters: SlotLabel takes the n-th name for the n-th slot of an emission group,
// so another order would put wrong names over the columns. A connection that is not open gives an
// empty list, and the labels then lack the emission name.
std::vector<std::string> MonitoredEmissionNames(db::Connection& db) {
    std::vector<std::string> out;
    if (!db.IsOpen()) return out;
    db::Statement st = db.Prepare("SELECT ID, Name, Monitor FROM EmissionType WHERE (Monitor = -1) Order By ID");
    while (st.Step()) out.push_back(st.GetText(1));
    return out;
}

// Finds the heading of expanded slot `x`. Slots 1 to baseVars take their caption directly. Beyond
// them a flag covers a run of slots, one per type: the first two flags are emission amounts and
// costs, the later ones go by AS type. If flag 19 starts at slot 19 and is 2 wide, slot 20 has
// index 1 and takes the second name of its group. A slot that no flag covers gives an empty label.
std::string SlotLabel(const ExpandedVariables& vars, int x, const std::vector<std::string>& emissionNames,
                      const std::vector<std::string>& captions) {
    const auto caption = [&](int f) {
        // Captions are numbered from 1 but stored from 0, hence the shift. A number outside the
        // list gives an empty text, so a short caption list shortens a heading and does not read
        // past the end.
        return f >= 1 && static_cast<std::size_t>(f) <= captions.size() ? captions[static_cast<std::size_t>(f - 1)]
                                                                      : std::string();
    };
    if (x >= 1 && x <= vars.baseVars) return caption(x);
    for (int f = vars.baseVars + 1; f <= vars.flagCount; ++f) {
        const int first = vars.FirstOfFlag(f), width = vars.WidthOfFlag(f);
        // A flag that is 0 wide is passed over as well, because no x can be at least `first` and
        // below first + 0 at once.
        if (x < first || x >= first + width) continue;
        const auto i = static_cast<std::size_t>(x - first);
        if (f <= vars.baseVars + 2)
            return (i < emissionNames.size() ? emissionNames[i] : std::string()) +
                   (f == vars.baseVars + 1 ? " Amt" : " Cost");
        return (i < vars.asTypeNames.size() ? vars.asTypeNames[i] : std::string()) + " " + caption(f);
    }
    return {};
}

// Builds the whole text in memory, one line per hour and matched element. Within an hour the lines
// follow the order of the elements in the file, not that of the chosen rows. `labels` must run
// parallel to `slots`. When a record cannot be read the result is false and `text` holds the lines
// made so far, which the caller must not write out.
bool AggregateVariablesText(const AggregateFile& file, const std::vector<std::string>& rowNames,
                            const std::vector<int>& slots, const std::vector<std::string>& labels,
                            std::int64_t firstRecord, long hours, const OleDateTime& start,
                            const TimeOfUse& timeOfUse, std::string& text, std::string& error,
                            const std::function<void(std::int64_t, std::int64_t)>& progress) {
    const ExpandedVariables& vars = file.Variables();
    const auto has = [&](int x) { return std::find(slots.begin(), slots.end(), x) != slots.end(); };
    // The energy column is slot 2 less slots 18 and 17, so it is offered only when these three are
    // checked. Values of 30.5, 1.25 and 0.25 give 29.
    const bool energy = slots.size() >= 3 && has(2) && has(17) && has(18);
    // AS served amounts and prices, type by type.
    const int a = vars.asTypes, asBase = vars.lastEmissionVar;
    // For a types the amounts lie at asBase + a + 1 to asBase + 2a and the prices in the a slots
    // after them. With a = 3 and asBase = 24 these are slots 28 to 30 and 31 to 33. One missing
    // slot drops the totals, since their sum would be incomplete; starting from a > 0 keeps a run
    // without AS types from passing the loop untested.
    bool asBoth = a > 0;
    for (int i = 1; i <= a; ++i) asBoth = asBoth && has(asBase + a + i) && has(asBase + 2 * a + i);
    const bool area = file.Kind().code == 1;
    // The two totals exist for kind code 1 only. Each also needs its own base figure among the
    // checked slots: 6 for generation revenue, 8 for load payment.
    const bool genTotal = area && asBoth && has(6), loadTotal = area && asBoth && has(8);
    text = "Date, Hour, TOU, Name";
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // The headings must come in the order in which the value loop further down writes its
        // figures: the energy column directly after slot 2, the totals at the end of the line. A
        // change in one place needs the same change in the other, or figures move under wrong
        // headings.
        text += "," + labels[i];
        if (energy && slots[i] == 2) text += ",LMP - Energy ($/MWh)";
    }
    if (genTotal) text += ", Total Generation Revenue (k$)";
    if (loadTotal) text += ", Total Load Payment (k$)";
    text += "\r\n";
    // The list runs over the file's elements and holds the index of the chosen row, or a negative
    // number for an element that was not chosen. The loop below therefore uses `e` to read the
    // value and match[e] to take the name.
    const std::vector<int> match = MatchAggregateRows(file, rowNames);
    std::vector<float> record;
    for (long l = 0; l < hours; ++l) {
        if (!file.ReadRecord(firstRecord + l, record, error)) return false;
        // Records count from 0 and hour labels from 1, so record l has the label of hour l + 1.
        // The label has to supply the first three columns, date, hour and TOU, because the line
        // adds just the name before the figures.
        const std::string label = timeOfUse.GetHourLabel(start, l + 1, "Integer");
        for (std::size_t e = 0; e < match.size(); ++e) {
            if (match[e] < 0) continue;
            // Rounding comes before the arithmetic, so the energy column and the totals are worked
            // out from the same 2-decimal figures that stand in the line, whether or not they add
            // up exactly to the unrounded ones.
            const auto value = [&](int x) {
                return RoundedValue(file.Value(record, static_cast<std::int64_t>(e), x), 2);
            };
            text += label + "," + rowNames[static_cast<std::size_t>(match[e])];
            for (int x : slots) {
                text += "," + mc::SingleText(value(x));
                if (energy && x == 2) text += "," + mc::SingleText(value(2) - value(18) - value(17));
            }
            if (genTotal || loadTotal) {
                float as = 0;
                // Amount times price is summed over the types and divided by 1000 to match the k$
                // of the headings. Amounts 100 and 50 at prices 5 and 4 give 700, so 0.7 is added
                // to slot 6 or slot 8.
                for (int i = 1; i <= a; ++i) as += value(asBase + a + i) * value(asBase + 2 * a + i);
                if (genTotal) text += "," + mc::SingleText(value(6) + as / 1000.0f);
                if (loadTotal) text += "," + mc::SingleText(value(8) + as / 1000.0f);
            }
            text += "\r\n";
        }
        if (progress) progress(l + 1, hours);
    }
    return true;
}

namespace {

// The captions of the checked slots, emissions by their monitored names.
std::vector<std::string> SlotLabels(const ViewState& view, ViewServices& services, const ExpandedVariables& vars,
                                    const std::vector<int>& slots) {
    // The names are queried once for the whole list, not once per slot. The labels come back in
    // the order of `slots`, which is what the text and chart builders rely on to pair a heading
    // with its column.
    const std::vector<std::string> emissions = MonitoredEmissionNames(services.context.CaseConnection);
    std::vector<std::string> labels;
    for (int x : slots) labels.push_back(SlotLabel(vars, x, emissions, view.options.Captions()));
    return labels;
}

// The end of an hourly export after an error: the generator form hides its
// bar and gives the pointer back before its box, the aggregate form shows
// its box first.
enum class ErrorBox { AfterBar, BeforeBar };

// Returns false so that a caller can leave with it in a single return statement. Both orders end
// the bar and release the pointer; with BeforeBar the box is read while the hourglass is still on.
bool FailHourly(ViewServices& services, HourglassOn& busy, const std::string& error, ErrorBox order) {
    if (order == ErrorBox::BeforeBar) services.prompt.MessageBox(NumberedErrorText(error));
    if (services.progressEnd) services.progressEnd();
    busy.Release();
    if (order == ErrorBox::AfterBar) services.prompt.MessageBox(NumberedErrorText(error));
    return false;
}

// Writes an hourly export's file; then the bar goes, the pointer comes back
// and the file opens.
bool FinishHourly(const std::string& path, const std::string& text, ViewServices& services, std::string* written,
                  HourglassOn& busy, ErrorBox order) {
    // The callers hand over the finished text, so an error while reading records ends the export
    // before this point and does not leave a half-written file behind.
    std::string error;
    if (!WriteTextFile(path, text, error)) return FailHourly(services, busy, error, order);
    OpenWrittenExport(path, services, written, busy);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- units

namespace generator_view {

namespace {

ExpandedVariables Vars(const ViewState& view) {
    return ReadExpandedVariables(view.settings.casePath, ExpandedKind::Generator);
}

// Checked boxes count from 0 and index the captions directly, whereas slots and flags count from
// 1. Without a checked box the caption is empty.
std::string FirstCheckedCaption(const ViewState& view) {
    const auto v = view.options.CheckedVariables();
    return v.empty() ? std::string() : view.options.Captions()[static_cast<std::size_t>(v.front())];
}

// Takes the leading number of a cell: "12A" gives 12, and an empty or non-numeric cell gives 0
// instead of an error.
long Number(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// The cells are taken by position: 0 is the unit's name, 1 the bus id, 3 the unit id and 7 the
// key. Moving a grid column therefore changes which unit a row matches. A row with fewer cells
// makes at() throw.
std::vector<GeneratorRowKey> RowKeys(const std::vector<ElementRow>& rows) {
    std::vector<GeneratorRowKey> keys;
    for (const auto& r : rows)
        keys.push_back({r.cells.at(0), Number(r.cells.at(1)), r.cells.at(3), Number(r.cells.at(7))});
    return keys;
}

// The branch of ExportHourly for two or more slots. It relies on HourlyExportChecks having refused
// "All", so a single trial is read. A cancelled file dialog ends it before anything is recorded or
// the hourglass goes on.
bool ExportVariables(const ViewState& view, ViewServices& services, const ExpandedVariables& vars,
                     const std::vector<int>& slots, std::string* written) {
    Prompt& prompt = services.prompt;
    const auto path = ChooseExportFile(view, services, ProposedHourlyName(view));
    if (!path) return false;
    Record(view, services, "Hourly", *path);
    HourglassOn busy(services.hourglass);
    GeneratorFile file;
    std::string error;
    if (!file.Open(view.settings.HourlyPath(view.year), vars, error))
        return FailHourly(services, busy, error, ErrorBox::AfterBar);
    const auto& rows = view.model.Selected();
    const std::vector<int> match =
        MatchGeneratorRows(file.Units(), RowKeys(rows), view.settings.saveGeneratorKey, false);
    std::vector<GeneratorListRow> listRows;
    for (const auto& r : rows) listRows.push_back({r.cells.at(0), Number(r.cells.at(1)), r.cells.at(3)});
    const std::vector<std::string> labels = SlotLabels(view, services, vars, slots);
    const std::int64_t hours = PeriodHours(view.start, view.end);
    const std::int64_t first = FirstRecord(view, file.Header(), ChosenTrial(view));
    // GeneratorVariablesText takes all hours at once, so a complete record, with the units that
    // were not chosen too, is kept for each hour. Memory grows with the length of the period times
    // the size of a record.
    std::vector<std::vector<float>> hourValues(static_cast<std::size_t>(hours));
    for (std::int64_t l = 0; l < hours; ++l) {
        float price = 0;
        if (!file.ReadRecord(first + l, price, hourValues[static_cast<std::size_t>(l)], error))
            return FailHourly(services, busy, error, ErrorBox::AfterBar);
        if (services.progress) services.progress(l + 1, hours);
    }
    return FinishHourly(*path, GeneratorVariablesText(vars, slots, labels, match, listRows, hourValues, view.start,
                                                      services.timeOfUse),
                        services, written, busy, ErrorBox::AfterBar);
}

}  // namespace

// For 2025 this gives "HourlyData_Generator_2025.csv", and for a Monte Carlo run
// "HourlyData_Generator_2025_3.csv" or "HourlyData_Generator_2025_All.csv", after the text of the
// trial box.
std::string ProposedHourlyName(const ViewState& view) {
    return "HourlyData_Generator_" + std::to_string(view.year) +
           (view.settings.monteCarlo ? "_" + view.options.trial : std::string()) + ".csv";
}

// Draws either one variable for the marked units or several variables for one unit; the number of
// slots decides which. The rules for what may be combined sit in GeneratorPlotRefusal, whose empty
// text means that the plot may go on. Curves come from one trial, so "All" is turned away before
// the file is opened.
bool Plot(const ViewState& view, ViewServices& services) {
    Prompt& prompt = services.prompt;
    const ExpandedVariables vars = Vars(view);
    const std::vector<int> slots = CheckedSlots(vars, view.options.checked);
    const auto marked = MarkedRows(view);
    const std::string refusal =
        GeneratorPlotRefusal(static_cast<int>(marked.size()), view.start > view.end, static_cast<int>(slots.size()),
                             static_cast<int>(view.model.Selected().size()), false);
    if (!refusal.empty()) {
        // The selection and the dates are told as information, the variables as warnings.
        if (marked.empty() || view.start > view.end)
            Inform(prompt, refusal, "Generator Plot");
        else
            Warn(prompt, refusal);
        return false;
    }
    Record(view, services, "Plot", PictureFile("Generator", services));
    if (AllTrials(view)) {
        Inform(prompt, "Cannot plot hourly Monte Carlo simulation variables!", "Generator Plot");
        return false;
    }
    const HourglassOn busy(services.hourglass);
    GeneratorFile file;
    std::string error;
    if (!file.Open(view.settings.HourlyPath(view.year), vars, error)) {
        prompt.MessageBox(error);
        return false;
    }
    std::vector<std::string> names;
    std::vector<long> keys;
    for (const ElementRow* r : marked) {
        names.push_back(r->cells.at(0));
        // The key goes along with the name because saveGeneratorKey, handed to the matching below,
        // tells whether the run saved keys. Both lists must stay in the order of the marked rows,
        // as the curves and the chart's names are paired by position.
        keys.push_back(Number(r->cells.at(7)));
    }
    const std::vector<int> match = MatchPlottedUnits(file.Units(), names, keys, view.settings.saveGeneratorKey);
    const long hours = static_cast<long>(PeriodHours(view.start, view.end));
    std::vector<float> reference, cells;
    if (!ReadGeneratorCurves(file, match, static_cast<int>(names.size()), slots,
                             FirstRecord(view, file.Header(), ChosenTrial(view)), hours, reference, cells, error,
                             services.progress)) {
        prompt.MessageBox(error);
        return false;
    }
    PlotRequest request;
    if (slots.size() == 1) {
        // Decoupling needs the limit box, a single unit and the first variable box. As just one
        // slot is left in this branch, a checked first box means that its variable is the one
        // being drawn.
        const bool decouple = view.options.limit.checked && names.size() == 1 && view.options.checked.at(0);
        request = GeneratorOneVariableRequest(FirstCheckedCaption(view), slots[0], view.options.aggregation, names,
                                              cells, reference, decouple, hours, DateText(view.start),
                                              DateText(view.end), view.options.duration);
    } else {
        const std::vector<std::string> labels = SlotLabels(view, services, vars, slots);
        const ElementRow& row = view.model.Selected().front();
        request = AggregateSlotsRequest("Generator", row.cells.at(0), labels, cells, hours, DateText(view.start),
                                        DateText(view.end), view.options.duration);
        // AggregateSlotsRequest is told just the kind, a name and the labels. The unit's bus, id
        // and type are therefore put in afterwards, and the order matters: set before the call,
        // they would be lost when the request is assigned.
        request.plotInfo = "Generator: Name - " + row.cells.at(0) + " , BusID - " + row.cells.at(1) +
                           " , BusName - " + row.cells.at(2) + " , UnitID - " + row.cells.at(3) + " , Type - " +
                           row.cells.at(5);
        request.names.assign(1, row.cells.at(0));
    }
    ShowRequest(std::move(request), services);
    return true;
}

// After the common checks, several slots go to ExportVariables and a single slot stays here. A
// single trial is written hour by hour from a rows-by-hours table; "All" collects the trials'
// values first and writes statistics over them, if wanted with a second file of the values
// themselves. The questions to the user come before the file dialog, except the one about memory,
// which comes after the file is open.
bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written) {
    // Emptied first, so that a caller finds no name left over from an earlier export when this one
    // is refused, cancelled or fails.
    if (written) written->clear();
    Prompt& prompt = services.prompt;
    const auto& rows = view.model.Selected();
    ExpandedVariables vars;
    std::vector<int> slots;
    if (!HourlyExportChecks(view, prompt, "Generator", "Please select generators to export!", ExpandedKind::Generator,
                            vars, slots))
        return false;
    const bool all = AllTrials(view);
    if (slots.size() >= 2) return ExportVariables(view, services, vars, slots, written);
    const std::int64_t hours = PeriodHours(view.start, view.end);
    // The limit depends on the layout: layout 1 is measured by the days of the period, layout 0 by
    // the number of chosen rows against Excel's 16384 columns. A period of 16416 hours gives 684 -
    // 1 = 683, which brings the question; an answer other than Yes ends the export.
    if (view.options.hourlyLayout == 1 && hours / 24 - 1 > 682) {
        if (prompt.MessageBox("Only up to 682 days can be displayed with 'Variable as column'. \r\n"
                              "Some columns may not be displayed in Excel. Continue?",
                              MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
            return false;
    } else if (view.options.hourlyLayout == 0 && rows.size() > 16384 &&
               prompt.MessageBox("Only up to 16384 variables can be displayed with 'Hours as column'. \r\n"
                                 "Some columns may not be displayed in Excel. Continue?",
                                 MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes) {
        return false;
    }
    // The question is put for "All" in an interactive session. An automatic run is not asked and
    // goes without the per-trial file.
    bool perTrial = false;
    if (all && !services.Automatic())
        perTrial = prompt.MessageBox("Need to also export hourly value for each trial?", MsgButtons::YesNo,
                                     MsgIcon::Exclamation) == MsgResult::Yes;
    const auto path = ChooseExportFile(view, services, ProposedHourlyName(view));
    if (!path) return false;
    Record(view, services, "Hourly", *path);
    HourglassOn busy(services.hourglass);

    GeneratorFile file;
    std::string error;
    if (!file.Open(view.settings.HourlyPath(view.year), vars, error))
        return FailHourly(services, busy, error, ErrorBox::AfterBar);
    const int x = slots.front();
    const std::string caption = FirstCheckedCaption(view);
    const std::vector<int> match = MatchGeneratorRows(file.Units(), RowKeys(rows), view.settings.saveGeneratorKey, all);
    const std::size_t g = rows.size();
    // Lists just the units that belong to a chosen row, so the loops over hours need not walk
    // through every unit of the file. A row that no unit matches is missing here and keeps the 0
    // its cells start with. Should two units point to one row, the later one in the file
    // overwrites the earlier.
    const auto unitsOf = [&] {
        std::vector<std::pair<std::int64_t, std::size_t>> out;  // (unit, row)
        for (std::size_t u = 0; u < match.size(); ++u)
            if (match[u] >= 0) out.push_back({static_cast<std::int64_t>(u), static_cast<std::size_t>(match[u])});
        return out;
    }();
    std::vector<float> record;
    float price = 0;
    if (!all) {
        const std::int64_t first = FirstRecord(view, file.Header(), ChosenTrial(view));
        // The table is stored hour by hour with g rows to an hour, so hour l and row r sit at l *
        // g + r. With 3 rows, hour 2 and row 1 are at 7, all counted from 0.
        std::vector<float> values(static_cast<std::size_t>(hours) * g, 0.0f);
        for (std::int64_t l = 0; l < hours; ++l) {
            if (!file.ReadRecord(first + l, price, record, error))
                return FailHourly(services, busy, error, ErrorBox::AfterBar);
            for (const auto& [u, r] : unitsOf) values[static_cast<std::size_t>(l) * g + r] = file.Value(record, u, x);
            if (services.progress) services.progress(l + 1, hours);
        }
        std::vector<GeneratorExportRow> exportRows;
        for (const auto& r : rows) exportRows.push_back({r.cells.at(0), Number(r.cells.at(1))});
        return FinishHourly(*path,
                            GeneratorHourlyText(caption, view.year, view.start, view.end, exportRows, values,
                                                static_cast<long>(hours), view.options.hourlyLayout == 0,
                                                services.timeOfUse),
                            services, written, busy, ErrorBox::AfterBar);
    }
    // All trials: every trial's values in memory, then the statistics.
    const int trials = view.settings.trials;
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.cells.at(0));
    // The estimate is 4 bytes for each float kept. Over 8760 hours and 50 trials, 10 generators
    // need 17,520,000 bytes and raise no question, while 30 need 52,560,000 and do. The product is
    // formed in double so that a large selection cannot overflow an integer.
    if (static_cast<double>(g) * 4.0 * trials * static_cast<double>(hours) > 50000000.0 &&
        prompt.MessageBox("This may require 50MB memory and the performance may be slow.\r\n"
                          "You may click 'No' and go back to reduce the number of generators\r\n"
                          "or shorten the duration between the start date and the end date.\r\n"
                          "Continue anyway?",
                          MsgButtons::YesNo, MsgIcon::Critical, "Warning") != MsgResult::Yes) {
        // The file keeps the heading lines written before the question.
        const AllTrialsTexts heading =
            AllTrialsHourlyTexts("Generator", caption, view.year, view.start, view.end, names, {}, 0, trials, false);
        if (!WriteTextFile(*path, heading.statistics, error))
            return FailHourly(services, busy, error, ErrorBox::AfterBar);
        // Counts as not exported even though the headings were written: `written` stays empty and
        // the file is not opened.
        return false;
    }
    // Ordered by hour, then trial, then row, which puts the trials of an hour side by side. The
    // place is (l * trials + t - 1) * g + r: with 3 trials and 2 rows, l = 1, t = 2 and r = 1 give
    // (3 + 1) * 2 + 1 = 9. AllTrialsHourlyTexts gets the flat list, so filling and reading must
    // keep to the same order.
    std::vector<float> cells(static_cast<std::size_t>(hours) * static_cast<std::size_t>(trials) * g, 0.0f);
    // The trial is the outer loop although the hour is the outer index of `cells`, because the
    // records of one trial follow each other in the file and are read forward this way.
    for (int t = 1; t <= trials; ++t) {
        const std::int64_t first = FirstRecord(view, file.Header(), t);
        for (std::int64_t l = 0; l < hours; ++l) {
            if (!file.ReadRecord(first + l, price, record, error))
                return FailHourly(services, busy, error, ErrorBox::AfterBar);
            const std::size_t base = (static_cast<std::size_t>(l) * static_cast<std::size_t>(trials) +
                                      static_cast<std::size_t>(t - 1)) *
                                     g;
            for (const auto& [u, r] : unitsOf) cells[base + r] = file.Value(record, u, x);
        }
        if (services.progress) services.progress(t, trials);
    }
    // The bar counts the trials read, then the hours of statistics.
    const AllTrialsTexts texts =
        AllTrialsHourlyTexts("Generator", caption, view.year, view.start, view.end, names, cells,
                             static_cast<long>(hours), trials, perTrial, services.progress);
    // This file goes to the case folder under a name made from the caption, wherever the user put
    // the statistics. It is written first, and a failure here ends the export before the
    // statistics file is written.
    if (perTrial) {
        const std::string perTrialPath = view.settings.casePath + "/" + PerTrialFileName("Generator", caption);
        if (!WriteTextFile(perTrialPath, texts.perTrial, error))
            return FailHourly(services, busy, error, ErrorBox::AfterBar);
    }
    return FinishHourly(*path, texts.statistics, services, written, busy, ErrorBox::AfterBar);
}

namespace {

// "Summer Start" and "Summer End" (mmdd) of the run's settings.
SummerSeason ReadSummer(const std::string& casePath) {
    SummerSeason season;
    // An exception met while reading the settings is swallowed on purpose of the result: the
    // season keeps its defaults, or what was taken before the exception, and the report goes on.
    try {
        const auto values = schema::ReadSimulationControlFile(casePath + "/" + schema::kSimulationControlFileName);
        const auto take = [&](const char* name, int& month, int& day) {
            const auto v = schema::LookupSimulationControlValue(values, name);
            if (!v) return;
            // The value is month times 100 plus day, so "0615" becomes 615, which splits into
            // month 6 and day 15. A value such as 1301, with month 13, or 600, with day 0, is
            // passed over and leaves that end of the season at its default.
            const long mmdd = std::strtol(TrimCopy(*v).c_str(), nullptr, 10);
            if (mmdd / 100 >= 1 && mmdd / 100 <= 12 && mmdd % 100 >= 1) {
                month = static_cast<int>(mmdd / 100);
                day = static_cast<int>(mmdd % 100);
            }
        };
        take("Summer Start", season.startMonth, season.startDay);
        take("Summer End", season.endMonth, season.endDay);
    } catch (const std::exception&) {
    }
    return season;
}

// The context's names are used when there are at least 12, so that a lookup by month cannot run
// past the end; otherwise the fixed English ones serve. The result is a reference, in the first
// case into the context, which must outlive its use.
const std::vector<std::string>& MonthNamesOf(const AppContext& context) {
    static const std::vector<std::string> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return context.MonthNames.size() >= 12 ? context.MonthNames : names;
}

}  // namespace

// Runs through the study years, opening one hourly file per year and reducing it to a year's
// result. Monthly and yearly modes write a report for each year inside the loop; study mode writes
// one report from the gathered records after it. If both flags are set, `study` wins. The lists
// `names`, `selected`, `units` and `studyRecords` all run parallel to the chosen rows and must
// keep that order.
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study, std::string* written) {
    if (!SummaryRowsChosen(view, services.prompt, "generator", written)) return false;
    Prompt& prompt = services.prompt;
    const auto& rows = view.model.Selected();
    const auto& s = view.settings;
    const SummaryTrials span = TrialsOf(view);
    const int trials = span.trials, firstTrial = span.first, lastTrial = span.last;
    const std::string mode = study ? "Study" : monthly ? "Monthly" : "Yearly";
    const std::string label = s.monteCarlo ? "_" + view.options.trial + "_" : "_";
    const auto path =
        ChooseExportFile(view, services, mode + "Summary_Generator" + label + std::to_string(s.startYear) + ".csv");
    if (!path) return false;
    Record(view, services, mode, *path);
    // The hourglass until the files are written; the file opens with the normal pointer.
    std::optional<HourglassOn> busy(std::in_place, services.hourglass);

    const ExpandedVariables vars = Vars(view);
    // Emission columns count only when the run's emission option is on. With the option off e is
    // 0, and the records and the name list below are sized without them.
    const int e = vars.emissionOption > 0 ? vars.emissionTypes : 0;
    std::vector<std::string> names;
    std::vector<GeneratorSelectedRow> selected;
    for (const auto& r : rows) {
        names.push_back(r.cells.at(0));
        selected.push_back({r.cells.at(0), r.cells.at(3), Number(r.cells.at(1)), Number(r.cells.at(7))});
    }
    std::vector<GeneratorSummaryUnit> units =
        ReadGeneratorSummaryUnits(services.context.CaseConnection, names, s.startYear, s.startMonth, s.startDay,
                                  s.endYear, s.endMonth, s.endDay, services.progress);
    // Relies on one summary unit per chosen row, in the same order. The type cell is trimmed and
    // put in upper case first, so " tm " is thermal as well.
    for (std::size_t u = 0; u < rows.size(); ++u) units[u].thermal = ToUpperAscii(TrimCopy(rows[u].cells.at(5))) == "TM";
    const SummerSeason summer = ReadSummer(s.casePath);
    GeneratorReportContext c;
    c.vars = &vars;
    c.emissionNames = MonitoredEmissionNames(services.context.CaseConnection);
    // Brings the list to exactly e names: surplus names are cut off and missing ones become empty.
    // The report can then index the names by emission type even if the database lists a different
    // number of them.
    c.emissionNames.resize(static_cast<std::size_t>(e));
    c.trials = trials;
    c.trialRead = firstTrial;
    std::vector<GeneratorYearSummary> studyRecords(rows.size());
    // The records get their sizes for emission and AS types before the first year is added. They
    // start at zero and gather year after year in the loop below.
    for (auto& r : studyRecords) r.Clear(e, vars.asTypes);
    long studyHours = 0;
    const int years = s.endYear - s.startYear + 1;
    std::vector<int> failed;  // years whose report file could not be written
    std::string error;
    for (int y = s.startYear; y <= s.endYear; ++y) {
        GeneratorFile file;
        GeneratorYearResult result;
        // Opening comes first and the short-circuit keeps a file that did not open from being
        // summarized. Either failure ends the whole export, in contrast to a failed write below,
        // which costs just its year; reports already written for earlier years stay on disk.
        if (!file.Open(s.HourlyPath(y), vars, error) ||
            !SummarizeGeneratorYear(
                file, MatchSummaryPositions(file.Units(), selected, s.saveGeneratorKey, services.progress), units,
                firstTrial, lastTrial, summer, services.timeOfUse, result, error, services.progress)) {
            prompt.MessageBox(NumberedErrorText(error));
            return false;
        }
        // Adding comes before the study test, so the sums are built in the other modes too, where
        // they go unused. The hours are summed beside them because the closing step needs the
        // hours of the full study.
        AddGeneratorYearToStudy(result.year, studyRecords);
        studyHours += result.hours;
        if (study) continue;
        const auto& h = file.Header();
        TakePeriod(c, h);
        const std::string text = monthly
                                     ? GeneratorMonthlyReport(c, y, result, units, MonthNamesOf(services.context))
                                     : GeneratorSummaryReport(c, y, result.year, units, false);
        // A study of one year writes to the chosen path itself. With several years each gets its
        // own name derived from that path, and FinishYears applies the same rule to find the file
        // to open.
        const std::string target = years == 1 ? *path : YearFileName(*path, y);
        if (!WriteTextFile(target, text, error)) {
            prompt.MessageBox("Error occured in PlotGenerator:MonthYearOutput().\r\nErr=" + error);
            failed.push_back(y);
            continue;  // the next year is still written
        }
    }
    if (services.progressEnd) services.progressEnd();
    if (study) {
        // The records hold plain sums over the years until this call, which gets the number of
        // years and hours to turn them into study figures. It has to run once, after the last year
        // and before the report. The period then comes from the settings, as no single file header
        // covers the whole study.
        CloseGeneratorStudy(studyRecords, years, studyHours);
        TakePeriod(c, s);
        SummarySections report(*path, prompt, "Error occured in PlotGenerator:StudyOutput().");
        report.Add(GeneratorSummaryReport(c, s.endYear, studyRecords, units, true));
        busy.reset();
        return report.Finish(services, written);
    }
    busy.reset();
    return FinishYears(*path, years, s.startYear, failed, services, written);
}

}  // namespace generator_view

// ----------------------------------------------------------- aggregates

namespace aggregate_view {

namespace {

const char* const kNoVariable = "No variable is selected.";

ExpandedVariables Vars(const ViewState& view) {
    return ReadExpandedVariables(view.settings.casePath, ExpandedKind::Aggregate);
}

bool OpenYear(const ViewState& view, const ExpandedVariables& vars, AggregateFile& file, std::string& error) {
    return file.Open(view.settings.HourlyPath(view.year), KindOf(view), vars, error);
}

std::string KindName(const ViewState& view) { return KindOf(view).name; }

// An aggregate row has its name in cell 1, where a generator row has it in cell 0. The name is
// trimmed because the result file is searched by it.
std::string Name(const ElementRow& r) { return TrimCopy(r.cells.at(1)); }

// The common checks of the three statistics; the chosen expanded variable
// and caption in `x` and `caption`, `box` 0 when no variable is checked (the
// reading that follows fails on that).
bool StatisticsChecks(const ViewState& view, ViewServices& services, const ExpandedVariables& vars, bool statistics,
                      const std::string& exportKind, int& box, int& x, std::string& caption, std::string& name) {
    // The tests run from the trial choice to the marked row, and the first one that fails ends the
    // action. After a true with `box` 0, neither `x` nor `caption` has been set, so callers must
    // look at `box` before they use them.
    Prompt& prompt = services.prompt;
    // "All" of the trial list, in any letter case (a replayed block's text).
    if (!view.settings.monteCarlo || ToUpperAscii(view.options.trial) != "ALL") return false;
    const auto checked = view.options.CheckedVariables();
    if (checked.size() >= 2) {
        prompt.MessageBox(statistics ? "Please select only one variable for Statistics."
                                     : "Please select only one variable for Histogram.");
        return false;
    }
    if (view.start > view.end) {
        prompt.MessageBox("Plot Start Date cannot be later than the Plot End Data");
        return false;
    }
    const auto marked = MarkedRows(view);
    if (marked.size() != 1) {
        if (statistics)
            prompt.MessageBox("Please select only ONE " + KindName(view) + " to plot!");
        else
            Warn(prompt, "Please select ONE and only ONE " + KindName(view) + " to plot!");
        return false;
    }
    Record(view, services, exportKind, PictureFile(KindName(view), services));
    name = Name(*marked.front());
    box = 0;
    if (checked.empty()) return true;
    // Boxes are handed on counted from 1, while the checked list counts from 0. With the fifth box
    // checked, front() is 4, `box` becomes 5, `x` is the first slot of flag 5 and the caption is
    // the one at index 4.
    box = checked.front() + 1;
    // Boxes that stand for a group read the group's first type.
    x = vars.FirstOfFlag(box);
    caption = view.options.Captions()[static_cast<std::size_t>(checked.front())];
    return true;
}

// The year's figures of variable `x` of element `name`, trial by trial.
bool ReadTrialFigures(const ViewState& view, const ViewServices& services, const ExpandedVariables& vars,
                      const std::string& name, int x, long hours, TrialFigures& figures, std::string& error) {
    AggregateFile file;
    // The figures are collected only if the file opened, and `error` then belongs to whichever of
    // the two steps failed.
    return OpenYear(view, vars, file, error) &&
           CollectTrialFigures(file, name, x, view.start.GetMonth(), view.start.GetDay(), view.start.GetYear(), hours,
                               view.settings.trials, figures, error, services.progress);
}

// What the histogram and the variation plot start from: the common checks,
// then the figures of the one marked element, trial by trial.
struct TrialStatistics {
    int box = 0, x = 0;
    std::string caption, name;
    long hours = 0;
    TrialFigures figures;
};

// False after the checks' own message or a box of `failure` and the error.
// The hourglass goes on in `busy` once the checks have passed.
bool ReadTrialStatistics(const ViewState& view, ViewServices& services, const std::string& exportKind,
                         const std::string& failure, TrialStatistics& t, std::optional<HourglassOn>& busy) {
    // The hourglass lives in the caller's `busy`, so it stays on after this function returns and
    // the caller settles when it ends: the histogram resets it before its chart, the variation
    // plot keeps it until its own return.
    const ExpandedVariables vars = Vars(view);
    if (!StatisticsChecks(view, services, vars, false, exportKind, t.box, t.x, t.caption, t.name)) return false;
    busy.emplace(services.hourglass);
    t.hours = static_cast<long>(PeriodHours(view.start, view.end));
    std::string error;
    if (t.box == 0) {
        services.prompt.MessageBox(failure + kNoVariable);
        return false;
    }
    if (!ReadTrialFigures(view, services, vars, t.name, t.x, t.hours, t.figures, error)) {
        services.prompt.MessageBox(failure + error);
        return false;
    }
    return true;
}

}  // namespace

const AggregateKind& KindOf(const ViewState& view) {
    // A view without an aggregate kind is treated as kind code 1. That entry has to exist, as the
    // pointer is dereferenced without a test.
    return view.settings.aggregate ? *view.settings.aggregate : *AggregateKindOf(1);
}

// Works as the generator plot does: one slot compares the marked elements, several slots are drawn
// for a single element. `exchangeChecked` is there to refuse the plot, since the exchange can only
// be exported. The trial is read on its own, so "All" is turned away before the file is opened.
bool Plot(const ViewState& view, ViewServices& services, bool exchangeChecked) {
    Prompt& prompt = services.prompt;
    const ExpandedVariables vars = Vars(view);
    const std::vector<int> slots = CheckedSlots(vars, view.options.checked);
    const auto marked = MarkedRows(view);
    const std::string kind = KindName(view);
    const std::string refusal =
        AggregatePlotRefusal(kind, exchangeChecked, static_cast<int>(marked.size()), view.start > view.end,
                             static_cast<int>(slots.size()), static_cast<int>(view.model.Selected().size()));
    if (!refusal.empty()) {
        // Icon and focus are picked by comparing the refusal's wording. Whoever rewords these
        // messages in AggregatePlotRefusal has to change the texts here too, or the box loses its
        // warning icon and the focus no longer moves.
        if (refusal == "No variable is selected." || refusal.starts_with("Only "))
            Warn(prompt, refusal);
        else
            prompt.MessageBox(refusal);
        // The exchange refusal points at "Hourly Export", no variable at the
        // first variable box.
        if (services.focus) {
            if (exchangeChecked)
                services.focus("cmdHourExport");
            else if (refusal == "No variable is selected.")
                services.focus("chkOpt0");
        }
        return false;
    }
    Record(view, services, "Plot", PictureFile(kind, services));
    const HourglassOn busy(services.hourglass);
    if (AllTrials(view)) {
        Inform(prompt, "This does not work for 'All' trials of Monte Carlo Simulation.", kind + "Plot");
        return false;
    }
    AggregateFile file;
    std::string error;
    const long hours = static_cast<long>(PeriodHours(view.start, view.end));
    const int trial = view.settings.monteCarlo ? ChosenTrial(view) : 1;
    std::vector<float> cells;
    std::vector<std::string> names;
    for (const ElementRow* r : marked) names.push_back(Name(*r));
    if (!OpenYear(view, vars, file, error)) {
        prompt.MessageBox("File open error!");
        return false;
    }
    const int sm = view.start.GetMonth(), sd = view.start.GetDay(), sy = view.start.GetYear();
    PlotRequest request;
    // The names go in as a list, so the cells and the chart's curves keep the order of the marked
    // rows. The same trial number is passed as first and last, which limits the reading to that
    // one trial.
    if (slots.size() == 1) {
        if (!ReadRowCells(file, names, slots[0], sm, sd, sy, hours, trial, trial, 2, cells, error,
                          services.progress)) {
            prompt.MessageBox("File open error!");
            return false;
        }
        const auto checked = view.options.CheckedVariables();
        request = AggregateOneVariableRequest(kind, view.options.Captions()[static_cast<std::size_t>(checked.front())],
                                              view.options.aggregation, names, cells, hours, DateText(view.start),
                                              DateText(view.end), view.options.duration);
    } else {
        const std::string name = Name(view.model.Selected().front());
        if (!ReadSlotCells(file, name, slots, sm, sd, sy, hours, trial, 2, cells, error, services.progress)) {
            prompt.MessageBox("File open error!");
            return false;
        }
        const std::vector<std::string> labels = SlotLabels(view, services, vars, slots);
        request = AggregateSlotsRequest(kind, name, labels, cells, hours, DateText(view.start), DateText(view.end),
                                        view.options.duration);
        request.names.assign(1, name);
    }
    ShowRequest(std::move(request), services);
    return true;
}

bool ExportHourly(const ViewState& view, ViewServices& services, bool exchangeChecked, std::string* written,
                  std::optional<bool> allTrialsValues) {
    if (written) written->clear();
    // The exchange leaves before the common checks because it has its own and does not depend on
    // the variable boxes. `written` has been emptied by then, which ExportExchange itself does not
    // do.
    if (exchangeChecked) return ExportExchange(view, services, written);
    Prompt& prompt = services.prompt;
    const std::string kind = KindName(view);
    const auto& rows = view.model.Selected();
    ExpandedVariables vars;
    std::vector<int> slots;
    if (!HourlyExportChecks(view, prompt, kind, "Please select " + kind + " to export!", ExpandedKind::Aggregate, vars,
                            slots))
        return false;
    const bool all = AllTrials(view);
    // AggregateVariablesText gets the first record already shifted to the chosen trial. The text
    // is completed before the file is written, so an unreadable record ends the export without
    // touching the chosen file.
    if (slots.size() >= 2) {
        // Several variables are exported for one trial only.
        const auto path = ChooseExportFile(view, services,
                                           "HourlyData_" + kind + "_" + std::to_string(view.year) +
                                               (view.settings.monteCarlo ? "_" + view.options.trial : "") + ".csv");
        if (!path) return false;
        Record(view, services, "Hourly", *path);
        HourglassOn busy(services.hourglass);
        AggregateFile file;
        std::string error;
        if (!OpenYear(view, vars, file, error))
            return FailHourly(services, busy, error, ErrorBox::BeforeBar);
        const std::vector<std::string> labels = SlotLabels(view, services, vars, slots);
        std::vector<std::string> names;
        for (const auto& r : rows) names.push_back(Name(r));
        const int trial = view.settings.monteCarlo ? ChosenTrial(view) : 1;
        std::string text;
        if (!AggregateVariablesText(file, names, slots, labels, FirstRecord(view, file.Header(), trial),
                                    static_cast<long>(PeriodHours(view.start, view.end)), view.start,
                                    services.timeOfUse, text, error, services.progress))
            return FailHourly(services, busy, error, ErrorBox::BeforeBar);
        return FinishHourly(*path, text, services, written, busy, ErrorBox::BeforeBar);
    }
    const auto checked = view.options.CheckedVariables();
    const std::string caption = view.options.Captions()[static_cast<std::size_t>(checked.front())];
    bool perTrial = false;
    // A replayed block cannot be asked, so it brings its answer along; a block without the flag
    // counts as No. The flag has no effect unless all trials are exported.
    if (services.Automatic())
        perTrial = all && allTrialsValues.value_or(false);  // the replayed block's flag
    else if (all)
        perTrial = prompt.MessageBox("Need to also export hourly value for each trial?", MsgButtons::YesNo,
                                     MsgIcon::Exclamation) == MsgResult::Yes;
    const auto path = ChooseExportFile(view, services,
                                       "HourlyData_" + kind + "_" + std::to_string(view.year) +
                                           (view.settings.monteCarlo ? "_" + view.options.trial : "") + ".csv");
    if (!path) return false;
    // The answer about the per-trial values goes into the block. Without it a replay could not
    // tell whether the second file was wanted.
    Record(view, services, "Hourly", *path, perTrial);
    HourglassOn busy(services.hourglass);
    AggregateFile file;
    std::string error;
    if (!OpenYear(view, vars, file, error))
        return FailHourly(services, busy, error, ErrorBox::BeforeBar);
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(Name(r));
    const long hours = static_cast<long>(PeriodHours(view.start, view.end));
    const int sm = view.start.GetMonth(), sd = view.start.GetDay(), sy = view.start.GetYear();
    const int x = slots.front();
    std::vector<float> cells;
    if (!all) {
        const int trial = view.settings.monteCarlo ? ChosenTrial(view) : 1;
        if (!ReadRowCells(file, names, x, sm, sd, sy, hours, trial, trial, 4, cells, error, services.progress))
            return FailHourly(services, busy, error, ErrorBox::BeforeBar);
        return FinishHourly(*path,
                            AggregateHourlyText(kind, caption, view.year, view.start, view.end, names, cells, hours,
                                                services.timeOfUse),
                            services, written, busy, ErrorBox::BeforeBar);
    }
    const int trials = view.settings.trials;
    // Trials 1 to `trials` are read into one flat list that AllTrialsHourlyTexts and, for unserved
    // load, UnservedLoadFileText both take. Names, hours and trials must be passed to them just as
    // they were used here, since the list carries no sizes of its own.
    if (!ReadRowCells(file, names, x, sm, sd, sy, hours, 1, trials, -1, cells, error, services.progress))
        return FailHourly(services, busy, error, ErrorBox::BeforeBar);
    const AllTrialsTexts texts =
        AllTrialsHourlyTexts(kind, caption, view.year, view.start, view.end, names, cells, hours, trials, perTrial);
    if (perTrial &&
        !WriteTextFile(view.settings.casePath + "/" + AggregatePerTrialFileName(kind, caption, services.autoOutputPath),
                       texts.perTrial, error))
        return FailHourly(services, busy, error, ErrorBox::BeforeBar);
    // Unserved load brings a second file with reliability indices. The single-trial branch has
    // already returned, so the indices are computed from all trials. Period, names and cells are
    // those of the statistics, which keeps the two files comparable.
    if (x == mc::kUnservedLoadVariable) {
        ExportPeriod period{view.start.GetYear(), view.start.GetMonth(), view.start.GetDay(),
                            view.end.GetYear(),   view.end.GetMonth(),   view.end.GetDay()};
        std::vector<std::string> errors;
        const std::string text = UnservedLoadFileText(services.context.CaseConnection, view.settings.casePath,
                                                      KindOf(view).code, kind, period, names, cells, trials, errors);
        // A row whose indices cannot be computed is told as it is met.
        for (const auto& e : errors)
            prompt.MessageBox("Reliability indices calculation error: \r\n" + e, MsgButtons::OK, MsgIcon::Critical);
        // The file lies in the case folder and its name holds the kind but neither year nor trial,
        // so exports of one kind share it. It is written and opened before the statistics file,
        // and a failed write ends the export there.
        const std::string unservedPath = view.settings.casePath + "/Unserved_Load_Stat_" + kind + ".csv";
        if (!WriteTextFile(unservedPath, text, error))
            return FailHourly(services, busy, error, ErrorBox::BeforeBar);
        if (!services.Automatic() && services.openFile) services.openFile(unservedPath);
    }
    return FinishHourly(*path, texts.statistics, services, written, busy, ErrorBox::BeforeBar);
}

bool ExportExchange(const ViewState& view, ViewServices& services, std::string* written) {
    // The hourglass from the selection check to the end, refusals included.
    const HourglassOn busy(services.hourglass);
    Prompt& prompt = services.prompt;
    // Errors other than the refusals are told under the export's name.
    const auto fail = [&prompt](const std::string& error) {
        prompt.MessageBox("RegionAreaExchange Error: " + error);
        return false;
    };
    const AggregateKind& kind = KindOf(view);
    // Kind code 3 is the region; the other kinds take the area wording and the area side of the
    // boundary queries.
    const bool byRegion = kind.code == 3;
    const auto& rows = view.model.Selected();
    const std::string selection = ExchangeSelectionRefusal(static_cast<int>(rows.size()), AllTrials(view));
    if (!selection.empty()) {
        // The icon follows the cause: a wrong number of chosen rows gives a plain box, and with
        // exactly one row the remaining refusal is shown as a warning.
        if (rows.size() != 1)
            prompt.MessageBox(selection);
        else
            Warn(prompt, selection);
        return false;
    }
    const std::string name = Name(rows.front());
    db::Connection& db = services.context.CaseConnection;
    const std::vector<BoundaryBranch> branches = BoundaryBranches(db, byRegion, name);
    const std::string log = UntrackedTieLog(branches);
    // A log with text means that tie lines of this boundary are not tracked, and their flow would
    // be missing from the exchange. The export ends here whatever the answer; Yes only opens the
    // log so that the user can see which lines are concerned.
    if (!log.empty()) {
        const std::string logPath = view.settings.casePath + "/Export_Log.txt";
        std::string error;
        if (!WriteTextFile(logPath, log, error)) return fail(error);
        if (prompt.MessageBox(UntrackedTieQuestion(byRegion, logPath), MsgButtons::YesNo, MsgIcon::Exclamation) ==
            MsgResult::Yes)
            OpenInNotepad(logPath);
        return false;
    }
    // The exchange is never recorded and always asks for its file.
    const auto path = prompt.SaveFileDialog("Save As", "(*.csv)|*.csv", view.settings.casePath,
                                            std::string("HourlyData_") +
                                                (byRegion ? "RegionExchange_" : "AreaExchange_") +
                                                std::to_string(view.year) +
                                                (view.settings.monteCarlo ? "_" + view.options.trial : "") + ".csv");
    if (!path) return false;
    // This and the next check come after the file dialog, so a refusal here leaves the chosen file
    // unwritten.
    if (!HasOtherPlaces(db, byRegion, name)) {
        Warn(prompt, "'" + name + "' is the only region in the system.");
        return false;
    }
    const RunSettings run = ReadRunSettings(view.settings.casePath);
    const std::string refusal = ExchangeDataRefusal(run.lineFlags);
    if (!refusal.empty()) {
        Warn(prompt, refusal);
        return false;
    }
    const std::vector<ExchangeNeighbour> neighbours = ExchangeNeighbours(branches, name);
    int values = 0;
    // Counts the '1' characters among the first four line flags, which is the number of values
    // stored per line: "1011" gives 3, and a shorter text counts what it has. The branch file is
    // opened with this number, and a wrong one would read values from the wrong places.
    for (std::size_t i = 0; i < 4 && i < run.lineFlags.size(); ++i) values += run.lineFlags[i] == '1' ? 1 : 0;
    const long hours = static_cast<long>(PeriodHours(view.start, view.end));
    std::vector<std::vector<float>> exchange;
    std::string error;
    // The branch file is read for the neighbours; without one (no branch
    // crosses the boundary) every hour exports 0.
    if (!neighbours.empty()) {
        ResultFileAccess branchFile;
        if (!branchFile.OpenHourly(view.settings.casePath + "/" +
                                       HourlyFileName(ElementKind::Line, view.year, view.settings.monteCarlo),
                                   ElementKind::Line, values, error))
            return fail(error);
        // FirstRecord needs the header of the opened file, so the opening must come first. The
        // result has its neighbours in the order of `neighbours`, the same list that
        // ExchangeFileText gets for its headings.
        if (!ComputeExchange(branchFile, neighbours, FirstRecord(view, branchFile.Header(), ChosenTrial(view)),
                             hours, exchange, error))
            return fail(error);
    }
    if (!WriteTextFile(*path,
                       ExchangeFileText(name, view.year, view.start, view.end, neighbours, exchange, hours,
                                        services.timeOfUse),
                       error))
        return fail(error);
    // Set only after the write has succeeded, so a name in `written` stands for a file made by
    // this call.
    if (written) *written = *path;
    if (!services.Automatic() && services.openFile) services.openFile(*path);
    return true;
}

bool PlotHistogram(const ViewState& view, ViewServices& services) {
    TrialStatistics t;
    std::optional<HourglassOn> busy;
    if (!ReadTrialStatistics(view, services, "Histogram", "Error Occured. Err=", t, busy)) return false;
    const TrialFigures& figures = t.figures;
    std::string error;
    // The figures hold one entry per trial. The box number goes along because the treatment
    // depends on the variable, and the hours give the length of the period that the loss hours are
    // set against.
    const mc::Histogram h =
        mc::ComputeHistogram(figures.values, t.box, figures.lossHours, figures.occurrences, t.hours);
    const std::string filePath = view.settings.casePath + "/" + FileNameText(t.name) + "_Histogram.csv";
    // The figures are saved before the chart opens, and a failed write ends the action without a
    // chart. The element's name is part of the file name, so histograms of different elements keep
    // separate files.
    if (!WriteTextFile(filePath, mc::HistogramFileText(h, t.caption, figures.values, figures.lossHours), error)) {
        services.prompt.MessageBox("Error Occured. Err=" + error);
        return false;
    }
    busy.reset();  // the chart opens with the normal pointer
    ShowRequest(mc::HistogramRequest(h, t.box, t.caption, view.options.duration), services);
    return true;
}

// Draws two sets of three curves: the complete profiles of three picked trials, and the minimum,
// median and maximum taken hour by hour over all trials. Both are worked out from `series`, which
// holds the values by trial and then by hour, so the full period of each trial is in memory at
// once.
bool PlotHourlyStatistics(const ViewState& view, ViewServices& services) {
    const ExpandedVariables vars = Vars(view);
    int box = 0, x = 0;
    std::string caption, name, error;
    if (!StatisticsChecks(view, services, vars, true, "PlotStatistics", box, x, caption, name)) return false;
    std::optional<HourglassOn> busy(std::in_place, services.hourglass);
    if (box == 0) {
        services.prompt.MessageBox(std::string("Error Occured. Err=") + kNoVariable);
        return false;
    }
    AggregateFile file;
    const long hours = static_cast<long>(PeriodHours(view.start, view.end));
    const int trials = view.settings.trials;
    std::vector<std::vector<float>> series;
    if (!OpenYear(view, vars, file, error)) {
        services.prompt.MessageBox("Error Occured. Err=" + error);
        return false;
    }
    const std::int64_t element = file.Find(name);
    if (element >= 0) {
        if (!ReadTrialSeries(file, element, x, view.start.GetMonth(), view.start.GetDay(), view.start.GetYear(),
                             hours, trials, series, error, services.progress)) {
            services.prompt.MessageBox("Error Occured. Err=" + error);
            return false;
        }
    } else {
        // An element the file does not have is drawn as zeros and not refused. The table gets the
        // same shape as one that was read, so the steps below need no special case.
        series.assign(static_cast<std::size_t>(trials), std::vector<float>(static_cast<std::size_t>(hours), 0.0f));
    }
    std::vector<float> averages;
    for (const auto& s : series) {
        // The sum is kept in double because thousands of hours added in float would lose digits,
        // and close averages could then be ranked wrongly.
        double sum = 0;
        for (float v : s) sum += v;
        averages.push_back(static_cast<float>(sum / static_cast<double>(hours)));
    }
    const mc::ProfileTrials picked = mc::PickProfileTrials(averages);
    std::vector<std::vector<float>> samples(static_cast<std::size_t>(trials), std::vector<float>(1));
    // Curves 0 to 2 are real trials, curves 3 to 5 are put together from different ones. Take
    // trial 1 with 10 and 50 and trial 2 with 40 and 30: the averages are 30 and 35, so the lowest
    // trial's curve is 10, 50, while the hourly minimum is 10, 30.
    std::vector<std::vector<float>> curves(6, std::vector<float>(static_cast<std::size_t>(hours)));
    for (long l = 0; l < hours; ++l) {
        const auto at = static_cast<std::size_t>(l);
        // ComputeStatistics expects a row per trial and a column per variable. An hour is passed
        // as rows of one column, which is why the results are read at index 0.
        std::vector<std::vector<float>> hourSamples(static_cast<std::size_t>(trials), std::vector<float>(1));
        for (int t = 0; t < trials; ++t) hourSamples[static_cast<std::size_t>(t)][0] = series[static_cast<std::size_t>(t)][at];
        const auto stats = ComputeStatistics(hourSamples);
        // The picked trials are numbered from 1, so 1 is taken off to index `series`.
        curves[0][at] = series[static_cast<std::size_t>(picked.minTrial - 1)][at];
        curves[1][at] = series[static_cast<std::size_t>(picked.medianTrial - 1)][at];
        curves[2][at] = series[static_cast<std::size_t>(picked.maxTrial - 1)][at];
        curves[3][at] = stats[kStatMin][0];
        curves[4][at] = stats[kStatMedian][0];
        curves[5][at] = stats[kStatMax][0];
    }
    busy.reset();  // the chart opens with the normal pointer
    ShowRequest(mc::HourlyStatisticsRequest(picked, curves, box, caption, hours, DateText(view.start),
                                            DateText(view.end), view.options.duration),
                services);
    return true;
}

bool PlotVariation(const ViewState& view, ViewServices& services) {
    TrialStatistics t;
    // The variation's chart opens under the hourglass; the pointer turns
    // normal when it is closed.
    std::optional<HourglassOn> busy;
    // The empty prefix means that the box shows the error alone, where the histogram puts its own
    // wording in front.
    if (!ReadTrialStatistics(view, services, "MCVariation", "", t, busy)) return false;
    const TrialFigures& figures = t.figures;
    std::string error;
    // The name is the same for all elements and variables, so the file in the case folder belongs
    // to the latest variation plot. It is written before the chart, and a failure leaves the chart
    // out.
    if (!WriteTextFile(view.settings.casePath + "/MC_Variation.csv",
                       mc::VariationFileText(t.caption, t.box, figures.values, figures.lossHours), error)) {
        services.prompt.MessageBox(error);
        return false;
    }
    ShowRequest(mc::VariationRequest(figures.values, figures.lossHours, t.box, t.caption,
                                     KindName(view) + ": " + Name(view.model.Selected().front()),
                                     DateText(view.start), DateText(view.end)),
                services);
    return true;
}

// Follows the same path as the generator summary: one hourly file per study year, a report per
// year in monthly or yearly mode, or one study report after the loop, with `study` winning over
// `monthly`. The lists `elements`, `names` and `studyRecords` run parallel to the chosen rows, and
// the yearly records are added to the study by position.
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study, std::string* written) {
    const std::string kind = KindName(view);
    if (!SummaryRowsChosen(view, services.prompt, kind, written)) return false;
    Prompt& prompt = services.prompt;
    const auto& rows = view.model.Selected();
    const SummaryTrials span = TrialsOf(view);
    const int trials = span.trials, firstTrial = span.first, lastTrial = span.last;
    const std::string stem = study ? "Study" : monthly ? "Monthly" : "Yearly";
    // The year of the file header read last: the chosen year's, or the last
    // study year after an earlier summary export.
    const int fileYear = view.fileYear > 0 ? view.fileYear : view.year;
    const std::string proposed = stem + "Summary_" + kind + "_" +
                                 (view.settings.monteCarlo ? "_" + view.options.trial + "_" : std::string("_")) +
                                 std::to_string(fileYear) + ".csv";
    const auto path = ChooseExportFile(view, services, proposed);
    if (!path) return false;
    Record(view, services, stem, *path);
    HourglassOn busy(services.hourglass);
    const ExpandedVariables vars = Vars(view);
    std::vector<SummaryElement> elements;
    std::vector<std::string> names;
    for (const auto& r : rows) {
        // Both the number from cell 0 and the name are handed over to identify the element in the
        // file; a cell without a number gives 0.
        elements.push_back({std::strtol(r.cells.at(0).c_str(), nullptr, 10), Name(r)});
        names.push_back(Name(r));
    }
    SummaryReportContext c;
    c.kindName = kind;
    c.kindCode = KindOf(view).code;
    c.trials = trials;
    c.trialText = view.options.trial;
    c.emissionNames = MonitoredEmissionNames(services.context.CaseConnection);
    // Sized to the run's emission types, so the report can index the names by type: names too many
    // are cut, missing ones become empty.
    c.emissionNames.resize(static_cast<std::size_t>(vars.emissionTypes));
    c.asNames = vars.asTypeNames;
    const auto& s = view.settings;
    std::vector<AggregateSummaryRecord> studyRecords(rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        studyRecords[j].Clear(vars.emissionTypes, vars.asTypes);
        studyRecords[j].name = names[j];
    }
    static const std::vector<std::string> monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int years = s.endYear - s.startYear + 1;
    std::vector<int> failed;  // years whose report file could not be written
    std::string error;
    for (int y = s.startYear; y <= s.endYear; ++y) {
        AggregateFile file;
        if (!file.Open(s.HourlyPath(y), KindOf(view), vars, error)) {
            prompt.MessageBox(NumberedErrorText(error));
            return false;
        }
        // Reported as soon as a year's file has opened, before it is summarized, so the view
        // learns which year was read last even if the next step fails.
        if (services.fileRead) services.fileRead(y);
        std::vector<std::vector<AggregateMonthRecord>> months;
        std::vector<AggregateSummaryRecord> year;
        if (!SummarizeYear(file, elements, firstTrial, lastTrial, services.timeOfUse, months, year, error,
                           services.progress)) {
            prompt.MessageBox(NumberedErrorText(error));
            return false;
        }
        // Adds the year to the study element by element. Both sizes bound the loop, so a year with
        // fewer records than chosen rows leaves the remaining study records as they were.
        for (std::size_t j = 0; j < year.size() && j < studyRecords.size(); ++j) studyRecords[j].Add(year[j]);
        if (study) continue;
        const auto& h = file.Header();
        TakePeriod(c, h);
        const std::string text = monthly ? MonthlyReport(c, y, h.startMonth, months, names, monthNames)
                                         : SummaryReport(c, y, year, false);
        const std::string target = years == 1 ? *path : YearFileName(*path, y);
        // The report writer tells its failure by the description alone.
        if (!WriteTextFile(target, text, error)) {
            prompt.MessageBox(VbDescribedText(error));
            failed.push_back(y);
            continue;  // the next year is still written
        }
    }
    if (study) {
        // The records are sums over the years until this step, which receives the number of years
        // to close them. It must run once, after the last year was added and before the report is
        // built.
        for (auto& r : studyRecords) r.CloseStudy(years);
        TakePeriod(c, s);
        return FinishExport(*path, SummaryReport(c, s.endYear, studyRecords, true), services, written, busy, true);
    }
    busy.Release();  // the pointer turns normal before the report opens
    return FinishYears(*path, years, s.startYear, failed, services, written);
}

}  // namespace aggregate_view

}  // namespace tq::app
