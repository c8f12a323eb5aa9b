// Monte Carlo load uncertainty patterns: each load area lists its patterns
// (LoadAreaLoadPattern), and the case gives each pattern name a probability
// (LoadAreaLoadPatternProb); a trial draws one name.
#pragma once

#include <array>
#include <string>

struct LoadPattern {
    std::string m_patternName;
    std::array<float, 12> m_monthlyMultipliers{};  // entry m - 1 for month m
};

struct LoadPatternProbability {
    std::string m_patternName;
    float m_probability = 0.0f;
};
