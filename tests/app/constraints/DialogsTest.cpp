/*
 * Drives the constraint dialogs without a window, through their public fields and methods, and
 * reads the stored rows back with SQL. A ScriptedPrompt stands for the user: an answer is queued
 * before the call that asks, and the messages shown are read afterwards. Several dialogs hold a
 * transaction level from construction until OK, Cancel or destruction, so tests put the dialog in
 * a block and check TransDepth() and the tables once it has ended. Editors of that kind also run
 * through a shared table, LevelEditors(), behind the OpenEditor interface.
 */
#include "app/constraints/ConstraintFixture.h"
#include "app/core/constraints/ContingencyDialogs.h"
#include "app/core/constraints/Interfaces.h"
#include "app/core/constraints/Monitoring.h"
#include "app/core/constraints/Penalties.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"

#include <functional>
#include <memory>
#include <optional>

namespace tq::test {
namespace {

using app::MsgIcon;
using app::MsgResult;

// Adds nothing to the base fixture, which supplies m_db; the derived name groups these tests into
// one suite. Each TEST_F runs on a fixture object of its own.
class ConstraintDialogsTest : public ConstraintCase {};

TEST_F(ConstraintDialogsTest, PenaltyApplyCancelAndTies) {
    // Gives each branch a different penalty, so that the comparison after Cancel shows exactly
    // which branch was not restored. Branch 6 still has its 6 near the end of the test, where that
    // value is checked again.
    m_db.Execute("UPDATE Branch SET Penalty = BranchID");
    const auto before = Dump("SELECT BranchID, Penalty FROM Branch ORDER BY BranchID");
    app::ScriptedPrompt prompt;
    {
        app::OverloadPenalty d(m_db);
        // Constructing the dialog already opens the transaction level that Ok, Cancel or the
        // destructor later ends.
        EXPECT_EQ(m_db.TransDepth(), 1);
        d.ChooseMethod(0);
        d.Show(prompt);
        ASSERT_EQ(d.rows.size(), 6u);
        EXPECT_TRUE(d.applyEnabled);
        // Refused text raises a message but leaves the dialog usable: the same object accepts
        // "250" straight afterwards.
        d.penalty = "abc";
        d.Apply(prompt);
        EXPECT_EQ(prompt.Messages().back(), "Penalty is not a real number!");
        d.penalty = "250";
        d.Apply(prompt);
        EXPECT_FALSE(d.applyEnabled);
        // A single distinct value proves that Apply reached every branch. The query runs on the
        // dialog's own connection, so it sees the write before it is committed.
        EXPECT_EQ(Dump("SELECT DISTINCT Penalty FROM Branch"), std::vector<std::string>{"250"});
        EXPECT_EQ(d.rows[0].penalty, "250");
        // The answer has to be queued before Cancel, which asks its question during the call.
        prompt.QueueAnswer(MsgResult::Yes);
        EXPECT_TRUE(d.Cancel(prompt));
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    // The applied 250 is gone and each branch has its own number again, so Cancel undid writes
    // that Apply had already made in the table.
    EXPECT_EQ(Dump("SELECT BranchID, Penalty FROM Branch ORDER BY BranchID"), before);
    {
        app::OverloadPenalty d(m_db);
        d.ChooseMethod(4);
        // Method 4 matches direction. Branch 5 runs from N2 to S1, so this filter finds that one
        // row, while the swapped pair below finds none.
        d.filter.fromArea = "N2";
        d.filter.toArea = "S1";
        d.Show(prompt);
        ASSERT_EQ(d.rows.size(), 1u);
        EXPECT_EQ(d.rows[0].branchId, 5);
        d.filter.fromArea = "S1";
        d.filter.toArea = "N2";
        d.Show(prompt);
        EXPECT_TRUE(d.rows.empty());
        d.filter.toArea = "S1";
        d.Show(prompt);
        EXPECT_EQ(prompt.Messages().back(), "FromArea and ToArea cannot be the same!");
        d.ChooseMethod(1);
        d.filter.area = "N1";
        d.Show(prompt);
        EXPECT_EQ(d.rows.size(), 3u);
        // Exponent notation counts as a number: "1e3" is stored as 1000. The three N1 branches, 1
        // to 3, take it, and branch 4 keeps its 4.
        d.penalty = "1e3";
        d.Apply(prompt);
        // With method 6 Apply writes to the chosen interface instead of to branches. The 7 ends up
        // in I2's row, and branches 1 to 3 keep the 1000 applied just before.
        d.ChooseMethod(6);
        d.ChooseInterface(prompt, 1);  // I2
        EXPECT_EQ(d.interfacePenalty, "1000");
        d.penalty = "7";
        d.Apply(prompt);
        // One Ok commits both Apply steps, the branch penalties and the interface penalty, since
        // they share the dialog's level.
        d.Ok();
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Dump("SELECT Penalty FROM Branch WHERE BranchID IN (1, 2, 3, 4) ORDER BY BranchID"),
              (std::vector<std::string>{"1000", "1000", "1000", "4"}));
    EXPECT_EQ(Dump("SELECT Penalty FROM Interface WHERE InterfaceName = 'I2'"), std::vector<std::string>{"7"});
    {
        // Left without Ok or Cancel on purpose: the destructor has to discard the applied 1, so
        // branch 1 still shows the 1000 committed by the previous dialog.
        app::OverloadPenalty d(m_db);
        d.Show(prompt);
        d.penalty = "1";
        d.Apply(prompt);
    }  // the frame rolls back
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Dump("SELECT Penalty FROM Branch WHERE BranchID = 1"), std::vector<std::string>{"1000"});
    // A branch whose bus has no area is not listed, and Apply leaves it alone.
    m_db.Execute("UPDATE Bus SET LoadAreaID = 0 WHERE BusID = 202");
    {
        app::OverloadPenalty d(m_db);
        d.Show(prompt);
        EXPECT_EQ(d.rows.size(), 5u);
        d.penalty = "9";
        d.Apply(prompt);
        d.Ok();
    }
    // The five listed branches take the 9. Branch 6 keeps the 6 set at the start of the test,
    // because Apply works on the rows shown and not on the whole table.
    EXPECT_EQ(Dump("SELECT Penalty FROM Branch ORDER BY BranchID"),
              (std::vector<std::string>{"9", "9", "9", "9", "9", "6"}));
    // The choice lists: areas and regions in their tables' order, voltages
    // ascending; a column heading sorts the rows ascending by that column.
    m_db.ExecuteScript("INSERT INTO Region (RegionID, RegionName) VALUES (99, 'A0');"
                       "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (99, 'A0', 99);");
    {
        app::OverloadPenalty d(m_db);
        ASSERT_FALSE(d.choices.areas.empty());
        EXPECT_EQ(d.choices.areas.back(), "A0");
        EXPECT_EQ(d.choices.regions.back(), "A0");
        ASSERT_GE(d.choices.kvs.size(), 2u);
        EXPECT_LT(std::stod(d.choices.kvs.front()), std::stod(d.choices.kvs.back()));
        d.Show(prompt);
        // With fewer than two rows the order check below would compare nothing and pass.
        ASSERT_GE(d.rows.size(), 2u);
        // Sorts by the column, then looks for a row whose key is less than the one above it. Equal
        // keys pass, so ties may come in either order. Bus columns are compared through stod
        // because as text "1000" would come before "345".
        const auto sortedBy = [&](int column, auto key) {
            d.SortRows(column);
            for (std::size_t i = 1; i < d.rows.size(); ++i)
                if (key(d.rows[i]) < key(d.rows[i - 1])) return false;
            return true;
        };
        EXPECT_TRUE(sortedBy(1, [](const app::PenaltyRow& r) { return std::stod(r.toBus); }));
        EXPECT_TRUE(sortedBy(6, [](const app::PenaltyRow& r) { return r.toArea; }));
        EXPECT_TRUE(sortedBy(0, [](const app::PenaltyRow& r) { return std::stod(r.fromBus); }));
    }
}

// Opening the list writes nothing; a tick adds the row it needs, once.
TEST_F(ConstraintDialogsTest, LossMonitoringAddsRowsOncePerAreaAndRegionWhenTicked) {
    // Area 4 and region 3 share the name X, to show that they get separate rows. Area 5 points to
    // region 9, which does not exist, and is left out of the list: four areas and three regions
    // make seven rows.
    m_db.ExecuteScript("INSERT INTO Region (RegionID, RegionName) VALUES (3, 'X');"
                       "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'X', 3), (5, 'Lost', 9);");
    {
        app::LossMonitoring d(m_db);
        ASSERT_EQ(d.rows.size(), 7u);  // areas N1 N2 S1 X, regions North South X
        EXPECT_EQ(d.rows[0].name, "N1");
        EXPECT_EQ(d.rows[0].region, "North");
        EXPECT_FALSE(d.rows[0].monitored);
        EXPECT_EQ(Dump("SELECT COUNT(*) FROM LossInterface"), std::vector<std::string>{"0"});
        // The tick is stored at once, with no OK step, and true is written as -1.
        d.SetMonitored(0, true);
        EXPECT_EQ(Dump("SELECT Monitored FROM LossInterface WHERE LossInterfaceName = 'N1_Area'"),
                  std::vector<std::string>{"-1"});
    }
    // A second dialog has to find the stored flag by the row's name, and opening it must not add a
    // second N1_Area row.
    app::LossMonitoring again(m_db);
    EXPECT_TRUE(again.rows[0].monitored);
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM LossInterface"), std::vector<std::string>{"1"});
    // Clearing the flags also creates the rows that are still missing: N1_Area exists, so six are
    // added to make seven. The second call finds them all there and adds none. The _Area and
    // _Region endings keep the two X rows apart.
    again.SetAllMonitored(false);
    again.SetAllMonitored(false);
    EXPECT_EQ(Dump("SELECT LossInterfaceName FROM LossInterface ORDER BY LossInterfaceID"),
              (std::vector<std::string>{"N1_Area", "N2_Area", "S1_Area", "X_Area", "North_Region", "South_Region",
                                        "X_Region"}));
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM LossInterface WHERE Monitored <> 0"), std::vector<std::string>{"0"});
}

TEST_F(ConstraintDialogsTest, LineMonitoringMovesOneBranchPerPress) {
    m_db.Execute("UPDATE Branch SET LineFlowMonitored = CASE BranchID WHEN 1 THEN -1 ELSE 0 END");
    app::ScriptedPrompt prompt;
    {
        app::LineMonitoring d(m_db);
        ASSERT_EQ(d.selection.size(), 1u);
        d.ShowList(prompt);
        ASSERT_EQ(d.candidates.size(), 6u);
        // Branch 1 is listed as a candidate although it is in the selection already. A move has to
        // skip it, or the selection would hold it twice.
        d.candidates[0].selected = true;  // branch 1, monitored already
        d.candidates[1].selected = true;
        d.candidates[2].selected = true;
        // One press moves one row: branch 1 is skipped, branch 2 moves, and branch 3 stays ticked
        // for the next press.
        d.MoveFirstRight();
        ASSERT_EQ(d.selection.size(), 2u);
        EXPECT_EQ(d.selection[1].id, 2);
        d.selection[1].selected = true;
        d.RemoveFirst();
        EXPECT_EQ(d.selection.size(), 1u);
        // Six candidates less branch 2 make five. The skipped branch 1 is still among them, and
        // branch 2 does not return when it leaves the selection.
        EXPECT_EQ(d.candidates.size(), 5u);  // "<" does not give it back
        // The ticks on branches 1 and 3 are still set from before; branch 1 is skipped again, so
        // branch 3 is the one to move.
        d.MoveFirstRight();
        EXPECT_EQ(d.selection.back().id, 3);
        ASSERT_TRUE(d.Ok(prompt));
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Dump("SELECT BranchID FROM Branch WHERE LineFlowMonitored <> 0 ORDER BY BranchID"),
              (std::vector<std::string>{"1", "3"}));
    {
        app::LineMonitoring d(m_db);
        // Emptying the list and answering No leaves the dialog open with its level pending. The
        // end of the block then has to roll back, so the two flags stored earlier, for branches 1
        // and 3, remain.
        d.RemoveAll();
        prompt.QueueAnswer(MsgResult::No);
        EXPECT_FALSE(d.Cancel(prompt));
        EXPECT_TRUE(d.IsOpen());
    }  // the frame rolls back
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM Branch WHERE LineFlowMonitored <> 0"), std::vector<std::string>{"2"});
}

// OK stores the list as the flags of all branches: -1 for each branch in it,
// 0 for every other one (also an empty flag).
TEST_F(ConstraintDialogsTest, LineMonitoringOkWritesEveryFlag) {
    // Covers the three states a flag can have before OK: set on branch 1, NULL on branch 2 and 0
    // on the others.
    m_db.Execute("UPDATE Branch SET LineFlowMonitored = CASE BranchID WHEN 1 THEN -1 WHEN 2 THEN NULL ELSE 0 END");
    app::ScriptedPrompt prompt;
    {
        app::LineMonitoring d(m_db);
        ASSERT_EQ(d.selection.size(), 1u);
        d.ShowList(prompt);
        // Ticks branch 4 and clears any other tick, so the single move can only pick that branch.
        for (auto& c : d.candidates) c.selected = c.id == 4;
        d.MoveFirstRight();
        ASSERT_EQ(d.selection.size(), 2u);
        ASSERT_TRUE(d.Ok(prompt));
    }
    const auto rows = Dump("SELECT BranchID, LineFlowMonitored FROM Branch ORDER BY BranchID");
    ASSERT_GE(rows.size(), 4u);
    for (const std::string& row : rows) {
        // Dump joins a row's columns with '|', so the text before the first bar is the branch ID.
        // Branch 2, NULL before, has to read "2|0", while branches 1 and 4 read -1.
        const std::string id = row.substr(0, row.find('|'));
        EXPECT_EQ(row, id + ((id == "1" || id == "4") ? "|-1" : "|0"));
    }
}

// The moves follow the order the lists show (a header click may have
// reversed it), not the order the rows were read in.
TEST_F(ConstraintDialogsTest, LineMonitoringMovesInTheShownOrder) {
    m_db.Execute("UPDATE Branch SET LineFlowMonitored = 0");
    app::ScriptedPrompt prompt;
    app::LineMonitoring d(m_db);
    d.ShowList(prompt);
    ASSERT_EQ(d.candidates.size(), 6u);
    // Holds row indexes in display order, topmost first: entry 0 is 5, so the last candidate is
    // shown at the top. The lists themselves stay in the order they were read.
    const std::vector<int> reversed{5, 4, 3, 2, 1, 0};
    d.candidates[1].selected = true;  // branch 2
    d.candidates[2].selected = true;  // branch 3: shown above branch 2
    d.MoveFirstRight(reversed);
    ASSERT_EQ(d.selection.size(), 1u);
    EXPECT_EQ(d.selection[0].id, 3);
    // Branch 3 has left the list, so the indexes run from 0 to 4 and a new order has to be passed.
    // Branch 2 is still ticked at index 1 and moves now.
    d.MoveFirstRight({4, 3, 2, 1, 0});  // five rows left, still reversed
    ASSERT_EQ(d.selection.size(), 2u);
    EXPECT_EQ(d.selection[1].id, 2);
    d.selection[0].selected = true;
    d.selection[1].selected = true;
    // The selection holds branch 3 at index 0 and branch 2 at index 1. Both are ticked, and the
    // order {1, 0} puts branch 2 on top, so that is the one removed.
    d.RemoveFirst({1, 0});  // branch 2 is shown first
    ASSERT_EQ(d.selection.size(), 1u);
    EXPECT_EQ(d.selection[0].id, 3);
    // ">>" adds from the last row shown to the first.
    d.MoveAllRight({0, 1, 2, 3});
    // The candidates left were 1, 4, 5 and 6. Taken from the bottom up they follow branch 3 as 6,
    // 5, 4, 1; the removed branch 2 is not among them.
    std::vector<long long> ids;
    for (const auto& r : d.selection) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<long long>{3, 6, 5, 4, 1}));
    EXPECT_TRUE(d.candidates.empty());
    prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_TRUE(d.Cancel(prompt));
}

