/*
 * Turns the thermal units' hourly fuel use and generation into pounds of emission, holds the
 * totals against prorated allowances and, from pass to pass of a year, raises a cost adder on the
 * units until the limits are met, the adders are capped or the passes run out. BuildSystemGroups
 * and FillUnitInfos lay out the tables, then DailyUpdate and ProrateAllowances load the limits and
 * their dates. Each hour runs CalcHourlyEmission and then AccumulateEmission; after the year,
 * CheckConvergence and UpdateCostAdders work on the sums. The marginal rate compares two such
 * years, the second with raised loads. Group, requirement and yearly record share one index.
 */
#include "engine/hydro/EmissionModel.h"

#include <algorithm>
#include <cstdio>

#include "common/Log.h"
#include "common/OpenForWriting.h"
#include "engine/core/TQData.h"
#include "engine/output/writers/EmissionPrices.h"

namespace {

// Allowances arrive in tons while emission is summed in pounds, so 1.5 tons becomes 3000 lb.
constexpr float kLbPerTon = 2000.0f;
// Marks a marginal rate that has no extra energy to divide by, so that it can't be taken for a
// real zero.
constexpr float kUndefinedRate = -999.0f;

// Both ends count. The dates are those ProrateAllowances clipped, so it must have run first; a
// requirement whose clipped start falls after its end matches no date and gathers no period
// emission.
bool InPeriod(const EMRequirementBase& r, const CalendarDate& date) {
    return r.m_periodStartInYear <= date && date <= r.m_periodEndInYear;
}

}  // namespace

void EmissionStateSnapshot::Clear() {
    m_unitHoursInState.clear();
    m_unitPrevStatus.clear();
    m_prevHourLoad.clear();
    m_prevCapObligation.clear();
    m_yearLoads.clear();
}

// Counts both end days, so January 1 to January 31 gives 31. The count is a difference of days of
// the year, which is why both dates must lie in one year; otherwise it returns 1 and leaves days
// as it was.
int CountEmissionDays(const CalendarDate& start, const CalendarDate& end, int& days) {
    if (start.GetYear() != end.GetYear()) {
        std::printf("Start date and end date do not have same year.\n");
        return 1;
    }
    days = DayOfYear(end.GetYear(), end.GetMonth(), end.GetDay()) -
           DayOfYear(start.GetYear(), start.GetMonth(), start.GetDay()) + 1;
    return 0;
}

// Needs a limit of at least 1. On failure the type count and the limit are already stored, but the
// type names keep their former value.
int EmissionModel::Initialize(int numTypes, const std::vector<std::string>& typeNames, int maxIterations) {
    m_numTypes = numTypes;
    m_maxIterations = maxIterations;
    if (m_maxIterations < 1) {
        std::printf("Error: Maximum iteration number for emission modeling < 1 \n");
        return 1;
    }
    m_typeNames = typeNames;
    return 0;
}

// Makes one group per emission type, each spanning all the units, so that position k means the
// same type in the type list, the groups and the requirements. The list must be the one given to
// FillUnitInfos, because the hourly sums index a unit's entries by position in it.
void EmissionModel::BuildSystemGroups(const std::vector<int>& typeIDs, int thermalCount, int caesCount) {
    m_typeIDs = typeIDs;
    m_groups.assign(typeIDs.size(), {});
    for (std::size_t k = 0; k < typeIDs.size(); ++k) {
        EMGroup& group = m_groups[k];
        group.m_name = "System";
        group.m_groupID = static_cast<int>(k);
        group.m_typeID = typeIDs[k];
        for (int u = 0; u < thermalCount; ++u) group.m_thermalIndices.push_back(u);
        for (int u = 0; u < caesCount; ++u) group.m_caesIndices.push_back(u);
    }
    // Starts the requirements from scratch, so limits, totals and adders loaded earlier are lost;
    // DailyUpdate and ProrateAllowances have to follow.
    m_requirements.assign(m_groups.size(), {});
}

