// A case with an interface (monthly and hourly limits), a nomogram, a wheeling
// charge, area reserve and requirement series and two transactions, loaded by
// the real loader and taken through the yearly, monthly and hourly steps of
// two days.
#include <gtest/gtest.h>

#include <string>

#include "common/CalendarDate.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/elements/updaters/HourlyElementSteps.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"
#include "engine/fixtures/CaseBuilder.h"

namespace {

// Builds the case, loads it, runs the annual and then the monthly step once, and steps through 48
// hours in calendar order. Each hour runs the four hourly updates before anything is checked, so
// the expectations describe the state after all of them. The inputs change at chosen hours, which
// shows both when a value takes effect and that it stays in force afterwards.
TEST(LoadedHourlyCaseTest, TwoDaysOfLimitsTariffsReservesAndTransactions) {
    CaseBuilder c{CaseLayout::Template};
    c.BuildMinimalCase(2020);
    c.SetParameter(801, "000100");  // spinning reserve modelled
    c.SetParameter(501, "1");       // multiple control areas
    c.AddRegion(2, "R2");
    c.AddLoadArea(2, "A2", 2, 40.0, 2020);
    c.AddBus(3, 1, 2);
    c.AddBranch(2, 2, 3, 0.01);
    c.AddBusLoad(2, "1", 100.0);
    c.AddBusLoad(3, "1", 40.0);
    c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, "
           "V11, V12) VALUES (10, 2, 2020, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1), (11, 2, 2020, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)");
    // Interface on branch 1: 250 MW all year, 300 MW at hour 14 of 2 January.
    c.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) VALUES "
           "(1, 'Tie', -1, 50, -1, -1)");
    c.Exec("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES (1, 1, -1, 1)");
    // The hourly series belongs to 2 January alone: 300 MW at hour 14 and 260 MW in the other
    // hours. It moves only the upper limit; the lower one stays at -250 MW on both days.
    c.AddInterfaceLimits(1, 250, -250, "2020-01-02 00:00:00", [](int h) { return h == 14 ? 300 : 260; });
    // Nomogram of C = 500 MW over the interface; CMTLIMIT 400 MW from hour 13 of 2 January.
    c.Exec("INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) VALUES (1, 'NG', 500, 450, -1, 7, 8)");
    c.Exec("INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 1, 1, 'Tie', 1)");
    // Wheeling from A1 to A2 with a forward tariff of 5 alone.
    c.Exec("INSERT INTO WheelingCharge (ID, Name, Monitored, IfExempt, ForwardTariff, BackwardTariff, Commitment, "
           "Dispatch) VALUES (1, 'W', -1, 0, 5, 0, -1, -1)");
    c.Exec("INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (1, 12, 1), (1, 22, 2)");
    // A value holds from its date and hour onward, not for that hour alone: the profile of 12 set
    // at hour 5 of 1 January still applies at the end of 2 January. Hours in this table match the
    // loop's hours 1 to 24.
    c.Exec("INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value) VALUES "
           "('NG', 'NOMOGRAM', 'CMTLIMIT', '2020-01-02 00:00:00', 13, 400), "
           "('W', 'WHEELING', 'FORWARD_TARIFF', '2020-01-02 00:00:00', 1, 6), "
           "('A1', 'AREA', 'RESERVE_PROFILE', '2020-01-01 00:00:00', 5, 12), "
           "('A1', 'AREA', 'AS_SR_PERCENT', '2020-01-02 00:00:00', 1, 7), "
           "('R2', 'REGION', 'AS_NSR_PERCENT', '2020-01-01 00:00:00', 1, 9)");
    c.Exec("UPDATE LoadArea SET EnforceReserve = -1, CommitmentReserve = 0.5, BaseLoadPercent = 0.2, MWReserve = 3, "
           "SpinPortion = 0.5 WHERE LoadAreaID = 1");
    // Two transactions in opposite directions on 1 January, hours 6 to 9.
    c.Exec("INSERT INTO TransMultiControlArea (TransID, TransName, Seller, Buyer, BeginDate, BeginHour, EndDate, "
           "EndHour, AmountMin, AmountMax, ContractPrice, WheelingCharge) VALUES "
           "(1, 'T1', 'R1', 'R2', '2020-01-01 00:00:00', 5, '2020-01-01 00:00:00', 8, 10, 50, 30, 0), "
           "(2, 'T2', 'R2', 'R1', '2020-01-01 00:00:00', 5, '2020-01-01 00:00:00', 8, 20, 30, 30, 0)");
    c.Close();

    EngineServices services;
    CaseDatabaseLoader loader(*services.loader);
    TQData& data = c.Data();
    ASSERT_EQ(loader.RetrieveSystemData(data), 0) << c.ConsoleText();
    ASSERT_EQ(data.InterfaceV.size(), 2u);  // the interface and the wheeling tier
    ASSERT_EQ(data.NomogramV.size(), 1u);
    ASSERT_EQ(data.MultiMarketTransactionV.size(), 2u);
    // Limits are held in units of 100 MW once loaded, so C = 500 MW reads 5.0. The interface and
    // transaction figures below use the same scale.
    EXPECT_FLOAT_EQ(data.NomogramV[0].m_c, 5.0f);
    // The wheeling charge becomes an interface of its own, with its tariffs as the forward and
    // backward penalties.
    const Interface& tier = data.InterfaceV[1];
    EXPECT_EQ(tier.m_interfaceName, "W_1");
    EXPECT_EQ(tier.m_penaltyForward, 5.0f);
    EXPECT_EQ(tier.m_penaltyBackward, 0.0f);

    data.m_year = 2020;
    data.m_month = 1;
    ASSERT_EQ(data.UpdateAnnualData(), 0) << c.ConsoleText();
    ASSERT_EQ(data.UpdateMonthlyData(), 0);
    TQHourlyUpdater updater;
    for (int day = 1; day <= 2; ++day) {
        for (int hour = 1; hour <= 24; ++hour) {
            const CalendarDate date(2020, 1, day);
            // Set before the updates of the hour, since the ancillary service percentages are also
            // kept in separate peak and off-peak tables, checked after the loop.
            data.m_isPeakHour = hour >= 8 && hour <= 22;
            UpdateTransmissionLimitsHourly(data, date, hour);
            UpdateAreaRegionsHourly(data, date, hour);
            updater.updateAR_ReserveOblication(data, date, hour);
            updater.updateTransactions(data, date, hour);
            const std::string at = std::to_string(day) + " January hour " + std::to_string(hour);

            const Interface& tie = data.InterfaceV[0];
            const float max = day == 1 ? 2.5f : hour == 14 ? 3.0f : 2.6f;
            EXPECT_FLOAT_EQ(tie.m_maxLimit, max) << at;
            EXPECT_FLOAT_EQ(tie.m_hourMaxLimit, max) << at;
            EXPECT_FLOAT_EQ(tie.m_minLimit, -2.5f) << at;
            // The wheeling tier keeps a tiny positive upper limit rather than zero; the new tariff
            // on 2 January changes its penalty, not this limit.
            EXPECT_FLOAT_EQ(data.InterfaceV[1].m_maxLimit, 0.00001f) << at;
            EXPECT_FLOAT_EQ(data.InterfaceV[1].m_penaltyForward, day == 1 ? 5.0f : 6.0f) << at;
            const bool cut = day == 2 && hour >= 13;
            EXPECT_FLOAT_EQ(data.NomogramV[0].m_cmtLimit, cut ? 4.0f : 5.0f) << at;
            // The CMTLIMIT series cuts only the commitment limit; the dispatch limit comes from C2
            // = 450 MW and stays at 4.5.
            EXPECT_FLOAT_EQ(data.NomogramV[0].m_dspLimit, 4.5f) << at;

            // A1: 100 MW, reserve 100 x 0.1 + 3 + profile (12 from hour 5 of 1 January).
            const LoadArea& a1 = data.LoadAreaV[0];
            const float profile = day == 1 && hour < 5 ? 0.0f : 12.0f;
            // Area loads stay in MW, unlike the interface limits.
            EXPECT_EQ(a1.m_hourLoad, 100.0f) << at;
            // The obligation is load plus reserve: 113 MW up to hour 4 of 1 January, 125 MW from
            // hour 5. The spinning part is half of the reserve alone, 6.5 and then 12.5 MW.
            EXPECT_FLOAT_EQ(a1.m_capacityObligation, 100.0f + 13.0f + profile) << at;
            EXPECT_FLOAT_EQ(a1.m_spinObligation, (13.0f + profile) * 0.5f) << at;
            EXPECT_DOUBLE_EQ(data.m_systemLoad, 140.0) << at;

            // Spinning reserve is the one modelled service: entry 0 of A1's row.
            EXPECT_EQ(data.m_asZones[0][0].m_percent, day == 2 ? 7.0f : 0.0f) << at;
            // The transactions' stored hours 5 to 8 count from zero, so they cover the loop's
            // hours 6 to 9, both ends included.
            const bool active = day == 1 && hour >= 6 && hour <= 9;
            EXPECT_EQ(data.MultiMarketTransactionV[0].m_active, active) << at;
            // R1's largest net export takes its sale T1 at the maximum and the opposite T2 at the
            // minimum: 50 - 20 = 30 MW, or 0.3. R2's smallest export is the same flow seen from
            // the other side, -0.3. Outside the active hours both are zero.
            EXPECT_FLOAT_EQ(data.RegionV[0].m_scheduledExportMax, active ? 0.5f - 0.2f : 0.0f) << at;
            EXPECT_FLOAT_EQ(data.RegionV[1].m_scheduledExportMin, active ? 0.2f - 0.5f : 0.0f) << at;
        }
    }
    // The 7 percent set at hour 1 of 2 January has reached both tables by the end of that day,
    // which has peak and off-peak hours.
    EXPECT_EQ(data.m_asZonesPeak[0][0].m_percent, 7.0f);
    EXPECT_EQ(data.m_asZonesOffPeak[0][0].m_percent, 7.0f);
}

}  // namespace