// The line monitoring choices come as the tables hold them: areas and
// regions in table order, the voltages ascending (the lowest chosen).
TEST_F(ConstraintDialogsTest, LineMonitoringChoicesInTableOrder) {
    // Both names would come first in an alphabetical list but are inserted last, so the two orders
    // cannot be confused. The ASSERTs on back() below confirm that this holds for the test data.
    m_db.ExecuteScript(
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (98, 'A0', 1);"
        "INSERT INTO Region (RegionID, RegionName) VALUES (97, 'Aa');");
    const std::vector<std::string> kvs = Dump("SELECT DISTINCT BaseKV FROM Bus ORDER BY BaseKV");
    ASSERT_GE(kvs.size(), 2u);
    std::vector<std::string> areas = Dump("SELECT LoadAreaName FROM LoadArea ORDER BY rowid");
    std::vector<std::string> regions = Dump("SELECT RegionName FROM Region ORDER BY rowid");
    ASSERT_EQ(areas.back(), "A0");
    ASSERT_EQ(regions.back(), "Aa");
    {
        app::LineMonitoring d(m_db);
        EXPECT_EQ(d.choices.areas, areas);
        EXPECT_EQ(d.choices.regions, regions);
        EXPECT_EQ(d.choices.kvs, kvs);
        // The filter starts on the first entry of each list, which for the ascending voltages is
        // the lowest one.
        EXPECT_EQ(d.filter.kv, kvs.front());
        EXPECT_EQ(d.filter.area, areas.front());
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
}

// One open editor of the table below, whatever its class.
struct OpenEditor {
    // Editors are owned through unique_ptr<OpenEditor>, so the destructor must be virtual for the
    // dialog's own destructor, and the rollback it does, to run.
    virtual ~OpenEditor() = default;
    virtual void Change(app::Prompt& prompt) = 0;
    virtual bool Ok(app::Prompt& prompt) = 0;
    virtual bool Cancel(app::Prompt& prompt) = 0;
    virtual bool IsOpen() const = 0;
};

// Adapts one dialog class to OpenEditor. The dialog is a member built in place from the forwarded
// arguments, so its class needs to be neither copyable nor movable; the edit comes in as a
// function because each dialog is changed in a different way.
template <class Dialog>
struct OpenEditorOf : OpenEditor {
    template <class... Args>
    explicit OpenEditorOf(std::function<void(Dialog&, app::Prompt&)> change, Args&&... args)
        : dialog(std::forward<Args>(args)...), change(std::move(change)) {}
    void Change(app::Prompt& prompt) override { change(dialog, prompt); }
    bool Ok(app::Prompt& prompt) override {
        // Some dialogs have an Ok(prompt) that can refuse, others a plain Ok() that cannot. The
        // requires test picks the form at compile time and discards the other branch, which would
        // not compile; for the plain form the comma expression reports true.
        if constexpr (requires { dialog.Ok(prompt); })
            return dialog.Ok(prompt);
        else
            return dialog.Ok(), true;
    }
    bool Cancel(app::Prompt& prompt) override { return dialog.Cancel(prompt); }
    bool IsOpen() const override { return dialog.IsOpen(); }
    Dialog dialog;
    std::function<void(Dialog&, app::Prompt&)> change;
};

// One line of the editor table. The name labels failures and also selects the special case for
// "lines"; the question is compared character by character with what the dialog shows.
struct EditorCase {
    const char* name;
    const char* question;
    std::function<std::unique_ptr<OpenEditor>(db::Connection&)> open;
};

// The editors that hold the case in a level until OK or Cancel, each with
// an edit a user makes.
std::vector<EditorCase> LevelEditors() {
    // The questions differ in punctuation and in having a line break or a space, so each is
    // spelled out. Each open function builds a new editor on the connection given, which must
    // outlive it. An editor added here is covered by both the Cancel and the OK test.
    return {
        {"lines", "You will lose all the changes you have made!\r\nAre you sure to continue?",
         [](db::Connection& db) {
             return std::make_unique<OpenEditorOf<app::LineMonitoring>>(
                 [](app::LineMonitoring& d, app::Prompt& prompt) {
                     d.ShowList(prompt);
                     d.MoveAllRight();
                 },
                 db);
         }},
        {"bus prices", "You will lose all the changes you have made.\r\nAre you sure to continue?",
         [](db::Connection& db) {
             return std::make_unique<OpenEditorOf<app::BusPriceTags>>(
                 [](app::BusPriceTags& d, app::Prompt&) { d.SetFlag(0, true); }, db);
         }},
        {"penalties", "You will lose all the changes you have made. Are you sure to continue?",
         [](db::Connection& db) {
             return std::make_unique<OpenEditorOf<app::OverloadPenalty>>(
                 [](app::OverloadPenalty& d, app::Prompt& prompt) {
                     d.Show(prompt);
                     d.penalty = "250";
                     d.Apply(prompt);
                 },
                 db);
         }},
        {"interface branches", "You will lose all the changes you have made!\r\nAre you sure to continue?",
         [](db::Connection& db) {
             // The arguments after the edit function go on to the dialog's constructor: the
             // connection, the interface ID and the interface name.
             return std::make_unique<OpenEditorOf<app::InterfaceBranchDialog>>(
                 [](app::InterfaceBranchDialog& d, app::Prompt&) { d.selected[0].direction = false; }, db, 1LL,
                 std::string("I1"));
         }},
    };
}

// Values a form shows rounded or as flags: a coefficient and a penalty that
// single precision would change, empty flags.
void StoreOddValues(db::Connection& db) {
    // A pass through single precision would show in the dump: 0.95, for example, would come back
    // as 0.949999988079071. The NULL flags would likewise turn into 0 if a dialog wrote back what
    // it displays.
    db.ExecuteScript(
        "UPDATE InterfaceBranches SET Coefficient = 0.95 WHERE InterfaceID = 1;"
        "UPDATE Interface SET Penalty = 1234.5678, Commitment = NULL, Dispatch = NULL WHERE InterfaceID = 1;"
        "UPDATE Branch SET LineFlowMonitored = NULL WHERE BranchID = 3;"
        "UPDATE Branch SET Penalty = 3582.8748;");
}

// Cancel asks whether to lose the changes, changed or not: No keeps the
// dialog open, Yes undoes everything.
TEST_F(ConstraintDialogsTest, CancelAlwaysAsks) {
    StoreOddValues(m_db);
    for (const EditorCase& editor : LevelEditors()) {
        for (const bool change : {false, true}) {
            SCOPED_TRACE(std::string(editor.name) + (change ? " changed" : " unchanged"));
            // The whole database is dumped, so a change left behind in any table is caught, not
            // just in the one the editor works on.
            const std::string before = schema::DumpDatabase(m_db);
            app::ScriptedPrompt prompt;
            {
                const auto d = editor.open(m_db);
                if (change) d->Change(prompt);
                // Messages raised by the edit itself are dropped, so the counts below cover the
                // questions from Cancel and nothing else.
                prompt.ClearShown();
                prompt.QueueAnswer(MsgResult::No);
                EXPECT_FALSE(d->Cancel(prompt));
                EXPECT_TRUE(d->IsOpen());
                ASSERT_EQ(prompt.Shown().size(), 1u);
                EXPECT_EQ(prompt.Shown()[0].text, editor.question);
                EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::Exclamation);
                // After a No the dialog has to be fully usable: a second Cancel asks again, which
                // makes two messages, and this time closes it.
                prompt.QueueAnswer(MsgResult::Yes);
                EXPECT_TRUE(d->Cancel(prompt));
                EXPECT_FALSE(d->IsOpen());
                EXPECT_EQ(prompt.Shown().size(), 2u);
            }
            EXPECT_EQ(m_db.TransDepth(), 0);
            EXPECT_TRUE(schema::DumpDatabase(m_db) == before);
        }
    }
}

