// Unit results of the hour (money, fuel, spillage) and the accumulator's
// hour driver.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/Prefetch.h"
#include "engine/core/RunFiles.h"
#include "engine/core/TQData.h"
#include "engine/core/UnitParts.h"
#include "engine/output/writers/EmissionPrices.h"
#include "engine/output/writers/RecordedSets.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

// The bus prices a unit copies.
void CopyPrices(const TQData& d, const Generator& unit, UnitHour& h) {
    // A unit whose bus is not found keeps the three prices already in its record, and the revenue
    // worked out after this call then uses those.
    const int b = LookupKeyIndex(unit.BusID, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
    if (b < 0 || b >= static_cast<int>(d.BusV.size())) return;
    const Bus& bus = d.BusV[static_cast<std::size_t>(b)];
    h.m_lmp = bus.m_lmp;
    h.m_lmpCongestion = bus.m_lmpCongestion;
    h.m_lmpLoss = bus.m_lmpLoss;
}

// Null until SetEnergyStorageHourStep installs a step. calcGen refuses to run while it is null and
// the data holds energy storage units.
TQOutputAccumulator::StorageHourStep g_storageHourStep = nullptr;

// Clears the five fuel fields only; the emission vectors of the record are left as they are.
void NoFuel(UnitHour& h) {
    h.m_fuelCost = 0;
    h.m_primaryFuelUse = h.m_secondaryFuelUse = 0;
    h.m_primaryFuelGeneration = h.m_secondaryFuelGeneration = 0;
}

// Lives as long as the program, so ThermalEmissionData can hand out a reference to it.
const UnitEmissionData kNoEmissionData{};

// The emission list may be shorter than the unit list; a unit beyond its end gets the shared empty
// record instead of an out-of-range read.
const UnitEmissionData& ThermalEmissionData(const TQData& d, std::size_t i) {
    return i < d.m_thermalEmission.size() ? d.m_thermalEmission[i] : kNoEmissionData;
}

// Both emission vectors of a unit to `types` zeros (no allocation once sized).
void ZeroEmissions(UnitHour& h, std::size_t types) {
    // The resize only sets elements it adds, so the fills below are what clears the previous
    // hour's values. Callers add with += and depend on that.
    h.m_emissionAmount.resize(types);
    h.m_emissionCost.resize(types);
    std::fill(h.m_emissionAmount.begin(), h.m_emissionAmount.end(), 0.0f);
    std::fill(h.m_emissionCost.begin(), h.m_emissionCost.end(), 0.0f);
}

float EmissionCostSum(const UnitHour& h) {
    float sum = 0.0f;
    for (float k : h.m_emissionCost) sum += k;
    return sum;
}

// The monitored types the hour accounts (the reader's lists may be shorter
// than the type count of the control block in hand-built cases).
std::size_t EmissionTypes(const TQData& d) {
    // A negative type count becomes 0 before the cast; cast directly, it would turn into a huge
    // unsigned size.
    const std::size_t types = static_cast<std::size_t>(std::max(d.TQControl.m_numEmissionType, 0));
    return std::min({types, d.m_EMTypeID.size(), d.m_EMTypeBasis.size()});
}

// The fuel a thermal unit burns as its primary fuel (the multi-fuel period's
// fuel when it has one).
int PrimaryFuel(const ThermalUnit& u) { return u.CurrentFuelID >= 0 ? u.CurrentFuelID : u.FuelID; }

// A thermal unit's emission amounts (lb) and costs ($) of the hour by type.
// `use` is the fuel burnt on each fuel (before start-up fuel), `p1`/`p2` the
// primary and secondary fractions of its blend. Prices are the credit costs
// the daily update put in force for the hour's day: an allowance with several
// credit-cost periods prices each hour at the period that holds it.
void ThermalEmissions(const TQData& d, std::size_t i, float mw, const float use[2], float p1, float p2, UnitHour& h) {
    // The vectors take the full type count of the control block, while the loops below stop at
    // `counted`. Types past `counted` therefore stay at zero.
    const std::size_t types = static_cast<std::size_t>(std::max(d.TQControl.m_numEmissionType, 0));
    ZeroEmissions(h, types);
    const int option = d.TQControl.m_modelEmission;
    const ThermalUnit& u = d.TGenV[i];
    const UnitEmissionData& em = ThermalEmissionData(d, i);
    const int year = d.m_year;
    const std::size_t counted = EmissionTypes(d);
    // Start-up fuel of a unit committed this hour, last and whatever the
    // option: each emission-group entry of a fuel-based type counts it,
    // priced at the entry's credit cost (its share aside).
    const auto startupEmissions = [&] {
        // Status 200 is the committed state, so a start is the step from any other status to 200.
        // A unit that stays on, or is off now, adds nothing.
        if (h.m_previousStatus == 200 || h.m_status != 200) return;
        // Groups and credit costs are read in pairs. While a unit has no credit costs the count is
        // 0, and then even the start-up amounts are left out, not just their cost.
        const std::size_t entries = std::min(em.m_emissionGroups.size(), em.m_emissionCreditCost.size());
        for (std::size_t e = 0; e < counted; ++e) {
            // Basis 0 marks a fuel-based type, priced by fuel burnt; any other value marks one
            // that follows a curve over the unit's output.
            if (d.m_EMTypeBasis[e] != 0) continue;
            const int type = d.m_EMTypeID[e];
            const float rate = FuelEmissionRateOf(d.m_fuelEmissionRates, type, u.StartupFuelID, year);
            for (std::size_t k = 0; k < entries; ++k) {
                if (EmissionGroupTypeID(d, em.m_emissionGroups[k]) != type) continue;
                // Runs once per matching entry, so both sums grow with the number of groups. With
                // rate 100, 50 units of start-up fuel and two entries at credit costs 2 and 3, the
                // amount is 10000 and the cost 10000 + 15000 = 25000.
                h.m_emissionAmount[e] += rate * u.StartupFuelAmount;
                h.m_emissionCost[e] += rate * u.StartupFuelAmount * em.m_emissionCreditCost[k];
            }
        }
    };
    // Without an emission option the running fuel counts nothing, but a start is still accounted.
    if (option < 1) {
        startupEmissions();
        return;
    }
    // Slot 0 is the primary and slot 1 the secondary fuel, the same order as `use`, so one index
    // serves both arrays.
    const int fuels[2] = {PrimaryFuel(u), u.SecondaryFuelID};
    // Needs both the unit's own flag and the run's setting. When true, only the fuel in use
    // counts, at full share; otherwise both fuels count by their blend fractions.
    const bool switched = u.FuelSwitchEnabled && d.TQControl.m_fuelSwitching;
    const int inUse = u.OnSecondaryFuel == 1 ? 1 : 0;
    for (std::size_t e = 0; e < counted; ++e) {
        const int type = d.m_EMTypeID[e];
        const bool outputBased = d.m_EMTypeBasis[e] != 0;
        float& amount = h.m_emissionAmount[e];
        float& cost = h.m_emissionCost[e];
        if (option == 1) {
            // Fixed cost adders of the output-based curves, no amounts.
            if (!outputBased) continue;
            auto adder = [&](int fuel) {
                const UnitEmissionCurve* curve = FindUnitEmissionCurve(em, type, fuel, year);
                return curve != nullptr ? curve->m_costAdder : 0.0f;
            };
            if (switched) {
                cost += adder(fuels[inUse]) * mw;
            } else {
                // With adders 0.5 and 0.2, a 0.75/0.25 blend and 100 MW this gives 37.5 + 5 =
                // 42.5. A fuel without a curve for the year adds 0.
                cost += adder(fuels[0]) * p1 * mw + adder(fuels[1]) * p2 * mw;
            }
            continue;
        }
        if (!outputBased) {
            // Fuel-based types take the sum over the unit's memberships, output-based ones below
            // only the last. Memberships worth 2 and 3 give a price of 5 here and 3 there.
            const float price = UnitCreditPrice(d, em, type, true);
            for (int f = 0; f < 2; ++f) {
                if (switched && f != inUse) continue;
                const float x = FuelEmissionRateOf(d.m_fuelEmissionRates, type, fuels[f], year) * use[f];
                amount += x;
                cost += x * price;
            }
        } else {
            const float price = UnitCreditPrice(d, em, type, false);
            for (int f = 0; f < 2; ++f) {
                if (switched && f != inUse) continue;
                const UnitEmissionCurve* curve = FindUnitEmissionCurve(em, type, fuels[f], year);
                if (curve == nullptr) continue;
                const float share = switched ? 1.0f : (f == 0 ? p1 : p2);
                // The curve is read at the unit's whole output and the result scaled by the share.
                // Reading it at the fuel's part of the MW would give another result on a curve
                // that is not proportional to output.
                const float x = share * CurveEmission(*curve, mw);
                amount += x;
                cost += x * price;
            }
        }
    }
    startupEmissions();
}

// Thermal units: fuel by block, variable and fixed costs, start-up.
void ThermalHour(const TQData& d, std::size_t i, UnitHour& h, float fomShare) {
    // Walks the heat-rate blocks to split the output into fuel use and cost, then adds emissions,
    // variable cost, the fixed-cost share and any start, and last sets revenue against the total.
    // The total must be complete before the net revenue is taken.
    const ThermalUnit& u = d.TGenV[i];
    const float mw = d.TQControl.m_baseMVA * u.m_output;
    // A null blend makes every blended block burn 100% primary fuel; a null switch record leaves
    // the block's capacity and heat rate unscaled.
    const FuelAssignmentRecord* blend =
        u.FuelAssignIndex >= 0 && u.FuelAssignIndex < static_cast<int>(d.FuelAssignmentV.size())
            ? &d.FuelAssignmentV[static_cast<std::size_t>(u.FuelAssignIndex)]
            : nullptr;
    const FuelSwitchRecord* fuelSwitch =
        u.FuelSwitchIndex >= 0 && u.FuelSwitchIndex < static_cast<int>(d.FuelSwitchV.size())
            ? &d.FuelSwitchV[static_cast<std::size_t>(u.FuelSwitchIndex)]
            : nullptr;
    float remaining = mw, cost = 0;
    float use[2] = {0, 0}, gen[2] = {0, 0};
    // The blend of the last blended block walked; a unit without one burns
    // its fuel in use alone.
    float blendPrimary = u.OnSecondaryFuel == 1 ? 0.0f : 1.0f;
    float blendSecondary = 1.0f - blendPrimary;
    // No more than seven blocks are walked, however many the unit declares.
    const int blocks = std::min<int>(u.NumBlock, 7);
    for (int k = 0; k < blocks; ++k) {
        const std::size_t b = static_cast<std::size_t>(k);
        // The input of block 0 is the fuel of the whole block, that of later blocks is fuel per
        // MW. With 50 MW at input 500 and then 50 MW at 9, an output of 80 MW burns 500 + 9 x 30 =
        // 770.
        float s = u.IOCurveCap[b], r = u.IOCurveInput[b];
        if (u.SwitchBlock[b]) {
            const int f = u.OnSecondaryFuel == 1 ? 1 : 0;
            // The multipliers apply on the secondary fuel only. A 50 MW block with input 500 and
            // multipliers 0.9 and 1.05 becomes 45 MW with input 525, so more of the output falls
            // to later blocks.
            if (f == 1 && fuelSwitch != nullptr) {
                s *= fuelSwitch->CAP_Multiplier;
                r *= fuelSwitch->HR_Multiplier;
            }
            const float m = std::min(remaining, s);
            gen[f] += m;
            if (k == 0) {
                // Block 0 is charged in full as soon as it carries any output, even below its
                // capacity. The threshold keeps an idle unit from being charged for it.
                if (std::fabs(m) > 1e-6f) {
                    use[f] += r;
                    cost += r * u.FuelPrice[static_cast<std::size_t>(f)];
                }
            } else {
                use[f] += r * m;
                cost += r * m * u.FuelPrice[static_cast<std::size_t>(f)];
            }
            remaining -= m;
        } else {
            // Percentages become fractions and lose their sign. They are not scaled to add up to
            // 1.
            const float p1 = std::fabs(blend != nullptr ? blend->PctPrim[b] : 100.0f) / 100.0f;
            const float p2 = std::fabs(blend != nullptr ? blend->PctSecd[b] : 0.0f) / 100.0f;
            // Overwritten by each blended block, so the emission step gets the fractions of the
            // last one reached. Blocks that switch fuel leave them alone.
            blendPrimary = p1;
            blendSecondary = p2;
            const float m = std::min(remaining, s);
            gen[0] += p1 * m;
            gen[1] += p2 * m;
            // Price of the mixed fuel: fractions 0.75 and 0.25 at prices 2 and 4 give 1.5 + 1 =
            // 2.5.
            const float q = p2 * u.FuelPrice[1] + p1 * u.FuelPrice[0];
            if (k == 0) {
                if (std::fabs(m) > 1e-6f) {
                    use[0] += p1 * r;
                    use[1] += p2 * r;
                    cost += q * r;
                }
            } else {
                use[0] += p1 * r * m;
                use[1] += p2 * r * m;
                cost += r * m * q;
            }
            remaining -= m;
        }
        // Ends the walk once the output is placed, with a tolerance for float residue. Output
        // above the capacity of the blocks walked gets no fuel, yet still counts in the variable
        // cost and revenue below.
        if (remaining < 0.0001f) break;
    }
    h.m_fuelCost = cost;
    h.m_primaryFuelUse = use[0];
    h.m_secondaryFuelUse = use[1];
    h.m_primaryFuelGeneration = gen[0];
    h.m_secondaryFuelGeneration = gen[1];
    // Gets the running fuel only; it accounts the start-up fuel itself from the unit's data.
    ThermalEmissions(d, i, mw, use, blendPrimary, blendSecondary, h);
    h.m_hourStartupCost = 0;
    h.m_energyCost = mw * u.MonthlyVOM;
    h.m_productionCost = h.m_fuelCost + h.m_energyCost;
    h.m_totalCost = h.m_productionCost + fomShare;
    // Same test for a start as in ThermalEmissions; the two must agree, or a start would be
    // charged without its emissions.
    if (h.m_previousStatus != 200 && h.m_status == 200) {
        if (u.UseBid && i < d.BidModifierV.size()) {
            h.m_hourStartupCost = d.BidModifierV[i].m_startupCostBid;
            h.m_totalCost += h.m_hourStartupCost;
        } else {
            // The emission part is taken out of the start-up cost because EmissionCostSum below
            // brings in the emissions of the start. The hour's separate start-up field stays 0
            // here; only a bid fills it.
            h.m_totalCost += u.StartupCost - u.StartupEmissionCost;
        }
        // Start-up fuel joins the fuel use but not the fuel cost or the generation by fuel. A
        // start-up fuel that is neither of the unit's two fuels appears in neither field.
        if (u.StartupFuelID == u.FuelID) h.m_primaryFuelUse += u.StartupFuelAmount;
        if (u.StartupFuelID == u.SecondaryFuelID) h.m_secondaryFuelUse += u.StartupFuelAmount;
    }
    h.m_totalCost += EmissionCostSum(h);
    CopyPrices(d, u, h);
    h.m_revenue = mw * h.m_lmp;
    h.m_netRevenue = h.m_revenue - h.m_totalCost;
}

// Units priced by their dispatch price: energy cost = MW x price.
void PricedHour(const TQData& d, const Generator& u, UnitHour& h, float energyMW, float revenueMW, float fomShare) {
    // Energy and revenue take separate MW so that a unit that pumps can be charged on the absolute
    // value and paid on the signed one. m_dispatchPrice must already be set in the record.
    h.m_marginalCode = 0;
    NoFuel(h);
    h.m_energyCost = energyMW * h.m_dispatchPrice;
    h.m_productionCost = h.m_energyCost;
    h.m_totalCost = h.m_productionCost + fomShare;
    CopyPrices(d, u, h);
    h.m_revenue = revenueMW * h.m_lmp;
    h.m_netRevenue = h.m_revenue - h.m_totalCost;
}

template <class Units>
bool SharesFit(const std::vector<float>& shares, const Units& units) {
    // Compares sizes only; a change of the costs themselves is not noticed.
    return shares.size() == units.size();
}

template <class Units>
void FillFixedCostShares(std::vector<float>& shares, const Units& units, int month, float hours) {
    shares.resize(units.size());
    // Spreads the month's fixed cost evenly over its hours: 74400 in a 31-day month of 744 hours
    // is 100 per hour.
    for (std::size_t i = 0; i < units.size(); ++i) shares[i] = units[i].GetMonthlyFOM(month) / hours;
}

}  // namespace

