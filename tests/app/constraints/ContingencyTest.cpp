/*
 * Checks the contingency list and the contingency editor against the six-bus case database, with a
 * scripted prompt standing in for the user. Each test inserts rows, builds a list on them and, for
 * editor tests, an editor that takes the list's network graph. Answers are queued on the prompt
 * before the call that asks for them, and the test then compares the messages shown and the table
 * rows left behind. List and editor work from rows they have already loaded, so several tests
 * change the database after loading to see how stale data is handled.
 */
#include "app/constraints/ConstraintFixture.h"
#include "app/core/constraints/ContingencyEditor.h"
#include "app/core/constraints/ContingencyList.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"

#include <fstream>
#include <sstream>

namespace tq::test {
namespace {

using app::MsgResult;

class ContingencyListTest : public ConstraintCase {
protected:
    std::string Scope(const std::string& name) {
        app::ContingencyList list(m_db, m_folder.string());
        for (const auto& i : list.Items())
            if (i.name == name) return i.scope;
        return "?";
    }
    // Gives the position in the list's loaded items, which is what Delete and Pick take, not the
    // contingency ID. A name that is absent gives -1, which Delete treats as nothing selected.
    int IndexOf(app::ContingencyList& list, const std::string& name) {
        for (std::size_t i = 0; i < list.Items().size(); ++i)
            if (list.Items()[i].name == name) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(ContingencyListTest, ScopeFollowsTheEndRegionsOfMonitoredAndOutagedBranches) {
    struct Case {
        std::vector<long long> out, monitored;
        const char* scope;
    };
    // Branches 1 and 2 lie inside the study system, 6 joins the external buses 201 and 202, and 5
    // counts as crossing. A monitored external branch makes the contingency External even when the
    // outage is internal ({1}, {6}), while an external outage with an internal monitored branch is
    // only Crossing ({6}, {2}). With either side empty there is no scope to work out, so the
    // result is NoDefine.
    const Case cases[] = {
        {{1}, {2}, "Internal"}, {{6}, {2}, "Crossing"}, {{1}, {6}, "External"},
        {{1}, {5}, "Crossing"}, {{}, {2}, "NoDefine"},  {{1}, {}, "NoDefine"},
    };
    long long id = 0;
    for (const Case& c : cases) {
        // IDs rise from 1 in table order, so item i of the list can be compared with cases[i]
        // below.
        ++id;
        AddContingency(id, "C" + std::to_string(id), c.out, c.monitored);
    }
    app::ContingencyList list(m_db, m_folder.string());
    ASSERT_EQ(list.Items().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(list.Items()[i].scope, cases[i].scope) << i;
    // The graph comes ready with the list; the editor tests rely on this when they pass
    // list.Graph() on.
    EXPECT_TRUE(list.Graph().IsBuilt());
}

TEST_F(ContingencyListTest, AddProposesNextNumberAndRefusesLongOrUsedNames) {
    app::ScriptedPrompt prompt;
    app::ContingencyList list(m_db, m_folder.string());
    EXPECT_FALSE(list.EditDeleteEnabled());
    // The surrounding blanks must be trimmed before the name is stored, and the apostrophe must
    // survive the SQL.
    prompt.QueueText(std::string("  O'Hare  "));
    list.Add(prompt);
    // One entry shown means the name question alone: a successful add gives no message.
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(list.Items().size(), 1u);
    EXPECT_EQ(list.Items()[0].name, "O'Hare");
    EXPECT_EQ(list.Items()[0].id, 1);
    EXPECT_TRUE(list.Items()[0].active);
    EXPECT_TRUE(list.EditDeleteEnabled());

    // Four attempts follow that must add nothing: a name of 256 characters, a name in use, a
    // cancelled prompt and a blank name. Only the first two give a message, hence two messages for
    // four attempts.
    prompt.QueueText(std::string(256, 'x'));
    list.Add(prompt);
    prompt.QueueText(std::string("O'Hare"));
    list.Add(prompt);
    prompt.QueueText(std::nullopt);
    list.Add(prompt);
    prompt.QueueText(std::string("   "));
    list.Add(prompt);
    EXPECT_EQ(list.Items().size(), 1u);
    const auto msgs = prompt.Messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0], "Invalid input! The name should be less than 255 charactors. ");
    EXPECT_EQ(msgs[1], "Invalid input. The name has been used. ");
}

TEST_F(ContingencyListTest, FirstAddOffersNumberOneAndDeletingTheLastIdReusesIt) {
    app::ScriptedPrompt prompt;
    app::ContingencyList list(m_db, m_folder.string());
    // No text stands for a cancelled prompt. The question is still recorded, so its wording can be
    // checked without adding a row.
    prompt.QueueText(std::nullopt);
    list.Add(prompt);
    EXPECT_EQ(prompt.Shown()[0].text, "Name: (<=20 Charactors)");

    AddContingency(1, "A", {1}, {2});
    AddContingency(2, "B", {1}, {2});
    // Contingency 2 gets rows in the dependent tables too, so that the delete below has something
    // to clear in each of them.
    m_db.Execute("INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) VALUES (2, 101, 1)");
    m_db.Execute("INSERT INTO Ownership_Contingency (OwnerID, ContingencyID, MonitoredBrID, Percentage) "
                 "VALUES (1, 2, 2, 100)");
    // Both rows have ID 2 but differ in type. IDs are shared between kinds of object here, so
    // deleting contingency 2 must match on the type as well and leave the BRANCH row.
    m_db.Execute("INSERT INTO Temporal_Data (ID, Name, Type) VALUES (2, 'B', 'CONTINGENCY'), (2, 'x', 'BRANCH')");
    // The list was built while the table was empty. Without this, IndexOf would give -1 and Delete
    // would report that nothing is selected.
    list.Refresh();
    prompt.QueueAnswer(MsgResult::Yes);
    list.Delete(prompt, IndexOf(list, "B"));
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM ContingencyBusList"), std::vector<std::string>{"0"});
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM Ownership_Contingency"), std::vector<std::string>{"0"});
    EXPECT_EQ(Dump("SELECT Type FROM Temporal_Data"), std::vector<std::string>{"BRANCH"});
    // The outage row of contingency A must remain; only those of B go.
    EXPECT_EQ(Dump("SELECT ContingencyID FROM ContingencyDefinition"), std::vector<std::string>{"1"});
    prompt.QueueText(std::string("New"));
    list.Add(prompt);
    // With A at 1 and B deleted, the next number is 2 again. This is why leftover rows of B would
    // be harmful: they would attach themselves to the new contingency.
    EXPECT_EQ(Dump("SELECT ID FROM Contingency WHERE Name = 'New'"), std::vector<std::string>{"2"});
    // Delete with nothing picked.
    list.Delete(prompt, -1);
    EXPECT_EQ(prompt.Messages().back(), "No Contingency selected! Please select one first");
    EXPECT_FALSE(list.LostRow());
    // A row deleted behind the list's back.
    m_db.Execute("DELETE FROM Contingency WHERE Name = 'A'");
    // The list still holds A from its last load, so the index is valid and the failure shows up
    // only when the row is looked for in the database. LostRow, false after the plain "nothing
    // selected" case, now turns true.
    EXPECT_FALSE(list.Pick(prompt, IndexOf(list, "A")));
    EXPECT_EQ(prompt.Messages().back(), "error occers in database!");
    EXPECT_TRUE(list.LostRow());
}

TEST_F(ContingencyListTest, DuplicateCopiesRowsLoadIdsAndSubstituteBuses) {
    AddContingency(1, "O'Hare", {1}, {2}, false);
    // A load outage (type 4) keeps the bus number in BranchID, here 101, and needs LoadID to tell
    // which load on that bus is meant. A copy without LoadID would lose the load.
    m_db.Execute("INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType, LoadID) VALUES "
                 "(1, 101, 4, '1')");
    m_db.Execute("UPDATE ContingencyCheckLines SET Rating = 250");
    m_db.Execute("INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) VALUES (1, 102, 0.5)");
    app::ScriptedPrompt prompt;
    app::ContingencyList list(m_db, m_folder.string());
    // The source's own name is offered first, which must be refused before the second attempt
    // makes the copy.
    prompt.QueueText(std::string("O'Hare"));
    list.Duplicate(prompt, 0);
    EXPECT_EQ(prompt.Messages().back(),
              "The selected contingency name exists in the contingency list. No duplicate name is allowed.");
    prompt.QueueText(std::string("O'Hare 2"));
    list.Duplicate(prompt, 0);
    EXPECT_EQ(prompt.Shown()[0].text, "Contingency Name");
    // The copy takes the next ID, 2, and inherits the inactive state of its source. The doubled
    // apostrophe is SQL quoting for a single one.
    EXPECT_EQ(Dump("SELECT ID, Active FROM Contingency WHERE Name = 'O''Hare 2'"), std::vector<std::string>{"2|0"});
    // The branch row was inserted without a type or load ID and reads back as 2 and NA, the values
    // for a branch outage.
    EXPECT_EQ(Dump("SELECT BranchID, OutageType, LoadID FROM ContingencyDefinition WHERE ContingencyID = 2 "
                   "ORDER BY OutageType"),
              (std::vector<std::string>{"1|2|NA", "101|4|1"}));
    EXPECT_EQ(Dump("SELECT BranchID, Rating FROM ContingencyCheckLines WHERE ContingencyID = 2"),
              std::vector<std::string>{"2|250"});
    EXPECT_EQ(Dump("SELECT BusID, Weight FROM ContingencyBusList WHERE ContingencyID = 2"),
              std::vector<std::string>{"102|0.5"});
    // Monitoring switch and delete keep the apostrophe.
    list.SetMonitored(0, true);
    // A true flag is stored as -1, not 1, so SQL that tests Active = 1 would miss it.
    EXPECT_EQ(Dump("SELECT Active FROM Contingency WHERE ID = 1"), std::vector<std::string>{"-1"});
    list.SetAllMonitored(false);
    // The sum was -1 with only the first contingency monitored; 0 shows the switch reached the
    // stored rows.
    EXPECT_EQ(Dump("SELECT SUM(Active) FROM Contingency"), std::vector<std::string>{"0"});
    prompt.QueueAnswer(MsgResult::Yes);
    list.Delete(prompt, 0);
    EXPECT_EQ(Dump("SELECT Name FROM Contingency"), std::vector<std::string>{"O'Hare 2"});
}

TEST_F(ContingencyListTest, CloseLogsMonitoredExternalContingencies) {
    // Only C1 is both external and monitored. C2 is external but inactive, and C3 is active but
    // internal, so neither may appear in the first log.
    AddContingency(1, "C1", {1}, {6});
    AddContingency(2, "C2", {1}, {6}, false);
    AddContingency(3, "C3", {1}, {2});
    app::ScriptedPrompt prompt;
    app::ContingencyList list(m_db, m_folder.string());
    std::vector<std::string> opened;
    // Records the path in place of opening a viewer, so the test can read the file itself.
    list.openLog = [&](const std::string& p) { opened.push_back(p); };
    prompt.QueueAnswer(MsgResult::Yes);
    // Answering Yes opens the log and Close returns false, so the caller must keep the list open;
    // No lets it close.
    EXPECT_FALSE(list.Close(prompt));
    ASSERT_EQ(opened.size(), 1u);
    // Binary mode keeps the CR LF line ends as written, since the expected text spells them out.
    std::ifstream in(opened[0], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "The following EXTERNAL Contingencies were selected to be monitored:\r\n    'C1'\r\n\r\n");
    EXPECT_EQ(opened[0], m_folder.string() + "/MonitoredContingency_Log.txt");
    prompt.QueueAnswer(MsgResult::No);
    EXPECT_TRUE(list.Close(prompt));
    list.SetMonitored(0, false);
    EXPECT_TRUE(list.Close(prompt));  // nothing external monitored: no question
    // The log names them in the list's order as shown.
    list.SetMonitored(0, true);
    list.SetMonitored(1, true);
    prompt.QueueAnswer(MsgResult::No);
    // The argument gives item positions in display order. Position 2 is C3, which is internal and
    // left out, so the log has C2 (1) and then C1 (0).
    EXPECT_TRUE(list.Close(prompt, {2, 1, 0}));
    // The log is written even though the answer was No. It holds only the new text, so each write
    // replaces the earlier log.
    std::ifstream again(m_folder / "MonitoredContingency_Log.txt", std::ios::binary);
    std::stringstream ordered;
    ordered << again.rdbuf();
    EXPECT_EQ(ordered.str(),
              "The following EXTERNAL Contingencies were selected to be monitored:\r\n    'C2'\r\n    'C1'\r\n\r\n");
}

class ContingencyEditorTest : public ContingencyListTest {
protected:
    // Finds a branch by its end buses, which are in columns 0 and 3 of a row. The order of the
    // ends matters: branch 3 is found as 103 to 101, not 101 to 103. Returns -1 when no row
    // matches, which the tests also use to check that a branch has left a list.
    static int Find(const std::vector<app::TextRow>& rows, const std::string& from, const std::string& to) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i][0] == from && rows[i][3] == to) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(ContingencyEditorTest, IslandCheckCountsBranchesAddedInTheSameClick) {
    AddContingency(1, "C1", {}, {});
    app::ScriptedPrompt prompt;
    app::ContingencyList list(m_db, m_folder.string());
    app::ContingencyEditor ed(m_db, list.Graph(), "C1", prompt);
    ASSERT_TRUE(ed.Loaded());
    ed.ShowBranches(prompt);
    ASSERT_EQ(ed.candidates.size(), 6u);
    ed.candidates[Find(ed.candidates, "101", "102")].selected = true;  // branch 1
    ed.candidates[Find(ed.candidates, "103", "101")].selected = true;  // branch 3
    // One answer for two selected branches: branch 1 goes out without a question, and only branch
    // 3, checked with branch 1 already out, would create an island. Checking each against the
    // intact network would ask nothing.
    prompt.QueueAnswer(MsgResult::No);
    ed.AddOutBranches(prompt);
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"This will create islands in the system. Continue?"});
    // No is the default button, so pressing Enter by habit does not split the system.
    EXPECT_EQ(prompt.Shown().back().buttons, app::MsgButtons::YesNoDefaultNo);
    EXPECT_EQ(prompt.Shown().back().icon, app::MsgIcon::Question);
    ASSERT_EQ(ed.outBranches.size(), 1u);
    EXPECT_EQ(ed.outBranches[0][0], "101");
    // The refused branch stays among the candidates and can be picked again.
    EXPECT_NE(Find(ed.candidates, "103", "101"), -1);
    EXPECT_FALSE(ed.genControlsShown);

