// The pricing-reference set of a case with a bus of Type 0 besides its swing
// bus: the shift-factor table and the buses' and load areas' delivery
// factors computed with that bus as the reference (the network's second kept
// state). The economic dispatch prices its buses and load areas on it.
#pragma once

#include <vector>

#include "engine/network/NetworkData.h"

// Exchanges the working shift-factor table of `net` (its row storage, no
// copy), the delivery factor of every bus of `buses` (the bus records, lent
// or not) and `areaFactors` (one per load area) with the
// pricing-reference set; a second call exchanges them back. 0, or 1 after an
// error line when the set was never kept or does not fit the working table
// (then nothing changes).
int SwapPricingReferenceSet(NetworkData& net, std::vector<NetworkBus>& buses, std::vector<float>& areaFactors);
