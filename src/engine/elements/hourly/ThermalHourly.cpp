/*
 * Works out, hour by hour, what a thermal unit can produce and at what cost. Values from
 * date-keyed series overwrite the unit's inputs, the maintenance and outage states are looked up,
 * and the start-up cost follows from the hours off line. UpdateHourlyCapacityAndCost turns those
 * inputs into effective blocks and block costs, which it leaves in unit.m_hour. UpdateHourlyOffer
 * reads that record to build the offers, so it has to run after the costs of the same hour. The
 * unit carries the shared state between the steps, and ChangedThisHour records that an input
 * moved.
 */
#include "engine/elements/hourly/ThermalHourly.h"

#include <algorithm>
#include <cmath>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/elements/EmissionRates.h"
#include "engine/elements/hourly/HourlySeries.h"

namespace {

// Stands for a cost or heat rate that cannot be computed, such as an average over zero capacity.
// It is large so that a real average replaces it in the comparison inside LowestAverage.
constexpr float kNoValue = 1000000.0f;

// The lowest-average-cost point and the remainder over blocks of cost
// `cost` (block 1 in $/h, the others in $/MWh) and capacity `cap`. Returns T.
double LowestAverage(ThermalHourState& h, const float* cost, const float* cap, int blocks) {
    double total = 0, capacity = 0;
    for (int i = 0; i < blocks; ++i) {
        // Block 1 enters as a total and is not multiplied by its capacity, unlike the blocks after
        // it. Without capacity it gets the placeholder average, so the first later block that
        // brings capacity can take over as the minimum.
        if (i == 0) {
            total = cost[0];
            capacity = cap[0];
            if (capacity <= 0) {
                h.MinAvgCostCap = 0;
                h.MinAvgCost = kNoValue;
            } else {
                h.MinAvgCost = total / capacity;
                h.MinAvgCostCap = capacity;
            }
            h.UpperCap = 0;
            continue;
        }
        total += static_cast<double>(cost[i]) * cap[i];
        capacity += cap[i];
        if (capacity <= 0) continue;
        // The small tolerance lets a tie extend the lowest-cost point to the larger capacity. With
        // costs 1000, 20, 50 and capacities 50, 50, 100, the averages run 20, 20, 35, so the point
        // lands at 100 MW and 20 $/MWh.
        if (h.MinAvgCost + 0.0001 > total / capacity) {
            h.MinAvgCostCap = capacity;
            h.MinAvgCost = total / capacity;
        } else {
            // The remainder is what lies above the lowest-cost point. In the same example the
            // total is 7000 over 200 MW, which leaves 100 MW at (7000 - 20 x 100) / 100 = 50
            // $/MWh.
            h.UpperCap = capacity - h.MinAvgCostCap;
            h.UpperAvgCost = (total - h.MinAvgCost * h.MinAvgCostCap) / h.UpperCap;
        }
    }
    return total;
}

// Capacity multiplier of the unit's current outage state. A unit without states, or with a state
// outside its table, counts as fully available.
float StateFraction(const Generator& unit) {
    if (unit.OutageStateCapacity.empty()) return 1.0f;
    const int state = unit.OutageState;
    if (state < 0 || state >= static_cast<int>(unit.OutageStateCapacity.size())) return 1.0f;
    return unit.OutageStateCapacity[static_cast<size_t>(state)];
}

// Blocks of the hour from an available capacity G: the minimum block, then
// the increments scaled so that the blocks sum to G. `d` multiplies switch
// blocks.
void SplitBlocks(ThermalUnit& unit, float available, float d) {
    ThermalHourState& h = unit.m_hour;
    const int n = std::clamp<int>(unit.NumBlock, 0, 7);
    float s = 0;
    for (int i = 0; i < n; ++i) s += unit.IOCurveCap[static_cast<size_t>(i)];
    h.NumBlock = n;
    h.TotalBlockCap = s;
    h.AvailableCap = available;
    h.EffMin = unit.IOCurveCap[0];
    double t = 0;
    if (h.EffMin < h.AvailableCap && s - h.EffMin > 1e-6f) {
        // The minimum block is held fixed and the increments share what is left. Blocks of 50, 30
        // and 20 with 80 available give t = 30 / 50 = 0.6 and effective blocks of 50, 18 and 12.
        t = (static_cast<double>(h.AvailableCap) - h.EffMin) / (static_cast<double>(s) - h.EffMin);
    } else {
        // At or below the minimum block (or no room above it): the unit runs
        // at the available capacity alone, never with a scale of 0/0.
        h.EffMin = std::min(h.EffMin, h.AvailableCap);
        t = 0;
    }
    h.EffBlock.fill(0.0f);
    h.EffBlock[0] = h.EffMin;
    float sum = h.EffMin;
    for (int j = 1; j < n; ++j) {
        float block = static_cast<float>(unit.IOCurveCap[static_cast<size_t>(j)] * t);
        if (unit.SwitchBlock[static_cast<size_t>(j)]) block *= d;
        h.EffBlock[static_cast<size_t>(j)] = block;
        sum += block;
    }
    // The available capacity is taken again from the blocks, because `d` may have shrunk or
    // enlarged some of them. With d = 0.5 on the 18 MW block above, the sum becomes 71 instead of
    // 80.
    h.AvailableCap = sum;
}

const FuelSwitchRecord* SwitchRecordOf(const TQData& data, const ThermalUnit& unit) {
    if (unit.FuelSwitchIndex < 0 || unit.FuelSwitchIndex >= static_cast<int>(data.FuelSwitchV.size())) return nullptr;
    return &data.FuelSwitchV[static_cast<size_t>(unit.FuelSwitchIndex)];
}

const FuelAssignmentRecord* AssignmentOf(const TQData& data, const ThermalUnit& unit) {
    if (unit.FuelAssignIndex < 0 || unit.FuelAssignIndex >= static_cast<int>(data.FuelAssignmentV.size())) return nullptr;
    return &data.FuelAssignmentV[static_cast<size_t>(unit.FuelAssignIndex)];
}

// A start-up cost per MWh over the unit's minimum run at `capacity`, in
// single precision like the unit's fields.
float StartupPerMWh(const ThermalUnit& unit, float cost, float capacity) {
    // The longer of the minimum up time and the STCAP x EstimatedCF product sets the run. A 4000 $
    // start over 8 hours at 100 MW is spread over 800 MWh, or 5 $/MWh.
    const float runHours = std::max(unit.MinimumUpTime, static_cast<float>(unit.STCAP) * unit.EstimatedCF);
    const float hh = runHours * capacity;
    if (hh >= 1e-6f) return cost / hh;
    // With no energy to spread over, a zero cost stays zero and a real cost becomes the
    // placeholder, which avoids a division by zero.
    return cost < 1e-6f ? 0.0f : kNoValue;
}

bool SameDay(const OleDateTime& a, const CalendarDate& b) { return TemporalDatesEqual(a, b.ToOleDateTime()); }

}  // namespace

