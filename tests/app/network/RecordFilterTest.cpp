/*
 * Checks the filter built from one or two editor conditions by applying it to a recordset of the
 * six fixture buses and reading which rows stay visible. An empty result from the builder means
 * that no filter applies and all rows show. Values that do not suit their column, and a joining
 * word without a second condition, throw.
 */
#include "app/core/network/RecordFilter.h"
#include "app/network/NetworkFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

class RecordFilterTest : public tq::test::NetworkCase {
protected:
    // Returns the ids left visible, in bus order. The join supplies LoadAreaName, which is not a
    // column of Bus.
    std::vector<long long> Visible(RecordKind kind, const RecordCondition& a, const std::string& joint,
                                   const RecordCondition& b) {
        tq::db::Recordset rs;
        rs.Open(m_db,
                "SELECT Bus.BusID, Bus.Name, Bus.BaseKV, LoadArea.LoadAreaName FROM Bus LEFT JOIN LoadArea ON "
                "Bus.LoadAreaID = LoadArea.LoadAreaID ORDER BY Bus.BusID");
        const auto filter = BuildRecordFilter(kind, a, joint, b);
        if (filter) rs.SetFilter(*filter);
        std::vector<long long> ids;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) ids.push_back(rs.GetLong(0));
        return ids;
    }
};

TEST_F(RecordFilterTest, ConditionsOnTheEditorsRows) {
    const RecordCondition none;
    // 230 kV and above keeps 101, 102 and 201 at 230 and 104 at 345, and drops the two 115 kV
    // buses.
    EXPECT_EQ(Visible(RecordKind::Bus, {"BaseKV", ">=", "230"}, "", none), (std::vector<long long>{101, 102, 104, 201}));
    // Text compares without regard to case, so "n1" finds area N1 with buses 101, 102 and 103;
    // only 103, at 115 kV, is below 200.
    EXPECT_EQ(Visible(RecordKind::Bus, {"LoadAreaName", "=", "n1"}, "AND", {"BaseKV", "<", "200"}),
              std::vector<long long>{103});
    // The quote and the rest of the value stay part of the pattern. No name matches it, so only
    // the second condition finds a bus.
    EXPECT_EQ(Visible(RecordKind::Bus, {"Name", "Like", "[AE]'; DROP TABLE Bus"}, "OR", {"BusID", "=", "202"}),
              std::vector<long long>{202});
    // The question mark stands for exactly one character, and all six names have one letter.
    EXPECT_EQ(Visible(RecordKind::Bus, {"Name", "Like", "?"}, "", none).size(), 6u);
    EXPECT_EQ(Visible(RecordKind::Bus, {"", "=", ""}, "", none).size(), 6u);  // filter removed
    EXPECT_THROW(BuildRecordFilter(RecordKind::Bus, {"BaseKV", "=", "abc"}, "", none), std::invalid_argument);
    try {
        BuildRecordFilter(RecordKind::Bus, {"BaseKV", "=", "1"}, "AND", none);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid operation.");
    }
    EXPECT_EQ(GeneratorTypeCode("CAES"), 8);
    // This type value gives no filter instead of an exception.
    EXPECT_FALSE(BuildRecordFilter(RecordKind::Generator, {"Type", "=", "NUCLEAR"}, "", none));
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64(), 6);
}

// A text column the filter does not quote (the load editor's bus name) takes
// its value typed with quotes or without; a quoted column keeps quotes typed.
TEST_F(RecordFilterTest, UnquotedTextColumnsTakeTheirValueWithQuotes) {
    const std::string a = m_db.Scalar("SELECT Name FROM Bus WHERE BusID = 101").AsText();
    struct Case {
        RecordKind kind;
        const char* column;
        std::string value;
        std::size_t rows;
    };
    // Bus 101 is named A. In the load editor both 'A' and A find it, while for the bus editor the
    // typed quotes belong to the value and nothing matches.
    for (const Case& c : {Case{RecordKind::Load, "BusName", "'" + a + "'", 1}, Case{RecordKind::Load, "BusName", a, 1},
                          Case{RecordKind::Bus, "Name", "'" + a + "'", 0}}) {
        tq::db::Recordset rs;
        // The name is selected twice, once under its alias, so that the conditions of both editors
        // can run on the same row.
        rs.Open(m_db, "SELECT BusID, Name, Name AS BusName FROM Bus WHERE BusID = 101");
        rs.SetFilter(*BuildRecordFilter(c.kind, {c.column, "=", c.value}, "", {}));
        std::size_t n = 0;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) ++n;
        EXPECT_EQ(n, c.rows) << c.column << " " << c.value;
    }
}

}  // namespace
