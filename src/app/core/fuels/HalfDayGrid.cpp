/*
 * Keeps a year of hourly values as half-day rows of twelve, with cell (row, column) at index row *
 * 12 + column in m_hours and the same index as key in m_typed. Reset must come first, as it sizes
 * the grid to the year. EditCell checks an answer and stores it through SetValue, which also
 * maintains the lowest value.
 */
#include "app/core/fuels/HalfDayGrid.h"

#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/CalendarDate.h"
#include "common/TextCase.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tq::app {

void HalfDayGrid::Reset(int year, std::vector<float> hours) {
    m_year = year;
    m_hours = std::move(hours);
    // A leap year gives 24 x 366 = 8784 hours, hence 732 rows. Missing hours become 0 and surplus
    // ones are cut off.
    m_hours.resize(24 * static_cast<std::size_t>(DaysInYear(year)), 0.0f);
    m_heads.clear();
    m_typed.clear();
    m_lowest = 0.0f;
    for (float v : m_hours) m_lowest = std::min(m_lowest, v);
}

std::string HalfDayGrid::CellText(int row, int column) const {
    const auto typed = m_typed.find(static_cast<std::size_t>(row * 12 + column));
    return typed != m_typed.end() ? typed->second : GeneralSingle(Value(row, column));
}

std::vector<int> HalfDayGrid::TypedPointRows() const {
    std::vector<int> rows;
    for (const auto& [cell, text] : m_typed) {
        const int row = static_cast<int>(cell / 12);
        // The map runs in cell order, so cells of one row come together and comparing with the
        // last row found is enough to list it once.
        if (text.find('.') != std::string::npos && (rows.empty() || rows.back() != row)) rows.push_back(row);
    }
    return rows;
}

void HalfDayGrid::SetValue(int row, int column, float value) {
    m_typed.erase(static_cast<std::size_t>(row * 12 + column));
    float& cell = m_hours[static_cast<std::size_t>(row * 12 + column)];
    // The whole year is searched again only when the cell holding the negative minimum is raised:
    // with a lowest of -3, changing that cell from -3 to 5 needs it.
    const bool wasLowest = cell <= m_lowest && m_lowest < 0;
    cell = value;
    if (value < m_lowest) m_lowest = value;
    else if (wasLowest) {
        m_lowest = 0.0f;
        for (float v : m_hours) m_lowest = std::min(m_lowest, v);
    }
}

std::string HalfDayGrid::ColumnTitle(int column) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "H%02d", column + 1);
    return buf;
}

std::string HalfDayGrid::DateRowTitle(int row) const {
    if (!m_heads.empty()) {
        if (row < 0 || row >= static_cast<int>(m_heads.size())) return {};
        const std::string& head = m_heads[static_cast<std::size_t>(row)];
        const char half = head.size() > 6 ? head[6] : ' ';
        return GetEEIDate(head) + (half == '1' ? " AM  " : half == '2' ? " PM  " : "");
    }
    CalendarDate date;
    // The row's first hour gives its date: row 61 starts at hour 733, which is in the 31st day,
    // and being odd it is PM.
    DateOfHourOfYear(m_year, row * 12 + 1, date);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %s  ", date.GetMonth(), date.GetDay(), m_year % 100,
                  row % 2 == 0 ? "AM" : "PM");
    return buf;
}

std::string HalfDayGrid::DayRowTitle(int row) const {
    CalendarDate date;
    DateOfHourOfYear(m_year, row * 12 + 1, date);
    return "Day: " + std::to_string(row / 2 + 1) + " (" + std::to_string(date.GetMonth()) + "/" +
           std::to_string(date.GetDay()) + "/" + std::to_string(m_year) + ")" + (row % 2 == 0 ? " AM" : " PM");
}

// Halves go to the even row: a start of 30 gives 2.5 and row 2, while 42 gives 3.5 and row 4.
int HalfDayGrid::TopRowForWindowStart(double start) { return static_cast<int>(std::nearbyint(start / 12.0)); }

bool HalfDayGrid::EditCell(Prompt& prompt, int row, int column, const std::string& text, const std::string& title,
                           const std::string& notNumeric, const std::string& negative) {
    if (row < 0 || row >= Rows() || column < 0 || column >= 12) return false;
    const auto answer = prompt.InputBox(text, title);
    // Only an empty answer (Cancel) does nothing; blanks alone are no number.
    if (!answer || answer->empty()) return false;
    const std::string trimmed(TrimBlanks(*answer));
    if (!IsNumericText(trimmed)) {
        prompt.MessageBox(notNumeric, MsgButtons::OK, MsgIcon::Information);
        return false;
    }
    const float value = std::strtof(trimmed.c_str(), nullptr);
    if (!negative.empty() && value < 0) {
        prompt.MessageBox(negative, MsgButtons::OK, MsgIcon::Information);
        return false;
    }
    // The cell shows the answer as typed; its value is the number it reads as.
    SetValue(row, column, value);
    // Must follow SetValue, which erases the cell's typed text.
    m_typed[static_cast<std::size_t>(row * 12 + column)] = trimmed;
    return true;
}

}  // namespace tq::app
