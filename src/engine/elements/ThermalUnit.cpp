/*
 * Keeps the time-dependent parts of a thermal unit current: its monthly cost rows, fuel price
 * records, fuel in use and constraint counters. The fuel methods share m_fuelCursor, which
 * SelectFuelYear and UpdateDailyFuelPrice move and the price and group getters read.
 * CheckFuelSwitch compares FuelPrice[0] and FuelPrice[1], so both have to be up to date before it
 * runs. It only returns its decision; storing it in OnSecondaryFuel is left to the caller.
 */
#include "engine/elements/ThermalUnit.h"

#include <algorithm>
#include <sstream>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/elements/MonthlyRows.h"

void ThermalUnit::UpdateVOMRow(int year) { UpdateMonthlyRow(m_monthlyVOM, m_vomRow, year); }
void ThermalUnit::UpdateFOMRow(int year) { UpdateMonthlyRow(m_monthlyFOM, m_fomRow, year); }
float ThermalUnit::GetMonthlyVOM(int month) const { return MonthlyValue(m_monthlyVOM, m_vomRow, month); }
float ThermalUnit::GetMonthlyFOM(int month) const { return MonthlyValue(m_monthlyFOM, m_fomRow, month); }

bool ThermalUnit::CheckMonthlyVariables() {
    if (!CheckRequiredSchedules({{m_monthlyVOM, "No VOM cost defined for thermal unit "},
                                 {m_monthlyFOM, "No FOM cost defined for thermal unit "}},
                                GeneratorName))
        return false;
    // Reached only when both schedules pass; after a failure the rows keep what they held.
    m_vomRow = 0;
    m_fomRow = 0;
    return true;
}

namespace {

// A slot indexes the three-element arrays of first positions, last positions, cursors and prices.
bool ValidSlot(int slot) { return slot >= 0 && slot < 3; }

}  // namespace

void ThermalUnit::SelectFuelYear(int slot, int year, const std::vector<Fuel>& fuels) {
    if (!ValidSlot(slot)) return;
    SelectFuelRecord(fuels, m_fuelFirstPos[slot], m_fuelLastPos[slot], m_fuelCursor[slot], year);
}

namespace {

// The slot's current record: the cursor, or the first record before the first selection.
const Fuel* SlotRecord(const ThermalUnit& unit, int slot, const std::vector<Fuel>& fuels) {
    if (!ValidSlot(slot)) return nullptr;
    const int position = unit.m_fuelCursor[slot] >= 0 ? unit.m_fuelCursor[slot] : unit.m_fuelFirstPos[slot];
    // A slot without records has -1 in both the cursor and the first position, and ends here.
    if (position < 0 || position >= static_cast<int>(fuels.size())) return nullptr;
    return &fuels[static_cast<std::size_t>(position)];
}

}  // namespace

float ThermalUnit::GetFuelPriceOfMonth(int slot, int month, const std::vector<Fuel>& fuels) const {
    const Fuel* record = SlotRecord(*this, slot, fuels);
    return record == nullptr ? 0.0f : record->MonthPrice(month);
}

std::int32_t ThermalUnit::GetFuelGroupOfSlot(int slot, const std::vector<Fuel>& fuels) const {
    const Fuel* record = SlotRecord(*this, slot, fuels);
    return record == nullptr ? -1 : record->FuelGroupID;
}

int ThermalUnit::UpdateDailyFuelPrice(int slot, const CalendarDate& today, const std::vector<Fuel>& fuels,
                                      bool applyGroupFactor, const FuelGroupTable& groups) {
    // SlotRecord also rejects a bad slot, so the array accesses below need no check of their own.
    const Fuel* current = SlotRecord(*this, slot, fuels);
    if (current == nullptr || !current->HasDailyPrice) return 0;
    // Today's year, chosen again from the fuel's first record.
    int cursor = -1;
    // The search runs on a local cursor, so m_fuelCursor stays put when no record is found.
    SelectFuelRecord(fuels, m_fuelFirstPos[slot], m_fuelLastPos[slot], cursor, today.GetYear());
    if (cursor < 0) return 0;  // the slot has no records
    m_fuelCursor[slot] = cursor;
    const Fuel& record = fuels[static_cast<std::size_t>(cursor)];
    // The group's factor is held as a double and applied as a float.
    const float factor = applyGroupFactor ? static_cast<float>(groups.Factor(record.FuelGroupID)) : 1.0f;
    // The month's price goes in first, so a day without its own price still gets a current one.
    // With a month price of 4 and a factor of 1.5, a day price of -1 leaves 6 and returns 0, while
    // a day price of 5 gives 7.5 and returns 1.
    FuelPrice[slot] = record.MonthPrice(today.GetMonth()) * factor;
    const float day = record.DayPrice(today.GetMonth(), today.GetDay());
    // Negative means no price for the day; a price of 0 is applied.
    if (day < 0.0f) return 0;
    FuelPrice[slot] = day * factor;
    return 1;
}

