/*
 * Runs a report's work on another thread while its form keeps handling events with its push
 * buttons off.
 */
#include "app/ui/reports/ReportWorker.h"

#include "app/ui/shell/GuiThreadPrompt.h"

#include <QLabel>
#include <QPushButton>

#include <exception>
#include <vector>

namespace tq::ui {

void RunReportWork(QWidget* form, bool& running, const std::function<void()>& work) {
    std::vector<QPushButton*> enabled;
    // Buttons already off are not recorded, so they stay off afterwards.
    for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->isEnabled()) {
            b->setEnabled(false);
            enabled.push_back(b);
        }
    running = true;
    // Held until the flag and the buttons are restored, then thrown to the caller.
    std::exception_ptr failure;
    try {
        RunOnWorkerThread(work);  // every status text posted is shown before it returns
    } catch (...) {
        failure = std::current_exception();
    }
    running = false;
    for (QPushButton* b : enabled) b->setEnabled(true);
    if (failure) std::rethrow_exception(failure);
}

std::function<void(const std::string&)> PostedStatus(QLabel* label) {
    return [label](const std::string& text) {
        // Queued because the work calls this off the GUI thread, where widgets must not be
        // touched.
        QMetaObject::invokeMethod(
            label, [label, t = QString::fromStdString(text)] { label->setText(t); }, Qt::QueuedConnection);
    };
}

}  // namespace tq::ui