    // After a header sort the selected candidates go in the order the list
    // shows them: here branch 3 first, so branch 1 is the one asked about.
    app::ContingencyEditor sorted(m_db, list.Graph(), "C1", prompt);
    // The first editor was not saved, so this one starts from the stored, empty contingency and
    // offers both branches again.
    sorted.ShowBranches(prompt);
    // Makes sure the stored order is branch 1 before branch 3; otherwise the reversed order below
    // would prove nothing.
    ASSERT_LT(Find(sorted.candidates, "101", "102"), Find(sorted.candidates, "103", "101"));
    sorted.candidates[Find(sorted.candidates, "101", "102")].selected = true;
    sorted.candidates[Find(sorted.candidates, "103", "101")].selected = true;
    std::vector<int> shown;
    // Display order is passed as candidate positions; with six candidates this is 5, 4, 3, 2, 1,
    // 0.
    for (int i = static_cast<int>(sorted.candidates.size()) - 1; i >= 0; --i) shown.push_back(i);
    prompt.ClearShown();
    prompt.QueueAnswer(MsgResult::No);
    sorted.AddOutBranches(prompt, shown);
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"This will create islands in the system. Continue?"});
    ASSERT_EQ(sorted.outBranches.size(), 1u);
    EXPECT_EQ(sorted.outBranches[0][0], "103");
    EXPECT_NE(Find(sorted.candidates, "101", "102"), -1);
    EXPECT_EQ(Find(sorted.candidates, "103", "101"), -1);

    prompt.ClearShown();
    // The first editor's candidates are still branches, so the generator button must refuse them.
    ed.AddOutGenerator(prompt);
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{"Only generators can be added using this button."});
}

