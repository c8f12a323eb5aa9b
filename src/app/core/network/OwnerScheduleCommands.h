// The owner editor's list commands and the transmission scheduling editor's
// save. Owner changes are written at once; the schedule is rewritten from the
// editor's list in one transaction level.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

// Owners by name: (ID, Name). The editor enables its four assignment
// buttons only when the list is not empty.
std::vector<std::pair<long long, std::string>> ListOwners(tq::db::Connection& db);
// Adds an owner (name trimmed; ID = largest ID + 1, 1 for the first; Type
// 0). Message: "Owner Name already exists, please choose another one.".
// A name wider than the Name column throws (std::runtime_error naming the
// column) and writes nothing. Empty name: nothing, "".
std::string AddOwner(tq::db::Connection& db, std::string_view name, long long* newId = nullptr);
// "Are you sure you want to delete Owner '<name>'?"
std::string DeleteOwnerQuestion(std::string_view name);
// Removes the owner with its unit, bus and branch shares.
void DeleteOwner(tq::db::Connection& db, long long ownerId);
// Renames; same messages as AddOwner; "Database error. Old name not found!".
std::string RenameOwner(tq::db::Connection& db, std::string_view oldName, std::string_view newName);

// One row of the scheduling editor's list, as shown.
struct ScheduleRow {
    long long branchId = 0;
    int mode = 1;  // 1 maintenance, 2 expansion, 3 retirement
    std::string date1;  // 'YYYY-MM-DD HH:MM:SS' or M/D/YYYY
    int hour1 = 1;
    std::string date2;
    int hour2 = 24;
};
// Rewrites BranchMER from the rows in their on-screen order (IDs 1..n), all
// or nothing. Throws (with BranchMER as before) on a bad date or a database
// error.
void SaveSchedule(tq::db::Connection& db, const std::vector<ScheduleRow>& rows);

// A schedule row as the editor's list shows it: the stored row and its
// branch's ends and circuit.
struct ScheduleListRow {
    ScheduleRow row;
    std::string fromName;
    long long fromBus = 0;
    std::string toName;
    long long toBus = 0;
    std::string ckt;
};
// BranchMER with its branches, by BranchID, Mode, Date1, Date2; dates as
// M/D/YYYY.
std::vector<ScheduleListRow> LoadScheduleList(tq::db::Connection& db);
// The branch between the named buses with that circuit (the from-bus named
// first); BranchID 0 when there is none ("The line does not exist. ").
ScheduleListRow FindScheduleBranch(tq::db::Connection& db, const std::string& fromName, const std::string& toName,
                                   const std::string& ckt);
// The names the edit panel offers: the to-bus of each branch leaving the
// named bus (in branch order, once per branch), and the circuits between two
// named buses.
std::vector<std::string> ScheduleToBuses(tq::db::Connection& db, const std::string& fromName);
std::vector<std::string> ScheduleCircuits(tq::db::Connection& db, const std::string& fromName,
                                          const std::string& toName);
// "Date1 should be no later than Date2 for Mode=1(Maintenance)." or "".
std::string CheckScheduleDates(const ScheduleRow& row);
// The branch "Add" starts from: the first, by from-bus, to-bus and circuit,
// whose from-bus lies in a load area of a study-system region (branchId 0
// when there is none); the circuit trimmed.
ScheduleListRow FirstScheduleBranch(tq::db::Connection& db);

}  // namespace tq::app
