// PricingZone: a set of buses (Bus.PricingZoneID) with a zonal price and
// zonal result sums. Stored by value in TQData::PricingZoneV in PricingZoneID
// order; copies are deep.
#pragma once

#include <array>

#include <cstdint>
#include <string>

#include "engine/elements/HourlyResultBlock.h"

struct PricingZone {
    std::int32_t m_pricingZoneID = -1;
    std::int32_t m_position = -1;           // position in PricingZoneV
    std::string m_pricingZoneName;
    HourlyResultBlock m_hourlyResult;
    // The hour's fixed output of the zone's hydro, pumped-storage,
    // hourly-resource, energy-storage, dispatchable-load, CAES and
    // virtual-bid units (fixed-output step).
    std::array<float, 7> m_fixedOutput{};
    // Available capacity of the zone's units this hour (MW; reserve accounting).
    float m_capAvailable = 0.0f;
};
