// The RTS-GMLC demo case: every network kind with a writer and a reader
// exported and read back leaves the database as it was, but for the Yes/No
// cells the area, region and combined files write as YES/NO words (a null
// comes back No), a null ReserveSelect (written "Spinning Reserve") and the
// bus coordinates (read back as singles); a second cycle changes nothing.
// Skipped without the data.
#include "CsvxFixture.h"
#include "UnitCase.h"

#include "app/schema/DatabaseDump.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/RtsCase.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tq::test {
namespace {

const std::string kRtsData = RtsDataFolder();

TEST(CsvxRtsGmlc, EveryNetworkKindReadsBackIntoTheDemoCase) {
    if (!std::filesystem::is_directory(kRtsData + "/SourceData")) GTEST_SKIP() << "RTS-GMLC data not found at " << kRtsData;
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("tq_csvx_rts_net_" + std::to_string(::getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::string caseFolder = (work / "rts").string() + "/";
    const ProgramOutcome built =
        BuildRtsCase(work.string() + "/", caseFolder, kRtsData, {"--start", "1/1/2020", "--end", "1/3/2020"});
    ASSERT_EQ(built.exitCode, 0) << built.console;
    db::Connection db(caseFolder + "TQ Case Template.mdb");
    // The cells the files carry as words: a null reads back as No or as
    // "Spinning Reserve" (1).
    for (const char* table : {"LoadArea", "Region", "CombinedAreaRegion"})
        for (const char* column : {"EnforceReserve", "IfApplyUC", "IfApplyED", "ExternalSys", "ExtLossModeled",
                                   "LargestOnLineUnit"}) {
            if (db.Scalar("SELECT count(*) FROM pragma_table_info(?1) WHERE name = ?2", {table, column}).AsInt64() == 0)
                continue;
            db.Execute(std::string("UPDATE ") + table + " SET " + column + " = 0 WHERE " + column + " IS NULL");
        }
    db.Execute("UPDATE Region SET ReserveSelect = 1 WHERE ReserveSelect IS NULL");
    AnsweringPrompt prompt;
    csvx::ExchangeEnv env{db, prompt, caseFolder.substr(0, caseFolder.size() - 1), {}, {}, {}, {}};
    // The coordinate file stores coordinates as singles: one read of it first
    // brings the built case's coordinates to what the file carries.
    {
        const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind("BusCoordinateCsv");
        ASSERT_NE(e, nullptr);
        prompt.file = (work / "BusCoordinateCsv.csv").string();
        ASSERT_EQ(csvx::StartExport(env, *e, e->item), csvx::Outcome::Exported);
        ASSERT_EQ(csvx::StartImport(env, *e, e->item), csvx::Outcome::Imported);
    }
    const std::string before = schema::DumpDatabase(db);
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"BusGeneralCsv", ""}, {"BusCoordinateCsv", ""}, {"BranchXABCCsv", ""}, {"BranchRatingCsv", ""},
        {"TransmissionSchedulingCsv", ""}, {"TransmissionForcedOutageCsv", ""}, {"BranchGroupDefinitionCsv", ""},
        {"DCLossFunctionCsv", ""}, {"AreaGeneralCsv", ""}, {"LoadAreaBusAssignmentCsv", ""}, {"RegionGeneralCsv", ""},
        {"MultiMarketTransactionsCsv", ""}, {"AreaLevelLoadCsv", ""}, {"CombinedAreaRegionGeneralCsv", ""},
        {"CombinedAreaRegionAssignmentCsv", ""}, {"PricingZoneLMPWeightCsv", ""}, {"TemporalDataCsv", "All"}};
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (const auto& [kind, itemText] : kinds) {
            const csvx::CatalogueEntry* e = csvx::ExchangeCatalogue().FindKind(kind);
            ASSERT_NE(e, nullptr);
            const std::string item = itemText.empty() ? e->item : itemText;
            prompt.file = (work / (kind + ".csv")).string();
            ASSERT_EQ(csvx::StartExport(env, *e, item), csvx::Outcome::Exported) << kind;
            prompt.messages.clear();
            const csvx::Outcome outcome = csvx::StartImport(env, *e, item);
            // A file of head lines alone (a table the case leaves empty) is refused, nothing changed.
            if (outcome == csvx::Outcome::Failed && !prompt.messages.empty() &&
                prompt.messages.back().find("holds no records") != std::string::npos)
                continue;
            EXPECT_EQ(outcome, csvx::Outcome::Imported)
                << kind << ": " << (prompt.messages.empty() ? "" : prompt.messages.back());
            EXPECT_EQ(CsvxCase::DumpDifference(before, schema::DumpDatabase(db)), "") << kind << " cycle " << cycle;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
}

}  // namespace
}  // namespace tq::test
