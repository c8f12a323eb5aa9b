// Adding, duplicating and deleting a unit with all the rows of its type.
#include "app/core/units/UnitRows.h"
#include "app/core/units/UnitTypes.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;
using UnitRows = tq::test::UnitsCase;

TEST_F(UnitRows, AddedThermalUnitHasEveryRowItsTypeNeeds) {
    // Key 1 shows that numbering starts at 1 in an empty table. The caller names a bus and no
    // area: 102 leads to area A1 and region NORTH, which come back with the key.
    const auto made = AddUnit(Db(), m_prompt, {"New 1", "1", 102, 1});
    ASSERT_TRUE(made);
    const long long k = made->key;
    EXPECT_EQ(k, 1);
    EXPECT_EQ(made->area, "A1");
    EXPECT_EQ(made->region, "NORTH");
    const auto g = [&](const char* col) {
        return Text(std::string("SELECT ") + col + " FROM Generator WHERE GeneratorKey = ?1", {k});
    };
    EXPECT_EQ(g("CommissionDate").substr(0, 10), "1950-01-01");
    EXPECT_EQ(g("RetirementDate").substr(0, 10), "2050-12-31");
    EXPECT_EQ(g("FuelID"), "3");
    EXPECT_EQ(g("SubType"), "Steam");
    EXPECT_EQ(g("LongID"), "NA");
    EXPECT_EQ(g("LongName"), "NA");
    EXPECT_EQ(g("OutageDuration"), "1");
    EXPECT_EQ(g("LoadAreaID"), "1");
    EXPECT_EQ(g("ServiceStatus"), "-1");
    // Joining with || turns numbers into text, so a real value reads 0.0 and an integer 1; one
    // comparison covers three columns and their number format.
    EXPECT_EQ(Text("SELECT NumBlock || '/' || MinCap || '/' || MinInput FROM IOCurve WHERE GeneratorKey = ?1", {k}),
              "1/0.0/0.0");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BidCurve WHERE GeneratorKey = ?1", {k}), 1);
    // Count returns the number in the first cell, so with a plain column it reads a value and not
    // a number of rows.
    EXPECT_EQ(Count("SELECT SecondaryFuel FROM FuelSwitch WHERE GeneratorKey = ?1", {k}), 1);
    // Seven columns at 100 add up to 700. A NULL in one of them would make the whole sum NULL, so
    // a forgotten column shows up.
    EXPECT_EQ(Count("SELECT PctPrim_MinCap + PctPrim_IncCap2 + PctPrim_IncCap3 + PctPrim_IncCap4 + PctPrim_IncCap5 + "
                    "PctPrim_IncCap6 + PctPrim_IncCap7 FROM FuelAssignment WHERE GeneratorKey = ?1",
                    {k}),
              700);
    EXPECT_EQ(Count("SELECT PctSecd_MinCap + PctSecd_IncCap2 + PctSecd_IncCap7 FROM FuelAssignment WHERE "
                    "GeneratorKey = ?1",
                    {k}),
              0);
    EXPECT_EQ(Text("SELECT StartupFuelID || '/' || Alpha FROM GenStartupCost WHERE GeneratorKey = ?1", {k}),
              "3.0/1.0");
    // A new unit gets one schedule row, under Year 0, for each template row of its type. The check
    // after it makes sure that there are templates at all, since 0 = 0 would prove nothing.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1 AND Year = 0", {k}),
              Count("SELECT COUNT(*) FROM MonthlyVariableScheduleType WHERE GeneratorType = 1"));
    EXPECT_GT(Count("SELECT COUNT(*) FROM MonthlyVariableScheduleType WHERE GeneratorType = 1"), 0);
}

TEST_F(UnitRows, WithoutFuelsBothFuelsAreZero) {
    // The first fuel by FuelID otherwise fills both fields. With no fuel to choose, the unit is
    // still added and both hold 0.
    Db().Execute("DELETE FROM Fuel");
    const auto made = AddUnit(Db(), m_prompt, {"New 1", "1", 102, 1});
    ASSERT_TRUE(made);
    EXPECT_EQ(Count("SELECT FuelID FROM Generator WHERE GeneratorKey = ?1", {made->key}), 0);
    EXPECT_EQ(Count("SELECT StartupFuelID FROM GenStartupCost WHERE GeneratorKey = ?1", {made->key}), 0);
}

