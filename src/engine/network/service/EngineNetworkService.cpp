/*
 * Runs the network, loss-model and single-hour routines on a data object. An operation that works
 * on the loaded records opens a NetworkLease, passes lease.Net() to the routine, and the end of
 * the lease puts the records back. A second lease on the same object throws, so code already
 * holding one must call the overloads that take a NetworkData&. The two single-hour runs go
 * further: they fill a StoredHour through SingleHourResultReader and hand it to the solver with a
 * callback that sets the clock. Results are int codes with 0 for success, and index arguments are
 * checked before a lease is opened.
 */
#include "engine/network/service/EngineNetworkService.h"

#include <cstdio>
#include <string>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/OleDateTime.h"
#include "common/OpenForWriting.h"
#include "engine/core/TQData.h"
#include "engine/core/WorkerPool.h"
#include "engine/network/BranchAvailability.h"
#include "engine/network/ExtFlow.h"
#include "engine/network/LossModel.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/SingleHour.h"
#include "engine/network/service/NetworkLease.h"
#include "engine/network/service/SingleHourResultReader.h"

namespace {

// Serves both the loss models and the network states, which come in pairs. It must run before an
// index is cast to size_t, where -1 would turn into a huge subscript.
bool ValidIndex(int index) { return index == 0 || index == 1; }

// Returns the failure code itself, so a caller can log and leave in one statement.
int NoSuchModel(const char* what, int index) {
    LogError(std::string("No ") + what + " " + std::to_string(index) + " in this data object.");
    return 1;
}

// Sets the clock to an hour of the year and applies that hour's branch windows:
// every branch's availability is its availability by the windows.
int SetClockToHour(TQData& data, NetworkData& net, int year, int hourOfYear) {
    // The date fields go first because ApplyBranchWindowsOfHour takes the day from them; with the
    // old date still in place the windows of another day would be applied.
    data.m_year = year;
    data.m_month = MonthOfHourOfYear(year, hourOfYear);
    data.m_day = DayOfHourOfYear(year, hourOfYear);
    data.m_hour = HourOfDayOfHourOfYear(year, hourOfYear);
    const int result = ApplyBranchWindowsOfHour(data, net, data.m_hour);
    for (Branch& br : net.m_branches) {
        // The window result is copied into both other availability fields, also when a window had
        // an unknown mode; that failure only shows in the returned code.
        br.m_inServiceBySchedule = br.m_maintenanceAvailable;
        br.m_availableThisHour = br.m_maintenanceAvailable;
    }
    return result;
}

void WriteEmptyFile(const std::string& path) {
    std::string openError;
    // Mode "wb" cuts an existing file to zero bytes, so opening and closing is enough. A failed
    // open is only logged, since the caller is already returning an error.
    if (std::FILE* file = OpenStdioForWriting(path, "wb", openError)) std::fclose(file);
    else LogOpenError(openError);
}

}  // namespace

int ApplyBranchWindowsOfHour(TQData& data, NetworkData& net, int hour) {
    const OleDateTime today(data.m_year, data.m_month, data.m_day);
    // The windows name branches by ID; the lambda turns an ID into a position in the branch table.
    // The branches come from net because the lease has moved them out of data.BranchV.
    const int result = ApplyBranchWindows(net.m_branches, data.BranchMERV, today, hour, [&data](int id) {
        return LookupKeyIndex(id, data.m_minBranchID, data.m_maxBranchID, data.m_branchIndex);
    });
    if (result != 0) LogError("A branch maintenance window has a mode other than 1, 2 or 3.");
    return result;
}

int ApplyBranchMaintenance(TQData& data, int hour) {
    // Opens its own lease, so it must not be called while one is open on the same object; use
    // ApplyBranchWindowsOfHour there.
    NetworkLease lease(data);
    return ApplyBranchWindowsOfHour(data, lease.Net(), hour);
}

int SetAllBranchesInNetwork(TQData& data) {
    // Works on the object's own table without a lease. During a lease the loaded branches sit in
    // net.m_branches and this loop would not reach them, so call it outside one.
    for (Branch& br : data.BranchV) {
        br.m_availableThisHour = 1;
        br.m_availablePrevPass = 1;
    }
    return 0;
}

