// Small element layouts built in code for the element tests.
#pragma once

#include <cstdio>
#include <string>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"

// Region 0 with load areas 0 and 1, external region 1 with load area 2.
inline void TwoRegions(TQData& data) {
    data.RegionV.resize(2);
    data.RegionV[0].m_areaCount = 2;
    data.RegionV[0].m_areaPositions = {0, 1, 0};
    data.RegionV[1].m_externalSys = true;
    data.RegionV[1].m_areaCount = 1;
    data.RegionV[1].m_areaPositions = {2, 0, 0};
    data.LoadAreaV.resize(3);
    for (int a = 0; a < 3; ++a) data.LoadAreaV[static_cast<std::size_t>(a)].m_regionPosition = a < 2 ? 0 : 1;
    data.m_loadAreaCount = 3;
    data.m_regionCount = 2;
}

// Day lines of `days` days from 1 January of `year` (a 366-day file in the
// leap-year calendar): the month in characters 1-2 and twelve 5-character
// integers from character 21, each value(month, day of the year from 0).
template <class Value>
std::string DayLines(int year, int days, Value value, const char* lineEnd = "\n") {
    std::string text;
    int day = 0;
    const int calendar = days > 365 ? 2012 : year;
    for (int month = 1; month <= 12 && day < days; ++month) {
        for (int d = 1; d <= DaysInMonth(calendar, month) && day < days; ++d, ++day) {
            char head[24];
            std::snprintf(head, sizeof head, "%02d%-18s", month, "");
            char field[16];
            std::snprintf(field, sizeof field, "%5d", value(month, day));
            std::string values;
            for (int k = 0; k < 12; ++k) values += field;
            text += head + values + lineEnd;
            text += head + values + lineEnd;
        }
    }
    return text;
}

// Every value of day d is `base` + d.
inline std::string DayLines(int year, int days, int base, const char* lineEnd = "\n") {
    return DayLines(year, days, [base](int, int day) { return base + day; }, lineEnd);
}
