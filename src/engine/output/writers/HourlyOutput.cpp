// The hour records of the hourly result files, the multi-market transaction
// rows and the unit hour record with the commitment status line.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/Log.h"
#include "engine/core/CommitStatusFile.h"
#include "engine/core/RunFiles.h"
#include "engine/core/TQData.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/service/NetworkLease.h"
#include "engine/output/BinaryWriteBuffer.h"
#include "engine/output/writers/HourlyWriters.h"
#include "engine/output/writers/RecordedSets.h"
#include "engine/output/writers/TQOutputAccumulator.h"
#include "engine/readers/UnitNameLookup.h"

using namespace tq::results;

namespace {

// Stops at the first set flag; with n of zero it returns false. The writers use it to skip a
// file's hour record when no variable is selected.
bool AnyFlag(const bool* flags, int n) {
    for (int i = 0; i < n; ++i)
        if (flags[i]) return true;
    return false;
}

// With the loss model on and a loss-reference bus (a bus of type 0), the hour
// records and the shift factors recorded at the hour are those of the loss
// reference: while the writers run, every bus and load area carries the
// delivery factor of the second set, and a recorded shift-factor table is
// the second set's. The live values come back when the writers are done.
class LossReferenceExchange {
public:
    // Saves the live factors and overwrites them in place, so code that reads the buses and areas
    // during the exchange needs no knowledge of it. The destructor undoes it, which makes the
    // object's lifetime the span of the exchange.
    LossReferenceExchange(TQData& data, TQOutputAccumulator& acc) : m_data(data), m_acc(acc) {
        const NetworkState& reference = data.m_network.m_states[1];
        // The size tests protect the loops below: the buses are matched by index and must agree in
        // number, while the reference set may hold more load areas than the accumulator. If a
        // condition fails, nothing is touched and the hour is written with the live factors.
        m_active = data.TQControl.m_useLossModel && data.m_hasAltSwingBus != 0 && reference.m_saved &&
                   reference.m_buses.size() == data.BusV.size() && reference.m_loadAreas.size() >= acc.m_areas.size();
        if (!m_active) return;
        m_busFactors.resize(data.BusV.size());
        for (std::size_t b = 0; b < data.BusV.size(); ++b) {
            m_busFactors[b] = data.BusV[b].m_deliveryFactor;
            data.BusV[b].m_deliveryFactor = reference.m_buses[b].m_deliveryFactor;
        }
        m_areaFactors.resize(acc.m_areas.size());
        for (std::size_t a = 0; a < acc.m_areas.size(); ++a) {
            m_areaFactors[a] = acc.m_areas[a].m_areaDeliveryFactor;
            acc.m_areas[a].m_areaDeliveryFactor = reference.m_loadAreas[a].m_deliveryFactor;
        }
        // A bus record built before carries the live factors.
        acc.m_busRecordReady = false;
    }
    // Runs on early returns too, so a failed bus record still leaves the live factors restored.
    // The loops go over the saved vectors, so the bus and area vectors must not shrink while the
    // object lives.
    ~LossReferenceExchange() {
        if (!m_active) return;
        for (std::size_t b = 0; b < m_busFactors.size(); ++b) m_data.BusV[b].m_deliveryFactor = m_busFactors[b];
        for (std::size_t a = 0; a < m_areaFactors.size(); ++a) m_acc.m_areas[a].m_areaDeliveryFactor = m_areaFactors[a];
    }
    // A copy would restore the factors a second time, possibly over values set after the first
    // restore.
    LossReferenceExchange(const LossReferenceExchange&) = delete;
    LossReferenceExchange& operator=(const LossReferenceExchange&) = delete;
    // Tells the shift-factor recording whether to use the second set as well, so that factors and
    // table come from the same reference.
    bool Active() const { return m_active; }

private:
    TQData& m_data;
    TQOutputAccumulator& m_acc;
    bool m_active = false;
    // The live values, indexed like the buses and the accumulator's areas; both stay empty when
    // the exchange is inactive.
    std::vector<float> m_busFactors, m_areaFactors;
};

// Puts the second set's shift-factor rows in place in `net` for its lifetime.
class SecondShiftFactorsInPlace {
public:
    // The exchange is its own inverse: the constructor swaps the second set in and the destructor
    // swaps it back. Between the two, m_states[1] holds the first set's table, so nothing should
    // read it as the second set in that time.
    SecondShiftFactorsInPlace(NetworkData& net, bool active) : m_net(net), m_active(active) { Exchange(); }
    ~SecondShiftFactorsInPlace() { Exchange(); }
    SecondShiftFactorsInPlace(const SecondShiftFactorsInPlace&) = delete;
    SecondShiftFactorsInPlace& operator=(const SecondShiftFactorsInPlace&) = delete;

private:
    void Exchange() {
        if (!m_active) return;
        // Table and layout are swapped together because the layout describes the table's rows;
        // exchanging one alone would pair rows with the wrong elements.
        std::swap(m_net.m_gsf, m_net.m_states[1].m_gsf);
        std::swap(m_net.m_layout, m_net.m_states[1].m_layout);
    }
    NetworkData& m_net;
    // Fixed at construction, so that the destructor makes exactly the swap the constructor made,
    // or none.
    bool m_active;
};

}  // namespace

