// The iterative allowance model of emissions: each study year is simulated
// again with rising group cost adders ($/lb) until every enforced group's
// emission inside its requirement period is within tolerance of its prorated
// allowance, every adder has reached its credit cost, or the iteration limit
// is reached; then optionally once more with loads up 1 % for the groups'
// marginal emission rates. This holds the groups' requirements of the year,
// the units' emission information, the hourly accounting, the convergence
// test, the cost adders, the state snapshots and the two CSV reports
// (YearlyEM_Year<y>_Iter<i>.csv, MER_Year<y>.csv).
#pragma once

#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "engine/elements/EmissionData.h"

class TQData;

// One group's requirement of the current year and its iteration state.
struct EMRequirementBase {
    bool m_enforce = false;
    float m_allowanceTon = 0.0f;
    CalendarDate m_startDate{0, 1, 1};
    CalendarDate m_endDate{0, 12, 31};
    float m_relTolerance = 0.0f;            // Tolerance(%) as stored
    CalendarDate m_periodStartInYear{0, 1, 1};
    CalendarDate m_periodEndInYear{0, 12, 31};
    float m_emCreditCost = 0.0f;            // $/lb, also the cap of the cost adder
    std::vector<CalendarDate> v_m_startDate;
    std::vector<CalendarDate> v_m_endDate;
    std::vector<float> v_m_emCreditCost;
    float m_allowance = 0.0f;               // lb
    float m_proratedAllowance = 0.0f;       // lb, for the clipped period
    float m_hourEmission = 0.0f;            // lb
    bool m_active = false;
    float m_yearEmission = 0.0f;            // lb
    float m_periodEmission = 0.0f;          // lb
    bool m_converged = false;
    bool m_capped = false;
    float m_costAdder = 0.0f;               // $/lb
    float m_shortageCost = 0.0f;            // $
    float m_baseEmission = 0.0f;            // lb
    float m_marginalEmissionRate = 0.0f;    // lb/MWh, -999 when undefined
    float m_extraEnergy = 0.0f;             // MWh
};

struct EMGroup {
    std::string m_name;
    int m_groupID = 0;
    int m_typeID = -1;
    std::vector<int> m_thermalIndices;
    std::vector<int> m_caesIndices;
};

// A thermal unit's emission information for one monitored type.
struct EMUnitInfoBase {
    float m_emissionRate[2] = {0.0f, 0.0f};  // primary, secondary fuel
    int EmUnit[2] = {0, 0};                  // 1 lb/MWh, otherwise lb/MMBtu
    float m_costAdder = 0.0f;                // $/MWh
    float m_emissionLBCurHour = 0.0f;
    float m_emissionLBAccu = 0.0f;
    float m_emissionLBAccuEF = 0.0f;
};

// What the hourly accounting reads of a thermal unit's hour.
struct EmissionUnitHour {
    bool m_committed = false;
    float m_primaryFuelUse = 0.0f;         // MMBtu
    float m_secondaryFuelUse = 0.0f;
    float m_primaryFuelGeneration = 0.0f;  // MWh
    float m_secondaryFuelGeneration = 0.0f;
};

// The state each pass of a year starts from.
struct EmissionStateSnapshot {
    std::vector<int> m_unitHoursInState;
    std::vector<int> m_unitPrevStatus;
    std::vector<float> m_prevHourLoad;       // load areas, then regions
    std::vector<float> m_prevCapObligation;
    // The year's hourly loads of every load area: each pass sets them anew.
    std::vector<std::vector<float>> m_yearLoads;
    void Clear();
};

