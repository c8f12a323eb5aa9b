/*
 * Edits a hydro generator: its Generator and Hydro rows, its monthly schedules and its region
 * weights. Load reads both rows before it opens the transaction level, then builds the lists and
 * the schedules on the same connection. Stored area, curve and mode are kept beside the list
 * positions, to select rows again after a refill or to recognise an unchanged choice. Ok
 * validates, commits the level with the general row, writes the hydro data, looks up the area and
 * saves dates and weights in a separate transaction. The template helpers also serve the hourly
 * resource editor.
 */
#include "app/core/units/HydroUnitEditor.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/InputDialogs.h"
#include "app/core/shell/PublicText.h"
#include "app/core/units/UnitFieldText.h"
#include "common/ListViewOrder.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/db/Recordset.h"

namespace tq::app {

namespace {

using tq::db::Recordset;
using tq::db::Value;
using unitfields::IsNumber;
using unitfields::Number;
using unitfields::Shown;
using unitfields::Trim;

}  // namespace

// The number in an entry cannot be worked out from its position: it runs from 1 to 6 and then
// jumps to 10 for "P Factor". The list is static, so the reference handed to MonthlySchedules
// stays valid after this call.
const std::vector<ScheduleType>& HydroScheduleTypes() {
    static const std::vector<ScheduleType> types = {
        {"Variable O&M Cost", 1, "$/MWh", "VOM", "100", "Input value exceed the predefined cost limit "},
        {"Fixed Cost", 2, "$/MW/Month", "FOM", "10000", "Input value exceed the predefined cost limit "},
        {"MinGen", 3, "MW", "MinGen", "1000", "Input value exceed the predefined minimum generation limit "},
        {"MaxCap", 4, "MW", "MaxCap", "1000", "Input value exceed the predefined maximum capacity limit "},
        {"MonthlyEnergy", 5, "MWh", "MonthEnergy", "1000000", "Input value exceed the predefined monthly energy limit "},
        {"KLoadFollowing", 6, "", "", "", ""},
        {"P Factor", 10, "", "Pvalue", "1", "Input value exceed the predefined monthly P value limit "},
    };
    return types;
}

// The position plus one is what Ok writes as ScheduleMode: "Load Following" at position 2 is
// written as 3.
const std::vector<std::string>& HydroDispatchModes() {
    static const std::vector<std::string> modes = {"Given Schedule", "Peak Shaving", "Load Following", "Price Driven"};
    return modes;
}

// 366 days of 24 hours make 8784 zeros, one for each hour of 2004, a leap year, so 29 February is
// covered too.
void WriteZeroTemplate(const std::string& path) {
    WriteEEIYearFile(path, 2004, std::vector<float>(366 * 24, 0.0f), EEIWidthRule::Always5);
}

// Returns an empty text for a usable name, otherwise the message to show. The callers put the name
// into a file name below the case folder, where a backslash would act as a folder separator on
// Windows; it is tested first and gets its own message.
std::string TemplateNameProblem(const std::string& name) {
    if (name.find('\\') != std::string::npos) return "The name '" + name + "' holds \"\\\".";
    const std::string problem = FolderNameProblem(name);
    return problem.empty() ? std::string() : "The name '" + name + "' cannot name a file: " + problem;
}

HydroUnitEditor::HydroUnitEditor(AppContext& context, Prompt& prompt) : m_context(context), m_prompt(prompt) {}

// The rollback may throw, and an exception must not leave a destructor, so everything is caught
// here.
HydroUnitEditor::~HydroUnitEditor() {
    try {
        Cancel();
    } catch (...) {
        // The connection is gone; nothing to undo.
    }
}

// Both rows must exist, and both checks come before BeginTrans, so a refused Load leaves no level
// open. The stored values are registered at the end, when the fields already hold the text that is
// shown.
bool HydroUnitEditor::Load() {
    tq::db::Connection& db = m_context.CaseConnection;
    m_key = m_context.CurrentGenerator[0].AsInt64();
    Recordset g;
    g.Open(db,
           "SELECT GeneratorName, BusID, GeneratorID, GeneratorType, SubType, ServiceStatus, InitialDispatch, "
           "LongName, LongID, LoadAreaID, SaveToBinary, CommissionDate, RetirementDate FROM Generator WHERE "
           "GeneratorKey = ?1",
           {m_key});
    if (g.IsEOF()) {
        m_prompt.MessageBox("Error in database table Generator");
        return false;
    }
    Recordset h;
    h.Open(db, "SELECT CurveID, ScheduleMode, Spillage, Multiplier, Capacity FROM Hydro WHERE GeneratorKey = ?1",
           {m_key});
    if (h.IsEOF()) {
        m_prompt.MessageBox("Error in database table Hydro");
        return false;
    }
    const auto text = [&](const char* c) { return g.IsNull(c) ? std::string() : g.GetText(c); };
    f.name = text("GeneratorName");
    f.bus = Shown(g.GetValue("BusID"));
    f.unitId = text("GeneratorID");
    f.subType = text("SubType");
    // Null counts as in service, and likewise as true for SaveToBinary, but a Null Spillage counts
    // as false.
    f.inService = g.IsNull("ServiceStatus") || g.GetBool("ServiceStatus");
    f.initialDispatch = unitfields::ShownColumn(g.GetValue("InitialDispatch"), "Generator", "InitialDispatch");
    f.longName = text("LongName");
    f.longId = text("LongID");
    m_storedArea = g.GetLong("LoadAreaID");
    f.saveToBinary = g.IsNull("SaveToBinary") || g.GetBool("SaveToBinary");
    f.commission = g.GetDate("CommissionDate");
    f.retirement = g.GetDate("RetirementDate");

    // Both numbers stay as they were read. RefreshCurves selects its row by the stored curve, and
    // Ok compares both with the current choice to see whether it changed.
    m_storedCurve = h.GetLong("CurveID");
    m_storedMode = h.GetLong("ScheduleMode");
    // Stored modes 1 to 3 become positions 0 to 2. Any other value, 4 included, gives -1, and Ok
    // then keeps the stored mode unless another one has been chosen.
    f.mode = m_storedMode >= 1 && m_storedMode <= 3 ? static_cast<int>(m_storedMode) - 1 : -1;
    f.spillage = !h.IsNull("Spillage") && h.GetBool("Spillage");
    f.multiplier = unitfields::ShownColumn(h.GetValue("Multiplier"), "Hydro", "Multiplier");
    f.capacity = unitfields::ShownColumn(h.GetValue("Capacity"), "Hydro", "Capacity");

    m_level = db.BeginTrans();
    RefreshAreas();
    RefreshCurves();
    // The schedules work on the connection whose level was opened just above, so what they write
    // there before Ok or Cancel is committed or rolled back with it.
    m_schedules = std::make_unique<MonthlySchedules>(db, m_prompt, m_key, HydroScheduleTypes(),
                                                     ScheduleGridRules{7, false, 11});
    m_schedules->Select(0);

    // Names are trimmed here, and the weight rows refer to a region by this trimmed name, not by
    // its id. Ok needs this same list to turn the names back into ids.
    regions.clear();
    Recordset r;
    r.Open(db, "SELECT RegionID, RegionName FROM Region ORDER BY RegionName");
    for (; !r.IsEOF(); r.MoveNext()) regions.emplace_back(r.GetLong(0), Trim(r.GetText(1)));
    f.regionWeights.clear();
    Recordset w;
    w.Open(db, "SELECT RegionID, Weight FROM HydroSchedRegion WHERE GeneratorKey = ?1 ORDER BY rowid", {m_key});
    // A weight whose RegionID has no row in Region matches nothing and is left out of the list.
    for (; !w.IsEOF(); w.MoveNext())
        for (const auto& [id, name] : regions)
            if (id == w.GetLong(0)) f.regionWeights.emplace_back(name, Shown(w.GetValue(1)));
    SortRegionWeights();
    // These fields are registered with the values behind them, so that Ok can tell a number left
    // as shown from an edited one. Curve and mode are not registered here; Ok checks them against
    // the stored numbers itself.
    m_kept.Clear();
    unitfields::KeepGeneralFields(m_kept, f, db, m_key);
    m_kept.Keep(&f.multiplier, h.GetValue("Multiplier"));
    m_kept.Keep(&f.capacity, h.GetValue("Capacity"));
    m_kept.Keep(&f.spillage, h.GetValue("Spillage"));
    m_kept.Seal();
    return true;
}

// A refill can move every row, so f.area is worked out again from the stored id. When no row has
// that id it stays -1, and Ok continues with area id 0.
void HydroUnitEditor::RefreshAreas() {
    areas.clear();
    Recordset rs;
    rs.Open(m_context.CaseConnection, "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaName");
    f.area = -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (rs.GetLong(0) == m_storedArea) f.area = static_cast<int>(areas.size());
        areas.emplace_back(rs.GetLong(0), rs.GetText(1));
    }
}

