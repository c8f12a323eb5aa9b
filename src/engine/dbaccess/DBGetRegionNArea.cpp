// Regions, load areas, their load files and combined areas/regions; then the
// load patterns, reserve shapes and Temporal_Data of these elements.
#include <memory>
#include <string>
#include <vector>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "common/CaseFiles.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/RstCombinedAreaRegion.h"
#include "engine/dbaccess/RstCombinedAreaRegionDefinition.h"
#include "engine/dbaccess/RstLoadArea.h"
#include "engine/dbaccess/RstLoadAreaLoad.h"
#include "engine/dbaccess/RstRegion.h"
#include "engine/dbaccess/ReaderSupport.h"

namespace {

// The reserve columns that the region, load-area and combined tables share.
template <class Row>
void FillReserveSettings(const Row& row, ReserveSettings& settings) {
    settings.m_commitmentReserve = row.m_CommitmentReserve;
    settings.m_baseLoadPercent = row.m_BaseLoadPercent;
    settings.m_generationPercent = row.m_GenerationPercent;
    settings.m_mwReserve = row.m_MWReserve;
    settings.m_spinPortion = row.m_SpinPortion;
    // Derived here rather than read: a base load percent of 0.8 and a commitment reserve of 0.5
    // give a factor of 0.4.
    settings.m_reserveFactor = row.m_BaseLoadPercent * row.m_CommitmentReserve;
    settings.m_largestOnLineUnit = row.m_LargestOnLineUnit;
    settings.m_capMultiplier = row.m_CapMultiplier;
    settings.m_enforceReserve = row.m_EnforceReserve;
    settings.m_ifApplyUC = row.m_IfApplyUC;
    settings.m_ifApplyED = row.m_IfApplyED;
    settings.m_shapeAdderID = row.m_ShapeAdderID;
    settings.m_shapeAdderMultiplier = row.m_ShapeAdderMultiplier;
    settings.m_shapeAdderFlag = row.m_ShapeAdderFlag;
}

void FillRegion(const RstRegion& row, Region& region) {
    region.m_regionID = row.m_RegionID;
    region.m_regionName = row.m_RegionName;
    // Region, LoadArea and CombinedAreaRegion are each passed as ReserveSettings, so a reserve
    // column added to FillReserveSettings must exist in all three recordsets.
    FillReserveSettings(row, region);
    region.m_externalSys = row.m_ExternalSys;
    region.m_extLossModeled = row.m_ExtLossModeled;
}

void FillLoadArea(const RstLoadArea& row, LoadArea& area) {
    area.m_loadAreaID = row.m_LoadAreaID;
    area.m_loadAreaName = row.m_LoadAreaName;
    area.m_regionID = row.m_RegionID;
    FillReserveSettings(row, area);
    area.m_mcVariation = row.m_MCVariation;
    area.m_mcPercentile = row.m_MCPercentile;
    area.m_mcDistribution = row.m_MCDistribution;
    area.m_costLB = row.m_Cost_LB;
    area.m_costUB = row.m_Cost_UB;
    // At least one block is kept: 0 or -3 becomes 1, while 5 stays 5.
    area.m_costBlocks = row.m_Cost_Blocks < 1 ? 1 : row.m_Cost_Blocks;
    area.m_baseLoadMW = row.m_BaseLoadMW;
    area.m_loadProfileScalar = row.m_LoadProfileScalar;
    area.m_lossPercentage = row.m_LossPercentage;
}

void FillCombined(const RstCombinedAreaRegion& row, CombinedAreaRegion& group) {
    group.m_combinedAreaRegionID = row.m_CombinedAreaRegionID;
    group.m_name = row.m_Name;
    FillReserveSettings(row, group);
}

// Checks that every study year's load file of every internal load area opens;
// one error line per missing file. Returns 0 when all open, else 1.
int CheckLoadFiles(const TQData& data) {
    // The result is set to 1 and never reset, so the loop goes on after a failure and one run
    // reports the problems of all areas and years.
    int result = 0;
    const std::string& caseFolder = data.TQControl.m_caseFolder;
    for (const LoadArea& area : data.LoadAreaV) {
        // Areas of external regions need no load files. The region position can be used unchecked
        // because GetRegionNArea drops areas whose region is unknown.
        if (data.RegionV[static_cast<size_t>(area.m_regionPosition)].m_externalSys) continue;
        // The list has one name per study year, in year order; a year without a LoadAreaLoad row
        // holds an empty name.
        for (const std::string& fileName : area.m_loadFiles) {
            std::string fullPath;
            std::string error;
            const bool inside = ResolveCaseFile(caseFolder, fileName, fullPath, error);
            if (fullPath.empty()) {
                LogError("Can't find Loadfile for Area: " + fullPath + " Table LoadAreaLoad, column LoadFile of area '" +
                         area.m_loadAreaName + "' names no file.");
                result = 1;
            }
            // A name that ResolveCaseFile rejects is reported with its error text and is not
            // opened.
            if (!inside) {
                LogError(error + " Table LoadAreaLoad, column LoadFile of area '" + area.m_loadAreaName + "'.");
                result = 1;
                continue;
            }
            // The file is opened only to test that it can be; nothing is read from it here.
            CaseTextFile file;
            if (!file.Open(fullPath)) {
                // The wording depends on whether ".dat" occurs anywhere in the full path; both
                // cases count as a failure.
                if (fullPath.find(".dat") != std::string::npos)
                    LogError("Can't open file: " + fullPath);
                else
                    LogError("Can't open load file for area: " + area.m_loadAreaName + ". Table LoadAreaLoad, column "
                             "LoadFile of area '" + area.m_loadAreaName + "': '" + fileName + "'.");
                result = 1;
            }
        }
    }
    return result;
}

}  // namespace

