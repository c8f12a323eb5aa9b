/*
 * Connects the engine's data object to an emission model: it builds the model's groups, passes in
 * each hour's unit results, and publishes the resulting cost adders back to the data. StartYear
 * sets up a year and calls Allocate, which builds the groups once only. AccumulateHourlyEmission
 * then feeds the hours, and FinishPass and UpdateCostAdders close a pass and turn its outcome into
 * new adders. The shared state sits in m_model, including two separate snapshots that let a pass
 * be rerun from the same unit, area and region state. The steps return 0 on success and nonzero on
 * failure.
 */
#include "engine/core/wiring/EngineEmissionSteps.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/TQData.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

// The one commit status AccumulateHourlyEmission counts as committed; any other value leaves the
// unit's hour uncommitted.
constexpr int kCommitted = 200;

// Fills the snapshot from empty, in an order Restore depends on: units by index, then areas
// followed by regions in the same two vectors.
void Save(const TQData& data, EmissionStateSnapshot& snapshot) {
    snapshot.Clear();
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        snapshot.m_unitHoursInState.push_back(data.TGenV[i].HoursInState);
        // A unit without a dispatch record still pushes a 0, which keeps this vector parallel to
        // m_unitHoursInState.
        snapshot.m_unitPrevStatus.push_back(
            i < data.m_dispatchRecords.m_thermal.size() ? data.m_dispatchRecords.m_thermal[i].m_prevStatus : 0);
    }
    for (const LoadArea& area : data.LoadAreaV) {
        snapshot.m_prevHourLoad.push_back(static_cast<float>(area.m_prevHourLoad));
        snapshot.m_prevCapObligation.push_back(area.m_prevCapacityObligation);
        // Only areas have year loads, so this vector is indexed by area alone, without the region
        // entries that follow in the other two.
        snapshot.m_yearLoads.push_back(area.m_hourlyLoad);
    }
    for (const Region& region : data.RegionV) {
        snapshot.m_prevHourLoad.push_back(static_cast<float>(region.m_prevHourLoad));
        snapshot.m_prevCapObligation.push_back(region.m_prevCapacityObligation);
    }
}

// Puts back what Save stored. The bounds checks make an empty or shorter snapshot leave the
// remaining elements as they are, but the area count must be the same as at the save, since it
// locates the region entries.
void Restore(TQData& data, const EmissionStateSnapshot& snapshot) {
    for (std::size_t i = 0; i < data.TGenV.size() && i < snapshot.m_unitHoursInState.size(); ++i) {
        data.TGenV[i].HoursInState = snapshot.m_unitHoursInState[i];
        if (i < data.m_dispatchRecords.m_thermal.size()) {
            data.m_dispatchRecords.m_thermal[i].m_prevStatus = snapshot.m_unitPrevStatus[i];
        }
    }
    const std::size_t areas = data.LoadAreaV.size();
    for (std::size_t a = 0; a < areas && a < snapshot.m_prevHourLoad.size(); ++a) {
        data.LoadAreaV[a].m_prevHourLoad = snapshot.m_prevHourLoad[a];
        data.LoadAreaV[a].m_prevCapacityObligation = snapshot.m_prevCapObligation[a];
        // A snapshot whose year loads were cleared skips this, so the area keeps its current
        // hourly loads.
        if (a < snapshot.m_yearLoads.size()) data.LoadAreaV[a].m_hourlyLoad = snapshot.m_yearLoads[a];
    }
    // Region entries start after the areas': with 3 areas, region 1 is read from index 4.
    for (std::size_t r = 0; r < data.RegionV.size() && areas + r < snapshot.m_prevHourLoad.size(); ++r) {
        data.RegionV[r].m_prevHourLoad = snapshot.m_prevHourLoad[areas + r];
        data.RegionV[r].m_prevCapacityObligation = snapshot.m_prevCapObligation[areas + r];
    }
}

}  // namespace

