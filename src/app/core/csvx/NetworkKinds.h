// Registration of the readers and writers of the network kinds (buses,
// branches, areas, regions, loads, temporal data and load data files), one
// function per family (one source file each).
#pragma once

#include "app/core/csvx/Catalogue.h"

namespace tq::csvx {

void RegisterBusKinds(Catalogue& catalogue);
void RegisterBranchKinds(Catalogue& catalogue);
void RegisterBranchScheduleKinds(Catalogue& catalogue);
void RegisterBranchGroupKinds(Catalogue& catalogue);

// All of the above.
void RegisterNetworkKinds(Catalogue& catalogue);

}  // namespace tq::csvx
