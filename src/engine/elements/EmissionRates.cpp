#include "engine/elements/EmissionRates.h"

#include "engine/elements/EmissionData.h"

float FuelEmissionRateOf(const std::vector<FuelEmissionRate>& rates, int typeID, int fuelID, int year) {
    float rate = 0.0f;
    for (const FuelEmissionRate& row : rates) {
        if (row.m_emissionID == typeID && row.m_fuelID == fuelID && row.m_year <= year) rate = row.m_emissionRate;
    }
    return rate;
}
