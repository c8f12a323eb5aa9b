// Little-endian byte building for fixture result and shift-factor files.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace tq::app::testing {

struct Bytes {
    std::string data;
    Bytes& I32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) data += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
        return *this;
    }
    Bytes& F32(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return I32(static_cast<std::int32_t>(u));
    }
    // A text field: the bytes given (NULs and leftovers included), padded with NULs.
    Bytes& Field(const std::string& text, std::size_t width) {
        std::string f = text.substr(0, width);
        f.resize(width, '\0');
        data += f;
        return *this;
    }
    Bytes& Header(int y1, int m1, int d1, int y2, int m2, int d2) {
        return I32(y1).I32(m1).I32(d1).I32(y2).I32(m2).I32(d2);
    }
    void Save(const std::string& path) const { std::ofstream(path, std::ios::binary | std::ios::trunc) << data; }
};

}  // namespace tq::app::testing