TEST_F(ContingencyEditorTest, RatingsAcceptTqAndNonNegativeNumbers) {
    AddContingency(1, "C1", {}, {2});
    app::ScriptedPrompt prompt;
    app::ContingencyList list(m_db, m_folder.string());
    app::ContingencyEditor ed(m_db, list.Graph(), "C1", prompt);
    ASSERT_EQ(ed.monBranches.size(), 1u);
    // The check line was inserted without a rating and is shown as TQ, the text for no rating of
    // its own.
    EXPECT_EQ(ed.monBranches[0].cols.back(), "TQ");
    struct Case {
        const char* typed;
        const char* rating;
        const char* message;
    };
    // The cases run in order on the same row, so each starts from the rating the one before left.
    // The 0 expected after "-1" and "x" is the value from the third case, kept because the input
    // was refused; "tq" is taken in any case and shown in capitals.
    const Case cases[] = {{"250", "250", nullptr}, {"tq", "TQ", nullptr}, {"0", "0", nullptr},
                          {"-1", "0", "Please input positive value!"}, {"x", "0", "Please input numeric value!"},
                          {"", "0", nullptr}};
    for (const Case& c : cases) {
        prompt.ClearShown();
        prompt.QueueText(std::string(c.typed));
        ed.EditRating(prompt, false, 0);
        EXPECT_EQ(ed.monBranches[0].cols.back(), c.rating) << c.typed;
        EXPECT_EQ(prompt.Messages().size(), c.message ? 1u : 0u) << c.typed;
        if (c.message) {
            EXPECT_EQ(prompt.Messages().back(), c.message);
        }
    }
}

