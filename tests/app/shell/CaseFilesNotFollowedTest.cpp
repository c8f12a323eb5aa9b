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
#include "common/db/Connection.h"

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

}  // namespace
}  // namespace tq::app::testing