void TQOutputAccumulator::RefreshFixedCostShares(int month, float hours) {
    const TQData& d = *m_owner;
    std::array<std::vector<float>, kUnitKinds>& s = m_fixedCostShare;
    const bool fits = SharesFit(s[kUnitThermal], d.TGenV) && SharesFit(s[kUnitHydro], d.HydroGenV) &&
                      SharesFit(s[kUnitPumpedStorage], d.PSGenV) && SharesFit(s[kUnitHourlyResource], d.HourlyResourceV) &&
                      SharesFit(s[kUnitEnergyStorage], d.EnergyStorageV) && SharesFit(s[kUnitDispatchLoad], d.PHEVLoadV) &&
                      SharesFit(s[kUnitCAES], d.CAESV) && SharesFit(s[kUnitVirtualBid], d.VirtualBidV);
    // The shares are kept until the data object, trial, year, month or a unit count changes. The
    // hours need no test of their own, as calcGen derives them from year and month. A fixed cost
    // edited within the month is not picked up.
    if (fits && m_fixedCostOwner == &d && m_fixedCostTrial == d.m_trial && m_fixedCostYear == d.m_year &&
        m_fixedCostMonth == month) {
        return;
    }
    FillFixedCostShares(s[kUnitThermal], d.TGenV, month, hours);
    FillFixedCostShares(s[kUnitHydro], d.HydroGenV, month, hours);
    FillFixedCostShares(s[kUnitPumpedStorage], d.PSGenV, month, hours);
    FillFixedCostShares(s[kUnitHourlyResource], d.HourlyResourceV, month, hours);
    FillFixedCostShares(s[kUnitEnergyStorage], d.EnergyStorageV, month, hours);
    FillFixedCostShares(s[kUnitDispatchLoad], d.PHEVLoadV, month, hours);
    FillFixedCostShares(s[kUnitCAES], d.CAESV, month, hours);
    FillFixedCostShares(s[kUnitVirtualBid], d.VirtualBidV, month, hours);
    // The key is stored after all eight lists are filled, so it describes a complete set.
    m_fixedCostOwner = &d;
    m_fixedCostTrial = d.m_trial;
    m_fixedCostYear = d.m_year;
    m_fixedCostMonth = month;
}

