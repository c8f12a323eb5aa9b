// The constraint readers on a small case: interfaces with their limits,
// rates and wheeling-charge tiers, nomograms, contingencies, conditional
// constraints and transactions.
#include <gtest/gtest.h>

#include "engine/readers/WheelingChargeInterfaces.h"
#include "engine/core/CaseValueError.h"
#include "engine/core/GuardedStep.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/fixtures/CaseBuilder.h"

namespace {

// Each test gets a new case builder, so rows, loaded tables and log text do not carry over from
// one test to the next. `d` refers to the data object inside `f` and therefore has to be declared
// after it.
class ConstraintReaders : public ::testing::Test {
protected:
    CaseBuilder f{CaseLayout::Network};
    TQData& d = f.Data();
};

TEST_F(ConstraintReaders, InterfaceMembersAndLimitTables) {
    // Interface 6 is not monitored and is left out of the load, while 5 and 8 stay. The member row
    // that names interface 6 must not show up anywhere.
    f.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) VALUES "
           "(5, 'NorthTie', -1, 50, -1, 0), (6, 'Off', 0, 1, -1, -1), (8, 'Other', -1, 1, -1, -1)");
    f.Exec("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES "
           "(5, 2, -1, 1), (5, 3, 0, 0.5), (5, 4, -1, 1), (5, 9, -1, 1), (6, 1, -1, 1)");
    f.Exec("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (4, 101, 999, '1', -1), (9, 1, 2, '1', -1)");
    // Branch 4 ends at a bus that was not loaded: in range but not loaded.
    f.Exec("INSERT INTO InterfaceLimitMonthly (InterfaceID, [Year], Mode, V1, V2) VALUES "
           "(5, 2015, 'MAX', 300, 310), (5, 0, 'MAX', 200, 210), (8, 0, 'MIN', -5, -6)");
    f.Exec("INSERT INTO InterfaceLimitHourly (InterfaceID, Date, Mode, Hour1, Hour24) VALUES "
           "(5, '2015-07-05 00:00:00', 'MAX', 11, 24)");
    // The index is set by hand before the reader runs. It has four entries, for IDs 1 to 4, so ID
    // 9 has to be turned away by the range check before any lookup, and ID 4 by its -1 entry. The
    // two cases have different warnings.
    d.m_maxBranchID = 4;  // branch 4 in range but not loaded; 9 above the largest ID
    d.m_branchIndex = {0, 1, 2, -1};
    ASSERT_EQ(f.Reader().GetInterface(&d), 0);

    ASSERT_EQ(d.m_interfaceCount, 2);
    EXPECT_EQ(d.m_minInterfaceID, 5);
    EXPECT_EQ(d.m_maxInterfaceID, 8);
    // Entry ID minus smallest ID gives the position: interface 8 is at 8 - 5 = 3 and holds
    // position 1; the gaps 6 and 7 hold -1.
    EXPECT_EQ(d.m_interfaceIndexByID, (std::vector<int>{0, -1, -1, 1}));
    const Interface& itf = d.InterfaceV[0];
    EXPECT_EQ(itf.m_interfaceName, "NorthTie");
    EXPECT_FALSE(itf.m_dispatch);
    EXPECT_FLOAT_EQ(itf.m_penaltyBackward, 50.0f);
    ASSERT_EQ(itf.m_branchCount, 2);
    // Members are stored as branch positions, so branch IDs 2 and 3 become 1 and 2. The rows for
    // branches 4 and 9 are dropped with a warning and do not stop the load.
    EXPECT_EQ(itf.m_branchIndices, (std::vector<int>{1, 2}));
    // UseDefaultDirection -1 gives +1 and 0 gives -1. The sign is kept apart from the coefficient,
    // which stays 0.5 for the second member.
    EXPECT_EQ(itf.m_branchDirections, (std::vector<float>{1.0f, -1.0f}));
    EXPECT_FLOAT_EQ(itf.m_branchCoefficients[1], 0.5f);
    const std::string log = f.LogText();
    EXPECT_NE(log.find("Warning: Interface NorthTie contains inactive branch ID: 4 \n"), std::string::npos);
    EXPECT_NE(log.find("Warning: Interface NorthTie contains branch ID out of bounds: 9 \n"), std::string::npos);

    ASSERT_EQ(itf.m_monthlyMaxLimits.size(), 2u);
    // Rows come out in year order although 2015 was inserted first. Monthly limits keep the
    // table's numbers, 310 here, unlike the contingency limits and nomogram constants, which are
    // divided by 100.
    EXPECT_EQ(itf.m_monthlyMaxLimits[0].m_year, 0);
    EXPECT_EQ(itf.m_monthlyMaxLimits[1].m_year, 2015);
    EXPECT_FLOAT_EQ(itf.m_monthlyMaxLimits[1].m_values[1], 310.0f);
    // NorthTie has no MIN row, but interface 8 has one, so NorthTie gets a filler row of year 0
    // with zeros in each month.
    ASSERT_EQ(itf.m_monthlyMinLimits.size(), 1u);
    EXPECT_EQ(itf.m_monthlyMinLimits[0].m_year, 0);
    for (float v : itf.m_monthlyMinLimits[0].m_values) EXPECT_EQ(v, 0.0f);
    ASSERT_EQ(itf.m_maxHourlyLimits.size(), 1u);
    EXPECT_EQ(itf.m_maxHourlyLimits[0].m_date, CalendarDate(2015, 7, 5));
    // Hour24 lands in index 23, since the hours are stored from 0.
    EXPECT_FLOAT_EQ(itf.m_maxHourlyLimits[0].m_hour[23], 24.0f);
    // No interface has an hourly MIN row, and no filler is made here.
    EXPECT_TRUE(itf.m_minHourlyLimits.empty());
    // The other interface has no MAX rows: one zero row all the same.
    EXPECT_EQ(d.InterfaceV[1].m_monthlyMaxLimits.size(), 1u);
    EXPECT_NE(log.find("Data extraction on interface successful."), std::string::npos);

    // A mode without any row leaves every interface's table of that mode empty.
    f.Exec("DELETE FROM InterfaceLimitMonthly WHERE Mode = 'MIN'");
    // Running the list and limit steps a second time must give the same 2 and 1 MAX rows as
    // before, not doubled ones. With the one MIN row deleted, the filler row of NorthTie has to be
    // gone as well.
    ASSERT_EQ(f.Reader().GetInterfaceList(&d), 0);
    ASSERT_EQ(f.Reader().GetInterfaceLimitMonthly(&d, "MAX"), 0);
    ASSERT_EQ(f.Reader().GetInterfaceLimitMonthly(&d, "MIN"), 0);
    EXPECT_EQ(d.InterfaceV[0].m_monthlyMaxLimits.size(), 2u);
    EXPECT_EQ(d.InterfaceV[1].m_monthlyMaxLimits.size(), 1u);
    EXPECT_TRUE(d.InterfaceV[0].m_monthlyMinLimits.empty());
    EXPECT_TRUE(d.InterfaceV[1].m_monthlyMinLimits.empty());
}

