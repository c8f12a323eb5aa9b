// Contingency records: a contingency with its outages and its check lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "engine/elements/TemporalDataSeries.h"

enum CheckLineType : std::int32_t { kCheckLineBranch = 1, kCheckLineInterface = 2 };

// A branch group (table BranchGroup), referred to by check lines and other
// constraints through the negative group ID.
struct BranchGroup {
    std::uint8_t m_mark = 0;                // a constraint refers to the group
    std::string m_name;                     // not read
    std::int32_t m_groupID = 0;
    std::vector<std::int32_t> m_members;    // branch indexes, BranchID order
};

struct ContingencyCheckLine {
    std::int32_t m_elementIndex = -1;  // branch index (type 1; 0 for a branch group) or interface index (type 2)
    std::int32_t m_gsfRow = -1;
    std::int32_t m_work1 = -1;
    std::int32_t m_work2 = -1;
    float m_limit = 0;                 // per unit, for the current pass
    std::uint8_t m_selected = 0;
    std::uint8_t m_kept = 0;           // kept by the screening of a multi-branch outage
    float m_baseFlow = 0;              // per unit, from external systems after the outage
    std::int32_t CheckLineType = 0;
    std::vector<std::int32_t> m_members;
    float Rating = 0;                  // MW; -1 = the element's own limit
    float m_overloadCost = 0;
    std::uint8_t m_hasTemporalData = 0;
    TemporalDataSeries m_ratingSeries;         // RATING (MW)
    TemporalDataSeries m_overLoadCostSeries;   // OVER_LOAD_COST

    // Before each hour: the rating and the overload cost that the two series
    // give at `day`, hour - 1 o'clock; a value with no applying item keeps
    // what it had. Nothing for a line without series.
    void UpdateHourly(bool isPeakHour, const CalendarDate& day, int hour);
};

struct Contingency {
    std::int32_t ID = -1;
    std::string Name;
    std::uint8_t m_active = 0;
    std::uint8_t m_commitment = 0;
    std::uint8_t m_dispatch = 0;
    std::vector<std::int32_t> m_outagedBranchIds;
    // The BranchID column of each check line: a branch id, an interface id, or
    // the negative id of a branch group. Parallel to m_checkLines.
    std::vector<std::int32_t> m_checkLineIds;
    std::vector<std::int32_t> m_outagedBranches;  // branch indexes
    std::vector<ContingencyCheckLine> m_checkLines;
    std::int32_t m_outageKinds = 0;    // bit-or of 1 generator, 2 branch, 4 load
    float MaxLimit = 0;                // per unit
    std::uint8_t m_flag = 0;
    std::int32_t m_flagValue = 0;
    // Per outaged unit: index in its unit vector, unit kind (GeneratorType), GeneratorKey, bus index.
    std::vector<std::int32_t> m_outagedUnitIndex;
    std::vector<std::int32_t> m_outagedUnitKind;
    std::vector<std::int32_t> m_outagedUnitValue;
    std::vector<std::int32_t> m_outagedUnitBus;
    // Per dropped load: bus index and position in the bus-load list.
    std::vector<std::int32_t> m_droppedLoadBus;
    std::vector<std::int32_t> m_droppedLoadPos;
    // Substitute buses: BusID, bus index, normalised weight.
    std::vector<std::int32_t> m_substituteBusIds;
    std::vector<std::int32_t> m_substituteBuses;
    std::vector<float> m_substituteWeights;
    std::int32_t m_value = -1;
    // Per check line, one value per outaged unit (contingency shift factors).
    std::vector<std::vector<float>> m_unitOutageFactors;
    // Per outaged unit: generation lost and the part of it beyond MaxLimit (hourly).
    std::vector<float> m_outagedUnitLoss;
    std::vector<float> m_outagedUnitExcess;

    int OutagedBranchCount() const { return static_cast<int>(m_outagedBranches.size()); }
    int CheckLineCount() const { return static_cast<int>(m_checkLines.size()); }
    int GeneratorOutageCount() const { return static_cast<int>(m_outagedUnitIndex.size()); }
    int LoadOutageCount() const { return static_cast<int>(m_droppedLoadBus.size()); }
    // At least one tripped branch, outaged unit or dropped load: its selected
    // check lines get shift-factor rows.
    bool HasOutage() const {
        return OutagedBranchCount() > 0 || GeneratorOutageCount() > 0 || LoadOutageCount() > 0;
    }
};
