#include <gtest/gtest.h>

#include "engine/network/Contingency.h"

namespace {

TemporalDataItem Item(int year, int month, int day, int hour, double value) {
    TemporalDataItem item;
    item.m_date = OleDateTime(year, month, day, hour);
    item.m_value = value;
    return item;
}

}  // namespace

TEST(CheckLineHourlyUpdate, SeriesChangeRatingAndOverloadCostFromTheirDates) {
    ContingencyCheckLine line;
    line.Rating = 100.0f;
    line.m_overloadCost = 7.0f;
    line.m_ratingSeries.push_back(Item(2012, 7, 15, 13, 80.0));
    line.m_overLoadCostSeries.push_back(Item(2012, 7, 16, 0, 9.0));
    // Without the flag nothing is touched.
    line.UpdateHourly(false, CalendarDate(2012, 7, 20), 1);
    EXPECT_EQ(line.Rating, 100.0f);
    line.m_hasTemporalData = 1;
    // Before the first item: the loaded values stay.
    line.UpdateHourly(false, CalendarDate(2012, 7, 15), 13);
    EXPECT_EQ(line.Rating, 100.0f);
    // An item dated exactly at the hour (hour 14 is 13 o'clock) applies.
    line.UpdateHourly(false, CalendarDate(2012, 7, 15), 14);
    EXPECT_EQ(line.Rating, 80.0f);
    EXPECT_EQ(line.m_overloadCost, 7.0f);
    line.UpdateHourly(false, CalendarDate(2012, 7, 16), 1);
    EXPECT_EQ(line.m_overloadCost, 9.0f);
    EXPECT_EQ(line.Rating, 80.0f);
}
