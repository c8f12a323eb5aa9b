/*
 * Keeps the Owner table and the BranchMER transmission schedule, and answers the bus and circuit
 * lookups for picking a scheduled branch. Owner commands write straight to the database and return
 * a message, where an empty string means there is nothing to show. Schedule dates travel in two
 * forms: LoadScheduleList turns stored text into M/D/YYYY through ShownDate, and SaveSchedule
 * turns either form back through StoredDate. CheckScheduleDates is separate from SaveSchedule,
 * which does not call it, so a caller that wants the date order enforced must run it before
 * saving.
 */
#include "app/core/network/OwnerScheduleCommands.h"

#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "app/core/shell/Registry.h"
#include "common/TextCase.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace tq::app {

namespace {

std::string Trim(std::string_view s) { return std::string(TrimWhitespace(s)); }

std::string CheckOwnerName(tq::db::Connection& db, const std::string& name) {
    if (db.Scalar("SELECT COUNT(*) FROM Owner WHERE Name = ?1", {name}).AsInt64() > 0)
        return "Owner Name already exists, please choose another one.";
    return {};
}

// A stored date from 'YYYY-MM-DD[ HH:MM:SS]' or 'M/D/YYYY'.
std::string StoredDate(const std::string& text) {
    // The dash form may carry a time behind the day, which is dropped because the hours have their
    // own columns. The slash form must end at the year: the extra %c would raise the count to 4
    // and refuse the text. "3/7/2025" fails the first scan after one number, and the second scan
    // then refills all three, giving "2025-03-07 00:00:00".
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3 ||
        std::sscanf(text.c_str(), "%d/%d/%d%c", &m, &d, &y, &tail) == 3) {
        // Years below 100 are refused, so "3/7/25" throws rather than being stored as year 25.
        if (y >= 100 && m >= 1 && m <= 12 && d >= 1 && d <= 31) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:00", y, m, d);
            return buf;
        }
    }
    throw std::invalid_argument("'" + text + "' is not a date.");
}

}  // namespace

std::vector<std::pair<long long, std::string>> ListOwners(tq::db::Connection& db) {
    std::vector<std::pair<long long, std::string>> owners;
    tq::db::Statement st = db.Prepare("SELECT ID, Name FROM Owner ORDER BY Name, ID");
    while (st.Step()) owners.emplace_back(st.GetInt64(0), st.GetText(1));
    return owners;
}

// An empty result covers both an owner added and a blank name ignored. newId is written only after
// the insert, so a caller can preset it to tell the two apart.
std::string AddOwner(tq::db::Connection& db, std::string_view name, long long* newId) {
    const std::string n = Trim(name);
    if (n.empty()) return {};
    if (std::string m = CheckOwnerName(db, n); !m.empty()) return m;
    // With IDs 1, 2 and 5 the new owner gets 6; gaps are not filled, but the number of a deleted
    // last owner is given out again.
    const long long id = db.Scalar("SELECT COALESCE(MAX(ID), 0) + 1 FROM Owner").AsInt64();
    CheckTextWidth("case", "Owner", "Name", n);  // a longer name does not fit the column
    db.Execute("INSERT INTO Owner (ID, Name, Type) VALUES (?1, ?2, 0)", {id, n});
    if (newId) *newId = id;
    return {};
}

std::string DeleteOwnerQuestion(std::string_view name) {
    return "Are you sure you want to delete Owner '" + std::string(name) + "'?";
}

// The shares go before the owner row. If a statement fails part way, the owner is still listed and
// the same call can be repeated.
void DeleteOwner(tq::db::Connection& db, long long ownerId) {
    db.Execute("DELETE FROM Ownership_Gen WHERE OwnerID = ?1", {ownerId});
    db.Execute("DELETE FROM Ownership_Bus WHERE OwnerID = ?1", {ownerId});
    db.Execute("DELETE FROM Ownership_Branch WHERE OwnerID = ?1", {ownerId});
    db.Execute("DELETE FROM Owner WHERE ID = ?1", {ownerId});
}

