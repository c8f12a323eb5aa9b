// The unit hour record of HourlyGenerator and the commitment status line.
#include <algorithm>
#include <cmath>

#include "engine/core/CommitStatusFile.h"
#include "engine/core/RunFiles.h"
#include "engine/core/TQData.h"
#include "engine/output/BinaryWriteBuffer.h"
#include "engine/output/writers/HourlyWriters.h"
#include "engine/output/writers/TQOutputAccumulator.h"

using namespace tq::results;

// A unit that is off still gets a code when ancillary services are on and it is committed for
// them. Listed reasons pass through and the rest become 1: status 200 with reason 121 gives 121,
// with reason 7 gives 1.
int HourlyCommitmentCode(int status, int reason, bool asEnabled, bool asCommitted) {
    if (status != 200 && (!asEnabled || !asCommitted)) return 0;
    switch (reason) {
        case 111: case 112: case 120: case 121: case 122: case 123: case 124: case 125: case 150: return reason;
        default: return 1;
    }
}

void HourWriters::WriteGeneratorHour() {
    const ResultFile f = ResultFile::HourlyGenerator;
    // The system price leads the hour and is written even when no generator column is selected.
    Put(f, m_acc.m_systemEnergyPrice);
    const bool* sel = m_data.TQControl.m_outputGenerator;
    bool any = false;
    for (int v = 0; v < kGeneratorFlags; ++v) any = any || sel[v];
    if (!any) return;
    // Every unit's record has the same width: room for all of them at once.
    const ::TQControl& c = m_data.TQControl;
    // Flags before kGeneratorEmissionAmount stand for one column each, the later ones for one
    // column per type. Five single columns, both emission flags with 3 types and one service flag
    // with 4 types make 5 + 6 + 4 = 15 values per unit.
    std::size_t width = static_cast<std::size_t>(std::count(sel, sel + kGeneratorEmissionAmount, true));
    const std::size_t types = static_cast<std::size_t>(std::max(c.m_numEmissionType, 0));
    const std::size_t as = static_cast<std::size_t>(std::max(c.m_asTypeCount, 0));
    for (int which : {kGeneratorEmissionAmount, kGeneratorEmissionCost})
        if (sel[which]) width += types;
    for (int which : {kGeneratorASServed, kGeneratorASPrice, kGeneratorASRevenue})
        if (sel[which]) width += as;
    // The space must equal what WriteUnit writes for the same flags; a column added there has to
    // be counted above as well.
    float* out = Reserve(f, width * m_units.size());
    for (const RecordedUnit& ref : m_units) {
        out = WriteUnit(out, ref, m_acc.m_units[static_cast<std::size_t>(ref.kind)][static_cast<std::size_t>(ref.index)]);
    }
}

