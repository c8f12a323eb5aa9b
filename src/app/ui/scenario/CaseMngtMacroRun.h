// Database > Case Management Macro in the desktop application: the macro runs
// on a worker thread while the main window stays live.
#pragma once

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

// Registers the run of a case-management macro (ShellServices::
// runCaseMngtMacro) that the main window runs off its GUI thread: status
// panel 3 and the hourglass follow the tasks as they run, the window's
// commands are refused meanwhile, every box reaches the user through the GUI
// thread and the closing box comes once the tasks have ended and panel 3 and
// the hourglass are off. The macro's results are those of the headless run.
void RegisterCaseMngtMacroRun(app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);

}  // namespace tq::ui
