// Generation distribution (a unit's output spread over buses and load areas)
// and generation reserve distribution (a unit's reserve counted in regions or
// load areas).
#include <cstdlib>
#include <sstream>
#include <unordered_map>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/readers/UnitNameLookup.h"

namespace {

// The order in which both readers below walk the unit kinds. It also fixes the order in which
// exempt units are recorded.
constexpr int kLoadOrder[] = {kGenThermal, kGenHydro, kGenPumpedStorage, kGenHourlyResource,
                              kGenEnergyStorage, kGenDispatchLoad, kGenCAES, kGenVirtualBid};

// Maps each name to its position in the list. emplace keeps the first position, so a repeated name
// always leads to its first holder.
std::unordered_map<std::string, int> NameIndex(const std::vector<std::string>& names) {
    std::unordered_map<std::string, int> index;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) index.emplace(names[i], i);
    return index;
}

// Must keep the order of LoadAreaV, because positions in this list are used directly as load area
// indices. RegionNames does the same for RegionV.
std::vector<std::string> LoadAreaNames(const TQData& data) {
    std::vector<std::string> names;
    for (const LoadArea& a : data.LoadAreaV) names.push_back(a.m_loadAreaName);
    return names;
}

std::vector<std::string> RegionNames(const TQData& data) {
    std::vector<std::string> names;
    for (const Region& r : data.RegionV) names.push_back(r.m_regionName);
    return names;
}

// The match is exact, including case and blanks. Returns -1 for an unknown name, which the callers
// test for.
int Find(const std::unordered_map<std::string, int>& index, const std::string& name) {
    const auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

}  // namespace

namespace {

// A sum of shares as the error lines show it ("1.2").
std::string SumText(float sum) {
    // Stream output drops trailing zeros, so the sum reads 1.2 where std::to_string would give
    // 1.200000.
    std::ostringstream text;
    text << sum;
    return text.str();
}

}  // namespace

// Works in two passes: the rows are first attached to their units with the percentages as read,
// then each unit's shares are scaled to add up to 1. Rows that cannot be placed are skipped, and
// bad percentages are only logged, so the method returns 0 in every case.
int DBReader::GetGenerationDistribution(TQData* data) {
    EngineRecordset rs(Database());
    rs.Open("SELECT GeneratorName, Type, Name, Percentage FROM GenerationDistribution ORDER BY rowid");
    if (rs.IsEOF()) {
        rs.Close();
        return 0;
    }
    // Set as soon as the table has a row, even if every row is skipped later.
    data->m_hasGenerationDistribution = 1;
    const UnitNameLookup units(*data);
    const auto areaIndex = NameIndex(LoadAreaNames(*data));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const UnitRef ref = units.Find(rs.GetFieldValue("GeneratorName").AsText(), false);
        Generator* unit = units.Unit(ref);
        // A row for an unknown generator is dropped without a message, unlike in the reserve
        // reader below.
        if (unit == nullptr) continue;
        GenerationDistributionItem entry;
        entry.Type = rs.GetFieldValue("Type").AsText();
        const std::string name = rs.GetFieldValue("Name").AsText();
        if (entry.Type == "BUS") {
            // atoi gives 0 for text that does not start with a number, so such a name is looked
            // up, and logged if missing, as bus 0.
            const int busID = std::atoi(name.c_str());
            const int bus = LookupKeyIndex(busID, data->m_minBusID, data->m_maxBusID, data->m_busIndex);
            if (bus < 0 || bus >= static_cast<int>(data->BusV.size())) {
                LogQuiet("In GenerationDistribution table, bus ID can not be found: " + std::to_string(busID));
                continue;
            }
            entry.BusID = busID;
            // Being named in a distribution has a side effect on the bus: its price is monitored
            // from here on.
            data->BusV[bus].m_priceMonitored = 1;
        } else if (entry.Type == "AREA") {
            entry.AreaIndex = Find(areaIndex, name);
            if (entry.AreaIndex < 0) {
                LogQuiet("In GenerationDistribution table, load area can not be found: " + name);
                continue;
            }
        }
        entry.Share = static_cast<float>(rs.GetNumber("Percentage"));
        unit->GenerationDistribution.push_back(std::move(entry));
    }
    rs.Close();

    for (int kind : kLoadOrder) {
        // Virtual bids are left out of the scaling, so any shares attached to them would stay as
        // read.
        if (kind == kGenVirtualBid) continue;
        const int n = UnitCountOfKind(*data, kind);
        for (int i = 0; i < n; ++i) {
            Generator& unit = *UnitOfKind(*data, kind, i);
            if (unit.GenerationDistribution.empty()) continue;
            float sum = 0.0f;
            // The sum covers only the rows that were kept, so the remaining shares grow to fill
            // the place of a skipped one. Shares of 60 and 40 become 0.6 and 0.4; if the second
            // row was skipped, the first becomes 1.
            for (const auto& e : unit.GenerationDistribution) sum += e.Share;
            // Guards the division. With a sum of zero or below, the error is logged and the shares
            // stay unscaled.
            if (sum > 0.0f) {
                for (auto& e : unit.GenerationDistribution) e.Share /= sum;
            } else {
                LogError("Generator " + unit.GeneratorName + "'s generation distribution percentage is wrong. Table "
                         "GenerationDistribution, column Percentage: the rows of GeneratorName '" + unit.GeneratorName +
                         "' add up to " + SumText(sum) + ", not above 0.");
            }
        }
    }
    return 0;
}