int RunLossModelTasks(TQData& data, int lossModel, int count, const std::function<void(int, int)>& work) {
    // An index other than 0 or 1 is no error here: it gives a null pool, as an empty slot does,
    // and the tasks then run on the calling thread.
    WorkerPool* pool = ValidIndex(lossModel) ? data.m_lossWorkers[static_cast<size_t>(lossModel)].get() : nullptr;
    if (pool == nullptr) {
        RunLossTasksInline(count, work);
    } else {
        pool->RunTasks(count, work);
    }
    return 0;
}

namespace {

LossTaskRunner LossRunner(TQData& data, int lossModel) {
    // Holds data by reference and the model index by value, so the runner must not outlive the
    // data object. The dropped return value is always 0.
    return [&data, lossModel](int count, const std::function<void(int, int)>& work) {
        RunLossModelTasks(data, lossModel, count, work);
    };
}

}  // namespace

int UpdateLossDeliveryFactors(TQData& data, int lossModel, const DeliveryFactorInputs& inputs) {
    if (!ValidIndex(lossModel)) return NoSuchModel("loss model", lossModel);
    // The lease opens only after the index check, and the overload below does the work. The
    // overload repeats the check because callers with an open lease enter there directly.
    NetworkLease lease(data);
    return UpdateLossDeliveryFactors(data, lease.Net(), lossModel, inputs, data.TQControl.m_updateGSFHourly);
}

int UpdateLossDeliveryFactors(TQData& data, NetworkData& net, int lossModel, const DeliveryFactorInputs& inputs,
                              bool adjustGSF) {
    if (!ValidIndex(lossModel)) return NoSuchModel("loss model", lossModel);
    const LossModel& model = data.m_lossModels[static_cast<size_t>(lossModel)];
    // Must precede the adjustment: AdjustGSFForLosses combines the stored shift factors with the
    // delivery factors that this call leaves in net.
    model.CalcDeliveryFactor(net, inputs, LossRunner(data, lossModel));
    return adjustGSF ? AdjustGSFForLosses(data, net, lossModel) : 0;
}

int AdjustGSFForLosses(TQData& data, NetworkData& net, int lossModel) {
    if (!ValidIndex(lossModel)) return NoSuchModel("loss model", lossModel);
    const LossModel& model = data.m_lossModels[static_cast<size_t>(lossModel)];
    // The stored copy and the table in force must have the same number of rows. With 500 rows
    // stored and 480 in force, the call logs, returns 1 and leaves the table as it was.
    if (model.m_storedGSF.RowCount() != net.m_gsf.RowCount()) {
        LogError("The shift factors of loss model " + std::to_string(lossModel) +
                 " were not stored for this table; the loss-adjusted shift factors cannot be formed.");
        return 1;
    }
    return model.UpdateTQDataGSF(net, LossRunner(data, lossModel));
}

int CalcAreaBranchLosses(TQData& data) {
    NetworkLease lease(data);
    // Loss model 0 does this whichever model is otherwise in use; the single-hour runs call the
    // same method on their own open lease.
    data.m_lossModels[0].CalcAreaBranchLosses(lease.Net());
    return 0;
}

int EngineNetworkService::BindLossModels(TQData& data) {
    for (auto& pool : data.m_lossWorkers) {
        // A slot that already has a pool is left alone, so calling this again does not start a
        // second set of threads.
        if (pool != nullptr) continue;
        pool = std::make_unique<WorkerPool>();
        // The shared team is handed over before Create, so the pool knows it when it is set up.
        pool->UseTeam(data.SharedTeam());
        if (pool->Create() != 0) LogError("Can't create Loss Update Threads");
    }
    return 0;
}

int EngineNetworkService::ApplyBranchMaintenance(TQData& data) {
    NetworkLease lease(data);
    NetworkData& net = lease.Net();
    // Uses hour 1 of the clock's day. Unlike the free function of the same name, this one goes on
    // to copy the window result into the scheduled and this-hour availability.
    const int result = ApplyBranchWindowsOfHour(data, net, 1);
    for (Branch& br : net.m_branches) {
        br.m_inServiceBySchedule = br.m_maintenanceAvailable;
        br.m_availableThisHour = br.m_maintenanceAvailable;
    }
    return result;
}

int EngineNetworkService::MarkLossElements(TQData& data, int lossModel) {
    if (!ValidIndex(lossModel)) return NoSuchModel("loss model", lossModel);
    NetworkLease lease(data);
    // Marking does not depend on the model index; the index only decides whether the stored matrix
    // is checked below.
    LossModel::MarkLossElements(lease.Net());
    // A full run recomputes a stored matrix that cannot be loaded for this case.
    ::TQControl& control = data.TQControl;
    // The file check stands last so that it runs only when its answer matters: run mode 0, loss
    // model 0 and no recalculation requested yet.
    if (control.m_runMode == 0 && lossModel == 0 && !control.m_recalcLossMatrix && !LossModel::MatrixFileFits(lease.Net())) {
        LogInfo("The stored loss matrix does not fit the case. Re-calculating...");
        control.m_recalcLossMatrix = true;
    }
    return 0;
}

