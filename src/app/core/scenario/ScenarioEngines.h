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

DiffEngineFn MakeDiffEngine(AppContext& context, Prompt& prompt);
// progress: the engine's per-table texts (may be empty).
ApplyScenarioFn MakeApplyScenario(AppContext& context, Prompt& prompt,
                                  std::function<void(const std::string&)> progress = {});
CompareColumnsLoader MakeCompareLoader(AppContext& context);

}  // namespace tq::app
