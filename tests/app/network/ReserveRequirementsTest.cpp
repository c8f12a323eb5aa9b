/*
 * Checks the reserve requirements panel that load areas, regions and combined zones share. A panel
 * is loaded for one owner, its text boxes are edited, Check looks at the percentages, and three
 * separate saves write the owner's columns, the total shape and the six service rows. Problems
 * with shape multipliers do not stop a save but are added to a message list passed in. The box at
 * index i of the services belongs to ASType i + 1, and index i + 1 of the shape lists, whose index
 * 0 is the total box.
 */
#include "app/core/network/ReserveRequirements.h"
#include "common/NumberText.h"
#include "app/network/NetworkFixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace tq::app;

class ReserveRequirementsTest : public tq::test::NetworkCase {
protected:
    // The base fixture has to run first because it opens the database. Service rows are then
    // removed and all owners set to shape 1, so a test sees which rows and shapes its own saves
    // produce.
    void SetUp() override {
        NetworkCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM CombinedAreaRegion; DELETE FROM AreaRegionAS;"
            "INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name, ShapeAdderID) VALUES (7, 'Zone', 1);"
            "UPDATE Region SET ShapeAdderID = 1; UPDATE LoadArea SET ShapeAdderID = 1;");
    }
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
    std::string Text(const std::string& sql) { return m_db.Scalar(sql).AsText(); }
    // A panel whose every box passes the checks.
    static void FillGood(ReserveRequirements& p) {
        // 50 lies well inside the allowed 0 to 100. Shapes, MW values and flags keep what the load
        // put there.
        p.total.baseLoad = p.total.reserve = p.total.generation = p.total.spin = "50";
        for (ServiceBoxes& s : p.services) s.baseLoad = s.generation = "50";
    }
};

// Pairs an owner kind with the table and key column that the tests need to build their SQL.
struct OwnerCase {
    ReserveOwner owner;
    long long id;
    const char* table;
    const char* key;
};
// The ids exist in the prepared database: area N1, region South and the combined zone added by
// SetUp.
const OwnerCase kOwners[] = {{ReserveOwner::LoadArea, 1, "LoadArea", "LoadAreaID"},
                             {ReserveOwner::Region, 2, "Region", "RegionID"},
                             {ReserveOwner::Combined, 7, "CombinedAreaRegion", "CombinedAreaRegionID"}};

// Loading an owner without service rows shows six with the owner's shape and
// writes nothing; saving adds them, once.
TEST_F(ReserveRequirementsTest, SavingAddsTheMissingServiceRowsWithTheOwnersShape) {
    m_db.Execute("INSERT INTO AreaRegionReserveShape (ID, ShapeName, ShapeFile) VALUES (5, 'Peak', 'Shape_Peak.dat')");
    std::vector<PanelMessage> messages;
    for (const OwnerCase& o : kOwners) {
        SCOPED_TRACE(o.table);
        // Shape 5 differs from the default 1 set before, so the service rows added later show
        // where their shape came from.
        m_db.Execute(std::string("UPDATE ") + o.table + " SET ShapeAdderID = 5 WHERE " + o.key + " = ?1", {o.id});
        ReserveRequirements panel(o.owner);
        ASSERT_TRUE(panel.Load(m_db, o.id));
        // The text ends inside its WHERE clause so that a further condition can be appended below.
        const std::string rows = "SELECT COUNT(*) FROM AreaRegionAS WHERE Type = " +
                                 std::to_string(static_cast<int>(o.owner)) + " AND ID = " + std::to_string(o.id);
        EXPECT_EQ(Count(rows), 0);
        EXPECT_EQ(panel.total.shape, "Peak");
        for (const ServiceBoxes& s : panel.services) EXPECT_EQ(s.shape, "Peak");
        panel.SaveServices(m_db, messages);
        EXPECT_EQ(Count(rows), 6);
        // The six new rows carry the owner's shape 5, not the default 1.
        EXPECT_EQ(Count(rows + " AND ShapeAdderID = 5"), 6);
        // Loading and saving again adds nothing.
        ASSERT_TRUE(panel.Load(m_db, o.id));
        panel.SaveServices(m_db, messages);
        EXPECT_EQ(Count(rows), 6);
    }
    // An owner with three of the six rows gets none added: a service
    // without its row keeps what its boxes showed, no other owner's values
    // show in them, and its statements change nothing.
    m_db.Execute("DELETE FROM AreaRegionAS WHERE Type = 2 AND ASType > 3");
    // Rows of another owner kind get a value that would be noticed if the region's panel read them
    // by mistake.
    m_db.Execute("UPDATE AreaRegionAS SET MWReserve = 33 WHERE Type = 1");
    ReserveRequirements region(ReserveOwner::Region);
    ASSERT_TRUE(region.Load(m_db, 2));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE Type = 2 AND ID = 2"), 3);
    // Index 4 is ASType 5, whose row was just deleted, so the box keeps its "0" and does not show
    // the 33.
    EXPECT_EQ(region.services[4].mw, "0");
    region.services[4].mw = "44";
    // The save updates by key and matches no row for this service, so the 44 is stored nowhere.
    region.SaveServices(m_db, messages);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE Type = 2 AND ID = 2"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE MWReserve = 44"), 0);
    // One list for the total box and one for each of the six services.
    EXPECT_EQ(region.shapeLists.size(), 7u);
    EXPECT_EQ(region.shapeLists[3], (std::vector<std::string>{"None", "Peak"}));
    // An owner id that is not in the table makes the load return false.
    EXPECT_FALSE(ReserveRequirements(ReserveOwner::Region).Load(m_db, 99));
}

