// An hour of a case imported from a RAW file, through the engine's
// single-hour power flow (Tarvolen, mode 3) and the RAW export: the V26
// file's angles are those of BusAngle.bin and the file imports again; the
// V30 file solved by the AC load flow (Quarvin) holds its voltages and
// imports again.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/core/psse/ACLoadFlowStep.h"
#include "app/core/psse/ExportPSSE.h"
#include "app/core/psse/HourResults.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/HourFiles.h"
#include "app/psse/RawFixtures.h"
#include "app/psse/RingHourCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "engine/fixtures/ProgramRun.h"

using namespace tq::exchange;

TEST(SnapshotEngine, ModeThreeHourThroughTheRawExportAndTheACLoadFlow) {
    ExchangeCase c;
    const int hour = 30;
    const int year = PrepareRingHour(c, hour);
    ASSERT_NE(year, 0);
    const std::string folder = c.context.caseFolder + "/";

    const std::string database = c.builder.DatabasePath();
    c.builder.Close();
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.context.caseFolder,
                                          {database, "3", std::to_string(hour), std::to_string(year), "3", "12"});
    ASSERT_EQ(run.exitCode, 0) << run.console << c.Read("Tarvolen_Log.txt");
    ASSERT_EQ(c.Read("TQStatus_SingleHourPF.txt"), "0") << run.console << c.Read("Tarvolen_Log.txt");
    std::vector<BusAngleRow> angles;
    std::string error;
    ASSERT_TRUE(ReadBusAngleFile(folder + "BusAngle.bin", angles, error)) << error;
    ASSERT_EQ(angles.size(), 3u);
    EXPECT_NE(angles[1].angle, 0.0f);

    tq::db::Connection db(database);
    ExchangeContext context{db, c.context.caseFolder, c.host};
    ExportPSSE exporter(context);
    ASSERT_EQ(exporter.OutputPSSERAW(folder + "hour.raw", {year, 1, 2}, hour, "V26"), 0) << exporter.ErrorMessage();
    const auto lines = TextLines(c.Read("hour.raw"));
    ASSERT_GE(lines.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%10.4f", static_cast<double>(angles[i].angle));
        // VA, the tenth field of the bus record.
        std::string field = lines[3 + i];
        for (int k = 0; k < 9; ++k) field = field.substr(field.find(',') + 1);
        EXPECT_EQ(field.substr(0, field.find(',')), expected) << lines[3 + i];
    }
    ExchangeCase again;
    ImportPSSE reimport(again.context);
    reimport.ImportPSSERAW(again.Write("hour.raw", c.Read("hour.raw")), "26");
    ASSERT_FALSE(reimport.Failed()) << reimport.ErrorMessage();
    EXPECT_EQ(again.Count("Bus"), 3);
    EXPECT_NEAR(again.Scalar("SELECT VA FROM Bus WHERE BusID = 102").AsDouble(), angles[1].angle, 1e-4);

    // The V30 file of the hour through the installed AC load flow.
    ASSERT_EQ(exporter.OutputPSSERAW(folder + "ac.raw", {year, 1, 2}, hour, "V30"), 0) << exporter.ErrorMessage();
    ChildProcessRunner runner;
    ACLoadFlowStep step(context, runner, QUARVIN_FOLDER);
    step.SetPause([] {});
    ASSERT_TRUE(step.CallACPF(folder + "ac.raw"));
    ASSERT_TRUE(step.ExportACPSSE(folder + "ac.raw"));
    const auto ac = TextLines(c.Read("ac.raw"));
    ASSERT_GE(ac.size(), 6u);
    EXPECT_EQ(ac[0], "0 100");
    ExchangeCase third;
    ImportPSSE acImport(third.context);
    acImport.ImportPSSERAW(third.Write("ac.raw", c.Read("ac.raw")), "30");
    ASSERT_FALSE(acImport.Failed()) << acImport.ErrorMessage();
    // AC voltages: below 1 pu at the load bus, the swing as written; AC angles
    // near the DC ones.
    EXPECT_LT(third.Scalar("SELECT VM FROM Bus WHERE BusID = 102").AsDouble(), 1.0);
    EXPECT_DOUBLE_EQ(third.Scalar("SELECT VM FROM Bus WHERE BusID = 101").AsDouble(), 1.0);
    EXPECT_NEAR(third.Scalar("SELECT VA FROM Bus WHERE BusID = 102").AsDouble(), angles[1].angle, 1.0);
}
