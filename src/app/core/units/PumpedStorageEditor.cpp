/*
 * Edits one pumped storage unit, whose data is split between a Generator row and a PumpedStorage
 * row sharing a GeneratorKey. Load must run first: it sets the key, fills f and hands the raw
 * stored values to m_kept, from which the save takes the value of a field nobody changed. Ok
 * validates, writes both rows and publishes the new names to CurrentGenerator, the same slots that
 * gave Load its key. SaveBeforePlantList stores the storage row ahead of time, so that
 * RefreshPlants can find the chosen plant again through m_plantId.
 */
#include "app/core/units/PumpedStorageEditor.h"

#include <stdexcept>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/units/UnitFieldText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/db/Recordset.h"
#include "common/TextCase.h"

namespace tq::app {

namespace {

using tq::db::Recordset;
using tq::db::Value;
using unitfields::IsNumber;
using unitfields::Number;
using unitfields::Shown;
using unitfields::Trim;

using unitfields::NotNA;

Value Single(const std::string& text) { return Number(text); }

}  // namespace

// The whole table is recounted, so moving a unit corrects both the plant it left and the one it
// joined. A plant without units gets 0, as COUNT over no rows is 0 and not null.
void RecountPumpedStoragePlants(tq::db::Connection& db) {
    db.Execute("UPDATE PumpedStoragePlant SET NumUnits = (SELECT COUNT(PlantID) FROM PumpedStorage WHERE "
               "PumpedStorage.PlantID = PumpedStoragePlant.PlantID)");
}

PumpedStorageEditor::PumpedStorageEditor(AppContext& context, Prompt& prompt) : m_context(context), m_prompt(prompt) {}

// Both rows are fetched before f is touched, so a missing row leaves the fields as they were.
bool PumpedStorageEditor::Load() {
    tq::db::Connection& db = m_context.CaseConnection;
    m_key = m_context.CurrentGenerator[0].AsInt64();
    Recordset ps;
    ps.Open(db,
            "SELECT PCap, PCapMin, GCap, GCapMin, PumpingPrice, GeneratingPrice, WeeklyEnergy, PlantID FROM "
            "PumpedStorage WHERE GeneratorKey = ?1 ORDER BY rowid LIMIT 1",
            {m_key});
    if (ps.IsEOF()) {
        m_prompt.MessageBox("Error in finding the selected generator!", MsgButtons::OK, MsgIcon::None,
                            "Error in database -- Table PumpedStorage");
        return false;
    }
    Recordset g;
    g.Open(db,
           "SELECT GeneratorName, GeneratorID, LongID, LongName, InitialDispatch, ServiceStatus, BusID, LoadAreaID, "
           "SaveToBinary, CommissionDate, RetirementDate, SubType FROM Generator WHERE GeneratorKey = ?1",
           {m_key});
    if (g.IsEOF()) {
        m_prompt.MessageBox("Error in finding the selected Generator!", MsgButtons::OK, MsgIcon::None,
                            "Error in database -- Table Generator");
        return false;
    }
    f.pCap = unitfields::ShownColumn(ps.GetValue(0), "PumpedStorage", "PCap");
    f.pCapMin = unitfields::ShownColumn(ps.GetValue(1), "PumpedStorage", "PCapMin");
    f.gCap = unitfields::ShownColumn(ps.GetValue(2), "PumpedStorage", "GCap");
    f.gCapMin = unitfields::ShownColumn(ps.GetValue(3), "PumpedStorage", "GCapMin");
    f.pumpingPrice = unitfields::ShownColumn(ps.GetValue(4), "PumpedStorage", "PumpingPrice");
    f.generatingPrice = unitfields::ShownColumn(ps.GetValue(5), "PumpedStorage", "GeneratingPrice");
    f.weeklyEnergy = unitfields::ShownColumn(ps.GetValue(6), "PumpedStorage", "WeeklyEnergy");
    // A null plant becomes 0, which leaves the unit without a chosen plant unless some plant has
    // the ID 0.
    m_plantId = ps.IsNull(7) ? 0 : ps.GetLong(7);
    const auto text = [&](int i) { return g.IsNull(i) ? std::string() : g.GetText(i); };
    f.name = text(0);
    f.unitId = text(1);
    f.longId = text(2);
    f.longName = text(3);
    f.initialDispatch = unitfields::ShownColumn(g.GetValue(4), "Generator", "InitialDispatch");
    // A null flag counts as true, here and for saveToBinary below, which matches the defaults in
    // PumpedStorageFields.
    f.inService = g.IsNull(5) || g.GetBool(5);
    f.bus = Shown(g.GetValue(6));
    m_storedArea = g.IsNull(7) ? 0 : g.GetLong(7);
    f.saveToBinary = g.IsNull(8) || g.GetBool(8);
    f.commission = g.GetDate(9);
    f.retirement = g.GetDate(10);
    f.subType = text(11);
    // Both calls look for the stored IDs, so they must follow the assignments of m_storedArea and
    // m_plantId above.
    RefreshAreas();
    RefreshPlants();
    m_kept.Clear();
    unitfields::KeepGeneralFields(m_kept, f, db, m_key);
    // The order must match columns 0 to 6 of the PumpedStorage query, because the loop pairs
    // numbers[i] with ps.GetValue(i). The cycle efficiency is not among them, since it comes from
    // the plant.
    const std::string* numbers[] = {&f.pCap, &f.pCapMin, &f.gCap, &f.gCapMin,
                                    &f.pumpingPrice, &f.generatingPrice, &f.weeklyEnergy};
    for (int i = 0; i < 7; ++i) m_kept.Keep(numbers[i], ps.GetValue(i));
    m_kept.Seal();
    return true;
}

// The choice goes back to m_storedArea, which Load sets, so an area picked since then is replaced
// by the loaded one. If that area is not in the table, f.area stays -1 and Ok will not complete.
void PumpedStorageEditor::RefreshAreas() {
    areas.clear();
    f.area = -1;
    Recordset rs;
    rs.Open(m_context.CaseConnection, "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY rowid");
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (rs.GetLong(0) == m_storedArea) f.area = static_cast<int>(areas.size());
        areas.emplace_back(rs.GetLong(0), rs.GetText(1));
    }
}

