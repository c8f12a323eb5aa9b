// Interface: a weighted set of branches whose combined flow is held between a
// MAX and a MIN limit, with penalties for flow beyond them. The limit tables and
// their selection over the year come from InterfaceLimits; this record adds
// the members, the hourly limit tables, the ramp entries, the Monte Carlo
// limit-state data and the date-keyed series. Wheeling charges append tier
// interfaces of their own (m_wheelingChargeIndex >= 0). Plain record, stored
// by value; copies are deep.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "engine/core/InterfaceLimits.h"
#include "engine/elements/TemporalDataSeries.h"

// One row of InterfaceLimitHourly: the day (-1 in each part when the Date is
// empty or invalid) and Hour1..Hour24 in MW.
struct InterfaceHourlyLimitRow {
    CalendarDate m_date{-1, -1, -1};
    float m_hour[24] = {};
};

// Where the search for the day's row of an hourly limit table stood: the
// first row not earlier than the last day asked for. It moves forward with the
// clock and seeks again when the clock goes back; a table that is not in date
// order is searched from the front.
class HourlyLimitCursor {
public:
    // The first row of `rows` dated `day`, or nullptr.
    const InterfaceHourlyLimitRow* Find(const std::vector<InterfaceHourlyLimitRow>& rows, const CalendarDate& day);

private:
    std::size_t m_checkedSize = static_cast<std::size_t>(-1);
    bool m_ordered = false;
    bool m_hasDay = false;
    CalendarDate m_day;
    std::size_t m_position = 0;
    std::size_t m_match = 0;  // the day's row, or the table size when it has none
};

struct Interface : public InterfaceLimits {
    std::int32_t m_interfaceID = 0;
    std::string m_interfaceName;
    std::int32_t m_work = 0;
    bool m_commitment = true;              // enforced while committing
    bool m_dispatch = true;                // enforced while dispatching

    // ---- Members, entry i of each vector describing the same branch ----
    std::int32_t m_branchCount = 0;
    std::vector<std::int32_t> m_branchIDs;
    std::vector<std::int32_t> m_branchIndices;      // positions in the branch list
    std::vector<float> m_branchDirections;          // +1 default direction, -1 reversed
    std::vector<float> m_branchCoefficients;

    // ---- Hourly limit tables (MW), Date order; the monthly tables are in
    //      InterfaceLimits (m_monthlyMaxLimits / m_monthlyMinLimits) ----
    std::vector<InterfaceHourlyLimitRow> m_maxHourlyLimits;
    std::vector<InterfaceHourlyLimitRow> m_minHourlyLimits;
    float m_hourMaxLimit = 0.0f;           // the hour's limits in per unit
    float m_hourMinLimit = 0.0f;
    std::int32_t m_gsfRow = -1;

    // ---- Wheeling-charge tier interfaces ----
    bool m_ifExempt = false;
    std::int32_t m_wheelingChargeIndex = -1;

    // ---- Penalties ----
    float m_penaltyForward = 0.0f;         // per MW above the MAX limit
    float m_penaltyBackward = 0.0f;        // per MW below the MIN limit

    // ---- Ramp entries (InterfaceRampingRate), m_rampEntryCount of each ----
    bool m_usesRampingPenalty = false;
    std::int32_t m_rampEntryCount = 0;
    std::vector<bool> m_ifUseRampingPenalty;
    std::vector<std::int32_t> m_hourReference;
    std::vector<float> m_rampUpLimit;      // MW
    std::vector<float> m_rampDownLimit;
    std::vector<float> m_rampUpPenalty;
    std::vector<float> m_rampDownPenalty;
    std::vector<float> m_rampUpPrice;      // dispatch results per entry
    std::vector<float> m_rampDownPrice;
    std::vector<float> m_dayFlows;         // 24 hours of the current day
    std::vector<float> m_previousDayFlows; // 24 hours of the previous day

    // ---- Monte Carlo limit states (InterfaceTransitionRate). The factor of
    //      each state is InterfaceLimits::m_stateLevels. ----
    std::vector<std::array<float, 7>> m_transitionRates;  // row j: rates out of state j
    std::vector<float> m_meanStateDuration;               // hours, per state
    std::vector<std::vector<float>> m_transitionProbabilities;

    // ---- Date-keyed values (Temporal_Data, Type INTERFACE) ----
    bool m_hasTemporalData = false;
    TemporalDataSeries m_maxLimitSeries;       // MAXLIMIT (MW)
    TemporalDataSeries m_minLimitSeries;       // MINLIMIT (MW)
    TemporalDataSeries m_overLoadCostSeries;   // OVER_LOAD_COST
    TemporalDataSeries m_rampUpLimitSeries;    // RAMP_UP_LIMIT
    TemporalDataSeries m_rampDownLimitSeries;  // RAMP_DOWN_LIMIT
    TemporalDataSeries m_rampUpPenaltySeries;  // RAMP_UP_PENALTY
    TemporalDataSeries m_rampDownPenaltySeries;  // RAMP_DOWN_PENALTY

    // ---- Limits of the hour ----
    HourlyLimitCursor m_maxHourlyCursor;
    HourlyLimitCursor m_minHourlyCursor;

    // Limits of hour `hour` (1..24) of `day`, MW: the month's value of the
    // rows in force, replaced by the first hourly-table row of the day; a
    // minimum above the maximum is logged and both become 99999 / -99999.
    void SetHourlyLimits(const CalendarDate& day, int hour);
    // The date-keyed values of the hour: MAXLIMIT and MINLIMIT (also into
    // every month of the row in force), OVER_LOAD_COST (the penalty above the
    // maximum) and the ramp limits and penalties of the entries that use the
    // ramping penalty, by hour reference.
    void UpdateHourly(bool isPeakHour, const CalendarDate& day, int hour);

    // Sizes every per-entry list to `count` entries (new entries zero/false);
    // the first entry also sizes the two day-flow lists to 24 hours.
    void ResizeRampEntries(int count);
};
