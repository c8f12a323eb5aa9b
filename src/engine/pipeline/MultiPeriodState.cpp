// The horizon state of a multi-period day: sizing and clearing the per-step
// arrays, the status each step starts from, storing and loading a step, the
// unit state saved between passes and the hand-off from step to step.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/pipeline/MultiPeriod.h"
#include "engine/pipeline/MultiPeriodService.h"

namespace {

// Growing or shrinking to n keeps the entries that are already there; T() goes into new entries
// alone. A second allocation at the same horizon therefore changes no values, and any reset has to
// be done by ClearMultiPeriodArrays or by the code that writes the step.
template <class T>
void SizeSteps(std::vector<T>& v, std::size_t n) {
    v.resize(n, T());
}

// Gives each zone record the same length n in every per-step vector. LoadPeriodCapacity relies on
// that equality: it checks the length of one vector and then indexes another.
void SizeZones(std::vector<MultiPeriodZoneSteps>& zones, std::size_t count, std::size_t n) {
    zones.resize(count);
    for (MultiPeriodZoneSteps& z : zones) {
        for (auto* v : {&z.m_spinRequirement, &z.m_committedSpin, &z.m_nonSpinRequirement, &z.m_committedNonSpin,
                        &z.m_capObligationAdj, &z.m_committedCapacity, &z.m_capMinCommitted, &z.m_largestUnitCap,
                        &z.m_capAvailable}) {
            SizeSteps(*v, n);
        }
        // The two load series hold doubles, so their addresses cannot join the brace list above,
        // which needs a single pointer type.
        SizeSteps(z.m_stepHourLoad, n);
        SizeSteps(z.m_stepHorizonLoad, n);
    }
}

void SizeOutputs(std::vector<MultiPeriodOutputSteps>& units, std::size_t count, std::size_t n) {
    units.resize(count);
    for (MultiPeriodOutputSteps& u : units) SizeSteps(u.m_stepOutput, n);
}

// The zone's reserve accounts of the hour as the reserve accounting left them.
void StoreZoneAccounts(MultiPeriodZoneSteps& z, const ReserveSettings& r, double hourLoad, std::size_t s) {
    z.m_spinRequirement[s] = r.m_spinObligation;
    z.m_committedSpin[s] = r.m_committedSpin;
    z.m_nonSpinRequirement[s] = r.m_nonSpinObligation;
    z.m_committedNonSpin[s] = 0.0f;  // the accounting books no committed non-spin
    z.m_capObligationAdj[s] = r.m_capObligationAdj;
    z.m_committedCapacity[s] = r.m_capCommitted;
    z.m_capMinCommitted[s] = r.m_capMinCommitted;
    z.m_largestUnitCap[s] = r.m_largestUnitCap;
    z.m_capAvailable[s] = r.m_capAvailable;
    // The caller passes the hour load in. m_stepHorizonLoad is not written here;
    // StorePeriodReserveAccounts fills it for the combined zones by summing their members.
    z.m_stepHourLoad[s] = hourLoad;
}

// Zeroes the values and keeps the vector lengths, so step indexes stay valid afterwards.
// m_capAvailable and m_stepHorizonLoad are not in the list and keep their contents.
void ClearZone(MultiPeriodZoneSteps& z) {
    for (auto* v : {&z.m_spinRequirement, &z.m_committedSpin, &z.m_nonSpinRequirement, &z.m_committedNonSpin,
                    &z.m_capObligationAdj, &z.m_committedCapacity, &z.m_capMinCommitted, &z.m_largestUnitCap}) {
        std::fill(v->begin(), v->end(), 0.0f);
    }
    std::fill(z.m_stepHourLoad.begin(), z.m_stepHourLoad.end(), 0.0);
}

// Guards the store and load routines that index the step arrays directly. With a horizon of 48 it
// accepts indexes 0 to 47, and it also requires one thermal record per unit in TGenV. It does not
// look at the length of the step arrays, so AllocateMultiPeriodArrays must have run for the
// current value of parameter 58.
bool StepInRange(const TQData& data) {
    const MultiPeriodState& mp = data.m_mpState;
    return mp.m_stepIndex >= 0 && mp.m_stepIndex < data.TQControl.m_multiPeriod58 &&
           mp.m_thermal.size() == data.TGenV.size();
}

}  // namespace

