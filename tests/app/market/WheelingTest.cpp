#include "MarketFixture.h"

#include "app/core/market/GeneratorExempt.h"
#include "app/core/market/MonitoredWheelCharge.h"
#include "app/core/market/WheelingChargeEdit.h"
#include "app/schema/DatabaseDump.h"

#include <fstream>
#include <sstream>

using tq::app::MsgButtons;
using tq::app::MsgIcon;
using tq::app::MsgResult;
using tq::app::market::GeneratorExempt;
using tq::app::market::MonitoredWheelCharge;
using tq::app::market::WheelingBranch;
using tq::app::market::WheelingChargeEdit;

namespace tq::test {

// Areas N1 (buses 101-103) and N2 (104) in region North, S1 (201, 202) in
// South; branch 7 runs S1 -> N1, branch 8 N1 -> S1.
class WheelingTest : public MarketCase {
protected:
    void SetUp() override {
        MarketCase::SetUp();
        m_db.ExecuteScript(
            "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (7,201,101,'1',-1),(8,103,202,'2',-1);"
            "INSERT INTO WheelingCharge (ID, Name, Monitored) VALUES (1, 'W_A', 0), (2, 'W_B', -1);"
            "INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (1, 12, 1), (1, 22, 3),"
            "(2, 12, 1), (2, 21, 1);"
            "INSERT INTO Temporal_Data (Name, Type, Attribute, Hour, Value, ID) VALUES "
            "('W_A','WHEELING','FORWARD_TARIFF',1,2,1),('W_A','INTERFACE','X',1,2,1),('W_B','WHEELING','X',1,2,2);"
            "INSERT INTO WheelingExempt (ID, GeneratorKey, ExemptPercentage) VALUES (1, 5, 0.5), (2, 5, 0.5);");
    }
    static std::string Rows(const std::vector<WheelingBranch>& rows) {
        std::string s;
        for (const auto& r : rows) s += (s.empty() ? "" : " ") + std::to_string(r.branchId) + (r.forward ? "+" : "-");
        return s;
    }
};

TEST_F(WheelingTest, DerivationListsBothDirections) {
    WheelingChargeEdit a(m_db, m_prompt, "W_A", true);
    ASSERT_TRUE(a.Loaded());
    EXPECT_EQ(a.nameText, "_A");
    ASSERT_EQ(a.fromList.size(), 1u);
    EXPECT_EQ(a.fromList[0].name, "N1");
    EXPECT_EQ(a.fromList[0].assignedRegion, "North");
    EXPECT_EQ(Rows(a.Branches()), "8+ 7-");
    EXPECT_EQ(a.BranchLabel(), "Branches and directions for this wheeling charge: (Branch Number 2)");
    EXPECT_EQ(a.Branches()[0].fromName, "C");
    EXPECT_EQ(a.Branches()[0].ckt, "2");
    // Available lists hold what no side holds.
    EXPECT_EQ(a.areas.size(), 1u);
    EXPECT_EQ(a.regions.size(), 2u);

    // N1 on one side, its region on the other: inner branches both ways,
    // listed by the text of the from-bus ID.
    WheelingChargeEdit b(m_db, m_prompt, "W_B", true);
    EXPECT_EQ(Rows(b.Branches()), "1+ 1- 2+ 2- 4+ 3+ 3-");
    EXPECT_EQ(b.BranchLabel(), "Branches and directions for this wheeling charge: (Branch Number 7)");
    EXPECT_TRUE(m_prompt.Messages().empty());

    // Stored rows with N1 and its region North both on the from side: N1's
    // ties are found twice, listed once each, and the number counts every find
    // (N2 adds branch 5 once).
    m_db.ExecuteScript("INSERT INTO WheelingCharge (ID, Name, Monitored) VALUES (3, 'W_C', 0);"
                       "INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (3, 12, 1), (3, 11, 1),"
                       "(3, 22, 3);");
    WheelingChargeEdit c(m_db, m_prompt, "W_C", true);
    EXPECT_EQ(Rows(c.Branches()), "8+ 5+ 7-");
    EXPECT_EQ(c.BranchLabel(), "Branches and directions for this wheeling charge: (Branch Number 5)");
}

TEST_F(WheelingTest, LoadingChecks) {
    WheelingChargeEdit missing(m_db, m_prompt, "W_None", false);
    EXPECT_FALSE(missing.Loaded());
    EXPECT_EQ(LastMessage(), "Error has been detected in database!");

    m_db.Execute("INSERT INTO WheelingCharge (ID, Name) VALUES (3, 'W_New')");
    m_db.Execute("INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (3, 12, 99)");  // gone
    m_prompt.ClearShown();
    WheelingChargeEdit quiet(m_db, m_prompt, "W_New", false);
    EXPECT_TRUE(quiet.fromList.empty());
    EXPECT_EQ(quiet.areas.size(), 3u);
    EXPECT_EQ(quiet.regions.size(), 2u);
    EXPECT_TRUE(quiet.Branches().empty());
    EXPECT_TRUE(m_prompt.Messages().empty());
    WheelingChargeEdit warned(m_db, m_prompt, "W_New", true);
    EXPECT_EQ(LastMessage(), "The to areas/regions is not assigned!");
    warned.nameText.clear();
    EXPECT_FALSE(warned.UpdateBranches());
    EXPECT_EQ(LastMessage(), "The wheeling charge name is empty!");
}

TEST_F(WheelingTest, MovesBetweenTheLists) {
    m_db.Execute("INSERT INTO WheelingCharge (ID, Name) VALUES (3, 'W_New')");
    WheelingChargeEdit e(m_db, m_prompt, "W_New", false);
    // Areas are listed N1, N2, S1; regions North, South.
    e.areas[0].selected = e.areas[1].selected = true;
    ASSERT_TRUE(e.AddAreas(false));
    EXPECT_EQ(e.fromList.size(), 2u);
    EXPECT_EQ(e.areas.size(), 1u);

    e.regions[0].selected = true;  // North holds both areas of the from side
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(e.AddRegions(false));
    EXPECT_EQ(e.fromList.size(), 2u);
    // The question: Yes and No, its title, no icon.
    ASSERT_FALSE(m_prompt.Shown().empty());
    EXPECT_EQ(m_prompt.Shown().back().title, "Confirm delete");
    EXPECT_EQ(m_prompt.Shown().back().icon, MsgIcon::None);
    EXPECT_EQ(m_prompt.Shown().back().buttons, MsgButtons::YesNo);
    m_prompt.QueueAnswer(MsgResult::Yes);  // asked once for both areas
    ASSERT_TRUE(e.AddRegions(false));
    ASSERT_EQ(e.fromList.size(), 1u);
    EXPECT_TRUE(e.fromList[0].region);
    ASSERT_EQ(e.areas.size(), 3u);
    // The areas moved back take their places by name.
    EXPECT_EQ(e.areas[0].name + e.areas[1].name + e.areas[2].name, "N1N2S1");
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);

