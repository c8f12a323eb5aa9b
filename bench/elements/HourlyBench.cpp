// The hourly driver and the network of the hour on a large synthetic case,
// beside warm re-solves of a dispatch-shaped LP of the same case.
//
// Network: 10,000 buses, 13,000 branches (2,000 monitored), 200 interfaces,
// 4,000 unit buses (the injection columns) and 100 load areas; one branch
// outage a day (out from hour 8 to hour 15). Per changed hour: topology, the
// table of the hour (rank update, cache or start-up table) and the threshold;
// beside it the full rebuild of the table.
//
// Driver: 4,000 thermal units, a tenth of them with an hourly capacity
// deration series, 30 days of hourly updates and hand-offs with fake callees.
//
// LP: unit blocks (3 per unit), area balance, 2,200 monitored and interface
// rows on the units' largest shift factors (threshold 0.05, at most 60 a
// row, or the number given as the first argument, 0 for all) with
// penalised slacks;
// after each hour's changes (loads, derated units) a warm re-solve through
// XALP.
//
// Prints per-hour median and 99th percentile with and without a change, the
// full rebuild and the re-solve.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/elements/hourly/HourlyCallees.h"
#include "engine/elements/updaters/TQHourlyUpdater.h"
#include "engine/lp/XA.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/NetworkOfHour.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a) { return std::chrono::duration<double, std::milli>(Clock::now() - a).count(); }

// The counts depend on each other. The spanning tree takes kBuses - 1 = 9,999 branches, so
// kBranches must not be lower, and units are dealt to distinct buses other than bus 1, so kUnits
// must not exceed 9,999.
constexpr int kBuses = 10000, kBranches = 13000, kMonitored = 2000, kInterfaces = 200, kUnits = 4000, kAreas = 100;
constexpr int kDays = 30;
constexpr int kThreads = 4;  // shift-factor solves and table rows, rebuild and hourly refresh alike
size_t g_termsPerRow = 60;  // LP: the largest unit factors of each flow row (argument 1; 0 all)

// Nearest-rank percentile without interpolation, sorted on a copy so the caller's order stays. The
// index is p * (n - 1) rounded half up: for 48 values, p = 0.5 gives 23.5 and takes v[24], while p
// = 0.99 gives 46.53 and takes v[47], the largest. An empty list gives 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t k = static_cast<size_t>(std::min<double>(v.size() - 1, std::floor(p * (v.size() - 1) + 0.5)));
    return v[k];
}

// Each callee answers 0 at once, so the driver's measured time holds the driver's own work and not
// that of its callees.
class QuietCallees : public HourlyCallees {
public:
    int UsePeakASData(TQData&, bool) override { return 0; }
    int CalcASRequirement(TQData&) override { return 0; }
    int ConstructCommitmentOrder(TQData&) override { return 0; }
    int InitializeCommitStatus(TQData&) override { return 0; }
    int ApplyConditionalConstraints(TQData&) override { return 0; }
    int WriteCommitmentRecord(TQData&) override { return 0; }
    int CalcIslandNetExport(TQData&) override { return 0; }
    int CalcDeliveryFactor(TQData&) override { return 0; }
    int RebuildDerivedRows(TQData&) override { return 0; }
};

// The two vectors run in step with net.m_units. unitBus holds zero-based bus indexes, not BusIDs,
// and unitArea the zero-based area of that bus.
struct Case {
    NetworkData net;
    std::vector<int> unitBus;
    std::vector<int> unitArea;
};

