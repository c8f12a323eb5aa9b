/*
 * Turns one block of automation settings into the options, dates and element list that a result
 * view works on, then lets that view plot or export. RegisterElementReplays files a step under
 * each block type name; the step ends in ReplayElement, ReplayGenerator or ReplayAggregate. These
 * three share one order: check the result files, read the study settings, take dates and options,
 * build the selection, and call the view through RunOnView. The trial must be in the options
 * before a list refresh, because the refresh picks its summary values by it. Missing result files
 * end a block with a log line and a failed refresh with a message box, while bad dates or numbers
 * throw to the caller of the step.
 */
#include "app/core/results/ElementReplays.h"

#include <algorithm>

#include <cctype>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "app/core/results/ElementQueries.h"
#include "app/core/results/ElementViews.h"
#include "app/core/results/PlotOptions.h"
#include "app/core/results/StudySettings.h"
#include "app/core/results/SummaryViews.h"
#include "app/core/results/AggregateAccess.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/ResultChecks.h"
#include "app/prompt/Prompt.h"

namespace tq::app {

namespace {

// Strips blanks and tabs at both ends; other white space stays. The early return is needed because
// substr would throw on a start position of npos, which a blank text gives.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The cast to unsigned char is needed: toupper is undefined for the negative values that
// characters above 127 have where char is signed.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The hook gets the text as its second argument in either case; its first argument is empty unless
// afterRun is set. Without a hook nothing is reported.
void Status(ReplayContext& r, const std::string& text) {
    if (r.status) r.status(r.afterRun ? text : std::string(), text);
}

// Steps 5 to 8 of an element block on a fresh view's options.
void TakeOptions(const AutoSettings& s, PlotOptions& options) {
    // Texts that match none of the known words leave an option as the fresh PlotOptions had it, so
    // a misspelt setting falls back to the default and raises no error.
    options.trial = s.mcTrial;
    // A "Plot" block reads the aggregation and the curve type, any other block reads the column
    // layout. The settings of the other group are ignored.
    if (s.exportKind != "Plot") {
        if (s.column == "Hour") options.hourlyLayout = 1;
        if (s.column == "Element") options.hourlyLayout = 0;
    } else {
        if (s.aggregation == "No Aggregation") options.aggregation = kNoAggregation;
        if (s.aggregation == "Average") options.aggregation = kAverage;
        if (s.aggregation == "Sum") options.aggregation = kSum;
        if (s.plotOption == "Chronological") options.duration = false;
        if (s.plotOption == "Duration") options.duration = true;
    }
    // The default checks are cleared first, so that just the variables named by the block end up
    // checked; a block that names none leaves all of them off.
    options.checked.assign(options.checked.size(), false);
    // Names are compared with the captions exactly, case included, and a name without a caption is
    // passed over. The loop is bounded by both lengths, as the captions and the check marks are
    // separate lists.
    const auto& captions = options.Captions();
    for (const std::string& v : s.variables)
        for (std::size_t i = 0; i < captions.size() && i < options.checked.size(); ++i)
            if (captions[i] == v) options.checked[i] = true;
}

}  // namespace

// Splits at commas and trims each field: "12, North ,,Yes" gives "12", "North", "" and "Yes". An
// empty item still gives one empty field, so callers may use front() without a test. There is no
// quoting, so a name that holds a comma falls into two fields.
std::vector<std::string> SplitItem(const std::string& item) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        const std::size_t c = item.find(',', at);
        out.push_back(Trim(item.substr(at, c == std::string::npos ? std::string::npos : c - at)));
        if (c == std::string::npos) break;
        at = c + 1;
    }
    return out;
}

// Takes the number of cells from the list columns of the kind, so the rows have the same shape as
// those of the model's list.
std::vector<ElementRow> ItemRows(ElementKind kind, const std::vector<std::string>& items, bool& all) {
    return ItemRows(ListColumns(kind).size(), items, all);
}

