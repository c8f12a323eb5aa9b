#include "CoordinationFixture.h"

#include "app/core/fuels/LoadModule.h"
#include "app/core/hydrothermal/Aggregation.h"
#include "app/core/hydrothermal/CoordinationRun.h"
#include "app/core/hydrothermal/LoadProfiles.h"
#include "app/core/hydrothermal/Stages.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "engine/fixtures/CaseBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

using namespace tq::app::hydro;
using tq::app::MsgButtons;
using tq::app::MsgIcon;
using tq::app::MsgResult;
using tq::app::ScriptedPrompt;

namespace {

OleDateTime Date(int y, int m, int d) { return OleDateTime(y, m, d); }

StageRecord Stage(int no, OleDateTime a, OleDateTime b) { return {no, a, b, DaysBetween(a, b) + 1}; }

bool Shown(const ScriptedPrompt& p, const std::string& text) {
    for (const auto& m : p.Messages())
        if (m.find(text) != std::string::npos) return true;
    return false;
}

// Starts the real program and records every argv.
struct RecordingStarter {
    std::vector<std::vector<std::string>> calls;
    std::string scheduler = SELVANE_PATH;  // program taking the mode-0 starts
    ProgramStarter Starter() {
        return [this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            auto a = argv;
            a[0] = a[2] == "0" ? scheduler : std::string(SELVANE_PATH);
            return StartAndWait(a);
        };
    }
    int Count(const std::string& mode) const {
        int n = 0;
        for (const auto& c : calls) n += c[2] == mode;
        return n;
    }
};

CoordinationEnvironment Env(const CaseBuilder& b, RecordingStarter& rec) {
    CoordinationEnvironment env;
    env.caseFolder = b.Folder();
    env.programPath = "/programs/Selvane";
    env.start = rec.Starter();
    env.lookWaitMs = 0;
    return env;
}

// The inputs of a run kind with the end storages every kind may need.
CoordinationInputs InputsWithStorages(const CaseBuilder& b, RunKind kind) {
    auto in = hydrofixture::Inputs(b, kind);
    for (long id : {1L, 2L}) {
        in.stageEndStorage[id] = {150, 150, 150};
        in.dailyEndStorage[id] = {150, 150};
    }
    return in;
}

std::string FakeProgram(const TempFolder& dir, const std::string& name, const std::string& body) {
    dir.Write(name, "#!/bin/sh\n" + body + "\n");
    ::chmod(dir.File(name).c_str(), 0755);
    return dir.File(name);
}

}  // namespace

TEST(CoordinationStages, FileRoundTripAndBoundaryMoves) {
    std::vector<StageRecord> s = {Stage(1, Date(2011, 1, 1), Date(2011, 1, 10)),
                                  Stage(2, Date(2011, 1, 11), Date(2011, 1, 20)),
                                  Stage(3, Date(2011, 1, 21), Date(2011, 1, 31))};
    auto back = ParseStageDef(StageDefText(s));
    ASSERT_TRUE(back.KeywordOk);
    ASSERT_EQ(back.Stages.size(), 3u);
    EXPECT_EQ(back.Stages[2].NumDays, 11);
    EXPECT_EQ(StageDefText(back.Stages), StageDefText(s));
    EXPECT_NE(StageDefText(s).find("\r\n3,1/21/2011,1/31/2011,11\r\n"), std::string::npos);

    EXPECT_EQ(SetStageStart(s, 2, Date(2011, 1, 25)), "");
    EXPECT_EQ(s[1].EndDate, Date(2011, 1, 24));
    EXPECT_EQ(s[1].NumDays, 14);
    EXPECT_EQ(s[2].NumDays, 7);
    EXPECT_EQ(SetStageStart(s, 2, Date(2011, 2, 1)),
              "Start date of current stage cannot be later than end date of current stage.");
    EXPECT_EQ(SetStageStart(s, 2, Date(2011, 1, 5)),
              "Start date of current stage cannot be earlier than one of previous stage.");
    EXPECT_NE(SetStageStart(s, 2, Date(2011, 1, 11)), "");  // no 0-day stage
    EXPECT_EQ(s[2].StartDate, Date(2011, 1, 25));
    EXPECT_FALSE(ParseStageDef("OTHER\r\n").KeywordOk);
    // The stage dialog's count shows the last stage line's own number.
    EXPECT_EQ(back.LastStageField, "3");
    EXPECT_EQ(ParseStageDef("STAGEDEFINITION\r\nStage\r\n1,1/1/2011,1/9/2011,9\r\n 4 ,1/10/2011,1/20/2011,11\r\n")
                  .LastStageField,
              "4");
}

