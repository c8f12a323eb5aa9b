/*
 * Describes the CSV exchanges the dialog offers and starts an import or export for a chosen one.
 * Constant tables give each category and item its kind, file name, keyword and codes; the
 * Catalogue constructor turns the rows into entries, and the registration functions then attach
 * readers and writers to those entries by kind. ExchangeCatalogue does both at its first call and
 * hands out the result as const. A caller gets an entry from Find or FindKind and passes it, with
 * the item text, to StartImport or StartExport. An import also holds the case and sets the
 * environment's kind while it runs; an export does neither.
 */
#include "app/core/csvx/Catalogue.h"
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/NetworkKinds.h"
#include "common/CaseLock.h"
#include "common/db/Connection.h"

#include <algorithm>
#include <stdexcept>

namespace tq::csvx {

namespace {

// One exchange as written in kRows; the Catalogue constructor copies it field by field into a
// CatalogueEntry. The rows are filled by position and nearly all fields are plain strings, so two
// values swapped in a row still compile. A new field needs its value at the same place in each row
// and a copy in the constructor.
struct Row {
    // Compared as exact text with the category names in ItemLists, kNotes and m_categories, so a
    // renamed category has to change in all of these tables together.
    const char* category;
    // Unique only within its category: "General Information" stands under Generator, Thermal,
    // Hydro and others. The value "*" makes one row serve the whole item list of its category, as
    // Temporal Data does.
    const char* item;
    // The key under which readers and writers are registered and FindKind searches. Both stop at
    // the first match, so a second row with the same kind would never get a reader or writer of
    // its own.
    const char* kind;
    // The proposed file name, extension included. For a "*" row it is only the start of the name,
    // which ProposedFile completes with the item text and ".csv".
    const char* file;
    // The word that names the table inside its file: the area level load export, for instance,
    // passes it to WriteKeywordLine. It is empty in the rows whose written code is "H" or empty.
    const char* keyword;
    // A code for the export side. Here only its being empty matters: StartExport then does
    // nothing, as for HydroDailyPatternCsv and CRRDefUpdateCsv.
    const char* written;
    // A code for the import side. Here only its being empty matters: StartImport then does
    // nothing, as for AreaLoadStatisticsCsv, which can be exported but not imported.
    const char* read;
    // When true, the name proposed for an import loses its ".csv" while the export still proposes
    // the full name: "IOCurve" against "IOCurve.csv".
    bool readerDropsExtension;
    // The database tables concerned, as text for a reader. Some rows hold a remark in brackets
    // instead, such as "(export only)", so the value cannot be used as a list of table names.
    const char* tables;
};

// Every dialog entry that starts an exchange, in dialog order.
const Row kRows[] = {
    {"Generator", "General Information", "GeneratorListCsv", "GeneratorList.csv", "GENERATORLIST", "Q1", "Lf", true, "Generator (and the unit tables it completes)"},
    {"Generator", "Transition Rate", "GeneratorTransitionRateCsv", "Generator_Transition_Rate.csv", "", "H", "Nf", false, "GenTransitionRate"},
    {"Generator", "Capacity Deration", "GeneratorCapacityDerationCsv", "Generator_Capacity_Deration.csv", "", "H", "Nf", false, "GenCapacityDeration"},
    {"Generator", "Generation Distribution", "GenerationDistributionCsv", "Generation_Distribution.csv", "GENERATION_DISTRIBUTION", "P", "Ls", false, "GenerationDistribution"},
    {"Generator", "Reserve Capacity Distribution", "ReserveCapacityDistributionCsv", "ReserveCapacity_Distribution.csv", "RESERVECAPACITY_DISTRIBUTION", "P", "Ls", false, "GenerationReserveDistribution"},
    {"Generator", "Dev Status Definition", "GenDevDefinitionCsv", "GenDevDefintion.csv", "GENERATOR_DEV_DEFINITION", "P", "Ls", false, "GenDevStatus"},
    {"Thermal", "I/O Curve", "IOCurveCsv", "IOCurve.csv", "IOCURVE", "Q2", "Ff", true, "IOCurve, Generator, FuelSwitch, FuelAssignment"},
    {"Thermal", "Bid Curve", "ThermalBidCurveCsv", "Thermal_Unit_Bid_Curve.csv", "THERMAL_BID_CURVE", "P", "Ls", false, "BidCurve"},
    {"Thermal", "Multiple Fuel Options", "GeneratorMultiFuelOptionsCsv", "GeneratorMultiFuelOptions.csv", "GENERATOR_OPTIONAL_FUEL", "Q2", "Ff", false, "GenMultiFuel"},
    {"Thermal", "Maintenance", "GeneratorMaintenanceCsv", "GeneratorMaintenance.csv", "GENERATOR_MAINTENANCE", "Q2", "Ff", false, "GenMaint"},
    {"Thermal", "Bid Pattern", "GeneratorBidPatternCsv", "GeneratorBidPattern.csv", "GENERATOR_MAINTENANCE", "Q2", "Ff", false, "BidModifier"},
    {"Thermal", "Monthly Variable Schedule", "ThermalMonthlyVarScheduleCsv", "MonthlyVarSchedule.csv", "MONTHLYVAR", "Q2", "Ff", true, "MonthlyVariableSchedule"},
    {"Thermal", "Operational Limitation", "ThermalOperationalLimitationCsv", "Thermal_Operational_Limitation.csv", "THERMAL_OPERATIONAL_LIMITATION", "P", "Lf", false, "ThermalOperationConstraint"},
    {"Thermal", "Thermal Plant", "ThermalPlantCsv", "Thermal_Plant.csv", "THERMAL_PLANT", "P", "Ls", false, "ThermalPlant"},
    {"Thermal", "Thermal Plant Assignment", "ThermalPlantAssignmentCsv", "Thermal_Plant_Assignment.csv", "THERMAL_PLANT_ASSIGNMENT", "P", "Ls", false, "ThermalPlantAssignment"},
    {"Thermal", "Start-up Cost", "GeneratorStartupCostCsv", "Generator_Startup_Cost.csv", "GENERATOR_STARTUP_COST", "P", "Ls", false, "GenStartupCost"},
    {"Thermal", "Ramping Rate Penalty", "GeneratorRampingRatePenaltyCsv", "Generator_Ramping_Rate_Penalty.csv", "GENERATOR_RAMPING_RATE_PENALTY", "P", "Ls", false, "RampingRatePenalty"},
    {"Thermal", "Initial Commit Status", "GeneratorInitialCommitStatusCsv", "Generator_Initial_Commit_Status.csv", "GENERATOR_INITIAL_COMMIT_STATUS", "P", "Ls", false, "ThermalInitCommitStatus"},
    {"Hydro", "General Information", "HydroGeneralCsv", "HydroGeneral.csv", "HYDROGENERAL", "Q2", "Ff", false, "Hydro"},
    {"Hydro", "Monthly Variable Schedule", "HydroMonthlyVarScheduleCsv", "HydroMonthlyVarSchedule.csv", "HYDROMONTHLYVAR", "Q1", "Lf", false, "MonthlyVariableSchedule"},
    {"Hydro", "Plant Information", "HydroPlantInfoCsv", "HydroPlantInfo.csv", "HYDROPLANT", "Q2", "Ff", false, "HydroPlant"},
    {"Hydro", "Region Scheduling", "HydroRegionSchedulingCsv", "Hydro_Region_Scheduling.csv", "HYDROREGIONSCHEDULING", "Q2", "Ff", false, "HydroSchedRegion"},
    {"Hydro", "Monthly Scheduling by Daily Pattern", "HydroDailyPatternCsv", "HydroDailyPattern.csv", "", "", "Nf", false, "(hydro curve files)"},
    {"Pumped Storage", "General Information", "PumpedStorageGeneralCsv", "PumpedStorage_General.csv", "PS_GENERAL", "Q2", "Ff", false, "PumpedStorage"},
    {"Pumped Storage", "Plant Information", "PumpedStoragePlantCsv", "PS_Plant.csv", "PS_PLANT", "Q2", "Ff", false, "PumpedStoragePlant"},
    {"Pumped Storage", "Monthly Mode", "PumpedStorageMonthlyModeCsv", "PS_MonthlyMode.csv", "PS_MONTHLYMODE", "Q2", "Ff", false, "[PS Option2 Monthly Mode]"},
    {"Pumped Storage", "Hourly Capacity", "PumpedStorageHourlyCapCsv", "PS_HourlyCap.csv", "PS_HOURLYCAP", "Q2", "Ff", false, "[PS Option2 Hourly Cap]"},
    {"Pumped Storage", "Monthly Variable Schedule", "PumpedStorageMonthlyScheduleCsv", "Pumped_Storage_Monthly_Schedule.csv", "PUMPED_STORAGE_MONTHLY_SCHEDULE", "P", "Ls", false, "MonthlyVariableSchedule"},
    {"Hourly Resource", "General Information", "HourlyResourceGeneralCsv", "HourlyResource_General.csv", "HR_GENERAL", "Q2", "Ff", false, "HourlyResource"},
    {"Hourly Resource", "Monthly Variable Schedule", "HourlyResourceMonthlyScheduleCsv", "Hourly_Resource_Monthly_Schedule.csv", "HOURLY_RESOURCE_MONTHLY_SCHEDULE", "P", "Ls", false, "MonthlyVariableSchedule"},
    {"CSP Storage", "General Information", "CSPStorageGeneralInfoCsv", "CSP_Storage_General_Info.csv", "CSP_STORAGE_GENERAL_INFO", "P", "Ls", false, "EnergyStorage"},
    {"Dispatchable Load PHEV", "General Information", "DispatchableLoadPHEVGeneralInfoCsv", "Dispatchable_Load_PHEV_General_Info.csv", "DISPATCHABLE_LOAD_PHEV_INFO", "P", "Ls", false, "DispatchableLoad_PHEV"},
    {"Compressed Air Energy Storage", "General Information", "CAESGeneralInfoCsv", "Compressed_Air_Energy_Storage_General_Info.csv", "COMPRESSED_AIR_ENERGY_STORAGE", "P", "Ls", false, "CAEStorage"},
    {"Virtual Bid", "General Information", "VirtualBidGeneralInfoCsv", "Virtual_Bid_General_Info.csv", "VIRTUAL_BID_GENERAL_INFO", "P", "Ls", false, "VirtualBid"},
    {"Fuel", "Fuel List", "FuelListCsv", "FuelList.csv", "FUELLIST", "Q2", "Ff", false, "Fuel"},
    {"Fuel", "Monthly Price", "FuelCostMonthlyCsv", "FuelCost_Monthly.csv", "FUELCOST_MONTHLY", "Q2", "Lf", false, "FuelCostSchedule"},
    {"Fuel", "Daily Price", "FuelCostDailyCsv", "FuelCost_Daily.csv", "FUELCOST_DAILY", "Q2", "Ff", false, "FuelCostDaily"},
    {"Fuel", "Fuel Group", "FuelGroupCsv", "FuelGroup.csv", "FUELGROUP", "Q2", "Ff", false, "FuelGroup"},
    {"Emission", "Emission Type", "EmissionTypeCsv", "EmissionType.csv", "EMISSION_TYPE", "Q2", "Ff", false, "EmissionType"},
    {"Emission", "Fuel Emission Rate", "FuelEmissionRateCsv", "FuelEmissionRate.csv", "EMISSION_FUEL", "Q2", "Ff", false, "EmissionFuel"},
    {"Emission", "Unit Emission Rate", "UnitEmissionRateCsv", "UnitEmissionRate.csv", "EMISSION_RATE", "Q2", "Ff", false, "EmissionRateForSingleUnit"},
    {"Emission", "Emission Group", "EmissionGroupCsv", "EmissionGroup.csv", "EMISSION_GROUP", "Q2", "Ff", false, "EmissionGroupDef, EmissionGroup"},
    {"Emission", "Emission Allowance", "EmissionAllowanceCsv", "EmissionAllowance.csv", "EMISSION_ALLOWANCE", "Q2", "Ff", false, "EmissionAllowance"},
    {"Ancillary Service", "AS Bid", "ASBidCsv", "AncillaryService_Bid.csv", "ANCILLARY_SERVICE_BID", "Q2", "Ff", false, "ASBidInfo"},
    {"Ancillary Service", "AS Req by Area/Region/Combined", "ASRequirementCsv", "AS_Requirement_Area_Region.csv", "ANCILLARY_SERVICE_REQUIREMENT", "Q2", "Ff", false, "AreaRegionAS"},
    {"Bus Load", "Bus Load Distribution", "BusLoadDistributionCsv", "Bus_Load_Distribution.csv", "", "H", "Nf", false, "BusLoadDist, PSSELoad"},
    {"Bus Load", "Area Level Load Assignment", "AreaLevelLoadCsv", "AreaLevel_Load.csv", "AREALEVEL_LOAD", "Q2", "Ff", false, "PSSELoad"},
    {"Region", "General Information", "RegionGeneralCsv", "Region_General.csv", "Region_General", "Q2", "Ff", false, "Region"},
    {"Region", "Multi-market Transactions", "MultiMarketTransactionsCsv", "Multi-Market Transactions.csv", "MM_TRANSACTIONS", "Q2", "Ff", false, "TransMultiControlArea"},
    {"Area", "General Information", "AreaGeneralCsv", "Area_General.csv", "Area_General", "Q2", "Ff", false, "LoadArea"},
    {"Area", "Bus Assignment", "LoadAreaBusAssignmentCsv", "LoadArea_Bus.csv", "LOADAREA_BUS_ASSIGNMENT", "Q1", "Lf", false, "Bus, Generator"},
    {"Area", "Load Profile Statistics", "AreaLoadStatisticsCsv", "Area_Load_Statistics.csv", "", "H", "", false, "(export only)"},
    {"Area", "Load Uncertainty Pattern", "AreaLoadUncertaintyPatternCsv", "Area_Load_Uncertainty_Pattern.csv", "", "H", "Nf", false, "LoadAreaLoadPattern"},
    {"Area", "Load Uncertainty Pattern Probability", "AreaLoadUncertaintyPatternProbabilityCsv", "Area_Load_Uncertainty_Pattern_Probability.csv", "", "H", "Nf", false, "LoadAreaLoadPatternProb"},
    {"Combined Areas and Regions", "General Information", "CombinedAreaRegionGeneralCsv", "CombinedAreaRegion_General.csv", "CombinedAreaRegion_General", "Q2", "Ff", false, "CombinedAreaRegion"},
    {"Combined Areas and Regions", "Areas and Regions Assignment", "CombinedAreaRegionAssignmentCsv", "CombinedAreaRegion_Assignment.csv", "CombinedAreaRegion_Assignment", "Q2", "Ff", false, "CombinedAreaRegionDefinition"},
    {"Pricing Zone", "LMP Weighting Factors", "PricingZoneLMPWeightCsv", "LMPWeight_PricingZone.csv", "LMP_WEIGHT_PRIZINGZONE", "Q2", "Ff", false, "Bus, PricingZone"},
    {"Ownership", "Owner Definition", "OwnerDefinitionCsv", "Owner_Definition.csv", "OWNER_DEF", "Q2", "Ff", false, "Owner"},
    {"Ownership", "Generator Ownership", "GeneratorOwnershipCsv", "Owner_Generator.csv", "OWNER_GENERATOR", "Q2", "Ff", false, "Ownership_Gen"},
    {"Ownership", "Branch Ownership", "BranchOwnershipCsv", "Owner_Branch.csv", "OWNER_BRANCH", "Q2", "Ff", false, "Ownership_Branch"},
    {"Ownership", "Bus Load Ownership", "BusLoadOwnershipCsv", "Owner_Bus.csv", "OWNER_LOADBUS", "Q2", "Ff", false, "Ownership_Bus"},
    {"Ownership", "Load Area Ownership", "LoadAreaOwnershipCsv", "Owner_LoadArea.csv", "OWNER_LOADAREA", "Q2", "Ff", false, "Ownership_LoadArea"},
    {"Ownership", "Interface Ownership", "InterfaceOwnershipCsv", "Owner_Interface.csv", "OWNER_INTERFACE", "Q2", "Ff", false, "Ownership_Interface"},
    {"Ownership", "Nomogram Ownership", "NomogramOwnershipCsv", "Owner_Nomogram.csv", "OWNER_NOMOGRAM", "Q2", "Ff", false, "Ownership_Nomogram"},
    {"Bus", "General", "BusGeneralCsv", "Bus.csv", "BUS_GENERAL", "P", "Ls", false, "Bus"},
    {"Bus", "Bus Coordinate", "BusCoordinateCsv", "Bus_GIS.csv", "BUS_GIS", "Q2", "Fs", false, "Bus"},
    {"Branch", "General", "BranchXABCCsv", "Branch.csv", "BRANCH", "Q1", "Lf", false, "Branch"},
    {"Branch", "Scheduling", "TransmissionSchedulingCsv", "TransmissionScheduling.csv", "TRANSMISSION_SCHEDULING", "Q2", "Ff", false, "BranchMER"},
    {"Branch", "Forced Outage", "TransmissionForcedOutageCsv", "Transmission Forced Outage.csv", "TRANSMISSION_FORCED_OUTAGE", "Q2", "Ff", false, "ForcedOutage_Trans, ForcedOutage_Trans_Branches"},
    {"Branch", "Rating", "BranchRatingCsv", "Branch_Rating.csv", "BRANCH_RATING", "P", "Ls", false, "Branch"},
    {"Branch", "Group Definition", "BranchGroupDefinitionCsv", "Branch_Group_Definition.csv", "BRANCH_GROUP_DEFINITION", "P", "Ls", false, "BranchGroup"},
    {"Branch", "Two Terminal DC Loss Function", "DCLossFunctionCsv", "DC_Loss_Function.csv", "DC_LOSS_FUNCTION", "P", "Ls", false, "TwoTerminalDCLossFunction"},
    {"Interface", "General Information", "InterfaceGeneralCsv", "InterfaceGeneral.csv", "INTERFACE_GENERAL", "Q2", "Ff", false, "Interface"},
    {"Interface", "Branch Assignment", "InterfaceBranchAssignmentCsv", "InterfaceBranchAssignment.csv", "INTERFACEBRANCHASSIGNMENT", "Q2", "Ff", false, "InterfaceBranches, Interface, InterfaceLimitMonthly"},
    {"Interface", "Monthly Limit", "InterfaceLimitMonthlyCsv", "InterfaceLimitMonthly.csv", "INTERFACELIMITSCHEDULE_MONTHLY", "Q2", "Ff", false, "InterfaceLimitMonthly"},
    {"Interface", "Hourly Limit", "InterfaceLimitHourlyCsv", "InterfaceLimitHourly.csv", "INTERFACELIMITSCHEDULE_HOURLY", "Q2", "Ff", false, "InterfaceLimitHourly"},
    {"Interface", "Transition Rate", "InterfaceTransitionRateCsv", "Interface_Transition_Rate.csv", "", "H", "Nf", false, "InterfaceTransitionRate"},
    {"Interface", "Ramping Rate", "InterfaceRampingCsv", "InterfaceRamping.csv", "INTERFACE_RAMPING", "Q2", "Ff", false, "InterfaceRampingRate"},
    {"Nomogram", "General Information", "NomogramGeneralCsv", "Nomogram_General.csv", "NOMOGRAM_GENERAL", "Q1", "Lf", false, "NomogramList"},
    {"Nomogram", "Items and Coefficients", "NomogramDefinitionCsv", "Nomogram_Definition.csv", "NOMOGRAM", "Q1", "Lf", false, "NomogramDef"},
    {"Contingency", "General Information", "ContingencyNameCsv", "ContingencyName.csv", "CONTINGENCY_NAME", "Q2", "Ff", false, "Contingency"},
    {"Contingency", "Branch Outage Definition", "BranchOutageDefinitionCsv", "BranchOutageDefinition.csv", "CONTINGENCY", "Q2", "Ff", true, "ContingencyDefinition"},
    {"Contingency", "Generator Outage Definition", "GeneratorOutageDefinitionCsv", "GeneratorOutageDefinition.csv", "GENERATOR_OUTAGE_DEFINITION", "Q2", "Ff", true, "ContingencyDefinition"},
    {"Contingency", "Bus Loads Outage Definition", "LoadOutageDefinitionCsv", "LoadOutageDefinition.csv", "LOAD_OUTAGE_DEFINITION", "Q2", "Ff", true, "ContingencyDefinition"},
    {"Contingency", "Monitored Lines", "ContingencyMonitoredLinesCsv", "ContingencyMonitoredLines.csv", "CONTINGENCY_MONITOR_LINES", "Q2", "Ff", true, "ContingencyCheckLines"},
    {"Contingency", "Monitored Interfaces", "ContingencyMonitoredInterfacesCsv", "ContingencyMonitoredInterfaces.csv", "CONTINGENCY_MONITOR_INTERFACES", "Q2", "Ff", true, "ContingencyCheckLines"},
    {"Contingency", "Generator Substitute Bus List", "GeneratorSubstituteBusListCsv", "GeneratorSubstituteBusList.csv", "GENERATOR_OUTAGE_BUSLIST", "Q2", "Ff", true, "ContingencyBusList"},
    {"Contingency", "N-1 Contingency", "N1ContingencyCsv", "N-1_Contingency_Constraint.csv", "CONTINGENCY_N_1", "Q2", "Ff", false, "Contingency, ContingencyDefinition, ContingencyCheckLines"},
    {"Wheeling Charge", "General Information", "WheelingChargeGeneralCsv", "WheelingChargeGeneral.csv", "WHEELINGCHARGE_GENERAL", "Q2", "Ff", false, "WheelingCharge"},
    {"Wheeling Charge", "Areas/Regions Assignment", "WheelingChargeAssignmentCsv", "WheelingChargeAssignment.csv", "WHEELINGCHARGE_ASSIGNMENT", "Q2", "Ff", false, "WheelingChargeDefinition"},
    {"Congestion Revenue Rights (CRR)", "Definition", "CRR_GeneralCsv", "CRR_General.csv", "CRR_DEFINITION", "Q2", "Ff", false, "FTR"},
    {"Congestion Revenue Rights (CRR)", "Source & Sink Pair", "CRRPairCsv", "CRR_SourceSink_Pair.csv", "CRR_SOURCESINK_PAIR", "Q2", "Ff", false, "FTR_Element"},
    {"Congestion Revenue Rights (CRR)", "Source & Sink APNode List", "CRRSourceSinkListCsv", "CRR_PNodeList.csv", "CRR_SOURCESINK_LIST", "Q2", "Ff", false, "FTR_Source, FTR_Sink"},
    {"Congestion Revenue Rights (CRR)", "Source & Sink APNode Definition", "CRRDefCsv", "CRR_SourceSink_Definition.csv", "CRR_SOURCESINK_DEFINITION", "Q2", "Ff", false, "FTR_Source_Element, FTR_Sink_Element"},
    {"Congestion Revenue Rights (CRR)", "Update Source & Sink APNode Definition", "CRRDefUpdateCsv", "CRR_SourceSink_Definition_Update.csv", "", "", "Nf", false, "FTR_Source, FTR_Sink, FTR_Source_Element, FTR_Sink_Element"},
    {"Miscellaneous", "Area/Region Loss Monitor", "LossMonitorCsv", "LossMonitor.csv", "LOSS_MONITOR", "Q2", "Ff", false, "LossInterface"},
    {"Miscellaneous", "Post-contingency Events", "PostContingencyEventsCsv", "PostContingencyEvents.csv", "POSTCONTEVENT", "Q2", "Ff", false, "PostContingency, PostContingencyCircuits, PostContingencyUnits"},
    {"Miscellaneous", "Holiday Definition", "HolidayDefinitionCsv", "Holiday_Definition.csv", "HOLIDAY_DEFINITION", "Q1", "Ff", false, "Holiday"},
    {"Miscellaneous", "Conditional Constraint", "ConditionalConstraintCsv", "Conditional_Constraint.csv", "", "H", "Nf", false, "ConditionalConstraint"},
    {"Miscellaneous", "EEI Format Data", "EEIFormatDataCsv", "EEI_Format_Data.csv", "", "H", "Ns", false, "(load data files)"},
    {"Miscellaneous", "GSF Record Time", "GSFRecordTimeCsv", "GSF_Record_Time.csv", "GSF_RECORD_TIME", "P", "Ls", false, "GSFRecordTime"},
    {"Temporal Data", "*", "TemporalDataCsv", "Temporal_Data-", "TEMPORAL_DATA", "P", "Ls", false, "Temporal_Data"},
};

// The items each category lists, in list order.
struct CategoryItems {
    // Has to equal the category text of kRows, because Items finds a list by this name and Find
    // uses Items to check the items of a "*" row.
    std::string category;
    // The texts offered under the category. An item listed here needs its own row in kRows, or a
    // "*" row for the category, before Find returns an entry for it; the dashes from CrrSeparator
    // have neither and so lead to nullptr.
    std::vector<std::string> items;
};

// Gives the item lists, built at the first call and kept for the rest of the program. They serve
// two ends: what is offered under a category, and which items a "*" row accepts. Adding a Temporal
// Data item here is therefore enough to make Find accept it, while an item of another category
// needs a row in kRows as well.
const std::vector<CategoryItems>& ItemLists() {
    static const std::vector<CategoryItems> lists = {
        {"Generator", {"General Information", "Transition Rate", "Capacity Deration", "Generation Distribution", "Reserve Capacity Distribution", "Dev Status Definition"}},
        {"Thermal", {"I/O Curve", "Bid Curve", "Multiple Fuel Options", "Maintenance", "Bid Pattern", "Monthly Variable Schedule", "Operational Limitation", "Thermal Plant", "Thermal Plant Assignment", "Start-up Cost", "Ramping Rate Penalty", "Initial Commit Status"}},
        {"Hydro", {"General Information", "Monthly Variable Schedule", "Plant Information", "Region Scheduling", "Monthly Scheduling by Daily Pattern"}},
        {"Pumped Storage", {"General Information", "Plant Information", "Monthly Mode", "Hourly Capacity", "Monthly Variable Schedule"}},
        {"Hourly Resource", {"General Information", "Monthly Variable Schedule"}},
        {"CSP Storage", {"General Information"}},
        {"Dispatchable Load PHEV", {"General Information"}},
        {"Compressed Air Energy Storage", {"General Information"}},
        {"Virtual Bid", {"General Information"}},
        {"Fuel", {"Fuel List", "Monthly Price", "Daily Price", "Fuel Group"}},
        {"Emission", {"Emission Type", "Fuel Emission Rate", "Unit Emission Rate", "Emission Group", "Emission Allowance"}},
        {"Ancillary Service", {"AS Bid", "AS Req by Area/Region/Combined"}},
        {"Bus Load", {"Bus Load Distribution", "Area Level Load Assignment"}},
        {"Region", {"General Information", "Multi-market Transactions"}},
        {"Area", {"General Information", "Bus Assignment", "Load Profile Statistics", "Load Uncertainty Pattern", "Load Uncertainty Pattern Probability"}},
        {"Combined Areas and Regions", {"General Information", "Areas and Regions Assignment"}},
        {"Pricing Zone", {"LMP Weighting Factors"}},
        {"Ownership", {"Owner Definition", "Generator Ownership", "Branch Ownership", "Bus Load Ownership", "Load Area Ownership", "Interface Ownership", "Nomogram Ownership"}},
        {"Bus", {"General", "Bus Coordinate"}},
        {"Branch", {"General", "Scheduling", "Forced Outage", "Rating", "Group Definition", "Two Terminal DC Loss Function"}},
        {"Interface", {"General Information", "Branch Assignment", "Monthly Limit", "Hourly Limit", "Transition Rate", "Ramping Rate"}},
        {"Nomogram", {"General Information", "Items and Coefficients"}},
        {"Contingency", {"General Information", "Branch Outage Definition", "Generator Outage Definition", "Bus Loads Outage Definition", "Monitored Lines", "Monitored Interfaces", "Generator Substitute Bus List", "N-1 Contingency"}},
        {"Wheeling Charge", {"General Information", "Areas/Regions Assignment"}},
        {"Congestion Revenue Rights (CRR)", {"Definition", "Source & Sink Pair", "Source & Sink APNode List", "Source & Sink APNode Definition", CrrSeparator(), "Update Source & Sink APNode Definition"}},
        {"Miscellaneous", {"Area/Region Loss Monitor", "Post-contingency Events", "Post-contingency Events - PSS/E", "Holiday Definition", "Conditional Constraint", "EEI Format Data", "GSF Record Time"}},
        {"Temporal Data", {"All", "Generator", "Branch", "Interface", "Contingency", "Nomogram", "Area", "Region", "Combined Areas and Regions", "Fuel", "Wheeling Charge"}},
    };
    // A reference to the static, so it stays valid after the call; Items copies from it.
    return lists;
}

// An explanatory text for one item. Category and item together form the key, since the same item
// name occurs in several categories.
struct Note {
    const char* category;
    const char* item;
    const char* text;
};

// Items without an explanation simply have no line here. Under Temporal Data the key is the real
// item, such as "Area", and not the "*" of kRows, because the lookup compares the item text
// exactly. Line ends inside the texts are written as "\r\n".
const Note kNotes[] = {
    {"Generator", "General Information", "- Please do not change 'GeneratorKey', 'Bus ID', 'Bus Name', 'Bus KV', 'Area Name', 'Region Name' and 'Unit ID' fields in each row! They are for your informaiton only.\r\n\r\n- Area and Region should be defined and generators should be assigned to areas before this table is exported.\r\n\r\n- 'Generator TypeID: 1-Thermal, 2-Hydro, 3-Pumped Storage, 4-Hourly Resource, 5-CSP Storage, 6-Dispatchable Load (PHEV), 8-Compressed Air Energy Storage'. SubType is for information only.\r\n"},
    {"Generator", "Generation Distribution", "- Total ratios must be 1.0.\r\n- Area is specified by area name.\r\n- Bus is specified by bus number.\r\n"},
    {"Generator", "Reserve Capacity Distribution", "- Total ratios must less than or equal to 1.0.\r\n- Area is specified by area name.\r\n- Region is specified by region name.\r\n"},
    {"Thermal", "Operational Limitation", "DataType:\r\n 1 - Maximum number of startup\r\n 2 - Maximum total energy\r\n 3 - Maximum number of committed hour\r\n\r\nTimePeriod:\r\n D - Day\r\n M - Month\r\n Y - Year\r\n"},
    {"Thermal", "Initial Commit Status", "InitialCommitStatus:\r\n NO   - Not committed\r\n YES - Committed\r\n\r\nInitialAccumulateCommitHours:\r\n  - Accumulated not committed hours\r\n  - Or accumulated committed hours\r\n"},
    {"Virtual Bid", "General Information", "- 'VBType' decides the type of virtual bid.\r\n    1-Supply Bid\r\n    2-Demand Bid\r\n\r\n- 'CAPn' represents the capacity of block n.\r\n\r\n- 'PRICEn' represents the price of block n.\r\n\r\n- Block prices of supply bid must be monotonically increase.\r\n\r\n- Block prices of demand bid must be monotonically decrease.\r\n\r\n- Adding new or deleting existing virtual bid unit cannot be processed here.\r\n\r\n"},
    {"Area", "Load Profile Statistics", "Reference Year is used for created."},
    {"Area", "Bus Assignment", "Note 1: BusID is used the indentifier for importing data. Name, BaseKV and Region are listed for information only.\r\nNote 2: By default, generators will be assigned to Load Areas based on their buses."},
    {"Branch", "General", "Note 1: To add a new Branch for import, set BranchID = 0. All new branches should be placed after all exiting branches.\r\n\r\nNote 2: For an exisitng Branch, only BranchID is used as the indentifier for importing branches. FromBusName, FromBusID, ToBusName, ToBusID, and CKT are displayed only for your information.\r\n\r\nNote 3: This table is used to modify the parameters of existing branches. To add or delete a branch, please do it through Edit|Network|Branch dialog.\r\n\r\nNote 4: Cost is in $/Degree for Phase Shiters or $/MW for DC lines.\r\n\r\n"},
    {"Branch", "Rating", "- The function only provides modification for branch winter and summer rating .\r\n- No branch can be added or removed here."},
    {"Branch", "Group Definition", "- Branch group is defined as a group of branches.\r\n"},
    {"Nomogram", "General Information", "- Deleting a nomogram only can be done through GUI, not from import/export.\r\n\r\n- Nomogram Name should be not longer than 50 characters"},
    {"Nomogram", "Items and Coefficients", "- Adding or deleting nomograms must be done through GUI. Export/Import functions only take care of nomogram definition.\r\n\r\n- 'ItemTypeID' must be 0 for generator, 1 for interface, 2 for bus load, 3 for area load. 'ItemName' must match the actual name of a generator or an interface."},
    {"Temporal Data", "Area", "- Two new types for area load change.\r\n\r\n- (1) AREA_LOAD_ADDER, used for absolute load adder (MWs).\r\n\r\n- (2) AREA_LOAD_MULTIPLIER, used for load percentage multiplier.\r\n\r\n- The formula is newAreaLoad = OldAreaLoad * LoadMultiplier + LoadAdder.\r\n\r\n"},
};

}  // namespace

// The row of 32 dashes that divides the category list into groups. It has no item list and no
// entry, so choosing it yields an empty list from Items and nullptr from Find. Being a
// function-local static, the string exists whenever another initializer asks for it.
const std::string& CategorySeparator() {
    static const std::string s(32, '-');
    return s;
}

// The row of 39 dashes set before the last item of the Congestion Revenue Rights list. It is
// longer than CategorySeparator, so the two are different texts, and code that tells separators
// from real items has to compare with the right one.
const std::string& CrrSeparator() {
    static const std::string s(39, '-');
    return s;
}

// Derives the name from the kind by cutting a trailing "Csv": "FuelListCsv" gives "FuelList". A
// kind with another ending comes back whole. The result is not a key: FindKind and the
// registration calls need the full kind.
std::string CatalogueEntry::Name() const {
    std::string name = kind;
    // The length test has to come first. For a shorter text the subtraction would wrap round to a
    // huge position and compare would throw. A kind that is just "Csv" is left alone rather than
    // cut to nothing.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "Csv") == 0) name.resize(name.size() - 3);
    return name;
}

// Builds the file name to propose for an import or export. The item text counts only for a "*"
// entry: "Temporal_Data-" with "Area" gives "Temporal_Data-Area.csv". For other entries it is
// ignored, so their readers and writers can pass the entry's own item.
std::string CatalogueEntry::ProposedFile(const std::string& itemText, bool forReader) const {
    // A "*" entry needs the item the user chose. Its own item field would put the star into the
    // name and give "Temporal_Data-*.csv".
    std::string name = item == "*" ? file + itemText + ".csv" : file;
    // Only the import side drops the extension, and only for entries marked so:
    // "GeneratorList.csv" becomes "GeneratorList" for the reader. The match is case-sensitive, and
    // the length test guards the subtraction as in Name.
    if (forReader && readerDropsExtension && name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0)
        name.resize(name.size() - 4);
    // Just a name, without a folder.
    return name;
}

// Fills the entries in the order of kRows and then the category list. No reader or writer is
// attached yet; registration looks entries up by kind, so the entries have to exist before it
// starts.
Catalogue::Catalogue() {
    for (const Row& r : kRows) {
        // A fresh entry for each row. Fields that no row supplies, such as listed and
        // linesSkipped, keep the defaults of CatalogueEntry.
        CatalogueEntry e;
        e.category = r.category;
        e.item = r.item;
        e.kind = r.kind;
        e.file = r.file;
        e.keyword = r.keyword;
        e.written = r.written;
        e.read = r.read;
        e.readerDropsExtension = r.readerDropsExtension;
        e.tables = r.tables;
        // The entry is moved from here, so the test that follows reads the kind from the row and
        // not from e.
        m_entries.push_back(std::move(e));
        // The dispatch also knows Contingency Ownership, between Interface
        // and Nomogram Ownership; the item list does not offer it.
        if (std::string(r.kind) == "InterfaceOwnershipCsv") {
            // Added right after the Interface Ownership entry, which puts it before Nomogram
            // Ownership, whose row comes next. It sits outside kRows because a row has no column
            // for listed.
            CatalogueEntry c;
            c.category = "Ownership";
            c.item = "Contingency Ownership";
            // Registration and FindKind treat this kind like one from the table.
            c.kind = "ContingencyOwnershipCsv";
            c.file = "Owner_Contingency.csv";
            c.keyword = "OWNER_CONTINGENCY";
            c.written = "Q2";
            c.read = "Ff";
            c.tables = "Ownership_Contingency";
            // Only a mark for whoever shows the entries. Find and FindKind do not test it, so
            // asking for category "Ownership" with item "Contingency Ownership" still returns this
            // entry although ItemLists leaves the item out.
            c.listed = false;
            m_entries.push_back(std::move(c));
        }
    }
    // The categories in the order they are shown, with the separator standing four times between
    // groups. Each real category also has a list in ItemLists under the same spelling; a name
    // added only here would show an empty item list.
    m_categories = {"Generator",     "Thermal",           "Hydro",
                    "Pumped Storage", "Hourly Resource",  "CSP Storage",
                    "Dispatchable Load PHEV", "Compressed Air Energy Storage", "Virtual Bid",
                    CategorySeparator(), "Fuel", "Emission", "Ancillary Service", "Bus Load",
                    CategorySeparator(), "Region", "Area", "Combined Areas and Regions", "Pricing Zone", "Ownership",
                    CategorySeparator(), "Bus", "Branch", "Interface", "Nomogram", "Contingency", "Wheeling Charge",
                    "Congestion Revenue Rights (CRR)", CategorySeparator(), "Miscellaneous", "Temporal Data"};
}

// Returns a copy of the category's items in display order. The list may contain a separator, so a
// caller should not take each text in it for something that can be exchanged.
std::vector<std::string> Catalogue::Items(const std::string& category) const {
    for (const auto& list : ItemLists())
        if (list.category == category) return list.items;
    // Reached for a separator or an unknown category. An empty list is the answer, not an error.
    return {};
}

// Looks up the explanation for an item by exact category and item, with no special treatment of
// "*". Inside the class the name Note means this method, so the loop variable is declared with
// auto instead of the struct's name.
std::string Catalogue::Note(const std::string& category, const std::string& item) const {
    for (const auto& n : kNotes)
        if (category == n.category && item == n.item) return n.text;
    // An empty text means there is nothing to explain, which is the case for many items.
    return {};
}

// Finds the entry for a chosen category and item, or nullptr when the choice starts no exchange. A
// row's own item must match exactly; a "*" row takes a non-empty item that its category lists. The
// pointer refers to an element of m_entries, so it is usable only while the catalogue exists and
// its entries stay in place.
const CatalogueEntry* Catalogue::Find(const std::string& category, const std::string& item) const {
    for (const auto& e : m_entries)
        if (e.category == category && (e.item == item || (e.item == "*" && !item.empty()))) {
            // A "*" row matches by category alone, so the item still has to be checked. Under
            // Temporal Data, "Fuel" is listed and finds the entry, while "Hydro" is not and gives
            // nullptr. The literal text "*" is refused here too, as it is in no list.
            if (e.item == "*") {
                // Items returns by value. The copy is kept in a variable so that begin and end
                // belong to the same vector; calling Items twice inside the search would mix
                // iterators of two vectors.
                const auto items = Items(category);
                if (std::find(items.begin(), items.end(), item) == items.end()) return nullptr;
            }
            // For a "*" row the same entry comes back whichever item was asked for. The caller has
            // to keep the item text and pass it on to StartImport or StartExport, since the entry
            // does not remember it.
            return &e;
        }
    // Separators and items without a row end here, so callers must test the result before using
    // it.
    return nullptr;
}

// Finds an entry by its full kind, "FuelListCsv" and not "FuelList". Items and the listed mark
// play no part, so entries the dialog does not offer are found as well. An unknown kind gives
// nullptr, unlike Entry, which throws.
const CatalogueEntry* Catalogue::FindKind(const std::string& kind) const {
    for (const auto& e : m_entries)
        if (e.kind == kind) return &e;
    return nullptr;
}

// The changeable counterpart of FindKind, used by registration. It returns a reference and
// therefore cannot report an unknown kind by its result.
CatalogueEntry& Catalogue::Entry(const std::string& kind) {
    for (auto& e : m_entries)
        if (e.kind == kind) return e;
    // A kind registered without a row is a programming error, such as a misspelt name. When thrown
    // during the first ExchangeCatalogue call, it leaves that static uninitialized, and the next
    // call builds the catalogue again from the start.
    throw std::logic_error("no exchange kind " + kind + " in the catalogue");
}

// Attaches the import function to the kind's entry and, if given, the number of lines before the
// records. Registering the same kind again replaces the earlier function. Throws through Entry
// when the kind is unknown.
void Catalogue::RegisterReader(const std::string& kind, Exchange reader, int linesSkipped) {
    CatalogueEntry& e = Entry(kind);
    e.reader = std::move(reader);
    // Zero is a real count and is stored; a negative value leaves the entry's present count.
    // AreaLevelLoadCsv registers 8, and its import separately sets skipLines to 8. Nothing here
    // ties the two numbers together, so a changed file layout means changing both.
    if (linesSkipped >= 0) e.linesSkipped = linesSkipped;
}

// Attaches the export function. A kind with a written code but no call to this keeps an empty
// writer, and StartExport answers with the message box.
void Catalogue::RegisterWriter(const std::string& kind, Exchange writer) { Entry(kind).writer = std::move(writer); }

// The one shared catalogue. The language guarantees that concurrent first callers wait until the
// initializer has finished, and afterwards only const access is given, so readers and writers
// cannot be changed through it.
const Catalogue& ExchangeCatalogue() {
    static const Catalogue catalogue = [] {
        // The constructor has made the entries by now. The registration functions have to work on
        // the catalogue passed to them: calling ExchangeCatalogue from inside one would enter the
        // initialization of the same static again, which is undefined behaviour.
        Catalogue c;
        RegisterUnitKinds(c);
        RegisterNetworkKinds(c);
        RegisterConstraintKinds(c);
        // Takes no catalogue, so what it registers is kept elsewhere. Its place in this
        // initializer means it has run before a caller receives the catalogue.
        RegisterStoredColumns();
        return c;
    }();
    return catalogue;
}

namespace {

// Tells the user that the item has no reader or writer and reports this as an outcome of its own.
// Outcome::Nothing, by contrast, is returned without a box. The item text is shown, not the
// entry's item, which could be "*".
Outcome NotAvailable(ExchangeEnv& env, const std::string& item) {
    env.prompt.MessageBox(item + " is not available in this build.", app::MsgButtons::OK, app::MsgIcon::Exclamation);
    return Outcome::NotAvailable;
}

}  // namespace

// Runs the import of an entry. The checks go from cheap to binding: is there an import at all, is
// there a reader, can the case be held. The case is thus never held for an entry that could not be
// imported anyway. The item text goes to the reader unchanged, because a "*" entry depends on it.
Outcome StartImport(ExchangeEnv& env, const CatalogueEntry& entry, const std::string& item) {
    // Comes before the reader test, so an export-only kind such as AreaLoadStatisticsCsv ends
    // silently instead of being announced as not available.
    if (entry.read.empty()) return Outcome::Nothing;
    if (!entry.reader) return NotAvailable(env, item);
    // A case that a running study or another program holds is not changed;
    // one that is free is held until the import ends, so no study starts on
    // it meanwhile.
    CaseHold hold;
    // The refusal text lives only inside this if, while hold is declared outside it and so lasts
    // until the function returns. Moving hold into the condition would end its life before the
    // reader runs.
    if (std::string refusal; !hold.TakeIfThere(env.db.Path(), "TQ importing into the case", "The import", refusal)) {
        env.prompt.MessageBox(refusal, app::MsgButtons::OK, app::MsgIcon::Critical);
        // The reader has not been called and env.kind has not been touched, so nothing needs
        // undoing.
        return Outcome::Failed;
    }
    // The kind's value rules hold for this import only.
    struct KindScope {
        // A reference, so that the destructor restores the caller's environment and not a copy of
        // it.
        ExchangeEnv& env;
        // The kind that was set on entry, not necessarily empty. Restoring it keeps an import
        // started from within another from wiping out the outer one's kind.
        std::string before;
        // Being a destructor, it runs on a normal return and also when an exception from the
        // reader passes through. As scope is declared after hold, the kind is put back before hold
        // is destroyed.
        ~KindScope() { env.kind = before; }
    } scope{env, env.kind};
    // Has to follow the creation of scope, which copies the old kind; set earlier, the new kind
    // would be saved and later restored as if it were the old one.
    env.kind = entry.kind;
    // The outcome is formed while the case is still held and the kind still set; the clean-up of
    // scope and hold follows.
    return entry.reader(env, entry, item);
}

// Runs the export of an entry with the same first two checks as StartImport. It neither holds the
// case nor sets env.kind, so a writer that needs the kind has to take it from the entry it
// receives.
Outcome StartExport(ExchangeEnv& env, const CatalogueEntry& entry, const std::string& item) {
    // Ends silently for kinds that can only be imported, such as HydroDailyPatternCsv.
    if (entry.written.empty()) return Outcome::Nothing;
    if (!entry.writer) return NotAvailable(env, item);
    // The item is passed beside the entry so that one writer can serve the items of a "*" entry:
    // for Temporal Data it is the only sign of whether "Branch" or "Fuel" was chosen.
    return entry.writer(env, entry, item);
}

}  // namespace tq::csvx
