// The hourly snapshot dialog end to end: a RAW-imported case with synthetic
// results of a finished run, the real engine's single-hour power flow and the
// real AC load flow, started by the dialog from the programs folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/core/pslf/OutputToPSSE.h"
#include "app/core/psse/ACLoadFlowStep.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/Prompt.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/HourFiles.h"
#include "app/psse/RawFixtures.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "engine/fixtures/ProgramRun.h"

using namespace tq::exchange;

TEST(SnapshotDialogEngine, AnACSnapshotHoldsQuarvinsVoltagesAndImportsAgain) {
    ExchangeCase c;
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
    {
        ImportPSSE import(c.context);
        import.ImportPSSERAW(c.Write("case.raw", rawfix::File(30, s, "0, 100.0, 30")), "30");
        ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
    }
    const int year = tq::app::GetStartYear(c.Db());
    {
        tq::db::Statement st = c.Db().Prepare("SELECT LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
        while (st.Step())
            c.builder.AddLoadFile(static_cast<int>(st.GetInt64(0)), "LA" + std::to_string(st.GetInt64(0)), 180.0, year);
    }
    // Hour 30 (2 January, 5 AM) of a finished run: generation, variable 9 and
    // commitment per unit, the load per area.
    const int hour = 30;
    c.builder.SetParameter(201, "00001000101000000000000000");
    c.builder.SetParameter(205, "0000000000100000000000000000");
    const std::string folder = c.context.caseFolder + "/";
    const hourfiles::Header header{year, 1, 1, year, 12, 31};
    auto name = [&](tq::results::ResultFile f) { return folder + tq::results::ResultFileName(f, year, false); };
    // A record: a leading value, then generation, maintenance and commitment per unit.
    hourfiles::File{header, 2, hourfiles::GeneratorDirectory({{"U101", 101, "1"}, {"U103", 103, "1"}}), 4 * 7,
                    {{hour, {25.0f, 100.0f, 1.0f, 1.0f, 80.0f, 1.0f, 1.0f}}}}
        .Write(name(tq::results::ResultFile::HourlyGenerator), 8760);
    std::vector<float> system(12, 0.0f);
    system[9] = 180.0f;
    hourfiles::File{header, 1, std::string("\x01\0\0\0System\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 24), 4 * 12,
                    {{hour, system}}}
        .Write(name(tq::results::ResultFile::HourlySystem), 8760);
    for (auto kind : {tq::results::ResultFile::HourlyShifter, tq::results::ResultFile::HourlyDCLine})
        hourfiles::File{header, 0, {}, 0, {}}.Write(name(kind), 0);
    hourfiles::File{header, 1, hourfiles::AreaDirectory(1), 4, {{hour, {180.0f}}}}.Write(
        name(tq::results::ResultFile::HourlyArea), 8760);
    std::ofstream(folder + "HourlyBus_" + std::to_string(year) + ".bin").put('\0');
    // The run's settings file, as the engine's run left it.
    const std::string database = c.builder.DatabasePath();
    c.builder.Close();
    const ProgramOutcome run = RunProgram(TARVOLEN_PATH, c.context.caseFolder,
                                          {database, "3", std::to_string(hour), std::to_string(year), "3", "12"});
    ASSERT_EQ(run.exitCode, 0) << run.console;

    tq::db::Connection db(database);
    ExchangeContext context{db, c.context.caseFolder, c.host};
    tq::app::ScriptedPrompt prompt;
    ChildProcessRunner runner;
    OutputToPSSEForm form(context, prompt, runner, std::filesystem::path(TARVOLEN_PATH).parent_path().string());
    form.Load();
    form.pause = [] {};
    form.ChooseFileOption(OutputToPSSEForm::FileOption::PSSE30);
    form.ChooseLoadFlow(OutputToPSSEForm::LoadFlow::AC);
    form.date = {year, 1, 1};
    form.hourField = std::to_string(hour);
    ASSERT_TRUE(form.HourFieldLeft());
    EXPECT_EQ(form.date.day, 2);
    form.targetRaw = folder + "snapshot.raw";
    prompt.QueueAnswer(tq::app::MsgResult::No);  // the reference records are in the case
    ASSERT_TRUE(form.Export()) << (prompt.Messages().empty() ? "" : prompt.Messages().back());
    EXPECT_EQ(prompt.Messages().back(), "File is exported successfully!");
    EXPECT_EQ(c.Read(kSingleHourStatusFile), "0");

    ExchangeCase again;
    ImportPSSE reimport(again.context);
    reimport.ImportPSSERAW(again.Write("snapshot.raw", c.Read("snapshot.raw")), "30");
    ASSERT_FALSE(reimport.Failed()) << reimport.ErrorMessage();
    EXPECT_EQ(again.Count("Bus"), 3);
    EXPECT_LT(again.Scalar("SELECT VM FROM Bus WHERE BusID = 102").AsDouble(), 1.0);
    EXPECT_DOUBLE_EQ(again.Scalar("SELECT VM FROM Bus WHERE BusID = 101").AsDouble(), 1.0);
}