// Only the new name is trimmed; the old one must match as stored. Because the duplicate check does
// not leave out the owner being renamed, entering its present name again returns the "already
// exists" message.
std::string RenameOwner(tq::db::Connection& db, std::string_view oldName, std::string_view newName) {
    const std::string n = Trim(newName);
    if (n.empty()) return {};
    if (db.Scalar("SELECT COUNT(*) FROM Owner").AsInt64() == 0) return "Database error. Empty Owner table!";
    if (std::string m = CheckOwnerName(db, n); !m.empty()) return m;
    if (db.Scalar("SELECT COUNT(*) FROM Owner WHERE Name = ?1", {std::string(oldName)}).AsInt64() == 0)
        return "Database error. Old name not found!";
    CheckTextWidth("case", "Owner", "Name", n);  // a longer name does not fit the column
    // Only the first row of that name takes the new one.
    db.Execute("UPDATE Owner SET Name = ?1 WHERE rowid = (SELECT rowid FROM Owner WHERE Name = ?2 ORDER BY rowid LIMIT 1)",
               {n, std::string(oldName)});
    return {};
}

void SaveSchedule(tq::db::Connection& db, const std::vector<ScheduleRow>& rows) {
    // The old rows are deleted before the new dates are parsed, so StoredDate can throw with the
    // table already emptied. Leaving before Commit is what brings the old schedule back. An empty
    // list is valid and clears the table.
    tq::db::Transaction tx(db);
    db.Execute("DELETE FROM BranchMER");
    long long id = 0;
    for (const ScheduleRow& r : rows)
        db.Execute(
            "INSERT INTO BranchMER (ID, BranchID, Mode, Date1, Hour1, Date2, Hour2) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
            {++id, r.branchId, r.mode, StoredDate(r.date1), r.hour1, StoredDate(r.date2), r.hour2});
    tx.Commit();
}

namespace {

// "YYYY-MM-DD ..." or M/D/YYYY as (year, month, day); zeros when neither.
std::tuple<int, int, int> DateParts(const std::string& text) {
    int y = 0, m = 0, d = 0;
    // The year must exceed 31 so that a day or month written first, as in "3-7-2025", is not taken
    // for a year. That text then fails the slash scan too and yields zeros.
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) == 3 && y > 31) return {y, m, d};
    if (std::sscanf(text.c_str(), "%d/%d/%d", &m, &d, &y) == 3) return {y, m, d};
    return {0, 0, 0};
}

// Text that DateParts cannot read is shown unchanged, so the user still sees what is stored.
// Months and days lose their leading zeros: "2025-03-07 00:00:00" becomes "3/7/2025", a form
// StoredDate accepts again.
std::string ShownDate(const std::string& stored) {
    const auto [y, m, d] = DateParts(stored);
    if (y == 0) return stored;
    return std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
}

// Takes a statement whose parameters are already bound and collects its first column until the
// rows run out.
std::vector<std::string> Texts(tq::db::Statement& st) {
    std::vector<std::string> out;
    while (st.Step()) out.push_back(st.GetText(0));
    return out;
}

}  // namespace

std::vector<ScheduleListRow> LoadScheduleList(tq::db::Connection& db) {
    std::vector<ScheduleListRow> rows;
    // The inner joins leave out a schedule row whose branch, or either of whose buses, does not
    // exist. Dates sort here as stored text, which is also calendar order for the YYYY-MM-DD form
    // that SaveSchedule writes.
    tq::db::Statement st = db.Prepare(
        "SELECT m.BranchID, m.Mode, m.Date1, m.Hour1, m.Date2, m.Hour2, f.Name, b.FromBus, t.Name, b.ToBus, b.CKT "
        "FROM BranchMER AS m INNER JOIN Branch AS b ON m.BranchID = b.BranchID "
        "INNER JOIN Bus AS f ON b.FromBus = f.BusID INNER JOIN Bus AS t ON b.ToBus = t.BusID "
        "ORDER BY m.BranchID, m.Mode, m.Date1, m.Date2");
    while (st.Step()) {
        ScheduleListRow r;
        r.row.branchId = st.GetInt64(0);
        // NULL columns fall back to the ScheduleRow defaults: maintenance, from hour 1 to hour 24.
        // The hours are read as text and converted, so text that does not start with a number
        // becomes 0.
        r.row.mode = st.IsNull(1) ? 1 : st.GetInt(1);
        r.row.date1 = ShownDate(st.GetText(2));
        r.row.hour1 = st.IsNull(3) ? 1 : std::atoi(st.GetText(3).c_str());
        r.row.date2 = ShownDate(st.GetText(4));
        r.row.hour2 = st.IsNull(5) ? 24 : std::atoi(st.GetText(5).c_str());
        r.fromName = st.GetText(6);
        r.fromBus = st.GetInt64(7);
        r.toName = st.GetText(8);
        r.toBus = st.GetInt64(9);
        r.ckt = st.GetText(10);
        rows.push_back(std::move(r));
    }
    return rows;
}

