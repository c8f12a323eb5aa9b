// The fuel list, the monthly and daily price editors and the fuel groups.
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "app/core/fuels/FuelCatalog.h"
#include "app/core/fuels/FuelGroups.h"
#include "app/core/fuels/FuelPrices.h"
#include "app/fuels/FuelsFixture.h"
#include "common/NumberText.h"

namespace tq::test {
namespace {

using tq::app::MsgResult;

// Drives the fuel list, the price editors and the fuel groups without a screen, by queued answers
// and plain SQL checks. A test seeds rows, loads an editor, queues what the user would type or
// click, calls one step and then compares the last message and the tables. Answers must be queued
// before the call that asks for them, in the order of the questions. The price editors hold a
// transaction level while open, so edits reach the tables for good through Ok, or Cancel answered
// No, while Yes or simply destroying the editor undoes them. That is why many tests put the editor
// in an inner block and query after it.
class FuelEditors : public FuelsCase {
protected:
    // The list is local, so what outlives the call is the Fuel row and the shared m_currentFuel
    // record. A refused Add fails the expectation with the message shown and returns -1, which
    // lets the calling test run on and report its own checks too.
    long long AddFuelThroughList(const std::string& name) {
        app::FuelCatalog list(Db(), m_prompt, m_currentFuel);
        list.Load();
        m_prompt.QueueText(name);
        const auto id = list.Add();
        EXPECT_TRUE(id.has_value()) << LastMessage();
        return id.value_or(-1);
    }
    // The editor comes back by value and the caller owns it: its lifetime decides when an
    // unfinished edit is rolled back. The name is always "Coal", whatever the fuel is called in
    // the table. newMode is true just for a fuel that was added a moment ago.
    app::FuelPriceSchedule Schedule(long long fuelId, bool newMode) {
        return app::FuelPriceSchedule(Db(), m_prompt, m_currentFuel, Months(), fuelId, "Coal", 0, newMode);
    }
};

TEST_F(FuelEditors, AddTakesTheFirstFuelsGroupAndTheNewYearZeroRowSurvivesCancel) {
    m_case->AddFuelGroup(7);
    Db().Execute("UPDATE Fuel SET FuelGroupID = 7 WHERE FuelID = 1");  // the seeded DummyFuel is the first row
    const long long id = AddFuelThroughList("Coal");
    // Neither the prompt nor the test names a group for the new fuel, so the 7 can only have been
    // taken over from the first row.
    EXPECT_EQ(Count("SELECT FuelGroupID FROM Fuel WHERE FuelID = ?1", {id}), 7);
    EXPECT_EQ(m_currentFuel[1].AsText(), "Coal");
    EXPECT_EQ(m_currentFuel[3].AsText(), "G7");
    {
        auto editor = Schedule(id, true);
        // The single row with year 0 is there before anything is typed, which gives the later
        // Cancel something to keep.
        editor.Load();
        ASSERT_EQ(editor.Rows().size(), 1u);
        EXPECT_EQ(editor.Rows()[0].year, 0);
        m_prompt.QueueText("2012");
        editor.AddYear();
        // Yes agrees to discard, so the 2012 row has to go while the year 0 row stays.
        m_prompt.QueueAnswer(MsgResult::Yes);
        editor.Cancel();
    }
    // The two counts belong together: the first says one row is left in total, the second that
    // this row is year 0 with zero prices. Either alone would miss a surviving 2012 row or a lost
    // year 0 row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostSchedule WHERE FuelID = ?1", {id}), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostSchedule WHERE FuelID = ?1 AND Year = 0 AND V1 = 0 AND V12 = 0",
                    {id}),
              1);
}

TEST_F(FuelEditors, NamesCompareExactlyAndAnEmptyTableGivesGroupZero) {
    // With no first row there is no group to copy, so the new fuel gets group 0 instead of
    // failing.
    Db().Execute("DELETE FROM Fuel");
    AddFuelThroughList("Coal");
    EXPECT_EQ(Count("SELECT FuelGroupID FROM Fuel WHERE FuelName = 'Coal'"), 0);
    // This differs from the stored "Coal" in case alone and is accepted, giving two rows. The
    // exact "Coal" typed further down is refused, so the comparison is case-sensitive.
    AddFuelThroughList("coal");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Fuel"), 2);
    app::FuelCatalog list(Db(), m_prompt, m_currentFuel);
    list.Load();
    m_prompt.QueueText("Coal");
    EXPECT_FALSE(list.Add().has_value());
    EXPECT_EQ(LastMessage(), "Fuel: [Coal] is not unique, pleae select another name.");
    m_prompt.QueueText(std::nullopt);  // cancelled
    EXPECT_FALSE(list.Add().has_value());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Fuel"), 2);
}

