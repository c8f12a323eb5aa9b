/*
 * Adds, renames, deletes and fills the lists for load areas, regions, combined area regions and
 * reserve groups of a case database. Functions that can refuse an edit return the message to show,
 * and an empty text means no objection. The list editors work in memory: a Fill function loads the
 * rows, Add and Move functions shift them between lists, and a Save function writes the result in
 * one transaction. Membership of an area lives in LoadArea itself, where 0 stands for no region or
 * group, while combined members are rows of their own. Deleting an area or one of its years also
 * removes files from the case folder, after the database rows are gone.
 */
#include "app/core/network/AreaRegionCommands.h"

#include "app/core/network/TwoListModel.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/TextCase.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace tq::app {

namespace {

std::string Trim(std::string_view s) { return std::string(TrimWhitespace(s)); }

std::string Lower(std::string_view s) { return ToLowerAscii(s); }

// Length is tested first, so a text shorter than the prefix fails. An empty prefix matches
// everything, which is why DeleteArea returns early on an empty name.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// Text files every case folder may hold that belong to no area.
const char* const kFixedCaseFiles[] = {
    "SimulationControl.txt", "TQStatus.txt",          "TQStatus_PostCont.txt",  "TQStatus_SingleHourPF.txt",
    "Tarvolen_Log.txt",      "ReferenceBuses.txt",    "Merge_Log.txt",          "ExportPSSELog.txt",
    "ImportPSSELog.txt",     "ImportPSLFLog.txt",     "Update_GenDistribution_Log.txt",
    "Update_TemporalData_Log.txt", "BatchSimulation.txt", "About.txt",
};

// Needed because an area name can be the start of one of these names: deleting an area called
// "Merge" would otherwise take Merge_Log.txt along.
bool IsFixedCaseFile(const std::string& name) {
    for (const char* f : kFixedCaseFiles)
        if (Lower(name) == Lower(f)) return true;
    return false;
}

// Deletes at most one file and reports its full path through removed, which may be null. Errors go
// into ec and are dropped, so a missing or locked file ends quietly without an entry in removed.
void RemoveCaseFile(const std::string& caseFolder, const std::string& name, std::vector<std::string>* removed) {
    // A plain file name only: never a path out of the case folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return;
    const fs::path p = fs::path(caseFolder) / name;
    std::error_code ec;
    // symlink_status looks at the entry itself, so a symbolic link or a folder of that name is not
    // a regular file and stays.
    if (fs::is_regular_file(fs::symlink_status(p, ec)) && fs::remove(p, ec) && removed) removed->push_back(p.string());
}

// Area "North" and year 2030 give Load_North_2030.dat.
std::string LoadFileName(std::string_view area, long long year) {
    return "Load_" + std::string(area) + "_" + std::to_string(year) + ".dat";
}

}  // namespace

