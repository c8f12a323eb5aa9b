// Writes small result files for the result-view tests: the date header,
// counts, an element directory, and float32 values placed at any byte
// offset (pwrite, so a file beyond 4 GiB stays sparse).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tq::app::testing {

class ResultBytes {
public:
    ResultBytes& I32(std::int32_t v) {
        char b[4];
        std::memcpy(b, &v, 4);
        data.append(b, 4);
        return *this;
    }
    ResultBytes& F32(float f) {
        char b[4];
        std::memcpy(b, &f, 4);
        data.append(b, 4);
        return *this;
    }
    // A text field padded with NULs (a text as long as the field has none).
    ResultBytes& Field(const std::string& text, std::size_t width) {
        std::string f = text.substr(0, width);
        f.resize(width, '\0');
        data += f;
        return *this;
    }
    ResultBytes& Header(int y1, int m1, int d1, int y2, int m2, int d2) {
        return I32(y1).I32(m1).I32(d1).I32(y2).I32(m2).I32(d2);
    }
    ResultBytes& Bus(int id, float kv, const std::string& name) { return I32(id).F32(kv).Field(name, 20); }
    ResultBytes& Branch(int from, int to, const std::string& ckt, float limit) {
        return I32(from).I32(to).Field(ckt, 2).F32(limit);
    }
    ResultBytes& Named(int id, const std::string& name) { return I32(id).Field(name, 50); }
    ResultBytes& Nomogram(int id, const std::string& name, float limit) { return Named(id, name).F32(limit); }
    ResultBytes& Shifter(int from, int to, const std::string& ckt) {
        return I32(from).I32(to).Field(ckt, 2).F32(1).F32(2).F32(3).F32(4);
    }
    ResultBytes& DCLine(int from, int to, const std::string& ckt) { return I32(from).I32(to).Field(ckt, 2); }
    ResultBytes& Floats(const std::vector<float>& values) {
        for (float v : values) F32(v);
        return *this;
    }

    // Writes the bytes at the start of `path` (created, truncated).
    void Save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << data;
        if (!out) throw std::runtime_error("cannot write " + path);
    }

    std::string data;
};

// Puts float32 values at byte `offset` of an existing file (extending it).
inline void PutFloats(const std::string& path, std::int64_t offset, const std::vector<float>& values) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    const auto bytes = static_cast<ssize_t>(values.size() * 4);
    const bool ok = ::pwrite(fd, values.data(), values.size() * 4, static_cast<off_t>(offset)) == bytes;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path);
}

// Makes `path` `bytes` long (sparse beyond what was written).
inline void ExtendTo(const std::string& path, std::int64_t bytes) {
    if (::truncate(path.c_str(), static_cast<off_t>(bytes)) != 0) throw std::runtime_error("cannot extend " + path);
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// SimulationControl.txt lines of a run ("<name>" value).
inline std::string ControlText(int mc, int trials, const std::string& start, const std::string& end,
                               const std::string& busFlags = "11111111", const std::string& lineFlags = "1111",
                               const std::string& conFlags = "111") {
    return "\"Simulation Start Date\" " + start + "\r\n\"Simulation End Date\" " + end +
           "\r\n\"Monte Carlo Simulation\" " + std::to_string(mc) + "\r\n\"Number of Monte Carlo Trials\" " +
           std::to_string(trials) + "\r\n\"Hour Var Selection Bus\" " + busFlags +
           "\r\n\"Hour Var Selection Line\" " + lineFlags + "\r\n\"Hour Var Selection Con. Mon. Line\" " + conFlags +
           "\r\n";
}

// The (done, total) pairs a reading procedure reports.
struct ProgressSteps {
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    std::function<void(std::int64_t, std::int64_t)> Callback() {
        return [this](std::int64_t done, std::int64_t total) { seen.emplace_back(done, total); };
    }
    // 1..n of n, one step each.
    static std::vector<std::pair<std::int64_t, std::int64_t>> Counting(std::int64_t n) {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        for (std::int64_t i = 1; i <= n; ++i) out.emplace_back(i, n);
        return out;
    }
};

}  // namespace tq::app::testing
