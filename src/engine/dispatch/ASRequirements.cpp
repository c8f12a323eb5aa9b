// The hour's ancillary-service requirements: peak or off-peak slots and
// offers, every zone's requirement by service, the units' eligibility and the
// cumulation of the up services.
#include <algorithm>
#include <cstddef>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/ASSchedule.h"

namespace {

// A zone of the requirement table: its settings, its row, its load (MW) and
// its plant lists.
struct ASZone {
    const ASAreaSettings* settings;
    // Row of data.m_asZones that this zone reads and writes; it is stored because it differs from
    // the zone's place in the list once the system row has been passed.
    std::size_t row;
    float load;
    // Null when the dispatch records hold no entry for the zone; its requirement is still worked
    // out, but no unit becomes eligible through it.
    const ZonePlants* plants;
};

// Settings and plant lists are pointers into data, so the list holds only while those vectors are
// not resized.
std::vector<ASZone> Zones(const TQData& data) {
    const DispatchRecords& dr = data.m_dispatchRecords;
    const std::size_t areas = data.LoadAreaV.size(), regions = data.RegionV.size();
    auto plantsOf = [](const std::vector<ZoneDispatch>& zones, std::size_t i) {
        return i < zones.size() ? &zones[i].m_plants : nullptr;
    };
    std::vector<ASZone> zones;
    for (std::size_t a = 0; a < areas; ++a)
        zones.push_back({&data.LoadAreaV[a], a, data.LoadAreaV[a].m_hourLoad, plantsOf(dr.m_loadAreas, a)});
    for (std::size_t r = 0; r < regions; ++r)
        zones.push_back({&data.RegionV[r], areas + r, float(data.RegionV[r].m_hourLoad), plantsOf(dr.m_regions, r)});
    // The system row lies between the regions and the combined zones.
    for (std::size_t c = 0; c < data.CombinedAreaRegionV.size(); ++c) {
        const CombinedAreaRegion& g = data.CombinedAreaRegionV[c];
        float load = 0.0f;
        // Positions outside the load areas are skipped. Areas of 100 and 250 MW with a member
        // region of 400 MW give 750.
        for (int k = 0; k < g.m_areaCount && std::size_t(k) < g.m_areaPositions.size(); ++k) {
            const int a = g.m_areaPositions[std::size_t(k)];
            if (a >= 0 && std::size_t(a) < areas) load += data.LoadAreaV[std::size_t(a)].m_hourLoad;
        }
        for (int k = 0; k < g.m_memberRegionCount && std::size_t(k) < g.m_memberRegionPositions.size(); ++k) {
            const int r = g.m_memberRegionPositions[std::size_t(k)];
            if (r >= 0 && std::size_t(r) < regions) load += float(data.RegionV[std::size_t(r)].m_hourLoad);
        }
        zones.push_back({&g, ASCombinedZoneRow(areas, regions, c), load, plantsOf(dr.m_combined, c)});
    }
    return zones;
}

}  // namespace

// Copies only the input fields; the computed ones, such as capRequired and the awards, stay as
// they are. It belongs before CalcASRequirement, which reads m_percent from these slots and
// overwrites the flag, base share and adder of enforced services.
int ASSchedule::UsePeakASData(TQData& data, bool peak) const {
    const ASZoneTable& source = peak ? data.m_asZonesPeak : data.m_asZonesOffPeak;
    for (std::size_t row = 0; row < data.m_asZones.size() && row < source.size(); ++row) {
        std::vector<ASZoneService>& current = data.m_asZones[row];
        for (std::size_t j = 0; j < source[row].size() && j < current.size(); ++j) {
            const ASZoneService& s = source[row][j];
            ASZoneService& r = current[j];
            r.m_enforced = s.m_enforced;
            r.m_baseLoadPercent = s.m_baseLoadPercent;
            r.m_percent = s.m_percent;
            r.m_mwAdder = s.m_mwAdder;
        }
    }
    const std::vector<ASResource>& resources = peak ? data.m_asResourcesPeak : data.m_asResourcesOffPeak;
    for (std::size_t k = 0; k < data.m_asResources.size() && k < resources.size(); ++k) {
        std::vector<ASOffer>& current = data.m_asResources[k].m_offers;
        const std::vector<ASOffer>& source = resources[k].m_offers;
        for (std::size_t j = 0; j < current.size() && j < source.size(); ++j) {
            current[j].m_available = source[j].m_available;
            current[j].m_amount = source[j].m_amount;
            current[j].m_price = source[j].m_price;
        }
    }
    return 0;
}

