#include "app/core/csvx/UnitKinds.h"

namespace tq::csvx {

void RegisterUnitKinds(Catalogue& catalogue) {
    RegisterFuelKinds(catalogue);
}

}  // namespace tq::csvx
