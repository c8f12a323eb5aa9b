// Thermal units of each area aggregated into blocks by Selvane (mode 1), and
// the average cost of a unit at full output.
#pragma once

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "common/db/Connection.h"
#include "app/prompt/Prompt.h"

#include <functional>
#include <string>
#include <vector>

namespace tq::app::hydro {

// Runs the program with argv to its end: its exit code and what it printed.
struct ProgramEnd {
    bool started = false;
    int exitCode = -1;
    std::string output;
    std::string error;  // why it could not be started
};
using ProgramStarter = std::function<ProgramEnd(const std::vector<std::string>& argv)>;
// The real starter: ChildProcess, argv without a shell, no time-out.
ProgramEnd StartAndWait(const std::vector<std::string>& argv);

// Average cost ($/MWh) at full output; year picks the schedule rows of that
// year before those of year 0. A failure shows "CalcProdCost: " + why and
// returns what was computed so far; failed (when given) is then set.
float CalcProdCost(db::Connection& caseDb, long generatorKey, long fuelID, float capacity, int year,
                   Prompt& prompt, bool* failed = nullptr);

struct AggregationSettings {
    std::string caseFolder;       // ends with '/'
    std::string programPath;      // Selvane
    std::string numBlocksText;    // txtNumTHBlock
    int costYear = 0;
    int lookWaitMs = 1000;        // wait between the looks for the output file
    std::function<void(const std::string&)> log;  // the program's output
};

// The maximum number of blocks per area from txtNumTHBlock: a number,
// rounded to a whole one (a half to the even neighbour). Throws
// std::runtime_error for a text that is no number or a count beyond 16 bits.
long BlockCount(const std::string& text);

// Rebuilds the block list. Returns false after its message when the
// aggregation failed (the blocks read so far stay in blocks). An output file
// the program did not write ends the aggregation after its message too, but
// is no failure: the blocks read so far are the run's.
bool AggrgThermal(db::Connection& caseDb, const AggregationSettings& settings,
                  const ProgramStarter& start, Prompt& prompt, std::vector<ThermalBlock>& blocks);

}  // namespace tq::app::hydro