namespace {

// The two tables whose rows carry a reserve requirement under a name the
// user chooses; only these fixed texts go into the SQL.
struct NamedTable {
    const char* table;
    const char* idColumn;
    const char* nameColumn;
    // Value of Temporal_Data.Type for rows of this table; RenameNamed uses it to rename only the
    // rows of the matching kind.
    const char* temporalType;
    // Message for a name taken by another row on rename. AddNamed gets its own message as a
    // parameter, since the combined table words it differently when adding.
    const char* exists;
    const char* empty;
    const char* tooLong;
    bool autoNumber;  // the identifier is an AutoNumber column
};

const NamedTable kRegionTable = {"Region", "RegionID", "RegionName", "REGION",
                                 "Region Name already exists, please choose another one.",
                                 "Please input a region name.", "Region name should be less than 24 charactors.", false};
const NamedTable kCombinedTable = {"CombinedAreaRegion", "CombinedAreaRegionID", "Name", "COMBINED",
                                   "Combined area region Name already exists, please choose another one.",
                                   "Please input a combined area region name.",
                                   "Combined area region name should be less than 24 charactors.", true};

// Inserts a row with default reserve values under the trimmed name. An empty name inserts nothing
// and also returns the empty text, so an empty result alone doesn't prove that a row was added.
// extraColumns and extraValues are pasted into the SQL, so each must start with a comma and both
// must list the same number of items.
std::string AddNamed(tq::db::Connection& db, const NamedTable& t, std::string_view name, const char* existsMessage,
                     const std::string& extraColumns, const std::string& extraValues) {
    const std::string n = Trim(name);
    if (n.empty()) return {};
    const std::string table = t.table, id = t.idColumn, col = t.nameColumn;
    if (db.Scalar("SELECT COUNT(*) FROM " + table + " WHERE " + col + " = ?1", {n}).AsInt64() > 0) return existsMessage;
    if (t.autoNumber) {
        // The table numbers the row: an identifier of a deleted row is never
        // given again (its service rows stay behind).
        db.Execute("INSERT INTO " + table + " (" + col + ", CommitmentReserve, BaseLoadPercent, SpinPortion" +
                       extraColumns + ") VALUES (?1, 0.1, 1.0, 1.0" + extraValues + ")",
                   {n});
        return {};
    }
    // One above the highest identifier in use: 1, 2 and 5 give 6, and an empty table gives 1. Gaps
    // are not filled, but the number of a deleted last row is given out again.
    const long long next = db.Scalar("SELECT COALESCE(MAX(" + id + "), 0) + 1 FROM " + table).AsInt64();
    db.Execute("INSERT INTO " + table + " (" + id + ", " + col + ", CommitmentReserve, BaseLoadPercent, SpinPortion" +
                   extraColumns + ") VALUES (?1, ?2, 0.1, 1.0, 1.0" + extraValues + ")",
               {next, n});
    return {};
}

// The name check of OK; unchangedFirst: an unchanged name passes before the
// emptiness and length checks (the combined editor's order).
std::string RenameNamed(tq::db::Connection& db, const NamedTable& t, long long id, std::string_view activeName,
                        std::string_view text, bool unchangedFirst) {
    const std::string name = Trim(text);
    if (unchangedFirst && name == activeName) return {};
    if (name.empty()) return t.empty;
    // Counts characters, not bytes: 24 pass and 25 are refused.
    if (CharacterCount(name) >= 25) return t.tooLong;
    // For regions this comes after the length check, so an unchanged name of 30 characters is
    // refused here, while the combined editor lets it pass above.
    if (name == activeName) return {};
    const std::string table = t.table, idc = t.idColumn, col = t.nameColumn;
    // The row's own identifier is left out, so only another row holding the name blocks the
    // rename.
    if (db.Scalar("SELECT COUNT(*) FROM " + table + " WHERE " + idc + " <> ?1 AND " + col + " = ?2", {id, name})
            .AsInt64() > 0)
        return t.exists;
    db.Execute("UPDATE " + table + " SET " + col + " = ?1 WHERE " + idc + " = ?2", {name, id});
    // Temporal_Data rows are found by their old name and type, not by identifier, so activeName
    // must be the name as stored before the edit; otherwise they keep the old one.
    db.Execute("UPDATE Temporal_Data SET Name = ?1 WHERE Name = ?2 AND Type = ?3",
               {name, std::string(activeName), std::string(t.temporalType)});
    return {};
}

}  // namespace

std::string AddRegion(tq::db::Connection& db, std::string_view name) {
    // ExternalSys starts at 0, so a new region counts as internal and is offered by
    // FillCombinedLists.
    return AddNamed(db, kRegionTable, name, kRegionTable.exists, ", ExternalSys", ", 0");
}

std::string AddCombinedAreaRegion(tq::db::Connection& db, std::string_view name) {
    return AddNamed(db, kCombinedTable, name, "Combined Areas and Regions Name already exists, please choose another one.",
                    "", "");
}

std::string UpdateCombinedName(tq::db::Connection& db, long long combinedId, std::string_view activeName,
                               std::string_view text) {
    return RenameNamed(db, kCombinedTable, combinedId, activeName, text, true);
}

