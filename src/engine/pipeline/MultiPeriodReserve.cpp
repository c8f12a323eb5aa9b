// Reserve over the multi-period horizon: the accounts of each commitment step,
// the make-up passes that commit further units wherever a reserve-enforcing
// load area, region or combined area/region is short at a step (peak-step
// units first, then the zone's commitment order), and the minimum up and down
// time repair that ends the make-up.
#include <algorithm>
#include <cmath>

#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/ReserveSteps.h"
#include "engine/pipeline/MultiPeriod.h"

namespace {

// Keeps a running balance, per step and per zone, between what reserve requires and what the
// committed units supply, and commits candidate units until the two meet. A pass picks zones phase
// by phase, Element measures their shortfalls, and the units chosen are entered into the zone
// accounts, so a later zone already sees what an earlier one gained. All state lives in TQData;
// the Makeup object holds only references to it. The order of calls matters: non-spin comes before
// spin because its uncovered part can be moved into the spin requirement, and the up and down time
// repair comes last because it turns the remaining candidates off.
constexpr float kFactor = 1.0001f;

enum class ZoneKind { Area, Region, Combined };

// Reason codes of the make-up: spin and non-spin of a load area, combined
// area/region (of areas / with regions) and region.
int ReasonCode(bool spin, ZoneKind kind, bool ifRegion) {
    // The base and the zone offset add up to one code per case: spin for a region is 10 + 10 = 20,
    // non-spin for a combined zone with regions is 30 + 15 = 45. ifRegion matters only for
    // combined zones.
    const int base = spin ? 10 : 30;
    switch (kind) {
    case ZoneKind::Area: return base;
    case ZoneKind::Region: return base + 10;
    default: return base + (ifRegion ? 15 : 5);
    }
}

float Shortfall(float requirement, float committed) {
    // The committed amount is scaled up slightly so that a rounding-sized gap does not commit
    // another unit. With 500 required and 499.96 committed, 1.0001 * 499.96 is about 500.01 and
    // the shortfall is 0; with 499.9 committed it is about 0.05.
    const float v = requirement - kFactor * committed;
    return v > 0.0f ? v : 0.0f;
}

// A unit usually brings more than is missing, which leaves a shortfall negative. Zeroing it keeps
// a surplus from being carried along as a negative amount.
void ClampShortfalls(float& a, float& b) {
    if (a <= 0.0f) a = 0.0f;
    if (b <= 0.0f) b = 0.0f;
}

// Pairs a zone's step accounts with its reserve settings. Both pointers refer to elements of
// vectors in TQData and own nothing, so those vectors must not be resized while a Zone is in use.
// A default Zone tests false and stands for "no such zone".
struct Zone {
    MultiPeriodZoneSteps* steps = nullptr;
    const ReserveSettings* settings = nullptr;
    explicit operator bool() const { return steps != nullptr; }
};

class Makeup {
public:
    explicit Makeup(TQData& data) : m_data(data), m_mp(data.m_mpState) {}

    // The index is checked against both the accounts and the settings, since the two arrays may
    // differ in length. A negative or too large index gives an empty Zone, which Book ignores, so
    // a unit without a load area or region needs no special case in the callers.
    Zone ZoneOf(ZoneKind kind, int index) const {
        switch (kind) {
        case ZoneKind::Area:
            if (index >= 0 && std::size_t(index) < m_mp.m_loadAreas.size() && std::size_t(index) < m_data.LoadAreaV.size())
                return Zone{&m_mp.m_loadAreas[std::size_t(index)], &m_data.LoadAreaV[std::size_t(index)]};
            break;
        case ZoneKind::Region:
            if (index >= 0 && std::size_t(index) < m_mp.m_regions.size() && std::size_t(index) < m_data.RegionV.size())
                return Zone{&m_mp.m_regions[std::size_t(index)], &m_data.RegionV[std::size_t(index)]};
            break;
        case ZoneKind::Combined:
            if (index >= 0 && std::size_t(index) < m_mp.m_combined.size() &&
                std::size_t(index) < m_data.CombinedAreaRegionV.size())
                return Zone{&m_mp.m_combined[std::size_t(index)], &m_data.CombinedAreaRegionV[std::size_t(index)]};
            break;
        }
        return Zone{};
    }