int ASSchedule::CalcASRequirement(TQData& data) const {
    DispatchRecords& dr = data.m_dispatchRecords;
    // The day of the year counts from 1: hour 5 of 1 February is (32 - 1) * 24 + 5 = 749, read
    // below from shape element 748.
    const int hourOfYear = (DayOfYear(data.m_year, data.m_month, data.m_day) - 1) * 24 + data.m_hour;  // 1..8784
    const std::vector<ASZone> zones = Zones(data);
    // The zone loop only sets flags to true, so without this reset a unit would keep its
    // eligibility from an earlier hour.
    for (ThermalDispatch& t : dr.m_thermal) t.m_asEligible.fill(false);
    for (UnitColumns& u : dr.m_hydro) u.m_asEligible.fill(false);
    for (UnitColumns& u : dr.m_pumpedStorage) u.m_asEligible.fill(false);
    // Table columns go by service position p, while settings and eligibility go by type code t;
    // null means the table has no such slot.
    auto record = [&](const ASZone& z, int p) -> ASZoneService* {
        if (z.row >= data.m_asZones.size() || std::size_t(p) >= data.m_asZones[z.row].size()) return nullptr;
        return &data.m_asZones[z.row][std::size_t(p)];
    };
    for (const ASZone& z : zones) {
        const ASAreaSettings& s = *z.settings;
        for (int p = 0; p < m_numTypes; ++p) {
            ASZoneService* r = record(z, p);
            const int t = ASTypeIndices[p];
            if (!r || t < 0) continue;
            if (!s.m_asEnforce[t]) {
                r->m_enforced = false;
                continue;
            }
            r->m_enforced = true;
            float shape = 0.0f;
            if (s.m_asShapeAdderFlag[t] && hourOfYear >= 1 && std::size_t(hourOfYear) <= s.m_asShape[t].size())
                shape = s.m_asShape[t][std::size_t(hourOfYear - 1)] * s.m_asShapeAdderMultiplier[t];
            // The load share is used as a plain factor, without division by 100: a shape term of
            // 10, 0.03 of 1000 MW and a reserve of 5 give 10 + 30 + 5 = 45.
            float g = shape + s.m_asBaseLoadPercent[t] * z.load + s.m_asMWReserve[t];
            // The largest-unit base of a zone is not carried: the term only
            // raises a negative amount to 0.
            const float largestUnitBase = 0.0f;
            if (s.m_asLargestOnLineUnit[t] && s.m_asCapMultiplier[t] * largestUnitBase > g)
                g = s.m_asCapMultiplier[t] * largestUnitBase;
            // The load share is already inside g. Left nonzero, this factor would make the next
            // loop add the load a second time; at 0, capRequired comes out equal to m_mwAdder.
            r->m_baseLoadPercent = 0.0f;
            r->m_mwAdder = g;
        }
    }
    for (const ASZone& z : zones) {
        for (int p = 0; p < m_numTypes; ++p) {
            ASZoneService* r = record(z, p);
            const int t = ASTypeIndices[p];
            if (!r || t < 0) continue;
            if (r->m_enforced) {
                r->capRequired = z.load * r->m_baseLoadPercent * r->m_percent + r->m_mwAdder;
                if (z.plants) {
                    // If a unit is listed under several zones, one enforcing zone is enough to
                    // make it eligible. The list entries index the dispatch records directly, so
                    // both must be built from the same units.
                    for (int j : z.plants->m_thermalPlants.m_units) dr.m_thermal[std::size_t(j)].m_asEligible[std::size_t(t)] = true;
                    for (int j : z.plants->m_hydroPlants.m_units) dr.m_hydro[std::size_t(j)].m_asEligible[std::size_t(t)] = true;
                    for (int j : z.plants->m_psPlants.m_units)
                        dr.m_pumpedStorage[std::size_t(j)].m_asEligible[std::size_t(t)] = true;
                }
            } else {
                r->capRequired = 0.0f;
            }
            // Restarted from the zone's own requirement on each call; otherwise the cumulation
            // below would pile onto the previous sum.
            r->capRequiredModified = r->capRequired;
        }
    }
    for (std::size_t i = 0; i < data.HydroGenV.size() && i < dr.m_hydro.size(); ++i) {
        const HydroUnit& h = data.HydroGenV[i];
        if (h.InService) dr.m_hydro[i].m_spinContribution = h.ReserveContribution * h.Capacity;
    }
    for (std::size_t i = 0; i < data.PSGenV.size() && i < dr.m_pumpedStorage.size(); ++i) {
        const PumpedStorageUnit& u = data.PSGenV[i];
        if (u.InService) dr.m_pumpedStorage[i].m_spinContribution = u.ReserveContribution * u.GCap;
    }
    // Up services cumulate: NSR takes RUR and SR, SR takes RUR.
    const int rur = m_positionOfType[2], sr = m_positionOfType[3], nsr = m_positionOfType[4];
    for (const ASZone& z : zones) {
        if (z.row >= data.m_asZones.size()) continue;
        std::vector<ASZoneService>& row = data.m_asZones[z.row];
        // Null for a service that is not modelled (position -1), so it adds nothing to the others.
        auto at = [&](int p) { return p >= 0 && std::size_t(p) < row.size() ? &row[std::size_t(p)] : nullptr; };
        // NSR must come before SR, because it adds RUR and SR separately. With RUR 10, SR 20 and
        // NSR 30, NSR becomes 60 and then SR 30; in the reverse order SR would already hold RUR,
        // and NSR would reach 70.
        if (ASZoneService* n = at(nsr)) {
            if (const ASZoneService* r = at(rur)) n->capRequiredModified += r->capRequiredModified;
            if (const ASZoneService* s = at(sr)) n->capRequiredModified += s->capRequiredModified;
        }
        if (ASZoneService* s = at(sr)) {
            if (const ASZoneService* r = at(rur)) s->capRequiredModified += r->capRequiredModified;
        }
    }
    return 0;
}

// Clears results only: requirements, offered amounts and offer prices are kept. The resource loop
// stops at the number of thermal units, which relies on these standing first in m_asResources.
int ASSchedule::ClearASCap(TQData& data) const {
    for (std::size_t i = 0; i < data.TGenV.size() && i < data.m_asResources.size(); ++i) {
        for (ASOffer& offer : data.m_asResources[i].m_offers) offer.m_award = 0.0f;
        data.m_asResources[i].m_offlineReserve = false;
    }
    for (std::vector<ASZoneService>& row : data.m_asZones) {
        for (ASZoneService& r : row) r.m_served = r.m_price = r.m_slack = 0.0f;
    }
    return 0;
}
