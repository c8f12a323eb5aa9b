/*
 * Solves a DC power flow for one stored hour and replays post-contingency events against such an
 * hour. Both paths sum stored outputs, loads and device flows into per-unit bus injections, solve
 * the B matrix for bus angles and turn angle differences into branch flows. The single-hour path
 * adds losses and writes two binary files; the other solves a base case first, then changes
 * injections and branch marks for each event and writes one record per event. It works directly on
 * the caller's NetworkData, so the order in which reference marks, trip flags and Status are
 * saved, changed and put back matters.
 */
#include "engine/network/SingleHour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "common/Log.h"
#include "common/OpenForWriting.h"
#include "common/results/PostContLayout.h"
#include "engine/network/FilePtr.h"
#include "engine/elements/PostContingencyEvent.h"
#include "engine/network/ExtFlow.h"
#include "engine/network/NetworkModel.h"
#include "engine/sparse/SparseMatrix.h"

namespace {

constexpr double kPi = 3.1415926;

// Turns the fixed Angle, in degrees, into the per-unit flow it amounts to across X: 30 degrees
// over an X of 0.1 gives 30 * 3.1415926 / 18, about 5.24. X must not be 0.
double ShifterFlow(const Branch& br) { return br.Angle * kPi / (static_cast<double>(br.X) * 180.0); }

double StoredGeneration(const StoredHour& hour, size_t unit) {
    return unit < hour.m_generation.size() ? hour.m_generation[unit] : 0.0;
}

// +1 for a unit whose stored output injects, -1 for a withdrawing virtual
// bid, 0 for units that do not count (fixed external units, bids outside a
// market simulation).
double StoredSign(const NetworkData& net, const NetworkUnit& unit) {
    if (unit.m_kind == kUnitFixedExternal) return 0.0;
    if (unit.m_kind == kUnitVirtualBid) {
        if (net.m_params.m_marketType != 1) return 0.0;
        return unit.m_bidType == 2 ? -1.0 : 1.0;
    }
    return 1.0;
}

// Drops the value silently when the index fits no bus, so callers can pass an element without a
// bus (index -1) unchecked.
void AddAt(std::vector<double>& v, int bus, double value) {
    if (bus >= 0 && bus < static_cast<int>(v.size())) v[static_cast<size_t>(bus)] += value;
}

// Collects net bus injections in per unit. Stored outputs, loads and flows are added as they are,
// while InitialDispatch, external MW and DCLineMWLevel are in MW and must be divided by the MVA
// base.
std::vector<double> PowerFlowInjections(const NetworkData& net, const StoredHour& hour) {
    const double c = net.m_params.m_baseMVA;
    std::vector<double> p(net.m_buses.size(), 0.0);
    for (size_t u = 0; u < net.m_units.size(); ++u) {
        const NetworkUnit& unit = net.m_units[u];
        if (unit.m_kind == kUnitFixedExternal) {
            AddAt(p, unit.m_busIndex, unit.InitialDispatch / c);
        } else {
            AddAt(p, unit.m_busIndex, StoredSign(net, unit) * StoredGeneration(hour, u));
        }
    }
    for (size_t b = 0; b < p.size() && b < hour.m_busLoad.size(); ++b) p[b] -= hour.m_busLoad[b];
    for (const ExternalBusLoad& ext : net.m_externalLoads) AddAt(p, ext.m_busIndex, -ext.MW / c);
    for (size_t i = 0; i < net.m_dcLines.size(); ++i) {
        const Branch& br = net.m_branches[static_cast<size_t>(net.m_dcLines[i].m_branchIndex)];
        if (br.Status == 0) continue;
        // A DC line's flow is given, not solved from angles: it leaves the from bus and enters the
        // to bus. The cast to float rounds it, so dropping the cast would change the last digits.
        const double f = static_cast<float>(i < hour.m_dcLineFlows.size() ? hour.m_dcLineFlows[i] : 0.0);
        AddAt(p, br.m_fromBusIndex, -f);
        AddAt(p, br.m_toBusIndex, f);
    }
    for (const DCLine& line : net.m_externalDCLines) {
        const Branch& br = net.m_branches[static_cast<size_t>(line.m_branchIndex)];
        if (br.Status == 0) continue;
        AddAt(p, br.m_fromBusIndex, -br.DCLineMWLevel / c);
        AddAt(p, br.m_toBusIndex, br.DCLineMWLevel / c);
    }
    for (size_t i = 0; i < net.m_phaseShifters.size(); ++i) {
        const Branch& br = net.m_branches[static_cast<size_t>(net.m_phaseShifters[i].m_branchIndex)];
        if (br.Status == 0) continue;
        const double f = static_cast<float>(i < hour.m_shifterFlows.size() ? hour.m_shifterFlows[i] : 0.0);
        // The signs are opposite to a DC line's. A shifter's flow is the angle difference over X
        // minus f, so f is added at the from bus for the balance to hold: to send 1.0 with f 0.2
        // the angles must carry 1.2, and CalcLosses takes the 0.2 off again.
        AddAt(p, br.m_fromBusIndex, f);
        AddAt(p, br.m_toBusIndex, -f);
    }
    for (const PhaseShifter& shifter : net.m_externalShifters) {
        const Branch& br = net.m_branches[static_cast<size_t>(shifter.m_branchIndex)];
        if (br.Status == 0) continue;
        AddAt(p, br.m_fromBusIndex, ShifterFlow(br));
        AddAt(p, br.m_toBusIndex, -ShifterFlow(br));
    }
    return p;
}

// Angles of the factored matrix for the injections; reference buses at 0.
int SolveAngles(const NetworkData& net, SparseMatrix& matrix, const std::vector<double>& injections, std::vector<double>& angles) {
    angles.assign(net.m_buses.size(), 0.0);
    if (matrix.Solve(injections.data(), angles.data()) != kSparseOkay) return 1;
    for (size_t j = 0; j < angles.size(); ++j) {
        if (net.m_buses[j].m_reference != 0) angles[j] = 0.0;
    }
    return 0;
}

// The found flag tells a missing shifter entry from a flow that is truly 0. An entry the hour
// holds no value for still counts as found and returns 0.0.
double StoredShifterFlow(const NetworkData& net, const StoredHour& hour, const Branch& br, bool& found) {
    found = br.m_phaseShifterEntry >= 0 && br.m_phaseShifterEntry < static_cast<int>(net.m_phaseShifters.size()) &&
            net.m_phaseShifters[static_cast<size_t>(br.m_phaseShifterEntry)].m_branchIndex >= 0;
    if (!found) return 0.0;
    const size_t entry = static_cast<size_t>(br.m_phaseShifterEntry);
    return entry < hour.m_shifterFlows.size() ? hour.m_shifterFlows[entry] : 0.0;
}

void ShifterNotFound(const Branch& br) {
    char text[128];
    std::snprintf(text, sizeof text, "\nPhase shifter not found for line from Bus %d to Bus %d", br.FromBus, br.ToBus);
    LogInfo(text);
}

// Needs out.m_angles from SolveAngles. DC lines lose by their stored flows, other branches by
// flows from the angles, and the sum is then spread over the thermal units that can still raise
// output.
void CalcLosses(const NetworkData& net, const StoredHour& hour, SingleHourFlow& out) {
    const double c = net.m_params.m_baseMVA;
    double t = 0.0;
    for (size_t i = 0; i < net.m_dcLines.size(); ++i) {
        const Branch& br = net.m_branches[static_cast<size_t>(net.m_dcLines[i].m_branchIndex)];
        if (br.m_external != 0) continue;
        const double f = i < hour.m_dcLineFlows.size() ? hour.m_dcLineFlows[i] : 0.0;
        t += br.R * f * f;
    }
    out.m_flows.assign(net.m_branches.size(), 0.0);
    for (size_t i = 0; i < net.m_branches.size(); ++i) {
        const Branch& br = net.m_branches[i];
        if (br.m_external != 0 || br.m_type == kBranchDCLine || br.m_availableThisHour == 0 || br.Status == 0) continue;
        double e = (out.m_angles[static_cast<size_t>(br.m_fromBusIndex)] - out.m_angles[static_cast<size_t>(br.m_toBusIndex)]) / br.X;
        if (br.m_type == kBranchPhaseShifter) {
            bool found = false;
            const double stored = StoredShifterFlow(net, hour, br, found);
            if (found) {
                e -= stored;
            } else {
                ShifterNotFound(br);
            }
        } else if (br.Angle != 0.0f && br.PhaseShiftUB == 0.0f && br.PhaseShiftLB == 0.0f) {
            e -= ShifterFlow(br);
        }
        out.m_flows[i] = e;
        t += br.R * e * e;
    }
    // From per unit to MW: an R of 0.01 at a flow of 2.0 adds 0.04, which is 4 MW on a base of
    // 100.
    t *= c;
    out.m_totalLoss = t;
    std::vector<double> headroom;
    double s = 0.0;
    for (size_t u = 0; u < net.m_units.size(); ++u) {
        const NetworkUnit& unit = net.m_units[u];
        // Thermal units get an entry even when it is 0, so m_unitLoss is indexed by position among
        // the thermal units and not by unit index.
        if (unit.m_kind != kUnitThermal) continue;
        double h = 0.0;
        const bool committed = u < hour.m_committed.size() && hour.m_committed[u] != 0;
        const bool marginal = u < hour.m_marginal.size() && hour.m_marginal[u] != 0;
        if (committed && marginal) {
            h = unit.MaxCap - c * StoredGeneration(hour, u);
            // Clears slivers below 0.1 MW, and the negative headroom of a unit stored above its
            // MaxCap, which would otherwise give it a negative share.
            if (h < 0.1) h = 0.0;
        }
        headroom.push_back(h);
        s += h;
    }
    out.m_unitLoss.clear();
    // Shares the loss in proportion to headroom: 30 and 10 MW of headroom with a loss of 4 MW give
    // 3 and 1. A loss at or above the total headroom gives each unit its full headroom and leaves
    // the rest unassigned, which also avoids dividing by zero when both sums are 0.
    for (double h : headroom) out.m_unitLoss.push_back(static_cast<float>(t < s ? h * t / s : h));
    std::ostringstream text;
    text << "TotalLoss=" << t << ", Load=" << hour.m_loadOfHour << ", LossRatio=" << t / hour.m_loadOfHour;
    LogQuiet(text.str());
    LogConsole("Internal system " + text.str());
}

// Writes BusAngle.bin as 12-byte records (bus id, angle in degrees, type) in bus order and
// GenForLoss.bin as a plain run of floats. Neither has a header or count, so readers depend on
// this order and these widths.
int WritePowerFlowFiles(const NetworkData& net, const SingleHourFlow& flow) {
    const std::string anglesPath = net.m_params.m_caseFolder + "BusAngle.bin";
    std::string openError;
    FilePtr angles(OpenStdioForWriting(anglesPath, "wb", openError));
    if (!angles) {
        LogOpenError(openError);
        LogError("Can't open file: " + anglesPath);
        return 1;
    }
    std::vector<char> swing(net.m_buses.size(), 0);
    for (const ModelingIsland& island : net.m_sysTopo.Islands()) {
        if (island.m_swingBus >= 0 && island.m_swingBus < static_cast<int>(swing.size())) swing[static_cast<size_t>(island.m_swingBus)] = 1;
    }
    bool ok = true;
    for (size_t j = 0; j < net.m_buses.size(); ++j) {
        const std::int32_t id = net.m_buses[j].BusID;
        const float degrees = static_cast<float>(flow.m_angles[j] * 180.0 / kPi);
        const std::int32_t type = swing[j] != 0 ? 3 : net.m_buses[j].Type;
        ok = ok && std::fwrite(&id, 4, 1, angles.get()) == 1 && std::fwrite(&degrees, 4, 1, angles.get()) == 1 &&
             std::fwrite(&type, 4, 1, angles.get()) == 1;
    }
    // The release hands the stream over so that FilePtr does not close it a second time. The
    // fclose stands first in the condition because it must run even when a write has failed, and
    // it can itself report an error while flushing buffered data.
    if (std::fclose(angles.release()) != 0 || !ok) {
        LogError("Can't write file: " + anglesPath);
        return 1;
    }
    const std::string lossPath = net.m_params.m_caseFolder + "GenForLoss.bin";
    FilePtr losses(OpenStdioForWriting(lossPath, "wb", openError));
    if (!losses) {
        LogOpenError(openError);
        LogError("Can't open file: " + lossPath);
        return 1;
    }
    std::vector<float> values;
    if (net.m_params.m_useLossModel) {
        values.push_back(0.0f);
    } else {
        values.push_back(static_cast<float>(flow.m_totalLoss));
        values.insert(values.end(), flow.m_unitLoss.begin(), flow.m_unitLoss.end());
    }
    ok = std::fwrite(values.data(), 4, values.size(), losses.get()) == values.size();
    if (std::fclose(losses.release()) != 0 || !ok) {
        LogError("Can't write file: " + lossPath);
        return 1;
    }
    return 0;
}

// ---- Post-contingency results file (common/results/PostContLayout.h) ----

struct Overload {
    float m_loading = 0;
    float m_ratio = 0;
    // Index into m_net.m_branches, not a BranchID.
    int m_branch = -1;
};

std::string TrimRight(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(0, end);
}

// Holds references to the network, hour and request, which must outlive it. The members
// m_baseInjections, m_baseFlows and m_baseGrounded are set before the events and then only read;
// m_injections, m_angles, m_overloads and m_matrix are replaced for each event.
class PostContAnalysis {
public:
    PostContAnalysis(NetworkData& net, const StoredHour& hour, const PostContRequest& request)
        : m_net(net), m_hour(hour), m_request(request) {
        for (size_t i = 0; i < net.m_branches.size(); ++i) m_branchOfId.emplace(net.m_branches[i].BranchID, static_cast<int>(i));
    }

