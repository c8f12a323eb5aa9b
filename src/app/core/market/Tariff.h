// "Assign Tariffs" (frmTariff): the normal-flow and reverse-flow tariffs of
// a chosen set of branches. The dialog holds one transaction level of the
// case connection from loading to OK (commit) or Cancel (rollback, after
// the question); closing the window asks as Cancel does. Filters bind their
// values; Apply is one UPDATE over the branches shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {
class Prompt;
}

namespace tq::app::market {

struct TariffRow {
    long long fromBus = 0, toBus = 0;
    std::string ckt;
    double frKV = 0, toKV = 0;
    std::string frArea, toArea, frRegion, toRegion;
    double frTariff = 0, toTariff = 0;
    long long branchId = 0;
};

class Tariff {
public:
    // progress(step of 10, status text) while the dialog loads.
    Tariff(tq::db::Connection& db, Prompt& prompt, std::function<void(int, const std::string&)> progress = {});
    ~Tariff();
    Tariff(const Tariff&) = delete;
    Tariff& operator=(const Tariff&) = delete;

    static const std::vector<std::string>& Methods();
    static const std::vector<std::string>& Columns();  // FromBus ... BranchID

    const std::vector<std::string>& Areas() const { return m_areas; }
    const std::vector<std::string>& Regions() const { return m_regions; }
    const std::vector<std::string>& Voltages() const { return m_voltages; }

    // The selection: method index 0-5 and its parameters.
    int method = 0;
    std::string area, region, kv, fromArea, toArea, fromRegion, toRegion;
    bool uniDirection = false;
    // The hourglass on (true) and off: Show and Apply hold it after their
    // checks while they read or write the branches.
    std::function<void(bool)> hourglass;

    // Choosing a method or a parameter: the grid is emptied, Apply disabled.
    void ResetBranchGrid();
    // "Show": false when the pair was refused (message shown).
    bool Show();
    const std::vector<TariffRow>& Rows() const { return m_rows; }
    bool ApplyEnabled() const { return m_applyEnabled; }
    bool Shown() const { return m_shown; }
    // "Apply" with the two box texts.
    bool Apply(const std::string& normal, const std::string& reverse);
    // A cell edit of the grid: only FrTariff (9) and ToTariff (10) take one;
    // false when refused (not numeric: message shown).
    bool EditCell(int row, int column, const std::string& text);
    // Heading click: ascending by that column.
    void SortBy(int column);

    void Ok();
    // Asks whether to lose the changes, made or not; true when the dialog
    // closes (changes rolled back).
    bool Cancel();
    bool IsOpen() const { return m_open; }

private:
    std::string Filter(std::vector<std::string>& params, int first) const;
    void Requery();

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    int m_depth = 0;
    bool m_open = false;
    bool m_applyEnabled = false;
    bool m_shown = false;
    std::vector<std::string> m_areas, m_regions, m_voltages;
    std::vector<std::string> m_voltageKeys;  // each voltage's value, every digit
    std::vector<TariffRow> m_rows;
    std::string m_filter;
    std::vector<std::string> m_params;
};

}  // namespace tq::app::market
