// The EEI hourly file layout every editor, importer and reader shares: one
// year, two lines a day (hours 1-12, 13-24), each line a 20-character head
// "MMDDYYh" + 13 blanks followed by twelve fields of width 5 ("00012",
// "-0012") or 12 ("00001234.568", "-0000000.500"); the width is told line by
// line from the line's length. Also the array helpers the editors use.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tq::app {

// The twelve values of one line (without its line end). A field without a
// number is 0. Throws std::invalid_argument for a line shorter than a head.
std::array<float, 12> ParseEEILine(std::string_view line);
// One field: width 5 a whole number (halves to even), width 12 three decimals.
std::string FormatEEIValue(double value, int width);
// "MM/DD/YY" from the head.
std::string GetEEIDate(std::string_view line);
// Whether the file is a complete plain EEI file of one year, and its year
// (from columns 5-6 of the first line: 50-99 are 19xx). Throws
// std::runtime_error naming the file when it cannot be read or is empty.
struct EEIFileCheck {
    bool valid = false;
    int year = 0;
};
EEIFileCheck CheckEEIFile(const std::string& path);

// Sorts values[first..last] ascending; index is permuted alike. Not stable.
void QuickSort(std::vector<float>& values, std::vector<int>& index, int first, int last);
// Largest/smallest value in [first, last] and its first position.
std::pair<float, int> FindMaximum(const std::vector<float>& values, int first, int last);
std::pair<float, int> FindMinimum(const std::vector<float>& values, int first, int last);
double SumArray(const std::vector<float>& values, int first, int last);

}  // namespace tq::app
