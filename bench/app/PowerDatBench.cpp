// The plant mapping's "Search" over 20,000 synthetic plants, scored and
// shown in the candidate list's model, against a plain read of the same
// Plant rows in the same run (target <= 3x).
#include <QApplication>
#include <QTableView>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/schema/TemplateDatabases.h"
#include "app/ui/units/UnitEditorForms.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

namespace fs = std::filesystem;
using namespace tq;

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Runs f several times and returns the shortest time in milliseconds. The clock surrounds the
// whole call, so anything f prepares for itself is counted.
template <class F>
double Best(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto a = Clock::now();
        f();
        best = std::min(best, Ms(a, Clock::now()));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this must come first. The
    // offscreen plugin lets the form run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    const fs::path work = fs::temp_directory_path() / ("tq_powerdat_bench_" + std::to_string(::getpid()));
    fs::create_directories(work);
    schema::CreateCaseDatabase(work.string());
    app::AppContext context;
    context.CaseConnection.Open((work / "TQ Case Template.mdb").string());
    context.CasePath = work.string();
    db::Connection& caseDb = context.CaseConnection;
    // The case holds a single generator, on a bus named like the search text used below.
    caseDb.ExecuteScript(
        "INSERT INTO PSSEArea (PSSEAreaID, PSSEAreaName) VALUES (1, 'East');"
        "INSERT INTO PSSEZone (PSSEZoneID, PSSEZoneName) VALUES (1, 'Z1');"
        "INSERT INTO Bus (BusID, Name, PSSEAreaID, PSSEZoneID) VALUES (1, 'Big Bend', 1, 1);"
        "INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorID, GeneratorType, PSSEMaxCap) VALUES "
        "(1, 'Big Bend 1', 1, '1', 1, 800);");
    const int plants = 20000;
    {
        // This connection lives only in the block, so the plant rows are committed and the file is
        // closed before the form is given its path.
        db::Connection data((work / "PowerDat.mdb").string(), db::OpenMode::Create);
        data.ExecuteScript(
            "CREATE TABLE Plant (PlantName TEXT, Capacity DOUBLE, PM TEXT, State TEXT, SubNERC TEXT, Company TEXT, "
            "Used BOOLEAN);"
            "CREATE TABLE MapResult (TQUnitName TEXT, BusID INTEGER, UnitID TEXT, Status BOOLEAN, Dispatch DOUBLE, "
            "Capacity DOUBLE, Matched BOOLEAN, PlantName TEXT, PM TEXT);");
        db::Transaction t(data);
        // 7919 shares no factor with 20,000, so i * 7919 % plants yields each number from 0 to
        // 19,999 once, in scattered order: i = 3 gives 23,757 % 20,000 = 3,757. A plant count that
        // is a multiple of 7919 would break this. The product stays below 2^31 for these sizes.
        for (int i = 0; i < plants; ++i)
            data.Execute("INSERT INTO Plant VALUES (?1, ?2, 'ST', 'TX', 'ERCOT', ?3, 0)",
                         {"Generating Station " + std::to_string(i * 7919 % plants), 50.0 + i % 900,
                          "Company " + std::to_string(i % 97)});
        t.Commit();
    }
    app::ScriptedPrompt prompt;
    app::FormOpeners openers;
    ui::UnitsEnv env{nullptr, context, prompt, openers};
    ui::PowerDatForm form(env, (work / "PowerDat.mdb").string());
    form.Mapper().searchText = "Big Bend";
    // ShowAll belongs to the timed work, because the target covers the shown list as well as the
    // search.
    const double search = Best(5, [&] {
        form.Mapper().Search();
        form.ShowAll();
    });
    const double read = Best(5, [&] {
        db::Recordset rs;
        // The comparison reads through the mapper's own connection, so both measurements use the
        // same open database.
        rs.Open(form.Mapper().Data(), "SELECT PlantName, Capacity, PM, State, SubNERC, Company FROM Plant ORDER BY rowid");
        std::size_t n = 0;
        // Adding up the name lengths makes the loop use what it reads.
        for (; !rs.IsEOF(); rs.MoveNext()) n += rs.GetText(0).size();
        if (n == 0) std::puts("");
    });
    // The plant count printed is the model's row count, not the constant, so the line shows how
    // many candidates the list really holds.
    std::printf("PowerDat Search of %d plants, scored and shown in the candidate model: %.1f ms; plain read of the "
                "same Plant rows: %.1f ms (ratio %.2f, target <= 3)\n",
                form.Candidates()->model()->rowCount(), search, read, search / read);
    // The case database is closed before its folder is deleted.
    context.CaseConnection.Close();
    fs::remove_all(work);
    return 0;
}
