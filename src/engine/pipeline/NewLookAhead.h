// NewLookAhead: look-ahead commitment (parameter 301 set, commit-all off).
// For every hour it dispatches the next H hours with every available thermal
// unit committed, values each unit by its margin per MWh over that window
// (its CLAI value), orders the units of each load area and region by it,
// commits them in that order until the zones' capacity obligations are
// covered and dispatches the hour on that commitment. A ring of H hourly
// results lets every hour after the first of a year run one further
// look-ahead hour only. One object belongs to each data object that runs
// hours.
#pragma once

#include <vector>

class LoopSteps;
class TQData;

class NewLookAhead {
public:
    // Sizes every array for the case and the look-ahead hours and computes
    // the year's load persistence. 0, or 1 when an allocation failed.
    int Initialize(const TQData& data, int year);
    // For every load area and hour of the year: 1 plus the following hours
    // whose load is at least the hour's, stopping at the first lower hour,
    // the year end, or past 50 (so at most 51). 0.
    int CalcLoadPersistence(const TQData& data, int year);
    // The hour's look-ahead commitment and its dispatch; `first` for hour 1
    // of the first simulated day of a year. 0, or 1 when a step failed.
    int Run(TQData& data, LoopSteps& steps, bool first);

    // ---- Steps (public for tests) ----
    // CLAI of every unit from the ring's sums.
    void CalcCLAI();
    // Every load area's and region's thermal members ordered by CLAI,
    // largest first. 0, or 1 after its error line.
    int ConstructCLAIOrder(TQData& data);
    // Commits status-100 members in CLAI order until each enforcing load
    // area's and each region's committed capacity reaches its adjusted
    // obligation; the rest go to status 0.
    void CommitByCLAI(TQData& data);
    // max(minimum up time, load persistence of the unit's area at the
    // look-ahead hour), truncated.
    float GetCommitHours(const TQData& data, int unit) const;

    int m_hours = 0;                                 // H
    int m_hoursInYear = 0;
    int m_ringPosition = 0;
    int m_lookAheadHourOfYear = 1;                   // 1-based hour of the look-ahead hour
    bool m_monthChanged = false, m_dayChanged = false;
    std::vector<std::vector<float>> m_loadPersistence;  // area x hour of the year
    std::vector<std::vector<float>> m_revenue, m_cost, m_energy;  // unit x ring slot
    std::vector<double> m_clai;                      // per thermal unit
    std::vector<std::vector<float>> m_areaEstimate;  // area x ring slot
    std::vector<std::vector<float>> m_regionEstimate;

private:
    int Commit(TQData& data, LoopSteps& steps, bool first);
    int RunFullLookAhead(TQData& data, LoopSteps& steps);
    int RunNextLookAheadHour(TQData& data, LoopSteps& steps);
    int RunLookAheadHour(TQData& data, LoopSteps& steps, int month0, int day0, int k);
    int DispatchAllCommitted(TQData& data, LoopSteps& steps);
    void StoreSlot(TQData& data, LoopSteps& steps, int slot);
    void SetHourEstimates(TQData& data, int slot);
    void EnsureSized(const TQData& data);
    // The clock back on the hour being committed.
    void RestoreClock(TQData& data) const;
    // The regions' members with their CLAI values (before the sort) or with
    // their order (after it), to the log file.
    void DumpOrder(const TQData& data, bool sorted) const;
    int m_savedMonth = 0, m_savedDay = 0, m_savedHour = 0;
    int m_lookAheadMonth = 0, m_lookAheadDay = 0;
};
