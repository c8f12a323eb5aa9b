// TQData, the central data object of the engine: the simulation clock, the
// control block with every parameter, the element tables, the network and
// solver state and three pools of worker threads. The loaders fill the main
// object, the time loops advance its clock, and the pipeline runs copies of
// it as stages.
//
// A stage copy (operator=) receives everything in TQDataState; what TQData
// adds on top (identity, worker pools, solver contexts, per-object working
// state) stays with each object.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/RandomGenerator.h"
#include "engine/core/DailyUpdateState.h"
#include "engine/core/LimitViolation.h"
#include "engine/core/LoopState.h"
#include "engine/core/LineFlowTask.h"
#include "engine/core/TQControl.h"
#include "engine/dispatch/ASSchedule.h"
#include "engine/dispatch/CommitmentRecords.h"
#include "engine/dispatch/DispatchRecords.h"
#include "engine/elements/BusLoad.h"
#include "engine/elements/BusLoadDistribution.h"
#include "engine/elements/CombinedAreaRegion.h"
#include "engine/elements/LoadArea.h"
#include "engine/elements/OwnerRecord.h"
#include "engine/elements/PricingZone.h"
#include "engine/elements/PSSELoadRecord.h"
#include "engine/elements/Region.h"
#include "engine/elements/ShapeRecord.h"
#include "engine/elements/BidModifier.h"
#include "engine/elements/ASOffer.h"
#include "engine/elements/ASRequirement.h"
#include "engine/elements/CAESUnit.h"
#include "engine/elements/DispatchLoadPHEVUnit.h"
#include "engine/elements/EmissionData.h"
#include "engine/elements/EnergyStorageUnit.h"
#include "engine/elements/HourlyResourceUnit.h"
#include "engine/elements/HydroCurve.h"
#include "engine/elements/HydroUnit.h"
#include "engine/elements/MCCorrelation.h"
#include "engine/elements/PSPlant.h"
#include "engine/elements/PumpedStorageUnit.h"
#include "engine/readers/VirtualBidUnit.h"
#include "engine/elements/Fuel.h"
#include "engine/elements/Generator.h"
#include "engine/elements/ThermalPlant.h"
#include "engine/elements/ThermalUnit.h"
#include "engine/network/Branch.h"
#include "engine/network/BranchOutages.h"
#include "engine/output/ResultFileHandles.h"
#include "engine/network/Bus.h"
#include "engine/network/Contingency.h"
#include "engine/network/LossModel.h"
#include "engine/network/NetworkData.h"
#include "engine/pipeline/MultiPeriodState.h"
#include "engine/elements/ConditionalConstraintTerm.h"
#include "engine/elements/Interface.h"
#include "engine/elements/InternalTransaction.h"
#include "engine/elements/MultiMarketTransaction.h"
#include "engine/elements/Nomogram.h"
#include "engine/elements/PostContingencyEvent.h"
#include "engine/elements/WheelingCharge.h"
#include "engine/elements/hourly/HourlyRunState.h"

class TeamWorker;
using PoolWorker = TeamWorker;
class ThreadTeam;
class EngineInstances;
class LoopSteps;
class EmissionIterationSteps;
class PipelineService;
class WorkerPool;
class XALP;
class RunFiles;
class TQOutputAccumulator;
class NetworkOfHour;
struct KeptFlowSums;
struct SecurityLoopLists;

// Element tables: each table keeps its count, its record vector, the smallest
// and largest database key, and a key-to-index table (index = key - smallest
// key; -1 for an unused key). Fills the last three from the keys of the
// records in table order. False when a key repeats (the first one keeps it).
bool BuildKeyIndex(const std::vector<int>& keys, int& minKey, int& maxKey, std::vector<int>& keyIndex);
// Position of the record of `key`, or -1.
int LookupKeyIndex(int key, int minKey, int maxKey, const std::vector<int>& keyIndex);

// A unit whose results the unit files and the commitment status file carry:
// in service during the study (commissioned by its end, not retired before its
// start) with "Save All To Binary" (parameter 1105) or its own SaveToBinary.
inline bool IsRecordedUnit(const ::TQControl& control, const Generator& unit) {
    if (!control.m_saveAllToBinary && !unit.SaveToBinary) return false;
    const auto earlier = [](const OleDateTime& a, const OleDateTime& b) {
        return a.IsValid() && b.IsValid() && a < b;  // a date that is not valid limits nothing
    };
    return !earlier(control.m_endDate.ToOleDateTime(), unit.CommissionDate) &&
           !earlier(unit.RetirementDate, control.m_startDate.ToOleDateTime());
}

