/*
 * Brings a wheeling charge's tariffs and MW amounts to the values of the hour and writes them into
 * the limits and penalties of its three tier interfaces. Fields keep their value between hours, so
 * a tier can build on amounts set earlier. The order of the steps matters: higher tiers add up the
 * fields of lower ones, which must be updated first.
 */
#include "engine/elements/WheelingCharge.h"

#include <cmath>

#include "common/CalendarDate.h"
#include "engine/elements/Interface.h"

void WheelingCharge::UpdateHourly(bool isPeakHour, const CalendarDate& day, int hour,
                                  std::vector<Interface>& interfaces, float baseMVA) {
    if (!m_hasTemporalData) return;
    if (!m_perUnitSet) {
        // The table amounts are MW; the series amounts are per unit.
        m_forwardMW2PerUnit = baseMVA != 0.0f ? m_forwardMW2 / baseMVA : m_forwardMW2;
        // Done once, before any series value arrives: 200 MW on a base of 100 becomes 2. A base of
        // 0 leaves the amount undivided.
        m_backwardMW2PerUnit = baseMVA != 0.0f ? m_backwardMW2 / baseMVA : m_backwardMW2;
        m_perUnitSet = true;
    }
    OleDateTime when;
    // Hours run from 1 to 24, so hour 1 looks up 00:00 and hour 24 looks up 23:00. An invalid date
    // leaves everything as it was.
    if (!when.SetDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour - 1)) return;
    auto tier = [&](int step) -> Interface* {
        // `step` is 1 to 3. A tier without a valid position is skipped, though the charge's own
        // field has been updated by then.
        const int position = m_tierInterfaces[step - 1];
        if (position < 0 || position >= static_cast<int>(interfaces.size())) return nullptr;
        return &interfaces[static_cast<std::size_t>(position)];
    };
    // True whenever an item applies, even if the value is unchanged.
    auto lookup = [&](const TemporalDataSeries& series, float& field) {
        return LookupTemporalValue(isPeakHour, when, series, field);
    };
    if (lookup(m_forwardTariffSeries, m_forwardTariff))
        if (Interface* itf = tier(1)) itf->m_penaltyForward = m_forwardTariff;
    if (lookup(m_backwardTariffSeries, m_backwardTariff))
        if (Interface* itf = tier(1)) itf->m_penaltyBackward = m_backwardTariff;
    if (lookup(m_forwardMW2Series, m_forwardMW2)) {
        // Series amounts are already per unit. An amount of 2, of either sign, gives a forward
        // limit of 2.001.
        m_forwardMW2PerUnit = m_forwardMW2;
        if (Interface* itf = tier(2)) itf->m_maxLimit = static_cast<float>(std::fabs(m_forwardMW2) + 0.001);
    }
    if (lookup(m_backwardMW2Series, m_backwardMW2)) {
        m_backwardMW2PerUnit = m_backwardMW2;
        if (Interface* itf = tier(2)) itf->m_minLimit = static_cast<float>(-0.001 - std::fabs(m_backwardMW2));
    }
    // Penalties accumulate: tariffs of 3, 2 and 4 give 3 on tier 1, 5 on tier 2 and 9 on tier 3.
    if (lookup(m_forwardTariff2Series, m_forwardTariff2))
        if (Interface* itf = tier(2)) itf->m_penaltyForward = m_forwardTariff2 + m_forwardTariff;
    if (lookup(m_backwardTariff2Series, m_backwardTariff2))
        if (Interface* itf = tier(2)) itf->m_penaltyBackward = m_backwardTariff2 + m_backwardTariff;
    // Uses the per-unit copy, since m_forwardMW2 may still hold MW. Amounts of 2 and 1.5 give
    // 3.501.
    if (lookup(m_forwardMW3Series, m_forwardMW3))
        if (Interface* itf = tier(3)) itf->m_maxLimit =
                static_cast<float>(std::fabs(m_forwardMW2PerUnit) + 0.001 + std::fabs(m_forwardMW3));
    if (lookup(m_backwardMW3Series, m_backwardMW3))
        if (Interface* itf = tier(3))
            itf->m_minLimit =
                static_cast<float>(-0.001 - std::fabs(m_backwardMW2PerUnit) - std::fabs(m_backwardMW3));
    if (lookup(m_forwardTariff3Series, m_forwardTariff3))
        if (Interface* itf = tier(3)) itf->m_penaltyForward = m_forwardTariff2 + m_forwardTariff + m_forwardTariff3;
    if (lookup(m_backwardTariff3Series, m_backwardTariff3))
        if (Interface* itf = tier(3)) itf->m_penaltyBackward = m_backwardTariff2 + m_backwardTariff + m_backwardTariff3;
}
