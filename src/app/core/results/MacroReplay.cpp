#include "app/core/results/MacroReplay.h"

#include <optional>
#include <stdexcept>

#include "app/core/shell/AppContext.h"

namespace tq::app {

ReplayLog::ReplayLog(std::string path) : m_path(std::move(path)), m_out(m_path, std::ios::binary | std::ios::trunc) {}

void ReplayLog::Line(const std::string& text) {
    m_lines.push_back(text);
    if (m_out) {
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
    ReplayContext replay{log, afterRun, unattended, status};
    MacroReader reader(context.CasePath);
    ReplayOutcome outcome;
    // A step's error ends the replay; it carries the block's description.
    struct StepError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    std::string error;
    bool read = false;
    std::optional<bool> outsideAllowed;  // asked once
    try {
        read = reader.ReadFile(macroPath, [&](const AutoSettings& s) {
            const ReplayStep* step = registry.Find(s.blockType);
            if (!step) {
                log.Line("Output for " + s.blockType + " is not available in this build.");
                return;
            }
            if (s.outputOutside && allowOutside && !outsideAllowed) outsideAllowed = allowOutside(s.outputPath);
            if (s.outputUnsafe && !(s.outputOutside && outsideAllowed.value_or(false))) {
                log.Line("The output file " + s.outputPath + " of a " + s.blockType +
                         " block lies outside the case folder. Output for " + s.blockType + " is skipped.");
                return;
            }
            try {
                (*step)(s, replay);
            } catch (const std::exception& e) {
                throw StepError("Output for " + s.blockType + " failed: " + e.what());
            }
        }, error);
    } catch (const StepError& e) {
        error = e.what();
    }
    if (!read) {
        log.Line(error);
        outcome.kind = ReplayOutcome::EndedEarly;
        outcome.error = error;
    } else if (log.Problems()) {
        outcome.kind = ReplayOutcome::Noted;
    }
    outcome.needsAttention = log.NeedsAttention();
    outcome.logPath = log.Path();
    if (status) status("", "");
    return outcome;
}

}  // namespace tq::app
