// Reshaping an hourly load profile to a target peak and energy while every
// hour keeps its rank: the load duration curve is scaled to the peak, tilted
// towards the energy, then bent once either at the smallest loads or at the
// median load.
#pragma once

#include <vector>

namespace tq::app {

// True on success with result holding the new profile (same length). False
// when the input or target peak is below 1, the target energy exceeds the
// peak in every hour, the profile's smallest load is 0
// or less (the tilt has nothing to scale), or the correction would need a
// ratio above 1.875; result is then left as it was.
bool AdjustLoadProfile(const std::vector<float>& profile, float targetPeak, double targetEnergy, bool atSmallest,
                       std::vector<float>& result);

}  // namespace tq::app
