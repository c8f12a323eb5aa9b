/*
 * Checks how recordsets turn database rows into typed fields, and which values they refuse. Small
 * recordset classes bind columns through DoFieldExchange, while a plain EngineRecordset reads the
 * same columns by name, so both routes can be held to the same error text. The fixture's rows are
 * written and the writer closed before a DBReader opens the file. Later tests repeat that write,
 * close and read cycle for each table entry, and the last one checks key ranges without a
 * database.
 */
#include <gtest/gtest.h>

#include "engine/core/CaseValueError.h"
#include "engine/core/TQData.h"
#include "engine/fixtures/CaseBuilder.h"
#include "common/db/DbError.h"
#include "common/db/Connection.h"
#include "engine/dbaccess/CheckedRead.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/RstSimulationCtrl.h"

namespace {

// One field of every kind, bound by position; initial values that are not zero.
class RstKinds : public EngineRecordset {
public:
    // The count has to agree with the eight exchange calls below, because columns are matched to
    // fields by position.
    explicit RstKinds(tq::db::Connection& database) : EngineRecordset(database) { m_nFields = 8; }
    // A bracketed name stands for a table, not a query: Open builds the SELECT list from the names
    // given in DoFieldExchange.
    std::string GetDefaultSQL() const override { return "[Kinds]"; }
    // The order of these calls is the column order an explicit query must follow; the names serve
    // the generated SELECT.
    void DoFieldExchange(FieldExchange& fx) override {
        fx.Long("K Long", m_long);
        fx.Int("KInt", m_int);
        fx.Bool("KBool", m_bool);
        fx.Byte("KByte", m_byte);
        fx.Single("KSingle", m_single);
        fx.Double("KDouble", m_double);
        fx.Text("KText", m_text);
        fx.Date("KDate", m_date);
        // The guard keeps the doubling to passes that load a row, since the exchange also supplies
        // the column names. A stored 1.5 is therefore seen as 3.0.
        if (fx.IsFetch()) m_single *= 2.0f;  // an adjustment of fetched values
    }
    // Starting from 7 lets a test tell a field that was never filled from one that a NULL set to
    // 0.
    std::int32_t m_long = 7;
    int m_int = 7;
    bool m_bool = true;
    std::uint8_t m_byte = 7;
    float m_single = 7.0f;
    double m_double = 7.0;
    std::string m_text = "initial";
    OleDateTime m_date;
};

// Supplies three rows: an ordinary one, one with zero and false values, and one that is NULL in
// every bound column but the key. Extra is not bound by RstKinds, so tests can use it to find or
// sort rows whatever happens to the other columns.
class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& w = fixture.Db();
        w.Execute("CREATE TABLE Kinds ([K Long] INTEGER, KInt INTEGER, KBool INTEGER, KByte INTEGER, "
                  "KSingle REAL, KDouble REAL, KText TEXT, KDate TEXT, Extra TEXT)");
        // KBool holds -1 for true, and 200 in KByte would turn negative if the byte were read as
        // signed.
        w.Execute("INSERT INTO Kinds VALUES (1, 10, -1, 200, 1.5, 2.25, 'one', '2010-07-01 14:00:00', 'x')");
        w.Execute("INSERT INTO Kinds VALUES (2, 20, 0, 0, 0.5, 3.5, 'two', '2011-01-02 00:00:00', 'y')");
        w.Execute("INSERT INTO Kinds VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'z')");
        fixture.Close();
        data.TQControl.m_databasePath = fixture.DatabasePath();
        // A fatal assertion in SetUp keeps the test body from running with a reader that has no
        // database.
        ASSERT_EQ(reader.OpenDatabase(&data), 0);
    }
    CaseBuilder fixture{CaseLayout::Template};
    TQData data;
    DBReader reader;
};