// Moves at most one row: the first that is both selected and of the given kind ("Area" or
// "Region"). It goes to the end of target, unselected, and its sub still holds the kind.
void MoveFirstSelectedMemberBack(std::vector<ListRow>& assigned, std::vector<ListRow>& target, const std::string& kind) {
    for (auto it = assigned.begin(); it != assigned.end(); ++it)
        if (it->selected && it->sub == kind) {
            // Copied before the erase, which invalidates the iterator; the loop must end right
            // after it.
            ListRow row = *it;
            row.selected = false;
            assigned.erase(it);
            target.push_back(std::move(row));
            return;
        }
}

// Moves rows of the kind whether selected or not. Walking from the end keeps the positions still
// to visit valid after each erase, and it means that A, B, C arrive in target as C, B, A.
void MoveAllMembersBack(std::vector<ListRow>& assigned, std::vector<ListRow>& target, const std::string& kind) {
    for (std::size_t i = assigned.size(); i-- > 0;)
        if (assigned[i].sub == kind) {
            ListRow row = assigned[i];
            row.selected = false;
            assigned.erase(assigned.begin() + static_cast<std::ptrdiff_t>(i));
            target.push_back(std::move(row));
        }
}

std::string DeleteRegionQuestion(std::string_view name) {
    return "Are you sure you want to delete Region '" + std::string(name) + "'?";
}

void DeleteRegion(tq::db::Connection& db, long long regionId) {
    // Areas of the region are kept and set to 0, the value for no region, so they show up under
    // 'None' in FillRegionAreaLists.
    db.Execute("UPDATE LoadArea SET RegionID = 0 WHERE RegionID = ?1", {regionId});
    db.Execute("DELETE FROM Region WHERE RegionID = ?1", {regionId});
    // Type 2 marks a region in AreaRegionAS. CombinedAreaRegionDefinition uses 1 for a region and
    // 2 for an area, so the codes can't be shared between the two tables.
    db.Execute("DELETE FROM AreaRegionAS WHERE ID = ?1 AND Type = 2", {regionId});
    db.Execute("DELETE FROM Temporal_Data WHERE ID = ?1 AND Type = 'REGION'", {regionId});
}

std::string UpdateRegionName(tq::db::Connection& db, long long regionId, std::string_view activeName,
                             std::string_view text) {
    return RenameNamed(db, kRegionTable, regionId, activeName, text, false);
}

// A region that doesn't exist returns the defaults of RegionFlags.
RegionFlags ReadRegionFlags(tq::db::Connection& db, long long regionId) {
    RegionFlags f;
    tq::db::Statement st = db.Prepare("SELECT ExternalSys, ExtLossModeled FROM Region WHERE RegionID = ?1");
    st.Bind(1, regionId);
    if (st.Step()) {
        f.external = !st.IsNull(0) && st.GetInt64(0) != 0;
        // Losses of an internal region count as modeled whatever is stored; the column matters
        // only for an external one, where null means no.
        f.lossModeled = !f.external || (!st.IsNull(1) && st.GetInt64(1) != 0);
    }
    return f;
}

// True is stored as -1, and ReadRegionFlags takes any nonzero value as true. The rule for internal
// regions is applied here too: external false with lossModeled false still stores -1 in
// ExtLossModeled.
void WriteRegionFlags(tq::db::Connection& db, long long regionId, const RegionFlags& f) {
    db.Execute("UPDATE Region SET ExternalSys = ?1, ExtLossModeled = ?2 WHERE RegionID = ?3",
               {f.external ? -1 : 0, (!f.external || f.lossModeled) ? -1 : 0, regionId});
}