// Needs the output accumulator to exist already, as it is dereferenced here. The recorded sets are
// filled at construction, and the record layouts of the writers follow their order and size.
HourWriters::HourWriters(TQData& data) : m_data(data), m_acc(*data.m_outputAccumulator) {
    RecordedBuses(data, m_buses);
    RecordedUnits(data, m_units);
    RecordedLines(data, m_lines);
    RecordedAreas(data, m_areas);
    RecordedRegions(data, m_regions);
    RampPseudoInterfaces(data, m_ramps);
}

// The base that turns per-unit flows, loads and limits into megawatts. Values written without it,
// such as the shadow prices, go out as they were accumulated.
float HourWriters::MVA() const { return m_data.TQControl.m_baseMVA; }

// Writes exactly `count` values whatever the vector holds, because a record must keep its length
// from hour to hour. With a count of 3 and two values present, the third is written as 0; with
// `enabled` false, three zeros are written.
void HourWriters::PutPerType(ResultFile file, const std::vector<float>& values, int count, bool enabled) {
    for (int k = 0; k < count; ++k) {
        const bool has = enabled && k < static_cast<int>(values.size());
        Put(file, has ? values[static_cast<std::size_t>(k)] : 0.0f);
    }
}

void HourWriters::WriteFullBlocks() { WriteFullStagedBlocks(m_data.m_outputFiles); }

ResultFileSlot& HourWriters::Slot(ResultFile file) { return m_data.m_outputFiles.Slot(file); }

std::FILE* HourWriters::File(ResultFile file) const { return m_data.m_outputFiles[file]; }

// Compresses the selection into a list of variable indices once, then writes `width` floats per
// line. If variables 0 and 2 are selected, `chosen` starts with 0, 2, and three lines take 6
// floats.
void HourWriters::WriteBranchHour() {
    const bool* sel = m_data.TQControl.m_outputBranch;
    if (!AnyFlag(sel, kBranchVariables)) return;
    const ResultFile f = ResultFile::HourlyBranch;
    int chosen[kBranchVariables];
    std::size_t width = 0;
    for (int v = 0; v < kBranchVariables; ++v)
        if (sel[v]) chosen[width++] = v;
    // The lines' records follow one another: room for all of them at once.
    float* out = Reserve(f, width * m_lines.size());
    const float mva = MVA();
    for (const RecordedLineRef& line : m_lines) {
        const std::size_t p = static_cast<std::size_t>(line.position);
        // A monitored line has a full hour record; a line that is merely recorded has a flow and
        // no prices, so its other values are written as zero. A position outside the vectors also
        // gives zero rather than a missing entry, which keeps the record length.
        const LineHour* m = line.monitored && p < m_acc.m_monitoredLines.size() ? &m_acc.m_monitoredLines[p] : nullptr;
        const float flow = m != nullptr ? m->m_flow : (p < m_acc.m_recordedLineFlows.size() ? m_acc.m_recordedLineFlows[p] : 0.0f);
        const float values[kBranchVariables] = {flow * mva, m != nullptr ? m->m_shadowPrice : 0.0f,
                                                m != nullptr ? m->m_congestionCost : 0.0f,
                                                m != nullptr ? m->m_wheelingCharge : 0.0f};
        for (std::size_t k = 0; k < width; ++k) out[k] = values[chosen[k]];
        out += width;
    }
}

