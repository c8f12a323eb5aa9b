// Quarvin, the AC load flow of one power-flow case: the PSS/E RAW file of
// version 26 or 30 that the RAW export writes (line 1 holds IC and the MVA
// base; a file without a revision there is told by its sections) and the
// run parameters of ACPara.DAT, solved by a polar Newton-Raphson iteration on
// the sparse LU of the engine (one symbolic analysis, a numeric factorisation
// per iteration); the solution goes to ACSolution.DAT.
//
//   Quarvin <case folder> <RAW file> 0                  (the hour's snapshot)
//   Quarvin <case folder> <RAW file> 1 <circuit list>   (post-contingency)
//
// Mode 1 solves the base case, then each event of the circuit list
// (PostContList.DAT: "<event>,<from bus>,<to bus>,<circuit>" lines, grouped
// by event) with its circuits opened, and writes PostContResults.bin (the
// lines loaded at or above the threshold) and VLimitChk_Cont.DAT (the buses
// outside the voltage limits).
//
// Exit code 0 when the result files were written, 1 otherwise (a log line
// says why: iterations, the worst mismatch and its bus, or a file and line).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tq::quarvin {

// An input that cannot be used; the message names the file and line.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kParameterFile = "ACPara.DAT";
inline constexpr const char* kSolutionFile = "ACSolution.DAT";
inline constexpr const char* kPostContResultFile = "PostContResults.bin";
inline constexpr const char* kVoltageCheckFile = "VLimitChk_Cont.DAT";
inline constexpr const char* kContingencyLogFile = "QuarvinLog.txt";  // mode 1's log lines

struct Parameters {
    int maxIteration = 20;             // MaxIteration
    int tapAdjustment = 1;             // TapAdjustment (not made)
    int phaseShifterAdjustment = 0;    // PhaseShifterAdjustment (not made)
    int varLimits = 0;                 // VarLimits: 1 imposes the units' Q limits
    int switchedShuntAdjustment = 0;   // SwitchedShuntAdjustment (not made)
    double voltageAcceleration = 1.0;  // VAcc: step factor of the magnitudes
    double angleAcceleration = 1.0;    // AAcc: step factor of the angles
    double tolerance = 1.0;            // Tolerance: largest mismatch in MW / Mvar
    // The post-contingency run's keys (mode 1).
    int rating = 1;                    // Rating: 1 RATEA, 2 RATEB, 3 RATEC
    double ratingMultiplier = 1.0;     // LineRatingMultiplier
    double overloadThreshold = 100.0;  // OverloadThreshold: loading in % reported from
    double vmax = 1.10, vmin = 0.90;   // Vmax, Vmin: voltage limits, pu
};

// ACPara.DAT: "Key,value" lines; a missing file gives the defaults and a note.
// Throws InputError naming the file and line for a line that cannot be read.
Parameters ReadParameters(const std::string& path, std::vector<std::string>& notes);
Parameters ParseParameters(const std::string& text, const std::string& name);

struct Bus {
    std::int32_t number = 0;
    std::string name;
    int type = 1;  // 1 PQ, 2 PV, 3 swing, 4 out of service
    double baseKV = 0;
    double vm = 1.0, va = 0.0;  // file values (degrees)
    double gShunt = 0, bShunt = 0;  // MW / Mvar at 1 pu (GL + YP, BL + YQ + switched shunts)
    double pLoad = 0, qLoad = 0;    // constant power, MW / Mvar
    double pCurrent = 0, qCurrent = 0;  // constant current at 1 pu
    bool internal = false;  // the star point of a three-winding transformer
};

struct Unit {
    std::int32_t bus = 0;
    std::string id;
    double pg = 0, qg = 0, qmax = 0, qmin = 0, vs = 1.0;
    std::int32_t regulatedBus = 0;
    bool inService = true;
};

