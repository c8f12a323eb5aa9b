// The logs, status and work files the application writes in a case folder,
// each with a link at its name to the case database, a link to a file
// outside the case folder, and a second (hard) name of the database: the
// operation fails with a message naming the file, or (a file replaced whole)
// puts a file of its own in the link's place; the database and the outside
// file keep their bytes either way.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "LinkedNames.h"
#include "TestFiles.h"
#include "app/core/csvx/Catalogue.h"
#include "app/core/csvx/ExchangeProtocol.h"
#include "app/core/postcont/PSSEContingencyImport.h"
#include "app/core/results/MacroReplay.h"
#include "app/core/scenario/DataIntegrity.h"
#include "app/core/shell/DatYearShift.h"
#include "app/core/simsetup/MergeCases.h"
#include "app/core/simsetup/PreDataCheck.h"
#include "app/core/simsetup/SimulationRun.h"
#include "app/core/simsetup/SingleHourTool.h"
#include "app/core/postcont/PostContRun.h"
#include "app/core/psse/HourResults.h"
#include "app/core/shell/ResultChecks.h"
#include "app/schema/DatabaseDump.h"
#include "app/schema/SimulationControlFile.h"
#include "common/CaseFiles.h"
#include "common/db/Connection.h"
#include "common/results/ResultFileReader.h"

#include <sys/stat.h>

namespace tq::app::testing {
namespace {

namespace fs = std::filesystem;

class CaseFilesNotFollowed : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        folder = MakeCaseFolder(MakeProjectFolder("P1"), "C1");
        database = folder + "/" + kCaseDBName;
        outside = root / "outside";
        fs::create_directories(outside);
        WriteFile(outside / "victim.txt", "outside bytes");
        WriteFile(fs::path(folder) / "schedule.csv", "\"TRANSMISSION_SCHEDULING\",\"x\"\r\n");
        WriteFile(fs::path(folder) / "Area1_Load_2019.dat", "");
        WriteFile(fs::path(folder) / "case.sub", "");
        WriteFile(fs::path(folder) / "case.con", "");
        WriteFile(fs::path(folder) / "m.rec", "");
        context.CasePath = folder;
        context.CaseName = "C1";
        context.CaseConnection.Open(database, db::OpenMode::ReadWrite);
    }
    void TearDown() override {
        context.CaseConnection.Close();
        ShellFixture::TearDown();
    }
    // What an operation said: the text it threw and every box it showed.
    std::string Said(const std::function<void()>& operation) {
        const std::size_t before = prompt.Messages().size();
        std::string said;
        try {
            operation();
        } catch (const std::exception& e) {
            said = e.what();
        }
        const auto messages = prompt.Messages();
        for (std::size_t i = before; i < messages.size(); ++i) said += "\n" + messages[i];
        return said;
    }

    std::string folder, database;
    fs::path outside;
};

TEST_F(CaseFilesNotFollowed, EveryWrittenFileRefusesOrReplacesALinkAtItsName) {
    enum Outcome { Refused, Replaced };
    struct Operation {
        const char* file;
        Outcome outcome;
        std::function<void()> run;
    };
    ReplayRegistry registry;
    const Operation operations[] = {
        // The log of every CSV import, opened before the input is read.
        {"Import_Log.txt", Refused, [&] {
             csvx::ExchangeEnv env{context.CaseConnection, prompt, folder, {}, {}, {}, {}};
             const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind("TransmissionSchedulingCsv");
             ASSERT_NE(e, nullptr);
             prompt.QueueAnswer(MsgResult::OK);
             prompt.QueuePath(folder + "/schedule.csv");
             EXPECT_EQ(csvx::StartImport(env, *e, e->item), csvx::Outcome::Failed);
         }},
        // The replay log: the replay ends before it writes anything.
        {"OutputRecording_Log.txt", Refused, [&] {
             const ReplayOutcome outcome = RunAutomaticOutput(context, registry, folder + "/m.rec", false, {}, true, {});
             EXPECT_EQ(outcome.kind, ReplayOutcome::EndedEarly);
             throw std::runtime_error(outcome.error);
         }},
        {"PreDataCheck.txt", Refused, [&] { CheckInputData(context.CaseConnection, folder); }},
        {"DatShift_Log.txt", Refused, [&] {
             prompt.QueueAnswer(MsgResult::Yes);  // the files are backed up
             EXPECT_FALSE(ShiftDatFiles(prompt, folder, 2019, 2020).ran);
             EXPECT_FALSE(fs::exists(folder + "/Area1_Load_2020.dat"));
         }},
        {"Merge_Log.txt", Refused, [&] {
             MergeCases merge(context, prompt);
             merge.rows.push_back({folder, "1/1/2020", "1/2/2020", "1", "1"});
             EXPECT_FALSE(merge.Merge());
         }},
        {"DataChecking_Log.txt", Refused, [&] {
             DataIntegrity check(context.CaseConnection, prompt, {folder, "C1", "P1"});
             EXPECT_FALSE(check.Run(DataIntegrityState{}));
         }},
        {"ImportContingency_Log.txt", Refused, [&] {
             bool partial = false;
             ImportPSSEContingencies(context.CaseConnection, prompt, folder, folder + "/case.sub",
                                     folder + "/case.con", &partial);
         }},
        // Replaced whole through a temporary file: the link goes, its target stays.
        {"SimulationControl.txt", Replaced,
         [&] { WriteRunControlFile(context.CaseConnection, folder, {"\"TQ.exe Last Modified Date\" x"}); }},
    };
    const std::string databaseBytes = ReadWholeFile(database);
    for (const Operation& op : operations) {
        for (int kind = 0; kind < kLinkKinds; ++kind) {
            SCOPED_TRACE(std::string(op.file) + ", " + LinkKindText(kind));
            const fs::path name = fs::path(folder) / op.file;
            fs::remove(name);
            MakeLinkAtName(kind, name, database, outside / "victim.txt");
            const std::string said = Said(op.run);
            if (op.outcome == Refused) {
                EXPECT_NE(said.find(name.string()), std::string::npos) << said;
            } else {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
                EXPECT_EQ(fs::hard_link_count(name), 1u);
            }
            EXPECT_EQ(ReadWholeFile(database), databaseBytes);
            EXPECT_EQ(ReadWholeFile(outside / "victim.txt"), "outside bytes");
            fs::remove(name);
        }
    }
    EXPECT_EQ(fs::hard_link_count(database), 1u);
}