TEST_F(ContingencyEditorTest, SaveWritesCheckLinesAndOutagesInOrder) {
    AddContingency(1, "C1", {}, {});
    app::ScriptedPrompt prompt;
    app::ContingencyList list(m_db, m_folder.string());
    app::ContingencyEditor ed(m_db, list.Graph(), "C1", prompt);
    ed.ShowBranches(prompt);
    ed.candidates[Find(ed.candidates, "101", "102")].selected = true;
    ed.candidates[Find(ed.candidates, "102", "103")].selected = true;
    // Tab 1 is the monitoring side. Showing interfaces keeps it there, while showing generators
    // moves to tab 0, the outage side.
    ed.SetTab(1);
    ed.AddMonitored(prompt);
    ASSERT_EQ(ed.monBranches.size(), 2u);
    prompt.QueueText(std::string("250"));
    // The false argument picks the monitored branches rather than the interfaces; the position is
    // looked up because it refers to monBranches, not to the candidates.
    ed.EditRating(prompt, false, Find(ed.monBranches, "101", "102"));
    ed.ShowInterfaces(prompt);
    EXPECT_EQ(ed.Tab(), 1);
    ASSERT_EQ(ed.candidates.size(), 3u);
    ed.candidates[0].selected = true;  // I1
    ed.AddMonitored(prompt);
    ed.ShowGenerators(prompt);
    EXPECT_EQ(ed.Tab(), 0);
    ed.candidates[0].selected = true;
    ed.AddOutGenerator(prompt);
    EXPECT_TRUE(ed.genControlsShown);
    EXPECT_EQ(ed.lastGeneratorBus, 101);
    ed.ShowBranches(prompt);
    ed.candidates[Find(ed.candidates, "201", "202")].selected = true;
    prompt.QueueAnswer(MsgResult::Yes);  // 201-202 is a radial branch
    ed.AddOutBranches(prompt);
    ed.ShowLoads(prompt);
    ed.candidates[0].selected = true;
    ed.AddOutLoads(prompt);
    ed.genControlsShown = true;
    // The limit is free text: the leading number is stored and the unit dropped, giving 12.5.
    ed.genLimit = "12.5 MW";
    ASSERT_TRUE(ed.Save(prompt));
    // Type 1 is a branch and type 2 an interface, so BranchID 1 can appear twice with different
    // meanings. A rating left at TQ is stored as -1.
    EXPECT_EQ(Dump("SELECT BranchID, Rating, CheckLineType FROM ContingencyCheckLines ORDER BY rowid"),
              (std::vector<std::string>{"1|250|1", "2|-1|1", "1|-1|2"}));
    // The meaning of BranchID depends on the outage type: generator key 1 for type 1, branch 6 for
    // type 2 and bus 101 for type 4. Ordering by rowid checks the order in which the rows were
    // written.
    EXPECT_EQ(Dump("SELECT BranchID, OutageType, LoadID FROM ContingencyDefinition ORDER BY rowid"),
              (std::vector<std::string>{"1|1|NA", "6|2|NA", "101|4|1"}));
    EXPECT_EQ(Dump("SELECT MaxLimit FROM Contingency"), std::vector<std::string>{"12.5"});

    // Opening again shows what was stored.
    app::ContingencyEditor again(m_db, list.Graph(), "C1", prompt);
    EXPECT_EQ(again.monBranches.size(), 2u);
    EXPECT_EQ(again.monInterfaces.size(), 1u);
    EXPECT_EQ(again.outGenerators.size(), 1u);
    EXPECT_EQ(again.outLoads.size(), 1u);
    // The stored generator outage is enough to bring the controls back, without a click on the
    // generator button.
    EXPECT_TRUE(again.genControlsShown);
    // Text with no leading number does not refuse the save; it is stored as 0.
    again.genLimit = "abc";
    ASSERT_TRUE(again.Save(prompt));
    EXPECT_EQ(Dump("SELECT MaxLimit FROM Contingency"), std::vector<std::string>{"0"});
    // While the generator controls are hidden, a typed limit must not reach the database, so 77 is
    // ignored.
    again.genLimit = "77";
    again.genControlsShown = false;
    ASSERT_TRUE(again.Save(prompt));
    EXPECT_EQ(Dump("SELECT MaxLimit FROM Contingency"), std::vector<std::string>{"0"});
}