int EngineNetworkService::PrepareMonitoredElements(TQData& data, int mode, int flag) {
    NetworkLease lease(data);
    // The leading :: is needed in these wrappers: a plain name would find the member function of
    // the same name first, not the network routine.
    return ::PrepareMonitoredElements(lease.Net(), mode != 0, flag != 0);
}

int EngineNetworkService::PrepareInjectionBuses(TQData& data, int mode) {
    NetworkLease lease(data);
    return ::PrepareInjectionBuses(lease.Net(), mode != 0);
}

int EngineNetworkService::CalcBranchBaseFlow(TQData& data, int state) {
    if (!ValidIndex(state)) return NoSuchModel("network state", state);
    NetworkLease lease(data);
    // The state number is only range-checked; the flows are computed for the network as the lease
    // presents it.
    return ExtFlow::CalcBranchBaseFlow(lease.Net());
}

int EngineNetworkService::CalculateLossMatrix(TQData& data, int lossModel) {
    if (!ValidIndex(lossModel)) return NoSuchModel("loss model", lossModel);
    NetworkLease lease(data);
    return LossModel::CalculateLossMatrix(lease.Net());
}

int EngineNetworkService::BuildGSF(TQData& data) {
    NetworkLease lease(data);
    // Mode 0 is the build; the hourly refresh in UpdateNetworkGSF passes mode 1 to recalculate in
    // place.
    return ::BuildGSF(lease.Net(), 0);
}

int EngineNetworkService::StoreGSF(TQData& data, int lossModel) {
    if (!ValidIndex(lossModel)) return NoSuchModel("loss model", lossModel);
    // Needs no lease, because the shift-factor table stays in m_network between leases and none of
    // the lent records are used.
    return data.m_lossModels[static_cast<size_t>(lossModel)].StoreGSF(data.m_network);
}

int EngineNetworkService::LoadLossMatrix(TQData& data, int lossModel) {
    if (!ValidIndex(lossModel)) return NoSuchModel("loss model", lossModel);
    NetworkLease lease(data);
    return data.m_lossModels[static_cast<size_t>(lossModel)].LoadLossMatrix(lease.Net());
}

int EngineNetworkService::CheckSystemTopology(TQData& data) {
    NetworkLease lease(data);
    return ::CheckSystemTopology(lease.Net());
}

int EngineNetworkService::SaveNetworkState(TQData& data, int state) {
    if (!ValidIndex(state)) return NoSuchModel("network state", state);
    NetworkLease lease(data);
    NetworkData& net = lease.Net();
    ::SaveNetworkState(net, net.m_states[static_cast<size_t>(state)]);
    return 0;
}

int EngineNetworkService::RestoreNetworkState(TQData& data, int state) {
    if (!ValidIndex(state)) return NoSuchModel("network state", state);
    NetworkLease lease(data);
    NetworkData& net = lease.Net();
    // A nonzero result means that nothing suitable was saved in this slot, so a save of the same
    // state has to come first.
    if (::RestoreNetworkState(net, net.m_states[static_cast<size_t>(state)]) != 0) {
        LogError("Network state " + std::to_string(state) + " was not kept for this network.");
        return 1;
    }
    return 0;
}

int EngineNetworkService::CalculateExternalFlow(TQData& data) {
    NetworkLease lease(data);
    // On failure the method leaves before the assignment below, so the dispatch records keep their
    // earlier net export.
    if (ExtFlow::CalculateExternalFlow(lease.Net()) != 0) return 1;
    // The external systems' net load is the system's net export in every
    // hour's energy balance.
    data.m_dispatchRecords.m_extNetExport = lease.Net().m_externalNetLoad;
    return 0;
}

// Without the :: the call would resolve to this very member and recurse without end.
int EngineNetworkService::SetAllBranchesInNetwork(TQData& data) { return ::SetAllBranchesInNetwork(data); }

