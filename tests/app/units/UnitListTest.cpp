// The generator list: which units it shows, the current unit, its commands.
#include <algorithm>

#include "app/core/network/RecordFilter.h"
#include "app/core/units/UnitList.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

// The context and the prompt come from the base fixture. No unit exists until a test inserts one,
// so a test fills the tables before it builds the UnitList, whose constructor already reads the
// rows and chooses the current one.
class UnitListTest : public tq::test::UnitsCase {
protected:
    // Ten units: eight study units named U0..U7 (written in reverse), one in
    // the external region, one without load area.
    void TenUnits() {
        // Keys, names and IDs share the digit: i = 3 gives key 13, U3, type 1, bus 101, area 1, ID
        // 3. Odd digits are thermal and even ones hydro, and bus and area change at 4. Expected
        // values below rest on this pattern.
        for (int i = 7; i >= 0; --i) Unit(10 + i, "U" + std::to_string(i), i % 2 ? 1 : 2, i < 4 ? 101 : 201, i < 4 ? 1 : 2, std::to_string(i));
        Unit(30, "Ext", 1, 301, 3);
        Unit(31, "Nowhere", 1, 102, 77);
    }
    std::vector<std::string> Names(const UnitList& list) {
        std::vector<std::string> out;
        for (const auto& r : list.Rows()) out.push_back(r.cells[0]);
        return out;
    }
    // Stands in for the add dialog: it ignores both arguments and gives back a fixed answer,
    // captured by value because the function runs after this call has returned. An empty optional
    // acts as Cancel.
    AddDialogFn Answer(std::optional<NewUnit> unit) {
        return [unit](bool, int) { return unit; };
    }
};

TEST_F(UnitListTest, StudyUnitsByNameWithTheFirstCurrent) {
    TenUnits();
    UnitList list(m_context, m_prompt);
    EXPECT_TRUE(m_context.GeneratorEditorOpen);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"U0", "U1", "U2", "U3", "U4", "U5", "U6", "U7"}));
    EXPECT_EQ(list.Current(), 0);
    EXPECT_TRUE(list.GeneratorSelected());
    EXPECT_EQ(list.SelectedLabel(), " U0");
    EXPECT_EQ(list.CountLabel(), "Total # of generators in the list : 8");
    // Row 1 is U1, with a digit that is odd and below 4: thermal, bus 101, area 1. The cell order
    // here is also the column numbering that FilterValues and SortByColumn use.
    EXPECT_EQ(list.Rows()[1].cells, (std::vector<std::string>{"U1", "101", "1", "Thermal", "S", "A1", "NORTH"}));
    EXPECT_EQ(list.Rows()[1].RowKey(), "11KEY");
    // The current unit is published to the shared context as an array of slots: 0 holds the key, 1
    // the name, 4 the type and 14 the area name. U0 has key 10 and, its digit being even, type 2.
    EXPECT_EQ(m_context.CurrentGenerator[0].AsInt64(), 10);
    EXPECT_EQ(m_context.CurrentGenerator[4].AsInt64(), 2);
    EXPECT_EQ(m_context.CurrentGenerator[14].AsText(), "A1");
    EXPECT_EQ(m_context.CurrentGenerator[7].AsInt64(), -1);  // new-unit defaults in slots 7-13
    EXPECT_EQ(list.EditTarget(), "HydroGenerator");
    list.Click(1);
    EXPECT_EQ(list.EditTarget(), "ThermalGenerator");

    list.ToggleShowAll();
    EXPECT_EQ(list.ShowAllCaption(), "Show Study");
    EXPECT_EQ(list.Rows().size(), 9u);  // the external unit too; no area: never
    list.ToggleShowAll();
    EXPECT_EQ(list.ShowAllCaption(), "Show All");
    EXPECT_EQ(list.Rows().size(), 8u);
}

