// Per-unit work of an hour in fixed contiguous parts on a data object's team.
#pragma once

#include <algorithm>

#include "common/ThreadTeam.h"

// Units per part: below this a part costs less than waking a worker for it.
inline constexpr int kUnitsPerPart = 256;

// Runs work(first, last) over [0, count) in fixed contiguous parts of at
// least kUnitsPerPart units, at most `threads` of them, on `team` (the caller
// takes parts too). Each part must write only its own units, so the result
// does not depend on the number of threads.
template <class Work>
void ForUnitParts(ThreadTeam& team, int count, int threads, Work work) {
    const int parts = std::max(1, std::min(threads, count / kUnitsPerPart));
    if (parts <= 1) {
        work(0, count);
        return;
    }
    team.Run(parts, 1, parts - 1, [&](int begin, int end) {
        for (int p = begin; p < end; ++p) {
            const int first = static_cast<int>(static_cast<long long>(count) * p / parts);
            const int last = static_cast<int>(static_cast<long long>(count) * (p + 1) / parts);
            work(first, last);
        }
    });
}
