// Capacity accounting for reserve, the transfer estimate after the
// commitment and the reserve obligation adjustment.
#include <algorithm>
#include <cstddef>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/ReserveSteps.h"

namespace {

// The sign is tested before the cast, since a negative index converted to std::size_t would become
// a huge number. Both -1 and an index equal to size give false, and callers then skip the zone
// without reporting an error.
bool ValidIndex(int index, std::size_t size) { return index >= 0 && std::size_t(index) < size; }

// A unit's share of an amount, in single precision as the accounts are.
double Share(double amount, float fraction) { return double(float(amount) * fraction); }

// The zones a unit's amounts reach, by the unit's distribution or its home.
class Spreader {
public:
    // Keeps a reference to the TQData, which must outlive the object, and reads the distribution
    // switch once, so a later change of the switch has no effect on this Spreader.
    explicit Spreader(TQData& data) : m_data(data), m_distribution(data.TQControl.m_reserveDistribution) {}

    // Calls apply(zone, amount) for every area and region that receives a
    // share of `amount`; false when the amount goes nowhere (a distribution
    // of an unknown Type).
    template <class Apply>
    bool Spread(const Generator& g, double amount, Apply apply) {
        // The first entry's Type decides the mode for the whole list, and entries of another Type
        // are skipped. An empty list falls through to the home zones, as if distribution were off.
        if (m_distribution && !g.ReserveDistribution.empty()) {
            const std::string& type = g.ReserveDistribution.front().Type;
            if (type == "AREA") {
                for (const ReserveDistributionEntry& e : g.ReserveDistribution) {
                    if (e.Type != type || !ValidIndex(e.AreaIndex, m_data.LoadAreaV.size())) continue;
                    LoadArea& area = m_data.LoadAreaV[std::size_t(e.AreaIndex)];
                    // The percentage is used as a fraction, not divided by 100: an amount of 200
                    // with 0.6 credits 120 to the area and the same 120 to the region the area
                    // belongs to. With a second entry of 0.4 in the same region, that region gets
                    // 120 and 80 in two separate calls, so a sum reaches 200 but a maximum sees
                    // only 120.
                    const double share = Share(amount, e.Percentage);
                    apply(static_cast<ReserveSettings&>(area), share);
                    if (ValidIndex(area.m_regionPosition, m_data.RegionV.size()))
                        apply(static_cast<ReserveSettings&>(m_data.RegionV[std::size_t(area.m_regionPosition)]), share);
                }
                return true;
            }
            if (type == "REGION") {
                for (const ReserveDistributionEntry& e : g.ReserveDistribution) {
                    if (e.Type != type || !ValidIndex(e.RegionIndex, m_data.RegionV.size())) continue;
                    apply(static_cast<ReserveSettings&>(m_data.RegionV[std::size_t(e.RegionIndex)]),
                          Share(amount, e.Percentage));
                }
                // The entries of this mode name regions only, so the home area is credited
                // separately and with the full amount.
                if (ValidIndex(g.LoadAreaIndex, m_data.LoadAreaV.size()))
                    apply(static_cast<ReserveSettings&>(m_data.LoadAreaV[std::size_t(g.LoadAreaIndex)]), amount);
                return true;
            }
            return false;
        }
        if (ValidIndex(g.LoadAreaIndex, m_data.LoadAreaV.size()))
            apply(static_cast<ReserveSettings&>(m_data.LoadAreaV[std::size_t(g.LoadAreaIndex)]), amount);
        if (ValidIndex(g.RegionIndex, m_data.RegionV.size()))
            apply(static_cast<ReserveSettings&>(m_data.RegionV[std::size_t(g.RegionIndex)]), amount);
        // True says only that a mode was found. It is returned even when no index was valid and
        // nothing was credited.
        return true;
    }

