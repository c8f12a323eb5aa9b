/*
 * Turns the leading part of a text field into a number and cuts the folder out of a path. Text
 * after the number is ignored, and a field without a number gives 0 rather than an error, so the
 * caller cannot tell "0" from "abc".
 */
#include "engine/core/CommandLine.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    return text;
}

}  // namespace

int LeadingInt(std::string_view text) {
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front()))) {
        value = value * 10 + (text.front() - '0');
        // Holding the value at 2147483648, one past INT_MAX, keeps a long run of digits from
        // overflowing and still lets "-2147483648" come out exactly.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
        text.remove_prefix(1);
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

double LeadingDouble(std::string_view text) {
    // strtod needs a terminating null, which a string_view does not promise, hence the copy.
    const std::string copy(SkipBlanks(text));
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() ? 0.0 : value;
}

float LeadingFloat(std::string_view text) { return static_cast<float>(LeadingDouble(text)); }

std::string CaseFolderOf(const std::string& databasePath) {
    const size_t separator = databasePath.find_last_of('/');
    return separator == std::string::npos ? std::string() : databasePath.substr(0, separator + 1);
}
