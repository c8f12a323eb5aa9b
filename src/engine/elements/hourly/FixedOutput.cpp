// Fixed output of non-thermal units and hourly resources.
#include "engine/elements/hourly/FixedOutput.h"

#include <algorithm>
#include <cmath>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/RandomGenerator.h"
#include "engine/core/TQData.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"

// Adds only accumulate, so this must run before the first add of a kind in an hour. It also sizes
// the lists that the range checks of the add helpers rely on.
void ResetFixedTotals(TQData& data, int kind) {
    FixedOutputTotals& t = data.m_hourlyState.m_fixedTotals[static_cast<size_t>(kind)];
    t.m_system = 0.0;
    t.m_area.assign(data.LoadAreaV.size(), 0.0);
    t.m_region.assign(data.RegionV.size(), 0.0);
    t.m_zone.assign(data.PricingZoneV.size(), 0.0);
}

namespace {

void AddToRegion(FixedOutputTotals& t, int region, double v) {
    // A position of -1 or past the end is ignored, leaving the amount in the other totals only.
    if (region >= 0 && region < static_cast<int>(t.m_region.size())) t.m_region[static_cast<size_t>(region)] += v;
}

void AddToArea(const TQData& data, FixedOutputTotals& t, int area, double v) {
    // An unknown area drops the amount from the region totals too, as the region is found through
    // the area.
    if (area < 0 || area >= static_cast<int>(t.m_area.size())) return;
    t.m_area[static_cast<size_t>(area)] += v;
    AddToRegion(t, data.LoadAreaV[static_cast<size_t>(area)].m_regionPosition, v);
}

void AddToZone(FixedOutputTotals& t, int zone, double v) {
    if (zone >= 0 && zone < static_cast<int>(t.m_zone.size())) t.m_zone[static_cast<size_t>(zone)] += v;
}

// Storage kinds count their output for a named area (mode 1) or region
// (mode 2), else for their own area and its region.
template <class Unit>
void AddAttributed(TQData& data, int kind, const Unit& unit, double v) {
    FixedOutputTotals& t = data.m_hourlyState.m_fixedTotals[static_cast<size_t>(kind)];
    t.m_system += v;
    if (unit.ScheduleMode == 1 && unit.IndexAreaRegion >= 0 && unit.IndexAreaRegion < static_cast<int>(t.m_area.size())) {
        t.m_area[static_cast<size_t>(unit.IndexAreaRegion)] += v;
        AddToRegion(t, unit.LoadAreaIndex >= 0 && unit.LoadAreaIndex < static_cast<int>(data.LoadAreaV.size())
                           ? data.LoadAreaV[static_cast<size_t>(unit.LoadAreaIndex)].m_regionPosition
                           : -1,
                    v);
    } else if (unit.ScheduleMode == 2) {
        // No area is credited in this mode, only the named region.
        AddToRegion(t, unit.IndexAreaRegion, v);
    } else {
        AddToArea(data, t, unit.LoadAreaIndex, v);
    }
    // The pricing zone is the unit's own in every mode.
    AddToZone(t, unit.m_pricingZone, v);
}

int HourOfYear(const CalendarDate& day, int hour) {
    // The result counts from 1: hour 5 on the second day of the year gives 5 + 24 = 29.
    return hour + 24 * (DayOfYear(day.GetYear(), day.GetMonth(), day.GetDay()) - 1);
}

float ScheduleAt(const std::vector<float>& schedule, int index) {
    // An empty or short schedule reads as 0, so callers need not check its length.
    return index >= 0 && index < static_cast<int>(schedule.size()) ? schedule[static_cast<size_t>(index)] : 0.0f;
}

// The dispatch takes a unit's output of the hour (per unit) from its record:
// the bound of its column, or the fixed part of the energy balance.
void PublishSchedule(std::vector<UnitColumns>& records, size_t index, double v) {
    // The record list is not grown here; a unit without a record is passed over.
    if (index >= records.size()) return;
    records[index].m_scheduledOutput = static_cast<float>(v);
    records[index].m_availableOutput = static_cast<float>(v);
}

// The dispatch LP bounds a re-dispatched pumped-storage unit's four
// adjustment columns (unserved pumping, generation not delivered, extra
// pumping, added generation) by the hour's limits and prices them at its
// plant's pumping and generating price lines; without them every column is
// fixed at 0 and the unit's schedule cannot give way, not even to a surplus.
void PublishAdjustmentLimits(TQData& data, size_t index, const PumpedStorageHourState& ps, int plant) {
    auto& records = data.m_dispatchRecords.m_pumpedStorage;
    if (index >= records.size()) return;
    UnitColumns& u = records[index];
    // The order must follow the four columns named above. A unit pumping 0.4 with 0.2 of pumping
    // headroom may drop up to 0.4 of it or add up to 0.2.
    u.m_adjustLimit = {ps.m_fixedPumping, ps.m_fixedGeneration, ps.m_pumpingHeadroom, ps.m_generationHeadroom};
    const auto& lines = data.m_loopState.m_psPlant;
    // A plant position of -1, as passed for units out of service, gives both prices as 0.
    const bool known = plant >= 0 && static_cast<size_t>(plant) < lines.size();
    u.m_plantPumpingPrice = known ? lines[static_cast<size_t>(plant)].m_pumpLine : 0.0f;
    u.m_plantGeneratingPrice = known ? lines[static_cast<size_t>(plant)].m_genLine : 0.0f;
}

}  // namespace

