// The ancillary-service schedule's set-up and its hourly file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DispatchFixture.h"
#include "engine/core/TempFolder.h"
#include "engine/dispatch/ASSchedule.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/ProgramRun.h"

namespace {

// A data object with one load area, one region and one combined zone, 801 as
// `selection` and the settings of each zone sized.
std::unique_ptr<TQData> ScheduleCase(const std::string& selection, const TempFolder& folder) {
    auto d = std::make_unique<TQData>();
    TQData& data = *d;
    TQControl& c = data.TQControl;
    c.m_caseFolder = folder.Path();
    c.m_asTypeCount = 0;
    for (int k = 0; k < 6; ++k) {
        c.m_asTypes[k] = -1;
        c.m_asPenalties[k] = 500.0f;
    }
    for (int k = 0; k < 6; ++k) {
        if (selection[std::size_t(k)] != '1') continue;
        c.m_asPenalties[c.m_asTypeCount] = 1000.0f + float(k);  // 802 + k
        c.m_asTypes[c.m_asTypeCount++] = k;
    }
    c.m_asEnabled = c.m_asTypeCount > 0;
    data.LoadAreaV.resize(1);
    data.LoadAreaV[0].m_loadAreaName = "North";
    data.RegionV.resize(1);
    data.CombinedAreaRegionV.resize(1);
    data.m_asDownRequired = data.m_asUpRequired = true;
    return d;
}

TEST(ASScheduleTest, SetUpBySelection) {
    TempFolder folder;
    auto d = ScheduleCase("000100", folder);
    TQData& data = *d;
    data.CombinedAreaRegionV[0].m_asEnforce[3] = true;
    LogCapture log;
    ASSchedule& s = data.TQASSchedule;
    ASSERT_EQ(s.Initialize(data), 0);
    EXPECT_TRUE(data.TQControl.m_asEnabled);
    EXPECT_EQ(s.GetNumASTypes(), 1);
    const int indices[6] = {3, -1, -1, -1, -1, -1}, positions[6] = {-1, -1, -1, 0, -1, -1};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(s.GetASTypeIndices()[k], indices[k]) << k;
        EXPECT_EQ(s.GetASPositionOfType()[k], positions[k]) << k;
    }
    ASSERT_EQ(s.m_codes.size(), 1u);
    EXPECT_EQ(s.m_codes[0], "SR");
    EXPECT_EQ(s.m_penalties[0], 1003.0f);
    EXPECT_FALSE(data.m_asDownRequired);
    EXPECT_TRUE(data.m_asUpRequired);
    // Stage copies share the file; destroyed in any order, it is closed once,
    // by its owner.
    {
        auto first = std::make_unique<ASSchedule>(s);
        ASSchedule second;
        second = s;
        EXPECT_TRUE(first->HasOutputFile());
        first.reset();
        EXPECT_EQ(second.CloseOutputFile(), 0);
        EXPECT_TRUE(s.HasOutputFile());
    }
    EXPECT_EQ(s.CloseOutputFile(), 0);
    EXPECT_FALSE(s.HasOutputFile());
    EXPECT_EQ(folder.Read("HourlyAncillaryService.csv"), "Hourly ancillary service price.\nHour,\n");

    // Down services only: the up requirements are dropped.
    auto down = ScheduleCase("110000", folder);
    down->LoadAreaV[0].m_asEnforce[1] = true;
    ASSERT_EQ(down->TQASSchedule.Initialize(*down), 0);
    EXPECT_TRUE(down->m_asDownRequired);
    EXPECT_FALSE(down->m_asUpRequired);
    EXPECT_EQ(down->TQASSchedule.m_codes, (std::vector<std::string>{"RDR", "FDR"}));
}