// Gives the first match, or -1 for an unknown type, on which the callers skip the group's units.
int EmissionModel::TypePosition(int typeID) const {
    for (std::size_t k = 0; k < m_typeIDs.size(); ++k) {
        if (m_typeIDs[k] == typeID) return static_cast<int>(k);
    }
    return -1;
}

float EmissionModel::GetFuelEmissionRate(const std::vector<FuelEmissionRate>& rates, int typeID, int fuelID, int year) {
    return FuelEmissionRateOf(rates, typeID, fuelID, year);
}

namespace {

// Keeps the costs parallel to the unit's own group list: groups {2, 0} with group costs {5, 7, 9}
// give {9, 5}. A group index out of range costs 0.
void SetUnitCreditCosts(UnitEmissionData& unit, const std::vector<float>& groupCost) {
    unit.m_emissionCreditCost.assign(unit.m_emissionGroups.size(), 0.0f);
    for (std::size_t k = 0; k < unit.m_emissionGroups.size(); ++k) {
        const int g = unit.m_emissionGroups[k];
        if (g >= 0 && static_cast<std::size_t>(g) < groupCost.size()) {
            unit.m_emissionCreditCost[k] = groupCost[static_cast<std::size_t>(g)];
        }
    }
}

}  // namespace

// Looks up each group's credit cost in force on the date, then copies it to the thermal and CAES
// units. A group without a record, or a date in a year before the study's start, gives 0 and so
// wipes the previous cost.
int EmissionModel::UpdateCreditCosts(TQData& data, const CalendarDate& date) {
    const int groups = std::max(data.m_numEmGroup, 0);
    const int yearOffset = date.GetYear() - data.TQControl.m_startDate.GetYear();
    std::vector<float> groupCost(static_cast<std::size_t>(groups), 0.0f);
    for (int g = 0; g < groups && yearOffset >= 0; ++g) {
        // The records lie year after year, with all groups of a year together: with 3 groups,
        // group 1 of the third year (offset 2) is at 1 + 2 * 3 = 7.
        const std::size_t at = static_cast<std::size_t>(g) + static_cast<std::size_t>(yearOffset) * groups;
        if (at < data.m_EMRequirementsAllYear.size() && !data.m_EMRequirementsAllYear[at].empty()) {
            groupCost[static_cast<std::size_t>(g)] = CreditCostInForce(data.m_EMRequirementsAllYear[at].front(), date);
        }
    }
    for (UnitEmissionData& unit : data.m_thermalEmission) SetUnitCreditCosts(unit, groupCost);
    for (std::size_t i = 0; i < data.CAESV.size(); ++i) {
        // The credit costs are refilled first, because the cost per MWh on the next line is priced
        // from this same emission record.
        SetUnitCreditCosts(data.CAESV[i].m_emission, groupCost);
        data.CAESV[i].m_emission.m_emissionCostPerMWh = GetCAESEmissionCost(data, static_cast<int>(i), date.GetYear());
    }
    return 0;
}

// Adds up rate times credit price over the types and multiplies the sum by the heat rate: a rate
// of 100 at a price of 0.01 with heat rate 4 gives 4. It is 0 for a unit out of range or when
// m_modelEmission is below 2.
double EmissionModel::GetCAESEmissionCost(const TQData& data, int caesUnit, int year) {
    if (data.TQControl.m_modelEmission < 2 || caesUnit < 0 || static_cast<std::size_t>(caesUnit) >= data.CAESV.size()) {
        return 0.0;
    }
    const CAESUnit& unit = data.CAESV[static_cast<std::size_t>(caesUnit)];
    double cost = 0.0;
    // The two lists are read in parallel, so the shorter one sets the bound.
    const std::size_t types = std::min(data.m_EMTypeID.size(), data.m_EMTypeBasis.size());
    for (std::size_t e = 0; e < types; ++e) {
        // Only types with basis 0 are priced here.
        if (data.m_EMTypeBasis[e] != 0) continue;
        const int type = data.m_EMTypeID[e];
        cost += static_cast<double>(FuelEmissionRateOf(data.m_fuelEmissionRates, type, unit.FuelID, year)) *
                static_cast<double>(UnitCreditPrice(data, unit.m_emission, type, true));
    }
    return static_cast<double>(unit.HeatRate) * cost;
}

