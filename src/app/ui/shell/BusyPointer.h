// The hourglass pointer over the application for the length of a step.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

#include "app/core/shell/ShellHost.h"

namespace tq::ui {

// Shows the hourglass from construction until Release() or the end of the
// scope, whichever comes first, so every way out of the step restores the
// pointer.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { Release(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    bool On() const { return m_on; }
    // The pointer back to what it was before (once).
    void Release() {
        if (!m_on) return;
        m_on = false;
        QApplication::restoreOverrideCursor();
    }

    // For the hourglass hooks of headless steps: on (true) and off again
    // in pairs.
    static void Hook(bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_on = true;
};

// Runs a step under the hourglass; the normal pointer comes back also when
// the step throws.
template <class F>
decltype(auto) WithHourglass(F&& step) {
    const BusyPointer busy;
    return step();
}

// Loads (builds) a form under the hourglass; the caller shows it with the
// normal pointer.
template <class Form, class... Args>
std::unique_ptr<Form> LoadBusy(Args&&... args) {
    const BusyPointer busy;
    return std::make_unique<Form>(std::forward<Args>(args)...);
}

// Runs open (which loads a modal form and shows it) with the hourglass over
// the application while the form loads and, with pleaseWait, "Please
// wait..." in the main window's third status panel: both are gone once the
// form's event loop first runs (it is shown), or when open returns.
inline void OpenLoading(QWidget* mainWindow, bool pleaseWait, const std::function<void()>& open) {
    auto* host = pleaseWait ? dynamic_cast<app::ShellHost*>(mainWindow) : nullptr;
    if (host) {
        host->SetStatusPanel(3, "Please wait...", true);
        // Painted now, before the form loads; no other event runs meanwhile.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        mainWindow->repaint();
    }
    auto busy = std::make_shared<BusyPointer>();
    const auto loaded = [busy, host] {
        if (!busy->On()) return;
        busy->Release();
        if (host) host->SetStatusPanel(3, "", false);
    };
    QTimer::singleShot(0, loaded);
    open();
    loaded();
}

// The hourglass over one window (and its children) for the length of a
// scope, such as a caller while the modal form it opened is shown: the
// modal form keeps its own pointer.
class WindowBusy {
public:
    explicit WindowBusy(QWidget* window) : m_window(window ? window->window() : nullptr) {
        if (m_window) m_window->setCursor(Qt::WaitCursor);
    }
    ~WindowBusy() {
        if (m_window) m_window->unsetCursor();
    }
    WindowBusy(const WindowBusy&) = delete;
    WindowBusy& operator=(const WindowBusy&) = delete;

private:
    QPointer<QWidget> m_window;
};

}  // namespace tq::ui
