/*
 * Holds one unit's GenMaint rows as a list and carries each grid edit straight to the table. The
 * constructor fills the list. After that the grid's row numbers are indexes into it, while the SQL
 * finds a stored row by GeneratorKey and ID. A cell edit runs from DoubleClick through Set to the
 * table and back through RefreshRow, so the list shows what was really stored. The two checks work
 * on the list, not on a fresh query, so they rely on it having been kept in step with the table.
 */
#include "app/core/units/MaintenanceWindows.h"

#include <cmath>
#include <exception>

#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/units/DatePick.h"
#include "app/prompt/Prompt.h"
#include "common/TextCase.h"
#include "common/db/Recordset.h"

namespace tq::app {

namespace {

// Whole days between two dates (the time of day ignored).
long long DayNumber(const OleDateTime& d) { return static_cast<long long>(std::floor(d.Value())); }

const char* kTitle = "Tarvolen";

// A date cell of a row: its stored column, the dialog's prompt, the date it
// holds, and the refusal when the row's option keeps it from being edited.
struct DateCell {
    // Set joins this text into its UPDATE, so it must be the exact column name in GenMaint.
    const char* column;
    const char* label;
    OleDateTime date;
    // Null when the cell may be edited; otherwise DoubleClick shows this text and writes nothing.
    const char* refusal;
};

// The option decides which pair of dates is locked: USER locks the window, TQ locks the
// maintenance dates. An option that is neither text locks none of the four. The comparison is
// exact, so it counts on the upper-case texts that DoubleClick stores.
DateCell DateCellOf(const MaintenanceRow& row, MaintColumn c) {
    const bool user = row.option == "USER", tq = row.option == "TQ";
    switch (c) {
    case MaintColumn::WindowStart:
        return {"WindowStart", "Select the starting date of the permissible window:", row.windowStart,
                user ? "You can't edit WindowStart when ScheduleOption = USER." : nullptr};
    case MaintColumn::WindowEnd:
        return {"WindowEnd", "Select the ending date of the permissible window:", row.windowEnd,
                user ? "You can't edit WindowEnd when ScheduleOption = USER." : nullptr};
    case MaintColumn::MaintStart:
        return {"MaintStart", "Select the starting date of maintenance:", row.maintStart,
                tq ? "You can't edit Maint Start Date when ScheduleOption = TQ." : nullptr};
    case MaintColumn::MaintEnd:
        return {"MaintEnd", "Select the ending date of maintenance:", row.maintEnd,
                tq ? "You can't edit Maint End Date when ScheduleOption = TQ." : nullptr};
    default:
        // Reached only for a column that holds no date. The null column name must not get to Set;
        // DoubleClick avoids this by calling here for the four date columns alone.
        return {nullptr, nullptr, {}, nullptr};
    }
}

}  // namespace

// The nine captions stand in the order of MaintColumn, so a caption's index equals the value of
// its column; a new column has to go into both at the same place.
const std::vector<std::string>& MaintenanceHeaders() {
    static const std::vector<std::string> headers = {"W Start", "W End", "Duration", "Option", "M Start D",
                                                     "M Start H", "M End D", "M End H", "D Cap(MW)"};
    return headers;
}

std::string MaintenanceNote() {
    return "Note:\r\n[1] ScheduleOption = TQ: 'Window Start', 'Window End', and 'Duration' are used by Tarvolen to "
           "determine actual maintenance schedules. Please select Edit|Maintenance|Schedule to let Tarvolen assign "
           "optimal maintenance schedules.\r\n[2] ScheduleOption = USER: Actual maintenance schedules are assigned by "
           "users in 'Maintenance Start' and 'Maintenance End'.";
}

// The maximum is taken over the whole table, not just this unit, so that a new ID cannot meet
// another unit's. An empty table gives 0 through COALESCE, and the first added row then gets ID 1.
MaintenanceWindows::MaintenanceWindows(tq::db::Connection& db, Prompt& prompt, long long key)
    : m_db(db), m_prompt(prompt), m_key(key) {
    m_lastId = m_db.Scalar("SELECT COALESCE(MAX(ID), 0) FROM GenMaint").AsInt64();
    Reload();
}

namespace {

// RowOf reads these columns by position, 0 for WindowStart up to 9 for ID, so a change of order
// here needs the same change there. The trailing space separates the WHERE that the callers
// append.
const char* kRowColumns =
    "SELECT WindowStart, WindowEnd, Duration, ScheduleOption, MaintStart, MaintStartHour, MaintEnd, MaintEndHour, "
    "DeratedCap, ID FROM GenMaint ";

MaintenanceRow RowOf(const tq::db::Recordset& rs) {
    MaintenanceRow r;
    r.windowStart = rs.GetDate(0);
    r.windowEnd = rs.GetDate(1);
    r.duration = rs.GetLong(2);
    r.option = rs.GetText(3);
    r.maintStart = rs.GetDate(4);
    r.maintStartHour = rs.GetLong(5);
    r.maintEnd = rs.GetDate(6);
    r.maintEndHour = rs.GetLong(7);
    r.deratedCap = rs.GetDouble(8);
    r.id = rs.GetLong(9);
    return r;
}

}  // namespace

// Should the unit hold the same ID twice, the rowid order with LIMIT 1 makes each read return the
// same one of them.
std::optional<MaintenanceRow> MaintenanceWindows::ReadRow(long long id) {
    tq::db::Recordset rs;
    rs.Open(m_db, std::string(kRowColumns) + "WHERE GeneratorKey = ?1 AND ID = ?2 ORDER BY rowid LIMIT 1", {m_key, id});
    if (rs.IsEOF()) return std::nullopt;
    return RowOf(rs);
}

// Replaces the entry in place instead of reloading, because a reload would sort the grid again and
// move rows under the user. When the stored row is gone the entry is erased, which shifts the
// later indexes down by one.
void MaintenanceWindows::RefreshRow(std::size_t index) {
    if (index >= m_rows.size()) return;
    if (const auto row = ReadRow(m_rows[index].id))
        m_rows[index] = *row;
    else
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
}

void MaintenanceWindows::Reload() {
    tq::db::Recordset rs;
    // The rowid as last key gives rows with equal dates and options a fixed order.
    rs.Open(m_db,
            std::string(kRowColumns) +
                "WHERE GeneratorKey = ?1 ORDER BY WindowStart, WindowEnd, Duration, ScheduleOption, MaintStart, "
                "MaintEnd, rowid",
            {m_key});
    m_rows.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) m_rows.push_back(RowOf(rs));
}

