// The market editors on a large grid: ACTIVSg10k's buses and branches in a
// fresh case with 200 load areas in two regions.
//   1. "Update Branch Number" for 20 wheeling charges of 50 from and 50 to
//      areas, against one SELECT of every branch with its two bus areas;
//   2. the tariff dialog opening and showing every branch, against a plain
//      SELECT of the view's rows;
//   3. an 8,784-line price import, against inserting the same rows in one
//      transaction.
//
//   market_bench [case.m]   (default: the shared ACTIVSg10k case)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "MatpowerCase.h"
#include "app/core/market/ExternalLMP.h"
#include "app/core/market/MonitoredWheelCharge.h"
#include "app/core/market/Tariff.h"
#include "app/prompt/Prompt.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace {

using Clock = std::chrono::steady_clock;
// The result keeps fractions of a millisecond, since duration is held in a double rather than a
// whole count.
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Hands its base class a callback that drops the text it receives, so message output does not add
// to the measured times.
class QuietPrompt : public tq::app::HeadlessPrompt {
public:
    QuietPrompt() : HeadlessPrompt([](const std::string&) {}) {}
};

// Runs `f` `runs` times and keeps the shortest time, which is the run least disturbed by other
// work on the machine. Whatever `f` sets up inside itself is timed too, and it must leave things
// so that it can run again.
template <class F>
double Best(F&& f, int runs = 3) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto a = Clock::now();
        f();
        best = std::min(best, Ms(a, Clock::now()));
    }
    return best;
}

// Prints the measured time, the floor and their quotient: 30 ms over a floor of 12 ms shows a
// ratio of 2.50. The limit is printed for the reader and does not affect the exit code.
void Report(const char* what, double ms, double floorMs, double limit) {
    std::printf("%-34s %9.1f ms   floor %9.1f ms   ratio %5.2f (limit %.0fx)\n", what, ms, floorMs, ms / floorMs, limit);
}

}  // namespace

