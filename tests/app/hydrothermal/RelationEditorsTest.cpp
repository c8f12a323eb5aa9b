/*
 * Tests two editors of relation files: cascades between hydro plants and exchanges between load
 * areas. Load takes the names and IDs from the database and the rows from a file in the case
 * folder. Add checks a row and either appends or replaces it, and FileText gives the text with the
 * IDs filled in. Errors come back as text, empty on success.
 */
#include "CoordinationFixture.h"

#include "app/core/hydrothermal/RelationEditors.h"

#include <filesystem>

#include <gtest/gtest.h>

using namespace tq::app::hydro;

TEST(CascadeEditorTest, AddReplaceRefuseAndWriteIDs) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    b.Files().Write(kCascadeFile, CascadeFileText({}));
    CascadeEditor ed;
    ed.Load(b.Db(), b.Folder());
    ASSERT_EQ(ed.Plants().size(), 2u);
    EXPECT_TRUE(ed.Rows().empty());
    EXPECT_EQ(ed.Add("Upper", "Upper", "1", "0"),
              "Present plant and upstream plant cannot be identical. Please select again.");
    EXPECT_EQ(ed.Add("Lower", "Upper", "0.5", "2"), "");
    EXPECT_EQ(ed.Add("Lower", "Upper", "0.8", "3"), "");  // same pair: replaced
    // No plant is called Gone, yet the row is accepted; its upstream ID is written as 0.
    EXPECT_EQ(ed.Add("Lower", "Gone", "1", "0"), "");
    ASSERT_EQ(ed.Rows().size(), 2u);
    EXPECT_EQ(ed.FileText(), CascadeFileText({{"Lower", 2, "Gone", 0, "1", "0"}, {"Lower", 2, "Upper", 1, "0.8", "3"}}));
    ed.Delete(0);
    EXPECT_EQ(ed.Save(b.Files().File(kCascadeFile)), "");
    EXPECT_EQ(ParseCascadeFile(b.Files().Read(kCascadeFile)).Relations.size(), 1u);
    // A text with the wrong head is refused before the present rows are touched, so the one row
    // remains.
    EXPECT_FALSE(ed.LoadFile("NOT_IT,x\r\n"));
    EXPECT_EQ(ed.Rows().size(), 1u);
    EXPECT_NE(ed.Save("/nonexistent-dir/x.csv").find(kWriteErrorPrefix), std::string::npos);
}

TEST(ExchangeEditorTest, DirectionsAreSeparateExchanges) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    // With the file gone, Load must still succeed and give an empty list.
    std::filesystem::remove(b.Files().File(kExchangeFile));
    ExchangeEditor ed;
    ed.Load(b.Db(), b.Folder());
    EXPECT_EQ(SplitLines(ed.FileText()).size(), 2u);  // none: the two head lines
    AreaExchange ab{"North", 0, "South", 0, "1", "100", "1", "1", "1"};
    AreaExchange ba{"South", 0, "North", 0, "2", "200", "1", "1", "1"};
    EXPECT_EQ(ed.Add(ab), "");
    EXPECT_EQ(ed.Add(ba), "");
    // The key is the ordered pair of areas: North to South is replaced in its place, while South
    // to North stays a row of its own.
    ab.UpperLimit = "300";
    EXPECT_EQ(ed.Add(ab), "");
    ASSERT_EQ(ed.Rows().size(), 2u);
    EXPECT_EQ(ed.Rows()[0].UpperLimit, "300");
    auto lines = SplitLines(ed.FileText());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "North,1,South,2,1,300,1,1,1");
    EXPECT_EQ(lines[3], "South,2,North,1,2,200,1,1,1");
    ab.ToName = "North";
    EXPECT_EQ(ed.Add(ab), "From Area and To Area cannot be identical. Please select again.");
}

// Area names lose their surrounding spaces, and only those.
TEST(ExchangeEditorTest, AreaNamesTrimmedOfSpaces) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    b.Exec("UPDATE LoadArea SET LoadAreaName='  North  ' WHERE LoadAreaID=1");
    b.Exec("UPDATE LoadArea SET LoadAreaName='South\t' WHERE LoadAreaID=2");
    ExchangeEditor ed;
    ed.Load(b.Db(), b.Folder());
    ASSERT_EQ(ed.Areas().size(), 2u);
    EXPECT_EQ(ed.GetAreaID("North"), 1);
    EXPECT_EQ(ed.GetAreaID("South\t"), 2);
    // The tab belongs to the stored name, so the name without it is unknown and yields 0.
    EXPECT_EQ(ed.GetAreaID("South"), 0);
}
