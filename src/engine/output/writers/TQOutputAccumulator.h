// The output accumulator of a data object: after the final dispatch of an
// hour it turns flows, duals, prices and unit results into the hourly results
// of buses, transmission elements, load areas, regions, combined
// areas/regions, pricing zones, owners and the system, which the hourly
// writers write and the yearly sums add up.
//
// The accumulator keeps, beside the element records of its data object, the
// hour values the dispatch and the daily update hand it (loads of the day,
// shed load, duals, unit money) in vectors parallel to the element vectors;
// Prepare sizes them once, so the steps allocate nothing per hour. The steps
// run on the data object's thread, one pass per list.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/elements/HourlyResultBlock.h"

class HourWriters;
class TQData;

// Results of one bus in the hour (parallel to BusV).
struct BusHourResult {
    float m_load = 0;              // pu: bus load plus its share of the area-level load
    float m_servedLoad = 0;        // pu
    float m_loadPayment = 0;       // $
    float m_unservedLoad = 0;      // pu
    float m_unservedLoadCost = 0;  // $
};

// One bus-load record (parallel to BusLoadV).
struct BusLoadHour {
    std::array<float, 24> m_hourlyLoad{};           // pu, hours 1..24 of the day
    std::array<float, 24> m_hourlyAreaLevelLoad{};  // pu, its share of the area-level load
    float m_unserved = 0;                           // pu, its shed-load column
    float m_areaLevelUnserved = 0;                  // pu, written: its share of the area's shed area-level load
};

// One load area, region, combined area/region or pricing zone of the hour
// (parallel to its element vector); the fields a kind does not have stay 0.
struct ZoneHour {
    std::array<float, 24> m_areaLevelLoad{};  // load areas: pu, hours 1..24
    float m_areaLevelUnserved = 0;            // load areas: pu, its area-level shed-load column
    float m_areaDeliveryFactor = 1;           // load areas
    float m_installedCapacity = 0;            // MW
    float m_availableCapacity = 0;            // MW
    float m_committedCapacity = 0;            // MW (pricing zones)
    double m_fixedNetExport = 0;              // pu
    double m_estimatedExport = 0;             // pu
    float m_locatedGeneration = 0;            // pu, written: generation located inside (loss estimate)
};

// A monitored line or a contingency check line.
struct LineHour {
    float m_flow = 0;              // pu, from-to direction
    float m_dualP = 0, m_dualM = 0;
    float m_wheelingRateForward = 0, m_wheelingRateBackward = 0;  // $/MWh (monitored lines)
    float m_shadowPrice = 0;       // $/MW, written
    float m_congestionCost = 0;    // $, written
    float m_wheelingCharge = 0;    // $, written (monitored lines)
};

struct InterfaceHour {
    float m_flow = 0;
    float m_dualP = 0, m_dualM = 0;
    float m_shadowPrice = 0, m_congestionCost = 0;  // written
    bool m_hasRampRows = false;
    std::vector<float> m_rampDual1, m_rampDual2;    // per ramp entry
    std::vector<float> m_rampShadowPrice, m_rampCongestionCost;  // written
};

struct NomogramHour {
    float m_value = 0;  // pu, left-hand side of its row
    float m_dual = 0;
    float m_shadowPrice = 0, m_congestionCost = 0;  // written
};

// The money and state of one unit in the hour (any kind; the fields a kind
// does not have stay 0). Its output is the unit record's m_output.
struct UnitHour {
    float m_revenue = 0, m_totalCost = 0, m_netRevenue = 0;  // $
    float m_lmp = 0, m_lmpCongestion = 0, m_lmpLoss = 0;     // $/MWh
    float m_capacity = 0;                                    // MW
    float m_spillage = 0;                                    // MW (hydro, hourly resource)
    float m_unservedPump = 0, m_unusedGen = 0, m_addGen = 0, m_addPump = 0;  // pu (pumped storage, CAES)
    // Thermal.
    int m_status = 0;
    float m_ratedCapacity = 0;                 // MW
    int m_maintenanceState = 2;                // 0 in maintenance, 1 derated by the window, 2 none
    float m_deratedCap = 0;                    // derating of the current window
    int m_outageState = 0;
    std::vector<float> m_outageStateAvailability;
    float m_fuelCost = 0, m_hourStartupCost = 0;  // $
    std::vector<float> m_emissionAmount, m_emissionCost;  // thermal and CAES, per emission type

