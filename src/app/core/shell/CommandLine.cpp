/*
 * Runs the program from one comma-separated line of text instead of a window. The text is split
 * into a case folder, a mode and an argument; the case database is then held and opened, and mode
 * "1" passes a recording file on to the replay service. Failures found on the way end in exit code
 * 1 with the reason in err.
 */
#include "app/core/shell/CommandLine.h"

#include <filesystem>

#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "common/CaseLock.h"
#include "common/TextCase.h"

namespace fs = std::filesystem;

namespace tq::app {

std::string JoinCommandLine(const std::vector<std::string>& args) {
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) text += ' ';
        text += args[i];
    }
    std::string out;
    for (char c : text)
        if (c != '"') out.push_back(c);
    return out;
}

bool IsCommandLineMode(const std::string& commandLine) { return !TrimWhitespace(commandLine).empty(); }

ParsedCommandLine ParseCommandLine(const std::string& commandLine) {
    // The quotes go before the split, so a comma inside a quoted path still ends the field. The
    // line "/p/Case1/Case.mdb",1,rec.txt gives caseFolder /p/Case1, mode 1 and argument rec.txt;
    // mode and argument stay empty when their fields are left out.
    std::vector<std::string> fields = SplitText(JoinCommandLine({commandLine}), ',');
    ParsedCommandLine parsed;
    const std::string file(TrimBlanks(fields[0]));
    std::string folder = GetFilePath(file);
    // GetFilePath keeps the closing slash, while CasePath is held without one: RunCommandLine adds
    // "/" itself.
    if (!folder.empty()) folder.pop_back();
    parsed.caseFolder = folder;
    if (fields.size() > 1) parsed.mode = std::string(TrimBlanks(fields[1]));
    if (fields.size() > 2) parsed.argument = std::string(TrimBlanks(fields[2]));
    return parsed;
}

int RunCommandLine(AppContext& context, Prompt& prompt, const ShellServices& services, const std::string& commandLine,
                   std::string& err) {
    const ParsedCommandLine parsed = ParseCommandLine(commandLine);
    // Set first, since the database path asked of the context next is that of this case.
    context.CasePath = parsed.caseFolder;
    const std::string database = context.CaseDatabasePath();
    // Held while the mode runs: never beside a study running on the case.
    CaseHold hold;
    // The set-up reports its own error; the case is opened after it.
    ShowingErrors(prompt, ErrorWording::NumberAndDescription, [&context] { InitApplication(context); });
    try {
        if (!fs::is_regular_file(database)) {
            err = "TQ: the case database " + database + " does not exist.";
            return 1;
        }
        std::string refusal;
        // The hold is taken before the database is opened, and its object lives outside this block
        // so that it covers the replay too.
        if (!hold.Take(database, "TQ in command-line mode", "TQ's command-line mode", refusal)) {
            err = "TQ: " + refusal;
            return 1;
        }
        context.CaseConnection.Open(database, db::OpenMode::ReadWrite);
    } catch (const std::exception& e) {
        err = "TQ: cannot open " + database + ": " + ErrorDescription(e);
        return 1;
    }
    // Any other mode, an empty one included, ends here with the case opened and nothing replayed.
    if (parsed.mode != "1") return 0;
    if (parsed.argument.empty()) {
        err = "TQ: mode 1 needs the output-recording file as the third field (" + database + ").";
        return 1;
    }
    std::string folder, file;
    // A name with a slash brings its own folder: out/rec.txt gives out/ and rec.txt, not a path
    // below the case folder.
    if (parsed.argument.find('/') != std::string::npos) {
        folder = GetFilePath(parsed.argument);
        file = GetFileName(parsed.argument);
    } else {
        folder = context.CasePath + "/";
        file = parsed.argument;
    }
    if (!services.runAutomaticOutput) {
        err = "TQ: Output recording is not available in this build (" + folder + file + ").";
        prompt.MessageBox("Output Recording is not available in this build.");
        return 1;
    }
    const ReplayOutcome outcome = services.runAutomaticOutput(folder, file, false, true);
    if (outcome.kind == ReplayOutcome::EndedEarly) {
        err = "TQ: the replay of " + folder + file + " ended early: " + outcome.error;
        for (const std::string& problem : outcome.problems) err += "\n" + problem;
        return 1;
    }
    // A replay that reached its end still gives 1 if a block was skipped or failed.
    if (outcome.skippedBlocks > 0 || outcome.failedBlocks > 0) {
        err = "TQ: the replay of " + folder + file + " skipped " + std::to_string(outcome.skippedBlocks) +
              " block(s) and " + std::to_string(outcome.failedBlocks) + " block(s) failed; see " + outcome.logPath +
              ".";
        for (const std::string& problem : outcome.problems) err += "\n" + problem;
        return 1;
    }
    return 0;
}

}  // namespace tq::app