// A branch of the pi model between two buses (indexes into Network::buses):
// series R + jX and charging B on the system base, the off-nominal ratio
// and phase shift at the from end, and end shunts (G + jB, pu).
struct Branch {
    int from = 0, to = 0;
    double r = 0, x = 0, b = 0;
    double ratio = 1.0, shiftDeg = 0.0;
    double gFrom = 0, bFrom = 0, gTo = 0, bTo = 0;
    // The circuit as the file names it: bus numbers, circuit ID (trimmed)
    // and ratings RATEA to RATEC in MVA; the legs of a three-winding
    // transformer are not monitored.
    std::int32_t fromNumber = 0, toNumber = 0;
    std::string ckt;
    double rate[3] = {0, 0, 0};
    bool monitored = false;
};

struct Network {
    double baseMVA = 100.0;
    int revision = 30;
    std::vector<Bus> buses;
    std::vector<Unit> units;
    std::vector<Branch> branches;
    // Two-terminal DC lines as fixed powers: MW drawn at the rectifier bus and
    // delivered at the inverter bus (indexes).
    struct DCLine {
        int rectifier = 0, inverter = 0;
        double mw = 0;
    };
    std::vector<DCLine> dcLines;
    int BusIndex(std::int32_t number) const;  // -1 when absent
};

// A RAW file of revision 26 or 30 (the revision of line 1, or without one 30
// when the file holds 16 sections, else 26); throws InputError naming the
// file and line.
Network ReadRaw(const std::string& path, std::vector<std::string>& notes);
Network ParseRaw(const std::string& text, const std::string& name, std::vector<std::string>& notes);

struct Solution {
    bool converged = false;
    int iterations = 0;
    double worstMismatch = 0;  // MW or Mvar
    std::int32_t worstBus = 0;
    std::string failure;       // why it did not solve ("" when converged)
    std::vector<double> vm, va;  // per bus (degrees)
    std::vector<double> unitP, unitQ;  // per unit, MW / Mvar
    // Times of the parts of the solution (ms): the admittance matrix and the
    // Jacobian's pattern, the first (symbolic and numeric) factorisation, the
    // Jacobian values and numeric refactorisations, the triangular solves;
    // and the quickest refactorisation and solve of one iteration.
    double buildMs = 0, symbolicMs = 0, numericMs = 0, solveMs = 0, quickestStepMs = 0;
};

Solution Solve(const Network& network, const Parameters& parameters, std::vector<std::string>& log);

// ACSolution.DAT: "Bus,n" and "bus,VM,VA" lines (in-service buses of the
// file), "Generator,n" and "bus,id,P,Q" lines (in-service units); written
// under a temporary name and renamed when complete. Throws
// std::runtime_error when it cannot be written.
void WriteSolution(const std::string& path, const Network& network, const Solution& solution);

// Power at both ends of each branch of Network::branches (MW / Mvar, into
// the branch) from a solution.
struct BranchFlow {
    double pFrom = 0, qFrom = 0, pTo = 0, qTo = 0;
};
std::vector<BranchFlow> BranchFlows(const Network& network, const Solution& solution);

// One line of the circuit list; `line` is its 1-based line number.
struct ListedCircuit {
    std::int32_t event = 0, from = 0, to = 0;
    std::string ckt;
    int line = 0;
};
// Throws InputError naming the file and line for a line that is not four
// fields of event, two bus numbers (whole numbers) and a circuit ID.
std::vector<ListedCircuit> ParseContingencyList(const std::string& text, const std::string& name);

// Mode 1: the events of the list solved on the RAW case, results written in
// the case folder. Returns the exit code.
int RunContingencies(const std::string& folder, const std::string& rawPath, const std::string& listPath,
                     const Parameters& parameters, std::vector<std::string>& log);

// The program: arguments without the program name; log lines go to `log`.
int Run(const std::vector<std::string>& args, std::vector<std::string>& log);

}  // namespace tq::quarvin
