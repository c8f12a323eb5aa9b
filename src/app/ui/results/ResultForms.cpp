#include "app/ui/results/ResultForms.h"

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"

namespace tq::ui {

void RegisterResultForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers) {
    (void)parent;
    (void)context;
    (void)prompt;
    (void)openers;
}

}  // namespace tq::ui
