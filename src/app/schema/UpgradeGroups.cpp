#include "app/schema/UpgradeSteps.h"

#include <map>
#include <string>

namespace tq::schema::upgrade {

namespace {

constexpr const char* kGeneratorSelectionMessage =
    "Error in updating the Generator Hourly Output Options in the SimulationControl table -- ";
constexpr const char* kBusSelectionMessage =
    "Error in updating the Bus Hourly Output Options in the SimulationControl table -- ";

UpgradeStep Own(const char* name, StepFn run, const char* message) {
    return {name, run, Report::NumberSpace, message, false};
}
UpgradeStep Plain(const char* name, StepFn run) { return {name, run, Report::Driver, "", false}; }

// A group of older cases: count steps, of which the ones given are available
// here; the others arrive with the steps for cases older than 20141001.
UpgradeGroup Legacy(long stamp, int count, std::map<int, UpgradeStep> available) {
    UpgradeGroup group{stamp, {}};
    for (int k = 1; k <= count; ++k) {
        auto it = available.find(k);
        if (it != available.end())
            group.steps.push_back(it->second);
        else
            group.steps.push_back({"legacy step", nullptr, Report::Driver, "", false});
    }
    return group;
}

std::vector<UpgradeGroup> BuildGroups() {
    std::vector<UpgradeGroup> groups;
    groups.push_back(Legacy(20030510, 13, {}));
    groups.push_back(Legacy(20031205, 20, {
        {1, Own("AddLossModelOption", AddLossModelOption,
                "Error in updating the Loss option in the SimulationControl table -- ")},
        {2, Own("AddMultipleControlAreas", AddMultipleControlAreas,
                "Error in updating the Multiple Control Areas option in the SimulationControl table -- ")},
        {5, Own("AddShifterPenalty", AddShifterPenalty,
                "Error in updating the penalty for shifters in the SimulationControl table -- ")},
        {6, Own("AddEconomicDispatchRatings", AddEconomicDispatchRatings,
                "Error in updating the Ratings_ED in the SimulationControl table -- ")},
        {8, Own("AddContingencyLineSelection", AddContingencyLineSelection,
                "Error in updating the Hourly Var Selection for ConMonLine in the SimulationControl table -- ")},
        {9, Own("AddEmissionOptions", AddEmissionOptions,
                "Error in updating the Emission Options in the SimulationControl table -- ")},
        {14, Own("AddAncillaryServiceOptions", AddAncillaryServiceOptions,
                 "Error in updating the Ancillary Service Options in the SimulationControl table -- ")},
        {20, Own("AddDCLineFlowControl", AddDCLineFlowControl,
                 "Error in updating the DC Line Flow control option in the SimulationControl table -- ")},
    }));
    groups.push_back(Legacy(20041015, 32, {
        {2, Own("AddMultipleControlAreaPenalty", AddMultipleControlAreaPenalty,
                "Error in updating the MCA Penalty in the SimulationControl table -- ")},
        {5, Own("AddAreaLoadSheddingPenalty", AddAreaLoadSheddingPenalty,
                "Error in updating the Load Shedding Penalty2 in the SimulationControl table -- ")},
        {6, Own("ExtendBusSelectionTo7", ExtendBusSelectionTo7, kBusSelectionMessage)},
        {12, Own("AddRecalculateGSF", AddRecalculateGSF,
                 "Error in updating 'Recalculate GSF' in the SimulationControl table -- ")},
        {20, Own("AddRandomSeedOptions", AddRandomSeedOptions,
                 "Error in updating the Random Seed Setup in Simulation Control table -- ")},
        {28, Own("AddRecalculateBaseFlow", AddRecalculateBaseFlow,
                 "Error in updating 'Recalculate ExtFlow' in the SimulationControl table -- ")},
        {30, Own("ExtendGeneratorSelectionTo16", ExtendGeneratorSelectionTo16, kGeneratorSelectionMessage)},
        {31, Own("ExtendBusSelectionTo8", ExtendBusSelectionTo8, kBusSelectionMessage)},
        {32, Plain("ExtendSelectionsInTxt", ExtendSelectionsInTxt)},
    }));
    groups.push_back(Legacy(20041109, 10, {
        {5, Own("ExtendGeneratorSelectionTo20", ExtendGeneratorSelectionTo20, kGeneratorSelectionMessage)},
        {6, Own("ExtendGeneratorSelectionTo26", ExtendGeneratorSelectionTo26, kGeneratorSelectionMessage)},
        {7, Plain("ExtendGeneratorSelectionInTxt", ExtendGeneratorSelectionInTxt)},
    }));
    groups.push_back(Legacy(20050415, 15, {
        {6, Own("AddLookAheadHours", AddLookAheadHours,
                "Error in updating the Look-Ahead Options in the SimulationControl table -- ")},
    }));
    groups.push_back(Legacy(20060428, 19, {
        {6, Own("ExtendGeneratorSelectionTo27", ExtendGeneratorSelectionTo27, kGeneratorSelectionMessage)},
        {10, Own("AddDistributedReferenceBuses", AddDistributedReferenceBuses,
                 "Error in updating the Distributed Reference Buses Options in the SimulationControl table -- ")},
        {13, Own("AddMonteCarloVariableSelection", AddMonteCarloVariableSelection,
                 "Error in updating the Monte Carlo Variable Selection in the SimulationControl table -- ")},
    }));
    groups.push_back(Legacy(20070514, 51, {
        {1, Plain("AddBidMarkupCoefficients", AddBidMarkupCoefficients)},
        {33, Plain("AddResetBaseFlow", AddResetBaseFlow)},
        {35, Own("AddACPowerFlowOptions", AddACPowerFlowOptions,
                 "Error in updating the AC Power Flow Options in the SimulationControl table -- ")},
        {39, Plain("AddTransmissionContingencyMode", AddTransmissionContingencyMode)},
        {40, Plain("AddGeneratorOutageMode", AddGeneratorOutageMode)},
        {41, Plain("AddMonteCarloTransmissionRating", AddMonteCarloTransmissionRating)},
        {42, Plain("AddReadFromFileOptions", AddReadFromFileOptions)},
        {48, Plain("AddCongestionPriority", AddCongestionPriority)},
        {49, Plain("AddHourlyOutageLimits", AddHourlyOutageLimits)},
    }));
    groups.push_back(Legacy(20080601, 12, {
        {4, Plain("AddOnPeakDefinition", AddOnPeakDefinition)},
        {6, Plain("AddAreaRegionZoneSelection", AddAreaRegionZoneSelection)},
        {7, Plain("AddPostProcessingAndLoadDistribution", AddPostProcessingAndLoadDistribution)},
    }));
    groups.push_back(Legacy(20090529, 14, {
        {9, Own("ResetSelectionLengths", ResetSelectionLengths, kGeneratorSelectionMessage)},
        {10, Plain("AddLoadUncertaintyAndPumpingOptions", AddLoadUncertaintyAndPumpingOptions)},
    }));
    groups.push_back(Legacy(20100608, 18, {
        {5, Plain("AddRampUCAndSpillageBanking", AddRampUCAndSpillageBanking)},
        {10, Plain("RebuildSimulationControlTable", RebuildSimulationControlTable)},
    }));
    groups.push_back(Legacy(20111201, 17, {
        {5, Plain("AddMarketAndCommitmentOptions", AddMarketAndCommitmentOptions)},
        {9, Own("AddRampingRatePenalty", AddRampingRatePenalty,
                "Error in updating the Ramping Rate Penalty Options in the SimulationControl table -- ")},
    }));
    groups.push_back(Legacy(20141001, 14, {
        {10, Plain("AddInitialCommitmentAndHydroDispatch", AddInitialCommitmentAndHydroDispatch)},
    }));

    UpgradeGroup every{20160501, {
        Plain("UpdateWheelingChargeTables", UpdateWheelingChargeTables),
        Plain("AddLoadProfileScalar", AddLoadProfileScalar),
        Plain("AddEmissionGroupPercentage", AddEmissionGroupPercentage),
        Plain("AddReserveShapes", AddReserveShapes),
        Plain("CreateGenerationReserveDistributionTable", CreateGenerationReserveDistributionTable),
        Plain("AddASRampingAndSixServices", AddASRampingAndSixServices),
        Plain("AddTemporalDataParameter", AddTemporalDataParameter),
        Plain("AddGeneratorExemptAndReserveFlags", AddGeneratorExemptAndReserveFlags),
        Plain("AddApplyUCEDSwitches", AddApplyUCEDSwitches),
        Plain("SplitEmissionGroupsByType", SplitEmissionGroupsByType),
        Plain("CreateTwoTerminalDCLossFunction", CreateTwoTerminalDCLossFunction),
        Plain("AddContingencyOutageTypes", AddContingencyOutageTypes),
        Plain("WidenGeneratorLongName", WidenGeneratorLongName),
        Plain("AddGeneratorDevStatus", AddGeneratorDevStatus),
        Plain("CreateAreaRegionAS", CreateAreaRegionAS),
        Plain("CreateDCNetworkTables", CreateDCNetworkTables),
        Plain("AddGeneratorIDToDistribution", AddGeneratorIDToDistribution),
        Plain("CleanPSSEZoneNames", CleanPSSEZoneNames),
        Plain("AddCAESInitialStorage", AddCAESInitialStorage),
        Plain("AddReserveTypeAndGenerationPercent", AddReserveTypeAndGenerationPercent),
        Plain("WidenGeneratorName", WidenGeneratorName),
        Plain("MoveEcoLimitsToMonthlySchedule", MoveEcoLimitsToMonthlySchedule),
        Plain("AddReserveTypeToThermalImport", AddReserveTypeToThermalImport),
        Plain("WidenGeneratorLongID", WidenGeneratorLongID),
        Plain("AddEcoMinMaxTypes", AddEcoMinMaxTypes),
        Plain("CreateCaseDefinitionInfo", CreateCaseDefinitionInfo),
        {"UpdateRevisionHistory", UpdateRevisionHistory, Report::DescriptionOnly,
         "Something went wrong when updating case info (Info_RevisionHistory). Error: ", false},
        Plain("AddContingencyLoadIDAndMaxLimit", AddContingencyLoadIDAndMaxLimit),
        {"KeyDistributionByGenerator", KeyDistributionByGenerator, Report::NumberDirect, "", false},
        {"UpdateTemporalData", UpdateTemporalData, Report::NumberDirectStop, "", false},
        Plain("SetCAESPumpCapDefaults", SetCAESPumpCapDefaults),
        Plain("DropBusExportColumns", DropBusExportColumns),
        {"UpdateScenarioFiles", UpdateScenarioFiles, Report::Driver, "", true},
        {"AddGeneratorLocationFields", AddGeneratorLocationFields, Report::DescriptionOnly,
         "Error has been detected while creating new fields in table - Generator. Error: ", false},
        {"UpdateLookAheadCommitmentHours", UpdateLookAheadCommitmentHours, Report::DescriptionOnly,
         "Error has been detected while updating fields in table - SimualationControl. Error: ", false},
        {"RestoreDistributionNames", RestoreDistributionNames, Report::DescriptionOnly,
         "Error has been detected while rolling back struture of table Generation Distribution. Error: ", false},
        Plain("AddHourlyResourceType", AddHourlyResourceType),
    }};
    groups.push_back(std::move(every));
    return groups;
}

}  // namespace

const std::vector<UpgradeGroup>& UpgradeGroups() {
    static const std::vector<UpgradeGroup> groups = BuildGroups();
    return groups;
}

}  // namespace tq::schema::upgrade