TEST_F(RecordsetTest, BracketedTableNameSelectsTheBoundColumnsAndFillsEveryKind) {
    RstKinds rs(reader.Database());
    rs.m_strSort = "[K Long]";
    // Open also fetches the first row, so the fields can be checked without a MoveNext.
    rs.Open();
    EXPECT_EQ(rs.m_strSQL,
              "SELECT [K Long], [KInt], [KBool], [KByte], [KSingle], [KDouble], [KText], [KDate] FROM [Kinds]"
              " ORDER BY [K Long]");
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_long, 1);
    EXPECT_EQ(rs.m_int, 10);
    EXPECT_TRUE(rs.m_bool);
    EXPECT_EQ(rs.m_byte, 200);
    // 1.5 from the row, doubled once by the adjustment in DoFieldExchange.
    EXPECT_FLOAT_EQ(rs.m_single, 3.0f);
    EXPECT_DOUBLE_EQ(rs.m_double, 2.25);
    EXPECT_EQ(rs.m_text, "one");
    EXPECT_EQ(rs.m_date, OleDateTime(2010, 7, 1, 14));

    rs.MoveNext();
    EXPECT_EQ(rs.m_long, 2);
    EXPECT_FALSE(rs.m_bool);
    EXPECT_EQ(rs.m_text, "two");

    // NULL: numbers 0, false, empty text, the Null date.
    rs.MoveNext();
    EXPECT_EQ(rs.m_long, 3);
    EXPECT_EQ(rs.m_int, 0);
    EXPECT_FALSE(rs.m_bool);
    EXPECT_EQ(rs.m_byte, 0);
    EXPECT_EQ(rs.m_single, 0.0f);
    EXPECT_EQ(rs.m_double, 0.0);
    EXPECT_EQ(rs.m_text, "");
    EXPECT_TRUE(rs.m_date.IsNull());

    // Stepping off the last row is allowed and sets the end state; only a further step from there
    // throws.
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_THROW(rs.MoveNext(), tq::db::DbError);

    // Moves to the last and back to the first row.
    rs.MoveLast();
    EXPECT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_long, 3);
    rs.MoveFirst();
    EXPECT_EQ(rs.m_long, 1);
    // Leaving the end state by MoveLast or MoveFirst must not upset the next walk to the end.
    rs.MoveLast();
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(RecordsetTest, FilterAndSortFollowAnExplicitQueryAndTheCountHonoursThem) {
    RstKinds rs(reader.Database());
    // Open appends the filter as WHERE and the sort as ORDER BY to the query it is given. Keys 2
    // and 3 pass the filter and the descending order puts 3 first, so the count is 2 although the
    // table has three rows.
    rs.m_strFilter = "[K Long] >= 2";
    rs.m_strSort = "[K Long] DESC";
    rs.Open("SELECT [K Long], KInt, KBool, KByte, KSingle, KDouble, KText, KDate, Extra FROM Kinds");
    EXPECT_EQ(rs.m_strSQL,
              "SELECT [K Long], KInt, KBool, KByte, KSingle, KDouble, KText, KDate, Extra FROM Kinds"
              " WHERE [K Long] >= 2 ORDER BY [K Long] DESC");
    EXPECT_EQ(rs.m_long, 3);  // a further column after the bound ones is ignored
    EXPECT_EQ(reader.GetRecordCount(rs), 2);
}

TEST_F(RecordsetTest, PlainRecordsetReadsColumnsByName) {
    EngineRecordset rs(reader.Database());
    rs.Open("SELECT * FROM Kinds ORDER BY [K Long]");
    // Column names match without regard to case: "ktext" finds KText.
    EXPECT_EQ(rs.GetFieldValue("ktext").AsText(), "one");
    rs.MoveLast();
    EXPECT_EQ(rs.GetFieldValue("Extra").AsText(), "z");
    // The current row is the last one, whose KInt is NULL; a read by name keeps the NULL visible,
    // where a bound field would show 0.
    EXPECT_TRUE(rs.GetFieldValue("KInt").IsNull());
    EXPECT_THROW(rs.GetFieldValue("NoSuchColumn"), tq::db::DbError);
    rs.MoveFirst();
    EXPECT_EQ(rs.GetFieldValue("Extra").AsText(), "x");
}