    int Run(const std::vector<PostContingencyEvent>& events, const std::function<void()>& setClock,
            const std::function<int()>& readStoredHour);

private:
    int BranchOfId(int id) const {
        auto found = m_branchOfId.find(id);
        return found == m_branchOfId.end() ? -1 : found->second;
    }
    // Matches kind, bus number and unit id without trailing blanks; the first hit wins. A result
    // of -999 means no match, and ApplyEvent tests only for 0 or more.
    int FindUnit(int kind, int busId, const std::string& unitId) const {
        const std::string wanted = TrimRight(unitId);
        for (size_t u = 0; u < m_net.m_units.size(); ++u) {
            const NetworkUnit& unit = m_net.m_units[u];
            if (unit.m_kind != kind || unit.m_busIndex < 0) continue;
            if (m_net.m_buses[static_cast<size_t>(unit.m_busIndex)].BusID == busId && TrimRight(unit.m_unitId) == wanted) {
                return static_cast<int>(u);
            }
        }
        return -999;
    }
    bool Usable(const Branch& br) const { return br.m_availableThisHour != 0 && br.Status != 0 && br.m_trippedByPostContEvent == 0; }
    // Per-unit flow from the latest solved angles. The stored shift subtracted here is the term
    // BuildInjections adds at the two ends, so the two must change together.
    double AngleFlow(const Branch& br) const {
        double h = (m_angles[static_cast<size_t>(br.m_fromBusIndex)] - m_angles[static_cast<size_t>(br.m_toBusIndex)]) / br.X;
        if (br.m_type == kBranchPhaseShifter && br.m_external == 0) {
            bool found = false;
            const double stored = StoredShifterFlow(m_net, m_hour, br, found);
            if (found) {
                h -= stored;
            } else {
                ShifterNotFound(br);
            }
        }
        return h;
    }
    double DCFlow(const Branch& br) const {
        const int entry = br.m_dcLineEntry;
        return br.m_external == 0 && entry >= 0 && entry < static_cast<int>(m_hour.m_dcLineFlows.size())
                   ? m_hour.m_dcLineFlows[static_cast<size_t>(entry)]
                   : 0.0;
    }
    float Rating(const Branch& br) const {
        switch (m_request.m_rating) {
            case 1: return br.RateA;
            case 2: return br.RateB;
            case 3: return br.RateC;
            default: return 0.0f;  // no rating selected
        }
    }
    void BuildInjections();
    int SolveBaseCase(const std::function<void()>& setClock);
    void ApplyEvent(const PostContingencyEvent& event, std::vector<std::pair<int, int>>& closed);
    int BuildEventMatrix(const PostContingencyEvent& event, bool& rebuilt);
    void CalcEventFlows(const PostContingencyEvent& event);
    void WriteEventRecord(std::FILE* file, const PostContingencyEvent& event, int eventCount, bool first, int islands);

