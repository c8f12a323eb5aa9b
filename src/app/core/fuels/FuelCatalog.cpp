/*
 * Lists the fuels with their groups, and adds or deletes fuels directly in the database, with no
 * separate save step. The list, the selected position and the record shared with the caller are
 * kept in step: selecting a row fills the record, and after a price edit the record is copied back
 * into the row. Load has to run before a row can be selected, and Add runs it again after its
 * insert. A list position holds only until the next load or deletion.
 */
#include "app/core/fuels/FuelCatalog.h"

#include "app/core/shell/InputDialogs.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

namespace tq::app {

using tq::db::Value;

// Only a reference to the shared record is kept, so the record must outlive the catalog.
FuelCatalog::FuelCatalog(tq::db::Connection& db, Prompt& prompt, std::array<Value, 4>& currentFuel)
    : m_db(db), m_prompt(prompt), m_current(currentFuel) {}

void FuelCatalog::Load() {
    m_rows.clear();
    m_selected = -1;
    tq::db::Recordset rs;
    rs.Open(m_db,
            "SELECT Fuel.FuelID, Fuel.FuelName, Fuel.FuelGroupID, FuelGroup.FuelGroupName FROM Fuel "
            "INNER JOIN FuelGroup ON Fuel.FuelGroupID = FuelGroup.FuelGroupID ORDER BY Fuel.FuelName, Fuel.FuelID");
    for (; !rs.IsEOF(); rs.MoveNext())
        m_rows.push_back({rs.GetLong(0), rs.GetText(1), rs.GetLong(2), rs.GetText(3)});
    // An empty result leaves the selection at -1 and the shared record as it was.
    if (!m_rows.empty()) {
        m_editEnabled = true;
        Select(0);
    }
}

// Replaces all four values together, so the id never stands beside another fuel's name or group. A
// row outside the list throws from at().
void FuelCatalog::FillCurrent(int row) {
    const FuelListRow& r = m_rows.at(static_cast<std::size_t>(row));
    m_current = {Value(r.fuelId), Value(r.name), Value(r.groupId), Value(r.groupName)};
}

// A row outside the list changes neither the selection nor the shared record.
void FuelCatalog::Select(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    m_selected = row;
    FillCurrent(row);
}

std::optional<long long> FuelCatalog::Add() {
    std::string name;
    InputRequest request;
    request.formIndex = 7;
    request.caption = "Add New Fuel";
    request.prompt = "Fuel Name: ";
    request.maxLength = 20;
    RunInput1(m_prompt, request, name);
    // The name is cut before the uniqueness test, so the text tested is the text stored.
    name = FirstChars(name, 20);
    if (name.empty()) return std::nullopt;
    // The first stored fuel's group; group 0 (the seeded one) on an empty table.
    const Value first = m_db.Scalar("SELECT FuelGroupID FROM Fuel ORDER BY rowid LIMIT 1");
    const long long group = first.IsNull() ? 0 : first.AsInt64();
    // Fuel names compare exactly: "coal" beside "Coal" is a new fuel.
    if (!m_db.Scalar("SELECT 1 FROM Fuel WHERE FuelName = ?1 COLLATE BINARY", {name}).IsNull()) {
        m_prompt.MessageBox("Fuel: [" + name + "] is not unique, pleae select another name.");
        return std::nullopt;
    }
    // The insert names no FuelID, so the database assigns it; the id has to be read before another
    // insert on this connection.
    m_db.Execute("INSERT INTO Fuel (FuelName, FuelGroupID) VALUES (?1, ?2)", {name, group});
    const long long id = m_db.LastInsertId();
    const Value groupName = m_db.Scalar("SELECT FuelGroupName FROM FuelGroup WHERE FuelGroupID = ?1", {group});
    m_current = {Value(id), Value(name), Value(group), Value(groupName.IsNull() ? "" : groupName.AsText())};
    // Load selects the first row and overwrites the shared record with it, so the new fuel is then
    // looked up by its id.
    Load();
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].fuelId == id) Select(static_cast<int>(i));
    // Set again after Load. If the fuel's group has no row in FuelGroup, the join in Load omits
    // the fuel and the loop above finds nothing; the shared record still describes the new fuel,
    // with an empty group name.
    m_current = {Value(id), Value(name), Value(group), Value(groupName.IsNull() ? "" : groupName.AsText())};
    return id;
}

