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
#include "app/prompt/Prompt.h"
#include "app/psse/ExchangeCase.h"
#include "app/psse/HourFiles.h"
#include "app/psse/RingHourCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "engine/fixtures/ProgramRun.h"

using namespace tq::exchange;

TEST(SnapshotDialogEngine, AnACSnapshotHoldsQuarvinsVoltagesAndImportsAgain) {
    ExchangeCase c;
    // Hour 30 (2 January, 5 AM) of a finished run.
    const int hour = 30;
    const int year = PrepareRingHour(c, hour);
    ASSERT_NE(year, 0);
    const std::string folder = c.context.caseFolder + "/";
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
