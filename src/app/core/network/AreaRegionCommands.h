// What the region, load area and combined area/region editors write. Names
// and values are bound; each returns the message to show ("" on success) or
// throws DbError from the data layer. The callers' transaction level (the
// editor's) holds the writes.
#pragma once

#include <exception>
#include <functional>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;
class TwoListModel;
struct ListRow;

// Region list ---------------------------------------------------------------

// Adds a region with the list's defaults; the name is trimmed. Messages:
// "Region Name already exists, please choose another one.". An empty name
// adds nothing and returns "".
std::string AddRegion(tq::db::Connection& db, std::string_view name);
// "Are you sure you want to delete Region '<name>'?"
std::string DeleteRegionQuestion(std::string_view name);
// Its areas get RegionID 0; the Region row, its AreaRegionAS rows of Type 2
// and its Temporal_Data rows of type REGION go.
void DeleteRegion(tq::db::Connection& db, long long regionId);

// Region editor ---------------------------------------------------------------

// The name check of OK: trims the text; "Please input a region name.",
// "Region name should be less than 24 charactors.", "Region Name already
// exists, please choose another one."; an unchanged name writes nothing; a
// new one renames the region and its REGION Temporal_Data rows.
std::string UpdateRegionName(tq::db::Connection& db, long long regionId, std::string_view activeName,
                             std::string_view text);
// The region's external flags as the editor shows them: whether it is an
// external system, and whether its losses are modelled (always ticked for a
// study-system region).
struct RegionFlags {
    bool external = false;
    bool lossModeled = true;
};
RegionFlags ReadRegionFlags(tq::db::Connection& db, long long regionId);
void WriteRegionFlags(tq::db::Connection& db, long long regionId, const RegionFlags& flags);
// Left: areas of other regions (region "None" when theirs does not exist);
// right: the region's areas. Both in name order. An error of the left list
// is thrown; one of the right list goes to assignedFailed when given (the
// left list then stays filled).
void FillRegionAreaLists(tq::db::Connection& db, long long regionId, TwoListModel& lists,
                         const std::function<void(const std::exception&)>& assignedFailed = {});
// Which LoadArea column a membership editor writes.
enum class AreaMembership { Region, ReserveGroup };
// Writes the column from the lists, in one transaction level: right rows
// join the owner, left rows that belonged to it leave it (0).
void SaveAreaMembership(tq::db::Connection& db, AreaMembership column, long long ownerId, const TwoListModel& lists);
// Writes LoadArea.RegionID from the lists.
void SaveRegionAreas(tq::db::Connection& db, long long regionId, const TwoListModel& lists);

// Load area editor --------------------------------------------------------------

// Values the editor shows before any area (and on a case without areas).
struct AreaDefaults {
    double baseLoadPercent = 100.0;
    double reservePercent = 10.0;
    double mwReserve = 0.0;
    double variation = 0.0;
    double percentile = 0.5;
    double lossFraction = 0.0;
};

// "Are you sure you want to delete the simulation year?" + line break + ...
std::string DeleteAreaYearQuestion();
// Deletes the area's LoadAreaLoad row of the year and the file
// "Load_<area>_<year>.dat" of the case folder when present.
void DeleteAreaYear(tq::db::Connection& db, const std::string& caseFolder, long long areaId,
                    std::string_view areaName, int year);
std::string DeleteAreaQuestion();
// Deletes the area with its yearly load rows, ownership, load patterns,
// deration rows and AREA Temporal_Data. Its buses and units keep their
// LoadAreaID; its AreaRegionAS and combined-definition rows and its yearly
// load files stay. Its own text files ("<area>*.txt" in the case folder) go,
// except files a longer area name claims and the case's fixed files.
// Returns the files deleted.
std::vector<std::string> DeleteArea(tq::db::Connection& db, const std::string& caseFolder, long long areaId,
                                    std::string_view areaName);

// Combined areas and regions ------------------------------------------------------

