// BusLoad: the internal load of one bus, the sum of its in-service PSSELoad
// rows. Stored by value in TQData::BusLoadV in BusID order; each bus keeps the
// position of its entry.
#pragma once

#include <cstdint>
#include <vector>

struct BusLoad {
    std::int32_t m_busID = -1;
    std::int32_t m_busPosition = -1;        // in BusV
    std::int32_t m_loadAreaPosition = -1;   // in LoadAreaV
    float m_p = 0.0f;                       // MW
    float m_nilaFraction = 0.0f;            // PercentNILA x 0.01 of the bus's first load
    float m_nilaAdder = 0.0f;               // MWAdderNILA / base MVA of the bus's first load (per unit)
    bool m_outage = false;                  // a load of the bus is taken out by a contingency
};
