// The Import and Export dialog frmTQImEx over the exchange catalogue.
#pragma once

#include <functional>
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
// openFile, when given, takes the place of the text viewer and the
// spreadsheet that show the log and the written file (tests record them).
std::unique_ptr<QDialog> MakeTQImExForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                        app::FormOpeners& openers, const std::string& strCat,
                                        std::function<void(const std::string&)> openFile = {});

}  // namespace tq::ui
