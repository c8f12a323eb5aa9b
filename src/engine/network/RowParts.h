// Work over the rows of a table in contiguous parts, one thread each. Every
// row is computed from what no other part writes, so results do not depend on
// the number of parts.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

#include "common/ThreadTeam.h"

// Threads for `rows` rows at `rowsPerPart` rows or more a part, at most the
// configured count (0 or less: every core).
inline int RowPartThreads(int configured, int rows, int rowsPerPart) {
    int threads = configured;
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, std::min(threads, rows / std::max(1, rowsPerPart)));
}

// work(first, last) over rows [0, rows) in `threads` contiguous parts.
template <class Work>
void ForRowParts(int rows, int threads, Work work) {
    if (threads <= 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        const int first = static_cast<int>(static_cast<long long>(rows) * t / threads);
        const int last = static_cast<int>(static_cast<long long>(rows) * (t + 1) / threads);
        pool.emplace_back(work, first, last);
    }
    for (std::thread& t : pool) t.join();
}

// The same parts on a team's threads (the caller takes parts too); without
// a team, as above.
template <class Work>
void ForRowParts(ThreadTeam* team, int rows, int threads, Work work) {
    if (team == nullptr || threads <= 1) {
        ForRowParts(rows, threads, work);
        return;
    }
    team->Run(threads, 1, threads - 1, [&](int begin, int end) {
        for (int t = begin; t < end; ++t) {
            const int first = static_cast<int>(static_cast<long long>(rows) * t / threads);
            const int last = static_cast<int>(static_cast<long long>(rows) * (t + 1) / threads);
            work(first, last);
        }
    });
}
