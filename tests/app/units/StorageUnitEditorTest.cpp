// The storage frame of CSP storage, the PHEV load and CAES: schedule mode
// and target, profile and fuel, number checks and the save in one level.
#include "app/core/shell/AppContext.h"
#include "app/core/units/StorageUnitEditor.h"
#include "app/core/units/UnitRows.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

// Exercises one editor class over three kinds of unit: types 5, 6 and 8, whose own rows are in
// EnergyStorage, DispatchableLoad_PHEV and CAEStorage. FindStorageKind supplies the description
// that tells the editor which table and fields apply. A test makes a unit, adjusts its stored row,
// loads an editor, changes `f` and saves with Ok(), then compares the tables with what the lists
// showed. List fields hold positions, with -1 for nothing chosen, while the tables hold IDs.
class StorageFrame : public tq::test::UnitsCase {
protected:
    // Name and unit ID are built from the type ("S8" and "8"), so units of different types can
    // share bus 102 in one test. The new key goes into CurrentGenerator[0], so the next editor
    // loads the unit made last.
    long long Make(int type) {
        const long long key = AddUnit(Db(), m_prompt, {"S" + std::to_string(type), std::to_string(type), 102, type})->key;
        m_context.CurrentGenerator[0] = key;
        return key;
    }
};

TEST_F(StorageFrame, ModeTwoOpensWithItsRegionAndAreaModePreselectsTheSameId) {
    const long long key = Make(5);
    // Stored mode 2 is position 1 in the mode list, and in that mode IndexAreaRegion is a region's
    // ID.
    Db().Execute("UPDATE EnergyStorage SET ScheduleMode = 2, IndexAreaRegion = 2 WHERE GeneratorKey = ?1", {key});
    StorageUnitEditor e(m_context, m_prompt, *FindStorageKind(5));
    ASSERT_TRUE(e.Load());
    EXPECT_EQ(e.f.scheduleMode, 1);
    // Asserted because a target of -1, cast to size_t, would index far outside the list.
    ASSERT_GE(e.f.target, 0);
    EXPECT_EQ(e.Targets()[static_cast<std::size_t>(e.f.target)].second, "SOUTH");
    // Targets() now lists areas instead of regions. The selection is carried over by ID, so region
    // 2 becomes area 2 though the two are unrelated.
    e.SetScheduleMode(0);
    ASSERT_GE(e.f.target, 0);
    EXPECT_EQ(e.Targets()[static_cast<std::size_t>(e.f.target)].first, 2);  // area 2, the same ID
    EXPECT_EQ(e.Targets()[static_cast<std::size_t>(e.f.target)].second, "A2");
    // A save with no target is accepted and writes -1. Mode position 0 is stored as 1.
    e.f.target = -1;
    ASSERT_TRUE(e.Ok());
    EXPECT_EQ(Text("SELECT ScheduleMode || '/' || IndexAreaRegion FROM EnergyStorage WHERE GeneratorKey = ?1", {key}),
              "1/-1");
}

TEST_F(StorageFrame, AnUnknownProfileOrTargetIsWrittenAsNoneAndEditSaysSo) {
    const long long key = Make(5);
    Db().Execute("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (3, 'Sun', 'Shape_Sun.dat')");
    // Neither ID names an existing row, so both lists open with nothing chosen.
    Db().Execute("UPDATE EnergyStorage SET InCurve = 9, ScheduleMode = 1, IndexAreaRegion = 99 WHERE GeneratorKey = ?1",
                 {key});
    StorageUnitEditor e(m_context, m_prompt, *FindStorageKind(5));
    ASSERT_TRUE(e.Load());
    EXPECT_EQ(e.f.profile, -1);
    EXPECT_EQ(e.f.target, -1);
    EXPECT_FALSE(e.EditProfileMembers());
    EXPECT_EQ(m_prompt.Messages().back(), "No profile is selected.");
    ASSERT_TRUE(e.Ok());
    // The lists write what they show: nothing chosen is -1.
    EXPECT_EQ(Text("SELECT InCurve || '/' || ScheduleMode || '/' || IndexAreaRegion FROM EnergyStorage WHERE "
                   "GeneratorKey = ?1",
                   {key}),
              "-1/1/-1");
    // The same editor goes on working after Ok(). Position 0 is the shape 'Sun', whose ID 3 is the
    // second member handed to the profile dialog.
    e.f.profile = 0;
    const auto members = e.EditProfileMembers();
    ASSERT_TRUE(members);
    EXPECT_EQ(members->at(1).second, "3");
}