    // Adds `amount` to one account of the zones, and to the pricing zone's
    // available capacity when `pricing` is set.
    void Add(const Generator& g, double amount, float ReserveSettings::*account, bool pricing = false) {
        // The account is chosen by a pointer to member, so one routine serves all the capacity
        // accounts. Each sum is formed in double and rounded back to float at once, so the order
        // of the units can change the last digits.
        const bool spread = Spread(g, amount, [&](ReserveSettings& z, double a) { z.*account = float(z.*account + a); });
        // The pricing zone takes the whole amount once, never the shares, because it is tied to
        // the unit itself and not to the distribution.
        if (pricing && spread && ValidIndex(g.m_pricingZone, m_data.PricingZoneV.size())) {
            PricingZone& p = m_data.PricingZoneV[std::size_t(g.m_pricingZone)];
            p.m_capAvailable = float(p.m_capAvailable + amount);
        }
    }
    void Raise(const Generator& g, double amount) {
        // Compares the zone's share, not the unit's full amount. The accounts start at zero, so a
        // negative amount, such as the output of a pumping unit, leaves the maximum as it is.
        Spread(g, amount, [](ReserveSettings& z, double a) { z.m_largestUnitCap = std::max(z.m_largestUnitCap, float(a)); });
    }

private:
    TQData& m_data;
    bool m_distribution;
};

// Output of a pumped-storage or CAES unit with its four corrections (per
// unit, single precision).
float CorrectedOutput(const Generator& g, const UnitColumns& u) {
    // For example 0.50 + 0.10 - 0.05 - 0.02 + 0 gives 0.53; callers that need the unit of the
    // capacities multiply by the base, so 53 at a base of 100.
    return g.m_output + u.m_adjustResult[0] - u.m_adjustResult[1] - u.m_adjustResult[2] + u.m_adjustResult[3];
}

// Sums the hourly resources' output into m_hrDispatch, still per unit. Regions are credited only
// through their areas, so an area without a valid region position adds to no region. It must run
// before the zones are reset, because their fixed generation includes this sum.
void HourlyResourceDispatch(TQData& data) {
    for (LoadArea& a : data.LoadAreaV) a.m_hrDispatch = 0.0f;
    for (Region& r : data.RegionV) r.m_hrDispatch = 0.0f;
    const bool distribution = data.TQControl.m_reserveDistribution;
    auto addArea = [&](int area, double amount) {
        if (!ValidIndex(area, data.LoadAreaV.size())) return;
        LoadArea& a = data.LoadAreaV[std::size_t(area)];
        a.m_hrDispatch = float(a.m_hrDispatch + amount);
        if (ValidIndex(a.m_regionPosition, data.RegionV.size())) {
            Region& r = data.RegionV[std::size_t(a.m_regionPosition)];
            r.m_hrDispatch = float(r.m_hrDispatch + amount);
        }
    };
    for (HourlyResourceUnit& u : data.HourlyResourceV) {
        if (!u.InService) {
            // This changes the unit itself. The transfer estimate adds m_output of the hourly
            // resources without looking at InService, so it relies on the zero left here.
            u.m_output = 0.0f;
            continue;
        }
        const double d = u.m_output;
        if (!distribution || u.ReserveDistribution.empty()) {
            addArea(u.LoadAreaIndex, d);
        } else if (u.ReserveDistribution.front().Type == "AREA") {
            const std::string& type = u.ReserveDistribution.front().Type;
            for (const ReserveDistributionEntry& e : u.ReserveDistribution) {
                if (e.Type == type) addArea(e.AreaIndex, Share(d, e.Percentage));
            }
        } else {
            // Lists of any Type but AREA use the prepared area shares instead of the entries. The
            // two vectors are read in parallel up to the shorter one, and shares below 1e-6 are
            // dropped.
            for (std::size_t k = 0; k < u.ReserveAreaIndexes.size() && k < u.ReserveAreaShares.size(); ++k) {
                if (u.ReserveAreaShares[k] < 1e-6f) continue;
                addArea(u.ReserveAreaIndexes[k], Share(d, u.ReserveAreaShares[k]));
            }
        }
    }
}

// Linear search that returns the first plant with the ID, or null when there is none, so the
// caller has to test the result. The pointer refers to an element of ThermalPlantV and is valid
// only while that vector is not resized.
const ThermalPlant* PlantOf(const TQData& data, int plantID) {
    for (const ThermalPlant& p : data.ThermalPlantV) {
        if (p.m_plantID == plantID) return &p;
    }
    return nullptr;
}

template <class Zone>
void ResetZone(Zone& z, float fixed) {
    // Installed, available, spin and largest unit start at zero, while the three committed
    // accounts start at the fixed generation, which counts as committed without any unit adding it
    // later.
    z.m_capInstalled = z.m_capAvailable = z.m_committedSpin = z.m_largestUnitCap = 0.0f;
    z.m_capCommitted = z.m_reserveCapCommitted = z.m_capMinCommitted = fixed;
}

// Capacities add up, but the largest unit is a maximum: members with 300 and 450 give 450, not
// 750.
void AddMember(CombinedAreaRegion& c, const ReserveSettings& m) {
    c.m_capInstalled += m.m_capInstalled;
    c.m_capAvailable += m.m_capAvailable;
    c.m_committedSpin += m.m_committedSpin;
    c.m_capCommitted += m.m_capCommitted;
    c.m_reserveCapCommitted += m.m_reserveCapCommitted;
    c.m_capMinCommitted += m.m_capMinCommitted;
    c.m_largestUnitCap = std::max(c.m_largestUnitCap, m.m_largestUnitCap);
}

// Member areas, then member regions, of a combined area/region.
template <class Visit>
void ForMembers(TQData& data, const CombinedAreaRegion& c, Visit visit) {
    // The stored count and the real length of the list both bound the loop, so a count larger than
    // the list cannot read past its end. Positions that match no zone are skipped.
    for (int k = 0; k < c.m_areaCount && std::size_t(k) < c.m_areaPositions.size(); ++k) {
        const int a = c.m_areaPositions[std::size_t(k)];
        if (ValidIndex(a, data.LoadAreaV.size())) visit(static_cast<ReserveSettings&>(data.LoadAreaV[std::size_t(a)]));
    }
    for (int k = 0; k < c.m_memberRegionCount && std::size_t(k) < c.m_memberRegionPositions.size(); ++k) {
        const int r = c.m_memberRegionPositions[std::size_t(k)];
        if (ValidIndex(r, data.RegionV.size())) visit(static_cast<ReserveSettings&>(data.RegionV[std::size_t(r)]));
    }
}

// The accounting; `withSpin` off: a dispatch stage's accounts, with only the
// spin of energy storage.
void Account(TQData& data, bool withSpin) {
    const float base = data.TQControl.m_baseMVA;
    DispatchRecords& dr = data.m_dispatchRecords;
    HourlyResourceDispatch(data);
    // Fixed generation: the hourly update's fixed hydro, pumped-storage and
    // energy-storage output of the zone, and its hourly resources.
    const auto& totals = data.m_hourlyState.m_fixedTotals;
    // Totals missing for a zone count as zero. The sum is per unit and is scaled at the end: 0.20
    // + 0.10 + 0 fixed and 0.05 from hourly resources give 35 at a base of 100.
    auto fixedOf = [&](const ReserveSettings& z, bool region, std::size_t i) {
        float sum = 0.0f;
        for (int kind : {kFixedHydro, kFixedPumpedStorage, kFixedEnergyStorage}) {
            const std::vector<double>& v = region ? totals[std::size_t(kind)].m_region : totals[std::size_t(kind)].m_area;
            if (i < v.size()) sum += float(v[i]);
        }
        return base * (sum + z.m_hrDispatch);
    };
    // All zones are reset before the first unit is added, because a unit can credit zones other
    // than its own and a later reset would wipe that out.
    for (std::size_t a = 0; a < data.LoadAreaV.size(); ++a) ResetZone(data.LoadAreaV[a], fixedOf(data.LoadAreaV[a], false, a));
    for (std::size_t r = 0; r < data.RegionV.size(); ++r) ResetZone(data.RegionV[r], fixedOf(data.RegionV[r], true, r));
    for (PricingZone& p : data.PricingZoneV) p.m_capAvailable = 0.0f;
    Spreader s(data);

    // Thermal units.
    for (std::size_t i = 0; i < data.TGenV.size() && i < dr.m_thermal.size(); ++i) {
        const ThermalUnit& u = data.TGenV[i];
        const ThermalDispatch& t = dr.m_thermal[i];
        const int status = t.m_commitStatus;
        // Installed capacity follows the service flag and available capacity the commitment
        // status, so a unit in service whose status is kCommitUnavailable counts as installed
        // only.
        if (u.InService) s.Add(u, u.TotalCap, &ReserveSettings::m_capInstalled);
        if (status > kCommitUnavailable) s.Add(u, t.m_availableCapacity, &ReserveSettings::m_capAvailable, true);
        // Units that are at most candidates add nothing to the committed accounts. Units with
        // m_standAlone 0 are skipped too, because their capacity is credited below through the
        // units of their plant with m_standAlone 1; adding it here as well would count it twice.
        if (status <= kCommitCandidate || u.m_standAlone == 0) continue;
        if (u.m_standAlone == 1) {
            const ThermalPlant* plant = PlantOf(data, u.m_plantID);
            int n = 0;
            if (plant) {
                // n counts the plant's units with a nonzero m_standAlone, whatever their
                // commitment. Each dependent unit is divided by n, as this block runs once per
                // unit with m_standAlone 1: with n = 2, a dependent unit of 90 gives 45 in each
                // run.
                for (int d : plant->m_units) {
                    if (ValidIndex(d, data.TGenV.size()) && data.TGenV[std::size_t(d)].m_standAlone != 0) ++n;
                }
            }
            for (int d = 0; plant && n >= 1 && d < int(plant->m_units.size()); ++d) {
                const int k = plant->m_units[std::size_t(d)];
                if (!ValidIndex(k, data.TGenV.size()) || !ValidIndex(k, dr.m_thermal.size())) continue;
                const ThermalUnit& du = data.TGenV[std::size_t(k)];
                const ThermalDispatch& dt = dr.m_thermal[std::size_t(k)];
                if (du.m_standAlone != 0 || dt.m_commitStatus <= kCommitCandidate) continue;
                // A dependent unit's spin never exceeds its own headroom.
                const float headroom = dt.m_availableCapacity - base * du.m_output;
                // With 100 available, a base of 100 and an output of 0.85 the headroom is 15; a
                // spin capability of 20 is cut to 15, and n = 2 leaves 7.5 per share.
                const float spin = std::min(dt.m_spinCapability, headroom) / float(n);
                // The shares go to the zones of u, not to those of the dependent unit, so u's
                // distribution or home decides where they count.
                s.Add(u, dt.m_availableCapacity / float(n), &ReserveSettings::m_capCommitted);
                s.Add(u, dt.m_availableCapacity / float(n), &ReserveSettings::m_reserveCapCommitted);
                s.Add(u, dt.m_minCapacity / float(n), &ReserveSettings::m_capMinCommitted);
                if (withSpin) s.Add(u, spin, &ReserveSettings::m_committedSpin);
            }
        }
        s.Add(u, t.m_availableCapacity, &ReserveSettings::m_capCommitted);
        s.Add(u, t.m_availableCapacity, &ReserveSettings::m_reserveCapCommitted);
        s.Add(u, t.m_minCapacity, &ReserveSettings::m_capMinCommitted);
        // Only the unit's own capacity competes for the largest unit; the shares of dependent
        // units credited above are not included.
        s.Raise(u, t.m_availableCapacity);
        if (withSpin) s.Add(u, t.m_spinCapability, &ReserveSettings::m_committedSpin);
    }

    // Hydro.
    for (std::size_t i = 0; i < data.HydroGenV.size(); ++i) {
        const HydroUnit& h = data.HydroGenV[i];
        UnitColumns* uc = i < dr.m_hydro.size() ? &dr.m_hydro[i] : nullptr;
        const bool on = h.InService;
        const float cap = on ? h.Capacity : 0.0f;
        const float o = on ? base * h.m_output : 0.0f;
        // Hydro adds nothing to the committed accounts here; its fixed output is already in them
        // from the reset. The largest unit is measured by output, not by capacity.
        s.Add(h, cap, &ReserveSettings::m_capInstalled);
        s.Add(h, cap, &ReserveSettings::m_capAvailable, true);
        s.Raise(h, o);
        if (!withSpin) continue;
        // Cleared first, so that a unit running at full capacity, which skips the block below,
        // does not keep the contribution of an earlier run.
        if (uc) uc->m_spinContribution = 0.0f;
        if (o < cap) {
            // Limited by the room left above the output: a capacity of 200 with a contribution of
            // 0.1 offers 20, but at an output of 190 only 10 is left.
            const float spin = std::min(h.ReserveContribution * cap, cap - o);
            if (uc) uc->m_spinContribution = spin;
            s.Add(h, spin, &ReserveSettings::m_committedSpin);
        }
    }
    // Pumped storage.
    for (std::size_t i = 0; i < data.PSGenV.size(); ++i) {
        const PumpedStorageUnit& p = data.PSGenV[i];
        UnitColumns* uc = i < dr.m_pumpedStorage.size() ? &dr.m_pumpedStorage[i] : nullptr;
        const bool on = p.InService;
        const float cap = on ? p.GCap : 0.0f;
        // Uses the corrected output when the unit has a column record and the plain m_output
        // otherwise. The result can be negative.
        const float o = on && uc ? base * CorrectedOutput(p, *uc) : (on ? base * p.m_output : 0.0f);
        s.Add(p, cap, &ReserveSettings::m_capInstalled);
        s.Add(p, cap, &ReserveSettings::m_capAvailable, true);
        s.Raise(p, o);
        if (!withSpin) continue;
        if (uc) uc->m_spinContribution = 0.0f;
        if (o < cap) {
            // At a negative output cap - o exceeds the capacity, so the contribution alone sets
            // the spin. With a capacity of 100 and a contribution of 0.2, an output of -50 gives
            // 20 and an output of 90 gives 10.
            const float spin = o < 0.0f ? p.ReserveContribution * cap : std::min(p.ReserveContribution * cap, cap - o);
            if (uc) uc->m_spinContribution = spin;
            s.Add(p, spin, &ReserveSettings::m_committedSpin);
        }
    }
    // Hourly resources.
    for (const HourlyResourceUnit& h : data.HourlyResourceV) {
        const bool on = h.InService;
        const float o = on ? base * h.m_output : 0.0f;
        s.Add(h, on ? h.Capacity : 0.0f, &ReserveSettings::m_capInstalled);
        // What is available from an hourly resource is its present output, not its capacity, and
        // it adds no spin.
        s.Add(h, o, &ReserveSettings::m_capAvailable, true);
        s.Raise(h, o);
    }
    // Dispatchable loads.
    for (const DispatchLoadPHEVUnit& l : data.PHEVLoadV) {
        const bool on = l.InService;
        const float o = on ? base * l.m_output : 0.0f;
        s.Add(l, on ? l.MaxChargingCap : 0.0f, &ReserveSettings::m_capInstalled);
        s.Add(l, o, &ReserveSettings::m_capAvailable, true);
        s.Raise(l, o);
        // The minimum matters only when ReservePercent is above 1: an output of 40 gives 10 at
        // 0.25, but stays at 40 at 1.5.
        if (withSpin) s.Add(l, std::min(o, o * l.ReservePercent), &ReserveSettings::m_committedSpin);
    }
    // Energy storage: its spin whatever its service state.
    for (const EnergyStorageUnit& e : data.EnergyStorageV) {
        const bool on = e.InService;
        const float o = on ? base * e.m_output : 0.0f;
        s.Add(e, on ? e.Gen_Max : 0.0f, &ReserveSettings::m_capInstalled);
        s.Add(e, o, &ReserveSettings::m_capAvailable, true);
        s.Raise(e, o);
        s.Add(e, std::min(e.MaxSpin, e.Gen_Max - base * e.m_output), &ReserveSettings::m_committedSpin);
    }
    // CAES.
    for (std::size_t i = 0; i < data.CAESV.size(); ++i) {
        const CAESUnit& c = data.CAESV[i];
        const bool on = c.InService;
        const float o = !on ? 0.0f : (i < dr.m_caes.size() ? base * CorrectedOutput(c, dr.m_caes[i]) : base * c.m_output);
        s.Add(c, on ? c.MaxGenCap : 0.0f, &ReserveSettings::m_capInstalled);
        s.Add(c, o, &ReserveSettings::m_capAvailable, true);
        s.Raise(c, o);
        if (withSpin) s.Add(c, std::min(c.SpinReserve, c.MaxGenCap - base * c.m_output), &ReserveSettings::m_committedSpin);
    }

    // Combined areas/regions.
    for (CombinedAreaRegion& c : data.CombinedAreaRegionV) {
        // Runs last, because it sums the finished accounts of the members. It starts from zero, as
        // the members already contain their fixed generation.
        ResetZone(c, 0.0f);
        ForMembers(data, c, [&](const ReserveSettings& m) { AddMember(c, m); });
    }
}

}  // namespace

