// ThermalPlant: a group of thermal units (ThermalPlant / ThermalPlantAssignment).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ThermalPlant {
    std::int32_t m_plantID = -1;
    std::string m_plantName = " ";
    std::int32_t m_unitCount = 0;
    std::vector<std::int32_t> m_units;  // positions in the thermal unit vector
};
