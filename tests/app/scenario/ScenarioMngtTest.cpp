// Scenario management: names, Start and End Creation with the working copy,
// the list files, Import One of old files, Refresh and the write-back.
#include <filesystem>

#include <gtest/gtest.h>

#include "ScenarioFixture.h"
#include "app/core/scenario/DatabaseMngt.h"
#include "app/core/scenario/ScenarioEngines.h"
#include "app/core/scenario/ScenarioMngt.h"
#include "app/core/scenario/TrackChange.h"
#include "app/schema/DatabaseDump.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::app::testing {
namespace {

TEST(ScenarioNames, ProposalIsTheSmallestFreeNumber) {
    struct Case {
        std::vector<std::string> names;
        const char* proposed;
    };
    // The list with 1 and 3 gives 2, so a hole is filled before the numbering goes on. The last
    // case shows that names are matched with regard to case: "scenario_1" does not take
    // "Scenario_1".
    const Case cases[] = {{{}, "Scenario_1"},
                          {{"Scenario_1", "Scenario_2"}, "Scenario_3"},
                          {{"Scenario_1", "Scenario_3"}, "Scenario_2"},
                          {{"scenario_1"}, "Scenario_1"}};
    for (const Case& c : cases) EXPECT_EQ(ProposeName("Scenario_", c.names), c.proposed);
}

// Runs a ScenarioMngt against the fixture's context and scripted prompt. Tests queue the answers
// first, call the command, then look at the rows, the message boxes and the files. Paths the
// manager asks to open land in opened, engine calls in calls.
class ScenarioMngtTest : public ScenarioFixture {
protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        // Built after the base set-up because it takes context and prompt. Tests that change
        // context.CasePath later rely on the manager seeing the change.
        mngt = std::make_unique<ScenarioMngt>(context, prompt, [this](const std::string& p) { opened.push_back(p); });
    }
    // An engine that writes a marker file and gives result.
    DiffEngineFn Engine(int result) {
        // The result is captured by value because the returned function outlives this call.
        // Results 0 and 1 leave a file holding "diff"; from 2 upwards nothing is written, as when
        // the schemas differ. Each call is recorded as "a|b|diff|role", so a test can check which
        // file was compared with which.
        return [this, result](const std::string& a, const std::string& b, const std::string& diff,
                              const std::string& role, const std::function<void(const std::string&)>& progress) {
            calls.push_back(a + "|" + b + "|" + diff + "|" + role);
            if (progress) progress("Completed.");
            if (result < 2) WriteText(diff, "diff");
            return result;
        };
    }
    // The name is queued before the call that asks for it. EXPECT is used because the ASSERT
    // macros need a function returning void; on failure the row index falls back to 0.
    std::size_t Start(const std::string& name) {
        prompt.QueueText(name);
        auto row = mngt->StartCreation();
        EXPECT_TRUE(row.has_value());
        return row.value_or(0);
    }
    // Tied to case A, even when a test has moved context.CasePath to another case.
    std::string CopyPath() const { return CaseFolder("A") + "/" + kScenarioCopyName; }
    // Opens its own read-only connection, so it counts what has been committed to the file and not
    // what the context's connection may see.
    long Regions(const std::string& dbPath) {
        db::Connection c(dbPath, db::OpenMode::ReadOnly);
        return static_cast<long>(c.Scalar("SELECT COUNT(*) FROM Region").AsInt64());
    }
    std::unique_ptr<ScenarioMngt> mngt;
    std::vector<std::string> calls, opened;
};

// The engine the forms run: differing schemas get the warning box, a
// failure its plain box (no icon).
TEST_F(ScenarioMngtTest, TheFormsEngineWarnsOfSchemasAndShowsErrorsPlain) {
    const DiffEngineFn engine = MakeDiffEngine(context, prompt, [this](const std::string& p) { opened.push_back(p); });
    {
        // The block closes this connection before the engine opens the file. With Fuel dropped,
        // case C no longer has the schema of case A.
        db::Connection c(CaseDb("C"));
        c.Execute("DROP TABLE Fuel");
    }
    EXPECT_EQ(engine(CaseDb("A"), CaseDb("C"), work + "/Diff.mdb", "Comparison", {}), kDiffSchemasDiffer);
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].text, "Error was found in the databases.\r\nDatabase comparison is terminated.");
    EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(opened.size(), 1u);
    // The compacted copy cannot be written: the description in a plain box.
    fs::create_directories(work + "/RC_Temp_Diff.mdb/busy");
    EXPECT_EQ(engine(CaseDb("A"), CaseDb("B"), work + "/Diff.mdb", "Comparison", {}), kDiffFailed);
    ASSERT_EQ(prompt.Shown().size(), 2u);
    // Only the icon tells this box from the warning before it: none here, an exclamation mark
    // there.
    EXPECT_EQ(prompt.Shown()[1].icon, MsgIcon::None);
}