// The selection follows m_plantId and not the former list position, so it survives plants being
// added or removed. If the plant itself is gone, f.plant is -1 and the efficiency is empty.
void PumpedStorageEditor::RefreshPlants() {
    plants.clear();
    f.plant = -1;
    f.cycleEfficiency.clear();
    Recordset rs;
    rs.Open(m_context.CaseConnection,
            "SELECT PlantID, PlantName, PlantEfficiency FROM PumpedStoragePlant ORDER BY rowid");
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (rs.GetLong(0) == m_plantId) {
            // The row is appended further down, so the size at this point is its index: a match on
            // the third row gives 2.
            f.plant = static_cast<int>(plants.size());
            f.cycleEfficiency = unitfields::ShownColumn(rs.GetValue(2), "PumpedStoragePlant", "PlantEfficiency");
        }
        plants.push_back({rs.GetLong(0), rs.IsNull(1) ? std::string() : rs.GetText(1),
                          unitfields::ShownColumn(rs.GetValue(2), "PumpedStoragePlant", "PlantEfficiency"),
                          rs.GetValue(2)});
    }
}

// Only the fields change here; m_plantId takes over the choice when a save begins.
void PumpedStorageEditor::ChoosePlant(int index) {
    if (index < 0 || index >= static_cast<int>(plants.size())) return;
    f.plant = index;
    f.cycleEfficiency = plants[static_cast<std::size_t>(index)].efficiency;
}

void PumpedStorageEditor::CycleEfficiencyFocused() {
    m_prompt.MessageBox("Please modify pumped storage plant efficiency.\nCycle efficiency of pumped storage generators "
                        "will be decided by the one of corresponding plant.",
                        MsgButtons::OK, MsgIcon::Exclamation);
}