// Builds the explanation for the error raised when no load file row falls in the study years. It
// does not look at LoadAreaLoad itself, so the text holds only if the caller has already found
// that table empty for these years.
std::string DBReader::AreasWithoutLoadFiles(int startYear, int endYear) {
    // The load areas of internal regions need a load file for each study year
    // (those of external regions none); the first of them is named.
    EngineRecordset areas(*m_database);
    areas.Open("SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName FROM LoadArea INNER JOIN Region ON "
               "LoadArea.RegionID = Region.RegionID WHERE Region.ExternalSys = 0 ORDER BY LoadArea.LoadAreaID");
    if (areas.IsEOF()) return "Table LoadArea has no load area of an internal region.";
    const int count = GetRecordCount(areas);
    // A study within one year reads "the year 2025", a longer one "the years 2025 to 2027".
    const std::string years = startYear == endYear ? "the year " + std::to_string(startYear)
                                                   : "the years " + std::to_string(startYear) + " to " +
                                                         std::to_string(endYear);
    // The first area is named and the others are only counted. With three internal areas the text
    // names the lowest LoadAreaID and adds "nor for the 2 other load areas of internal regions";
    // with one area that part is dropped.
    return "Table LoadAreaLoad has no row of " + years + " for load area LoadAreaID " +
           std::to_string(areas.GetLong("LoadAreaID")) + " '" + areas.GetFieldValue("LoadAreaName").AsText() + "'" +
           (count > 1 ? " nor for the " + std::to_string(count - 1) + " other load areas of internal regions" : "") + ".";
}

