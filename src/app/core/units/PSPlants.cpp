/*
 * Keeps the list of pumped storage plants and checks what is typed into a plant's edit dialog. Add
 * and Edit pass the shared PSPlantRecord to a dialog callback and go on only if it comes back with
 * IsAccepted, which PSPlantEdit::Ok sets after its last check. The list then writes the plant and
 * its units' efficiency in one transaction and reads the rows again in the order shown before.
 * PSPlantEdit itself only reads the database, to list unit names and find duplicates; the writing
 * is left to PSPlants.
 */
#include "app/core/units/PSPlants.h"

#include <algorithm>

#include "app/core/units/PumpedStorageEditor.h"
#include "app/core/units/UnitFieldText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/NumberText.h"
#include "common/db/Recordset.h"

namespace tq::app {

namespace {

using tq::db::Recordset;
using unitfields::IsNumber;
using unitfields::Number;
using unitfields::Trim;

// Indexed like PSPlantEdit::texts, so entry i names field i in the messages.
const char* kLabels[8] = {"Plant ID",         "Plant Name",       "Maximum Pond Size", "Minimum Pond Size",
                          "Start Volume",     "Plant Efficiency", "Plant Capacity Factor", "Cost Benefit Ratio"};

std::string Text(double v) { return SingleText(v); }

}  // namespace

const std::vector<std::string>& PSPlantHeaders() {
    // The order matches the SELECT in PSPlants::Reload. The list shows unit count and end volume,
    // which the dialog has no field for.
    static const std::vector<std::string> h = {
        "Plant ID",         "Plant Name",       "Number of Units",    "Max Pond Size",
        "Min Pond Size",    "Start Volume",     "End Volume",         "PLant Efficiency",
        "PLant Cap Factor", "Cost Benefit Ratio", "Schedule Mode",    "Fixed Pumping"};
    return h;
}

PSPlantEdit::PSPlantEdit(tq::db::Connection& db, Prompt& prompt, PSPlantRecord record)
    : m_db(db), m_prompt(prompt), m_record(std::move(record)) {
    // For an added plant this is all: eight empty texts, no schedule option and no unit names,
    // whatever the record still carries from its last use.
    texts.assign(8, std::string());
    if (!m_record.IsEdit) return;
    m_openedId = m_record.PlantID;
    m_openedName = m_record.PlantName;
    texts = {std::to_string(m_record.PlantID), m_record.PlantName, Text(m_record.MaxPondSize),
             Text(m_record.MinPondSize),       Text(m_record.StartVolume), Text(m_record.PlantEfficiency),
             Text(m_record.PlantCapFactor),    Text(m_record.CostBenefitRatio)};
    // Lined up with texts by index; the two zeros only fill the places of ID and name, which the
    // loop skips.
    const double numbers[8] = {0, 0, m_record.MaxPondSize, m_record.MinPondSize, m_record.StartVolume,
                               m_record.PlantEfficiency, m_record.PlantCapFactor, m_record.CostBenefitRatio};
    // The texts are complete before the addresses of their elements are handed over; Ok later asks
    // about these same strings to tell typed numbers from those left alone.
    for (std::size_t i = 2; i < 8; ++i) m_kept.Keep(&texts[i], numbers[i]);
    m_kept.Seal();
    fixedPumping = m_record.FixedPumping;
    // Modes 3 and 4 become options 0 and 1. Any other mode selects neither, and Ok then leaves
    // ScheduleMode as it is.
    scheduleOption = m_record.ScheduleMode == 3 ? 0 : m_record.ScheduleMode == 4 ? 1 : -1;
    Recordset rs;
    rs.Open(db,
            "SELECT Generator.GeneratorName FROM PumpedStorage INNER JOIN Generator ON Generator.GeneratorKey = "
            "PumpedStorage.GeneratorKey WHERE PumpedStorage.PlantID = ?1 ORDER BY PumpedStorage.rowid",
            {m_record.PlantID});
    // A unit without a name still gets its line, as an empty text.
    for (; !rs.IsEOF(); rs.MoveNext()) unitNames.push_back(rs.IsNull(0) ? std::string() : rs.GetText(0));
}

bool PSPlantEdit::Ok() {
    focus = -1;
    for (const std::string& t : texts)
        if (t.empty()) {
            m_prompt.MessageBox("Please specify the value of every item.", MsgButtons::OK, MsgIcon::Exclamation);
            return false;
        }
    for (int i = 0; i < 8; ++i) {
        if (i == 1) continue;
        const std::string& t = texts[static_cast<std::size_t>(i)];
        // The name is exempt. The ID must also be digits only once trimmed: "1.5" and "-3" are
        // numbers but are refused, so std::stoll below reads the whole text.
        if (!IsNumber(t) || (i == 0 && Trim(t).find_first_not_of("0123456789") != std::string::npos)) {
            m_prompt.MessageBox("The value '" + t + "' of " + kLabels[i] + " is not a number.", MsgButtons::OK,
                                MsgIcon::Critical, "Input Error");
            focus = i;
            return false;
        }
    }
    // Compared in single precision because the limits are floats: "0.6" becomes exactly 0.6f and
    // passes, while as a double it would lie just below 0.6f and raise the question.
    const auto f = [&](int i) { return static_cast<float>(Number(texts[static_cast<std::size_t>(i)])); };
    // Yes to "adjust" stops with the focus on the value.
    const auto ask = [&](int field, const std::string& text) {
        if (m_prompt.MessageBox(text + "\nDo you want to adjust the value?", MsgButtons::YesNo,
                                MsgIcon::Exclamation) != MsgResult::Yes)
            return false;
        focus = field;
        return true;
    };
    if ((f(5) < 0.6f || f(5) > 0.9f) &&
        ask(5, "Typical value of pumped storage plant efficiency is between 0.6~0.9."))
        return false;
    if ((f(6) < 0.01f || f(6) > 0.35f) &&
        ask(6, "Typical value of pumped storage plant target capacity factor is between 0.01~0.35."))
        return false;
    if ((f(7) < 0.5f || f(7) > 1.5f) &&
        ask(7, "Typical value of pumped storage plant cost benefit ratio is between 0.5~1.5."))
        return false;
    // Both limits are allowed. This stop has no "keep it" answer, and it also catches crossed
    // limits: with maximum 10 and minimum 20 no start volume passes.
    if (f(4) > f(2) || f(4) < f(3)) {
        m_prompt.MessageBox("Start volume and end volume should be between maximum pond size and minimum pond "
                            "size.\nPlease modify the start volume (end volume) value.",
                            MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    const long long id = std::stoll(Trim(texts[0]));
    const std::string& name = texts[1];
    // An edited plant's own row would match its unchanged ID or name, so each is looked up only
    // when it differs from what was opened. An added plant has both looked up.
    const bool checkId = m_record.IsEdit ? id != m_openedId : true;
    const bool checkName = m_record.IsEdit ? name != m_openedName : true;
    if (checkId && !m_db.Scalar("SELECT PlantID FROM PumpedStoragePlant WHERE PlantID = ?1", {id}).IsNull()) {
        m_prompt.MessageBox("Cannot save current setting: A plant ID with the ID you specified already exists. Please "
                            "specify a different plant ID.",
                            MsgButtons::OK, MsgIcon::Critical, "Input Error");
        focus = 0;
        return false;
    }
    // The binary collation makes case count: "North" and "north" are two different names.
    if (checkName &&
        !m_db.Scalar("SELECT PlantID FROM PumpedStoragePlant WHERE PlantName = ?1 COLLATE BINARY", {name}).IsNull()) {
        m_prompt.MessageBox("Cannot save current setting: A plant name with the name you specified already exists. "
                            "Please specify a different plant Name.",
                            MsgButtons::OK, MsgIcon::Critical, "Input Error");
        focus = 0;
        return false;
    }
    // The record changes only from here on, after every check has passed, so a refused OK leaves
    // it as it was.
    m_record.PlantID = id;
    m_record.PlantName = name;
    // A number left as shown keeps its stored value; a typed one is the
    // single it stands for.
    const auto number = [&](int i) {
        const std::string& t = texts[static_cast<std::size_t>(i)];
        return m_kept.Untouched(t) ? m_kept.Number(t, kLabels[i]).AsDouble() : SingleStored(Number(t));
    };
    m_record.MaxPondSize = number(2);
    m_record.MinPondSize = number(3);
    m_record.StartVolume = number(4);
    // The dialog has one volume field for both, so the end volume equals the start volume.
    m_record.EndVolume = number(4);
    m_record.PlantEfficiency = number(5);
    m_record.PlantCapFactor = number(6);
    m_record.CostBenefitRatio = number(7);
    m_record.FixedPumping = fixedPumping;
    // With neither option chosen, the mode the record came with stays.
    if (scheduleOption == 0) m_record.ScheduleMode = 3;
    if (scheduleOption == 1) m_record.ScheduleMode = 4;
    m_record.IsAccepted = true;
    return true;
}

PSPlants::PSPlants(tq::db::Connection& db, Prompt& prompt, PSPlantRecord& record)
    : m_db(db), m_prompt(prompt), m_record(record) {
    Reload();
}

void PSPlants::Reload() {
    m_rows.clear();
    Recordset rs;
    rs.Open(m_db,
            "SELECT PlantID, PlantName, NumUnits, MaxPondSize, MinPondSize, StartVolume, EndVolume, PlantEfficiency, "
            "PlantCapFactor, CostBenefitRatio, ScheduleMode, FixedPumping FROM PumpedStoragePlant ORDER BY PlantID");
    // A null number reads as 0, so a plant with missing values still gets a row.
    const auto num = [&](int i) { return rs.IsNull(i) ? 0.0 : rs.GetValue(i).AsDouble(); };
    for (; !rs.IsEOF(); rs.MoveNext()) {
        PSPlantRecord r;
        r.PlantID = rs.GetLong(0);
        r.PlantName = rs.IsNull(1) ? std::string() : rs.GetText(1);
        r.NumUnits = rs.IsNull(2) ? 0 : rs.GetLong(2);
        r.MaxPondSize = num(3);
        r.MinPondSize = num(4);
        r.StartVolume = num(5);
        r.EndVolume = num(6);
        r.PlantEfficiency = num(7);
        r.PlantCapFactor = num(8);
        r.CostBenefitRatio = num(9);
        r.ScheduleMode = rs.IsNull(10) ? 0 : rs.GetInt(10);
        r.FixedPumping = !rs.IsNull(11) && rs.GetBool(11);
        m_rows.push_back(r);
    }
    // Keeps the selection inside the list: with current 2 and two rows left it becomes 1, and with
    // no rows -1.
    if (current >= static_cast<int>(m_rows.size())) current = static_cast<int>(m_rows.size()) - 1;
}

// Must be called before Reload, which clears m_rows and reads them back by PlantID.
std::vector<long long> PSPlants::ShownOrder() const {
    std::vector<long long> ids;
    for (const PSPlantRecord& r : m_rows) ids.push_back(r.PlantID);
    return ids;
}

void PSPlants::Reload(const std::vector<long long>& order) {
    Reload();
    const auto rank = [&](long long id) {
        // An ID missing from order gets order.size(), a rank behind all known ones. With order 5,
        // 2 and rows 2, 5, 7 the list becomes 5, 2, 7; the stable sort leaves several newcomers in
        // ID order.
        return static_cast<std::size_t>(std::find(order.begin(), order.end(), id) - order.begin());
    };
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&](const PSPlantRecord& a, const PSPlantRecord& b) { return rank(a.PlantID) < rank(b.PlantID); });
}

bool PSPlants::Add(const PSPlantDialogFn& dialog) {
    // Only the flags are reset; the other values remain from the last use. They stay reset when
    // the dialog is cancelled.
    m_record.IsNew = true;
    m_record.IsEdit = false;
    m_record.IsAccepted = false;
    const PSPlantRecord r = dialog(m_record);
    if (!r.IsAccepted) return false;
    m_record = r;
    tq::db::Transaction save(m_db);
    // A new plant starts with 0 units, and ?5 fills both volumes.
    m_db.Execute(
        "INSERT INTO PumpedStoragePlant (PlantID, PlantName, NumUnits, MaxPondSize, MinPondSize, StartVolume, "
        "EndVolume, PlantEfficiency, PlantCapFactor, CostBenefitRatio, ScheduleMode, FixedPumping) VALUES (?1, ?2, 0, "
        "?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, ?10)",
        {r.PlantID, r.PlantName, r.MaxPondSize, r.MinPondSize, r.StartVolume, r.PlantEfficiency, r.PlantCapFactor,
         r.CostBenefitRatio, r.ScheduleMode, r.FixedPumping});
    // Reaches units that already carry this plant ID, so their efficiency agrees with the plant's.
    m_db.Execute("UPDATE PumpedStorage SET CycleEfficiency = ?1 WHERE PlantID = ?2", {r.PlantEfficiency, r.PlantID});
    // Taken from the rows still in memory, which lack the new plant; Reload therefore puts it
    // last.
    const std::vector<long long> order = ShownOrder();
    save.Commit();
    Reload(order);
    // The selection moves to the first row, not to the added plant.
    current = m_rows.empty() ? -1 : 0;
    return true;
}

bool PSPlants::Edit(const PSPlantDialogFn& dialog) {
    if (current < 0 || current >= static_cast<int>(m_rows.size())) return false;
    // The record takes the plant's values, kept also when the dialog is
    // cancelled.
    m_record = m_rows[static_cast<std::size_t>(current)];
    // Saved before the dialog can change the ID: the stored plant and its units are still found
    // under the old one.
    const long long oldId = m_record.PlantID;
    m_record.IsEdit = true;
    m_record.IsNew = false;
    m_record.IsAccepted = false;
    const PSPlantRecord r = dialog(m_record);
    if (!r.IsAccepted) return false;
    m_record = r;
    tq::db::Transaction save(m_db);
    // The units follow their plant to its new ID.
    if (r.PlantID != oldId)
        m_db.Execute("UPDATE PumpedStorage SET PlantID = ?1 WHERE PlantID = ?2", {r.PlantID, oldId});
    // Runs after the units have moved, since it looks for the new ID: when plant 3 becomes 8, its
    // units are already under 8.
    m_db.Execute("UPDATE PumpedStorage SET CycleEfficiency = ?1 WHERE PlantID = ?2", {r.PlantEfficiency, r.PlantID});
    // NumUnits is left out, as the dialog does not change it; ?5 again sets both volumes.
    m_db.Execute(
        "UPDATE PumpedStoragePlant SET PlantID = ?1, PlantName = ?2, MaxPondSize = ?3, MinPondSize = ?4, StartVolume "
        "= ?5, EndVolume = ?5, PlantEfficiency = ?6, PlantCapFactor = ?7, CostBenefitRatio = ?8, ScheduleMode = ?9, "
        "FixedPumping = ?10 WHERE PlantID = ?11",
        {r.PlantID, r.PlantName, r.MaxPondSize, r.MinPondSize, r.StartVolume, r.PlantEfficiency, r.PlantCapFactor,
         r.CostBenefitRatio, r.ScheduleMode, r.FixedPumping, oldId});
    std::vector<long long> order = ShownOrder();
    // The new ID takes the old one's place: order 3, 1 with 3 changed to 8 becomes 8, 1. Otherwise
    // the plant would count as unknown and move to the end.
    std::replace(order.begin(), order.end(), oldId, r.PlantID);
    save.Commit();
    Reload(order);
    // The selection follows the edited plant by its ID.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].PlantID == r.PlantID) current = static_cast<int>(i);
    return true;
}

bool PSPlants::Delete() {
    // Computed first because the row may be read only when current is a valid index; every use of
    // it below depends on this.
    const bool none = current < 0 || current >= static_cast<int>(m_rows.size());
    // An empty list has no plant with units: the question comes, and then
    // nothing.
    if (!none && m_rows[static_cast<std::size_t>(current)].NumUnits != 0) {
        m_prompt.MessageBox("There are generators in current plant, you cannot delete the pumped storage plant.",
                            MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    if (m_prompt.MessageBox("Are you sure you want to delete current pumped storage plant?", MsgButtons::YesNo,
                            MsgIcon::Exclamation) != MsgResult::Yes ||
        none)
        return false;
    try {
        m_db.Execute("DELETE FROM PumpedStoragePlant WHERE PlantID = ?1",
                     {m_rows[static_cast<std::size_t>(current)].PlantID});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    // ShownOrder runs before Reload clears the rows. The deleted ID is still in that order but
    // does no harm, as no row asks for its rank.
    Reload(ShownOrder());
    current = m_rows.empty() ? -1 : 0;
    return true;
}

}  // namespace tq::app
