/*
 * Carries the settings of a replayed block over to the settings struct of its report and calls the
 * matching entry point. Each replay reports its status first, then makes its checks, fills the
 * struct and makes the call last, so a refused block never reaches the report. A refusal goes
 * through CannotComplete and returns normally, which lets the replay go on; an exception, from the
 * CRR date check or from a report, passes up to the caller. RegisterReportReplays ties the three
 * replays to their block names.
 */
#include "app/core/results/ReportReplays.h"

#include <filesystem>
#include <stdexcept>

#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"

#include "common/ReplaceFile.h"
#include "common/TextCase.h"

namespace tq::app {

namespace {

// The panel text is passed on only once a run has taken place (afterRun); before that the callback
// gets an empty panel text beside the label. Without a callback nothing happens.
void Status(ReplayContext& r, const std::string& panel, const std::string& label) {
    if (r.status) r.status(r.afterRun ? panel : std::string(), label);
}

// A block that cannot run: its log line, and the replay goes on; unattended
// (the command line, a batch run) the block counts as failed, so the replay
// does not end as a success.
void CannotComplete(ReplayContext& r, const std::string& text) {
    r.log.Line(text);
    r.notCompleted.push_back(text);
}

// Unattended: each box of the form becomes a log line naming the block.
ReplayBoxSink BoxSink(ReplayContext& r, const std::string& blockType) {
    if (!r.unattended) return {};
    // The sink holds a pointer to the context's log, so it must not be called after the
    // ReplayContext is gone. The block type is copied into it.
    ReplayLog* log = &r.log;
    return [log, blockType](const std::string& text) { log->Line(blockType + " block: " + text); };
}

}  // namespace

void ReplaySummaryReport(const AutoSettings& s, const ReportEntryPoints& reports, ReplayContext& replay) {
    Status(replay, "Summary report exporting ...", "Summary report exporting ...");
    // Calling an empty std::function would throw std::bad_function_call; testing it first turns
    // that into a log line.
    if (!reports.summaryReport) {
        return CannotComplete(replay,
                              "The Summary Report is not available in this build. Output for Summary cannot be completed.");
    }
    SummaryReportSettings r;
    r.logBox = BoxSink(replay, s.blockType);
    r.trial = s.mcTrial;
    r.templateDir = s.templateDir;
    r.fileName = GetFileName(s.outputPath);
    // Any other export kind leaves the struct's defaults standing, so it runs as a whole-system
    // report with no owners.
    if (s.exportKind == "Whole System") {
        r.wholeSystem = true;
    } else if (s.exportKind == "Owner Report") {
        r.wholeSystem = false;
        r.ownerReport = true;
        r.owners = s.items;
    }
    reports.summaryReport(r);
}

void ReplayGenerationBySubtype(const AutoSettings& s, const ReportEntryPoints& reports, const std::string& appFolder,
                               ReplayContext& replay) {
    Status(replay, "Generation By Subtype processing ...", "GenerationBySubType exporting ...");
    std::error_code ec;
    // With the error code the lookup does not throw: a folder that cannot be examined counts as
    // one without the script.
    if (!std::filesystem::exists(std::filesystem::path(appFolder) / "Trevasco.py", ec)) {
        return CannotComplete(replay, "Trevasco.py do not exist. Output for Generation By Subtype cannot be completed.");
    }
    const std::string& name = s.outputPath;
    // Here the block's output path must itself be a bare name; it is refused if it is not, rather
    // than cut down with GetFileName as the Summary block does.
    if (!IsSafeFileNamePart(name) || IsProtectedCaseFile(name)) {
        return CannotComplete(replay, "The file name \"" + ShownFileName(name) +
                                          "\" is not a plain file name. Output for Generation By Subtype cannot be "
                                          "completed.");
    }
    if (!reports.generationBySubtype) {
        return CannotComplete(replay,
                              "The Generation Report By Subtype is not available in this build. Output for Generation "
                              "By Subtype cannot be completed.");
    }
    GenerationBySubtypeSettings r;
    r.logBox = BoxSink(replay, s.blockType);
    r.trial = s.mcTrial;
    r.scope = s.exportKind;
    // A whole-system block may still carry variables; they are left out so that regions stays
    // empty for that scope.
    if (s.exportKind != "Whole System") r.regions = s.variables;
    r.generators = s.items;
    r.fileName = name;
    reports.generationBySubtype(r);
}

void ReplayCRR(const AutoSettings& s, const ReportEntryPoints& reports, ReplayContext& replay) {
    Status(replay, "CRR exporting ...", "CRR exporting ...");
    if (!reports.crr) {
        return CannotComplete(replay, "The CRR Report is not available in this build. Output for CRR cannot be completed.");
    }
    CRRReportSettings r;
    r.logBox = BoxSink(replay, s.blockType);
    r.simulatedLMP = s.simulatedLMP;
    r.externalLMP = s.externalLMP;
    // The report date boxes take no date before 1950: the zero date of a
    // block without "Start Date" or "End Date" ends the replay.
    for (const OleDateTime* d : {&s.startDate, &s.endDate})
        if (*d == OleDateTime())
            throw std::runtime_error("The date " + FormatDateMDY(*d) + " lies outside the report dates.");
    r.startDate = s.startDate;
    r.endDate = s.endDate;
    r.trial = s.mcTrial;
    r.daily = s.dailyReport;
    r.monthly = s.monthlyReport;
    r.quarterly = s.quarterlyReport;
    r.yearly = s.yearlyReport;
    // Each item is one row of comma-separated fields. A first field reading "all" in any letter
    // case, in any item, selects everything and ends the loop.
    for (const std::string& item : s.items) {
        std::vector<std::string> parts = SplitText(item, ',');
        if (!parts.empty() && ToUpperAscii(TrimCopy(parts.front())) == "ALL") {
            r.addAll = true;
            break;
        }
        for (std::string& p : parts) std::erase(p, '\t');
        r.rows.push_back(std::move(parts));
    }
    // Rows gathered before the "ALL" item are dropped: the items "A,B" and "ALL" give addAll with
    // no rows.
    if (r.addAll) r.rows.clear();
    r.action = s.exportKind;
    r.outputPath = s.outputPath;
    // This test follows the date check, so a block with a zero date throws even when its action
    // would run nothing.
    if (r.action != "CRR Report" && r.action != "CRR Optimization" && r.action != "Congestion Cost" &&
        r.action != "Allocate CRR")
        return;  // other values run nothing
    reports.crr(r);
}

// The lambdas keep their own copies of the entry points and the folder, so the registry may
// outlive the arguments. An entry point set in the caller's struct afterwards is not seen.
void RegisterReportReplays(ReplayRegistry& registry, ReportEntryPoints reports, std::string appFolder) {
    registry.Register("Summary", [reports](const AutoSettings& s, ReplayContext& r) {
        ReplaySummaryReport(s, reports, r);
    });
    registry.Register("GenerationBySubtype", [reports, appFolder](const AutoSettings& s, ReplayContext& r) {
        ReplayGenerationBySubtype(s, reports, appFolder, r);
    });
    registry.Register("CRR", [reports](const AutoSettings& s, ReplayContext& r) { ReplayCRR(s, reports, r); });
}

}  // namespace tq::app