TEST(CoordinationLoads, StageSumsAndYearCrossings) {
    CaseBuilder b;
    b.AddRegion(1, "R1");
    b.AddLoadArea(1, "A", 1, 100, 2012);
    std::vector<float> hours(8784);
    for (size_t i = 0; i < hours.size(); ++i) hours[i] = static_cast<float>(i + 1);
    tq::app::WriteEEIYearFile(b.Files().File("A.dat"), 2012, hours, tq::app::EEIWidthRule::Always5);
    b.AddLoadFile(1, "A2010", 100, 2010);
    b.AddLoadFile(1, "A2011", 100, 2011);
    tq::app::WriteEEIYearFile(b.Files().File("A2010.dat"), 2010, std::vector<float>(8760, 10),
                              tq::app::EEIWidthRule::Always5);
    tq::app::WriteEEIYearFile(b.Files().File("A2011.dat"), 2011, std::vector<float>(8760, 20),
                              tq::app::EEIWidthRule::Always5);
    auto areas = ReadRunAreas(b.Db());
    AreaLoadReader reader(b.Db(), b.Folder());

    // 7 days from 1 March 2012: hours 1441 to 1608.
    std::vector<StageRecord> lt = {Stage(1, Date(2012, 3, 1), Date(2012, 3, 7))};
    CreateLoadProfile(reader, areas, Horizon::LongTerm, lt, 0);
    double expected = 0;
    for (int h = 1441; h <= 1608; ++h) expected += h;
    EXPECT_NEAR(areas[0].Load[0], expected / 1000, 1e-3);

    std::vector<StageRecord> mt = {Stage(1, Date(2010, 12, 30), Date(2011, 1, 2))};
    CreateLoadProfile(reader, areas, Horizon::MidTerm, mt, 0);
    EXPECT_EQ(areas[0].Load, (std::vector<float>{240, 240, 480, 480}));
    // A short-term stage past 31 December takes those hours from the next year.
    CreateLoadProfile(reader, areas, Horizon::ShortTerm, mt, 0);
    ASSERT_EQ(areas[0].Load.size(), 96u);
    EXPECT_EQ(areas[0].Load[47], 10.0f);
    EXPECT_EQ(areas[0].Load[48], 20.0f);

    std::vector<StageRecord> missing = {Stage(1, Date(2013, 12, 1), Date(2013, 12, 31)),
                                        Stage(2, Date(2014, 1, 1), Date(2014, 1, 31))};
    EXPECT_EQ(VerifyInputData(b.Db(), b.Folder(), areas, missing),
              (std::vector<std::string>{"All load profiles for year 2013 cannot be found.",
                                        "All load profiles for year 2014 cannot be found."}));
    std::filesystem::remove(b.Files().File("A2011.dat"));
    EXPECT_EQ(VerifyInputData(b.Db(), b.Folder(), areas, mt),
              (std::vector<std::string>{"Load profile of A for year 2011 cannot be found."}));
    EXPECT_THROW(CreateLoadProfile(reader, areas, Horizon::MidTerm,
                                   {Stage(1, Date(2013, 1, 1), Date(2013, 1, 2))}, 0),
                 std::runtime_error);
}

TEST(CoordinationThermal, AverageCostOfAUnit) {
    CaseBuilder b;
    b.AddFuel(2, "Gas", 0, 3.0);
    b.AddThermal(10, "T", 1, 2, {200}, 1, 0);
    b.Exec("UPDATE IOCurve SET MinInput=2000 WHERE GeneratorKey=10");
    b.Exec("DELETE FROM MonthlyVariableSchedule");
    std::string cols, vals;
    for (int m = 1; m <= 12; ++m) {
        cols += ", V" + std::to_string(m);
        vals += ", 2";
    }
    b.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year" + cols + ") VALUES (10, 1, 0" +
           vals + ")");
    ScriptedPrompt prompt;
    EXPECT_FLOAT_EQ(CalcProdCost(b.Db(), 10, 2, 200, 2011, prompt), 32.0f);
    // A row of the cost year comes before the year-0 row.
    b.Exec("INSERT INTO FuelCostSchedule (FuelID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12) "
           "VALUES (2, 2011, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4)");
    EXPECT_FLOAT_EQ(CalcProdCost(b.Db(), 10, 2, 200, 2011, prompt), 42.0f);
    EXPECT_FLOAT_EQ(CalcProdCost(b.Db(), 10, 2, 200, 2010, prompt), 32.0f);
    // Segments beyond NumBlock are no output.
    b.Exec("UPDATE IOCurve SET IncCap2=50, IncHR2=10 WHERE GeneratorKey=10");
    EXPECT_FLOAT_EQ(CalcProdCost(b.Db(), 10, 2, 200, 2010, prompt), 32.0f);
    EXPECT_TRUE(prompt.Messages().empty());
}