TEST_F(UnitListTest, AnEmptyListSelectsNothing) {
    UnitList list(m_context, m_prompt);
    EXPECT_FALSE(list.EditEnabled());
    EXPECT_EQ(list.SelectedLabel(), "none");
    EXPECT_EQ(list.CountLabel(), "Total # of generators in the list : 0");
    EXPECT_EQ(list.EditTarget(), "");
    EXPECT_TRUE(list.Delete() == false);
    EXPECT_FALSE(list.BidPatternAllowed());
    EXPECT_EQ(m_prompt.Messages(),
              (std::vector<std::string>{"Please select one generator to edit!", "Please select one generator to delete first!",
                                        "Hydro, pumped storage or hourly resource units do not participate bid."}));
}

TEST_F(UnitListTest, FilterViewerPickAndBidPattern) {
    TenUnits();
    UnitList list(m_context, m_prompt);
    // Bus 201 holds U4 to U7, and the second condition takes out ID 4, so three rows stay. The
    // current unit moves to the first of them.
    const auto filter = BuildRecordFilter(RecordKind::Generator, {"BusID", "=", "201"}, "AND", {"ID", "<>", "4"});
    ASSERT_TRUE(filter);
    list.SetFilter(*filter);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"U5", "U6", "U7"}));
    EXPECT_EQ(list.CountLabel(), "Total # of generators in the list : 3");
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "U5");
    list.SetFilter({});
    EXPECT_EQ(list.Rows().size(), 8u);
    // Name, bus and ID are typed; type, subtype, area and region are picked
    // from the type keywords and the case's tables (the external area of no
    // listed unit too).
    EXPECT_TRUE(list.FilterValues(1).empty());
    EXPECT_EQ(list.FilterValues(3), (std::vector<std::string>{"THERMAL", "HYDRO", "PUMPED", "HOURLY", "STORAGE",
                                                              "DL_PHEV", "DL_DR", "CAES", "VB"}));
    EXPECT_EQ(list.FilterValues(4), (std::vector<std::string>{"S"}));
    const std::vector<std::string> areas = list.FilterValues(5), regions = list.FilterValues(6);
    EXPECT_TRUE(std::is_sorted(areas.begin(), areas.end()));
    EXPECT_NE(std::find(areas.begin(), areas.end(), "AX"), areas.end());
    EXPECT_NE(std::find(regions.begin(), regions.end(), "EXT"), regions.end());

    // Bus and ID together find the unit, and blanks around the ID do not count: the padded 3 on
    // bus 101 gives U3.
    EXPECT_TRUE(list.SelectViewerUnit(101, " 3  "));
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "U3");
    EXPECT_FALSE(list.SelectViewerUnit(101, "9"));
    EXPECT_TRUE(list.BidPatternAllowed());
    list.Click(2);
    EXPECT_FALSE(list.BidPatternAllowed());
    EXPECT_EQ(m_prompt.Shown().back().title, "Selection Check");

    m_context.ConnViewerOpen = true;
    EXPECT_FALSE(list.ConnectivityBus());
    m_context.ConnViewerOpen = false;
    EXPECT_EQ(list.ConnectivityBus(), 101);

    list.SortByColumn(0);  // ascending
    EXPECT_EQ(list.Rows().front().cells[0], "U0");
    list.SortByColumn(0);  // descending
    EXPECT_EQ(list.Rows().front().cells[0], "U7");
    // Sorting moves the rows but keeps the unit: U2 goes from index 2 to index 5 in the descending
    // order, so Current has to be worked out again after a sort.
    EXPECT_EQ(list.Rows()[static_cast<std::size_t>(list.Current())].cells[0], "U2");

    // Opened from the connectivity viewer: every rebuild of the list makes
    // the picked unit current again while it is listed.
    EXPECT_TRUE(list.SelectViewerUnit(101, " 3 "));
    list.ToggleShowAll();
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "U3");
    EXPECT_EQ(list.Rows()[static_cast<std::size_t>(list.Current())].cells[0], "U3");
    // U3 sits on bus 101 and drops out under this filter, so the first listed unit, U5, takes
    // over. The pick itself is kept, since clearing the filter makes U3 current again.
    list.SetFilter(*BuildRecordFilter(RecordKind::Generator, {"BusID", "=", "201"}, "AND", {"ID", "<>", "4"}));
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "U5");
    list.SetFilter({});
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "U3");
    EXPECT_EQ(list.SelectedLabel(), " U3");
}

