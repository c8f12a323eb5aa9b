// The state of a multi-period day (parameter 57): the horizon's counters, the
// per-step arrays of the thermal units, the other unit kinds and the reserve
// zones, the commitment-order adders, the unit state saved between passes, the
// black list with its peak and valley trials, and the replay index of the
// commitment status file. Plain records, copied with the data object.
//
// Every per-step array holds N = parameter 58 values (step s at index s - 1),
// sized once by AllocateMultiPeriodArrays.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The nine reserve accounts of a load area, region or combined area/region at
// each step (MW), with the hour load the reserve obligation used and the load
// of the step's hour from the zone's load series.
struct MultiPeriodZoneSteps {
    std::vector<float> m_spinRequirement, m_committedSpin, m_nonSpinRequirement, m_committedNonSpin,
        m_capObligationAdj, m_committedCapacity, m_capMinCommitted, m_largestUnitCap, m_capAvailable;
    std::vector<double> m_stepHourLoad, m_stepHorizonLoad;
    // The zone's thermal units (unit indexes) and their multi-period order:
    // positions in m_units by ascending commitment-order cost.
    std::vector<int> m_units;
    std::vector<int> m_commitOrder;
};

// A thermal unit over the horizon.
struct MultiPeriodThermal {
    std::vector<float> m_stepOutput;             // per unit
    std::vector<int> m_stepStatus;               // 200, 100, 0, -100
    std::vector<int> m_stepCommitReason;         // reason given by the make-up or the up/down adjustment
    std::vector<float> m_stepMinCapacity, m_stepAvailableCapacity;    // MW
    std::vector<float> m_stepSpinCapability, m_stepNonSpinCapability; // MW
    std::vector<float> m_stepReserveValue;
    std::vector<int> m_stepOutageState;          // Monte Carlo outage state drawn in pass 0

    // Commitment-order cost and adders of the day ($/MWh).
    int m_multiPeriodClass = 2;                  // 1 base load, 2 intermediate, 3 peaker
    float m_commitBaseCost = 0.0f;
    float m_startupAdder = 0.0f;
    float m_rampTimeAdder = 0.0f;
    float m_minUpTimeAdder = 0.0f;
    float m_capacityFactorAdder = 0.0f;
    float m_horizonCapacityFactor = 0.0f;
    int m_remainingDownHours = 0;                // minimum down time still to run at the day start
    // Available capacity (MW) and base cost of the latest step of the day at
    // which the unit had capacity: what the adders take when it has none at
    // the last step.
    float m_availableStepCapacity = 0.0f;
    float m_availableStepBaseCost = 0.0f;
    double m_reserveValue = 0.0;                 // kept for the low-congestion test; nothing sets it

    // Saved between passes.
    int m_savedHoursInState = 0;
    int m_savedPrevStatus = 0;
    int m_savedDayStartStatus = 0;
    float m_savedPrevOutput = 0.0f;
};

// Outputs over the horizon of a unit of another kind (per unit).
struct MultiPeriodOutputSteps {
    std::vector<float> m_stepOutput;
};

struct MultiPeriodState {
    // ---- Horizon and counters ----
    int m_stepNumber = 1;            // 1..N
    int m_stepIndex = 0;             // m_stepNumber - 1
    int m_commitPassCount = 2;
    int m_commitPass = 0;            // 0 or 1
    int m_commitOrderOptions = 66;   // option bits of the commitment order
    bool m_modelBuilt = false;       // the LP structure of the current pass is registered
    bool m_commitChangeFlag = true;  // the virtual bids' status-changed flag

    // ---- Records ----
    std::vector<MultiPeriodThermal> m_thermal;             // parallel to TGenV
    std::vector<MultiPeriodOutputSteps> m_hydro, m_pumpedStorage, m_hourlyResource, m_energyStorage, m_caes,
        m_virtualBid;
    std::vector<MultiPeriodZoneSteps> m_loadAreas, m_regions, m_combined;
    std::vector<float> m_regionReserveValueLimit;          // parallel to RegionV; nothing sets it

    // ---- Saved storage state ----
    std::vector<float> m_savedBankedEnergy;                // HydroGenV
    std::vector<float> m_savedLevel;                       // EnergyStorageV
    std::vector<std::uint8_t> m_savedGenerating, m_savedCharging;
    std::vector<float> m_savedAngle;                       // InternalShifterV

    // ---- Black list ----
    std::vector<int> m_checkPMinOffList, m_peakOffList, m_valleyOffList, m_thermalBlackList;
    std::vector<int> m_peakStatus, m_valleyStatus;         // one per thermal unit
    // The last peak and valley trials: valid flag and the hour of the year
    // (0-based) they ran for. Neither is cleared during a run.
    bool m_peakChecked = false, m_valleyChecked = false;
    int m_checkedPeakHour = -1, m_checkedValleyHour = -1;

    // ---- Replay of the commitment status file: the codes of each hour line
    //      by its "d-m-yyyy-h" key ----
    bool m_replayIndexed = false;
    std::map<std::string, std::vector<int>> m_replayLines;
};