    // The booking of a unit's step values into a zone, with the largest-unit
    // rule.
    static void Book(Zone z, std::size_t s, float cap, float min, float r, bool spin) {
        if (!z) return;
        MultiPeriodZoneSteps& e = *z.steps;
        e.m_committedCapacity[s] += cap;
        e.m_capMinCommitted[s] += min;
        (spin ? e.m_committedSpin : e.m_committedNonSpin)[s] += r;
        // Only the excess over the largest unit so far raises the spin requirement. With a largest
        // unit of 250, a new one of 300, a multiplier of 1 and a spin portion of 0.5, x is 50 and
        // the spin requirement grows by 25. The shortfall held by the caller does not see this
        // growth; MakeupZone does, because it reads the accounts again for each unit.
        if (cap > e.m_largestUnitCap[s]) {
            if (z.settings->m_largestOnLineUnit) {
                const float x = (cap - e.m_largestUnitCap[s]) * z.settings->m_capMultiplier;
                e.m_spinRequirement[s] += x * z.settings->m_spinPortion;
                e.m_nonSpinRequirement[s] = float((1.0 - double(z.settings->m_spinPortion)) * double(x));
            }
            // Must follow the requirement update above, which needs the previous largest capacity.
            // It is stored even when the largest-unit rule is off.
            e.m_largestUnitCap[s] = cap;
        }
    }

    // The first reserve-enforcing combined area/region that lists the unit
    // takes (cap, min, r); the shortfalls handed in go down. 1 when one is
    // still positive.
    int UpdateCom(std::size_t s, float& shortfall, float& capShort, int unit, float cap, float min, float r, bool spin) {
        // The search ends at the first match, so a unit listed in several combined zones is booked
        // into one of them only. A result of 0 means either that the shortfalls are covered or
        // that no enforcing zone lists the unit; in the second case the shortfalls are unchanged.
        for (std::size_t k = 0; k < m_mp.m_combined.size() && k < m_data.CombinedAreaRegionV.size(); ++k) {
            if (!m_data.CombinedAreaRegionV[k].m_enforceReserve || !IsInUnitList(m_mp.m_combined[k].m_units, unit)) continue;
            Book(ZoneOf(ZoneKind::Combined, int(k)), s, cap, min, r, spin);
            shortfall -= r;
            capShort -= cap;
            ClampShortfalls(shortfall, capShort);
            return shortfall > 0.0f || capShort > 0.0f ? 1 : 0;
        }
        return 0;
    }

    float Capability(int unit, std::size_t s, bool spin) const {
        const MultiPeriodThermal& m = m_mp.m_thermal[std::size_t(unit)];
        return spin ? m.m_stepSpinCapability[s] : m.m_stepNonSpinCapability[s];
    }

    // Commits `unit` at step s with `code` and books it into its area (or
    // `area`), its region (or `region`) and its combined area/region (or
    // `combined` directly).
    void CommitAndBook(int unit, std::size_t s, int code, bool spin, float& shortfall, float& capShort, int area,
                       int region, int combined) {
        MultiPeriodThermal& m = m_mp.m_thermal[std::size_t(unit)];
        const ThermalUnit& u = m_data.TGenV[std::size_t(unit)];
        m.m_stepStatus[s] = kCommitOn;
        m.m_stepCommitReason[s] = code;
        const float cap = m.m_stepAvailableCapacity[s], min = m.m_stepMinCapacity[s], r = Capability(unit, s, spin);
        // A zone index of -1 means the unit's own area or region. An explicit index replaces it,
        // so the zone being made up is the one that gets the credit.
        Book(ZoneOf(ZoneKind::Area, area >= 0 ? area : u.LoadAreaIndex), s, cap, min, r, spin);
        Book(ZoneOf(ZoneKind::Region, region >= 0 ? region : u.RegionIndex), s, cap, min, r, spin);
        shortfall -= r;
        capShort -= cap;
        if (combined >= 0) {
            Book(ZoneOf(ZoneKind::Combined, combined), s, cap, min, r, spin);
        } else {
            // The shortfalls were already reduced above. These throwaway values let UpdateCom do
            // its booking without taking the same unit off a second time.
            float a = 0.0f, b = 0.0f;
            UpdateCom(s, a, b, unit, cap, min, r, spin);
        }
    }

