/*
 * Checks which item of a dated series is in force at a given hour, and what such items do to a
 * load area's hours. Hand-written cases fix the rule for both the cursor lookup and the plain walk
 * from the front; the random test then takes the walk as its reference over long runs of hours on
 * one series. The remaining tests cover the lookup by name and the multiplier and adder of a day's
 * load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/dbaccess/TemporalDataRoll.h"
#include "common/CalendarDate.h"
#include "engine/elements/Generator.h"
#include "engine/elements/LoadArea.h"
#include "engine/elements/TemporalDataSeries.h"

namespace {

// The hour selects the kind of item: 1 to 24 starts at that hour and serves peak and off-peak
// alike, 0 serves off-peak hours only and 25 peak hours only.
TemporalDataItem Item(int year, int month, int day, int hour, double value, const std::string& text = "") {
    TemporalDataItem item = MakeTemporalDataItem(OleDateTime(year, month, day), hour, value);
    item.m_attributeText = text;
    return item;
}

// Turns an hour counted from 1 to 24 into a clock hour from 0 to 23, so hour 24 of 28 February is
// 23:00 of that same day.
OleDateTime At(int year, int month, int day, int hour) { return OleDateTime(year, month, day, hour - 1); }

struct LookupCase {
    const char* name;
    std::vector<TemporalDataItem> items;
    OleDateTime when;
    bool peak;
    bool found;
    float value;
};

TEST(TemporalLookupTest, ItemsApplyFromTheirHourUntilAnotherTakesOver) {
    const std::vector<TemporalDataItem> janMar = {Item(2010, 1, 1, 1, 5), Item(2010, 3, 1, 1, 7)};
    // At exactly hour 1 of 1 April the first twin serves; one hour later both have been passed and
    // the second, 2, serves.
    const std::vector<TemporalDataItem> twins = {Item(2010, 4, 1, 1, 1), Item(2010, 4, 1, 1, 2)};
    // The July item is off-peak only, so at a peak hour of 2 July it is passed over and the June
    // item, 3, still applies.
    const std::vector<TemporalDataItem> hourlyThenOffPeak = {Item(2010, 6, 1, 1, 3), Item(2010, 7, 1, 0, 4)};
    const std::vector<TemporalDataItem> peakAndOffPeak = {Item(2010, 5, 10, 0, 10), Item(2010, 5, 10, 25, 20)};
    const std::vector<LookupCase> cases = {
        {"February takes the January item", janMar, At(2010, 2, 14, 9), false, true, 5},
        {"hour 1 of 1 March takes the March item", janMar, At(2010, 3, 1, 1), false, true, 7},
        {"the last hour of February", janMar, At(2010, 2, 28, 24), true, true, 5},
        {"later hours keep the March item", janMar, At(2010, 11, 30, 5), false, true, 7},
        {"before the first item nothing applies", janMar, At(2009, 12, 31, 24), false, false, 0},
        {"equal timestamps: the first", twins, At(2010, 4, 1, 1), false, true, 1},
        {"after equal timestamps: the last reached", twins, At(2010, 4, 1, 2), false, true, 2},
        {"2 July off-peak: the off-peak item", hourlyThenOffPeak, At(2010, 7, 2, 3), false, true, 4},
        {"2 July peak: the 1 June item", hourlyThenOffPeak, At(2010, 7, 2, 12), true, true, 3},
        {"9 May: neither peak kind yet", peakAndOffPeak, At(2010, 5, 9, 12), true, false, 0},
        {"10 May peak hour", peakAndOffPeak, At(2010, 5, 10, 12), true, true, 20},
        {"10 May off-peak hour", peakAndOffPeak, At(2010, 5, 10, 2), false, true, 10},
        {"a holiday is off-peak in every hour", peakAndOffPeak, At(2010, 5, 31, 12), false, true, 10},
    };
    for (const LookupCase& c : cases) {
        TemporalDataSeries series(c.items.begin(), c.items.end());
        const FindTemporalDataItemResult r = FindTemporalDataItem(c.peak, c.when, series);
        EXPECT_EQ(r.m_found, c.found) << c.name;
        EXPECT_EQ(r.m_value, c.value) << c.name;
        // The front walk must meet the same hand-written values, since the random test below uses
        // it as the expected result.
        const FindTemporalDataItemResult walk = FindTemporalDataItemFrontWalk(c.peak, c.when, series);
        EXPECT_EQ(walk.m_found, c.found) << c.name;
        EXPECT_EQ(walk.m_value, c.value) << c.name;
    }
}

// A random series as the loader leaves it (rolled to the year: date order,
// invalid dates last), with duplicates and peak and off-peak items.
TemporalDataSeries RandomSeries(std::mt19937& random, int count) {
    // Days stop at 28 so that each drawn date exists in its month. Of the ten values of hourKind,
    // 0 gives an off-peak item, 1 a peak item, 2 an hourly item twice and 3 an hourly item
    // followed by one without a valid date.
    std::uniform_int_distribution<int> month(1, 12), day(1, 28), hourKind(0, 9), hour(1, 24), value(0, 1000);
    TemporalDataSeries series;
    for (int k = 0; k < count; ++k) {
        const int kind = hourKind(random);
        const int h = kind == 0 ? 0 : kind == 1 ? 25 : hour(random);
        series.push_back(Item(2012, month(random), day(random), h, value(random)));
        if (kind == 2) series.push_back(series.back());  // a duplicate
        if (kind == 3) {
            TemporalDataItem invalid = Item(2012, 1, 1, h, value(random));
            invalid.m_date = OleDateTime::Invalid();
            series.push_back(invalid);
        }
    }
    RollTemporalDataToYear(series, 2012);
    return series;
}

TEST(TemporalLookupTest, CursorGivesTheFrontWalkResultAtEveryHour) {
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 12; ++trial) {
        // Trials 0 to 5 draw 5 to 10 times, leaving long gaps between items; the others draw 300
        // times, so many items lie close together.
        TemporalDataSeries series = RandomSeries(random, trial < 6 ? 5 + trial : 300);
        std::bernoulli_distribution peak(0.4);
        // Forward over the year, back to March (a new pass), forward again, a
        // repeated day, and single hours here and there.
        std::vector<OleDateTime> hours;
        for (int h = 0; h < 366 * 24; h += 1 + trial % 3) hours.push_back(OleDateTime(2012, 1, 1).AddHours(h));
        // Hours 1440 to 2879 are 1 March to 29 April, so the first of them lies far behind the
        // last time looked up.
        for (int h = 24 * 60; h < 24 * 120; ++h) hours.push_back(OleDateTime(2012, 1, 1).AddHours(h));
        for (int pass = 0; pass < 2; ++pass)
            for (int h = 0; h < 24; ++h) hours.push_back(OleDateTime(2012, 6, 15, h));
        hours.push_back(OleDateTime(2011, 12, 31, 23));
        hours.push_back(OleDateTime(2013, 2, 1, 0));
        for (const OleDateTime& when : hours) {
            const bool isPeak = peak(random);
            const FindTemporalDataItemResult expected = FindTemporalDataItemFrontWalk(isPeak, when, series);
            // The same series object serves from hour to hour, so a lookup position left over from
            // the previous time is tested as well.
            const FindTemporalDataItemResult actual = FindTemporalDataItem(isPeak, when, series);
            ASSERT_EQ(actual.m_found, expected.m_found) << "trial " << trial << " at " << when.ToDbText();
            ASSERT_EQ(actual.m_value, expected.m_value) << "trial " << trial << " at " << when.ToDbText();
        }
    }
}

TEST(TemporalLookupTest, CursorFollowsASeriesOutOfOrderAndARefilledSeries) {
    // Not in date order: the cursor walks from the front as the rule says.
    TemporalDataSeries series{Item(2012, 5, 1, 1, 2), Item(2012, 3, 1, 1, 1), Item(2012, 7, 1, 1, 3)};
    for (int month = 1; month <= 12; ++month) {
        const OleDateTime when(2012, month, 10);
        EXPECT_EQ(FindTemporalDataItem(false, when, series).m_value,
                  FindTemporalDataItemFrontWalk(false, when, series).m_value) << month;
    }
    // Refilled after a lookup: the cursor starts again.
    series = TemporalDataSeries{Item(2012, 1, 1, 1, 9)};
    EXPECT_EQ(FindTemporalDataItem(false, OleDateTime(2012, 12, 1), series).m_value, 9.0f);
    // Appended after a lookup has already gone through the series; the next lookup must still find
    // it.
    series.push_back(Item(2012, 12, 2, 1, 10));
    EXPECT_EQ(FindTemporalDataItem(false, OleDateTime(2012, 12, 3), series).m_value, 10.0f);
}

// Each entry yields one result, in entry order: the value of the item of its name in force, or
// else its own Percentage. In February C has no item and keeps 50.
TEST(TemporalLookupTest, ByNameGivesEachEntryItsApplyingValue) {
    std::vector<ReserveDistributionEntry> entries(3);
    entries[0].Name = "A";
    entries[0].Percentage = 30;
    entries[1].Name = "B";
    entries[1].Percentage = 20;
    entries[2].Name = "C";
    entries[2].Percentage = 50;
    const TemporalDataSeries series{Item(2012, 1, 1, 1, 60, "A"), Item(2012, 2, 1, 25, 70, "B"),
                                    Item(2012, 3, 1, 1, 40, "A"), Item(2012, 3, 1, 1, 5, "Z")};
    const TemporalDataSeries feb = FindTemporalDataItemsByName(false, OleDateTime(2012, 2, 10), series, entries);
    ASSERT_EQ(feb.size(), 3u);
    EXPECT_EQ(feb[0].m_attributeText, "A");
    EXPECT_EQ(feb[0].m_value, 60);
    EXPECT_EQ(feb[1].m_value, 20);  // peak item in an off-peak hour
    EXPECT_EQ(feb[2].m_value, 50);
    // A peak hour in March: A moves on to its second item, 40, and B's peak item now gives 70 in
    // place of 20.
    const TemporalDataSeries march = FindTemporalDataItemsByName(true, OleDateTime(2012, 3, 10, 12), series, entries);
    EXPECT_EQ(march[0].m_value, 40);
    EXPECT_EQ(march[1].m_value, 70);
}

struct LoadModifierCase {
    const char* name;
    std::vector<TemporalDataItem> multipliers;
    std::vector<TemporalDataItem> adders;
    bool peak;
    float first;  // hour 1 of 2012-03-05 after the day's modifiers
    float last;   // hour 24
};

TEST(LoadAreaModifiersTest, MultiplierAndAdderChangeTheDaysSlots) {
    // The product of 100 and 1.1f plus 5 shows that the multiplier comes before the adder; the
    // other order would give 115.5. A zero counts as no modifier, so it does not clear the load.
    const std::vector<LoadModifierCase> cases = {
        {"both apply all day", {Item(2012, 3, 1, 1, 1.1)}, {Item(2012, 3, 1, 1, 5)}, false, 100.0f * 1.1f + 5.0f,
         100.0f * 1.1f + 5.0f},
        {"zero multiplier is ignored", {Item(2012, 3, 1, 1, 0)}, {}, false, 100.0f, 100.0f},
        {"zero adder is ignored", {}, {Item(2012, 3, 1, 1, 0)}, false, 100.0f, 100.0f},
        {"zero multiplier, adder still adds", {Item(2012, 3, 1, 1, 0)}, {Item(2012, 3, 1, 1, 5)}, false, 105.0f,
         105.0f},
        {"item after the day", {Item(2012, 3, 6, 1, 2)}, {}, false, 100.0f, 100.0f},
        {"item from hour 13", {Item(2012, 3, 5, 13, 2)}, {}, false, 100.0f, 200.0f},
        {"peak item, peak flag set", {Item(2012, 3, 1, 25, 2)}, {}, true, 200.0f, 200.0f},
        {"peak item, off-peak flag", {Item(2012, 3, 1, 25, 2)}, {}, false, 100.0f, 100.0f},
    };
    const CalendarDate day(2012, 3, 5);
    // 5 March 2012 is day 65, so its slots are 1536 to 1559.
    const std::size_t slot = (DayOfYear(2012, 3, 5) - 1) * 24;
    for (const LoadModifierCase& c : cases) {
        LoadArea area;
        area.m_hasTemporalData = true;
        area.m_areaLoadMultiplierSeries = TemporalDataSeries(c.multipliers.begin(), c.multipliers.end());
        area.m_areaLoadAdderSeries = TemporalDataSeries(c.adders.begin(), c.adders.end());
        std::fill(area.m_hourlyLoad.begin(), area.m_hourlyLoad.end(), 100.0f);
        area.ApplyLoadModifiers(c.peak, day);
        EXPECT_EQ(area.m_hourlyLoad[slot], c.first) << c.name;
        EXPECT_EQ(area.m_hourlyLoad[slot + 23], c.last) << c.name;
        EXPECT_EQ(area.m_hourlyLoad[slot - 1], 100.0f) << c.name;  // the day before is untouched
        EXPECT_EQ(area.m_hourlyLoad[slot + 24], 100.0f) << c.name;
    }
}

// The series holds a multiplier of 3 in force on the day, but m_hasTemporalData is not set here,
// so neither the load nor m_loadMultiplier changes.
TEST(LoadAreaModifiersTest, AreaWithoutTemporalDataIsNeverModified) {
    LoadArea area;
    area.m_areaLoadMultiplierSeries = TemporalDataSeries{Item(2012, 1, 1, 1, 3)};
    std::fill(area.m_hourlyLoad.begin(), area.m_hourlyLoad.end(), 100.0f);
    area.ApplyLoadModifiers(false, CalendarDate(2012, 3, 5));
    EXPECT_TRUE(std::all_of(area.m_hourlyLoad.begin(), area.m_hourlyLoad.end(), [](float v) { return v == 100.0f; }));
    EXPECT_EQ(area.m_loadMultiplier, 0.0f);  // a new record's value stays
}

}  // namespace
