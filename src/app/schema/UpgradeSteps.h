// The upgrade steps and the table of groups the driver runs them from.
// Internal to the upgrade.
#pragma once

#include <vector>

#include "app/schema/UpgradeContext.h"

namespace tq::schema::upgrade {

// A step returns false only to end the upgrade (the temporal-data check).
using StepFn = bool (*)(UpgradeContext&);

// How a failure of a step is reported.
enum class Report {
    Driver,          // the driver's message; the upgrade ends
    NumberSpace,     // message + number + " " + description; the upgrade goes on
    DescriptionOnly, // message + description; the upgrade goes on
    NumberDirect,    // number directly followed by the description; the upgrade goes on
    NumberDirectStop // as NumberDirect, then the upgrade ends
};

struct UpgradeStep {
    const char* name = "";
    StepFn run = nullptr;  // nullptr: not available in this program
    Report report = Report::Driver;
    const char* message = "";
    bool mode1Only = false;
};

struct UpgradeGroup {
    long stamp = 0;
    std::vector<UpgradeStep> steps;
};

// The thirteen groups, oldest first.
const std::vector<UpgradeGroup>& UpgradeGroups();

// ---- SimulationControl (parameter catalogue) ----
bool AddLossModelOption(UpgradeContext& ctx);
bool AddMultipleControlAreas(UpgradeContext& ctx);
bool AddShifterPenalty(UpgradeContext& ctx);
bool AddEconomicDispatchRatings(UpgradeContext& ctx);
bool AddContingencyLineSelection(UpgradeContext& ctx);
bool AddEmissionOptions(UpgradeContext& ctx);
bool AddAncillaryServiceOptions(UpgradeContext& ctx);
bool AddDCLineFlowControl(UpgradeContext& ctx);
bool AddMultipleControlAreaPenalty(UpgradeContext& ctx);
bool AddAreaLoadSheddingPenalty(UpgradeContext& ctx);
bool ExtendBusSelectionTo7(UpgradeContext& ctx);
bool AddRecalculateGSF(UpgradeContext& ctx);
bool AddRandomSeedOptions(UpgradeContext& ctx);
bool AddRecalculateBaseFlow(UpgradeContext& ctx);
bool ExtendGeneratorSelectionTo16(UpgradeContext& ctx);
bool ExtendBusSelectionTo8(UpgradeContext& ctx);
bool ExtendSelectionsInTxt(UpgradeContext& ctx);
bool ExtendGeneratorSelectionTo20(UpgradeContext& ctx);
bool ExtendGeneratorSelectionTo26(UpgradeContext& ctx);
bool ExtendGeneratorSelectionInTxt(UpgradeContext& ctx);
bool AddLookAheadHours(UpgradeContext& ctx);
bool ExtendGeneratorSelectionTo27(UpgradeContext& ctx);
bool AddDistributedReferenceBuses(UpgradeContext& ctx);
bool AddMonteCarloVariableSelection(UpgradeContext& ctx);
bool AddBidMarkupCoefficients(UpgradeContext& ctx);
bool AddResetBaseFlow(UpgradeContext& ctx);
bool AddACPowerFlowOptions(UpgradeContext& ctx);
bool AddTransmissionContingencyMode(UpgradeContext& ctx);
bool AddGeneratorOutageMode(UpgradeContext& ctx);
bool AddMonteCarloTransmissionRating(UpgradeContext& ctx);
bool AddReadFromFileOptions(UpgradeContext& ctx);
bool AddCongestionPriority(UpgradeContext& ctx);
bool AddHourlyOutageLimits(UpgradeContext& ctx);
bool AddOnPeakDefinition(UpgradeContext& ctx);
bool AddAreaRegionZoneSelection(UpgradeContext& ctx);
bool AddPostProcessingAndLoadDistribution(UpgradeContext& ctx);
bool ResetSelectionLengths(UpgradeContext& ctx);
bool AddLoadUncertaintyAndPumpingOptions(UpgradeContext& ctx);
bool AddRampUCAndSpillageBanking(UpgradeContext& ctx);
bool RebuildSimulationControlTable(UpgradeContext& ctx);
bool AddMarketAndCommitmentOptions(UpgradeContext& ctx);
bool AddRampingRatePenalty(UpgradeContext& ctx);
bool AddInitialCommitmentAndHydroDispatch(UpgradeContext& ctx);
bool AddASRampingAndSixServices(UpgradeContext& ctx);
bool AddGeneratorExemptAndReserveFlags(UpgradeContext& ctx);
bool UpdateLookAheadCommitmentHours(UpgradeContext& ctx);

// ---- group 13: network, areas, contingencies, DC network ----
bool UpdateWheelingChargeTables(UpgradeContext& ctx);
bool AddLoadProfileScalar(UpgradeContext& ctx);
bool AddReserveShapes(UpgradeContext& ctx);
bool AddApplyUCEDSwitches(UpgradeContext& ctx);
bool CreateTwoTerminalDCLossFunction(UpgradeContext& ctx);
bool AddContingencyOutageTypes(UpgradeContext& ctx);
bool CreateAreaRegionAS(UpgradeContext& ctx);
bool CreateDCNetworkTables(UpgradeContext& ctx);
bool CleanPSSEZoneNames(UpgradeContext& ctx);
bool AddContingencyLoadIDAndMaxLimit(UpgradeContext& ctx);
bool DropBusExportColumns(UpgradeContext& ctx);

// ---- group 13: units, emissions, schedules ----
bool AddEmissionGroupPercentage(UpgradeContext& ctx);
bool SplitEmissionGroupsByType(UpgradeContext& ctx);
bool WidenGeneratorLongName(UpgradeContext& ctx);
bool AddGeneratorDevStatus(UpgradeContext& ctx);
bool AddCAESInitialStorage(UpgradeContext& ctx);
bool AddReserveTypeAndGenerationPercent(UpgradeContext& ctx);
bool WidenGeneratorName(UpgradeContext& ctx);
bool MoveEcoLimitsToMonthlySchedule(UpgradeContext& ctx);
bool AddReserveTypeToThermalImport(UpgradeContext& ctx);
bool WidenGeneratorLongID(UpgradeContext& ctx);
bool AddEcoMinMaxTypes(UpgradeContext& ctx);
bool SetCAESPumpCapDefaults(UpgradeContext& ctx);
bool AddGeneratorLocationFields(UpgradeContext& ctx);
bool AddHourlyResourceType(UpgradeContext& ctx);

// ---- group 13: generation distribution ----
bool CreateGenerationReserveDistributionTable(UpgradeContext& ctx);
bool AddGeneratorIDToDistribution(UpgradeContext& ctx);
bool KeyDistributionByGenerator(UpgradeContext& ctx);
bool RestoreDistributionNames(UpgradeContext& ctx);

// ---- group 13: temporal data ----
bool AddTemporalDataParameter(UpgradeContext& ctx);
bool UpdateTemporalData(UpgradeContext& ctx);

// ---- group 13: case bookkeeping ----
bool CreateCaseDefinitionInfo(UpgradeContext& ctx);
bool UpdateRevisionHistory(UpgradeContext& ctx);
bool UpdateScenarioFiles(UpgradeContext& ctx);

}  // namespace tq::schema::upgrade
