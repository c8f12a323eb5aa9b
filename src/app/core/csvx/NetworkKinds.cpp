#include "app/core/csvx/NetworkKinds.h"

namespace tq::csvx {

void RegisterNetworkKinds(Catalogue& c) {
    RegisterBusKinds(c);
    RegisterBranchKinds(c);
}

}  // namespace tq::csvx