TEST_F(ScenarioMngtTest, StartCreationMakesOneCreatingRowPerCase) {
    mngt->Load();
    prompt.QueueText(std::nullopt);  // cancel: nothing
    EXPECT_FALSE(mngt->StartCreation());
    const std::size_t row = Start("First");
    // The name prompt is recorded among the shown boxes too, so the last entry is the question
    // itself.
    EXPECT_EQ(prompt.Shown().back().text, "Enter scenario name:");
    // The date column doubles as the state of the row: it reads "Creating" until End Creation
    // succeeds. Until then the source column holds the bare case folder.
    EXPECT_EQ(mngt->Rows()[row].createdDate, "Creating");
    EXPECT_EQ(mngt->Rows()[row].caseSource, CaseFolder("A"));
    EXPECT_EQ(mngt->Rows()[row].comment, "N/A");
    EXPECT_TRUE(fs::exists(CopyPath()));
    // A second start in the same case is refused and selects the first row.
    EXPECT_EQ(mngt->StartCreation(), std::optional<std::size_t>(row));
    // No name was queued for this second start, so the refusal has to come before the name is
    // asked for.
    EXPECT_EQ(Messages().back(),
              "There is a scenario under creating in current case.\r\nOnly one scenario can be created at a time in "
              "each case.");
    // In another case it is allowed; a listed name or a name of no file is not.
    context.CasePath = CaseFolder("B");
    // The check of the name covers the whole list, so "First" is taken although it was created in
    // case A and the current case is B.
    prompt.QueueText("First");
    EXPECT_FALSE(mngt->StartCreation());
    EXPECT_EQ(Messages().back(), "The given scenario name exists in the scenario list.\r\nPlease provide an unique one.");
    // As a file name this would lead out of the scenario folder.
    prompt.QueueText("../escape");
    EXPECT_FALSE(mngt->StartCreation());
    Start("Second");
    // Only the two accepted starts have left a row; the cancelled and the refused ones added none.
    EXPECT_EQ(mngt->Rows().size(), 2u);
}

TEST_F(ScenarioMngtTest, EndCreationNoRestoresTheCaseFromTheWorkingCopy) {
    mngt->Load();
    const std::size_t row = Start("S");
    // Dumped from the working copy before the edits, as the yardstick for the restored case below.
    const std::string atStart = ::tq::schema::DumpDatabase(CopyPath());
    // Changes both data and schema: rows in two existing tables and one new table. Putting back
    // single rows would not undo the new table, so the dump comparison needs the whole file
    // restored.
    context.CaseConnection.ExecuteScript(
        "INSERT INTO Region (RegionName) VALUES ('Edited');"
        "INSERT INTO Fuel (FuelID, FuelName, FuelGroupID) VALUES (77, 'Peat', 0);"
        "CREATE TABLE Scratch (X); INSERT INTO Scratch VALUES (1);");
    // Makes sure the edit has reached the file; otherwise the count of 0 after the restore would
    // prove nothing.
    ASSERT_EQ(Regions(CaseDb("A")), 1);
    // The recovery goes through the main window's close and open of the case.
    std::vector<std::string> steps;
    // The first function closes the case, the second opens it again. Recording them shows the
    // order: the case is closed before its file is replaced, and the working copy is already gone
    // when it is opened.
    mngt->SetCaseReopen(
        [&] {
            steps.push_back("close");
            context.CaseConnection.Close();
        },
        [&] {
            steps.push_back(fs::exists(CopyPath()) ? "open with the copy left" : "open");
            context.CaseConnection.Open(CaseDb("A"));
        });
    // No means that the edits are not kept in the case. They live on in the scenario file, which
    // is why the comparison must run before the restore.
    prompt.QueueAnswer(MsgResult::No);
    mngt->EndCreation(row, Engine(0));
    EXPECT_EQ(steps, (std::vector<std::string>{"close", "open"}));
    ASSERT_EQ(calls.size(), 1u);
    // The edited case is the first database and the working copy the second; the result goes to
    // the scenario folder under the row's name. Swapping the two would turn the recorded changes
    // round.
    EXPECT_EQ(calls[0], CaseDb("A") + "|" + CopyPath() + "|" + ScenarioDir() + "/S.mdb|Scenario");
    EXPECT_EQ(Regions(CaseDb("A")), 0);
    EXPECT_EQ(::tq::schema::DumpDatabase(CaseDb("A")), atStart);  // the case is the working copy again
    EXPECT_FALSE(fs::exists(CopyPath()));
    EXPECT_TRUE(context.CaseConnection.IsOpen());
    // Success rewrites the source from the bare folder to "Created from [...]" and replaces the
    // "Creating" mark, so the row no longer blocks a new start in this case.
    EXPECT_EQ(mngt->Rows()[row].caseSource, "Created from [" + CaseFolder("A") + "]");
    EXPECT_NE(mngt->Rows()[row].createdDate, "Creating");
    EXPECT_EQ(Messages().back(), "The scenario is successfully created.");
}

TEST_F(ScenarioMngtTest, EndCreationYesKeepsEditsAndCopyAndResultOneOffersTheLog) {
    mngt->Load();
    const std::size_t row = Start("S");
    context.CaseConnection.Execute("INSERT INTO Region (RegionName) VALUES ('Edited')");
    // Two answers are queued in the order they are asked: the first keeps the edits in the case,
    // the second accepts the offer to open the log.
    prompt.QueueAnswer(MsgResult::Yes);
    prompt.QueueAnswer(MsgResult::Yes);  // open the log
    mngt->EndCreation(row, Engine(1));
    EXPECT_EQ(Regions(CaseDb("A")), 1);
    EXPECT_TRUE(fs::exists(CopyPath()));
    // Result 1 still counts as built: the scenario file is there and the row can be stored.
    EXPECT_TRUE(fs::exists(ScenarioDir() + "/S.mdb"));
    EXPECT_EQ(opened, (std::vector<std::string>{CaseFolder("A") + "/Diff_Checking_log.txt"}));
    mngt->WriteBack();
    ASSERT_EQ(ScenarioTable().size(), 1u);
    // rfind with a start position of 0 can match only at the beginning, so this tests that the
    // stored row starts with "S|".
    EXPECT_EQ(ScenarioTable()[0].rfind("S|", 0), 0u);
}

