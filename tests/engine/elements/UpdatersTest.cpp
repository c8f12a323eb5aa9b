/*
 * Checks the yearly and monthly steps that bring a study's data up to date, and the readers of
 * year files under them. ReadAreaLoadFile and ReadProfileFileYear turn text lines of twelve hours
 * into 8760 or 8784 hourly values; YearlyUpdater fills areas, shapes and curves with them, and
 * MonthlyUpdater then cuts out the month and sets the unit values. The file tests write their
 * input to the folder of a LogCapture and compare both results and log lines. UpdaterCase builds
 * the small study that updater tests start from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/elements/updaters/MonthlyUpdater.h"
#include "engine/elements/updaters/YearFiles.h"
#include "engine/elements/updaters/YearlyUpdater.h"
#include "engine/elements/ElementCases.h"
#include "engine/elements/LogCapture.h"

namespace {

// DayLines gives a day two lines of twelve values, all equal to the start value plus the days
// since 1 January: 100 on the first day and 465 on day 366.
TEST(YearFilesTest, LoadFileYearAndItsEnds) {
    LogCapture log;
    const TempFolder& folder = log.Folder();
    folder.Write("leap.dat", DayLines(2012, 366, 100));
    folder.Write("leap_crlf.dat", DayLines(2012, 366, 100, "\r\n"));
    folder.Write("short.dat", DayLines(2012, 365, 100));
    std::vector<float> hourly(8784, -1.0f);
    float peak = 0;
    AreaLoadScaling scaling;
    scaling.profileScalar = 2.0;
    // The month factors are indexed from 0, unlike MonthValue in the monthly rows, which starts at
    // 1.
    scaling.monthFactors[6] = 1.1;  // July
    for (const char* file : {"leap.dat", "leap_crlf.dat"}) {
        ASSERT_EQ(ReadAreaLoadFile(folder.Path(), file, 366, scaling, hourly, peak), 0) << log.Console();
        EXPECT_EQ(hourly[0], 200.0f) << file;
        EXPECT_EQ(hourly[8783], 2.0f * 465) << file;          // 31 December of a leap year
        const int july1 = (DayOfYear(2012, 7, 1) - 1) * 24;    // day 182: value 100 + 182
        // Day 183 holds 100 + 182 = 282, and the profile scalar and the July factor both multiply
        // it: 282 x 2 x 1.1 = 620.4.
        EXPECT_FLOAT_EQ(hourly[july1 + 5], static_cast<float>(282 * 2.0 * 1.1)) << file;
        // The peak is that of the file's own values, before scaling: 465 and not 930.
        EXPECT_EQ(peak, 465.0f) << file;
    }
    // A 365-day file runs out one day before the 366 asked for; that is an error, not a partly
    // filled year.
    EXPECT_EQ(ReadAreaLoadFile(folder.Path(), "short.dat", 366, scaling, hourly, peak), 1);
    EXPECT_NE(log.Console().find("Error: EOF encountered reading load file data: " + folder.File("short.dat") + " \n"),
              std::string::npos) << log.Console();
    EXPECT_EQ(ReadAreaLoadFile(folder.Path(), "missing.dat", 365, scaling, hourly, peak), 1);
    EXPECT_NE(log.Console().find("Error: Can't open file: " + folder.File("missing.dat")), std::string::npos);
    EXPECT_EQ(ReadAreaLoadFile(folder.Path(), "../outside.dat", 365, scaling, hourly, peak), 1);
}

TEST(YearFilesTest, DayLineWidthsAndBadLines) {
    LogCapture log;
    const TempFolder& folder = log.Folder();
    // A data part of 60 characters and its line end (61): 5-character integers.
    const std::string head = "01" + std::string(18, ' ');
    std::string narrow;
    for (int k = 0; k < 12; ++k) narrow += "  1.5";
    std::string wide;
    for (int k = 0; k < 12; ++k) wide += "      12.250";
    std::vector<float> hourly(8784, 0.0f);
    float peak = 0;
    // CR LF must not widen the line: 60 characters and two for the line end would be 62, yet the
    // fields are still read as 5 characters.
    for (const char* end : {"\n", "\r\n"}) {
        std::string text;
        for (int n = 0; n < 365; ++n) text += head + narrow + end + head + wide + end;
        folder.Write("widths.dat", text);
        ASSERT_EQ(ReadAreaLoadFile(folder.Path(), "widths.dat", 365, AreaLoadScaling{}, hourly, peak), 0);
        // In 5-character fields only the whole number is taken, so 1.5 reads as 1.
        EXPECT_EQ(hourly[0], 1.0f) << "integers";
        // Hour 12 is the first value of the second line, read with 12-character fields; the width
        // is chosen line by line.
        EXPECT_EQ(hourly[12], 12.25f) << "decimals";
    }
    struct Bad {
        const char* line;
        const char* name;
    };
    for (const Bad& bad : {Bad{"13                     100", "month 13"}, Bad{"01        ", "a short line"},
                           Bad{"xx                     100", "no month"}}) {
        folder.Write("bad.dat", DayLines(2011, 3, 100) + bad.line + "\n" + DayLines(2011, 365, 100));
        EXPECT_EQ(ReadAreaLoadFile(folder.Path(), "bad.dat", 365, AreaLoadScaling{}, hourly, peak), 1) << bad.name;
        EXPECT_NE(log.Console().find("Line 7 of file " + folder.File("bad.dat")), std::string::npos) << bad.name;
    }
}

TEST(YearFilesTest, ShapeSectionsServeTheNearestEarlierYear) {
    LogCapture log;
    const TempFolder& folder = log.Folder();
    std::string text;
    // Each section's values start at its own year number, so values[0] tells which section was
    // read. All have 366 days, enough for any year asked of them.
    for (int year : {2010, 2012, 2015}) text += "**, " + std::to_string(year) + "\n" + DayLines(year, 366, year);
    folder.Write("shape.txt", text);
    folder.Write("plain.txt", DayLines(2013, 365, 7));
    struct Case {
        int year;
        int section;
    };
    // A year without a section takes the nearest earlier one, 2013 that of 2012, and a year before
    // them all, 2009, takes the first.
    for (const Case& c : {Case{2012, 2012}, Case{2013, 2012}, Case{2009, 2010}, Case{2020, 2015}}) {
        std::vector<double> values;
        YearProfile profile;
        ASSERT_EQ(ReadProfileFileYear(folder.Path(), "shape.txt", c.year, DaysInYear(c.year), values, profile), 0)
            << c.year << log.Console();
        EXPECT_EQ(values[0], c.section) << c.year;
        EXPECT_EQ(profile.path, folder.File("shape.txt"));
    }
    std::vector<double> values;
    YearProfile profile;
    ASSERT_EQ(ReadProfileFileYear(folder.Path(), "plain.txt", 2013, 365, values, profile), 0);
    EXPECT_EQ(values[0], 7.0);
    EXPECT_EQ(profile.peak, 7.0f + 364);
    // The daily values 7 to 371 add up to 365 x 7 + 364 x 365 / 2 = 68985, times 24 hours.
    EXPECT_FLOAT_EQ(profile.energy, 24.0f * (365 * 7 + 364 * 365 / 2));
    // A leap year from a 365-day file ends early.
    EXPECT_EQ(ReadProfileFileYear(folder.Path(), "plain.txt", 2016, 366, values, profile), 1);
    EXPECT_NE(log.Console().find("Error: EOF encountered reading Shape file data: " + folder.File("plain.txt")),
              std::string::npos);
}

// A shape or curve value does not depend on the month field of its line, so
// a line with any month is read; a line without values is still refused.
TEST(YearFilesTest, ProfileLinesAreReadWhateverTheirMonth) {
    LogCapture log;
    const TempFolder& folder = log.Folder();
    std::string values;
    for (int k = 0; k < 12; ++k) values += "    4";
    for (const char* month : {"13", "00", "xx", "  "}) {
        // The odd line stands before a full year, so the file is one line too long and its last
        // line is left unread.
        folder.Write("odd.txt", std::string(month) + std::string(18, ' ') + values + "\n" + DayLines(2011, 365, 9));
        std::vector<double> read;
        YearProfile profile;
        ASSERT_EQ(ReadProfileFileYear(folder.Path(), "odd.txt", 2011, 365, read, profile), 0) << month << log.Console();
        EXPECT_EQ(read[0], 4.0) << month;
        EXPECT_EQ(read[11], 4.0) << month;
        EXPECT_EQ(read[12], 9.0) << month;  // the first day's second line
    }
    folder.Write("short.txt", "01        \n" + DayLines(2011, 365, 9));
    std::vector<double> read;
    YearProfile profile;
    EXPECT_EQ(ReadProfileFileYear(folder.Path(), "short.txt", 2011, 365, read, profile), 1);
    EXPECT_NE(log.Console().find("Line 1 of file " + folder.File("short.txt")), std::string::npos) << log.Console();
}

// A day line of month 1 with twelve 12-character decimals value, value + 1, ...
std::string WideDayLine(double value) {
    std::string line = "01" + std::string(18, ' ');
    char field[16];
    for (int k = 0; k < 12; ++k) {
        std::snprintf(field, sizeof field, "%12.2f", value + k);
        line += field;
    }
    return line;
}

// Lines from..to (1-based) of `text`, each with its line end.
std::string LinesOf(const std::string& text, int from, int to) {
    std::size_t start = 0;
    // The text must have at least `to` lines: where find meets no line end it gives npos, and npos
    // + 1 wraps to 0, the start of the text.
    for (int n = 1; n < from; ++n) start = text.find('\n', start) + 1;
    std::size_t end = start;
    for (int n = from; n <= to; ++n) end = text.find('\n', end) + 1;
    return text.substr(start, end - start);
}

// Both readers of a one-year file: the area load file (no scaling) and a
// shape or curve file; each gives 0 and its values, or 1.
struct YearRead {
    int result;
    std::vector<double> values;
};
std::vector<YearRead> ReadBothWays(const TempFolder& folder, const std::string& file, int year) {
    const int days = DaysInYear(year);
    // The -1 makes a slot that the reader did not fill visible.
    std::vector<float> hourly(8784, -1.0f);
    float peak = 0;
    const int loadResult = ReadAreaLoadFile(folder.Path(), file, days, AreaLoadScaling{}, hourly, peak);
    std::vector<double> values(8784, -1.0);
    YearProfile profile;
    const int profileResult = ReadProfileFileYear(folder.Path(), file, year, days, values, profile);
    // Loads become double, so one set of expected values serves both readers.
    return {{loadResult, std::vector<double>(hourly.begin(), hourly.end())}, {profileResult, values}};
}

TEST(YearFilesTest, DayLinesAreRead999CharactersAtATime) {
    LogCapture log;
    const TempFolder& folder = log.Folder();
    // The first line: a wide day line filled with blanks to 999 characters,
    // then a narrow day line of 77s. Its last 80 characters are read as the
    // second day line, so the file's lines 2 to 729 complete the year.
    std::string first = WideDayLine(0.5);
    // The blanks take the 164-character line to exactly 999, so that the next read begins at the
    // day line of 77s.
    first.resize(999, ' ');
    const std::string year = DayLines(2011, 365, 1);  // line n holds the value (n + 1) / 2
    folder.Write("long.dat", first + LinesOf(DayLines(2011, 1, 77), 1, 1) + LinesOf(year, 3, 730));
    for (const YearRead& read : ReadBothWays(folder, "long.dat", 2011)) {
        ASSERT_EQ(read.result, 0) << log.Console();
        EXPECT_EQ(read.values[0], 0.5);
        EXPECT_EQ(read.values[11], 11.5);
        EXPECT_EQ(read.values[12], 77.0);
        EXPECT_EQ(read.values[24], 2.0);      // day 2
        EXPECT_EQ(read.values[8759], 365.0);  // 31 December
    }
}

TEST(YearFilesTest, TheFieldWidthCountsTheLineEndWhereTheLastLineHasOne) {
    LogCapture log;
    const TempFolder& folder = log.Folder();
    // The year's last line has a data part of 61 characters: with its line end
    // it is 62 long (12-character fields), without one 61 (5-character fields).
    const std::string last = "12" + std::string(18, ' ') + "    1    2    3    4    5    6    7    8    9   10   11   12X";
    // With 12-character fields the second covers columns 13 to 24 of the data, where 3 comes
    // first, and the twelfth lies past the text and gives 0. With 5-character fields they read 2
    // and 12, and the X falls outside.
    const struct {
        const char* lineEnd;
        double second;
        double twelfth;
    } cases[] = {{"\n", 3.0, 0.0}, {"", 2.0, 12.0}};
    for (const auto& c : cases) {
        folder.Write("end.dat", LinesOf(DayLines(2011, 365, 1), 1, 729) + last + c.lineEnd);
        for (const YearRead& read : ReadBothWays(folder, "end.dat", 2011)) {
            ASSERT_EQ(read.result, 0) << log.Console();
            EXPECT_EQ(read.values[8748], 1.0) << c.lineEnd;
            EXPECT_EQ(read.values[8749], c.second) << c.lineEnd;
            EXPECT_EQ(read.values[8759], c.twelfth) << c.lineEnd;
        }
    }
}

TEST(YearFilesTest, SectionsAreSearched99CharactersAtATime) {
    LogCapture log;
    const TempFolder& folder = log.Folder();
    // A 2010 section of wide lines, then a 2012 section whose section line
    // goes on past 99 characters with a day line of 55s: the section search
    // stops in that line, and the data begin with its rest. The wide lines
    // after it are day lines 2 to 732.
    std::string text = "**, 2010, \n";
    // Negative values would show at once if data of the 2010 section were read.
    for (int n = 1; n <= 732; ++n) text += WideDayLine(-n) + "\n";
    std::string header = "**, 2012, ";
    // Fills the section line to 99 characters, so the piece read by the search ends just before
    // the 55s.
    header.resize(99, '-');
    text += header + LinesOf(DayLines(2012, 1, 55), 1, 1);
    for (int n = 2; n <= 732; ++n) text += WideDayLine(n) + "\n";
    folder.Write("sections.txt", text);
    // 2012 is found in the first pass; 2013 takes it in the second.
    for (int year : {2012, 2013}) {
        std::vector<double> values(8784, -1.0);
        YearProfile profile;
        ASSERT_EQ(ReadProfileFileYear(folder.Path(), "sections.txt", year, DaysInYear(year), values, profile), 0)
            << year << log.Console();
        EXPECT_EQ(values[0], 55.0) << year;
        EXPECT_EQ(values[11], 55.0) << year;
        EXPECT_EQ(values[12], 2.0) << year;
        EXPECT_EQ(values[23], 13.0) << year;
        EXPECT_EQ(values[8759], 730.0 + 11) << year;
        EXPECT_EQ(profile.peak, year == 2012 ? 732.0f + 11 : 730.0f + 11) << year;
    }
}

// A data object with one region of two areas (A1, A2), an external region with
// area X, a shape and a hydro curve; files in the log's folder.
struct UpdaterCase {
    LogCapture log;
    TQData data;

    UpdaterCase() {
        TQControl& control = data.TQControl;
        control.m_caseFolder = log.Folder().Path();
        control.m_startDate = CalendarDate(2012, 1, 1);
        control.m_endDate = CalendarDate(2013, 12, 31);
        // Provides the area list that the loop below fills, so it comes first.
        TwoRegions(data);
        const char* names[3] = {"A1", "A2", "X"};
        for (int a = 0; a < 3; ++a) {
            LoadArea& area = data.LoadAreaV[a];
            area.m_loadAreaName = names[a];
            area.m_loadProfileScalar = 1.0f;
            for (int year : {2012, 2013}) {
                const std::string file = std::string(names[a]) + "_" + std::to_string(year) + ".dat";
                // The first day holds 1000, 2000 or 3000 by area, 500 more in 2013, and each later
                // day 1 more. So A2 starts 2013 at 2500.
                log.Folder().Write(file, DayLines(year, DaysInYear(year), (a + 1) * 1000 + (year - 2012) * 500));
                // One file for each study year, in the order of the years.
                area.m_loadFiles.push_back(file);
            }
        }
        data.ShapeV.resize(1);
        data.ShapeV[0].m_shapeFile = "wind.txt";
        log.Folder().Write("wind.txt", "**, 2012\n" + DayLines(2012, 366, 10) + "**, 2013\n" + DayLines(2013, 365, 20));
        data.HydroCurveV.resize(2);
        // No file is written for the name 0, and the yearly updates below still succeed.
        data.HydroCurveV[0].CurveFile = "0";
        data.HydroCurveV[1].CurveFile = "flow.txt";
        log.Folder().Write("flow.txt", DayLines(2013, 366, 30));
    }
};

TEST(MonthlyUpdaterTest, MonthLoadsOfAreasAndRegions) {
    UpdaterCase c;
    // The yearly read must come first: the month loads are cut from the hourly loads it fills.
    ASSERT_EQ(YearlyUpdater().ReadAreaLoadFiles(2012, c.data), 0) << c.log.Console();
    MonthlyUpdater().PrepareMonthLoads(2, 2012, c.data);
    // February of a leap year: hours 744 to 1439 of the year, days 32 to 60.
    const LoadArea& a1 = c.data.LoadAreaV[0];
    EXPECT_EQ(a1.m_monthLoad[0], a1.m_hourlyLoad[744]);
    EXPECT_EQ(a1.m_monthLoad[29 * 24 - 1], a1.m_hourlyLoad[1439]);
    EXPECT_EQ(a1.m_monthLoad[0], 1031.0f);
    const Region& r = c.data.RegionV[0];
    // The region's load is the sum of its areas A1 and A2.
    EXPECT_EQ(r.m_monthLoad[0], 1031.0 + 2031.0);
    EXPECT_EQ(r.m_monthLoad[29 * 24 - 1], 1059.0 + 2059.0);
    EXPECT_EQ(r.m_monthNetLoad[5], r.m_monthLoad[5]);
    EXPECT_EQ(c.data.RegionV[1].m_monthLoad[0], 0.0);  // external: not summed
    EXPECT_EQ(c.data.LoadAreaV[2].m_hourlyLoad[100], 0.0f);  // and no load
}

TEST(MonthlyUpdaterTest, ServiceHoursOfTheMonth) {
    const CalendarDate first(2012, 5, 1), last(2012, 5, 31);
    struct Case {
        OleDateTime commission, retirement;
        // First hour in service and the hour after the last, counted from 0 at the start of the
        // month; {0, 0} when the month has no hour in service.
        std::pair<int, int> hours;
    };
    // Both end days count in full. Commissioned on 10 May: 9 x 24 = 216. Retired on 5 May: 5 x 24
    // = 120, the end of that day. An invalid retirement date means none, so the service runs to
    // the month's end, 31 x 24 = 744.
    const std::vector<Case> cases = {
        {OleDateTime(2012, 5, 10), OleDateTime(2030, 1, 1), {216, 744}},
        {OleDateTime(2000, 1, 1), OleDateTime(2012, 5, 5), {0, 120}},
        {OleDateTime(2012, 5, 31), OleDateTime(2012, 5, 31), {720, 744}},
        {OleDateTime(2000, 1, 1), OleDateTime(2012, 4, 30), {0, 0}},
        {OleDateTime(2012, 6, 1), OleDateTime(2030, 1, 1), {0, 0}},
        {OleDateTime(2000, 1, 1), OleDateTime::Invalid(), {0, 744}},
        // Dates count as whole days, whatever their time of day.
        {OleDateTime(2012, 5, 31, 12), OleDateTime(2030, 1, 1), {720, 744}},
        {OleDateTime(2000, 1, 1), OleDateTime(2012, 5, 5, 18), {0, 120}},
        {OleDateTime(2000, 1, 1), OleDateTime(2012, 4, 30, 23), {0, 0}},
    };
    for (const Case& k : cases) EXPECT_EQ(ComputeMonthServiceHours(first, last, k.commission, k.retirement), k.hours);
}

TEST(MonthlyUpdaterTest, UnitValuesOfTheMonth) {
    UpdaterCase c;
    c.data.m_year = 2012;
    MonthlyVariable vom;
    vom.Year = 2012;
    for (int m = 1; m <= 12; ++m) vom.MonthValue[m] = static_cast<float>(m);
    ThermalUnit thermal;
    thermal.m_monthlyVOM = {vom};
    thermal.m_monthlyFOM = {vom};
    thermal.m_startLimitPeriods = {{"M", 3}, {"W", 0}};
    thermal.m_startCounts = {4, 5};
    ASSERT_TRUE(thermal.CheckMonthlyVariables());
    c.data.TGenV.push_back(thermal);
    HourlyResourceUnit resource;
    resource.m_monthlyVOM = {vom};
    resource.m_monthlyFOM = {vom};
    // A capacity of 0.005 counts as not given and is replaced by shape peak times multiplier, 40 x
    // 2 = 80; the second resource's 0.01 is kept as it is.
    resource.Capacity = 0.005f;
    resource.DispatchMultiplier = 2.0f;
    resource.DispatchShapeIndex = 0;
    resource.CommissionDate = OleDateTime(2012, 2, 10);
    resource.RetirementDate = OleDateTime(2040, 1, 1);
    ASSERT_TRUE(resource.CheckMonthlyVariables());
    c.data.HourlyResourceV.push_back(resource);
    resource.Capacity = 0.01f;
    c.data.HourlyResourceV.push_back(resource);
    c.data.ShapeV[0].m_peak = 40.0f;
    Interface itf;
    InterfaceLimitRow max, min;
    max.m_year = 0;
    min.m_year = 0;
    for (int m = 0; m < 12; ++m) {
        // Indexed from 0, with January first. The interface takes on the limits divided by 100:
        // 500 becomes 5 and -300 becomes -3.
        max.m_values[m] = 500;
        min.m_values[m] = -300;
    }
    itf.m_monthlyMaxLimits = {max};
    itf.m_monthlyMinLimits = {min};
    int year = 2012;
    itf.SelectLimitYear(year);
    c.data.InterfaceV.push_back(itf);

    EXPECT_EQ(MonthlyUpdater().update(2, 2012, c.data), 0);
    EXPECT_EQ(c.data.TGenV[0].MonthlyVOM, 2.0f);
    EXPECT_EQ(c.data.TGenV[0].m_startCounts, (std::vector<std::int32_t>{0, 5}));
    EXPECT_EQ(c.data.HourlyResourceV[0].Capacity, 80.0f);
    EXPECT_EQ(c.data.HourlyResourceV[1].Capacity, 0.01f);
    EXPECT_EQ(c.data.HourlyResourceV[0].MonthlyVOM, 2.0f);
    EXPECT_EQ(c.data.HourlyResourceV[0].MonthServiceStartHour, 216);
    EXPECT_EQ(c.data.HourlyResourceV[0].MonthServiceEndHour, 29 * 24);
    EXPECT_FLOAT_EQ(c.data.InterfaceV[0].m_maxLimit, 5.0f);
    EXPECT_FLOAT_EQ(c.data.InterfaceV[0].m_minLimit, -3.0f);
}

// A CAES unit's fuel price is the clock's month of the clock's year, also when
// the month being prepared is another one (the look-ahead year's months).
TEST(MonthlyUpdaterTest, CAESFuelPriceFollowsTheClock) {
    UpdaterCase c;
    for (int year : {2012, 2013}) {
        Fuel fuel;
        fuel.FuelID = 1;
        fuel.Year = static_cast<std::int16_t>(year);
        // The price spells out its year and month: 1203 is March 2012.
        for (int m = 1; m <= 12; ++m) fuel.Price[m] = static_cast<float>((year - 2000) * 100 + m);
        c.data.FuelV.push_back(fuel);
    }
    MonthlyVariable vom;
    vom.Year = 2012;
    for (int m = 1; m <= 12; ++m) vom.MonthValue[m] = static_cast<float>(m);
    CAESUnit caes;
    caes.m_monthlyVOM = {vom};
    caes.m_monthlyFOM = {vom};
    caes.m_fuelFirstRecord = 0;
    caes.m_fuelLastRecord = 1;
    ASSERT_TRUE(caes.CheckMonthlyVariables());
    c.data.CAESV.push_back(caes);
    struct Case {
        int clockYear, clockMonth, month, year;
        float price;
    };
    const std::vector<Case> cases = {
        {2012, 1, 1, 2012, 1201.0f},   // the main loop: clock and month agree
        {2012, 1, 7, 2012, 1201.0f},   // a later month of the clock's year
        {2012, 3, 5, 2013, 1203.0f},   // a month of another year
        {2013, 6, 2, 2012, 1306.0f},
    };
    for (const Case& k : cases) {
        // Forgets the record found in the case before, so each case selects its year anew.
        c.data.CAESV[0].m_fuelCursor = -1;
        c.data.m_year = k.clockYear;
        c.data.m_month = k.clockMonth;
        ASSERT_EQ(MonthlyUpdater().update(k.month, k.year, c.data), 0);
        // Price and VOM follow different months: in the third case the clock stands at March 2012
        // and gives 1203, while May is prepared and gives a VOM of 5.
        EXPECT_EQ(c.data.CAESV[0].FuelPrice, k.price) << k.month << " " << k.year;
        EXPECT_EQ(c.data.CAESV[0].MonthlyVOM, static_cast<float>(k.month));
    }
}

TEST(YearlyUpdaterTest, ReadsTheYearAndMovesTheCursors) {
    UpdaterCase c;
    ThermalUnit unit;
    unit.GeneratorName = "Dual";
    // Switching is wanted but multi-fuel is on as well; the update turns switching off and logs
    // why. The second unit meets the same with bid data.
    unit.FuelSwitchEnabled = true;
    unit.HasMultiFuel = true;
    unit.m_startLimitPeriods = {{"Y", 0}, {"M", 0}};
    unit.m_startCounts = {3, 4};
    MonthlyVariable row;
    row.Year = 2010;
    unit.m_monthlyVOM = {row};
    unit.m_monthlyFOM = {row};
    ASSERT_TRUE(unit.CheckMonthlyVariables());
    c.data.TGenV.push_back(unit);
    unit.GeneratorName = "Bidder";
    unit.HasMultiFuel = false;
    unit.UseBid = true;
    c.data.TGenV.push_back(unit);
    c.data.TQControl.m_fuelSwitching = true;

    ASSERT_EQ(YearlyUpdater().update(2012, c.data), 0) << c.log.Console();
    EXPECT_NE(c.log.Console().find("Starting year 2012 ...\n"), std::string::npos);
    const std::string file = c.log.File();
    EXPECT_NE(file.find("Generator: Dual Has Multiple Fuel Assocaited, Fuel Switch is disabled!\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Generator:Bidder Use Bidding Data, Fuel Switch is disabled!\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Shape File  =" + c.log.Folder().File("wind.txt") + ",  Peak=375, Energy="), std::string::npos)
        << file;
    EXPECT_FALSE(c.data.TGenV[0].FuelSwitchEnabled);
    EXPECT_FALSE(c.data.TGenV[1].FuelSwitchEnabled);
    // The year's start clears the yearly count and leaves the monthly one.
    EXPECT_EQ(c.data.TGenV[0].m_startCounts, (std::vector<std::int32_t>{0, 4}));
    EXPECT_EQ(c.data.LoadAreaV[1].m_hourlyLoad[0], 2000.0f);
    EXPECT_EQ(c.data.ShapeV[0].m_values[0], 10.0);
    EXPECT_EQ(c.data.ShapeV[0].m_peak, 375.0f);

    // 2013: the curve file holds 366 days, more than the year needs.
    ASSERT_EQ(YearlyUpdater().update(2013, c.data), 0) << c.log.Console();
    EXPECT_EQ(c.data.LoadAreaV[1].m_hourlyLoad[0], 2500.0f);
    EXPECT_EQ(c.data.ShapeV[0].m_values[0], 20.0);
    EXPECT_EQ(c.data.HydroCurveV[1].m_hourlyValue[0], 30.0);
    // The largest value is that of day 365; day 366 of the file, 395, is not counted.
    EXPECT_EQ(c.data.HydroCurveV[1].LargestValue, 30.0f + 364);

    // With the look-ahead logic the shape summary line is left out; a
    // look-ahead preparation that fails (the monthly hydro allocation is not
    // built here) logs its line, and the yearly update still succeeds.
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    // Taken before the flag is set, so an unchanged count shows that the next update wrote no
    // summary.
    const int summaries = count(c.log.File(), "Shape File  =");
    c.data.TQControl.m_lookAheadLogic = true;
    EXPECT_EQ(YearlyUpdater().update(2013, c.data), 0);
    EXPECT_EQ(count(c.log.File(), "Shape File  ="), summaries);
    EXPECT_NE(c.log.Console().find("Error: HydroPSDispatchMonth is not available in this build. \n"), std::string::npos);
}

TEST(YearlyUpdaterTest, AFailedFileStopsTheYear) {
    UpdaterCase c;
    // Replaces the fixture's file by one of 300 days, too short for 2013.
    c.log.Folder().Write("A2_2013.dat", DayLines(2013, 300, 0));
    MonthlyVariable row;
    row.Year = 2013;
    ThermalUnit unit;
    // Two rows with the cursor on the first would let a row update show itself; the check at the
    // end finds the cursor unmoved.
    unit.m_monthlyVOM = {row, row};
    unit.m_monthlyFOM = {row};
    unit.m_vomRow = 0;
    c.data.TGenV.push_back(unit);
    c.data.m_year = 2013;
    // Takes the year from m_year and hands the failure of the file step back to the caller.
    EXPECT_EQ(c.data.UpdateAnnualData(), 1);
    EXPECT_NE(c.log.Console().find("Error: EOF encountered reading load file data: " + c.log.Folder().File("A2_2013.dat")),
              std::string::npos);
    EXPECT_EQ(c.data.TGenV[0].m_vomRow, 0);  // later steps not done
}

TEST(YearlyUpdaterTest, MonteCarloFactors) {
    LoadArea area;
    area.m_mcDraw = 1.0;
    area.m_mcVariation = 0.05f;
    // Distribution 1 is normal: a draw of 1 lies at the 84.1 percentile and gives the factor 1 +
    // 0.05 x 1.
    area.m_mcDistribution = 1;
    ApplyAreaLoadDraw(area);
    EXPECT_NEAR(area.m_mcPercentile, 84.1, 0.2);
    EXPECT_NEAR(area.m_mcLoadFactor, 1.05, 0.001);
    // Distribution 2 gives the variation times e to the draw, 0.05 x 2.718 = 0.136, without a 1
    // added.
    area.m_mcDistribution = 2;
    ApplyAreaLoadDraw(area);
    EXPECT_NEAR(area.m_mcLoadFactor, 0.05 * std::exp(1.0), 1e-6);
    // A number without a distribution of its own leaves the load as it is: percentile 50, factor
    // 1.
    area.m_mcDistribution = 7;
    ApplyAreaLoadDraw(area);
    EXPECT_EQ(area.m_mcPercentile, 50.0f);
    EXPECT_EQ(area.m_mcLoadFactor, 1.0);

    FuelGroupRecord group;
    group.m_mcDeviate = 0.5;
    group.MCVariation = 0.1f;
    // Distribution 0 is uniform from -1 to 1: 0.5 lies at (0.5 + 1) / 2 = 75 percent and gives the
    // factor 1 + 0.1 x 0.5 = 1.05.
    group.MCDistribution = 0;
    ApplyFuelGroupDraw(group);
    EXPECT_NEAR(group.m_priceMultiplier, 1.05, 1e-6);
    EXPECT_EQ(group.MCPercentile, 75.0f);

    // Correlated draws: a fuel group fully correlated with an area takes the
    // area's draw.
    {
        UpdaterCase k;
        TQControl& control = k.data.TQControl;
        control.m_monteCarlo = true;
        control.m_loadUncertaintyModel = 2;
        control.m_mcVariables[2] = true;
        control.m_mcVariables[3] = true;
        k.data.LoadAreaV[0].m_mcDistribution = 1;
        k.data.LoadAreaV[0].m_mcVariation = 0.05f;
        k.data.FuelGroupV.resize(1);
        k.data.FuelGroupV[0].MCDistribution = 1;
        k.data.FuelGroupV[0].MCVariation = 0.1f;
        MCCorrelation pair;
        pair.m_aTypeID = 1;
        pair.m_bTypeID = 2;
        pair.m_colValue = 1.5f;  // limited to 1
        k.data.MCCorrelationV = {pair};
        ASSERT_EQ(YearlyUpdater().update(2012, k.data), 0) << k.log.Console();
        const double z = k.data.LoadAreaV[0].m_mcDraw;
        EXPECT_NE(z, 0.0);
        EXPECT_DOUBLE_EQ(k.data.FuelGroupV[0].m_mcDeviate, z);
        EXPECT_NEAR(k.data.FuelGroupV[0].m_priceMultiplier, 1.0 + 0.1 * z, 1e-6);
        // The loads were filled with the factor already drawn: the file's 1000 of the first hour
        // comes out scaled.
        EXPECT_EQ(k.data.LoadAreaV[0].m_hourlyLoad[0], static_cast<float>(1000 * k.data.LoadAreaV[0].m_mcLoadFactor));
    }

    // The pattern model scales the pattern's months.
    UpdaterCase c;
    c.data.TQControl.m_monteCarlo = true;
    c.data.TQControl.m_loadUncertaintyModel = 1;
    // The trial's pattern is found by name among the area's patterns.
    c.data.m_trialLoadPattern = "High";
    LoadPattern high;
    high.m_patternName = "High";
    high.m_monthlyMultipliers.fill(1.0f);
    high.m_monthlyMultipliers[6] = 1.1f;
    c.data.LoadAreaV[0].m_loadPatterns = {high};
    ASSERT_EQ(YearlyUpdater().ReadAreaLoadFiles(2012, c.data), 0);
    const int july = (DayOfYear(2012, 7, 1) - 1) * 24;
    // 1 July is 182 days after 1 January; 1182 is multiplied in double precision by the float 1.1f
    // and only then rounded.
    EXPECT_FLOAT_EQ(c.data.LoadAreaV[0].m_hourlyLoad[july], static_cast<float>((1000 + 182) * double(1.1f)));
    // 30 June has multiplier 1 and keeps the file's 1181.
    EXPECT_EQ(c.data.LoadAreaV[0].m_hourlyLoad[july - 1], 1000.0f + 181);
}

}  // namespace