// The first failing check ends the run, so the order decides which message the user sees. Empty
// fields come before number formats, and the lookups for duplicates come last.
bool PumpedStorageEditor::Validate() {
    tq::db::Connection& db = m_context.CaseConnection;
    focus.clear();
    selectText = false;
    // The message, then the field it names gets the focus (its text
    // selected where told).
    const auto say = [&](const std::string& text, MsgIcon icon, const std::string& title = {},
                         const char* field = "", bool select = false) {
        m_prompt.MessageBox(text, MsgButtons::OK, icon, title);
        focus = field;
        selectText = select;
        return false;
    };
    const char* kInput = "Input validation";
    if (unitfields::DatesOutOfOrder(f.commission, f.retirement))
        return say("Commission Date cannot be later than Retirement Date!", MsgIcon::Critical, kInput);
    if (f.name.empty()) return say("Please specify generator name.", MsgIcon::Exclamation, kInput, "TxtGenName", true);
    if (f.unitId.empty()) return say("Please specify generator ID.", MsgIcon::Exclamation, kInput, "TxtGenID", true);
    if (Trim(f.bus).empty()) return say("Please specify bus ID.", MsgIcon::Exclamation, kInput, "txtBus", true);
    if (f.pumpingPrice.empty())
        return say("Please specify pumping price.", MsgIcon::Exclamation, kInput, "txtPumpingPrice");
    if (f.generatingPrice.empty())
        return say("Please specify generating price.", MsgIcon::Exclamation, kInput, "txtGeneratingPrice");
    // Four fields share this message, and the focus goes to TxtPcap whichever of them is empty.
    if (f.pCap.empty() || f.pCapMin.empty() || f.gCap.empty() || f.gCapMin.empty())
        return say("Please specify pumped storage capacity.", MsgIcon::Exclamation, kInput, "TxtPcap");
    // The limit itself is refused: 29 characters is the longest Long ID accepted, and 59 the
    // longest Long Name below.
    if (CharacterCount(f.longId) >= 30)
        return say("Gernerator Long ID must be less than 30 charactors.", MsgIcon::Critical, {}, "TxtGenLongID");
    if (CharacterCount(f.longName) >= 60)
        return say("Gernerator Long Name must be less than 60 charactors!", MsgIcon::Critical, {}, "TxtGenLongName");
    // Two messages follow each other: the specific reason with its own icon, then the general one,
    // which also sets the focus.
    if (const std::string bus = ValidateBusID(db, f.bus); !bus.empty()) {
        m_prompt.MessageBox(bus, MsgButtons::OK, ValidateBusIDIcon(bus));
        return say("The Bus ID is not valid.", MsgIcon::Critical, {}, "txtBus");
    }
    if (f.plant < 0)
        return say("Please assign a plant for current pumped storage generator.", MsgIcon::Exclamation, {},
                   "CmbPSPlant");
    if (!IsNumber(f.pCap))
        return say("Pumping capacity field should be a number!", MsgIcon::None, kInput, "TxtPcap", true);
    if (!IsNumber(f.gCap))
        return say("Generating capacity field should be a number!", MsgIcon::None, kInput, "TxtGcap", true);
    if (!IsNumber(f.weeklyEnergy))
        return say("Weekly Energy field should be a number!", MsgIcon::None, kInput, "TxtWeeklyEnergy", true);
    // The unit's own key is excluded, otherwise an unchanged name would be reported as a duplicate
    // of itself.
    if (!db.Scalar("SELECT GeneratorKey FROM Generator WHERE GeneratorName = ?1 AND GeneratorKey <> ?2",
                   {f.name, m_key})
             .IsNull())
        return say("The generator name was already assigned to another generator!\nPlease specify an other generator "
                   "name.",
                   MsgIcon::Critical, "Generator Name Error", "TxtGenName");
    // The pair has to be unique, not the ID alone: ID 1 may exist on bus 100 and on bus 200, but
    // not twice on bus 100. std::stoll throws on text without a leading number, so this must stay
    // behind the bus check.
    if (!db.Scalar("SELECT GeneratorKey FROM Generator WHERE BusID = ?1 AND GeneratorID = ?2 AND GeneratorKey <> ?3",
                   {std::stoll(Trim(f.bus)), f.unitId, m_key})
             .IsNull())
        return say("The BusID/CKT combination was already assigned to another generator!\nPlease specify an other "
                   "BusID/CKT Combination.",
                   MsgIcon::Critical, "Generator BusID/CKT Error");
    // The minimums, the prices and the initial dispatch are not checked
    // here: the save stops at the first that is no number.
    return true;
}

// WriteStorageRow passes these seven through Kept, which throws a bare "Type mismatch"; testing
// them first lets the message name the field. The first bad one ends the check. The initial
// dispatch is absent because that row does not hold it.
bool PumpedStorageEditor::CheckNumbers() {
    // The numbers "Edit Pumped Storage PLant" writes at once, told in the
    // way OK tells its own.
    const std::pair<const std::string*, const char*> numbers[] = {
        {&f.pCapMin, "Pumping Minimum Capacity"}, {&f.gCapMin, "Generating Minimum Capacity"},
        {&f.pumpingPrice, "Pumping Price"},       {&f.generatingPrice, "Generating Price"},
        {&f.pCap, "Pumping Maximum Capacity"},    {&f.gCap, "Generating Maximum Capacity"},
        {&f.weeklyEnergy, "Weekly Energy"}};
    for (const auto& [text, label] : numbers)
        if (!IsNumber(*text)) {
            m_prompt.MessageBox(std::string(label) + " field should be a number!", MsgButtons::OK, MsgIcon::None,
                                "Input validation");
            return false;
        }
    return true;
}

// The test applies to untouched fields as well, since it runs before m_kept is asked.
Value PumpedStorageEditor::Kept(const std::string& field) const {
    // A text that holds no number cannot be stored as one.
    if (!IsNumber(field)) throw std::runtime_error("Type mismatch");
    return m_kept.Text(field, Single(field));
}