// With the ids 4, 9, 2 in name order and 9 stored, f.curve becomes 1. After NewCurve the added
// curve is in the list but is not the selected one.
void HydroUnitEditor::RefreshCurves() {
    // The list is filled afresh with the unit's stored curve chosen.
    const long long chosen = m_storedCurve;
    curves.clear();
    Recordset rs;
    rs.Open(m_context.CaseConnection, "SELECT CurveID, CurveName FROM HydroCurve ORDER BY CurveName");
    f.curve = -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (rs.GetLong(0) == chosen) f.curve = static_cast<int>(curves.size());
        curves.emplace_back(rs.GetLong(0), rs.IsNull(1) ? std::string() : rs.GetText(1));
    }
}

// False covers a cancelled or empty name as well as a refusal or an error. The new id is one above
// the highest, so 7 gives 8. The row goes in on the connection of the edit level, while the file
// on disk is not part of any rollback.
bool HydroUnitEditor::NewCurve() {
    tq::db::Connection& db = m_context.CaseConnection;
    try {
        const Value last = db.Scalar("SELECT CurveID FROM HydroCurve ORDER BY CurveID DESC LIMIT 1");
        const long long id = (last.IsNull() ? 1 : last.AsInt64()) + 1;
        std::string name;
        InputRequest request;
        request.formIndex = 20;
        request.caption = "Input Hydro Curve File Name";
        request.prompt = "Curve Name :";
        if (!RunInput1(m_prompt, request, name) || name.empty()) return false;
        if (!db.Scalar("SELECT CurveID FROM HydroCurve WHERE CurveName = ?1", {name}).IsNull()) {
            m_prompt.MessageBox("Curve File already exists", MsgButtons::OK, MsgIcon::Information);
            return false;
        }
        if (const std::string problem = TemplateNameProblem(name); !problem.empty()) {
            m_prompt.MessageBox(problem, MsgButtons::OK, MsgIcon::Critical);
            return false;
        }
        const std::string file = "Curve_" + name + ".dat";
        // The file first: a row is never left without its file.
        WriteZeroTemplate((std::filesystem::path(m_context.CasePath) / file).string());
        db.Execute("INSERT INTO HydroCurve (CurveID, CurveName, CurveFile) VALUES (?1, ?2, ?3)", {id, name, file});
        RefreshCurves();
        return true;
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
}

// The row is looked up by the curve's name, and the id comes from the row found. The table holds a
// bare file name, so the case folder is put in front of it. Without a row the result holds setType
// alone, which is "2" here and "1" for the shapes of an hourly resource.
std::optional<std::vector<std::pair<std::string, std::string>>> HydroUnitEditor::EditCurveMembers() {
    if (f.curve < 0 || f.curve >= static_cast<int>(curves.size())) return std::nullopt;
    const std::string& name = curves[static_cast<std::size_t>(f.curve)].second;
    std::vector<std::pair<std::string, std::string>> members;
    Recordset rs;
    rs.Open(m_context.CaseConnection, "SELECT CurveID, CurveFile FROM HydroCurve WHERE CurveName = ?1", {name});
    if (!rs.IsEOF()) {
        members = {{"ShapeName", name},
                   {"activeid", std::to_string(rs.GetLong(0))},
                   {"ShapeFile", (std::filesystem::path(m_context.CasePath) / rs.GetText(1)).string()}};
    }
    members.emplace_back("setType", "2");
    return members;
}

// A blank weight is reported before the region index is looked at, and an index outside the list
// is refused without a message. Whether the weight is a number is left to Validate. A region may
// appear once, compared by its exact name.
bool HydroUnitEditor::AddRegion(int regionIndex, const std::string& weight) {
    if (Trim(weight).empty()) {
        m_prompt.MessageBox("Please provide the weight value of selected region.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return false;
    }
    if (regionIndex < 0 || regionIndex >= static_cast<int>(regions.size())) return false;
    const std::string& name = regions[static_cast<std::size_t>(regionIndex)].second;
    for (const auto& row : f.regionWeights)
        if (row.first == name) {
            m_prompt.MessageBox("The selected region is already existing in the table.", MsgButtons::OK,
                                MsgIcon::Exclamation);
            return false;
        }
    f.regionWeights.emplace_back(name, Trim(weight));
    SortRegionWeights();
    return true;
}

// Sorting moves rows, so a row index taken before AddRegion may point at another region
// afterwards. Being stable, the sort keeps rows with equal names in their earlier order.
void HydroUnitEditor::SortRegionWeights() {
    // The list is sorted by region name, as a sorted list view sorts: by
    // text, letter case ignored.
    std::stable_sort(f.regionWeights.begin(), f.regionWeights.end(),
                     [](const auto& a, const auto& b) { return ListTextLess(a.first, b.first); });
}

// An index outside the list, such as -1, is ignored. Only the list in memory changes; the table
// follows when Ok rewrites its rows.
void HydroUnitEditor::DeleteRegion(int row) {
    if (row >= 0 && row < static_cast<int>(f.regionWeights.size())) f.regionWeights.erase(f.regionWeights.begin() + row);
}

// Cancel and an empty answer both leave the weight as it was. Zero is accepted, since only numbers
// below 0 are refused. The region name does not change, so the list needs no new sort.
void HydroUnitEditor::EditRegionWeight(int row) {
    if (row < 0 || row >= static_cast<int>(f.regionWeights.size())) return;
    const auto answer = m_prompt.InputBox("Enter Weigth value:", {}, {});
    if (!answer || answer->empty()) return;
    if (!IsNumber(*answer)) {
        m_prompt.MessageBox("Please input numeric value.", MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    if (Number(*answer) < 0) {
        m_prompt.MessageBox("Please input positive value.", MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    f.regionWeights[static_cast<std::size_t>(row)].second = Trim(*answer);
}

// The weights are checked here because Ok converts them only after other parts of the edit are
// stored. Multiplier and capacity are not checked here: Ok tests each one as it writes it.
bool HydroUnitEditor::Validate() {
    focus.clear();
    selectText = false;
    // The message, then the field it names gets the focus, its text selected.
    const auto say = [&](const std::string& text, const char* control = "") {
        m_prompt.MessageBox(text, MsgButtons::OK, MsgIcon::Critical);
        focus = control;
        selectText = *control != '\0';
        return false;
    };
    if (unitfields::DatesOutOfOrder(f.commission, f.retirement)) return say("Commission Date cannot be later than Retirement Date!");
    if (f.name.empty()) return say("GerneratorName cannot be blank!", "TxtGenName");
    // The reason from ValidateBusID comes with its own icon, then the general refusal follows as a
    // second message.
    if (const std::string bus = ValidateBusID(m_context.CaseConnection, f.bus); !bus.empty()) {
        m_prompt.MessageBox(bus, MsgButtons::OK, ValidateBusIDIcon(bus));
        return say("BusID is not valid!");
    }
    if (f.unitId.empty()) return say("GerneratorID cannot be blank!", "TxtGenID");
    if (CharacterCount(f.longId) > 254) return say("Generator Long ID should be less than 255 characters!");
    if (CharacterCount(f.longName) > 254) return say("Generator Long Name should be less than 255 characters!");
    if (!IsNumber(f.initialDispatch)) return say("InitialDispatch should be a number!", "txtInitialDispatch");
    for (const auto& [region, weight] : f.regionWeights)
        if (!IsNumber(weight)) return say("The weight '" + weight + "' of region " + region + " is not a number.");
    return true;
}

// The writes form steps that do not undo one another: the general row is committed with the edit
// level, the Hydro data and unit counts come next, and dates and weights come last. A false result
// after the first step therefore leaves the earlier steps stored.
bool HydroUnitEditor::Ok() {
    if (!Validate()) return false;
    tq::db::Connection& db = m_context.CaseConnection;
    const long long areaId = f.area >= 0 ? areas[static_cast<std::size_t>(f.area)].first : 0;
    auto& slots = m_context.CurrentGenerator;
    try {
        // The general fields, then the edit is committed; the hydro data,
        // the dates and the region weights follow on their own.
        unitfields::UpdateGeneralRow(db, f, areaId, m_key, m_kept, false);
        unitfields::EndEditLevel(db, m_level, true);
        const long long curveId = f.curve >= 0 ? curves[static_cast<std::size_t>(f.curve)].first : 0;
        // Position 1 becomes mode 2. With no mode chosen the stored one is taken, so the
        // comparison below finds no change.
        const long long mode = f.mode >= 0 ? f.mode + 1 : m_storedMode;
        // An unchanged curve or mode keeps its stored value (Null included).
        const Value curve = curveId == m_storedCurve
                                ? db.Scalar("SELECT CurveID FROM Hydro WHERE GeneratorKey = ?1", {m_key})
                                : Value(curveId);
        // m_storedMode is a plain integer and cannot hold Null, so the column is read again and
        // its value is bound as it stands.
        const Value scheduleMode = mode == m_storedMode
                                       ? db.Scalar("SELECT ScheduleMode FROM Hydro WHERE GeneratorKey = ?1", {m_key})
                                       : Value(mode);
        db.Execute("UPDATE Hydro SET CurveID = ?1, ScheduleMode = ?2, Spillage = ?3 WHERE GeneratorKey = ?4",
                   {curve, scheduleMode, m_kept.Flag(f.spillage), m_key});
        // A number is written (a number left as shown keeps its stored
        // value); anything else is told and the stored value stays.
        const struct {
            const std::string& field;
            const char* column;
            const char* message;
        } numbers[] = {
            {f.multiplier, "Multiplier", "Hydro Curve Multiplier should be a number!"},
            {f.capacity, "Capacity", "Hydro Capacity should be a number!"},
        };
        // A field that is not a number stops neither the loop nor Ok: with a multiplier of "abc"
        // and a capacity of "50", the first is reported and the second is still written. The
        // column name joined into the SQL comes from the fixed table above; the value is bound.
        for (const auto& n : numbers) {
            if (IsNumber(n.field))
                db.Execute(std::string("UPDATE Hydro SET ") + n.column + " = ?1 WHERE GeneratorKey = ?2",
                           {m_kept.Number(n.field, n.column), m_key});
            else
                m_prompt.MessageBox(n.message);
        }
        // Counts the units of each plant afresh and touches only rows whose number differs. IS NOT
        // also catches a Null NumUnits, for which <> would yield Null and pass the row over.
        db.Execute("UPDATE HydroPlant SET NumUnits = (SELECT COUNT(PlantID) FROM Hydro WHERE Hydro.PlantID = "
                   "HydroPlant.PlantID) WHERE NumUnits IS NOT (SELECT COUNT(PlantID) FROM Hydro WHERE Hydro.PlantID = "
                   "HydroPlant.PlantID)");
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    // The old area and region names are passed along here; slots 14 and 15 get new ones only once
    // the lookup has found the area.
    unitfields::PublishGeneralFields(slots, f.name, f.bus, f.unitId, slots[14].AsText(), slots[15].AsText());
    // An area without a region keeps the dialog open; what is above is saved.
    const auto place = unitfields::FindAreaPlace(db, areaId, m_prompt, "");
    if (!place) return false;
    slots[14] = place->areaName;
    slots[15] = place->regionName;
    try {
        // Dates, deletion and new rows belong together: without one transaction around them, a
        // failing insert could leave the unit with its old weights gone and only some of the new
        // ones stored.
        tq::db::Transaction save(db);
        unitfields::UpdateGeneralDates(db, f, m_key, m_kept);
        // The list holds every region of the unit: rows of regions that are
        // gone are dropped.
        db.Execute("DELETE FROM HydroSchedRegion WHERE GeneratorKey = ?1", {m_key});
        for (const auto& [region, weight] : f.regionWeights) {
            // The id of the first region of that name (0 when none).
            long long id = 0;
            for (const auto& r : regions)
                if (r.second == region) {
                    id = r.first;
                    break;
                }
            // Validate has already refused weights that are not numbers, so Number gets text it
            // can convert.
            db.Execute("INSERT INTO HydroSchedRegion (GeneratorKey, RegionID, Weight) VALUES (?1, ?2, ?3)",
                       {m_key, id, Number(weight)});
        }
        save.Commit();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    return true;
}

// Only the database level needs undoing, as region weights and field edits live in memory until
// Ok. The destructor calls this as well, even after Ok has committed the level.
void HydroUnitEditor::Cancel() {
    tq::db::Connection& db = m_context.CaseConnection;
    unitfields::EndEditLevel(db, m_level, false);
}

}  // namespace tq::app