// Fills two rate slots per unit and type, primary and secondary fuel. A rate given for the unit
// itself goes before the fuel's general rate. Resizing keeps the totals and adders of entries that
// already exist; StartYear is what clears them.
void EmissionModel::FillUnitInfos(const std::vector<int>& typeIDs, const std::vector<std::pair<int, int>>& unitFuels,
                                  const std::vector<UnitEmissionRateRow>& unitRates,
                                  const std::vector<FuelEmissionRate>& fuelRates, int year) {
    m_typeIDs = typeIDs;
    m_EMUnitInfos.resize(unitFuels.size());
    for (std::size_t u = 0; u < unitFuels.size(); ++u) {
        std::vector<EMUnitInfoBase>& infos = m_EMUnitInfos[u];
        infos.resize(typeIDs.size());
        // A secondary fuel equal to the primary becomes -1, so that its general rate is 0 and the
        // same fuel is not looked up for both slots.
        const int fuels[2] = {unitFuels[u].first,
                              unitFuels[u].second == unitFuels[u].first ? -1 : unitFuels[u].second};
        for (std::size_t k = 0; k < typeIDs.size(); ++k) {
            for (int slot = 0; slot < 2; ++slot) {
                const UnitEmissionRateRow* found = nullptr;
                for (const UnitEmissionRateRow& row : unitRates) {
                    if (row.m_unit == static_cast<int>(u) && row.m_typeID == typeIDs[k] && row.m_fuelID == fuels[slot] &&
                        row.m_year <= year) {
                        // The search goes on after a match, so the last fitting row in list order
                        // wins, not the one with the highest year; the order of the rows matters.
                        found = &row;
                    }
                }
                if (found != nullptr) {
                    infos[k].m_emissionRate[slot] = found->m_rate;
                    // 1 means the rate is per MWh and multiplies generation; 0 means it multiplies
                    // fuel use. The general fuel rates below are of the second kind.
                    infos[k].EmUnit[slot] = found->m_rateUnit == 1 ? 1 : 0;
                } else {
                    infos[k].m_emissionRate[slot] =
                        fuels[slot] < 0 ? 0.0f : GetFuelEmissionRate(fuelRates, typeIDs[k], fuels[slot], year);
                    infos[k].EmUnit[slot] = 0;
                }
            }
        }
    }
}

// Resets both the totals and the adders. Between passes of the same year only ClearEmissionTotals
// fits, since clearing the adders would throw away what the earlier passes reached.
void EmissionModel::StartYear() {
    m_iteration = 0;
    m_converged = false;
    ClearEmissionTotals();
    ClearCostAdders();
}

// Leaves the adders, the capped flags, the base emission and the extra energy alone, so these
// survive a rerun of the year.
void EmissionModel::ClearEmissionTotals() {
    for (EMRequirementBase& r : m_requirements) {
        r.m_yearEmission = 0.0f;
        r.m_periodEmission = 0.0f;
        r.m_converged = false;
    }
    for (std::vector<EMUnitInfoBase>& infos : m_EMUnitInfos) {
        for (EMUnitInfoBase& info : infos) {
            info.m_emissionLBAccu = 0.0f;
            info.m_emissionLBAccuEF = 0.0f;
        }
    }
}

// The capped flag goes with the adder: left set, it would make UpdateCostAdders skip the
// requirement and hold its adder at 0.
void EmissionModel::ClearCostAdders() {
    for (std::vector<EMUnitInfoBase>& infos : m_EMUnitInfos) {
        for (EMUnitInfoBase& info : infos) info.m_costAdder = 0.0f;
    }
    for (EMRequirementBase& r : m_requirements) {
        r.m_costAdder = 0.0f;
        r.m_capped = false;
    }
}

