// The Import and Export dialog frmTQImEx over the exchange catalogue.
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

void RegisterCsvxForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers);

// The dialog; strCat selects a category when it opens ("" none). Readers and
// writers run on a worker thread while the buttons are off; their boxes and
// the forms they open are shown on the window's thread.
std::unique_ptr<QDialog> MakeTQImExForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                        app::FormOpeners& openers, const std::string& strCat);

}  // namespace tq::ui
