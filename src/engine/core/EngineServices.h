// The operations of the other engine subsystems that the engine's start-up and
// run modes call, one small interface per subsystem. EngineMain runs its fixed
// order over whatever implementations it is given; each interface has a
// placeholder that logs "Error: <operation> is not available in this build. "
// and fails, until the subsystem's own implementation is registered in
// main/main.cpp.
//
// Every operation returns 0 on success and non-zero on failure, also those
// whose subsystem routine reports nothing: a placeholder must be able to stop
// the run.
#pragma once

#include <array>
#include <memory>

class TQData;
struct PostContingencyRequest;
struct SingleHourFlowRequest;

// The seven data objects of the process, in the order of their names.
class EngineInstances {
public:
    enum Role {
        CommitData, DispatchData, CommitData_2, DispatchData_2, CAESData,
        CommitData_LookAhead, DispatchData_LookAhead, kCount
    };
    static const char* Name(Role role);

    // Takes the main object and creates the other six.
    explicit EngineInstances(std::unique_ptr<TQData> main);
    ~EngineInstances();
    EngineInstances(const EngineInstances&) = delete;
    EngineInstances& operator=(const EngineInstances&) = delete;

    TQData& Get(Role role) { return *m_objects[role]; }
    TQData& Main() { return *m_objects[CommitData]; }
    // With the pipeline on, every object gets its name; otherwise they stay empty.
    void AssignNames();

private:
    std::array<std::unique_ptr<TQData>, kCount> m_objects;
};

// Case loading: the readers in their fixed order and the post-load preparation.
class CaseLoader {
public:
    virtual ~CaseLoader() = default;
    virtual int RetrieveSystemData(TQData& data) = 0;  // database closed again on success
    virtual int PrepareLoadedData(TQData& data) = 0;
};

// Network model and the single-hour analyses. `lossModel` and `state` are 0
// for the first loss model / external-flow object / network state, 1 for the
// second (cases with a bus of Type 0).
class NetworkService {
public:
    virtual ~NetworkService() = default;
    // Owner links of both loss models (and the external-flow objects).
    virtual int BindLossModels(TQData& data) = 0;
    // Branch availability of the clock's day (applyBranchMaintenance with 1),
    // then every unavailable branch out of the network.
    virtual int ApplyBranchMaintenance(TQData& data) = 0;
    virtual int MarkLossElements(TQData& data, int lossModel) = 0;
    virtual int PrepareMonitoredElements(TQData& data, int mode, int flag) = 0;
    virtual int PrepareInjectionBuses(TQData& data, int mode) = 0;  // sets m_injectionBusCount
    virtual int CalcBranchBaseFlow(TQData& data, int state) = 0;
    // Computes the loss matrix; writes CMatrixForLoss.bin and ReferenceBuses.txt.
    virtual int CalculateLossMatrix(TQData& data, int lossModel) = 0;
    virtual int BuildGSF(TQData& data) = 0;  // mode 0, with the object's AS schedule
    virtual int StoreGSF(TQData& data, int lossModel) = 0;
    virtual int LoadLossMatrix(TQData& data, int lossModel) = 0;
    virtual int CheckSystemTopology(TQData& data) = 0;
    // Keep / bring back the shift-factor rows, bus array and load-area array
    // of a network state.
    virtual int SaveNetworkState(TQData& data, int state) = 0;
    virtual int RestoreNetworkState(TQData& data, int state) = 0;
    virtual int CalculateExternalFlow(TQData& data) = 0;
    // Every branch available and in the network.
    virtual int SetAllBranchesInNetwork(TQData& data) = 0;
    // The analyses' result codes (0 success, 1 failure; negative when the base
    // B matrix failed: no status file and the process exit code 1).
    virtual int RunPostContingency(TQData& data, const PostContingencyRequest& request) = 0;
    virtual int RunSingleHourPowerFlow(TQData& data, const SingleHourFlowRequest& request) = 0;
};

// Solver contexts of the dispatch and hydro linear programs.
class SolverService {
public:
    virtual ~SolverService() = default;
    virtual int OpenDispatchContext(TQData& data) = 0;  // TQData::HOLAXA with the AS schedule
    virtual int OpenHydroContext(TQData& data) = 0;     // HydroLP::HOLAXA
};

// Commitment pipeline and multi-period commitment.
class PipelineService {
public:
    virtual ~PipelineService() = default;
    // The six stage threads (three dispatch stages, then three commitment stages).
    virtual int CreateStageThreads(EngineInstances& instances) = 0;
    virtual int AllocateMultiPeriodArrays(TQData& data) = 0;
    // The market simulation's stage threads over the stage objects it has
    // made: two stages with `lookAheadDays` 0, six with 1 or more. Binds them,
    // starts them in chain order, waits until every stage is done and stops
    // them; 1 when a stage failed.
    virtual int RunStages(EngineInstances& instances, int lookAheadDays) = 0;
};

// The time loops: trials (and the market simulation), or the emission iteration.
class SimulationLoops {
public:
    virtual ~SimulationLoops() = default;
    virtual int RunTrials(EngineInstances& instances) = 0;
    virtual int RunEmissionIterations(EngineInstances& instances) = 0;
};

// The implementations a run uses; each starts as its placeholder.
struct EngineServices {
    EngineServices();

    CaseLoader* loader;
    NetworkService* network;
    SolverService* solver;
    PipelineService* pipeline;
    SimulationLoops* loops;
};
