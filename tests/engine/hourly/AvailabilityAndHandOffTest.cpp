// Branch availability of the hour, the Monte Carlo redraw, the fixed output
// and the hand-off.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/CalendarDate.h"
#include "engine/core/TQData.h"
#include "engine/core/wiring/AccumulatorInputs.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/elements/LogCapture.h"
#include "engine/elements/hourly/HourlyCallees.h"
#include "engine/hourly/FakeCallees.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

void AddBranch(TQData& data, int id) {
    Branch br;
    br.BranchID = id;
    br.SetReactance(0.1f);
    data.BranchV.push_back(br);
    BuildKeyIndex({}, data.m_minBranchID, data.m_maxBranchID, data.m_branchIndex);
    std::vector<int> keys;
    for (const Branch& b : data.BranchV) keys.push_back(b.BranchID);
    BuildKeyIndex(keys, data.m_minBranchID, data.m_maxBranchID, data.m_branchIndex);
    data.m_branchCount = static_cast<int>(data.BranchV.size());
}

BranchMERWindow Window(int branch, int mode, OleDateTime d1, int h1, OleDateTime d2 = OleDateTime(), int h2 = 0) {
    BranchMERWindow w;
    w.m_branchID = branch;
    w.m_mode = mode;
    w.m_date1 = d1;
    w.m_hour1 = h1;
    w.m_date2 = d2;
    w.m_hour2 = h2;
    return w;
}

// A CAES unit of 50 MW between 100 and 500 MWh of storage at `level`, asked
// for 40 MW in hour 3.
CAESUnit StorageAt(float level) {
    CAESUnit caes;
    caes.InService = true;
    caes.MaxGenCap = 50;
    caes.MaxStorage = 500;
    caes.MinStorage = 100;
    caes.m_storageLevel = level;
    caes.m_pumpRatio = 0.8f;
    caes.m_daySchedule[2] = 40;
    return caes;
}

void SetClock(TQData& data, int year, int month, int day, int hour) {
    data.m_year = year;
    data.m_month = month;
    data.m_day = day;
    data.m_hour = hour;
}

}  // namespace

TEST(BranchAvailability, WindowsOfTheHour) {
    LogCapture log;
    TQData data;
    AddBranch(data, 7);
    AddBranch(data, 8);
    data.TQControl.m_hasBranchMaintenance = 1;
    data.BranchMERV = {Window(7, 1, OleDateTime(2024, 5, 6), 5, OleDateTime(2024, 5, 6), 7),
                       Window(8, 2, OleDateTime(2024, 5, 6), 10)};
    TQHourlyUpdater updater;
    for (int hour = 1; hour <= 24; ++hour) {
        SetClock(data, 2024, 5, 6, hour);
        ASSERT_EQ(updater.applyBranchMaintenance(data, hour), 0);
        ASSERT_EQ(updater.setBranchAvailability(data), 0);
        EXPECT_EQ(data.BranchV[0].m_availableThisHour, hour >= 5 && hour <= 7 ? 0 : 1) << hour;
        EXPECT_EQ(data.BranchV[1].m_availableThisHour, hour >= 10 ? 1 : 0) << hour;
        // Out: reactance 1e9; the saved one stays the value read.
        EXPECT_EQ(data.BranchV[0].X, hour >= 5 && hour <= 7 ? 1e9f : 0.1f);
        EXPECT_EQ(data.BranchV[0].m_savedReactance, 0.1f);
    }
    SetClock(data, 2024, 5, 7, 1);
    updater.applyBranchMaintenance(data, 1);
    updater.setBranchAvailability(data);
    EXPECT_EQ(data.BranchV[1].m_availableThisHour, 1);
    // A window of an unknown mode fails the step and leaves later windows unapplied.
    data.BranchMERV.insert(data.BranchMERV.begin(), Window(8, 4, OleDateTime(2024, 5, 6), 1));
    EXPECT_EQ(updater.applyBranchMaintenance(data, 1), 1);
    EXPECT_NE(log.Console().find("Error: A branch maintenance window has a mode other than 1, 2 or 3."), std::string::npos);
}

