// Hydro-thermal coordination at full size:
//  1. the daily load profile of a 31-day stage for 20 areas, against parsing
//     each area's year file once (target: within 2x);
//  2. writing the input set of a 52-stage, 30-plant, 200-block long-term run
//     and reading a solution of that size, against writing the same bytes at
//     once (target: within 2x);
//  3. Selvane's solve time of that long-term model.
//
//   hydrothermal_bench   (works in a temporary folder)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/core/fuels/LoadModule.h"
#include "app/core/hydrothermal/CoordinationFiles.h"
#include "app/core/hydrothermal/LoadProfiles.h"
#include "app/core/hydrothermal/Stages.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"
#include "tools/selvane/Selvane.h"

namespace fs = std::filesystem;
namespace hy = tq::app::hydro;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// The folder must end in a slash, because file names are appended to it directly. The case made
// here holds 20 areas, each with a year file for 2011.
void LoadProfileFigures(const std::string& folder) {
    tq::schema::CreateCaseDatabase(folder);
    tq::db::Connection db(folder + "TQ Case Template.mdb");
    std::vector<std::string> files;
    for (int a = 1; a <= 20; ++a) {
        std::string name = "Area" + std::to_string(a) + ".dat";
        db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (?, ?, 1)",
                   {tq::db::Value(a), tq::db::Value("Area" + std::to_string(a))});
        db.Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (?, 2011, ?)",
                   {tq::db::Value(a), tq::db::Value(name)});
        // One value per hour of a 365-day year: 1000 plus the area number plus 10 per hour of the
        // day. Area 3 at h = 25 gets 1000 + 3 + 10 = 1013. The differing areas and hours keep the
        // files from being identical.
        std::vector<float> hours(8760);
        for (size_t h = 0; h < hours.size(); ++h) hours[h] = static_cast<float>(1000 + a + (h % 24) * 10);
        tq::app::WriteEEIYearFile(folder + name, 2011, hours, tq::app::EEIWidthRule::Always5);
        files.push_back(folder + name);
    }
    auto t0 = Clock::now();
    // The parsed loads are thrown away, as the time is what counts here. It is the measure for the
    // profile, which needs the same 20 files.
    for (const auto& f : files) (void)tq::app::ReadEEIFile(f);
    const double parse = Seconds(t0);
    // A single stage, 1 to 31 March, whose last field repeats the day count of its dates.
    std::vector<hy::StageRecord> stages = {{1, OleDateTime(2011, 3, 1), OleDateTime(2011, 3, 31), 31}};
    auto areas = hy::ReadRunAreas(db);
    t0 = Clock::now();
    // The reader is built inside the timed part and starts without anything from the parsing
    // above, so whatever it has to load is charged to the profile.
    hy::AreaLoadReader reader(db, folder);
    hy::CreateLoadProfile(reader, areas, hy::Horizon::MidTerm, stages, 0);
    const double profile = Seconds(t0);
    std::printf("daily load profile, 31 days x 20 areas: %.3f s; parsing the 20 year files once: %.3f s; "
                "ratio %.2f (target <= 2)\n",
                profile, parse, profile / parse);
}

