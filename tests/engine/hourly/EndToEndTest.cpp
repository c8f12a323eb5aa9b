// A case through the engine's readers and the start-up network steps, then
// three days of the hourly driver and the hand-off: the table is refreshed
// exactly when branch availability changes, and the hours give the same
// records with one and with several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "TestFiles.h"
#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/ThreadTeam.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/core/UnitParts.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/elements/hourly/DeliveryFactors.h"
#include "engine/elements/hourly/HourlyCallees.h"
#include "engine/hourly/FakeCallees.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/network/NetworkOfHour.h"
#include "engine/network/service/EngineNetworkService.h"

using tq::db::Value;

namespace {

// The threads of this process now.
int ThreadsNow() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

class HourlyEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        m_case.SetParameter(11, "1/1/2020");
        m_case.SetParameter(12, "12/31/2020");
        m_case.SetParameter(1001, "1");
        m_case.AddRegion(1, "R1");
        m_case.AddLoadArea(1, "North", 1);
        for (int id = 1; id <= 4; ++id) m_case.AddBus(id, id == 1 ? 3 : 1);
        m_case.AddBranch(1, 1, 2, 0.1);
        m_case.AddBranch(2, 2, 3, 0.1);
        m_case.AddBranch(3, 1, 3, 0.2);
        m_case.AddBranch(4, 3, 4, 0.1);
        for (auto [bus, mw] : {std::pair{2, 50.0}, std::pair{4, 150.0}}) {
            m_case.Db().Execute("INSERT INTO PSSELoad (BusID, LoadID, Status, PL) VALUES (?, '1', -1, ?)",
                                {Value(bus), Value(mw)});
        }
        // Branch 1-3 out on 2 January, hours 5 to 7.
        m_case.Db().Execute(
            "INSERT INTO BranchMER (BranchID, Mode, Date1, Date2, Hour1, Hour2) VALUES "
            "(3, 1, '2020-01-02 00:00:00', '2020-01-02 00:00:00', 5, 7)");
        m_case.AddFuel(2, "Gas", 2020, 3.0, 0);
        m_case.AddThermal(10, "G10", 1, 2, {100, 50});
        m_case.AddThermal(11, "G11", 2, 2, {80, 40, 40});
        Customize();
        m_case.Close();
        SetLogConsole(&m_console);
        OpenLogFile(m_case.Folder() + "Tarvolen_Log.txt");
    }
    // Changes of a variant of the case, before the database is closed.
    virtual void Customize() {}
    void TearDown() override {
        CloseLogFile();
        SetLogConsole(nullptr);
    }

    std::unique_ptr<TQData> LoadAndPrepare() {
        auto data = std::make_unique<TQData>();
        data->TQControl.m_databasePath = m_case.DatabasePath();
        data->TQControl.m_caseFolder = m_case.Folder();
        CaseDatabaseLoader loader(*m_services.loader);
        EXPECT_EQ(loader.RetrieveSystemData(*data), 0) << m_console.str();
        data->m_year = 2020;
        data->m_month = 1;
        data->m_day = 1;
        data->m_hour = 1;
        EXPECT_EQ(m_network.SetAllBranchesInNetwork(*data), 0);
        EXPECT_EQ(m_network.ApplyBranchMaintenance(*data), 0);
        EXPECT_EQ(m_network.CheckSystemTopology(*data), 0);
        EXPECT_EQ(m_network.PrepareMonitoredElements(*data, 0, 0), 0);
        EXPECT_EQ(m_network.PrepareInjectionBuses(*data, 0), 0);
        EXPECT_EQ(m_network.BuildGSF(*data), 0);
        data->TQControl.m_gsfThreshold = 0.0f;
        return data;
    }

    // Days 1 to `days` of January: the day start, then every hour's update
    // and hand-off; `onHour` sees the data object after each update.
    template <class OnHour>
    void RunDays(TQData& data, int days, OnHour onHour) {
        FakeCallees callees;
        TQHourlyUpdater updater;
        for (int day = 1; day <= days; ++day) {
            data.m_hourlyState.m_topologyChangedToday = false;
            const CalendarDate date(2020, 1, day);
            for (int hour = 1; hour <= 24; ++hour) {
                data.m_year = 2020;
                data.m_month = 1;
                data.m_day = day;
                data.m_hour = hour;
                const size_t before = LogText().size();
                int h = hour;
                ASSERT_EQ(updater.update(data, callees, date, h), 0) << day << " " << hour << m_console.str();
                onHour(day, hour, LogText().substr(before));
                ASSERT_EQ(updater.handOff(data, callees), 0);
            }
        }
    }

    // The log lines written while `step` ran.
    template <class Step>
    std::string LogOf(Step step) {
        const size_t before = LogText().size();
        step();
        return LogText().substr(before);
    }

    std::string LogText() const {
        FlushLog();
        return ReadWholeFile(m_case.Folder() + "Tarvolen_Log.txt");
    }

    CaseBuilder m_case;
    std::ostringstream m_console;
    EngineServices m_services;
    EngineNetworkService m_network{*m_services.network};
};

}  // namespace

