// "Import PNodes LMP" (frmExternalLMP) and the external price database
// External_LMP.mdb of the case folder: a SQLite file with one table per
// pricing node, named exactly as the node's trimmed name and always quoted
// as an identifier. An import writes its rows as upserts; a bad line ends it,
// naming the file and line, and the rows before it stay. ExternalLmpStore is
// the CRR reports' read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/market/MarketData.h"
#include "common/OleDateTime.h"

namespace tq::db {
class Connection;
}

namespace tq::app {
class Prompt;
}

namespace tq::app::market {

inline constexpr const char* kExternalLmpFile = "External_LMP.mdb";

// Refuses (std::invalid_argument) a node name that cannot be a table name:
// empty, holding a control character, or starting with "sqlite_".
void CheckNodeTableName(const std::string& name);

struct ExternalLmpHour {
    int hour = 0;
    double totalLMP = 0, congestion = 0;
};

class ExternalLmpStore {
public:
    explicit ExternalLmpStore(const std::string& caseFolder);
    bool Exists() const;
    // The node's prices of one day by hour (empty when the node has none).
    std::vector<ExternalLmpHour> Day(const std::string& node, const OleDateTime& date) const;

private:
    std::string m_path;
};

class ExternalLMP {
public:
    ExternalLMP(tq::db::Connection& caseDb, Prompt& prompt, std::string caseFolder);

    // "Source" (false) or "Sink" (true): the list is filled anew.
    void ChooseSink(bool sink);
    bool Sink() const { return m_sink; }
    // PNode_Name, PNode_Type; the check flags beside them.
    std::vector<ListRow> nodes;
    std::vector<char> checked;
    SortFlag sort;
    std::string status = "Status Bar";
    // Called with the status text while importing.
    std::function<void(const std::string&)> onStatus;
    // The hourglass on (true) and off while a file is imported.
    std::function<void(bool)> hourglass;

    // "Import LMP": asks for the file.
    bool Import();
    // The import of one file into the node's table; false with the message.
    bool ImportFile(const std::string& node, const std::string& csvPath);

private:
    void SetStatus(const std::string& text);

    tq::db::Connection& m_caseDb;
    Prompt& m_prompt;
    std::string m_folder;
    bool m_sink = false;
};

}  // namespace tq::app::market