// Left receives the areas outside the region, right those in it. Only a failure of the right-hand
// query goes to assignedFailed; rows read before it stay in the list. A failure on the left, or on
// the right without a handler, is thrown to the caller.
void FillRegionAreaLists(tq::db::Connection& db, long long regionId, TwoListModel& lists,
                         const std::function<void(const std::exception&)>& assignedFailed) {
    lists.left.clear();
    lists.right.clear();
    // Rows of (LoadAreaID, LoadAreaName, region name) for the region.
    const auto read = [&](const char* sql, std::vector<ListRow>& into) {
        tq::db::Statement st = db.Prepare(sql);
        st.Bind(1, regionId);
        while (st.Step()) into.push_back({st.GetText(1), st.GetText(2), st.GetInt64(0), false});
    };
    // COALESCE turns a null RegionID into 0; a plain <> against null would drop the area from the
    // list. The left join keeps areas without a matching region.
    read("SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName, COALESCE(Region.RegionName, 'None') FROM LoadArea "
         "LEFT JOIN Region ON LoadArea.RegionID = Region.RegionID WHERE COALESCE(LoadArea.RegionID, 0) <> ?1 "
         "ORDER BY LoadArea.LoadAreaName, LoadArea.LoadAreaID",
         lists.left);
    try {
        read("SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName, Region.RegionName FROM LoadArea INNER JOIN Region ON "
             "LoadArea.RegionID = Region.RegionID WHERE Region.RegionID = ?1 ORDER BY LoadArea.LoadAreaName, "
             "LoadArea.LoadAreaID",
             lists.right);
    } catch (const std::exception& e) {
        if (!assignedFailed) throw;
        assignedFailed(e);
    }
}

// Writes both lists into the chosen LoadArea column. column selects one of two fixed names, so no
// outside text reaches the SQL.
void SaveAreaMembership(tq::db::Connection& db, AreaMembership column, long long ownerId, const TwoListModel& lists) {
    const std::string c = column == AreaMembership::Region ? "RegionID" : "ReserveGroupID";
    tq::db::Transaction tx(db);
    // Clears only areas that still belong to this owner. When region 3 is saved, a left-hand area
    // of region 5 keeps its 5; without the second condition it would lose its region.
    for (const ListRow& r : lists.left)
        db.Execute("UPDATE LoadArea SET " + c + " = 0 WHERE LoadAreaID = ?1 AND " + c + " = ?2", {r.key, ownerId});
    // No such condition here: an area on the right moves to this owner even when it belonged to
    // another.
    for (const ListRow& r : lists.right)
        db.Execute("UPDATE LoadArea SET " + c + " = ?1 WHERE LoadAreaID = ?2", {ownerId, r.key});
    tx.Commit();
}

void SaveRegionAreas(tq::db::Connection& db, long long regionId, const TwoListModel& lists) {
    SaveAreaMembership(db, AreaMembership::Region, regionId, lists);
}

std::string DeleteAreaYearQuestion() {
    return "Are you sure you want to delete the simulation year?\nIf you choose Yes, the selected  year and all its "
           "related files will be deleted!";
}

// The row is found by areaId but the file by areaName, so both must describe the same area.
void DeleteAreaYear(tq::db::Connection& db, const std::string& caseFolder, long long areaId,
                    std::string_view areaName, int year) {
    db.Execute("DELETE FROM LoadAreaLoad WHERE LoadAreaID = ?1 AND Year = ?2", {areaId, year});
    RemoveCaseFile(caseFolder, LoadFileName(areaName, year), nullptr);
}

std::string DeleteAreaQuestion() {
    return "Are you sure you want to delete the load area?\nIf you choose Yes, the selected load area and all its "
           "related files will be deleted!";
}