    // An area whose region is on that side already: the notice, no move.
    for (auto& a : e.areas) a.selected = a.name == "N2";
    EXPECT_FALSE(e.AddAreas(false));
    EXPECT_EQ(LastMessage(), "This area's region is alreaded added!");
    EXPECT_EQ(e.areas.size(), 3u);

    for (auto& a : e.areas) a.selected = a.name == "S1";
    ASSERT_TRUE(e.AddAreas(true));
    ASSERT_TRUE(e.UpdateBranches());
    EXPECT_EQ(Rows(e.Branches()), "8+ 5+ 7-");

    e.fromList[0].selected = true;
    e.RemoveAreas(false);  // a region entry stays
    EXPECT_EQ(e.fromList.size(), 1u);
    e.RemoveRegions(false);
    EXPECT_TRUE(e.fromList.empty());
    ASSERT_EQ(e.regions.size(), 2u);
    EXPECT_EQ(e.regions[0].name, "North");
}

TEST_F(WheelingTest, SaveWritesChargeDefinitionAndRename) {
    WheelingChargeEdit e(m_db, m_prompt, "W_A", false);
    // Another charge's name, also in other letters' case (the editor and the
    // charge's time series find a charge by its name, as the column compares):
    // refused before anything is written.
    for (const char* taken : {"_B", "_b"}) {
        e.nameText = taken;
        EXPECT_FALSE(e.Save()) << taken;
        EXPECT_FALSE(e.SaveFailed()) << taken;  // a refusal: the form stays open
        EXPECT_EQ(LastMessage(), "Wheeling charge name is not unique, please choose another one!");
        EXPECT_EQ(Text("SELECT Name FROM WheelingCharge WHERE ID = 1"), "W_A");
    }
    e.nameText = "_North";
    e.numbers[0] = "2";
    e.numbers[2] = "abc";
    EXPECT_FALSE(e.Save());
    EXPECT_TRUE(e.SaveFailed());  // an error: the form closes, nothing written
    EXPECT_EQ(Text("SELECT Name FROM WheelingCharge WHERE ID = 1"), "W_A");
    e.numbers[2] = " 12.5 ";
    e.dispatch = true;
    e.typeText = "Export";
    for (auto& r : e.regions) r.selected = r.name == "South";
    m_prompt.QueueAnswer(MsgResult::Yes);  // S1 goes back for its region
    ASSERT_TRUE(e.AddRegions(true));
    ASSERT_TRUE(e.Save());
    EXPECT_EQ(e.WheelingName(), "W_North");
    EXPECT_EQ(Text("SELECT Name || ',' || ForwardTariff || ',' || ForwardMW2 || ',' || Dispatch || ',' || Type || ',' || "
                   "Monitored FROM WheelingCharge WHERE ID = 1"),
              "W_North,2.0,12.5,-1,Export,0");
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Type || ':' || AreaRegionID) FROM WheelingChargeDefinition WHERE ID = 1"),
              "12:1,21:2");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data WHERE Name = 'W_North'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data WHERE Name = 'W_A' AND Type = 'INTERFACE'"), 1);

    WheelingChargeEdit again(m_db, m_prompt, "W_North", false);
    EXPECT_EQ(again.numbers[2], "12.5");
    EXPECT_EQ(again.typeText, "Export");
}