TEST(ASScheduleTest, NoEnforcedServiceSwitchesTheModelOff) {
    TempFolder folder;
    folder.Write("HourlyAncillaryService.csv", "old");
    auto d = ScheduleCase("000100", folder);
    TQData& data = *d;
    // An enforced service that is not modelled does not count.
    data.LoadAreaV[0].m_asEnforce[2] = true;
    data.LoadAreaV[0].m_asLargestOnLineUnit[3] = true;
    LogCapture log;
    ASSERT_EQ(data.TQASSchedule.Initialize(data), 0);
    EXPECT_FALSE(data.TQControl.m_asEnabled);
    EXPECT_FALSE(data.TQASSchedule.HasOutputFile());
    EXPECT_EQ(folder.Read("HourlyAncillaryService.csv"), "old");
    const std::string text = log.Text();
    EXPECT_NE(text.find("Warning: Ancillary service is disabled, since no requirement is enforced."), std::string::npos)
        << text;

    // Modelled and enforced with a largest-unit term: the set-up says
    // nothing more than its own lines.
    auto e = ScheduleCase("000100", folder);
    e->LoadAreaV[0].m_asEnforce[3] = true;
    e->LoadAreaV[0].m_asLargestOnLineUnit[3] = true;
    const std::size_t before = log.Text().size();
    ASSERT_EQ(e->TQASSchedule.Initialize(*e), 0);
    EXPECT_TRUE(e->TQControl.m_asEnabled);
    EXPECT_EQ(log.Text().substr(before), "");

    // Counts outside 1 to 6 and bad codes fail.
    ASSchedule s;
    EXPECT_EQ(s.SetNumASTypes(0), 1);
    EXPECT_EQ(s.SetNumASTypes(7), 1);
    ASSERT_EQ(s.SetNumASTypes(2), 0);
    const int bad[2] = {3, 6};
    EXPECT_EQ(s.SetASTypeIndices(bad), 1);
    EXPECT_EQ(s.GetASTypeIndices()[0], 3);
}

// The engine program with SR selected: the file is written at set-up when
// the load area enforces SR; otherwise the run goes on without the model.
TEST(ASScheduleTest, ProgramWritesTheFileOrWarns) {
    for (const bool enforce : {true, false}) {
        CaseBuilder c;
        c.BuildMinimalCase(2020);
        c.SetParameter(12, "1/1/2020");
        c.AddBusLoad(1, "1", 80);
        for (int key : {10, 11}) {
            c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, "
                   "V8, V9, V10, V11, V12) VALUES (?, 2, 2020, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                   {key});
        }
        c.Exec("DELETE FROM SimulationControl WHERE ParameterID = 801");
        c.Exec("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (801, 'Ancillary Service Types', "
               "'000100')");
        c.Exec(std::string("INSERT INTO AreaRegionAS (ID, Type, ASType, EnforceReserve, MWReserve) VALUES (1, 1, 4, ") +
               (enforce ? "-1" : "0") + ", 10)");
        c.Close();
        const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.Folder(), {c.DatabasePath()});
        const std::string log = c.Files().Exists("Tarvolen_Log.txt") ? c.Files().Read("Tarvolen_Log.txt") : "";
        // The day runs with the schedule or with the commitment reserve.
        const std::size_t stop = log.find(" is not available in this build.");
        if (run.exitCode != 0 && stop != std::string::npos) {
            GTEST_SKIP() << "Tarvolen stops at a subsystem not in this build: " << log.substr(log.rfind('\n', stop) + 1);
        }
        EXPECT_EQ(run.exitCode, 0) << log;
        EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
        const bool warned = log.find("Warning: Ancillary service is disabled, since no requirement is enforced.") !=
                            std::string::npos;
        EXPECT_EQ(warned, !enforce) << log;
        ASSERT_EQ(c.Files().Exists("HourlyAncillaryService.csv"), enforce) << log;
        if (enforce) {
            EXPECT_EQ(c.Files().Read("HourlyAncillaryService.csv"), "Hourly ancillary service price.\nHour,\n");
        }
    }
}

