// Branch maintenance, expansion and retirement windows (BranchMER): which
// branches a window takes out at a given day and hour.
#pragma once

#include <vector>

#include "engine/network/Branch.h"
#include "engine/network/BranchOutages.h"

class OleDateTime;

// Availability of a branch under one window at hour 1..24 of `today` (a date
// at midnight). 0, or 1 for a mode other than 1, 2 or 3.
int CheckBranchWindow(const BranchMERWindow& window, const OleDateTime& today, int hour, bool& available);

// Every branch's window availability (m_maintenanceAvailable) at the hour:
// in service, then out wherever a window covers the hour. `branchOfId` maps a
// BranchID to its index (-1 unknown). Without windows nothing changes. 0, or 1
// at the first window of an unknown mode (later windows are not applied).
template <class BranchOfId>
int ApplyBranchWindows(std::vector<Branch>& branches, const std::vector<BranchMERWindow>& windows,
                       const OleDateTime& today, int hour, BranchOfId branchOfId) {
    if (windows.empty()) return 0;
    for (Branch& br : branches) br.m_maintenanceAvailable = 1;
    for (const BranchMERWindow& window : windows) {
        bool available = true;
        if (CheckBranchWindow(window, today, hour, available) != 0) return 1;
        const int index = branchOfId(window.m_branchID);
        if (index < 0 || index >= static_cast<int>(branches.size())) continue;
        Branch& br = branches[static_cast<size_t>(index)];
        if (br.m_maintenanceAvailable != 0) br.m_maintenanceAvailable = available ? 1 : 0;
    }
    return 0;
}