// Overwrites the unit's inputs in place, so a series without a value for this hour leaves the
// field as it stood. It belongs before the capacity and cost step, which reads these fields.
void UpdateThermalHourly(TQData& data, ThermalUnit& unit, int position, const CalendarDate& day, int hour) {
    if (!unit.HasTemporalData) return;
    const OleDateTime when = HourMoment(day, hour);
    const bool peak = data.m_isPeakHour;
    float value = 0;
    for (int s = 0; s < 17; ++s) {
        if (!SeriesValueAt(unit.m_series[static_cast<size_t>(s)], peak, when, value)) continue;
        if (s == 0) {
            unit.CapacityDeration = value;
        } else if (s == 1) {
            unit.IOCurveCap[0] = value;
        } else if (s == 2) {
            unit.IOCurveInput[0] = value;
        } else if (s <= 14) {
            // INCCAPk at 3, 5, ... and INCHRk at 4, 6, ... for k = 2..7.
            const size_t k = static_cast<size_t>((s - 1) / 2);
            // Capacity and heat input of a block sit side by side, capacity at the odd position.
            // Position 7 gives k = 3 and sets the capacity, and position 8 gives k = 3 again and
            // sets the input.
            if (s % 2 == 1) {
                unit.IOCurveCap[k] = value;
            } else {
                unit.IOCurveInput[k] = value;
            }
        } else if (s == 15) {
            unit.MustRun = std::fabs(value - 1.0f) < 1e-6f;
        } else {
            unit.HeatRatePerformanceFactor = value;
        }
        unit.ChangedThisHour = true;
    }
    ApplyOfferSeries(data, unit, position, when);
    ApplyReserveDistributionSeries(data, unit, when);
}

