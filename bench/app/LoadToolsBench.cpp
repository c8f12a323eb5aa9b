// The load tools' hot paths, each as a ratio to the plain work it cannot
// avoid, measured in the same run:
//  - the regional adjustment of 100 areas of 8,784 hours (statistics and
//    Adjust) against reading and writing the same 100 files (target <= 3x);
//  - the hydro schedule's table save of 8,784 hours against one prepared
//    INSERT of 8,784 rows in one transaction (target <= 2x);
//  - one cell edit of the 8,784-hour half-day grid against re-reading every
//    cell's text (target <= 0.1x: the grid keeps a float mirror).
#include "app/core/fuels/HalfDayGrid.h"
#include "app/core/fuels/HydroSchedule.h"
#include "app/core/fuels/LoadModule.h"
#include "app/core/fuels/RegionalLoadAdjust.h"
#include "app/prompt/Prompt.h"
#include "app/schema/TemplateDatabases.h"
#include "common/CalendarDate.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

std::vector<float> Profile(int area) {
    std::vector<float> h(8784);
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<float>(50 + area % 7 + ((i % 24) >= 8 && (i % 24) < 20 ? 40 : 0) + (i / 24) % 5);
    return h;
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tq_load_tools_bench_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    tq::db::Connection db((folder / "TQ Case Template.mdb").string());
    db.ExecuteScript("DELETE FROM LoadArea; DELETE FROM LoadAreaLoad; DELETE FROM Region;"
                     "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R1');");
    const int areas = 100;
    for (int a = 1; a <= areas; ++a) {
        const std::string name = "A" + std::to_string(a);
        const std::string file = "Load_" + name + "_2008.dat";
        db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (?1, ?2, 1)", {a, name});
        db.Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (?1, 2008, ?2)", {a, file});
        tq::app::WriteEEIYearFile((folder / file).string(), 2008, Profile(a), tq::app::EEIWidthRule::ProfileSave);
    }
    tq::app::ScriptedPrompt prompt;

    // 1. Regional adjustment against reading and writing the same files.
    auto t0 = Clock::now();
    for (int a = 1; a <= areas; ++a) {
        const std::string name = "A" + std::to_string(a);
        const auto c = tq::app::ReadEEIFile((folder / ("Load_" + name + "_2008.dat")).string());
        tq::app::WriteEEIYearFile((folder / ("Copy_" + name + ".dat")).string(), 2008, c.sections[0].hours,
                                  tq::app::EEIWidthRule::Always5);
    }
    auto t1 = Clock::now();
    {
        tq::app::RegionalLoadAdjust tool(db, prompt, folder.string(), 1, "R1");
        tool.FillAreasAndYears();
        tool.Select(0, 2008);
        tool.peakPct = "105";
        tool.energyPct = "103";
        tool.UpdateTargets();
        if (!tool.Adjust(false)) std::printf("regional adjustment failed: %s\n", prompt.Messages().back().c_str());
    }
    auto t2 = Clock::now();
    const double io = Ms(t0, t1), adjust = Ms(t1, t2);
    std::printf("regional adjust of %d areas x 8784 h: %.1f ms; read+write of the same files: %.1f ms; ratio %.2f (target <= 3)\n",
                areas, adjust, io, adjust / io);

    // 2. Hydro schedule table save against one prepared INSERT in one transaction.
    db.Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (1, 'C1', '0')");
    tq::app::HydroSchedule schedule(db, prompt, folder.string(), 1, "C1");
    schedule.Load();
    schedule.Grid().Reset(2008, Profile(1));
    t0 = Clock::now();
    schedule.Save();
    t1 = Clock::now();
    {
        tq::db::Transaction t(db);
        auto insert = db.Prepare("INSERT INTO HydroFixedSchedule (CurveID, Year, Date_Time, Value1) VALUES (?1, ?2, ?3, ?4)");
        for (int h = 0; h < 8784; ++h) {
            insert.Reset();
            insert.BindInt64(1, 2);
            insert.BindInt64(2, 2008);
            insert.BindDouble(3, 39448.0 + h / 24.0);
            insert.BindDouble(4, h % 50);
            insert.Execute();
        }
        t.Commit();
    }
    t2 = Clock::now();
    const double save = Ms(t0, t1), plain = Ms(t1, t2);
    std::printf("hydro table save of 8784 h: %.2f ms; one prepared INSERT of 8784 rows: %.2f ms; ratio %.2f (target <= 2)\n",
                save, plain, save / plain);

    // 3. One cell edit against re-reading every cell text.
    tq::app::HalfDayGrid grid;
    grid.Reset(2008, Profile(3));
    const int edits = 10000;
    t0 = Clock::now();
    double sink = 0;
    for (int k = 0; k < edits; ++k) {
        const int row = (k * 7) % grid.Rows(), column = k % 12;
        grid.SetValue(row, column, static_cast<float>(k % 90 + 1));
        sink += grid.CellText(row, column).size();
    }
    t1 = Clock::now();
    const int rereads = 10;
    for (int k = 0; k < rereads; ++k)
        for (int row = 0; row < grid.Rows(); ++row)
            for (int column = 0; column < 12; ++column) sink += std::strtod(grid.CellText(row, column).c_str(), nullptr);
    t2 = Clock::now();
    const double edit = Ms(t0, t1) / edits, reread = Ms(t1, t2) / rereads;
    std::printf("one cell edit: %.5f ms; re-reading 8784 cell texts: %.3f ms; ratio %.5f (target <= 0.1) [%g]\n", edit,
                reread, edit / reread, sink > 0 ? 1.0 : 0.0);

    db.Close();
    fs::remove_all(folder);
    return 0;
}