TEST_F(UnitRows, EachTypeGetsItsOwnRows) {
    struct Case {
        int type;
        const char* table;
        const char* check;  // a value of the seeded row
        const char* expect;
    };
    const Case cases[] = {
        {2, "Hydro", "CurveID || '/' || ScheduleMode || '/' || Multiplier || '/' || Spillage", "0/2/1.0/-1"},
        {3, "PumpedStorage", "CycleEfficiency || '/' || PlantID", "0.8/0"},
        {4, "HourlyResource", "ROUND(CommitmentMultiplier, 2) || '/' || Spillage", "0.01/-1"},
        {5, "EnergyStorage", "StorageEfficiency", "0.9"},
        {6, "DispatchableLoad_PHEV", "ChargingStartTime", "18"},
        {8, "CAEStorage", "MaxPumpCap", "100"},
        {9, "VirtualBid", "Type || '/' || Value", "VBType/1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // These units all go to bus 102 in one database, so name and ID are made from the type
        // code to stay unique: type 5 gives U5 with ID 5.
        const std::string name = "U" + std::to_string(c.type);
        const auto made = AddUnit(Db(), m_prompt, {name, std::to_string(c.type), 102, c.type});
        ASSERT_TRUE(made);
        EXPECT_EQ(made->subType, FindUnitType(c.type)->subType);
        EXPECT_EQ(Text(std::string("SELECT ") + c.check + " FROM \"" + c.table + "\" WHERE GeneratorKey = ?1",
                       {made->key}),
                  c.expect);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM IOCurve WHERE GeneratorKey = ?1", {made->key}), 0);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1", {made->key}),
                  Count("SELECT COUNT(*) FROM MonthlyVariableScheduleType WHERE GeneratorType = ?1", {c.type}));
    }
}

TEST_F(UnitRows, TheAddDialogRefusesInOrder) {
    Unit(7, "Far unit", 1, 301, 3, "1");
    struct Case {
        NewUnit unit;
        const char* message;  // "" accepted
        const char* focus;
    };
    // The first case breaks three rules but reports the name, which shows the order: name, ID,
    // bus, then duplicates. A name clashes whatever its bus or the case of its letters. An ID
    // clashes on its own bus, so B with ID 2 on 301 passes, and so does O'Brien 1 with ID 1 on
    // 102.
    const Case cases[] = {
        {{"", "", 0, 1}, "Name field cannot be empty. Please try again.", "textName"},
        {{"A", "", 0, 1}, "Unit ID field cannot be empty. Please try again.", "textGenID"},
        // Blanks are text: only an empty box is refused.
        {{" ", " ", 0, 1}, "Please select a bus for the new unit.", "lvwBus"},
        {{"A", "1", 0, 1}, "Please select a bus for the new unit.", "lvwBus"},
        {{"Far unit", "9", 102, 1}, "Generator name or BusID/CKT duplication!Try again or cancel to exit!", ""},
        {{"far UNIT", "9", 102, 1}, "Generator name or BusID/CKT duplication!Try again or cancel to exit!", ""},
        {{"B", "1", 301, 1}, "Generator name or BusID/CKT duplication!Try again or cancel to exit!", ""},
        {{"B", "2", 301, 1}, "", ""},
        {{"O'Brien 1", "1", 102, 1}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit.name);
        const auto refusal = CheckNewUnit(Db(), c.unit);
        // An accepted unit gives no refusal at all, which is mapped to the empty message of the
        // table. The focus is compared just when there is a refusal, and a duplicate names no box.
        EXPECT_EQ(refusal ? refusal->text : "", c.message);
        if (refusal) {
            EXPECT_EQ(refusal->focus, c.focus);
        }
    }
    // The apostrophe has to survive both the insert and the lookup. The second check uses another
    // bus and ID, so the refusal can come from the name alone.
    const auto made = AddUnit(Db(), m_prompt, {"O'Brien 1", "1", 102, 1});
    ASSERT_TRUE(made);
    EXPECT_EQ(Count("SELECT GeneratorKey FROM Generator WHERE GeneratorName = ?1", {"O'Brien 1"}), made->key);
    const auto again = CheckNewUnit(Db(), {"O'Brien 1", "7", 101, 1});
    ASSERT_TRUE(again);
}

TEST_F(UnitRows, ABusWithoutAreaAddsNothing) {
    const auto before = Count("SELECT COUNT(*) FROM Generator");
    // Bus 401 leads to no load area or region, so there is nothing to store for them; the unit is
    // refused with a message and an empty result, not an exception.
    EXPECT_FALSE(AddUnit(Db(), m_prompt, {"N", "1", 401, 1}));
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"Please define load areas and Region for the bus first!"});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Generator"), before);
}

