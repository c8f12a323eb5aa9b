// A thermal unit's multiple fuel options (GenMultiFuel): periods in which
// the unit burns another fuel. The dialog works in its own savepoint level,
// nested in the thermal editor's: OK keeps the rows (when no two periods
// overlap), Cancel or destruction rolls them back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/OleDateTime.h"
#include "common/db/Connection.h"

namespace tq::app {

class Prompt;

struct FuelPeriod {
    long long id = 0;
    long long fuelId = 0;
    std::string fuelName;
    OleDateTime fromDate, toDate;
    long long fromHour = 1, toHour = 24;
    long long rowid = 0;  // the record itself (identifiers may repeat in imported data)
};

class MultiFuelPeriods {
public:
    // Warns once when the case has no fuel; begins the level. An error while
    // loading shows its description.
    MultiFuelPeriods(tq::db::Connection& db, Prompt& prompt, long long key);
    ~MultiFuelPeriods();
    MultiFuelPeriods(const MultiFuelPeriods&) = delete;
    MultiFuelPeriods& operator=(const MultiFuelPeriods&) = delete;

    // The grid's rows: the unit's rows by fuel as loaded, then the rows added
    // since in the order they were added; a changed row keeps its place.
    const std::vector<FuelPeriod>& Rows() const { return m_rows; }
    // The row "Add" made last, -1 when none is listed.
    int AddedRow() const;
    bool InEdit() const { return m_level > 0; }

    // "Add": the first fuel over the study start year (fuel 1 without a name
    // when the case has no fuel).
    void Add();
    void Delete(int row);
    // column 0 fuel name, 1 from date, 2 to date.
    void DoubleClick(int row, int column);
    bool CheckOverlap();
    // OK: true when the rows pass and the level is committed.
    bool Ok();
    // Cancel: asks; Yes rolls back, No acts as OK. True when the dialog closes.
    bool Cancel();

private:
    void Reload();
    void End(bool commit);

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    long long m_key;
    long long m_lastId = 0;
    int m_level = 0;
    bool m_loaded = false;
    std::vector<std::pair<long long, std::string>> m_fuels;
    std::vector<FuelPeriod> m_rows;
};

}  // namespace tq::app
