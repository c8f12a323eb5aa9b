/*
 * Takes one hydro-thermal run from the user's consent to a finished solution file. Run reads areas
 * and plants from the case database, aggregates the thermal units into blocks, prepares the loads,
 * writes the input files into the case folder and starts Selvane, once for a long- or mid-term
 * horizon and once per day for a short-term stage. The outcome object collects areas, blocks and
 * solution stores, and later steps depend on what earlier ones put there, so the order of steps
 * matters. The files in the case folder are the only channel to the program besides its arguments.
 */
#include "app/core/hydrothermal/CoordinationRun.h"

#include "app/core/shell/PublicCalendar.h"
#include "common/OpenForWriting.h"
#include "common/db/Statement.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tq::app::hydro {

namespace {

// One HydroPlant record as stored. The two volumes are starting values that plantLine may replace
// with storages from earlier runs; area stays empty when the column is null.
struct PlantRow {
    long id = 0;
    double maxCap = 0, minCap = 0, startVol = 0, endVol = 0, eff = 0;
    float ramp = 0;
    std::optional<long> area;
};

// Column 7 is read before column 6 because ramp comes before area in PlantRow. The number of rows
// is later handed to ReadSolutionText as the number of plants to expect.
std::vector<PlantRow> ReadPlantRows(db::Connection& caseDb) {
    std::vector<PlantRow> rows;
    db::Statement st(caseDb, "SELECT PlantID, MaxHydroCap, MinHydroCap, StartVolume, EndVolume, Efficiency, "
                             "LoadAreaID, RampingRate FROM HydroPlant ORDER BY PlantID");
    while (st.Step())
        rows.push_back({static_cast<long>(st.GetInt64(0)), st.GetDouble(1), st.GetDouble(2), st.GetDouble(3),
                        st.GetDouble(4), st.GetDouble(5), static_cast<float>(st.GetDouble(7)),
                        st.IsNull(6) ? std::nullopt : std::optional<long>(static_cast<long>(st.GetInt64(6)))});
    return rows;
}

// A plant without the storage its line takes the volumes from.
struct MissingStorage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char* RunningText(RunKind kind) {
    switch (kind) {
    case RunKind::LongTerm: return "Running hydro thermal long-term scheduling ...";
    case RunKind::MidTerm: return "Running hydro thermal mid-term scheduling ...";
    default: return "Running hydro thermal short-term scheduling ...";
    }
}

// Both short-term kinds share one horizon, so code that must tell a whole stage from a single day
// has to look at the kind itself.
Horizon HorizonOf(RunKind kind) {
    return kind == RunKind::LongTerm ? Horizon::LongTerm
           : kind == RunKind::MidTerm ? Horizon::MidTerm
                                      : Horizon::ShortTerm;
}

// The IDs come from the database but the names from the inputs, so an ID without a match falls
// back to text such as "PlantID 7".
std::string PlantLabel(const std::vector<HydroPlantItem>& plants, long id) {
    for (const auto& p : plants)
        if (p.PlantID == id) return p.PlantName;
    return "PlantID " + std::to_string(id);
}

}  // namespace

// Stage and day numbers go into the name as the user counts them, from 1: day 3 of stage 2 gives
// Selvane_ST_Solution_ST2_D3.csv.
std::string HorizonSolutionFileName(const CoordinationInputs& in) {
    std::string n = std::to_string(in.stage);
    switch (in.kind) {
    case RunKind::LongTerm: return "Selvane_Longterm_Solution.csv";
    case RunKind::MidTerm: return "Selvane_Midterm_Solution_ST" + n + ".csv";
    case RunKind::ShortTermStage: {
        // A one-day stage takes the _D1 name, the same file a one-day run of day 1 writes. Stage 0
        // wraps to a huge index, fails the size check and gets the plain name.
        size_t i = static_cast<size_t>(in.stage - 1);
        if (i < in.stages.size() && in.stages[i].NumDays == 1)
            return "Selvane_ST_Solution_ST" + n + "_D1.csv";
        return "Selvane_ST_Solution_ST" + n + ".csv";
    }
    case RunKind::ShortTermDay: return "Selvane_ST_Solution_ST" + n + "_D" + std::to_string(in.day) + ".csv";
    }
    return "";
}

