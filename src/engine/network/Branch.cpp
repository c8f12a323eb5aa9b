/*
 * Floors a raw reactance so that it can be divided by, and decides from availability, trip and
 * status flags whether a branch counts in a given hour.
 */
#include "engine/network/Branch.h"

#include <cmath>

void Branch::SetReactance(float x) {
    // Compared in double precision: -1e-6f, just below 1e-6, becomes +1e-6.
    if (std::fabs(static_cast<double>(x)) < 1e-6) x = kMinReactance;
    X = x;
    m_savedReactance = x;
}

bool Branch::IsModeled(int honourContingencyTrip, bool monteCarlo) const {
    if (m_availableThisHour == 0) return false;
    if (honourContingencyTrip == 1 && (m_trippedByContingency != 0 || m_trippedByPostContEvent != 0)) {
        return false;
    }
    // The Monte Carlo flag revives only a branch with Status 0.
    return Status != 0 || (monteCarlo && m_forcedIn != 0);
}
