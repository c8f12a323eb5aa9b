// A failed import or re-read keeps nothing: on a case imported from the
// RTS-GMLC RAW file, files that fail in different sections leave the case's
// dump and its folder's files as they were; an update whose part fails keeps
// what its parts stored. Skipped when the shared data is absent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/pslf/UpdateFromEPC.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/UpdateFromRAW.h"
#include "CaseHeldElsewhere.h"
#include "TestFiles.h"
#include "app/psse/ExchangeCase.h"
#include "app/schema/DatabaseDump.h"
#include "common/db/Connection.h"

using namespace tq::exchange;

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The case folder's files and their contents (the database itself is
// compared through its dump).
std::map<std::string, std::string> FolderFiles(const std::string& folder, const std::string& database) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        if (!database.empty() && name.rfind(fs::path(database).filename().string(), 0) == 0) continue;
        files[name] = ReadText(entry.path().string());
    }
    return files;
}

// A case imported from RTS-GMLC.RAW, and a folder apart for the bad files.
struct RtsCase {
    ExchangeCase c;
    ExchangeCase sources;
    std::vector<std::string> lines;  // the RAW file's lines
    bool ready = false;

    RtsCase() {
        const std::string path = SharedRawFile("RTS-GMLC.RAW");
        if (path.empty()) return;
        lines = TextLines(ReadText(path));
        ImportPSSE import(c.context);
        import.ImportPSSERAW(path, "32");
        ready = !import.Failed();
    }

    // The file with line `number` (1-based) changed by replacing `from` by `to`.
    std::string Variant(const std::string& name, int number, const std::string& from, const std::string& to) {
        std::string text;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            std::string line = lines[k];
            if (static_cast<int>(k) + 1 == number) {
                const std::size_t at = line.find(from);
                EXPECT_NE(at, std::string::npos) << name << ": '" << from << "' not on line " << number;
                if (at != std::string::npos) line.replace(at, from.size(), to);
            }
            text += line + "\r\n";
        }
        return sources.Write(name, text);
    }
    // The file's first `count` lines.
    std::string Cut(const std::string& name, int count) {
        std::string text;
        for (int k = 0; k < count && k < static_cast<int>(lines.size()); ++k) text += lines[k] + "\r\n";
        return sources.Write(name, text);
    }

    std::string Dump() { return tq::schema::DumpDatabase(c.Db()); }
    // "" when the case's dump is `before`, else its first differing line.
    std::string DumpChange(const std::string& before) {
        const auto a = TextLines(before);
        const auto b = TextLines(Dump());
        for (std::size_t k = 0; k < a.size() || k < b.size(); ++k) {
            const std::string x = k < a.size() ? a[k] : "<end>";
            const std::string y = k < b.size() ? b[k] : "<end>";
            if (x != y) return "line " + std::to_string(k + 1) + ": '" + x + "' became '" + y + "'";
        }
        return {};
    }
    std::map<std::string, std::string> Files() { return FolderFiles(c.context.caseFolder, c.Db().Path()); }
};

#define REQUIRE_RTS(rts)                                                                     \
    if (!(rts).ready) GTEST_SKIP() << "RTS-GMLC.RAW not found under the shared data folder"; \
    static_assert(true)

}  // namespace

