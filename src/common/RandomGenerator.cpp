/*
 * Scales the generator's integers to uniform and normal deviates, advancing the caller's state.
 */
#include "common/RandomGenerator.h"

#include <cmath>

double RandUniform(RandomGenerator& generator) {
    return 2.0 * generator.Next() / 32767.0 - 1.0;
}

double RandNormal(RandomGenerator& generator) {
    double u, v, s;
    // A pair outside the unit circle is redrawn, which keeps -log(s) positive.
    do {
        u = 2.0 * generator.Next() / 32767.0 - 1.0;
        v = 2.0 * generator.Next() / 32767.0 - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    return u * std::sqrt(-2.0 * std::log(s) / s);
}
