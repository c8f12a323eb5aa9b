// The callees of the post-load preparation and the time loops in the engine
// program: each operation whose subsystem is built calls it; the others keep
// the placeholder behaviour (PlaceholderLoopSteps).
#pragma once

#include "engine/core/LoopSteps.h"

class EngineLoopSteps final : public PlaceholderLoopSteps {
public:
    int CheckMonthlyVariables(TQData& data) override;
    int UpdateAnnualData(TQData& data) override;
    int UpdateMonthlyData(TQData& data) override;
    int OpenOutputFiles(TQData& data) override;
    int WriteOutputHeaders(TQData& data) override;
    int WriteHourlyOutput(TQData& data) override;
    int WriteYearlySummaries(TQData& data) override;
    int CloseOutputFiles(TQData& data) override;
    // Dispatch LP steps.
    int CalcPSSELoadDistribution(TQData& data) override;
    int RegisterPlantToAreaAndRegion(TQData& data) override;
    int ApplyCommitAll(TQData& data) override;
    int InitializeCommitStatus(TQData& data) override;
    int UpdateCommitHistory(TQData& data) override;
    int SetTransmissionLimits(TQData& data) override;
    int ApplyConditionalConstraints(TQData& data) override;
};
