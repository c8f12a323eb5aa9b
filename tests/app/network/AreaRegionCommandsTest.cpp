/*
 * Checks the commands that add, rename and delete regions, areas and combined areas, along with
 * the two-list model that edits a region's membership. Commands write straight to the database
 * and, for areas, delete files in the project folder; adding and renaming return a message that is
 * empty when there is nothing to complain about. List moves change memory alone until
 * SaveRegionAreas stores them. Areas, regions and combined areas can share an ID, so many tests
 * plant rows of another type under the same number to prove they survive.
 */
#include "app/core/network/AreaRegionCommands.h"
#include "app/core/network/TwoListModel.h"
#include "app/network/NetworkFixture.h"
#include "common/db/Statement.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace tq::app;

class AreaRegionTest : public tq::test::NetworkCase {
protected:
    // Returns the first value of the result, so it also reads a single stored integer, not just a
    // COUNT.
    long long Count(const std::string& sql, const tq::db::Params& p = {}) { return m_db.Scalar(sql, p).AsInt64(); }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // command looks for it.
    void Touch(const std::string& name) { std::ofstream((m_folder / name).string()) << "x\n"; }
    bool Exists(const std::string& name) { return std::filesystem::exists(m_folder / name); }
};

TEST_F(AreaRegionTest, DeletingARegionReleasesItsAreasAndDropsItsRequirements) {
    m_db.Execute("UPDATE LoadArea SET RegionID = 1");  // three areas in North
    // Gives 3 x 6 = 18 rows, all with ID 1. Deleting region 1 must take the six of type 2 and
    // leave the other twelve.
    for (int type = 1; type <= 3; ++type)
        for (int as = 1; as <= 6; ++as)
            m_db.Execute("INSERT INTO AreaRegionAS (ID, Type, ASType) VALUES (1, ?1, ?2)", {type, as});
    // The AREA row shares ID 1 with the region, so a delete by ID alone would take it as well.
    m_db.ExecuteScript(
        "INSERT INTO Temporal_Data (Name, Type, ID) VALUES ('North','REGION',1),('North','REGION',1),('N1','AREA',1);");
    EXPECT_EQ(DeleteRegionQuestion("North"), "Are you sure you want to delete Region 'North'?");
    DeleteRegion(m_db, 1);
    // Released areas get region 0 and do not keep the number of a deleted region.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadArea WHERE RegionID = 0"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Region"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE Type = 2"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE Type <> 2"), 12);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data"), 1);
}

TEST_F(AreaRegionTest, AddingAndRenamingRegions) {
    // The name is trimmed before it is compared, so surrounding blanks do not make it unique.
    EXPECT_EQ(AddRegion(m_db, "  North "), "Region Name already exists, please choose another one.");
    // A blank name gives an empty message too; the return value alone does not tell that a region
    // was added.
    EXPECT_EQ(AddRegion(m_db, "   "), "");
    EXPECT_EQ(AddRegion(m_db, "West"), "");
    // The reserve is compared with a tolerance because 0.1 may be stored in single precision.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Region WHERE RegionName = 'West' AND RegionID = 3 AND ExternalSys = 0 "
                    "AND ABS(CommitmentReserve - 0.1) < 1e-6"),
              1);

    m_db.ExecuteScript(
        "INSERT INTO Temporal_Data (Name, Type, ID) VALUES ('North','REGION',1),('North','AREA',7);");
    // 24 characters is the longest name accepted; 25 is refused.
    const std::string name24(24, 'x');
    struct Case {
        std::string text;
        std::string message;
    };
    // The order matters, since each accepted name is the old name of the next case. Keeping
    // "North" and changing just its case to "north" both pass: a region does not clash with
    // itself.
    const std::vector<Case> cases = {
        {"", "Please input a region name."},
        {std::string(25, 'x'), "Region name should be less than 24 charactors."},
        {"South", "Region Name already exists, please choose another one."},
        {"North", ""},
        {"north", ""},
        {name24, ""},
    };
    std::string active = "North";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UpdateRegionName(m_db, 1, active, c.text), c.message);
        // Keeps the old name in step with the database, as the next call must pass the current
        // one.
        if (c.message.empty()) active = c.text;
    }
    EXPECT_EQ(m_db.Scalar("SELECT RegionName FROM Region WHERE RegionID = 1").AsText(), name24);
    // Only REGION rows follow the name; a quote in a name is only a character.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data WHERE Name = ?1 AND Type = 'REGION'", {name24}), 1);
    // An area of the same name keeps its time series when the region is renamed.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data WHERE Name = 'North' AND Type = 'AREA'"), 1);
    EXPECT_EQ(UpdateRegionName(m_db, 1, active, "O'Hara"), "");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Region WHERE RegionName = 'O''Hara'"), 1);
}

