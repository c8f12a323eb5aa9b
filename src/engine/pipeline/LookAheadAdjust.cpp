/*
 * Works out the look-ahead cost adder and average cost of each unit in two passes over the list.
 * The first pass takes them from the unit's own window sums and gathers maxima per load type. The
 * second gives those maxima to units of types 1 to 3 that the second pair did not run, so it needs
 * the completed first pass.
 */
#include "engine/pipeline/LookAheadAdjust.h"

#include <algorithm>
#include <limits>

namespace {

// A loss spread over no energy and no committed hours: unbounded, so the cap
// by the full-load average cost decides the adder.
constexpr double kNoHours = std::numeric_limits<double>::infinity();

}  // namespace

void ComputeLookAheadAdjustment(std::vector<LookAheadUnit>& units, double baseMVA) {
    const double base = baseMVA != 0.0 ? baseMVA : 1.0;
    std::vector<double> averageCost(units.size(), 0.0), averageLoss(units.size(), 0.0);
    for (std::size_t i = 0; i < units.size(); ++i) {
        LookAheadUnit& u = units[i];
        const LookAheadWindowSums& s = u.sums;
        u.costAdder = 0.0f;
        u.secondPairEnergy = s.secondEnergy >= 0.01;
        if (u.secondPairEnergy) {
            averageCost[i] = s.secondCost / s.secondEnergy / base;
            const double margin = s.secondRevenue - s.secondCost;
            // The loss is zero or negative, so subtracting it later raises the cost. With cost
            // 600, revenue 400, energy 2 pu and base 100, the average cost is 3, the loss -1 and
            // lookAheadFLAC 4.
            averageLoss[i] = (margin > 1e-6 ? 0.0 : margin) / s.secondEnergy / base;
        }
        if (u.loadType != 1 && u.loadType != 2) continue;
        // The adder is a float field: each step stores into it.
        float adder = 0.0f;
        if (s.secondCost > s.secondRevenue) {
            adder = static_cast<float>(
                s.secondEnergy > 0 ? (s.secondCost - s.secondRevenue) / s.secondEnergy / base
                                   : (s.secondHours > 0 ? (s.secondCost - s.secondRevenue) / s.secondHours : kNoHours));
        }
        if (s.firstCost > s.firstRevenue) {
            adder = static_cast<float>(
                static_cast<double>(adder) +
                (s.firstEnergy > 0 ? (s.firstCost - s.firstRevenue) / s.firstEnergy / base
                                   : (s.firstHours > 0 ? (s.firstCost - s.firstRevenue) / s.firstHours : kNoHours)));
        }
        // The cap also turns an infinite adder into flac1.
        u.costAdder = static_cast<float>(std::min(static_cast<double>(adder), u.flac1));
    }

    // Group maxima over the units the second pair ran, by load type 1..3.
    double maxAdder[4] = {0, 0, 0, 0};
    double maxFLAC[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < units.size(); ++i) {
        LookAheadUnit& u = units[i];
        if (!u.secondPairEnergy) continue;
        u.lookAheadFLAC = static_cast<float>(averageCost[i] - averageLoss[i]);
        if (u.loadType < 1 || u.loadType > 3) continue;
        double& adder = maxAdder[u.loadType];
        adder = std::max(adder, static_cast<double>(u.costAdder));
        // A unit's own flac1 of 500 or more is kept out of the group's adder maximum.
        if (u.flac1 < 500.0) adder = std::max(adder, u.flac1);
        maxFLAC[u.loadType] = std::max(maxFLAC[u.loadType], static_cast<double>(u.lookAheadFLAC));
    }
    // Peakers inherit the intermediate group's maxima when those are larger, which also covers a
    // peaker group in which no unit ran.
    maxAdder[3] = std::max(maxAdder[3], maxAdder[2]);
    maxFLAC[3] = std::max(maxFLAC[3], maxFLAC[2]);

    for (LookAheadUnit& u : units) {
        if (u.secondPairEnergy || u.loadType < 1 || u.loadType > 3) continue;
        u.costAdder = static_cast<float>(maxAdder[u.loadType]);
        u.lookAheadFLAC = static_cast<float>(std::max(maxFLAC[u.loadType], u.flac1));
    }
}
