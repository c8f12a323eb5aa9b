// The AC step of an hour's RAW snapshot: the run parameters written to
// ACPara.DAT, the outside AC load flow (Quarvin) started on the RAW file, and
// the RAW file rewritten with its solution (bus voltages and angles, unit
// outputs; every other line as exported). Headless: the snapshot dialog
// drives it, tests give it a fake program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tq::exchange {

struct ExchangeContext;
struct RAWRecord;

}  // namespace tq::exchange

namespace tq::db {
class Connection;
}

namespace tq::exchange {

// Runs an outside program (argv, no shell) to its end.
class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // False with `error` when the program cannot be started.
    virtual bool Run(const std::vector<std::string>& argv, int& exitCode, std::string& error) = 0;
};

// The runner of the application: a child process waited for.
class ChildProcessRunner : public ProgramRunner {
public:
    bool Run(const std::vector<std::string>& argv, int& exitCode, std::string& error) override;
};

inline constexpr const char* kACParameterFile = "ACPara.DAT";
inline constexpr const char* kACSolutionFile = "ACSolution.DAT";
inline constexpr const char* kACRawFile = "ACRaw.raw";

struct ACBusSolution {
    std::int32_t bus = 0;
    float vm = 0, va = 0;
};
struct ACGeneratorSolution {
    std::int32_t bus = 0;
    std::string id;  // trimmed
    float p = 0, q = 0;
};

// Lines 9 to 13 of ACPara.DAT, written for the post-contingency run: the
// rating (1 RateA, 2 RateB, 3 RateC) and the texts of the form's boxes
// (trimmed when written).
struct ACContingencyParameters {
    int rating = 1;
    std::string multiplier = "1.0", threshold = "100", vmax = "1.10", vmin = "0.90";
};

// Writes ACPara.DAT at `path`, CR LF lines: MaxIteration to Tolerance from
// SimulationControl rows 901 to 908 (row 901 as stored, the others
// trimmed), then, when `contingency` is given, Rating,
// LineRatingMultiplier, OverloadThreshold, Vmax and Vmin. Throws
// std::runtime_error naming a missing row or the file.
void WriteACParameterFile(db::Connection& db, const std::string& path,
                          const ACContingencyParameters* contingency = nullptr);

class ACLoadFlowStep {
public:
    // programFolder: the folder of the installed programs (Quarvin lies there).
    ACLoadFlowStep(ExchangeContext& context, ProgramRunner& runner, std::string programFolder);

    // A pause after each look that misses the solution file (default: one second);
    // tests give one that returns at once.
    void SetPause(std::function<void()> pause) { m_pause = std::move(pause); }

    // Writes ACPara.DAT, deletes an old ACSolution.DAT, runs
    // Quarvin <case folder> <raw> 0 and looks for the solution up to five
    // times. True when ACSolution.DAT exists afterwards; errors show
    // "CallACPF=<description>" and give false. The caller's normal pointer
    // is back (pointerBack) before it returns and before its error box.
    bool CallACPF(const std::string& rawPath);
    std::function<void()> pointerBack;

    // Reads ACSolution.DAT (then deleted) and rewrites the RAW file through
    // ACRaw.raw, renamed over it. False when the RAW file does not exist
    // (nothing happens) or after an error ("ExportACPSSE:<description>"; the
    // RAW file keeps the DC snapshot).
    bool ExportACPSSE(const std::string& rawPath);

    // Fills the two solution lists from ACSolution.DAT and deletes it; an
    // error shows "ReadACSolution:<description>" and keeps what was read.
    void ReadACSolution();
    const std::vector<ACBusSolution>& BusSolution() const { return m_buses; }
    const std::vector<ACGeneratorSolution>& GeneratorSolution() const { return m_generators; }

    // The 1-based entry of records whose bus number (and, for a generator,
    // trimmed machine identifier) is the key, or 0. The search starts after
    // the entry found last and goes outward both ways around the list, so
    // that keys in file order are found at once.
    long FindRecord(const std::vector<RAWRecord>& records, bool generator, std::int32_t bus, const std::string& id);

private:
    ExchangeContext& m_context;
    ProgramRunner& m_runner;
    std::string m_programFolder;
    std::function<void()> m_pause;
    std::vector<ACBusSolution> m_buses;
    std::vector<ACGeneratorSolution> m_generators;
    long m_lastFound = 0;  // entry FindRecord found last, over sections and runs
};

}  // namespace tq::exchange