// Reads items as list rows until an "ALL" item, which sets `all` and drops whatever follows it;
// the rows before it are kept. With 2 columns, "5, North, Yes" gives the cells "5" and "North"
// with the mark "Yes", and "5" gives the cells "5" and "".
std::vector<ElementRow> ItemRows(std::size_t columns, const std::vector<std::string>& items, bool& all) {
    all = false;
    std::vector<ElementRow> rows;
    for (const std::string& item : items) {
        std::vector<std::string> c = SplitItem(item);
        if (Upper(c.front()) == "ALL") {
            all = true;
            break;
        }
        ElementRow r;
        // Just the field right after the cells is the Plot mark. Further fields are cut off by the
        // resize, and an item without this field keeps the mark a new ElementRow has.
        if (c.size() > columns) {
            r.plot = c[columns];
            c.resize(columns);
        }
        r.cells = std::move(c);
        // Pads a short item with empty cells, so that code that indexes a cell by column stays
        // within the row.
        r.cells.resize(columns);
        rows.push_back(std::move(r));
    }
    return rows;
}

namespace {

// The texts and the congestion column in which the kinds served by ReplayElement differ.
struct KindReplay {
    ElementKind kind;
    const char* status;
    const char* resultKind;  // CheckResultFiles
    const char* logWord;     // "Binary files for <X> data do not exist."
    int congestedColumn;     // cells index of TCH; -1: no CONGESTED items
    // Logged as a notice when a CONGESTED item finds no element with hours above zero; empty for
    // kinds without a congestion column.
    const char* noCongested;
};

// The tables are static, so the returned reference stays valid after the call. A kind without a
// case of its own gets the bus table; generators and aggregates do not come here, as they have
// their own replay functions.
const KindReplay& ReplayOf(ElementKind kind) {
    static const KindReplay bus{ElementKind::Bus, "Bus exporting ...", "Bus", "BUS", -1, ""};
    static const KindReplay line{ElementKind::Line, "Transmission Line exporting ...", "Branch", "Branch", 6,
                                 "No congested transmission branch is found. Skip output."};
    static const KindReplay nomogram{ElementKind::Nomogram, "Nomogram exporting ...", "Nomogram", "Nomogram", 2,
                                     "No congested nomogram is found. Skip output."};
    static const KindReplay interface{ElementKind::Interface, "Interface exporting ...", "Interface", "Interface", 2,
                                      "No congested interface is found. Skip output."};
    static const KindReplay contingency{ElementKind::Contingency, "Contingency exporting ...", "Contingency",
                                        "Contingency", 7, "No congested contingency branch is found. Skip output."};
    static const KindReplay shifter{ElementKind::Shifter, "PAR exporting ...", "Shifter", "PAR", -1, ""};
    static const KindReplay dcLine{ElementKind::DCLine, "HVDC exporting ...", "DCLine", "HVDC", -1, ""};
    switch (kind) {
        case ElementKind::Line: return line;
        case ElementKind::Nomogram: return nomogram;
        case ElementKind::Interface: return interface;
        case ElementKind::Contingency: return contingency;
        case ElementKind::Shifter: return shifter;
        case ElementKind::DCLine: return dcLine;
        default: return bus;
    }
}

// Fills the available list with every element the kind's refresh finds: the empty braces are
// IdFilter defaults, whose `all` is true, and contingencies pass "ALL". Refreshing empties both
// lists of the model, so it has to come before any selection.
bool RefreshAll(ElementKind kind, AppContext& context, const StudySettings& settings, int year,
                const std::string& trial, ElementListModel& model, Prompt& prompt, std::string& error) {
    const RefreshContext c{settings, year, trial};
    if (kind == ElementKind::Nomogram) return RefreshNomograms(c, model, prompt, error);
    if (kind == ElementKind::Interface) return RefreshInterfaces(c, model, prompt, error);
    if (kind == ElementKind::Contingency)
        return RefreshContingencies(context.CaseConnection, c, "ALL", model, prompt, error);
    if (kind == ElementKind::Shifter || kind == ElementKind::DCLine)
        return RefreshShifters(context.CaseConnection, c, true, {}, {}, model, error);
    if (kind == ElementKind::Line) return RefreshLines(context.CaseConnection, c, true, {}, {}, model, prompt, error);
    return RefreshBuses(context.CaseConnection, c, {}, {}, model, prompt, error);
}

// The date boxes take the block's dates within the year's file period; a
// date they cannot take ends the replay: one outside that period, or the
// zero date of a block without "Start Date" or "End Date" (or with
// "DEFAULT" where the study file has no date), which lies before every
// period.
void TakeDates(const StudySettings& settings, int year, const AutoSettings& s, OleDateTime& start,
               OleDateTime& end) {
    start = s.startDate;
    end = s.endDate;
    YearSelection selection;
    std::string error;
    // Gives the first and last date of the year's file, against which both dates of the block are
    // checked.
    const bool known = SelectYear(settings, year, selection, error);
    for (const OleDateTime* d : {&start, &end}) {
        // Both limits belong to the period: with a file from 1/1/2030 to 12/31/2030 these two
        // dates pass and 12/31/2029 throws. The start is checked first, so it is the one named
        // when both are outside.
        if (known && (*d < selection.fileStart || *d > selection.fileEnd))
            throw std::runtime_error("The date " + FormatDateMDY(*d) + " lies outside " +
                                     FormatDateMDY(selection.fileStart) + " to " + FormatDateMDY(selection.fileEnd) +
                                     " of the year " + std::to_string(year) + ".");
        // Without a known period there are no limits to compare with, so just the zero date is
        // refused and other dates are taken as they are.
        if (!known && *d == OleDateTime())
            throw std::runtime_error("The date " + FormatDateMDY(*d) + " lies outside the period of the year " +
                                     std::to_string(year) + ".");
    }
}

// The case's holidays and peak hours, which the exports count with.
void LoadTimeOfUse(TimeOfUse& tou, AppContext& context) {
    tou.LoadHolidays(context.CaseConnection);
    tou.LoadSettings(context.CaseConnection);
}

// The block's own rows, in its order, each with its Plot mark; then, after
// an "ALL" item, every element of `available` as ">>" moves them, or the
// congested ones with the Plot mark "No".
void SelectRows(ElementListModel& model, std::vector<ElementRow> rows, std::vector<ElementRow> available = {},
                bool all = false) {
    // Each block row keeps its own Plot mark, wherever the sorted list puts it.
    std::vector<std::pair<std::vector<std::string>, bool>> marks;
    // The cells are copied here because the rows are moved into the model below, and they are the
    // key by which each row is found again.
    for (const auto& r : rows) marks.emplace_back(r.cells, Upper(r.plot) == "YES");
    // Counts the added rows, for the loop at the end that selects them.
    const std::size_t more = available.size();
    for (ElementRow& r : available) rows.push_back(std::move(r));
    model.SetAvailable(std::move(rows));
    // The position is looked up afresh for each mark, since the model may order its list
    // differently and a selection changes what is still available.
    for (const auto& mark : marks) {
        const auto& list = model.Available();
        const auto it =
            std::find_if(list.begin(), list.end(), [&mark](const ElementRow& a) { return a.cells == mark.first; });
        model.Select(static_cast<int>(it - list.begin()), mark.second);
    }
    if (all) {
        model.AddAll();
        return;
    }
    // Once the block's own rows are selected, the added rows are what is left. Each selection
    // takes the first one, and the next moves up to index 0: with 2 block rows and 3 congested
    // ones this runs 3 times.
    for (std::size_t i = 0; i < more; ++i) model.Select(0, false);
}

// A whole number as the replay reads one (halves to the even integer);
// false when the text is not a number.
bool WholeNumber(const std::string& text, long& value) {
    // The whole trimmed text has to be a number: "12 h", "NA" and an empty text fail, as do
    // infinite values and NaN, and `value` is then left untouched. In the default rounding mode
    // lrint turns "2.5" into 2 and "3.5" into 4.
    const std::string t = Trim(text);
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (t.empty() || end == t.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    value = std::lrint(v);
    return true;
}

// The block's step on the view of the year and the dates taken.
void RunOnView(const AutoSettings& s, AppContext& context, Prompt& prompt, ChartWindows& charts,
               const TimeOfUse& tou, const StudySettings& settings, const PlotOptions& options,
               const ElementListModel& model, int year, const OleDateTime& start, const OleDateTime& end,
               const std::function<void(const ViewState&, ViewServices&)>& step) {
    // The step is called before this function returns, so callers can hand over lambdas that
    // capture their locals by reference.
    const ViewState view{settings, options, model, year, start, end};
    ViewServices services{context, prompt, charts, tou, {}, {}, s.outputPath, {}};
    step(view, services);
}

// A "Monthly", "Yearly" or "Study" block through summary(monthly, study);
// any other kind writes nothing.
void RunSummary(const std::string& exportKind, const std::function<void(bool, bool)>& summary) {
    // Maps the export kind to two flags: monthly is (true, false), study is (false, true), and
    // yearly is the case with both off.
    if (exportKind == "Monthly") summary(true, false);
    else if (exportKind == "Yearly") summary(false, false);
    else if (exportKind == "Study") summary(false, true);
}

// The name is compared with case. An unknown type gives 0, and ReplayAggregate then relies on the
// null test of the looked-up kind to report it.
int AggregateCodeOf(const std::string& type) {
    for (const AggregateKind& k : AggregateKinds())
        if (type == k.name) return k.code;
    return 0;
}

// The whole replay of a bus, line, nomogram, interface, contingency, PAR or HVDC block. The kind's
// table supplies the texts and the congestion column, and the view functions of the kind do the
// output.
void ReplayElement(ElementKind kind, const AutoSettings& s, ReplayContext& replay, AppContext& context,
                   Prompt& prompt, ChartWindows& charts) {
    const KindReplay& k = ReplayOf(kind);
    Status(replay, k.status);
    // Checked before the study settings and the database are read, so a block without result files
    // costs nothing but this log line and does not throw.
    if (!CheckResultFiles(context, k.resultKind, prompt)) {
        replay.log.Line(std::string("Binary files for ") + k.logWord + " data do not exist. Output for " + k.logWord +
                        " cannot be completed.");
        return;
    }
    const StudySettings settings = StudySettings::Read(context.CasePath, kind);
    PlotOptions options(kind, settings.map, settings.TrialChoices());
    ElementListModel model(kind);
    TimeOfUse tou;
    LoadTimeOfUse(tou, context);
    const int year = s.year;  // the year list takes the block's number as it is, 0 included
    OleDateTime start, end;
    // Dates come before the list refresh, so a block with a date outside the period fails without
    // reading the hourly file's directory.
    TakeDates(settings, year, s, start, end);
    TakeOptions(s, options);
    // The items in order, each a row of the selection, until an "ALL" item
    // or, on the forms that list congestion hours, a "CONGESTED" item.
    std::vector<std::string> items = s.items;
    bool congested = false;
    // On kinds without a congestion column the word CONGESTED has no special meaning and is read
    // as an ordinary row.
    if (k.congestedColumn >= 0) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string first = Upper(SplitItem(items[i]).front());
            // An "ALL" item met first settles the matter: ItemRows stops there too, so a later
            // CONGESTED item has no effect.
            if (first == "ALL") break;
            if (first == "CONGESTED") {
                // Cuts the item and all that follow it: "7", "CONGESTED", "9" leaves "7" as a
                // named row plus the congested elements, and "9" is dropped. No "ALL" item can be
                // left in the list then, so `all` and `congested` are never both true.
                items.resize(i);
                congested = true;
                break;
            }
        }
    }
    bool all = false;
    std::vector<ElementRow> rows = ItemRows(kind, items, all);
    // Just these two cases need the element list of the hourly file. Rows that the block names
    // itself are taken as written, without a refresh.
    if (all || congested) {
        std::string error;
        if (!RefreshAll(kind, context, settings, year, options.trial, model, prompt, error)) {
            prompt.MessageBox(error);
            return;
        }
        if (all) {
            // Available() is copied into a by-value parameter, so SelectRows can replace the
            // model's list without losing the rows it is adding.
            SelectRows(model, std::move(rows), model.Available(), true);
        } else {
            std::vector<ElementRow> hit;
            for (const auto& r : model.Available()) {
                const std::string& t = r.cells[static_cast<std::size_t>(k.congestedColumn)];
                long hours = 0;
                // An "NA" cell, which the refresh leaves for the trial "All" or without a summary
                // file, is not a number and ends the block here; it does not count as zero hours.
                if (!WholeNumber(t, hours)) throw std::runtime_error("Congestion hours \"" + t + "\" is not a number.");
                // The test is made on the rounded value: "0.5" becomes 0 and is left out, "0.6"
                // becomes 1 and is kept.
                if (hours > 0) hit.push_back(ElementRow{r.cells, "No"});
            }
            // The block then writes nothing, the rows named before the CONGESTED item included.
            if (hit.empty()) {
                replay.log.Notice(k.noCongested);
                return;
            }
            SelectRows(model, std::move(rows), std::move(hit));
        }
    } else {
        SelectRows(model, std::move(rows));
    }
    // Bus blocks and exports other than plots do not read Show Limit, so its text matters just
    // here: an empty one throws, and "1.2" rounds to 1 and switches the limit on. Both flags are
    // set together.
    if (kind != ElementKind::Bus && s.exportKind == "Plot") {
        long limit = 0;
        if (!WholeNumber(s.showLimit, limit))
            throw std::runtime_error("Show Limit \"" + s.showLimit + "\" is not a whole number.");
        if (limit == 1) options.limit.enabled = options.limit.checked = true;
    }
    RunOnView(s, context, prompt, charts, tou, settings, options, model, year, start, end,
              [&](const ViewState& view, ViewServices& services) {
        if (kind == ElementKind::Line) {
            if (s.exportKind == "Plot") line_view::Plot(view, services);
            else if (s.exportKind == "Hourly") line_view::ExportHourly(view, services);
            else RunSummary(s.exportKind, [&](bool monthly, bool study) {
                line_view::ExportSummary(view, services, monthly, study);
            });
            return;
        }
        // Phase shifters and DC lines share one view; the kind within the model and options tells
        // them apart.
        if (kind == ElementKind::Shifter || kind == ElementKind::DCLine) {
            if (s.exportKind == "Plot") shifter_view::Plot(view, services);
            else if (s.exportKind == "Hourly") shifter_view::ExportHourly(view, services);
            else RunSummary(s.exportKind, [&](bool monthly, bool study) {
                shifter_view::ExportSummary(view, services, monthly, study);
            });
            return;
        }
        // Contingencies have monthly and yearly summaries but no study one, so RunSummary is not
        // used and a "Study" block writes nothing.
        if (kind == ElementKind::Contingency) {
            if (s.exportKind == "Plot") contingency_view::Plot(view, services);
            else if (s.exportKind == "Hourly") contingency_view::ExportHourly(view, services);
            else if (s.exportKind == "Monthly") contingency_view::ExportSummary(view, services, true);
            else if (s.exportKind == "Yearly") contingency_view::ExportSummary(view, services, false);
            return;
        }
        if (kind == ElementKind::Interface) {
            if (s.exportKind == "Plot") interface_view::Plot(view, services);
            else if (s.exportKind == "Hourly") interface_view::ExportHourly(view, services);
            else RunSummary(s.exportKind, [&](bool monthly, bool study) {
                interface_view::ExportSummary(view, services, monthly, study);
            });
            return;
        }
        if (kind == ElementKind::Nomogram) {
            if (s.exportKind == "Plot") nomogram_view::Plot(view, services);
            else if (s.exportKind == "Hourly") nomogram_view::ExportHourly(view, services);
            else RunSummary(s.exportKind, [&](bool monthly, bool study) {
                nomogram_view::ExportSummary(view, services, monthly, study);
            });
            return;
        }
        // Buses have no summary export: "Monthly", "Yearly" and "Study" end here without output.
        if (s.exportKind == "Plot") bus_view::Plot(view, services);
        else if (s.exportKind == "Hourly") bus_view::ExportHourly(view, services);
    });
}

}  // namespace

