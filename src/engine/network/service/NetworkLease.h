// NetworkLease: runs the network model (NetworkModel.h) on a data object.
//
// The data object keeps one copy of every record: its buses, branches,
// contingencies, internal phase shifters, internal DC lines and branch groups
// live in its tables (BusV, BranchV, ...). For the lifetime of a lease they are
// moved into the object's NetworkData (vector swaps, no copy), so the network
// routines work on the loaded records themselves; the lease moves them back
// when it ends, also when a routine throws.
//
// The network's views of the other elements (units, bus loads, load areas,
// regions, interfaces, nomograms, distributed reference buses) and its run
// parameters are refreshed from the data object when a lease starts; what the
// network produces for them (interface and nomogram rows, unit distribution
// shift factors, the injection bus list) is written back when it ends. What
// only the network uses (area columns and islands, bus-load shares and
// in-service flags, the layout and the table) stays in TQData::m_network.
#pragma once

#include <functional>

class TQData;
struct NetworkData;
struct DeliveryFactorInputs;

class NetworkLease {
public:
    // Throws std::logic_error when the object's records are already lent.
    explicit NetworkLease(TQData& data);
    ~NetworkLease();
    NetworkLease(const NetworkLease&) = delete;
    NetworkLease& operator=(const NetworkLease&) = delete;

    NetworkData& Net();

private:
    void SwapRecords();
    void RefreshViews();
    void WriteBack();

    TQData& m_data;
};

// Hourly refresh: the shift factors recalculated in place for the current
// branch states (BuildGSF mode 1). 0 success, 1 failure.
int UpdateNetworkGSF(TQData& data);

// At an hour listed in GSFRecordTimes (the clock's day and hour), writes the
// table as GSF_<year>-<month>-<day>-<hour>.bin in the case folder. 0 when
// written or not due, 1 when the file could not be written.
int RecordGSFAtHour(TQData& data);

// Branch maintenance windows at hour 1..24 of the clock's day: every branch's
// window availability (the lease of `data` is open, its records in `net`).
// 0, or 1 after an error line for a window of an unknown mode.
int ApplyBranchWindowsOfHour(TQData& data, NetworkData& net, int hour);
// The same, taking the lease itself.
int ApplyBranchMaintenance(TQData& data, int hour);
// Every branch available and in the network. 0.
int SetAllBranchesInNetwork(TQData& data);
// Runs tasks 0 .. count - 1 on the worker pool of loss model 0 or 1 (on the
// calling thread when the object has no pool). 0.
int RunLossModelTasks(TQData& data, int lossModel, int count, const std::function<void(int, int)>& work);
// The estimated branch losses of every load area (first loss model). 0.
int CalcAreaBranchLosses(TQData& data);
// The hour's delivery factors of loss model 0 or 1 and, with parameter 409
// on, the loss-adjusted shift factors. 0, or 1 for an unknown loss model.
int UpdateLossDeliveryFactors(TQData& data, int lossModel, const DeliveryFactorInputs& inputs);
// The same on the network of a lease already open (`net`); the loss-adjusted
// shift factors only when `adjustGSF`.
int UpdateLossDeliveryFactors(TQData& data, NetworkData& net, int lossModel, const DeliveryFactorInputs& inputs,
                              bool adjustGSF);
// The loss-adjusted shift factors of loss model 0 or 1 from its stored ones
// and the delivery factors in `net` (lease open). 0, or 1 after an error line
// when the model's stored table does not fit the table in force.
int AdjustGSFForLosses(TQData& data, NetworkData& net, int lossModel);
