// Expected bytes kept as annotated hex under tests/: pairs of hex digits,
// "00*14" for 14 repeats of a byte, "text" for the ASCII bytes of a text,
// "( tokens )*24" for 24 repeats of a group on one line;
// '#' starts a comment to the end of the line.
#pragma once

#include <string>

// The bytes of the file; throws std::runtime_error naming the file and line
// of a token it cannot read.
std::string ReadHexFile(const std::string& path);
std::string ParseHex(const std::string& text, const std::string& what);
