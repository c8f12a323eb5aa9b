#include "app/core/network/OwnerScheduleCommands.h"

#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/TextCase.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace tq::app {

namespace {

constexpr std::size_t kOwnerNameWidth = 50;

std::string Trim(std::string_view s) { return std::string(TrimWhitespace(s)); }

std::string CheckOwnerName(tq::db::Connection& db, const std::string& name) {
    if (name.size() > kOwnerNameWidth) return "Owner name should be at most 50 characters.";
    if (db.Scalar("SELECT COUNT(*) FROM Owner WHERE Name = ?1", {name}).AsInt64() > 0)
        return "Owner Name already exists, please choose another one.";
    return {};
}

// A stored date from 'YYYY-MM-DD[ HH:MM:SS]' or 'M/D/YYYY'.
std::string StoredDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3 ||
        std::sscanf(text.c_str(), "%d/%d/%d%c", &m, &d, &y, &tail) == 3) {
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

std::string AddOwner(tq::db::Connection& db, std::string_view name, long long* newId) {
    const std::string n = Trim(name);
    if (n.empty()) return {};
    if (std::string m = CheckOwnerName(db, n); !m.empty()) return m;
    const long long id = db.Scalar("SELECT COALESCE(MAX(ID), 0) + 1 FROM Owner").AsInt64();
    db.Execute("INSERT INTO Owner (ID, Name, Type) VALUES (?1, ?2, 0)", {id, n});
    if (newId) *newId = id;
    return {};
}

std::string DeleteOwnerQuestion(std::string_view name) {
    return "Are you sure you want to delete Owner '" + std::string(name) + "'?";
}

void DeleteOwner(tq::db::Connection& db, long long ownerId) {
    db.Execute("DELETE FROM Ownership_Gen WHERE OwnerID = ?1", {ownerId});
    db.Execute("DELETE FROM Ownership_Bus WHERE OwnerID = ?1", {ownerId});
    db.Execute("DELETE FROM Ownership_Branch WHERE OwnerID = ?1", {ownerId});
    db.Execute("DELETE FROM Owner WHERE ID = ?1", {ownerId});
}

std::string RenameOwner(tq::db::Connection& db, std::string_view oldName, std::string_view newName) {
    const std::string n = Trim(newName);
    if (n.empty()) return {};
    if (db.Scalar("SELECT COUNT(*) FROM Owner").AsInt64() == 0) return "Database error. Empty Owner table!";
    if (std::string m = CheckOwnerName(db, n); !m.empty()) return m;
    if (db.Execute("UPDATE Owner SET Name = ?1 WHERE Name = ?2", {n, std::string(oldName)}) == 0)
        return "Database error. Old name not found!";
    return {};
}

void SaveSchedule(tq::db::Connection& db, const std::vector<ScheduleRow>& rows) {
    tq::db::Transaction tx(db);
    db.Execute("DELETE FROM BranchMER");
    long long id = 0;
    for (const ScheduleRow& r : rows)
        db.Execute(
            "INSERT INTO BranchMER (ID, BranchID, Mode, Date1, Hour1, Date2, Hour2) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
            {++id, r.branchId, r.mode, StoredDate(r.date1), r.hour1, StoredDate(r.date2), r.hour2});
    tx.Commit();
}

}  // namespace tq::app