// Builds a model in memory, writes its input files, solves it from those files and reads the
// solution back. The order matters: the solve needs the files of the first loop, and the one-file
// baselines need the solution's text.
void LongTermFigures(const std::string& folder) {
    const int stagesN = 52, plantsN = 30, blocksN = 200;
    // 52 stages of 7 days make 364 days. The series of areas and plants below are given one value
    // per stage, so their lengths must equal stagesN.
    std::vector<int> stageDays(stagesN, 7);
    std::vector<hy::AreaLoadRow> loads;
    std::vector<long> areaIDs;
    for (int a = 1; a <= 10; ++a) {
        areaIDs.push_back(a);
        loads.push_back({a, std::vector<double>(stagesN, 250.0)});
    }
    std::vector<hy::HydroPlantLine> plantLines;
    std::vector<std::pair<long, std::optional<long>>> plantAreas;
    std::vector<hy::PlantStageData> data;
    for (int p = 1; p <= plantsN; ++p) {
        // The area 1 + p % 10 is within the ten areas made above; plant 10 goes to area 1 and
        // plant 11 to area 2. The same expression is used in the plant-to-area list on the next
        // line, and the two must stay equal.
        plantLines.push_back({p, 10, 0, true, 500, true, 500, 0.9, 1 + p % 10, 5});
        plantAreas.emplace_back(p, 1 + p % 10);
        hy::PlantStageData d{p, "Plant" + std::to_string(p), {}};
        // Six constant series per plant, one number for each, spread over the stages by the loop
        // below. The array length and the loop bound of 6 belong together.
        const float v[6] = {4, 120, 1000, 50, 100, 0};
        for (int k = 0; k < 6; ++k) d.Values[static_cast<size_t>(k)].assign(stagesN, v[k]);
        data.push_back(d);
    }
    std::vector<hy::ThermalBlock> blocks;
    // The remainders vary the blocks without random numbers, so the solve is repeatable. Block 15
    // gets area 6 and the values 60 + 10 = 70 and 20 + 2 = 22.
    for (int b = 1; b <= blocksN; ++b) blocks.push_back({b, 1 + b % 10, 60.0f + static_cast<float>(b % 7) * 10, 20.0f + static_cast<float>(b % 13)});
    // Each figure is the best of kRounds runs (the first ones warm the
    // caches and the file system).
    constexpr int kRounds = 30;
    // Makes the texts afresh on each call, so that a timed round pays for forming them as well as
    // for writing them.
    const auto makeTexts = [&]() -> std::vector<std::pair<std::string, std::string>> {
        return {{"Selvane_SimuControl.txt", hy::SimuControlText(hy::Horizon::LongTerm, false, false)},
                {"Selvane_AreaLoad.csv", hy::AreaLoadText(hy::Horizon::LongTerm, loads, stagesN)},
                {"Selvane_HydroPlant.csv", hy::HydroPlantText(plantLines)},
                {"Selvane_Thermal.csv", hy::ThermalText(hy::Horizon::LongTerm, blocks, stageDays)},
                {"Selvane_SysInfoPara.csv", hy::SysInfoText(areaIDs, plantAreas, blocks)},
                {"Selvane_StageDuration.csv", hy::StageDurationText(hy::Horizon::LongTerm, stageDays)},
                {"Selvane_StageData.csv", hy::LongtermInputText(data, stagesN)}};
    };
    std::vector<std::pair<std::string, std::string>> files;
    double write = 1e9, texts = 1e9;
    // The texts time is a part of the write time, not an addition to it: both count from the same
    // t0. Rounds after the first overwrite existing files, and the last one leaves the input set
    // in place for the solve.
    for (int round = 0; round < kRounds; ++round) {
        const auto t0 = Clock::now();
        files = makeTexts();
        const auto t1 = Clock::now();
        texts = std::min(texts, std::chrono::duration<double>(t1 - t0).count());
        for (const auto& [name, text] : files) hy::WriteCaseFile(folder + name, text);
        write = std::min(write, Seconds(t0));
    }
    // A solution of that size (written by the program below) read back.
    auto s0 = Clock::now();
    // Reads its input from the folder, so it has to follow the writing. It is run once, and its
    // figure is a single measurement and not a best of several.
    auto solved = tq::selvane::SolveSchedule(folder);
    const double solve = Seconds(s0);
    // The solution goes to disk first so that the reading measured below includes the file access
    // and not just the parsing.
    hy::WriteCaseFile(folder + hy::kSolutionFile, solved.SolutionText);
    double readSeconds = 1e9, fileSeconds = 1e9;
    hy::SolutionRead read;
    for (int round = 0; round < kRounds; ++round) {
        auto t0 = Clock::now();
        // The counts of blocks, plants and stages given here are those of the model that was
        // solved; the reader reports through Complete whether the solution was whole.
        read = hy::ReadSolutionText(hy::ReadCaseFile(folder + hy::kSolutionFile), blocksN, plantsN, 0, stagesN);
        readSeconds = std::min(readSeconds, Seconds(t0));
        t0 = Clock::now();
        // The same file read without parsing, which shows how much of the reading time is plain
        // file access.
        const std::string bytes = hy::ReadCaseFile(folder + hy::kSolutionFile);
        fileSeconds = std::min(fileSeconds, Seconds(t0));
    }
    // The seven inputs and the solution joined, so the baseline handles as many bytes as the
    // writing and reading it is compared with.
    std::string all;
    for (const auto& [name, text] : files) all += text;
    all += solved.SolutionText;
    double once = 1e9;
    // Like the input set above, this file is overwritten from the second round on, so both sides
    // of the ratio meet files that already exist.
    for (int round = 0; round < kRounds; ++round) {
        const auto t0 = Clock::now();
        hy::WriteCaseFile(folder + "all_at_once.txt", all);
        once = std::min(once, Seconds(t0));
    }
    // The same for a first run, every file new: the seven written into a
    // folder without them, against the one file of all bytes made anew.
    double writeNew = 1e9, onceNew = 1e9, filesNew = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // Removal comes before the timer starts, so that the figure covers creating the files and
        // not deleting the old ones.
        for (const auto& [name, text] : files) fs::remove(folder + name);
        auto t0 = Clock::now();
        for (const auto& [name, text] : makeTexts()) hy::WriteCaseFile(folder + name, text);
        writeNew = std::min(writeNew, Seconds(t0));
        // The files are removed a second time because the loop above has just made them. This pass
        // writes the ready texts, and its distance from the figure before it shows the cost of
        // forming the texts.
        for (const auto& [name, text] : files) fs::remove(folder + name);
        t0 = Clock::now();
        for (const auto& [name, text] : files) hy::WriteCaseFile(folder + name, text);
        filesNew = std::min(filesNew, Seconds(t0));
        // The single file must be new as well, or the baseline would be an overwrite set against
        // fresh files.
        fs::remove(folder + "all_at_once.txt");
        t0 = Clock::now();
        hy::WriteCaseFile(folder + "all_at_once.txt", all);
        onceNew = std::min(onceNew, Seconds(t0));
    }
    // The ratio adds writing and reading, since the baseline's bytes are those of both together.
    // The Complete flag is printed so that a quick read of a broken solution does not pass for a
    // good result.
    std::printf("long-term input set (52 stages, 30 plants, 200 blocks) written in %.6f s, its solution read in "
                "%.6f s (%s); the same %zu bytes written at once: %.6f s; ratio %.2f (target <= 2)\n",
                write, readSeconds, read.Complete ? "complete" : "incomplete", all.size(), once,
                (write + readSeconds) / once);
    std::printf("  of the writing, making the seven texts: %.6f s; of the reading, the file's %zu bytes: %.6f s\n",
                texts, solved.SolutionText.size(), fileSeconds);
    std::printf("  first run, every file new: input set written in %.6f s (its seven ready texts alone %.6f s), "
                "all bytes at once %.6f s; ratio with the reading %.2f\n",
                writeNew, filesNew, onceNew, (writeNew + readSeconds) / onceNew);
    std::printf("Selvane long-term solve (52 stages, 30 plants, 200 blocks, 10 areas): %.3f s, objective %.6g\n",
                solve, solved.Objective);
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("hydrothermal_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The slash is added here because both functions join names to the folder by plain
    // concatenation.
    const std::string folder = dir.string() + "/";
    LoadProfileFigures(folder);
    LongTermFigures(folder);
    fs::remove_all(dir);
    return 0;
}
