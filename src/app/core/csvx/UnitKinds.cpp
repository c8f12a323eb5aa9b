/*
 * Gathers the registration of all unit-data kinds into one call: the given catalogue is passed by
 * reference to each group's function in turn, and every group adds its own entries to it.
 */
#include "app/core/csvx/UnitKinds.h"

namespace tq::csvx {

void RegisterUnitKinds(Catalogue& catalogue) {
    RegisterGeneratorListKind(catalogue);
    RegisterGeneratorDataKinds(catalogue);
    RegisterIOCurveKind(catalogue);
    RegisterThermalScheduleKinds(catalogue);
    RegisterThermalBidKinds(catalogue);
    RegisterThermalPlantKinds(catalogue);
    RegisterHydroKinds(catalogue);
    RegisterHydroScheduleKinds(catalogue);
    RegisterPumpedStorageKinds(catalogue);
    RegisterHourlyResourceKinds(catalogue);
    RegisterFuelKinds(catalogue);
    RegisterEmissionKinds(catalogue);
    RegisterStorageKinds(catalogue);
}

}  // namespace tq::csvx