// Arguments of the single-hour post-contingency analysis (run mode 1).
struct PostContingencyRequest {
    int m_hourOfYear = 0;
    int m_year = 0;
    int m_rating = 0;                 // 1 RateA, 2 RateB, 3 RateC
    float m_ratingMultiplier = 0.0f;
    float m_overloadThreshold = 0.0f; // percent
    int m_genValuesPerHour = 0;       // floats per generator hour of the hourly result file
    int m_areaValuesPerHour = 0;      // floats per area hour
    std::string m_detailsFile;        // "Post-Contingency Results Details.csv"
    std::string m_summaryFile;        // "Post-Contingency Results Summary.csv"
    std::string m_resultFile;         // "PostContResults.bin"
};

// Arguments of the single-hour DC power flow (run mode 3).
struct SingleHourFlowRequest {
    int m_hourOfYear = 0;
    int m_year = 0;
    int m_generatorResultArg = 0;     // for reading the hourly generator results
    int m_areaResultArg = 0;          // for reading the hourly area results
};

// What a stage copy receives from its source.
class TQDataState {
public:
    // ---- Clock ----
    int m_trial = 1;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_hour = 0;                         // 1 to 24
    int m_hourOfRun = 0;                    // hours since the study start (hourly update)
    double m_systemReserveObligation = 0.0; // sum of the regions' obligations (hourly update)
    std::string m_trialLoadPattern;         // load pattern drawn for the trial (Monte Carlo load model 1)
    float m_periodAccumulator = 0.0f;       // the dispatch's period sum, restarted every parameter-102 days
    CalendarDate m_periodStartDate;         // and its period start
    bool m_isPeakHour = false;              // the clock's hour lies in an on-peak window (not a holiday)
    double m_systemLoad = 0.0;              // system load of the hour, MW (reserve-obligation step)

    // ---- Look-ahead year (yearly update with the look-ahead logic): hours
    //      of the year from 0; class of each hour of each day 1 valley, 2
    //      shoulder, 3 peak ----
    std::vector<float> m_yearSystemLoad;
    std::vector<float> m_yearNetLoad;
    std::vector<float> m_yearHydroOutput;
    std::vector<float> m_yearStorageOutput;
    std::vector<float> m_yearResourceOutput;
    std::vector<std::array<int, 24>> m_hourClass;

    // ---- Services ----
    ::TQControl TQControl;
    RandomGenerator m_randomGenerator;      // the object's 15-bit generator

    // ---- Injection buses ----
    int m_injectionBusCount = 0;
    std::vector<int> m_injectionBuses;

    // ---- Element counts (the readers fill each table with its records,
    //      smallest and largest key and key-to-index table) ----
    int m_thermalCount = 0;
    int m_hydroCount = 0;
    int m_hydroCurveCount = 0;
    int m_psUnitCount = 0;
    int m_psPlantCount = 0;
    int m_thermalPlantCount = 0;
    int m_hourlyResourceCount = 0;
    int m_energyStorageCount = 0;
    int m_phevLoadCount = 0;
    int m_caesCount = 0;
    int m_virtualBidCount = 0;
    int m_shapeCount = 0;
    int m_externalGenCount = 0;
    int m_contingencyCount = 0;
    int m_combinedAreaRegionCount = 0;
    int m_regionCount = 0;
    int m_loadAreaCount = 0;
    int m_pricingZoneCount = 0;
    int m_ownerCount = 0;
    int m_transactionCount = 0;
    int m_busCount = 0;
    int m_branchCount = 0;
    int m_interfaceCount = 0;
    int m_nomogramCount = 0;

    // ---- Unit options ----
    int m_psOption = 3;                     // parameter 53
    int m_hydroSolverCount = 0;             // hydro re-dispatch problems solved by this object
    bool m_finalPass = true;                // this pass over the day accumulates and writes results

    // ---- Network extras (bus reader) ----
    int m_swingBusIndex = -1;
    int m_hasAltSwingBus = 0;               // 1: a bus of Type 0 besides the swing bus
    int m_altSwingBusIndex = -1;

