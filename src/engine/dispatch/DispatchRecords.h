// DispatchRecords: what the hourly dispatch LP keeps per element besides the
// element records themselves: commitment status and the hour's offer of each
// thermal unit, shed-load flags and results of bus loads and load areas, the
// balance rows of the modelling islands, the plant lists of areas, regions and
// combined areas/regions, and the positions of every registered LP name.
//
// The vectors run parallel to the element vectors of TQData (thermal units to
// TGenV, bus loads to BusLoadV, ...). They are sized by SizeDispatchRecords
// (engine/dispatch/DispatchLP.h) after loading; a stage copy receives them with
// the rest of the object's state.
//
// Units: per unit of the MVA base unless a field says MW or $/MWh.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/LimitViolation.h"

// Thermal commitment status codes.
enum ThermalCommitStatus : int {
    kCommitOn = 200,
    kCommitQuickStart = 150,
    kCommitFlexUp = 121,
    kCommitNonSpinAS = 120,
    kCommitNonSpin = 111,
    kCommitCandidate = 100,
    kCommitOff = 0,
    kCommitUnavailable = -100,
};

// A list of unit indexes of one kind (positions in that kind's vector).
struct PlantIndexList {
    std::int32_t m_count = 0;
    std::vector<std::int32_t> m_units;
    void Clear() { m_count = 0; m_units.clear(); }
    void Append(std::int32_t unit) { m_units.push_back(unit); m_count = std::int32_t(m_units.size()); }
    bool Contains(std::int32_t unit) const;
    void AppendOnce(std::int32_t unit) { if (!Contains(unit)) Append(unit); }
};

// The eight plant lists of a load area, region or combined area/region, and
// its thermal commitment order (positions into m_thermalPlants).
struct ZonePlants {
    PlantIndexList m_thermalPlants, m_hydroPlants, m_psPlants, m_hourlyResourcePlants, m_storagePlants,
        m_phevPlants, m_caesPlants, m_virtualBidPlants;
    std::vector<std::int32_t> m_thermalOrder;

    PlantIndexList& List(int kind);  // 0..7 in the member order above
    const PlantIndexList& List(int kind) const;
};

// One thermal unit in the hour's LP.
struct ThermalDispatch {
    // ---- Commitment ----
    int m_commitStatus = 0;
    int m_prevStatus = 0;
    int m_commitReason = 0;
    int m_hourlyAvailability = 1;         // 0: on maintenance this hour
    bool m_energyCapActive = false;
    float m_energyCap = 99999.0f;         // per unit
    // Monte Carlo: capacity fraction of each outage state and the state drawn.
    std::vector<float> m_outageStateFractions;
    int m_outageState = 0;
    // Look-ahead stage status codes by look-ahead hour (set by the pipeline).
    bool m_lookAheadStatusSet = false;
    std::vector<int> m_lookAheadStatusList;

    // ---- Offer of the hour (written by the hourly thermal update) ----
    int m_blockCount = 0;                 // blocks of the hour, at most 7
    std::array<float, 7> m_blockMW{};     // MW; block 0 the minimum output
    std::array<float, 7> m_blockPrice{};  // $/MWh
    float m_costMultiplier = 1.0f;
    float m_availableCapacity = 0.0f;     // MW
    float m_minCapacity = 0.0f;           // MW
    double m_firstSegmentWidth = 0.0, m_secondSegmentWidth = 0.0;  // MW
    double m_firstSegmentCost = 0.0, m_secondSegmentCost = 0.0;    // $/MWh
    float m_startupCostAdder = 0.0f;      // $/MWh
    int m_loadType = 0;                   // 1 base load, 2 intermediate, 3 peaking
    float m_lookAheadCostAdder = 0.0f, m_lookAheadFLAC1 = 0.0f;
    // Reserve (ancillary services off).
    bool m_providesReserve = false;
    int m_reserveType = 0;                // 1 spin, 2 non-spin, 3 both
    float m_rampSpinCapability = 0.0f;    // MW
    float m_offlineCapability = 0.0f;     // MW
    float m_spinCapability = 0.0f;        // MW, ramp rate x 10 (or 30) minutes (reserve accounting)
    std::array<bool, 6> m_asEligible{};   // by service type code: in a zone enforcing it this hour