// An exception is logged and turned into the stop code 1. The zones may then be only partly
// accounted, since the reset comes before the sums.
int AcctCapForReserveAndReport(TQData& data) {
    try {
        Account(data, true);
        return 0;
    } catch (...) {
        LogError("Unknown exception in checking commitment reserve");
        return 1;
    }
}

// Overwrites the accounts of a full run, including m_committedSpin, which then holds energy
// storage only. Code that needs the full spin has to call AcctCapForReserveAndReport again
// afterwards.
int CheckCommitmentReserve(TQData& data) {
    try {
        Account(data, false);
        return 0;
    } catch (...) {
        LogError("Unknown exception in checking commitment reserve");
        return 1;
    }
}

// Builds dispatch and served load per area first, derives the export from them, and then sums
// areas into regions and members into combined zones. Everything is per unit, and the units'
// current m_output is the input, so the dispatch results must be in place.
int EstimateTransferAfterUC_AreaAndRegion(TQData& data) {
    const TQControl& c = data.TQControl;
    DispatchRecords& dr = data.m_dispatchRecords;
    const double base = c.m_baseMVA;
    // Hours 1 to 24 become positions 0 to 23; a value outside the range is pulled to the nearest
    // end, so 0 reads position 0 and 30 reads position 23.
    const int hour = std::clamp(data.m_hour, 1, 24) - 1;
    for (LoadArea& a : data.LoadAreaV) a.m_servedLoadAfterUC = a.m_totalDispAfterUC = a.m_estExportAfterUC = 0.0;
    for (Region& r : data.RegionV) r.m_servedLoadAfterUC = r.m_totalDispAfterUC = r.m_estExportAfterUC = 0.0;

    for (std::size_t k = 0; k < data.BusLoadV.size() && k < dr.m_busLoads.size(); ++k) {
        const int bus = data.BusLoadV[k].m_busPosition;
        if (!ValidIndex(bus, data.BusV.size())) continue;
        const int area = data.BusV[std::size_t(bus)].m_loadArea;
        if (!ValidIndex(area, data.LoadAreaV.size())) continue;
        const BusLoadDispatch& b = dr.m_busLoads[k];
        data.LoadAreaV[std::size_t(area)].m_servedLoadAfterUC += double(b.m_dayLoad[std::size_t(hour)] - b.m_shedLoad);
    }
    for (std::size_t a = 0; a < data.LoadAreaV.size() && a < dr.m_loadAreas.size(); ++a) {
        const ZoneDispatch& z = dr.m_loadAreas[a];
        // Load given at area level comes on top of the bus loads already summed, each net of its
        // own shed load.
        data.LoadAreaV[a].m_servedLoadAfterUC += double(z.m_areaLevelLoad[std::size_t(hour)] - z.m_shedLoad);
    }

    const bool distribution = c.m_reserveDistribution;
    auto add = [&](const Generator& g, double amount) {
        // Only areas are credited here; regions are summed from their areas further down. Unlike
        // Spreader, the distributed case reads the prepared area shares for every Type.
        if (!distribution || g.ReserveDistribution.empty()) {
            if (ValidIndex(g.LoadAreaIndex, data.LoadAreaV.size()))
                data.LoadAreaV[std::size_t(g.LoadAreaIndex)].m_totalDispAfterUC += amount;
            return;
        }
        for (std::size_t k = 0; k < g.ReserveAreaIndexes.size() && k < g.ReserveAreaShares.size(); ++k) {
            const int a = g.ReserveAreaIndexes[k];
            if (ValidIndex(a, data.LoadAreaV.size()))
                data.LoadAreaV[std::size_t(a)].m_totalDispAfterUC += Share(amount, g.ReserveAreaShares[k]);
        }
    };
    for (const DispatchLoadPHEVUnit& u : data.PHEVLoadV) add(u, u.m_output);
    for (std::size_t i = 0; i < data.TGenV.size() && i < dr.m_thermal.size(); ++i) {
        if (dr.m_thermal[i].m_commitStatus > 0) add(data.TGenV[i], data.TGenV[i].m_output);
    }
    for (const HydroUnit& u : data.HydroGenV) add(u, u.m_output);
    for (std::size_t i = 0; i < data.PSGenV.size(); ++i) {
        const PumpedStorageUnit& p = data.PSGenV[i];
        add(p, i < dr.m_pumpedStorage.size() ? CorrectedOutput(p, dr.m_pumpedStorage[i]) : double(p.m_output));
    }
    for (const HourlyResourceUnit& u : data.HourlyResourceV) add(u, u.m_output);
    for (const EnergyStorageUnit& u : data.EnergyStorageV) add(u, u.m_output);
    for (const CAESUnit& u : data.CAESV) add(u, u.m_output);
    if (c.m_marketType == 1) {
        // Bids of type 2 enter with a minus sign and so lower the area's dispatch and its
        // estimated export, as extra load would.
        for (const VirtualBidUnit& v : data.VirtualBidV) add(v, v.m_vbType == 2 ? -double(v.m_output) : double(v.m_output));
    }

    auto fixedExport = [&](bool region, std::size_t i) {
        const auto& net = data.m_network;
        if (region) return i < net.m_regions.size() ? net.m_regions[i].m_netExport : 0.0;
        return i < net.m_loadAreas.size() ? net.m_loadAreas[i].m_netExport : 0.0;
    };
    for (std::size_t a = 0; a < data.LoadAreaV.size(); ++a) {
        LoadArea& area = data.LoadAreaV[a];
        // Dispatch 5.0, served load 4.2 and a fixed net export of 0.3 leave an estimate of 0.5.
        area.m_estExportAfterUC = area.m_totalDispAfterUC - area.m_servedLoadAfterUC - fixedExport(false, a);
        // The hour's load is not per unit, hence the division by the base: a load of 420 with a
        // loss ratio of 0.02 at a base of 100 takes off 0.084, so 0.5 becomes 0.416.
        if (c.m_useLossModel) area.m_estExportAfterUC -= double(area.m_hourLoad) * dr.m_lossRatio / base;
        if (ValidIndex(area.m_regionPosition, data.RegionV.size())) {
            Region& r = data.RegionV[std::size_t(area.m_regionPosition)];
            // Must follow the area's own calculation, so that the region takes over values already
            // net of fixed export and losses.
            r.m_servedLoadAfterUC += area.m_servedLoadAfterUC;
            r.m_totalDispAfterUC += area.m_totalDispAfterUC;
            r.m_estExportAfterUC += area.m_estExportAfterUC;
        }
    }
    for (CombinedAreaRegion& g : data.CombinedAreaRegionV) {
        g.m_servedLoadAfterUC = g.m_totalDispAfterUC = g.m_estExportAfterUC = 0.0;
        ForMembers(data, g, [&](const ReserveSettings& m) {
            g.m_servedLoadAfterUC += m.m_servedLoadAfterUC;
            g.m_totalDispAfterUC += m.m_totalDispAfterUC;
            g.m_estExportAfterUC += m.m_estExportAfterUC;
        });
    }
    return 0;
}

