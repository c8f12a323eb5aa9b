/*
 * Edits a storage-like unit that lives in two rows: its Generator row and one row of a table
 * chosen by the unit's kind. A static table of kinds drives the work: Load reads the columns it
 * names into text fields in that order, and Ok walks the same order to check and write them. Load
 * has to succeed first, since it sets the generator key, fills the pick lists and records the
 * stored values that let Ok tell edited fields from untouched ones. List choices are held as
 * positions and turned back into identifiers only while saving. Ok checks the numbers before it
 * opens its transaction.
 */
#include "app/core/units/StorageUnitEditor.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "app/core/shell/AppContext.h"
#include "app/core/units/UnitFieldText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/db/Catalog.h"
#include "common/db/Recordset.h"

namespace tq::app {

namespace {

using tq::db::QuoteIdentifier;
using tq::db::Recordset;
using unitfields::IsNumber;
using unitfields::Number;
using unitfields::Shown;
using unitfields::Trim;

// Column 0 of the query must be the identifier and column 1 the name. A Null name becomes an empty
// string, so the entry still takes up its position. The indexes in StorageFields count in this
// order, which the query's ORDER BY sets.
IdNames Pairs(tq::db::Connection& db, const char* sql) {
    IdNames out;
    Recordset rs;
    rs.Open(db, sql);
    for (; !rs.IsEOF(); rs.MoveNext()) out.emplace_back(rs.GetLong(0), rs.IsNull(1) ? std::string() : rs.GetText(1));
    return out;
}

// With identifiers 3, 7 and 9, id 7 gives 1 and id 8 gives -1, the value the fields use for
// "nothing chosen". A stored reference to a deleted entry therefore loads as an empty choice.
int IndexOf(const IdNames& list, long long id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].first == id) return static_cast<int>(i);
    return -1;
}

// The identifier of the entry whose name the list shows at `index`: the
// first entry of that name (names compared as written); nullopt when the
// index shows no entry.
std::optional<long long> IdOfShownName(const IdNames& list, int index) {
    // The -1 of an empty choice stops here, before the index is converted to an unsigned
    // subscript.
    if (index < 0 || index >= static_cast<int>(list.size())) return std::nullopt;
    const std::string& name = list[static_cast<std::size_t>(index)].second;
    // With the entries (3, "North") and (8, "North"), index 1 gives 3, because the search starts
    // at the front.
    for (const auto& [id, n] : list)
        if (n == name) return id;
    return std::nullopt;
}

