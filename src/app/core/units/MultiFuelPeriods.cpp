/*
 * Edits the periods in which a generator burns each of its fuels, held in GenMultiFuel. The
 * constructor opens a transaction level, the edits are written inside it at once, and Ok, Cancel
 * or the destructor closes it through End. After each write Reload merges the stored rows into the
 * list shown, and CheckOverlap tests that list before anything is committed.
 */
#include "app/core/units/MultiFuelPeriods.h"

#include <algorithm>
#include <exception>

#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/units/DatePick.h"
#include "app/prompt/Prompt.h"
#include "common/db/Recordset.h"

namespace tq::app {

// The highest ID is taken over all generators so that new IDs do not collide. The level is opened
// after the fuels are read and before the first Reload, so each edit falls inside it. An error is
// only shown, and the object still comes into being.
MultiFuelPeriods::MultiFuelPeriods(tq::db::Connection& db, Prompt& prompt, long long key)
    : m_db(db), m_prompt(prompt), m_key(key) {
    try {
        m_lastId = m_db.Scalar("SELECT COALESCE(MAX(GenMultiFuelID), 0) FROM GenMultiFuel").AsInt64();
        tq::db::Recordset fuels;
        fuels.Open(m_db, "SELECT FuelID, FuelName FROM Fuel ORDER BY rowid");
        for (; !fuels.IsEOF(); fuels.MoveNext()) m_fuels.emplace_back(fuels.GetLong(0), fuels.GetText(1));
        if (m_fuels.empty()) m_prompt.MessageBox("Warning: No Fuel Available. Please create your fuel data first.");
        m_level = m_db.BeginTrans();
        Reload();
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
    }
}

// Rolls back when neither Ok nor Cancel has closed the level; after either of them End finds level
// 0 and does nothing. The catch is needed because an exception leaving a destructor ends the
// program.
MultiFuelPeriods::~MultiFuelPeriods() {
    try {
        End(false);
    } catch (...) {
        // The connection is gone; nothing to undo.
    }
}

void MultiFuelPeriods::End(bool commit) {
    while (m_level > 0 && m_db.TransDepth() > m_level) m_db.RollbackTrans();
    // The loop above has undone levels left open inside this one, so the depth normally equals
    // m_level here. If the depth is already lower, the level was closed elsewhere, and a commit or
    // rollback now would hit an outer one.
    if (m_level > 0 && m_db.TransDepth() == m_level) commit ? m_db.CommitTrans() : m_db.RollbackTrans();
    // Makes a second call harmless, such as the destructor's after Ok.
    m_level = 0;
}

// The first call takes the query's order by fuel; later calls merge. With rowids 7, 3 listed and
// 3, 7, 9, 8 stored, the result is 7, 3, 8, 9.
void MultiFuelPeriods::Reload() {
    tq::db::Recordset rs;
    rs.Open(m_db,
            "SELECT FuelName, FromDate, ToDate, GenMultiFuelID, FuelID, FromHour, ToHour, rowid FROM GenMultiFuel "
            "WHERE GeneratorKey = ?1 ORDER BY FuelID, rowid",
            {m_key});
    std::vector<FuelPeriod> stored;
    for (; !rs.IsEOF(); rs.MoveNext())
        stored.push_back({rs.GetLong(3), rs.GetLong(4), rs.GetText(0), rs.GetDate(1), rs.GetDate(2), rs.GetLong(5),
                          rs.GetLong(6), rs.GetLong(7)});
    // A flag of its own, not a test for an empty list, because a list emptied by deletions must
    // still go through the merge.
    if (!m_loaded) {
        m_rows = std::move(stored);
        m_loaded = true;
        return;
    }
    // Rows listed keep their places; rows added since follow in the order
    // they were added.
    std::vector<FuelPeriod> rows;
    // The stored copy is taken, not the listed one, so edits show up; a listed row that is no
    // longer stored finds no match and drops out.
    for (const FuelPeriod& listed : m_rows)
        for (const FuelPeriod& s : stored)
            if (s.rowid == listed.rowid) rows.push_back(s);
    std::vector<FuelPeriod> added;
    for (const FuelPeriod& s : stored)
        if (std::none_of(m_rows.begin(), m_rows.end(), [&](const FuelPeriod& r) { return r.rowid == s.rowid; }))
            added.push_back(s);
    std::sort(added.begin(), added.end(), [](const FuelPeriod& a, const FuelPeriod& b) { return a.rowid < b.rowid; });
    rows.insert(rows.end(), added.begin(), added.end());
    m_rows = std::move(rows);
}

// Goes by ID, since deleting an earlier row moves the added one up.
int MultiFuelPeriods::AddedRow() const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == m_lastId) return static_cast<int>(i);
    return -1;
}

