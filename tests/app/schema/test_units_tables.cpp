/*
 * Checks the unit, market and parameter tables of a case at two levels. The plain tests look at
 * the declarations alone: names, types, widths, defaults, the number stating when a column was
 * added, and column order. The fixture tests create and seed the same tables in an in-memory
 * database and use SQL to see that seeds, defaults, text comparison and keys behave as declared.
 * Since each test gets its own database, inserts need no clean-up.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/schema/CaseSchemaParts.h"
#include "app/schema/SchemaSql.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Value.h"

using namespace tq::schema;

namespace {

// Returns a reference into the caller's vector, so the vector must outlive the result. An unknown
// name throws, which fails the test with the table's name instead of a null access.
const TableDef& Find(const std::vector<TableDef>& tables, const std::string& name) {
    for (const auto& t : tables)
        if (t.name == name) return t;
    throw std::runtime_error("no table " + name);
}

std::string Upper(std::string s) {
    // toupper is undefined for negative values other than EOF, and plain char may be signed, hence
    // the cast to unsigned char first.
    for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// The unit, market and parameter tables in an in-memory database.
class UnitTablesDb : public ::testing::Test {
protected:
    void SetUp() override {
        db_.Open(":memory:", tq::db::OpenMode::Create);
        // Tables and seeds are created together for each test, so a bad seed row fails all the
        // fixture's tests here, before their own checks.
        CreateTables(db_, UnitCaseTables(), UnitCaseSeeds());
    }
    // Both helpers read a single value from a query, so the queries must be written to yield one
    // row and one column.
    std::string Text(const std::string& sql) { return db_.Scalar(sql).AsText(); }
    long long Int(const std::string& sql) { return db_.Scalar(sql).AsInt64(); }
    tq::db::Connection db_;
};

}  // namespace

TEST(UnitCaseTables, EveryTableIsValidAndNamedOnce) {
    std::set<std::string> names;
    for (const auto& t : UnitCaseTables()) {
        EXPECT_NO_THROW(ValidateTable(t)) << t.name;
        // Names are compared in upper case, so two tables whose names differ only in case count as
        // a repeat.
        EXPECT_TRUE(names.insert(Upper(t.name)).second) << "repeated: " << t.name;
        // A column cannot be older than its table: a column marked 0 in a table marked 20070514
        // would fail.
        for (const auto& c : t.columns) EXPECT_GE(c.added, t.added) << t.name << "." << c.name;
    }
    EXPECT_EQ(names.size(), 90u);
}

TEST(UnitCaseTables, DeclaredColumnsOfNote) {
    struct Case {
        const char* table;
        const char* column;
        FieldType type;
        int size;
        const char* def;
        bool required;
        int added;
    };
    // Defaults are written as they stand in SQL, so text carries its own quotes, as in 'NA', and
    // Yes is -1. An empty default means that none is declared. The size counts only for Text
    // columns and is left at 0 for the others.
    const Case cases[] = {
        {"Generator", "GeneratorName", FieldType::Text, 255, "", false, 0},
        {"Generator", "SaveToBinary", FieldType::YesNo, 0, "-1", false, 20070514},
        {"Generator", "Zipcode", FieldType::Text, 20, "'NA'", false, 20160501},
        {"IOCurve", "IncHR7", FieldType::Single, 0, "", false, 0},
        {"IOCurve", "RampDownRate", FieldType::Single, 0, "5000", true, 20090529},
        {"zzzThermalIOImport", "Estimated CF", FieldType::Text, 255, "", false, 0},
        {"zzzThermalIOImport", "ReserveTypeProvided", FieldType::Integer, 0, "1", true, 20160501},
        {"PostContingency", "ID", FieldType::AutoNumber, 0, "", false, 20030510},
        {"PostContingencyCircuits", "Operation", FieldType::YesNo, 0, "", false, 20041015},
        {"WheelingCharge", "Type", FieldType::Text, 50, "'Wheeling'", false, 20160501},
        {"AreaRegionAS", "ShapeAdderID", FieldType::Long, 0, "1", false, 20160501},
        {"GenerationReserveDistribution", "GeneratorKey", FieldType::Long, 0, "-1", true, 20160501},
        {"EmissionAllowance", "Allowance(Ton)", FieldType::Single, 0, "", false, 20031205},
        {"FuelCostDaily", "Day31", FieldType::Single, 0, "", false, 20030510},
        {"HydroPlantWeeklyVariable", "V52", FieldType::Double, 0, "", false, 20060428},
        {"PS Option2 Monthly Mode", "Sept", FieldType::Long, 0, "", false, 0},
        {"CAEStorage", "MaxPumpCap", FieldType::Single, 0, "100.0", false, 20100608},
        {"ASBidInfo", "BidPrice($/MWh)", FieldType::Single, 0, "", false, 20031205},
        {"FTR_Sink", "SubType", FieldType::Text, 60, "'N/A'", true, 20070514},
        {"Ownership_LoadArea", "LoadAreaID", FieldType::Long, 0, "", true, 20070514},
        {"BidModifier", "ModifierType", FieldType::Byte, 0, "", false, 0},
        {"SimulationControl", "Value", FieldType::Text, 255, "", false, 0},
    };
    // Held in a variable because Find returns references into it, and rates below is used over
    // several statements.
    const auto tables = UnitCaseTables();
    for (const auto& c : cases) {
        const ColumnDef* col = Find(tables, c.table).FindColumn(c.column);
        ASSERT_NE(col, nullptr) << c.table << "." << c.column;
        EXPECT_EQ(col->type, c.type) << c.table << "." << c.column;
        if (c.type == FieldType::Text) {
            // The width goes through TextWidth and not the raw size field, so the check covers the
            // width that a text column ends up with.
            EXPECT_EQ(TextWidth(*col), c.size) << c.table << "." << c.column;
        }
        EXPECT_EQ(col->defaultValue, c.def) << c.table << "." << c.column;
        EXPECT_EQ(col->required, c.required) << c.table << "." << c.column;
        EXPECT_EQ(col->added, c.added) << c.table << "." << c.column;
    }
    // Column order matters where rows are copied with SELECT *.
    const auto& rates = Find(tables, "EmissionRateForSingleUnit").columns;
    ASSERT_EQ(rates.size(), 20u);
    // Indexes count from 0, so this is the seventh column. From here emission rates and capacities
    // alternate, and inserting a column in between would shift copied values into the wrong
    // fields.
    EXPECT_EQ(rates[6].name, "IncEmissionRate1");
    EXPECT_EQ(rates[7].name, "IncCap2");
    EXPECT_EQ(rates[8].name, "IncEmissionRate2");
    EXPECT_EQ(rates[19].name, "CostAdder");
    EXPECT_EQ(Find(tables, "PS Option2 Hourly Cap").columns.size(), 26u);
}

TEST_F(UnitTablesDb, SeedsAreInPlace) {
    EXPECT_EQ(Int("SELECT COUNT(*) FROM SimulationControl"), 147);
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 72"), "0");
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 9998"), "20160501");
    EXPECT_EQ(Text("SELECT Value FROM SimulationControl WHERE ParameterID = 9999"), "20160501");
    // The catalogue's empty comment for this row has to arrive as null and not as empty text.
    EXPECT_TRUE(db_.Scalar("SELECT Comments FROM SimulationControl WHERE ParameterID = 9999").IsNull());
    EXPECT_EQ(Text("SELECT ShapeFile FROM AreaRegionReserveShape WHERE ShapeName = 'None'"), "Shape_None.dat");
    // The number matters as well as the row: AreaRegionAS.ShapeAdderID has the default 1 and so
    // refers to this shape.
    EXPECT_EQ(Int("SELECT ID FROM AreaRegionReserveShape WHERE ShapeName = 'None'"), 1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM GenDevStatus"), 5);
    EXPECT_EQ(Text("SELECT DevDefinition FROM GenDevStatus WHERE ID = 4"), "Canceled");
    // Yes is stored as -1, so the condition counts the monitored types; comparing with 1 would
    // find none.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM EmissionType WHERE Monitor = -1"), 3);
    EXPECT_EQ(Text("SELECT Name FROM PostContingencyMonTerr WHERE ID = 1"), "Default");
    EXPECT_EQ(Text("SELECT FuelGroupName FROM FuelGroup WHERE FuelGroupID = 0"), "FuelGroup0");
    // The join finds the schedule row through its fuel's ID, so the count is 1 only if the two
    // seeds agree on that ID and the row is not repeated.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM FuelCostSchedule f JOIN Fuel ON Fuel.FuelID = f.FuelID "
                  "WHERE FuelName = 'DummyFuel' AND f.Year = 0 AND f.V12 = 0"),
              1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM MonthlyVariableScheduleType"), 30);
    // The leading blank belongs to the stored text.
    EXPECT_EQ(Text("SELECT Comment FROM MonthlyVariableScheduleType WHERE GeneratorType = 4 AND DataTypeID = 1"),
              " Monthly Variable O&M in $/MWh");
    EXPECT_EQ(Text("SELECT ScenarioName FROM HydroScenario WHERE ScenarioID = 1"), "Scen0");
}

TEST_F(UnitTablesDb, TextComparesWithoutCaseAndDefaultsApply) {
    EXPECT_EQ(Int("SELECT ParameterID FROM SimulationControl WHERE Name = 'READ COMMITMENT'"), 72);
    // Only the key and the name are given, so the values read below come from the table
    // definition. Yes/No columns show both outcomes, -1 for SaveToBinary and 0 for Cogen.
    db_.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName) VALUES (1, 'G1')");
    EXPECT_EQ(Int("SELECT SaveToBinary FROM Generator"), -1);
    EXPECT_EQ(Int("SELECT Cogen FROM Generator"), 0);
    EXPECT_EQ(Text("SELECT State FROM Generator"), "NA");
    EXPECT_EQ(Text("SELECT LongName FROM Generator"), "N/A");
    db_.Execute("INSERT INTO Fuel (FuelName) VALUES ('Coal')");
    // The seeds already hold DummyFuel, so the fuel added here is numbered 2. The search in lower
    // case also has to find 'Coal'.
    EXPECT_EQ(Int("SELECT FuelID FROM Fuel WHERE FuelName = 'coal'"), 2);
}

TEST_F(UnitTablesDb, KeysAndUniqueIndexesRefuseDuplicates) {
    // The first statement of each pair must succeed and the second be refused. Unit 'a' repeats
    // 'A' because keys ignore case too, and the two emission types differ in name but share ID 3,
    // so the ID alone has to be unique.
    const char* pairs[][2] = {
        {"INSERT INTO Generator (GeneratorKey) VALUES (7)", "INSERT INTO Generator (GeneratorKey) VALUES (7)"},
        {"INSERT INTO PostContingencyCircuits (ContingencyID, FromBus, ToBus, CktID) VALUES (1, 2, 3, '1')",
         "INSERT INTO PostContingencyCircuits (ContingencyID, FromBus, ToBus, CktID) VALUES (1, 2, 3, '1')"},
        {"INSERT INTO PostContingencyUnits (ContingencyID, Bus, UnitID) VALUES (1, 2, 'A')",
         "INSERT INTO PostContingencyUnits (ContingencyID, Bus, UnitID) VALUES (1, 2, 'a')"},
        {"INSERT INTO EmissionType (ID, Name) VALUES (3, 'Hg')", "INSERT INTO EmissionType (ID, Name) VALUES (3, 'Pb')"},
    };
    for (const auto& p : pairs) {
        // Runs outside any expectation: if this insert throws, the test fails at once, so a
        // refusal of the second statement cannot hide a broken first one.
        db_.Execute(p[0]);
        EXPECT_ANY_THROW(db_.Execute(p[1])) << p[1];
    }
    // A key is never made up by the database.
    EXPECT_ANY_THROW(db_.Execute("INSERT INTO Generator (GeneratorName) VALUES ('no key')"));
}