    bool InAreaIsland(int unit) const {
        const ThermalUnit& u = m_data.TGenV[std::size_t(unit)];
        const int bus = LookupKeyIndex(u.BusID, m_data.m_minBusID, m_data.m_maxBusID, m_data.m_busIndex);
        const int busIsland = bus >= 0 ? m_data.BusV[std::size_t(bus)].m_islandIndex : -1;
        const auto& areas = m_data.m_network.m_loadAreas;
        // A unit without a valid load area takes its bus island as area island and so passes the
        // test. Otherwise the two islands must match, which keeps a unit cut off from its load
        // area out of the make-up.
        const int areaIsland = u.LoadAreaIndex >= 0 && std::size_t(u.LoadAreaIndex) < areas.size()
                                   ? areas[std::size_t(u.LoadAreaIndex)].m_islandIndex
                                   : busIsland;
        return busIsland == areaIsland;
    }

    bool PassesLowCongestion(int unit, std::size_t s, bool spin) const {
        const ThermalUnit& u = m_data.TGenV[std::size_t(unit)];
        const int region = u.LoadAreaIndex >= 0 && std::size_t(u.LoadAreaIndex) < m_data.LoadAreaV.size()
                               ? m_data.LoadAreaV[std::size_t(u.LoadAreaIndex)].m_regionPosition
                               : -1;
        // Without a known region the limit is 0, so only a unit with a negative reserve value
        // passes. The comparison is strict: a value equal to the limit fails.
        const float limit = region >= 0 && std::size_t(region) < m_mp.m_regionReserveValueLimit.size()
                                ? m_mp.m_regionReserveValueLimit[std::size_t(region)]
                                : 0.0f;
        const MultiPeriodThermal& m = m_mp.m_thermal[std::size_t(unit)];
        // Spin is judged by the value of this step, non-spin by the single value of the unit,
        // which is the same for every step.
        return spin ? limit > m.m_stepReserveValue[s] : double(limit) > m.m_reserveValue;
    }

    // The stand-alone unit's dependent plant members go on with it, whatever
    // their own step status; each brings its values shared among the plant's
    // stand-alone members.
    void CommitDependents(int unit, std::size_t s, int code, ZoneKind kind, int zone, float& shortfall, float& capShort) {
        const ThermalUnit& u = m_data.TGenV[std::size_t(unit)];
        // Only units marked exactly 1 bring dependents along, while the count below includes every
        // plant member with a nonzero mark.
        if (u.m_standAlone != 1) return;
        const int p = LookupKeyIndex(u.m_plantID, m_data.m_minPlantID, m_data.m_maxPlantID, m_data.m_plantIndex);
        if (p < 0 || std::size_t(p) >= m_data.ThermalPlantV.size()) return;
        const ThermalPlant& plant = m_data.ThermalPlantV[std::size_t(p)];
        int n = 0;
        for (int member : plant.m_units) {
            if (member >= 0 && std::size_t(member) < m_data.TGenV.size() && m_data.TGenV[std::size_t(member)].m_standAlone != 0) ++n;
        }
        // Protects the divisions below from a zero divisor.
        if (n <= 0) return;
        for (int member : plant.m_units) {
            if (member < 0 || std::size_t(member) >= m_data.TGenV.size() || m_data.TGenV[std::size_t(member)].m_standAlone != 0) continue;
            MultiPeriodThermal& m = m_mp.m_thermal[std::size_t(member)];
            m.m_stepStatus[s] = kCommitOn;
            m.m_stepCommitReason[s] = code;
            const float N = float(n);
            // Each stand-alone member brings an equal share, so the full value is reached once all
            // of them are committed. A dependent with capacity 100 in a plant with two stand-alone
            // members adds 50 with the first and 50 with the second.
            const float cap = m.m_stepAvailableCapacity[s] / N, min = m.m_stepMinCapacity[s] / N,
                        spin = m.m_stepSpinCapability[s] / N;
            // The shares go to the stand-alone unit's load area and region
            // (plain additions); the combined member adds them to its own
            // combined area/region, the others book them into the unit's.
            const auto add = [&](Zone z) {
                if (!z) return;
                z.steps->m_committedCapacity[s] += cap;
                z.steps->m_capMinCommitted[s] += min;
                z.steps->m_committedSpin[s] += spin;
            };
            add(ZoneOf(ZoneKind::Area, kind == ZoneKind::Area ? zone : u.LoadAreaIndex));
            add(ZoneOf(ZoneKind::Region, kind == ZoneKind::Region ? zone : u.RegionIndex));
            if (kind == ZoneKind::Combined) {
                add(ZoneOf(ZoneKind::Combined, zone));
            } else {
                // The shortfalls are lowered once, after the bookings, so UpdateCom again gets
                // throwaway values here.
                float a = 0.0f, b = 0.0f;
                UpdateCom(s, a, b, unit, cap, min, spin, true);
            }
            shortfall -= spin;
            capShort -= cap;
        }
    }

