/*
 * Edits the prices of one fuel in two grids, twelve monthly prices a year and thirty-one daily
 * prices a month, each kept in the database and mirrored in m_rows. Load opens a transaction level
 * and fills the mirror; after that an edit writes to the table first and changes the mirror
 * second, so a failed write leaves the grid showing what is stored. m_open records that the level
 * is still pending: Ok commits it, while CloseBox and the destructors roll it back. Grid row
 * indexes address m_rows, and rowid leads from there to the table row.
 */
#include "app/core/fuels/FuelPrices.h"

#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/InputDialogs.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/NumberText.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace tq::app {

using tq::db::Value;

namespace {

// strtod needs a terminated string, hence the copy of the trimmed text. It gives 0 for text that
// holds no number, so callers test IsNumericText first.
double NumberOf(const std::string& text) { return std::strtod(std::string(TrimBlanks(text)).c_str(), nullptr); }

// A year or month typed as a number: the nearest whole number, halves to even.
int WholeOf(double value) { return static_cast<int>(std::nearbyint(value)); }

// Gives ", V1, V2, ... , V12". The leading comma lets the list follow the fixed columns of a
// SELECT or INSERT directly.
std::string MonthColumns() {
    std::string cols;
    for (int m = 1; m <= 12; ++m) cols += ", V" + std::to_string(m);
    return cols;
}

// "V1 = ?1, V2 = ?1, ...": columns first to last of a numbered series set
// to parameter 1.
std::string PriceColumns(const char* stem, int first, int last) {
    // PriceColumns("V", 3, 3) gives "V3 = ?1" and PriceColumns("Day", 1, 31) sets a whole month.
    // Since each column shares ?1, the statement built around it must use ?2 for the rowid.
    std::string set;
    for (int i = first; i <= last; ++i) set += (set.empty() ? "" : ", ") + std::string(stem) + std::to_string(i) + " = ?1";
    return set;
}

// The daily counterpart of MonthColumns: ", Day1" to ", Day31", in the order in which Load reads
// them back.
std::string DayColumns() {
    std::string cols;
    for (int d = 1; d <= 31; ++d) cols += ", Day" + std::to_string(d);
    return cols;
}

constexpr const char* kCostTitle = "Fuel Cost Editor";
constexpr const char* kDailyTitle = "Daily Fuel Price";
constexpr const char* kInputTitle = "Tarvolen";

}  // namespace

// ---- monthly schedule ----------------------------------------------------------

FuelPriceSchedule::FuelPriceSchedule(tq::db::Connection& db, Prompt& prompt, std::array<Value, 4>& currentFuel,
                                     std::vector<std::string> monthNames, long long fuelId, std::string fuelName,
                                     long long fuelGroupId, bool newMode)
    : m_db(db),
      m_prompt(prompt),
      m_current(currentFuel),
      m_monthNames(std::move(monthNames)),
      m_fuelId(fuelId),
      m_fuelName(std::move(fuelName)),
      m_fuelGroupId(fuelGroupId),
      m_newMode(newMode) {}

// An editor destroyed without Ok or Cancel discards its edits, so the transaction level never
// outlives the object.
FuelPriceSchedule::~FuelPriceSchedule() {
    if (m_open) CloseBox();
}

// The order matters here. The Year-0 row of a new fuel is inserted before BeginTrans so that a
// later rollback cannot remove it, and m_open is set only once BeginTrans has succeeded, so
// CloseBox never rolls back a level that was not opened.
void FuelPriceSchedule::Load() {
    ShowingErrors(m_prompt, ErrorWording::NumberAndDescription, [&] {
        if (m_newMode)
            m_db.Execute("INSERT INTO FuelCostSchedule (Year, FuelID" + MonthColumns() +
                             ") VALUES (0, ?1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                         {m_fuelId});
        m_db.BeginTrans();
        m_open = true;
        Reload();
        m_groups.clear();
        m_groupIndex = -1;
        tq::db::Recordset rs;
        rs.Open(m_db, "SELECT FuelGroupID, FuelGroupName FROM FuelGroup ORDER BY rowid");
        for (; !rs.IsEOF(); rs.MoveNext()) {
            m_groups.push_back({rs.GetLong(0), rs.GetText(1)});
            // The group is matched by id while the list is built; when the fuel's group is not in
            // the table the index stays -1, and Ok then leaves the fuel's group alone.
            if (m_groups.back().id == m_fuelGroupId) m_groupIndex = static_cast<int>(m_groups.size()) - 1;
        }
    });
}

void FuelPriceSchedule::Reload() {
    m_rows.clear();
    tq::db::Recordset rs;
    rs.Open(m_db, "SELECT rowid, Year" + MonthColumns() + " FROM FuelCostSchedule WHERE FuelID = ?1 ORDER BY rowid",
            {m_fuelId});
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Row r;
        r.rowid = rs.GetLong(0);
        r.year = rs.GetInt(1);
        // Columns 0 and 1 are rowid and Year, so month index m (0 to 11) sits at column 2 + m:
        // January at 2, December at 13.
        for (int m = 0; m < 12; ++m) r.prices[m] = static_cast<float>(rs.GetDouble(2 + m));
        m_rows.push_back(r);
    }
}

