// The worker pools and the hour's accumulation on a synthetic case: 10,000
// buses, 2,000 units, 3,000 monitored rows and 500 contingency check lines.
// Times the dispatch-flow, base-line and price runs with 0 (the owner alone),
// 1, 2 and 10 workers, checks that every worker count gives the same bits,
// and times one hour's accumulation steps; prints ms and ratios to the
// owner-only run.
//
//   output_pools_bench [repeats]   (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/TQData.h"
#include "engine/output/writers/TQOutputAccumulator.h"
#include "engine/pipeline/FlowPools.h"
#include "engine/pipeline/PricePool.h"

namespace {

using Clock = std::chrono::steady_clock;

// Build counts on kAreas being a multiple of 10 and kCheckLines a multiple of 5; other values
// would leave areas without a region or check lines without a contingency.
constexpr int kBuses = 10000, kUnits = 2000, kMonitored = 3000, kCheckLines = 500, kAreas = 50;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// The flow inputs and the tasks hold pointers into this same object, so once Build has filled it,
// it must not be copied or moved, nor its slots resized.
struct Case {
    TQData data;
    std::vector<float> injections;
    std::vector<float> slots;
    FlowInputs flows;
    PriceInputs prices;
};

void Build(Case& c) {
    TQData& d = c.data;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const int rows = kMonitored + kCheckLines;
    // 3,500 rows of 10,000 floats, about 140 MB, with the check-line rows after the monitored
    // ones.
    d.m_network.m_gsf.Resize(rows, kBuses);
    for (int r = 0; r < rows; ++r)
        for (float& v : d.m_network.m_gsf.Row(r)) v = 0.5f * u(rng);
    for (int area = 0; area < kAreas; ++area) {
        LoadArea a;
        // Areas 0 to 9 go to region 0, 10 to 19 to region 1 and so on, matching the position lists
        // filled in the region loop below.
        a.m_regionPosition = area / 10;
        d.LoadAreaV.push_back(a);
    }
    for (int region = 0; region < kAreas / 10; ++region) {
        Region r;
        r.m_areaCount = 10;
        for (int k = 0; k < 10; ++k) r.m_areaPositions.push_back(region * 10 + k);
        d.RegionV.push_back(r);
    }
    std::vector<int> keys;
    for (int b = 0; b < kBuses; ++b) {
        Bus bus;
        bus.BusID = b + 1;
        bus.m_injectionColumn = b;
        bus.m_loadArea = b % kAreas;
        bus.m_deliveryFactor = 1.0f + 0.02f * u(rng);
        d.BusV.push_back(bus);
        d.m_network.m_layout.m_injectionBuses.push_back(b);
        keys.push_back(b + 1);
        if (b % 2 == 0) {
            BusLoad load;
            load.m_busPosition = b;
            load.m_loadAreaPosition = b % kAreas;
            d.BusLoadV.push_back(load);
        }
    }
    BuildKeyIndex(keys, d.m_minBusID, d.m_maxBusID, d.m_busIndex);
    for (int i = 0; i < kUnits; ++i) {
        ThermalUnit unit;
        // Unit i sits at bus position 5i, at most 9,995, so no two units share a bus. Its area
        // follows from the same position and agrees with that of its bus.
        unit.BusID = 1 + (i * 5) % kBuses;
        unit.LoadAreaIndex = (i * 5) % kAreas;
        unit.m_output = 0.5f + 0.4f * u(rng);
        d.TGenV.push_back(unit);
    }
    // 100 contingencies of 5 check lines, each tripping two units.
    for (int k = 0; k < kCheckLines / 5; ++k) {
        Contingency c;
        // With k from 0 to 99 the pairs cover units 0 to 199, and no unit is tripped by two
        // contingencies.
        c.m_outagedUnitIndex = {k, k + 100};
        c.m_outagedUnitKind = {1, 1};
        c.m_outagedUnitBus = {k * 7, k * 11};
        c.m_outagedUnitLoss = {0.5f, 0.5f};
        c.m_checkLines.resize(5);
        for (auto& line : c.m_checkLines) line.m_selected = 1;
        // One row for each of the five check lines, with one factor for each of the two tripped
        // units.
        c.m_unitOutageFactors.assign(5, std::vector<float>{0.1f, 0.2f});
        d.ContingencyV.push_back(c);
    }
    c.injections.resize(kBuses);
    for (float& v : c.injections) v = u(rng);
    c.flows.injections = &c.injections;
    c.flows.busColumns = kBuses;
    // Sized before the tasks take addresses into it; growing it later would leave their result
    // pointers dangling.
    c.slots.assign(static_cast<std::size_t>(rows), 0.0f);
    for (int r = 0; r < rows; ++r) {
        LineFlowTask t;
        t.data = &d;
        t.row = r;
        t.baseFlow = 0.01f;
        t.result = &c.slots[static_cast<std::size_t>(r)];
        if (r >= kMonitored) {
            t.contingency = (r - kMonitored) / 5;
            t.checkLine = (r - kMonitored) % 5;
        }
        d.m_lineWorkItems.push_back(t);
    }
    // The copied tasks keep their result pointers, so both lists write to the same slots; results
    // must be copied out before the next kind of run.
    d.m_dynLineWorkItems = d.m_lineWorkItems;
    c.prices.systemEnergyPrice = 30.0f;
    c.prices.referencePriceDone = true;
    // Both directions of every monitored line and check line are rows of the
    // program; about one in ten binds.
    for (int r = 0; r < rows; ++r) {
        // Every tenth row gets a random value between -5 and 5 and the rest get zero, so 350 of
        // the 3,500 rows carry weight. The second term of each row stays zero.
        c.prices.terms.push_back({r, (r % 10 == 0) ? 5.0 * u(rng) : 0.0, -1});
        c.prices.terms.push_back({r, 0.0, -1});
    }
    d.TQControl.m_useLossModel = true;
}

// The median of `repeats` timings of one run, and its result bytes.
template <typename Run>
double Time(int repeats, Run run) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const Clock::time_point start = Clock::now();
        run();
        ms.push_back(Ms(start));
    }
    std::sort(ms.begin(), ms.end());
    // For an even count this is the upper of the two middle values: with 4 timings, the third
    // smallest. It needs at least one, which main ensures.
    return ms[ms.size() / 2];
}

