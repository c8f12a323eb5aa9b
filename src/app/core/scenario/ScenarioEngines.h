// The scenario engines as the dialogs call them: the difference engine, the
// application of a scenario and the column-compare metadata, each bound to
// the open case (logs in its folder, metadata of the per-user system
// database) and to a prompt for the engines' own messages.
#pragma once

#include <functional>
#include <string>

#include "app/core/scenario/CaseMngtMacro.h"
#include "app/core/scenario/DiffReview.h"
#include "app/core/scenario/ScenarioList.h"

namespace tq::app {

struct AppContext;
class Prompt;

struct ScenarioEnv;

// The engines' environment for the open case: the per-user system database
// when it exists (else the declared metadata), the case folder for the logs,
// the current user, the given progress callback and the engines' messages
// as exclamation boxes of prompt.
ScenarioEnv MakeScenarioEnv(AppContext& context, Prompt& prompt,
                            std::function<void(const std::string&)> progress = {});

// openLog shows DBCompareError_Log.txt when the two databases differ in
// tables or columns.
DiffEngineFn MakeDiffEngine(AppContext& context, Prompt& prompt,
                            std::function<void(const std::string&)> openLog = {});
// progress: the engine's per-table texts (may be empty).
ApplyScenarioFn MakeApplyScenario(AppContext& context, Prompt& prompt,
                                  std::function<void(const std::string&)> progress = {});
CompareColumnsLoader MakeCompareLoader(AppContext& context);

}  // namespace tq::app
