/*
 * Keeps the named territories in the database and asks the user for names and confirmation through
 * the prompt. Rename works on an ID, while find and delete work on a name, which several
 * territories may share. New IDs follow the highest one present, so deleting the last territory
 * frees its ID for reuse.
 */
#include "app/core/postcont/MonitoredTerritories.h"

#include "app/core/postcont/PostContCommon.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

std::vector<MonitoredTerritory> ListMonitoredTerritories(db::Connection& db) {
    std::vector<MonitoredTerritory> out;
    db::Statement st(db, "SELECT ID, Name FROM PostContingencyMonTerr ORDER BY ID");
    while (st.Step()) out.push_back({st.GetInt64(0), st.GetText(1)});
    return out;
}

std::optional<std::string> AddMonitoredTerritory(db::Connection& db, Prompt& prompt) {
    // An empty table gives 1; with IDs 1, 2 and 5 the next is 6, so gaps are not filled.
    const long long id = db.Scalar("SELECT COALESCE(MAX(ID), 0) + 1 FROM PostContingencyMonTerr").AsInt64();
    const auto answer = prompt.InputBox("Please input a Name: (<=40 charactors)", "Add a New Monitored Area",
                                        "Monitored Area #" + std::to_string(id));
    // Cancel and an answer of blanks both end up as empty text and add nothing.
    const std::string text = answer ? Trimmed(*answer) : std::string();
    if (text.empty()) return std::nullopt;
    const std::string name = FirstChars(text, 40);
    db.Execute("INSERT INTO PostContingencyMonTerr (ID, Name, UsingSQLFilter, SQLFilter) VALUES (?1, ?2, ?3, '')",
               {id, name, false});
    return name;
}

bool RenameMonitoredTerritory(db::Connection& db, Prompt& prompt, long long id, const std::string& name) {
    const auto answer = prompt.InputBox("Please enter a new name (<=24 charactors) for '" + name + "'",
                                        "Rename Monitored Area", name);
    const std::string text = answer ? Trimmed(*answer) : std::string();
    if (text.empty()) {
        prompt.MessageBox("Blank name not allowed. The name is not changed.");
        return false;
    }
    db.Execute("UPDATE PostContingencyMonTerr SET Name = ?1 WHERE ID = ?2", {FirstChars(text, 40), id});
    return true;
}

std::optional<long long> FindMonitoredTerritory(db::Connection& db, const std::string& name) {
    // Names are not kept unique by Add or Rename, so the order makes the choice among equal names
    // definite.
    const db::Value v = db.Scalar("SELECT ID FROM PostContingencyMonTerr WHERE Name = ?1 ORDER BY ID LIMIT 1", {name});
    if (v.IsNull()) return std::nullopt;
    return v.AsInt64();
}

bool DeleteMonitoredTerritory(db::Connection& db, Prompt& prompt, const std::string& name) {
    if (!prompt.Question("Are you sure you want to delete monitored system '" + name + "'?", MsgIcon::None,
                         "Confirm delete"))
        return false;
    // Opened after the question, so no transaction waits on the user. The detail rows must go
    // first: their subquery finds the IDs through the territory rows, and with those gone it would
    // match nothing.
    db::Transaction tr(db);
    // Branch rows go with every territory of the name: left behind, they
    // would belong to the next territory that Add gives the same ID.
    db.Execute("DELETE FROM PostContingencyMonTerrDetails WHERE MonTerrID IN "
               "(SELECT ID FROM PostContingencyMonTerr WHERE Name = ?1)",
               {name});
    db.Execute("DELETE FROM PostContingencyMonTerr WHERE Name = ?1", {name});
    tr.Commit();
    return true;
}

void ApplyTerritoryToAllEvents(db::Connection& db, long long id) {
    // Without a WHERE clause this replaces whatever territory each event had before.
    db.Execute("UPDATE PostContingency SET MonTerrID = ?1", {id});
}

}  // namespace tq::app
