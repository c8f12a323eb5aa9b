// Report runs off the GUI thread: the form waits in its own event loop with
// its buttons off while the work runs on a worker thread, and the work's
// status texts reach a label through the GUI thread's queue.
#pragma once

#include <functional>
#include <string>

class QLabel;
class QWidget;

namespace tq::ui {

// Runs `work` on a worker thread and returns when it ends; the form's
// enabled push buttons are off meanwhile and `running` is set. An exception
// of `work` is thrown again here. Prompts from the work go through a
// GuiThreadPrompt.
void RunReportWork(QWidget* form, bool& running, const std::function<void()>& work);

// A status callback for the work: each text is set on `label` by the GUI
// thread, in order, before RunReportWork returns.
std::function<void(const std::string&)> PostedStatus(QLabel* label);

}  // namespace tq::ui