TEST_F(WheelingTest, MonitoringAddTicksAndDelete) {
    MonitoredWheelCharge form(m_db, m_prompt);
    ASSERT_EQ(form.items.size(), 2u);
    EXPECT_EQ(form.currentName, "W_A");
    EXPECT_EQ(form.items[0].fromText, "N1");
    EXPECT_EQ(form.items[0].toText, "S1");
    EXPECT_EQ(form.items[1].toText, "North");
    EXPECT_EQ(form.items[0].defined, "Yes");
    EXPECT_EQ(form.NumberLabel(), "Branch Number: 2");

    // A name is unique as the column compares: letter case does not count.
    for (const char* taken : {"B", "b"}) {
        m_prompt.QueueText(taken);
        EXPECT_FALSE(form.Add()) << taken;
        EXPECT_EQ(LastMessage(), "Wheeling charge name is not unique, please choose another one!");
    }
    m_prompt.QueueText("C");
    ASSERT_EQ(form.Add(), std::optional<std::string>("W_C"));
    EXPECT_EQ(Text("SELECT Monitored || Commitment || Dispatch || IfExempt || Type FROM WheelingCharge "
                   "WHERE Name = 'W_C'"),
              "-1-1-1-1Wheeling");
    // The new charge's item holds its name and tick alone until the list is filled again.
    ASSERT_EQ(form.items.size(), 3u);
    EXPECT_EQ(form.items[2].name, "W_C");
    EXPECT_TRUE(form.items[2].monitored);
    for (const std::string* cell : {&form.items[2].defined, &form.items[2].forwardTariff, &form.items[2].fromText,
                                    &form.items[2].branchCount, &form.items[2].type})
        EXPECT_EQ(*cell, "");
    form.FillChargeList();
    EXPECT_EQ(form.items[2].defined, "No");
    EXPECT_EQ(form.items[2].type, "Wheeling");
    EXPECT_EQ(form.GetNumAssignedBranches("W_B"), 2);
    EXPECT_EQ(form.GetNumAssignedBranches("W_C"), 0);

    // The ticks are what the engine reads ("Monitored <> 0").
    form.SetMonitored(0, true);
    form.SetMonitored(1, false);
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(Name) FROM (SELECT Name FROM WheelingCharge WHERE Monitored <> 0 ORDER BY ID)"),
              "W_A,W_C");
    EXPECT_EQ(Count("SELECT Monitored FROM WheelingCharge WHERE Name = 'W_A'"), -1);
    form.SetAllMonitored(false);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WheelingCharge WHERE Monitored <> 0"), 0);

    form.UpdateBranchNumbers();
    EXPECT_EQ(form.items[0].branchCount, "2");
    EXPECT_EQ(form.items[1].branchCount, "7");
    EXPECT_EQ(form.items[2].branchCount, "0");

    form.currentName = "W_B";
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(form.Delete());
    EXPECT_EQ(form.currentName, "W_A");
    {
        const auto& asked = m_prompt.Shown().back();
        EXPECT_EQ(asked.text, "Are you sure you want to delete [W_B]?");
        EXPECT_EQ(asked.buttons, MsgButtons::YesNo);
        EXPECT_EQ(asked.icon, MsgIcon::None);
        EXPECT_EQ(asked.title, "Confirm delete");
    }
    form.currentName = "W_A";
    m_prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(form.Delete());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WheelingCharge WHERE ID = 1"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WheelingChargeDefinition WHERE ID = 1"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WheelingExempt WHERE ID = 1"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data WHERE ID = 1"), 1);  // the INTERFACE row stays
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WheelingExempt WHERE ID = 2"), 1);
    EXPECT_EQ(form.currentName, "W_B");
}