TEST_F(ConstraintReaders, InterfaceTemporalDataTransitionAndRampRates) {
    f.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (1, 'NorthTie', -1, 1)");
    // The row with BlockKey 0 holds the state levels 1, 0.5 and 0. BlockKey 1 to 3 hold the rates
    // out of each state, one column per target state.
    f.Exec("INSERT INTO InterfaceTransitionRate (Name, BlockKey, B1, B2, B3, B4, B5, B6, B7) VALUES "
           "('NorthTie', 0, 1, 0.5, 0, 0, 0, 0, 0), ('NorthTie', 1, 0, 0.25, 0.25, 0, 0, 0, 0), "
           "('NorthTie', 2, 0.5, 0, 0.5, 0, 0, 0, 0), ('NorthTie', 3, 0, 0, 0, 0, 0, 0, 0)");
    // Hour 1 comes twice; the later row replaces the earlier one, which leaves two entries, with
    // 11 as the limit of hour 1.
    f.Exec("INSERT INTO InterfaceRampingRate (InterfaceID, IfUseRampingPenalty, HourReference, RampUpLimit) VALUES "
           "(1, 0, 1, 10), (1, -1, 3, 30), (1, 0, 1, 11)");
    // Two rows are good and two are turned away: attribute names compare with letter case, so
    // 'maxlimit' is unknown, and no interface is called 'Nobody'. Each bad row is logged and the
    // load goes on.
    f.Exec("INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value) VALUES "
           "('NorthTie', 'INTERFACE', 'MAXLIMIT', '2015-03-01 00:00:00', 0, 400), "
           "('NorthTie', 'INTERFACE', 'RAMP_UP_LIMIT', '2015-03-01 00:00:00', 3, 40), "
           "('NorthTie', 'INTERFACE', 'maxlimit', '2015-03-01 00:00:00', 1, 1), "
           "('Nobody', 'INTERFACE', 'MAXLIMIT', '2015-03-01 00:00:00', 1, 1)");
    d.TQControl.m_monteCarlo = true;
    d.TQControl.m_interfaceLimitTransitionRate = true;
    ASSERT_EQ(f.Reader().GetInterface(&d), 0);
    const Interface& itf = d.InterfaceV[0];

    EXPECT_EQ(itf.m_stateLevels, (std::vector<float>{1.0f, 0.5f, 0.0f}));
    ASSERT_EQ(itf.m_meanStateDuration.size(), 3u);
    // The first state leaves at a total rate of 0.25 + 0.25 = 0.5, so its mean duration is 1 / 0.5
    // = 2. Dividing each rate by that total gives the probabilities 0, 0.5 and 0.5 below.
    EXPECT_FLOAT_EQ(itf.m_meanStateDuration[0], 2.0f);
    EXPECT_EQ(itf.m_transitionProbabilities[0], (std::vector<float>{0.0f, 0.5f, 0.5f}));
    // A state without any way out is kept for good, never NaN.
    EXPECT_EQ(itf.m_transitionProbabilities[2], (std::vector<float>{0.0f, 0.0f, 1.0f}));

    ASSERT_EQ(itf.m_rampEntryCount, 2);
    EXPECT_EQ(itf.m_hourReference, (std::vector<int>{1, 3}));
    EXPECT_FLOAT_EQ(itf.m_rampUpLimit[0], 11.0f);
    EXPECT_EQ(itf.m_dayFlows.size(), 24u);
    // One row with IfUseRampingPenalty set, here the one for hour 3, is enough to put the
    // interface on the list. The list holds positions, not interface IDs.
    EXPECT_EQ(d.m_rampPenaltyInterfaces, (std::vector<int>{0}));

    EXPECT_TRUE(itf.m_hasTemporalData);
    ASSERT_EQ(itf.m_maxLimitSeries.size(), 1u);
    // Hour 0 stays 0 and does not become -1, while the ramp row below, with hour 3, is stored
    // under slot 2.
    EXPECT_EQ(itf.m_maxLimitSeries[0].m_hour, 0);
    EXPECT_EQ(itf.m_maxLimitSeries[0].m_date.GetHour(), 0);
    ASSERT_EQ(itf.m_rampUpLimitSeries.size(), 1u);
    EXPECT_EQ(itf.m_rampUpLimitSeries[0].m_slot, 2);
    const std::string log = f.LogText();
    EXPECT_NE(log.find("The Attribute can not be found in Temporal_Data table: maxlimit\n"), std::string::npos);
    EXPECT_NE(log.find("The interface in Temporal_Data table can not be found : Nobody\n"), std::string::npos);
}

