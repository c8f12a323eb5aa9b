// The older emission rate grid of one unit: one row per year and fuel with
// "So2", "Nox", "Co2" and "CostAdder", kept in the EmissionRate rows of the
// emission types 0, 1 and 2 (the cost adder on all three). One transaction
// level from load to OK (commit) or Cancel (asks; Yes rolls back).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

class OlderEmissionRates {
public:
    struct Row {
        int year = 0;
        long long fuelId = 0;
        std::array<float, 3> rates{};  // So2, Nox, Co2
        float costAdder = 0;
    };
    // Grid columns: the whole row, Year, Fuel Type, So2, Nox, Co2, CostAdder.
    enum Column { kWholeRow = -1, kYear = 0, kFuel = 1, kSo2 = 2, kNox = 3, kCo2 = 4, kCostAdder = 5 };
    static const std::vector<std::string>& Headers();

    OlderEmissionRates(tq::db::Connection& db, Prompt& prompt, long long generatorKey);
    ~OlderEmissionRates();

    void Load();
    const std::string& UnitName() const { return m_unitName; }
    const std::vector<Row>& Rows() const { return m_rows; }
    // slot 0: the primary fuel, 1: the secondary fuel.
    void AddYearRow(int slot);
    void DeleteRow(int row);
    void Apply(int row, int column);
    void Ok();
    bool Cancel();
    void CloseBox();
    bool Closed() const { return !m_open; }

private:
    void Reload();
    // Writes the row's cells of `column` (kWholeRow: all) into its three
    // EmissionRate rows, adding a row the unit lacks.
    void Store(const Row& row, int column);

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    long long m_key;
    std::string m_unitName;
    std::array<long long, 2> m_fuels{};
    std::vector<Row> m_rows;
    bool m_open = false;
};

}  // namespace tq::app
