/*
 * Turns one hour's solved loads, flows, duals and unit outputs into result blocks for buses,
 * lines, load areas, regions, combined areas, pricing zones, owners and the system. The hour
 * records sit in vectors that match the owner's data by position, and Prepare keeps their sizes in
 * step. calcBus must run before calcARSZO, which reads the bus results it leaves in m_buses.
 * calcARSZO then sums loads, has UnitPrices and UnitContributions add the units, forms averages
 * and rolls areas up. calcTransmission works on its own line, interface and nomogram records.
 */
#include "engine/output/writers/TQOutputAccumulator.h"

#include <cmath>

#include "common/Prefetch.h"
#include "engine/core/TQData.h"
#include "engine/output/writers/HourlyWriters.h"
#include "engine/output/writers/RecordedSets.h"

namespace {

// An unknown kind counts as having no units, so Prepare would give it an empty hour vector. A new
// unit kind needs a case here, or its hours are never sized and the unit loops pass over it.
int UnitCount(const TQData& d, int kind) {
    switch (kind) {
        case kUnitThermal: return static_cast<int>(d.TGenV.size());
        case kUnitHydro: return static_cast<int>(d.HydroGenV.size());
        case kUnitPumpedStorage: return static_cast<int>(d.PSGenV.size());
        case kUnitHourlyResource: return static_cast<int>(d.HourlyResourceV.size());
        case kUnitEnergyStorage: return static_cast<int>(d.EnergyStorageV.size());
        case kUnitDispatchLoad: return static_cast<int>(d.PHEVLoadV.size());
        case kUnitCAES: return static_cast<int>(d.CAESV.size());
        case kUnitVirtualBid: return static_cast<int>(d.VirtualBidV.size());
        default: return 0;
    }
}

// Resizing keeps the elements already there, so hour records hold their values from call to call
// while the counts stay the same. Only added elements start out value-initialised.
template <typename T>
void SizeTo(std::vector<T>& v, std::size_t n) {
    if (v.size() != n) v.resize(n);
}

// A test of a value against 0.01: its absolute value as float against 0.01f.
bool Above(double value) { return std::fabs(static_cast<float>(value)) > 0.01f; }

// The three price components are summed as load times price, not as prices, and become averages
// only once DivideComponents divides them by the summed load. Loads 2 and 1 with loss prices 3 and
// 6 give 6 + 6 = 12, and 12 / 3 = 4. The factor f scales the whole entry, which is how an owner
// gets a partial share.
void AddLoads(HourlyResultBlock& b, const BusHourResult& r, float lc, float cc, float df, float f = 1.0f) {
    b.m_servedLoad += f * r.m_servedLoad;
    b.m_loadPayment += f * r.m_loadPayment;
    b.m_unservedLoad += f * r.m_unservedLoad;
    b.m_unservedLoadCost += f * r.m_unservedLoadCost;
    b.m_load += f * r.m_load;
    b.m_lmpLoss += f * r.m_load * lc;
    b.m_lmpCongestion += f * r.m_load * cc;
    b.m_deliveryFactor += f * r.m_load * df;
}

// Adds only over the shorter of the two lengths, so vectors sized for different numbers of
// emission types cannot run past their end. Surplus entries on either side are left out.
void AddVector(std::vector<float>& to, const std::vector<float>& from, float f) {
    const std::size_t n = std::min(to.size(), from.size());
    for (std::size_t k = 0; k < n; ++k) to[k] += f * from[k];
}

// Divides without testing for zero, so the caller has to decide beforehand that there is something
// to divide by.
void DivideComponents(HourlyResultBlock& b, float by) {
    b.m_lmpLoss /= by;
    b.m_lmpCongestion /= by;
    b.m_deliveryFactor /= by;
}

// The price components an area reports when it has no served load.
void AreaComponents(HourlyResultBlock& b, const LoadArea& area, const ZoneHour& hour) {
    b.m_lmpLoss = static_cast<float>(area.m_areaPriceLoss);
    b.m_lmpCongestion = static_cast<float>(area.m_areaPriceCongestion);
    b.m_deliveryFactor = hour.m_areaDeliveryFactor;
}

void ZeroComponents(HourlyResultBlock& b) {
    b.m_lmpLoss = 0;
    b.m_lmpCongestion = 0;
    b.m_deliveryFactor = 0;
}

// Positions of -1 or beyond the end come back as null, and the callers take that to mean no such
// area, region, zone or owner. The pointer lasts only until the vector is resized.
template <typename T>
T* At(std::vector<T>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? &v[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace

// Only a pointer to the owner is kept, so the TQData must outlive this object. Sizes taken here
// may go stale as the owner's data grows, which is why calcARSZO calls Prepare again.
TQOutputAccumulator::TQOutputAccumulator(TQData& owner) : m_owner(&owner) { Prepare(); }

// Defined here rather than in the header because deleting the held HourWriters needs its complete
// type.
TQOutputAccumulator::~TQOutputAccumulator() = default;

// Creates the writers on first use and again whenever the year or the trial differs from the one
// they were made for. A reference from an earlier call must not be kept across such a change or a
// call to ForgetWriters.
HourWriters& TQOutputAccumulator::Writers() {
    const TQData& d = *m_owner;
    if (!m_writers || m_writersYear != d.m_year || m_writersTrial != d.m_trial) {
        // The new writers are constructed before the assignment destroys the old ones, so for a
        // moment both sets exist.
        m_writers = std::make_unique<HourWriters>(*m_owner);
        m_writersYear = d.m_year;
        m_writersTrial = d.m_trial;
    }
    return *m_writers;
}

// The next call to Writers builds a new set even if the year and trial have not changed.
void TQOutputAccumulator::ForgetWriters() { m_writers.reset(); }

// Lines up every hour vector with the owner's matching list, so that one position is valid in
// both. It clears nothing, and repeated calls with unchanged counts leave the contents alone, so
// it may run in the middle of an hour.
void TQOutputAccumulator::Prepare() {
    TQData& d = *m_owner;
    SizeTo(m_buses, d.BusV.size());
    SizeTo(m_busLoads, d.BusLoadV.size());
    SizeTo(m_areas, d.LoadAreaV.size());
    SizeTo(m_regions, d.RegionV.size());
    SizeTo(m_combined, d.CombinedAreaRegionV.size());
    SizeTo(m_zones, d.PricingZoneV.size());
    SizeTo(m_monitoredLines, d.m_network.m_layout.m_monitoredLines.size());
    SizeTo(m_interfaces, d.InterfaceV.size());
    SizeTo(m_checkLines, d.ContingencyV.size());
    // The inner sizes can only be set after the outer resize above, since each contingency has its
    // own number of check lines.
    for (std::size_t c = 0; c < m_checkLines.size(); ++c) SizeTo(m_checkLines[c], d.ContingencyV[c].m_checkLines.size());
    SizeTo(m_nomograms, d.NomogramV.size());
    for (int k = 0; k < kUnitKinds; ++k) SizeTo(m_units[static_cast<std::size_t>(k)], static_cast<std::size_t>(UnitCount(d, k)));
    SizeTo(m_dcLineFlows, d.InternalDCLineV.size());
    SizeTo(m_dcLineLosses, d.InternalDCLineV.size());
    SizeTo(m_dcLineOperationCost, d.InternalDCLineV.size());
    SizeTo(m_dcLineRevenue, d.InternalDCLineV.size());
    SizeTo(m_recordedLineFlows, d.m_network.m_layout.m_recordedLines.size());
    SizeTo(m_shifterShift, d.InternalShifterV.size());
    SizeTo(m_shifterAccumulatedShift, d.InternalShifterV.size());
    SizeTo(m_shifterOperationCost, d.InternalShifterV.size());
    SizeTo(m_shifterRevenue, d.InternalShifterV.size());
    SizeTo(m_savedBusFactors, d.BusV.size());
    SizeTo(m_savedAreaFactors, d.LoadAreaV.size());
    // A negative count is raised to 0 first, because casting it to an unsigned size would ask for
    // a huge vector.
    const std::size_t types = static_cast<std::size_t>(std::max(d.TQControl.m_numEmissionType, 0));
    SizeTo(m_workAmount, types);
    SizeTo(m_workCost, types);
}

// Rebuilds the bus results from zero by adding up the load records at each bus. A record has two
// parts: load priced at the bus with its own unserved amount, and area-level load priced by the
// area with a share of the area's unserved amount. Quantities are kept in units of m_baseMVA,
// while payments and costs are multiplied out.
int TQOutputAccumulator::calcBus() {
    TQData& d = *m_owner;
    const float mva = d.TQControl.m_baseMVA;
    const float p1 = d.TQControl.m_loadSheddingPenalty;
    const float p2 = d.TQControl.m_penalty32;
    // Hours 1 to 24 become indexes 0 to 23. The clamp keeps values outside that range on the
    // array: hour 0 reads index 0 and hour 25 reads index 23.
    const int h = std::clamp(d.m_hour, 1, 24) - 1;
    for (BusHourResult& r : m_buses) r = BusHourResult{};
    // A bus record packed earlier no longer matches the results, so it is marked not ready until
    // BuildBusRecord runs again.
    m_busRecordReady = false;
    for (std::size_t i = 0; i < d.BusLoadV.size() && i < m_busLoads.size(); ++i) {
        BusLoadHour& rec = m_busLoads[i];
        const BusLoad& load = d.BusLoadV[i];
        BusHourResult* r = At(m_buses, load.m_busPosition);
        // A load without a valid bus is left out completely, and its m_areaLevelUnserved is not
        // updated.
        if (r == nullptr) continue;
        // The position was tested against m_buses, so this index relies on Prepare having given
        // m_buses the same length as BusV.
        const Bus& bus = d.BusV[static_cast<std::size_t>(load.m_busPosition)];
        const float e = rec.m_hourlyLoad[static_cast<std::size_t>(h)];
        const float g = rec.m_unserved;
        r->m_load += e;
        r->m_unservedLoad += g;
        r->m_servedLoad += e - g;
        r->m_loadPayment += (e - g) * bus.m_lmp * mva;
        r->m_unservedLoadCost += g * p1 * mva;

        const float l = rec.m_hourlyAreaLevelLoad[static_cast<std::size_t>(h)];
        const LoadArea* area = At(d.LoadAreaV, load.m_loadAreaPosition);
        const ZoneHour* areaHour = At(m_areas, load.m_loadAreaPosition);
        float t = 0.0f;
        // Without a valid area both the unserved part and the price stay 0: the area-level load
        // then counts as fully served but adds no payment.
        double areaPrice = 0.0;
        if (area != nullptr && areaHour != nullptr) {
            const float o = areaHour->m_areaLevelLoad[static_cast<std::size_t>(h)];
            // The area's unserved load is spread in proportion to area-level load. With l = 20, an
            // area total of 100 and 5 unserved, this load bears 20 * 5 / 100 = 1. A total near
            // zero gives 0 instead of a division by zero.
            t = std::fabs(o) < 1e-6f ? 0.0f : l * areaHour->m_areaLevelUnserved / o;
            areaPrice = area->m_areaLevelLoadPrice;
        }
        r->m_load += l;
        r->m_unservedLoad += t;
        r->m_servedLoad += l - t;
        // The area price is a double, so the sum is formed in double and rounded to float once at
        // the end.
        r->m_loadPayment = static_cast<float>(r->m_loadPayment + static_cast<double>(l - t) * areaPrice * mva);
        r->m_unservedLoadCost += t * p2 * mva;
        rec.m_areaLevelUnserved = t;
        // The test is on the bus total so far, not on this record alone. The flag is only ever
        // raised here; clearing it for a new hour is up to the caller.
        if (r->m_unservedLoad > 0.001f) m_loadShedThisHour = true;
    }
    return 0;
}

// Packs the chosen variables of each price-monitored bus one after another, starting at element 1;
// element 0 is left for the caller and not written here. If lmpSums is given it must hold an entry
// for every bus, because it is indexed by bus position and not by packed position.
void TQOutputAccumulator::BuildBusRecord(std::vector<float>* lmpSums) {
    using tq::results::kBusVariables;
    TQData& d = *m_owner;
    const bool* sel = d.TQControl.m_outputBus;
    // Squeezes the selection flags into a list of indexes, so the bus loop copies just n values.
    // With variables 0 and 3 selected, chosen starts {0, 3} and n is 2.
    int chosen[kBusVariables];
    std::size_t n = 0;
    for (int v = 0; v < kBusVariables; ++v)
        if (sel[v]) chosen[n++] = v;
    const bool deliveryFactor = sel[kBusVariables - 1];
    const float mva = d.TQControl.m_baseMVA;
    const std::size_t buses = std::min(d.BusV.size(), m_buses.size());
    // Sized as if every bus were monitored, and it never shrinks. With n = 2 and 3 buses it needs
    // 7 elements. The vector's own size is therefore no measure of the data in it; m_busRecordSize
    // is.
    if (m_busRecord.size() < 1 + n * buses) m_busRecord.resize(1 + n * buses);
    float* out = m_busRecord.data() + 1;
    constexpr std::size_t kAhead = 16;  // bus records are large and cold: fetch a few ahead
    for (std::size_t b = 0; b < buses; ++b) {
        if (b + kAhead < buses) {
            const Bus& ahead = d.BusV[b + kAhead];
            PrefetchFields(&ahead.m_priceMonitored, &ahead.m_lmpLoss);
        }
        const Bus& bus = d.BusV[b];
        if (bus.m_priceMonitored == 0) continue;
        if (lmpSums != nullptr) (*lmpSums)[b] += bus.m_lmp;
        // This test comes after the price sum on purpose: with no variable selected the sums must
        // still grow.
        if (n == 0) continue;
        const BusHourResult& r = m_buses[b];
        // The delivery factor lies apart from the prices: read only when chosen.
        const float values[kBusVariables] = {bus.m_lmp, bus.m_lmpCongestion, bus.m_lmpLoss, r.m_load * mva,
                                             r.m_loadPayment, r.m_unservedLoad * mva, r.m_unservedLoadCost,
                                             deliveryFactor ? bus.m_deliveryFactor : 0.0f};
        for (std::size_t k = 0; k < n; ++k) out[k] = values[chosen[k]];
        out += n;
    }
    // The used size includes element 0. Two monitored buses with two variables each give 5.
    m_busRecordSize = static_cast<std::size_t>(out - m_busRecord.data());
    m_busRecordReady = true;
}

// Derives shadow prices, congestion costs and wheeling charges from the duals and flows already
// stored in the hour records. Flows are in units of m_baseMVA, so each is multiplied by mva before
// it meets a price.
int TQOutputAccumulator::calcTransmission() {
    TQData& d = *m_owner;
    const float mva = d.TQControl.m_baseMVA;
    for (LineHour& line : m_monitoredLines) {
        line.m_shadowPrice = line.m_dualM + line.m_dualP;
        // The shadow price adds the two duals while the cost takes their difference, so the dual's
        // side sets the sign of the cost and the flow's direction does not. With m_dualM = 0,
        // m_dualP = -10, flow 2 and mva 100, the price is -10 and the cost is 10 * 200 = 2000.
        line.m_congestionCost = (line.m_dualM - line.m_dualP) * std::fabs(mva * line.m_flow);
        // The rate follows the direction of flow, and the minus sign turns a backward flow into a
        // positive quantity. Flow -0.5 with mva 100 and a backward rate of 2 gives a charge of
        // 100.
        line.m_wheelingCharge = line.m_flow > 0.0f ? mva * line.m_flow * line.m_wheelingRateForward
                                                   : -(mva * line.m_flow * line.m_wheelingRateBackward);
    }
    for (InterfaceHour& itf : m_interfaces) {
        itf.m_shadowPrice = itf.m_dualM + itf.m_dualP;
        // For interfaces the dual difference is taken as an absolute value, so this cost cannot be
        // negative, unlike the one for lines.
        itf.m_congestionCost = std::fabs(itf.m_dualM - itf.m_dualP) * std::fabs(mva * itf.m_flow);
        // Without ramp rows the ramp results are not touched, so they keep whatever they held
        // before.
        if (!itf.m_hasRampRows) continue;
        const std::size_t n = std::min(itf.m_rampDual1.size(), itf.m_rampDual2.size());
        SizeTo(itf.m_rampShadowPrice, n);
        SizeTo(itf.m_rampCongestionCost, n);
        for (std::size_t k = 0; k < n; ++k) {
            itf.m_rampShadowPrice[k] = itf.m_rampDual1[k] + itf.m_rampDual2[k];
            itf.m_rampCongestionCost[k] = (itf.m_rampDual2[k] - itf.m_rampDual1[k]) * std::fabs(mva * itf.m_flow);
        }
    }
    for (std::size_t c = 0; c < m_checkLines.size() && c < d.ContingencyV.size(); ++c) {
        const Contingency& contingency = d.ContingencyV[c];
        for (std::size_t k = 0; k < m_checkLines[c].size() && k < contingency.m_checkLines.size(); ++k) {
            // Check lines that are not selected keep their earlier shadow price and cost, so a
            // reader must test m_selected as well.
            if (contingency.m_checkLines[k].m_selected == 0) continue;
            LineHour& line = m_checkLines[c][k];
            line.m_shadowPrice = line.m_dualM + line.m_dualP;
            line.m_congestionCost = (line.m_dualM - line.m_dualP) * std::fabs(mva * line.m_flow);
        }
    }
    for (NomogramHour& n : m_nomograms) {
        n.m_shadowPrice = n.m_dual;
        n.m_congestionCost = -n.m_dual * n.m_value * mva;
    }
    return 0;
}

// The reserve margins have no reader, and the area step sets every result
// block afresh later in the hour: nothing to do here.
int TQOutputAccumulator::calcReserveMargin() { return 0; }

// The order of the steps matters. Area load averages come before UnitPrices, which reads them for
// units spread over areas; losses need the located generation of both unit passes; and combined
// areas come last because they add up finished area and region blocks. It reads m_buses, so
// calcBus must have run for the same hour.
int TQOutputAccumulator::calcARSZO() {
    TQData& d = *m_owner;
    Prepare();
    const float mva = d.TQControl.m_baseMVA;
    const int types = std::max(d.TQControl.m_numEmissionType, 0);

    // 1. Loss-reference exchange of the delivery factors: the second set is
    // the one the hourly delivery-factor step keeps with the network's second
    // state.
    const NetworkState& reference = d.m_network.m_states[1];
    // The exchange happens only when the saved state covers every bus and load area, so the loops
    // below stay in range and no mix of old and new factors can arise.
    const bool exchange = d.TQControl.m_useLossModel && d.m_hasAltSwingBus != 0 && reference.m_saved &&
                          reference.m_buses.size() == d.BusV.size() &&
                          reference.m_loadAreas.size() >= d.LoadAreaV.size() && m_areas.size() <= d.LoadAreaV.size();
    // The live factors are overwritten for the length of this method and restored in step 13 under
    // the same flag. An early return added between the two would leave the reference factors in
    // the owner's data.
    if (exchange) {
        for (std::size_t b = 0; b < d.BusV.size(); ++b) {
            m_savedBusFactors[b] = d.BusV[b].m_deliveryFactor;
            d.BusV[b].m_deliveryFactor = reference.m_buses[b].m_deliveryFactor;
        }
        for (std::size_t a = 0; a < m_areas.size(); ++a) {
            m_savedAreaFactors[a] = m_areas[a].m_areaDeliveryFactor;
            m_areas[a].m_areaDeliveryFactor = reference.m_loadAreas[a].m_deliveryFactor;
        }
    }

    // 2. Reset.
    const auto resetWith = [&](HourlyResultBlock& b, ZoneHour& z) {
        b.Reset();
        b.ZeroEmissions(types);
        b.m_installedCapacity = z.m_installedCapacity;
        b.m_availableCapacity = z.m_availableCapacity;
        b.m_committedCapacity = 0;
        b.m_fixedNetExport = static_cast<float>(z.m_fixedNetExport);
        b.m_estimatedExport = static_cast<float>(z.m_estimatedExport);
        b.m_estimatedLosses = 0;
        // Both unit passes add to this sum and EstimateLosses then subtracts the tie flows from
        // it, so it has to start each hour at zero.
        z.m_locatedGeneration = 0;
    };
    for (std::size_t a = 0; a < d.LoadAreaV.size(); ++a) resetWith(d.LoadAreaV[a].m_hourlyResult, m_areas[a]);
    HourlyResultBlock& sys = m_systemHourlyResults;
    sys.Reset();
    sys.ZeroEmissions(types);
    // The system block has just been reset, so the dumps of the islands are added here and not
    // before.
    for (float dump : m_islandDumps) sys.m_dumpEnergy += dump;
    // System capacities are the sum over regions, not over load areas.
    for (std::size_t r = 0; r < d.RegionV.size(); ++r) {
        resetWith(d.RegionV[r].m_hourlyResult, m_regions[r]);
        sys.m_installedCapacity += m_regions[r].m_installedCapacity;
        sys.m_availableCapacity += m_regions[r].m_availableCapacity;
    }
    sys.m_fixedNetExport = static_cast<float>(m_systemFixedNetExport);
    for (CombinedAreaRegion& c : d.CombinedAreaRegionV) {
        c.m_hourlyResult.Reset();
        c.m_hourlyResult.ZeroEmissions(types);
    }
    for (std::size_t z = 0; z < d.PricingZoneV.size(); ++z) {
        HourlyResultBlock& b = d.PricingZoneV[z].m_hourlyResult;
        b.Reset();
        b.ZeroEmissions(types);
        b.m_installedCapacity = m_zones[z].m_installedCapacity;
        b.m_availableCapacity = m_zones[z].m_availableCapacity;
        // Zones take committed capacity straight from their hour record, because UnitContributions
        // adds none to them. Areas and regions start at 0 and collect it unit by unit.
        b.m_committedCapacity = m_zones[z].m_committedCapacity;
    }
    for (OwnerRecord& o : d.OwnerV) {
        o.m_results.Reset();
        o.m_results.ZeroEmissions(types);
    }

    const auto regionOf = [&](int area) -> Region* {
        LoadArea* a = At(d.LoadAreaV, area);
        return a != nullptr ? At(d.RegionV, a->m_regionPosition) : nullptr;
    };
    const auto combinedAt = [&](int c) -> HourlyResultBlock* {
        CombinedAreaRegion* x = At(d.CombinedAreaRegionV, c);
        return x != nullptr ? &x->m_hourlyResult : nullptr;
    };

    // 3. Simple-average sums over the injection buses.
    const auto injectionSums = [&](const Bus& bus) {
        // Every injection bus counts with weight 1, so dividing the price sum by m_lmpWeight later
        // gives a plain mean. Two buses at 20 and 30 sum to 50 with weight 2, which makes 25.
        const auto add = [&](HourlyResultBlock& block) {
            block.m_avgLmpSimple += bus.m_lmp;
            block.m_lmpWeight += 1.0f;
        };
        LoadArea* area = At(d.LoadAreaV, bus.m_loadArea);
        Region* region = regionOf(bus.m_loadArea);
        if (area != nullptr) add(area->m_hourlyResult);
        if (region != nullptr) add(region->m_hourlyResult);
        add(sys);
        if (area != nullptr)
            for (int c : area->m_combinedPositions)
                if (HourlyResultBlock* block = combinedAt(c)) add(*block);
        // A combined area can be reached through the load area and through the region. Price and
        // weight are added together each time, so the mean stays consistent.
        if (region != nullptr)
            for (int c : region->m_combinedPositions)
                if (HourlyResultBlock* block = combinedAt(c)) add(*block);
    };
    // (8.) The pricing-zone weights of every bus, in bus order. No step
    // before 8 reads or writes these sums or the bus fields they take.
    const auto zoneWeights = [&](const Bus& bus) {
        PricingZone* zone = At(d.PricingZoneV, bus.m_pricingZone);
        if (zone == nullptr) return;
        HourlyResultBlock& z = zone->m_hourlyResult;
        const float w = bus.PZLMPWeight;
        z.m_lmpWeight += w;
        z.m_avgLmpSimple += w * bus.m_lmp;
        z.m_weightedLmpLoss += w * bus.m_lmpLoss;
        z.m_weightedLmpCongestion += w * bus.m_lmpCongestion;
        z.m_weightedDeliveryFactor += w * bus.m_deliveryFactor;
    };
    // Injection buses listed in bus order share one pass over the bus records
    // with the zone weights; each sum takes the same values in the same order.
    const bool zones = !d.PricingZoneV.empty();
    const std::vector<int>& injectionBuses = d.m_network.m_layout.m_injectionBuses;
    bool onePass = zones;
    for (std::size_t k = 0; onePass && k < injectionBuses.size(); ++k) {
        const int b = injectionBuses[k];
        // The shared pass walks the list with a single cursor, so positions must be valid and
        // strictly rising. {2, 5, 9} qualifies. {2, 2, 9} does not: after bus 2 the cursor would
        // wait for a second 2 that never comes, and bus 9 would be missed.
        onePass = b >= 0 && b < static_cast<int>(d.BusV.size()) && (k == 0 || b > injectionBuses[k - 1]);
    }
    if (onePass) {
        std::size_t k = 0;
        for (std::size_t b = 0; b < d.BusV.size(); ++b) {
            const Bus& bus = d.BusV[b];
            if (k < injectionBuses.size() && injectionBuses[k] == static_cast<int>(b)) {
                injectionSums(bus);
                ++k;
            }
            zoneWeights(bus);
        }
    } else {
        // This path takes the list in any order, counts a repeated bus each time it is listed and
        // skips positions that do not exist.
        for (int b : injectionBuses) {
            if (const Bus* bus = At(d.BusV, b)) injectionSums(*bus);
        }
    }

    // 4. Load sums over the bus-load records.
    const bool hasOwners = !d.OwnerV.empty();
    for (const BusLoad& load : d.BusLoadV) {
        const Bus* bus = At(d.BusV, load.m_busPosition);
        if (bus == nullptr) continue;
        // Prepare ran at the top of this method, so a position that is valid in BusV is valid in
        // m_buses too.
        const BusHourResult& r = m_buses[static_cast<std::size_t>(load.m_busPosition)];
        if (r.m_unservedLoad > 0.001f) m_loadShedThisHour = true;
        LoadArea* area = At(d.LoadAreaV, bus->m_loadArea);
        Region* region = regionOf(bus->m_loadArea);
        float lc = 0, cc = 0, df = 0;
        // A bus with an injection column has price components of its own. Other buses borrow those
        // of their load area, and without an area all three stay 0.
        if (bus->m_injectionColumn >= 0) {
            lc = bus->m_lmpLoss;
            cc = bus->m_lmpCongestion;
            df = bus->m_deliveryFactor;
        } else if (area != nullptr) {
            lc = static_cast<float>(area->m_areaPriceLoss);
            cc = static_cast<float>(area->m_areaPriceCongestion);
            df = m_areas[static_cast<std::size_t>(bus->m_loadArea)].m_areaDeliveryFactor;
        }
        if (area != nullptr) AddLoads(area->m_hourlyResult, r, lc, cc, df);
        if (region != nullptr) AddLoads(region->m_hourlyResult, r, lc, cc, df);
        AddLoads(sys, r, lc, cc, df);
        // Zones take the load amounts only; their price components come from the bus weights of
        // step 8, not from load weighting.
        if (zones) {
            if (PricingZone* zone = At(d.PricingZoneV, bus->m_pricingZone)) {
                HourlyResultBlock& z = zone->m_hourlyResult;
                z.m_servedLoad += r.m_servedLoad;
                z.m_loadPayment += r.m_loadPayment;
                z.m_unservedLoad += r.m_unservedLoad;
                z.m_unservedLoadCost += r.m_unservedLoadCost;
                z.m_load += r.m_load;
            }
        }
        if (hasOwners && static_cast<std::size_t>(load.m_busPosition) < d.m_busOwnerShares.size()) {
            const OwnerShares& owners = d.m_busOwnerShares[static_cast<std::size_t>(load.m_busPosition)];
            for (std::size_t k = 0; k < owners.m_ownerPositions.size() && k < owners.m_ownerShares.size(); ++k) {
                OwnerRecord* owner = At(d.OwnerV, owners.m_ownerPositions[k]);
                if (owner == nullptr) continue;
                // Owner shares are percentages: a share of 25 enters as a factor of 0.25.
                AddLoads(owner->m_results, r, lc, cc, df, owners.m_ownerShares[k] / 100.0f);
            }
        }
    }

    // 5. Load-side averages of the load areas.
    for (std::size_t a = 0; a < d.LoadAreaV.size(); ++a) {
        LoadArea& area = d.LoadAreaV[a];
        HourlyResultBlock& b = area.m_hourlyResult;
        if (Above(b.m_lmpWeight)) b.m_avgLmpSimple /= b.m_lmpWeight;
        b.m_avgLmpByLoad = static_cast<float>(area.m_areaLevelLoadPrice);
        // Net load starts from the served load, and UnitContributions then takes off the output of
        // hourly resources. Regions do it the other way round, adding served load in step 9, with
        // the same sum.
        b.m_netLoad += b.m_servedLoad;
        // Dividing is worthwhile only with real served load. Otherwise the area's own price
        // components stand in, so units spread over this area still find usable values in
        // UnitPrices.
        if (Above(mva * b.m_servedLoad)) {
            b.m_avgLmpByLoad = b.m_loadPayment / (mva * b.m_servedLoad);
            DivideComponents(b, b.m_load);
        } else {
            AreaComponents(b, area, m_areas[a]);
        }
    }

    // 6 and 7. Units.
    UnitPrices();
    // Must follow UnitPrices, which sets the revenue that this pass hands out to areas, owners and
    // the rest.
    UnitContributions();

    // 8. Pricing-zone weights (with step 3 when it went over every bus).
    if (zones && !onePass) {
        for (const Bus& bus : d.BusV) zoneWeights(bus);
    }

    // 9. Averages.
    for (LoadArea& area : d.LoadAreaV) {
        HourlyResultBlock& b = area.m_hourlyResult;
        const float g = mva * b.m_generation, s = mva * b.m_servedLoad;
        // The simple mean is the fallback, replaced only when the area has generation to weight
        // by. The energy price has no fallback and keeps its reset value when g + s is negligible.
        b.m_avgLmpByGeneration = b.m_avgLmpSimple;
        b.m_avgLmpByLoad = static_cast<float>(area.m_areaLevelLoadPrice);
        if (Above(g)) b.m_avgLmpByGeneration = b.m_generationRevenue / g;
        if (Above(g + s)) b.m_avgLmpByEnergy = (b.m_generationRevenue + b.m_loadPayment) / (g + s);
    }
    // The components of a region or the system without served load: those of
    // its first member load area; none there: 0.
    const auto firstAreaComponents = [&](HourlyResultBlock& b, int area) {
        if (At(d.LoadAreaV, area) != nullptr) AreaComponents(b, d.LoadAreaV[static_cast<std::size_t>(area)], m_areas[static_cast<std::size_t>(area)]);
        else ZeroComponents(b);
    };
    for (Region& region : d.RegionV) {
        HourlyResultBlock& b = region.m_hourlyResult;
        if (Above(b.m_lmpWeight)) b.m_avgLmpSimple /= b.m_lmpWeight;
        b.m_avgLmpByGeneration = b.m_avgLmpSimple;
        b.m_avgLmpByLoad = b.m_avgLmpSimple;
        b.m_netLoad += b.m_servedLoad;
        const float g = mva * b.m_generation, s = mva * b.m_servedLoad;
        if (Above(g)) b.m_avgLmpByGeneration = b.m_generationRevenue / g;
        if (!Above(s)) {
            // A region without members passes -1, which finds no area and so sets the components
            // to 0.
            firstAreaComponents(b, region.m_areaCount > 0 && !region.m_areaPositions.empty() ? region.m_areaPositions[0] : -1);
        } else {
            b.m_avgLmpByLoad = b.m_loadPayment / s;
            DivideComponents(b, b.m_load);
        }
        if (Above(g + s)) b.m_avgLmpByEnergy = (b.m_generationRevenue + b.m_loadPayment) / (g + s);
    }
    {
        // The system has no fallback to the simple mean for its generation and load prices;
        // without generation or served load they keep the value Reset gave them.
        HourlyResultBlock& b = sys;
        if (Above(b.m_lmpWeight)) b.m_avgLmpSimple /= b.m_lmpWeight;
        const float g = mva * b.m_generation, s = mva * b.m_servedLoad;
        if (Above(g)) b.m_avgLmpByGeneration = b.m_generationRevenue / g;
        if (!Above(s)) {
            firstAreaComponents(b, d.LoadAreaV.empty() ? -1 : 0);
        } else {
            b.m_avgLmpByLoad = b.m_loadPayment / s;
            DivideComponents(b, b.m_load);
        }
        if (Above(g + s)) b.m_avgLmpByEnergy = (b.m_generationRevenue + b.m_loadPayment) / (g + s);
    }
    for (PricingZone& zone : d.PricingZoneV) {
        HourlyResultBlock& b = zone.m_hourlyResult;
        const float g = mva * b.m_generation, s = mva * b.m_servedLoad;
        if (Above(g)) b.m_avgLmpByGeneration = b.m_generationRevenue / g;
        if (Above(s)) b.m_avgLmpByLoad = b.m_loadPayment / s;
        if (Above(g + s)) b.m_avgLmpByEnergy = (b.m_generationRevenue + b.m_loadPayment) / (g + s);
        // Zone weights are bus factors rather than counts and may be small, so only an exact zero
        // skips the division here, where the other blocks use the 0.01 test.
        if (b.m_lmpWeight == 0.0f) {
            b.m_avgLmpSimple = 0;
        } else {
            b.m_avgLmpSimple /= b.m_lmpWeight;
            b.m_weightedLmpLoss /= b.m_lmpWeight;
            b.m_weightedLmpCongestion /= b.m_lmpWeight;
            b.m_weightedDeliveryFactor /= b.m_lmpWeight;
        }
    }
    // Owners take no part in the injection-bus sums, so they have no simple mean to fall back on,
    // and prices without generation or load stay as reset.
    for (OwnerRecord& owner : d.OwnerV) {
        HourlyResultBlock& b = owner.m_results;
        const float g = mva * b.m_generation, s = mva * b.m_servedLoad;
        if (Above(g)) b.m_avgLmpByGeneration = b.m_generationRevenue / g;
        if (Above(s)) {
            b.m_avgLmpByLoad = b.m_loadPayment / s;
            DivideComponents(b, b.m_load);
        }
        if (Above(g + s)) b.m_avgLmpByEnergy = (b.m_generationRevenue + b.m_loadPayment) / (g + s);
    }

    // 10. Estimated losses.
    if (d.TQControl.m_useLossModel) EstimateLosses();

    // 11. Load areas into regions and the system.
    sys.m_spillage = 0;
    // System spillage is gathered here from the areas, since UnitContributions adds none to the
    // system block. The payment term t uses the served load from before the losses are added to it
    // a few lines down.
    for (LoadArea& area : d.LoadAreaV) {
        HourlyResultBlock& b = area.m_hourlyResult;
        Region* region = At(d.RegionV, area.m_regionPosition);
        const float t = b.m_lmpLoss * b.m_servedLoad;
        b.m_loadPayment += t;
        if (region != nullptr) region->m_hourlyResult.m_loadPayment += t;
        sys.m_loadPayment += t;
        // Area losses were scaled by mva in EstimateLosses, so they are divided back to match the
        // served load. Regions already received their own losses there, which is why only the
        // payment is passed to the region here.
        b.m_servedLoad += b.m_estimatedLosses / mva;
        sys.m_estimatedLosses += b.m_estimatedLosses;
        sys.m_servedLoad += b.m_estimatedLosses / mva;
        sys.m_spillage += b.m_spillage;
    }

    // 12. Combined areas/regions.
    for (std::size_t ci = 0; ci < d.CombinedAreaRegionV.size(); ++ci) {
        CombinedAreaRegion& c = d.CombinedAreaRegionV[ci];
        HourlyResultBlock& b = c.m_hourlyResult;
        const ZoneHour& z = m_combined[ci];
        b.m_installedCapacity = z.m_installedCapacity;
        b.m_availableCapacity = z.m_availableCapacity;
        // The value is cleared because addMember adds up the committed capacity of the members.
        b.m_committedCapacity = 0;
        b.m_fixedNetExport = static_cast<float>(z.m_fixedNetExport);
        b.m_estimatedExport = static_cast<float>(z.m_estimatedExport);
        // Price components are added member by member and later divided by the number of members,
        // giving an unweighted mean. Loss prices 1, 2 and 6 make 9 / 3 = 3, whatever load each
        // member has.
        const auto addMember = [&](const HourlyResultBlock& m) {
            b.m_load += m.m_load;
            b.m_servedLoad += m.m_servedLoad;
            b.m_loadPayment += m.m_loadPayment;
            b.m_unservedLoad += m.m_unservedLoad;
            b.m_unservedLoadCost += m.m_unservedLoadCost;
            b.m_lmpLoss += m.m_lmpLoss;
            b.m_lmpCongestion += m.m_lmpCongestion;
            b.m_deliveryFactor += m.m_deliveryFactor;
            b.m_maintenanceCapacity += m.m_maintenanceCapacity;
            b.m_outageCapacity += m.m_outageCapacity;
            b.m_generation += m.m_generation;
            b.m_generationRevenue += m.m_generationRevenue;
            b.m_generationCost += m.m_generationCost;
            b.m_fuelCost += m.m_fuelCost;
            b.m_startupCost += m.m_startupCost;
            b.m_estimatedLosses += m.m_estimatedLosses;
            b.m_netLoad += m.m_netLoad;
            b.m_spillage += m.m_spillage;
            b.m_committedCapacity += m.m_committedCapacity;
            AddVector(b.m_emissionAmount, m.m_emissionAmount, 1.0f);
            AddVector(b.m_emissionCost, m.m_emissionCost, 1.0f);
        };
        // The stored count and the list length may differ; the smaller one keeps the loops inside
        // the list.
        const int areaMembers = std::min<int>(c.m_areaCount, static_cast<int>(c.m_areaPositions.size()));
        const int regionMembers = std::min<int>(c.m_memberRegionCount, static_cast<int>(c.m_memberRegionPositions.size()));
        for (int k = 0; k < areaMembers; ++k)
            if (LoadArea* a = At(d.LoadAreaV, c.m_areaPositions[static_cast<std::size_t>(k)])) addMember(a->m_hourlyResult);
        for (int k = 0; k < regionMembers; ++k)
            if (Region* r = At(d.RegionV, c.m_memberRegionPositions[static_cast<std::size_t>(k)])) addMember(r->m_hourlyResult);
        if (Above(b.m_lmpWeight)) b.m_avgLmpSimple /= b.m_lmpWeight;
        b.m_avgLmpByGeneration = b.m_avgLmpSimple;
        b.m_avgLmpByLoad = b.m_avgLmpSimple;
        const float g = mva * b.m_generation, s = mva * b.m_servedLoad, ld = b.m_load;
        const int n = areaMembers + regionMembers;
        if (Above(g)) b.m_avgLmpByGeneration = b.m_generationRevenue / g;
        if (!Above(s)) {
            // Without served load the sums are thrown away for the components of the first member
            // region, or else of the first member area. Region values were settled in step 9, so
            // they can be copied as they are.
            Region* firstRegion = regionMembers > 0 ? At(d.RegionV, c.m_memberRegionPositions[0]) : nullptr;
            if (firstRegion != nullptr) {
                b.m_lmpLoss = firstRegion->m_hourlyResult.m_lmpLoss;
                b.m_lmpCongestion = firstRegion->m_hourlyResult.m_lmpCongestion;
                b.m_deliveryFactor = firstRegion->m_hourlyResult.m_deliveryFactor;
            } else {
                firstAreaComponents(b, areaMembers > 0 ? c.m_areaPositions[0] : -1);
            }
        } else {
            // Without load the simple average stays the load price.
            if (ld != 0.0f) b.m_avgLmpByLoad = (b.m_loadPayment / ld) / mva;
            if (n > 0) DivideComponents(b, static_cast<float>(n));
        }
        // A zero denominator leaves the energy price 0.
        const float energyBase = mva * ld + g;
        if (Above(g + s) && energyBase != 0.0f) b.m_avgLmpByEnergy = (b.m_generationRevenue + b.m_loadPayment) / energyBase;
    }

    // 13. Put the delivery factors back.
    if (exchange) {
        for (std::size_t b = 0; b < d.BusV.size(); ++b) d.BusV[b].m_deliveryFactor = m_savedBusFactors[b];
        for (std::size_t a = 0; a < m_areas.size(); ++a) m_areas[a].m_areaDeliveryFactor = m_savedAreaFactors[a];
    }
    return 0;
}

// Losses are what is left of located generation after net tie outflow and served load. Generation
// 10, outflow 2, load 7.5 and unserved 0.1 give 8 - 7.5 + 0.1 = 0.6, or 60 with mva 100. The tie
// flows are subtracted from m_locatedGeneration in place, so it may run only once per reset, after
// both unit passes.
void TQOutputAccumulator::EstimateLosses() {
    TQData& d = *m_owner;
    const float mva = d.TQControl.m_baseMVA;
    const bool monteCarlo = d.TQControl.m_monteCarlo;
    // The flow of a tie branch this hour: a DC line's summed segments, else the tie flow.
    const auto tieFlow = [&](const LossInterface& tie, std::size_t k) -> float {
        const int branch = tie.m_branchPositions[k];
        const Branch* br = At(d.BranchV, branch);
        if (br != nullptr && br->m_type == kBranchDCLine) {
            for (std::size_t l = 0; l < d.InternalDCLineV.size() && l < m_dcLineFlows.size(); ++l) {
                // The first DC line entry that names this branch supplies the flow; a DC branch
                // with no entry counts as zero flow.
                if (d.InternalDCLineV[l].m_branchIndex == branch) return static_cast<float>(m_dcLineFlows[l]);
            }
            return 0.0f;
        }
        return k < tie.m_memberValues.size() ? tie.m_memberValues[k] : 0.0f;
    };
    // Regions scale the flow by the tie coefficient, while areas use only its sign. A flow of 4
    // with coefficient -0.5 becomes -2 for a region and -4 for an area.
    const auto losses = [&](const LossInterface& tie, ZoneHour& z, HourlyResultBlock& b, bool byDirection) {
        // An interface that is not monitored collects no located generation either, so no balance
        // can be formed and the losses are set to 0.
        if (!tie.m_monitored) {
            b.m_estimatedLosses = 0;
            return;
        }
        for (std::size_t k = 0; k < tie.m_branchPositions.size(); ++k) {
            const Branch* br = At(d.BranchV, tie.m_branchPositions[k]);
            if (br == nullptr || !br->IsModeled(0, monteCarlo)) continue;
            float x = tieFlow(tie, k);
            // A tie without a coefficient counts as 1, which leaves the flow as it is.
            const float direction = k < tie.m_coefficients.size() ? tie.m_coefficients[k] : 1.0f;
            if (byDirection) x *= direction;
            else if (direction <= 0.0f) x = -x;
            z.m_locatedGeneration -= x;
        }
        b.m_estimatedLosses = z.m_locatedGeneration - b.m_load + b.m_unservedLoad;
    };
    for (std::size_t a = 0; a < d.LoadAreaV.size(); ++a) {
        HourlyResultBlock& b = d.LoadAreaV[a].m_hourlyResult;
        losses(d.LoadAreaV[a].m_lossInterface, m_areas[a], b, false);
        b.m_estimatedLosses *= mva;
    }
    for (std::size_t r = 0; r < d.RegionV.size(); ++r) {
        HourlyResultBlock& b = d.RegionV[r].m_hourlyResult;
        losses(d.RegionV[r].m_lossInterface, m_regions[r], b, true);
        // Served load is in units of m_baseMVA, so the losses have to be added before the next
        // line scales them.
        b.m_servedLoad += b.m_estimatedLosses;
        b.m_estimatedLosses *= mva;
    }
}

namespace {

// Net output of a pumped-storage or CAES unit.
float NetOf(const UnitHour& h, float o) { return h.m_unservedPump + o - h.m_unusedGen + h.m_addGen - h.m_addPump; }

// Generation g of the hour by kind.
float GenerationOf(int kind, const UnitHour& h, float o) {
    switch (kind) {
        // Thermal output never drops below 1e-10, which keeps the generation figure positive even
        // for a unit that is off.
        case kUnitThermal: return o <= 1e-10f ? 1e-10f : o;
        case kUnitPumpedStorage:
        case kUnitCAES: return NetOf(h, o);
        // Output of these kinds counts as negative generation: an output of 3 becomes -3.
        case kUnitDispatchLoad:
        case kUnitVirtualBid: return -o;
        default: return o;
    }
}

}  // namespace

// Sets price and revenue for units that have a distribution list, as a share-weighted sum over its
// buses and areas. Units without a list keep the price and revenue already in their hour record.
// It also credits their output to the places it is spread over, for EstimateLosses.
void TQOutputAccumulator::UnitPrices() {
    TQData& d = *m_owner;
    const float mva = d.TQControl.m_baseMVA;
    const bool lossModel = d.TQControl.m_useLossModel;
    for (int kind = 0; kind < kUnitVirtualBid; ++kind) {
        std::vector<UnitHour>& hours = m_units[static_cast<std::size_t>(kind)];
        for (std::size_t i = 0; i < hours.size(); ++i) {
            const Generator& unit = UnitOf(d, RecordedUnit{kind, static_cast<std::int32_t>(i)});
            if (unit.GenerationDistribution.empty()) continue;
            UnitHour& h = hours[i];
            const float o = unit.m_output;
            const float q = kind == kUnitThermal ? GenerationOf(kind, h, o)
                            : (kind == kUnitPumpedStorage || kind == kUnitCAES) ? NetOf(h, o)
                                                                                : o;
            // Credits a share of the output to the area and to its region, each only if its own
            // interface is monitored, since EstimateLosses uses no others.
            const auto locate = [&](int area, float w) {
                if (!lossModel) return;
                LoadArea* a = At(d.LoadAreaV, area);
                if (a == nullptr) return;
                if (a->m_lossInterface.m_monitored) m_areas[static_cast<std::size_t>(area)].m_locatedGeneration += q * w;
                Region* r = At(d.RegionV, a->m_regionPosition);
                if (r != nullptr && r->m_lossInterface.m_monitored)
                    m_regions[static_cast<std::size_t>(a->m_regionPosition)].m_locatedGeneration += q * w;
            };
            float lmp = 0, cong = 0, loss = 0;
            // Shares are applied as they stand: 0.6 at a price of 30 and 0.4 at 40 give 34. An
            // entry whose bus or area is not found adds nothing, and the remaining shares are not
            // scaled up to fill the gap.
            for (const GenerationDistributionItem& e : unit.GenerationDistribution) {
                const float w = e.Share;
                if (e.Type == "BUS") {
                    const Bus* b = At(d.BusV, LookupKeyIndex(e.BusID, d.m_minBusID, d.m_maxBusID, d.m_busIndex));
                    if (b == nullptr) continue;
                    lmp += w * b->m_lmp;
                    cong += w * b->m_lmpCongestion;
                    loss += w * b->m_lmpLoss;
                    locate(b->m_loadArea, w);
                } else if (e.Type == "AREA") {
                    const LoadArea* a = At(d.LoadAreaV, e.AreaIndex);
                    if (a == nullptr) continue;
                    // These are the area averages set in step 5 of calcARSZO, so that step has to
                    // be complete before this method runs.
                    lmp += w * a->m_hourlyResult.m_avgLmpByLoad;
                    cong += w * a->m_hourlyResult.m_lmpCongestion;
                    loss += w * a->m_hourlyResult.m_lmpLoss;
                    locate(e.AreaIndex, w);
                }
            }
            h.m_lmp = lmp;
            h.m_lmpCongestion = cong;
            h.m_lmpLoss = loss;
            // The output that earns revenue depends on the kind: the full net output for pumped
            // storage, the net output without m_addGen and m_addPump for CAES, and the plain
            // output for the rest.
            const float r = kind == kUnitPumpedStorage ? NetOf(h, o)
                            : kind == kUnitCAES        ? h.m_unservedPump + o - h.m_unusedGen
                                                       : o;
            h.m_revenue = mva * r * h.m_lmp;
            h.m_netRevenue = h.m_revenue - h.m_totalCost;
        }
    }
}

// Adds each unit's hour to every block it belongs to: areas and their regions by share, the system
// and the pricing zone of its bus as a whole, and owners by percentage. It only adds, so the
// blocks must have been reset for the hour.
void TQOutputAccumulator::UnitContributions() {
    TQData& d = *m_owner;
    const float mva = d.TQControl.m_baseMVA;
    const bool lossModel = d.TQControl.m_useLossModel;
    const bool monteCarlo = d.TQControl.m_monteCarlo;
    const bool reserveDistribution = d.TQControl.m_reserveDistribution;
    const bool zones = !d.PricingZoneV.empty();
    HourlyResultBlock& sys = m_systemHourlyResults;
    // Virtual bids count only when the market type is 1; otherwise the loop stops just before
    // their kind.
    const int kinds = d.TQControl.m_marketType == 1 ? kUnitKinds : kUnitVirtualBid;
    for (int kind = 0; kind < kinds; ++kind) {
        std::vector<UnitHour>& hours = m_units[static_cast<std::size_t>(kind)];
        for (std::size_t i = 0; i < hours.size(); ++i) {
            const Generator& unit = UnitOf(d, RecordedUnit{kind, static_cast<std::int32_t>(i)});
            const UnitHour& h = hours[i];
            const float o = unit.m_output;
            const int busIndex = LookupKeyIndex(unit.BusID, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
            const Bus* bus = At(d.BusV, busIndex);
            float g = GenerationOf(kind, h, o);
            float R = h.m_revenue;
            const float C = h.m_totalCost;
            // A thermal unit commits its whole capacity, and only in status 200. Other kinds count
            // their generation of the hour, scaled by mva.
            const float K = kind == kUnitThermal ? (h.m_status == 200 ? h.m_capacity : 0.0f) : mva * g;
            const bool thermal = kind == kUnitThermal, caes = kind == kUnitCAES;
            const bool emits = thermal || caes;
            float mc = 0, oc = 0;
            if (emits) {
                // The work vectors are shared by all units, so they are cleared first; a thermal
                // unit at the output floor skips the copy below and must not pass on the emissions
                // of the unit before it.
                std::fill(m_workAmount.begin(), m_workAmount.end(), 0.0f);
                std::fill(m_workCost.begin(), m_workCost.end(), 0.0f);
                if (!(thermal && o <= 1e-10f)) {
                    for (std::size_t k = 0; k < m_workAmount.size(); ++k) {
                        m_workAmount[k] = k < h.m_emissionAmount.size() ? h.m_emissionAmount[k] : 0.0f;
                        m_workCost[k] = k < h.m_emissionCost.size() ? h.m_emissionCost[k] : 0.0f;
                    }
                }
            }
            if (thermal) {
                if (o <= 1e-10f) {
                    g = 1e-10f;
                    // At the floor the stored revenue is ignored and replaced by that of the tiny
                    // floor output at the unit's bus price, or 0 without a bus.
                    R = mva * 1e-10f * (bus != nullptr ? bus->m_lmp : 0.0f);
                }
                // State 0 takes out the whole rated capacity and state 1 a fraction of it: rated
                // 200 with m_deratedCap 0.3 gives 60. In any other state mc stays 0.
                if (h.m_maintenanceState == 0) mc = h.m_ratedCapacity;
                else if (h.m_maintenanceState == 1) mc = h.m_ratedCapacity * h.m_deratedCap;
                // The state is used as an index, so it is checked against the list first. An
                // availability of 0.8 on a rated capacity of 200 puts 40 on outage.
                if (monteCarlo && h.m_outageState >= 0 &&
                    h.m_outageState + 1 <= static_cast<int>(h.m_outageStateAvailability.size())) {
                    oc = (1.0f - h.m_outageStateAvailability[static_cast<std::size_t>(h.m_outageState)]) * h.m_ratedCapacity;
                }
            }
            // Located generation of units without a distribution list.
            if (lossModel && unit.GenerationDistribution.empty() && bus != nullptr) {
                LoadArea* a = At(d.LoadAreaV, bus->m_loadArea);
                if (a != nullptr) {
                    if (a->m_lossInterface.m_monitored) m_areas[static_cast<std::size_t>(bus->m_loadArea)].m_locatedGeneration += g;
                    Region* r = At(d.RegionV, a->m_regionPosition);
                    if (r != nullptr && r->m_lossInterface.m_monitored)
                        m_regions[static_cast<std::size_t>(a->m_regionPosition)].m_locatedGeneration += g;
                }
            }
            // Pumping shows as generation at or below zero and is recorded with its sign turned,
            // so the pumping totals are positive.
            const bool pumping = kind == kUnitPumpedStorage && g <= 0.0f;
            const auto addShare = [&](HourlyResultBlock& b, float w) {
                b.m_generation += w * g;
                b.m_generationRevenue += w * R;
                b.m_generationCost += w * C;
                b.m_committedCapacity += w * K;
                if (thermal) {
                    b.m_maintenanceCapacity += w * mc;
                    b.m_outageCapacity += w * oc;
                    b.m_fuelCost += w * h.m_fuelCost;
                    b.m_startupCost += w * h.m_hourStartupCost;
                }
                if (emits) {
                    AddVector(b.m_emissionAmount, m_workAmount, w);
                    AddVector(b.m_emissionCost, m_workCost, w);
                }
                if (kind == kUnitHydro) b.m_spillage += w * h.m_spillage;
                if (pumping) b.m_pumping += w * -g;
                // Output of hourly resources is taken off the net load: 5 units of output lower it
                // by 5 times the share.
                if (kind == kUnitHourlyResource) {
                    b.m_spillage += w * h.m_spillage;
                    b.m_netLoad += w * -g;
                }
            };
            const auto addArea = [&](int area, float w) {
                LoadArea* a = At(d.LoadAreaV, area);
                if (a == nullptr) return;
                addShare(a->m_hourlyResult, w);
                if (Region* r = At(d.RegionV, a->m_regionPosition)) addShare(r->m_hourlyResult, w);
                // System committed capacity is built up from the area shares, so a share whose
                // area is not found is missing from it. The other system sums below take the whole
                // unit regardless of area.
                sys.m_committedCapacity += w * K;
            };
            // Area shares.
            const std::vector<ReserveDistributionEntry>& list = unit.ReserveDistribution;
            // Without a reserve distribution the whole unit belongs to its own load area. The type
            // of the first entry decides for the entire list: area entries are used directly,
            // anything else goes through the unit's lists of area indexes and shares.
            if (!reserveDistribution || list.empty()) {
                addArea(unit.LoadAreaIndex, 1.0f);
            } else if (list.front().Type == "AREA") {
                // Percentage is used as the weight itself, so 0.25 means a quarter; it is not
                // divided by 100 as owner shares are.
                for (const ReserveDistributionEntry& e : list) addArea(e.AreaIndex, e.Percentage);
            } else {
                const int n = std::min<int>({unit.ReserveAreaCount, static_cast<int>(unit.ReserveAreaIndexes.size()),
                                             static_cast<int>(unit.ReserveAreaShares.size())});
                for (int k = 0; k < n; ++k) {
                    const float w = unit.ReserveAreaShares[static_cast<std::size_t>(k)];
                    // Negligible and negative shares are dropped before they reach an area.
                    if (w < 1e-6f) continue;
                    addArea(unit.ReserveAreaIndexes[static_cast<std::size_t>(k)], w);
                }
            }
            // The system: the whole unit.
            sys.m_generation += g;
            sys.m_generationRevenue += R;
            sys.m_generationCost += C;
            if (thermal) {
                sys.m_maintenanceCapacity += mc;
                sys.m_outageCapacity += oc;
                sys.m_fuelCost += h.m_fuelCost;
                sys.m_startupCost += h.m_hourStartupCost;
            }
            if (emits) {
                AddVector(sys.m_emissionAmount, m_workAmount, 1.0f);
                AddVector(sys.m_emissionCost, m_workCost, 1.0f);
            }
            if (pumping) sys.m_pumping += -g;
            // Its bus's pricing zone.
            if (zones && bus != nullptr) {
                // The zone follows the bus the unit is connected to, not its area shares, and
                // takes the unit as a whole.
                if (PricingZone* zone = At(d.PricingZoneV, bus->m_pricingZone)) {
                    HourlyResultBlock& z = zone->m_hourlyResult;
                    z.m_generation += g;
                    z.m_generationRevenue += R;
                    z.m_generationCost += C;
                    if (emits) {
                        AddVector(z.m_emissionAmount, m_workAmount, 1.0f);
                        AddVector(z.m_emissionCost, m_workCost, 1.0f);
                    }
                    if (pumping) z.m_pumping += -g;
                }
            }
            // Owners.
            for (std::size_t k = 0; k < unit.m_ownerPositions.size() && k < unit.m_ownerShares.size(); ++k) {
                OwnerRecord* owner = At(d.OwnerV, unit.m_ownerPositions[k]);
                if (owner == nullptr) continue;
                HourlyResultBlock& b = owner->m_results;
                // As with loads, an owner share of 25 becomes a factor of 0.25.
                const float f = unit.m_ownerShares[k] / 100.0f;
                if (!caes) {
                    b.m_generation += f * g;
                    b.m_generationRevenue += f * R;
                    b.m_generationCost += f * C;
                }
                // Owners take committed capacity from h.m_capacity for the kinds that set it here,
                // not from K, which for non-thermal units follows generation.
                switch (kind) {
                    case kUnitThermal:
                        AddVector(b.m_emissionAmount, m_workAmount, f);
                        AddVector(b.m_emissionCost, m_workCost, f);
                        if (h.m_status == 200) b.m_committedCapacity += f * h.m_capacity;
                        break;
                    case kUnitHydro:
                    case kUnitHourlyResource:
                        b.m_committedCapacity += f * h.m_capacity;
                        // Owners keep spillage in a field of its own, m_ownerSpillage, not in the
                        // m_spillage that areas and regions use.
                        b.m_ownerSpillage += f * h.m_spillage;
                        break;
                    case kUnitPumpedStorage:
                        b.m_committedCapacity += f * h.m_capacity;
                        if (pumping) b.m_pumping += f * -g;
                        break;
                    case kUnitEnergyStorage:
                    case kUnitDispatchLoad:
                        b.m_committedCapacity += f * h.m_capacity;
                        break;
                    case kUnitCAES:
                        AddVector(b.m_emissionAmount, m_workAmount, f);
                        AddVector(b.m_emissionCost, m_workCost, f);
                        break;
                    // Virtual bids end up here: they add to the owner's generation, revenue and
                    // cost above and to nothing else.
                    default:
                        break;
                }
            }
        }
    }
}