    // ---- Pass flags ----
    bool m_dispatchMode = false;
    int m_distRefBusCount = 0;              // distributed reference buses (parameter 403)
    std::vector<int> m_distRefBusIndex;
    std::vector<float> m_distRefWeight;
    // Set by PrepareRun when the loss model is on; the loops clear it before
    // they solve the year's first hour again. While it is set, the study's
    // first hour starts its loss estimates from 0.
    bool m_useEstimatedLosses = false;
    bool m_markupPass = true;
    // Pass flags, fixed-output totals and unit working values of the hourly
    // driver and the hand-off (engine/elements/hourly).
    HourlyRunState m_hourlyState;

    // ==== Element tables filled by the case loader. Each family keeps its
    //      members inside its own block below. ====
    // ---- System data: parameters echo, Temporal_Data, shapes, regions, load
    //      areas, combined areas/regions, pricing zones, owners, bus loads,
    //      reserve shapes, load patterns, loss interfaces ----
    // Hours at which the shift factors are recorded (table GSFRecordTime):
    // the day and the hour of day 1 to 24, in table order.
    std::vector<std::pair<CalendarDate, int>> GSFRecordTimes;
    // Shapes (count in m_shapeCount), ShapeID order; key table: ShapeID -
    // m_minShapeID -> position, -1 for an unused ID.
    std::vector<ShapeRecord> ShapeV;
    int m_minShapeID = 0, m_maxShapeID = 0;
    std::vector<int> m_shapeIndex;
    // Regions and load areas (counts in m_regionCount, m_loadAreaCount), key
    // order; key tables hold -1 for unused IDs.
    std::vector<Region> RegionV;
    int m_minRegionID = 0, m_maxRegionID = 0;
    std::vector<int> m_regionIndex;
    std::vector<LoadArea> LoadAreaV;
    int m_minLoadAreaID = 0, m_maxLoadAreaID = 0;
    std::vector<int> m_loadAreaIndex;
    int m_internalLoadAreaCount = 0;        // areas of regions that are not external systems
    int m_numStudyYears = 0;
    // Combined areas/regions (count in m_combinedAreaRegionCount).
    std::vector<CombinedAreaRegion> CombinedAreaRegionV;
    int m_minCombinedAreaRegionID = 0, m_maxCombinedAreaRegionID = 0;
    std::vector<int> m_combinedAreaRegionIndex;
    // Monte Carlo load pattern probabilities, in table order.
    std::vector<LoadPatternProbability> m_loadPatternProbabilities;
    // Pricing zones (count in m_pricingZoneCount), PricingZoneID order.
    std::vector<PricingZone> PricingZoneV;
    // Owners (count in m_ownerCount), ID order; -1 for an unused ID.
    std::vector<OwnerRecord> OwnerV;
    int m_minOwnerID = 0, m_maxOwnerID = 0;
    std::vector<int> m_ownerIndex;
    // Owner shares of the buses and branches, parallel to BusV and BranchV.
    std::vector<OwnerShares> m_busOwnerShares;
    std::vector<OwnerShares> m_branchOwnerShares;
    // Loads: internal loads, loads of external systems, one bus-load entry
    // per bus with internal load (BusID - m_minBusID -> entry, -1 none), and
    // the bus load distributions (the last one "BASE").
    std::vector<PSSELoadRecord> PSSELoadV;
    int m_psseLoadCount = 0;
    std::vector<PSSELoadRecord> ExternalPSSELoadV;
    int m_externalPsseLoadCount = 0;
    std::vector<BusLoad> BusLoadV;
    int m_busLoadCount = 0;
    std::vector<int> m_busLoadIndex;
    std::vector<BusLoadDistribution> BusLoadDistributionV;
    // ---- end system data ----
    // ---- Buses, branches, thermal units, fuels, plants, bids, monthly
    //      variables, maintenance, external-system generators ----
    // Buses (m_busCount, m_swingBusIndex, m_hasAltSwingBus, m_altSwingBusIndex
    // and the distributed reference buses are declared above).
    std::vector<Bus> BusV;
    int m_minBusID = 0, m_maxBusID = -1;
    std::vector<int> m_busIndex;
    // Branches.
    std::vector<Branch> BranchV;
    int m_minBranchID = 0, m_maxBranchID = -1;
    std::vector<int> m_branchIndex;
    int m_acBranchCount = 0;
    std::vector<int> m_acBranchList;
    int m_internalShifterCount = 0, m_externalShifterCount = 0;
    std::vector<PhaseShifter> InternalShifterV, ExternalShifterV;
    int m_internalDCLineCount = 0, m_externalDCLineCount = 0;
    std::vector<DCLine> InternalDCLineV, ExternalDCLineV;
    int m_parallelShifterCount = 0;
    std::vector<ParallelShifterPair> ParallelShifterV;
    std::vector<int> m_temporalBranchList;
    int m_branchMERCount = 0;
    std::vector<BranchMERWindow> BranchMERV;
    int m_transOutageEventCount = 0;
    std::vector<TransOutageEvent> TransOutageEventV;
    // Fuels.
    std::vector<Fuel> FuelV;
    int m_fuelCount = 0, m_minFuelID = 0, m_maxFuelID = -1;
    std::vector<int> m_fuelFirstIndex, m_fuelLastIndex;
    std::vector<FuelAssignmentRecord> FuelAssignmentV;
    int m_fuelAssignmentCount = 0, m_minFuelAssignmentKey = 0, m_maxFuelAssignmentKey = -1;
    std::vector<int> m_fuelAssignmentIndex;
    std::vector<FuelSwitchRecord> FuelSwitchV;
    int m_fuelSwitchCount = 0, m_minFuelSwitchKey = 0, m_maxFuelSwitchKey = -1;
    std::vector<int> m_fuelSwitchIndex;
    std::vector<FuelGroupRecord> FuelGroupV;
    int m_fuelGroupCount = 0, m_minFuelGroupID = 0, m_maxFuelGroupID = -1;
    std::vector<int> m_fuelGroupIndex;
    // External-system generators (count in m_externalGenCount; key slots of
    // absent keys hold 0).
    std::vector<Generator> ExternalGenV;
    int m_minExternalGenKey = 0, m_maxExternalGenKey = -1;
    std::vector<int> m_externalGenKeyIndex;
    // Thermal units (count in m_thermalCount).
    std::vector<ThermalUnit> TGenV;
    int m_minThermalKey = 0, m_maxThermalKey = -1;
    std::vector<int> m_thermalKeyIndex;
    std::vector<BidModifier> BidModifierV;   // at each thermal unit's position
    // Thermal plants (count in m_thermalPlantCount; slots of absent IDs hold 0).
    std::vector<ThermalPlant> ThermalPlantV;
    int m_minPlantID = 0, m_maxPlantID = -1;
    std::vector<int> m_plantIndex;
    // ---- end buses, branches, thermal units and fuels ----
    // ---- Hydro, pumped storage, hourly resources, energy storage,
    //      dispatchable loads, CAES, virtual bids, generator Temporal_Data,
    //      distributions, emissions, ancillary services, Monte Carlo ----
    // Monte Carlo correlation pairs (load areas and fuel groups).
    int m_mcCorrelationCount = 0;
    std::vector<MCCorrelation> MCCorrelationV;