// The hour's requirements: one load area (requirement row 0), one region
// (row 1), the system row (2) and one combined zone (row 3).
TEST(ASScheduleTest, HourlyRequirementsAndCumulation) {
    TempFolder folder;
    auto d = ScheduleCase("001110", folder);
    TQData& data = *d;
    data.m_year = 2020;
    data.m_month = 1;
    data.m_day = 1;
    data.m_hour = 1;
    data.m_thermalCount = 1;
    data.TGenV.resize(1);
    data.m_loadAreaCount = data.m_regionCount = data.m_combinedAreaRegionCount = 1;
    SizeDispatchRecords(data);
    data.m_dispatchRecords.m_loadAreas[0].m_plants.m_thermalPlants.Append(0);
    data.m_asZones.assign(4, std::vector<ASZoneService>(3));
    data.m_asZonesPeak = data.m_asZonesOffPeak = data.m_asZones;
    data.LoadAreaV[0].m_hourLoad = 1000;
    ASAreaSettings& a = data.LoadAreaV[0];
    // RUR 20 MW, SR 0.05 x 1000 MW + 10 = 60 MW, NSR 30 MW.
    a.m_asEnforce[2] = a.m_asEnforce[3] = a.m_asEnforce[4] = true;
    a.m_asMWReserve[2] = 20;
    a.m_asBaseLoadPercent[3] = 0.05f;
    a.m_asMWReserve[3] = 10;
    a.m_asMWReserve[4] = 30;
    // The combined zone's SR follows a shape: index 0 at hour 1 of 1 January,
    // 8783 at hour 24 of 31 December of a leap year.
    ASAreaSettings& c = data.CombinedAreaRegionV[0];
    c.m_asEnforce[3] = true;
    c.m_asShapeAdderFlag[3] = true;
    c.m_asShapeAdderMultiplier[3] = 2.0f;
    c.m_asShape[3].assign(8784, 0.0f);
    c.m_asShape[3][0] = 5.0f;
    c.m_asShape[3][8783] = 7.0f;
    // Off-peak slots brought into the current table; the percent slot stays
    // but no longer counts.
    data.m_asZonesOffPeak[0][1].m_percent = 0.5f;
    data.m_asResourcesOffPeak.assign(1, ASResource{std::vector<ASOffer>(3)});
    data.m_asResourcesOffPeak[0].m_offers[1].m_amount = 50;
    data.m_asResourcesOffPeak[0].m_offers[1].m_price = 2;
    data.m_asResources.assign(1, ASResource{std::vector<ASOffer>(3)});
    ASSERT_EQ(data.TQASSchedule.Initialize(data), 0);
    ASSchedule& s = data.TQASSchedule;
    ASSERT_EQ(s.UsePeakASData(data, false), 0);
    EXPECT_EQ(data.m_asResources[0].m_offers[1].m_amount, 50.0f);
    EXPECT_EQ(data.m_asResources[0].m_offers[1].m_price, 2.0f);
    ASSERT_EQ(s.CalcASRequirement(data), 0);
    const auto& area = data.m_asZones[0];
    EXPECT_FLOAT_EQ(area[1].capRequired, 60);
    const float modified[3] = {20, 80, 110};
    for (int p = 0; p < 3; ++p) EXPECT_FLOAT_EQ(area[std::size_t(p)].capRequiredModified, modified[p]) << p;
    EXPECT_FALSE(data.m_asZones[1][1].m_enforced);
    EXPECT_EQ(data.m_asZones[1][1].capRequired, 0.0f);
    EXPECT_FLOAT_EQ(data.m_asZones[3][1].capRequired, 10);
    const auto& eligible = data.m_dispatchRecords.m_thermal[0].m_asEligible;
    EXPECT_TRUE(eligible[2] && eligible[3] && eligible[4]);
    EXPECT_FALSE(eligible[0] || eligible[1] || eligible[5]);
    data.m_year = 2020;
    data.m_month = 12;
    data.m_day = 31;
    data.m_hour = 24;
    ASSERT_EQ(s.CalcASRequirement(data), 0);
    EXPECT_FLOAT_EQ(data.m_asZones[3][1].capRequired, 14);
    // Before a commitment: thermal awards and zone results cleared.
    data.m_asResources[0].m_offers[1].m_award = 9;
    data.m_asZones[0][1].m_served = data.m_asZones[0][1].m_price = data.m_asZones[2][0].m_slack = 3;
    ASSERT_EQ(s.ClearASCap(data), 0);
    EXPECT_EQ(data.m_asResources[0].m_offers[1].m_award, 0.0f);
    EXPECT_EQ(data.m_asZones[0][1].m_served + data.m_asZones[0][1].m_price, 0.0f);
    EXPECT_EQ(data.m_asZones[2][0].m_slack, 0.0f);
    (void)s.CloseOutputFile();
}

}  // namespace