TEST_F(RecordsetTest, EmptyResultIsAtItsEndAtOnce) {
    RstKinds rs(reader.Database());
    rs.m_strFilter = "[K Long] > 99";
    rs.Open();
    EXPECT_TRUE(rs.IsEOF());
    // With no row to fetch, the exchange never overwrites the fields, so callers must test IsEOF
    // before using them.
    EXPECT_EQ(rs.m_long, 7);  // initial values stand
    EXPECT_EQ(reader.GetRecordCount(rs), 0);
    // MoveLast on an empty result is harmless and stays at the end.
    rs.MoveLast();
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(RecordsetTest, DatabaseErrorsThrowNamingTheProblem) {
    {
        EngineRecordset rs(reader.Database());
        EXPECT_THROW(rs.Open("SELECT * FROM NoSuchTable"), tq::db::DbError);
    }
    {
        // Text in a numeric field does not convert: a value of the case the
        // engine cannot use, named by table, column and row.
        RstKinds rs(reader.Database());
        try {
            // KText stands where the "K Long" field is bound, so 'one' meets a whole-number field.
            // The error names the column the value came from, not the name of the field.
            rs.Open("SELECT KText, KInt, KBool, KByte, KSingle, KDouble, KText, KDate FROM Kinds");
            FAIL() << "no error";
        } catch (const CaseValueError& error) {
            EXPECT_NE(std::string(error.what()).find("Kinds.KText"), std::string::npos) << error.what();
        }
    }
    {
        // Fewer columns than fields.
        RstKinds rs(reader.Database());
        EXPECT_THROW(rs.Open("SELECT [K Long] FROM Kinds"), tq::db::DbError);
    }
    {
        // A value out of a byte's range.
        RstKinds rs(reader.Database());
        // The literal 300 takes the fourth position, bound to a byte whose largest value is 255.
        EXPECT_THROW(rs.Open("SELECT [K Long], KInt, KBool, 300, KSingle, KDouble, KText, KDate FROM Kinds"),
                     CaseValueError);
    }
}

TEST_F(RecordsetTest, SimulationControlOpensWithItsDefaultQueryOnTheTemplate) {
    RstSimulationCtrl rs(reader.Database());
    rs.m_strSort = "ParameterID";
    rs.Open();
    EXPECT_EQ(rs.m_strSQL,
              "SELECT [ParameterID], [Name], [Value], [Comments] FROM [SimulationControl] ORDER BY ParameterID");
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_GT(reader.GetRecordCount(rs), 50);
    // Equal neighbours would pass, so the loop checks the sort order and not that the IDs are
    // unique.
    int previous = -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        EXPECT_GE(rs.m_ParameterID, previous);
        previous = rs.m_ParameterID;
    }
}

