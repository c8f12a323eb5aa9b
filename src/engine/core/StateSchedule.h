// A Monte Carlo state history: the states an element (a thermal unit, an
// interface) enters during a trial, each with the study hour (1 = hour 1 of the
// study start date) at which it enters it, hours ascending.
#pragma once

#include <vector>

struct StateChange {
    int m_state = 0;  // index into the element's state levels
    int m_hour = 0;   // study hour of the change

    friend bool operator==(const StateChange&, const StateChange&) = default;
};

using StateHistory = std::vector<StateChange>;
