/*
 * Sets up the engine's central data object: its thread team and worker pools, the copying of state
 * between objects, the command line, and the key tables that turn database keys into record
 * positions. One team serves three pools and is also lent to the network as a raw pointer, so
 * whatever replaces the network must bind it again. Construction attaches the pools to the team
 * before making their workers, and destruction takes the pools down before stopping the team.
 */
#include "engine/core/TQData.h"

#include <cstdlib>

#include "common/Log.h"
#include "engine/core/CommandLine.h"
#include "engine/core/WorkerPool.h"
#include "engine/lp/XALP.h"

// The table covers the whole key span, so its size follows the spread of the keys and not their
// number. Keys 7, 3, 7 give minKey 3, maxKey 7 and the slots 1, -1, -1, -1, 0; the second 7 finds
// its slot taken, and the result is false.
bool BuildKeyIndex(const std::vector<int>& keys, int& minKey, int& maxKey, std::vector<int>& keyIndex) {
    keyIndex.clear();
    // No keys counts as unique, and the table stays empty, which LookupKeyIndex tests before it
    // uses the bounds.
    if (keys.empty()) {
        minKey = -1;
        maxKey = -1;
        return true;
    }
    minKey = keys.front();
    maxKey = keys.front();
    for (int key : keys) {
        if (key < minKey) minKey = key;
        if (key > maxKey) maxKey = key;
    }
    // The subtraction is done in long long because the distance between a very negative and a very
    // large key does not fit an int.
    keyIndex.assign(static_cast<size_t>(static_cast<long long>(maxKey) - minKey + 1), -1);
    bool unique = true;
    for (size_t i = 0; i < keys.size(); ++i) {
        int& slot = keyIndex[static_cast<size_t>(static_cast<long long>(keys[i]) - minKey)];
        if (slot >= 0) {
            unique = false;
            continue;
        }
        slot = static_cast<int>(i);
    }
    return unique;
}

// The range test must come before the subtraction, which would otherwise index outside the table.
// A key inside the range that no record uses returns the -1 its slot was filled with.
int LookupKeyIndex(int key, int minKey, int maxKey, const std::vector<int>& keyIndex) {
    if (keyIndex.empty() || key < minKey || key > maxKey) return -1;
    return keyIndex[static_cast<size_t>(static_cast<long long>(key) - minKey)];
}

namespace {

// TQ_POOL_WORKERS, for benchmarks and tests: the workers of each pool (0 to
// 256; 0 runs every task on the owner). Unset or not such a number: `fallback`.
// Results do not depend on it.
int PoolWorkersFromEnvironment(int fallback) {
    const char* text = std::getenv("TQ_POOL_WORKERS");
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long workers = std::strtol(text, &end, 10);
    // The number must reach the end of the text: "8" is taken, while "8x" and "abc" leave end on a
    // letter and give the fallback. A value too large for long is clamped by strtol and then fails
    // the 256 limit.
    return *end == '\0' && workers >= 0 && workers <= 256 ? static_cast<int>(workers) : fallback;
}

}  // namespace

TQData::TQData()
    : xalp(std::make_unique<XALP>()),
      HydroXALP(std::make_unique<XALP>()),
      CAES_XALP(std::make_unique<XALP>()),
      m_team(std::make_shared<ThreadTeam>(ThreadTeam::CoreWorkers(), &ThreadBudget::Process())),
      m_lineThreads(std::make_unique<WorkerPool>()),
      m_dynLineThreads(std::make_unique<WorkerPool>()),
      m_lmpThreads(std::make_unique<WorkerPool>()) {
    m_poolWorkers = PoolWorkersFromEnvironment(m_poolWorkers);
    for (WorkerPool* pool : {m_lineThreads.get(), m_dynLineThreads.get(), m_lmpThreads.get()}) pool->UseTeam(m_team);
    m_network.m_team = m_team.get();
    // A failure is only logged; construction still completes.
    if (CreateWorkerThreads() != 0) LogError("Can't create Line Dispatch Threads");
    m_hourlyValues.assign(24, 0.0);
    m_stageEnabled = false;
    m_stageActive = false;
    m_stageNumber = 0;
    m_network.m_sysTopo.SetOwner(m_network);
}

TQData::~TQData() {
    DeleteWorkerThreads();
}