// Copies the first record of each group for the year. A group without one keeps the values it had,
// yet still counts towards m_anyEnforced, which is rebuilt on each call.
int EmissionModel::DailyUpdate(const std::vector<std::vector<EmissionRequirement>>& allYear, int yearOffset) {
    const std::size_t groups = m_requirements.size();
    m_anyEnforced = false;
    for (std::size_t g = 0; g < groups; ++g) {
        EMRequirementBase& r = m_requirements[g];
        // A negative offset wraps around to a huge value here, so its sign has to be tested before
        // the index is used.
        const std::size_t at = static_cast<std::size_t>(yearOffset) * groups + g;
        if (yearOffset >= 0 && at < allYear.size() && !allYear[at].empty()) {
            const EmissionRequirement& source = allYear[at].front();
            r.m_allowanceTon = source.m_allowanceTon;
            r.m_startDate = source.m_startDate;
            r.m_endDate = source.m_endDate;
            r.m_relTolerance = source.m_relTolerance;
            r.m_emCreditCost = source.m_emCreditCost;
            r.m_enforce = source.m_enforce;
        }
        r.m_allowance = r.m_allowanceTon * kLbPerTon;
        m_anyEnforced = m_anyEnforced || r.m_enforce;
    }
    return 0;
}

// Clips each requirement's dates to the given span and scales its allowance by days: 3650 lb over
// 365 days, clipped to 100 days, leaves 1000 lb. It needs the dates and allowance from
// DailyUpdate. A date pair crossing a year end returns 1 at once, with the later requirements not
// yet handled.
int EmissionModel::ProrateAllowances(const CalendarDate& start, const CalendarDate& end) {
    for (EMRequirementBase& r : m_requirements) {
        r.m_periodStartInYear = std::max(r.m_startDate, start);
        r.m_periodEndInYear = std::min(r.m_endDate, end);
        if (r.m_periodStartInYear <= r.m_periodEndInYear) {
            int clipped = 0;
            int whole = 0;
            if (CountEmissionDays(r.m_periodStartInYear, r.m_periodEndInYear, clipped) != 0) return 1;
            if (CountEmissionDays(r.m_startDate, r.m_endDate, whole) != 0) return 1;
            r.m_active = true;
            // The divisor is at least 1: the clipped period is not empty here, so the whole period
            // around it isn't either.
            r.m_proratedAllowance = r.m_allowance * static_cast<float>(clipped) / static_cast<float>(whole);
        } else {
            r.m_active = false;
            r.m_proratedAllowance = 0.0f;
        }
    }
    return 0;
}

// Only works out the hour's emission; AccumulateEmission adds it to the totals. A primary rate of
// 1.2 on 500 units of fuel and a secondary rate of 0.5 on 40 give 600 + 20 = 620 lb.
void EmissionModel::CalcHourlyEmission(const std::vector<EmissionUnitHour>& units) {
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        EMRequirementBase& r = m_requirements[g];
        r.m_hourEmission = 0.0f;
        const int k = TypePosition(m_groups[g].m_typeID);
        if (k < 0) continue;
        for (int u : m_groups[g].m_thermalIndices) {
            if (u < 0 || static_cast<std::size_t>(u) >= units.size() || static_cast<std::size_t>(u) >= m_EMUnitInfos.size()) {
                continue;
            }
            EMUnitInfoBase& info = m_EMUnitInfos[static_cast<std::size_t>(u)][static_cast<std::size_t>(k)];
            const EmissionUnitHour& hour = units[static_cast<std::size_t>(u)];
            // An uncommitted unit is stored as 0, so the previous hour's figure is not accumulated
            // again.
            float e = 0.0f;
            if (hour.m_committed) {
                e = info.m_emissionRate[0] * (info.EmUnit[0] == 1 ? hour.m_primaryFuelGeneration : hour.m_primaryFuelUse) +
                    info.m_emissionRate[1] *
                        (info.EmUnit[1] == 1 ? hour.m_secondaryFuelGeneration : hour.m_secondaryFuelUse);
            }
            info.m_emissionLBCurHour = e;
            r.m_hourEmission += e;
        }
    }
}

