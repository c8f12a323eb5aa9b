/*
 * Times intervals with a replaceable clock; each reading of the elapsed time also begins the next
 * interval.
 */
#include "common/Stopwatch.h"

#include <chrono>

std::int64_t Stopwatch::MonotonicMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Stopwatch::Stopwatch(ClockFunction clock) : m_clock(clock != nullptr ? clock : &MonotonicMilliseconds) {
    Start();
}

void Stopwatch::Start() {
    m_startTime = m_clock();
    m_lastReading = m_startTime;
}

float Stopwatch::ElapsedSeconds() {
    m_lastReading = m_clock();
    // Integer division drops the remainder: 2999 ms gives 2.
    m_elapsedSeconds = static_cast<float>((m_lastReading - m_startTime) / 1000);
    Start();
    return m_elapsedSeconds;
}
