/*
 * Connects the hourly driver and the hand-off to the engine subsystems that do the work,
 * forwarding each call with the same data object. Results come back as status codes, with 0 for
 * success. The calls that work directly on network data first take a lease on the object's
 * network.
 */
#include "engine/elements/hourly/HourlyCallees.h"

#include "engine/elements/hourly/DeliveryFactors.h"

#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/network/ContingencyGSF.h"
#include "engine/network/ExtFlow.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/service/NetworkLease.h"
#include "engine/output/writers/HourlyWriters.h"

int EngineHourlyCallees::UsePeakASData(TQData& data, bool peak) { return data.TQASSchedule.UsePeakASData(data, peak); }
int EngineHourlyCallees::CalcASRequirement(TQData& data) { return data.TQASSchedule.CalcASRequirement(data); }
// The leading :: is needed: without it the name would find this method itself and recurse.
int EngineHourlyCallees::ConstructCommitmentOrder(TQData& data) { return ::ConstructCommitmentOrder(data); }
int EngineHourlyCallees::InitializeCommitStatus(TQData& data) {
    ::InitializeCommitStatus(data);
    return 0;
}
int EngineHourlyCallees::ApplyConditionalConstraints(TQData& data) {
    ::ApplyConditionalConstraints(data);
    return 0;
}
int EngineHourlyCallees::WriteCommitmentRecord(TQData& data) {
    ::WriteCommitmentRecord(data);
    return 0;
}
// The export of the islands of the object being updated (each object has its
// own network data), so stage copies never share it.
int EngineHourlyCallees::CalcIslandNetExport(TQData& data) {
    // The lease is a local object, so it lasts until the call has returned.
    NetworkLease lease(data);
    return ExtFlow::CalcIslandNetExport(lease.Net());
}
int EngineHourlyCallees::CalcDeliveryFactor(TQData& data) { return CalcHourlyDeliveryFactors(data); }
int EngineHourlyCallees::RebuildDerivedRows(TQData& data) {
    NetworkLease lease(data);
    NetworkData& net = lease.Net();
    BuildInterfaceGSF(net);
    // A failure here stops the rebuild before the nomogram rows are built.
    if (BuildContGSF(net) != 0) return 1;
    return BuildNomogramGSF(net, false);
}
