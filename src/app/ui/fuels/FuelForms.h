// The fuel, emission, EEI and load profile forms: thin dialogs over the
// editors' logic in app/core/fuels, opened by name through the form
// registry. Each dialog loads in its constructor; the opener shows it modally.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <string>

class QWidget;

namespace tq::app {
struct AppContext;
class Prompt;
enum class MsgIcon;
class FormOpeners;
struct FormRequest;
}  // namespace tq::app

namespace tq::ui {

struct FuelEnv {
    QWidget* parent;
    app::AppContext& context;
    app::Prompt& prompt;
    app::FormOpeners& openers;
};

// Opens a registered form by name; an error is shown, not thrown.
void OpenFuelForm(FuelEnv& env, const std::string& form, const std::string& caption,
                  std::vector<std::pair<std::string, std::string>> members = {});
// Runs fn; an exception is shown as a message (prefix + its description, OK
// button, the given icon). False when one was thrown.
bool GuardedCall(app::Prompt& prompt, app::MsgIcon icon, const std::function<void()>& fn,
                 const std::string& prefix = {});

// The dialogs by form name, made for a request (the members the opener set).
// nullptr for a name that is none of this folder's forms.
std::unique_ptr<QDialog> MakeFuelForm(FuelEnv& env, const app::FormRequest& request);

void RegisterFuelForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);

}  // namespace tq::ui
