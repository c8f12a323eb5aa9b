// The pipeline service of a run with the multi-period arrays: sizes them at
// start-up (parameter 57) and hands every other operation to the service it
// wraps.
#pragma once

#include "engine/core/EngineServices.h"

class MultiPeriodPipelineService final : public PipelineService {
public:
    explicit MultiPeriodPipelineService(PipelineService& inner) : m_inner(inner) {}
    int CreateStageThreads(EngineInstances& instances) override { return m_inner.CreateStageThreads(instances); }
    int AllocateMultiPeriodArrays(TQData& data) override;
    int RunStages(EngineInstances& instances, int lookAheadDays) override {
        return m_inner.RunStages(instances, lookAheadDays);
    }

private:
    PipelineService& m_inner;
};
