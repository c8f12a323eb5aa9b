/*
 * Binds the engine functions to an application context and a prompt, so that dialogs can call them
 * as plain function objects. MakeScenarioEnv gathers what an engine needs; the difference and
 * apply wrappers build it anew at each call, while the compare loader reads its metadata once and
 * keeps it.
 */
#include "app/core/scenario/ScenarioEngines.h"

#include <filesystem>
#include <memory>

#include "app/core/scenario/DatabaseMngt.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"

namespace tq::app {

// The two message callbacks hold a reference to prompt, which must outlive the environment.
ScenarioEnv MakeScenarioEnv(AppContext& context, Prompt& prompt, std::function<void(const std::string&)> progress) {
    ScenarioEnv env;
    std::error_code ec;
    // The error_code form reports a failed file test as false instead of throwing; systemDatabase
    // then keeps its default.
    if (std::filesystem::is_regular_file(context.SystemDatabasePath(), ec)) env.systemDatabase = context.SystemDatabasePath();
    env.logFolder = context.CasePath;
    env.user = context.CurrentUser;
    env.progress = std::move(progress);
    env.message = [&prompt](const std::string& text) { prompt.MessageBox(text, MsgButtons::OK, MsgIcon::None); };
    env.warning = [&prompt](const std::string& text) { prompt.MessageBox(text, MsgButtons::OK, MsgIcon::Exclamation); };
    return env;
}

DiffEngineFn MakeDiffEngine(AppContext& context, Prompt& prompt, std::function<void(const std::string&)> openLog) {
    // Context and prompt are captured by reference and read at call time, so a case opened later
    // is the one used.
    return [&context, &prompt, openLog](const std::string& a, const std::string& b, const std::string& diff,
                                        const std::string& role,
                                        const std::function<void(const std::string&)>& progress) {
        ScenarioEnv env = MakeScenarioEnv(context, prompt, progress);
        env.openLog = openLog;
        return CreateDifferenceDatabase(a, b, diff, role, env);
    };
}

ApplyScenarioFn MakeApplyScenario(AppContext& context, Prompt& prompt, std::function<void(const std::string&)> progress) {
    return [&context, &prompt, progress](const std::string& caseDb, const std::string& scenario, std::ostream& log) {
        return ApplyScenario(caseDb, scenario, log, MakeScenarioEnv(context, prompt, progress));
    };
}

// The database path is settled when the loader is made, not at the first lookup.
CompareColumnsLoader MakeCompareLoader(AppContext& context) {
    std::error_code ec;
    const std::string system =
        std::filesystem::is_regular_file(context.SystemDatabasePath(), ec) ? context.SystemDatabasePath() : std::string();
    // Read at the first table asked for, then kept.
    auto metadata = std::make_shared<std::unique_ptr<ScenarioMetadata>>();
    // Copies of the loader share one metadata object through the shared pointer. If loading
    // throws, the pointer stays empty and the next call tries again.
    return [metadata, system](const std::string& table) {
        if (!*metadata) *metadata = std::make_unique<ScenarioMetadata>(ScenarioMetadata::Load(system));
        const ColumnCompareInfo info = (*metadata)->LoadColumnCompare(table);
        // Filled by position: compareColumns becomes identity, compareTypes its types, and
        // keyColumns the value columns.
        return CompareColumns{info.compareColumns, info.compareTypes, info.keyColumns};
    };
}

}  // namespace tq::app
