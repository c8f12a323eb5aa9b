// Date-keyed overrides of the generating units (Temporal_Data rows of the
// eight unit kinds).
#include <string_view>
#include <unordered_map>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/TemporalDataRoll.h"
#include "engine/readers/UnitNameLookup.h"

namespace {

// Fills the dated override series of the generating units and then rolls them to the start year of
// the run. Each database row is resolved in three steps: its type text gives a kind, its name
// gives a unit of that kind, and its attribute keyword gives one of that unit's series. A series
// is either one that belongs to the kind alone or one of the base series the kind accepts. Rows
// that fail a step are skipped and never fail the load. The units must already be loaded, because
// rows find them by name.
struct KindWords {
    const char* m_type;
    int m_kind;
};
// These words must agree with the Type list in the query below. A kind added only here has no rows
// selected, and one added only to the query has its rows skipped. Kind values must not be 0, which
// the row loop uses for no match.
constexpr KindWords kKinds[] = {{"THERMAL", kGenThermal},
                                {"HYDRO", kGenHydro},
                                {"PUMPED_STORAGE", kGenPumpedStorage},
                                {"HOURLY_RESOURCE", kGenHourlyResource},
                                {"ENERGY_STORAGE", kGenEnergyStorage},
                                {"CAES", kGenCAES},
                                {"DISPATCH_LOAD_PHEV", kGenDispatchLoad},
                                {"VIRTUAL_BIDS", kGenVirtualBid}};

// The position of a keyword in kGeneratorSeriesKeywords is also its position in a unit's m_series,
// so the order of that table matters. The comparison is case-sensitive.
int BaseSeries(std::string_view keyword) {
    for (int i = 0; i < kGeneratorSeriesCount; ++i)
        if (keyword == kGeneratorSeriesKeywords[i]) return i;
    return -1;
}

// Both ends belong to the range, so it covers the 18 positions between kRedispatchPrice (17) and
// kReserveContribution (36).
bool IsServiceSeries(int s) { return s >= 18 && s <= 35; }
// These positions, like the range above, are tied to the order of kGeneratorSeriesKeywords and
// must change with it.
constexpr int kCapacityDeration = 0, kRedispatchPrice = 17, kReserveContribution = 36, kReserveDistribution = 37;

// The base series a keyword fills for a kind, or -1 when the kind does not
// accept it there.
int AcceptedBaseSeries(int kind, std::string_view keyword) {
    const int s = BaseSeries(keyword);
    if (s < 0) return -1;
    // Tested before the switch so that the kinds that end in the default case accept this series
    // too.
    if (s == kReserveDistribution) return s;
    switch (kind) {
        // Thermal units take positions 0 to 16 and 18 to 35. Position 17, for example, passes
        // neither test and gives -1.
        case kGenThermal: return (s <= 16 || IsServiceSeries(s)) ? s : -1;
        case kGenHydro: return (s == kCapacityDeration || IsServiceSeries(s) || s == kReserveContribution) ? s : -1;
        case kGenPumpedStorage: return IsServiceSeries(s) ? s : -1;
        case kGenHourlyResource: return s == kCapacityDeration ? s : -1;
        case kGenEnergyStorage: return s == kRedispatchPrice ? s : -1;
        default: return -1;
    }
}

// The kind's own series a keyword fills, or nullptr.
TemporalDataSeries* KindSeries(TQData& data, int kind, int index, std::string_view keyword) {
    if (kind == kGenDispatchLoad && keyword == "DAILY_ENERGY_REQME") return &data.PHEVLoadV[index].m_dailyEnergyReqmeSeries;
    if (kind == kGenCAES && keyword == "MAXPUMP_PRICE") return &data.CAESV[index].m_maxPumpPriceSeries;
    if (kind == kGenVirtualBid) {
        // Capacity and price of a block sit side by side: INCCAP3 goes to slot 6 and INCPRICE3 to
        // slot 7. The ten blocks use slots 0 to 19.
        for (int b = 0; b < 10; ++b) {
            if (keyword == "INCCAP" + std::to_string(b)) return &data.VirtualBidV[index].m_bidBlockSeries[2 * b];
            if (keyword == "INCPRICE" + std::to_string(b)) return &data.VirtualBidV[index].m_bidBlockSeries[2 * b + 1];
        }
    }
    return nullptr;
}

// Applies the same acceptance test as the row loop, so the base series that rows can fill for this
// kind are the ones rolled.
void RollUnit(Generator& unit, int kind, int year) {
    for (int s = 0; s < kGeneratorSeriesCount; ++s)
        if (s == kReserveDistribution || AcceptedBaseSeries(kind, kGeneratorSeriesKeywords[s]) == s)
            RollTemporalDataToYear(unit.m_series[s], year);
}

}  // namespace

