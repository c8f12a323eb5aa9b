// Scheduled and random changes of branch availability: the BranchMER windows
// and the transmission forced-outage events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/OleDateTime.h"

// One BranchMER row of an in-service branch. Mode 1 maintenance from
// Date1/Hour1 to Date2/Hour2; 2 expansion and 3 retirement from Date1/Hour1.
struct BranchMERWindow {
    std::int32_t m_branchID = -1;
    std::int32_t m_mode = 0;
    OleDateTime m_date1;
    OleDateTime m_date2;        // Mode 1 only
    std::int32_t m_hour1 = 0;
    std::int32_t m_hour2 = 0;   // Mode 1 only
};

// One ForcedOutage_Trans event with its member branches.
struct TransOutageEvent {
    std::int32_t m_id = -1;
    std::string m_name;
    std::int32_t m_branchCount = 0;
    std::vector<std::int32_t> m_branchIDs;
    std::vector<std::int32_t> m_branchIndices;  // -1 when the branch is not loaded
    std::vector<std::int32_t> m_actions;        // 0 takes the branch out, else puts it in
    double m_frequency = 0;                     // 0 when a member branch is not loaded
    double m_duration = 0;
    // Monte Carlo state of a trial.
    std::int32_t m_state = 1;
    std::int32_t m_hoursInOutage = 0;
    std::vector<std::int32_t> m_replay = std::vector<std::int32_t>(24, 0);
};