// The caller must set m_plantId first and decides about a transaction. All values are built before
// Execute is called, so a bad number throws with the row still unchanged.
void PumpedStorageEditor::WriteStorageRow() {
    // The cycle efficiency is the chosen plant's as stored.
    const Value cycle =
        f.plant >= 0 && f.plant < static_cast<int>(plants.size()) &&
                f.cycleEfficiency == plants[static_cast<std::size_t>(f.plant)].efficiency && IsNumber(f.cycleEfficiency)
            ? plants[static_cast<std::size_t>(f.plant)].storedEfficiency
            : Kept(f.cycleEfficiency);
    m_context.CaseConnection.Execute(
        "UPDATE PumpedStorage SET CycleEfficiency = ?1, PCap = ?2, PumpingPrice = ?3, PCapMin = ?4, GCap = ?5, "
        "GeneratingPrice = ?6, GCapMin = ?7, WeeklyEnergy = ?8, PlantID = ?9 WHERE GeneratorKey = ?10",
        {cycle, Kept(f.pCap), Kept(f.pumpingPrice), Kept(f.pCapMin), Kept(f.gCap), Kept(f.generatingPrice),
         Kept(f.gCapMin), Kept(f.weeklyEnergy), m_plantId, m_key});
}

bool PumpedStorageEditor::SaveBeforePlantList() {
    focus.clear();
    selectText = false;
    // Without plants there is nothing to choose; true with nothing written lets the plant list
    // open so that a first one can be added.
    if (plants.empty()) return true;
    if (f.plant < 0) {
        m_prompt.MessageBox("Please assign a plant for current pumped storage generator.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        focus = "CmbPSPlant";
        return false;
    }
    if (!CheckNumbers()) return false;
    tq::db::Connection& db = m_context.CaseConnection;
    try {
        // Unlike in Ok, the row and the plant counts are committed together here.
        tq::db::Transaction save(db);
        // WriteStorageRow stores m_plantId, and the recount reads the stored rows, so these three
        // steps depend on their order.
        m_plantId = plants[static_cast<std::size_t>(f.plant)].id;
        WriteStorageRow();
        RecountPumpedStoragePlants(db);
        save.Commit();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    return true;
}

bool PumpedStorageEditor::Ok() {
    if (!Validate()) return false;
    tq::db::Connection& db = m_context.CaseConnection;
    // The 0 for no area never reaches the database: the update below is skipped, and the method
    // returns before the region lookup.
    const long long areaId = f.area >= 0 ? areas[static_cast<std::size_t>(f.area)].first : 0;
    // Each step is written as it comes; a failing step is told and ends the
    // save, and what was written before it stays.
    try {
        // Kept throws while the values are being built, so a bad initial dispatch stops the save
        // before anything is written. A bad minimum or price throws later, in WriteStorageRow,
        // when this update is already stored.
        db.Execute(
            "UPDATE Generator SET GeneratorName = ?1, LongID = ?2, LongName = ?3, GeneratorID = ?4, InitialDispatch "
            "= ?5, ServiceStatus = ?6, SaveToBinary = ?7, BusID = ?8 WHERE GeneratorKey = ?9",
            {m_kept.Text(f.name, f.name), m_kept.Text(f.longId, NotNA(f.longId)),
             m_kept.Text(f.longName, NotNA(f.longName)), m_kept.Text(f.unitId, f.unitId), Kept(f.initialDispatch),
             m_kept.Flag(f.inService), m_kept.Flag(f.saveToBinary), m_kept.Text(f.bus, std::stoll(Trim(f.bus))),
             m_key});
        if (f.area >= 0)
            db.Execute("UPDATE Generator SET LoadAreaID = ?1 WHERE GeneratorKey = ?2", {areaId, m_key});
        // Indexing without a test relies on Validate having refused a plant of -1.
        m_plantId = plants[static_cast<std::size_t>(f.plant)].id;
        WriteStorageRow();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    auto& slots = m_context.CurrentGenerator;
    // Slots 14 and 15 are passed back as they are, so the former area and region names stay until
    // the lookup below succeeds.
    unitfields::PublishGeneralFields(slots, f.name, f.bus, f.unitId, slots[14].AsText(), slots[15].AsText());
    // An area without a region (or none chosen) keeps the dialog open; the
    // dates and the plants' unit counts are not written.
    if (f.area < 0) {
        m_prompt.MessageBox("Cannot find load areas and Region for the AreaID!", MsgButtons::OK, MsgIcon::Information);
        return false;
    }
    // The lookup follows the writes, so the new LoadAreaID stays stored even when no place is
    // found and the dialog remains open.
    const auto place = unitfields::FindAreaPlace(db, areaId, m_prompt, "");
    if (!place) return false;
    slots[14] = place->areaName;
    slots[15] = place->regionName;
    try {
        db.Execute("UPDATE Generator SET CommissionDate = ?1, RetirementDate = ?2 WHERE GeneratorKey = ?3",
                   {m_kept.Date(f.commission), m_kept.Date(f.retirement), m_key});
        // The count reads the PlantID that WriteStorageRow stored above, so it has to come after
        // that call.
        RecountPumpedStoragePlants(db);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    return true;
}

}  // namespace tq::app