// Unlike ReplayElement this refreshes the list for every block, because an item names a unit by
// its first column alone and the rest of the row has to come from the list.
void ReplayGenerator(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                     ChartWindows& charts) {
    Status(replay, "Generator exporting ...");
    if (!CheckResultFiles(context, "Generator", prompt)) {
        replay.log.Line("Binary files for Generator data do not exist. Output for Generator cannot be completed.");
        return;
    }
    const StudySettings settings = StudySettings::Read(context.CasePath, ElementKind::Generator);
    PlotOptions options(ElementKind::Generator, GeneratorCaptions(), settings.TrialChoices());
    ElementListModel model(ElementKind::Generator);
    TimeOfUse tou;
    LoadTimeOfUse(tou, context);
    const int year = s.year;  // the year list takes the block's number as it is, 0 included
    OleDateTime start, end;
    TakeDates(settings, year, s, start, end);
    TakeOptions(s, options);
    std::string error;
    // The default filters put no condition on area or region, so units of the whole case can be
    // matched.
    if (!RefreshGenerators(context.CaseConnection, RefreshContext{settings, year, options.trial}, {}, {}, model,
                           prompt, error)) {
        prompt.MessageBox(error);
        return;
    }
    // Items are worked off in order: "ALL" adds the units still available and ends the loop, and a
    // name that is not in the list is passed over without a message.
    for (const std::string& item : s.items) {
        const std::vector<std::string> c = SplitItem(item);
        if (Upper(c.front()) == "ALL") {
            model.AddAll();
            break;
        }
        const auto& available = model.Available();
        // The name is compared trimmed but with case, and the first match wins. The loop is left
        // right after the selection, because that changes the list being walked.
        for (std::size_t i = 0; i < available.size(); ++i)
            if (Trim(available[i].cells.at(0)) == c.front()) {
                // The second field is the Plot mark: "Unit 5, Yes" is plotted, while "Unit 5"
                // alone is selected without the mark.
                model.Select(static_cast<int>(i), c.size() > 1 && Upper(c[1]) == "YES");
                break;
            }
    }
    RunOnView(s, context, prompt, charts, tou, settings, options, model, year, start, end,
              [&](const ViewState& view, ViewServices& services) {
        if (s.exportKind == "Plot") generator_view::Plot(view, services);
        else if (s.exportKind == "Hourly") generator_view::ExportHourly(view, services);
        else RunSummary(s.exportKind, [&](bool monthly, bool study) {
            generator_view::ExportSummary(view, services, monthly, study);
        });
    });
}