TEST_F(ScenarioMngtTest, EndCreationYesNamesTheSourceCaseAndKeepsTheWorkingCopy) {
    mngt->Load();
    const std::size_t row = Start("S");
    context.CaseConnection.Execute("INSERT INTO Region (RegionName) VALUES ('Edited')");
    prompt.QueueAnswer(MsgResult::Yes);
    mngt->EndCreation(row, Engine(0));
    EXPECT_EQ(Messages().back(), "The scenario is successfully created.");
    EXPECT_EQ(Regions(CaseDb("A")), 1);
    // The working copy still has no region: the edit went into the case, and the copy keeps the
    // state at the start.
    EXPECT_EQ(Regions(CopyPath()), 0);
    EXPECT_EQ(ReadText(ScenarioDir() + "/S.mdb"), "diff");
    EXPECT_EQ(mngt->Rows()[row].caseSource, "Created from [" + CaseFolder("A") + "]");
    EXPECT_NE(mngt->Rows()[row].createdDate, "Creating");
    // With result 0 no log is offered, so nothing may have been opened.
    EXPECT_TRUE(opened.empty());
}

TEST_F(ScenarioMngtTest, EndCreationThatBuildsNothingKeepsCreatingAndTheCase) {
    struct Case {
        const char* what;
        DiffEngineFn engine;
        const char* lastMessage;
    };
    // The engine tells its own failures and returns a result other than 0
    // or 1; an error of End Creation itself is shown alone and ends it.
    const Case cases[] = {
        {"schemas differ", Engine(2), "The scenario 'S' was not created; nothing was saved."},
        {"error in End Creation",
         [](const std::string&, const std::string&, const std::string&, const std::string&,
            const std::function<void(const std::string&)>&) -> int { throw std::runtime_error("table Bus failed"); },
         "table Bus failed"},
    };
    mngt->Load();
    const std::size_t row = Start("S");
    context.CaseConnection.Execute("INSERT INTO Region (RegionName) VALUES ('Edited')");
    for (const Case& c : cases) {
        // No would normally restore the case from the working copy. The region still counted below
        // shows that the restore waits until the scenario has been built.
        prompt.QueueAnswer(MsgResult::No);
        // The number is taken just before the command so that exactly two new boxes can be
        // demanded, whatever was shown earlier. The same row serves both rounds because a failed
        // attempt leaves it as it was.
        const std::size_t shown = Messages().size();
        mngt->EndCreation(row, c.engine);
        EXPECT_EQ(mngt->Rows()[row].createdDate, "Creating") << c.what;
        EXPECT_EQ(Regions(CaseDb("A")), 1) << c.what;
        EXPECT_TRUE(fs::exists(CopyPath())) << c.what;
        EXPECT_EQ(Messages().size(), shown + 2) << c.what;  // the question, then one box
        EXPECT_EQ(Messages().back(), c.lastMessage) << c.what;
    }
    // A recovery that fails ends the command after its error: the row stays
    // Creating and no success is told.
    mngt->SetCaseReopen([] { throw std::runtime_error("the case is locked"); }, [] {});
    prompt.QueueAnswer(MsgResult::No);
    mngt->EndCreation(row, Engine(0));
    EXPECT_EQ(Messages().back(), "the case is locked");
    EXPECT_EQ(mngt->Rows()[row].createdDate, "Creating");
    // The source is still the bare folder, so neither the date nor the source is rewritten before
    // the recovery has finished.
    EXPECT_EQ(mngt->Rows()[row].caseSource, CaseFolder("A"));
}

// End Creation's question comes with the normal pointer; the hourglass is
// on while the scenario is built and off again before the result is told,
// and after an error's box.
TEST_F(ScenarioMngtTest, EndCreationShowsTheHourglassOnlyWhileBuilding) {
    // order is the expected mix of message boxes and pointer changes, written as "box", "on" and
    // "off".
    struct Case {
        const char* what;
        DiffEngineFn engine;
        std::vector<MsgResult> answers;
        std::vector<std::string> order;
    };
    // Throws instead of returning a result, to take the path where End Creation reports the error
    // itself.
    const DiffEngineFn failing = [](const std::string&, const std::string&, const std::string&, const std::string&,
                                    const std::function<void(const std::string&)>&) -> int {
        throw std::runtime_error("table Bus failed");
    };
    // With results 0, 1 and 2 the pointer goes back before the closing box. A thrown error is the
    // other way round: its box comes first and "off" follows. Cancel ends after the question, so
    // the pointer is not touched. The second answer of "built with errors" declines the log.
    const Case cases[] = {
        {"built", Engine(0), {MsgResult::Yes}, {"box", "on", "off", "box"}},
        {"built with errors", Engine(1), {MsgResult::Yes, MsgResult::No}, {"box", "on", "off", "box"}},
        {"nothing built", Engine(2), {MsgResult::Yes}, {"box", "on", "off", "box"}},
        {"engine error", failing, {MsgResult::Yes}, {"box", "on", "box", "off"}},
        {"cancelled", Engine(0), {MsgResult::Cancel}, {"box"}},
    };
    for (const Case& c : cases) {
        // A row left at "Creating" by the round before would make the next start in the same case
        // be refused.
        mngt->Rows().clear();
        const std::size_t row = Start("S");
        std::vector<std::string> order;
        // Taken after Start, so the name prompt does not count as a box of End Creation.
        std::size_t boxes = Messages().size();
        // Adds a "box" for each message not yet counted. It runs before each pointer change and
        // once at the end, which puts boxes and changes into one true sequence although they are
        // recorded in different places.
        const auto seeBoxes = [&] {
            for (; boxes < Messages().size(); ++boxes) order.push_back("box");
        };
        // Set anew in each round because it holds references to that round's order and box
        // counter.
        mngt->hourglass = [&](bool on) {
            seeBoxes();
            order.push_back(on ? "on" : "off");
        };
        for (MsgResult answer : c.answers) prompt.QueueAnswer(answer);
        mngt->EndCreation(row, c.engine);
        seeBoxes();
        EXPECT_EQ(order, c.order) << c.what;
        // An answer left over would mean that an expected question was not asked.
        EXPECT_EQ(prompt.PendingAnswers(), 0u) << c.what;
        // Clears the scenario file so that each round starts without the result of the one before.
        fs::remove(ScenarioDir() + "/S.mdb");
    }
}