    // Hydro units, curves and fixed schedules.
    std::vector<HydroUnit> HydroGenV;
    int m_minHydroKey = 0, m_maxHydroKey = -1;
    std::vector<int> m_hydroKeyIndex;
    std::vector<HydroCurve> HydroCurveV;
    int m_minCurveID = 0, m_maxCurveID = -1;
    std::vector<int> m_hydroCurveIndex;       // 0 for an identifier without a curve
    int m_hydroFixedScheduleCount = 0;

    // Pumped-storage units and plants.
    std::vector<PumpedStorageUnit> PSGenV;
    int m_minPSKey = 0, m_maxPSKey = -1;
    std::vector<int> m_psKeyIndex;
    std::vector<PSPlant> PSPlantV;
    int m_minPSPlantID = 0, m_maxPSPlantID = -1;
    std::vector<int> m_psPlantIndex;

    // Hourly resources, energy storage, dispatchable loads, CAES, virtual bids.
    std::vector<HourlyResourceUnit> HourlyResourceV;
    int m_minHourlyResourceKey = 0, m_maxHourlyResourceKey = -1;
    std::vector<int> m_hourlyResourceKeyIndex;
    std::vector<EnergyStorageUnit> EnergyStorageV;
    int m_minEnergyStorageKey = 0, m_maxEnergyStorageKey = -1;
    std::vector<int> m_energyStorageKeyIndex;
    std::vector<DispatchLoadPHEVUnit> PHEVLoadV;
    int m_minPHEVKey = 0, m_maxPHEVKey = -1;
    std::vector<int> m_phevKeyIndex;
    std::vector<CAESUnit> CAESV;
    int m_minCAESKey = 0, m_maxCAESKey = -1;
    std::vector<int> m_caesKeyIndex;
    std::vector<VirtualBidUnit> VirtualBidV;
    int m_minVirtualBidKey = 0, m_maxVirtualBidKey = -1;
    std::vector<int> m_virtualBidKeyIndex;