TEST(CoordinationThermal, BlocksNumberedAcrossAreasByTheRealProgram) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    b.AddThermal(14, "S3", 1, 2, {40, 40}, 2, 2011);
    b.AddThermal(15, "Idle", 1, 2, {40, 40}, 2, 2011);  // CF 0: left out
    b.Exec("UPDATE IOCurve SET [Estimated CF]=0.5 WHERE GeneratorKey=14");
    b.Exec("UPDATE IOCurve SET [Estimated CF]=0 WHERE GeneratorKey=15");
    RecordingStarter rec;
    ScriptedPrompt prompt;
    AggregationSettings s{b.Folder(), "/programs/Selvane", "3", 2011, 0, {}};
    std::vector<ThermalBlock> blocks;
    ASSERT_TRUE(AggrgThermal(b.Db(), s, rec.Starter(), prompt, blocks)) << prompt.Messages().size();
    ASSERT_EQ(blocks.size(), 2u + 3u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(blocks[static_cast<size_t>(i)].ThermalID, i + 1);
    EXPECT_EQ(blocks[1].AreaID, 1);
    EXPECT_EQ(blocks[2].AreaID, 2);
    EXPECT_EQ(SplitLines(b.Files().Read("AggragThermal_HYLT.DAT")).size(), 3u);  // area 2 without the idle unit
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0], (std::vector<std::string>{"/programs/Selvane", b.Folder().substr(0, b.Folder().size() - 1),
                                                      "1", "3", "1"}));

    // No qualifying unit: no program start; a bad block count ends with its message.
    b.Exec("UPDATE Generator SET ServiceStatus=0");
    rec.calls.clear();
    ASSERT_TRUE(AggrgThermal(b.Db(), s, rec.Starter(), prompt, blocks));
    EXPECT_TRUE(blocks.empty());
    EXPECT_TRUE(rec.calls.empty());
    // A unit whose cost cannot be computed ends the aggregation after its message.
    b.Exec("UPDATE Generator SET ServiceStatus=-1");
    b.Exec("UPDATE IOCurve SET IncHR2=NULL WHERE GeneratorKey=10");
    EXPECT_FALSE(AggrgThermal(b.Db(), s, rec.Starter(), prompt, blocks));
    EXPECT_TRUE(Shown(prompt, "CalcProdCost: IncHR2 is Null"));
    // An area whose units all lack a capacity factor still starts the
    // program, on an empty unit file, and gets no block; the cost of such a
    // unit is still computed, its failure told without ending the aggregation.
    b.Exec("UPDATE IOCurve SET IncHR2=9 WHERE GeneratorKey=10");
    b.Exec("UPDATE IOCurve SET [Estimated CF]=0 WHERE GeneratorKey IN (12, 13, 14, 15)");
    b.Exec("UPDATE IOCurve SET IncHR2=NULL WHERE GeneratorKey=15");
    prompt.ClearShown();
    rec.calls.clear();
    ASSERT_TRUE(AggrgThermal(b.Db(), s, rec.Starter(), prompt, blocks));
    EXPECT_EQ(rec.calls.size(), 2u);
    ASSERT_FALSE(blocks.empty());
    for (const auto& block : blocks) EXPECT_EQ(block.AreaID, 1);
    EXPECT_EQ(b.Files().Read("AggragThermal_HYLT.DAT"), "");
    EXPECT_TRUE(Shown(prompt, "CalcProdCost: IncHR2 is Null"));
    // A unit with output but a Null capacity factor ends the aggregation
    // with its message.
    b.Exec("UPDATE IOCurve SET IncHR2=9, [Estimated CF]=NULL WHERE GeneratorKey=15");
    prompt.ClearShown();
    EXPECT_FALSE(AggrgThermal(b.Db(), s, rec.Starter(), prompt, blocks));
    EXPECT_TRUE(Shown(prompt, "AggrgThermal: Estimated CF is Null"));
    // So does a Null fuel.
    b.Exec("UPDATE IOCurve SET [Estimated CF]=0 WHERE GeneratorKey=15");
    b.Exec("UPDATE Generator SET FuelID=NULL WHERE GeneratorKey=15");
    prompt.ClearShown();
    EXPECT_FALSE(AggrgThermal(b.Db(), s, rec.Starter(), prompt, blocks));
    EXPECT_TRUE(Shown(prompt, "AggrgThermal: FuelID is Null"));
    s.numBlocksText = "abc";
    EXPECT_FALSE(AggrgThermal(b.Db(), s, rec.Starter(), prompt, blocks));
    EXPECT_TRUE(Shown(prompt, "AggrgThermal: "));
}