std::int16_t ThermalUnit::CheckFuelSwitch(const std::vector<FuelSwitchRecord>& switches) const {
    // Without a valid switch record the unit stays on the fuel it burns now.
    if (FuelSwitchIndex < 0 || FuelSwitchIndex >= static_cast<int>(switches.size())) return OnSecondaryFuel;
    const FuelSwitchRecord& record = switches[static_cast<std::size_t>(FuelSwitchIndex)];
    const float a = record.CAP_Multiplier, b = record.HR_Multiplier, tolerance = record.FSW_TOL;
    // The small starting capacities keep the divisions below defined when no block is marked in
    // SwitchBlock; both costs are then 0.
    float p = 0.0001f, q = 0.0001f, fp = 0.0f, fq = 0.0f;
    const int blocks = std::min<int>(NumBlock, 7);
    for (int j = 0; j < blocks; ++j) {
        if (!SwitchBlock[static_cast<std::size_t>(j)]) continue;
        const float cap = IOCurveCap[static_cast<std::size_t>(j)];
        const float input = IOCurveInput[static_cast<std::size_t>(j)];
        p += cap;
        q += cap * a;
        // The first block's input is an amount for the whole block, while those of the later
        // blocks are rates to be multiplied by capacity.
        if (j == 0) {
            fp += input;
            fq += input * b;
        } else {
            fp += cap * input;
            fq += cap * a * b * input;
        }
    }
    // Blocks of 100 and 50 MW with inputs 1000 and 8 give 1400 / 150 = 9.33, or 28 at a price of
    // 3. With multipliers a = 0.9 and b = 1.1 the secondary side is 1496 / 135 = 11.08, or 22.16
    // at a price of 2. A tolerance of 1 then lets a unit on primary fuel switch.
    const float primaryCost = fp / p * FuelPrice[0];
    const float secondaryCost = fq / q * FuelPrice[1];
    auto logSwitch = [&](const char* text) {
        std::ostringstream line;
        line << GeneratorKey << " " << GeneratorName << " " << text << primaryCost << " " << secondaryCost;
        LogQuiet(line.str());
    };
    // The tolerance counts against a switch in both directions, so costs that lie close together
    // do not make the unit swap back and forth.
    if (secondaryCost - tolerance > primaryCost && OnSecondaryFuel == 1) {
        logSwitch("Switch to Primary Fuel!");
        return 0;
    }
    if (primaryCost > secondaryCost + tolerance && OnSecondaryFuel == 0) {
        logSwitch("Switch to Secondary Fuel! ");
        return 1;
    }
    return OnSecondaryFuel;
}

void ThermalUnit::SelectMultiFuel(const CalendarDate& today) {
    if (!HasMultiFuel) return;
    const OleDateTime day = today.ToOleDateTime();
    // Both end dates are included, and where periods overlap the earlier one in the vector wins. A
    // period with an invalid date covers no day.
    for (const MultiFuelPeriod& period : m_multiFuel) {
        const bool started = day.IsValid() && period.FromDate.IsValid() && period.FromDate <= day;
        const bool notEnded = day.IsValid() && period.ToDate.IsValid() && day <= period.ToDate;
        if (started && notEnded) {
            CurrentFuelID = period.FuelID;
            return;
        }
    }
}

void ThermalUnit::ResetConstraintCounters(char letter) {
    // The counters are integers or floats, hence the generic parameter. The loop stops at the
    // shorter of the two vectors, and the letter may stand anywhere in the period type,
    // case-sensitive.
    auto reset = [letter](const std::vector<TimePeriod>& periods, auto& counters) {
        for (std::size_t k = 0; k < periods.size() && k < counters.size(); ++k)
            if (periods[k].m_periodType.find(letter) != std::string::npos) counters[k] = 0;
    };
    reset(m_startLimitPeriods, m_startCounts);
    reset(m_energyLimitPeriods, m_energyCounts);
    reset(m_runHourLimitPeriods, m_runHourCounts);
}