// Searches by ID because the position of the added row changes when a row above it is deleted.
int MaintenanceWindows::AddedRow() const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == m_lastId) return static_cast<int>(i);
    return -1;
}

void MaintenanceWindows::Add() {
    try {
        const int y = GetStartYear(m_db, &m_prompt);
        // For a start year of 2030 the row gets the window 1 January to 31 December 2030, a
        // duration of 1 day, and maintenance on 1 January from hour 1 to hour 24. Parameter 3
        // serves three columns: the window start and both maintenance dates.
        m_db.Execute(
            "INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, ScheduleOption, "
            "MaintStart, MaintStartHour, MaintEnd, MaintEndHour, DeratedCap) VALUES (?1, 1, ?2, ?3, ?4, 1, 'TQ', ?3, 1, "
            "?3, 24, 0)",
            {m_lastId + 1, m_key, OleDateTime(y, 1, 1), OleDateTime(y, 12, 31)});
        // Raised only after the insert has succeeded, so a failed one leaves the number free for
        // the next try and AddedRow keeps its meaning.
        ++m_lastId;
        // The new row goes to the end of the grid.
        if (const auto row = ReadRow(m_lastId)) m_rows.push_back(*row);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
    }
}

void MaintenanceWindows::Delete(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    try {
        m_db.Execute("DELETE FROM GenMaint WHERE GeneratorKey = ?1 AND ID = ?2",
                     {m_key, m_rows[static_cast<std::size_t>(row)].id});
        // Comes after the DELETE: if that throws, the row stays listed, as it does in the table.
        m_rows.erase(m_rows.begin() + row);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
    }
}

