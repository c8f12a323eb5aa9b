// Letter case of ASCII text, as the databases compare names: without regard
// to case for A-Z only.
#pragma once

#include <string>
#include <string_view>

std::string ToLowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