    // ---- Values of the unit hour record only ----
    int m_commitReason = 0;            // thermal
    bool m_asCommitted = false;        // thermal: committed for ancillary services this hour
    double m_orderCost = 0;            // thermal: its commitment-order cost of the hour
    bool m_inServiceToday = true;      // thermal: within its commission and retirement dates
    float m_reserve = 0;               // pu
    float m_markupRatio = 0;           // thermal
    float m_primaryFuelUse = 0, m_secondaryFuelUse = 0;      // fuel consumption
    float m_primaryFuelGeneration = 0, m_secondaryFuelGeneration = 0;
    int m_marginalCode = 0;
    std::vector<float> m_asAward, m_asPrice;                 // per active AS type
    float m_dispatchPrice = 0;         // $/MWh: the price of its energy (not thermal)
    float m_reusedEnergy = 0;          // hydro, pu
    float m_bankedEnergy = 0;          // hydro, pu
    float m_monthlyMaxCap = 0;         // hydro, MW
    float m_storage = 0;               // pumped storage (its plant), energy storage
    float m_storageValue = 0;          // pumped storage, energy storage, dispatchable load
    float m_inflow = 0;                // energy storage
    float m_reserveFactor = 0;         // dispatchable load
    float m_unserved = 0;              // dispatchable load, pu
    float m_vom = 0;                   // CAES
    float m_storedEnergy = 0, m_storedEnergyCost = 0, m_averageStoredEnergyPrice = 0;  // CAES
    float m_bidQuantity = 0, m_bidPrice = 0, m_energyCost = 0;  // virtual bids, hourly resources
    float m_fullLoadAverageCost = 0;   // thermal, $/MWh
    float m_scheduledOutput = 0;       // hydro: pu, its schedule of the hour
    float m_previousBankedEnergy = 0;  // hydro: pu
    float m_chargingFactor = 0;        // CAES
    float m_priceCap = 0;              // CAES: cap of the average stored-energy price
    bool m_mcAvailable = true;         // thermal: false while on a random outage
    int m_previousStatus = 0;          // thermal: commitment status of the previous hour
    float m_availableOutput = 0;       // hourly resource: pu available this hour
    float m_productionCost = 0;        // $
};

// Yearly sums of a monitored line, interface, selected check line or nomogram.
struct ConstraintYearSums {
    int m_congestedHours = 0;
    float m_congestionCostSum = 0;
    float m_shadowPriceSum = 0;
    float m_flowSum = 0;  // not of the monitored lines: theirs are in m_lineFlowSums
    std::vector<double> m_loadCongestionPayment;  // per load area
    // Interfaces with ramp rows, per ramp entry.
    std::vector<int> m_rampCongestedHours;
    std::vector<float> m_rampCongestionCostSum, m_rampShadowPriceSum;
};

// Yearly sums of a unit.
struct UnitYearSums {
    float m_lmpSum = 0, m_lmpCongestionSum = 0, m_lmpLossSum = 0;
    float m_energySum = 0;  // MWh
    float m_totalCostSum = 0, m_revenueSum = 0, m_netRevenueSum = 0;
    int m_committedHours = 0, m_marginalHours = 0;
    int m_maintenanceHours = 0, m_forcedOutageHours = 0;  // thermal
    float m_fullLoadAverageCostSum = 0;                   // thermal
};

class TQOutputAccumulator {
public:
    static constexpr int kUnitKinds = 8;  // thermal .. virtual bid (UnitKind order)

    explicit TQOutputAccumulator(TQData& owner);
    ~TQOutputAccumulator();
    TQOutputAccumulator(const TQOutputAccumulator&) = delete;
    TQOutputAccumulator& operator=(const TQOutputAccumulator&) = delete;
    // A stage copy's accumulator works on the copy.
    void Bind(TQData& owner) { m_owner = &owner; }
    TQData& Owner() { return *m_owner; }
    // Sizes the hour vectors to the owner's elements (after loading; again
    // when a count changes). Keeps values already there.
    void Prepare();

    // Steps of the hour; each returns 0.
    int calcBus();
    int calcTransmission();
    int calcARSZO();
    // After each reserve-commitment pass of the hour; changes nothing that
    // anything reads. Returns 0.
    int calcReserveMargin();
    // Unit money, fuel, emissions and spillage of the hour. 1 after its error
    // line when the hour has energy-storage units and no hour accounting is
    // registered for them.
    int calcGen(bool writeResults);
    // The energy-storage hour accounting of the storage day schedules (the
    // unit's position, its day input and its day schedule in MW, the hour
    // 0..23; the hour's spill), which the engine registers. Without it an
    // hour with energy-storage units fails.
    using StorageHourStep = float (*)(TQData& data, int unit, const float* input, float* schedule, int hourIndex);
    static void SetEnergyStorageHourStep(StorageHourStep step);
    // The ancillary-service step: every load area's price of each service
    // (its own plus its combined groups' and its region's), the thermal,
    // hydro and pumped-storage units' awards and area prices, and the AS
    // values of every zone record (load areas, regions, combined
    // areas/regions, then the system: the last record of the table). 0.
    int calcAncillaryServices();
    std::vector<std::vector<float>> m_asZoneRequirement, m_asZoneServed, m_asZonePrice;  // zone x active type
    // The hour's accumulation after its final dispatch (writeResults: the
    // hour's results go to the files): the steps, then the yearly sums and
    // the Monte Carlo rows. 0, or 1 when a step failed.
    int run(bool writeResults);
    bool m_transOutageThisHour = false;  // a transmission forced outage is in effect this hour
    // Adds the hour to the yearly sums (hours whose results are written).
    int accumulateYearlySums();
    // Start of a year or trial: every yearly sum and the hour count to 0.
    void ResetYearlySums();
    // The end-of-hour unit updates of a written hour, for every unit whatever
    // is recorded: banked energy, CAES stored-energy accounting and the
    // owners' storage and CAES shares before the writers; the resets of
    // reused energy, spillage and storage value after them.
    void UnitUpdatesBeforeWriters();
    void UnitUpdatesAfterWriters();
    // Monte Carlo runs, a written hour: the load-shedding row when load was
    // shed, and the outage listing when load was shed or a transmission
    // outage is in effect (`transOutageThisHour`). Rows go whole to the
    // run's reports.
    void AppendMonteCarloRows(bool transOutageThisHour);

