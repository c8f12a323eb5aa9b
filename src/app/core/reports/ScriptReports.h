// The two script-driven reports: the summary report (Marlowen.py) and the
// generation report by subtype (Trevasco.py). Here: their command lines
// (argv vectors, never a shell), elapsed-time texts, recording blocks, the
// summary report's log record and a run that polls the script once a
// second.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/db/Connection.h"

namespace tq::app {

class ProgramLauncher;

inline constexpr const char* kSummaryScript = "Marlowen.py";
inline constexpr const char* kGenerationScript = "Trevasco.py";
inline constexpr const char* kDefaultTemplate = "Report_Default_Template.xlsx";
inline constexpr const char* kSummaryLogName = "Summary Report_Log.txt";
inline constexpr int kGenerationParameterID = 112;
inline constexpr const char* kGenerationParameterName = "GenerationBySubtype Report If Use Python Script File";

// The generation report's "Use Python Script File" (SimulationControl row
// 112): nullopt when the case has no such row. Saving adds the row when it
// is missing; the form saves it at a run, never when it only opens.
std::optional<bool> ReadUsePythonOption(db::Connection& db);
void SaveUsePythonOption(db::Connection& db, bool use);

// "hh:mm:ss" of whole seconds (hours with all their digits above 99).
std::string ElapsedFields(long seconds);
std::string ProcessingText(long seconds);  // "Python processing for hh:mm:ss"
// The summary report writes no blank after "in", the generation report one.
std::string SummaryFinishedText(long seconds);
std::string GenerationFinishedText(long seconds);

// python <app>/Marlowen.py <case> <template> <name> then "SYSTEM" or the owners.
std::vector<std::string> SummaryReportArgv(const std::string& python, const std::string& appFolder,
                                           const std::string& casePath, const std::string& templatePath,
                                           const std::string& name, bool wholeSystem,
                                           const std::vector<std::string>& owners);
// python <app>/Trevasco.py <case> <name> Total|Region|Area <regions...> change <subtypes...>
std::vector<std::string> GenerationArgv(const std::string& python, const std::string& appFolder,
                                        const std::string& casePath, const std::string& name,
                                        const std::string& scope, const std::vector<std::string>& regions,
                                        const std::vector<std::string>& subtypes);
// "Total", "Region" or "Area" of a scope "Whole System", "Region Report", "Area Report".
std::string GenerationScopeWord(const std::string& scope);

void WriteSummaryBlock(std::ostream& out, const std::string& casePath, const std::string& trial, bool wholeSystem,
                       const std::string& name, const std::string& templateText,
                       const std::vector<std::string>& owners);
void WriteGenerationBlock(std::ostream& out, const std::string& trial, const std::string& scope,
                          const std::vector<std::string>& regions, const std::string& name,
                          const std::vector<std::string>& subtypes);

// Appends the four-line record of a failed automatic summary run.
void AppendSummaryLog(const std::string& casePath, const std::string& message, const std::string& shortDate);

// A report name typed or replayed must be a plain name: no folder parts, no
// "..", not empty. Returns the reason it is refused, "" when it is fine.
std::string CheckPlainName(const std::string& name);

// Runs a script to its end, calling `tick` after every second with the
// elapsed seconds (the caller shows the text and yields to the window
// system; `pause` sleeps one second, tests replace it). Returns the elapsed
// seconds; throws std::runtime_error when the program cannot be started.
// When the program could not be waited on (it ended with no exit status,
// code below 0) and `waitFailed` is given, *waitFailed is set.
long RunScript(ProgramLauncher& launcher, const std::vector<std::string>& argv,
               const std::function<void(long)>& tick, const std::function<void()>& pause,
               bool* waitFailed = nullptr);

}  // namespace tq::app
