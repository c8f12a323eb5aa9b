/*
 * Turns one hour's shadow prices and energy prices into the price of each injection bus and load
 * area. The bus pass works in blocks of columns, finding each bus's energy part first, then adding
 * the terms in list order and last the loss, while the area pass does the same sum one area at a
 * time. PriceInputs is shared by the tasks of both passes, so it must be complete, and any
 * thinning of its term list done, before a pass starts. Neither pass reads a price the other
 * writes, so their order is free.
 */
#include "engine/pipeline/PricePool.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/TQData.h"
#include "engine/core/WorkerPool.h"
#include "engine/pipeline/FlowPools.h"

namespace {

// Unit kinds a nomogram's generator element may name and price.
enum : int { kThermal = 1, kHydro = 2, kPumped = 3, kHourly = 4 };

// A negative index becomes a huge unsigned value and fails the size test, so -1 gives null just as
// an unknown kind does. The pointer refers into data's own vectors and is valid only while those
// are not resized.
const Generator* NomogramUnit(const TQData& data, int kind, int index) {
    const std::size_t i = static_cast<std::size_t>(index);
    switch (kind) {
        case kThermal: return i < data.TGenV.size() ? &data.TGenV[i] : nullptr;
        case kHydro: return i < data.HydroGenV.size() ? &data.HydroGenV[i] : nullptr;
        case kPumped: return i < data.PSGenV.size() ? &data.PSGenV[i] : nullptr;
        case kHourly: return i < data.HourlyResourceV.size() ? &data.HourlyResourceV[i] : nullptr;
        default: return nullptr;
    }
}

int BusIndexOf(const TQData& data, int busId) {
    return LookupKeyIndex(busId, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
}

// A bus index outside BusV counts as not swing, so callers may pass a lookup result unchecked.
bool IsSwing(const TQData& data, int bus) {
    return bus >= 0 && bus < static_cast<int>(data.BusV.size()) && data.BusV[static_cast<std::size_t>(bus)].m_isSwing;
}

// Energy part of an island member: the island price of the first island of
// the list with its number, 0 when none has it.
double IslandEnergy(const PriceInputs& in, int island) {
    for (std::size_t k = 0; k < in.islandNumbers.size(); ++k) {
        // The search ends at the first match even when that entry has no price, which then counts
        // as 0.
        if (in.islandNumbers[k] == island) return k < in.islandPrices.size() ? in.islandPrices[k] : 0.0;
    }
    return 0.0;
}

// Returns 0 when multiple control areas are off or when the area or its region position is out of
// range. Callers add the result to the energy part before the loss is taken, so the loss scales
// with it too.
double RegionAdder(const TQData& data, const PriceInputs& in, int area) {
    if (data.TQControl.m_multipleControlAreas == 0) return 0.0;
    if (area < 0 || area >= static_cast<int>(data.LoadAreaV.size())) return 0.0;
    const int region = data.LoadAreaV[static_cast<std::size_t>(area)].m_regionPosition;
    return region >= 0 && region < static_cast<int>(in.regionPrices.size()) ? in.regionPrices[static_cast<std::size_t>(region)]
                                                                            : 0.0;
}

// The nomogram's element terms for bus b.
double NomogramElements(const TQData& data, const Nomogram& nomogram, double shadow, int b) {
    const bool distributed = data.TQControl.m_distributedReference;
    // Generators add coefficient times shadow price and loads subtract it: with coefficient 0.5
    // and shadow price -20, a generator at b gives -10 and a load there +10.
    double c = 0.0;
    const std::size_t n = nomogram.m_itemTypes.size();
    for (std::size_t e = 0; e < n; ++e) {
        const int type = nomogram.m_itemTypes[e];
        const float coefficient = e < nomogram.m_itemC.size() ? nomogram.m_itemC[e] : 0.0f;
        const int index = e < nomogram.m_itemIndices.size() ? nomogram.m_itemIndices[e] : -1;
        if (type == kNomogramGenerator) {
            const int kind = e < nomogram.m_itemUnitKinds.size() ? nomogram.m_itemUnitKinds[e] : 0;
            const Generator* unit = NomogramUnit(data, kind, index);
            if (unit == nullptr) continue;
            const int ownBus = BusIndexOf(data, unit->BusID);
            // The swing test looks at the unit's own bus before its distribution is read, so
            // without a distributed reference a unit based at a swing bus adds nothing at its
            // other buses either.
            if (!distributed && IsSwing(data, ownBus)) continue;
            if (!unit->GenerationDistribution.empty()) {
                for (const GenerationDistributionItem& item : unit->GenerationDistribution) {
                    if (item.Type != "BUS") continue;
                    // The share only decides whether the bus takes part; the coefficient is not
                    // scaled by it. The break leaves just the distribution loop, so a bus listed
                    // twice counts once and the later elements are still read.
                    if (BusIndexOf(data, item.BusID) == b && item.Share >= 1e-6f) {
                        c += coefficient * shadow;
                        break;
                    }
                }
            } else if (ownBus == b) {
                c += coefficient * shadow;
                break;  // the nomogram's remaining elements are skipped
            }
        } else if (type == kNomogramLoadBus) {
            if (index < 0 || index >= static_cast<int>(data.BusLoadV.size())) continue;
            // Only a load that can be shed in this build (it has a shed-load
            // column) is an element of the nomogram's row.
            const auto& loads = data.m_dispatchRecords.m_busLoads;
            if (static_cast<std::size_t>(index) >= loads.size() || !loads[static_cast<std::size_t>(index)].m_shedFlag) continue;
            const int bus = data.BusLoadV[static_cast<std::size_t>(index)].m_busPosition;
            if ((distributed || !IsSwing(data, bus)) && bus == b) c -= coefficient * shadow;
        }
    }
    return c;
}

// The congestion part of a load area's column (no nomogram elements).
double Congestion(const TQData& data, const PriceInputs& in, int column) {
    double c = 0.0;
    // A negative column means the area has no shift factors, and its congestion is 0. A row too
    // short for the column likewise adds nothing for its term.
    if (column < 0) return c;
    const GSFMatrix& gsf = data.m_network.m_gsf;
    for (const CongestionTerm& term : in.terms) {
        const std::vector<float>& row = gsf.Row(term.row);
        if (column < static_cast<int>(row.size())) c += row[static_cast<std::size_t>(column)] * term.shadowPrice;
    }
    return c;
}

}  // namespace

namespace {

// Energy part of bus b, with its region adder.
double BusEnergy(const TQData& data, const PriceInputs& in, const Bus& bus) {
    double energy = 0.0;
    if (in.islandCount <= 1) {
        energy = in.systemEnergyPrice;
    } else {
        const int modeIsland = in.referenceModeBus >= 0 && in.referenceModeBus < static_cast<int>(data.BusV.size())
                                   ? data.BusV[static_cast<std::size_t>(in.referenceModeBus)].m_islandId
                                   : -1;
        // The mode test does not depend on k, so it is settled at the first entry: in mode 1,
        // buses on the reference-mode bus's island take the system price before their listed price
        // is looked at. An empty island list leaves the energy at 0, with only the region adder to
        // come.
        for (std::size_t k = 0; k < in.islandNumbers.size(); ++k) {
            if (in.referenceMode == 1 && bus.m_islandId == modeIsland) {
                energy = in.systemEnergyPrice;
                break;
            }
            if (in.islandNumbers[k] == bus.m_islandId) {
                energy = k < in.islandPrices.size() ? in.islandPrices[k] : 0.0;
                break;
            }
        }
    }
    return energy + RegionAdder(data, in, bus.m_loadArea);
}

// Bus prices of injection positions begin .. end - 1, a block at a time: each
// term's row is walked once for the block's columns. Every bus sums its
// terms in list order, so a block gives the same bits as one bus at a time.
void CalcBusBlock(TQData& data, const PriceInputs& in, int begin, int end) {
    constexpr int kBlock = 256;
    const GSFMatrix& gsf = data.m_network.m_gsf;
    const std::vector<int>& buses = data.m_network.m_layout.m_injectionBuses;
    // Positions 0 to 599 run as blocks of 256, 256 and 88; the arrays below hold one entry per bus
    // of the block.
    for (int first = begin; first < end; first += kBlock) {
        const int count = std::min(kBlock, end - first);
        int index[kBlock], column[kBlock];
        double energy[kBlock], congestion[kBlock];
        bool priced[kBlock], reference[kBlock];
        for (int k = 0; k < count; ++k) {
            const int b = buses[static_cast<std::size_t>(first + k)];
            Bus& bus = data.BusV[static_cast<std::size_t>(b)];
            index[k] = b;
            column[k] = bus.m_injectionColumn;
            energy[k] = BusEnergy(data, in, bus);
            congestion[k] = 0.0;
            // With a single reference that is still to be priced, the reference bus gets its
            // energy part alone. When there are several islands it must also be a swing bus, or it
            // is priced like the others.
            reference[k] = !data.TQControl.m_distributedReference && !in.referencePriceDone && b == in.referenceBus &&
                           (in.islandCount <= 1 || bus.m_isSwing);
            // A bus without a column skips the congestion terms but still gets its energy and loss
            // in the last loop.
            priced[k] = !reference[k] && column[k] >= 0;
            if (reference[k]) {
                bus.m_lmp = static_cast<float>(energy[k]);
                bus.m_lmpCongestion = 0.0f;
                bus.m_lmpLoss = 0.0f;
            }
        }
        // The block's priced columns: a term whose row has no entry among
        // them adds 0 times its (finite) price to each bus, which leaves
        // every sum as it is (a sum is never -0).
        int lowest = std::numeric_limits<int>::max(), highest = -1;
        // If the block has no priced bus, lowest stays at the largest int and highest at -1, so
        // any row with a known span is skipped.
        for (int k = 0; k < count; ++k) {
            if (!priced[k]) continue;
            lowest = std::min(lowest, column[k]);
            highest = std::max(highest, column[k]);
        }
        for (const CongestionTerm& term : in.terms) {
            const std::vector<float>& row = gsf.Row(term.row);
            const int width = static_cast<int>(row.size());
            int spanFirst = 0, spanLast = 0;
            // Spans are half open: with lowest 20, a span of 10 to 20 is missed, while one
            // starting at 20 is not if highest is 20 or more. A price that is not finite rules out
            // the shortcut, because zero times it is NaN and has to reach the sums. A row whose
            // span is not available is walked in full.
            const bool missed = std::isfinite(term.shadowPrice) &&
                                ShiftFactorRowSpan(data, term.row, spanFirst, spanLast) &&
                                (spanFirst >= spanLast || spanLast <= lowest || spanFirst > highest);
            for (int k = 0; k < count && !missed; ++k) {
                if (priced[k] && column[k] < width) congestion[k] += row[static_cast<std::size_t>(column[k])] * term.shadowPrice;
            }
            // This runs even when the row was missed, since a unit or load at a bus counts without
            // any shift factor there. Moving it out of the term loop would change the order of
            // addition and so the last bits of a price.
            if (term.nomogram >= 0 && term.nomogram < static_cast<int>(data.NomogramV.size())) {
                const Nomogram& nomogram = data.NomogramV[static_cast<std::size_t>(term.nomogram)];
                for (int k = 0; k < count; ++k) {
                    if (priced[k]) congestion[k] += NomogramElements(data, nomogram, term.shadowPrice, index[k]);
                }
            }
        }
        for (int k = 0; k < count; ++k) {
            Bus& bus = data.BusV[static_cast<std::size_t>(index[k])];
            if (reference[k]) continue;
            // With delivery factor 1.03 and energy 40 the loss is about 0.03 * 2 * 40 = 2.4; with
            // congestion 5 the price is then 47.4.
            const double loss = data.TQControl.m_useLossModel ? (bus.m_deliveryFactor - 1.0) * 2.0 * energy[k] : 0.0;
            bus.m_lmpCongestion = static_cast<float>(congestion[k]);
            bus.m_lmpLoss = static_cast<float>(loss);
            // The parts are added in double and rounded once, so the price can differ in its last
            // bit from the sum of the stored float parts.
            bus.m_lmp = static_cast<float>(congestion[k] + energy[k] + loss);
        }
    }
}

}  // namespace

void DropTermsThatAddNothing(TQData& data, PriceInputs& in) {
    // A zero price times an infinite or NaN factor is NaN, which is why such rows must stay. The
    // remaining terms keep their order, on which the bits of the sums depend.
    std::erase_if(in.terms, [&data](const CongestionTerm& term) {
        return term.shadowPrice == 0.0 && term.nomogram < 0 && ShiftFactorRowFinite(data, term.row);
    });
}

// The position indexes the injection-bus list, not BusV, and is not range checked. Going through
// the block code keeps the result equal to the pool's.
void CalcBusLMP(TQData& data, const PriceInputs& in, int position) { CalcBusBlock(data, in, position, position + 1); }

void CalcAreaLMP(TQData& data, const PriceInputs& in, int a) {
    LoadArea& area = data.LoadAreaV[static_cast<std::size_t>(a)];
    const std::size_t i = static_cast<std::size_t>(a);
    double energy = 0.0;
    if (in.islandCount <= 1) {
        energy = in.systemEnergyPrice;
    } else {
        // The island is the area's own, and the reference-mode exception of the bus pass does not
        // apply here.
        const int island = i < data.m_network.m_loadAreas.size() ? data.m_network.m_loadAreas[i].m_islandId : -1;
        energy = IslandEnergy(in, island);
    }
    energy += RegionAdder(data, in, a);
    // Missing entries fall back to neutral values: column -1 gives no congestion and, below,
    // factor 1 gives no loss.
    const int column = i < in.areaColumns.size() ? in.areaColumns[i] : -1;
    const double congestion = Congestion(data, in, column);
    const double factor = i < in.areaDeliveryFactors.size() ? in.areaDeliveryFactors[i] : 1.0;
    const double loss = data.TQControl.m_useLossModel ? (factor - 1.0) * 2.0 * energy : 0.0;
    area.m_areaPriceCongestion = congestion;
    area.m_areaPriceLoss = loss;
    area.m_areaLevelLoadPrice = energy + congestion + loss;
}

int RunBusPricePool(TQData& data, const PriceInputs& in) {
    const int count = static_cast<int>(data.m_network.m_layout.m_injectionBuses.size());
    // The pool may cut the count at any position, because a bus's sums do not depend on where its
    // block begins.
    data.LMPPool().RunTasks(count, [&](int begin, int end) { CalcBusBlock(data, in, begin, end); });
    return 0;
}

int RunAreaPricePool(TQData& data, const PriceInputs& in) {
    data.LMPPool().RunTasks(static_cast<int>(data.LoadAreaV.size()), [&](int begin, int end) {
        for (int a = begin; a < end; ++a) CalcAreaLMP(data, in, a);
    });
    return 0;
}
