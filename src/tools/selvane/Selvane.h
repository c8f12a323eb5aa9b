// The coordination program. Command line: <case folder> <mode> <blocks>
// <flag>. Mode 1 forms at most <blocks> thermal blocks from
// "AggragThermal_HYLT.DAT" into "AggrgedTH_HYST.DAT"; mode 0 reads the
// control and input files, solves one scheduling LP and writes
// "Selvane_Solution.csv". Only files of the case folder are read or written.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tq::selvane {

// A bad input: the message names the file and, where there is one, the line.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ThermalUnit {
    double Capacity = 0;  // MW
    double CF = 0;        // percent
    double Cost = 0;      // $/MWh
};

struct FormedBlock {
    double Capacity = 0;  // derated MW
    double Cost = 0;      // capacity-weighted mean cost
};

// Units sorted by cost (input order on ties), split into at most maxBlocks
// consecutive groups of near-equal derated capacity.
std::vector<FormedBlock> FormBlocks(const std::vector<ThermalUnit>& units, int maxBlocks);

struct ScheduleResult {
    double Objective = 0;
    std::string SolutionText;  // "Selvane_Solution.csv"
};

// Reads every input file of the folder (ending with '/') and solves.
// Throws InputError on bad input, std::runtime_error when the LP fails.
ScheduleResult SolveSchedule(const std::string& folder);

// The whole program: 0 on success, 1 with one line on err otherwise.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tq::selvane