// Sizes the whole horizon state from the unit and zone lists, so those lists must be complete
// before the call. Returns 1 for a horizon that is too short, before anything in the state has
// been touched, and 0 otherwise.
int AllocateMultiPeriodArrays(TQData& data) {
    const int n = data.TQControl.m_multiPeriod58;
    if (n < 24) {
        LogError("Multi-period horizon of " + std::to_string(n) +
                 " hours: parameter 58 must be at least 24 (one step per hour of the day)");
        return 1;
    }
    const std::size_t N = std::size_t(n);
    MultiPeriodState& mp = data.m_mpState;
    // The records are kept parallel to TGenV, and the step routines use one index for both. A
    // change in the number of units makes StepInRange fail until the records are resized.
    mp.m_thermal.resize(data.TGenV.size());
    for (std::size_t i = 0; i < mp.m_thermal.size(); ++i) {
        MultiPeriodThermal& t = mp.m_thermal[i];
        SizeSteps(t.m_stepOutput, N);
        SizeSteps(t.m_stepStatus, N);
        SizeSteps(t.m_stepCommitReason, N);
        SizeSteps(t.m_stepMinCapacity, N);
        SizeSteps(t.m_stepAvailableCapacity, N);
        SizeSteps(t.m_stepSpinCapability, N);
        SizeSteps(t.m_stepNonSpinCapability, N);
        SizeSteps(t.m_stepReserveValue, N);
        SizeSteps(t.m_stepOutageState, N);
        t.m_multiPeriodClass = MultiPeriodClassOf(data, int(i));
    }
    SizeOutputs(mp.m_hydro, data.HydroGenV.size(), N);
    SizeOutputs(mp.m_pumpedStorage, data.PSGenV.size(), N);
    SizeOutputs(mp.m_hourlyResource, data.HourlyResourceV.size(), N);
    SizeOutputs(mp.m_energyStorage, data.EnergyStorageV.size(), N);
    SizeOutputs(mp.m_caes, data.CAESV.size(), N);
    // Virtual bids get step records only when m_marketType is 1. Otherwise the list has length
    // zero, and the bounded loop in StorePeriodDispatch then stores nothing for them.
    SizeOutputs(mp.m_virtualBid, data.TQControl.m_marketType == 1 ? data.VirtualBidV.size() : 0, N);
    SizeZones(mp.m_loadAreas, data.LoadAreaV.size(), N);
    SizeZones(mp.m_regions, data.RegionV.size(), N);
    SizeZones(mp.m_combined, data.CombinedAreaRegionV.size(), N);
    // resize keeps limits that are already present, while the assign calls below set the peak and
    // valley marks of every unit back to 0.
    mp.m_regionReserveValueLimit.resize(data.RegionV.size(), 0.0f);
    mp.m_peakStatus.assign(data.TGenV.size(), 0);
    mp.m_valleyStatus.assign(data.TGenV.size(), 0);
    mp.m_commitPassCount = 2;
    return 0;
}

// The leading :: selects the free function above. Without it the name would resolve to this
// member, which would call itself without end.
int MultiPeriodPipelineService::AllocateMultiPeriodArrays(TQData& data) { return ::AllocateMultiPeriodArrays(data); }