    // One member of the make-up family: walks the zone's commitment order
    // and commits available units at step s until the zone's accounts are
    // covered. 1 when the zone has no units or a shortfall stays positive.
    int MakeupZone(ZoneKind kind, int zone, bool ifRegion, bool spin, bool lowCongestion, std::size_t s,
                   float& shortfall, float& capShort) {
        Zone z = ZoneOf(kind, zone);
        if (!z || z.steps->m_units.empty()) return 1;
        MultiPeriodZoneSteps& e = *z.steps;
        const int code = ReasonCode(spin, kind, ifRegion);
        const std::size_t count = e.m_units.size();
        for (std::size_t k = 0; k < count; ++k) {
            // The accounts are tested again before each unit, because the previous commitment
            // changed them and may also have raised the requirement through the largest-unit rule.
            if (spin) {
                if (e.m_capObligationAdj[s] <= kFactor * e.m_committedCapacity[s] &&
                    e.m_spinRequirement[s] <= kFactor * e.m_committedSpin[s])
                    break;
            } else {
                // Spin above its own requirement can stand in for missing non-spin. With spin
                // required 100, non-spin required 50, non-spin committed 20 and spin committed
                // 140, the second test compares 130 with about 140 and the loop stops although
                // non-spin alone is 30 short. The low-congestion pass ignores this surplus and
                // goes by non-spin alone.
                const bool first = e.m_nonSpinRequirement[s] > kFactor * e.m_committedNonSpin[s];
                const bool second = e.m_spinRequirement[s] + e.m_nonSpinRequirement[s] - e.m_committedNonSpin[s] >
                                    kFactor * e.m_committedSpin[s];
                if (!first || (!lowCongestion && !second)) break;
            }
            // The commitment order holds positions within m_units, not unit indices. Ranks beyond
            // its end fall back to the plain list order, and a negative position turns into a huge
            // unsigned value that the next check skips.
            const std::size_t position = k < e.m_commitOrder.size() ? std::size_t(e.m_commitOrder[k]) : k;
            if (position >= count) continue;
            const int unit = e.m_units[position];
            const MultiPeriodThermal& m = m_mp.m_thermal[std::size_t(unit)];
            const ThermalUnit& u = m_data.TGenV[std::size_t(unit)];
            const float cap = m.m_stepAvailableCapacity[s];
            // Only candidates may be taken, so units already on are not booked twice. Dependent
            // plant members (mark 0) are left out because they come in through their stand-alone
            // unit.
            if (m.m_stepStatus[s] != kCommitCandidate || !InAreaIsland(unit) || u.m_standAlone == 0) continue;
            if (spin) {
                // While capacity is short, any unit with positive capacity helps. Once it is
                // covered, a unit must offer more than 5 percent of its capacity as spin: with
                // capacity 100, a spin capability of 5 is skipped and 6 is accepted.
                const bool capacityShort = e.m_committedCapacity[s] <= e.m_capObligationAdj[s];
                if (!(capacityShort || double(m.m_stepSpinCapability[s]) > 0.05 * double(cap)) || !(cap > 0.0f)) continue;
            } else if (!(m.m_stepNonSpinCapability[s] > 0.0f)) {
                continue;
            }
            if (lowCongestion && !PassesLowCongestion(unit, s, spin)) continue;
            // Dependents are handled in the spin pass only, and their shares reduce the same
            // shortfalls as the unit itself.
            if (spin) CommitDependents(unit, s, code, kind, zone, shortfall, capShort);
            CommitAndBook(unit, s, code, spin, shortfall, capShort, kind == ZoneKind::Area ? zone : -1,
                          kind == ZoneKind::Region ? zone : -1, kind == ZoneKind::Combined ? zone : -1);
        }
        // Non-spin that is still missing moves into the spin requirement, so the later spin pass
        // has to cover it. In the example with 50 required and 20 committed, a spin requirement of
        // 100 becomes 130. This is why the non-spin pass has to run before the spin pass.
        if (!spin && !lowCongestion && e.m_nonSpinRequirement[s] > e.m_committedNonSpin[s]) {
            e.m_spinRequirement[s] += e.m_nonSpinRequirement[s] - e.m_committedNonSpin[s];
        }
        ClampShortfalls(shortfall, capShort);
        return shortfall > 0.0f || capShort > 0.0f ? 1 : 0;
    }

