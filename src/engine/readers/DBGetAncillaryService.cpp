// Ancillary-service data: the offers of thermal, hydro and pumped-storage
// units, the requirement settings of load areas, regions and combined
// areas/regions, and the hourly shape adders of those requirements.
#include "common/Log.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/LoadFileReader.h"
#include "engine/dbaccess/RstASBidInfo.h"
#include "engine/readers/ReaderSkip.h"

namespace {

// Builds the offer tables in two steps: first every unit gets a default offer for each of the n
// services, then the table's rows overwrite single offers. Units of the three kinds share one
// numbering, thermal first, then hydro, then pumped storage. With 10 thermal and 4 hydro units,
// resource 12 is hydro unit 2 and resource 14 is pumped-storage unit 0. The unit lists and key
// indexes must therefore be loaded before this runs.
int ReadASBidInfo(DBReader& reader, TQData* data) {
    const int n = data->TQControl.m_asTypeCount;
    const int thermal = static_cast<int>(data->TGenV.size());
    const int hydro = static_cast<int>(data->HydroGenV.size());
    const int ps = static_cast<int>(data->PSGenV.size());
    std::vector<ASResource> resources(static_cast<std::size_t>(thermal + hydro + ps));
    for (int r = 0; r < thermal + hydro + ps; ++r) {
        float amount = 0.0f;
        // A thermal unit offers its total capacity by default, while hydro and pumped storage
        // offer only their contributing share: a maximum of 200 with a contribution of 0.5 gives
        // 100.
        if (r < thermal)
            amount = data->TGenV[r].TotalCap;
        else if (r < thermal + hydro)
            amount = data->HydroGenV[r - thermal].MaxCap * data->HydroGenV[r - thermal].ReserveContribution;
        else
            amount = data->PSGenV[r - thermal - hydro].MaxCap * data->PSGenV[r - thermal - hydro].ReserveContribution;
        ASOffer offer;
        offer.m_available = true;
        offer.m_price = 0.0f;
        offer.m_amount = amount;
        offer.m_column = 0;  // the dispatch members start at zero
        resources[r].m_offers.assign(static_cast<std::size_t>(n), offer);
    }
    // All three tables start out equal. The move comes last because it empties the local vector.
    data->m_asResources = resources;
    data->m_asResourcesPeak = resources;
    data->m_asResourcesOffPeak = std::move(resources);

    RstASBidInfo rs(reader.Database());
    if (!OpenRecordsetReported(rs)) return 1;
    // An empty table is no failure: the default offers set above stay in force and the load goes
    // on.
    if (rs.IsEOF()) {
        rs.Close();
        LogWarning("Empty ancillary service bid information table.");
        return 0;
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        int resource = -1;
        if (rs.m_GeneratorType == kGenThermal)
            resource = LookupKeyIndex(rs.m_GeneratorKey, data->m_minThermalKey, data->m_maxThermalKey, data->m_thermalKeyIndex);
        else if (rs.m_GeneratorType == kGenHydro) {
            resource = LookupKeyIndex(rs.m_GeneratorKey, data->m_minHydroKey, data->m_maxHydroKey, data->m_hydroKeyIndex);
            // The offset is added only to a found position. A miss of -1 plus 10 thermal units
            // would give 9, the last thermal unit, and the row would change the wrong offers.
            if (resource >= 0) resource += thermal;
        } else if (rs.m_GeneratorType == kGenPumpedStorage) {
            resource = LookupKeyIndex(rs.m_GeneratorKey, data->m_minPSKey, data->m_maxPSKey, data->m_psKeyIndex);
            if (resource >= 0) resource += thermal + hydro;
        }
        // Rows of other generator types and of units that are not loaded are passed over without a
        // log line.
        if (resource < 0) continue;
        int k = -1;
        // The list of modelled services counts types from 0 and the table from 1, so ASType 3
        // matches the entry holding 2. k is the place in that list, which is also the offer's
        // column, and a type that is not listed leaves it at -1.
        for (int p = 0; p < n; ++p)
            if (data->TQControl.m_asTypes[p] + 1 == rs.m_ASType) k = p;
        if (k < 0) continue;
        auto apply = [&](std::vector<ASResource>& table) {
            ASOffer& offer = table[resource].m_offers[k];
            offer.m_available = rs.m_Available;
            offer.m_amount = rs.m_BidAmount;
            offer.m_price = rs.m_BidPrice;
        };
        // A peak row reaches only the peak table, while an off-peak row also fills the general
        // one. If several rows name the same unit, service and period, the last one read stays.
        if (rs.m_PeakHour) {
            apply(data->m_asResourcesPeak);
        } else {
            apply(data->m_asResourcesOffPeak);
            apply(data->m_asResources);
        }
    }
    rs.Close();
    LogInfo("Data extraction on ancillary service bid information successful.");
    return 0;
}

// Clears the zone tables and settings, then reads the requirements in three passes, one per zone
// type, each with its own ID range and index. Services are stored by table type minus one, in six
// fixed slots, and not by the n modelled services that size the zone tables.
void ReadAreaRegionAS(DBReader& reader, TQData* data) {
    const std::size_t rows = data->LoadAreaV.size() + data->RegionV.size() + data->CombinedAreaRegionV.size() + 1;
    const auto n = static_cast<std::size_t>(data->TQControl.m_asTypeCount);
    data->m_asZones.assign(rows, std::vector<ASZoneService>(n));
    data->m_asZonesPeak = data->m_asZones;
    data->m_asZonesOffPeak = data->m_asZones;
    // The cast to the base class limits the reset to the ancillary-service settings; the element's
    // ID, name and other members are kept.
    for (LoadArea& a : data->LoadAreaV) static_cast<ASAreaSettings&>(a) = ASAreaSettings{};
    for (Region& r : data->RegionV) static_cast<ASAreaSettings&>(r) = ASAreaSettings{};
    for (CombinedAreaRegion& c : data->CombinedAreaRegionV) static_cast<ASAreaSettings&>(c) = ASAreaSettings{};
    // The zone's own inputs, by element position of each zone kind.
    auto zone = [&](int type, int element) -> ASAreaSettings* {
        // Gives null for a position outside the list, including the -1 of an unknown ID, so the
        // caller needs a single test for both.
        auto at = [&](auto& list) -> ASAreaSettings* {
            return element >= 0 && element < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(element)] : nullptr;
        };
        return type == 1 ? at(data->LoadAreaV) : type == 2 ? at(data->RegionV) : at(data->CombinedAreaRegionV);
    };

