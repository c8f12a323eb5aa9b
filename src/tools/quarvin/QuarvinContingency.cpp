// Mode 1 of Quarvin: the events of a circuit list solved one after the other
// on the case, each with its circuits opened; the loaded lines go to
// PostContResults.bin (the layout the engine's DC run writes), the buses
// outside the voltage limits to VLimitChk_Cont.DAT.
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <system_error>

#include "common/OpenForReading.h"
#include "common/ReplaceFile.h"
#include "common/results/PostContLayout.h"
#include "tools/quarvin/Quarvin.h"

namespace tq::quarvin {

namespace {

// Solves the base case once, then solves a copy of the network for each event with the event's
// branches removed, and compares the flows with those of the base case. Branches are tracked by
// their position in the base network, which the open flags and the kept list share, while bus
// positions are the same in both networks. Results gather in two strings that are written after
// the last event, so an exception on the way leaves no partly filled file.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Lets circuit IDs match in either case. The cast to unsigned char is needed because toupper is
// undefined for negative char values.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Written whole under a temporary name and renamed when complete, as every
// file of the case folder is.
void WriteFile(const std::string& path, const std::string& bytes) { ReplaceFileContents(path, bytes); }

// Islands of the in-service buses over the branches left in service.
int CountIslands(const Network& net, const std::vector<bool>& open) {
    // Union-find: each bus starts as its own root, a branch left in service joins the roots of its
    // ends, and the roots that remain are the islands. Out-of-service buses are not counted.
    std::vector<int> parent(net.buses.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int a) {
        while (parent[static_cast<std::size_t>(a)] != a) {
            // For a chain 0-1-2-3 with root 3, looking up 0 points it at 2, moves to 2, points
            // that at 3 and stops there.
            int& up = parent[static_cast<std::size_t>(a)];
            up = parent[static_cast<std::size_t>(up)];  // halve the path
            a = up;
        }
        return a;
    };
    for (std::size_t k = 0; k < net.branches.size(); ++k)
        if (!open[k]) parent[static_cast<std::size_t>(find(net.branches[k].from))] = find(net.branches[k].to);
    int islands = 0;
    for (std::size_t i = 0; i < net.buses.size(); ++i)
        if (net.buses[i].type != 4 && find(static_cast<int>(i)) == static_cast<int>(i)) ++islands;
    return islands;
}

}  // namespace

// Evaluates the pi model at the solved voltages. The solution must be indexed like net.buses, and
// the branches need a non-zero impedance and ratio. Both powers point into the branch, so pFrom +
// pTo is its loss: 100.0 and -98.5 mean 1.5 MW.
std::vector<BranchFlow> BranchFlows(const Network& net, const Solution& sol) {
    std::vector<BranchFlow> out(net.branches.size());
    for (std::size_t k = 0; k < net.branches.size(); ++k) {
        const Branch& br = net.branches[k];
        const std::complex<double> vf = std::polar(sol.vm[static_cast<std::size_t>(br.from)], sol.va[static_cast<std::size_t>(br.from)] * kDeg);
        const std::complex<double> vt = std::polar(sol.vm[static_cast<std::size_t>(br.to)], sol.va[static_cast<std::size_t>(br.to)] * kDeg);
        const std::complex<double> ys = 1.0 / std::complex<double>(br.r, br.x);
        const std::complex<double> tau = std::polar(br.ratio, br.shiftDeg * kDeg);
        const std::complex<double> half(0.0, br.b / 2);
        // The ratio sits at the from end, outside the series impedance and the charging, so those
        // are seen through its squared magnitude, while the end shunt hangs on the bus itself and
        // is not scaled. The conjugate in one mutual term only makes the phase shift change sign
        // with the direction.
        const std::complex<double> iFrom =
            ((ys + half) / std::norm(tau) + std::complex<double>(br.gFrom, br.bFrom)) * vf - ys / std::conj(tau) * vt;
        const std::complex<double> iTo = (ys + half + std::complex<double>(br.gTo, br.bTo)) * vt - ys / tau * vf;
        const std::complex<double> sFrom = vf * std::conj(iFrom) * net.baseMVA;
        const std::complex<double> sTo = vt * std::conj(iTo) * net.baseMVA;
        out[k] = {sFrom.real(), sFrom.imag(), sTo.real(), sTo.imag()};
    }
    return out;
}

int RunContingencies(const std::string& folderText, const std::string& rawPath, const std::string& listPath,
                     const Parameters& par, std::vector<std::string>& log) {
    const std::filesystem::path folder(folderText);
    const std::string resultPath = (folder / kPostContResultFile).string();
    const std::string voltagePath = (folder / kVoltageCheckFile).string();
    // Results of an earlier run never pass for this one.
    std::error_code ec;
    // With ec passed, a failed delete does not throw and the run goes on.
    std::filesystem::remove(resultPath, ec);
    std::filesystem::remove(voltagePath, ec);

    FileReader listFile(listPath);
    if (!listFile) throw InputError(listPath + ": the file cannot be opened");
    std::ostringstream listText;
    listText << listFile.rdbuf();
    const std::vector<ListedCircuit> listed = ParseContingencyList(listText.str(), listPath);
    const Network net = ReadRaw(rawPath, log);

    // Events in the order of their first line, each with its circuits.
    std::vector<std::int32_t> order;
    std::map<std::int32_t, std::vector<ListedCircuit>> events;
    for (const ListedCircuit& c : listed) {
        // Lines of one event need not be adjacent: emplace adds an id only at its first line, so
        // order holds each id once while later lines join its list.
        auto [it, added] = events.emplace(c.event, std::vector<ListedCircuit>{});
        if (added) order.push_back(c.event);
        it->second.push_back(c);
    }

    const Solution base = Solve(net, par, log);
    // The base flows are the reference for every event, so without them the run stops before any
    // result file is written.
    if (!base.converged) {
        log.push_back("Error: the base case of " + rawPath + " did not solve: " + base.failure + ".");
        return 1;
    }
    const std::vector<BranchFlow> baseFlows = BranchFlows(net, base);
    // Turns ratings 1 to 3 into indexes 0 to 2; other values fall back to the first rating.
    const int rating = par.rating >= 1 && par.rating <= 3 ? par.rating - 1 : 0;

    namespace layout = results::postcont;
    std::string results;
    // The header states the number of events up front, so the loop must append exactly one record
    // for each id, solved or not.
    layout::AppendFileHeader(results, static_cast<std::int32_t>(order.size()));
    std::string voltages = "ContingencyID,BusID,Vm,Vmin,Vmax\r\n";
    for (const std::int32_t id : order) {
        const std::vector<ListedCircuit>& circuits = events[id];
        // The circuits to open, found in either direction.
        std::vector<bool> open(net.branches.size(), false);
        double opened = 0;
        for (const ListedCircuit& c : circuits) {
            bool found = false;
            for (std::size_t k = 0; k < net.branches.size(); ++k) {
                const Branch& br = net.branches[k];
                // Legs of a three-winding transformer are not monitored, so the list cannot open
                // them. The parsed case holds in-service branches only, so a circuit that is
                // already out ends up as not found, like a misspelt one.
                if (!br.monitored || Upper(br.ckt) != Upper(c.ckt)) continue;
                if ((br.fromNumber == c.from && br.toNumber == c.to) || (br.fromNumber == c.to && br.toNumber == c.from)) {
                    // Base MW in the branch's own from-to direction, whichever way the list names
                    // it. The test keeps a circuit listed twice in one event from counting twice.
                    if (!open[k]) opened += baseFlows[k].pFrom;
                    open[k] = found = true;
                }
            }
            if (!found)
                log.push_back(listPath + ", line " + std::to_string(c.line) + ": circuit " + std::to_string(c.from) + "-" +
                              std::to_string(c.to) + " '" + c.ckt + "' is not in service in " + rawPath + ".");
        }
        // Only the branch list changes; the buses stay as they are, so bus indexes in the branches
        // and in the solution still fit net. kept[e] gives the base position of event branch e.
        Network event = net;
        event.branches.clear();
        std::vector<std::size_t> kept;
        for (std::size_t k = 0; k < net.branches.size(); ++k)
            if (!open[k]) {
                event.branches.push_back(net.branches[k]);
                kept.push_back(k);
            }
        // The notes of the base case (taps, shunts) hold for every event: not repeated.
        std::vector<std::string> notes;
        const Solution sol = Solve(event, par, notes);
        struct Loaded {
            std::size_t branch;
            double loading, flow, ratio;
        };
        std::vector<Loaded> loaded;
        if (sol.converged) {
            const std::vector<BranchFlow> flows = BranchFlows(event, sol);
            for (std::size_t e = 0; e < kept.size(); ++e) {
                const Branch& br = event.branches[e];
                const double limit = br.rate[rating] * par.ratingMultiplier;
                if (!br.monitored || limit <= 0) continue;  // an unrated circuit has no loading
                // The end with the larger MVA counts. With a 100 MVA rating and a multiplier of
                // 1.1, 121 MVA is a loading of 110 %.
                const double mva = std::max(std::hypot(flows[e].pFrom, flows[e].qFrom), std::hypot(flows[e].pTo, flows[e].qTo));
                const double loading = 100.0 * mva / limit;
                if (loading < par.overloadThreshold) continue;
                // Change of this line's MW per MW opened: 300 rising to 380 with 200 opened gives
                // 0.4. When the opened sum is zero, a fixed 999999 avoids the division.
                const double ratio = opened == 0.0 ? 999999.0 : (flows[e].pFrom - baseFlows[kept[e]].pFrom) / opened;
                loaded.push_back({kept[e], loading, flows[e].pFrom, ratio});
            }
            for (std::size_t i = 0; i < net.buses.size(); ++i) {
                const Bus& b = net.buses[i];
                if (b.type == 4 || b.internal) continue;
                // A voltage exactly on a limit is not reported.
                if (sol.vm[i] > par.vmax || sol.vm[i] < par.vmin)
                    voltages += std::to_string(id) + "," + std::to_string(b.number) + "," + Number("%.6f", sol.vm[i]) + "," +
                                Number("%.4f", par.vmin) + "," + Number("%.4f", par.vmax) + "\r\n";
            }
        } else {
            log.push_back("Event " + std::to_string(id) + " did not solve: " + sol.failure + ".");
        }
        // Name, description, frequency, duration, territory and the system
        // values are the case's: not in the RAW file, left empty or 0.
        layout::Event record;
        record.id = id;
        record.islands = CountIslands(net, open);
        // The circuits as listed, including those that were not found in the case.
        for (const ListedCircuit& c : circuits) record.items.push_back({false, 0, c.from, c.to, c.ckt});
        for (const Loaded& l : loaded) {
            const Branch& br = net.branches[l.branch];
            const Bus& from = net.buses[static_cast<std::size_t>(br.from)];
            const Bus& to = net.buses[static_cast<std::size_t>(br.to)];
            layout::Line line;
            line.fromBus = from.number;
            line.fromName = from.name;
            line.fromKV = from.baseKV;
            line.toBus = to.number;
            line.toName = to.name;
            line.toKV = to.baseKV;
            line.ckt = br.ckt;
            line.loading = l.loading;
            line.flow = l.flow;
            line.distribution = l.ratio;
            record.lines.push_back(line);
        }
        layout::AppendEvent(results, record);
    }
    WriteFile(resultPath, results);
    WriteFile(voltagePath, voltages);
    log.push_back("Solved " + std::to_string(order.size()) + " event(s) of " + listPath + ".");
    return 0;
}

}  // namespace tq::quarvin