TEST_F(ScenarioMngtTest, EndCreationRefusesRowsOfOtherCases) {
    mngt->Load();
    const std::size_t row = Start("S");
    context.CasePath = CaseFolder("B");
    // The row belongs to case A while the current case is now B, so the command must stop before
    // the engine is called.
    mngt->EndCreation(row, Engine(0));
    EXPECT_EQ(Messages().back(),
              "The selected scenario is not consistent with current case.\r\nPlease locate the corresponding case.");
    // No value stands for no selected row, and it has a message of its own.
    mngt->EndCreation(std::nullopt, Engine(0));
    EXPECT_EQ(Messages().back(), "No scenario is selected.");
    EXPECT_TRUE(calls.empty());
}

TEST_F(ScenarioMngtTest, ExportListSkipsCreatingRowsAndImportListNeedsEveryFile) {
    MakeScenarioFile("one");
    // One finished row and one still being created: the first is to be exported, the second brings
    // up the question and is then left out.
    mngt->Rows() = {{"one", "1/1/2020", "Created from [x]", "u", "first"}, {"new", "Creating", CaseFolder("A"), "u", "N/A"}};
    prompt.QueueAnswer(MsgResult::Yes);
    const std::string list = CaseFolder("A") + "/list.csv";
    prompt.QueuePath(list);
    mngt->ExportList();
    EXPECT_EQ(Messages().back(),
              "There is a scenario still under creating.\r\nIf export, the creating scenario will be ignored.\r\n"
              "Continue export?.");
    // The third column holds the folder, not the file, so an import has to join it with the name
    // from the first column. Date and user of the row are not exported.
    EXPECT_EQ(ReadText(list), "Scenario Name,Source Information,Directory,Comment\r\none,Created from [x]," + ScenarioDir() +
                                  ",first\r\n");
    EXPECT_EQ(opened.back(), list);

    // A list naming a missing file imports nothing; the log names the file.
    mngt->Rows().clear();
    // The first line names a file that exists, the second one that does not. The list must stay
    // empty, so the good line is not taken over alone.
    WriteText(list, "Scenario Name,Source Information,Directory,Comment\r\none,src," + ScenarioDir() + ",c\r\nlost,src," +
                        ScenarioDir() + ",c\r\n");
    prompt.QueuePath(list);
    prompt.QueueAnswer(MsgResult::No);
    mngt->ImportList();
    EXPECT_TRUE(mngt->Rows().empty());
    EXPECT_NE(ReadText(CaseFolder("A") + "/Import_Log.txt")
                  .find("Error: scenario file 'lost.mdb' does not exist in directory '" + ScenarioDir() + "'."),
              std::string::npos);

    // A good list from another folder: copied in, listed with its source and comment.
    fs::create_directories(work + "/elsewhere");
    // The blanks belong to the file name. The list line below writes its name with the same
    // blanks, so the file is found, while the row and the copy are named "two".
    fs::copy_file(ScenarioDir() + "/one.mdb", work + "/elsewhere/ two .mdb");
    WriteText(list, "Scenario Name,Source Information,Directory,Comment\r\n two ,from there," + work +
                        "/elsewhere,a comment\r\n");
    prompt.QueuePath(list);
    mngt->ImportList();
    ASSERT_EQ(mngt->Rows().size(), 1u);
    EXPECT_EQ(mngt->Rows()[0].name, "two");
    EXPECT_EQ(mngt->Rows()[0].caseSource, "from there");
    EXPECT_EQ(mngt->Rows()[0].comment, "a comment");
    EXPECT_TRUE(fs::exists(ScenarioDir() + "/two.mdb"));
    EXPECT_EQ(Messages().back(), "Import is successfully completed.");
}

TEST_F(ScenarioMngtTest, ImportListLineWithoutDirectoryEndsTheImportWithItsError) {
    MakeScenarioFile("one");
    const std::string list = CaseFolder("A") + "/list.csv";
    // The three lines split into one, none and two usable fields. The empty line shows that blank
    // lines are not skipped.
    for (const std::string line : {"only-a-name", "", "name,source"}) {
        SCOPED_TRACE(line);
        WriteText(list, "Scenario Name,Source Information,Directory,Comment\r\none,src," + ScenarioDir() + ",c\r\n" +
                            line + "\r\n");
        // Counted before the command to prove that a single box appears. No answer is queued,
        // since this error ends the import without a question.
        const std::size_t before = Messages().size();
        prompt.QueuePath(list);
        mngt->ImportList();
        EXPECT_TRUE(mngt->Rows().empty());
        ASSERT_EQ(Messages().size(), before + 1);
        EXPECT_EQ(Messages().back(),
                  "ImportList: line 3 of '" + list + "' does not hold a name, a source and a directory.");
    }
}

