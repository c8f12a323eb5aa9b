// The run state the hourly driver and the hand-off keep beside the element
// records: the pass flags of the hour, the fixed-output totals by unit kind,
// and per-unit working values of the hour that the records do not hold. One
// vector per element table, parallel to it, sized by the driver on first
// use. Copied with the data object into the stage copies.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Unit kinds with a fixed output of the hour, in the order of their totals.
enum FixedOutputKind : int {
    kFixedHydro = 0,
    kFixedPumpedStorage,
    kFixedHourlyResource,
    kFixedEnergyStorage,
    kFixedDispatchLoad,
    kFixedCAES,
    kFixedVirtualBid,
    kFixedOutputKindCount
};

// Per unit of the MVA base: the system total and one slot per load area,
// region and pricing zone.
struct FixedOutputTotals {
    double m_system = 0.0;
    std::vector<double> m_area;
    std::vector<double> m_region;
    std::vector<double> m_zone;
};

struct HydroHourState {
    float m_bankedEnergy = 0.0f;          // per unit
    float m_carriedBankedEnergy = 0.0f;
    float m_bankedEnergyDayStart = 0.0f;
    std::array<float, 24> m_bankedUse{};  // the day's use of banked energy by hour slot
    std::array<float, 24> m_htcSchedule{};  // hydro-thermal coordination schedule, per unit
    float m_fixedOutput = 0.0f;
};

struct PumpedStorageHourState {
    // Dispatch adjustments of the hour (per unit).
    float m_unservedPumping = 0.0f, m_notDelivered = 0.0f, m_extraPumping = 0.0f, m_addedGeneration = 0.0f;
    // The LP limits of the hour (per unit).
    float m_fixedPumping = 0.0f, m_fixedGeneration = 0.0f, m_pumpingHeadroom = 0.0f, m_generationHeadroom = 0.0f;
};

struct CAESHourState {
    // Dispatch adjustments of the hour (per unit): extra generation,
    // generation not delivered and the two compression adjustments.
    float m_extraGeneration = 0.0f, m_notDelivered = 0.0f, m_compression1 = 0.0f, m_compression2 = 0.0f;
    float m_fixedOutput = 0.0f;
    float m_storedEnergyValue = 0.0f;     // currency
    float m_storedEnergyPrice = 0.0f;     // currency per MWh
    // The unit's per-hour mode of the look-ahead stage that dispatches it;
    // the hand-off records it in the unit's window unchanged.
    std::int32_t m_lookAheadMode = 0;
};

struct ThermalHourExtras {
    std::int32_t m_prevStatus = 0;        // commitment status of the previous hour
    float m_roundedOutput = 0.0f;         // output of the previous hour held to 6 decimals
    std::int32_t m_endOfDayStatus = 0;
    bool m_offerChanged = false;
    float m_maxCapacity = 0.0f;           // the hour's maximum capacity (outage states apply to it)
    float m_maxCapacityDeration = 0.0f;   // the copy the temperature deration applies to
};

struct HourlyResourceHourState {
    float m_dispatchOutput = 0.0f;        // per unit
};

// The shape values of one day of the year, each shape's 24 hours taken at
// its first look-up in the day. Row h holds hour h of the day for every
// shape, so an hour reads one short row instead of a value in each shape's
// year. Shape values change only at the annual update: a new year or trial
// empties the table.
struct ShapeDayTable {
    int m_firstHour = -1;            // hour of the year (from 1) of row 0; -1: empty
    int m_year = 0, m_trial = 0;
    std::vector<int> m_filledFor;    // per shape, the m_firstHour its column holds; -1: none
    std::vector<double> m_values;    // 24 rows x shapes
};

struct HourlyRunState {
    // ---- Pass flags (the dispatch phase is TQData::m_dispatchMode) ----
    bool m_dayRepeatPass = true;          // false on the first pass of a day run twice
    int m_htcIteration = 0;               // hydro-thermal coordination pass of the day
    int m_multiPeriodPass = 0;            // 0 on the multi-period commitment pass
    int m_passType = 0;                   // pass type of a pipeline copy
    bool m_topologyChangedToday = false;
    bool m_hasTransOutages = false;       // transmission outage events exist
    bool m_transEventThisHour = false;
    bool m_shortageCommitFlag = false;
    // Rows of the shift-factor table written since the threshold last ran.
    bool m_gsfRowsWritten = true;
    // Commitment passes of the day so far: the daily and yearly updates and
    // the multi-period day reset it; the commitment pass, the quick-start
    // re-dispatch and the look-ahead commitment raise it. At the study's
    // first hour the loss model takes no injections while it is 0.
    int m_dispatchCount = 0;
    // Look-ahead pipeline: the slot of the current hour in the look-ahead
    // window (hours from the window's start), set by the stage that runs the
    // hour; -1 outside the look-ahead logic.
    int m_lookAheadSlot = -1;

    std::array<FixedOutputTotals, kFixedOutputKindCount> m_fixedTotals;

    std::vector<ThermalHourExtras> m_thermal;        // parallel to TGenV
    std::vector<HydroHourState> m_hydro;             // parallel to HydroGenV
    std::vector<PumpedStorageHourState> m_pumped;    // parallel to PSGenV
    std::vector<CAESHourState> m_caes;               // parallel to CAESV
    std::vector<HourlyResourceHourState> m_resource; // parallel to HourlyResourceV
    // Dispatchable loads' schedule of the month (MW by hour of the month),
    // written by their monthly scheduling; parallel to PHEVLoadV.
    std::vector<std::vector<float>> m_dispatchLoadSchedule;
    // Per bus, per unit: the previous hour's net injection (the hour's own is
    // the dispatch's, DispatchRecords::m_busInjection).
    std::vector<double> m_busPrevInjection;
    std::vector<float> m_busLoadHour;                // per bus-load record, this hour's load (per unit)
    std::vector<float> m_busLoadNILA;                // per bus-load record, this hour's NILA amount
    std::vector<float> m_busLoadAreaNILAShare;       // per bus-load record, its share of the area's NILA result
    std::vector<float> m_areaNILA;                   // per load area, this hour's NILA amount
    std::vector<std::uint8_t> m_areaSplit;           // per load area: its loads lie in two islands
    std::vector<double> m_regionPrevLoad;            // per region, the previous hour's load
    std::vector<float> m_regionPrevObligation;       // per region, the previous hour's capacity obligation
    std::vector<float> m_areaPrevLoad;               // per load area
    std::vector<float> m_areaPrevObligation;
    std::vector<double> m_shifterAngle;              // per internal phase shifter, this hour's angle value
    std::vector<double> m_shifterStartAngle;         // and its start angle for the next hour
    std::vector<float> m_interfaceFlow;              // per interface, this hour's flow (per unit)
    std::vector<std::array<float, 24>> m_interfaceFlowHistory;
    // Bus-load distributions whose load-area columns are up to date since the
    // last topology change (parallel to the network's distributions).
    std::vector<std::uint8_t> m_distributionComputed;
    ShapeDayTable m_shapeDay;                        // ShapeValueAt's day of shape values
};
