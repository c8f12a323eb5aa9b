// The order in which the forms' sorted list views keep their rows: a
// column's texts compared as texts, without regard to letter case (A-Z
// only), so identifiers sort as strings ("100" before "20").
#pragma once

#include <cstddef>
#include <string_view>

inline bool ListTextLess(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(lower(a[i])), y = static_cast<unsigned char>(lower(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}