// The name dialog of Add: index 7, its caption and label, at most 20
// characters typed.
TEST_F(FuelEditors, AddAsksTheNameInABoxOfTwentyCharacters) {
    // Keeps a copy of the request, because the reference is good only during the call, and then
    // hands over to the base class so that the queued text still answers. The test must queue on
    // this local prompt, not on m_prompt, as the list was built with it.
    struct RequestPrompt : app::ScriptedPrompt {
        app::InputRequest asked;
        std::optional<std::string> Input1(const app::InputRequest& request) override {
            asked = request;
            return ScriptedPrompt::Input1(request);
        }
    } prompt;
    app::FuelCatalog list(Db(), prompt, m_currentFuel);
    list.Load();
    prompt.QueueText(std::string("Lignite"));
    ASSERT_TRUE(list.Add().has_value());
    EXPECT_EQ(prompt.asked.formIndex, 7);
    EXPECT_EQ(prompt.asked.caption, "Add New Fuel");
    EXPECT_EQ(prompt.asked.prompt, "Fuel Name: ");
    EXPECT_EQ(prompt.asked.maxLength, 20);
}

TEST_F(FuelEditors, ADeleteIsRefusedForEveryUseOfTheFuel) {
    // Each statement takes the fuel as ?1 and writes generator key 9, the key by which the
    // clean-up at the end of the loop finds the row again.
    struct Use {
        const char* what;
        const char* sql;
    };
    const Use uses[] = {
        {"thermal unit", "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, FuelID) VALUES (9, 'U', 1, ?1)"},
        {"CAES unit", "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, FuelID) VALUES (9, 'U', 8, ?1)"},
        {"multi-fuel", "INSERT INTO GenMultiFuel (GenMultiFuelID, GeneratorKey, FuelID) VALUES (1, 9, ?1)"},
        {"secondary fuel", "INSERT INTO FuelSwitch (GeneratorKey, SecondaryFuel) VALUES (9, ?1)"},
        {"start-up fuel", "INSERT INTO GenStartupCost (GeneratorKey, StartupFuelID) VALUES (9, ?1)"},
        {"CAES storage", "INSERT INTO CAEStorage (GeneratorKey, FuelID) VALUES (9, ?1)"},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.what);
        // The fuel is made anew in each pass because the clean-up deletes it. AddFuel also writes
        // a schedule row for the given year, here year 0 at 3.0.
        m_case->AddFuel(20, "Gas", 0, 3.0);
        Db().Execute(use.sql, {20});
        app::FuelCatalog list(Db(), m_prompt, m_currentFuel);
        list.Load();
        // Select takes a row index, not an identifier, so the row is looked up by fuelId and the
        // test doesn't depend on the order of the list.
        for (std::size_t i = 0; i < list.Rows().size(); ++i)
            if (list.Rows()[i].fuelId == 20) list.Select(static_cast<int>(i));
        // With a Yes waiting, a refusal cannot be blamed on an unanswered confirmation.
        m_prompt.QueueAnswer(MsgResult::Yes);
        EXPECT_FALSE(list.Delete());
        EXPECT_EQ(LastMessage(), "The selected fuel is currently assigned to generators.\r\nIt cannot be deleted now.");
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Fuel WHERE FuelID = 20"), 1);
        // Every table is cleared, not just the one in use, so the next case meets a single use of
        // fuel 20. Without this a leftover row would cause the refusal and hide a use that is no
        // longer checked.
        for (const char* t : {"Generator", "GenMultiFuel", "FuelSwitch", "GenStartupCost", "CAEStorage"})
            Db().Execute(std::string("DELETE FROM ") + t + " WHERE GeneratorKey = 9");
        // The schedule row written by AddFuel goes as well, so the next pass can add fuel 20 from
        // nothing.
        Db().Execute("DELETE FROM FuelCostSchedule WHERE FuelID = 20");
        Db().Execute("DELETE FROM Fuel WHERE FuelID = 20");
    }
}

