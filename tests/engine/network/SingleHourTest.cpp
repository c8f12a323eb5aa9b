/*
 * Exercises the power flow of one stored hour, the post-contingency run on such an hour, the
 * removal of losses from area loads, and the date and hour windows of branches. FourBusHour fills
 * a network and returns the stored hour that matches it; RunSingleHourPF and RunPostCont take the
 * pair, and a test may adjust either in between. Results are checked in the network or flow
 * object, in the captured log and at fixed byte offsets of binary files in a temporary case
 * folder. Callbacks passed to the runs reveal when the clock is set and when the stored hour is
 * read.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "NetworkTestUtil.h"
#include "common/OleDateTime.h"
#include "engine/elements/PostContingencyEvent.h"
#include "engine/network/BranchAvailability.h"
#include "engine/network/SingleHour.h"

using namespace nettest;

namespace {

// The four-bus network with R 0.01, a thermal unit of 250 MW at bus 1 that
// produced 200 MW in the stored hour, loads 50 / 150 MW at buses 2 / 4.
StoredHour FourBusHour(NetworkData& net, const std::string& folder) {
    FourBus(net);
    for (Branch& br : net.m_branches) br.R = 0.01f;
    net.m_params.m_caseFolder = folder;
    AddUnit(net, 1, 250.0f);
    net.m_units[0].InitialDispatch = 200.0f;
    net.m_units[0].m_unitId = "1 ";
    // The topology is built last because islands and swing buses are derived from the buses,
    // branches and units added above.
    net.m_sysTopo.Initialize(net);
    StoredHour hour;
    // Generation and bus loads are per unit on a base of 100 MVA: 2.0 is the unit's 200 MW, and
    // the loads 0.5 + 1.5 balance it. The unit vectors run parallel to m_units.
    hour.m_generation = {2.0f};
    hour.m_committed = {1};
    hour.m_marginal = {1};
    hour.m_busLoad = {0.0f, 0.5f, 0.0f, 1.5f};
    hour.m_systemValues.assign(12, 0.0f);
    // Value k is 10 k, so a number read back from a result file tells which of the twelve it came
    // from: 60 is the sixth.
    for (int k = 1; k <= 12; ++k) hour.m_systemValues[static_cast<size_t>(k - 1)] = static_cast<float>(k * 10);
    hour.m_loadOfHour = 200.0;
    return hour;
}

// Offset plus four must lie within the string, so the tests assert the file size before they read.
float FloatAt(const std::string& bytes, size_t offset) {
    float v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}
// Copies the bytes instead of casting the pointer, because the records are packed: the overload
// count, for one, starts at byte 553, which is not aligned for an int.
std::int32_t IntAt(const std::string& bytes, size_t offset) {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}
// Same copy for eight bytes; the first double read this way starts at byte 260, not a multiple of
// eight.
double DoubleAt(const std::string& bytes, size_t offset) {
    double v;
    std::memcpy(&v, bytes.data() + offset, 8);
    return v;
}

}  // namespace

TEST(SingleHourPF, FlowsAnglesLossesAndTheirFiles) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    const StoredHour hour = FourBusHour(net, dir.Path());
    SingleHourFlow flow;
    ASSERT_EQ(RunSingleHourPF(net, hour, flow), 0);
    // The per-unit flows balance at the buses: bus 1 sends 1.125 + 0.875 = 2.0, bus 2 keeps 0.5 of
    // its 1.125 and passes on 0.625, and 0.625 + 0.875 = 1.5 goes on to the load at bus 4.
    const double expected[4] = {1.125, 0.625, 0.875, 1.5};
    for (int b = 0; b < 4; ++b) EXPECT_NEAR(flow.m_flows[static_cast<size_t>(b)], expected[b], 1e-9) << b;
    // Loss is the sum of R x flow squared, turned into MW: 0.01 x (1.265625 + 0.390625 + 0.765625
    // + 2.25) x 100 = 4.671875.
    EXPECT_NEAR(flow.m_totalLoss, 4.671875, 1e-6);
    const std::string angles = ReadWholeFile(dir.Path() + "BusAngle.bin");
    // Four records of 12 bytes, one per bus, with the bus id first, the angle as a float at byte 4
    // and another int at byte 8. The last record therefore starts at byte 36.
    ASSERT_EQ(angles.size(), 48u);
    EXPECT_EQ(IntAt(angles, 36), 4);
    // Angles are stored in degrees: -0.325 rad is -18.6211.
    EXPECT_NEAR(FloatAt(angles, 40), -18.6211f, 1e-3);
    EXPECT_EQ(IntAt(angles, 8), 3);
    // Bus 1 is the swing bus, so its angle is exactly zero and the others are relative to it.
    EXPECT_EQ(FloatAt(angles, 4), 0.0f);
    // The marginal unit has 50 MW of headroom: it covers the whole loss.
    const std::string losses = ReadWholeFile(dir.Path() + "GenForLoss.bin");
    ASSERT_EQ(losses.size(), 8u);
    EXPECT_NEAR(FloatAt(losses, 0), 4.671875f, 1e-6);
    EXPECT_NEAR(FloatAt(losses, 4), 4.671875f, 1e-6);
    EXPECT_TRUE(log.Contains("Internal and External system LossRatio =1\n"));
    // The loss line: plain in the log file, named for the internal system on
    // the console.
    EXPECT_TRUE(log.Contains("TotalLoss=4.6718"));
    EXPECT_FALSE(log.Contains("Internal system TotalLoss"));
    EXPECT_NE(log.Console().find("Internal system TotalLoss=4.6718"), std::string::npos);
}

TEST(SingleHourPF, HeadroomLimitsTheCoveredLossAndTheLossModelWritesOneZero) {
    LogCapture log;
    TempCaseFolder dir;
    {
        // This network lives in its own scope, so the second run starts from a fresh one; only the
        // case folder and the log are shared.
        NetworkData net;
        StoredHour hour = FourBusHour(net, dir.Path());
        // Loss is proportional to R while the flows stay the same, so scaling R by 80 / 4.671875
        // raises the loss from 4.671875 MW to 80 MW.
        for (Branch& br : net.m_branches) br.R = 0.01f * 80.0f / 4.671875f;
        SingleHourFlow flow;
        ASSERT_EQ(RunSingleHourPF(net, hour, flow), 0);
        EXPECT_NEAR(flow.m_totalLoss, 80.0, 1e-3);
        // The unit has 250 - 200 = 50 MW of headroom, so it covers 50 MW of the 80 MW loss.
        EXPECT_NEAR(flow.m_unitLoss[0], 50.0f, 1e-4);
    }
    NetworkData net;
    const StoredHour hour = FourBusHour(net, dir.Path());
    net.m_params.m_useLossModel = true;
    SingleHourFlow flow;
    ASSERT_EQ(RunSingleHourPF(net, hour, flow), 0);
    // The run above used the same folder, so a size of four bytes also shows that its file was
    // replaced and not appended to.
    EXPECT_EQ(ReadWholeFile(dir.Path() + "GenForLoss.bin"), std::string(4, '\0'));
}

// The clock and the branch availability of the hour are set after the initial
// dispatch is scaled to the load and before the network is solved.
TEST(SingleHourPF, TheClockIsSetAfterTheScalingAndBeforeTheSolution) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    const StoredHour hour = FourBusHour(net, dir.Path());
    net.m_params.m_useLossModel = true;
    bool scaledBefore = false;
    SingleHourFlow flow;
    ASSERT_EQ(RunSingleHourPF(net, hour, flow, [&] {
                  // The log has to be searched inside the callback; after the run the line would
                  // be there whichever step came first.
                  scaledBefore = log.Contains("Internal and External system LossRatio =");
                  // Taken out for the hour: the solution must see it.
                  for (Branch& br : net.m_branches) br.m_availableThisHour = br.BranchID == 3 ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(scaledBefore);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "BusAngle.bin"));
}

TEST(PostCont, OpeningACircuitOverloadsTheTerritory) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    net.m_params.m_runMode = 1;
    const StoredHour hour = FourBusHour(net, dir.Path());
    for (Branch& br : net.m_branches) br.RateA = 160.0f;
    PostContingencyEvent event;
    event.m_id = 7;
    event.m_name = "Open 1-3";
    event.m_monTerrName = "North";
    // Takes branch 3 (1-3) out. The false at the end opens the circuit; the closing test below
    // passes true.
    event.m_circuits = {{3, 1, 3, "1", false}};
    event.m_monitoredBranchIDs = {1, 2};
    PostContRequest request;
    request.m_hourOfYear = 200;
    request.m_year = 2030;
    request.m_rating = 1;
    request.m_multiplier = 1.0f;
    request.m_threshold = 100.0f;
    request.m_resultPath = dir.Path() + "PostContResults.bin";
    int clockCalls = 0;
    ASSERT_EQ(RunPostCont(net, hour, {event}, request, [&clockCalls] { ++clockCalls; }), 0);
    // One event makes two clock calls, so a callback given to this run must tolerate being called
    // more than once.
    EXPECT_EQ(clockCalls, 2);
    // With 1-3 open the whole 2.0 p.u. leaves bus 1 over 1-2. That is 200 MW on a rating of 160, a
    // loading of 125 percent. Branch 2-3 carries 1.5 p.u., or 93.75 percent, and stays below the
    // threshold of 100.
    EXPECT_NEAR(net.m_branches[0].m_postEventFlow, 2.0f, 1e-6);
    EXPECT_NEAR(net.m_branches[0].m_loading, 125.0f, 1e-4);
    const std::string bytes = ReadWholeFile(request.m_resultPath);
    // An 8-byte header, one event record of 524 + 21 bytes, a 4-byte overload count and one
    // overload of 81 bytes: 8 + 545 + 4 + 81 = 638.
    ASSERT_EQ(bytes.size(), 638u);
    EXPECT_EQ(IntAt(bytes, 4), 1);
    const size_t record = 8;
    EXPECT_EQ(IntAt(bytes, record), 7);
    EXPECT_EQ(IntAt(bytes, record + 240), 1);  // M
    EXPECT_EQ(DoubleAt(bytes, record + 252), 60.0);  // S6
    // Overloads follow their count, which is why the extra 4 is added here and left out where the
    // count itself is read.
    const size_t overload = record + 524 + 21 + 4;
    EXPECT_EQ(IntAt(bytes, record + 524 + 21), 1);
    EXPECT_EQ(IntAt(bytes, overload), 1);
    EXPECT_NEAR(DoubleAt(bytes, overload + 57), 125.0, 1e-4);
    EXPECT_NEAR(DoubleAt(bytes, overload + 65), 200.0, 1e-4);
    EXPECT_NEAR(DoubleAt(bytes, overload + 73), 1.0, 1e-6);
    // The trip mark of the opened branch is still set when the run returns.
    EXPECT_EQ(net.m_branches[2].m_trippedByPostContEvent, 1);

    // No events: the file is created and stays empty (no header).
    ASSERT_EQ(RunPostCont(net, hour, {}, request, [] {}), 0);
    EXPECT_TRUE(std::filesystem::exists(request.m_resultPath));
    EXPECT_EQ(ReadWholeFile(request.m_resultPath), "");
}

// The threshold is compared with the loading as it is stored (single
// precision): a loading whose double value lies just below the threshold but
// whose stored value equals it is reported.
TEST(PostCont, TheStoredLoadingMeetsTheThreshold) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    net.m_params.m_runMode = 1;
    const StoredHour hour = FourBusHour(net, dir.Path());
    for (Branch& br : net.m_branches) br.RateA = 160.0f;
    PostContingencyEvent event;
    event.m_name = "Open 1-3";
    event.m_circuits = {{3, 1, 3, "1", false}};
    event.m_monitoredBranchIDs = {1};
    PostContRequest request;
    request.m_hourOfYear = 200;
    request.m_year = 2030;
    request.m_rating = 1;
    // The smallest float above 1.25 puts the rating just over 200 MW. The loading is then about
    // 99.9999905 as a double and rounds up to the float 99.9999924, which becomes the threshold.
    request.m_multiplier = std::nextafter(1.25f, 2.0f);
    const double loading = 100.0 * 2.0 / (160.0 / 100.0 * request.m_multiplier);
    request.m_threshold = static_cast<float>(loading);
    // Guards the setup: unless the double lies below its rounded value, the two ways of comparing
    // would agree and the test would show nothing.
    ASSERT_LT(loading, static_cast<double>(request.m_threshold));
    request.m_resultPath = dir.Path() + "PostContResults.bin";
    ASSERT_EQ(RunPostCont(net, hour, {event}, request, [] {}), 0);
    // Exact equality is intended, since both sides are the same double rounded to single
    // precision.
    EXPECT_EQ(net.m_branches[0].m_loading, request.m_threshold);
    EXPECT_EQ(net.m_branches[0].m_overloaded, 1);
}

TEST(PostCont, ClosedCircuitGetsItsStatusBackAndRequestsAreChecked) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    net.m_params.m_runMode = 1;
    const StoredHour hour = FourBusHour(net, dir.Path());
    // Neither 0 nor 1, so the check after the run shows that the former value itself comes back,
    // not merely an in-service state.
    net.m_branches[1].Status = 7;
    PostContingencyEvent event;
    event.m_name = "Close 2-3";
    event.m_circuits = {{2, 2, 3, "1", true}};
    event.m_monitoredBranchIDs = {2};
    PostContRequest request;
    request.m_hourOfYear = 1;
    request.m_rating = 2;
    request.m_multiplier = 1.0f;
    request.m_threshold = 0.0f;
    request.m_resultPath = dir.Path() + "PostContResults.bin";
    // Rating 2 selects RateB. A rating of zero yields an infinite loading rather than a failed
    // run.
    net.m_branches[1].RateB = 0.0f;
    ASSERT_EQ(RunPostCont(net, hour, {event}, request, [] {}), 0);
    EXPECT_EQ(net.m_branches[1].Status, 7);
    EXPECT_TRUE(std::isinf(net.m_branches[1].m_loading));
    // Hours 0 and 8785 lie just outside the range, as a leap year has 366 x 24 = 8784 hours. The
    // rating of 4 in the first entry is not what fails it: the next test runs with 4 and gets 0.
    const PostContRequest bad[] = {
        {0, 0, 4, 1.0f, 0.0f, 365, request.m_resultPath},
        {8785, 0, 1, 1.0f, 0.0f, 365, request.m_resultPath},
    };
    for (const PostContRequest& r : bad) EXPECT_EQ(RunPostCont(net, hour, {event}, r, [] {}), 1);
}

// A percentage change of a unit is g x CapChangeInPer / MVA base (per unit):
// with a base of 50, -50 percent of a 0.4 p.u. unit moves as much as -20 MW.
// A rating argument other than 1 to 3 selects no rating: every usable
// monitored branch has an infinite loading.
TEST(PostCont, PercentUnitChangeUsesTheMVABaseAndAnUnknownRatingSelectsNone) {
    LogCapture log;
    TempCaseFolder dir;
    // ASSERT_EQ returns from the enclosing function, which must then return void, so results leave
    // through the reference parameters. Each call builds its own network, because a run leaves
    // flows and trip marks behind.
    const auto run = [&dir](const PostContingencyUnit& change, int rating, std::vector<float>& flows,
                            std::vector<float>& loadings) {
        NetworkData net;
        net.m_params.m_runMode = 1;
        StoredHour hour = FourBusHour(net, dir.Path());
        // A base of 50 separates dividing by the base from dividing by 100: 0.4 x -50 / 50 = -0.4
        // p.u., where 100 would give -0.2. The change of -20 MW is also -20 / 50 = -0.4.
        net.m_params.m_baseMVA = 50.0f;
        AddUnit(net, 3, 100.0f);
        net.m_units[1].m_unitId = "G3";
        // The second unit needs an entry in each of the three unit vectors to keep them in step
        // with m_units.
        hour.m_generation.push_back(0.4f);
        hour.m_committed.push_back(1);
        hour.m_marginal.push_back(0);
        for (Branch& br : net.m_branches) br.RateA = br.RateB = br.RateC = 100.0f;
        PostContingencyEvent event;
        event.m_name = "Open 1-3";
        event.m_circuits = {{3, 1, 3, "1", false}};
        event.m_units = {change};
        event.m_monitoredBranchIDs = {1, 2, 4};
        PostContRequest request;
        request.m_hourOfYear = 200;
        request.m_year = 2030;
        request.m_rating = rating;
        request.m_multiplier = 1.0f;
        // High enough that a finite loading is not reported.
        request.m_threshold = 1e30f;
        request.m_resultPath = dir.Path() + "PostContResults.bin";
        ASSERT_EQ(RunPostCont(net, hour, {event}, request, [] {}), 0);
        flows.clear();
        loadings.clear();
        // Index 2 is branch 1-3, which the event opens, so it is neither monitored nor compared.
        for (int b : {0, 1, 3}) {
            flows.push_back(net.m_branches[static_cast<size_t>(b)].m_postEventFlow);
            loadings.push_back(net.m_branches[static_cast<size_t>(b)].m_loading);
        }
    };
    std::vector<float> percentFlows, mwFlows, noChangeFlows, loadings;
    // The fourth value selects which change applies: 1 takes the percentage that follows it, 2 the
    // MW amount at the end.
    run({1, 3, "G3", 1, -50.0, 0.0}, 1, percentFlows, loadings);
    run({1, 3, "G3", 2, 0.0, -20.0}, 1, mwFlows, loadings);
    run({1, 3, "G3", 1, 0.0, 0.0}, 1, noChangeFlows, loadings);
    for (std::size_t i = 0; i < mwFlows.size(); ++i) {
        EXPECT_NEAR(percentFlows[i], mwFlows[i], 1e-6) << i;
    }
    EXPECT_NEAR(percentFlows[1] - noChangeFlows[1], 0.4f, 1e-6);  // 2-3 carries the lost 0.4 p.u. to bus 3
    // The two values next to the valid range of 1 to 3.
    for (int rating : {0, 4}) {
        run({1, 3, "G3", 2, 0.0, 0.0}, rating, noChangeFlows, loadings);
        for (float loading : loadings) EXPECT_TRUE(std::isinf(loading)) << rating;
    }
}

// The stored hour is read only once the result file is created: a file that
// cannot be created fails the run before any reading, and a stored hour that
// cannot be read leaves the file empty.
TEST(PostCont, TheStoredHourIsReadAfterTheResultFileIsCreated) {
    LogCapture log;
    TempCaseFolder dir;
    NetworkData net;
    net.m_params.m_runMode = 1;
    const StoredHour hour = FourBusHour(net, dir.Path());
    PostContingencyEvent event;
    event.m_name = "Open 1-3";
    event.m_circuits = {{3, 1, 3, "1", false}};
    event.m_monitoredBranchIDs = {1};
    const struct {
        std::string path;
        int readResult;
        bool read;
        const char* message;
    } cases[] = {
        {dir.Path() + "missing/PostContResults.bin", 0, false, "Can't open file: "},
        {dir.Path() + "PostContResults.bin", 1, true, nullptr},
    };
    for (const auto& c : cases) {
        // Puts old content in place before each run, so an empty file afterwards must be the work
        // of the run. The temporary stream closes at the end of the statement, before the run
        // opens the path.
        std::ofstream(dir.Path() + "PostContResults.bin", std::ios::binary) << "earlier results";
        PostContRequest request;
        request.m_hourOfYear = 200;
        request.m_year = 2030;
        request.m_rating = 1;
        request.m_multiplier = 1.0f;
        request.m_threshold = 100.0f;
        request.m_resultPath = c.path;
        bool read = false;
        int clockCalls = 0;
        EXPECT_EQ(RunPostCont(net, hour, {event}, request, [&clockCalls] { ++clockCalls; },
                              [&] {
                                  read = true;
                                  return c.readResult;
                              }),
                  1);
        EXPECT_EQ(read, c.read) << c.path;
        // Both failures come before the clock is set for the first time.
        EXPECT_EQ(clockCalls, 0);
        if (c.message != nullptr) EXPECT_TRUE(log.Contains(c.message + c.path));
        if (c.read) EXPECT_EQ(ReadWholeFile(c.path), "");
    }
}

TEST(SingleHourReader, LossesRemovedFromAreaLoads) {
    EXPECT_NEAR(RemoveLossesFromLoad(100, 200, 0.5, 0.3, 10), 95.25, 1e-12);
    // With a second argument of 0.001 the whole last argument is subtracted, 100 - 10 = 90, rather
    // than an amount scaled by 100 / 0.001.
    EXPECT_NEAR(RemoveLossesFromLoad(100, 0.001, 0.5, 0.3, 10), 90.0, 1e-12);
}

TEST(BranchWindows, MaintenanceExpansionAndRetirement) {
    const OleDateTime today(2030, 3, 14);
    const OleDateTime yesterday(2030, 3, 13);
    BranchMERWindow maintenance;
    maintenance.m_mode = 1;
    maintenance.m_date1 = maintenance.m_date2 = today;
    maintenance.m_hour1 = 5;
    maintenance.m_hour2 = 7;
    BranchMERWindow expansion;
    expansion.m_mode = 2;
    expansion.m_date1 = today;
    expansion.m_hour1 = 10;
    // Same date and hour as the expansion with only the mode changed, so the two are exact
    // opposites in each hour of the day.
    BranchMERWindow retirement = expansion;
    retirement.m_mode = 3;
    for (int hour = 1; hour <= 24; ++hour) {
        bool available = true;
        ASSERT_EQ(CheckBranchWindow(maintenance, today, hour, available), 0);
        // Both ends of a maintenance window belong to it: hours 5, 6 and 7 are out, 4 and 8 are
        // in.
        EXPECT_EQ(available, hour < 5 || hour > 7) << hour;
        ASSERT_EQ(CheckBranchWindow(expansion, today, hour, available), 0);
        EXPECT_EQ(available, hour >= 10) << hour;
        ASSERT_EQ(CheckBranchWindow(retirement, today, hour, available), 0);
        EXPECT_EQ(available, hour < 10) << hour;
    }
    bool available = false;
    // The start hour counts only on the start date. The day before, even hour 24 is too early; the
    // day after, hour 1 is in service although 1 < 10.
    CheckBranchWindow(expansion, yesterday, 24, available);
    EXPECT_FALSE(available);
    CheckBranchWindow(expansion, today.AddDays(1), 1, available);
    EXPECT_TRUE(available);
    BranchMERWindow unknown;
    unknown.m_mode = 4;
    EXPECT_EQ(CheckBranchWindow(unknown, today, 1, available), 1);

    // Two windows of one branch: out whenever either covers the hour.
    std::vector<Branch> branches(1);
    branches[0].BranchID = 9;
    maintenance.m_branchID = 9;
    BranchMERWindow late = maintenance;
    late.m_hour1 = 20;
    late.m_hour2 = 21;
    // Hour 6 lies in the first window only and hour 20 in the second only, so a window that does
    // not cover the hour must not undo the one that does, in either order.
    for (int hour : {6, 20}) {
        ASSERT_EQ(ApplyBranchWindows(branches, {maintenance, late}, today, hour, [](int id) { return id == 9 ? 0 : -1; }), 0);
        EXPECT_EQ(branches[0].m_maintenanceAvailable, 0) << hour;
    }
    // The last pass left the flag at 0; an hour outside both windows has to set it back to 1.
    ASSERT_EQ(ApplyBranchWindows(branches, {maintenance, late}, today, 12, [](int) { return 0; }), 0);
    EXPECT_EQ(branches[0].m_maintenanceAvailable, 1);
}
