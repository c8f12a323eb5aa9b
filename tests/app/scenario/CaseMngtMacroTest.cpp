// Case-management macros: reading, the check of the tasks, case creation and
// the run with its logs and closing box.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "ScenarioFixture.h"
#include "app/core/allservices/AllServices.h"
#include "app/core/scenario/CaseMngtMacro.h"
#include "app/core/shell/Tarvolen.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;

namespace tq::app::testing {
namespace {

// A main window that keeps, in order, what status panel 3 and the pointer
// were told, each with the number of boxes shown by then.
class PanelHost : public ShellHost {
public:
    // The prompt is held by reference, not copied, so each note reads the box count as it stands
    // at that moment. The prompt has to outlive this host.
    explicit PanelHost(const ScriptedPrompt& prompt) : m_prompt(prompt) {}
    void SetStatusPanel(int panel, const std::string& text, bool visible) override {
        // The text is recorded even for a hidden panel, so "panel 3 hidden ''" proves that the
        // panel was emptied as well as hidden.
        Note("panel " + std::to_string(panel) + (visible ? " shows '" : " hidden '") + text + "'");
    }
    // Progress calls leave no event on purpose of the exact event lists below: only panel and
    // pointer calls count there.
    void SetProgress(int, bool) override {}
    void SetBusy(bool busy) override { Note(busy ? "busy" : "idle"); }
    void Refresh() override {}
    void Quit(int) override {}
    void Pause(int) override {}

    // Both lists grow together in Note, so boxesBefore[i] belongs to events[i].
    std::vector<std::string> events;
    std::vector<std::size_t> boxesBefore;

private:
    void Note(const std::string& event) {
        events.push_back(event);
        // The count starts again from zero after prompt.ClearShown(), so a test that clears the
        // boxes first can expect 0 for every event of the next run.
        boxesBefore.push_back(m_prompt.Messages().size());
    }
    const ScriptedPrompt& m_prompt;
};

class CaseMngtMacroTest : public ScenarioFixture {
protected:
    // The macro is put into the folder of case A, which is also where the tests look for both log
    // files of a run.
    std::string Macro(const std::string& name, const std::string& text) {
        const std::string path = CaseFolder("A") + "/" + name;
        WriteText(path, text);
        return path;
    }
    // An apply that records its calls and gives errors for scenario paths
    // holding "bad".
    ApplyScenarioFn Recorder() {
        // The whole scenario path is searched for "throw" and "bad", not just the file name. A
        // work folder with either word in its path would turn good scenarios into failing ones.
        // The lambda keeps the fixture's this pointer, so it must not be called after the test has
        // ended.
        return [this](const std::string& caseDb, const std::string& scenario, std::ostream& log) -> long {
            // The call is recorded before the throw, so a scenario that fails this way still
            // appears in applied.
            applied.push_back(caseDb + " <- " + scenario);
            if (scenario.find("throw") != std::string::npos) throw std::runtime_error("disk gone");
            log << "applied " << scenario << "\r\n";
            return scenario.find("bad") != std::string::npos ? 1 : 0;
        };
    }
    // No host is passed here, so these runs go without a main window. The panel tests call
    // RunCaseMngtMacro directly to hand one over.
    long Run(const std::string& path) { return RunCaseMngtMacro(path, context, prompt, Recorder()); }
    // Despite its plural name, scenarios takes a single path. An empty string gives a block with
    // an empty scenario list, not a list holding one empty path.
    std::string CreationMacro(const std::string& caseName, const std::string& scenarios = "") {
        std::ostringstream m;
        // The header adds no task: findings for a macro built here still speak of Task 1.
        WriteMacroHeader(m, "A", "P", "now");
        std::vector<std::string> list;
        if (!scenarios.empty()) list.push_back(scenarios);
        WriteCaseCreationBlock(m, caseName, ProjectFolder() + "/TQ Project.mdb", CaseDb("A"), "maker", list);
        return m.str();
    }
    std::vector<std::string> applied;
};

TEST_F(CaseMngtMacroTest, IndentationAndBackslashesReadAsPlain) {
    const std::string plain =
        "<scenario append start>\n@case path:\nc:/x/TQ Case Template.mdb\n@scenario path list:\nc:/s/1.mdb\nc:/s/2.mdb\n"
        "<scenario append end>\n";
    // Differs from the plain text in a leading comment, tabs and spaces, CRLF line ends,
    // backslashes and the capitals of one keyword. The task read must still be the same, so
    // c:\s\1.mdb has to come out as c:/s/1.mdb.
    const std::string indented =
        "// note\r\n\t<scenario append start>\r\n\t\t@case path:\r\n\t\t  c:\\x\\TQ Case Template.mdb\r\n"
        "\t@Scenario Path List:\r\n\t\tc:\\s\\1.mdb\r\n\t\tc:\\s\\2.mdb\r\n<scenario append end>\r\n";
    const auto a = ReadCaseMngtMacro(Macro("plain.txt", plain));
    const auto b = ReadCaseMngtMacro(Macro("indented.txt", indented));
    // These sizes are asserted, not just expected, because the lines below index element 0 of both
    // lists.
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].TaskKind, "SCENARIO_APPEND");
    EXPECT_EQ(b[0].TaskKind, a[0].TaskKind);
    EXPECT_EQ(b[0].TargetCaseDbPath, a[0].TargetCaseDbPath);
    EXPECT_EQ(b[0].ScenarioPaths, a[0].ScenarioPaths);
    // Comparing a with b alone would also pass if both lists were empty, so one side is checked
    // against fixed values.
    EXPECT_EQ(a[0].ScenarioPaths, (std::vector<std::string>{"c:/s/1.mdb", "c:/s/2.mdb"}));
}

