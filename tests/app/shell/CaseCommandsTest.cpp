// Case creation, the real-time companion case, the case definition and the
// command-line mode.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <tuple>

#include <gtest/gtest.h>

#include "CaseHeldElsewhere.h"
#include "ShellFixture.h"
#include "TestFiles.h"
#include "app/core/shell/CaseDefinition.h"
#include "app/core/shell/CaseNew.h"
#include "app/core/shell/CommandLine.h"
#include "app/core/shell/CreateRT.h"
#include "app/core/shell/Module1.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;
using namespace tq::app;
using namespace tq::app::testing;
using tq::db::Connection;

// Drives the case commands end to end on real folders and SQL databases: creating a case, deriving
// a real-time case from a day-ahead one, rebuilding a case from its definition, and running
// without a window. Tests that need the window call OpenProject first, because Input takes its
// project key from the tree node that step puts in place. Answers and paths are queued on the
// scripted prompt just before the command that asks for them. Outcomes are then read back from the
// messages shown, the files on disk, and the case, project and system databases.
class CaseCommandsTest : public ShellFixture {
protected:
    // P1 is registered before InitTreeView, so that the tree holds its node by the time of the
    // click. The tests also rely on C1 being a real case in P1, with a folder and database they
    // can copy from and change.
    void OpenProject() {
        StartWindow();
        RegisterProject("P1", {"C1"});
        window->InitTreeView();
        Click({"Default", "P1"});
    }
    // Sets only what a brand-new case needs. The node lookup requires OpenProject to have run. The
    // reference folder, description and copy flags keep their defaults, and a test that needs them
    // sets them on the returned value.
    CaseNewInput Input(const std::string& name) {
        CaseNewInput in;
        in.name = name;
        in.creator = "me";
        in.projectKey = Node({"Default", "P1"})->key;
        return in;
    }
    // Works through a connection of its own that closes on return, so the value is in the database
    // before the next command reads it. The row must already exist: an UPDATE whose WHERE matches
    // no row changes nothing and raises no error.
    void SetParameter(const std::string& caseFolder, const std::string& name, const std::string& value) {
        Connection c(caseFolder + "/" + kCaseDBName);
        c.Execute("UPDATE SimulationControl SET Value = ?1 WHERE Name = ?2", {value, name});
    }
    // Looks the row up by ParameterID, whereas SetParameter goes by Name. The value comes back as
    // text, so numbers are compared as strings such as "1".
    std::string Parameter(const std::string& caseFolder, int id) {
        Connection c(caseFolder + "/" + kCaseDBName);
        return c.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = ?1", {id}).AsText();
    }
};

TEST_F(CaseCommandsTest, BrandNewCase) {
    OpenProject();
    bool unloaded = false;
    // P1 already holds C1, and the new name differs from it only in letter case, so names are
    // compared without regard to case even where the file system would keep both.
    EXPECT_FALSE(CreateCase(*window, Input("c1"), [&] { unloaded = true; }));
    EXPECT_FALSE(unloaded);  // a refusal leaves the form open
    EXPECT_EQ(Messages().back(),
              "A case with specified name already exists in the project directory! \r\n(You may check this fact by "
              "using the file explorer). Please use another name!\r\n");
    // This Yes is for the creation without a reference; the creations from a reference folder in
    // the next test queue no answer.
    prompt.QueueAnswer(MsgResult::Yes);
    // The form is unloaded once the case is registered, before the case is
    // selected and opened.
    std::string openAtUnload = "(form not unloaded)";
    // Records which case is open at the moment of the callback. The starting text doubles as proof
    // of the call: it survives only if the callback never runs, and "Fresh" would mean that it ran
    // after the case was opened.
    const auto unload = [&] { openAtUnload = context.CaseName; };
    ASSERT_TRUE(CreateCase(*window, Input("Fresh"), unload)) << ::testing::PrintToString(Messages());
    EXPECT_NE(openAtUnload, "Fresh");
    EXPECT_NE(openAtUnload, "(form not unloaded)");
    const std::string folder = work + "/P1/Fresh";
    EXPECT_EQ(context.CaseName, "Fresh");
    EXPECT_TRUE(window->CaseIsOpen());
    Connection c(folder + "/" + kCaseDBName);
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM _Info_RevisionHistory").AsInt64(), 1);
    // Input gave no description, so the single history row carries the case name instead.
    EXPECT_EQ(c.Scalar("SELECT Description FROM _Info_RevisionHistory").AsText(), "Fresh");
    // With no reference and no scenarios there is nothing to define the case by, so both the
    // definition and the scenario history start empty.
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM _Info_CaseDefinition").AsInt64(), 0);
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM ScenarioHistory").AsInt64(), 0);
    Connection p(work + "/P1/" + kProjectDBName);
    // A case that has not been simulated gets this fixed date rather than a null. The project
    // database and the system database each keep a row for the case, and the two must agree.
    EXPECT_EQ(p.Scalar("SELECT DateOfLastSimulation FROM Cases WHERE CaseName = 'Fresh'").AsText(), "1900-01-01 00:00:00");
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT DateOfLastSimulation FROM Cases WHERE CaseName = 'Fresh'").AsText(),
              "1900-01-01 00:00:00");
    EXPECT_EQ(window->Status().text[1], "Fresh");
}

