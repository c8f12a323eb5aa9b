// What the result benchmarks share: seconds since an instant, the best of
// three runs, result files made by hand (4-byte values, fixed-width names, a
// header followed by a sparse body), and the time of writing a file's bytes
// as the exports write their texts.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/core/results/ElementViews.h"

namespace result_bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// The best of three runs of f (seconds): the machine is shared.
template <class F>
double Best(F&& f) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) best = std::min(best, f());
    return best;
}

inline void Append(std::string& b, std::int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
inline void Append(std::string& b, float v) { b.append(reinterpret_cast<const char*>(&v), 4); }
inline void Field(std::string& b, const std::string& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, '\0');
    b += f;
}

// Header and directory, then the file made `bytes` long (sparse).
inline void WriteSparse(const std::string& path, const std::string& head, std::int64_t bytes) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << head;
    }
    if (::truncate(path.c_str(), static_cast<off_t>(bytes)) != 0) std::perror("truncate");
}

// The seconds WriteTextFile takes to write the bytes of `path` to `copy`.
inline double WriteBack(const std::string& path, const std::string& copy) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    const auto t = Clock::now();
    std::string error;
    tq::app::WriteTextFile(copy, bytes, error);
    return Seconds(t);
}

}  // namespace result_bench
