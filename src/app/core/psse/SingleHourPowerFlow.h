// The engine's single-hour DC power flow of a finished run (run mode 3): the
// status file pre-written with 99, Tarvolen started with the hour, the year
// and the value counts of the hourly result records, and the status read
// after it ended. The snapshot export and the post-contingency run share it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tq::exchange {

struct ExchangeContext;
class ProgramRunner;

inline constexpr const char* kSingleHourStatusFile = "TQStatus_SingleHourPF.txt";

class SingleHourPowerFlow {
public:
    // programFolder: where Tarvolen is installed.
    SingleHourPowerFlow(ExchangeContext& context, ProgramRunner& runner, std::string programFolder);

    // [<programs>/Tarvolen, <case>/TQ Case Template.mdb, "3", hour, year,
    //  values per unit, values per area] (the counts from
    //  SimulationControl.txt; throws std::runtime_error naming it).
    std::vector<std::string> Argv(long hourOfYear, int year) const;

    enum class Outcome { Succeeded, Failed, NotStarted };
    // Writes 99 into TQStatus_SingleHourPF.txt (throws std::runtime_error
    // naming it when it cannot), runs the engine to its end and reads the
    // status: 0 succeeded; a status still at 99 is read again after a pause,
    // ten times at most. NotStarted with `error` when the counts cannot be
    // read or the engine cannot start.
    Outcome Run(long hourOfYear, int year, std::string& error);

    // The pause between two reads of a status still at 99 (default none).
    std::function<void()> pause;

private:
    ExchangeContext& m_context;
    ProgramRunner& m_runner;
    std::string m_programFolder;
};

}  // namespace tq::exchange