TEST_F(CaseCommandsTest, CaseFromAReferenceCopiesTheChosenGroups) {
    OpenProject();
    // The closing "/" matters: the database name is put straight after this text, and the refusals
    // at the end of this test depend on that.
    const std::string ref = work + "/P1/C1/";
    for (const char* f : {"Load_A_2010.dat", "notes.txt", "TQStatus.txt", "SimulationControl.txt", "GSF.bin",
                          "GSF.bin.key", "BaseFlow.bin", "BaseFlow.bin.key", "HourlyBus_2010.bin"})
        WriteFile(ref + f, "x");
    CaseNewInput in = Input("FromRef");
    in.referenceFolder = ref;
    // With every copy flag off, only the .dat file and the case database qualify. The text files,
    // the status file, and the input and result binaries each need a flag.
    std::vector<std::string> files = ReferenceFilesToCopy(ref, in);
    EXPECT_EQ(files, (std::vector<std::string>{"Load_A_2010.dat", kCaseDBName}));
    in.copyText = true;
    files = ReferenceFilesToCopy(ref, in);
    // The status file is held back although the text files are wanted. A status of 0 beside
    // SimulationControl.txt is what makes a case count as successfully run, and the results are
    // not being copied here.
    EXPECT_EQ(std::count(files.begin(), files.end(), "TQStatus.txt"), 0);
    EXPECT_EQ(std::count(files.begin(), files.end(), "SimulationControl.txt"), 1);
    in.copyInputBinaries = true;
    in.copyOutputBinaries = true;
    files = ReferenceFilesToCopy(ref, in);
    // The input binaries come with the fingerprint files the engine needs
    // to take them.
    const auto at = [&files](const char* f) { return std::find(files.begin(), files.end(), f) - files.begin(); };
    // The lambda gives files.size() for a missing name. If both names were missing, this would
    // compare size with size + 1 and fail.
    EXPECT_EQ(at("GSF.bin.key"), at("GSF.bin") + 1);
    EXPECT_EQ(at("BaseFlow.bin.key"), at("BaseFlow.bin") + 1);
    // Closes a gap in the check above: if BaseFlow.bin were last in the list and its key missing,
    // at(key) and at(bin) + 1 would both equal files.size() and the comparison would pass.
    EXPECT_LT(at("BaseFlow.bin.key"), static_cast<long>(files.size()));
    // Text files and result files are both chosen now, which is the one combination tried here
    // that brings the status file along.
    EXPECT_EQ(std::count(files.begin(), files.end(), "TQStatus.txt"), 1);
    // The result files without the text files bring no status file.
    in.copyText = false;
    files = ReferenceFilesToCopy(ref, in);
    EXPECT_EQ(std::count(files.begin(), files.end(), "HourlyBus_2010.bin"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), "TQStatus.txt"), 0);

    // Back to the default group, so that the folder made by CreateCase can be compared with the
    // first list above.
    in.copyText = in.copyInputBinaries = in.copyOutputBinaries = false;
    in.description = "from C1";
    ASSERT_TRUE(CreateCase(*window, in)) << ::testing::PrintToString(Messages());
    std::vector<std::string> copied;
    // Files ending in .users are no part of the copy and are left out. The iterator gives entries
    // in no fixed order, so the names are sorted before the comparison.
    for (const auto& e : fs::directory_iterator(work + "/P1/FromRef"))
        if (e.path().extension() != ".users") copied.push_back(e.path().filename().string());
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"Load_A_2010.dat", kCaseDBName}));
    Connection c(work + "/P1/FromRef/" + kCaseDBName);
    // The definition stores the full path of the reference database, not the folder that was
    // typed.
    EXPECT_EQ(c.Scalar("SELECT Value FROM _Info_CaseDefinition").AsText(), ref + kCaseDBName);
    EXPECT_EQ(c.Scalar("SELECT Comment FROM ScenarioHistory").AsText(), "Reference Case");
    // The reference is the folder as typed (blanks trimmed) followed by the
    // database's name, found in any letter case; a folder typed without its
    // closing "/", the database's own path or a path that names no case
    // database is refused.
    fs::create_directories(work + "/P1/Low");
    // The folder Low holds the database under a lower-case name only, so finding it takes a search
    // that ignores letter case and not a plain path lookup.
    fs::copy_file(ref + kCaseDBName, work + "/P1/Low/tq case template.mdb");
    WriteFile(work + "/P1/Low/Load_A_2010.dat", "x");
    // The first entry has two blanks on either side of a valid folder; the second points at the
    // lower-case copy.
    const std::vector<std::pair<std::string, std::string>> taken = {{"Trailing", "  " + ref + "  "},
                                                                    {"LowerCase", work + "/P1/Low/"}};
    for (const auto& [name, typed] : taken) {
        SCOPED_TRACE(typed);
        in.name = name;
        in.referenceFolder = typed;
        ASSERT_TRUE(CreateCase(*window, in)) << ::testing::PrintToString(Messages());
        // The data file can only have come from the reference folder, so its presence shows that
        // the typed text led to the right place.
        EXPECT_TRUE(fs::exists(work + "/P1/" + name + "/Load_A_2010.dat"));
        EXPECT_EQ(context.CaseName, name);
    }
    Connection trailing(work + "/P1/Trailing/" + kCaseDBName);
    // The blanks are gone from the stored path too: "  .../C1/  " is recorded as .../C1/ followed
    // by the database name, here and in the scenario history.
    EXPECT_EQ(trailing.Scalar("SELECT Value FROM _Info_CaseDefinition").AsText(), ref + kCaseDBName);
    EXPECT_EQ(trailing.Scalar("SELECT Name FROM ScenarioHistory").AsText(), ref + kCaseDBName);
    // Since the name is appended as it stands, .../P1/C1 becomes .../P1/C1TQ Case Template.mdb,
    // which does not exist. The database's own path fails likewise, with the name appended twice.
    for (const std::string& typed : {work + "/P1/C1", ref + kCaseDBName, ref + "notes.txt", work + "/P1/Nowhere",
                                     work + "/P1/Nowhere/"}) {
        SCOPED_TRACE(typed);
        // The same name serves all five refusals, so a folder left behind by any one of them would
        // be caught by the check that follows it.
        in.name = "Refused";
        in.referenceFolder = typed;
        EXPECT_FALSE(CreateCase(*window, in));
        EXPECT_EQ(Messages().back(), "Please make sure that the selected reference case does exist!");
        EXPECT_FALSE(fs::exists(work + "/P1/Refused"));
    }
}

