// Case-management macros: the text file that lists case-creation and
// scenario-append tasks, its reader, the check of its tasks, the creation of
// a case from a task and the run of a whole file on the open case.
#pragma once

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tq::app {

struct AppContext;
class Prompt;
class ShellHost;

struct CaseMngtTask {
    std::string TaskKind;  // "CASE_CREATION", "SCENARIO_APPEND" or ""
    std::string TargetCaseName;
    std::string ProjectDbPath;
    std::string ReferenceCaseDbPath;
    std::string CaseCreator;
    std::string TargetCaseDbPath;
    std::vector<std::string> ScenarioPaths{std::string()};  // never empty
};

// A macro file that cannot be read; what() names the file (and line).
class MacroReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A path as a macro or a table stores it, with "\" or "/" between folders,
// given with "/".
std::string StoredPath(const std::string& text);

// The tasks of the file in order. Throws MacroReadError naming the file when
// it cannot be read or holds no complete block.
std::vector<CaseMngtTask> ReadCaseMngtMacro(const std::string& path);

// The case database a case-creation task makes: the folder of the project
// database + the case name + "/TQ Case Template.mdb".
std::string NewCaseDatabasePath(const CaseMngtTask& task);

// The findings of the check, one text per finding ("Task <i>: ..."), and the
// tasks that have one (0-based).
struct MacroCheck {
    std::vector<std::string> lines;  // findings, with "" after every task
    std::vector<std::size_t> failedTasks;
};
// Checks the tasks against the files and the registry: projects must be
// registered in the system database, references must be existing case
// databases, case names one folder name.
MacroCheck CheckCaseMngtMacro(const std::vector<CaseMngtTask>& tasks, AppContext& context);

// Makes the case of a case-creation task: its folder beside the project
// database, the reference case's *.dat and *.mdb (or the template), and the
// rows of the system and project Cases tables. Throws std::runtime_error on
// failure (nothing registered then).
void CreateCaseFromMacro(const CaseMngtTask& task, AppContext& context);

// The writers' layout: the two comment lines and the empty line, CRLF.
void WriteMacroHeader(std::ostream& out, const std::string& caseName, const std::string& projectName,
                      const std::string& createdTime);
void WriteCaseCreationBlock(std::ostream& out, const std::string& caseName, const std::string& projectDbPath,
                            const std::string& referenceDbPath, const std::string& creator,
                            const std::vector<std::string>& scenarios);
void WriteScenarioAppendBlock(std::ostream& out, const std::string& caseDbPath,
                              const std::vector<std::string>& scenarios);

// Applies one scenario database to a case database, writing its lines to
// the log; the number of errors.
using ApplyScenarioFn =
    std::function<long(const std::string& caseDatabase, const std::string& scenarioDatabase, std::ostream& log)>;

// Runs a macro on the open case (Database > Case Management Macro): read,
// check (findings in CaseManagementMacro_Log.txt of the case folder), then
// the tasks one after the other with CaseMngt_Log.txt. 0 when the run ended,
// 1 when reading or checking found errors. While the tasks run, host (when
// given) shows the task in status panel 3 with the hourglass on; both are
// off again before any closing box. openLog shows a log the user asked to
// open.
long RunCaseMngtMacro(const std::string& macroPath, AppContext& context, Prompt& prompt, const ApplyScenarioFn& apply,
                      ShellHost* host = nullptr, const std::function<void(const std::string&)>& openLog = {});

}  // namespace tq::app
