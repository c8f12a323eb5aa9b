// The engine's post-load preparation and time loops as the start-up sees
// them: both hand the data objects the loops' callees and run the TQData
// members (PrepareLoadedData, RunTrials).
#pragma once

#include "engine/core/EngineServices.h"

class LoopSteps;

class PostLoadPreparation final : public CaseLoader {
public:
    // `steps` must outlive this object.
    explicit PostLoadPreparation(LoopSteps& steps) : m_steps(steps) {}
    int RetrieveSystemData(TQData& data) override;  // not this object's: a placeholder error
    int PrepareLoadedData(TQData& data) override;

private:
    LoopSteps& m_steps;
};

class EngineLoops final : public SimulationLoops {
public:
    // `steps` and `pipeline` must outlive this object.
    EngineLoops(LoopSteps& steps, PipelineService& pipeline) : m_steps(steps), m_pipeline(pipeline) {}
    int RunTrials(EngineInstances& instances) override;
    // The emission iteration with the steps' emission model (a placeholder
    // error when the steps have none).
    int RunEmissionIterations(EngineInstances& instances) override;

private:
    LoopSteps& m_steps;
    PipelineService& m_pipeline;
};
