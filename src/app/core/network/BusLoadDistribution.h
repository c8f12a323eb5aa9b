// The bus load distribution editor: named sets of bus load shares
// (BusLoadDist) and the months and time-of-use periods they apply to
// (BusLoadDistDef). Periods are edited in memory and written by Close; the
// shares are read from a PSS/E RAW or PSLF EPC case at once (each read all or
// nothing).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

// The number between the last "[" before the first "]" and that "]"; 0 when
// the text has neither.
long long ParseBracketNumber(std::string_view text);

enum class PeriodChoice { AllHours = 0, OnPeak = 1, OffPeak = 2 };

class BusLoadDistributions {
public:
    static std::string GetMonthName(int month);  // 1 "Jan" .. 12 "Dec", else ""
    static std::string GetTOUName(int tou);      // 1 "Onpeak", 2 "Offpeak", else ""

    struct Distribution {
        std::string name;
        std::vector<std::pair<int, int>> periods;  // (month, TOU); month 0 = cleared
        std::string powerFlow;
    };

    // Reads the distributions of BusLoadDistDef.
    void Load(tq::db::Connection& db);
    const std::vector<Distribution>& Items() const { return m_items; }
    int Find(std::string_view name) const;  // index, -1 when none

    // Adds a distribution; returns the message when refused ("" on success,
    // also for an empty name, which adds nothing).
    std::string Add(std::string_view name);
    // Deletes its shares at once and removes it from the list.
    void Delete(tq::db::Connection& db, int index);
    // Adds the ticked months (index 0 = January) with the chosen period;
    // refused when a month is not ticked or a period is taken.
    std::string AddPeriods(int index, const std::array<bool, 12>& months, PeriodChoice choice);
    // Clears the k-th shown period (0-based) of the distribution.
    void ClearPeriod(int index, int shown);
    // "Jan - Onpeak", "Feb - " for the shown (not cleared) periods.
    std::vector<std::string> PeriodLines(int index) const;

    // Reads the shares of a distribution from a power-flow case; the
    // distribution's old shares are replaced only when the whole file reads.
    // Throws std::runtime_error naming the file and line on bad input.
    void ReadPSSELoads(tq::db::Connection& db, int index, const std::string& path);
    void ReadPSLFLoads(tq::db::Connection& db, int index, const std::string& path);

    // Rewrites BusLoadDistDef from memory (one transaction level).
    void Close(tq::db::Connection& db) const;

private:
    struct Load_ {
        long long bus;
        std::string id;
        double total;
        bool status;
    };
    void ReplaceShares(tq::db::Connection& db, int index, const std::string& path, const std::vector<Load_>& loads);
    std::vector<Distribution> m_items;
};

}  // namespace tq::app
