// The event list and editor, and the monitored territories, on the six-bus
// case (branches 1: 101-102 ... 6: 201-202) with scripted prompts.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <regex>

#include "app/core/postcont/MonitoredTerritories.h"
#include "app/core/postcont/PostContEvents.h"
#include "app/core/postcont/PostContRun.h"
#include "app/network/NetworkFixture.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"

using namespace tq;
using namespace tq::app;

namespace {

// These tests drive the event editor, the event list and the monitored territories against a small
// network database, with a scripted prompt in place of message boxes. An editor is loaded from the
// database, rows are marked with Select, the Add calls move them into the event, and Apply writes
// the event and its detail rows, which Count then reads back. Answers and texts must be queued
// before the call that asks for them. The prompt keeps its messages for the whole test, so the
// later checks look at the last one only.
class PostContTest : public tq::test::NetworkCase {
protected:
    void SetUp() override {
        NetworkCase::SetUp();
        // The base SetUp has to come first because it provides m_db. The units on 101 and 102 are
        // in service (-1) and the one on 201 is not (0), so the editor has a unit it must leave
        // out.
        m_db.ExecuteScript(
            "DELETE FROM Generator;"
            "INSERT INTO Generator (GeneratorKey, BusID, GeneratorID, ServiceStatus) VALUES "
            "(11, 101, '1', -1), (12, 102, '1', -1), (13, 201, '2', 0);");
    }
    long long Count(const std::string& sql) { return m_db.Scalar(sql).AsInt64(); }
    // Every mark is cleared before the names are tried, so a call replaces the earlier selection
    // and an empty list deselects all rows. Only column 0 is compared: for branches that is the
    // from bus, and each row starting with it is marked.
    static void Select(PostContList& list, std::initializer_list<std::string> firstCols) {
        for (auto& item : list) {
            item.selected = false;
            for (const auto& c : firstCols)
                if (item.cols.at(0) == c) item.selected = true;
        }
    }
    ScriptedPrompt m_prompt;
};

// A name of blanks only counts as no name, so Load opens a new event instead of searching for one.
// With no event stored the proposed ID is 1, and the proposed name carries the same number.
TEST_F(PostContTest, NewEventProposesNextIdAndDefaults) {
    PostContEventEditor editor;
    ASSERT_TRUE(editor.Load(m_db, m_prompt, "  "));
    EXPECT_TRUE(editor.IsNew());
    EXPECT_EQ(editor.Id(), 1);
    EXPECT_EQ(editor.name, "Contingency # 1");
    EXPECT_EQ(editor.frequency, "1.0");
    EXPECT_EQ(editor.duration, "0.0");
    EXPECT_TRUE(editor.active);
    // Branches with both end buses, units in service, every bus.
    EXPECT_EQ(editor.branches.size(), 6u);
    // Three units are stored, but the one on bus 201 has ServiceStatus 0 and is not offered.
    EXPECT_EQ(editor.units.size(), 2u);
    EXPECT_EQ(editor.fromBuses.size(), 6u);
    EXPECT_EQ(editor.territories, std::vector<std::string>{"Default"});
    // Column 0 is the from bus, column 2 the to bus and column 4 the circuit. An event branch has
    // the operation added behind these as column 5.
    EXPECT_EQ(editor.branches.front().cols, (std::vector<std::string>{"101", "230", "102", "230", "1"}));
}

// Frequency and duration are doubles: shown with every digit they need and
// written back unchanged by an OK without an edit.
TEST_F(PostContTest, FrequencyAndDurationKeepTheirDigits) {
    // Nine significant digits are more than the six a default stream or %g prints, so a shortened
    // text such as 0.123457 would show up here.
    m_db.Execute("INSERT INTO PostContingency (ID, Name, Frequency, Duration, Active) "
                 "VALUES (3, 'Fine', 0.123456789, 2, -1)");
    // The event needs at least one outage row, or Apply would refuse it before writing the
    // frequency.
    m_db.Execute("INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, CktID, Operation) "
                 "VALUES (3, 1, 101, 102, '1', 0)");
    PostContEventEditor editor;
    ASSERT_TRUE(editor.Load(m_db, m_prompt, "Fine"));
    EXPECT_EQ(editor.frequency, "0.123456789");
    EXPECT_EQ(editor.duration, "2");
    ASSERT_TRUE(editor.Apply(m_db, m_prompt));
    // The comparison is exact on purpose: the shown text must parse back to the very same double.
    EXPECT_EQ(m_db.Scalar("SELECT Frequency FROM PostContingency WHERE ID = 3").AsDouble(), 0.123456789);
}

// One event collects a closed circuit, one unit change in MW, one in percent and a load transfer,
// and a single Apply must store them all.
TEST_F(PostContTest, OkWritesEventAndDetailRows) {
    PostContEventEditor editor;
    ASSERT_TRUE(editor.Load(m_db, m_prompt, ""));
    Select(editor.branches, {"101"});  // 101-102
    editor.AddBranches();
    ASSERT_EQ(editor.eventBranches.size(), 1u);
    EXPECT_EQ(editor.eventBranches[0].cols.back(), "OPEN");
    // SetOperation works on the marked event rows. False turns the default OPEN into CLOSE, stored
    // as Operation -1, while an opened circuit has 0. The empty return value means there was
    // nothing to refuse.
    editor.eventBranches[0].selected = true;
    EXPECT_EQ(editor.SetOperation(false), "");
    Select(editor.units, {"101", "102"});
    editor.AddUnits();
    ASSERT_EQ(editor.eventUnits.size(), 2u);
    // Unit on 101: 0 % -> an MW change; unit on 102: -50 %.
    Select(editor.eventUnits, {"101"});
    // The flag true asks for a percentage, kept in column 3, and false asks for MW, kept in column
    // 4. The text is queued first because the call takes its answer from the prompt.
    m_prompt.QueueText("0");
    editor.SetCapacityChange(m_prompt, true);
    EXPECT_EQ(editor.eventUnits[0].cols[3], "0");
    // The MW entry fills column 4 and leaves the percentage at 0. The row is later stored with
    // CapChangeUnit 2, against 1 for the percentage given to the unit on 102.
    m_prompt.QueueText("-25");
    editor.SetCapacityChange(m_prompt, false);
    EXPECT_EQ(editor.eventUnits[0].cols[3], "0");
    EXPECT_EQ(editor.eventUnits[0].cols[4], "-25");
    Select(editor.eventUnits, {"102"});
    m_prompt.QueueText("-50");
    editor.SetCapacityChange(m_prompt, true);
    EXPECT_EQ(editor.eventUnits[1].cols[4], "0");
    // Transfer from 103 to 104 of 40 %.
    Select(editor.fromBuses, {"103"});
    // With no to bus marked, AddTransfers adds nothing and returns its refusal as text. It does
    // not go through the prompt, which is why the message list is still empty after Apply.
    Select(editor.toBuses, {});
    EXPECT_EQ(editor.AddTransfers(), "Please select a To Bus first.");
    EXPECT_TRUE(editor.transfers.empty());
    Select(editor.toBuses, {"104"});
    EXPECT_EQ(editor.AddTransfers(), "");
    ASSERT_EQ(editor.transfers.size(), 1u);
    editor.transfers[0].selected = true;
    m_prompt.QueueText("40");
    editor.SetLoadTransfer(m_prompt);
    // The editor holds the territory by name, and Apply stores the ID behind it, here 1.
    editor.territory = "Default";
    ASSERT_TRUE(editor.Apply(m_db, m_prompt));
    EXPECT_TRUE(m_prompt.Messages().empty());

    // The texts "1.0" and "0.0" arrive as the numbers 1 and 0, and an active event is stored as
    // -1, not 1.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency WHERE ID = 1 AND Name = 'Contingency # 1' "
                    "AND Frequency = 1 AND Duration = 0 AND Active = -1 AND MonTerrID = 1"),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits WHERE ContingencyID = 1 AND TQBranchID = 1 "
                    "AND FromBus = 101 AND ToBus = 102 AND CktID = '1' AND Operation = -1"),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyUnits WHERE ContingencyID = 1 AND TQGenID = 11 "
                    "AND CapChangeUnit = 2 AND CapChangeInPer = 0 AND CapChangeInMW = -25"),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyUnits WHERE ContingencyID = 1 AND TQGenID = 12 "
                    "AND CapChangeUnit = 1 AND CapChangeInPer = -50 AND CapChangeInMW = 0"),
              1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyLoads WHERE ContingencyID = 1 AND BusID = 103 "
                    "AND ToBusID = 104 AND LoadChangeInPer = 40 AND LoadChangeInMW = 0"),
              1);

    // Editing it again shows the stored rows and keeps them out of the
    // candidate lists.
    PostContEventEditor again;
    ASSERT_TRUE(again.Load(m_db, m_prompt, "Contingency # 1"));
    EXPECT_FALSE(again.IsNew());
    EXPECT_EQ(again.eventBranches.size(), 1u);
    EXPECT_EQ(again.eventBranches[0].cols[5], "CLOSE");
    // Six branches less the one in the event leave five.
    EXPECT_EQ(again.branches.size(), 5u);
    EXPECT_EQ(again.eventUnits.size(), 2u);
    // Both units in service belong to the event, so no candidate is left.
    EXPECT_TRUE(again.units.empty());
    EXPECT_EQ(again.transfers.size(), 1u);
    // Bus 103 already gives load away in this event and is no longer offered as a from bus, which
    // leaves five of six.
    EXPECT_EQ(again.fromBuses.size(), 5u);
    EXPECT_EQ(again.territory, "Default");
    // The next new event takes ID 2.
    PostContEventEditor next;
    ASSERT_TRUE(next.Load(m_db, m_prompt, ""));
    EXPECT_EQ(next.Id(), 2);
}

