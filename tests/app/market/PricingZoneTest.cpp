/*
 * Tests the EditPricingZone form, which adds, renames, deletes and sorts pricing zones and keeps
 * the zone numbers on the buses in step. A test first sets the zone rows and then builds the form,
 * which reads them on construction. It selects a zone by name, queues the answers and calls the
 * action. Results are checked in three places: the form's list and selection, the tables, and the
 * texts recorded by the prompt.
 */
#include "MarketFixture.h"

#include <memory>

#include "app/core/market/EditPricingZone.h"

using tq::app::MsgButtons;
using tq::app::MsgIcon;
using tq::app::MsgResult;
using tq::app::market::EditPricingZone;

namespace tq::test {

class PricingZoneTest : public MarketCase {
protected:
    // The argument is pasted into the statement as SQL tuples, so it must be a valid VALUES list.
    // The old rows go first, which leaves just the identifiers the test names.
    void Zones(const char* values) {
        m_db.Execute("DELETE FROM PricingZone");
        m_db.ExecuteScript(std::string("INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES ") + values +
                           ";");
    }
};

TEST_F(PricingZoneTest, AddTakesTheNextIdentifierAndComparesNamesExactly) {
    Zones("(1,'North'),(2,'South')");
    EditPricingZone form(m_db, m_prompt);
    ASSERT_EQ(form.Zones().size(), 2u);
    EXPECT_EQ(form.Selected(), 0);

    m_prompt.QueueText("West");
    ASSERT_TRUE(form.Add());
    EXPECT_EQ(Count("SELECT PricingZoneID FROM PricingZone WHERE PricingZoneName = 'West'"), 3);
    EXPECT_EQ(form.Zones()[form.Selected()].name, "West");

    m_prompt.QueueText("north");  // letter case makes another name
    EXPECT_TRUE(form.Add());
    // BINARY makes the comparison respect letter case whatever collation the column has; otherwise
    // 'North' with identifier 1 could match.
    EXPECT_EQ(Count("SELECT PricingZoneID FROM PricingZone WHERE PricingZoneName = 'north' COLLATE BINARY"), 4);

    m_prompt.QueueText(" North ");  // trimmed, then refused
    EXPECT_FALSE(form.Add());
    EXPECT_EQ(LastMessage(), "Zone Name already exists, please choose another one.");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PricingZone"), 4);

    // Two answers for the two Add calls: blanks that trim to nothing, then a cancelled prompt.
    // Both end without adding a zone.
    m_prompt.QueueText("   ");  // empty answer ends silently
    m_prompt.QueueText(std::nullopt);
    EXPECT_FALSE(form.Add());
    EXPECT_FALSE(form.Add());

    // The form passes the name on and the database refuses it; the message then names the column.
    m_prompt.QueueText(std::string(26, 'x'));  // wider than the column
    EXPECT_FALSE(form.Add());
    // The text after the error number comes from the failed insert, so only the column name is
    // looked for.
    EXPECT_NE(LastMessage().find("PricingZoneName"), std::string::npos) << LastMessage();
    // The error's number, a blank and its description.
    EXPECT_EQ(LastMessage().rfind("-2147467259 ", 0), 0u) << LastMessage();
    // Every queued answer was used, so no Add returned before asking.
    EXPECT_EQ(m_prompt.PendingAnswers(), 0u);
}

TEST_F(PricingZoneTest, NewIdentifierIsOneAboveTheLargest) {
    struct Case {
        const char* rows;
        long long next;
    };
    // The cases tell the largest identifier from the count and from the last row: 1, 3, 2 gives 4,
    // and a lone 7 gives 8, not 2.
    for (const Case& c : {Case{"(1,'A'),(3,'B'),(2,'C')", 4}, Case{"(7,'A')", 8}}) {
        Zones(c.rows);
        EditPricingZone form(m_db, m_prompt);
        m_prompt.QueueText("New");
        ASSERT_TRUE(form.Add());
        EXPECT_EQ(Count("SELECT PricingZoneID FROM PricingZone WHERE PricingZoneName = 'New'"), c.next) << c.rows;
    }
    m_db.Execute("DELETE FROM PricingZone");
    // A form on an empty table has no selection, shown as -1, which must not be used as an index
    // into Zones.
    EditPricingZone empty(m_db, m_prompt);
    EXPECT_FALSE(empty.HasZones());
    EXPECT_EQ(empty.Selected(), -1);
    m_prompt.QueueText("First");
    ASSERT_TRUE(empty.Add());
    EXPECT_EQ(Count("SELECT PricingZoneID FROM PricingZone"), 1);
}

TEST_F(PricingZoneTest, DeleteByIdentifierKeepsTheZoneOfTheOtherCase) {
    Zones("(1,'North'),(2,'north')");
    // Four of the six buses are below 200 and join zone 1; the other two join zone 2, the one
    // deleted below.
    m_db.Execute("UPDATE Bus SET PricingZoneID = CASE WHEN BusID < 200 THEN 1 ELSE 2 END");
    EditPricingZone form(m_db, m_prompt);
    ASSERT_TRUE(form.SelectByName("north"));
    // Answering No must leave both rows in place.
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(form.Delete());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PricingZone"), 2);

    m_prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(form.Delete());
    EXPECT_EQ(m_prompt.Shown().back().text, "Are you sure you want to delete Pricing Zone 'north'?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Confirm delete");
    EXPECT_EQ(m_prompt.Shown().back().buttons, MsgButtons::YesNo);
    EXPECT_EQ(m_prompt.Shown().back().icon, MsgIcon::None);
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(PricingZoneName) FROM PricingZone"), "North");
    // The delete goes by identifier: a match on the name without regard to case would also have
    // taken 'North' and its four buses.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE PricingZoneID = 1"), 4);
    // Buses of the deleted zone are set to 0, so none keeps a number that no longer exists.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE PricingZoneID = 0"), 2);
    // The selection moves to the zone that is left, not to -1.
    EXPECT_EQ(form.Selected(), 0);
}

TEST_F(PricingZoneTest, RenameKeepsTheIdentifierAndRefusesAUsedName) {
    Zones("(1,'North'),(2,'South')");
    m_db.Execute("UPDATE Bus SET PricingZoneID = 2");
    const long long none = Count("SELECT COUNT(*) FROM Bus WHERE PricingZoneID = 0");
    EditPricingZone form(m_db, m_prompt);
    ASSERT_TRUE(form.SelectByName("South"));
    m_prompt.QueueText("North");
    EXPECT_FALSE(form.Rename());
    EXPECT_EQ(LastMessage(), "Pricing Zone Name already exists, please choose another one.");
    m_prompt.QueueText(" Coast ");
    ASSERT_TRUE(form.Rename());
    // The prompt keeps the question together with the plain messages, so Shown().back() is the
    // rename question even after it was answered.
    EXPECT_EQ(m_prompt.Shown().back().text, "Please enter a new name (<=24 charactors) for pricing zone 'South'");
    EXPECT_EQ(Count("SELECT PricingZoneID FROM PricingZone WHERE PricingZoneName = 'Coast'"), 2);
    // Buses refer to the zone by number, so all six follow the rename without being updated.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE PricingZoneID = 2"), 6);
    EXPECT_EQ(form.Zones()[form.Selected()].name, "Coast");
}

// The selected zone's name is its row's text trimmed: the rename and delete
// prompts name it without the blanks around it.
TEST_F(PricingZoneTest, PromptsNameTheZoneTrimmed) {
    Zones("(1,'  East '),(2,'South')");
    EditPricingZone form(m_db, m_prompt);
    // Selection compares the stored name with its blanks; only the prompts trim it.
    ASSERT_TRUE(form.SelectByName("  East "));
    // A cancelled rename changes nothing but still records the question, which is what the check
    // reads.
    m_prompt.QueueText(std::nullopt);
    EXPECT_FALSE(form.Rename());
    EXPECT_EQ(m_prompt.Shown().back().text, "Please enter a new name (<=24 charactors) for pricing zone 'East'");
    m_prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(form.Delete());
    EXPECT_EQ(m_prompt.Shown().back().text, "Are you sure you want to delete Pricing Zone 'East'?");
    EXPECT_EQ(Text("SELECT GROUP_CONCAT(PricingZoneName) FROM PricingZone"), "South");
}

TEST_F(PricingZoneTest, NothingSelectedGivesTheMessages) {
    m_db.Execute("DELETE FROM PricingZone");
    EditPricingZone form(m_db, m_prompt);
    EXPECT_FALSE(form.Delete());
    EXPECT_FALSE(form.ZoneForBusEdit());
    EXPECT_FALSE(form.Rename());
    // Three calls are refused but only two messages appear, so one of the refusals is silent.
    EXPECT_EQ(m_prompt.Messages(), (std::vector<std::string>{"No pricing zone selected! Please select one first",
                                                             "No Pricing Zone selected! Please select one first"}));
}

TEST_F(PricingZoneTest, MissingTableIsCreatedWithTheWholeSystem) {
    // The buses' zone column already there keeps its numbers; without it,
    // every bus joins zone 1.
    for (bool busHasColumn : {true, false}) {
        SCOPED_TRACE(busHasColumn);
        // On the second pass this drops the table that the first pass's form created.
        m_db.Execute("DROP TABLE PricingZone");
        // All buses start at 0, so a bus in zone 1 afterwards can only have been put there by the
        // form.
        m_db.Execute("UPDATE Bus SET PricingZoneID = 0");
        if (!busHasColumn) m_db.Execute("ALTER TABLE Bus DROP COLUMN PricingZoneID");
        EditPricingZone form(m_db, m_prompt);
        ASSERT_EQ(form.Zones().size(), 1u);
        EXPECT_EQ(form.Zones()[0].id, 1);
        EXPECT_EQ(form.Zones()[0].name, "Entire System");
        // With the column present, the buses keep their 0 and none is in zone 1; when the form has
        // to add the column, all six are.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE PricingZoneID = 1"), busHasColumn ? 0 : 6);
        EXPECT_EQ(*form.ZoneForBusEdit(), 1);
        EXPECT_TRUE(m_prompt.Messages().empty());
    }
}

// A zone list that cannot be read is told with its description; the form
// opens with an empty list, Delete and Edit Bus off.
TEST_F(PricingZoneTest, AListThatCannotBeReadIsToldAndTheFormOpens) {
    m_db.Execute("DROP TABLE PricingZone");
    // The view takes the table's name, so the form finds PricingZone present and does not create
    // it, but reading fails because Missing does not exist.
    m_db.Execute("CREATE VIEW PricingZone AS SELECT ID AS PricingZoneID, Name AS PricingZoneName FROM Missing");
    // The pointer is declared outside the macro so that the form outlives the statement that
    // constructs it.
    std::unique_ptr<EditPricingZone> form;
    ASSERT_NO_THROW(form = std::make_unique<EditPricingZone>(m_db, m_prompt));
    EXPECT_TRUE(form->Zones().empty());
    EXPECT_FALSE(form->HasZones());
    EXPECT_NE(LastMessage().find("PricingZone"), std::string::npos) << LastMessage();
}

TEST_F(PricingZoneTest, SortAlternates) {
    Zones("(1,'B'),(2,'a'),(3,'C')");
    EditPricingZone form(m_db, m_prompt);
    ASSERT_TRUE(form.SelectByName("B"));
    // The names are read from the form on each call, so the same lambda shows the order after
    // every click.
    const auto names = [&] {
        std::string s;
        for (const auto& z : form.Zones()) s += z.name;
        return s;
    };
    // Letter case does not count, the first click sorts ascending and the
    // selected zone stays selected.
    EXPECT_EQ(names(), "aBC");
    form.SortList();
    EXPECT_EQ(names(), "aBC");
    form.SortList();
    EXPECT_EQ(names(), "CBa");
    // The selection follows the zone, not the row.
    EXPECT_EQ(form.Zones()[form.Selected()].name, "B");
    // Adding refills the list in the order of the last click.
    m_prompt.QueueText(std::string("D"));
    ASSERT_TRUE(form.Add());
    EXPECT_EQ(names(), "DCBa");
    EXPECT_EQ(form.Zones()[form.Selected()].name, "D");
}

TEST_F(PricingZoneTest, FailedDeleteKeepsListAndSelection) {
    Zones("(1,'North'),(2,'South')");
    // The trigger aborts any delete on the table, which makes the form's own delete fail after the
    // user has confirmed.
    m_db.Execute("CREATE TRIGGER KeepZones BEFORE DELETE ON PricingZone BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // Taken before the delete, to compare with the count after the failure.
    const long long none = Count("SELECT COUNT(*) FROM Bus WHERE PricingZoneID = 0");
    EditPricingZone form(m_db, m_prompt);
    ASSERT_TRUE(form.SelectByName("South"));
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_FALSE(form.Delete());
    // Position 0 requires the text to start with the prefix; what follows is the database's own
    // description.
    EXPECT_EQ(m_prompt.Shown().back().text.rfind("In cmdDelete!  ", 0), 0u);
    ASSERT_EQ(form.Zones().size(), 2u);
    ASSERT_GE(form.Selected(), 0);
    EXPECT_EQ(form.Zones()[form.Selected()].name, "South");
    // The failed delete must not leave South's buses moved to 0 while the zone itself still
    // exists.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Bus WHERE PricingZoneID = 0"), none);
}

}  // namespace tq::test
