// The result-view forms of the desktop application, registered with the
// main window's form openers: the output recording form
// ("frmOutputRecording"). The chart windows are shown through
// QtChartWindows.
#pragma once

class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

void RegisterResultForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);

}  // namespace tq::ui
