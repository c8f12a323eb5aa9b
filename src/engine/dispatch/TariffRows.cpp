// Wheeling tariffs: the flow of a tariff branch split into a forward and a
// backward column, each priced by its direction's tariff.
#include <string>

#include "engine/core/TQData.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/core/LimitViolation.h"

namespace {

// Tariff rows: virtual bids stay out, a unit counts at its own bus, and bus
// loads without load this hour stay out.
InjectionWalk TariffWalk() {
    InjectionWalk walk;
    walk.virtualBids = false;
    walk.distributionFactors = false;
    walk.skipTinyBusLoads = true;
    walk.swingInCommitment = false;
    return walk;
}

} // namespace

int AddTariffFlowRows(TQData& data) {
    DispatchRecords& dr = data.m_dispatchRecords;
    const NetworkNames& nn = dr.m_network;
    const auto& tariffs = data.m_network.m_layout.m_tariffBranches;
    const InjectionWalk walk = TariffWalk();
    for (std::size_t k = 0; k < tariffs.size() && k < nn.m_tariffRow.size() && k < nn.m_tariffColumn.size(); ++k) {
        const int b = tariffs[k].m_branchIndex;
        const int row = nn.m_tariffRow[k], forward = nn.m_tariffColumn[k];
        if (b < 0 || std::size_t(b) >= data.BranchV.size() || row < 0 || forward < 0) continue;
        const Branch& br = data.BranchV[std::size_t(b)];
        MarkRow(data, row);
        const std::string name(RowName(data, row));
        if (br.m_gsfRow >= 0) {
            AddViolationCoefficients(data, name, br.m_gsfRow, nullptr, -1, false, LimitViolation::MonitoredLine, walk);
        }
        AddColumnItem(data, name, forward, -1.0);
        AddColumnItem(data, "OBJ", forward, br.TariffFrom);
        AddColumnItem(data, name, forward + 1, 1.0);
        AddColumnItem(data, "OBJ", forward + 1, br.TariffTo);
        const float baseLine = k < dr.m_tariffFlows.size() ? dr.m_tariffFlows[k].m_baseLineFlow : 0.0f;
        AddXAItem(data, name, "FIX", -double(baseLine));
    }
    return 0;
}
