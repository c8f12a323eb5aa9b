/*
 * Computes the per-unit power flows that external loads, fixed external units, DC lines and phase
 * shifters put on the network before dispatch, plus the net exports of areas, regions and islands.
 * The full run clears old results, scales initial dispatch to load, then loads cached flows or
 * solves for them and rewrites the cache. A solve turns bus injections into bus angles, angles
 * into branch flows, and branch flows into the flows of lines, interfaces, nomograms and finally
 * contingency check lines. That order matters because each stage reads what the previous one
 * stored in the shared NetworkData. The cache is accepted only if its header and fingerprint match
 * the current network.
 */
#include "engine/network/ExtFlow.h"

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/Log.h"
#include "common/OpenForWriting.h"
#include "engine/network/FilePtr.h"
#include "engine/network/ContingencyGSF.h"
#include "engine/network/GSFBinary.h"
#include "engine/network/NetworkModel.h"
#include "engine/output/BinaryWriteBuffer.h"
#include "engine/sparse/SparseMatrix.h"
#include "common/OpenForReading.h"

namespace {

constexpr double kPi = 3.1415926;

// Units whose initial dispatch counts as generation: the seven unit kinds and,
// in a market simulation, the virtual bids (withdrawing bids negative).
double GenerationSign(const NetworkData& net, const NetworkUnit& unit) {
    // Outside a market simulation a virtual bid weighs nothing; inside one, a 50 MW bid of type 2
    // enters the generation sum as -50 and another type as +50.
    if (unit.m_kind == kUnitVirtualBid) {
        if (net.m_params.m_marketType != 1) return 0.0;
        return unit.m_bidType == 2 ? -1.0 : 1.0;
    }
    return 1.0;
}

// Relies on the numbering of the unit kinds: a kind placed after kUnitVirtualBid is left out of
// the net exports.
bool IsInternalUnit(const NetworkUnit& unit) { return unit.m_kind <= kUnitVirtualBid; }

// Per-unit flow equivalent of the shift angle: degrees become radians, divided by the reactance.
// An angle of 30 with X = 0.1 gives 30 * 3.1415926 / 18, about 5.236. X must not be zero.
// CalcExternalInjections and BranchFlow both use this value, so the two stay consistent.
double ShifterFlow(const Branch& br) { return br.Angle * kPi / (static_cast<double>(br.X) * 180.0); }

// Selected check lines in table order: (contingency, check line).
std::vector<std::pair<int, int>> SelectedCheckLines(const NetworkData& net) {
    std::vector<std::pair<int, int>> lines;
    for (size_t c = 0; c < net.m_contingencies.size(); ++c) {
        const Contingency& cont = net.m_contingencies[c];
        // A contingency without an outage contributes no entries, even if its check lines are
        // selected. The header count and the cached values both come from this list, so they
        // follow the same filter.
        if (!cont.HasOutage()) continue;
        for (size_t l = 0; l < cont.m_checkLines.size(); ++l) {
            if (cont.m_checkLines[l].m_selected != 0) lines.emplace_back(static_cast<int>(c), static_cast<int>(l));
        }
    }
    return lines;
}

// The base flows of the layout in file order, through `visit(float&)`.
template <class Visit>
void VisitBaseFlows(NetworkData& net, Visit visit) {
    // Reading and writing the cache both go through this order, and the file stores no names, only
    // counts per section. Reordering the loops would make an existing file with equal counts load
    // its values into the wrong elements.
    for (TariffBranch& entry : net.m_layout.m_tariffBranches) visit(entry.m_baseFlow);
    for (MonitoredLine& line : net.m_layout.m_monitoredLines) visit(line.m_baseFlow);
    for (RecordedLine& line : net.m_layout.m_recordedLines) visit(line.m_baseFlow);
    for (NetworkInterface& itf : net.m_interfaces) visit(itf.m_baseFlow);
    for (NetworkNomogram& nomogram : net.m_nomograms) visit(nomogram.m_baseFlow);
    for (const auto& [c, l] : SelectedCheckLines(net)) {
        visit(net.m_contingencies[static_cast<size_t>(c)].m_checkLines[static_cast<size_t>(l)].m_baseFlow);
    }
}

std::int32_t LossFlags(const NetworkData& net) {
    return (net.m_params.m_useLossModel ? 1 : 0) + (net.m_params.m_distributedReference ? 1 : 0);
}

std::vector<std::int32_t> Header(const NetworkData& net) {
    // Entries 2 to 8 are the section sizes, in the order the values are stored. ReadBaseFlowBin
    // adds up exactly these positions to size its buffer, so a new section needs a change in both
    // places.
    return {GSFBinary::VersionNumber(net.m_params.m_version),
            LossFlags(net),
            static_cast<std::int32_t>(net.m_layout.m_tariffBranches.size()),
            static_cast<std::int32_t>(net.m_layout.m_monitoredLines.size()),
            static_cast<std::int32_t>(net.m_layout.m_recordedLines.size()),
            static_cast<std::int32_t>(net.m_interfaces.size()),
            static_cast<std::int32_t>(net.m_nomograms.size()),
            static_cast<std::int32_t>(SelectedCheckLines(net).size()),
            static_cast<std::int32_t>(net.m_branches.size())};
}

// What the cached flows depend on beyond the shift-factor inputs: the
// external injections.
std::uint64_t Fingerprint(const NetworkData& net) {
    // Starts from the shift-factor fingerprint and folds in further bytes one at a time by xor and
    // multiply, so the order of the values matters as well as the values themselves.
    std::uint64_t hash = GSFBinary::Fingerprint(net);
    auto mix = [&hash](const void* data, size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            hash ^= p[i];
            hash *= 1099511628211ull;
        }
    };
    std::vector<double> injections;
    // The injections include the initial dispatch, so the result differs before and after
    // ScaleInitialGeneration. A key can only match if it was written and checked at the same stage
    // of scaling.
    ExtFlow::CalcExternalInjections(net, injections);
    for (double v : injections) mix(&v, sizeof v);
    for (const Branch& br : net.m_branches) {
        const float values[2] = {br.DCLineMWLevel, br.Angle};
        mix(values, sizeof values);
    }
    return hash;
}

