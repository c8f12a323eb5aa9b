#include "app/core/postcont/GSFReplay.h"

#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "app/core/postcont/GSFReport.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"

namespace tq::app {

namespace {

// The key of a recorded item line ("C3,101,North,...,Yes" once the reader
// has removed its tabs) and its report flag (the last field).
std::pair<std::string, bool> KeyAndFlag(const std::string& line) {
    const auto first = line.find(',');
    const auto last = line.rfind(',');
    auto trim = [](std::string t) {
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    };
    const std::string flag = last == std::string::npos ? std::string() : line.substr(last + 1);
    return {trim(line.substr(0, first)), trim(flag) == "Yes"};
}

}  // namespace

void ApplyGSFBlock(const AutoSettings& s, GSFReport& report) {
    const std::vector<std::string>* recorded[GSFReport::kLists] = {
        &s.constraintBranches, &s.constraintInterfaces, &s.constraintContingencies, &s.constraintNomograms,
        &s.injectionBuses,     &s.injectionDCLines,     &s.injectionShifters,       &s.injectionAreaLoads};
    for (int l = 0; l < GSFReport::kLists; ++l) {
        auto& items = report.lists[static_cast<std::size_t>(l)];
        std::unordered_map<std::string, std::size_t> byKey;
        for (std::size_t i = 0; i < items.size(); ++i) byKey.emplace(items[i].key, i);
        std::vector<GSFItem> taken;
        for (const std::string& line : *recorded[l]) {
            const auto [key, flag] = KeyAndFlag(line);
            const auto found = byKey.find(key);
            if (found == byKey.end())
                throw std::runtime_error("The recorded item '" + key + "' of '" + GSFReport::TabCaption(l) +
                                         "' is not in GSF.bin.");
            taken.push_back(items[found->second]);
            taken.back().report = flag;
        }
        items = std::move(taken);
    }
    // "Injections as Rows" as recorded; any other format, or none, puts the
    // constraints as rows.
    report.constraintsAsRows = s.reportingFormat != "Injections as Rows";
}

void ReplayGSF(const AutoSettings& s, AppContext& context, Prompt& prompt, ReplayContext& replay) {
    if (replay.status) replay.status(replay.afterRun ? "GSF exporting ..." : "", "GSF exporting ...");
    // The form's own boxes; unattended they are log lines and the block
    // counts as not completed.
    const auto box = [&](const std::string& text, MsgIcon icon, const std::string& title) {
        prompt.MessageBox(text, MsgButtons::OK, icon, title);
        if (replay.unattended) replay.notCompleted.push_back("GSF block: " + text);
    };
    // Every block loads GSF.bin as the form does when it opens.
    GSFReport report;
    const std::string loaded = report.Load(context.CaseConnection, context.CasePath);
    if (!loaded.empty()) return box(loaded, MsgIcon::None, {});
    // Only a "Report" block writes the report; another export writes nothing.
    if (s.exportKind != "Report") return;
    if (s.outputPath.empty()) {
        replay.log.Line("The GSF block names no output file.");
        return;
    }
    ApplyGSFBlock(s, report);
    if (const std::string stop = report.CheckFlags(); !stop.empty()) return box(stop, MsgIcon::Exclamation, {});
    std::string warning;
    try {
        warning = report.Write(s.outputPath, "Default");  // the block does not record the GSF selection
    } catch (const std::exception& e) {
        // The report's own error box; the replay goes on.
        return box("Error Occured. Err=" + ErrorDescription(e), MsgIcon::None, {});
    }
    if (!warning.empty()) prompt.MessageBox(warning, MsgButtons::OK, MsgIcon::Information, "Warning");
}

void RegisterGSFReplay(ReplayRegistry& registry, AppContext& context, Prompt& prompt, bool logBoxes) {
    registry.Register("GSF", [&context, &prompt, logBoxes](const AutoSettings& s, ReplayContext& r) {
        if (!logBoxes && !r.unattended) return ReplayGSF(s, context, prompt, r);
        ReplayLog& log = r.log;
        HeadlessPrompt boxes([&log](const std::string& text) { log.Line("GSF block: " + text); });
        ReplayGSF(s, context, boxes, r);
    });
}

}  // namespace tq::app
