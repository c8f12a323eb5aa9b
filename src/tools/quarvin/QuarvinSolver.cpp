// Polar Newton-Raphson on the sparse LU: every bus has a P and a Q row and a
// theta and a V column, so the Jacobian's pattern never changes (the rows of
// the swing's P and Q and of a regulated bus's Q hold a 1 on the diagonal):
// one symbolic analysis, a numeric factorisation per iteration, also when
// units reach their Q limits and buses change between PV and PQ.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "engine/sparse/SparseMatrix.h"
#include "tools/quarvin/Quarvin.h"

namespace tq::quarvin {

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// What is unknown at a bus: angle and magnitude at PQ, the angle alone at PV, neither at Swing.
// Out-of-service buses keep the default PQ and are told apart by the separate on flags, so a test
// of the kind alone does not exclude them.
enum class Kind { PQ, PV, Swing };

// One term of an admittance row. col is a bus index counted from 0, while SparseMatrix elements
// are addressed from 1, hence the + 1 wherever the two meet.
struct Entry {
    int col;
    std::complex<double> y;
};

// Angles of the DC power flow (1/x, phase shifts, the swing held at its
// angle) into th; false when the matrix is singular.
bool StartFromDCAngles(const Network& net, const std::vector<bool>& on, const std::vector<Kind>& kind,
                       const std::vector<double>& pGen, const std::vector<double>& pDC, std::vector<double>& th) {
    const int n = static_cast<int>(net.buses.size());
    auto B = SparseMatrix::Create(n);
    if (!B) return false;
    std::vector<double> rhs(static_cast<std::size_t>(n), 0.0);
    // A fixed bus gets a row with 1 on the diagonal and its present angle on the right side, so
    // the solve hands that angle back unchanged. Without such a row an out-of-service bus would
    // leave an empty row and a singular matrix.
    auto fixed = [&](int i) { return !on[static_cast<std::size_t>(i)] || kind[static_cast<std::size_t>(i)] == Kind::Swing; };
    for (int i = 0; i < n; ++i) {
        *B->GetElement(i + 1, i + 1) += fixed(i) ? 1.0 : 0.0;
        const Bus& b = net.buses[static_cast<std::size_t>(i)];
        // The injection in per unit, with constant-current load taken at a voltage of 1. On a 100
        // MVA base, 150 MW of generation against 50 MW of load gives 1.0.
        rhs[static_cast<std::size_t>(i)] =
            fixed(i) ? th[static_cast<std::size_t>(i)]
                     : (pGen[static_cast<std::size_t>(i)] + pDC[static_cast<std::size_t>(i)] - b.pLoad - b.pCurrent) / net.baseMVA;
    }
    for (const Branch& br : net.branches) {
        // A branch without reactance has no 1/x and is left out of this start; the full admittance
        // matrix in Solve still includes it.
        if (br.x == 0) continue;
        // The flow out of the from end is (angle from - angle to - shift) / x. The constant part
        // moves to the right side, positive at the from end and negative at the to end: x = 0.1
        // and 30 degrees give 0.5236 * 10 = 5.236.
        const double y = 1.0 / br.x, shift = br.shiftDeg * kDeg * y;
        for (const auto& [a, c] : {std::pair<int, int>{br.from, br.to}, std::pair<int, int>{br.to, br.from}}) {
            // The row of a fixed bus must keep nothing but its 1; the bus at the other end still
            // gets its terms for this branch.
            if (fixed(a)) continue;
            *B->GetElement(a + 1, a + 1) += y;
            *B->GetElement(a + 1, c + 1) -= y;
            rhs[static_cast<std::size_t>(a)] += a == br.from ? shift : -shift;
        }
    }
    if (B->OrderAndFactor() != kSparseOkay) return false;
    if (B->Solve(rhs.data()) != kSparseOkay) return false;
    // The caller's angles are replaced only after both steps succeeded, so a false return leaves
    // the flat angles usable.
    th = rhs;
    return true;
}

std::string Fmt(const char* format, double a) {
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

}  // namespace

// Builds bus kinds, schedules and the admittance matrix, checks the islands, picks a start, then
// repeats Newton steps until the mismatch is within tolerance. A failure is returned with
// converged false and the reason in failure; vm, va, unitP and unitQ are filled after convergence,
// so a failed solution holds zeros there.
Solution Solve(const Network& net, const Parameters& par, std::vector<std::string>& log) {
    Solution sol;
    const auto t0 = Clock::now();
    const int n = static_cast<int>(net.buses.size());
    const double S = net.baseMVA;
    sol.vm.assign(static_cast<std::size_t>(n), 0.0);
    sol.va.assign(static_cast<std::size_t>(n), 0.0);
    sol.unitP.assign(net.units.size(), 0.0);
    sol.unitQ.assign(net.units.size(), 0.0);
    // Returns a copy of sol as it stands, so worstBus, iterations and worstMismatch set before the
    // call travel with the failure.
    auto fail = [&](const std::string& why) {
        sol.converged = false;
        sol.failure = why;
        return sol;
    };
    if (par.tapAdjustment != 0) log.push_back("Tap adjustment is not made: taps stay as written.");
    if (par.phaseShifterAdjustment != 0) log.push_back("Phase shifter adjustment is not made: angles stay as written.");
    if (par.switchedShuntAdjustment != 0) log.push_back("Switched shunt adjustment is not made: shunts stay at BINIT.");

    // Bus kinds, scheduled injections and the units at each bus.
    std::vector<Kind> kind(static_cast<std::size_t>(n), Kind::PQ);
    std::vector<bool> on(static_cast<std::size_t>(n));
    std::vector<double> pGen(static_cast<std::size_t>(n), 0.0), qGen(static_cast<std::size_t>(n), 0.0);
    std::vector<double> vSet(static_cast<std::size_t>(n), 1.0), qMax(static_cast<std::size_t>(n), 0.0),
        qMin(static_cast<std::size_t>(n), 0.0);
    std::vector<std::vector<std::size_t>> unitsAt(static_cast<std::size_t>(n));
    std::unordered_map<std::int32_t, int> index;
    for (int i = 0; i < n; ++i) {
        const Bus& b = net.buses[static_cast<std::size_t>(i)];
        on[static_cast<std::size_t>(i)] = b.type != 4;
        // Internal buses stay out of the index, so a unit cannot attach to one by its number.
        // emplace keeps the first bus when a number occurs twice.
        if (!b.internal) index.emplace(b.number, i);
        if (b.type == 3) kind[static_cast<std::size_t>(i)] = Kind::Swing;
    }
    for (std::size_t u = 0; u < net.units.size(); ++u) {
        const Unit& unit = net.units[u];
        if (!unit.inService) continue;
        const auto it = index.find(unit.bus);
        // A unit at an unknown or out-of-service bus takes no part, and its outputs keep the 0
        // they were given above.
        if (it == index.end() || !on[static_cast<std::size_t>(it->second)]) continue;
        const std::size_t i = static_cast<std::size_t>(it->second);
        // The first unit in service sets the voltage for the whole bus, while powers and limits
        // add up. Units with VS 1.02 and 1.05 and upper limits of 50 and 30 Mvar make one bus held
        // at 1.02 with a limit of 80.
        if (unitsAt[i].empty()) vSet[i] = unit.vs;
        unitsAt[i].push_back(u);
        pGen[i] += unit.pg;
        qGen[i] += unit.qg;
        qMax[i] += unit.qmax;
        qMin[i] += unit.qmin;
        if (unit.regulatedBus != 0 && unit.regulatedBus != unit.bus)
            log.push_back("Unit '" + unit.id + "' at bus " + std::to_string(unit.bus) + " regulates bus " +
                          std::to_string(unit.regulatedBus) + ": it holds its own bus's voltage.");
    }
    // Needs unitsAt complete, so it runs after the loop over the units. A type 2 bus without units
    // has no Q to regulate with and keeps the PQ default.
    for (int i = 0; i < n; ++i) {
        const Bus& b = net.buses[static_cast<std::size_t>(i)];
        if (b.type == 2) {
            if (unitsAt[static_cast<std::size_t>(i)].empty())
                log.push_back("Bus " + std::to_string(b.number) + " has no unit in service: solved as a load bus.");
            else kind[static_cast<std::size_t>(i)] = Kind::PV;
        }
    }
    std::vector<double> pDC(static_cast<std::size_t>(n), 0.0);
    // The rectifier draws what the inverter delivers, so the line carries no loss here. These
    // powers stay apart from pGen because the swing's output is later found by taking them out
    // again.
    for (const Network::DCLine& d : net.dcLines) {
        pDC[static_cast<std::size_t>(d.rectifier)] -= d.mw;
        pDC[static_cast<std::size_t>(d.inverter)] += d.mw;
    }

    // Admittance matrix, rows merged by column.
    std::vector<std::vector<Entry>> Y(static_cast<std::size_t>(n));
    auto add = [&](int i, int j, std::complex<double> y) { Y[static_cast<std::size_t>(i)].push_back({j, y}); };
    for (int i = 0; i < n; ++i) {
        const Bus& b = net.buses[static_cast<std::size_t>(i)];
        // Added even when both shunts are 0, so that each row owns a diagonal entry. The diag
        // positions and the 1 written into fixed Jacobian rows depend on it.
        add(i, i, std::complex<double>(b.gShunt / S, b.bShunt / S));
    }
    std::vector<std::vector<int>> adjacent(static_cast<std::size_t>(n));
    for (const Branch& br : net.branches) {
        const std::complex<double> ys = 1.0 / std::complex<double>(br.r, br.x);
        const std::complex<double> tau = std::polar(br.ratio, br.shiftDeg * kDeg);
        const std::complex<double> half(0.0, br.b / 2);
        // The tap sits at the from end. std::norm is the squared magnitude, so a ratio of 1.05
        // divides by 1.1025. The two off-diagonal terms use tau and its conjugate, which makes the
        // matrix unsymmetric as soon as there is a phase shift. The from-end shunt is added
        // undivided, as it lies on the bus side of the tap.
        add(br.from, br.from, (ys + half) / std::norm(tau) + std::complex<double>(br.gFrom, br.bFrom));
        add(br.to, br.to, ys + half + std::complex<double>(br.gTo, br.bTo));
        add(br.from, br.to, -ys / std::conj(tau));
        add(br.to, br.from, -ys / tau);
        adjacent[static_cast<std::size_t>(br.from)].push_back(br.to);
        adjacent[static_cast<std::size_t>(br.to)].push_back(br.from);
    }
    // Parallel branches and the repeated diagonal terms collapse into one entry per column. The
    // Jacobian loop assigns its elements instead of adding to them, so a column left in twice
    // would lose a part of its value.
    for (auto& row : Y) {
        std::sort(row.begin(), row.end(), [](const Entry& a, const Entry& b) { return a.col < b.col; });
        std::vector<Entry> merged;
        for (const Entry& e : row) {
            if (!merged.empty() && merged.back().col == e.col) merged.back().y += e.y;
            else merged.push_back(e);
        }
        row.swap(merged);
    }

    // Every island of in-service buses needs a swing.
    {
        std::vector<int> island(static_cast<std::size_t>(n), -1);
        // A flood fill over the branches: each unvisited bus in service starts an island and marks
        // it with its own index. Buses are marked when they are pushed, not when they are popped,
        // so a meshed network does not push one twice.
        for (int s = 0; s < n; ++s) {
            if (!on[static_cast<std::size_t>(s)] || island[static_cast<std::size_t>(s)] >= 0) continue;
            std::vector<int> stack = {s}, members;
            island[static_cast<std::size_t>(s)] = s;
            bool swing = false;
            while (!stack.empty()) {
                const int v = stack.back();
                stack.pop_back();
                members.push_back(v);
                swing = swing || kind[static_cast<std::size_t>(v)] == Kind::Swing;
                for (int w : adjacent[static_cast<std::size_t>(v)])
                    if (island[static_cast<std::size_t>(w)] < 0) {
                        island[static_cast<std::size_t>(w)] = s;
                        stack.push_back(w);
                    }
            }
            if (!swing) {
                // The message names a bus the user can find in the file, so internal members are
                // passed over; 0 remains when the island has no others.
                std::int32_t shown = 0;
                for (int v : members)
                    if (!net.buses[static_cast<std::size_t>(v)].internal) {
                        shown = net.buses[static_cast<std::size_t>(v)].number;
                        break;
                    }
                sol.worstBus = shown;
                return fail("island of " + std::to_string(members.size()) + " bus(es) at bus " + std::to_string(shown) +
                            " has no swing bus");
            }
        }
    }

    // Start: the file's angles; magnitudes at VS for regulated buses, the
    // file's elsewhere (out-of-service buses stay as written).
    std::vector<double> V(static_cast<std::size_t>(n)), th(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Bus& b = net.buses[static_cast<std::size_t>(i)];
        // A swing bus takes its magnitude from the bus record, not from its units, and keeps it
        // because its corrections are 0. A written magnitude of 0 or less becomes 1.0, as the
        // Jacobian divides by V.
        V[static_cast<std::size_t>(i)] = kind[static_cast<std::size_t>(i)] == Kind::PV ? vSet[static_cast<std::size_t>(i)]
                                                                                       : (b.vm > 0 ? b.vm : 1.0);
        th[static_cast<std::size_t>(i)] = b.va * kDeg;
    }

    // A file whose angles are all equal (a flat start) starts from the DC
    // angles instead: large cases do not converge from flat angles.
    {
        // Swing and out-of-service buses are left out of the comparison, since their angles are
        // fixed anyway. The test is exact: one bus at 0.01 degrees among zeros is enough to keep
        // the file's angles.
        bool flat = true, first = true;
        double angle = 0;
        for (int i = 0; i < n && flat; ++i) {
            if (!on[static_cast<std::size_t>(i)] || kind[static_cast<std::size_t>(i)] == Kind::Swing) continue;
            if (first) angle = th[static_cast<std::size_t>(i)], first = false;
            flat = th[static_cast<std::size_t>(i)] == angle;
        }
        // first is still true when no bus was compared, and then there is no angle to look for.
        if (flat && !first && !StartFromDCAngles(net, on, kind, pGen, pDC, th)) {
            log.push_back("The DC angles of the flat start cannot be found: the flat angles are used.");
        }
    }

    // Jacobian elements in the order of the admittance entries.
    auto J = SparseMatrix::Create(2 * n);
    if (!J) return fail("the Jacobian cannot be created");
    // Pointers to the four elements of one bus pair: P by angle, P by V, Q by angle, Q by V. They
    // are taken once and written through in each iteration, so SparseMatrix must keep its elements
    // in place across factorisations.
    struct Cells {
        double *pt, *pv, *qt, *qv;
    };
    std::vector<std::vector<Cells>> cells(static_cast<std::size_t>(n));
    std::vector<std::size_t> diag(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (const Entry& e : Y[static_cast<std::size_t>(i)]) {
            // cells[i] runs parallel to Y[i], so its size before the push is the position of the
            // entry being added.
            if (e.col == i) diag[static_cast<std::size_t>(i)] = cells[static_cast<std::size_t>(i)].size();
            // Bus i owns rows 2i+1 and 2i+2 and the columns of the same numbers, counted from 1.
            // For i = 3 and a neighbour 5 the four elements lie in rows 7 and 8, columns 11 and
            // 12.
            cells[static_cast<std::size_t>(i)].push_back({J->GetElement(2 * i + 1, 2 * e.col + 1),
                                                          J->GetElement(2 * i + 1, 2 * e.col + 2),
                                                          J->GetElement(2 * i + 2, 2 * e.col + 1),
                                                          J->GetElement(2 * i + 2, 2 * e.col + 2)});
        }
    sol.buildMs = Ms(t0, Clock::now());

    std::vector<double> P(static_cast<std::size_t>(n)), Q(static_cast<std::size_t>(n)), rhs(static_cast<std::size_t>(2 * n));
    std::vector<bool> atMax(static_cast<std::size_t>(n), false), atMin(static_cast<std::size_t>(n), false);
    // kind is the role the case gives a bus, now the role it plays in this iteration. A regulated
    // bus held at a Q limit is PV in kind and PQ in now; the limit logic and the sharing of Q at
    // the end rely on the difference.
    std::vector<Kind> now = kind;
    bool ordered = false;
    // Recomputes P and Q of each bus, in per unit, from the present V and th. Nothing updates them
    // on its own, so it must run again after a voltage changes and before P or Q is read.
    auto injections = [&] {
        for (int i = 0; i < n; ++i) {
            double p = 0, q = 0;
            const double vi = V[static_cast<std::size_t>(i)], ti = th[static_cast<std::size_t>(i)];
            for (const Entry& e : Y[static_cast<std::size_t>(i)]) {
                const double vj = V[static_cast<std::size_t>(e.col)], d = ti - th[static_cast<std::size_t>(e.col)];
                const double c = std::cos(d), s = std::sin(d);
                p += vj * (e.y.real() * c + e.y.imag() * s);
                q += vj * (e.y.real() * s - e.y.imag() * c);
            }
            P[static_cast<std::size_t>(i)] = vi * p;
            Q[static_cast<std::size_t>(i)] = vi * q;
        }
    };
    // Constant-current load follows the voltage: 20 MW of it draws 19 MW at V = 0.95. The schedule
    // therefore moves with V, which the Jacobian diagonal has to include.
    auto scheduledP = [&](int i) {
        const Bus& b = net.buses[static_cast<std::size_t>(i)];
        return (pGen[static_cast<std::size_t>(i)] + pDC[static_cast<std::size_t>(i)] - b.pLoad -
                b.pCurrent * V[static_cast<std::size_t>(i)]) / S;
    };
    auto scheduledQ = [&](int i) {
        const Bus& b = net.buses[static_cast<std::size_t>(i)];
        return (qGen[static_cast<std::size_t>(i)] - b.qLoad - b.qCurrent * V[static_cast<std::size_t>(i)]) / S;
    };
    // The Q the units of bus i give: injection plus load.
    auto unitQ = [&](int i) {
        const Bus& b = net.buses[static_cast<std::size_t>(i)];
        return Q[static_cast<std::size_t>(i)] * S + b.qLoad + b.qCurrent * V[static_cast<std::size_t>(i)];
    };

    // The counter is the number of corrections already made. Pass 0 judges the start itself, so a
    // case that is already solved ends with 0 iterations, and a limit of 20 allows 20 corrections
    // before the check that gives up.
    for (int iteration = 0;; ++iteration) {
        injections();
        // Q limits: a regulated bus whose units leave their range holds the
        // limit as a load bus; it regulates again when its voltage returns.
        bool switched = false;
        if (par.varLimits == 1) {
            for (int i = 0; i < n; ++i) {
                const std::size_t k = static_cast<std::size_t>(i);
                // Goes by kind, so load buses and swings are passed over, while a regulated bus
                // now held at a limit is still looked at.
                if (kind[k] != Kind::PV) continue;
                if (now[k] == Kind::PV) {
                    const double q = unitQ(i);
                    // The bus stops holding its voltage and schedules the limit instead: with a
                    // limit of 80 Mvar and 95 needed, qGen becomes 80 and V is free to sag. The
                    // flag remembers which limit was hit, as that decides the way back.
                    if (q > qMax[k]) now[k] = Kind::PQ, atMax[k] = true, qGen[k] = qMax[k], switched = true;
                    else if (q < qMin[k]) now[k] = Kind::PQ, atMin[k] = true, qGen[k] = qMin[k], switched = true;
                } else if ((atMax[k] && V[k] > vSet[k]) || (atMin[k] && V[k] < vSet[k])) {
                    // At the upper limit a voltage above the set value means that less Q would do,
                    // so the bus can regulate again; at the lower limit it is the reverse. Held at
                    // its maximum with a set value of 1.02 and V at 1.025, it returns to PV and V
                    // is put back to 1.02.
                    now[k] = Kind::PV, atMax[k] = atMin[k] = false, V[k] = vSet[k], switched = true;
                }
            }
            // A voltage put back to its set value changes the flows at the bus and its neighbours;
            // the mismatches below would otherwise use the old ones.
            if (switched) injections();
        }
        // Mismatches.
        double worst = 0;
        std::int32_t worstBus = 0;
        for (int i = 0; i < n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            double fp = 0, fq = 0;
            // A quantity that is not solved for gets a mismatch of 0, which together with its
            // Jacobian row of 1 gives a correction of 0.
            if (on[k] && now[k] != Kind::Swing) fp = P[k] - scheduledP(i);
            if (on[k] && now[k] == Kind::PQ) fq = Q[k] - scheduledQ(i);
            rhs[2 * k] = -fp;
            rhs[2 * k + 1] = -fq;
            double m = std::max(std::fabs(fp), std::fabs(fq)) * S;
            // A NaN compares false with everything and would slip past the search for the worst
            // bus, so it is turned into infinity.
            if (!std::isfinite(fp) || !std::isfinite(fq)) m = std::numeric_limits<double>::infinity();
            if (m > worst) worst = m, worstBus = net.buses[k].number;
        }
        for (int i = 0; i < n && std::isfinite(worst); ++i)
            if (!std::isfinite(V[static_cast<std::size_t>(i)]) || !std::isfinite(th[static_cast<std::size_t>(i)]))
                worst = std::numeric_limits<double>::infinity();
        if (!std::isfinite(worst))
            return fail("the iteration diverged in iteration " + std::to_string(iteration) + " (values no longer finite)");
        // Stored ahead of the checks below, so that a run that gives up still reports its last
        // state. A divergence returns earlier and leaves the values of the pass before.
        sol.iterations = iteration;
        sol.worstMismatch = worst;
        sol.worstBus = worstBus;
        // After a switch the limits have to be looked at once more with the new roles, so a small
        // mismatch is not enough. A switch in the last pass allowed therefore ends as no
        // convergence.
        if (worst <= par.tolerance && !switched) {
            sol.converged = true;
            break;
        }
        if (iteration >= par.maxIteration)
            return fail("no convergence after " + std::to_string(iteration) + " iteration(s): worst mismatch " +
                        Fmt("%.4f", worst) + " MW/Mvar at bus " + std::to_string(worstBus));
        // Jacobian of the mismatches.
        const auto tn = Clock::now();
        for (int i = 0; i < n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            const double vi = V[k], ti = th[k];
            const std::vector<Entry>& row = Y[k];
            for (std::size_t e = 0; e < row.size(); ++e) {
                const Cells& c = cells[k][e];
                const int j = row[e].col;
                const double g = row[e].y.real(), b = row[e].y.imag();
                // P[k] and Q[k] already sum the whole row, the bus's own term included. The
                // diagonal derivatives follow from them by correcting that term with g or b times
                // V squared, which saves a second walk over the neighbours.
                if (j == i) {
                    // The current terms come from the schedule: it falls by pCurrent * V / S, so
                    // the mismatch rises by pCurrent / S per unit of V.
                    const Bus& bus = net.buses[k];
                    *c.pt = -Q[k] - b * vi * vi;
                    *c.pv = P[k] / vi + g * vi + bus.pCurrent / S;
                    *c.qt = P[k] - g * vi * vi;
                    *c.qv = Q[k] / vi - b * vi + bus.qCurrent / S;
                } else {
                    const double vj = V[static_cast<std::size_t>(j)], d = ti - th[static_cast<std::size_t>(j)];
                    const double cs = std::cos(d), sn = std::sin(d);
                    *c.pt = vi * vj * (g * sn - b * cs);
                    *c.pv = vi * (g * cs + b * sn);
                    *c.qt = -vi * vj * (g * cs + b * sn);
                    *c.qv = vi * (g * sn - b * cs);
                }
            }
            // Fixed quantities: the row holds a 1 on its diagonal.
            const bool fixP = !on[k] || now[k] == Kind::Swing;
            const bool fixQ = !on[k] || now[k] != Kind::PQ;
            // The unwanted derivatives are overwritten with 0 but stay in the pattern. That is why
            // a bus can move between PV and PQ without a new symbolic analysis. It must follow the
            // filling loop, which writes these rows like the others.
            if (fixP || fixQ) {
                for (const Cells& c : cells[k]) {
                    if (fixP) *c.pt = *c.pv = 0;
                    if (fixQ) *c.qt = *c.qv = 0;
                }
                if (fixP) *cells[k][diag[k]].pt = 1;
                if (fixQ) *cells[k][diag[k]].qv = 1;
            }
        }
        const auto tf = Clock::now();
        // The ordering of the first pass is reused by Factor from then on, which is valid as long
        // as no element is added after the cells were taken.
        const int status = ordered ? J->Factor() : J->OrderAndFactor();
        const auto tsym = Clock::now();
        // The first factorisation counts as symbolic with its numeric part included; later ones
        // count as numeric, as does the time to fill the Jacobian in each pass.
        if (!ordered) sol.symbolicMs += Ms(tf, tsym);
        else sol.numericMs += Ms(tf, tsym);
        ordered = true;
        if (status != kSparseOkay)
            return fail("singular Jacobian in iteration " + std::to_string(iteration + 1) + ": worst mismatch " +
                        Fmt("%.4f", worst) + " MW/Mvar at bus " + std::to_string(worstBus));
        // Solves in place: rhs goes in as the negated mismatches and comes out as the corrections,
        // angle at 2k and magnitude at 2k+1.
        J->Solve(rhs.data());
        const auto ts = Clock::now();
        sol.solveMs += Ms(tsym, ts);
        // Pass 0 is left out because its time includes the ordering. A value of 0 stands for not
        // measured yet.
        if (iteration > 0 && (sol.quickestStepMs == 0 || Ms(tf, ts) < sol.quickestStepMs)) sol.quickestStepMs = Ms(tf, ts);
        sol.numericMs += Ms(tn, tf);
        for (int i = 0; i < n; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            // The factors scale the Newton step: 1 takes it whole, while 0.5 turns a correction of
            // 0.04 rad into 0.02.
            th[k] += par.angleAcceleration * rhs[2 * k];
            V[k] += par.voltageAcceleration * rhs[2 * k + 1];
        }
    }

    for (int i = 0; i < n; ++i) {
        sol.vm[static_cast<std::size_t>(i)] = V[static_cast<std::size_t>(i)];
        sol.va[static_cast<std::size_t>(i)] = th[static_cast<std::size_t>(i)] / kDeg;
    }
    // The units' outputs. P: as written, but at a swing bus the bus's whole
    // generation shared in proportion to the written outputs (equally when
    // they add up to 0). Q: at a regulated or swing bus the bus's whole Q
    // shared in proportion to the units' Q ranges (equally when the ranges
    // add up to 0); at a load bus as written.
    for (int i = 0; i < n; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const auto& units = unitsAt[k];
        if (units.empty()) continue;
        const Bus& bus = net.buses[k];
        // Undoes scheduledP: back to MW, load added, DC power taken out. An injection of 1.2 on a
        // 100 MVA base with 50 MW of load and no DC line means the units give 170 MW.
        const double busP = P[k] * S + bus.pLoad + bus.pCurrent * V[k] - pDC[k];
        // A regulated bus held at a Q limit gives exactly that limit.
        const double busQ = kind[k] == Kind::PV && now[k] == Kind::PQ ? qGen[k] : unitQ(i);
        double sumP = 0, sumRange = 0;
        for (std::size_t u : units) {
            sumP += net.units[u].pg;
            sumRange += net.units[u].qmax - net.units[u].qmin;
        }
        const double count = static_cast<double>(units.size());
        for (std::size_t u : units) {
            const Unit& unit = net.units[u];
            // A swing that has to give 170 MW with written outputs of 100 and 60 gives 106.25 and
            // 63.75.
            sol.unitP[u] = kind[k] == Kind::Swing ? (sumP != 0 ? busP * unit.pg / sumP : busP / count) : unit.pg;
            // Both roles are tested because a regulated bus at its limit is also PQ in now, yet
            // must share that limit and not repeat the written Q. With ranges of 100 and 50 Mvar,
            // 60 Mvar are split into 40 and 20.
            if (now[k] == Kind::PQ && kind[k] == Kind::PQ) sol.unitQ[u] = unit.qg;
            else sol.unitQ[u] = sumRange > 0 ? busQ * (unit.qmax - unit.qmin) / sumRange : busQ / count;
        }
    }
    return sol;
}

}  // namespace tq::quarvin
