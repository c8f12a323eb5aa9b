/*
 * Lets a case-management macro run off the GUI thread while the window it was started from stays
 * live. The registered service hands the macro to the host's RunOffGuiThread, giving it wrappers
 * that carry message boxes, pointer changes and the opening of Notepad over to the GUI thread. The
 * service's return value is the macro's own result, or 1 when the host refuses to start the run.
 */
#include "app/ui/scenario/CaseMngtMacroRun.h"

#include <optional>
#include <string>

#include "app/core/scenario/CaseMngtMacro.h"
#include "app/core/scenario/ScenarioEngines.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/GuiThreadHost.h"
#include "app/ui/shell/GuiThreadPrompt.h"

namespace tq::ui {

namespace {

// The macro's hourglass is over the main window alone: the boxes the tasks
// show keep the normal pointer.
class MacroHost : public GuiThreadHost {
public:
    explicit MacroHost(app::ShellHost& inner) : GuiThreadHost(inner), m_window(dynamic_cast<QWidget*>(&inner)) {}
    // The lambda captures busy by reference, so it has to run before SetBusy returns. A repeated
    // true replaces the held pointer object, and a false with none held does nothing.
    void SetBusy(bool busy) override {
        RunOnGuiThread([&] {
            if (busy)
                m_busy.emplace(m_window);
            else
                m_busy.reset();
        });
    }

private:
    QWidget* m_window;
    std::optional<WindowBusy> m_busy;
};

}  // namespace

void RegisterCaseMngtMacroRun(app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers) {
    openers.services.runCaseMngtMacro = [&context, &prompt](const std::string& macroFile, app::ShellHost& host) {
        long result = 1;
        GuiThreadPrompt workerPrompt(prompt);
        MacroHost workerHost(host);
        const bool ran = host.RunOffGuiThread([&] {
            result = app::RunCaseMngtMacro(macroFile, context, workerPrompt, app::MakeApplyScenario(context, workerPrompt),
                                           &workerHost, OpenInNotepadOnGuiThread);
        });
        if (!ran) {
            // The plain prompt serves here because no worker was started.
            prompt.MessageBox("Another run is going on. Case Management Macro can start when it has ended.",
                              app::MsgButtons::OK, app::MsgIcon::Information);
            return 1L;
        }
        return result;
    };
}

}  // namespace tq::ui
