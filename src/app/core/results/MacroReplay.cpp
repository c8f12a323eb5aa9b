#include "app/core/results/MacroReplay.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseInputFiles.h"
#include "common/ReplaceFile.h"

namespace tq::app {

ReplayLog::ReplayLog(std::string path) : m_path(std::move(path)) {
    m_out.TryOpen(m_path, WriteMode::Truncate, m_openError);
}

void ReplayLog::Line(const std::string& text) {
    m_lines.push_back(text);
    if (m_out.is_open() && m_out) {
        m_out << text << "\r\n";
        m_out.flush();
    }
}

std::string OutsideOutputQuestion(const std::string& path, const std::string& caseFolder) {
    return "The recording writes " + path + " outside the case folder " + caseFolder +
           ".\r\nDo you want this replay to write its outputs outside the case folder?";
}

ReplayOutcome RunAutomaticOutput(AppContext& context, const ReplayRegistry& registry, const std::string& macroPath,
                                 bool afterRun,
                                 const std::function<void(const std::string&, const std::string&)>& status,
                                 bool unattended, const std::function<bool(const std::string& path)>& allowOutside) {
    struct AutoFlag {
        AppContext& c;
        explicit AutoFlag(AppContext& ctx) : c(ctx) { c.IsAutoOutput = true; }
        ~AutoFlag() { c.IsAutoOutput = false; }
    } flag(context);
    ReplayLog log(context.CasePath + "/" + kReplayLogName);
    ReplayOutcome outcome;
    // A log that cannot be opened (a link at its name, a second name of
    // another file) ends the replay before anything is written.
    if (!log.OpenError().empty()) {
        outcome.kind = ReplayOutcome::EndedEarly;
        outcome.error = log.OpenError();
        outcome.logPath = log.Path();
        return outcome;
    }
    // The label keeps the text of the block that was running when an
    // error ends the replay; a replay that reaches its end clears it.
    std::string lastLabel;
    const auto shown = [&status, &lastLabel](const std::string& panel, const std::string& label) {
        lastLabel = label;
        if (status) status(panel, label);
    };
    ReplayContext replay{log, afterRun, unattended, shown};
    MacroReader reader(context.CasePath, &registry.Values());
    // A step's error ends the replay; it carries the block's description.
    struct StepError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    std::string error;
    bool read = false;
    bool stepFailed = false;  // a step's error (already logged when unattended)
    std::optional<bool> outsideAllowed;  // asked once
    // Neither the macro nor its log may be the output of a block.
    const ProtectedFileScope macroHeld(macroPath);
    const ProtectedFileScope logHeld(log.Path());
    const auto skip = [&](const AutoSettings& s, const std::string& why) {
        const std::string line =
            (s.outputLine > 0 ? "Line " + std::to_string(s.outputLine) + " (@File Name): " : std::string()) + why +
            " Output for " + s.blockType + " is skipped.";
        log.Line(line);
        outcome.problems.push_back(line);
        ++outcome.skippedBlocks;
    };
    try {
        read = reader.ReadFile(macroPath, [&](const AutoSettings& s) {
            // A block of a type no step knows is read and dropped.
            const ReplayStep* step = registry.Find(s.blockType);
            if (!step) return;
            if (!s.outputProblem.empty()) return skip(s, s.outputProblem);
            if (s.outputOutside && allowOutside && !outsideAllowed) outsideAllowed = allowOutside(s.outputPath);
            const bool outsideConfirmed = s.outputOutside && outsideAllowed.value_or(false);
            if (s.outputUnsafe && !outsideConfirmed)
                return skip(s, "The output file " + s.outputPath + " of a " + s.blockType +
                                   " block lies outside the case folder.");
            // The output as it resolves (links followed): inside the case
            // folder or the confirmed one, and none of the case's own files
            // (those it reads and its logs included).
            // (A folder that does not exist is the step's error to report.)
            // The report by subtype names a plain file of the case folder.
            if (s.blockType == "GenerationBySubtype" && IsSafeFileNamePart(s.outputPath) &&
                IsCaseInputFile(context.CasePath + "/" + s.outputPath))
                return skip(s, "The output file \"" + ShownFileName(s.outputPath) +
                                   "\" is a file of the case and is not written over.");
            std::error_code ec;
            const std::filesystem::path folder = std::filesystem::path(s.outputPath).parent_path();
            if (!s.outputPath.empty() && s.blockType != "GenerationBySubtype" &&
                std::filesystem::is_directory(folder, ec)) {
                std::vector<std::string> folders{context.CasePath};
                if (outsideConfirmed) folders.push_back(folder.string());
                const std::string problem = NamedOutputProblem(s.outputPath, folders);
                if (!problem.empty()) return skip(s, problem);
            }
            replay.notCompleted.clear();
            try {
                (*step)(s, replay);
            } catch (const std::exception& e) {
                // The replay ends with the error's description alone and
                // the log as it stands; unattended, the log names the
                // failure and the outcome counts it.
                if (unattended) {
                    const std::string what = "Output for " + s.blockType + " failed: " + e.what();
                    log.Line(what);
                    outcome.problems.push_back(what);
                    ++outcome.failedBlocks;
                }
                throw StepError(e.what());
            }
            if (unattended && !replay.notCompleted.empty()) {
                outcome.problems.insert(outcome.problems.end(), replay.notCompleted.begin(),
                                        replay.notCompleted.end());
                ++outcome.failedBlocks;
            }
        }, error);
    } catch (const StepError& e) {
        error = e.what();
        stepFailed = true;
    }
    if (!read) {
        if (unattended && !stepFailed) log.Line(error);
        outcome.kind = ReplayOutcome::EndedEarly;
        outcome.error = error;
    } else if (log.Problems()) {
        outcome.kind = ReplayOutcome::Noted;
    }
    outcome.needsAttention = log.NeedsAttention();
    outcome.logPath = log.Path();
    if (status) status("", outcome.kind == ReplayOutcome::EndedEarly ? lastLabel : std::string());
    return outcome;
}

}  // namespace tq::app