void RecordLookAheadSlot(const TQData& data, std::vector<float>& window, int slot, double value) {
    // The window is not resized here; a slot outside it is dropped, and without look-ahead logic
    // nothing is written.
    if (!data.TQControl.m_lookAheadLogic || slot < 0 || slot >= static_cast<int>(window.size())) return;
    window[static_cast<size_t>(slot)] = static_cast<float>(value);
}

void AddFixedOutput(TQData& data, int kind, double v, int area, int zone) {
    FixedOutputTotals& t = data.m_hourlyState.m_fixedTotals[static_cast<size_t>(kind)];
    // The system total takes the full amount even if the area or zone is unknown, so the area sums
    // can fall short of it.
    t.m_system += v;
    AddToArea(data, t, area, v);
    AddToZone(t, zone, v);
}

void AddHourlyResourceOutput(TQData& data, const HourlyResourceUnit& unit, double v) {
    FixedOutputTotals& t = data.m_hourlyState.m_fixedTotals[kFixedHourlyResource];
    t.m_system += v;
    // Only the first entry's type is tested, and it decides for the whole list. Percentage is used
    // as a plain factor: an output of 0.5 with shares 0.6 and 0.4 adds 0.3 and 0.2 to the two
    // areas.
    if (!unit.ReserveDistribution.empty() && unit.ReserveDistribution.front().Type == "AREA") {
        for (const ReserveDistributionEntry& entry : unit.ReserveDistribution) AddToArea(data, t, entry.AreaIndex, v * entry.Percentage);
    } else {
        AddToArea(data, t, unit.LoadAreaIndex, v);
    }
    AddToZone(t, unit.m_pricingZone, v);
}