// Resets what a pass builds up: the commit reasons, the reserve values and the zone accounts.
// Stored outputs, statuses and capacities of the steps are left as they are. The arrays must
// already be sized, because fill covers just the entries that exist.
int ClearMultiPeriodArrays(TQData& data) {
    MultiPeriodState& mp = data.m_mpState;
    for (MultiPeriodThermal& t : mp.m_thermal) {
        std::fill(t.m_stepCommitReason.begin(), t.m_stepCommitReason.end(), 0);
        std::fill(t.m_stepReserveValue.begin(), t.m_stepReserveValue.end(), 0.0f);
    }
    for (auto* zones : {&mp.m_loadAreas, &mp.m_regions, &mp.m_combined}) {
        for (MultiPeriodZoneSteps& z : *zones) ClearZone(z);
    }
    // The zones' thermal units, from the dispatch's plant lists.
    const DispatchRecords& dr = data.m_dispatchRecords;
    const auto members = [](std::vector<MultiPeriodZoneSteps>& zones, const std::vector<ZoneDispatch>& lists) {
        for (std::size_t k = 0; k < zones.size(); ++k) {
            // A zone without a matching dispatch list gets an empty unit list instead of keeping
            // an old one. m_commitOrder holds positions in this list and is not rebuilt here, so
            // an order made for a different list no longer fits.
            zones[k].m_units = k < lists.size() ? lists[k].m_plants.m_thermalPlants.m_units : std::vector<std::int32_t>();
        }
    };
    members(mp.m_loadAreas, dr.m_loadAreas);
    members(mp.m_regions, dr.m_regions);
    members(mp.m_combined, dr.m_combined);
    return 0;
}

// Gives each thermal unit the status its step starts from. The order of the tests is the priority:
// black list, then out of service, in maintenance or without availability, then must-run, then
// remaining down time. A unit that meets none of them stays a candidate for the commitment.
int InitMultiPeriodStatus(TQData& data, bool useBlackList) {
    MultiPeriodState& mp = data.m_mpState;
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const ThermalUnit& u = data.TGenV[std::size_t(i)];
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
        t.m_commitReason = 0;
        t.m_commitStatus = kCommitCandidate;
        if (useBlackList && IsInUnitList(mp.m_thermalBlackList, i)) {
            t.m_commitStatus = kCommitUnavailable;
        } else if (!u.InService || u.MaintenanceState == 0 || t.m_hourlyAvailability == 0) {
            t.m_commitStatus = kCommitUnavailable;
        } else if (u.MustRun) {
            t.m_commitStatus = kCommitOn;
        } else if (mp.m_commitPass == 1 && std::size_t(i) < mp.m_thermal.size() &&
                   mp.m_stepNumber <= mp.m_thermal[std::size_t(i)].m_remainingDownHours) {
            t.m_commitStatus = kCommitOff;
        }
    }
    return 0;
}

// Copies the step's statuses and capabilities from the dispatch records into the horizon arrays.
// The commit reason is not copied, so m_stepCommitReason keeps what was put there separately. A
// step outside the horizon stores nothing and still returns 0, so the return value does not show
// that a store took place.
int StorePeriodCommitment(TQData& data) {
    if (!StepInRange(data)) return 0;
    const std::size_t s = std::size_t(data.m_mpState.m_stepIndex);
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        MultiPeriodThermal& m = data.m_mpState.m_thermal[i];
        const ThermalDispatch& t = data.m_dispatchRecords.m_thermal[i];
        m.m_stepStatus[s] = t.m_commitStatus;
        m.m_stepMinCapacity[s] = t.m_minCapacity;
        m.m_stepAvailableCapacity[s] = t.m_availableCapacity;
        m.m_stepSpinCapability[s] = t.m_spinCapability;
        // The dispatch record's offline capability is what the horizon keeps as non-spin
        // capability.
        m.m_stepNonSpinCapability[s] = t.m_offlineCapability;
    }
    return 0;
}

// Brings back the status and the reason of the step, overwriting whatever status the dispatch
// records held. The capacities and reserve capabilities saved by StorePeriodCommitment are not
// loaded here.
int LoadPeriodCommitment(TQData& data) {
    if (!StepInRange(data)) return 0;
    const std::size_t s = std::size_t(data.m_mpState.m_stepIndex);
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        const MultiPeriodThermal& m = data.m_mpState.m_thermal[i];
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[i];
        t.m_commitStatus = m.m_stepStatus[s];
        t.m_commitReason = m.m_stepCommitReason[s];
    }
    return 0;
}

