/*
 * Fills the shell's service table with the scenario work that needs the application context and
 * the prompt.
 */
#include "app/core/allservices/AllServices.h"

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
    services.applyScenario = MakeApplyScenario(context, prompt);
    // The lambda holds context and prompt by reference, so both must outlive the services; the
    // scenario function is made anew for each macro run.
    services.runCaseMngtMacro = [&context, &prompt](const std::string& macroFile, ShellHost& host) {
        return RunCaseMngtMacro(macroFile, context, prompt, MakeApplyScenario(context, prompt), &host,
                                [](const std::string& path) { OpenInNotepad(path); });
    };
}

}  // namespace tq::app
