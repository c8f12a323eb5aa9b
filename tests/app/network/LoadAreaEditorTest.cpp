/*
 * Checks the load area editor on a temporary case: which areas its tree shows, how its boxes are
 * filled and saved, and how areas and years are added or renamed. FillTree must run before Select,
 * because Select takes an index into nodes, with -1 for the root. Select also saves the boxes of
 * the area being left, so tests change a box, select another node and then query the tables.
 * Messages returned by these calls tell of refused values; an empty text means success.
 */
#include "app/core/network/LoadAreaEditor.h"
#include "app/network/NetworkFixture.h"
#include "common/db/Statement.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace tq::app;

class LoadAreaEditorTest : public tq::test::NetworkCase {
protected:
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
    std::string Text(const std::string& sql) { return m_db.Scalar(sql).AsText(); }
    // Joins the full contents of the four tables into one string, so that comparing two dumps
    // reveals a change in any column. Ordering by rowid keeps the result stable between calls.
    std::string Dump() {
        std::string out;
        for (const char* t : {"LoadArea", "AreaRegionAS", "LoadAreaLoad", "Temporal_Data"}) {
            tq::db::Statement st = m_db.Prepare(std::string("SELECT * FROM ") + t + " ORDER BY rowid");
            while (st.Step()) {
                for (int c = 0; c < st.ColumnCount(); ++c) out += st.GetValue(c).AsText() + "|";
                out += "\n";
            }
        }
        return out;
    }
    // Returns -1 for an unknown name, which Select takes as the root. A misspelt name therefore
    // shows the root instead of failing here.
    int IndexOf(const LoadAreaEditor& e, const std::string& name) {
        for (std::size_t i = 0; i < e.nodes.size(); ++i)
            if (e.nodes[i].name == name) return static_cast<int>(i);
        return -1;
    }
    // Splits on carriage return plus line feed and drops whatever follows the last pair, so a file
    // with other line ends would come out too short.
    std::vector<std::string> Lines(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::vector<std::string> lines;
        const std::string text = ss.str();
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) break;
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }
};

TEST_F(LoadAreaEditorTest, TreeOfStudyOrWholeSystemAndBrowsingWritesNothing) {
    m_db.Execute("INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (3, 'Ext', -1)");
    // Area 4 lies in an external region and area 5 in none. Both stay out of the study tree and
    // appear once wholeSystem is set, taking the count from 3 to 5.
    m_db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'X1', 3), (5, 'Free', 0)");
    // Seed the service rows so that only a write could change the dump.
    for (long long id : {1, 2, 3, 4, 5}) {
        ReserveRequirements r(ReserveOwner::LoadArea);
        r.LoadServices(m_db, id, 1);
    }
    const std::string before = Dump();
    LoadAreaEditor e;
    e.FillTree(m_db);
    ASSERT_EQ(e.nodes.size(), 3u);
    EXPECT_EQ(e.currentName, "S1");  // the last in name order
    EXPECT_EQ(e.regionName, "South");
    for (int i = 0; i < 3; ++i) e.Select(m_db, i);
    e.Select(m_db, -1);
    EXPECT_EQ(Dump(), before);
    e.wholeSystem = true;
    e.FillTree(m_db);
    EXPECT_EQ(e.nodes.size(), 5u);
    EXPECT_GE(IndexOf(e, "X1"), 0);
    EXPECT_EQ(Dump(), before);
}