TEST_F(ConstraintReaders, WheelingChargeTiers) {
    f.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (4, 'NorthTie', -1, 1)");
    // NS has a first tariff of 2 and a second of 3 above 100 MW. NoTier has a second tariff but
    // zero first tariffs in both directions, and it ends up without any tier.
    f.Exec("INSERT INTO WheelingCharge (ID, Name, Monitored, IfExempt, ForwardTariff, BackwardTariff, ForwardMW2, "
           "ForwardTariff2, Commitment, Dispatch) VALUES (1, 'NS', -1, 0, 2, 0, 100, 3, -1, -1), "
           "(2, 'NoTier', -1, 0, 0, 0, 100, 5, -1, -1)");
    f.Exec("INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (1, 11, 1), (1, 22, 2), (2, 12, 1), "
           "(2, 22, 2)");
    // The second row uses the name of a tier interface. Temporal data belongs to the charge as a
    // whole, so NS_1 is not found and is logged.
    f.Exec("INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value) VALUES "
           "('NS', 'WHEELING', 'FORWARD_MW_2', '2015-03-01 00:00:00', 1, 250), "
           "('NS_1', 'WHEELING', 'FORWARD_TARIFF', '2015-03-01 00:00:00', 1, 1)");
    ASSERT_EQ(f.Reader().GetInterface(&d), 0);

    ASSERT_EQ(d.m_wheelingChargeCount, 2);
    const WheelingCharge& ns = d.WheelingChargeV[0];
    EXPECT_EQ(ns.m_tierCount, 2);
    EXPECT_EQ(d.WheelingChargeV[1].m_tierCount, 0);
    // Branches 2 (102-201) and 3 (101-201) tie A1 to A2.
    EXPECT_EQ(ns.m_branchIndices, (std::vector<int>{1, 2}));
    // Both branches run from a bus in A1 to bus 201 in A2, which is the forward direction of the
    // charge, so both signs are +1.
    EXPECT_EQ(ns.m_branchDirections, (std::vector<float>{1.0f, 1.0f}));
    // Each tier is added as an interface of its own: one table row plus two tiers of NS make 3,
    // and the new IDs continue after 4, up to 6.
    ASSERT_EQ(d.m_interfaceCount, 3);
    EXPECT_EQ(d.m_maxInterfaceID, 6);
    struct Tier {
        const char* name;
        float max, min, forward, backward;
    };
    // The first tier is held close to zero flow, so flow beyond 0.001 pays the tariff of 2. The
    // second starts at 100 MW with the same 0.001 margin, and its tariff is the running sum 2 + 3
    // = 5. Without a backward tariff or step, the lower limit stays at -0.001 in both.
    const Tier tiers[2] = {{"NS_1", 0.001f, -0.001f, 2.0f, 0.0f}, {"NS_2", 100.001f, -0.001f, 5.0f, 0.0f}};
    for (int t = 0; t < 2; ++t) {
        // The charge refers to its tiers by their positions in InterfaceV, and
        // m_wheelingChargeIndex below points back from the tier to the charge. Both links have to
        // agree.
        const Interface& itf = d.InterfaceV[static_cast<size_t>(ns.m_tierInterfaces[t])];
        SCOPED_TRACE(tiers[t].name);
        EXPECT_EQ(itf.m_interfaceName, tiers[t].name);
        EXPECT_FLOAT_EQ(itf.m_monthlyMaxLimits.at(0).m_values[6], tiers[t].max);
        EXPECT_FLOAT_EQ(itf.m_monthlyMinLimits.at(0).m_values[6], tiers[t].min);
        EXPECT_FLOAT_EQ(itf.m_penaltyForward, tiers[t].forward);
        EXPECT_FLOAT_EQ(itf.m_penaltyBackward, tiers[t].backward);
        EXPECT_EQ(itf.m_wheelingChargeIndex, 0);
        EXPECT_EQ(itf.m_branchCoefficients, (std::vector<float>{1.0f, 1.0f}));
    }
    // Tier slots that are not used hold -1, so m_tierInterfaces must be read up to m_tierCount or
    // checked for -1.
    EXPECT_EQ(ns.m_tierInterfaces[2], -1);
    ASSERT_EQ(ns.m_forwardMW2Series.size(), 1u);
    // The temporal value is stored divided by 100, so 250 becomes 2.5, while the tier limits above
    // stay in the table's units.
    EXPECT_DOUBLE_EQ(ns.m_forwardMW2Series[0].m_value, 2.5);
    EXPECT_NE(f.LogText().find("The wheeling charge in Temporal_Data table can not be found : NS_1\n"), std::string::npos);
}