// Scans the windows in list order and stops at the first that covers the hour, so the order
// decides between overlapping windows. The cursor matters only with result 1, when the cost step
// reads the derated capacity through it.
int GetMaintenanceState(ThermalUnit& unit, const CalendarDate& today, int hour) {
    if (!unit.m_hasMaintenance || unit.m_maintWindows.empty()) return 2;
    unit.m_maintCursor = 0;
    const OleDateTime day = today.ToOleDateTime();
    for (size_t i = 0; i < unit.m_maintWindows.size(); ++i) {
        const MaintenanceWindow& w = unit.m_maintWindows[i];
        // The first and last day are tested by date, and on them the hour limits decide, both
        // inclusive. A window from hour 10 of day 3 to hour 14 of day 5 excludes day 3 hour 9 and
        // day 5 hour 15, and covers day 4 whole.
        const bool first = SameDay(w.m_maintStart, today);
        const bool last = SameDay(w.m_maintEnd, today);
        if (!first && !(w.m_maintStart < day)) continue;
        if (!last && !(day < w.m_maintEnd)) continue;
        if (first && hour < w.m_maintStartHour) continue;
        if (last && hour > w.m_maintEndHour) continue;
        unit.m_maintCursor = static_cast<int>(i);
        return w.m_deratedCap != 0.0f ? 1 : 0;
    }
    return 2;
}

// Relies on the history being sorted by first hour, since the scan stops at the first entry that
// has not started. If none has started, the present state is kept.
void SelectOutageState(Generator& unit, int hourOfRun) {
    if (unit.OutageStateCapacity.empty() || unit.OutageHistory.empty()) return;
    for (const auto& [state, firstHour] : unit.OutageHistory) {
        if (firstHour > hourOfRun) break;
        unit.OutageState = state;
    }
}

namespace {

// The emission type of group position `group`: the defined group's type in
// group mode 3, else the type position inside the block of groups.
int GroupEmissionType(const TQData& data, int group) {
    if (group < 0) return -1;
    if (data.TQControl.m_emissionGroupMode == 3) {
        return static_cast<size_t>(group) < data.m_emissionGroupList.size()
                   ? data.m_emissionGroupList[static_cast<size_t>(group)].m_emissionID
                   : -1;
    }
    const size_t types = data.m_EMTypeID.size();
    // Outside mode 3 the groups repeat the list of types in order, so the remainder finds the
    // type. With 3 types, group 7 gives 7 % 3 = 1, the second type.
    return types > 0 ? data.m_EMTypeID[static_cast<size_t>(group) % types] : -1;
}

}  // namespace

double StartupFuelEmissionCost(const TQData& data, int position, int fuelID, double fuelAmount) {
    if (position < 0 || static_cast<size_t>(position) >= data.m_thermalEmission.size()) return 0.0;
    const UnitEmissionData& e = data.m_thermalEmission[static_cast<size_t>(position)];
    double cost = 0.0;
    for (size_t k = 0; k < e.m_emissionGroups.size(); ++k) {
        const int type = GroupEmissionType(data, e.m_emissionGroups[k]);
        // The group, credit and share lists run in parallel by k. A missing credit or share counts
        // as zero, and the membership is then skipped before the rate is looked up.
        const double credit = k < e.m_emissionCreditCost.size() ? e.m_emissionCreditCost[k] : 0.0;
        const double share = k < e.m_emissionGroupShares.size() ? e.m_emissionGroupShares[k] : 0.0;
        if (type < 0 || credit == 0.0 || share == 0.0) continue;
        const double rate = FuelEmissionRateOf(data.m_fuelEmissionRates, type, fuelID, data.m_year);
        cost += rate * credit * fuelAmount * share;
    }
    return cost;
}

