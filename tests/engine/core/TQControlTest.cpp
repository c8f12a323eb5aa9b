/*
 * Pins the control block that holds a run's settings: first the value each listed member has
 * before any row is read, then the setters and compute steps that turn row values into members.
 * Several setters write more than one member, so a single row can drive a flag, a value or a whole
 * window array together. The compute steps work on members already in the block, so dates and
 * Monte Carlo switches must be set before they are called. The last test checks that assignment
 * carries strings, dates, lists and arrays across.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TQControl.h"

namespace {

// One engine default: the member's name, its value in a fresh block, and the
// value a SimulationControl table without its row must leave.
struct Default {
    // A number in parentheses is the SimulationControl row behind the member. Some rows appear
    // more than once, such as 1108, because one row sets several members.
    const char* member;
    // Bools, integers and floats are all widened to double so that one table can hold them; these
    // conversions lose nothing for the values listed.
    double actual;
    double expected;
};

TEST(TQControl, EveryMemberStartsWithTheEngineDefault) {
    const TQControl c;
    // Comparison is exact, so a float default with no exact binary form is expected as the widened
    // float: double(0.9f) is not equal to the double 0.9. Values such as 0.25 or 500 are exact in
    // both types and need no cast.
    const std::vector<Default> defaults = {
        {"m_runMode", double(c.m_runMode), 0},
        {"m_numStudyHours", double(c.m_numStudyHours), 0},
        {"m_param102 (102)", double(c.m_param102), 1},
        {"m_marketType (16)", double(c.m_marketType), 1},
        {"m_noBusTypeFilter (18)", double(c.m_noBusTypeFilter), 0},
        {"m_devStatusLimit (19)", double(c.m_devStatusLimit), 0},
        {"m_monteCarlo (21)", double(c.m_monteCarlo), 0},
        {"m_numTrials (22)", double(c.m_numTrials), 1},
        {"m_seedFromClock (23)", double(c.m_seedFromClock), 0},
        {"m_randomSeed (24)", double(c.m_randomSeed), 100},
        {"m_oneTransContingency (26)", double(c.m_oneTransContingency), 0},
        {"m_nMinus1GenOutage (27)", double(c.m_nMinus1GenOutage), 0},
        {"m_mcTransRating (28)", double(c.m_mcTransRating), 0},
        {"m_maxHourlyTransOutages (30)", double(c.m_maxHourlyTransOutages), 0},
        {"m_maxHourlyGenOutages (29)", double(c.m_maxHourlyGenOutages), 0},
        {"m_loadUncertaintyModel (33)", double(c.m_loadUncertaintyModel), 0},
        {"m_unitCapTemperatureDeration (34)", double(c.m_unitCapTemperatureDeration), 0},
        {"m_interfaceLimitTransitionRate (35)", double(c.m_interfaceLimitTransitionRate), 0},
        {"m_ratingN0UC (41)", double(c.m_ratingN0UC), 0},
        {"m_ratingN1UC (42)", double(c.m_ratingN1UC), 1},
        {"m_rating43", double(c.m_rating43), 2},
        {"m_rating44", double(c.m_rating44), 2},
        {"m_ratingN0ED (45)", double(c.m_ratingN0ED), 0},
        {"m_ratingN1ED (46)", double(c.m_ratingN1ED), 1},
        {"m_rating47", double(c.m_rating47), 2},
        {"m_rating48", double(c.m_rating48), 2},
        {"m_loadSheddingPenalty (31)", double(c.m_loadSheddingPenalty), 500.0},
        {"m_lineRatingMultiplier (40)", double(c.m_lineRatingMultiplier), double(0.9f)},
        {"m_summerStart (51)", double(c.m_summerStart), 601},
        {"m_summerEnd (52)", double(c.m_summerEnd), 930},
        {"m_weekdayPeakStart (80)", double(c.m_weekdayPeakStart), 6},
        {"m_weekdayPeakEnd (81)", double(c.m_weekdayPeakEnd), 23},
        {"m_weekendPeakStart (82)", double(c.m_weekendPeakStart), 1},
        {"m_weekendPeakEnd (83)", double(c.m_weekendPeakEnd), 1},
        {"m_firstWeekendDay (84)", double(c.m_firstWeekendDay), 0},
        {"Holidays", double(c.Holidays.size()), 0},
        {"m_commitAll (71)", double(c.m_commitAll), 1},
        {"m_rampConstraint (61)", double(c.m_rampConstraint), 0},
        {"m_rampingPenalty66 (66)", double(c.m_rampingPenalty66), 1000.0},
        {"m_rampingRatePenalty (65)", double(c.m_rampingRatePenalty), 0},
        {"m_rampConstraintInUC (63)", double(c.m_rampConstraintInUC), 0},
        {"m_quickStartUC (62)", double(c.m_quickStartUC), 0},
        {"m_updateInitialCommitment (79)", double(c.m_updateInitialCommitment), 0},
        {"m_baseMVA (101)", double(c.m_baseMVA), 100.0},
        {"m_useLossModel (401)", double(c.m_useLossModel), 0},
        {"m_distributedReference (403)", double(c.m_distributedReference), 0},
        {"m_recalcLossMatrix (404)", double(c.m_recalcLossMatrix), 0},
        {"m_lossQuadraticFactor (405)", c.m_lossQuadraticFactor, 0.5},
        {"m_lossLinearFactor (406)", c.m_lossLinearFactor, 0.5},
        {"m_removeLossesInLoads (407)", double(c.m_removeLossesInLoads), 0},
        {"m_lossParam408 (408)", double(c.m_lossParam408), double(0.3f)},
        {"m_updateGSFHourly (409)", double(c.m_updateGSFHourly), 1},
        {"m_screenContingencies (49)", double(c.m_screenContingencies), 1},
        {"m_odfTolerance (50)", double(c.m_odfTolerance), double(0.01f)},
        {"m_enableSpillage (430)", double(c.m_enableSpillage), 0},
        {"m_hydroDispatchFlag (432)", double(c.m_hydroDispatchFlag), 0},
        {"m_lossModelValue (401)", double(c.m_lossModelValue), 0},
        {"m_lossParam402 (402)", double(c.m_lossParam402), 0.25},
        {"m_param9002 (9002)", double(c.m_param9002), double(0.1f)},
        {"m_multipleControlAreas (501)", double(c.m_multipleControlAreas), 0},
        {"m_multiAreaPenalty (502)", double(c.m_multiAreaPenalty), 100.0},
        {"m_param601 (601)", double(c.m_param601), 10.0},
        {"m_dcLineControl (611)", double(c.m_dcLineControl), 0},
        {"m_penalty32 (32)", double(c.m_penalty32), 2000.0},
        {"m_flag1001 (1001)", double(c.m_flag1001), 1},
        {"m_gsfThreshold (1002)", double(c.m_gsfThreshold), 1.0},
        {"m_flag1011 (1011)", double(c.m_flag1011), 1},
        {"m_bidMarkupModel (1101)", double(c.m_bidMarkupModel), 0},
        {"m_fuelSwitching (1021)", double(c.m_fuelSwitching), 0},
        {"m_saveAllToBinary (1105)", double(c.m_saveAllToBinary), 1},
        {"m_spin30Min (1107)", double(c.m_spin30Min), 0},
        {"m_congestionPriority (1109)", double(c.m_congestionPriority), 0},
        {"m_bidMarkupA (731)", double(c.m_bidMarkupA), 0},
        {"m_bidMarkupB (732)", double(c.m_bidMarkupB), 0},
        {"m_bidMarkupC (733)", double(c.m_bidMarkupC), 0},
        {"m_bidMarkupD (734)", double(c.m_bidMarkupD), 0},
        {"m_bidMarkupE (735)", double(c.m_bidMarkupE), 0},
        {"m_resetBaseFlowToZero (440)", double(c.m_resetBaseFlowToZero), 0},
        {"m_parStartPrevAngle (615)", double(c.m_parStartPrevAngle), 0},
        {"m_lookAheadHours (301)", double(c.m_lookAheadHours), 0},
        {"m_lookAheadOn (301)", double(c.m_lookAheadOn), 0},
        {"m_asTypeCount (801)", double(c.m_asTypeCount), 0},
        {"m_rampMinutesRDR (810)", double(c.m_rampMinutesRDR), 10},
        {"m_rampMinutesFDR (811)", double(c.m_rampMinutesFDR), 20},
        {"m_rampMinutesRUR (812)", double(c.m_rampMinutesRUR), 10},
        {"m_rampMinutesSR (813)", double(c.m_rampMinutesSR), 10},
        {"m_rampMinutesNSR (814)", double(c.m_rampMinutesNSR), 20},
        {"m_rampMinutesFUR (815)", double(c.m_rampMinutesFUR), 20},
        {"m_asEnabled (801)", double(c.m_asEnabled), 0},
        {"m_modelEmission (701)", double(c.m_modelEmission), 0},
        {"m_marginalEmission (704)", double(c.m_marginalEmission), 0},
        {"m_emissionGroupMode (702)", double(c.m_emissionGroupMode), 2},
        {"m_numEmissionType", double(c.m_numEmissionType), 0},
        {"m_maxEmissionIterations (703)", double(c.m_maxEmissionIterations), 1},
        {"m_xaDebugLevel (9001)", double(c.m_xaDebugLevel), 0},
        {"m_xaDebugFromHour (9005)", double(c.m_xaDebugFromHour), 1},
        {"m_xaDebugToHour (9007)", double(c.m_xaDebugToHour), 24},
        {"m_param9008 (9008)", double(c.m_param9008), 0},
        {"m_busLoadDistribution (76)", double(c.m_busLoadDistribution), 0},
        {"m_hasBranchMaintenance", double(c.m_hasBranchMaintenance), 0},
        {"m_spsInPumpingMode (54)", double(c.m_spsInPumpingMode), 0},
        {"m_adjustedPumpingPrice (55)", double(c.m_adjustedPumpingPrice), 0},
        {"m_bankHydroSpillage (431)", double(c.m_bankHydroSpillage), 0},
        {"m_hydroThermalCoordination (67)", double(c.m_hydroThermalCoordination), 0},
        {"m_htcIterations (69)", double(c.m_htcIterations), 2},
        {"m_htcPass", double(c.m_htcPass), 0},
        {"m_pValueControlMode (68)", double(c.m_pValueControlMode), 1},
        {"m_multiPeriod (57)", double(c.m_multiPeriod), 0},
        {"m_multiPeriod58 (58)", double(c.m_multiPeriod58), 24},
        {"m_peakerMaxMUT (91)", double(c.m_peakerMaxMUT), 2},
        {"m_intermediateMaxMUT (92)", double(c.m_intermediateMaxMUT), 8},
        {"m_baseLoadCFTarget (93)", double(c.m_baseLoadCFTarget), double(0.9f)},
        {"m_intermediateCFTarget (94)", double(c.m_intermediateCFTarget), double(0.3f)},
        {"m_peakerCFTarget (95)", double(c.m_peakerCFTarget), double(0.1f)},
        {"m_flag96 (96)", double(c.m_flag96), 1},
        {"m_generatorExempt (410)", double(c.m_generatorExempt), 0},
        {"m_reserveDistribution (411)", double(c.m_reserveDistribution), 0},
        {"m_lookAheadLogic (1106)", double(c.m_lookAheadLogic), 0},
        {"m_lookAheadDays (1108)", double(c.m_lookAheadDays), 1},
        {"m_passType", double(c.m_passType), 0},
        {"m_lookAhead1112 (1112)", double(c.m_lookAhead1112), 1},
        {"m_lookAheadBaseLoadMUT (1113)", double(c.m_lookAheadBaseLoadMUT), 24},
        {"m_lookAheadBaseLoadMDT (1114)", double(c.m_lookAheadBaseLoadMDT), 12},
        {"m_lookAheadPeakerMUT (1115)", double(c.m_lookAheadPeakerMUT), 2},
        {"m_lookAheadPeakerMDT (1116)", double(c.m_lookAheadPeakerMDT), 2},
        {"m_stageWindow[0] (1108)", double(c.m_stageWindow[0]), 2},
        {"m_stageWindow[1] (1108)", double(c.m_stageWindow[1]), 48},
        {"m_stageWindow[2] (1108)", double(c.m_stageWindow[2]), 3},
        {"m_stageWindow[3] (1108)", double(c.m_stageWindow[3]), 72},
        {"m_hourIndex", double(c.m_hourIndex), 0},
        {"m_writesResults", double(c.m_writesResults), 0},
        {"m_saveGeneratorKey (1200)", double(c.m_saveGeneratorKey), 0},
    };
    // The member name is added to the message because all entries fail on this same line.
    for (const Default& d : defaults) EXPECT_EQ(d.actual, d.expected) << d.member;

    EXPECT_EQ(c.m_caseFolder, "");
    EXPECT_EQ(c.m_databasePath, "");
    EXPECT_EQ(c.m_version, "0.00");
    EXPECT_EQ(c.m_xaDebugFolder, "");
    EXPECT_EQ(c.m_readCommitment, "");  // row 72 absent: read mode
    // Dates start as 0/0/0, which is no calendar day, so a date that was never set can be told
    // from a real one.
    for (const CalendarDate& date : {c.m_startDate, c.m_endDate, c.m_xaDebugFromDate, c.m_xaDebugToDate}) {
        EXPECT_EQ(date, CalendarDate(0, 0, 0));
    }
    // The output switches start on, so results are left out only when a switch is cleared. The
    // Monte Carlo switches below start off and have to be turned on one by one.
    for (bool flag : c.m_outputGenerator) EXPECT_TRUE(flag);
    for (bool flag : c.m_outputBus) EXPECT_TRUE(flag);
    for (bool flag : c.m_outputBranch) EXPECT_TRUE(flag);
    for (bool flag : c.m_outputContingencyLine) EXPECT_TRUE(flag);
    for (bool flag : c.m_outputAreaRegionZone) EXPECT_TRUE(flag);
    for (bool flag : c.m_mcVariables) EXPECT_FALSE(flag);
    // Type codes start at 0, so an empty slot needs -1; a zero would read as the first service.
    for (int type : c.m_asTypes) EXPECT_EQ(type, -1);
    for (float penalty : c.m_asPenalties) EXPECT_EQ(penalty, 500.0f);
}

TEST(TQControl, RowValuesDeriveTheirMembers) {
    TQControl c;
    // Market type 3 is not stored and leaves 1, whereas 2 is kept as given.
    c.SetMarketType(3);
    EXPECT_EQ(c.m_marketType, 1);
    c.SetMarketType(2);
    EXPECT_EQ(c.m_marketType, 2);

    // The row value is translated, not stored: 0 gives day 7, while 1 and 2 both give day 6. A
    // block whose setter was never called still holds 0, so a row of 0 and an absent row leave
    // different values.
    struct { int row; int expected; } weekend[] = {{0, 7}, {1, 6}, {2, 6}};
    for (const auto& w : weekend) {
        c.SetFirstWeekendDay(w.row);
        EXPECT_EQ(c.m_firstWeekendDay, w.expected) << "row 84 = " << w.row;
    }

    c.SetLookAheadDays(0);
    // For n days the window is n + 1 days, the same in hours, n + 2 days, and the same in hours.
    // Zero days thus gives 1, 24, 2, 48, and two days gives 3, 72, 4, 96. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<int>{c.m_stageWindow, c.m_stageWindow + 4}), (std::vector<int>{1, 24, 2, 48}));
    c.SetLookAheadDays(2);
    EXPECT_EQ((std::vector<int>{c.m_stageWindow, c.m_stageWindow + 4}), (std::vector<int>{3, 72, 4, 96}));

    // One call sets both the switch and the value. At 0.5 the model stays off and the value is 0,
    // not 0.5; at 1.0 it turns on and the value becomes 2.
    c.SetUseLossModel(0.5);
    EXPECT_FALSE(c.m_useLossModel);
    EXPECT_EQ(c.m_lossModelValue, 0.0f);
    c.SetUseLossModel(1.0);
    EXPECT_TRUE(c.m_useLossModel);
    EXPECT_EQ(c.m_lossModelValue, 2.0f);

    c.SetLookAheadHours(5);
    EXPECT_TRUE(c.m_lookAheadOn);
    // Zero hours must also clear the switch that the previous call turned on, so the setter has to
    // write it both ways.
    c.SetLookAheadHours(0);
    EXPECT_FALSE(c.m_lookAheadOn);

    // Setting the first debug date moves the last one to the same day, so a longer range needs its
    // end date set afterwards.
    c.SetXaDebugFromDate(CalendarDate(2020, 3, 4));
    EXPECT_EQ(c.m_xaDebugToDate, CalendarDate(2020, 3, 4));
}

// The position of a flag is the service code. Set flags are packed to the front of the type list
// in code order, and each penalty moves with its service.
TEST(TQControl, AncillaryServiceTypesFromTheSixFlags) {
    const float penalties[6] = {1, 2, 3, 4, 5, 6};
    TQControl c;
    // Codes 1 and 3 are on, so they land in slots 0 and 1 with penalties[1] = 2 and penalties[3] =
    // 4. Slot 2 stays at -1, which marks the end of the used part.
    const bool some[6] = {false, true, false, true, false, false};  // "010100"
    c.SetAncillaryServiceTypes(some, penalties);
    EXPECT_EQ(c.m_asTypeCount, 2);
    EXPECT_EQ(c.m_asTypes[0], 1);
    EXPECT_EQ(c.m_asTypes[1], 3);
    EXPECT_EQ(c.m_asTypes[2], -1);
    EXPECT_EQ(c.m_asPenalties[0], 2.0f);  // row 803
    EXPECT_EQ(c.m_asPenalties[1], 4.0f);  // row 805
    EXPECT_TRUE(c.m_asEnabled);

    // The same block is used again on purpose: slot 0 still holds code 1 from the first call, so
    // the setter must clear old entries as well as reset the count and the enabled flag.
    const bool none[6] = {};
    c.SetAncillaryServiceTypes(none, penalties);
    EXPECT_EQ(c.m_asTypeCount, 0);
    EXPECT_FALSE(c.m_asEnabled);
    EXPECT_EQ(c.m_asTypes[0], -1);
}

TEST(TQControl, StudyHoursAndLoadUncertainty) {
    TQControl c;
    // Both end dates count in full. 2012 is a leap year, so the span is 366 days of 24 hours, or
    // 8784, and equal start and end dates give one day of 24 hours, not zero.
    c.m_startDate = CalendarDate(2012, 1, 1);
    c.m_endDate = CalendarDate(2012, 12, 31);
    c.ComputeStudyHours();
    EXPECT_EQ(c.m_numStudyHours, 8784);
    c.m_endDate = c.m_startDate;
    c.ComputeStudyHours();
    EXPECT_EQ(c.m_numStudyHours, 24);

    // Switch 2 decides whether the load uncertainty model survives: with it set, model 2 is kept,
    // and with it cleared, the model is forced to 0. The change is made in place, so setting the
    // switch again later does not bring the old model number back by itself.
    c.m_loadUncertaintyModel = 2;
    c.m_mcVariables[2] = true;
    c.ApplyMonteCarloVariables();
    EXPECT_EQ(c.m_loadUncertaintyModel, 2);
    c.m_mcVariables[2] = false;
    c.ApplyMonteCarloVariables();
    EXPECT_EQ(c.m_loadUncertaintyModel, 0);
}

// The values set here all differ from the defaults, so a member that assignment skipped would show
// its default in the target. They cover a string, a date, a list, plain members and two arrays; a
// new member of another kind needs its own check here.
TEST(TQControl, CopyTakesEveryMember) {
    TQControl source;
    source.m_caseFolder = "/cases/a/";
    source.m_startDate = CalendarDate(2021, 2, 3);
    source.Holidays.push_back(CalendarDate(2021, 7, 4));
    source.m_passType = 3;
    source.m_writesResults = true;
    source.m_outputBus[5] = false;
    source.SetLookAheadDays(4);
    TQControl target;
    target = source;
    EXPECT_EQ(target.m_caseFolder, "/cases/a/");
    EXPECT_EQ(target.m_startDate, CalendarDate(2021, 2, 3));
    ASSERT_EQ(target.Holidays.size(), 1u);
    EXPECT_EQ(target.m_passType, 3);
    EXPECT_TRUE(target.m_writesResults);
    EXPECT_FALSE(target.m_outputBus[5]);
    // Four look-ahead days give a last window of 4 + 2 = 6 days, or 144 hours, against 72 in a
    // fresh block.
    EXPECT_EQ(target.m_stageWindow[3], 144);
}

}  // namespace