TEST_F(FuelEditors, DeletingAnUnusedFuelRemovesItsPricesAndSelectsTheNewLastRow) {
    m_case->AddFuel(20, "Zinc", 0, 3.0);
    Db().Execute("INSERT INTO FuelCostDaily (Year, Month, FuelID, Day1) VALUES (0, 1, 20, 2)");
    // This table links to the fuel through ID and Type instead of a FuelID column, which is why it
    // is checked apart from the loop below.
    Db().Execute("INSERT INTO Temporal_Data (ID, Type) VALUES (20, 'FUEL')");
    app::FuelCatalog list(Db(), m_prompt, m_currentFuel);
    list.Load();
    ASSERT_EQ(list.Rows().size(), 2u);
    list.Select(1);
    // No must leave both the fuel and the selection alone: the second Delete runs without a new
    // Select and still removes row 1.
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(list.Delete());
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(list.Delete());
    // Of rows 0 and 1 only row 0 is left, so the new last row is 0, and the shared record follows
    // the selection to DummyFuel.
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_EQ(m_currentFuel[1].AsText(), "DummyFuel");
    for (const char* t : {"Fuel", "FuelCostSchedule", "FuelCostDaily"})
        EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + t + " WHERE FuelID = 20"), 0) << t;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Temporal_Data WHERE ID = 20"), 0);
    // Deleting the last fuel leaves an empty list with nothing selected. The next Delete has no
    // answer queued, as it must stop at the missing selection before it asks for confirmation.
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(list.Delete());
    EXPECT_FALSE(list.FuelSelected());
    EXPECT_FALSE(list.Delete());
    EXPECT_EQ(LastMessage(), "Please select the fuel to be deleted.");
    EXPECT_FALSE(list.CheckSelectedForPrice());
    EXPECT_EQ(LastMessage(), "Please select one Fuel Name to edit!");
}

TEST_F(FuelEditors, PriceEntryChecksEachAnswer) {
    m_case->AddFuel(20, "Coal", 0, 3.0);
    auto editor = Schedule(20, false);
    editor.Load();
    struct Case {
        int column;
        const char* answer;
        const char* message;  // "" accepted
    };
    // The cases run on one editor and build on each other. The 5 fills all twelve months, the
    // three refused answers change nothing, and 2.5 then replaces March alone. After Ok this
    // leaves V1 = 5, V3 = 2.5 and V12 = 5.
    const Case cases[] = {
        {app::kRowSelector, "5", ""},
        {3, "0", "fule cost cannot be negative!"},
        {3, "-1", "fule cost cannot be negative!"},
        {3, "abc", "Please input proper data type!"},
        {3, "2.5", ""},
    };
    for (const Case& c : cases) {
        // An accepted answer shows no message, so the old ones are cleared first. Otherwise
        // LastMessage would return the refusal of the case before.
        m_prompt.ClearShown();
        m_prompt.QueueText(c.answer);
        editor.ApplyPrice(0, c.column);
        EXPECT_EQ(LastMessage(), c.message) << c.answer;
    }
    // After the last clearing the first prompt shown is the question for column 3. Columns 1 to 12
    // are the months, so column 3 asks for Mar.
    EXPECT_EQ(m_prompt.Shown().front().text, "Apply this number to Mar :");
    // The year column is refused before a value is asked for, so no answer is queued here.
    editor.ApplyPrice(0, app::kYearColumn);
    EXPECT_EQ(LastMessage(), "You cannot change the Year!");
    editor.Ok();
    EXPECT_EQ(Number("SELECT V1 FROM FuelCostSchedule WHERE FuelID = 20"), 5.0);
    EXPECT_EQ(Number("SELECT V3 FROM FuelCostSchedule WHERE FuelID = 20"), 2.5);
    EXPECT_EQ(Number("SELECT V12 FROM FuelCostSchedule WHERE FuelID = 20"), 5.0);
}

