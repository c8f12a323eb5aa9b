/*
 * Works out what emission credits cost a unit for one emission type, and which credit cost applies
 * on a date. The unit price functions walk the unit's group memberships, keep those whose
 * EmissionGroupTypeID matches, and multiply credit cost by share. CreditCostInForce stands apart
 * and reads a requirement's dated periods.
 */
#include "engine/output/writers/EmissionPrices.h"

#include <algorithm>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/elements/EmissionData.h"

int EmissionGroupTypeID(const TQData& data, int group) {
    if (group < 0 || group >= data.m_numEmGroup) return -1;
    if (data.TQControl.m_emissionGroupMode == 3) {
        return static_cast<std::size_t>(group) < data.m_emissionGroupList.size()
                   ? data.m_emissionGroupList[static_cast<std::size_t>(group)].m_emissionID
                   : -1;
    }
    // In other modes the groups cycle through the types: with 3 types, group 7 takes entry 7 % 3 =
    // 1.
    const int types = static_cast<int>(data.m_EMTypeID.size());
    return types > 0 ? data.m_EMTypeID[static_cast<std::size_t>(group % types)] : -1;
}

// Both end dates are included; where periods overlap the first listed wins, and a date outside
// them gives 0.
float CreditCostInForce(const EmissionRequirement& r, const CalendarDate& date) {
    const std::size_t periods = std::min({r.v_m_startDate.size(), r.v_m_endDate.size(), r.v_m_emCreditCost.size()});
    for (std::size_t k = 0; k < periods; ++k) {
        if (r.v_m_startDate[k] <= date && date <= r.v_m_endDate[k]) return r.v_m_emCreditCost[k];
    }
    return 0.0f;
}

namespace {

// The shortest of the three parallel lists sets the count, so an index below it is valid in each.
std::size_t MembershipCount(const UnitEmissionData& unit) {
    return std::min({unit.m_emissionGroups.size(), unit.m_emissionGroupShares.size(), unit.m_emissionCreditCost.size()});
}

}  // namespace

float UnitCreditPrice(const TQData& data, const UnitEmissionData& unit, int typeID, bool summed) {
    // The float product of two floats is their exact product rounded once,
    // as the double one rounded to float.
    if (!summed) return static_cast<float>(UnitLastCreditPrice(data, unit, typeID));
    float price = 0.0f;
    const std::size_t n = MembershipCount(unit);
    for (std::size_t k = 0; k < n; ++k) {
        if (EmissionGroupTypeID(data, unit.m_emissionGroups[k]) != typeID) continue;
        const float p = unit.m_emissionCreditCost[k] * unit.m_emissionGroupShares[k];
        price += p;
    }
    return price;
}

double UnitLastCreditPrice(const TQData& data, const UnitEmissionData& unit, int typeID) {
    double price = 0.0;
    const std::size_t n = MembershipCount(unit);
    for (std::size_t k = 0; k < n; ++k) {
        if (EmissionGroupTypeID(data, unit.m_emissionGroups[k]) != typeID) continue;
        // Assigned, not added: with matching products 2.0 and then 3.0 the result is 3.0, where
        // the summed price is 5.0.
        price = static_cast<double>(unit.m_emissionCreditCost[k]) * unit.m_emissionGroupShares[k];
    }
    return price;
}
