#include "engine/pipeline/HandOverRing.h"

#include "engine/core/TQData.h"

void HandOverRing::Resize(int hourSlots, int daySlots, int units) {
    m_units = units;
    const auto size = [&](auto& slots, int count) {
        slots.assign(static_cast<std::size_t>(count), {});
        for (auto& slot : slots) slot.values.resize(static_cast<std::size_t>(units));
    };
    size(m_commit, hourSlots);
    size(m_pairs[0], hourSlots);
    size(m_pairs[1], hourSlots);
    size(m_days, daySlots);
}

void HandOverRing::PutCommitment(long long hour, const TQData& data) {
    Slot<ThermalHandOver>& slot = m_commit[SlotOf(hour)];
    slot.tag = hour;
    const std::size_t units = std::min(slot.values.size(), data.TGenV.size());
    for (std::size_t i = 0; i < units; ++i) {
        ThermalHandOver& to = slot.values[i];
        const ThermalUnit& unit = data.TGenV[i];
        to.outageState = unit.OutageState;
        to.derating = unit.CapacityDeration;
        if (i < data.m_dispatchRecords.m_thermal.size()) {
            const ThermalDispatch& record = data.m_dispatchRecords.m_thermal[i];
            to.status = record.m_commitStatus;
            to.reason = record.m_commitReason;
            to.dispatchOutageState = record.m_outageState;
        }
    }
}

const std::vector<ThermalHandOver>* HandOverRing::Commitment(long long hour) const {
    if (m_commit.empty()) return nullptr;
    const Slot<ThermalHandOver>& slot = m_commit[SlotOf(hour)];
    return slot.tag == hour ? &slot.values : nullptr;
}

std::vector<PairResult>& HandOverRing::PairSlot(int pair, long long hour) {
    Slot<PairResult>& slot = m_pairs[pair][SlotOf(hour)];
    slot.tag = hour;
    return slot.values;
}

const std::vector<PairResult>* HandOverRing::Pair(int pair, long long hour) const {
    if (m_pairs[pair].empty()) return nullptr;
    const Slot<PairResult>& slot = m_pairs[pair][SlotOf(hour)];
    return slot.tag == hour ? &slot.values : nullptr;
}

void HandOverRing::PutDay(long long day, const TQData& data) {
    if (m_days.empty()) return;
    Slot<ThermalDayHandOver>& slot = m_days[static_cast<std::size_t>(day % static_cast<long long>(m_days.size()))];
    slot.tag = day;
    const std::size_t units = std::min(slot.values.size(), data.TGenV.size());
    for (std::size_t i = 0; i < units; ++i) {
        slot.values[i].hoursInState = data.TGenV[i].HoursInState;
        slot.values[i].previousStatus =
            i < data.m_dispatchRecords.m_thermal.size() ? data.m_dispatchRecords.m_thermal[i].m_prevStatus : 0;
    }
}

const std::vector<ThermalDayHandOver>* HandOverRing::Day(long long day) const {
    if (m_days.empty()) return nullptr;
    const Slot<ThermalDayHandOver>& slot = m_days[static_cast<std::size_t>(day % static_cast<long long>(m_days.size()))];
    return slot.tag == day ? &slot.values : nullptr;
}
