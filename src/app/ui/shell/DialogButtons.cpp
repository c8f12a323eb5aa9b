/*
 * Watches the whole application for push buttons being polished, which Qt does before a widget is
 * first shown, and turns off their auto-default there. A default set by the form itself is
 * untouched.
 */
#include "app/ui/shell/DialogButtons.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QVariant>

namespace tq::ui {
namespace {

bool QtOwnDialog(const QWidget* window) {
    // inherits() compares class names up the chain, so subclasses of these dialogs count too.
    for (const char* name : {"QMessageBox", "QFileDialog", "QInputDialog", "QProgressDialog", "QColorDialog",
                             "QFontDialog", "QErrorMessage", "QWizard"})
        if (window->inherits(name)) return true;
    return false;
}

class FormButtonRule : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            auto* button = qobject_cast<QPushButton*>(watched);
            if (button && button->autoDefault() && !QtOwnDialog(button->window())) button->setAutoDefault(false);
        }
        // The event is never consumed, so normal polishing goes on.
        return false;
    }
};

}  // namespace

void InstallFormButtonRule() {
    QCoreApplication* app = QCoreApplication::instance();
    // The mark sits on the application object, so a new application object would get its own
    // filter.
    if (!app || app->property("tqFormButtonRule").toBool()) return;
    app->setProperty("tqFormButtonRule", true);
    app->installEventFilter(new FormButtonRule(app));
}

}  // namespace tq::ui
