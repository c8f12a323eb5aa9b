// Conversions of command-line and text-file fields.
#pragma once

#include <string>
#include <string_view>

// The leading decimal integer of the text after blanks (optional sign); 0
// when there is none. Values beyond 32 bits are clamped.
int LeadingInt(std::string_view text);
// The leading decimal number of the text after blanks; 0 when there is none.
float LeadingFloat(std::string_view text);
double LeadingDouble(std::string_view text);
// The folder part of a file path, ending with its separator; empty for a
// bare file name.
std::string CaseFolderOf(const std::string& databasePath);
