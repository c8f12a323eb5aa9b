#include "engine/network/service/EngineNetworkService.h"

#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/service/NetworkLease.h"

int EngineNetworkService::PrepareMonitoredElements(TQData& data, int mode, int flag) {
    NetworkLease lease(data);
    return ::PrepareMonitoredElements(lease.Net(), mode != 0, flag != 0);
}

int EngineNetworkService::PrepareInjectionBuses(TQData& data, int mode) {
    NetworkLease lease(data);
    return ::PrepareInjectionBuses(lease.Net(), mode != 0);
}

int EngineNetworkService::BuildGSF(TQData& data) {
    NetworkLease lease(data);
    return ::BuildGSF(lease.Net(), 0);
}

int EngineNetworkService::StoreGSF(TQData& data, int lossModel) {
    if (lossModel < 0 || lossModel >= static_cast<int>(data.m_lossModelGSF.size())) {
        LogError("No loss model " + std::to_string(lossModel) + " to store the shift factors.");
        return 1;
    }
    const GSFMatrix& table = data.m_network.m_gsf;
    if (table.RowCount() <= 0) return 0;
    data.m_lossModelGSF[static_cast<size_t>(lossModel)] = table;
    return 0;
}

int EngineNetworkService::CheckSystemTopology(TQData& data) {
    NetworkLease lease(data);
    return ::CheckSystemTopology(lease.Net());
}
