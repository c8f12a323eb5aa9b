/*
 * Shows and edits one unit's rows of MonthlyVariableSchedule, one data type at a time. Select sets
 * the type that the other methods work on, and has to run first, because the constructor reads
 * nothing from the table. Add, Delete and DoubleClick write to the table and then call Reload, so
 * the row indexes of the grid refer to a list just read. The selected type is looked up without a
 * check, so the list of types must not be empty.
 */
#include "app/core/units/MonthlySchedules.h"

#include <stdexcept>

#include "app/core/shell/InputDialogs.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/units/UnitFieldText.h"
#include "app/prompt/Prompt.h"
#include "common/db/Recordset.h"

namespace tq::app {

namespace {

const char* kMonthCaptions[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// Months count from 0 but the columns from V1, so m = 0 is shown by the rules of V1 and m = 11 by
// those of V12. The caller must keep m within that range.
std::string ScheduleRow::MonthText(int m) const {
    return unitfields::ShownColumn(months[static_cast<std::size_t>(m)], "MonthlyVariableSchedule",
                                   "V" + std::to_string(m + 1));
}

// An empty limit kind, as for EcoMin and EcoMax, makes DoubleClick leave out the cost warning.
const std::vector<ScheduleType>& ThermalScheduleTypes() {
    static const std::vector<ScheduleType> types = {
        {"Variable O&M Cost", 1, "$/MWh", "VOM", "100", ""},
        {"Fixed Cost", 2, "$/MW/Month", "FOM", "10000", ""},
        {"EcoMin", 3, "MW", "", "", ""},
        {"EcoMax", 4, "MW", "", "", ""},
    };
    return types;
}

MonthlySchedules::MonthlySchedules(tq::db::Connection& db, Prompt& prompt, long long key,
                                   std::vector<ScheduleType> types, ScheduleGridRules rules)
    : m_db(db), m_prompt(prompt), m_key(key), m_types(std::move(types)), m_rules(rules) {}

// Year is column 0 of the query, so month m of the row comes from column m + 1. Both must move
// together if the column list changes.
void MonthlySchedules::Reload() {
    tq::db::Recordset rs;
    const int type = m_types[static_cast<std::size_t>(m_selected)].dataTypeId;
    rs.Open(m_db,
            "SELECT Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12 FROM MonthlyVariableSchedule WHERE "
            "GeneratorKey = ?1 AND DataTypeID = ?2 ORDER BY " +
                std::string(m_rules.byYear ? "Year" : "rowid"),
            {m_key, type});
    m_rows.clear();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ScheduleRow row;
        row.year = rs.GetInt(0);
        for (int m = 0; m < 12; ++m) row.months[static_cast<std::size_t>(m)] = rs.GetValue(m + 1);
        m_rows.push_back(row);
    }
}

// An index outside the types is ignored and the current selection stays. For a type without rows
// the insert names no month column, and the second Reload is needed to list the new row. Database
// errors go to the caller.
void MonthlySchedules::Select(int index) {
    if (index < 0 || index >= static_cast<int>(m_types.size())) return;
    m_selected = index;
    Reload();
    if (m_rows.empty()) {
        m_db.Execute("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year) VALUES (?1, ?2, 0)",
                     {m_key, m_types[static_cast<std::size_t>(index)].dataTypeId});
        Reload();
    }
}

bool MonthlySchedules::Add() {
    std::string year;
    InputRequest request;
    request.formIndex = m_rules.yearFormIndex;
    request.prompt = "Year: ";
    if (!RunInput1(m_prompt, request, year) || year.empty()) return false;
    // The list holds only the selected type, so the same year may exist under another type.
    for (const ScheduleRow& r : m_rows)
        if (std::to_string(r.year) == year) {
            m_prompt.MessageBox("This year already exists! Please choose another one.");
            return false;
        }
    try {
        // Unlike the Year 0 row made by Select, an added year starts with twelve explicit zeros.
        // The std::stoi stands inside the try, so a text that is no number ends in a message
        // instead of an exception.
        m_db.Execute(
            "INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, "
            "V10, V11, V12) VALUES (?1, ?2, ?3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
            {m_key, m_types[static_cast<std::size_t>(m_selected)].dataTypeId, std::stoi(year)});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    Reload();
    return true;
}

// Index 0 is protected because Select relies on a basic row being there; the same message answers
// a negative index, when no row is selected. The DELETE goes by unit, type and year, not by a row
// id.
bool MonthlySchedules::Delete(int row) {
    if (m_rows.empty()) {
        Reload();
        return false;
    }
    if (row <= 0) {
        m_prompt.MessageBox("You can't delete this basic Year record!");
        return false;
    }
    if (row >= static_cast<int>(m_rows.size())) return false;
    try {
        m_db.Execute("DELETE FROM MonthlyVariableSchedule WHERE GeneratorKey = ?1 AND DataTypeID = ?2 AND Year = ?3",
                     {m_key, m_types[static_cast<std::size_t>(m_selected)].dataTypeId,
                      m_rows[static_cast<std::size_t>(row)].year});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e));
        return false;
    }
    Reload();
    return true;
}

void MonthlySchedules::DoubleClick(int row, int column, const std::string& title) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    if (column == 0) {
        m_prompt.MessageBox("You cannot change the Year!", MsgButtons::OK, MsgIcon::None, title);
        return;
    }
    // Column 1 names Jan and column 12 names Dec; a higher column would read past the captions. A
    // negative column stands for the whole year.
    const std::string text = column > 0 ? std::string("Apply this number to ") + kMonthCaptions[column - 1] + " :"
                                        : "Apply this number to the selected year:";
    const std::optional<std::string> answer = m_prompt.InputBox(text, title, "1");
    if (!answer || answer->empty()) return;
    if (!IsNumericText(*answer)) {
        m_prompt.MessageBox("Please input proper data type!", MsgButtons::OK, MsgIcon::Information, title);
        return;
    }
    const double value = std::stod(*answer);
    if (value <= 0) {
        m_prompt.MessageBox("Cost cannot be negative!", MsgButtons::OK, MsgIcon::Information, title);
        return;
    }
    // Counts the characters typed, not the size of the number: with the default of 5, "12.50" is
    // taken, while "123.45" is dropped without a message.
    if (answer->size() > m_rules.maxAnswer) return;
    const ScheduleType& type = m_types[static_cast<std::size_t>(m_selected)];
    // The warning only informs; the value is written all the same once the box is closed.
    if (!type.limitKind.empty() && ExceedsCostLimit(value, type.limitKind))
        m_prompt.MessageBox((type.warning.empty() ? "Input value exceed the predefined cost limit " : type.warning) +
                                type.limitText + "!",
                            MsgButtons::OK, MsgIcon::Exclamation, title);
    std::string set;
    for (int m = 1; m <= 12; ++m) {
        // Column 3 gives "V3 = ?1"; column -1 skips nothing and gives "V1 = ?1" to "V12 = ?1", so
        // one bound value fills all twelve months.
        if (column > 0 && m != column) continue;
        set += std::string(set.empty() ? "" : ", ") + "V" + std::to_string(m) + " = ?1";
    }
    try {
        m_db.Execute("UPDATE MonthlyVariableSchedule SET " + set +
                         " WHERE GeneratorKey = ?2 AND DataTypeID = ?3 AND Year = ?4",
                     {value, m_key, type.dataTypeId, m_rows[static_cast<std::size_t>(row)].year});
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorNumberAndDescription(e), MsgButtons::OK, MsgIcon::None, title);
        return;
    }
    Reload();
}

}  // namespace tq::app