// Builds the model's types and groups on the first successful call and returns at once on later
// ones. m_built is set only at the end, so a failed Initialize is tried again by the next call.
int EngineEmissionSteps::Allocate(TQData& data) {
    if (m_built) return 0;
    const int types = static_cast<int>(data.m_EMTypeID.size());
    // Only the iterative option needs an iteration limit.
    const int iterations = data.TQControl.m_modelEmission == 2 ? data.TQControl.m_maxEmissionIterations : 1;
    if (m_model.Initialize(types, data.m_EMTypeName, iterations) != 0) {
        std::printf("Initialize() failed\n");
        return 1;
    }
    const int units = static_cast<int>(data.TGenV.size());
    const int mode = data.TQControl.m_emissionGroupMode;
    if (mode == 2) {
        m_model.BuildSystemGroups(data.m_EMTypeID, units, static_cast<int>(data.CAESV.size()));
    } else {
        m_model.m_typeIDs = data.m_EMTypeID;
        m_model.m_groups.clear();
        // Mode 3 takes the groups as listed in the data, with their own IDs and unit indices;
        // modes other than 0, 2 and 3 fall through to grouping by region.
        if (mode == 3) {
            for (const EmissionGroupInfo& info : data.m_emissionGroupList) {
                m_model.m_groups.push_back({info.m_groupName, info.m_groupID, info.m_emissionID, info.m_thermalIndices,
                                            info.m_caesIndices});
            }
        } else {
            // One group per load area (mode 0) or region (mode 1) and type.
            const std::size_t owners = mode == 0 ? data.LoadAreaV.size() : data.RegionV.size();
            for (std::size_t j = 0; j < owners; ++j) {
                for (int k = 0; k < types; ++k) {
                    EMGroup group;
                    group.m_name = mode == 0 ? data.LoadAreaV[j].m_loadAreaName : data.RegionV[j].m_regionName;
                    // Numbers the groups without gaps, owner by owner: with 3 types, owner 2 and
                    // type index 1 give 2 * 3 + 1 = 7, which is also the group's position in
                    // m_groups.
                    group.m_groupID = static_cast<int>(j) * types + k;
                    group.m_typeID = data.m_EMTypeID[static_cast<std::size_t>(k)];
                    for (int u = 0; u < units; ++u) {
                        const ThermalUnit& unit = data.TGenV[static_cast<std::size_t>(u)];
                        if ((mode == 0 ? unit.LoadAreaIndex : unit.RegionIndex) == static_cast<int>(j)) {
                            group.m_thermalIndices.push_back(u);
                        }
                    }
                    for (std::size_t c = 0; c < data.CAESV.size(); ++c) {
                        const CAESUnit& unit = data.CAESV[c];
                        if ((mode == 0 ? unit.LoadAreaIndex : unit.RegionIndex) == static_cast<int>(j)) {
                            group.m_caesIndices.push_back(static_cast<int>(c));
                        }
                    }
                    m_model.m_groups.push_back(std::move(group));
                }
            }
        }
        // Requirements run parallel to the groups, so they are sized only once the group list is
        // complete.
        m_model.m_requirements.assign(m_model.m_groups.size(), {});
    }
    m_built = true;
    return 0;
}

// Works on the data alone for its current date; m_model is not passed in, so this does not depend
// on Allocate.
int EngineEmissionSteps::UpdateDailyCredits(TQData& data) {
    return EmissionModel::UpdateCreditCosts(data, CalendarDate(data.m_year, data.m_month, data.m_day));
}

int EngineEmissionSteps::SaveIterationState(TQData& data) {
    Save(data, m_model.m_iterationSnapshot);
    return 0;
}

int EngineEmissionSteps::RestoreIterationState(TQData& data) {
    Restore(data, m_model.m_iterationSnapshot);
    return 0;
}

// Uses its own snapshot, so saving the iteration state does not overwrite this one.
int EngineEmissionSteps::SaveMERBaseState(TQData& data) {
    Save(data, m_model.m_merSnapshot);
    // The year loads belong to the pass that starts a year: the next year
    // reads its own.
    m_model.m_merSnapshot.m_yearLoads.clear();
    return 0;
}

int EngineEmissionSteps::RestoreMERBaseState(TQData& data) {
    Restore(data, m_model.m_merSnapshot);
    return 0;
}

// Sets up the model for the data's current year. The order matters: groups must exist before the
// unit infos are filled, and credit costs are reset before those of the start date are applied.
int EngineEmissionSteps::StartYear(TQData& data) {
    if (Allocate(data) != 0) return 1;
    const int year = data.m_year;
    std::vector<std::pair<int, int>> fuels;
    fuels.reserve(data.TGenV.size());
    for (const ThermalUnit& unit : data.TGenV) fuels.emplace_back(unit.FuelID, unit.SecondaryFuelID);
    m_model.StartYear();
    m_model.FillUnitInfos(data.m_EMTypeID, fuels, data.m_unitEmissionRates, data.m_fuelEmissionRates, year);
    PublishCostAdders(data);
    const CalendarDate& studyStart = data.TQControl.m_startDate;
    const CalendarDate& studyEnd = data.TQControl.m_endDate;
    // Clips the year to the study: a study from 15 March 2025 to 30 June 2027 gives 15 March to 31
    // December for 2025, all of 2026, and 1 January to 30 June for 2027.
    const CalendarDate start = studyStart.GetYear() == year ? studyStart : CalendarDate(year, 1, 1);
    const CalendarDate end = studyEnd.GetYear() == year ? studyEnd : CalendarDate(year, 12, 31);
    // The requirements are addressed by years since the study's start, so 2027 in a study starting
    // in 2025 passes 2.
    if (m_model.DailyUpdate(data.m_EMRequirementsAllYear, year - studyStart.GetYear()) != 0) return 1;
    // The units' credit costs for the whole year: those in force on the
    // year's first day (the days of the year do not change them).
    for (UnitEmissionData& unit : data.m_thermalEmission) {
        std::fill(unit.m_emissionCreditCost.begin(), unit.m_emissionCreditCost.end(), 0.0f);
    }
    if (EmissionModel::UpdateCreditCosts(data, start) != 0) return 1;
    return m_model.ProrateAllowances(start, end);
}