// A Null among a unit's output segments ends the aggregation with its message,
// before the program is started for the unit's area.
TEST(CoordinationThermal, NullSegmentOutputEndsTheAggregation) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    b.AddThermal(14, "S3", 1, 2, {40, 40}, 2, 2011);
    b.Exec("UPDATE IOCurve SET [Estimated CF]=0.5 WHERE GeneratorKey=14");
    RecordingStarter rec;
    ScriptedPrompt prompt;
    AggregationSettings s{b.Folder(), "/programs/Selvane", "3", 2011, 0, {}};
    std::vector<ThermalBlock> blocks;
    for (const char* column : {"MinCap", "IncCap2"}) {
        b.Exec("UPDATE IOCurve SET MinCap=40, IncCap2=40 WHERE GeneratorKey=14");
        b.Exec(std::string("UPDATE IOCurve SET ") + column + "=NULL WHERE GeneratorKey=14");
        prompt.ClearShown();
        rec.calls.clear();
        EXPECT_FALSE(AggrgThermal(b.Db(), s, rec.Starter(), prompt, blocks)) << column;
        EXPECT_TRUE(Shown(prompt, std::string("AggrgThermal: ") + column + " is Null")) << column;
        // Area 1's blocks stay; area 2 never reaches the program.
        EXPECT_EQ(rec.calls.size(), 1u) << column;
        for (const auto& block : blocks) EXPECT_EQ(block.AreaID, 1) << column;
    }
}

// An area whose program run leaves no output file ends the aggregation after
// "cannot find AggrgedTH_HYST.", which is no failure: the blocks of the areas
// before it stay, the later areas start no program.
TEST(CoordinationThermal, MissingOutputFileEndsTheAggregationWithoutFailing) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    AggregationSettings s{b.Folder(), "/programs/Selvane", "3", 2011, 0, {}};
    for (int areasWithOutput : {0, 1}) {
        int calls = 0;
        const ProgramStarter starter = [&](const std::vector<std::string>&) {
            if (++calls <= areasWithOutput) b.Files().Write("AggrgedTH_HYST.DAT", "100,20\r\n");
            ProgramEnd end;
            end.started = true;
            end.exitCode = 0;
            return end;
        };
        ScriptedPrompt prompt;
        std::vector<ThermalBlock> blocks;
        EXPECT_TRUE(AggrgThermal(b.Db(), s, starter, prompt, blocks)) << areasWithOutput;
        EXPECT_EQ(calls, areasWithOutput + 1);
        ASSERT_EQ(prompt.Messages(), std::vector<std::string>{"cannot find AggrgedTH_HYST."});
        EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::Critical);
        ASSERT_EQ(blocks.size(), static_cast<size_t>(areasWithOutput));
        if (areasWithOutput) EXPECT_EQ(blocks[0].AreaID, 1);
    }
}

// The block count is the text taken as a number and rounded to a whole one.
TEST(CoordinationThermal, BlockCountOfTheText) {
    const struct {
        const char* text;
        long count;
    } taken[] = {{"10", 10}, {" 3 ", 3}, {"2.5", 2}, {"3.5", 4}, {"0", 0}, {"32767", 32767}};
    for (const auto& c : taken) EXPECT_EQ(BlockCount(c.text), c.count) << c.text;
    for (const char* refused : {"", "abc", "3x", "40000"}) EXPECT_THROW(BlockCount(refused), std::runtime_error) << refused;
}

