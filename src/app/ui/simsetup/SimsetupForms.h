// The simulation set-up and run forms of the desktop application: the
// configuration form with its setting dialogs, the run watched by a
// one-second timer, batch runs, the merge of distributed runs, the
// single-hour analytical tool, the hour converter and the Python command.
// Registered with the main window's form openers.
#pragma once

#include <memory>

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

class TarvolenWindow;

class SimsetupForms {
public:
    SimsetupForms(TarvolenWindow& window, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);
    ~SimsetupForms();
    SimsetupForms(const SimsetupForms&) = delete;
    SimsetupForms& operator=(const SimsetupForms&) = delete;

    // True while a run or a batch is going on.
    bool Running() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tq::ui
