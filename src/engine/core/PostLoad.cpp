// Post-load preparation of the main data object: bus load shares, the branch
// states of the study's first day, the plant lists of regions and load areas,
// the commit-all marks, the ancillary-service schedule, the emission arrays,
// the dispatch-model reuse switch and the bid mark-up arrays.
#include <string>

#include "common/Log.h"
#include "engine/core/GuardedStep.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"

namespace {

// The position of the first unit of `units` whose plant identifier (the
// member `plantOf`) is `plantID`; -1 when no unit names the plant.
template <class Unit>
int FirstUnitOfPlant(const std::vector<Unit>& units, std::int32_t Unit::*plantOf, int plantID) {
    // The pointer to member lets one scan serve both unit types, whose plant fields have different
    // names. The first match in list order decides, so a plant whose units lie in different
    // regions is placed by its first unit.
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i].*plantOf == plantID) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int TQData::PrepareLoadedData() {
    LoopSteps& steps = *m_loopSteps;
    ::TQControl& control = TQControl;
    if (GuardedStep(" PSSE load accumulation", [&] { return steps.CalcPSSELoadDistribution(*this); }) != 0) return 1;

    // The clock must stand on the first study day before ApplyBranchMaintenance runs, because that
    // step sets the flags for the clock's day.
    m_year = control.m_startDate.GetYear();
    m_month = control.m_startDate.GetMonth();
    m_day = control.m_startDate.GetDay();

    if (GuardedStep("setting up plant indexes for area and region", [&] {
            // A maintenance window that cannot be evaluated would leave the
            // first day's branches wrong: it ends the preparation.
            if (steps.ApplyBranchMaintenance(*this) != 0) return 1;
            for (Branch& branch : BranchV) {
                // Needs the maintenance flags just set above. A branch is available only when it
                // is both out of maintenance and in service by its Status; either one at 0 takes
                // it out.
                branch.m_availableThisHour = (branch.m_maintenanceAvailable != 0 && branch.Status != 0) ? 1 : 0;
            }
            if (steps.RegisterPlantToAreaAndRegion(*this) != 0) return 1;
            if (RegisterPSPlantsToRegions() != 0) return 1;
            return RegisterThermalPlantsToAreasAndRegions();
        }) != 0) {
        return 1;
    }

    if (steps.ApplyCommitAll(*this) != 0) return 1;
    if (control.m_asEnabled && steps.InitializeASSchedule(*this) != 0) return 1;
    if (control.m_modelEmission < 2) {
        // Below mode 2 no emission arrays are allocated here, so the marginal emission switch is
        // turned off in the control data itself.
        control.m_marginalEmission = false;
    } else if (steps.AllocateEmissionArrays(*this) != 0) {
        return 1;
    }
    // All four conditions must hold: every unit committed, no Monte Carlo, and both counts at
    // zero. A single multi-market transaction is enough to turn reuse off.
    m_reuseDispatchModel = control.m_commitAll && !control.m_monteCarlo && m_multiMarketTransactionCount == 0 &&
                           m_branchMERCount == 0;
    return steps.AllocateBidMarkupZoneArrays(*this) != 0 ? 1 : 0;
}

int TQData::RegisterPSPlantsToRegions() {
    try {
        std::vector<PlantRegistration>& regions = m_loopState.m_regionPlants;
        // One entry per region, in the order of RegionV, so a unit's RegionIndex can be used
        // directly as the position.
        regions.resize(RegionV.size());
        for (PlantRegistration& region : regions) region.m_psPlantCount = 0;
        for (std::size_t p = 0; p < PSPlantV.size(); ++p) {
            const int unit = FirstUnitOfPlant(PSGenV, &PumpedStorageUnit::PlantID, PSPlantV[p].PlantID);
            if (unit < 0) continue;
            const int region = PSGenV[static_cast<std::size_t>(unit)].RegionIndex;
            // A plant whose first unit has no valid region is passed over without an error, as is
            // a plant without units.
            if (region < 0 || region >= static_cast<int>(regions.size())) continue;
            PlantRegistration& r = regions[static_cast<std::size_t>(region)];
            ++r.m_psPlantCount;
            // The list holds positions in PSPlantV, not plant identifiers, so it is valid only
            // while that vector keeps its order.
            r.m_psPlants.push_back(static_cast<int>(p));
        }
    } catch (...) {
        LogError("Unknown exception in registerring pumped storage plant to region.");
        // An exception, such as a failed allocation, becomes a result of 1, which makes
        // PrepareLoadedData stop.
        return 1;
    }
    return 0;
}

int TQData::RegisterThermalPlantsToAreasAndRegions() {
    try {
        std::vector<PlantRegistration>& regions = m_loopState.m_regionPlants;
        std::vector<PlantRegistration>& areas = m_loopState.m_areaPlants;
        regions.resize(RegionV.size());
        areas.resize(LoadAreaV.size());
        for (PlantRegistration& region : regions) region.m_thermalPlantCount = 0;
        for (PlantRegistration& area : areas) area.m_thermalPlantCount = 0;
        for (std::size_t p = 0; p < ThermalPlantV.size(); ++p) {
            // The plant's first unit supplies both the region and the load area.
            const int unit = FirstUnitOfPlant(TGenV, &ThermalUnit::m_plantID, ThermalPlantV[p].m_plantID);
            if (unit < 0) continue;
            const ThermalUnit& first = TGenV[static_cast<std::size_t>(unit)];
            // Region and load area are checked separately, so a plant can be listed in one without
            // the other. If the plant at position 4 has a first unit with region 2 and area -1,
            // region 2 gains the entry 4 and no area does.
            if (first.RegionIndex >= 0 && first.RegionIndex < static_cast<int>(regions.size())) {
                PlantRegistration& r = regions[static_cast<std::size_t>(first.RegionIndex)];
                ++r.m_thermalPlantCount;
                r.m_thermalPlants.push_back(static_cast<int>(p));
            }
            if (first.LoadAreaIndex >= 0 && first.LoadAreaIndex < static_cast<int>(areas.size())) {
                PlantRegistration& a = areas[static_cast<std::size_t>(first.LoadAreaIndex)];
                ++a.m_thermalPlantCount;
                a.m_thermalPlants.push_back(static_cast<int>(p));
            }
        }
    } catch (...) {
        LogError("Unknown exception in registerring pumped storage plant to region.");
        return 1;
    }
    return 0;
}
