// The hydro unit editor: one hydro unit's Generator and Hydro rows as texts
// the form shows, its dispatch mode, curve and capacity, the regions whose
// load it follows with their weights, and its monthly schedules of seven
// data types. The edit is one savepoint level of the case connection: Load
// begins it, Ok commits it once, Cancel (or destruction) rolls it back.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/units/MonthlySchedules.h"
#include "app/core/units/UnitFieldText.h"
#include "common/OleDateTime.h"

namespace tq::app {

struct AppContext;
class Prompt;

// The hydro grid's seven data types (P Factor is id 10).
const std::vector<ScheduleType>& HydroScheduleTypes();
// The dispatch modes' captions; mode index i stores ScheduleMode i + 1.
const std::vector<std::string>& HydroDispatchModes();

// Writes the zero template of a curve or shape: 732 half-day lines of 2004,
// twelve "00000" each. Throws what the EEI writer throws.
void WriteZeroTemplate(const std::string& path);
// Why a curve or shape name cannot make a file name ("" when it can).
std::string TemplateNameProblem(const std::string& name);

struct HydroFields {
    std::string name, bus, unitId, longId, longName, subType, initialDispatch;
    bool inService = true, saveToBinary = true, spillage = false;
    int area = -1;  // index into areas
    OleDateTime commission, retirement;
    int mode = -1;   // 0 "Given Schedule", 1 "Peak Shaving", 2 "Load Following"; -1 none
    int curve = -1;  // index into curves
    std::string multiplier, capacity;
    // The region list: region name and weight text, in list order.
    std::vector<std::pair<std::string, std::string>> regionWeights;
};

class HydroUnitEditor {
public:
    HydroUnitEditor(AppContext& context, Prompt& prompt);
    ~HydroUnitEditor();
    HydroUnitEditor(const HydroUnitEditor&) = delete;
    HydroUnitEditor& operator=(const HydroUnitEditor&) = delete;

    // Loads the unit of CurrentGenerator slot 0 and begins the level. False
    // after "Error in database table Generator" or "... Hydro".
    bool Load();
    long long Key() const { return m_key; }

    HydroFields f;
    std::vector<std::pair<long long, std::string>> areas;    // by name
    std::vector<std::pair<long long, std::string>> curves;   // by name
    std::vector<std::pair<long long, std::string>> regions;  // by name, trimmed
    MonthlySchedules& Schedules() { return *m_schedules; }

    // The curve controls are enabled (else the grid's): mode 0, or no mode
    // (then both are).
    bool CurveControlsEnabled() const { return f.mode <= 0; }
    bool GridControlsEnabled() const { return f.mode != 0; }

    // "New Curve": asks the name, adds the HydroCurve row and writes the
    // template file; true when made.
    bool NewCurve();
    // "Edit Curve": the ShapeEditForm members of the selected curve (nullopt
    // when none is selected).
    std::optional<std::vector<std::pair<std::string, std::string>>> EditCurveMembers();
    // After "Edit Area": the areas again, the stored area chosen.
    void RefreshAreas();

    // The region list's commands.
    bool AddRegion(int regionIndex, const std::string& weight);
    void DeleteRegion(int row);
    void EditRegionWeight(int row);

    bool Validate();
    // After a refusal of Validate: the control that gets the focus ("" none)
    // and whether its text is selected.
    std::string focus;
    bool selectText = false;
    // OK: checks, writes the general fields and commits, writes the hydro
    // data; then finds the area's region (none: false, the dialog stays
    // open) and writes the dates and the region weights. True when the
    // dialog closes.
    bool Ok();
    // Cancel (and the close box): rolls the level back.
    void Cancel();

private:
    void RefreshCurves();
    void SortRegionWeights();

    AppContext& m_context;
    Prompt& m_prompt;
    long long m_key = 0;
    long long m_storedArea = 0;
    long long m_storedCurve = 0;
    long long m_storedMode = 0;
    int m_level = 0;
    unitfields::KeptFields m_kept;  // the stored values behind the fields
    std::unique_ptr<MonthlySchedules> m_schedules;
};

}  // namespace tq::app
