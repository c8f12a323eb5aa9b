// The largest differences between the result files of two runs of the same
// case: for every result file of the first folder, whether the second's is
// byte-identical, else how many values differ, the largest absolute and
// relative difference (with the hour and value position where each occurs),
// and how many values lie beyond max(1e-6 x |value|, 1e-4). Binary files are
// compared value by value after their directories (single-precision values;
// hour records of equal size, 24 a day of the date header); other files only
// as bytes.
//
//   result_diff <result folder> <other result folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The binary result file a name is of (by its "<Name>_" prefix), or null.
const tq::results::ResultFileInfo* BinaryResultOf(const std::string& name) {
    for (int i = 0; i < tq::results::kResultFileCount; ++i) {
        const tq::results::ResultFileInfo& info = tq::results::ResultFileInfoAt(i);
        if (info.directory == tq::results::DirectoryKind::None) continue;
        const std::string prefix = std::string(info.name) + "_";
        if (name.rfind(prefix, 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".bin") return &info;
    }
    return nullptr;
}

struct Largest {
    double abs = 0.0, rel = 0.0;
    std::uint64_t absAt = 0, relAt = 0, differing = 0, beyond = 0;
};

void CompareValues(const std::string& name, const std::string& a, const std::string& b,
                   const tq::results::ResultDirectory& dir) {
    const std::uint64_t offset = dir.DataOffset();
    const std::uint64_t count = (a.size() - offset) / sizeof(float);
    const int days = tq::results::DaysCovered(dir.header);
    const std::uint64_t hours = days > 0 ? std::uint64_t(days) * 24 : 0;
    const std::uint64_t perHour = hours > 0 && count % hours == 0 ? count / hours : 0;
    Largest l;
    for (std::uint64_t i = 0; i < count; ++i) {
        float x = 0.0f, y = 0.0f;
        std::memcpy(&x, a.data() + offset + i * sizeof(float), sizeof x);
        std::memcpy(&y, b.data() + offset + i * sizeof(float), sizeof y);
        if (std::memcmp(&x, &y, sizeof x) == 0) continue;
        ++l.differing;
        const double d = std::fabs(double(x) - double(y));
        const double scale = std::max(std::fabs(double(x)), std::fabs(double(y)));
        const double rel = scale > 0.0 ? d / scale : 0.0;
        if (d > std::max(1e-6 * scale, 1e-4)) ++l.beyond;
        if (d > l.abs) {
            l.abs = d;
            l.absAt = i;
        }
        if (rel > l.rel) {
            l.rel = rel;
            l.relAt = i;
        }
    }
    const auto where = [&](std::uint64_t i) {
        char text[64];
        if (perHour > 0) std::snprintf(text, sizeof text, "hour %llu value %llu", (unsigned long long)(i / perHour + 1),
                                      (unsigned long long)(i % perHour));
        else std::snprintf(text, sizeof text, "value %llu", (unsigned long long)i);
        return std::string(text);
    };
    std::printf("%-40s %llu of %llu values differ, %llu beyond 1e-6 rel / 1e-4 abs; largest abs %.6g (%s), "
                "largest rel %.3g (%s)\n",
                name.c_str(), (unsigned long long)l.differing, (unsigned long long)count, (unsigned long long)l.beyond,
                l.abs, where(l.absAt).c_str(), l.rel, where(l.relAt).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: result_diff <result folder> <other result folder>\n");
        return 2;
    }
    const std::filesystem::path first = argv[1], second = argv[2];
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(first)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && (BinaryResultOf(name) != nullptr || name.rfind("Hourly", 0) == 0 ||
                                        name.rfind("Summary", 0) == 0 || name.rfind("Thermal", 0) == 0)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    int identical = 0;
    for (const std::string& name : names) {
        const std::string a = ReadWhole(first / name);
        if (!std::filesystem::exists(second / name)) {
            std::printf("%-40s missing from %s\n", name.c_str(), second.string().c_str());
            continue;
        }
        const std::string b = ReadWhole(second / name);
        if (a == b) {
            ++identical;
            continue;
        }
        const tq::results::ResultFileInfo* info = BinaryResultOf(name);
        tq::results::ResultDirectory dir;
        std::string error;
        if (info == nullptr || a.size() != b.size() ||
            !tq::results::ParseResultDirectory(a, info->directory, name, dir, error) || dir.DataOffset() > a.size() ||
            a.compare(0, dir.DataOffset(), b, 0, dir.DataOffset()) != 0) {
            std::printf("%-40s differs (%zu and %zu bytes)%s%s\n", name.c_str(), a.size(), b.size(),
                        error.empty() ? "" : ": ", error.c_str());
            continue;
        }
        CompareValues(name, a, b, dir);
    }
    std::printf("%d of %zu files byte-identical\n", identical, names.size());
    return 0;
}
