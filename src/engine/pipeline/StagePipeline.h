// StagePipeline: the engine's pipeline service. Per market-simulation run it
// binds the stage data objects to fresh stage threads (one std::thread per
// stage, joined at the end of the run, so every Monte Carlo trial has its
// own), opens their solver contexts, starts them in chain order, waits for
// all of them and returns 1 when one failed. Only the stage that writes the
// results reaches the run's shared report streams.
#pragma once

#include "engine/core/EngineServices.h"
#include "engine/pipeline/StageClock.h"
#include "engine/pipeline/StageThread.h"

// Library options of the stage runs (tests and benchmarks; no case parameter).
struct PipelineOptions {
    StageClockOptions clock;      // serial mode, seeded random delays
    StageFailureHook failure;     // a stage that fails on purpose
};

class StagePipeline final : public PipelineService {
public:
    // `solver` opens the stage objects' solver contexts, `network` binds
    // their loss models; `fallback` answers AllocateMultiPeriodArrays (the
    // multi-period service wraps this one).
    StagePipeline(SolverService& solver, NetworkService& network, PipelineService& fallback);

    void SetOptions(const PipelineOptions& options) { m_options = options; }
    // Reads the options of a program run from the environment
    // (TQ_PIPELINE_SERIAL=1, TQ_PIPELINE_DELAY=<seed>:<max microseconds>,
    // TQ_PIPELINE_FAIL=<stage>:<hour>[:throw]); unset variables leave the
    // defaults.
    void ReadOptionsFromEnvironment();

    // Checks the parameter combination of a pipelined run (the stage threads
    // themselves are made per run).
    int CreateStageThreads(EngineInstances& instances) override;
    int AllocateMultiPeriodArrays(TQData& data) override;
    int RunStages(EngineInstances& instances, int lookAheadDays) override;

private:
    SolverService& m_solver;
    NetworkService& m_network;
    PipelineService& m_fallback;
    PipelineOptions m_options;
};

// The pipeline check of a case: 1 after logging why the case cannot run
// pipelined (look-ahead hours with commit-all off commit nothing in a stage).
int CheckPipelineParameters(const TQData& data);