int DBReader::GetGeneratorTemporalData(TQData* data) {
    EngineRecordset rs(Database());
    // The sort puts the rows of one unit, attribute and parameter in date and hour order. Since
    // rows are appended as they come, the series keep that order.
    rs.Open("SELECT Name, Date, Hour, Value, Attribute, AttParameter, Type FROM Temporal_Data WHERE ((Type = 'THERMAL') "
            "OR (Type = 'HYDRO') OR (Type = 'PUMPED_STORAGE') OR (Type = 'HOURLY_RESOURCE') OR (Type = "
            "'ENERGY_STORAGE') OR (Type = 'CAES') OR (Type = 'DISPATCH_LOAD_PHEV') OR (Type = 'VIRTUAL_BIDS')) "
            "ORDER BY Attribute COLLATE NOCASE, AttParameter COLLATE NOCASE, Name COLLATE NOCASE, Date, Hour");
    if (rs.IsEOF()) {
        rs.Close();
        return 0;
    }
    // Per kind: name -> first unit of that name.
    std::unordered_map<int, std::unordered_map<std::string, int>> byName;
    for (const KindWords& k : kKinds) {
        // One name map per kind lets units of different kinds share a name. Within a kind, emplace
        // leaves an existing entry alone, so rows for a repeated name go to the first unit.
        auto& names = byName[k.m_kind];
        const int n = UnitCountOfKind(*data, k.m_kind);
        for (int i = 0; i < n; ++i) names.emplace(UnitOfKind(*data, k.m_kind, i)->GeneratorName, i);
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string name = rs.GetFieldValue("Name").AsText();
        const std::string attribute = rs.GetFieldValue("Attribute").AsText();
        const std::string type = rs.GetFieldValue("Type").AsText();
        const std::string parameter = rs.GetFieldValue("AttParameter").AsText();
        int kind = 0;
        for (const KindWords& k : kKinds)
            if (type == k.m_type) kind = k.m_kind;
        if (kind == 0) continue;
        const auto& names = byName[kind];
        const auto found = names.find(name);
        if (found == names.end()) continue;
        const int index = found->second;
        Generator& unit = *UnitOfKind(*data, kind, index);
        // Set before the attribute is checked, so a unit whose rows all have unknown keywords
        // still goes through the rolling pass.
        unit.HasTemporalData = true;

        const TemporalDataItem item = MakeTemporalDataItem(rs.GetDateOrInvalid("Date"),
                                                           static_cast<int>(rs.GetLong("Hour")),
                                                           rs.GetNumber("Value"), parameter);
        // The kind's own keywords are tried first, and the base series only when none of them
        // matches.
        TemporalDataSeries* series = KindSeries(*data, kind, index, attribute);
        if (series == nullptr) {
            const int s = AcceptedBaseSeries(kind, attribute);
            if (s >= 0) series = &unit.m_series[s];
        }
        if (series == nullptr) {
            const std::string line = "The Attribute can not be found in Temporal_Data table: " + attribute;
            if (kind == kGenVirtualBid)
                LogInfo(line);
            else
                LogQuiet(line);
            continue;
        }
        series->push_back(item);
    }
    rs.Close();

    // Rolling waits until all rows are in, so that each series is complete when it is rolled, and
    // rolled once.
    const int year = data->TQControl.m_startDate.GetYear();
    for (const KindWords& k : kKinds) {
        const int n = UnitCountOfKind(*data, k.m_kind);
        for (int i = 0; i < n; ++i) {
            Generator& unit = *UnitOfKind(*data, k.m_kind, i);
            if (!unit.HasTemporalData) continue;
            RollUnit(unit, k.m_kind, year);
            // RollUnit covers m_series only. The series of a single kind live in that kind's own
            // array, under the same index i.
            if (k.m_kind == kGenDispatchLoad) RollTemporalDataToYear(data->PHEVLoadV[i].m_dailyEnergyReqmeSeries, year);
            if (k.m_kind == kGenCAES) RollTemporalDataToYear(data->CAESV[i].m_maxPumpPriceSeries, year);
            if (k.m_kind == kGenVirtualBid)
                for (TemporalDataSeries& s : data->VirtualBidV[i].m_bidBlockSeries) RollTemporalDataToYear(s, year);
        }
    }
    return 0;
}
