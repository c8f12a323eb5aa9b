/*
 * Runs one simulation period as a chain of stage threads in which commitment stages sit at even
 * positions and dispatch stages at odd ones. RunStages picks the stage objects, opens what they
 * need from the solver and network services, then builds the threads around one shared StageClock
 * and links each to its neighbours. All preparation is finished before the first thread starts. An
 * error in the preparation, a thread that cannot start or a stage with a non-zero result makes the
 * run return 1.
 */
#include "engine/pipeline/StagePipeline.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/Log.h"
#include "engine/core/TQData.h"

namespace {

// The stage objects in chain order.
constexpr EngineInstances::Role kChain[] = {
    EngineInstances::CommitData,           EngineInstances::DispatchData,
    EngineInstances::CommitData_2,         EngineInstances::DispatchData_2,
    EngineInstances::CommitData_LookAhead, EngineInstances::DispatchData_LookAhead,
};

// An empty variable counts as unset, so callers need only one null test.
const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

// RunHourSteps skips its work for exactly the flags m_lookAheadOn without m_commitAll and still
// returns 0, so without this check such a run would look successful.
int CheckPipelineParameters(const TQData& data) {
    const TQControl& control = data.TQControl;
    if (control.m_lookAheadLogic && control.m_lookAheadOn && !control.m_commitAll) {
        LogError("Parameter 1106 \"LookAhead Logic\" cannot run with parameter 301 (look-ahead hours) set while "
                 "parameter 71 \"CommitAll\" is off: the stages would commit no unit. Switch off 1106 or 301, or "
                 "switch on 71.");
        return 1;
    }
    return 0;
}

// The three services are kept as references and must outlive this object.
StagePipeline::StagePipeline(SolverService& solver, NetworkService& network, PipelineService& fallback)
    : m_solver(solver), m_network(network), m_fallback(fallback) {}

void StagePipeline::ReadOptionsFromEnvironment() {
    if (const char* serial = Environment("TQ_PIPELINE_SERIAL")) m_options.clock.serial = std::string(serial) == "1";
    if (const char* delay = Environment("TQ_PIPELINE_DELAY")) {
        unsigned seed = 0;
        int micros = 0;
        // Both fields must parse: "7:250" gives seed 7 and at most 250 microseconds, while "7"
        // alone changes nothing.
        if (std::sscanf(delay, "%u:%d", &seed, &micros) == 2) {
            m_options.clock.delaySeed = seed;
            m_options.clock.maxDelayMicroseconds = micros;
        }
    }
    if (const char* fail = Environment("TQ_PIPELINE_FAIL")) {
        int stage = -1;
        long long hour = 0;
        char how[16] = {0};
        const int read = std::sscanf(fail, "%d:%lld:%15s", &stage, &hour, how);
        // "3:48" makes stage 3 return an error at hour count 48, and "3:48:throw" makes it throw
        // there instead.
        if (read >= 2) {
            m_options.failure.stage = stage;
            m_options.failure.hour = hour;
            m_options.failure.throws = read == 3 && std::string(how) == "throw";
        }
    }
}

int StagePipeline::CreateStageThreads(EngineInstances& instances) {
    return CheckPipelineParameters(instances.Main());
}

int StagePipeline::AllocateMultiPeriodArrays(TQData& data) {
    return m_fallback.AllocateMultiPeriodArrays(data);
}

int StagePipeline::RunStages(EngineInstances& instances, int lookAheadDays) {
    if (CheckPipelineParameters(instances.Main()) != 0) return 1;
    // Without look-ahead days only the first commitment and dispatch pair runs; from one day on
    // all three pairs do.
    const int stageCount = lookAheadDays >= 1 ? 6 : 2;
    std::vector<TQData*> objects;
    for (int s = 0; s < stageCount; ++s) objects.push_back(&instances.Get(kChain[s]));

    // Only the result-writing stage reaches the run's report streams; the
    // main object gets its own back after the run.
    TQData& main = instances.Main();
    RunFiles* const runFiles = main.m_runFiles;
    // The destructor puts the pointer back on the early error returns below as well as at the
    // normal end.
    struct RestoreRunFiles {
        TQData& data;
        RunFiles* files;
        ~RestoreRunFiles() { data.m_runFiles = files; }
    } restore{main, runFiles};
    std::vector<std::string> names;
    for (TQData* data : objects) {
        data->m_runFiles = data->TQControl.m_writesResults ? runFiles : nullptr;
        names.push_back(data->m_instanceName);
    }

    // Solver contexts and loss models of the stage objects.
    for (int s = 0; s < stageCount; ++s) {
        TQData& data = *objects[static_cast<std::size_t>(s)];
        if (s > 0 && m_network.BindLossModels(data) != 0) return 1;
        if (m_solver.OpenDispatchContext(data) > 0) return 1;
        const bool commitStage = s % 2 == 0;
        if (commitStage && data.TQControl.m_passType > 1 && data.TQControl.m_hydroThermalCoordination &&
            m_solver.OpenHydroContext(data) > 0) {
            return 1;
        }
    }

    // Declared before the threads, so it is destroyed after them: they hold a reference to it and
    // may use it until they are joined.
    StageClock clock(stageCount, m_options.clock);
    clock.SetNames(names);
    std::vector<std::unique_ptr<StageThread>> threads;
    for (int s = 0; s < stageCount; ++s) {
        TQData& data = *objects[static_cast<std::size_t>(s)];
        if (s % 2 == 0) {
            threads.push_back(std::make_unique<CommitThread>(s, data, clock));
        } else {
            threads.push_back(std::make_unique<DispatchThread>(s, data, clock, s == 5));
        }
        threads.back()->SetFailureHook(m_options.failure);
        // Stage 4 passes on the CAES values of stage 3, because stage 5 reads only the ring of its
        // direct upstream.
        threads.back()->SetCopyCaes(s == 4);
    }
    // The links are set before any thread starts, since running stages read them without a lock.
    // In a chain of six, stage 3 gets stage 2 as upstream and stage 4 as follower.
    for (int s = 0; s < stageCount; ++s) {
        if (s > 0) threads[static_cast<std::size_t>(s)]->SetUpstream(threads[static_cast<std::size_t>(s - 1)].get());
        if (s + 1 < stageCount) threads[static_cast<std::size_t>(s)]->AddFollower(threads[static_cast<std::size_t>(s + 1)].get());
    }
    int result = 0;
    for (auto& thread : threads) {
        try {
            thread->Start();
        } catch (const std::exception& error) {
            LogError(std::string("The stage thread of ") + thread->Name() + " could not be started: " + error.what());
            // Stages already running may be waiting for one that will never come. The abort ends
            // their waits, so the joins below can return; joining a thread that was not started
            // does nothing.
            clock.Abort();
            result = 1;
            break;
        }
    }
    for (auto& thread : threads) {
        thread->Join();
        if (thread->Result() != 0) result = 1;
    }
    return result;
}
