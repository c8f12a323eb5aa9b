/*
 * Loads one generator and its hourly resource row into editable fields, checks them and writes
 * them back. Load takes the key from the first CurrentGenerator slot, opens the transaction level
 * and fills the area and shape lists; the fields hold positions in those lists, not ids. NewShape
 * adds a shape and refills the list, while EditShapeMembers describes a chosen shape for its own
 * form. Ok runs Validate, commits the level with the general data, then writes the shape data, the
 * context slots and the dates in turn.
 */
#include "app/core/units/HourlyResourceEditor.h"

#include <filesystem>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/InputDialogs.h"
#include "app/core/units/HydroUnitEditor.h"
#include "app/core/units/UnitFieldText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/db/Recordset.h"
#include "common/TextCase.h"

namespace tq::app {

namespace {

using tq::db::Recordset;
using unitfields::IsNumber;
using unitfields::Number;
using unitfields::Shown;
using unitfields::Trim;

}  // namespace

// A position in this list is one less than the number stored in HourlyResource.Type: "2-Wind" is
// at position 1 and stored as 2.
const std::vector<std::string>& HourlyResourceTypes() {
    static const std::vector<std::string> t = {"1-Solar", "2-Wind", "3-Others"};
    return t;
}

// Unlike the resource types, these entries need no offset: Load and Ok carry the number in
// CommitmentPdf and DispatchPdf unchanged, so 2 is the lognormal entry.
const std::vector<std::string>& ShapeDistributions() {
    static const std::vector<std::string> d = {"0-Uniform Distribution", "1-Normal Distribution",
                                               "2-LogNormal Distribution"};
    return d;
}

HourlyResourceEditor::HourlyResourceEditor(AppContext& context, Prompt& prompt)
    : m_context(context), m_prompt(prompt) {}

// The catch takes everything because a destructor is noexcept by default, and an exception leaving
// it would end the program.
HourlyResourceEditor::~HourlyResourceEditor() {
    try {
        Cancel();
    } catch (...) {
        // The connection is gone; nothing to undo.
    }
}

// One inner join reads both tables, so a generator without an HourlyResource row gives no row, and
// Load fails before a transaction level is opened. The stored values are recorded last, once the
// fields and list positions are filled.
bool HourlyResourceEditor::Load() {
    tq::db::Connection& db = m_context.CaseConnection;
    m_key = m_context.CurrentGenerator[0].AsInt64();
    Recordset g;
    g.Open(db,
           "SELECT Generator.GeneratorName, Generator.LongID, Generator.LongName, Generator.BusID, "
           "Generator.GeneratorID, Generator.ServiceStatus, Generator.InitialDispatch, Generator.LoadAreaID, "
           "Generator.SaveToBinary, Generator.SubType, HourlyResource.CommitmentShapeID, "
           "HourlyResource.CommitmentMultiplier, HourlyResource.DispatchShapeID, HourlyResource.DispatchMultiplier, "
           "HourlyResource.CommitmentVariation, HourlyResource.CommitmentPdf, HourlyResource.DispatchVariation, "
           "HourlyResource.DispatchPdf, HourlyResource.Capacity, HourlyResource.Spillage, HourlyResource.Type, "
           "Generator.CommissionDate, Generator.RetirementDate FROM Generator INNER JOIN HourlyResource ON "
           "Generator.GeneratorKey = HourlyResource.GeneratorKey WHERE Generator.GeneratorKey = ?1",
           {m_key});
    if (g.IsEOF()) {
        m_prompt.MessageBox("Error in database table HourlyResource");
        return false;
    }
    const auto text = [&](int i) { return g.IsNull(i) ? std::string() : g.GetText(i); };
    f.name = text(0);
    f.longId = text(1);
    f.longName = text(2);
    f.bus = Shown(g.GetValue(3));
    f.unitId = text(4);
    // A Null ServiceStatus loads as in service and a Null SaveToBinary as true, while a Null
    // Spillage further down loads as false.
    f.inService = g.IsNull(5) || g.GetBool(5);
    f.initialDispatch = unitfields::ShownColumn(g.GetValue(6), "Generator", "InitialDispatch");
    // The stored ids stay apart from the fields, which carry list positions, so that a refilled
    // list can find the same row again at its new place.
    m_storedArea = g.GetLong(7);
    f.saveToBinary = g.IsNull(8) || g.GetBool(8);
    f.subType = text(9);
    m_storedShape[0] = g.GetLong(10);
    f.multiplier[0] = unitfields::ShownColumn(g.GetValue(11), "HourlyResource", "CommitmentMultiplier");
    // The id passes through a double and loses any fraction: 12.0 gives 12. Null gives 0.
    m_storedShape[1] = g.IsNull(12) ? 0 : static_cast<long long>(g.GetValue(12).AsDouble());
    f.multiplier[1] = unitfields::ShownColumn(g.GetValue(13), "HourlyResource", "DispatchMultiplier");
    f.variation[0] = unitfields::ShownColumn(g.GetValue(14), "HourlyResource", "CommitmentVariation");
    f.pdf[0] = g.IsNull(15) ? 0 : g.GetInt(15);
    f.variation[1] = unitfields::ShownColumn(g.GetValue(16), "HourlyResource", "DispatchVariation");
    f.pdf[1] = g.IsNull(17) ? 0 : g.GetInt(17);
    f.capacity = unitfields::ShownColumn(g.GetValue(18), "HourlyResource", "Capacity");
    f.spillage = !g.IsNull(19) && g.GetBool(19);
    // The column counts from 1 and the list from 0: a stored 2 becomes 1. Null, 0 and 4 all end as
    // -1, no type chosen.
    f.type = g.IsNull(20) ? -1 : g.GetInt(20) - 1;
    if (f.type < 0 || f.type > 2) f.type = -1;
    f.commission = g.GetDate(21);
    f.retirement = g.GetDate(22);
    // From here on, what is written on this connection, such as the row of a new shape, belongs to
    // the level until Ok or Cancel ends it.
    m_level = db.BeginTrans();
    RefreshAreas();
    f.shape[0] = f.shape[1] = -1;
    RefreshShapes();
    // Each field is registered by its address together with the value it was read from. Those
    // addresses stay good because f lives inside the editor and the editor cannot be copied.
    m_kept.Clear();
    unitfields::KeepGeneralFields(m_kept, f, db, m_key);
    m_kept.Keep(&f.multiplier[0], g.GetValue(11));
    m_kept.Keep(&f.multiplier[1], g.GetValue(13));
    m_kept.Keep(&f.variation[0], g.GetValue(14));
    m_kept.Keep(&f.pdf[0], g.GetValue(15));
    m_kept.Keep(&f.variation[1], g.GetValue(16));
    m_kept.Keep(&f.pdf[1], g.GetValue(17));
    m_kept.Keep(&f.capacity, g.GetValue(18));
    m_kept.Keep(&f.spillage, g.GetValue(19));
    m_kept.Keep(&f.type, g.GetValue(20));
    m_kept.Seal();
    return true;
}

// Finds the position of the stored area in the list sorted by name: with ids 7, 3, 9 and a stored
// 3, f.area becomes 1. An id found in no row leaves -1, which Ok turns into area id 0.
void HourlyResourceEditor::RefreshAreas() {
    areas.clear();
    Recordset rs;
    rs.Open(m_context.CaseConnection, "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaName");
    f.area = -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (rs.GetLong(0) == m_storedArea) f.area = static_cast<int>(areas.size());
        areas.emplace_back(rs.GetLong(0), rs.GetText(1));
    }
}

