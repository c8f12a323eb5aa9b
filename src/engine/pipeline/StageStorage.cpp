// The stage threads' hand-over of storage and network values: delivery
// factors, the hour's prices at the storage units' buses, the CAES values,
// the pumped-storage and hydro day schedules, and the look-ahead dispatch
// stage's CAES schedule check over its window.
#include <algorithm>
#include <string>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/LoopRules.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"
#include "engine/hydro/CAESScheduleCost.h"
#include "engine/pipeline/PipelineRules.h"
#include "engine/pipeline/StageThread.h"
#include "engine/pipeline/StageThreadSteps.h"

namespace {

// The last condition lets callers take the front of m_unitIndex without a check of their own.
bool ScheduledPlant(const PSPlant& plant) { return plant.ScheduleMode > 3 && plant.NumUnits >= 1 && !plant.m_unitIndex.empty(); }

// A bus number that the lookup does not find gives a price of 0 instead of an error.
float PriceAtBus(TQData& data, int busID) {
    const int bus = LookupKeyIndex(busID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
    return bus < 0 ? 0.0f : data.m_loopSteps->BusLMP(data, bus);
}

// Zero-based index of the day's first hour in a year array: 1 February is day 32, so its hours
// start at 31 * 24 = 744.
int DayStartIndex(const TQData& data) { return (DayOfYear(data.m_year, data.m_month, data.m_day) - 1) * 24; }

}  // namespace

// Takes over the upstream stage's delivery factors for one hour; a stage without upstream keeps
// its own. RecordHandOverHour stores factors only when m_useLossModel is set, and a slot that does
// not hold the hour is an error, not a reason to go on with old factors.
int StageThread::CopyDeliveryFactors(long long hour) {
    if (m_upstream == nullptr) return 0;
    const DeliveryFactorHour* factors = m_upstream->Ring().DeliveryFactors(hour);
    if (factors == nullptr) return LostStep("delivery factors", hour);
    // Here and in the two loops below the shorter list sets the end, so surplus elements of this
    // stage keep their former factor.
    for (std::size_t b = 0; b < factors->buses.size() && b < m_data.BusV.size(); ++b) {
        m_data.BusV[b].m_deliveryFactor = factors->buses[b];
    }
    std::vector<ZoneDispatch>& areas = m_data.m_dispatchRecords.m_loadAreas;
    for (std::size_t a = 0; a < factors->areas.size() && a < areas.size(); ++a) areas[a].m_deliveryFactor = factors->areas[a];
    std::vector<NetworkUnit>& units = m_data.m_network.m_units;
    for (std::size_t u = 0; u < factors->units.size() && u < units.size(); ++u) units[u].m_deliveryFactor = factors->units[u];
    // A dispatch stage of a later pair also takes the islands' hour values.
    if (m_position % 2 == 1 && m_data.TQControl.m_passType >= 2) {
        std::vector<double>& losses = m_data.m_dispatchRecords.m_estimatedLoss;
        // The target grows but is never cut, so the copy always has room. With 2 entries here and
        // 3 upstream it becomes 3 long before the copy.
        if (losses.size() < factors->islandLosses.size()) losses.resize(factors->islandLosses.size(), 0.0);
        std::copy(factors->islandLosses.begin(), factors->islandLosses.end(), losses.begin());
    }
    return 0;
}

// Fills the ring slot of m_hour with the prices and outputs that later stages read. The next
// BeginHour publishes the following hour, so these writes have to be complete before it. With
// copyCaes the CAES part comes from the upstream ring instead of this stage's own units.
int StageThread::RecordHandOverHour(bool copyCaes) {
    TQData& d = m_data;
    const TQControl& control = d.TQControl;
    if (control.m_useLossModel) m_ring.PutDeliveryFactors(m_hour, d);
    StorageHour& hour = m_ring.StorageSlot(m_hour);
    // The list keeps one entry per plant, with 0 for unscheduled ones, so that readers can use the
    // plant's own index.
    hour.psPrice.assign(d.PSPlantV.size(), 0.0f);
    for (std::size_t p = 0; p < d.PSPlantV.size(); ++p) {
        const PSPlant& plant = d.PSPlantV[p];
        if (ScheduledPlant(plant)) {
            // The bus of the plant's first unit stands for the whole plant.
            hour.psPrice[p] = PriceAtBus(d, d.PSGenV[static_cast<std::size_t>(plant.m_unitIndex.front())].BusID);
        }
    }
    hour.hydroPrice.assign(d.HydroGenV.size(), 0.0f);
    hour.hydroSchedule.assign(d.HydroGenV.size(), 0.0f);
    if (control.m_hydroThermalCoordination) {
        // Index into the year array for the current hour: 1 February, hour 5, gives 744 + 5 - 1 =
        // 748.
        const std::size_t at = static_cast<std::size_t>(DayStartIndex(d) + d.m_hour - 1);
        for (std::size_t i = 0; i < d.HydroGenV.size(); ++i) {
            const HydroUnit& unit = d.HydroGenV[i];
            hour.hydroPrice[i] = PriceAtBus(d, unit.BusID);
            // A year array too short for this hour hands on a schedule of 0.
            hour.hydroSchedule[i] = at < unit.m_yearHourly.size() ? unit.m_yearHourly[at] : 0.0f;
        }
    }
    if (copyCaes) {
        // The look-ahead commitment stage hands on what the second pair's
        // dispatch stage recorded.
        const StorageHour* from = m_upstream != nullptr ? m_upstream->Ring().Storage(m_hour) : nullptr;
        if (from == nullptr) return LostStep("CAES hour values", m_hour);
        hour.caesPrice = from->caesPrice;
        hour.caesOutputMW = from->caesOutputMW;
    } else {
        hour.caesPrice.resize(d.CAESV.size());
        hour.caesOutputMW.resize(d.CAESV.size());
        for (std::size_t i = 0; i < d.CAESV.size(); ++i) {
            hour.caesPrice[i] = PriceAtBus(d, d.CAESV[i].BusID);
            // Outputs are held per unit of the base MVA and handed on in MW: 0.5 on a base of 100
            // becomes 50.
            hour.caesOutputMW[i] = d.CAESV[i].m_output * control.m_baseMVA;
        }
    }
    // The maximum pumping price is recorded once a day, at its last hour. The day slot counts from
    // the study start: hour 24 of the third day has m_hour 71, and 71 / 24 gives day 2.
    if (d.m_hour == 24) {
        std::vector<float>& day = m_ring.CaesDaySlot(m_hour / 24);
        if (copyCaes) {
            const std::vector<float>* from = m_upstream != nullptr ? m_upstream->Ring().CaesDay(m_hour / 24) : nullptr;
            if (from == nullptr) return LostStep("CAES day values", m_hour);
            day = *from;
        } else {
            day.resize(d.CAESV.size());
            for (std::size_t i = 0; i < d.CAESV.size(); ++i) day[i] = d.CAESV[i].MaxPumpPrice;
        }
    }
    return 0;
}

// Stores the day's price lines, hourly prices and schedules for the followers, which read them
// through CopyDayValuesFromUpstream and CopyStorageHourFromUpstream. The schedules are cut out by
// the data object's current date while the slot is chosen by `day`, so both must mean the same
// day. Schedules this stage has just computed appear here only after StoreDaySchedules has moved
// them into the year arrays.
void StageThread::RecordDayValues(long long day) {
    TQData& d = m_data;
    const LoopState& state = d.m_loopState;
    StorageDay& values = m_ring.StorageDaySlot(day);
    values.psPumpLine.assign(d.PSPlantV.size(), 0.0f);
    values.psGenLine.assign(d.PSPlantV.size(), 0.0f);
    values.psPrices.assign(d.PSPlantV.size(), {});
    // Plants without an entry in the loop state keep the zeros assigned above.
    for (std::size_t p = 0; p < d.PSPlantV.size() && p < state.m_psPlant.size(); ++p) {
        values.psPumpLine[p] = state.m_psPlant[p].m_pumpLine;
        values.psGenLine[p] = state.m_psPlant[p].m_genLine;
        values.psPrices[p] = state.m_psPlant[p].m_hourPrice;
    }
    values.hydroPrices.assign(d.HydroGenV.size(), {});
    for (std::size_t i = 0; i < d.HydroGenV.size() && i < state.m_hydro.size(); ++i) {
        values.hydroPrices[i] = state.m_hydro[i].m_hourPrice;
    }
    // Cuts the current day's 24 values out of a year array, indexes 744 to 767 for 1 February;
    // hours past its end become 0.
    const auto daySchedule = [&](const std::vector<float>& yearHourly) {
        std::array<float, 24> hours{};
        const int first = DayStartIndex(d);
        for (int h = 0; h < 24; ++h) {
            const std::size_t at = static_cast<std::size_t>(first + h);
            hours[static_cast<std::size_t>(h)] = at < yearHourly.size() ? yearHourly[at] : 0.0f;
        }
        return hours;
    };
    values.psSchedule.resize(d.PSGenV.size());
    // Schedules are kept per unit, whereas the lines and prices above are kept per plant, so the
    // two use different indexes.
    for (std::size_t u = 0; u < d.PSGenV.size(); ++u) values.psSchedule[u] = daySchedule(d.PSGenV[u].m_yearHourly);
    values.hydroSchedule.resize(d.HydroGenV.size());
    for (std::size_t i = 0; i < d.HydroGenV.size(); ++i) values.hydroSchedule[i] = daySchedule(d.HydroGenV[i].m_yearHourly);
}

// Loads the day's hourly prices that the upstream stage stored with RecordDayValues. It needs an
// upstream stage, unlike CopyDeliveryFactors, which accepts none. A missing slot is reported under
// the first hour of the day, day * 24.
int StageThread::CopyDayValuesFromUpstream(long long day) {
    TQData& d = m_data;
    const StorageDay* values = m_upstream->Ring().StorageDayValues(day);
    if (values == nullptr) return LostStep("day prices", day * 24);
    LoopState& state = d.m_loopState;
    state.m_psPlant.resize(d.PSPlantV.size());
    state.m_hydro.resize(d.HydroGenV.size());
    for (std::size_t p = 0; p < d.PSPlantV.size() && p < values->psPrices.size(); ++p) {
        // Unscheduled plants keep the prices they had.
        if (ScheduledPlant(d.PSPlantV[p])) state.m_psPlant[p].m_hourPrice = values->psPrices[p];
    }
    if (d.TQControl.m_hydroThermalCoordination) {
        for (std::size_t i = 0; i < d.HydroGenV.size() && i < values->hydroPrices.size(); ++i) {
            state.m_hydro[i].m_hourPrice = values->hydroPrices[i];
        }
    }
    return 0;
}

// Collects the day's price profile hour by hour from this stage's own ring, so RecordHandOverHour
// must have filled the slot of m_hour first. If the ring does not hold that hour, the profile
// stays as it was.
void StageThread::RecordDayPrices() {
    TQData& d = m_data;
    // Hours 1 to 24 map to slots 0 to 23; the clamp keeps any other value inside the 24-entry
    // arrays.
    const std::size_t slot = static_cast<std::size_t>(std::clamp(d.m_hour - 1, 0, 23));
    const StorageHour* hour = m_ring.Storage(m_hour);
    if (hour == nullptr) return;
    LoopState& state = d.m_loopState;
    state.m_psPlant.resize(d.PSPlantV.size());
    state.m_caes.resize(d.CAESV.size());
    state.m_hydro.resize(d.HydroGenV.size());
    if (d.m_psOption == 4) {
        for (std::size_t p = 0; p < d.PSPlantV.size(); ++p) {
            // Only the pumped-storage prices pass through CapturePrice; the CAES and hydro prices
            // below are stored as they come.
            if (ScheduledPlant(d.PSPlantV[p])) state.m_psPlant[p].m_hourPrice[slot] = CapturePrice(hour->psPrice[p]);
        }
    }
    for (std::size_t i = 0; i < d.CAESV.size() && i < hour->caesPrice.size(); ++i) {
        state.m_caes[i].m_hourPrice[slot] = hour->caesPrice[i];
    }
    if (d.TQControl.m_hydroThermalCoordination) {
        for (std::size_t i = 0; i < d.HydroGenV.size(); ++i) {
            state.m_hydro[i].m_hourPrice[slot] = hour->hydroPrice[i];
            // The unit's output is already per unit of the base MVA, so it needs no conversion
            // here.
            state.m_hydro[i].m_hourOutput[slot] = d.HydroGenV[i].m_output;
        }
    }
}

// Builds the same profile as RecordDayPrices, but for a whole day at once and from the upstream
// ring, without the CAES prices. dayStart is the hour count of the day's hour 1, and all hours up
// to dayStart + 23 must still be in the ring. The first one missing ends the copy with an error,
// with the earlier hours already overwritten.
int StageThread::CopyDayPricesFromUpstream(long long dayStart) {
    TQData& d = m_data;
    LoopState& state = d.m_loopState;
    state.m_psPlant.resize(d.PSPlantV.size());
    state.m_hydro.resize(d.HydroGenV.size());
    const bool htc = d.TQControl.m_hydroThermalCoordination;
    for (int h = 0; h < 24; ++h) {
        const StorageHour* hour = m_upstream->Ring().Storage(dayStart + h);
        if (hour == nullptr) return LostStep("day prices", dayStart + h);
        for (std::size_t p = 0; p < d.PSPlantV.size() && p < hour->psPrice.size(); ++p) {
            if (ScheduledPlant(d.PSPlantV[p])) state.m_psPlant[p].m_hourPrice[static_cast<std::size_t>(h)] = CapturePrice(hour->psPrice[p]);
        }
        if (!htc) continue;
        for (std::size_t i = 0; i < d.HydroGenV.size() && i < hour->hydroPrice.size(); ++i) {
            state.m_hydro[i].m_hourPrice[static_cast<std::size_t>(h)] = hour->hydroPrice[i];
            // The hydro schedule comes from a year array in MW, so it is turned back to per unit:
            // 150 MW on a base of 100 gives 1.5.
            state.m_hydro[i].m_hourOutput[static_cast<std::size_t>(h)] = hour->hydroSchedule[i] / d.TQControl.m_baseMVA;
        }
    }
    return 0;
}

// Writes the current day's schedules into the units' year arrays, from which RecordDayValues and
// RecordHandOverHour read them. Pumped-storage values come from the month arrays, hydro values
// from the loop state.
void StageThread::StoreDaySchedules() {
    TQData& d = m_data;
    // The same day starts at different places in the two arrays: 3 February is at 33 * 24 = 792 in
    // the year and at 2 * 24 = 48 in the month.
    const int yearStart = DayStartIndex(d);
    const int monthStart = (d.m_day - 1) * 24;
    if (d.m_psOption == 4) {
        for (const PSPlant& plant : d.PSPlantV) {
            if (!ScheduledPlant(plant)) continue;
            for (int position : plant.m_unitIndex) {
                PumpedStorageUnit& unit = d.PSGenV[static_cast<std::size_t>(position)];
                // 8784 is 366 * 24, so the last day of a leap year, starting at 8760, still fits.
                // The writes below rely on this size and make no check.
                if (unit.m_yearHourly.size() < 8784) unit.m_yearHourly.resize(8784, 0.0f);
                for (int h = 0; h < 24; ++h) {
                    const std::size_t from = static_cast<std::size_t>(monthStart + h);
                    // An hour the month array does not cover leaves the year value as it was.
                    if (from < unit.m_monthHourly.size()) unit.m_yearHourly[static_cast<std::size_t>(yearStart + h)] = unit.m_monthHourly[from];
                }
            }
        }
    }
    if (d.TQControl.m_hydroThermalCoordination) {
        for (std::size_t i = 0; i < d.HydroGenV.size() && i < d.m_loopState.m_hydro.size(); ++i) {
            HydroUnit& unit = d.HydroGenV[i];
            if (unit.m_yearHourly.size() < 8784) unit.m_yearHourly.resize(8784, 0.0f);
            for (int h = 0; h < 24; ++h) {
                // The loop state holds the output per unit; the year array takes MW.
                unit.m_yearHourly[static_cast<std::size_t>(yearStart + h)] =
                    d.m_loopState.m_hydro[i].m_hourOutput[static_cast<std::size_t>(h)] * d.TQControl.m_baseMVA;
            }
        }
    }
}

// Takes the current hour's part of the schedules the upstream stage stored for the whole day. It
// needs an upstream stage whose RecordDayValues has already run for this day; otherwise it fails
// with a lost step.
int StageThread::CopyStorageHourFromUpstream() {
    TQData& d = m_data;
    const StorageDay* day = m_upstream->Ring().StorageDayValues(m_hour / 24);
    if (day == nullptr) return LostStep("storage day schedules", m_hour);
    const std::size_t h = static_cast<std::size_t>(d.m_hour - 1);
    // Position in the month array: day 3, hour 5, gives 48 + 4 = 52.
    const std::size_t monthIndex = static_cast<std::size_t>((d.m_day - 1) * 24) + h;
    if (d.m_psOption == 4) {
        d.m_loopState.m_psPlant.resize(d.PSPlantV.size());
        for (std::size_t p = 0; p < d.PSPlantV.size(); ++p) {
            const PSPlant& plant = d.PSPlantV[p];
            if (!ScheduledPlant(plant)) continue;
            // RecordDayValues gives both lists the same length, so one test covers the two reads.
            if (p < day->psPumpLine.size()) {
                d.m_loopState.m_psPlant[p].m_pumpLine = day->psPumpLine[p];
                d.m_loopState.m_psPlant[p].m_genLine = day->psGenLine[p];
            }
            for (int position : plant.m_unitIndex) {
                const std::size_t u = static_cast<std::size_t>(position);
                std::vector<float>& to = d.PSGenV[u].m_monthHourly;
                // Values go only where both arrays have a place; a month array is not enlarged
                // here.
                if (u < day->psSchedule.size() && monthIndex < to.size()) to[monthIndex] = day->psSchedule[u][h];
            }
        }
    }
    if (d.TQControl.m_hydroThermalCoordination) {
        d.m_loopState.m_hydro.resize(d.HydroGenV.size());
        for (std::size_t i = 0; i < d.HydroGenV.size() && i < day->hydroSchedule.size(); ++i) {
            d.m_loopState.m_hydro[i].m_hourOutput[h] = day->hydroSchedule[i][h] / d.TQControl.m_baseMVA;
        }
    }
    return 0;
}

// Checks each CAES unit's schedule over a window of hours that starts at dayStart. Prices and
// outputs come hour by hour, and pumping prices day by day, from the upstream ring, which must
// hold the whole window. The results are left in m_caesStatus and m_caesMaxPumpPrice, one entry
// per unit. Without CAES units or an upstream stage there is nothing to do.
int StageThread::ScheduleCaesWindow(long long dayStart) {
    TQData& d = m_data;
    const TQControl& control = d.TQControl;
    if (d.CAESV.empty() || m_upstream == nullptr) return 0;
    // A window longer than the schedule cost check takes (240 hours) is
    // refused there with its error; the unit keeps the day's price.
    const int window = PipelineRules::WindowHours(dayStart, StudyHours(), control.m_stageWindow[1]);
    const HandOverRing& ring = m_upstream->Ring();
    m_caesStatus.assign(d.CAESV.size(), 0);
    m_caesMaxPumpPrice.assign(d.CAESV.size(), 0.0f);
    for (std::size_t i = 0; i < d.CAESV.size(); ++i) {
        const CAESUnit& unit = d.CAESV[i];
        std::vector<float> prices(static_cast<std::size_t>(window)), outputs(static_cast<std::size_t>(window));
        for (int k = 0; k < window; ++k) {
            const StorageHour* hour = ring.Storage(dayStart + k);
            // A unit without a recorded value counts as a lost step too. The price and output
            // lists are written with equal length, so this test also covers the output read below.
            if (hour == nullptr || i >= hour->caesPrice.size()) return LostStep("CAES hour values", dayStart + k);
            prices[static_cast<std::size_t>(k)] = hour->caesPrice[i];
            outputs[static_cast<std::size_t>(k)] = hour->caesOutputMW[i];
        }
        // Part days are rounded up: a window of 30 hours gives (30 + 23) / 24 = 2 days. There is
        // always at least one entry, because daily[0] is read after the check.
        std::vector<float> daily(static_cast<std::size_t>(std::max(1, (window + 23) / 24)), unit.MaxPumpPrice);
        for (int k = 0; k * 24 < window; ++k) {
            const std::vector<float>* day = ring.CaesDay(dayStart / 24 + k);
            if (day == nullptr || i >= day->size()) return LostStep("CAES day values", dayStart + 24 * k);
            daily[static_cast<std::size_t>(k)] = (*day)[i];
        }
        std::vector<float> work(24, 0.0f);
        const int result = CAES_CalcScheduleCost(&d, prices, outputs, daily, work, unit.m_storageLevel, unit.MaxGenCap,
                                                 unit.MaxPumpCap, unit.MaxStorage, unit.MinStorage, unit.m_pumpRatio, window,
                                                 d.m_year, d.m_month, d.m_day);
        // Any result other than 1 or 2 is stored as 1 and does not fail the stage; the log line
        // below shows the result as returned.
        m_caesStatus[i] = result == 1 || result == 2 ? result : 1;
        // Only the price of the window's first day is kept.
        m_caesMaxPumpPrice[i] = daily[0];
        LogQuiet("CAES Month: " + std::to_string(d.m_month) + " Day: " + std::to_string(d.m_day));
        char line[96];
        std::snprintf(line, sizeof line, "CAES_Dispatch: ret= %d MaxPumpingPriceUpdate: %f", result, static_cast<double>(daily[0]));
        LogQuiet(line);
    }
    return 0;
}
