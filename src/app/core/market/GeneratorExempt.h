// "Generator Exempt Edit" (frmGeneratorExempt): the generators exempted from
// one wheeling charge with their percentage (a fraction 0 to 1). OK checks
// every row, then replaces the charge's rows in one transaction.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/core/market/MarketData.h"
#include "app/core/shell/KeptValue.h"

namespace tq::db {
class Connection;
}

namespace tq::app {
class Prompt;
}

namespace tq::app::market {

struct ExemptRow {
    std::string unitName, maxCap;
    long long genKey = 0;
    std::string percentage;
    KeptValue<std::string> stored;  // the percentage as read (none for a row added)
};

struct NamedId {
    std::string name;
    long long id = 0;
};

class GeneratorExempt {
public:
    GeneratorExempt(tq::db::Connection& db, Prompt& prompt, long long wheelingId);

    static std::string TypeText(long long generatorType);
    static const std::vector<std::string>& GeneratorColumns();  // UnitName, GenKey, BusID, ...

    // "All" first in both.
    const std::vector<NamedId>& AreaList() const { return m_areas; }
    const std::vector<NamedId>& RegionList() const { return m_regions; }
    // Rows selected in the lists, each giving its entry's ID (row 0, "All",
    // among them: no filter).
    std::vector<std::size_t> selectedAreas{0}, selectedRegions{0};

    // Available generators: UnitName, GenKey, BusID, BusName, UnitID, MaxCap,
    // Type.
    std::vector<ListRow> generators;
    SortFlag generatorSort;
    std::vector<ExemptRow> grid;

    void RefreshGenerators();
    // ">": the generator row moves to the grid with "0".
    void Add(int generatorRow);
    // "<": the grid row goes, the list is refreshed.
    void Remove(int gridRow);
    // OK: false with the message (nothing written) when a percentage is
    // refused or the database failed.
    bool Save();

private:
    tq::db::Connection& m_db;
    Prompt& m_prompt;
    long long m_wheelingId;
    std::vector<NamedId> m_areas, m_regions;
};

}  // namespace tq::app::market