TQData& TQData::operator=(const TQData& source) {
    if (this != &source) {
        // The cast selects the base class assignment, so members declared in TQData itself are
        // left alone; without it this operator would call itself.
        static_cast<TQDataState&>(*this) = source;
        // The copied topology keeps its islands; it works on this object's network.
        m_network.m_sysTopo.SetOwner(m_network);
        // The base assignment also copied the source's team pointer inside m_network, so it is
        // pointed back at this object's own team.
        m_network.m_team = m_team.get();
    }
    return *this;
}

// Stops at the first pool that fails; pools made before it stay as they are.
int TQData::CreateWorkerThreads() {
    if (m_lineThreads->Create(m_poolWorkers) != 0) return 1;
    if (m_dynLineThreads->Create(m_poolWorkers) != 0) return 1;
    if (m_lmpThreads->Create(m_poolWorkers) != 0) return 1;
    return 0;
}

int TQData::SetPoolWorkerCount(int workers) {
    // A negative count becomes 0, which runs the tasks on the owner.
    m_poolWorkers = workers < 0 ? 0 : workers;
    return CreateWorkerThreads();
}

int TQData::DeleteWorkerThreads() {
    m_lineThreads->Destroy();
    m_dynLineThreads->Destroy();
    m_lmpThreads->Destroy();
    m_team->Stop();
    return 0;
}

PoolWorker* TQData::FindIdleLineThread() { return m_lineThreads->FindIdle(); }
PoolWorker* TQData::FindIdleDynLineThread() { return m_dynLineThreads->FindIdle(); }
PoolWorker* TQData::FindIdleLMPThread() { return m_lmpThreads->FindIdle(); }

int TQData::RunLineDispatchPool() {
    m_lineThreads->Run(m_lineWorkItems);
    return 0;
}

int TQData::RunDynLineDispatchPool() {
    m_dynLineThreads->Run(m_dynLineWorkItems);
    return 0;
}

bool TQData::IsFirstHourOfStudy() const {
    const CalendarDate& start = TQControl.m_startDate;
    return m_year == start.GetYear() && m_month == start.GetMonth() && m_day == start.GetDay() &&
           m_hour == 1;
}

int TQData::ParseCommandLine(int argc, const char* const argv[]) {
    if (argc < 2) {
        LogError("No input database. An unknown error occured in GUI.");
        return 1;
    }
    TQControl.m_databasePath = argv[1];
    // The case folder must be known before the log is opened, since the log path is built from it.
    TQControl.m_caseFolder = CaseFolderOf(TQControl.m_databasePath);
    TQControl.m_runMode = argc == 2 ? 0 : LeadingInt(argv[2]);
    // Every start empties the log. A log that cannot be opened (a link, a
    // second name of another file, a folder) ends the engine before it
    // writes anything.
    std::string logError;
    if (!OpenLogFile(TQControl.m_caseFolder + "Tarvolen_Log.txt", &logError)) {
        LogOpenError(logError);
        return 1;
    }
    const auto argument = [&](int position) -> const char* {
        return position < argc ? argv[position] : "";
    };
    if (TQControl.m_runMode == 1) {
        // argc also counts the program name, so nine arguments mean argc 10 and the last one is
        // argv[9].
        if (argc < 10) {
            LogError("Run mode 1 needs 9 arguments: database, 1, hour, year, rating, multiplier, "
                     "threshold, generator values, area values.");
            return 1;
        }
        PostContingencyRequest& request = m_postContingency;
        request.m_hourOfYear = LeadingInt(argument(3));
        request.m_year = LeadingInt(argument(4));
        request.m_rating = LeadingInt(argument(5));
        request.m_ratingMultiplier = LeadingFloat(argument(6));
        request.m_overloadThreshold = LeadingFloat(argument(7));
        request.m_genValuesPerHour = LeadingInt(argument(8));
        request.m_areaValuesPerHour = LeadingInt(argument(9));
        request.m_detailsFile = TQControl.m_caseFolder + "Post-Contingency Results Details.csv";
        request.m_summaryFile = TQControl.m_caseFolder + "Post-Contingency Results Summary.csv";
        request.m_resultFile = TQControl.m_caseFolder + "PostContResults.bin";
    } else if (TQControl.m_runMode == 3) {
        if (argc < 7) {
            LogError("Run mode 3 needs 6 arguments: database, 3, hour, year, generator results, "
                     "area results.");
            return 1;
        }
        m_singleHourFlow.m_hourOfYear = LeadingInt(argument(3));
        m_singleHourFlow.m_year = LeadingInt(argument(4));
        m_singleHourFlow.m_generatorResultArg = LeadingInt(argument(5));
        m_singleHourFlow.m_areaResultArg = LeadingInt(argument(6));
    }
    return 0;
}
