// Hours of the dispatch step, first on the real ACTIVSg2000 grid through the
// engine program, then on a synthetic grid of its size in process.
//
// ACTIVSg2000 (when case_ACTIVSg2000.m and scenarios_ACTIVSg2000.m are in
// the shared data's matpower folder): the 8,784 hours of 2016 built by
// bench/run/build_activsg2000.py (area loads from the scenarios file, every
// branch monitored, LP commitment) and run by Tarvolen with its floor timing
// on (TQ_LP_FLOOR); the figures come from its log. Then one July week run
// twice, with one and with ten workers per pool (TQ_POOL_WORKERS), and every
// result file of the two compared byte for byte. A year that fails or runs
// past five minutes with LP commitment is reported with its reason and run
// again with the case's own commitment (every unit committed).
//
// Synthetic (2,000 buses, a branch per bus on a meshed tree, every branch
// monitored, 540 thermal units of three blocks, a load on every bus that
// follows a daily shape): commitment by LP, then the dispatch with the
// security loop, shadow prices and LMPs, hour after hour on the kept models.
//
// Prints for each: mean hour time and mean floor (per pass, a re-solve of
// its final LP from the previous hour's final basis of its kind, on a copy,
// timing the solve alone) and their ratio, solves per hour, violation rows
// per day, time in flows and in prices, and whether a week with one worker
// per pool gives the same results as a week with ten; the synthetic part
// also all LP solve time and the runs with reserves, device rows, ancillary
// services and storage.
//
//   dispatch_hour_bench [hours] [buses]     (synthetic; defaults 168 and 2000)
//
// TQ_BENCH_SYNTHETIC_ONLY=1 leaves out the ACTIVSg2000 part;
// TQ_BENCH_MAIN_ONLY=1 runs only the plain synthetic run, for profiling it
// alone. With TQ_BENCH_DUMP=<file> set, every synthetic run's compared
// values (flows, LMPs, reserve and service figures, hour by hour) are
// written to <file> as raw float32, run after run, so two builds can be
// compared bit for bit (cmp).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BenchProgram.h"

#include "common/CalendarDate.h"
#include "engine/core/LimitViolation.h"
#include "engine/core/TQData.h"
#include "engine/core/WorkerPool.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/ReserveSteps.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"
#include "engine/lp/XASolverContext.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---- ACTIVSg2000 through the engine program ----

constexpr double kYearTimeLimitSeconds = 300.0;

struct ActivCase {
    std::string dataFolder;  // the matpower folder of the shared data
    std::string work;        // this bench's temporary folder, made afresh and removed at the end
    ActivCase(std::string data, std::string folder) : dataFolder(std::move(data)), work(std::move(folder)) {
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
    }
    ~ActivCase() { std::filesystem::remove_all(work); }
    ActivCase(const ActivCase&) = delete;
    ActivCase& operator=(const ActivCase&) = delete;
};

// The number after a table's name in the builder's "Rows per table" list (-1 when absent).
long TableRows(const std::string& buildOutput, const std::string& table) {
    std::istringstream lines(buildOutput);
    for (std::string line; std::getline(lines, line);) {
        char name[64] = {0};
        long rows = 0;
        if (std::sscanf(line.c_str(), " %63s %ld", name, &rows) == 2 && table == name) return rows;
    }
    return -1;
}

// Builds the case into <work>/<name>/ with the builder's `options`; the
// builder's output, or empty (after printing why) when the build failed.
std::string BuildActivCase(const ActivCase& c, const std::string& name, const std::vector<std::string>& options) {
    std::vector<std::string> args = {TQ_PYTHON3_PATH, std::string(TQ_REPO_DIR) + "/bench/run/build_activsg2000.py",
                                     c.work + "/" + name + "/", "--data", c.dataFolder, "--tqschema", TQSCHEMA_PATH};
    args.insert(args.end(), options.begin(), options.end());
    const std::string output = c.work + "/build-" + name + ".txt";
    if (RunBenchProgram(args, c.work, output).exitCode != 0) {
        std::printf("   case build failed:\n%s\n", ReadBenchFile(output).c_str());
        return std::string();
    }
    return ReadBenchFile(output);
}

struct EngineRun {
    BenchRunOutcome outcome;
    EngineLogFigures log;
};

EngineRun RunEngine(const std::string& caseFolder, const std::vector<std::string>& environment,
                    double timeLimitSeconds = 0.0) {
    EngineRun run;
    run.outcome = RunBenchProgram({TARVOLEN_PATH, caseFolder + "TQ Case Template.mdb"}, caseFolder,
                                  caseFolder + "console.txt", environment, timeLimitSeconds);
    run.log = ReadEngineLog(ReadBenchFile(caseFolder + "Tarvolen_Log.txt"));
    return run;
}

// Why a run does not count: empty when it ran to the end.
std::string RunFault(const EngineRun& run) {
    if (run.outcome.timedOut) {
        return "stopped after " + std::to_string(int(kYearTimeLimitSeconds)) + " s, after " +
               std::to_string(run.log.hours) + " hours";
    }
    if (run.outcome.exitCode != 0) {
        return "exit code " + std::to_string(run.outcome.exitCode) + " after " + std::to_string(run.log.hours) +
               " hours" + (run.log.firstError.empty() ? std::string() : ": " + run.log.firstError);
    }
    if (run.log.hours < 2 || !run.log.haveSolves || !run.log.haveSteps) return "the log lacks the run's figures";
    return std::string();
}

