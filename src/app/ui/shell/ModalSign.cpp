#include "app/ui/shell/ModalSign.h"

#include <cstdint>
#include <cstring>

#include <QApplication>
#include <QWidget>

namespace tq::ui {

bool SignBlockedClick(QWidget* clicked) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!clicked || !modal) return false;
    QWidget* window = clicked->window();
    // The modal dialog itself and the windows it owns (its popups and the
    // dialogs it opened in turn) take their clicks.
    for (QWidget* w = window; w; w = w->parentWidget())
        if (w == modal) return false;
    QApplication::beep();
    modal->raise();
    modal->activateWindow();
    QApplication::alert(modal);
    return true;
}

bool ModalClickSign::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    // An XCB button press: response type 4 (the top bit marks a sent
    // event), the window it happened in at byte 12.
    const auto* bytes = static_cast<const unsigned char*>(message);
    if ((bytes[0] & 0x7f) != 4) return false;
    std::uint32_t window = 0;
    std::memcpy(&window, bytes + 12, sizeof window);
    if (!QApplication::activeModalWidget()) return false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() == static_cast<WId>(window)) {
            SignBlockedClick(w);
            break;
        }
    return false;  // the window system's own handling goes on
}

void ModalClickSign::Install() {
    static ModalClickSign* installed = nullptr;
    if (installed || !qApp) return;
    installed = new ModalClickSign;
    qApp->installNativeEventFilter(installed);
}

}  // namespace tq::ui
