// EPC text built in code for the EPC tests: records of `count` fields ("0"
// where not given) and sections with their bracketed counts.
#pragma once

#include <map>
#include <string>
#include <vector>

inline std::string Rec(int count, const std::map<int, std::string>& given) {
    std::string text;
    for (int k = 1; k <= count; ++k) {
        const auto it = given.find(k);
        if (k > 1) text += ' ';
        text += it != given.end() ? it->second : "0";
    }
    return text + "\n";
}

inline std::string Section(const std::string& header, const std::vector<std::string>& records) {
    std::string text = header + " [" + std::to_string(records.size()) + "]\n";
    for (const std::string& r : records) text += r;
    return text;
}
