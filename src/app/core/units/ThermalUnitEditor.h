// The thermal unit editor: one thermal unit's Generator, IOCurve, BidCurve,
// FuelSwitch, FuelAssignment and GenStartupCost rows as texts the form shows,
// the input-output curve blocks with their states, templates and default
// bids, the checks and the save in their fixed order, the monthly schedules
// and the maintenance windows. The edit is one savepoint level of the case
// connection: Load begins it, Ok commits it, Cancel (or destruction) rolls
// it back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/units/MaintenanceWindows.h"
#include "app/core/units/MonthlySchedules.h"
#include "app/core/units/UnitFieldText.h"
#include "common/OleDateTime.h"

namespace tq::app {

struct AppContext;
class Prompt;

// Blocks are numbered as the form numbers them: 1 the minimum block, 2-7 the
// incremental blocks (index 0 unused).
using BlockTexts = std::array<std::string, 8>;

struct ThermalFields {
    // General Info
    std::string name, subType, longId, longName, bus, unitId, initialDispatch, capacity;
    int devStatus = -1;  // index into ThermalLists::devStatus
    OleDateTime commission, retirement;
    std::string rampRate, rampDownRate, spinMW, summer, outageDuration, forcedOutageRate;
    bool inService = false, mustRun = false, saveToBinary = false, cogen = false, quickStart = false;
    int area = -1;  // index into ThermalLists::areas
    int fuel = -1;  // index into ThermalLists::fuels
    // Heat Rates & Bids
    int numBlock = 1;
    std::string minCap, minFuel;
    BlockTexts incCap, heatRate, baseBid;  // 2-7
    BlockTexts accrued;                    // 2-7, "Accrued Cap." as shown
    std::string minInputBid, mut, mdt, mutBid, mdtBid, startCostBid;
    bool useBid = false;
    int reserveType = 3;  // 1-3
    bool useTemplate = false;
    long long templateId = 0;  // 0 "None"
    // Fuel Switch
    int fuel2 = -1;  // index into ThermalLists::fuels
    bool fuelSwitch = false;
    std::string fswCap, fswHR, fswTol;
    BlockTexts blockCap, primShare, secdShare;  // 1-7
    // Start-up Cost
    int commitType = 0;  // 1-3, 0 none
    std::string estimatedCF, stcap;
    std::string startupFuel;  // the start-up fuel list's text
    std::string coldStartCost, startupFixed, alpha;

    bool operator==(const ThermalFields&) const = default;
};

struct ThermalLists {
    std::vector<std::pair<long long, std::string>> areas;      // by name
    std::vector<std::pair<long long, std::string>> devStatus;  // by ID
    // "Default Fuel:" as the table gives them; its ids are also the ids of
    // the "Secondary Fuel" entries.
    std::vector<std::pair<long long, std::string>> fuels;
    std::vector<std::pair<long long, std::string>> fuels2;     // "Secondary Fuel" as loaded
    std::vector<std::string> startupFuels;                     // by name
    std::vector<long long> templates;                          // by ID
};

const std::vector<std::string>& DispatchPatterns();  // "Base Load", ...
const std::vector<std::string>& ReserveTypes();      // "1 - Only provides Spin Reserve", ...
// The start-up cost model the "Formula" button shows.
std::string StartupCostFormula();

class ThermalUnitEditor {
public:
    ThermalUnitEditor(AppContext& context, Prompt& prompt);
    // A level still open is rolled back (the close box is Cancel).
    ~ThermalUnitEditor();
    ThermalUnitEditor(const ThermalUnitEditor&) = delete;
    ThermalUnitEditor& operator=(const ThermalUnitEditor&) = delete;

    // Loads the unit of CurrentGenerator slot 0 and begins the level. False
    // after "Error in database table Generator/IOCurve/FuelAssignment".
    bool Load();
    long long Key() const { return m_key; }
    std::string Caption() const { return "Edit Thermal Generator -- " + m_loadedName; }
    bool InEdit() const { return m_level > 0; }

    ThermalFields f;
    ThermalLists lists;
    MonthlySchedules& Schedules() { return *m_schedules; }
    MaintenanceWindows& Windows() { return *m_windows; }

    // Block states for f.numBlock: blocks above it reset.
    void ApplyBlockStates();
    void SetBlockCount(int n);
    // Accrued capacity of blocks 2-7 (nullopt where a text is no number).
    std::array<std::optional<double>, 8> AccruedCapacities() const;
    // A block capacity left: f.accrued from the capacities (empty where the
    // sum needs a text that is no number).
    void UpdateAccrued();
    // Copies template `id` scaled by the stored PSSEMaxCap; its NumBlock (0
    // when there is no such template).
    int ApplyTemplate(long long id);
    // Clearing "Use I/O Curve Template".
    void ClearTemplate();
    // "Use Inc. Bid" checked by the user: asks for the default bid.
    void UseBidChecked(bool checked, bool bidTabShown);
    void DefaultBaseBid();
    // A dispatch pattern chosen (1-3): the estimated capacity factor follows.
    void SetCommitType(int type);
    // After the fuel list editor ("New "): "Default Fuel:" read again with
    // the unit's stored fuel chosen.
    void RefreshFuels();
    // After the load area editor ("New Area"): the areas read again with
    // the unit's stored area chosen.
    void RefreshAreas();
    // The fuel shown in "Default Fuel:" (nullopt when none).
    std::optional<std::pair<long long, std::string>> ShownFuel() const;
    // The members the fuel price dialog ("Cost") is opened with for the
    // shown fuel: activeFuelID, activeFuelName, activeFuelGroupID, newOrEdit.
    std::vector<std::pair<std::string, std::string>> FuelCostMembers() const;

    // The checks in order; true when all pass. After a failed check
    // FailedField() is the field that takes the focus (the minimum input
    // bid, or the base bid below one out of order); nullptr for the checks
    // that leave the focus where it was.
    bool Validate();
    const std::string* FailedField() const { return m_failedField; }
    // Checks and writes; true when saved.
    bool Save();
    // OK: save, commit, hand back slots 1-3, 14, 15. True when the dialog
    // closes.
    bool Ok();
    // Cancel: asks; Yes rolls back and closes (true).
    bool Cancel();

private:
    bool LoadUnit();  // Load's work; a failed load's level is ended by Load
    void LoadLists();
    void LoadFuels();
    void LoadAreas();
    // The unit's capacity at load: the sum of its stored blocks.
    void ShowLoadedCapacity();
    bool CheckBlocksAndBids();
    void WriteRows();

    AppContext& m_context;
    Prompt& m_prompt;
    long long m_key = 0;
    std::string m_loadedName;
    double m_storedMaxCap = 0.0;
    BlockTexts m_loadedBlocks;  // 1 the minimum block, 2-7 the blocks, as loaded
    const std::string* m_failedField = nullptr;
    unitfields::KeptFields m_kept;      // the stored values behind the fields
    long long m_storedFuel = 0;
    long long m_storedFuel2 = 0;
    long long m_storedArea = 0;
    int m_level = 0;
    bool m_committed = false;
    std::unique_ptr<MonthlySchedules> m_schedules;
    std::unique_ptr<MaintenanceWindows> m_windows;
};

}  // namespace tq::app