class EmissionModel {
public:
    // Counts, names and the iteration limit; 1 after its message when the
    // limit is below 1.
    int Initialize(int numTypes, const std::vector<std::string>& typeNames, int maxIterations);
    // One system-wide group ("System") per monitored type with every thermal
    // unit.
    void BuildSystemGroups(const std::vector<int>& typeIDs, int thermalCount, int caesCount);
    // Per thermal unit and type: slot 0 the primary fuel, slot 1 the
    // secondary, from the last EmissionRate row of the unit, type and fuel
    // with Year not after `year`, else the fuel's rate (lb/MMBtu).
    void FillUnitInfos(const std::vector<int>& typeIDs, const std::vector<std::pair<int, int>>& unitFuels,
                       const std::vector<UnitEmissionRateRow>& unitRates,
                       const std::vector<FuelEmissionRate>& fuelRates, int year);
    static float GetFuelEmissionRate(const std::vector<FuelEmissionRate>& rates, int typeID, int fuelID, int year);

    // Emission options 2 and 3, every day: each thermal and CAES unit's credit
    // cost of each of its groups in force on `date` (the first credit-cost
    // period of the group's allowance that holds it, else 0), and each CAES
    // unit's emission cost of generating ($/MWh). 0.
    static int UpdateCreditCosts(TQData& data, const CalendarDate& date);
    // A CAES unit's emission cost of generating ($/MWh) from its credit costs
    // in force: heat rate x, over the fuel-based monitored types, the fuel's
    // rate x the summed credit cost x share of its groups of that type. 0
    // below option 2.
    static double GetCAESEmissionCost(const TQData& data, int caesUnit, int year);

    // ---- Year steps ----
    void StartYear();
    void ResetAccumulators() { ClearEmissionTotals(); }
    void ClearEmissionTotals();
    void ClearCostAdders();
    // The year's requirement of every group (from `allYear`, index
    // (year - first year) x groups + group) with the allowance in lb.
    int DailyUpdate(const std::vector<std::vector<EmissionRequirement>>& allYear, int yearOffset);
    // Clips every requirement to the year's study period [start, end] and
    // prorates its allowance by days; 1 when a period spans two years.
    int ProrateAllowances(const CalendarDate& start, const CalendarDate& end);

    // ---- Hours ----
    void CalcHourlyEmission(const std::vector<EmissionUnitHour>& units);
    void AccumulateEmission(const CalendarDate& date);
    void AccumulateHourlyEmission(const std::vector<EmissionUnitHour>& units, const CalendarDate& date) {
        CalcHourlyEmission(units);
        AccumulateEmission(date);
    }

    // ---- Year end ----
    void CheckConvergence();
    void CalcShortageCost();
    // `averageHeatRate` per thermal unit (MMBtu/MWh).
    void UpdateCostAdders(const std::vector<float>& averageHeatRate);
    void StoreBaseEmission();
    // Every area's hourly loads of `year` up 1 % (`yearLoads`, hour of the
    // year from 0), the added energy counted for every group whose period
    // holds the hour's date.
    void PerturbLoadForMER(std::vector<std::vector<float>>& yearLoads, int year);
    void CalcMarginalEmissionRate();
    // Option 2's unit cost adder ($/MWh): the unit's adders of all types.
    double GroupCostAdder(int unit) const;

    // ---- Reports (in `folder`, which ends with the separator) ----
    int WriteYearlyEmission(const std::string& folder, int year, const std::vector<std::string>& unitNames) const;
    int WriteMER(const std::string& folder, int year) const;

    int m_maxIterations = 1;
    int m_iteration = 0;
    bool m_converged = false;
    bool m_anyEnforced = false;
    int m_numTypes = 0;
    std::vector<std::string> m_typeNames;
    std::vector<int> m_typeIDs;
    std::vector<EMGroup> m_groups;
    std::vector<EMRequirementBase> m_requirements;        // one per group
    std::vector<std::vector<EMUnitInfoBase>> m_EMUnitInfos;  // thermal unit x type position
    EmissionStateSnapshot m_iterationSnapshot;
    EmissionStateSnapshot m_merSnapshot;

private:
    int TypePosition(int typeID) const;
};

// Days from `start` to `end` inclusive; 1 with its message when the years
// differ.
int CountEmissionDays(const CalendarDate& start, const CalendarDate& end, int& days);