TEST_F(CaseCommandsTest, RealTimeCompanionCase) {
    OpenProject();
    CreateRTDialog dialog(*window);
    ASSERT_TRUE(dialog.Init());
    // The day-ahead list offers existing cases only. The real-time list adds the proposed name
    // RTCase, which is not on disk yet, and preselects it at index 1.
    EXPECT_EQ(dialog.DayAheadCases(), (std::vector<std::string>{"C1"}));
    EXPECT_EQ(dialog.RealTimeCases(), (std::vector<std::string>{"C1", "RTCase"}));
    EXPECT_EQ(dialog.RealTimeSelection(), 1);

    const std::string da = work + "/P1/C1";
    // C1 has no status file at this point, and this is reported before its market type is looked
    // at.
    EXPECT_FALSE(dialog.Create("C1", "RTCase"));
    EXPECT_EQ(Messages().back(), "The day-ahead case: C1 is not a successfully run case!");
    // Both files are needed for C1 to count as successfully run: a status holding the 32-bit
    // integer 0, and a SimulationControl.txt beside it.
    WriteFile(da + "/TQStatus.txt", Int32Bytes(0));
    WriteFile(da + "/SimulationControl.txt", "\"Monte Carlo Simulation\" 0\r\n");
    // The two dates decide the name of the commitment file that the command looks for further
    // down.
    SetParameter(da, "Simulation Start Date", "3/1/2015");
    SetParameter(da, "Simulation End Date", "12/31/2015");
    // Only market type 1 marks a day-ahead case; the values on either side of it are refused with
    // the same message.
    for (const char* market : {"0", "2"}) {
        SetParameter(da, "Market Type Selection", market);
        EXPECT_FALSE(dialog.Create("C1", "RTCase"));
        EXPECT_EQ(Messages().back(), "Case - C1 is not a day-ahead case!");
    }
    EXPECT_FALSE(dialog.Create("C1", "c1"));
    EXPECT_FALSE(fs::exists(work + "/P1/RTCase"));
    // With the run successful and the market type right, the commitment file is the one thing C1
    // still lacks.
    SetParameter(da, "Market Type Selection", "1");
    // Without the commitment file nothing is made.
    EXPECT_FALSE(dialog.Create("C1", "RTCase"));
    EXPECT_FALSE(fs::exists(work + "/P1/RTCase"));
    // The name is built as day-month-year without leading zeros, from dates written
    // month/day/year: 3/1/2015 becomes 1-3-2015 and 12/31/2015 becomes 31-12-2015.
    EXPECT_EQ(CommitmentFileName("3/1/2015", "12/31/2015"), "UC_1-3-2015_31-12-2015.SAV");
    WriteFile(da + "/UC_1-3-2015_31-12-2015.SAV", "commitment");
    WriteFile(da + "/Load_A_2015.dat", "load");
    ASSERT_TRUE(dialog.Create("C1", "RTCase")) << ::testing::PrintToString(Messages());
    const std::string rt = work + "/P1/RTCase";
    // The content is compared as well as the name, so an empty file created under the right name
    // would not pass.
    EXPECT_EQ(ReadWholeFile(rt + "/UC_1-3-2015_31-12-2015.SAV"), "commitment");
    EXPECT_TRUE(fs::exists(rt + "/Load_A_2015.dat"));
    EXPECT_EQ(Parameter(rt, 72), "1");
    EXPECT_EQ(Parameter(rt, 16), "2");
    // The parameter holds the bare file name without a folder, which fits a file lying in the
    // case's own folder.
    EXPECT_EQ(Parameter(rt, 78), "UC_1-3-2015_31-12-2015.SAV");
    // The command writes to its source as well: the day-ahead case's database holds the file name
    // too, although the test never set it there.
    EXPECT_EQ(Parameter(da, 78), "UC_1-3-2015_31-12-2015.SAV");
    EXPECT_EQ(context.CaseName, "RTCase");
    EXPECT_EQ(Messages().back(), "The real-time case: RTCase is created successfully!");
    Connection p(work + "/P1/" + kProjectDBName);
    // The author is the fixed text "TQ"; the dialog takes only the two case names.
    EXPECT_EQ(p.Scalar("SELECT Author FROM Cases WHERE CaseName = 'RTCase'").AsText(), "TQ");

    // A definition naming scenarios is refused while no scenario engine is there.
    { Connection c(da + "/" + kCaseDBName);
      // The inner block closes this connection before the dialog opens the same database.
      c.Execute("INSERT INTO _Info_CaseDefinition (Type, Value) VALUES ('Scenario', 'S1')"); }
    EXPECT_FALSE(dialog.Create("C1", "RT2"));
    // The refusal comes before anything is made, so no half-built RT2 folder is left behind.
    EXPECT_FALSE(fs::exists(work + "/P1/RT2"));
}