// Saved without an edit, the ratings and the generator limit keep every
// digit they were stored with (single precision would round them).
TEST_F(ContingencyEditorTest, SaveWithoutEditsKeepsTheStoredNumbers) {
    AddContingency(1, "C1", {}, {2});
    // Covers each number the editor writes back: a branch rating, an interface rating and the
    // limit. In single precision 3582.8748 would come back as about 3582.874756. The generator
    // outage is needed so that the controls show and the limit takes part in the save.
    m_db.ExecuteScript(
        "UPDATE ContingencyCheckLines SET Rating = 3582.8748;"
        "INSERT INTO ContingencyCheckLines (ContingencyID, BranchID, Rating, CheckLineType) VALUES (1, 1, 2.11399, 2);"
        "INSERT INTO ContingencyDefinition (ContingencyID, BranchID, OutageType, LoadID) VALUES (1, 1, 1, 'NA');"
        "UPDATE Contingency SET MaxLimit = 12.34567891;");
    app::ScriptedPrompt prompt;
    app::ContingencyList list(m_db, m_folder.string());
    const std::string before = schema::DumpDatabase(m_db);
    {
        app::ContingencyEditor ed(m_db, list.Graph(), "C1", prompt);
        ASSERT_EQ(ed.monBranches.size(), 1u);
        ASSERT_EQ(ed.monInterfaces.size(), 1u);
        ASSERT_TRUE(ed.genControlsShown);
        ASSERT_TRUE(ed.Save(prompt));
    }
    EXPECT_EQ(prompt.Messages(), std::vector<std::string>{});
    // Compares the whole database, so a stray change in any table fails the test. Comparing inside
    // EXPECT_TRUE keeps a failure from printing both dumps.
    EXPECT_TRUE(schema::DumpDatabase(m_db) == before);
}