// The files a run wrote into its folder (all but those of `before`), the
// log and the progress file apart: their timings differ from run to run.
std::set<std::string> WrittenFiles(const std::string& folder, const std::set<std::string>& before) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || before.count(name) != 0) continue;
        if (name == "Tarvolen_Log.txt" || name == "TQStatus.txt" || name == "console.txt") continue;
        names.insert(name);
    }
    return names;
}

std::set<std::string> FolderFiles(const std::string& folder) { return WrittenFiles(folder, {}); }

// One week run with one and with ten workers per pool, from one built case
// in the same folder (the echo of the settings names it): prints whether
// every file the runs wrote agrees byte for byte; true when they do.
bool CompareWorkerWeeks(const ActivCase& c, bool lpCommitment) {
    const char* start = "7/1/2016";
    const char* end = "7/7/2016";
    std::vector<std::string> options = {"--start", start, "--end", end};
    if (lpCommitment) options.push_back("--lp-commitment");
    if (BuildActivCase(c, "week", options).empty()) return false;
    const std::string ten = c.work + "/week/", one = c.work + "/week-1/", input = c.work + "/week-input/";
    namespace fs = std::filesystem;
    fs::copy(ten, input, fs::copy_options::recursive);
    const std::set<std::string> inputs = FolderFiles(ten);
    const EngineRun runOne = RunEngine(ten, {"TQ_POOL_WORKERS=1", "TQ_LP_FLOOR=0", "TQ_PASS_FIGURES=1"});
    fs::rename(ten, one);
    fs::copy(input, ten, fs::copy_options::recursive);
    const EngineRun runTen = RunEngine(ten, {"TQ_POOL_WORKERS=10", "TQ_LP_FLOOR=0", "TQ_PASS_FIGURES=1"});
    for (const EngineRun* run : {&runOne, &runTen}) {
        const std::string fault = RunFault(*run);
        if (!fault.empty()) {
            std::printf("   1 and 10 workers  the week (%s to %s) failed: %s\n", start, end, fault.c_str());
            return false;
        }
    }
    const std::set<std::string> filesOne = WrittenFiles(one, inputs), filesTen = WrittenFiles(ten, inputs);
    std::vector<std::string> differing;
    for (const std::string& name : filesOne) {
        if (filesTen.count(name) == 0 || ReadBenchFile(one + name) != ReadBenchFile(ten + name)) differing.push_back(name);
    }
    for (const std::string& name : filesTen) {
        if (filesOne.count(name) == 0) differing.push_back(name);
    }
    if (differing.empty() && !filesOne.empty()) {
        std::printf("   1 and 10 workers  agree byte for byte (%zu result files of a week, %s to %s, %d hours)\n",
                    filesOne.size(), start, end, runOne.log.hours);
        return true;
    }
    std::printf("   1 and 10 workers  DIFFER (%s to %s):", start, end);
    for (const std::string& name : differing) std::printf(" %s", name.c_str());
    std::printf("%s\n", filesOne.empty() ? " (no result files)" : "");
    return false;
}

// The ACTIVSg2000 section; false when it could not give its figures or the
// two weeks differ. An absent data set is said and is no failure.
bool BenchActivsg2000(const std::string& dataFolder) {
    std::printf("== ACTIVSg2000, 2016 (8,784 hours, LP commitment)\n");
    if (!std::filesystem::exists(dataFolder + "/case_ACTIVSg2000.m") ||
        !std::filesystem::exists(dataFolder + "/scenarios_ACTIVSg2000.m")) {
        std::printf("   skipped: no case_ACTIVSg2000.m and scenarios_ACTIVSg2000.m in %s; the synthetic grid follows\n",
                    dataFolder.c_str());
        return true;
    }
    const ActivCase c(dataFolder,
                      (std::filesystem::temp_directory_path() / ("tq-dispatch-bench-" + std::to_string(getpid()))).string());
    bool lpCommitment = true;
    std::string built = BuildActivCase(c, "year", {"--lp-commitment"});
    if (built.empty()) return false;
    EngineRun year = RunEngine(c.work + "/year/", {"TQ_LP_FLOOR=1", "TQ_PASS_FIGURES=1"}, kYearTimeLimitSeconds);
    if (const std::string fault = RunFault(year); !fault.empty()) {
        std::printf("   LP commitment     failed: %s\n", fault.c_str());
        std::printf("   falling back to the case's own commitment (every unit committed)\n");
        lpCommitment = false;
        std::filesystem::remove_all(c.work + "/year");
        built = BuildActivCase(c, "year", {});
        if (built.empty()) return false;
        year = RunEngine(c.work + "/year/", {"TQ_LP_FLOOR=1", "TQ_PASS_FIGURES=1"}, kYearTimeLimitSeconds);
        if (const std::string again = RunFault(year); !again.empty()) {
            std::printf("   the year failed again: %s\n", again.c_str());
            return false;
        }
    }
    const EngineLogFigures& log = year.log;
    const double hours = log.hours;
    const double days = hours / 24.0;
    const double meanHour = (log.hourMilliseconds - log.firstHourMilliseconds) / (hours - 1.0);
    std::printf("   case              %ld buses, %ld branches (all monitored), %ld thermal units\n",
                TableRows(built, "Bus"), TableRows(built, "Branch"), TableRows(built, "Generator"));
    std::printf("   commitment        %s\n", lpCommitment ? "LP commitment pass every hour" : "every unit committed");
    std::printf("   simulated hours   %d, in %.1f s (peak memory %.0f MB)\n", log.hours, year.outcome.seconds,
                year.outcome.peakKilobytes / 1024.0);
    std::printf("   mean hour time    %.3f ms (hours 2 to %d; the floor's re-solves left out)\n", meanHour, log.hours);
    if (log.floorHours > 0 && log.floorMean > 0.0) {
        std::printf("   mean floor        %.3f ms (per pass: its final LP re-solved on a copy from the previous hour's "
                    "final basis of its kind, the solve alone; %lld hours)\n",
                    log.floorMean, log.floorHours);
        std::printf("   hour / floor      %.2f (target 2 or less)\n", meanHour / log.floorMean);
    } else {
        std::printf("   mean floor        n/a (the engine logged no floor)\n");
    }
    std::printf("   solves per hour   %.2f (%lld cold, %lld warm; warm mean %.3f ms)\n",
                double(log.coldSolves + log.warmSolves) / hours, log.coldSolves, log.warmSolves, log.warmMean);
    // Every solve of the run at its kind's mean, spread over the hours.
    const double solveMilliseconds =
        (double(log.coldSolves) * log.coldMean + double(log.warmSolves) * log.warmMean) / hours;
    std::printf("   all LP solves     %.3f ms per hour (hour / all LP solves %.2f)\n", solveMilliseconds,
                meanHour / std::max(1e-12, solveMilliseconds));
    std::printf("   rows per day      %.1f (%lld violation rows)\n", double(log.violationRows) / days, log.violationRows);
    std::printf("   flows             %.3f ms per hour\n", 1000.0 * log.flowSeconds / hours);
    std::printf("   prices            %.3f ms per hour\n", 1000.0 * log.priceSeconds / hours);
    std::printf("   rest of the hour  %.3f ms (mean hour less all LP solves, flows and prices)\n",
                meanHour - solveMilliseconds - 1000.0 * (log.flowSeconds + log.priceSeconds) / hours);
    return CompareWorkerWeeks(c, lpCommitment);
}

