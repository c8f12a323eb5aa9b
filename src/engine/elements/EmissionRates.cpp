#include "engine/elements/EmissionRates.h"

#include <algorithm>
#include <cstddef>

#include "engine/elements/EmissionData.h"

float FuelEmissionRateOf(const std::vector<FuelEmissionRate>& rates, int typeID, int fuelID, int year) {
    float rate = 0.0f;
    for (const FuelEmissionRate& row : rates) {
        if (row.m_emissionID == typeID && row.m_fuelID == fuelID && row.m_year <= year) rate = row.m_emissionRate;
    }
    return rate;
}

const UnitEmissionCurve* FindUnitEmissionCurve(const UnitEmissionData& unit, int typeID, int fuelID, int year) {
    const UnitEmissionCurve* found = nullptr;
    for (const UnitEmissionCurve& curve : unit.m_emissionCurves) {
        if (curve.m_emissionID == typeID && curve.m_fuelID == fuelID && curve.m_year <= year) found = &curve;
    }
    return found;
}

float CurveEmission(const UnitEmissionCurve& curve, float mw) {
    float amount = 0.0f;
    float remaining = mw;
    const int segments = std::clamp(curve.m_numBlock, 0, 7);
    for (int k = 0; k < segments; ++k) {
        const float width = curve.m_blockCap[static_cast<std::size_t>(k)];
        const float rate = curve.m_blockRate[static_cast<std::size_t>(k)];
        if (remaining <= width) {
            amount += remaining * rate;
            break;
        }
        amount += width * rate;
        remaining -= width;
    }
    return amount;
}
