// The control block of a data object: every simulation parameter of the case
// (with the engine's own default, which a missing SimulationControl row leaves in
// place), the values taken from the command line, a few values derived from the
// parameters and the run-state values that travel with the parameters when a
// pipeline stage copy is made. The whole block is copied member by member.
#pragma once

#include <string>
#include <vector>

#include "common/CalendarDate.h"

class TQControl {
public:
    TQControl();

    // Derived values. The parameter reader calls these as it reads the rows
    // that feed them, and ComputeStudyHours once every row is read.

    // Row 16: a market type of 3 (day-ahead and real time) is kept as 1.
    void SetMarketType(int rowValue);
    // Row 84: 0 (Sunday only) gives weekday 7, any other value 6.
    void SetFirstWeekendDay(int rowValue);
    // Row 301: the look-ahead hours, and whether look-ahead is on.
    void SetLookAheadHours(int hours);
    // Row 401, read as a number: the loss model is on when its whole part is
    // not 0 (0.5 leaves it off); m_lossModelValue follows (2.0 on, 0 off).
    void SetUseLossModel(double rowNumber);
    // Row 1108: the look-ahead days and the stage windows derived from them.
    void SetLookAheadDays(int days);
    // Row 9003: the first date of the solver listing window, which also
    // becomes its last date until row 9006 says otherwise.
    void SetXaDebugFromDate(const CalendarDate& date);
    // Rows 801 to 807: the modelled ancillary-service types from the six
    // service flags (type index 0 to 5) and the penalty of each type.
    void SetAncillaryServiceTypes(const bool typeFlags[6], const float penaltyOfType[6]);
    // (days from m_startDate to m_endDate + 1) x 24.
    void ComputeStudyHours();
    // The load uncertainty model is off without the third Monte Carlo variable.
    void ApplyMonteCarloVariables();

    // ---- Command line ----
    std::string m_caseFolder;     // case folder, ending with the directory separator
    std::string m_databasePath;   // case database path, unchanged
    int m_runMode = 0;            // 0 full run, 1 post-contingency, 2 loss pre-processing, 3 single-hour flow

    // ---- Study period and run control ----
    CalendarDate m_startDate{0, 0, 0};   // 11
    CalendarDate m_endDate{0, 0, 0};     // 12
    int m_numStudyHours = 0;             // derived
    int m_param102 = 1;                  // 102
    int m_marketType = 1;                // 16 (3 is kept as 1)
    int m_noBusTypeFilter = 0;           // 18
    int m_devStatusLimit = 0;            // 19
    bool m_monteCarlo = false;           // 21
    int m_numTrials = 1;                 // 22
    bool m_seedFromClock = false;        // 23
    int m_randomSeed = 100;              // 24
    int m_oneTransContingency = 0;       // 26
    int m_nMinus1GenOutage = 0;          // 27
    int m_mcTransRating = 0;             // 28
    int m_maxHourlyTransOutages = 0;     // 30
    int m_maxHourlyGenOutages = 0;       // 29
    int m_loadUncertaintyModel = 0;      // 33
    bool m_unitCapTemperatureDeration = false;    // 34
    bool m_interfaceLimitTransitionRate = false;  // 35

    // Line rating selectors: 0 RateA, 1 RateB, 2 RateC.
    int m_ratingN0UC = 0;   // 41
    int m_ratingN1UC = 1;   // 42
    int m_rating43 = 2;     // 43
    int m_rating44 = 2;     // 44
    int m_ratingN0ED = 0;   // 45
    int m_ratingN1ED = 1;   // 46
    int m_rating47 = 2;     // 47
    int m_rating48 = 2;     // 48

    float m_loadSheddingPenalty = 500.0f;   // 31, $/MWh
    float m_lineRatingMultiplier = 0.9f;    // 40
    int m_summerStart = 601;                // 51, month x 100 + day
    int m_summerEnd = 930;                  // 52
    int m_weekdayPeakStart = 6;             // 80
    int m_weekdayPeakEnd = 23;              // 81
    int m_weekendPeakStart = 1;             // 82
    int m_weekendPeakEnd = 1;               // 83
    int m_firstWeekendDay = 0;              // 84 (7 for a row of 0, else 6)
    std::vector<CalendarDate> Holidays;     // table Holiday

    bool m_commitAll = true;                // 71
    bool m_rampConstraint = false;          // 61
    float m_rampingPenalty66 = 1000.0f;     // 66
    bool m_rampingRatePenalty = false;      // 65
    bool m_rampConstraintInUC = false;      // 63
    bool m_quickStartUC = false;            // 62
    bool m_updateInitialCommitment = false; // 79
    float m_baseMVA = 100.0f;               // 101
    std::string m_version = "0.00";         // 9999 (first word)

