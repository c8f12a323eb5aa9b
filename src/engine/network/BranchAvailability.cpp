/*
 * Decides whether one maintenance, expansion or retirement window leaves its branch in service at
 * a given day and hour. The date is compared first, and the hour matters only on a boundary day.
 */
#include "engine/network/BranchAvailability.h"

#include "common/OleDateTime.h"

int CheckBranchWindow(const BranchMERWindow& window, const OleDateTime& today, int hour, bool& available) {
    switch (window.m_mode) {
        case 1: {  // maintenance: out from Hour1 of Date1 to Hour2 of Date2, both inclusive
            const bool first = today == window.m_date1;
            const bool last = today == window.m_date2;
            if (today < window.m_date1 || today > window.m_date2) {
                available = true;
            } else if (first && last) {
                // For a one-day window with hours 8 to 17, hours 1 to 7 and 18 to 24 stay
                // available.
                available = hour < window.m_hour1 || hour > window.m_hour2;
            } else if (first) {
                available = hour < window.m_hour1;
            } else if (last) {
                available = hour > window.m_hour2;
            } else {
                available = false;
            }
            return 0;
        }
        case 2:  // expansion: in service from Hour1 of Date1
            if (today < window.m_date1) {
                available = false;
            } else if (today == window.m_date1) {
                // With m_hour1 = 5, hour 4 is still out and hour 5 is in.
                available = hour >= window.m_hour1;
            } else {
                available = true;
            }
            return 0;
        case 3:  // retirement: out of service from Hour1 of Date1
            if (today < window.m_date1) {
                available = true;
            } else if (today == window.m_date1) {
                available = hour < window.m_hour1;
            } else {
                available = false;
            }
            return 0;
        default:
            // `available` is not written here, so callers must test the return value first.
            return 1;
    }
}
