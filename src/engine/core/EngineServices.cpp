/*
 * Gives a run its default services and its set of data objects. A new EngineServices points at one
 * shared placeholder per subsystem, so EngineMain calls through the pointers without a null test,
 * and a failed operation reaches it as an ordinary return code. EngineInstances takes over the
 * main object, on which the command line has already been parsed, and creates the others beside
 * it; the role number is the index into both the object array and the name table.
 */
#include "engine/core/EngineServices.h"

#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"

namespace {

// The code has to be positive, not just non-zero: EngineMain tests the solver and loop calls with
// > 0, so a negative value would let the run go on.
int NotAvailable(const char* operation) {
    LogError(std::string(operation) + " is not available in this build.");
    return 1;
}

class PlaceholderLoader final : public CaseLoader {
public:
    int RetrieveSystemData(TQData&) override { return NotAvailable("TQData::RetrieveSystemData"); }
    int PrepareLoadedData(TQData&) override { return NotAvailable("TQData::PrepareLoadedData"); }
};

class PlaceholderNetwork final : public NetworkService {
public:
    int BindLossModels(TQData&) override { return NotAvailable("LossModel::SetData"); }
    // The one placeholder operation that can succeed, so a case with both flags 0 gets as far as
    // the next network operation.
    int ApplyBranchMaintenance(TQData& data) override {
        // Without maintenance windows the update has nothing to do.
        if (data.TQControl.m_hasBranchMaintenance == 0 && data.TQControl.m_hasBranchMER == 0) return 0;
        return NotAvailable("TQHourlyUpdater::applyBranchMaintenance");
    }
    int MarkLossElements(TQData&, int) override { return NotAvailable("LossModel::MarkLossElements"); }
    int PrepareMonitoredElements(TQData&, int, int) override {
        return NotAvailable("TQData::PrepareMonitoredElements");
    }
    int PrepareInjectionBuses(TQData&, int) override { return NotAvailable("TQData::PrepareInjectionBuses"); }
    int CalcBranchBaseFlow(TQData&, int) override { return NotAvailable("ExtFlow::CalcBranchBaseFlow"); }
    int CalculateLossMatrix(TQData&, int) override { return NotAvailable("LossModel::CalculateLossMatrix"); }
    int BuildGSF(TQData&) override { return NotAvailable("TQData::BuildGSF"); }
    int StoreGSF(TQData&, int) override { return NotAvailable("LossModel::StoreGSF"); }
    int LoadLossMatrix(TQData&, int) override { return NotAvailable("LossModel::LoadLossMatrix"); }
    int CheckSystemTopology(TQData&) override { return NotAvailable("TQData::CheckSystemTopology"); }
    int SaveNetworkState(TQData&, int) override { return NotAvailable("Saving a network state"); }
    int RestoreNetworkState(TQData&, int) override { return NotAvailable("Restoring a network state"); }
    int CalculateExternalFlow(TQData&) override { return NotAvailable("ExtFlow::CalculateExternalFlow"); }
    int SetAllBranchesInNetwork(TQData&) override { return NotAvailable("Branch availability"); }
    // The 1 returned here counts as a result code, not as the negative value that ends the process
    // early, so EngineMain still writes it to the analysis' status file.
    int RunPostContingency(TQData&, const PostContingencyRequest&) override {
        return NotAvailable("PostCont::Run");
    }
    int RunSingleHourPowerFlow(TQData&, const SingleHourFlowRequest&) override {
        return NotAvailable("SingleHourPF::Run");
    }
};

class PlaceholderSolver final : public SolverService {
public:
    int OpenDispatchContext(TQData&) override { return NotAvailable("TQData::HOLAXA"); }
    int OpenHydroContext(TQData&) override { return NotAvailable("HydroLP::HOLAXA"); }
};

class PlaceholderPipeline final : public PipelineService {
public:
    int CreateStageThreads(EngineInstances&) override {
        return NotAvailable("The commitment and dispatch stage threads");
    }
    int AllocateMultiPeriodArrays(TQData&) override {
        return NotAvailable("TQData::AllocateMultiPeriodArrays");
    }
    int RunStages(EngineInstances&, int) override { return NotAvailable("The commitment and dispatch stage threads"); }
};

class PlaceholderLoops final : public SimulationLoops {
public:
    int RunTrials(EngineInstances&) override { return NotAvailable("TQData::RunTrials"); }
    int RunEmissionIterations(EngineInstances&) override {
        return NotAvailable("TQData::RunEmissionIterations");
    }
};

// Stateless: one of each serves every run.
PlaceholderLoader g_placeholderLoader;
PlaceholderNetwork g_placeholderNetwork;
PlaceholderSolver g_placeholderSolver;
PlaceholderPipeline g_placeholderPipeline;
PlaceholderLoops g_placeholderLoops;

}  // namespace

// The struct only borrows these objects; an implementation put in place of one must outlive the
// run.
EngineServices::EngineServices()
    : loader(&g_placeholderLoader),
      network(&g_placeholderNetwork),
      solver(&g_placeholderSolver),
      pipeline(&g_placeholderPipeline),
      loops(&g_placeholderLoops) {}

const char* EngineInstances::Name(Role role) {
    // The order must match the Role enum. A role added without a name still compiles and leaves a
    // null pointer at the end of the table.
    static constexpr const char* kNames[kCount] = {
        "CommitData", "DispatchData", "CommitData_2", "DispatchData_2", "CAESData",
        "CommitData_LookAhead", "DispatchData_LookAhead",
    };
    return kNames[role];
}

EngineInstances::EngineInstances(std::unique_ptr<TQData> main) {
    m_objects[CommitData] = std::move(main);
    // Starts after CommitData, which is slot 0, so the main object just stored is not replaced by
    // an empty one.
    for (int role = CommitData + 1; role < kCount; ++role) m_objects[role] = std::make_unique<TQData>();
}

// Defined here because deleting through unique_ptr needs the complete TQData, which the header
// only declares.
EngineInstances::~EngineInstances() = default;

void EngineInstances::AssignNames() {
    for (int role = 0; role < kCount; ++role) m_objects[role]->m_instanceName = Name(static_cast<Role>(role));
}
