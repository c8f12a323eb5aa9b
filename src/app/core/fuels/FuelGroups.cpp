/*
 * Edits fuel groups one at a time, writing each addition, update or deletion to the database first
 * and then repeating it in the loaded rows. One row is current, and Update and Delete act on it.
 * Making a row current also reads the names of the fuels in that group, and Delete relies on those
 * names to decide whether the group may go. Load fills the rows and picks the current one, so it
 * comes before the other commands.
 */
#include "app/core/fuels/FuelGroups.h"

#include "app/core/shell/PublicText.h"
#include "app/prompt/Prompt.h"
#include "common/NumberText.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

#include <cstdlib>
#include <stdexcept>

namespace tq::app {

// Each text begins with its own index in the list, so the entries must keep this order. The list
// is built on the first call and shared by later ones.
const std::vector<std::string>& FuelGroups::DistributionNames() {
    static const std::vector<std::string> names = {"0-Uniform Distribution", "1-Normal Distribution",
                                                   "2-LogNormal Distribution"};
    return names;
}

FuelGroups::FuelGroups(tq::db::Connection& db, Prompt& prompt) : m_db(db), m_prompt(prompt) {}

void FuelGroups::Load(const std::string& activeName) {
    m_rows.clear();
    tq::db::Recordset rs;
    rs.Open(m_db,
            "SELECT FuelGroupID, FuelGroupName, MCVariation, MCPercentile, MCDistribution FROM FuelGroup "
            "ORDER BY FuelGroupID");
    // Variation and percentile are narrowed to single precision, the form in which Update compares
    // them with the text fields. A null distribution becomes 0.
    for (; !rs.IsEOF(); rs.MoveNext())
        m_rows.push_back({rs.GetLong(0), rs.GetText(1), static_cast<float>(rs.GetDouble(2)),
                          static_cast<float>(rs.GetDouble(3)), rs.IsNull(4) ? 0 : rs.GetInt(4)});
    // The first row is the fallback when no name matches exactly; with no rows the result is -1,
    // which SetCurrent accepts as no current group.
    int current = m_rows.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].name == activeName) {
            current = static_cast<int>(i);
            break;
        }
    SetCurrent(current);
}

void FuelGroups::SetCurrent(int row) {
    // Cleared before the range test, so an invalid row does not leave the previous group's fuels
    // behind.
    m_fuels.clear();
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        m_current = -1;
        return;
    }
    m_current = row;
    tq::db::Recordset rs;
    rs.Open(m_db, "SELECT FuelName FROM Fuel WHERE FuelGroupID = ?1 ORDER BY rowid",
            {m_rows[static_cast<std::size_t>(row)].id});
    for (; !rs.IsEOF(); rs.MoveNext()) m_fuels.push_back(rs.GetText(0));
}

void FuelGroups::Add() {
    // MAX gives null on an empty table, which makes the first id 1. Gaps are not filled: ids 1 and
    // 5 give 6.
    const auto max = m_db.Scalar("SELECT MAX(FuelGroupID) FROM FuelGroup");
    const long long id = (max.IsNull() ? 0 : max.AsInt64()) + 1;
    // Group identifiers are 16-bit integers: past 32767 there is no next one.
    if (id > 32767) throw std::overflow_error("Overflow");
    m_db.Execute(
        "INSERT INTO FuelGroup (FuelGroupID, FuelGroupName, MCVariation, MCPercentile, MCDistribution) "
        "VALUES (?1, ?2, 0, 50, 0)",
        {id, "FuelGroup" + std::to_string(id)});
    // Repeats the values just inserted. The new id is the highest, so appending keeps the rows in
    // the id order that Load uses.
    m_rows.push_back({id, "FuelGroup" + std::to_string(id), 0.0f, 50.0f, 0});
    SetCurrent(static_cast<int>(m_rows.size()) - 1);
}