TEST_F(ReserveRequirementsTest, PercentChecksInEachEditorsOrder) {
    struct Row {
        const char* text;
        bool ok;
    };
    // Both limits are allowed, 100.5 and -1 fall outside, and an empty box does not count as 0.
    for (const Row& r : {Row{"0", true}, Row{"100", true}, Row{"100.5", false}, Row{"-1", false}, Row{"", false}}) {
        SCOPED_TRACE(r.text);
        ReserveRequirements p(ReserveOwner::Region);
        FillGood(p);
        p.services[1].generation = r.text;
        EXPECT_EQ(p.Check().empty(), r.ok);
        if (!r.ok) {
            EXPECT_EQ(p.Check(), "Please set a number between 0 and 100 for AS load following down generation percent!");
        }
    }
    ReserveRequirements region(ReserveOwner::Region), combined(ReserveOwner::Combined), area(ReserveOwner::LoadArea);
    // With all boxes empty, the first complaint shows where a panel's check begins.
    for (ReserveRequirements* p : {&region, &combined, &area}) {
        p->total = {};
        for (ServiceBoxes& s : p->services) s = {};
    }
    EXPECT_EQ(region.Check(), "Please set a number between 0 and 100 for generation percent!");
    EXPECT_EQ(combined.Check(), "Please set a number between 0 and 100 for base load percent!");
    // The load area panel starts directly with the services: its empty total boxes raise no
    // complaint here.
    EXPECT_EQ(area.Check(), "Please set a number between 0 and 100 for AS regulation down base load percent!");
    FillGood(region);
    region.total.spin = "101";
    EXPECT_EQ(region.Check(), "Please set a number between 0 and 100 for spinning reserve!");
    // The spinning reserve is still 101, yet the reserve percent is now the one reported, so it is
    // checked first.
    region.total.reserve = "x";
    EXPECT_EQ(region.Check(), "Please set a number between 0 and 100 for reserve percent!");
}

