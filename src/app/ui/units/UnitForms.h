// The unit editors' forms, registered with the main window's form openers:
// the generator list ("Generator"), the thermal unit editor
// ("ThermalGenerator"), the multiple fuel options ("frmGenMultiFuel", member
// GeneratorKey), the heat-rate templates ("frmIOTemplate"), the maintenance
// scheduler ("frmMaintenance") and the demand-response form
// ("DispatchLoadDR"), and through UnitEditorForms.h the editors of the other
// unit types, the type change, the pumped storage plants and option tables
// and the PowerDat mapping.
#pragma once

class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

void RegisterUnitForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);

}  // namespace tq::ui
