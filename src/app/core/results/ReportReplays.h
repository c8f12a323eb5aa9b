// The replay steps of the report blocks ("Summary", "GenerationBySubtype",
// "CRR"): each fills the settings of its report's entry point from the
// block. The report forms provide the entry points; until they are
// registered a replay logs that the report is not available. A block that
// cannot run (no entry point, no script, a name that is not a plain file
// name) is a log line, or, in an unattended replay, a failed block.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/results/MacroReplay.h"

namespace tq::app {

// In an unattended replay (batch runs, the command line) the report form's
// boxes go to the replay log through `logBox` and its questions are
// answered No; empty: the form shows them.
using ReplayBoxSink = std::function<void(const std::string&)>;

struct SummaryReportSettings {
    std::string trial;
    std::string templateDir;
    std::string fileName;  // workbook name in the case folder, without extension
    bool wholeSystem = true;
    bool ownerReport = false;
    std::vector<std::string> owners;  // owner report: the owners chosen
    ReplayBoxSink logBox;
};

struct GenerationBySubtypeSettings {
    std::string trial;
    std::string scope;                 // "Whole System", "Region Report" or "Area Report"
    std::vector<std::string> regions;  // regions or areas chosen (not for "Whole System")
    std::vector<std::string> generators;
    std::string fileName;  // a plain file name
    ReplayBoxSink logBox;
};

struct CRRReportSettings {
    bool simulatedLMP = false, externalLMP = false;
    OleDateTime startDate, endDate;
    std::string trial;
    bool daily = false, monthly = false, quarterly = false, yearly = false;
    bool addAll = false;                          // ">>" of the right list
    std::vector<std::vector<std::string>> rows;   // right-list rows when not all
    std::string action;  // "CRR Report", "CRR Optimization", "Congestion Cost", "Allocate CRR"
    std::string outputPath;  // the block's resolved "File Name"
    ReplayBoxSink logBox;
};

// Entry points of the report forms; each throws std::runtime_error on failure.
struct ReportEntryPoints {
    std::function<void(const SummaryReportSettings&)> summaryReport;
    std::function<void(const GenerationBySubtypeSettings&)> generationBySubtype;
    std::function<void(const CRRReportSettings&)> crr;
};

void ReplaySummaryReport(const AutoSettings& s, const ReportEntryPoints& reports, ReplayContext& replay);
// `appFolder` is where Trevasco.py must lie.
void ReplayGenerationBySubtype(const AutoSettings& s, const ReportEntryPoints& reports, const std::string& appFolder,
                               ReplayContext& replay);
void ReplayCRR(const AutoSettings& s, const ReportEntryPoints& reports, ReplayContext& replay);

// Registers the three under "Summary", "GenerationBySubtype" and "CRR".
void RegisterReportReplays(ReplayRegistry& registry, ReportEntryPoints reports, std::string appFolder);

}  // namespace tq::app
