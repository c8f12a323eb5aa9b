// The plot and hourly-export procedures of the network-element result
// views, shared by the forms and the macro replay: the hour-range reader
// (one read per hour record), the bus chart and the bus hourly exports (one
// variable in both layouts, several variables with the LMP breakdown).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/results/ElementListModel.h"
#include "app/core/results/PlotOptions.h"
#include "app/core/results/PlotRequest.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "common/OleDateTime.h"

namespace tq::app {

struct AppContext;
class HourglassOn;
class Prompt;
class TimeOfUse;

// What a view shows when a button is pressed.
struct ViewState {
    const StudySettings& settings;
    const PlotOptions& options;
    const ElementListModel& model;
    int year = 0;
    OleDateTime start, end;  // the two date boxes (dates only)
    // The year of the result file whose header the form read last, when
    // that is not `year` (a summary export reads every study year); 0: `year`.
    int fileYear = 0;
};

// What the procedures work with besides the view.
struct ViewServices {
    AppContext& context;
    Prompt& prompt;
    ChartWindows& charts;
    const TimeOfUse& timeOfUse;
    // Opens a finished export (OpenInExcel in the application); not called in
    // automatic output.
    std::function<void(const std::string& path)> openFile;
    // Progress of a reading loop: hours done of all.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    // Automatic output (the replay): the picture or export file, and no
    // dialog; empty in interactive use.
    std::string autoOutputPath;
    // The date and time text a recorded picture name is made of (empty: now).
    std::string now;
    // Moves the focus to the form's control of this name after a refusal
    // that names one (unset: the focus stays).
    std::function<void(const std::string& control)> focus;
    // The year of each result file whose header a procedure reads besides
    // the chosen year's (unset: not told).
    std::function<void(int year)> fileRead;
    // The hourglass on (true) and off: a plot or export holds it from its
    // recording block to its end (unset: none).
    std::function<void(bool)> hourglass;
    // The reading is over and its bar goes (unset: nothing to hide); an
    // export ended by a read error leaves its bar standing.
    std::function<void()> progressEnd;

    bool Automatic() const { return !autoOutputPath.empty(); }
};

// The present date and time as a recorded picture name takes it
// ("m/d/yyyy h:mm:ss").
std::string CurrentDateTimeText();

// Hours of a period, first and last day included.
std::int64_t PeriodHours(const OleDateTime& start, const OleDateTime& end);

// Reads `hours` consecutive hour records from `first`, each with one read,
// and hands every record (leading values included) to `visit` with its
// 0-based hour. False with `error` naming the file when a record is short.
bool ReadHourRange(const ResultFileAccess& file, std::int64_t first, std::int64_t hours,
                   const std::function<void(std::int64_t hour, const std::vector<float>& record)>& visit,
                   const std::function<void(std::int64_t, std::int64_t)>& progress, std::string& error);

// The first hour record of the view's period and trial in an open hourly
// file. False with `error` when the trial text is no number ("All").
bool FirstHourRecord(const ViewState& view, const ResultFileAccess& file, std::int64_t& first, std::string& error);

// Bus procedures (the "Bus" view).
namespace bus_view {

// "Plot": checks, the recording block, and the chart through
// services.charts. False when a check refused (its message shown) or the
// file could not be read (error shown).
bool Plot(const ViewState& view, ViewServices& services);
// "Hourly Export": one variable in the chosen layout, several variables
// through ExportHourlyVariables. The written path in `written` (empty when
// nothing was written).
bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written = nullptr);

// The chart request of a plot whose checks passed (no window shown).
bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error);

}  // namespace bus_view

// Line procedures (the "Transmission Line" view).
namespace line_view {

bool Plot(const ViewState& view, ViewServices& services);
bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error);
bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written = nullptr);
// "<FrBusID>_<ToBusID>_<CKT>" and "<FrBusName>_<ToBusName>_<CKT>" of a row.
std::string IdKey(const ElementRow& row);
std::string NameKey(const ElementRow& row);

}  // namespace line_view

// The month walk of the summary exports over one year's file part and one
// trial (1-based; records from the trial's first hour on): `hour` gets each
// hour record in order with its on-peak flag, `monthEnd` each month with
// its hours and on-peak hours. False with `error` when a record is short.
struct MonthWalk {
    std::function<void(const std::vector<float>& record, bool onPeak)> hour;
    std::function<void(int month, long hours, long onPeakHours)> monthEnd;
    // Hours read of the file's hours, after every hour (may be empty).
    std::function<void(std::int64_t done, std::int64_t total)> progress;
};
bool WalkMonths(const ResultFileAccess& file, int trial, const TimeOfUse& timeOfUse, const MonthWalk& walk,
                std::string& error);

// The heading of one summary section: nothing for a single trial, else the
// "Monte Carlo Simulation Draw #<i>" lines (after an empty line from the
// second trial on).
std::string DrawHeading(int trial, int trials);