    // Generation and reserve distribution.
    int m_hasGenerationDistribution = 0;
    int m_numExemptUnits = 0;
    std::vector<int> m_exemptUnitIndexes;     // position in its kind's vector
    std::vector<int> m_exemptUnitTypes;       // GeneratorType code of the kind

    // Emissions: monitored types, fuel rates, groups, allowances.
    std::vector<int> m_EMTypeID;              // IDs of the monitored types, ascending
    std::vector<int> m_EMTypeIndex;           // by type ID: position in m_EMTypeID
    std::vector<std::string> m_EMTypeName;
    std::vector<int> m_EMTypeBasis;           // 0 fuel based, 1 unit based
    std::vector<FuelEmissionRate> m_fuelEmissionRates;
    std::vector<UnitEmissionRateRow> m_unitEmissionRates;  // EmissionRate rows of loaded thermal units
    std::vector<UnitEmissionData> m_thermalEmission;  // parallel to TGenV
    int m_numEmGroup = 0;
    std::vector<EmissionGroupInfo> m_emissionGroupList;
    int m_minEmGroupID = 0, m_maxEmGroupID = -1;
    std::vector<int> m_emGroupIndex;
    std::vector<std::vector<EmissionRequirement>> m_EMRequirements;
    std::vector<std::vector<EmissionRequirement>> m_EMRequirementsAllYear;  // group + year x groups
    // Emission option 2: each thermal unit's emission cost adder of the
    // current pass ($/MWh, the sum over the monitored types), set by the
    // emission iteration for the commitment order and the block costs.
    std::vector<double> m_emissionGroupCostAdder;

    // Ancillary services: the resources (offers) of thermal, then hydro, then
    // pumped-storage units, n selected services each; the zone records of
    // load areas, regions, the system and combined areas/regions (each zone's
    // requirement inputs are its own ASAreaSettings).
    std::vector<ASResource> m_asResources;
    std::vector<ASResource> m_asResourcesPeak;
    std::vector<ASResource> m_asResourcesOffPeak;
    ASZoneTable m_asZones;
    ASZoneTable m_asZonesPeak;
    ASZoneTable m_asZonesOffPeak;
    bool m_asDownRequired = false;
    bool m_asUpRequired = false;
    // The modelled services, their codes and penalties, and the handle of the
    // hourly ancillary-service file (owned by the main object's schedule).
    ASSchedule TQASSchedule;

