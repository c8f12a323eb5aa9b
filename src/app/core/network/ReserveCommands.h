// Commands shared by the reserve editors (load area, region, combined
// area/region, reserve sharing group): the largest-unit MW proposal, the
// shape-adder profile to open, the definition texts, and the reserve group
// editor's lookups and membership save.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class TwoListModel;

// The outcome of a "MW" command: the box text to set (empty: leave the box)
// and the message box to show.
struct AutoMWResult {
    std::string mwText;
    std::string message;
    std::string title;
};
// Largest PSSEMaxCap of the units of one area.
AutoMWResult AutoMWForArea(tq::db::Connection& db, long long loadAreaId);
// Largest PSSEMaxCap of the units of the named areas (the assigned list of
// the region or group editor); an empty list queries nothing.
AutoMWResult AutoMWForAreas(tq::db::Connection& db, const std::vector<std::string>& areaNames);

// The hourly adder profile a shape "Edit" opens: nothing for no selection or
// "None"; throws std::runtime_error naming a shape no longer in
// AreaRegionReserveShape.
struct ShapeToEdit {
    std::string shapeName;
    std::string id;
    std::string file;  // full path in the case folder
};
std::optional<ShapeToEdit> FindShapeToEdit(tq::db::Connection& db, const std::string& caseFolder,
                                           std::string_view selectedShape);

enum class ReserveForm { LoadArea, LoadAreaMonteCarlo, Region, CombinedAreaRegion, Group };
// The "?" box of a form: title and text.
std::pair<std::string, std::string> ReserveDefinition(ReserveForm form);

// Reserve sharing groups -------------------------------------------------------

// GroupID of the named group; 0 for an empty name (no query) or no match.
long long GetGroupID(tq::db::Connection& db, std::string_view name);
// What "Edit" shows: percentages as the boxes show them (100 x fraction).
struct GroupFields {
    long long groupId = 0;
    std::string name;
    double reservePercent = 0.0;
    double baseLoadPercent = 0.0;
    double mwReserve = 0.0;
    bool enforceReserve = false;
};
// nullopt with the message "Please select a group to edit!" (title "Group not
// selected") for an empty name, or when the group is gone.
std::optional<GroupFields> LoadGroup(tq::db::Connection& db, std::string_view name, std::string* message);
// Left: the region's areas outside the group; right: the group's areas.
// Sub-item: the group the area belongs to, or "None".
void FillGroupAreaLists(tq::db::Connection& db, long long regionId, long long groupId, TwoListModel& lists);
// Writes LoadArea.ReserveGroupID from the lists: every area of the group, in
// any region, leaves it; the right rows join it.
void SaveGroupAreas(tq::db::Connection& db, long long groupId, const TwoListModel& lists);

// The requirement columns every reserve editor shows, percentages as the
// boxes show them (100 x the stored fraction).
enum class ReserveTable { LoadArea, Region, CombinedAreaRegion, Group };
struct ReserveFields {
    bool enforceReserve = false;
    double baseLoadPercent = 100.0;
    double reservePercent = 10.0;
    double mwReserve = 0.0;
    double spinPercent = 100.0;  // not kept for groups
};
ReserveFields ReadReserveFields(tq::db::Connection& db, ReserveTable table, long long id);
// The group editor's OK: the base load and reserve percent boxes must hold
// numbers from 0 to 100; "" when they do, else the message naming the box.
// The MW box is not checked (a text that is no number counts 0).
std::string CheckReservePercents(const std::string& baseLoad, const std::string& reserve);
void WriteReserveFields(tq::db::Connection& db, ReserveTable table, long long id, const ReserveFields& fields);

// Number text as the editors show a Single: shortest form, no trailing zeros.
std::string FormatSingle(double value);

}  // namespace tq::app