// A refused tick change is told by the error's number, a blank and the
// description, without an icon; the flag stays as stored.
// The tariff cells show the single-precision tariffs as text: seven
// significant digits.
TEST_F(WheelingTest, MonitoringTariffsShownAsSingles) {
    struct Case {
        double stored;
        const char* shown;
    };
    for (const Case& c : {Case{0, "0"}, Case{2.5, "2.5"}, Case{0.123456789, "0.1234568"}, Case{12345.678, "12345.68"}}) {
        m_db.Execute("UPDATE WheelingCharge SET ForwardTariff = ?1, BackwardTariff = ?2 WHERE ID = 1",
                     {c.stored, -c.stored});
        MonitoredWheelCharge form(m_db, m_prompt);
        ASSERT_EQ(form.items.front().name, "W_A");
        EXPECT_EQ(form.items.front().forwardTariff, c.shown) << c.stored;
        EXPECT_EQ(form.items.front().backwardTariff, c.stored == 0 ? "0" : std::string("-") + c.shown) << c.stored;
    }
}

TEST_F(WheelingTest, RefusedTickChangeShowsNumberAndDescription) {
    MonitoredWheelCharge form(m_db, m_prompt);
    m_db.Execute("CREATE TRIGGER NoTick BEFORE UPDATE ON WheelingCharge BEGIN SELECT RAISE(ABORT, 'tick refused'); END");
    EXPECT_FALSE(form.ChangeTick(0, true));
    ASSERT_EQ(m_prompt.Shown().size(), 1u);
    const auto& m = m_prompt.Shown().back();
    EXPECT_EQ(m.icon, MsgIcon::None);
    const std::size_t blank = m.text.find(' ');
    ASSERT_NE(blank, std::string::npos) << m.text;
    EXPECT_GT(blank, 0u);
    EXPECT_EQ(m.text.find_first_not_of("-0123456789"), blank) << m.text;
    EXPECT_NE(m.text.find("tick refused"), std::string::npos) << m.text;
    EXPECT_EQ(Count("SELECT Monitored FROM WheelingCharge WHERE ID = 1"), 0);
    EXPECT_FALSE(form.items[0].monitored);
}

