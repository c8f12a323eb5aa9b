/*
 * Builds the whole text of Shape_None.dat in memory, one record for each half of each day of a
 * leap year, and hands it to ReplaceFileContents in a single call.
 */
#include "app/schema/ShapeNoneFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "common/ReplaceFile.h"

namespace tq::schema {

namespace {

// The shape is laid out for the leap year 2008.
constexpr int kDaysInMonth2008[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::string TwoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

}  // namespace

void WriteShapeNoneFile(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path target = fs::path(folder) / "Shape_None.dat";

    std::string text;
    // 366 days with two halves give 732 records. Each has 6 date digits, 1 half digit, 13 blanks
    // and 60 zeros, which is 80 characters, plus 2 for CRLF.
    text.reserve(732 * 82);
    const std::string zeros(60, '0');  // twelve EEI values "00000"
    const std::string blanks(13, ' ');
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= kDaysInMonth2008[month - 1]; ++day) {
            for (char half : {'1', '2'}) {
                text += TwoDigits(month);
                text += TwoDigits(day);
                text += "08";
                text += half;
                text += blanks;
                text += zeros;
                text += "\r\n";
            }
        }
    }

    ReplaceFileContents(target.string(), text);
}

}  // namespace tq::schema