TEST_F(ConstraintReaders, NomogramsAndTheirItems) {
    // Key 17 belongs to a hydro and a CAES unit at once, so item 17 below shows which kind is
    // taken.
    f.AddLoadedThermal(10, "T10", 101);
    f.AddLoadedHydro(17, "H17", 102);
    f.AddLoadedCAES(17, "C17", 102);
    d.BusLoadV.resize(1);
    d.m_busLoadIndex = {0, -1, -1};  // bus 101 only
    f.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (3, 'NorthTie', -1, 1)");
    f.Exec("INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) VALUES (1, 'NG', 500, 400, -1, 7, 8), "
           "(2, 'Off', 1, 1, 0, 0, 0)");
    // Eight rows belong to NG and five survive: bus 102 has no load entry, type 7 is unknown and
    // interface 98 does not exist. Each of the three is logged as a warning.
    f.Exec("INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 17, 0, 'H17', 1), "
           "(1, 3, 1, 'NorthTie', 2), (1, 101, 2, 'L101', 3), (1, 102, 2, 'L102', 4), (1, 1, 3, 'A1', 5), "
           "(1, 10, 5, 'T10', 6), (1, 99, 7, 'X', 7), (1, 98, 1, 'Gone', 8), (2, 10, 0, 'T10', 1)");
    f.Exec("INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value) VALUES "
           "('NG', 'NOMOGRAM', 'CMTLIMIT', '2015-06-01 00:00:00', 1, 450), "
           "('Off', 'NOMOGRAM', 'CMTLIMIT', '2015-06-01 00:00:00', 1, 450)");
    // Interfaces go first, because the item of type 1 has to find NorthTie in the loaded interface
    // list.
    ASSERT_EQ(f.Reader().GetInterface(&d), 0);
    ASSERT_EQ(f.Reader().GetNomogram(&d), 0);

    ASSERT_EQ(d.m_nomogramCount, 1);
    const Nomogram& n = d.NomogramV[0];
    // C, C2 and the commitment limit are divided by 100, so 500 becomes 5 and 400 becomes 4. The
    // commitment limit starts from C, and the penalties are left as they are.
    EXPECT_FLOAT_EQ(n.m_c, 5.0f);
    EXPECT_FLOAT_EQ(n.m_cmtLimit, 5.0f);
    EXPECT_FLOAT_EQ(n.m_c2, 4.0f);
    EXPECT_FLOAT_EQ(n.m_penalty2, 8.0f);
    ASSERT_EQ(n.m_itemCount, 5);
    // ItemID order: area 1, interface 3, reserve of unit 10, unit 17, load bus 101.
    EXPECT_EQ(n.m_itemTypes, (std::vector<int>{3, 1, 5, 0, 2}));
    // Item 17 gets kind 2, hydro, although a CAES unit has the same key. The reserve item on
    // thermal unit 10 gets 11 instead of the plain thermal kind 1, and items that are not units
    // get 0.
    EXPECT_EQ(n.m_itemUnitKinds, (std::vector<int>{0, 0, 11, 2, 0}));
    EXPECT_EQ(n.m_itemIndices, (std::vector<int>{0, 0, 0, 0, 0}));
    ASSERT_EQ(n.m_cmtLimitSeries.size(), 1u);
    // The temporal limit is scaled like the constant it replaces: 450 becomes 4.5.
    EXPECT_DOUBLE_EQ(n.m_cmtLimitSeries[0].m_value, 4.5);
    const std::string log = f.LogText();
    EXPECT_NE(log.find("Warning: Invalid load 'L102' in Nomogram 'NG'. It may not be in-service. \n"), std::string::npos);
    EXPECT_NE(log.find("Warning: Invalid Interface 'Gone' in Nomogram 'NG'. It may not be in-service."), std::string::npos);
    EXPECT_NE(log.find("Warning: Unknown element type in Nomogram: NG\n"), std::string::npos);
    // Nomogram 'Off' is inactive and was not loaded, so its temporal row finds nothing to attach
    // to and is logged.
    EXPECT_NE(log.find("The nomogram in Temporal_Data table can not be found : Off\n"), std::string::npos);
}

// Adds a shared set of contingencies to the case: a branch outage with a limit, a generator outage
// with pickup buses, one with outage type 3 and an inactive one. Tests call GetInterface before
// GetContingency, since a check line may name an interface.
class ContingencyReader : public ConstraintReaders {
protected:
    void SetUp() override {
        f.AddLoadedThermal(10, "T10", 101);
        f.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (3, 'NorthTie', -1, 1)");
        f.Exec("INSERT INTO Contingency (ID, Name, Active, Commitment, Dispatch, MaxLimit) VALUES "
               "(1, 'N-1 Line A', -1, -1, -1, 250), (2, 'Gen out', -1, -1, 0, 0), (3, 'Type3', -1, -1, -1, 0), "
               "(4, 'Off', 0, -1, -1, 0)");
        f.Exec("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES "
               "(1, 3, 2), (2, 10, 1), (2, 77, 1), (3, 1, 3), (4, 1, 2)");
        // CheckLineType decides what BranchID means: 3 is a branch under type 1 and interface
        // NorthTie under type 2. A negative number names a branch group, so -7 is group 7.
        f.Exec("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES "
               "(1, 1, -1, 1), (1, 3, 100, 1), (1, -7, 50, 1), (1, 3, 80, 2), (2, 2, 90, 1), (3, 1, 1, 1)");
        // Bus 555 does not exist, and its weight of 4 must not count when the weights are
        // normalized.
        f.Exec("INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) VALUES (2, 101, 1), (2, 102, 1), "
               "(2, 201, 2), (2, 555, 4)");
        f.Exec("INSERT INTO BranchGroup (Name, BranchID, ID) VALUES ('G', 2, 7), ('G', 1, 7), ('G', 42, 7)");
    }
};

