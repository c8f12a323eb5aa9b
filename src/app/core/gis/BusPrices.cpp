/*
 * Reads a list of buses, looks each one up in an hourly result file and averages its first value
 * over the file's hours for the text of a map label. Read must come first, since Compute works on
 * the entries it left and returns true at once when there are none. Compute matches the entries to
 * bus positions, then adds up the records hour by hour. Label needs both steps: until Compute has
 * found the bus it returns an empty text.
 */
#include "app/core/gis/BusPrices.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "app/core/results/ElementQueries.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/OpenForReading.h"
#include "common/TextCase.h"

namespace tq::app::gis {

std::string FormatPrice(double value) { return FormatWithMask(value, "#.##"); }

namespace {

// An item of the list read as a 32-bit whole number: a decimal number, its
// fraction rounded to the nearest whole (a half to the even one); anything
// else, or a number out of range, is no item.
std::optional<long long> WholeItem(const std::string& item) {
    // The whole item is matched first because strtod alone would also take "inf", hexadecimal
    // forms or the leading digits of "12x".
    static const std::regex number(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    if (!std::regex_match(item, number)) return std::nullopt;
    const double value = std::nearbyint(std::strtod(item.c_str(), nullptr));
    // Rounding comes before the range test, so 2147483647.4 still counts as 2147483647.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) return std::nullopt;
    return static_cast<long long>(value);
}

}  // namespace

bool BusPriceList::Read(const std::string& path) {
    m_entries.clear();
    FileReader in(path);
    if (!in) return false;
    std::vector<std::string> items;
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream parts(line);
        std::string item;
        while (std::getline(parts, item, ',')) {
            item = TrimCopy(item, " \t\r");
            if (!item.empty()) items.push_back(item);
        }
    }
    if (items.empty()) return false;
    const auto n = WholeItem(items[0]);
    // One item for the count and n for the ids must be there; items after them are ignored, so
    // "2,101,102,7" lists 101 and 102.
    if (!n || *n < 0 || static_cast<std::size_t>(*n) + 1 > items.size()) return false;
    std::vector<Entry> entries;
    for (long long i = 1; i <= *n; ++i) {
        const auto id = WholeItem(items[static_cast<std::size_t>(i)]);
        if (!id) return false;
        entries.push_back(Entry{*id, -1, 0.0});
    }
    m_entries = std::move(entries);
    return true;
}

bool BusPriceList::Compute(const std::string& hourlyBusPath, int values, std::string& error,
                           const std::function<void(bool)>& hourglass) {
    if (m_entries.empty()) return true;
    ResultFileAccess file;
    if (!file.OpenHourly(hourlyBusPath, ElementKind::Bus, values, error)) return false;
    if (file.Count() == 0) return true;
    const HourglassOn busy(hourglass);
    const auto& buses = file.Directory().buses;
    for (Entry& e : m_entries)
        for (std::size_t i = 0; i < buses.size(); ++i)
            if (buses[i].busId == e.busId) e.element = static_cast<long long>(i);  // the later record wins
    const results::DateHeader& h = file.Header();
    // Both end days count: day numbers 1 and 31 give 31 days and 744 hourly records.
    const long long hours = (static_cast<long long>(GetDayOfYear(h.endMonth, h.endDay, h.endYear)) -
                             GetDayOfYear(h.startMonth, h.startDay, h.startYear) + 1) * 24;
    const std::size_t lead = static_cast<std::size_t>(KindInfo(ElementKind::Bus).leadingValues);
    const std::size_t k = static_cast<std::size_t>(file.ValuesPerElement());
    // Each entry sums and keeps its average in single precision.
    std::vector<float> sums(m_entries.size(), 0.0f);
    std::vector<float> record;
    for (long long j = 0; j < hours; ++j) {
        if (!file.ReadRecord(j, record, error)) return false;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].element < 0) continue;
            // Skips the record's leading values and the blocks of the buses before this one: with
            // 2 leading values and 4 per bus, position 3 starts at 2 + 3 * 4 = 14.
            const std::size_t at = lead + static_cast<std::size_t>(m_entries[i].element) * k;
            if (at < record.size()) sums[i] += record[at];
        }
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].average = hours > 0 ? static_cast<float>(static_cast<double>(sums[i]) / static_cast<double>(hours))
                                         : 0.0f;
    return true;
}

std::string BusPriceList::Label(long long busId) const {
    for (const Entry& e : m_entries)
        if (e.busId == busId) return e.element >= 0 ? "($" + FormatPrice(e.average) + ")" : std::string();
    return {};
}

}  // namespace tq::app::gis
