// Overloading penalties ("Assign Overloading Penalty"): Branch.Penalty of the
// branches a selection method lists, or Interface.Penalty of one interface,
// all inside one transaction level from load to OK or Cancel.
#pragma once

#include "app/core/constraints/BranchFilter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

class Prompt;

struct PenaltyRow {
    std::string fromBus, toBus, ckt, frKV, toKV, frArea, toArea, frRegion, toRegion, penalty;
    long long branchId = 0;
};

inline const std::vector<std::string>& PenaltyMethodNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = BranchFilterNames();
        n.push_back("Transmission interfaces");
        return n;
    }();
    return names;
}

class OverloadPenalty {
public:
    // Opens the level and reads the choice lists; progress(step) reports
    // the loading in ten steps.
    explicit OverloadPenalty(tq::db::Connection& db, const std::function<void(int)>& progress = {});
    ~OverloadPenalty();
    OverloadPenalty(const OverloadPenalty&) = delete;
    OverloadPenalty& operator=(const OverloadPenalty&) = delete;

    BranchChoices choices;
    std::vector<std::pair<long long, std::string>> interfaces;  // by name
    BranchFilter filter;  // method 6: the interfaces
    std::vector<PenaltyRow> rows;
    std::string penalty = "1000";
    bool applyEnabled = false;
    std::string interfacePenalty;
    int interfaceIndex = -1;

    // A new method or choice: the grid empties and Apply waits for Show
    // (method 6 enables it at once).
    void ChooseMethod(int method);
    void ResetGrid();
    // Show: equal sides of a tie are refused first; pointerOn() comes
    // before the rows are read, pointerOff() before an error is told.
    void Show(Prompt& prompt, const std::function<void()>& pointerOn = {},
              const std::function<void()>& pointerOff = {});
    // A click on a column heading: the rows ascending by that column.
    void SortRows(int column);
    // Apply: refuses a penalty that is no number before writing.
    void Apply(Prompt& prompt);
    void ChooseInterface(Prompt& prompt, int index);
    // A grid edit of the Penalty column; false after the message when the
    // text is no number.
    bool EditPenalty(Prompt& prompt, int row, const std::string& text);

    void Ok();
    // Asks first; true when the dialog closes (rolled back).
    bool Cancel(Prompt& prompt);
    void Abandon();
    bool IsOpen() const { return m_open; }

private:
    tq::db::Connection& m_db;
    bool m_open = false;
};

}  // namespace tq::app