    // The single-unit bookings of the peak-unit reuse.
    int UpdateAreaSpin(std::size_t s, float& spinShort, float& capShort, int area, int unit) {
        if (m_mp.m_thermal[std::size_t(unit)].m_stepStatus[s] == kCommitOn) return 1;
        CommitAndBook(unit, s, 10, true, spinShort, capShort, area, -1, -1);
        ClampShortfalls(spinShort, capShort);
        return 0;
    }
    // Accepts candidates only, whereas the area versions turn away just the units already on. The
    // region is passed explicitly and the area is left to the unit's own.
    int UpdateRegionSpin(std::size_t s, float& spinShort, float& capShort, int region, int unit) {
        if (m_mp.m_thermal[std::size_t(unit)].m_stepStatus[s] != kCommitCandidate) return 1;
        CommitAndBook(unit, s, 20, true, spinShort, capShort, -1, region, -1);
        ClampShortfalls(spinShort, capShort);
        return 0;
    }
    int UpdateAreaNonSpin(std::size_t s, float& nonSpinShort, float& capShort, int area, int unit) {
        if (m_mp.m_thermal[std::size_t(unit)].m_stepStatus[s] == kCommitOn) return 1;
        CommitAndBook(unit, s, 30, false, nonSpinShort, capShort, area, -1, -1);
        ClampShortfalls(nonSpinShort, capShort);
        return 0;
    }

