// The price editors of one fuel: the monthly schedule (one row a year, Year 0
// the default) with the fuel's group, and the optional daily prices (one row
// a year and month). Each opens a transaction level when loaded that OK
// commits and Cancel (Yes) or the close box rolls back; every change is
// written at once inside it.
#pragma once

#include "common/db/Value.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

// The grid column of a double-click: the row selector, the year, or month
// 1-12 / day 1-31.
inline constexpr int kRowSelector = -1;
inline constexpr int kYearColumn = 0;

class FuelPriceSchedule {
public:
    struct Row {
        long long rowid = 0;
        int year = 0;
        std::array<float, 12> prices{};
    };
    struct Group {
        long long id = 0;
        std::string name;
    };

    // newMode: the fuel was just added; Load stores its Year-0 row of zeros
    // before the editing level begins, so it stays whatever the editor ends with.
    FuelPriceSchedule(tq::db::Connection& db, Prompt& prompt, std::array<tq::db::Value, 4>& currentFuel,
                      std::vector<std::string> monthNames, long long fuelId, std::string fuelName,
                      long long fuelGroupId, bool newMode);
    ~FuelPriceSchedule();

    void Load();
    const std::vector<Row>& Rows() const { return m_rows; }
    const std::vector<Group>& Groups() const { return m_groups; }
    int GroupIndex() const { return m_groupIndex; }  // -1: none selected
    void SetGroupIndex(int index) { m_groupIndex = index; }
    const std::string& FuelName() const { return m_fuelName; }

    // Double-click on a cell: column kRowSelector (all twelve months),
    // kYearColumn (refused) or a month 1-12.
    void ApplyPrice(int row, int column);
    void AddYear();
    void DeleteRow(int row);
    // Commits, then writes the chosen group to the fuel and the shared record.
    void Ok();
    // Asks; Yes rolls back, No saves as OK. Always closes.
    bool Cancel();
    // The close box: as Cancel answered Yes.
    void CloseBox();
    bool Closed() const { return !m_open; }

private:
    void Reload();
    // Writes months first to last (1-12) of the row as the typed number:
    // only the cells entered change, every other keeps its stored bytes.
    void SavePrices(const Row& row, int first, int last, double typed);

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::array<tq::db::Value, 4>& m_current;
    std::vector<std::string> m_monthNames;
    long long m_fuelId;
    std::string m_fuelName;
    long long m_fuelGroupId;
    bool m_newMode;
    bool m_open = false;
    std::vector<Row> m_rows;
    std::vector<Group> m_groups;
    int m_groupIndex = -1;
};

class DailyFuelPrices {
public:
    struct Row {
        long long rowid = 0;
        int year = 0;
        int month = 1;
        std::array<float, 31> prices{};
    };

    DailyFuelPrices(tq::db::Connection& db, Prompt& prompt, long long fuelId);
    ~DailyFuelPrices();

    void Load();
    const std::vector<Row>& Rows() const { return m_rows; }
    void Add();
    // column: kRowSelector, kYearColumn, 1 (Month) or 2-32 (Day1-Day31).
    void Edit(int row, int column);
    void DeleteRow(int row);
    // Checks the rows (duplicates; a monthly schedule row of 1.0 for each year
    // that has none), then commits and closes; false keeps the editor open.
    bool Ok();
    // Asks; Yes rolls back and closes, No takes the OK path.
    bool Cancel();
    void CloseBox();
    bool Closed() const { return !m_open; }
    bool ValidateRows();

private:
    bool IsYearMonthFree(int year, int month) const;
    // Sets the columns of `set` ("Day1 = ?1, ...") of the row to value; a
    // database error is shown ("Error occured. Err=...") and gives false.
    bool SaveColumns(const Row& row, const std::string& set, const tq::db::Value& value);

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    long long m_fuelId;
    bool m_open = false;
    std::vector<Row> m_rows;
};

}  // namespace tq::app
