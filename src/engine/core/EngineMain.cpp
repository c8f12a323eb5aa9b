#include "engine/core/EngineMain.h"

#include <ctime>
#include <exception>
#include <fstream>
#include <string>

#include "common/CaseLock.h"
#include "common/Log.h"
#include "common/OpenForWriting.h"
#include "engine/core/GuardedStep.h"
#include "common/Stopwatch.h"
#include "engine/core/CommandLine.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ReferenceBusCheck.h"
#include "engine/core/RunFiles.h"
#include "engine/core/TQData.h"
#include "common/OpenForReading.h"

namespace {

// The runtime's short date (mm/dd/yy) and time (hh:mm:ss) of now.
void NowTexts(std::string& date, std::string& time) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%m/%d/%y", &parts);
    date = buffer;
    std::strftime(buffer, sizeof buffer, "%H:%M:%S", &parts);
    time = buffer;
}

// A single-hour analysis' result code as decimal text, no line end. False
// after logging why when the file cannot be written.
bool WriteResultCode(const std::string& path, int code) {
    FileWriter out;
    std::string error;
    if (!out.TryOpen(path, WriteMode::Truncate, error)) {
        LogOpenError(error);
        return false;
    }
    out << code;
    if (!out.close()) {
        LogError("Can't write file: " + path);
        return false;
    }
    return true;
}

// What a run of the mode does, for the case's lock file.
std::string RunModeActivity(int runMode) {
    switch (runMode) {
        case 1: return "the single-hour post-contingency analysis";
        case 2: return "the loss pre-processing";
        case 3: return "the single-hour power flow";
        default: return "a study";
    }
}

void SetClockToStudyStart(TQData& data) {
    data.m_year = data.TQControl.m_startDate.GetYear();
    data.m_month = data.TQControl.m_startDate.GetMonth();
    data.m_day = data.TQControl.m_startDate.GetDay();
}


int RunLossPreprocessing(TQData& data, NetworkService& network) {
    SetClockToStudyStart(data);
    if (network.ApplyBranchMaintenance(data) != 0) return 1;
    if (network.MarkLossElements(data, 0) != 0) return 1;
    if (network.PrepareMonitoredElements(data, 1, 0) != 0) return 1;
    if (network.PrepareInjectionBuses(data, 1) != 0) return 1;
    if (network.CalcBranchBaseFlow(data, 0) != 0) return 1;
    return network.CalculateLossMatrix(data, 0) != 0 ? 1 : 0;
}

// One network state of a case with a bus of Type 0: loss matrix, shift
// factors and losses with the current swing bus, kept as state `state`.
int PrepareNetworkState(TQData& data, NetworkService& network, int state) {
    if (network.MarkLossElements(data, state) != 0) return 1;
    if (network.PrepareMonitoredElements(data, 1, 0) != 0) return 1;
    if (network.PrepareInjectionBuses(data, 1) != 0) return 1;
    if (network.CalcBranchBaseFlow(data, state) != 0) return 1;
    if (network.CalculateLossMatrix(data, state) != 0) return 1;
    if (network.PrepareMonitoredElements(data, 0, 0) != 0) return 1;
    if (network.PrepareInjectionBuses(data, 0) != 0) return 1;
    if (network.BuildGSF(data) != 0) return 1;
    if (network.StoreGSF(data, state) != 0) return 1;
    if (network.LoadLossMatrix(data, state) != 0) return 1;
    return network.SaveNetworkState(data, state);
}

int PrepareTwoNetworkStates(TQData& data, NetworkService& network) {
    if (PrepareNetworkState(data, network, 0) != 0) return 1;
    const int swingBus = data.m_swingBusIndex;
    data.m_swingBusIndex = data.m_altSwingBusIndex;
    if (network.CheckSystemTopology(data) != 0) return 1;
    if (PrepareNetworkState(data, network, 1) != 0) return 1;
    if (network.RestoreNetworkState(data, 0) != 0) return 1;
    data.m_swingBusIndex = swingBus;
    return network.CheckSystemTopology(data);
}

