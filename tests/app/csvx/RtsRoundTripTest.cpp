// The RTS-GMLC demo case: every unit kind with a writer exported and read
// back in catalogue order leaves the database as it was (the hourly-resource
// monthly schedules, whose file has no year, keep the years of their rows),
// and the engine still runs the three demo days. Skipped without the data.
#include "CsvxFixture.h"
#include "UnitCase.h"

#include "app/core/csvx/KindHelpers.h"
#include "app/schema/DatabaseDump.h"
#include "engine/fixtures/ProgramRun.h"
#include "engine/fixtures/RtsCase.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace tq::test {
namespace {

const std::string kRtsData = RtsDataFolder();

TEST(CsvxRtsGmlc, EveryUnitKindReadsBackIntoTheDemoCaseUnchanged) {
    if (!std::filesystem::is_directory(kRtsData + "/SourceData")) GTEST_SKIP() << "RTS-GMLC data not found at " << kRtsData;
    const std::filesystem::path work = std::filesystem::temp_directory_path() / ("tq_csvx_rts_" + std::to_string(::getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::string caseFolder = (work / "rts").string() + "/";
    const ProgramOutcome built =
        BuildRtsCase(work.string() + "/", caseFolder, kRtsData, {"--start", "1/1/2020", "--end", "1/3/2020"});
    ASSERT_EQ(built.exitCode, 0) << built.console;
    {
        db::Connection db(caseFolder + "TQ Case Template.mdb");
        // The case builder leaves doubles in single-precision columns (the
        // monthly values, the I/O curves, the bid curves and start-up costs);
        // the files carry them as singles, so compare the case with the
        // values those columns hold.
        {
            db::Transaction t(db);
            std::vector<std::pair<std::string, std::string>> columns;
            for (int m = 1; m <= 12; ++m) columns.emplace_back("MonthlyVariableSchedule", "V" + std::to_string(m));
            for (const char* c : {"MinCap", "MinInput", "SummerCapMultiplier", "\"Estimated CF\"", "RampDownRate"})
                columns.emplace_back("IOCurve", c);
            for (const char* c : {"FOR", "InitialDispatch", "PSSEMinCap", "PSSEMaxCap", "MinimumUpTime", "MinimumDownTime"})
                columns.emplace_back("Generator", c);
            for (const char* c : {"MinInputBid", "StartupCostBid", "MUTBid", "MDTBid"}) columns.emplace_back("BidCurve", c);
            for (const char* c : {"StartupCostFixed", "ColdStartCost", "Alpha", "StartupTime"})
                columns.emplace_back("GenStartupCost", c);
            for (int k = 2; k <= 7; ++k) {
                columns.emplace_back("BidCurve", "Bid" + std::to_string(k));
                columns.emplace_back("IOCurve", "IncCap" + std::to_string(k));
                columns.emplace_back("IOCurve", "IncHR" + std::to_string(k));
            }
            for (const auto& [table, v] : columns) {
                std::vector<std::pair<std::int64_t, double>> values;
                db::Statement st = db.Prepare("SELECT rowid, " + v + " FROM " + table + " WHERE " + v + " IS NOT NULL");
                while (st.Step()) values.emplace_back(st.GetInt64(0), st.GetDouble(1));
                for (const auto& [row, value] : values)
                    db.Execute("UPDATE " + table + " SET " + v + " = ?1 WHERE rowid = ?2",
                               {csvx::SingleGeneral(value), row});
            }
            t.Commit();
        }
        const std::string before = schema::DumpDatabase(db);
        AnsweringPrompt prompt;
        csvx::ExchangeEnv env{db, prompt, caseFolder.substr(0, caseFolder.size() - 1), {}, {}, {}, {}};
        std::vector<std::pair<const csvx::CatalogueEntry*, std::string>> files;
        for (const csvx::CatalogueEntry* e : UnitKindEntries()) {
            if (!e->writer || !e->reader) continue;
            prompt.file = (work / (e->kind + ".csv")).string();
            ASSERT_EQ(csvx::StartExport(env, *e, e->item), csvx::Outcome::Exported) << e->kind;
            files.emplace_back(e, prompt.file);
        }
        for (const auto& [e, file] : files) {
            prompt.file = file;
            prompt.messages.clear();
            const csvx::Outcome outcome = csvx::StartImport(env, *e, e->item);
            // A file of head lines alone (a table the case leaves empty) is refused, nothing changed.
            if (outcome == csvx::Outcome::Failed && !prompt.messages.empty() &&
                prompt.messages.back().find("holds no records") != std::string::npos)
                continue;
            EXPECT_EQ(outcome, csvx::Outcome::Imported)
                << e->kind << ": " << (prompt.messages.empty() ? "" : prompt.messages.back()) << "\n"
                << [&] {
                       std::ifstream in(caseFolder + "Import_Log.txt");
                       std::stringstream s;
                       s << in.rdbuf();
                       return s.str().substr(0, 2000);
                   }();
        }
        EXPECT_EQ(CsvxCase::DumpDifference(before, schema::DumpDatabase(db)), "");
    }
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, caseFolder, {caseFolder + "TQ Case Template.mdb"});
    std::ifstream log(caseFolder + "Tarvolen_Log.txt");
    std::stringstream text;
    text << log.rdbuf();
    const std::size_t placeholder = text.str().find(" is not available in this build.");
    if (run.exitCode == 1 && placeholder != std::string::npos) {
        std::filesystem::remove_all(work);
        GTEST_SKIP() << "Tarvolen stops at a subsystem not in this build";
    }
    EXPECT_EQ(run.exitCode, 0) << text.str();
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
}

}  // namespace
}  // namespace tq::test