// The number goes to SingleStored as the typed double, not as the float kept in the mirror. Only
// the columns from first to last are named in the UPDATE, which is what leaves the other months
// untouched.
void FuelPriceSchedule::SavePrices(const Row& row, int first, int last, double typed) {
    m_db.Execute("UPDATE FuelCostSchedule SET " + PriceColumns("V", first, last) + " WHERE rowid = ?2",
                 {SingleStored(typed), row.rowid});
}

// Both the row selector and a single month come through here and differ only in the prompt text
// and in the range handed to SavePrices. The row index is checked first because it is used on
// m_rows directly.
void FuelPriceSchedule::ApplyPrice(int row, int column) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    if (column == kYearColumn) {
        m_prompt.MessageBox("You cannot change the Year!", MsgButtons::OK, MsgIcon::None, kCostTitle);
        return;
    }
    Row& r = m_rows[static_cast<std::size_t>(row)];
    InputRequest request;
    request.formIndex = 3;
    request.caption = "'" + m_fuelName + "' -- " + std::to_string(m_fuelId);
    if (column == kRowSelector) {
        request.prompt = "Apply this number to the selected year:";
    } else {
        // Grid columns count months from 1 and the names from 0, so column 3 takes
        // m_monthNames[2]. A list of names that is too short gives an empty name instead of an
        // access past its end.
        const std::size_t m = static_cast<std::size_t>(column - 1);
        request.prompt = "Apply this number to " + (m < m_monthNames.size() ? m_monthNames[m] : std::string()) + " :";
    }
    std::string answer;
    RunInput1(m_prompt, request, answer);
    if (answer.empty()) return;
    if (!IsNumericText(answer)) {
        m_prompt.MessageBox("Please input proper data type!", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    const double typed = NumberOf(answer);
    const float value = static_cast<float>(typed);
    // The test is made on the float, and 0 is refused along with the negatives; the daily editor,
    // by contrast, accepts 0.
    if (value <= 0.0f) {
        m_prompt.MessageBox("fule cost cannot be negative!", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    // Only the months entered are written: the others keep their stored
    // values to the last bit.
    ShowingErrors(m_prompt, ErrorWording::NumberAndDescription, [&] {
        if (column == kRowSelector) {
            // The table is written before the mirror: if the UPDATE throws, the next line is
            // skipped and the grid keeps the old prices.
            SavePrices(r, 1, 12, typed);
            r.prices.fill(value);
        } else if (column >= 1 && column <= 12) {
            SavePrices(r, column, column, typed);
            r.prices[static_cast<std::size_t>(column - 1)] = value;
        }
    });
}

void FuelPriceSchedule::AddYear() {
    InputRequest request;
    request.formIndex = 9;
    request.prompt = "Year: ";
    std::string answer;
    // The year is checked as typed: blanks count towards its four characters.
    if (!RunInput1(m_prompt, request, answer) || answer.empty()) return;
    if (!IsNumericText(answer)) {
        m_prompt.MessageBox("Please input proper data type!", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    if (answer.size() != 4) {
        m_prompt.MessageBox("Please the length of year should be 4 !", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    // Duplicates are sought by the number and not by the text, so "0000" reads as year 0 and
    // collides with the default row when that is loaded.
    const int year = WholeOf(NumberOf(answer));
    for (const Row& r : m_rows)
        if (r.year == year) {
            m_prompt.MessageBox("[" + answer + "] is duplicate, please select another year!", MsgButtons::OK,
                                MsgIcon::Information);
            return;
        }
    ShowingErrors(m_prompt, ErrorWording::NumberAndDescription, [&] {
        m_db.Execute("INSERT INTO FuelCostSchedule (Year, FuelID" + MonthColumns() +
                         ") VALUES (?1, ?2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                     {year, m_fuelId});
        Row r;
        // The new row needs its rowid at once, because SavePrices and DeleteRow find the table row
        // by it. Its prices start at 0 in Row, matching the twelve zeros just inserted, so no
        // reload is needed.
        r.rowid = m_db.LastInsertId();
        r.year = year;
        m_rows.push_back(r);
    });
}

void FuelPriceSchedule::DeleteRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    // Year 0 is the default row of the schedule and has to stay, so it is refused before the
    // database is touched.
    if (m_rows[static_cast<std::size_t>(row)].year == 0) {
        m_prompt.MessageBox("cannot delete the year 0 data!", MsgButtons::OK, MsgIcon::Information);
        return;
    }
    ShowingErrors(m_prompt, ErrorWording::Description, [&] {
        m_db.Execute("DELETE FROM FuelCostSchedule WHERE rowid = ?1", {m_rows[static_cast<std::size_t>(row)].rowid});
        // Erasing shifts the later rows up by one, so grid row indexes held from before the call
        // are stale afterwards.
        m_rows.erase(m_rows.begin() + row);
    });
}

// m_open is cleared only after CommitTrans returns; if the commit throws, the level still counts
// as open and CloseBox can roll it back. The group is written after the commit, outside the
// editing level, and is skipped when no valid group is selected. Calling Ok on a closed editor
// does nothing.
void FuelPriceSchedule::Ok() {
    if (!m_open) return;
    m_db.CommitTrans();
    m_open = false;
    if (m_groupIndex < 0 || m_groupIndex >= static_cast<int>(m_groups.size())) return;
    const Group& g = m_groups[static_cast<std::size_t>(m_groupIndex)];
    m_db.Execute("UPDATE Fuel SET FuelGroupID = ?1 WHERE FuelID = ?2", {g.id, m_fuelId});
    // The caller's array is held by reference, so elements 2 (group id) and 3 (group name) show
    // the new group to whoever shares it. They change only after the UPDATE has gone through.
    m_current[2] = Value(g.id);
    m_current[3] = Value(g.name);
}

// True means the editor has closed. Yes discards through CloseBox and No saves through Ok, group
// included.
bool FuelPriceSchedule::Cancel() {
    const MsgResult answer =
        m_prompt.MessageBox("Discard all the changes?", MsgButtons::YesNo, MsgIcon::None, kCostTitle);
    if (answer == MsgResult::Yes) {
        CloseBox();
        return true;
    }
    if (answer != MsgResult::No) return false;  // closed unanswered: the form stays as it was
    m_prompt.MessageBox("Changes saved!", MsgButtons::OK, MsgIcon::None, kCostTitle);
    Ok();
    return true;
}

void FuelPriceSchedule::CloseBox() {
    if (!m_open) return;
    // Cleared before the rollback, so that if RollbackTrans throws, the destructor does not try a
    // second time.
    m_open = false;
    m_db.RollbackTrans();
}

// ---- daily prices ---------------------------------------------------------------

namespace {

// The number rule of the daily editor: nullopt (after "Incorrect Format.")
// for an empty, cancelled or non-numeric answer.
std::optional<double> AskNumber(Prompt& prompt, const std::string& text, const std::string& defaultText) {
    const auto answer = prompt.InputBox(text, kInputTitle, defaultText);
    // The null test must come first, since a cancelled box has no text to look at. Both cases end
    // in the same message, so callers simply stop on nullopt.
    if (!answer || !IsNumericText(*answer)) {
        prompt.MessageBox("Incorrect Format.");
        return std::nullopt;
    }
    return NumberOf(*answer);
}

std::optional<int> AskMonth(Prompt& prompt, const std::string& defaultText) {
    const auto value = AskNumber(prompt, "Input a month (1 to 12):", defaultText);
    if (!value) return std::nullopt;
    // Rounding comes before the range check: "12.4" and "12.5" both become 12 and pass, while
    // "12.6" becomes 13 and "0.5" becomes 0, and both are refused.
    const int month = WholeOf(*value);
    if (month < 1 || month > 12) {
        prompt.MessageBox("Incorrect value for 'Month'.");
        return std::nullopt;
    }
    return month;
}

}  // namespace

DailyFuelPrices::DailyFuelPrices(tq::db::Connection& db, Prompt& prompt, long long fuelId)
    : m_db(db), m_prompt(prompt), m_fuelId(fuelId) {}

// As in the monthly editor, leaving without a commit means a rollback.
DailyFuelPrices::~DailyFuelPrices() {
    if (m_open) CloseBox();
}

// Unlike the monthly Load, nothing is stored before the level begins. If the query fails after
// BeginTrans, m_open is already true, so closing the editor still ends the level.
void DailyFuelPrices::Load() {
    ShowingErrors(m_prompt, ErrorWording::Description, [&] {
        m_db.BeginTrans();
        m_open = true;
        m_rows.clear();
        tq::db::Recordset rs;
        rs.Open(m_db,
                "SELECT rowid, Year, Month" + DayColumns() +
                    " FROM FuelCostDaily WHERE FuelID = ?1 ORDER BY Year, Month",
                {m_fuelId});
        for (; !rs.IsEOF(); rs.MoveNext()) {
            Row r;
            r.rowid = rs.GetLong(0);
            r.year = rs.GetInt(1);
            r.month = rs.GetInt(2);
            // Three columns (rowid, Year, Month) come before the days, so day index d is at column
            // 3 + d: Day1 at 3, Day31 at 33.
            for (int d = 0; d < 31; ++d) r.prices[d] = static_cast<float>(rs.GetDouble(3 + d));
            m_rows.push_back(r);
        }
    });
}

// Searches the mirror and not the table, which is enough because Add, Edit and DeleteRow keep
// m_rows in step with this fuel's rows.
bool DailyFuelPrices::IsYearMonthFree(int year, int month) const {
    for (const Row& r : m_rows)
        if (r.year == year && r.month == month) return false;
    return true;
}


// Asks for year, month and initial price in turn, and any refused answer ends the call before
// anything is written. The pair is checked as soon as it is known, so the price is not asked for a
// month that exists already.
void DailyFuelPrices::Add() {
    const auto yearValue =
        AskNumber(m_prompt, "Input a year (0 for default year):", std::to_string(GetStartYear(m_db, &m_prompt)));
    if (!yearValue) return;
    const int year = WholeOf(*yearValue);
    const auto month = AskMonth(m_prompt, "1");
    if (!month) return;
    if (!IsYearMonthFree(year, *month)) {
        m_prompt.MessageBox("Invalid Input. The year and month are already defined.", MsgButtons::OK,
                            MsgIcon::Exclamation);
        return;
    }
    const auto value = AskNumber(m_prompt, "Input a non-negative initial value for all days:", "1.0");
    if (!value) return;
    if (*value < 0) {
        m_prompt.MessageBox("Fuel Cost must be non-negative.");
        return;
    }
    Row r;
    r.year = year;
    r.month = *month;
    r.prices.fill(static_cast<float>(*value));
    std::string sql = "INSERT INTO FuelCostDaily (Year, Month, FuelID" + DayColumns() + ") VALUES (?1, ?2, ?3";
    // Adds ", ?4" thirty-one times, so one bound price fills each day column and the count matches
    // DayColumns.
    for (int d = 0; d < 31; ++d) sql += ", ?4";
    ShowingErrors(m_prompt, ErrorWording::Description, [&] {
        m_db.Execute(sql + ")", {r.year, r.month, m_fuelId, SingleStored(*value)});
        r.rowid = m_db.LastInsertId();
        // The row goes to the end of the mirror, whatever its date; the order by year and month
        // returns with the next Load.
        m_rows.push_back(r);
    });
}

// The branches share one pattern: ask, check, SaveColumns, and change the mirror only when
// SaveColumns gives true. A year or month is also tested against the loaded rows, since the pair
// must stay unique for the fuel. Columns outside -1 to 32 do nothing.
void DailyFuelPrices::Edit(int row, int column) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    Row& r = m_rows[static_cast<std::size_t>(row)];
    const auto taken = [&] {
        m_prompt.MessageBox("Invalid Input. The year and month are already defined.", MsgButtons::OK,
                            MsgIcon::Exclamation);
    };
    if (column == kRowSelector) {
        const auto value =
            AskNumber(m_prompt,
                      "Apply this limit to each day of [Year:" + std::to_string(r.year) +
                          ", Month:" + std::to_string(r.month) + "]",
                      "0");
        if (!value) return;
        if (*value < 0) {
            m_prompt.MessageBox("Fuel price must be non-negative.");
            return;
        }
        if (SaveColumns(r, PriceColumns("Day", 1, 31), SingleStored(*value))) r.prices.fill(static_cast<float>(*value));
    } else if (column == kYearColumn) {
        const auto value = AskNumber(m_prompt, "Input a year (0 for default year):", std::to_string(r.year));
        if (!value) return;
        const int year = WholeOf(*value);
        if (!IsYearMonthFree(year, r.month)) return taken();
        if (SaveColumns(r, "Year = ?1", year)) r.year = year;
    } else if (column == 1) {
        const auto month = AskMonth(m_prompt, std::to_string(r.month));
        if (!month) return;
        if (!IsYearMonthFree(r.year, *month)) return taken();
        if (SaveColumns(r, "Month = ?1", *month)) r.month = *month;
    } else if (column >= 2 && column <= 32) {
        // Column 1 is the month, so days begin at column 2: column 2 is Day1 at prices[0], and
        // column 32 is Day31 at prices[30].
        const int day = column - 1;
        const auto value = AskNumber(m_prompt, "Input the cost for Day" + std::to_string(day),
                                     SingleText(r.prices[static_cast<std::size_t>(day - 1)]));
        if (!value) return;
        if (*value < 0) {
            m_prompt.MessageBox("Fuel Cost must be non-negative.");
            return;
        }
        if (SaveColumns(r, PriceColumns("Day", day, day), SingleStored(*value)))
            r.prices[static_cast<std::size_t>(day - 1)] = static_cast<float>(*value);
    }
}

// The text of set is pasted into the statement, so it must hold column names made in code and use
// ?1 for the value; ?2 is the rowid. What the user typed goes in through value alone.
bool DailyFuelPrices::SaveColumns(const Row& row, const std::string& set, const tq::db::Value& value) {
    return ShowingErrors(m_prompt, ErrorWording::Occurred, [&] {
        m_db.Execute("UPDATE FuelCostDaily SET " + set + " WHERE rowid = ?2", {value, row.rowid});
    });
}

void DailyFuelPrices::DeleteRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    ShowingErrors(m_prompt, ErrorWording::Description, [&] {
        m_db.Execute("DELETE FROM FuelCostDaily WHERE rowid = ?1", {m_rows[static_cast<std::size_t>(row)].rowid});
        m_rows.erase(m_rows.begin() + row);
    });
}

// Does more than check: it also adds a monthly row for each year used here that has none. Those
// inserts belong to the open transaction level, so they vanish if the editor is later cancelled.
// After a refusal Ok can be tried again, because years already filled in are found by the query
// and skipped.
bool DailyFuelPrices::ValidateRows() {
    try {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            for (std::size_t j = 0; j < m_rows.size(); ++j) {
                // Any other row with the same year and month stops the check. For two equal rows
                // at indexes 1 and 4 the message names rows 2 and 5, counted from 1 as the grid
                // shows them.
                if (i == j || m_rows[i].year != m_rows[j].year || m_rows[i].month != m_rows[j].month) continue;
                m_prompt.MessageBox("Row " + std::to_string(i + 1) + " and row " + std::to_string(j + 1) +
                                        " have duplicated definition of the year and month.",
                                    MsgButtons::OK, MsgIcon::Exclamation);
                return false;
            }
            // Scalar is null only when no such row exists, because the query selects the constant
            // 1. Year 0 is treated like any other year.
            if (m_db.Scalar("SELECT 1 FROM FuelCostSchedule WHERE Year = ?1 AND FuelID = ?2",
                            {m_rows[i].year, m_fuelId})
                    .IsNull())
                m_db.Execute("INSERT INTO FuelCostSchedule (Year, FuelID" + MonthColumns() +
                                 ") VALUES (?1, ?2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)",
                             {m_rows[i].year, m_fuelId});
        }
    } catch (const std::exception& e) {
        m_prompt.MessageBox("Error occured. Err=" + ErrorDescription(e));
        return false;
    }
    return true;
}

// A closed editor counts as done and gives true. Otherwise the commit waits for ValidateRows, and
// a refusal leaves the level open so the user can correct the rows.
bool DailyFuelPrices::Ok() {
    if (!m_open) return true;
    if (!ValidateRows()) return false;
    m_db.CommitTrans();
    m_open = false;
    return true;
}

bool DailyFuelPrices::Cancel() {
    const MsgResult answer =
        m_prompt.MessageBox("Discard all the changes?", MsgButtons::YesNo, MsgIcon::None, kDailyTitle);
    if (answer == MsgResult::Yes) {
        CloseBox();
        return true;
    }
    if (answer != MsgResult::No) return false;  // closed unanswered: the form stays as it was
    // Saving can fail here: when Ok refuses the rows, Cancel gives false and the editor stays open
    // with its edits.
    return Ok();
}

void DailyFuelPrices::CloseBox() {
    if (!m_open) return;
    m_open = false;
    m_db.RollbackTrans();
}

}  // namespace tq::app