TEST_F(CaseMngtMacroTest, UnreadableFilesFailBeforeAnyChange) {
    struct Case {
        const char* text;
        const char* message;  // part of the box after "ReadCaseMngtMacro: "
    };
    const Case cases[] = {
        {"//only a comment\r\n// and another\r\n", "holds no complete task block"},
        {"<scenario append start>\r\n@case path:\r\nx\r\n", "line 1: the block has no end line"},
        {"<case creation start>\r\n@case name:\r\nD\r\n<scenario append start>\r\n<scenario append end>\r\n",
         "line 4: a block starts before the block of line 1 has ended"},
    };
    for (const Case& c : cases) {
        // Without this the boxes of earlier passes would add up and the count of exactly one below
        // would fail on the second pass.
        prompt.ClearShown();
        const std::string path = Macro("bad.txt", c.text);
        EXPECT_EQ(Run(path), 1) << c.text;
        ASSERT_EQ(Messages().size(), 1u);
        // rfind with start position 0 can only match at the very beginning, so this tests for a
        // prefix.
        EXPECT_EQ(Messages()[0].rfind("ReadCaseMngtMacro: ", 0), 0u) << Messages()[0];
        EXPECT_NE(Messages()[0].find(path), std::string::npos);
        EXPECT_NE(Messages()[0].find(c.message), std::string::npos) << Messages()[0];
    }
    EXPECT_TRUE(applied.empty());
    // The run log must not exist, which shows that the reading error ended things before the tasks
    // were started.
    EXPECT_FALSE(fs::exists(CaseFolder("A") + "/CaseMngt_Log.txt"));
}