// Step 8 of the full run: whether the loss matrix of an earlier run can be
// reused, and its preparation.
int PrepareLossModel(TQData& data, NetworkService& network) {
    ::TQControl& control = data.TQControl;
    {
        FileReader matrix(control.m_caseFolder + "CMatrixForLoss.bin");
        if (!matrix.is_open()) control.m_recalcLossMatrix = true;
    }
    ReferenceBusCheckResult check;
    if (!control.m_recalcLossMatrix) check = CheckReferenceBuses(data);

    if (data.m_hasAltSwingBus == 1) return PrepareTwoNetworkStates(data, network);

    if (network.MarkLossElements(data, 0) != 0) return 1;
    if (network.PrepareMonitoredElements(data, 1, 0) != 0) return 1;
    if (network.PrepareInjectionBuses(data, 1) != 0) return 1;
    if (check.m_storedInjectionBusCount != data.m_injectionBusCount) control.m_recalcLossMatrix = true;
    if (control.m_recalcLossMatrix) {
        if (network.CalcBranchBaseFlow(data, 0) != 0) return 1;
        if (network.CalculateLossMatrix(data, 0) != 0) return 1;
    }
    return 0;
}

void WriteNormalEnd(Stopwatch& stopwatch, const std::string& startDate, const std::string& startTime) {
    LogInfo("");
    LogInfo("Tarvolen terminated normally");
    LogInfo("");
    const float elapsed = stopwatch.ElapsedSeconds();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(elapsed));
    LogInfo("");
    LogInfo(std::string("Elapsed time in seconds: ") + seconds);
    std::string endDate, endTime;
    NowTexts(endDate, endTime);
    LogInfo("Start time: " + startDate + " " + startTime);
    LogInfo("End time:   " + endDate + " " + endTime);
    LogInfo("");
}

int RunFull(EngineInstances& instances, EngineServices& services, RunFiles& files) {
    TQData& data = instances.Main();
    ::TQControl& control = data.TQControl;
    NetworkService& network = *services.network;

    if (files.OpenStatusFile(control.m_caseFolder) != 0) return 1;
    if (control.m_rampConstraint && files.OpenReport(RunFiles::RampingConstraintSP, control.m_caseFolder) != 0)
        return 1;
    if (control.m_lookAheadLogic && services.pipeline->CreateStageThreads(instances) != 0) return 1;
    if (control.m_monteCarlo && (files.OpenReport(RunFiles::RandomOutageSummaryMC, control.m_caseFolder) != 0 ||
                                 files.OpenReport(RunFiles::LoadSheddingSummaryMC, control.m_caseFolder) != 0))
        return 1;
    if (OpenCommitStatusFile(data) != 0) return 1;
    if (control.m_enableSpillage && files.OpenReport(RunFiles::EnergySpillage, control.m_caseFolder) != 0) return 1;

    SetClockToStudyStart(data);
    if (network.ApplyBranchMaintenance(data) != 0) return 1;

    if (control.m_useLossModel && PrepareLossModel(data, network) != 0) return 1;

    // With the loss model on, a case with a bus of Type 0 has built its shift
    // factors in both network states already; without it, they are built here.
    const bool twoStatesPrepared = control.m_useLossModel && data.m_hasAltSwingBus == 1;
    LogInfo("Preparing data for network analysis.");
    if (GuardedStep("initialize GSF", [&] {
            if (twoStatesPrepared) return 0;
            if (network.PrepareMonitoredElements(data, 0, 0) != 0) return 1;
            if (network.PrepareInjectionBuses(data, 0) != 0) return 1;
            return network.BuildGSF(data);
        }) != 0) {
        return 1;
    }

    LogInfo("Initial line flow analysis.");
    if (GuardedStep("initialize base flow", [&] { return network.CalculateExternalFlow(data); }) != 0) return 1;
    LogInfo("End Initial line flow analysis.");

    if (network.SetAllBranchesInNetwork(data) != 0) return 1;

    if (GuardedStep("initialization simulation", [&] {
            if (control.m_hydroThermalCoordination && services.solver->OpenHydroContext(data) > 0) return 1;
            if (!control.m_lookAheadLogic && services.solver->OpenDispatchContext(data) > 0) return 1;
            if (control.m_multiPeriod && services.pipeline->AllocateMultiPeriodArrays(data) != 0) return 1;
            return 0;
        }) != 0) {
        return 1;
    }

    if (control.m_useLossModel && data.m_hasAltSwingBus != 1) {
        if (GuardedStep("initial loss analysis", [&] {
                if (network.StoreGSF(data, 0) != 0) return 1;
                if (network.LoadLossMatrix(data, 0) != 0) return 1;
                LogInfo("Initial transmission loss analysis done!");
                return 0;
            }) != 0) {
            return 1;
        }
    }

    return GuardedStep("memory cleanup", [&] {
        if (control.m_modelEmission == 2) {
            if (control.m_monteCarlo) {
                LogError("Cannot run Monte Carlo simulation with emission model. Please check your input.");
                return 1;
            }
            return services.loops->RunEmissionIterations(instances) > 0 ? 1 : 0;
        }
        return services.loops->RunTrials(instances) > 0 ? 1 : 0;
    });
}

}  // namespace

