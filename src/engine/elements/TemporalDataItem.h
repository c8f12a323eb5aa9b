// One Temporal_Data row held in memory: from m_date on, the element's attribute
// takes m_value. m_hour is the row's Hour: 1 to 24 an hour of the day (m_date
// is the row's day at m_hour - 1 o'clock), 0 an off-peak item and 25 a peak
// item (both dated at 00:00 of their day).
#pragma once

#include <string>

#include "common/OleDateTime.h"

struct TemporalDataItem {
    OleDateTime m_date{1900, 1, 1};
    int m_hour = 0;
    // The hour of day (0 to 23) of m_date for interface ramp items, -1 when the
    // date is not valid; 1 otherwise. Only the slot lookup reads it.
    int m_slot = 1;
    double m_value = 0.0;
    // A text of the row chosen by the reader (the AttParameter of unit items,
    // the keyword of branch items); empty otherwise.
    std::string m_attributeText;
};

// What the hourly lookup returns.
struct FindTemporalDataItemResult {
    bool m_found = false;
    float m_value = 0.0f;
    std::string m_attributeText;
};