TEST_F(ContingencyReader, OutagesPickupBusesAndCheckLines) {
    ASSERT_EQ(f.Reader().GetInterface(&d), 0);
    ASSERT_EQ(f.Reader().GetContingency(&d), 0);

    ASSERT_EQ(d.BranchGroupV.size(), 1u);
    // Members are positions in ascending order, so branches 2 and 1 give 0 and 1; the unknown
    // branch 42 is left out.
    EXPECT_EQ(d.BranchGroupV[0].m_members, (std::vector<int>{0, 1}));
    // Three contingencies are kept: the inactive one is gone, but the one with outage type 3 still
    // has its place in the list.
    ASSERT_EQ(d.m_contingencyCount, 3);
    const Contingency& line = d.ContingencyV[0];
    // MaxLimit is divided by 100, so 250 becomes 2.5.
    EXPECT_FLOAT_EQ(line.MaxLimit, 2.5f);
    EXPECT_EQ(line.m_outagedBranches, (std::vector<int>{2}));
    // The check line on its own outaged branch is left out.
    EXPECT_EQ(line.m_checkLineIds, (std::vector<int>{-7, 1, 3}));
    ASSERT_EQ(line.CheckLineCount(), 3);
    EXPECT_EQ(line.m_checkLines[0].m_elementIndex, 0);
    EXPECT_EQ(line.m_checkLines[2].CheckLineType, kCheckLineInterface);

    const Contingency& gen = d.ContingencyV[1];
    // Unit 10 is thermal, kind 1, at bus position 0. Key 77 matches no unit; it is logged and
    // skipped, and the contingency keeps its other outage.
    EXPECT_EQ(gen.m_outagedUnitKind, (std::vector<int>{1}));
    EXPECT_EQ(gen.m_outagedUnitBus, (std::vector<int>{0}));
    EXPECT_EQ(gen.m_substituteBusIds, (std::vector<int>{101, 102, 201}));
    // The weights of the known buses add up to 1 + 1 + 2 = 4, which gives 0.25, 0.25 and 0.5. Had
    // bus 555 been counted, the sum would be 8 and the shares would no longer add up to 1.
    EXPECT_EQ(gen.m_substituteWeights, (std::vector<float>{0.25f, 0.25f, 0.5f}));
    ASSERT_EQ(gen.m_unitOutageFactors.size(), 1u);
    EXPECT_NE(f.LogText().find("Generator Key 77in contingency Gen out  is not valid!\n"), std::string::npos);

    const Contingency& type3 = d.ContingencyV[2];
    // An outage type of 3 switches the contingency off, and its check line from the table is not
    // taken over. Code that walks ContingencyV therefore has to look at m_active.
    EXPECT_FALSE(type3.m_active);
    EXPECT_EQ(type3.m_outageKinds, 3);
    EXPECT_EQ(type3.CheckLineCount(), 0);
    EXPECT_NE(f.LogText().find("Data extraction on contingency successful."), std::string::npos);
}

// Definition rows that name no active contingency stop the load naming the
// table, a contingency without a row and the keys that match nothing.
TEST_F(ConstraintReaders, ContingencyDefinitionsThatMatchNothingAreNamed) {
    f.Exec("INSERT INTO Contingency (ID, Name, Active) VALUES (1, 'N-1 Line A', -1), (2, 'Gen out', -1)");
    // The keys are inserted as 99, 98 and reported as 98, 99. Both contingencies lack a row, but
    // the message names just the first of them.
    f.Exec("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (99, 3, 2), (98, 1, 2)");
    f.Exec("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES (1, 1, -1, 1)");
    EXPECT_EQ(f.Reader().GetContingency(&d), 1);
    EXPECT_NE(f.LogText().find("Error: Contingency Definition Table empty. Table ContingencyDefinition has no row for "
                               "contingency ID 1 'N-1 Line A'; ContingencyID 98, 99 of its rows name no active "
                               "contingency of table Contingency."),
              std::string::npos)
        << f.LogText();
}

// Without any check line of an active contingency the load stops, naming the
// contingency without a row.
TEST_F(ConstraintReaders, AnEmptyCheckLineTableStopsTheLoad) {
    f.Exec("INSERT INTO Contingency (ID, Name, Active) VALUES (1, 'N-1 Line A', -1)");
    f.Exec("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (1, 3, 2)");
    // The table does have a row, but it belongs to no active contingency, so it counts as empty.
    f.Exec("INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES (7, 1, -1, 1)");
    EXPECT_EQ(f.Reader().GetContingency(&d), 1);
    EXPECT_NE(f.LogText().find("Error: Contingency Check Line Table empty. Table ContingencyCheckLines has no row for "
                               "contingency ID 1 'N-1 Line A'."),
              std::string::npos)
        << f.LogText();
    EXPECT_EQ(f.LogText().find("Data extraction on contingency successful."), std::string::npos);
}

// A database error on the hourly limit table ends the load with the
// database's text as its one error line; the monthly table's error is
// reported and the step fails the same way, with the load step's result.
TEST_F(ConstraintReaders, UnreadableInterfaceLimitTablesStopTheLoad) {
    // Each pass builds its own case, because a dropped table would still be missing in the next
    // one.
    for (const char* table : {"InterfaceLimitHourly", "InterfaceLimitMonthly"}) {
        SCOPED_TRACE(table);
        CaseBuilder g{CaseLayout::Network};
        TQData& e = g.Data();
        g.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch) VALUES "
               "(5, 'NorthTie', -1, 50, -1, 0)");
        g.Exec(std::string("DROP TABLE ") + table);
        // The call goes through GuardedStep, so the same result 1 is expected for both tables, and
        // the log must name the dropped table instead of reporting an unknown exception.
        EXPECT_EQ(GuardedStep("getting interface data", [&] { return g.Reader().GetInterface(&e); }), 1);
        const std::string log = g.LogText();
        EXPECT_NE(log.find(table), std::string::npos) << log;
        EXPECT_EQ(log.find("Unknown exception"), std::string::npos) << log;
        EXPECT_EQ(log.find("Data extraction on interface successful."), std::string::npos);
    }
}