// "read", or what a reader said when it did not read.
std::string ReadOutcome(bool read, const std::string& said) { return read ? std::string("read") : said; }

// The inputs read at their fixed names, each a folder and then a pipe
// (nothing writes into it: a reader that opened it for reading would wait
// for ever): every reader comes back at once, refusing the name (its text
// names the file) or taking the file as missing. The case's dump stays as
// it was.
TEST_F(CaseFilesNotFollowed, EveryFixedNameInputRefusesAFolderOrAPipe) {
    struct Reader {
        const char* file;
        // What the reader said ("" when it took the file as missing).
        std::function<std::string(const std::string& path)> read;
    };
    const Reader readers[] = {
        {"SimulationControl.txt", [](const std::string& p) {
             schema::ReadSimulationControlFile(p);
             return std::string("read");
         }},
        {"SimulationControl.txt", [&](const std::string&) {
             const bool ok = ReadSaveGenKeyOption(context, folder, prompt);
             return ReadOutcome(ok, prompt.Messages().empty() ? std::string() : prompt.Messages().back());
         }},
        {"SimulationControl.txt", [](const std::string& p) {
             CaseTextFile file;
             return ReadOutcome(file.Open(p), "");
         }},
        {"TQStatus.txt", [&](const std::string&) { return ReadOutcome(IsSimulationSuccessfulIn(folder), ""); }},
        {"TQStatus_PostCont.txt", [&](const std::string&) { return ReadOutcome(PostContSucceeded(folder), ""); }},
        {"HourlyBus_2020.bin", [](const std::string& p) {
             results::ResultDirectory dir;
             std::string e;
             return ReadOutcome(results::ReadResultDirectory(p, results::DirectoryKind::Bus, dir, e), e);
         }},
        {"BusAngle.bin", [](const std::string& p) {
             std::vector<exchange::BusAngleRow> rows;
             std::string e;
             return ReadOutcome(exchange::ReadBusAngleFile(p, rows, e), e);
         }},
        {"GenForLoss.bin", [](const std::string& p) {
             float total = 0;
             std::vector<float> units;
             std::string e;
             return ReadOutcome(exchange::ReadGenForLossFile(p, total, units, e), e);
         }},
        {"GSF.bin", [](const std::string& p) {
             GSFDirectory dir;
             std::string e;
             return ReadOutcome(dir.Load(p, e), e);
         }},
        {"PostContResults.bin", [](const std::string& p) {
             ReadPostContResults(p);
             return std::string("read");
         }},
    };
    const std::string dump = schema::DumpDatabase(context.CaseConnection);
    for (const Reader& r : readers) {
        for (const bool pipe : {false, true}) {
            SCOPED_TRACE(std::string(r.file) + (pipe ? ", a pipe" : ", a folder"));
            const fs::path name = fs::path(folder) / r.file;
            fs::remove_all(name);
            if (pipe) ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
            else fs::create_directory(name);
            prompt.ClearShown();
            const std::string said = Said([&] {
                const std::string text = r.read(name.string());
                if (text != "read") throw std::runtime_error(text);
                ADD_FAILURE() << "read as a file";
            });
            if (!said.empty() && said != "\n") EXPECT_NE(said.find(r.file), std::string::npos) << said;
            fs::remove_all(name);
        }
    }
    EXPECT_EQ(schema::DumpDatabase(context.CaseConnection), dump);
}

}  // namespace
}  // namespace tq::app::testing