TEST_F(HourlyEndToEnd, TheTableFollowsTheMaintenanceWindow) {
    auto data = LoadAndPrepare();
    const GSFMatrix startUp = data->m_network.m_gsf;
    std::vector<std::pair<int, int>> refreshed;
    RunDays(*data, 3, [&](int day, int hour, const std::string& log) {
        if (log.find("Updating GSF (Generation Shift Factors) ....") != std::string::npos) refreshed.emplace_back(day, hour);
        const GSFMatrix& gsf = data->m_network.m_gsf;
        const bool out = day == 2 && hour >= 5 && hour <= 7;
        // Row 1-2 at bus 2: -0.75 in the start-up network, -1 with 1-3 out.
        EXPECT_NEAR(gsf[0][1], out ? -1.0f : -0.75f, 1e-6) << day << " " << hour;
    });
    EXPECT_EQ(refreshed, (std::vector<std::pair<int, int>>{{2, 5}, {2, 8}}));
    EXPECT_EQ(data->m_network.m_gsf, startUp);
    ASSERT_TRUE(data->m_networkOfHour);
    EXPECT_EQ(data->m_networkOfHour->Count(NetworkOfHour::Path::LowRank), 1);
    EXPECT_EQ(data->m_networkOfHour->Count(NetworkOfHour::Path::StartUp), 1);
}

// The rebuilt table comes whole (the loss model stores it so); the
// negligible factors are cut by the threshold step of the hour.
TEST_F(HourlyEndToEnd, TheRebuiltTableIsCutByTheThresholdStep) {
    auto data = LoadAndPrepare();
    const GSFMatrix startUp = data->m_network.m_gsf;
    GSFMatrix cut = startUp;
    ApplyGSFThresholdToRows(cut, 0.3f);
    ASSERT_NE(cut, startUp);
    data->TQControl.m_gsfThreshold = 0.3f;
    TQHourlyUpdater updater;
    ASSERT_EQ(updater.updateNodalGSF(*data, true), 0) << m_console.str();
    EXPECT_EQ(data->m_network.m_gsf, startUp);
    ASSERT_EQ(data->ApplyGSFThreshold(), 0);
    EXPECT_EQ(data->m_network.m_gsf, cut);
}