// Call it once per hour, after CalcHourlyEmission, as a second call would count the hour twice.
// The year totals take in each hour, the period totals only those within the clipped dates, and
// only the latter are held against the allowance.
void EmissionModel::AccumulateEmission(const CalendarDate& date) {
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        EMRequirementBase& r = m_requirements[g];
        const bool inPeriod = InPeriod(r, date);
        r.m_yearEmission += r.m_hourEmission;
        if (inPeriod) r.m_periodEmission += r.m_hourEmission;
        const int k = TypePosition(m_groups[g].m_typeID);
        if (k < 0) continue;
        for (int u : m_groups[g].m_thermalIndices) {
            if (u < 0 || static_cast<std::size_t>(u) >= m_EMUnitInfos.size()) continue;
            EMUnitInfoBase& info = m_EMUnitInfos[static_cast<std::size_t>(u)][static_cast<std::size_t>(k)];
            info.m_emissionLBAccu += info.m_emissionLBCurHour;
            if (inPeriod) info.m_emissionLBAccuEF += info.m_emissionLBCurHour;
        }
    }
}

// Tests the relative excess: 1030 lb against 1000 lb is 0.03, which fails a tolerance of 0.02. A
// requirement that is not enforced or has no period emission counts as met.
void EmissionModel::CheckConvergence() {
    m_converged = true;
    for (EMRequirementBase& r : m_requirements) {
        r.m_converged = true;
        if (!r.m_enforce || r.m_periodEmission == 0.0f) continue;
        // With a zero allowance the emission itself is the base, which avoids a division by zero
        // and makes the excess 1, or 100 percent.
        const float base = r.m_proratedAllowance != 0.0f ? r.m_proratedAllowance : r.m_periodEmission;
        const float excess = std::max(0.0f, r.m_periodEmission - r.m_proratedAllowance);
        if (excess / base > r.m_relTolerance) {
            r.m_converged = false;
            m_converged = false;
        }
    }
    if (m_converged) return;
    // With all adders at their credit cost, another pass could not raise them, so the search ends.
    // The requirements' own flags stay false, and the yearly report still shows their shortage.
    m_converged = std::all_of(m_requirements.begin(), m_requirements.end(),
                              [](const EMRequirementBase& r) { return r.m_capped; });
    // The limit is tested for equality, so the pass count has to land on it exactly.
    if (!m_converged && (m_iteration == m_maxIterations || !m_anyEnforced)) m_converged = true;
}

// Prices the pounds above the prorated allowance, enforced or not: 200 lb over at a credit cost of
// 5 is 1000.
void EmissionModel::CalcShortageCost() {
    for (EMRequirementBase& r : m_requirements) {
        r.m_shortageCost = std::max(0.0f, r.m_periodEmission - r.m_proratedAllowance) * r.m_emCreditCost;
    }
}

// Raises each adder by the credit cost times the share of emission above the allowance: 1000 lb
// against 800 lb at a cost of 5 adds 5 * 200 / 1000 = 1. Steps add up over the passes and stop at
// the credit cost. It reads the period totals, so it must run before they are cleared.
void EmissionModel::UpdateCostAdders(const std::vector<float>& averageHeatRate) {
    if (!m_anyEnforced) return;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        EMRequirementBase& r = m_requirements[g];
        float increment = 0.0f;
        if (r.m_enforce && r.m_periodEmission != 0.0f) {
            increment = r.m_emCreditCost * std::max(0.0f, r.m_periodEmission - r.m_proratedAllowance) / r.m_periodEmission;
        }
        // A capped requirement's unit adders were set in the pass that capped it and remain valid.
        if (r.m_capped) continue;
        r.m_costAdder += increment;
        if (r.m_costAdder >= r.m_emCreditCost) {
            r.m_costAdder = r.m_emCreditCost;
            r.m_capped = true;
        }
        const int k = TypePosition(m_groups[g].m_typeID);
        if (k < 0) continue;
        for (int u : m_groups[g].m_thermalIndices) {
            if (u < 0 || static_cast<std::size_t>(u) >= m_EMUnitInfos.size()) continue;
            EMUnitInfoBase& info = m_EMUnitInfos[static_cast<std::size_t>(u)][static_cast<std::size_t>(k)];
            // Set from the requirement's whole adder, not added to, so repeated passes don't
            // compound it. Only the primary fuel's rate enters.
            info.m_costAdder = info.m_emissionRate[0] * r.m_costAdder;
            if (info.EmUnit[0] != 1 && static_cast<std::size_t>(u) < averageHeatRate.size()) {
                // A rate per unit of fuel needs the heat rate to become a cost per MWh; a rate
                // already per MWh does not.
                info.m_costAdder *= averageHeatRate[static_cast<std::size_t>(u)];
            }
        }
    }
}

