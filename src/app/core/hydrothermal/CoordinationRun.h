// One coordination run of a horizon: writes Selvane's inputs, starts it,
// reads its solution and keeps the horizon's solution file.
#pragma once

#include "app/core/hydrothermal/Aggregation.h"
#include "app/core/hydrothermal/CoordinationFiles.h"
#include "app/core/hydrothermal/LoadProfiles.h"
#include "app/core/hydrothermal/Stages.h"
#include "common/db/Connection.h"
#include "app/prompt/Prompt.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tq::app::hydro {

enum class RunKind { LongTerm, MidTerm, ShortTermStage, ShortTermDay };

inline constexpr const char* kLogFile = "Selvane_Log.txt";
inline constexpr const char* kRunSucceeded = "Simulation successfully completed .";

// What the scheduling form holds when its run button is pressed.
struct CoordinationInputs {
    RunKind kind = RunKind::LongTerm;
    std::vector<StageRecord> stages;
    int stage = 1;  // selected stage number (mid- and short-term)
    int day = 1;    // chosen day (short-term one-day run)
    std::vector<HydroPlantItem> plants;
    // Long-term: each plant's six data types, one value per stage.
    std::vector<PlantStageData> longTerm;
    // Mid- and short-term: each plant's six data types, one value per day
    // of the selected stage.
    std::vector<PlantStageData> daily;
    // Short-term: each plant's hourly inflows over the days of the stage.
    std::map<long, std::vector<float>> hourlyInflow;
    // Long-term end storages per plant and stage; mid-term end storages per
    // plant and day of the selected stage.
    std::map<long, std::vector<float>> stageEndStorage;
    std::map<long, std::vector<float>> dailyEndStorage;
    std::string numBlocksText = "10";
    bool rampingRate = false;
    bool cascadingDelay = false;
};

struct CoordinationOutcome {
    enum class Status { Cancelled, Failed, Succeeded } status = Status::Cancelled;
    std::vector<RunArea> areas;
    std::vector<ThermalBlock> blocks;
    std::vector<SolutionStores> days;  // one entry (long-, mid-term) or one per day
    std::vector<std::vector<std::vector<float>>> areaThermal;  // per entry of days
    int numPeriods = 0;
    std::string solutionFile;  // the horizon file written
};

struct CoordinationEnvironment {
    std::string caseFolder;   // ends with '/'
    std::string programPath;  // <programs>/Selvane
    ProgramStarter start = StartAndWait;
    std::function<void(const std::string&)> status;    // ShowStatus
    std::function<void(const std::string&)> openLog;   // shows the log to the user
    std::function<void()> clearResults;                // empties the form's result grids
    // Fills the form's result grids from the stores read; the long- and
    // mid-term runs fill them before the horizon's solution file is written,
    // the short-term runs after it, both before the success message.
    std::function<void(const CoordinationOutcome&)> showResults;
    // Turns the form to its result pages: after the success message, before
    // the status line is cleared.
    std::function<void()> showResultPage;
    int lookWaitMs = 1000;
};

// The horizon's solution file name.
std::string HorizonSolutionFileName(const CoordinationInputs& in);

class CoordinationRun {
public:
    CoordinationRun(db::Connection& caseDb, CoordinationEnvironment env, Prompt& prompt);
    CoordinationOutcome Run(const CoordinationInputs& in);

private:
    void Status(const std::string& text);
    void Log(const std::string& text);
    // A step that ends the run: its name and why go into the run log; End
    // says nothing more, Fail also shows them.
    bool End(const std::string& step, const std::string& why);
    bool Fail(const std::string& step, const std::string& why);

    db::Connection& m_db;
    CoordinationEnvironment m_env;
    Prompt& m_prompt;
};

}  // namespace tq::app::hydro