TEST_F(AreaRegionTest, MembershipListsMoveAndSave) {
    // Region 9 does not exist, so this area shows "None" as its region.
    m_db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'Orphan', 9)");
    TwoListModel lists;
    FillRegionAreaLists(m_db, 1, lists);
    // The right list holds the region's members N1 and N2, the left one the areas outside it.
    ASSERT_EQ(lists.right.size(), 2u);
    ASSERT_EQ(lists.left.size(), 2u);
    EXPECT_EQ(lists.left[0].text, "Orphan");
    EXPECT_EQ(lists.left[0].sub, "None");
    EXPECT_EQ(lists.left[1].sub, "South");

    // ">" with three selected moves only the first.
    lists.MoveAllLeft();  // Orphan, S1, N1, N2
    ASSERT_EQ(lists.left.size(), 4u);
    // Leaves Orphan at index 0 unselected, so the move has to search for the first selected row.
    for (std::size_t i = 1; i < 4; ++i) lists.left[i].selected = true;
    lists.MoveFirstSelectedRight();
    ASSERT_EQ(lists.right.size(), 1u);
    EXPECT_EQ(lists.right[0].text, "S1");
    EXPECT_EQ(lists.right[0].sub, "South");  // keeps what it showed
    // N1 is still selected from the loop above, so the second move takes it without a new
    // selection.
    lists.MoveFirstSelectedRight();
    EXPECT_EQ(lists.right[1].text, "N1");
    for (ListRow& r : lists.left) r.selected = false;
    lists.MoveFirstSelectedRight();  // nothing selected: nothing moves
    EXPECT_EQ(lists.right.size(), 2u);

    SaveRegionAreas(m_db, 1, lists);  // S1 and N1 in, N2 out, Orphan untouched
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadArea WHERE RegionID = 1 AND LoadAreaID IN (1, 3)"), 2);
    // N2 was a member and is now on the left, so it is released to 0. Orphan is on the left too
    // but belonged to region 9, and saving region 1 must not touch it.
    EXPECT_EQ(Count("SELECT RegionID FROM LoadArea WHERE LoadAreaID = 2"), 0);
    EXPECT_EQ(Count("SELECT RegionID FROM LoadArea WHERE LoadAreaID = 4"), 9);
    // An empty right list is a valid state to save: the region simply loses its members.
    lists.MoveAllLeft();
    SaveRegionAreas(m_db, 1, lists);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadArea WHERE RegionID = 1"), 0);
}

TEST_F(AreaRegionTest, DeletingAYearRemovesExactlyItsRowAndFile) {
    // The file to delete is named from the area name and the year, here Load_North_2025.dat. The
    // LoadFile column is not followed, which is why x.dat survives.
    m_db.Execute("UPDATE LoadArea SET LoadAreaName = 'North' WHERE LoadAreaID = 1");
    m_db.ExecuteScript("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (1, 2025, 'x.dat'), (1, 2026, 'y.dat');");
    Touch("Load_North_2025.dat");
    Touch("Load_North_2026.dat");
    Touch("x.dat");
    DeleteAreaYear(m_db, m_folder.string(), 1, "North", 2025);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadAreaLoad"), 1);
    EXPECT_FALSE(Exists("Load_North_2025.dat"));
    EXPECT_TRUE(Exists("Load_North_2026.dat"));
    EXPECT_TRUE(Exists("x.dat"));
    // A name that would lead out of the folder deletes nothing.
    Touch("../outside_2025.dat");
    DeleteAreaYear(m_db, m_folder.string(), 1, "../outside", 2025);
    EXPECT_TRUE(std::filesystem::exists(m_folder.parent_path() / "outside_2025.dat"));
    // This file lies beside the test folder, not in it, so the test removes it itself.
    std::filesystem::remove(m_folder.parent_path() / "outside_2025.dat");
}