// Builds the network from a fixed seed. Adding, dropping or moving a draw shifts all later ones
// and so gives a different case. Buses must come before branches, because addBranch writes into
// both end buses, and the preparing calls at the end take the filled network.
void BuildNetwork(Case& c, const std::string& folder) {
    std::mt19937 rng(2024);
    NetworkData& net = c.net;
    for (int k = 0; k < kAreas; ++k) {
        NetworkRegion region;
        region.Name = "R" + std::to_string(k);
        net.m_regions.push_back(region);
        NetworkLoadArea area;
        area.LoadAreaID = k + 1;
        area.Name = "A" + std::to_string(k);
        area.m_region = k;
        net.m_loadAreas.push_back(area);
    }
    for (int id = 1; id <= kBuses; ++id) {
        NetworkBus bus;
        bus.BusID = id;
        bus.Type = id == 1 ? 3 : 1;
        // Areas are dealt round robin: bus 1 and bus 101 both land in area 0. The bus loads
        // further down repeat this formula and must stay in step with it.
        bus.m_loadArea = (id - 1) % kAreas;
        net.m_busKey[id] = id - 1;
        net.m_buses.push_back(bus);
    }
    net.m_swingBus = 0;
    // Takes BusIDs, which start at 1, and stores id - 1 as the index. The branch's own index is
    // the list size before the push, and both end buses record it. The running number in CKT keeps
    // the name keys of parallel branches apart.
    auto addBranch = [&](int from, int to) {
        Branch br;
        br.BranchID = static_cast<int>(net.m_branches.size()) + 1;
        br.FromBus = from;
        br.ToBus = to;
        br.CKT = std::to_string(br.BranchID);
        br.m_nameKey = std::to_string(from) + "_" + std::to_string(to) + "_" + br.CKT;
        br.m_fromBusIndex = from - 1;
        br.m_toBusIndex = to - 1;
        // Gives 0.01 to 0.2098, so no branch has a reactance of zero.
        br.SetReactance(0.01f + static_cast<float>(rng() % 1000) / 5000.0f);
        br.RateA = br.RateB = br.RateC = 100;
        const int index = static_cast<int>(net.m_branches.size());
        net.m_buses[static_cast<size_t>(from - 1)].m_branches.push_back(index);
        net.m_buses[static_cast<size_t>(to - 1)].m_branches.push_back(index);
        net.m_branches.push_back(br);
    };
    // A spanning tree of nearby buses, then meshing branches.
    for (int id = 2; id <= kBuses; ++id) addBranch(std::max(1, id - 1 - static_cast<int>(rng() % 20)), id);
    // The tree has used 9,999 branches, so this adds 3,001 more. The loop counts branches and not
    // draws, because a draw with both ends on the same bus is dropped; parallel branches are
    // allowed.
    while (static_cast<int>(net.m_branches.size()) < kBranches) {
        const int a = 1 + static_cast<int>(rng() % kBuses);
        const int b = std::clamp(a + static_cast<int>(rng() % 200) - 100, 1, kBuses);
        if (a != b) addBranch(a, b);
    }
    // One shuffled order serves twice: its first kMonitored entries become the monitored branches,
    // and the interfaces below take their members from the same front part.
    std::vector<int> order(kBranches);
    for (int i = 0; i < kBranches; ++i) order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);
    for (int i = 0; i < kMonitored; ++i) {
        Branch& br = net.m_branches[static_cast<size_t>(order[static_cast<size_t>(i)])];
        br.m_monitored = br.m_recorded = 1;
    }
    for (int k = 0; k < kInterfaces; ++k) {
        NetworkInterface itf;
        itf.ID = k + 1;
        itf.Name = "I" + std::to_string(k);
        for (int m = 0; m < 5; ++m) {
            InterfaceMember member;
            // Interface k takes positions 5k to 5k + 4, so the last one ends at 999. All members
            // are therefore monitored, and no branch is in two interfaces; the modulo would begin
            // to wrap only above 400 interfaces.
            member.m_branchIndex = order[static_cast<size_t>((k * 5 + m) % kMonitored)];
            itf.m_members.push_back(member);
        }
        itf.MaxLimit = 5;
        net.m_interfaces.push_back(itf);
    }
    // Holds the BusIDs 2 to 10,000, leaving out the swing bus. Taking the first kUnits after the
    // shuffle puts each unit on a bus of its own.
    std::vector<int> buses(kBuses - 1);
    for (int i = 0; i < kBuses - 1; ++i) buses[static_cast<size_t>(i)] = i + 2;
    std::shuffle(buses.begin(), buses.end(), rng);
    for (int u = 0; u < kUnits; ++u) {
        NetworkUnit unit;
        unit.m_busIndex = buses[static_cast<size_t>(u)] - 1;
        unit.MaxCap = 100;
        net.m_units.push_back(unit);
        c.unitBus.push_back(unit.m_busIndex);
        c.unitArea.push_back(net.m_buses[static_cast<size_t>(unit.m_busIndex)].m_loadArea);
    }
    // Every third bus from 2 to 9,998 gets a load, 3,333 in all, of 10 to 16 MW.
    for (int id = 2; id <= kBuses; id += 3) {
        NetworkBusLoad load;
        load.BusID = id;
        load.m_busIndex = id - 1;
        load.m_loadArea = (id - 1) % kAreas;
        load.MW = 10.0f + static_cast<float>(id % 7);
        // The position is read before the push, so it is the index the load is about to get.
        net.m_buses[static_cast<size_t>(id - 1)].m_busLoad = static_cast<int>(net.m_busLoads.size());
        net.m_busLoads.push_back(load);
    }
    net.m_params.m_caseFolder = folder;
    net.m_params.m_flag1001 = 1;
    net.m_params.m_threadCount = kThreads;
    net.m_sysTopo.Initialize(net);
    PrepareMonitoredElements(net, false, false);
    PrepareInjectionBuses(net, false);
}