TEST(BranchAvailability, ChangeTestAgainstThePreviousHour) {
    TQData data;
    AddBranch(data, 1);
    data.TQControl.m_hasBranchMaintenance = 1;
    data.TQControl.m_startDate = CalendarDate(2024, 1, 1);
    TQHourlyUpdater updater;
    FakeCallees callees;
    SetClock(data, 2024, 1, 1, 1);
    data.BranchV[0].m_maintenanceAvailable = 0;
    updater.setBranchAvailability(data);
    EXPECT_FALSE(updater.branchAvailabilityChanged(data));  // never at the first hour of the study
    updater.handOff(data, callees);
    EXPECT_EQ(data.BranchV[0].X, 0.1f);  // the hand-off gives the reactance back
    SetClock(data, 2024, 1, 1, 2);
    updater.setBranchAvailability(data);
    EXPECT_FALSE(updater.branchAvailabilityChanged(data));
    updater.handOff(data, callees);
    data.BranchV[0].m_maintenanceAvailable = 1;
    SetClock(data, 2024, 1, 1, 3);
    updater.setBranchAvailability(data);
    EXPECT_TRUE(updater.branchAvailabilityChanged(data));
}

// A branch out of service in the case takes part in the network only in a
// Monte Carlo run and only while an event has switched it in, whether or not
// the case has any availability source.
TEST(BranchAvailability, AnOutOfServiceBranchIsModelledOnlyWhileSwitchedIn) {
    struct Case {
        const char* what;
        bool windows;
        bool monteCarlo;
        std::uint8_t forcedIn;
        bool modelled;
    };
    const Case cases[] = {
        {"no availability source, Monte Carlo", false, true, 0, false},
        {"no availability source, not Monte Carlo", false, false, 0, false},
        {"windows, Monte Carlo, not switched in", true, true, 0, false},
        {"windows, Monte Carlo, switched in", true, true, 1, true},
        {"windows, switched in, not Monte Carlo", true, false, 1, false},
    };
    for (const Case& c : cases) {
        TQData data;
        AddBranch(data, 3);
        data.BranchV[0].Status = 0;
        data.BranchV[0].m_forcedIn = c.forcedIn;
        data.TQControl.m_hasBranchMaintenance = c.windows ? 1 : 0;
        SetClock(data, 2024, 5, 6, 1);
        TQHourlyUpdater().setBranchAvailability(data);
        EXPECT_EQ(data.BranchV[0].IsModeled(0, c.monteCarlo), c.modelled) << c.what;
    }
}

// Islands {1, 2} and {3, 4}. Area 0 has loads at buses 2 and 3, area 1 at
// bus 4, area 2 none. The topology check placed every area in the first island.
namespace {

struct TwoIslands {
    TQData data;
    TwoIslands() {
        NetworkData& net = data.m_network;
        for (int id = 1; id <= 4; ++id) {
            Bus bus;
            bus.BusID = id;
            bus.Type = id == 1 ? 3 : 1;
            net.m_busKey[id] = id - 1;
            net.m_buses.push_back(bus);
        }
        net.m_swingBus = 0;
        for (int from : {1, 3}) {
            Branch br;
            br.BranchID = from;
            br.FromBus = from;
            br.ToBus = from + 1;
            br.m_fromBusIndex = from - 1;
            br.m_toBusIndex = from;
            br.SetReactance(0.1f);
            net.m_buses[static_cast<size_t>(from - 1)].m_branches.push_back(static_cast<int>(net.m_branches.size()));
            net.m_buses[static_cast<size_t>(from)].m_branches.push_back(static_cast<int>(net.m_branches.size()));
            net.m_branches.push_back(br);
        }
        net.m_sysTopo.Initialize(net);
        std::swap(data.BusV, net.m_buses);
        data.LoadAreaV.resize(3);
        net.m_loadAreas.resize(3);
        for (NetworkLoadArea& area : net.m_loadAreas) {
            area.m_islandId = data.BusV[0].m_islandId;
            area.m_islandIndex = data.BusV[0].m_islandIndex;
        }
        const int loads[][2] = {{1, 0}, {2, 0}, {3, 1}};  // bus position, area
        for (const auto& l : loads) {
            BusLoad load;
            load.m_busPosition = l[0];
            load.m_loadAreaPosition = l[1];
            data.BusLoadV.push_back(load);
            net.m_busLoads.emplace_back();
        }
        data.m_hourlyState.m_areaNILA = {0.5f, 0.2f, 0.0f};
        data.m_hourlyState.m_busLoadNILA = {0.1f, 0.2f, 0.3f};
        data.m_hourlyState.m_busLoadHour = {1.0f, 1.0f, 1.0f};
        SetClock(data, 2020, 3, 5, 5);
    }
};

}  // namespace

