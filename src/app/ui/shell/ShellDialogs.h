// The shell's small forms, shown modally: each collects its fields and calls
// the headless logic that does the work.
#pragma once

#include <string>

class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class Tarvolen;
}  // namespace tq::app

namespace tq::ui {

void ShowWorkspaceNew(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
void ShowAssignProj(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
void ShowProjectNew(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
void ShowCaseNew(QWidget* parent, app::Tarvolen& window, const std::string& projectKey);
void ShowCreateRT(QWidget* parent, app::Tarvolen& window);
void ShowCaseDefinition(QWidget* parent, app::Tarvolen& window);
void ShowAbout(QWidget* parent, app::AppContext& context);

}  // namespace tq::ui
