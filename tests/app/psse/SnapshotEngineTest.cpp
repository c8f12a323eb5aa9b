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
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "engine/fixtures/ProgramRun.h"

using namespace tq::exchange;

TEST(SnapshotEngine, ModeThreeHourThroughTheRawExportAndTheACLoadFlow) {
    ExchangeCase c;
    // A ring of three buses, loads at 102 and 103, units at 101 (swing) and 103.
    std::map<rawfix::Section, std::string> s;
    s[rawfix::Bus] = "101,'ONE',230,3,0,0,1,1,1.0,0,1\n102,'TWO',230,1,0,0,1,1,1.0,0,1\n"
                     "103,'THREE',230,2,0,0,1,1,1.0,0,1\n";
    s[rawfix::Load] = "102,'1',1,1,1,120,20,0,0,0,0,1\n103,'1',1,1,1,60,10,0,0,0,0,1\n";
    s[rawfix::Generator] = "101,'1',100,0,100,-100,1.0,0,200,0,1,0,0,1,1,100,300,0,1,1.0\n"
                           "103,'1',80,0,100,-100,1.0,0,200,0,1,0,0,1,1,100,200,0,1,1.0\n";
    s[rawfix::Branch] = "101,102,'1',0.01,0.1,0,300,300,300,0,0,0,0,1,0,1,1.0\n"
                        "102,103,'1',0.01,0.2,0,300,300,300,0,0,0,0,1,0,1,1.0\n"
                        "101,103,'1',0.01,0.25,0,300,300,300,0,0,0,0,1,0,1,1.0\n";
    s[rawfix::Area] = "1,101,0,10,'AREA1'\n";
    s[rawfix::Zone] = "1,'Z1'\n";
    s[rawfix::Owner] = "1,'O1'\n";
    {
        ImportPSSE import(c.context);
        import.ImportPSSERAW(c.Write("case.raw", rawfix::File(30, s, "0, 100.0, 30")), "30");
        ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
    }
    const int year = tq::app::GetStartYear(c.Db());
    {
        tq::db::Statement st = c.Db().Prepare("SELECT LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
        while (st.Step()) c.builder.AddLoadFile(static_cast<int>(st.GetInt64(0)), "LA" + std::to_string(st.GetInt64(0)), 180.0, year);
    }
    const int hour = 30;
    // The engine writes SimulationControl.txt from the case's parameters:
    // generation, variable 9 and commitment per unit, the load per area.
    c.builder.SetParameter(201, "00001000101000000000000000");
    c.builder.SetParameter(205, "0000000000100000000000000000");
    const std::string folder = c.context.caseFolder + "/";
    hourfiles::Header header{year, 1, 1, year, 12, 31};
    const std::uint64_t hours = 8760;
    auto name = [&](tq::results::ResultFile f) { return folder + tq::results::ResultFileName(f, year, false); };
    hourfiles::File gen;
    gen.header = header;
    gen.count = 2;
    gen.directory = hourfiles::GeneratorDirectory({{"U101", 101, "1"}, {"U103", 103, "1"}});
    gen.recordBytes = 4 * 7;
    gen.records.push_back({hour, {25.0f, 100.0f, 1.0f, 1.0f, 80.0f, 1.0f, 1.0f}});
    gen.Write(name(tq::results::ResultFile::HourlyGenerator), hours);
    hourfiles::File system;
    system.header = header;
    system.count = 1;
    system.directory = std::string("\x01\0\0\0System\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 24);
    system.recordBytes = 4 * 12;
    std::vector<float> values(12, 0.0f);
    values[9] = 180.0f;
    system.records.push_back({hour, values});
    system.Write(name(tq::results::ResultFile::HourlySystem), hours);
    for (auto kind : {tq::results::ResultFile::HourlyShifter, tq::results::ResultFile::HourlyDCLine}) {
        hourfiles::File empty;
        empty.header = header;
        empty.Write(name(kind), 0);
    }
    hourfiles::File area;
    area.header = header;
    area.count = 1;
    area.directory = hourfiles::AreaDirectory(1);
    area.recordBytes = 4;
    area.records.push_back({hour, {180.0f}});
    area.Write(name(tq::results::ResultFile::HourlyArea), hours);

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
    EXPECT_EQ(ac[0], "0 100 30");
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