TEST(NILAUnderIslands, SplitAreasGiveUpTheirNILAAndAreasTakeTheIslandOfTheirFirstLoad) {
    TwoIslands t;
    TQData& data = t.data;
    ASSERT_EQ(data.m_network.m_sysTopo.ModelingIslandCount(), 2);
    const Bus& second = data.BusV[2];
    ASSERT_NE(second.m_islandId, data.BusV[1].m_islandId);
    ASSERT_EQ(TQHourlyUpdater().removeNILAUnderIslands(data), 0);
    const HourlyRunState& state = data.m_hourlyState;
    EXPECT_EQ(state.m_areaNILA, (std::vector<float>{0.0f, 0.2f, 0.0f}));
    EXPECT_FLOAT_EQ(state.m_busLoadHour[0], 1.1f);
    EXPECT_FLOAT_EQ(state.m_busLoadHour[1], 1.2f);
    EXPECT_FLOAT_EQ(state.m_busLoadHour[2], 1.0f);
    EXPECT_EQ(state.m_busLoadNILA, (std::vector<float>{0.0f, 0.0f, 0.3f}));
    const std::vector<NetworkLoadArea>& areas = data.m_network.m_loadAreas;
    EXPECT_EQ(areas[0].m_islandId, data.BusV[1].m_islandId);
    EXPECT_EQ(areas[1].m_islandId, second.m_islandId);
    EXPECT_EQ(areas[1].m_islandIndex, second.m_islandIndex);
    EXPECT_EQ(areas[2].m_islandId, -1);
    EXPECT_EQ(areas[2].m_islandIndex, -1);
}

TEST(NILAUnderIslands, OutOfServiceLoadSplitsNoAreaAndNoNILAWaitsForTheMonthStart) {
    {
        SCOPED_TRACE("the load at bus 3 out of service: area 0 stays whole");
        TwoIslands t;
        t.data.m_network.m_busLoads[1].m_inService = 0;
        ASSERT_EQ(TQHourlyUpdater().removeNILAUnderIslands(t.data), 0);
        EXPECT_EQ(t.data.m_hourlyState.m_areaNILA, (std::vector<float>{0.5f, 0.2f, 0.0f}));
        EXPECT_FLOAT_EQ(t.data.m_hourlyState.m_busLoadHour[1], 1.0f);
    }
    for (const int hour : {5, 1}) {
        SCOPED_TRACE(hour);
        TwoIslands t;
        t.data.m_hourlyState.m_areaNILA = {0.0f, 0.0f, 0.0f};
        SetClock(t.data, 2020, 3, 1, hour);
        ASSERT_EQ(TQHourlyUpdater().removeNILAUnderIslands(t.data), 0);
        // Hour 1 of the month's first day runs the step: area 2 has no island.
        EXPECT_EQ(t.data.m_network.m_loadAreas[2].m_islandId, hour == 1 ? -1 : t.data.BusV[0].m_islandId);
        EXPECT_FLOAT_EQ(t.data.m_hourlyState.m_busLoadHour[0], hour == 1 ? 1.1f : 1.0f);
    }
}

