/*
 * Connects the program's form families to the shared set of form openers, for the windowed program
 * and for command-line runs. The windowed path passes the main window, context, prompt and openers
 * to each family in turn and returns an object the caller must own. The command-line path has no
 * window and sets up only the replay steps.
 */
#include "app/ui/allforms/AllForms.h"

#include "app/core/results/MacroReplay.h"

#include "app/ui/constraints/ConstraintForms.h"
#include "app/ui/csvx/ImExForms.h"
#include "app/ui/exchange/ExchangeForms.h"
#include "app/ui/fuels/FuelForms.h"
#include "app/ui/gis/GisForms.h"
#include "app/ui/market/MarketForms.h"
#include "app/ui/hydrothermal/HydroThermalForms.h"
#include "app/ui/network/NetworkForms.h"
#include "app/ui/postcont/PostContForms.h"
#include "app/ui/scenario/DataIntegrityForm.h"
#include "app/ui/results/ResultForms.h"
#include "app/ui/reports/ReportForms.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "app/ui/simsetup/SimsetupForms.h"
#include "app/ui/units/UnitForms.h"

namespace tq::ui {

namespace {

// Owns the one form family that is built as an object here; destroying the holder destroys it too.
class AllFormsHolder : public AllForms {
public:
    std::unique_ptr<SimsetupForms> simsetup;
};

}  // namespace

std::unique_ptr<AllForms> RegisterAllForms(TarvolenWindow& window, app::AppContext& context, app::Prompt& prompt,
                                           app::FormOpeners& openers) {
    auto holder = std::make_unique<AllFormsHolder>();
    holder->simsetup = std::make_unique<SimsetupForms>(window, context, prompt, openers);
    RegisterNetworkForms(&window, context, prompt, openers);
    RegisterExchangeForms(&window, context, prompt, openers);
    RegisterScenarioForms(&window, context, prompt, openers);
    RegisterConstraintForms(&window, context, prompt, openers);
    // Result and report forms get the same registry, so replay steps entered by one are visible to
    // the other. Two separate registries would break that link.
    auto replays = std::make_shared<app::ReplayRegistry>();
    RegisterResultForms(&window, context, prompt, openers, replays);
    RegisterFuelForms(&window, context, prompt, openers);
    RegisterCsvxForms(&window, context, prompt, openers);
    RegisterUnitForms(&window, context, prompt, openers);
    RegisterMarketForms(&window, context, prompt, openers);
    RegisterPostContForms(&window, context, prompt, openers);
    RegisterReportForms(&window, context, prompt, openers, replays);
    RegisterHydroThermalForms(&window, context, prompt, openers);
    RegisterGisForms(&window, context, prompt, openers);
    return holder;
}

void RegisterCommandLineForms(app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers) {
    // The report steps go into the registry that the command-line replay returns, so that call has
    // to run first.
    RegisterReportReplaySteps(*RegisterCommandLineReplay(context, prompt, openers), context, prompt, openers);
}

}  // namespace tq::ui
