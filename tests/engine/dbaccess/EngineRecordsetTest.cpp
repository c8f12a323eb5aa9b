#include <gtest/gtest.h>

#include "engine/core/TQData.h"
#include "engine/fixtures/CaseBuilder.h"
#include "common/db/DbError.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/RstSimulationCtrl.h"

namespace {

// One field of every kind, bound by position; initial values that are not zero.
class RstKinds : public EngineRecordset {
public:
    explicit RstKinds(tq::db::Connection& database) : EngineRecordset(database) { m_nFields = 8; }
    std::string GetDefaultSQL() const override { return "[Kinds]"; }
    void DoFieldExchange(FieldExchange& fx) override {
        fx.Long("K Long", m_long);
        fx.Int("KInt", m_int);
        fx.Bool("KBool", m_bool);
        fx.Byte("KByte", m_byte);
        fx.Single("KSingle", m_single);
        fx.Double("KDouble", m_double);
        fx.Text("KText", m_text);
        fx.Date("KDate", m_date);
        if (fx.IsFetch()) m_single *= 2.0f;  // an adjustment of fetched values
    }
    std::int32_t m_long = 7;
    int m_int = 7;
    bool m_bool = true;
    std::uint8_t m_byte = 7;
    float m_single = 7.0f;
    double m_double = 7.0;
    std::string m_text = "initial";
    OleDateTime m_date;
};

class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& w = fixture.Db();
        w.Execute("CREATE TABLE Kinds ([K Long] INTEGER, KInt INTEGER, KBool INTEGER, KByte INTEGER, "
                  "KSingle REAL, KDouble REAL, KText TEXT, KDate TEXT, Extra TEXT)");
        w.Execute("INSERT INTO Kinds VALUES (1, 10, -1, 200, 1.5, 2.25, 'one', '2010-07-01 14:00:00', 'x')");
        w.Execute("INSERT INTO Kinds VALUES (2, 20, 0, 0, 0.5, 3.5, 'two', '2011-01-02 00:00:00', 'y')");
        w.Execute("INSERT INTO Kinds VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'z')");
        fixture.Close();
        data.TQControl.m_databasePath = fixture.DatabasePath();
        ASSERT_EQ(reader.OpenDatabase(&data), 0);
    }
    CaseBuilder fixture{CaseLayout::Template};
    TQData data;
    DBReader reader;
};

TEST_F(RecordsetTest, BracketedTableNameSelectsTheBoundColumnsAndFillsEveryKind) {
    RstKinds rs(reader.Database());
    rs.m_strSort = "[K Long]";
    rs.Open();
    EXPECT_EQ(rs.m_strSQL,
              "SELECT [K Long], [KInt], [KBool], [KByte], [KSingle], [KDouble], [KText], [KDate] FROM [Kinds]"
              " ORDER BY [K Long]");
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_long, 1);
    EXPECT_EQ(rs.m_int, 10);
    EXPECT_TRUE(rs.m_bool);
    EXPECT_EQ(rs.m_byte, 200);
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

    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_THROW(rs.MoveNext(), tq::db::DbError);

    // Moves to the last and back to the first row.
    rs.MoveLast();
    EXPECT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_long, 3);
    rs.MoveFirst();
    EXPECT_EQ(rs.m_long, 1);
    rs.MoveLast();
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(RecordsetTest, FilterAndSortFollowAnExplicitQueryAndTheCountHonoursThem) {
    RstKinds rs(reader.Database());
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
    EXPECT_EQ(rs.GetFieldValue("ktext").AsText(), "one");
    rs.MoveLast();
    EXPECT_EQ(rs.GetFieldValue("Extra").AsText(), "z");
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
    EXPECT_EQ(rs.m_long, 7);  // initial values stand
    EXPECT_EQ(reader.GetRecordCount(rs), 0);
    rs.MoveLast();
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(RecordsetTest, DatabaseErrorsThrowNamingTheProblem) {
    {
        EngineRecordset rs(reader.Database());
        EXPECT_THROW(rs.Open("SELECT * FROM NoSuchTable"), tq::db::DbError);
    }
    {
        // Text in a numeric field does not convert.
        RstKinds rs(reader.Database());
        try {
            rs.Open("SELECT KText, KInt, KBool, KByte, KSingle, KDouble, KText, KDate FROM Kinds");
            FAIL() << "no error";
        } catch (const tq::db::DbError& error) {
            EXPECT_NE(std::string(error.what()).find("KText"), std::string::npos) << error.what();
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
        EXPECT_THROW(rs.Open("SELECT [K Long], KInt, KBool, 300, KSingle, KDouble, KText, KDate FROM Kinds"),
                     tq::db::DbError);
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
    int previous = -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        EXPECT_GE(rs.m_ParameterID, previous);
        previous = rs.m_ParameterID;
    }
}

}  // namespace
