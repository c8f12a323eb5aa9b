// Quick start: thermal units that can start within the hour and are off
// after the commitment are offered to the dispatch pass with their whole
// capacity at their full-load average cost; afterwards the units the LP used
// are committed and the others switched off. Extra commitment: the units that
// ran at their minimum at a negative price while energy was spilled.
#include <algorithm>
#include <cmath>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"

void ExtraCommitHistory::Append(const std::vector<std::int32_t>& record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.push_back(record);
}

std::vector<std::int32_t> ExtraCommitHistory::Lookup(std::int32_t hourIndex) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& r : m_records) {
        if (!r.empty() && r.front() == hourIndex) return r;
    }
    return {};
}

std::size_t ExtraCommitHistory::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.size();
}

namespace {

bool HeldOffByReason(int reason) {
    return reason == 30 || reason == 35 || reason == 40 || reason == 45 || reason == 46;
}

void Restore(ThermalDispatch& t, const SavedThermalOffer& s) {
    t.m_blockCount = s.m_blockCount;
    t.m_blockMW = s.m_blockMW;
    t.m_blockPrice = s.m_blockPrice;
    t.m_minCapacity = s.m_minCapacity;
    t.m_availableCapacity = s.m_availableCapacity;
}

} // namespace

int PrepareQuickStartUnits(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    data.m_savedBlocks.assign(std::size_t(data.m_thermalCount), SavedThermalOffer());
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const ThermalUnit& u = data.TGenV[std::size_t(i)];
        if (!u.QuickStart) continue;
        ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        SavedThermalOffer& s = data.m_savedBlocks[std::size_t(i)];
        s.m_saved = true;
        s.m_blockCount = t.m_blockCount;
        s.m_blockMW = t.m_blockMW;
        s.m_blockPrice = t.m_blockPrice;
        s.m_minCapacity = t.m_minCapacity;
        s.m_availableCapacity = t.m_availableCapacity;
        if (t.m_commitStatus != kCommitOff) continue;
        // The minimum down time in whole hours, as the hour's status rules take it.
        const int minimumDown = int(std::lround(u.MinimumDownTime));
        if (std::abs(u.HoursInState) < minimumDown || HeldOffByReason(t.m_commitReason)) continue;
        // No minimum output; the whole capacity at the full-load average cost.
        t.m_blockMW[0] = 0.0f;
        t.m_blockMW[1] = t.m_availableCapacity;
        t.m_blockPrice[1] = u.m_hour.FullLoadAvgCost;
        for (int b = 2; b < std::min(t.m_blockCount, 7); ++b) {
            t.m_blockMW[std::size_t(b)] = 0.0f;
            t.m_blockPrice[std::size_t(b)] = 0.0f;
        }
        // A single-block unit offers its capacity on a second block when it
        // has that column; more than two blocks fold into two unless the
        // unit's bid keeps its blocks.
        if (t.m_blockCount < 2 && t.m_blockColumns[1] >= 0) t.m_blockCount = 2;
        if (t.m_blockCount > 2 && !u.UseBid) t.m_blockCount = 2;
        t.m_commitStatus = kCommitQuickStart;
    }
    return 0;
}

int QuickStartReDispatch(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    ++data.m_hourlyState.m_dispatchCount;
    const float base = BaseMVA(data);
    std::vector<int> bounded;
    for (int i = 0; i < data.m_thermalCount; ++i) {
        ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        if (!data.TGenV[std::size_t(i)].QuickStart || t.m_commitStatus != kCommitQuickStart) continue;
        const float output = data.TGenV[std::size_t(i)].m_output;
        if (output > 1e-6f) {
            t.m_commitStatus = kCommitOn;
            const SavedThermalOffer* s = std::size_t(i) < data.m_savedBlocks.size() ? &data.m_savedBlocks[std::size_t(i)] : nullptr;
            const float minimum = s && s->m_saved ? s->m_minCapacity : t.m_minCapacity;
            if (minimum > output * base) {
                // Below its minimum output the unit cannot run: out of the LP.
                MarkColumn(data, t.m_blockColumns[1]);
                AddColumnItem(data, "MAX", t.m_blockColumns[1], 0.0);
                bounded.push_back(i);
            }
        } else {
            t.m_commitStatus = kCommitOff;
        }
    }
    int result = 0;
    if (!bounded.empty()) {
        data.m_violationHistory.NumViolations = int(data.m_violationHistory.Violations.size());
        result = ContinueSecurityLoop(data, false);
        // The units held at 0 stay off for the hour.
        for (int i : bounded) {
            dr.m_thermal[std::size_t(i)].m_commitStatus = kCommitOff;
            data.TGenV[std::size_t(i)].m_output = 0.0f;
        }
        // The hour's prices come from the LP as finally solved.
        if (result == 0) {
            if (DualSolution(data) > 0) result = 1;
            dr.m_dispatchPricing = true;
            if (result == 0 && Perturbation(data) > 0) result = 1;
            dr.m_dispatchPricing = false;
        }
    }
    for (int i = 0; i < data.m_thermalCount && std::size_t(i) < data.m_savedBlocks.size(); ++i) {
        const SavedThermalOffer& s = data.m_savedBlocks[std::size_t(i)];
        if (s.m_saved && data.TGenV[std::size_t(i)].QuickStart) Restore(dr.m_thermal[std::size_t(i)], s);
    }
    return result;
}

int IdentifyExtraCommitment(TQData& data, const std::vector<float>* thermalLmp) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    data.m_extraCommitList.clear();
    if (!(double(dr.m_totalSpillage) >= 1e-4)) return 0;
    const float base = BaseMVA(data);
    const int hourIndex = HourOfYear(DayOfYear(data.m_year, data.m_month, data.m_day), data.m_hour - 1);
    data.m_extraCommitList.push_back(hourIndex);
    std::vector<int> units;
    std::vector<double> capacities;
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const ThermalUnit& u = data.TGenV[std::size_t(i)];
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        if (u.MustRun) continue;
        float lmp = 0.0f;
        if (thermalLmp != nullptr && std::size_t(i) < thermalLmp->size()) {
            lmp = (*thermalLmp)[std::size_t(i)];
        } else {
            const int bus = LookupKeyIndex(u.BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
            lmp = bus >= 0 && std::size_t(bus) < data.BusV.size() ? data.BusV[std::size_t(bus)].m_lmp : 0.0f;
        }
        if (!(lmp < 0.0f)) continue;
        // At its minimum: the minimum in per unit taken in single precision.
        const float atMinimum = std::fabs(u.m_output - t.m_minCapacity / base);
        if (!(double(atMinimum) < 0.001)) continue;
        if (u.MinimumUpTime > float(u.HoursInState)) continue;
        units.push_back(i);
        capacities.push_back(t.m_minCapacity);
    }
    if (units.size() == 1) {
        data.m_extraCommitList.push_back(units[0]);
    } else if (units.size() > 1) {
        std::vector<int> order(units.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = int(k);
        SortIndicesWithTieBreak(capacities, order, 3);
        double excess = double(base) * double(dr.m_totalSpillage);
        for (std::size_t k = order.size(); k-- > 0;) {
            if (!(excess > 0.0) || !(capacities[k] < excess)) break;
            data.m_extraCommitList.push_back(units[std::size_t(order[k])]);
            excess -= capacities[k];
        }
    }
    if (data.m_extraCommitList.size() > 1) data.m_extraCommitHistory.Append(data.m_extraCommitList);
    return 0;
}