// Writes six values per recorded interface, then six per ramp pseudo-interface, and at hour 24
// rolls the flow history over. The rollover changes the interfaces, so the method must run once
// per hour.
void HourWriters::WriteInterfaceHour() {
    TQData& d = m_data;
    const ResultFile f = ResultFile::HourlyInterface;
    const int interfaces = RecordedInterfaceCount(d);
    for (int i = 0; i < interfaces; ++i) {
        const Interface& itf = d.InterfaceV[static_cast<std::size_t>(i)];
        const InterfaceHour& h = m_acc.m_interfaces[static_cast<std::size_t>(i)];
        Put(f, h.m_flow * MVA());
        Put(f, h.m_shadowPrice);
        Put(f, h.m_congestionCost);
        Put(f, 0.0f);
        Put(f, itf.m_hourMaxLimit * MVA());
        Put(f, itf.m_hourMinLimit * MVA());
    }
    const CalendarDate& start = d.TQControl.m_startDate;
    // Compares month and day but not the year.
    const bool studyStartDay = d.m_month == start.GetMonth() && d.m_day == start.GetDay();
    int previous = -1;
    for (const RampPseudoInterface& ramp : m_ramps) {
        Interface& itf = d.InterfaceV[static_cast<std::size_t>(ramp.interfaceIndex)];
        const InterfaceHour& h = m_acc.m_interfaces[static_cast<std::size_t>(ramp.interfaceIndex)];
        const std::size_t k = static_cast<std::size_t>(ramp.window);
        // The window's distance back in hours; without an entry it is 0, which refers to the
        // current hour itself.
        const int window = k < itf.m_hourReference.size() ? itf.m_hourReference[k] : 0;
        float upper, lower;
        // On the start day a reference before hour 1 has no flow to ramp from, so the interface's
        // own limits are written. At hour 5 a window of 5 falls in this case, while a window of 4
        // reaches back to hour 1.
        if (studyStartDay && window >= d.m_hour) {
            upper = itf.m_hourMaxLimit * MVA();
            lower = itf.m_hourMinLimit * MVA();
        } else {
            // Flows are stored at hour minus one. At hour 5 a window of 2 gives index 2, the flow
            // of hour 3. At hour 1 a window of 1 gives -1, which becomes index 23 of the previous
            // day, its hour 24. An index still outside the vector gives a flow of 0.
            const int past = d.m_hour - window - 1;
            const std::vector<float>& flows = past >= 0 ? itf.m_dayFlows : itf.m_previousDayFlows;
            const int at = past >= 0 ? past : past + 24;
            const float flow = at >= 0 && at < static_cast<int>(flows.size()) ? flows[static_cast<std::size_t>(at)] : 0.0f;
            // The flow is scaled to megawatts but the ramp limits are added as they are, so they
            // must already be in megawatts. With a base of 100, a reference flow of 1.2 and ramp
            // limits of 50 up and 30 down, the bounds are 170 and 90.
            upper = flow * MVA() + (k < itf.m_rampUpLimit.size() ? itf.m_rampUpLimit[k] : 0.0f);
            lower = flow * MVA() - (k < itf.m_rampDownLimit.size() ? itf.m_rampDownLimit[k] : 0.0f);
        }
        Put(f, h.m_flow * MVA());
        Put(f, k < h.m_rampShadowPrice.size() ? h.m_rampShadowPrice[k] : 0.0f);
        Put(f, k < h.m_rampCongestionCost.size() ? h.m_rampCongestionCost[k] : 0.0f);
        Put(f, 0.0f);
        Put(f, upper);
        Put(f, lower);
        previous = ramp.interfaceIndex;
    }
    // At hour 24 the ramp history of every listed interface rolls over.
    if (d.m_hour == 24) {
        for (int index : d.m_rampPenaltyInterfaces) {
            if (index < 0 || index >= static_cast<int>(d.InterfaceV.size())) continue;
            Interface& itf = d.InterfaceV[static_cast<std::size_t>(index)];
            itf.m_previousDayFlows = itf.m_dayFlows;
            itf.m_previousDayFlows.resize(24, 0.0f);
            // Entry 23 is hour 24, taken from the accumulator's flow of this hour instead of the
            // copied day vector. The resize before it guarantees that the entry exists.
            itf.m_previousDayFlows[23] = m_acc.m_interfaces[static_cast<std::size_t>(index)].m_flow;
        }
    }
    (void)previous;
}