    NetworkData& m_net;
    const StoredHour& m_hour;
    const PostContRequest& m_request;
    std::map<int, int> m_branchOfId;
    std::vector<double> m_baseInjections, m_injections, m_angles, m_baseFlows;
    std::vector<std::uint8_t> m_baseGrounded;
    std::vector<Overload> m_overloads;
    std::unique_ptr<SparseMatrix> m_matrix;
};

// Leaves out what PowerFlowInjections takes from the external system: fixed external units
// (StoredSign gives them 0), external loads, DC lines and shifters.
void PostContAnalysis::BuildInjections() {
    std::vector<double>& p = m_baseInjections;
    p.assign(m_net.m_buses.size(), 0.0);
    for (size_t u = 0; u < m_net.m_units.size(); ++u) {
        AddAt(p, m_net.m_units[u].m_busIndex, StoredSign(m_net, m_net.m_units[u]) * StoredGeneration(m_hour, u));
    }
    for (size_t b = 0; b < p.size() && b < m_hour.m_busLoad.size(); ++b) p[b] -= m_hour.m_busLoad[b];
    for (size_t i = 0; i < m_net.m_dcLines.size(); ++i) {
        const Branch& br = m_net.m_branches[static_cast<size_t>(m_net.m_dcLines[i].m_branchIndex)];
        const double f = static_cast<float>(i < m_hour.m_dcLineFlows.size() ? m_hour.m_dcLineFlows[i] : 0.0);
        AddAt(p, br.m_fromBusIndex, -f);
        AddAt(p, br.m_toBusIndex, f);
    }
    for (size_t i = 0; i < m_net.m_phaseShifters.size(); ++i) {
        const Branch& br = m_net.m_branches[static_cast<size_t>(m_net.m_phaseShifters[i].m_branchIndex)];
        const double f = static_cast<float>(i < m_hour.m_shifterFlows.size() ? m_hour.m_shifterFlows[i] : 0.0);
        AddAt(p, br.m_fromBusIndex, f);
        AddAt(p, br.m_toBusIndex, -f);
    }
    for (size_t b = 0; b < p.size(); ++b) {
        if (m_net.m_buses[b].m_reference != 0) p[b] = 0.0;
    }
}

// Keeps the event-free flows, per unit, as the zero point for the distribution ratios. A branch
// that is not modeled keeps 0.
int PostContAnalysis::SolveBaseCase(const std::function<void()>& setClock) {
    setClock();
    m_net.m_sysTopo.SetOwner(m_net);
    m_net.m_sysTopo.buildTopo();
    if (BuildBMatrix(m_net, m_matrix, true, false) != 0 || SolveAngles(m_net, *m_matrix, m_baseInjections, m_angles) != 0) {
        LogError("Error in building the B matrix for base case of Post-Cont Analysis.");
        return kSingleHourFatal;
    }
    m_baseFlows.assign(m_net.m_branches.size(), 0.0);
    for (size_t i = 0; i < m_net.m_branches.size(); ++i) {
        const Branch& br = m_net.m_branches[i];
        if (br.m_type == kBranchDCLine) {
            m_baseFlows[i] = DCFlow(br);
        } else if (br.IsModeled(0, m_net.m_params.m_monteCarlo)) {
            m_baseFlows[i] = AngleFlow(br);
        }
    }
    m_matrix.reset();
    return 0;
}

// Expects Run to have cleared the trip flags and copied the base injections into m_injections. The
// closed list receives the earlier Status of closed circuits for Run to put back.
void PostContAnalysis::ApplyEvent(const PostContingencyEvent& event, std::vector<std::pair<int, int>>& closed) {
    const double base = m_net.m_params.m_baseMVA;
    for (const PostContingencyCircuit& circuit : event.m_circuits) {
        const int index = BranchOfId(circuit.m_branchID);
        if (index < 0) continue;
        Branch& br = m_net.m_branches[static_cast<size_t>(index)];
        if (circuit.m_close) {
            closed.emplace_back(index, br.Status);
            br.Status = 1;
        } else {
            br.m_trippedByPostContEvent = 1;
        }
    }
    for (const PostContingencyUnit& row : event.m_units) {
        const int bus = m_net.BusIndexOf(row.m_bus);
        // Stays 0 when the generator type lies outside 1 to 4 or no unit matches. A percentage
        // change then does nothing, while a change in MW still applies at the bus.
        double g = 0.0;
        if (row.m_generatorType >= 1 && row.m_generatorType <= 4) {
            static constexpr int kKinds[5] = {-1, kUnitThermal, kUnitHydro, kUnitPumpedStorage, kUnitHourlyResource};
            const int unit = FindUnit(kKinds[row.m_generatorType], row.m_bus, row.m_unitID);
            if (unit >= 0) {
                m_net.m_units[static_cast<size_t>(unit)].m_trippedByPostContEvent = 1;
                g = StoredGeneration(m_hour, static_cast<size_t>(unit));
            }
        }
        if (row.m_capChangeUnit == 1) {
            // g is per unit and CapChangeInPer a percentage: the change is
            // that percentage of g when the MVA base is 100.
            AddAt(m_injections, bus, g * row.m_capChangeInPer / base);
        } else if (row.m_capChangeUnit == 2) {
            AddAt(m_injections, bus, row.m_capChangeInMW / base);
        }
    }
    for (const PostContingencyLoad& row : event.m_loads) {
        const int from = m_net.BusIndexOf(row.m_busID);
        // Here m_loadChangeInPer acts as a fraction. A load of 0.5 with 0.2 moves 0.1 per unit:
        // the from bus gains 0.1 of injection and the to bus loses it. If the to bus has no valid
        // index, AddAt drops the second part and that load simply disappears.
        const double l = from >= 0 && from < static_cast<int>(m_hour.m_busLoad.size()) ? m_hour.m_busLoad[static_cast<size_t>(from)] : 0.0;
        AddAt(m_injections, from, l * row.m_loadChangeInPer);
        AddAt(m_injections, m_net.BusIndexOf(row.m_toBusID), -l * row.m_loadChangeInPer);
    }
}

// On success m_matrix is factored for the event, on the base topology if possible and otherwise on
// a rebuilt one. The rebuilt flag tells Run which island count to report.
int PostContAnalysis::BuildEventMatrix(const PostContingencyEvent& event, bool& rebuilt) {
    rebuilt = false;
    // An earlier event may have grounded isolated buses or rebuilt the topology, so each event
    // starts from the base marks.
    for (size_t j = 0; j < m_net.m_buses.size(); ++j) m_net.m_buses[j].m_reference = m_baseGrounded[j];
    std::vector<int> isolated;
    for (const PostContingencyCircuit& circuit : event.m_circuits) {
        const int index = BranchOfId(circuit.m_branchID);
        if (index < 0) continue;
        const Branch& br = m_net.m_branches[static_cast<size_t>(index)];
        for (int bus : {br.m_fromBusIndex, br.m_toBusIndex}) {
            // A bus whose last circuit is opened has no connection left and would make the matrix
            // singular; grounding it lets the factorisation go through without a topology rebuild.
            bool connected = false;
            for (int other : m_net.m_buses[static_cast<size_t>(bus)].m_branches) {
                const Branch& ob = m_net.m_branches[static_cast<size_t>(other)];
                connected = connected || (ob.m_availableThisHour != 0 && ob.Status != 0 && ob.m_trippedByContingency == 0 &&
                                          ob.m_trippedByPostContEvent == 0);
            }
            if (!connected && std::find(isolated.begin(), isolated.end(), bus) == isolated.end()) isolated.push_back(bus);
        }
    }
    for (int bus : isolated) m_net.m_buses[static_cast<size_t>(bus)].m_reference = 1;
    // Passes false and factors in a step of its own, so a matrix that cannot be built (return 1)
    // is told apart from one that cannot be factored, which is taken to mean that the event formed
    // islands.
    if (BuildContBMatrix(m_net, m_matrix, false) != 0) return 1;
    if (m_matrix->Factor() == kSparseOkay) return 0;
    LogWarning("  Islands in the contingency. Re-build topology...");
    m_matrix.reset();
    m_net.m_sysTopo.buildTopo();
    rebuilt = true;
    if (BuildContBMatrix(m_net, m_matrix, true) != 0) {
        LogError("Error in building the contingency B matrix.");
        return 1;
    }
    return 0;
}

void PostContAnalysis::CalcEventFlows(const PostContingencyEvent& event) {
    m_overloads.clear();
    // An event of units or loads alone gets no overload list; Run still writes its record, with no
    // lines.
    if (event.m_circuits.empty()) return;
    const double base = m_net.m_params.m_baseMVA;
    double opened = 0.0;
    for (const PostContingencyCircuit& circuit : event.m_circuits) {
        const int index = BranchOfId(circuit.m_branchID);
        if (index >= 0 && !circuit.m_close) opened += m_baseFlows[static_cast<size_t>(index)];
    }
    for (const DCLine& line : m_net.m_dcLines) {
        Branch& br = m_net.m_branches[static_cast<size_t>(line.m_branchIndex)];
        br.m_postEventFlow = static_cast<float>(DCFlow(br));
    }
    for (int id : event.m_monitoredBranchIDs) {
        const int index = BranchOfId(id);
        if (index < 0) continue;
        Branch& br = m_net.m_branches[static_cast<size_t>(index)];
        if (!Usable(br)) {
            br.m_postEventFlow = 0.0f;
            br.m_loading = 0.0f;
            continue;
        }
        const double h = br.m_type == kBranchDCLine ? DCFlow(br) : AngleFlow(br);
        br.m_postEventFlow = static_cast<float>(h);
        // The rating is in MW and h in per unit, hence the division by base. With a rating of 100,
        // a base of 100 and a multiplier of 1.2 the limit is 1.2, so a flow of 0.9 loads the
        // branch to 75 percent.
        const double limit = Rating(br) / base * m_request.m_multiplier;
        // A rating of 0 gives an infinite loading, reported for any threshold.
        const float loading = static_cast<float>(100.0 * std::fabs(h / limit));
        br.m_loading = loading;
        // Reaching the threshold exactly counts. No flow on a rating of 0 gives NaN, for which the
        // comparison is false, so that branch is not reported.
        if (loading >= m_request.m_threshold) {
            // Share of the opened circuits' signed base flow that this branch picked up: 2.0
            // opened and a rise from 1.0 to 1.5 give 0.25. The value 999999 marks an event without
            // opened flow.
            const double ratio = opened == 0.0 ? 999999.0 : (h - m_baseFlows[static_cast<size_t>(index)]) / opened;
            m_overloads.push_back({loading, static_cast<float>(ratio), index});
            br.m_overloaded = 1;
        } else {
            br.m_overloaded = 0;
        }
    }
}

// Builds the record in memory and writes it in one call; the file header precedes the first record
// only. A failed write shows up in the stream's error flag, which Run tests before closing.
void PostContAnalysis::WriteEventRecord(std::FILE* file, const PostContingencyEvent& event, int eventCount, bool first, int islands) {
    namespace layout = tq::results::postcont;
    std::string out;
    if (first) layout::AppendFileHeader(out, eventCount);
    const std::vector<float>& s = m_hour.m_systemValues;
    auto value = [&s](size_t k) { return k >= 1 && k <= s.size() ? static_cast<double>(s[k - 1]) : 0.0; };
    layout::Event record;
    record.id = event.m_id;
    record.name = event.m_name;
    record.description = event.m_description;
    record.frequency = event.m_frequency;
    record.duration = event.m_duration;
    record.islands = islands;
    int slot = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k : {6, 12, 8, 4}) record.system[slot++] = static_cast<double>(static_cast<float>(value(k)));
    }
    record.territory = event.m_monTerrName;
    for (const PostContingencyCircuit& circuit : event.m_circuits)
        record.items.push_back({false, circuit.m_branchID, circuit.m_fromBus, circuit.m_toBus, circuit.m_ckt});
    for (const PostContingencyUnit& unit : event.m_units) record.items.push_back({true, -1, unit.m_bus, -1, unit.m_unitID});
    const double base = m_net.m_params.m_baseMVA;
    for (const Overload& overload : m_overloads) {
        const Branch& br = m_net.m_branches[static_cast<size_t>(overload.m_branch)];
        const NetworkBus& from = m_net.m_buses[static_cast<size_t>(br.m_fromBusIndex)];
        const NetworkBus& to = m_net.m_buses[static_cast<size_t>(br.m_toBusIndex)];
        layout::Line line;
        line.branchId = br.BranchID;
        line.fromBus = from.BusID;
        line.fromName = from.Name;
        line.fromKV = from.BaseKV;
        line.toBus = to.BusID;
        line.toName = to.Name;
        line.toKV = to.BaseKV;
        line.ckt = br.CKT;
        line.loading = overload.m_loading;
        line.flow = static_cast<double>(br.m_postEventFlow) * base;
        line.distribution = overload.m_ratio;
        record.lines.push_back(line);
    }
    layout::AppendEvent(out, record);
    std::fwrite(out.data(), 1, out.size(), file);
}