TEST_F(UnitRows, AFailureAfterTheGeneratorRowLeavesNothing) {
    // The trigger makes SQLite abort the FuelSwitch insert, so adding fails partway through its
    // tables. The inserts must therefore stand or fall together, and the error must still reach
    // the caller.
    Db().ExecuteScript(
        "CREATE TRIGGER fail_fuel AFTER INSERT ON FuelSwitch BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    EXPECT_ANY_THROW(AddUnit(Db(), m_prompt, {"N", "1", 102, 1}));
    for (const char* t : {"Generator", "IOCurve", "BidCurve", "FuelSwitch", "MonthlyVariableSchedule"})
        EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
    EXPECT_EQ(Db().TransDepth(), 0);
}

TEST_F(UnitRows, DuplicateCopiesTheThermalRowsAndTheTqWindows) {
    const auto src = AddUnit(Db(), m_prompt, {"Src", "1", 102, 1});
    ASSERT_TRUE(src);
    const long long s = src->key;
    // Gives the source values that differ from those of a new unit, so that a copy can be told
    // from a fresh AddUnit. FOR is quoted because it is an SQL keyword.
    Db().Execute("UPDATE Generator SET PSSEMaxCap = 200, InitialDispatch = 50, \"FOR\" = 0.05 WHERE GeneratorKey = ?1", {s});
    Db().Execute("UPDATE IOCurve SET NumBlock = 2, MinCap = 40, IncCap2 = 160, IncHR2 = 9.5 WHERE GeneratorKey = ?1", {s});
    Db().Execute("UPDATE BidCurve SET Bid2 = 21 WHERE GeneratorKey = ?1", {s});
    Db().Execute("UPDATE MonthlyVariableSchedule SET V3 = 7 WHERE GeneratorKey = ?1 AND DataTypeID = 1", {s});
    // This row belongs to another unit, 99, and holds the highest ID, 40. New maintenance rows are
    // numbered above the whole table, so 41 follows and not 34.
    Db().Execute("INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, "
                 "MaintEnd, ScheduleOption) VALUES (40, 1, 99, '2012-01-01', '2012-01-02', 1, '2012-01-01', "
                 "'2012-01-01', 'TQ')");
    const char* windows[3][3] = {{"USER", "2012-03-01 00:00:00", "2012-03-20 00:00:00"},
                                 {"TQ", "2012-04-01 00:00:00", "2012-04-30 00:00:00"},
                                 {"TQ", "2012-09-01 00:00:00", "2012-09-30 00:00:00"}};
    long long id = 30;
    for (const auto& w : windows)
        Db().Execute("INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, "
                     "MaintEnd, DeratedCap, ScheduleOption) VALUES (?1, 3, ?2, ?3, ?4, 5, '2012-04-10', "
                     "'2012-04-14', 0, ?5)",
                     {++id, s, w[1], w[2], w[0]});
    Db().Execute("INSERT INTO EmissionRate (GeneratorKey, Year, FuelID, EmissionType, EmissionRate) VALUES (?1, 0, 3, 2, 117)", {s});
    Db().Execute("INSERT INTO GenMultiFuel (GenMultiFuelID, GeneratorKey, FuelID) VALUES (1, ?1, 5)", {s});

    const CreatedUnit copy = DuplicateUnit(Db(), s, {"Copy", "2", 201, 1});
    const long long k = copy.key;
    EXPECT_EQ(k, s + 1);
    EXPECT_EQ(copy.area, "A2");
    // Type, subtype and capacity are carried over, but InitialDispatch goes from 50 back to 0, and
    // the load area is that of the new bus, 201.
    EXPECT_EQ(Text("SELECT PSSEMaxCap || '/' || InitialDispatch || '/' || LoadAreaID || '/' || SubType || '/' || "
                   "GeneratorType FROM Generator WHERE GeneratorKey = ?1",
                   {k}),
              "200.0/0.0/2/Steam/1");
    EXPECT_EQ(Text("SELECT NumBlock || '/' || IncCap2 || '/' || IncHR2 FROM IOCurve WHERE GeneratorKey = ?1", {k}),
              "2/160.0/9.5");
    EXPECT_EQ(Count("SELECT Bid2 FROM BidCurve WHERE GeneratorKey = ?1", {k}), 21);
    EXPECT_EQ(Count("SELECT V3 FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1 AND DataTypeID = 1", {k}), 7);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRate WHERE GeneratorKey = ?1", {k}), 1);
    // EmissionRate rows go along with the copy and GenMultiFuel rows do not, which is why the
    // source was given one of each.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMultiFuel WHERE GeneratorKey = ?1", {k}), 0);
    // The USER window is left out. The two TQ windows get new IDs and SubID 1 instead of 3, and
    // both maintenance dates go back to the window start: 2012-04-01, not the source's 04-10 to
    // 04-14. The inner ORDER BY fixes the row order for GROUP_CONCAT.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(ID || ':' || SubID || ':' || substr(MaintStart, 1, 10) || ':' || "
                   "substr(MaintEnd, 1, 10) || ':' || ScheduleOption, ' ') FROM (SELECT * FROM GenMaint WHERE "
                   "GeneratorKey = ?1 ORDER BY ID)",
                   {k}),
              "41:1:2012-04-01:2012-04-01:TQ 42:1:2012-09-01:2012-09-01:TQ");
}