// A rebuild gives both loss-estimate arrays one slot per modelling island
// and per region: a longer array is cut, a shorter one grows with zeros.
TEST_F(HourlyEndToEnd, TheLossEstimatesHoldOneSlotPerIslandAndRegion) {
    auto data = LoadAndPrepare();
    DispatchRecords& dr = data->m_dispatchRecords;
    dr.m_estimatedLoss.assign(9, 5.0);
    dr.m_prevEstimatedLoss.assign(1, 5.0);
    TQHourlyUpdater updater;
    ASSERT_EQ(updater.updateNodalGSF(*data, true), 0) << m_console.str();
    const std::size_t slots =
        std::size_t(data->m_network.m_sysTopo.ModelingIslandCount()) + data->RegionV.size();
    ASSERT_LT(slots, 9u);
    ASSERT_GT(slots, 1u);
    EXPECT_EQ(dr.m_estimatedLoss, std::vector<double>(slots, 5.0));
    std::vector<double> grown(slots, 0.0);
    grown[0] = 5.0;
    EXPECT_EQ(dr.m_prevEstimatedLoss, grown);
}

TEST_F(HourlyEndToEnd, OneAndEightThreadsGiveTheSameRecords) {
    auto one = LoadAndPrepare();
    auto eight = LoadAndPrepare();
    // Enough units for the parallel parts.
    for (TQData* data : {one.get(), eight.get()}) {
        const ThermalUnit model = data->TGenV[1];
        for (int i = 0; i < 4200; ++i) {
            ThermalUnit unit = model;
            unit.CapacityDeration = 0.5f + static_cast<float>(i % 7) / 14.0f;
            unit.HoursInState = -(i % 13);
            data->TGenV.push_back(unit);
        }
        data->m_dispatchRecords.m_thermal.resize(data->TGenV.size());
    }
    one->SetPoolWorkerCount(1);
    eight->SetPoolWorkerCount(8);
    RunDays(*one, 2, [](int, int, const std::string&) {});
    // The parallel parts run on the object's team: the process never holds
    // more threads than before plus the team (the sampler apart), also while
    // an hour runs.
    const int before = ThreadsNow();
    std::atomic<bool> running{true};
    std::atomic<int> peak{0};
    std::thread sampler([&] {
        while (running.load()) {
            peak = std::max(peak.load(), ThreadsNow() - 1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    RunDays(*eight, 2, [](int, int, const std::string&) {});
    running = false;
    sampler.join();
    EXPECT_LE(peak.load(), before + ThreadTeam::CoreWorkers());
    // 4,202 units in parts of at least kUnitsPerPart, one part per thread at most.
    const int parts = std::min(8, static_cast<int>(eight->TGenV.size()) / kUnitsPerPart);
    EXPECT_EQ(eight->Team().StartedWorkers(), std::min(ThreadTeam::CoreWorkers(), parts - 1));
    EXPECT_EQ(one->Team().StartedWorkers(), 0);
    ASSERT_EQ(one->TGenV.size(), eight->TGenV.size());
    for (size_t i = 0; i < one->TGenV.size(); ++i) {
        const ThermalHourState& a = one->TGenV[i].m_hour;
        const ThermalHourState& b = eight->TGenV[i].m_hour;
        ASSERT_EQ(a.EffBlock, b.EffBlock) << i;
        ASSERT_EQ(a.OfferCost, b.OfferCost) << i;
        ASSERT_EQ(a.FullLoadAvgCost, b.FullLoadAvgCost) << i;
        ASSERT_EQ(one->TGenV[i].StartupCost, eight->TGenV[i].StartupCost) << i;
        ASSERT_EQ(one->m_dispatchRecords.m_thermal[i].m_blockMW, eight->m_dispatchRecords.m_thermal[i].m_blockMW) << i;
    }
    EXPECT_EQ(one->m_network.m_gsf, eight->m_network.m_gsf);
}

// A table that no longer fits its layout cannot be rebuilt: the hour fails
// with the step named in the log, and the table in force is not replaced by
// a half-built one.
TEST_F(HourlyEndToEnd, AFailedRebuildEndsTheHour) {
    auto data = LoadAndPrepare();
    RunDays(*data, 1, [](int, int, const std::string&) {});
    data->m_network.m_gsf.ResizeRows(1);
    const GSFMatrix before = data->m_network.m_gsf;
    FakeCallees callees;
    TQHourlyUpdater updater;
    int result = 0;
    for (int hour = 1; hour <= 5 && result == 0; ++hour) {
        data->m_day = 2;
        data->m_hour = hour;
        int h = hour;
        const std::string log = LogOf([&] { result = updater.update(*data, callees, CalendarDate(2020, 1, 2), h); });
        if (hour < 5) {
            ASSERT_EQ(result, 0) << hour;
            ASSERT_EQ(updater.handOff(*data, callees), 0);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_NE(log.find("The shift factors of the hour could not be rebuilt."), std::string::npos) << log;
        }
    }
    EXPECT_EQ(data->m_network.m_gsf, before);
}

namespace {

// The case with bus 4 as second reference bus (Type 0).
class SecondReferenceEndToEnd : public HourlyEndToEnd {
protected:
    void Customize() override { m_case.Db().Execute("UPDATE Bus SET Type = 0 WHERE BusID = 4"); }

    // The second network state as the start-up steps keep it with the loss
    // model on: its table with bus 4 as swing bus, also stored by the second
    // loss model.
    void KeepSecondState(TQData& data) {
        data.TQControl.m_useLossModel = true;
        ASSERT_EQ(m_network.SaveNetworkState(data, 0), 0);
        const int swing = data.m_swingBusIndex;
        data.m_swingBusIndex = data.m_altSwingBusIndex;
        ASSERT_EQ(m_network.CheckSystemTopology(data), 0);
        ASSERT_EQ(m_network.BuildGSF(data), 0);
        ASSERT_EQ(m_network.StoreGSF(data, 1), 0);
        ASSERT_EQ(m_network.SaveNetworkState(data, 1), 0);
        ASSERT_EQ(m_network.RestoreNetworkState(data, 0), 0);
        data.m_swingBusIndex = swing;
        ASSERT_EQ(m_network.CheckSystemTopology(data), 0);
        ASSERT_EQ(m_network.StoreGSF(data, 0), 0);
    }
};

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(SecondReferenceEndToEnd, BothReferenceTablesFollowTheWindow) {
    auto data = LoadAndPrepare();
    ASSERT_EQ(data->m_hasAltSwingBus, 1);
    KeepSecondState(*data);
    const GSFMatrix startUp = data->m_network.m_gsf;
    const GSFMatrix secondStartUp = data->m_network.m_states[1].m_gsf;
    std::vector<std::pair<int, int>> refreshed;
    RunDays(*data, 3, [&](int day, int hour, const std::string& log) {
        const size_t lines = Occurrences(log, "Updating GSF (Generation Shift Factors) ....");
        if (lines > 0) {
            // One table for each reference bus.
            EXPECT_EQ(lines, 2u) << day << " " << hour;
            refreshed.emplace_back(day, hour);
        }
        const bool out = day == 2 && hour >= 5 && hour <= 7;
        const GSFMatrix& first = data->m_network.m_gsf;
        const GSFMatrix& second = data->m_network.m_states[1].m_gsf;
        // Row 1-2, columns of buses 1 and 2. Swing bus 1: bus 2 sends -0.75
        // through 1-2 in the meshed network, -1 with 1-3 out. Bus 4 as
        // reference: bus 1 sends half its injection through 1-2 (all of it
        // with 1-3 out), bus 2 sends -0.25 (nothing with 1-3 out).
        EXPECT_NEAR(first[0][0], 0.0f, 1e-6) << day << " " << hour;
        EXPECT_NEAR(first[0][1], out ? -1.0f : -0.75f, 1e-6) << day << " " << hour;
        EXPECT_NEAR(second[0][0], out ? 1.0f : 0.5f, 1e-6) << day << " " << hour;
        EXPECT_NEAR(second[0][1], out ? 0.0f : -0.25f, 1e-6) << day << " " << hour;
        EXPECT_NEAR(second[2][0], out ? 0.0f : 0.5f, 1e-6) << day << " " << hour;  // row 1-3, out or shared
        // The second loss model starts its adjustment from the same table.
        EXPECT_EQ(data->m_lossModels[1].m_storedGSF, second) << day << " " << hour;
        EXPECT_EQ(data->m_lossModels[0].m_storedGSF, first) << day << " " << hour;
    });
    EXPECT_EQ(refreshed, (std::vector<std::pair<int, int>>{{2, 5}, {2, 8}}));
    // The reference flags are those of bus 1 again, and both tables are back
    // at their start-up values.
    EXPECT_NE(data->BusV[0].m_reference, 0);
    EXPECT_EQ(data->BusV[3].m_reference, 0);
    EXPECT_EQ(data->m_network.m_gsf, startUp);
    for (int r = 0; r < secondStartUp.RowCount(); ++r) {
        for (size_t c = 0; c < secondStartUp[r].size(); ++c) {
            EXPECT_NEAR(data->m_network.m_states[1].m_gsf[r][c], secondStartUp[r][c], 1e-6) << r << " " << c;
        }
    }
}

namespace {

// The case with a resistance of 0.01 on every branch and its loss matrix:
// every bus is a loss-model entry, then the load area.
class LossyEndToEnd : public HourlyEndToEnd {
protected:
    void Customize() override { m_case.Db().Execute("UPDATE Branch SET R = 0.01"); }

    std::unique_ptr<TQData> LoadWithLossModel() {
        auto data = LoadAndPrepare();
        TQData& d = *data;
        d.TQControl.m_useLossModel = true;
        EXPECT_EQ(m_network.MarkLossElements(d, 0), 0);
        EXPECT_EQ(m_network.PrepareMonitoredElements(d, 1, 0), 0);
        EXPECT_EQ(m_network.PrepareInjectionBuses(d, 1), 0);
        EXPECT_EQ(m_network.CalcBranchBaseFlow(d, 0), 0);
        EXPECT_EQ(m_network.CalculateLossMatrix(d, 0), 0);
        EXPECT_EQ(m_network.PrepareMonitoredElements(d, 0, 0), 0);
        EXPECT_EQ(m_network.PrepareInjectionBuses(d, 0), 0);
        EXPECT_EQ(m_network.BuildGSF(d), 0);
        EXPECT_EQ(m_network.StoreGSF(d, 0), 0);
        EXPECT_EQ(m_network.LoadLossMatrix(d, 0), 0);
        SizeDispatchRecords(d);
        return data;
    }
};

}  // namespace

// 0.5 per unit injected at bus 2 alone. With the coefficients of the case
// (C(2,2) = 0.006875, C(4,2) = 0.00375, bus 1 the swing bus), a factor is
// 1 - C x 0.5 smoothed against the previous factor 1: the new value weighs
// 0.7 in the first hour of the start date, 0.3 in later hours; before any
// commitment of the study nothing is injected yet.
TEST_F(LossyEndToEnd, HourlyDeliveryFactorsAndTheirShiftFactors) {
    auto data = LoadWithLossModel();
    TQData& d = *data;
    ASSERT_EQ(d.m_lossModels[0].m_entryBusIds, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_NEAR(d.m_lossModels[0].GetC(1, 1), 0.006875f, 1e-8);
    ASSERT_NEAR(d.m_lossModels[0].GetC(1, 3), 0.00375f, 1e-8);
    const GSFMatrix stored = d.m_lossModels[0].m_storedGSF;
    const double area = d.m_lossModels[0].GetC(4, 1);  // the load area's entry against bus 2
    d.TQControl.m_updateGSFHourly = true;
    struct Case {
        const char* name;
        int day, hour;
        bool dispatchPhase;
        int dispatchCount;  // commitments of the day so far
        double weight;      // of the new value; 0: nothing injected
    };
    const Case cases[] = {
        {"first hour, committing", 1, 1, false, 0, 0.0},
        {"first hour, dispatching", 1, 1, true, 1, 0.7},
        {"first hour, dispatching before any commitment", 1, 1, true, 0, 0.0},
        {"later hour", 2, 3, false, 0, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Bus& bus : d.BusV) bus.m_deliveryFactor = 1.0f;
        for (NetworkLoadArea& a : d.m_network.m_loadAreas) a.m_deliveryFactor = 1.0f;
        d.m_day = c.day;
        d.m_hour = c.hour;
        d.m_dispatchMode = c.dispatchPhase;
        d.m_hourlyState.m_dispatchCount = c.dispatchCount;
        d.m_dispatchRecords.m_busInjection = {0.0, 0.5, 0.0, 0.0};
        ASSERT_EQ(CalcHourlyDeliveryFactors(d), 0);
        const double k = c.weight * 0.5;
        EXPECT_FLOAT_EQ(d.BusV[0].m_deliveryFactor, 1.0f);
        EXPECT_FLOAT_EQ(d.BusV[1].m_deliveryFactor, static_cast<float>(1.0 - k * 0.006875));
        EXPECT_FLOAT_EQ(d.BusV[3].m_deliveryFactor, static_cast<float>(1.0 - k * 0.00375));
        const float areaFactor = static_cast<float>(1.0 - k * area);
        EXPECT_FLOAT_EQ(d.m_network.m_loadAreas[0].m_deliveryFactor, areaFactor);
        // The dispatch reads the area's factor from its record.
        EXPECT_FLOAT_EQ(d.m_dispatchRecords.m_loadAreas[0].m_deliveryFactor, areaFactor);
        // Row 1-2 is referred to its to-bus (bus 2; no interface turns it):
        // bus 2's own column stays, bus 4's scales by DF(4) / DF(2).
        const double ratio = static_cast<double>(d.BusV[3].m_deliveryFactor) / d.BusV[1].m_deliveryFactor;
        EXPECT_FLOAT_EQ(d.m_network.m_gsf[0][1], stored[0][1]);
        EXPECT_FLOAT_EQ(d.m_network.m_gsf[0][3], static_cast<float>(ratio * stored[0][3]));
        if (c.weight > 0) EXPECT_NE(d.m_network.m_gsf[0][3], stored[0][3]);
        // The stored table stays the loss-free one.
        EXPECT_EQ(d.m_lossModels[0].m_storedGSF, stored);
    }
}

// After a solve at the start-date hour the factors are recalculated from the
// hour's own injections; the shift factors stay.
TEST_F(LossyEndToEnd, RecalculationAfterADispatchKeepsTheShiftFactors) {
    auto data = LoadWithLossModel();
    TQData& d = *data;
    const GSFMatrix table = d.m_network.m_gsf;
    d.m_day = 2;
    d.m_hour = 3;
    d.m_dispatchRecords.m_busInjection = {0.0, 0.5, 0.0, 0.0};
    ASSERT_EQ(CalcDispatchDeliveryFactors(d), 0);
    EXPECT_FLOAT_EQ(d.BusV[1].m_deliveryFactor, static_cast<float>(1.0 - 0.15 * 0.006875));
    EXPECT_EQ(d.m_network.m_gsf, table);
    // A table whose loss-free copy was never stored is refused, not zeroed.
    d.m_lossModels[0].m_storedGSF = GSFMatrix();
    EXPECT_EQ(CalcHourlyDeliveryFactors(d), 1);
    EXPECT_EQ(d.m_network.m_gsf, table);
}

namespace {

// The lossy case with bus 4 as second reference bus: a loss matrix and a
// network state for each reference, as the start-up steps prepare them.
class LossySecondReference : public SecondReferenceEndToEnd {
protected:
    void Customize() override {
        SecondReferenceEndToEnd::Customize();
        m_case.Db().Execute("UPDATE Branch SET R = 0.01");
    }

    void PrepareState(TQData& d, int state) {
        EXPECT_EQ(m_network.MarkLossElements(d, state), 0);
        EXPECT_EQ(m_network.PrepareMonitoredElements(d, 1, 0), 0);
        EXPECT_EQ(m_network.PrepareInjectionBuses(d, 1), 0);
        EXPECT_EQ(m_network.CalcBranchBaseFlow(d, state), 0);
        EXPECT_EQ(m_network.CalculateLossMatrix(d, state), 0);
        EXPECT_EQ(m_network.PrepareMonitoredElements(d, 0, 0), 0);
        EXPECT_EQ(m_network.PrepareInjectionBuses(d, 0), 0);
        EXPECT_EQ(m_network.BuildGSF(d), 0);
        EXPECT_EQ(m_network.StoreGSF(d, state), 0);
        EXPECT_EQ(m_network.LoadLossMatrix(d, state), 0);
        EXPECT_EQ(m_network.SaveNetworkState(d, state), 0);
    }
};

}  // namespace

// Each loss model computes its factors on its own network state: the second
// one's (bus 4 the reference) stay with that state, the first one's are the
// records in force, and each table is adjusted from its own stored copy.
TEST_F(LossySecondReference, EachReferenceKeepsItsOwnFactors) {
    auto data = LoadAndPrepare();
    TQData& d = *data;
    d.TQControl.m_useLossModel = true;
    d.TQControl.m_updateGSFHourly = true;
    PrepareState(d, 0);
    const int swing = d.m_swingBusIndex;
    d.m_swingBusIndex = d.m_altSwingBusIndex;
    ASSERT_EQ(m_network.CheckSystemTopology(d), 0);
    PrepareState(d, 1);
    ASSERT_EQ(m_network.RestoreNetworkState(d, 0), 0);
    d.m_swingBusIndex = swing;
    ASSERT_EQ(m_network.CheckSystemTopology(d), 0);
    SizeDispatchRecords(d);
    const GSFMatrix first = d.m_lossModels[0].m_storedGSF;
    const GSFMatrix second = d.m_lossModels[1].m_storedGSF;
    ASSERT_NE(first, second);

    d.m_day = 2;
    d.m_hour = 3;
    d.m_dispatchRecords.m_busInjection = {0.0, 0.5, 0.0, 0.0};
    ASSERT_EQ(CalcHourlyDeliveryFactors(d), 0);
    const std::vector<Bus>& secondBuses = d.m_network.m_states[1].m_buses;
    ASSERT_EQ(secondBuses.size(), 4u);
    // In force: bus 1 the reference, bus 2 as the first model makes it.
    EXPECT_FLOAT_EQ(d.BusV[0].m_deliveryFactor, 1.0f);
    EXPECT_FLOAT_EQ(d.BusV[1].m_deliveryFactor, static_cast<float>(1.0 - 0.15 * 0.006875));
    EXPECT_LT(d.BusV[3].m_deliveryFactor, 1.0f);
    // The second state: bus 4 the reference.
    EXPECT_FLOAT_EQ(secondBuses[3].m_deliveryFactor, 1.0f);
    EXPECT_NE(secondBuses[1].m_deliveryFactor, d.BusV[1].m_deliveryFactor);
    EXPECT_NE(secondBuses[3].m_reference, 0);
    EXPECT_NE(d.BusV[0].m_reference, 0);
    // Both tables adjusted, from their own loss-free copies.
    EXPECT_EQ(d.m_lossModels[0].m_storedGSF, first);
    EXPECT_EQ(d.m_lossModels[1].m_storedGSF, second);
    EXPECT_NE(d.m_network.m_gsf, first);
    EXPECT_NE(d.m_network.m_states[1].m_gsf, second);
    EXPECT_EQ(d.m_network.m_gsf.RowCount(), first.RowCount());
}
