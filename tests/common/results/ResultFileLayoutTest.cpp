/*
 * Checks the fixed table of result files and the calculations that go with it: file names, the
 * dates a yearly file covers and the number of values stored per element. The table is walked by
 * index and also looked up by enumerator, and both must lead to the same rows. The other functions
 * are plain arithmetic with expected numbers worked out by hand, so a change of the file layout
 * has to be made here as well.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/results/ResultFileLayout.h"

using namespace tq::results;

TEST(ResultFileLayout, TableHoldsTheYearsFilesInOpenOrder) {
    const char* expected[kResultFileCount] = {
        "HourlyBus", "HourlyGenerator", "HourlyBranch", "HourlyInterface", "HourlyContingency",
        "HourlyNomogram", "SummaryBranch", "SummaryInterface", "SummaryContingency", "SummaryNomogram",
        "SummaryBus", "SummaryGenerator", "SummaryArea", "SummaryRegion", "SummaryCombinedAreaRegion",
        "HourlyTransMultiMarket", "HourlyTransInternalP2P", "HourlyArea", "HourlyPricingZone",
        "HourlyBidMarkup", "HourlyRegion", "HourlyCombinedAreaRegion", "HourlySystem", "HourlyOwner",
        "HourlyShifter", "HourlyDCLine", "ThermalExtraCommit", "ThermalCommitRecord"};
    std::set<std::string> csv;
    for (int i = 0; i < kResultFileCount; ++i) {
        const ResultFileInfo& info = ResultFileInfoAt(i);
        // The enumerator's value doubles as the row index, so a row moved without its enumerator
        // fails here.
        EXPECT_EQ(static_cast<int>(info.file), i);
        EXPECT_STREQ(info.name, expected[i]);
        if (info.kind == ResultFileKind::Csv) {
            csv.insert(info.name);
            EXPECT_STREQ(info.extension, "csv");
            EXPECT_EQ(info.directory, DirectoryKind::None);
        } else {
            EXPECT_STREQ(info.extension, "bin");
        }
    }
    EXPECT_EQ(csv, (std::set<std::string>{"HourlyTransMultiMarket", "HourlyBidMarkup", "ThermalExtraCommit",
                                          "ThermalCommitRecord"}));
    EXPECT_EQ(ResultFileInfoOf(ResultFile::SummaryCombinedAreaRegion).directory, DirectoryKind::None);
    EXPECT_EQ(ResultFileInfoOf(ResultFile::SummaryArea).kind, ResultFileKind::Summary);
    EXPECT_EQ(ResultFileInfoOf(ResultFile::HourlyTransInternalP2P).kind, ResultFileKind::Hourly);
    // The table has 28 rows with indexes 0 to 27, so 28 is the first index past the end.
    EXPECT_THROW(ResultFileInfoAt(28), std::out_of_range);
}

TEST(ResultFileLayout, FileNamesPerYearAndMonteCarlo) {
    EXPECT_EQ(ResultFileName(ResultFile::HourlyBus, 2012, true), "HourlyBus_2012_MonteCarlo.bin");
    EXPECT_EQ(ResultFileName(ResultFile::HourlyBus, 2012, false), "HourlyBus_2012.bin");
    EXPECT_EQ(ResultFileName(ResultFile::HourlyBidMarkup, 2030, false), "HourlyBidMarkup_2030.csv");
}

TEST(ResultFileLayout, DateHeaderOfEachStudyYear) {
    struct Case {
        int year;
        DateHeader expected;
    } cases[] = {
        {2012, {2012, 3, 15, 2012, 12, 31}},
        {2013, {2013, 1, 1, 2013, 12, 31}},
        {2014, {2014, 1, 1, 2014, 2, 10}},
    };
    // The study runs from 15 March 2012 to 10 February 2014: its first year starts late, its last
    // year ends early and 2013 is whole.
    for (const Case& c : cases) {
        EXPECT_EQ(DateHeaderForYear(c.year, 2012, 3, 15, 2014, 2, 10), c.expected) << c.year;
    }
    EXPECT_EQ(DateHeaderForYear(2012, 2012, 3, 15, 2012, 4, 2), (DateHeader{2012, 3, 15, 2012, 4, 2}));
    // Both end days count: 17 days of March plus 275 days from April to December give 292.
    EXPECT_EQ(DaysCovered({2012, 3, 15, 2012, 12, 31}), 292);
    EXPECT_EQ(DaysCovered({2012, 1, 1, 2012, 12, 31}), 366);
    EXPECT_EQ(DaysCovered({2014, 1, 1, 2014, 2, 10}), 41);
}

TEST(ResultFileLayout, ValuesPerElementFollowTheSelection) {
    // 29 flags are enough for the longest selection used below; the other calls pass the same
    // array with a smaller count.
    bool none[29] = {};
    bool all[29];
    for (bool& f : all) f = true;
    EXPECT_EQ(BusValuesPerElement(none, 8), 0);
    EXPECT_EQ(BusValuesPerElement(all, 8), 8);
    EXPECT_EQ(BranchValuesPerElement(all, 4), 4);
    EXPECT_EQ(ContingencyValuesPerElement(all, 3), 3);
    // All 26 unit variables, one emission type, two AS types: 21 + 2 x 1 + 3 x 2.
    EXPECT_EQ(GeneratorValuesPerUnit(all, 27, 1, 2), 29);
    EXPECT_EQ(GeneratorValuesPerUnit(none, 27, 1, 2), 0);
    // The 27th flag selects nothing.
    bool lastOnly[27] = {};
    lastOnly[26] = true;
    EXPECT_EQ(GeneratorValuesPerUnit(lastOnly, 27, 1, 2), 0);
    // The same flag still counts as selected, so a selection can be non-empty and yet yield 0
    // values per unit.
    EXPECT_TRUE(AnySelected(lastOnly, 27));
    // 23 plain, 2 x E, 3 x A.
    EXPECT_EQ(AreaValuesPerEntity(all, 29, 2, 3), 23 + 4 + 9);
    // Shorter flag arrays count the missing flags as off.
    EXPECT_EQ(BusValuesPerElement(all, 3), 3);
}
