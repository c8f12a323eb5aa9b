// The month, year and study accumulators of the aggregate summary export.
#include <gtest/gtest.h>

#include "app/core/results/AggregateSummary.h"
#include "app/core/results/ExpandedVariables.h"

namespace tq::app {
namespace {

// Every variable recorded, E = 1, A = 1: expanded values of one hour.
struct Hour {
    ExpandedVariables vars = ExpandVariables(ExpandedKind::Aggregate, std::string(28, '1'), "1", "1", "1");
    // Indexes here are zero-based while the trailing comments number the variables from one, so
    // variable 24 sits in v[23]. Slots that are not set stay 0. Only the LMP is a parameter,
    // because it is the one value the tests vary between on-peak and off-peak hours.
    std::vector<float> Values(float lmp) const {
        std::vector<float> v(static_cast<std::size_t>(vars.Count()), 0.0f);
        v[1] = lmp;                        // 2: LMP weighted by load
        v[4] = 100;                        // 5: generation
        v[5] = 3;                          // 6: generation revenue (k$)
        v[23] = 4000;                      // 24: emission amount (lb)
        v[24] = 500;                       // 25: emission cost ($)
        // The AS slots are counted from lastEmissionVar instead of being fixed, since they follow
        // the emission variables. 5 served at a price of 2 gives the revenue of 10 an hour that
        // the tests expect.
        v[static_cast<std::size_t>(vars.lastEmissionVar + 1)] = 5;  // AS served
        v[static_cast<std::size_t>(vars.lastEmissionVar + 2)] = 2;  // AS price
        return v;
    }
};

// A study of 15 March to 10 April 2020, hours 8..23 on-peak, of `trials`
// equal trials; returns the closed year record.
AggregateSummaryRecord RunYear(int trials, std::vector<AggregateMonthRecord>* months = nullptr) {
    Hour hour;
    AggregateSummaryRecord year;
    // Clear(1, 1) matches the E = 1 and A = 1 of Hour. A record is cleared before anything is
    // added to it, and year is cleared once, so it goes on summing over the trials.
    year.Clear(1, 1);
    std::vector<AggregateMonthRecord> all(2);
    for (auto& m : all) m.Clear(1, 1);
    long onPeakYear = 0;
    for (int t = 0; t < trials; ++t) {
        // 15 to 31 March is 17 days and 1 to 10 April is 10, together 27 days or 648 hours.
        const int days[2] = {17, 10};
        for (int m = 0; m < 2; ++m) {
            AggregateMonthRecord month;
            month.Clear(1, 1);
            long onPeak = 0;
            for (int i = 0; i < days[m] * 24; ++i) {
                // i % 24 counts from 0, so 7 to 22 stand for the hours 8 to 23, which makes 16
                // on-peak hours a day.
                const bool peak = i % 24 >= 7 && i % 24 < 23;
                onPeak += peak;
                month.AddHour(hour.vars, hour.Values(peak ? 40.004f : 20.006f), peak);
            }
            // Close turns the sums of the month into its final figures and passes them on to year.
            // It has to come after the last AddHour and before the sections are added to `all`,
            // which collects closed months.
            month.Close(days[m] * 24L, onPeak, year);
            onPeakYear += onPeak;
            for (int s = 0; s < 3; ++s) all[static_cast<std::size_t>(m)].sections[s].Add(month.sections[s]);
        }
    }
    // The hour counts are those of a single trial: 648 in all and 27 x 16 = 432 on-peak, with 2
    // months. onPeakYear has summed over the trials, so it is divided back first.
    year.CloseYear(27L * 24 * trials / trials, onPeakYear / trials, 2);
    if (trials > 1) {
        // After CloseYear the averages are still sums over the trials, so two trials are halved
        // here. Totals are left alone, which is why the two-trial test finds them doubled.
        year.DivideAverages(trials);
        for (auto& m : all)
            for (auto& s : m.sections) s.DivideAverages(trials);
    }
    if (months) *months = all;
    return year;
}

// Checks one trial against hand-computed figures, first for the year, then for its two months,
// then for a study made of the same year twice.
TEST(AggregateSummaryTest, MonthsOfAPartialYear) {
    std::vector<AggregateMonthRecord> months;
    const AggregateSummaryRecord y = RunYear(1, &months);
    const SummaryQuantities& mixed = y.sections[kAllHours];
    // 16 on-peak hours of 40.00 (rounded) and 8 off-peak of 20.01 a day: mixed average over 27 x 24 hours.
    EXPECT_NEAR(mixed.lmpLoad, (16 * 40.00 + 8 * 20.01) / 24.0, 1e-9);
    // A single-period section keeps the unrounded price. The tolerance of 1e-4 is smaller than the
    // 0.004 between 40.004 and 40.00, so rounding here would fail, just as a missing rounding
    // would fail the mixed average above.
    EXPECT_NEAR(y.sections[kOnPeak].lmpLoad, 40.004f, 1e-4);
    EXPECT_NEAR(y.sections[kOffPeak].lmpLoad, 20.006f, 1e-4);
    // 648 hours of 100 make 64800. The scaled totals below follow the same way: 1.944 M$ of
    // revenue, 1296 short tons and 324 k$ of emission cost.
    EXPECT_DOUBLE_EQ(mixed.generation, 100.0 * 27 * 24);
    EXPECT_NEAR(mixed.genRevenue, 3.0 * 27 * 24 / 1000, 1e-12);  // M$
    EXPECT_NEAR(mixed.emissionAmount[0], 4000.0 * 27 * 24 / 2000, 1e-9);  // short tons
    EXPECT_NEAR(mixed.emissionCost[0], 500.0 * 27 * 24 / 1000, 1e-9);     // k$
    EXPECT_NEAR(mixed.asServed[0], 5.0, 1e-9);  // mean of two monthly averages
    // 5 x 2 over 648 hours is 6480, still in plain dollars. The scaling to M$ happens when the
    // report row is written.
    EXPECT_NEAR(mixed.asRevenue[0], 10.0 * 27 * 24, 1e-9);
    // The month records: 17 and 10 days.
    EXPECT_DOUBLE_EQ(months[0].sections[kAllHours].generation, 100.0 * 17 * 24);
    EXPECT_DOUBLE_EQ(months[1].sections[kAllHours].generation, 100.0 * 10 * 24);
    EXPECT_NEAR(months[1].sections[kOnPeak].asPrice[0], 2.0, 1e-6);

    // The study: averages are means over the years, totals sums.
    AggregateSummaryRecord study;
    study.Clear(1, 1);
    // With the same year added twice, an average must come back unchanged after CloseStudy(2),
    // while generation grows from 64800 to 129600.
    study.Add(y);
    study.Add(y);
    study.CloseStudy(2);
    EXPECT_NEAR(study.sections[kAllHours].lmpLoad, mixed.lmpLoad, 1e-9);
    EXPECT_DOUBLE_EQ(study.sections[kAllHours].generation, 2 * mixed.generation);
}

TEST(AggregateSummaryTest, TwoEqualTrialsGiveOneTrialsAveragesAndDoubledTotals) {
    const AggregateSummaryRecord one = RunYear(1);
    const AggregateSummaryRecord two = RunYear(2);
    // The loop covers the mixed, on-peak and off-peak sections, and the streamed s names the
    // failing one.
    for (int s = 0; s < 3; ++s) {
        EXPECT_NEAR(two.sections[s].lmpLoad, one.sections[s].lmpLoad, 1e-9) << s;
        EXPECT_NEAR(two.sections[s].asServed[0], one.sections[s].asServed[0], 1e-9) << s;
        EXPECT_NEAR(two.sections[s].generation, 2 * one.sections[s].generation, 1e-6) << s;
        EXPECT_NEAR(two.sections[s].asRevenue[0], 2 * one.sections[s].asRevenue[0], 1e-6) << s;
    }
}

TEST(AggregateSummaryTest, NoOnPeakHoursGiveZeroAveragesAndYearFileNames) {
    Hour hour;
    AggregateSummaryRecord year;
    year.Clear(1, 1);
    AggregateMonthRecord month;
    month.Clear(1, 1);
    for (int i = 0; i < 24; ++i) month.AddHour(hour.vars, hour.Values(10), false);
    // Zero on-peak hours are passed on purpose. An unguarded 0 / 0 would give NaN, and EXPECT_NEAR
    // fails on NaN, so the zeros expected below also prove the division is guarded.
    month.Close(24, 0, year);
    EXPECT_NEAR(month.sections[kOnPeak].lmpLoad, 0, 1e-12);
    EXPECT_NEAR(month.sections[kOnPeak].asPrice[0], 0, 1e-12);
    EXPECT_NEAR(month.sections[kOffPeak].lmpLoad, 10, 1e-5);

    // A year at the end of the name is replaced. Without one, the year is added before the
    // extension, or at the very end if the name has no extension.
    EXPECT_EQ(YearFileName("/case/MonthlySummary_Generator_2020.csv", 2021), "/case/MonthlySummary_Generator_2021.csv");
    EXPECT_EQ(YearFileName("/case/Mine.csv", 2022), "/case/Mine_2022.csv");
    EXPECT_EQ(YearFileName("/case/Mine", 2022), "/case/Mine_2022");
}

TEST(AggregateSummaryReport, HeadersRowsAndBanners) {
    SummaryReportContext c;
    c.kindName = "Region";
    c.kindCode = 3;
    c.startYear = c.endYear = 2020;
    c.startMonth = 3, c.startDay = 15, c.endMonth = 4, c.endDay = 10;
    // E = A = 0: the name and 14 numbers; ", " ends the monthly/yearly header, "," the study's.
    SummaryQuantities q;
    q.Clear(0, 0);
    q.lmpLoad = 25.5;
    q.generation = 1234.25;
    const std::string row = SummaryRow(c, "North", q);
    // LMP by load is the second number and generation the seventh. Zeros are written as a plain 0
    // and the row has no trailing comma, unlike the header.
    EXPECT_EQ(row, "North,0,25.5,0,0,0,0,1234.25,0,0,0,0,0,0,0");
    EXPECT_EQ(SummaryHeader(c, false).substr(SummaryHeader(c, false).size() - 2), ", ");
    EXPECT_EQ(SummaryHeader(c, true).back(), ',');
    EXPECT_NE(SummaryHeader(c, false).find("Simple Average LMP ($/MWh),"), std::string::npos);

    AggregateSummaryRecord rec;
    rec.Clear(0, 0);
    rec.name = "North";
    rec.sections[kAllHours] = q;
    const std::string yearly = SummaryReport(c, 2020, {rec}, false);
    // rfind with position 0 can match only at the start of the text, so a result of 0 means
    // "starts with". The other report checks use the same form.
    EXPECT_EQ(yearly.rfind("Region Year 2020 Summary\r\n(From 3/15/2020 to 4/10/2020)\r\n\r\n"
                           "=================On-Peak and Off-Peak Mixed=================\r\nRegion,",
                           0),
              0u)
        << yearly;
    EXPECT_NE(yearly.find("\r\n" + row + "\r\n\r\n=================On-Peak Only"), std::string::npos);
    // Several trials put a banner ahead of the report. The last argument picks the wording: "Draw
    // 10 Trials" for a year, "Total Draw #10" for the study.
    c.trials = 10;
    EXPECT_EQ(SummaryReport(c, 2020, {rec}, false).rfind("\r\n===============================\r\nMonte Carlo "
                                                         "Simulation Draw 10 Trials\r\n",
                                                         0),
              0u);
    EXPECT_NE(SummaryReport(c, 2020, {rec}, true).find("Monte Carlo Simulation Total Draw #10\r\n"), std::string::npos);
    // With one trial, a trialText still brings a banner, now naming that single draw.
    c.trials = 1;
    c.trialText = "2";
    EXPECT_EQ(SummaryReport(c, 2020, {rec}, true).rfind("===============================\r\nMonte Carlo Simulation "
                                                        "Draw #2\r\n===============================\r\nRegion Study "
                                                        "Summary\r\n",
                                                        0),
              0u);

    // Areas with A = 2: revenue columns and the two totals.
    SummaryReportContext area = c;
    area.kindName = "Area";
    area.kindCode = 1;
    area.asNames = {"RD", "RU"};
    const std::string tail =
        "RD Average Price ($/MWh),RU Average Price ($/MWh),RD Total Revenue (M$),RU Total Revenue (M$), Total "
        "Generation Revenue (M$), Total Load Payment (M$)";
    const std::string areaHeader = SummaryHeader(area, false);
    // For areas the header ends with the last total and no trailing comma, so the tail is compared
    // with the exact end of the text.
    EXPECT_EQ(areaHeader.substr(areaHeader.size() - tail.size()), tail);
    SummaryQuantities qa;
    qa.Clear(0, 2);
    qa.genRevenue = 1.5;
    qa.loadPayment = 2;
    qa.asRevenue = {1000000, 500000};
    // AS revenue is scaled by a million, giving 1 and 0.5. Both then enter the two totals: 1.5 + 1
    // + 0.5 = 3 for generation revenue and 2 + 1 + 0.5 = 3.5 for load payment.
    EXPECT_EQ(SummaryRow(area, "A1", qa), "A1,0,0,0,0,0,0,0,1.5,0,0,0,2,0,0,0,0,0,0,0,0,1,0.5,3,3.5");

    // The monthly report names its months.
    std::vector<std::vector<AggregateMonthRecord>> months(2, std::vector<AggregateMonthRecord>(1));
    for (auto& m : months) m[0].Clear(0, 0);
    const std::vector<std::string> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The outer vector runs over the months and the inner one over the named rows. The 3 is the
    // first month, so the two entries are labelled Mar and Apr. c still has trialText "2", yet the
    // monthly report starts without a banner.
    const std::string monthly = MonthlyReport(c, 2020, 3, months, {"North"}, names);
    EXPECT_EQ(monthly.rfind("Region Monthly summary for 2020\r\n(From 3/15/2020 to 4/10/2020)\r\n\r\n", 0), 0u);
    EXPECT_NE(monthly.find("Month:,Mar\r\nRegion,"), std::string::npos);
    EXPECT_NE(monthly.find("Month:,Apr\r\n"), std::string::npos);
    EXPECT_NE(monthly.find("\r\n\r\n\r\n======================On-Peak Only="), std::string::npos);
}

}  // namespace
}  // namespace tq::app
