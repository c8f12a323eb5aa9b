// The work of the price pool of a data object: the locational price of every
// injection bus and of every load area after the hour's dispatch. A price is
// an energy part, a congestion part (shift factors times the shadow prices of
// the constraint rows in the model) and a loss part. Each task writes only
// its own bus or load-area record; the congestion sum runs over one flat list
// of terms in a fixed order, so prices are the same bits for any number of
// workers.
#pragma once

#include <cstdint>
#include <vector>

class TQData;

// One constraint row of the congestion sum: its shift-factor row and shadow
// price. The owner lists the rows present in the model in family order
// (monitored lines, interfaces, interface ramp entries, selected check lines,
// tariff branches, nomograms), each member's rows in order. A nomogram's row
// carries its position: the bus pass adds its elements' terms right after it.
struct CongestionTerm {
    std::int32_t row = -1;
    double shadowPrice = 0.0;
    std::int32_t nomogram = -1;  // position in NomogramV, or -1
};

struct PriceInputs {
    float systemEnergyPrice = 0.0f;
    int islandCount = 1;                 // islands of the topology
    std::vector<int> islandNumbers;      // the topology's island list, in order
    std::vector<double> islandPrices;    // one per entry of the island list
    std::vector<double> regionPrices;    // one per region (parameter 501)
    int referenceMode = 0;
    int referenceModeBus = -1;           // the reference bus of that mode (bus index)
    int referenceBus = -1;               // the data object's reference bus (bus index)
    bool referencePriceDone = false;
    std::vector<CongestionTerm> terms;
    // Load areas: shift-factor column and delivery factor, parallel to LoadAreaV.
    std::vector<int> areaColumns;
    std::vector<float> areaDeliveryFactors;
};

// Drops the terms of price 0 (not a nomogram's) whose rows hold only finite
// shift factors: each adds +0 or -0 to a congestion sum, which starts at +0
// and is never -0, so every price keeps its bits without them. On the large
// grids most rows in the model are not binding in an hour.
void DropTermsThatAddNothing(TQData& data, PriceInputs& in);

// Bus task for injection-bus position `position`; area task for load area `area`.
void CalcBusLMP(TQData& data, const PriceInputs& in, int position);
void CalcAreaLMP(TQData& data, const PriceInputs& in, int area);

// The bus pass over every injection bus and the area pass over every load
// area, on the price pool. 0; an empty list wakes nobody.
int RunBusPricePool(TQData& data, const PriceInputs& in);
int RunAreaPricePool(TQData& data, const PriceInputs& in);