namespace line_view {
// "Study Export" (study), "Monthly Export" (monthly) and "Yearly Export".
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study,
                   std::string* written = nullptr);
}  // namespace line_view

// Nomogram procedures (the "Nomogram" view): nomograms matched by name
// without case; value 4 of an hour is its limit.
namespace nomogram_view {
bool Plot(const ViewState& view, ViewServices& services);
bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error);
bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written = nullptr);
// "Study Export" (study), "Monthly Export" (monthly) and "Yearly Export";
// the study section is written by StudyOutput.
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study,
                   std::string* written = nullptr);
}  // namespace nomogram_view

// Phase shifter and DC line procedures (view.settings.kind Shifter or
// DCLine); lines matched by IDs and circuit without case.
namespace shifter_view {
bool Plot(const ViewState& view, ViewServices& services);
bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error);
bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written = nullptr);
// "Study Export" (study), "Monthly Export" (monthly) and "Yearly Export".
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study,
                   std::string* written = nullptr);
}  // namespace shifter_view

// Interface procedures (the "Transmission Interface" view): entries
// (interfaces and ramp pseudo-interfaces) matched by name without case.
// With Monte Carlo "All" the hourly export writes every trial's values and
// a "_Stat.csv" file of their statistics per hour.
namespace interface_view {
bool Plot(const ViewState& view, ViewServices& services);
bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error);
bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written = nullptr);
// "Study Export" (study), "Monthly Export" (monthly) and "Yearly Export";
// the study section is written by StudyOutput.
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, bool study,
                   std::string* written = nullptr);
}  // namespace interface_view

// Procedures of lines monitored under contingency (the "Monitored Line
// Under Contingency" view): rows matched by MonitoredLineKey.
namespace contingency_view {
bool Plot(const ViewState& view, ViewServices& services);
bool BuildPlot(const ViewState& view, PlotRequest& request, std::string& error);
bool ExportHourly(const ViewState& view, ViewServices& services, std::string* written = nullptr);
// "Monthly Export" (monthly) and "Yearly Export" of the chosen year.
bool ExportSummary(const ViewState& view, ViewServices& services, bool monthly, std::string* written = nullptr);
}  // namespace contingency_view

// Shared refusals: a checked variable the run did not record (its message
// shown), and trial "All" of a Monte Carlo run.
bool VariablesRecorded(const ViewState& view, Prompt& prompt);
bool AllTrials(const ViewState& view);

// The start of a summary export: `written` cleared, then a refusal when no
// row is chosen ("You must have at least one <word> in the selected <word>
// list to export!"). False when refused.
bool SummaryRowsChosen(const ViewState& view, Prompt& prompt, const std::string& word, std::string* written);

// Writes `text` to `path` (created or replaced). False with `error` naming
// the file.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

// The output file of an export: the automatic path, or the save dialog in
// the case folder with `proposedName`; nullopt when the dialog is cancelled.
std::optional<std::string> ChooseExportFile(const ViewState& view, ViewServices& services,
                                            const std::string& proposedName);

// Writes an export's text (a message says why when it cannot: the error's
// number and description, or with `descriptionAlone` its description), gives
// its path in `written` and opens it, except in automatic output.
bool FinishExport(const std::string& path, const std::string& text, ViewServices& services, std::string* written,
                  bool descriptionAlone = false);

// The same for an export under the hourglass: a message comes under it; a
// written file is opened after the bar is hidden and the pointer is back.
bool FinishExport(const std::string& path, const std::string& text, ViewServices& services, std::string* written,
                  HourglassOn& busy, bool descriptionAlone = false);

// An export's file is written: `written` gets its path, the bar goes, the
// pointer comes back, and the file opens except in automatic output.
void OpenWrittenExport(const std::string& path, ViewServices& services, std::string* written, HourglassOn& busy);

// The file of a summary export written section by section (a year's or a
// trial's): the first section creates it, each later one is added to what
// is there. A section that cannot be written shows "<failure>", a line
// break, "Err=" and the reason, and the export goes on with the next one.
class SummarySections {
public:
    SummarySections(std::string path, Prompt& prompt, std::string failure)
        : m_path(std::move(path)), m_prompt(prompt), m_failure(std::move(failure)) {}
    void Add(const std::string& section);
    // The end of the export: the file, when a section reached it, goes to
    // `written` and is opened (except in automatic output). True when every
    // section was written.
    bool Finish(ViewServices& services, std::string* written) const;

private:
    std::string m_path;
    Prompt& m_prompt;
    std::string m_failure;
    std::string m_text;  // what the file holds
    bool m_created = false, m_failed = false;
};

// Appends the view's block to an open recording.
void RecordView(const ViewState& view, ViewServices& services, const std::string& exportKind,
                const std::string& filePath);

}  // namespace tq::app