// Every value a field or a read by name cannot use ends the read with one
// line naming the table, the column and the row (by its first column, or its
// second when the first is at fault); usable values pass unchanged.
TEST_F(RecordsetTest, ValuesTheEngineCannotUseAreRefusedNamingTableColumnAndRow) {
    // One entry stores a value in the row marked 'x', reads it back both ways and compares each
    // error line. An empty line means that neither read may throw.
    struct Case {
        const char* column;  // of Kinds
        tq::db::Value stored;
        const char* line;    // the error line; empty: the value is read
    };
    // 400 nines exceed the largest double, so the text converts to infinity in KDouble, while
    // KText keeps it as ordinary text.
    const std::string big(400, '9');
    // The edges come in pairs. -2147483647 is read but -2147483648 is refused, although it fits 32
    // bits, and a stored 7.0 counts as whole while 2.5 does not. For KSingle, 1e37 would fit a
    // float but lies above the 1e30 limit, and 9.9e29 stays below it. The last entry spoils K Long
    // itself, so its row is named by KInt 10 instead.
    const Case cases[] = {
        {"KInt", tq::db::Value(2147483647LL), ""},
        {"KInt", tq::db::Value(-2147483647LL), ""},
        {"KInt", tq::db::Value(-2147483648LL),
         "Kinds.KInt of K Long 1 has the value '-2147483648', which is not a whole number from -2147483647 to 2147483647"},
        {"KInt", tq::db::Value(1099511627776LL),
         "Kinds.KInt of K Long 1 has the value '1099511627776', which is not a whole number from -2147483647 to 2147483647"},
        {"KInt", tq::db::Value(2.5), "Kinds.KInt of K Long 1 has the value '2.5', which is not a whole number"},
        {"KInt", tq::db::Value(7.0), ""},
        {"KInt", tq::db::Value("abc"), "Kinds.KInt of K Long 1 has the value 'abc', which is not a number"},
        {"KInt", tq::db::Value(""), "Kinds.KInt of K Long 1 has the value '', which is not a number"},
        {"KSingle", tq::db::Value(-1e308), "Kinds.KSingle of K Long 1 has the value '-1e+308', which is not below 1e30 in magnitude"},
        {"KSingle", tq::db::Value(1e37), "Kinds.KSingle of K Long 1 has the value '1e+37', which is not below 1e30 in magnitude"},
        {"KSingle", tq::db::Value(9.9e29), ""},
        {"KDouble", tq::db::Value(big),
         "Kinds.KDouble of K Long 1 has the value 'inf', which is not a finite number"},
        {"KDouble", tq::db::Value("NaN"), "Kinds.KDouble of K Long 1 has the value 'NaN', which is not a number"},
        {"KText", tq::db::Value(big), ""},
        {"KBool", tq::db::Value("maybe"), "Kinds.KBool of K Long 1 has the value 'maybe', which is neither Yes nor No"},
        {"KByte", tq::db::Value(256), "Kinds.KByte of K Long 1 has the value '256', which is not a whole number from 0 to 255"},
        {"KDate", tq::db::Value("2020-02-30 25:61:00"),
         "Kinds.KDate of K Long 1 has the value '2020-02-30 25:61:00', which is not a date"},
        {"KDate", tq::db::Value(1e300), "Kinds.KDate of K Long 1 has the value '1.0e+300', which is not a date"},
        {"K Long", tq::db::Value(-2147483648LL),
         "Kinds.K Long of KInt 10 has the value '-2147483648', which is not a whole number from -2147483647 to 2147483647"},
    };
    // The reader from SetUp is closed first, since each round writes to the same file and opens a
    // reader of its own.
    reader.CloseDatabase();
    for (const Case& one : cases) {
        SCOPED_TRACE(std::string(one.column) + " = " + one.stored.AsText().substr(0, 20));
        {
            tq::db::Connection w;
            w.Open(fixture.DatabasePath());
            // The row is chosen by Extra because the entry may overwrite any of the other columns,
            // the key included.
            w.Execute("UPDATE Kinds SET [" + std::string(one.column) + "] = ? WHERE Extra = 'x'", {one.stored});
        }
        DBReader r;
        TQData d;
        d.TQControl.m_databasePath = fixture.DatabasePath();
        ASSERT_EQ(r.OpenDatabase(&d), 0);
        // A bound field ...
        std::string fieldLine, namedLine;
        {
            RstKinds rs(r.Database());
            // 'x' sorts before 'y' and 'z', so the changed row is the one that Open fetches and
            // checks.
            rs.m_strSort = "Extra";
            try {
                rs.Open();
            } catch (const CaseValueError& error) {
                fieldLine = error.what();
            }
        }
        // ... and the same column read by name.
        {
            EngineRecordset rs(r.Database());
            // K Long and KInt come first here as in the bound query, so both routes describe the
            // row in the same words.
            rs.Open("SELECT [K Long], KInt, KBool, KByte, KSingle, KDouble, KText, KDate FROM Kinds ORDER BY Extra");
            const std::string column = one.column;
            try {
                // The results are dropped because only a thrown error matters; each column goes
                // through the getter that matches its kind.
                if (column == "KSingle" || column == "KDouble") rs.GetNumber(column);
                else if (column == "KBool") rs.GetYesNo(column);
                else if (column == "KDate") rs.GetDateValue(column);
                else if (column == "KText") rs.GetFieldValue(column).AsText();
                else if (column != "KByte") rs.GetLong(column);  // bytes are bound fields only
            } catch (const CaseValueError& error) {
                namedLine = error.what();
            }
        }
        r.CloseDatabase();
        EXPECT_EQ(fieldLine, one.line);
        // KByte has no read by name above, so namedLine stays empty for it and is not compared.
        if (std::string(one.column) != "KByte") EXPECT_EQ(namedLine, one.line);
        tq::db::Connection w;
        w.Open(fixture.DatabasePath());
        // Deleting and inserting the row again restores every column, so one entry's value cannot
        // reach the next.
        w.Execute("DELETE FROM Kinds WHERE Extra = 'x'");
        w.Execute("INSERT INTO Kinds VALUES (1, 10, -1, 200, 1.5, 2.25, 'one', '2010-07-01 14:00:00', 'x')");
    }
}

// One number column of a case table bound as a field after its key.
class RstOneNumber : public EngineRecordset {
public:
    // The names are kept as members because the SELECT and the exchange are built from them after
    // construction, when Open runs.
    RstOneNumber(tq::db::Connection& database, std::string table, std::string key, std::string column)
        : EngineRecordset(database), m_table(std::move(table)), m_key(std::move(key)), m_column(std::move(column)) {
        m_nFields = 2;
    }
    // This returns a complete SELECT instead of a bracketed table name, with the key first so that
    // an error can name the row by it.
    std::string GetDefaultSQL() const override {
        return "SELECT [" + m_key + "], [" + m_column + "] FROM [" + m_table + "]";
    }
    void DoFieldExchange(FieldExchange& fx) override {
        // The key is exchanged before the value, in the column order of the SELECT; c_str() stays
        // valid because the strings belong to the object.
        fx.Long(m_key.c_str(), m_keyValue);
        fx.Double(m_column.c_str(), m_value);
    }
    std::string m_table, m_key, m_column;
    std::int32_t m_keyValue = 0;
    double m_value = 0.0;
};