TEST_F(ContingencyEditorTest, SaveRefusalsWriteNothing) {
    AddContingency(1, "C1", {2}, {1});
    AddContingency(2, "C2", {}, {});
    app::ScriptedPrompt prompt;
    app::ContingencyList list(m_db, m_folder.string());
    const auto before = Dump("SELECT * FROM ContingencyCheckLines") ;
    const auto defsBefore = Dump("SELECT * FROM ContingencyDefinition");
    {
        app::ContingencyEditor ed(m_db, list.Graph(), "C1", prompt);
        // Branch 2 is already outaged. Its row is copied to the monitored list, where rows carry a
        // rating as an extra last column, so one is added.
        ed.monBranches.push_back(ed.outBranches[0]);
        ed.monBranches.back().cols.push_back("TQ");
        EXPECT_FALSE(ed.Save(prompt));
        EXPECT_EQ(prompt.Messages().back(), "Same branch exists in contingency list and monitoring list.");
        // Each cause is removed before the next is tried, so that every refusal is due to one
        // thing only.
        ed.monBranches.pop_back();
        ed.name = "C2";
        EXPECT_FALSE(ed.Save(prompt));
        EXPECT_EQ(prompt.Messages().back(), "Contingency Name already exists, please choose another one.");
        ed.name = "";
        EXPECT_FALSE(ed.Save(prompt));
        EXPECT_EQ(prompt.Messages().back(), "Please give a name to the current contingency!");
        ed.name = "C1 renamed";
        // The editor has already loaded this branch, so the trouble appears only while the change
        // is being applied, unlike the refusals above, which come from checking the input.
        m_db.Execute("DELETE FROM Branch WHERE BranchID = 1");  // the monitored one
        prompt.ClearShown();
        EXPECT_FALSE(ed.Save(prompt));
        ASSERT_EQ(prompt.Messages().size(), 2u);
        EXPECT_EQ(prompt.Messages()[0], "Inconsistency between BRANCH table and BUS table!");
        // rfind with position 0 tests that the message starts with this text; the detail after it
        // is not checked.
        EXPECT_EQ(prompt.Messages()[1].rfind("Error has been detected while applying contingency change. Error: ", 0),
                  0u);
    }
    // The failed save must leave the old rows in place, the rename included, and no transaction
    // open; a depth above 0 would take later writes into the unfinished one.
    EXPECT_EQ(Dump("SELECT * FROM ContingencyCheckLines"), before);
    EXPECT_EQ(Dump("SELECT * FROM ContingencyDefinition"), defsBefore);
    EXPECT_EQ(Dump("SELECT Name FROM Contingency ORDER BY ID"), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(m_db.TransDepth(), 0);
}

TEST_F(ContingencyEditorTest, MissingOutagedBranchIsReportedBySkippedPosition) {
    AddContingency(1, "C1", {2, 3}, {1});
    // This table keeps its own copy of the name, which a rename has to update as well.
    m_db.Execute("INSERT INTO Temporal_Data (ID, Name, Type) VALUES (1, 'C1', 'CONTINGENCY')");
    app::ScriptedPrompt prompt;
    app::ContingencyList list(m_db, m_folder.string());
    app::ContingencyEditor ed(m_db, list.Graph(), "C1", prompt);
    ASSERT_EQ(ed.outBranches.size(), 2u);
    // The position is taken before the save and counts from 0, while the message counts from 1,
    // hence the pos + 1 below.
    const int pos = Find(ed.outBranches, "103", "101");
    m_db.Execute("DELETE FROM Branch WHERE BranchID = 3");
    ed.name = "C1b";
    // A missing outaged branch is reported and skipped, and the save still succeeds with branch 2
    // kept. A missing monitored branch, in the test above, fails the whole save.
    ASSERT_TRUE(ed.Save(prompt));
    EXPECT_EQ(prompt.Messages().back(), "BranchID not found for contingency branch # " + std::to_string(pos + 1) + "!");
    EXPECT_EQ(Dump("SELECT BranchID FROM ContingencyDefinition"), std::vector<std::string>{"2"});
    EXPECT_EQ(Dump("SELECT Name FROM Temporal_Data"), std::vector<std::string>{"C1b"});
}

}  // namespace
}  // namespace tq::test
