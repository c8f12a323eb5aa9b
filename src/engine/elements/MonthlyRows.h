// Current rows and monthly values of a unit's MonthlyVariable schedules. Each
// schedule keeps its rows in ascending year; the unit holds the position of
// the row in force for the simulated year.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/elements/MonthlyVariable.h"

// Moves `row` to the last row, counted from the current one, whose year is
// not after `year`; the first row when the current one is already later. A
// position past the end goes back to 0.
void UpdateMonthlyRow(const std::vector<MonthlyVariable>& rows, std::int32_t& row, int year);

// Month `month` (1..12) of the current row; 0 when `row` is not a row of the
// schedule or the month is out of range.
float MonthlyValue(const std::vector<MonthlyVariable>& rows, std::int32_t row, int month);

// A schedule a unit kind cannot do without, and the error that names it.
struct RequiredSchedule {
    const std::vector<MonthlyVariable>& rows;
    const char* message;  // the unit's name follows it
};
// Logs the message of the first empty schedule with the unit's name and
// returns false; true when every schedule has rows.
bool CheckRequiredSchedules(std::initializer_list<RequiredSchedule> schedules, const std::string& unitName);
