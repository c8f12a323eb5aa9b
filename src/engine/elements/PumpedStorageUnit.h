// PumpedStorageUnit: a pumped-storage unit (GeneratorType 3): a complete
// Generator followed by its PumpedStorage row, the option-2 monthly modes and
// hourly capacity profiles, its monthly schedules and the hourly arrays of the
// pumped-storage scheduling. Plain record, stored by value in PSGenV.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/elements/Generator.h"
#include "engine/elements/MonthlyVariable.h"

struct PumpedStorageUnit : Generator {
    PumpedStorageUnit();

    // ---- Monthly schedules ----
    std::vector<MonthlyVariable> m_monthlyVOM;
    std::vector<MonthlyVariable> m_monthlyFOM;
    std::vector<MonthlyVariable> m_monthlyStorageLevel;
    std::vector<MonthlyVariable> m_monthlyCapacityFactor;

    // ---- PumpedStorage columns ----
    float CycleEfficiency = 0;
    float GCap = 0;                       // MW
    float PCap = 0;                       // MW
    float GCapMin = 0;
    float PCapMin = 0;
    float PumpingPrice = 0;               // $/MWh
    float GeneratingPrice = 0;            // $/MWh
    std::int32_t PlantID = -1;            // PumpedStoragePlant key
    float WeeklyEnergy = 0;               // read only with pumped-storage option 2

    // ---- Option 2 ----
    std::array<std::int32_t, 12> MonthlyMode{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};  // January..December
    std::array<std::array<float, 24>, 3> HourlyCap{};  // modes 1..3, hours 1..24

    std::vector<float> m_monthHourly;     // 744 hours of the month, MW
    std::vector<float> m_yearHourly;      // 8784 hours of the year (scheduling)
    std::vector<float> m_lookAheadHours;  // look-ahead window hours

    float MonthlyVOM = 0;
    float ReserveContribution = 0.25f;
    // Current rows: storage level, capacity factor, VOM, FOM.
    std::array<std::int32_t, 4> m_monthlyRow{-1, -1, -1, -1};

    void UpdateVOMRow(int year);
    void UpdateFOMRow(int year);
    void UpdateCapacityFactorRow(int year);
    void UpdateStorageLevelRow(int year);
    float GetMonthlyVOM(int month) const;
    float GetMonthlyFOM(int month) const;
    float GetMonthlyCapacityFactor(int month) const;
    float GetMonthlyStorageLevel(int month) const;
    // Start-of-trial check (see HydroUnit::CheckMonthlyVariables).
    bool CheckMonthlyVariables();
};
