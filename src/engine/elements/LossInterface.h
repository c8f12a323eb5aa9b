// LossInterface: the branches that cross the border of one load area or one
// region, monitored for their flows and losses when the case's LossInterface
// table marks "<area name>_Area" or "<region name>_Region". Plain record held
// by value in LoadArea and Region; the vectors run in parallel, one entry per
// member branch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LossInterface {
    std::int32_t m_lossInterfaceID = -1;
    std::string m_name;                        // the holder's name
    bool m_monitored = false;
    int m_memberCount = 0;
    std::vector<std::int32_t> m_branchIDs;
    std::vector<std::int32_t> m_branchPositions;  // in BranchV
    std::vector<float> m_coefficients;          // +1 holder has the from-bus, -1 the to-bus
    std::vector<int> m_memberFlags;             // 1 each
    std::vector<float> m_baseFlows;             // set by the network preparation
    std::vector<float> m_memberValues;          // working values of dispatch and results
    float m_hourValue = 0.0f;

    void AddMember(std::int32_t branchID, std::int32_t branchPosition, float coefficient) {
        m_branchIDs.push_back(branchID);
        m_branchPositions.push_back(branchPosition);
        m_coefficients.push_back(coefficient);
        m_memberFlags.push_back(1);
        m_memberValues.push_back(0.0f);
        m_baseFlows.push_back(0.0f);
        ++m_memberCount;
    }
};