// The file of a line is named by its first field as written; the row and
// the copy in the scenario folder by the trimmed name.
TEST_F(ScenarioMngtTest, ImportListLooksForTheFileAsTheLineWritesItsName) {
    MakeScenarioFile("one");
    fs::create_directories(work + "/elsewhere");
    const std::string list = CaseFolder("A") + "/list.csv";
    struct Case {
        const char* field;
        const char* file;
        bool imported;
    };
    // The search takes the field literally. A field " two " finds " two .mdb" but not "two.mdb",
    // and a field "two" does not find " two.mdb".
    const std::vector<Case> cases = {
        {"two", "two.mdb", true},
        {" two ", " two .mdb", true},
        {" two ", "two.mdb", false},
        {"two", " two.mdb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.field + "' " + c.file);
        // The folder is wiped so that it holds this round's file and no other; a file from an
        // earlier round could otherwise be found by a case meant to fail.
        fs::remove_all(work + "/elsewhere");
        fs::create_directories(work + "/elsewhere");
        // Removes the copy made by an earlier round, since its presence is what the check after
        // the import measures.
        fs::remove(ScenarioDir() + "/two.mdb");
        fs::copy_file(ScenarioDir() + "/one.mdb", work + "/elsewhere/" + c.file);
        mngt->Rows().clear();
        WriteText(list, std::string("Scenario Name,Source Information,Directory,Comment\r\n") + c.field + ",src," +
                            work + "/elsewhere,c\r\n");
        prompt.QueuePath(list);
        // Only a failed import ends with a question, so the answer is queued for those cases
        // alone.
        if (!c.imported) prompt.QueueAnswer(MsgResult::No);
        mngt->ImportList();
        EXPECT_EQ(fs::exists(ScenarioDir() + "/two.mdb"), c.imported);
        if (c.imported) {
            ASSERT_EQ(mngt->Rows().size(), 1u);
            EXPECT_EQ(mngt->Rows()[0].name, "two");
            EXPECT_EQ(Messages().back(), "Import is successfully completed.");
        } else {
            EXPECT_TRUE(mngt->Rows().empty());
            // The log gives the trimmed name, 'two.mdb', even for the field " two ", where the
            // file looked for had the blanks in its name.
            EXPECT_NE(ReadText(CaseFolder("A") + "/Import_Log.txt")
                          .find("Error: scenario file 'two.mdb' does not exist in directory '" + work + "/elsewhere'."),
                      std::string::npos);
        }
    }
}

// A list name becomes a file of the scenario folder: one that would leave it
// is an error of its line, and nothing of the list is imported.
TEST_F(ScenarioMngtTest, ImportListNameThatLeavesTheScenarioFolderIsRefused) {
    MakeScenarioFile("one");
    fs::create_directories(work + "/elsewhere/sub");
    // Placed one level above the folder the list will name. From elsewhere/sub the name "../evil"
    // leads to this existing file, so the refusal must come from the name and not from a missing
    // file.
    fs::copy_file(ScenarioDir() + "/one.mdb", work + "/elsewhere/evil.mdb");
    const std::string list = CaseFolder("A") + "/list.csv";
    // Both kinds of slash are tried, because a backslash separates folders on Windows too.
    for (const std::string name : {"../evil", "..\\evil"}) {
        SCOPED_TRACE(name);
        WriteText(list, "Scenario Name,Source Information,Directory,Comment\r\none,src," + ScenarioDir() + ",c\r\n" +
                            name + ",src," + work + "/elsewhere/sub,c\r\n");
        prompt.QueuePath(list);
        prompt.QueueAnswer(MsgResult::No);
        mngt->ImportList();
        EXPECT_TRUE(mngt->Rows().empty());
        EXPECT_NE(ReadText(CaseFolder("A") + "/Import_Log.txt").find("Error: line 3 of '" + list + "'"),
                  std::string::npos)
            << ReadText(CaseFolder("A") + "/Import_Log.txt");
    }
    // From the scenario folder the name would lead one level up, so this is where a copy would
    // have landed.
    EXPECT_FALSE(fs::exists(ProjectFolder() + "/evil.mdb"));
}

TEST_F(ScenarioMngtTest, ImportOneConvertsAnOldFileAndRefusesOthers) {
    const std::string old = work + "/Old.mdb";
    {
        db::Connection c(old, db::OpenMode::Create);
        // The oldest kind of information table: one row for each property, with a value and a
        // comment. Bus still has its plain name, without the underscore that the imported file is
        // to have.
        c.ExecuteScript(
            "CREATE TABLE Info (Key TEXT, Value TEXT, Comment TEXT);"
            "INSERT INTO Info VALUES ('Property', 'Peak', 'p'), ('Created Time', '2010-01-02', 't'), "
            "('Author', 'ann', 'x'), ('DB_A', 'c:\\a.mdb', 'ca'), ('DB_B', 'c:\\b.mdb', 'cb');"
            "CREATE TABLE Bus (BusID INTEGER, BusName TEXT, File_name TEXT);"
            "INSERT INTO Bus VALUES (7, 'North', 'A');");
    }
    // The bytes are read after the block has closed the connection, so the file is complete and
    // can be compared exactly later on.
    const std::string before = ReadText(old);
    prompt.QueuePath(old);
    mngt->ImportOne();
    ASSERT_EQ(mngt->Rows().size(), 1u);
    EXPECT_EQ(mngt->Rows()[0].name, "Old");
    EXPECT_EQ(mngt->Rows()[0].caseSource, "Import from [" + old + "]");
    EXPECT_EQ(context.CaseOpenMode, 3);
    EXPECT_EQ(ReadText(old), before);  // the chosen file is left alone
    {
        db::Connection c(ScenarioDir() + "/Old.mdb", db::OpenMode::ReadOnly);
        // The note joins name, value and comment: "DB_A: ", then c:\a.mdb, then an underscore and
        // ca.
        EXPECT_EQ(c.Scalar("SELECT Note1 FROM _Info_RevisionHistory WHERE ID = 1").AsText(), "DB_A: c:\\a.mdb_ca");
        // The change table is renamed from Bus to Bus_ with its rows kept.
        EXPECT_EQ(c.Scalar("SELECT BusName FROM Bus_").AsText(), "North");
    }
    // Listed already: refused.
    prompt.QueuePath(old);
    mngt->ImportOne();
    EXPECT_EQ(Messages().back(), "The given scenario name exists in the scenario list.\r\nPlease provide an unique one.");
    // No scenario database (not even SQLite): refused, nothing copied.
    WriteText(work + "/junk.mdb", "not a database");
    prompt.QueuePath(work + "/junk.mdb");
    // The check comes before the copying: the scenario folder must not have received the junk
    // file.
    mngt->ImportOne();
    EXPECT_EQ(Messages().back(), "The selected file is not a valid scenario.");
    EXPECT_FALSE(fs::exists(ScenarioDir() + "/junk.mdb"));
    EXPECT_EQ(mngt->Rows().size(), 1u);
    // An information table without rows: the conversion's plain OK box, no row.
    const std::string empty = work + "/Empty.mdb";
    {
        db::Connection c(empty, db::OpenMode::Create);
        // Tables and columns are as the import expects them, but the information table has no row.
        // The file therefore gets past the first check and fails later, in the conversion.
        c.ExecuteScript(
            "CREATE TABLE Info_RevisionHistory_Info (ID INTEGER, Property TEXT, CreatedTime TEXT, Author TEXT, "
            "DB_A TEXT, DB_B TEXT);"
            "CREATE TABLE Bus (BusID INTEGER, BusName TEXT, File_name TEXT);");
    }
    const std::string emptyBefore = ReadText(empty);
    prompt.QueuePath(empty);
    mngt->ImportOne();
    EXPECT_EQ(Messages().back(),
              "The structure of scenario file:" + ScenarioDir() + "/Empty.mdb is not correct. Please check!");
    EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::None);
    EXPECT_EQ(mngt->Rows().size(), 1u);
    // The copy stays in the scenario folder as it was chosen, without a row.
    EXPECT_EQ(ReadText(ScenarioDir() + "/Empty.mdb"), emptyBefore);
    // Nor may a half-converted file of this name be left beside it.
    EXPECT_FALSE(fs::exists(ScenarioDir() + "/Empty.mdb.import"));
    // Every Import One dialog is titled as the command's.
    for (const auto& shown : prompt.Shown())
        if (shown.kind == ShownPrompt::Kind::OpenFile) EXPECT_EQ(shown.text, "Scenario File Selection");
}

