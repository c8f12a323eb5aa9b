#include "app/core/csvx/UnitKinds.h"

namespace tq::csvx {

void RegisterUnitKinds(Catalogue& catalogue) {
    RegisterFuelKinds(catalogue);
    RegisterEmissionKinds(catalogue);
}

}  // namespace tq::csvx
