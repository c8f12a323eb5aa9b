// A year of the hourly steps of areas, regions and interfaces: 500 load areas
// and 50 regions with reserve and requirement series, and 2,000 interfaces
// with a dated hourly-limit row for every day of ten years; beside it a plain
// pass that reads the same limits by position. The cost per hour must not
// grow with the length of the hourly tables.
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/elements/updaters/HourlyElementSteps.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr int kYear = 2016;

// dayOfYear counts from 0 and hour from 1, so the stamp carries hour - 1: DayItem(0, 8, v) is
// dated 1 January 2016 at 07:00 with m_hour 8. Day 365 is still inside the year because 2016 is a
// leap year.
TemporalDataItem DayItem(int dayOfYear, int hour, double value) {
    TemporalDataItem item;
    item.m_date = OleDateTime(kYear, 1, 1).AddDays(dayOfYear).AddHours(hour - 1);
    item.m_hour = hour;
    item.m_value = value;
    return item;
}

// Expects a newly constructed TQData. The series and the hourly limit rows are appended and not
// cleared first, so a second call on the same object would double them and break the positions
// that PlainYear indexes by.
void BuildCase(TQData& data, int interfaceYears) {
    data.TQControl.m_baseMVA = 100.0f;
    data.TQControl.m_asTypeCount = 2;
    data.TQControl.m_asTypes[0] = 3;
    data.TQControl.m_asTypes[1] = 4;
    data.RegionV.resize(50);
    data.LoadAreaV.resize(500);
    for (int r = 0; r < 50; ++r) {
        Region& region = data.RegionV[static_cast<std::size_t>(r)];
        region.m_areaCount = 10;
        region.m_areaPositions.clear();
        // Region r lists areas 10r to 10r + 9, and the area loop below sets the reverse link with
        // a / 10. The two must agree: region 3 lists 30 to 39, and area 37 gives 37 / 10 = 3.
        for (int k = 0; k < 10; ++k) region.m_areaPositions.push_back(r * 10 + k);
        region.m_enforceReserve = true;
        region.m_reserveFactor = 0.05f;
        region.m_hasTemporalData = true;
        // One item every seventh day, from day 0 to day 364, makes 53 items in date order.
        for (int d = 0; d < 366; d += 7) region.m_reserveProfileSeries.push_back(DayItem(d, 1, d));
    }
    for (int a = 0; a < 500; ++a) {
        LoadArea& area = data.LoadAreaV[static_cast<std::size_t>(a)];
        area.m_regionPosition = a / 10;
        area.m_enforceReserve = true;
        area.m_reserveFactor = 0.07f;
        // h is the zero-based hour of the year, so the load repeats daily: area 3 runs from 103 in
        // the first hour of a day to 126 in the last.
        for (std::size_t h = 0; h < area.m_hourlyLoad.size(); ++h) area.m_hourlyLoad[h] = static_cast<float>(100 + a + h % 24);
        area.m_hasTemporalData = true;
        // One item per day, effective from hour 8. An item's position equals its zero-based day of
        // the year, which PlainYear uses to read it without a search.
        for (int d = 0; d < 366; ++d) area.m_reserveProfileSeries.push_back(DayItem(d, 8, a + d));
        // Thirteen items, on days 0 to 360, all with the value 5. PlainYear writes the same 5
        // percent as a constant, so a change here has to be made there too.
        for (int d = 0; d < 366; d += 30) area.m_asRequirementSeries[kASRequirementSR][kASRequirementPercent].push_back(DayItem(d, 1, 5));
    }
    data.m_loadAreaCount = 500;
    data.m_regionCount = 50;
    // Areas take positions from 0, as PlainYear writes them, and 551 leaves room for all 500 areas
    // and 50 regions. The inner size of 2 matches m_asTypeCount.
    data.m_asZones.assign(551, std::vector<ASZoneService>(2));
    data.m_asZonesPeak = data.m_asZones;
    data.m_asZonesOffPeak = data.m_asZones;
    data.InterfaceV.resize(2000);
    for (int i = 0; i < 2000; ++i) {
        Interface& itf = data.InterfaceV[static_cast<std::size_t>(i)];
        InterfaceLimitRow max, min;
        for (float& v : max.m_values) v = 1000;
        for (float& v : min.m_values) v = -1000;
        itf.m_monthlyMaxLimits = {max};
        itf.m_monthlyMinLimits = {min};
        itf.ResetLimitRows();
        // A row for every day of `interfaceYears` years ending with the study year.
        for (int y = kYear - interfaceYears + 1; y <= kYear; ++y)
            for (int m = 1; m <= 12; ++m)
                for (int d = 1; d <= DaysInMonth(y, m); ++d) {
                    // Rows are appended in ascending date order without gaps. Ten years start on 1
                    // January 2007 and give 3,653 rows per interface, one year gives 366;
                    // PlainYear depends on this to turn a day into a position.
                    InterfaceHourlyLimitRow row;
                    row.m_date = CalendarDate(y, m, d);
                    // Interface 7 gets 507 for hour 1 up to 530 for hour 24. No value exceeds 622,
                    // so an hourly limit can be told from the monthly 1000.
                    for (int h = 0; h < 24; ++h) row.m_hour[h] = static_cast<float>(500 + i % 100 + h);
                    itf.m_maxHourlyLimits.push_back(row);
                }
    }
}

// The first lookup of each table checks its date order once; timed apart.
double FirstHour(TQData& data) {
    // RunYear starts with this same date and hour, so main has to call this first to keep the
    // one-time check out of the yearly figure.
    const auto t0 = Clock::now();
    UpdateTransmissionLimitsHourly(data, CalendarDate(kYear, 1, 1), 1);
    return Seconds(t0);
}