// A key-value information table imports as a row without date whose
// description names the creation time only when there is one; one without
// rows is refused with its message.
TEST_F(ScenarioMngtTest, ImportOneConvertsAKeyValueTableWithoutDate) {
    struct Case {
        const char* name;
        const char* created;
        const char* description;
    };
    // The time adds a second part to the description: "Peak_p" is value and comment of Property,
    // and " (2010-01-02)_t" follows from Created Time. Without a time the whole part is dropped,
    // the comment t included.
    const Case cases[] = {
        {"timed", "2010-01-02", "Peak_p (2010-01-02)_t"},
        {"untimed", "", "Peak_p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = work + "/" + c.name + ".mdb";
        {
            // The connection lives in its own block, so the file is closed before it is imported.
            db::Connection old(path, db::OpenMode::Create);
            old.ExecuteScript(std::string("CREATE TABLE Info (Key TEXT, Value TEXT, Comment TEXT);"
                                          "INSERT INTO Info VALUES ('Property', 'Peak', 'p'), ('Created Time', '") +
                              c.created +
                              "', 't'), ('Author', 'ann', 'x'), ('DB_A', 'a.mdb', 'ca'), ('DB_B', 'b.mdb', 'cb');"
                              "CREATE TABLE Bus (BusID INTEGER, BusName TEXT, File_name TEXT);");
        }
        prompt.QueuePath(path);
        mngt->ImportOne();
        db::Connection check(ScenarioDir() + "/" + c.name + ".mdb", db::OpenMode::ReadOnly);
        EXPECT_EQ(check.Scalar("SELECT Description FROM _Info_RevisionHistory WHERE ID = 1").AsText(), c.description);
        // The date stays NULL even for the file that has a creation time; the time appears in the
        // description only.
        EXPECT_TRUE(check.Scalar("SELECT Date FROM _Info_RevisionHistory WHERE ID = 1").IsNull());
        // Two columns are joined with a bar so that one query checks both. A NULL in either would
        // make the whole text NULL and fail the comparison.
        EXPECT_EQ(check.Scalar("SELECT Author || '|' || Note2 FROM _Info_RevisionHistory WHERE ID = 1").AsText(),
                  "ann_x|DB_B: b.mdb_cb");
    }
    EXPECT_EQ(mngt->Rows().size(), 2u);
    const std::string empty = work + "/EmptyInfo.mdb";
    {
        db::Connection old(empty, db::OpenMode::Create);
        old.ExecuteScript("CREATE TABLE Info (Key TEXT, Value TEXT, Comment TEXT);"
                          "CREATE TABLE Bus (BusID INTEGER, BusName TEXT, File_name TEXT);");
    }
    prompt.QueuePath(empty);
    mngt->ImportOne();
    // The wording differs from the message for an empty Info_RevisionHistory_Info in the test
    // before, which names the copied file.
    EXPECT_EQ(Messages().back(), "The structure of selected scenario file is not correct. Please check!");
    EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::None);
    EXPECT_EQ(mngt->Rows().size(), 2u);
}