// A contingency without check lines, while others have theirs, loads as it
// is: active, with no check line and no message.
TEST_F(ContingencyReader, AContingencyWithoutCheckLinesStaysActive) {
    // Contingency 2 loses its one check line, while 1 keeps its own, so the table as a whole is
    // not empty and the load does not stop.
    f.Exec("DELETE FROM ContingencyCheckLines WHERE ContingencyID = 2");
    ASSERT_EQ(f.Reader().GetInterface(&d), 0);
    ASSERT_EQ(f.Reader().GetContingency(&d), 0);
    EXPECT_TRUE(d.ContingencyV[0].m_active);
    EXPECT_TRUE(d.ContingencyV[1].m_active);
    EXPECT_EQ(d.ContingencyV[1].CheckLineCount(), 0);
    // With no check line left there is nothing to hold outage factors for; the same contingency
    // has one entry when its check line is present.
    EXPECT_TRUE(d.ContingencyV[1].m_unitOutageFactors.empty());
    EXPECT_EQ(f.LogText().find("Warning"), std::string::npos) << f.LogText();
    EXPECT_NE(f.LogText().find("Data extraction on contingency successful."), std::string::npos);
}

// Negative violation penalties are refused by the checked read, naming table,
// column and record; a negative price stays a price.
TEST_F(ConstraintReaders, NegativePenaltiesAreRefusedNamingTheRecord) {
    f.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (5, 'NorthTie', -1, -1.5)");
    try {
        // The refusal arrives as an exception and not as a return value of 1. Reaching the next
        // line means that the value was accepted, so the failure is raised there.
        f.Reader().GetInterface(&d);
        ADD_FAILURE() << "a negative interface penalty was read";
    } catch (const CaseValueError& error) {
        EXPECT_NE(std::string(error.what()).find("Interface.Penalty of InterfaceID 5 has the value '-1.5', which is "
                                                 "outside 0 to 1e+09, the range a penalty in $/MWh (never negative) "
                                                 "may take"),
                  std::string::npos)
            << error.what();
    }
    // The family of a column decides its permitted range, and it is looked up by table and column
    // together. LoadArea.Cost_UB counts as a penalty despite its name.
    EXPECT_EQ(checked_read::FamilyOf("InterfaceRampingRate", "RampUpPenalty"), checked_read::Family::Penalty);
    EXPECT_EQ(checked_read::FamilyOf("NomogramList", "Penalty2"), checked_read::Family::Penalty);
    EXPECT_EQ(checked_read::FamilyOf("Branch", "Penalty"), checked_read::Family::Penalty);
    EXPECT_EQ(checked_read::FamilyOf("LoadArea", "Cost_UB"), checked_read::Family::Penalty);
    // CheckFamily returns null for a value that may be used: -25 passes as a cost and is refused
    // as a penalty.
    EXPECT_EQ(checked_read::CheckFamily(checked_read::Family::Cost, -25.0), nullptr);
    EXPECT_NE(checked_read::CheckFamily(checked_read::Family::Penalty, -25.0), nullptr);
}

TEST_F(ContingencyReader, CheckLineTemporalDataNames) {
    // A branch check line is addressed as contingency name, colon, blank, then from bus, to bus
    // and circuit; an interface check line as contingency name, underscore, interface name. The
    // second row lacks the blank after the colon, so it matches nothing and its 130 must not
    // appear.
    f.Exec("INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value) VALUES "
           "('N-1 Line A: 101_102_1', 'CONTINGENCY', 'RATING', '2015-02-01 00:00:00', 5, 120), "
           "('N-1 Line A:101_102_1', 'CONTINGENCY', 'RATING', '2015-02-01 00:00:00', 5, 130), "
           "('N-1 Line A_NorthTie', 'CONTINGENCY', 'OVER_LOAD_COST', '2015-02-01 00:00:00', 5, 9)");
    ASSERT_EQ(f.Reader().GetInterface(&d), 0);
    ASSERT_EQ(f.Reader().GetContingency(&d), 0);
    const Contingency& line = d.ContingencyV[0];
    // Check lines are in ID order, so 0 is group -7, 1 is branch 1 and 2 is the interface.
    EXPECT_FALSE(line.m_checkLines[0].m_hasTemporalData);  // the branch group
    ASSERT_EQ(line.m_checkLines[1].m_ratingSeries.size(), 1u);
    EXPECT_DOUBLE_EQ(line.m_checkLines[1].m_ratingSeries[0].m_value, 120.0);
    // Hour 5 of the table is the hour that starts at 4, and the rating of 120 is kept unscaled.
    EXPECT_EQ(line.m_checkLines[1].m_ratingSeries[0].m_date.GetHour(), 4);
    EXPECT_EQ(line.m_checkLines[2].m_overLoadCostSeries.size(), 1u);
    EXPECT_NE(f.LogText().find("The CONTINGENCY in Temporal_Data table can not be found : N-1 Line A:101_102_1\n"),
              std::string::npos);
}