// Long-term, daily stage 1 and hourly stage 1 with the real program, each
// horizon starting from the storages of the one before.
TEST(CoordinationRunEndToEnd, ThreeHorizonsChainTheirStorages) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    RecordingStarter rec;
    ScriptedPrompt prompt;
    // The result grids are filled before the success message: the long- and
    // mid-term runs before their solution file is written, the short-term
    // runs after it.
    struct Filled {
        std::size_t messages;
        bool solutionFile;
        std::size_t days;
    };
    std::vector<Filled> shown;
    std::string solutionFile = "Selvane_Longterm_Solution.csv";
    CoordinationEnvironment env = Env(b, rec);
    env.showResults = [&](const CoordinationOutcome& read) {
        shown.push_back({prompt.Messages().size(), std::filesystem::exists(b.Folder() + solutionFile), read.days.size()});
    };
    // The result page comes after the success message and before the status
    // line is cleared.
    std::vector<std::string> ending;
    env.status = [&](const std::string& text) { ending.push_back("status:" + text); };
    env.showResultPage = [&] { ending.push_back("page after " + std::to_string(prompt.Messages().size())); };
    const auto lastTwo = [&] {
        return ending.size() < 2 ? ending : std::vector<std::string>(ending.end() - 2, ending.end());
    };
    CoordinationRun run(b.Db(), env, prompt);

    auto lt = run.Run(hydrofixture::Inputs(b, RunKind::LongTerm));
    ASSERT_EQ(lt.status, CoordinationOutcome::Status::Succeeded) << b.Files().Read(kLogFile);
    EXPECT_TRUE(Shown(prompt, kRunSucceeded));
    EXPECT_EQ(prompt.Messages().back(), kRunSucceeded);
    EXPECT_EQ(lastTwo(), (std::vector<std::string>{"page after " + std::to_string(prompt.Messages().size()),
                                                    "status:"}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].messages + 1, prompt.Messages().size());
    EXPECT_FALSE(shown[0].solutionFile);
    EXPECT_EQ(shown[0].days, 1u);
    auto ltLines = SplitLines(b.Files().Read("Selvane_Longterm_Solution.csv"));
    EXPECT_EQ(ltLines[0], "Type, Name, ID,ST1,ST2,ST3,");
    EXPECT_EQ(ltLines[1].substr(0, 25), "Area Thermal Gen,North,1,");
    ASSERT_EQ(rec.Count("0"), 1);
    EXPECT_EQ(rec.calls.back(), (std::vector<std::string>{"/programs/Selvane",
                                                          b.Folder().substr(0, b.Folder().size() - 1), "0", "10", "0"}));
    EXPECT_EQ(rec.calls.front()[2], "1");
    EXPECT_EQ(rec.calls.front()[3], "10");
    EXPECT_EQ(rec.calls.front()[4], "1");
    EXPECT_NE(b.Files().Read(kLogFile).find("Objective: "), std::string::npos);
    // Long-term loads of the areas are GWh of each stage.
    double north1 = 0;
    for (int h = 1; h <= 48; ++h) north1 += hydrofixture::AreaLoad(1, h);
    EXPECT_NEAR(lt.areas[0].Load[0], north1 / 1000, 1e-4);

    auto mtIn = hydrofixture::Inputs(b, RunKind::MidTerm);
    for (const auto& row : lt.days[0].Storage) mtIn.stageEndStorage[row.ID] = row.Values;
    auto mt = run.Run(mtIn);
    ASSERT_EQ(mt.status, CoordinationOutcome::Status::Succeeded) << b.Files().Read(kLogFile);
    EXPECT_EQ(SplitLines(b.Files().Read("Selvane_Midterm_Solution_ST1.csv"))[0], "Type, Name, ID,D1,D2,");
    auto plantLines = SplitLines(b.Files().Read("Selvane_HydroPlant.csv"));
    // The end storage is a single of the long-term solution, written as one.
    EXPECT_EQ(SplitFields(plantLines[1])[4], tq::app::GeneralSingle(mtIn.stageEndStorage[1][0]));
    EXPECT_NEAR(mt.days[0].Storage[0].Values[1], lt.days[0].Storage[0].Values[0], 1e-3);

    auto stIn = hydrofixture::Inputs(b, RunKind::ShortTermStage);
    stIn.stageEndStorage = mtIn.stageEndStorage;
    for (const auto& row : mt.days[0].Storage) stIn.dailyEndStorage[row.ID] = row.Values;
    stIn.cascadingDelay = true;
    stIn.rampingRate = true;
    rec.calls.clear();
    prompt.ClearShown();
    shown.clear();
    solutionFile = "Selvane_ST_Solution_ST1.csv";
    auto st = run.Run(stIn);
    ASSERT_EQ(st.status, CoordinationOutcome::Status::Succeeded) << b.Files().Read(kLogFile);
    // No success message; the status line keeps "Retrieving Solution ...".
    EXPECT_EQ(lastTwo(), (std::vector<std::string>{"status:Retrieving Solution ...", "page after 0"}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].solutionFile);
    EXPECT_EQ(shown[0].days, 2u);
    EXPECT_EQ(rec.Count("0"), 2);  // one start per day of the stage
    EXPECT_FALSE(Shown(prompt, kRunSucceeded));
    auto stLines = SplitLines(b.Files().Read("Selvane_ST_Solution_ST1.csv"));
    EXPECT_EQ(stLines[0].substr(0, 25), "Type, Name, ID, Date,HR1,");
    ASSERT_EQ(st.days.size(), 2u);
    EXPECT_NEAR(st.days[1].Storage[0].Values[23], mt.days[0].Storage[0].Values[1], 1e-3);
    EXPECT_NE(b.Files().Read("Selvane_ST_Solution_ST1.csv").find(",1/2/2011,"), std::string::npos);
}