// The connection and the prompt are kept as references, so both must outlive this object.
CoordinationRun::CoordinationRun(db::Connection& caseDb, CoordinationEnvironment env, Prompt& prompt)
    : m_db(caseDb), m_env(std::move(env)), m_prompt(prompt) {}

void CoordinationRun::Status(const std::string& text) {
    if (m_env.status) m_env.status(text);
}

// The file is opened and released within each call, so no handle stays open while Selvane runs. A
// line end is added only where the text has none, which lets program output through unchanged.
void CoordinationRun::Log(const std::string& text) {
    if (text.empty()) return;
    // The run opened its log first; a name that cannot be opened now takes
    // no lines (and is never written through).
    FileWriter out;
    std::string error;
    if (!out.TryOpen(m_env.caseFolder + kLogFile, WriteMode::Append, error)) return;
    out << text;
    if (text.back() != '\n') out << "\r\n";
}

bool CoordinationRun::End(const std::string& step, const std::string& why) {
    Log(step + ": " + why);
    return false;
}

bool CoordinationRun::Fail(const std::string& step, const std::string& why) {
    Log(step + ": " + why);
    // A routine's failure: its name and the description, OK only. The input
    // file writers say no more; the other steps name the log.
    if (step == "ExportData") m_prompt.MessageBox(step + ": " + why);
    else m_prompt.MessageBox(step + ": " + why + "\r\nSee the log file " + m_env.caseFolder + kLogFile + ".");
    return false;
}