// Goes through the contingencies in order and writes the selected variables of their selected
// check lines. The trip log hangs on this loop, so it is skipped too when no contingency variable
// is selected.
void HourWriters::WriteContingencyHour() {
    const bool* sel = m_data.TQControl.m_outputContingencyLine;
    if (!AnyFlag(sel, kContingencyVariables)) return;
    TQData& d = m_data;
    const ResultFile f = ResultFile::HourlyContingency;
    for (std::size_t c = 0; c < d.ContingencyV.size(); ++c) {
        // The list is a member so that its storage is reused from one contingency to the next.
        SelectedCheckLines(d, static_cast<int>(c), m_selected);
        for (const SelectedCheckLine& s : m_selected) {
            const LineHour& h = m_acc.m_checkLines[c][static_cast<std::size_t>(s.checkLine)];
            const float values[kContingencyVariables] = {h.m_flow * MVA(), h.m_shadowPrice, h.m_congestionCost};
            PutSelected(f, values, sel, kContingencyVariables);
        }
        LogGeneratorTrip(static_cast<int>(c));
    }
}

// The log line of a contingency whose tripped generation went above its trip
// limit in this hour (the security check then scaled the lost generation to
// the limit): each tripped unit with the megawatts it produced.
void HourWriters::LogGeneratorTrip(int c) {
    TQData& d = m_data;
    const std::vector<std::uint8_t>& within = d.m_dispatchRecords.m_genLossWithinLimit;
    // A nonzero flag means the lost generation stayed within the limit. A contingency without a
    // flag is treated the same way and logs nothing.
    if (c >= static_cast<int>(within.size()) || within[static_cast<std::size_t>(c)] != 0) return;
    const Contingency& ct = d.ContingencyV[static_cast<std::size_t>(c)];
    std::ostringstream line;
    line << d.m_instanceName << " Contingency generator trip at " << d.m_year << "-" << d.m_month << "-" << d.m_day
         << "-" << d.m_hour << " : ";
    for (int i = 0; i < ct.GeneratorOutageCount(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const Generator* unit = UnitOfKind(d, ct.m_outagedUnitKind[k], ct.m_outagedUnitIndex[k]);
        if (unit == nullptr) continue;  // a kind the trip list does not hold
        // The loss and the excess add up to the unit's output before scaling: 0.8 and 0.2 at a
        // base of 100 are logged as 100 MW. A missing entry of either counts as zero.
        const float lost = (k < ct.m_outagedUnitLoss.size() ? ct.m_outagedUnitLoss[k] : 0.0f) +
                           (k < ct.m_outagedUnitExcess.size() ? ct.m_outagedUnitExcess[k] : 0.0f);
        line << " " << unit->GeneratorName << "," << lost * MVA() << ",";
    }
    LogQuiet(line.str());
}

// Four values per nomogram; the value and its limit are scaled by the base, the price and the cost
// are not.
void HourWriters::WriteNomogramHour() {
    const ResultFile f = ResultFile::HourlyNomogram;
    for (std::size_t n = 0; n < m_data.NomogramV.size(); ++n) {
        const NomogramHour& h = m_acc.m_nomograms[n];
        Put(f, h.m_value * MVA());
        Put(f, h.m_shadowPrice);
        Put(f, h.m_congestionCost);
        Put(f, m_data.NomogramV[n].m_dspLimit * MVA());
    }
}

// A text file written straight to its stream, unlike the staged binary records, and only when
// multiple control areas are on.
void HourWriters::WriteTransMultiMarketHour() {
    TQData& d = m_data;
    if (d.TQControl.m_multipleControlAreas == 0) return;
    std::FILE* f = File(ResultFile::HourlyTransMultiMarket);
    for (std::size_t i = 0; i < d.MultiMarketTransactionV.size(); ++i) {
        const MultiMarketTransaction& t = d.MultiMarketTransactionV[i];
        // The study hour runs from 1 to 24 but the row shows the hour's beginning, so hour 1 is
        // printed as "00" and hour 24 as "23".
        std::fprintf(f, "\"%02d/%02d/%04d\",\"%02d\",", d.m_month, d.m_day, d.m_year, d.m_hour - 1);
        std::fprintf(f, "\"%4d\",\"%10.2f\",\"%10.2f\",\"%10.2f\",\"%10.2f\",\"%10.2f\",\"%s\"\r\n",
                     static_cast<int>(i + 1), static_cast<double>(t.m_flow * MVA()),
                     static_cast<double>(t.m_amountMin), static_cast<double>(t.m_amountMax),
                     static_cast<double>(t.m_contractPrice), static_cast<double>(t.m_wheelingCharge),
                     t.m_active ? "ACTIVE" : "NOT CONSIDERED DUE TO ISLANDS");
    }
}

// The hour record is the system energy price followed by the selected variables of the recorded
// buses. With no variable selected the price alone is written, so the file still gets one value
// per hour.
int HourWriters::WriteBusHour() {
    const ResultFile f = ResultFile::HourlyBus;
    const bool* sel = m_data.TQControl.m_outputBus;
    if (!AnyFlag(sel, kBusVariables)) {
        Put(f, m_acc.m_systemEnergyPrice);
        return 0;
    }
    // The record is built by the yearly sums of a written hour, in their pass
    // over the bus records, or here.
    if (!m_acc.m_busRecordReady) m_acc.BuildBusRecord(nullptr);
    const std::size_t width = static_cast<std::size_t>(std::count(sel, sel + kBusVariables, true));
    const std::size_t size = m_acc.m_busRecordSize;
    // The record is built elsewhere, so its length is checked before it reaches the file: 2
    // selected variables and 300 buses must give 601 floats. A wrong length would shift the values
    // of the following hours.
    if (size != 1 + width * m_buses.size()) {
        LogError("The hour record of HourlyBus does not match its recorded buses.");
        return 1;
    }
    float* record = m_acc.m_busRecord.data();
    // The first place belongs to the price and is filled here, just before the record is written.
    record[0] = m_acc.m_systemEnergyPrice;
    ResultFileSlot& slot = Slot(f);
    // The comparison is in bytes, four per float. A smaller record is copied into the staging
    // area, so that several hours can go out in one write.
    if (4 * size >= kStagedBlockBytes) {
        // A block or more: straight from the record, after what is staged.
        WriteStagedValues(slot);
        WriteValues(slot, record, size);
    } else {
        std::memcpy(Reserve(f, size), record, 4 * size);
    }
    return 0;
}

// One routine serves five files' worth of areas, regions, combined blocks and the system, as well
// as pricing zones and owners. Slots 15 to 22 change meaning with the kind, so a change to a slot
// has to be checked for each kind.
void HourWriters::WriteBlock(ResultFile f, const HourlyResultBlock& b, BlockKind kind, const std::vector<float>* asRequirement,
                             const std::vector<float>* asServed, const std::vector<float>* asPrice) {
    const bool* sel = m_data.TQControl.m_outputAreaRegionZone;
    const bool zone = kind == BlockKind::PricingZone, owner = kind == BlockKind::Owner, system = kind == BlockKind::System;
    const bool monteCarlo = m_data.TQControl.m_monteCarlo;
    const float mva = MVA();
    // Holds the variables with a single value. The flags from kAreaEmissionAmount on stand for
    // vectors with one value per emission or AS type and are handled after the array.
    float v[kAreaEmissionAmount];
    v[0] = b.m_avgLmpByGeneration;
    v[1] = b.m_avgLmpByLoad;
    v[2] = b.m_avgLmpByEnergy;
    v[3] = b.m_avgLmpSimple;
    v[4] = b.m_generation * mva;
    // Revenues, payments and costs are written in thousands: 25000 becomes 25.
    v[5] = b.m_generationRevenue * 0.001f;
    v[6] = b.m_servedLoad * mva;
    v[7] = b.m_loadPayment * 0.001f;
    v[8] = b.m_unservedLoad * mva;
    v[9] = b.m_unservedLoadCost * 0.001f;
    v[10] = b.m_load * mva;
    v[11] = b.m_generationCost * 0.001f;
    v[12] = b.m_installedCapacity;
    v[13] = b.m_availableCapacity;
    v[14] = b.m_committedCapacity;
    v[15] = zone || owner ? b.m_reserveMargin : b.m_netLoad * mva;
    v[16] = zone ? b.m_weightedLmpLoss : b.m_lmpLoss;
    v[17] = zone ? b.m_weightedLmpCongestion : b.m_lmpCongestion;
    v[18] = zone ? b.m_weightedDeliveryFactor : b.m_deliveryFactor;
    v[19] = zone || owner ? b.m_pumping * mva : b.m_spillage;
    // The order of the tests matters: zones and owners keep their own meaning in a Monte Carlo
    // run, while areas and the system then record outage capacity in place of export and dump
    // energy.
    if (zone) v[20] = b.m_fixedNetExport * mva;
    else if (owner) v[20] = b.m_ownerSpillage;
    else if (monteCarlo) v[20] = b.m_outageCapacity;
    else if (system) v[20] = b.m_dumpEnergy * mva;
    else v[20] = (b.m_fixedNetExport + b.m_estimatedExport) * mva;
    v[21] = zone || owner ? b.m_estimatedExport * mva : b.m_maintenanceCapacity;
    v[22] = zone ? 0.0f : b.m_estimatedLosses;
    PutSelected(f, v, sel, kAreaEmissionAmount);
    const int types = m_data.TQControl.m_numEmissionType;
    if (sel[kAreaEmissionAmount]) PutPerType(f, b.m_emissionAmount, types, true);
    if (sel[kAreaEmissionCost]) PutPerType(f, b.m_emissionCost, types, true);
    const int as = m_data.TQControl.m_asTypeCount;
    // An empty vector to refer to when no AS values are given; PutPerType then writes zeros for
    // it. Being static, it is not built anew for each block.
    static const std::vector<float> none;
    // Zones and owners have no AS values. Zeros are written in their place, so the selection flags
    // give the same record length for each kind.
    const bool withAS = !zone && !owner;
    if (sel[kAreaASRequirement]) PutPerType(f, asRequirement != nullptr ? *asRequirement : none, as, withAS);
    if (sel[kAreaASServed]) PutPerType(f, asServed != nullptr ? *asServed : none, as, withAS);
    if (sel[kAreaASPrice]) PutPerType(f, asPrice != nullptr ? *asPrice : none, as, withAS);
}

// Maps each block to its AS zone record by offset. With 3 load areas and 2 regions, region 0 uses
// record 3 and the first combined block record 5.
void HourWriters::WriteBlocks() {
    TQData& d = m_data;
    if (!AnyFlag(d.TQControl.m_outputAreaRegionZone, kAreaRegionZoneFlags)) return;
    // AS values of the zone records: load areas, regions, combined
    // areas/regions, then the system (the last record).
    const std::size_t areaZones = d.LoadAreaV.size(), regionZones = d.RegionV.size();
    auto writeBlock = [&](ResultFile file, const HourlyResultBlock& block, BlockKind kind, std::size_t zone) {
        // A zone index beyond the AS vectors passes null pointers, and the block's AS values are
        // written as zero.
        const bool as = d.TQControl.m_asEnabled && zone < m_acc.m_asZonePrice.size();
        WriteBlock(file, block, kind, as ? &m_acc.m_asZoneRequirement[zone] : nullptr,
                   as ? &m_acc.m_asZoneServed[zone] : nullptr, as ? &m_acc.m_asZonePrice[zone] : nullptr);
    };
    for (int a : m_areas)
        writeBlock(ResultFile::HourlyArea, d.LoadAreaV[static_cast<std::size_t>(a)].m_hourlyResult, BlockKind::Area,
                   static_cast<std::size_t>(a));
    for (int r : m_regions)
        writeBlock(ResultFile::HourlyRegion, d.RegionV[static_cast<std::size_t>(r)].m_hourlyResult, BlockKind::Area,
                   areaZones + static_cast<std::size_t>(r));
    for (std::size_t c = 0; c < d.CombinedAreaRegionV.size(); ++c)
        writeBlock(ResultFile::HourlyCombinedAreaRegion, d.CombinedAreaRegionV[c].m_hourlyResult, BlockKind::Area,
                   areaZones + regionZones + c);
    // The empty case is tested first because subtracting one from a size of zero would wrap around
    // to a huge index.
    writeBlock(ResultFile::HourlySystem, m_acc.m_systemHourlyResults, BlockKind::System,
               m_acc.m_asZonePrice.empty() ? 0 : m_acc.m_asZonePrice.size() - 1);
    for (const PricingZone& z : d.PricingZoneV) WriteBlock(ResultFile::HourlyPricingZone, z.m_hourlyResult, BlockKind::PricingZone);
    // Takes the smaller of the count and the vector's size, so the loop cannot run past the owners
    // that exist.
    const int owners = std::min(d.m_ownerCount, static_cast<int>(d.OwnerV.size()));
    for (int o = 0; o < owners; ++o)
        WriteBlock(ResultFile::HourlyOwner, d.OwnerV[static_cast<std::size_t>(o)].m_results, BlockKind::Owner);
}

// Four values per shifter: angle in degrees, flow, operation cost and revenue. With the
// previous-angle option it also advances the accumulated shift, so a second call in the same hour
// would count that shift twice.
void HourWriters::WriteShifterHour() {
    TQData& d = m_data;
    const ResultFile f = ResultFile::HourlyShifter;
    const bool previousAngle = d.TQControl.m_parStartPrevAngle;
    for (std::size_t s = 0; s < d.InternalShifterV.size(); ++s) {
        const int branchIndex = d.InternalShifterV[s].m_branchIndex;
        // A shifter without a valid branch keeps its place in the record, with angle and flow
        // zero.
        const Branch* branch =
            branchIndex >= 0 && branchIndex < static_cast<int>(d.BranchV.size()) ? &d.BranchV[static_cast<std::size_t>(branchIndex)] : nullptr;
        // The hour's shift is a double and the accumulated shift a float:
        // the angle is computed in the precision of the shift it uses, and
        // the division by the double constant is done in double.
        const double hourShift = m_acc.m_shifterShift[s];
        const float x = branch != nullptr ? branch->X : 0.0f;
        double angle;
        if (previousAngle) {
            float& accumulated = m_acc.m_shifterAccumulatedShift[s];
            // Successive shifts of 0.2 and 0.3 give an accumulated 0.5; at a reactance of 0.1 that
            // is 0.05 radians, or about 2.86 degrees.
            accumulated = static_cast<float>(accumulated + hourShift);
            angle = static_cast<float>(x * accumulated * 180.0f) / 3.1415926;
        } else {
            m_acc.m_shifterAccumulatedShift[s] = 0.0f;
            angle = x * hourShift * 180.0 / 3.1415926;
        }
        Put(f, static_cast<float>(angle));
        float flow = 0.0f;
        const int monitored = branch != nullptr ? branch->m_monitoredLinePos : -1;
        const int recorded = branch != nullptr ? branch->m_recordedLinePos : -1;
        // The monitored flow comes first, then the recorded one. With neither the flow stays zero,
        // and the log line is limited to the study's first hour so that it is not repeated hourly.
        if (monitored >= 0 && monitored < static_cast<int>(m_acc.m_monitoredLines.size())) {
            flow = m_acc.m_monitoredLines[static_cast<std::size_t>(monitored)].m_flow;
        } else if (recorded >= 0 && recorded < static_cast<int>(m_acc.m_recordedLineFlows.size())) {
            flow = m_acc.m_recordedLineFlows[static_cast<std::size_t>(recorded)];
        } else if (d.IsFirstHourOfStudy() && branch != nullptr) {
            char line[128];
            std::snprintf(line, sizeof line, "Unmonitored or unrecorded shifter: %d-%d-%s", branch->FromBus, branch->ToBus,
                          branch->CKT.c_str());
            LogQuiet(line);
        }
        Put(f, flow * MVA());
        Put(f, m_acc.m_shifterOperationCost[s] * MVA());
        Put(f, m_acc.m_shifterRevenue[s] * MVA());
    }
}

// Four values per DC line. The loss has its place in the record even with the loss model off, when
// it is written as zero.
void HourWriters::WriteDCLineHour() {
    TQData& d = m_data;
    const ResultFile f = ResultFile::HourlyDCLine;
    for (std::size_t l = 0; l < d.InternalDCLineV.size(); ++l) {
        Put(f, static_cast<float>(m_acc.m_dcLineFlows[l] * MVA()));
        Put(f, d.TQControl.m_useLossModel ? m_acc.m_dcLineLosses[l] * MVA() : 0.0f);
        Put(f, m_acc.m_dcLineOperationCost[l] * MVA());
        Put(f, m_acc.m_dcLineRevenue[l] * MVA());
    }
}

// Runs the hour's writers in sequence and returns 1 on failure. The files and the accumulator must
// be ready beforehand.
int TQData::WriteHourlyOutput() {
    if (!m_outputFiles.open || m_outputAccumulator == nullptr) {
        LogError("The result files of " + std::to_string(m_year) + " are not open.");
        return 1;
    }
    // Runs before the exchange below, so these updates still see the live delivery factors.
    m_outputAccumulator->UnitUpdatesBeforeWriters();
    // Stays in force until the function returns, so the updates after the writers and the
    // shift-factor recording also see the reference factors.
    const LossReferenceExchange exchange(*this, *m_outputAccumulator);
    HourWriters& w = m_outputAccumulator->Writers();
    w.WriteBranchHour();
    w.WriteInterfaceHour();
    w.WriteContingencyHour();
    w.WriteNomogramHour();
    w.WriteTransMultiMarketHour();
    if (w.WriteBusHour() != 0) return 1;
    w.WriteGeneratorHour();
    w.WriteBlocks();
    w.WriteShifterHour();
    w.WriteDCLineHour();
    // Comes after the writers, when the hour's values are staged; what does not fill a block stays
    // staged for a later hour.
    w.WriteFullBlocks();
    // The next hour must build its own bus record; a stale flag would write this hour's values
    // again.
    m_outputAccumulator->m_busRecordReady = false;
    m_outputAccumulator->UnitUpdatesAfterWriters();
    // Shift factors of the hours the case asks for.
    for (const auto& [date, hour] : GSFRecordTimes) {
        if (date.GetYear() != m_year || date.GetMonth() != m_month || date.GetDay() != m_day || hour != m_hour) continue;
        LogInfo("Recording GSF at this hour ...");
        char name[64];
        std::snprintf(name, sizeof name, "%d-%d-%d-%d", m_year, m_month, m_day, m_hour);
        // The table's writer goes through the shared buffer too: write out
        // the result bytes held first.
        FlushWriteBuffer();
        NetworkLease lease(*this);
        // Declared after the lease and therefore destroyed before it, so the tables are swapped
        // back while the network is still held.
        const SecondShiftFactorsInPlace second(lease.Net(), exchange.Active());
        if (WriteGSFBinary(lease.Net(), name) != 0) return 1;
    }
    return 0;
}