// One function serves the five aggregate block types; the block type itself picks the kind, and
// with it the result files, captions and list columns.
void ReplayAggregate(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                     ChartWindows& charts) {
    const std::string word = s.blockType;
    Status(replay, word + " exporting ...");
    const AggregateKind* kind = AggregateKindOf(AggregateCodeOf(word));
    // Tested before the first use of the kind, as the settings and the model below dereference it.
    if (!kind) {
        replay.log.Line("Unknown block type " + word + ".");
        return;
    }
    if (!CheckResultFiles(context, word, prompt)) {
        replay.log.Line("Binary files for " + word + " data do not exist. Output for " + word +
                        " cannot be completed.");
        return;
    }
    const StudySettings settings = StudySettings::Read(context.CasePath, *kind);
    PlotOptions options(ElementKind::Aggregate, AggregateCaptions(kind->code), settings.TrialChoices());
    ElementListModel model(*kind);
    TimeOfUse tou;
    LoadTimeOfUse(tou, context);
    const int year = s.year;  // the year list takes the block's number as it is, 0 included
    OleDateTime start, end;
    TakeDates(settings, year, s, start, end);
    TakeOptions(s, options);
    bool all = false;
    std::vector<ElementRow> rows = ItemRows(AggregateListColumns(*kind).size(), s.items, all);
    // The hourly file's directory is read for "ALL" alone; named rows go into the selection as
    // they stand. CONGESTED is not a special word here.
    if (all) {
        std::string error;
        if (!RefreshAggregates(RefreshContext{settings, year, options.trial}, model, error)) {
            prompt.MessageBox(error);
            return;
        }
        SelectRows(model, std::move(rows), model.Available(), true);
    } else {
        SelectRows(model, std::move(rows));
    }
    RunOnView(s, context, prompt, charts, tou, settings, options, model, year, start, end,
              [&](const ViewState& view, ViewServices& services) {
        // Aggregates have three more chart kinds than the other views, and the hourly export is
        // the one place where the block's exportAllTrials is passed on.
        if (s.exportKind == "Plot") aggregate_view::Plot(view, services);
        else if (s.exportKind == "Histogram") aggregate_view::PlotHistogram(view, services);
        else if (s.exportKind == "PlotStatistics") aggregate_view::PlotHourlyStatistics(view, services);
        else if (s.exportKind == "MCVariation") aggregate_view::PlotVariation(view, services);
        else if (s.exportKind == "Hourly")
            aggregate_view::ExportHourly(view, services, false, nullptr, s.exportAllTrials);
        else RunSummary(s.exportKind, [&](bool monthly, bool study) {
            aggregate_view::ExportSummary(view, services, monthly, study);
        });
    });
}