// Turns a form caption into the subject of a message: "Redispatch Price*:" loses the colon, then
// the star. Trimming comes first, because the blank at the end of "Maximum Storage (MWh): " would
// otherwise stop the loop at once.
std::string Label(const char* label) {
    std::string l = Trim(label);
    while (!l.empty() && (l.back() == ':' || l.back() == '*')) l.pop_back();
    return l;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned pointer
// stays valid and an editor can hold a reference to the entry.
const StorageKind* FindStorageKind(int code) {
    // The position of a number field in its kind is also its position in StorageFields::values.
    // The three closing flags are profile, fuel and charging hours, so code 5 has the profile, 6
    // the hours and 8 the fuel.
    static const std::vector<StorageKind> kinds = {
        {5, "EnergyStorage", "Concentrating Solar Power (CSP) with Thermal Storage", "EnergyStorage",
         {{"txtInMultiplier", "Inflow Curve Multiplier:", "InMultiplier"},
          {"txtInitialStorage", "Initial Storage:", "InitialStorage"},
          {"txtStorageMAX", "Maximum Storage Capacity (MWh):", "StorageMAX"},
          {"txtStorageMin", "Minimum Storage Capacity (MWh):", "StorageMin"},
          {"txtGen_Max", "Maximum Generation Capacity (MWh):", "Gen_Max"},
          {"txtGen_Min", "Minimum Generation Capacity (MWh):", "Gen_Min"},
          {"txtStorageEfficiency", "Storage Efficiency:", "StorageEfficiency"},
          {"txtPumpLoss", "Pump Loss:", "PumpLoss"},
          {"txtTankLoss", "Tank Loss", "TankLoss"},
          {"txtStartupLoss", "Startup Loss", "StartupLoss"},
          {"txtRedispatchPrice", "Redispatch Price*:", "RedispatchPrice"},
          {"txtMaxToStorage", "Max flow into Storage (MW)", "MaxToStorage"},
          {"txtMaxFromStorage", "Max flow out of storage  (MW)", "MaxFromStorage"},
          {"txtMaxSpin", "Maximum for spinning reserve (MW)", "MaxSpin"}},
         true, false, false},
        {6, "DispatchLoadPHEV", "Dispatchable Load PHEV", "DispatchableLoad_PHEV",
         {{"txtDailyEnergyReqmt", "Daily Energy Requirement (MWh):", "DailyEnergyReqmt"},
          {"txtMaxChargingCap", "Maximum Charging Capacity (MW):", "MaxChargingCap"},
          {"txtMaxDispatchPrice", "Maximum Dispatch Price ($/MWh):", "MaxDispatchPrice"},
          {"txtMinChargingReqmt", "Minimum Charging Requirement (%):", "MinChargingReqmt"},
          {"txtReservePercent", "Reserve Contribution (%):", "ReservePercent"}},
         false, false, true},
        {8, "EnergyStorage_CAES", "Compressed Air Energy Storage", "CAEStorage",
         {{"txtMaxStorage", "Maximum Storage (MWh): ", "MaxStorage"},
          {"txtMinStorage", "Minimum Storage (MWh)", "MinStorage"},
          {"txtInitialStorage", "Initial Storage (MWh): ", "InitialStorage"},
          {"txtMaxGenCap", "Maximum Generation Capacity (MW): ", "MaxGenCap"},
          {"txtMinGenCap", "Minimum Generation Capacity (MW):", "MinGenCap"},
          {"txtMaxPumpCap", "Maximum Pumping Capacity (MW):", "MaxPumpCap"},
          {"txtMinPumpCap", "Minimum Pumping Capacity (MW):", "MinPumpCap"},
          {"txtMaxPumpPrice", "Maximum Pumping Price ($/MWh):", "MaxPumpPrice"},
          {"txtCostBenefitRatio", "Cost Benefit Ratio (%):", "CostBenefitRatio"},
          {"txtSpinReserve", "Spinning Reserve Contribution (MW):", "SpinReserve"},
          {"txtPumpRequired", "Pumping Requirement:", "PumpRequired"},
          {"TxtHeatRate", "Heat Rate (MMBTU/MWh)", "HeatRate"},
          {"TxtRampRate", "Ramping Rate (MW/Hour)", "RampRate"},
          {"txtStartupCost", "Startup Cost ($):", "StartupCost"}},
         false, true, false},
    };
    for (const StorageKind& k : kinds)
        if (k.code == code) return &k;
    return nullptr;
}

// The positions match StorageFields::scheduleMode, 0 for area and 1 for region. Reordering the
// texts would part them from the list that Targets picks.
const std::vector<std::string>& StorageScheduleModes() {
    static const std::vector<std::string> m = {"Peak Shaving by Area", "Peak Shaving by Region"};
    return m;
}

// Only references are kept, so the context, the prompt and the kind must outlive the editor.
StorageUnitEditor::StorageUnitEditor(AppContext& context, Prompt& prompt, const StorageKind& kind)
    : m_context(context), m_prompt(prompt), m_kind(kind) {}

bool StorageUnitEditor::Load() {
    tq::db::Connection& db = m_context.CaseConnection;
    m_key = m_context.CurrentGenerator[0].AsInt64();
    // The lists are read before the rows because stored identifiers become list positions further
    // down; against an empty list IndexOf would give -1 for each of them.
    areas = Pairs(db, "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaID");
    regions = Pairs(db, "SELECT RegionID, RegionName FROM Region ORDER BY RegionID");
    if (m_kind.profile) shapes = Pairs(db, "SELECT ShapeID, ShapeName FROM Shape ORDER BY ShapeID");
    if (m_kind.fuel) fuels = Pairs(db, "SELECT FuelID, FuelName FROM Fuel ORDER BY FuelID");
    Recordset g;
    if (!unitfields::OpenGeneralRow(g, db, m_key, m_prompt)) return false;
    Recordset s;
    // A table name cannot be bound as a parameter, so it is quoted into the text while the key is
    // bound. If several rows share the key, the one with the lowest rowid is shown.
    s.Open(db, "SELECT * FROM " + QuoteIdentifier(m_kind.table) + " WHERE GeneratorKey = ?1 ORDER BY rowid LIMIT 1",
           {m_key});
    if (s.IsEOF()) {
        m_prompt.MessageBox(std::string("Error in database table ") + m_kind.table);
        return false;
    }
    unitfields::ReadGeneralRow(g, f);
    // The area is read by position, so this line depends on the column order of the row that
    // OpenGeneralRow selects.
    f.area = g.IsNull(10) ? -1 : IndexOf(areas, g.GetLong(10));

    // Without the clear, a second Load would append to the old values and values[i] would no
    // longer belong to numbers[i].
    f.values.clear();
    for (const StorageColumn& c : m_kind.numbers) f.values.push_back(unitfields::ShownColumn(s.GetValue(c.column), m_kind.table, c.column));
    // The target is kept as an identifier beside the index in f, so that SetScheduleMode can look
    // it up again in either list. It must be set before the call below.
    m_storedTarget = s.IsNull("IndexAreaRegion") ? 0 : s.GetLong("IndexAreaRegion");
    const long long mode = s.IsNull("ScheduleMode") ? 0 : s.GetLong("ScheduleMode");
    // The table stores modes from 1, the field counts from 0: a stored 2 becomes 1 (region), while
    // Null, 0 or 5 becomes -1.
    SetScheduleMode(mode == 1 || mode == 2 ? static_cast<int>(mode) - 1 : -1);
    if (m_kind.profile) f.profile = s.IsNull("InCurve") ? -1 : IndexOf(shapes, s.GetLong("InCurve"));
    if (m_kind.fuel) f.fuel = s.IsNull("FuelID") ? -1 : IndexOf(fuels, s.GetLong("FuelID"));
    if (m_kind.chargingHours) {
        f.startHour = unitfields::ShownColumn(s.GetValue("ChargingStartTime"), m_kind.table, "ChargingStartTime");
        f.endHour = unitfields::ShownColumn(s.GetValue("ChargingEndTime"), m_kind.table, "ChargingEndTime");
    }
    m_kept.Clear();
    unitfields::KeepGeneralFields(m_kept, f, db, m_key);
    // The addresses of the strings are registered, so this waits until the vector has its final
    // size. A later push_back could move the strings away from their stored values.
    for (std::size_t i = 0; i < m_kind.numbers.size(); ++i) m_kept.Keep(&f.values[i], s.GetValue(m_kind.numbers[i].column));
    if (m_kind.chargingHours) {
        m_kept.Keep(&f.startHour, s.GetValue("ChargingStartTime"));
        m_kept.Keep(&f.endHour, s.GetValue("ChargingEndTime"));
    }
    m_kept.Seal();
    return true;
}

// The result refers to a member list, so ask again after a mode change. m_none gives the "neither"
// case an empty list that lives as long as the editor.
const IdNames& StorageUnitEditor::Targets() const {
    return f.scheduleMode == 0 ? areas : f.scheduleMode == 1 ? regions : m_none;
}

// The mode is assigned first because Targets reads it. With a stored target of 4, mode 0 selects
// area 4 and mode 1 selects region 4, or -1 where the list has no such entry. A target picked by
// hand is replaced on each call.
void StorageUnitEditor::SetScheduleMode(int mode) {
    f.scheduleMode = mode == 0 || mode == 1 ? mode : -1;
    f.target = IndexOf(Targets(), m_storedTarget);
}

std::optional<std::vector<std::pair<std::string, std::string>>> StorageUnitEditor::EditProfileMembers() {
    if (f.profile < 0 || f.profile >= static_cast<int>(shapes.size())) {
        m_prompt.MessageBox("No profile is selected.", MsgButtons::OK, MsgIcon::Exclamation);
        return std::nullopt;
    }
    const auto& [id, name] = shapes[static_cast<std::size_t>(f.profile)];
    std::vector<std::pair<std::string, std::string>> members;
    Recordset rs;
    // The row is looked up afresh by name, so activeid is the identifier found now. When the name
    // is no longer in the table, the result holds setType alone.
    rs.Open(m_context.CaseConnection, "SELECT ShapeID, ShapeFile FROM Shape WHERE ShapeName = ?1", {name});
    if (!rs.IsEOF())
        members = {{"ShapeName", name},
                   {"activeid", std::to_string(rs.GetLong(0))},
                   {"ShapeFile", (std::filesystem::path(m_context.CasePath) / rs.GetText(1)).string()}};
    members.emplace_back("setType", "1");
    return members;
}

// Checks run in the order general fields, kind numbers, charging hours, and the first refusal ends
// the call. False leaves the texts in f as they are, so the user can correct them and try again.
bool StorageUnitEditor::Ok() {
    // Every number first: nothing is written when one is refused. A field
    // left as loaded is kept as stored, an empty one included. The bus and
    // the initial dispatch are number columns of the Generator row too.
    for (const auto& [text, label] : {std::pair{&f.bus, "Bus ID"}, std::pair{&f.initialDispatch, "Initial Dispatch"}})
        if (!m_kept.Untouched(*text) && !IsNumber(*text)) {
            m_prompt.MessageBox(std::string(label) + " should be a number!", MsgButtons::OK, MsgIcon::Exclamation);
            return false;
        }
    for (std::size_t i = 0; i < m_kind.numbers.size(); ++i)
        if (!m_kept.Untouched(f.values[i]) && !IsNumber(f.values[i])) {
            m_prompt.MessageBox(Label(m_kind.numbers[i].label) + " should be a number!", MsgButtons::OK,
                                MsgIcon::Exclamation);
            return false;
        }
    if (m_kind.chargingHours)
        for (const auto& [text, label] :
             {std::pair{&f.startHour, "Charging Start Time"}, std::pair{&f.endHour, "Charging End Time"}})
            if (!m_kept.Untouched(*text) && !IsNumber(*text)) {
                m_prompt.MessageBox(std::string(label) + " should be a number!", MsgButtons::OK, MsgIcon::Exclamation);
                return false;
            }
    tq::db::Connection& db = m_context.CaseConnection;
    try {
        // Declared inside the try, so that after an exception the transaction object is already
        // destroyed, uncommitted, when the handler shows its message.
        tq::db::Transaction save(db);
        unitfields::WriteGeneralRow(db, f, m_key, m_kept);
        // When no area is shown, the stored LoadAreaID stays as it is; the lists further down
        // write -1 instead.
        if (const auto area = IdOfShownName(areas, f.area))
            db.Execute("UPDATE Generator SET LoadAreaID = ?1 WHERE GeneratorKey = ?2", {*area, m_key});
        const std::string table = QuoteIdentifier(m_kind.table);
        for (std::size_t i = 0; i < m_kind.numbers.size(); ++i)
            db.Execute("UPDATE " + table + " SET " + QuoteIdentifier(m_kind.numbers[i].column) +
                           " = ?1 WHERE GeneratorKey = ?2",
                       {m_kept.Text(f.values[i], Number(f.values[i])), m_key});
        // The lists write what they show, found by name: a profile, fuel or
        // area/region that names no entry is -1.
        if (m_kind.profile) {
            const long long id = IdOfShownName(shapes, f.profile).value_or(-1);
            db.Execute("UPDATE " + table + " SET InCurve = ?1 WHERE GeneratorKey = ?2", {id, m_key});
        }
        if (m_kind.fuel) {
            const long long id = IdOfShownName(fuels, f.fuel).value_or(-1);
            db.Execute("UPDATE " + table + " SET FuelID = ?1 WHERE GeneratorKey = ?2", {id, m_key});
        }
        // The hours are long columns: a typed fraction is rounded as the
        // column takes it, halves to the even hour.
        if (m_kind.chargingHours)
            db.Execute("UPDATE " + table + " SET ChargingStartTime = ?1, ChargingEndTime = ?2 WHERE GeneratorKey = ?3",
                       {m_kept.Text(f.startHour, static_cast<long long>(std::nearbyint(Number(f.startHour)))),
                        m_kept.Text(f.endHour, static_cast<long long>(std::nearbyint(Number(f.endHour)))), m_key});
        // With no mode chosen both columns keep their stored values. Otherwise the shift made in
        // Load is undone, so mode 1 is written as 2.
        if (f.scheduleMode >= 0) {
            const long long id = IdOfShownName(Targets(), f.target).value_or(-1);
            db.Execute("UPDATE " + table + " SET ScheduleMode = ?1, IndexAreaRegion = ?2 WHERE GeneratorKey = ?3",
                       {f.scheduleMode + 1, id, m_key});
        }
        save.Commit();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    return true;
}

}  // namespace tq::app