// Deletes the area's rows in one transaction, then its text files, and returns the paths of the
// files really removed. A file belongs to the area when its name starts with the area's name, ends
// in .txt, is not a fixed case file and doesn't start with a longer area name.
std::vector<std::string> DeleteArea(tq::db::Connection& db, const std::string& caseFolder, long long areaId,
                                    std::string_view areaName) {
    const std::string name(areaName);
    std::vector<std::string> longerNames;
    {
        tq::db::Statement st = db.Prepare("SELECT LoadAreaName FROM LoadArea WHERE LoadAreaID <> ?1");
        st.Bind(1, areaId);
        while (st.Step()) {
            const std::string other = st.GetText(0);
            // With areas "North" and "Northwest", the file Northwest_Log.txt starts with both
            // names. Remembering the longer one keeps that file when only "North" is deleted.
            if (other.size() > name.size() && StartsWithNoCase(other, name)) longerNames.push_back(other);
        }
    }
    {
        tq::db::Transaction tx(db);
        db.Execute("DELETE FROM LoadArea WHERE LoadAreaID = ?1", {areaId});
        db.Execute("DELETE FROM LoadAreaLoad WHERE LoadAreaID = ?1", {areaId});
        db.Execute("DELETE FROM Ownership_LoadArea WHERE LoadAreaID = ?1", {areaId});
        // This table and the next are keyed by area name, not by LoadAreaID.
        db.Execute("DELETE FROM LoadAreaLoadPattern WHERE AreaName = ?1", {name});
        db.Execute("DELETE FROM GenCapacityDeration WHERE AreaName = ?1", {name});
        db.Execute("DELETE FROM Temporal_Data WHERE ID = ?1 AND Type = 'AREA'", {areaId});
        // Files are touched only after the commit, so a database error thrown before it leaves the
        // folder as it was.
        tx.Commit();
    }
    // The area's buses and units keep their LoadAreaID; its service rows,
    // combined memberships and yearly load files stay. Its own text files go.
    std::vector<std::string> removed;
    // An empty name is a prefix of every file name and would select all other text files of the
    // case.
    if (name.empty()) return removed;
    // Names are collected first and removed later, so the folder doesn't change while it is being
    // walked.
    std::vector<std::string> own;
    std::error_code ec;
    // A folder that can't be opened sets ec and yields an empty walk, so the function returns no
    // files although the rows are already deleted.
    for (const fs::directory_entry& e : fs::directory_iterator(caseFolder, ec)) {
        const std::string file = e.path().filename().string();
        // The size test must come before substr: for a name under four characters, size() - 4
        // would wrap around and substr would throw.
        if (!StartsWithNoCase(file, name) || file.size() < 4 || Lower(file.substr(file.size() - 4)) != ".txt") continue;
        if (IsFixedCaseFile(file)) continue;
        if (std::any_of(longerNames.begin(), longerNames.end(),
                        [&](const std::string& other) { return StartsWithNoCase(file, other); }))
            continue;
        own.push_back(file);
    }
    // The directory walk has no defined order; sorting makes the returned list repeatable.
    std::sort(own.begin(), own.end());
    for (const std::string& f : own) RemoveCaseFile(caseFolder, f, &removed);
    return removed;
}

void DeleteCombinedAreaRegion(tq::db::Connection& db, long long combinedId) {
    db.Execute("DELETE FROM CombinedAreaRegionDefinition WHERE CombinedAreaRegionID = ?1", {combinedId});
    db.Execute("DELETE FROM CombinedAreaRegion WHERE CombinedAreaRegionID = ?1", {combinedId});
    db.Execute("DELETE FROM Temporal_Data WHERE ID = ?1 AND Type = 'COMBINED'", {combinedId});
}

