// The shell's small forms, shown modally: each collects its fields and calls
// the headless logic that does the work.
#pragma once

#include <QApplication>

#include <memory>
#include <string>
#include <utility>

class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class Tarvolen;
}  // namespace tq::app

namespace tq::ui {

// The hourglass for the life of the guard, restored on every way out
// (normal end, early return, exception).
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Loads (builds) a form under the hourglass; the caller shows it with the
// normal pointer.
template <class Form, class... Args>
std::unique_ptr<Form> LoadBusy(Args&&... args) {
    const BusyCursor busy;
    return std::make_unique<Form>(std::forward<Args>(args)...);
}

void ShowWorkspaceNew(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
void ShowAssignProj(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
void ShowProjectNew(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
void ShowCaseNew(QWidget* parent, app::Tarvolen& window, const std::string& projectKey);
void ShowCreateRT(QWidget* parent, app::Tarvolen& window);
void ShowCaseDefinition(QWidget* parent, app::Tarvolen& window);
void ShowAbout(QWidget* parent, app::AppContext& context);

}  // namespace tq::ui