    // ---- Order (commitment order of the hour) ----
    double m_orderCost = 0.0, m_secondOrderCost = 0.0;

    // ---- LP names ----
    std::array<std::int32_t, 7> m_blockColumns{-1, -1, -1, -1, -1, -1, -1};
    std::int32_t m_spinColumn = -1, m_nonSpinColumn = -1;       // "GS%d", "GNS%d"
    std::int32_t m_rampPlusColumn = -1;                         // "RP%dP" (then "RP%dN")
    std::int32_t m_rampCurveColumn = -1;                        // first "RU%dG%d"
    std::int32_t m_reserveRow = -1;                             // "RR_%d" (then "RR2_%d")
    std::int32_t m_rampRow = -1;                                // "RP%d" (then "RPE%d")
    std::int32_t m_asColumn = -1;                               // first "GA%d_%d"
    std::int32_t m_asRow = -1;                                  // "GN%d" (then the seven others)

    // ---- Results ----
    int m_commitFilePosition = 0;         // position in the commitment file (1, 2, ...; 0 none)
    bool m_statusChanged = false;
    int m_isMarginal = 0;
    float m_spinReserve = 0.0f, m_nonSpinReserve = 0.0f;
};

// Positions of the names of one unit of another kind (-1: none).
struct UnitColumns {
    std::int32_t m_output = -1;       // "HD%d", "HR%d", "ES%d", "PHEV%d", first "VB%d", "CSP%d"
    std::int32_t m_spin = -1;         // "HDS%d", "PSS%d"
    std::int32_t m_nonSpin = -1;      // "HDNS%d", "PSNS%d"
    std::array<std::int32_t, 4> m_adjust{-1, -1, -1, -1};  // UP/UG/AP/AG or CSP/CSG/CAP/CAG
    std::int32_t m_asColumn = -1;     // first "HA%d_%d" / "PSA%d_%d"
    std::int32_t m_reserveRow = -1;   // "HYRR_%d" / "PSRR_%d" (then the second)
    std::int32_t m_asRow = -1;        // "HN%d" / "PSN%d" (then the seven others)
    std::int32_t m_row = -1;          // "CAES%d"

    // ---- The hour (written by the hourly unit updates and schedules) ----
    float m_scheduledOutput = 0.0f;   // scheduled output of the hour (LP bound of its column)
    float m_availableOutput = 0.0f;   // available output of the hour
    float m_chargingLoad = 0.0f;      // PHEV charging load of the hour
    bool m_providesReserve = false;
    float m_spinContribution = 0.0f;  // MW, hydro and pumped storage: spin of the hour (reserve accounting)
    std::array<bool, 6> m_asEligible{};  // hydro and pumped storage, by service type code
    // Pumped storage under option 4: limits of the four adjustment columns
    // (per unit) and its plant's pumping and generating prices of the day.
    std::array<float, 4> m_adjustLimit{};
    float m_plantPumpingPrice = 0.0f, m_plantGeneratingPrice = 0.0f;
    // CAES: maximum pumping price of the hour, and the look-ahead schedule's
    // result (1 or 2: an updated maximum pumping price applies) with that price.
    float m_hourPumpPrice = 0.0f;
    int m_scheduleResult = 0;
    float m_updatedPumpPrice = 0.0f;
    // ---- Results ----
    float m_spinReserve = 0.0f, m_nonSpinReserve = 0.0f;
    std::array<float, 4> m_adjustResult{};  // UP/UG/AP/AG or CSP/CSG/CAP/CAG
    float m_curtailment = 0.0f;
    int m_isMarginal = 0;             // virtual bids: a bid block is marginal
};

// One bus load record in the hour's LP.
struct BusLoadDispatch {
    std::array<float, 24> m_dayLoad{};    // load of each hour of the day
    float m_areaShare = 0.0f;             // share of its load area's load
    bool m_shedFlag = false;              // has a shed-load column in this build
    std::int32_t m_shedColumn = -1;       // "U%d"
    float m_shedLoad = 0.0f;              // solved "U%d"
};