TEST_F(UnitListTest, AddDuplicateAndDeleteKeepTheListInStep) {
    TenUnits();
    UnitList list(m_context, m_prompt);
    EXPECT_EQ(list.Add(Answer(std::nullopt)), UnitList::AddOutcome::Cancelled);
    EXPECT_EQ(list.Rows().size(), 8u);
    ASSERT_EQ(list.Add(Answer(NewUnit{"New", "N", 102, 1})), UnitList::AddOutcome::Added);
    // The new row is appended, not sorted in: by name, New would come before U0. It becomes
    // current at index 8, the ninth row.
    EXPECT_EQ(list.Rows().back().cells, (std::vector<std::string>{"New", "102", "N", "Thermal", "Steam", "A1", "NORTH"}));
    EXPECT_EQ(list.Current(), 8);
    // One above the highest stored key, 31, which belongs to the unit without load area; the
    // listed rows alone would not lead to this number.
    EXPECT_EQ(m_context.CurrentGenerator[0].AsInt64(), 32);
    EXPECT_EQ(list.CountLabel(), "Total # of generators in the list : 9");

    int sourceType = 0;
    ASSERT_TRUE(list.Duplicate([&](bool duplicating, int type) -> std::optional<NewUnit> {
        EXPECT_TRUE(duplicating);
        sourceType = type;
        return NewUnit{"Copy", "C", 201, 2};
    }));
    // The dialog is told the type of the current unit, New, which is thermal. Its answer asks for
    // type 2, yet the copy below stays type 1: the source decides the type.
    EXPECT_EQ(sourceType, 1);
    EXPECT_EQ(list.Rows().back().cells[3], "Thermal");
    EXPECT_EQ(Count("SELECT GeneratorType FROM Generator WHERE GeneratorName = 'Copy'"), 1);

    // A pumped-storage unit asks for its plant; Yes opens its editor.
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_EQ(list.Add(Answer(NewUnit{"PS", "P", 102, 3})), UnitList::AddOutcome::AddedEditNow);
    EXPECT_EQ(list.EditTarget(), "frmPumpedStorage");

    // Delete: the row below becomes current, above after the last.
    list.Click(1);
    // The prompt answers from a queue, so an answer must be queued before the call that asks. No
    // keeps the row.
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(list.Delete());
    m_prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(list.Delete());
    EXPECT_EQ(m_prompt.Shown().back().text,
              "Are you sure you want to delete the Geneartor: U1?  This action will also delete all of the records "
              "associate with this generator.");
    EXPECT_EQ(list.Rows()[1].cells[0], "U2");
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "U2");
    EXPECT_EQ(list.SelectedLabel(), " U2");
    // Ten rows remain, so this is index 9, PS. With no row below it, the one above, Copy at index
    // 8, becomes current.
    list.Click(static_cast<int>(list.Rows().size()) - 1);
    m_prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(list.Delete());
    EXPECT_EQ(list.Current(), static_cast<int>(list.Rows().size()) - 1);
    EXPECT_EQ(m_context.CurrentGenerator[1].AsText(), "Copy");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Generator WHERE GeneratorName IN ('U1', 'PS')"), 0);
}

TEST_F(UnitListTest, DeletingTheOnlyFilteredUnitEmptiesTheList) {
    TenUnits();
    UnitList list(m_context, m_prompt);
    list.SetFilter(*BuildRecordFilter(RecordKind::Generator, {"Generator Name", "=", "U6"}, "", {}));
    ASSERT_EQ(list.Rows().size(), 1u);
    m_prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(list.Delete());
    EXPECT_TRUE(list.Rows().empty());
    EXPECT_FALSE(list.GeneratorSelected());
    EXPECT_EQ(list.CountLabel(), "Total # of generators in the list : 0");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Generator"), 9);
    // Eight is now seven study units, with U6 deleted, plus Ext, since the toggle switched to
    // showing the external unit as well.
    list.ToggleShowAll();
    EXPECT_EQ(list.Rows().size(), 8u);  // a new list has no filter
}

