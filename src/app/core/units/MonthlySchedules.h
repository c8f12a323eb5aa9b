// A unit's monthly variables of one data type as a year-by-month grid: the
// Year 0 row made when a type is first shown, years added and deleted, and a
// month or a whole year set from an input box. The data types, their limits
// and captions are the caller's (the thermal and the hydro editors differ).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/db/Connection.h"
#include "common/db/Value.h"

namespace tq::app {

class Prompt;

struct ScheduleType {
    std::string text;       // the list's entry
    int dataTypeId = 0;
    std::string unit;       // the grid's caption
    std::string limitKind;  // ExceedsCostLimit kind ("" none)
    std::string limitText;  // the limit as the warning names it
    // The warning's text before the limit ("" the cost limit's).
    std::string warning;
};

// How an editor's grid differs from the thermal one.
struct ScheduleGridRules {
    std::size_t maxAnswer = 5;  // longer answers of the value box are ignored
    bool byYear = true;         // rows by year, else in the table's order
    int yearFormIndex = 10;     // the year dialog's index
};

// The thermal editor's four types: VOM, fixed cost, EcoMin, EcoMax.
const std::vector<ScheduleType>& ThermalScheduleTypes();

struct ScheduleRow {
    int year = 0;
    std::array<tq::db::Value, 12> months;
    // Month m (0-11) as the grid shows it: empty for Null, else the single
    // it holds.
    std::string MonthText(int m) const;
};

class MonthlySchedules {
public:
    // title: the input boxes' title ("Unit: '<name>'").
    MonthlySchedules(tq::db::Connection& db, Prompt& prompt, long long key, std::vector<ScheduleType> types,
                     ScheduleGridRules rules = {});

    const std::vector<ScheduleType>& Types() const { return m_types; }
    int Selected() const { return m_selected; }
    const std::vector<ScheduleRow>& Rows() const { return m_rows; }
    const std::string& Caption() const { return m_types[static_cast<std::size_t>(m_selected)].unit; }

    // Chooses a data type and (re)opens its rows; a type without rows gets
    // its Year 0 row.
    void Select(int index);
    // "&Add": asks the year; true when a row was added.
    bool Add();
    // "&Delete" on a grid row; the Year 0 row (the first) is refused.
    bool Delete(int row);
    // A double-click: column 0 the year, 1-12 a month, -1 the row selector.
    // title: "Unit: '<name>'".
    void DoubleClick(int row, int column, const std::string& title);

private:
    void Reload();

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    long long m_key;
    std::vector<ScheduleType> m_types;
    ScheduleGridRules m_rules;
    int m_selected = 0;
    std::vector<ScheduleRow> m_rows;
};

}  // namespace tq::app
