// The unit editors' forms, registered with the main window's form openers:
// the generator list ("Generator"), the thermal unit editor
// ("ThermalGenerator") and the demand-response form ("DispatchLoadDR").
#pragma once

#include <optional>

class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
struct NewUnit;
}  // namespace tq::app

namespace tq::ui {

void RegisterUnitForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);

}  // namespace tq::ui
