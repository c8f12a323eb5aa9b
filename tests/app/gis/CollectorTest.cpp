/*
 * Checks how buses are given places on the map from a separate substation database. A bus name is
 * turned into search patterns, the patterns list substations, and entering coordinates stores the
 * place, the matching substation and a confidence in the network's Bus table. Once buses have
 * places, each branch label is put at the midpoint stored for its line, or else halfway between
 * its two buses. The fixture fills both databases first, since the later steps read what the
 * earlier ones stored.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/gis/GisCollector.h"
#include "app/network/NetworkFixture.h"

namespace tq::app::gis {
namespace {

TEST(GisCollectorRules, SearchPatternsAndLikeEscapes) {
    // The name is shortened from the end one character at a time. The step that would end in a
    // blank gives no pattern of its own, and three characters are the least, so "AB" yields none.
    EXPECT_EQ(SearchPatterns("ABC DEF"), (std::vector<std::string>{"ABC DEF*", "ABC DE*", "ABC D*", "ABC*"}));
    EXPECT_TRUE(SearchPatterns("AB").empty());
    EXPECT_EQ(LikePattern("O'B*"), "O'B%");
    // Only the star is a wildcard for the user. Percent sign and underscore are wildcards in SQL's
    // LIKE, so they are escaped to stand for themselves.
    EXPECT_EQ(LikePattern("5%_A*"), "5\\%\\_A%");
    EXPECT_EQ(GroupCount(999), 1);
    // The 1000th entry already opens the second group.
    EXPECT_EQ(GroupCount(1000), 2);
}

TEST(GisCollectorRules, CoordinateChecks) {
    struct Case {
        std::string lat, latMessage;
    };
    // The ends of the range are allowed, and text after a number, as in "12x", makes it no number.
    const Case cases[] = {{"45.5", ""},
                          {"-90", ""},
                          {"91", "The latitude field must belong to [-90,90]!"},
                          {"abc", "The latitude field must be a number!"},
                          {"", "The latitude field must be a number!"},
                          {"12x", "The latitude field must be a number!"}};
    for (const Case& c : cases) EXPECT_EQ(CheckLatitude(c.lat), c.latMessage) << c.lat;
    EXPECT_EQ(CheckLongitude("-180"), "");
    EXPECT_EQ(CheckLongitude("181"), "The longitude field must belong to [-180,180]!");
    EXPECT_EQ(CheckLongitude("west"), "The longitude field must be a number!");
}

// Substations: 1 "ABC NORTH" 345 kV, 2 "ABC SOUTH" 500 kV, 3 "ABC EAST" 230 kV,
// 4 "O'BRIEN" 345 kV, 5 "5%_X" 345 kV; lines 1->2 (mid 31, -97) and 2->4.
class GisCollector : public test::NetworkCase {
protected:
    void SetUp() override {
        NetworkCase::SetUp();
        m_store = (m_folder / kSubstationDatabase).string();
        CreateSubstationDatabase(m_store);
        {
            // The connection lives only in this block, so it is closed before a test opens the
            // store itself.
            db::Connection s(m_store);
            s.ExecuteScript(
                "INSERT INTO SubCoordinates VALUES ('ABC NORTH',345,1,32.0,-97.0),('ABC SOUTH',500,2,30.0,-97.0),"
                "('ABC EAST',230,3,31.0,-96.0),('O''BRIEN',345,4,33.0,-98.0),('5%_X',345,5,34,-99),('5AAX',345,6,34,-99);"
                "INSERT INTO TransCoordinates VALUES (1,2,31.0,-97.0),(2,4,31.5,-97.5);");
        }
        m_db.ExecuteScript(
            "UPDATE Bus SET PSSEAreaID = 1, PSSEZoneID = 1, GISConfidence = 0, SearchStr = NULL, BaseKV = 345;"
            "UPDATE Bus SET Name = 'ABC' || BusID WHERE BusID < 200;");
    }
    std::string m_store;
};

TEST_F(GisCollector, SearchListsByNameAndVoltageWithPlainWildcards) {
    SubstationStore store(m_store);
    // The voltage is a lower limit and not an exact match: SOUTH at 500 kV is found for 345. A
    // voltage of 0 lifts the limit.
    EXPECT_EQ(store.Find("ABC*", 345).size(), 2u);  // EAST is 230 kV
    EXPECT_EQ(store.Find("ABC*", 0).size(), 3u);
    EXPECT_EQ(store.Find("O'B*", 0).size(), 1u);
    // 5AAX is in the table for this search: with the wildcards left unescaped it would match as
    // well, giving two hits.
    const auto typed = store.Find("5%_*", 0);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].subId, 5);
    // LinesOf counts a line at either end, but LineBetween goes by direction: 1 to 2 is stored, 2
    // to 1 is not.
    EXPECT_EQ(store.LinesOf(2).size(), 2u);
    EXPECT_FALSE(store.LineBetween(2, 1).has_value());
    // An existing database is never replaced.
    EXPECT_THROW(CreateSubstationDatabase(m_store), std::exception);
}

TEST_F(GisCollector, EnterStoresPlaceSubstationAndConfidence) {
    SubstationStore store(m_store);
    const auto listed = store.Find("ABC*", 0);
    ASSERT_EQ(listed.size(), 3u);
    // The coordinates are off by 0.005 and 0.004 degrees, still near enough to count as substation
    // 2.
    EXPECT_EQ(EnterBusPlace(m_db, 101, 30.005, -97.004, listed, "ABC*"), 2);
    // The confidence is 100 divided by the number of substations listed, here three.
    EXPECT_NEAR(m_db.Scalar("SELECT GISConfidence FROM Bus WHERE BusID = 101").AsDouble(), 100.0 / 3, 1e-9);
    EXPECT_EQ(m_db.Scalar("SELECT SearchStr FROM Bus WHERE BusID = 101").AsText(), "ABC*");
    // No listed substation is near this place, so the bus gets substation 0, and the search text
    // is replaced by "N/A".
    EXPECT_EQ(EnterBusPlace(m_db, 102, 40, -90, listed, "ABC*"), 0);
    EXPECT_EQ(m_db.Scalar("SELECT SearchStr FROM Bus WHERE BusID = 102").AsText(), "N/A");
    EXPECT_EQ(m_db.Scalar("SELECT GISConfidence FROM Bus WHERE BusID = 102").AsDouble(), 100);
    EXPECT_FALSE(EnterBusPlace(m_db, 999999, 40, -90, listed, "").has_value());

    // Placed buses leave the list; 102 (confidence 100) is not loaded at all.
    const auto list = BusListOfGroup(m_db, 345, 1, std::nullopt, 1);
    EXPECT_EQ(std::count(list.begin(), list.end(), "ABC101"), 0);
    // Five of six: 101 has a place but a confidence of 33.3, so it is loaded with the group and
    // only left out of the list.
    EXPECT_EQ(LoadBusGroup(m_db, 345, 1, std::nullopt).size(), 5u);
    EXPECT_TRUE(BusListOfGroup(m_db, 345, 1, std::nullopt, 2).empty());

    ResetBusPlaces(m_db);
    EXPECT_EQ(LoadBusGroup(m_db, 345, 1, 1).size(), 6u);
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM Bus WHERE SearchStr IS NULL AND Latitude = 0").AsInt64(), 6);
}

TEST_F(GisCollector, DoneUsesDirectionalLineMidpointElseBusMidpoint) {
    // The branches start with a place of 5, 5 and a set GIShow, so the checks can tell values that
    // were rewritten from values left alone.
    m_db.ExecuteScript(
        "UPDATE Bus SET SubID = 1, Latitude = 32, Longitude = -97, GISConfidence = 50 WHERE BusID = 101;"
        "UPDATE Bus SET SubID = 2, Latitude = 30, Longitude = -97, GISConfidence = 50 WHERE BusID = 102;"
        "UPDATE Bus SET SubID = 1, Latitude = 32, Longitude = -95, GISConfidence = 50 WHERE BusID = 103;"
        "UPDATE Branch SET GIShow = -1, Latitude = 5, Longitude = 5;");
    SubstationStore store(m_store);
    // Branch 1: 101 -> 102 (line 1 -> 2); branch 2: 102 -> 103 (only 1 -> 2 known: reversed);
    // branch 3: 103 -> 101 (no line).
    EXPECT_EQ(PlaceBranchLabels(m_db, store), 3);
    auto at = [&](int b) {
        return std::pair{m_db.Scalar("SELECT Latitude FROM Branch WHERE BranchID = ?1", {b}).AsDouble(),
                         m_db.Scalar("SELECT Longitude FROM Branch WHERE BranchID = ?1", {b}).AsDouble()};
    };
    EXPECT_EQ(at(1), (std::pair{31.0, -97.0}));
    EXPECT_EQ(at(2), (std::pair{31.0, -96.0}));
    EXPECT_EQ(at(3), (std::pair{32.0, -96.0}));
    // Branch 4 is not among the three that were placed. Its old 5, 5 must be cleared to 0, 0, not
    // kept.
    EXPECT_EQ(at(4), (std::pair{0.0, 0.0}));
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM Branch WHERE GIShow <> 0").AsInt64(), 0);
}

}  // namespace
}  // namespace tq::app::gis
