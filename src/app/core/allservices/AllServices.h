// Registers the headless work of every subsystem with the shell's services
// (ShellServices): the program calls it once, before either the command-line
// mode or the main window starts, so both have the same services.
#pragma once

namespace tq::app {

struct AppContext;
class Prompt;
struct ShellServices;

void RegisterAllServices(AppContext& context, Prompt& prompt, ShellServices& services);

}  // namespace tq::app