TEST_F(ReserveRequirementsTest, SaveWritesFractionsFlagsAndShapes) {
    m_db.Execute("INSERT INTO AreaRegionReserveShape (ID, ShapeName, ShapeFile) VALUES (5, 'Peak', 'Shape_Peak.dat')");
    ReserveRequirements p(ReserveOwner::Region);
    ASSERT_TRUE(p.Load(m_db, 1));
    FillGood(p);
    p.total.baseLoad = "10";
    // A unit typed after the number is dropped, so this is stored as 12.5; the "abc" below has no
    // leading number and is stored as 0.
    p.total.mw = "12.5MW";
    p.total.commit = false;
    p.total.largestUnit = true;
    // An unreadable multiplier is reported and the stored one kept, while the shape chosen beside
    // it is still saved.
    p.total.shapeMultiplier = "x";
    p.total.shape = "Peak";
    p.services[0].mw = "abc";
    // A shape name that is not in the table is saved as id 1.
    p.services[0].shape = "Gone";
    p.services[3].shape = "Peak";
    p.services[3].shapeMultiplier = "2.5";
    p.services[3].enforce = true;
    p.services[5].shapeMultiplier = "";
    // Check passes although several boxes hold unusable text, because it does not judge MW values,
    // shape names or multipliers.
    ASSERT_EQ(p.Check(), "");
    // These values are set after the load, so the test can tell a column that was written from one
    // left alone: ReserveSelect has to turn from 3 to 0, and the multiplier has to stay 4.
    m_db.Execute("UPDATE Region SET ReserveSelect = 3, ShapeAdderMultiplier = 4 WHERE RegionID = 1");
    std::vector<PanelMessage> messages;
    // The messages follow the order of the saves, the total shape before the services.
    p.SaveOwnerColumns(m_db);
    p.SaveTotalShape(m_db, messages);
    p.SaveServices(m_db, messages);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Invalid Shape Adder Multiplier!");
    EXPECT_EQ(messages[0].title, "Reserve shape check");
    EXPECT_EQ(messages[1].text, "Invalid AS load following up Shape Adder Multiplier!");
    // The typed percentage is divided by 100: "10" is stored as 0.1.
    EXPECT_DOUBLE_EQ(m_db.Scalar("SELECT BaseLoadPercent FROM Region WHERE RegionID = 1").AsDouble(), 0.1);
    EXPECT_DOUBLE_EQ(m_db.Scalar("SELECT MWReserve FROM Region WHERE RegionID = 1").AsDouble(), 12.5);
    EXPECT_EQ(Count("SELECT ReserveSelect FROM Region WHERE RegionID = 1"), 0);
    EXPECT_EQ(Count("SELECT IfApplyUC FROM Region WHERE RegionID = 1"), 0);
    // True is tested as not zero, so the check does not depend on which number the database uses
    // for it.
    EXPECT_NE(Count("SELECT LargestOnLineUnit FROM Region WHERE RegionID = 1"), 0);
    EXPECT_EQ(Count("SELECT ShapeAdderMultiplier FROM Region WHERE RegionID = 1"), 4);
    EXPECT_EQ(Count("SELECT ShapeAdderID FROM Region WHERE RegionID = 1"), 5);
    EXPECT_EQ(Count("SELECT MWReserve FROM AreaRegionAS WHERE Type = 2 AND ID = 1 AND ASType = 1"), 0);
    EXPECT_EQ(Count("SELECT ShapeAdderID FROM AreaRegionAS WHERE Type = 2 AND ID = 1 AND ASType = 1"), 1);
    // Index 3 of the services is ASType 4, which got the shape Peak with id 5.
    EXPECT_EQ(Count("SELECT ShapeAdderID FROM AreaRegionAS WHERE Type = 2 AND ID = 1 AND ASType = 4"), 5);
    EXPECT_NE(Count("SELECT EnforceReserve FROM AreaRegionAS WHERE Type = 2 AND ID = 1 AND ASType = 4"), 0);
    EXPECT_DOUBLE_EQ(
        m_db.Scalar("SELECT ShapeAdderMultiplier FROM AreaRegionAS WHERE Type = 2 AND ID = 1 AND ASType = 4").AsDouble(),
        2.5);
    // The other region's rows are untouched; loading again shows what was saved.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE Type = 2 AND ID = 2"), 0);
    ReserveRequirements again(ReserveOwner::Region);
    ASSERT_TRUE(again.Load(m_db, 1));
    EXPECT_EQ(again.total.baseLoad, "10");
    EXPECT_EQ(again.services[3].shape, "Peak");
    // The unknown shape "Gone" was saved as id 1, which is shown as "None".
    EXPECT_EQ(again.services[0].shape, "None");
    // The combined zone has no ReserveSelect; its save works on its own key.
    ReserveRequirements c(ReserveOwner::Combined);
    ASSERT_TRUE(c.Load(m_db, 7));
    FillGood(c);
    c.SaveOwnerColumns(m_db);
    // The 50 from FillGood is stored as the fraction 0.5.
    EXPECT_DOUBLE_EQ(m_db.Scalar("SELECT SpinPortion FROM CombinedAreaRegion WHERE CombinedAreaRegionID = 7").AsDouble(),
                     0.5);
}