// A charge without a type shows "Wheeling" in the list and in the editor,
// which saves it; opening the list writes nothing.
// The charge list and the editor's area and region lists keep their rows in
// the order of the names' text without regard to letter case; a header
// click sorts ascending first, then alternately.
TEST_F(WheelingTest, ListsSortByNameWithoutRegardToCase) {
    m_db.ExecuteScript(
        "INSERT INTO WheelingCharge (ID, Name) VALUES (3, 'W_a'), (4, 'W_b'), (5, 'W_c');"
        "UPDATE LoadArea SET LoadAreaName = 'n2' WHERE LoadAreaID = 2;"
        "UPDATE Region SET RegionName = 'north' WHERE RegionID = 1;");
    const auto names = [](const MonitoredWheelCharge& list) {
        std::string s;
        for (const auto& i : list.items) s += (s.empty() ? "" : " ") + i.name;
        return s;
    };
    MonitoredWheelCharge list(m_db, m_prompt);
    EXPECT_EQ(names(list), "W_A W_a W_B W_b W_c");
    list.SortBy(0);
    EXPECT_EQ(names(list), "W_A W_a W_B W_b W_c");
    list.SortBy(0);
    EXPECT_EQ(names(list), "W_c W_B W_b W_A W_a");  // equal texts keep their order
    list.FillChargeList();  // a refill (after Edit) keeps the last click's order
    EXPECT_EQ(names(list), "W_c W_B W_b W_A W_a");

    WheelingChargeEdit edit(m_db, m_prompt, "W_c", false);
    ASSERT_TRUE(edit.Loaded());
    std::string areas, regions;
    for (const auto& e : edit.areas) areas += (areas.empty() ? "" : " ") + e.name;
    for (const auto& e : edit.regions) regions += (regions.empty() ? "" : " ") + e.name;
    EXPECT_EQ(areas, "N1 n2 S1");
    EXPECT_EQ(regions, "north South");
}

// The list shows a charge without a type as "Wheeling" and writes nothing;
// the editor shows an empty type box, and OK stores that text.
TEST_F(WheelingTest, ChargeWithoutTypeInTheListAndInTheEditor) {
    m_db.Execute("UPDATE WheelingCharge SET Type = NULL WHERE Name = 'W_B'");
    MonitoredWheelCharge form(m_db, m_prompt);
    ASSERT_EQ(form.items.size(), 2u);
    EXPECT_EQ(form.items[1].type, "Wheeling");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WheelingCharge WHERE Type IS NULL"), 1);
    WheelingChargeEdit editor(m_db, m_prompt, "W_B", false);
    EXPECT_EQ(editor.typeText, "");
    ASSERT_TRUE(editor.Save());
    EXPECT_FALSE(editor.SaveFailed());
    EXPECT_EQ(Text("SELECT Type FROM WheelingCharge WHERE Name = 'W_B'"), "");
}

TEST_F(WheelingTest, ExportMatchesTheGoldenFile) {
    MonitoredWheelCharge form(m_db, m_prompt);
    const std::string path = (m_folder / "Wheeling_Branches.csv").string();
    form.ExportTo(path);
    const auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_EQ(read(path), read(std::string(TQ_TEST_DATA_DIR) + "/Wheeling_Branches.csv"));
}

// OK without an edit writes back the numbers and flags as stored, digits a
// single-precision text would drop and an empty value included; an edited
// number is written as typed.
TEST_F(WheelingTest, SavedWithoutEditsKeepsEveryStoredValue) {
    m_db.ExecuteScript(
        "UPDATE WheelingCharge SET IfExempt = NULL, Commitment = NULL, ForwardTariff = 3582.8748, BackwardTariff = NULL, "
        "ForwardMW2 = 2.11399 WHERE ID = 1;"
        "UPDATE WheelingExempt SET ExemptPercentage = 0.123456789 WHERE ID = 1;"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID, PSSEMaxCap) "
        "VALUES (5, 'G5', 101, '1', 1, 1, 100);");
    const std::string before = schema::DumpDatabase(m_db);
    {
        WheelingChargeEdit e(m_db, m_prompt, "W_A", false);
        ASSERT_TRUE(e.Save());
        GeneratorExempt form(m_db, m_prompt, 1);
        ASSERT_TRUE(form.Save());
    }
    EXPECT_TRUE(schema::DumpDatabase(m_db) == before);
    {
        WheelingChargeEdit e(m_db, m_prompt, "W_A", false);
        e.numbers[6] = "7.5";  // ForwardMW3
        ASSERT_TRUE(e.Save());
    }
    EXPECT_EQ(Text("SELECT ForwardTariff || '|' || IFNULL(BackwardTariff, 'null') || '|' || ForwardMW2 || '|' || "
                   "ForwardMW3 FROM WheelingCharge WHERE ID = 1"),
              "3582.8748|null|2.11399|7.5");
}

