// A value of the case database that the engine cannot use. The text is the
// whole error line after "Error: ":
//   "<table>.<column> of <record> has the value '<text>', which <reason>"
// The load steps log it as it is (no "Unknown exception" line) and end the
// run with exit code 1.
#pragma once

#include <stdexcept>
#include <string>

class CaseValueError : public std::runtime_error {
public:
    explicit CaseValueError(const std::string& line) : std::runtime_error(line) {}
};
