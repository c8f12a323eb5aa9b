// The maintenance scheduler, worked from its rules: the placement against a
// pseudo load, and the scheduler on a built case with load files.
#include "app/core/units/MaintenanceScheduler.h"
#include "app/core/units/UnitRows.h"
#include "app/units/UnitsFixture.h"

#include <cstdio>
#include <fstream>

namespace {

using namespace tq::app;

// An EEI load file: `mw(day)` in every hour of the day.
std::string LoadFile(int year, const std::function<int(int)>& mw) {
    std::string text;
    // The full leap year rule picks the day count; 2011 gives 365 days and so 730 lines.
    const int days = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 366 : 365;
    for (int day = 1; day <= days; ++day) {
        char field[8];
        // A width of five gives the fixed columns of the format; twelve such fields fill the 60
        // characters after the prefix.
        std::snprintf(field, sizeof field, "%5d", mw(day));
        std::string values;
        for (int k = 0; k < 12; ++k) values += field;
        for (int half = 1; half <= 2; ++half) text += "010111" + std::to_string(half) + std::string(13, ' ') + values + "\r\n";
    }
    return text;
}

// Builds the curves in memory, so that the placement can be tested without files or a database.
// The pseudo load starts equal to the load and the modified capacity equal to the full 1000; a
// placement raises the first and lowers the second.
MaintenanceCurves Flat(int year, const std::function<int(int)>& mw) {
    MaintenanceCurves c;
    c.year = year;
    const int days = year % 4 == 0 ? 366 : 365;
    c.hours = 24 * days;
    // Hours count from 1, so (h - 1) / 24 + 1 gives the day: hour 24 is still day 1 and hour 25
    // begins day 2.
    for (int h = 1; h <= c.hours; ++h) c.load.push_back(static_cast<float>(mw((h - 1) / 24 + 1)));
    c.pseudo = c.load;
    c.capacity = 1000;
    c.modified.assign(static_cast<std::size_t>(c.hours), 1000.0f);
    return c;
}

// The dates a and b bound the window. The unit is in service from 1950 to 2050, so commission and
// retirement do not matter unless a test changes them.
MaintenanceRequest Request(long long id, int duration, float cap, OleDateTime a, OleDateTime b) {
    return {id, 0, duration, cap, a, b, OleDateTime(1950, 1, 1), OleDateTime(2050, 12, 31)};
}

// Days 50 to 59 are 19 to 28 February, ten days at half the load: room for exactly two jobs of
// five days.
const auto kDip = [](int day) { return day >= 50 && day <= 59 ? 50 : 100; };

TEST(PlaceMaintenance, LargestFirstAtTheLowestLoad) {
    MaintenanceCurves c = Flat(2011, kDip);
    const auto placed = PlaceMaintenance(
        c, {Request(1, 5, 100, OleDateTime(2011, 2, 1), OleDateTime(2011, 3, 31)),
            Request(2, 5, 200, OleDateTime(2011, 2, 1), OleDateTime(2011, 3, 31))});
    ASSERT_EQ(placed.size(), 2u);
    // Request 2 is second in the list but has the larger capacity, so it is placed first and takes
    // the start of the dip.
    EXPECT_EQ(placed[0].genMaintId, 2);
    EXPECT_EQ(placed[0].start, OleDateTime(2011, 2, 19));
    EXPECT_EQ(placed[0].end, OleDateTime(2011, 2, 23));
    EXPECT_EQ(placed[1].genMaintId, 1);
    // The first placement raised days 50 to 54 to 250, which leaves the five days from 24 February
    // as the lowest.
    EXPECT_EQ(placed[1].start, OleDateTime(2011, 2, 24));
    EXPECT_EQ(placed[1].end, OleDateTime(2011, 2, 28));
    // Index 24 * 49 is the first hour of day 50: load 50 plus the 200 taken out. Below, 24 * 54 is
    // the first hour of day 55, where 1000 less 100 remains.
    EXPECT_FLOAT_EQ(c.pseudo[24 * 49], 250.0f);
    EXPECT_FLOAT_EQ(c.modified[24 * 54], 900.0f);
}

// Every request taken up is counted ("k out of n"), placed or not; only a
// placed one is shown with the hours it takes.
TEST(PlaceMaintenance, EveryRequestIsCountedPlacedOrNot) {
    MaintenanceCurves c = Flat(2011, kDip);
    std::vector<std::pair<int, int>> taken, shown;
    const auto placed = PlaceMaintenance(
        c,
        {Request(1, 5, 100, OleDateTime(2011, 2, 1), OleDateTime(2011, 3, 31)),
         Request(2, 10, 100, OleDateTime(2011, 6, 1), OleDateTime(2011, 6, 5)),  // window too short, taken first
         Request(3, 5, 200, OleDateTime(2011, 2, 1), OleDateTime(2011, 3, 31))},
        [&](int k, int n, int first, int last) {
            shown.emplace_back(k, n);
            // The first and last hour are both included, so five days span 120 hours.
            EXPECT_EQ(last - first + 1, 5 * 24);
        },
        [&](int k, int n) { taken.emplace_back(k, n); });
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(taken, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    // The request that did not fit still used number 1, so the first one shown is number 2 of 3.
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{2, 3}, {3, 3}}));
}