int StorePeriodDispatch(TQData& data) {
    if (!StepInRange(data)) return 0;
    MultiPeriodState& mp = data.m_mpState;
    const std::size_t s = std::size_t(mp.m_stepIndex);
    // A generic lambda, because each unit kind is a type of its own and shares just the m_output
    // field. Both lengths are checked, since StepInRange vouches for the thermal records alone.
    const auto store = [s](auto& units, std::vector<MultiPeriodOutputSteps>& steps) {
        for (std::size_t i = 0; i < units.size() && i < steps.size(); ++i) {
            if (s < steps[i].m_stepOutput.size()) steps[i].m_stepOutput[s] = units[i].m_output;
        }
    };
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) mp.m_thermal[i].m_stepOutput[s] = data.TGenV[i].m_output;
    store(data.HydroGenV, mp.m_hydro);
    store(data.PSGenV, mp.m_pumpedStorage);
    store(data.HourlyResourceV, mp.m_hourlyResource);
    store(data.EnergyStorageV, mp.m_energyStorage);
    store(data.CAESV, mp.m_caes);
    store(data.VirtualBidV, mp.m_virtualBid);
    return 0;
}

// Puts the committed and available capacity of a step back into the live zone records. It does not
// use StepInRange; each zone is checked on its own, and one without an entry for this step keeps
// its current values.
int LoadPeriodCapacity(TQData& data) {
    MultiPeriodState& mp = data.m_mpState;
    const int s = mp.m_stepIndex;
    const auto load = [s](auto& records, const std::vector<MultiPeriodZoneSteps>& zones) {
        for (std::size_t k = 0; k < records.size() && k < zones.size(); ++k) {
            // The sign is tested before the cast, as a negative index would turn into a very large
            // unsigned number. The length test on m_committedCapacity also covers m_capAvailable,
            // because SizeZones gives both the same length.
            if (s < 0 || std::size_t(s) >= zones[k].m_committedCapacity.size()) continue;
            records[k].m_capCommitted = zones[k].m_committedCapacity[std::size_t(s)];
            records[k].m_capAvailable = zones[k].m_capAvailable[std::size_t(s)];
        }
    };
    load(data.LoadAreaV, mp.m_loadAreas);
    load(data.RegionV, mp.m_regions);
    load(data.CombinedAreaRegionV, mp.m_combined);
    return 0;
}

// Saves the step's reserve accounts for areas, regions and combined zones. The horizon loads of
// the areas and regions are read here and not written, so they must be filled in before this call
// for the combined sums to be right.
int StorePeriodReserveAccounts(TQData& data) {
    MultiPeriodState& mp = data.m_mpState;
    if (!StepInRange(data)) return 0;
    const std::size_t s = std::size_t(mp.m_stepIndex);
    for (MultiPeriodThermal& t : mp.m_thermal) t.m_stepReserveValue[s] = float(t.m_reserveValue);
    for (std::size_t a = 0; a < data.LoadAreaV.size() && a < mp.m_loadAreas.size(); ++a) {
        StoreZoneAccounts(mp.m_loadAreas[a], data.LoadAreaV[a], data.LoadAreaV[a].m_hourLoad, s);
    }
    for (std::size_t r = 0; r < data.RegionV.size() && r < mp.m_regions.size(); ++r) {
        StoreZoneAccounts(mp.m_regions[r], data.RegionV[r], data.RegionV[r].m_hourLoad, s);
    }
    for (std::size_t k = 0; k < data.CombinedAreaRegionV.size() && k < mp.m_combined.size(); ++k) {
        const CombinedAreaRegion& c = data.CombinedAreaRegionV[k];
        MultiPeriodZoneSteps& z = mp.m_combined[k];
        StoreZoneAccounts(z, c, c.m_hourLoad, s);
        // A combined zone's horizon load is the sum over its member areas and member regions. Two
        // areas with 1200 and 800 and one region with 3000 give 5000.
        double load = 0.0;
        for (int a = 0; a < c.m_areaCount && std::size_t(a) < c.m_areaPositions.size(); ++a) {
            const int p = c.m_areaPositions[std::size_t(a)];
            // A member whose position is negative or past the end of the zone list adds nothing to
            // the sum.
            if (p >= 0 && std::size_t(p) < mp.m_loadAreas.size()) load += mp.m_loadAreas[std::size_t(p)].m_stepHorizonLoad[s];
        }
        for (int r = 0; r < c.m_memberRegionCount && std::size_t(r) < c.m_memberRegionPositions.size(); ++r) {
            const int p = c.m_memberRegionPositions[std::size_t(r)];
            if (p >= 0 && std::size_t(p) < mp.m_regions.size()) load += mp.m_regions[std::size_t(p)].m_stepHorizonLoad[s];
        }
        z.m_stepHorizonLoad[s] = load;
    }
    return 0;
}

