// The hydro unit editor on a small built case: dispatch modes, the monthly
// grid of seven types, new curves with their template file, region weights
// and the save in one level.
#include <filesystem>
#include <fstream>

#include "app/core/shell/AppContext.h"
#include "app/core/units/HydroUnitEditor.h"
#include "app/core/units/UnitRows.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

// Stores one unit and hands its key to the editor through CurrentGenerator[0]. The tests then
// compare the editor's fields with the rows in the database, both while its transaction is open
// and after Ok, Cancel or destruction.
class HydroEditor : public tq::test::UnitsCase {
protected:
    void SetUp() override {
        UnitsCase::SetUp();
        m_context.CasePath = m_case->Folder();
        m_key = AddUnit(Db(), m_prompt, {"Dam", "1", 102, 2})->key;
        // Starting with no schedule rows means that the rows counted in the tests were made by the
        // editor itself.
        Db().Execute("DELETE FROM MonthlyVariableSchedule");
        m_context.CurrentGenerator[0] = m_key;
    }
    // Takes the stored DataTypeID, not the grid's list index: Select(6) makes a row that is found
    // here under type 10.
    long long Schedules(int type) {
        return Count("SELECT COUNT(*) FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1 AND DataTypeID = ?2",
                     {m_key, type});
    }
    long long m_key = 0;
};