// The order of steps matters: areas look up their region, load file rows look up their area, and
// combined groups need both indexes and the area lists of the regions. An empty region, area or
// load file table ends the call with 1, as does a failed open.
int DBReader::GetRegionNArea(TQData* data) {
    TQControl& control = data->TQControl;
    const int startYear = control.m_startDate.GetYear();
    const int endYear = control.m_endDate.GetYear();

    RstRegion regionSet(*m_database);
    RstLoadArea areaSet(*m_database);
    RstLoadAreaLoad areaLoadSet(*m_database);

    regionSet.m_strSort = "RegionID";
    if (!OpenRecordsetReported(regionSet)) return 1;
    if (GetRecordCount(regionSet) == 0) {
        LogError("Region table empty. Table Region has no row.");
        return 1;
    }
    areaSet.m_strSort = "LoadAreaID";
    if (!OpenRecordsetReported(areaSet)) return 1;
    if (GetRecordCount(areaSet) == 0) {
        LogError("LoadArea table empty. Table LoadArea has no row.");
        return 1;
    }
    CheckWholeColumn(Database(), "LoadAreaLoad", "Year");
    CheckWholeColumn(Database(), "LoadAreaLoad", "LoadAreaID");
    // Both end years are included. All three recordsets are opened and checked before RegionV is
    // cleared, so the failures up to this point leave the earlier regions and areas in place.
    areaLoadSet.m_strFilter = "Year >= " + std::to_string(startYear) + " AND Year <= " + std::to_string(endYear);
    areaLoadSet.m_strSort = "LoadAreaID,Year";
    if (!OpenRecordsetReported(areaLoadSet)) return 1;
    if (GetRecordCount(areaLoadSet) == 0) {
        LogError("No load files were found for the speciffied simulation years. " +
                 AreasWithoutLoadFiles(startYear, endYear));
        return 1;
    }

    // Regions, in RegionID order.
    data->RegionV.clear();
    // Holds the IDs in the same order as the vector being filled, so a place in this list is also
    // the place of the element; it is reused for the load areas.
    std::vector<int> keys;
    for (; !regionSet.IsEOF(); regionSet.MoveNext()) {
        Region region;
        FillRegion(regionSet, region);
        keys.push_back(region.m_regionID);
        data->RegionV.push_back(std::move(region));
    }
    regionSet.Close();
    data->m_regionCount = static_cast<int>(data->RegionV.size());
    BuildReportedKeyIndex("Region", "RegionID", keys, data->m_minRegionID, data->m_maxRegionID,
                          data->m_regionIndex);

    // Load areas, in LoadAreaID order; an area whose region is not loaded is
    // left out.
    const int lookAheadHours = control.m_lookAheadDays * 24 + 48;
    data->LoadAreaV.clear();
    keys.clear();
    for (; !areaSet.IsEOF(); areaSet.MoveNext()) {
        LoadArea area;
        FillLoadArea(areaSet, area);
        area.m_regionPosition =
            LookupKeyIndex(area.m_regionID, data->m_minRegionID, data->m_maxRegionID, data->m_regionIndex);
        if (area.m_regionPosition < 0) {
            LogWarning("LoadArea: load area " + std::to_string(area.m_loadAreaID) + " (" + area.m_loadAreaName +
                       ") names an unknown RegionID " + std::to_string(area.m_regionID) + "; the row is skipped.");
            // Skipping before the key is stored keeps keys and LoadAreaV in step; otherwise each
            // later area would be indexed one place too far.
            continue;
        }
        area.m_lookAheadValues.assign(static_cast<size_t>(lookAheadHours > 0 ? lookAheadHours : 0), 0.0f);
        keys.push_back(area.m_loadAreaID);
        data->LoadAreaV.push_back(std::move(area));
    }
    areaSet.Close();
    data->m_loadAreaCount = static_cast<int>(data->LoadAreaV.size());
    BuildReportedKeyIndex("LoadArea", "LoadAreaID", keys, data->m_minLoadAreaID, data->m_maxLoadAreaID,
                          data->m_loadAreaIndex);

    // Region membership, in LoadAreaV order.
    for (Region& region : data->RegionV) {
        region.m_areaCount = 0;
        // The list is sized for all load areas, but only the first m_areaCount places are filled.
        // The remaining zeros look like a valid position, so readers must stop at m_areaCount.
        region.m_areaPositions.assign(static_cast<size_t>(data->m_loadAreaCount), 0);
    }
    for (int a = 0; a < data->m_loadAreaCount; ++a) {
        Region& region = data->RegionV[static_cast<size_t>(data->LoadAreaV[static_cast<size_t>(a)].m_regionPosition)];
        // The old count is the slot to write and is then raised. If areas 0 and 2 belong to this
        // region, its list starts 0, 2 and the count ends at 2.
        region.m_areaPositions[static_cast<size_t>(region.m_areaCount++)] = a;
    }

    // Load file names of each study year; a later row of an area and year
    // replaces an earlier one.
    data->m_numStudyYears = endYear - startYear + 1;
    for (LoadArea& area : data->LoadAreaV)
        area.m_loadFiles.assign(static_cast<size_t>(data->m_numStudyYears > 0 ? data->m_numStudyYears : 0),
                                std::string());
    for (; !areaLoadSet.IsEOF(); areaLoadSet.MoveNext()) {
        const int position = LookupKeyIndex(areaLoadSet.m_LoadAreaID, data->m_minLoadAreaID, data->m_maxLoadAreaID,
                                            data->m_loadAreaIndex);
        const int year = areaLoadSet.m_Year;
        if (position < 0) {
            LogWarning("LoadAreaLoad: the row of year " + std::to_string(year) + " names an unknown LoadAreaID " +
                       std::to_string(areaLoadSet.m_LoadAreaID) + "; the row is skipped.");
            continue;
        }
        // Guards the subscript below, which is valid only for years within the study.
        if (year < startYear || year > endYear) continue;
        // The year offset is the slot: with a start year of 2024, the file of 2025 goes to slot 1.
        data->LoadAreaV[static_cast<size_t>(position)].m_loadFiles[static_cast<size_t>(year - startYear)] =
            areaLoadSet.m_LoadFile;
    }
    areaLoadSet.Close();

    // A missing load file does not stop the loading. The result is kept and returned at the end,
    // so the steps below still run and can report their own problems.
    const int result = CheckLoadFiles(*data);

    data->m_internalLoadAreaCount = 0;
    // Counts the areas whose region is not external, the same areas whose files were checked
    // above.
    for (const LoadArea& area : data->LoadAreaV)
        if (!data->RegionV[static_cast<size_t>(area.m_regionPosition)].m_externalSys) ++data->m_internalLoadAreaCount;

    // The load patterns are read only for a Monte Carlo run with load uncertainty model 1.
    if (control.m_monteCarlo && control.m_loadUncertaintyModel == 1) {
        GetLoadAreaLoadPattern(data);
        GetLoadAreaLoadPatternProb(data);
    }
    // Has to follow the membership loop above, because it passes groups on to the areas through
    // m_areaPositions. A failure here ends the call at once, unlike a missing load file.
    if (GetCombinedAreaRegion(data) != 0) return 1;
    if (GetReserveShapes(data) > 0) return 1;
    GetAreaRegionTemporalData(data);

    LogInfo("Data extraction on region and area definition successful.");
    return result;
}

