// The data sanity check on the RTS-GMLC demo case (skipped without the
// public data): every category runs to its end, finds no shared unit ID and no
// monitored line without a penalty, the only change is the start-up cost rows
// it adds, and the demo's first three days still run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core/scenario/DataIntegrity.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"
#include "common/db/Connection.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/core/TempFolder.h"

namespace {

const std::string kRtsData = std::string(TQ_SHARED_DATA_DIR) + "/rts-gmlc";

std::string ReadLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DataIntegrityRts, DemoCaseChangesOnlyByTheStartupRowsAdded) {
    if (!std::filesystem::is_directory(kRtsData + "/SourceData")) GTEST_SKIP() << "RTS-GMLC data not found at " << kRtsData;
    TempFolder work;
    const std::string caseFolder = work.File("rts");
    const ProgramOutcome built =
        RunProgram(TQ_PYTHON3_PATH, work.Path(),
                   {std::string(TQ_EXAMPLES_DIR) + "/rts-gmlc/build_case.py", caseFolder + "/", "--data", kRtsData,
                    "--tqschema", TQSCHEMA_PATH, "--start", "1/1/2020", "--end", "1/3/2020"});
    ASSERT_EQ(built.exitCode, 0) << built.console;
    const std::string database = caseFolder + "/TQ Case Template.mdb";

    std::vector<std::string> statuses;
    std::string before;
    {
        tq::db::Connection db(database);
        before = tq::schema::DumpDatabase(db);
        const long long lastRow = db.Scalar("SELECT IFNULL(MAX(rowid), 0) FROM GenStartupCost").AsInt64();
        tq::app::HeadlessPrompt prompt([](const std::string&) {});  // No to every question
        tq::app::DataIntegrity check(db, prompt, {caseFolder, "rts", "RTS-GMLC"});
        tq::app::DataIntegrityState state = tq::app::DataIntegrity::InitialState(db);
        ASSERT_EQ(state.baseYear, "2020");
        ASSERT_TRUE(check.Run(state, [&](const std::string& s) { statuses.push_back(s); }));
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back(), "Checking is done.");
        EXPECT_EQ(statuses.size(), 19u);  // eighteen categories and the end
        // Every unit of a bus has its own unit ID, and every monitored line
        // its penalty: no error line names either.
        const std::string log = ReadLog(check.LogPath());
        EXPECT_EQ(log.find("DUPLICATE combination of Bus ID and Unit ID"), std::string::npos) << log;
        EXPECT_EQ(log.find("Line flow violation penalty"), std::string::npos) << log;
        db.Execute("DELETE FROM GenStartupCost WHERE rowid > ?", {lastRow});
        EXPECT_EQ(tq::schema::DumpDatabase(db), before);
    }
    // The same check again, with the start-up rows it adds kept, and the
    // demo's days run on the checked case.
    {
        tq::db::Connection db(database);
        tq::app::HeadlessPrompt prompt([](const std::string&) {});
        tq::app::DataIntegrity check(db, prompt, {caseFolder, "rts", "RTS-GMLC"});
        ASSERT_TRUE(check.Run(tq::app::DataIntegrity::InitialState(db)));
    }
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, caseFolder + "/", {database});
    EXPECT_EQ(run.exitCode, 0) << run.console;
}

}  // namespace
