/*
 * Supports the reports made by Python scripts: it keeps the option in the case database, builds
 * the scripts' argument lists, writes request blocks and log entries, and runs a program to its
 * end. SummaryReportArgv and GenerationArgv return lists with the interpreter first, the form
 * RunScript starts. RunScript returns a count of seconds, the unit the elapsed-time texts take. No
 * state is kept between calls.
 */
#include "app/core/reports/ScriptReports.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app/core/results/MacroFormat.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/core/simsetup/SimsetupText.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

// Pads to at least two digits; larger numbers are written in full, so 100 hours show as "100".
// Expects zero or more.
std::string Two(long v) { return (v <= 9 ? "0" : "") + std::to_string(v); }

}  // namespace

// Has three results: no value when the parameter has no row, otherwise whether the option is on.
// SaveUsePythonOption depends on the first being distinct from false.
std::optional<bool> ReadUsePythonOption(db::Connection& db) {
    db::Statement st = db.Prepare("SELECT Value FROM SimulationControl WHERE ParameterID = ?");
    st.BindInt64(1, kGenerationParameterID);
    if (!st.Step()) return std::nullopt;
    // Ticked when the value is the number 1 ("1", "1.0", " 1"); Null or any
    // other value leaves the box unticked.
    if (st.IsNull(0)) return false;
    const std::optional<double> value = ParseNumber(st.GetText(0));
    return value && *value == 1.0;
}

void SaveUsePythonOption(db::Connection& db, bool use) {
    const char* value = use ? "1" : "0";
    // Tests whether the row exists, not whether the option is on: a stored "0" gives an optional
    // holding false, which still leads to the UPDATE.
    if (ReadUsePythonOption(db))
        db.Execute("UPDATE SimulationControl SET Value = ? WHERE ParameterID = ?",
                   {value, static_cast<std::int64_t>(kGenerationParameterID)});
    else
        db.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value, Comments) VALUES (?, ?, ?, ?)",
                   {static_cast<std::int64_t>(kGenerationParameterID), kGenerationParameterName, value,
                    kGenerationParameterName});
}

// For example, 3725 seconds give 1 hour, 125 / 60 = 2 minutes and 5 seconds: "01:02:05".
std::string ElapsedFields(long seconds) {
    return Two(seconds / 3600) + ":" + Two((seconds % 3600) / 60) + ":" + Two(seconds % 60);
}

std::string ProcessingText(long seconds) { return "Python processing for " + ElapsedFields(seconds); }
std::string SummaryFinishedText(long seconds) { return "Python finished in" + ElapsedFields(seconds) + "."; }
std::string GenerationFinishedText(long seconds) { return "Python finished in " + ElapsedFields(seconds) + "."; }

// The arguments are positional. The owners come last because their number varies; for the whole
// system the single word "SYSTEM" takes their place.
std::vector<std::string> SummaryReportArgv(const std::string& python, const std::string& appFolder,
                                           const std::string& casePath, const std::string& templatePath,
                                           const std::string& name, bool wholeSystem,
                                           const std::vector<std::string>& owners) {
    std::vector<std::string> argv = {python, appFolder + "/" + kSummaryScript, casePath, templatePath, name};
    if (wholeSystem)
        argv.push_back("SYSTEM");
    else
        argv.insert(argv.end(), owners.begin(), owners.end());
    return argv;
}

// Any scope other than the two named, "Whole System" included, becomes "Total".
std::string GenerationScopeWord(const std::string& scope) {
    if (scope == "Region Report") return "Region";
    if (scope == "Area Report") return "Area";
    return "Total";
}

std::vector<std::string> GenerationArgv(const std::string& python, const std::string& appFolder,
                                        const std::string& casePath, const std::string& name,
                                        const std::string& scope, const std::vector<std::string>& regions,
                                        const std::vector<std::string>& subtypes) {
    std::vector<std::string> argv = {python, appFolder + "/" + kGenerationScript, casePath, name,
                                     GenerationScopeWord(scope)};
    argv.insert(argv.end(), regions.begin(), regions.end());
    // Regions and subtypes both vary in number, so this word marks where one list ends. Regions A
    // and B with subtype C give "A B change C"; it is written even when there are no regions.
    argv.push_back("change");
    argv.insert(argv.end(), subtypes.begin(), subtypes.end());
    return argv;
}

