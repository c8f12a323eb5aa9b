// HandOverRing: the values a pipeline stage hands on to the stage after it,
// in R hour slots and N + 2 day slots (slot = hour count mod R, day slot =
// slot div 24). Every slot keeps the hour (or day) it was written for, so a
// reader that finds another hour there knows the stages lost step and the
// run fails instead of going on with another hour's values.
#pragma once

#include <string>
#include <vector>

class TQData;

// A thermal unit's commitment state of an hour.
struct ThermalHandOver {
    int status = 0;
    int reason = 0;
    int outageState = 0;          // the unit's Monte Carlo outage state
    int dispatchOutageState = 0;  // the dispatch record's copy of it
    float derating = 1.0f;        // capacity deration factor
};

// One pair's result of a unit in an hour (first or second commitment and
// dispatch pair of the six-stage chain).
struct PairResult {
    float cost = 0.0f;     // $
    float output = 0.0f;   // pu
    float revenue = 0.0f;  // $
    int status = 0;
};

// A thermal unit's state at the end of a day.
struct ThermalDayHandOver {
    int hoursInState = 0;
    int previousStatus = 0;
};

class HandOverRing {
public:
    // R hour slots and `daySlots` day slots for `units` thermal units; every
    // slot starts empty (hour -1).
    void Resize(int hourSlots, int daySlots, int units);
    int HourSlots() const { return static_cast<int>(m_commit.size()); }
    int DaySlots() const { return static_cast<int>(m_days.size()); }

    // Records the hour's commitment state of every thermal unit of `data`.
    void PutCommitment(long long hour, const TQData& data);
    // The unit states of `hour`, or null when its slot holds another hour.
    const std::vector<ThermalHandOver>* Commitment(long long hour) const;

    // 0 first pair, 1 second pair.
    std::vector<PairResult>& PairSlot(int pair, long long hour);
    const std::vector<PairResult>* Pair(int pair, long long hour) const;

    void PutDay(long long day, const TQData& data);
    const std::vector<ThermalDayHandOver>* Day(long long day) const;

private:
    template <class T>
    struct Slot {
        long long tag = -1;
        std::vector<T> values;
    };
    std::size_t SlotOf(long long hour) const { return static_cast<std::size_t>(hour % static_cast<long long>(m_commit.size())); }
    int m_units = 0;
    std::vector<Slot<ThermalHandOver>> m_commit;
    std::vector<Slot<PairResult>> m_pairs[2];
    std::vector<Slot<ThermalDayHandOver>> m_days;
};
