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
    const long long id = db.Scalar("SELECT COALESCE(MAX(ID), 0) + 1 FROM PostContingencyMonTerr").AsInt64();
    const auto answer = prompt.InputBox("Please input a Name: (<=40 charactors)", "Add a New Monitored Area",
                                        "Monitored Area #" + std::to_string(id));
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

bool DeleteMonitoredTerritory(db::Connection& db, Prompt& prompt, long long id, const std::string& name) {
    if (!prompt.Question("Are you sure you want to delete monitored system '" + name + "'?", MsgIcon::None,
                         "Confirm delete"))
        return false;
    db::Transaction tr(db);
    db.Execute("DELETE FROM PostContingencyMonTerr WHERE ID = ?1", {id});
    db.Execute("DELETE FROM PostContingencyMonTerrDetails WHERE MonTerrID = ?1", {id});
    tr.Commit();
    return true;
}

void ApplyTerritoryToAllEvents(db::Connection& db, long long id) {
    db.Execute("UPDATE PostContingency SET MonTerrID = ?1", {id});
}

}  // namespace tq::app