// A column name cannot be a bound parameter, so it is joined into the text; callers must pass
// fixed names, never user input. Errors are left to the caller: DoubleClick shows them,
// CheckMaintenanceRows lets them pass on.
void MaintenanceWindows::Set(const MaintenanceRow& row, const char* column, const tq::db::Value& value) {
    m_db.Execute(std::string("UPDATE GenMaint SET ") + column + " = ?1 WHERE GeneratorKey = ?2 AND ID = ?3",
                 {value, m_key, row.id});
}

// Each case asks for a value, checks it and writes through Set. A refusal that returns early skips
// the re-read at the end, since nothing was written. After a caught error the re-read still runs
// and brings the entry back to the stored values.
void MaintenanceWindows::DoubleClick(int index, MaintColumn column) {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) return;
    const MaintenanceRow row = m_rows[static_cast<std::size_t>(index)];
    const auto refuse = [&](const char* text) { m_prompt.MessageBox(text, MsgButtons::OK, MsgIcon::None, kTitle); };
    // A whole number of at least 1 from an input box; nullopt after a refusal.
    const auto askCount = [&](const char* text) -> std::optional<double> {
        // A cancelled box answers "", which is no number.
        const std::string answer = m_prompt.InputBox(text, kTitle).value_or("");
        if (!IsNumericText(answer)) {
            refuse("Incorrect Format.");
            return std::nullopt;
        }
        const double v = std::stod(TrimCopy(answer));
        // The test is on the rounded value, and std::nearbyint by default takes halves to the even
        // number: 0.5 becomes 0 and is refused, 0.6 becomes 1 and passes. The value is returned
        // unrounded, so the callers must round it again before they store it.
        if (std::nearbyint(v) < 1) {
            refuse("Duration must be equal to or greater than 1.");
            return std::nullopt;
        }
        return v;
    };
    try {
        switch (column) {
        case MaintColumn::WindowStart:
        case MaintColumn::WindowEnd:
        case MaintColumn::MaintStart:
        case MaintColumn::MaintEnd: {
            const DateCell cell = DateCellOf(row, column);
            if (cell.refusal) {
                refuse(cell.refusal);
                return;
            }
            if (const std::optional<OleDateTime> d = PickCellDate(m_prompt, m_db, cell.label, cell.date))
                Set(row, cell.column, *d);
            break;
        }
        case MaintColumn::Duration:
            if (const auto v = askCount("Input a positive integer:"))
                Set(row, "Duration", static_cast<long long>(std::nearbyint(*v)));
            break;
        case MaintColumn::Option: {
            // A cancelled box becomes an empty text here and so ends in the same refusal as a
            // wrong entry, with no write.
            const std::string a = ToUpperAscii(
                m_prompt
                    .InputBox("Input Format (non-case-sensitive): \r\n  For TQ: Input TQ or 0; \r\n  For USER: Input "
                              "USER or 1.",
                              kTitle)
                    .value_or(""));
            if (a == "TQ" || a == "0")
                Set(row, "ScheduleOption", "TQ");
            else if (a == "USER" || a == "1")
                Set(row, "ScheduleOption", "USER");
            else
                refuse("Incorrect Format");
            break;
        }
        case MaintColumn::MaintStartHour:
        case MaintColumn::MaintEndHour: {
            // Both hour columns share this case. Only the lower bound is tested here, so 30 would
            // be stored; CheckMaintenanceRows holds the upper limit of 24.
            const bool start = column == MaintColumn::MaintStartHour;
            if (row.option == "TQ") {
                refuse(start ? "You can't edit Maint Start Hour when ScheduleOption = TQ."
                             : "You can't edit Maint End Hour when ScheduleOption = TQ.");
                return;
            }
            // The answer goes into a whole-number column, which rounds it.
            if (const auto v = askCount("Input a positive integer (1-24):"))
                Set(row, start ? "MaintStartHour" : "MaintEndHour", static_cast<long long>(std::nearbyint(*v)));
            break;
        }
        case MaintColumn::DeratedCap: {
            const std::string answer =
                m_prompt.InputBox("Input the available capacity(MW) during maintenance:", kTitle).value_or("");
            if (!IsNumericText(answer)) {
                refuse("Incorrect Format.");
                return;
            }
            // Reading as float limits the stored capacity to single precision. A number too large
            // for a float makes std::stof throw, and the catch below reports it.
            const float v = std::stof(TrimCopy(answer));
            if (v < 0) {
                refuse("Capacity must be equal to or greater than 0.");
                return;
            }
            Set(row, "DeratedCap", static_cast<double>(v));
            break;
        }
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox("Error occured. Err=" + ErrorDescription(e));
    }
    // The edited row stays where it stands in the grid.
    RefreshRow(static_cast<std::size_t>(index));
}