// Builds the case once and then runs the three measurements on it, each as a floor and the tool's
// own work. When the case file is absent it prints a note and returns 0, so a machine without the
// data set does not count as a failure.
int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : std::string(TQ_SHARED_DATA_DIR) + "/matpower/case_ACTIVSg10k.m";
    if (!std::filesystem::exists(path)) {
        std::printf("market_bench: %s not found; nothing to measure\n", path.c_str());
        return 0;
    }
    const matpower::Case mpc = matpower::ReadCase(path);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tq_market_bench";
    // The folder name is fixed, so whatever an earlier run left there has to go before the case
    // database is created.
    std::filesystem::remove_all(folder);
    tq::schema::CreateCaseDatabase(folder.string());
    tq::db::Connection db((folder / "TQ Case Template.mdb").string());
    const int areas = 200;
    {
        // All the setup rows go in under one transaction; committing tens of thousands of inserts
        // one by one would take far longer.
        tq::db::Transaction t(db);
        db.ExecuteScript("DELETE FROM Region; DELETE FROM LoadArea; DELETE FROM Bus; DELETE FROM Branch;"
                         "INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1,'R1',0),(2,'R2',0);");
        tq::db::Statement area = db.Prepare("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (?1, ?2, ?3)");
        for (int a = 1; a <= areas; ++a) {
            // Areas 1 to 100 belong to region 1 and 101 to 200 to region 2.
            area.BindAll({a, "A" + std::to_string(a), a <= areas / 2 ? 1 : 2});
            area.Execute();
            area.Reset();
        }
        tq::db::Statement bus = db.Prepare("INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID, Type) VALUES (?1, ?2, ?3, ?4, 1)");
        for (std::size_t i = 0; i < mpc.bus.size(); ++i) {
            const long long id = static_cast<long long>(mpc.bus[i][0]);
            // Buses are dealt out to the areas in turn: bus index 0 goes to area 1, index 199 to
            // area 200 and index 200 to area 1 again. Neighbouring buses in the file so mostly
            // land in different areas. The row is indexed directly, so it needs at least ten
            // columns.
            bus.BindAll({id, "B" + std::to_string(id), mpc.bus[i][9], static_cast<long long>(i % areas) + 1});
            bus.Execute();
            bus.Reset();
        }
        tq::db::Statement br = db.Prepare("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (?1, ?2, ?3, '1', -1)");
        for (std::size_t i = 0; i < mpc.branch.size(); ++i) {
            // Branch identifiers are the position in the case counted from 1, which keeps them
            // unique even for parallel branches between the same two buses.
            br.BindAll({static_cast<long long>(i) + 1, static_cast<long long>(mpc.branch[i][0]),
                        static_cast<long long>(mpc.branch[i][1])});
            br.Execute();
            br.Reset();
        }
        tq::db::Statement wc = db.Prepare("INSERT INTO WheelingCharge (ID, Name, Monitored) VALUES (?1, ?2, -1)");
        tq::db::Statement def = db.Prepare("INSERT INTO WheelingChargeDefinition (ID, Type, AreaRegionID) VALUES (?1, ?2, ?3)");
        for (int c = 1; c <= 20; ++c) {
            wc.BindAll({c, "W_" + std::to_string(c)});
            wc.Execute();
            wc.Reset();
            for (int k = 0; k < 50; ++k) {
                // One side of the charge takes 50 consecutive areas out of 1 to 100, wrapping at
                // the end: charge 1 gets 4 to 53, charge 20 gets 61 to 100 and then 1 to 10. As 50
                // is less than 100, no area repeats within a charge.
                def.BindAll({c, 12, (c * 3 + k) % (areas / 2) + 1});
                def.Execute();
                def.Reset();
                // The other side is drawn the same way from 101 to 200, so the two sides never
                // share an area; charge 1 gets 108 to 157.
                def.BindAll({c, 22, areas / 2 + (c * 7 + k) % (areas / 2) + 1});
                def.Execute();
                def.Reset();
            }
        }
        t.Commit();
    }
    std::printf("%s: %zu buses, %zu branches, %d areas, 20 charges of 50 x 50 areas\n", path.c_str(), mpc.bus.size(),
                mpc.branch.size(), areas);
    QuietPrompt prompt;

    // 1. Branch numbers.
    const double branchFloor = Best([&] {
        tq::db::Statement st = db.Prepare(
            "SELECT Branch.BranchID, Branch.FromBus, Branch.ToBus, Branch.CKT, f.LoadAreaID, t.LoadAreaID FROM Branch "
            "INNER JOIN Bus f ON Branch.FromBus = f.BusID INNER JOIN Bus t ON Branch.ToBus = t.BusID");
        long long n = 0;
        while (st.Step()) n += st.GetInt64(0) + st.GetInt64(4);
        // Using the sum in a test keeps the compiler from dropping the reads as unused work.
        if (n == 42) std::printf("!");
    });
    // Set back to 0 inside each run, so the figure printed is that of the last run and not the sum
    // over the runs.
    long total = 0;
    const double branchMs = Best([&] {
        tq::app::market::MonitoredWheelCharge form(db, prompt);
        form.UpdateBranchNumbers();
        total = 0;
        for (const auto& i : form.items) total += std::stol(i.branchCount);
    });
    std::printf("  %ld branch rows over the 20 charges\n", total);
    Report("Update Branch Number", branchMs, branchFloor, 3);

    // 2. The tariff dialog.
    const double tariffFloor = Best([&] {
        // Joins each branch to both of its buses, their areas and their regions, so the floor pays
        // for the same kind of lookups as the view.
        tq::db::Statement st = db.Prepare(
            "SELECT Branch.FromBus, Branch.ToBus, Branch.CKT, Bus.BaseKV, Bus_1.BaseKV, LoadArea.LoadAreaName, "
            "LoadArea_1.LoadAreaName, Region.RegionName, Region_1.RegionName, Branch.TariffFrom, Branch.TariffTo, "
            "Branch.BranchID FROM Branch INNER JOIN Bus ON Branch.FromBus = Bus.BusID INNER JOIN Bus AS Bus_1 ON "
            "Branch.ToBus = Bus_1.BusID INNER JOIN LoadArea ON Bus.LoadAreaID = LoadArea.LoadAreaID INNER JOIN "
            "LoadArea AS LoadArea_1 ON Bus_1.LoadAreaID = LoadArea_1.LoadAreaID INNER JOIN Region ON "
            "LoadArea.RegionID = Region.RegionID INNER JOIN Region AS Region_1 ON LoadArea_1.RegionID = Region_1.RegionID");
        std::size_t n = 0;
        while (st.Step()) n += st.GetText(5).size() + st.GetText(2).size();
        if (n == 42) std::printf("!");
    });
    const double tariffMs = Best([&] {
        tq::app::market::Tariff form(db, prompt);
        form.Show();
    });
    Report("Tariff dialog opening + Show", tariffMs, tariffFloor, 3);

    // 3. The price import.
    const std::string csv = (folder / "N1_LMP.csv").string();
    {
        std::ofstream out(csv, std::ios::binary);
        out << "Date,Hour,LMP,Energy,Loss,Congestion\r\n";
        // 366 days of 24 hours give the 8,784 lines. The month is 1 + d / 31 and the hour runs
        // from 1 to 744 within it, so no two lines share a month and hour; the day stays at 28 or
        // below and is valid in any month.
        for (int d = 0; d < 366; ++d)
            for (int h = 1; h <= 24; ++h)
                out << (1 + d / 31) << "/" << (1 + d % 28) << "/2024," << h + (d % 31) * 24 << ",35.12,30,1.1,4.02\r\n";
    }
    db.Execute("INSERT INTO FTR_Source (ID, Name, SubType) VALUES (1, 'N1', 'Hub')");
    const double importFloor = Best([&] {
        // A new database file for each run, so the inserts never meet the keys of the run before.
        // Removing and creating the file is part of the floor.
        const std::filesystem::path f = folder / "floor.mdb";
        std::filesystem::remove(f);
        tq::db::Connection plain(f.string(), tq::db::OpenMode::Create);
        plain.Execute("CREATE TABLE t (Date TEXT NOT NULL, Hour INTEGER NOT NULL, TotalLMP DOUBLE, Energy DOUBLE, "
                      "Losses DOUBLE, Congestion DOUBLE, PRIMARY KEY (Date, Hour))");
        tq::db::Transaction t(plain);
        tq::db::Statement ins = plain.Prepare("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        for (int d = 0; d < 366; ++d)
            for (int h = 1; h <= 24; ++h) {
                // The date is the same in every row; the hour, counted on from 1 to 8784, keeps
                // the primary key unique.
                ins.BindAll({"2024-01-01 00:00:00", d * 24 + h, 35.12, 30.0, 1.1, 4.02});
                ins.Execute();
                ins.Reset();
            }
        t.Commit();
    });
    const double importMs = Best([&] {
        // Removed before each run, so that none starts with a file of this name left by the one
        // before.
        std::filesystem::remove(folder / "External_LMP.mdb");
        tq::app::market::ExternalLMP form(db, prompt, folder.string());
        form.ImportFile("N1", csv);
    });
    Report("8,784-line price import", importMs, importFloor, 2);
    std::filesystem::remove_all(folder);
    return 0;
}
