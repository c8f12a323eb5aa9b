// The power-flow exchange dialogs of the desktop application, registered with
// the main window's form openers: "frmOutputToPSSE" (Output Hourly Dispatch
// Snapshot), "frmUpdateTQWithPSSE" (Update TQ From Power Flow Case) and
// "frmComparePSLFCont" (PSLF Contingency Comparision), the network imports
// "ImportPSSERAW" and "ImportPSLFEPC", and "frmACPFPara" (AC
// Load Flow Parameters) unless registered already, and the change reports of
// the menu ("DiffFromPSSE", "DiffFromPSLF" with its version). Thin forms over the
// headless logic of src/app/core/psse and pslf.
#pragma once

#include <memory>
#include <string>

class QDialog;
class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

void RegisterExchangeForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                           app::FormOpeners& openers);

// The dialogs themselves (shown modally by the openers; tests drive them).
std::unique_ptr<QDialog> MakeOutputToPSSEForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                              app::FormOpeners& openers);
std::unique_ptr<QDialog> MakeUpdateTQWithPSSEForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
std::unique_ptr<QDialog> MakeComparePSLFContForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
// Im/Ex > "Import Network Data - PSS/E" ("ImportPSSERAW", epc false, version
// "26", "30" or "32") and "- PSLF" ("ImportPSLFEPC", "14" to "18"): the
// menu's question, file chooser and import, with the progress in the third
// status panel of parent when it is the main window. True when the import
// ran and succeeded.
bool ImportNetworkData(QWidget* parent, app::AppContext& context, app::Prompt& prompt, bool epc,
                       const std::string& version);
// "AC Load Flow Parameters" (frmACPFPara), opened by the snapshot's Setting.
std::unique_ptr<QDialog> MakeACPFParaForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);

}  // namespace tq::ui