// Gathers the prices into one block, so they can be compared bytewise and outlast the next run,
// which overwrites those in the buses.
std::vector<float> Lmps(const TQData& d) {
    std::vector<float> v;
    v.reserve(d.BusV.size());
    for (const Bus& b : d.BusV) v.push_back(b.m_lmp);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Case c;
    Build(c);
    TQData& d = c.data;
    std::printf("output_pools_bench: %d buses, %d units, %d monitored rows, %d check lines; %u hardware threads; "
                "median of %d runs\n",
                kBuses, kUnits, kMonitored, kCheckLines, std::thread::hardware_concurrency(), repeats);
    std::printf("%-14s %8s %12s %12s %8s\n", "run", "workers", "ms", "ratio", "same");
    // Zero must come first: its run supplies the reference results and the time that the ratios
    // divide by.
    const int workerCounts[] = {0, 1, 2, 10};
    struct Kind {
        const char* name;
        int which;
    } kinds[] = {{"dispatch-flow", 0}, {"base-line", 1}, {"bus prices", 2}};
    double priceOwnerMs = 0.0;
    for (const Kind& kind : kinds) {
        double ownerMs = 0.0;
        std::vector<float> reference;
        for (int workers : workerCounts) {
            // Set outside the timed part, so this call is not in the figures.
            d.SetPoolWorkerCount(workers);
            const double ms = Time(repeats, [&] {
                if (kind.which == 0) RunDispatchFlowPool(d, c.flows);
                else if (kind.which == 1) RunBaseLineFlowPool(d, c.flows);
                else RunBusPricePool(d, c.prices);
            });
            // A copy of what the last repetition left behind.
            const std::vector<float> result = kind.which == 2 ? Lmps(d) : c.slots;
            if (workers == 0) {
                ownerMs = ms;
                reference = result;
            }
            // Compares bits, not values, so even 0.0 against -0.0 counts as a difference. The
            // outcome is only printed and does not change the exit status.
            const bool same = std::memcmp(result.data(), reference.data(), result.size() * sizeof(float)) == 0;
            std::printf("%-14s %8d %12.2f %12.2f %8s\n", kind.name, workers, ms, ms / ownerMs, same ? "yes" : "NO");
        }
        if (kind.which == 2) priceOwnerMs = ownerMs;
    }
    TQOutputAccumulator acc(d);
    for (std::size_t i = 0; i < acc.m_busLoads.size(); ++i) acc.m_busLoads[i].m_hourlyLoad.fill(0.01f);
    d.m_hour = 1;
    // The three steps are timed together, and the median is set against the owner-only price run
    // kept from the loop above.
    const double accumulationMs = Time(repeats, [&] {
        acc.calcBus();
        acc.calcTransmission();
        acc.calcARSZO();
    });
    std::printf("accumulation (calcBus, calcTransmission, calcARSZO): %.3f ms = %.1f %% of an owner-only price run\n",
                accumulationMs, 100.0 * accumulationMs / priceOwnerMs);
    return 0;
}
