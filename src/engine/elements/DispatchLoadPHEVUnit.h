// DispatchLoadPHEVUnit: a dispatchable load (GeneratorType 6) that must
// receive a daily energy within a charging window: a complete Generator
// followed by its DispatchableLoad_PHEV row, its monthly schedules and its
// DAILY_ENERGY_REQME series. Plain record, stored by value in PHEVLoadV.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/elements/Generator.h"
#include "engine/elements/MonthlyVariable.h"
#include "engine/elements/TemporalDataSeries.h"

struct DispatchLoadPHEVUnit : Generator {
    // ---- Monthly schedules ----
    std::vector<MonthlyVariable> m_monthlyVOM;
    std::vector<MonthlyVariable> m_monthlyFOM;
    float MonthlyVOM = 0;

    // ---- DispatchableLoad_PHEV columns ----
    float DailyEnergyReqmt = 0;
    float MaxChargingCap = 0;
    float MaxDispatchPrice = 0;
    float MinChargingReqmt = 0;           // fraction (column / 100)
    float ChargingStartTime = 0;
    float ChargingEndTime = 0;
    float ReservePercent = 0;             // fraction (column / 100)
    std::int32_t ScheduleMode = 0;        // 1 load area, 2 region of IndexAreaRegion
    std::int32_t IndexAreaRegion = -1;    // load-area or region position

    TemporalDataSeries m_dailyEnergyReqmeSeries;  // DAILY_ENERGY_REQME
    std::array<std::int32_t, 2> m_monthlyRow{-1, -1};  // VOM, FOM

    void UpdateVOMRow(int year);
    void UpdateFOMRow(int year);
    float GetMonthlyVOM(int month) const;
    float GetMonthlyFOM(int month) const;
    bool CheckMonthlyVariables();
};