TEST(ExchangeRollback, FailedRawImportsLeaveTheCaseAndItsFilesAsTheyWere) {
    RtsCase rts;
    REQUIRE_RTS(rts);
    const std::string dump = rts.Dump();
    const auto files = rts.Files();
    ASSERT_TRUE(files.count(kPsseLogName));
    ASSERT_TRUE(files.count(kPsseBackupName));
    struct Bad {
        const char* name;
        std::string path;
        const char* line;  // the line the message names
    } cases[] = {
        {"bus section", rts.Variant("bus.raw", 10, "138.0000", "Drop"), ", line 10, field 3: "},
        {"generator section", rts.Variant("gen.raw", 131, "    8.000", "    Drop"), ", line 131, field 3: "},
        // A transformer record is read whole before its fields are converted.
        {"transformer section", rts.Variant("xfmr.raw", 399, "2.00000E-3", "Drop"), ", line 401: "},
        {"two-terminal DC section",
         rts.Variant("dc.raw", 462, "BEGIN TWO-TERMINAL DC DATA", "BEGIN TWO-TERMINAL DC DATA\r\n'DC1',1,Drop,100.0"),
         ", line 463, field 3: "},
        {"after every network section", rts.Cut("cut.raw", 494), ", line 495: "},
    };
    for (const Bad& bad : cases) {
        rts.c.host.messages.clear();
        ImportPSSE import(rts.c.context);
        EXPECT_EQ(import.ImportPSSERAW(bad.path, "32"), 0) << bad.name;
        EXPECT_TRUE(import.Failed()) << bad.name;
        ASSERT_FALSE(rts.c.host.messages.empty()) << bad.name;
        EXPECT_NE(rts.c.host.messages.back().find(bad.path + bad.line), std::string::npos)
            << bad.name << ": " << rts.c.host.messages.back();
        EXPECT_EQ(rts.DumpChange(dump), "") << bad.name;
        EXPECT_EQ(rts.Files(), files) << bad.name;
        EXPECT_EQ(rts.c.Db().TransDepth(), 0) << bad.name;
    }
    // A re-read that fails part-way keeps nothing either.
    ImportPSSE reread(rts.c.context);
    reread.SavePSSERawNonTQInfo(rts.Cut("reread.raw", 494), "V30");
    EXPECT_TRUE(reread.Failed());
    EXPECT_EQ(rts.DumpChange(dump), "");
    EXPECT_EQ(rts.Files(), files);
    // The same file whole imports again and gives the same case.
    ImportPSSE again(rts.c.context);
    again.ImportPSSERAW(SharedRawFile("RTS-GMLC.RAW"), "32");
    EXPECT_FALSE(again.Failed());
    EXPECT_EQ(rts.DumpChange(dump), "");
}

// A part of an update that fails is reported and the others go on: what the
// parts stored before the failure is kept.
TEST(ExchangeRollback, AnUpdatePartThatFailsKeepsWhatThePartsStored) {
    RtsCase rts;
    REQUIRE_RTS(rts);
    // Buses renamed and a line changed in the newer file: the bus step
    // writes, then the branch step meets a refusing database.
    const std::string path = rts.Variant("newer.raw", 10, "'ALDER       '", "'ALDER NEW   '");
    rts.c.Db().Execute("CREATE TRIGGER refuse_branch BEFORE UPDATE ON Branch BEGIN SELECT RAISE(ABORT, 'refused'); "
                       "END");
    rts.c.Db().Execute("CREATE TRIGGER refuse_new_branch BEFORE INSERT ON Branch BEGIN SELECT RAISE(ABORT, "
                       "'refused'); END");
    rts.c.Db().Execute("UPDATE Bus SET Name = 'OLD' WHERE BusID = 107");
    rts.c.Db().Execute("DELETE FROM Branch WHERE FromBus = 101 AND ToBus = 102");

    UpdateTQWithPSSE update(rts.c.context);
    EXPECT_FALSE(update.UpdateFromRAW(RawUpdateRequest::Everything(path, "32")));
    ASSERT_EQ(update.Errors().size(), 1u);
    EXPECT_EQ(update.Errors().back().rfind("Error occured in updating branches. Err=", 0), 0u) << update.Errors().back();
    EXPECT_NE(update.Errors().back().find("refused"), std::string::npos) << update.Errors().back();
    // The bus part ran before the branch part failed: its rename stays, and
    // the branch that was deleted is not back.
    EXPECT_EQ(rts.c.Rows("SELECT TRIM(Name) FROM Bus WHERE BusID = 107"), "ALDER NEW\n");
    EXPECT_GT(update.buses.modified, 0);
    EXPECT_EQ(rts.c.Count("Branch", "FromBus = 101 AND ToBus = 102"), 0);
    EXPECT_EQ(rts.c.Db().TransDepth(), 0);
    // Without the refusal the same update goes through.
    rts.c.Db().Execute("DROP TRIGGER refuse_branch");
    rts.c.Db().Execute("DROP TRIGGER refuse_new_branch");
    UpdateTQWithPSSE done(rts.c.context);
    EXPECT_TRUE(done.UpdateFromRAW(RawUpdateRequest::Everything(path, "32")));
    EXPECT_EQ(rts.c.Rows("SELECT TRIM(Name) FROM Bus WHERE BusID = 107"), "ALDER NEW\n");
}