    // ---- Network and losses ----
    bool m_useLossModel = false;            // 401
    bool m_distributedReference = false;    // 403
    bool m_recalcLossMatrix = false;        // 404 (also set by the start-up checks)
    double m_lossQuadraticFactor = 0.5;     // 405
    double m_lossLinearFactor = 0.5;        // 406
    bool m_removeLossesInLoads = false;     // 407
    float m_lossParam408 = 0.3f;            // 408
    bool m_updateGSFHourly = true;          // 409
    bool m_screenContingencies = true;      // 49
    float m_odfTolerance = 0.01f;           // 50
    bool m_enableSpillage = false;          // 430
    int m_hydroDispatchFlag = 0;            // 432
    float m_lossModelValue = 0.0f;          // 401 (2.0 on, 0 off)
    float m_lossParam402 = 0.25f;           // 402 (absolute value)
    float m_param9002 = 0.1f;               // 9002 (negative kept as 0)
    int m_multipleControlAreas = 0;         // 501
    float m_multiAreaPenalty = 100.0f;      // 502
    float m_param601 = 10.0f;               // 601, phase-shifter MW bound penalty
    int m_dcLineControl = 0;                // 611
    float m_penalty32 = 2000.0f;            // 32, area load shedding penalty
    bool m_flag1001 = true;                 // 1001 recalculate shift factors
    float m_gsfThreshold = 1.0f;            // 1002
    bool m_flag1011 = true;                 // 1011 recalculate base flows
    bool m_bidMarkupModel = false;          // 1101
    bool m_fuelSwitching = false;           // 1021
    bool m_saveAllToBinary = true;          // 1105
    bool m_spin30Min = false;               // 1107
    bool m_congestionPriority = false;      // 1109
    float m_bidMarkupA = 0.0f;              // 731
    float m_bidMarkupB = 0.0f;              // 732
    float m_bidMarkupC = 0.0f;              // 733
    float m_bidMarkupD = 0.0f;              // 734
    float m_bidMarkupE = 0.0f;              // 735
    bool m_resetBaseFlowToZero = false;     // 440
    bool m_parStartPrevAngle = false;       // 615

    // ---- Recorded variables and Monte Carlo variables ----
    bool m_outputGenerator[27];             // 201, all true
    bool m_outputBus[8];                    // 202, all true
    bool m_outputBranch[4];                 // 203, all true
    bool m_outputContingencyLine[3];        // 204, all true
    bool m_outputAreaRegionZone[29];        // 205, all true
    bool m_mcVariables[5];                  // 25: generator, line, load, fuel group, wind; all false

    int m_lookAheadHours = 0;               // 301
    bool m_lookAheadOn = false;             // 301 is not 0

    // ---- Ancillary services (801 to 815) ----
    int m_asTypeCount = 0;                  // modelled types
    int m_asTypes[6];                       // their type indexes, ascending; -1 unused
    float m_asPenalties[6];                 // penalty of each listed type; 500 unused
    int m_rampMinutesRDR = 10;              // 810
    int m_rampMinutesFDR = 20;              // 811
    int m_rampMinutesRUR = 10;              // 812
    int m_rampMinutesSR = 10;               // 813
    int m_rampMinutesNSR = 20;              // 814
    int m_rampMinutesFUR = 20;              // 815
    bool m_asEnabled = false;               // at least one type modelled

    // ---- Emissions ----
    int m_modelEmission = 0;                // 701: 2 iterative runs, 3 daily step
    bool m_marginalEmission = false;        // 704
    int m_emissionGroupMode = 2;            // 702
    int m_numEmissionType = 0;              // set by the emission reader
    int m_maxEmissionIterations = 1;        // 703

    // ---- Solver listing ----
    int m_xaDebugLevel = 0;                 // 9001
    std::string m_xaDebugFolder;            // 9004 (first word)
    CalendarDate m_xaDebugFromDate{0, 0, 0};// 9003
    int m_xaDebugFromHour = 1;              // 9005
    CalendarDate m_xaDebugToDate{0, 0, 0};  // 9006
    int m_xaDebugToHour = 24;               // 9007
    int m_param9008 = 0;                    // 9008

    // ---- Commitment file, loads, storage and hydro ----
    std::string m_readCommitment;           // 72: "0" saves the commitment file, anything else reads it
    bool m_busLoadDistribution = false;     // 76
    int m_hasBranchMaintenance = 0;         // set by the branch maintenance reader
    bool m_spsInPumpingMode = false;        // 54
    float m_adjustedPumpingPrice = 0.0f;    // 55
    bool m_bankHydroSpillage = false;       // 431
    bool m_hydroThermalCoordination = false;// 67
    int m_htcIterations = 2;                // 69
    int m_htcPass = 0;                      // run state: pass of the current day
    int m_pValueControlMode = 1;            // 68: 1 rectangle, 2 triangle
    bool m_multiPeriod = false;             // 57
    int m_multiPeriod58 = 24;               // 58
    int m_peakerMaxMUT = 2;                 // 91
    int m_intermediateMaxMUT = 8;           // 92
    float m_baseLoadCFTarget = 0.9f;        // 93
    float m_intermediateCFTarget = 0.3f;    // 94
    float m_peakerCFTarget = 0.1f;          // 95
    bool m_flag96 = true;                   // 96
    bool m_generatorExempt = false;         // 410
    bool m_reserveDistribution = false;     // 411

    // ---- Pipeline and look-ahead ----
    bool m_lookAheadLogic = false;          // 1106
    int m_lookAheadDays = 1;                // 1108
    int m_passType = 0;                     // run state
    int m_lookAhead1112 = 1;                // 1112
    int m_lookAheadBaseLoadMUT = 24;        // 1113
    int m_lookAheadBaseLoadMDT = 12;        // 1114
    int m_lookAheadPeakerMUT = 2;           // 1115
    int m_lookAheadPeakerMDT = 2;           // 1116
    int m_stageWindow[4];                   // d+1, (d+1) x 24, d+2, (d+2) x 24 for d = m_lookAheadDays
    int m_hourIndex = 0;                    // run state: hour-of-year index of the stage's hour
    bool m_writesResults = false;           // run state: this object writes the result files
    bool m_saveGeneratorKey = false;        // 1200

    // ---- Set by the case loader ----
    int m_maxMinimumUpTime = 0;             // largest thermal minimum up time, whole hours
    int m_maxMinimumDownTime = 0;           // largest thermal minimum down time, whole hours
    int m_hasBranchMER = 0;                 // 1: branch maintenance windows loaded
    int m_transOutagesActive = 0;           // 1: transmission outage events are sampled
};
