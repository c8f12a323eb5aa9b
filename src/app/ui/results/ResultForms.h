// The result-view forms of the desktop application, registered with the
// main window's form openers: the output recording form
// ("frmOutputRecording"). The chart windows are shown through
// QtChartWindows.
#pragma once

#include <memory>

class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
class ReplayRegistry;
}  // namespace tq::app

namespace tq::ui {

void RegisterResultForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);
// The same with the replay registry the macro replay uses (the report
// steps are added to it); the views of other forms register their block
// types in it too.
void RegisterResultForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers,
                         std::shared_ptr<app::ReplayRegistry> registry);

// The macro replay of the command line (TQ "<case database>",1,<macro>):
// the element steps with pictures drawn offscreen, and boxes written to the
// replay log. The registry it returns takes the report steps (until they are
// added, the report blocks log that their report is not available).
std::shared_ptr<app::ReplayRegistry> RegisterCommandLineReplay(app::AppContext& context, app::Prompt& prompt,
                                                               app::FormOpeners& openers);

}  // namespace tq::ui
