// The command-line mode of TQ: `TQ "<file in the case folder>",<mode>,<argument>`
// opens the case and, with mode 1, replays an output-recording macro, then
// ends without a window.
#pragma once

#include <string>
#include <vector>

namespace tq::app {

struct AppContext;
class Prompt;
struct ShellServices;

// The program's arguments joined by blanks with every double quote removed;
// the command-line mode runs when this is not blank.
std::string JoinCommandLine(const std::vector<std::string>& args);
bool IsCommandLineMode(const std::string& commandLine);

struct ParsedCommandLine {
    std::string caseFolder;  // folder of field 1
    std::string mode;        // field 2, trimmed
    std::string argument;    // field 3, trimmed
};
ParsedCommandLine ParseCommandLine(const std::string& commandLine);

// Runs the mode: InitApplication, the case database opened (no lock test,
// no upgrade; the case is held while the mode runs, and refused with exit
// code 1 naming the holder when a study or another program holds it), and
// for mode 1 the replay of the macro (a bare file name is looked up in the
// case folder). Gives the exit code: 0 when the case
// opened (and the replay ran every block), else 1 with a line on err naming
// the file (a replay with a skipped or failed block ran the others).
int RunCommandLine(AppContext& context, Prompt& prompt, const ShellServices& services, const std::string& commandLine,
                   std::string& err);

}  // namespace tq::app