TEST_F(StorageFrame, PhevOpensWithTheTableDefaults) {
    const long long key = Make(6);
    StorageUnitEditor e(m_context, m_prompt, *FindStorageKind(6));
    ASSERT_TRUE(e.Load());
    EXPECT_EQ(e.f.startHour, "18");
    EXPECT_EQ(e.f.endHour, "6");
    EXPECT_EQ(e.f.values[3], "1");  // MinChargingReqmt
    // Only the start hour is changed; the other defaults must pass the number checks as loaded.
    e.f.startHour = "20";
    ASSERT_TRUE(e.Ok());
    EXPECT_EQ(Count("SELECT ChargingStartTime FROM DispatchableLoad_PHEV WHERE GeneratorKey = ?1", {key}), 20);
}

// The charging hours are long columns: a typed fraction is stored rounded,
// halves to the even hour.
TEST_F(StorageFrame, PhevChargingHoursAreStoredAsWholeHours) {
    const long long key = Make(6);
    // 7.5 and 6.5 are the ties: the first goes up to 8 and the second down to 6, both even. 24 is
    // stored as it is and does not wrap to 0.
    const struct {
        const char* typed;
        long long stored;
    } cases[] = {{"7.6", 8}, {"7.5", 8}, {"6.5", 6}, {"23.4", 23}, {"24", 24}};
    for (const auto& c : cases) {
        // A new editor each time, so every round starts by loading the hours the previous one
        // stored.
        StorageUnitEditor e(m_context, m_prompt, *FindStorageKind(6));
        ASSERT_TRUE(e.Load());
        e.f.startHour = c.typed;
        e.f.endHour = c.typed;
        ASSERT_TRUE(e.Ok()) << c.typed;
        EXPECT_EQ(Count("SELECT ChargingStartTime FROM DispatchableLoad_PHEV WHERE GeneratorKey = ?1", {key}), c.stored)
            << c.typed;
        EXPECT_EQ(Count("SELECT ChargingEndTime FROM DispatchableLoad_PHEV WHERE GeneratorKey = ?1", {key}), c.stored)
            << c.typed;
    }
}

TEST_F(StorageFrame, CaesFuelIsItsOwnAndNeverTheGenerators) {
    const long long key = Make(8);
    // A fuel on the Generator row that must neither show up in the editor nor be changed by its
    // saves.
    Db().Execute("UPDATE Generator SET FuelID = 3 WHERE GeneratorKey = ?1", {key});
    StorageUnitEditor e(m_context, m_prompt, *FindStorageKind(8));
    ASSERT_TRUE(e.Load());
    EXPECT_EQ(e.f.fuel, -1);  // stored 0 names no fuel
    ASSERT_TRUE(e.Ok());
    EXPECT_EQ(Count("SELECT FuelID FROM CAEStorage WHERE GeneratorKey = ?1", {key}), -1);  // no fuel chosen
    // The field is a list position, and position 1 is the fuel with ID 5.
    e.f.fuel = 1;  // "Gas", 5
    ASSERT_TRUE(e.Ok());
    EXPECT_EQ(Count("SELECT FuelID FROM CAEStorage WHERE GeneratorKey = ?1", {key}), 5);
    EXPECT_EQ(Count("SELECT FuelID FROM Generator WHERE GeneratorKey = ?1", {key}), 3);
}

