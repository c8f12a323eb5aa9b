// Records of the transmission network: Branch with its companion entries
// PhaseShifter and DCLine. Plain records, stored by value in vectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/elements/TemporalDataSeries.h"

// Branch kinds.
enum BranchType : std::int32_t { kBranchAC = 0, kBranchPhaseShifter = 1, kBranchDCLine = 2 };

// Smallest reactance magnitude the network model uses (per unit).
constexpr float kMinReactance = 1e-6f;

struct Branch {
    std::int32_t BranchID = -1;
    std::int32_t FromBus = -1;  // bus ids
    std::int32_t ToBus = -1;
    std::string m_text2;        // second text, not used by the network model
    std::string m_nameKey;      // "<FromBus>_<ToBus>_<CKT>"
    std::int32_t m_fromBusIndex = -1;  // positions in the bus array
    std::int32_t m_toBusIndex = -1;
    std::int32_t Status = 1;    // 0 = out of service in the case data
    std::string CKT;
    float R = 0, X = 0, B = 0;  // per unit; |X| below 1e-6 stored as 1e-6
    float RateA = 0, RateB = 0, RateC = 0;  // MW
    float Ratio = 0;
    float Angle = 0;            // phase shifter: scheduled angle (deg); DC line: sections
    float GI = 0, BI = 0, GJ = 0, BJ = 0;
    float DerateA = 0, DerateB = 0, DerateC = 0;
    std::uint8_t m_monitored = 0;       // in service and LineFlowMonitored = 1
    std::uint8_t m_lossModeled = 0;     // set by the loss model's element marking
    std::uint8_t m_recorded = 0;        // in service and (monitored or LineFlowRecorded)
    std::uint8_t m_gsfRowNeeded = 0;
    std::uint8_t m_positiveInAllInterfaces = 0;
    float PhaseShiftUB = 0, PhaseShiftLB = 0;      // degrees
    float PhaseShiftMWUB = 0, PhaseShiftMWLB = 0;
    std::uint8_t m_phaseShifterWithMWLimits = 0;
    std::int32_t DCLineNumber = 0;      // nonzero marks a DC line
    float DCLineMWLevel = 0;
    std::int32_t BusIDofInverter = -1;
    std::int32_t BusIDofRectifier = -1;
    std::int32_t m_type = kBranchAC;
    float TariffFrom = 0, TariffTo = 0;
    std::uint8_t m_tariff = 0;
    std::int32_t m_gsfRow = -1;
    float Penalty = 0;
    float Cost = 0;
    float m_savedReactance = 0;         // X as read
    float m_xAsRead = 0;                // X as read, without the 1e-6 floor
    std::int32_t m_work1 = 0;
    std::int32_t m_work2 = 0;
    std::uint8_t m_trippedByPostContEvent = 0;
    std::uint8_t m_overloaded = 0;
    float m_postEventFlow = 0;
    float m_loading = 0;
    std::uint8_t m_notForcedOut = 1;
    std::uint8_t m_inServiceBySchedule = 1;
    std::uint8_t m_trippedByContingency = 0;
    std::uint8_t m_availablePrevPass = 1;
    std::uint8_t m_availableThisHour = 1;
    std::uint8_t m_savedAvailable1 = 1;
    std::uint8_t m_savedAvailable2 = 1;
    std::uint8_t m_flag = 1;
    std::vector<std::int32_t> m_list1;
    std::vector<std::int32_t> m_list2;
    std::int32_t m_dcLineEntry = -1;      // position in the DC-line list (internal or external)
    std::int32_t m_phaseShifterEntry = -1;  // position in the phase-shifter list
    std::uint8_t m_external = 0;
    double m_baseFlow = 0;
    std::int32_t m_monitoredLinePos = -1;
    std::int32_t m_recordedLinePos = -1;
    std::uint8_t m_hasTemporalData = 0;
    // Date-keyed changes: RATEA, RATEB, RATEC, PAR_MW_UP, PAR_MW_LB,
    // PAR_ANGLE_UP, PAR_ANGLE_LB, OVER_LOAD_COST.
    TemporalDataSeries m_rateASeries, m_rateBSeries, m_rateCSeries;
    TemporalDataSeries m_parMWUpSeries, m_parMWLbSeries;
    TemporalDataSeries m_parAngleUpSeries, m_parAngleLbSeries;
    TemporalDataSeries m_overLoadCostSeries;
    // Put into service by a Monte Carlo transmission event this hour; a
    // branch out of service in the case is modelled only while it is set.
    std::uint8_t m_forcedIn = 0;
    std::uint8_t m_maintenanceAvailable = 1; // branch maintenance windows

    // Stores a reactance as read: magnitudes below 1e-6 become 1e-6; the value
    // is also kept as the saved reactance.
    void SetReactance(float x);
    // Whether the branch takes part in the network this hour.
    bool IsModeled(int honourContingencyTrip, bool monteCarlo) const;
};

struct PhaseShifter {
    std::int32_t m_branchIndex = -1;
    std::int32_t m_second = -1;
    double m_value = 0;
    float m_costTerm = 0;     // Cost / (pi / 180 / X * baseMVA)
    float m_angleFlow = 0;    // Angle * pi / 180 / X
    std::int32_t m_work = -1;
    std::int64_t m_work64 = -1;
    std::int32_t m_column = -1;  // shift-factor column
};

struct DCLine {
    static constexpr int kMaxSections = 100;
    std::int32_t m_branchIndex = -1;
    std::int16_t m_sections = 1;
    float m_cost = 0;
    float m_sectionMW = 0;    // DCLineMWLevel / sections
    // (2s + 1) X / sections for section s with the loss model on, else 0.
    float m_sectionReactance[kMaxSections] = {};
    std::int32_t m_column = -1;  // shift-factor column
};

// Two internal phase shifters between the same two buses (positions in the
// internal phase-shifter list, first < second); sign -1 when they run in
// opposite directions.
struct ParallelShifterPair {
    std::int32_t m_first = -1;
    std::int32_t m_second = -1;
    float m_sign = 1.0f;
};