// This and the wrappers below fix the kind, so that each block type has a function of the one
// signature the step table holds.
void ReplayBus(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
               ChartWindows& charts) {
    ReplayElement(ElementKind::Bus, s, replay, context, prompt, charts);
}

void ReplayLine(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                ChartWindows& charts) {
    ReplayElement(ElementKind::Line, s, replay, context, prompt, charts);
}

void ReplayNomogram(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                    ChartWindows& charts) {
    ReplayElement(ElementKind::Nomogram, s, replay, context, prompt, charts);
}

void ReplayInterface(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                     ChartWindows& charts) {
    ReplayElement(ElementKind::Interface, s, replay, context, prompt, charts);
}

void ReplayContingency(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                       ChartWindows& charts) {
    ReplayElement(ElementKind::Contingency, s, replay, context, prompt, charts);
}

// "HVDC" means DC lines; any other block type, in the table just "PAR", means phase shifters.
void ReplayShifterOrDCLine(const AutoSettings& s, ReplayContext& replay, AppContext& context, Prompt& prompt,
                           ChartWindows& charts) {
    ReplayElement(s.blockType == "HVDC" ? ElementKind::DCLine : ElementKind::Shifter, s, replay, context, prompt,
                  charts);
}

// Wraps the reference in a shared pointer whose deleter does nothing, so the registered steps own
// no windows and must not run after `charts` is gone. logBoxes keeps its default.
void RegisterElementReplays(ReplayRegistry& registry, AppContext& context, Prompt& prompt, ChartWindows& charts) {
    // The caller keeps the windows alive.
    RegisterElementReplays(registry, context, prompt, std::shared_ptr<ChartWindows>(&charts, [](ChartWindows*) {}));
}