// Keeps one day of all shapes in a table with a row per hour and a column per shape, and fills a
// column when its shape is first asked for that day. A change of year, trial or shape count
// discards the table.
double ShapeValueAt(TQData& data, int shape, int hy) {
    if (shape < 0 || shape >= static_cast<int>(data.ShapeV.size()) || hy < 1) return 0.0;
    // The year's value; 0 past its end.
    const auto yearValue = [&](size_t k) {
        const auto& values = data.ShapeV[static_cast<size_t>(shape)].m_values;
        return k < values.size() ? values[k] : 0.0;
    };
    ShapeDayTable& t = data.m_hourlyState.m_shapeDay;
    const size_t shapes = data.ShapeV.size();
    // The first hour of the day holding hy, counted from 1: for hy = 50 the integer division gives
    // 49 / 24 = 2, so the day starts at hour 49.
    const int first = (hy - 1) / 24 * 24 + 1;
    if (t.m_year != data.m_year || t.m_trial != data.m_trial || t.m_filledFor.size() != shapes) {
        t.m_year = data.m_year;
        t.m_trial = data.m_trial;
        // First hours are at least 1, so -1 marks a column as not yet filled.
        t.m_filledFor.assign(shapes, -1);
        t.m_values.assign(24 * shapes, 0.0);
        t.m_firstHour = first;
    } else if (first > t.m_firstHour) {
        // Nothing needs clearing, since each column's m_filledFor still names the old day and
        // fails the test below.
        t.m_firstHour = first;  // a later day: every column is stale
    } else if (first < t.m_firstHour) {
        return yearValue(static_cast<size_t>(hy - 1));  // an earlier day (a look-back) reads the year
    }
    const size_t column = static_cast<size_t>(shape);
    if (t.m_filledFor[column] != first) {
        // With 3 shapes, the second hour of shape 1 lands at 1 * 3 + 1 = 4. Hours past the end of
        // the shape's values are filled with 0.
        for (size_t h = 0; h < 24; ++h) t.m_values[h * shapes + column] = yearValue(static_cast<size_t>(first - 1) + h);
        t.m_filledFor[column] = first;
    }
    return t.m_values[static_cast<size_t>(hy - first) * shapes + column];
}

// Clears the output of a unit that is out of service and returns true, so that the caller skips it
// and it adds nothing to the totals. The caller must have sized m_resource first, as it is indexed
// without a check.
bool HourlyResourceOutOfService(TQData& data, size_t index) {
    HourlyResourceUnit& unit = data.HourlyResourceV[index];
    if (unit.InService) return false;
    unit.m_output = 0;
    data.m_hourlyState.m_resource[index].m_dispatchOutput = 0;
    PublishSchedule(data.m_dispatchRecords.m_hourlyResource, index, 0.0);
    return true;
}

double VariedResourceOutput(TQData& data, double v, float variation, float capacity, int pdf, bool floorAtZero) {
    const double base = data.TQControl.m_baseMVA;
    // The spread is a percentage of capacity in the capacity's own unit: 10 percent of 50 gives 5.
    const double w = variation / 100.0 * capacity;
    // A spread of 0.1 or less returns before any draw, so such a unit does not advance the random
    // sequence.
    if (!(w > 0.1)) return v;
    // With a base of 100, a spread of 5 and a draw of 0.5, an output of 0.3 becomes 0.325.
    v += DrawByPdf(data.m_randomGenerator, pdf) * w / base;
    v = std::min(v, capacity / base);
    return floorAtZero ? std::max(v, 0.0) : v;
}

void SetHourlyResourceOutput(TQData& data, size_t index, double v) {
    HourlyResourceUnit& unit = data.HourlyResourceV[index];
    unit.m_output = static_cast<float>(v);
    data.m_hourlyState.m_resource[index].m_dispatchOutput = static_cast<float>(v);
    PublishSchedule(data.m_dispatchRecords.m_hourlyResource, index, v);
    // The totals grow with each call, so a second call for the same unit in an hour needs a reset
    // of its kind before it.
    AddHourlyResourceOutput(data, unit, v);
}

double DrawByPdf(RandomGenerator& generator, int pdf) {
    switch (pdf) {
        case 0: return RandUniform(generator);
        case 1: return RandNormal(generator);
        // The exponential is positive, so this kind of draw can only raise the output, up to the
        // caller's capacity limit.
        case 2: return std::exp(RandNormal(generator));
        // An unknown code gives 0, which leaves the output unvaried.
        default: return 0.0;
    }
}