TEST_F(UnitRows, DuplicateCountsThePlantUnit) {
    Db().Execute("INSERT INTO HydroPlant (PlantID, PlantName, NumUnits) VALUES (3, 'P3', 3)");
    Db().Execute("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits) VALUES (3, 'S3', 3)");
    const auto h = AddUnit(Db(), m_prompt, {"H", "1", 102, 2});
    const auto p = AddUnit(Db(), m_prompt, {"P", "2", 102, 3});
    ASSERT_TRUE(h && p);
    // Setting PlantID by plain SQL leaves NumUnits at 3, so the 4 below comes from the
    // duplication. Both plants have ID 3 in separate tables; a pumped-storage copy counted in the
    // hydro table would give 5 there.
    Db().Execute("UPDATE Hydro SET PlantID = 3 WHERE GeneratorKey = ?1", {h->key});
    Db().Execute("UPDATE PumpedStorage SET PlantID = 3 WHERE GeneratorKey = ?1", {p->key});
    DuplicateUnit(Db(), h->key, {"H2", "3", 102, 2});
    DuplicateUnit(Db(), p->key, {"P2", "4", 102, 3});
    EXPECT_EQ(Count("SELECT NumUnits FROM HydroPlant WHERE PlantID = 3"), 4);
    EXPECT_EQ(Count("SELECT NumUnits FROM PumpedStoragePlant WHERE PlantID = 3"), 4);
    EXPECT_THROW(DuplicateUnit(Db(), 999, {"X", "1", 102, 1}), std::runtime_error);
    // A demand-response unit keeps its one row.
    Unit(70, "DR", 7, 102, 1, "9");
    Db().Execute("INSERT INTO DispatchableLoad_DR (GeneratorKey) VALUES (70)");
    const CreatedUnit dr = DuplicateUnit(Db(), 70, {"DR2", "8", 102, 7});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DispatchableLoad_DR WHERE GeneratorKey = ?1", {dr.key}), 1);
}

