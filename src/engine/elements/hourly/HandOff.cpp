// The hand-off at the end of an hour: the hour's results become the next
// hour's starting values.
#include <algorithm>
#include <cmath>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/elements/hourly/FixedOutput.h"
#include "engine/elements/hourly/HourlyCallees.h"
#include "engine/elements/hourly/HourlySeries.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"

namespace {

// The commitment status that counts as a start when a unit reaches it from a different one.
constexpr int kCommitted = 200;

// Leaves a vector of the right size alone, and a resize keeps the entries already there, so values
// carried from hour to hour survive. Added entries are value-initialised.
template <class T>
void Fit(std::vector<T>& v, size_t n) {
    if (v.size() != n) v.resize(n);
}

// Forward simulation of a CAES unit's day schedule from the hour after
// `hour` with its current storage level.
void SimulateStorageForward(CAESUnit& unit, int hour) {
    const float factor = unit.m_pumpRatio;
    // A local copy: the unit's own level stays as it is, and only entries of its schedule are
    // changed.
    float level = unit.m_storageLevel;
    for (int h = hour + 1; h <= 24; ++h) {
        float& s = unit.m_daySchedule[static_cast<size_t>(h - 1)];
        if (s > 0) {
            // Generation may not take the level below MinStorage. With level 150, minimum 100 and
            // 80 scheduled, the entry is cut to 50. The floor of 0 keeps a level already under the
            // minimum from turning generation into a negative entry, which would mean pumping.
            if (level - s < unit.MinStorage) s = std::max(level - unit.MinStorage, 0.0f);
            level -= s;
        } else if (s < 0) {
            const float added = -s * factor;
            // Pumping is cut so that the level ends at MaxStorage. With level 950, maximum 1000,
            // factor 0.8 and -100 scheduled, 80 would be added, 30 too many, so the entry rises by
            // 30 / 0.8 = 37.5 to -62.5. The factor test avoids a division by zero.
            if (level + added > unit.MaxStorage && factor > 0) {
                s += (level + added - unit.MaxStorage) / factor;
                level = unit.MaxStorage;
            } else {
                level += added;
            }
        }
    }
}

void ReschedulePumpedStorage(TQData& data, int hour);

}  // namespace