// ---- The synthetic grid, in process ----

// The neighbouring steps of the hour: done (reserves, updates, accumulation).
class DoneHooks : public DispatchHooks {
public:
    int MakeupSpinReserve(TQData&) override { return 0; }
    int MakeupNonSpinReserve(TQData&) override { return 0; }
    int MakeupUnitReserveLimits(TQData&) override { return 0; }
    int EstimateTransferAfterUC(TQData&) override { return 0; }
    int AcctCapForReserveAndReport(TQData&) override { return 0; }
    int GetUnservedReserve(TQData&) override { return 0; }
    int CalcReserveMargin(TQData&) override { return 0; }
    int UpdateHourlyResource(TQData&) override { return 0; }
};

// The same hour with the commitment reserve model bound.
class ReserveHooks : public CommitmentReserveHooks {
public:
    int CalcReserveMargin(TQData&) override { return 0; }
    int UpdateHourlyResource(TQData&) override { return 0; }
};

// Ten load areas in two regions, every area and region enforcing spin and
// total reserve (5 % and 8 % of its load); every unit offers spin and
// non-spin reserve.
constexpr int kReserveAreas = 10;

// Ten load areas in two regions (area a in region a % 2), the buses in
// consecutive blocks, each unit in the area and region of its bus.
void AssignAreas(TQData& data) {
    data.m_loadAreaCount = kReserveAreas;
    data.LoadAreaV.resize(kReserveAreas);
    data.m_regionCount = 2;
    data.RegionV.resize(2);
    for (int a = 0; a < kReserveAreas; ++a) data.LoadAreaV[std::size_t(a)].m_regionPosition = a % 2;
    const int n = int(data.BusV.size());
    for (int b = 0; b < n; ++b) data.BusV[std::size_t(b)].m_loadArea = b * kReserveAreas / n;
    for (ThermalUnit& u : data.TGenV) {
        u.LoadAreaIndex = (u.BusID - 1) * kReserveAreas / n;
        u.RegionIndex = u.LoadAreaIndex % 2;
    }
    SizeDispatchRecords(data);
}

void AddReserveZones(TQData& data, const std::vector<float>& baseLoad) {
    AssignAreas(data);
    data.m_loadAreaCount = kReserveAreas;
    data.LoadAreaV.resize(kReserveAreas);
    data.m_regionCount = 2;
    data.RegionV.resize(2);
    for (int a = 0; a < kReserveAreas; ++a) {
        LoadArea& area = data.LoadAreaV[std::size_t(a)];
        area.m_loadAreaName = "A" + std::to_string(a);
        area.m_regionPosition = a % 2;
        area.m_enforceReserve = true;
        Region& r = data.RegionV[std::size_t(a % 2)];
        r.m_areaPositions.push_back(a);
        r.m_areaCount = int(r.m_areaPositions.size());
        r.m_enforceReserve = true;
    }
    const int n = int(data.BusV.size());
    DispatchRecords& dr = data.m_dispatchRecords;
    for (int i = 0; i < data.m_thermalCount; ++i) {
        ThermalUnit& u = data.TGenV[std::size_t(i)];
        dr.m_loadAreas[std::size_t(u.LoadAreaIndex)].m_plants.m_thermalPlants.Append(i);
        dr.m_regions[std::size_t(u.RegionIndex)].m_plants.m_thermalPlants.Append(i);
        ThermalDispatch& t = dr.m_thermal[std::size_t(i)];
        t.m_reserveType = 3;
        t.m_rampSpinCapability = 0.15f * t.m_availableCapacity;
        t.m_offlineCapability = 0.1f * t.m_availableCapacity;
        t.m_spinCapability = t.m_rampSpinCapability;
    }
    std::vector<double> load(kReserveAreas, 0.0);
    for (int b = 0; b < n; ++b) load[std::size_t(b * kReserveAreas / n)] += baseLoad[std::size_t(b)] * 100.0;
    for (int a = 0; a < kReserveAreas; ++a) {
        LoadArea& area = data.LoadAreaV[std::size_t(a)];
        area.m_spinObligation = float(0.05 * load[std::size_t(a)]);
        area.m_nonSpinObligation = float(0.03 * load[std::size_t(a)]);
    }
}