    // Group position of an allowance key (load area, region or group ID by
    // the group mode) and an emission type position; -1 when the key names
    // nothing of its kind.
    int GetEmissionGroupIndex(int key, int typePosition) const;
    // ---- end hydro, storage, other units, emissions, ancillary services ----
    // ---- Contingencies, conditional constraints, post-contingency,
    //      interfaces, wheeling, nomograms, transactions ----
    // Branch groups (ascending ID); ID -> position.
    std::vector<BranchGroup> BranchGroupV;
    std::map<int, int> m_branchGroupIndexByID;
    // Contingencies (count in m_contingencyCount), ascending ID.
    std::vector<Contingency> ContingencyV;
    int m_minContingencyID = -1, m_maxContingencyID = -1;
    std::vector<int> m_contingencyIndex;
    bool m_hasContingencyLoadOutage = false;   // a bus-load outage was matched
    // Conditional constraints: constraint name -> its rows; name -> the
    // distinct EquationIDs of its IF and SUM rows.
    std::map<std::string, std::vector<ConditionalConstraintTerm>> m_conditionalConstraints;
    std::map<std::string, std::vector<std::string>> m_conditionalEquationIDs;
    // Post-contingency events of run mode 1, in PostContingency order.
    int m_postContingencyEventCount = 0;
    std::vector<PostContingencyEvent> PostContingencyEventV;
    // Interfaces (count in m_interfaceCount), ascending InterfaceID, then the
    // wheeling-charge tier interfaces.
    std::vector<Interface> InterfaceV;
    int m_minInterfaceID = -1, m_maxInterfaceID = -1;
    std::vector<int> m_interfaceIndexByID;
    int m_rampPenaltyInterfaceCount = 0;
    std::vector<int> m_rampPenaltyInterfaces;
    // Wheeling charges, ascending ID.
    int m_wheelingChargeCount = 0;
    std::vector<WheelingCharge> WheelingChargeV;
    int m_minWheelingChargeID = -1, m_maxWheelingChargeID = -1;
    std::vector<int> m_wheelingChargeIndexByID;
    // Nomograms (count in m_nomogramCount), ascending ID.
    std::vector<Nomogram> NomogramV;
    int m_minNomogramID = -1, m_maxNomogramID = -1;
    std::vector<int> m_nomogramIndexByID;
    // Transactions.
    int m_multiMarketTransactionCount = 0;
    std::vector<MultiMarketTransaction> MultiMarketTransactionV;
    std::vector<TransGenGroup> TransGenGroupV;
    std::vector<TransLoadGroup> TransLoadGroupV;
    std::vector<InternalTransaction> InternalTransactionV;
    // ---- end contingencies, interfaces, nomograms, wheeling, transactions ----

    // ---- Network model: its own records and views, the topology, the
    //      shift-factor layout and table (the base B matrix is not copied).
    //      The bus, branch, contingency, phase-shifter, DC-line and branch-group
    //      records stay in the tables above and are lent to it for each network
    //      call (NetworkLease). ----
    NetworkData m_network;
    // The first and second loss model (the second for the network with the
    // bus of Type 0 as reference): coefficients and stored shift factors.
    std::array<LossModel, 2> m_lossModels;

    // ---- Run-long files shared by every object of the run ----
    RunFiles* m_runFiles = nullptr;

    // ---- Time loops: the operations of other subsystems the loops call (not
    //      owned; shared by the stage copies), the state the loops keep beside
    //      the element records, and whether the hourly dispatch model of one
    //      hour may be reused for the next (set after loading) ----
    LoopSteps* m_loopSteps = nullptr;
    LoopState m_loopState;
    bool m_reuseDispatchModel = false;

    // ---- Dispatch LP: commitment, offers, shed load, plant lists, name
    //      positions (engine/dispatch) ----
    DispatchRecords m_dispatchRecords;

    // ---- Multi-period commitment (parameter 57): the horizon's state ----
    MultiPeriodState m_mpState;
};

class TQData : public TQDataState {
public:
    TQData();
    ~TQData();
    TQData(const TQData&) = delete;
    // Fills a stage copy from `source`: everything of TQDataState; the copy
    // keeps its own name, stage flags, workers, solver contexts and working
    // state.
    TQData& operator=(const TQData& source);

    // Reads the command line: argument 1 the case database, argument 2 the
    // run mode, then the mode's arguments. Sets m_databasePath,
    // m_caseFolder and m_runMode, opens Tarvolen_Log.txt in the case folder
    // and keeps the single-hour arguments. 0 success, 1 failure.
    int ParseCommandLine(int argc, const char* const argv[]);

    // True when the clock stands at hour 1 of the study start date.
    bool IsFirstHourOfStudy() const;

    // Start of a study year (the clock's year) and of a month (the clock's
    // month and year): the yearly and monthly updaters. 0 on success; 1 when
    // a file of the year could not be read (after its error line): the year
    // must not be simulated. Defined by the updaters library
    // (tq_engine_updaters), which a program that calls them links.
    int UpdateAnnualData();
    int UpdateMonthlyData();

