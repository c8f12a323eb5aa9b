// The emission group reader and writer, which the emission editor starts
// directly as well as the Import and Export dialog.
#pragma once

#include "app/core/csvx/ExchangeProtocol.h"

namespace tq::csvx {

// The emission groups and their member units (EmissionGroupDef, EmissionGroup).
Outcome ImportEmissionGroup(ExchangeEnv& env);
Outcome ExportEmissionGroup(ExchangeEnv& env);

}  // namespace tq::csvx