// The single-record layouts of Info_RevisionHistory_Info and
// Info_RevisionHistory import as the current one; an Info that carries DB_A
// and the history layout of Info_RevisionHistory are listed as they are, with
// their change tables' plain names, for the upgrade at the next opening; a
// current file imports unchanged.
TEST_F(ScenarioMngtTest, ImportOneConvertsTheLayoutsItTakesAndLeavesTheRest) {
    // The two layouts under test. The single record is told by Property and CreatedTime, the
    // history by Date, Organization and Description; both carry DB_A and DB_B.
    const std::string single = "(ID INTEGER, Property TEXT, CreatedTime TEXT, Author TEXT, DB_A TEXT, DB_B TEXT)";
    const std::string history =
        "(ID INTEGER, Date TEXT, Author TEXT, Organization TEXT, Description TEXT, DB_A TEXT, DB_B TEXT)";
    const std::string singleRow = " VALUES (1, 'Peak', '2015-03-04', 'ann', 'a.mdb', 'b.mdb');";
    const std::string historyRow = " VALUES (1, '2011-01-01 00:00:00', 'ann', 'Org', 'first', 'a.mdb', 'b.mdb');";
    struct Case {
        const char* name;
        std::string script;
        const char* description;  // of the first information row once imported; null: left as it was
    };
    // Table name and layout together decide. Info_RevisionHistory is converted with the single
    // layout but left with the history layout, while Info with either layout is left.
    const Case cases[] = {
        {"infoInfoSingle", "CREATE TABLE Info_RevisionHistory_Info " + single +
                               "; INSERT INTO Info_RevisionHistory_Info" + singleRow,
         "Peak"},
        {"historySingle", "CREATE TABLE Info_RevisionHistory " + single + "; INSERT INTO Info_RevisionHistory" + singleRow,
         "Peak"},
        {"historyRecords", "CREATE TABLE Info_RevisionHistory " + history + "; INSERT INTO Info_RevisionHistory" +
                               historyRow,
         nullptr},
        {"infoSingle", "CREATE TABLE Info " + single + "; INSERT INTO Info" + singleRow, nullptr},
        {"infoRecords", "CREATE TABLE Info " + history + "; INSERT INTO Info" + historyRow, nullptr},
        {"current", "CREATE TABLE _Info_RevisionHistory (ID INTEGER PRIMARY KEY, Date TEXT, Author TEXT, "
                    "Organization TEXT, Description TEXT, Note1 TEXT, Note2 TEXT);"
                    "INSERT INTO _Info_RevisionHistory (ID, Author, Description) VALUES (0, 'ann', 'Scenario');",
         "Scenario"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = work + "/" + c.name + ".mdb";
        const bool current = std::string(c.name) == "current";
        {
            db::Connection old(path, db::OpenMode::Create);
            old.ExecuteScript(c.script);
            // A current file already has its change table under the name with the underscore; the
            // older ones have the plain name.
            old.ExecuteScript(current ? "CREATE TABLE Bus_ (BusID INTEGER, BusName TEXT, File_name TEXT);"
                                        "INSERT INTO Bus_ VALUES (7, 'North', 'A');"
                                      : "CREATE TABLE Bus (BusID INTEGER, BusName TEXT, File_name TEXT);"
                                        "INSERT INTO Bus VALUES (7, 'North', 'A');");
        }
        const std::string before = ReadText(path);
        prompt.QueuePath(path);
        mngt->ImportOne();
        // back() on an empty list is undefined, so an import that added no row has to stop the
        // test here.
        ASSERT_FALSE(mngt->Rows().empty());
        EXPECT_EQ(mngt->Rows().back().name, c.name);
        const std::string imported = ScenarioDir() + "/" + c.name + ".mdb";
        // A file that is already current or is left for later must equal its source byte for byte.
        // The checks of the converted form below would not hold for the files left for later, so
        // the round ends here.
        if (current || !c.description) {
            EXPECT_EQ(ReadText(imported), before);
            continue;
        }
        db::Connection check(imported, db::OpenMode::ReadOnly);
        // The lowest ID is taken because the conversion may number its rows as it likes; only the
        // first information row matters here.
        EXPECT_EQ(check.Scalar("SELECT Description FROM _Info_RevisionHistory ORDER BY ID LIMIT 1").AsText(),
                  c.description);
        EXPECT_EQ(check.Scalar("SELECT BusName FROM Bus_").AsText(), "North");
        // The old information table has to be gone, so that the file carries a single description
        // of itself.
        EXPECT_FALSE(db::TableExists(check, "Info_RevisionHistory_Info"));
        EXPECT_FALSE(db::TableExists(check, "Info_RevisionHistory"));
    }
    // Files left as they were are listed as well, so there is one row for each case.
    EXPECT_EQ(mngt->Rows().size(), std::size(cases));
    // What was left is converted by the upgrade of the next opening.
    EXPECT_EQ(context.CaseOpenMode, 3);
}

TEST_F(ScenarioMngtTest, RefreshKeepsListedFilesDropsTheRestAddsNewOnes) {
    MakeScenarioFile("kept");
    MakeScenarioFile("found");
    WriteText(ScenarioDir() + "/readme.txt", "no database");
    // The rows cover three situations: "kept" has a file, "gone" has none, and "new" is still
    // being created and has none either. The file "found" has no row.
    mngt->Rows() = {{"kept", "1/1/2020", "src", "u", "keep me"},
                    {"gone", "1/1/2020", "src", "u", ""},
                    {"new", "Creating", CaseFolder("A"), "u", "N/A"}};
    // A file that cannot be examined as a database ends the command with
    // its error and the list as it was.
    prompt.ClearShown();
    // The text file makes the scan fail. All three rows must remain, even "gone", so the list is
    // not changed before the whole folder has been examined.
    mngt->Refresh();
    EXPECT_EQ(mngt->Rows().size(), 3u);
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::Critical);
    fs::remove(ScenarioDir() + "/readme.txt");
    mngt->Refresh();
    // The row being created goes as well, since it has no file. The kept row keeps its own
    // comment, so it is not rebuilt from the file.
    ASSERT_EQ(mngt->Rows().size(), 2u);
    EXPECT_EQ(mngt->Rows()[0].comment, "keep me");
    EXPECT_EQ(mngt->Rows()[1].name, "found");
    EXPECT_EQ(mngt->Rows()[1].caseSource, "Refresh from scenario directory");
    // New files are added in name order without regard to case.
    MakeScenarioFile("b");
    MakeScenarioFile("C");
    MakeScenarioFile("a");
    mngt->Refresh();
    std::vector<std::string> names;
    for (const auto& r : mngt->Rows()) names.push_back(r.name);
    // New files go behind the rows already listed. Compared byte by byte, C would come before a
    // and b.
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "found", "a", "b", "C"}));
}