// The same editor goes through one refusal after another, so each step mends only what the
// previous one complained about. A refused Apply must keep the rows and texts already entered,
// since the later steps build on them.
TEST_F(PostContTest, OkRefusals) {
    PostContEventEditor editor;
    ASSERT_TRUE(editor.Load(m_db, m_prompt, ""));
    Select(editor.fromBuses, {"101"});
    Select(editor.toBuses, {"102"});
    // A load transfer alone is no outage: the event still needs a branch or a unit.
    editor.AddTransfers();
    EXPECT_FALSE(editor.Apply(m_db, m_prompt));
    EXPECT_EQ(m_prompt.Messages().back(), "No Outage events in Contingency.");
    Select(editor.branches, {"102"});
    editor.AddBranches();
    editor.name.clear();
    EXPECT_FALSE(editor.Apply(m_db, m_prompt));
    EXPECT_EQ(m_prompt.Messages().back(), "Please give a name to the current contingency!");
    // The row is inserted after the editor was loaded, so the name check has to ask the database
    // at the time of Apply.
    m_db.Execute("INSERT INTO PostContingency (ID, Name, Active) VALUES (7, 'Taken', -1)");
    editor.name = "Taken";
    EXPECT_FALSE(editor.Apply(m_db, m_prompt));
    EXPECT_EQ(m_prompt.Messages().back(), "Contingency Name already exists, please choose another one.");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits"), 0);
    // A failing write leaves nothing behind, and each kind of rows words
    // its own failure: "<error number> <error description>" after the
    // dashes, the territory's description alone.
    editor.name = "Twice";
    const struct {
        const char* refusal;
        const char* shown;
    } failures[] = {
        {"BEFORE INSERT ON PostContingency", "^Error in uptating post-contingencies -- -?[0-9]+ refused"},
        {"BEFORE UPDATE OF MonTerrID ON PostContingency", "^Error Occured\\. Error=refused"},
        {"BEFORE INSERT ON PostContingencyCircuits", "^Error in updating post-contingency circuit table -- -?[0-9]+ refused"},
        {"BEFORE INSERT ON PostContingencyLoads", "^Error in updating post-contingency bus table -- -?[0-9]+ refused"},
    };
    // Each trigger makes one statement of the write fail: the event row, its territory, the
    // circuits or the loads. The counts of 0 show that rows written before the failing statement
    // are rolled back with it. The trigger is dropped at once because the next pass creates one of
    // the same name and must fail at its own place only.
    for (const auto& f : failures) {
        m_db.Execute(std::string("CREATE TRIGGER refuse ") + f.refusal + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        EXPECT_FALSE(editor.Apply(m_db, m_prompt));
        m_db.Execute("DROP TRIGGER refuse");
        EXPECT_TRUE(std::regex_search(m_prompt.Messages().back(), std::regex(f.shown))) << m_prompt.Messages().back();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency WHERE Name = 'Twice'"), 0) << f.refusal;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits"), 0) << f.refusal;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyLoads"), 0) << f.refusal;
    }
    // A name or description wider than its column is refused as a failed
    // write of the event row; nothing is written.
    for (const bool inName : {true, false}) {
        // 41 and 101 characters are each one more than the column holds, and only one of the two
        // fields is too wide in each pass, so the message must name the right one.
        editor.name = inName ? std::string(41, 'n') : "Wide";
        editor.description = inName ? "" : std::string(101, 'd');
        EXPECT_FALSE(editor.Apply(m_db, m_prompt));
        EXPECT_TRUE(std::regex_search(m_prompt.Messages().back(),
                                      std::regex("^Error in uptating post-contingencies -- -?[0-9]+ The field " +
                                                 std::string(inName ? "Name" : "Description") + " is too small")))
            << m_prompt.Messages().back();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency WHERE ID <> 7"), 0);
    }
    // Exactly 40 and 100 characters are still accepted, so both limits are inclusive.
    editor.name = std::string(40, 'n');
    editor.description = std::string(100, 'd');
    EXPECT_TRUE(editor.Apply(m_db, m_prompt));
    // Event 7, 'Taken', stays, because the last check needs its name.
    m_db.ExecuteScript("DELETE FROM PostContingency WHERE ID <> 7; DELETE FROM PostContingencyCircuits;"
                       "DELETE FROM PostContingencyUnits; DELETE FROM PostContingencyLoads;");
    // The name is compared exactly: another letter case is another name.
    editor = PostContEventEditor();
    ASSERT_TRUE(editor.Load(m_db, m_prompt, ""));
    Select(editor.branches, {"102"});
    editor.AddBranches();
    editor.name = "TAKEN";
    EXPECT_TRUE(editor.Apply(m_db, m_prompt));
    // COLLATE BINARY makes the count itself tell 'TAKEN' from 'Taken', whatever collation the
    // column has.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency WHERE Name = 'TAKEN' COLLATE BINARY"), 1);
}

