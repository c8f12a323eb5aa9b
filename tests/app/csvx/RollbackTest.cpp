// An import that stops part-way leaves the case and its curve files exactly
// as they were, over every family of readers.
#include "CaseHeldElsewhere.h"
#include "CsvxFixture.h"
#include "ImportChecks.h"
#include "UnitCase.h"

#include "TestFiles.h"
#include "app/schema/DatabaseDump.h"
#include "app/core/csvx/Catalogue.h"
#include "common/CaseLock.h"
#include "engine/fixtures/ProgramRun.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace tq::test {
namespace {

namespace fs = std::filesystem;

using app::MsgResult;
using csvx::Outcome;

TEST_F(CsvxCase, ImportsThatStopPartWayChangeNothing) {
    FillUnitCase(m_db);
    m_db.Execute("UPDATE SimulationControl SET Value = '2020-01-01 00:00:00' WHERE ParameterID = 11");
    WriteFile("river.dat", {"**, 2020, "});
    std::string days = "\"Gas\",2020,3", badDays = "\"Coal\",2020,4", pattern = "\"H20\",1", badPattern = "\"H20\",x";
    for (int d = 1; d <= 31; ++d) {
        days += ",1";
        badDays += d == 20 ? ",abc" : ",1";
    }
    for (int h = 1; h <= 24; ++h) {
        pattern += ",10";
        badPattern += ",10";
    }
    struct Case {
        const char* family;
        const char* kind;
        std::vector<std::string> lines;
        std::vector<MsgResult> later;
    };
    const Case cases[] = {
        {"stop message after rows", "DispatchableLoadPHEVGeneralInfoCsv",
         {"DISPATCHABLE_LOAD_PHEV_INFO", "h", "D60,1,2,3,4,5,6,7,Area,A4,", "D60,1,2,3,4,5,6,7,Region,Nowhere,"}, {}},
        {"system error at record 2", "FuelCostDailyCsv", {"\"FUELCOST_DAILY\",\"x\"", "h", days, badDays}, {}},
        {"two-pass reader", "GenerationDistributionCsv",
         {"GENERATION_DISTRIBUTION", "h", "U10,1,AREA,A4,1", "U10,1,BUS,999,1"}, {MsgResult::No}},
        {"update kind", "ThermalMonthlyVarScheduleCsv",
         {"\"MONTHLYVAR\",\"x\"", "h", "\"U10\",\"x\",1,2021,1,1,1,1,1,1,1,1,1,1,1,1",
          "\"U10\",\"x\",70000,2022,1,1,1,1,1,1,1,1,1,1,1,1"},
         {}},
        {"generator list", "GeneratorListCsv",
         {"\"GENERATORLIST\"", "h",
          "10,\"U10\",101,\"B1\",230,\"1\",2,\"\",\"No\",\"\",\"\",#NULL#,#NULL#,\"" +
              m_db.Scalar("SELECT DevDefinition FROM GenDevStatus WHERE ID = 0").AsText() +
              "\",0,1,#TRUE#,0,0,10,#FALSE#,1,1,\"A4\",\"North\",\"Yes\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"",
          "11,\"N\",xx,\"B1\",230,\"1\",1,\"\",\"No\",\"\",\"\",#NULL#,#NULL#,\"x\",0,1,#TRUE#,0,0,10,#FALSE#,1,1,\"A4\","
          "\"North\",\"Yes\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""},
         {}},
        {"daily pattern", "HydroDailyPatternCsv", {"h", pattern, badPattern}, {}},
    };
    for (const Case& c : cases) {
        const std::string before = Dump();
        const std::string river = ReadFile(Path("river.dat"));
        EXPECT_EQ(Import(c.kind, WriteFile("f.csv", c.lines), c.later), Outcome::Failed) << c.family;
        EXPECT_EQ(DumpDifference(before, Dump()), "") << c.family;
        EXPECT_EQ(ReadFile(Path("river.dat")), river) << c.family;
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u) << c.family;
    }
}

// The Import and Export dialog refuses a case that a running study holds,
// naming the study, before it asks anything; the case keeps its rows.
TEST_F(CsvxCase, AnImportRefusesACaseARunningStudyHolds) {
    const std::string file = WriteFile("Temporal.csv", {"TEMPORAL_DATA, x", "h", "North,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,1,1/1/2002,5,2"});
    const std::string before = Dump();
    const CaseHeldElsewhere study(m_db.Path());
    ASSERT_FALSE(study.Holder().empty());
    for (const char* kind : {"TemporalDataCsv", "PricingZoneLMPWeightCsv"}) {
        m_prompt.ClearShown();
        const auto* entry = csvx::ExchangeCatalogue().FindKind(kind);
        ASSERT_NE(entry, nullptr) << kind;
        EXPECT_EQ(csvx::StartImport(m_env, *entry, entry->item), Outcome::Failed) << kind;
        EXPECT_EQ(m_prompt.Messages(),
                  std::vector<std::string>{CaseInUseMessage("The import", m_db.Path(), study.Holder())})
            << kind;
        EXPECT_EQ(DumpDifference(before, Dump()), "") << kind;
    }
    EXPECT_EQ(ReadFile(file).substr(0, 13), "TEMPORAL_DATA");
}

// A free case is held for the import's whole run (a study started meanwhile
// is refused naming the import) and let go after it.
TEST_F(CsvxCase, AnImportHoldsTheCaseWhileItRuns) {
    csvx::CatalogueEntry entry = *csvx::ExchangeCatalogue().FindKind("TemporalDataCsv");
    const std::string lockFile = CaseLockFile(m_db.Path());
    std::string held;
    entry.reader = [&](csvx::ExchangeEnv&, const csvx::CatalogueEntry&, const std::string&) {
        held = ReadWholeFile(lockFile);
        return Outcome::Imported;
    };
    EXPECT_EQ(csvx::StartImport(m_env, entry, entry.item), Outcome::Imported);
    EXPECT_EQ(held.rfind("TQ importing into the case (process " + std::to_string(::getpid()) + " of ", 0), 0u)
        << held;
    EXPECT_FALSE(fs::exists(lockFile));
    EXPECT_EQ(CaseHolder(m_db.Path()), "");
}


// A case of two buses made by the command line in a work folder of its own.
struct CommandLineCase {
    fs::path work = fs::temp_directory_path() / ("tq_csvx_cli_" + std::to_string(::getpid()));
    std::string folder = (work / "case").string();
    std::string database = folder + "/TQ Case Template.mdb";

