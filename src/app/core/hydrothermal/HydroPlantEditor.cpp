/*
 * Keeps lists of hydro plants and load areas read from the case database and carries a form's
 * edits, held as text, back into it. Load fills both lists, and Add, Store and Delete write to the
 * database and then load again, so a row number is only good for the list as last read. Update and
 * StoreShown turn the texts into numbers under different checks and both finish in Store. They
 * return an empty string when there is nothing to report and otherwise the message for the user.
 */
#include "app/core/hydrothermal/HydroPlantEditor.h"

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "common/db/Statement.h"
#include "common/TextCase.h"

#include <cmath>
#include <cstdlib>

namespace tq::app::hydro {

namespace {

// Removes spaces only; tabs and line ends stay. Text made up of spaces becomes empty.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" ");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" ");
    return s.substr(b, e - b + 1);
}

// The whole text must be a finite number: " 12.5 " passes, while "12a", "inf" and "1e999" are
// refused. The out value may have been changed even when the result is false.
bool Number(const std::string& text, double& out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

}  // namespace

// Area names are trimmed here, and the lookups compare with the trimmed form. If reading the
// plants fails, the areas stay loaded and the exception goes on to the caller.
void HydroPlantEditor::Load() {
    m_areas.clear();
    m_plants.clear();
    {
        db::Statement st(m_db, "SELECT LoadAreaID, LoadAreaName FROM LoadArea ORDER BY LoadAreaID");
        while (st.Step()) m_areas.emplace_back(static_cast<long>(st.GetInt64(0)), Trim(st.GetText(1)));
    }
    // A failed read leaves no plant list.
    try {
        ReadPlants();
    } catch (...) {
        m_plants.clear();
        throw;
    }
}

void HydroPlantEditor::ReadPlants() {
    db::Statement st(m_db, "SELECT PlantID, PlantName, NumUnits, MaxHydroCap, MinHydroCap, StartVolume, EndVolume, "
                           "Efficiency, LoadAreaID, RampingRate FROM HydroPlant ORDER BY PlantID");
    while (st.Step()) {
        HydroPlantRow r;
        r.PlantID = static_cast<long>(st.GetInt64(0));
        r.PlantName = st.GetText(1);
        r.NumUnits = static_cast<long>(st.GetInt64(2));
        r.MaxHydroCap = st.GetDouble(3);
        r.MinHydroCap = st.GetDouble(4);
        r.StartVolume = st.GetDouble(5);
        r.EndVolume = st.GetDouble(6);
        r.Efficiency = st.GetDouble(7);
        // Store writes the area ID as a floating-point value, so it is read as one and rounded
        // back. A null column leaves the ID empty, which is not the same as 0.
        if (!st.IsNull(8)) r.LoadAreaID = static_cast<long>(std::lround(st.GetDouble(8)));
        r.RampingRate = static_cast<float>(st.GetDouble(9));
        m_plants.push_back(r);
    }
}

// Needs an exact match, including case. With duplicate names the lowest ID wins, and 0 stands for
// no match.
long HydroPlantEditor::GetLoadAreaID(const std::string& name) const {
    for (const auto& [id, n] : m_areas)
        if (n == name) return id;
    return 0;
}

std::string HydroPlantEditor::GetLoadAreaName(long id) const {
    for (const auto& [i, n] : m_areas)
        if (i == id) return n;
    return "";
}

std::vector<std::string> HydroPlantEditor::Units(long plantID) const {
    std::vector<std::string> names;
    db::Statement st(m_db, "SELECT Generator.GeneratorName FROM Hydro INNER JOIN Generator ON "
                           "Generator.GeneratorKey=Hydro.GeneratorKey WHERE Hydro.PlantID=? ORDER BY Hydro.GeneratorKey");
    st.BindInt64(1, plantID);
    while (st.Step()) names.push_back(st.GetText(0));
    return names;
}

// A row beyond the list throws here, unlike in the editing methods. The area name is empty both
// for a null ID and for one that is not in the area list.
PlantDetail HydroPlantEditor::Detail(size_t row) const {
    const auto& p = m_plants.at(row);
    auto n = [](double v) { return GeneralDouble(v); };
    return {p.PlantName, n(p.MaxHydroCap), n(p.MinHydroCap), n(p.StartVolume), n(p.EndVolume),
            n(p.Efficiency), GeneralSingle(static_cast<float>(p.RampingRate)),
            p.LoadAreaID ? GetLoadAreaName(*p.LoadAreaID) : ""};
}

size_t HydroPlantEditor::Add() {
    long id = 1;
    // The maximum of an empty table is null, hence the fixed 1 for an empty list. Plants 1 and 4
    // lead to ID 5 and the name HYPlant5.
    if (!m_plants.empty()) id = static_cast<long>(m_db.Scalar("SELECT MAX(PlantID) FROM HydroPlant").AsInt64()) + 1;
    m_db.Execute("INSERT INTO HydroPlant (PlantID, PlantName, NumUnits, MaxHydroCap, MinHydroCap, StartVolume, "
                 "EndVolume, Efficiency, LoadAreaID, RampingRate) VALUES (?, ?, 0, 0, 0, 0, 0, 1, 0, 9999)",
                 {db::Value(static_cast<std::int64_t>(id)), db::Value("HYPlant" + std::to_string(id))});
    Load();
    // Load has rebuilt the list, so the new plant's row is looked up by its ID.
    for (size_t i = 0; i < m_plants.size(); ++i)
        if (m_plants[i].PlantID == id) return i;
    return m_plants.size() - 1;
}

// Checks run from missing entries to bad numbers, and the first problem found is returned with
// nothing stored. A row outside the list changes nothing and also gives an empty string.
std::string HydroPlantEditor::Update(size_t row, const PlantDetail& d) {
    if (row >= m_plants.size()) return "";
    for (const auto* t : {&d.name, &d.maxCap, &d.minCap, &d.startVol, &d.endVol, &d.efficiency, &d.ramping})
        if (t->empty()) return "Please fill out all information for Hydro Plant.";
    if (d.areaName.empty()) return "Please select a load area for present hydro plant.";
    // The efficiency limit comes before the other numbers are taken.
    double v[6];
    if (!Number(d.efficiency, v[4])) return "\"" + d.efficiency + "\" is no number.";
    // Only values above 1 are refused, so the efficiency of 1 that Add stores passes.
    if (v[4] > 1) return "Efficiency of hydro plant should be less than one.\r\nPlease verify it.";
    const std::string* texts[6] = {&d.maxCap, &d.minCap, &d.startVol, &d.endVol, &d.efficiency, &d.ramping};
    for (int i = 0; i < 6; ++i)
        if (!Number(*texts[i], v[i])) return "\"" + *texts[i] + "\" is no number.";
    return Store(row, Trim(d.name), v, GetLoadAreaID(d.areaName));
}

// Takes the texts with fewer checks than Update: no efficiency limit, no demand for an area, and
// the name is not trimmed. An empty number is still refused, because Number rejects it.
std::string HydroPlantEditor::StoreShown(size_t row, const PlantDetail& d) {
    if (row >= m_plants.size()) return "";
    double v[6];
    const std::string* texts[6] = {&d.maxCap, &d.minCap, &d.startVol, &d.endVol, &d.efficiency, &d.ramping};
    for (int i = 0; i < 6; ++i)
        if (!Number(*texts[i], v[i])) return "\"" + *texts[i] + "\" is no number.";
    return Store(row, d.name, v, GetLoadAreaID(d.areaName));
}

// Expects a valid row and v in the order maximum, minimum, start volume, end volume, efficiency,
// ramping rate, as both callers build it. The closing Load replaces the list, so references into
// it do not survive this call.
std::string HydroPlantEditor::Store(size_t row, const std::string& name, const double (&v)[6], long areaID) {
    // The name also names the plant's inflow file.
    if (!IsSafeFileNamePart(name))
        return "A hydro plant name cannot hold \"/\", \"\\\", \"..\" or a control character.";
    if (CharacterCount(name) > 50) return "A hydro plant name has at most 50 characters.";
    // The ramping rate is rounded to single precision before it is stored, matching how it is read
    // back and compared in Differs.
    m_db.Execute("UPDATE HydroPlant SET PlantName=?, MaxHydroCap=?, MinHydroCap=?, StartVolume=?, EndVolume=?, "
                 "Efficiency=?, RampingRate=?, LoadAreaID=? WHERE PlantID=?",
                 {db::Value(name), db::Value(v[0]), db::Value(v[1]), db::Value(v[2]), db::Value(v[3]),
                  db::Value(v[4]), db::Value(static_cast<double>(static_cast<float>(v[5]))),
                  db::Value(static_cast<double>(areaID)),
                  db::Value(static_cast<std::int64_t>(m_plants[row].PlantID))});
    Load();
    return "";
}

bool HydroPlantEditor::Delete(size_t row, Prompt& prompt) {
    if (row >= m_plants.size()) return false;
    // Uses the unit count from the last Load, not a fresh query.
    if (m_plants[row].NumUnits != 0) {
        prompt.MessageBox("There are generators in current plant, you cannot delete the hydro plant.",
                          MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    if (prompt.MessageBox("Are you sure you want to delete current hydro plant, \r\nand all this hydro plant related "
                          "monthly data?",
                          MsgButtons::YesNo, MsgIcon::Exclamation) != MsgResult::Yes)
        return false;
    db::Params id{db::Value(static_cast<std::int64_t>(m_plants[row].PlantID))};
    // The three deletes take effect together at Commit, so a failure in between does not leave a
    // plant stripped of only part of its data. The list is reloaded after that.
    db::Transaction t(m_db);
    m_db.Execute("DELETE FROM HydroPlantWeeklyVariable WHERE PlantID=?", id);
    m_db.Execute("DELETE FROM HydroPlantMonthlyVariable WHERE PlantID=?", id);
    m_db.Execute("DELETE FROM HydroPlant WHERE PlantID=?", id);
    t.Commit();
    Load();
    return true;
}

// Tells whether the shown texts depart from the loaded row. Text that is no number counts as a
// change, a row outside the list does not.
bool HydroPlantEditor::Differs(size_t row, const PlantDetail& d) const {
    if (row >= m_plants.size()) return false;
    const auto& p = m_plants[row];
    if (d.name != p.PlantName) return true;
    const double cols[6] = {p.MaxHydroCap, p.MinHydroCap, p.StartVolume, p.EndVolume, p.Efficiency, p.RampingRate};
    const std::string* texts[6] = {&d.maxCap, &d.minCap, &d.startVol, &d.endVol, &d.efficiency, &d.ramping};
    // Apart from the ramping rate, the allowed gap is a billionth of the stored value, and at
    // least 1e-9: for 2000 it is 0.000002.
    for (int i = 0; i < 6; ++i) {
        double v = 0;
        if (!Number(*texts[i], v)) return true;
        // The ramping rate is held in single precision.
        if (i == 5 ? static_cast<float>(v) != static_cast<float>(cols[i])
                   : std::fabs(v - cols[i]) > 1e-9 * std::max(1.0, std::fabs(cols[i])))
            return true;
    }
    // No area ID stored compares equal to any selection.
    return p.LoadAreaID && GetLoadAreaID(d.areaName) != *p.LoadAreaID;
}

// Finds plants with a null area ID as well as those whose ID leads to no name, such as the 0 that
// Add stores when no area has that ID.
std::optional<size_t> HydroPlantEditor::FirstWithoutArea() const {
    for (size_t i = 0; i < m_plants.size(); ++i)
        if (!m_plants[i].LoadAreaID || GetLoadAreaName(*m_plants[i].LoadAreaID).empty()) return i;
    return std::nullopt;
}

}  // namespace tq::app::hydro
