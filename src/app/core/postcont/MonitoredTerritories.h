// Monitored territories of the post-contingency analysis: the named branch
// sets (PostContingencyMonTerr with its detail rows) an event watches.
#pragma once

#include "app/core/shell/InputDialogs.h"

#include <optional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

struct MonitoredTerritory {
    long long id = 0;
    std::string name;
};

std::vector<MonitoredTerritory> ListMonitoredTerritories(tq::db::Connection& db);
// Asks "Please input a Name: (<=40 charactors)" offering "Monitored Area
// #<next ID>"; adds the territory under the first 40 characters of the
// trimmed answer. The name added, nullopt on an empty answer or Cancel.
std::optional<std::string> AddMonitoredTerritory(tq::db::Connection& db, Prompt& prompt);
// Asks the new name; an empty answer shows "Blank name not allowed. The
// name is not changed.". True when renamed.
bool RenameMonitoredTerritory(tq::db::Connection& db, Prompt& prompt, long long id, const std::string& name);
// The ID of the first territory (lowest ID) of exactly that name.
std::optional<long long> FindMonitoredTerritory(tq::db::Connection& db, const std::string& name);
// Asks "Are you sure you want to delete monitored system '<name>'?", then
// deletes every territory of that name and their branch rows in one
// transaction.
bool DeleteMonitoredTerritory(tq::db::Connection& db, Prompt& prompt, const std::string& name);
// Every event gets the territory.
void ApplyTerritoryToAllEvents(tq::db::Connection& db, long long id);


}  // namespace tq::app