// Prices are single-precision: each shows as the single it holds, an entered
// price is stored as typed, and the prices not entered keep their stored
// values to the last bit (a schedule written by another program holds
// 2.11399, not the single's 2.113990068435669).
TEST_F(FuelEditors, AnEnteredMonthLeavesTheOtherPricesAsStored) {
    m_case->AddFuel(20, "Coal", 0, 3.0);
    std::string set;
    // Builds "V1 = 2.11399, V2 = 2.11399" and so on up to V12, so that every month starts from the
    // same stored double.
    for (int m = 1; m <= 12; ++m) set += (m > 1 ? ", V" : "V") + std::to_string(m) + " = 2.11399";
    Db().Execute("UPDATE FuelCostSchedule SET " + set + " WHERE FuelID = 20");
    Db().Execute("INSERT INTO FuelCostDaily (Year, Month, FuelID, Day1, Day2, Day3) VALUES (0, 1, 20, 2.11399, 2.11399, "
                 "2.11399)");
    {
        auto editor = Schedule(20, false);
        editor.Load();
        EXPECT_EQ(SingleText(editor.Rows()[0].prices[5]), "2.11399");
        m_prompt.QueueText("2.5");
        // Month columns count from 1 and the prices array from 0: column 1 writes V1, and column
        // 12 writes V12 and shows up in prices[11].
        editor.ApplyPrice(0, 1);
        m_prompt.QueueText("4.664664");
        editor.ApplyPrice(0, 12);
        EXPECT_EQ(SingleText(editor.Rows()[0].prices[11]), "4.664664");
        editor.Ok();
    }
    // These comparisons are exact on purpose. A price that had passed through a float and back
    // would differ in the later digits and fail, which a tolerance would not notice.
    EXPECT_EQ(Number("SELECT V1 FROM FuelCostSchedule WHERE FuelID = 20"), 2.5);
    EXPECT_EQ(Number("SELECT V12 FROM FuelCostSchedule WHERE FuelID = 20"), 4.664664);
    for (int m = 2; m <= 11; ++m)
        EXPECT_EQ(Number("SELECT V" + std::to_string(m) + " FROM FuelCostSchedule WHERE FuelID = 20"), 2.11399) << m;

    app::DailyFuelPrices daily(Db(), m_prompt, 20);
    daily.Load();
    m_prompt.QueueText("7.1");
    // In the daily grid column 1 is the month and column 2 is Day1, so Day n sits in column n + 1.
    // Day2 is therefore column 3.
    daily.Edit(0, 2 + 1);  // Day2
    EXPECT_EQ(m_prompt.Shown().back().text, "Input the cost for Day2");
    ASSERT_TRUE(daily.Ok());
    EXPECT_EQ(Number("SELECT Day1 FROM FuelCostDaily WHERE FuelID = 20"), 2.11399);
    EXPECT_EQ(Number("SELECT Day2 FROM FuelCostDaily WHERE FuelID = 20"), 7.1);
    EXPECT_EQ(Number("SELECT Day3 FROM FuelCostDaily WHERE FuelID = 20"), 2.11399);

    // A group renamed keeps the variation it was shown with; a typed
    // percentile is stored as typed.
    m_case->AddFuelGroup(3);
    Db().Execute("UPDATE FuelGroup SET MCVariation = 0.1, MCPercentile = 50 WHERE FuelGroupID = 3");
    app::FuelGroups groups(Db(), m_prompt);
    groups.Load("G3");
    // This refers into the rows of the list, so it is read only before Update, which may change
    // them.
    const auto& g = groups.Rows()[static_cast<std::size_t>(groups.Current())];
    ASSERT_EQ(SingleText(g.variation), "0.1");
    EXPECT_TRUE(groups.Update("Gas group", SingleText(g.variation), "12.3", 0));
    EXPECT_EQ(Number("SELECT MCVariation FROM FuelGroup WHERE FuelGroupID = 3"), 0.1);
    EXPECT_EQ(Number("SELECT MCPercentile FROM FuelGroup WHERE FuelGroupID = 3"), 12.3);
}

TEST_F(FuelEditors, YearsAreCheckedAndYearZeroStays) {
    m_case->AddFuel(20, "Coal", 0, 3.0);
    auto editor = Schedule(20, false);
    editor.Load();
    // The length is checked before the type, and blanks count as characters. "12" and " 2012" have
    // 2 and 5 characters and fail on length, while "abcd" and four blanks have 4 and fail on type.
    // The second "2012" is a duplicate only because the case before it was accepted, so the order
    // matters.
    const std::pair<const char*, const char*> answers[] = {
        {"12", "Please the length of year should be 4 !"},
        {"abcd", "Please input proper data type!"},
        {"    ", "Please input proper data type!"},
        {" 2012", "Please the length of year should be 4 !"},
        {"2012", ""},
        {"2012", "[2012] is duplicate, please select another year!"},
    };
    for (const auto& [answer, message] : answers) {
        m_prompt.ClearShown();
        m_prompt.QueueText(answer);
        editor.AddYear();
        EXPECT_EQ(LastMessage(), message) << answer;
    }
    // Year 0 is row 0 and the accepted 2012 is row 1. The first deletion must be refused and the
    // second must work, leaving one row.
    ASSERT_EQ(editor.Rows().size(), 2u);
    editor.DeleteRow(0);
    EXPECT_EQ(LastMessage(), "cannot delete the year 0 data!");
    editor.DeleteRow(1);
    EXPECT_EQ(editor.Rows().size(), 1u);
}

