// Registration of the readers and writers of the unit-data kinds, one
// function per group of kinds (one source file each).
#pragma once

#include "app/core/csvx/Catalogue.h"

namespace tq::csvx {

void RegisterIOCurveKind(Catalogue& catalogue);
void RegisterThermalScheduleKinds(Catalogue& catalogue);
void RegisterThermalBidKinds(Catalogue& catalogue);
void RegisterThermalPlantKinds(Catalogue& catalogue);
void RegisterHydroKinds(Catalogue& catalogue);
void RegisterHydroScheduleKinds(Catalogue& catalogue);
void RegisterPumpedStorageKinds(Catalogue& catalogue);
void RegisterHourlyResourceKinds(Catalogue& catalogue);
void RegisterFuelKinds(Catalogue& catalogue);
void RegisterEmissionKinds(Catalogue& catalogue);
void RegisterGeneratorListKind(Catalogue& catalogue);
void RegisterGeneratorDataKinds(Catalogue& catalogue);
void RegisterStorageKinds(Catalogue& catalogue);

}  // namespace tq::csvx
