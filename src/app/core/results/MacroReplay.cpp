#include "app/core/results/MacroReplay.h"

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

bool RunAutomaticOutput(AppContext& context, const ReplayRegistry& registry, const std::string& macroPath,
                        bool afterRun, const std::function<void(const std::string&, const std::string&)>& status) {
    struct AutoFlag {
        AppContext& c;
        explicit AutoFlag(AppContext& ctx) : c(ctx) { c.IsAutoOutput = true; }
        ~AutoFlag() { c.IsAutoOutput = false; }
    } flag(context);
    ReplayLog log(context.CasePath + "/" + kReplayLogName);
    ReplayContext replay{log, afterRun, status};
    MacroReader reader(context.CasePath);
    std::string error;
    const bool read = reader.ReadFile(macroPath, [&](const AutoSettings& s) {
        const ReplayStep* step = registry.Find(s.blockType);
        if (!step) {
            log.Line("Output for " + s.blockType + " is not available in this build.");
            return;
        }
        if (s.outputUnsafe) {
            log.Line("The output file " + s.outputPath + " of a " + s.blockType +
                     " block lies outside the case folder. Output for " + s.blockType + " is skipped.");
            return;
        }
        try {
            (*step)(s, replay);
        } catch (const std::exception& e) {
            log.Line("Output for " + s.blockType + " failed: " + e.what());
        }
    }, error);
    if (!read) log.Line(error);
    if (status) status("", "");
    return !log.Problems();
}

}  // namespace tq::app