TEST_F(CaseCommandsTest, CaseDefinitionRoundTripAndCreate) {
    OpenProject();
    // The form works on the open case, so C1 has to be opened before Load.
    Click({"Default", "P1", "C1"});
    CaseDefinitionForm form(*window);
    form.Load();
    EXPECT_EQ(form.ReferencePath(), "");
    // Create copies the reference into the current case, so a case cannot serve as its own
    // reference.
    EXPECT_FALSE(form.SetReference(work + "/P1/C1/" + kCaseDBName));
    EXPECT_EQ(Messages().back(), "The reference case cannot be current case self.");
    // The reference lies in a different project, so that the case and project names shown by the
    // form can be told apart from the current ones.
    const std::string refFolder = MakeCaseFolder(MakeProjectFolder("Other"), "Base");
    // "Edit" offers the case database's name in the case folder; picking an
    // existing database asks nothing about replacing it.
    prompt.QueuePath(refFolder + "/" + kCaseDBName);
    ASSERT_TRUE(form.EditReference());
    EXPECT_EQ(LastDialog().kind, ShownPrompt::Kind::PickFile);
    EXPECT_EQ(LastDialog().title, "");
    EXPECT_EQ(LastDialog().folder, work + "/P1/C1");
    EXPECT_EQ(LastDialog().proposedName, kCaseDBName);
    EXPECT_EQ(prompt.PendingAnswers(), 0u);
    ASSERT_TRUE(form.SetReference(refFolder + "/" + kCaseDBName));
    // Both names come from the path: in .../Other/Base/TQ Case Template.mdb the last folder is the
    // case and the one above it the project.
    EXPECT_EQ(form.ReferenceCase(), "Base");
    EXPECT_EQ(form.ReferenceProject(), "Other");
    // Scenarios are .mdb files in the project's Scenario folder and are named without the
    // extension. Empty files are enough, because applyScenario is replaced below and does not open
    // them.
    fs::create_directories(work + "/P1/Scenario");
    for (const char* s : {"A", "B"}) WriteFile(work + "/P1/Scenario/" + std::string(s) + ".mdb", "");
    // Stands in for the selection dialog: it fills the list and returns true, as if the user had
    // accepted.
    openers.services.selectScenarios = [](std::vector<std::string>& s) {
        s = {"A", "B"};
        return true;
    };
    form.EditScenarios();
    EXPECT_EQ(form.Scenarios(), (std::vector<std::string>{"A", "B"}));

    // Export, then import gives the same definition.
    const std::string csv = (root / "Case_Definition.csv").string();
    form.ExportFile(csv);
    // The exported layout is fixed: a header, the reference row, then the scenarios in their
    // order, each line ending in CR LF.
    EXPECT_EQ(ReadWholeFile(csv), "Type, Name\r\nReference," + refFolder + "/" + kCaseDBName + "\r\nScenario,A\r\nScenario,B\r\n");
    CaseDefinitionForm again(*window);
    prompt.QueuePath(csv);
    again.Import();
    EXPECT_EQ(LastDialog().folder, work + "/P1/Scenario");
    EXPECT_EQ(LastDialog().proposedName, "Case_Definition.csv");
    EXPECT_EQ(Messages().back(), "The case definition file has been imported successfully!");
    EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::None);
    // The same file has already been read by Import above. Ending up with A, B and not A, B, A, B
    // shows that an import replaces the definition instead of adding to it.
    ASSERT_TRUE(again.ImportFile(csv));
    EXPECT_EQ(again.ReferencePath(), form.ReferencePath());
    EXPECT_EQ(again.Scenarios(), form.Scenarios());
    // Two reference lines: refused, nothing changed.
    WriteFile(csv, "Type, Name\r\nReference," + refFolder + "/" + kCaseDBName + "\r\nreference," + refFolder + "/" +
                       kCaseDBName + "\r\n# comment\r\n");
    // The second line is typed "reference" in lower case and still counts as a reference, so the
    // type is matched in any letter case.
    EXPECT_FALSE(again.ImportFile(csv));
    EXPECT_EQ(Messages().back(), "No more than one reference case cannot be specified.");
    // The refused file lists no scenarios. Keeping A and B shows that the file is checked before
    // the form is changed.
    EXPECT_EQ(again.Scenarios(), (std::vector<std::string>{"A", "B"}));

    // Create applies A then B; the form reopens them as B, A.
    std::vector<std::string> applied;
    // Records the stem of each path in the order of the calls. The returned number is the
    // scenario's error count, 0 for a clean run.
    openers.services.applyScenario = [&](const std::string&, const std::string& scenario, std::ostream& log) {
        applied.push_back(fs::path(scenario).stem().string());
        log << "Apply scenario " << scenario << "\r\n";
        return 0L;
    };
    // The status line follows the work, and "Close" is off while it runs.
    std::vector<std::string> statuses;
    bool closeOffThroughout = true;
    // The callback can fire several times with the same text, so only changes are kept. Close is
    // sampled at the status for scenario B, in the middle of the work.
    form.statusChanged = [&] {
        if (statuses.empty() || statuses.back() != form.StatusText()) statuses.push_back(form.StatusText());
        if (form.StatusText() == "Processing scenario: B ......" && form.CloseEnabled()) closeOffThroughout = false;
    };
    prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(form.Create()) << ::testing::PrintToString(Messages());
    EXPECT_EQ(applied, (std::vector<std::string>{"A", "B"}));
    // The empty entries belong to the sequence: the text is blank at the first call, and is
    // cleared again between the last scenario and the database check.
    EXPECT_EQ(statuses, (std::vector<std::string>{"", "Copying reference case ......", "Processing scenario: A ......",
                                                  "Processing scenario: B ......", "",
                                                  "Running database check for the created case...",
                                                  "Case definition has been completed."}));
    EXPECT_TRUE(closeOffThroughout);
    EXPECT_TRUE(form.CloseEnabled());
    EXPECT_EQ(Messages().back(), "The case has been created successfully.");
    // A new form shares nothing with the first but the window, so what Load shows is what Create
    // stored in the case.
    CaseDefinitionForm reopened(*window);
    reopened.Load();
    EXPECT_EQ(reopened.Scenarios(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(reopened.ReferencePath(), refFolder + "/" + kCaseDBName);
    // The log's sentence ends in "!" where the message box ends in ".", so the two texts cannot be
    // swapped in a search.
    EXPECT_NE(ReadWholeFile(work + "/P1/C1/CaseMngt_Log.txt").find("The case has been created successfully!"),
              std::string::npos);

    // A scenario with errors does not stop "Create"; the count is told in a
    // plain box.
    openers.services.applyScenario = [&](const std::string&, const std::string& scenario, std::ostream&) {
        // B reports three errors, yet the message below says 1: it counts the scenarios that had
        // errors, not the errors themselves.
        return fs::path(scenario).stem() == "B" ? 3L : 0L;
    };
    prompt.QueueAnswer(MsgResult::Yes);
    ASSERT_TRUE(reopened.Create());
    EXPECT_EQ(prompt.Shown().back().text, "Errors (count: 1) have been found when scenarios are applied. Please refer "
                                          "to the CaseMngt_Log.txt log file for details.");
    EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::None);

    // A missing scenario database: nothing deleted.
    fs::remove(work + "/P1/Scenario/A.mdb");
    WriteFile(work + "/P1/C1/marker.dat", "keep");
    prompt.QueueAnswer(MsgResult::Yes);
    EXPECT_FALSE(reopened.Create());
    // Missing scenarios are listed by path without the .mdb extension, one to a line. B's file is
    // still there, so only A is named.
    EXPECT_EQ(Messages().back(), "The following scenarios cannot be found. Case cannot be created.\r\n" + work +
                                     "/P1/Scenario/A\r\n");
    // The scenarios are looked up before the rebuild starts, which is why the current database is
    // still in place after the refusal.
    EXPECT_TRUE(fs::exists(work + "/P1/C1/" + kCaseDBName));
    // No to the confirmation leaves Close enabled.
    prompt.QueueAnswer(MsgResult::No);
    EXPECT_FALSE(reopened.Create());
    EXPECT_TRUE(reopened.CloseEnabled());
}

