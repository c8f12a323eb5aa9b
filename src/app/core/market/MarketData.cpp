/*
 * Turns text into numbers and back for the market editors and keeps their lists sorted.
 * ParseNumber and the two format functions do not depend on the user's locale settings for
 * parsing, so stored and typed numbers read alike. SortFlag holds the column and direction of one
 * list: Sort changes them and calls Keep, and Keep alone restores the order after rows were added.
 */
#include "app/core/market/MarketData.h"

#include "app/core/shell/Registry.h"
#include "common/ListViewOrder.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tq::app::market {

std::string Trim(std::string_view s) { return std::string(TrimWhitespace(s)); }

std::optional<double> ParseNumber(std::string_view text) {
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    double v = 0;
    const char* first = t.data();
    // from_chars takes a minus sign but no plus, so a plus is skipped by hand: " +2.5 " gives 2.5.
    // "12abc" is refused for its unread rest, and "inf" because it is not finite.
    if (*first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string FormatNumber(double value) {
    // Below 1e15 a double holds every whole number exactly, so 5.0 prints as "5" with no digit
    // lost. Larger and fractional values take the general text.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", value);
        return buf;
    }
    return tq::db::Value(value).AsText();
}

std::string FormatSingle(float value) {
    char buf[32];
    // Working on the float itself gives "0.1" for 0.1f; widened to double first, it would show the
    // digits of its rounding error.
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, ptr) : std::string("0");
}

void CheckCaseTextWidth(const std::string& table, const std::string& column, const std::string& value) {
    CheckTextWidth("case", table, column, value);
}

bool TableExists(tq::db::Connection& db, const std::string& table) {
    return db.Scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", {table})
               .AsInt64() > 0;
}

std::vector<tq::db::Value> ColumnValues(tq::db::Connection& db, std::string_view sql, const tq::db::Params& params) {
    std::vector<tq::db::Value> values;
    tq::db::Statement st = db.Prepare(sql);
    st.BindAll(params);
    while (st.Step()) values.push_back(st.GetValue(0));
    return values;
}

void SortFlag::Sort(std::vector<ListRow>& rows, int column) {
    m_column = column;
    // The direction in use is kept apart from that of the next click, so Keep can sort again
    // without turning the list round.
    m_descending = m_descendingNext;
    m_descendingNext = !m_descendingNext;
    Keep(rows);
}

void SortFlag::Sort(std::vector<ListRow>& rows, std::vector<char>& ticks, int column) {
    m_column = column;
    m_descending = m_descendingNext;
    m_descendingNext = !m_descendingNext;
    Keep(rows, ticks);
}

void SortFlag::Keep(std::vector<ListRow>& rows) const {
    const auto cell = [this](const ListRow& r) -> std::string_view {
        return static_cast<std::size_t>(m_column) < r.cells.size() ? std::string_view(r.cells[m_column])
                                                                  : std::string_view();
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const ListRow& a, const ListRow& b) {
        // Descending swaps the arguments rather than negating the result, so equal rows still
        // compare as equal and keep their order.
        return m_descending ? ListTextLess(cell(b), cell(a)) : ListTextLess(cell(a), cell(b));
    });
}

void SortFlag::Keep(std::vector<ListRow>& rows, std::vector<char>& ticks) const {
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].cells.push_back(i < ticks.size() && ticks[i] ? "1" : "0");
    // The tick rides along as the last cell, which is never the sort column.
    Keep(rows);
    // Sized to the rows, so a tick list that was too short comes back complete, with the missing
    // ticks off.
    ticks.assign(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ticks[i] = rows[i].cells.back() == "1";
        rows[i].cells.pop_back();
    }
}

}  // namespace tq::app::market
