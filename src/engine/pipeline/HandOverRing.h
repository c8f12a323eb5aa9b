// HandOverRing: the values a pipeline stage hands on to the stage after it,
// in R hour slots and N + 2 day slots (slot = hour count mod R, day slot =
// day count mod (N + 2)). Every slot keeps the hour (or day) it was written
// for, so a reader that finds another hour there knows the stages lost step
// and the run fails instead of going on with another hour's values.
#pragma once

#include <array>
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

// Delivery factors of an hour (loss model on): every bus, load area and unit
// (a unit with a generation distribution has its own), and the estimated
// losses of every modelling island (and region).
struct DeliveryFactorHour {
    std::vector<float> buses, areas, units;
    std::vector<double> islandLosses;
};

// Day values a commitment stage records at the start of a day: every
// pumped-storage plant's two price lines of the day and the day's 24 prices
// of the plants and of the hydro units it scheduled the day with.
struct StorageDay {
    std::vector<float> psPumpLine, psGenLine;
    std::vector<std::array<float, 24>> psPrices, hydroPrices;
    // The day's schedules (MW) of every pumped-storage and hydro unit.
    std::vector<std::array<float, 24>> psSchedule, hydroSchedule;
};

// Prices and storage values of an hour: pumped-storage plants and hydro units
// (price at their bus), the hydro units' schedule of the hour (MW), CAES
// units (price at the bus and net output in MW).
struct StorageHour {
    std::vector<float> psPrice, hydroPrice, hydroSchedule, caesPrice, caesOutputMW;
};

class HandOverRing {
public:
    template <class T>
    struct Slot {
        long long tag = -1;
        T value{};
    };

    // R hour slots and `daySlots` day slots, every slot empty (hour -1).
    void Resize(int hourSlots, int daySlots, int units);
    int HourSlots() const { return static_cast<int>(m_commit.size()); }
    int DaySlots() const { return static_cast<int>(m_days.size()); }

    // The hour's commitment state of every thermal unit of `data`.
    void PutCommitment(long long hour, const TQData& data);
    const std::vector<ThermalHandOver>* Commitment(long long hour) const;

    // 0 first pair, 1 second pair.
    std::vector<PairResult>& PairSlot(int pair, long long hour);
    const std::vector<PairResult>* Pair(int pair, long long hour) const;

    void PutDay(long long day, const TQData& data);
    const std::vector<ThermalDayHandOver>* Day(long long day) const;

    void PutDeliveryFactors(long long hour, const TQData& data);
    const DeliveryFactorHour* DeliveryFactors(long long hour) const;

    StorageHour& StorageSlot(long long hour);
    const StorageHour* Storage(long long hour) const;
    StorageDay& StorageDaySlot(long long day);
    const StorageDay* StorageDayValues(long long day) const;
    // The day's maximum pumping price of every CAES unit (recorded at the
    // day's last hour, apart from the day-start values).
    std::vector<float>& CaesDaySlot(long long day);
    const std::vector<float>* CaesDay(long long day) const;

private:
    template <class T>
    static T* Write(std::vector<Slot<T>>& slots, long long key) {
        if (slots.empty()) return nullptr;
        Slot<T>& slot = slots[static_cast<std::size_t>(key % static_cast<long long>(slots.size()))];
        slot.tag = key;
        return &slot.value;
    }
    template <class T>
    static const T* Read(const std::vector<Slot<T>>& slots, long long key) {
        if (slots.empty() || key < 0) return nullptr;
        const Slot<T>& slot = slots[static_cast<std::size_t>(key % static_cast<long long>(slots.size()))];
        return slot.tag == key ? &slot.value : nullptr;
    }
    std::vector<Slot<std::vector<ThermalHandOver>>> m_commit;
    std::vector<Slot<std::vector<PairResult>>> m_pairs[2];
    std::vector<Slot<std::vector<ThermalDayHandOver>>> m_days;
    std::vector<Slot<DeliveryFactorHour>> m_factors;
    std::vector<Slot<StorageHour>> m_storage;
    std::vector<Slot<StorageDay>> m_storageDays;
    std::vector<Slot<std::vector<float>>> m_caesDays;
};
