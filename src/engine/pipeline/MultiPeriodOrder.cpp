// The multi-period commitment order: the base cost of each hour, the adders
// drawn from the first pass over the horizon, the member orders of the reserve
// zones, and the thermal columns of the multi-period LP (one capacity column
// per unit at its order cost while committing, the block offers while
// dispatching).
#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "common/Log.h"
#include "common/SortHelpers.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/pipeline/MultiPeriod.h"

namespace {

constexpr float kNoCost = 1000000.0f;

// Option bits of the commitment order.
constexpr int kBaseBit = 2, kStartupBit = 1, kCapacityFactorBit = 128, kRampBit = 8, kMinUpBit = 16;

bool Sized(const TQData& data) { return data.m_mpState.m_thermal.size() == data.TGenV.size(); }

float Capacity(const TQData& data, int unit) {
    return data.m_dispatchRecords.m_thermal[std::size_t(unit)].m_availableCapacity;
}

// The capacity and base cost the day's adders take: those in force after
// the pass (its last step's). A unit out of service at that step takes those
// of the latest step it was available, so that an outage at the end of the
// horizon does not price it out of the whole day; out at every step, it keeps
// the last step's.
struct AdderBasis {
    float capacity;
    float baseCost;
};

AdderBasis BasisOf(const TQData& data, int unit) {
    const MultiPeriodThermal& m = data.m_mpState.m_thermal[std::size_t(unit)];
    const float last = Capacity(data, unit);
    if (last < 1e-6f && m.m_availableStepCapacity >= 1e-6f) return {m.m_availableStepCapacity, m.m_availableStepBaseCost};
    return {last, m.m_commitBaseCost};
}

float CFTarget(const TQData& data, int cls) {
    const TQControl& c = data.TQControl;
    switch (cls) {
    case 1: return c.m_baseLoadCFTarget;
    case 2: return c.m_intermediateCFTarget;
    case 3: return c.m_peakerCFTarget;
    default: return -1.0f;
    }
}

}  // namespace

int MultiPeriodClassOf(const TQData& data, int unit) {
    const float mut = data.TGenV[std::size_t(unit)].MinimumUpTime;
    if (mut > float(data.TQControl.m_intermediateMaxMUT)) return 1;
    if (mut <= float(data.TQControl.m_peakerMaxMUT)) return 3;
    return 2;
}

int ResetCommitmentAdders(TQData& data) {
    if (!Sized(data)) return 0;
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        MultiPeriodThermal& m = data.m_mpState.m_thermal[i];
        const ThermalUnit& u = data.TGenV[i];
        m.m_commitBaseCost = m.m_startupAdder = m.m_rampTimeAdder = m.m_minUpTimeAdder = 0.0f;
        m.m_capacityFactorAdder = m.m_horizonCapacityFactor = 0.0f;
        m.m_availableStepCapacity = m.m_availableStepBaseCost = 0.0f;
        m.m_remainingDownHours = 0;
        const int dayStart = i < data.m_loopState.m_thermal.size() ? data.m_loopState.m_thermal[i].m_dayStartStatus : 0;
        const float inState = float(std::abs(u.HoursInState));
        if (dayStart < 1 && u.MinimumDownTime > inState) m.m_remainingDownHours = int(u.MinimumDownTime - inState);
    }
    return 0;
}

int InitCommitmentOrderCost(TQData& data) {
    if (!Sized(data)) return 0;
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        const ThermalUnit& u = data.TGenV[i];
        const float flac = Capacity(data, int(i)) < 1e-6f ? kNoCost : u.m_hour.FullLoadAvgCost;
        MultiPeriodThermal& m = data.m_mpState.m_thermal[i];
        m.m_commitBaseCost = std::min(flac, kNoCost);
        if (Capacity(data, int(i)) >= 1e-6f) {
            m.m_availableStepCapacity = Capacity(data, int(i));
            m.m_availableStepBaseCost = m.m_commitBaseCost;
        }
    }
    return 0;
}

