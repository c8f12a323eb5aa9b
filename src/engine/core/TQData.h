// TQData, the central data object of the engine: the simulation clock, the
// control block with every parameter, the element tables, the network and
// solver state and three pools of worker threads. The loaders fill the main
// object, the time loops advance its clock, and the pipeline runs copies of
// it as stages.
//
// A stage copy (operator=) receives everything in TQDataState; what TQData
// adds on top (identity, worker pools, solver contexts, per-object working
// state) stays with each object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/RandomGenerator.h"
#include "engine/core/LimitViolation.h"
#include "engine/core/LineWorkItem.h"
#include "engine/core/TQControl.h"

class PoolWorker;
class WorkerPool;
class XALP;
class RunFiles;

// Element tables: each table keeps its count, its record vector, the smallest
// and largest database key, and a key-to-index table (index = key - smallest
// key; -1 for an unused key). Fills the last three from the keys of the
// records in table order. False when a key repeats (the first one keeps it).
bool BuildKeyIndex(const std::vector<int>& keys, int& minKey, int& maxKey, std::vector<int>& keyIndex);
// Position of the record of `key`, or -1.
int LookupKeyIndex(int key, int minKey, int maxKey, const std::vector<int>& keyIndex);

// Arguments of the single-hour post-contingency analysis (run mode 1).
struct PostContingencyRequest {
    int m_hourOfYear = 0;
    int m_year = 0;
    int m_rating = 0;                 // 1 RateA, 2 RateB, 3 RateC
    float m_ratingMultiplier = 0.0f;
    float m_overloadThreshold = 0.0f; // percent
    int m_genValuesPerHour = 0;       // floats per generator hour of the hourly result file
    int m_areaValuesPerHour = 0;      // floats per area hour
    std::string m_detailsFile;        // "Post-Contingency Results Details.csv"
    std::string m_summaryFile;        // "Post-Contingency Results Summary.csv"
    std::string m_resultFile;         // "PostContResults.bin"
};

// Arguments of the single-hour DC power flow (run mode 3).
struct SingleHourFlowRequest {
    int m_hourOfYear = 0;
    int m_year = 0;
    int m_generatorResultArg = 0;     // for reading the hourly generator results
    int m_areaResultArg = 0;          // for reading the hourly area results
};

// What a stage copy receives from its source.
class TQDataState {
public:
    // ---- Clock ----
    int m_trial = 1;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    int m_hour = 0;                         // 1 to 24
    int m_hourOfRun = 0;                    // hours since the study start (hourly update)
    double m_systemReserveObligation = 0.0; // sum of the regions' obligations (hourly update)

    // ---- Services ----
    ::TQControl TQControl;
    RandomGenerator m_randomGenerator;      // the object's 15-bit generator

    // ---- Injection buses ----
    int m_injectionBusCount = 0;
    std::vector<int> m_injectionBuses;

    // ---- Element counts (the readers fill each table with its records,
    //      smallest and largest key and key-to-index table) ----
    int m_thermalCount = 0;
    int m_hydroCount = 0;
    int m_hydroCurveCount = 0;
    int m_psUnitCount = 0;
    int m_psPlantCount = 0;
    int m_thermalPlantCount = 0;
    int m_hourlyResourceCount = 0;
    int m_energyStorageCount = 0;
    int m_phevLoadCount = 0;
    int m_caesCount = 0;
    int m_virtualBidCount = 0;
    int m_shapeCount = 0;
    int m_fixedGenCount = 0;
    int m_contingencyCount = 0;
    int m_combinedAreaRegionCount = 0;
    int m_regionCount = 0;
    int m_loadAreaCount = 0;
    int m_pricingZoneCount = 0;
    int m_ownerCount = 0;
    int m_transactionCount = 0;
    int m_busCount = 0;
    int m_branchCount = 0;
    int m_interfaceCount = 0;
    int m_nomogramCount = 0;

    // ---- Unit options ----
    int m_psOption = 3;                     // parameter 53
    bool m_finalPass = true;                // this pass over the day accumulates and writes results

    // ---- Network extras (bus reader) ----
    int m_swingBusIndex = -1;
    int m_hasAltSwingBus = 0;               // 1: a bus of Type 0 besides the swing bus
    int m_altSwingBusIndex = -1;

