// MultiMarketTransaction: a region-to-region sale (TransMultiControlArea) with
// a period, an amount range, a contract price and a wheeling charge. Plain
// record, stored by value.
#pragma once

#include <string>

#include "common/OleDateTime.h"

struct MultiMarketTransaction {
    std::string m_transName;
    int m_fromRegion = -1;        // position of the seller region
    int m_toRegion = -1;          // position of the buyer region
    OleDateTime m_beginDate;      // date and time of day as stored
    int m_beginHour = 0;
    OleDateTime m_endDate;
    int m_endHour = 0;
    float m_amountMin = 0.0f;     // MW
    float m_amountMax = 0.0f;
    float m_contractPrice = 0.0f;
    float m_wheelingCharge = 0.0f;
    // Dispatch working values.
    float m_flow = 0.0f;          // per unit, solved flow of the hour
    int m_column = -1;
    bool m_active = false;        // in force this hour
};
