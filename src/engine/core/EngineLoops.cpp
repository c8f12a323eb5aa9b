/*
 * Forwards the start-up's calls to the TQData members that do the work, first putting the loop
 * steps into the data object those members run on.
 */
#include "engine/core/EngineLoops.h"

#include "common/Log.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/TQData.h"

int PostLoadPreparation::RetrieveSystemData(TQData&) {
    LogError("TQData::RetrieveSystemData is not available in this build.");
    return 1;
}

int PostLoadPreparation::PrepareLoadedData(TQData& data) {
    // PrepareLoadedData takes no argument, so the steps have to be in place before the call.
    data.m_loopSteps = &m_steps;
    return data.PrepareLoadedData();
}

int EngineLoops::RunTrials(EngineInstances& instances) {
    TQData& main = instances.Main();
    main.m_loopSteps = &m_steps;
    return main.RunTrials(instances, m_pipeline);
}

int EngineLoops::RunEmissionIterations(EngineInstances& instances) {
    TQData& main = instances.Main();
    main.m_loopSteps = &m_steps;
    EmissionIterationSteps* emission = m_steps.EmissionSteps();
    if (emission == nullptr) {
        LogError("TQData::RunEmissionIterations is not available in this build.");
        return 1;
    }
    return main.RunEmissionIterations(*emission);
}
