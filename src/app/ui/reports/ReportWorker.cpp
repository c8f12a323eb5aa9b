#include "app/ui/reports/ReportWorker.h"

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>

#include <exception>
#include <thread>
#include <vector>

namespace tq::ui {

void RunReportWork(QWidget* form, bool& running, const std::function<void()>& work) {
    std::vector<QPushButton*> enabled;
    for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->isEnabled()) {
            b->setEnabled(false);
            enabled.push_back(b);
        }
    running = true;
    std::exception_ptr failure;
    QEventLoop wait;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted after every status text, so those are shown before the wait ends.
        QMetaObject::invokeMethod(&wait, [&wait] { wait.quit(); }, Qt::QueuedConnection);
    });
    wait.exec();
    worker.join();
    running = false;
    for (QPushButton* b : enabled) b->setEnabled(true);
    if (failure) std::rethrow_exception(failure);
}

std::function<void(const std::string&)> PostedStatus(QLabel* label) {
    return [label](const std::string& text) {
        QMetaObject::invokeMethod(
            label, [label, t = QString::fromStdString(text)] { label->setText(t); }, Qt::QueuedConnection);
    };
}

}  // namespace tq::ui
