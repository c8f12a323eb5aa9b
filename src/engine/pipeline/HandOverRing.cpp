/*
 * Copies one hour's or one day's values out of a TQData into ring slots and hands a later stage
 * pointers to those copies. The Put methods fill a slot themselves, while the methods named for a
 * slot return its storage for the caller to fill. Readers return null unless the slot's tag equals
 * the requested hour or day. A slot is tagged before its values are written, so a tag alone does
 * not prove the values are complete. Resize must run first with counts above zero, because the
 * writers other than PutDay dereference the slot without testing for an empty ring.
 */
#include "engine/pipeline/HandOverRing.h"

#include <algorithm>

#include "engine/core/TQData.h"

// Replaces all slots with default ones, so their tags return to -1 and values from before the call
// are lost.
void HandOverRing::Resize(int hourSlots, int daySlots, int units) {
    const auto size = [](auto& slots, int count) {
        slots.assign(static_cast<std::size_t>(count), {});
    };
    size(m_commit, hourSlots);
    size(m_pairs[0], hourSlots);
    size(m_pairs[1], hourSlots);
    size(m_days, daySlots);
    size(m_factors, hourSlots);
    size(m_storage, hourSlots);
    size(m_storageDays, daySlots);
    size(m_caesDays, daySlots);
    // Only a starting size: PutCommitment and PutDay resize the vector again to the size of TGenV.
    for (auto& slot : m_commit) slot.value.resize(static_cast<std::size_t>(units));
    for (auto& slot : m_days) slot.value.resize(static_cast<std::size_t>(units));
}

void HandOverRing::PutCommitment(long long hour, const TQData& data) {
    std::vector<ThermalHandOver>& units = *Write(m_commit, hour);
    // The slot still holds the hour it served before. With 4 hour slots, hour 9 lands in slot 1
    // and overwrites hour 5, after which a read of hour 5 gives null.
    units.resize(data.TGenV.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        ThermalHandOver& to = units[i];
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

const std::vector<ThermalHandOver>* HandOverRing::Commitment(long long hour) const { return Read(m_commit, hour); }

std::vector<PairResult>& HandOverRing::PairSlot(int pair, long long hour) { return *Write(m_pairs[pair], hour); }

const std::vector<PairResult>* HandOverRing::Pair(int pair, long long hour) const { return Read(m_pairs[pair], hour); }

void HandOverRing::PutDay(long long day, const TQData& data) {
    std::vector<ThermalDayHandOver>* units = Write(m_days, day);
    if (units == nullptr) return;
    units->resize(data.TGenV.size());
    for (std::size_t i = 0; i < units->size(); ++i) {
        (*units)[i].hoursInState = data.TGenV[i].HoursInState;
        (*units)[i].previousStatus =
            i < data.m_dispatchRecords.m_thermal.size() ? data.m_dispatchRecords.m_thermal[i].m_commitStatus : 0;
    }
}

const std::vector<ThermalDayHandOver>* HandOverRing::Day(long long day) const { return Read(m_days, day); }

// The vectors are parallel to BusV, m_loadAreas and the network's units, so a reader must use the
// same positions.
void HandOverRing::PutDeliveryFactors(long long hour, const TQData& data) {
    DeliveryFactorHour& factors = *Write(m_factors, hour);
    factors.buses.resize(data.BusV.size());
    for (std::size_t b = 0; b < data.BusV.size(); ++b) factors.buses[b] = data.BusV[b].m_deliveryFactor;
    const std::vector<ZoneDispatch>& areas = data.m_dispatchRecords.m_loadAreas;
    factors.areas.resize(areas.size());
    for (std::size_t a = 0; a < areas.size(); ++a) factors.areas[a] = areas[a].m_deliveryFactor;
    const std::vector<NetworkUnit>& units = data.m_network.m_units;
    factors.units.resize(units.size());
    for (std::size_t u = 0; u < units.size(); ++u) factors.units[u] = units[u].m_deliveryFactor;
    factors.islandLosses = data.m_dispatchRecords.m_estimatedLoss;
}

const DeliveryFactorHour* HandOverRing::DeliveryFactors(long long hour) const { return Read(m_factors, hour); }

StorageHour& HandOverRing::StorageSlot(long long hour) { return *Write(m_storage, hour); }

const StorageHour* HandOverRing::Storage(long long hour) const { return Read(m_storage, hour); }

StorageDay& HandOverRing::StorageDaySlot(long long day) { return *Write(m_storageDays, day); }

const StorageDay* HandOverRing::StorageDayValues(long long day) const { return Read(m_storageDays, day); }

std::vector<float>& HandOverRing::CaesDaySlot(long long day) { return *Write(m_caesDays, day); }

const std::vector<float>* HandOverRing::CaesDay(long long day) const { return Read(m_caesDays, day); }
