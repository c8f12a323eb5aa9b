// The network model's routines on one NetworkData: the shift-factor layout,
// the B matrix, the shift factors with their file cache, and the system
// topology check. All return 0 on success and 1 on failure unless said.
#pragma once

#include <vector>

#include <memory>
#include <string>

#include "engine/network/NetworkData.h"

class SparseMatrix;

// Layout (rows and columns of the shift-factor table). Always 0.
int PrepareMonitoredElements(NetworkData& net, bool includeLossElements, bool renumberOnly);
int PrepareInjectionBuses(NetworkData& net, bool includeLossTerminals);
void MarkBranchEnds(NetworkData& net, int branchIndex);

// The DC susceptance matrix over all buses, into the caller's slot (the
// previous matrix must have been destroyed by the caller).
int BuildBMatrix(NetworkData& net, std::unique_ptr<SparseMatrix>& slot, bool factor, bool report);
int BuildContBMatrix(NetworkData& net, std::unique_ptr<SparseMatrix>& slot, bool factor);

// Branch rows of the table, with the factored base matrix left in net.
// For every bus, the smallest bus index of the group it is joined to by the
// AC branches stamped into the B matrix (modelled, both ends valid).
std::vector<int> MatrixIslandLabels(const NetworkData& net);
int BuildBaseGSF(NetworkData& net);
int BuildAreaGSF(NetworkData& net, SparseMatrix& factored);
// Load-area columns of the branch rows of one bus-load distribution's own table.
int BuildDistributionAreaGSF(NetworkData& net, SparseMatrix& factored, int distribution);

// Shift-factor driver: mode 0 start-up (GSF.bin or calculation), mode 1 hourly.
int BuildGSF(NetworkData& net, int mode);
int LoadOrCalculateGSF(NetworkData& net);
int CalculateGSF(NetworkData& net);
int UpdateGSF(NetworkData& net);
int BuildInterfaceGSF(NetworkData& net);
int BuildNomogramGSF(NetworkData& net, bool append);
// Every distributed unit's own shift-factor vector from the current table.
// `withVirtualBids`: the virtual bids too (the loss model's refresh, day-ahead
// market).
void BuildUnitDistributionGSF(NetworkData& net, bool withVirtualBids = false);

// The table's file: GSF.bin (empty name) or GSF_<name>.bin in the case folder.
int WriteGSFBinary(NetworkData& net, const std::string& name);
int LoadGSFBinary(NetworkData& net, const std::string& fileName = std::string());
std::string GSFBinaryPath(const NetworkData& net, const std::string& name);

// Topology rebuild, island report and small-island rules. Always 0.
int CheckSystemTopology(NetworkData& net);