    struct Pass {
        int m_type;
        int m_min, m_max;
        const std::vector<int>* m_index;
    };
    const Pass passes[] = {
        {1, data->m_minLoadAreaID, data->m_maxLoadAreaID, &data->m_loadAreaIndex},
        {2, data->m_minRegionID, data->m_maxRegionID, &data->m_regionIndex},
        {3, data->m_minCombinedAreaRegionID, data->m_maxCombinedAreaRegionID, &data->m_combinedAreaRegionIndex}};
    for (const Pass& pass : passes) {
        EngineRecordset rs(reader.Database());
        rs.Open("SELECT * FROM AreaRegionAS WHERE Type = " + std::to_string(pass.m_type) + " ORDER BY ID, ASType");
        // The row number restarts with each pass and also counts skipped rows, because it advances
        // in the loop header. A logged number is thus the place within that pass's sorted result.
        for (int row = 1; !rs.IsEOF(); rs.MoveNext(), ++row) {
            const int id = static_cast<int>(rs.GetLong("ID"));
            const int element = LookupKeyIndex(id, pass.m_min, pass.m_max, *pass.m_index);
            ASAreaSettings* settings = zone(pass.m_type, element);
            if (!settings) continue;  // no element of the pass has the ID
            const int asType = static_cast<int>(rs.GetLong("ASType"));
            if (asType < 1 || asType > 6) {
                LogSkippedRow("AreaRegionAS", row, "ASType", std::to_string(asType));
                continue;
            }
            // Types 1 and 2 mark downward service as required, 3 to 6 upward. The flag is set for
            // each accepted row, even one whose EnforceReserve is off.
            if (asType == 1 || asType == 2)
                data->m_asDownRequired = true;
            else
                data->m_asUpRequired = true;
            ASAreaSettings& s = *settings;
            const int j = asType - 1;
            auto single = [&](const char* c) { return static_cast<float>(rs.GetNumber(c)); };
            s.m_asEnforce[j] = rs.GetYesNo("EnforceReserve");
            s.m_asBaseLoadPercent[j] = single("BaseLoadPercent");
            s.m_asGenerationPercent[j] = single("GenerationPercent");
            s.m_asMWReserve[j] = single("MWReserve");
            s.m_asLargestOnLineUnit[j] = rs.GetYesNo("LargestOnLineUnit");
            s.m_asCapMultiplier[j] = single("CapMultiplier");
            s.m_asShapeAdderFlag[j] = rs.GetYesNo("ShapeAdderFlag");
            s.m_asShapeAdderMultiplier[j] = single("ShapeAdderMultiplier");
            s.m_asShapeAdderID[j] = static_cast<std::int32_t>(rs.GetLong("ShapeAdderID"));
        }
        rs.Close();
    }
    LogInfo("Data extraction on ancillary service requirement 2 successful.");
}

// Gives each zone slot that uses a shape adder its hourly values. It reads the enforce flags,
// adder flags and shape IDs that ReadAreaRegionAS stored, so it has to run after it.
int ReadASShapeAdders(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    rs.Open("SELECT ID, ShapeName, ShapeFile FROM AreaRegionReserveShape ORDER BY ID");
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string file = rs.GetFieldValue("ShapeFile").AsText();
        const int id = static_cast<int>(rs.GetLong("ID"));
        std::vector<ASAreaSettings*> zones;
        for (LoadArea& a : data->LoadAreaV) zones.push_back(&a);
        for (Region& r : data->RegionV) zones.push_back(&r);
        for (CombinedAreaRegion& c : data->CombinedAreaRegionV) zones.push_back(&c);
        for (ASAreaSettings* zone : zones) {
            ASAreaSettings& s = *zone;
            for (int j = 0; j < 6; ++j) {
                if (!s.m_asEnforce[j] || !s.m_asShapeAdderFlag[j] || s.m_asShapeAdderID[j] < 0) continue;
                // Sizes the array before the ID is compared, so a slot whose shape ID matches no
                // row still ends up with zeros for a leap year's 366 x 24 = 8784 hours, provided
                // the shape table has at least one row.
                s.m_asShape[j].resize(8784, 0.0f);
                if (s.m_asShapeAdderID[j] != id) continue;
                s.m_asShapeFile[j] = file;
                // The file is read anew for each slot that names this ID, and the first failed
                // read ends the whole load with 1.
                if (!ReadShapeFileYear(*data, file, s.m_asShape[j].data(),
                                       " Table AreaRegionReserveShape, column ShapeFile of ID " + std::to_string(id) + ".")) {
                    rs.Close();
                    return 1;
                }
            }
        }
    }
    rs.Close();
    return 0;
}

}  // namespace

// The offers come first and a failure there stops the load before any zone setting is reset. The
// settings must precede the shapes, which are chosen by them.
int DBReader::GetAncillaryService(TQData* data) {
    if (ReadASBidInfo(*this, data) != 0) return 1;
    ReadAreaRegionAS(*this, data);
    return ReadASShapeAdders(*this, data);
}