TEST_F(WheelingTest, ExemptionPercentages) {
    m_db.ExecuteScript(
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID, PSSEMaxCap) "
        "VALUES (5,'G5',101,'1',1,1,100),(6,'G6',201,'1',2,3,50),(7,'G7',104,'1',9,2,10),(8,'g5',102,'1',1,1,20);");
    GeneratorExempt form(m_db, m_prompt, 1);
    ASSERT_EQ(form.grid.size(), 1u);
    EXPECT_EQ(form.grid[0].unitName, "G5");
    EXPECT_EQ(form.grid[0].percentage, "0.5");
    ASSERT_EQ(form.generators.size(), 2u);  // G5 is in the grid and hides g5 too
    EXPECT_EQ(form.generators[0].cells, (std::vector<std::string>{"G6", "6", "201", "E", "1", "50", "HY"}));
    ASSERT_EQ(form.RegionList()[1].name, "North");
    form.selectedRegions = {1};
    form.RefreshGenerators();
    ASSERT_EQ(form.generators.size(), 1u);
    EXPECT_EQ(form.generators[0].cells[6], "VB");
    form.Add(0);
    EXPECT_EQ(form.grid.size(), 2u);

    for (const char* bad : {"1.5", "-0.1", "abc", ""}) {
        form.grid[1].percentage = bad;
        EXPECT_FALSE(form.Save()) << bad;
        EXPECT_EQ(LastMessage(), "The generator exempt peercentage data in row 2 should bigger than 0.0 and less "
                                 "than 1.0!");
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WheelingExempt WHERE ID = 1"), 1);
    form.grid[0].percentage = "0";
    form.grid[1].percentage = "1";
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(GeneratorKey || ':' || ExemptPercentage) FROM WheelingExempt WHERE ID = 1"),
              "5:0.0,7:1.0");
    form.Remove(0);
    form.Remove(0);
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WheelingExempt WHERE ID = 1"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM WheelingExempt WHERE ID = 2"), 1);
}

// Capacities and percentages show as single-precision numbers: seven
// significant digits; a percentage left as shown keeps its stored value.
TEST_F(WheelingTest, ExemptionNumbersShownAsSingles) {
    m_db.ExecuteScript(
        "UPDATE WheelingExempt SET ExemptPercentage = 0.123456789 WHERE ID = 1;"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID, PSSEMaxCap) "
        "VALUES (5,'G5',101,'1',1,1,1234.5678),(6,'G6',201,'1',2,3,0.3333333333);");
    GeneratorExempt form(m_db, m_prompt, 1);
    ASSERT_EQ(form.grid.size(), 1u);
    EXPECT_EQ(form.grid[0].maxCap, "1234.568");
    EXPECT_EQ(form.grid[0].percentage, "0.1234568");
    ASSERT_EQ(form.generators.size(), 1u);
    EXPECT_EQ(form.generators[0].cells[5], "0.3333333");
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(Text("SELECT ExemptPercentage FROM WheelingExempt WHERE ID = 1"), "0.123456789");
}

// Two areas of one name: each chosen entry filters by its own area.
TEST_F(WheelingTest, ExemptionAreaFilterTellsAreasOfOneNameApart) {
    m_db.ExecuteScript(
        "UPDATE LoadArea SET LoadAreaName = 'N' WHERE LoadAreaID IN (1, 2);"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, LoadAreaID, PSSEMaxCap) "
        "VALUES (11,'A1',101,'1',1,1,10),(12,'A2',104,'1',1,2,10),(13,'A3',201,'1',1,3,10);");
    GeneratorExempt form(m_db, m_prompt, 2);
    const auto& areas = form.AreaList();
    ASSERT_EQ(areas.size(), 4u);
    ASSERT_EQ(areas[1].name, "N");
    ASSERT_EQ(areas[2].name, "N");
    const auto names = [&] {
        form.RefreshGenerators();
        std::string s;
        for (const auto& g : form.generators) s += (s.empty() ? "" : " ") + g.cells[0];
        return s;
    };
    for (std::size_t row : {1u, 2u}) {
        form.selectedAreas = {row};
        EXPECT_EQ(names(), areas[row].id == 1 ? "A1" : "A2") << row;
    }
    form.selectedAreas = {2, 3};
    EXPECT_EQ(names(), areas[2].id == 1 ? "A1 A3" : "A2 A3");
    form.selectedAreas = {0, 2};
    EXPECT_EQ(names(), "A1 A2 A3");
}

}  // namespace tq::test