    // One make-up pass over the four phases of zones.
    void Pass(bool spin, bool lowCongestion) {
        // The number of steps; a negative setting becomes 0, and Element then finds nothing short
        // and returns.
        const std::size_t n = std::size_t(std::max(0, m_data.TQControl.m_multiPeriod58));
        const DispatchRecords& dr = m_data.m_dispatchRecords;
        for (int phase = 1; phase <= 4; ++phase) {
            std::vector<int> zones;
            ZoneKind kind = ZoneKind::Area;
            if (phase == 1) {
                for (int a = 0; a < m_data.m_loadAreaCount && std::size_t(a) < m_data.LoadAreaV.size(); ++a) {
                    const LoadArea& area = m_data.LoadAreaV[std::size_t(a)];
                    const int r = area.m_regionPosition;
                    // An area whose region position is out of range counts as not external and
                    // stays in.
                    const bool external = r >= 0 && std::size_t(r) < m_data.RegionV.size() && m_data.RegionV[std::size_t(r)].m_externalSys;
                    if (area.m_enforceReserve && !external) zones.push_back(a);
                }
            } else if (phase == 3) {
                kind = ZoneKind::Region;
                for (int r = 0; r < m_data.m_regionCount && std::size_t(r) < m_data.RegionV.size(); ++r) {
                    if (m_data.RegionV[std::size_t(r)].m_enforceReserve && !m_data.RegionV[std::size_t(r)].m_externalSys) zones.push_back(r);
                }
            } else {
                kind = ZoneKind::Combined;
                const std::vector<int>& order = phase == 2 ? dr.m_combinedAreaOnlyOrder : dr.m_combinedWithRegionsOrder;
                const int count = phase == 2 ? dr.m_combinedAreaOnlyCount : dr.m_combinedWithRegionsCount;
                for (int k = 0; k < count && std::size_t(k) < order.size(); ++k) {
                    const int c = order[std::size_t(k)];
                    if (c >= 0 && std::size_t(c) < m_data.CombinedAreaRegionV.size() &&
                        m_data.CombinedAreaRegionV[std::size_t(c)].m_enforceReserve)
                        zones.push_back(c);
                }
            }
            for (int zone : zones) Element(phase, kind, zone, spin, lowCongestion, n);
        }
    }

private:
    void Element(int phase, ZoneKind kind, int zone, bool spin, bool lowCongestion, std::size_t n) {
        Zone z = ZoneOf(kind, zone);
        if (!z) return;
        MultiPeriodZoneSteps& e = *z.steps;
        // Shortfalls are computed afresh from the accounts for each zone, so they include whatever
        // earlier zones and phases have booked.
        std::vector<float> shortfall(n, 0.0f), capShort(n, 0.0f);
        bool any = false;
        for (std::size_t s = 0; s < n; ++s) {
            shortfall[s] = spin ? Shortfall(e.m_spinRequirement[s], e.m_committedSpin[s])
                                : Shortfall(e.m_nonSpinRequirement[s], e.m_committedNonSpin[s]);
            capShort[s] = Shortfall(e.m_capObligationAdj[s], e.m_committedCapacity[s]);
            // The spin pass over load areas leaves the first step alone; the later phases still
            // look at it.
            if (spin && phase == 1 && s == 0) shortfall[s] = capShort[s] = 0.0f;
        }
        // Non-spin is judged by reserve alone. Missing capacity triggers a make-up only in the
        // spin pass.
        const auto isShort = [&](std::size_t s) { return spin ? shortfall[s] > 0.0f || capShort[s] > 0.0f : shortfall[s] > 0.0f; };
        for (std::size_t s = 0; s < n; ++s) any = any || isShort(s);
        // This also covers a horizon of zero steps, for which order.back() below would be invalid.
        if (!any) return;
        // Needs at least n horizon loads in the zone, since the range is copied without a check.
        std::vector<double> loads(e.m_stepHorizonLoad.begin(), e.m_stepHorizonLoad.begin() + std::ptrdiff_t(n));
        std::vector<int> order;
        SortIndicesWithTieBreak(loads, order, 3);
        const bool ifRegion = phase == 4;
        // The last step of the load order is taken as the peak. It is made up before the others
        // because the units committed there become the first choice for the remaining steps.
        const std::size_t p = std::size_t(order.back());
        if (isShort(p)) MakeupZone(kind, zone, ifRegion, spin, lowCongestion, p, shortfall[p], capShort[p]);
        std::vector<int> candidates;
        // Walks the order backwards from the entry before the peak: with 24 steps, k starts at 22
        // and ends at 0.
        for (std::size_t k = order.size() - 1; k-- > 0;) {
            const std::size_t s = std::size_t(order[k]);
            if (!isShort(s)) continue;
            // The list is rebuilt for every step, since it depends on the current status at both
            // this step and the peak.
            if (MultiPeriod_FindPeakUnits(m_data, e.m_units, int(s), int(p), candidates)) {
                std::vector<double> costs;
                for (int u : candidates) costs.push_back(m_mp.m_thermal[std::size_t(u)].m_commitBaseCost);
                std::vector<int> byCost;
                // The same sort mode as for the loads, but read from the front here, while the
                // loads are read from the back.
                SortIndicesWithTieBreak(costs, byCost, 3);
                for (int c : byCost) {
                    const int unit = candidates[std::size_t(c)];
                    // Passes over units that bring no usable reserve of the kind being made up.
                    // Written as a negation, the test rejects a NaN as well.
                    if (!(Capability(unit, s, spin) >= 1e-6f)) continue;
                    const MultiPeriodThermal& m = m_mp.m_thermal[std::size_t(unit)];
                    if (phase == 1) {
                        if (spin) UpdateAreaSpin(s, shortfall[s], capShort[s], zone, unit);
                        else UpdateAreaNonSpin(s, shortfall[s], capShort[s], zone, unit);
                    } else if (phase == 3) {
                        if (spin) UpdateRegionSpin(s, shortfall[s], capShort[s], zone, unit);
                        else UpdateAreaNonSpin(s, shortfall[s], capShort[s], -1, unit);
                    } else {
                        UpdateCom(s, shortfall[s], capShort[s], unit, m.m_stepAvailableCapacity[s], m.m_stepMinCapacity[s],
                                  Capability(unit, s, spin), spin);
                    }
                    if (!isShort(s)) break;
                }
            }
            // What the peak units could not cover is left to the zone's commitment order.
            if (isShort(s)) MakeupZone(kind, zone, ifRegion, spin, lowCongestion, s, shortfall[s], capShort[s]);
        }
    }

