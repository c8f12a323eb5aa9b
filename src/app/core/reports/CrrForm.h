// The CRR workbench's files and texts: the selection file (.SEL), the
// recording block, the default report file names, the trial list and the
// valuation run over the trials.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/reports/CrrValuation.h"

namespace tq::app {

inline constexpr const char* kCrrSelectionName = "PlotAndReport_Options_CRR.SEL";
inline constexpr const char* kCrrLogName = "OutputCRR_Log.txt";

// Writes the format line and one line per entry (the Hedge is not saved).
void WriteCrrSelectionFile(const std::string& path, const std::vector<CrrListEntry>& entries);
// Reads a selection file into `entries`, emptied once the file is open;
// throws std::runtime_error naming file and line of a record that is not
// six fields or whose ID is not a whole number (the records read before it
// stay in `entries`). Entries get the Hedge of their CRR (`hedgeOf`, by ID),
// else "Obligation".
void ReadCrrSelectionFile(const std::string& path, const std::function<std::string(std::int32_t)>& hedgeOf,
                          std::vector<CrrListEntry>& entries);

struct CrrBlock {
    bool simulated = true, external = false;
    std::string startDate, endDate, trial;
    CrrPeriod period = CrrPeriod::Daily;
    std::string exportCaption, fileName;
    std::vector<CrrListEntry> entries;
};
void WriteCrrBlock(std::ostream& out, const CrrBlock& block);

// "CRR_General_Daily_Report.csv" and the like.
std::string CrrDefaultFileName(const std::string& kind, CrrPeriod period);
// <folder>/<name without its last four characters>_<suffix>.<extension>
std::string AddFileSuffix(const std::string& path, const std::string& suffix);

// "1".."N", plus "All" for a Monte Carlo run of more than one trial.
std::vector<std::string> CrrTrialChoices(bool monteCarlo, int trials);
// The trials a run computes for the chosen text: 0 without Monte Carlo.
std::vector<int> CrrTrials(bool monteCarlo, const std::string& chosen, const std::vector<std::string>& choices);

struct CrrValuationRun {
    std::string casePath;
    std::vector<CrrListEntry> entries;
    OleDateTime reportStart, reportEnd;
    CrrPeriod period = CrrPeriod::Daily;
    bool applyReportDates = false;
    bool monteCarlo = false;
    std::vector<int> trials;
    bool allTrials = false;  // "All" chosen: the optimisation also compares the trials
    std::string outputPath;
    // "External Imported": the CRR Report values from the imported
    // pricing-node prices of the case folder instead of the result files.
    bool externalPrices = false;
    // Told, on the thread of the run, each time a trial's bus prices are
    // read with bus elements the bus file lacks (the log lines just written
    // to OutputCRR_Log.txt); may be empty.
    std::function<void(const std::vector<std::string>&)> busesMissing;
    // The optimisation tells each trial whose definitions fail: the
    // one-sink refusal, or the log lines of the missing definitions.
    std::function<void(const std::string& refusal, const std::vector<std::string>& log)> selectionFailed;
    // The hourglass on (true) from the step where the run first shows it
    // and off once the run's output is closed (or on its way out); may be
    // empty. Called on the thread of the run.
    std::function<void(bool)> hourglass;
};

// The definitions as a report reads them: OutputCRR_Log.txt is rewritten
// and gets the selection's log lines as they are found (a read that throws
// part-way leaves the lines found before).
CrrSelection ReadCrrSelectionForReport(db::Connection& db, const CrrValuationRun& run, const std::string& kind);
// Replaces OutputCRR_Log.txt of the case with `lines`.
void WriteCrrLog(const std::string& casePath, const std::vector<std::string>& lines);
// A trial's bus prices as the reports read them: the log is rewritten with
// `logAhead` and the bus elements the bus file lacks, and `busesMissing` is
// told of those. Returns the lines now in the log.
std::vector<std::string> ReadCrrBuses(CrrPrices& prices, CrrSelection& selection, const CrrValuationRun& run,
                                      int trial, std::vector<std::string> logAhead = {});

// Shown when "External Imported" is chosen and the case folder has no
// imported price database.
inline constexpr const char* kCrrNoExternalPrices =
    "Please import PNodes LMP first.\r\n'External_LMP.mdb' that saves imported LMP value of PNodes cannot be found.";
// True when the case folder holds the imported price database.
bool HasExternalPrices(const std::string& casePath);
// The imported price rows of a node and date (TotalLMP, Congestion in hour
// order) from the case folder's database; a node without a table, a name
// that cannot be a table, or a folder without the database gives none.
ExternalDayRows ExternalPriceRows(const std::string& casePath);

// The "CRR Report" run after its checks: reads the definitions (false with
// the log written to <case>/OutputCRR_Log.txt when a CRR is incomplete,
// `refusal` set), then prices and rows trial by trial into the output file.
// Throws std::runtime_error with the description on any other failure.
bool RunCrrValuation(db::Connection& db, const TimeOfUse& tou, const CrrValuationRun& run, std::string& refusal,
                     std::vector<std::string>& log, const std::function<void(const std::string&)>& status = {});

// The "Congestion Cost" run: main file at outputPath, the hourly detail
// file beside it and, with `pnodeFile`, the pricing-node file.
bool RunCongestionCost(db::Connection& db, const TimeOfUse& tou, const CrrValuationRun& run, bool pnodeFile,
                       std::string& refusal, std::vector<std::string>& log,
                       const std::function<void(const std::string&)>& status = {});

// The "Allocate CRR" run of the one selected CRR.
bool RunMwAllocation(db::Connection& db, const TimeOfUse& tou, const CrrValuationRun& run, std::string& refusal,
                     std::vector<std::string>& log, const std::function<void(const std::string&)>& status = {});

}  // namespace tq::app