void TQOutputAccumulator::SetEnergyStorageHourStep(StorageHourStep step) { g_storageHourStep = step; }

int TQOutputAccumulator::calcGen(bool writeResults) {
    TQData& d = *m_owner;
    Prepare();
    const ::TQControl& c = d.TQControl;
    const float mva = c.m_baseMVA;
    const int month = std::clamp(d.m_month, 1, 12);
    // A 30-day month gives 720. The lower bound of one day keeps the division in
    // FillFixedCostShares away from zero.
    const float hours = static_cast<float>(std::max(DaysInMonth(d.m_year, month), 1) * 24);
    const std::size_t emissionTypes = EmissionTypes(d);
    // Tested before any unit is accounted; the non-zero return also ends run.
    if (!d.EnergyStorageV.empty() && g_storageHourStep == nullptr) {
        LogError("EnergyStorage_CalcHour is not available in this build.");
        return 1;
    }
    // Has to come before the thermal units are handed out, since all parts read the shares at the
    // same time.
    RefreshFixedCostShares(month, hours);
    const auto fixedCost = [this](int kind, std::size_t i) { return m_fixedCostShare[static_cast<std::size_t>(kind)][i]; };
    // Each thermal unit's hour reads the data object and writes only its own
    // hour record: large sets of units go in parts to the team.
    std::vector<UnitHour>& thermal = m_units[kUnitThermal];
    const int thermalUnits = static_cast<int>(std::min(d.TGenV.size(), thermal.size()));
    ForUnitParts(d.Team(), thermalUnits, std::max(1, d.PoolWorkerCount()), [&](int first, int last) {
        for (int k = first; k < last; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            // Thermal records are 8 KB: fetch the fields of a unit a few places on.
            if (k + 4 < last) {
                const ThermalUnit& a = d.TGenV[i + 4];
                PrefetchFields(&a.BusID, &a.m_output, &a.FuelAssignIndex, &a.IOCurveCap, &a.SwitchBlock, &a.MonthlyVOM,
                               &a.StartupCost);
            }
            ThermalHour(d, i, thermal[i], fixedCost(kUnitThermal, i));
        }
    });
    for (std::size_t i = 0; i < d.HydroGenV.size(); ++i) {
        const HydroUnit& u = d.HydroGenV[i];
        UnitHour& h = m_units[kUnitHydro][i];
        const float mw = mva * u.m_output;
        // The bank is in per unit and carries from hour to hour: 0.5 banked before, 1.2 scheduled
        // and 0.9 delivered leave 0.8. Delivering more than scheduled draws it down.
        if (c.m_bankHydroSpillage) h.m_bankedEnergy = h.m_previousBankedEnergy + h.m_scheduledOutput - u.m_output;
        PricedHour(d, u, h, mw, mw, fixedCost(kUnitHydro, i));
        // Unused water counts as spilt only when it is not banked. On a 100 MVA base, 1.2
        // scheduled and 0.9 delivered spill 30 MW; differences up to 0.1 MW count as none.
        if (c.m_enableSpillage && !c.m_bankHydroSpillage) {
            const float v = mva * h.m_scheduledOutput - mw;
            h.m_spillage = v > 0.1f ? v : 0.0f;
        }
    }
    for (std::size_t i = 0; i < d.PSGenV.size(); ++i) {
        const PumpedStorageUnit& u = d.PSGenV[i];
        UnitHour& h = m_units[kUnitPumpedStorage][i];
        // Net output in MW, negative while pumping. At -50 MW, dispatch price 20 and bus price 15,
        // the energy cost is 50 x 20 = 1000 and the revenue -750.
        const float n = (h.m_unservedPump + u.m_output - h.m_unusedGen + h.m_addGen - h.m_addPump) * mva;
        PricedHour(d, u, h, std::fabs(n), n, fixedCost(kUnitPumpedStorage, i));
    }
    for (std::size_t i = 0; i < d.HourlyResourceV.size(); ++i) {
        const HourlyResourceUnit& u = d.HourlyResourceV[i];
        UnitHour& h = m_units[kUnitHourlyResource][i];
        const float mw = mva * u.m_output;
        PricedHour(d, u, h, mw, mw, fixedCost(kUnitHourlyResource, i));
        if (c.m_enableSpillage) {
            const float v = mva * h.m_availableOutput - mw;
            h.m_spillage = v > 0.1f ? v : 0.0f;
        }
    }
    // Energy storage: what the dispatch did not take of the hour's schedule
    // moves to the next hours of the day (each up to Gen_Max, the rest is
    // dropped); the store accounts the hour and re-simulates the day.
    const int clockHour = std::clamp(d.m_hour, 1, 24);
    for (std::size_t i = 0; i < d.EnergyStorageV.size(); ++i) {
        EnergyStorageUnit& u = d.EnergyStorageV[i];
        // A reference into the unit, so the changes below carry over to the later hours of the
        // day.
        std::array<float, 24>& schedule = u.m_daySchedule;
        // The hour's scheduled output (pu) as the hourly update set it.
        const auto& records = d.m_dispatchRecords.m_energyStorage;
        // Without a dispatch record the schedule counts as 0, and a unit that delivers then shows
        // no shortfall.
        const float scheduled = i < records.size() ? records[i].m_scheduledOutput : 0.0f;
        float shortfall = (scheduled - u.m_output) * mva;
        if (shortfall > 0.1f) {
            schedule[static_cast<std::size_t>(clockHour - 1)] = mva * u.m_output;
            // Index clockHour is the next hour, since the array starts at 0. With Gen_Max 100, 30
            // MW short and the next hours at 90 and 60, they become 100 and 80. In hour 24 the
            // loop does not run and the whole shortfall is dropped.
            for (std::size_t j = static_cast<std::size_t>(clockHour); j < 24; ++j) {
                const float room = u.Gen_Max - schedule[j];
                if (shortfall <= room) {
                    schedule[j] += shortfall;
                    break;
                }
                // An hour already above Gen_Max has negative room: it is cut to Gen_Max and the
                // excess joins the shortfall passed on.
                schedule[j] += room;
                shortfall -= room;
            }
        }
        // Runs with or without a shortfall, and after the schedule was changed, so the step works
        // on the new one. It takes the hour counted from 0.
        if (i < d.m_loopState.m_storage.size()) {
            g_storageHourStep(d, static_cast<int>(i), d.m_loopState.m_storage[i].m_input.data(), schedule.data(),
                              clockHour - 1);
        }
        // Set after the step, which until then finds the previous hour's output here.
        u.m_prevOutput = u.m_output;
    }
    for (std::size_t i = 0; i < d.EnergyStorageV.size(); ++i) {
        const EnergyStorageUnit& u = d.EnergyStorageV[i];
        const float mw = mva * u.m_output;
        PricedHour(d, u, m_units[kUnitEnergyStorage][i], mw, mw, fixedCost(kUnitEnergyStorage, i));
    }
    for (std::size_t i = 0; i < d.PHEVLoadV.size(); ++i) {
        const DispatchLoadPHEVUnit& u = d.PHEVLoadV[i];
        const float mw = mva * u.m_output;
        PricedHour(d, u, m_units[kUnitDispatchLoad][i], mw, mw, fixedCost(kUnitDispatchLoad, i));
    }
    for (std::size_t i = 0; i < d.CAESV.size(); ++i) {
        const CAESUnit& u = d.CAESV[i];
        UnitHour& h = m_units[kUnitCAES][i];
        const float n = (h.m_unservedPump + u.m_output - h.m_unusedGen + h.m_addGen - h.m_addPump) * mva;
        h.m_marginalCode = 0;
        // Only net generation burns fuel. At 100 MW, heat rate 4 and fuel price 3 the use is 400
        // and the cost 1200.
        if (n > 0.0f) {
            h.m_fuelCost = n * u.HeatRate * u.FuelPrice;
            h.m_primaryFuelUse = n * u.HeatRate;
            h.m_primaryFuelGeneration = n;
        } else {
            h.m_primaryFuelUse = 0;
            h.m_primaryFuelGeneration = 0;
        }
        h.m_secondaryFuelUse = 0;
        h.m_secondaryFuelGeneration = 0;
        ZeroEmissions(h, static_cast<std::size_t>(std::max(c.m_numEmissionType, 0)));
        // Only fuel-based types count for these units, and only from option 2 on; the cost adders
        // of option 1 are not applied.
        if (c.m_modelEmission >= 2) {
            for (std::size_t e = 0; e < emissionTypes; ++e) {
                if (d.m_EMTypeBasis[e] != 0) continue;
                const int type = d.m_EMTypeID[e];
                const float x = FuelEmissionRateOf(d.m_fuelEmissionRates, type, u.FuelID, d.m_year) * h.m_primaryFuelUse;
                h.m_emissionAmount[e] += x;
                h.m_emissionCost[e] += x * UnitCreditPrice(d, u.m_emission, type, true);
            }
        }
        h.m_energyCost = std::fabs(n) * u.MonthlyVOM;
        h.m_productionCost = h.m_fuelCost + h.m_energyCost;
        h.m_totalCost = h.m_productionCost + fixedCost(kUnitCAES, i);
        // A start is net generation after an hour at zero or negative output: from -0.3 it is
        // charged, from 0.2 it is not. The first hour of the study has no earlier hour to compare
        // with.
        if (!d.IsFirstHourOfStudy() && n > 1e-6f && (u.m_prevOutput < -1e-6f || std::fabs(u.m_prevOutput) < 1e-6f)) {
            h.m_totalCost += u.StartupCost;
        }
        h.m_totalCost += EmissionCostSum(h);
        CopyPrices(d, u, h);
        h.m_revenue = n * h.m_lmp;
        h.m_netRevenue = h.m_revenue - h.m_totalCost;
        // Spillage rows come only from the hour whose results are written.
        if (c.m_enableSpillage && writeResults && d.m_runFiles != nullptr && d.m_hour >= 1 && d.m_hour <= 24) {
            // The day schedule is already in MW, unlike the unit's output, so only the latter is
            // multiplied by the base.
            const float v = u.m_daySchedule[static_cast<std::size_t>(d.m_hour - 1)] - mva * u.m_output;
            if (v > 0.1f) {
                char row[256];
                std::snprintf(row, sizeof row, "%d,%d-%d-%d,%d,%s,%g\n", d.m_trial, d.m_year, d.m_month, d.m_day, d.m_hour,
                              u.GeneratorName.c_str(), static_cast<double>(v));
                d.m_runFiles->AppendReport(RunFiles::EnergySpillage, row);
            }
        }
    }
    if (c.m_marketType == 1) {
        for (std::size_t i = 0; i < d.VirtualBidV.size(); ++i) {
            const VirtualBidUnit& u = d.VirtualBidV[i];
            UnitHour& h = m_units[kUnitVirtualBid][i];
            const float e = mva * u.m_output;
            // Type 2 is a demand bid and takes the opposite sign: 50 MW at a bus price of 35 gives
            // a revenue of -1750. WriteUnit turns the sign back for the output.
            const float p = u.m_vbType == 2 ? -e : e;
            NoFuel(h);
            h.m_energyCost = p * h.m_bidPrice;
            h.m_productionCost = h.m_energyCost;
            h.m_totalCost = h.m_productionCost + fixedCost(kUnitVirtualBid, i);
            if (!u.m_bidCapacity.empty() && !u.m_bidPrice.empty()) {
                h.m_totalCost -= std::min(e, u.m_bidCapacity[0]) * u.m_bidPrice[0];
            }
            CopyPrices(d, u, h);
            h.m_revenue = p * h.m_lmp;
            h.m_netRevenue = h.m_revenue - h.m_totalCost;
        }
    }
    // With pumped-storage option 4 and the bid mark-up model this step counts
    // the hour in the model's first, unmarked dispatch (the yearly sums do
    // not); the marked-up second dispatch does not count it again.
    if (d.m_psOption == 4 && c.m_bidMarkupModel && !d.m_markupPass) ++m_summaryHours;
    return 0;
}

// Runs the hour's steps in order and stops at the first that fails, returning 1. Without
// writeResults the hour is still computed, but nothing goes into the yearly sums or the Monte
// Carlo rows.
int TQOutputAccumulator::run(bool writeResults) {
    TQData& d = *m_owner;
    m_loadShedThisHour = false;
    if (calcBus() != 0) return 1;
    if (calcGen(writeResults) != 0) return 1;
    if (calcTransmission() != 0) return 1;
    if (calcARSZO() != 0) return 1;
    if (d.TQControl.m_asEnabled && calcAncillaryServices() != 0) return 1;
    if (!writeResults) return 0;
    if (accumulateYearlySums() != 0) return 1;
    AppendMonteCarloRows(m_transOutageThisHour);
    return 0;
}