// Capacities, costs, heat rates and the other column families keep within
// their family's range, read as a bound field or by name (also through a
// table alias); the edges of each range and the real grids' values pass.
TEST(CheckedFamilies, ValuesOutsideTheirColumnsFamilyAreRefusedNamingTableAndColumn) {
    // Each entry puts one value into one column of an otherwise empty table and reads it as a
    // bound field and through an alias. A non-empty reason is the expected end of the error line.
    struct Case {
        const char* table;
        const char* key;
        const char* column;
        double value;
        const char* why;  // the reason after the value; empty: the value is read
    };
    const char* const capacity = "which is outside -1e+07 to 1e+07, the range a capacity in MW may take";
    const char* const cost = "which is outside -1e+09 to 1e+09, the range a cost in $ may take";
    const char* const heatRate = "which is outside 0 to 1e+07, the range a heat rate or fuel input may take";
    // Limits are inclusive: a StartupCostFixed of 1e9 and a PSSEMaxCap of 1e7 are read, while
    // 1.0000001e7 in IncCap4 is refused. Heat rates differ in having 0 as their lower end, so -0.5
    // fails where a negative capacity or cost may pass.
    const Case cases[] = {
        {"GenStartupCost", "GeneratorKey", "StartupCostFixed", 1e25, cost},
        {"GenStartupCost", "GeneratorKey", "StartupCostFixed", -1e15, cost},
        {"GenStartupCost", "GeneratorKey", "StartupCostFixed", 1e9, ""},
        {"GenStartupCost", "GeneratorKey", "ColdStartCost", 78978.0, ""},
        {"FuelCostSchedule", "FuelID", "V7", 1e20, cost},
        {"FuelCostDaily", "FuelID", "Day31", -1.5e9, cost},
        {"BidCurve", "GeneratorKey", "Bid3", -1e9, ""},
        {"Generator", "GeneratorKey", "PSSEMaxCap", 1e15, capacity},
        {"Generator", "GeneratorKey", "PSSEMaxCap", 1e7, ""},
        {"Generator", "GeneratorKey", "PSSEMaxCap", -1e7, ""},
        {"IOCurve", "GeneratorKey", "IncCap4", 1.0000001e7, capacity},
        {"Branch", "BranchID", "RateA", 7500.0, ""},
        {"Branch", "BranchID", "RateB", 2e7, capacity},
        {"IOCurve", "GeneratorKey", "IncHR2", -5.0, heatRate},
        {"IOCurve", "GeneratorKey", "IncHR7", 0.0, ""},
        {"IOCurve", "GeneratorKey", "MinInput", 9409.5, ""},
        {"IOCurve", "GeneratorKey", "MinInput", 1e8, heatRate},
        {"CAEStorage", "GeneratorKey", "HeatRate", -0.5, heatRate},
        {"PumpedStoragePlant", "PlantID", "MaxPondSize", 1e9, ""},
        {"PumpedStoragePlant", "PlantID", "MaxPondSize", 2e9,
         "which is outside -1e+09 to 1e+09, the range an energy in MWh may take"},
        {"Hydro", "GeneratorKey", "RampUpRate", -1e8, "which is outside -1e+07 to 1e+07, the range a ramp rate in MW may take"},
        {"Generator", "GeneratorKey", "MinimumUpTime", 1e6,
         "which is outside -100000 to 100000, the range a duration in hours may take"},
        {"FuelAssignment", "GeneratorKey", "PctPrim_MinCap", 100.0, ""},
        {"FuelAssignment", "GeneratorKey", "PctSecd_IncCap7", 100.5,
         "which is outside -100 to 100, the range a fuel share in percent may take"},
        {"MonthlyVariableSchedule", "GeneratorKey", "V12", 26897.5, ""},
        {"MonthlyVariableSchedule", "GeneratorKey", "V1", -1e10,
         "which is outside -1e+09 to 1e+09, the range a monthly schedule value may take"},
        // A column outside every family keeps the general bound only.
        {"Branch", "BranchID", "X", 1e20, ""},
    };
    CaseBuilder fixture{CaseLayout::Template};
    fixture.Close();
    for (const Case& one : cases) {
        const std::string table = one.table, key = one.key, column = one.column;
        SCOPED_TRACE(table + "." + column + " = " + std::to_string(one.value));
        {
            tq::db::Connection w;
            w.Open(fixture.DatabasePath());
            // Emptying the table leaves the inserted row as the only one, so the first fetch meets
            // the value under test whatever the template held.
            w.Execute("DELETE FROM [" + table + "]");
            w.Execute("INSERT INTO [" + table + "] ([" + key + "], [" + column + "]) VALUES (7, ?)", {one.value});
        }
        // The number is formatted by the same Value type that stores it, which avoids spelling out
        // its text for each entry. For a rejected RateB the line starts with "Branch.RateB of
        // BranchID 7 has the value".
        const std::string expected =
            *one.why ? table + "." + column + " of " + key + " 7 has the value '" + tq::db::Value(one.value).AsText() +
                           "', " + one.why
                     : "";
        DBReader r;
        TQData d;
        d.TQControl.m_databasePath = fixture.DatabasePath();
        ASSERT_EQ(r.OpenDatabase(&d), 0);
        std::string fieldLine, namedLine;
        double read = 0.0;
        try {
            RstOneNumber rs(r.Database(), table, key, column);
            rs.Open();
            read = rs.m_value;
        } catch (const CaseValueError& error) {
            fieldLine = error.what();
        }
        try {
            EngineRecordset rs(r.Database());
            // The table is renamed to t and the column to Amount, yet the error must still give
            // the real table and column names, as the comparison with the same expected line
            // shows.
            rs.Open("SELECT t.[" + key + "], t.[" + column + "] AS Amount FROM [" + table + "] AS t");
            rs.GetNumber("Amount");
        } catch (const CaseValueError& error) {
            namedLine = error.what();
        }
        r.CloseDatabase();
        EXPECT_EQ(fieldLine, expected);
        EXPECT_EQ(namedLine, expected);
        // A refused value leaves read at 0.0, so only accepted ones are compared, and exactly: the
        // value must survive storage unrounded.
        if (!*one.why) EXPECT_EQ(read, one.value);
    }
}

