// Small pieces the market editors share: reading rows, trimming, strict
// numbers in the C locale, the width check of case text columns and the
// sort order of the editors' lists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/db/Value.h"

namespace tq::db {
class Connection;
}

namespace tq::app::market {

std::string Trim(std::string_view s);
// The trimmed text as a number, read fully in the C locale; nullopt when it
// is not one.
std::optional<double> ParseNumber(std::string_view text);
// A number as the general number format writes it: whole values without a
// decimal point, others in the shortest form that reads back.
std::string FormatNumber(double value);
// A single-precision value in the shortest text that reads back to it.
std::string FormatSingle(float value);
// CheckTextWidth of the case declaration: std::runtime_error naming the
// column when the text is wider than the case column holds.
void CheckCaseTextWidth(const std::string& table, const std::string& column, const std::string& value);
// True when the case database has a table of that name.
bool TableExists(tq::db::Connection& db, const std::string& table);
// The values of the first column of every row of a query.
std::vector<tq::db::Value> ColumnValues(tq::db::Connection& db, std::string_view sql,
                                        const tq::db::Params& params = {});

// Text rows of a list view with its sort state. A list view keeps its rows
// sorted by its sort column as text (at first the first column,
// ascending); a click on a column header sorts by that column, ascending
// at the first click on the list, then alternately descending and
// ascending, whatever the column.
struct ListRow {
    std::vector<std::string> cells;
};
class SortFlag {
public:
    // A header click.
    void Sort(std::vector<ListRow>& rows, int column);
    // The same for a list with check boxes: the ticks move with their rows.
    void Sort(std::vector<ListRow>& rows, std::vector<char>& ticks, int column);
    // Puts rows filled or added since into the list's order.
    void Keep(std::vector<ListRow>& rows) const;
    void Keep(std::vector<ListRow>& rows, std::vector<char>& ticks) const;

private:
    int m_column = 0;
    bool m_descending = false;
    bool m_descendingNext = false;
};

}  // namespace tq::app::market
