// Element-view exports at full size, each beside the cost of reading the
// same hour records in order (R) and of writing the same bytes from memory
// (W):
//  (a) the LMP export of every bus of a synthetic leap year, 2,000 buses,
//      K = 8 (target E <= 3 x (R + W));
//  (b) the line study summary of 3,000 lines, K = 4 (target E <= 4 x (R + W));
//  (c) a 20-block output-recording replay (bus hourly exports, line hourly
//      exports and summaries of every element) on a finished run, beside the
//      same 20 exports called directly (target replay <= 1.2 x direct). It
//      needs the case folder of a finished year, for instance the RTS-GMLC
//      demo (examples/rts-gmlc/build_case.py, then Tarvolen); without one it
//      says so and is left out.
// The result files of (a) and (b) are sparse (their values read as zeros)
// and read once before the timings, so that both E and R read from the page
// cache; each figure is the best of three runs.
//
//   result_exports_bench [work folder [finished case folder]]
//   (default work folder: a temporary folder)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ResultFilesBench.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/ElementReplays.h"
#include "app/core/results/ElementViews.h"
#include "app/core/results/MacroReplay.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/prompt/Prompt.h"

namespace fs = std::filesystem;
using namespace tq;
using namespace result_bench;

namespace {

// Times one pass in hour order over an hourly result file, with opening it included. main calls it
// once per kind to warm the page cache and then, through Best, for the R of Report.
double ReadAll(const app::StudySettings& s, app::ElementKind kind, int year) {
    const auto t = Clock::now();
    app::ResultFileAccess f;
    std::string error;
    if (!f.OpenHourly(s.HourlyPath(year), kind, s.map.values, error)) std::fprintf(stderr, "%s\n", error.c_str());
    std::vector<float> record;
    // The header's day count gives the number of hour records: 366 days x 24 = 8,784 for the leap
    // year. The cast comes first so that the product is 64-bit.
    const std::int64_t hours = static_cast<std::int64_t>(results::DaysCovered(f.Header())) * 24;
    for (std::int64_t h = 0; h < hours; ++h) f.ReadRecord(h, record, error);
    return Seconds(t);
}

// Prints the measured seconds and their ratios; nothing is asserted, so a missed target does not
// change the exit code. With E 0.9, R 0.2 and W 0.1 it shows E/W 9.00, E/R 4.50 and E/(R+W) 3.00.
// Targets print without decimals and should be whole numbers.
void Report(const char* what, double e, double r, double w, double target) {
    std::printf("%s: E %.3f s, R %.3f s, W %.3f s, E/W %.2f, E/R %.2f, E/(R+W) %.2f (target <= %.0f)\n", what, e, r,
                w, e / w, e / r, e / (r + w), target);
}

// (c): the replay of 20 blocks and the same exports called directly.
void ReplayBench(const std::string& caseFolder) {
    // The replay and the direct calls share this context, so both work on the same open case
    // database.
    app::AppContext context;
    context.CasePath = caseFolder;
    try {
        // A database that cannot be opened throws; the handler then ends only this part, and main
        // still returns 0.
        context.CaseConnection.Open(caseFolder + "/TQ Case Template.mdb", db::OpenMode::ReadOnly);
    } catch (const std::exception& e) {
        std::printf("(c) replay: cannot open the case database in %s: %s\n", caseFolder.c_str(), e.what());
        return;
    }
    // Messages go to stderr and stay apart from the figures on stdout.
    app::HeadlessPrompt prompt([](const std::string& t) { std::fprintf(stderr, "%s\n", t.c_str()); });
    app::RecordedChartWindows charts;
    // Only the direct calls are given this object. The replay handlers are registered without it
    // further down.
    app::TimeOfUse tou;
    tou.LoadHolidays(context.CaseConnection);
    tou.LoadSettings(context.CaseConnection);

    // One block: its kind, export, variable captions and the view the
    // direct call gets.
    struct Block {
        app::ElementKind kind;
        std::string exportKind, column;
        std::vector<std::string> variables;
    };
    // What the macro text and the direct views both draw on for one element kind, so that the two
    // sides export the same elements and variables.
    struct Kind {
        app::ElementKind kind;
        app::StudySettings settings;
        std::vector<app::ElementRow> rows;
        std::vector<std::string> recorded;  // captions of the recorded variables
    };
    // Filled in the order Bus, Line. The lookups below take kinds[0] for buses and kinds[1] for
    // lines, so the order of the loop must not change.
    std::vector<Kind> kinds;
    for (app::ElementKind k : {app::ElementKind::Bus, app::ElementKind::Line}) {
        Kind kind{k, app::StudySettings::Read(caseFolder, k), {}, {}};
        app::ElementListModel model(k);
        std::string error;
        // The start year and trial "1" are the same values the macro blocks carry under @Year and
        // @MC Trial.
        const app::RefreshContext refresh{kind.settings, kind.settings.startYear, "1"};
        const bool ok = k == app::ElementKind::Bus
                            ? app::RefreshBuses(context.CaseConnection, refresh, {}, {}, model, prompt, error)
                            : app::RefreshLines(context.CaseConnection, refresh, true, {}, {}, model, prompt, error);
        // An empty list ends the part just as a failed refresh does, before any file is written to
        // the case folder.
        if (!ok || model.Available().empty()) {
            std::printf("(c) replay: no %s list in %s: %s\n", k == app::ElementKind::Bus ? "bus" : "line",
                        caseFolder.c_str(), error.c_str());
            return;
        }
        kind.rows = model.Available();
        const app::PlotOptions options(k, kind.settings.map, kind.settings.TrialChoices());
        // Only captions of enabled variables are kept. The size test guards the index, since the
        // captions and the enabled flags are separate lists.
        for (std::size_t i = 0; i < options.Captions().size(); ++i)
            if (i < options.enabled.size() && options.enabled[i]) kind.recorded.push_back(options.Captions()[i]);
        kinds.push_back(std::move(kind));
    }
    std::vector<Block> blocks;
    // These references point into kinds and stay valid because nothing is pushed to it after this
    // point.
    const auto& busVars = kinds[0].recorded;
    const auto& lineVars = kinds[1].recorded;
    // Each pair of blocks shares one variable in both layouts: blocks 4 and 5 both take
    // busVars[2], if there are that many, first as "Element" and then as "Hour". The modulo starts
    // the list again when fewer than five are recorded.
    for (int i = 0; i < 10; ++i)
        blocks.push_back({app::ElementKind::Bus, "Hourly", i % 2 ? "Hour" : "Element",
                          {busVars[static_cast<std::size_t>(i / 2) % busVars.size()]}});
    const char* lineExports[] = {"Hourly", "Monthly", "Yearly", "Study"};
    // Ten blocks over four export kinds make three Hourly, three Monthly, two Yearly and two
    // Study. The variable moves on with every block and wraps at the end of lineVars.
    for (int i = 0; i < 10; ++i)
        blocks.push_back({app::ElementKind::Line, lineExports[i % 4], "Element",
                          {lineVars[static_cast<std::size_t>(i) % lineVars.size()]}});

    // The macro, as a recording in the window writes it: every element
    // listed by its columns.
    std::string macro;
    // The block number b names the output file, so replay_7.csv is later compared with
    // direct_7.csv.
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const Block& block = blocks[b];
        const Kind& kind = kinds[block.kind == app::ElementKind::Bus ? 0 : 1];
        const std::string type = block.kind == app::ElementKind::Bus ? "BUS" : "TransmissionLine";
        // Keys stand behind one tab and their values behind two, each on its own CRLF line. The
        // file name is bare; the results are looked for in the case folder afterwards.
        macro += "<" + type + " Start>\r\n\t@Year:\r\n\t\t" + std::to_string(kind.settings.startYear) +
                 "\r\n\t@MC Trial:\r\n\t\t1\r\n\t@Column:\r\n\t\t" + block.column + "\r\n\t@Export:\r\n\t\t" +
                 block.exportKind + "\r\n\t@File Name:\r\n\t\treplay_" + std::to_string(b) + ".csv\r\n\t@Variable:\r\n";
        for (const auto& v : block.variables) macro += "\t\t" + v + "\r\n";
        macro += "\t@Item:\r\n";
        for (const app::ElementRow& r : kind.rows) {
            macro += "\t\t";
            // Cells are joined by a tab and a comma, and a last "No" field closes the line: the
            // cells 101 and ABEL become "101\t,ABEL\t,No" behind two tabs.
            for (std::size_t c = 0; c < r.cells.size(); ++c) macro += (c ? "\t," : "") + r.cells[c];
            macro += "\t,No\r\n";
        }
        macro += "<" + type + " End>\r\n";
    }
    const std::string macroPath = caseFolder + "/bench_replay.rec";
    // The temporary stream is destroyed at the end of this statement, so the macro is flushed and
    // closed before the first replay reads it.
    std::ofstream(macroPath, std::ios::binary) << macro;
    app::ReplayRegistry registry;
    app::RegisterElementReplays(registry, context, prompt, charts);
    bool replayed = true;
    const auto replayOnce = [&] {
        const auto t = Clock::now();
        // The run stands on the left of && so that it takes place even after an earlier failure.
        // Once false, the flag stays false, and the last line of output reports it.
        replayed = static_cast<bool>(app::RunAutomaticOutput(context, registry, macroPath, false)) && replayed;
        return Seconds(t);
    };

