#include "engine/output/writers/EmissionPrices.h"

#include <algorithm>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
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

int EmissionGroupTypeID(const TQData& data, int group) {
    if (group < 0 || group >= data.m_numEmGroup) return -1;
    if (data.TQControl.m_emissionGroupMode == 3) {
        return static_cast<std::size_t>(group) < data.m_emissionGroupList.size()
                   ? data.m_emissionGroupList[static_cast<std::size_t>(group)].m_emissionID
                   : -1;
    }
    const int types = static_cast<int>(data.m_EMTypeID.size());
    return types > 0 ? data.m_EMTypeID[static_cast<std::size_t>(group % types)] : -1;
}

float CreditCostInForce(const EmissionRequirement& r, const CalendarDate& date) {
    const std::size_t periods = std::min({r.v_m_startDate.size(), r.v_m_endDate.size(), r.v_m_emCreditCost.size()});
    for (std::size_t k = 0; k < periods; ++k) {
        if (r.v_m_startDate[k] <= date && date <= r.v_m_endDate[k]) return r.v_m_emCreditCost[k];
    }
    return 0.0f;
}

float UnitCreditPrice(const TQData& data, const UnitEmissionData& unit, int typeID, bool summed) {
    float price = 0.0f;
    const std::size_t n = std::min({unit.m_emissionGroups.size(), unit.m_emissionGroupShares.size(),
                                    unit.m_emissionCreditCost.size()});
    for (std::size_t k = 0; k < n; ++k) {
        if (EmissionGroupTypeID(data, unit.m_emissionGroups[k]) != typeID) continue;
        const float p = unit.m_emissionCreditCost[k] * unit.m_emissionGroupShares[k];
        price = summed ? price + p : p;
    }
    return price;
}
