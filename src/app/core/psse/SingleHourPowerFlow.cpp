/*
 * Runs the engine for one hour and turns its status file into an outcome. Run writes 99 into that
 * file, has Argv build the command line, starts the program through the runner and then reads the
 * file back. The 99 marks a status not yet replaced, so it has to be written before the start;
 * otherwise a 0 left by an earlier run would be read as success.
 */
#include "app/core/psse/SingleHourPowerFlow.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/core/psse/ACLoadFlowStep.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/HourResults.h"
#include "app/schema/CaseSchema.h"
#include "common/OpenForReading.h"
#include "common/OpenForWriting.h"

namespace tq::exchange {

SingleHourPowerFlow::SingleHourPowerFlow(ExchangeContext& context, ProgramRunner& runner, std::string programFolder)
    : m_context(context), m_runner(runner), m_programFolder(std::move(programFolder)) {}

std::vector<std::string> SingleHourPowerFlow::Argv(long hourOfYear, int year) const {
    // Read anew on each call, so the counts handed to the engine are those of the case folder at
    // that moment.
    const HourRecordValueCounts counts = CheckedHourRecordValues(m_context.caseFolder);
    return {(std::filesystem::path(m_programFolder) / "Tarvolen").string(),
            m_context.CaseFile(schema::kCaseDatabaseName),
            "3",
            std::to_string(hourOfYear),
            std::to_string(year),
            std::to_string(counts.generator),
            std::to_string(counts.area)};
}

SingleHourPowerFlow::Outcome SingleHourPowerFlow::Run(long hourOfYear, int year, std::string& error) {
    const std::string statusPath = m_context.CaseFile(kSingleHourStatusFile);
    {
        // The inner block ends the writer's life before the engine starts, so the file is not held
        // open while the engine replaces the 99.
        FileWriter out(statusPath);
        out << "99";
        if (!out) throw std::runtime_error("Cannot write '" + statusPath + "'.");
    }
    // Counts that cannot be read end the run before the engine starts, as
    // an engine that cannot be started does.
    std::vector<std::string> argv;
    try {
        argv = Argv(hourOfYear, year);
    } catch (const std::exception& e) {
        error = e.what();
        return Outcome::NotStarted;
    }
    int exitCode = 0;
    if (!m_runner.Run(argv, exitCode, error)) return Outcome::NotStarted;
    // Up to eleven reads with ten pauses between them; the test on attempt below leaves out a
    // pause after the last read.
    for (int attempt = 0; attempt <= 10; ++attempt) {
        FileReader in(statusPath);
        if (!in) return Outcome::Failed;
        std::string text;
        std::getline(in, text);
        double code = 0;
        if (!TryParseNumber(text, code)) return Outcome::Failed;
        if (code == 0) return Outcome::Succeeded;
        if (code != 99) return Outcome::Failed;
        if (attempt < 10 && pause) pause();
    }
    return Outcome::Failed;
}

}  // namespace tq::exchange
