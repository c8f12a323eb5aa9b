// A click on a window that an open modal dialog blocks does nothing by
// itself; this gives the user a sign instead: the bell, and the modal
// dialog raised, activated and flashed so it can be found.
#pragma once

#include <QAbstractNativeEventFilter>

class QWidget;

namespace tq::ui {

// When `clicked` (a top-level window) is blocked by the application's active
// modal dialog, signs that dialog and returns true; false otherwise.
bool SignBlockedClick(QWidget* clicked);

// Watches the window system's button presses (X11/XCB) for presses on
// blocked windows and signs them; installed once by the main window.
class ModalClickSign : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Installs one filter for the application (later calls do nothing).
    static void Install();
};

}  // namespace tq::ui