// The ancillary-service schedule in place of the commitment reserve: the
// same ten areas in two regions, every area enforcing regulation up (2 %),
// spin (5 %) and non-spin (3 %) of its base load; every unit offers each of
// the three (15 % of its capacity, at prices around its energy price) and
// ramps a quarter of its capacity per hour.
int AddAncillaryServices(TQData& data, const std::vector<float>& baseLoad) {
    AddReserveZones(data, baseLoad);
    TQControl& c = data.TQControl;
    c.m_caseFolder = (std::filesystem::temp_directory_path() / "").string();
    c.m_asTypeCount = 3;
    const int types[3] = {2, 3, 4};
    const float share[3] = {0.02f, 0.05f, 0.03f};
    for (int p = 0; p < 3; ++p) {
        c.m_asTypes[p] = types[p];
        c.m_asPenalties[p] = 1000.0f;
    }
    c.m_asEnabled = true;
    data.m_asUpRequired = true;
    const std::size_t zones = data.LoadAreaV.size() + data.RegionV.size() + 1 + data.CombinedAreaRegionV.size();
    data.m_asZones.assign(zones, std::vector<ASZoneService>(3));
    data.m_asZonesPeak = data.m_asZonesOffPeak = data.m_asZones;
    std::vector<double> load(kReserveAreas, 0.0);
    const int n = int(data.BusV.size());
    for (int b = 0; b < n; ++b) load[std::size_t(b * kReserveAreas / n)] += baseLoad[std::size_t(b)] * 100.0;
    for (int a = 0; a < kReserveAreas; ++a) {
        LoadArea& area = data.LoadAreaV[std::size_t(a)];
        area.m_enforceReserve = false;
        area.m_ifApplyUC = area.m_ifApplyED = true;
        ASAreaSettings& s = data.LoadAreaV[std::size_t(a)];
        for (int p = 0; p < 3; ++p) {
            s.m_asEnforce[types[p]] = true;
            s.m_asMWReserve[types[p]] = float(share[p] * load[std::size_t(a)]);
        }
    }
    for (Region& r : data.RegionV) r.m_enforceReserve = false;
    data.m_asResources.assign(data.TGenV.size(), ASResource{std::vector<ASOffer>(3)});
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        const ThermalDispatch& t = data.m_dispatchRecords.m_thermal[i];
        data.TGenV[i].RampUpRate = data.TGenV[i].RampDownRate = 0.25f * t.m_availableCapacity;
        for (int p = 0; p < 3; ++p) {
            ASOffer& o = data.m_asResources[i].m_offers[std::size_t(p)];
            o.m_amount = 0.15f * t.m_availableCapacity;
            o.m_price = 0.1f * t.m_blockPrice[1] + float(p);
        }
    }
    data.m_asResourcesPeak = data.m_asResourcesOffPeak = data.m_asResources;
    if (data.TQASSchedule.Initialize(data) != 0) return 1;
    return data.TQASSchedule.CalcASRequirement(data);
}

// Twenty pumped-storage units spread over the grid (each 0.5 % of the peak
// load), in the area and region of their bus, with their ancillary-service
// records when the schedule is on; they pump at night and generate at the
// evening peak (StorageHour).
constexpr int kStorageUnits = 20;

void AddStorage(TQData& data, const std::vector<float>& baseLoad) {
    double peak = 0.0;
    for (float l : baseLoad) peak += l;
    const int n = int(data.BusV.size());
    data.m_psUnitCount = kStorageUnits;
    data.PSGenV.resize(kStorageUnits);
    for (int j = 0; j < kStorageUnits; ++j) {
        PumpedStorageUnit& p = data.PSGenV[std::size_t(j)];
        p.GeneratorName = "PS" + std::to_string(j);
        p.InService = true;
        p.BusID = 1 + (j * n) / kStorageUnits + n / (2 * kStorageUnits);
        p.GCap = float(0.005 * peak * 100.0);
        p.PCap = 0.8f * p.GCap;
        p.ReserveContribution = 0.8f;
        const int bus = p.BusID - 1;
        p.LoadAreaIndex = data.m_loadAreaCount > 0 ? bus * data.m_loadAreaCount / n : -1;
        p.RegionIndex = p.LoadAreaIndex >= 0 && data.m_regionCount > 0 ? p.LoadAreaIndex % data.m_regionCount : -1;
    }
    SizeDispatchRecords(data);
    DispatchRecords& dr = data.m_dispatchRecords;
    for (int j = 0; j < kStorageUnits; ++j) {
        const PumpedStorageUnit& p = data.PSGenV[std::size_t(j)];
        if (p.LoadAreaIndex >= 0) dr.m_loadAreas[std::size_t(p.LoadAreaIndex)].m_plants.m_psPlants.Append(j);
        if (p.RegionIndex >= 0) dr.m_regions[std::size_t(p.RegionIndex)].m_plants.m_psPlants.Append(j);
    }
    if (data.TQControl.m_asEnabled) {
        const std::size_t services = std::size_t(data.TQControl.m_asTypeCount);
        ASOffer offer;
        offer.m_amount = 0.5f * data.PSGenV[0].GCap;
        offer.m_price = 2.0f;
        data.m_asResources.resize(data.TGenV.size() + kStorageUnits, ASResource{std::vector<ASOffer>(services, offer)});
        data.m_asResourcesPeak = data.m_asResourcesOffPeak = data.m_asResources;
    }
}

