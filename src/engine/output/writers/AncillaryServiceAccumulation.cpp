// The ancillary-service step of the hour's accumulation: each load area's
// price of every service (its own, its region's and its combined groups'),
// the units' awards and prices, and the requirement, served amount and price
// of every AS zone record that the hourly area, region and system records
// write.
#include <algorithm>

#include "engine/core/TQData.h"
#include "engine/elements/ASRequirement.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

float ZonePrice(const ASZoneTable& table, std::size_t zone, std::size_t type) {
    if (zone >= table.size() || type >= table[zone].size()) return 0.0f;
    return table[zone][type].m_price;
}

void AssignUnit(UnitHour& h, const std::vector<ASOffer>* offers, const std::vector<float>* areaPrices, int types) {
    h.m_asPrice.clear();
    h.m_asAward.clear();
    for (int t = 0; t < types; ++t) {
        const std::size_t k = static_cast<std::size_t>(t);
        h.m_asPrice.push_back(areaPrices != nullptr && k < areaPrices->size() ? (*areaPrices)[k] : 0.0f);
        h.m_asAward.push_back(offers != nullptr && k < offers->size() ? (*offers)[k].m_award : 0.0f);
    }
}

}  // namespace

int TQOutputAccumulator::calcAncillaryServices() {
    TQData& d = *m_owner;
    Prepare();
    const int types = std::max(0, d.TQControl.m_asTypeCount);
    const ASZoneTable& table = d.m_asZones;
    const std::size_t areas = d.LoadAreaV.size(), regions = d.RegionV.size();
    const std::size_t combined = d.CombinedAreaRegionV.size();
    const std::size_t zones = areas + regions + combined + 1;

    // Every zone record's own requirement, served amount and price; a load
    // area's price adds its combined groups' and its region's.
    auto fit = [&](std::vector<std::vector<float>>& v) {
        v.resize(zones);
        for (std::vector<float>& row : v) row.assign(static_cast<std::size_t>(types), 0.0f);
    };
    fit(m_asZoneRequirement);
    fit(m_asZoneServed);
    fit(m_asZonePrice);
    for (std::size_t z = 0; z < zones; ++z) {
        // Records run areas, regions, combined zones, system; the table keeps
        // the system row between the regions and the combined zones.
        const std::size_t row = z < areas + regions ? z
                                : z + 1 == zones    ? areas + regions
                                                    : ASCombinedZoneRow(areas, regions, z - areas - regions);
        for (std::size_t t = 0; t < static_cast<std::size_t>(types); ++t) {
            if (row >= table.size() || t >= table[row].size()) continue;
            const ASZoneService& e = table[row][t];
            m_asZoneRequirement[z][t] = e.capRequired;
            m_asZoneServed[z][t] = e.m_served;
            m_asZonePrice[z][t] = e.m_price;
        }
    }
    for (std::size_t a = 0; a < areas; ++a) {
        const LoadArea& area = d.LoadAreaV[a];
        for (std::size_t t = 0; t < static_cast<std::size_t>(types); ++t) {
            float price = ZonePrice(table, a, t);
            for (int q : area.m_combinedPositions) {
                if (q >= 0 && static_cast<std::size_t>(q) < combined) price += ZonePrice(table, ASCombinedZoneRow(areas, regions, std::size_t(q)), t);
            }
            if (area.m_regionPosition >= 0 && static_cast<std::size_t>(area.m_regionPosition) < regions)
                price += ZonePrice(table, areas + static_cast<std::size_t>(area.m_regionPosition), t);
            m_asZonePrice[a][t] = price;
        }
    }

    // Thermal, then hydro, then pumped-storage units: the awards of their
    // offers and the price of their load area.
    std::size_t offer = 0;
    auto units = [&](auto& vector, int kind) {
        for (std::size_t i = 0; i < vector.size() && i < m_units[static_cast<std::size_t>(kind)].size(); ++i, ++offer) {
            const int a = vector[i].LoadAreaIndex;
            const std::vector<float>* prices =
                a >= 0 && static_cast<std::size_t>(a) < areas ? &m_asZonePrice[static_cast<std::size_t>(a)] : nullptr;
            const std::vector<ASOffer>* offers = offer < d.m_asResources.size() ? &d.m_asResources[offer].m_offers : nullptr;
            AssignUnit(m_units[static_cast<std::size_t>(kind)][i], offers, prices, types);
        }
    };
    units(d.TGenV, kUnitThermal);
    offer = d.TGenV.size();
    units(d.HydroGenV, kUnitHydro);
    offer = d.TGenV.size() + d.HydroGenV.size();
    units(d.PSGenV, kUnitPumpedStorage);
    return 0;
}
