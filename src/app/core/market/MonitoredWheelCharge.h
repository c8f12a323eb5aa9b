// "Wheeling Charge Monitoring Configuration" (frmMonitoredWheelCharge): the
// charges of the case with their Monitored flag (-1/0, as the engine's
// "<> 0" reads it), add, delete, the derived branches of one charge, the
// branch counts of all and the export Wheeling_Branches.csv. The network is
// read once per form for all derivations.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/market/WheelingChargeEdit.h"

namespace tq::db {
class Connection;
}

namespace tq::app {
class Prompt;
}

namespace tq::app::market {

struct ChargeItem {
    long long id = 0;
    std::string name;
    bool monitored = false;
    std::string defined, forwardTariff, backwardTariff, fromText, toText, branchCount = "0", type;
};

class MonitoredWheelCharge {
public:
    static const std::vector<std::string>& Columns();

    MonitoredWheelCharge(tq::db::Connection& db, Prompt& prompt);

    std::vector<ChargeItem> items;  // in the list's sort order (by name until a header click)
    std::string currentName;
    bool warning = false;  // on after the first Add
    bool CanEdit() const { return !items.empty(); }

    void FillChargeList();
    // The current charge's derived branches and the two labels.
    void ShowCurrentBranches();
    const std::vector<WheelingBranch>& Branches() const { return m_branches; }
    std::string NameLabel() const { return "Wheeling Charge Name: " + m_branchesOf; }
    std::string NumberLabel() const { return "Branch Number: " + std::to_string(m_branches.size()); }
    // Item click.
    void ClickItem(int row);
    // The branches of one charge, as the editor derives them (headless).
    std::vector<WheelingBranch> ReadBranches(const std::string& name);

    void SetMonitored(int row, bool on);
    // A tick change of the list: writes the flag at once; a failure is shown
    // as the error's number and description. False when it failed.
    bool ChangeTick(int row, bool on);
    void SetAllMonitored(bool on);
    // Asks for the name; the new charge's name when one was added (the form
    // then opens the editor on it while the warning flag is off).
    std::optional<std::string> Add();
    // Asks; true when the charge and its rows were deleted.
    bool Delete();
    // The charge of the selected item (row in `items`, -1 for none) becomes
    // the current one, for Edit or the exemption dialog: the message and
    // nullopt when no item is selected.
    std::optional<std::string> FindSelectedCharge(int selectedRow);
    std::optional<long long> ChargeIdForExemption(int selectedRow);
    void UpdateBranchNumbers();
    // Writes the file; ExportWheeling writes <case folder>/Wheeling_Branches.csv
    // and opens it.
    void ExportTo(const std::string& path);
    bool ExportWheeling(const std::string& caseFolder);
    // The number of assignment rows of the charge (not of branches).
    long GetNumAssignedBranches(const std::string& name);
    void SortBy(int column);

private:
    const WheelingNetwork& Net();

    tq::db::Connection& m_db;
    Prompt& m_prompt;
    std::unique_ptr<WheelingNetwork> m_net;
    std::vector<WheelingBranch> m_branches;
    std::string m_branchesOf;
    // The list's sort: the column and direction of the last header click
    // (the name, ascending, before any); a refill keeps it.
    void ApplySort();
    int m_sortColumn = 0;
    bool m_sortDescending = false;
    bool m_descendingNext = false;
};

}  // namespace tq::app::market