TEST_F(ReserveRequirementsTest, ShapeIdRule) {
    // An empty or unknown name falls back to id 1.
    EXPECT_EQ(ReserveRequirements::ShapeId(m_db, ""), 1);
    EXPECT_EQ(ReserveRequirements::ShapeId(m_db, "Unknown"), 1);
    // The doubled quote is SQL for a single one; the lookup must find the name by its plain form,
    // It's.
    m_db.Execute("INSERT INTO AreaRegionReserveShape (ID, ShapeName, ShapeFile) VALUES (9, 'It''s', 'x.dat')");
    EXPECT_EQ(ReserveRequirements::ShapeId(m_db, "It's"), 9);
    m_db.Execute("DELETE FROM AreaRegionReserveShape");
    // Id 1 is a fixed fallback, as it is returned even when the shape table has no rows.
    EXPECT_EQ(ReserveRequirements::ShapeId(m_db, "None"), 1);
}

TEST_F(ReserveRequirementsTest, NewShapeWritesTheRowTheBoxesAndTheFile) {
    ReserveRequirements p(ReserveOwner::Region);
    ASSERT_TRUE(p.Load(m_db, 1));
    // An empty name gives no message, just as success does, so an empty result alone does not
    // prove that a shape was made.
    EXPECT_TRUE(p.NewShape(m_db, m_folder.string(), 2, "").empty());
    // Box numbers count the total box as 0, so box 2 is the service at index 1.
    ASSERT_TRUE(p.NewShape(m_db, m_folder.string(), 2, "Peak").empty());
    EXPECT_EQ(Text("SELECT ShapeFile FROM AreaRegionReserveShape WHERE ShapeName = 'Peak'"), "Shape_Peak.dat");
    EXPECT_EQ(p.services[1].shape, "Peak");
    EXPECT_EQ(p.shapeLists[0].back(), "None");  // a service's New leaves the total box alone
    for (int b = 1; b <= 6; ++b) EXPECT_EQ(p.shapeLists[b].back(), "Peak");

    // Binary mode keeps the carriage returns, which are part of the format checked below.
    std::ifstream in(m_folder / "Shape_Peak.dat", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    std::vector<std::string> lines;
    // Splits the text at the line ends. The last line needs its own line end too, or the search
    // fails and the test stops.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // Two lines for each of 366 days give 732; February 29 is included.
    ASSERT_EQ(lines.size(), 732u);
    for (const std::string& l : lines) ASSERT_EQ(l.size(), 80u);
    // The line starts with month and day, and the seventh character is 1 or 2 for the first or
    // second line of that day. Columns 20 to 79 hold the values, all zero for a region.
    EXPECT_EQ(lines[0].substr(0, 20), "0101081             ");
    EXPECT_EQ(lines[0].substr(20), std::string(60, '0'));
    // February 29 is day 60, so 59 days come before it and its lines are at index 2 * 59 = 118 and
    // 119.
    EXPECT_EQ(lines[118].substr(0, 7), "0229081");
    EXPECT_EQ(lines[119].substr(0, 7), "0229082");
    EXPECT_EQ(lines[731].substr(0, 7), "1231082");

    // Creating the same shape a second time is refused with a message.
    EXPECT_EQ(p.NewShape(m_db, m_folder.string(), 2, "Peak")[0].text, "Shape File already exists");
    // A total "New" reaches all seven boxes; the combined zone's holds 10 MW.
    ReserveRequirements c(ReserveOwner::Combined);
    ASSERT_TRUE(c.Load(m_db, 7));
    ASSERT_TRUE(c.NewShape(m_db, m_folder.string(), 0, "Base").empty());
    for (const auto& list : c.shapeLists) EXPECT_EQ(list.back(), "Base");
    EXPECT_EQ(c.total.shape, "Base");
    std::ifstream base(m_folder / "Shape_Base.dat", std::ios::binary);
    std::string first;
    // The line keeps its carriage return here, which does no harm because only columns 20 to 29
    // are compared.
    std::getline(base, first);
    // Values are five digits wide, so these ten characters are the first two, 00010 and 00010.
    EXPECT_EQ(first.substr(20, 10), "0001000010");
    // Names that would leave the case folder or overflow ShapeFile.
    const long long before = Count("SELECT COUNT(*) FROM AreaRegionReserveShape");
    // The last name has 41 characters, one more than allowed. At 40 the file name "Shape_" + name
    // + ".dat" comes to 6 + 40 + 4 = 50 characters.
    for (const char* bad : {"a/b", "a\\b", "..", "x\ty", "0123456789012345678901234567890123456789X"})
        EXPECT_FALSE(c.NewShape(m_db, m_folder.string(), 1, bad).empty()) << bad;
    // A refused name must not leave a row behind in the shape table.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionReserveShape"), before);
    EXPECT_TRUE(ShapeNameProblem(std::string(40, 'a')).empty());
}

// The number is read from the longest usable start of the text: "-3e2x" gives -3 * 100 = -300, and
// "7e" gives 7 because an exponent without digits is ignored. Text that does not begin with a
// number, "inf" included, gives 0.
TEST(ReserveNumbers, LeadingNumberAndPercentText) {
    EXPECT_DOUBLE_EQ(LeadingNumber("abc"), 0.0);
    EXPECT_DOUBLE_EQ(LeadingNumber(" 12.5MW"), 12.5);
    EXPECT_DOUBLE_EQ(LeadingNumber("-3e2x"), -300.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("7e"), 7.0);
    EXPECT_DOUBLE_EQ(LeadingNumber("inf"), 0.0);
    // The single 0.1 is slightly more than 0.1 when widened to double, so the percentage has to be
    // rounded to come out as "10".
    EXPECT_EQ(PercentText(0.1f), "10");
    EXPECT_EQ(PercentText(1.0), "100");
}

// A shape multiplier is kept as the single-precision number typed: its
// decimal value, not the float's binary expansion.
TEST_F(ReserveRequirementsTest, ShapeMultipliersAreStoredAsTheSinglesDecimalValue) {
    // Pairs the typed text with the exact double expected in the table; outer blanks, exponents
    // and negative values are accepted.
    const struct {
        const char* typed;
        double stored;
    } cases[] = {{"1.1", 1.1}, {" 0.3 ", 0.3}, {"33.3", 33.3}, {"1e-1", 0.1}, {"-7.7", -7.7}};
    for (const OwnerCase& o : kOwners) {
        if (o.owner == ReserveOwner::LoadArea) continue;  // the load area editor saves its own total block
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(o.table) + " " + c.typed);
            ReserveRequirements p(o.owner);
            // A new panel is loaded for each value. The first save adds the owner's service rows
            // and the later ones update them.
            ASSERT_TRUE(p.Load(m_db, o.id));
            FillGood(p);
            p.total.shapeMultiplier = c.typed;
            for (ServiceBoxes& s : p.services) s.shapeMultiplier = c.typed;
            std::vector<PanelMessage> messages;
            p.SaveTotalShape(m_db, messages);
            p.SaveServices(m_db, messages);
            EXPECT_TRUE(messages.empty());
            // The comparison is exact on purpose: 1.1 widened from single precision would be about
            // 1.10000002 and fail.
            EXPECT_EQ(m_db.Scalar(std::string("SELECT ShapeAdderMultiplier FROM ") + o.table + " WHERE " + o.key +
                                  " = ?1", {o.id})
                          .AsDouble(),
                      c.stored);
            // The same exact match is made inside the database for the services, and all six rows
            // have to meet it.
            EXPECT_EQ(Count("SELECT COUNT(*) FROM AreaRegionAS WHERE Type = " +
                            std::to_string(static_cast<int>(o.owner)) + " AND ID = " + std::to_string(o.id) +
                            " AND ShapeAdderMultiplier = " + NumberText(c.stored)),
                      6);
        }
    }
}

}  // namespace
