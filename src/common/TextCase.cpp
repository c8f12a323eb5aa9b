/*
 * Works byte by byte without a locale, so the case changes leave bytes outside the ASCII letters
 * as they are.
 */
#include "common/TextCase.h"

namespace {
char LowerAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }
}  // namespace

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = LowerAscii(ch);
    return out;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Folding keeps the length, so different sizes settle it.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string_view TrimChars(std::string_view text, std::string_view chars) {
    const auto first = text.find_first_not_of(chars);
    // Past this point some character is kept, so find_last_not_of must find one.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx: of the pair 0xC3 0xA9 only 0xC3 counts,
    // giving 1.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}
