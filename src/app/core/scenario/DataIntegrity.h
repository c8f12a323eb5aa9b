// The data sanity check of the open case: up to eighteen category checks that
// look for missing, dangling, contradictory and implausible data, write every
// finding as one line of DataChecking_Log.txt in the case folder, repair a few
// kinds of dangling reference and, after a question, delete curves, shapes and
// load profiles that nothing uses, with their files.
//
//   DataIntegrity check(context.CaseConnection, prompt, {casePath, caseName, projectName});
//   DataIntegrityState state = DataIntegrity::InitialState(context.CaseConnection);
//   if (check.Run(state, [](const std::string& s) { ... })) OpenInNotepad(check.LogPath());
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/OpenForWriting.h"
#include "common/db/Value.h"

namespace tq::db {
class Connection;
class Value;
}  // namespace tq::db

namespace tq::app {

class Prompt;

// The category boxes, in the dialog's order; the first eighteen are also the
// run order. PricingZone is ticked and cleared with the others but selects no
// check (the pricing-zone assignment of buses is part of the bus check).
enum DataIntegrityBox : int {
    kChkUnitCommon,
    kChkUnitAvailability,
    kChkThermal,
    kChkHydro,
    kChkPumpedStorage,
    kChkHourlyResource,
    kChkFuel,
    kChkBus,
    kChkBranch,
    kChkLoad,
    kChkInterface,
    kChkContingency,
    kChkNomogram,
    kChkTranScheduling,
    kChkPostContingency,
    kChkArea,
    kChkRegion,
    kChkOwner,
    kChkPricingZone,
    kDataIntegrityBoxCount
};

// Captions of the boxes and the heading line of each category (empty for
// the pricing zone, which has no check).
const char* DataIntegrityBoxCaption(int box);
const char* DataIntegrityHeading(int box);

// What the dialog holds between runs: the ticks, the base-year text and the
// message selection: a category's "Error: " and "Warning: " findings are
// written to the log only when their box is ticked (every other line is
// always written).
struct DataIntegrityState {
    std::array<bool, kDataIntegrityBoxCount> boxes{};
    std::string baseYear;
    bool errors = true;
    bool warnings = true;
    void SelectAll(bool ticked) { boxes.fill(ticked); }
};

// The key filter of the base-year box: digits, the point, backspace (8) and
// DEL (127) pass.
bool BaseYearKeyAllowed(int keyCode);

// Where an interface's member branches lie: between internal and external
// regions, only external, only internal, or nowhere (no member found).
enum class InterfaceScope { Crossing, External, Internal, NoDefine };

struct DataIntegrityCase {
    std::string casePath;  // the case folder, without a trailing separator
    std::string caseName;
    std::string projectName;
};

class DataIntegrity {
public:
    using StatusSink = std::function<void(const std::string&)>;

    DataIntegrity(db::Connection& db, Prompt& prompt, DataIntegrityCase where);
    ~DataIntegrity();
    DataIntegrity(const DataIntegrity&) = delete;
    DataIntegrity& operator=(const DataIntegrity&) = delete;

    // The dialog's state on loading: every box ticked and the year of the
    // simulation start date when SimulationControl has rows; all clear and no
    // year when it has none.
    static DataIntegrityState InitialState(db::Connection& db);

    std::string LogPath() const;

    // True when the run may start: "In-service Unit Availability" clear, or
    // a base year from 1000 to 3000; else shows "Invalid Base Year input.".
    bool ValidateBaseYear(const DataIntegrityState& state);

    // The whole run: validation, the log's head, the reference lists and the
    // ticked categories in run order, each announced through status. True
    // when the run ended normally (the caller then opens the log); false
    // when the base year was refused (no log) or an error ended it (the
    // message "Data Sanity Checking Error: ..." was shown, the log keeps what
    // was written, the changes made before stay). normalPointer, when given,
    // is called on an error before the log is closed and the message shows:
    // the caller's hourglass goes off there.
    bool Run(const DataIntegrityState& state, const StatusSink& status = {},
             const std::function<void()>& normalPointer = {});

    // The parts of a run, for tests: the log must be open (OpenLog) and, for
    // the checks, the reference lists loaded.
    void OpenLog();
    void CloseLog();
    bool LoadReferenceLists();
    void CheckUnitCommon(const std::string& baseYear);
    void CheckUnitAvailability(const std::string& baseYear);
    void CheckThermalUnits();
    void CheckHydroUnits();
    void CheckPumpedStorageUnits();
    void CheckHourlyResourceUnits();
    void CheckFuels();
    void CheckBuses();
    void CheckBranches();
    void CheckLoads();
    void CheckInterfaces();
    void CheckContingencies();
    void CheckNomograms();
    void CheckTransmissionScheduling();
    void CheckPostContingencies();
    void CheckLoadAreas();
    void CheckRegions();
    void CheckOwners();
    InterfaceScope ClassifyInterfaceScope(const std::string& interfaceName);

    // Sorted key lists of the run (loaded by LoadReferenceLists).
    const std::vector<std::int32_t>& BusIDs() const { return m_busIds; }
    const std::vector<std::int32_t>& BranchIDs() const { return m_branchIds; }
    const std::vector<std::int32_t>& GeneratorKeys() const { return m_generatorKeys; }
    const std::vector<std::int32_t>& LoadAreaIDs() const { return m_loadAreaIds; }

private:
    void Line(const std::string& text);
    bool Ask(const std::string& question);
    // The sorted int32 list of one key query; {0} instead of an empty list
    // when zeroWhenEmpty.
    std::vector<std::int32_t> KeyList(const char* sql, bool zeroWhenEmpty = false);
    // Deletes a file named in the case database when it lies inside the case
    // folder and exists; a name outside the folder is logged as a warning and
    // its file left alone. True when the row may go.
    bool DeleteCaseFile(const std::string& nameFromDatabase);
    // True when a file named in the case database exists in the case folder
    // (false, with a warning line, for a name outside it).
    bool CaseFileExists(const std::string& nameFromDatabase);
    // Removes one unused row (by rowid) of a table whose rows name files in
    // the case folder: first its file, when no other row names it, then the
    // row. A file that cannot be deleted leaves the row in place.
    void RemoveRowAndFile(const char* table, const char* fileColumn, std::int64_t rowid, const std::string& file);
    // The table and record the run is at, for the error message.
    void At(const std::string& table, const std::string& record) { m_where = table + ", " + record; }
    // The capacity-block tables of the common check.
    void CheckCapacityBlocks();

    db::Connection& m_db;
    Prompt& m_prompt;
    DataIntegrityCase m_case;
    FileWriter m_log;
    std::vector<std::int32_t> m_busIds;
    std::vector<std::int32_t> m_branchIds;
    std::vector<std::int32_t> m_generatorKeys;
    std::vector<std::int32_t> m_loadAreaIds;
    std::vector<db::Value> m_invalidMaintenanceKeys;
    std::string m_where;
    bool m_writeErrors = true;
    bool m_writeWarnings = true;
};

}  // namespace tq::app