// Closes the commitment of a step: candidates that nothing has switched on become off. Units that
// are on or unavailable keep their status.
int ClearUncommittedStatus(TQData& data) {
    for (ThermalDispatch& t : data.m_dispatchRecords.m_thermal) {
        if (t.m_commitStatus == kCommitCandidate) t.m_commitStatus = kCommitOff;
    }
    return 0;
}

// Takes the unit state from before the day so that each pass can start from it again. It has to
// run before the first MultiPeriod_handOff of the day, which overwrites m_prevStatus and
// m_prevOutput with the results of a step.
int SaveThermalCommitState(TQData& data) {
    MultiPeriodState& mp = data.m_mpState;
    mp.m_thermal.resize(data.TGenV.size());
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        MultiPeriodThermal& m = mp.m_thermal[i];
        m.m_savedHoursInState = data.TGenV[i].HoursInState;
        m.m_savedPrevStatus = data.m_dispatchRecords.m_thermal[i].m_prevStatus;
        // At this moment the previous status is also the status at the start of the day, so one
        // value serves both fields.
        m.m_savedDayStartStatus = m.m_savedPrevStatus;
        m.m_savedPrevOutput = data.TGenV[i].m_prevOutput;
    }
    return 0;
}

// Writes the saved state back to each place that holds a copy of it: the unit, the dispatch
// record, the hourly state and the loop state. Leaving one out would let a new pass see the last
// step of the pass before.
int RestoreThermalCommitState(TQData& data) {
    MultiPeriodState& mp = data.m_mpState;
    HourlyRunState& hourly = data.m_hourlyState;
    // The two lists are grown when they are too short and are never cut, so the loop below can
    // index them by unit.
    if (hourly.m_thermal.size() < data.TGenV.size()) hourly.m_thermal.resize(data.TGenV.size());
    if (data.m_loopState.m_thermal.size() < data.TGenV.size()) data.m_loopState.m_thermal.resize(data.TGenV.size());
    for (std::size_t i = 0; i < data.TGenV.size() && i < mp.m_thermal.size(); ++i) {
        const MultiPeriodThermal& m = mp.m_thermal[i];
        data.TGenV[i].HoursInState = m.m_savedHoursInState;
        data.m_dispatchRecords.m_thermal[i].m_prevStatus = m.m_savedPrevStatus;
        hourly.m_thermal[i].m_prevStatus = m.m_savedPrevStatus;
        data.m_loopState.m_thermal[i].m_dayStartStatus = m.m_savedDayStartStatus;
        // Ramp limits of every pass start from the output of the day before.
        data.TGenV[i].m_prevOutput = m.m_savedPrevOutput;
        data.TGenV[i].m_lastOutput = m.m_savedPrevOutput;
    }
    return 0;
}

