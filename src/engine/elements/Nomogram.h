// Nomogram: a user-defined limit on a weighted sum of items (generator
// outputs, interface flows, bus loads, load areas, generator reserves), with
// a commitment and a dispatch limit and a penalty for each. Plain record,
// stored by value; copies are deep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/elements/TemporalDataSeries.h"

class CalendarDate;

// Item types (column Type of NomogramDef).
enum NomogramItemType : std::int32_t {
    kNomogramGenerator = 0,
    kNomogramInterface = 1,
    kNomogramLoadBus = 2,
    kNomogramLoadArea = 3,
    kNomogramReserveDown = 4,
    kNomogramReserveUp = 5,
};

struct Nomogram {
    std::int32_t m_id = -1;
    std::string m_name;
    float m_c = 0.0f;          // commitment limit, per unit (C / MVA base)
    float m_cmtLimit = 0.0f;   // commitment limit in force this hour
    float m_c2 = 0.0f;         // dispatch limit, per unit (C2 / MVA base)
    float m_dspLimit = 0.0f;   // dispatch limit in force this hour
    float m_penalty = 0.0f;    // commitment penalty
    float m_penalty2 = 0.0f;   // dispatch penalty

    // ---- Items, NomogramDef ItemID order; m_itemCount entries each ----
    std::int32_t m_itemCount = 0;
    std::vector<std::int32_t> m_itemTypes;
    // Generator items: 1 thermal, 2 hydro, 3 pumped storage, 4 hourly
    // resource, 5 energy storage, 6 dispatchable load, 8 CAES, 9 virtual bid;
    // reserve items 10 + the kind (11..14); 0 for other items.
    std::vector<std::int32_t> m_itemUnitKinds;
    std::vector<std::int32_t> m_itemIDs;
    std::vector<std::int32_t> m_itemIndices;   // position in the list of its kind
    std::vector<float> m_itemC;

    std::int32_t m_gsfRow = -1;
    std::int32_t m_commitRow = -1;             // dispatch row bookkeeping
    std::int32_t m_dispatchRow = -1;
    float m_fixedTerm = 0.0f;                  // per unit, the row's fixed term this hour
    float m_flow = 0.0f;                       // per unit, this hour

    // ---- Date-keyed values (Temporal_Data, Type NOMOGRAM) ----
    bool m_hasTemporalData = false;
    TemporalDataSeries m_cmtLimitSeries;       // CMTLIMIT, per unit
    TemporalDataSeries m_dspLimitSeries;       // DSPLIMIT, per unit
    TemporalDataSeries m_cmtPenaltySeries;     // CMT_PENALTY
    TemporalDataSeries m_dspPenaltySeries;     // DSP_PENALTY

    // The date-keyed limits (per unit) and penalties of the hour: CMTLIMIT
    // and DSPLIMIT replace the base limits m_c and m_c2, CMT_PENALTY and
    // DSP_PENALTY the penalties.
    void UpdateHourly(bool isPeakHour, const CalendarDate& day, int hour);
    // The limits in force back to the base limits (every hour).
    void ApplyBaseLimits() {
        m_cmtLimit = m_c;
        m_dspLimit = m_c2;
    }
};