void BuildDriverCase(TQData& data) {
    std::mt19937 rng(7);
    data.TQControl.m_startDate = CalendarDate(2024, 1, 1);
    data.TQControl.m_baseMVA = 100;
    data.TQControl.m_commitAll = true;
    for (int u = 0; u < kUnits; ++u) {
        ThermalUnit unit;
        unit.GeneratorKey = u + 1;
        unit.NumBlock = 3;
        unit.IOCurveCap = {40, 30, 30, 0, 0, 0, 0};
        unit.IOCurveInput = {400, 9, 10, 0, 0, 0, 0};
        unit.TotalCap = 100;
        unit.FuelPrice = {2.5f, 0, 2.5f};
        unit.MinimumDownTime = 4;
        unit.CoolingTimeConstant = 5;
        unit.ColdStartFuel = 300;
        unit.FixedStartupCost = 100;
        // Gives 0 to -29. The cast comes before the minus because rng() is unsigned and negating
        // it directly would wrap.
        unit.HoursInState = -static_cast<int>(rng() % 30);
        unit.RampUpRate = 2;
        unit.RampDownRate = 2;
        // 400 of the units get a series with one item a day. Days are added in rising order, which
        // keeps the items sorted by date.
        if (u % 10 == 0) {
            unit.HasTemporalData = true;
            for (int day = 1; day <= kDays; ++day) {
                TemporalDataItem item;
                item.m_hour = 1 + static_cast<int>(rng() % 24);
                // m_hour counts from 1 and the clock time from 0, so hour 1 is stored as 00:00 and
                // hour 24 as 23:00 of the same day.
                item.m_date = OleDateTime(2024, 1, day, item.m_hour - 1);
                item.m_value = 0.6 + static_cast<double>(rng() % 40) / 100.0;
                unit.m_series[0].push_back(item);
            }
        }
        data.TGenV.push_back(unit);
    }
    data.m_thermalCount = kUnits;
    data.m_dispatchRecords.m_thermal.resize(kUnits);
}

// ---- The dispatch-shaped LP ----

std::string N(char p, int a) { return p + std::to_string(a); }
// The underscore keeps names unique: unit 1 block 12 and unit 11 block 2 would otherwise both read
// G112.
std::string N(const char* p, int a, int b) { return p + std::to_string(a) + "_" + std::to_string(b); }

// Writes the LP as named items, in units of 100 MW. Block columns G add up to the unit's P, each
// area's P less its export X meets the load, and each flow row limits the units' shifted flow. It
// keeps references to the case and the table, so both must outlive it, and the table must already
// have its threshold applied.
struct Dispatch {
    const Case& c;
    const GSFMatrix& gsf;
    std::vector<double> areaLoad;
    std::vector<float> limit;
    std::mt19937 rng{5};