TEST(ExchangeRollback, FailedEpcImportsLeaveTheCaseAsItWasAndUpdatesKeepTheirParts) {
    RtsCase rts;
    REQUIRE_RTS(rts);
    const std::string dump = rts.Dump();
    const auto files = rts.Files();
    const std::string header = "title\nRTS check\n!\nsolution parameters\nsbase 100\n!\n";
    const std::string goodBuses = "bus data [2]\n"
                                  "901 \"NEW A\" 230 : 1 1 0 1 1 1 1.0 0 1.1 0.9 1.1 0.9 0 0 0 0\n"
                                  "902 \"NEW B\" 230 : 1 1 0 1 1 1 1.0 0 1.1 0.9 1.1 0.9 0 0 0 0\n";
    // A section count that is no number ends the run: nothing of it is kept.
    // (A section's own error, a duplicated load or a file cut inside a
    // section, is reported by the section and the import goes on.)
    for (int append : {0, -1}) {
        ImportPSLF_Old import(rts.c.context);
        EXPECT_EQ(import.ImportPSLFEPC(rts.sources.Write("bad.epc", header + goodBuses + "branch data [x]\nend\n"),
                                       append, "17"),
                  0);
        EXPECT_TRUE(import.Failed()) << "append " << append;
        EXPECT_EQ(rts.DumpChange(dump), "") << "append " << append;
        EXPECT_EQ(rts.Files(), files) << "append " << append;
    }
    // An EPC update that fails part-way keeps what its parts changed before
    // the failure.
    rts.c.Db().Execute("CREATE TRIGGER refuse_unit BEFORE DELETE ON Generator BEGIN SELECT RAISE(ABORT, 'refused'); "
                       "END");
    const std::string path = rts.sources.Write(
        "update.epc", header + goodBuses + "load data [1]\n901 \"NEW A\" 230 \"1\" \"\" : 1 5 1\nend\n");
    UpdateTQWithPSLF update(rts.c.context);
    std::vector<std::string> log;
    bool notAdded = false;
    EXPECT_FALSE(update.UpdateFromEPC(RawUpdateRequest::Everything(path, "18"), log, notAdded));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("Error occured. Err=", 0) == 0 && line.find("refused") != std::string::npos;
    }));
    EXPECT_EQ(rts.c.Count("Bus", "BusID IN (901, 902)"), 2);
    EXPECT_EQ(rts.c.Db().TransDepth(), 0);
}

// A case that a running study holds is not changed by an import, a re-read
// or an update: each fails naming the study, and the case's dump and files
// stay as they were.
TEST(ExchangeRollback, ACaseARunningStudyHoldsIsNotChanged) {
    ExchangeCase c;
    const std::string raw = std::string(TQ_TEST_DATA_DIR) + "/two_buses_v30.raw";
    const std::string epc = std::string(TQ_TEST_DATA_DIR) + "/two_buses_v17.epc";
    const std::string dump = tq::schema::DumpDatabase(c.Db());
    const auto files = FolderFiles(c.context.caseFolder, c.Db().Path());
    const CaseHeldElsewhere study(c.Db().Path());
    ASSERT_FALSE(study.Holder().empty());
    const std::string refusal = CaseInUseMessage("The change of the case", c.Db().Path(), study.Holder());
    const std::function<bool()> runs[] = {
        [&] { ImportPSSE i(c.context); i.ImportPSSERAW(raw, "30"); return i.Failed(); },
        [&] { ImportPSSE i(c.context); i.SavePSSERawNonTQInfo(raw, "V30"); return i.Failed(); },
        [&] { ImportPSLF_Old i(c.context); i.ImportPSLFEPC(epc, 0, "17"); return i.Failed(); },
        [&] { ImportPSLF_Old i(c.context); i.SavePSLFEpcRecords(epc, "16"); return i.Failed(); },
        [&] { UpdateTQWithPSSE u(c.context); return !u.UpdateFromRAW(RawUpdateRequest::Everything(raw, "30")); },
        [&] {
            UpdateTQWithPSLF u(c.context);
            std::vector<std::string> log;
            bool notAdded = false;
            return !u.UpdateFromEPC(RawUpdateRequest::Everything(epc, "18"), log, notAdded);
        },
    };
    for (std::size_t k = 0; k < std::size(runs); ++k) {
        c.host.messages.clear();
        EXPECT_TRUE(runs[k]()) << k;
        ASSERT_FALSE(c.host.messages.empty()) << k;
        EXPECT_NE(c.host.messages.back().find(refusal), std::string::npos) << k << ": " << c.host.messages.back();
        EXPECT_EQ(tq::schema::DumpDatabase(c.Db()), dump) << k;
        EXPECT_EQ(FolderFiles(c.context.caseFolder, c.Db().Path()), files) << k;
    }
}