// Keys that lie too far apart for one table's slots are refused, naming the
// one farthest out; the key tables index 32-bit keys without overflow.
TEST(CheckedKeys, KeysTooFarApartAreRefusedNamingTheKeyFarthestOut) {
    // The span from 1 to 16777216 is 16777215, just within the limit of 16777216.
    EXPECT_NO_THROW(checked_read::CheckKeySpan("Bus", "BusID", {1, 2, 16777216}));
    try {
        // Three keys lie together and one far below, so the error must pick -2147483647, the
        // outlier, and not the key at the other end.
        checked_read::CheckKeySpan("Bus", "BusID", {1, 2, 3, -2147483647});
        FAIL() << "no error";
    } catch (const CaseValueError& error) {
        EXPECT_STREQ(error.what(), "Bus.BusID of BusID -2147483647 has the value '-2147483647', which lies more than "
                                   "16777216 from the table's other keys");
    }
    // The range form takes the lowest and the highest key: 0 to 2147483647 is too wide, 5 to 4 is
    // refused as reversed, and -5 to 4 spans only 9.
    EXPECT_THROW(checked_read::CheckKeyRange("Fuel", "FuelID", 0, 2147483647), CaseValueError);
    EXPECT_THROW(checked_read::CheckKeyRange("Fuel", "FuelID", 5, 4), CaseValueError);
    EXPECT_NO_THROW(checked_read::CheckKeyRange("Fuel", "FuelID", -5, 4));

    int minKey = 0, maxKey = 0;
    std::vector<int> index;
    // The table covers 2147483640 to 2147483647, eight slots, with the first key stored as index
    // 0.
    EXPECT_TRUE(BuildKeyIndex({2147483647, 2147483640}, minKey, maxKey, index));
    EXPECT_EQ(LookupKeyIndex(2147483647, minKey, maxKey, index), 0);
    // The distance from this key to minKey does not fit 32 bits, so the lookup has to find it out
    // of range without overflowing.
    EXPECT_EQ(LookupKeyIndex(-2147483647, minKey, maxKey, index), -1);
}

}  // namespace
