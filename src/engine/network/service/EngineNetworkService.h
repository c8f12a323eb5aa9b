// The network model behind the engine's network service: topology check,
// shift-factor layout and build, branch availability, loss models (matrix,
// files, stored shift factors, worker pools), external base flows, the two
// network states of a case with a bus of Type 0, and the single-hour tools.
#pragma once

#include "engine/core/EngineServices.h"

class EngineNetworkService final : public NetworkService {
public:
    EngineNetworkService() = default;
    // Kept for callers that layer this service on another one; every
    // operation is served here.
    explicit EngineNetworkService(NetworkService&) {}

    int BindLossModels(TQData& data) override;
    int ApplyBranchMaintenance(TQData& data) override;
    int MarkLossElements(TQData& data, int lossModel) override;
    int PrepareMonitoredElements(TQData& data, int mode, int flag) override;
    int PrepareInjectionBuses(TQData& data, int mode) override;
    int CalcBranchBaseFlow(TQData& data, int state) override;
    int CalculateLossMatrix(TQData& data, int lossModel) override;
    int BuildGSF(TQData& data) override;
    // Copies the shift-factor rows into loss model 0 or 1; with no rows the
    // previous copy is kept.
    int StoreGSF(TQData& data, int lossModel) override;
    int LoadLossMatrix(TQData& data, int lossModel) override;
    int CheckSystemTopology(TQData& data) override;
    int SaveNetworkState(TQData& data, int state) override;
    int RestoreNetworkState(TQData& data, int state) override;
    int CalculateExternalFlow(TQData& data) override;
    int SetAllBranchesInNetwork(TQData& data) override;
    // 0 done, 1 failed; kSingleHourFatal (negative) when the base B matrix
    // failed (the process ends with exit code 1 and writes no status file).
    int RunPostContingency(TQData& data, const PostContingencyRequest& request) override;
    int RunSingleHourPowerFlow(TQData& data, const SingleHourFlowRequest& request) override;
};
