/*
 * Runs the engine's main routine on a temporary case folder with fake subsystems in place of the
 * loader, network, solver, pipeline and simulation loops. A test sets the case options through
 * configure, picks a step to fail, calls Run with command-line arguments and then looks at the
 * exit code, the recorded calls and the files left in the folder. The status files matter most,
 * since their presence and content tell how far a run got. The fixture is created anew for each
 * test, but runs inside one test share its folder, its fakes and its console text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "TempFolder.h"
#include "common/CaseLock.h"
#include "common/Log.h"
#include "engine/core/EngineMain.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "LinkedNames.h"
#include "TestFiles.h"

namespace {

// Stand-ins for the other subsystems: every call is recorded, the loader
// sets up the case through `configure`, and any operation can be made to fail.
class FakeSubsystems : public CaseLoader,
                             public NetworkService,
                             public SolverService,
                             public PipelineService,
                             public SimulationLoops {
public:
    // Starts as an empty lambda because calling a std::function without a target would throw.
    std::function<void(TQData&)> configure = [](TQData&) {};
    std::vector<std::string> calls;
    // Compared with the full recorded name, digits included, as in "CalculateLossMatrix0".
    std::string failing;        // the call that returns 1
    int analysisResult = 0;     // result code of the single-hour analyses
    bool recalcAtLossMatrix = false;

    // One object serves as all five subsystems, so the calls land in one list and their order
    // across subsystems can be checked. It has to outlive the run that uses the returned pointers.
    EngineServices Services() {
        EngineServices services;
        services.loader = this;
        services.network = this;
        services.solver = this;
        services.pipeline = this;
        services.loops = this;
        return services;
    }
    // Looks for the whole name: asking for "StoreGSF" does not find "StoreGSF0".
    bool Called(const std::string& name) const {
        for (const std::string& call : calls) if (call == name) return true;
        return false;
    }

    int RetrieveSystemData(TQData& data) override {
        // The options are set before the call is recorded, so they are in place even when this
        // step is the one that fails.
        configure(data);
        return Record("RetrieveSystemData");
    }
    int PrepareLoadedData(TQData&) override { return Record("PrepareLoadedData"); }
    int BindLossModels(TQData&) override { return Record("BindLossModels"); }
    int ApplyBranchMaintenance(TQData&) override { return Record("ApplyBranchMaintenance"); }
    int MarkLossElements(TQData&, int m) override { return Record("MarkLossElements" + std::to_string(m)); }
    int PrepareMonitoredElements(TQData&, int mode, int) override {
        return Record("PrepareMonitoredElements" + std::to_string(mode));
    }
    int PrepareInjectionBuses(TQData& data, int mode) override {
        // The tests with a ReferenceBuses.txt rely on this 40: a file that names another count
        // does not fit the case.
        data.m_injectionBusCount = 40;
        return Record("PrepareInjectionBuses" + std::to_string(mode));
    }
    int CalcBranchBaseFlow(TQData&, int s) override { return Record("CalcBranchBaseFlow" + std::to_string(s)); }
    int CalculateLossMatrix(TQData& data, int m) override {
        // Takes the flag as it stands during the call, so a test can tell that it was set before
        // the calculation began.
        recalcAtLossMatrix = data.TQControl.m_recalcLossMatrix;
        return Record("CalculateLossMatrix" + std::to_string(m));
    }
    int BuildGSF(TQData&) override { return Record("BuildGSF"); }
    int StoreGSF(TQData&, int m) override { return Record("StoreGSF" + std::to_string(m)); }
    int LoadLossMatrix(TQData&, int m) override { return Record("LoadLossMatrix" + std::to_string(m)); }
    int CheckSystemTopology(TQData& data) override {
        // The swing bus becomes part of the name, which lets the order test see which bus was in
        // force at that moment.
        return Record("CheckSystemTopology@" + std::to_string(data.m_swingBusIndex));
    }
    int SaveNetworkState(TQData&, int s) override { return Record("SaveNetworkState" + std::to_string(s)); }
    int RestoreNetworkState(TQData&, int s) override { return Record("RestoreNetworkState" + std::to_string(s)); }
    int CalculateExternalFlow(TQData&) override { return Record("CalculateExternalFlow"); }
    int SetAllBranchesInNetwork(TQData&) override { return Record("SetAllBranchesInNetwork"); }
    int RunPostContingency(TQData&, const PostContingencyRequest& request) override {
        postContingency = request;
        // Record's result is dropped here, so `failing` has no effect on this analysis or the next
        // one; analysisResult alone decides.
        Record("RunPostContingency");
        return analysisResult;
    }
    int RunSingleHourPowerFlow(TQData&, const SingleHourFlowRequest& request) override {
        singleHourFlow = request;
        Record("RunSingleHourPowerFlow");
        return analysisResult;
    }
    int OpenDispatchContext(TQData&) override { return Record("OpenDispatchContext"); }
    int OpenHydroContext(TQData&) override { return Record("OpenHydroContext"); }
    int CreateStageThreads(EngineInstances& instances) override {
        // Reads the name at the moment the threads are created, since a name given later would
        // come too late for them.
        stageName = instances.Get(EngineInstances::DispatchData_LookAhead).m_instanceName;
        return Record("CreateStageThreads");
    }
    int AllocateMultiPeriodArrays(TQData&) override { return Record("AllocateMultiPeriodArrays"); }
    int RunStages(EngineInstances&, int) override { return Record("RunStages"); }
    int RunTrials(EngineInstances&) override { return Record("RunTrials"); }
    int RunEmissionIterations(EngineInstances&) override { return Record("RunEmissionIterations"); }

    PostContingencyRequest postContingency;
    SingleHourFlowRequest singleHourFlow;
    std::string stageName;

private:
    int Record(const std::string& name) {
        // The call is listed before its result is chosen, so a failing step appears in the list as
        // well.
        calls.push_back(name);
        return name == failing ? 1 : 0;
    }
};

class EngineMainTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogConsole(&console); }
    void TearDown() override {
        // Log file and console pointer belong to the process, not to the fixture. Both are
        // released here so that the next test starts clean and nothing writes to the destroyed
        // stream.
        CloseLogFile();
        SetLogConsole(nullptr);
    }

    // Runs the engine on the case folder with the arguments after the database.
    int Run(std::vector<std::string> arguments = {}) {
        std::vector<std::string> texts = {"Tarvolen", folder.File("TQ Case Template.mdb")};
        // The list is completed before argv is built: argv points into these strings, and growing
        // the vector afterwards would leave the pointers dangling.
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<const char*> argv;
        for (const std::string& text : texts) argv.push_back(text.c_str());
        EngineServices services = fakes.Services();
        const int code = EngineMain(static_cast<int>(argv.size()), argv.data(), services);
        // The log is closed before the test reads it, so its text is complete on disk.
        CloseLogFile();
        return code;
    }
    std::string Log() const { return folder.Read("Tarvolen_Log.txt"); }

    TempFolder folder;
    FakeSubsystems fakes;
    std::ostringstream console;
};

TEST_F(EngineMainTest, ANormalEndLeavesFourZeroBytes) {
    // "0" selects saving the commitment, so the run needs no file from an earlier one; most full
    // runs below set it for that reason.
    fakes.configure = [](TQData& data) { data.TQControl.m_readCommitment = "0"; };
    ASSERT_EQ(Run(), 0) << console.str();
    // Built from a count because a literal of zero bytes would end at the first one. An empty file
    // would mean a failed run.
    EXPECT_EQ(folder.Read("TQStatus.txt"), std::string(4, '\0'));
    const std::string log = Log();
    // rfind with position 0 can match at the very start only, so this checks how the log begins.
    EXPECT_EQ(log.rfind("Tarvolen Starting...\nLoading DB from \"" + folder.File("TQ Case Template.mdb") + "\"\n", 0),
              0u) << log;
    EXPECT_NE(log.find("\nTarvolen terminated normally\n\n\nElapsed time in seconds: "), std::string::npos) << log;
    EXPECT_NE(log.find("Start time: "), std::string::npos);
    EXPECT_NE(log.find("End time:   "), std::string::npos);
    // The case leaves its study dates unset, which puts zeros in the file's name.
    EXPECT_TRUE(folder.Exists("UC_0-0-0_0-0-0.SAV"));
    EXPECT_TRUE(fakes.Called("RunTrials"));
    EXPECT_TRUE(fakes.Called("OpenDispatchContext"));
}

TEST_F(EngineMainTest, ModeArgumentsThatAreNotASingleHourToolRunTheFullSimulation) {
    // 1, 2 and 3 are the tools' modes; the default mode, an unused number and text that is no
    // number end up in the full run.
    for (const char* mode : {"0", "7", "x"}) {
        // The list would otherwise still hold RunTrials from the previous mode.
        fakes.calls.clear();
        fakes.configure = [](TQData& data) { data.TQControl.m_readCommitment = "0"; };
        EXPECT_EQ(Run({mode}), 0) << mode;
        EXPECT_TRUE(fakes.Called("RunTrials")) << mode;
    }
}

TEST_F(EngineMainTest, AFailureDuringLoadingLeavesNoStatusFile) {
    for (const char* step : {"RetrieveSystemData", "PrepareLoadedData"}) {
        fakes.failing = step;
        EXPECT_EQ(Run(), 1) << step;
        // The status file is not there yet while the case loads, so its absence marks a failure
        // this early.
        EXPECT_FALSE(folder.Exists("TQStatus.txt")) << step;
    }
}

TEST_F(EngineMainTest, ALaterFailureLeavesAnEmptyStatusFile) {
    for (const char* step : {"BuildGSF", "CalculateExternalFlow", "OpenDispatchContext", "RunTrials"}) {
        fakes.failing = step;
        fakes.configure = [](TQData& data) { data.TQControl.m_readCommitment = "0"; };
        EXPECT_EQ(Run(), 1) << step;
        ASSERT_TRUE(folder.Exists("TQStatus.txt")) << step;
        // From BuildGSF on the file exists, but its four bytes are written at a normal end only.
        // An empty file thus means a run that started and failed.
        EXPECT_EQ(folder.Read("TQStatus.txt"), "") << step;
    }
}

TEST_F(EngineMainTest, EmissionModeTwoRefusesMonteCarlo) {
    fakes.configure = [](TQData& data) {
        data.TQControl.m_readCommitment = "0";
        data.TQControl.m_modelEmission = 2;
        data.TQControl.m_monteCarlo = true;
    };
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Log().find("Error: Cannot run Monte Carlo simulation with emission model. Please check your input. \n"),
              std::string::npos);
    EXPECT_EQ(folder.Read("TQStatus.txt"), "");
    // The refusal comes before either kind of loop is started.
    EXPECT_FALSE(fakes.Called("RunEmissionIterations"));
    EXPECT_FALSE(fakes.Called("RunTrials"));

    // The same emission mode without Monte Carlo runs, and the emission iterations take over.
    fakes.configure = [](TQData& data) {
        data.TQControl.m_readCommitment = "0";
        data.TQControl.m_modelEmission = 2;
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(fakes.Called("RunEmissionIterations"));
}

TEST_F(EngineMainTest, SingleHourModesReportTheirCodeInTheirStatusFile) {
    // A result of 0 or above is a finished analysis: the exit code stays 0 and the 17 goes into
    // the status file as text.
    fakes.analysisResult = 17;
    EXPECT_EQ(Run({"1", "4000", "2021", "2", "1.1", "95.5", "27", "29"}), 0);
    EXPECT_EQ(folder.Read("TQStatus_PostCont.txt"), "17");
    EXPECT_EQ(fakes.postContingency.m_hourOfYear, 4000);
    EXPECT_EQ(fakes.postContingency.m_year, 2021);
    EXPECT_EQ(fakes.postContingency.m_rating, 2);
    // The arguments arrive as text and are kept as float, so they are compared within float
    // precision.
    EXPECT_FLOAT_EQ(fakes.postContingency.m_ratingMultiplier, 1.1f);
    EXPECT_FLOAT_EQ(fakes.postContingency.m_overloadThreshold, 95.5f);
    EXPECT_EQ(fakes.postContingency.m_genValuesPerHour, 27);
    EXPECT_EQ(fakes.postContingency.m_areaValuesPerHour, 29);
    EXPECT_EQ(fakes.postContingency.m_resultFile, folder.File("PostContResults.bin"));
    EXPECT_EQ(fakes.postContingency.m_detailsFile, folder.File("Post-Contingency Results Details.csv"));

    // A failed base B matrix (negative result): exit code 1, no status file.
    fakes.analysisResult = -1;
    // The previous run's file has to go first, or the check for its absence would find the old
    // one.
    std::filesystem::remove(folder.File("TQStatus_PostCont.txt"));
    EXPECT_EQ(Run({"1", "4000", "2021", "2", "1.1", "95.5", "27", "29"}), 1);
    EXPECT_FALSE(folder.Exists("TQStatus_PostCont.txt"));
    // The power flow tool treats a negative result in the same way.
    EXPECT_EQ(Run({"3", "12", "2020", "5", "6"}), 1);
    EXPECT_FALSE(folder.Exists("TQStatus_SingleHourPF.txt"));

    fakes.analysisResult = 0;
    EXPECT_EQ(Run({"3", "12", "2020", "5", "6"}), 0);
    EXPECT_EQ(folder.Read("TQStatus_SingleHourPF.txt"), "0");
    EXPECT_EQ(fakes.singleHourFlow.m_hourOfYear, 12);
    // The last argument, 6, is the area one; the result argument before it is 5.
    EXPECT_EQ(fakes.singleHourFlow.m_areaResultArg, 6);
    EXPECT_FALSE(folder.Exists("TQStatus.txt"));
}

TEST_F(EngineMainTest, LossPreprocessingWritesNoStatusFile) {
    EXPECT_EQ(Run({"2"}), 0);
    // This mode stops after the loss work, and its outcome shows in the exit code alone.
    EXPECT_TRUE(fakes.Called("CalculateLossMatrix0"));
    fakes.failing = "CalculateLossMatrix0";
    EXPECT_EQ(Run({"2"}), 1);
    fakes.failing = "PrepareInjectionBuses1";
    // The earlier runs did reach CalculateLossMatrix0, so the list is emptied before checking that
    // a failed preparation keeps the engine from it.
    fakes.calls.clear();
    EXPECT_EQ(Run({"2"}), 1);
    EXPECT_FALSE(fakes.Called("CalculateLossMatrix0"));
    EXPECT_FALSE(folder.Exists("TQStatus.txt"));
    EXPECT_FALSE(folder.Exists("TQStatus_PostCont.txt"));
}

TEST_F(EngineMainTest, AMissingLossMatrixIsRecomputedWithoutReadingTheReferenceBuses) {
    fakes.configure = [](TQData& data) {
        data.TQControl.m_readCommitment = "0";
        data.TQControl.m_useLossModel = true;
        data.m_swingBusIndex = 7;
    };
    // The reference data fit the case, with 40 injection buses and bus 7 at weight 1, but there is
    // no CMatrixForLoss.bin beside them. The matrix file is looked for first, so the log must not
    // mention this one.
    folder.Write("ReferenceBuses.txt", "1 , 40\n7 , 1\n");
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Log().find("ReferenceBuses.txt"), std::string::npos);
    EXPECT_TRUE(fakes.Called("CalculateLossMatrix0"));
    // The case did not ask for a recalculation; the engine turned the flag on itself before
    // calling.
    EXPECT_TRUE(fakes.recalcAtLossMatrix);
    EXPECT_TRUE(fakes.Called("LoadLossMatrix0"));
}

TEST_F(EngineMainTest, AMatchingLossMatrixIsReused) {
    // The case has swing bus 7 and the fake reports 40 injection buses. 1.0099 differs from weight
    // 1 by 0.0099 and passes, 1.02 differs by 0.02 and does not, and 41 buses do not fit whatever
    // the weight.
    struct Case { const char* reference; bool recomputed; } cases[] = {
        {"1 , 40\n7 , 1.0099\n", false},  // weight within 0.01
        {"1 , 40\n7 , 1.02\n", true},     // weight off
        {"1 , 41\n7 , 1\n", true},        // other injection bus count
    };
    for (const Case& c : cases) {
        fakes.calls.clear();
        fakes.configure = [](TQData& data) {
            data.TQControl.m_readCommitment = "0";
            data.TQControl.m_useLossModel = true;
            data.m_swingBusIndex = 7;
        };
        // One byte will do, since loading the matrix goes through the fake. Both files are written
        // again for each case so that no run depends on what the one before left.
        folder.Write("CMatrixForLoss.bin", "x");
        folder.Write("ReferenceBuses.txt", c.reference);
        ASSERT_EQ(Run(), 0) << c.reference;
        EXPECT_EQ(fakes.Called("CalculateLossMatrix0"), c.recomputed) << c.reference;
    }
}

TEST_F(EngineMainTest, ACaseWithABusOfTypeZeroPreparesTwoNetworkStates) {
    fakes.configure = [](TQData& data) {
        data.TQControl.m_readCommitment = "0";
        data.TQControl.m_useLossModel = true;
        data.m_swingBusIndex = 7;
        // Switches on the second network state, in which bus 9 takes the place of swing bus 7.
        data.m_hasAltSwingBus = 1;
        data.m_altSwingBusIndex = 9;
    };
    // The stored matrix fits swing bus 7, and yet the expected calls compute the matrix for both
    // states.
    folder.Write("CMatrixForLoss.bin", "x");
    folder.Write("ReferenceBuses.txt", "1 , 40\n7 , 1\n");
    ASSERT_EQ(Run(), 0);
    // State 0 is built and saved with bus 7, then the topology is checked with bus 9 and state 1
    // goes through the same steps. At the end state 0 is restored and checked with bus 7 again, so
    // the run starts from the ordinary swing bus.
    const std::vector<std::string> expected = {
        "MarkLossElements0", "PrepareMonitoredElements1", "PrepareInjectionBuses1", "CalcBranchBaseFlow0",
        "CalculateLossMatrix0", "PrepareMonitoredElements0", "PrepareInjectionBuses0", "BuildGSF",
        "StoreGSF0", "LoadLossMatrix0", "SaveNetworkState0", "CheckSystemTopology@9",
        "MarkLossElements1", "PrepareMonitoredElements1", "PrepareInjectionBuses1", "CalcBranchBaseFlow1",
        "CalculateLossMatrix1", "PrepareMonitoredElements0", "PrepareInjectionBuses0", "BuildGSF",
        "StoreGSF1", "LoadLossMatrix1", "SaveNetworkState1", "RestoreNetworkState0",
        "CheckSystemTopology@7", "CalculateExternalFlow",
    };
    // From the first network step up to the base flows of the run.
    auto first = std::find(fakes.calls.begin(), fakes.calls.end(), "MarkLossElements0");
    auto last = std::find(fakes.calls.begin(), fakes.calls.end(), "CalculateExternalFlow");
    ASSERT_NE(first, fakes.calls.end());
    // last + 1 keeps CalculateExternalFlow itself in the compared range.
    EXPECT_EQ(std::vector<std::string>(first, last + 1), expected);
}

TEST_F(EngineMainTest, RunSwitchesOpenTheirReportsAndStreams) {
    fakes.configure = [](TQData& data) {
        data.TQControl.m_readCommitment = "0";
        data.TQControl.m_rampConstraint = true;
        data.TQControl.m_monteCarlo = true;
        data.TQControl.m_enableSpillage = true;
        data.TQControl.m_lookAheadLogic = true;
        data.TQControl.m_hydroThermalCoordination = true;
        data.TQControl.m_multiPeriod = true;
    };
    ASSERT_EQ(Run(), 0);
    // The fake loops write no rows, so each report holds just the header line written when it was
    // opened.
    EXPECT_EQ(folder.Read("RampingConstraintSP.csv"), "Num_Iteration,Date,Hour,Unit,ShadowPrice\n");
    EXPECT_EQ(folder.Read("RandomOutage_Summary_MC.csv"), "Num_Iteration,Date,Hour\n");
    EXPECT_EQ(folder.Read("EnergySpillage.csv"), "MC_Trial,Date,Hour,Generator,Amount\n");
    const std::string shedding = folder.Read("LoadShedding_Summary_MC.csv");
    EXPECT_EQ(shedding.rfind("Num_Iteration,Date,Hour,Unserved_Load_Amount,", 0), 0u);
    // The columns in between are left open. The 19 characters are "Bus_Load_Shedding", its comma
    // and the line end.
    EXPECT_EQ(shedding.substr(shedding.size() - 19), "Bus_Load_Shedding,\n");
    EXPECT_EQ(fakes.stageName, "DispatchData_LookAhead");  // named before the stage threads
    EXPECT_TRUE(fakes.Called("OpenHydroContext"));
    EXPECT_FALSE(fakes.Called("OpenDispatchContext"));  // each stage opens its own
    EXPECT_TRUE(fakes.Called("AllocateMultiPeriodArrays"));
}

TEST_F(EngineMainTest, AnExceptionInANetworkStepEndsTheRunWithItsMessage) {
    // Replaces one step with a throwing one and keeps the other fakes, so the exception comes from
    // the middle of the network steps.
    struct ThrowingFlow final : FakeSubsystems {
        int CalculateExternalFlow(TQData&) override { throw std::runtime_error("flow table missing"); }
    } throwing;
    throwing.configure = [](TQData& data) { data.TQControl.m_readCommitment = "0"; };
    EngineServices services = throwing.Services();
    const std::string database = folder.File("TQ Case Template.mdb");
    const char* argv[] = {"Tarvolen", database.c_str()};
    // Called directly because Run would pass the fixture's own fakes instead of the throwing ones.
    EXPECT_EQ(EngineMain(2, argv, services), 1);
    CloseLogFile();
    // The log names the step first and then carries the exception's own text. The exception must
    // not leave EngineMain, as the exit code 1 above shows.
    EXPECT_NE(Log().find("Error: Unknown exception in initialize base flow. \nError: flow table missing \n"),
              std::string::npos) << Log();
    // The exception came after the status file was created and before its normal end, which leaves
    // it empty.
    EXPECT_EQ(folder.Read("TQStatus.txt"), "");
}

TEST_F(EngineMainTest, ReadModeWithoutACommitmentFileStopsTheRun) {
    fakes.configure = [](TQData& data) {
        // Any text but "0" means reading, and the file to read is named after the two study dates.
        data.TQControl.m_readCommitment = "1";
        data.TQControl.m_startDate = CalendarDate(2020, 1, 1);
        data.TQControl.m_endDate = CalendarDate(2020, 12, 31);
    };
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Log().find("Unit commitment status file '" + folder.File("UC_1-1-2020_31-12-2020.SAV") +
                         "' can not be found.\n"),
              std::string::npos);
    EXPECT_EQ(folder.Read("TQStatus.txt"), "");
    // The commitment file is opened before the network steps, so a missing one costs no matrix
    // work.
    EXPECT_FALSE(fakes.Called("BuildGSF"));
}

// Every file the engine's main routine opens in the case folder, with a link
// at its name to the case database, a link to a file outside the case and a
// second name of the database: the engine ends with exit code 1 and names the
// file on the console, the database and the outside file keep their bytes.
TEST_F(EngineMainTest, AFileThatIsALinkOrASecondNameEndsTheRunNamingIt) {
    namespace fs = std::filesystem;
    const fs::path database = folder.File("TQ Case Template.mdb");
    const fs::path outside = folder.File("outside");
    fs::create_directories(outside);
    // The database has to exist before it can get a second name.
    folder.Write("TQ Case Template.mdb", "database bytes");
    std::ofstream(outside / "victim.txt") << "outside bytes";
    struct Case {
        const char* file;
        std::vector<std::string> arguments;
        std::function<void(TQData&)> configure;
    };
    // Each switch makes the full run open one or more further reports, so that every report in the
    // table is reached.
    const auto full = [](TQData& data) {
        data.TQControl.m_readCommitment = "0";
        data.TQControl.m_rampConstraint = true;
        data.TQControl.m_monteCarlo = true;
        data.TQControl.m_enableSpillage = true;
    };
    const auto none = [](TQData&) {};
    const std::vector<std::string> postCont = {"1", "4000", "2021", "2", "1.1", "95.5", "27", "29"};
    const std::vector<std::string> powerFlow = {"3", "12", "2020", "5", "6"};
    // The log is listed for a full run and for a tool, because both open it.
    const Case cases[] = {
        {"Tarvolen_Log.txt", {}, full},
        {"Tarvolen_Log.txt", postCont, none},
        {"TQStatus.txt", {}, full},
        {"UC_0-0-0_0-0-0.SAV", {}, full},
        {"RampingConstraintSP.csv", {}, full},
        {"RandomOutage_Summary_MC.csv", {}, full},
        {"LoadShedding_Summary_MC.csv", {}, full},
        {"EnergySpillage.csv", {}, full},
        {"TQStatus_PostCont.txt", postCont, none},
        {"TQStatus_SingleHourPF.txt", powerFlow, none},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < kLinkKinds; ++kind) {
            SCOPED_TRACE(std::string(c.file) + " " + (c.arguments.empty() ? "full run" : c.arguments[0]) + ", " +
                         LinkKindText(kind));
            const fs::path name = folder.File(c.file);
            // Clears the name, which an earlier run may have filled with a real file. Removing a
            // link takes away the link and leaves its target alone.
            fs::remove(name);
            MakeLinkAtName(kind, name, database, outside / "victim.txt");
            fakes.configure = c.configure;
            // The message is looked for on the console since the log may itself be the refused
            // file; text from the previous round must not count.
            console.str("");
            EXPECT_EQ(Run(c.arguments), 1);
            const std::string error = console.str();
            EXPECT_NE(error.find("Cannot write \"" + name.string() + "\""), std::string::npos) << error;
            // Reading the targets after the run shows that the file was refused before it was
            // emptied or written through the link.
            EXPECT_EQ(folder.Read("TQ Case Template.mdb"), "database bytes");
            EXPECT_EQ(folder.Read("outside/victim.txt"), "outside bytes");
            fs::remove(name);
        }
    }
    // With the links of the last round removed, a count of 1 shows that the database has no second
    // name left.
    EXPECT_EQ(fs::hard_link_count(database), 1u);
}

// Every start, a single-hour tool's too, empties the log.
TEST_F(EngineMainTest, EveryRunModeStartsItsOwnLog) {
    // Old text that must be gone after the run, not merely followed by new lines.
    folder.Write("Tarvolen_Log.txt", "the study's log\n");
    fakes.analysisResult = 0;
    EXPECT_EQ(Run({"1", "4000", "2021", "2", "1.1", "95.5", "27", "29"}), 0);
    std::string log = Log();
    EXPECT_EQ(log.rfind("Tarvolen Starting...\n", 0), 0u) << log;
    EXPECT_NE(log.find("Single-hour post-contingency analysis is done."), std::string::npos) << log;
    EXPECT_EQ(Run({"3", "12", "2020", "5", "6"}), 0);
    log = Log();
    EXPECT_EQ(log.rfind("Tarvolen Starting...\n", 0), 0u) << log;
    // The first tool's closing line is missing here, which shows that the second run did not
    // append to its log.
    EXPECT_EQ(log.find("Single-hour post-contingency analysis is done."), std::string::npos) << log;
    EXPECT_NE(log.find("Starting single-hour power flow analysis..."), std::string::npos) << log;
    fakes.configure = [](TQData& data) { data.TQControl.m_readCommitment = "0"; };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Log().rfind("Tarvolen Starting...\n", 0), 0u);
}

// The run holds its case from before its log is opened to its end, its lock
// file naming what it runs; the case is free again afterwards, however the
// run ended. (A second run refused by the hold: the csvx CaseHeld test.)
TEST_F(EngineMainTest, TheRunHoldsItsCaseUntilItEnds) {
    const std::string database = folder.File("TQ Case Template.mdb");
    folder.Write("TQ Case Template.mdb", "");
    // Holds the arguments, the step to fail and the start of the text expected in the lock file.
    // The BuildGSF row covers a run that ends in an error.
    struct Case {
        std::vector<std::string> arguments;
        std::string failing;
        const char* holder;
    } cases[] = {
        {{}, "", "Tarvolen running a study (process "},
        {{}, "BuildGSF", "Tarvolen running a study (process "},
        {{"2"}, "", "Tarvolen running the loss pre-processing (process "},
        {{"3", "12", "2020", "5", "6"}, "", "Tarvolen running the single-hour power flow (process "},
        {{"1", "4000", "2021", "2", "1.1", "95.5", "27", "29"}, "",
         "Tarvolen running the single-hour post-contingency analysis (process "},
    };
    for (const Case& c : cases) {
        std::string held;
        fakes.failing = c.failing;
        // Reads the lock file from inside the loader, while the run holds the case; afterwards the
        // file is gone. The lambda refers to this round's `held`, so it is set again in each
        // round.
        fakes.configure = [&](TQData& data) {
            data.TQControl.m_readCommitment = "0";
            held = folder.Read("TQ Case Template.mdb.lock");
        };
        // The exit code is left aside because one row fails by design and the lock has to behave
        // the same in both outcomes.
        Run(c.arguments);
        // The engine runs inside the test's process, so the process number in the lock is the
        // test's own.
        EXPECT_EQ(held.rfind(c.holder + std::to_string(::getpid()) + " of ", 0), 0u) << held;
        EXPECT_FALSE(std::filesystem::exists(CaseLockFile(database))) << c.holder;
        // An empty holder means the case is free, which is asked separately from the lock file's
        // absence.
        EXPECT_EQ(CaseHolder(database), "");
    }
}

}  // namespace
