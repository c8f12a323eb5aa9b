// Small text helpers of the simulation set-up: numbers as the forms read
// them and the elapsed-time text of a run.
#pragma once

#include <optional>
#include <string>

namespace tq::app {

// The trimmed text as a number (decimal, optional sign and exponent);
// nullopt when it is empty or not wholly a number.
std::optional<double> ParseNumber(const std::string& text);
// The trimmed text as a number rounded to a whole number, halves to the
// even neighbour (2.5 -> 2, 3.5 -> 4).
std::optional<long long> ParseWholeNumber(const std::string& text);
// "hh:mm:ss", each part at least two digits (hours above 99 take three).
std::string FormatElapsed(long seconds);
std::string Trim(const std::string& text);

}  // namespace tq::app