// Runs once the hour's dispatch results are in place. The order matters: the commitment record is
// written before step 3 replaces the previous statuses, and step 4 fills the CAES adjustments that
// step 5 works from.
int TQHourlyUpdater::handOff(TQData& data, HourlyCallees& callees) {
    const ::TQControl& control = data.TQControl;
    HourlyRunState& state = data.m_hourlyState;
    const int hour = data.m_hour;
    // 1. The commitment status file's line (save mode only).
    if (control.m_readCommitment == "0") callees.WriteCommitmentRecord(data);

    // 2. Previous-hour loads and obligations.
    Fit(state.m_regionPrevLoad, data.RegionV.size());
    Fit(state.m_regionPrevObligation, data.RegionV.size());
    for (size_t r = 0; r < data.RegionV.size(); ++r) {
        state.m_regionPrevLoad[r] = data.RegionV[r].m_hourLoad;
        state.m_regionPrevObligation[r] = data.RegionV[r].m_capacityObligation;
    }
    Fit(state.m_areaPrevLoad, data.LoadAreaV.size());
    Fit(state.m_areaPrevObligation, data.LoadAreaV.size());
    for (size_t a = 0; a < data.LoadAreaV.size(); ++a) {
        state.m_areaPrevLoad[a] = data.LoadAreaV[a].m_hourLoad;
        state.m_areaPrevObligation[a] = data.LoadAreaV[a].m_capacityObligation;
    }

    // 3. Thermal units.
    Fit(state.m_thermal, data.TGenV.size());
    std::vector<ThermalDispatch>& dispatch = data.m_dispatchRecords.m_thermal;
    // With m_psOption 4 a day can be run again, and run hours are counted in the repeat pass only,
    // so such a day is not counted twice.
    const bool countHours = data.m_psOption != 4 || state.m_dayRepeatPass;
    // End-of-day statuses are kept from one chosen pass: the repeat pass of m_psOption 4, or the
    // iteration of the hydro-thermal coordination whose number equals m_htcIterations, which in a
    // multi-period run must also be in dispatch mode.
    const bool keepDayEnd =
        (data.m_psOption == 4 && state.m_dayRepeatPass && !control.m_hydroThermalCoordination && !control.m_multiPeriod) ||
        (control.m_hydroThermalCoordination && state.m_htcIteration == control.m_htcIterations &&
         (!control.m_multiPeriod || data.m_dispatchMode));
    for (size_t i = 0; i < data.TGenV.size(); ++i) {
        ThermalUnit& unit = data.TGenV[i];
        ThermalHourExtras& extras = state.m_thermal[i];
        // The dispatch table may be shorter than the unit table; a unit without a record gets
        // status 0 and so cannot count as started.
        const int status = i < dispatch.size() ? dispatch[i].m_commitStatus : 0;
        const float output = unit.m_output;
        // A start is a change of status, not a status: from 0 to 200 adds one to the unit's
        // counters, while 200 after 200 adds nothing. This has to read m_prevStatus before it is
        // overwritten below.
        if (!unit.m_startCounts.empty() && status == kCommitted && extras.m_prevStatus != kCommitted) {
            for (int& count : unit.m_startCounts) ++count;
        }
        // The small threshold keeps numerical residue of the dispatch from counting as production.
        if (!unit.m_energyCounts.empty() && output > 0.000001f) {
            for (float& count : unit.m_energyCounts) count += output;
        }
        if (countHours && !unit.m_runHourCounts.empty() && output > 0.000001f) {
            for (int& count : unit.m_runHourCounts) ++count;
        }
        extras.m_prevStatus = status;
        if (i < dispatch.size()) dispatch[i].m_prevStatus = status;
        unit.m_prevOutput = output;
        // Rounds to six decimals in double precision: 0.1234567 becomes 123456.7 + 0.499999,
        // floored to 123457, so 0.123457. Adding slightly less than a half sends an exact half
        // down. m_prevOutput keeps the unrounded value.
        unit.m_lastOutput = static_cast<float>(std::floor(static_cast<double>(output) * 1000000.0 + 0.499999) / 1000000.0);
        extras.m_roundedOutput = unit.m_lastOutput;
        if (hour == 24 && keepDayEnd) extras.m_endOfDayStatus = status;
    }

    // 4. Other units' previous-hour output.
    for (HydroUnit& unit : data.HydroGenV) unit.m_prevOutput = unit.m_output;
    for (PumpedStorageUnit& unit : data.PSGenV) unit.m_prevOutput = unit.m_output;
    for (HourlyResourceUnit& unit : data.HourlyResourceV) unit.m_prevOutput = unit.m_output;
    Fit(state.m_caes, data.CAESV.size());
    const auto& caesRecords = data.m_dispatchRecords.m_caes;
    for (size_t i = 0; i < data.CAESV.size(); ++i) {
        CAESHourState& c = state.m_caes[i];
        // What the dispatch changed of the unit's schedule: added generation,
        // generation not delivered, added compression, compression not served.
        if (i < caesRecords.size()) {
            // The positions in the record do not follow the order in which the four amounts are
            // named, so go by the index: 3 and 1 for generation, 2 and 0 for compression.
            const auto& a = caesRecords[i].m_adjustResult;
            c.m_extraGeneration = a[3];
            c.m_notDelivered = a[1];
            c.m_compression1 = a[2];
            c.m_compression2 = a[0];
        }
        CAESUnit& unit = data.CAESV[i];
        // Net output after the adjustments, in per unit, with compression counted negative. An
        // output of 0.50 with 0.10 added generation and 0.05 in m_compression1 gives 0.55.
        unit.m_prevOutput = unit.m_output + c.m_extraGeneration - c.m_notDelivered - c.m_compression1 + c.m_compression2;
    }

    // 5. CAES day schedules after the dispatch.
    if (data.m_dispatchMode) {
        // Outputs and adjustments are in per unit and the schedule is in MW, hence the factor on
        // each amount that enters the schedule.
        const float base = control.m_baseMVA;
        for (size_t i = 0; i < data.CAESV.size(); ++i) {
            CAESUnit& unit = data.CAESV[i];
            CAESHourState& c = state.m_caes[i];
            auto& s = unit.m_daySchedule;
            // Generation beyond the schedule is taken back from the later generating hours in
            // proportion to their size. With 0.5 extra, ratio 0.8 and base 100, k is 40; later
            // entries of 60 and 100 (t = 160) each lose a quarter and become 45 and 75.
            if (c.m_extraGeneration > 0.01f) {
                float t = 0;
                for (int h = hour + 1; h <= 24; ++h) t += std::max(s[static_cast<size_t>(h - 1)], 0.0f);
                const float k = c.m_extraGeneration * unit.m_pumpRatio * base;
                for (int h = hour + 1; h <= 24 && t > 1; ++h) {
                    float& v = s[static_cast<size_t>(h - 1)];
                    if (v <= 0) continue;
                    // When the later hours hold less than k they drop to zero instead of going
                    // negative.
                    v = t >= k ? v - v * k / t : 0.0f;
                }
                // The current hour's entry becomes what was really produced. The forward run then
                // starts at the next hour and trims the changed entries to the storage limits.
                s[static_cast<size_t>(hour - 1)] = (c.m_extraGeneration + unit.m_output) * base;
                SimulateStorageForward(unit, hour);
            }
            // Generation that was not delivered is moved to later hours: first into the spare
            // capacity of hours already generating, then into idle hours.
            if (c.m_notDelivered > 0.01f) {
                float u = 0;
                for (int h = hour + 1; h <= 24; ++h) {
                    const float v = s[static_cast<size_t>(h - 1)];
                    if (v > 0) u += unit.MaxGenCap - v;
                }
                float k = c.m_notDelivered * base;
                // The spare capacity is enough, so each generating hour takes a share in
                // proportion to its own. With MaxGenCap 100, entries of 60 and 80 (u = 60) and k =
                // 30, they become 80 and 90.
                if (u >= k && u > 1) {
                    for (int h = hour + 1; h <= 24; ++h) {
                        float& v = s[static_cast<size_t>(h - 1)];
                        if (v > 0) v += (unit.MaxGenCap - v) * k / u;
                    }
                } else {
                    // Too little spare capacity: the generating hours go to the maximum and the
                    // rest moves on. With k = 150 and u = 60, 90 is left. Spare capacity of 1 MW
                    // or less is not used at all.
                    if (u < k && u > 1) {
                        for (int h = hour + 1; h <= 24; ++h) {
                            float& v = s[static_cast<size_t>(h - 1)];
                            if (v > 0) v = unit.MaxGenCap;
                        }
                        k -= u;
                    }
                    for (int h = hour + 1; h <= 24 && k > 0; ++h) {
                        float& v = s[static_cast<size_t>(h - 1)];
                        // Only idle hours are filled, earliest first, so pumping hours keep their
                        // schedule. An amount still left after hour 24 is dropped.
                        if (v != 0) continue;
                        if (k <= unit.MaxGenCap) {
                            v = k;
                            k = 0;
                        } else {
                            v = unit.MaxGenCap;
                            k -= unit.MaxGenCap;
                        }
                    }
                }
                s[static_cast<size_t>(hour - 1)] = (unit.m_output - c.m_notDelivered) * base;
                SimulateStorageForward(unit, hour);
            }
            // The level after the last hour is the starting level of the next day.
            if (hour == 24) unit.m_storageLevelDayStart = unit.m_storageLevel;
        }
        // The look-ahead window: net output, storage level and mode of the
        // hour's slot, the maximum pump price of its day.
        const int slot = state.m_lookAheadSlot;
        // The feature switch and the slot test sit in the loop condition, so nothing is recorded
        // with the look-ahead logic off or outside the window.
        for (size_t i = 0; control.m_lookAheadLogic && slot >= 0 && i < data.CAESV.size(); ++i) {
            CAESUnit& unit = data.CAESV[i];
            RecordLookAheadSlot(data, unit.m_lookAheadHours1, slot, static_cast<double>(unit.m_prevOutput) * base);
            RecordLookAheadSlot(data, unit.m_lookAheadHours2, slot, unit.m_storageLevel);
            RecordLookAheadSlot(data, unit.m_lookAheadHours3, slot, state.m_caes[i].m_lookAheadMode);
            // This array has one entry per day: slot 30 is hour position 6 of day position 1.
            // Later hours of a day write the same entry again.
            RecordLookAheadSlot(data, unit.m_lookAheadDays1, slot / 24, unit.MaxPumpPrice);
        }
    }

    // 6. Branches: the availability compared against next hour; reactances back.
    if (HasAvailabilitySources(data)) {
        for (Branch& br : data.BranchV) {
            br.m_availablePrevPass = br.m_availableThisHour;
            // A branch that is out gets its saved reactance back, so the next hour does not start
            // from the value used during the outage.
            if (br.m_availableThisHour == 0) br.X = br.m_savedReactance;
        }
    }

    // 7. Bus injections, less the NILA part of the areas' results.
    state.m_busPrevInjection = data.m_dispatchRecords.m_busInjection;
    // Buses without a dispatch record get 0, and the size then matches the bus table, which the
    // bound check below relies on.
    state.m_busPrevInjection.resize(data.BusV.size(), 0.0);
    for (size_t i = 0; i < data.BusLoadV.size(); ++i) {
        const int bus = data.BusLoadV[i].m_busPosition;
        if (bus < 0 || bus >= static_cast<int>(state.m_busPrevInjection.size())) continue;
        // Missing entries count as 0, so a load without either figure leaves its bus unchanged.
        const float nila = i < state.m_busLoadNILA.size() ? state.m_busLoadNILA[i] : 0.0f;
        const float share = i < state.m_busLoadAreaNILAShare.size() ? state.m_busLoadAreaNILAShare[i] : 0.0f;
        // Only the part not covered by the area's share is taken off: 0.08 with a share of 0.03
        // lowers the injection by 0.05. Several loads at one bus add up.
        state.m_busPrevInjection[static_cast<size_t>(bus)] -= nila - share;
    }

    // 8. Pumped-storage day re-dispatch.
    if (data.m_psOption == 4 && state.m_dayRepeatPass && data.m_dispatchMode) ReschedulePumpedStorage(data, hour);

    // 9. Interface flow histories; 10. phase-shifter start angles.
    Fit(state.m_interfaceFlowHistory, data.InterfaceV.size());
    for (int index : data.m_rampPenaltyInterfaces) {
        if (index < 0 || index >= static_cast<int>(data.InterfaceV.size())) continue;
        const float flow = static_cast<size_t>(index) < state.m_interfaceFlow.size() ? state.m_interfaceFlow[static_cast<size_t>(index)] : 0.0f;
        // The history has one place per hour of the day, hour 1 at position 0 and hour 24 at
        // position 23; the clamp keeps other hours inside the array.
        state.m_interfaceFlowHistory[static_cast<size_t>(index)][static_cast<size_t>(std::clamp(hour, 1, 24) - 1)] = flow;
    }
    Fit(state.m_shifterStartAngle, data.InternalShifterV.size());
    for (size_t i = 0; i < data.InternalShifterV.size(); ++i) {
        // With the option on, the start angle is a running sum: values of 2 and then 1.5 give 3.5.
        // With it off, the angle is set back to 0 each hour.
        if (control.m_parStartPrevAngle) {
            state.m_shifterStartAngle[i] += data.InternalShifterV[i].m_value;
        } else {
            state.m_shifterStartAngle[i] = 0.0;
        }
    }
    return 0;
}

