// Splitting a text line into fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Clears `result`, then fills it with the pieces of `text` before the first
// delimiter, between consecutive delimiters and after the last one; any
// character of `delimiters` delimits. Empty pieces count, so n delimiters give
// n + 1 fields; an empty delimiter set or an empty text gives one field.
void SplitString(std::vector<std::string>& result, std::string_view text, std::string_view delimiters);