TEST_F(ConstraintReaders, ConditionalConstraints) {
    f.AddLoadedThermal(10, "U1", 101);
    f.AddLoadedHydro(11, "U1", 102);
    // The rows are out of order by equation ID, and E2 is used by an IF row and a SUM row.
    f.Exec("INSERT INTO ConditionalConstraint (Name, IFTHEN, EquationID, ElementType, ElementAttribute, ElementName, "
           "Coefficient) VALUES ('C', 'IF', 'E2', 'BRANCH', 'FLOW', '101_102_1', 1), "
           "('C', 'IF', 'E1', 'GENERATOR', 'OUTPUT', 'U1', 2), ('C', 'THEN', 'E3', 'AREA', 'LOAD', 'A2', 3), "
           "('C', 'SUM', 'E2', 'RIGHT HAND SIDE', '', '', 4)");
    ASSERT_EQ(f.Reader().GetConditionalConstraint(&d), 0);
    const auto& terms = d.m_conditionalConstraints.at("C");
    ASSERT_EQ(terms.size(), 4u);
    // Terms are sorted by equation ID, so the generator row of E1 comes first although it was
    // inserted second.
    EXPECT_EQ(terms[0].m_elementType, "GENERATOR");
    // U1 names a thermal and a hydro unit; type 2 shows that the hydro unit is taken.
    EXPECT_EQ(terms[0].m_unitType, 2);
    // Both E2 terms, the branch and the right hand side, resolve to 0, so this check holds
    // whichever of the two comes first.
    EXPECT_EQ(terms[1].m_elementIndex, 0);
    // E2 is listed once despite its two rows, and E3, which just a THEN row uses, is not listed.
    EXPECT_EQ(d.m_conditionalEquationIDs.at("C"), (std::vector<std::string>{"E1", "E2"}));
}

TEST_F(ConstraintReaders, ConditionalConstraintNameWithTrailingBlankFailsTheLoad) {
    // Element names are compared without trimming, so the blank after the circuit makes the branch
    // unknown and the whole load fails. The log line keeps the blank.
    f.Exec("INSERT INTO ConditionalConstraint (Name, IFTHEN, EquationID, ElementType, ElementAttribute, ElementName, "
           "Coefficient) VALUES ('C', 'IF', 'E1', 'BRANCH', 'FLOW', '101_102_1 ', 1)");
    EXPECT_EQ(f.Reader().GetConditionalConstraint(&d), 1);
    EXPECT_NE(f.LogText().find("An element in condition constraint can not be found: 101_102_1 \n"), std::string::npos);
    EXPECT_TRUE(d.m_conditionalEquationIDs.empty());
}

TEST_F(ConstraintReaders, Transactions) {
    f.AddLoadedThermal(10, "T10", 101);
    // Region names are matched without regard to letter case and outer blanks, so ' north ' is
    // NORTH. 'West' is no region of the case, and T2 is dropped without failing the load.
    f.Exec("INSERT INTO TransMultiControlArea (TransID, TransName, Seller, Buyer, BeginDate, BeginHour, EndDate, "
           "EndHour, AmountMin, AmountMax, ContractPrice, WheelingCharge) VALUES "
           "(1, 'T1', ' north ', 'South', '2015-01-01 06:00:00', 1, '2015-02-01 00:00:00', 24, 0, 50, 30, 2), "
           "(2, 'T2', 'West', 'SOUTH', '2015-01-01 00:00:00', 1, '2015-02-01 00:00:00', 24, 0, 50, 30, 2)");
    f.Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, ServiceStatus) VALUES "
           "(10, 'T10', 101, 1, -1)");
    f.Exec("INSERT INTO TransInternalP2P_GenGroup_Def (GenGroupID, GenGroupName) VALUES (1, 'G1')");
    f.Exec("INSERT INTO TransInternalP2P_GenGroup (GenGroupID, GeneratorKey) VALUES (1, 10)");
    f.Exec("INSERT INTO TransInternalP2P_LoadGroup_Def (LoadGroupID, LoadGroupName) VALUES (1, 'L1')");
    f.Exec("INSERT INTO TransInternalP2P_LoadGroup (LoadGroupID, BusID, LoadID) VALUES (1, 201, '1'), (1, 999, '1')");
    // The three rows cover a complete transaction, one with the undefined generator group 5, and
    // one with days that are not dates: 'soon' and 31 February.
    f.Exec("INSERT INTO TransInternalP2P (TransID, TransName, TransType, GenGroupID, LoadGroupID, BeginDate, "
           "BeginHour, EndDate, EndHour, AmountMin, AmountMax, ContractPrice) VALUES "
           "(1, 'I1', 1, 1, 1, '2015-01-01 06:00:00', 1, '2015-02-01 00:00:00', 24, 0, 10, 20), "
           "(2, 'I2', 1, 5, 1, '2015-01-01 00:00:00', 1, '2015-02-01 00:00:00', 24, 0, 10, 20), "
           "(3, 'I3', 1, 1, 1, 'soon', 1, '2015-02-31', 24, 0, 10, 20)");
    ASSERT_EQ(f.Reader().GetTransMM(&d), 0);
    ASSERT_EQ(f.Reader().GetTransInternalP2P(&d), 0);

    ASSERT_EQ(d.m_multiMarketTransactionCount, 1);
    const MultiMarketTransaction& mm = d.MultiMarketTransactionV[0];
    EXPECT_EQ(mm.m_fromRegion, 0);
    EXPECT_EQ(mm.m_toRegion, 1);
    // The multi-market reader keeps the time of day, 6 here; the internal transactions below cut
    // the same 06:00 back to hour 0.
    EXPECT_EQ(mm.m_beginDate.GetHour(), 6);
    ASSERT_EQ(d.TransGenGroupV.size(), 1u);
    EXPECT_EQ(d.TransGenGroupV[0].m_memberIndices, (std::vector<int>{0}));
    // Bus 201 is position 2. The unknown bus 999 keeps its place in the group as -1, so users of
    // m_busIndices have to expect negative entries.
    EXPECT_EQ(d.TransLoadGroupV[0].m_busIndices, (std::vector<int>{2, -1}));
    // A transaction naming an undefined group is loaded without that group.
    ASSERT_EQ(d.InternalTransactionV.size(), 3u);
    EXPECT_EQ(d.InternalTransactionV[0].m_genGroup, 0);
    EXPECT_EQ(d.InternalTransactionV[0].m_loadGroup, 0);
    EXPECT_EQ(d.InternalTransactionV[0].m_beginDate.GetHour(), 0);
    EXPECT_EQ(d.InternalTransactionV[1].m_transName, "I2");
    EXPECT_EQ(d.InternalTransactionV[1].m_genGroup, -1);
    EXPECT_EQ(d.InternalTransactionV[1].m_loadGroup, 0);
    // Days that do not convert give invalid dates; the transaction is kept.
    EXPECT_FALSE(d.InternalTransactionV[2].m_beginDate.IsValid());
    EXPECT_FALSE(d.InternalTransactionV[2].m_endDate.IsValid());
    EXPECT_EQ(d.InternalTransactionV[2].m_endHour, 24);
    const std::string log = f.LogText();
    // The undefined group of I2 leaves no trace in the log; -1 in m_genGroup is the one sign of
    // it.
    EXPECT_EQ(log.find("I2"), std::string::npos);
    EXPECT_NE(log.find("Data extraction on Internal Transactions successful."), std::string::npos);
}