int EngineNetworkService::RunPostContingency(TQData& data, const PostContingencyRequest& request) {
    const ::TQControl& control = data.TQControl;
    PostContRequest analysis;
    analysis.m_hourOfYear = request.m_hourOfYear;
    analysis.m_year = request.m_year;
    analysis.m_rating = request.m_rating;
    analysis.m_multiplier = request.m_ratingMultiplier;
    analysis.m_threshold = request.m_overloadThreshold;
    analysis.m_daysInYear = DaysInYear(request.m_year);
    analysis.m_resultPath = control.m_caseFolder + "PostContResults.bin";
    // The request is checked before the lease and before any result is read, so a bad request
    // costs nothing but the emptied result file.
    if (CheckPostContRequest(analysis) != 0) {
        WriteEmptyFile(analysis.m_resultPath);  // no results of an earlier run stay behind
        return 1;
    }
    NetworkLease lease(data);
    NetworkData& net = lease.Net();
    // Must run before the area loads are read: ReadAreaLoads subtracts these estimated losses
    // under the same two control flags.
    if (control.m_useLossModel && control.m_removeLossesInLoads) data.m_lossModels[0].CalcAreaBranchLosses(net);
    StoredHour hour;
    SingleHourResultReader reader(data, net, request.m_hourOfYear, request.m_year, request.m_genValuesPerHour,
                                  request.m_areaValuesPerHour);
    // Read once the result file is created (a file that cannot be created
    // ends the run first).
    const auto readStoredHour = [&]() -> int {
        // The order matters: the generator selection sets the flags from which ReadGeneration
        // works out where a variable lies in a record. The || chain stops at the first failure.
        if (reader.ReadGeneratorSelection() != 0 || reader.ReadGeneration(hour) != 0 || reader.ReadAreaLoads(hour) != 0) {
            return 1;
        }
        // A failed read of shifter or DC line flows does not end this run. The reader has already
        // sized the flows to the element count and set them to zero, so the analysis goes on with
        // zero flows.
        if (!net.m_phaseShifters.empty() && reader.ReadShifterFlows(hour) != 0) {
            LogInfo("No phase angle regulator output file found. PAR flows may be incorrect.");
        }
        if (!net.m_dcLines.empty() && reader.ReadDCLineFlows(hour) != 0) {
            LogInfo("No DC line output file found. DC line flows may be incorrect.");
        }
        return reader.ReadSystemValues(hour);
    };
    // The clock is set through a callback, so RunPostCont decides when the branch windows of the
    // hour take effect. The result of SetClockToHour is not passed on; an unknown window mode
    // shows only as a log line.
    return RunPostCont(net, hour, data.PostContingencyEventV, analysis,
                       [&] { SetClockToHour(data, net, request.m_year, request.m_hourOfYear); }, readStoredHour);
}

int EngineNetworkService::RunSingleHourPowerFlow(TQData& data, const SingleHourFlowRequest& request) {
    // 8784 is 24 × 366, the last hour of a leap year. The limit is the same for every year; an
    // hour beyond the simulated period is turned down later by LocateHour.
    if (request.m_hourOfYear < 1 || request.m_hourOfYear > 8784) {
        LogError("The hour of the single-hour power flow must lie between 1 and 8784; it is " +
                 std::to_string(request.m_hourOfYear) + ".");
        return 1;
    }
    NetworkLease lease(data);
    NetworkData& net = lease.Net();
    const ::TQControl& control = data.TQControl;
    if (control.m_useLossModel && control.m_removeLossesInLoads) data.m_lossModels[0].CalcAreaBranchLosses(net);
    StoredHour hour;
    SingleHourResultReader reader(data, net, request.m_hourOfYear, request.m_year, request.m_generatorResultArg,
                                  request.m_areaResultArg);
    if (reader.ReadGeneratorSelection() != 0 || reader.ReadGeneration(hour) != 0 || reader.ReadAreaLoads(hour) != 0) return 1;
    // Stricter than RunPostContingency: where the case has shifters or DC lines, a failed read of
    // their flows ends this run with 1.
    if (!net.m_phaseShifters.empty() && reader.ReadShifterFlows(hour) != 0) {
        LogInfo("No phase angle regulator output file found. PAR flows may be incorrect.");
        return 1;
    }
    if (!net.m_dcLines.empty() && reader.ReadDCLineFlows(hour) != 0) {
        LogInfo("No DC line output file found. DC line flows may be incorrect.");
        return 1;
    }
    if (reader.ReadSystemValues(hour) != 0) return 1;
    SingleHourFlow flow;
    return RunSingleHourPF(net, hour, flow, [&] { SetClockToHour(data, net, request.m_year, request.m_hourOfYear); });
}
