// Emission types and groups, and one unit's rates and group shares.
#include "app/core/fuels/EmissionCatalog.h"
#include "app/core/fuels/UnitEmissionData.h"
#include "app/fuels/FuelsFixture.h"

namespace tq::test {
namespace {

using tq::app::MsgResult;

// Checks the emission catalog and one unit's emission data against a small case database. A test
// loads an object, edits its rows in memory, with answers queued in the prompt where a question is
// asked, and then reads the tables by SQL. The catalog writes its lists at Save, but deleting a
// type or group removes the dependent rows at once. Unit data is checked and stored by Ok, which
// handles the group shares before the emission curves, so a bad curve does not undo the shares.
class EmissionEditors : public FuelsCase {
protected:
    void SetUp() override {
        // The base sets up the case and its database, which the lines below need.
        FuelsCase::SetUp();
        m_case->AddFuel(2, "Coal", 0, 3.0);
        Db().Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, FuelID) VALUES (10, 'U10', 1, 2)");
        // The secondary fuel gives the unit two fuels, and so two curve rows for each unit based
        // type.
        Db().Execute("INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel) VALUES (10, 1)");
        Db().Execute("UPDATE EmissionType SET Type = 1 WHERE ID = 2");  // CO2 unit based
        // Two groups share type 2 and one has type 0, so the tests can tell shares summed per type
        // from shares summed over all groups.
        Db().Execute("INSERT INTO EmissionGroupDef (EmGroupID, EmGroupName, EmissionID) VALUES "
                     "(1, 'CO2a', 2), (2, 'CO2b', 2), (3, 'SO2a', 0)");
    }
    // Each call loads a new object for generator 10, so edits that were never stored are gone and
    // only the tables carry over.
    app::UnitEmissionData Unit() {
        app::UnitEmissionData data(Db(), m_prompt, 10, 1);
        data.Load();
        return data;
    }
};

TEST_F(EmissionEditors, SaveWritesMonitorFlagsAndTheMonitorString) {
    app::EmissionCatalog catalog(Db(), m_prompt);
    catalog.Load();
    ASSERT_EQ(catalog.Types().size(), 3u);
    catalog.SetMonitor(2, false);
    catalog.ToggleBasis(0);
    // Toggled twice, type 1 ends where it began; type 0, toggled once, becomes unit based.
    catalog.ToggleBasis(1);
    catalog.ToggleBasis(1);
    catalog.Save();
    // A set flag is stored as -1. The inner query sorts by ID so that the joined text has a fixed
    // order.
    EXPECT_EQ(Text("SELECT group_concat(Monitor) FROM (SELECT Monitor FROM EmissionType ORDER BY ID)"), "-1,-1,0");
    EXPECT_EQ(Text("SELECT group_concat(Type) FROM (SELECT Type FROM EmissionType ORDER BY ID)"), "1,0,1");
    // The same flags again, as one character per type: 1 for monitored, 0 for not.
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 705"), "110");
    // The groups keep the type they account for.
    EXPECT_EQ(Count("SELECT EmissionID FROM EmissionGroupDef WHERE EmGroupID = 3"), 0);
    EXPECT_EQ(Count("SELECT EmissionID FROM EmissionGroupDef WHERE EmGroupID = 2"), 2);
}

TEST_F(EmissionEditors, NamesAreExactAndNewIdsFollowTheLargest) {
    app::EmissionCatalog catalog(Db(), m_prompt);
    catalog.Load();
    m_prompt.QueueText("CO2");
    EXPECT_FALSE(catalog.AddType());
    EXPECT_EQ(LastMessage(), "The commission type already exists.");
    // The blanks are trimmed, but case counts, so "co2" does not clash with "CO2".
    m_prompt.QueueText(" co2 ");
    EXPECT_TRUE(catalog.AddType());
    // The largest id was 2, so the new one is 3.
    EXPECT_EQ(catalog.Types().back().id, 3);
    EXPECT_EQ(catalog.Types().back().name, "co2");
    m_prompt.QueueText("CO2a");
    EXPECT_FALSE(catalog.AddGroup());
    EXPECT_EQ(LastMessage(), "The commission group already exists.");
    m_prompt.QueueText("Cap");
    EXPECT_TRUE(catalog.AddGroup());
    catalog.Save();
    EXPECT_EQ(Count("SELECT EmissionID FROM EmissionGroupDef WHERE EmGroupName = 'Cap'"), 0);  // the first type
    // Groups 1 to 3 exist, so the new one gets 4.
    EXPECT_EQ(Count("SELECT EmGroupID FROM EmissionGroupDef WHERE EmGroupName = 'Cap'"), 4);
}

TEST_F(EmissionEditors, ListsSortByTheTextOfTheirIds) {
    // With ids 0 to 2 from the fixture this makes eleven types. Of those added here, only 10 is
    // monitored.
    for (int id = 3; id <= 10; ++id)
        Db().Execute("INSERT INTO EmissionType (ID, Name, Monitor, Type) VALUES (?1, ?2, ?3, 0)",
                     {id, "T" + std::to_string(id), id == 10 ? -1 : 0});
    app::EmissionCatalog catalog(Db(), m_prompt);
    catalog.Load();
    // Sorted as text the ids run 0, 1, 10, 2, 3 and so on, which puts 10 at index 2.
    EXPECT_EQ(catalog.Types()[2].id, 10);
    // The string follows that list: 0, 1, 10 and 2 are monitored, then seven are not. In numeric
    // order the last 1 would stand at the end.
    EXPECT_EQ(catalog.MonitorString(), "11110000000");
}

TEST_F(EmissionEditors, DeletingATypeTakesItsRowsAtOnceAndCancelKeepsTheType) {
    Db().Execute("INSERT INTO EmissionType (ID, Name, Monitor, Type) VALUES (3, 'Hg', 0, 0), (4, 'Pb', 0, 0)");
    Db().Execute("INSERT INTO EmissionRate (GeneratorKey, EmissionType) VALUES (10, 3)");
    Db().Execute("INSERT INTO EmissionAllowance (EmGroupID, EmType) VALUES (1, 3)");
    {
        app::EmissionCatalog catalog(Db(), m_prompt);
        catalog.Load();
        // Refused before any question, so no answer is queued.
        EXPECT_FALSE(catalog.DeleteType({0}));
        EXPECT_EQ(LastMessage(), "The basic emission types, CO2, SO2 and NOx cannot be deleted.");
        m_prompt.QueueAnswer(MsgResult::Yes);
        // The order of the selection does not matter: 3 comes before 4 in the list, so Hg goes and
        // Pb stays.
        EXPECT_TRUE(catalog.DeleteType({4, 3}));  // only the first selected in list order
        EXPECT_EQ(catalog.Types().size(), 4u);
        EXPECT_EQ(catalog.Types().back().name, "Pb");
    }
    // Cancelled: the type stays, its rates and allowances are gone.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionType WHERE ID = 3"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRate WHERE EmissionType = 3"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionAllowance WHERE EmType = 3"), 0);
    // Gives type 4 a rate, so that answering No can be seen to leave it alone.
    Db().Execute("INSERT INTO EmissionRate (GeneratorKey, EmissionType) VALUES (10, 4)");
    app::EmissionCatalog catalog(Db(), m_prompt);
    catalog.Load();
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(catalog.DeleteType({4}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRate WHERE EmissionType = 4"), 1);
    m_prompt.QueueAnswer(MsgResult::Yes);
    // Type 3 was never deleted from its table, so the new catalog lists it again.
    EXPECT_TRUE(catalog.DeleteType({3}));
    catalog.Save();
    // The three basic types and Pb.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionType"), 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionType WHERE ID = 3"), 0);
}

TEST_F(EmissionEditors, TheLastGroupCannotBeDeleted) {
    // Leaves group 1 as the only one.
    Db().Execute("DELETE FROM EmissionGroupDef WHERE EmGroupID > 1");
    Db().Execute("INSERT INTO EmissionGroup (EmGroupID, EmissionID, GeneratorKey, Percentage) VALUES (1, 2, 10, 1)");
    app::EmissionCatalog catalog(Db(), m_prompt);
    catalog.Load();
    EXPECT_FALSE(catalog.DeleteGroup({0}));
    EXPECT_EQ(LastMessage(), "The last item cannot be deleted.");
    m_prompt.QueueText("G2");
    // A second group, even one not saved yet, is enough to allow deleting the first.
    catalog.AddGroup();
    m_prompt.QueueAnswer(MsgResult::Yes);
    // An empty selection still uses up the queued Yes, so the next call needs an answer of its
    // own.
    EXPECT_FALSE(catalog.DeleteGroup({}));  // asks, deletes nothing
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(catalog.DeleteGroup({0}));
    // The members go at once, before Save; the group row goes at Save.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionGroup"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionGroupDef WHERE EmGroupID = 1"), 1);
    catalog.Save();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionGroupDef WHERE EmGroupID = 1"), 0);
}

TEST_F(EmissionEditors, UnitDefaultsAreShownAndNotStored) {
    auto data = Unit();
    EXPECT_EQ(data.UnitName(), "U10");
    // Only CO2 is unit based in the fixture, so the other types get no curve rows.
    ASSERT_EQ(data.Curves().size(), 2u);  // CO2: primary and secondary
    EXPECT_EQ(data.Curves()[0].fuel, "Primary - Coal");
    EXPECT_EQ(data.Curves()[1].fuel, "Secondary - DummyFuel");
    ASSERT_EQ(data.GroupRows().size(), 1u);
    EXPECT_EQ(data.GroupRows()[0].group, "None");
    // The default group row counts as a real row to Ok, and "None" is not a valid group. It must
    // be filled in or deleted.
    EXPECT_FALSE(data.Ok());
    EXPECT_EQ(LastMessage(), "Emission group is not assigned in the 1 row of Emission Group Assignment!");
    m_prompt.QueueAnswer(MsgResult::Yes);
    data.DeleteGroupRow(0);
    // Having no group rows at all is accepted.
    EXPECT_TRUE(data.Ok());
    // Ok succeeded, yet the untouched default curves were not written.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRateForSingleUnit"), 0);
}

TEST_F(EmissionEditors, SharesAreNormalisedPerEmissionType) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> rows;  // group, share
        std::vector<double> stored;                              // in row order
    };
    // A share is divided by the sum for its type: 1 and 1 give 0.5 each, and a lone 0.3 gives 0.3
    // / 0.3 = 1. With 0.3 for CO2 and 0.2 for SO2 each type has its own sum, so both become 1. A
    // sum of zero leaves the zeros as they are.
    const Case cases[] = {
        {{{"CO2a", "1"}, {"CO2b", "1"}}, {0.5, 0.5}},
        {{{"CO2a", "0.3"}}, {1.0}},
        {{{"CO2a", "0.3"}, {"SO2a", "0.2"}}, {1.0, 1.0}},
        {{{"CO2a", "0"}, {"CO2b", "0"}}, {0.0, 0.0}},
    };
    for (const Case& c : cases) {
        auto data = Unit();
        // The rows stored by the case before are loaded again, so they are dropped first; Ok then
        // replaces what is in the table.
        data.GroupRows().clear();
        for (const auto& [group, share] : c.rows) {
            data.GroupRows().emplace_back();
            data.ChooseGroup(static_cast<int>(data.GroupRows().size()) - 1, group);
            data.GroupRows().back().share = share;
        }
        ASSERT_TRUE(data.Ok()) << LastMessage();
        std::vector<double> stored;
        tq::db::Params none;
        for (int i = 0; i < static_cast<int>(c.rows.size()); ++i)
            stored.push_back(Number("SELECT Percentage FROM EmissionGroup WHERE GeneratorKey = 10 ORDER BY rowid "
                                    "LIMIT 1 OFFSET ?1",
                                    {i}));
        // Exact comparison works here because 0, 0.5 and 1 have exact binary forms.
        EXPECT_EQ(stored, c.stored);
    }
    EXPECT_EQ(Count("SELECT EmissionID FROM EmissionGroup WHERE EmGroupID = 3"), 0);
}

TEST_F(EmissionEditors, AShareOutOfRangeOrATypelessGroupWritesNothing) {
    // A stored assignment takes the place of the default row, so the row each case adds is row 2
    // in the messages and index 1 in the code.
    Db().Execute("INSERT INTO EmissionGroup (EmGroupID, EmissionID, GeneratorKey, Percentage) VALUES (1, 2, 10, 1)");
    // Type 7 does not exist, so the group has nothing to account for.
    Db().Execute("INSERT INTO EmissionGroupDef (EmGroupID, EmGroupName, EmissionID) VALUES (9, 'Orphan', 7)");
    // Text that is no number gets the same message as a number outside 0 to 1.
    const std::pair<const char*, const char*> cases[] = {
        {"1.5", "Emission group percentage is not in the right range in the 2 row of Emission Group Assignment!"},
        {"-0.1", "Emission group percentage is not in the right range in the 2 row of Emission Group Assignment!"},
        {"abc", "Emission group percentage is not in the right range in the 2 row of Emission Group Assignment!"},
    };
    for (const auto& [share, message] : cases) {
        auto data = Unit();
        ASSERT_TRUE(data.AddGroupRow());
        data.ChooseGroup(1, "CO2b");
        data.GroupRows()[1].share = share;
        EXPECT_FALSE(data.Ok());
        EXPECT_EQ(LastMessage(), message);
    }
    auto data = Unit();
    data.AddGroupRow();
    data.ChooseGroup(1, "Orphan");
    EXPECT_EQ(data.GroupRows()[1].type, "None");
    // The share is valid, so only the missing type can be the cause of the refusal.
    data.GroupRows()[1].share = "1";
    EXPECT_FALSE(data.Ok());
    EXPECT_EQ(LastMessage(), "Emission type is not defined for the group in the 2 row of Emission Group Assignment!");
    // Only the assignment stored at the start is left; the valid row 1 did not get the added row
    // through.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionGroup WHERE GeneratorKey = 10"), 1);
}

TEST_F(EmissionEditors, CurveChecksAndBlockCounts) {
    struct Case {
        std::vector<const char*> values;  // Cap1, Rate1, Cap2, ...
        const char* message;              // "" stored
        long long blocks;
    };
    // Caps are at even positions and rates at odd ones. The block count is the number of caps in
    // use: 50, 20 and 30 make 3. A later cap or rate needs every cap from the second on before it:
    // with 10 in Cap3 and 0 in Cap2, Cap2 is reported. Cap1 itself may be 0, but not negative.
    const Case cases[] = {
        {{"50", "1", "20", "1", "30", "1"}, "", 3},
        {{"50"}, "", 1},
        {{"0", "0", "0", "0", "10"}, "The Cap2 data in row 1 should bigger than 0.0!", 0},
        {{"1", "0", "1", "0", "0", "0", "10"}, "The Cap3 in row 1 should bigger than 0.0!", 0},
        {{"1", "0", "0", "5"}, "The Cap2 data in row 1 should bigger than 0.0!", 0},
        {{"-1"}, "The Cap1 data in row 1 should bigger than  or equal to 0.0!", 0},
        {{"1", "-2"}, "The Rate1 data in row 1 should bigger than  or equal to 0.0!", 0},
    };
    for (const Case& c : cases) {
        // LastMessage must be empty for the cases that are stored, so earlier messages are
        // cleared.
        m_prompt.ClearShown();
        auto data = Unit();
        // Without this the default "None" group would stop Ok before the curves are checked.
        data.GroupRows().clear();
        // Positions the case does not name are zero, which means unused.
        data.Curves()[0].values.fill("0");
        for (std::size_t k = 0; k < c.values.size(); ++k) data.Curves()[0].values[k] = c.values[k];
        EXPECT_EQ(data.Ok(), std::string(c.message).empty());
        EXPECT_EQ(LastMessage(), c.message);
        // Zero marks a refused case, which has no block count to look up.
        if (c.blocks) {
            EXPECT_EQ(Count("SELECT NumBlock FROM EmissionRateForSingleUnit WHERE GeneratorKey = 10 AND FuelID = 2"),
                      c.blocks);
        }
    }
    auto data = Unit();
    data.GroupRows().clear();
    data.Curves()[1].year = "-1";
    EXPECT_FALSE(data.Ok());
    // Rows are numbered from 1 over the whole curve list, so index 1 is row 2.
    EXPECT_EQ(LastMessage(), "The Year data in row 2 should bigger than  or equal to 0!");
}

TEST_F(EmissionEditors, AFailedCurveCheckKeepsTheStoredGroupAssignments) {
    // A curve that is already stored shows whether a failed Ok changes the curve table.
    Db().Execute("INSERT INTO EmissionRateForSingleUnit (GeneratorKey, EmissionID, FuelID, Year, NumBlock, MinCap) "
                 "VALUES (10, 2, 2, 2015, 1, 40)");
    auto data = Unit();
    data.ChooseGroup(0, "CO2a");
    data.GroupRows()[0].share = "0.4";
    // The fault is in the second curve row, so the first has already passed its check.
    data.Curves()[1].values[0] = "-1";
    // The second attempt starts from the share the first one left behind and must give the same
    // result.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(data.Ok());
        EXPECT_EQ(LastMessage(), "The Cap1 data in row 2 should bigger than  or equal to 0.0!");
        // The group row is written although Ok fails, and the second attempt replaces it instead
        // of adding another.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionGroup WHERE GeneratorKey = 10"), 1);
        // 0.4 is the only share of its type, so it is stored as 0.4 / 0.4 = 1.
        EXPECT_EQ(Number("SELECT Percentage FROM EmissionGroup WHERE GeneratorKey = 10 AND EmGroupID = 1 "
                         "AND EmissionID = 2"),
                  1.0);
        // The normalised share is put back into the row, in place of the typed 0.4.
        EXPECT_EQ(data.GroupRows()[0].share, "1");
        // The curves stay as they were stored.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRateForSingleUnit WHERE Year = 2015 AND MinCap = 40"), 1);
    }
}

