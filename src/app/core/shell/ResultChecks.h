// Whether the open case's last run succeeded, whether the result files a
// form needs are there, and how the run was configured (from the case
// folder's SimulationControl.txt).
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace tq::app {

struct AppContext;
class Prompt;

// The success test: TQStatus.txt exists, is not empty, begins with the
// 4-byte integer 0, and SimulationControl.txt lies beside it. folder ""
// means the case folder (CasePath).
bool IsSimulationSuccessful(const AppContext& context, const std::string& folder);
bool IsSimulationSuccessfulIn(const std::string& folder);

// The result files of a kind ("Bus", "Area", ...) for every study year.
// Sets SaveGeneratorKey. Shows its own message and gives false when
// SimulationControl.txt or a file is missing.
bool CheckResultFiles(AppContext& context, const std::string& kind, Prompt& prompt);
// The file names CheckResultFiles needs, in order.
std::vector<std::string> RequiredResultFiles(const std::string& kind, int startYear, int endYear, bool monteCarlo);
// Sets SaveGeneratorKey from folder's SimulationControl.txt; false with the
// message when the file is missing.
bool ReadSaveGenKeyOption(AppContext& context, const std::string& caseFolder, Prompt& prompt);
// The six int32 of a result file's date header at the stream's position.
// Throws std::runtime_error when the stream ends first.
std::array<std::int32_t, 6> ReadResultHeader(std::istream& in);
// 0 the hour can be analysed; 1 outside the simulated period; 2 the
// generation, maintenance or commitment flags are not recorded; 3 an error
// (shown as "Error Occured. Err=" + description).
int CheckSnapshotHour(const AppContext& context, int year, long hourOfYear, Prompt& prompt);

// One line of SimulationControl.txt: the quoted name, then the value.
struct ControlLine {
    std::string name;
    std::string value;
};
bool ParseControlLine(const std::string& line, ControlLine& out);

}  // namespace tq::app