// The counterpart of SaveThermalCommitState for hydro banked energy, storage levels and phase
// shifter angles. The saved lists are rebuilt on each call, so their lengths follow the current
// records.
int SaveStorageState(TQData& data) {
    MultiPeriodState& mp = data.m_mpState;
    const LoopState& loop = data.m_loopState;
    mp.m_savedBankedEnergy.assign(loop.m_hydro.size(), 0.0f);
    for (std::size_t i = 0; i < loop.m_hydro.size(); ++i) mp.m_savedBankedEnergy[i] = loop.m_hydro[i].m_bankedEnergyStart;
    const std::size_t storage = loop.m_storage.size();
    mp.m_savedLevel.assign(storage, 0.0f);
    mp.m_savedGenerating.assign(storage, 0);
    mp.m_savedCharging.assign(storage, 0);
    for (std::size_t i = 0; i < storage; ++i) {
        mp.m_savedLevel[i] = loop.m_storage[i].m_storageEnd;
        // An output of 1e-6 or less counts as not generating, which keeps solver noise from
        // setting the flag. A storage record without a matching unit is saved as not generating.
        mp.m_savedGenerating[i] = i < data.EnergyStorageV.size() && data.EnergyStorageV[i].m_output > 1e-6f;
        mp.m_savedCharging[i] = loop.m_storage[i].m_charging > 1e-6f;
    }
    mp.m_savedAngle.assign(data.InternalShifterV.size(), 0.0f);
    for (std::size_t i = 0; i < data.InternalShifterV.size(); ++i) mp.m_savedAngle[i] = float(data.InternalShifterV[i].m_value);
    return 0;
}

// Puts the storage side back to the saved point. The saved flags return as the state of the last
// hour, so the first step of a pass sees what the storage did before the day and not what it did
// at the end of the previous pass.
int RestoreStorageState(TQData& data) {
    const MultiPeriodState& mp = data.m_mpState;
    LoopState& loop = data.m_loopState;
    for (std::size_t i = 0; i < loop.m_hydro.size() && i < mp.m_savedBankedEnergy.size(); ++i) {
        loop.m_hydro[i].m_bankedEnergyStart = mp.m_savedBankedEnergy[i];
        // Start and end get the same value, so the end level of the previous pass cannot carry
        // over into the first step.
        loop.m_hydro[i].m_bankedEnergyEnd = mp.m_savedBankedEnergy[i];
    }
    for (std::size_t i = 0; i < loop.m_storage.size() && i < mp.m_savedLevel.size(); ++i) {
        loop.m_storage[i].m_storageEnd = mp.m_savedLevel[i];
        loop.m_storage[i].m_generatedLastHour = mp.m_savedGenerating[i] != 0;
        loop.m_storage[i].m_chargedLastHour = mp.m_savedCharging[i] != 0;
    }
    DispatchRecords& dr = data.m_dispatchRecords;
    for (std::size_t i = 0; i < data.InternalShifterV.size() && i < mp.m_savedAngle.size(); ++i) {
        data.InternalShifterV[i].m_value = double(mp.m_savedAngle[i]);
        // The angle is held both by the shifter and by its dispatch record. Both are set so that
        // they agree, and the record is skipped where the list is shorter.
        if (i < dr.m_shifters.size()) dr.m_shifters[i].m_shift = double(mp.m_savedAngle[i]);
    }
    return 0;
}

// The virtual bids' status-changed flag. Every build of the LP starts from
// its own items (the kept model keeps only its basis), so the bound and cost
// routines send a bid's entries at every step: a step without them would
// have the bid's columns without their bounds and costs.
int SetCommitChangeFlags(TQData& data, bool value) {
    data.m_mpState.m_commitChangeFlag = value;
    return 0;
}

