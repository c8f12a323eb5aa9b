// The fuel list: every fuel with its group, adding a fuel and deleting one
// that no unit uses. The form shows Rows() and calls the commands; what the
// commands ask goes through the prompt.
#pragma once

#include "common/db/Value.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

struct FuelListRow {
    long long fuelId = 0;
    std::string name;
    long long groupId = 0;
    std::string groupName;
};

class FuelCatalog {
public:
    // currentFuel: the shared record of the selected fuel (id, name, group id,
    // group name), filled on every selection.
    FuelCatalog(tq::db::Connection& db, Prompt& prompt, std::array<tq::db::Value, 4>& currentFuel);

    // Fuels whose group exists, in name order; the first is selected.
    void Load();
    const std::vector<FuelListRow>& Rows() const { return m_rows; }
    int Selected() const { return m_selected; }
    bool FuelSelected() const { return m_selected >= 0; }
    void Select(int row);
    // Delete and Monthly Price are enabled once the list had a row.
    bool EditEnabled() const { return m_editEnabled; }

    // Asks the name (input index 7, at most 20 characters) and adds the fuel
    // in the group of the first stored fuel (group 0 when there is none);
    // the new fuel is selected. Its id, or nullopt when nothing was added.
    // The caller then opens the price editor in new mode.
    std::optional<long long> Add();
    // Asks, then deletes the selected fuel with its prices when unused.
    // True when a fuel was deleted.
    bool Delete();
    // Monthly Price / Daily Price: false (after the message) without a
    // selected fuel.
    bool CheckSelectedForPrice();
    // After the price editor: the selected row takes the group stored in the
    // shared record.
    void TakeGroupFromCurrentFuel();

    // True when the fuel is used by a thermal or CAES unit, a multi-fuel
    // option, a secondary fuel, a start-up fuel or a CAES storage.
    static bool FuelInUse(tq::db::Connection& db, long long fuelId);
    // Deletes the fuel, its monthly and daily prices and its temporal data in
    // one transaction level unless it is in use. True when deleted.
    static bool DeleteFuelIfUnused(tq::db::Connection& db, long long fuelId);

private:
    void FillCurrent(int row);

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::array<tq::db::Value, 4>& m_current;
    std::vector<FuelListRow> m_rows;
    int m_selected = -1;
    bool m_editEnabled = false;
};

}  // namespace tq::app