double RunYear(TQData& data, double& seconds) {
    double sum = 0;
    // One updater serves all 8,784 hours and is constructed before the clock starts, so its setup
    // is not part of the measured time.
    TQHourlyUpdater updater;
    const auto t0 = Clock::now();
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= DaysInMonth(kYear, m); ++d)
            for (int h = 1; h <= 24; ++h) {
                const CalendarDate day(kYear, m, d);
                // Hours 8 to 20 inclusive are peak on every day of the week, set before the three
                // steps run for that hour.
                data.m_isPeakHour = h >= 8 && h <= 20;
                UpdateAreaRegionsHourly(data, day, h);
                UpdateTransmissionLimitsHourly(data, day, h);
                updater.updateAR_ReserveOblication(data, day, h);
                // Samples one interface and one area after each hour. PlainYear adds up the same
                // two fields, so main can print both totals side by side, and the results of the
                // loop are really used.
                sum += data.InterfaceV[7].m_maxLimit + data.LoadAreaV[3].m_capacityObligation;
            }
    seconds = Seconds(t0);
    return sum;
}

// The same values read and written by position: every interface's month
// limits from its rows in force and the day's hourly row, in per unit; every
// area's reserve profile item of the day, its obligations and the hour's
// requirement entry; every region's obligations.
double PlainYear(TQData& data, int interfaceYears, double& seconds) {
    double sum = 0;
    int firstDay = 0;
    // Position of 1 January of the study year in each hourly table. With ten years, 2007 to 2015
    // add up to 3,287 days; with one year the loop does not run and the offset stays 0.
    for (int y = kYear - interfaceYears + 1; y < kYear; ++y) firstDay += DaysInYear(y);
    const auto t0 = Clock::now();
    for (int day = 0; day < DaysInYear(kYear); ++day) {
        CalendarDate date;
        // The hour of the year counts from 1, so day 0 asks for hour 1 and day 1 for hour 25. The
        // date is worked out once per day, outside the hour loop.
        DateOfHourOfYear(kYear, day * 24 + 1, date);
        for (int h = 1; h <= 24; ++h) {
            for (Interface& itf : data.InterfaceV) {
                const float month = itf.m_monthlyMaxLimits[0].Month(date.GetMonth());
                const float minimum = itf.m_monthlyMinLimits[0].Month(date.GetMonth());
                const InterfaceHourlyLimitRow& row = itf.m_maxHourlyLimits[static_cast<std::size_t>(firstDay + day)];
                // The day's row replaces the monthly limit only if its date matches. Dividing by
                // 100 mirrors the m_baseMVA set in BuildCase: interface 7 in hour 1 gives 507 /
                // 100 = 5.07, where the monthly limit would give 10.
                itf.m_maxLimit = (row.m_date == date ? row.m_hour[h - 1] : month) / 100.0f;
                itf.m_minLimit = minimum / 100.0f;
                itf.m_hourMaxLimit = itf.m_maxLimit;
                itf.m_hourMinLimit = itf.m_minLimit;
            }
            for (std::size_t a = 0; a < data.LoadAreaV.size(); ++a) {
                LoadArea& area = data.LoadAreaV[a];
                // Items start at hour 8, so hours 1 to 7 still use the previous day's item. On the
                // first day that gives -1, and the check below then leaves the field as it was.
                const int item = h >= 8 ? day : day - 1;
                if (item >= 0) area.m_reserveProfileMW = static_cast<float>(area.m_reserveProfileSeries[static_cast<std::size_t>(item)].m_value);
                data.m_asZones[a][0].m_percent = 5.0f;
                const float load = area.m_hourlyLoad[static_cast<std::size_t>(day * 24 + h - 1)];
                const float reserve = load * area.m_reserveFactor + area.m_mwReserve + area.m_reserveProfileMW;
                area.m_spinObligation = reserve * area.m_spinPortion;
                // Taken as the remainder, so that the spinning and non-spinning parts add up to
                // the reserve whatever the portion is.
                area.m_nonSpinObligation = reserve - area.m_spinObligation;
                area.m_capacityObligation = reserve + load;
            }
            for (Region& region : data.RegionV) {
                const float load = static_cast<float>(region.m_monthLoad[static_cast<std::size_t>(h)]);
                region.m_capacityObligation = load * region.m_reserveFactor + load;
            }
            sum += data.InterfaceV[7].m_maxLimit + data.LoadAreaV[3].m_capacityObligation;
        }
    }
    seconds = Seconds(t0);
    return sum;
}

}  // namespace

int main() {
    const int hours = DaysInYear(kYear) * 24;
    std::printf("Hourly steps of 500 areas, 50 regions and 2,000 interfaces over %d hours\n", hours);
    // The plain pass does the same work in both runs, while the tables the steps search are ten
    // times longer in the first. Comparing the two lines of output shows whether table length
    // affects the hourly cost.
    for (int years : {10, 1}) {
        // Built anew for each length, because BuildCase appends to its tables.
        TQData data;
        BuildCase(data, years);
        double stepSeconds = 0, plainSeconds = 0;
        const double first = FirstHour(data);
        const double a = RunYear(data, stepSeconds);
        const double b = PlainYear(data, years, plainSeconds);
        std::printf("  hourly limit rows of %d year(s) per interface: steps %.2f s (%.1f us per hour), plain pass "
                    "%.2f s (%.1f us per hour), ratio %.2f; first hour's order checks %.3f s (%g %g)\n",
                    years, stepSeconds, stepSeconds / hours * 1e6, plainSeconds, plainSeconds / hours * 1e6,
                    stepSeconds / plainSeconds, first, a, b);
    }
    return 0;
}