TEST(CoordinationRunEndToEnd, ExistingSolutionAndNoLeavesEverything) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    b.Files().Write("Selvane_Longterm_Solution.csv", "old");
    b.Files().Write(kLogFile, "old log");
    RecordingStarter rec;
    ScriptedPrompt prompt;
    prompt.QueueAnswer(MsgResult::No);
    int cleared = 0;
    CoordinationEnvironment env = Env(b, rec);
    env.clearResults = [&cleared] { ++cleared; };
    CoordinationRun run(b.Db(), env, prompt);
    auto out = run.Run(hydrofixture::Inputs(b, RunKind::LongTerm));
    EXPECT_EQ(out.status, CoordinationOutcome::Status::Cancelled);
    EXPECT_EQ(cleared, 0);  // the result grids keep what they show
    EXPECT_EQ(b.Files().Read(kLogFile), "old log");
    EXPECT_EQ(b.Files().Read("Selvane_Longterm_Solution.csv"), "old");
    EXPECT_TRUE(rec.calls.empty());
}

TEST(CoordinationRunEndToEnd, MissingLoadProfileOffersTheLogAndStartsNothing) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    b.Exec("DELETE FROM LoadAreaLoad WHERE LoadAreaID=2");
    RecordingStarter rec;
    ScriptedPrompt prompt;
    prompt.QueueAnswer(MsgResult::No);
    int cleared = 0;
    CoordinationEnvironment env = Env(b, rec);
    env.clearResults = [&cleared] { ++cleared; };
    CoordinationRun run(b.Db(), env, prompt);
    auto out = run.Run(hydrofixture::Inputs(b, RunKind::LongTerm));
    EXPECT_EQ(out.status, CoordinationOutcome::Status::Failed);
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(b.Files().Read(kLogFile), "Load profile of South for year 2011 cannot be found.\r\n");
    EXPECT_TRUE(Shown(prompt, "Do you want to open it now?"));
}

// A scheduling program that fails or writes nothing ends every run kind,
// never with the success message: a failing program (exit code) with an
// error naming the step and the log, one that writes no solution without a
// word, the reason in the run log.
TEST(CoordinationRunEndToEnd, FailedOrSilentProgramEndsEveryRunKind) {
    TempFolder programs;
    const std::string failing = FakeProgram(programs, "failing", "echo broken input; exit 1");
    const std::string silent = FakeProgram(programs, "silent", "exit 0");
    for (const auto& fake : {failing, silent})
        for (RunKind kind : {RunKind::LongTerm, RunKind::MidTerm, RunKind::ShortTermStage, RunKind::ShortTermDay}) {
            CaseBuilder b;
            hydrofixture::BuildCoordinationCase(b);
            RecordingStarter rec;
            rec.scheduler = fake;
            ScriptedPrompt prompt;
            CoordinationRun run(b.Db(), Env(b, rec), prompt);
            auto in = InputsWithStorages(b, kind);
            b.Files().Write(kSolutionFile, "Hydro Outflow\r\n1,1,1\r\n");  // stale
            auto out = run.Run(in);
            std::string what = fake + " kind " + std::to_string(static_cast<int>(kind));
            EXPECT_EQ(out.status, CoordinationOutcome::Status::Failed) << what;
            EXPECT_FALSE(Shown(prompt, kRunSucceeded)) << what;
            if (fake == silent) {
                EXPECT_TRUE(prompt.Messages().empty()) << what;
                EXPECT_NE(b.Files().Read(kLogFile).find("wrote no Selvane_Solution.csv"), std::string::npos) << what;
                continue;
            }
            EXPECT_TRUE(Shown(prompt, "Selvane_Log.txt")) << what;
            EXPECT_TRUE(Shown(prompt, "exit code 1")) << what;
            // A routine's failure box: OK only, no icon.
            EXPECT_EQ(prompt.Shown().back().icon, MsgIcon::None) << what;
            EXPECT_EQ(prompt.Shown().back().buttons, MsgButtons::OK) << what;
            EXPECT_NE(b.Files().Read(kLogFile).find("broken input"), std::string::npos);
        }
}