int CalcStartupCostAdder(TQData& data) {
    if (!Sized(data)) return 0;
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        MultiPeriodThermal& m = data.m_mpState.m_thermal[i];
        const ThermalUnit& u = data.TGenV[i];
        const AdderBasis basis = BasisOf(data, int(i));
        const float cap = basis.capacity;
        int starts = 0, onSteps = 0;
        for (std::size_t s = 0; s < m.m_stepOutput.size(); ++s) {
            const bool on = m.m_stepOutput[s] > 1e-6f;
            if (on) ++onSteps;
            if (on && s > 0 && !(m.m_stepOutput[s - 1] > 1e-6f)) ++starts;
        }
        // A unit without a minimum up time divides by one hour: never inf or NaN.
        const float mut = u.MinimumUpTime > 0.0f ? u.MinimumUpTime : 1.0f;
        if (cap < 1e-6f) m.m_startupAdder = kNoCost;
        else if (starts > 0) m.m_startupAdder = float(starts) * u.StartupCost / float(std::max(onSteps, int(u.MinimumUpTime))) / cap;
        else if (onSteps == 0) m.m_startupAdder = u.StartupCost / mut / cap;
        else m.m_startupAdder = 0.0f;
    }
    return 0;
}

int CalcCapacityFactorAdder(TQData& data) {
    if (!Sized(data)) return 0;
    const float base = data.TQControl.m_baseMVA;
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        MultiPeriodThermal& m = data.m_mpState.m_thermal[i];
        const AdderBasis basis = BasisOf(data, int(i));
        const float cap = basis.capacity;
        float sum = 0.0f;
        for (float v : m.m_stepOutput) sum += v;
        const float n = float(std::max<std::size_t>(1, m.m_stepOutput.size()));
        m.m_horizonCapacityFactor = sum * base > 0.0f && cap >= 1e-6f ? sum * base / cap / n : 0.0f;
        const float target = CFTarget(data, m.m_multiPeriodClass);
        if (target < 0.0f) continue;
        m.m_capacityFactorAdder =
            target > m.m_horizonCapacityFactor ? (target - m.m_horizonCapacityFactor) * basis.baseCost : 0.0f;
    }
    return 0;
}

int CalcRampTimeAdder(TQData& data) {
    if (!Sized(data)) return 0;
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        MultiPeriodThermal& m = data.m_mpState.m_thermal[i];
        const AdderBasis basis = BasisOf(data, int(i));
        const float cap = basis.capacity;
        const float ramp = data.TGenV[i].RampUpRate;
        if (cap < 1e-6f || !(ramp > 0.0f)) m.m_rampTimeAdder = kNoCost;  // a zero ramp rate never reaches capacity
        else m.m_rampTimeAdder = cap / ramp * basis.baseCost;
    }
    return 0;
}

int CalcMinUpTimeAdder(TQData& data) {
    if (!Sized(data)) return 0;
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        MultiPeriodThermal& m = data.m_mpState.m_thermal[i];
        const ThermalUnit& u = data.TGenV[i];
        const AdderBasis basis = BasisOf(data, int(i));
        const float cap = basis.capacity;
        const float target = CFTarget(data, m.m_multiPeriodClass);
        if (cap < 1e-6f) m.m_minUpTimeAdder = kNoCost;
        else if (target >= 0.0f) m.m_minUpTimeAdder = u.MinimumUpTime * target * basis.baseCost + u.StartupCost / cap;
    }
    return 0;
}

double MultiPeriodOrderCost(const TQData& data, int unit, int options, bool withMinUpTime) {
    const MultiPeriodThermal& m = data.m_mpState.m_thermal[std::size_t(unit)];
    double cost = 0.0;
    if (options & kBaseBit) cost += m.m_commitBaseCost;
    if (options & kStartupBit) cost += m.m_startupAdder;
    if (options & kCapacityFactorBit) cost += m.m_capacityFactorAdder;
    if (options & kRampBit) cost += m.m_rampTimeAdder;
    if (withMinUpTime && (options & kMinUpBit)) cost += m.m_minUpTimeAdder;
    return cost;
}

