// The hourglass hook of a headless step held on for the length of a scope.
#pragma once

#include <functional>

namespace tq::app {

// Calls hourglass(true) at construction and hourglass(false) on every way
// out of the scope; nothing when the hook is empty.
class HourglassOn {
public:
    explicit HourglassOn(const std::function<void(bool)>& hourglass) : m_hourglass(hourglass) {
        if (m_hourglass) m_hourglass(true);
    }
    ~HourglassOn() {
        if (m_hourglass) m_hourglass(false);
    }
    HourglassOn(const HourglassOn&) = delete;
    HourglassOn& operator=(const HourglassOn&) = delete;

private:
    const std::function<void(bool)>& m_hourglass;
};

}  // namespace tq::app
