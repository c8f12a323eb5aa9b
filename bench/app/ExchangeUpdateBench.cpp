// The update of a case from the file it was imported from, and the change
// reports, on a large grid: ACTIVSg10k converted to a version-30 RAW file and
// an EPC file. Prints the import of the file (the floor: an update reads the
// file through the import once), the update of every component with every
// operation, the change reports, and the rows each touched.
//
//   exchange_update_bench [case.m]   (default: the shared ACTIVSg10k case)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MatpowerCase.h"
#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/pslf/UpdateFromEPC.h"
#include "app/core/psse/DiffWithPSSE.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/UpdateFromRAW.h"
#include "app/schema/CaseSchema.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tq::exchange;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Stands in for the interactive host so that the run needs no window. Status lines are dropped
// because they would mix with the timings. Messages go to stderr, which keeps a refused file
// visible without disturbing the figures on stdout.
class QuietHost : public ExchangeHost {
public:
    void ShowStatus(const std::string&) override {}
    void ShowMessage(const std::string& text, tq::app::MsgIcon = tq::app::MsgIcon::None) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
};

// Adds the three outcomes of one component, so 2 added, 5 modified and 1 deleted give 8. The
// result is a long because the report lines print it with %ld.
long Touched(const UpdateCounts& c) { return c.added + c.modified + c.deleted; }

}  // namespace

int main(int argc, char** argv) {
    const std::string input =
        argc > 1 ? argv[1] : std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg10k.m";
    // A machine without the shared grid is not a failure: the run ends with 0, and the message
    // tells a skipped measurement from a real one.
    if (!std::filesystem::exists(input)) {
        std::printf("exchange_update_bench: %s is absent; nothing measured\n", input.c_str());
        return 0;
    }
    // The folder name is fixed, so what a stopped run left behind is removed first. Otherwise the
    // new case database would meet the old one.
    const auto folder = std::filesystem::temp_directory_path() / "tq_exchange_update_bench";
    std::filesystem::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    const matpower::Case grid = matpower::ReadCase(input);
    const std::string raw = (folder / "grid.raw").string();
    const std::string epc = (folder / "grid.epc").string();
    // The stream is a temporary that is destroyed at the end of the statement, which flushes and
    // closes the file before the import opens it. Binary mode keeps the line ends as the converter
    // made them.
    std::ofstream(raw, std::ios::binary) << matpower::ToRaw30(grid);
    std::ofstream(epc, std::ios::binary) << matpower::ToEpc(grid);
    tq::db::Connection db((folder / tq::schema::kCaseDatabaseName).string());
    QuietHost host;
    ExchangeContext context{db, folder.string(), host};
    std::printf("%s: %zu buses, %zu units, %zu branches\n", input.c_str(), grid.bus.size(), grid.gen.size(),
                grid.branch.size());

    // The time points form a chain: t1 ends the import and also starts the update. The interval of
    // a step therefore includes the printing of the previous result and the construction of its
    // own object, both small beside the file work.
    auto t0 = Clock::now();
    ImportPSSE import(context);
    import.ImportPSSERAW(raw, "30");
    auto t1 = Clock::now();
    std::printf("RAW import (floor)          %8.3f s\n", Seconds(t0, t1));
    // Works on the same context as the import before it, so the file meets a database that has
    // already been through an import of that file. The order of these two steps decides the row
    // counts printed below.
    UpdateTQWithPSSE update(context);
    const bool ok = update.UpdateFromRAW(RawUpdateRequest::Everything(raw, "30"));
    auto t2 = Clock::now();
    std::printf("RAW update, all components  %8.3f s  %s, rows touched: bus %ld load %ld unit %ld branch %ld\n",
                Seconds(t1, t2), ok ? "ok" : "FAILED", Touched(update.buses), Touched(update.loads),
                Touched(update.generators), Touched(update.branches));
    // Runs after the update, so the report compares the file with the case as the update left it.
    DiffWithPSSE diff(context);
    diff.DiffFromPSSE(raw);
    auto t3 = Clock::now();
    std::printf("RAW change report           %8.3f s\n", Seconds(t2, t3));

    ImportPSLF_Old epcImport(context);
    epcImport.ImportPSLFEPC(epc, 0, "17");
    auto t4 = Clock::now();
    std::printf("EPC import (reference)      %8.3f s\n", Seconds(t3, t4));
    // Here lines and transformers have separate counts, where the RAW update reports them through
    // its one branch count.
    UpdateTQWithPSLF epcUpdate(context);
    std::vector<std::string> log;
    bool notAdded = false;
    const bool epcOk = epcUpdate.UpdateFromEPC(RawUpdateRequest::Everything(epc, "18"), log, notAdded);
    auto t5 = Clock::now();
    std::printf("EPC update, all components  %8.3f s  %s, rows touched: bus %ld load %ld unit %ld line %ld xfmr %ld\n",
                Seconds(t4, t5), epcOk ? "ok" : "FAILED", Touched(epcUpdate.buses), Touched(epcUpdate.loads),
                Touched(epcUpdate.generators), Touched(epcUpdate.lines), Touched(epcUpdate.transformers));
    // The connection is closed before the folder goes, because some systems refuse to delete a
    // database file that is still open.
    db.Close();
    std::filesystem::remove_all(folder);
    // The exit code follows the two updates. A missed time target does not change it; the ratios
    // are left to the reader of the output.
    return ok && epcOk ? 0 : 1;
}
