// "Edit Distributed Reference Bus" (frmEditDistrRefBus): a candidate list
// found by voltage, area, region, load and generating capacity, the reference
// list with its weights, OK writing the reference list to
// DistributedReference in one transaction, and the exchange with
// DistrRefBuses.csv. Relation operators come only from the fixed lists;
// every value is bound.
#pragma once

#include <functional>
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

struct RefBusFilter {
    bool emptyBus = true, genBus = true, loadBus = true;
    std::string voltageRelation = ">=", kv;
    std::string loadRelation = ">=", load = "0";
    std::string genRelation = ">=", genCap = "0";
    // Names as the lists show them; "All" among them: no restriction.
    std::vector<std::string> areas{"All"}, regions{"All"};
};

class EditDistrRefBus {
public:
    // Reads the lookup lists and the stored reference buses; a database
    // error shows "Form_Load: " and its description, and the form keeps what
    // was read.
    EditDistrRefBus(tq::db::Connection& db, Prompt& prompt);

    static const std::vector<std::string>& VoltageRelations();  // "=", "<>", "<", ">", "<=", ">="
    static const std::vector<std::string>& ValueRelations();    // "=", "<>", "<", "<=", ">", ">="
    static const char* kKeyword;

    const std::vector<std::string>& AreaNames() const { return m_areaNames; }    // "All" first
    const std::vector<std::string>& RegionNames() const { return m_regionNames; }  // "All" first
    const std::vector<std::string>& Voltages() const { return m_voltages; }

    // Candidates: BusID, BusName, BaseKV. Reference rows: BusID, BusName,
    // BaseKV, Weight.
    std::vector<ListRow> candidates, reference;
    SortFlag candidateSort, referenceSort;

    // "Refresh Available Bus List"; false when a message was shown instead.
    // An empty load or capacity value leaves in `focus` its box ("txtLoad",
    // "txtGenCap").
    bool Search(const RefBusFilter& filter);
    std::string focus;
    // The hourglass on (true) and off while the candidates are read.
    std::function<void(bool)> hourglass;
    // ">" with the selected candidate rows, ">>", "<" with the selected
    // reference row, "<<".
    void AddCandidates(const std::vector<int>& rows);
    void AddAll();
    void RemoveReference(int row);
    void RemoveAll();
    // Double click on a reference row: asks for the weight.
    bool EditWeight(int row);

    std::string AvailableLabel() const;
    std::string SelectedLabel() const;

    // OK: replaces the table by the reference list in one transaction. False
    // (with the message shown and the table as it was) when a row cannot be
    // stored; the form then stays open.
    bool Save();
    // Writes the reference list to the file (CR LF lines).
    void ExportTo(const std::string& path);
    // "Export Selection": save dialog, file, then the spreadsheet program.
    bool Export();
    // Reads the reference list from the file; false with the message shown
    // when the file is refused (the list is then unchanged).
    bool ImportFrom(const std::string& path);
    bool Import();

private:
    void Load();
    std::vector<long long> SelectedIds(const std::vector<std::string>& names, bool areas) const;

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::vector<std::string> m_areaNames, m_regionNames, m_voltages;
    std::vector<std::pair<std::string, long long>> m_areaIds, m_regionIds;
};

}  // namespace tq::app::market
