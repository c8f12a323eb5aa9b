// The security loop's screened flow check against the exact one: between
// solves, rows that cannot be the worst violation keep an estimate of their
// flow, yet the chosen violation is always the one the exact check chooses,
// and a check that finds none leaves every flow exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/LimitViolation.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/lp/XALP.h"

namespace {

// Buses 1..n (column b-1 each), one monitored line per shift-factor row
// (rating `limit` per unit), thermal units committed at the given buses, no
// load: the flows follow the units' outputs alone.
std::unique_ptr<TQData> Case(const std::vector<std::vector<float>>& rows, const std::vector<int>& unitBus,
                             int workers) {
    auto d = std::make_unique<TQData>();
    TQData& data = *d;
    data.SetPoolWorkerCount(workers);
    data.TQControl.m_baseMVA = 100.0f;
    data.m_year = 2020;
    data.m_month = data.m_day = data.m_hour = 1;
    data.m_dispatchMode = true;
    const int n = int(rows.front().size());
    data.m_busCount = n;
    data.BusV.resize(std::size_t(n));
    for (int b = 0; b < n; ++b) {
        data.BusV[std::size_t(b)].BusID = b + 1;
        data.BusV[std::size_t(b)].m_injectionColumn = b;
        data.m_busIndex.push_back(b);
        data.m_network.m_layout.m_injectionBuses.push_back(b);
    }
    data.BusV[0].m_isSwing = true;
    data.m_minBusID = 1;
    data.m_maxBusID = n;
    const int lines = int(rows.size());
    data.m_branchCount = lines;
    data.BranchV.resize(std::size_t(lines));
    data.m_network.m_gsf.Resize(lines, n);
    for (int k = 0; k < lines; ++k) {
        data.BranchV[std::size_t(k)].m_gsfRow = k;
        data.m_network.m_gsf.Row(k) = rows[std::size_t(k)];
        MonitoredLine m;
        m.m_branchIndex = k;
        m.m_limit = 1.0f;
        data.m_network.m_layout.m_monitoredLines.push_back(m);
    }
    data.m_thermalCount = int(unitBus.size());
    data.TGenV.resize(unitBus.size());
    SizeDispatchRecords(data);
    for (std::size_t i = 0; i < unitBus.size(); ++i) {
        data.TGenV[i].BusID = unitBus[i];
        data.TGenV[i].InService = true;
        data.m_dispatchRecords.m_thermal[i].m_commitStatus = 1;
    }
    return d;
}

void SetLimit(TQData& data, int line, float limit) {
    data.m_network.m_layout.m_monitoredLines[std::size_t(line)].m_limit = limit;
}

// Each monitored line's limit at its present flow's magnitude times its
// scatter factor, plus `margin`.
void LimitsAtTheFlows(TQData& data, const std::vector<float>& scatter, float margin) {
    CalcBusInjections(data);
    LimitViolation ignored;
    CheckConvergence(data, ignored);
    for (std::size_t k = 0; k < scatter.size(); ++k) {
        const float f = std::fabs(data.m_dispatchRecords.m_monitoredFlows[k].m_flow);
        SetLimit(data, int(k), f * scatter[k] + margin);
    }
}

std::vector<float> Flows(const TQData& data) {
    std::vector<float> flows;
    for (const auto& f : data.m_dispatchRecords.m_monitoredFlows) flows.push_back(f.m_flow);
    return flows;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

struct Outcome {
    bool violated = false;
    LimitViolation worst;
    std::vector<float> flows;  // every flow when nothing is violated
};

// The screened check on the units' outputs, then the exact check on the same
// state; the exact one's flows when the screened one found nothing.
void CheckBoth(TQData& data, Outcome& screened, Outcome& exact) {
    CalcBusInjections(data);
    screened.violated = ScreenConvergence(data, screened.worst);
    screened.flows = Flows(data);
    exact.violated = CheckConvergence(data, exact.worst);
    exact.flows = Flows(data);
}

void ExpectSameChoice(const Outcome& screened, const Outcome& exact, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(screened.violated, exact.violated);
    if (exact.violated) {
        EXPECT_EQ(screened.worst, exact.worst);
    } else {
        EXPECT_TRUE(SameBits(screened.flows, exact.flows)) << "a check without violation leaves exact flows";
    }
}

// Row 0 sums 2^60 + u + (-2^60) + x in column order: an output u of 1 joins
// 2^60 and is lost, so the exact flow is x for u of 0 or 1, while the kept
// sum plus the change of u says x + 1 (u from 0 to 1) or x - 1 (u from 1 to
// 0). Row 1 carries one unit of its own.
constexpr float kHuge = 1152921504606846976.0f;  // 2^60
std::unique_ptr<TQData> CancellingCase(float x, float u, float other, int workers) {
    auto d = Case({{0, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 1}}, {2, 3, 4, 5, 6}, workers);
    TQData& data = *d;
    const float outputs[5] = {kHuge, u, -kHuge, x, other};
    for (int i = 0; i < 5; ++i) data.TGenV[std::size_t(i)].m_output = outputs[i];
    SetLimit(data, 0, 0.5f);
    SetLimit(data, 1, 0.5f);
    return d;
}

TEST(FlowScreening, RowsTheEstimateWouldMisjudgeAreSummedExactly) {
    struct Row {
        const char* what;
        float x;       // row 0's exact flow
        float before;  // u at the kept check, then u after
        float after;
        float other;   // row 1's flow
        bool violated;
        int line;      // the line chosen
    };
    const Row cases[] = {
        // The estimate (1.3) would put row 0 first; its exact flow is within
        // its limit, and row 1 is the violation.
        {"the estimate alone picks another row", 0.3f, 0.0f, 1.0f, 0.8f, true, 1},
        // The estimate (-0.25) would hide row 0, the worst violation (0.25).
        {"the estimate alone hides the worst row", 0.75f, 1.0f, 0.0f, 0.6f, true, 0},
        // Row 0 one float below its limit: no violation, though the
        // estimate says 1.5.
        {"a row just below its limit", std::nextafter(0.5f, 0.0f), 0.0f, 1.0f, 0.4f, false, -1},
        // Row 0 just past the threshold above its limit, hidden by the
        // estimate (-0.5): it is the only violation.
        {"a row just above its limit", 0.500002f, 1.0f, 0.0f, 0.4f, true, 0},
    };
    for (int workers : {1, 10}) {
        for (const Row& c : cases) {
            auto d = CancellingCase(c.x, c.before, c.other, workers);
            TQData& data = *d;
            Outcome first, firstExact;
            CheckBoth(data, first, firstExact);
            ExpectSameChoice(first, firstExact, c.what);
            data.TGenV[1].m_output = c.after;
            Outcome screened, exact;
            CheckBoth(data, screened, exact);
            ExpectSameChoice(screened, exact, c.what);
            EXPECT_EQ(exact.violated, c.violated) << c.what;
            if (c.violated) {
                EXPECT_EQ(exact.worst.m_index, c.line) << c.what;
            }
            EXPECT_EQ(data.m_dispatchRecords.m_monitoredFlows[0].m_flow, c.x) << c.what;
        }
    }
}

// Kept sums and lists belong to their network: a new hour or a new pass
// (whose network and limits may differ) starts from exact sums and new lists. Row 1's factor doubles: with
// the kept sums it would still look like 0.8 and row 2 (excess 0.5) would be
// chosen; the exact flow 1.6 makes row 1 the worst. A factor changed in
// place, in the same hour and pass, is seen too.
TEST(FlowScreening, NewShiftFactorsAreNeverScreenedWithOldSums) {
    enum Change { NextHour, NextPass, InPlace };
    for (Change change : {NextHour, NextPass, InPlace}) {
        auto d = Case({{0, 1, 0}, {0, 0, 1}, {0, 1, 1}}, {2, 3}, 1);
        TQData& data = *d;
        data.TGenV[0].m_output = 0.2f;
        data.TGenV[1].m_output = 0.8f;
        SetLimit(data, 1, 0.5f);
        SetLimit(data, 2, 0.5f);
        Outcome first, firstExact;
        CheckBoth(data, first, firstExact);
        ASSERT_TRUE(first.violated);
        ASSERT_EQ(first.worst.m_index, 2);
        // The next hour or pass, then its checks; the exact one's outcome.
        auto next = [&](const char* what) {
            if (change == NextHour) ++data.m_hour;
            else if (change == NextPass) EXPECT_EQ(BaseLineDisp(data), 0);
            Outcome screened, exact;
            CheckBoth(data, screened, exact);
            ExpectSameChoice(screened, exact, what);
            return exact;
        };
        data.m_network.m_gsf.Row(1)[2] = 2.0f;
        const Outcome factors = next("new factors");
        ASSERT_TRUE(factors.violated);
        EXPECT_EQ(factors.worst.m_index, 1);
        EXPECT_FLOAT_EQ(factors.worst.m_amount, 1.1f);
        if (change == InPlace) continue;  // limits are set once per pass
        // New limits come the same way: row 1 may now carry 2 pu, which
        // leaves row 2 as the worst.
        SetLimit(data, 1, 2.0f);
        const Outcome limits = next("new limits");
        ASSERT_TRUE(limits.violated);
        EXPECT_EQ(limits.worst.m_index, 2);
    }
}

// A loop of checks on a radial grid of 300 buses (every row shared out over
// the workers): a few units move between checks, limits sit close to the
// flows; each screened check chooses as the exact one, with 1 and 10 workers
// giving the same choices and flows.
// The shift factors of a radial grid of `buses` buses (bus 1 the reference),
// one row per line into each bus but the first.
std::vector<std::vector<float>> RadialRows(int buses, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<int> parent(std::size_t(buses), 0);
    for (int b = 1; b < buses; ++b) parent[std::size_t(b)] = std::max(0, b - 1 - int(u(rng) * 5));
    std::vector<std::vector<float>> rows(std::size_t(buses - 1), std::vector<float>(std::size_t(buses), 0.0f));
    for (int j = 1; j < buses; ++j) {
        for (int b = j; b != 0; b = parent[std::size_t(b)]) rows[std::size_t(b - 1)][std::size_t(j)] = -1.0f;
    }
    return rows;
}

// A loop of checks on a radial grid of `buses` buses drawn from `seed`: the
// units' buses and starting outputs, the units that move at each check (two
// to four, by up to 0.3 pu), and each line's limit scatter around its
// starting flow.
struct RandomLoop {
    std::vector<std::vector<float>> rows;
    std::vector<int> unitBus;
    std::vector<float> start;
    std::vector<std::vector<std::pair<int, float>>> moves;
    std::vector<float> scatter;
};

RandomLoop MakeRandomLoop(unsigned seed, int buses, int units, int checks) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    RandomLoop loop;
    loop.rows = RadialRows(buses, rng);
    loop.unitBus.resize(std::size_t(units));
    for (int& bus : loop.unitBus) bus = 2 + int(u(rng) * (buses - 1)) % (buses - 1);
    loop.start.resize(std::size_t(units));
    for (float& s : loop.start) s = float(0.2 + u(rng));
    loop.moves.resize(std::size_t(checks));
    for (auto& m : loop.moves) {
        const int count = 2 + int(u(rng) * 3);
        for (int k = 0; k < count; ++k) m.emplace_back(int(u(rng) * units) % units, float(0.6 * u(rng) - 0.3));
    }
    loop.scatter.resize(std::size_t(buses - 1));
    for (float& f : loop.scatter) f = float(0.97 + 0.06 * u(rng));
    return loop;
}

TEST(FlowScreening, ALoopOfChecksChoosesAsTheExactCheck) {
    constexpr int kBuses = 300, kUnits = 80, kChecks = 40;
    const RandomLoop loop = MakeRandomLoop(20, kBuses, kUnits, kChecks);
    const auto& [rows, unitBus, start, moves, scatter] = loop;
    std::vector<std::vector<float>> flowsByWorkers;
    std::vector<std::vector<LimitViolation>> choicesByWorkers;
    for (int workers : {1, 10}) {
        auto d = Case(rows, unitBus, workers);
        TQData& data = *d;
        for (int i = 0; i < kUnits; ++i) data.TGenV[std::size_t(i)].m_output = start[std::size_t(i)];
        // Limits at the starting flows' magnitude, slightly scattered.
        LimitsAtTheFlows(data, scatter, 0.01f);
        std::vector<float> flows;
        std::vector<LimitViolation> choices;
        int screenedViolations = 0;
        for (int c = 0; c < kChecks; ++c) {
            for (const auto& [unit, delta] : moves[std::size_t(c)]) data.TGenV[std::size_t(unit)].m_output += delta;
            Outcome screened, exact;
            CheckBoth(data, screened, exact);
            ExpectSameChoice(screened, exact, "loop");
            choices.push_back(exact.worst);
            flows.insert(flows.end(), exact.flows.begin(), exact.flows.end());
            if (screened.violated) ++screenedViolations;
        }
        EXPECT_GT(screenedViolations, kChecks / 2) << "the loop should mostly find violations";
        flowsByWorkers.push_back(flows);
        choicesByWorkers.push_back(choices);
    }
    EXPECT_TRUE(SameBits(flowsByWorkers[0], flowsByWorkers[1]));
    EXPECT_EQ(choicesByWorkers[0], choicesByWorkers[1]);
}

// The check that lists the largest violations, on the same loop of checks
// with 1 and 10 workers: its worst and the next largest are those of the
// exact flows (every line whose exact excess is above 1e-6, the largest
// first, the lower line first among equals), each with its exact excess,
// however many are asked for.
TEST(FlowScreening, TheLargestViolationsAreThoseOfTheExactFlows) {
    constexpr int kBuses = 200, kUnits = 60, kChecks = 24;
    const RandomLoop loop = MakeRandomLoop(21, kBuses, kUnits, kChecks);
    const auto& [rows, unitBus, start, moves, scatter] = loop;
    const int counts[] = {1, 2, 5, 40};
    std::vector<std::vector<LimitViolation>> listsByWorkers;
    for (int workers : {1, 10}) {
        auto d = Case(rows, unitBus, workers);
        TQData& data = *d;
        for (int i = 0; i < kUnits; ++i) data.TGenV[std::size_t(i)].m_output = start[std::size_t(i)];
        LimitsAtTheFlows(data, scatter, 0.01f);
        std::vector<LimitViolation> lists;
        int several = 0;
        for (int c = 0; c < kChecks; ++c) {
            SCOPED_TRACE(c);
            const int count = counts[std::size_t(c) % std::size(counts)];
            for (const auto& [unit, delta] : moves[std::size_t(c)]) data.TGenV[std::size_t(unit)].m_output += delta;
            CalcBusInjections(data);
            LimitViolation worst;
            std::vector<LimitViolation> more;
            const bool violated = ScreenLargestViolations(data, count, worst, more);
            LimitViolation exactWorst;
            const bool exactViolated = CheckConvergence(data, exactWorst);
            ASSERT_EQ(violated, exactViolated);
            if (!violated) {
                EXPECT_TRUE(more.empty());
                continue;
            }
            EXPECT_EQ(worst, exactWorst);
            // Every violation of the exact flows, the largest first.
            std::vector<LimitViolation> expected;
            const std::vector<float> flows = Flows(data);
            const auto& lines = data.m_network.m_layout.m_monitoredLines;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                float upper = 0.0f, lower = 0.0f;
                GetBranchFlowLimits(data, lines[k].m_branchIndex, lines[k].m_limit, upper, lower);
                const float excess = CalcLimitExcess(flows[k], upper, lower);
                if (!(std::fabs(excess) > 1e-6f)) continue;
                LimitViolation& v = expected.emplace_back();
                v.m_kind = LimitViolation::MonitoredLine;
                v.m_index = int(k);
                v.m_upperLimit = upper;
                v.m_lowerLimit = lower;
                v.m_amount = excess;
                v.m_isAbove = excess > 0.0f;
            }
            std::stable_sort(expected.begin(), expected.end(), [](const LimitViolation& a, const LimitViolation& b) {
                return std::fabs(a.m_amount) > std::fabs(b.m_amount);
            });
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(expected.front(), worst);
            expected.erase(expected.begin());
            if (expected.size() > std::size_t(count - 1)) expected.resize(std::size_t(count - 1));
            EXPECT_EQ(more, expected) << count << " asked for";
            if (more.size() >= 2) ++several;
            lists.push_back(worst);
            lists.insert(lists.end(), more.begin(), more.end());
        }
        EXPECT_GT(several, kChecks / 4) << "the loop should often find several violations";
        listsByWorkers.push_back(lists);
    }
    EXPECT_EQ(listsByWorkers[0], listsByWorkers[1]);
}

} // namespace

