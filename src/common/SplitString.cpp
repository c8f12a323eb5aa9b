/*
 * Scans the text once, copying each field out when its end is found.
 */
#include "common/SplitString.h"

void SplitString(std::vector<std::string>& result, std::string_view text, std::string_view delimiters) {
    // The text must not view a string held in this vector.
    result.clear();
    if (delimiters.empty()) {
        result.emplace_back(text);
        return;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find_first_of(delimiters, start);
        if (pos == std::string_view::npos) {
            result.emplace_back(text.substr(start));
            return;
        }
        result.emplace_back(text.substr(start, pos - start));
        // For "a,,b" the second search starts at 2, giving an empty field.
        start = pos + 1;
    }
}