TEST(MonteCarloHourly, HourlyOutageLimitAndTransmissionEvents) {
    LogCapture log;
    TQData data;
    ::TQControl& c = data.TQControl;
    c.m_monteCarlo = true;
    c.m_maxHourlyGenOutages = 1;
    c.m_mcVariables[1] = true;
    for (int i = 0; i < 2; ++i) {
        ThermalUnit unit;
        unit.NumBlock = 1;
        unit.IOCurveCap = {100, 0, 0, 0, 0, 0, 0};
        unit.OutageStateCapacity = {1.0f, 0.0f};
        unit.OutageHistory = {{0, 1}, {1, 5}};
        data.TGenV.push_back(unit);
    }
    data.m_dispatchRecords.m_thermal.resize(2);
    data.m_hourlyState.m_thermal.resize(2);
    data.m_hourlyState.m_thermal[0].m_maxCapacity = data.m_hourlyState.m_thermal[1].m_maxCapacity = 100;
    AddBranch(data, 1);
    TransOutageEvent event;
    event.m_name = "Line1";
    event.m_frequency = 8760.0 * 2;  // starts at any draw
    event.m_duration = 3;
    event.m_branchIndices = {0};
    event.m_actions = {0};
    data.TransOutageEventV = {event};
    data.m_hourlyState.m_hasTransOutages = true;
    c.m_startDate = CalendarDate(2024, 1, 1);
    TQHourlyUpdater updater;
    FakeCallees callees;
    std::vector<int> states;
    for (int hour = 5; hour <= 9; ++hour) {
        SetClock(data, 2024, 1, 1, hour);
        data.m_hourOfRun = hour;
        ASSERT_EQ(updater.updateMonteCarloOutages(data, callees, CalendarDate(2024, 1, 1)), 0);
        if (hour == 5) {
            // Only one of the two outages starting in the same hour goes out.
            EXPECT_EQ(data.TGenV[0].OutageState + data.TGenV[1].OutageState, 1);
        }
        states.push_back(data.TransOutageEventV[0].m_state);
        EXPECT_EQ(data.BranchV[0].m_availableThisHour, data.TransOutageEventV[0].m_state == 0 ? 0 : 1);
        // The event changes the network of the hour, but the day's topology
        // flag is the hourly update's alone.
        EXPECT_FALSE(data.m_hourlyState.m_topologyChangedToday) << hour;
        updater.handOff(data, callees);
    }
    // Out at 5, 6 and 7; at 8 the event may start again (and does here).
    EXPECT_EQ(states, (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(data.TransOutageEventV[0].m_hoursInOutage, 2);
    const std::string text = log.Console();
    size_t count = 0;
    for (size_t at = text.find("Line1: event happened..."); at != std::string::npos; at = text.find("Line1: event happened...", at + 1)) ++count;
    EXPECT_EQ(count, 2u);
    // A repeated pass replays the stored state of the hour.
    data.TransOutageEventV[0].m_state = 1;
    data.m_psOption = 4;
    data.m_hourlyState.m_dayRepeatPass = true;
    SetClock(data, 2024, 1, 1, 6);
    updater.updateTransmissionOutages(data);
    EXPECT_EQ(data.TransOutageEventV[0].m_state, 0);
    EXPECT_EQ(data.TransOutageEventV[0].m_hoursInOutage, 2);
}

// A dispatchable load's charging load of the hour, from its month schedule,
// bounds what the dispatch may curtail; one out of service charges nothing.
TEST(FixedOutputAndHandOff, DispatchableLoadsPublishTheirChargingLoad) {
    TQData data;
    data.TQControl.m_baseMVA = 100;
    SetClock(data, 2024, 1, 2, 3);
    DispatchLoadPHEVUnit load;
    load.InService = true;
    data.PHEVLoadV = {load, load};
    data.PHEVLoadV[1].InService = false;
    data.m_hourlyState.m_dispatchLoadSchedule.assign(2, std::vector<float>(744, 0.0f));
    for (auto& schedule : data.m_hourlyState.m_dispatchLoadSchedule) schedule[24 + 2] = 30.0f;
    TQHourlyUpdater updater;
    updater.updateFixedGeneration(data, CalendarDate(2024, 1, 2));
    ASSERT_EQ(data.m_dispatchRecords.m_phev.size(), 2u);
    EXPECT_FLOAT_EQ(data.m_dispatchRecords.m_phev[0].m_chargingLoad, 0.3f);
    EXPECT_FLOAT_EQ(data.PHEVLoadV[0].m_output, 0.3f);
    EXPECT_FLOAT_EQ(data.m_dispatchRecords.m_phev[1].m_chargingLoad, 0.0f);
}

TEST(FixedOutputAndHandOff, StorageCommitmentLineAndCounters) {
    LogCapture log;
    TQData data;
    data.TQControl.m_baseMVA = 100;
    SetClock(data, 2024, 1, 1, 3);
    data.CAESV = {StorageAt(100)};  // at its minimum
    // A pumped-storage plant re-dispatched by day with fixed pumping.
    PSPlant plant;
    plant.PlantID = 1;
    plant.PlantName = "Hill";
    plant.NumUnits = 1;
    plant.MaxPondSize = 1000;
    plant.MinPondSize = 0;
    plant.m_storageLevel = 500;
    plant.PlantEfficiency = 0.8f;
    plant.ScheduleMode = 4;
    plant.FixedPumping = true;
    data.PSPlantV = {plant};
    BuildKeyIndex({1}, data.m_minPSPlantID, data.m_maxPSPlantID, data.m_psPlantIndex);
    PumpedStorageUnit ps;
    ps.InService = true;
    ps.PlantID = 1;
    ps.PCap = 100;
    ps.GCap = 100;
    ps.m_monthHourly.assign(744, 0.0f);
    ps.m_monthHourly[2] = -40;  // pumping below full capacity
    data.PSGenV = {ps};
    data.m_psOption = 4;
    data.m_hourlyState.m_dayRepeatPass = true;
    TQHourlyUpdater updater;
    updater.updateFixedGeneration(data, CalendarDate(2024, 1, 1));
    EXPECT_EQ(data.CAESV[0].m_output, 0.0f);
    EXPECT_EQ(data.PSGenV[0].m_output, 0.0f);
    EXPECT_NE(log.File().find("Fixed Pumping adjustment Hill, -0.4"), std::string::npos) << log.File();

    // Hand-off: a commitment line only when parameter 72 is exactly "0";
    // kind-1 counters once per start; an output of exactly 1e-6 counts nothing.
    ThermalUnit unit;
    unit.m_startCounts = {0};
    unit.m_energyCounts = {0};
    unit.m_runHourCounts = {0};
    data.TGenV = {unit};
    data.m_dispatchRecords.m_thermal.resize(1);
    FakeCallees callees;
    for (const char* mode : {"00", "", "0"}) {
        data.TQControl.m_readCommitment = mode;
        updater.handOff(data, callees);
    }
    EXPECT_EQ(callees.m_commitLines, 1);
    data.m_dispatchRecords.m_thermal[0].m_commitStatus = 200;
    data.TGenV[0].m_output = 0.000001f;
    updater.handOff(data, callees);
    updater.handOff(data, callees);
    EXPECT_EQ(data.TGenV[0].m_startCounts[0], 1);
    EXPECT_EQ(data.TGenV[0].m_energyCounts[0], 0.0f);
    EXPECT_EQ(data.TGenV[0].m_runHourCounts[0], 0);
    data.TGenV[0].m_output = 0.5f;
    updater.handOff(data, callees);
    EXPECT_EQ(data.TGenV[0].m_runHourCounts[0], 1);
    EXPECT_FLOAT_EQ(data.TGenV[0].m_energyCounts[0], 0.5f);
    EXPECT_FLOAT_EQ(data.TGenV[0].m_lastOutput, 0.5f);
}

// With the look-ahead logic the fixed-output step and the hand-off write the
// current hour's slot of the units' window arrays; the hand-off carries the
// dispatch's bus injections, less the NILA parts, into the next hour.
TEST(FixedOutputAndHandOff, LookAheadSlotsAndBusInjections) {
    TQData data;
    data.TQControl.m_baseMVA = 100;
    data.TQControl.m_lookAheadLogic = true;
    SetClock(data, 2024, 1, 2, 3);
    data.m_hourlyState.m_lookAheadSlot = 27;  // day 2 of the window, hour 4
    HydroUnit hydro;
    hydro.InService = true;
    hydro.CapacityDeration = 1;
    hydro.m_monthHourly.assign(744, 0.0f);
    hydro.m_monthHourly[24 + 2] = 30;
    hydro.m_lookAheadHours1.assign(72, -1.0f);
    data.HydroGenV = {hydro, hydro};
    data.HydroGenV[1].InService = false;
    PumpedStorageUnit ps;
    ps.InService = true;
    ps.m_monthHourly.assign(744, 0.0f);
    ps.m_monthHourly[24 + 2] = -20;
    ps.m_lookAheadHours.assign(72, -1.0f);
    data.PSGenV = {ps};
    CAESUnit caes = StorageAt(300);
    caes.MaxPumpPrice = 12;
    for (auto* v : {&caes.m_lookAheadHours1, &caes.m_lookAheadHours2, &caes.m_lookAheadHours3}) v->assign(72, -1.0f);
    caes.m_lookAheadDays1.assign(3, -1.0f);
    data.CAESV = {caes};
    TQHourlyUpdater updater;
    updater.updateFixedGeneration(data, CalendarDate(2024, 1, 2));
    EXPECT_FLOAT_EQ(data.HydroGenV[0].m_lookAheadHours1[27], 0.3f);
    EXPECT_FLOAT_EQ(data.HydroGenV[1].m_lookAheadHours1[27], 0.0f);  // not in service
    EXPECT_FLOAT_EQ(data.HydroGenV[0].m_lookAheadHours1[26], -1.0f);
    EXPECT_FLOAT_EQ(data.PSGenV[0].m_lookAheadHours[27], -0.2f);

    // The dispatch: the CAES unit generated 0.3 and was given 0.05 more.
    data.m_dispatchMode = true;
    data.CAESV[0].m_output = 0.3f;
    data.m_hourlyState.m_caes[0].m_extraGeneration = 0.05f;
    data.m_hourlyState.m_caes[0].m_lookAheadMode = 2;
    data.BusV.resize(3);
    data.m_dispatchRecords.m_busInjection = {0.5, -0.25, 0.0};
    BusLoad load;
    load.m_busPosition = 1;
    data.BusLoadV = {load};
    data.m_hourlyState.m_busLoadNILA = {0.1f};
    data.m_hourlyState.m_busLoadAreaNILAShare = {0.04f};
    FakeCallees callees;
    ASSERT_EQ(updater.handOff(data, callees), 0);
    const CAESUnit& after = data.CAESV[0];
    EXPECT_FLOAT_EQ(after.m_lookAheadHours1[27], 35.0f);  // (0.3 + 0.05) x 100
    EXPECT_FLOAT_EQ(after.m_lookAheadHours2[27], after.m_storageLevel);
    EXPECT_FLOAT_EQ(after.m_lookAheadHours3[27], 2.0f);
    EXPECT_FLOAT_EQ(after.m_lookAheadDays1[1], 12.0f);
    EXPECT_FLOAT_EQ(after.m_lookAheadHours1[26], -1.0f);
    const std::vector<double>& previous = data.m_hourlyState.m_busPrevInjection;
    ASSERT_EQ(previous.size(), 3u);
    EXPECT_DOUBLE_EQ(previous[0], 0.5);
    EXPECT_NEAR(previous[1], -0.25 - (0.1 - 0.04), 1e-7);
    EXPECT_DOUBLE_EQ(previous[2], 0.0);

    // Without the look-ahead logic nothing is recorded.
    data.TQControl.m_lookAheadLogic = false;
    data.m_hourlyState.m_lookAheadSlot = 28;
    ASSERT_EQ(updater.handOff(data, callees), 0);
    EXPECT_FLOAT_EQ(data.CAESV[0].m_lookAheadHours1[28], -1.0f);
}

// The dispatch may change a CAES unit's schedule through four adjustments
// (compression not served, generation not delivered, added compression,
// added generation). The hour's generator record and the next hour's
// starting output are the net of the schedule and these adjustments, and the
// day schedule's current hour becomes what the unit actually generated.
TEST(FixedOutputAndHandOff, CAESDispatchAdjustmentsReachResultsAndNextHour) {
    struct Case {
        const char* name;
        float output;
        std::array<float, 4> adjust;
        float net;
        float scheduleOfHour;  // MW; unchanged when the adjustment is too small to reschedule
    } cases[] = {
        {"added generation", 0.3f, {0, 0, 0, 0.05f}, 0.35f, 35.0f},
        {"generation not delivered", 0.3f, {0, 0.1f, 0, 0}, 0.2f, 20.0f},
        {"added compression", -0.2f, {0, 0, 0.05f, 0}, -0.25f, -20.0f},
        {"compression not served", -0.2f, {0.15f, 0, 0, 0}, -0.05f, -20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQData data;
        data.TQControl.m_baseMVA = 100;
        SetClock(data, 2024, 1, 2, 3);
        data.m_dispatchMode = true;
        CAESUnit caes = StorageAt(300);
        caes.MaxPumpCap = 40;
        caes.m_daySchedule[2] = c.output * 100;
        caes.m_daySchedule[4] = 30;
        data.CAESV = {caes};
        data.m_caesCount = 1;
        SizeDispatchRecords(data);
        data.CAESV[0].m_output = c.output;
        data.m_dispatchRecords.m_caes[0].m_adjustResult = c.adjust;

        TQOutputAccumulator accumulator(data);
        FillAccumulatorInputs(data, accumulator);
        ASSERT_EQ(accumulator.m_units[kUnitCAES].size(), 1u);
        const UnitHour& h = accumulator.m_units[kUnitCAES][0];
        EXPECT_NEAR(h.m_unservedPump + c.output - h.m_unusedGen + h.m_addGen - h.m_addPump, c.net, 1e-6);

        TQHourlyUpdater updater;
        FakeCallees callees;
        ASSERT_EQ(updater.handOff(data, callees), 0);
        EXPECT_NEAR(data.CAESV[0].m_prevOutput, c.net, 1e-6);
        EXPECT_NEAR(data.CAESV[0].m_daySchedule[2], c.scheduleOfHour, 1e-4);
    }
}