namespace {

// Puts back the hourly update's obligations when the zone still holds what
// the previous adjustment left; otherwise the hourly update has set them
// afresh and they become the hour's starting values.
void StartFromHourlyObligations(ReserveSettings& z) {
    float* now[3] = {&z.m_capacityObligation, &z.m_spinObligation, &z.m_nonSpinObligation};
    bool unchanged = z.m_obligationAdjusted;
    // Exact float comparison works here because the remembered values are plain copies; any
    // difference means that something has written new obligations. All three must match. For
    // example, if 500 was adjusted to 560 and 560 is still there, 500 is put back, so a second
    // call gives 560 again and not 620. If 480 is found instead, it becomes the new starting
    // value.
    for (int k = 0; k < 3 && unchanged; ++k) unchanged = *now[k] == z.m_adjustedObligation[k];
    for (int k = 0; k < 3; ++k) {
        if (unchanged) *now[k] = z.m_hourObligation[k];
        else z.m_hourObligation[k] = *now[k];
    }
}

// Call this only after the last change to the three obligations in an adjustment; otherwise the
// next call would take the adjusted values for fresh ones and add the largest unit twice.
void RememberAdjusted(ReserveSettings& z) {
    z.m_adjustedObligation[0] = z.m_capacityObligation;
    z.m_adjustedObligation[1] = z.m_spinObligation;
    z.m_adjustedObligation[2] = z.m_nonSpinObligation;
    z.m_obligationAdjusted = true;
}

void AddLargestUnit(ReserveSettings& z) {
    if (!z.m_enforceReserve || !z.m_largestOnLineUnit) return;
    // With a multiplier of 1.5, a largest unit of 400 and a spin portion of 0.5, x is 600: the
    // capacity obligation rises by 600 and the spin obligation by 300.
    const float x = z.m_capMultiplier * z.m_largestUnitCap;
    z.m_capacityObligation += x;
    z.m_spinObligation += z.m_spinPortion * x;
    z.m_nonSpinObligation = (1.0f - z.m_spinPortion) * x;
}

}  // namespace