// Stops at the first use found. Each query selects the constant 1, so a null result means that no
// row matched, not that a column was empty.
bool FuelCatalog::FuelInUse(tq::db::Connection& db, long long fuelId) {
    static const char* const kUses[] = {
        "SELECT 1 FROM Generator WHERE (GeneratorType = 1 OR GeneratorType = 8) AND FuelID = ?1 LIMIT 1",
        "SELECT 1 FROM GenMultiFuel WHERE FuelID = ?1 LIMIT 1",
        "SELECT 1 FROM FuelSwitch WHERE SecondaryFuel = ?1 LIMIT 1",
        "SELECT 1 FROM GenStartupCost WHERE StartupFuelID = ?1 LIMIT 1",
        "SELECT 1 FROM CAEStorage WHERE FuelID = ?1 LIMIT 1",
    };
    for (const char* sql : kUses)
        if (!db.Scalar(sql, {fuelId}).IsNull()) return true;
    return false;
}

// A fuel in use returns before the transaction opens, so nothing is touched. Otherwise the fuel
// and its dependent rows are deleted together.
bool FuelCatalog::DeleteFuelIfUnused(tq::db::Connection& db, long long fuelId) {
    if (FuelInUse(db, fuelId)) return false;
    tq::db::Transaction t(db);
    db.Execute("DELETE FROM FuelCostSchedule WHERE FuelID = ?1", {fuelId});
    db.Execute("DELETE FROM Fuel WHERE FuelID = ?1", {fuelId});
    db.Execute("DELETE FROM FuelCostDaily WHERE FuelID = ?1", {fuelId});
    // The ID alone is not enough here: the Type condition limits the delete to fuel entries.
    db.Execute("DELETE FROM Temporal_Data WHERE ID = ?1 AND Type = 'FUEL'", {fuelId});
    t.Commit();
    return true;
}

bool FuelCatalog::Delete() {
    if (!FuelSelected()) {
        m_prompt.MessageBox("Please select the fuel to be deleted.");
        return false;
    }
    if (!m_prompt.Question("Are you sure to delete the selected fuel?\r\nContinue?", MsgIcon::Exclamation))
        return false;
    FillCurrent(m_selected);
    bool deleted = false;
    try {
        deleted = DeleteFuelIfUnused(m_db, m_rows[static_cast<std::size_t>(m_selected)].fuelId);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
    }
    if (!deleted) {
        m_prompt.MessageBox("The selected fuel is currently assigned to generators.\r\nIt cannot be deleted now.",
                            MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // After the erase the same position holds the following fuel, which becomes the selected one.
    // If the last row went, the selection moves up: deleting row 4 of five leaves four rows, and
    // min(4, 3) selects row 3.
    m_rows.erase(m_rows.begin() + m_selected);
    if (m_rows.empty()) {
        m_selected = -1;
    } else {
        Select(std::min(m_selected, static_cast<int>(m_rows.size()) - 1));
    }
    return true;
}

bool FuelCatalog::CheckSelectedForPrice() {
    if (FuelSelected()) return true;
    m_prompt.MessageBox("Please select one Fuel Name to edit!");
    return false;
}

// Changes only the row in memory. The list is not sorted again, so a changed name keeps its place
// until the next Load.
void FuelCatalog::TakeGroupFromCurrentFuel() {
    if (!FuelSelected()) return;
    FuelListRow& r = m_rows[static_cast<std::size_t>(m_selected)];
    r.name = m_current[1].AsText();
    // A null group id in the record leaves the row's present id in place.
    if (!m_current[2].IsNull()) r.groupId = m_current[2].AsInt64();
    r.groupName = m_current[3].AsText();
}

}  // namespace tq::app