namespace {

// Pass 0 books the hour's output and makes up lost pond energy with more pumping in cheap later
// hours; pass 1 uses surplus energy for more generation in expensive ones. Units can share a
// plant, so the level must hold the output of all its units before pass 1 starts.
void ReschedulePumpedStorage(TQData& data, int hour) {
    const float base = data.TQControl.m_baseMVA;
    HourlyRunState& state = data.m_hourlyState;
    Fit(state.m_pumped, data.PSGenV.size());
    // Null when the plant ID is not found or its index lies outside the plant table; callers skip
    // such units.
    auto plantOf = [&data](const PumpedStorageUnit& unit) -> PSPlant* {
        const int index = LookupKeyIndex(unit.PlantID, data.m_minPSPlantID, data.m_maxPSPlantID, data.m_psPlantIndex);
        return index >= 0 && index < static_cast<int>(data.PSPlantV.size()) ? &data.PSPlantV[static_cast<size_t>(index)] : nullptr;
    };
    // Shifts the price lines when the pond reaches a limit. Below the minimum by 0.01 or more, a
    // generation line of 40 becomes 120, so fewer hours qualify for generation. At the maximum the
    // pumping line drops to 0, which shuts out hours with a positive price.
    auto thresholds = [](PSPlant& plant, float& genLine, float& pumpLine) {
        if (plant.m_storageLevel - plant.MinPondSize <= -0.01f) {
            genLine *= 3.0f;
        } else if (plant.m_storageLevel >= plant.MaxPondSize) {
            pumpLine = 0.0f;
        }
    };
    // What the dispatch took of each re-dispatched unit's schedule: unserved
    // pumping, generation not delivered, extra pumping, added generation.
    const auto& records = data.m_dispatchRecords.m_pumpedStorage;
    for (size_t i = 0; i < data.PSGenV.size() && i < records.size(); ++i) {
        const PSPlant* plant = plantOf(data.PSGenV[i]);
        if (plant == nullptr || plant->ScheduleMode < 4) continue;
        const auto& a = records[i].m_adjustResult;
        PumpedStorageHourState& ps = state.m_pumped[i];
        ps.m_unservedPumping = a[0];
        ps.m_notDelivered = a[1];
        ps.m_extraPumping = a[2];
        ps.m_addedGeneration = a[3];
    }
    const int dayOffset = (data.m_day - 1) * 24;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < data.PSGenV.size(); ++i) {
            PumpedStorageUnit& unit = data.PSGenV[i];
            PumpedStorageHourState& ps = state.m_pumped[i];
            PSPlant* plant = plantOf(unit);
            if (plant == nullptr) continue;
            const float e = unit.CycleEfficiency;
            auto& schedule = unit.m_monthHourly;
            // The schedule covers a month by the hour: day 3, hour 5 is at 48 + 5 - 1 = 52. Null
            // when the position is outside it, so callers test the pointer first.
            auto slot = [&](int h) -> float* {
                const int at = dayOffset + h - 1;
                return at >= 0 && at < static_cast<int>(schedule.size()) ? &schedule[static_cast<size_t>(at)] : nullptr;
            };
            const size_t p = static_cast<size_t>(plant - data.PSPlantV.data());
            // Without loop data for the plant, prices read as 0 and the lines are 0 and 200: no
            // hour then qualifies for more generation, though idle hours can still take pumping.
            PSPlantLoopState* lines = p < data.m_loopState.m_psPlant.size() ? &data.m_loopState.m_psPlant[p] : nullptr;
            float pumpLine = lines ? lines->m_pumpLine : 0.0f;
            float genLine = lines ? lines->m_genLine : 200.0f;
            auto price = [&](int h) { return lines ? lines->m_hourPrice[static_cast<size_t>(h - 1)] : 0.0f; };
            if (pass == 0) {
                // Generation drains the pond one for one, while pumping fills it by the efficiency
                // only: an output of -0.5 with e = 0.8 and base 100 raises the level by 40.
                plant->m_storageLevel -= unit.m_output >= 0 ? unit.m_output * base : unit.m_output * e * base;
                if (plant->ScheduleMode >= 4 && ps.m_addedGeneration + ps.m_unservedPumping > 0.0001f) {
                    // The energy missing from the pond. Added generation of 0.2 and unserved
                    // pumping of 0.5, with e = 0.8 and base 100, give 20 + 40 = 60.
                    float q = ps.m_addedGeneration * base + ps.m_unservedPumping * e * base;
                    plant->m_storageLevel -= q;
                    float room = 0;
                    for (int h = hour + 1; h <= 24; ++h) {
                        float* s = slot(h);
                        // Pumping entries are negative, so the sum is the unused pump capacity:
                        // -60 with PCap 100 leaves 40.
                        if (s && *s < 0 && price(h) < pumpLine) room += *s + unit.PCap;
                    }
                    // Room is measured at the pump and q at the pond, hence the efficiency. With
                    // entries -60 and -40, PCap 100, e = 0.8 and q = 40, room * e is 80; each hour
                    // uses half its room and they become -80 and -70.
                    if (room > 1 && q <= room * e) {
                        for (int h = hour + 1; h <= 24; ++h) {
                            float* s = slot(h);
                            if (s && *s < 0 && price(h) < pumpLine) *s -= (*s + unit.PCap) * q / (room * e);
                        }
                        q = 0;
                    } else if (room > 1) {
                        for (int h = hour + 1; h <= 24; ++h) {
                            float* s = slot(h);
                            if (s && *s < 0 && price(h) < pumpLine) *s = -unit.PCap;
                        }
                        q -= room * e;
                    }
                    // What is left goes into idle hours priced at or below the pumping line,
                    // earliest first. With q = 100, PCap 100 and e = 0.8, the first hour pumps at
                    // -100 and stores 80, and the next gets -20 / 0.8 = -25.
                    for (int h = hour + 1; h <= 24 && q > 0; ++h) {
                        float* s = slot(h);
                        if (!s || *s != 0 || price(h) > pumpLine) continue;
                        if (q > unit.PCap * e) {
                            *s = -unit.PCap;
                            q -= unit.PCap * e;
                        } else {
                            *s = e > 0 ? -q / e : 0.0f;
                            q = 0;
                        }
                    }
                    // Energy that found no hour is charged to the plant's balance; pass 1 credits
                    // its own remainder there with the opposite sign.
                    plant->m_energyBalance -= q;
                    thresholds(*plant, genLine, pumpLine);
                    ps.m_unservedPumping = 0;
                }
            } else if (plant->ScheduleMode >= 4 && ps.m_notDelivered + ps.m_extraPumping > 0.0001f) {
                // The surplus in the pond: extra pumping counts after its efficiency loss,
                // undelivered generation in full.
                float q = ps.m_extraPumping * e * base + ps.m_notDelivered * base;
                plant->m_storageLevel += q;
                float room = 0;
                for (int h = hour + 1; h <= 24; ++h) {
                    float* s = slot(h);
                    if (s && *s > 0 && price(h) > genLine) room += unit.GCap - *s;
                }
                // Same split as for pumping, but with no efficiency, since generation and pond
                // energy count one for one. Entries 60 and 80 with GCap 100 and q = 30 become 80
                // and 90.
                if (room > 1 && q <= room) {
                    for (int h = hour + 1; h <= 24; ++h) {
                        float* s = slot(h);
                        if (s && *s > 0 && price(h) > genLine) *s += (unit.GCap - *s) * q / room;
                    }
                    q = 0;
                } else if (room > 1) {
                    for (int h = hour + 1; h <= 24; ++h) {
                        float* s = slot(h);
                        if (s && *s > 0 && price(h) > genLine) *s = unit.GCap;
                    }
                    q -= room;
                }
                for (int h = hour + 1; h <= 24 && q > 0; ++h) {
                    float* s = slot(h);
                    // Only idle hours priced strictly above the generation line are opened.
                    if (!s || *s != 0 || !(price(h) > genLine)) continue;
                    if (q > unit.GCap) {
                        *s = unit.GCap;
                        q -= unit.GCap;
                    } else {
                        *s = q;
                        q = 0;
                    }
                }
                plant->m_energyBalance += q;
                thresholds(*plant, genLine, pumpLine);
                ps.m_notDelivered = 0;
            }
            // Written back so that further units of the same plant, and later calls, start from
            // the shifted lines.
            if (lines) {
                lines->m_pumpLine = pumpLine;
                lines->m_genLine = genLine;
            }
        }
    }
}

}  // namespace
