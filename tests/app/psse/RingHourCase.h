// A ring of three buses imported from a v30 RAW file (loads at 102 and 103,
// units at 101, the swing, and 103), with a load file per area, the recorded
// variables a single-hour power flow reads, and synthetic results of a
// finished run for one hour: what the engine's mode 3 needs to solve it.
#pragma once

#include "app/psse/ExchangeCase.h"

namespace tq::exchange {

// Fills `c` and writes the hour's result files into its case folder; gives
// the study's start year. Fails the calling test (and gives 0) when the
// import fails.
int PrepareRingHour(ExchangeCase& c, int hour);

}  // namespace tq::exchange