TEST_F(CaseCommandsTest, CommandLineMode) {
    struct Case { std::vector<std::string> args; bool mode; };
    // Arguments that come to nothing but blanks and quotation marks do not count as a command
    // line; the last entry, with a quoted path and a mode, does.
    for (const Case& c : {Case{{}, false}, Case{{"  "}, false}, Case{{"\"\"", " "}, false},
                          Case{{"\"/s/p/c1/TQ Case Template.mdb\",1,MyExport.rec"}, true}})
        EXPECT_EQ(IsCommandLineMode(JoinCommandLine(c.args)), c.mode);
    // The program's arguments, split by the shell, joined again.
    ParsedCommandLine parsed = ParseCommandLine(JoinCommandLine({"\"/s/p/c1/TQ", "Case", "Template.mdb\",1,MyExport.rec"}));
    EXPECT_EQ(parsed.caseFolder, "/s/p/c1");
    EXPECT_EQ(parsed.mode, "1");
    EXPECT_EQ(parsed.argument, "MyExport.rec");

    const std::string caseFolder = MakeCaseFolder(MakeProjectFolder("P"), "c1");
    std::vector<std::string> replayed;
    ReplayOutcome outcome;
    // Holds outcome by reference, so each assignment to it below decides what the next run gets
    // back. Folder and file are joined without a separator, so the slash between them has to come
    // from the caller.
    openers.services.runAutomaticOutput = [&](const std::string& folder, const std::string& file, bool bySimulation,
                                              bool unattended) {
        replayed.push_back(folder + file);
        EXPECT_FALSE(bySimulation);
        EXPECT_TRUE(unattended);  // no window: boxes become log lines
        return outcome;
    };
    std::string err;
    EXPECT_EQ(RunCommandLine(context, prompt, openers.services, "\"" + caseFolder + "/TQ Case Template.mdb\",1,MyExport.rec", err), 0) << err;
    // The quotation marks are optional here. MyExport.rec is taken from the case folder, while
    // /m/Daily.rec is a full path and is used as it stands.
    EXPECT_EQ(RunCommandLine(context, prompt, openers.services, caseFolder + "/TQ Case Template.mdb,1,/m/Daily.rec", err), 0);
    EXPECT_EQ(replayed, (std::vector<std::string>{caseFolder + "/MyExport.rec", "/m/Daily.rec"}));
    // Notes in the log still exit 0; an early end exits 1 with its error.
    outcome = ReplayOutcome{ReplayOutcome::Noted, false, {}, {}};
    EXPECT_EQ(RunCommandLine(context, prompt, openers.services, caseFolder + "/TQ Case Template.mdb,1,a.rec", err), 0);
    outcome = ReplayOutcome{ReplayOutcome::EndedEarly, false, "a.rec, Line 2 (@Year): bad", {}};
    // Unlike Noted with no blocks counted, EndedEarly gives exit code 1, and the outcome's error
    // text must reach the caller through err.
    EXPECT_EQ(RunCommandLine(context, prompt, openers.services, caseFolder + "/TQ Case Template.mdb,1,a.rec", err), 1);
    EXPECT_NE(err.find("a.rec, Line 2 (@Year): bad"), std::string::npos) << err;
    // A block whose step failed ends the replay; the error names its log line.
    outcome = ReplayOutcome{ReplayOutcome::EndedEarly, false, "broken", caseFolder + "/OutputRecording_Log.txt", 0, 1,
                            {"Output for BUS failed: broken"}};
    EXPECT_EQ(RunCommandLine(context, prompt, openers.services, caseFolder + "/TQ Case Template.mdb,1,a.rec", err), 1);
    // The search text spans a line break, which pins the order: first the reason the replay ended,
    // then the log line of the failed block.
    EXPECT_NE(err.find("ended early: broken\nOutput for BUS failed: broken"), std::string::npos) << err;
    // A block skipped for its output or a block that failed (the others ran)
    // exits 1 naming the log and what each such block's log line says.
    for (const auto& [skipped, failed, text] :
         {std::tuple{1, 0, "skipped 1 block(s) and 0 block(s) failed"}, std::tuple{0, 2, "skipped 0 block(s) and 2"}}) {
        // The kind is Noted, which gave exit code 0 above. Here a skipped or failed count above
        // zero is enough to turn it into 1.
        outcome = ReplayOutcome{ReplayOutcome::Noted, false, {}, caseFolder + "/OutputRecording_Log.txt", skipped, failed,
                                {"Output for Summary failed: \"/c/Sum.xlsx\" is a folder.", "second"}};
        // Text left from the previous run could satisfy the searches below, so err starts empty
        // each time.
        err.clear();
        EXPECT_EQ(RunCommandLine(context, prompt, openers.services, caseFolder + "/TQ Case Template.mdb,1,a.rec", err), 1);
        EXPECT_NE(err.find(text), std::string::npos) << err;
        EXPECT_NE(err.find(caseFolder + "/OutputRecording_Log.txt"), std::string::npos) << err;
        EXPECT_NE(err.find("\nOutput for Summary failed: \"/c/Sum.xlsx\" is a folder.\nsecond"), std::string::npos) << err;
    }
    outcome = ReplayOutcome{};
    // Drops the entries added by the runs since the first two. A count that is still 2 afterwards
    // shows that mode 2 starts no replay.
    replayed.resize(2);
    EXPECT_EQ(RunCommandLine(context, prompt, openers.services, caseFolder + "/TQ Case Template.mdb,2", err), 0);
    EXPECT_EQ(replayed.size(), 2u);
    // A case a running study holds: refused naming the study, nothing replayed.
    {
        const std::string database = caseFolder + "/TQ Case Template.mdb";
        // Holds the case until the end of this block, so the run that follows it no longer meets
        // the holder.
        const CaseHeldElsewhere study(database);
        // The expected message is built from this name; were it empty, the comparison below would
        // not show that the holder is named.
        ASSERT_FALSE(study.Holder().empty());
        err.clear();
        EXPECT_EQ(RunCommandLine(context, prompt, openers.services, database + ",1,a.rec", err), 1);
        // Compared whole, not searched, so the message is fixed down to its "TQ: " prefix.
        EXPECT_EQ(err, "TQ: " + CaseInUseMessage("TQ's command-line mode", database, study.Holder()));
        EXPECT_EQ(replayed.size(), 2u);
    }
    EXPECT_EQ(RunCommandLine(context, prompt, openers.services, "/no/such/TQ Case Template.mdb,2", err), 1);
    EXPECT_NE(err.find("/no/such/TQ Case Template.mdb"), std::string::npos);
    // No upgrade ran: the version stamps are the template's.
    context.CaseConnection.Close();
}
