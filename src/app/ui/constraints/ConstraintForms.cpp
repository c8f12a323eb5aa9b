/*
 * Ties form names to openers that build a constraint editor on demand and run it modally.
 * Registering constructs no form; an opener makes its form when it is called and destroys it when
 * the dialog closes. The openers hold references to the context and the prompt and a plain pointer
 * to the parent, so all three have to outlive the openers.
 */
#include "app/ui/constraints/ConstraintForms.h"

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/network/NetworkWidgets.h"

namespace tq::ui {

namespace {

// Opens a form modally; an error while it loads is shown instead.
template <class Make>
app::FormOpeners::Opener Modal(app::Prompt& prompt, Make make) {
    // The opener outlives this call, so make is copied into it, while prompt is only referred to.
    return [&prompt, make](const app::FormRequest&) {
        // make() and exec() both run inside Guarded: a constructor that throws skips exec(), and
        // the unique_ptr frees the form on either way out.
        Guarded(prompt, app::MsgIcon::None, [&] {
            auto form = make();
            form->exec();
        });
    };
}

}  // namespace

void RegisterConstraintForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                             app::FormOpeners& openers) {
    openers.Register("Contingency", Modal(prompt, [parent, &context, &prompt] {
        return std::make_unique<ContingencyListForm>(parent, context, prompt);
    }));
    openers.Register("AddContingency", Modal(prompt, [parent, &context, &prompt] {
        // CaseConnection is read when the opener runs, not when it is registered.
        return std::make_unique<AddContingencyForm>(parent, context.CaseConnection, prompt);
    }));
    openers.Register("frmMonitoredInterface", Modal(prompt, [parent, &context, &prompt] {
        return std::make_unique<InterfaceListForm>(parent, context, prompt);
    }));
    openers.Register("frmNomogramList", Modal(prompt, [parent, &context, &prompt] {
        return std::make_unique<NomogramListForm>(parent, context, prompt);
    }));
    openers.Register("frmOverLoadPenalty", Modal(prompt, [parent, &context, &prompt] {
        return std::make_unique<PenaltyForm>(parent, context.CaseConnection, prompt);
    }));
    openers.Register("frmAreaRegionInterface", Modal(prompt, [parent, &context, &prompt] {
        return std::make_unique<LossForm>(parent, context.CaseConnection, prompt);
    }));
    openers.Register("MonitoredLine", Modal(prompt, [parent, &context, &prompt] {
        return std::make_unique<LineMonitoringForm>(parent, context.CaseConnection, prompt);
    }));
    openers.Register("frmBusEdit", Modal(prompt, [parent, &context, &prompt] {
        return std::make_unique<BusPriceForm>(parent, context.CaseConnection, prompt);
    }));
    // Nothing opens it: the interface list asks its name with an input box.
    openers.Register("frmNewInterface", [parent](const app::FormRequest&) { AskNewInterface(parent); });
}

}  // namespace tq::ui