// The storage units' output of hour h (1..24): pumping at 60 % of their
// capacity in hours 1 to 6, generating at 80 % in hours 17 to 21.
void StorageHour(TQData& data, int h) {
    for (int j = 0; j < data.m_psUnitCount; ++j) {
        PumpedStorageUnit& p = data.PSGenV[std::size_t(j)];
        const float mw = h <= 6 ? -0.6f * p.GCap : (h >= 17 && h <= 21 ? 0.8f * p.GCap : 0.0f);
        p.m_output = mw / 100.0f;
        data.m_dispatchRecords.m_pumpedStorage[std::size_t(j)].m_scheduledOutput = p.m_output;
    }
}

// The device rows on the same grid: the two regions as control areas with
// a transaction between them, ramp limits on every unit, five interfaces
// with a ramp step and five nomograms on branch flows.
constexpr int kDeviceInterfaces = 5, kDeviceNomograms = 5;

void AddDevices(TQData& data) {
    AssignAreas(data);
    TQControl& c = data.TQControl;
    c.m_multipleControlAreas = 1;
    c.m_rampConstraint = true;
    c.m_startDate = CalendarDate(2020, 1, 1);
    data.m_multiMarketTransactionCount = 1;
    data.MultiMarketTransactionV.resize(1);
    MultiMarketTransaction& t = data.MultiMarketTransactionV[0];
    t.m_fromRegion = 0;
    t.m_toRegion = 1;
    t.m_amountMax = 100000.0f;
    t.m_wheelingCharge = 1.0f;
    t.m_active = true;
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        const float cap = data.m_dispatchRecords.m_thermal[i].m_availableCapacity;
        data.TGenV[i].RampUpRate = data.TGenV[i].RampDownRate = 0.25f * cap;
    }
    const int lines = int(data.BranchV.size());
    data.m_interfaceCount = kDeviceInterfaces;
    data.InterfaceV.resize(kDeviceInterfaces);
    for (int k = 0; k < kDeviceInterfaces; ++k) {
        Interface& f = data.InterfaceV[std::size_t(k)];
        f.m_gsfRow = (k + 1) * lines / (kDeviceInterfaces + 2);
        f.m_hourMaxLimit = 99999.0f;
        f.m_hourMinLimit = -99999.0f;
        f.ResizeRampEntries(1);
        f.m_usesRampingPenalty = true;
        f.m_ifUseRampingPenalty[0] = true;
        f.m_hourReference[0] = 1;
        f.m_rampUpLimit[0] = f.m_rampDownLimit[0] = 50.0f;
        f.m_rampUpPenalty[0] = f.m_rampDownPenalty[0] = 30.0f;
        f.m_dayFlows.assign(24, 0.0f);
        f.m_previousDayFlows.assign(24, 0.0f);
        data.m_rampPenaltyInterfaces.push_back(k);
    }
    data.m_rampPenaltyInterfaceCount = kDeviceInterfaces;
    data.m_nomogramCount = kDeviceNomograms;
    data.NomogramV.resize(kDeviceNomograms);
    for (int k = 0; k < kDeviceNomograms; ++k) {
        Nomogram& m = data.NomogramV[std::size_t(k)];
        m.m_gsfRow = (2 * k + 1) * lines / (2 * kDeviceNomograms + 1);
        const float rating = data.BranchV[std::size_t(m.m_gsfRow)].RateA / 100.0f;
        m.m_cmtLimit = m.m_dspLimit = 0.9f * rating;
        m.m_penalty = m.m_penalty2 = 500.0f;
    }
    SizeDispatchRecords(data);
}

// The hour hands on: unit outputs and interface flows.
void HandOnDevices(TQData& data) {
    for (ThermalUnit& u : data.TGenV) u.m_prevOutput = u.m_output;
    for (std::size_t k = 0; k < data.InterfaceV.size(); ++k) {
        Interface& f = data.InterfaceV[k];
        const int h = data.m_hour - 1;
        f.m_dayFlows[std::size_t(h)] = data.m_dispatchRecords.m_interfaceFlows[k].m_flow;
        if (data.m_hour == 24) f.m_previousDayFlows = f.m_dayFlows;
    }
}

struct Grid {
    int buses = 2000;
    int units = 540;
    std::vector<int> parent;
    std::vector<float> baseLoad;  // per unit
};