// Loads the members first, then the areas and regions still available. The number given to failed
// tells which fill broke: 0 members, 1 areas, 2 regions.
CombinedLists FillCombinedLists(tq::db::Connection& db, long long combinedId,
                                const std::function<void(int, const std::exception&)>& failed) {
    CombinedLists lists;
    // Each fill on its own: a failing one keeps what it listed, is told, and
    // the next one still runs.
    const auto fill = [&failed](int which, const std::function<void()>& body) {
        // Without a handler an exception leaves the function at once and the remaining fills don't
        // run.
        if (!failed) return body();
        try {
            body();
        } catch (const std::exception& e) {
            failed(which, e);
        }
    };
    // Identifiers of the members, filled by the first step and used by the other two to leave them
    // out. The first step must therefore run first; a member it didn't reach because of an error
    // is offered as available.
    std::set<long long> areas, regions;
    fill(0, [&] {
        {
            tq::db::Statement st = db.Prepare("SELECT RegionID, COALESCE(ExternalSys, 0) <> 0 FROM Region");
            while (st.Step()) lists.regionExternal[st.GetInt64(0)] = st.GetInt64(1) != 0;
        }
        {
            tq::db::Statement st = db.Prepare(
                "SELECT LoadArea.LoadAreaID, Region.RegionName FROM LoadArea INNER JOIN Region ON "
                "LoadArea.RegionID = Region.RegionID");
            while (st.Step()) lists.areaRegion[st.GetInt64(0)] = st.GetText(1);
        }
        // A member whose region or area no longer exists is left out (and
        // so dropped by the next OK).
        tq::db::Statement st = db.Prepare(
            "SELECT d.Type, d.AreaOrRegionID, CASE d.Type WHEN 1 THEN r.RegionName ELSE a.LoadAreaName END "
            "FROM CombinedAreaRegionDefinition AS d LEFT JOIN Region AS r ON d.Type = 1 AND r.RegionID = d.AreaOrRegionID "
            "LEFT JOIN LoadArea AS a ON d.Type = 2 AND a.LoadAreaID = d.AreaOrRegionID "
            "WHERE d.CombinedAreaRegionID = ?1 AND d.Type IN (1, 2) ORDER BY d.rowid");
        st.Bind(1, combinedId);
        while (st.Step()) {
            // The name is null when neither join found the row.
            if (st.IsNull(2)) continue;
            const bool region = st.GetInt64(0) == 1;
            (region ? regions : areas).insert(st.GetInt64(1));
            lists.assigned.push_back({st.GetText(2), region ? "Region" : "Area", st.GetInt64(1), false});
        }
    });
    fill(1, [&] {
        // The inner join and the ExternalSys test offer only areas of internal regions; an area
        // without a region, or in an external one, can't be added here.
        tq::db::Statement st = db.Prepare(
            "SELECT LoadArea.LoadAreaID, LoadArea.LoadAreaName, Region.RegionName FROM LoadArea INNER JOIN Region ON "
            "LoadArea.RegionID = Region.RegionID WHERE COALESCE(Region.ExternalSys, 0) = 0 ORDER BY LoadArea.LoadAreaName");
        while (st.Step())
            if (!areas.count(st.GetInt64(0))) lists.areas.push_back({st.GetText(1), st.GetText(2), st.GetInt64(0), false});
    });
    fill(2, [&] {
        tq::db::Statement st = db.Prepare(
            "SELECT RegionID, RegionName FROM Region WHERE COALESCE(ExternalSys, 0) = 0 ORDER BY RegionName");
        while (st.Step())
            if (!regions.count(st.GetInt64(0))) lists.regions.push_back({st.GetText(1), "Region", st.GetInt64(0), false});
    });
    return lists;
}

namespace {

// Compares the displayed name, not the identifier, because areaRegion maps an area to its region's
// name.
bool RegionAssigned(const CombinedLists& lists, const std::string& region) {
    for (const ListRow& r : lists.assigned)
        if (r.sub == "Region" && r.text == region) return true;
    return false;
}

}  // namespace