void MultiFuelPeriods::Add() {
    try {
        const int y = GetStartYear(m_db, &m_prompt);
        // A case without fuels (told when the dialog opened) gets fuel 1
        // without a name.
        const std::pair<long long, std::string> fuel = m_fuels.empty() ? std::pair<long long, std::string>{1, ""}
                                                                        : m_fuels.front();
        // With a start year of 2030 the period runs from 1 January, hour 1, to 31 December 2030,
        // hour 24. It therefore overlaps any other period of that year until the dates are edited,
        // and CheckOverlap holds back Ok until then.
        m_db.Execute(
            "INSERT INTO GenMultiFuel (GenMultiFuelID, GeneratorKey, FuelID, FuelName, FromDate, FromHour, ToDate, "
            "ToHour) VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6, 24)",
            {m_lastId + 1, m_key, fuel.first, fuel.second, OleDateTime(y, 1, 1), OleDateTime(y, 12, 31)});
        ++m_lastId;
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
    }
    Reload();
}

// Uses the rowid, which picks out exactly one stored row. Reload runs after a failure too, so the
// list again matches the table.
void MultiFuelPeriods::Delete(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    try {
        m_db.Execute("DELETE FROM GenMultiFuel WHERE rowid = ?1", {m_rows[static_cast<std::size_t>(row)].rowid});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
    }
    Reload();
}

// Column 0 picks the fuel, columns 1 and 2 the dates; any other column only causes a reload. The
// early returns skip even that, as nothing has been written.
void MultiFuelPeriods::DoubleClick(int index, int column) {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) return;
    const FuelPeriod row = m_rows[static_cast<std::size_t>(index)];
    try {
        if (column == 0) {
            if (m_fuels.empty()) {
                m_prompt.MessageBox("No Fuel Existed. Please add fuel first.");
                return;
            }
            InputRequest request;
            request.formIndex = 16;
            request.caption = "Select Fuel";
            request.prompt = "Select from the list of fuel names";
            request.kind = 1;
            for (const auto& [id, name] : m_fuels) request.items.push_back(name);
            // The first fuel is the fallback for a row whose fuel name is no longer among the
            // fuels.
            request.preselected = m_fuels.front().second;
            for (const auto& [id, name] : m_fuels)
                if (name == row.fuelName) request.preselected = name;
            const std::optional<std::string> chosen = m_prompt.Input1(request);
            if (!chosen) return;
            // The dialog answers with a name, so the ID is looked up from it, and name and ID are
            // written together to keep them in step. If two fuels share a name, the first one in
            // the list is taken.
            for (const auto& [id, name] : m_fuels)
                if (name == *chosen) {
                    m_db.Execute("UPDATE GenMultiFuel SET FuelName = ?1, FuelID = ?2 WHERE rowid = ?3",
                                 {name, id, row.rowid});
                    break;
                }
        } else if (column == 1 || column == 2) {
            const bool from = column == 1;
            const std::optional<OleDateTime> d = PickCellDate(
                m_prompt, m_db, from ? "Select the starting date:" : "Select the ending date:",
                from ? row.fromDate : row.toDate);
            if (d)
                m_db.Execute(std::string("UPDATE GenMultiFuel SET ") + (from ? "FromDate" : "ToDate") +
                                 " = ?1 WHERE rowid = ?2",
                             {*d, row.rowid});
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox("Error occured. Err=" + ErrorDescription(e));
    }
    Reload();
}

// Compares whole dates with both ends included; the hours play no part. A period ending on 30 June
// and another starting on 30 June therefore overlap, whatever their hours and fuels.
bool MultiFuelPeriods::CheckOverlap() {
    const auto within = [](const OleDateTime& d, const FuelPeriod& p) { return d >= p.fromDate && d <= p.toDate; };
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        for (std::size_t j = 0; j < m_rows.size(); ++j) {
            if (i == j) continue;
            const FuelPeriod &a = m_rows[i], &b = m_rows[j];
            if (within(b.fromDate, a) || within(b.toDate, a) || (b.fromDate <= a.fromDate && b.toDate >= a.toDate)) {
                m_prompt.MessageBox("Multiple Fuel Options: Record " + std::to_string(i + 1) + "  and Record " +
                                    std::to_string(j + 1) + " have overlaped interval. Please resolve and try again!");
                return false;
            }
        }
    return true;
}

// On an overlap the level stays open, so the user can correct the dates and try again.
bool MultiFuelPeriods::Ok() {
    if (!CheckOverlap()) return false;
    End(true);
    return true;
}

// Yes rolls back. No means the changes are to be kept, so it takes the same path as Ok and can
// return false when periods overlap. True tells the caller that the level is closed.
bool MultiFuelPeriods::Cancel() {
    const MsgResult answer =
        m_prompt.MessageBox("Discard all the changes?", MsgButtons::YesNo, MsgIcon::None, "Multiple Fuel Options");
    if (answer == MsgResult::Yes) {
        End(false);
        return true;
    }
    if (answer != MsgResult::No) return false;  // closed unanswered: the form stays as it was
    return Ok();
}

}  // namespace tq::app