    TQData& m_data;
    MultiPeriodState& m_mp;
};

// Cuts toward zero, so -0.5 becomes 0 and not -1. The window ends in the minimum-time repair
// depend on this.
int Trunc(float x) { return int(x); }

}  // namespace

// Runs its steps in a fixed order and returns 1 at the first that reports a positive result. The
// period accounts are stored only when all the earlier steps have succeeded.
int MultiPeriod_Reserve(TQData& data) {
    if (EstimateTransferAfterUC_AreaAndRegion(data) > 0) return 1;
    if (AcctCapForReserveAndReport(data) > 0) return 1;
    if (AdjustReserveObligation(data) > 0) return 1;
    if (SortCombinedAreaRegions(data) > 0) return 1;
    StorePeriodReserveAccounts(data);
    return 0;
}

// Collects the units that are on at the peak step and still candidates at the given one, in the
// order of the unit list. False means there is nothing to reuse, including the case where both
// steps are the same. Unit indices and steps are not checked and must be valid.
bool MultiPeriod_FindPeakUnits(const TQData& data, const std::vector<int>& units, int step, int peakStep,
                               std::vector<int>& candidates) {
    candidates.clear();
    if (units.empty() || step == peakStep) return false;
    for (int u : units) {
        const MultiPeriodThermal& m = data.m_mpState.m_thermal[std::size_t(u)];
        if (m.m_stepStatus[std::size_t(peakStep)] == kCommitOn && m.m_stepStatus[std::size_t(step)] == kCommitCandidate) {
            candidates.push_back(u);
        }
    }
    return !candidates.empty();
}

int MultiPeriod_MakeupNonSpinReserve(TQData& data, bool lowCongestion) {
    // Unit indices are used for both arrays, so the pass is skipped unless they have the same
    // length. The result is 0 in that case too, so callers cannot tell a skipped pass from a
    // finished one.
    if (data.m_mpState.m_thermal.size() != data.TGenV.size()) return 0;
    Makeup(data).Pass(false, lowCongestion);
    return 0;
}

int MultiPeriod_MakeupSpinReserve(TQData& data, bool lowCongestion) {
    if (data.m_mpState.m_thermal.size() != data.TGenV.size()) return 0;
    Makeup(data).Pass(true, lowCongestion);
    // The repair turns leftover candidates off, so it must wait for the normal pass. After the
    // low-congestion pass it would leave the normal one no units to commit.
    if (!lowCongestion) MultiPeriod_AdjustMinUpDownTimes(data);
    return 0;
}

// With congestion priority on, each kind of reserve is first made up from units below their
// region's reserve value limit, then from the others. Both non-spin passes precede the spin
// passes.
int MultiPeriod_MakeupReserve(TQData& data) {
    const bool congestion = data.TQControl.m_congestionPriority;
    if (congestion && MultiPeriod_MakeupNonSpinReserve(data, true) > 0) return 1;
    if (MultiPeriod_MakeupNonSpinReserve(data, false) > 0) return 1;
    if (congestion && MultiPeriod_MakeupSpinReserve(data, true) > 0) return 1;
    if (MultiPeriod_MakeupSpinReserve(data, false) > 0) return 1;
    return 0;
}