    CommandLineCase() {
        fs::remove_all(work);
        fs::create_directories(work);
        const ProgramOutcome made = Run(TQEXCHANGE_PATH, {"import-raw", folder,
                                                          std::string(TQ_PSSE_TEST_DATA) + "/two_buses_v30.raw", "--new"});
        EXPECT_EQ(made.exitCode, 0) << made.console;
    }
    ~CommandLineCase() { fs::remove_all(work); }
    ProgramOutcome Run(const std::string& program, const std::vector<std::string>& args) const {
        return RunProgram(program, work.string() + "/", args);
    }
    // Every file of the case folder with its bytes (the lock file aside).
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().string() != CaseLockFile(database)) files[e.path().filename().string()] = ReadWholeFile(e.path());
        return files;
    }
    // A Temporal Data file of one line that stands for `years` years of hours.
    std::string TemporalFile(int years) const {
        const std::string file = (work / "Temporal_Data-Area.csv").string();
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << "TEMPORAL_DATA, x\r\nName,Type,Attribute,FromDate,FromHour,ToDate,ToHour,Value\r\n"
            << "AREA 1,AREA,AREA_LOAD_MULTIPLIER,1/1/2002,1,12/31/" << 2001 + years << ",24,1.5\r\n";
        return file;
    }
};

