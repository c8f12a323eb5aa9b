// The network model behind the engine's network service: the topology check,
// the shift-factor layout and build on the loaded case, and the shift-factor
// copy of the loss models. The operations of the parts not built on the
// network model here (loss matrix, base and external flows, branch
// availability, network states, the single-hour analyses) go to the service
// this one is layered on.
#pragma once

#include "engine/core/EngineServices.h"

class EngineNetworkService final : public NetworkService {
public:
    // `others` serves the operations not implemented here; it must outlive this one.
    explicit EngineNetworkService(NetworkService& others) : m_others(others) {}

    int PrepareMonitoredElements(TQData& data, int mode, int flag) override;
    int PrepareInjectionBuses(TQData& data, int mode) override;
    int BuildGSF(TQData& data) override;
    // Copies the shift-factor rows for loss model 0 or 1; with no rows the
    // previous copy is kept.
    int StoreGSF(TQData& data, int lossModel) override;
    int CheckSystemTopology(TQData& data) override;

    int BindLossModels(TQData& data) override { return m_others.BindLossModels(data); }
    int ApplyBranchMaintenance(TQData& data) override { return m_others.ApplyBranchMaintenance(data); }
    int MarkLossElements(TQData& data, int lossModel) override { return m_others.MarkLossElements(data, lossModel); }
    int CalcBranchBaseFlow(TQData& data, int state) override { return m_others.CalcBranchBaseFlow(data, state); }
    int CalculateLossMatrix(TQData& data, int lossModel) override {
        return m_others.CalculateLossMatrix(data, lossModel);
    }
    int LoadLossMatrix(TQData& data, int lossModel) override { return m_others.LoadLossMatrix(data, lossModel); }
    int SaveNetworkState(TQData& data, int state) override { return m_others.SaveNetworkState(data, state); }
    int RestoreNetworkState(TQData& data, int state) override { return m_others.RestoreNetworkState(data, state); }
    int CalculateExternalFlow(TQData& data) override { return m_others.CalculateExternalFlow(data); }
    int SetAllBranchesInNetwork(TQData& data) override { return m_others.SetAllBranchesInNetwork(data); }
    int RunPostContingency(TQData& data, const PostContingencyRequest& request) override {
        return m_others.RunPostContingency(data, request);
    }
    int RunSingleHourPowerFlow(TQData& data, const SingleHourFlowRequest& request) override {
        return m_others.RunSingleHourPowerFlow(data, request);
    }

private:
    NetworkService& m_others;
};
