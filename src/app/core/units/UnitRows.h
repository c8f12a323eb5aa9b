// The rows a unit has by its type, told once: what "Add" seeds, what
// "Duplicate" copies and what "Delete" removes. The type change works on the
// same tables. Each operation runs in one savepoint of the connection and is
// rolled back whole when a statement fails.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"

namespace tq::app {

// One seeded row of a new unit: its table and the columns set besides the
// unit's key (other columns take the table's defaults).
struct SeedRow {
    std::string table;
    std::vector<std::pair<std::string, tq::db::Value>> values;
};

// The rows "Add" writes for a unit of `type` (the MonthlyVariableSchedule
// rows aside). fuelId: the unit's fuel; maxCap/minCap: its PSSEMaxCap and
// PSSEMinCap, from which the IOCurve row of a thermal unit is built.
std::vector<SeedRow> SeedRowsOfType(int type, long long fuelId, double maxCap = 0.0, double minCap = 0.0);

// The tables a unit of `type` has rows in, keyed by GeneratorKey (the
// MonthlyVariableSchedule rows aside): seeded by "Add", removed by "Delete".
std::vector<std::string> TypeTables(int type);

// What the add dialog hands back.
struct NewUnit {
    std::string name;
    std::string unitId;
    long long busId = 0;
    int type = 1;
};

// A refusal of the add dialog's OK: the message box and the field to focus
// ("textName", "textGenID", "lvwBus" or "").
struct UnitRefusal {
    std::string text;
    MsgIcon icon = MsgIcon::None;
    std::string title;
    std::string focus;
};

// The add dialog's checks in order: name, unit ID, bus, then no unit (of any
// region) with the same name or the same bus and unit ID.
std::optional<UnitRefusal> CheckNewUnit(tq::db::Connection& db, const NewUnit& unit);

// A bus the add dialog offers: buses of study regions, by BusID.
struct AddDialogBus {
    long long busId = 0;
    std::string name;
    std::string baseKV;
    std::string area;
    std::string region;
};
std::vector<AddDialogBus> AddDialogBuses(tq::db::Connection& db);

// The unit made by "Add" or "Duplicate".
struct CreatedUnit {
    long long key = 0;
    int type = 1;
    std::string subType;
    long long loadAreaId = 0;
    std::string area;
    std::string region;
    // The unit's fuel as "Add" writes it (the first fuel by FuelID); 0 for a copy.
    long long fuelId = 0;
};

// "Add": the unit's Generator row, its type rows and its Year-0 schedule rows.
// A bus without load area or region shows "Please define load areas and
// Region for the bus first!" and adds nothing (nullopt). The checks of
// CheckNewUnit are the caller's.
std::optional<CreatedUnit> AddUnit(tq::db::Connection& db, Prompt& prompt, const NewUnit& unit);

// "Duplicate": a copy of unit `sourceKey` under the dialog's name, unit ID
// and bus. Throws std::runtime_error naming the key when the source is gone.
CreatedUnit DuplicateUnit(tq::db::Connection& db, long long sourceKey, const NewUnit& unit);

// "Delete": the unit's Generator row and every row that refers to it, by the
// statement table of the delete. name: the unit's name (capacity deration
// rows go by it); type: its type code.
void DeleteUnit(tq::db::Connection& db, long long key, const std::string& name, int type);

// "Change Type": the unit becomes a unit of `newType` (1 to 9). Its
// GeneratorType and standard SubType are written, its monthly schedules
// become one Year-0 row per data type of the new type, the rows of every
// other type's tables are removed and the new type's rows seeded (a row of
// types 2 to 9 already there is updated in place; a virtual bid row keeps its
// values). The plant of a hydro or pumped-storage unit keeps its NumUnits.
// All in one savepoint. False (nothing written) when the unit already
// is of that type; throws std::runtime_error naming the key when the unit is
// gone, std::invalid_argument for an unknown type.
bool ChangeUnitType(tq::db::Connection& db, long long key, int newType);

// The delete's question.
std::string DeleteQuestion(const std::string& unitName);

}  // namespace tq::app