// While a study holds the case, every program that would change the case or
// run it refuses at once with exit code 1, naming what it refused and the
// study: the case's dump, the study's log and status file and every other
// file of the case keep their bytes. Programs that only read still read.
TEST(CsvxCaseHeld, EveryProgramThatChangesOrRunsTheCaseRefusesWhileAStudyHoldsIt) {
    CommandLineCase c;
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::ofstream(c.folder + "/Tarvolen_Log.txt", std::ios::binary) << "Tarvolen Starting...\r\nHour 1\r\n";
    std::ofstream(c.folder + "/TQStatus.txt", std::ios::binary) << "";
    const std::string temporal = c.TemporalFile(1);
    const std::string raw = std::string(TQ_PSSE_TEST_DATA) + "/two_buses_v30.raw";
    const std::string epc = std::string(TQ_PSSE_TEST_DATA) + "/two_buses_v17.epc";
    const std::string hour = (c.work / "hour.raw").string();
    const std::string programs = fs::path(TARVOLEN_PATH).parent_path().string();
    // The study holds its case as Tarvolen does.
    CaseHold study;
    std::string refusal;
    ASSERT_TRUE(study.Take(c.database, "Tarvolen running a study", "The study", refusal)) << refusal;
    // The lock file names the study (this process sees no hold in its own).
    std::string holder = Slurp(CaseLockFile(c.database));
    holder = holder.substr(0, holder.find('\n'));
    ASSERT_EQ(holder.rfind("Tarvolen running a study (process " + std::to_string(::getpid()), 0), 0u) << holder;
    const std::string named =
        " was refused: the case '" + c.folder + "' is in use by " + holder + ". Try again when it has finished.";
    const std::string dump = schema::DumpDatabase(c.database);
    const auto files = c.Files();
    struct Refused {
        const char* what;  // the refusal names it
        std::string program;
        std::vector<std::string> args;
    } refused[] = {
        {"tqexchange csv-import", TQEXCHANGE_PATH, {"csv-import", c.folder, "Temporal Data", "Area", temporal}},
        {"tqexchange import-raw", TQEXCHANGE_PATH, {"import-raw", c.folder, raw}},
        {"tqexchange import-epc", TQEXCHANGE_PATH, {"import-epc", c.folder, epc, "--version", "17"}},
        {"tqexchange reread-raw", TQEXCHANGE_PATH, {"reread-raw", c.folder, raw}},
        {"tqexchange store-epc", TQEXCHANGE_PATH, {"store-epc", c.folder, epc}},
        {"tqexchange update", TQEXCHANGE_PATH, {"update", c.folder, raw, "--add", "--modify", "--delete"}},
        {"tqexchange export-raw", TQEXCHANGE_PATH, {"export-raw", c.folder, hour, "--date", "1/1/2010", "--hour", "1"}},
        {"tqexchange export-epc", TQEXCHANGE_PATH, {"export-epc", c.folder, hour, "--date", "1/1/2010", "--hour", "1"}},
        {"tqexchange snapshot", TQEXCHANGE_PATH,
         {"snapshot", c.folder, hour, "--date", "1/1/2010", "--hour", "1", "--format", "30", "--programs", programs}},
        {"tqschema upgrade", TQSCHEMA_PATH, {"upgrade", c.database}},
        {"This run of Tarvolen", TARVOLEN_PATH, {c.database}},
        {"This run of Tarvolen", TARVOLEN_PATH, {c.database, "3", "1", "2010", "0", "0"}},
    };
    for (const Refused& r : refused) {
        const ProgramOutcome run = c.Run(r.program, r.args);
        EXPECT_EQ(run.exitCode, 1) << r.what << "\n" << run.console;
        EXPECT_NE(run.console.find(r.what + named), std::string::npos) << r.what << "\n" << run.console;
        EXPECT_EQ(schema::DumpDatabase(c.database), dump) << r.what;
        EXPECT_EQ(c.Files(), files) << r.what;
        EXPECT_FALSE(fs::exists(hour)) << r.what;
    }
    // Reading is not refused.
    EXPECT_EQ(c.Run(TQSCHEMA_PATH, {"dump", c.database}).exitCode, 0);
    const ProgramOutcome exported =
        c.Run(TQEXCHANGE_PATH, {"csv-export", c.folder, "Temporal Data", "Area", (c.work / "out.csv").string()});
    EXPECT_EQ(exported.exitCode, 0) << exported.console;
    // Once the study has ended, the same import goes in.
    study.Release();
    const ProgramOutcome imported = c.Run(TQEXCHANGE_PATH, {"csv-import", c.folder, "Temporal Data", "Area", temporal});
    EXPECT_EQ(imported.exitCode, 0) << imported.console;
    EXPECT_FALSE(fs::exists(CaseLockFile(c.database)));
}

// The process's file size limit stands for a full disk (the signal it
// raises ignored; both are inherited by the programs it starts).
class FullDisk {
public:
    explicit FullDisk(std::uintmax_t bytes) {
        m_handler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit limit{static_cast<rlim_t>(bytes), m_old.rlim_max};
        m_set = bytes <= m_old.rlim_max && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk() {
        if (m_set) ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_handler);
    }
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    sighandler_t m_handler = SIG_DFL;
    bool m_set = false;
};