TEST_F(StorageFrame, ANonNumberIsRefusedByItsLabelAndNothingIsWritten) {
    const long long key = Make(8);
    struct Case {
        // A pointer to member lets one loop reach different text fields. The heat rate is an
        // element of the `values` array, which such a pointer cannot name, so nullptr selects
        // values[11].
        std::string StorageFields::*field;  // nullptr: the heat rate
        const char* text;
        const char* message;
    };
    for (const Case& c : {Case{nullptr, "lots", "Heat Rate (MMBTU/MWh) should be a number!"},
                          Case{&StorageFields::bus, "abc", "Bus ID should be a number!"},
                          Case{&StorageFields::initialDispatch, "", "Initial Dispatch should be a number!"}}) {
        StorageUnitEditor e(m_context, m_prompt, *FindStorageKind(8));
        ASSERT_TRUE(e.Load());
        // A valid change made beside the bad one. If the refused save had written anything, the
        // name read below would no longer be "S8".
        e.f.name = "Renamed";
        (c.field ? e.f.*c.field : e.f.values[11]) = c.text;
        EXPECT_FALSE(e.Ok()) << c.message;
        EXPECT_EQ(m_prompt.Messages().back(), c.message);
        EXPECT_EQ(Text("SELECT GeneratorName || '/' || BusID FROM Generator WHERE GeneratorKey = ?1", {key}), "S8/102");
    }
}

TEST_F(StorageFrame, AMissingRowNamesItsTableAndDoesNotOpen) {
    for (int type : {5, 6, 8}) {
        const long long key = Make(type);
        const StorageKind& kind = *FindStorageKind(type);
        // Deletes only the row of the kind's own table; the Generator row stays, so the message
        // has to name the kind's table.
        Db().Execute(std::string("DELETE FROM ") + kind.table + " WHERE GeneratorKey = ?1", {key});
        StorageUnitEditor e(m_context, m_prompt, kind);
        EXPECT_FALSE(e.Load());
        EXPECT_EQ(m_prompt.Messages().back(), std::string("Error in database table ") + kind.table);
    }
    // No unit has this key, so the Generator row itself is missing and the message names that
    // table instead.
    m_context.CurrentGenerator[0] = 999;
    StorageUnitEditor gone(m_context, m_prompt, *FindStorageKind(5));
    EXPECT_FALSE(gone.Load());
    EXPECT_EQ(m_prompt.Messages().back(), "Error in database table Generator");
}

// The lists are read by the names they show: of two entries of one name the
// first is written, for the commitment area, the profile and the target.
TEST_F(StorageFrame, ANameShownTwiceWritesItsFirstEntry) {
    const long long key = Make(5);
    Db().Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (70, 'TWIN', 1), (80, 'TWIN', 1)");
    Db().Execute("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (3, 'Sun', 'a.dat'), (4, 'Sun', 'b.dat')");
    StorageUnitEditor e(m_context, m_prompt, *FindStorageKind(5));
    ASSERT_TRUE(e.Load());
    // Finds a position by ID because the names are equal here. The test uses it to pick the second
    // of each pair.
    const auto last = [](const IdNames& list, long long id) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].first == id) return static_cast<int>(i);
        return -1;
    };
    e.f.area = last(e.areas, 80);
    e.f.profile = last(e.shapes, 4);
    // The mode has to be set before Targets() is searched, since it decides whether areas or
    // regions are listed.
    e.SetScheduleMode(0);
    e.f.target = last(e.Targets(), 80);
    // With -1 the save would write "none" and the duplicate names would not be tested at all.
    ASSERT_GE(e.f.area, 0);
    ASSERT_GE(e.f.profile, 0);
    ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(m_prompt.Messages());
    // Area 80 was selected but 70 is stored: the position is turned into its name, and the name
    // into the first entry that bears it. The profile (4 to 3) and the target (80 to 70) go the
    // same way.
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Generator WHERE GeneratorKey = ?1", {key}), 70);
    EXPECT_EQ(Text("SELECT InCurve || '/' || IndexAreaRegion FROM EnergyStorage WHERE GeneratorKey = ?1", {key}),
              "3/70");
}

}  // namespace
