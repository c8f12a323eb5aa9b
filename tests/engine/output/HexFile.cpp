/*
 * Turns annotated hex text into the raw bytes it describes. ReadHexFile loads a whole file and
 * passes its text to ParseHex, with the path as the label for error messages. ParseHex walks each
 * line from left to right, appending to one byte string as it meets groups, quoted text and hex
 * tokens, and calls itself for the inside of a group. Tokens never span lines.
 */
#include "HexFile.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string ParseHex(const std::string& text, const std::string& what) {
    std::string bytes;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const auto fail = [&](const std::string& token) {
            throw std::runtime_error(what + " line " + std::to_string(lineNumber) + ": bad token " + token);
        };
        std::size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c == '#') break;
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
                continue;
            }
            // The first ')' after the '(' ends the group, so groups do not nest. "( 00 FF )*2"
            // gives 00 FF 00 FF.
            if (c == '(') {
                // "( tokens )*N": the group's bytes N times (on one line).
                const std::size_t close = line.find(')', i);
                if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '*') fail(line.substr(i));
                const std::string group = ParseHex(line.substr(i + 1, close - i - 1), what);
                std::size_t end = close + 2;
                while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
                const int repeat = std::stoi(line.substr(close + 2, end - close - 2));
                for (int r = 0; r < repeat; ++r) bytes += group;
                i = end;
                continue;
            }
            if (c == '"') {
                const std::size_t end = line.find('"', i + 1);
                if (end == std::string::npos) fail(line.substr(i));
                // Quoted characters are copied as they stand, without escapes; a '#' or a space
                // between the quotes is text.
                bytes += line.substr(i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            std::size_t end = i;
            while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) && line[end] != '#') ++end;
            const std::string token = line.substr(i, end - i);
            i = end;
            std::string hex = token;
            int repeat = 1;
            // The count applies to the whole run of digits before the star: "0A0B*2" gives 0A 0B
            // 0A 0B.
            const std::size_t star = token.find('*');
            if (star != std::string::npos) {
                hex = token.substr(0, star);
                repeat = std::stoi(token.substr(star + 1));
            }
            if (hex.size() % 2 != 0) fail(token);
            std::string once;
            // Both digits are checked before the conversion, because std::stoi stops quietly at
            // the first bad character and would read "1G" as 1.
            for (std::size_t k = 0; k < hex.size(); k += 2) {
                if (!std::isxdigit(static_cast<unsigned char>(hex[k])) ||
                    !std::isxdigit(static_cast<unsigned char>(hex[k + 1])))
                    fail(token);
                once += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
            }
            for (int r = 0; r < repeat; ++r) bytes += once;
        }
    }
    return bytes;
}

std::string ReadHexFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return ParseHex(text.str(), path);
}