// In the one-stage run a day whose start leaves no solution (or a short one)
// has no results; the next days are still scheduled, and the run then ends
// without a word, without the solution file and without the result page.
TEST(CoordinationRunEndToEnd, ADayWithoutItsSolutionDoesNotStopTheNextDays) {
    TempFolder programs;
    const std::string real = SELVANE_PATH;
    const struct {
        const char* what;
        const char* firstDay;  // what the program does at the first start
        const char* logged;
    } cases[] = {{"no solution", "exit 0", "wrote no Selvane_Solution.csv"},
                 {"short solution", "printf 'Hydro Outflow\\r\\n1,5\\r\\n' > \"$1/Selvane_Solution.csv\"",
                  "ReadSolution: "}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fake = FakeProgram(programs, "first_day_" + std::to_string(++made),
                                             "if [ -f \"$1/first_done\" ]; then exec \"" + real +
                                                 "\" \"$@\"; fi\ntouch \"$1/first_done\"\n" + c.firstDay);
        CaseBuilder b;
        hydrofixture::BuildCoordinationCase(b);
        RecordingStarter rec;
        rec.scheduler = fake;
        ScriptedPrompt prompt;
        CoordinationEnvironment env = Env(b, rec);
        std::vector<std::string> statuses;
        env.status = [&statuses](const std::string& t) { statuses.push_back(t); };
        int pages = 0, shown = 0;
        env.showResultPage = [&pages] { ++pages; };
        env.showResults = [&shown](const CoordinationOutcome&) { ++shown; };
        CoordinationRun run(b.Db(), env, prompt);
        auto in = InputsWithStorages(b, RunKind::ShortTermStage);
        auto out = run.Run(in);
        EXPECT_EQ(out.status, CoordinationOutcome::Status::Failed);
        EXPECT_EQ(rec.Count("0"), 2);  // both days of the stage started
        EXPECT_TRUE(std::find(statuses.begin(), statuses.end(),
                              "Running hydro thermal short-term scheduling ... Day 2") != statuses.end());
        EXPECT_EQ(statuses.back(), "Retrieving Solution ...");
        EXPECT_TRUE(prompt.Messages().empty());
        EXPECT_EQ(pages, 0);
        EXPECT_EQ(shown, 0);
        EXPECT_FALSE(b.Files().Exists(HorizonSolutionFileName(in)));
        const std::string log = b.Files().Read(kLogFile);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("no solution for day 1;"), std::string::npos) << log;
    }
}

