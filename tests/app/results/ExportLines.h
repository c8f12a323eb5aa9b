// Reading back an export in the result tests: a file's lines (CR LF or LF
// ends) and a line's comma-separated cells.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tq::app::testing {

inline std::vector<std::string> CsvCells(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) out.push_back(cell);
    return out;
}

inline std::vector<std::string> FileLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tq::app::testing