// Needs m_largestUnitCap from the accounting and m_estExportAfterUC from the transfer estimate, so
// both have to run before it. The result goes to m_capObligationAdj, while the stored obligations
// receive only the largest-unit part.
int AdjustReserveObligation(TQData& data) {
    const TQControl& c = data.TQControl;
    const double m = c.m_baseMVA;
    const double lossRatio = data.m_dispatchRecords.m_lossRatio;
    auto external = [&](const LoadArea& a) {
        // An area without a valid region counts as internal and so gets the transfer correction.
        return ValidIndex(a.m_regionPosition, data.RegionV.size()) && data.RegionV[std::size_t(a.m_regionPosition)].m_externalSys;
    };
    auto fixedExport = [&](bool region, std::size_t i) {
        const auto& net = data.m_network;
        if (region) return i < net.m_regions.size() ? net.m_regions[i].m_netExport : 0.0;
        return i < net.m_loadAreas.size() ? net.m_loadAreas[i].m_netExport : 0.0;
    };
    // Exports and losses of a member (or the zone itself), each added in
    // double precision to the stored obligation.
    auto addTransfer = [&](float& adj, const ReserveSettings& z, double hourLoad, double fixed) {
        // Exports are per unit and scaled by the base, while the losses are not, as hourLoad is
        // already in the obligation's unit. Starting at 500 with a base of 100, a fixed export of
        // 0.3, an estimate of 0.416 and a load of 420 at a loss ratio of 0.02, the result is 500 +
        // 30 + 41.6 + 8.4 = 580.
        adj = float(double(adj) + m * fixed);
        adj = float(double(adj) + m * z.m_estExportAfterUC);
        if (c.m_useLossModel) adj = float(double(adj) + hourLoad * lossRatio);
    };
    auto base = [](const ReserveSettings& z, double hourLoad) {
        // A zone that does not enforce reserve has to cover just its load, so the hour's load
        // takes the place of the obligation.
        return z.m_enforceReserve ? double(z.m_capacityObligation) : hourLoad;
    };
    for (LoadArea& a : data.LoadAreaV) {
        StartFromHourlyObligations(a);
        AddLargestUnit(a);
        // This value stands for areas of external regions, which the correction loop below skips.
        a.m_capObligationAdj = a.m_capacityObligation;
    }
    for (Region& r : data.RegionV) {
        StartFromHourlyObligations(r);
        AddLargestUnit(r);
        r.m_capObligationAdj = r.m_capacityObligation;
    }
    for (std::size_t i = 0; i < data.LoadAreaV.size(); ++i) {
        LoadArea& a = data.LoadAreaV[i];
        if (external(a)) continue;
        a.m_capObligationAdj = float(base(a, a.m_hourLoad));
        addTransfer(a.m_capObligationAdj, a, a.m_hourLoad, fixedExport(false, i));
    }
    for (std::size_t i = 0; i < data.RegionV.size(); ++i) {
        Region& r = data.RegionV[i];
        if (r.m_externalSys) continue;
        r.m_capObligationAdj = float(base(r, r.m_hourLoad));
        addTransfer(r.m_capObligationAdj, r, r.m_hourLoad, fixedExport(true, i));
    }
    for (CombinedAreaRegion& g : data.CombinedAreaRegionV) {
        StartFromHourlyObligations(g);
        AddLargestUnit(g);
        // Starts from the combined zone's own obligation or load. The members contribute only
        // their exports and losses, not their obligations.
        g.m_capObligationAdj = float(base(g, g.m_hourLoad));
        for (int k = 0; k < g.m_areaCount && std::size_t(k) < g.m_areaPositions.size(); ++k) {
            const int a = g.m_areaPositions[std::size_t(k)];
            if (!ValidIndex(a, data.LoadAreaV.size())) continue;
            const LoadArea& area = data.LoadAreaV[std::size_t(a)];
            addTransfer(g.m_capObligationAdj, area, area.m_hourLoad, fixedExport(false, std::size_t(a)));
        }
        for (int k = 0; k < g.m_memberRegionCount && std::size_t(k) < g.m_memberRegionPositions.size(); ++k) {
            const int r = g.m_memberRegionPositions[std::size_t(k)];
            if (!ValidIndex(r, data.RegionV.size())) continue;
            const Region& region = data.RegionV[std::size_t(r)];
            addTransfer(g.m_capObligationAdj, region, region.m_hourLoad, fixedExport(true, std::size_t(r)));
        }
    }
    // All zones are remembered at the end, combined ones included, so that the next call can tell
    // its own results from newly set obligations.
    for (LoadArea& a : data.LoadAreaV) RememberAdjusted(a);
    for (Region& r : data.RegionV) RememberAdjusted(r);
    for (CombinedAreaRegion& g : data.CombinedAreaRegionV) RememberAdjusted(g);
    return 0;
}
