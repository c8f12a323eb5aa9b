// The single-hour post-contingency run: the numbers the form passes, the
// counters of the hourly result records, the engine's argv (run mode 1),
// its status file and the results workbook read from PostContResults.bin.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/simsetup/HourConverter.h"

namespace tq::db {
class Connection;
}

namespace tq::exchange {
class ReportWorkbook;
}

namespace tq::app {

struct AppContext;
class ProgramLauncher;
class RunningProgram;

// The hour the form starts on: 12:00 AM of the "Simulation Start Date" of
// SimulationControl; nullopt when the row is missing or holds no date (the
// form then shows no date rather than one the case does not hold). False
// after "Simulation Control Table is empty." in message.
bool PostContStartHour(tq::db::Connection& db, std::optional<ClockHour>& start, std::string& message);

// What the form's boxes hold.
struct PostContSettings {
    int year = 0;
    long hour = 0;    // hour of the year, 1-based
    int rating = 1;   // 1 RateA, 2 RateB, 3 RateC
    std::string multiplier = "1.0", threshold = "100", vmax = "1.10", vmin = "0.90";
    bool ac = false;
};

// "" when every box a run reads holds a number, else the message naming
// the first one that does not ("Line Rating Multiplier", "Overload
// Threshold (%)", and for AC "Vmax" and "Vmin").
std::string CheckPostContBoxes(const PostContSettings& s);

// Values per generator record and per area/zone/region/system record of
// the hourly result files, from SimulationControl.txt of the case folder.
// A flag value shorter than 26 (28) digits or holding another character is
// an error naming SimulationControl.txt (std::runtime_error).
struct HourRecordCounts {
    int generator = 0;
    int arz = 0;
};
HourRecordCounts CountHourRecordValues(const std::string& caseFolder);

// [<programs>/Tarvolen, <case>/TQ Case Template.mdb, "1", hour, year,
//  rating, multiplier, threshold, g, z]
std::vector<std::string> DCPostContArgv(const std::string& programsFolder, const std::string& caseFolder,
                                        const PostContSettings& s, const HourRecordCounts& counts);

// Deletes the status file TQStatus_PostCont.txt of the case folder when
// present (before a DC or an AC run).
void RemovePostContStatus(const std::string& caseFolder);

// The engine's mode-1 run, advanced by the window's one-second tick.
class DCPostContRun {
public:
    // Deletes TQStatus_PostCont.txt and starts the engine; false with error
    // set when it cannot start.
    bool Start(ProgramLauncher& launcher, const std::vector<std::string>& argv, const std::string& caseFolder,
               std::string& error);
    // One poll of the engine (at the start, then once a second): true while
    // it runs, status then "Simulation has been running for <n> seconds"
    // (n counting the polls from 0); false once it has ended, status empty.
    bool Tick(std::string& status);
    bool Running() const { return m_program != nullptr; }

private:
    std::unique_ptr<RunningProgram> m_program;
    long m_seconds = 0;
};

// After the run: true when TQStatus_PostCont.txt holds 0.
bool PostContSucceeded(const std::string& caseFolder);
// "Simulation successfully completed on <date> at <time>." or "Simulation
// failed on <date> at <time>." for the current local time.
std::string PostContOutcomeMessage(bool succeeded);

// The AC run's list of circuits to trip, PostContList.DAT: one CR LF line
// "<ContingencyID>,<FromBus>,<ToBus>,<CktID>" per opened circuit (Operation
// false; the AC program only opens circuits) of every active event, grouped
// by event. Writes nothing and returns 0 when there is none; else the
// number of lines. Throws std::runtime_error naming the file when it cannot
// be written.
int WritePostContList(tq::db::Connection& db, const std::string& path);

// The results of PostContResults.bin.
struct PostContLine {
    std::int32_t branchId = 0, fromBus = 0, toBus = 0;
    std::string fromName, toName, ckt;
    double fromKV = 0, toKV = 0, loading = 0, flow = 0, distribution = 0;
};
struct PostContResultItem {
    bool unit = false;
    std::int32_t id = 0, from = 0, to = 0;
    std::string ckt;
};
struct PostContEventResult {
    std::int32_t id = 0;
    std::string name, description, territory;
    double frequency = 0, duration = 0;
    std::int32_t islands = 0;
    double system[4] = {0, 0, 0, 0};
    std::vector<PostContResultItem> items;
    std::vector<PostContLine> lines;
};
// Throws std::runtime_error naming the file and what is wrong.
std::vector<PostContEventResult> ReadPostContResults(const std::string& path);
// The workbook of the results (see below; include ReportWorkbook.h).
exchange::ReportWorkbook PostContWorkbook(const std::string& resultsPath, const std::string& voltagePath);
// Writes the workbook (sheets "Events", "Overloads" and, when the voltage
// file exists, "Voltages") to xlsxPath.
void WritePostContWorkbook(const std::string& resultsPath, const std::string& voltagePath,
                           const std::string& xlsxPath);

}  // namespace tq::app