TEST(PlaceMaintenance, RefusalsAndEdges) {
    struct Case {
        const char* what;
        MaintenanceRequest request;
        std::optional<std::pair<OleDateTime, OleDateTime>> dates;
    };
    MaintenanceRequest commissioned = Request(1, 5, 100, OleDateTime(2011, 2, 1), OleDateTime(2011, 3, 31));
    // The search would choose this very day. A start on the commission date is refused; the
    // request is not moved to a later day.
    commissioned.commission = OleDateTime(2011, 2, 19);
    MaintenanceRequest retired = commissioned;
    // The copy brings the changed commission date along, so it is put back and retirement is left
    // as the one limit. The 22nd is a day before the job would end.
    retired.commission = OleDateTime(1950, 1, 1);
    retired.retirement = OleDateTime(2011, 2, 22);
    // Duration 0 is not refused: it is dated 1 January of the year, outside its own window. In the
    // case pulled back, five days from the 19th would end on the 23rd, so the start moves to the
    // 17th to end with the window on the 21st.
    const Case cases[] = {
        {"window shorter than duration", Request(1, 10, 100, OleDateTime(2011, 3, 1), OleDateTime(2011, 3, 5)),
         std::nullopt},
        {"start on the commission date", commissioned, std::nullopt},
        {"end after retirement", retired, std::nullopt},
        {"duration 0", Request(1, 0, 100, OleDateTime(2011, 3, 1), OleDateTime(2011, 3, 5)),
         std::pair{OleDateTime(2011, 1, 1), OleDateTime(2011, 1, 1)}},
        {"pulled back to the window's end", Request(1, 5, 100, OleDateTime(2011, 2, 1), OleDateTime(2011, 2, 21)),
         std::pair{OleDateTime(2011, 2, 17), OleDateTime(2011, 2, 21)}},
        {"one day by the search", Request(1, 1, 100, OleDateTime(2011, 2, 1), OleDateTime(2011, 3, 31)),
         std::pair{OleDateTime(2011, 2, 19), OleDateTime(2011, 2, 19)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Placing changes the curves, so each case gets new ones.
        MaintenanceCurves curves = Flat(2011, kDip);
        const auto placed = PlaceMaintenance(curves, {c.request});
        if (!c.dates) {
            EXPECT_TRUE(placed.empty());
            EXPECT_EQ(curves.pseudo, curves.load);
            continue;
        }
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].start, c.dates->first);
        EXPECT_EQ(placed[0].end, c.dates->second);
    }
    // The year's end: the window ends on 31 December and the lowest load
    // lies in its last days; the 24-hour sums wrap to the year's start.
    MaintenanceCurves end = Flat(2011, [](int day) { return day >= 363 ? 10 : 100; });
    const auto placed = PlaceMaintenance(end, {Request(1, 5, 100, OleDateTime(2011, 12, 1), OleDateTime(2011, 12, 31))});
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].end, OleDateTime(2011, 12, 31));
    EXPECT_EQ(placed[0].start, OleDateTime(2011, 12, 27));
}

