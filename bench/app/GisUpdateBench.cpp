// The map view's Update at full size: 20,000 lines of a stored index drawn
// (layers built, labels sized, layer files saved, the map redrawn) against
// their SELECT plus as many bare line items on a scene (target: at most 4 x).
// Also the base map's share: opening the form (its layers read from the
// program folder) and one redraw of the base map alone.
//
//   gis_update_bench [branches]   (default 20000)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsScene>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/core/gis/SolutionIndex.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/schema/TemplateDatabases.h"
#include "app/ui/gis/GisForms.h"
#include "app/ui/gis/MapCanvas.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Buses on a grid over the central United States, each branch joining two
// of them; every line 345 kV and flagged with an index.
void BuildCase(const std::string& folder, int branches) {
    tq::schema::CreateCaseDatabase(folder);
    tq::db::Connection db;
    db.Open(folder + "/TQ Case Template.mdb");
    // Clearing the tables and filling them share one transaction. Without it each insert would be
    // a commit of its own, and building the case would take far longer than the figures it serves.
    tq::db::Transaction t(db);
    db.Execute("DELETE FROM Branch");
    db.Execute("DELETE FROM Bus");
    // Half as many buses as branches, plus one, which also keeps the count above zero for the
    // modulo below. The default 20,000 branches give 10,001 buses.
    const int buses = branches / 2 + 1;
    tq::db::Statement bus(db, "INSERT INTO Bus (BusID, Name, BaseKV, Latitude, Longitude) VALUES (?1, ?2, 345, ?3, ?4)");
    for (int b = 1; b <= buses; ++b) {
        bus.Reset();
        bus.BindInt64(1, b);
        bus.BindText(2, "B" + std::to_string(b));
        // Latitude takes 100 steps from 30 to 44.85 and longitude moves on one step per hundred
        // buses; the integer division b / 100 is what forms the columns. Bus 250 lies at 37.5,
        // -104.7.
        bus.BindDouble(3, 30.0 + (b % 100) * 0.15);
        bus.BindDouble(4, -105.0 + (b / 100) * 0.15);
        bus.Execute();
    }
    tq::db::Statement line(db, "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status, DCLineNumber, GIShow, "
                               "GISindex) VALUES (?1, ?2, ?3, '1', -1, 0, -1, ?4)");
    for (int i = 1; i <= branches; ++i) {
        line.Reset();
        line.BindInt64(1, i);
        // Both ends are reduced modulo the bus count and shifted by one, so they stay within 1 to
        // buses and the inner joins of the baseline lose no branch. Branch 1 runs from bus 1 to
        // bus 8.
        line.BindInt64(2, 1 + (i - 1) % buses);
        line.BindInt64(3, 1 + (i * 7) % buses);
        // The index goes from 0 to 1.98 in steps of 0.02 and repeats after 100 branches, so the
        // lines carry a spread of values and not one.
        line.BindDouble(4, (i % 100) / 50.0);
        line.Execute();
    }
    t.Commit();
    // These two files are put into the case folder before a form is opened on it: one of four zero
    // bytes, the other empty.
    const char zero[4] = {0, 0, 0, 0};
    std::ofstream(folder + "/TQStatus.txt", std::ios::binary).write(zero, 4);
    std::ofstream(folder + "/SimulationControl.txt") << "";
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is built, so the variable must be
    // set before that. A value already in the environment wins, which lets the run be repeated on
    // a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int branches = argc > 1 ? std::atoi(argv[1]) : 20000;
    const fs::path dir = fs::temp_directory_path() / ("tq_gis_update_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string folder = dir.string();
    // The connection used for building is local to the function and is gone before the context
    // opens its own on the same database.
    BuildCase(folder, branches);

    tq::app::AppContext context;
    context.CaseConnection.Open(folder + "/TQ Case Template.mdb");
    context.CasePath = folder;
    context.folders.install = TQ_INSTALL_DIR;  // the base map
    // Messages from the form are collected here and no dialog waits for an answer; the first one
    // is printed after the rounds.
    tq::app::ScriptedPrompt prompt;
    double update = 1e9, base = 1e9, open = 1e9, redraw = 1e9;
    int baseItems = 0;
    int items = 0;
    for (int round = 0; round < 3; ++round) {
        {
            const auto t1 = Clock::now();
            // A new form per round makes the opening time include the reading of the base layers
            // again, and lets no round start with the lines drawn by the one before.
            tq::ui::GisForm form(context, prompt);
            open = std::min(open, Since(t1));
            const auto t2 = Clock::now();
            // This redraw must come before Update, while the layers are still those the form
            // opened with. Afterwards it would include the lines and no longer give the base map's
            // share.
            form.Canvas().ShowLayers(form.Layers());
            redraw = std::min(redraw, Since(t2));
            baseItems = form.Canvas().ItemCount();
            // The feature's enum value serves as the row of the combo box, so the order of the
            // box's entries has to match the enum.
            form.findChild<QComboBox*>("cmbGISFeature")->setCurrentIndex(
                static_cast<int>(tq::app::gis::GisFeature::LineFlow));
            // With the box off, the drawing uses the GISindex values stored by BuildCase. The case
            // folder holds no result file from which they could be computed.
            form.findChild<QCheckBox*>("chkUpdateIndex")->setChecked(false);
            const auto t0 = Clock::now();
            // The timer starts after both controls are set, so work done by their change signals
            // stays out of the Update figure.
            form.Update();
            update = std::min(update, Since(t0));
            items = form.Canvas().ItemCount();
        }
        // The baseline starts after the form has been destroyed. Its own block ends before the
        // time is taken, so releasing the scene and the statement is part of the figure.
        const auto t0 = Clock::now();
        {
            QGraphicsScene scene;
            tq::db::Statement q(context.CaseConnection,
                                "SELECT Branch.BranchID, Branch.GISindex, Branch.DCLineNumber,"
                                " FrBus.BusID, FrBus.Name, FrBus.BaseKV, FrBus.Latitude, FrBus.Longitude,"
                                " ToBus.BusID, ToBus.Name, ToBus.BaseKV, ToBus.Latitude, ToBus.Longitude"
                                " FROM (Branch INNER JOIN Bus AS FrBus ON Branch.FromBus = FrBus.BusID)"
                                " INNER JOIN Bus AS ToBus ON Branch.ToBus = ToBus.BusID"
                                " WHERE Branch.GIShow <> 0 ORDER BY Branch.DCLineNumber, Branch.rowid");
            // Columns count from 0: 7 and 6 are the longitude and latitude of the from bus, 12 and
            // 11 those of the to bus. Latitude is negated because a scene's y axis points down
            // while north should be up.
            while (q.Step())
                scene.addLine(q.GetDouble(7), -q.GetDouble(6), q.GetDouble(12), -q.GetDouble(11));
        }
        base = std::min(base, Since(t0));
    }
    if (!prompt.Messages().empty()) std::fprintf(stderr, "gis_update_bench: %s\n", prompt.Messages().front().c_str());
    std::printf("Update of %d indexed lines (%d scene items): %.3f s; their SELECT plus %d bare line items: %.3f s; "
                "ratio %.2f (target <= 4)\n",
                branches, items, update, branches, base, update / base);
    std::printf("Opening the map with its base map: %.3f s; redrawing the base map alone (%d items): %.3f s\n", open,
                baseItems, redraw);
    // Closed before the folder is removed, since the database file lies in it.
    context.CaseConnection.Close();
    fs::remove_all(dir);
    return 0;
}