// Works out the hour's output kind by kind in per unit, writes it to the unit and, where the kind
// has one, to its dispatch record, then adds it to the kind's totals. All totals are reset first,
// so running the hour again does not count outputs twice.
void TQHourlyUpdater::updateFixedGeneration(TQData& data, const CalendarDate& day) {
    const ::TQControl& control = data.TQControl;
    HourlyRunState& state = data.m_hourlyState;
    const double base = control.m_baseMVA;
    const int h = data.m_hour;
    // The position in a month schedule counts from 0, unlike hy: day 2, hour 3 gives 24 + 3 - 1 =
    // 26.
    const int hm = (day.GetDay() - 1) * 24 + h - 1;
    const int hy = HourOfYear(day, h);
    for (int kind = 0; kind < kFixedOutputKindCount; ++kind) ResetFixedTotals(data, kind);

    // Hydro.
    state.m_hydro.resize(data.HydroGenV.size());
    for (size_t i = 0; i < data.HydroGenV.size(); ++i) {
        HydroUnit& unit = data.HydroGenV[i];
        HydroHourState& hs = state.m_hydro[i];
        double e = 0;
        if (unit.InService) {
            if (state.m_htcIteration > 0 && control.m_hydroThermalCoordination) {
                // Once the coordination has iterated, its schedule replaces the curve or month
                // schedule and the banked energy is only carried on, neither filled nor drawn.
                hs.m_carriedBankedEnergy = hs.m_bankedEnergy;
                e = hs.m_htcSchedule[static_cast<size_t>(h - 1)];
            } else if (unit.ScheduleMode == 1) {
                const int curve = LookupKeyIndex(unit.CurveID, data.m_minCurveID, data.m_maxCurveID, data.m_hydroCurveIndex);
                double value = 0;
                // 8784 is the number of hours in a leap year. An unknown curve or an hour outside
                // that range leaves the value at 0.
                if (curve >= 0 && curve < static_cast<int>(data.HydroCurveV.size()) && hy >= 1 && hy <= 8784) {
                    value = data.HydroCurveV[static_cast<size_t>(curve)].m_hourlyValue[static_cast<size_t>(hy - 1)];
                }
                const double c0 = unit.Multiplier * value * unit.CapacityDeration;
                double c = c0, d = 0;
                if (unit.Capacity < c0) {
                    // Water above capacity is banked in per unit. With a base of 100, a capacity
                    // of 100 and a curve value of 120, the unit runs at 1.0 and banks 0.2.
                    hs.m_bankedEnergy += static_cast<float>((c0 - unit.Capacity) / base);
                    c = unit.Capacity;
                } else if (hs.m_bankedEnergy > 0.01f) {
                    // The draw is held to the room under capacity. At a curve value of 70 with 0.2
                    // banked, the room is 0.3, so all 0.2 is used and the output is 0.9.
                    d = std::min<double>(hs.m_bankedEnergy, (unit.Capacity - c0) / base);
                    hs.m_bankedUse[static_cast<size_t>(h - 1)] += static_cast<float>(d);
                    hs.m_bankedEnergy -= static_cast<float>(d);
                }
                hs.m_carriedBankedEnergy = hs.m_bankedEnergy;
                e = c / base + d;
            } else {
                e = ScheduleAt(unit.m_monthHourly, hm) * unit.CapacityDeration / base;
                // Without this setting the month schedule stands alone and the carried bank is not
                // updated.
                if (control.m_bankHydroSpillage) {
                    if (hs.m_bankedEnergy > 0.01f) {
                        const double f = std::min<double>(hs.m_bankedEnergy, unit.Capacity / base - e);
                        hs.m_bankedUse[static_cast<size_t>(h - 1)] += static_cast<float>(f);
                        hs.m_bankedEnergy -= static_cast<float>(f);
                        e += f;
                    }
                    hs.m_carriedBankedEnergy = hs.m_bankedEnergy;
                }
            }
            AddFixedOutput(data, kFixedHydro, e, unit.LoadAreaIndex, unit.m_pricingZone);
        }
        // Units out of service get here with 0, which overwrites the previous hour's output in the
        // unit, its hour state and its dispatch record.
        unit.m_output = static_cast<float>(e);
        hs.m_fixedOutput = static_cast<float>(e);
        PublishSchedule(data.m_dispatchRecords.m_hydro, i, e);
        RecordLookAheadSlot(data, unit.m_lookAheadHours1, state.m_lookAheadSlot, e);
    }

    // Energy storage, dispatchable loads, CAES.
    for (size_t i = 0; i < data.EnergyStorageV.size(); ++i) {
        EnergyStorageUnit& unit = data.EnergyStorageV[i];
        const double w = unit.InService ? unit.m_daySchedule[static_cast<size_t>(h - 1)] / base : 0.0;
        unit.m_output = static_cast<float>(w);
        PublishSchedule(data.m_dispatchRecords.m_energyStorage, i, w);
        if (unit.InService) AddAttributed(data, kFixedEnergyStorage, unit, w);
    }
    state.m_dispatchLoadSchedule.resize(data.PHEVLoadV.size());
    std::vector<UnitColumns>& phevColumns = data.m_dispatchRecords.m_phev;
    // The list is only ever lengthened here; the loop below indexes it without a check.
    if (phevColumns.size() < data.PHEVLoadV.size()) phevColumns.resize(data.PHEVLoadV.size());
    for (size_t i = 0; i < data.PHEVLoadV.size(); ++i) {
        DispatchLoadPHEVUnit& unit = data.PHEVLoadV[i];
        const double w = unit.InService ? ScheduleAt(state.m_dispatchLoadSchedule[i], hm) / base : 0.0;
        unit.m_output = static_cast<float>(w);
        // The dispatch may curtail up to the hour's charging load.
        phevColumns[i].m_chargingLoad = static_cast<float>(w);
        if (unit.InService) AddAttributed(data, kFixedDispatchLoad, unit, w);
    }
    state.m_caes.resize(data.CAESV.size());
    for (size_t i = 0; i < data.CAESV.size(); ++i) {
        CAESUnit& unit = data.CAESV[i];
        CAESHourState& cs = state.m_caes[i];
        double c = 0;
        if (unit.InService) {
            // Positive values generate and negative ones pump. The schedule is cut to the
            // generating cap, the pumping cap, the energy stored above the minimum and the room
            // left for pumping, in that order.
            c = std::min<double>(unit.m_daySchedule[static_cast<size_t>(h - 1)] / base, unit.MaxGenCap / base);
            if (c < -unit.MaxPumpCap / base) c = -unit.MaxPumpCap / base;
            if (c > (unit.m_storageLevel - unit.MinStorage) / base) c = (unit.m_storageLevel - unit.MinStorage) / base;
            // A ratio of 0 would divide by zero, so the room test is left out then.
            if (unit.m_pumpRatio > 0) {
                // The limit is negative, like pumping itself. With 60 of room, a base of 100 and a
                // ratio of 1.2 it is -0.5, so a schedule of -0.8 becomes -0.5.
                const double room = -(unit.MaxStorage - unit.m_storageLevel) / base / unit.m_pumpRatio;
                if (c < room) c = room;
            }
            // Outputs under 0.01 per unit, which is 1 MW on a base of 100, count as idle.
            if (std::fabs(c) < 0.01) c = 0;
            AddAttributed(data, kFixedCAES, unit, c);
            cs.m_extraGeneration = cs.m_notDelivered = 0;
        }
        unit.m_output = static_cast<float>(c);
        cs.m_fixedOutput = static_cast<float>(c);
        PublishSchedule(data.m_dispatchRecords.m_caes, i, c);
    }

    // Virtual bids (market type 1).
    if (control.m_marketType == 1) {
        for (VirtualBidUnit& unit : data.VirtualBidV) {
            if (!unit.InService) {
                unit.m_output = 0;
                continue;
            }
            // The bid's output is taken as it stands, without division by the base, and only added
            // to the totals.
            AddFixedOutput(data, kFixedVirtualBid, unit.m_output, unit.LoadAreaIndex, unit.m_pricingZone);
        }
    }

    // Pumped storage.
    state.m_pumped.resize(data.PSGenV.size());
    for (size_t i = 0; i < data.PSGenV.size(); ++i) {
        PumpedStorageUnit& unit = data.PSGenV[i];
        PumpedStorageHourState& ps = state.m_pumped[i];
        if (!unit.InService) {
            unit.m_output = 0;
            PublishSchedule(data.m_dispatchRecords.m_pumpedStorage, i, 0.0);
            PublishAdjustmentLimits(data, i, PumpedStorageHourState{}, -1);
            RecordLookAheadSlot(data, unit.m_lookAheadHours, state.m_lookAheadSlot, 0.0);
            continue;
        }
        const int p = LookupKeyIndex(unit.PlantID, data.m_minPSPlantID, data.m_maxPSPlantID, data.m_psPlantIndex);
        PSPlant* plant = p >= 0 && p < static_cast<int>(data.PSPlantV.size()) ? &data.PSPlantV[static_cast<size_t>(p)] : nullptr;
        // Both the study option and the plant's own mode must ask for re-dispatch.
        const bool reDispatchDay = data.m_psOption == 4 && plant != nullptr && plant->ScheduleMode == 4;
        double c = ScheduleAt(unit.m_monthHourly, hm) / base;
        // Recorded before the changes below, so the look-ahead window holds the scheduled value
        // and not the one trimmed to the pond.
        RecordLookAheadSlot(data, unit.m_lookAheadHours, state.m_lookAheadSlot, c);
        // On a re-dispatch day the schedule counts only in the repeat pass; until then the unit
        // stands at 0.
        if (reDispatchDay && !state.m_dayRepeatPass) c = 0;
        // Starting afresh keeps the previous hour's headroom from reaching the dispatch when the
        // block below is skipped.
        ps = PumpedStorageHourState{};
        if ((!control.m_multiPeriod || data.m_dispatchMode) && reDispatchDay && state.m_dayRepeatPass && plant->NumUnits > 0) {
            // Each unit gets an equal share of the energy above the minimum pond: a level of 800,
            // a minimum of 200, 4 units and a base of 100 give 1.5. The NumUnits test above guards
            // the division.
            const double e = (plant->m_storageLevel - plant->MinPondSize) / base / plant->NumUnits;
            // The pumping that would fill the pond, shared equally. With a maximum of 1000, a
            // level of 800 and an efficiency of 0.8 in the same example, it is 0.625.
            double f = plant->PlantEfficiency > 0
                           ? (plant->MaxPondSize - plant->m_storageLevel) / plant->PlantEfficiency / base / plant->NumUnits
                           : 0.0;
            if (c >= 0) {
                if (c > e + 0.000001) {
                    // Generation the pond cannot supply goes to the plant's balance as a positive
                    // amount: 1.8 scheduled against 1.5 available adds 30 on a base of 100.
                    plant->m_energyBalance += static_cast<float>((c - e) * base);
                    c = e;
                }
                ps.m_fixedPumping = 0;
                ps.m_fixedGeneration = static_cast<float>(c);
                ps.m_pumpingHeadroom = static_cast<float>(std::min(f, unit.PCap / base));
                // The room above the present generation, under both pond and unit capacity: with
                // 1.5 available, a capacity of 120 and 1.0 generated, 0.2 is left.
                ps.m_generationHeadroom = static_cast<float>(std::min(e, unit.GCap / base) - c);
            } else {
                if (-c > f + 0.000001) {
                    // Pumping that does not fit is booked as a negative amount, after efficiency.
                    // A schedule of -0.8 against room for 0.625 at efficiency 0.8 books -14 on a
                    // base of 100, and c becomes -0.625.
                    plant->m_energyBalance += static_cast<float>((f + c) * plant->PlantEfficiency * base);
                    c = -f;
                }
                // Such a plant's unit pumps at full capacity or not at all, so a partial amount is
                // dropped. The rest is booked too, -50 more in the example above, which brings the
                // total to the whole scheduled -64.
                if (plant->FixedPumping && -c < unit.PCap / base - 0.000001) {
                    LogQuiet("Fixed Pumping adjustment " + plant->PlantName + ", " + std::to_string(c));
                    plant->m_energyBalance += static_cast<float>(c * plant->PlantEfficiency * base);
                    c = 0;
                    // Zero room also closes the pumping headroom below, so the dispatch cannot
                    // bring back a partial pumping load.
                    f = 0;
                }
                ps.m_fixedPumping = static_cast<float>(-c);
                ps.m_fixedGeneration = 0;
                // c is negative here, so adding it takes off the pumping already in use: 0.625 of
                // room with 0.4 pumped leaves 0.225.
                ps.m_pumpingHeadroom = static_cast<float>(std::min(f, unit.PCap / base) + c);
                ps.m_generationHeadroom = static_cast<float>(std::min(e, unit.GCap / base));
            }
            for (float* v : {&ps.m_pumpingHeadroom, &ps.m_generationHeadroom}) {
                // Rounding leftovers are set to exactly 0 so they do not open an adjustment column
                // by a hair.
                if (std::fabs(*v) <= 0.000001f) *v = 0;
            }
        }
        unit.m_output = static_cast<float>(c);
        PublishSchedule(data.m_dispatchRecords.m_pumpedStorage, i, c);
        PublishAdjustmentLimits(data, i, ps, p);
        AddFixedOutput(data, kFixedPumpedStorage, c, unit.LoadAreaIndex, unit.m_pricingZone);
    }

    // Hourly resources.
    state.m_resource.resize(data.HourlyResourceV.size());
    for (size_t i = 0; i < data.HourlyResourceV.size(); ++i) {
        if (HourlyResourceOutOfService(data, i)) continue;
        HourlyResourceUnit& unit = data.HourlyResourceV[i];
        // In dispatch mode, or in a later multi-period pass, the output set earlier is kept and is
        // only published and counted again.
        double v = unit.m_output;
        if (!data.m_dispatchMode && (!control.m_multiPeriod || state.m_multiPeriodPass == 0)) {
            v = unit.CommitmentMultiplier * ShapeValueAt(data, unit.CommitmentShapeIndex, hy) * unit.CapacityDeration / base;
            if (control.m_monteCarlo && control.m_mcVariables[4]) {
                v = VariedResourceOutput(data, v, unit.CommitmentVariation, unit.Capacity, unit.CommitmentPdf, false);
            }
            // Stored so that a pass which skips this branch reads the same value, including its
            // random variation.
            unit.m_output = static_cast<float>(v);
            state.m_resource[i].m_dispatchOutput = static_cast<float>(v);
        }
        PublishSchedule(data.m_dispatchRecords.m_hourlyResource, i, v);
        AddHourlyResourceOutput(data, unit, v);
    }
}

