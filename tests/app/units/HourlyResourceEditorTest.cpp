// The hourly resource editor: new shapes with their zero file, the checks
// and the save in one level.
#include <filesystem>
#include <fstream>

#include "app/core/shell/AppContext.h"
#include "app/core/units/HourlyResourceEditor.h"
#include "app/core/units/UnitRows.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

// Gives the tests one stored unit and puts its key in CurrentGenerator[0]. The editor is built
// from the context and the prompt alone, so the context is how it learns which unit to load.
class HourlyEditor : public tq::test::UnitsCase {
protected:
    void SetUp() override {
        UnitsCase::SetUp();
        m_context.CasePath = m_case->Folder();
        m_key = AddUnit(Db(), m_prompt, {"Wind 1", "1", 102, 4})->key;
        m_context.CurrentGenerator[0] = m_key;
    }
    long long m_key = 0;
};

// The Shape rows belong to the editor's open transaction and go with Cancel, while the .dat file
// is written to disk at once and outlives it.
TEST_F(HourlyEditor, NewShapeWritesItsFileAndCancelKeepsOnlyTheFile) {
    const std::filesystem::path file = std::filesystem::path(m_case->Folder()) / "Shape_Gusty.dat";
    {
        HourlyResourceEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        m_prompt.QueueText(std::nullopt);  // Cancel: nothing
        EXPECT_FALSE(e.NewShape());
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Shape"), 0);
        m_prompt.QueueText(std::string("Gusty"));
        ASSERT_TRUE(e.NewShape()) << ::testing::PrintToString(m_prompt.Messages());
        // The table was empty, so the first shape gets ID 1; the file name is "Shape_" + name +
        // ".dat".
        EXPECT_EQ(Text("SELECT ShapeID || '/' || ShapeFile FROM Shape WHERE ShapeName = 'Gusty'"), "1/Shape_Gusty.dat");
        EXPECT_EQ(e.f.shape[0], -1);  // the lists keep the stored shapes
        // A shape chosen before "New Shape" gives way to the stored one.
        e.f.shape[0] = e.f.shape[1] = 0;
        m_prompt.QueueText(std::string("Calm"));
        ASSERT_TRUE(e.NewShape());
        EXPECT_EQ(e.f.shape[0], -1);
        EXPECT_EQ(e.f.shape[1], -1);
        m_prompt.QueueText(std::string("Gusty"));
        EXPECT_FALSE(e.NewShape());
        EXPECT_EQ(m_prompt.Messages().back(), "The shape File already exists. Please Input a new one.");
        // The name becomes part of a file name, so one with a path separator is refused before a
        // row is stored.
        for (const char* bad : {"../up", "x/y"}) {
            m_prompt.QueueText(std::string(bad));
            EXPECT_FALSE(e.NewShape()) << bad;
        }
        // The argument picks an entry of f.shape: 0 for commitment, 1 for dispatch. Storing "Calm"
        // set shape[1] to -1, so no shape is chosen and the result is empty.
        EXPECT_FALSE(e.EditShapeMembers(1));
        // The value is a position in the name-sorted list, not a ShapeID: "Calm" has ID 2 but
        // sorts ahead of "Gusty", which has ID 1.
        e.f.shape[1] = 1;  // "Gusty", after "Calm"
        const auto members = e.EditShapeMembers(1);
        ASSERT_TRUE(members);
        EXPECT_EQ(members->at(2).second, file.string());
        EXPECT_EQ(members->back(), (std::pair<std::string, std::string>{"setType", "1"}));
        // Names compare as written: another case is another shape.
        m_prompt.QueueText(std::string("GUSTY"));
        ASSERT_TRUE(e.NewShape()) << ::testing::PrintToString(m_prompt.Messages());
        // ID 3 follows "Gusty" (1) and "Calm" (2); the refused names in between used up no ID.
        EXPECT_EQ(Text("SELECT ShapeFile FROM Shape WHERE ShapeID = 3"), "Shape_GUSTY.dat");
        e.Cancel();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Shape"), 0);
    EXPECT_EQ(Db().TransDepth(), 0);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Binary mode keeps the line ends as written on any platform, so the '\r' is taken off by hand
    // before the lengths are checked.
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // 366 days of two half-day lines make 732, so the template has room for 29 February.
    ASSERT_EQ(lines.size(), 732u);
    for (const std::string& l : lines) {
        ASSERT_EQ(l.size(), 80u);
        // Twelve hourly fields of five characters fill columns 20 to 79, all of them zeros.
        ASSERT_EQ(l.substr(20), std::string(60, '0'));
    }
    EXPECT_EQ(lines.front().substr(0, 7), "0101041");
    EXPECT_EQ(lines.back().substr(0, 7), "1231042");
}

TEST_F(HourlyEditor, ChecksInOrderThenSavesTypeShapesAndNA) {
    Db().Execute("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (4, 'Flat', 'Shape_Flat.dat')");
    HourlyResourceEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    e.f.longId.clear();
    // The list index is saved plus one: index 1 becomes Type 2 in the row checked below.
    e.f.type = 1;  // "2-Wind"
    // "Flat" is the one shape listed, so index 0 stands for ShapeID 4, and 4 is what the save must
    // write.
    e.f.shape[0] = e.f.shape[1] = 0;
    e.f.multiplier[0] = "0.5";
    e.f.capacity = "80";
    // 254 characters is the longest name accepted; the first case below adds one more and is
    // refused.
    e.f.longName = std::string(254, 'n');
    const HourlyFields good = e.f;
    struct Case {
        void (*change)(HourlyFields&);
        const char* message;
    } cases[] = {
        {[](HourlyFields& f) { f.longName = std::string(255, 'n'); },
         "Generator Long Name should be less than 255 characters!"},
        {[](HourlyFields& f) { f.name.clear(); }, "GerneratorName is blank!"},
        {[](HourlyFields& f) { f.initialDispatch.clear(); }, "InitialDispatch should be a number!"},
        {[](HourlyFields& f) { f.multiplier[1].clear(); }, "Please assign a multiplier value for economic dispatch."},
        {[](HourlyFields& f) { f.shape[0] = -1; }, "Please assign a shape for unit commitment."},
        {[](HourlyFields& f) { f.capacity = "big"; }, "Capacity should be a number!"},
    };
    for (const Case& c : cases) {
        // Starting again from the good fields leaves one wrong value per case, so the last message
        // can come from that value alone.
        e.f = good;
        c.change(e.f);
        EXPECT_FALSE(e.Ok());
        EXPECT_EQ(m_prompt.Messages().back(), c.message);
    }
    // The refused attempts wrote nothing: the long name of 254 letters has not replaced "NA".
    EXPECT_EQ(Text("SELECT LongName FROM Generator WHERE GeneratorKey = ?1", {m_key}), "NA");
    e.f = good;
    ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(m_prompt.Messages());
    // The CAST drops the decimal part that a real number would show when joined as text; Capacity
    // has no CAST and reads "80.0".
    EXPECT_EQ(Text("SELECT Type || '/' || CommitmentShapeID || '/' || CAST(DispatchShapeID AS INTEGER) || '/' || "
                   "CommitmentMultiplier || '/' || Capacity FROM HourlyResource WHERE GeneratorKey = ?1",
                   {m_key}),
              "2/4/4/0.5/80.0");
    EXPECT_EQ(Text("SELECT LongID || '/' || length(LongName) FROM Generator WHERE GeneratorKey = ?1", {m_key}),
              "NA/254");
    EXPECT_EQ(Db().TransDepth(), 0);
    EXPECT_EQ(m_context.CurrentGenerator[15].AsText(), "NORTH");
}

// An area without a region: the general data and the shape data are saved
// and committed, the dates are not; the dialog stays open.
TEST_F(HourlyEditor, AreaWithoutRegionSavesAllButTheDates) {
    Db().Execute("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (4, 'Flat', 'Shape_Flat.dat')");
    // Region 99 does not exist, which makes the lookup of the area's region fail during the save.
    Db().Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (9, 'Orphan', 99)");
    HourlyResourceEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    e.RefreshAreas();
    // f.area is an index into the areas list, so the position of ID 9 has to be searched for.
    for (std::size_t i = 0; i < e.areas.size(); ++i)
        if (e.areas[i].first == 9) e.f.area = static_cast<int>(i);
    e.f.name = "Renamed";
    e.f.shape[0] = e.f.shape[1] = 0;
    e.f.multiplier[0] = e.f.multiplier[1] = "0.5";
    e.f.capacity = "75";
    // A year found nowhere else in the test, so LIKE '2061%' below shows whether the dates were
    // written.
    e.f.retirement = OleDateTime(2061, 1, 1);
    // False here means that the dialog stays open, not that nothing was saved.
    EXPECT_FALSE(e.Ok());
    EXPECT_EQ(m_prompt.Messages().back(), "Cannot find load areas and Region for the AreaID!");
    EXPECT_EQ(m_prompt.Shown().back().title, "Edit a Thermal");
    EXPECT_EQ(Db().TransDepth(), 0);  // committed: Cancel has nothing left to undo
    e.Cancel();
    EXPECT_EQ(Text("SELECT GeneratorName || '/' || LoadAreaID FROM Generator WHERE GeneratorKey = ?1", {m_key}),
              "Renamed/9");
    EXPECT_EQ(Text("SELECT CommitmentShapeID || '/' || Capacity FROM HourlyResource WHERE GeneratorKey = ?1", {m_key}),
              "4/75.0");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Generator WHERE GeneratorKey = ?1 AND RetirementDate LIKE '2061%'", {m_key}),
              0);
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "Renamed");
}

}  // namespace
