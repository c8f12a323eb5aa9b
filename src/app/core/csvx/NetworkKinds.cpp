#include "app/core/csvx/NetworkKinds.h"

namespace tq::csvx {

void RegisterNetworkKinds(Catalogue& c) {
    RegisterBusKinds(c);
    RegisterBranchKinds(c);
    RegisterBranchScheduleKinds(c);
    RegisterBranchGroupKinds(c);
}

}  // namespace tq::csvx