// The registered steps hold references to the context and the prompt, which must outlive the
// registry's use of them, and each keeps its own share of the chart windows.
void RegisterElementReplays(ReplayRegistry& registry, AppContext& context, Prompt& prompt,
                            std::shared_ptr<ChartWindows> charts, bool logBoxes) {
    using Step = void (*)(const AutoSettings&, ReplayContext&, AppContext&, Prompt&, ChartWindows&);
    // The names are the block types as the settings spell them. PAR and HVDC share a function, as
    // do the five aggregate types, and these functions read the block type again to tell which one
    // they serve.
    const std::pair<const char*, Step> steps[] = {
        {"BUS", ReplayBus},         {"TransmissionLine", ReplayLine}, {"Contingency", ReplayContingency},
        {"Interface", ReplayInterface}, {"Nomogram", ReplayNomogram},  {"PAR", ReplayShifterOrDCLine},
        {"HVDC", ReplayShifterOrDCLine}, {"Generator", ReplayGenerator}, {"Area", ReplayAggregate},
        {"PricingZone", ReplayAggregate}, {"Region", ReplayAggregate}, {"System", ReplayAggregate},
        {"Owner", ReplayAggregate}};
    // GSF blocks drive the GSF report, whose replay (app::RegisterGSFReplay
    // of the post-contingency library) replaces this step where it is
    // linked; without it each block says so in the log.
    registry.Register("GSF", [](const AutoSettings&, ReplayContext& r) {
        Status(r, "GSF exporting ...");
        r.log.Line("GSF output is not available in this build.");
    });
    // The step is copied into the lambda because the table is a local array that is gone when the
    // registry calls. The init capture is needed as C++17 does not let a lambda capture a
    // structured binding directly.
    for (const auto& [type, step] : steps)
        registry.Register(type, [&context, &prompt, charts, logBoxes, step = step](const AutoSettings& s,
                                                                                   ReplayContext& r) {
            // With somebody at the screen and logBoxes off, message boxes go to the real prompt.
            // Otherwise they would hold up the run, so they become log lines below.
            if (!logBoxes && !r.unattended) return step(s, r, context, prompt, *charts);
            ReplayLog& log = r.log;
            const std::string block = s.blockType;
            // A box text is logged after its block type, as in "Area block: <text>". This prompt
            // lives for one call of the step, so it may hold the log by reference.
            HeadlessPrompt boxes([&log, block](const std::string& text) { log.Line(block + " block: " + text); });
            step(s, r, context, boxes, *charts);
        });
}

}  // namespace tq::app