// Its definition rows and COMBINED Temporal_Data rows go; its AreaRegionAS
// rows of Type 3 stay.
void DeleteCombinedAreaRegion(tq::db::Connection& db, long long combinedId);
// Adds one with the list's defaults; "Combined Areas and Regions Name already
// exists, please choose another one." for a name in use.
std::string AddCombinedAreaRegion(tq::db::Connection& db, std::string_view name);
// The editor's name check: an unchanged name passes first; then "Please
// input a combined area region name.", "Combined area region name should be
// less than 24 charactors.", "Combined area region Name already exists,
// please choose another one."; a new name moves its COMBINED rows along.
std::string UpdateCombinedName(tq::db::Connection& db, long long combinedId, std::string_view activeName,
                               std::string_view text);
// The assigned list of the combined editor: rows whose sub is "Area" or
// "Region". "<" and "<<" beside the areas (or regions) move only that kind.
void MoveFirstSelectedMemberBack(std::vector<ListRow>& assigned, std::vector<ListRow>& target, const std::string& kind);
void MoveAllMembersBack(std::vector<ListRow>& assigned, std::vector<ListRow>& target, const std::string& kind);

// The combined editor's three lists: areas of study-system regions not yet
// assigned (sub: the area's region), the assigned members (sub "Area" or
// "Region"; a member whose area or region is gone is not listed), study-system
// regions not yet assigned (sub "Region").
struct CombinedLists {
    std::vector<ListRow> areas;
    std::vector<ListRow> assigned;
    std::vector<ListRow> regions;
    std::map<long long, std::string> areaRegion;  // region name of every area whose region exists
    std::map<long long, bool> regionExternal;     // ExternalSys of every region
};
// failed(fill, error): 0 the members, 1 the free areas, 2 the free regions;
// without it an error ends the filling.
CombinedLists FillCombinedLists(tq::db::Connection& db, long long combinedId,
                                const std::function<void(int, const std::exception&)>& failed = {});
// ">" beside the areas: the first selected area joins the assigned list,
// unless its region is assigned ("This area's region is alreaded added!").
// ">>": every area, visited from the last; one whose region is assigned
// stays ("<area>'s region is alreaded added!"). Both boxes are titled
// "Confirm" with Cancel, Try Again and Continue; the answer is not used.
void AddCombinedAreas(CombinedLists& lists, bool all, Prompt& prompt);
// ">" / ">>" beside the regions: a region whose areas are assigned asks,
// once per click, "There are areas in the same region. Are you sure you want
// to delete those areas?"; Yes takes those areas out and adds the region, No
// ends the click (regions added before it stay).
void AddCombinedRegions(CombinedLists& lists, bool all, Prompt& prompt);
// Rewrites the definition rows from the assigned list (Type 1 region, 2
// area), in one transaction level.
void SaveCombinedMembers(tq::db::Connection& db, long long combinedId, const std::vector<ListRow>& assigned);

// The load area editor's Monte Carlo and loss boxes (percentile as shown,
// loss in percent).
struct AreaExtras {
    double variation = 0.0;
    double percentile = 0.5;
    double lossPercent = 0.0;
};
AreaExtras ReadAreaExtras(tq::db::Connection& db, long long areaId);
// "" or the message: "Invalid Variation for Load!", "Invalid Percentile!",
// "Invalid Loss Percentage!".
std::string CheckAreaExtras(const AreaExtras& extras);
void WriteAreaExtras(tq::db::Connection& db, long long areaId, const AreaExtras& extras);
// The years of the area's load files, ascending.
std::vector<int> AreaYears(tq::db::Connection& db, long long areaId);

// Reserve groups: add with the editor's defaults ("Group Name already
// exists, please choose another one."), delete releasing its areas.
std::string AddReserveGroup(tq::db::Connection& db, std::string_view name);
std::string DeleteGroupQuestion();
void DeleteReserveGroup(tq::db::Connection& db, long long groupId);

}  // namespace tq::app