TEST_F(UnitRows, DeleteRemovesTheUnitsRowsAndKeepsTheOthers) {
    const auto t = AddUnit(Db(), m_prompt, {"T", "1", 102, 1});
    const auto other = AddUnit(Db(), m_prompt, {"Other", "2", 102, 1});
    ASSERT_TRUE(t && other);
    const long long k = t->key;
    Db().Execute("INSERT INTO GenMaint (ID, GeneratorKey, ScheduleOption) VALUES (1, ?1, 'USER')", {k});
    Db().Execute("INSERT INTO BidModifier (GeneratorKey) VALUES (?1)", {k});
    Db().Execute("INSERT INTO BidHourlyCurve (GenKey) VALUES (?1)", {k});
    Db().Execute("INSERT INTO EmissionGroup (EmGroupID, GeneratorKey) VALUES (1, ?1)", {k});
    Db().Execute("INSERT INTO EmissionRate (GeneratorKey, Year) VALUES (?1, 0)", {k});
    Db().Execute("INSERT INTO GenMultiFuel (GenMultiFuelID, GeneratorKey) VALUES (1, ?1)", {k});
    // The same ID is stored under three types, as a unit and a branch can share a number. Deleting
    // has to match Type too: THERMAL and HYDRO go, BRANCH stays.
    for (const char* type : {"THERMAL", "BRANCH", "HYDRO"})
        Db().Execute("INSERT INTO Temporal_Data (Name, Type, ID) VALUES ('x', ?1, ?2)", {type, k});
    // One number with two outage types: the row with 1 goes with the unit, the row with 2 stays.
    Db().Execute("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType) VALUES (1, ?1, 1), (1, ?1, 2)",
                 {k});
    // This table knows units by name, not key, which is why DeleteUnit needs the name as well.
    // Area Z is not the area of T, yet the row goes: the area does not count.
    Db().Execute("INSERT INTO GenCapacityDeration (UnitName, AreaName) VALUES ('T', 'Z'), ('Other', 'A1')");
    Db().Execute("INSERT INTO NomogramDef (ID, ItemID, Type) VALUES (1, ?1, 0), (1, ?1, 1)", {k});

    DeleteUnit(Db(), k, "T", 1);
    for (const char* table : {"Generator", "IOCurve", "BidCurve", "BidModifier", "GenMaint", "EmissionGroup",
                              "FuelAssignment", "FuelSwitch", "GenStartupCost", "MonthlyVariableSchedule"})
        EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE GeneratorKey = ?1", {k}), 0) << table;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BidHourlyCurve WHERE GenKey = ?1", {k}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EmissionRate WHERE GeneratorKey = ?1", {k}), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenMultiFuel WHERE GeneratorKey = ?1", {k}), 1);
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Type) FROM Temporal_Data WHERE ID = ?1", {k}), "BRANCH");
    EXPECT_EQ(Count("SELECT OutageType FROM ContingencyDefinition WHERE BranchID = ?1", {k}), 2);
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(UnitName) FROM GenCapacityDeration"), "Other");
    EXPECT_EQ(Count("SELECT Type FROM NomogramDef WHERE ItemID = ?1", {k}), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM IOCurve WHERE GeneratorKey = ?1", {other->key}), 1);
}

TEST_F(UnitRows, DeletingAPlantUnitLowersItsCount) {
    Db().Execute("INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits) VALUES (3, 'S3', 3)");
    Db().Execute("INSERT INTO HydroPlant (PlantID, PlantName, NumUnits) VALUES (4, 'H4', 2)");
    const auto p = AddUnit(Db(), m_prompt, {"P", "1", 102, 3});
    const auto p0 = AddUnit(Db(), m_prompt, {"P0", "2", 102, 3});
    const auto h = AddUnit(Db(), m_prompt, {"H", "3", 102, 2});
    ASSERT_TRUE(p && p0 && h);
    // P0 keeps the PlantID 0 of a new unit. Two pumped-storage units are deleted, but the plant
    // goes from 3 to 2: a unit without a plant lowers no count.
    Db().Execute("UPDATE PumpedStorage SET PlantID = 3 WHERE GeneratorKey = ?1", {p->key});
    Db().Execute("UPDATE Hydro SET PlantID = 4 WHERE GeneratorKey = ?1", {h->key});
    DeleteUnit(Db(), p->key, "P", 3);
    DeleteUnit(Db(), p0->key, "P0", 3);
    DeleteUnit(Db(), h->key, "H", 2);
    EXPECT_EQ(Count("SELECT NumUnits FROM PumpedStoragePlant WHERE PlantID = 3"), 2);
    // A hydro plant's count is left for the hydro editor's recount.
    EXPECT_EQ(Count("SELECT NumUnits FROM HydroPlant WHERE PlantID = 4"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PumpedStorage"), 0);
}

TEST(UnitTypes, EntriesAndWords) {
    EXPECT_EQ(AddDialogTypeEntries().size(), 8u);
    // Index 6 holds code 8 because code 7 has no entry. Position and code are not a fixed step
    // apart, so they have to be converted through the two functions used below.
    EXPECT_EQ(AddDialogTypeEntries()[6], "8 -- Compressed Air Energy Storage");
    for (int code : {1, 2, 3, 4, 5, 6, 8, 9}) {
        EXPECT_EQ(TypeCodeOfEntry(AddDialogTypeEntries()[static_cast<std::size_t>(AddDialogIndexOfType(code))]), code);
    }
    EXPECT_EQ(UnitTypeWord(9), "VBid");
    EXPECT_EQ(UnitTypeWord(0), "");
    // Type 7 cannot be picked in the dialog but is still in the type table, since a stored unit
    // may have it.
    EXPECT_STREQ(FindUnitType(7)->editorForm, "DispatchLoadDR");
}

}  // namespace
