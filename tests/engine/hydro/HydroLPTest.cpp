/*
 * Checks the daily price-driven re-dispatch of hydro output by linear programming, directly and
 * through the step that applies it to a day's units. In the direct solves HOLAXA first opens the
 * solver context held in TQData, then HydroReDispatchByPrice moves output between 24 hours inside
 * a band around the original dispatch, keeping the day's total. State persists in TQData between
 * calls: the solver count, the control mode and the last model built. The tests read that state,
 * the captured log and the returned code to tell a solve from a refusal.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "engine/core/TQData.h"
#include "engine/hydro/HydroLP.h"
#include "engine/lp/XALP.h"

namespace {

// Per-unit dispatch and prices for 24 hours; the flat 0.5 adds up to 12.0, the total a solve has
// to keep. Calls write the adjusted dispatch and clamp the prices in place, so most cases start
// from a new Day.
struct Day {
    // Parentheses matter here: braces would make a vector of the two values 24 and 0.5.
    std::vector<float> org = std::vector<float>(24, 0.5f);
    std::vector<float> adj = std::vector<float>(24, 0.0f);
    std::vector<float> price = std::vector<float>(24, 30.0f);
};

}  // namespace

TEST(HydroLP, WrongSizesAreRefusedInArgumentOrder) {
    TQData data;
    ASSERT_EQ(HydroLP::HOLAXA(data), 0);
    LogCapture log;
    // One hour short and one hour long, so that a check for too few values alone would not pass.
    // Only one vector is wrong in each Day, which ties the refusal to that argument.
    for (std::size_t n : {23u, 25u}) {
        Day d;
        d.org.resize(n, 0.5f);
        EXPECT_EQ(HydroLP::HydroReDispatchByPrice(data, d.org, d.adj, d.price, 0.5f, 0.5f, 1, 1, 0.2f, 1.0f), 1);
        Day a;
        a.adj.resize(n);
        EXPECT_EQ(HydroLP::HydroReDispatchByPrice(data, a.org, a.adj, a.price, 0.5f, 0.5f, 1, 1, 0.2f, 1.0f), 1);
        Day p;
        p.price.resize(n, 1.0f);
        EXPECT_EQ(HydroLP::HydroReDispatchByPrice(data, p.org, p.adj, p.price, 0.5f, 0.5f, 1, 1, 0.2f, 1.0f), 1);
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("OrgDispatch size is not valid in HydroReDispatchByPrice() function."), std::string::npos);
    EXPECT_NE(text.find("AdjDispatch size is not valid in HydroReDispatchByPrice() function."), std::string::npos);
    EXPECT_NE(text.find("Price size is not valid in HydroReDispatchByPrice() function."), std::string::npos);
}

TEST(HydroLP, PricesAreClampedAndTheDayMovesToTheDearHours) {
    TQData data;
    data.TQControl.m_xaDebugLevel = 1;
    ASSERT_EQ(HydroLP::HOLAXA(data), 0);
    LogCapture log;
    Day d;
    // Two price levels make the optimum plain: the cheap half of the day falls to the band's floor
    // and the dear half takes the rest. The two prices set next lie outside 1 to 200 and are
    // clamped in the caller's vector.
    for (int h = 0; h < 24; ++h) d.price[std::size_t(h)] = h < 12 ? 20.0f : 40.0f;
    d.price[0] = 0.5f;
    d.price[23] = 350.0f;
    ASSERT_EQ(HydroLP::HydroReDispatchByPrice(data, d.org, d.adj, d.price, 0.5f, 0.5f, 1, 1, 0.2f, 1.0f), 0);
    EXPECT_FLOAT_EQ(d.price[0], 1.0f);
    EXPECT_FLOAT_EQ(d.price[23], 200.0f);
    // Band of half-width (1.0 - 0.2) x 0.5 = 0.4 around 0.5: [0.2, 0.9].
    double late = 0;
    // The unclipped band would be 0.1 to 0.9; the minimum of 0.2 raises its floor.
    for (int h = 0; h < 12; ++h) EXPECT_NEAR(d.adj[std::size_t(h)], 0.2, 1e-6) << h;
    for (int h = 12; h < 24; ++h) {
        EXPECT_GE(d.adj[std::size_t(h)], 0.2f - 1e-6f);
        EXPECT_LE(d.adj[std::size_t(h)], 0.9f + 1e-6f);
        late += d.adj[std::size_t(h)];
    }
    // The day's 12.0 less 12 cheap hours at 0.2 (2.4) leaves 9.6. That averages 0.8 an hour, below
    // the 0.9 ceiling, so single late hours are only checked against the band.
    EXPECT_NEAR(late, 9.6, 1e-4);
    EXPECT_EQ(data.m_hydroSolverCount, 1);
    EXPECT_NE(log.Text().find("\tHydroXALP SOLVER NUMBER =1"), std::string::npos);
}

TEST(HydroLP, EnergyAtTheCapacityIsSolvedAndAboveItRefusedWithoutASolve) {
    TQData data;
    ASSERT_EQ(HydroLP::HOLAXA(data), 0);
    Day d;
    d.org.assign(24, 1.0f);
    ASSERT_EQ(HydroLP::HydroReDispatchByPrice(data, d.org, d.adj, d.price, 0.5f, 1.0f, 1, 1, 0.2f, 1.0f), 0);
    // A total of 24.0 over 24 hours with a maximum of 1.0 leaves one solution, every hour at the
    // maximum.
    for (float v : d.adj) EXPECT_NEAR(v, 1.0f, 1e-6);
    // The total becomes 24.01, above the 24.0 the unit can give. Code 2 marks this refusal, the
    // original dispatch is handed back unchanged, and the solver count stays at 1.
    d.org[5] = 1.01f;
    EXPECT_EQ(HydroLP::HydroReDispatchByPrice(data, d.org, d.adj, d.price, 0.5f, 1.0f, 1, 1, 0.2f, 1.0f), 2);
    EXPECT_EQ(d.adj, d.org);
    EXPECT_EQ(data.m_hydroSolverCount, 1);
}

TEST(HydroLP, TriangleModeWithEqualPricesFallsBackForGoodWithTwiceTheBand) {
    TQData data;
    data.TQControl.m_pValueControlMode = 2;
    ASSERT_EQ(HydroLP::HOLAXA(data), 0);
    Day d;
    d.price.assign(24, 30.0f);
    d.price[23] = 31.0f;  // not wider than 1 around the middle
    // Band half-width 2 x (1.0 - 0.2) x 0.1 = 0.16: the last hour may reach 0.66.
    ASSERT_EQ(HydroLP::HydroReDispatchByPrice(data, d.org, d.adj, d.price, 0.1f, 0.5f, 1, 1, 0.2f, 1.0f), 0);
    // The fallback is written into the shared control data, so it also holds for later calls.
    EXPECT_EQ(data.TQControl.m_pValueControlMode, 1);
    // The one dearer hour rises by the full half-width, 0.5 + 0.16, and the other 23 hours
    // together give up that 0.16.
    EXPECT_NEAR(d.adj[23], 0.66f, 1e-5);
    EXPECT_NEAR(std::accumulate(d.adj.begin(), d.adj.end(), 0.0), 12.0, 1e-4);
    // The next call is plain mode 1: half-width 0.08.
    Day e;
    e.price = d.price;
    ASSERT_EQ(HydroLP::HydroReDispatchByPrice(data, e.org, e.adj, e.price, 0.1f, 0.5f, 1, 1, 0.2f, 1.0f), 0);
    EXPECT_NEAR(e.adj[23], 0.58f, 1e-5);
}

// The value of the item (row, column) of the last model handed to the solver.
double ItemValue(const XALP& lp, const std::string& row, const std::string& column) {
    // Entry i of the coefficient list belongs to the i-th fixed-width, null-terminated slot of
    // each name list. The size test stops the scan before a row name slot that is not wholly
    // there.
    for (std::size_t i = 0; i < lp.CoeffList.size() && (i + 1) * kXANameWidth <= lp.RowNameList.size(); ++i) {
        if (std::string(&lp.RowNameList[i * kXANameWidth]) == row &&
            std::string(&lp.ColNameList[i * kXANameWidth]) == column) {
            return lp.CoeffList[i];
        }
    }
    // A missing item fails the test here, so the -1 returned is not mistaken for a model value.
    ADD_FAILURE() << "no item " << row << ", " << column;
    return -1.0;
}

// A band narrower than 1e-6 (in double precision) at Gmax is widened down to
// Gmin. Hour 0's band [1e-6f, 2e-6f] is exactly 1e-6f wide, which is below
// 1e-6; the other hours' bands [0, 2e-6f] keep their bounds.
TEST(HydroLP, ABandNarrowerThanTheToleranceAtGmaxIsWidenedToGmin) {
    TQData data;
    ASSERT_EQ(HydroLP::HOLAXA(data), 0);
    Day d;
    // With limits 0 and 2e-6 and a P value of 0.5 the half-width is 1e-6. Hour 0, centred on 2e-6,
    // is cut at the maximum to 1e-6 to 2e-6, while the others, centred on 1e-6, span 0 to 2e-6.
    d.org.assign(24, 1e-6f);
    d.org[0] = 2e-6f;
    const float gmax = 2e-6f;
    HydroLP::HydroReDispatchByPrice(data, d.org, d.adj, d.price, 0.5f, 1e-6f, 1, 1, 0.0f, gmax);
    // The model stays in TQData after the call, and the checks look at it rather than at the
    // result of the solve.
    const XALP& lp = *data.HydroXALP;
    EXPECT_EQ(ItemValue(lp, "Disp0", "MIN"), 0.0);
    // The bound is compared exactly, so the expected value is the float widened to double; the
    // literal 2e-6 in double differs from it.
    EXPECT_EQ(ItemValue(lp, "Disp0", "MAX"), double(gmax));
    EXPECT_EQ(ItemValue(lp, "Disp1", "MIN"), 0.0);
    EXPECT_EQ(ItemValue(lp, "Disp1", "MAX"), double(gmax));
    // Column bounds are items with the reserved name as the row.
    EXPECT_EQ(ItemValue(lp, "MAX", "Disp0"), double(gmax));
}

// A context that was never opened fails when the unit's model is opened.
TEST(HydroLP, AnUnopenedContextFailsOpeningTheModel) {
    TQData data;
    LogCapture log;
    Day d;
    EXPECT_EQ(HydroLP::HydroReDispatchByPrice(data, d.org, d.adj, d.price, 0.5f, 0.5f, 1, 1, 0.2f, 1.0f), 1);
    EXPECT_NE(log.Text().find("XA encountered error at CallXARCCI()."), std::string::npos);
    EXPECT_EQ(data.m_hydroSolverCount, 0);
}

TEST(HydroLP, ListingNeedsAnExistingFolder) {
    TQData data;
    data.TQControl.m_xaDebugLevel = 4;
    data.TQControl.m_xaDebugFolder = "/nonexistent/hydro/listing";
    data.m_year = 2026;
    data.m_month = 3;
    data.m_day = 4;
    // The listing date equals the data's current day, so this call tries to write a listing.
    // Opening the context still succeeds with the bad folder; the failure appears in the
    // re-dispatch.
    data.TQControl.m_xaDebugFromDate = CalendarDate{2026, 3, 4};
    ASSERT_EQ(HydroLP::HOLAXA(data), 0);
    LogCapture log;
    Day d;
    EXPECT_EQ(HydroLP::HydroReDispatchByPrice(data, d.org, d.adj, d.price, 0.5f, 0.5f, 1, 1, 0.2f, 1.0f), 1);
    EXPECT_NE(log.Text().find("HOLAXA()-XACLP-99"), std::string::npos);
}

namespace {

// An in-service unit of area 0 with limits of 20 and 100 MW, which are 0.2 and 1.0 per unit on the
// test's base of 100 MVA. Only the P value differs between units.
HydroUnit RedispatchUnit(float pValue) {
    HydroUnit u;
    u.InService = true;
    u.LoadAreaIndex = 0;
    u.RampUpRate = u.RampDownRate = 100;
    // One year's row with the same value in all months, so the result does not depend on the month
    // picked.
    auto row = [](float v) {
        MonthlyVariable m;
        m.Year = 2026;
        m.MonthValue.fill(v);
        return std::vector<MonthlyVariable>{m};
    };
    u.m_monthlyMinCap = row(20);
    u.m_monthlyMaxCap = row(100);
    u.m_monthlyPValue = row(pValue);
    u.m_monthlyRow = {0, 0, 0, 0, 0, 0, 0, 0};
    return u;
}

}  // namespace

TEST(HydroReDispatchDay, EnergyIsKeptAndTheAreaLoadTakesTheChange) {
    TQData data;
    data.TQControl.m_baseMVA = 100;
    data.TQControl.m_startDate = CalendarDate{2026, 4, 1};
    data.m_year = 2026;
    data.m_month = 4;
    data.m_day = 2;
    data.LoadAreaV.resize(1);
    // The area shape holds a whole month by hour, 31 x 24 = 744 slots; 2 April begins at slot 24.
    data.LoadAreaV[0].m_monthLoad.assign(744, 500.0f);
    data.HydroGenV = {RedispatchUnit(0.5f), RedispatchUnit(0.0f)};
    data.m_loopState.m_hydro.resize(2);
    for (HydroLoopState& s : data.m_loopState.m_hydro) {
        s.m_hourOutput.fill(0.5f);
        s.m_lastHourOutput = 0.5f;
        for (int h = 0; h < 24; ++h) s.m_hourPrice[std::size_t(h)] = h < 12 ? 20.0f : 40.0f;
    }
    ASSERT_EQ(HydroLP::HOLAXA(data), 0);
    ASSERT_EQ(ReDispatchHydroByPrice(data, 2, 4), 0);
    const auto& moved = data.m_loopState.m_hydro[0].m_hourOutput;
    EXPECT_NEAR(std::accumulate(moved.begin(), moved.end(), 0.0), 12.0, 1e-4);
    // The first hour drops from 0.5 to 0.2, and 0.3 x 100 MVA is the 30 MW that returns to the
    // area load below.
    EXPECT_NEAR(moved[0], 0.2f, 1e-6);
    // The area load of the day's first hour (hour 24 of the month) carries 30 MW more.
    EXPECT_NEAR(data.LoadAreaV[0].m_monthLoad[24], 530.0f, 1e-3);
    // Slot 0 belongs to 1 April and must stay untouched.
    EXPECT_NEAR(data.LoadAreaV[0].m_monthLoad[0], 500.0f, 1e-6);
    for (float v : data.m_loopState.m_hydro[1].m_hourOutput) EXPECT_FLOAT_EQ(v, 0.5f);  // P value 0
    // A single solve for two units shows that the one with P value 0 was skipped.
    EXPECT_EQ(data.m_hydroSolverCount, 1);
}

TEST(HydroLP, TheListedDayWritesNumberedListingsIntoItsFolder) {
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("hydro_listing_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TQData data;
    data.TQControl.m_xaDebugLevel = 4;
    data.TQControl.m_xaDebugFolder = folder.string();
    data.TQControl.m_xaDebugFromDate = CalendarDate{2026, 3, 4};
    data.m_year = 2026;
    data.m_month = 3;
    data.m_day = 4;
    ASSERT_EQ(HydroLP::HOLAXA(data), 0);
    {
        LogCapture log;
        for (int k = 0; k < 2; ++k) {
            Day d;
            EXPECT_EQ(HydroLP::HydroReDispatchByPrice(data, d.org, d.adj, d.price, 0.5f, 0.5f, 1, 1, 0.2f, 1.0f), 0);
        }
        data.m_day = 5;  // a later day: the listing stays on
        Day d;
        EXPECT_EQ(HydroLP::HydroReDispatchByPrice(data, d.org, d.adj, d.price, 0.5f, 0.5f, 1, 1, 0.2f, 1.0f), 0);
    }
    int listings = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Counts files by prefix and leaves out those ending in .log, so only the listings
        // themselves are counted.
        listings += name.rfind("hydro_xa_", 0) == 0 && entry.path().extension() != ".log" ? 1 : 0;
    }
    std::filesystem::remove_all(folder);
    EXPECT_EQ(listings, 3);  // one per solve from the listed day on, none overwritten
    EXPECT_EQ(data.m_hydroSolverCount, 3);
}
