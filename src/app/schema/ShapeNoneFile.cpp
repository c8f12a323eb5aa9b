#include "app/schema/ShapeNoneFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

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
    const fs::path temp = fs::path(folder) / "Shape_None.dat.tmp";

    std::string text;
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

    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("Cannot create \"" + temp.string() + "\": " + std::strerror(errno));
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw std::runtime_error("Cannot write \"" + temp.string() + "\"");
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw std::runtime_error("Cannot write \"" + target.string() + "\": " + ec.message());
    }
}

}  // namespace tq::schema
