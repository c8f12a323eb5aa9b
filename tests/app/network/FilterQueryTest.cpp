/*
 * Checks how filter conditions are built, parsed and turned into queries, by running them on a
 * small network and comparing the bus or branch keys that come back. A condition is typed or made
 * by InsertCondition, then goes with a mode number to BuildCandidateQuery, whose SQL and
 * parameters are prepared, bound and stepped. Conditions that break the grammar must be refused
 * with FilterQueryError. Other tests cover the tidying of flag conditions and the value lists
 * offered for a field, and the last one builds the islanding graph from the same case.
 */
#include "app/core/network/CheckIslanding.h"
#include "app/core/network/FilterQuery.h"
#include "app/network/NetworkFixture.h"
#include "common/db/Statement.h"

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

class FilterQueryTest : public tq::test::NetworkCase {
protected:
    // The key is read from the first column, and the keys keep the order of the result. The tests
    // compare whole vectors, so a query that returned the right rows in another order would fail.
    std::vector<long long> Keys(int mode, const std::string& query) {
        const FilterSql q = BuildCandidateQuery(mode, query);
        tq::db::Statement st = m_db.Prepare(q.sql);
        st.BindAll(q.params);
        std::vector<long long> keys;
        while (st.Step()) keys.push_back(st.GetInt64(0));
        return keys;
    }
};

TEST_F(FilterQueryTest, BuilderConditionsListTheRightElements) {
    // The value is trimmed and a text field gets quotes, while a voltage stays a bare number. AND
    // leaves a blank after it so that the next condition can follow directly; None adds nothing.
    const std::string q = InsertCondition(FilterFamily::Bus, "Region", "=", " North ", "AND") +
                          InsertCondition(FilterFamily::Bus, "VoltageLevel", ">=", "230", "None");
    EXPECT_EQ(q, "(Region='North')AND (VoltageLevel>=230)");
    // Bus 103 is in North but below 230, and 201 is above it but in South, so both drop out.
    EXPECT_EQ(Keys(1, q), (std::vector<long long>{101, 102, 104}));

    struct Case {
        int mode;
        std::string query;
        std::vector<long long> keys;
    };
    // Mode 1 lists buses, modes 2 and 3 branches, and mode 3 leaves out branch 5 even with an
    // empty query. InRegion asks for both ends, so branch 5, from North to South, is missing
    // there. The doubled quote in it''s must parse as part of the text; it matches no region,
    // which gives an empty list and not an error.
    const std::vector<Case> cases = {
        {1, "", {101, 102, 103, 104, 201, 202}},
        {1, "(LoadArea<>'N1') OR (VoltageLevel<200)", {103, 104, 201, 202}},
        {1, "(VoltageLevel>=230) OR", {101, 102, 104, 201}},  // trailing connective dropped
        {1, "(Region='north')", {101, 102, 103, 104}},        // text compares without case
        {2, InsertCondition(FilterFamily::Branch, "InRegion", "=", "North", "None"), {1, 2, 3, 4}},
        {2, "(FromRegion='North') AND (ToRegion='South')", {5}},
        {2, "(IsDCLine=1)", {4}},
        {2, "(IsPhaseShifter = 1) OR (IsDCLine=1)", {4, 5}},
        {2, "(IsPhaseShifter=0) AND (VoltageLevel<300)", {1, 2, 3, 4, 6}},
        {3, "", {1, 2, 3, 4, 6}},
        {3, "(ToArea='S1')", {6}},
        {2, "(FromRegion='it''s')", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Keys(c.mode, c.query), c.keys);
    }
}

TEST_F(FilterQueryTest, BadQueriesAreRefusedAndRunNothing) {
    // BusID is a real column but not a filter field, so a name known to the database is not
    // enough. A flag takes only "=" with 0 or 1, and text needs its quotes closed.
    const std::vector<std::pair<FilterFamily, std::string>> bad = {
        {FilterFamily::Bus, "(Region='North'); DELETE FROM Bus; --"},
        {FilterFamily::Bus, "(Region='North')'); DELETE FROM Bus; --"},
        {FilterFamily::Bus, "(BusID=1)"},
        {FilterFamily::Bus, "(Region='North'"},
        {FilterFamily::Bus, "(Region='North)"},
        {FilterFamily::Bus, "(Region=North)"},
        {FilterFamily::Bus, "Region='a' AND AND Region='b'"},
        {FilterFamily::Branch, "(IsDCLine>0)"},
        {FilterFamily::Branch, "(IsDCLine=2)"},
        {FilterFamily::Branch, "(InRegion='North')"},  // only Insert expands it
        {FilterFamily::Branch, "(Region='North')"},    // a bus field
    };
    for (const auto& [family, q] : bad) {
        SCOPED_TRACE(q);
        EXPECT_THROW(ParseFilterCondition(family, q), FilterQueryError);
    }
    try {
        ParseFilterCondition(FilterFamily::Bus, "(Region='North') ; DELETE FROM Bus");
        // Reached only if the parser accepts the text; the handler then checks that the message
        // names the offending semicolon.
        FAIL();
    } catch (const FilterQueryError& e) {
        EXPECT_NE(std::string(e.what()).find("';'"), std::string::npos) << e.what();
    }
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64(), 6);
}