TEST_F(UnitListTest, EditNeedsLoadAreas) {
    TenUnits();
    UnitList list(m_context, m_prompt);
    // With enforcement off, SQLite lets the areas go even where units refer to them. The list was
    // built before that, so the refusal shows that EditTarget looks at the areas when it is
    // called.
    Db().Execute("PRAGMA foreign_keys = OFF");
    Db().Execute("DELETE FROM LoadArea");
    EXPECT_EQ(list.EditTarget(), "");
    EXPECT_EQ(m_prompt.Shown().back().text, "Please define load areas first!");
    EXPECT_EQ(m_prompt.Shown().back().title, "Edit a Generator");
}

TEST_F(UnitListTest, NoBusesClosesTheList) {
    Db().Execute("DELETE FROM Bus");
    UnitList list(m_context, m_prompt);
    EXPECT_EQ(list.Add(Answer(NewUnit{"New", "N", 102, 1})), UnitList::AddOutcome::NoBuses);
    EXPECT_EQ(m_prompt.Messages().back(),
              "Bus table is empty! Please choose network->Bus menu to add some Bus record first!");
}

}  // namespace

namespace {

using namespace tq::app;

class UnitListButtonsTest : public tq::test::UnitsCase {};

// "Edit" and "Delete" follow the rows of each rebuild of the list only:
// adding to an empty list and deleting its last unit leave them as they were.
TEST_F(UnitListButtonsTest, EditAndDeleteFollowTheRebuildsOnly) {
    UnitList list(m_context, m_prompt);
    ASSERT_FALSE(list.EditEnabled());
    ASSERT_EQ(list.Add([](bool, int) { return std::optional<NewUnit>(NewUnit{"New", "N", 102, 1}); }),
              UnitList::AddOutcome::Added);
    // One row is listed now, but the button state is set in a rebuild, and Add appends its row
    // without one.
    EXPECT_FALSE(list.EditEnabled());
    // The new unit's fuel is the first fuel by FuelID.
    EXPECT_EQ(m_context.CurrentGenerator[9].AsInt64(), 3);
    list.ToggleShowAll();
    EXPECT_TRUE(list.EditEnabled());
    m_prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(list.Delete());
    EXPECT_TRUE(list.Rows().empty());
    EXPECT_TRUE(list.EditEnabled());
    // The button is still on with no row left, so EditTarget itself must cope with having no
    // current unit: it gives an empty target and a message.
    EXPECT_EQ(list.EditTarget(), "");
    EXPECT_EQ(m_prompt.Messages().back(), "Please select one generator to edit!");
}

// The record filter reads the units again: a unit renamed since the list
// was opened is filtered and shown by its new name.
TEST_F(UnitListButtonsTest, TheFilterReadsTheUnitsAgain) {
    Unit(10, "U0", 1, 101, 1, "1");
    Unit(11, "U1", 1, 101, 1, "2");
    UnitList list(m_context, m_prompt);
    // Writes to the table behind the list's back; rows kept from the opening would still say U1,
    // and the filter would find nothing.
    Db().Execute("UPDATE Generator SET GeneratorName = 'Renamed' WHERE GeneratorKey = 11");
    list.SetFilter(*BuildRecordFilter(RecordKind::Generator, {"Generator Name", "=", "Renamed"}, "", {}));
    ASSERT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(list.Rows()[0].cells[0], "Renamed");
    EXPECT_EQ(list.SelectedLabel(), " Renamed");
    list.SetFilter({});
    EXPECT_EQ(list.Rows().size(), 2u);
    EXPECT_TRUE(list.EditEnabled());
    list.SetFilter(*BuildRecordFilter(RecordKind::Generator, {"Generator Name", "=", "none"}, "", {}));
    EXPECT_FALSE(list.EditEnabled());
}

}  // namespace