    Dispatch(const Case& cs, const GSFMatrix& table) : c(cs), gsf(table) {
        areaLoad.assign(kAreas, 0.0);
        for (const NetworkBusLoad& load : c.net.m_busLoads) areaLoad[static_cast<size_t>(load.m_loadArea)] += load.MW / 100.0;
        limit.assign(static_cast<size_t>(gsf.RowCount()), 1.5f);
    }
    // A daily sine between 0.6 and 1.0 of the area's load: 0.8 at hour 0, 1.0 at hour 6 and 0.6 at
    // hour 18.
    double Load(int area, int hour) const {
        return areaLoad[static_cast<size_t>(area)] * (0.8 + 0.2 * std::sin(hour * 3.14159 / 12.0));
    }
    // Goes from unit to bus to table column. The result can be negative, meaning no column, so it
    // must be checked before it indexes a row.
    int UnitColumn(int u) const { return c.net.m_buses[static_cast<size_t>(c.unitBus[static_cast<size_t>(u)])].m_injectionColumn; }
    // Sums the flow that the area loads put on row r, leaving out areas without a column.
    double RowLoadTerm(int r, int hour) const {
        double s = 0;
        for (int k = 0; k < kAreas; ++k) {
            const int col = c.net.m_loadAreas[static_cast<size_t>(k)].m_column;
            if (col >= 0) s += gsf[r][static_cast<size_t>(col)] * Load(k, hour);
        }
        return s;
    }
    // The row holds only the units' flow, so the loads' part moves to the bounds. With a limit of
    // 1.5 and a load term of 0.2, the units' flow may run from -1.3 to 1.7. Load changes thus
    // alter bounds only and leave the coefficients alone.
    void FlowRowBounds(XALP& lp, int r, int hour) const {
        const double t = RowLoadTerm(r, hour);
        lp.AppendItem(N('F', r), "MIN", -limit[static_cast<size_t>(r)] + t);
        lp.AppendItem(N('F', r), "MAX", limit[static_cast<size_t>(r)] + t);
    }
    void AllItems(XALP& lp, int hour) const {
        for (int u = 0; u < kUnits; ++u) {
            const std::string p = N('P', u);
            for (int b = 0; b < 3; ++b) {
                const std::string g = N("G", u, b);
                // Costs rise with the block, so a unit's cheaper blocks fill first. The dearest is
                // 20 + 49 + 10 = 79.
                lp.AppendItem("OBJ", g, 20 + (u % 50) + 5 * b);
                lp.AppendItem("MAX", g, b == 0 ? 0.4 : 0.3);
                lp.AppendItem(N('U', u), g, 1);
            }
            lp.AppendItem(N('U', u), p, -1);
            lp.AppendItem(N('Z', c.unitArea[static_cast<size_t>(u)]), p, 1);
        }
        for (int k = 0; k < kAreas; ++k) {
            lp.AppendItem(N('Z', k), N('X', k), -1);
            lp.AppendItem(N('Z', k), "FIX", Load(k, hour));
            // The export may go negative, so an area can import.
            lp.AppendItem("MIN", N('X', k), -1e30);
            lp.AppendItem("EBA", N('X', k), 1);
        }
        // Exports add up to zero over the areas, which makes total generation equal total load.
        lp.AppendItem("EBA", "FIX", 0);
        for (int r = 0; r < gsf.RowCount(); ++r) {
            const std::string row = N('F', r);
            // The row's largest factors (the table is cleaned at 0.05).
            std::vector<std::pair<float, int>> terms;
            for (int u = 0; u < kUnits; ++u) {
                const int col = UnitColumn(u);
                const float f = col >= 0 ? gsf[r][static_cast<size_t>(col)] : 0.0f;
                // The magnitude is stored negated so that a plain ascending sort puts the largest
                // first, with ties going to the lower unit number. Factors 0.3, -0.5 and 0.1 sort
                // as -0.5, -0.3, -0.1. The sign is lost here, so the coefficient is read from the
                // table again below.
                if (f != 0.0f) terms.emplace_back(-std::fabs(f), u);
            }
            std::sort(terms.begin(), terms.end());
            if (g_termsPerRow > 0 && terms.size() > g_termsPerRow) terms.resize(g_termsPerRow);
            for (const auto& [magnitude, u] : terms) {
                lp.AppendItem(row, N('P', u), gsf[r][static_cast<size_t>(UnitColumn(u))]);
            }
            // The two slacks let the row be exceeded in either direction, so flow limits alone
            // cannot make the LP infeasible. At 1000 they cost far more than the dearest block at
            // 79.
            lp.AppendItem(row, N("SP", r, 0), 1);
            lp.AppendItem(row, N("SN", r, 0), -1);
            lp.AppendItem("OBJ", N("SP", r, 0), 1000);
            lp.AppendItem("OBJ", N("SN", r, 0), 1000);
            FlowRowBounds(lp, r, hour);
        }
    }
    // Sends only bounds and right-hand sides, never coefficients, so the matrix of the previous
    // solve stands. Last hour's derated units get their 0.3 back before the new ones are cut; in
    // the other order a unit on both lists would end with its full block. The list is kept by the
    // caller from hour to hour.
    void HourItems(XALP& lp, int hour, std::vector<int>& derated) const {
        for (int k = 0; k < kAreas; ++k) lp.AppendItem(N('Z', k), "FIX", Load(k, hour));
        for (int r = 0; r < gsf.RowCount(); ++r) FlowRowBounds(lp, r, hour);
        for (int u : derated) lp.AppendItem("MAX", N("G", u, 2), 0.3);
        derated.clear();
        // Picks 200 units. The step 104729 is 729 modulo 4,000 and shares no factor with it, so no
        // unit comes twice within an hour. Hour 1 starts with units 3919 and 648.
        for (int i = 0; i < kUnits / 20; ++i) derated.push_back(static_cast<int>((hour * 7919 + i * 104729) % kUnits));
        for (int u : derated) lp.AppendItem("MAX", N("G", u, 2), 0.0);
    }
};

