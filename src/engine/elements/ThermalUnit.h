// ThermalUnit: the record of a fuel-burning unit (GeneratorType 1): a complete
// Generator followed by its heat-rate blocks, fuels and fuel switching,
// start-up data, minimum up and down times, maintenance windows, monthly cost
// schedules, operating constraints and ramping penalties. Plain record, stored
// by value in the thermal unit vector; copies are deep.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/OleDateTime.h"
#include "engine/elements/Fuel.h"
#include "engine/elements/Generator.h"
#include "engine/elements/MonthlyVariable.h"

// One GenMultiFuel period of a unit.
struct MultiFuelPeriod {
    std::int32_t FuelID = -1;
    OleDateTime FromDate;
    OleDateTime ToDate;
};

// One retained GenMaint window of a unit.
struct MaintenanceWindow {
    OleDateTime m_maintStart;
    OleDateTime m_maintEnd;
    std::int32_t m_maintStartHour = 0;
    std::int32_t m_maintEndHour = 0;
    float m_deratedCap = 0;              // a negative value is held as 0
};

// Calendar period of an operating constraint: its letter ("D", "M", ...) and
// the number written after it (0 when none).
struct TimePeriod {
    std::string m_periodType;
    std::int32_t m_periodNumber = 0;
};

// The hour's capacity, costs and offer of a unit.
struct ThermalHourState {
    std::int32_t NumBlock = 1;
    float TotalBlockCap = 0, EffMin = 0, AvailableCap = 0;
    std::array<float, 7> EffBlock{};
    std::array<float, 7> BlockCost{};
    float FullLoadAvgCost = 0, AvgHeatRate = 0, StartupCostPerMWh = 0;
    double MinAvgCost = 1000000, MinAvgCostCap = 0, UpperAvgCost = 1000000, UpperCap = 0;
    std::array<float, 7> OfferCost{};
    float OfferAvgCost = 0, OfferStartupPerMWh = 0;
    std::int32_t OfferMUT = 1, OfferMDT = 1;
};

struct ThermalUnit : Generator {
    // ---- Fuels ----
    std::int32_t CurrentFuelID = -1;     // fuel burnt now
    std::int32_t SecondaryFuelID = -1;
    std::int32_t FuelID = -1;            // Generator.FuelID
    bool FuelSwitchEnabled = false;
    std::int16_t OnSecondaryFuel = 0;
    std::int32_t FuelAssignIndex = -1;
    std::int32_t FuelSwitchIndex = -1;

    // ---- Times and classes ----
    float MinimumDownTime = 1.0f;
    float MinimumUpTime = 1.0f;
    std::int32_t CommitmentClass = 0;    // look-ahead class: 3 peaker, 1 base load, 2 intermediate
    std::int32_t LoadClass = 0;          // 1 base load, 3 peaker, 2 intermediate

    // ---- Start-up ----
    float StartupCost = 0;
    float ColdStartFuel = 0;
    std::int32_t StartupFuelID = -1;
    float CoolingTimeConstant = 0;       // Alpha
    float FixedStartupCost = 0;
    float StartupTime = 0;
    float StartupFuelAmount = 0;
    float StartupEmissionCost = 0;

    // ---- Outage ----
    bool MustRun = false;
    float FOR = 0;
    std::int16_t OutageDuration = 0;
    float FailureRate = 0;               // FOR / OutageDuration
    std::int32_t InitialCommitStatus = 200;
    std::int32_t InitialAccumulateCommitHours = 999;

    // ---- IO curve ----
    std::int16_t CommitmentType = -1;
    float EstimatedCF = 0.6f;
    std::int16_t NumBlock = 1;
    float RampUpRate = 0;
    float RampDownRate = 0;
    float m_lastOutput = 0;
    bool QuickStart = false;
    float SpinMW = 0;
    std::int32_t ReserveTypeProvided = 0;
    float UpRampLimit = 0, DownRampLimit = 0, RampDownSixth = 0, RampDownThird = 0,
          RampUpSixth = 0, RampUpThird = 0;
    std::int16_t STCAP = 168;
    float SummerCapMultiplier = 1.0f;
    bool UseBid = false;

    // ---- Blocks ----
    std::array<float, 7> IOCurveCap{};   // MW, held to 6 decimals
    std::array<float, 7> IOCurveInput{}; // MinInput, IncHR2..IncHR7, held to 6 decimals
    float TotalCap = 0;                  // sum of the first NumBlock capacities
    float m_minBlockCap = 0;             // IOCurveCap[0] at load time
    std::array<bool, 7> SwitchBlock{};
    float MinInputBid = 0;
    float HeatRatePerformanceFactor = 1.0f;
    std::vector<float> m_hourlyBid;      // hourly bid file values of the study period