// Each 24-hour average is the mean of its own 24 hours: days of equal load
// tie wherever they lie, and the earliest wins, even after a far larger hour
// has passed through the candidates.
TEST(PlaceMaintenance, EqualDaysTieWhateverCameBefore) {
    for (const float base : {0.1f, 0.01f, 12.34f}) {
        SCOPED_TRACE(base);
        MaintenanceCurves c = Flat(2011, [](int) { return 0; });
        std::fill(c.pseudo.begin(), c.pseudo.end(), base);
        // A running sum that added this hour and later took it off again would be left with a
        // rounding error, since the small base values vanish beside it. Days after it would then
        // no longer tie with 1 January.
        c.pseudo[30] = 1.234e10f;  // hour 7 of 2 January
        const auto placed =
            PlaceMaintenance(c, {Request(1, 1, 1, OleDateTime(2011, 1, 1), OleDateTime(2011, 1, 31))});
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].start, OleDateTime(2011, 1, 1));
        EXPECT_FLOAT_EQ(c.pseudo[0], base + 1);
    }
}

class SchedulerCase : public tq::test::UnitsCase {
protected:
    void SetUp() override {
        UnitsCase::SetUp();
        Db().Execute("UPDATE SimulationControl SET Value = '1/1/2011' WHERE ParameterID = 11");
        // NORTH: areas A1 and A2 moved into it; one file each for 2011.
        Db().Execute("UPDATE LoadArea SET RegionID = 1 WHERE LoadAreaID = 2");
        Db().Execute("DELETE FROM LoadAreaLoad");
        Write("a1.dat", LoadFile(2011, kDip));
        Write("a2.dat", LoadFile(2011, [](int) { return 0; }));
        Db().Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (1, 2011, 'a1.dat'), "
                     "(2, 2011, 'a2.dat'), (1, 2012, 'a1.dat'), (2, 2012, 'a1.dat')");
        for (const auto& [name, cap, id] : {std::tuple{"Big", 200, 1}, std::tuple{"Small", 100, 2}}) {
            const auto made = AddUnit(Db(), m_prompt, {name, std::to_string(id), 101, 1});
            // Sets 200 and 100, which add up to the region's capacity of 300 checked below.
            Db().Execute("UPDATE Generator SET PSSEMaxCap = ?1 WHERE GeneratorKey = ?2", {cap, made->key});
            Db().Execute("INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, Duration, MaintStart, "
                         "MaintEnd, DeratedCap, ScheduleOption) VALUES (?1, 1, ?2, '2011-02-01', '2011-03-31', 5, "
                         "'2011-01-01', '2011-01-01', 0, 'TQ')",
                         {id, made->key});
        }
    }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a scheduler reads it. Binary mode keeps the line ends as given.
        std::ofstream(m_case->Folder() + "/" + name, std::ios::binary) << text;
    }
    std::string Dates(long long id) {
        return Text("SELECT substr(MaintStart, 1, 10) || ' ' || substr(MaintEnd, 1, 10) FROM GenMaint WHERE ID = ?1",
                    {id});
    }
};

TEST_F(SchedulerCase, SchedulesTheRegionsRequestsAndCancelRestoresThem) {
    {
        MaintenanceScheduler s(Db(), m_prompt, m_case->Folder());
        ASSERT_EQ(s.Regions().size(), 3u);
        EXPECT_EQ(s.Regions().back().second, "EXT");
        EXPECT_EQ(s.Years(), std::vector<int>{2011});  // 2012: the two areas share one file
        ASSERT_TRUE(s.ScheduleEnabled());
        EXPECT_FLOAT_EQ(s.Curves().capacity, 300.0f);
        s.Schedule();
        // The command goes off once it has run; the new dates are already in the table, inside the
        // open transaction.
        EXPECT_FALSE(s.ScheduleEnabled());
        EXPECT_EQ(Dates(1), "2011-02-19 2011-02-23");
        EXPECT_EQ(Dates(2), "2011-02-24 2011-02-28");
        // Cancel asks first. No returns false and keeps the scheduler open; Yes rolls back to the
        // stored dates.
        m_prompt.QueueAnswer(MsgResult::No);
        EXPECT_FALSE(s.Cancel());
        m_prompt.QueueAnswer(MsgResult::Yes);
        EXPECT_TRUE(s.Cancel());
    }
    EXPECT_EQ(Dates(1), "2011-01-01 2011-01-01");
    {
        // A second scheduler repeats the run from the restored rows, and Ok commits it.
        MaintenanceScheduler s(Db(), m_prompt, m_case->Folder());
        s.Schedule();
        s.Ok();
    }
    EXPECT_EQ(Dates(2), "2011-02-24 2011-02-28");
    EXPECT_EQ(Db().TransDepth(), 0);
}

