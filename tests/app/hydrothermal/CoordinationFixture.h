// A small coordination case: two areas with EEI load files for 2011, two
// plants in cascade (2-hour delay), three stages, four thermal units.
#pragma once

#include "app/core/hydrothermal/CoordinationRun.h"
#include "engine/fixtures/CaseBuilder.h"

#include <string>
#include <vector>

namespace hydrofixture {

// Hourly load of an area in 2011 (MW).
float AreaLoad(int area, int hourOfYear);
// Writes the case into builder (database rows and case files).
void BuildCoordinationCase(CaseBuilder& builder);
// The form state of the run kind on the case.
tq::app::hydro::CoordinationInputs Inputs(const CaseBuilder& builder, tq::app::hydro::RunKind kind);

}  // namespace hydrofixture