// A free case is held by an import from its start to its end (a study
// started meanwhile is refused naming it) and let go after it.
TEST(ExchangeRollback, AnImportHoldsTheCaseWhileItRuns) {
    ExchangeCase c;
    struct Watcher : RecordingHost {
        std::string lockFile;
        std::vector<std::string> seen;
        void ShowStatus(const std::string&) override { seen.push_back(ReadWholeFile(lockFile)); }
    } watcher;
    watcher.lockFile = CaseLockFile(c.Db().Path());
    ExchangeContext context{c.Db(), c.context.caseFolder, watcher};
    ImportPSSE import(context);
    import.ImportPSSERAW(std::string(TQ_TEST_DATA_DIR) + "/two_buses_v30.raw", "30");
    EXPECT_FALSE(import.Failed()) << import.ErrorMessage();
    ASSERT_FALSE(watcher.seen.empty());
    const std::string holder = "TQ changing the case (process " + std::to_string(::getpid()) + " of ";
    EXPECT_EQ(watcher.seen.back().rfind(holder, 0), 0u) << watcher.seen.back();
    EXPECT_FALSE(fs::exists(watcher.lockFile));
}

#ifdef TQEXCHANGE_PATH
#include "engine/fixtures/ProgramRun.h"

TEST(ExchangeRollback, TqexchangeLeavesTheCaseOnAFileItCannotImport) {
    RtsCase rts;
    REQUIRE_RTS(rts);
    const std::string dump = rts.Dump();
    const auto files = rts.Files();
    const std::string work = rts.sources.context.caseFolder + "/";  // the console file goes there
    const std::string folder = rts.c.context.caseFolder;
    struct Bad {
        const char* name;
        std::string path;
        const char* message = "";  // after the path
    } cases[] = {
        {"a missing file", work + "none.raw"},
        {"a folder", work},
        {"bytes that are no RAW file", rts.sources.Write("bytes.raw", std::string("\x01\x02\x03\n\x04", 5))},
        {"a file failing in the bus section", rts.Variant("bus.raw", 10, "138.0000", "Drop")},
        {"revision 35 after comment lines",
         rts.sources.Write("rev35.raw", "@!IC,SBASE,REV\n0, 100.00, 35, 0, 1, 60.00\nA\nB\n"),
         ", line 2, field 3: revision 35 is not supported; revisions 26 and 29 to 33 are read"},
        {"a revision that does not fit", rts.sources.Write("big.raw", "0, 100.0, 1e309\nA\nB\n"),
         ", line 1, field 3: the revision '1e309' is too large a number."},
    };
    for (const Bad& bad : cases) {
        const ProgramOutcome run = RunProgram(TQEXCHANGE_PATH, work, {"import-raw", folder, bad.path});
        EXPECT_EQ(run.exitCode, 1) << bad.name << "\n" << run.console;
        if (*bad.message != '\0') {
            EXPECT_NE(run.console.find(bad.path + bad.message), std::string::npos) << bad.name << "\n" << run.console;
        }
        EXPECT_EQ(rts.DumpChange(dump), "") << bad.name;
        EXPECT_EQ(rts.Files(), files) << bad.name;
    }
    // --new on such files leaves no case behind, and says so when it had made one.
    const std::string fresh = work + "fresh";
    const ProgramOutcome missing = RunProgram(TQEXCHANGE_PATH, work, {"import-raw", fresh, work + "none.raw", "--new"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(fs::exists(fresh));
    const ProgramOutcome bad =
        RunProgram(TQEXCHANGE_PATH, work, {"import-raw", fresh, work + "bus.raw", "--new", "--version", "32"});
    EXPECT_EQ(bad.exitCode, 1) << bad.console;
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_NE(bad.console.find("The new case in '" + fresh + "' was removed."), std::string::npos) << bad.console;
    // An existing empty folder stays, without a case database in it.
    fs::create_directories(fresh);
    EXPECT_EQ(RunProgram(TQEXCHANGE_PATH, work, {"import-raw", fresh, work + "bus.raw", "--new"}).exitCode, 1);
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::is_empty(fresh));
}

// An export whose target is one of the case's files, a link out of the
// case folder, a folder or a name with a control character is refused with
// exit 1 and a message saying why; an export that fails (no finished run)
// keeps the earlier file. The case database's dump and every file stay.
TEST(ExchangeRollback, TqexchangeExportsNeverReplaceACaseFile) {
    const fs::path root = fs::temp_directory_path() / ("tq_cli_export_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "outside");
    const std::string folder = (root / "case").string();
    ASSERT_EQ(RunProgram(TQEXCHANGE_PATH, root.string(),
                         {"import-raw", folder, std::string(TQ_TEST_DATA_DIR) + "/two_buses_v30.raw", "--new"})
                  .exitCode,
              0);
    std::ofstream(folder + "/hour.raw") << "earlier";
    std::ofstream(folder + "/TQ Case Template.mdb.users") << "host 1\n";
    std::ofstream(root / "outside" / "victim.raw") << "outside";
    fs::create_symlink(root / "outside" / "victim.raw", folder + "/link.raw");
    const std::string database = folder + "/TQ Case Template.mdb";
    const std::string dump = tq::schema::DumpDatabase(database);
    const auto listing = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.path().filename() == "console.txt") continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream text;
            if (!e.is_symlink() && e.is_regular_file()) text << in.rdbuf();
            files[e.path().string()] = e.is_symlink() ? "link" : text.str();
        }
        return files;
    };
    const auto before = listing();
    struct Case {
        std::string target;
        std::string message;  // part of the console
    } cases[] = {
        {folder + "/hour.raw", ""},
        {database, "is a file of the case"},
        {folder + "/TQ Case Template.mdb-journal", "is a file of the case"},
        {folder + "/TQ Case Template.mdb.users", "is a file of the case"},
        {folder + "/SimulationControl.txt", "is a file of the case"},
        {folder + "/HourlyBus_2010.bin", "is a file of the case"},
        {folder + "/link.raw", "lies outside"},
        {folder, "is a folder"},
        {folder + "/a\nb.raw", "control character"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"export-raw", "export-epc"}) {
            const ProgramOutcome run =
                RunProgram(TQEXCHANGE_PATH, root.string(), {command, folder, c.target, "--date", "1/1/2010", "--hour", "1"});
            EXPECT_EQ(run.exitCode, 1) << command << " " << c.target << "\n" << run.console;
            if (!c.message.empty()) EXPECT_NE(run.console.find(c.message), std::string::npos) << run.console;
            EXPECT_EQ(tq::schema::DumpDatabase(database), dump) << c.target;
            EXPECT_EQ(listing(), before) << command << " " << c.target;
        }
        // A CSV export of the case's data names the same files and refuses them.
        if (c.message.empty() || c.message == "control character") continue;
        const ProgramOutcome csv = RunProgram(TQEXCHANGE_PATH, root.string(), {"csv-export", folder, "Bus", "General", c.target});
        EXPECT_EQ(csv.exitCode, 1) << c.target << "\n" << csv.console;
        EXPECT_NE(csv.console.find(c.message), std::string::npos) << csv.console;
        EXPECT_EQ(tq::schema::DumpDatabase(database), dump) << c.target;
        EXPECT_EQ(listing(), before) << "csv-export " << c.target;
    }
    fs::remove_all(root);
}

