// HourlyResourceUnit: a unit whose output follows an hourly shape
// (GeneratorType 4): a complete Generator followed by its HourlyResource row
// and monthly schedules. Plain record, stored by value in HourlyResourceV.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/elements/Generator.h"
#include "engine/elements/MonthlyVariable.h"

struct HourlyResourceUnit : Generator {
    HourlyResourceUnit();

    std::vector<float> m_yearHourly;      // 8784 hours of the year once written (empty before)
    std::int32_t CommitmentShapeIndex = -1;  // shape position of CommitmentShapeID
    float CommitmentMultiplier = 1.0f;
    std::int32_t DispatchShapeIndex = -1;    // shape position of DispatchShapeID
    float DispatchMultiplier = 1.0f;
    float Capacity = 0;                   // MW
    bool Spillage = false;
    std::int32_t CommitmentPdf = 0;
    float CommitmentVariation = 0;
    std::int32_t DispatchPdf = 0;
    float DispatchVariation = 0;
    std::int32_t Type = 0;

    // ---- Monthly schedules ----
    std::vector<MonthlyVariable> m_monthlyVOM;
    std::vector<MonthlyVariable> m_monthlyFOM;
    std::vector<MonthlyVariable> m_monthlyDispatchCost;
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
