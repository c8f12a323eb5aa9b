// The program around the solver: arguments, inputs, the solution file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/OpenForWriting.h"
#include "common/ReplaceFile.h"
#include "tools/quarvin/Quarvin.h"

namespace tq::quarvin {

namespace {

// A tiny negative value rounds to a zero that still carries its sign: -0.0000004 under "%.6f"
// prints as "-0.000000" and leaves here as "0.000000". The three strings match the three
// precisions WriteSolution asks for, so another precision needs its own string here.
std::string Number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    std::string out = text;
    if (out == "-0.000000" || out == "-0.00000" || out == "-0.0000") out.erase(0, 1);
    return out;
}

}  // namespace

void WriteSolution(const std::string& path, const Network& net, const Solution& sol) {
    std::ostringstream out;
    {
        // The counts stand ahead of their rows, so they are found in a pass of their own. Its
        // conditions must stay the same as those that skip rows in the two loops below, or the
        // header and the rows disagree.
        std::size_t buses = 0, units = 0;
        for (const Bus& b : net.buses) buses += b.type != 4 && !b.internal ? 1 : 0;
        for (const Unit& u : net.units) {
            const int i = net.BusIndex(u.bus);
            units += u.inService && i >= 0 && net.buses[static_cast<std::size_t>(i)].type != 4 ? 1 : 0;
        }
        out << "Bus," << buses << "\r\n";
        for (std::size_t i = 0; i < net.buses.size(); ++i) {
            const Bus& b = net.buses[i];
            if (b.type == 4 || b.internal) continue;
            out << b.number << "," << Number("%.6f", sol.vm[i]) << "," << Number("%.5f", sol.va[i]) << "\r\n";
        }
        out << "Generator," << units << "\r\n";
        for (std::size_t u = 0; u < net.units.size(); ++u) {
            const Unit& unit = net.units[u];
            const int i = net.BusIndex(unit.bus);
            if (!unit.inService || i < 0 || net.buses[static_cast<std::size_t>(i)].type == 4) continue;
            out << unit.bus << "," << unit.id << "," << Number("%.4f", sol.unitP[u]) << "," << Number("%.4f", sol.unitQ[u])
                << "\r\n";
        }
    }
    // Replaced whole: a solution of an earlier run never stays half-written.
    ReplaceFileContents(path, out.str());
}

// Returns 0 in mode 0 once the solution is written, and in mode 1 whatever RunContingencies
// returns; usage errors, failed solves and exceptions caught here give 1 with the reason in log.
int Run(const std::vector<std::string>& args, std::vector<std::string>& log) {
    // Four arguments pass only with mode "1". Three arguments go on to the mode tests further
    // down, so a "1" without its circuit list gets a message of its own instead of the usage text.
    const bool contingencies = args.size() == 4 && args[2] == "1";
    if (!contingencies && args.size() != 3) {
        log.push_back("usage: Quarvin <case folder> <RAW file> 0   (the hour's snapshot)");
        log.push_back("       Quarvin <case folder> <RAW file> 1 <circuit list>   (post-contingency)");
        return 1;
    }
    const std::filesystem::path folder(args[0]);
    std::filesystem::path raw(args[1]);
    // A relative path that exists from the working directory wins; otherwise it is taken from the
    // case folder.
    if (raw.is_relative() && !std::filesystem::exists(raw)) raw = folder / raw;
    const std::string solutionPath = (folder / kSolutionFile).string();
    if (contingencies) {
        std::filesystem::path list(args[3]);
        if (list.is_relative() && !std::filesystem::exists(list)) list = folder / list;
        // Stays 1 when an exception cuts the try block short, so the log below is still written
        // and the caller still sees a failure.
        int code = 1;
        try {
            const Parameters par = ReadParameters((folder / kParameterFile).string(), log);
            code = RunContingencies(folder.string(), raw.string(), list.string(), par, log);
        } catch (const std::exception& e) {
            log.push_back(std::string("Error: ") + e.what());
        }
        // The log also goes to the case folder, where the caller reads why a run failed.
        FileWriter out;
        std::string error;
        // Without its log file the run counts as failed, even when the contingencies themselves
        // returned 0.
        if (!out.TryOpen((folder / kContingencyLogFile).string(), WriteMode::Truncate, error)) {
            log.push_back("Error: " + error);
            return 1;
        }
        for (const std::string& line : log) out << line << "\r\n";
        return code;
    }
    if (args[2] == "1") {
        log.push_back("Error: mode 1 needs the circuit list: Quarvin <case folder> <RAW file> 1 <circuit list>");
        return 1;
    }
    if (args[2] != "0") {
        log.push_back("Error: mode '" + args[2] + "' is not known (0: the hour's snapshot, 1: post-contingency).");
        return 1;
    }
    // A solution of an earlier run never passes for this one.
    std::error_code ec;
    // The error_code overload reports trouble through ec instead of throwing, as this line stands
    // outside the try block.
    std::filesystem::remove(solutionPath, ec);
    try {
        const Parameters par = ReadParameters((folder / kParameterFile).string(), log);
        const Network net = ReadRaw(raw.string(), log);
        Solution sol = Solve(net, par, log);
        // Leaves ahead of WriteSolution, so a case that did not converge writes no solution file.
        if (!sol.converged) {
            log.push_back("Error: " + raw.string() + " did not solve: " + sol.failure + ".");
            return 1;
        }
        WriteSolution(solutionPath, net, sol);
        char text[160];
        std::snprintf(text, sizeof text, "Solved in %d iteration(s); worst mismatch %.4f MW/Mvar at bus %d.",
                      sol.iterations, sol.worstMismatch, static_cast<int>(sol.worstBus));
        log.push_back(text);
        return 0;
    } catch (const std::exception& e) {
        log.push_back(std::string("Error: ") + e.what());
        return 1;
    }
}

}  // namespace tq::quarvin
