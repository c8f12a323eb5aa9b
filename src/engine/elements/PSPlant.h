// PSPlant: one PumpedStoragePlant row with the positions of its member units
// in PSGenV and their summed capacities. Plain record, stored by value in
// PSPlantV.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PSPlant {
    std::int32_t PlantID = -1;
    std::string PlantName;
    std::int32_t NumUnits = 0;            // member units found (the column only sizes the list)
    float MaxPondSize = 0;
    float MinPondSize = 0;
    float StartVolume = 0;
    float EndVolume = 0;
    float m_energyBalance = 0;            // carried energy balance (scheduling)
    float m_storageLevel = 0;             // plant storage level (scheduling)
    float PlantEfficiency = 0;
    float PlantCapFactor = 0;
    float CostBenefitRatio = 0;
    std::int32_t ScheduleMode = 0;
    std::int32_t ScheduleCycle = 0;
    std::int32_t LoadCurveID = -1;
    std::int32_t PriceCurveID = -1;
    bool FixedPumping = false;

    std::vector<std::int32_t> m_unitIndex;  // member positions in PSGenV, in PSGenV order
    double m_totalGCap = 0;
    double m_totalPCap = 0;

    // Monthly values of the earliest schedule year (entry 0 = January): the
    // storage levels summed over the member units and their capacity
    // factors averaged over them (set by the monthly variable reader).
    std::array<float, 12> m_storageLevelByMonth{};
    std::array<float, 12> m_capacityFactorByMonth{};

    // Look-ahead window arrays: three of the window days, one of its hours.
    std::vector<float> m_lookAheadDays1;
    std::vector<float> m_lookAheadDays2;
    std::vector<float> m_lookAheadDays3;
    std::vector<float> m_lookAheadHours;

    std::vector<double> m_monthHourly = std::vector<double>(744, 0.0);
};