// Turns the results of the finished step into the previous-hour values of the next one. It must
// run after the step's dispatch and before the next step changes loads, statuses or outputs,
// because it copies the live values as they stand.
int MultiPeriod_handOff(TQData& data) {
    HourlyRunState& state = data.m_hourlyState;
    state.m_regionPrevLoad.resize(data.RegionV.size());
    state.m_regionPrevObligation.resize(data.RegionV.size());
    for (std::size_t r = 0; r < data.RegionV.size(); ++r) {
        state.m_regionPrevLoad[r] = data.RegionV[r].m_hourLoad;
        state.m_regionPrevObligation[r] = data.RegionV[r].m_capacityObligation;
    }
    state.m_areaPrevLoad.resize(data.LoadAreaV.size());
    state.m_areaPrevObligation.resize(data.LoadAreaV.size());
    for (std::size_t a = 0; a < data.LoadAreaV.size(); ++a) {
        state.m_areaPrevLoad[a] = data.LoadAreaV[a].m_hourLoad;
        state.m_areaPrevObligation[a] = data.LoadAreaV[a].m_capacityObligation;
    }
    if (state.m_thermal.size() < data.TGenV.size()) state.m_thermal.resize(data.TGenV.size());
    // With m_psOption equal to 4 the run hours are counted in the final pass alone, so an hour
    // solved in several passes is not added more than once.
    const bool countHours = data.m_psOption != 4 || data.m_finalPass;
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        ThermalUnit& unit = data.TGenV[i];
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[i];
        if (countHours && unit.m_output > 1e-6f) {
            for (int& count : unit.m_runHourCounts) ++count;
        }
        // The previous status has two copies, here and in the hourly state.
        // RestoreThermalCommitState writes the same pair, and the two must stay equal.
        t.m_prevStatus = t.m_commitStatus;
        state.m_thermal[i].m_prevStatus = t.m_commitStatus;
        unit.m_prevOutput = unit.m_output;
        unit.m_lastOutput = unit.m_output;
    }
    for (HydroUnit& unit : data.HydroGenV) unit.m_prevOutput = unit.m_output;
    for (PumpedStorageUnit& unit : data.PSGenV) unit.m_prevOutput = unit.m_output;
    for (HourlyResourceUnit& unit : data.HourlyResourceV) unit.m_prevOutput = unit.m_output;
    // Branch availability against the next step; an outaged branch's
    // reactance back to its base value (with branch windows or outages).
    const TQControl& c = data.TQControl;
    // When nothing can alter branch availability, the flag in the loop condition below skips the
    // whole branch list.
    const bool availabilityChanges = c.m_hasBranchMaintenance != 0 || c.m_hasBranchMER != 0 ||
                                     state.m_hasTransOutages || !data.TransOutageEventV.empty();
    for (std::size_t b = 0; availabilityChanges && b < data.BranchV.size(); ++b) {
        Branch& branch = data.BranchV[b];
        branch.m_availablePrevPass = branch.m_availableThisHour;
        if (branch.m_availableThisHour == 0) branch.X = branch.m_savedReactance;
    }
    // Bus injections, less each bus load's area-level part of the hour.
    std::vector<double>& previous = state.m_busPrevInjection;
    previous = data.m_dispatchRecords.m_busInjection;
    // Buses without an injection record get 0, so the list always has one entry per bus.
    previous.resize(data.BusV.size(), 0.0);
    for (std::size_t i = 0; i < data.BusLoadV.size(); ++i) {
        const int bus = data.BusLoadV[i].m_busPosition;
        if (bus < 0 || std::size_t(bus) >= previous.size()) continue;
        const float nila = i < state.m_busLoadNILA.size() ? state.m_busLoadNILA[i] : 0.0f;
        const float share = i < state.m_busLoadAreaNILAShare.size() ? state.m_busLoadAreaNILAShare[i] : 0.0f;
        // With a value of 0.05 and an area share of 0.02, 0.03 comes off the bus. Several loads on
        // the same bus each take off their own part, and an entry missing from either list counts
        // as 0.
        previous[std::size_t(bus)] -= nila - share;
    }
    return 0;
}

bool IsInUnitList(const std::vector<int>& list, int unit) {
    return std::find(list.begin(), list.end(), unit) != list.end();
}

// Keeps the list free of duplicates. The result is true just when the unit is new, which lets a
// caller tell whether the list has grown.
bool AddToUnitList(std::vector<int>& list, int unit) {
    if (IsInUnitList(list, unit)) return false;
    list.push_back(unit);
    return true;
}

// A listed unit becomes unavailable through InitMultiPeriodStatus, and there only when that call
// is made with useBlackList set.
bool IsBlackListed(const TQData& data, int unit) { return IsInUnitList(data.m_mpState.m_thermalBlackList, unit); }
bool AddToBlackList(TQData& data, int unit) { return AddToUnitList(data.m_mpState.m_thermalBlackList, unit); }
