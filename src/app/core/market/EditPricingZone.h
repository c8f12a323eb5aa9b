// "Edit Pricing Zone" (frmEditPricingZone): the zones of the open case, in
// name order; add, rename and delete a zone. Zones are found by their
// identifier; names compare exactly (letter case counts). The buses of a
// zone are edited in the component filter (mode 4), which the form opens.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/market/MarketData.h"

namespace tq::db {
class Connection;
}

namespace tq::app {
class Prompt;
}

namespace tq::app::market {

struct PricingZoneRow {
    long long id = 0;
    std::string name;
};

class EditPricingZone {
public:
    // Makes sure the zone table exists (a case without one gets zone 1
    // "Entire System" holding every bus) and fills the list, the first row
    // selected.
    EditPricingZone(tq::db::Connection& db, Prompt& prompt);

    const std::vector<PricingZoneRow>& Zones() const { return m_zones; }
    // -1: none.
    int Selected() const { return m_selected; }
    void Select(int row) { m_selected = row >= 0 && row < static_cast<int>(m_zones.size()) ? row : -1; }
    // Selects the first row of exactly that name; false when there is none.
    bool SelectByName(const std::string& name);
    // "Delete " and "Edit Bus" are enabled while the list has rows.
    bool HasZones() const { return !m_zones.empty(); }
    void Refill();
    void SortList();

    // Each asks through the prompt; true when the case changed.
    bool Add();
    bool Rename();
    bool Delete();
    // The zone whose buses "Edit Bus" edits; shows the message when none is
    // selected.
    std::optional<long long> ZoneForBusEdit();

    // The zone table as the form's load makes sure of it: the upgrade's step,
    // whose probe failures it shows through the prompt.
    static void CreatePricingZoneTable(tq::db::Connection& db, Prompt& prompt);

private:
    bool NameUsed(const std::string& name);

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::vector<PricingZoneRow> m_zones;
    int m_selected = -1;
    bool m_descendingNext = false;
    bool m_descending = false;  // the order of the last header click
};

}  // namespace tq::app::market