// One load area (region, combined area/region) in the hour's LP.
struct ZoneDispatch {
    std::array<float, 24> m_areaLevelLoad{};  // load areas: hour loads not held by bus loads
    float m_deliveryFactor = 1.0f;            // load areas (loss model)
    bool m_shedFlag = false;
    float m_shedLoad = 0.0f;
    double m_unservedEnergyPrice = 0.0;
    double m_psseLoadTotal = 0.0;         // MW (load areas)
    float m_fixedAdderTotal = 0.0f;       // per unit (load areas)
    bool m_inReserveModel = false;
    ZonePlants m_plants;
    // Columns: load areas "UA%d", "UAS%d", "UANS%d", "AST%d", "ANST%d", "AGT%d";
    // regions "URS%d", "URNS%d", "RST%d", "RNST%d", "RGT%d"; combined the same
    // with "UC"/"C"; the first position of the zone's group, -1 when none.
    std::int32_t m_shedColumn = -1;
    std::int32_t m_reserveColumn = -1;    // first unserved/total reserve column
    std::int32_t m_totalGenColumn = -1;   // "AGT%d", "RGT%d", "CGT%d"
    std::int32_t m_reserveRow = -1;       // first of "ARS%d" ... group
    std::int32_t m_totalGenRow = -1;      // "ARGT%d", "RRGT%d", "CRGT%d"
    std::int32_t m_asColumn = -1;         // first "SA%d_%d" / "SR" / "SC"
    std::int32_t m_asRow = -1;            // first "RA%d_%d" / "RR" / "RC"
};

// Balance row of one modelling island.
struct IslandBalance {
    bool m_hasBalanceRow = false;
    float m_dumpEnergy = 0.0f;
    // Output the balance's columns must give at least (energy-storage units
    // held at their minimum, per unit): the dump may take it beyond the
    // surplus of the right-hand side.
    double m_dumpRoom = 0.0;
};

// Solved flow control of a DC line or phase shifter.
struct FlowControlResult {
    std::vector<double> m_segmentFlows;   // DC lines: per segment
    double m_shift = 0.0;                 // phase shifters
    float m_shadowPrice = 0.0f;
    float m_operationCost = 0.0f;
    float m_congestionRevenue = 0.0f;
};

// Limits of an interface before conditional constraints (per unit), written
// by the hourly interface update; the rules scale these.
struct InterfaceBaseLimits {
    float m_baseMaxLimit = 99999.0f;
    float m_baseMinLimit = -99999.0f;
    float m_contingencyLimit = 99999.0f;  // limit of contingency checks
};

// Flow, base-line flow and shadow prices of one constraint element (per unit,
// $/MWh).
struct ConstraintFlow {
    float m_flow = 0.0f;
    float m_baseLineFlow = 0.0f;
    float m_shadowPriceForward = 0.0f;   // "MP", "CP", "IP" (m_shadowPriceMax), "T", "NM"
    float m_shadowPriceBackward = 0.0f;  // "MM", "CM", "IM" (m_shadowPriceMin)
};

// Names of the network elements.
struct NetworkNames {
    std::vector<std::int32_t> m_tariffColumn, m_tariffRow;           // "T%dP", "T%d"
    std::vector<std::int32_t> m_interfaceColumn, m_interfaceRow;     // "I%dP", "IP%d"
    std::vector<std::int32_t> m_interfaceRampColumn, m_interfaceRampRow;
    std::vector<std::int32_t> m_monitoredColumn, m_monitoredRow;     // "M%dP", "MP%d"
    // Contingency check lines, per contingency and check line (-1: none).
    std::vector<std::vector<std::int32_t>> m_checkLineColumn, m_checkLineRow;  // "C%dP", "CP%d"
    std::vector<std::int32_t> m_nomogramColumn, m_nomogramRow;       // "N%dP", "NM%d"
    std::vector<std::vector<std::int32_t>> m_dcColumn, m_dcRow;      // per line, per segment
    std::vector<std::int32_t> m_shifterColumn, m_shifterRow;         // "PS%d"
    std::vector<std::int32_t> m_parallelShifterRow;                  // "PSRA%d"
    std::vector<std::int32_t> m_transactionColumn, m_transactionRow; // "TR%d", "TRP%d"
    std::int32_t m_systemASColumn = -1;                              // first "SSys%d0"
};

