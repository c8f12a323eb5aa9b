#include "app/core/fuels/LoadModule.h"

#include "common/CalendarDate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tq::app {

namespace {

// The number at the start of a field: blanks skipped, a leading minus, a
// decimal point; 0 when there is none.
float FieldValue(std::string_view field) {
    std::string text;
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) text += field[i++];
    bool point = false;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c >= '0' && c <= '9') text += c;
        else if (c == '.' && !point) {
            point = true;
            text += c;
        } else if (c == ' ') continue;
        else break;
    }
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

}  // namespace

std::array<float, 12> ParseEEILine(std::string_view line) {
    if (line.size() < 20) throw std::invalid_argument("EEI line shorter than its head: '" + std::string(line) + "'.");
    const int width = static_cast<int>(std::nearbyint((static_cast<double>(line.size()) - 20.0) / 12.0));
    std::array<float, 12> values{};
    for (int i = 0; i < 12; ++i) {
        const std::size_t start = 20 + static_cast<std::size_t>(i) * width;
        if (start >= line.size()) break;
        values[i] = FieldValue(line.substr(start, width));
    }
    return values;
}

std::string FormatEEIValue(double value, int width) {
    char buf[48];
    if (width == 5) {
        const long long v = std::llrint(value);  // halves to even in the default rounding mode
        if (v >= 0) std::snprintf(buf, sizeof buf, "%05lld", v);
        else std::snprintf(buf, sizeof buf, "-%04lld", -v);
        return buf;
    }
    const double v = static_cast<float>(value);
    if (v >= 0) std::snprintf(buf, sizeof buf, "%012.3f", v);
    else std::snprintf(buf, sizeof buf, "-%011.3f", -v);
    return buf;
}

std::string GetEEIDate(std::string_view line) {
    const auto part = [&](std::size_t at) { return at < line.size() ? std::string(line.substr(at, 2)) : std::string(); };
    return part(0) + "/" + part(2) + "/" + part(4);
}

EEIFileCheck CheckEEIFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read '" + path + "'.");
    std::string line, first;
    int count = 0;
    bool haveFirst = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!haveFirst) {
            first = line;
            haveFirst = true;
        }
        if (line.size() < 80 || (line[0] == ' ' && line[1] == ' ')) break;
        ++count;
    }
    if (!haveFirst) throw std::runtime_error("'" + path + "' is empty.");
    const int yy = first.size() >= 6 ? std::atoi(first.substr(4, 2).c_str()) : 0;
    EEIFileCheck check;
    check.year = yy >= 50 ? 1900 + yy : 2000 + yy;
    check.valid = count == 2 * DaysInYear(check.year);
    return check;
}

void QuickSort(std::vector<float>& values, std::vector<int>& index, int first, int last) {
    while (first < last) {
        const float pivot = values[first + (last - first) / 2];
        int i = first, j = last;
        do {
            while (values[i] < pivot) ++i;
            while (values[j] > pivot) --j;
            if (i <= j) {
                std::swap(values[i], values[j]);
                std::swap(index[i], index[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurse into the smaller part, loop on the larger: bounded depth.
        if (j - first < last - i) {
            QuickSort(values, index, first, j);
            first = i;
        } else {
            QuickSort(values, index, i, last);
            last = j;
        }
    }
}

std::pair<float, int> FindMaximum(const std::vector<float>& values, int first, int last) {
    std::pair<float, int> best{values.at(first), first};
    for (int p = first + 1; p <= last; ++p)
        if (values[p] > best.first) best = {values[p], p};
    return best;
}

std::pair<float, int> FindMinimum(const std::vector<float>& values, int first, int last) {
    std::pair<float, int> best{values.at(first), first};
    for (int p = first + 1; p <= last; ++p)
        if (values[p] < best.first) best = {values[p], p};
    return best;
}

double SumArray(const std::vector<float>& values, int first, int last) {
    double total = 0.0;
    for (int p = first; p <= last; ++p) total += values.at(p);
    return total;
}

}  // namespace tq::app