std::string KeyText(const NetworkData& net) {
    // Sixteen hex digits, a newline and the terminator take 18 bytes. The newline is part of the
    // text that the reader compares.
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIx64 "\n", Fingerprint(net));
    return text;
}

void ClearTrips(NetworkData& net) {
    for (Branch& br : net.m_branches) br.m_trippedByContingency = 0;
}

// A contingency that cuts part of an island off: its check lines' base flows
// from a network solution without its branches; every part left without a
// reference bus is grounded at its first bus.
void SolveWithoutBranches(NetworkData& net, Contingency& cont, const std::vector<double>& injections) {
    // The trips are set before the matrix is built and stay set while flows are read, because
    // BranchFlow returns 0 for a tripped branch. They are cleared again at the end on success and
    // failure alike.
    for (int b : cont.m_outagedBranches) net.m_branches[static_cast<size_t>(b)].m_trippedByContingency = 1;
    const int n = static_cast<int>(net.m_buses.size());
    std::vector<int> part(static_cast<size_t>(n), -1);
    std::vector<std::vector<int>> incident(static_cast<size_t>(n));
    for (size_t i = 0; i < net.m_branches.size(); ++i) {
        const Branch& br = net.m_branches[i];
        // A DC line does not tie the angles of its two ends together, so areas joined only by DC
        // lines count as separate parts and each needs its own reference.
        if (br.m_type == kBranchDCLine || !br.IsModeled(1, net.m_params.m_monteCarlo)) continue;
        incident[static_cast<size_t>(br.m_fromBusIndex)].push_back(br.m_toBusIndex);
        incident[static_cast<size_t>(br.m_toBusIndex)].push_back(br.m_fromBusIndex);
    }
    std::vector<int> grounded;
    for (int start = 0; start < n; ++start) {
        // Depth-first search with an explicit stack; -1 marks an unvisited bus. Since the starts
        // ascend, each part is labelled by its lowest bus index, and a bus without usable branches
        // forms a part of its own. With buses 0-1-2 linked and 3 alone, the parts are 0 and 3.
        if (part[static_cast<size_t>(start)] >= 0) continue;
        std::vector<int> stack{start}, members;
        part[static_cast<size_t>(start)] = start;
        bool hasReference = false;
        while (!stack.empty()) {
            const int bus = stack.back();
            stack.pop_back();
            members.push_back(bus);
            hasReference = hasReference || net.m_buses[static_cast<size_t>(bus)].m_reference != 0;
            for (int other : incident[static_cast<size_t>(bus)]) {
                if (part[static_cast<size_t>(other)] >= 0) continue;
                part[static_cast<size_t>(other)] = start;
                stack.push_back(other);
            }
        }
        if (!hasReference) grounded.push_back(start);
    }
    // Only parts that had no reference at all are listed, so every bus changed here held 0 before,
    // and setting it back to 0 below restores the network exactly.
    for (int bus : grounded) net.m_buses[static_cast<size_t>(bus)].m_reference = 1;
    std::unique_ptr<SparseMatrix> matrix;
    std::vector<double> angles(static_cast<size_t>(n), 0.0);
    // The short circuit matters: the matrix pointer is used only after a successful build.
    const bool solved = BuildContBMatrix(net, matrix, true) == 0 && matrix->Solve(injections.data(), angles.data()) == kSparseOkay;
    if (solved) {
        for (int j = 0; j < n; ++j) {
            // Flows are angle differences, so the reference angle must be exactly zero whatever
            // the solver left in that slot.
            if (net.m_buses[static_cast<size_t>(j)].m_reference != 0) angles[static_cast<size_t>(j)] = 0.0;
        }
        for (ContingencyCheckLine& line : cont.m_checkLines) {
            double flow = 0.0;
            // An interface flow is the signed, weighted sum of its members: a member with
            // direction -1, coefficient 0.5 and flow 2.0 adds -1.0. Members without a branch are
            // skipped, and a check line whose element index is out of range gets 0. Unselected
            // check lines are filled too.
            if (line.CheckLineType == kCheckLineInterface) {
                if (line.m_elementIndex >= 0 && line.m_elementIndex < static_cast<int>(net.m_interfaces.size())) {
                    for (const InterfaceMember& m : net.m_interfaces[static_cast<size_t>(line.m_elementIndex)].m_members) {
                        if (m.m_branchIndex < 0) continue;
                        flow += m.m_direction * m.m_coefficient * ExtFlow::BranchFlow(net, angles, m.m_branchIndex);
                    }
                }
            } else if (line.m_elementIndex >= 0 && line.m_elementIndex < static_cast<int>(net.m_branches.size())) {
                flow = ExtFlow::BranchFlow(net, angles, line.m_elementIndex);
            }
            line.m_baseFlow = static_cast<float>(flow);
        }
    } else {
        LogError("Error in building the contingency B matrix.");
    }
    for (int bus : grounded) net.m_buses[static_cast<size_t>(bus)].m_reference = 0;
    for (int b : cont.m_outagedBranches) net.m_branches[static_cast<size_t>(b)].m_trippedByContingency = 0;
}