TEST_F(CaseMngtMacroTest, CreationCopiesTheReferenceRegistersAndRecordsIt) {
    // One file that belongs to the case and one that does not: the copy of the reference folder
    // has to be selective, so both are needed to tell it from a plain folder copy.
    WriteText(CaseFolder("A") + "/Load1.dat", "load");
    WriteText(CaseFolder("A") + "/notes.txt", "not copied");
    // Answers the closing box of a run without errors. Tests whose run ends with findings or
    // failed tasks queue No instead.
    prompt.QueueAnswer(MsgResult::OK);
    const std::string path = Macro("make.txt", CreationMacro("D"));
    EXPECT_EQ(Run(path), 0);
    EXPECT_TRUE(fs::exists(CaseFolder("D") + "/Load1.dat"));
    EXPECT_TRUE(fs::exists(CaseDb("D")));
    EXPECT_FALSE(fs::exists(CaseFolder("D") + "/notes.txt"));
    EXPECT_EQ(Messages().back(), "Macro is successfully completed.");
    // The new case has to be entered twice: here in the system database, under the fixture's
    // project and with the author from the macro block, and below in the project's own database.
    EXPECT_EQ(context.SystemConnection
                  .Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'D' AND ProjectID = ?1 AND Author = 'maker'",
                          {context.ProjectID})
                  .AsInt64(),
              1);
    {
        // The inner scope ends both read-only connections before the second run works with the
        // same databases.
        db::Connection p(ProjectFolder() + "/TQ Project.mdb", db::OpenMode::ReadOnly);
        EXPECT_EQ(p.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'D'").AsInt64(), 1);
        db::Connection d(CaseDb("D"), db::OpenMode::ReadOnly);
        EXPECT_EQ(d.Scalar("SELECT Name FROM ScenarioHistory WHERE Comment = 'Reference Case'").AsText(), CaseDb("A"));
    }
    // A second run of the same macro is refused by the check.
    prompt.QueueAnswer(MsgResult::No);
    EXPECT_EQ(Run(path), 1);
    // Findings of the check go to CaseManagementMacro_Log.txt, while the run itself writes
    // CaseMngt_Log.txt. A test has to read the one that fits the stage it is about.
    EXPECT_NE(ReadText(CaseFolder("A") + "/CaseManagementMacro_Log.txt")
                  .find("Task 1: The new case already exists in the project. 'D'"),
              std::string::npos);
}

TEST_F(CaseMngtMacroTest, CheckFindingsNameTaskAndPath) {
    struct Case {
        const char* what;
        std::string macro;
        std::string finding;
    };
    std::ostringstream append;
    // An append block without scenarios is reported as a missing scenario with an empty path,
    // hence the '' at the end of the first finding.
    WriteScenarioAppendBlock(append, CaseDb("B"), {});
    std::ostringstream unregistered;
    WriteCaseCreationBlock(unregistered, "E", work + "/Q/TQ Project.mdb", "", "u", {});
    // The folder has to be made first, as copy_file does not create it. The project database must
    // really exist there, so that its missing registration is the only thing left to find.
    fs::create_directories(work + "/Q");
    fs::copy_file(TemplateFolder() / kProjectDBName, work + "/Q/TQ Project.mdb");
    std::ostringstream badName;
    // ".." would name the parent folder instead of a new one, so it must be refused as a case
    // name.
    WriteCaseCreationBlock(badName, "..", ProjectFolder() + "/TQ Project.mdb", "", "u", {});
    const Case cases[] = {
        {"append without scenarios", append.str(), "Task 1: The scenario does not exists. ''"},
        {"missing scenario", CreationMacro("D", ScenarioDir() + "/none.mdb"),
         "Task 1: The scenario does not exists. '" + ScenarioDir() + "/none.mdb'"},
        {"unregistered project", unregistered.str(), "Task 1: The project is not registered. '" + work + "/Q/TQ Project.mdb'"},
        {"case name of no folder", badName.str(), "Task 1: The name \"..\" cannot be a folder name. '..'"},
    };
    for (const Case& c : cases) {
        prompt.QueueAnswer(MsgResult::No);
        EXPECT_EQ(Run(Macro("m.txt", c.macro)), 1) << c.what;
        // The log path is the same in every pass, but each finding text differs, so what an
        // earlier pass wrote cannot satisfy a later one.
        EXPECT_NE(ReadText(CaseFolder("A") + "/CaseManagementMacro_Log.txt").find(c.finding), std::string::npos)
            << c.what << "\n" << ReadText(CaseFolder("A") + "/CaseManagementMacro_Log.txt");
    }
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(fs::exists(CaseFolder("D")));
}