TEST_F(AreaRegionTest, DeletingAnAreaKeepsItsReferencesAndYearlyFilesAndDeletesOnlyItsOwnTextFiles) {
    // "Sim" is a prefix of "SimEast", which catches any match on the beginning of a name in files
    // or pattern rows.
    m_db.ExecuteScript(
        "UPDATE LoadArea SET LoadAreaName = 'Sim' WHERE LoadAreaID = 1;"
        "UPDATE LoadArea SET LoadAreaName = 'SimEast' WHERE LoadAreaID = 2;"
        "INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (1, 2025, 'Load_Sim_2025.dat');"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, LoadAreaID) VALUES (1, 'G1', 101, 1), (2, 'G2', 201, 3);"
        "INSERT INTO AreaRegionAS (ID, Type, ASType) VALUES (1, 1, 1), (1, 2, 1), (1, 3, 1);"
        "INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) VALUES (5, 2, 1), (5, 1, 1);"
        "INSERT INTO Temporal_Data (Name, Type, ID) VALUES ('Sim','AREA',1), ('North','REGION',1);"
        "INSERT INTO LoadAreaLoadPattern (AreaName, PatternName) VALUES ('Sim', 'p'), ('SimEast', 'p');");
    // Two of these go: the area name alone or followed by an underscore, with a txt extension in
    // either case. "SimEast_a.txt" and "SimulationControl.txt" continue the name with other
    // letters, and "Sim.dat" has another extension.
    for (const char* f : {"Load_Sim_2025.dat", "Load_Sim_2030.dat", "Sim.txt", "Sim_notes.TXT", "SimEast_a.txt",
                          "SimulationControl.txt", "Sim.dat", "Other.txt"})
        Touch(f);
    EXPECT_NE(DeleteAreaQuestion().find("\nIf you choose Yes"), std::string::npos);
    // The returned list has one entry for each deleted file.
    const auto removed = DeleteArea(m_db, m_folder.string(), 1, "Sim");
    EXPECT_EQ(removed.size(), 2u);
    for (const char* gone : {"Sim.txt", "Sim_notes.TXT"}) EXPECT_FALSE(Exists(gone)) << gone;
    for (const char* kept : {"Load_Sim_2025.dat", "Load_Sim_2030.dat", "SimEast_a.txt", "SimulationControl.txt",
                             "Sim.dat", "Other.txt"})
        EXPECT_TRUE(Exists(kept)) << kept;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadArea WHERE LoadAreaID = 1"), 0);
    // The yearly rows go although the file that one of them names stays on disk.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadAreaLoad"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE LoadAreaID = 0"), 0);
    // The generator still carries the number of the deleted area; references are neither cleared
    // nor set to 0.
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Generator WHERE GeneratorKey = 1"), 1);
    EXPECT_EQ(Count("SELECT LoadAreaID FROM Generator WHERE GeneratorKey = 2"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CombinedAreaRegionDefinition"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data"), 1);
    // Pattern rows are tied to the area by name, not by ID, so the row of "SimEast" must remain.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadAreaLoadPattern"), 1);
}

// Unlike DeleteRegion, which drops the region's type 2 requirements, this delete leaves the type 3
// rows in place while definition and time series go.
TEST_F(AreaRegionTest, DeletingACombinedAreaKeepsItsRequirements) {
    m_db.ExecuteScript(
        "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name) VALUES (5, 'C');"
        "INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) VALUES (5, 2, 1), (5, 1, 1);"
        "INSERT INTO AreaRegionAS (ID, Type, ASType) VALUES (5, 3, 1), (5, 3, 2);"
        "INSERT INTO Temporal_Data (Name, Type, ID) VALUES ('C','COMBINED',5);");
    DeleteCombinedAreaRegion(m_db, 5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CombinedAreaRegion"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CombinedAreaRegionDefinition"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE Type = 3"), 2);
}

TEST_F(AreaRegionTest, CombinedNamesAndMembers) {
    EXPECT_EQ(AddCombinedAreaRegion(m_db, "  "), "");
    EXPECT_EQ(AddCombinedAreaRegion(m_db, "C1"), "");
    // Both trimming and ignoring case are needed to find the clash with "C1".
    EXPECT_EQ(AddCombinedAreaRegion(m_db, " c1 "),
              "Combined Areas and Regions Name already exists, please choose another one.");
    EXPECT_EQ(AddCombinedAreaRegion(m_db, "C2"), "");
    const long long id = m_db.Scalar("SELECT CombinedAreaRegionID FROM CombinedAreaRegion WHERE Name = 'C1'").AsInt64();
    m_db.Execute("INSERT INTO Temporal_Data (Name, Type, ID) VALUES ('C1', 'COMBINED', ?1)", {id});
    EXPECT_EQ(UpdateCombinedName(m_db, id, "C1", "C2"),
              "Combined area region Name already exists, please choose another one.");
    EXPECT_EQ(UpdateCombinedName(m_db, id, "C1", std::string(25, 'z')),
              "Combined area region name should be less than 24 charactors.");
    EXPECT_EQ(UpdateCombinedName(m_db, id, "C1", ""), "Please input a combined area region name.");
    // The new name is compared with the old name passed in, not with the stored "C1", so even 30
    // characters get past the length check.
    EXPECT_EQ(UpdateCombinedName(m_db, id, std::string(30, 'q'), std::string(30, 'q')), "");  // unchanged passes first
    EXPECT_EQ(UpdateCombinedName(m_db, id, "C1", std::string(24, 'z')), "");
    // The time series row is renamed along with the combined area.
    EXPECT_EQ(m_db.Scalar("SELECT Name FROM Temporal_Data").AsText(), std::string(24, 'z'));

    // R1 and A1 both have ID 1; the second field is what tells regions from areas.
    std::vector<ListRow> assigned = {{"R1", "Region", 1, true}, {"A1", "Area", 1, true}, {"R2", "Region", 2, true},
                                     {"A2", "Area", 2, false}};
    std::vector<ListRow> areas, regions;
    // R2 is selected as well but stays, since one call moves a single row.
    MoveFirstSelectedMemberBack(assigned, regions, "Region");
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].text, "R1");
    // Moving all ignores the selection: A2 goes too, and R2 stays because it is a region.
    MoveAllMembersBack(assigned, areas, "Area");
    EXPECT_EQ(areas.size(), 2u);
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_EQ(assigned[0].text, "R2");
}

}  // namespace
