// Day schedules of CAES units: each unit's 24-hour schedule shaves the peaks
// and fills the valleys of the load shape of its load area or region within
// its limits and its store; the schedule is taken off the shape, so the next
// unit sees the residual. The level helpers roll a store through a schedule.
#pragma once

#include <cstddef>
#include <string>

class CalendarDate;
class TQData;
struct LoadArea;
struct Region;

// Per hour: 0 when level >= load, load - level when level > load - cap (a
// partial hour), else cap. Returns the sum; `partial` is the number of
// partial hours, at least 1.
float PeakShaveAtLevel(const float* load, int n, float cap, float level, float* out, int& partial);
// Per hour: 0 when level <= load, load - level (negative) when level < load
// + cap (partial), else -cap. Returns the total charging as a positive sum.
float ValleyFillAtLevel(const float* load, int n, float cap, float level, float* out, int& partial);

// The schedule of one CAES unit against `target` (MW, negative = pumping).
int CAES_ScheduleUnit(float maxGen, float maxPump, float gain, const float* target, int n, float* out,
                      float startLevel, float maxLevel);
// Rolls the store from `start` through `schedule`, trimming pumping that
// overfills it and generation that empties it; the level at the end.
float CAES_RollLevel(float start, float maxLevel, float minLevel, float gain, float* schedule, int n);
// The same roll over hours k + 1 .. n - 1 from `level` (the level after hour k).
float SimulateStorageLevel(float level, float maxLevel, float minLevel, float gain, float* schedule, int n, int k);

// Every CAES unit's schedule of `date`, largest MaxGenCap first. 0.
int CAES_ScheduleDay(const CalendarDate& date, TQData& data);

// The month shape a storage unit's day schedule shaves: its load area's
// (mode 1) or its region's (mode 2).
struct StorageShape {
    LoadArea* area = nullptr;
    Region* region = nullptr;
    // False after the console error line of another mode (or a missing
    // area or region): the unit keeps its schedule.
    bool Select(TQData& data, const std::string& unitName, int mode, int index);
    // The 24 hours from slot `dm`, lifted while they are shaved.
    void Read(std::size_t dm, float* target) const;
    // What is left after the schedule `out`, lowered back into the shape.
    void WriteResidual(std::size_t dm, const float* target, const float* out) const;
};