// The direction counts: a branch stored from B to A is not found when asked for from A to B. Where
// several branches fit, the lowest BranchID wins. The names in the result are the caller's
// spelling, while the circuit is the stored one.
ScheduleListRow FindScheduleBranch(tq::db::Connection& db, const std::string& fromName, const std::string& toName,
                                   const std::string& ckt) {
    ScheduleListRow r;
    tq::db::Statement st = db.Prepare(
        "SELECT b.BranchID, b.FromBus, b.ToBus, b.CKT FROM Branch AS b INNER JOIN Bus AS f ON b.FromBus = f.BusID "
        "INNER JOIN Bus AS t ON b.ToBus = t.BusID WHERE f.Name = ?1 AND t.Name = ?2 AND b.CKT = ?3 "
        "ORDER BY b.BranchID");
    st.Bind(1, fromName);
    st.Bind(2, toName);
    st.Bind(3, ckt);
    if (st.Step()) {
        r.row.branchId = st.GetInt64(0);
        r.fromBus = st.GetInt64(1);
        r.toBus = st.GetInt64(2);
        r.ckt = st.GetText(3);
        r.fromName = fromName;
        r.toName = toName;
    }
    return r;
}

std::vector<std::string> ScheduleToBuses(tq::db::Connection& db, const std::string& fromName) {
    // The lookup finds the name in any letter case; a branch offers its far
    // end only where one of its ends bears the name exactly as written.
    tq::db::Statement st = db.Prepare(
        "SELECT f.Name, t.Name FROM Branch AS b INNER JOIN Bus AS f ON b.FromBus = f.BusID "
        "INNER JOIN Bus AS t ON b.ToBus = t.BusID WHERE f.Name = ?1 ORDER BY b.BranchID");
    st.Bind(1, fromName);
    std::vector<std::string> out;
    while (st.Step()) {
        // For "Alpha", a branch from "Alpha" to "Beta" offers "Beta", and one from "ALPHA" to
        // "Alpha" offers "ALPHA". One from "ALPHA" to "Beta" offers nothing.
        if (st.GetText(0) == fromName) out.push_back(st.GetText(1));
        else if (st.GetText(1) == fromName) out.push_back(st.GetText(0));
    }
    return out;
}

std::vector<std::string> ScheduleCircuits(tq::db::Connection& db, const std::string& fromName,
                                          const std::string& toName) {
    tq::db::Statement st = db.Prepare(
        "SELECT b.CKT FROM Branch AS b INNER JOIN Bus AS f ON b.FromBus = f.BusID "
        "INNER JOIN Bus AS t ON b.ToBus = t.BusID WHERE f.Name = ?1 AND t.Name = ?2 ORDER BY b.BranchID");
    st.Bind(1, fromName);
    st.Bind(2, toName);
    return Texts(st);
}

ScheduleListRow FirstScheduleBranch(tq::db::Connection& db) {
    ScheduleListRow r;
    // A region with no ExternalSys value counts as study system. Only the from-bus is tested, so
    // the far end may lie in an external region. A from-bus without a load area, or an area
    // without a region, drops out through the inner joins.
    tq::db::Statement st = db.Prepare(
        "SELECT b.BranchID, f.Name, b.FromBus, t.Name, b.ToBus, TRIM(b.CKT) FROM Branch AS b "
        "INNER JOIN Bus AS f ON b.FromBus = f.BusID INNER JOIN Bus AS t ON b.ToBus = t.BusID "
        "INNER JOIN LoadArea AS a ON f.LoadAreaID = a.LoadAreaID INNER JOIN Region AS g ON a.RegionID = g.RegionID "
        "WHERE COALESCE(g.ExternalSys, 0) = 0 ORDER BY b.FromBus, b.ToBus, b.CKT LIMIT 1");
    if (st.Step()) {
        r.row.branchId = st.GetInt64(0);
        r.fromName = st.GetText(1);
        r.fromBus = st.GetInt64(2);
        r.toName = st.GetText(3);
        r.toBus = st.GetInt64(4);
        r.ckt = st.GetText(5);
    }
    return r;
}

// Compares year, month and day as numbers, since as text "9/1/2025" would sort after "10/1/2025".
// Equal dates pass, and the hours are not looked at. An unreadable date counts as (0, 0, 0),
// earlier than any real one, so an unreadable Date2 behind a good Date1 brings up the message.
std::string CheckScheduleDates(const ScheduleRow& row) {
    if (row.mode == 1 && DateParts(row.date1) > DateParts(row.date2))
        return "Date1 should be no later than Date2 for Mode=1(Maintenance).";
    return {};
}

}  // namespace tq::app
