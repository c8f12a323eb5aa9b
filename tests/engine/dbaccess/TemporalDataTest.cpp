/*
 * Checks the helpers that turn dated rows into a time series, fit it to a study year and find the
 * value in force at a given hour. An item is built from a date and a row hour, the roll re-dates,
 * merges, drops and sorts items, and the lookups walk the series for the latest item that already
 * applies. The lookup tests pass their valid items in date order, the order in which the roll
 * leaves them. Row hours 0 and 25 are special: they mark items that hold only in hours of one
 * kind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/dbaccess/TemporalDataRoll.h"
#include "engine/elements/TemporalDataSeries.h"

namespace {

// Expected items are built this way too, so their dates carry the same time of day as rolled ones.
TemporalDataItem Item(int year, int month, int day, int hour, double value) {
    return MakeTemporalDataItem(OleDateTime(year, month, day), hour, value);
}

TEST(TemporalDataItemTest, RowHourSetsTheTimeOfDay) {
    struct Case {
        int hour;
        int expectedClockHour;
    };
    // Row hours count from 1, so hour 15 starts at 14:00 and hour 24 at 23:00. Hours 0 and 25 both
    // fall on midnight, and only m_hour, which keeps the row's number, still tells them apart.
    for (const Case& c : std::vector<Case>{{1, 0}, {15, 14}, {24, 23}, {0, 0}, {25, 0}}) {
        const TemporalDataItem item = Item(2013, 7, 4, c.hour, 5.0);
        EXPECT_EQ(item.m_date, OleDateTime(2013, 7, 4, c.expectedClockHour)) << "hour " << c.hour;
        EXPECT_EQ(item.m_hour, c.hour);
        EXPECT_EQ(item.m_value, 5.0);
    }
    // A row date that is not a date (2011-02-30 read from the database).
    EXPECT_FALSE(MakeTemporalDataItem(OleDateTime::FromDbText("2011-02-30 00:00:00"), 1, 1.0).m_date.IsValid());
    EXPECT_FALSE(MakeTemporalDataItem(OleDateTime::Null(), 1, 1.0).m_date.IsValid());

    const TemporalDataItem fresh;
    EXPECT_EQ(fresh.m_date, OleDateTime(1900, 1, 1));
    EXPECT_EQ(fresh.m_hour, 0);
    EXPECT_EQ(fresh.m_slot, 1);
}

struct RollCase {
    const char* name;
    std::vector<TemporalDataItem> items;
    int year;
    std::vector<TemporalDataItem> expected;  // date, hour and value compared; invalid dates as such
};

TEST(TemporalDataRollTest, RollsTheSeriesToTheStudyYear) {
    const OleDateTime invalid = OleDateTime::Invalid();
    TemporalDataItem invalidItem = Item(2010, 1, 1, 1, 4.0);
    // Only the date is overwritten, so hour and value stay known and the item can be recognised
    // after the roll.
    invalidItem.m_date = invalid;
    TemporalDataItem feb29Rolled = Item(2010, 1, 1, 1, 3.0);
    feb29Rolled.m_date = invalid;

    // A year 99yy means from 20yy on, and a match needs the same hour as well as the same day. In
    // 2010 the 9908 item for 1 June hour 3 finds the 9999 item there and changes its 4 to 5, while
    // the one for hour 4 finds no partner and becomes an item of its own. 2010 has no 29 February,
    // so that item is kept with an invalid date and not moved to another day.
    const std::vector<RollCase> cases = {
        {"years up to the study year stay",
         {Item(2009, 5, 1, 1, 1), Item(2010, 5, 1, 1, 2), Item(2011, 5, 1, 1, 3)},
         2010,
         {Item(2009, 5, 1, 1, 1), Item(2010, 5, 1, 1, 2)}},
        {"9999 applies every year", {Item(9999, 7, 1, 15, 8)}, 2010, {Item(2010, 7, 1, 15, 8)}},
        {"9915 before 2015 is dropped", {Item(9915, 3, 1, 1, 6)}, 2012, {}},
        {"9915 from 2015 on is re-dated", {Item(9915, 3, 1, 1, 6)}, 2016, {Item(2016, 3, 1, 1, 6)}},
        {"a 99xx item gives its value to a kept item of the same date",
         {Item(2010, 5, 1, 11, 7), Item(9905, 5, 1, 11, 9)},
         2010,
         {Item(2010, 5, 1, 11, 9)}},
        {"a 99xx item gives its value to an every-year item of the same date",
         {Item(9999, 6, 1, 3, 4), Item(9908, 6, 1, 3, 5), Item(9908, 6, 1, 4, 6)},
         2010,
         {Item(2010, 6, 1, 3, 5), Item(2010, 6, 1, 4, 6)}},
        {"29 February re-dated to a common year is not valid", {Item(9904, 2, 29, 1, 3)}, 2010, {feb29Rolled}},
        {"invalid dates stay, at the end, and the rest is sorted",
         {invalidItem, Item(9999, 3, 1, 1, 2), Item(2005, 1, 1, 1, 1)},
         2010,
         {Item(2005, 1, 1, 1, 1), Item(2010, 3, 1, 1, 2), invalidItem}},
        {"an empty series stays empty", {}, 2010, {}},
    };
    for (const RollCase& c : cases) {
        // The roll changes the series in place, so it works on a copy of the case's items.
        TemporalDataSeries series(c.items.begin(), c.items.end());
        RollTemporalDataToYear(series, c.year);
        // ASSERT, because the loop below uses the same index for both lists.
        ASSERT_EQ(series.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < series.size(); ++i) {
            // Counts two invalid dates as equal, which the 29 February case and the invalid item
            // need.
            EXPECT_TRUE(TemporalDatesEqual(series[i].m_date, c.expected[i].m_date)) << c.name << " item " << i;
            EXPECT_EQ(series[i].m_hour, c.expected[i].m_hour) << c.name << " item " << i;
            EXPECT_EQ(series[i].m_value, c.expected[i].m_value) << c.name << " item " << i;
        }
    }
}

TEST(TemporalDataLookupTest, TakesTheLatestItemNotLaterThanTheHour) {
    TemporalDataSeries series = {Item(2010, 1, 1, 1, 1), Item(2010, 3, 1, 10, 2), Item(2010, 6, 1, 1, 3)};
    struct Case {
        OleDateTime when;
        bool found;
        float value;
    };
    // The second item has row hour 10 and so applies from 09:00: at 08:00 the value is still 1, at
    // 09:00 it is 2. Before the first item nothing is found and the value is 0; after the last one
    // its value goes on.
    const std::vector<Case> cases = {
        {OleDateTime(2009, 12, 31, 23), false, 0.0f},
        {OleDateTime(2010, 1, 1, 0), true, 1.0f},
        {OleDateTime(2010, 3, 1, 8), true, 1.0f},
        {OleDateTime(2010, 3, 1, 9), true, 2.0f},
        {OleDateTime(2010, 12, 31, 23), true, 3.0f},
    };
    for (const Case& c : cases) {
        const FindTemporalDataItemResult r = FindTemporalDataItem(false, c.when, series);
        EXPECT_EQ(r.m_found, c.found) << c.when.ToDbText();
        EXPECT_EQ(r.m_value, c.value) << c.when.ToDbText();
    }
}

TEST(TemporalDataLookupTest, PeakAndOffPeakItemsApplyOnlyInHoursOfTheirKind) {
    // On the same day, the item with hour 0 is taken when the first argument is false and the one
    // with hour 25 when it is true. The hourly item of 1 January applies to both until then.
    TemporalDataSeries series = {Item(2010, 1, 1, 1, 1), Item(2010, 2, 1, 0, 10), Item(2010, 2, 1, 25, 20)};
    const OleDateTime when(2010, 2, 5, 12);
    EXPECT_EQ(FindTemporalDataItem(false, when, series).m_value, 10.0f);
    EXPECT_EQ(FindTemporalDataItem(true, when, series).m_value, 20.0f);
    // Before their date only the hourly item applies.
    EXPECT_EQ(FindTemporalDataItem(true, OleDateTime(2010, 1, 20, 12), series).m_value, 1.0f);
    // An invalid item is neither taken nor ends the walk.
    TemporalDataItem bad = Item(2010, 1, 2, 1, 99);
    bad.m_date = OleDateTime::Invalid();
    // Placed second, the invalid item would give 1 if the walk ended at it and 99 if it were
    // taken.
    series.insert(series.begin() + 1, bad);
    EXPECT_EQ(FindTemporalDataItem(false, when, series).m_value, 10.0f);
}

TEST(TemporalDataLookupTest, SlotLookupKeepsTheApplyingItemPerSlot) {
    TemporalDataSeries series;
    for (int slot : {0, 3, 3, 5}) {
        // The size is read before the item is added, so the values are 0, 31, 32 and 53, and the
        // two items of slot 3 can be told apart.
        TemporalDataItem item = Item(2010, 1, slot == 5 ? 20 : 1, 1, slot * 10.0 + series.size());
        item.m_slot = slot;
        series.push_back(item);
    }
    // On 10 January the slot 5 item, dated 20 January, does not apply yet.
    const TemporalDataSeries result = FindTemporalDataItemsBySlot(false, OleDateTime(2010, 1, 10, 0), series);
    ASSERT_EQ(result.size(), 1u);  // slot 0 never, slot 5 not yet
    EXPECT_EQ(result[0].m_slot, 3);
    EXPECT_EQ(result[0].m_value, 32.0);  // the later item of slot 3
}

}  // namespace