// The check asks only that the named reference and target files exist:
// a reference named by another database of its folder copies that folder,
// and a scenario goes to whatever database file the append names.
TEST_F(CaseMngtMacroTest, ReferenceAndTargetNeedOnlyExist) {
    const std::string other = CaseFolder("A") + "/other.mdb";
    // The content is no database at all. That the run still succeeds shows that the check does not
    // open the file.
    WriteText(other, "x");
    const std::string s = MakeScenarioFile("s");
    std::ostringstream m;
    WriteCaseCreationBlock(m, "F", ProjectFolder() + "/TQ Project.mdb", other, "u", {});
    WriteScenarioAppendBlock(m, other, {s});
    prompt.QueueAnswer(MsgResult::OK);
    EXPECT_EQ(Run(Macro("other.txt", m.str())), 0);
    EXPECT_TRUE(fs::exists(CaseDb("F")));
    EXPECT_TRUE(fs::exists(CaseFolder("F") + "/other.mdb"));
    {
        db::Connection f(CaseDb("F"), db::OpenMode::ReadOnly);
        EXPECT_EQ(f.Scalar("SELECT Name FROM ScenarioHistory WHERE Comment = 'Reference Case'").AsText(), other);
    }
    // The recorder only notes the target path and never opens it, so the append to this file can
    // succeed here.
    EXPECT_EQ(applied, std::vector<std::string>{other + " <- " + s});
}

// An end line outside a block closes the current task all the same: the
// stray one leaves a task of no kind, which counts in the task numbers.
TEST_F(CaseMngtMacroTest, AnEndLineOutsideABlockLeavesATaskOfNoKind) {
    std::ostringstream m;
    // This line closes a task before any block was opened. The result is an empty first task, and
    // the real append block becomes number two.
    m << "<scenario append end>\r\n";
    WriteScenarioAppendBlock(m, CaseDb("B"), {});
    const auto tasks = ReadCaseMngtMacro(Macro("stray.txt", m.str()));
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].TaskKind, "");
    EXPECT_EQ(tasks[1].TaskKind, "SCENARIO_APPEND");
    prompt.QueueAnswer(MsgResult::No);
    EXPECT_EQ(Run(Macro("stray.txt", m.str())), 1);
    // The leading line break pins the finding to the start of a log line, and the number 2 proves
    // that the empty task was counted.
    EXPECT_NE(ReadText(CaseFolder("A") + "/CaseManagementMacro_Log.txt").find("\r\nTask 2: The scenario does not exists. ''"),
              std::string::npos)
        << ReadText(CaseFolder("A") + "/CaseManagementMacro_Log.txt");
    // An end line alone: one task of no kind, nothing to do.
    prompt.QueueAnswer(MsgResult::OK);
    EXPECT_EQ(Run(Macro("alone.txt", "<case creation end>\r\n")), 0);
    EXPECT_EQ(Messages().back(), "Macro is successfully completed.");
    EXPECT_TRUE(applied.empty());
}

TEST_F(CaseMngtMacroTest, TaskMayNameTheCaseAnEarlierTaskCreates) {
    const std::string s1 = MakeScenarioFile("s1");
    std::ostringstream m;
    WriteCaseCreationBlock(m, "D", ProjectFolder() + "/TQ Project.mdb", "", "u", {});
    // The database of D does not exist yet when the tasks are checked. The check has to accept it
    // because task 1 will create it, and the same goes for the append in task 3.
    WriteCaseCreationBlock(m, "E", ProjectFolder() + "/TQ Project.mdb", CaseDb("D"), "u", {s1});
    WriteScenarioAppendBlock(m, CaseDb("D"), {s1});
    prompt.QueueAnswer(MsgResult::OK);
    EXPECT_EQ(Run(Macro("chain.txt", m.str())), 0);
    // A creation applies its own scenarios before the next task begins, so E from task 2 comes
    // before D from task 3.
    EXPECT_EQ(applied, (std::vector<std::string>{CaseDb("E") + " <- " + s1, CaseDb("D") + " <- " + s1}));
    // D came from the template: no reference row.
    db::Connection d(CaseDb("D"), db::OpenMode::ReadOnly);
    EXPECT_EQ(d.Scalar("SELECT COUNT(*) FROM ScenarioHistory").AsInt64(), 0);
    const std::string log = ReadText(CaseFolder("A") + "/CaseMngt_Log.txt");
    EXPECT_NE(log.find("Append Scenario '" + s1 + "' on Case '" + CaseDb("E") + "'"), std::string::npos);
    EXPECT_NE(log.find("Append scenario successfully!\r\n" + std::string(105, '#')), std::string::npos);
}