// OK without an edit leaves the case as it was, to the last digit and flag;
// the line monitoring writes every branch's flag, so an empty flag becomes
// "not monitored".
TEST_F(ConstraintDialogsTest, OkWithoutEditsKeepsEveryByte) {
    StoreOddValues(m_db);
    for (const EditorCase& editor : LevelEditors()) {
        SCOPED_TRACE(editor.name);
        const std::string before = schema::DumpDatabase(m_db);
        app::ScriptedPrompt prompt;
        // The editor is a temporary, destroyed at the end of this statement, so the depth and the
        // dump below are read after its destructor has run.
        EXPECT_TRUE(editor.open(m_db)->Ok(prompt));
        EXPECT_EQ(prompt.Messages(), std::vector<std::string>{});
        EXPECT_EQ(m_db.TransDepth(), 0);
        // Line monitoring is the one editor whose OK changes the data here, turning branch 3's
        // NULL into 0. After checking that, the test puts the NULL back so that the dump can be
        // compared as for the others.
        if (std::string(editor.name) == "lines") {
            EXPECT_EQ(Dump("SELECT LineFlowMonitored FROM Branch WHERE BranchID = 3"), std::vector<std::string>{"0"});
            m_db.Execute("UPDATE Branch SET LineFlowMonitored = NULL WHERE BranchID = 3");
        }
        EXPECT_TRUE(schema::DumpDatabase(m_db) == before);
    }
    // An edit of one branch keeps the other's stored coefficient.
    m_db.Execute("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) "
                 "VALUES (1, 3, 0, 0.3)");
    app::ScriptedPrompt prompt;
    {
        app::InterfaceBranchDialog d(m_db, 1, "I1");
        ASSERT_EQ(d.selected.size(), 2u);
        // The edit dialog for the coefficient takes its text from the prompt's queue, so it must
        // be filled before EditCoefficient runs.
        prompt.QueueText(std::string("0.7"));
        d.EditCoefficient(prompt, 0);
        ASSERT_TRUE(d.Ok(prompt));
    }
    // The edited 0.7 is stored in single precision, so the expected text is built from 0.7f
    // widened to double. Branch 3's row was not edited and keeps its exact 0.3 and its direction
    // flag.
    EXPECT_EQ(Dump("SELECT BranchID, UseDefaultDirection, Coefficient FROM InterfaceBranches WHERE InterfaceID = 1 "
                   "ORDER BY BranchID"),
              (std::vector<std::string>{"2|-1|" + db::Value(static_cast<double>(0.7f)).AsText(), "3|0|0.3"}));
    // Dump writes NULL as empty text, so the two trailing bars mean that Commitment and Dispatch
    // are still NULL.
    EXPECT_EQ(Dump("SELECT Penalty, Commitment, Dispatch FROM Interface WHERE InterfaceID = 1"),
              std::vector<std::string>{"1234.5678||"});
}

