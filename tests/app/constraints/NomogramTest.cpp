/*
 * Checks the nomogram list and its editor on the fixture's database. The list works out a
 * nomogram's scope from its items, adds with default values and deletes what is picked; the editor
 * loads limits, penalties and items when constructed, holds them as text and writes them on Ok. A
 * test fills the tables first, because list and editor read them when created, then drives them
 * with queued answers and compares dumps of the tables.
 */
#include "app/constraints/ConstraintFixture.h"
#include "app/core/constraints/Nomograms.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"

namespace tq::test {
namespace {

using app::MsgResult;

class NomogramTest : public ConstraintCase {};

TEST_F(NomogramTest, ScopeByItems) {
    // Nomogram 1 has no items and shows "NoDefine". Nomogram 3 mixes two items and shows
    // "Crossing". Nomogram 5 holds just interface 3 and shows that interface's own scope, which is
    // "Crossing" too.
    m_db.ExecuteScript(
        "INSERT INTO NomogramList (ID, Name, Active) VALUES (1, 'none', -1), (2, 'gen', -1), (3, 'mixed', -1),"
        "(4, 'ext', -1), (5, 'intf', -1);"
        "INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (2, 1, 0, 'g1', 1),"
        "(3, 3, 3, 'S1', 1), (3, 1, 5, 'g1', 1), (4, 201, 2, 'E', 1), (5, 3, 1, 'I3', 1);");
    app::NomogramList list(m_db, m_folder.string());
    ASSERT_EQ(list.Rows().size(), 5u);
    const char* scopes[] = {"NoDefine", "Internal", "Crossing", "External", "Crossing"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.Rows()[i].scope, scopes[i]) << i;
    EXPECT_TRUE(list.EditDeleteEnabled());
}

TEST_F(NomogramTest, AddNumbersAfterLargestIdAndDeleteNeedsAPick) {
    app::ScriptedPrompt prompt;
    app::NomogramList list(m_db, m_folder.string());
    // With an empty list there is nothing to edit or delete.
    EXPECT_FALSE(list.EditDeleteEnabled());
    EXPECT_EQ(list.Add(), 1);
    m_db.Execute("INSERT INTO NomogramList (ID, Name) VALUES (2, 'b'), (7, 'c')");
    // The new id is the largest plus one, 7 + 1 = 8; the gap from 3 to 6 is not filled.
    EXPECT_EQ(list.Add(), 8);
    EXPECT_EQ(Dump("SELECT Name, C, C2, Penalty, Penalty2, Active FROM NomogramList WHERE ID = 8"),
              std::vector<std::string>{"Nomogram_8|9999|9999|1000|1000|-1"});
    // Adding doesn't pick the new row, so Delete refuses and asks no question.
    list.Delete(prompt);
    EXPECT_EQ(prompt.Messages().back(), "Please select a nomogram to delete!");
    EXPECT_FALSE(list.CanEdit(prompt));
    // Nomogram 7 gets an item that must survive. The INTERFACE row has the deleted ID 8 but
    // another type and must stay as well.
    m_db.ExecuteScript("INSERT INTO NomogramDef (ID, ItemID, Type) VALUES (8, 1, 0), (7, 1, 0);"
                       "INSERT INTO Ownership_Nomogram (OwnerID, NomogramID, Percentage) VALUES (1, 8, 100);"
                       "INSERT INTO Temporal_Data (ID, Name, Type) VALUES (8, 'Nomogram_8', 'NOMOGRAM'),"
                       "(8, 'x', 'INTERFACE');");
    list.Refresh();
    // The rows are 1, 2, 7 and 8, so index 3 is nomogram 8.
    list.Click(3);
    EXPECT_EQ(list.CurrentId(), 8);
    prompt.QueueAnswer(MsgResult::Yes);
    list.Delete(prompt);
    EXPECT_EQ(Dump("SELECT ID FROM NomogramList"), (std::vector<std::string>{"1", "2", "7"}));
    EXPECT_EQ(Dump("SELECT ID FROM NomogramDef"), std::vector<std::string>{"7"});
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM Ownership_Nomogram"), std::vector<std::string>{"0"});
    EXPECT_EQ(Dump("SELECT Type FROM Temporal_Data"), std::vector<std::string>{"INTERFACE"});
    // 0 stands for no pick; the deleted row must not remain the current one.
    EXPECT_EQ(list.CurrentId(), 0);
}

// An item list or a limit row that cannot be read is reported with its own
// prefix; the editor still opens with its other lists and the first limits.
TEST_F(NomogramTest, EditorReportsAnUnreadableItemListOrLimits) {
    const struct {
        const char* breakIt;
        const char* prefix;
    } cases[] = {
        {"ALTER TABLE NomogramDef RENAME TO NomogramDefGone;", "Error in ListItemRefresh!"},
        {"ALTER TABLE NomogramList RENAME COLUMN C2 TO C2Gone;", "Error occured. Err="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.breakIt);
        // SQLite can roll back schema changes, so the savepoint undoes both the rename and the
        // inserted row before the next case.
        m_db.ExecuteScript("SAVEPOINT broken; INSERT INTO NomogramList (ID, Name, C) VALUES (1, 'N1', 5);");
        m_db.ExecuteScript(c.breakIt);
        // The editor does its reading in the constructor, so the tables can be restored right
        // after it and the checks still see the failed load.
        app::NomogramEditor ed(m_db, 1, "N1", true);
        // ROLLBACK TO leaves the savepoint itself open; RELEASE is needed to end it.
        m_db.ExecuteScript("ROLLBACK TO broken; RELEASE broken;");
        ASSERT_EQ(ed.loadErrors.size(), 1u);
        // rfind with position 0 looks at the start alone, so 0 means that the text begins with the
        // prefix.
        EXPECT_EQ(ed.loadErrors[0].rfind(c.prefix, 0), 0u) << ed.loadErrors[0];
        EXPECT_FALSE(ed.generators.empty());
        if (std::string(c.prefix) == "Error in ListItemRefresh!") {
            EXPECT_TRUE(ed.items.empty());
            EXPECT_EQ(ed.limitUC, "5");
        } else {
            // C is still readable and holds 5, but the failed row gives nothing: the editor falls
            // back to its first values for limits and penalties.
            EXPECT_EQ(ed.limitUC, "9999");
            EXPECT_EQ(ed.penaltyED, "1000");
        }
    }
}

TEST_F(NomogramTest, EditorChecksNameItemsAndCoefficients) {
    // The AREA row has the same ID and name as the nomogram, to show that a rename leaves other
    // types alone.
    m_db.ExecuteScript("INSERT INTO NomogramList (ID, Name, C, C2, Active, Penalty, Penalty2) VALUES "
                       "(1, 'N1', 10, 20, -1, 30, 40), (2, 'Other', 0, 0, 0, 0, 0);"
                       "INSERT INTO Temporal_Data (ID, Name, Type) VALUES (1, 'N1', 'NOMOGRAM'), (1, 'N1', 'AREA');");
    app::ScriptedPrompt prompt;
    app::NomogramEditor ed(m_db, 1, "N1", true);
    EXPECT_EQ(ed.limitUC, "10");
    // The ED fields come from the second columns: penaltyED shows Penalty2, which is 40, where
    // Penalty is 30.
    EXPECT_EQ(ed.penaltyED, "40");
    ASSERT_EQ(ed.interfaces.size(), 3u);
    ed.AddItem(prompt, 1);
    EXPECT_EQ(prompt.Messages().back(), "You must select an interface to proceed!");
    ed.pickedInterface = 0;
    ed.AddItem(prompt, 1);
    ed.AddItem(prompt, 1);
    EXPECT_EQ(prompt.Messages().back(), "This interface is already in the item list!");
    ed.pickedUnit = 0;
    ed.AddItem(prompt, 0);
    // The same unit is added as type 0 and as type 5. Both are kept, so a duplicate is judged by
    // type as well as by item.
    ed.AddItem(prompt, 5);
    ed.AddItem(prompt, 3);
    EXPECT_EQ(prompt.Messages().back(), "A load area must be selected.");
    ASSERT_EQ(ed.items.size(), 3u);
    // The coefficient stays as typed and is turned into a number on save by its leading digits:
    // "3abc" is stored as 3 and "x" as 0.
    prompt.QueueText(std::string("3abc"));
    ed.EditCoefficient(prompt, 0);
    prompt.QueueText(std::string("x"));
    ed.EditCoefficient(prompt, 1);
    EXPECT_EQ(ed.items[0].coeff, "3abc");

    const struct {
        std::string name;
        const char* message;
    } refusals[] = {{"   ", "You must enter a name for the nomogram!"},
                    {std::string(51, 'n'), "You must enter a name not longer than 50 characters!"},
                    {"Other", "Duplicated nomogram name found. Please enter a different one!"}};
    for (const auto& r : refusals) {
        ed.name = r.name;
        EXPECT_FALSE(ed.Ok(prompt));
        EXPECT_EQ(prompt.Messages().back(), r.message);
    }
    // Its own stored name is no duplicate: the check moves on to the limits.
    ed.name = "N1";
    ed.limitED = "lots";
    EXPECT_FALSE(ed.Ok(prompt));
    EXPECT_EQ(prompt.Messages().back(), "You must enter a numeric number for limits.");
    ed.limitED = "20";
    ed.penaltyUC = "";
    EXPECT_FALSE(ed.Ok(prompt));
    EXPECT_EQ(prompt.Messages().back(), "You must enter a numeric number for penalty.");
    // The refused attempts have written nothing; the checks come before the first write.
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM NomogramDef"), std::vector<std::string>{"0"});
    ed.penaltyUC = "31";
    // Fifty characters is the longest name accepted, one fewer than in the refusal above.
    ed.name = std::string(50, 'n');
    ASSERT_TRUE(ed.Ok(prompt));
    EXPECT_EQ(Dump("SELECT ItemID, Type, ItemName, ItemC FROM NomogramDef ORDER BY rowid"),
              (std::vector<std::string>{"1|1|I1|3", "1|0|g1|0", "1|5|g1|1"}));
    EXPECT_EQ(Dump("SELECT Name, Penalty FROM NomogramList WHERE ID = 1"),
              std::vector<std::string>{std::string(50, 'n') + "|31"});
    // Sorted by type, AREA comes first and keeps "N1"; the NOMOGRAM row has taken the new name.
    EXPECT_EQ(Dump("SELECT Name FROM Temporal_Data ORDER BY Type"),
              (std::vector<std::string>{"N1", std::string(50, 'n')}));
}

// OK stores the items in the order the item list shows them.
TEST_F(NomogramTest, OkStoresItemsInTheShownOrder) {
    m_db.ExecuteScript(
        "INSERT INTO NomogramList (ID, Name, C, C2, Penalty, Penalty2) VALUES (1, 'N1', 1, 1, 1, 1);"
        "INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 1, 0, 'g1', 1), (1, 2, 1, 'a2', 2),"
        "(1, 3, 2, 'b3', 3);");
    app::ScriptedPrompt prompt;
    app::NomogramEditor ed(m_db, 1, "N1", false);
    // The list gives the item index for each shown place: 1, 2, 0 puts a2 first, then b3, then g1.
    ASSERT_TRUE(ed.Ok(prompt, {1, 2, 0}));
    EXPECT_EQ(Dump("SELECT ItemName FROM NomogramDef ORDER BY rowid"), (std::vector<std::string>{"a2", "b3", "g1"}));
}

// Saved without an edit, the limits, penalties and coefficients keep every
// digit they were stored with, and an empty flag stays empty.
TEST_F(NomogramTest, SaveWithoutEditsKeepsTheStoredNumbers) {
    // Values such as 25.123456789 have more digits than a single can hold, so saving the shortened
    // display text would change them.
    m_db.ExecuteScript(
        "INSERT INTO NomogramList (ID, Name, Active, C, C2, Penalty, Penalty2) VALUES (1, 'N1', NULL, 3582.8748, "
        "2.11399, 1000.1, 25.123456789);"
        "INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 1, 0, 'g1', 0.95);");
    const std::string before = schema::DumpDatabase(m_db);
    app::ScriptedPrompt prompt;
    app::NomogramEditor ed(m_db, 1, "N1", false);
    ASSERT_TRUE(ed.Ok(prompt));
    // The whole database is compared, so a stray change in another table fails too. Comparing
    // inside EXPECT_TRUE keeps both dumps out of the failure output.
    EXPECT_TRUE(schema::DumpDatabase(m_db) == before);
}

// Limits, penalties and coefficients are single-precision columns: a value
// stored from a single shows as the single's text.
TEST_F(NomogramTest, SingleColumnsShowTheirSinglesText) {
    const tq::db::Value tenth(0.1f);
    // One bound value fills the four columns, so the four text fields must read alike.
    m_db.Execute("INSERT INTO NomogramList (ID, Name, Active, C, C2, Penalty, Penalty2) VALUES (1, 'N1', -1, ?1, ?1, "
                 "?1, ?1)",
                 {tenth});
    m_db.Execute("INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 1, 0, 'g1', ?1)", {tenth});
    app::NomogramEditor ed(m_db, 1, "N1", true);
    for (const std::string* text : {&ed.limitUC, &ed.limitED, &ed.penaltyUC, &ed.penaltyED}) EXPECT_EQ(*text, "0.1");
    ASSERT_EQ(ed.items.size(), 1u);
    EXPECT_EQ(ed.items[0].coeff, "0.1");
}

}  // namespace
}  // namespace tq::test
