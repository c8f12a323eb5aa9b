// Changing a unit's type: the rows of the old type go, those of the new type
// are seeded, the schedules become empty Year-0 rows of the new type.
#include "app/core/shell/AppContext.h"
#include "app/core/units/UnitList.h"
#include "app/core/units/UnitRows.h"
#include "app/core/units/UnitTypes.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

// The cases call ChangeUnitType on units made by AddUnit or by the fixture's Unit, then read the
// database back to see which rows went, stayed or were seeded. The last case takes the same path
// through UnitList, where a callback picks the type.
class ChangeType : public tq::test::UnitsCase {
protected:
    long long Rows(const char* table, long long key) {
        // A table name cannot be a bound parameter, so it is joined into the text. The double
        // quotes let names with spaces through, such as PS Option2 Hourly Cap.
        return Count(std::string("SELECT COUNT(*) FROM \"") + table + "\" WHERE GeneratorKey = ?1", {key});
    }
};

TEST_F(ChangeType, DialogEntriesMapToCodesAndTypeSevenSelectsNothing) {
    ASSERT_EQ(ChangeTypeEntries().size(), 8u);
    EXPECT_EQ(ChangeTypeEntries()[6], "8 -- Compressed Air Energy Storage");
    // The codes run on from 1 to 6 and then skip 7, so index 5 is code 6 but index 6 is code 8.
    // Index plus one is therefore wrong for the last two entries.
    const int codes[] = {1, 2, 3, 4, 5, 6, 8, 9};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ChangeTypeCodeOfIndex(i), codes[i]);
        EXPECT_EQ(ChangeTypeIndexOfCode(codes[i]), i);
        EXPECT_EQ(TypeCodeOfEntry(ChangeTypeEntries()[static_cast<std::size_t>(i)]), codes[i]);
    }
    // The two failure values differ: a code without an entry gives index -1, and an index without
    // an entry gives code 0.
    EXPECT_EQ(ChangeTypeIndexOfCode(7), -1);
    EXPECT_EQ(ChangeTypeCodeOfIndex(-1), 0);
}

TEST_F(ChangeType, ThermalToHydroDropsThermalRowsAndKeepsStartupCost) {
    const auto made = AddUnit(Db(), m_prompt, {"T", "1", 102, 1});
    ASSERT_TRUE(made);
    const long long k = made->key;
    // These rows are put in by hand so that the zero counts below show a deletion and not a table
    // that was empty all along. GenMaint gets both a TQ and a USER row, and neither may survive.
    Db().Execute("INSERT INTO EmissionGroup (GeneratorKey, EmGroupID) VALUES (?1, 1)", {k});
    Db().Execute("INSERT INTO EmissionRate (GeneratorKey, Year) VALUES (?1, 2020)", {k});
    Db().Execute("INSERT INTO GenMultiFuel (GeneratorKey, FuelID) VALUES (?1, 3)", {k});
    Db().Execute("INSERT INTO GenMaint (ID, GeneratorKey, ScheduleOption) VALUES (1, ?1, 'TQ'), (2, ?1, 'USER')", {k});
    // A row of a real year, which must be gone after the change, when Year 0 alone is left.
    Db().Execute("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1) VALUES (?1, 1, 2021, 5)",
                 {k});
    ASSERT_TRUE(ChangeUnitType(Db(), k, 2));
    for (const char* t : {"IOCurve", "BidCurve", "FuelSwitch", "FuelAssignment", "EmissionGroup", "EmissionRate",
                          "GenMultiFuel", "GenMaint"})
        EXPECT_EQ(Rows(t, k), 0) << t;
    // The startup cost is the exception among the thermal rows: it outlives the change to hydro.
    EXPECT_EQ(Rows("GenStartupCost", k), 1);
    EXPECT_EQ(Text("SELECT CurveID || '/' || ScheduleMode || '/' || Multiplier FROM Hydro WHERE GeneratorKey = ?1",
                   {k}),
              "0/2/1.0");
    EXPECT_EQ(Text("SELECT GeneratorType || SubType FROM Generator WHERE GeneratorKey = ?1", {k}), "2Hydro");
    // One empty row is expected for each schedule type listed for generator type 2.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1 AND Year = 0", {k}),
              Count("SELECT COUNT(*) FROM MonthlyVariableScheduleType WHERE GeneratorType = 2"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1 AND Year <> 0", {k}), 0);
    // Without this check the comparison of the two counts above could pass as 0 equal to 0.
    EXPECT_GT(Count("SELECT COUNT(*) FROM MonthlyVariableScheduleType WHERE GeneratorType = 2"), 0);
}

TEST_F(ChangeType, HydroToThermalBuildsTheCurveFromCapacities) {
    // With capacities 100 and 40 the curve gets two blocks: MinCap 40 and IncCap2 100 - 40 = 60.
    // With both at 40 nothing is left for a second block, so NumBlock is 1 and IncCap2 and IncHR2
    // stay Null, shown as empty parts of the string.
    struct Case {
        double maxCap, minCap;
        const char* curve;
    } cases[] = {{100, 40, "2/40.0/60.0/400.0/11.0"}, {40, 40, "1/40.0//400.0/"}};
    long long key = 10;
    for (const Case& c : cases) {
        Unit(key, "H" + std::to_string(key), 2, 102, 1, std::to_string(key));
        Db().Execute("UPDATE Generator SET PSSEMaxCap = ?1, PSSEMinCap = ?2 WHERE GeneratorKey = ?3",
                     {c.maxCap, c.minCap, key});
        Db().Execute("INSERT INTO Hydro (GeneratorKey, CurveID) VALUES (?1, 0)", {key});
        ASSERT_TRUE(ChangeUnitType(Db(), key, 1));
        // In SQLite, joining with a Null makes the whole string Null, so the columns that a
        // one-block curve leaves unset need COALESCE.
        EXPECT_EQ(Text("SELECT NumBlock || '/' || MinCap || '/' || COALESCE(IncCap2, '') || '/' || MinInput || '/' || "
                       "COALESCE(IncHR2, '') FROM IOCurve WHERE GeneratorKey = ?1",
                       {key}),
                  c.curve);
        EXPECT_EQ(Rows("Hydro", key), 0);
        // The way to thermal does not seed a startup cost, so a unit that had none still has none.
        EXPECT_EQ(Rows("GenStartupCost", key), 0);
        EXPECT_EQ(Count("SELECT FuelID FROM Generator WHERE GeneratorKey = ?1", {key}), 3);  // first fuel
        EXPECT_EQ(Count("SELECT SecondaryFuel FROM FuelSwitch WHERE GeneratorKey = ?1", {key}), 5);  // last fuel
        EXPECT_EQ(Text("SELECT MUTBid || '/' || MDTBid || '/' || Bid7 FROM BidCurve WHERE GeneratorKey = ?1", {key}),
                  "1.0/1.0/0.0");
        EXPECT_EQ(Rows("FuelAssignment", key), 1);
        ++key;
    }
}

TEST_F(ChangeType, OwnTypeChangesNothing) {
    const auto made = AddUnit(Db(), m_prompt, {"T", "1", 102, 1});
    ASSERT_TRUE(made);
    // Moving the seeded rows to 2021 marks them: had the call rebuilt the schedules, they would be
    // back at Year 0 and the count below would drop.
    Db().Execute("UPDATE MonthlyVariableSchedule SET Year = 2021 WHERE GeneratorKey = ?1", {made->key});
    EXPECT_FALSE(ChangeUnitType(Db(), made->key, 1));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1 AND Year = 2021",
                    {made->key}),
              Count("SELECT COUNT(*) FROM MonthlyVariableScheduleType WHERE GeneratorType = 1"));
    EXPECT_EQ(Rows("IOCurve", made->key), 1);
    // The two errors are distinct: a unit key that is not there is a runtime_error, while a type
    // code outside the list, here 12, is an invalid_argument.
    EXPECT_THROW(ChangeUnitType(Db(), 999, 2), std::runtime_error);
    EXPECT_THROW(ChangeUnitType(Db(), made->key, 7 + 5), std::invalid_argument);
}

