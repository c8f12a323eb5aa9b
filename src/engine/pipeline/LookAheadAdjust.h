// The look-ahead commitment stage's daily adjustment: from what the first and
// second commitment-dispatch pairs earned with every thermal unit over the
// coming window, a cost adder and a full-load average cost per unit that the
// look-ahead pass's commitment order ranks by. Units that lost money move
// down the order; units the second pair did not run take the largest values
// of their load type's group.
#pragma once

#include <vector>

// One unit's sums over the window: cost and revenue ($), energy (pu, sum of
// outputs) and committed hours (slots with status above 0) of each pair.
struct LookAheadWindowSums {
    double firstCost = 0, firstRevenue = 0, firstEnergy = 0;
    int firstHours = 0;
    double secondCost = 0, secondRevenue = 0, secondEnergy = 0;
    int secondHours = 0;
};

struct LookAheadUnit {
    int loadType = 0;        // 1 base load, 2 intermediate, 3 peaker
    double flac1 = 0;        // the unit's full-load average cost, $/MWh
    LookAheadWindowSums sums;
    // Results.
    float costAdder = 0;     // $/MWh
    float lookAheadFLAC = 0; // $/MWh
    bool secondPairEnergy = false;
};

// Sets costAdder, lookAheadFLAC and secondPairEnergy of every unit; units of
// load types other than 1 to 3 without second-pair energy keep their
// lookAheadFLAC. `baseMVA` converts pu energy to MWh.
void ComputeLookAheadAdjustment(std::vector<LookAheadUnit>& units, double baseMVA);