// Two groups with one ID: members and buses go to the first, transactions
// refer to the last.
TEST_F(ConstraintReaders, RepeatedGroupIDs) {
    f.AddLoadedThermal(10, "T10", 101);
    f.Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, ServiceStatus) VALUES "
           "(10, 'T10', 101, 1, -1)");
    f.Exec("INSERT INTO TransInternalP2P_GenGroup_Def (GenGroupID, GenGroupName) VALUES (1, 'GA'), (1, 'GB')");
    f.Exec("INSERT INTO TransInternalP2P_GenGroup (GenGroupID, GeneratorKey) VALUES (1, 10)");
    f.Exec("INSERT INTO TransInternalP2P_LoadGroup_Def (LoadGroupID, LoadGroupName) VALUES (2, 'LA'), (2, 'LB')");
    f.Exec("INSERT INTO TransInternalP2P_LoadGroup (LoadGroupID, BusID, LoadID) VALUES (2, 201, '1')");
    f.Exec("INSERT INTO TransInternalP2P (TransID, TransName, TransType, GenGroupID, LoadGroupID, BeginDate, "
           "BeginHour, EndDate, EndHour, AmountMin, AmountMax, ContractPrice) VALUES "
           "(1, 'I1', 1, 1, 2, '2015-01-01 00:00:00', 1, '2015-02-01 00:00:00', 24, 0, 10, 20)");
    ASSERT_EQ(f.Reader().GetTransInternalP2P(&d), 0);
    ASSERT_EQ(d.TransGenGroupV.size(), 2u);
    EXPECT_EQ(d.TransGenGroupV[0].m_memberCount, 1);
    EXPECT_EQ(d.TransGenGroupV[1].m_memberCount, 0);
    ASSERT_EQ(d.TransLoadGroupV.size(), 2u);
    EXPECT_EQ(d.TransLoadGroupV[0].m_busCount, 1);
    EXPECT_EQ(d.TransLoadGroupV[1].m_busCount, 0);
    ASSERT_EQ(d.InternalTransactionV.size(), 1u);
    // Position 1 is the second group with the ID, while unit 10 and bus 201 were put into position
    // 0. The transaction thus refers to groups without members.
    EXPECT_EQ(d.InternalTransactionV[0].m_genGroup, 1);
    EXPECT_EQ(d.InternalTransactionV[0].m_loadGroup, 1);
}

TEST_F(ConstraintReaders, PostContingencyEvents) {
    f.Exec("INSERT INTO PostContingency (ID, Name, Description, Frequency, Duration, Active, MonTerrID) VALUES "
           "(1, 'E1', 'd', 0.5, 2, -1, 1), (2, 'E2', 'd', 0, 0, -1, 0), (3, 'E3', 'd', 0, 0, 0, 1)");
    // With TQBranchID 0 the circuit is found by its buses and circuit ID: 101-102 "1" is branch 1.
    // Circuit "9" matches no branch and is dropped, which leaves a circuit count of 1.
    f.Exec("INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, CktID, Operation) VALUES "
           "(2, 0, 101, 102, '1', -1), (2, 0, 101, 102, '9', -1)");
    f.Exec("INSERT INTO PostContingencyLoads (ContingencyID, BusID, ToBusID, LoadChangeInPer) VALUES (1, 101, 201, 50), "
           "(1, 102, 201, 10), (1, 201, 101, 5)");
    f.Exec("INSERT INTO PostContingencyMonTerrDetails (MonTerrID, TQBranchID) VALUES (1, 2), (1, 3)");
    // The status is changed in the database before the read, so branch 3 falls out of the
    // monitored territory.
    f.Exec("UPDATE Branch SET Status = 0 WHERE BranchID = 3");
    ASSERT_EQ(f.Reader().GetPostContingency(&d), 0);
    // E3 is inactive and is not loaded.
    ASSERT_EQ(d.m_postContingencyEventCount, 2);
    const PostContingencyEvent& e1 = d.PostContingencyEventV[0];
    EXPECT_EQ(e1.m_loadCount, 3);
    EXPECT_EQ(e1.m_monTerrName, "Default");
    // Monitored branches are kept as branch IDs, not positions: the territory lists 2 and 3, and 3
    // is out of service.
    EXPECT_EQ(e1.m_monitoredBranchIDs, (std::vector<int>{2}));
    const PostContingencyEvent& e2 = d.PostContingencyEventV[1];
    EXPECT_EQ(e2.m_monTerrName, "[N/A]");
    EXPECT_EQ(e2.m_circuitCount, 1);
    // E2 has territory 0, which gives the name "[N/A]", and its list holds branch 1, the same
    // branch that its one circuit resolves to.
    EXPECT_EQ(e2.m_monitoredBranchIDs, (std::vector<int>{1}));
}

}  // namespace
