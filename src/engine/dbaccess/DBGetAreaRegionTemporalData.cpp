// Temporal_Data rows of types "AREA", "REGION" and "COMBINED": each row goes
// to the series of its keyword in the named load area, region or combined
// area/region. Database errors reach the caller.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/TemporalDataRoll.h"

namespace {

// Position of the first element of each name (names compare exactly).
template <typename Element, typename NameOf>
std::unordered_map<std::string, size_t> FirstByName(const std::vector<Element>& elements, NameOf nameOf) {
    // emplace leaves an existing entry alone, so the names A, B, A give A position 0 and B
    // position 1. The map holds positions into the vector, which must keep its order and size
    // while the map is in use.
    std::unordered_map<std::string, size_t> byName;
    for (size_t i = 0; i < elements.size(); ++i) byName.emplace(nameOf(elements[i]), i);
    return byName;
}

// Series shared by the three kinds.
template <typename Element>
TemporalDataSeries* CommonSeries(Element& element, std::string_view keyword) {
    // The keyword must match exactly. Whatever is not one of these two goes to
    // FindASRequirementSeries, and its result is passed on as it is, nullptr included.
    if (keyword == "RESERVE_PROFILE") return &element.m_reserveProfileSeries;
    if (keyword == "SPIN_RESERVE_PERCENT_PROFILE") return &element.m_spinReservePercentProfileSeries;
    return FindASRequirementSeries(element.m_asRequirementSeries, keyword);
}

// The area's own keywords are tried first, then the shared ones. The pointer leads into the area
// itself, so it must be used before LoadAreaV changes size.
TemporalDataSeries* SeriesOf(LoadArea& area, std::string_view keyword) {
    if (keyword == "AREA_LOAD_ADDER") return &area.m_areaLoadAdderSeries;
    if (keyword == "AREA_LOAD_MULTIPLIER") return &area.m_areaLoadMultiplierSeries;
    return CommonSeries(area, keyword);
}

TemporalDataSeries* SeriesOf(Region& region, std::string_view keyword) {
    if (keyword == "WIND_COEFFICIENT_FACTOR") return &region.m_windCoefficientFactorSeries;
    if (keyword == "SOLAR_COEFFICIENT_FACTOR") return &region.m_solarCoefficientFactorSeries;
    return CommonSeries(region, keyword);
}

// A combined group has no keywords of its own; this overload exists so that FileRow can call
// SeriesOf for all three kinds.
TemporalDataSeries* SeriesOf(CombinedAreaRegion& group, std::string_view keyword) {
    return CommonSeries(group, keyword);
}

// The requirement series are nested two deep, a group of series for each service, hence the double
// loop. Regions and combined groups share this step.
void RollCommon(TemporalDataSeries& reserve, TemporalDataSeries& spin, ASRequirementSeries& as, int year) {
    RollTemporalDataToYear(reserve, year);
    RollTemporalDataToYear(spin, year);
    for (auto& service : as)
        for (TemporalDataSeries& series : service) RollTemporalDataToYear(series, year);
}

// Marks `element` and appends the item to the series of `attribute`; an
// attribute its kind does not have is logged and the item dropped.
template <typename Element>
void FileRow(Element& element, const std::string& attribute, const TemporalDataItem& item) {
    // The mark is set before the attribute is looked up, so an element whose rows all carry
    // unknown attributes is still visited by the rolling loops at the end of
    // GetAreaRegionTemporalData.
    element.m_hasTemporalData = true;
    TemporalDataSeries* series = SeriesOf(element, attribute);
    if (!series) {
        LogQuiet("The Attribute can not be found in Temporal_Data table: " + attribute);
        return;
    }
    series->push_back(item);
}

}  // namespace