TEST_F(EmissionEditors, AStoredCurveReplacesTheDefaultRowAndIsStoredAgain) {
    Db().Execute("INSERT INTO EmissionRateForSingleUnit (GeneratorKey, EmissionID, FuelID, Year, NumBlock, MinCap, "
                 "IncEmissionRate1) VALUES (10, 2, 2, 2015, 1, 40, 900)");
    auto data = Unit();
    // The stored curve takes the primary fuel's row; the secondary fuel keeps its default, so
    // there are still two.
    ASSERT_EQ(data.Curves().size(), 2u);
    EXPECT_EQ(data.Curves()[0].year, "2015");
    // Position 1 is Rate1, filled from IncEmissionRate1.
    EXPECT_EQ(data.Curves()[0].values[1], "900");
    data.GroupRows().clear();
    ASSERT_TRUE(data.Ok());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRateForSingleUnit WHERE Year = 2015 AND MinCap = 40"), 1);
    // One row before and after: the stored curve is not doubled, and the secondary default is not
    // written.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRateForSingleUnit"), 1);
}

TEST_F(EmissionEditors, AddingGroupRowsStopsAtTheNumberOfGroups) {
    auto data = Unit();
    EXPECT_TRUE(data.AddGroupRow());
    EXPECT_TRUE(data.AddGroupRow());
    // The unit starts with one default row and two were added, which equals the three groups in
    // the fixture.
    EXPECT_FALSE(data.AddGroupRow());
    EXPECT_EQ(LastMessage(), "The all emission group is already added!");
}

}  // namespace
}  // namespace tq::test