double UpdateStartupCost(ThermalUnit& unit, const TQData& data, int position) {
    const double old = unit.StartupCost;
    // Starting from the fixed cost means that the exit below, or a minimum down time not yet
    // served, leaves the fixed part alone as the start-up cost.
    unit.StartupCost = unit.FixedStartupCost;
    unit.StartupFuelAmount = 0;
    if (std::fabs(unit.CoolingTimeConstant) < 1e-6f || std::fabs(unit.ColdStartFuel) < 1e-6f || unit.HoursInState > 0) {
        return 0.0;
    }
    if (unit.HoursInState < 0) {
        // Hours off line are held as a negative HoursInState, so the sign is turned before use.
        const double t = -static_cast<double>(unit.HoursInState);
        if (unit.MinimumDownTime <= t) {
            // The share of the cold-start fuel grows towards 1 as the unit cools. After 8 hours
            // with a time constant of 8, f = 1 - 1/e, about 0.632, so 1000 units of cold fuel
            // become about 632, priced at FuelPrice[2].
            const double f = 1.0 - std::exp(-t / unit.CoolingTimeConstant);
            unit.StartupCost = static_cast<float>(f * unit.ColdStartFuel * unit.FuelPrice[2] + unit.FixedStartupCost);
            // Has to be set before the emission cost, which is computed from this amount.
            unit.StartupFuelAmount = static_cast<float>(f * unit.ColdStartFuel);
            unit.StartupEmissionCost = 0;
            if (data.TQControl.m_numEmissionType > 0) {
                unit.StartupEmissionCost = static_cast<float>(
                    StartupFuelEmissionCost(data, position, unit.StartupFuelID, unit.StartupFuelAmount));
            }
            unit.StartupCost += unit.StartupEmissionCost;
        }
    }
    const double change = std::fabs(old - unit.StartupCost);
    if (change > 1e-6) unit.ChangedThisHour = true;
    return change;
}