std::unique_ptr<TQData> BuildCase(const Grid& g, int workers) {
    std::mt19937 rng(20260101);
    std::uniform_real_distribution<double> u(0, 1);
    auto d = std::make_unique<TQData>();
    TQData& data = *d;
    data.LinePool().Create(workers);
    data.DynLinePool().Create(workers);
    data.LMPPool().Create(workers);
    TQControl& c = data.TQControl;
    c.m_baseMVA = 100.0f;
    c.m_commitAll = false;
    c.m_readCommitment = "0";
    c.m_lineRatingMultiplier = 1.0f;
    data.m_year = 2020;
    data.m_month = 1;
    data.m_day = 1;
    data.m_hour = 1;
    const int n = g.buses;
    data.m_busCount = n;
    data.BusV.resize(std::size_t(n));
    data.m_busIndex.resize(std::size_t(n));
    for (int b = 0; b < n; ++b) {
        data.BusV[std::size_t(b)].BusID = b + 1;
        data.BusV[std::size_t(b)].m_islandIndex = 0;
        data.BusV[std::size_t(b)].m_injectionColumn = b;
        data.m_busIndex[std::size_t(b)] = b;
        data.m_network.m_layout.m_injectionBuses.push_back(b);
    }
    data.BusV[0].m_isSwing = true;
    data.m_minBusID = 1;
    data.m_maxBusID = n;
    data.m_network.m_swingBus = 0;
    // Branch k joins bus k+1 to its parent; flows toward the swing bus.
    const int lines = n - 1;
    data.m_branchCount = lines;
    data.BranchV.resize(std::size_t(lines));
    data.m_network.m_gsf.Resize(lines, n);
    for (int k = 0; k < lines; ++k) {
        Branch& b = data.BranchV[std::size_t(k)];
        b.m_fromBusIndex = g.parent[std::size_t(k + 1)];
        b.m_toBusIndex = k + 1;
        b.Penalty = 5000;
        b.m_gsfRow = k;
        MonitoredLine m;
        m.m_branchIndex = k;
        data.m_network.m_layout.m_monitoredLines.push_back(m);
    }
    for (int j = 1; j < n; ++j) {
        // Every branch on the path from bus j to the swing bus carries its injection.
        for (int b = j; b != 0; b = g.parent[std::size_t(b)]) data.m_network.m_gsf.Row(b - 1)[std::size_t(j)] = -1.0f;
    }
    // Loads on every bus.
    data.m_busLoadCount = n;
    data.BusLoadV.resize(std::size_t(n));
    for (int b = 0; b < n; ++b) {
        data.BusLoadV[std::size_t(b)].m_busID = b + 1;
        data.BusLoadV[std::size_t(b)].m_busPosition = b;
    }
    // Units: three blocks each, capacity 1.35 times the peak load in total.
    double peak = 0.0;
    for (float l : g.baseLoad) peak += l;
    peak *= 1.15;
    data.m_thermalCount = g.units;
    data.TGenV.resize(std::size_t(g.units));
    SizeDispatchRecords(data);
    for (int i = 0; i < g.units; ++i) {
        ThermalUnit& unit = data.TGenV[std::size_t(i)];
        unit.GeneratorName = "G" + std::to_string(i);
        unit.GeneratorType = kGenThermal;
        unit.BusID = 1 + int(u(rng) * n) % n;
        unit.NumBlock = 3;
        unit.InService = true;
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
        const double cap = 1.35 * peak * 100.0 / g.units * (0.5 + u(rng));
        const double price = 15.0 + 60.0 * u(rng);
        t.m_blockCount = 3;
        t.m_blockMW = {float(0.3 * cap), float(0.4 * cap), float(0.3 * cap), 0, 0, 0, 0};
        t.m_blockPrice = {0, float(price), float(price + 5.0 * u(rng)), 0, 0, 0, 0};
        t.m_minCapacity = t.m_blockMW[0];
        t.m_availableCapacity = float(cap);
        t.m_firstSegmentWidth = cap;
        t.m_orderCost = price + 10.0 * u(rng);
    }
    // Ratings: most branches well above their flows, some tight.
    for (int k = 0; k < lines; ++k) {
        double subtree = 0.0;
        for (int j = 1; j < n; ++j) {
            if (data.m_network.m_gsf.Row(k)[std::size_t(j)] != 0.0f) subtree += g.baseLoad[std::size_t(j)];
        }
        const double tight = u(rng) < 0.04 ? 0.8 : 3.0;
        data.BranchV[std::size_t(k)].RateA = float(std::max(20.0, tight * subtree * 100.0));
    }
    return d;
}

float LoadShape(int hourOfYear) {
    const int h = hourOfYear % 24;
    const int day = hourOfYear / 24;
    return float(0.75 + 0.2 * std::sin((h - 8) * 3.14159265 / 12.0) + 0.05 * std::sin(day * 0.9));
}

struct WeekResult {
    double hourSeconds = 0, solveSeconds = 0, flowSeconds = 0, priceSeconds = 0;
    double floorSeconds = 0;  // hours 2..: per pass kind, its final LP from the previous hour's final basis
    int floorHours = 0;
    long long solves = 0, rows = 0, days = 0;
    int failed = 0;
    std::vector<float> bits;
};

// Every run's compared values in run order, for TQ_BENCH_DUMP.
std::vector<float>& Dumped() {
    static std::vector<float> all;
    return all;
}

// Writes the collected values; false when the file cannot be written.
bool WriteDump() {
    const char* path = std::getenv("TQ_BENCH_DUMP");
    if (path == nullptr || *path == '\0') return true;
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const std::vector<float>& all = Dumped();
    const bool ok = std::fwrite(all.data(), sizeof(float), all.size(), f) == all.size();
    return std::fclose(f) == 0 && ok;
}