bool StartLP(XALP& lp) {
    // With 60 terms a row, AllItems appends at most 44,000 items for the units, 401 for the areas
    // and 145,200 for 2,200 flow rows: 189,601 in one batch, which stays below this number.
    lp.MaxNumItemToAdd = 200000;
    lp.AllocateColNameList();
    lp.AllocateRowNameList();
    lp.AllocateCoeffList();
    if (XAINIT(lp, 2000000) != 0) return false;
    const XACommand settings[] = {XACommand::Visible(false), XACommand::MaxCpu(1), XACommand::Mute(true),
                                  XACommand::Eliminate(false), XACommand::Scale(false), XACommand::IterationLimit(200000)};
    for (const auto& s : settings) {
        if (XACLP(lp, s) != 0) return false;
    }
    return true;
}

// Hands the collected items over and sets the count back to 0 even on failure, so the next batch
// starts from the front. It must run between appending items and Solve, or the solve would not see
// them.
bool Flush(XALP& lp) {
    const bool ok = XARCCM(lp, lp.NumItems) == 0;
    lp.NumItems = 0;
    return ok;
}

// Times the solver call alone, not the loading of items. A return code of 0 is not enough: the
// model status must also be optimal. ms is set on failure too.
bool Solve(XALP& lp, double& ms) {
    short model = 0, solution = 0;
    const auto t0 = Clock::now();
    const short rc = XASOLV(lp, &model, &solution);
    ms = Ms(t0);
    if (rc != 0 || model != kXAModelOptimal) {
        std::printf("LP solve failed: %d %d %d %s\n", rc, model, solution, XALastMessage(lp).c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_termsPerRow = static_cast<size_t>(std::atoi(argv[1]));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tq_hourly_bench";
    // The folder has to exist before the log file in it can be opened.
    std::filesystem::create_directories(folder);
    OpenLogFile((folder / "Tarvolen_Log.txt").string());
    std::ostringstream console;  // the engine's console lines stay out of the figures
    SetLogConsole(&console);

    // ---- Network: start-up build, changed hours, full rebuilds ----
    Case c;
    BuildNetwork(c, folder.string() + "/");
    auto t0 = Clock::now();
    if (BuildGSF(c.net, 0) != 0) {
        std::printf("start-up build failed\n");
        return 1;
    }
    const double startUpMs = Ms(t0);
    // Unbuffered, so each figure shows as soon as its part ends, even if a later part stops the
    // run.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("table: %d rows x %d columns; start-up build %.0f ms (%d threads)\n", c.net.m_gsf.RowCount(),
                c.net.m_layout.m_totalColumns, startUpMs, kThreads);
    // Set aside before the outages below replace the table in c.net; the LP part starts from this
    // one.
    const GSFMatrix startUpTable = c.net.m_gsf;
    NetworkOfHour tables;
    t0 = Clock::now();
    tables.Capture(c.net);
    const double captureMs = Ms(t0);
    t0 = Clock::now();
    const std::size_t cleanedFactors = tables.CleanedFactors();  // else sought at the first update
    std::printf("capture (start-up factorisation, area patterns): %.0f ms; cleaned factors sought: %.0f ms\n", captureMs,
                Ms(t0));
    const double tableMB = static_cast<double>(c.net.m_gsf.RowCount()) * c.net.m_layout.m_totalColumns * sizeof(float) / 1e6;
    std::printf("  kept for the refresh: %.1f MB (one table %.1f MB, shared with the table captured; cleaned factors kept %zu)\n",
                static_cast<double>(tables.KeptBytes()) / 1e6, tableMB, cleanedFactors);
    std::mt19937 rng(31);
    std::vector<double> changedMs, topologyMs, outMs, backMs;
    for (int day = 0; day < kDays; ++day) {
        // The draw covers tree branches as well as meshing ones, so an outage may cut buses off
        // from the rest.
        Branch& br = c.net.m_branches[static_cast<size_t>(rng() % kBranches)];
        // Each day gives two changed hours, branch out and branch back, 60 in all. Going back last
        // leaves the network whole before the next day's draw.
        for (bool out : {true, false}) {
            br.m_availableThisHour = out ? 0 : 1;
            br.X = out ? 1e9f : br.m_savedReactance;
            t0 = Clock::now();
            c.net.m_sysTopo.buildTopo();
            topologyMs.push_back(Ms(t0));
            // A second clock splits the table's time from the topology's, while t0 runs on to
            // cover both for changedMs.
            const auto t1 = Clock::now();
            if (tables.Refresh(c.net, 0.05f) != 0) return 1;
            (out ? outMs : backMs).push_back(Ms(t1));
            changedMs.push_back(Ms(t0));
        }
    }
    std::printf("  kept after the changed hours (cache included): %.1f MB\n", static_cast<double>(tables.KeptBytes()) / 1e6);
    std::printf("changed hours: %zu (rank update %d, start-up table %d, cache %d, rebuild %d)\n", changedMs.size(),
                tables.Count(NetworkOfHour::Path::LowRank), tables.Count(NetworkOfHour::Path::StartUp),
                tables.Count(NetworkOfHour::Path::Cache), tables.Count(NetworkOfHour::Path::Rebuild));
    std::printf("  medians: topology %.2f ms, table with the branch out %.2f ms, table back %.2f ms\n",
                Percentile(topologyMs, 0.5), Percentile(outMs, 0.5), Percentile(backMs, 0.5));
    std::vector<double> rebuildMs;
    for (int i = 0; i < 3; ++i) {
        Branch& br = c.net.m_branches[static_cast<size_t>(rng() % kBranches)];
        br.m_availableThisHour = 0;
        br.X = 1e9f;
        t0 = Clock::now();
        c.net.m_sysTopo.buildTopo();
        if (BuildGSF(c.net, 1) != 0) return 1;
        // The same 0.05 as in Refresh, so that the rebuild and the refresh are timed for the same
        // cleaned result.
        ApplyGSFThresholdToRows(c.net.m_gsf, 0.05f);
        rebuildMs.push_back(Ms(t0));
        // Restores the branch data only. The table in c.net still belongs to the outage just
        // built.
        br.m_availableThisHour = 1;
        br.X = br.m_savedReactance;
    }

    // ---- Driver: 30 days of unchanged hours ----
    TQData data;
    BuildDriverCase(data);
    data.SetPoolWorkerCount(kThreads);
    QuietCallees callees;
    TQHourlyUpdater updater;
    std::vector<double> driverMs;
    for (int day = 1; day <= kDays; ++day) {
        const CalendarDate date(2024, 1, day);
        for (int hour = 1; hour <= 24; ++hour) {
            data.m_year = 2024;
            data.m_month = 1;
            data.m_day = day;
            data.m_hour = hour;
            // The driver gets a copy of the hour, so the loop counter is out of its reach.
            int h = hour;
            t0 = Clock::now();
            if (updater.update(data, callees, date, h) != 0) return 1;
            updater.handOff(data, callees);
            driverMs.push_back(Ms(t0));
        }
    }

    std::printf("driver hours: %zu, median %.2f ms\n", driverMs.size(), Percentile(driverMs, 0.5));

    // ---- LP: warm re-solves after each hour's changes ----
    GSFMatrix table = startUpTable;
    // Factors cleaned to zero are skipped by AllItems, which keeps the flow rows sparse. This must
    // come before the first items are written.
    ApplyGSFThresholdToRows(table, 0.05f);
    Dispatch lpCase(c, table);
    XALP lp;
    if (!StartLP(lp)) return 1;
    XARCCI(lp, 0, 20000, 30000, 4000000);
    lp.NumItems = lp.TotNumItems = 0;
    lpCase.AllItems(lp, 0);
    if (!Flush(lp)) return 1;
    double coldMs = 0;
    // The cold solve at hour 0 is timed apart; the hourly re-solves continue from the LP it
    // leaves.
    if (!Solve(lp, coldMs)) return 1;
    std::printf("LP cold solve: %.0f ms\n", coldMs);
    const XAModelSize size = XAGetModelSize(lp);
    std::vector<int> derated;
    std::vector<double> resolveMs;
    for (int hour = 1; hour <= 48; ++hour) {
        lpCase.HourItems(lp, hour, derated);
        if (!Flush(lp)) return 1;
        double ms = 0;
        if (!Solve(lp, ms)) return 1;
        resolveMs.push_back(ms);
    }

    const double resolve = Percentile(resolveMs, 0.5);
    const double unchanged = Percentile(driverMs, 0.5);
    // Driver and network were timed in separate loops, so a changed hour is the sum of two medians
    // and not the median of measured sums. Its p99 below likewise adds the network's p99 to the
    // driver's median.
    const double changed = unchanged + Percentile(changedMs, 0.5);
    const double rebuild = Percentile(rebuildMs, 0.5);
    std::printf("LP: %d rows, %d columns, %lld non-zeros; cold solve %.0f ms\n", size.rows, size.columns, size.nonZeros,
                coldMs);
    std::printf("hour without a change (driver + hand-off): median %.2f ms, p99 %.2f ms\n", unchanged,
                Percentile(driverMs, 0.99));
    std::printf("hour with a change (driver + network of the hour): median %.2f ms, p99 %.2f ms\n", changed,
                unchanged + Percentile(changedMs, 0.99));
    std::printf("  network of the hour alone: median %.2f ms, p99 %.2f ms\n", Percentile(changedMs, 0.5),
                Percentile(changedMs, 0.99));
    std::printf("full rebuild of the table: median %.0f ms\n", rebuild);
    std::printf("warm LP re-solve: median %.2f ms, p99 %.2f ms\n", resolve, Percentile(resolveMs, 0.99));
    // The targets are printed for the reader only; missing one does not alter the exit code.
    std::printf("unchanged hour / re-solve = %.3f (target <= 0.1); changed hour / re-solve = %.2f (target <= 1); "
                "rebuild / changed hour = %.1f (target >= 10)\n",
                unchanged / resolve, changed / resolve, rebuild / changed);
    // The log lets go of the local stream before main ends, and its file is closed before the
    // folder is removed.
    SetLogConsole(nullptr);
    CloseLogFile();
    std::filesystem::remove_all(folder);
    return 0;
}