TEST_F(ConstraintDialogsTest, BusPriceTagsByVoltageInEitherOrder) {
    app::ScriptedPrompt prompt;
    {
        app::BusPriceTags d(m_db);
        EXPECT_EQ(d.rows.size(), 6u);
        // Method 3 filters by a voltage range whose ends may come in either order: 345 to 115 and
        // 115 to 345 both list the six buses, so both ends are included.
        d.ChooseMethod(3);
        d.fromKV = "345";
        d.toKV = "115";
        d.ShowList(prompt);
        const auto count = d.rows.size();
        d.fromKV = "115";
        d.toKV = "345";
        d.ShowList(prompt);
        EXPECT_EQ(d.rows.size(), count);
        EXPECT_EQ(count, 6u);
        // Method 2 filters by region. Apply then marks the two South buses shown, 201 and 202, and
        // Ok commits that.
        d.ChooseMethod(2);
        d.region = "South";
        d.ShowList(prompt);
        ASSERT_EQ(d.rows.size(), 2u);
        d.monitor = true;
        d.Apply();
        d.Ok();
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Dump("SELECT BusID FROM Bus WHERE ClearingPriceMonitored <> 0 ORDER BY BusID"),
              (std::vector<std::string>{"201", "202"}));
    {
        app::BusPriceTags d(m_db);
        d.ChooseMethod(1);
        d.ShowList(prompt);  // no area chosen: no bus
        EXPECT_TRUE(d.rows.empty());
        // ... unless an area is named as the empty choice reads.
        m_db.Execute("UPDATE LoadArea SET LoadAreaName = 'No area is selected' WHERE LoadAreaName = 'S1'");
        // Without a chosen area the filter is compared as its display text, so an area that really
        // has this name matches and its buses appear. The name is put back afterwards and the list
        // is empty again.
        d.ShowList(prompt);
        EXPECT_FALSE(d.rows.empty());
        m_db.Execute("UPDATE LoadArea SET LoadAreaName = 'S1' WHERE LoadAreaName = 'No area is selected'");
        d.ShowList(prompt);
        EXPECT_TRUE(d.rows.empty());
        d.Apply();
        prompt.QueueAnswer(MsgResult::Yes);
        EXPECT_TRUE(d.Cancel(prompt));
    }
    EXPECT_EQ(m_db.TransDepth(), 0);
    {
        app::BusPriceTags d(m_db);
        // Apply clears the flags inside the level, but the block ends without Ok, so buses 201 and
        // 202 are still monitored afterwards.
        d.monitor = false;
        d.Apply();
    }  // the frame rolls back
    EXPECT_EQ(m_db.TransDepth(), 0);
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM Bus WHERE ClearingPriceMonitored <> 0"), std::vector<std::string>{"2"});
}