// The outcome starts as Cancelled and is returned so only when the user declines the replacement.
CoordinationOutcome CoordinationRun::Run(const CoordinationInputs& in) {
    CoordinationOutcome out;
    const std::string& folder = m_env.caseFolder;
    const Horizon horizon = HorizonOf(in.kind);
    const bool longTerm = in.kind == RunKind::LongTerm;
    const bool shortTerm = horizon == Horizon::ShortTerm;
    const std::string solutionName = HorizonSolutionFileName(in);
    const std::string solutionPath = folder + solutionName;

    // 1. An earlier horizon file is replaced only when the user agrees.
    if (std::filesystem::exists(solutionPath) &&
        m_prompt.MessageBox("The following data file from previous solution will be replaced.\r\n" +
                                solutionPath + "\r\nContinue?",
                            MsgButtons::YesNo, MsgIcon::Exclamation) != MsgResult::Yes)
        return out;
    // From here on every early return reports Failed without setting it again; Succeeded is set
    // only after the horizon's solution file has been written.
    out.status = CoordinationOutcome::Status::Failed;
    Status("");
    if (m_env.clearResults) m_env.clearResults();
    // 3. The run log starts empty.
    {
        // The enclosing block releases this writer before Log opens the same file for appending. A
        // log that cannot be opened ends the run at once.
        FileWriter log;
        std::string error;
        if (!log.TryOpen(folder + kLogFile, WriteMode::Truncate, error)) return out;
    }
    // A long-term run ignores the selected stage and takes the first one, whose start date then
    // gives the cost year and the result date. Stage 0 in the other kinds wraps to a huge index
    // and is refused by the next check.
    const size_t stageIndex = longTerm ? 0 : static_cast<size_t>(in.stage - 1);
    if (in.stages.empty() || stageIndex >= in.stages.size()) {
        End("CoordinationRun", "stage " + std::to_string(in.stage) + " is not defined");
        return out;
    }
    const StageRecord& stage = in.stages[stageIndex];
    try {
        out.areas = ReadRunAreas(m_db);
    } catch (const std::exception& e) {
        End("CoordinationRun", e.what());
        return out;
    }

    // 5. Long-term: every load profile the stages touch must be there.
    if (longTerm) {
        Status("Verifying input data ...");
        // Any line returned here ends the run as Failed, whatever the user answers about opening
        // the log.
        auto missing = VerifyInputData(m_db, folder, out.areas, in.stages);
        if (!missing.empty()) {
            std::string text;
            for (const auto& l : missing) text += l + "\r\n";
            Log(text);
            if (m_prompt.MessageBox("More data need to be supplied or modified, please refer to the following log "
                                    "file.\r\n" + folder + kLogFile + "\r\nDo you want to open it now?",
                                    MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes &&
                m_env.openLog)
                m_env.openLog(folder + kLogFile);
            Status("");
            return out;
        }
    }

    // 6. Thermal blocks; the costs are those of the year the run starts in.
    Status("Aggregating thermal units ...");
    AggregationSettings agg;
    agg.caseFolder = folder;
    agg.programPath = m_env.programPath;
    agg.numBlocksText = in.numBlocksText;
    agg.costYear = stage.StartDate.GetYear();
    agg.lookWaitMs = m_env.lookWaitMs;
    // Sends the aggregation's own messages into the same run log.
    agg.log = [this](const std::string& t) { Log(t); };
    if (!AggrgThermal(m_db, agg, m_env.start, m_prompt, out.blocks)) {
        Log("AggrgThermal failed; the run ends.");
        // Long- and mid-term runs clear the status line when they stop early, while short-term
        // runs keep the last text. The later exits follow the same rule.
        if (!shortTerm) Status("");
        return out;
    }

    // 7. Loads and input files.
    Status("Creating load profile ...");
    AreaLoadReader reader(m_db, folder);
    try {
        CreateLoadProfile(reader, out.areas, horizon, in.stages, static_cast<int>(stageIndex));
    } catch (const std::exception& e) {
        End("CreateLoadProfile", e.what());
        if (!shortTerm) Status("");
        return out;
    }
    std::vector<PlantRow> plantRows;
    std::vector<int> periodsDays;  // days of each period (long-term) or one per day
    // Long-term stages of 28 and 35 days give {28, 35}; a mid- or short-term stage of 7 days gives
    // seven ones.
    if (longTerm)
        for (const auto& s : in.stages) periodsDays.push_back(s.NumDays);
    else
        periodsDays.assign(static_cast<size_t>(stage.NumDays), 1);
    // A period is a stage, an hour or a day, depending on the horizon: four long-term stages give
    // 4, a 7-day mid-term stage gives 7, and a short-term run has 24 because each start covers one
    // day.
    out.numPeriods = longTerm ? static_cast<int>(in.stages.size()) : shortTerm ? 24 : stage.NumDays;

    // Builds a plant's input line. Long-term keeps the volumes of the database; the other horizons
    // are tied to the results of the run above them, so that each stage or day starts from the
    // storage at which the one before it ended.
    auto plantLine = [&](const PlantRow& p, int day) -> HydroPlantLine {
        HydroPlantLine l{p.id, p.maxCap, p.minCap, true, p.startVol, true, p.endVol, p.eff, p.area, p.ramp};
        if (longTerm) return l;
        // Throws when the plant has no series or the series is too short, instead of letting a
        // database volume pass for a computed storage. The separate exception type lets the day
        // loop show this case to the user.
        auto need = [&](const std::map<long, std::vector<float>>& m, size_t i, const char* what) {
            auto it = m.find(p.id);
            if (it == m.end() || i >= it->second.size())
                throw MissingStorage("hydro plant " + PlantLabel(in.plants, p.id) + " has no " + what +
                                     " for this run");
            return static_cast<double>(it->second[i]);
        };
        // Stage 3 has index 2, so it starts from element 1 and ends at element 2. The first stage
        // has no predecessor and keeps its database start volume.
        if (horizon == Horizon::MidTerm) {
            if (stageIndex > 0) l.StartVolume = need(in.stageEndStorage, stageIndex - 1, "long-term end storage");
            l.EndVolume = need(in.stageEndStorage, stageIndex, "long-term end storage");
        } else {
            // Day 3 starts from daily element 1 and ends at element 2. Day 1 of stage 2 starts
            // from the first stage's end storage, and day 1 of stage 1 keeps the database start
            // volume.
            size_t d = static_cast<size_t>(day - 1);
            if (d > 0) l.StartVolume = need(in.dailyEndStorage, d - 1, "daily end storage");
            else if (stageIndex > 0) l.StartVolume = need(in.stageEndStorage, stageIndex - 1, "long-term end storage");
            l.EndVolume = need(in.dailyEndStorage, d, "daily end storage");
        }
        // Must match the choices above: true exactly when the start volume was taken from a
        // storage series.
        l.StartFromStorage = horizon == Horizon::MidTerm ? stageIndex > 0 : day > 1 || stageIndex > 0;
        l.EndFromStorage = true;
        return l;
    };
    // Overwrites the three input files that change from day to day, so it has to run before each
    // short-term start. It reads plantRows by reference and therefore needs them loaded first.
    auto writeDayFiles = [&](int day) {
        std::vector<AreaLoadRow> loads;
        for (const auto& a : out.areas) {
            AreaLoadRow r{a.AreaID, {}};
            for (int h = 0; h < 24; ++h) {
                // The loads run hour by hour over the whole stage: hour 5 of day 2 is element 29.
                // Hours past the end of the profile count as 0.
                size_t i = static_cast<size_t>((day - 1) * 24 + h);
                r.Values.push_back(i < a.Load.size() ? a.Load[i] : 0.0);
            }
            loads.push_back(std::move(r));
        }
        WriteCaseFile(folder + "Selvane_AreaLoad.csv", AreaLoadText(Horizon::ShortTerm, loads, 24));
        std::vector<HydroPlantLine> lines;
        for (const auto& p : plantRows) lines.push_back(plantLine(p, day));
        WriteCaseFile(folder + "Selvane_HydroPlant.csv", HydroPlantText(lines));
        std::vector<PlantStageData> hours;
        for (const auto& p : in.daily) {
            PlantStageData h;
            h.PlantID = p.PlantID;
            h.PlantName = p.PlantName;
            // Each type has one value per day, repeated here for all 24 hours; a missing day gives
            // 0.
            for (int k = 0; k < kNumHydroTypes; ++k) {
                float v = static_cast<size_t>(day - 1) < p.Values[k].size() ? p.Values[k][day - 1] : 0.0f;
                h.Values[k].assign(24, v);
            }
            // Hourly inflows replace the repeated daily value of type 0, so this must follow the
            // fill above. Once a plant has an hourly series, hours past its end become 0 and do
            // not fall back to the daily value.
            auto it = in.hourlyInflow.find(p.PlantID);
            if (it != in.hourlyInflow.end())
                for (int hr = 0; hr < 24; ++hr) {
                    size_t i = static_cast<size_t>((day - 1) * 24 + hr);
                    h.Values[0][hr] = i < it->second.size() ? it->second[i] : 0.0f;
                }
            hours.push_back(std::move(h));
        }
        WriteCaseFile(folder + "Selvane_StageData.csv", ShortTermStageDataText(hours));
    };

    try {
        plantRows = ReadPlantRows(m_db);
        std::vector<long> areaIDs;
        {
            db::Statement st(m_db, "SELECT LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
            while (st.Step()) areaIDs.push_back(static_cast<long>(st.GetInt64(0)));
        }
        std::vector<std::pair<long, std::optional<long>>> plantAreas;
        for (const auto& p : plantRows) plantAreas.emplace_back(p.id, p.area);
        // Short-term runs skip these files here because writeDayFiles writes them for each day.
        // The day passed to plantLine has no effect in the two horizons that come through here.
        if (!shortTerm) {
            std::vector<AreaLoadRow> loads;
            for (const auto& a : out.areas)
                loads.push_back({a.AreaID, std::vector<double>(a.Load.begin(), a.Load.end())});
            WriteCaseFile(folder + "Selvane_AreaLoad.csv", AreaLoadText(horizon, loads, out.numPeriods));
            std::vector<HydroPlantLine> lines;
            for (const auto& p : plantRows) lines.push_back(plantLine(p, 1));
            WriteCaseFile(folder + "Selvane_HydroPlant.csv", HydroPlantText(lines));
        }
        WriteCaseFile(folder + "Selvane_Thermal.csv", ThermalText(horizon, out.blocks, periodsDays));
        WriteCaseFile(folder + "Selvane_SysInfoPara.csv", SysInfoText(areaIDs, plantAreas, out.blocks));
        WriteCaseFile(folder + "Selvane_StageDuration.csv", StageDurationText(horizon, periodsDays));
        if (longTerm)
            WriteCaseFile(folder + "Selvane_StageData.csv",
                          LongtermInputText(in.longTerm, static_cast<int>(in.stages.size())));
        else if (!shortTerm)
            WriteCaseFile(folder + "Selvane_StageData.csv", MidtermStageDataText(in.daily, stage.NumDays));
    } catch (const std::exception& e) {
        // A mid-term plant without its storage also ends up here, since MissingStorage is a
        // runtime error like the others.
        Fail("ExportData", e.what());
        if (!shortTerm) Status("");
        return out;
    }
    try {
        WriteCaseFile(folder + "Selvane_SimuControl.txt",
                      SimuControlText(horizon, in.rampingRate, in.cascadingDelay));
    } catch (const std::exception& e) {
        End("WriteSimuControl", e.what());
        if (!shortTerm) Status("");
        return out;
    }

    // 9. The scheduling starts.
    std::vector<int> days;
    // A 7-day stage gives days 1 to 7 and a one-day run just its own day. Long- and mid-term runs
    // make a single pass as day 1, which dates their result at the stage's start.
    if (in.kind == RunKind::ShortTermStage)
        for (int d = 1; d <= stage.NumDays; ++d) days.push_back(d);
    else
        days.push_back(in.kind == RunKind::ShortTermDay ? in.day : 1);
    // The short-term run counts the exchange pairs once (a case without the
    // file has none); the long- and mid-term runs when they read the solution.
    // The number of pairs is the number of lines after the two head lines.
    auto countPairs = [&] {
        // Five lines mean three pairs. The comparison comes first because subtracting from an
        // unsigned count below 2 would wrap around.
        const std::size_t lines = SplitLines(ReadCaseFile(folder + kExchangeFile)).size();
        return static_cast<int>(lines > 2 ? lines - 2 : 0);
    };
    int numPairs = 0;
    if (shortTerm && std::filesystem::exists(folder + kExchangeFile)) numPairs = countPairs();
    std::vector<AreaItem> areaItems;
    for (const auto& a : out.areas) areaItems.push_back({a.AreaID, a.AreaName});
    std::vector<std::string> dates;
    std::vector<int> daysWithoutSolution;
    for (int d : days) {
        std::string running = RunningText(in.kind);
        if (in.kind == RunKind::ShortTermStage) running += " Day " + std::to_string(d);
        if (shortTerm) {
            // The day's writers report nothing of their own; a plant without
            // the storage its line needs is told as the input writers tell.
            try {
                writeDayFiles(d);
            } catch (const MissingStorage& e) {
                Fail("ExportData", e.what());
                return out;
            } catch (const std::exception& e) {
                End("ExportDayData", e.what());
                return out;
            }
        }
        Status(running);
        // Without this, a solution left by the previous day or run would pass the existence check
        // below and be read as the new result.
        std::filesystem::remove(folder + kSolutionFile);
        // The folder is passed without its final slash, which relies on caseFolder ending with
        // one.
        auto end = m_env.start({m_env.programPath, folder.substr(0, folder.size() - 1), "0",
                                std::to_string(BlockCount(in.numBlocksText)), "0"});
        // Logged before the checks, so the program's own output stands ahead of the reason for a
        // failure.
        Log(end.output);
        if (!end.started) {
            End(running, m_env.programPath + " cannot be started: " + end.error);
            if (!shortTerm) Status("");
            return out;
        }
        // A bad exit code ends the whole run, even in the middle of a stage, whereas a day that
        // merely lacks a solution is skipped.
        if (end.exitCode != 0) {
            Fail(running, "Selvane ended with exit code " + std::to_string(end.exitCode));
            if (!shortTerm) Status("");
            return out;
        }
        Status("Retrieving Solution ...");
        if (!std::filesystem::exists(folder + kSolutionFile)) {
            End(running, "Selvane wrote no " + std::string(kSolutionFile));
            // A short-term day without its solution has no results; the
            // next days are scheduled still.
            if (shortTerm) {
                daysWithoutSolution.push_back(d);
                continue;
            }
            Status("");
            return out;
        }
        if (!shortTerm) {
            if (!std::filesystem::exists(folder + kExchangeFile)) {
                End("ReadSolution", folder + kExchangeFile + " is missing");
                Status("");
                return out;
            }
            numPairs = countPairs();
        }
        // The counts describe what the input files held; a mismatch with the blocks or plants
        // written would make the reader look for the wrong number of entries.
        auto read = ReadSolutionText(ReadCaseFile(folder + kSolutionFile), static_cast<int>(out.blocks.size()),
                                     static_cast<int>(plantRows.size()), numPairs, out.numPeriods);
        // A partly read solution is treated like a missing one: short-term goes on with the next
        // day, the other horizons stop.
        if (!read.Complete || !StoresFilled(read.Stores, out.numPeriods)) {
            End("ReadSolution", read.Problem.empty() ? std::string(kSolutionFile) + " misses a section"
                                                      : std::string(kSolutionFile) + ": " + read.Problem);
            if (shortTerm) {
                daysWithoutSolution.push_back(d);
                continue;
            }
            Status("");
            return out;
        }
        // Each start yields one solution, so its records get their day here, before the stores are
        // moved into the outcome.
        for (auto* store : {&read.Stores.Thermal, &read.Stores.Outflow, &read.Stores.Spillage,
                            &read.Stores.Storage, &read.Stores.Transfer})
            for (auto& r : *store) r.Day = d;
        // Has to come before the next line, which moves the stores away. The three lists grow
        // together, so one index means the same day in all of them.
        out.areaThermal.push_back(AreaThermalGeneration(read.Stores, out.blocks, areaItems, out.numPeriods));
        out.days.push_back(std::move(read.Stores));
        dates.push_back(FormatDateMDY(stage.StartDate.AddDays(d - 1)));
    }

    // A short-term run with a day left without results writes no solution
    // file and shows nothing; the status line keeps its last text.
    if (!daysWithoutSolution.empty()) {
        // Days 2 and 5 without results give the text "2, 5".
        std::string list;
        for (int d : daysWithoutSolution) list += (list.empty() ? "" : ", ") + std::to_string(d);
        End("WriteSolution", "no solution for day " + list + "; " + solutionName + " is not written");
        return out;
    }

    // 10, 11. The horizon's own solution file; the long- and mid-term runs
    // show their results before it, the short-term runs after it.
    if (!shortTerm && m_env.showResults) m_env.showResults(out);
    try {
        // Long- and mid-term runs have exactly one entry at this point, because any failure in
        // their single pass has already returned.
        std::string text = shortTerm
                               ? ShortTermSolutionText(out.days, out.areaThermal, dates, areaItems, in.plants)
                               : HorizonSolutionText(horizon, out.days[0], out.areaThermal[0], areaItems, in.plants,
                                                     out.numPeriods);
        WriteCaseFile(solutionPath, text);
    } catch (const std::exception& e) {
        End("WriteSolution", e.what());
        if (!shortTerm) Status("");
        return out;
    }
    // Set only after the write succeeded. The long- and mid-term showResults call above therefore
    // still sees an empty name and the status Failed, while the short-term call below sees the
    // final values.
    out.solutionFile = solutionName;
    out.status = CoordinationOutcome::Status::Succeeded;
    if (shortTerm && m_env.showResults) m_env.showResults(out);
    // A run over a whole short-term stage ends without the success message; the other three kinds
    // show it.
    if (in.kind != RunKind::ShortTermStage)
        m_prompt.MessageBox(kRunSucceeded, MsgButtons::OK, MsgIcon::Exclamation);
    if (m_env.showResultPage) m_env.showResultPage();
    if (!shortTerm) Status("");
    return out;
}

}  // namespace tq::app::hydro
