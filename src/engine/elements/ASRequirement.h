// Ancillary-service zone tables: one row per load area, then one per region,
// then the system row, then one per combined area/region; one record per
// modelled service (by position) in each row.
#pragma once

#include <cstddef>
#include <vector>

struct ASZoneService {
    bool m_enforced = false;
    float m_baseLoadPercent = 1.0f;
    float m_scheduleValue = 0.0f;   // the schedule's own (not written by the hourly updates)
    float m_percent = 0.0f;
    float m_mwAdder = 0.0f;
    // The hour's requirement (MW) and the requirement after the up services
    // are cumulated (the right-hand side of the requirement row).
    float capRequired = 0.0f;
    float capRequiredModified = 0.0f;
    // Results of the solved pass: awards credited to the zone (MW), the
    // requirement row's dual ($/MWh) and the shortfall (MW).
    float m_served = 0.0f;
    float m_price = 0.0f;
    float m_slack = 0.0f;
};

using ASZoneTable = std::vector<std::vector<ASZoneService>>;

// The current, peak and off-peak tables an hourly update writes.
struct ASZoneTables {
    ASZoneTable* current = nullptr;
    ASZoneTable* peak = nullptr;
    ASZoneTable* offPeak = nullptr;
};

// Row of a combined area/region (position `combined`) in a zone table of
// `areas` load areas and `regions` regions: after the system row.
inline std::size_t ASCombinedZoneRow(std::size_t areas, std::size_t regions, std::size_t combined) {
    return areas + regions + 1 + combined;
}

// Service type numbers: RDR 0, FDR 1, RUR 2, SR 3, NSR 4, FUR 5. The position
// of `type` among the modelled types (`types`, `count` of them), -1 when it is
// not modelled.
inline int ASPositionOfType(const int* types, int count, int type) {
    for (int k = 0; k < count && k < 6; ++k)
        if (types[k] == type) return k;
    return -1;
}