void WriteSummaryBlock(std::ostream& out, const std::string& casePath, const std::string& trial, bool wholeSystem,
                       const std::string& name, const std::string& templateText,
                       const std::vector<std::string>& owners) {
    MacroWriter w(out);
    w.Line("<Summary Report Start>");
    w.KeyValue("Case", casePath);
    w.KeyValue("MC Trial", trial);
    w.KeyValue("Export", wholeSystem ? "Whole System" : "Owner Report");
    w.KeyValue("File Name", GetFileName(name));
    w.KeyValue("Template Name", templateText);
    w.KeyValue("Variable", "N/A");
    // The key is written once and each owner then adds a value of its own.
    w.Key("Item");
    if (wholeSystem)
        w.Value("N/A");
    else
        for (const auto& o : owners) w.Value(o);
    w.Line("<Summary Report End>");
    // Passes the finished block on at once instead of leaving it in the stream's buffer.
    out.flush();
}

void WriteGenerationBlock(std::ostream& out, const std::string& trial, const std::string& scope,
                          const std::vector<std::string>& regions, const std::string& name,
                          const std::vector<std::string>& subtypes) {
    MacroWriter w(out);
    w.Line("<GenerationBySubtype Start>");
    w.KeyValue("MC Trial", trial);
    w.KeyValue("Export", scope);
    w.Key("Variable");
    // The scope must match this text exactly; with any other scope the regions are listed.
    if (scope == "Whole System")
        w.Value("Whole System");
    else
        for (const auto& r : regions) w.Value(r);
    w.KeyValue("File Name", GetFileName(name));
    w.Key("Item");
    for (const auto& s : subtypes) w.Value(s);
    w.Line("<GenerationBySubtype End>");
    out.flush();
}

// Appends, so entries of earlier runs stay. Start and end lines are written together and carry the
// same date.
void AppendSummaryLog(const std::string& casePath, const std::string& message, const std::string& shortDate) {
    FileWriter log(casePath + "/" + kSummaryLogName, WriteMode::Append);
    log << " \r\n"
        << "----------------- Simulation started on " << shortDate << " ----------------------\r\n"
        << message << "\r\n"
        << "----------------- Simulation ended on " << shortDate << "  ----------------------\r\n";
}

// Returns the message to show, or an empty string when the name is acceptable. Two dots are
// refused anywhere, so "a..b" fails while "report.v2" passes.
std::string CheckPlainName(const std::string& name) {
    if (name.empty()) return "Please provide the file name.";
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos || name == ".")
        return "The file name \"" + name + "\" is not a plain file name inside the case folder.";
    return "";
}

// Blocks until the program ends and throws when it cannot be started. argv must not be empty,
// since its first element names the program in the error text.
long RunScript(ProgramLauncher& launcher, const std::vector<std::string>& argv, const std::function<void(long)>& tick,
               const std::function<void()>& pause, bool* waitFailed) {
    std::string error;
    std::unique_ptr<RunningProgram> program = launcher.Start(argv, error);
    if (!program) throw std::runtime_error(error.empty() ? "Cannot start " + argv.front() : error);
    long seconds = 0;
    int exitCode = 0;
    // Polls before the first wait, so a program that has already ended returns 0 seconds and
    // causes no tick.
    while (!program->Poll(exitCode)) {
        // The result counts turns of this loop and does not read a clock, so a pause supplied by
        // the caller should last about one second.
        if (pause)
            pause();
        else
            std::this_thread::sleep_for(std::chrono::seconds(1));
        ++seconds;
        if (tick) tick(seconds);
    }
    // Only a negative exit code counts as a failed wait; a positive code from the script itself is
    // not reported to the caller.
    if (waitFailed) *waitFailed = exitCode < 0;
    return seconds;
}

}  // namespace tq::app
