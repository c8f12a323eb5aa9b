// One input of the replay fuzzer and of the replay table tests: the bytes are
// the output-recording macro of a small case (a case database, a two-bus
// hourly and summary result file and the study's SimulationControl.txt) and are replayed
// as the command line does (unattended, chart windows that only record).
// After the replay the case database must open with the dump it had, the
// case's own files must hold their bytes, nothing outside the case folder
// may have changed (a linked file and a linked folder point there), and the
// files the replay wrote are removed again; else std::logic_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core/shell/ShellHost.h"

namespace tq::app::testing {

struct ReplayInputResult {
    ReplayOutcome outcome;
    std::string log;                     // OutputRecording_Log.txt
    std::vector<std::string> written;    // files the replay added to the case folder (names)
};

// The case folder of the fuzz case (made on the first call).
std::string ReplayFuzzCaseFolder();
// Runs one macro; throws std::logic_error when the case or anything outside
// it changed.
ReplayInputResult RunReplayInput(const std::uint8_t* data, std::size_t size);
inline ReplayInputResult RunReplayInput(const std::string& macro) {
    return RunReplayInput(reinterpret_cast<const std::uint8_t*>(macro.data()), macro.size());
}

}  // namespace tq::app::testing
