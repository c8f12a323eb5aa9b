// Scenario application: the two lists, the case tree, Apply with its log,
// Append, Generate Macro and the selection editor.
#include <filesystem>

#include <gtest/gtest.h>

#include "ScenarioFixture.h"
#include "app/core/scenario/ScenarioAppend.h"
#include "app/core/shell/MenuTable.h"
#include "app/core/shell/ShellErrors.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

namespace tq::app::testing {
namespace {

// Both callbacks of the form write into this fixture's members, so a test reads back from applied
// and opened what a run did and steers it through failOn and throwOn. A scenario needs its file as
// well as its row in the project's Scenario table, because the checks before a run look for the
// file on disk.
class ScenarioAppendTest : public ScenarioFixture {
protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        for (const char* n : {"A1", "B1", "C1"}) MakeScenarioFile(n);
        // The connection is local to SetUp, so it is closed again before a test loads the form.
        db::Connection p(ProjectFolder() + "/" + kProjectDBName, db::OpenMode::ReadWrite);
        // The rows are stored as C1, A1, B1, so a list that comes out as A1, B1, C1 was sorted and
        // not just read in stored order.
        for (const char* n : {"C1", "A1", "B1"})
            p.Execute("INSERT INTO Scenario (Name, CreatedDate, CaseSource, Author, Comment) VALUES (?1, '1/1/2020', "
                      "'src', 'u', 'N/A')",
                      {n});
        // Z carries 'Creating' in place of a date and has no file; the lists must leave such a row
        // out.
        p.Execute("INSERT INTO Scenario (Name, CreatedDate, CaseSource, Author, Comment) VALUES ('Z', 'Creating', "
                  "'src', 'u', 'N/A')");
        // The first callback stands in for the engine and runs once for a pair of case and
        // scenario; the second receives the path of a file to open.
        form = std::make_unique<ScenarioAppend>(
            context, prompt,
            [this](const std::string& caseDb, const std::string& scenario, std::ostream& log) -> long {
                // A pair is noted as case folder and scenario stem, so <project>/A/<database> with
                // <scenarios>/C1.mdb becomes "A<-C1". Noting it before the throw below keeps a
                // pair that fails in the list too.
                applied.push_back(fs::path(caseDb).parent_path().filename().string() + "<-" +
                                  fs::path(scenario).stem().string());
                // This marker lets a test see where the engine's own output lands between the
                // lines Apply writes to the same log.
                log << "engine line\r\n";
                // While throwOn and failOn are empty they match no scenario, so the engine
                // succeeds unless a test sets one of them.
                if (throwOn == fs::path(scenario).stem().string()) throw std::runtime_error("broken scenario");
                // A non-zero result marks this pair as failed without ending the run, whereas the
                // exception above ends it.
                return failOn == fs::path(scenario).stem().string() ? 1 : 0;
            },
            [this](const std::string& p) { opened.push_back(p); });
    }
    std::vector<std::string> Names(const std::vector<ScenarioRow>& rows) {
        std::vector<std::string> n;
        for (const auto& r : rows) n.push_back(r.name);
        return n;
    }
    std::unique_ptr<ScenarioAppend> form;
    // Pairs in the order in which the engine was called, and the paths handed to the open
    // callback.
    std::vector<std::string> applied, opened;
    std::string failOn, throwOn;
};

// Available stays sorted by name whatever is moved back, while Selected has an order of its own
// that the user can change, and that order is the one in which scenarios are applied.
TEST_F(ScenarioAppendTest, ListsMoveRowsInTheirOrder) {
    form->Load(1);
    EXPECT_EQ(Names(form->Available()), (std::vector<std::string>{"A1", "B1", "C1"}));  // no Creating row
    // Adding everything turns the order round: A1, B1, C1 becomes C1, B1, A1. Later tests that
    // call AddAll count on this order.
    form->AddAll();
    EXPECT_EQ(Names(form->Selected()), (std::vector<std::string>{"C1", "B1", "A1"}));
    form->RemoveAll();
    EXPECT_EQ(Names(form->Available()), (std::vector<std::string>{"A1", "B1", "C1"}));
    // The indexes come as 2, 0 but the rows arrive as A1, C1: the order of the list counts, not
    // the order of the indexes.
    form->Add({2, 0});
    EXPECT_EQ(Names(form->Selected()), (std::vector<std::string>{"A1", "C1"}));
    // MoveUp and MoveDown return the row's new index, so at either end they give back the index
    // they got and leave the list as it was.
    EXPECT_EQ(form->MoveUp(0), 0u);
    EXPECT_EQ(form->MoveDown(1), 1u);
    EXPECT_EQ(Names(form->Selected()), (std::vector<std::string>{"A1", "C1"}));
    EXPECT_EQ(form->MoveUp(1), 0u);
    EXPECT_EQ(Names(form->Selected()), (std::vector<std::string>{"C1", "A1"}));
    // Selected is C1, A1 here, so index 0 takes out C1, which goes back to its sorted place after
    // B1.
    form->Remove({0});
    EXPECT_EQ(Names(form->Available()), (std::vector<std::string>{"B1", "C1"}));
}

// The handed names are read up to the first blank one. From C1, gone, A1, blank, B1 the names
// before the blank count, and gone drops out because the project has no such row.
TEST_F(ScenarioAppendTest, SelectionEditorDropsNamesNoLongerInTheProject) {
    form->Load(2, {"C1", "gone", "A1", "", "B1"});
    EXPECT_EQ(Names(form->Selected()), (std::vector<std::string>{"C1", "A1"}));
    // B1, named after the first blank entry, is neither selected nor available.
    EXPECT_EQ(Names(form->Available()), (std::vector<std::string>{}));
    EXPECT_EQ(form->SelectedNames(), (std::vector<std::string>{"C1", "A1"}));
    form->RemoveAll();
    // An empty selection comes back as one blank name and not as an empty vector. Handing that
    // result to Load again selects nothing, as the first row of the next test shows.
    EXPECT_EQ(form->SelectedNames(), (std::vector<std::string>{""}));
}

// Selected takes names up to the first blank, but Available leaves out every handed name, also
// those after a blank. With blank, C1 nothing is selected, and yet A1 and B1 alone are available.
TEST_F(ScenarioAppendTest, SelectionEditorListsAsAvailableOnlyTheNamesNotHandedOver) {
    const struct {
        std::vector<std::string> handed;
        std::vector<std::string> selected, available;
    } cases[] = {
        {{""}, {}, {"A1", "B1", "C1"}},
        {{"B1"}, {"B1"}, {"A1", "C1"}},
        {{"", "C1"}, {}, {"A1", "B1"}},
        {{"A1", "", "gone", "", "C1"}, {"A1"}, {"B1"}},
    };
    // The form is reused for the rows, so Load must replace both lists rather than add to them.
    for (const auto& c : cases) {
        form->Load(2, c.handed);
        EXPECT_EQ(Names(form->Selected()), c.selected) << c.handed.size();
        EXPECT_EQ(Names(form->Available()), c.available) << c.handed.size();
    }
}

TEST_F(ScenarioAppendTest, CaseTreeTicksTheOpenCase) {
    // The tick is set while the cases are loaded, by comparing names with the open case, so the
    // name has to change before LoadCases.
    context.CaseName = "B";
    form->LoadCases();
    ASSERT_EQ(form->Cases().size(), 3u);
    EXPECT_EQ(form->Cases()[0].name, "A");
    EXPECT_FALSE(form->Cases()[0].ticked);
    EXPECT_TRUE(form->Cases()[1].ticked);
    form->TickAll(true);
    for (const auto& c : form->Cases()) EXPECT_TRUE(c.ticked);

    // A case list that cannot be read is told by its description alone in
    // a plain box, and leaves an empty tree.
    context.SystemConnection.Execute("ALTER TABLE Cases RENAME TO CasesAside");
    // The table is renamed just for this call and put back straight after it, before the checks,
    // so a failing check cannot leave the database without its case list.
    form->LoadCases();
    context.SystemConnection.Execute("ALTER TABLE CasesAside RENAME TO Cases");
    EXPECT_TRUE(form->Cases().empty());
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_NE(prompt.Shown()[0].text.find("Cases"), std::string::npos) << prompt.Shown()[0].text;
    EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::None);
    EXPECT_EQ(prompt.Shown()[0].buttons, MsgButtons::OK);
}