// One list serves both uses, so a single pass finds both positions, and commitment and dispatch
// may share a shape. A stored id without a Shape row leaves -1, which Validate refuses.
void HourlyResourceEditor::RefreshShapes() {
    // Each list selects the unit's stored shape again.
    const long long* chosen = m_storedShape;
    shapes.clear();
    Recordset rs;
    rs.Open(m_context.CaseConnection, "SELECT ShapeID, ShapeName FROM Shape ORDER BY ShapeName");
    f.shape[0] = f.shape[1] = -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        for (int i = 0; i < 2; ++i)
            if (rs.GetLong(0) == chosen[i]) f.shape[i] = static_cast<int>(shapes.size());
        // A shape with a Null name is listed with an empty text rather than skipped, so it can
        // still be selected by its id.
        shapes.emplace_back(rs.GetLong(0), rs.IsNull(1) ? std::string() : rs.GetText(1));
    }
}

// Takes the id after the highest one (12 gives 13, an empty table gives 1) and checks the name
// before anything is written. The file is written before the row, so an exception from the writing
// leaves no row behind. The file is outside the transaction: a rollback takes back only the row.
bool HourlyResourceEditor::NewShape() {
    tq::db::Connection& db = m_context.CaseConnection;
    try {
        const auto last = db.Scalar("SELECT ShapeID FROM Shape ORDER BY ShapeID DESC LIMIT 1");
        const long long id = (last.IsNull() ? 0 : last.AsInt64()) + 1;
        std::string name;
        InputRequest request;
        request.formIndex = 17;
        request.caption = "Input Shape File Name";
        request.prompt = "Shape Name :";
        if (!RunInput1(m_prompt, request, name) || name.empty()) return false;
        if (!db.Scalar("SELECT ShapeID FROM Shape WHERE ShapeName = ?1 COLLATE BINARY", {name}).IsNull()) {
            m_prompt.MessageBox("The shape File already exists. Please Input a new one.", MsgButtons::OK,
                                MsgIcon::Exclamation);
            return false;
        }
        if (const std::string problem = TemplateNameProblem(name); !problem.empty()) {
            m_prompt.MessageBox(problem, MsgButtons::OK, MsgIcon::Critical);
            return false;
        }
        const std::string file = "Shape_" + name + ".dat";
        WriteZeroTemplate((std::filesystem::path(m_context.CasePath) / file).string());
        db.Execute("INSERT INTO Shape (ShapeID, ShapeName, ShapeFile) VALUES (?1, ?2, ?3)", {id, name, file});
        RefreshShapes();
        return true;
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
}

// Any value of which other than 0 means dispatch. If the chosen shape has no row, the result holds
// setType alone; otherwise it also carries the name, the id and the file's path inside the case
// folder.
std::optional<std::vector<std::pair<std::string, std::string>>> HourlyResourceEditor::EditShapeMembers(int which) {
    const int index = f.shape[which == 0 ? 0 : 1];
    if (index < 0 || index >= static_cast<int>(shapes.size())) return std::nullopt;
    const auto& [id, name] = shapes[static_cast<std::size_t>(index)];
    std::vector<std::pair<std::string, std::string>> members;
    Recordset rs;
    rs.Open(m_context.CaseConnection, "SELECT ShapeFile FROM Shape WHERE ShapeID = ?1", {id});
    if (!rs.IsEOF())
        members = {{"ShapeName", name},
                   {"activeid", std::to_string(id)},
                   {"ShapeFile", (std::filesystem::path(m_context.CasePath) / rs.GetText(0)).string()}};
    members.emplace_back("setType", "1");
    return members;
}

// Stops at the first refusal. The focus fields are cleared first, so that a successful check
// leaves nothing from an earlier refusal. Ok depends on the shape checks here: it indexes the
// shape list without testing the positions for -1.
bool HourlyResourceEditor::Validate() {
    focus.clear();
    selectText = false;
    // The message, then the control it names gets the focus (its text
    // selected where told).
    const auto say = [&](const std::string& text, MsgIcon icon = MsgIcon::None, const std::string& title = {},
                         const char* control = "", bool select = false) {
        m_prompt.MessageBox(text, MsgButtons::OK, icon, title);
        focus = control;
        selectText = select;
        return false;
    };
    if (f.commission > f.retirement)
        return say("Commission Date cannot be later than Retirement Date!", MsgIcon::Critical, "Input validation");
    if (f.name.empty()) return say("GerneratorName is blank!", MsgIcon::None, {}, "TxtGenName", true);
    // An empty text from ValidateBusID means the bus is accepted. Otherwise the user sees two
    // messages, first its reason and then the general refusal.
    if (const std::string bus = ValidateBusID(m_context.CaseConnection, f.bus); !bus.empty()) {
        m_prompt.MessageBox(bus, MsgButtons::OK, ValidateBusIDIcon(bus));
        return say("BusID is not valid!");
    }
    if (f.unitId.empty()) return say("GerneratorID is blank!", MsgIcon::None, {}, "TxtGenID", true);
    if (CharacterCount(f.longId) > 254) return say("Generator Long ID should be less than 255 characters!");
    if (CharacterCount(f.longName) > 254) return say("Generator Long Name should be less than 255 characters!");
    if (!IsNumber(f.initialDispatch))
        return say("InitialDispatch should be a number!", MsgIcon::None, {}, "TxtInitialDispatch", true);
    if (Trim(f.multiplier[0]).empty())
        return say("Please assign a multiplier value for unit commitment.", MsgIcon::Exclamation, {}, "txtHrMult");
    if (Trim(f.multiplier[1]).empty())
        return say("Please assign a multiplier value for economic dispatch.", MsgIcon::Exclamation, {},
                   "txtDispatchMlt");
    if (f.shape[0] < 0)
        return say("Please assign a shape for unit commitment.", MsgIcon::Exclamation, {}, "cmbShape");
    if (f.shape[1] < 0)
        return say("Please assign a shape for economic dispatch.", MsgIcon::Exclamation, {}, "cmbDispatchHrShape");
    // The numbers the database would refuse are named here.
    const std::pair<const std::string*, const char*> numbers[] = {
        {&f.multiplier[0], "Unit Commitment Multiplier"}, {&f.multiplier[1], "Economic Dispatch Multiplier"},
        {&f.variation[0], "Unit Commitment Variation"},   {&f.variation[1], "Economic Dispatch Variation"},
        {&f.capacity, "Capacity"}};
    // A blank variation or capacity is tested as "0" and passes, matching the 0 that Ok puts in
    // for it. The multipliers cannot be blank here, since blank ones were refused above.
    for (const auto& [text, label] : numbers)
        if (!IsNumber(Trim(*text).empty() ? "0" : *text))
            return say(std::string(label) + " should be a number!", MsgIcon::Exclamation);
    return true;
}

// A false result means that the dialog stays open, not that nothing was stored: once the level is
// committed, a failing shape update leaves the general row saved.
bool HourlyResourceEditor::Ok() {
    if (!Validate()) return false;
    tq::db::Connection& db = m_context.CaseConnection;
    const long long areaId = f.area >= 0 ? areas[static_cast<std::size_t>(f.area)].first : 0;
    const auto orZero = [](const std::string& t) { return Trim(t).empty() ? 0.0 : Number(t); };
    // The general data is committed with the edit; the shape data follows
    // it, then the area's region is looked up and only then the dates are
    // written. An area without a region keeps the dialog open with the
    // rows before it saved.
    try {
        unitfields::UpdateGeneralRow(db, f, areaId, m_key, m_kept, false);
        unitfields::EndEditLevel(db, m_level, true);
        // The field travels by reference because Load registered it by address; a copy of its text
        // would have another address.
        const auto number = [&](const std::string& field, double edited) { return m_kept.Text(field, edited); };
        // For Type the edited value is the position plus one, so position 0 gives 1; with no type
        // chosen it is 3, the "3-Others" entry.
        db.Execute(
            "UPDATE HourlyResource SET Type = ?1, CommitmentShapeID = ?2, DispatchShapeID = ?3, "
            "CommitmentMultiplier = ?4, DispatchMultiplier = ?5, CommitmentVariation = ?6, DispatchVariation = ?7, "
            "Capacity = ?8, CommitmentPdf = ?9, DispatchPdf = ?10, Spillage = ?11 WHERE GeneratorKey = ?12",
            {m_kept.Int(f.type, f.type >= 0 ? f.type + 1 : 3), shapes[static_cast<std::size_t>(f.shape[0])].first,
             shapes[static_cast<std::size_t>(f.shape[1])].first, number(f.multiplier[0], Number(f.multiplier[0])),
             number(f.multiplier[1], Number(f.multiplier[1])), number(f.variation[0], orZero(f.variation[0])),
             number(f.variation[1], orZero(f.variation[1])), number(f.capacity, orZero(f.capacity)),
             m_kept.Int(f.pdf[0], f.pdf[0]), m_kept.Int(f.pdf[1], f.pdf[1]), m_kept.Flag(f.spillage), m_key});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    auto& slots = m_context.CurrentGenerator;
    // Slots 14 and 15 hold the area and region names. They are handed back unchanged for now,
    // because the new names are known only after the lookup that follows.
    unitfields::PublishGeneralFields(slots, f.name, f.bus, f.unitId, slots[14].AsText(), slots[15].AsText());
    const auto place = unitfields::FindAreaPlace(db, areaId, m_prompt, "Edit a Thermal");
    if (!place) return false;
    slots[14] = place->areaName;
    slots[15] = place->regionName;
    // The dates are the last write and have their own catch: an exception here leaves the rows and
    // slots above as already written.
    try {
        unitfields::UpdateGeneralDates(db, f, m_key, m_kept);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    return true;
}

// The destructor calls this too, so EndEditLevel is also reached after Ok has committed, and with
// m_level still 0 when Load failed before opening a level.
void HourlyResourceEditor::Cancel() {
    tq::db::Connection& db = m_context.CaseConnection;
    unitfields::EndEditLevel(db, m_level, false);
}

}  // namespace tq::app