    // ---- Pass flags ----
    bool m_dispatchMode = false;
    int m_distRefBusCount = 0;              // distributed reference buses (parameter 403)
    std::vector<int> m_distRefBusIndex;
    std::vector<float> m_distRefWeight;
    bool m_useEstimatedLosses = false;
    bool m_markupPass = true;

    // ==== Element tables filled by the case loader. Each family keeps its
    //      members inside its own block below. ====
    // ---- System data: parameters echo, Temporal_Data, shapes, regions, load
    //      areas, combined areas/regions, pricing zones, owners, bus loads,
    //      reserve shapes, load patterns, loss interfaces ----
    // ---- end system data ----
    // ---- Buses, branches, thermal units, fuels, plants, bids, monthly
    //      variables, maintenance, external-system generators ----
    // ---- end buses, branches, thermal units and fuels ----
    // ---- Hydro, pumped storage, hourly resources, energy storage,
    //      dispatchable loads, CAES, virtual bids, generator Temporal_Data,
    //      distributions, emissions, ancillary services, Monte Carlo ----
    // ---- end hydro, storage, other units, emissions, ancillary services ----
    // ---- Contingencies, conditional constraints, post-contingency,
    //      interfaces, wheeling, nomograms, transactions ----
    // ---- end contingencies, interfaces, nomograms, wheeling, transactions ----

    // ---- Run-long files shared by every object of the run ----
    RunFiles* m_runFiles = nullptr;
};

class TQData : public TQDataState {
public:
    TQData();
    ~TQData();
    TQData(const TQData&) = delete;
    // Fills a stage copy from `source`: everything of TQDataState; the copy
    // keeps its own name, stage flags, workers, solver contexts and working
    // state.
    TQData& operator=(const TQData& source);

    // Reads the command line: argument 1 the case database, argument 2 the
    // run mode, then the mode's arguments. Sets m_databasePath,
    // m_caseFolder and m_runMode, opens Tarvolen_Log.txt in the case folder
    // and keeps the single-hour arguments. 0 success, 1 failure.
    int ParseCommandLine(int argc, const char* const argv[]);

    // True when the clock stands at hour 1 of the study start date.
    bool IsFirstHourOfStudy() const;

    // Worker pools: ten line-flow, ten dynamic line-flow and ten price workers.
    int CreateWorkerThreads();   // 0, or 1 when a pool could not be made
    int DeleteWorkerThreads();   // 0
    PoolWorker* FindIdleLineThread();
    PoolWorker* FindIdleDynLineThread();
    PoolWorker* FindIdleLMPThread();
    int RunLineDispatchPool();     // every item of m_lineWorkItems; 0
    int RunDynLineDispatchPool();  // every item of m_dynLineWorkItems; 0
    WorkerPool& LinePool() { return *m_lineThreads; }
    WorkerPool& DynLinePool() { return *m_dynLineThreads; }
    WorkerPool& LMPPool() { return *m_lmpThreads; }

    // ---- Identity ----
    std::string m_instanceName;
    bool m_stageEnabled = false;
    bool m_stageActive = false;   // second stage flag, read by the stage threads' hour lines
    int m_stageNumber = 0;        // 1 main object in a market simulation, 2..6 stage copies

    // ---- Worker pools ----
    std::vector<LineWorkItem> m_lineWorkItems;
    std::vector<LineWorkItem> m_dynLineWorkItems;

    // ---- Per-hour working values ----
    std::vector<double> m_hourlyValues;  // 24 entries

    // ---- Solver contexts and the dispatch model's violation history ----
    std::unique_ptr<XALP> xalp;
    std::unique_ptr<XALP> HydroXALP;
    std::unique_ptr<XALP> CAES_XALP;
    struct ViolationHistory {
        int NumViolations = 0;                 // entries of Violations in use
        std::vector<LimitViolation> Violations;
    } m_violationHistory;

    // ---- Single-hour run arguments (from the command line) ----
    PostContingencyRequest m_postContingency;
    SingleHourFlowRequest m_singleHourFlow;

private:
    std::unique_ptr<WorkerPool> m_lineThreads;
    std::unique_ptr<WorkerPool> m_dynLineThreads;
    std::unique_ptr<WorkerPool> m_lmpThreads;
};