    // The same exports on views made beforehand.
    struct Direct {
        std::unique_ptr<app::PlotOptions> options;
        std::unique_ptr<app::ElementListModel> model;
        app::YearSelection year;
    };
    std::vector<Direct> direct;
    for (const Block& block : blocks) {
        const Kind& kind = kinds[block.kind == app::ElementKind::Bus ? 0 : 1];
        Direct d{std::make_unique<app::PlotOptions>(block.kind, kind.settings.map, kind.settings.TrialChoices()),
                 std::make_unique<app::ElementListModel>(block.kind), {}};
        d.options->hourlyLayout = block.column == "Hour" ? 1 : 0;
        // The default ticks are cleared first; then only captions equal to one of the block's
        // variables are ticked, which leaves the selection the macro block names.
        d.options->checked.assign(d.options->checked.size(), false);
        for (std::size_t i = 0; i < d.options->Captions().size() && i < d.options->checked.size(); ++i)
            for (const auto& v : block.variables)
                if (d.options->Captions()[i] == v) d.options->checked[i] = true;
        // All rows are selected, as the macro lists every row under @Item.
        d.model->SetAvailable(kind.rows);
        d.model->AddAll();
        std::string error;
        app::SelectYear(kind.settings, kind.settings.startYear, d.year, error);
        direct.push_back(std::move(d));
    }
    bool exported = true;
    // Runs the 20 exports in block order. The small view and services objects are made inside the
    // timing, whereas options, models and year ranges are ready beforehand.
    const auto callOnce = [&] {
        const auto t = Clock::now();
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const Block& block = blocks[b];
            const Kind& kind = kinds[block.kind == app::ElementKind::Bus ? 0 : 1];
            const app::ViewState view{kind.settings, *direct[b].options, *direct[b].model, kind.settings.startYear,
                                      direct[b].year.fileStart, direct[b].year.fileEnd};
            app::ViewServices services{context, prompt, charts, tou, {}, {},
                                       caseFolder + "/direct_" + std::to_string(b) + ".csv", {}};
            bool ok = false;
            // Bus blocks are all hourly, so their export kind is not looked at. For lines the two
            // flags of ExportSummary choose the period: Monthly gives true and false, Study gives
            // false and true, and Yearly is the case with both false.
            if (block.kind == app::ElementKind::Bus) ok = app::bus_view::ExportHourly(view, services);
            else if (block.exportKind == "Hourly") ok = app::line_view::ExportHourly(view, services);
            else ok = app::line_view::ExportSummary(view, services, block.exportKind == "Monthly",
                                                    block.exportKind == "Study");
            // One failed export marks the whole series as failed, but the remaining blocks still
            // run so that the timing covers all 20.
            exported = exported && ok;
        }
        return Seconds(t);
    };
    // The two alternate, five rounds, so that the load of a shared machine
    // falls on both alike; the best of each.
    double replay = 1e30, calls = 1e30;
    // Every round uses the same file names, so the comparison below sees what is there after the
    // fifth round.
    for (int round = 0; round < 5; ++round) {
        replay = std::min(replay, replayOnce());
        calls = std::min(calls, callOnce());
    }
    std::size_t same = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        std::ifstream a(caseFolder + "/replay_" + std::to_string(b) + ".csv", std::ios::binary);
        std::ifstream d(caseFolder + "/direct_" + std::to_string(b) + ".csv", std::ios::binary);
        std::stringstream sa, sd;
        sa << a.rdbuf();
        sd << d.rdbuf();
        // Two missing or empty files would compare equal, so an empty replay file is not counted.
        // A full match prints 20 of 20.
        if (!sa.str().empty() && sa.str() == sd.str()) ++same;
        // Removing a file that was never written is no error here; the call just returns false.
        fs::remove(caseFolder + "/replay_" + std::to_string(b) + ".csv");
        fs::remove(caseFolder + "/direct_" + std::to_string(b) + ".csv");
    }
    fs::remove(macroPath);
    std::printf("(c) 20-block replay, %zu buses and %zu lines of %s: replay %.3f s, direct %.3f s, ratio %.2f "
                "(target <= 1.2); %zu of 20 files the same%s\n",
                kinds[0].rows.size(), kinds[1].rows.size(), caseFolder.c_str(), replay, calls, replay / calls, same,
                replayed && exported ? "" : " (a block failed)");
}

}  // namespace

