// A case through the engine's readers and the start-up network steps, then
// three days of the hourly driver and the hand-off: the table is refreshed
// exactly when branch availability changes, and the hours give the same
// records with one and with several threads.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "TestFiles.h"
#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/elements/hourly/HourlyCallees.h"
#include "engine/hourly/FakeCallees.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/network/NetworkOfHour.h"
#include "engine/network/service/EngineNetworkService.h"

using tq::db::Value;

namespace {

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
        m_case.Close();
        SetLogConsole(&m_console);
        OpenLogFile(m_case.Folder() + "Tarvolen_Log.txt");
    }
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
    RunDays(*eight, 2, [](int, int, const std::string&) {});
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
