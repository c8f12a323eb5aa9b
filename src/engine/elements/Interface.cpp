#include "engine/elements/Interface.h"

void Interface::ResizeRampEntries(int count) {
    const auto n = static_cast<size_t>(count);
    if (m_rampEntryCount == 0 && count > 0) {
        m_dayFlows.resize(24, 0.0f);
        m_previousDayFlows.resize(24, 0.0f);
    }
    m_ifUseRampingPenalty.resize(n, false);
    m_hourReference.resize(n, 0);
    m_rampUpLimit.resize(n, 0.0f);
    m_rampDownLimit.resize(n, 0.0f);
    m_rampUpPenalty.resize(n, 0.0f);
    m_rampDownPenalty.resize(n, 0.0f);
    m_rampUpPrice.resize(n, 0.0f);
    m_rampDownPrice.resize(n, 0.0f);
    m_rampEntryCount = count;
}