// Sets the hourly resources' output again from the multiplier and shape of the current mode,
// without any random variation. Only this kind's totals are reset, so those of the other kinds
// stay as they were for the hour.
int TQHourlyUpdater::updateHourlyResource(TQData& data, const CalendarDate& day) {
    const double base = data.TQControl.m_baseMVA;
    const int hy = HourOfYear(day, data.m_hour);
    ResetFixedTotals(data, kFixedHourlyResource);
    HourlyRunState& state = data.m_hourlyState;
    state.m_resource.resize(data.HourlyResourceV.size());
    for (size_t i = 0; i < data.HourlyResourceV.size(); ++i) {
        if (HourlyResourceOutOfService(data, i)) continue;
        const HourlyResourceUnit& unit = data.HourlyResourceV[i];
        const bool dispatch = data.m_dispatchMode;
        // A multiplier of 1.1, a shape value of 50, a deration of 0.9 and a base of 100 give 0.495
        // per unit.
        const double v = (dispatch ? unit.DispatchMultiplier : unit.CommitmentMultiplier) *
                         ShapeValueAt(data, dispatch ? unit.DispatchShapeIndex : unit.CommitmentShapeIndex, hy) *
                         unit.CapacityDeration / base;
        SetHourlyResourceOutput(data, i, v);
    }
    return 0;
}
