/*
 * Decides whether a unit is in service on a date and turns its reserve distribution entries into
 * load areas with parallel shares. ExpandReserveDistribution takes area lists as given and splits
 * regions evenly; DistributeReserveByLoad weights region lists by the load of one hour. Both build
 * the new shares aside and replace the unit's only when there is something to store, so a false
 * return leaves the previous ones in place.
 */
#include "engine/elements/Generator.h"

#include <algorithm>

#include "common/CalendarDate.h"
#include "engine/elements/LoadArea.h"
#include "engine/elements/Region.h"

bool Generator::IsInServiceOn(const CalendarDate& date) const {
    const OleDateTime day = date.ToOleDateTime();
    return !TemporalDateEarlier(day, CommissionDate) && !TemporalDateEarlier(RetirementDate, day);
}

void Generator::UpdateInService(const CalendarDate& date) { InService = IsInServiceOn(date); }

namespace {

// Area shares in the order of first appearance.
class AreaShares {
public:
    // An area reached more than once, say through two regions that share it, gets one entry with
    // the sum: 40 and 20 become 60.
    void Add(std::int32_t area, float share) {
        for (std::size_t k = 0; k < m_areas.size(); ++k) {
            if (m_areas[k] == area) {
                m_shares[k] += share;
                return;
            }
        }
        m_areas.push_back(area);
        m_shares.push_back(share);
    }
    // Moves the lists out, so it must be the last use of this object.
    bool StoreInto(Generator& unit) {
        if (m_areas.empty()) return false;
        unit.ReserveAreaIndexes = std::move(m_areas);
        unit.ReserveAreaShares = std::move(m_shares);
        unit.ReserveAreaCount = static_cast<std::int32_t>(unit.ReserveAreaIndexes.size());
        return true;
    }

private:
    std::vector<std::int32_t> m_areas;
    std::vector<float> m_shares;
};

// The load areas of the entry's region, or none for a position that names no region.
const std::vector<int>* RegionAreas(const std::vector<Region>& regions, int region, int& count) {
    count = 0;
    // A null result comes with count 0, so the callers' loops never dereference it.
    if (region < 0 || region >= static_cast<int>(regions.size())) return nullptr;
    const Region& r = regions[static_cast<std::size_t>(region)];
    // The smaller count keeps the callers' index within the positions actually held.
    count = std::min<int>(r.m_areaCount, static_cast<int>(r.m_areaPositions.size()));
    return &r.m_areaPositions;
}

// The first entry's Type decides for the whole list, which must not be empty.
bool IsAreaList(const std::vector<ReserveDistributionEntry>& list) { return list.front().Type == "AREA"; }

}  // namespace

bool Generator::ExpandReserveDistribution(const std::vector<Region>& regions) {
    if (ReserveDistribution.empty()) return false;
    AreaShares shares;
    if (IsAreaList(ReserveDistribution)) {
        for (const ReserveDistributionEntry& e : ReserveDistribution)
            if (e.AreaIndex >= 0) shares.Add(e.AreaIndex, e.Percentage);
        return shares.StoreInto(*this);
    }
    for (const ReserveDistributionEntry& e : ReserveDistribution) {
        int count = 0;
        const std::vector<int>* members = RegionAreas(regions, e.RegionIndex, count);
        // A region's percentage is split evenly: 60 over three areas adds 20 to each.
        for (int k = 0; k < count; ++k) shares.Add((*members)[k], e.Percentage / static_cast<float>(count));
    }
    return shares.StoreInto(*this);
}

bool Generator::DistributeReserveByLoad(const std::vector<Region>& regions, const std::vector<LoadArea>& areas,
                                        int hourIndex) {
    if (ReserveDistribution.empty() || IsAreaList(ReserveDistribution)) return false;
    auto loadOf = [&](int area) -> float {
        if (area < 0 || area >= static_cast<int>(areas.size())) return 0.0f;
        const std::vector<float>& hourly = areas[static_cast<std::size_t>(area)].m_hourlyLoad;
        return hourIndex >= 0 && hourIndex < static_cast<int>(hourly.size()) ? hourly[static_cast<std::size_t>(hourIndex)]
                                                                           : 0.0f;
    };
    AreaShares shares;
    for (const ReserveDistributionEntry& e : ReserveDistribution) {
        int count = 0;
        const std::vector<int>* members = RegionAreas(regions, e.RegionIndex, count);
        double total = 0.0;
        for (int k = 0; k < count; ++k) total += loadOf((*members)[k]);
        // A region with no areas is skipped before the load test, which would otherwise end the
        // whole calculation.
        if (count == 0) continue;
        // No load in the region this hour: the shares cannot be weighted; keep the last ones.
        if (total <= 1e-6) return false;
        for (int k = 0; k < count; ++k) {
            const int area = (*members)[k];
            // With a Percentage of 60 and loads of 100 and 200, the areas get 20 and 40.
            shares.Add(area, static_cast<float>(e.Percentage * loadOf(area) / total));
        }
    }
    return shares.StoreInto(*this);
}
