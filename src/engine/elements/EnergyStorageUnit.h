// EnergyStorageUnit: an energy-storage unit (GeneratorType 5): a complete
// Generator followed by its EnergyStorage row, its monthly schedules and the
// day schedule of its output. Plain record, stored by value in EnergyStorageV.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/elements/Generator.h"
#include "engine/elements/MonthlyVariable.h"

struct EnergyStorageUnit : Generator {
    // ---- Monthly schedules ----
    std::vector<MonthlyVariable> m_monthlyVOM;
    std::vector<MonthlyVariable> m_monthlyFOM;
    std::vector<MonthlyVariable> m_monthlyDispatchCost;

    // ---- EnergyStorage columns ----
    std::int32_t InCurve = -1;            // shape position of the InCurve column
    float InMultiplier = 1.0f;
    float StorageMAX = 0;
    float StorageMin = 0;
    float StorageEfficiency = 0;
    float Gen_Max = 0;
    float Gen_Min = 0;
    float PumpLoss = 0;
    float TankLoss = 0;
    float StartupLoss = 0;
    float RedispatchPrice = 0;
    float MaxToStorage = 0;
    float MaxFromStorage = 0;
    float MaxSpin = 0;
    std::int32_t ScheduleMode = 0;        // 1 load area, 2 region of IndexAreaRegion
    std::int32_t IndexAreaRegion = -1;    // load-area or region position
    float InitialStorage = 0;

    std::array<float, 24> m_daySchedule{};  // MW by hour slot 1..24

    float MonthlyVOM = 0;
    std::array<std::int32_t, 3> m_monthlyRow{-1, -1, -1};  // VOM, FOM, dispatch cost

    void UpdateVOMRow(int year);
    void UpdateFOMRow(int year);
    void UpdateDispatchCostRow(int year);
    float GetMonthlyVOM(int month) const;
    float GetMonthlyFOM(int month) const;
    float GetMonthlyDispatchCost(int month) const;  // 0 without a current row
    bool CheckMonthlyVariables();
};