WeekResult RunHours(const Grid& g, int hours, int workers, bool reserves = false, bool devices = false,
                    bool ancillary = false, bool storage = false) {
    auto d = BuildCase(g, workers);
    TQData& data = *d;
    if (reserves) AddReserveZones(data, g.baseLoad);
    if (devices) AddDevices(data);
    WeekResult r;
    if (ancillary && AddAncillaryServices(data, g.baseLoad) != 0) {
        r.failed = 1;
        return r;
    }
    if (storage) {
        if (!reserves && !ancillary) AssignAreas(data);
        AddStorage(data, g.baseLoad);
        if (ancillary && data.TQASSchedule.CalcASRequirement(data) != 0) {
            r.failed = 1;
            return r;
        }
    }
    if (HOLAXA(data) != 0) {
        r.failed = 1;
        return r;
    }
    DoneHooks doneHooks;
    ReserveHooks reserveHooks;
    DispatchHooks& hooks = reserves || ancillary ? static_cast<DispatchHooks&>(reserveHooks) : doneHooks;
    const XASolveTimes solve0 = GetXASolveTimes();
    const DispatchStepTimes step0 = GetDispatchStepTimes();
    const long long rows0 = GetViolationRowCount();
    for (int h = 0; h < hours; ++h) {
        if (h % 24 == 0) {
            data.m_violationHistory.Violations.clear();
            ++r.days;
        }
        data.m_day = 1 + h / 24 % 28;
        data.m_hour = h % 24 + 1;
        for (int b = 0; b < g.buses; ++b) {
            data.m_dispatchRecords.m_busLoads[std::size_t(b)].m_dayLoad.fill(g.baseLoad[std::size_t(b)] * LoadShape(h));
        }
        for (auto& t : data.m_dispatchRecords.m_thermal) t.m_commitStatus = kCommitCandidate;
        if (storage) StorageHour(data, data.m_hour);
        const int before = data.xalp->SolveCount;
        const auto t0 = Clock::now();
        if (UCEDForEnergyAndAS(data, hooks) != 0) {
            ++r.failed;
            break;
        }
        const double hour = std::chrono::duration<double>(Clock::now() - t0).count();
        if (devices) HandOnDevices(data);
        double floor = 0.0;
        bool haveFloor = true;
        for (int kind = 0; kind < 2; ++kind) {
            const double s = XAFloorSolveSeconds(*data.xalp, kind);
            if (s < 0) haveFloor = false;
            else floor += s;
        }
        if (haveFloor) {
            r.floorSeconds += floor;
            r.hourSeconds += hour;
            ++r.floorHours;
        }
        r.solves += data.xalp->SolveCount - before;
        for (const auto& f : data.m_dispatchRecords.m_monitoredFlows) r.bits.push_back(f.m_flow);
        for (const auto& b : data.BusV) r.bits.push_back(b.m_lmp);
        for (const LoadArea& a : data.LoadAreaV) {
            r.bits.push_back(a.m_totalSpin);
            r.bits.push_back(a.m_totalNonSpin);
            r.bits.push_back(a.m_unservedSpin);
        }
        for (const auto& row : data.m_asZones) {
            for (const ASZoneService& e : row) r.bits.push_back(e.m_price);
        }
    }
    r.rows = GetViolationRowCount() - rows0;
    Dumped().insert(Dumped().end(), r.bits.begin(), r.bits.end());
    const XASolveTimes solve1 = GetXASolveTimes();
    const DispatchStepTimes step1 = GetDispatchStepTimes();
    r.solveSeconds = (solve1.coldSeconds + solve1.warmSeconds) - (solve0.coldSeconds + solve0.warmSeconds);
    r.flowSeconds = step1.flowSeconds - step0.flowSeconds;
    r.priceSeconds = step1.priceSeconds - step0.priceSeconds;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    const auto flag = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0' && *v != '0';
    };
    bool activOk = true;
    if (!flag("TQ_BENCH_SYNTHETIC_ONLY") && !flag("TQ_BENCH_MAIN_ONLY")) {
        activOk = BenchActivsg2000(std::string(TQ_SHARED_DATA_DIR) + "/matpower");
        std::printf("== Synthetic grid\n");
    }
    const int hours = argc > 1 ? std::max(1, std::atoi(argv[1])) : 168;
    Grid g;
    if (argc > 2) g.buses = std::max(10, std::atoi(argv[2]));
    g.units = std::max(3, g.buses * 27 / 100);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    g.parent.assign(std::size_t(g.buses), 0);
    g.baseLoad.assign(std::size_t(g.buses), 0.0f);
    for (int b = 1; b < g.buses; ++b) {
        g.parent[std::size_t(b)] = std::max(0, b - 1 - int(u(rng) * 6));
        g.baseLoad[std::size_t(b)] = float(0.1 + 0.5 * u(rng));
    }
    std::printf("Synthetic grid: %d buses, %d branches (all monitored), %d thermal units; %d hours\n", g.buses,
                g.buses - 1, g.units, hours);
    const WeekResult ten = RunHours(g, hours, 10);
    if (ten.failed) {
        std::printf("the hour step failed\n");
        return 1;
    }
    const double n = hours;
    const double fh = std::max(1, ten.floorHours);
    std::printf("mean hour time        %.3f ms (hours 2 to %d)\n", 1000.0 * ten.hourSeconds / fh, hours);
    std::printf("mean floor            %.3f ms (per pass: its final LP re-solved from the previous hour's final basis)\n",
                1000.0 * ten.floorSeconds / fh);
    std::printf("hour / floor          %.2f\n", ten.hourSeconds / std::max(1e-12, ten.floorSeconds));
    std::printf("all LP solves         %.3f ms per hour\n", 1000.0 * ten.solveSeconds / n);
    std::printf("hour / all LP solves  %.2f (the floor ratio above: %.2f)\n",
                (ten.hourSeconds / fh) / std::max(1e-12, ten.solveSeconds / n),
                ten.hourSeconds / std::max(1e-12, ten.floorSeconds));
    std::printf("solves per hour       %.2f\n", double(ten.solves) / n);
    std::printf("rows per day          %.1f\n", double(ten.rows) / double(std::max<long long>(1, ten.days)));
    std::printf("flows                 %.3f ms per hour\n", 1000.0 * ten.flowSeconds / n);
    std::printf("prices                %.3f ms per hour\n", 1000.0 * ten.priceSeconds / n);
    const WeekResult one = RunHours(g, std::min(hours, 168), 1);
    const std::size_t compared = std::min(one.bits.size(), ten.bits.size());
    const bool same = !one.failed && compared > 0 &&
                      std::memcmp(one.bits.data(), ten.bits.data(), compared * sizeof(float)) == 0;
    std::printf("1 and 10 workers      %s (%zu values of %d hours)\n", same ? "agree bit for bit" : "DIFFER", compared,
                std::min(hours, 168));
    // TQ_BENCH_MAIN_ONLY=1 stops here, for profiling the plain hour alone.
    if (flag("TQ_BENCH_MAIN_ONLY")) return same ? 0 : 1;
    // The commitment reserve model in every area and region, same hours.
    const WeekResult withReserve = RunHours(g, hours, 10, true);
    if (withReserve.failed) {
        std::printf("the hour step with reserves failed\n");
        return 1;
    }
    const double fr = std::max(1, withReserve.floorHours);
    std::printf("reserves in every area %.3f ms per hour (hours 2 to %d), %.2f x the run without\n",
                1000.0 * withReserve.hourSeconds / fr, hours,
                (withReserve.hourSeconds / fr) / std::max(1e-12, ten.hourSeconds / fh));
    const WeekResult reserveOne = RunHours(g, hours, 1, true);
    const std::size_t reserveCompared = std::min(reserveOne.bits.size(), withReserve.bits.size());
    const bool reserveSame = !reserveOne.failed && reserveCompared > 0 &&
                             std::memcmp(reserveOne.bits.data(), withReserve.bits.data(), reserveCompared * sizeof(float)) == 0;
    std::printf("reserves, 1 and 10    %s (%zu values)\n", reserveSame ? "agree bit for bit" : "DIFFER", reserveCompared);
    // The device rows on every hour, same hours.
    const WeekResult withDevices = RunHours(g, hours, 10, false, true);
    if (withDevices.failed) {
        std::printf("the hour step with device rows failed\n");
        return 1;
    }
    const double fd = std::max(1, withDevices.floorHours);
    std::printf("device rows           %.3f ms per hour (hours 2 to %d), %.2f x the run without "
                "(ramps on %d units, 2 control areas with a transaction, %d interface steps, %d nomograms)\n",
                1000.0 * withDevices.hourSeconds / fd, hours,
                (withDevices.hourSeconds / fd) / std::max(1e-12, ten.hourSeconds / fh), g.units, kDeviceInterfaces,
                kDeviceNomograms);
    std::printf("device rows: solves   %.2f per hour\n", double(withDevices.solves) / n);
    // Regulation up, spin and non-spin offered by every unit, same hours.
    const WeekResult withAS = RunHours(g, hours, 10, false, false, true);
    if (withAS.failed) {
        std::printf("the hour step with ancillary services failed\n");
        return 1;
    }
    const double fa = std::max(1, withAS.floorHours);
    std::printf("ancillary services    %.3f ms per hour (hours 2 to %d), %.2f x the run without "
                "(RUR, SR, NSR offered by %d units, required by %d areas)\n",
                1000.0 * withAS.hourSeconds / fa, hours, (withAS.hourSeconds / fa) / std::max(1e-12, ten.hourSeconds / fh),
                g.units, kReserveAreas);
    std::printf("ancillary: solves     %.2f per hour\n", double(withAS.solves) / n);
    const WeekResult asOne = RunHours(g, std::min(hours, 48), 1, false, false, true);
    const WeekResult asTen = RunHours(g, std::min(hours, 48), 10, false, false, true);
    const std::size_t asCompared = std::min(asOne.bits.size(), asTen.bits.size());
    const bool asSame = !asOne.failed && !asTen.failed && asCompared > 0 &&
                        std::memcmp(asOne.bits.data(), asTen.bits.data(), asCompared * sizeof(float)) == 0;
    std::printf("ancillary, 1 and 10   %s (%zu values)\n", asSame ? "agree bit for bit" : "DIFFER", asCompared);
    // With storage units: the same three runs, each against the reserves-off
    // run with the storage units.
    const WeekResult storageOff = RunHours(g, hours, 10, false, false, false, true);
    const WeekResult storageReserve = RunHours(g, hours, 10, true, false, false, true);
    const WeekResult storageAS = RunHours(g, hours, 10, false, false, true, true);
    if (storageOff.failed || storageReserve.failed || storageAS.failed) {
        std::printf("the hour step with storage units failed\n");
        return 1;
    }
    auto perHour = [](const WeekResult& w) { return w.hourSeconds / std::max(1, w.floorHours); };
    std::printf("storage, reserves off %.3f ms per hour (%d pumped-storage units)\n", 1000.0 * perHour(storageOff),
                kStorageUnits);
    std::printf("storage, (a) reserves %.3f ms per hour, %.2f x\n", 1000.0 * perHour(storageReserve),
                perHour(storageReserve) / std::max(1e-12, perHour(storageOff)));
    std::printf("storage, (b) services %.3f ms per hour, %.2f x\n", 1000.0 * perHour(storageAS),
                perHour(storageAS) / std::max(1e-12, perHour(storageOff)));
    if (!WriteDump()) {
        std::printf("could not write the compared values to %s\n", std::getenv("TQ_BENCH_DUMP"));
        return 1;
    }
    return same && reserveSame && asSame && activOk ? 0 : 1;
}
