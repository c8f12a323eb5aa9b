// CAESUnit: a compressed-air energy-storage unit (GeneratorType 8): a complete
// Generator followed by its CAEStorage row, its fuel records, its emission
// group membership, its monthly schedules and its MAXPUMP_PRICE series. Plain
// record, stored by value in CAESV.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/elements/EmissionData.h"
#include "engine/elements/Generator.h"
#include "engine/elements/MonthlyVariable.h"
#include "engine/elements/TemporalDataSeries.h"

struct CAESUnit : Generator {
    // ---- Monthly schedules (the dispatch-cost schedule has no current row) ----
    std::vector<MonthlyVariable> m_monthlyVOM;
    std::vector<MonthlyVariable> m_monthlyFOM;
    std::vector<MonthlyVariable> m_monthlyDispatchCost;
    float MonthlyVOM = 0;

    // ---- CAEStorage columns ----
    float MaxStorage = 0;
    float MinStorage = 0;
    float InitialStorage = 0;
    float MaxGenCap = 0;
    float MinGenCap = 0;
    float MaxPumpCap = 0;
    float MinPumpCap = 0;
    float MaxPumpPrice = 0;
    float CostBenefitRatio = 0;           // fraction (column / 100)
    float SpinReserve = 0;
    float m_pumpRequired = 0;             // PumpRequired
    float m_pumpRatio = 0;                // 1 / PumpRequired
    float HeatRate = 0;
    std::int32_t FuelID = -1;
    float RampRate = 0;
    float StartupCost = 0;
    std::int32_t ScheduleMode = 0;        // 1 load area, 2 region of IndexAreaRegion
    std::int32_t IndexAreaRegion = -1;    // load-area or region position
    float m_storageLevel = 0;             // current storage level
    float m_storageLevelDayStart = 0;     // level carried from one day to the next
    std::array<float, 24> m_daySchedule{};  // MW by hour slot; generation positive

    // ---- Fuel records in FuelV ----
    std::int32_t m_fuelFirstRecord = -1;
    std::int32_t m_fuelLastRecord = -1;
    std::int32_t m_fuelCursor = -1;
    float FuelPrice = 0;

    // ---- Look-ahead window arrays ----
    std::vector<float> m_lookAheadDays1;
    std::vector<float> m_lookAheadDays2;
    std::vector<float> m_lookAheadHours1;
    std::vector<float> m_lookAheadHours2;
    std::vector<float> m_lookAheadHours3;
    std::vector<float> m_lookAheadDay24;

    // ---- Emission groups ----
    UnitEmissionData m_emission;

    TemporalDataSeries m_maxPumpPriceSeries;  // MAXPUMP_PRICE
    std::array<std::int32_t, 2> m_monthlyRow{-1, -1};  // VOM, FOM

    void UpdateVOMRow(int year);
    void UpdateFOMRow(int year);
    float GetMonthlyVOM(int month) const;
    float GetMonthlyFOM(int month) const;
    bool CheckMonthlyVariables();
};