// Runs in a fixed order: capacity factors, then blocks, then costs, then reserves and ramps,
// because each later part reads the effective blocks and AvailableCap. It expects the maintenance
// state, outage state and start-up cost of the hour to be set already.
void UpdateHourlyCapacityAndCost(ThermalUnit& unit, const TQData& data, const ThermalHourFlags& flags,
                                 float& maxCapacity) {
    ThermalHourState& h = unit.m_hour;
    const float a = flags.m_summer ? unit.SummerCapMultiplier : 1.0f;
    float c = 1.0f;
    if (unit.MaintenanceState == 1 && unit.m_maintCursor >= 0 &&
        unit.m_maintCursor < static_cast<int>(unit.m_maintWindows.size()) && unit.TotalCap > 0) {
        // Uses the window that GetMaintenanceState left under the cursor. The cap at 1 keeps a
        // derated capacity above TotalCap from raising the output: 60 of 100 MW gives 0.6, while
        // 120 of 100 gives 1.
        c = std::min(1.0f, unit.m_maintWindows[static_cast<size_t>(unit.m_maintCursor)].m_deratedCap / unit.TotalCap);
    }
    float d = 1.0f, e = 1.0f;
    if (unit.OnSecondaryFuel == 1) {
        if (const FuelSwitchRecord* sw = SwitchRecordOf(data, unit)) {
            d = sw->CAP_Multiplier;
            e = sw->HR_Multiplier;
        }
    }
    const int n = std::clamp<int>(unit.NumBlock, 0, 7);
    float s = 0;
    for (int i = 0; i < n; ++i) s += unit.IOCurveCap[static_cast<size_t>(i)];
    float g = s * a * c;
    if (flags.m_outageState && !unit.OutageStateCapacity.empty()) g *= StateFraction(unit);
    SplitBlocks(unit, g * unit.CapacityDeration, d);
    maxCapacity = h.AvailableCap;

    // Costs.
    if (!unit.UseBid || unit.MinInputBid < 0) {
        h.StartupCostPerMWh = StartupPerMWh(unit, unit.StartupCost, h.AvailableCap);
        if (n < 1) {
            h.FullLoadAvgCost = h.AvgHeatRate = kNoValue;
            h.MinAvgCostCap = h.UpperCap = 0;
        } else {
            const FuelAssignmentRecord* assign = AssignmentOf(data, unit);
            const float p = unit.FuelPrice[static_cast<size_t>(unit.OnSecondaryFuel == 1 ? 1 : 0)];
            double fuel = 0;
            for (int i = 0; i < n; ++i) {
                const size_t k = static_cast<size_t>(i);
                if (unit.SwitchBlock[k]) {
                    if (i == 0) {
                        const double m = unit.IOCurveInput[0] * e;
                        // Block 1 is priced as a total per hour, so the variable cost is
                        // multiplied by its size. An input of 500 at price 3 with 50 MW and a
                        // variable cost of 2 gives 1600 $/h, while a later block of input 9 costs
                        // 9 x 3 + 2 = 29 $/MWh.
                        h.BlockCost[0] = static_cast<float>(p * m + h.EffMin * unit.MonthlyVOM);
                        fuel += m;
                    } else {
                        h.BlockCost[k] = p * unit.IOCurveInput[k] * e + unit.MonthlyVOM;
                        fuel += unit.IOCurveInput[k] * e * h.EffBlock[k] * d;
                    }
                } else {
                    // Without an assignment record the block burns the primary fuel alone. With
                    // shares of 80 and 20, prices of 3 and 5 and e = 1, the blended price is 3.4.
                    const float pp = assign ? std::fabs(assign->PctPrim[k]) : 100.0f;
                    const float ps = assign ? std::fabs(assign->PctSecd[k]) : 0.0f;
                    const double f = unit.IOCurveInput[k] * (ps / 100.0 * unit.FuelPrice[1] * e + pp / 100.0 * unit.FuelPrice[0]);
                    h.BlockCost[k] = static_cast<float>(i == 0 ? f + h.EffMin * unit.MonthlyVOM : f + unit.MonthlyVOM);
                    fuel += i == 0 ? unit.IOCurveInput[0] : unit.IOCurveInput[k] * h.EffBlock[k];
                }
            }
            const double total = LowestAverage(h, h.BlockCost.data(), h.EffBlock.data(), n);
            if (h.AvailableCap >= 1e-6f) {
                h.FullLoadAvgCost = static_cast<float>(total / h.AvailableCap);
                h.AvgHeatRate = static_cast<float>(fuel / h.AvailableCap);
            } else {
                h.FullLoadAvgCost = h.AvgHeatRate = kNoValue;
                h.MinAvgCostCap = h.UpperCap = 0;
            }
        }
    } else {
        h.StartupCostPerMWh = 0;
    }

    // Quick start, spin and ramps.
    bool fullWithin30 = false;
    // Quick start is open only to units with a minimum down time of at most one hour. It is
    // limited to half an hour of ramping, so a rate of 120 gives 60 MW.
    if (unit.MinimumDownTime > 1.0f) {
        unit.QuickStartCap = 0;
    } else {
        float q = unit.RampUpRate * 30.0f / 60.0f;
        if (q >= h.AvailableCap) {
            q = h.AvailableCap;
            fullWithin30 = true;
        }
        unit.QuickStartCap = std::max(q, 0.0f);
    }
    if (flags.m_spin) unit.SpinCap = unit.RampUpRate * (flags.m_thirtyMinuteSpin ? 30.0f : 10.0f) / 60.0f;
    if (std::fabs(unit.SpinMW) > 1e-6f) unit.SpinCap = std::min(unit.SpinCap, unit.SpinMW);
    // Spin is bounded by the room above the minimum block. Taking the maximum with zero last keeps
    // it from going negative.
    unit.SpinCap = std::max(std::min(unit.SpinCap, h.AvailableCap - h.EffMin), 0.0f);
    // Saved before the next line, which drops spin to zero for a unit that can reach its whole
    // capacity within 30 minutes.
    unit.SpinCapBeforeQuickStart = unit.SpinCap;
    if (fullWithin30) unit.SpinCap = 0;

    unit.RampUpSixth = unit.RampUpRate / 6.0f;
    unit.RampUpThird = unit.RampUpRate / 3.0f;
    unit.RampDownThird = unit.RampDownRate / 3.0f;
    unit.RampDownSixth = unit.RampDownRate / 6.0f;
    const float room = h.AvailableCap - h.EffMin;
    // The limits cover a third of an hour and are bounded by the room between the minimum block
    // and the available capacity.
    unit.UpRampLimit = std::min(unit.RampUpRate / 3.0f, room);
    unit.DownRampLimit = std::min(unit.RampDownRate / 3.0f, room);
    const float last = unit.m_lastOutput;
    if (last > 1e-6f) {
        const float base = data.TQControl.m_baseMVA;
        // The last output is held per unit of the base MVA. With 0.8 on a base of 100, 100 MW
        // available and a minimum block of 50, at most 20 MW remain upward and 30 downward.
        unit.UpRampLimit = std::min(unit.UpRampLimit, h.AvailableCap - last * base);
        unit.DownRampLimit = std::min(unit.DownRampLimit, last * base - h.EffMin);
    }
    // The last output can exceed this hour's available capacity or lie below the minimum block,
    // which would make a limit negative.
    unit.UpRampLimit = std::max(unit.UpRampLimit, 0.0f);
    unit.DownRampLimit = std::max(unit.DownRampLimit, 0.0f);

    const ::TQControl& control = data.TQControl;
    // Each entry is the MW that the ramp rate covers in that product's minutes. The first two use
    // the down rate and the other four the up rate.
    unit.ASRampCapability[0] = control.m_rampMinutesRDR * unit.RampDownRate / 60.0f;
    unit.ASRampCapability[1] = control.m_rampMinutesFDR * unit.RampDownRate / 60.0f;
    unit.ASRampCapability[2] = control.m_rampMinutesRUR * unit.RampUpRate / 60.0f;
    unit.ASRampCapability[3] = control.m_rampMinutesSR * unit.RampUpRate / 60.0f;
    unit.ASRampCapability[4] = control.m_rampMinutesNSR * unit.RampUpRate / 60.0f;
    unit.ASRampCapability[5] = control.m_rampMinutesFUR * unit.RampUpRate / 60.0f;
}

