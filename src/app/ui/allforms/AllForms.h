// Registers every form of the desktop application with the main window's
// form openers, so the menus open them. The program calls it once after the
// main window is made; tests call it on a window of their own.
#pragma once

#include <memory>

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

class TarvolenWindow;

// What the registration keeps alive (form hosts that hold state); keep it as
// long as the window.
class AllForms {
public:
    virtual ~AllForms() = default;
};

std::unique_ptr<AllForms> RegisterAllForms(TarvolenWindow& window, app::AppContext& context, app::Prompt& prompt,
                                           app::FormOpeners& openers);

// The command-line mode's macro replay (TQ "<case database>",1,<macro>):
// every block the desktop replays, the report blocks included, without a
// window.
void RegisterCommandLineForms(app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);

}  // namespace tq::ui
