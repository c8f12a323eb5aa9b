// Base flows caused by external systems: a DC power flow with only the fixed
// injections of external regions (their units, bus loads, DC lines and phase
// shifters), stored as the base flow of every monitored element, cached in
// BaseFlow.bin and reported in BaseFlow.csv; and the net exports of load
// areas, regions and modelling islands from the units' initial dispatch.
// Everything works on one NetworkData (all flows per unit).
#pragma once

#include <string>
#include <vector>

struct NetworkData;

namespace ExtFlow {
// The full-simulation entry: base flows (from BaseFlow.bin when it fits and
// parameter 1011 is off), both files, net exports. 0.
int CalculateExternalFlow(NetworkData& net);
// The loss pre-processing entry: every branch's base flow. 0, or 1 when the
// B matrix fails.
int CalcBranchBaseFlow(NetworkData& net);
int CalcIslandNetExport(NetworkData& net);

void ResetBaseFlows(NetworkData& net);
// Rescales every unit's initial dispatch so that generation meets the load
// (external and internal bus loads); the ratio goes to the log after `logText`.
void ScaleInitialGeneration(NetworkData& net);
void ScaleInitialDispatch(NetworkData& net, const std::string& logText);
// Injections per bus (per unit) of the external systems; 0 at reference buses.
void CalcExternalInjections(const NetworkData& net, std::vector<double>& injections);
// Flow of branch i from the angles (radians).
double BranchFlow(const NetworkData& net, const std::vector<double>& angles, int branch);
int CalcAllBaseFlows(NetworkData& net);
int CalcMonitoredBaseFlows(NetworkData& net, const std::vector<double>& injections);
int CalcContingencyBaseFlows(NetworkData& net, const std::vector<double>& injections);
void CalcExternalNetLoad(NetworkData& net);
void CalcAreaNetExport(NetworkData& net);

// BaseFlow.bin with its fingerprint file BaseFlow.bin.key. Read: 0 when the
// file fits the case (header and fingerprint), else 1 and nothing changed.
// Write (and the report BaseFlow.csv): 0, or 1 after logging a file that
// cannot be opened or written.
int ReadBaseFlowBin(NetworkData& net);
int WriteBaseFlowBin(NetworkData& net);
int WriteBaseFlowCsv(const NetworkData& net);

constexpr const char* kBaseFlowFile = "BaseFlow.bin";
constexpr const char* kBaseFlowKeyFile = "BaseFlow.bin.key";
constexpr const char* kBaseFlowReport = "BaseFlow.csv";
}  // namespace ExtFlow