// Loads the groups and links them both ways: a group lists its members, and members list the
// groups they are in. The member lists are only appended to, so RegionV and LoadAreaV must be
// freshly built before each call or the links would be doubled.
int DBReader::GetCombinedAreaRegion(TQData* data) {
    data->CombinedAreaRegionV.clear();
    data->m_combinedAreaRegionCount = 0;

    RstCombinedAreaRegion groupSet(*m_database);
    RstCombinedAreaRegionDefinition definitionSet(*m_database);
    groupSet.m_strSort = "CombinedAreaRegionID";
    if (!OpenRecordsetReported(groupSet)) return 1;
    // Groups are optional, so an empty table is a success with a count of zero.
    if (GetRecordCount(groupSet) == 0) return 0;
    definitionSet.m_strSort = "CombinedAreaRegionID, Type, AreaOrRegionID";
    if (!OpenRecordsetReported(definitionSet)) return 1;
    // Without definition rows no group would have a member, so the groups are not loaded at all
    // and the count stays zero.
    if (GetRecordCount(definitionSet) == 0) return 0;

    std::vector<int> keys;
    for (; !groupSet.IsEOF(); groupSet.MoveNext()) {
        CombinedAreaRegion group;
        FillCombined(groupSet, group);
        keys.push_back(group.m_combinedAreaRegionID);
        data->CombinedAreaRegionV.push_back(std::move(group));
    }
    groupSet.Close();
    data->m_combinedAreaRegionCount = static_cast<int>(data->CombinedAreaRegionV.size());
    BuildReportedKeyIndex("CombinedAreaRegion", "CombinedAreaRegionID", keys, data->m_minCombinedAreaRegionID,
                          data->m_maxCombinedAreaRegionID, data->m_combinedAreaRegionIndex);

    const bool asModelled = data->TQControl.m_asEnabled;
    // The sort order brings the rows of one group together, with region members (type 1) ahead of
    // area members (type 2).
    for (; !definitionSet.IsEOF(); definitionSet.MoveNext()) {
        const int groupID = definitionSet.m_CombinedAreaRegionID;
        const int type = definitionSet.m_Type;
        const int memberID = definitionSet.m_AreaOrRegionID;
        // Only types 1 and 2 are handled; a row of another type is passed over without a message.
        if (type != 1 && type != 2) continue;
        const int g = LookupKeyIndex(groupID, data->m_minCombinedAreaRegionID, data->m_maxCombinedAreaRegionID,
                                     data->m_combinedAreaRegionIndex);
        if (g < 0) {
            LogWarning("CombinedAreaRegionDefinition: the row of type " + std::to_string(type) + " member " +
                       std::to_string(memberID) + " names an unknown CombinedAreaRegionID " +
                       std::to_string(groupID) + "; the row is skipped.");
            continue;
        }
        CombinedAreaRegion& group = data->CombinedAreaRegionV[static_cast<size_t>(g)];
        if (type == 1) {
            const int r = LookupKeyIndex(memberID, data->m_minRegionID, data->m_maxRegionID, data->m_regionIndex);
            if (r < 0) {
                LogWarning("CombinedAreaRegionDefinition: group " + std::to_string(groupID) +
                           " names an unknown RegionID " + std::to_string(memberID) + "; the row is skipped.");
                continue;
            }
            // One region member is enough to clear this, and area members never set it back.
            group.m_areasOnly = false;
            group.m_memberRegionPositions.push_back(r);
            ++group.m_memberRegionCount;
            Region& region = data->RegionV[static_cast<size_t>(r)];
            region.m_combinedPositions.push_back(g);
            // With m_asEnabled set, the group also reaches each area of the member region. If the
            // region holds areas 0 and 2, both get g in their own lists, while the group's
            // m_areaPositions stays unchanged.
            if (asModelled)
                for (int k = 0; k < region.m_areaCount; ++k)
                    data->LoadAreaV[static_cast<size_t>(region.m_areaPositions[static_cast<size_t>(k)])]
                        .m_combinedPositions.push_back(g);
        } else {
            const int a =
                LookupKeyIndex(memberID, data->m_minLoadAreaID, data->m_maxLoadAreaID, data->m_loadAreaIndex);
            if (a < 0) {
                LogWarning("CombinedAreaRegionDefinition: group " + std::to_string(groupID) +
                           " names an unknown LoadAreaID " + std::to_string(memberID) + "; the row is skipped.");
                continue;
            }
            group.m_areaPositions.push_back(a);
            ++group.m_areaCount;
            // An area named directly is linked to the group whether or not m_asEnabled is set.
            data->LoadAreaV[static_cast<size_t>(a)].m_combinedPositions.push_back(g);
        }
    }
    definitionSet.Close();
    return 0;
}
