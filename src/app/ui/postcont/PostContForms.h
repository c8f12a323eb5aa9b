// The post-contingency forms: the event list (frmPostContDef), the event
// editor (frmEditPostContingency) and the monitored territories
// (frmPostContMonDef). Thin over app/core/postcont.
#pragma once

#include <memory>
#include <string>

class QDialog;
class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
class ProgramLauncher;
class ShellHost;
}  // namespace tq::app
namespace tq::exchange {
class ProgramRunner;
}

namespace tq::ui {

std::unique_ptr<QDialog> MakePostContDefForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
// activeName: "" for a new event, else the event's name. After the dialog
// closes, *nameOut holds the proposed name of a new event (or stays).
std::unique_ptr<QDialog> MakePostContEditForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                              std::string* activeName);
std::unique_ptr<QDialog> MakePostContMonDefForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                                app::FormOpeners& openers);
// The GSF output report (frmGSFOutput).
std::unique_ptr<QDialog> MakeGSFOutputForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
// The PSS/E contingency import (frmPostContImportPSSE).
std::unique_ptr<QDialog> MakePostContImportForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
// The single-hour post-contingency analysis (frmPostContingency); nullptr
// after its load message. The engine runs through launcher, advanced every
// tickMs; host (may be null) shows the running time. The AC run starts the
// engine's single-hour power flow and Quarvin through runner (null: child
// processes of the programs folder).
std::unique_ptr<QDialog> MakePostContingencyForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                                 app::FormOpeners& openers, app::ProgramLauncher& launcher,
                                                 app::ShellHost* host, int tickMs = 1000,
                                                 exchange::ProgramRunner* runner = nullptr);

void RegisterPostContForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                           app::FormOpeners& openers);

}  // namespace tq::ui
