// The data sanity check on a large grid: ACTIVSg10k converted to a version-30
// RAW file and imported into a fresh case with default unit data, then every
// category checked (questions answered No). The floor is one SELECT * of every
// table the check reads, each row's values fetched.
//
//   data_integrity_bench [case.m]   (default: the shared ACTIVSg10k case)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ImportedGrid.h"
#include "MatpowerCase.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/scenario/DataIntegrity.h"
#include "app/prompt/Prompt.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

using namespace imported_grid;

namespace {

// Answers No to every question.
class NoPrompt : public tq::app::HeadlessPrompt {
public:
    // The base class is given a callback that ignores its string, so text passed to it is dropped
    // and does not mix with the printed figures.
    NoPrompt() : HeadlessPrompt([](const std::string&) {}) {}
};

// The names go unquoted into "SELECT * FROM ", so an entry must be a plain identifier of a table
// that exists in the case database. Adding a table raises the floor and so lowers the printed
// check / floor ratio; keep the list in step with what the check reads.
const char* kTables[] = {
    "Generator", "Bus", "Branch", "GenMaint", "GenTransitionRate", "Fuel", "IOCurve", "BidCurve", "GenStartupCost",
    "BidHourlyCurve", "FuelCostSchedule", "FuelCostDaily", "Hydro", "HydroCurve", "PumpedStorage",
    "PumpedStoragePlant", "MonthlyVariableSchedule", "HourlyResource", "Shape", "EnergyStorage", "PricingZone",
    "DistributedReference", "PSSELoad", "BranchMER", "Interface", "InterfaceBranches", "InterfaceLimitMonthly",
    "LoadArea", "Region", "Contingency", "ContingencyDefinition", "ContingencyCheckLines", "BranchGroup",
    "NomogramList", "NomogramDef", "PostContingency", "PostContingencyCircuits", "PostContingencyLoads",
    "PostContingencyUnits", "PostContingencyMonTerr", "PostContingencyMonTerrDetails", "LoadAreaLoad",
    "SimulationControl", "Owner", "Ownership_Branch", "Ownership_Bus", "Ownership_Gen", "Ownership_Interface",
    "Ownership_Nomogram", "Ownership_LoadArea"};

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg10k.m";
    // A missing case file ends with 0, so a machine without the shared data does not count as a
    // failure; a failed import or check ends with 1.
    if (!std::filesystem::exists(path)) {
        std::printf("data_integrity_bench: %s not found; nothing to measure\n", path.c_str());
        return 0;
    }
    const matpower::Case mpc = matpower::ReadCase(path);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tq_data_integrity_bench";
    // The folder name is fixed, so files left by an earlier run that stopped early must go before
    // a new case is created there.
    std::filesystem::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    const std::string raw = (folder / "case.raw").string();
    tq::db::Connection db((folder / "TQ Case Template.mdb").string());
    if (!ImportRaw30(db, folder.string(), mpc, raw)) {
        std::printf("data_integrity_bench: the import of %s failed\n", raw.c_str());
        return 1;
    }
    std::printf("%s: %lld buses, %lld branches, %lld units in the case\n", path.c_str(),
                db.Scalar("SELECT COUNT(*) FROM Bus").AsInt64(), db.Scalar("SELECT COUNT(*) FROM Branch").AsInt64(),
                db.Scalar("SELECT COUNT(*) FROM Generator").AsInt64());

    // The start value is larger than any real time, so the first run replaces it and the smallest
    // of the three runs is kept.
    double bestFloor = 1e300, bestCheck = 1e300;
    long long lines = 0;
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        // Counts the values that are not null. Testing them makes the loop fetch every column of
        // every row, which is the work the floor stands for.
        long long values = 0;
        for (const char* table : kTables) {
            // Preparing the statement falls inside the timed span, so the floor includes it for
            // every table.
            tq::db::Statement st = db.Prepare(std::string("SELECT * FROM ") + table);
            while (st.Step())
                for (int c = 0; c < st.ColumnCount(); ++c) values += st.GetValue(c).IsNull() ? 0 : 1;
        }
        bestFloor = std::min(bestFloor, Ms(t0, Clock::now()));

        NoPrompt prompt;
        // The check and its state are built before the clock is restarted, so the check's time
        // covers Run alone.
        tq::app::DataIntegrity check(db, prompt, {folder.string(), "ACTIVSg10k", "Bench"});
        tq::app::DataIntegrityState state;
        state.SelectAll(true);
        state.baseYear = "2020";
        // The check repairs the case on its first run; every run checks the same.
        t0 = Clock::now();
        if (!check.Run(state)) {
            std::printf("data_integrity_bench: the check failed\n");
            return 1;
        }
        // The time is taken before the log is read back, so counting its lines costs the check
        // nothing.
        bestCheck = std::min(bestCheck, Ms(t0, Clock::now()));
        std::ifstream log(check.LogPath());
        // Set back to zero in every run, so the count printed at the end belongs to the last run
        // and is not a sum of three.
        lines = 0;
        for (std::string line; std::getline(log, line);) ++lines;
        // The per-category times are taken in the third run, after its whole-check time and log
        // count are already stored, so these extra checks change neither figure.
        if (std::getenv("TQ_BENCH_CATEGORIES") && run == 2) {
            for (int box = 0; box < tq::app::kChkPricingZone; ++box) {
                // A new state for every box keeps the box set for one category from carrying over
                // into the next one's time.
                tq::app::DataIntegrityState one;
                one.baseYear = "2020";
                one.boxes[static_cast<std::size_t>(box)] = true;
                const auto b0 = Clock::now();
                check.Run(one);
                std::printf("  %-45s %8.1f ms\n", tq::app::DataIntegrityHeading(box), Ms(b0, Clock::now()));
            }
        }
        // The count comes from the first run, where the floor reads the tables before the check
        // has repaired anything.
        if (run == 0) std::printf("floor reads %lld values\n", values);
    }
    std::printf("whole check, every box: %.1f ms (%lld log lines)\n", bestCheck, lines);
    std::printf("floor (SELECT * of the %zu tables read): %.1f ms\n", std::size(kTables), bestFloor);
    // With a check of 300 ms and a floor of 100 ms this prints 3.00. The target is only printed;
    // missing it does not change the exit code.
    std::printf("check / floor: %.2f (target <= 5)\n", bestCheck / bestFloor);
    std::filesystem::remove_all(folder);
    return 0;
}