// A Temporal Data import that fills the disk exits 1 and leaves the case
// database byte for byte as it was, without a journal beside it: the dump
// reads it at once, and the same import goes in once there is room again.
TEST(CsvxFullDisk, AnImportThatFillsTheDiskLeavesTheCaseDatabaseAsItWas) {
    CommandLineCase c;
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::string temporal = c.TemporalFile(10);  // 87,649 rows
    const std::string bytes = ReadWholeFile(c.database);
    const std::string dump = schema::DumpDatabase(c.database);
    ProgramOutcome full;
    {
        const FullDisk disk(bytes.size() + 1000000);
        if (!disk.Set()) GTEST_SKIP() << "the file size limit cannot be set";
        full = c.Run(TQEXCHANGE_PATH, {"csv-import", c.folder, "Temporal Data", "Area", temporal});
    }
    EXPECT_EQ(full.exitCode, 1) << full.console;
    EXPECT_NE(full.console.find("Temporal_Data-Area.csv line 3"), std::string::npos) << full.console;
    EXPECT_FALSE(fs::exists(c.database + "-journal"));
    EXPECT_TRUE(ReadWholeFile(c.database) == bytes);
    const ProgramOutcome dumped = c.Run(TQSCHEMA_PATH, {"dump", c.database});
    EXPECT_EQ(dumped.exitCode, 0) << dumped.console.substr(0, 400);
    EXPECT_EQ(schema::DumpDatabase(c.database), dump);
    const ProgramOutcome imported = c.Run(TQEXCHANGE_PATH, {"csv-import", c.folder, "Temporal Data", "Area", temporal});
    EXPECT_EQ(imported.exitCode, 0) << imported.console;
    db::Connection db(c.database, db::OpenMode::ReadOnly);
    // Every hour of the ten years, and the default back at the hour after.
    EXPECT_EQ(db.Scalar("SELECT count(*) FROM Temporal_Data").AsInt64(), 87648 + 1);
}

// A program that stopped in the middle of changing the case left the file
// changed and its journal beside it. A program that reads the case says in
// plain words what happened and what to do while the change cannot be undone
// (the disk still full); once there is room it undoes the change and reads
// the case as it was.
TEST(CsvxFullDisk, ACaseAStoppedProgramLeftHalfChangedIsReadAsItWasOnceThereIsRoom) {
    CommandLineCase c;
    ASSERT_FALSE(::testing::Test::HasFailure());
    {
        db::Connection db(c.database);
        db.ExecuteScript(
            "CREATE TABLE Filler (ID INTEGER PRIMARY KEY, Text TEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)"
            " INSERT INTO Filler SELECT i, printf('%.200c', 'a') FROM n;");
    }
    const std::string bytes = ReadWholeFile(c.database);
    const std::string dump = schema::DumpDatabase(c.database);
    // Changes every row on a small page cache, so the change reaches the
    // file before the stop.
    const pid_t stopped = ::fork();
    if (stopped == 0) {
        db::Connection db(c.database);
        db.ExecuteScript("PRAGMA cache_size = -64; BEGIN; UPDATE Filler SET Text = printf('%.210c', 'b');");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(stopped, &status, 0), stopped);
    ASSERT_TRUE(fs::exists(c.database + "-journal"));
    ASSERT_NE(ReadWholeFile(c.database), bytes) << "the change did not reach the file";
    {
        const FullDisk disk(4096);  // no page past the first can be put back
        if (!disk.Set()) GTEST_SKIP() << "the file size limit cannot be set";
        const ProgramOutcome full = c.Run(TQSCHEMA_PATH, {"dump", c.database});
        EXPECT_EQ(full.exitCode, 1) << full.console.substr(0, 400);
        EXPECT_NE(full.console.find("'" + c.database + "': it holds an unfinished change of a program that stopped "
                                    "while writing it"),
                  std::string::npos)
            << full.console.substr(0, 400);
        EXPECT_NE(full.console.find("Make room on the disk"), std::string::npos) << full.console.substr(0, 400);
    }
    const ProgramOutcome dumped = c.Run(TQSCHEMA_PATH, {"dump", c.database});
    EXPECT_EQ(dumped.exitCode, 0) << dumped.console.substr(0, 400);
    EXPECT_FALSE(fs::exists(c.database + "-journal"));
    EXPECT_TRUE(ReadWholeFile(c.database) == bytes);
    EXPECT_EQ(schema::DumpDatabase(c.database), dump);
}

}  // namespace
}  // namespace tq::test