TEST_F(PostContTest, UnmatchedCircuitIsStoredAfterItsMessage) {
    PostContEventEditor editor;
    ASSERT_TRUE(editor.Load(m_db, m_prompt, ""));
    Select(editor.branches, {"101"});
    editor.AddBranches();
    // The row is put straight into the event because no candidate branch joins 909 and 910. It is
    // the second row, and the message counts from 1, hence "# 2".
    editor.eventBranches.push_back({{"909", "230", "910", "230", "1", "OPEN"}, false});
    ASSERT_TRUE(editor.Apply(m_db, m_prompt));
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"BranchID not found for contingency branch # 2!"});
    // The missing branch is a warning, not a refusal: Apply returns true and the row is stored
    // with its buses and a null TQBranchID.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits WHERE FromBus = 909 AND TQBranchID IS NULL"), 1);
}

TEST_F(PostContTest, ListDeleteActsOnTheSelectedIdOnly) {
    // Events 1 and 2 share a name, so a call that goes by name can be told from one that goes by
    // ID.
    m_db.ExecuteScript(
        "INSERT INTO PostContingency (ID, Name, Active) VALUES (1, 'Same', -1), (2, 'Same', 0), (3, 'Other', 0);"
        "INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, CktID, Operation) VALUES "
        "(1, 1, 101, 102, '1', 0), (2, 2, 102, 103, '1', 0), (3, 6, 201, 202, '1', 0);"
        "INSERT INTO PostContingencyUnits (ContingencyID, TQGenID, Bus, UnitID) VALUES (2, 11, 101, '1');");
    const auto events = ListPostContEvents(m_db);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].active);
    // Activation goes by name and reaches both events called 'Same', which makes two active rows.
    // The deletion below takes the ID and must remove event 2 alone; the name only fills the
    // question.
    SetPostContEventActive(m_db, "Same", true);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency WHERE Active = -1"), 2);
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(DeletePostContEvent(m_db, m_prompt, 2, "Same"));
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(DeletePostContEvent(m_db, m_prompt, 2, "Same"));
    EXPECT_EQ(m_prompt.Shown().back().text, "Are you sure you want to delete Contingency 'Same'?");
    EXPECT_EQ(m_prompt.Shown().back().title, "Confirm delete");
    // Event 2 takes its own circuit and unit rows along: three circuits become two and the single
    // unit row is gone.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyUnits"), 0);
    SetAllPostContEventsActive(m_db, false);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency WHERE Active = 0"), 2);
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(DeleteAllPostContEvents(m_db, m_prompt));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyCircuits"), 0);
    // Deleting all events leaves the territories alone, so the default one is still there.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerr"), 1);
}