// Must be called after the unperturbed year and before its totals are cleared.
void EmissionModel::StoreBaseEmission() {
    for (EMRequirementBase& r : m_requirements) r.m_baseEmission = r.m_periodEmission;
}

// Raises the loads in place by 1 percent, so 200 becomes 202 with 2 counted as extra energy. A
// second call would compound the rise. Extra energy counts only within the clipped period, to
// match the period emission it later divides.
void EmissionModel::PerturbLoadForMER(std::vector<std::vector<float>>& yearLoads, int year) {
    for (EMRequirementBase& r : m_requirements) r.m_extraEnergy = 0.0f;
    const int hours = DaysInYear(year) * 24;
    for (std::vector<float>& loads : yearLoads) {
        for (int k = 0; k < hours && static_cast<std::size_t>(k) < loads.size(); ++k) {
            const float x = loads[static_cast<std::size_t>(k)] * 0.01f;
            loads[static_cast<std::size_t>(k)] += x;
            CalendarDate date;
            // The hour of the year is passed counting from 1, while the load index counts from 0.
            DateOfHourOfYear(year, k + 1, date);
            for (EMRequirementBase& r : m_requirements) {
                if (InPeriod(r, date)) r.m_extraEnergy += x;
            }
        }
    }
}

// Divides the emission gained over the stored base by the extra energy: 1500 lb more for 1000 MWh
// more gives 1.5. The year must have been rerun on the raised loads, with the totals cleared in
// between.
void EmissionModel::CalcMarginalEmissionRate() {
    for (EMRequirementBase& r : m_requirements) {
        r.m_marginalEmissionRate =
            r.m_extraEnergy != 0.0f ? (r.m_periodEmission - r.m_baseEmission) / r.m_extraEnergy : kUndefinedRate;
    }
}

// Sums the unit's adders over the emission types; a unit out of range costs 0.
double EmissionModel::GroupCostAdder(int unit) const {
    double cost = 0.0;
    if (unit < 0 || static_cast<std::size_t>(unit) >= m_EMUnitInfos.size()) return cost;
    for (const EMUnitInfoBase& info : m_EMUnitInfos[static_cast<std::size_t>(unit)]) cost += info.m_costAdder;
    return cost;
}

