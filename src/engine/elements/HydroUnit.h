// HydroUnit: a hydro unit (GeneratorType 2): a complete Generator followed by
// the columns of its Hydro row, its scheduling regions, its monthly schedules
// and the hourly arrays that the hydro scheduling fills. Plain record, stored
// by value in HydroGenV; copies are deep.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/elements/Generator.h"
#include "engine/elements/MonthlyVariable.h"

struct HydroUnit : Generator {
    HydroUnit();

    std::vector<float> m_monthHourly;     // 744 hours of the month, MW
    std::vector<float> m_yearHourly;      // 8784 hours of the year (scheduling)

    // ---- Hydro columns ----
    std::int32_t ScheduleMode = 0;        // 1: follows its hydro curve
    std::int32_t CurveID = -1;            // HydroCurve key
    float Multiplier = 1.0f;
    float Capacity = 0;                   // MW
    bool Spillage = false;
    float RampUpRate = 0;
    float RampDownRate = 0;
    float ReserveContribution = 0.25f;

    // ---- Scheduling regions (HydroSchedRegion) ----
    std::int32_t m_schedRegionCount = 0;
    std::vector<std::int32_t> m_schedRegion;      // region positions
    std::vector<float> m_schedRegionWeight;       // normalised to sum 1

    // ---- Look-ahead window arrays ----
    std::vector<float> m_lookAheadDays;           // look-ahead window days
    std::vector<float> m_lookAheadHours1;         // look-ahead window hours
    std::vector<float> m_lookAheadHours2;

    // ---- Monthly schedules ----
    std::vector<MonthlyVariable> m_monthlyVOM;
    std::vector<MonthlyVariable> m_monthlyFOM;
    std::vector<MonthlyVariable> m_monthlyMinCap;
    std::vector<MonthlyVariable> m_monthlyMaxCap;
    std::vector<MonthlyVariable> m_monthlyEnergy;
    std::vector<MonthlyVariable> m_monthlyKLoadFollowing;
    std::vector<MonthlyVariable> m_monthlyDispatchCost;
    std::vector<MonthlyVariable> m_monthlyPValue;
    float MonthlyVOM = 0;
    // Current rows: VOM, FOM, EcoMin, EcoMax, energy, KLoadFollowing,
    // dispatch cost, P value.
    std::array<std::int32_t, 8> m_monthlyRow{-1, -1, -1, -1, -1, -1, -1, -1};

    void UpdateVOMRow(int year);
    void UpdateFOMRow(int year);
    void UpdateMinCapRow(int year);
    void UpdateMaxCapRow(int year);
    void UpdateEnergyRow(int year);
    void UpdateKLoadFollowingRow(int year);
    void UpdateDispatchCostRow(int year);
    float GetMonthlyVOM(int month) const;
    float GetMonthlyFOM(int month) const;
    float GetMonthlyMinCap(int month) const;
    float GetMonthlyMaxCap(int month) const;
    float GetMonthlyEnergy(int month) const;
    float GetMonthlyKLoadFollowing(int month) const;
    float GetMonthlyDispatchCost(int month) const;  // 0 without a current row
    float GetMonthlyPValue(int month) const;        // 0 without a current row
    // Start-of-trial check: logs the first missing required schedule and
    // returns false (the caller ends the run); otherwise every current row
    // becomes 0.
    bool CheckMonthlyVariables();
};