    // Worker pools: line-flow, dynamic line-flow and price workers, ten each
    // unless SetPoolWorkerCount (or TQ_POOL_WORKERS in the environment, read
    // when the object is made) says otherwise. They, the loss models' pools,
    // the per-hour unit updates and the network's row work share one team of
    // threads, one less than the machine's cores, started as runs need them;
    // the teams of all data objects (the stage copies) take their workers
    // from one budget of that many (ThreadBudget::Process).
    int CreateWorkerThreads();   // 0, or 1 when a pool could not be made
    // Recreates the three pools with `workers` workers each (0: the owner
    // runs every task itself). Results do not depend on it. 0, or 1.
    int SetPoolWorkerCount(int workers);
    int PoolWorkerCount() const { return m_poolWorkers; }
    int DeleteWorkerThreads();   // 0
    PoolWorker* FindIdleLineThread();
    PoolWorker* FindIdleDynLineThread();
    PoolWorker* FindIdleLMPThread();
    int RunLineDispatchPool();     // every task of m_lineWorkItems; 0
    int RunDynLineDispatchPool();  // every task of m_dynLineWorkItems; 0
    WorkerPool& LinePool() { return *m_lineThreads; }
    WorkerPool& DynLinePool() { return *m_dynLineThreads; }
    WorkerPool& LMPPool() { return *m_lmpThreads; }
    ThreadTeam& Team() { return *m_team; }
    const std::shared_ptr<ThreadTeam>& SharedTeam() const { return m_team; }

    // ---- Result files of the year (engine/output). Each returns 0, or 1
    //      after logging the error; the year drivers stop the run on 1. ----
    // <case folder><name>_<year>[_MonteCarlo].<extension>
    std::string MakeOutputPath(int year, const std::string& name, const std::string& extension) const;
    std::string MakeBinOutputPath(int year, const std::string& name) const;
    // Opens the year's 28 files (m_year) in table order; a failure closes and
    // removes what this call opened.
    int OpenOutputFiles();
    // Date headers, element directories, CSV column lines and (saving the
    // commitment) the unit list of the commitment status file.
    int WriteOutputHeaders();
    // The hour's records of every hourly file (final passes only).
    int WriteHourlyOutput();
    // One summary block per summary file for the trial.
    int WriteYearlySummaries();
    // Flushes and closes the set. 1 when a write, flush or close failed: the
    // files this trial wrote are removed or cut back, none looks complete.
    int CloseOutputFiles();
    // The 24-byte date header of `year` into a result file.
    int WriteFileHeader(std::FILE* file, int year);
    // Opens an existing result file for reading ("rb").
    int OpenResultFileForRead(const std::string& path, std::FILE*& slot);
    ResultFileHandles m_outputFiles;
    // The accumulator whose hour results the writers write (not owned; set
    // by whoever runs the hours of this object).
    TQOutputAccumulator* m_outputAccumulator = nullptr;

    // ---- Post-load preparation and time loops (PostLoad.cpp, RunLoops.cpp,
    //      HourLoop.cpp, DayRepeat.cpp, TrialInit.cpp). Each returns 0, or 1
    //      after its error line; the callees go through m_loopSteps. ----
    int PrepareLoadedData();
    int RegisterPSPlantsToRegions();
    int RegisterThermalPlantsToAreasAndRegions();
    // Every trial of the run on the main object; the pipeline's stage threads
    // go through `pipeline`.
    int RunTrials(EngineInstances& instances, PipelineService& pipeline);
    int RunMarketSimulation(EngineInstances& instances, PipelineService& pipeline);
    int InitTrial(int trial);
    // The trial with number 0 (the emission iteration's start).
    int InitTrialZero();
    // A Monte Carlo trial's draws (MonteCarloDraws.cpp) on the main thread:
    // unit outage histories, interface limit states and the load pattern as
    // the parameters select them, recorded in <case folder>LogFile_<trial>.csv.
    // 0, or 1 when the trial log cannot be written.
    int DrawTrial(int trial);
    int SampleUnitOutages(int trial);
    int SampleInterfaceStates(int trial);
    int DrawLoadPattern(int trial);
    std::string* m_trialLog = nullptr;  // the trial log's text while DrawTrial runs
    // Emission option 2: every study year in passes with rising emission
    // cost adders (EmissionIteration.cpp) on the main object; `emission` the
    // emission model's steps. 0, or 1 after the failing step's line.
    int RunEmissionIterations(EmissionIterationSteps& emission);
    // The month and day walk of one year (the period loop's and the
    // emission passes').
    int RunYearMonths(int year);
    // The yearly update, with the look-ahead's year initialisation when on.
    int RunAnnualUpdate(int year);
    // Set while an emission pass runs: the hour's emission accounting after
    // its output step, and whether the hour's results are written.
    EmissionIterationSteps* m_emissionSteps = nullptr;
    bool m_writeHourResults = true;
    // The year/month/day walk of the study period on this object.
    int RunPeriodLoop();
    int RunDay(int firstDay, int firstMonth);
    int ResetForDay();
    int ResetStorageForYear();
    int RunHoursOfDay(int day, int month, int year, int firstDay, int firstMonth);
    // One hour of a commitment stage / of a dispatch stage; 1 when a step failed.
    int RunHourCommitment();
    int RunHourDispatch();
    int ClearCandidateStatus();
    int SaveStage1UnitState();
    int SaveStage2UnitState();
    void CopyStage1UnitState(const TQData& upstream);
    void CopyPSPlantSchedule(const TQData& upstream);
    int PrepareRun();
    int SaveHourUnitState();
    int StoreDayEndState();
    int PrepareDayRepeat();
    int FinishDayRepeat();