// A side of a line whose row the model holds already is never chosen again;
// its other side still is. The rows' flags change between the checks of one
// pass: the screened checks, which keep their plan, follow them like the
// exact check.
TEST(FlowScreening, ASideWhoseRowIsInTheModelIsNotChosenAgain) {
    struct Case1 {
        const char* what;
        float sign;                 // +1: both lines above their limits, -1: below
        std::vector<int> rowsInUse; // line 0's rows are 0 (above) and 1 (below), line 1's 2 and 3
        bool violated;
        int line;                   // the chosen line when violated
    };
    const Case1 cases[] = {
        {"no row in the model", 1, {}, true, 0},
        {"the worst line's upper row", 1, {0}, true, 1},
        {"the worst line's lower row", 1, {1}, true, 0},
        {"both upper rows", 1, {0, 2}, false, -1},
        {"below, no row in the model", -1, {}, true, 0},
        {"below, the worst line's lower row", -1, {1}, true, 1},
        {"below, the worst line's upper row", -1, {0}, true, 0},
        {"below, both lower rows", -1, {1, 3}, false, -1},
    };
    for (int workers : {1, 10}) {
        auto d = Case({{0, 1, 0}, {0, 0, 1}}, {2, 3}, workers);
        TQData& data = *d;
        data.xalp->RowTable.resize(4);
        data.m_dispatchRecords.m_network.m_monitoredRow = {0, 2};
        for (const Case1& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(workers) + " workers");
            // Line 0 exceeds its limit of 1 by 2, line 1 by 0.5.
            data.TGenV[0].m_output = 3.0f * c.sign;
            data.TGenV[1].m_output = 1.5f * c.sign;
            data.xalp->ClearInUseFlags();
            for (const int r : c.rowsInUse) data.xalp->MarkRowInUse(r);
            Outcome screened, exact;
            CheckBoth(data, screened, exact);
            ExpectSameChoice(screened, exact, c.what);
            ASSERT_EQ(exact.violated, c.violated);
            if (!c.violated) continue;
            EXPECT_EQ(exact.worst.m_kind, LimitViolation::MonitoredLine);
            EXPECT_EQ(exact.worst.m_index, c.line);
            EXPECT_EQ(exact.worst.m_isAbove, c.sign > 0);
        }
    }
}