// Cases form the outer loop and scenarios the inner one: two cases and three scenarios give six
// engine calls, with A finished before B starts.
TEST_F(ScenarioAppendTest, ApplyRunsEveryScenarioOnEveryCaseAndLogsTotals) {
    form->Load(1);
    form->AddAll();  // C1, B1, A1
    form->LoadCases();
    // LoadCases has already ticked A as the open case, so ticking index 1 makes it two cases.
    form->Cases()[1].ticked = true;  // A and B
    std::vector<std::string> labels;
    // Holds the number of boxes shown when the empty label arrives. If it equals the final number,
    // no box came after the label was cleared.
    std::size_t boxesWhenEmptied = 0;
    prompt.QueueAnswer(MsgResult::OK);
    EXPECT_EQ(form->Apply([&](const std::string& t) {
        labels.push_back(t);
        if (t.empty()) boxesWhenEmptied = Messages().size();
    }),
              0);
    EXPECT_EQ(applied, (std::vector<std::string>{"A<-C1", "A<-B1", "A<-A1", "B<-C1", "B<-B1", "B<-A1"}));
    EXPECT_EQ(labels.front(), "Applying scenario 'C1' on case 'A'");
    // The progress is emptied after the closing box.
    EXPECT_EQ(labels.back(), "");
    EXPECT_EQ(boxesWhenEmptied, Messages().size());
    const std::string log = ReadText(CaseFolder("A") + "/CaseMngt_Log.txt");
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test. It stops before the part of the line that varies.
    EXPECT_EQ(log.rfind("Reference Base Case: " + CaseFolder("A") + "\r\nAppend scenario on ", 0), 0u);
    std::size_t lines = 0;
    // Stepping one past each hit keeps the search from finding the same place again. The leading
    // newline leaves out the result lines further down, where 28 spaces stand before the same
    // words.
    for (std::size_t at = 0; (at = log.find("\nApply Scenario ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 6u);
    // The number is the scenario's place in the selected order C1, B1, A1, so B1 is 2; it starts
    // again at 1 for the next case.
    EXPECT_NE(log.find("Apply Scenario 2 - 'B1.mdb' on Case '" + CaseDb("B") + "'\r\nengine line\r\n \r\n"),
              std::string::npos);
    EXPECT_NE(log.find(std::string(105, '-') +
                       "\r\nTotal case number is 2, total scenario number is  3, and apply scenario with error number "
                       "is 0.\r\n \r\n"),
              std::string::npos);
    EXPECT_NE(log.find("Result on applying scenario on case '" + CaseDb("B") + "':\r\n" + std::string(28, ' ') +
                       "Apply Scenario 1 - 'C1.mdb' success!"),
              std::string::npos);
    EXPECT_EQ(Messages().back(), "Scenarios are successfully appended.");
}

// Dropping the table shows that Apply rebuilds it with its rows before the engine is first called;
// the second half shows that an existing table is not filled again.
TEST_F(ScenarioAppendTest, ApplyCreatesAMissingDependencyTableBeforeTheFirstScenario) {
    const auto rows = [this] {
        return context.SystemConnection.Scalar("SELECT COUNT(*) FROM Depen_Relationship").AsInt64();
    };
    const long long seeded = rows();
    // With no rows at the start, the later comparison of counts would hold even for a table
    // created empty.
    ASSERT_GT(seeded, 0);
    context.SystemConnection.Execute("DROP TABLE Depen_Relationship");
    std::vector<bool> presentAtApply;
    // This form replaces the one from SetUp. Its callback refers to locals of the test, so it may
    // run only while the test body does.
    form = std::make_unique<ScenarioAppend>(context, prompt,
                                            [&](const std::string&, const std::string&, std::ostream&) -> long {
                                                presentAtApply.push_back(
                                                    db::TableExists(context.SystemConnection, "Depen_Relationship"));
                                                return 0;
                                            });
    form->Load(1);
    form->Add({0});
    form->LoadCases();
    prompt.QueueAnswer(MsgResult::OK);
    EXPECT_EQ(form->Apply(), 0);
    // One scenario on one case gives a single entry, and it is true because the table was there
    // when the engine ran.
    EXPECT_EQ(presentAtApply, std::vector<bool>{true});
    EXPECT_EQ(rows(), seeded);
    // Present already: left as it is.
    context.SystemConnection.Execute("DELETE FROM Depen_Relationship WHERE rowid > 1");
    prompt.QueueAnswer(MsgResult::OK);
    EXPECT_EQ(form->Apply(), 0);
    // The table was cut down to one row first, so a refill would have brought the count back to
    // the seeded number.
    EXPECT_EQ(rows(), 1);
}

// Apply returns the number of failed pairs: one scenario on one case with an engine result of 1
// gives 1.
TEST_F(ScenarioAppendTest, FailedPairsAreCountedAndMarked) {
    failOn = "B1";
    form->Load(1);
    // Index 1 of the sorted list A1, B1, C1 is B1, the scenario that failOn names.
    form->Add({1});
    form->LoadCases();
    prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_EQ(form->Apply(), 1);
    const std::string log = ReadText(CaseFolder("A") + "/CaseMngt_Log.txt");
    EXPECT_NE(log.find("Errors in applying scenario 1 - 'B1.mdb' on Case '" + CaseDb("A") + "'"), std::string::npos);
    EXPECT_NE(log.find("Apply Scenario 1 - 'B1.mdb' has error!"), std::string::npos);
    // The Yes queued above makes the form hand the log's path to the open callback.
    EXPECT_EQ(opened, (std::vector<std::string>{CaseFolder("A") + "/CaseMngt_Log.txt"}));
}

// An error that ends the run is shown as its number immediately followed by
// its description; a log that cannot be written is told in words.
TEST_F(ScenarioAppendTest, AnErrorThatEndsTheRunIsShownAsNumberAndDescription) {
    throwOn = "B1";
    form->Load(1);
    form->Add({1});
    form->LoadCases();
    form->Apply();
    // An exception of the same type and text gives the expected number, so the test does not fix
    // its value.
    const std::runtime_error error("broken scenario");
    EXPECT_EQ(Messages().back(), std::to_string(ErrorNumber(error)) + "broken scenario");
    // The engine must succeed again, or the second message could come from it and not from the
    // log.
    throwOn.clear();
    // The first run left a log file, and a directory cannot take its name while it is there. With
    // the directory in place, opening that path for writing fails whatever rights the user has.
    fs::remove(CaseFolder("A") + "/CaseMngt_Log.txt");
    fs::create_directory(CaseFolder("A") + "/CaseMngt_Log.txt");
    form->Apply();
    EXPECT_EQ(Messages().back(), "The log file or the database was set as read only. Please check.");
}

// Each step removes the reason for the previous refusal, so that the next check is reached. Every
// refusal returns -1, which sets it apart from a count of failed pairs.
TEST_F(ScenarioAppendTest, MissingScenarioOrCaseStopsBeforeAnyChange) {
    form->Load(1);
    form->AddAll();
    form->LoadCases();
    fs::remove(ScenarioDir() + "/B1.mdb");
    EXPECT_EQ(form->Apply(), -1);
    EXPECT_EQ(Messages().back(), "The following files do not exist. Program terminates.\r\n" + ScenarioDir() + "/B1.mdb");
    form->GenerateMacro();
    EXPECT_EQ(Messages().back(), "The following files do not exist. Program terminates.\r\n" + ScenarioDir() + "/B1.mdb");
    // Index 1 in C1, B1, A1 is B1, the scenario without a file; with it gone the missing case is
    // what remains to be told.
    form->Remove({1});
    fs::remove_all(CaseFolder("C"));
    form->Cases()[2].ticked = true;
    EXPECT_EQ(form->Apply(), -1);
    EXPECT_EQ(Messages().back(), "The following cases do not exist. Program terminates.\r\n" + CaseDb("C"));
    form->TickAll(false);
    EXPECT_EQ(form->Apply(), -1);
    EXPECT_EQ(Messages().back(), "No case is selected for appending scenario.");
    // No case is ticked at this point either, so the message shows that the scenarios are checked
    // before the cases.
    form->RemoveAll();
    EXPECT_EQ(form->Apply(), -1);
    EXPECT_EQ(Messages().back(), "No scenario is selected.");
    // None of the refused runs reached the engine or created a log.
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(fs::exists(CaseFolder("A") + "/CaseMngt_Log.txt"));
}

// The checks come before the hourglass; Apply's closing box is shown under
// it, Append's error box after the normal pointer is back.
TEST_F(ScenarioAppendTest, TheHourglassComesAfterTheChecks) {
    std::vector<std::string> events;
    // An event carries the number of boxes shown so far, which places the pointer change before or
    // after a box: on@1 then off@2 means that one box came in between.
    form->hourglass = [&](bool on) { events.push_back((on ? "on@" : "off@") + std::to_string(Messages().size())); };
    form->Load(1);
    form->LoadCases();
    EXPECT_EQ(form->Apply(), -1);
    EXPECT_EQ(Messages().back(), "No scenario is selected.");
    // A refused run leaves the pointer alone.
    EXPECT_TRUE(events.empty());
    form->Add({0});
    const std::size_t n = Messages().size();
    prompt.QueueAnswer(MsgResult::OK);
    EXPECT_EQ(form->Apply(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"on@" + std::to_string(n), "off@" + std::to_string(n + 1)}));
    events.clear();
    fs::remove(CaseFolder("A") + "/CaseMngt_Log.txt");
    fs::create_directory(CaseFolder("A") + "/CaseMngt_Log.txt");
    form->Append();
    // Both events carry the same number, so no box came up under the hourglass; the final count of
    // n + 2 shows that the error box followed.
    EXPECT_EQ(events, (std::vector<std::string>{"on@" + std::to_string(n + 1), "off@" + std::to_string(n + 1)}));
    EXPECT_EQ(Messages().size(), n + 2);
}

// The macro is read back with the program's own reader, so the test checks what the blocks mean
// and not their layout.
TEST_F(ScenarioAppendTest, GenerateMacroWritesOneBlockPerCaseThatReadsBack) {
    form->Load(1);
    // Indexes 1, 0 select A1 and B1 in list order, which is the order expected in the blocks.
    form->Add({1, 0});
    form->LoadCases();
    form->TickAll(true);
    const std::string path = CaseFolder("A") + "/m.txt";
    prompt.QueuePath(path);
    prompt.QueueAnswer(MsgResult::No);
    form->GenerateMacro();
    const auto tasks = ReadCaseMngtMacro(path);
    ASSERT_EQ(tasks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tasks[i].TaskKind, "SCENARIO_APPEND");
        EXPECT_EQ(tasks[i].ScenarioPaths,
                  (std::vector<std::string>{ScenarioDir() + "/A1.mdb", ScenarioDir() + "/B1.mdb"}));
    }
    EXPECT_EQ(tasks[1].TargetCaseDbPath, CaseDb("B"));
    // The comparison ends at the creation time because that differs from run to run.
    EXPECT_EQ(ReadText(path).rfind("//Creation Source: Case 'A' in Project 'P'\r\n//Creation Time: ", 0), 0u);
}

// LoadCases is never called here, so the target comes from the open case and not from ticks in the
// tree.
TEST_F(ScenarioAppendTest, AppendGoesOnTheOpenCase) {
    form->Load(1);
    form->Add({0, 2});
    prompt.QueueAnswer(MsgResult::OK);
    EXPECT_EQ(form->Append(), 0);
    EXPECT_EQ(applied, (std::vector<std::string>{"A<-A1", "A<-C1"}));
    EXPECT_NE(ReadText(CaseFolder("A") + "/CaseMngt_Log.txt").find("Append Scenario 'C1.mdb' on Case '" + CaseDb("A")),
              std::string::npos);
}

// The main window's commands of the scenario dialogs and the exchange dialog
// under their own names and captions.
TEST(ScenarioMenuTest, CommandsOpenTheirDialogs) {
    // An empty form stands for an entry that names no form. Two of the ids share one caption and
    // one form.
    const struct {
        const char* id;
        const char* caption;
        const char* form;
    } commands[] = {
        {"mnuScenarioHistory", "Case History", "frmScenarioHistory"},
        {"mnuRunCaseMngtMacro", "Case Management Macro", ""},
        {"munScenarioAppendSelf", "Apply Scenario", "frmScenarioAppend"},
        {"mnuDataChecking", "Data Sanity Checking", "frmDataIntegrity"},
        {"mnuTQImEx", "Import & Export", "frmTQImEx"},
        {"mnuScenarioMngt", "Scenario Management", "frmScenarioMngt"},
        {"mnuScenarioMngt2", "Scenario Management", "frmScenarioMngt"},
    };
    for (const auto& c : commands) {
        const MenuEntry* entry = FindMenuEntry(c.id);
        // This has to stop the test, since the next lines read through the pointer.
        ASSERT_NE(entry, nullptr) << c.id;
        EXPECT_EQ(PlainCaption(entry->caption), c.caption) << c.id;
        EXPECT_EQ(entry->form, c.form) << c.id;
    }
}

}  // namespace
}  // namespace tq::app::testing
