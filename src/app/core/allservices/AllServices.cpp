#include "app/core/allservices/AllServices.h"

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"

namespace tq::app {

void RegisterAllServices(AppContext& context, Prompt& prompt, ShellServices& services) {
    // Each subsystem that provides a service adds its registration here.
    (void)context;
    (void)prompt;
    (void)services;
}

}  // namespace tq::app
