// Elapsed wall-clock time of a run or a step, in whole seconds.
#pragma once

#include <cstdint>

class Stopwatch {
public:
    // Milliseconds of a clock; the default is a monotonic wall clock.
    using ClockFunction = std::int64_t (*)();

    // Starts at construction.
    explicit Stopwatch(ClockFunction clock = nullptr);

    // Sets the start time to the current clock reading.
    void Start();
    // Reads the clock, sets the elapsed time to the whole seconds since the
    // start (milliseconds / 1000, rounded down), restarts at a fresh reading
    // and returns the elapsed time.
    float ElapsedSeconds();

    static std::int64_t MonotonicMilliseconds();

    std::int64_t m_startTime = 0;    // clock reading at the start, ms
    std::int64_t m_lastReading = 0;  // last clock reading, ms
    float m_elapsedSeconds = 0.0f;

private:
    ClockFunction m_clock;
};