// Walks each unit's steps once from left to right, alternating between a down check at a step
// where it is off and an up check where it is on. Minimum times are counted in steps. Steps
// switched on here change only status and reason; the zone accounts are not updated.
int MultiPeriod_AdjustMinUpDownTimes(TQData& data) {
    MultiPeriodState& mp = data.m_mpState;
    const CalendarDate& start = data.TQControl.m_startDate;
    const bool firstStudyDay = data.m_month == start.GetMonth() && data.m_day == start.GetDay();
    for (std::size_t i = 0; i < data.TGenV.size() && i < mp.m_thermal.size(); ++i) {
        const ThermalUnit& u = data.TGenV[i];
        std::vector<int>& S = mp.m_thermal[i].m_stepStatus;
        std::vector<int>& R = mp.m_thermal[i].m_stepCommitReason;
        const int H = int(S.size());
        const float mut = u.MinimumUpTime, mdt = u.MinimumDownTime;
        // When the two minimum times together are below 2 after truncation, the unit is left as it
        // is: 1 and 0.5 give 1 and are skipped.
        if (Trunc(mut + mdt) < 2 || H == 0) continue;
        const int d0 = i < data.m_loopState.m_thermal.size() ? data.m_loopState.m_thermal[i].m_dayStartStatus : 0;
        const bool wasOn = d0 > 0;  // a quick-start day start counts as committed
        const float h0 = float(std::abs(u.HoursInState));
        // Returns the first step at or after `from` with the given status, or -1. A negative start
        // is raised to 0, which happens when a window ends before step 0.
        const auto first = [&](int from, int status) {
            for (int c = std::max(from, 0); c < H; ++c) {
                if (S[std::size_t(c)] == status) return c;
            }
            return -1;
        };
        // Fills t..e with 200 and `reason`: every step of the window that is
        // not committed, an unavailable one too.
        const auto fill = [&](int t, int e, int reason) {
            for (int k = t; k <= e; ++k) {
                int& s = S[std::size_t(k)];
                // Steps already committed keep the reason they were first given.
                if (s == kCommitOn) continue;
                s = kCommitOn;
                R[std::size_t(k)] = reason;
            }
        };
        int t = 0;
        bool finished = false;
        while (t < H && !finished) {
            // Down check.
            if (S[std::size_t(t)] == kCommitCandidate || (t == 0 && S[0] <= 0)) {
                bool window = true;
                int e = 0;
                // A minimum down time of 4 starting at step 10 gives the window 10 to 13.
                if (t > 0) e = Trunc(float(t) + mdt - 1.0f);
                else if (firstStudyDay) window = false;
                else if (wasOn) e = Trunc(mdt - 1.0f);
                else {
                    // A unit that was already off has served part of its down time. With a minimum
                    // of 8 and 5 hours off, the window is steps 0 to 2; with 8 hours off the
                    // result is -1 and no window is left.
                    e = Trunc(mdt - h0 - 1.0f);
                    window = e >= 0;
                }
                if (!window) {
                    const int c = first(0, kCommitOn);
                    if (c < 0) {
                        ++t;
                        continue;
                    }
                    t = c;
                } else {
                    e = std::min(e, H - 1);
                    bool reCommitted = false;
                    for (int k = t; k <= e; ++k) reCommitted = reCommitted || S[std::size_t(k)] == kCommitOn;
                    // A commitment inside the window means the unit would be off for too short a
                    // time, so the gap is closed by keeping it on: on again at step 12 of window
                    // 10 to 13, all four steps are committed.
                    if (reCommitted) {
                        fill(t, e, 170);
                    } else {
                        // The down time is respected, so the walk jumps to the next commitment,
                        // which the up check below takes up in the same round.
                        const int c = first(e + 1, kCommitOn);
                        t = c >= 0 ? c : H - 1;
                    }
                }
            }
            // Up check.
            if (S[std::size_t(t)] == kCommitOn) {
                int e = 0;
                if (t > 0) {
                    // A minimum up time of 6 starting at step 10 commits steps 10 to 15.
                    e = Trunc(float(t) + mut - 1.0f);
                } else if (firstStudyDay || !wasOn) {
                    e = Trunc(mut - 1.0f);
                } else {
                    // A unit carried over from the day before needs only the rest of its up time.
                    // If that is used up, nothing is filled and the walk goes on at the first
                    // candidate step, or ends for this unit if there is none.
                    e = Trunc(mut - h0 - 1.0f);
                    if (e < 0) {
                        const int c = first(0, kCommitCandidate);
                        if (c < 0) {
                            finished = true;
                        } else {
                            t = c;
                        }
                        continue;
                    }
                }
                // A window that reaches past the horizon is cut at the last step.
                e = std::min(e, H - 1);
                fill(t, e, 160);
                const int c = first(e + 1, kCommitCandidate);
                // One step before the candidate, because the increment at the end of the loop then
                // lands exactly on it and the down check starts there.
                t = c >= 0 ? c - 1 : H - 1;
            }
            ++t;
        }
    }
    // Covers every unit, including those passed over above, so no candidate is left after the
    // repair. Other status values stay as they are.
    for (MultiPeriodThermal& m : mp.m_thermal) {
        for (int& s : m.m_stepStatus) {
            if (s == kCommitCandidate) s = kCommitOff;
        }
    }
    return 0;
}