TEST_F(LoadAreaEditorTest, NoAreaShowsTheResetValues) {
    m_db.Execute("DELETE FROM LoadArea");
    LoadAreaEditor e;
    EXPECT_TRUE(e.FillTree(m_db).empty());
    EXPECT_EQ(e.currentNode, -1);
    EXPECT_EQ(e.requirements.total.baseLoad, "100");
    EXPECT_EQ(e.requirements.total.reserve, "10");
    EXPECT_EQ(e.extras.percentile, "0.5");
    EXPECT_EQ(e.requirements.services[2].mw, "0");
    EXPECT_TRUE(e.Select(m_db, -1).empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS"), 0);
}

// Showing the root resets the amounts of the requirement boxes; the
// generation percentages, check boxes and shapes keep what they showed.
TEST_F(LoadAreaEditorTest, RootKeepsTheGenerationPercentages) {
    // The table holds fractions and the boxes show percentages: 0.25 becomes "25" and 0.5 becomes
    // "50".
    m_db.Execute("INSERT INTO AreaRegionAS (ID, Type, ASType, EnforceReserve, BaseLoadPercent, GenerationPercent, "
                 "MWReserve, LargestOnLineUnit, CapMultiplier, ShapeAdderFlag, ShapeAdderID, ShapeAdderMultiplier) "
                 "VALUES (1, 1, 1, -1, 0.5, 0.25, 7, -1, 2, 0, 1, 3)");
    LoadAreaEditor e;
    e.FillTree(m_db);
    e.Select(m_db, IndexOf(e, "N1"));
    const ServiceBoxes shown = e.requirements.services[0];
    // The boxes must hold something other than "0" first, or a kept value could not be told from a
    // reset one.
    ASSERT_EQ(shown.generation, "25");
    ASSERT_EQ(shown.baseLoad, "50");
    e.Select(m_db, -1);
    const ServiceBoxes& root = e.requirements.services[0];
    EXPECT_EQ(root.generation, "25");
    EXPECT_TRUE(root.enforce);
    EXPECT_TRUE(root.largestUnit);
    for (const std::string* reset : {&root.baseLoad, &root.mw, &root.capMultiplier, &root.shapeMultiplier})
        EXPECT_EQ(*reset, "0");
    EXPECT_EQ(e.requirements.total.baseLoad, "100");
}

TEST_F(LoadAreaEditorTest, FieldsAreSavedOneByOne) {
    LoadAreaEditor e;
    e.FillTree(m_db);
    e.Select(m_db, IndexOf(e, "N1"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE Type = 1 AND ID = 1"), 0);  // selecting writes nothing
    // Stored behind the editor's back, 7 and 40 differ from what the boxes are about to send, so
    // finding them afterwards proves that the refused values were not written.
    m_db.Execute("UPDATE LoadArea SET MWReserve = 7, MCPercentile = 40 WHERE LoadAreaID = 1");
    e.requirements.total.mw = "-5";
    e.requirements.total.reserve = "20";
    e.extras.percentile = "-1";
    e.extras.variation = "abc";  // silently not stored
    e.extras.baseLoadMW = "x";
    e.requirements.services[0].mw = "12";
    // Leaving N1 saves it. Four boxes hold unusable values but three messages come back: the
    // percentile of -1 is passed over without one, and the 40 stays.
    const auto messages = e.Select(m_db, IndexOf(e, "N2"));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "Invalid MW Reserve!");
    EXPECT_EQ(messages[0].title, "Reserve inputs check");
    EXPECT_EQ(messages[1].text, "Invalid Variation for Load!");
    EXPECT_EQ(messages[1].title, "Monte Carlo inputs check");
    EXPECT_EQ(messages[2].text, "Invalid Load MW!");
    EXPECT_EQ(Count("SELECT MWReserve FROM LoadArea WHERE LoadAreaID = 1"), 7);
    EXPECT_EQ(Count("SELECT MCPercentile FROM LoadArea WHERE LoadAreaID = 1"), 40);
    // One refused field does not stop the others: the 20 percent typed arrives as the fraction
    // 0.2.
    EXPECT_NEAR(m_db.Scalar("SELECT CommitmentReserve FROM LoadArea WHERE LoadAreaID = 1").AsDouble(), 0.2, 1e-6);
    // Service boxes count from 0 and ASType from 1, so services[0] is stored under ASType 1 and
    // services[5] under 6.
    EXPECT_EQ(Count("SELECT MWReserve FROM AreaRegionAS WHERE Type = 1 AND ID = 1 AND ASType = 1"), 12);
    // A failing service check keeps the six rows, the area row is written.
    e.Select(m_db, IndexOf(e, "N1"));
    e.requirements.total.mw = "3";
    // 101 is just above the limit of 100. The 9 in the same service is valid and would show up in
    // the table if the rows were written in spite of the failure.
    e.requirements.services[5].generation = "101";
    e.requirements.services[5].mw = "9";
    const auto failed = e.Select(m_db, IndexOf(e, "N2"));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].text, "Please set a number between 0 and 100 for AS load following up generation percent!");
    EXPECT_EQ(Count("SELECT MWReserve FROM LoadArea WHERE LoadAreaID = 1"), 3);
    EXPECT_EQ(Count("SELECT MWReserve FROM AreaRegionAS WHERE Type = 1 AND ID = 1 AND ASType = 6"), 0);
}