// Moves all available areas, or only the first selected one, into the members. An area whose
// region is already a member is refused with a message and stays; the button pressed makes no
// difference. Together with AddCombinedRegions this keeps a region and its own areas from both
// being added.
void AddCombinedAreas(CombinedLists& lists, bool all, Prompt& prompt) {
    // Decisions are made first and the rows moved afterwards, so indices into lists.areas stay
    // valid in between.
    std::vector<bool> take(lists.areas.size(), false);
    if (all) {
        // Runs from the end, so the messages for refused areas appear from last to first; accepted
        // areas are still appended in list order below.
        for (std::size_t i = lists.areas.size(); i-- > 0;) {
            // The region is looked up by area key rather than taken from sub, which reads "Area"
            // once a row has been a member and was moved back.
            take[i] = !RegionAssigned(lists, lists.areaRegion[lists.areas[i].key]);
            if (!take[i])
                prompt.MessageBox(lists.areas[i].text + "'s region is alreaded added!", MsgButtons::CancelTryContinue,
                                  MsgIcon::None, "Confirm");
        }
    } else {
        for (std::size_t i = 0; i < lists.areas.size(); ++i) {
            if (!lists.areas[i].selected) continue;
            take[i] = !RegionAssigned(lists, lists.areaRegion[lists.areas[i].key]);
            if (!take[i])
                prompt.MessageBox("This area's region is alreaded added!", MsgButtons::CancelTryContinue,
                                  MsgIcon::None, "Confirm");
            // Only the first selected area is tried, even when it was refused.
            break;
        }
    }
    std::vector<ListRow> kept;
    for (std::size_t i = 0; i < lists.areas.size(); ++i) {
        ListRow& r = lists.areas[i];
        r.selected = false;
        if (take[i]) {
            r.sub = "Area";
            lists.assigned.push_back(std::move(r));
        } else {
            kept.push_back(std::move(r));
        }
    }
    lists.areas = std::move(kept);
}

// Moves all regions, or the first selected one, into the members and sends member areas inside
// them back to the available list. The question is asked once per call: Yes covers later regions
// too, No ends the moves. With A free of member areas and B and C holding some, a No at B leaves A
// added and B and C available.
void AddCombinedRegions(CombinedLists& lists, bool all, Prompt& prompt) {
    bool asked = false;
    std::vector<ListRow> kept;
    bool stopped = false;
    bool first = true;
    for (ListRow& region : lists.regions) {
        const bool candidate = !stopped && (all || (region.selected && first));
        // Cleared for each region, moved or not, so no selection survives the call.
        region.selected = false;
        if (!candidate) {
            kept.push_back(std::move(region));
            continue;
        }
        first = false;
        std::vector<std::size_t> inside;
        for (std::size_t i = 0; i < lists.assigned.size(); ++i)
            if (lists.assigned[i].sub == "Area" && lists.areaRegion[lists.assigned[i].key] == region.text)
                inside.push_back(i);
        if (!inside.empty() && !asked) {
            asked = true;
            if (!prompt.Question("There are areas in the same region. Are you sure you want to delete those areas?",
                                 MsgIcon::None, "Confirm delete")) {
                // Regions moved earlier in this call stay moved; this one and those after it are
                // kept as available.
                stopped = true;
                kept.push_back(std::move(region));
                continue;
            }
        }
        // Positions in inside are ascending, so erasing goes from the highest down: with 1 and 3,
        // removing 3 first leaves 1 correct.
        for (auto it = inside.rbegin(); it != inside.rend(); ++it) {
            ListRow area = lists.assigned[*it];
            // As an available row the area shows its region's name again, as FillCombinedLists
            // lists it.
            area.sub = lists.areaRegion[area.key];
            lists.assigned.erase(lists.assigned.begin() + static_cast<std::ptrdiff_t>(*it));
            lists.areas.push_back(std::move(area));
        }
        region.sub = "Region";
        lists.assigned.push_back(std::move(region));
    }
    lists.regions = std::move(kept);
}

// Replaces all stored members by the given list, in list order, which FillCombinedLists reads back
// by rowid. An empty list leaves the combined region without members.
void SaveCombinedMembers(tq::db::Connection& db, long long combinedId, const std::vector<ListRow>& assigned) {
    tq::db::Transaction tx(db);
    db.Execute("DELETE FROM CombinedAreaRegionDefinition WHERE CombinedAreaRegionID = ?1", {combinedId});
    for (const ListRow& r : assigned)
        db.Execute("INSERT INTO CombinedAreaRegionDefinition (CombinedAreaRegionID, Type, AreaOrRegionID) "
                   "VALUES (?1, ?2, ?3)",
                   {combinedId, r.sub == "Region" ? 1 : 2, r.key});
    // Delete and inserts share one transaction, so a failing insert doesn't commit an emptied
    // member list.
    tx.Commit();
}