TEST(FilterQuery, FieldsRelationsAndFlagNormalising) {
    EXPECT_EQ(NormalizeFlagConditions("IsPhaseShifter  =   1"), "IsPhaseShifter=1");
    EXPECT_EQ(NormalizeFlagConditions("(IsDCLine = 0)AND (IsPhaseShifter =1)"), "(IsDCLine=0)AND (IsPhaseShifter=1)");
    // Up to five blanks before "="; after it runs of five, four, three, two
    // and one blank go in turn, so a run of sixteen keeps one blank.
    const std::pair<const char*, const char*> cases[] = {
        {"IsDCLine     =     1", "IsDCLine=1"},
        {"IsDCLine      = 1", "IsDCLine      = 1"},
        {"IsDCLine=      1", "IsDCLine=1"},
        {"IsPhaseShifter=                1", "IsPhaseShifter= 1"},
        {"IsDCLine <> 1", "IsDCLine <> 1"},
        {"(IsDCLine  =  1) OR (IsDCLine = 0)", "(IsDCLine=1) OR (IsDCLine=0)"},
        {"isdcline = 1", "isdcline = 1"},
    };
    // Removing five, four, three, two and one blanks takes fifteen in all, so sixteen leave one.
    // Six blanks before "=" are too many for a match, and the text stays as typed, blanks after
    // the sign included.
    for (const auto& [typed, normal] : cases) EXPECT_EQ(NormalizeFlagConditions(typed), normal) << typed;
    EXPECT_EQ(FilterFields(FilterFamily::Branch).size(), 9u);
    EXPECT_EQ(RelationsForField(FilterFamily::Branch, "IsDCLine"), std::vector<std::string>{"="});
    EXPECT_EQ(RelationsForField(FilterFamily::Bus, "Region").size(), 6u);
    // "Not in the area" has to hold at both ends, hence AND between the two parts.
    EXPECT_EQ(InsertCondition(FilterFamily::Branch, "InArea", "<>", "N1", "OR"),
              "(FromArea<>'N1' AND ToArea<>'N1')OR ");
    EXPECT_EQ(InsertCondition(FilterFamily::Branch, "IsDCLine", "=", "1", "None"), "(IsDCLine=1)");
    EXPECT_EQ(FamilyOfMode(7), FilterFamily::Bus);
    EXPECT_EQ(FamilyOfMode(8), FilterFamily::Branch);
    // A flag has no value list; the empty SQL tells the caller that there is nothing to run.
    EXPECT_TRUE(FieldValuesSql(FilterFamily::Branch, "IsDCLine").empty());
}

// The value lists: every row of the name tables in name order, each
// voltage level once, highest first.
TEST_F(FilterQueryTest, ValueListsOfTheFields) {
    // A second area named N1, in another region, shows that names are listed once per row and not
    // merged.
    m_db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'N1', 2)");
    const auto values = [&](FilterFamily family, const char* field) {
        tq::db::Statement st = m_db.Prepare(FieldValuesSql(family, field));
        std::vector<std::string> out;
        while (st.Step()) out.push_back(st.GetText(0));
        return out;
    };
    struct Case {
        FilterFamily family;
        const char* field;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {FilterFamily::Bus, "LoadArea", {"N1", "N1", "N2", "S1"}},
        {FilterFamily::Branch, "ToArea", {"N1", "N1", "N2", "S1"}},
        {FilterFamily::Branch, "InRegion", {"North", "South"}},
        {FilterFamily::Bus, "VoltageLevel", {"345", "230", "115"}},
    };
    for (const Case& c : cases) EXPECT_EQ(values(c.family, c.field), c.want) << c.field;
}

TEST_F(FilterQueryTest, IslandGraphBuiltFromTheCase) {
    CheckIslanding g;
    g.BuildNetwork(m_db);
    EXPECT_EQ(g.BusCount(), 6);
    // With 101-102 taken out, the two buses still meet through 103, so the answer is 0. Bus 202
    // hangs on 201 alone, so the next one gives 1.
    EXPECT_EQ(g.IsIslanded({101}, {102}), 0);  // loop 101-102-103
    EXPECT_EQ(g.IsIslanded({201}, {202}), 1);  // radial
    EXPECT_EQ(g.IsIslanded({104}, {201}), 1);  // out of service, still in the graph
}

}  // namespace
