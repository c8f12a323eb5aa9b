// Internal point-to-point transactions: a generator group (TransGenGroup)
// selling to a load group (TransLoadGroup) over a period. A transaction refers
// to its groups by position in the group lists, so copies of the data object
// stay consistent. Plain records, stored by value.
#pragma once

#include <string>
#include <vector>

#include "common/OleDateTime.h"

struct TransGenGroup {
    int m_genGroupID = 0;
    std::string m_genGroupName;
    std::vector<int> m_memberIndices;  // position in the unit array of its kind
    std::vector<int> m_memberTypes;    // GeneratorType of each member
    int m_memberCount = 0;
};

struct TransLoadGroup {
    int m_loadGroupID = 0;
    std::string m_loadGroupName;
    std::vector<int> m_busIndices;     // bus positions (-1 for an unknown bus)
    int m_busCount = 0;
};

struct InternalTransaction {
    int m_transID = 0;
    std::string m_transName;
    int m_transType = 0;
    int m_genGroup = -1;               // position in the generator-group list
    int m_loadGroup = -1;              // position in the load-group list
    OleDateTime m_beginDate;           // 00:00 of its day
    int m_beginHour = 0;
    OleDateTime m_endDate;
    int m_endHour = 0;
    float m_amountMin = 0.0f;
    float m_amountMax = 0.0f;
    float m_contractPrice = 0.0f;
};