TEST_F(CaseMngtMacroTest, FailedTasksAreNamedAndAFailedCreationGoesOnWithItsScenarios) {
    const std::string good = MakeScenarioFile("good");
    const std::string bad = MakeScenarioFile("bad");
    std::ostringstream m;
    WriteScenarioAppendBlock(m, CaseDb("B"), {good});
    WriteScenarioAppendBlock(m, CaseDb("C"), {bad});
    WriteCaseCreationBlock(m, "D", ProjectFolder() + "/TQ Project.mdb", "", "u", {good});
    // The template the creation needs is gone: task 3 fails.
    fs::remove(context.InstallFile(kCaseDBName));
    prompt.QueueAnswer(MsgResult::No);
    // The run returns 0 although two tasks fail. In these tests 1 comes from a failed reading or
    // check, while errors of single tasks are told only by the closing box and the log. It also
    // shows that the check does not look for the missing template.
    EXPECT_EQ(Run(Macro("m.txt", m.str())), 0);
    // The failed creation told its error; its scenarios are still applied
    // (to a case database that is not there: the apply tells that).
    EXPECT_EQ(applied, (std::vector<std::string>{CaseDb("B") + " <- " + good, CaseDb("C") + " <- " + bad,
                                                 CaseDb("D") + " <- " + good}));
    const auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    // Task 2 fails because the recorder returns 1 for the path holding "bad", task 3 because of
    // the missing template. Task 1 went well and must not be listed.
    EXPECT_NE(messages.back().find("Task 2, Task 3"), std::string::npos) << messages.back();
    for (const auto& text : messages) EXPECT_NE(text, "Macro is successfully completed.");
    const std::string log = ReadText(CaseFolder("A") + "/CaseMngt_Log.txt");
    EXPECT_NE(log.find("Tasks with errors: Task 2, Task 3"), std::string::npos);
    // The success line speaks for the run as a whole: it is absent even though task 1 succeeded.
    EXPECT_EQ(log.find("Append scenario successfully!"), std::string::npos);
    // A failed creation must leave no entry for a case that does not exist.
    EXPECT_EQ(context.SystemConnection.Scalar("SELECT COUNT(*) FROM Cases WHERE CaseName = 'D'").AsInt64(), 0);
}

TEST_F(CaseMngtMacroTest, MissingFileIsReportedAndEndsTheRun) {
    // A macro file that is missing ends with 0, unlike one that exists but cannot be read as a
    // macro, which gives 1.
    EXPECT_EQ(Run(CaseFolder("A") + "/none.txt"), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "The following selected filePlease select a valid file.");
    EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::Critical);
}

TEST_F(CaseMngtMacroTest, Panel3ShowsEachStepAndIsClearedBeforeTheClosingBox) {
    const std::string s1 = MakeScenarioFile("s1");
    std::ostringstream m;
    WriteScenarioAppendBlock(m, CaseDb("B"), {s1});
    WriteCaseCreationBlock(m, "D", ProjectFolder() + "/TQ Project.mdb", "", "u", {s1});
    PanelHost panel(prompt);
    prompt.QueueAnswer(MsgResult::OK);
    EXPECT_EQ(RunCaseMngtMacro(Macro("m.txt", m.str()), context, prompt, Recorder(), &panel), 0);
    // The exact order matters: the panel is emptied and the pointer set busy once for the whole
    // run, then each creation and each scenario shows its own text, with the scenario by file name
    // and the case by full path.
    EXPECT_EQ(panel.events, (std::vector<std::string>{
                                "panel 3 shows ''",
                                "busy",
                                "panel 3 shows 'Applying scenario 's1.mdb' on case '" + CaseDb("B") + "'",
                                "panel 3 shows 'Creating case 'D''",
                                "panel 3 shows 'Applying scenario 's1.mdb' on case '" + CaseDb("D") + "'",
                                "panel 3 hidden ''",
                                "idle",
                            }));
    // Nothing shown before the run, the closing box only after the panel went.
    EXPECT_EQ(panel.boxesBefore, std::vector<std::size_t>(panel.events.size(), 0u));
    // Comparing the whole list also proves that no other box appeared during the run.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Macro is successfully completed."}));
}