// Changes the blocks but not their costs. It multiplies by the state fraction itself, so a
// `maxCapacity` that was computed with m_outageState set already contains that factor once.
void ScaleBlocksToAvailableCapacity(ThermalUnit& unit, float maxCapacity) {
    SplitBlocks(unit, maxCapacity * StateFraction(unit), 1.0f);
}

void ScaleBlocksToCapacity(ThermalUnit& unit, float available) { SplitBlocks(unit, available, 1.0f); }

void UpdateHourlyOffer(ThermalUnit& unit, const TQData& data, int month, int dayType, int hour, int position,
                       const CalendarDate& periodStart, const CalendarDate& today) {
    ThermalHourState& h = unit.m_hour;
    const int n = std::clamp<int>(unit.NumBlock, 0, 7);
    if (!unit.UseBid || position < 0 || position >= static_cast<int>(data.BidModifierV.size())) {
        // Without a usable bid the offer mirrors the cost model, so these fields are only as
        // current as the last UpdateHourlyCapacityAndCost call.
        h.OfferMUT = static_cast<int>(unit.MinimumUpTime);
        h.OfferMDT = static_cast<int>(unit.MinimumDownTime);
        h.OfferStartupPerMWh = h.StartupCostPerMWh;
        h.OfferAvgCost = h.FullLoadAvgCost;
        for (int i = 0; i < n; ++i) h.OfferCost[static_cast<size_t>(i)] = h.BlockCost[static_cast<size_t>(i)];
        return;
    }
    const BidModifier& bid = data.BidModifierV[static_cast<size_t>(position)];
    h.OfferMUT = static_cast<int>(bid.m_mutBid);
    h.OfferMDT = static_cast<int>(bid.m_mdtBid);
    bool hasAdder = !unit.m_hourlyBid.empty();
    float adder = 0;
    if (hasAdder) {
        const OleDateTime start = periodStart.ToOleDateTime();
        const OleDateTime now = today.ToOleDateTime();
        // The small addition keeps a whole number of days from being truncated to one less through
        // rounding.
        const int days = start.IsValid() && now.IsValid() ? static_cast<int>(now.Value() - start.Value() + 1e-9) : 0;
        // Hours count from 1 and the list from 0. Hour 5 of the third day gives 5 + 48 - 1 = 52. A
        // slot outside the list drops the adder, and the bid modifiers apply instead.
        const int slot = hour + 24 * days - 1;
        if (slot >= 0 && slot < static_cast<int>(unit.m_hourlyBid.size())) {
            adder = unit.m_hourlyBid[static_cast<size_t>(slot)];
        } else {
            hasAdder = false;
        }
        if (std::fabs(unit.StartupCost) > 1e-6f) unit.ChangedThisHour = true;
    }
    const size_t hIdx = static_cast<size_t>(std::clamp(hour, 1, 24) - 1);
    const size_t dIdx = static_cast<size_t>(std::clamp(dayType, 1, 7) - 1);
    const size_t mIdx = static_cast<size_t>(std::clamp(month, 1, 12) - 1);
    for (int i = 0; i < 7; ++i) {
        const size_t k = static_cast<size_t>(i);
        float g = 0;
        if (unit.MinInputBid >= 0) {
            g = bid.m_baseBid[k];
            // A base bid near zero counts as not given, and the price is then built from the
            // block's input at the primary fuel price plus the variable cost.
            if (g < 1e-6f) {
                g = i == 0 ? unit.MonthlyVOM * h.EffMin + unit.FuelPrice[0] * unit.IOCurveInput[0]
                           : unit.IOCurveInput[k] * unit.FuelPrice[0] + unit.MonthlyVOM;
            }
        } else {
            g = i < n ? h.BlockCost[k] : 0.0f;
        }
        if (hasAdder) {
            // The adder is per MWh, so for block 1, which is a total per hour, it is multiplied by
            // the block's size.
            h.OfferCost[k] = i == 0 ? adder * h.EffMin + g : g + adder;
        } else {
            // The day-of-week factor scales the hourly modifier, the day-of-week addition follows,
            // and the monthly factor scales the result. For a later block, (1.1 x 10 + 2) x 1.5 =
            // 19.5, and a monthly addition of 1 and a base of 30 bring the offer to 50.5.
            const float o = (bid.m_dayOfWeekModifier[1][k][dIdx] * bid.m_hourlyModifier[0][k][hIdx] +
                             bid.m_dayOfWeekModifier[0][k][dIdx]) *
                            bid.m_monthlyModifier[1][k][mIdx];
            const float m = bid.m_monthlyModifier[0][k][mIdx];
            h.OfferCost[k] = i == 0 ? o + m * h.EffMin + g : o + g + m;
        }
    }
    h.OfferStartupPerMWh = StartupPerMWh(unit, bid.m_startupCostBid, h.AvailableCap);
    // Overwrites the lowest-average point that the cost step left in the record, so from here on
    // it describes the offer and not the cost.
    const double total = LowestAverage(h, h.OfferCost.data(), h.EffBlock.data(), n);
    if (h.AvailableCap >= 1e-6f) {
        h.OfferAvgCost = static_cast<float>(total / h.AvailableCap);
    } else {
        h.OfferAvgCost = kNoValue;
        h.MinAvgCostCap = h.UpperCap = 0;
    }
}