// Runs the number checks, then the name check, and writes only when all have passed. A false
// result means that neither the table nor the row has changed.
bool FuelGroups::Update(const std::string& name, const std::string& variation, const std::string& percentile,
                        int distribution) {
    if (m_current < 0) return false;
    // Returns false every time, so a failed check can show its message and leave in one statement.
    const auto refuse = [&](const std::string& text) {
        m_prompt.MessageBox(text + "\r\nPlease verify it.", MsgButtons::OK, MsgIcon::Critical);
        return false;
    };
    // An empty or non-numeric field has no message of its own: it is refused
    // as a field that must be a number.
    if (!IsNumericText(variation) || !IsNumericText(percentile)) return refuse("The field should be numeric !");
    const float v = std::strtof(std::string(TrimBlanks(variation)).c_str(), nullptr);
    const float p = std::strtof(std::string(TrimBlanks(percentile)).c_str(), nullptr);
    // The limit itself is allowed: 0.5 passes and 0.51 is refused.
    if (v > 0.5f) return refuse("The Variation is standard_deviation/mean, (0,0.5) ");
    // The two ends differ: 0 is accepted and 100 is refused.
    if (p >= 100.0f) return refuse("Percentile should be less than 100.");
    if (p < 0.0f) return refuse("Percentile should be greater than 0.");
    Row& row = m_rows[static_cast<std::size_t>(m_current)];
    const std::string trimmed(TrimBlanks(name));
    bool unique = true;
    tq::db::Recordset rs;
    rs.Open(m_db, "SELECT FuelGroupID FROM FuelGroup WHERE FuelGroupName = ?1 COLLATE BINARY", {trimmed});
    // The group's own row is passed over, so saving under an unchanged name is not taken for a
    // duplicate.
    for (; !rs.IsEOF(); rs.MoveNext())
        if (rs.GetLong(0) != row.id) {
            m_prompt.MessageBox("FuelGroupName Not Unique!", MsgButtons::OK, MsgIcon::Information,
                                "Update Fuel Group Tables");
            unique = false;
        }
    if (!unique) return false;
    // A number left as the form shows it keeps its stored value; a typed
    // one is stored as the single it stands for.
    const bool newVariation = TrimBlanks(variation) != SingleText(row.variation);
    const bool newPercentile = TrimBlanks(percentile) != SingleText(row.percentile);
    // The last two parameters choose, inside the statement, between the typed number and the
    // stored one. A stored value with more digits than a single can hold thus survives when only
    // the name or distribution is edited.
    m_db.Execute(
        "UPDATE FuelGroup SET FuelGroupName = ?1, MCVariation = CASE WHEN ?6 THEN ?2 ELSE MCVariation END, "
        "MCPercentile = CASE WHEN ?7 THEN ?3 ELSE MCPercentile END, MCDistribution = ?4 WHERE FuelGroupID = ?5",
        {trimmed, SingleStored(v), SingleStored(p), distribution, row.id, newVariation, newPercentile});
    // The row is changed after the statement has run, so an exception from it leaves the list as
    // it was.
    row.name = trimmed;
    row.variation = v;
    row.percentile = p;
    row.distribution = distribution;
    return true;
}

bool FuelGroups::Delete() {
    // Tests the names read when the group became current. With no current group this list is
    // empty, so the position is checked separately below.
    if (!m_fuels.empty()) {
        m_prompt.MessageBox("There are Fuel in current Fuel Group, you cannot delete the Fuel Group.", MsgButtons::OK,
                            MsgIcon::Critical);
        return false;
    }
    if (!m_prompt.Question("Are you sure you want to delete current Fuel Group?", MsgIcon::Exclamation)) return false;
    if (m_current < 0) return false;
    m_db.Execute("DELETE FROM FuelGroup WHERE FuelGroupID = ?1", {m_rows[static_cast<std::size_t>(m_current)].id});
    // The erase follows the statement that needs this row's id. SetCurrent then moves to the first
    // remaining group and reads its fuels, replacing the position that the erase made stale.
    m_rows.erase(m_rows.begin() + m_current);
    SetCurrent(m_rows.empty() ? -1 : 0);
    return true;
}

}  // namespace tq::app