// The year list holds the usable years in ascending order, whatever order
// their rows were stored in; the first is chosen.
TEST_F(SchedulerCase, YearsComeInAscendingOrder) {
    Db().Execute("DELETE FROM LoadAreaLoad");
    // In these rows the two areas have different files in all three years, so none is dropped.
    // 2012 is listed although the files have the 365 days of 2011.
    Db().Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (1, 2013, 'a1.dat'), "
                 "(2, 2013, 'a2.dat'), (1, 2011, 'a1.dat'), (2, 2011, 'a2.dat'), (2, 2012, 'a2.dat'), "
                 "(1, 2012, 'a1.dat')");
    MaintenanceScheduler s(Db(), m_prompt, m_case->Folder());
    EXPECT_EQ(s.Years(), (std::vector<int>{2011, 2012, 2013}));
}

TEST_F(SchedulerCase, UserMaintenanceAndFaults) {
    // A USER row fully derated leaves P and M; one not derated counts.
    Db().Execute("INSERT INTO GenMaint (ID, GeneratorKey, MaintStart, MaintEnd, DeratedCap, ScheduleOption) VALUES "
                 "(7, 1, '2011-06-01', '2011-06-02', 200, 'USER'), (8, 2, '2011-07-01', '2011-07-01', 0, 'USER')");
    MaintenanceScheduler s(Db(), m_prompt, m_case->Folder());
    const MaintenanceCurves& c = s.Curves();
    // 151 days come before 1 June, and 181 before 1 July. The first row keeps all 200 of its unit
    // running and changes nothing; the second takes the unit of 100 out, so the capacity falls
    // from 300 to 200.
    EXPECT_FLOAT_EQ(c.pseudo[24 * 151], c.load[24 * 151]);
    EXPECT_FLOAT_EQ(c.pseudo[24 * 181], c.load[24 * 181] + 100.0f);
    EXPECT_FLOAT_EQ(c.modified[24 * 181], 200.0f);
    // A short file is named; scheduling stays off.
    const std::string full = LoadFile(2011, [](int) { return 0; });
    Write("a2.dat", full.substr(0, full.find('\n', 1000) + 1));
    m_prompt.ClearShown();
    EXPECT_FALSE(s.LoadYear(2011));
    EXPECT_NE(m_prompt.Messages().back().find("a2.dat has"), std::string::npos) << m_prompt.Messages().back();
    // Cuts inside a line: twelve lines take 984 bytes and 16 characters of the next remain, so the
    // message names a line instead of the count.
    Write("a2.dat", full.substr(0, 1000));
    EXPECT_FALSE(s.LoadYear(2011));
    EXPECT_NE(m_prompt.Messages().back().find("a2.dat line"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_FALSE(s.ScheduleEnabled());
    std::remove((m_case->Folder() + "/a2.dat").c_str());
    EXPECT_FALSE(s.LoadYear(2011));
    EXPECT_NE(m_prompt.Messages().back().find("a2.dat not found!"), std::string::npos);
}

TEST_F(SchedulerCase, NoRegionLeavesOnlyCancel) {
    // The scheduler loads in its constructor, so the message is there before a method is called.
    Db().Execute("DELETE FROM Region");
    MaintenanceScheduler s(Db(), m_prompt, m_case->Folder());
    EXPECT_EQ(m_prompt.Messages().back(), "Please define regions first!");
    EXPECT_FALSE(s.OkEnabled());
    EXPECT_FALSE(s.ScheduleEnabled());
}

}  // namespace