// Opens the result file before any solving, so an unwritable path ends the run early. The setClock
// function must hold a callable, since calling an empty std::function throws; readStoredHour may
// be empty.
int PostContAnalysis::Run(const std::vector<PostContingencyEvent>& events, const std::function<void()>& setClock,
                          const std::function<int()>& readStoredHour) {
    std::string openError;
    FilePtr file(OpenStdioForWriting(m_request.m_resultPath, "wb", openError));
    if (!file) {
        LogOpenError(openError);
        LogError("Can't open file: " + m_request.m_resultPath);
        return 1;
    }
    // A stored hour that cannot be read leaves the file empty.
    if (readStoredHour && readStoredHour() != 0) return 1;
    // Must follow readStoredHour, so that values it loads into the referenced hour are counted.
    BuildInjections();
    const int base = SolveBaseCase(setClock);
    if (base != 0) return base;
    m_baseGrounded.clear();
    // Taken after SolveBaseCase, so the copy holds the marks in force once its buildTopo has run.
    for (const NetworkBus& bus : m_net.m_buses) m_baseGrounded.push_back(bus.m_reference);
    const int baseIslands = m_net.m_sysTopo.IslandCount();
    char text[160];
    std::snprintf(text, sizeof text, "Single Hour Post-Contigency Analysis Results for Year %d Hour %d. ", m_request.m_year,
                  m_request.m_hourOfYear);
    LogInfo(text);
    setClock();
    for (size_t e = 0; e < events.size(); ++e) {
        const PostContingencyEvent& event = events[e];
        LogInfo("Post-Contingency analysis for '" + event.m_name + "' ...");
        for (Branch& br : m_net.m_branches) {
            br.m_trippedByPostContEvent = 0;
            br.m_overloaded = 0;
            br.m_postEventFlow = 0.0f;
            br.m_loading = 0.0f;
        }
        for (NetworkUnit& unit : m_net.m_units) unit.m_trippedByPostContEvent = 0;
        // A fresh copy keeps one event's changes from adding up with the next one's.
        m_injections = m_baseInjections;
        std::vector<std::pair<int, int>> closed;
        ApplyEvent(event, closed);
        bool rebuilt = false;
        if (BuildEventMatrix(event, rebuilt) != 0) {
            for (const auto& [index, status] : closed) m_net.m_branches[static_cast<size_t>(index)].Status = status;
            return 1;
        }
        SolveAngles(m_net, *m_matrix, m_injections, m_angles);
        CalcEventFlows(event);
        WriteEventRecord(file.get(), event, static_cast<int>(events.size()), e == 0, rebuilt ? m_net.m_sysTopo.IslandCount() : baseIslands);
        m_matrix.reset();
        // Put back only now, because CalcEventFlows reads Status through Usable.
        for (const auto& [index, status] : closed) m_net.m_branches[static_cast<size_t>(index)].Status = status;
    }
    for (size_t j = 0; j < m_net.m_buses.size(); ++j) m_net.m_buses[j].m_reference = m_baseGrounded[j];
    // Without an event the file stays empty: the header comes with the first record.
    const bool written = std::ferror(file.get()) == 0;
    if (std::fclose(file.release()) != 0 || !written) {
        LogError("Can't write file: " + m_request.m_resultPath);
        return 1;
    }
    return 0;
}

}  // namespace