// The imports and the snapshot's reference read write their log and backup
// into the case folder. A folder standing at one of those names is found
// before anything is kept: the run exits 1 naming the file, the case's dump
// and its folder's files stay as they were, no staged "*.partial" file is
// left, and only then is the case said to be left as it was.
TEST(ExchangeRollback, TqexchangeKeepsNothingWhenASideFileCannotBeWritten) {
    const fs::path root = fs::temp_directory_path() / ("tq_cli_side_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string raw = std::string(TQ_TEST_DATA_DIR) + "/two_buses_v30.raw";
    const std::string epc = std::string(TQ_TEST_DATA_DIR) + "/two_buses_v17.epc";
    const std::string folder = (root / "case").string();
    ASSERT_EQ(RunProgram(TQEXCHANGE_PATH, root.string(), {"import-raw", folder, raw, "--new"}).exitCode, 0);
    ASSERT_EQ(RunProgram(TQEXCHANGE_PATH, root.string(), {"store-epc", folder, epc}).exitCode, 0);
    const std::string database = folder + "/TQ Case Template.mdb";
    const auto listing = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream text;
            if (e.is_regular_file()) text << in.rdbuf();
            files[e.path().string()] = e.is_directory() ? "folder" : text.str();
        }
        return files;
    };
    const std::vector<std::string> snapshot = {"--date", "1/1/2010", "--hour", "1", "--programs",
                                               fs::path(TARVOLEN_PATH).parent_path().string()};
    const auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    struct Case {
        const char* what;
        const char* side;  // the name a folder stands at
        std::vector<std::string> args;
    } cases[] = {
        {"RAW import, log", "ImportPSSELog.txt", {"import-raw", folder, raw}},
        {"RAW import, backup", "TempAAAImportedPSSE.raw", {"import-raw", folder, raw}},
        {"EPC import, log", "ImportPSLFLog.txt", {"import-epc", folder, epc, "--version", "17"}},
        {"EPC import, backup", "TempAAAImportedPSLF.epc", {"import-epc", folder, epc, "--version", "17"}},
        {"snapshot RAW reference, log", "ImportPSSELog.txt",
         with({"snapshot", folder, (root / "hour.raw").string(), "--format", "30", "--reference", raw}, snapshot)},
        {"snapshot RAW reference, backup", "TempAAAImportedPSSE.raw",
         with({"snapshot", folder, (root / "hour.raw").string(), "--format", "30", "--reference", raw}, snapshot)},
        {"snapshot EPC reference, log", "ImportPSLFLog.txt",
         with({"snapshot", folder, (root / "hour.epc").string(), "--format", "16", "--reference", epc}, snapshot)},
        {"snapshot EPC reference, backup", "TempAAAImportedPSLF.epc",
         with({"snapshot", folder, (root / "hour.epc").string(), "--format", "16", "--reference", epc}, snapshot)},
    };
    for (const Case& c : cases) {
        const fs::path side = fs::path(folder) / c.side;
        fs::remove(side);
        fs::create_directories(side);
        std::ofstream(side / "kept.txt") << "kept";
        const std::string dump = tq::schema::DumpDatabase(database);
        const auto before = listing();
        const ProgramOutcome run = RunProgram(TQEXCHANGE_PATH, root.string(), c.args);
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.console;
        EXPECT_NE(run.console.find("'" + side.string() + "'"), std::string::npos) << c.what << "\n" << run.console;
        if (c.args[0] != "snapshot") {
            EXPECT_NE(run.console.find("The case was left as it was."), std::string::npos) << c.what << "\n"
                                                                                            << run.console;
        }
        EXPECT_EQ(run.console.find("The case was changed"), std::string::npos) << c.what << "\n" << run.console;
        EXPECT_EQ(tq::schema::DumpDatabase(database), dump) << c.what;
        EXPECT_EQ(listing(), before) << c.what;
        fs::remove_all(side);
    }
    fs::remove_all(root);
}
#endif