struct DispatchRecords {
    std::vector<ThermalDispatch> m_thermal;       // parallel to TGenV
    std::vector<UnitColumns> m_hydro, m_hourlyResource, m_pumpedStorage, m_energyStorage, m_phev, m_caes,
        m_virtualBid;
    std::vector<BusLoadDispatch> m_busLoads;      // parallel to BusLoadV
    // Per bus load, its shed column while its shed flag is set, else -1: the
    // violation rows of a pass read it instead of the records. Taken from the
    // records by the first row after the flags or the columns were set (which
    // empty it); whatever else sets a flag or a shed column empties it too.
    std::vector<std::int32_t> m_busShedColumn;
    std::vector<ZoneDispatch> m_loadAreas, m_regions, m_combined;
    std::vector<IslandBalance> m_islands;
    NetworkNames m_network;
    std::vector<InterfaceBaseLimits> m_interfaces;  // parallel to InterfaceV
    // Flows and prices: monitored lines, recorded lines, interfaces, tariff
    // branches, nomograms, and per contingency its check lines.
    std::vector<ConstraintFlow> m_monitoredFlows, m_recordedFlows, m_interfaceFlows, m_tariffFlows,
        m_nomogramFlows;
    std::vector<std::vector<ConstraintFlow>> m_checkLineFlows;
    // Interfaces: a direction's violation row is in the LP of the day; the
    // row holds its coefficients in the current LP.
    std::vector<std::uint8_t> m_upperRowAdded, m_lowerRowAdded, m_coefficientsAdded;
    // Injections of the hour: per bus (per unit), and per shift-factor column.
    std::vector<double> m_busInjection;
    std::vector<float> m_injectionVector;
    // Per contingency: the outaged units' generation is within its limit, and
    // the share beyond it.
    std::vector<std::uint8_t> m_genLossWithinLimit;
    std::vector<float> m_genLossExcessShare;
    bool m_extraCommitment = false;   // the hour's capacity-shortage commitment is running
    // Combined areas/regions by ascending installed capacity: made of load
    // areas only, and with at least one region member.
    std::vector<int> m_combinedAreaOnlyOrder, m_combinedWithRegionsOrder;
    int m_combinedAreaOnlyCount = 0, m_combinedWithRegionsCount = 0;
    bool m_dispatchPricing = false;   // the dispatch pass's pricing is running
    // The pricing-reference shift factors and delivery factors are swapped in.
    bool m_pricingSetActive = false;
    float m_systemEnergyPrice = 0.0f;
    double m_lossRatio = 0.0;
    // Unserved commitment reserve of the pass, summed over all zones (per unit).
    float m_systemUnservedSpin = 0.0f, m_systemUnservedNonSpin = 0.0f;
    std::vector<FlowControlResult> m_dcLines, m_shifters;  // parallel to InternalDCLineV, InternalShifterV

    std::vector<std::int32_t> m_thermalOrder;     // system order: thermal unit indexes
    bool m_isSummer = false;
    bool m_finalDayPass = true;
    // Pass results.
    bool m_resolveRequested = false;
    float m_totalUnservedEnergy = 0.0f;
    float m_totalSpillage = 0.0f;
    std::vector<double> m_estimatedLoss, m_prevEstimatedLoss;  // per island (+ region)
    double m_extNetExport = 0.0;                               // per unit, the hour's
    // The day's violation rows as the security loops last saw the violation
    // list, each with the days it is still carried into (7 on a day its
    // element's flow came near the limit of its side at the end of a loop, 0:
    // not carried); the rows carried start the next day's list.
    struct DayRows {
        std::vector<LimitViolation> rows;
        std::vector<std::uint8_t> nearLimit;
        int trial = 0, year = 0, month = 0, day = 0;
    } m_dayRows;
};