// Attaches the reserve rows to their units, then goes through the units kind by kind to check each
// list, add the remainder for the unit's own area or region and expand the result. Percentages are
// fractions here: they are not scaled, and their sum has to lie between 0 and 1. Data problems are
// logged and do not change the return value of 0.
int DBReader::GetGenerationReserveDistribution(TQData* data) {
    EngineRecordset rs(Database());
    rs.Open("SELECT GeneratorName, Type, Name, Percentage, IfExempt FROM GenerationReserveDistribution ORDER BY rowid");
    const UnitNameLookup units(*data);
    const auto areaIndex = NameIndex(LoadAreaNames(*data));
    const auto regionIndex = NameIndex(RegionNames(*data));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string generatorName = rs.GetFieldValue("GeneratorName").AsText();
        // Resolves the generator name with the second argument of Find set to true, where the
        // generation distribution passes false.
        Generator* unit = units.Unit(units.Find(generatorName, true));
        if (unit == nullptr) {
            LogQuiet("In GenerationReserveDistribution table, generator can not be found: " + generatorName);
            continue;
        }
        ReserveDistributionEntry entry;
        entry.Type = rs.GetFieldValue("Type").AsText();
        entry.Name = rs.GetFieldValue("Name").AsText();
        if (entry.Type == "REGION") {
            entry.RegionIndex = Find(regionIndex, entry.Name);
            if (entry.RegionIndex < 0) {
                LogQuiet("In GenerationReserveDistribution table, region can not be found: " + entry.Name);
                continue;
            }
        } else if (entry.Type == "AREA") {
            entry.AreaIndex = Find(areaIndex, entry.Name);
            if (entry.AreaIndex < 0) {
                LogQuiet("In GenerationReserveDistribution table, load area can not be found: " + entry.Name);
                continue;
            }
        }
        entry.Percentage = static_cast<float>(rs.GetNumber("Percentage"));
        entry.IfExempt = rs.GetYesNo("IfExempt");
        unit->ReserveDistribution.push_back(std::move(entry));
    }
    rs.Close();

    const int areaCount = static_cast<int>(data->LoadAreaV.size());
    const int regionCount = static_cast<int>(data->RegionV.size());
    for (int kind : kLoadOrder) {
        const int n = UnitCountOfKind(*data, kind);
        for (int i = 0; i < n; ++i) {
            Generator& unit = *UnitOfKind(*data, kind, i);
            auto& list = unit.ReserveDistribution;
            if (list.empty()) continue;
            // The first row of a unit decides the type and the exempt flag for its whole list.
            // Rows are read in rowid order, so the order in the table matters. The type is a copy
            // because the list is replaced further down.
            const std::string listType = list.front().Type;
            const bool areaList = listType == "AREA";
            const bool flag = list.front().IfExempt;
            // Takes the name from the load area or region the index points to, and falls back to
            // the entry's own text when the index is out of range.
            auto entryName = [&](const ReserveDistributionEntry& e) -> std::string {
                if (areaList) return e.AreaIndex >= 0 && e.AreaIndex < areaCount ? data->LoadAreaV[e.AreaIndex].m_loadAreaName : e.Name;
                return e.RegionIndex >= 0 && e.RegionIndex < regionCount ? data->RegionV[e.RegionIndex].m_regionName : e.Name;
            };
            auto logEntry = [&](const std::string& name, float share) {
                std::ostringstream line;
                line << "Generator " << unit.GeneratorName << " " << listType << " Reserve Distribution for " << name
                     << " Percentage " << share << " Exempt Flag " << (flag ? 1 : 0);
                LogQuiet(line.str());
            };
            float sum = 0.0f;
            // The entries of the list's type, the completing one to come first;
            // an entry of the other IfExempt flag stays although it does not
            // count in the sum.
            std::vector<ReserveDistributionEntry> kept;
            // Collects into a separate list, so the unit's own list stays as read if the sum check
            // below fails.
            for (const ReserveDistributionEntry& e : list) {
                if (e.Type != listType) {
                    LogError("Generator " + unit.GeneratorName + "'s reserve capacity distribution type is wrong. Table "
                             "GenerationReserveDistribution, column Type: a row of GeneratorName '" + unit.GeneratorName +
                             "' has '" + e.Type + "' where its first row has '" + listType + "'.");
                    continue;
                }
                kept.push_back(e);
                if (e.IfExempt != flag) {
                    LogError("Generator " + unit.GeneratorName + "'s reserve capacity distribution IfExempt is wrong. "
                             "Table GenerationReserveDistribution, column IfExempt: the rows of GeneratorName '" +
                             unit.GeneratorName + "' differ.");
                    continue;
                }
                logEntry(entryName(e), e.Percentage);
                sum += e.Percentage;
            }
            // On a bad sum the unit keeps its original rows: it gets no remainder entry, is not
            // expanded and is not recorded as exempt.
            if (sum < 0.0f || sum > 1.0f) {
                LogError("Generator " + unit.GeneratorName + "'s reserve capacity distribution percentage is wrong. "
                         "Table GenerationReserveDistribution, column Percentage: the rows of GeneratorName '" +
                         unit.GeneratorName + "' add up to " + SumText(sum) + ", outside 0 to 1.");
                continue;
            }
            // The unit's own load area and region take the remainder.
            int ownArea = -1, ownRegion = -1;
            // With the bus type filter off, the area and region come from the unit itself.
            // Otherwise they are found through its bus: bus to load area, then load area to
            // region. If a step fails, the indices not yet found stay -1.
            if (data->TQControl.m_noBusTypeFilter == 1) {
                ownArea = unit.LoadAreaIndex;
                ownRegion = unit.RegionIndex;
            } else {
                const int bus = LookupKeyIndex(unit.BusID, data->m_minBusID, data->m_maxBusID, data->m_busIndex);
                if (bus >= 0 && bus < static_cast<int>(data->BusV.size())) ownArea = data->BusV[bus].m_loadArea;
                if (ownArea >= 0 && ownArea < areaCount) ownRegion = data->LoadAreaV[ownArea].m_regionPosition;
            }
            ReserveDistributionEntry own;
            own.Type = listType;
            own.RegionIndex = ownRegion;
            own.AreaIndex = ownArea;
            // Rows of 0.25 and 0.35 leave 0.4 for the unit's own area or region. A sum of exactly
            // 1 still adds an entry, with a share of 0.
            own.Percentage = 1.0f - sum;
            own.IfExempt = flag;
            own.Name = entryName(own);
            logEntry(own.Name, own.Percentage);
            // An entry of the other type has no region or load area of the
            // list's kind and is dropped.
            kept.insert(kept.begin(), own);
            list = std::move(kept);
            // The expansion has to stand before the flag in this condition. With the two swapped,
            // units that are not exempt would never be expanded.
            if (unit.ExpandReserveDistribution(data->RegionV) && flag) {
                // The index is a position within its kind, so it identifies a unit only together
                // with the type stored at the same place in the second vector.
                data->m_exemptUnitIndexes.push_back(i);
                data->m_exemptUnitTypes.push_back(kind);
                ++data->m_numExemptUnits;
            }
        }
        // The step below runs once, right after the pass over the hydro units, because it reads
        // the lists that pass has just completed.
        if (kind != kGenHydro) continue;
        // Hydro units without scheduling regions whose reserve spans several
        // regions take those regions, weighted by their reserve shares.
        for (HydroUnit& unit : data->HydroGenV) {
            // Scheduling regions a unit already has are left alone; only units with none are
            // filled in.
            if (unit.ReserveDistribution.empty() || unit.m_schedRegionCount > 0) continue;
            const bool areaList = unit.ReserveDistribution.front().Type == "AREA";
            std::vector<char> touched(regionCount, 0);
            std::vector<float> total(regionCount, 0.0f);
            for (const ReserveDistributionEntry& e : unit.ReserveDistribution) {
                int region = e.RegionIndex;
                // Area entries are converted to the region of their load area, so several areas of
                // one region add up in the same total.
                if (areaList) region = e.AreaIndex >= 0 && e.AreaIndex < areaCount ? data->LoadAreaV[e.AreaIndex].m_regionPosition : -1;
                if (region < 0 || region >= regionCount) continue;
                // Kept apart from the total, so a region reached only by zero shares still counts
                // as touched.
                touched[region] = 1;
                total[region] += e.Percentage;
            }
            int touchedCount = 0;
            float grand = 0.0f;
            for (int r = 0; r < regionCount; ++r) {
                touchedCount += touched[r];
                grand += total[r];
            }
            // A unit with all its reserve in one region gets no scheduling regions. The second
            // test keeps the division below away from a total near zero.
            if (touchedCount <= 1 || grand <= 1e-6f) continue;
            for (int r = 0; r < regionCount; ++r) {
                if (!touched[r]) continue;
                // Dividing by the total makes the weights relative: totals of 0.6 and 0.2 become
                // 0.75 and 0.25.
                const float share = total[r] / grand;
                // Regions with a negligible share are dropped here although they counted as
                // touched above, so a unit can end up with a single scheduling region.
                if (share <= 1e-6f) continue;
                unit.m_schedRegion.push_back(r);
                unit.m_schedRegionWeight.push_back(share);
                // The count has to grow together with the two vectors, since it is what the check
                // at the top of this loop tests.
                ++unit.m_schedRegionCount;
            }
        }
    }
    return 0;
}
