// The pumped storage option tables: new rows with their defaults, the cell
// checks, key uniqueness and the level's Update, Undo and Close.
#include "app/core/units/PSOptionTables.h"
#include "app/units/UnitsFixture.h"

namespace {

using namespace tq::app;

// The tests work on the option tables of two pumped storage units through a scripted prompt.
// Adding a row asks for its second key, the year or the option number, and the unit supplies the
// first. Changes stay pending in a transaction level until Update keeps them, Undo drops them or
// Close asks what to do. Answers must be queued before the call that asks for them.
class OptionTables : public tq::test::UnitsCase {
protected:
    void SetUp() override {
        UnitsCase::SetUp();
        Unit(1, "PS", 3, 102, 1);
        Unit(2, "PS2", 3, 102, 1, "2");
    }
};

TEST_F(OptionTables, NewRowsTakeTheirDefaults) {
    {
        PSOptionTables t(Db(), m_prompt, 1, *FindOptionTable(1));
        m_prompt.QueueText(std::string("2010"));
        ASSERT_TRUE(t.Add());
        ASSERT_EQ(t.Rows().size(), 1u);
        // Columns 0 and 1 hold the keys, so 2 to 13 are the twelve months.
        for (int m = 2; m < 14; ++m) EXPECT_EQ(t.Rows()[0][static_cast<std::size_t>(m)].AsDouble(), 1.0);
        // The first row has not been saved by Update yet, so the check for duplicates must see
        // pending rows too.
        m_prompt.QueueText(std::string("2010"));
        EXPECT_FALSE(t.Add());
        EXPECT_EQ(m_prompt.Messages().back(),
                  "A record already exists with the same combination of keys 'GeneratorKey' and 'Year'.");
        t.Update();
    }
    {
        PSOptionTables other(Db(), m_prompt, 2, *FindOptionTable(1));
        m_prompt.QueueText(std::string("2010"));
        EXPECT_TRUE(other.Add());  // another unit may have the year
        m_prompt.QueueAnswer(MsgResult::Yes);
        other.Close();  // the change is kept
    }
    PSOptionTables h(Db(), m_prompt, 1, *FindOptionTable(2));
    EXPECT_EQ(h.Caption(), "Pumped Storage Generator Data : Table [PS Option2 Hourly Cap]");
    // The two values just outside the allowed range of 1 to 3.
    for (const char* bad : {"0", "4"}) {
        m_prompt.QueueText(std::string(bad));
        EXPECT_FALSE(h.Add());
        EXPECT_EQ(m_prompt.Messages().back(), "Please an integer between 1 and 3.");
    }
    m_prompt.QueueText(std::string("2"));
    ASSERT_TRUE(h.Add());
    const auto& row = h.Rows()[0];
    // Hour h sits in column h + 1 behind the two keys: hours 1 to 6 (columns 2 to 7) start at -1,
    // and hours 7 to 24 at 1.
    for (int hour = 1; hour <= 24; ++hour)
        EXPECT_EQ(row[static_cast<std::size_t>(hour + 1)].AsDouble(), hour <= 6 ? -1.0 : 1.0) << hour;
}

TEST_F(OptionTables, CellChecksNameThePosition) {
    PSOptionTables t(Db(), m_prompt, 1, *FindOptionTable(1));
    m_prompt.QueueText(std::string("2010"));
    ASSERT_TRUE(t.Add());
    // Positions in the messages count from 1, so row 0, column 2 reads "1-3". The number is
    // rounded before its range is checked: 3.5 becomes 4 and is refused, while 3.4 is accepted as
    // 3.
    struct Case {
        int column;
        const char* answer;
        const char* message;  // "" accepted
    } cases[] = {
        {2, "4", "Please an integer between 1 and 3 at position: 1-3."},
        {2, "x", "Please input numeric value at position: 1-3."},
        {2, "3.5", "Please an integer between 1 and 3 at position: 1-3."},
        {3, "3.4", ""},
        {1, "", "Column 'Year' is not editable."},
    };
    for (const Case& c : cases) {
        m_prompt.ClearShown();
        // The key column is refused before any input box opens, so no answer is queued for it.
        if (c.column != 1) m_prompt.QueueText(std::string(c.answer));
        EXPECT_EQ(t.EditCell(0, c.column), *c.message == 0) << c.answer;
        EXPECT_EQ(m_prompt.Messages().empty() ? "" : m_prompt.Messages().back(), c.message);
    }
    EXPECT_EQ(t.Rows()[0][3].AsDouble(), 3.0);
    PSOptionTables h(Db(), m_prompt, 2, *FindOptionTable(2));
    m_prompt.QueueText(std::string("1"));
    ASSERT_TRUE(h.Add());
    // The hourly table takes negative and fractional values; the whole numbers from 1 to 3 are a
    // rule of the monthly table.
    m_prompt.QueueText(std::string("-0.5"));
    EXPECT_TRUE(h.EditCell(0, 5));
}

TEST_F(OptionTables, UndoAfterUpdateKeepsTheUpdate) {
    PSOptionTables t(Db(), m_prompt, 1, *FindOptionTable(1));
    m_prompt.QueueText(std::string("2010"));
    ASSERT_TRUE(t.Add());
    t.Update();
    m_prompt.QueueText(std::string("2011"));
    ASSERT_TRUE(t.Add());
    // Only 2011 goes. Update closed off the 2010 row, so Undo reaches back no further than that.
    t.Undo();
    ASSERT_EQ(t.Rows().size(), 1u);
    // Delete asks with the exclamation icon and no title of its own.
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(t.Delete(0));
    EXPECT_EQ(m_prompt.Shown().back().text, "Are you sure to delete the selected row?");
    EXPECT_EQ(m_prompt.Shown().back().icon, MsgIcon::Exclamation);
    EXPECT_EQ(m_prompt.Shown().back().title, "");
    m_prompt.QueueText(std::string("2012"));
    ASSERT_TRUE(t.Add());
    // No drops the pending 2012 row, which leaves 2010 as the only stored year and no transaction
    // open.
    m_prompt.QueueAnswer(MsgResult::No);
    t.Close();
    EXPECT_EQ(Db().TransDepth(), 0);
    EXPECT_EQ(Text("SELECT group_concat(Year) FROM \"PS Option2 Monthly Mode\" WHERE GeneratorKey = 1"), "2010");
}

// Rows that cannot be read leave the grid empty with the description shown;
// a failed Add shows the error's number and description; Close without a
// change rolls the level back.
TEST_F(OptionTables, UnreadableTableShowsTheErrorAndCloseRollsBack) {
    // The table goes before the grid is built, so the constructor itself meets the error and shows
    // it.
    Db().Execute("DROP TABLE \"PS Option2 Hourly Cap\"");
    m_prompt.ClearShown();
    PSOptionTables h(Db(), m_prompt, 1, *FindOptionTable(2));
    EXPECT_TRUE(h.Rows().empty());
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    const std::string description = m_prompt.Messages()[0];
    EXPECT_NE(description.find("PS Option2 Hourly Cap"), std::string::npos) << description;
    m_prompt.QueueText(std::string("2"));
    EXPECT_FALSE(h.Add());
    const std::string numbered = m_prompt.Messages().back();
    // The text before the first blank must read as a number and the description must follow it.
    // The same table name in both messages ties them to one cause.
    const std::size_t blank = numbered.find(' ');
    ASSERT_NE(blank, std::string::npos);
    EXPECT_NO_THROW((void)std::stol(numbered.substr(0, blank))) << numbered;
    EXPECT_NE(numbered.find("PS Option2 Hourly Cap", blank), std::string::npos) << numbered;
    // No answer is queued: nothing was changed, so Close has nothing to ask.
    EXPECT_TRUE(h.Close());
    EXPECT_EQ(Db().TransDepth(), 0);
}

}  // namespace