int OpenCommitStatusFile(TQData& data) {
    if (data.m_runFiles == nullptr) {
        LogError("The unit commitment status file has no run to belong to.");
        return 1;
    }
    // Every thermal unit, in array order, is matched against the unit block of
    // a replayed file, whether this run records it or not; a saved file's
    // block lists the recorded units only (the header writer's).
    std::vector<CommitUnitIdentity> units;
    units.reserve(data.TGenV.size());
    for (const ThermalUnit& unit : data.TGenV) units.push_back({unit.GeneratorName, unit.BusID, unit.GeneratorID});
    std::vector<int> positions;
    const ::TQControl& control = data.TQControl;
    if (data.m_runFiles->CommitStatus().Open(control.m_caseFolder, control.m_readCommitment, control.m_startDate,
                                             control.m_endDate, units, positions) != 0)
        return 1;
    // A replayed file: each unit's position in its unit block.
    std::vector<ThermalDispatch>& thermal = data.m_dispatchRecords.m_thermal;
    for (std::size_t i = 0; i < positions.size() && i < thermal.size(); ++i) thermal[i].m_commitFilePosition = positions[i];
    return 0;
}

int EngineMain(int argc, const char* const argv[], EngineServices& services) {
    std::string startDate, startTime;
    NowTexts(startDate, startTime);
    Stopwatch stopwatch;
    stopwatch.Start();

    // The case is held for the whole run, before the log or a status file is
    // opened: a run refused here leaves the files of the run that holds the
    // case (its log above all) as they are.
    CaseHold hold;
    if (argc >= 2) {
        std::string refusal;
        if (!hold.TakeIfThere(argv[1], "Tarvolen running " + RunModeActivity(argc > 2 ? LeadingInt(argv[2]) : 0),
                              "This run of Tarvolen", refusal)) {
            LogError(refusal);
            return 1;
        }
    }

    auto main = std::make_unique<TQData>();
    if (main->ParseCommandLine(argc, argv) != 0) return 1;

    LogInfo("Tarvolen Starting...");
    LogInfo("Loading DB from \"" + main->TQControl.m_databasePath + "\"");

    EngineInstances instances(std::move(main));
    RunFiles files;
    for (int role = 0; role < EngineInstances::kCount; ++role) {
        instances.Get(static_cast<EngineInstances::Role>(role)).m_runFiles = &files;
    }
    TQData& data = instances.Main();
    ::TQControl& control = data.TQControl;

    if (services.loader->RetrieveSystemData(data) != 0) return 1;
    if (services.loader->PrepareLoadedData(data) != 0) return 1;
    if (services.network->BindLossModels(data) != 0) return 1;
    if (control.m_lookAheadLogic) instances.AssignNames();

    switch (control.m_runMode) {
        case 1: {
            LogInfo("Starting single-hour post-contingency analysis...");
            const int result = services.network->RunPostContingency(data, data.m_postContingency);
            // Negative: the base B matrix failed; the process ends with exit
            // code 1 and writes no status file.
            if (result < 0) return 1;
            LogInfo("Single-hour post-contingency analysis is done.");
            // A file of the analysis that could not be opened fails the process too.
            const bool written = WriteResultCode(control.m_caseFolder + "TQStatus_PostCont.txt", result);
            return written && !OpenErrorLogged() ? 0 : 1;
        }
        case 2:
            return RunLossPreprocessing(data, *services.network);
        case 3: {
            LogInfo("Starting single-hour power flow analysis...");
            const int result = services.network->RunSingleHourPowerFlow(data, data.m_singleHourFlow);
            if (result < 0) return 1;  // as for the post-contingency analysis
            const bool written = WriteResultCode(control.m_caseFolder + "TQStatus_SingleHourPF.txt", result);
            return written && !OpenErrorLogged() ? 0 : 1;
        }
        default:
            break;
    }

    // A file the run could not open (a link at its name, a second name of
    // another file) fails the run even where the run could go on without it.
    if (RunFull(instances, services, files) != 0 || OpenErrorLogged()) {
        files.CloseAll();
        return 1;
    }

    WriteNormalEnd(stopwatch, startDate, startTime);
    files.WriteSuccessMark();
    files.CloseAll();
    FlushLog();
    CloseLogFile();
    return 0;
}