// Works in two passes: first each row is filed by type, name and attribute, then the filled series
// are rolled to the study's start year. The areas, regions, combined groups and the start date in
// TQControl must be loaded before this runs, because rows for names not yet present are dropped.
int DBReader::GetAreaRegionTemporalData(TQData* data) {
    EngineRecordset rowSet(*m_database);
    // Items are appended as they arrive, so this sort order is what puts each series in order of
    // date and hour. Without it the order within a series would be left to the database.
    rowSet.Open(std::string("SELECT Name, Date, Hour, Value, Attribute, Type ") + "FROM Temporal_Data " +
                "Where (Type = 'AREA' OR Type = 'COMBINED' OR Type = 'REGION')" + "Order By Attribute, Name, Date, Hour");
    if (rowSet.IsEOF()) return 0;

    // The three maps are built once, so a row costs one hash lookup instead of a scan over all
    // elements.
    const auto areaByName = FirstByName(data->LoadAreaV, [](const LoadArea& a) { return a.m_loadAreaName; });
    const auto regionByName = FirstByName(data->RegionV, [](const Region& r) { return r.m_regionName; });
    const auto groupByName =
        FirstByName(data->CombinedAreaRegionV, [](const CombinedAreaRegion& g) { return g.m_name; });

    for (; !rowSet.IsEOF(); rowSet.MoveNext()) {
        const std::string name = rowSet.GetFieldValue("Name").AsText();
        const std::string attribute = rowSet.GetFieldValue("Attribute").AsText();
        const int hour = static_cast<int>(rowSet.GetLong("Hour"));
        const double value = rowSet.GetNumber("Value");
        const std::string type = rowSet.GetFieldValue("Type").AsText();
        const OleDateTime date = rowSet.GetDateOrInvalid("Date");

        // The type and the name are compared exactly. A name that is not loaded costs just its own
        // row: it is logged and the load goes on.
        if (type == "AREA") {
            const auto found = areaByName.find(name);
            if (found == areaByName.end()) {
                LogQuiet("The area in Temporal_Data table can not be found : " + name);
                continue;
            }
            FileRow(data->LoadAreaV[found->second], attribute, MakeTemporalDataItem(date, hour, value));
        } else if (type == "REGION") {
            const auto found = regionByName.find(name);
            if (found == regionByName.end()) {
                LogQuiet("The region in Temporal_Data table can not be found : " + name);
                continue;
            }
            FileRow(data->RegionV[found->second], attribute, MakeTemporalDataItem(date, hour, value));
        } else if (type == "COMBINED") {
            const auto found = groupByName.find(name);
            if (found == groupByName.end()) {
                LogQuiet("The combined areas and regions in Temporal_Data table can not be found : " + name);
                continue;
            }
            FileRow(data->CombinedAreaRegionV[found->second], attribute, MakeTemporalDataItem(date, hour, value));
        }
    }
    rowSet.Close();

    // Rolling waits until the last row is filed, so that RollTemporalDataToYear gets complete
    // series. Elements that received no row are skipped.
    const int year = data->TQControl.m_startDate.GetYear();
    for (LoadArea& area : data->LoadAreaV) {
        if (!area.m_hasTemporalData) continue;
        RollTemporalDataToYear(area.m_reserveProfileSeries, year);
        RollTemporalDataToYear(area.m_spinReservePercentProfileSeries, year);
        RollTemporalDataToYear(area.m_areaLoadAdderSeries, year);
        RollTemporalDataToYear(area.m_areaLoadMultiplierSeries, year);
        for (auto& service : area.m_asRequirementSeries)
            for (TemporalDataSeries& series : service) RollTemporalDataToYear(series, year);
    }
    for (Region& region : data->RegionV) {
        if (!region.m_hasTemporalData) continue;
        RollCommon(region.m_reserveProfileSeries, region.m_spinReservePercentProfileSeries,
                   region.m_asRequirementSeries, year);
        // These two series exist for regions alone, so RollCommon does not cover them.
        RollTemporalDataToYear(region.m_windCoefficientFactorSeries, year);
        RollTemporalDataToYear(region.m_solarCoefficientFactorSeries, year);
    }
    for (CombinedAreaRegion& group : data->CombinedAreaRegionV) {
        if (!group.m_hasTemporalData) continue;
        RollCommon(group.m_reserveProfileSeries, group.m_spinReservePercentProfileSeries, group.m_asRequirementSeries,
                   year);
    }
    return 0;
}