TEST_F(HydroEditor, OpeningMakesOnlyTheFirstTypesRowAndCancelRemovesIt) {
    {
        HydroUnitEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        // The option index is ScheduleMode less one, so 2 loads as 1. In this mode the monthly
        // grid can be used and the curve controls cannot.
        EXPECT_EQ(e.f.mode, 1);  // ScheduleMode 2: Peak Shaving
        EXPECT_FALSE(e.CurveControlsEnabled());
        EXPECT_TRUE(e.GridControlsEnabled());
        // Load makes the missing row for the type shown first. The total of 1 on the next line
        // proves that the other six types got none.
        EXPECT_EQ(Schedules(1), 1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule"), 1);
        e.Cancel();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule"), 0);
    EXPECT_EQ(Db().TransDepth(), 0);
    // The close box (destruction) rolls back as well.
    {
        HydroUnitEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        // Selecting another type adds its row too, so the rollback in the destructor has more than
        // the opening row to remove.
        e.Schedules().Select(6);
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MonthlyVariableSchedule"), 0);
    EXPECT_EQ(Db().TransDepth(), 0);
}

TEST_F(HydroEditor, ModeZeroChoosesNoOptionAndOkKeepsIt) {
    Db().Execute("UPDATE Hydro SET ScheduleMode = 0 WHERE GeneratorKey = ?1", {m_key});
    HydroUnitEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    // The same shift by one turns ScheduleMode 0 into -1, no option chosen, and Ok writes it back
    // as 0. With no option chosen, neither the curve nor the grid controls are locked.
    EXPECT_EQ(e.f.mode, -1);
    EXPECT_TRUE(e.CurveControlsEnabled());
    EXPECT_TRUE(e.GridControlsEnabled());
    ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(m_prompt.Messages());
    EXPECT_EQ(Count("SELECT ScheduleMode FROM Hydro WHERE GeneratorKey = ?1", {m_key}), 0);
    EXPECT_EQ(Db().TransDepth(), 0);
    EXPECT_EQ(Schedules(1), 1);  // committed with the rest
}

// An empty long ID or long name is stored as "NA" also when it was left as
// loaded from a Null or an empty text; a typed one as typed.
TEST_F(HydroEditor, EmptyLongIdAndLongNameAreStoredAsNA) {
    const struct {
        tq::db::Value stored;
        const char* typed;  // nullptr: left as loaded
        const char* expected;
    } cases[] = {{tq::db::Value(), nullptr, "NA"},
                 {tq::db::Value(std::string()), nullptr, "NA"},
                 {tq::db::Value(std::string("L1")), nullptr, "L1"},
                 {tq::db::Value(std::string("L1")), "", "NA"},
                 {tq::db::Value(), "L2", "L2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // One unit goes through all the cases, so both columns are set again here before a new
        // editor loads them; ?1 is bound once and used for both.
        Db().Execute("UPDATE Generator SET LongID = ?1, LongName = ?1 WHERE GeneratorKey = ?2", {c.stored, m_key});
        HydroUnitEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        // An empty string is still a non-null pointer, so "" counts as typed and clears the
        // fields, while nullptr leaves them as loaded.
        if (c.typed) e.f.longId = e.f.longName = c.typed;
        ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(m_prompt.Messages());
        EXPECT_EQ(Text("SELECT LongID || '/' || LongName FROM Generator WHERE GeneratorKey = ?1", {m_key}),
                  std::string(c.expected) + "/" + c.expected);
    }
}

TEST_F(HydroEditor, GridLimitsOfTheHydroTypes) {
    HydroUnitEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    ASSERT_EQ(e.Schedules().Types().size(), 7u);
    e.Schedules().Select(6);
    EXPECT_EQ(Schedules(10), 1);  // P Factor
    // The type is an index into the list of seven. The upper limits warn but do not refuse: 1.5 is
    // over 1 and is still stored, as is 1000001. A 0 for the P value gives a message and stores
    // nothing, and a text of eight characters is dropped without a message.
    struct Case {
        int type;
        const char* answer;
        const char* message;  // "" none
        const char* stored;
    } cases[] = {
        {6, "1.5", "Input value exceed the predefined monthly P value limit 1!", "1.5"},
        {6, "0", "Cost cannot be negative!", ""},
        {4, "1000001", "Input value exceed the predefined monthly energy limit 1000000!", "1000001"},
        {4, "12345678", "", ""},  // longer than 7: ignored
        {5, "3", "", "3"},      // KLoadFollowing has no limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        e.Schedules().Select(c.type);
        // Comes after Select, which makes the row if it is missing. Without the reset, the 1000001
        // stored by one case of type 4 would still be there for the next, whose answer must store
        // nothing.
        Db().Execute("UPDATE MonthlyVariableSchedule SET V1 = NULL WHERE GeneratorKey = ?1", {m_key});
        // With the earlier messages gone, an empty list means that this case showed none.
        m_prompt.ClearShown();
        m_prompt.QueueText(std::string(c.answer));
        e.Schedules().DoubleClick(0, 1, "Unit: 'Dam'");
        const auto shown = m_prompt.Messages();
        EXPECT_EQ(shown.empty() ? std::string() : shown.back(), c.message);
        // Schedule rows are stored under the DataTypeID, so the list index is translated through
        // the same type table before the query.
        const int id = HydroScheduleTypes()[static_cast<std::size_t>(c.type)].dataTypeId;
        // COALESCE turns a Null into empty text, which lets "nothing stored" be compared like the
        // other expected values.
        EXPECT_EQ(Text("SELECT COALESCE(V1, '') FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1 AND "
                       "DataTypeID = ?2",
                       {m_key, id}),
                  c.stored);
    }
}

TEST_F(HydroEditor, NewCurveWritesItsTemplateAndCancelKeepsOnlyTheFile) {
    const std::filesystem::path file = std::filesystem::path(m_case->Folder()) / "Curve_Spring.dat";
    {
        HydroUnitEditor e(m_context, m_prompt);
        ASSERT_TRUE(e.Load());
        m_prompt.QueueText(std::string("Spring"));
        ASSERT_TRUE(e.NewCurve()) << ::testing::PrintToString(m_prompt.Messages());
        // The first curve in an empty table gets ID 2, unlike the shapes, which start at 1.
        EXPECT_EQ(Text("SELECT CurveID || '/' || CurveFile FROM HydroCurve WHERE CurveName = 'Spring'"),
                  "2/Curve_Spring.dat");
        ASSERT_EQ(e.curves.size(), 1u);
        // A taken name, and names that would leave the case folder.
        m_prompt.QueueText(std::string("Spring"));
        EXPECT_FALSE(e.NewCurve());
        EXPECT_EQ(m_prompt.Messages().back(), "Curve File already exists");
        for (const char* bad : {"../x", "a/b", "c\\d"}) {
            m_prompt.QueueText(std::string(bad));
            EXPECT_FALSE(e.NewCurve()) << bad;
        }
        // The taken name and the three bad names added no row; "Spring" is still the one curve.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM HydroCurve"), 1);
        const auto members = e.EditCurveMembers();
        EXPECT_FALSE(members);  // the unit's curve (0) is not listed, so none is selected
        // f.curve is a position in the curves list. Index 0 is "Spring", whose CurveID 2 appears
        // in the second member.
        e.f.curve = 0;
        const auto chosen = e.EditCurveMembers();
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->at(1).second, "2");
        EXPECT_EQ(chosen->at(2).second, file.string());
        EXPECT_EQ(chosen->at(3).second, "2");
        e.Cancel();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM HydroCurve"), 0);
    // The rollback covers the database alone; the template was written when the curve was made and
    // stays on disk.
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // Two lines a day for 366 days. The template is laid out for a leap year.
    ASSERT_EQ(lines.size(), 732u);
    for (const std::string& l : lines) ASSERT_EQ(l.size(), 80u) << l;
    std::string zeros;
    for (int i = 0; i < 12; ++i) zeros += "00000";
    // The parts add up to the fixed width: 6 + 1 + 13 + 60 = 80 characters, the last 60 being
    // twelve hourly fields of five zeros.
    EXPECT_EQ(lines.front(), "010104" "1" + std::string(13, ' ') + zeros);
    EXPECT_EQ(lines.back().substr(0, 7), "1231042");
    // January and February have 31 + 28 = 59 days before the 29th, so its first half-day line is
    // at index 2 * 59 = 118, counted from 0.
    EXPECT_EQ(lines[2 * 59].substr(0, 7), "0229041");
}

TEST_F(HydroEditor, NewCurveTakesTheNextIdAfterTheLast) {
    Db().Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (7, 'Old', 'Curve_Old.dat')");
    HydroUnitEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    m_prompt.QueueText(std::string("New"));
    ASSERT_TRUE(e.NewCurve());
    // The new ID is one more than the stored 7; the unused numbers below it are not filled.
    EXPECT_EQ(Count("SELECT CurveID FROM HydroCurve WHERE CurveName = 'New'"), 8);
}

TEST_F(HydroEditor, RegionWeightsAreSavedAndUnknownRegionsDropped) {
    // Region 2 exists and region 77 does not, so Load must list the first and leave out the
    // second.
    Db().Execute("INSERT INTO HydroSchedRegion (GeneratorKey, RegionID, Weight) VALUES (?1, 2, 0.25), (?1, 77, 1)",
                 {m_key});
    HydroUnitEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    ASSERT_EQ(e.f.regionWeights.size(), 1u);
    EXPECT_EQ(e.f.regionWeights[0].first, "SOUTH");
    // AddRegion takes an index into the regions list. Starting at -1 lets the assertion stop the
    // test if NORTH is not found.
    int north = -1;
    for (std::size_t i = 0; i < e.regions.size(); ++i)
        if (e.regions[i].second == "NORTH") north = static_cast<int>(i);
    ASSERT_GE(north, 0);
    EXPECT_FALSE(e.AddRegion(north, ""));
    EXPECT_EQ(m_prompt.Messages().back(), "Please provide the weight value of selected region.");
    // The blanks around the number are trimmed before it is kept, as the pair checked below shows.
    EXPECT_TRUE(e.AddRegion(north, " 0.5 "));
    // The list is sorted by region name.
    ASSERT_EQ(e.f.regionWeights.size(), 2u);
    EXPECT_EQ(e.f.regionWeights[0], (std::pair<std::string, std::string>{"NORTH", "0.5"}));
    // A region may be listed once; a second entry is refused even with a different weight.
    EXPECT_FALSE(e.AddRegion(north, "1"));
    EXPECT_EQ(m_prompt.Messages().back(), "The selected region is already existing in the table.");
    m_prompt.QueueText(std::string("-1"));
    // Row 1 is SOUTH now, because NORTH was sorted in ahead of it. The refused -1 leaves the row
    // to be edited again below.
    e.EditRegionWeight(1);
    EXPECT_EQ(m_prompt.Messages().back(), "Please input positive value.");
    m_prompt.QueueText(std::string("0.75"));
    e.EditRegionWeight(1);
    ASSERT_TRUE(e.Ok()) << ::testing::PrintToString(m_prompt.Messages());
    // The save turns the region names back into IDs and replaces the old rows: SOUTH goes from
    // 0.25 to 0.75 and the row for region 77 is gone.
    EXPECT_EQ(Text("SELECT group_concat(RegionID || '=' || Weight, ' ') FROM HydroSchedRegion WHERE GeneratorKey = ?1",
                   {m_key}),
              "1=0.5 2=0.75");
    EXPECT_EQ(m_context.CurrentGenerator[14].AsText(), "A1");
    EXPECT_EQ(m_context.CurrentGenerator[15].AsText(), "NORTH");
}

TEST_F(HydroEditor, SaveChecksAndAreaWithoutRegionKeepsTheDialogOpen) {
    HydroUnitEditor e(m_context, m_prompt);
    ASSERT_TRUE(e.Load());
    e.f.name = "Dam 2";
    e.f.mode = 0;
    // This bad multiplier is part of the good fields on purpose: it brings a message but does not
    // stop the save, unlike the values in the cases below.
    e.f.multiplier = "x";
    e.f.longId = "";
    const HydroFields good = e.f;
    struct Case {
        void (*change)(HydroFields&);
        const char* message;
    } cases[] = {
        {[](HydroFields& f) { f.name.clear(); }, "GerneratorName cannot be blank!"},
        {[](HydroFields& f) { f.bus = "999"; }, "BusID is not valid!"},
        {[](HydroFields& f) { f.unitId.clear(); }, "GerneratorID cannot be blank!"},
        {[](HydroFields& f) { f.longName = std::string(255, 'n'); },
         "Generator Long Name should be less than 255 characters!"},
        {[](HydroFields& f) { f.initialDispatch = "a"; }, "InitialDispatch should be a number!"},
        {[](HydroFields& f) { f.initialDispatch.clear(); }, "InitialDispatch should be a number!"},
        {[](HydroFields& f) { f.retirement = OleDateTime(1940, 1, 1); },
         "Commission Date cannot be later than Retirement Date!"},
    };
    for (const Case& c : cases) {
        e.f = good;
        c.change(e.f);
        EXPECT_FALSE(e.Ok());
        // Each of these checks ends the save before the multiplier is looked at, otherwise the
        // message about "x" would be the last one.
        EXPECT_EQ(m_prompt.Messages().back(), c.message);
    }
    e.f = good;
    // An area whose region is gone: the general fields and the hydro data are
    // saved and committed, then the message; the dates and the region
    // weights are not saved, and the dialog stays open.
    Db().Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (9, 'Orphan', 99)");
    // The area was inserted while the editor was open, so the list has to be read again before its
    // index can be chosen.
    e.RefreshAreas();
    for (std::size_t i = 0; i < e.areas.size(); ++i)
        if (e.areas[i].second == "Orphan") e.f.area = static_cast<int>(i);
    e.f.retirement = OleDateTime(2061, 1, 1);
    ASSERT_TRUE(e.AddRegion(0, "0.5"));
    e.f.capacity = "";
    m_prompt.ClearShown();
    EXPECT_FALSE(e.Ok());
    // The whole list is compared to fix the order: the two number messages let the save go on, and
    // the failed region lookup then ends it.
    EXPECT_EQ(m_prompt.Messages(),
              (std::vector<std::string>{"Hydro Curve Multiplier should be a number!", "Hydro Capacity should be a number!",
                                        "Cannot find load areas and Region for the AreaID!"}));
    EXPECT_EQ(m_prompt.Shown().back().icon, MsgIcon::Information);
    EXPECT_EQ(m_prompt.Shown().back().title, "");  // the box has no title of its own
    EXPECT_EQ(Text("SELECT GeneratorName || '/' || LoadAreaID FROM Generator WHERE GeneratorKey = ?1", {m_key}),
              "Dam 2/9");
    EXPECT_EQ(Count("SELECT ScheduleMode FROM Hydro WHERE GeneratorKey = ?1", {m_key}), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Generator WHERE GeneratorKey = ?1 AND RetirementDate LIKE '2061%'", {m_key}),
              0);
    // The weight added above is held back together with the dates, since both come after the
    // region lookup.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM HydroSchedRegion WHERE GeneratorKey = ?1", {m_key}), 0);
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "Dam 2");
    EXPECT_EQ(Db().TransDepth(), 0);
    // The same editor saves again after the failed Ok. The good fields bring back the loaded area,
    // whose region exists, so this time it goes through.
    e.f = good;
    ASSERT_TRUE(e.Ok());
    EXPECT_EQ(m_prompt.Messages().back(), "Hydro Curve Multiplier should be a number!");
    EXPECT_EQ(Text("SELECT GeneratorName || '/' || LongID FROM Generator WHERE GeneratorKey = ?1", {m_key}), "Dam 2/NA");
    // Option 0 is stored as ScheduleMode 1, and the column holds 1.0 although "x" was typed.
    EXPECT_EQ(Text("SELECT ScheduleMode || '/' || Multiplier FROM Hydro WHERE GeneratorKey = ?1", {m_key}), "1/1.0");
    EXPECT_EQ(Db().TransDepth(), 0);
    e.Cancel();  // after the commit: nothing to undo, no failure
    EXPECT_EQ(Text("SELECT GeneratorName FROM Generator WHERE GeneratorKey = ?1", {m_key}), "Dam 2");
}

}  // namespace