TEST_F(FuelEditors, CancelNoSavesAndWritesTheGroupInsideTheOuterLevel) {
    m_case->AddFuel(20, "Coal", 0, 3.0);
    m_case->AddFuelGroup(3);
    // The editor opens its own level inside this one. Saving ends the inner level only, so the
    // rollback at the end must still take back everything the editor saved.
    Db().BeginTrans();  // a unit editor's level
    {
        auto editor = Schedule(20, false);
        editor.Load();
        EXPECT_EQ(editor.GroupIndex(), 0);
        // The index is a position in the list of groups, not an identifier: index 1 is group 3
        // here, as the FuelGroupID read back below shows.
        editor.SetGroupIndex(1);
        m_prompt.QueueText("2013");
        editor.AddYear();
        // The question is whether to discard, so No means save. It stores the year and the group
        // together and closes the editor.
        m_prompt.QueueAnswer(MsgResult::No);
        editor.Cancel();
        EXPECT_TRUE(editor.Closed());
    }
    EXPECT_EQ(LastMessage(), "Changes saved!");
    EXPECT_EQ(Count("SELECT FuelGroupID FROM Fuel WHERE FuelID = 20"), 3);
    EXPECT_EQ(m_currentFuel[3].AsText(), "G3");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostSchedule WHERE FuelID = 20 AND Year = 2013"), 1);
    // Undoes the outer level. The 2013 row and the group vanish although the editor reported them
    // as saved, which proves that it did not commit past its own level.
    Db().RollbackTrans();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostSchedule WHERE FuelID = 20 AND Year = 2013"), 0);
    EXPECT_EQ(Count("SELECT FuelGroupID FROM Fuel WHERE FuelID = 20"), 0);
}