int main(int argc, char** argv) {
    // The process id in the default name keeps two runs at the same time out of each other's
    // folder.
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("tq_exports_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    app::AppContext context;
    context.CasePath = dir.string();
    app::HeadlessPrompt prompt([](const std::string& t) { std::fprintf(stderr, "%s\n", t.c_str()); });
    app::RecordedChartWindows charts;
    app::TimeOfUse tou;
    tou.SetWindows(7, 23, 7, 23, 0, 0, 6, false);
    tou.SetHolidays({});
    {
        // Must be written and closed before StudySettings::Read is called on this folder, hence
        // the inner scope. The eight ones for buses and four for lines agree with the k of 8 and 4
        // that size the files below, so they have to be changed together.
        std::ofstream control(dir / "SimulationControl.txt", std::ios::binary);
        control << "\"Simulation Start Date\" 1/1/2012\r\n\"Simulation End Date\" 12/31/2012\r\n"
                   "\"Monte Carlo Simulation\" 0\r\n\"Number of Monte Carlo Trials\" 1\r\n"
                   "\"Hour Var Selection Bus\" 11111111\r\n\"Hour Var Selection Line\" 1111\r\n";
    }

    // (a) buses.
    {
        const int n = 2000, k = 8;
        const app::StudySettings s = app::StudySettings::Read(dir.string(), app::ElementKind::Bus);
        std::string head;
        // Seven 4-byte integers: first day, last day and number of elements, 28 bytes in all. The
        // directory follows at 28 bytes a bus, so head ends at 28 + 2,000 x 28 = 56,028 bytes.
        for (int v : {2012, 1, 1, 2012, 12, 31, n}) Append(head, static_cast<std::int32_t>(v));
        std::vector<app::ElementRow> rows;
        for (int b = 0; b < n; ++b) {
            Append(head, static_cast<std::int32_t>(1000 + b));
            Append(head, 138.0f);
            Field(head, "BUS " + std::to_string(b), 20);
            // The id and name cells are made from the same b as the directory entry and must go on
            // matching it.
            rows.push_back({{std::to_string(1000 + b), "BUS " + std::to_string(b), "138", "NA"}, ""});
        }
        // Each bus hour record holds one 4-byte value ahead of the n x k values, which is the + 1:
        // 16,001 x 4 = 64,004 bytes an hour. The LL constant makes the product 64-bit.
        WriteSparse(s.HourlyPath(2012), head,
                    static_cast<std::int64_t>(head.size()) + 8784LL * 4 * (static_cast<std::int64_t>(n) * k + 1));
        app::ElementListModel model(app::ElementKind::Bus);
        model.SetAvailable(rows);
        model.AddAll();
        app::PlotOptions options(app::ElementKind::Bus, s.map, s.TrialChoices());
        const app::ViewState view{s, options, model, 2012, OleDateTime(2012, 1, 1), OleDateTime(2012, 12, 31)};
        app::ViewServices services{context, prompt, charts, tou, {}, {}, (dir / "bus.csv").string(), {}};
        ReadAll(s, app::ElementKind::Bus, 2012);  // the file in the page cache for both
        // E has to be measured before W, because the export writes the bus.csv that WriteBack
        // reads. That is why it is a statement of its own: the order in which the arguments of
        // Report are evaluated is not fixed.
        const double e = Best([&] {
            const auto t = Clock::now();
            app::bus_view::ExportHourly(view, services);
            return Seconds(t);
        });
        Report("(a) LMP export, 2,000 buses, K 8, 8,784 hours", e, Best([&] { return ReadAll(s, app::ElementKind::Bus, 2012); }),
               Best([&] { return WriteBack((dir / "bus.csv").string(), (dir / "bus_copy.csv").string()); }), 3);
        // Only the large input file is deleted here. In a work folder given by the user, bus.csv
        // and its copy stay.
        fs::remove(s.HourlyPath(2012));
    }
    // (b) lines.
    {
        const int n = 3000, k = 4;
        const app::StudySettings s = app::StudySettings::Read(dir.string(), app::ElementKind::Line);
        std::string head;
        for (int v : {2012, 1, 1, 2012, 12, 31, n}) Append(head, static_cast<std::int32_t>(v));
        std::vector<app::ElementRow> rows;
        // A line's directory entry is two 4-byte bus numbers, a 2-byte text and a float, 14 bytes
        // in all. The row below repeats both bus numbers and the "1".
        for (int b = 0; b < n; ++b) {
            Append(head, static_cast<std::int32_t>(1000 + b));
            Append(head, static_cast<std::int32_t>(5000 + b));
            Field(head, "1", 2);
            Append(head, 100.0f);
            rows.push_back({{std::to_string(b), std::to_string(1000 + b), "F", std::to_string(5000 + b), "T", "1", "0",
                             "0"},
                            ""});
        }
        // Line records have no leading value, unlike the bus records above: 3,000 x 4 x 4 = 48,000
        // bytes an hour.
        WriteSparse(s.HourlyPath(2012), head,
                    static_cast<std::int64_t>(head.size()) + 8784LL * 4 * static_cast<std::int64_t>(n) * k);
        app::ElementListModel model(app::ElementKind::Line);
        model.SetAvailable(rows);
        model.AddAll();
        app::PlotOptions options(app::ElementKind::Line, s.map, s.TrialChoices());
        const app::ViewState view{s, options, model, 2012, OleDateTime(2012, 1, 1), OleDateTime(2012, 12, 31)};
        app::ViewServices services{context, prompt, charts, tou, {}, {}, (dir / "lines.csv").string(), {}};
        ReadAll(s, app::ElementKind::Line, 2012);
        const double e = Best([&] {
            const auto t = Clock::now();
            // The flags false and true select the study summary, as for the "Study" blocks of the
            // replay.
            app::line_view::ExportSummary(view, services, false, true);
            return Seconds(t);
        });
        Report("(b) line study summary, 3,000 lines, K 4", e,
               Best([&] { return ReadAll(s, app::ElementKind::Line, 2012); }),
               Best([&] { return WriteBack((dir / "lines.csv").string(), (dir / "lines_copy.csv").string()); }), 4);
        fs::remove(s.HourlyPath(2012));
    }
    // Only the folder this run made up itself is deleted; one named on the command line is kept
    // with its contents.
    if (argc <= 1) fs::remove_all(dir);
    // The case folder is the second argument, so a work folder must be given as well to run (c).
    if (argc > 2)
        ReplayBench(argv[2]);
    else
        std::printf("(c) replay: left out, no finished case folder given (second argument)\n");
    return 0;
}
