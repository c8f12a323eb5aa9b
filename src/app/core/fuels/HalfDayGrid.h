// The half-day grid every profile editor shows: one row per half-day of a
// year (hours 1-12, then 13-24 of each day), twelve hour columns, kept as a
// float mirror of the year's hours so that one cell edit touches one value;
// the cell texts are made from it when shown. Also the grid-chart coupling:
// the chart shows one week (168 hours) starting at the grid's top row.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tq::app {

class Prompt;

class HalfDayGrid {
public:
    static constexpr int kWeekHours = 168;

    HalfDayGrid() = default;
    // hours: 24 x days of the year (shorter is filled with 0).
    void Reset(int year, std::vector<float> hours);
    bool Empty() const { return m_year == 0; }
    int Year() const { return m_year; }
    int Rows() const { return static_cast<int>(m_hours.size() / 12); }
    const std::vector<float>& Hours() const { return m_hours; }
    float Value(int row, int column) const { return m_hours[static_cast<std::size_t>(row * 12 + column)]; }
    // The text of a cell: as typed into it by EditCell, else the general
    // text of its value ("2.5", "100").
    std::string CellText(int row, int column) const;
    // Sets one cell (row 0-based, column 0-11) and keeps the lowest value.
    void SetValue(int row, int column, float value);
    // The rows (0-based) a cell of which holds a typed text with a ".".
    std::vector<int> TypedPointRows() const;
    // The smallest value when below 0, else 0.
    float LowestValue() const { return m_lowest; }

    // "H01" .. "H12".
    static std::string ColumnTitle(int column);
    // The EEI data editor's titles: "01/31/08 AM  ", made from the line heads
    // when the grid has them (a row past the last head has no title), else
    // from the year's calendar.
    std::string DateRowTitle(int row) const;
    // The heads (MMDDYY and the half-day digit) of the rows shown; Reset clears them.
    void SetHeads(std::vector<std::string> heads) { m_heads = std::move(heads); }
    // The load, import and curve editors' titles: "Day: 31 (1/31/2008) AM".
    std::string DayRowTitle(int row) const;

    // Hour of the year (1-based) of a cell.
    static int HourOfCell(int row, int column) { return row * 12 + column + 1; }
    // Chart window start (hour, 0-based x) for the grid's top row (0-based).
    static int WindowStartForTopRow(int topRow) { return 12 * topRow; }
    // The grid row (0-based) that a chart window starting at x brings to the top.
    static int TopRowForWindowStart(double start);

    // The profile editors' cell edit: asks with the prompt and title given;
    // "" or a cancel does nothing; a text that is no number shows
    // notNumeric; a negative value shows `negative` when one is given. True
    // when the cell changed.
    bool EditCell(Prompt& prompt, int row, int column, const std::string& text, const std::string& title,
                  const std::string& notNumeric, const std::string& negative = {});

private:
    int m_year = 0;
    std::vector<float> m_hours;
    std::vector<std::string> m_heads;
    std::map<std::size_t, std::string> m_typed;  // cell index -> the text typed into it
    float m_lowest = 0.0f;
};

}  // namespace tq::app
