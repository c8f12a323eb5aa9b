// The AC post-contingency run of GO: the case's PSS/E records checked,
// ACPara.DAT (thirteen lines) and PostContList.DAT written, the engine's
// single-hour power flow of the hour, the version-26 RAW export PostCont.raw
// and the AC load flow Quarvin in its post-contingency mode, which writes
// PostContResults.bin and VLimitChk_Cont.DAT.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tq::exchange {
struct ExchangeContext;
class ProgramRunner;
}  // namespace tq::exchange

namespace tq::app {

class Prompt;
struct PostContSettings;

inline constexpr const char* kPostContListFile = "PostContList.DAT";
inline constexpr const char* kPostContRawFile = "PostCont.raw";
inline constexpr const char* kPostContVoltageFile = "VLimitChk_Cont.DAT";
inline constexpr const char* kPostContResultsFile = "PostContResults.bin";
inline constexpr const char* kQuarvinLogFile = "QuarvinLog.txt";

// [<programs>/Quarvin, <case>, <case>/PostCont.raw, "1", <case>/PostContList.DAT]
std::vector<std::string> QuarvinPostContArgv(const std::string& programsFolder, const std::string& caseFolder);

// When NT_GenInfo holds no row 0 with a value: the message, the Open dialog
// for the RAW file the case was built from and its records the case does
// not model stored. A cancelled dialog throws ("Cancel was selected.").
bool EnsurePSSERawCaseInfo(exchange::ExchangeContext& context, Prompt& prompt);

// The whole run; every stop shows its message through `prompt`. True when
// Quarvin ended with 0 and wrote both result files (the results of an
// earlier run are deleted first, so a failed run never leaves a stale one).
// hourglass(true) from the power flow on, hourglass(false) before any later
// message and at the end.
bool RunACPostContingency(exchange::ExchangeContext& context, exchange::ProgramRunner& runner, Prompt& prompt,
                          const std::string& programsFolder, const PostContSettings& settings,
                          const std::function<void(bool)>& hourglass = {});

}  // namespace tq::app
