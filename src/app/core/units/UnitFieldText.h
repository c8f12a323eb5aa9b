// Stored values as the unit editors show them and typed texts as they store
// them.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "common/db/Connection.h"
#include "common/db/Recordset.h"
#include "common/db/Value.h"

namespace tq::app {
class Prompt;
}

namespace tq::app::unitfields {

std::string Trim(const std::string& s);
// A stored number as a form shows it; nullText for Null.
std::string Shown(const tq::db::Value& v, const char* nullText = "");
bool IsNumber(const std::string& text);
// The text's number, 0 when it holds none.
double Number(const std::string& text);
// A typed text for a numeric column: Null when empty; a text that is no
// number is refused (std::invalid_argument) with the column it was meant for.
tq::db::Value NumberValue(const std::string& text, const char* column);
// A long id or long name as stored: "NA" when left empty.
std::string NotNA(const std::string& text);

// Ends an editor's transaction level with every level opened inside it:
// commits or rolls back, and leaves `level` 0.
void EndEditLevel(tq::db::Connection& db, int& level, bool commit);

// The open unit's slots the editors keep after a save of its general fields.
void PublishGeneralFields(std::array<tq::db::Value, 16>& currentGenerator, const std::string& name,
                          const std::string& bus, const std::string& unitId, const std::string& areaName,
                          const std::string& regionName);

// Saves the general fields of a hydro unit or an hourly resource into its
// Generator row.
template <class Fields>
void UpdateGeneralRow(tq::db::Connection& db, const Fields& f, long long areaId, long long key) {
    db.Execute(
        "UPDATE Generator SET GeneratorName = ?1, BusID = ?2, GeneratorID = ?3, LongID = ?4, LongName = ?5, "
        "SubType = ?6, InitialDispatch = ?7, ServiceStatus = ?8, SaveToBinary = ?9, LoadAreaID = ?10, "
        "CommissionDate = ?11, RetirementDate = ?12 WHERE GeneratorKey = ?13",
        {f.name, std::stoll(Trim(f.bus)), f.unitId, NotNA(f.longId), NotNA(f.longName), f.subType,
         NumberValue(f.initialDispatch, "InitialDispatch"), f.inService, f.saveToBinary, areaId, f.commission,
         f.retirement, key});
}

// Opens the unit's Generator row with its general columns (LoadAreaID is
// column 10); false, after telling the user, when the row is missing.
bool OpenGeneralRow(tq::db::Recordset& g, tq::db::Connection& db, long long key, Prompt& prompt);

// Reads the general fields of a storage unit or a virtual bid from a row
// opened by OpenGeneralRow (all but the area).
template <class Fields>
void ReadGeneralRow(const tq::db::Recordset& g, Fields& f) {
    const auto text = [&](int i) { return g.IsNull(i) ? std::string() : g.GetText(i); };
    f.name = text(0);
    f.longName = text(1);
    f.longId = text(2);
    f.bus = Shown(g.GetValue(3));
    f.unitId = text(4);
    f.initialDispatch = Shown(g.GetValue(5));
    f.commission = g.GetDate(6);
    f.retirement = g.GetDate(7);
    f.inService = !g.IsNull(8) && g.GetBool(8);
    f.saveToBinary = !g.IsNull(9) && g.GetBool(9);
}

// The names of a load area and of the region it lies in.
struct AreaPlace {
    std::string areaName;
    std::string regionName;
};

// Looks up the area's and its region's names; when the area is not found the
// user is told so under `title` and nothing is returned.
std::optional<AreaPlace> FindAreaPlace(tq::db::Connection& db, long long areaId, Prompt& prompt, const char* title);

}  // namespace tq::app::unitfields