int MultiPeriod_ConstructCommitmentOrder(TQData& data) {
    if (!Sized(data)) return 0;
    MultiPeriodState& mp = data.m_mpState;
    try {
        std::vector<double> costs(data.TGenV.size());
        for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
            // Summed in float, in the order of the fields.
            float cost = 0.0f;
            const MultiPeriodThermal& m = mp.m_thermal[i];
            const int o = mp.m_commitOrderOptions;
            if (o & kBaseBit) cost += m.m_commitBaseCost;
            if (o & kStartupBit) cost += m.m_startupAdder;
            if (o & kCapacityFactorBit) cost += m.m_capacityFactorAdder;
            if (o & kRampBit) cost += m.m_rampTimeAdder;
            if (o & kMinUpBit) cost += m.m_minUpTimeAdder;
            double emission = 0.0;
            if (ThermalEmissionCost(data, int(i), emission) != 0) return 1;
            // The adder adds to the float sum: one rounding, of the total.
            cost = float(double(cost) + emission);
            costs[i] = double(cost);
        }
        std::vector<int> rank;
        std::vector<double> separated = costs;
        SortIndicesWithTieBreak(separated, rank, 3);
        std::vector<double> slot(data.TGenV.size(), 0.0);
        for (std::size_t r = 0; r < rank.size(); ++r) slot[std::size_t(rank[r])] = separated[r];
        // Each zone's members by their slot values taken as float (distinct
        // costs can meet there), sorted by the index quicksort.
        const auto order = [&](MultiPeriodZoneSteps& z) {
            const std::size_t count = z.m_units.size();
            std::vector<float> values(count);
            std::vector<int> positions(count);
            for (std::size_t k = 0; k < count; ++k) {
                values[k] = float(slot[std::size_t(z.m_units[k])]);
                positions[k] = int(k);
            }
            if (count > 1) QuickSortWithIndex(values.data(), 0, int(count) - 1, positions.data());
            z.m_commitOrder = positions;
        };
        for (auto* zones : {&mp.m_loadAreas, &mp.m_regions, &mp.m_combined}) {
            for (MultiPeriodZoneSteps& z : *zones) order(z);
        }
    } catch (const std::bad_alloc&) {
        LogError("Memory allocation error for in constructing commitment order");
        return 1;
    } catch (...) {
        LogError("Unknown exception in constructing multi_period commitment order");
        return 1;
    }
    return 0;
}

std::vector<double> MultiPeriodCommitmentCosts(const TQData& data) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    const int options = data.m_mpState.m_commitOrderOptions;
    std::vector<double> result(data.TGenV.size(), 0.0);
    std::vector<int> units;
    std::vector<double> costs;
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        if (t.m_commitStatus <= 0 || data.TGenV[std::size_t(i)].GeneratorType < 1) continue;
        units.push_back(i);
        costs.push_back(MultiPeriodOrderCost(data, i, options & (kBaseBit | kStartupBit | kCapacityFactorBit | kRampBit), false));
    }
    std::vector<int> rank;
    SortIndicesWithTieBreak(costs, rank, 3);
    for (std::size_t r = 0; r < rank.size(); ++r) {
        const int i = units[std::size_t(rank[r])];
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        result[std::size_t(i)] = t.m_prevStatus == kCommitOn
                                     ? 0.95 * double(data.m_mpState.m_thermal[std::size_t(i)].m_commitBaseCost)
                                     : costs[r];
    }
    return result;
}

int MultiPeriod_FixCommitment(TQData& data) {
    // Every resource but the thermal units takes the bounds of the hourly LP.
    if (SetColumnBounds(data) > 0) return 1;
    // A CAES unit has its compressing and generating columns only: its
    // additional pumping and generation take no part.
    for (const UnitColumns& u : data.m_dispatchRecords.m_caes) {
        AddColumnItem(data, "FIX", u.m_adjust[2], 0.0);
        AddColumnItem(data, "FIX", u.m_adjust[3], 0.0);
    }
    if (data.m_dispatchMode || !Sized(data)) return 0;
    // Committing: one capacity column per unit, up to its available capacity.
    DispatchRecords& dr = data.m_dispatchRecords;
    const double base = BaseMVA(data);
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        const int first = t.m_blockColumns[0];
        if (t.m_commitStatus > 0) {
            MarkColumn(data, first);
            AddColumnItem(data, "MAX", first, double(t.m_availableCapacity) / base);
            AddColumnItem(data, "MIN", first, 0.0);
        } else {
            AddColumnItem(data, "FIX", first, 0.0);
        }
        if (t.m_secondSegmentWidth > 0.0) AddColumnItem(data, "FIX", t.m_blockColumns[1], 0.0);
    }
    return 0;
}

int MultiPeriod_AdjustThermalBlockCosts(TQData& data) {
    if (SetMultiPeriodColumnCosts(data) > 0) return 1;
    if (data.m_dispatchMode || !Sized(data)) return 0;
    const std::vector<double> costs = MultiPeriodCommitmentCosts(data);
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
        AddColumnItem(data, "OBJ", t.m_blockColumns[0], costs[std::size_t(i)]);
    }
    return 0;
}