int EngineEmissionSteps::ResetAccumulators(TQData&) {
    m_model.ResetAccumulators();
    return 0;
}

int EngineEmissionSteps::PerturbLoadForMER(TQData& data, int year) {
    std::vector<std::vector<float>> loads;
    loads.reserve(data.LoadAreaV.size());
    // The loads are moved out, not copied, so the areas hold none until the loop below moves them
    // back in the same order.
    for (LoadArea& area : data.LoadAreaV) loads.push_back(std::move(area.m_hourlyLoad));
    m_model.PerturbLoadForMER(loads, year);
    for (std::size_t a = 0; a < data.LoadAreaV.size(); ++a) data.LoadAreaV[a].m_hourlyLoad = std::move(loads[a]);
    return 0;
}

int EngineEmissionSteps::AccumulateHourlyEmission(TQData& data) {
    std::vector<EmissionUnitHour>& hours = m_unitHours;
    // Resets every entry of the reused buffer, so a unit with no dispatch record or accumulator
    // entry shows defaults and not the previous hour's values.
    hours.assign(data.TGenV.size(), EmissionUnitHour{});
    const TQOutputAccumulator* accumulator = data.m_outputAccumulator;
    for (std::size_t i = 0; i < hours.size(); ++i) {
        EmissionUnitHour& hour = hours[i];
        hour.m_committed = i < data.m_dispatchRecords.m_thermal.size() &&
                           data.m_dispatchRecords.m_thermal[i].m_commitStatus == kCommitted;
        // Kind 0 holds the accumulator's thermal units, in the same order as TGenV. Without an
        // accumulator only the committed flag is set.
        if (accumulator != nullptr && i < accumulator->m_units[0].size()) {
            const UnitHour& unit = accumulator->m_units[0][i];
            hour.m_primaryFuelUse = unit.m_primaryFuelUse;
            hour.m_secondaryFuelUse = unit.m_secondaryFuelUse;
            hour.m_primaryFuelGeneration = unit.m_primaryFuelGeneration;
            hour.m_secondaryFuelGeneration = unit.m_secondaryFuelGeneration;
        }
    }
    m_model.AccumulateHourlyEmission(hours, CalendarDate(data.m_year, data.m_month, data.m_day));
    return 0;
}

int EngineEmissionSteps::FinishPass(TQData& data, bool& converged) {
    // Counted first, so the pass just finished is included when convergence is checked.
    ++m_model.m_iteration;
    m_model.CheckConvergence();
    m_model.CalcShortageCost();
    std::vector<std::string> names;
    names.reserve(data.TGenV.size());
    for (const ThermalUnit& unit : data.TGenV) names.push_back(unit.GeneratorName);
    if (m_model.WriteYearlyEmission(data.TQControl.m_caseFolder, data.m_year, names) != 0) return 1;
    // Set only after the yearly output was written; on a failed write the caller's flag keeps its
    // old value.
    converged = m_model.m_converged;
    return 0;
}

// Hands the model each unit's current average heat rate by unit index, then publishes, since the
// data would otherwise go on holding the previous adders.
int EngineEmissionSteps::UpdateCostAdders(TQData& data) {
    std::vector<float> heatRates;
    heatRates.reserve(data.TGenV.size());
    for (const ThermalUnit& unit : data.TGenV) heatRates.push_back(unit.m_hour.AvgHeatRate);
    m_model.UpdateCostAdders(heatRates);
    PublishCostAdders(data);
    return 0;
}

// Rebuilds the whole vector with one adder per thermal unit, so its size always follows TGenV.
void EngineEmissionSteps::PublishCostAdders(TQData& data) const {
    data.m_emissionGroupCostAdder.assign(data.TGenV.size(), 0.0);
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        data.m_emissionGroupCostAdder[i] = m_model.GroupCostAdder(static_cast<int>(i));
    }
}

int EngineEmissionSteps::StoreBaseEmission(TQData&) {
    m_model.StoreBaseEmission();
    return 0;
}

// The rates are calculated before they are written, and the writer's return code becomes the
// step's result.
int EngineEmissionSteps::FinishMERPass(TQData& data) {
    m_model.CalcMarginalEmissionRate();
    return m_model.WriteMER(data.TQControl.m_caseFolder, data.m_year);
}