TEST_F(PostContTest, EditingAMissingNameCloses) {
    PostContEventEditor editor;
    EXPECT_FALSE(editor.Load(m_db, m_prompt, "Nowhere"));
    EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{"Error in Contingency table!"});

    // A territory list that cannot be read says so; the editor still opens.
    m_db.Execute("ALTER TABLE PostContingencyMonTerr RENAME TO Gone");
    PostContEventEditor fresh;
    EXPECT_TRUE(fresh.Load(m_db, m_prompt, ""));
    // Finding the text at position 0 is a prefix test; what follows is the database's own wording
    // and is not fixed here.
    EXPECT_EQ(m_prompt.Messages().back().rfind("Error Occured. Err=", 0), 0u) << m_prompt.Messages().back();
    EXPECT_TRUE(fresh.territories.empty());
}

TEST_F(PostContTest, Territories) {
    ASSERT_EQ(ListMonitoredTerritories(m_db).size(), 1u);
    // One character over the limit is cut off instead of refused, and the returned name is the
    // shortened one that was stored.
    m_prompt.QueueText(std::string(41, 'x'));
    const auto added = AddMonitoredTerritory(m_db, m_prompt);
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, std::string(40, 'x'));
    EXPECT_EQ(m_prompt.Shown().back().text, "Please input a Name: (<=40 charactors)");
    EXPECT_EQ(Count("SELECT ID FROM PostContingencyMonTerr WHERE Name = '" + std::string(40, 'x') + "'"), 2);
    // No text stands for a cancelled box: nothing is returned and no row is added.
    m_prompt.QueueText(std::nullopt);
    EXPECT_FALSE(AddMonitoredTerritory(m_db, m_prompt));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerr"), 2);

    m_prompt.QueueText("   ");
    EXPECT_FALSE(RenameMonitoredTerritory(m_db, m_prompt, 2, "x"));
    EXPECT_EQ(m_prompt.Messages().back(), "Blank name not allowed. The name is not changed.");
    // Blanks around the name are trimmed before it is stored, which is also why a name of blanks
    // only is refused above. The row is found by ID 2, for the "x" passed as the name is not the
    // stored one.
    m_prompt.QueueText(" North ");
    EXPECT_TRUE(RenameMonitoredTerritory(m_db, m_prompt, 2, "x"));
    EXPECT_EQ(m_db.Scalar("SELECT Name FROM PostContingencyMonTerr WHERE ID = 2").AsText(), "North");

    m_db.ExecuteScript(
        "INSERT INTO PostContingency (ID, Name, Active, MonTerrID) VALUES (1, 'A', -1, 0), (2, 'B', -1, 1);"
        "INSERT INTO PostContingencyMonTerrDetails (MonTerrID, TQBranchID) VALUES (1, 1), (2, 2), (2, 3);");
    // Event A had territory 0 and event B territory 1; both are overwritten with 2.
    ApplyTerritoryToAllEvents(m_db, 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingency WHERE MonTerrID = 2"), 2);
    m_prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(DeleteMonitoredTerritory(m_db, m_prompt, "North"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerr"), 1);
    // The two detail rows of territory 2 go with it, and the one of territory 1 remains.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerrDetails"), 1);
    // The next territory after the largest ID.
    m_prompt.QueueText(std::nullopt);
    AddMonitoredTerritory(m_db, m_prompt);
    EXPECT_EQ(m_prompt.Shown().back().text, "Please input a Name: (<=40 charactors)");
}

TEST_F(PostContTest, TerritoriesSharingANameAreFoundAndDeletedByName) {
    // The twin with the larger ID is inserted first, so a lookup that followed insertion order
    // would give 5 instead of 3.
    m_db.ExecuteScript(
        "INSERT INTO PostContingencyMonTerr (ID, Name, UsingSQLFilter, SQLFilter) VALUES "
        "(5, 'Twin', 0, ''), (3, 'Twin', 0, ''), (4, 'Other', 0, '');"
        "INSERT INTO PostContingencyMonTerrDetails (MonTerrID, TQBranchID) VALUES (3, 1), (5, 2), (4, 3), (1, 4);");
    // The lookup finds the first territory of the name.
    const struct {
        const char* name;
        long long id;
    } cases[] = {{"Twin", 3}, {"Other", 4}, {"Default", 1}, {"Nobody", 0}};
    for (const auto& c : cases) {
        const auto id = FindMonitoredTerritory(m_db, c.name);
        // An unknown name gives an empty result, which value_or turns into the 0 of the table.
        EXPECT_EQ(id.value_or(0), c.id) << c.name;
    }
    m_prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(DeleteMonitoredTerritory(m_db, m_prompt, "Twin"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerr"), 4);
    m_prompt.QueueAnswer(MsgResult::Yes);
    // Deletion by name removes both twins and their details after one question, unlike the lookup,
    // which settles on one ID. 'Default' and 'Other' keep theirs.
    EXPECT_TRUE(DeleteMonitoredTerritory(m_db, m_prompt, "Twin"));
    EXPECT_EQ(m_prompt.Shown().back().text, "Are you sure you want to delete monitored system 'Twin'?");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerr WHERE Name = 'Twin'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerr"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerrDetails WHERE MonTerrID IN (3, 5)"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PostContingencyMonTerrDetails WHERE MonTerrID IN (1, 4)"), 2);
}

TEST(PostContText, FirstCharsCountsWholeCharacters) {
    EXPECT_EQ(FirstChars("abc", 2), "ab");
    // Each \xC3\xA9 pair is one character in UTF-8, so two characters are three bytes here.
    // Counting bytes would return the first character alone.
    EXPECT_EQ(FirstChars("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
    EXPECT_EQ(FirstChars("ab", 5), "ab");
}

}  // namespace

namespace {

TEST_F(PostContTest, TripListHoldsOpenedCircuitsOfActiveEvents) {
    const std::string path = (m_folder / "PostContList.DAT").string();
    // With nothing to trip the count is 0 and no file is created, not even an empty one.
    EXPECT_EQ(WritePostContList(m_db, path), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    m_db.ExecuteScript(
        "INSERT INTO PostContingency (ID, Name, Active) VALUES (1, 'A', -1), (2, 'B', 0), (3, 'C', -1);"
        "INSERT INTO PostContingencyCircuits (ContingencyID, TQBranchID, FromBus, ToBus, CktID, Operation) VALUES "
        "(3, 6, 201, 202, '1', 0), (1, 1, 101, 102, '1', 0), (1, 2, 102, 103, '1', -1), (1, 3, 103, 101, '1', 0),"
        "(1, 4, 102, 104, '1', 0), (2, 5, 104, 201, '1', 0);");
    // Of the six circuits, one is a CLOSE row and one belongs to the inactive event 2, which
    // leaves four. Event 3's circuit is inserted first but must come out last, as the list is
    // ordered by event.
    EXPECT_EQ(WritePostContList(m_db, path), 4);
    // Binary mode keeps the \r\n line ends from being translated on Windows, so the comparison
    // sees the bytes as written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Event 1's three opened circuits (its CLOSE row is left out), then event 3.
    EXPECT_EQ(text.str(), "1,101,102,1\r\n1,103,101,1\r\n1,102,104,1\r\n3,201,202,1\r\n");
}

}  // namespace