TEST_F(ScenarioMngtTest, DeleteRemovesFileAndRowWriteBackKeepsApostrophes) {
    MakeScenarioFile("x");
    mngt->Rows() = {{"x", "d", "s", "u", "c"}, {"O'Neil's", "d", "it's", "u", "don't"}};
    prompt.QueueAnswer(MsgResult::No);
    // No leaves both the file and the row, so index 0 is still "x" for the second attempt.
    mngt->Delete(0);
    EXPECT_TRUE(fs::exists(ScenarioDir() + "/x.mdb"));
    prompt.QueueAnswer(MsgResult::Yes);
    mngt->Delete(0);
    EXPECT_FALSE(fs::exists(ScenarioDir() + "/x.mdb"));
    mngt->WriteBack();
    // The stored texts must equal the rows exactly, with the apostrophes neither doubled nor lost.
    // The deleted row is gone from the table too.
    EXPECT_EQ(ScenarioTable(), (std::vector<std::string>{"O'Neil's|d|it's|u|don't"}));
    mngt->Load();
    // Loading replaces the rows in memory; adding to them would give two.
    EXPECT_EQ(mngt->Rows().size(), 1u);
}

// The scenario list (project database) and the change list (case database)
// are written back whole or not at all: a row the database refuses leaves
// the stored list as it was.
TEST_F(ScenarioMngtTest, AFailedWriteBackKeepsTheStoredList) {
    TrackChange track(context, prompt);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> write;  // writes "kept" and the given name
        std::function<std::vector<std::string>()> stored;
        std::function<void(const std::string&)> refuse;  // runs the trigger's SQL on the list's database
    };
    // A connection of its own to the project database, through which the trigger for the scenario
    // list is set and dropped.
    db::Connection project(ProjectFolder() + "/" + kProjectDBName);
    const Case cases[] = {
        {"scenario list",
         [&](const std::string& name) {
             mngt->Rows() = {{"kept", "d", "s", "u", "c"}, {name, "d", "s", "u", "c"}};
             mngt->WriteBack();
         },
         [&] { return ScenarioTable(); }, [&](const std::string& sql) { project.ExecuteScript(sql); }},
        {"change list",
         [&](const std::string& name) {
             track.Rows() = {{"kept", "1/1/2020", "1/2/2020", "u", "N/A", "N/A", ""},
                             {name, "1/1/2020", "1/2/2020", "u", "N/A", "N/A", ""}};
             track.WriteBack();
         },
         [&] {
             // A second TrackChange reads the list back from the database; track itself would only
             // show the rows just put into it.
             TrackChange again(context, prompt);
             again.Load();
             std::vector<std::string> names;
             for (const auto& r : again.Rows()) names.push_back(r.name);
             return names;
         },
         [&](const std::string& sql) { context.CaseConnection.ExecuteScript(sql); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stores a good list of two rows first, which the refused attempt must leave in place.
        c.write("first");
        const std::vector<std::string> before = c.stored();
        ASSERT_EQ(before.size(), 2u);
        const std::string table = std::string(c.what) == "scenario list" ? "Scenario" : "TrackChange";
        // The refused row is the second one, so "kept" has already been inserted when the trigger
        // fires. RAISE(ABORT) undoes just the failing statement, so the write-back itself has to
        // roll back the earlier delete and insert.
        c.refuse("CREATE TRIGGER refuse BEFORE INSERT ON " + table +
                 " WHEN NEW.Name = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        // The error has to reach the caller and not be swallowed by the write-back.
        EXPECT_THROW(c.write("refused"), std::exception);
        EXPECT_EQ(c.stored(), before);
        c.refuse("DROP TRIGGER refuse;");
    }
}

TEST_F(ScenarioMngtTest, SortAlternatesWhateverTheColumn) {
    mngt->Rows() = {{"b", "2", "", "", ""}, {"a", "3", "", "", ""}, {"c", "1", "", "", ""}};
    mngt->Sort(0);
    EXPECT_EQ(mngt->Rows()[0].name, "a");
    // The second call sorts descending although the column is new: the direction follows the
    // number of calls, not the column. The third call is ascending again and gives "1".
    mngt->Sort(1);
    EXPECT_EQ(mngt->Rows()[0].createdDate, "3");
    mngt->Sort(1);
    EXPECT_EQ(mngt->Rows()[0].createdDate, "1");
    // Texts compare without regard to letter case (the fourth click sorts
    // descending).
    mngt->Rows() = {{"b", "", "", "", ""}, {"C", "", "", "", ""}, {"A", "", "", "", ""}};
    // Replacing the rows does not reset the direction, so this fourth call sorts descending. With
    // regard to case the result would be b, C, A, because capitals come before small letters in
    // byte order.
    mngt->Sort(0);
    std::vector<std::string> names;
    for (const auto& r : mngt->Rows()) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"C", "b", "A"}));
}

}  // namespace
}  // namespace tq::app::testing
