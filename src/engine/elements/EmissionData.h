// Emission data as the case loader fills it: the monitored emission types, the
// fuel-based rates, the unit-based emission curves, the emission groups with
// their member units, the members' group shares, and the allowance of each
// group and study year. The emission model works on these.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/CalendarDate.h"

// One EmissionFuel row.
struct FuelEmissionRate {
    std::int32_t m_fuelID = 0;
    std::int32_t m_year = 0;
    std::int32_t m_emissionID = 0;
    float m_emissionRate = 0;
};

// One EmissionRate row of a thermal unit.
struct UnitEmissionRateRow {
    int m_unit = 0;       // position in TGenV
    int m_year = 0;
    int m_fuelID = 0;
    int m_typeID = 0;
    float m_rate = 0.0f;
    int m_rateUnit = 0;   // 1 lb/MWh, otherwise lb/MMBtu
};

// One EmissionRateForSingleUnit row of a thermal unit.
struct UnitEmissionCurve {
    std::int32_t m_emissionID = 0;
    std::int32_t m_fuelID = 0;
    std::int32_t m_year = 0;
    std::int32_t m_numBlock = 0;
    float m_minCap = 0;
    float m_totalCap = 0;                 // sum of the first m_numBlock block capacities
    std::array<float, 7> m_blockCap{};    // MinCap, IncCap2..IncCap7
    std::array<float, 7> m_blockRate{};   // IncEmissionRate1..7
    float m_costAdder = 0;                // CostAdder truncated toward zero
    // The rate of each of the unit's effective blocks of the hour (lb/MWh),
    // mapped from the curve's blocks by the unit's hourly update; a block the
    // mapping does not reach keeps its last rate.
    std::array<float, 7> m_unitBlockRate{};
};

// One user-defined emission group (EmissionGroupDef row) and its members.
struct EmissionGroupInfo {
    std::string m_groupName;
    std::int32_t m_groupID = 0;
    std::int32_t m_emissionID = 0;        // the group's emission type
    std::int32_t m_numThermal = 0;
    std::vector<std::int32_t> m_thermalIndices;  // positions in TGenV
    std::int32_t m_numCAES = 0;
    std::vector<std::int32_t> m_caesIndices;     // positions in CAESV
};

// The allowance of one group in one study year.
struct EmissionRequirement {
    bool m_enforce = false;
    float m_allowanceTon = 0;
    CalendarDate m_startDate{-1, -1, -1};
    CalendarDate m_endDate{-1, -1, -1};
    float m_relTolerance = 0;             // Tolerance(%) as stored
    float m_emCreditCost = 0;
    std::vector<CalendarDate> v_m_startDate;
    std::vector<CalendarDate> v_m_endDate;
    std::vector<float> v_m_emCreditCost;
};

// The emission membership of one unit (thermal or CAES).
struct UnitEmissionData {
    std::int32_t m_numEmissionGroups = 0;
    std::vector<std::int32_t> m_emissionGroups;    // group positions
    std::vector<float> m_emissionGroupShares;      // parallel to the groups
    std::vector<float> m_emissionGroupAccum;       // emission model's sums per group
    // Emission options 2 and 3: the credit cost ($/lb) of each group in force
    // on the current day, parallel to the groups (the daily update fills it).
    std::vector<float> m_emissionCreditCost;
    // CAES units: the day's emission cost of generating ($/MWh), heat rate x
    // fuel emission rate x credit cost over the fuel-based types.
    double m_emissionCostPerMWh = 0;
    std::vector<UnitEmissionCurve> m_emissionCurves;  // thermal units only
};