TEST_F(ChangeType, EachNewTypeGetsItsRowAndNoOtherTypeRow) {
    // Each entry is spliced into a SELECT on the new type's table. Where no seeded value is
    // compared, GeneratorKey > 0 yields 1 in SQLite and so shows just that the row exists.
    struct Case {
        int type;
        const char* table;
        const char* check;  // a column expression of the seeded row
        const char* value;
    } cases[] = {
        {3, "PumpedStorage", "CycleEfficiency || '/' || PlantID", "0.8/0"},
        {4, "HourlyResource", "CommitmentShapeID || '/' || DispatchShapeID || '/' || CommitmentMultiplier", "0/0.0/0.01"},
        {5, "EnergyStorage", "GeneratorKey > 0", "1"},
        {6, "DispatchableLoad_PHEV", "GeneratorKey > 0", "1"},
        {8, "CAEStorage", "GeneratorKey > 0", "1"},
        {9, "VirtualBid", "Type || '/' || Value", "VBType/1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each type starts from a new unit, with the code in its name and ID, so that units left
        // by earlier rounds on the same bus do not clash with it.
        const auto made = AddUnit(Db(), m_prompt, {"U" + std::to_string(c.type), std::to_string(c.type), 102, 2});
        ASSERT_TRUE(made);
        ASSERT_TRUE(ChangeUnitType(Db(), made->key, c.type));
        EXPECT_EQ(Text(std::string("SELECT ") + c.check + " FROM \"" + c.table + "\" WHERE GeneratorKey = ?1",
                       {made->key}),
                  c.value);
        EXPECT_EQ(Rows(c.table, made->key), 1);
        EXPECT_EQ(Rows("Hydro", made->key), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1", {made->key}),
                  Count("SELECT COUNT(*) FROM MonthlyVariableScheduleType WHERE GeneratorType = ?1", {c.type}));
        // Type 4 also clears the unit's fuel, where the change to thermal picks one.
        if (c.type == 4) {
            EXPECT_EQ(Count("SELECT FuelID FROM Generator WHERE GeneratorKey = ?1", {made->key}), 0);
        }
        // And on to thermal: the row of the type it leaves goes.
        ASSERT_TRUE(ChangeUnitType(Db(), made->key, 1));
        EXPECT_EQ(Rows(c.table, made->key), 0);
    }
}

TEST_F(ChangeType, ExistingVirtualBidRowKeepsItsValues) {
    Unit(7, "V", 1, 102, 1);
    // The row is there before the unit becomes type 9. Seeding must neither overwrite it nor add a
    // second one, which group_concat would show as another entry after a comma.
    Db().Execute("INSERT INTO VirtualBid (GeneratorKey, Type, Value) VALUES (7, 'Block1', 25)");
    ASSERT_TRUE(ChangeUnitType(Db(), 7, 9));
    EXPECT_EQ(Text("SELECT group_concat(Type || '=' || Value) FROM VirtualBid WHERE GeneratorKey = 7"), "Block1=25.0");
}

TEST_F(ChangeType, LeavingAPlantKeepsItsUnitCount) {
    // Units 1 to 3 belong to plant 4 and units 4 and 5 to plant 5, so NumUnits matches the members
    // at the start.
    Db().Execute("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits) VALUES (4, 'P', 3)");
    Db().Execute("INSERT INTO HydroPlant (PlantID, PlantName, NumUnits) VALUES (5, 'H', 2)");
    for (long long k = 1; k <= 3; ++k) {
        Unit(k, "P" + std::to_string(k), 3, 102, 1, std::to_string(k));
        Db().Execute("INSERT INTO PumpedStorage (GeneratorKey, PlantID) VALUES (?1, 4)", {k});
    }
    for (long long k = 4; k <= 5; ++k) {
        Unit(k, "H" + std::to_string(k), 2, 102, 1, std::to_string(k));
        Db().Execute("INSERT INTO Hydro (GeneratorKey, PlantID) VALUES (?1, 5)", {k});
    }
    // Unit 2 also gets rows in two further pumped storage tables, which have to go along with its
    // PumpedStorage row.
    Db().Execute("INSERT INTO \"PS Option2 Monthly Mode\" (GeneratorKey, Year) VALUES (2, 2020)");
    Db().Execute("INSERT INTO \"PS Option2 Hourly Cap\" (GeneratorKey, Mode) VALUES (2, 1)");
    ASSERT_TRUE(ChangeUnitType(Db(), 2, 1));
    ASSERT_TRUE(ChangeUnitType(Db(), 4, 3));
    // Unit 2 has left plant 4 and unit 4 has left plant 5, yet the stored counts stay 3 and 2: a
    // change of type does not recount the members.
    EXPECT_EQ(Count("SELECT NumUnits FROM PumpedStoragePlant WHERE PlantID = 4"), 3);
    EXPECT_EQ(Count("SELECT NumUnits FROM HydroPlant WHERE PlantID = 5"), 2);
    EXPECT_EQ(Rows("Hydro", 4), 0);
    // Unit 4 arrives in pumped storage with PlantID 0, so it does not join a plant by itself.
    EXPECT_EQ(Count("SELECT PlantID FROM PumpedStorage WHERE GeneratorKey = 4"), 0);
    EXPECT_EQ(Rows("PS Option2 Monthly Mode", 2), 0);
    EXPECT_EQ(Rows("PS Option2 Hourly Cap", 2), 0);
    // A unit of the same plant that did not change type keeps its row.
    EXPECT_EQ(Rows("PumpedStorage", 1), 1);
}

TEST_F(ChangeType, TheListAsksShowsTheNewTypeAndWarnsForPumpedStorage) {
    Unit(1, "A", 1, 102, 1);
    Db().Execute("INSERT INTO IOCurve (GeneratorKey, NumBlock) VALUES (1, 1)");
    // The list is built after the rows are inserted, and the next check expects it to hold the
    // unit without a separate load.
    UnitList list(m_context, m_prompt);
    ASSERT_EQ(list.Rows().size(), 1u);
    // Cancel and the own type: nothing changes.
    EXPECT_FALSE(list.ChangeType([](int) { return std::optional<int>{}; }));
    EXPECT_FALSE(list.ChangeType([](int old) { return std::optional<int>{old}; }));
    EXPECT_EQ(Rows("IOCurve", 1), 1);
    EXPECT_EQ(list.Rows()[0].cells[3], "Thermal");
    int asked = 0;
    EXPECT_TRUE(list.ChangeType([&](int old) {
        asked = old;
        return std::optional<int>{3};
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(list.Rows()[0].cells[3], "Pumped");
    EXPECT_EQ(list.Rows()[0].cells[4], "PumpedStorage");
    // The change must reach the shared context too, where element 4 holds the type code; the edit
    // form named below has to follow the new type as well.
    EXPECT_EQ(m_context.CurrentGenerator[4].AsInt64(), 3);
    EXPECT_EQ(list.EditTarget(), "frmPumpedStorage");
    EXPECT_EQ(Count("SELECT PlantID FROM PumpedStorage WHERE GeneratorKey = 1"), 0);
    EXPECT_EQ(Rows("IOCurve", 1), 0);
}

}  // namespace
