#include "engine/network/Branch.h"

#include <cmath>

void Branch::SetReactance(float x) {
    if (std::fabs(x) < kMinReactance) x = kMinReactance;
    X = x;
    m_savedReactance = x;
}

bool Branch::IsModeled(int honourContingencyTrip, bool monteCarlo) const {
    if (m_availableThisHour == 0) return false;
    if (honourContingencyTrip == 1 && (m_trippedByContingency != 0 || m_trippedByPostContEvent != 0)) {
        return false;
    }
    return Status != 0 || (monteCarlo && m_forcedIn != 0);
}