    // ---- Shift factors of the hour (engine/elements/hourly) ----
    // Bus-load distribution on: the load-area columns of the distribution
    // that applies to the month and the kind of the hour. 0, or 1 when the
    // derived rows could not be rebuilt.
    int SelectBusLoadDistributionGSF(const CalendarDate& day, bool changed);
    // Factors below parameter 1002 become 0 in the rows written since the
    // threshold last ran and in the distributed units' own rows. 0.
    int ApplyGSFThreshold();
    // Own rows of the units that spread their output over buses or areas.
    void BuildUnitGSF();

    // ---- Identity ----
    std::string m_instanceName;
    bool m_stageEnabled = false;
    bool m_stageActive = false;   // second stage flag, read by the stage threads' hour lines
    int m_stageNumber = 0;        // 1 main object in a market simulation, 2..6 stage copies

    // ---- Worker pools ----
    std::vector<LineFlowTask> m_lineWorkItems;
    std::vector<LineFlowTask> m_dynLineWorkItems;

    // ---- Per-hour working values ----
    std::vector<double> m_hourlyValues;  // 24 entries

    // ---- Solver contexts and the dispatch model's violation history ----
    std::unique_ptr<XALP> xalp;
    std::unique_ptr<XALP> HydroXALP;
    std::unique_ptr<XALP> CAES_XALP;
    struct ViolationHistory {
        int NumViolations = 0;                 // entries of Violations in use
        std::vector<LimitViolation> Violations;
    } m_violationHistory;
    // The daily update's state (engine/hydro/DailyUpdater).
    DailyUpdateState m_dailyUpdate;
    // Solves of the current dispatch pass (the quick-start re-solve goes on
    // counting), the quick-start units' own offers while the pass runs, and
    // the extra commitment of the last accumulated hour and of the run.
    int m_passSolves = 0;
    std::vector<SavedThermalOffer> m_savedBlocks;
    std::vector<std::int32_t> m_extraCommitList;
    ExtraCommitHistory m_extraCommitHistory;

    // The shift-factor tables of the hours' branch availability (start-up
    // table, kept factorisation, cache); each object keeps its own.
    std::shared_ptr<NetworkOfHour> m_networkOfHour;
    // The flow check's kept bus sums, for screening the next check (engine/pipeline/FlowPools);
    // each object keeps its own.
    std::shared_ptr<KeptFlowSums> m_keptFlowSums;
    // Lists the security loop makes once per pass: the shift-factor columns its
    // violation rows read and its flow check's tasks (engine/dispatch/SecurityLoop);
    // each object keeps its own.
    std::shared_ptr<SecurityLoopLists> m_securityLoopLists;

    // True while the network records are lent to m_network (NetworkLease).
    bool m_networkLent = false;
    // Worker pools of the two loss models (created by the network service;
    // a stage copy keeps its own).
    std::array<std::unique_ptr<WorkerPool>, 2> m_lossWorkers;

    // ---- Single-hour run arguments (from the command line) ----
    PostContingencyRequest m_postContingency;
    SingleHourFlowRequest m_singleHourFlow;

private:
    std::shared_ptr<ThreadTeam> m_team;
    std::unique_ptr<WorkerPool> m_lineThreads;
    std::unique_ptr<WorkerPool> m_dynLineThreads;
    std::unique_ptr<WorkerPool> m_lmpThreads;
    int m_poolWorkers = 10;
};