    bool m_loadShedThisHour = false;

    // The hour record of the hourly bus file in m_busRecord: the system
    // price (set by the writer) then the selected variables of every
    // recorded bus. With lmpSums, adds the price of each recorded bus to its
    // sum in the same pass over the bus records. Sets m_busRecordReady
    // (cleared by calcBus and after the hour is written).
    void BuildBusRecord(std::vector<float>* lmpSums);
    std::vector<float> m_busRecord;     // its first m_busRecordSize values
    std::size_t m_busRecordSize = 0;
    bool m_busRecordReady = false;

    // ---- Hour inputs and results, parallel to the owner's vectors ----
    std::vector<BusHourResult> m_buses;                 // BusV
    std::vector<BusLoadHour> m_busLoads;                // BusLoadV
    std::vector<ZoneHour> m_areas, m_regions, m_combined, m_zones;  // LoadAreaV, RegionV, CombinedAreaRegionV, PricingZoneV
    std::vector<LineHour> m_monitoredLines;             // the monitored-line list
    std::vector<InterfaceHour> m_interfaces;            // InterfaceV
    std::vector<std::vector<LineHour>> m_checkLines;    // ContingencyV x check lines
    std::vector<NomogramHour> m_nomograms;              // NomogramV
    std::array<std::vector<UnitHour>, kUnitKinds> m_units;  // per kind, parallel to its vector
    std::vector<float> m_islandDumps;                   // pu, per island of the hour
    std::vector<double> m_dcLineFlows;                  // pu, per internal DC line (sum of its segments)
    std::vector<float> m_dcLineLosses;                  // pu, per internal DC line (loss model)
    std::vector<float> m_dcLineOperationCost, m_dcLineRevenue;      // per internal DC line
    std::vector<float> m_recordedLineFlows;             // pu, the recorded-only lines
    std::vector<double> m_shifterShift;                 // pu, per internal phase shifter: the hour's shift
    std::vector<float> m_shifterAccumulatedShift;       // kept from hour to hour (parameter 615)
    std::vector<float> m_shifterOperationCost, m_shifterRevenue;    // per internal phase shifter
    float m_systemEnergyPrice = 0;                      // $/MWh
    double m_systemFixedNetExport = 0;                  // pu

    HourlyResultBlock m_systemHourlyResults;

    // ---- Yearly sums, parallel to the element vectors, and the hours in them ----
    int m_summaryHours = 0;
    std::vector<float> m_busLmpSum;                          // BusV
    std::array<std::vector<UnitYearSums>, kUnitKinds> m_unitSums;
    std::vector<ConstraintYearSums> m_lineSums;              // the monitored-line list
    // The monitored lines' flow sums, apart: every hour adds to each of them,
    // while their other sums change only in the hours a line is congested.
    std::vector<float> m_lineFlowSums;
    std::vector<ConstraintYearSums> m_interfaceSums;         // InterfaceV
    std::vector<std::vector<ConstraintYearSums>> m_checkLineSums;  // ContingencyV x check lines
    std::vector<ConstraintYearSums> m_nomogramSums;          // NomogramV

private:
    void UnitPrices();         // units with a generation distribution list
    void UnitContributions();  // every unit into its areas, regions, system, zone, owners
    void EstimateLosses();

    // Each unit's fixed O&M cost of one hour of the month ($: the month's
    // FOM over the month's hours), per kind. The schedules change row only
    // at the annual update and value only with the month, so the shares are
    // taken again only when the data object, trial, year or month (or a
    // unit count) changes.
    void RefreshFixedCostShares(int month, float hours);
    std::array<std::vector<float>, kUnitKinds> m_fixedCostShare;
    const TQData* m_fixedCostOwner = nullptr;
    int m_fixedCostTrial = 0, m_fixedCostYear = 0, m_fixedCostMonth = 0;

    TQData* m_owner;
    // Working values, sized by Prepare.
    std::vector<float> m_savedBusFactors, m_savedAreaFactors;
    std::vector<float> m_workAmount, m_workCost;
    std::vector<int> m_recordedAreas;

public:
    // The hour writers of the open file set, made at its first hour and kept
    // for the year (the recorded sets do not change within it).
    HourWriters& Writers();
    void ForgetWriters();

private:
    std::unique_ptr<HourWriters> m_writers;
    int m_writersYear = 0, m_writersTrial = 0;
};

