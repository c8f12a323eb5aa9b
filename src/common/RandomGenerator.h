// The 15-bit pseudo-random generator of the Monte Carlo draws and the draws
// made from it. It reproduces the classic rand() linear congruential sequence
// (seed 1 gives 41, 18467, 6334, 26500, 19169, ...), so a seed gives the same
// outage and uncertainty histories on every machine. Each data object owns
// its own generator; there is no process-wide state.
#pragma once

#include <cstdint>

class RandomGenerator {
public:
    static constexpr int kMax = 32767;

    RandomGenerator() = default;  // the default state, as if seeded with 1
    explicit RandomGenerator(std::uint32_t seed) : m_state(seed) {}

    void Seed(std::uint32_t seed) { m_state = seed; }
    // The next integer, 0 to 32767 inclusive.
    int Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7fffu);
    }

private:
    std::uint32_t m_state = 1;
};

// 2 r / 32767 - 1 for the next integer r: a value in [-1, 1].
double RandUniform(RandomGenerator& generator);
// A standard normal deviate by the polar method, from pairs of successive draws.
double RandNormal(RandomGenerator& generator);
