// The hourglass hook of a headless step held on for the length of a scope.
#pragma once

#include <functional>

namespace tq::app {

// Calls hourglass(true) at construction and hourglass(false) on every way
// out of the scope, or once at Release; nothing when the hook is empty.
class HourglassOn {
public:
    explicit HourglassOn(const std::function<void(bool)>& hourglass) : m_hourglass(hourglass) {
        if (m_hourglass) m_hourglass(true);
    }
    ~HourglassOn() { Release(); }
    HourglassOn(const HourglassOn&) = delete;
    HourglassOn& operator=(const HourglassOn&) = delete;
    // The normal pointer back before the scope ends.
    void Release() {
        if (m_on && m_hourglass) m_hourglass(false);
        m_on = false;
    }

private:
    const std::function<void(bool)>& m_hourglass;
    bool m_on = true;
};

}  // namespace tq::app