int RunSingleHourPF(NetworkData& net, const StoredHour& hour, SingleHourFlow& out, const std::function<void()>& setClock) {
    ExtFlow::ScaleInitialDispatch(net, "Internal and External system LossRatio =");
    const std::vector<double> injections = PowerFlowInjections(net, hour);
    if (setClock) setClock();
    net.m_sysTopo.SetOwner(net);
    net.m_sysTopo.buildTopo();
    std::unique_ptr<SparseMatrix> matrix;
    if (BuildBMatrix(net, matrix, true, true) != 0 || SolveAngles(net, *matrix, injections, out.m_angles) != 0) {
        LogError("Error in building the B matrix for single hour power flow Analysis.");
        return kSingleHourFatal;
    }
    // Reset here because CalcLosses is skipped under the loss model and out may hold an earlier
    // result; out.m_flows is filled by CalcLosses only.
    out.m_totalLoss = 0.0;
    out.m_unitLoss.clear();
    if (!net.m_params.m_useLossModel) CalcLosses(net, hour, out);
    return WritePowerFlowFiles(net, out);
}

int CheckPostContRequest(const PostContRequest& request) {
    // The upper bound is 366 days of 24 hours and is accepted for any year, as the year is not
    // consulted.
    if (request.m_hourOfYear < 1 || request.m_hourOfYear > 8784) {
        LogError("The hour of the post-contingency analysis must lie between 1 and 8784; it is " +
                 std::to_string(request.m_hourOfYear) + ".");
        return 1;
    }
    return 0;
}

int RunPostCont(NetworkData& net, const StoredHour& hour, const std::vector<PostContingencyEvent>& events,
                const PostContRequest& request, const std::function<void()>& setClock,
                const std::function<int()>& readStoredHour) {
    if (CheckPostContRequest(request) != 0) return 1;
    PostContAnalysis analysis(net, hour, request);
    return analysis.Run(events, setClock, readStoredHour);
}

// Takes e off p, scaled by a quadratic in o = p / t whose weights q, l and 1 - q - l add up to 1,
// so at p = t exactly e is removed. With p 900, t 1000, q 0.5, l 0.3 and e 50, o is 0.9, the
// factor 0.405 + 0.27 + 0.2 = 0.875 and the result 900 - 43.75 = 856.25.
double RemoveLossesFromLoad(double p, double t, double q, double l, double e) {
    // A t of 0.01 or less gives no usable ratio; 1.0 then makes the result p - e.
    const double o = t > 0.01 ? p / t : 1.0;
    return p - (q * o * o + l * o + (1.0 - q - l)) * e;
}
