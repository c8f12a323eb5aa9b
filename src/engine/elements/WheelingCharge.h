// WheelingCharge: a tariff on the flow between two groups of load areas (the
// from side and the to side) over the branches that tie them, in up to three
// tiers. Each tier is modelled as an interface of its own (m_tierInterfaces).
// Plain record, stored by value; copies are deep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/elements/TemporalDataSeries.h"

class CalendarDate;
struct Interface;

// Side definitions (column Type of WheelingChargeDefinition).
enum WheelingSideType : std::int32_t {
    kWheelingFromRegion = 11,
    kWheelingFromArea = 12,
    kWheelingToRegion = 21,
    kWheelingToArea = 22,
};

struct WheelingCharge {
    std::int32_t m_id = 0;
    std::string m_name;
    std::int32_t m_work = 0;
    bool m_commitment = true;
    bool m_dispatch = true;
    std::int32_t m_tierCount = 0;             // 0 to 3
    float m_forwardTariff = 0.0f, m_backwardTariff = 0.0f;
    float m_forwardMW2 = 0.0f, m_backwardMW2 = 0.0f;
    float m_forwardTariff2 = 0.0f, m_backwardTariff2 = 0.0f;
    float m_forwardMW3 = 0.0f, m_backwardMW3 = 0.0f;
    float m_forwardTariff3 = 0.0f, m_backwardTariff3 = 0.0f;

    // WheelingChargeDefinition rows, in row order.
    std::vector<std::int32_t> m_areaRegionIDs;
    std::vector<std::int32_t> m_areaRegionTypes;
    // Load-area positions of each side.
    std::vector<std::int32_t> m_fromAreas;
    std::vector<std::int32_t> m_toAreas;
    std::int32_t m_fromAreaCount = 0;
    std::int32_t m_toAreaCount = 0;

    // Tie branches: +1 from side to to side, -1 the other way.
    std::int32_t m_branchCount = 0;
    std::vector<std::int32_t> m_branchIDs;
    std::vector<std::int32_t> m_branchIndices;
    std::vector<float> m_branchDirections;

    bool m_ifExempt = false;
    std::int32_t m_tierInterfaces[3] = {-1, -1, -1};  // positions in the interface list

    // ---- Date-keyed values (Temporal_Data, Type WHEELING) ----
    bool m_hasTemporalData = false;
    TemporalDataSeries m_forwardTariffSeries;     // FORWARD_TARIFF
    TemporalDataSeries m_backwardTariffSeries;    // BACKWARD_TARIFF
    TemporalDataSeries m_forwardMW2Series;        // FORWARD_MW_2, per unit
    TemporalDataSeries m_backwardMW2Series;       // BACKWARD_MW_2, per unit
    TemporalDataSeries m_forwardTariff2Series;    // FORWARD_TARIFF_2
    TemporalDataSeries m_backwardTariff2Series;   // BACKWARD_TARIFF_2
    TemporalDataSeries m_forwardMW3Series;        // FORWARD_MW_3, per unit
    TemporalDataSeries m_backwardMW3Series;       // BACKWARD_MW_3, per unit
    TemporalDataSeries m_forwardTariff3Series;    // FORWARD_TARIFF_3
    TemporalDataSeries m_backwardTariff3Series;   // BACKWARD_TARIFF_3

    // Step-2 amounts in per unit for the step-3 limits: the table's MW over
    // the MVA base until a FORWARD_MW_2 / BACKWARD_MW_2 item applies.
    bool m_perUnitSet = false;
    float m_forwardMW2PerUnit = 0.0f;
    float m_backwardMW2PerUnit = 0.0f;

    // The date-keyed tariffs and step amounts of the hour, into the charge
    // and its tier interfaces (after their limits were set and converted to
    // per unit for the hour).
    void UpdateHourly(bool isPeakHour, const CalendarDate& day, int hour, std::vector<Interface>& interfaces,
                      float baseMVA);
};
