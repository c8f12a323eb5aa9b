#include "app/core/allservices/AllServices.h"

#include "app/core/scenario/DatabaseMngt.h"
#include "app/core/scenario/ScenarioEngines.h"
#include "app/core/shell/PublicText.h"

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"

namespace tq::app {

void RegisterAllServices(AppContext& context, Prompt& prompt, ShellServices& services) {
    // Each subsystem that provides a service adds its registration here.
    (void)context;
    (void)prompt;
    (void)services;
    services.applyScenario = [&context, &prompt](const std::string& caseDb, const std::string& scenarioDb,
                                                 std::ostream& log) {
        ScenarioEnv env{context.SystemDatabasePath(), context.CasePath, context.CurrentUser, {}, {}};
        env.message = [&prompt](const std::string& text) { prompt.MessageBox(text, MsgButtons::OK, MsgIcon::Exclamation); };
        return ApplyScenario(caseDb, scenarioDb, log, env);
    };
    services.runCaseMngtMacro = [&context, &prompt](const std::string& macroFile) {
        return RunCaseMngtMacro(macroFile, context, prompt, MakeApplyScenario(context, prompt), {},
                                [](const std::string& path) { OpenInNotepad(path); });
    };
}

}  // namespace tq::app