namespace {

// The re-read of a RAW file and the store of an EPC file hide the third
// status panel when they end; a re-read that fails hides it before its error.
TEST(ExchangeStatusPanel, ReReadAndEpcStoreHideThePanelWhenTheyEnd) {
    ExchangeCase c;
    const std::string raw = std::string(TQ_TEST_DATA_DIR) + "/two_buses_v30.raw";
    const std::string epc = std::string(TQ_TEST_DATA_DIR) + "/two_buses_v17.epc";
    struct Run {
        const char* name;
        std::function<bool()> failed;
        bool fails;
    };
    const Run runs[] = {
        {"re-read", [&] { ImportPSSE i(c.context); i.SavePSSERawNonTQInfo(raw, "V30"); return i.Failed(); }, false},
        {"cut re-read",
         [&] {
             ImportPSSE i(c.context);
             i.SavePSSERawNonTQInfo(c.Write("cut.raw", "0, 100.0, 30\nFIRST\nSECOND\n1,'A',230\n"), "V30");
             return i.Failed();
         },
         true},
        {"store", [&] { ImportPSLF_Old i(c.context); i.SavePSLFEpcRecords(epc, "16"); return i.Failed(); }, false},
    };
    for (const Run& run : runs) {
        c.host.statuses.clear();
        c.host.messages.clear();
        c.host.hidden = 0;
        EXPECT_EQ(run.failed(), run.fails) << run.name;
        EXPECT_FALSE(c.host.statuses.empty()) << run.name;
        EXPECT_EQ(c.host.hidden, 1) << run.name;
        if (run.fails) {
            ASSERT_EQ(c.host.messages.size(), 1u) << run.name;
            EXPECT_EQ(c.host.messages[0].rfind("SavePSSERawNonTQInfo Err: ", 0), 0u) << c.host.messages[0];
            EXPECT_EQ(c.host.messagesBeforeHide, 0u) << run.name;
        } else {
            EXPECT_TRUE(c.host.messages.empty()) << run.name << ": " << c.host.messages.front();
        }
    }
}

}  // namespace
