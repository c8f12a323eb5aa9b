// The stand-in report scripts beside TQ, run by python3 on a written case.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "app/reports/ReportsFixture.h"
#include "app/results/ResultFixture.h"
#include "app/schema/DatabaseDump.h"
#include "engine/fixtures/ProgramRun.h"
#include "TestFiles.h"

#include <sys/stat.h>

#include <functional>

extern char** environ;

namespace tq::app {
namespace {

using testing::ResultBytes;

class ReportScripts : public testing::ReportCase {
protected:
    void SetUp() override {
        ReportCase::SetUp();
        Exec("INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1,'North',0),(2,'South',0);"
             "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1,'N1',1),(2,'S1',2);"
             "INSERT INTO Generator (GeneratorKey, GeneratorName, GeneratorType, SubType, LoadAreaID) VALUES "
             "(1,'U1',1,'CT',1),(2,'U2',1,'ST',1),(3,'U3',1,'CT',2);"
             "INSERT INTO Owner (ID, Name) VALUES (1,'O''Neil');"
             "INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (1,3,60);");
        testing::WriteText(Path("SimulationControl.txt"), testing::ControlText(0, 1, "1/1/2010", "12/31/2010"));
        ResultBytes b;
        b.Header(2010, 1, 1, 2010, 12, 31).I32(3);
        for (const char* u : {"U1", "U2", "U3"}) b.Field(u, 20).I32(101).Field("1", 2);
        for (float g : {100.0f, 200.0f, 300.0f})
            for (int j = 1; j <= 12; ++j) b.F32(j == 4 ? g : static_cast<float>(j));
        b.Save(Path("SummaryGenerator_2010.bin"));
    }
    int Run(const std::string& script, std::vector<std::string> args) {
        args.insert(args.begin(), {TQ_PYTHON3_PATH, std::string(TQ_PROGRAM_DIR) + "/" + script});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(ReportScripts, TrevascoSumsGenerationBySubtypeOverTheScope) {
    ASSERT_EQ(Run("Trevasco.py", {folder.string(), "All", "Total", "change", "CT", "ST"}), 0);
    auto sheets = testing::ReadXlsx(Path("All.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    auto& cells = sheets[0].second;
    EXPECT_EQ(cells["A3"], "CT");
    EXPECT_DOUBLE_EQ(std::stod(cells["B3"]), 400.0);
    EXPECT_EQ(cells["A4"], "ST");
    EXPECT_DOUBLE_EQ(std::stod(cells["B4"]), 200.0);
    ASSERT_EQ(Run("Trevasco.py", {folder.string(), "Area", "Area", "S1", "change", "CT"}), 0);
    sheets = testing::ReadXlsx(Path("Area.xlsx"));
    EXPECT_DOUBLE_EQ(std::stod(sheets[0].second["B3"]), 300.0);
    // A missing result file: non-zero, nothing written.
    std::filesystem::remove(Path("SummaryGenerator_2010.bin"));
    EXPECT_NE(Run("Trevasco.py", {folder.string(), "None", "Total", "change", "CT"}), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("None.xlsx")));
    EXPECT_NE(Run("Trevasco.py", {folder.string(), "../x", "Total", "change", "CT"}), 0);
}

TEST_F(ReportScripts, MarlowenTotalsUnitsForTheSystemOrAnOwnersShare) {
    const std::string templ = std::string(TQ_PROGRAM_DIR) + "/Report_Default_Template.xlsx";
    ASSERT_EQ(Run("Marlowen.py", {folder.string(), templ, "Sum", "SYSTEM"}), 0);
    auto sheets = testing::ReadXlsx(Path("Sum.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, "SYSTEM");
    EXPECT_EQ(sheets[0].second["B5"], "U3");
    EXPECT_DOUBLE_EQ(std::stod(sheets[0].second["C5"]), 300.0);
    ASSERT_EQ(Run("Marlowen.py", {folder.string(), templ, "Own", "O'Neil"}), 0);
    sheets = testing::ReadXlsx(Path("Own.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, "O'Neil");
    EXPECT_EQ(sheets[0].second["B3"], "U3");
    EXPECT_NEAR(std::stod(sheets[0].second["C3"]), 180.0, 1e-6);
    EXPECT_EQ(sheets[0].second.count("B4"), 0u);
    EXPECT_NE(Run("Marlowen.py", {folder.string(), Path("missing.xlsx"), "Bad", "SYSTEM"}), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("Bad.xlsx")));
}

namespace fs = std::filesystem;

// The names at which the scripts once wrote, or still write, and the inputs
// they read: kind 0 a link to the case database, 1 a link to a file outside
// the case folder, 2 a second (hard) name of the database, 3 a folder, 4 a
// pipe.
constexpr int kNameKinds = 5;
const char* NameKindText(int kind) {
    static const char* const texts[kNameKinds] = {"a link to the database", "a link outside the case",
                                                  "a second name of the database", "a folder", "a pipe"};
    return texts[kind];
}

class ReportScriptFiles : public ReportScripts {
protected:
    void SetUp() override {
        ReportScripts::SetUp();
        outside = folder.parent_path() / (folder.filename().string() + "_outside");
        fs::create_directories(outside);
        std::ofstream(outside / "victim.txt", std::ios::binary) << "outside bytes";
        database = Path("TQ Case Template.mdb");
        templ = std::string(TQ_PROGRAM_DIR) + "/Report_Default_Template.xlsx";
    }
    void TearDown() override {
        fs::remove_all(outside);
        ReportScripts::TearDown();
    }
    void Make(int kind, const fs::path& name) {
        if (kind == 0) fs::create_symlink(database, name);
        else if (kind == 1) fs::create_symlink(outside / "victim.txt", name);
        else if (kind == 2) fs::create_hard_link(database, name);
        else if (kind == 3) fs::create_directory(name);
        else ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    }
    // Runs a script with its console captured; a script that waited on a
    // pipe is killed after a minute.
    ProgramOutcome RunScript(const std::string& script, std::vector<std::string> args) {
        args.insert(args.begin(), std::string(TQ_PROGRAM_DIR) + "/" + script);
        return RunProgram(TQ_PYTHON3_PATH, outside.string() + "/", args, 60);
    }
    // Temporary files the scripts left in the case folder.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().ends_with(".tmp")) out.push_back(e.path().filename().string());
        return out;
    }
    fs::path outside;
    std::string database, templ;
};

// The workbook is written through a temporary file of its own: whatever
// stands at the name the scripts once used ("<name>.xlsx.part") stays as it
// was, and a link, a folder, a second name or a pipe at the workbook's own
// name is refused naming it (exit 1). The database, the file outside and
// the case's dump keep their bytes; no temporary file is left.
TEST_F(ReportScriptFiles, WorkbooksNeverGoThroughANameThatIsThere) {
    db.Close();
    const std::string databaseBytes = ReadWholeFile(database);
    const std::string dump = schema::DumpDatabase(database);
    struct Script {
        const char* name;
        std::function<std::vector<std::string>(const std::string& report)> args;
    };
    const Script scripts[] = {
        {"Marlowen.py", [&](const std::string& r) { return std::vector<std::string>{folder.string(), templ, r, "SYSTEM"}; }},
        {"Trevasco.py",
         [&](const std::string& r) { return std::vector<std::string>{folder.string(), r, "Total", "change", "CT"}; }},
    };
    // Both scripts write through the one writer of TqWorkbook.py: the second
    // takes the first kind only.
    int n = 0;
    for (const Script& script : scripts) {
        for (int kind = 0; kind < (&script == scripts ? kNameKinds : 1); ++kind) {
            for (const bool atPart : {true, false}) {
                SCOPED_TRACE(std::string(script.name) + ", " + NameKindText(kind) + (atPart ? " at .part" : " at the workbook"));
                const std::string report = "Sum" + std::to_string(n++);
                const fs::path name = folder / (report + (atPart ? ".xlsx.part" : ".xlsx"));
                Make(kind, name);
                const auto type = fs::symlink_status(name).type();
                const ProgramOutcome run = RunScript(script.name, script.args(report));
                if (atPart) {
                    EXPECT_EQ(run.exitCode, 0) << run.console;
                    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / (report + ".xlsx"))));
                    EXPECT_EQ(testing::ReadXlsx(Path(report + ".xlsx")).size(), 1u);
                } else {
                    EXPECT_EQ(run.exitCode, 1) << run.console;
                    EXPECT_NE(run.console.find("Cannot write \"" + name.string() + "\""), std::string::npos) << run.console;
                }
                EXPECT_EQ(fs::symlink_status(name).type(), type);
                EXPECT_EQ(ReadWholeFile(database), databaseBytes);
                EXPECT_EQ(ReadWholeFile(outside / "victim.txt"), "outside bytes");
                EXPECT_EQ(fs::hard_link_count(database), kind == 2 ? 2u : 1u);
                EXPECT_EQ(Leftovers(), std::vector<std::string>{});
                fs::remove(name);
            }
        }
    }
    EXPECT_EQ(schema::DumpDatabase(database), dump);
}

// The inputs read at their fixed names (SimulationControl.txt, the summary
// result file, the case database, the template) that are a folder or a
// pipe: the script ends at once with exit 1 naming the file, and writes
// nothing.
TEST_F(ReportScriptFiles, InputsThatAreNotRegularFilesAreRefused) {
    db.Close();
    const std::string dump = schema::DumpDatabase(database);
    const std::string copy = outside.string() + "/saved";
    fs::create_directories(copy);
    struct Input {
        std::string path;
        const char* script;
    };
    const std::string pipedTemplate = (outside / "Template.xlsx").string();
    // (Both scripts read the run's files through TqWorkbook.py.)
    const Input inputs[] = {
        {Path("SimulationControl.txt"), "Trevasco.py"},
        {Path("SummaryGenerator_2010.bin"), "Marlowen.py"},
        {pipedTemplate, "Marlowen.py"},
    };
    int n = 0;
    for (const Input& input : inputs) {
        for (const int kind : {3, 4}) {
            SCOPED_TRACE(input.path + " (" + input.script + "), " + NameKindText(kind));
            const fs::path saved = fs::path(copy) / fs::path(input.path).filename();
            if (fs::exists(input.path)) fs::rename(input.path, saved);
            Make(kind, input.path);
            const std::string report = "In" + std::to_string(n++);
            const std::string script = input.script;
            const ProgramOutcome run =
                script == "Marlowen.py"
                    ? RunScript(script, {folder.string(), input.path == pipedTemplate ? pipedTemplate : templ, report, "SYSTEM"})
                    : RunScript(script, {folder.string(), report, "Total", "change", "CT"});
            EXPECT_EQ(run.exitCode, 1) << run.console;
            EXPECT_NE(run.console.find(input.path), std::string::npos) << run.console;
            EXPECT_FALSE(fs::exists(Path(report + ".xlsx")));
            fs::remove(input.path);
            if (fs::exists(saved)) fs::rename(saved, input.path);
        }
    }
    EXPECT_EQ(schema::DumpDatabase(database), dump);
    // A report of no subtype, or of a region scope without regions, is not written.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{folder.string(), "None1", "Total", "change"},
          std::vector<std::string>{folder.string(), "None2", "Region", "change", "CT"}}) {
        EXPECT_EQ(RunScript("Trevasco.py", args).exitCode, 1) << args[1];
        EXPECT_FALSE(fs::exists(Path(args[1] + ".xlsx"))) << args[1];
    }
}

}  // namespace
}  // namespace tq::app