TEST_F(CaseMngtMacroTest, Panel3AndHourglassAreOffOnEveryEarlyEnd) {
    // Reading and checking fail before the panel is touched.
    {
        // One host serves both failing runs, so the single check for no events covers the reading
        // error and the finding.
        PanelHost panel(prompt);
        EXPECT_EQ(RunCaseMngtMacro(Macro("bad.txt", "// nothing\r\n"), context, prompt, Recorder(), &panel), 1);
        std::ostringstream append;
        WriteScenarioAppendBlock(append, CaseDb("B"), {});
        prompt.QueueAnswer(MsgResult::No);
        EXPECT_EQ(RunCaseMngtMacro(Macro("m.txt", append.str()), context, prompt, Recorder(), &panel), 1);
        EXPECT_TRUE(panel.events.empty());
    }
    // An error while the tasks run: panel hidden and pointer back before
    // its box, the tasks before it done.
    prompt.ClearShown();
    const std::string s1 = MakeScenarioFile("s1");
    const std::string boom = MakeScenarioFile("throw");
    std::ostringstream m;
    WriteScenarioAppendBlock(m, CaseDb("B"), {s1});
    // The throwing scenario comes first, so the s1 after it shows whether the run goes on. An
    // exception ends the whole run, whereas an error count from the apply only marks its task as
    // failed.
    WriteScenarioAppendBlock(m, CaseDb("C"), {boom, s1});
    PanelHost panel(prompt);
    EXPECT_EQ(RunCaseMngtMacro(Macro("m.txt", m.str()), context, prompt, Recorder(), &panel), 0);
    // Two calls, not three: s1 on case C is never reached.
    EXPECT_EQ(applied, (std::vector<std::string>{CaseDb("B") + " <- " + s1, CaseDb("C") + " <- " + boom}));
    // Guards the size() - 2 below, which would wrap around to a huge index on a shorter list.
    ASSERT_GE(panel.events.size(), 2u);
    EXPECT_EQ(panel.events[panel.events.size() - 2], "panel 3 hidden ''");
    EXPECT_EQ(panel.events.back(), "idle");
    EXPECT_EQ(panel.boxesBefore.back(), 0u);
    ASSERT_EQ(Messages().size(), 1u);
    // The box joins the name of the function that caught the error with the exception's own text.
    EXPECT_EQ(Messages()[0], "RunCaseMngtMacro: disk gone");
}

TEST_F(CaseMngtMacroTest, TheMenuCommandHandsTheMainWindowToTheRegisteredRun) {
    // The registered service drives the host it is given ...
    RegisterAllServices(context, prompt, openers.services);
    // The service is called below, so the test stops here if registering left it empty.
    ASSERT_TRUE(openers.services.runCaseMngtMacro);
    std::ostringstream m;
    WriteCaseCreationBlock(m, "D", ProjectFolder() + "/TQ Project.mdb", CaseDb("A"), "u", {});
    PanelHost panel(prompt);
    prompt.QueueAnswer(MsgResult::OK);
    EXPECT_EQ(openers.services.runCaseMngtMacro(Macro("m.txt", m.str()), panel), 0);
    // Without scenarios in the block, the creation text is the only step shown between busy and
    // the clearing.
    EXPECT_EQ(panel.events, (std::vector<std::string>{"panel 3 shows ''", "busy", "panel 3 shows 'Creating case 'D''",
                                                      "panel 3 hidden ''", "idle"}));
    EXPECT_EQ(Messages().back(), "Macro is successfully completed.");
    // ... and Database > Case Management Macro hands it the main window.
    Tarvolen& window = StartWindow();
    ShellHost* given = nullptr;
    // Replaced only after the window was started, so the command has to use the service as it is
    // at the time of the call. The lambda refers to the local variable given and must not be
    // called once this test is over.
    openers.services.runCaseMngtMacro = [&](const std::string&, ShellHost& h) {
        given = &h;
        return 1L;
    };
    // The command asks for the macro file, so the path has to be waiting before it is called.
    prompt.QueuePath(CaseFolder("A") + "/m.txt");
    window.CaseManagementMacro();
    // Compares addresses: the service must receive the fixture's own host object, not some other
    // ShellHost.
    EXPECT_EQ(given, &host);
}

}  // namespace
}  // namespace tq::app::testing