// Null columns, or a missing area, keep the defaults of AreaExtras. The loss is stored as a
// fraction and shown in percent: 0.05 is read as 5.
AreaExtras ReadAreaExtras(tq::db::Connection& db, long long areaId) {
    AreaExtras e;
    tq::db::Statement st =
        db.Prepare("SELECT MCVariation, MCPercentile, LossPercentage FROM LoadArea WHERE LoadAreaID = ?1");
    st.Bind(1, areaId);
    if (st.Step()) {
        if (!st.IsNull(0)) e.variation = st.GetDouble(0);
        if (!st.IsNull(1)) e.percentile = st.GetDouble(1);
        if (!st.IsNull(2)) e.lossPercent = 100.0 * st.GetDouble(2);
    }
    return e;
}

// Returns the first problem found. The percentile must lie strictly between 0 and 1, while a loss
// of exactly 0 or 100 percent is accepted.
std::string CheckAreaExtras(const AreaExtras& e) {
    if (e.variation < 0.0) return "Invalid Variation for Load!";
    if (e.percentile <= 0.0 || e.percentile >= 1.0) return "Invalid Percentile!";
    if (e.lossPercent < 0.0 || e.lossPercent > 100.0) return "Invalid Loss Percentage!";
    return {};
}

// Converts the loss back to a fraction, so 5 is stored as 0.05. Ranges are tested in
// CheckAreaExtras, not here.
void WriteAreaExtras(tq::db::Connection& db, long long areaId, const AreaExtras& e) {
    db.Execute("UPDATE LoadArea SET MCVariation = ?1, MCPercentile = ?2, LossPercentage = ?3 WHERE LoadAreaID = ?4",
               {e.variation, e.percentile, e.lossPercent / 100.0, areaId});
}

std::vector<int> AreaYears(tq::db::Connection& db, long long areaId) {
    std::vector<int> years;
    tq::db::Statement st = db.Prepare("SELECT Year FROM LoadAreaLoad WHERE LoadAreaID = ?1 ORDER BY Year");
    st.Bind(1, areaId);
    while (st.Step()) years.push_back(st.GetInt(0));
    return years;
}

// Like AddNamed, an empty name adds nothing and returns the empty text, and the new identifier is
// one above the highest in use.
std::string AddReserveGroup(tq::db::Connection& db, std::string_view name) {
    const std::string n = Trim(name);
    if (n.empty()) return {};
    // The name as written is tested here; one that differs only in letter
    // case is refused by the table's unique index when the row is inserted.
    if (db.Scalar("SELECT COUNT(*) FROM ReserveGroup WHERE Name = ?1 COLLATE BINARY", {n}).AsInt64() > 0)
        return "Group Name already exists, please choose another one.";
    const long long next = db.Scalar("SELECT COALESCE(MAX(GroupID), 0) + 1 FROM ReserveGroup").AsInt64();
    db.Execute("INSERT INTO ReserveGroup (GroupID, Name, CommitmentReserve, BaseLoadPercent, MWReserve) "
               "VALUES (?1, ?2, 0.1, 1.0, 0)",
               {next, n});
    return {};
}

std::string DeleteGroupQuestion() {
    return "This will eliminate the selected group and all its relationships with load areas. Are you sure to "
           "continue?";
}

void DeleteReserveGroup(tq::db::Connection& db, long long groupId) {
    tq::db::Transaction tx(db);
    // Areas are released to 0 in the same transaction as the delete, so none is left pointing at a
    // group that is gone, or later at a new group given the same number.
    db.Execute("UPDATE LoadArea SET ReserveGroupID = 0 WHERE ReserveGroupID = ?1", {groupId});
    db.Execute("DELETE FROM ReserveGroup WHERE GroupID = ?1", {groupId});
    tx.Commit();
}

}  // namespace tq::app
