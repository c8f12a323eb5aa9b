// The hourglass pointer while a step runs; the normal pointer comes back
// also when the step throws.
#pragma once

#include <QApplication>

namespace tq::ui {

template <class F>
decltype(auto) WithHourglass(F&& step) {
    struct Restore {
        Restore() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    return step();
}

}  // namespace tq::ui
