// Letter case and trimming of ASCII text, as the databases compare names:
// without regard to case for A-Z only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// `text` without the characters of `chars` at either end.
std::string_view TrimChars(std::string_view text, std::string_view chars);
// Without blanks at either end (as the databases' TRIM does).
inline std::string_view TrimBlanks(std::string_view text) { return TrimChars(text, " "); }
// Without blanks, tabs and line ends at either end.
inline std::string_view TrimWhitespace(std::string_view text) { return TrimChars(text, " \t\r\n"); }
// A copy of `text` without the characters of `chars` (blanks and tabs unless
// told) at either end.
inline std::string TrimCopy(std::string_view text, std::string_view chars = " \t") {
    return std::string(TrimChars(text, chars));
}

// The characters of a UTF-8 text, as text widths and name limits count them
// (continuation bytes do not count).
std::size_t CharacterCount(std::string_view text);