// Failures that no step of its own reports end the run without a word and
// without the success message; the reason goes into the run log and the
// long- and mid-term runs clear the status line.
TEST(CoordinationRunEndToEnd, UnreportedFailuresEndTheRunSilently) {
    TempFolder programs;
    const std::string shortWriter =
        FakeProgram(programs, "short", "printf 'Hydro Outflow\\r\\n1,5\\r\\n' > \"$1/Selvane_Solution.csv\"");
    struct Case {
        const char* what;
        RunKind kind;
        const char* sql;        // applied to the case first
        std::string scheduler;  // the program of the scheduling starts
        const char* logged;
        const char* blocked = "";  // a file made a folder, so that writing it fails
    };
    const Case cases[] = {
        {"missing load row", RunKind::MidTerm, "DELETE FROM LoadAreaLoad WHERE LoadAreaID=2", SELVANE_PATH,
         "CreateLoadProfile: "},
        {"no program", RunKind::LongTerm, "", programs.File("missing"), "cannot be started"},
        {"short solution", RunKind::MidTerm, "", shortWriter, "ReadSolution: "},
        {"short solution, one day", RunKind::ShortTermDay, "", shortWriter, "ReadSolution: "},
        {"control file", RunKind::MidTerm, "", SELVANE_PATH, "WriteSimuControl: ", "Selvane_SimuControl.txt"},
        {"day's load file", RunKind::ShortTermDay, "", SELVANE_PATH, "ExportDayData: ", "Selvane_AreaLoad.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaseBuilder b;
        hydrofixture::BuildCoordinationCase(b);
        if (*c.sql) b.Exec(c.sql);
        if (*c.blocked) std::filesystem::create_directory(b.Folder() + c.blocked);
        RecordingStarter rec;
        rec.scheduler = c.scheduler;
        ScriptedPrompt prompt;
        CoordinationEnvironment env = Env(b, rec);
        std::vector<std::string> statuses;
        env.status = [&statuses](const std::string& t) { statuses.push_back(t); };
        CoordinationRun run(b.Db(), env, prompt);
        auto in = InputsWithStorages(b, c.kind);
        auto out = run.Run(in);
        EXPECT_EQ(out.status, CoordinationOutcome::Status::Failed);
        EXPECT_TRUE(prompt.Messages().empty()) << (prompt.Messages().empty() ? "" : prompt.Messages()[0]);
        EXPECT_FALSE(b.Files().Exists(HorizonSolutionFileName(in)));
        EXPECT_NE(b.Files().Read(kLogFile).find(c.logged), std::string::npos) << b.Files().Read(kLogFile);
        ASSERT_FALSE(statuses.empty());
        if (*c.blocked) EXPECT_EQ(rec.Count("0"), 0);
        if (c.kind == RunKind::ShortTermDay && !*c.blocked)
            EXPECT_EQ(statuses.back(), "Retrieving Solution ...");
        else if (c.kind == RunKind::ShortTermDay)
            EXPECT_EQ(statuses.back(), "Creating load profile ...");
        else
            EXPECT_EQ(statuses.back(), "");
    }
}

// The long- and mid-term runs read the exchange pairs with the solution: a
// case without the exchange file ends them there without a word; the
// short-term runs take no pairs.
TEST(CoordinationRunEndToEnd, MissingExchangeFileEndsTheLongAndMidTermRuns) {
    TempFolder programs;
    const std::string writer = FakeProgram(programs, "writer", "echo 'Hydro Outflow' > \"$1/Selvane_Solution.csv\"");
    for (RunKind kind : {RunKind::LongTerm, RunKind::MidTerm, RunKind::ShortTermDay}) {
        CaseBuilder b;
        hydrofixture::BuildCoordinationCase(b);
        std::filesystem::remove(b.Folder() + kExchangeFile);
        RecordingStarter rec;
        rec.scheduler = writer;
        ScriptedPrompt prompt;
        CoordinationRun run(b.Db(), Env(b, rec), prompt);
        auto in = InputsWithStorages(b, kind);
        auto out = run.Run(in);
        const std::string what = "kind " + std::to_string(static_cast<int>(kind));
        EXPECT_EQ(rec.Count("0"), 1) << what;
        if (kind == RunKind::ShortTermDay) {
            EXPECT_FALSE(Shown(prompt, "is missing")) << what;  // ends at the short solution instead
            continue;
        }
        EXPECT_EQ(out.status, CoordinationOutcome::Status::Failed) << what;
        EXPECT_TRUE(prompt.Messages().empty()) << what;
        EXPECT_NE(b.Files().Read(kLogFile).find("Selvane_AreaEnergyExchange.csv is missing"), std::string::npos)
            << what;
        EXPECT_FALSE(b.Files().Exists(HorizonSolutionFileName(in))) << what;
    }
}

TEST(CoordinationRunEndToEnd, PlantWithoutTheStorageItNeedsStopsTheRun) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    RecordingStarter rec;
    ScriptedPrompt prompt;
    CoordinationRun run(b.Db(), Env(b, rec), prompt);
    auto in = hydrofixture::Inputs(b, RunKind::MidTerm);
    in.stageEndStorage[1] = {150, 150, 150};  // plant 2 has none
    auto out = run.Run(in);
    EXPECT_EQ(out.status, CoordinationOutcome::Status::Failed);
    // The input file writers report in a plain box: the step and the description.
    ASSERT_FALSE(prompt.Shown().empty());
    const tq::app::ShownPrompt& last = prompt.Shown().back();
    EXPECT_EQ(last.text, "ExportData: hydro plant Lower has no long-term end storage for this run");
    EXPECT_EQ(last.icon, tq::app::MsgIcon::None);
    EXPECT_EQ(last.buttons, tq::app::MsgButtons::OK);
    EXPECT_EQ(rec.Count("0"), 0);
}

// A one-day run of day 2 writes its own file and dates its rows with day 2.
TEST(CoordinationRunEndToEnd, OneDayRunDatesItsRowsWithTheChosenDay) {
    CaseBuilder b;
    hydrofixture::BuildCoordinationCase(b);
    RecordingStarter rec;
    ScriptedPrompt prompt;
    CoordinationRun run(b.Db(), Env(b, rec), prompt);
    auto in = hydrofixture::Inputs(b, RunKind::ShortTermDay);
    in.day = 2;
    for (long id : {1L, 2L}) {
        in.stageEndStorage[id] = {150, 150, 150};
        in.dailyEndStorage[id] = {180, 150};
    }
    auto out = run.Run(in);
    ASSERT_EQ(out.status, CoordinationOutcome::Status::Succeeded) << b.Files().Read(kLogFile);
    EXPECT_EQ(rec.Count("0"), 1);
    auto lines = SplitLines(b.Files().Read("Selvane_ST_Solution_ST1_D2.csv"));
    ASSERT_GT(lines.size(), 2u);
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(SplitFields(lines[i])[3], "1/2/2011") << lines[i];
    // Day 2 starts from day 1's daily end storage and ends on its own.
    auto plant = SplitLines(b.Files().Read("Selvane_HydroPlant.csv"));
    EXPECT_EQ(SplitFields(plant[1])[3], "180");
    EXPECT_EQ(SplitFields(plant[1])[4], "150");
    EXPECT_TRUE(Shown(prompt, kRunSucceeded));
}