// The close box or Escape on "Discard all the changes?" answers neither Yes
// nor No: nothing is saved or discarded and the editor stays open as it was.
TEST_F(FuelEditors, ADiscardQuestionClosedUnansweredKeepsTheEditOpen) {
    m_case->AddFuel(20, "Coal", 0, 3.0);
    {
        auto editor = Schedule(20, false);
        editor.Load();
        m_prompt.QueueText("2013");
        editor.AddYear();
        m_prompt.QueueAnswer(MsgResult::Cancel);
        EXPECT_FALSE(editor.Cancel());
        EXPECT_FALSE(editor.Closed());
        EXPECT_EQ(LastMessage(), "Discard all the changes?");
        // The editor's level is still open, so the 2013 row is pending and a second Cancel can
        // still discard it.
        EXPECT_EQ(Db().TransDepth(), 1);
        m_prompt.QueueAnswer(MsgResult::Yes);
        EXPECT_TRUE(editor.Cancel());
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostSchedule WHERE FuelID = 20 AND Year = 2013"), 0);
    Db().Execute("INSERT INTO FuelCostDaily (Year, Month, FuelID) VALUES (2012, 1, 20)");
    {
        app::DailyFuelPrices daily(Db(), m_prompt, 20);
        daily.Load();
        daily.DeleteRow(0);
        m_prompt.QueueAnswer(MsgResult::Cancel);
        EXPECT_FALSE(daily.Cancel());
        EXPECT_EQ(Db().TransDepth(), 1);
        // No keeps the deletion, so the count of daily rows below is 0, where Yes would have
        // brought the row back.
        m_prompt.QueueAnswer(MsgResult::No);
        EXPECT_TRUE(daily.Cancel());
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostDaily WHERE FuelID = 20"), 0);
    EXPECT_EQ(Db().TransDepth(), 0);
}

TEST_F(FuelEditors, TheCloseBoxRollsBack) {
    m_case->AddFuel(20, "Coal", 0, 3.0);
    {
        auto editor = Schedule(20, false);
        editor.Load();
        m_prompt.QueueText("2014");
        // Neither Ok nor Cancel follows. Leaving the block destroys the editor, which stands for
        // closing the window, and the one row left is the one AddFuel wrote.
        editor.AddYear();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostSchedule WHERE FuelID = 20"), 1);
    EXPECT_EQ(Db().TransDepth(), 0);
}

TEST_F(FuelEditors, DailyPricesReadMonthsAsWholeNumbersAndRefuseDuplicates) {
    m_case->AddFuel(20, "Coal", 2012, 3.0);
    m_case->AddFuel(21, "Oil", 0, 3.0);
    Db().Execute("INSERT INTO FuelCostDaily (Year, Month, FuelID) VALUES (2012, 12, 21)");  // another fuel
    app::DailyFuelPrices daily(Db(), m_prompt, 20);
    daily.Load();
    struct Case {
        const char* year;
        const char* month;
        const char* value;  // nullptr: not asked
        const char* message;
    };
    // The cases share one editor and build on each other: "12.4" is read as month 12, so the plain
    // "12" after it is a duplicate. A null entry marks a question that is not reached because an
    // earlier answer was refused. Three cases are accepted: 2012/12, 2013/2 and 0/1.
    const Case cases[] = {
        {"2012", "12.4", "1.0", ""},
        {"2012", "12", nullptr, "Invalid Input. The year and month are already defined."},
        {"2012", "13", nullptr, "Incorrect value for 'Month'."},
        {"2012", "0", nullptr, "Incorrect value for 'Month'."},
        {"x", nullptr, nullptr, "Incorrect Format."},
        {"2013", "2", "-1", "Fuel Cost must be non-negative."},
        {"2013", "2", "0", ""},
        {"0", "1", "2.5", ""},
    };
    for (const Case& c : cases) {
        m_prompt.ClearShown();
        m_prompt.QueueText(c.year);
        if (c.month) m_prompt.QueueText(c.month);
        if (c.value) m_prompt.QueueText(c.value);
        daily.Add();
        EXPECT_EQ(LastMessage(), c.message) << c.year << "/" << (c.month ? c.month : "");
        // Proves that Add asked exactly the questions expected. An answer left in the queue would
        // also be taken by the next case and shift all its values.
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
    }
    ASSERT_EQ(daily.Rows().size(), 3u);
    EXPECT_EQ(daily.Rows()[0].month, 12);
    EXPECT_EQ(daily.Rows()[1].prices[30], 0.0f);  // February keeps 31 prices
    ASSERT_TRUE(daily.Ok());
    // Years without a schedule row got one at 1.0; 2012 kept its own.
    EXPECT_EQ(Number("SELECT V6 FROM FuelCostSchedule WHERE FuelID = 20 AND Year = 2013"), 1.0);
    EXPECT_EQ(Number("SELECT V6 FROM FuelCostSchedule WHERE FuelID = 20 AND Year = 2012"), 3.0);
    // One row each for 2012, 2013 and 0. The first came from AddFuel, the other two were created
    // when the daily prices were saved.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostSchedule WHERE FuelID = 20"), 3);
    // The value given to Add fills all days: the three rows hold 1.0, 0 and 2.5, so just one has 1
    // in Day31.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostDaily WHERE FuelID = 20 AND Day31 = 1"), 1);
}

TEST_F(FuelEditors, DailyEditsAndTheDuplicateCheckOfOk) {
    m_case->AddFuel(20, "Coal", 0, 3.0);
    // Two rows with the same month are written straight to the table, since Add would refuse the
    // second. Load accepts them and Ok has to find them.
    Db().Execute("INSERT INTO FuelCostDaily (Year, Month, FuelID) VALUES (2012, 1, 20), (2012, 1, 20), (2012, 2, 20)");
    app::DailyFuelPrices daily(Db(), m_prompt, 20);
    daily.Load();
    EXPECT_FALSE(daily.Ok());
    EXPECT_EQ(LastMessage(), "Row 1 and row 2 have duplicated definition of the year and month.");
    // The message counts rows from 1 but the index counts from 0, so its row 2 is index 1. What
    // remains is 2012/1 and 2012/2.
    daily.DeleteRow(1);
    m_prompt.QueueText("2");  // month of row 1 -> taken by row 2
    daily.Edit(0, 1);
    EXPECT_EQ(LastMessage(), "Invalid Input. The year and month are already defined.");
    m_prompt.QueueText("4.5");
    // The whole row is set first and Day5 after it. In the other order 4.5 would overwrite the 7,
    // and Day5 and Day31 could not differ.
    daily.Edit(0, app::kRowSelector);
    m_prompt.QueueText("7");
    daily.Edit(0, 2 + 4);  // Day5
    EXPECT_EQ(m_prompt.Shown().back().text, "Input the cost for Day5");
    ASSERT_TRUE(daily.Ok());
    EXPECT_EQ(Number("SELECT Day5 FROM FuelCostDaily WHERE FuelID = 20 AND Month = 1"), 7.0);
    EXPECT_EQ(Number("SELECT Day31 FROM FuelCostDaily WHERE FuelID = 20 AND Month = 1"), 4.5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostDaily WHERE FuelID = 20"), 2);
}

TEST_F(FuelEditors, DailyCancelYesBringsADeletedRowBack) {
    m_case->AddFuel(20, "Coal", 0, 3.0);
    Db().Execute("INSERT INTO FuelCostDaily (Year, Month, FuelID) VALUES (2012, 1, 20)");
    app::DailyFuelPrices daily(Db(), m_prompt, 20);
    daily.Load();
    daily.DeleteRow(0);
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(daily.Cancel());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelCostDaily WHERE FuelID = 20"), 1);
}

// A database error in a step of the price editors is shown as that step
// words it (the monthly editor's entries and years with the error number,
// its Delete and the daily editor's Add and Delete with the description
// alone, the daily editor's cell edits as "Error occured. Err="), and the
// grid keeps what the table holds.
TEST_F(FuelEditors, PriceEditorsWordADatabaseErrorByStep) {
    m_case->AddFuel(20, "Coal", 0, 3.0);
    Db().Execute("INSERT INTO FuelCostSchedule (Year, FuelID, V3) VALUES (2012, 20, 3)");
    Db().Execute("INSERT INTO FuelCostDaily (Year, Month, FuelID, Day1) VALUES (2012, 1, 20, 2)");
    // Six triggers, one for each table and event, make every write fail with a known description.
    // They are created after the rows above are seeded, as those inserts would be blocked too.
    // ABORT undoes the failing statement but leaves the transaction open, so the editors can go
    // on.
    for (const char* table : {"FuelCostSchedule", "FuelCostDaily"})
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            Db().Execute(std::string("CREATE TRIGGER lock_") + table + event + " BEFORE " + event + " ON " + table +
                         " BEGIN SELECT RAISE(ABORT, 'prices locked'); END");
    auto monthly = Schedule(20, false);
    monthly.Load();
    // Both editors work on one connection, so the daily level lies inside the monthly one. Being
    // declared later, the daily editor is destroyed first and the levels end in the right order.
    auto daily = std::make_unique<app::DailyFuelPrices>(Db(), m_prompt, 20);
    daily->Load();
    ASSERT_EQ(monthly.Rows().size(), 2u);
    ASSERT_EQ(daily->Rows().size(), 1u);
    struct Case {
        const char* step;
        std::vector<std::string> answers;
        std::function<void()> run;
        const char* wording;  // the message before the description; "number": the error number
    };
    // The answers are valid ones, so that each step gets past its own checks and fails only at the
    // write. The lambdas hold the editors by reference and must run while both are alive.
    const Case cases[] = {
        {"monthly price", {"5"}, [&] { monthly.ApplyPrice(1, 3); }, "number"},
        {"monthly year", {"2013"}, [&] { monthly.AddYear(); }, "number"},
        {"monthly delete", {}, [&] { monthly.DeleteRow(1); }, ""},
        {"daily day", {"7"}, [&] { daily->Edit(0, 2); }, "Error occured. Err="},
        {"daily month", {"3"}, [&] { daily->Edit(0, 1); }, "Error occured. Err="},
        {"daily add", {"2013", "1", "1"}, [&] { daily->Add(); }, ""},
        {"daily delete", {}, [&] { daily->DeleteRow(0); }, ""},
    };
    for (const Case& c : cases) {
        m_prompt.ClearShown();
        for (const auto& a : c.answers) m_prompt.QueueText(a);
        c.run();
        const std::string wording = c.wording;
        // An empty wording gives the bare "^", so the description must stand at the very start.
        // "number" asks for digits and a blank before it.
        const std::string start = wording == "number" ? "^-?[0-9]+ " : "^" + wording;
        EXPECT_THAT(LastMessage(), ::testing::ContainsRegex(start + "prices locked")) << c.step;
        EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::None) << c.step;
    }
    // No 2013 row has crept in and the 2012 row is still there, with its March price at 3 instead
    // of the 5 that was typed.
    ASSERT_EQ(monthly.Rows().size(), 2u);
    EXPECT_EQ(monthly.Rows()[1].prices[2], 3.0f);
    ASSERT_EQ(daily->Rows().size(), 1u);
    EXPECT_EQ(daily->Rows()[0].prices[0], 2.0f);
    EXPECT_EQ(daily->Rows()[0].month, 1);
}

TEST_F(FuelEditors, FuelGroupsAddUpdateAndDelete) {
    m_case->AddFuelGroup(3);
    m_case->AddFuel(20, "Coal", 0, 3.0, 3);
    app::FuelGroups groups(Db(), m_prompt);
    groups.Load("G3");
    ASSERT_EQ(groups.Current(), 1);
    EXPECT_EQ(groups.Fuels(), std::vector<std::string>{"Coal"});
    // No answer is queued: a group in use is refused before any confirmation.
    EXPECT_FALSE(groups.Delete());
    EXPECT_EQ(LastMessage(), "There are Fuel in current Fuel Group, you cannot delete the Fuel Group.");
    // The new identifier is the largest one plus one, 3 + 1 = 4, and the name is built from it.
    // The new group also becomes the current one, since the updates below change group 4.
    groups.Add();
    EXPECT_EQ(Text("SELECT FuelGroupName FROM FuelGroup WHERE FuelGroupID = 4"), "FuelGroup4");
    EXPECT_EQ(Number("SELECT MCPercentile FROM FuelGroup WHERE FuelGroupID = 4"), 50.0);
    struct Case {
        const char* name;
        const char* variation;
        const char* percentile;
        const char* message;
    };
    // All cases change group 4. A variation of 0.5 passes and 0.6 does not; a percentile of 99.9
    // passes and 100 does not. Keeping its own name is no clash, "G3" belongs to the other group,
    // and "g3" is free because case counts. The blanks around " Peak " are trimmed before it is
    // stored.
    const Case cases[] = {
        {"FuelGroup4", "0.6", "50", "The Variation is standard_deviation/mean, (0,0.5) \r\nPlease verify it."},
        {"FuelGroup4", "-0.1", "50", ""},
        {"FuelGroup4", "0.5", "100", "Percentile should be less than 100.\r\nPlease verify it."},
        {"FuelGroup4", "0", "-1", "Percentile should be greater than 0.\r\nPlease verify it."},
        {"G3", "0", "99.9", "FuelGroupName Not Unique!"},
        {"g3", "0", "0", ""},
        {" Peak ", "0.5", "99.9", ""},
    };
    for (const Case& c : cases) {
        m_prompt.ClearShown();
        // Update returns true exactly when no message is expected, so the return value and the
        // message are checked against each other.
        EXPECT_EQ(groups.Update(c.name, c.variation, c.percentile, 2), std::string(c.message).empty()) << c.name;
        EXPECT_EQ(LastMessage(), c.message) << c.name << " " << c.variation << " " << c.percentile;
    }
    EXPECT_EQ(Text("SELECT FuelGroupName FROM FuelGroup WHERE FuelGroupID = 4"), "Peak");
    EXPECT_EQ(Count("SELECT MCDistribution FROM FuelGroup WHERE FuelGroupID = 4"), 2);
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(groups.Delete());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelGroup WHERE FuelGroupID = 4"), 0);
    EXPECT_EQ(groups.Current(), 0);
}

TEST_F(FuelEditors, AddOnACaseWithoutGroupsMakesGroupOne) {
    // Without rows the largest identifier counts as 0, so the first group gets 1.
    Db().Execute("DELETE FROM FuelGroup");
    app::FuelGroups groups(Db(), m_prompt);
    groups.Load();
    groups.Add();
    EXPECT_EQ(Text("SELECT FuelGroupName FROM FuelGroup"), "FuelGroup1");
}

// Identifiers are 16-bit integers: after 32767 Add overflows and writes nothing.
TEST_F(FuelEditors, AddPastTheLargestIdentifierOverflows) {
    Db().Execute("DELETE FROM FuelGroup");
    // One below the limit, so that the first Add takes 32767 and the second would need 32768.
    m_case->AddFuelGroup(32766);
    app::FuelGroups groups(Db(), m_prompt);
    groups.Load();
    groups.Add();
    EXPECT_EQ(Text("SELECT FuelGroupName FROM FuelGroup WHERE FuelGroupID = 32767"), "FuelGroup32767");
    EXPECT_THROW(groups.Add(), std::overflow_error);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FuelGroup"), 2);
    // The failed Add must leave the list as it was too, with group 32767 still current at index 1.
    EXPECT_EQ(groups.Rows().size(), 2u);
    EXPECT_EQ(groups.Current(), 1);
}

}  // namespace
}  // namespace tq::test