    // ---- Maintenance ----
    std::vector<MaintenanceWindow> m_maintWindows;
    bool m_hasMaintenance = false;
    std::int32_t m_maintHours = 0;
    std::int32_t MaintenanceState = 0;

    // ---- Fuel records: slot 0 fuel in use, 1 secondary, 2 start-up ----
    std::array<std::int32_t, 3> m_fuelFirstPos{-1, -1, -1};
    std::array<std::int32_t, 3> m_fuelLastPos{-1, -1, -1};

    // ---- Monthly schedules ----
    std::vector<MonthlyVariable> m_monthlyVOM;
    std::vector<MonthlyVariable> m_monthlyFOM;

    // ---- Multi-fuel ----
    bool HasMultiFuel = false;
    std::vector<MultiFuelPeriod> m_multiFuel;

    // ---- Plant ----
    std::int32_t m_plantID = -1;
    std::int32_t m_standAlone = -1;

    // ---- Look-ahead working vectors ----
    std::vector<std::vector<float>> m_lookAheadHourly;  // 14 vectors of the look-ahead window hours
    std::vector<std::vector<float>> m_lookAheadDaily;   // 3 vectors of the look-ahead window days

    // ---- Hour state ----
    ThermalHourState m_hour;
    ThermalHourState m_hour2;
    std::int32_t HoursInState = 999;
    float MonthlyVOM = 0;
    std::array<float, 3> FuelPrice{};
    float SpinCap = 0, SpinCapBeforeQuickStart = 0, QuickStartCap = 0;

    // ---- Operating constraints (ThermalOperationConstraint DataType 1, 2, 3) ----
    std::vector<TimePeriod> m_startLimitPeriods;
    std::vector<std::int32_t> m_startLimits;
    std::vector<std::int32_t> m_startCounts;
    std::vector<TimePeriod> m_energyLimitPeriods;
    std::vector<float> m_energyLimits;   // per unit of the MVA base
    std::vector<float> m_energyCounts;
    std::vector<TimePeriod> m_runHourLimitPeriods;
    std::vector<std::int32_t> m_runHourLimits;
    std::vector<std::int32_t> m_runHourCounts;

    // ---- Ramping penalties ----
    bool m_useRampingPenalty = false;
    std::int32_t m_numRampBlocks = 0;
    float m_rampRange = 0;
    std::array<float, 7> m_rampBlockCap{};
    std::array<float, 7> m_rampUpRates{};
    std::array<float, 7> m_rampUpCost{};
    std::array<float, 7> m_rampDownRates{};
    std::array<float, 7> m_rampDownCost{};

    // ---- Cursors ----
    std::array<std::int32_t, 3> m_fuelCursor{-1, -1, -1};
    std::int32_t m_vomRow = -1;
    std::int32_t m_fomRow = -1;
    std::int32_t m_maintCursor = -1;

    // ---- Monthly schedules ----
    void UpdateVOMRow(int year);
    void UpdateFOMRow(int year);
    float GetMonthlyVOM(int month) const;
    float GetMonthlyFOM(int month) const;
    // Start-of-trial check: logs the first missing schedule (VOM, then FOM)
    // and returns false (the caller ends the run); otherwise both current
    // rows become 0.
    bool CheckMonthlyVariables();

    // ---- Fuel prices (slot 0 fuel in use, 1 secondary, 2 start-up) ----
    // Moves the slot's cursor to the price record of `year` (each year start).
    void SelectFuelYear(int slot, int year, const std::vector<Fuel>& fuels);
    // The month's price (1..12) in the slot's current record; 0 without one.
    float GetFuelPriceOfMonth(int slot, int month, const std::vector<Fuel>& fuels) const;
    // FuelGroupID of the slot's current record; -1 without one.
    std::int32_t GetFuelGroupOfSlot(int slot, const std::vector<Fuel>& fuels) const;
    // Every day: when the slot's fuel has daily prices, FuelPrice[slot] takes
    // the month's price of today's record and then today's daily price when
    // there is one (each times the fuel group's factor when
    // `applyGroupFactor`). 1 when a daily price was applied, else 0.
    int UpdateDailyFuelPrice(int slot, const CalendarDate& today, const std::vector<Fuel>& fuels,
                             bool applyGroupFactor, const FuelGroupTable& groups);
    // The fuel the unit should burn (0 primary, 1 secondary), switching only
    // when the other fuel's average cost is lower by more than the record's
    // tolerance; a switch writes its line to the log file.
    std::int16_t CheckFuelSwitch(const std::vector<FuelSwitchRecord>& switches) const;
    // Every day: CurrentFuelID from the first multi-fuel period that covers
    // `today`; kept when none does.
    void SelectMultiFuel(const CalendarDate& today);
    // Usage counters of every operating constraint whose period contains
    // `letter` back to 0 ('M' each month, 'Y' each year).
    void ResetConstraintCounters(char letter);
};