// Compares the TQ rows pair by pair with both end days included: windows of 1 to 10 March and 10
// to 20 March overlap on the 10th. USER rows are passed over. It stops at the first pair found,
// and the message counts records from 1 in the list's order.
bool MaintenanceWindows::CheckWindowOverlap() {
    const auto within = [](const OleDateTime& d, const MaintenanceRow& w) {
        return d >= w.windowStart && d <= w.windowEnd;
    };
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (ToUpperAscii(m_rows[i].option) != "TQ") continue;
        for (std::size_t j = 0; j < m_rows.size(); ++j) {
            if (j == i || ToUpperAscii(m_rows[j].option) != "TQ") continue;
            const MaintenanceRow &a = m_rows[i], &b = m_rows[j];
            // The first two tests find an end of b inside a. The third finds b enclosing a, where
            // neither end of b lies inside a.
            if (within(b.windowStart, a) || within(b.windowEnd, a) ||
                (b.windowStart <= a.windowStart && b.windowEnd >= a.windowEnd)) {
                m_prompt.MessageBox("Maintenance Information: Record " + std::to_string(i + 1) + "  and Record " +
                                    std::to_string(j + 1) + " have overlaped interval. Please resolve and try again!");
                return false;
            }
        }
    }
    return true;
}

bool MaintenanceWindows::CheckMaintenanceRows() {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // A copy, because RefreshRow replaces the list entry below. The checks may go on using it:
        // the synchronising changes only the duration and the window, and for a USER row the
        // checks read only hours and maintenance dates.
        const MaintenanceRow r = m_rows[i];
        // A row without both maintenance dates has nothing to synchronise from.
        if (r.option == "USER" && synchronize && r.maintStart.IsValid() && r.maintEnd.IsValid()) {
            // Both end days count, hence the 1: 10 to 14 March gives 14 - 10 + 1 = 5 days. The
            // window is then widened to whole calendar years around the maintenance dates.
            Set(r, "Duration", DayNumber(r.maintEnd) - DayNumber(r.maintStart) + 1);
            Set(r, "WindowStart", OleDateTime(r.maintStart.GetYear(), 1, 1));
            Set(r, "WindowEnd", OleDateTime(r.maintEnd.GetYear(), 12, 31));
            RefreshRow(i);
        }
        const char* fault = nullptr;
        // The first fault found ends the check. The hours are tested whatever the option, the date
        // rules only for the option they belong to.
        if (r.maintStartHour < 1 || r.maintStartHour > 24 || r.maintEndHour < 1 || r.maintEndHour > 24)
            fault = "Maintenance hour should be from 1 to 24.";
        else if (r.option == "TQ" && r.windowEnd < r.windowStart)
            fault = "WindowEnd should be no later than WindowEnd!";
        else if (r.option == "TQ" && r.windowEnd.GetYear() != r.windowStart.GetYear())
            fault = "WindowEnd and WindowEnd should be within the same year!";
        else if (r.option == "USER" && r.maintEnd < r.maintStart)
            fault = "MaintEnd should be no later than MaintEnd!";
        else if (r.option == "USER" && r.maintEnd.GetYear() != r.maintStart.GetYear())
            fault = "MaintEnd and MaintEnd should be within the same year!";
        if (fault) {
            m_prompt.MessageBox(fault);
            return false;
        }
    }
    return true;
}

}  // namespace tq::app