// The base-line flows of the lines in the day's violations are read as soon
// as a pass builds its model (their rows are replayed): the pass's start
// computes them, every other line's waiting until its row is first added.
TEST(FlowScreening, ReplayedViolationsHaveTheirBaseLineFlowsAtThePassStart) {
    for (int workers : {1, 10}) {
        auto d = Case({{0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {2, 3}, workers);
        TQData& data = *d;
        data.m_dispatchRecords.m_thermal[0].m_blockMW[0] = 20.0f;
        data.m_dispatchRecords.m_thermal[1].m_blockMW[0] = 80.0f;
        for (int line : {2, 0, 2}) {
            LimitViolation v;
            v.m_kind = LimitViolation::MonitoredLine;
            v.m_index = line;
            data.m_violationHistory.Violations.push_back(v);
        }
        ASSERT_EQ(BaseLineDisp(data), 0);
        const auto& flows = data.m_dispatchRecords.m_monitoredFlows;
        EXPECT_EQ(flows[0].m_baseLineFlow, 0.2f);
        EXPECT_EQ(flows[1].m_baseLineFlow, 0.0f);
        EXPECT_EQ(flows[2].m_baseLineFlow, float(double(0.2f) + double(0.8f)));
        EXPECT_EQ(flows[3].m_baseLineFlow, 0.0f);
    }
}

// A monitored line's base-line task is made when its flow is first asked
// for, from its row and base flow as the pass found them: each pass notes
// them again (a branch's base flow and row of the next pass are seen); a
// line named twice in the day's violations is computed once.
TEST(FlowScreening, EachPassTakesTheRowAndBaseFlowOfItsLinesAgain) {
    for (int workers : {1, 10}) {
        auto d = Case({{0, 1, 0}, {0, 0, 1}, {0, 1, 1}}, {2, 3}, workers);
        TQData& data = *d;
        auto& dr = data.m_dispatchRecords;
        dr.m_thermal[0].m_blockMW[0] = 20.0f;
        dr.m_thermal[1].m_blockMW[0] = 80.0f;
        LimitViolation v;
        v.m_kind = LimitViolation::MonitoredLine;
        v.m_index = 1;
        data.m_violationHistory.Violations = {v, v};
        data.BranchV[1].m_baseFlow = 0.5;
        ASSERT_EQ(BaseLineDisp(data), 0);
        EXPECT_EQ(dr.m_monitoredFlows[1].m_baseLineFlow, float(double(0.8f) + double(0.5f)));
        EXPECT_EQ(dr.m_monitoredFlows[0].m_baseLineFlow, 0.0f);
        // The next pass: line 1 reads row 2 and a base flow of 0.25; line 0
        // has no row (its record keeps what it had).
        data.BranchV[1].m_baseFlow = 0.25;
        data.BranchV[1].m_gsfRow = 2;
        data.BranchV[0].m_gsfRow = -1;
        dr.m_monitoredFlows[0].m_baseLineFlow = 7.0f;
        dr.m_monitoredFlows[2].m_baseLineFlow = 9.0f;  // not asked for: 0 until it is
        v.m_index = 0;
        data.m_violationHistory.Violations.push_back(v);
        ASSERT_EQ(BaseLineDisp(data), 0);
        EXPECT_EQ(dr.m_monitoredFlows[1].m_baseLineFlow, float(double(float(double(0.2f) + double(0.8f))) + double(0.25f)));
        EXPECT_EQ(dr.m_monitoredFlows[0].m_baseLineFlow, 7.0f);
        EXPECT_EQ(dr.m_monitoredFlows[2].m_baseLineFlow, 0.0f);
    }
}

// Hours of a commitment pass and a dispatch pass each: the dispatch pass's
// first check screens against the sums the commitment pass left (its units
// moved little), a new hour's first one turns to a full run (every unit
// moved); each screened check chooses as the exact one, and one that finds
// no violation leaves every flow with the exact bits, with 1 and 10 workers
// alike.
TEST(FlowScreening, PassesScreenAgainstTheSumsOfThePassBefore) {
    constexpr int kBuses = 200, kUnits = 60, kHours = 6, kChecks = 3;
    std::mt19937 rng(33);
    std::uniform_real_distribution<double> u(0, 1);
    const std::vector<std::vector<float>> rows = RadialRows(kBuses, rng);
    std::vector<int> unitBus(kUnits);
    for (int& bus : unitBus) bus = 2 + int(u(rng) * (kBuses - 1)) % (kBuses - 1);
    // Per hour and pass, per check: the units' new outputs (a new hour moves
    // every unit; later checks and the dispatch pass a few by a little).
    struct Move {
        int unit;
        float output;
    };
    std::vector<std::vector<Move>> moves;
    for (int h = 0; h < kHours; ++h) {
        for (int pass = 0; pass < 2; ++pass) {
            for (int c = 0; c < kChecks; ++c) {
                std::vector<Move> m;
                const bool everyUnit = pass == 0 && c == 0;
                const int count = everyUnit ? kUnits : 1 + int(u(rng) * 3);
                for (int k = 0; k < count; ++k) {
                    const int unit = everyUnit ? k : int(u(rng) * kUnits) % kUnits;
                    m.push_back({unit, float(everyUnit ? 0.58 + 0.04 * u(rng) : 0.595 + 0.01 * u(rng))});
                }
                moves.push_back(m);
            }
        }
    }
    std::vector<float> scatter(kBuses - 1);
    for (float& f : scatter) f = float(1.0 + 0.004 * u(rng));
    std::vector<std::vector<float>> flowsByWorkers;
    std::vector<std::vector<LimitViolation>> choicesByWorkers;
    for (int workers : {1, 10}) {
        auto d = Case(rows, unitBus, workers);
        TQData& data = *d;
        for (int i = 0; i < kUnits; ++i) data.TGenV[std::size_t(i)].m_output = 0.6f;
        LimitsAtTheFlows(data, scatter, 0.05f);
        std::vector<float> flows;
        std::vector<LimitViolation> choices;
        int clean = 0;
        std::size_t next = 0;
        for (int h = 0; h < kHours; ++h) {
            for (bool dispatch : {false, true}) {
                data.m_dispatchMode = dispatch;
                ASSERT_EQ(BaseLineDisp(data), 0);
                for (int c = 0; c < kChecks; ++c) {
                    for (const Move& m : moves[next++]) data.TGenV[std::size_t(m.unit)].m_output = m.output;
                    Outcome screened, exact;
                    CheckBoth(data, screened, exact);
                    ExpectSameChoice(screened, exact, dispatch ? "dispatch pass" : "commitment pass");
                    choices.push_back(exact.worst);
                    flows.insert(flows.end(), screened.flows.begin(), screened.flows.end());
                    if (!exact.violated) ++clean;
                }
            }
            ++data.m_hour;
        }
        EXPECT_GT(clean, kHours) << "many checks should find no violation";
        EXPECT_LT(clean, 2 * kHours * kChecks) << "some checks should find one";
        flowsByWorkers.push_back(flows);
        choicesByWorkers.push_back(choices);
    }
    EXPECT_TRUE(SameBits(flowsByWorkers[0], flowsByWorkers[1]));
    EXPECT_EQ(choicesByWorkers[0], choicesByWorkers[1]);
}

// The screened check's plan takes each branch's base flow, row and kind of
// limits once at the pass start; the exact check reads the branch records.
// Hours that change the records between passes (base flows, an outage, a
// contingency trip, a line turned phase shifter with MW limits, those limits
// derated, a line without shift factors) leave both with the same flows and
// the same choice, limits included.
TEST(FlowScreening, ThePlanFollowsTheBranchRecordsOfEachPass) {
    struct Hour {
        std::vector<double> baseFlows;  // per branch
        int outage = -1;                // not available this hour
        int tripped = -1;               // tripped by a contingency
        float shifterUpperMW = 0;       // branch 3 a phase shifter with these MW limits (0: an AC line)
        bool noRowForLast = false;      // the last branch without shift factors
    };
    const std::vector<Hour> hours = {
        {{0.01, -0.02, 0.03, 0.04, 0.05}},
        {{0.01, -0.02, 0.03, 0.04, 0.05}, 1, 2},
        {{0.2, 0.1, -0.3, 0.05, 0.0}, -1, 4, 3.0f},
        {{0.2, 0.0, -0.3, 0.05, 0.1}, 0, -1, 1.0f, true},
        {{0.0, 0.0, 0.0, 0.0, 0.0}},
    };
    for (int workers : {1, 10}) {
        auto d = Case({{0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, -1}, {0, 0.5f, 0.5f}}, {2, 3}, workers);
        TQData& data = *d;
        data.TGenV[0].m_output = 0.2f;
        data.TGenV[1].m_output = 0.3f;
        for (int k = 0; k < 5; ++k) SetLimit(data, k, 10.0f);
        for (std::size_t h = 0; h < hours.size(); ++h) {
            const Hour& hour = hours[h];
            for (std::size_t b = 0; b < data.BranchV.size(); ++b) {
                Branch& br = data.BranchV[b];
                br.m_baseFlow = hour.baseFlows[b];
                br.m_availableThisHour = int(b) == hour.outage ? 0 : 1;
                br.m_trippedByContingency = int(b) == hour.tripped ? 1 : 0;
                br.m_gsfRow = hour.noRowForLast && b + 1 == data.BranchV.size() ? -1 : int(b);
            }
            Branch& shifter = data.BranchV[3];
            shifter.m_type = hour.shifterUpperMW > 0 ? kBranchPhaseShifter : kBranchAC;
            shifter.m_phaseShifterWithMWLimits = hour.shifterUpperMW > 0 ? 1 : 0;
            shifter.PhaseShiftMWUB = hour.shifterUpperMW;
            shifter.PhaseShiftMWLB = -hour.shifterUpperMW;
            for (bool dispatch : {false, true}) {
                SCOPED_TRACE("hour " + std::to_string(h) + (dispatch ? " dispatch" : " commitment"));
                data.m_dispatchMode = dispatch;
                ASSERT_EQ(BaseLineDisp(data), 0);
                Outcome screened, exact;
                CheckBoth(data, screened, exact);
                ExpectSameChoice(screened, exact, "pass");
                EXPECT_EQ(exact.violated, hour.shifterUpperMW > 0) << "only the shifter's MW limits are tight";
                if (exact.violated) {
                    EXPECT_EQ(exact.worst.m_index, 3);
                    EXPECT_EQ(screened.worst.m_upperLimit, hour.shifterUpperMW / 100.0f);
                    EXPECT_EQ(screened.worst.m_lowerLimit, -hour.shifterUpperMW / 100.0f);
                } else {
                    // Base flows reach the flows; a branch out or tripped adds none.
                    auto expected = [&](int b, double flow) {
                        return b == hour.outage || b == hour.tripped ? flow : flow + hour.baseFlows[std::size_t(b)];
                    };
                    EXPECT_NEAR(screened.flows[1], expected(1, 0.3), 1e-6);
                    EXPECT_NEAR(screened.flows[2], expected(2, 0.5), 1e-6);
                }
            }
            ++data.m_hour;
        }
    }
}

// Screened checks of a pass leave their tasks in the data object's work list
// and reuse them from there. An exact check in between writes the list with
// tasks of its own (here on a base flow changed for it alone), so the next
// screened check makes them again; a copy's checks, a copy assigned over the
// object, a new pass or hour leave the same choices. Each screened check
// chooses as the exact check of an object that never screens, and leaves the
// same flows when it finds nothing.
TEST(FlowScreening, ScreenedChecksReuseTheirWorkListOnlyWhileItHoldsTheirTasks) {
    enum class Before { Nothing, ExactCheck, CopyChecks, CopyAssigned, PassStart, NewHour };
    struct Step {
        Before before;
        int unit;
        float output;
    };
    const std::vector<Step> steps = {
        {Before::PassStart, 0, 0.5f},  {Before::Nothing, 1, 1.3f},     {Before::Nothing, 1, 0.4f},
        {Before::ExactCheck, 2, 1.2f}, {Before::Nothing, 0, 1.4f},     {Before::CopyChecks, 2, 0.3f},
        {Before::Nothing, 0, 0.6f},    {Before::CopyAssigned, 1, 1.1f}, {Before::Nothing, 2, 0.1f},
        {Before::PassStart, 0, 1.2f},  {Before::Nothing, 1, 0.2f},     {Before::NewHour, 2, 1.5f},
        {Before::Nothing, 0, 0.3f},    {Before::CopyChecks, 1, 1.6f},  {Before::Nothing, 1, 0.5f},
    };
    const std::vector<std::vector<float>> rows = {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 1, 1}, {0, 0, 0, 1}, {0, 0.5f, 0.5f, 0}};
    for (int workers : {1, 10}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        auto d = Case(rows, {2, 3, 4}, workers);
        auto ref = Case(rows, {2, 3, 4}, workers);
        TQData& data = *d;
        for (auto* object : {d.get(), ref.get()}) {
            for (int k = 0; k < 5; ++k) SetLimit(*object, k, k == 2 ? 3.0f : 1.25f);
            for (int i = 0; i < 3; ++i) object->TGenV[std::size_t(i)].m_output = 0.5f;
        }
        int violations = 0;
        for (std::size_t s = 0; s < steps.size(); ++s) {
            const Step& step = steps[s];
            SCOPED_TRACE("step " + std::to_string(s));
            LimitViolation ignored;
            switch (step.before) {
            case Before::Nothing: break;
            case Before::ExactCheck: {
                const double kept = data.BranchV[2].m_baseFlow;
                data.BranchV[2].m_baseFlow = kept + 0.75;
                CalcBusInjections(data);
                CheckConvergence(data, ignored);
                data.BranchV[2].m_baseFlow = kept;
                break;
            }
            case Before::CopyChecks: {
                auto copy = std::make_unique<TQData>();
                *copy = data;
                copy->TGenV[0].m_output += 0.25f;
                CalcBusInjections(*copy);
                ScreenConvergence(*copy, ignored);
                ScreenConvergence(*copy, ignored);
                break;
            }
            case Before::CopyAssigned: {
                // A copy taken before the last screened check, assigned back.
                auto copy = std::make_unique<TQData>();
                *copy = data;
                copy->TGenV[1].m_output = 0.9f;
                CalcBusInjections(*copy);
                CheckConvergence(*copy, ignored);
                data = *copy;
                break;
            }
            case Before::PassStart:
            case Before::NewHour:
                for (auto* object : {d.get(), ref.get()}) {
                    if (step.before == Before::NewHour) ++object->m_hour;
                    object->BranchV[2].m_baseFlow = 0.1 * double(s);
                }
                ASSERT_EQ(BaseLineDisp(data), 0);
                break;
            }
            for (auto* object : {d.get(), ref.get()}) {
                for (int i = 0; i < 3; ++i) object->TGenV[std::size_t(i)].m_output = data.TGenV[std::size_t(i)].m_output;
                object->TGenV[std::size_t(step.unit)].m_output = step.output;
            }
            Outcome screened, exact;
            CalcBusInjections(data);
            screened.violated = ScreenConvergence(data, screened.worst);
            screened.flows = Flows(data);
            CalcBusInjections(*ref);
            exact.violated = CheckConvergence(*ref, exact.worst);
            exact.flows = Flows(*ref);
            ExpectSameChoice(screened, exact, "reused list");
            if (exact.violated) ++violations;
        }
        EXPECT_GT(violations, 3) << "the steps should find violations";
        EXPECT_LT(violations, int(steps.size()) - 3) << "and steps without";
    }
}

// A large network's branch fields are taken by the workers too: with 1 and
// 10 workers, over passes whose records change (base flows, outages,
// contingency trips, DC lines, phase shifters with MW limits, branches
// without shift factors), the screened check chooses as the exact one and
// every flow has the same bits whatever the workers.
TEST(FlowScreening, ALargeNetworksPlanIsTheSameWhateverTheWorkers) {
    constexpr int kBranches = 5000;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::vector<float>> rows(kBranches, std::vector<float>(4, 0.0f));
    for (auto& row : rows) {
        for (int c = 1; c < 4; ++c) row[std::size_t(c)] = float(u(rng) - 0.5);
    }
    std::vector<std::vector<float>> flowsByWorkers;
    std::vector<std::vector<LimitViolation>> choicesByWorkers;
    for (int workers : {1, 10}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        auto d = Case(rows, {2, 3, 4}, workers);
        TQData& data = *d;
        data.TGenV[0].m_output = 0.4f;
        data.TGenV[1].m_output = -0.3f;
        data.TGenV[2].m_output = 0.2f;
        for (int k = 0; k < kBranches; ++k) SetLimit(data, k, 0.9f);
        std::mt19937 passes(11);
        std::vector<float> flows;
        std::vector<LimitViolation> choices;
        for (int pass = 0; pass < 6; ++pass) {
            for (int b = 0; b < kBranches; ++b) {
                Branch& br = data.BranchV[std::size_t(b)];
                const unsigned r = passes() % 97;
                br.m_baseFlow = r < 40 ? 0.0 : (double(r) - 60.0) / 100.0;
                br.m_availableThisHour = r % 13 == 0 ? 0 : 1;
                br.m_trippedByContingency = r % 17 == 0 ? 1 : 0;
                br.m_type = r % 19 == 0 ? kBranchDCLine : r % 23 == 0 ? kBranchPhaseShifter : kBranchAC;
                br.m_phaseShifterWithMWLimits = br.m_type == kBranchPhaseShifter ? 1 : 0;
                br.PhaseShiftMWUB = 50.0f + float(r);
                br.PhaseShiftMWLB = -br.PhaseShiftMWUB;
                br.m_gsfRow = r % 29 == 0 ? -1 : b;
            }
            data.m_dispatchMode = pass % 2 == 1;
            ASSERT_EQ(BaseLineDisp(data), 0);
            Outcome screened, exact;
            CheckBoth(data, screened, exact);
            ExpectSameChoice(screened, exact, "pass");
            choices.push_back(exact.worst);
            flows.insert(flows.end(), screened.flows.begin(), screened.flows.end());
            data.TGenV[std::size_t(pass % 3)].m_output += 0.05f;
        }
        flowsByWorkers.push_back(flows);
        choicesByWorkers.push_back(choices);
    }
    EXPECT_TRUE(SameBits(flowsByWorkers[0], flowsByWorkers[1]));
    EXPECT_EQ(choicesByWorkers[0], choicesByWorkers[1]);
}

// The dispatch injections of a DC line from bus 2 to bus 3 (columns 1 and 2):
// its column holds the segments' flow; with the loss model and both ends in
// one island the segments' losses leave the receiving end's column.
TEST(FlowScreening, DCLineLossesLeaveTheReceivingEnd) {
    struct Case_ {
        const char* what;
        bool lossModel;
        int toIsland;
        double flows[2];
        float fromColumn, toColumn;
    };
    const Case_ cases[] = {
        {"no loss model: no loss entry", false, 0, {0.5, 0.25}, 0.0f, 0.0f},
        {"positive flow: the to bus loses", true, 0, {0.5, 0.25}, 0.0f, float(-(0.01 * 0.5 + 0.03 * 0.25))},
        {"negative flow: the from bus loses", true, 0, {-0.5, 0.25}, float(0.01 * -0.5 + 0.03 * 0.25), 0.0f},
        {"ends in two islands: no loss entry", true, 1, {0.5, 0.25}, 0.0f, 0.0f},
    };
    for (const Case_& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = Case({{0, 0, 0}}, {}, 1);
        TQData& data = *d;
        data.TQControl.m_useLossModel = c.lossModel;
        for (auto& b : data.BusV) b.m_islandIndex = 0;
        data.BusV[2].m_islandIndex = c.toIsland;
        data.BranchV.resize(2);
        data.BranchV[1].m_fromBusIndex = 1;
        data.BranchV[1].m_toBusIndex = 2;
        data.m_internalDCLineCount = 1;
        data.InternalDCLineV.resize(1);
        data.InternalDCLineV[0].m_branchIndex = 1;
        data.InternalDCLineV[0].m_sections = 2;
        data.InternalDCLineV[0].m_sectionReactance[0] = 0.01f;
        data.InternalDCLineV[0].m_sectionReactance[1] = 0.03f;
        SizeDispatchRecords(data);
        data.m_dispatchRecords.m_dcLines[0].m_segmentFlows = {c.flows[0], c.flows[1]};
        ASSERT_EQ(CalcBusInjections(data), 0);
        ASSERT_EQ(BuildDispatchInjectionVector(data), 0);
        const auto& v = data.m_dispatchRecords.m_injectionVector;
        ASSERT_EQ(v.size(), 4u);
        EXPECT_FLOAT_EQ(v[3], float(c.flows[0] + c.flows[1]));
        EXPECT_FLOAT_EQ(v[1], c.fromColumn);
        EXPECT_FLOAT_EQ(v[2], c.toColumn);
        EXPECT_EQ(v[0], 0.0f);
    }
}

// With the loss model the flow check also gives the flows of the lines that
// cross the border of a load area or region whose losses are estimated (the
// results' estimated losses read them); without it they are left alone.
TEST(FlowScreening, LossLinesOfAreasAndRegionsGetTheirFlows) {
    for (const bool lossModel : {false, true}) {
        SCOPED_TRACE(lossModel ? "loss model on" : "loss model off");
        auto d = Case({{0, 1, 0}, {0, 0.5f, 1}}, {2, 3}, 1);
        TQData& data = *d;
        data.TQControl.m_useLossModel = lossModel;
        data.TGenV[0].m_output = 0.25f;
        data.TGenV[1].m_output = 0.5f;
        for (Branch& b : data.BranchV) {
            b.Status = 1;
            b.m_availableThisHour = 1;
        }
        data.BranchV[1].m_baseFlow = 0.125;
        data.LoadAreaV.resize(2);
        data.LoadAreaV[0].m_lossInterface.AddMember(2, 1, 1.0f);
        data.LoadAreaV[0].m_lossInterface.m_monitored = true;
        data.LoadAreaV[1].m_lossInterface.AddMember(2, 1, 1.0f);  // not monitored
        data.RegionV.resize(1);
        data.RegionV[0].m_lossInterface.AddMember(1, 0, -1.0f);
        data.RegionV[0].m_lossInterface.AddMember(2, 1, 1.0f);
        data.RegionV[0].m_lossInterface.m_monitored = true;
        for (const bool screened : {false, true}) {
            for (auto* tie : {&data.LoadAreaV[0].m_lossInterface, &data.LoadAreaV[1].m_lossInterface,
                              &data.RegionV[0].m_lossInterface}) {
                std::fill(tie->m_memberValues.begin(), tie->m_memberValues.end(), -7.0f);
            }
            CalcBusInjections(data);
            LimitViolation worst;
            if (screened) ScreenConvergence(data, worst);
            else CheckConvergence(data, worst);
            const float line0 = 0.25f, line1 = 0.5f * 0.25f + 0.5f + 0.125f;
            const float unset = -7.0f;
            EXPECT_FLOAT_EQ(data.LoadAreaV[0].m_lossInterface.m_memberValues[0], lossModel ? line1 : unset);
            EXPECT_FLOAT_EQ(data.LoadAreaV[1].m_lossInterface.m_memberValues[0], unset);
            EXPECT_FLOAT_EQ(data.RegionV[0].m_lossInterface.m_memberValues[0], lossModel ? line0 : unset);
            EXPECT_FLOAT_EQ(data.RegionV[0].m_lossInterface.m_memberValues[1], lossModel ? line1 : unset);
        }
    }
}

// A contingency that trips a unit counts the unit's output as the generation
// it loses, scaled down to the contingency's limit when above it; a limit of
// 0 counts none of it.
TEST(FlowScreening, GenerationLostWithAContingencyIsScaledToItsLimit) {
    const struct {
        float limit;
        bool within;
        float loss, excess;
    } cases[] = {
        {1.0f, true, 0.5f, 0.0f},
        {0.5f, true, 0.5f, 0.0f},
        {0.125f, false, 0.125f, 0.375f},
        {0.0f, false, 0.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        auto d = Case({{0, 1, 0}}, {2}, 1);
        TQData& data = *d;
        data.TGenV[0].m_output = 0.5f;
        data.ContingencyV.resize(1);
        Contingency& outage = data.ContingencyV[0];
        outage.MaxLimit = c.limit;
        outage.m_outagedUnitIndex = {0};
        outage.m_outagedUnitKind = {kGenThermal};
        SizeDispatchRecords(data);
        CalcBusInjections(data);
        LimitViolation worst;
        CheckConvergence(data, worst);
        ASSERT_EQ(data.m_dispatchRecords.m_genLossWithinLimit.size(), 1u);
        EXPECT_EQ(data.m_dispatchRecords.m_genLossWithinLimit[0] != 0, c.within);
        EXPECT_FLOAT_EQ(outage.m_outagedUnitLoss[0], c.loss);
        EXPECT_FLOAT_EQ(outage.m_outagedUnitExcess[0], c.excess);
    }
}