int EmissionModel::WriteYearlyEmission(const std::string& folder, int year, const std::vector<std::string>& unitNames) const {
    char name[64];
    std::snprintf(name, sizeof name, "YearlyEM_Year%d_Iter%d.csv", year, m_iteration);
    // The folder is joined as it stands, so it must end with its separator. The pass number in the
    // name keeps one pass from overwriting another's report.
    const std::string path = folder + name;
    std::string openError;
    std::FILE* file = OpenStdioForWriting(path, "w", openError);
    if (file == nullptr) {
        LogOpenError(openError);
        std::printf("Error: Can't open file: %s \n", path.c_str());
        return 1;
    }
    std::fprintf(file, "Unit total emission\nUnit#, Name");
    for (const std::string& type : m_typeNames) {
        std::fprintf(file, ",EM_Rate(Lb/MWh)_%s, EM(Lb)_%s, EMeffective(Lb)_%s", type.c_str(), type.c_str(), type.c_str());
    }
    std::fprintf(file, "\n");
    for (std::size_t u = 0; u < m_EMUnitInfos.size(); ++u) {
        std::fprintf(file, "%d,%s", static_cast<int>(u), u < unitNames.size() ? unitNames[u].c_str() : "");
        for (const EMUnitInfoBase& info : m_EMUnitInfos[u]) {
            std::fprintf(file, info.EmUnit[0] == 1 ? ",%f,lb//MWh,%f,%f" : ",%f,lb//MMBtu,%f,%f",
                         static_cast<double>(info.m_emissionRate[0]), static_cast<double>(info.m_emissionLBAccu),
                         static_cast<double>(info.m_emissionLBAccuEF));
        }
        std::fprintf(file, "\n");
    }
    std::fprintf(file, "\n\nGroup total emission\n");
    std::fprintf(file, "Group#, Name, EmType,EM(Lb), EMEF(Lb), Allow(Lb), AllowEF(Lb), Shortage(%%), CreditCost($/lb), "
                       "Cost($), CostAdder($/lb), converged\n");
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const EMGroup& group = m_groups[g];
        const EMRequirementBase& r = m_requirements[g];
        const int k = TypePosition(group.m_typeID);
        const std::string typeName = k >= 0 && static_cast<std::size_t>(k) < m_typeNames.size() ? m_typeNames[k] : "";
        // Excess in percent of the prorated allowance: 1200 lb against 1000 lb shows 20. The small
        // term avoids a division by zero, and a converged requirement shows 0 even if it is
        // slightly over within its tolerance.
        const float shortage =
            r.m_converged ? 0.0f
                          : std::max(0.0f, r.m_periodEmission - r.m_proratedAllowance) / (r.m_proratedAllowance + 1e-6f) * 100.0f;
        std::fprintf(file, "%d,%s,%s,%.2f,%.2f,%.2f,%.2f,%.2f,%f,%.2f,%f,%d\n", static_cast<int>(g), group.m_name.c_str(),
                     typeName.c_str(), static_cast<double>(r.m_yearEmission), static_cast<double>(r.m_periodEmission),
                     static_cast<double>(r.m_allowance), static_cast<double>(r.m_proratedAllowance),
                     static_cast<double>(shortage), static_cast<double>(r.m_emCreditCost),
                     static_cast<double>(r.m_shortageCost), static_cast<double>(r.m_costAdder),
                     r.m_converged || r.m_capped ? 1 : 0);
    }
    std::fprintf(file, "\n");
    // Output is buffered, so a failed write may only show when the file is closed.
    if (std::fclose(file) != 0) {
        std::printf("Error: Can't close yearly emission output file. \n");
        return 1;
    }
    return 0;
}

// Writes the rates left by CalcMarginalEmissionRate, which must have run; -999 stands for a group
// without extra energy. Returns 1 if the file can't be opened or closed.
int EmissionModel::WriteMER(const std::string& folder, int year) const {
    char name[64];
    std::snprintf(name, sizeof name, "MER_Year%d.csv", year);
    const std::string path = folder + name;
    std::string openError;
    std::FILE* file = OpenStdioForWriting(path, "w", openError);
    if (file == nullptr) {
        LogOpenError(openError);
        std::printf("Error: Can't open file: %s \n", path.c_str());
        return 1;
    }
    std::fprintf(file, "Group#, Name");
    for (const std::string& type : m_typeNames) std::fprintf(file, ",MER_%s(Lb/MWh)", type.c_str());
    std::fprintf(file, "\n");
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        std::fprintf(file, "%d,%s,%f\n", static_cast<int>(g), m_groups[g].m_name.c_str(),
                     static_cast<double>(m_requirements[g].m_marginalEmissionRate));
    }
    std::fprintf(file, "\n");
    if (std::fclose(file) != 0) {
        std::printf("Error: Can't close MER output file. \n");
        return 1;
    }
    return 0;
}