// A flag typed into the grid reads as the column's yes/no value; any other
// text is refused and leaves the flag as stored.
TEST_F(ConstraintDialogsTest, BusPriceTagTypedFlags) {
    // Accepted are numbers, where anything but zero is true, and yes/no, true/false and on/off in
    // any case; spaces around a value are ignored, but not inside it, as "y es" shows.
    const struct {
        const char* text;
        std::optional<bool> flag;  // nullopt: refused
    } cases[] = {{"-1", true}, {"0", false}, {" 1 ", true}, {"0.0", false}, {"Yes", true},   {"no", false},
                 {"TRUE", true}, {"False", false}, {"on", true}, {"Off", false}, {"", std::nullopt},
                 {"abc", std::nullopt}, {"-", std::nullopt}, {"y es", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // Each text is tried over both stored values. With one alone, a refused text that wrongly
        // wrote that same value, or an accepted one that wrote nothing, could pass unnoticed.
        for (const int stored : {0, -1}) {
            m_db.Execute("UPDATE Bus SET ClearingPriceMonitored = ?1", {stored});
            app::BusPriceTags d(m_db);
            ASSERT_FALSE(d.rows.empty());
            const long long bus = d.rows[0].busId;
            EXPECT_EQ(d.SetFlagText(0, c.text), c.flag.has_value());
            // A refused text has to leave the stored flag in both the grid row and the table.
            const bool expected = c.flag ? *c.flag : stored != 0;
            EXPECT_EQ(d.rows[0].monitored, expected);
            EXPECT_EQ(Dump("SELECT ClearingPriceMonitored FROM Bus WHERE BusID = " + std::to_string(bus)),
                      std::vector<std::string>{expected ? "-1" : "0"});
        }
    }
}

TEST_F(ConstraintDialogsTest, BusPriceTagChoicesKeepTheTablesOrder) {
    // Areas and regions come in the tables' order (the first region is chosen);
    // the voltages ascend as numbers.
    m_db.Execute("INSERT INTO Region (RegionID, RegionName) VALUES (3, 'Alpha')");
    m_db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (4, 'A0', 3)");
    app::BusPriceTags d(m_db);
    EXPECT_EQ(d.areas, (std::vector<std::string>{"N1", "N2", "S1", "A0"}));
    EXPECT_EQ(d.regions, (std::vector<std::string>{"North", "South", "Alpha"}));
    EXPECT_EQ(d.region, "North");
    EXPECT_EQ(d.kvs, (std::vector<std::string>{"115", "230", "345"}));
}

TEST_F(ConstraintDialogsTest, SubstituteBusesNormalizeAndRewrite) {
    m_db.Execute("INSERT INTO Contingency (ID, Name) VALUES (1, 'C1')");
    // Bus 999 does not exist and is dropped on loading. Bus 104 is a substitute already, so five
    // of the six buses remain on the other side.
    m_db.Execute("INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) VALUES (1, 999, 1), (1, 104, 3)");
    app::ScriptedPrompt prompt;
    app::SubstituteBusList d(m_db, 1);
    ASSERT_EQ(d.substitutes.size(), 1u);  // bus 999 is gone
    EXPECT_EQ(d.buses.size(), 5u);
    // Moves the rows from the first index to the last, both included. New substitutes start with
    // weight "0".
    d.Add(0, 1);  // "A" and "B"
    ASSERT_EQ(d.substitutes.size(), 3u);
    EXPECT_EQ(d.substitutes[0].weight, "0");
    d.Normalize(prompt);  // 0 + 0 + 3
    d.SetCell(0, 3, "1");
    d.SetCell(1, 3, "1");
    d.SetCell(2, 3, "2");
    // Normalize divides each weight by the total: 1 + 1 + 2 = 4 gives 0.25, 0.25 and 0.5.
    d.Normalize(prompt);
    EXPECT_EQ(d.substitutes[0].weight, "0.25");
    EXPECT_EQ(d.substitutes[1].weight, "0.25");
    EXPECT_EQ(d.substitutes[2].weight, "0.5");
    d.SetCell(2, 3, "heavy");
    // A refused Ok writes nothing: the table still has its two original rows, the one for bus 999
    // included.
    EXPECT_FALSE(d.Ok(prompt));
    EXPECT_EQ(prompt.Messages().back(), "Please input numeric value!");
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM ContingencyBusList"), std::vector<std::string>{"2"});
    d.SetCell(2, 3, "0.5");
    ASSERT_TRUE(d.Ok(prompt));
    // Ok replaces the contingency's whole list, so the row for bus 999 disappears along with the
    // old weight of 104.
    EXPECT_EQ(Dump("SELECT BusID, Weight FROM ContingencyBusList ORDER BY rowid"),
              (std::vector<std::string>{"101|0.25", "102|0.25", "104|0.5"}));
    // With the three rows gone the total is 0, which Normalize reports instead of dividing by it.
    d.Remove(0, 2);
    d.Normalize(prompt);
    EXPECT_EQ(prompt.Messages().back(), "Total weight is too small!");
    EXPECT_EQ(prompt.Shown().back().title, "Normalize Weight Error");
}

// Weights show as singles do: seven significant digits, whether stored or
// worked out by Normalize Weight.
TEST_F(ConstraintDialogsTest, SubstituteWeightsShowSevenDigits) {
    m_db.Execute("INSERT INTO Contingency (ID, Name) VALUES (1, 'C1')");
    // 0.1f widened to double is about 0.100000001490116; the grid has to show "0.1", not those
    // extra digits.
    m_db.Execute("INSERT INTO ContingencyBusList (ContingencyID, BusID, Weight) VALUES (1, 101, ?1)",
                 {static_cast<double>(0.1f)});
    app::ScriptedPrompt prompt;
    app::SubstituteBusList d(m_db, 1);
    ASSERT_EQ(d.substitutes.size(), 1u);
    EXPECT_EQ(d.substitutes[0].weight, "0.1");
    d.Add(0, 1);
    // One loaded and two added rows of weight 1 give a third each, cut to seven digits.
    for (int r = 0; r < 3; ++r) d.SetCell(r, 3, "1");
    d.Normalize(prompt);
    for (const auto& r : d.substitutes) EXPECT_EQ(r.weight, "0.3333333");
}

// Both grids: names that read as numbers first, in number order, then the
// others as texts.
TEST_F(ConstraintDialogsTest, SubstituteGridsSortNumberNamesAsNumbers) {
    m_db.Execute("INSERT INTO Contingency (ID, Name) VALUES (1, 'C1')");
    const std::vector<std::string> ids = Dump("SELECT BusID FROM Bus ORDER BY BusID");
    // Sorted purely as text, "100" would come before "20" and "9.5" after both; the mix also
    // includes a negative number and two names that are not numbers.
    const std::vector<std::string> names{"b", "100", "20", "A", "9.5", "-3"};
    ASSERT_EQ(ids.size(), names.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        m_db.Execute("UPDATE Bus SET Name = '" + names[i] + "' WHERE BusID = " + ids[i]);
    const auto order = [](const std::vector<app::BusGridRow>& rows) {
        std::string s;
        for (const auto& r : rows) s += r.name + " ";
        return s;
    };
    app::SubstituteBusList d(m_db, 1);
    EXPECT_EQ(order(d.buses), "-3 9.5 20 100 A b ");
    // Moves the six buses at once. The substitutes have to follow the same order, and the bus list
    // ends up empty.
    d.Add(0, 5);
    EXPECT_EQ(order(d.substitutes), "-3 9.5 20 100 A b ");
    EXPECT_TRUE(d.buses.empty());
}

TEST_F(ConstraintDialogsTest, AddContingencyDialogStopsAtTwoBranchesAndCleansUp) {
    m_db.Execute("INSERT INTO Contingency (ID, Name) VALUES (3, 'C3')");
    const auto before = Dump("SELECT * FROM Contingency");
    app::ScriptedPrompt prompt;
    { app::AddContingencyDialog d(m_db, prompt); }  // the frame
    EXPECT_EQ(Dump("SELECT * FROM Contingency"), before);
    {
        app::AddContingencyDialog d(m_db, prompt);
        // The proposed name carries the next ID: the highest is 3, so it ends in 4.
        EXPECT_EQ(d.name, "Contingency # 4");
        // Opening writes nothing: the row comes with OK.
        EXPECT_EQ(Dump("SELECT * FROM Contingency"), before);
        d.Cancel();
    }
    EXPECT_EQ(Dump("SELECT * FROM Contingency"), before);
    app::AddContingencyDialog d(m_db, prompt);
    EXPECT_FALSE(d.Ok(prompt));
    EXPECT_EQ(prompt.Messages().back(), "You must select at least one branch for a contingency!");
    // Each Add takes the branch out of the list, so index 0 means branch 1 first and branch 2
    // next. The third call exceeds two branches and is refused with a message.
    d.Add(prompt, 0);
    d.Add(prompt, 0);
    d.Add(prompt, 0);
    EXPECT_EQ(prompt.Messages().back(), "Contingency cannot be beyond N-2 !");
    // The refused attempts leave the dialog open with its two branches, so correcting the name is
    // enough for the last Ok to succeed.
    d.name = "C3";
    EXPECT_FALSE(d.Ok(prompt));
    EXPECT_EQ(prompt.Messages().back(), "Duplicated contingency name!");
    d.name = "Pair";
    ASSERT_TRUE(d.Ok(prompt));
    EXPECT_EQ(Dump("SELECT ContingencyID, BranchID, OutageType FROM ContingencyDefinition ORDER BY rowid"),
              (std::vector<std::string>{"4|1|2", "4|2|2"}));
    EXPECT_EQ(Dump("SELECT Name FROM Contingency WHERE ID = 4"), std::vector<std::string>{"Pair"});
    // The proposed name passes the duplicate test as it stands, also when
    // another contingency bears it; any other name must be free.
    m_db.Execute("UPDATE Contingency SET Name = 'Contingency # 5' WHERE ID = 3");
    struct Case {
        const char* name;
        bool saved;
    };
    // The refused case has to come first: it writes no row, so the next dialog proposes number 5
    // again. After a saved one the proposal would move on, and the ASSERT on the name would fail.
    for (const Case& c : {Case{"Pair", false}, Case{"Contingency # 5", true}}) {
        app::AddContingencyDialog next(m_db, prompt);
        ASSERT_EQ(next.name, "Contingency # 5");
        next.Add(prompt, 0);
        next.name = c.name;
        EXPECT_EQ(next.Ok(prompt), c.saved) << c.name;
        EXPECT_EQ(Dump("SELECT COUNT(*) FROM Contingency WHERE ID = 5"), std::vector<std::string>{c.saved ? "1" : "0"});
    }
}

}  // namespace
}  // namespace tq::test