// The area's shape multipliers keep the single-precision number typed.
TEST_F(LoadAreaEditorTest, ShapeMultipliersAreStoredAsTheSinglesDecimalValue) {
    LoadAreaEditor e;
    e.FillTree(m_db);
    e.Select(m_db, IndexOf(e, "N1"));
    e.requirements.total.shapeMultiplier = "1.1";
    e.requirements.services[2].shapeMultiplier = "0.3";
    ASSERT_TRUE(e.Select(m_db, IndexOf(e, "N2")).empty());
    // The comparison is exact on purpose. Widening the single 1.1 directly to a double gives about
    // 1.10000002, which would fail here.
    EXPECT_EQ(m_db.Scalar("SELECT ShapeAdderMultiplier FROM LoadArea WHERE LoadAreaID = 1").AsDouble(), 1.1);
    EXPECT_EQ(m_db.Scalar("SELECT ShapeAdderMultiplier FROM AreaRegionAS WHERE Type = 1 AND ID = 1 AND ASType = 3")
                  .AsDouble(),
              0.3);
}

TEST_F(LoadAreaEditorTest, NewAreaRenameAndNewYear) {
    LoadAreaEditor e;
    e.FillTree(m_db);
    EXPECT_EQ(e.NewArea(m_db, "").text, "The area name cannot be empty.");
    EXPECT_FALSE(e.NewArea(m_db, "a/b").text.empty());
    ASSERT_TRUE(e.NewArea(m_db, "ABC").text.empty());
    // Names that differ in case count as different areas; the exact repeat below is refused.
    ASSERT_TRUE(e.NewArea(m_db, "abc").text.empty());
    EXPECT_EQ(e.NewArea(m_db, "abc").text,
              "This loadarea name is existing in database. Please use a new load area name");
    // A new area starts with a reserve of 0.1, a percentile of 50 and region 0.
    EXPECT_EQ(Text("SELECT CommitmentReserve || ',' || MCPercentile || ',' || RegionID FROM LoadArea "
                   "WHERE LoadAreaName = 'abc'"),
              "0.1,50.0,0");
    // A new area takes no identifier the case still uses: the units (and
    // buses) of a deleted area keep theirs and do not come to it.
    {
        // With a highest area number of 5, say, the generator refers to 10 and the new area gets
        // 11. Taking the highest area number plus one would give 6, and later areas could run into
        // the generator's 10.
        const long long top = Count("SELECT MAX(LoadAreaID) FROM LoadArea");
        m_db.Execute("INSERT INTO Generator (GeneratorKey, GeneratorName, LoadAreaID) VALUES (9001, 'Left', ?1)",
                     {top + 5});
        ASSERT_TRUE(e.NewArea(m_db, "Fresh").text.empty());
        EXPECT_EQ(Count("SELECT LoadAreaID FROM LoadArea WHERE LoadAreaName = 'Fresh'"), top + 6);
        m_db.Execute("DELETE FROM LoadArea WHERE LoadAreaName = 'Fresh'");
        m_db.Execute("DELETE FROM Generator WHERE GeneratorKey = 9001");
    }
    // New areas have region 0, so the study tree leaves them out. Without the whole system IndexOf
    // would return -1 and the renames would act on the root.
    e.wholeSystem = true;
    e.FillTree(m_db);
    e.Select(m_db, IndexOf(e, "abc"));
    EXPECT_EQ(e.Rename(m_db, "ABC").message.text, "This loadarea name is duplicate!");
    EXPECT_EQ(e.Rename(m_db, "  ").message.text, "The area name cannot be empty.");

    // Years: 2016 is a leap year, 2015 is not; a listed year is refused.
    EXPECT_EQ(e.NewYear(m_db, m_folder.string(), "20x6").text, "Please input proper data type");
    ASSERT_TRUE(e.NewYear(m_db, m_folder.string(), "2016").text.empty());
    ASSERT_TRUE(e.NewYear(m_db, m_folder.string(), "2015").text.empty());
    EXPECT_EQ(e.NewYear(m_db, m_folder.string(), "2015").text, "Simulation year already exists");
    const auto leap = Lines(m_folder / "Load_abc_2016.dat");
    // Two records a day over 366 days make 732 lines.
    ASSERT_EQ(leap.size(), 732u);
    // February 29 is day 60, so its first record sits at (60 - 1) * 2 = 118. The record starts
    // with month, day, two-digit year and half of the day.
    EXPECT_EQ(leap[118].substr(0, 7), "0229161");
    // After 20 leading columns come twelve hourly fields of five digits, all zero in a new year.
    EXPECT_EQ(leap[0].substr(20), std::string(60, '0'));
    EXPECT_EQ(Lines(m_folder / "Load_abc_2015.dat").size(), 730u);

    const long long id = e.currentId;
    // Rows in other tables refer to the area by name and must follow the rename. The REGION row
    // has the same name but belongs to something else and must not.
    m_db.ExecuteScript(
        "INSERT INTO Temporal_Data (Name, Type) VALUES ('abc', 'AREA'), ('abc', 'REGION');"
        "INSERT INTO LossInterface (LossInterfaceName) VALUES ('abc_Area');"
        "INSERT INTO LoadAreaLoadPattern (AreaName, PatternName) VALUES ('abc', 'P');"
        "INSERT INTO GenCapacityDeration (UnitName, AreaName) VALUES ('U', 'abc');");
    const auto r = e.Rename(m_db, " East ");
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.message.text, "Please rename your load data files accordingly.");
    // The inner query sorts by year because 2016 was added before 2015. The table already gives
    // the new file names while the files on disk keep the old ones, hence the message above.
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(LoadFile) FROM (SELECT LoadFile FROM LoadAreaLoad WHERE LoadAreaID = " +
                   std::to_string(id) + " ORDER BY Year)"),
              "Load_East_2015.dat,Load_East_2016.dat");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data WHERE Name = 'East' AND Type = 'AREA'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data WHERE Name = 'abc' AND Type = 'REGION'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LossInterface WHERE LossInterfaceName = 'East_Area'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadAreaLoadPattern WHERE AreaName = 'East'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM GenCapacityDeration WHERE AreaName = 'East'"), 1);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "Load_abc_2015.dat"));  // the files keep their names
    // A load file that cannot be written is told; the year is added all the same.
    std::filesystem::create_directory(m_folder / "Load_East_2017.dat");
    EXPECT_FALSE(e.NewYear(m_db, m_folder.string(), "2017").text.empty());
    EXPECT_EQ(e.years.back(), 2017);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LoadAreaLoad WHERE Year = 2017"), 1);
    // With the root selected there is no area to rename, so even a usable name is refused.
    e.Select(m_db, -1);
    EXPECT_EQ(e.Rename(m_db, "X").message.text, "Please select a load area.");
}

}  // namespace
