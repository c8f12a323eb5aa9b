// The upgrade steps and the table of groups the driver runs them from.
// Internal to the upgrade.
#pragma once

#include <filesystem>
#include <stdexcept>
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
    NumberDirect     // number directly followed by the description; the upgrade goes on
};

struct UpgradeStep {
    const char* name = "";
    StepFn run = nullptr;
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
// The ID of every Temporal_Data row from the name of its element, as the
// upgrade fills it (rows of other types, or of names no element has, keep theirs).
void FillTemporalDataIds(db::Connection& db);

// ---- group 13: case bookkeeping ----
bool CreateCaseDefinitionInfo(UpgradeContext& ctx);
bool UpdateRevisionHistory(UpgradeContext& ctx);
bool UpdateScenarioFiles(UpgradeContext& ctx);


// ---- cases older than 20141001: buses, areas, branches, interfaces, contingencies, transactions ----
bool CreatePricingZoneTable(UpgradeContext& ctx);
bool AddBusPZLMPWeight(UpgradeContext& ctx);
bool AddPSSELoadNILA(UpgradeContext& ctx);
bool CreateDistributedReferenceTable(UpgradeContext& ctx);
bool ZeroEmptyBusPositions(UpgradeContext& ctx);
bool CreateBusLoadDistributionTables(UpgradeContext& ctx);
bool AddRegionExternalSys(UpgradeContext& ctx);
bool AddRegionSpinPortion(UpgradeContext& ctx);
bool AddLoadAreaSpinPortion(UpgradeContext& ctx);
bool AddRegionExtLossModeled(UpgradeContext& ctx);
bool SetInternalRegionLosses(UpgradeContext& ctx);
bool AddLoadAreaMCVariation(UpgradeContext& ctx);
bool AddLargestUnitReserve(UpgradeContext& ctx);
bool CreateCombinedAreaRegionTables(UpgradeContext& ctx);
bool CreateLossInterfaceTable(UpgradeContext& ctx);
bool AddLoadAreaBaseLoadAndLosses(UpgradeContext& ctx);
bool CreateBranchMERTable(UpgradeContext& ctx);
bool AddPhaseShiftMWBounds(UpgradeContext& ctx);
bool AddBranchLineFlowRecorded(UpgradeContext& ctx);
bool AddBranchCost(UpgradeContext& ctx);
bool AddBranchSummerLRate(UpgradeContext& ctx);
bool CreateTransmissionOutageTables(UpgradeContext& ctx);
bool CreateMonCarCorrelationTable(UpgradeContext& ctx);
bool CreateBranchSubsectionTable(UpgradeContext& ctx);
bool AddOutageBranchAction(UpgradeContext& ctx);
bool ConvertBranchSummerLRate(UpgradeContext& ctx);
bool CreateBranchGroupTable(UpgradeContext& ctx);
bool AddBranchGroupID(UpgradeContext& ctx);
bool AddInterfaceOutageData(UpgradeContext& ctx);
bool CreateInterfaceLimitHourlyTable(UpgradeContext& ctx);
bool AddNomogramC2(UpgradeContext& ctx);
bool CreateInterfaceLimitMonthlyTable(UpgradeContext& ctx);
bool AddInterfaceLimitHourlyMode(UpgradeContext& ctx);
bool DropInterfaceOutageData(UpgradeContext& ctx);
bool AddNomogramPenalty(UpgradeContext& ctx);
bool AddNomogramPenalty2(UpgradeContext& ctx);
bool AddInterfaceBranchCoefficient(UpgradeContext& ctx);
bool AddInterfaceSwitches(UpgradeContext& ctx);
bool CreateInterfaceRampingRate(UpgradeContext& ctx);
bool AddContingencyDefinitionStatus(UpgradeContext& ctx);
bool AddContingencySwitches(UpgradeContext& ctx);
bool AddContingencyCheckLineRating(UpgradeContext& ctx);
bool RebuildContingencyTable(UpgradeContext& ctx);
bool CreateConditionalConstraintTable(UpgradeContext& ctx);
bool CreatePostContingencyTables(UpgradeContext& ctx);
bool AddPostContingencyCircuitOperation(UpgradeContext& ctx);
bool AddPostContingencyLoadTarget(UpgradeContext& ctx);
bool CreateTransMultiControlAreaTable(UpgradeContext& ctx);
bool AddTransMultiControlAreaBounds(UpgradeContext& ctx);
bool CreateTransP2PGenGroupTable(UpgradeContext& ctx);
bool CreateTransP2PLoadGroupTable(UpgradeContext& ctx);
bool CreateTransP2PTable(UpgradeContext& ctx);
bool CreateTransP2PGenGroupDefTable(UpgradeContext& ctx);
bool CreateTransP2PLoadGroupDefTable(UpgradeContext& ctx);

// ---- cases older than 20141001: units, fuels, emissions, schedules, rights, ownership ----
bool AddGeneratorLongName(UpgradeContext& ctx);
bool AddGeneratorLongID(UpgradeContext& ctx);
bool AddGeneratorSubType(UpgradeContext& ctx);
bool AddGeneratorSaveToBinary(UpgradeContext& ctx);
bool CreateGenGTTable(UpgradeContext& ctx);
bool AddThermalImportFuelSwitchFields(UpgradeContext& ctx);
bool ConvertIOCurveMinInput(UpgradeContext& ctx);
bool ConvertBidCurveMinInputBid(UpgradeContext& ctx);
bool ConvertIOTemplateMinInput(UpgradeContext& ctx);
bool ConvertThermalImportMinInput(UpgradeContext& ctx);
bool ClearSummerCapMultiplierRule(UpgradeContext& ctx);
bool ClearBidCurveRules(UpgradeContext& ctx);
bool CreateBidHourlyCurveTable(UpgradeContext& ctx);
bool AddIOCurveRampDownRate(UpgradeContext& ctx);
bool AddIOCurveQuickStart(UpgradeContext& ctx);
bool CreateThermalPlantTables(UpgradeContext& ctx);
bool CreateTransitionAndDerationTables(UpgradeContext& ctx);
bool CreateThermalOperationConstraintTable(UpgradeContext& ctx);
bool CreateGenStartupCostTable(UpgradeContext& ctx);
bool RetypeThermalPlantAssignment(UpgradeContext& ctx);
bool AddGenStartupCostStartupTime(UpgradeContext& ctx);
bool CreateRampingRatePenaltyTable(UpgradeContext& ctx);
bool CreateThermalInitCommitStatusTable(UpgradeContext& ctx);
bool RetypeThermalOperationConstraint(UpgradeContext& ctx);
bool CreateGenMaintTable(UpgradeContext& ctx);
bool AddGenMaintScheduleOption(UpgradeContext& ctx);
bool DropObsoleteMaintenanceTables(UpgradeContext& ctx);
bool AddMaintenanceHours(UpgradeContext& ctx);
bool CreateGenerationDistributionTable(UpgradeContext& ctx);
bool CreateGenMultiFuelTable(UpgradeContext& ctx);
bool CreateFuelCostDailyTable(UpgradeContext& ctx);
bool CreateFuelSwitchTable(UpgradeContext& ctx);
bool CreateFuelAssignmentTable(UpgradeContext& ctx);
bool AddFuelGroupID(UpgradeContext& ctx);
bool CreateFuelGroupTable(UpgradeContext& ctx);
bool CreateEmissionRateTable(UpgradeContext& ctx);
bool AddEmissionRateCostAdder(UpgradeContext& ctx);
bool RebuildEmissionRateByFuel(UpgradeContext& ctx);
bool CreateEmissionTypeTable(UpgradeContext& ctx);
bool AddEmissionTypeType(UpgradeContext& ctx);
bool CreateEmissionRateForSingleUnitTable(UpgradeContext& ctx);
bool CreateEmissionFuelTable(UpgradeContext& ctx);
bool SplitEmissionRates(UpgradeContext& ctx);
bool CreateEmissionAllowanceTable(UpgradeContext& ctx);
bool CreateEmissionGroupDefTable(UpgradeContext& ctx);
bool CreateEmissionGroupTable(UpgradeContext& ctx);
bool AssignDefaultEmissionGroup(UpgradeContext& ctx);
bool AddHourlyResourceCostTypes(UpgradeContext& ctx);
bool AddDispatchCostTypes(UpgradeContext& ctx);
bool AddPSStorageLevelTypes(UpgradeContext& ctx);
bool AddHydroPvalueType(UpgradeContext& ctx);
bool CreateHydroTable(UpgradeContext& ctx);
bool CreateHydroCurveTable(UpgradeContext& ctx);
bool CreateHydroFixedScheduleTable(UpgradeContext& ctx);
bool AddHydroMultiplier(UpgradeContext& ctx);
bool AddHydroPlantID(UpgradeContext& ctx);
bool CreateHydroPlantTable(UpgradeContext& ctx);
bool CreateHydroPlantMonthlyVariableTable(UpgradeContext& ctx);
bool CreateHydroPlantWeeklyVariableTable(UpgradeContext& ctx);
bool CreateHydroScenarioTable(UpgradeContext& ctx);
bool AddHydroScheduleMode(UpgradeContext& ctx);
bool CreateHydroSchedRegionTable(UpgradeContext& ctx);
bool AddHydroCapacity(UpgradeContext& ctx);
bool AddHydroPlantVariableScenarioID(UpgradeContext& ctx);
bool AddHydroPlantRampingRate(UpgradeContext& ctx);
bool ConvertHydroUseGivenSchedule(UpgradeContext& ctx);
bool AddHydroRampRates(UpgradeContext& ctx);
bool AddReserveContribution(UpgradeContext& ctx);
bool KeyPSMonthlyModeByUnit(UpgradeContext& ctx);
bool KeyPSHourlyCapByUnit(UpgradeContext& ctx);
bool FillPSWeeklyEnergy(UpgradeContext& ctx);
bool AddPSMinimaAndPlantID(UpgradeContext& ctx);
bool CreatePumpedStoragePlantTable(UpgradeContext& ctx);
bool AddPSPlantCostBenefitRatio(UpgradeContext& ctx);
bool DefaultPSPlantScheduleMode(UpgradeContext& ctx);
bool AddPSPlantFixedPumping(UpgradeContext& ctx);
bool AddPSPrices(UpgradeContext& ctx);
bool CreateHourlyResourceTable(UpgradeContext& ctx);
bool SplitHourlyResourceShapes(UpgradeContext& ctx);
bool AddHourlyResourceVariation(UpgradeContext& ctx);
bool AddSpillageColumns(UpgradeContext& ctx);
bool CreateEnergyStorageTable(UpgradeContext& ctx);
bool CreateDispatchableLoadPHEVTable(UpgradeContext& ctx);
bool CreateDispatchableLoadDRTable(UpgradeContext& ctx);
bool CreateCAEStorageTable(UpgradeContext& ctx);
bool CreateVirtualBidTable(UpgradeContext& ctx);
bool AddCAESCostBenefitRatio(UpgradeContext& ctx);
bool CreateFTRTable(UpgradeContext& ctx);
bool CreateFTRSinkTable(UpgradeContext& ctx);
bool CreateFTRSourceTable(UpgradeContext& ctx);
bool CreateFTRSinkElementTable(UpgradeContext& ctx);
bool CreateFTRSourceElementTable(UpgradeContext& ctx);
bool CreateFTRElementTable(UpgradeContext& ctx);
bool AddFTRSinkElementWeight(UpgradeContext& ctx);
bool AddFTRSourceElementWeight(UpgradeContext& ctx);
bool AddFTRTimePattern(UpgradeContext& ctx);
bool AddFTRType(UpgradeContext& ctx);
bool CreateASRequirementTable(UpgradeContext& ctx);
bool CreateASBidInfoTable(UpgradeContext& ctx);
bool CreateOwnerTable(UpgradeContext& ctx);
bool CreateOwnershipGenTable(UpgradeContext& ctx);
bool CreateOwnershipLoadTable(UpgradeContext& ctx);
bool CreateOwnershipBranchTable(UpgradeContext& ctx);
bool CreateOwnershipBusTable(UpgradeContext& ctx);
bool CreateShapeTable(UpgradeContext& ctx);
bool CreateOwnershipInterfaceTable(UpgradeContext& ctx);
bool CreateOwnershipNomogramTable(UpgradeContext& ctx);
bool CreateOwnershipLoadAreaTable(UpgradeContext& ctx);
bool SplitASPeakHour(UpgradeContext& ctx);

// ---- cases older than 20141001: bookkeeping, registry databases, record tables, scenario files ----
bool CreateTemporalDataTable(UpgradeContext& ctx);
bool CreateMSysInfoTable(UpgradeContext& ctx);
bool CreateHolidayTable(UpgradeContext& ctx);
bool CreateGSFRecordTimeTable(UpgradeContext& ctx);
bool CreateCompareDatabase(UpgradeContext& ctx);
bool CreateDepenRelationship(UpgradeContext& ctx);
bool RefreshScenarioMetadata(UpgradeContext& ctx);
bool CreateNTGenInfoTable(UpgradeContext& ctx);
bool CreateNTBusTable(UpgradeContext& ctx);
bool CreateNTBranchTable(UpgradeContext& ctx);
bool CreateNTAreaTable(UpgradeContext& ctx);
bool CreateNTLoadTable(UpgradeContext& ctx);
bool CreateNTOwnerTable(UpgradeContext& ctx);
bool CreateNTMultiTermDCTable(UpgradeContext& ctx);
bool CreateNTTwoTermDCTable(UpgradeContext& ctx);
bool CreateNTXfmrTable(UpgradeContext& ctx);
bool CreateNTFACTSTable(UpgradeContext& ctx);
bool CreateNTInterareaTransferTable(UpgradeContext& ctx);
bool CreateNTMultiSectionLineTable(UpgradeContext& ctx);
bool CreateNTSwitchedShuntTable(UpgradeContext& ctx);
bool CreateNTXfmrZCorrectionTable(UpgradeContext& ctx);
bool CreateNTConverterAndTransformerTables(UpgradeContext& ctx);
bool CreateNTGeneratorTable(UpgradeContext& ctx);
bool CreateEPCTables(UpgradeContext& ctx);
bool SetColumnProperties(UpgradeContext& ctx);
bool UpdateScenarioTables(UpgradeContext& ctx);

// Whether a file of the project's Scenario folder is a scenario database
// (current or of an older layout); anything else there is left alone.
bool IsScenarioFile(db::Connection& db);
// The two halves of that test: the present layout, and the older ones.
bool IsCurrentScenarioFile(db::Connection& db);
bool IsOldScenarioFile(db::Connection& db);
// Brings an older information table of a scenario file to
// _Info_RevisionHistory; throws with the structure message when a table the
// conversion needs has no row.
void ConvertInformationTable(db::Connection& db, const std::string& path);
// Gives the change tables their closing "_" when none has it yet.
void SuffixChangeTables(db::Connection& db);
// An information table without rows: the conversion reports it (what() is
// the message, shown in a plain OK box) and ends.
class StructureFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// For a file imported into the scenario list, as one transaction: the
// key-value and single-record information layouts converted, and the change
// tables named once the file has _Info_RevisionHistory (a current one only
// gets its change tables named); the other layouts are left for the upgrade
// at the next opening. Throws naming the file when it is no scenario
// database, leaving it as it was; StructureFailure when an information table
// has no row.
void ConvertScenarioFile(db::Connection& db, const std::string& path);
// The files of <project folder>/Scenario whose extension is "mdb" in any
// letter case, in name order.
std::vector<std::filesystem::path> ScenarioFolderFiles(const UpgradeContext& ctx);

}  // namespace tq::schema::upgrade