float* HourWriters::WriteUnit(float* out, const RecordedUnit& ref, const UnitHour& h) {
    TQData& d = m_data;
    const ::TQControl& c = d.TQControl;
    const bool* sel = c.m_outputGenerator;
    const float mva = MVA();
    const Generator& unit = UnitOf(d, ref);
    const float o = unit.m_output;
    // The same net output as in calcGen, but still in per unit. Only pumped storage and CAES
    // report it; the other kinds report the plain output.
    const float net = h.m_unservedPump + o - h.m_unusedGen + h.m_addGen - h.m_addPump;
    const int bus = LookupKeyIndex(unit.BusID, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
    const float deliveryFactor =
        bus >= 0 && bus < static_cast<int>(d.BusV.size()) ? d.BusV[static_cast<std::size_t>(bus)].m_deliveryFactor : 1.0f;
    const bool demandBid = ref.kind == kUnitVirtualBid && d.VirtualBidV[static_cast<std::size_t>(ref.index)].m_vbType == 2;
    // calcGen holds a demand bid's revenue as a negative amount, so -1750 is written as 1750,
    // while its MW are written negative.
    const float sign = demandBid ? -1.0f : 1.0f;
    // The index is the column's flag number in m_outputGenerator. Common values are filled in
    // first, then the switch replaces those that mean something else for the unit's kind, so one
    // column can hold different quantities from kind to kind.
    float v[kGeneratorEmissionAmount] = {};
    v[0] = h.m_lmp;
    v[1] = h.m_lmpCongestion;
    v[2] = h.m_lmpLoss;
    v[3] = ref.kind == kUnitVirtualBid ? sign * h.m_bidQuantity : h.m_capacity;
    v[4] = (ref.kind == kUnitPumpedStorage || ref.kind == kUnitCAES ? net : o) * mva * sign;
    v[5] = sign * h.m_totalCost;
    v[6] = sign * h.m_revenue;
    v[7] = sign * h.m_netRevenue;
    v[8] = 1.0f;
    v[9] = 0.0f;
    v[10] = 1.0f;
    v[11] = h.m_dispatchPrice;
    v[12] = h.m_reserve * mva;
    v[13] = h.m_fuelCost;
    v[14] = h.m_spillage;
    v[15] = deliveryFactor;
    v[16] = h.m_primaryFuelUse;
    v[17] = h.m_secondaryFuelUse;
    v[18] = h.m_primaryFuelGeneration;
    v[19] = h.m_secondaryFuelGeneration;
    v[20] = static_cast<float>(h.m_marginalCode);
    switch (ref.kind) {
        case kUnitThermal:
            // Availability: 1 in maintenance state 2, 0.5 in state 1, and 0 in other states or
            // when the unit is not in service today.
            v[8] = !h.m_inServiceToday ? 0.0f : h.m_maintenanceState == 2 ? 1.0f : h.m_maintenanceState == 1 ? 0.5f : 0.0f;
            v[9] = static_cast<float>(h.m_outageState);
            v[10] = static_cast<float>(HourlyCommitmentCode(h.m_status, h.m_commitReason, c.m_asEnabled, h.m_asCommitted));
            v[11] = static_cast<float>(h.m_orderCost);
            v[14] = h.m_markupRatio * mva;
            break;
        case kUnitHydro:
            v[8] = h.m_reusedEnergy * mva;
            v[9] = h.m_bankedEnergy * mva;
            // 1 when the output in MW equals the monthly maximum within the tolerance, otherwise
            // 3.
            v[10] = std::fabs(o * mva - h.m_monthlyMaxCap) < 1e-6f ? 1.0f : 3.0f;
            break;
        case kUnitPumpedStorage:
            v[13] = h.m_storage;
            v[14] = h.m_storageValue;
            break;
        case kUnitHourlyResource:
            v[12] = h.m_energyCost;
            break;
        case kUnitEnergyStorage:
            v[12] = h.m_inflow;
            v[13] = h.m_storage;
            v[14] = h.m_storageValue;
            break;
        case kUnitDispatchLoad:
            v[12] = o * mva * h.m_reserveFactor;
            v[14] = h.m_storageValue;
            v[16] = h.m_unserved * mva;
            break;
        case kUnitCAES:
            v[11] = h.m_vom;
            v[12] = net > 1e-6f ? h.m_capacity - net : 0.0f;
            v[14] = h.m_storedEnergy;
            v[17] = h.m_storedEnergyCost;
            v[19] = h.m_averageStoredEnergyPrice;
            break;
        default:  // virtual bid
            v[10] = o > 1e-6f ? 1.0f : 0.0f;
            v[11] = h.m_bidPrice;
            v[12] = h.m_energyCost;
            // Clears the columns that the common part filled with spillage and fuel values.
            v[13] = v[14] = v[16] = v[17] = v[18] = v[19] = 0.0f;
            break;
    }
    // Only selected columns are written, packed without gaps, so a value's place in the record
    // depends on the flags before it.
    for (int k = 0; k < kGeneratorEmissionAmount; ++k)
        if (sel[k]) *out++ = v[k];
    // Other kinds write zeros instead of skipping the columns, which keeps all records equally
    // wide. Amounts of all types come first, then the costs.
    const bool emits = ref.kind == kUnitThermal || ref.kind == kUnitCAES;
    const int types = c.m_numEmissionType;
    for (int which : {kGeneratorEmissionAmount, kGeneratorEmissionCost}) {
        if (!sel[which]) continue;
        const std::vector<float>& values = which == kGeneratorEmissionAmount ? h.m_emissionAmount : h.m_emissionCost;
        for (int k = 0; k < types; ++k)
            *out++ = emits && k < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(k)] : 0.0f;
    }
    const bool servesAS = c.m_asEnabled && (ref.kind == kUnitThermal || ref.kind == kUnitHydro ||
                                            ref.kind == kUnitPumpedStorage || ref.kind == kUnitCAES);
    const int as = c.m_asTypeCount;
    for (int which : {kGeneratorASServed, kGeneratorASPrice, kGeneratorASRevenue}) {
        if (!sel[which]) continue;
        for (int k = 0; k < as; ++k) {
            const std::size_t i = static_cast<std::size_t>(k);
            // Types missing from the unit's lists count as 0. The revenue column is the product of
            // the two: an award of 20 at price 5 gives 100.
            const float award = servesAS && i < h.m_asAward.size() ? h.m_asAward[i] : 0.0f;
            const float price = servesAS && i < h.m_asPrice.size() ? h.m_asPrice[i] : 0.0f;
            *out++ = which == kGeneratorASServed ? award : which == kGeneratorASPrice ? price : award * price;
        }
    }
    return out;
}

// Does nothing unless the run has its files and accumulator and the status file is both being
// saved and open.
void WriteCommitmentRecord(TQData& data) {
    if (data.m_runFiles == nullptr || data.m_outputAccumulator == nullptr) return;
    CommitStatusFile& status = data.m_runFiles->CommitStatus();
    if (!status.IsSaving() || !status.IsOpen()) return;
    data.m_outputAccumulator->Writers().WriteCommitmentCodes(status);
}

void HourWriters::WriteCommitmentCodes(CommitStatusFile& status) {
    // The recorded thermal units lead the recorded units, in TGenV order:
    // the list of the file's unit block.
    m_commitCodes.clear();
    const std::vector<UnitHour>& hours = m_acc.m_units[kUnitThermal];
    for (const RecordedUnit& ref : m_units) {
        // Stops at the first unit of another kind, which is right only while thermal units come
        // first in the list.
        if (ref.kind != kUnitThermal) break;
        const UnitHour& h = hours[static_cast<std::size_t>(ref.index)];
        m_commitCodes.push_back(CommitCodeOf(h.m_status, h.m_commitReason));
    }
    // Written for each call, even with no recorded thermal unit; the list of codes is then empty.
    status.WriteHourLine(m_data.m_day, m_data.m_month, m_data.m_year, m_data.m_hour, m_commitCodes);
}
