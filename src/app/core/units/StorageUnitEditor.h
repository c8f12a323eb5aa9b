// The storage-like unit editors on one frame: CSP storage (code 5), the
// dispatchable PHEV load (6) and compressed-air storage (8). Each edits the
// unit's general data and its row of the kind's table, with the schedule
// mode (peak shaving by area or by region) and its target. The kinds differ
// only in their table, their number fields and one list (the inflow profile,
// the fuel or the charging hours). OK checks every number and writes both
// rows in one savepoint; Cancel writes nothing.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/units/UnitFieldText.h"
#include "common/OleDateTime.h"

namespace tq::app {

struct AppContext;
class Prompt;

struct StorageColumn {
    const char* control;
    const char* label;
    const char* column;
};

struct StorageKind {
    int code = 0;
    const char* form = "";
    const char* caption = "";
    const char* table = "";
    std::vector<StorageColumn> numbers;  // text boxes
    bool profile = false;                // inflow profile (Shape) in InCurve
    bool fuel = false;                   // fuel in the table's FuelID
    bool chargingHours = false;          // ChargingStartTime / ChargingEndTime, hours 1-24
};

// The kind of a unit type code (5, 6, 8); nullptr for another.
const StorageKind* FindStorageKind(int code);
const std::vector<std::string>& StorageScheduleModes();  // "Peak Shaving by Area", "... by Region"

using IdNames = std::vector<std::pair<long long, std::string>>;

struct StorageFields {
    std::string name, longName, longId, bus, unitId, initialDispatch;
    OleDateTime commission, retirement;
    bool inService = false, saveToBinary = false;
    int area = -1;                    // index into areas
    std::vector<std::string> values;  // one per kind number, in order
    int scheduleMode = -1;            // 0 by area, 1 by region, -1 neither
    int target = -1;                  // index into Targets()
    int profile = -1;                 // index into shapes
    int fuel = -1;                    // index into fuels
    std::string startHour, endHour;   // charging hours, as text
};

class StorageUnitEditor {
public:
    StorageUnitEditor(AppContext& context, Prompt& prompt, const StorageKind& kind);
    // False after "Error in database table <table>" (the unit's Generator or
    // storage row is missing); the form does not open.
    bool Load();
    const StorageKind& Kind() const { return m_kind; }
    StorageFields f;
    IdNames areas, regions, shapes, fuels;  // by ID

    // The schedule target list of the chosen mode (empty for neither).
    const IdNames& Targets() const;
    // A mode chosen: the target with the stored identifier is preselected.
    void SetScheduleMode(int mode);
    // "Edit" next to the profile: the ShapeEditForm members; without a
    // profile "No profile is selected." and nullopt.
    std::optional<std::vector<std::pair<std::string, std::string>>> EditProfileMembers();
    // True when saved (the form closes).
    bool Ok();

private:
    AppContext& m_context;
    Prompt& m_prompt;
    const StorageKind& m_kind;
    long long m_key = 0;
    long long m_storedTarget = 0;
    unitfields::KeptFields m_kept;  // the stored values behind the fields
    IdNames m_none;
};

}  // namespace tq::app
