/*
 * Asks the processor once whether it has AVX2 and keeps the answer; other builds report false.
 */
#include "engine/core/CpuFeatures.h"

bool CpuHasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
#else
    return false;
#endif
}
