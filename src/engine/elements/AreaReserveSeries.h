// The Temporal_Data series that load areas, regions and combined areas/regions
// share: the reserve profile, the spin reserve percent profile and, per
// ancillary service (RDR, RUR, SR, NSR, FDR, FUR), four requirement series
// (enforce flag, base-load percent, percent, MW adder).
#pragma once

#include <array>
#include <string_view>

#include "engine/elements/ASRequirement.h"
#include "engine/elements/TemporalDataSeries.h"

// Services in the order of their keywords (AS_RDR_..., AS_RUR_..., ...).
enum ASRequirementService { kASRequirementRDR = 0, kASRequirementRUR, kASRequirementSR, kASRequirementNSR,
                            kASRequirementFDR, kASRequirementFUR, kASRequirementServiceCount };
// Series of one service.
enum ASRequirementKind { kASRequirementEnforce = 0, kASRequirementBaseLoadPercent, kASRequirementPercent,
                         kASRequirementMWAdder, kASRequirementKindCount };

// What the hourly reserve updates of an element need besides the element: the
// hour, its peak flag and the requirement tables with the modelled services.
struct AreaHourContext {
    bool isPeakHour = false;
    OleDateTime when;                 // the clock's day at hour - 1 o'clock
    ASZoneTables tables;
    const int* asTypes = nullptr;     // modelled service types, asTypeCount of them
    int asTypeCount = 0;
};

using ASRequirementSeries =
    std::array<std::array<TemporalDataSeries, kASRequirementKindCount>, kASRequirementServiceCount>;

// The series of `keyword` ("AS_<code>_ENFORCE", "AS_<code>_BASELOAD_PERCENT",
// "AS_<code>_PERCENT", "AS_<code>_MWADDER"; exact text), or nullptr.
inline TemporalDataSeries* FindASRequirementSeries(ASRequirementSeries& series, std::string_view keyword) {
    static constexpr std::string_view kCodes[kASRequirementServiceCount] = {"RDR", "RUR", "SR", "NSR", "FDR", "FUR"};
    static constexpr std::string_view kKinds[kASRequirementKindCount] = {"_ENFORCE", "_BASELOAD_PERCENT", "_PERCENT",
                                                                         "_MWADDER"};
    if (keyword.substr(0, 3) != "AS_") return nullptr;
    const std::string_view rest = keyword.substr(3);
    for (int s = 0; s < kASRequirementServiceCount; ++s) {
        if (rest.substr(0, kCodes[s].size()) != kCodes[s]) continue;
        const std::string_view tail = rest.substr(kCodes[s].size());
        for (int k = 0; k < kASRequirementKindCount; ++k)
            if (tail == kKinds[k]) return &series[s][k];
    }
    return nullptr;
}

// The hourly reserve update of an element (load area, region or combined
// area/region): its RESERVE_PROFILE and SPIN_RESERVE_PERCENT_PROFILE values
// and its ancillary-service requirement entries (row `row` of the current
// table and of the peak or off-peak table of the hour) from the items that
// apply; a service that is not modelled is left alone.
struct ReserveSettings;
void ApplyReserveSeries(const AreaHourContext& hour, int row, ReserveSettings& element, float& reserveProfileMW,
                        TemporalDataSeries& reserveProfile, TemporalDataSeries& spinProfile,
                        ASRequirementSeries& requirements);
