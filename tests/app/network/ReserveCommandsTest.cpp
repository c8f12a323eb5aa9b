/*
 * Checks the commands behind the reserve editors: the MW reserve proposed from the largest unit,
 * the lookup of a reserve shape's file, and the loading and saving of a reserve group with its
 * areas. The group's areas are edited in a two-list model in memory, and only the save writes them
 * to the LoadArea table.
 */
#include "app/core/network/ReserveCommands.h"
#include "app/core/network/TwoListModel.h"
#include "app/network/NetworkFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace tq::app;

class ReserveCommandsTest : public tq::test::NetworkCase {};

TEST_F(ReserveCommandsTest, LargestUnitProposedAsMWReserve) {
    // An empty area list is reported as such, before generators come into question.
    auto r = AutoMWForAreas(m_db, {});
    EXPECT_EQ(r.message, "No load area found in the selected region!");
    EXPECT_EQ(r.title, "Insufficient info");
    r = AutoMWForArea(m_db, 1);
    EXPECT_EQ(r.message, "No generator is assigned to the selected area!");
    EXPECT_TRUE(r.mwText.empty());
    // The largest units are 150 MW in N1, 420 MW in N2 and 0 MW in S1.
    m_db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, BusID, LoadAreaID, PSSEMaxCap) VALUES (1, 101, 1, 150), (2, 104, 2, 420),"
        "(3, 201, 3, 0);");
    r = AutoMWForAreas(m_db, {"N1", "N2"});
    // The proposal is the largest single unit, 420, not the sum of 570.
    EXPECT_EQ(r.mwText, "420");
    EXPECT_EQ(r.title, "Successful MW Reserve assignment");
    EXPECT_EQ(AutoMWForArea(m_db, 1).mwText, "150");
    // The second entry has to be taken as one unknown name. If its quotes split it, N2 would join
    // the list and the answer would be 420 instead of the zero capacity message.
    r = AutoMWForAreas(m_db, {"S1", "no such', 'N2"});
    EXPECT_EQ(r.message, "All generators in the selected region has zero capacity!");
    EXPECT_TRUE(r.mwText.empty());
    EXPECT_EQ(FormatSingle(12.5), "12.5");
}

TEST_F(ReserveCommandsTest, ShapeToOpen) {
    m_db.ExecuteScript(
        "INSERT INTO AreaRegionReserveShape (ShapeName, ShapeFile) VALUES "
        "('Peak', 'Shape_Peak.dat'), ('Escape', '../../etc/passwd');");
    // "None" and an empty name both mean that there is no shape to edit, which is an empty result
    // and not an error.
    EXPECT_FALSE(FindShapeToEdit(m_db, m_folder.string(), "None"));
    EXPECT_FALSE(FindShapeToEdit(m_db, m_folder.string(), ""));
    // A shape no longer in the table is refused with a message naming it.
    try {
        FindShapeToEdit(m_db, m_folder.string(), "Gone");
        ADD_FAILURE() << "a missing shape opened the editor";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "The shape Gone is no longer in the list of reserve shapes.");
    }
    const auto peak = FindShapeToEdit(m_db, m_folder.string(), "Peak");
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak->file, (m_folder / "Shape_Peak.dat").string());
    EXPECT_EQ(peak->id, m_db.Scalar("SELECT ID FROM AreaRegionReserveShape WHERE ShapeName = 'Peak'").AsText());
    // Only the last part of the stored path is used and joined to the case folder, so
    // "../../etc/passwd" becomes "passwd" in that folder.
    EXPECT_EQ(FindShapeToEdit(m_db, m_folder.string(), "Escape")->file, (m_folder / "passwd").string());
    // The combined zone's form shares the region's definition text.
    EXPECT_EQ(ReserveDefinition(ReserveForm::CombinedAreaRegion), ReserveDefinition(ReserveForm::Region));
    EXPECT_EQ(ReserveDefinition(ReserveForm::LoadAreaMonteCarlo).first, "Definition of Monte Carlo Simulation");
}

TEST_F(ReserveCommandsTest, GroupEditorLookupsAndMembership) {
    // Area 1 starts in group 7 and area 2 in no group; both belong to region 1.
    m_db.ExecuteScript(
        "INSERT INTO ReserveGroup (GroupID, Name, CommitmentReserve, BaseLoadPercent, MWReserve, EnforceReserve) "
        "VALUES (7, 'G', 0.15, 0.8, 25, -1);"
        "UPDATE LoadArea SET ReserveGroupID = 7 WHERE LoadAreaID = 1;");
    // Zero stands for no group, whether the name is empty or unknown.
    EXPECT_EQ(GetGroupID(m_db, ""), 0);
    EXPECT_EQ(GetGroupID(m_db, "G"), 7);
    EXPECT_EQ(GetGroupID(m_db, "H"), 0);
    std::string message;
    EXPECT_FALSE(LoadGroup(m_db, "", &message));
    EXPECT_EQ(message, "Please select a group to edit!");
    const auto g = LoadGroup(m_db, "G", &message);
    ASSERT_TRUE(g);
    // The table holds fractions and the editor shows percentages: 0.15 is loaded as 15. The
    // tolerance absorbs rounding in the conversion.
    EXPECT_NEAR(g->reservePercent, 15.0, 1e-9);
    EXPECT_NEAR(g->baseLoadPercent, 80.0, 1e-9);
    EXPECT_TRUE(g->enforceReserve);

    TwoListModel lists;
    // The lists cover region 1 only: N1, already in the group, goes to the right and N2 to the
    // left. The second text of an entry names the area's present group or "None".
    FillGroupAreaLists(m_db, 1, 7, lists);
    ASSERT_EQ(lists.right.size(), 1u);
    EXPECT_EQ(lists.right[0].sub, "G");
    ASSERT_EQ(lists.left.size(), 1u);
    EXPECT_EQ(lists.left[0].sub, "None");
    lists.MoveAllRight();
    // Moving changes no table until the save.
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM LoadArea WHERE ReserveGroupID = 7").AsInt64(), 1);
    SaveGroupAreas(m_db, 7, lists);
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM LoadArea WHERE ReserveGroupID = 7").AsInt64(), 2);
    lists.MoveAllLeft();
    SaveGroupAreas(m_db, 7, lists);
    // Areas on the left lose their group on saving, so none is left in group 7.
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM LoadArea WHERE ReserveGroupID = 7").AsInt64(), 0);
    // An area of another region in the group leaves it too: only the areas
    // of the group list join it again.
    m_db.Execute("UPDATE LoadArea SET ReserveGroupID = 7 WHERE RegionID <> 1");
    lists.MoveAllRight();
    SaveGroupAreas(m_db, 7, lists);
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM LoadArea WHERE ReserveGroupID = 7 AND RegionID <> 1").AsInt64(), 0);
    // Both areas of region 1 are back in the group, although the save also removed S1 from it.
    EXPECT_EQ(m_db.Scalar("SELECT COUNT(*) FROM LoadArea WHERE ReserveGroupID = 7").AsInt64(), 2);
}

}  // namespace