std::string Number(double value) {
    std::ostringstream out;
    // Default stream formatting keeps six significant digits, so 1234.567 is reported as 1234.57.
    out << value;
    return out.str();
}

std::string BranchLabel(const Branch& br) {
    return std::to_string(br.FromBus) + "-" + std::to_string(br.ToBus) + "-" + br.CKT;
}

}  // namespace

namespace ExtFlow {

void ResetBaseFlows(NetworkData& net) {
    VisitBaseFlows(net, [](float& value) { value = 0.0f; });
    // The visitor reaches only selected check lines of contingencies with an outage; this loop
    // also clears the rest. Branch base flows are not touched here, so callers that need them
    // zeroed do it themselves.
    for (Contingency& cont : net.m_contingencies) {
        for (ContingencyCheckLine& line : cont.m_checkLines) line.m_baseFlow = 0.0f;
    }
    net.m_externalNetLoad = 0.0;
    for (NetworkLoadArea& area : net.m_loadAreas) area.m_netExport = 0.0;
    for (NetworkRegion& region : net.m_regions) region.m_netExport = 0.0;
    for (ModelingIsland& island : net.m_sysTopo.Islands()) island.m_netExport = 0.0;
}

void ScaleInitialGeneration(NetworkData& net) { ScaleInitialDispatch(net, "Loss Ratio in Initial Base Flow(F0) ="); }

void ScaleInitialDispatch(NetworkData& net, const std::string& logText) {
    double generation = 0.0;
    // The ratio is generation over load, and dividing each unit by it makes total generation equal
    // total load. With 1030 MW of generation and 1000 MW of load the ratio is 1.03, and a unit at
    // 206 MW becomes 200 MW. A repeated call then finds a ratio of about 1 and changes practically
    // nothing.
    for (const NetworkUnit& unit : net.m_units) generation += GenerationSign(net, unit) * unit.InitialDispatch;
    double load = 0.0;
    for (const ExternalBusLoad& ext : net.m_externalLoads) load += ext.MW;
    for (const NetworkBusLoad& busLoad : net.m_busLoads) load += busLoad.MW;
    float ratio = 1.0f;
    // With practically no load the ratio stays 1, which avoids a division by zero and leaves the
    // dispatch as it is.
    if (std::fabs(static_cast<float>(load)) > 1e-6f) ratio = static_cast<float>(generation / load);
    std::ostringstream line;
    line << logText << ratio;
    LogQuiet(line.str());
    // Without any initial dispatch there is nothing to scale (and no ratio to divide by).
    if (ratio == 0.0f) return;
    for (NetworkUnit& unit : net.m_units) {
        // These bids were left out of the generation sum, so they are left out of the scaling as
        // well.
        if (unit.m_kind == kUnitVirtualBid && net.m_params.m_marketType != 1) continue;
        unit.InitialDispatch /= ratio;
    }
}

void CalcExternalInjections(const NetworkData& net, std::vector<double>& injections) {
    // Everything is summed in MW first and converted to per unit in the last loop: 200 MW on a
    // base of 100 becomes 2.0. Positive means power entering the bus. Elements whose bus index is
    // out of range are dropped by the helper, but the branch index of each DC line and shifter
    // must be valid.
    const double base = net.m_params.m_baseMVA;
    injections.assign(net.m_buses.size(), 0.0);
    auto add = [&injections](int bus, double value) {
        if (bus >= 0 && bus < static_cast<int>(injections.size())) injections[static_cast<size_t>(bus)] += value;
    };
    for (const NetworkUnit& unit : net.m_units) {
        if (unit.m_kind == kUnitFixedExternal) add(unit.m_busIndex, unit.InitialDispatch);
    }
    for (const ExternalBusLoad& ext : net.m_externalLoads) add(ext.m_busIndex, -static_cast<double>(ext.MW));
    for (const DCLine& line : net.m_externalDCLines) {
        const Branch& br = net.m_branches[static_cast<size_t>(line.m_branchIndex)];
        if (br.Status == 0) continue;
        // A DC line acts as a load at its from bus and a generator at its to bus: at 300 MW and a
        // base of 100 they receive -3.0 and +3.0.
        add(br.m_fromBusIndex, -static_cast<double>(br.DCLineMWLevel));
        add(br.m_toBusIndex, br.DCLineMWLevel);
    }
    for (const PhaseShifter& shifter : net.m_externalShifters) {
        const Branch& br = net.m_branches[static_cast<size_t>(shifter.m_branchIndex)];
        if (br.Status == 0) continue;
        // The shift is modelled as a pair of opposite injections, so the matrix needs no shifter
        // term. BranchFlow subtracts the same amount from the shifter's own flow; changing the
        // sign in one place only would break the bus balance. The factor `base` cancels the
        // division below.
        const double x = ShifterFlow(br) * base;
        add(br.m_fromBusIndex, x);
        add(br.m_toBusIndex, -x);
    }
    for (size_t j = 0; j < injections.size(); ++j) {
        // A reference bus takes up whatever imbalance remains, so its own injection is not part of
        // the solve.
        injections[j] = net.m_buses[j].m_reference != 0 ? 0.0 : injections[j] / base;
    }
}

double BranchFlow(const NetworkData& net, const std::vector<double>& angles, int branch) {
    const Branch& br = net.m_branches[static_cast<size_t>(branch)];
    // This test comes first, so an unavailable, out-of-service or tripped branch carries nothing
    // whatever its type.
    if (br.m_availableThisHour == 0 || br.Status == 0 || br.m_trippedByContingency != 0) return 0.0;
    // DC flow is set by its level, not by angles. Only an external line counts here; an internal
    // one returns 0.
    if (br.m_type == kBranchDCLine) return br.m_external != 0 ? br.DCLineMWLevel / net.m_params.m_baseMVA : 0.0;
    // Per-unit flow, positive from the from bus to the to bus: angles 0.05 and 0.03 across X = 0.1
    // give 0.2.
    double flow = (angles[static_cast<size_t>(br.m_fromBusIndex)] - angles[static_cast<size_t>(br.m_toBusIndex)]) / br.X;
    if (br.m_type == kBranchPhaseShifter && br.m_external != 0) flow -= ShifterFlow(br);
    return flow;
}

int CalcMonitoredBaseFlows(NetworkData& net, const std::vector<double>& injections) {
    std::unique_ptr<SparseMatrix> matrix;
    // Both failure exits come before any flow is stored, so the earlier base flows survive an
    // error.
    if (BuildBMatrix(net, matrix, true, false) != 0) return 1;
    std::vector<double> angles(net.m_buses.size(), 0.0);
    if (matrix->Solve(injections.data(), angles.data()) != kSparseOkay) {
        LogError("Error in solving the external base flows.");
        return 1;
    }
    for (size_t j = 0; j < angles.size(); ++j) {
        if (net.m_buses[j].m_reference != 0) angles[j] = 0.0;
    }
    // Branch flows come first because everything below reads them, and the contingency stage
    // afterwards starts from them too.
    for (size_t i = 0; i < net.m_branches.size(); ++i) net.m_branches[i].m_baseFlow = BranchFlow(net, angles, static_cast<int>(i));
    auto flowOf = [&net](int branch) { return static_cast<float>(net.m_branches[static_cast<size_t>(branch)].m_baseFlow); };
    for (TariffBranch& entry : net.m_layout.m_tariffBranches) entry.m_baseFlow = flowOf(entry.m_branchIndex);
    for (MonitoredLine& line : net.m_layout.m_monitoredLines) line.m_baseFlow = flowOf(line.m_branchIndex);
    for (RecordedLine& line : net.m_layout.m_recordedLines) line.m_baseFlow = flowOf(line.m_branchIndex);
    for (NetworkInterface& itf : net.m_interfaces) {
        double flow = 0.0;
        for (const InterfaceMember& m : itf.m_members) {
            if (m.m_branchIndex >= 0) flow += m.m_direction * m.m_coefficient * net.m_branches[static_cast<size_t>(m.m_branchIndex)].m_baseFlow;
        }
        itf.m_baseFlow = static_cast<float>(flow);
    }
    for (NetworkNomogram& nomogram : net.m_nomograms) {
        double flow = 0.0;
        for (const NomogramElement& e : nomogram.m_elements) {
            // Only elements of kind 1 with a valid interface index contribute. They read the
            // interface flows stored just above, so this loop must follow the interface loop.
            if (e.m_kind != 1 || e.m_interfaceIndex < 0 || e.m_interfaceIndex >= static_cast<int>(net.m_interfaces.size())) continue;
            flow += e.m_coefficient * net.m_interfaces[static_cast<size_t>(e.m_interfaceIndex)].m_baseFlow;
        }
        nomogram.m_baseFlow = static_cast<float>(flow);
    }
    if (net.m_params.m_useLossModel) {
        auto fill = [&](const LossInterfaceView& view, std::vector<float>& flows) {
            flows.clear();
            if (view.m_monitored == 0) return;
            // A missing branch still gets an entry of 0, which keeps each flow at the same
            // position as its branch in the view. An unmonitored view ends up with an empty list.
            for (int branch : view.m_branches) flows.push_back(branch >= 0 ? flowOf(branch) : 0.0f);
        };
        for (NetworkLoadArea& area : net.m_loadAreas) fill(area.m_lossInterface, area.m_lossInterfaceBaseFlows);
        for (NetworkRegion& region : net.m_regions) fill(region.m_lossInterface, region.m_lossInterfaceBaseFlows);
    }
    return 0;
}

int CalcContingencyBaseFlows(NetworkData& net, const std::vector<double>& injections) {
    // Trip marks left over from earlier work would zero flows in BranchFlow, so every contingency
    // starts from an untripped network.
    ClearTrips(net);
    const auto start = std::chrono::steady_clock::now();
    const int count = static_cast<int>(net.m_contingencies.size());
    for (int j = 0; j < count; ++j) {
        Contingency& cont = net.m_contingencies[static_cast<size_t>(j)];
        std::ostringstream line;
        line << "   Calculating Base Flow for \"" << cont.Name << "\", NumOutLine=" << cont.OutagedBranchCount() << ", "
             << j + 1 << " out of " << count;
        LogQuiet(line.str());
        // A result of 1 means the outage splits an island and the factor method gave no flows for
        // the split part, so the network is solved again without those branches. If that solve
        // fails it is logged and the loop goes on.
        if (BuildOneContGSF(net, j, true) == 1) SolveWithoutBranches(net, cont, injections);
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    LogQuiet("\n\nExtFlow Contingency Calculation Time- " + std::to_string(seconds) + "\n");
    return 0;
}

int CalcAllBaseFlows(NetworkData& net) {
    std::vector<double> injections;
    CalcExternalInjections(net, injections);
    LogInfo("Calculate base flow due to external systems...");
    if (CalcMonitoredBaseFlows(net, injections) != 0) return 1;
    LogInfo("Calculate contingency base flow due to external systems...");
    return CalcContingencyBaseFlows(net, injections);
}

void CalcExternalNetLoad(NetworkData& net) {
    double load = 0.0;
    for (const ExternalBusLoad& ext : net.m_externalLoads) load += ext.MW;
    for (const NetworkUnit& unit : net.m_units) {
        if (unit.m_kind == kUnitFixedExternal) load -= unit.InitialDispatch;
    }
    // Positive when external load exceeds fixed external generation: 500 MW of load against 350 MW
    // on a base of 100 gives 1.5. It uses the dispatch as already scaled.
    net.m_externalNetLoad = load / net.m_params.m_baseMVA;
}

namespace {

// Net export (MW) of the buses for which `inside(bus)` holds: their bus
// loads and DC line ends, and the internal units for which `owns(unit)` holds.
template <class Inside, class Owns>
double NetExport(const NetworkData& net, Inside inside, Owns owns) {
    double d = 0.0;
    for (const NetworkBusLoad& load : net.m_busLoads) {
        if (load.m_busIndex >= 0 && inside(load.m_busIndex)) d -= load.MW;
    }
    for (const NetworkUnit& unit : net.m_units) {
        if (!IsInternalUnit(unit) || !owns(unit)) continue;
        d += GenerationSign(net, unit) * unit.InitialDispatch;
    }
    for (const DCLine& line : net.m_dcLines) {
        const Branch& br = net.m_branches[static_cast<size_t>(line.m_branchIndex)];
        const bool from = inside(br.m_fromBusIndex);
        const bool to = inside(br.m_toBusIndex);
        // A line with both ends inside, or both outside, cancels out. Units of 130 MW, bus loads
        // of 100 MW and a DC line sending 20 MW out of the group give a net export of 10 MW.
        if (from && !to) d -= br.DCLineMWLevel;
        if (to && !from) d += br.DCLineMWLevel;
    }
    return d;
}

}  // namespace

void CalcAreaNetExport(NetworkData& net) {
    // Regions are accumulated from their areas below, so they must start from zero each time or a
    // second call would add to the first.
    for (NetworkRegion& region : net.m_regions) region.m_netExport = 0.0;
    for (size_t a = 0; a < net.m_loadAreas.size(); ++a) {
        // Units count in their own load area, buses and DC lines in their buses'.
        const double d = NetExport(
            net, [&net, a](int bus) { return bus >= 0 && net.m_buses[static_cast<size_t>(bus)].m_loadArea == static_cast<int>(a); },
            [a](const NetworkUnit& unit) { return unit.m_loadArea == static_cast<int>(a); });
        NetworkLoadArea& area = net.m_loadAreas[a];
        area.m_netExport = d / net.m_params.m_baseMVA;
        if (area.m_region >= 0 && area.m_region < static_cast<int>(net.m_regions.size())) {
            net.m_regions[static_cast<size_t>(area.m_region)].m_netExport += area.m_netExport;
        }
    }
}

int CalcIslandNetExport(NetworkData& net) {
    for (ModelingIsland& island : net.m_sysTopo.Islands()) {
        const int id = island.m_id;
        // Unlike the areas, a unit belongs to an island through its bus, so one without a bus
        // counts in none.
        auto inside = [&net, id](int bus) { return bus >= 0 && net.m_buses[static_cast<size_t>(bus)].m_islandId == id; };
        const double d = NetExport(net, inside, [&inside](const NetworkUnit& unit) { return inside(unit.m_busIndex); });
        island.m_netExport = d / net.m_params.m_baseMVA;
    }
    return 0;
}

int ReadBaseFlowBin(NetworkData& net) {
    const std::string path = net.m_params.m_caseFolder + kBaseFlowFile;
    FilePtr file(OpenStdioForReading(path));
    if (!file) return 1;
    const std::vector<std::int32_t> expected = Header(net);
    std::vector<std::int32_t> header(expected.size());
    // A short file or one differing header value rejects the cache, and the caller then
    // recalculates.
    if (std::fread(header.data(), 4, header.size(), file.get()) != header.size() || header != expected) return 1;
    {
        FileReader key(net.m_params.m_caseFolder + kBaseFlowKeyFile);
        std::string text((std::istreambuf_iterator<char>(key)), std::istreambuf_iterator<char>());
        if (text != KeyText(net)) return 1;
    }
    std::vector<float> values(static_cast<size_t>(expected[2]) + expected[3] + expected[4] + expected[5] + expected[6] +
                              expected[7] + expected[8]);
    // All values are read into a buffer before any is assigned, so a truncated file leaves the
    // network's flows unchanged. Section sizes of 2, 3, 0, 1, 0, 4 and 50, for example, require 60
    // floats.
    if (std::fread(values.data(), 4, values.size(), file.get()) != values.size()) return 1;
    size_t next = 0;
    VisitBaseFlows(net, [&values, &next](float& value) { value = values[next++]; });
    // The branch flows follow the visited ones, continuing at the same index. They were stored as
    // floats, so a cached run holds them rounded to single precision.
    for (Branch& br : net.m_branches) br.m_baseFlow = values[next++];
    return 0;
}

int WriteBaseFlowBin(NetworkData& net) {
    const std::string path = net.m_params.m_caseFolder + kBaseFlowFile;
    std::string openError;
    FilePtr file(OpenStdioForWriting(path, "wb", openError));
    if (!file) {
        LogOpenError(openError);
        LogError("Can't open file: " + path);
        return 1;
    }
    for (std::int32_t value : Header(net)) WriteInt32(file.get(), value);
    VisitBaseFlows(net, [&file](float& value) { WriteFloat32(file.get(), value); });
    for (const Branch& br : net.m_branches) WriteFloat32(file.get(), static_cast<float>(br.m_baseFlow));
    // Buffered values must reach the stream before it is closed, and the error state is fetched
    // while the handle is still owned here.
    FlushWriteBuffer();
    const bool failed = TakeWriteBufferError(file.get());
    // Ownership is released so that the handle is closed once, and fclose stands first in the
    // condition so that it runs even after a write error.
    if (std::fclose(file.release()) != 0 || failed) {
        LogError("Can't write file: " + path);
        return 1;
    }
    FileWriter key;
    if (!key.TryOpen(net.m_params.m_caseFolder + kBaseFlowKeyFile, WriteMode::Truncate, openError)) {
        LogOpenError(openError);
        return 1;
    }
    // The key is written only after the data file closed without error, since the key is what lets
    // a later run accept the flows.
    key << KeyText(net);
    return 0;
}

int WriteBaseFlowCsv(const NetworkData& net) {
    FileWriter out;
    std::string openError;
    if (!out.TryOpen(net.m_params.m_caseFolder + kBaseFlowReport, WriteMode::Truncate, openError)) {
        LogOpenError(openError);
        return 1;
    }
    const double base = net.m_params.m_baseMVA;
    // Flows and most limits are held per unit and converted to MW here. The interface maximum
    // further down is printed as stored, without this conversion.
    auto mw = [base](double pu) { return Number(pu * base); };
    out << "Base Flow Report due to External System\n";
    out << "Format: \nName, Base Flow(MW), Limit(MW)\n";
    out << "\nMONITORED LINES\n";
    for (const MonitoredLine& line : net.m_layout.m_monitoredLines) {
        out << BranchLabel(net.m_branches[static_cast<size_t>(line.m_branchIndex)]) << ", " << mw(line.m_baseFlow) << ", "
            << mw(line.m_limit) << "\n";
    }
    out << "\nRECORDED LINES\n";
    for (const RecordedLine& line : net.m_layout.m_recordedLines) {
        out << BranchLabel(net.m_branches[static_cast<size_t>(line.m_branchIndex)]) << ", " << mw(line.m_baseFlow) << ", "
            << mw(line.m_limit) << "\n";
    }
    out << "\nINTERFACES\n";
    for (const NetworkInterface& itf : net.m_interfaces) {
        if (!itf.m_hasMonthlyMax) continue;
        out << itf.Name << ", " << mw(itf.m_baseFlow) << ", " << Number(itf.m_firstJanuaryMax) << "\n";
    }
    out << "\nNOMOGRAMS\n";
    for (const NetworkNomogram& nomogram : net.m_nomograms) {
        out << nomogram.Name << ", " << mw(nomogram.m_baseFlow) << ", " << mw(nomogram.m_limit) << "\n";
    }
    out << "\nCONTINGENCIES\n";
    for (const Contingency& cont : net.m_contingencies) {
        out << cont.Name << "\n";
        for (const ContingencyCheckLine& line : cont.m_checkLines) {
            // The contingency name is printed even if none of its lines are selected. A selected
            // line whose element cannot be found is printed with an empty label.
            if (line.m_selected == 0) continue;
            std::string label;
            if (line.CheckLineType == kCheckLineInterface) {
                if (line.m_elementIndex >= 0 && line.m_elementIndex < static_cast<int>(net.m_interfaces.size())) {
                    label = net.m_interfaces[static_cast<size_t>(line.m_elementIndex)].Name;
                }
            } else if (line.m_elementIndex >= 0 && line.m_elementIndex < static_cast<int>(net.m_branches.size())) {
                label = BranchLabel(net.m_branches[static_cast<size_t>(line.m_elementIndex)]);
            }
            out << label << ", " << mw(line.m_baseFlow) << ", " << mw(line.m_limit) << "\n";
        }
    }
    return 0;
}

int CalculateExternalFlow(NetworkData& net) {
    ResetBaseFlows(net);
    if (!net.HasExternalElements() || net.m_params.m_resetBaseFlowToZero) {
        // ResetBaseFlows leaves the branch flows alone, so they are cleared here. This path
        // returns early, and the external net load and net exports keep the zeros set by the
        // reset.
        for (Branch& br : net.m_branches) br.m_baseFlow = 0.0;
        // The cache and the report are written where they can be; the run
        // goes on with the flows it holds either way (a failure is logged).
        WriteBaseFlowBin(net);
        WriteBaseFlowCsv(net);
        return 0;
    }
    // Scaling comes before the cache is checked because the fingerprint covers the scaled
    // injections. It is also needed when the cache is used, since the net load and exports below
    // read the scaled dispatch.
    ScaleInitialGeneration(net);
    bool calculate = net.m_params.m_flag1011;
    if (calculate) {
        LogInfo("Calculating external flow...");
    } else {
        LogInfo("Loading the binary file for External Flow...");
        if (ReadBaseFlowBin(net) != 0) {
            LogInfo("Loading the binary file for External Flow failed. Re-Calculating...");
            calculate = true;
        }
    }
    if (calculate) {
        if (CalcAllBaseFlows(net) != 0) return 1;
        WriteBaseFlowBin(net);
    }
    WriteBaseFlowCsv(net);
    // These totals are not in the cache, so they are computed on every run that gets this far,
    // whether the flows were loaded or solved.
    CalcExternalNetLoad(net);
    CalcAreaNetExport(net);
    CalcIslandNetExport(net);
    return 0;
}

int CalcBranchBaseFlow(NetworkData& net) {
    // Fills the branch flows only: no cache, no report, and no line, interface or contingency
    // flows. On failure it returns 1 with the branch flows at zero, while the units keep their
    // scaled dispatch.
    for (Branch& br : net.m_branches) br.m_baseFlow = 0.0;
    if (!net.HasExternalElements() || net.m_params.m_resetBaseFlowToZero) return 0;
    ScaleInitialGeneration(net);
    std::vector<double> injections;
    CalcExternalInjections(net, injections);
    LogInfo("Calculate base flow due to external systems...");
    std::unique_ptr<SparseMatrix> matrix;
    if (BuildBMatrix(net, matrix, true, false) != 0) return 1;
    std::vector<double> angles(net.m_buses.size(), 0.0);
    if (matrix->Solve(injections.data(), angles.data()) != kSparseOkay) return 1;
    for (size_t j = 0; j < angles.size(); ++j) {
        if (net.m_buses[j].m_reference != 0) angles[j] = 0.0;
    }
    for (size_t i = 0; i < net.m_branches.size(); ++i) net.m_branches[i].m_baseFlow = BranchFlow(net, angles, static_cast<int>(i));
    return 0;
}

}  // namespace ExtFlow
